/*
 * Shows transfer progress and turns the user's ways of leaving the window into one signal,
 * TransferCancel, which the transfer has to notice itself. The Abort button only sets the flag,
 * losing the focus asks first, and closing sets it and shows a message. Since messages and hiding
 * also take the focus, m_suppress, m_asking and the count of own messages keep those cases from
 * being taken for the user leaving.
 */
#include "comm/gaugetr.h"

#include "comm/transferstate.h"
#include "platform/prompt.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A count rather than a flag, because own messages may overlap.
int ownMessages = 0;

} // namespace

TStatusWin::TStatusWin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("StatusWin"));
    setWindowTitle(QStringLiteral("Data Transfer"));
    setFixedSize(392, 125);

    Transfer_Label = new QLabel(this);
    Transfer_Label->setObjectName(QStringLiteral("Transfer_Label"));
    ProgressBAR1 = new QProgressBar(this);
    ProgressBAR1->setObjectName(QStringLiteral("ProgressBAR1"));
    ProgressBAR1->setRange(0, 100);
    ProgressBAR1->setValue(0);
    ProgressBAR1->setTextVisible(false);
    Cancel = new QPushButton(QStringLiteral("&Abort"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    // Buttons in a dialog are auto-default; without this, Enter could press Abort.
    Cancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Transfer_Label);
    layout->addWidget(ProgressBAR1);
    layout->addWidget(Cancel, 0, Qt::AlignHCenter);

    connect(Cancel, &QPushButton::clicked, this, &TStatusWin::AbortClick);
}

void TStatusWin::SetStatusMinMax(std::uint16_t maximum)
{
    m_maximum = maximum;
}

void TStatusWin::SetBar(std::uint16_t step)
{
    const int percent = GaugeTr_BarPercent(step, m_maximum);
    if (percent >= 0)
        ProgressBAR1->setValue(percent);
    // Sent even when the maximum is 0 and the bar stays put.
    emit barChanged(step);
}

void TStatusWin::SetInfo(const QString &text)
{
    Transfer_Label->setText(text);
}

void TStatusWin::AbortClick()
{
    // The window stays until the transfer notices the flag and ends.
    TransferCancel = true;
}

void TStatusWin::FormDeactivate()
{
    // Hiding by the program, the program's own messages and the question
    // below all take the focus without the user leaving the transfer.
    if (m_suppress || m_asking || !isVisible() || GaugeTr_OwnMessageShown())
        return;
    // Set before the question opens, because the question takes the activation and would lead back
    // here and ask again.
    m_asking = true;
    raise();
    activateWindow();
    const TPromptAnswer answer =
        Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Abort Data Transfer?"), TPromptButtons::YesNo);
    m_asking = false;
    if (answer == TPromptAnswer::Yes) {
        TransferCancel = true;
        GaugeTr_HideTransferWindow();
        // Hiding has just set this flag. Cleared again, it still lets no question through while
        // the window is hidden, as isVisible() is tested too.
        m_suppress = false;
    }
}

void TStatusWin::FormClose()
{
    // Set ahead of the message, so the request to stop does not wait for the user's OK.
    TransferCancel = true;
    Prompt_Beep();
    Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Data Transfer Aborted"), TPromptButtons::Ok);
}

void TStatusWin::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // This event comes when activation is gained as well as lost; only the loss matters.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TStatusWin::closeEvent(QCloseEvent *event)
{
    // The program hides the window; a close comes from the user.
    m_suppress = true;
    FormClose();
    QDialog::closeEvent(event);
}

void TStatusWin::keyPressEvent(QKeyEvent *event)
{
    // Esc would reject (hide) the dialog behind the transfer's back: it is the
    // user closing the window.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

int GaugeTr_BarPercent(std::uint16_t step, std::uint16_t maximum)
{
    if (maximum == 0)
        return -1;
    // Ties go to the even number: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38. A step
    // beyond the maximum gives more than 100, which the progress bar ignores.
    return static_cast<int>(std::nearbyint(static_cast<double>(step) / maximum * 100.0));
}

void GaugeTr_ShowTransferWindow()
{
    if (!StatusWin)
        return;
    StatusWin->SetSuppressed(false);
    StatusWin->show();
    StatusWin->raise();
    StatusWin->activateWindow();
}

void GaugeTr_HideTransferWindow()
{
    if (!StatusWin)
        return;
    // Must precede hide(), which takes the activation away and would otherwise look like the user
    // leaving.
    StatusWin->SetSuppressed(true);
    StatusWin->hide();
}

void GaugeTr_SetStatusMinMax(std::uint16_t maximum)
{
    if (StatusWin)
        StatusWin->SetStatusMinMax(maximum);
}

void GaugeTr_SetBar(std::uint16_t step)
{
    if (StatusWin)
        StatusWin->SetBar(step);
}

void GaugeTr_SetInfo(const QString &text)
{
    if (StatusWin)
        StatusWin->SetInfo(text);
}

TGaugeTrOwnMessage::TGaugeTrOwnMessage()
{
    ++ownMessages;
}

TGaugeTrOwnMessage::~TGaugeTrOwnMessage()
{
    // Only the last message to end brings the window back, and not one the program has hidden
    // meanwhile.
    if (--ownMessages == 0 && StatusWin && StatusWin->isVisible() && !StatusWin->Suppressed()) {
        StatusWin->raise();
        StatusWin->activateWindow();
    }
}

bool GaugeTr_OwnMessageShown()
{
    return ownMessages > 0;
}
