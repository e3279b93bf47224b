// The application object: every event runs guarded, so an exception that
// escapes a handler reaches the program's handler of unexpected exceptions;
// every window opens on the screen, and every dialog opens again where it
// was when it was closed.
#pragma once

#include <QApplication>
#include <QRect>
#include <QSize>

class QEvent;
class QObject;

class TQD70Application : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Before an event reaches its receiver. A window that shows opens within its
// screen's available area (Application_FitFrame), its frame (title bar and
// borders) included: a window manager draws the frame only after the window
// shows, so until then the frame last drawn around a window of the program
// stands for it, and once the frame is drawn the window is fitted again. A
// window with no place of its own (nothing to centre it over, not placed by
// its code) gets its size fitted and is placed by the window manager.
// Besides, a dialog that hides remembers where its frame stood, and one that
// shows again is put back there (the frame's place, so that a window manager
// does not move it down by its title bar on each reopening). The first time,
// it opens centred over the window it was opened from. A dialog that places
// itself as it shows still does.
void Application_PlaceWindow(QObject *receiver, QEvent *event);

// Where a window's frame goes in the room (a screen's available area): the
// frame no larger than the room, but the window never smaller than its
// minimum size; the frame moved into the room, or where it is larger than the
// room, to the room's left or top edge. frame is the frame's place and size,
// decoration what the frame adds to the window's size.
QRect Application_FitFrame(const QRect &frame, const QSize &decoration, const QSize &minimum, const QRect &room);
