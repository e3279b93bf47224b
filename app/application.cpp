#include "app/application.h"

#include "app/mainform.h"

#include <QDialog>
#include <QEvent>
#include <QVariant>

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
    if (place.isValid() && dialog->pos() != place.toPoint())
        dialog->move(place.toPoint());
}

bool TQD70Application::notify(QObject *receiver, QEvent *event)
{
    Application_KeepDialogPlace(receiver, event);
    return MainForm_RunGuarded([&] { return QApplication::notify(receiver, event); });
}
