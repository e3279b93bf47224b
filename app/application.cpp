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
}

void Application_KeepDialogPlace(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::Show)
        return;
    auto *dialog = qobject_cast<QDialog *>(receiver);
    if (dialog == nullptr || !dialog->isWindow())
        return;
    if (type == QEvent::Hide) {
        // pos() is the frame's place on the screen.
        dialog->setProperty(PlaceProperty, dialog->pos());
        return;
    }
    const QVariant place = dialog->property(PlaceProperty);
    if (place.isValid()) {
        if (dialog->pos() != place.toPoint())
            dialog->move(place.toPoint());
        return;
    }
    // The first opening: centred over the window it was opened from (its
    // owner, else the active window, else the main window), whether it has
    // an owner or not, as every dialog and message box of the program opens.
    // A dialog its code placed before showing keeps that place.
    if (dialog->testAttribute(Qt::WA_Moved))
        return;
    QWidget *over = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : QApplication::activeWindow();
    if (over == nullptr || over == dialog || !over->isVisible())
        over = MainForm;
    if (over == nullptr || over == dialog || !over->isVisible())
        return;
    QRect frame(QPoint(0, 0), dialog->size());
    frame.moveCenter(over->frameGeometry().center());
    if (const QScreen *screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
    }
    dialog->move(frame.topLeft());
}

bool TQD70Application::notify(QObject *receiver, QEvent *event)
{
    Application_KeepDialogPlace(receiver, event);
    return MainForm_RunGuarded([&] { return QApplication::notify(receiver, event); });
}
