#include "platform/widgets/messageboxprompt.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

QMessageBox::Icon iconOf(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Plain:
        return QMessageBox::NoIcon;
    case TPromptKind::Information:
        return QMessageBox::Information;
    case TPromptKind::Warning:
        return QMessageBox::Warning;
    case TPromptKind::Error:
        return QMessageBox::Critical;
    case TPromptKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(TPromptButtons buttons)
{
    switch (buttons) {
    case TPromptButtons::Ok:
        return QMessageBox::Ok;
    case TPromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case TPromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TPromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TPromptButtons::YesCancel:
        return QMessageBox::Yes | QMessageBox::Cancel;
    case TPromptButtons::YesAbort:
        return QMessageBox::Yes | QMessageBox::Abort;
    case TPromptButtons::OkAbort:
        return QMessageBox::Ok | QMessageBox::Abort;
    case TPromptButtons::YesNoAbort:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonOf(TPromptAnswer answer)
{
    switch (answer) {
    case TPromptAnswer::Ok:
        return QMessageBox::Ok;
    case TPromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case TPromptAnswer::Yes:
        return QMessageBox::Yes;
    case TPromptAnswer::No:
        return QMessageBox::No;
    case TPromptAnswer::Abort:
        return QMessageBox::Abort;
    }
    return QMessageBox::Ok;
}

// The program's messages break lines with "\r" (alone or before "\n"), which
// a label shows as a space: every break becomes "\n".
QString shownText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

constexpr int TitleBarButtonRoom = 6; // line heights for the icon and the window's buttons

// The width a window needs for its title to show whole in a title bar, and
// the message box or choice dialog widened to it (as a desktop would).
int titleWidth(const QString &title)
{
    // Title bars show the title in the bold system font, beside the window's
    // icon and its buttons (three, each about a line high and square).
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    return metrics.horizontalAdvance(title) + TitleBarButtonRoom * metrics.height();
}

void fitTitle(QDialog &box)
{
    // A box is as wide as its text and buttons need; a window manager shortens
    // a longer title in the middle. An empty row as wide as the title keeps it whole.
    const int width = titleWidth(box.windowTitle());
    // A dialog that lays itself out late (the choice dialog) does it when asked its size.
    (void)box.minimumSizeHint();
    QLayout *layout = box.layout();
    if (auto *grid = qobject_cast<QGridLayout *>(layout))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));
    else if (layout != nullptr)
        layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    else
        box.setMinimumWidth(width);
}

} // namespace

QString TMessageBoxPrompt::Caption(const TPromptRequest &request) const
{
    if (!request.Caption.isEmpty())
        return request.Caption;
    return m_programName.isEmpty() ? QApplication::applicationDisplayName() : m_programName;
}

TPromptAnswer TMessageBoxPrompt::Ask(const TPromptRequest &request)
{
    const QString caption = Caption(request);
    QMessageBox box(iconOf(request.Kind), caption, shownText(request.Text), buttonsOf(request.Buttons),
                    QApplication::activeWindow());
    const QMessageBox::StandardButton preferred = buttonOf(request.DefaultAnswer);
    if (box.button(preferred))
        box.setDefaultButton(preferred);
    fitTitle(box);
    // Closing the box without a button counts as Cancel where there is one,
    // else as Abort, else as No, else OK.
    if (box.button(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (box.button(QMessageBox::Abort))
        box.setEscapeButton(QMessageBox::Abort);
    else if (box.button(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return TPromptAnswer::Yes;
    case QMessageBox::No:
        return TPromptAnswer::No;
    case QMessageBox::Cancel:
        return TPromptAnswer::Cancel;
    case QMessageBox::Ok:
        return TPromptAnswer::Ok;
    case QMessageBox::Abort:
        return TPromptAnswer::Abort;
    default:
        break;
    }
    if (request.Buttons == TPromptButtons::YesNo)
        return TPromptAnswer::No;
    if (request.Buttons == TPromptButtons::YesAbort || request.Buttons == TPromptButtons::OkAbort
        || request.Buttons == TPromptButtons::YesNoAbort)
        return TPromptAnswer::Abort;
    return request.Buttons == TPromptButtons::Ok ? TPromptAnswer::Ok : TPromptAnswer::Cancel;
}

void TMessageBoxPrompt::Beep()
{
    QApplication::beep();
}

int TMessageBoxPrompt::Choose(const TPromptChoiceRequest &request)
{
    TPromptRequest titled;
    titled.Caption = request.Caption;
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Caption(titled));
    dialog.setLabelText(shownText(request.Text));
    dialog.setComboBoxItems(request.Choices);
    dialog.setComboBoxEditable(false);
    if (request.DefaultIndex >= 0 && request.DefaultIndex < request.Choices.size())
        dialog.setTextValue(request.Choices[request.DefaultIndex]);
    fitTitle(dialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    const QString chosen = dialog.textValue();
    return ok ? int(request.Choices.indexOf(chosen)) : -1;
}
