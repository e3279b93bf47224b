/*
 * Builds two modal dialogs and runs the drive operation that follows each one. A dialog leaves its
 * answer in program-wide variables: showing it resets them, its accept handler fills them, and the
 * function that takes the dialog reads them once exec() returns. Those functions ignore the value
 * of exec(), so every new way of closing a dialog must leave the variables in their no-action
 * state. The serial calls start only after the dialog has closed.
 */
#include "app/initmode.h"

#include "comm/serialprobes.h"
#include "platform/prompt.h"

#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The parent owns the button, so callers keep only a plain pointer and never delete it.
QPushButton *dialogButton(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

// Radio buttons under one parent exclude each other by Qt's default, so the three choices need no
// button group as long as they share the dialog as parent.
QRadioButton *option(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// ---- Factory reset ---------------------------------------------------------------------------------

TInitMode::TInitMode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InitMode"));
    setWindowTitle(QStringLiteral("System Clear / Factory Reset"));
    // Naming the flags replaces the default set, which leaves a title bar with a close button
    // only; that button is therefore one more way to cancel.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *note = new QLabel(QStringLiteral("Note: All drive parameters will be set to factory default."), this);
    S0 = option(this, "S0", QStringLiteral("No Reset"));
    S2 = option(this, "S2", QStringLiteral("Initialize to factory setting (60Hz)"));
    S3 = option(this, "S3", QStringLiteral("Initialize to factory setting (50Hz)"));
    S0->setChecked(true);
    ESCCANCEL = dialogButton(this, "ESCCANCEL", QStringLiteral("&Cancel"), QStringLiteral("Cancel operation"));
    Accept = dialogButton(this, "Accept", QStringLiteral("&Accept"), QStringLiteral("Accept selection"));
    connect(ESCCANCEL, &QPushButton::clicked, this, &TInitMode::CancelClick);
    connect(Accept, &QPushButton::clicked, this, &TInitMode::AcceptClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ESCCANCEL);
    buttons->addWidget(Accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(S0);
    layout->addWidget(S2);
    layout->addWidget(S3);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(522, 189);
}

// The reset runs before the base class handles the event, so an earlier choice is gone before the
// user can act.
void TInitMode::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Qt routes accept(), reject() and the title bar's close button through done(), so FormClose runs
// whichever way the dialog ends.
void TInitMode::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TInitMode::FormShow()
{
    // Without this, cancelling after an earlier accepted reset would leave 1160 or 1150 here, and
    // InitMode_ResetDrive would write it again.
    ResetCodeChosen = RESET_CODE_NONE;
    S0->setChecked(true);
}

void TInitMode::AcceptClick()
{
    // S0 is left out on purpose of the table: when it is checked, no row matches and the code
    // stays RESET_CODE_NONE.
    const struct { QRadioButton *Button; std::uint16_t Code; } choices[] = {
        {S2, RESET_CODE_60HZ},
        {S3, RESET_CODE_50HZ},
    };
    for (const auto &choice : choices) {
        if (!choice.Button->isChecked())
            continue;
        // The question is the caption plus a question mark, as in "Initialize to factory setting
        // (60Hz)?". Yes stores 1160; any other answer keeps 0, and the dialog still closes, which
        // then counts as no reset.
        if (Prompt_Ask(TPromptKind::Confirmation, choice.Button->text() + QStringLiteral("?"), TPromptButtons::YesNo)
            == TPromptAnswer::Yes)
            ResetCodeChosen = choice.Code;
        break;
    }
    accept();
}

void TInitMode::CancelClick()
{
    reject();
}

void TInitMode::FormClose()
{
    // Only the button goes back; ResetCodeChosen must survive the closing, because it is read
    // after exec() returns.
    S0->setChecked(true);
}

bool InitMode_ResetDrive(TInitMode &dialog)
{
    dialog.exec();
    if (ResetCodeChosen == RESET_CODE_NONE)
        return false;
    // Defaults loaded under a running motor change its speed and ramps at once.
    if (!Serial_CheckDriveStopped())
        return false;
    // Only 1160 or 1150 can get here, since the zero code returned earlier.
    return Serial_WriteResetParameter(ResetCodeChosen);
}

// ---- Drive clock -----------------------------------------------------------------------------------

TInitMode2::TInitMode2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InitMode2"));
    setWindowTitle(QStringLiteral("Set System Real Time Clock"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Date1 = new QDateEdit(this);
    Date1->setObjectName(QStringLiteral("Date1"));
    Date1->setCalendarPopup(true);
    // The edit itself accepts any year; the range is checked on "&Set" with a message.
    Date1->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    Time1 = new QTimeEdit(this);
    Time1->setObjectName(QStringLiteral("Time1"));
    Time1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    ESCCANCEL = dialogButton(this, "ESCCANCEL", QStringLiteral("&Cancel"), QStringLiteral("Cancel operation"));
    Accept = dialogButton(this, "Accept", QStringLiteral("&Set"), QStringLiteral("Accept selection"));
    connect(ESCCANCEL, &QPushButton::clicked, this, &TInitMode2::CancelClick);
    connect(Accept, &QPushButton::clicked, this, &TInitMode2::AcceptClick);

    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Date:"), this));
    dateRow->addWidget(Date1, 1);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("Time:"), this));
    timeRow->addWidget(Time1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ESCCANCEL);
    buttons->addWidget(Accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dateRow);
    layout->addLayout(timeRow);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(288, 165);
}

void TInitMode2::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TInitMode2::FormShow()
{
    DriveClockChosen = TDriveClockFields{};
    // One reading of the computer's clock serves both edits, so date and time cannot come from
    // different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    Date1->setDate(now.date());
    Time1->setTime(now.time());
    // Starts out cancelled because Esc and the title bar's close button end in reject() without
    // passing through CancelClick.
    DriveClockCancelled = true;
}

void TInitMode2::AcceptClick()
{
    const QDate date = Date1->date();
    const QTime time = Time1->time();
    if (!date.isValid() || !time.isValid()) {
        reject(); // nothing readable: the cancelled flag stays set
        return;
    }
    // 2047 passes and 2048 brings the message. Returning without accept() keeps the dialog open
    // with the entries intact and the cancelled flag still set.
    if (date.year() < DRIVE_CLOCK_FIRST_YEAR || date.year() > DRIVE_CLOCK_LAST_YEAR) {
        Prompt_Information(QStringLiteral("The year selected falls outside the specified range (%1 - %2). "
                                          "Please select a different year.")
                               .arg(DRIVE_CLOCK_FIRST_YEAR)
                               .arg(DRIVE_CLOCK_LAST_YEAR));
        return;
    }
    // Values follow the member order of TDriveClockFields, and the casts are needed because braces
    // refuse narrowing from int. 5 March 2024, 14:07:09 becomes {2024, 3, 5, 14, 7, 9}.
    DriveClockChosen = {static_cast<std::uint16_t>(date.year()),  static_cast<std::uint16_t>(date.month()),
                        static_cast<std::uint16_t>(date.day()),   static_cast<std::uint16_t>(time.hour()),
                        static_cast<std::uint16_t>(time.minute()), static_cast<std::uint16_t>(time.second())};
    DriveClockCancelled = false;
    accept();
}

void TInitMode2::CancelClick()
{
    DriveClockCancelled = true;
    reject();
}

bool InitMode2_SetDriveClock(TInitMode2 &dialog)
{
    dialog.exec();
    if (DriveClockCancelled)
        return false;
    const TDriveClockFields &c = DriveClockChosen;
    // Sends the time as it stood when the user pressed the button; the seconds spent since then
    // are not added.
    if (!Serial_WriteDriveClock(c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second))
        return false;
    Prompt_Information(QStringLiteral("QD70 time and date successfully set."));
    return true;
}
