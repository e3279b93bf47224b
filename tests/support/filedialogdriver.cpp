#include "support/filedialogdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace qd70test {

namespace {

// A path with its folder resolved, so that a name under a linked folder
// compares equal to the same name as the dialog reports it.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName());
}

} // namespace

FileDialogRun AnswerFileDialog(const std::function<QString()> &open, const QString &typed)
{
    FileDialogRun run;
    QTimer watch;
    watch.setInterval(20);
    bool accepted = false;
    QElapsedTimer clock;
    clock.start();
    auto giveUp = [&](QDialog *dialog, const QString &why) {
        run.DialogBoxes << why;
        dialog->reject();
    };
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && clock.elapsed() > 15000) {
            // Something other than expected is up: give up rather than hang.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                giveUp(dialog, QStringLiteral("(gave up waiting)"));
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            run.DialogBoxes << box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(modal); dialog && !accepted) {
            // The user types into the file name box of the active dialog.
            // QFileDialog::selectFile() is no stand-in for that: it leaves the
            // box alone while the box has the focus, which it gets as soon as
            // the dialog is active, so a timer tick a little later would
            // accept the proposed name instead of the typed one.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit)
                return giveUp(dialog, QStringLiteral("(no file name box in the dialog)"));
            if (!dialog->isActiveWindow()) {
                dialog->activateWindow();
                return;
            }
            if (!edit->hasFocus()) {
                edit->setFocus(Qt::MouseFocusReason);
                return;
            }
            if (!typed.isEmpty() && edit->text() != typed)
                edit->setText(typed);
            // Save only once the dialog's result is the one name in the box;
            // the folder's listing, still loading, may hold another selection.
            const QString expected = resolved(QDir(dialog->directory().absolutePath()).absoluteFilePath(edit->text()));
            const QStringList selected = dialog->selectedFiles();
            if (selected.size() != 1 || resolved(selected.first()) != expected)
                return;
            accepted = true;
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
