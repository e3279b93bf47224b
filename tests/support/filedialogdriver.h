// Answers the program's real file dialogs (Qt's own dialog widgets, as the
// offscreen and Xvfb platforms show them) the way a user does: the name
// typed or left as proposed, then Save or Open. A message box that comes up
// before the dialog has closed (the dialog's own replace question) is
// recorded and answered with Yes.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace qd70test {

struct FileDialogRun
{
    QString Result;          // what the dialog returned
    QStringList DialogBoxes; // texts of the message boxes the dialog itself showed
};

// Runs `open` (which shows a file dialog modally and returns its result);
// when the dialog is up and active, types `typed` (unless it is empty) into
// its file name box and accepts once the dialog's selection is that name.
FileDialogRun AnswerFileDialog(const std::function<QString()> &open, const QString &typed = QString());

} // namespace qd70test
