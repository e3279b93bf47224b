#include "app/application.h"

#include "app/mainform.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace {

const char *const PlaceProperty = "qd70FramePlace";

// The frame's place for a dialog that shows: where it stood when it was
// closed, else centred over the window it is opened from (its owner, else
// the active window, else the main window), else where it is.
QPoint dialogPlace(QDialog *dialog)
{
    const QVariant place = dialog->property(PlaceProperty);
    if (place.isValid())
        return place.toPoint();
    // A dialog its code placed before showing keeps that place.
    if (dialog->testAttribute(Qt::WA_Moved))
        return dialog->pos();
    QWidget *over = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : QApplication::activeWindow();
    if (over == nullptr || over == dialog || !over->isVisible())
        over = MainForm;
    if (over == nullptr || over == dialog || !over->isVisible())
        return dialog->pos();
    QRect frame(QPoint(0, 0), dialog->frameGeometry().size());
    frame.moveCenter(over->frameGeometry().center());
    return frame.topLeft();
}

// Fits a window that shows into the available area of the screen its frame
// stands on (by its centre), at the frame's place given.
void fitOnScreen(QWidget *window, const QPoint &place)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QSize decoration = window->frameGeometry().size() - window->size();
    const QRect frame(place, window->size() + decoration);
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QRect fitted = Application_FitFrame(frame, decoration, window->minimumSize(), screen->availableGeometry());
    const QSize size = fitted.size() - decoration;
    if (size != window->size())
        window->resize(size);
    if (fitted.topLeft() != window->pos())
        window->move(fitted.topLeft());
}

// Along one side: where the frame starts, as long as it is, in the room.
int fitSpan(int start, int length, int roomStart, int roomLength)
{
    return std::clamp(start, roomStart, std::max(roomStart, roomStart + roomLength - length));
}

} // namespace

QRect Application_FitFrame(const QRect &frame, const QSize &decoration, const QSize &minimum, const QRect &room)
{
    const QSize size = (frame.size() - decoration).boundedTo(room.size() - decoration).expandedTo(minimum);
    const QSize outer = size + decoration;
    return {QPoint(fitSpan(frame.left(), outer.width(), room.left(), room.width()),
                   fitSpan(frame.top(), outer.height(), room.top(), room.height())),
            outer};
}

void Application_PlaceWindow(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::Show)
        return;
    auto *window = qobject_cast<QWidget *>(receiver);
    if (window == nullptr || !window->isWindow())
        return;
    const Qt::WindowType kind = window->windowType();
    if (kind != Qt::Window && kind != Qt::Dialog)
        return;
    auto *dialog = qobject_cast<QDialog *>(window);
    if (type == QEvent::Hide) {
        // pos() is the frame's place on the screen.
        if (dialog != nullptr)
            dialog->setProperty(PlaceProperty, dialog->pos());
        return;
    }
    fitOnScreen(window, dialog != nullptr ? dialogPlace(dialog) : window->pos());
}

bool TQD70Application::notify(QObject *receiver, QEvent *event)
{
    Application_PlaceWindow(receiver, event);
    return MainForm_RunGuarded([&] { return QApplication::notify(receiver, event); });
}
