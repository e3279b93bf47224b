// What the panels' readers of outside text files (monitor set-ups, trend
// recordings) add to the bounded line reader of platform/linereader.h: opening
// the file and a message pump for long reads.
#pragma once

#include <QElapsedTimer>
#include <QString>

class QFile;

// Opens fileName for reading when it names a file (not a folder); false
// otherwise.
bool PanelFile_Open(QFile &file, const QString &fileName);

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
