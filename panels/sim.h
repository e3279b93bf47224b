// "QD70 Keypad Run/Stop & Reference Demo": the offline keypad simulation's
// face. The switches, keys and knobs feed TSimModel (panels/simmodel.h); its
// timers run the model's ticks and show the displays, LEDs and the motor.
#pragma once

#include "panels/simmodel.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TiAnalogDisplay;
class TiKnob;
class TiLed;
class TiSevenSegment;
class TiSwitch;
class TSimMotor;

// Holds the model by value and reaches the widgets through plain pointers. They are all set when
// the constructor returns, and Qt's parent ownership deletes the widgets with the form.
class TSimForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSimForm(QWidget *parent = nullptr);

    // The live model, not a copy. An input that ReadInputs takes from a widget is overwritten at
    // the next reading tick, so a lasting change has to go through the widget.
    TSimModel &Model() { return m_model; }

    // These can be called directly to run a single tick without waiting for a timer.
    void MainTimerTimer();
    void ControlLoopTimerTimer();
    void ADTimer();
    void OperatorLedTimerTimer();

    // Controls (the layout's names).
    QRadioButton *SelectionS01 = nullptr;
    QRadioButton *SelectionS02 = nullptr;
    QRadioButton *SelectionS03 = nullptr;
    QRadioButton *SelectionR01 = nullptr;
    QRadioButton *SelectionR02 = nullptr;
    QRadioButton *SelectionR03 = nullptr;
    QRadioButton *SelectionR04 = nullptr;
    TiSwitch *MainPower = nullptr;
    QPushButton *RunKey = nullptr;
    QPushButton *StopKey = nullptr;
    QPushButton *FwdRev = nullptr;
    TiKnob *KPPOT = nullptr;
    TiSevenSegment *FOutSeg = nullptr;
    QLabel *DisplayOff = nullptr;
    TiLed *FWDLED = nullptr;
    TiLed *REVLED = nullptr;
    TiLed *RUNLED = nullptr;
    TiLed *STOPLED = nullptr;
    TiLed *SEQLED = nullptr;
    TiLed *REFLED = nullptr;
    TiSwitch *S1 = nullptr;
    TiSwitch *S2 = nullptr;
    TiSwitch *S7 = nullptr;
    QPushButton *Start3 = nullptr;
    QPushButton *Stop3 = nullptr;
    TiLed *Wire2Active = nullptr;
    TiLed *Wire3Active = nullptr;
    TiKnob *A1POT = nullptr;
    TiKnob *A2POT = nullptr;
    TiKnob *POTENTIOMETER_INPUT = nullptr;
    TiKnob *MotorCurrent = nullptr;
    TiAnalogDisplay *FOUTDisplay = nullptr;
    TiAnalogDisplay *IOutDisplay = nullptr;
    TiAnalogDisplay *VOutDisplay = nullptr;
    TiAnalogDisplay *RPM = nullptr;
    TSimMotor *MOTOR = nullptr;
    QTimer *MainTimer = nullptr;
    QTimer *ControlLoopTimer = nullptr;
    QTimer *AccDecTimer = nullptr;
    QTimer *OperatorLedTimer = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void BuildLayout();
    void ReadInputs();
    void ShowDisplays();
    void StopTimers();

    // Keeps its state while the form is hidden; nothing resets it on a new show.
    TSimModel m_model;
};

// The simulated motor: a housing whose fan turns with the speed.
class TSimMotor : public QWidget
{
    Q_OBJECT

public:
    explicit TSimMotor(QWidget *parent = nullptr);
    void SetSpeed(double rpm, bool fanOn);
    // Blade angle in degrees, from 0 up to but not including 360.
    double Angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_rpm = 0.0;
    double m_angle = 0.0;
    // The blades turn only when this is set and the speed is above zero.
    bool m_fanOn = false;
};

// Inline, so all files that include this header share one pointer. It starts null and the form's
// constructor doesn't set it, so check it before use.
inline TSimForm *SimForm = nullptr;
