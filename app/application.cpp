#include "app/application.h"

#include "app/mainform.h"

bool TQD70Application::notify(QObject *receiver, QEvent *event)
{
    return MainForm_RunGuarded([&] { return QApplication::notify(receiver, event); });
}
