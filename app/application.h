// The application object: every event runs guarded, so an exception that
// escapes a handler reaches the program's handler of unexpected exceptions.
#pragma once

#include <QApplication>

class TQD70Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
