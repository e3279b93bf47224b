// The two small drive dialogs of the main window: "System Clear / Factory
// Reset", which hands back the reset code to write to the drive, and "Set
// System Real Time Clock", which hands back a date and time split into fields.
// Both answer through the program-wide results below; the caller reads them
// after the modal call returns. The commands that show them and talk to the
// drive are functions here, for the main window to wire.
#pragma once

#include <QDialog>

#include <cstdint>

class QDateEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// Reset codes of the reset parameter.
constexpr std::uint16_t RESET_CODE_NONE = 0;
constexpr std::uint16_t RESET_CODE_60HZ = 1160;
constexpr std::uint16_t RESET_CODE_50HZ = 1150;

// The reset code chosen in the factory-reset dialog; 0: no reset.
inline std::uint16_t ResetCodeChosen = RESET_CODE_NONE;

class TInitMode : public QDialog
{
    Q_OBJECT

public:
    explicit TInitMode(QWidget *parent = nullptr);

    void FormShow();
    void AcceptClick();
    void CancelClick();
    void FormClose();

    QRadioButton *S0 = nullptr;
    QRadioButton *S2 = nullptr;
    QRadioButton *S3 = nullptr;
    QPushButton *ESCCANCEL = nullptr;
    QPushButton *Accept = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

// Date and time chosen in the clock dialog.
struct TDriveClockFields
{
    std::uint16_t Year = 2000;
    std::uint16_t Month = 1;
    std::uint16_t Day = 1;
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
};

inline TDriveClockFields DriveClockChosen;
// Set unless the clock dialog was left with "&Set" and a year in range.
inline bool DriveClockCancelled = true;

constexpr int DRIVE_CLOCK_FIRST_YEAR = 2000;
constexpr int DRIVE_CLOCK_LAST_YEAR = 2047;

class TInitMode2 : public QDialog
{
    Q_OBJECT

public:
    explicit TInitMode2(QWidget *parent = nullptr);

    void FormShow();
    void AcceptClick();
    void CancelClick();

    QDateEdit *Date1 = nullptr;
    QTimeEdit *Time1 = nullptr;
    QPushButton *ESCCANCEL = nullptr;
    QPushButton *Accept = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Factory reset of the connected drive: shows the dialog modally and, when a
// reset was chosen and the drive is stopped, writes the code to the reset
// parameter. True when the code was written (the caller then reads all
// parameters back); false when nothing was chosen, the drive runs ("Stop the
// QD70 first.") or the write failed.
bool InitMode_ResetDrive(TInitMode &dialog);
// Clock of the connected drive: shows the dialog modally and, unless it was
// cancelled, sends the fields; reports "QD70 time and date successfully set."
// on success. True when the clock command succeeded.
bool InitMode2_SetDriveClock(TInitMode2 &dialog);
