// The application object: every event runs guarded, so an exception that
// escapes a handler reaches the program's handler of unexpected exceptions;
// and every dialog opens again where it was when it was closed.
#pragma once

#include <QApplication>

class QEvent;
class QObject;

class TQD70Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Before an event reaches its receiver: a dialog that hides remembers where
// its frame stood, and one that shows again is put back there (the frame's
// place, so that a window manager does not move it down by its title bar on
// each reopening). The first time, it opens centred over the window it was
// opened from. A dialog that places itself as it shows still does.
void Application_KeepDialogPlace(QObject *receiver, QEvent *event);
