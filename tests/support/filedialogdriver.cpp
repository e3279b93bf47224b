#include "support/filedialogdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

namespace qd70test {

FileDialogRun AnswerFileDialog(const std::function<QString()> &open, const QString &typed)
{
    FileDialogRun run;
    QTimer watch;
    watch.setInterval(20);
    bool accepted = false;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && clock.elapsed() > 15000) {
            // Something other than expected is up: give up rather than hang.
            run.DialogBoxes << QStringLiteral("(gave up waiting)");
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            run.DialogBoxes << box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !accepted) {
            accepted = true;
            if (!typed.isEmpty())
                dialog->selectFile(typed);
            // From the dialog's own event loop, so that this timer keeps
            // watching while a question of the dialog is up.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    });
    watch.start();
    run.Result = open();
    return run;
}

} // namespace qd70test
