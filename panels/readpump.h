// What the panels' readers of outside text files (monitor set-ups, trend
// recordings) add to the bounded line reader of platform/linereader.h: a
// message pump for long reads.
#pragma once

#include <QElapsedTimer>

// Keeps the window responsive during long reads without paying for a message
// pump at every line.
class TReadPump
{
public:
    TReadPump();
    void Maybe();

private:
    QElapsedTimer m_timer;
};
