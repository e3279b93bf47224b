// Meter selection and signal scaling of the monitor panel: the stored meter
// settings, the dialog that picks a meter's kind and colours ("Meter
// Selection") and the dialog that sets a meter's manual full scale.
#pragma once

#include "model/drivemodel.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TiAngularGauge;
class TiLed;
class TiLedBar;
class TiLinearGauge;
class TiSevenSegment;
class TiSlidingScale;
class TiStripChart;
class TReg;

inline constexpr const char *MonitorSettings_Path = "SOFTWARE\\KOVA\\QD70\\MON\\SETTINGS";
inline constexpr const char *MonitorSettings_Section = "MENU";
inline constexpr const char *ScaleSettings_Path = "SOFTWARE\\KOVA\\QD70\\SCL\\SETTINGS";
inline constexpr const char *ScaleSettings_Section = "SCALE";

// The meter that the meter selection edits (1..4), the kind it shows and
// chooses, and whether the set-up routines show it (cleared only while a
// set-up file's kinds are applied).
inline std::int32_t EditedMeter = 1;
inline std::int32_t EditedKind = 0;
inline bool ShowMeterDialog = true;
// The meter whose full scale the scaling dialog edits (1..4).
inline std::uint8_t ScaleMeter = 1;

// Reads the four meters' settings as the panel does at every show: values
// outside their ranges are corrected and the correction is written back (kind
// outside 0..4 becomes 0; LED and trend colour above 4 become 4; time span
// outside 0..26 becomes the nearer end). The path is set by the caller.
void Monitor_ReadMeterSettings(TReg &reg);
// Writes meter n's kind, LED colour, trend colour and time span, in that order.
void Monitor_WriteMeterSettings(TReg &reg, int n);

// The manual full scales 1..6 as stored; a value that is not a number, or
// one written with a comma as decimal point, still reads (100.0 when nothing
// makes sense of it).
void Scale_ReadManualScales(TReg &reg);
// Stores meter n's full scale as a language-neutral number ("50.00").
void Scale_WriteManualScale(TReg &reg, int n, Currency value);
// The full scale field on leaving it, with the number entered: above 2000
// becomes 2000.00, at or below 0 1.00; two decimals in the locale's format.
QString Scale_CorrectValue(Currency entered);
// The keys the field takes: digits, the locale's decimal separator,
// Backspace and Enter.
bool Scale_KeyAllowed(QChar key);

// ---- "Meter Selection" -----------------------------------------------------------------
class TSetMoni : public QDialog
{
    Q_OBJECT

public:
    explicit TSetMoni(QWidget *parent = nullptr);

    void FormShow();
    void SpeedButton1Click(); // Accept
    void BitBtn1Click();      // Cancel
    void COLORBOXChange();
    void SIGCOLORBOXChange();
    // The kind of the selected radio button, -1 when none is selected.
    int SelectedKind() const;

    TiAngularGauge *L1 = nullptr;
    TiLinearGauge *LN1 = nullptr;
    TiSlidingScale *LS1 = nullptr;
    TiStripChart *CHART01 = nullptr;
    TiSevenSegment *DIG1 = nullptr;
    TiLedBar *DIG1B = nullptr;
    QRadioButton *L1S = nullptr;
    QRadioButton *LS1S = nullptr;
    QRadioButton *DIG = nullptr;
    QRadioButton *Trend = nullptr;
    QRadioButton *LN1S = nullptr;
    QComboBox *TIMEBASE = nullptr;
    QComboBox *SIGCOLORBOX = nullptr;
    QComboBox *COLORBOX = nullptr;
    TiLed *Sig1Color = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRadioButton *radioOfKind(int kind) const;
};

// ---- Signal scaling -------------------------------------------------------------------
class TScale : public QDialog
{
    Q_OBJECT

public:
    explicit TScale(QWidget *parent = nullptr);
    ~TScale() override;

    void FormShow();
    // Leaving the field; false when its text was refused (the previous one is back).
    bool MaxLExit();
    // Enter in the field: the number with two decimals, not range-corrected.
    void MaxLEnter();
    void BitBtn1Click(); // Accept
    void BitBtn2Click(); // Cancel

    QLineEdit *MaxL = nullptr;
    QLabel *Comment = nullptr;
    QCheckBox *CB1 = nullptr;
    QPushButton *OKBTN = nullptr;
    QPushButton *CANCEL = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // Puts a text into the field that the program stands by: the previous
    // value a refused entry returns to.
    void showEntry(const QString &text);

    std::unique_ptr<TReg> m_regist;
    QString m_shown;
};

// The dialogs, created once at start-up.
inline TSetMoni *SetMoni = nullptr;
inline TScale *SignalScaling = nullptr;
