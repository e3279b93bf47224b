// The small dialogs of the trend recorder: the load window that shows the
// progress of checking and loading a trend file (with "&Abort"), and the
// sample-rate dialog that sets the custom recording divider.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// ---- Load progress ------------------------------------------------------------------------
class TLoadTrendWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TLoadTrendWindow(QWidget *parent = nullptr);

    // Makes this window the progress of the trend file reader.
    void Install();

    void FormShow();
    void CancelClick();

    QLabel *Label1 = nullptr;
    QProgressBar *LoadBar = nullptr;
    QPushButton *Cancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
// Created at start-up with the other windows.
inline QPointer<TLoadTrendWindow> LoadTrendWindow;

// ---- Sample rate ----------------------------------------------------------------------------
class TSmp : public QDialog
{
    Q_OBJECT

public:
    explicit TSmp(QWidget *parent = nullptr);

    void FormShow();
    // The field's key filter: only digits, the minus sign, backspace and Enter pass.
    static bool SAMPLERAccepts(QChar c);
    // Enter in the field and leaving it: the number limited to 1..9999 becomes the rate.
    void SAMPLERExit();
    void BitBtn1Click(); // "&Accept"
    void CANCELClick();  // "&Cancel"

    QLineEdit *SAMPLER = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *CANCEL = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::uint16_t m_shownRate = 1;
};

// The number of a rate field limited as the dialog does it: unreadable or 0
// gives 1, 1 to 9999 stay, anything else gives 9999.
std::uint16_t Smp_LimitRate(const QString &text);
// Runs the dialog modally; tests replace it to answer without a user.
std::function<void(TSmp &dialog)> &Smp_Runner();

// "Set Custom Rate": the dialog, then TrendSampleRate := TrendCustomRate and,
// while the sample-rate box shows "Custom", the recording divider.
void Oscil_CustomRateClick(bool customChosen);
// The sample-rate box: items "1", "5", "10", "15", "20" set the divider,
// "Custom" (5) takes TrendSampleRate. True when "Set Custom Rate" is enabled.
bool Oscil_SampleBoxChange(int itemIndex);
