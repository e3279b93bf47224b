// The remote keypad window: a picture of the drive's operator panel with
// RUN, STOP, RESET and FWD/REV keys, the frequency reference (entry and
// knob), a seven-segment display with four further monitor lines, LEDs and
// the fault display. While open and online it exchanges with the current
// drive every 10 ms (panels/keypadcycle.h) and takes turns with a running
// polling window (panels/turntaking.h), whose hooks it fills.
#pragma once

#include "panels/keypadcycle.h"

#include <QDialog>

#include <array>

class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class TiKnob;
class TiLed;
class TiSevenSegment;

// A key of a drawn keypad (styled, bold caption): the height given and the
// keypad's usual width, wider where its caption ("FWD/REV") needs it.
void Keypad_SizeKey(QPushButton *key, int height);
// A status lamp of a drawn keypad, in the keypad's size.
TiLed *Keypad_MakeLed(QWidget *parent, const QColor &color, const char *name);

class TOperatorPanel : public QDialog
{
    Q_OBJECT

public:
    explicit TOperatorPanel(QWidget *parent = nullptr);
    ~TOperatorPanel() override;

    // Monitor line 1..5: the signal item of its list's entry, -1 for none or
    // an index outside 1..5; whether an entry other than entry 0 is chosen.
    int GetNum(int signalIndex) const;
    bool SignalIsSelected(int signalIndex) const;

    void FormShow();
    void Timer1Timer();
    void CommLostTimerTimer();
    void RunClick();
    void StopClick();
    void RESET1Click();
    void REV1MouseDown();
    void On1Click();
    void Off1Click();
    void REF1Exit();
    void UPKEY1Click();
    void DOWNKEY1Click();
    void NODE1Change();
    void ScanNetwClick();
    void SHOWNWClick();
    void ExitClick();
    void HelpClick();
    // Shows the keypad beside the running (modal) window and keeps it usable there.
    void ShowModeless();

    const TKeypadFace &Face() const { return m_face; }

    // Controls (the layout's names).
    TiSevenSegment *Display1 = nullptr;
    std::array<QLabel *, 5> SIG{};       // SIG0..SIG4
    std::array<QComboBox *, 5> Monitor{}; // Monitor1..Monitor5
    QPushButton *RUN1 = nullptr;
    QPushButton *STOP1 = nullptr;
    QPushButton *RESET1 = nullptr;
    QPushButton *REV1 = nullptr;
    QPushButton *UPKEY1 = nullptr;
    QPushButton *DOWNKEY1 = nullptr;
    TiLed *RUNLED = nullptr;
    TiLed *FAULTLED = nullptr;
    TiLed *FWDLED = nullptr;
    TiLed *REVLED = nullptr;
    TiLed *CSEQ = nullptr;
    TiLed *CREF = nullptr;
    QLineEdit *REF1 = nullptr;
    QLabel *REFEXT = nullptr;
    TiKnob *FKNOB = nullptr;
    QWidget *FAULTDISPLAY = nullptr;
    QLabel *FLT0L = nullptr;
    QLabel *FLT0F = nullptr;
    QLabel *COMMLOSTLABEL = nullptr;
    QComboBox *NODE1 = nullptr;
    QToolButton *ScanNetw = nullptr;
    QToolButton *ShowNw = nullptr;
    QToolButton *On1 = nullptr;
    QToolButton *Off1 = nullptr;
    QToolButton *ExitB = nullptr;
    QToolButton *HelpB = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *CommLostTimer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void FormCloseQuery();
    void ReadFace();
    void ApplyFace();
    // The program puts a reference into the entry.
    void showReference(const QString &text);
    void SetKnob(double position);
    void RebuildNodeList();
    void FillMonitorLists();
    bool Offline() const;

    TKeypadFace m_face;
    // Sends a reset clear still due after a close (or left due by a RESET
    // that was on the line at the close) once the request that was on the
    // line at the close has ended.
    QTimer *m_resetClearTimer = nullptr;
    QString m_referenceHanded; // the entry's text as the last exchange got it
    QString m_referenceShown = QStringLiteral("0.00"); // the reference the entry last showed or took: a refused entry goes back to it
    bool m_settingKnob = false;
};

inline TOperatorPanel *OperatorPanel = nullptr;
