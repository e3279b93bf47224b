/*
 * Builds the drive simulation's dialog and runs its model from four timers. The control, display
 * and LED ticks first copy the widgets into the model's inputs, while the ramp tick works on what
 * the model already holds. Results travel back through the model's display record, which
 * ShowDisplays puts on the screen. The keys and the direction switch act on the model at once,
 * between ticks. The timers start with the show event and stop when the dialog is closed or
 * rejected.
 */
#include "panels/sim.h"

#include "panels/keypad.h"

#include "platform/widgets/gauges.h"
#include "platform/widgets/sevenseg.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The range goes in before the position, so the start value is given on the knob's own scale, for
// example 4 on a range of 4 to 20.
TiKnob *makeKnob(QWidget *parent, const char *name, double minimum, double maximum, double position)
{
    auto *knob = new TiKnob(parent);
    knob->setObjectName(QString::fromLatin1(name));
    knob->SetRange(minimum, maximum);
    knob->SetPosition(position);
    knob->SetShowPosition(true);
    knob->SetLabelDecimals(0);
    knob->setMinimumSize(90, 90);
    return knob;
}

TiAnalogDisplay *makeDisplay(QWidget *parent, const char *name, const QString &unit, int precision)
{
    auto *display = new TiAnalogDisplay(parent);
    display->setObjectName(QString::fromLatin1(name));
    display->SetUnitsText(unit);
    display->SetPrecision(precision);
    display->SetBackgroundColor(Qt::black);
    display->SetFontColor(QColor(80, 255, 80));
    return display;
}

// Hands back a stopped timer owned by its parent; showEvent starts it.
QTimer *makeTimer(QObject *parent, int interval)
{
    auto *timer = new QTimer(parent);
    timer->setInterval(interval);
    return timer;
}

} // namespace

TSimForm::TSimForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SimForm"));
    setWindowTitle(QStringLiteral("QD70 Keypad Run/Stop & Reference Demo"));
    MainTimer = makeTimer(this, 10);
    ControlLoopTimer = makeTimer(this, 10);
    AccDecTimer = makeTimer(this, 10);
    OperatorLedTimer = makeTimer(this, 500);
    // The timers are wired before BuildLayout creates the widgets their handlers use. They have to
    // stay stopped until then, because a handler that ran earlier would dereference null pointers.
    connect(MainTimer, &QTimer::timeout, this, [this] { MainTimerTimer(); });
    connect(ControlLoopTimer, &QTimer::timeout, this, [this] { ControlLoopTimerTimer(); });
    connect(AccDecTimer, &QTimer::timeout, this, [this] { ADTimer(); });
    connect(OperatorLedTimer, &QTimer::timeout, this, [this] { OperatorLedTimerTimer(); });
    BuildLayout();
    m_model.State.Reference = 0.0;
}

// Creates each widget under a Qt parent that deletes it, so the member pointers give access but
// not ownership. The key handlers connected here write straight to m_model, while the knobs, radio
// buttons, S1 and S2 are picked up by ReadInputs at the next tick.
void TSimForm::BuildLayout()
{
    auto *top = new QHBoxLayout(this);

    // ---- Selections and power
    auto *left = new QVBoxLayout;
    auto *runBox = new QGroupBox(QStringLiteral("Run / Stop"), this);
    auto *runLayout = new QVBoxLayout(runBox);
    SelectionS01 = new QRadioButton(QStringLiteral(" Keypad Control (Run / Stop)"), runBox);
    SelectionS02 = new QRadioButton(QStringLiteral("2 - Wire Control (Forward / Rev / Stop)"), runBox);
    SelectionS03 = new QRadioButton(QStringLiteral("3 - Wire Control (Run / Stop)"), runBox);
    // Each box has its own button group, so picking a run source leaves the reference choice
    // alone.
    auto *runGroup = new QButtonGroup(runBox);
    for (QRadioButton *r : {SelectionS01, SelectionS02, SelectionS03}) {
        runGroup->addButton(r);
        runLayout->addWidget(r);
    }
    // Matches ReadInputs, which takes the keypad as the run source when neither of the other two
    // buttons is checked.
    SelectionS01->setChecked(true);
    left->addWidget(runBox);
    auto *refBox = new QGroupBox(QStringLiteral("Frequency Reference"), this);
    auto *refLayout = new QVBoxLayout(refBox);
    SelectionR01 = new QRadioButton(QStringLiteral("Keypad Potentiometer"), refBox);
    SelectionR02 = new QRadioButton(QStringLiteral("Frequency Reference 0 - 10V Signal"), refBox);
    SelectionR03 = new QRadioButton(QStringLiteral("Frequency Reference Potentiometer"), refBox);
    SelectionR04 = new QRadioButton(QStringLiteral("Frequency Reference 4 - 20mA Signal"), refBox);
    auto *refGroup = new QButtonGroup(refBox);
    for (QRadioButton *r : {SelectionR01, SelectionR02, SelectionR03, SelectionR04}) {
        refGroup->addButton(r);
        refLayout->addWidget(r);
    }
    SelectionR01->setChecked(true);
    left->addWidget(refBox);
    MainPower = new TiSwitch(QStringLiteral("Main Power"), this);
    MainPower->setObjectName(QStringLiteral("MainPower"));
    // The keypad display's power follows the switch at once.
    connect(MainPower, &TiSwitch::Toggled, this, [this](bool on) { m_model.Display.KeypadDisplayPowered = on; });
    left->addWidget(MainPower);
    left->addStretch();
    top->addLayout(left);

    // ---- The keypad
    auto *keypad = new QFrame(this);
    keypad->setObjectName(QStringLiteral("SimKeypad"));
    keypad->setStyleSheet(QStringLiteral("#SimKeypad { background: #2b2f36; border: 3px solid #101215;"
                                         " border-radius: 10px; } QLabel { color: #d8dde3; }"));
    auto *keypadLayout = new QGridLayout(keypad);
    auto *displayHolder = new QWidget(keypad);
    auto *stack = new QStackedLayout(displayHolder);
    // StackAll keeps both layers visible with the current one on top. The first widget added
    // becomes the current one, so DisplayOff has to be added before FOutSeg; it then covers the
    // digits whenever ShowDisplays makes it visible.
    stack->setStackingMode(QStackedLayout::StackAll);
    FOutSeg = new TiSevenSegment(displayHolder);
    FOutSeg->setObjectName(QStringLiteral("FOutSeg"));
    FOutSeg->Model().SetDigitCount(5);
    FOutSeg->Model().SetShowSign(false);
    FOutSeg->SetPrecision(2);
    FOutSeg->SetOnColor(QColor(255, 60, 40));
    FOutSeg->SetOffColor(QColor(34, 6, 5));
    FOutSeg->setMinimumSize(200, 64);
    DisplayOff = new QLabel(displayHolder);
    DisplayOff->setObjectName(QStringLiteral("DisplayOff"));
    DisplayOff->setStyleSheet(QStringLiteral("background: #050505;"));
    stack->addWidget(DisplayOff);
    stack->addWidget(FOutSeg);
    keypadLayout->addWidget(displayHolder, 0, 0, 1, 4);
    FWDLED = Keypad_MakeLed(keypad, Qt::green, "FWDLED");
    REVLED = Keypad_MakeLed(keypad, Qt::green, "REVLED");
    RUNLED = Keypad_MakeLed(keypad, Qt::green, "RUNLED");
    STOPLED = Keypad_MakeLed(keypad, Qt::red, "STOPLED");
    SEQLED = Keypad_MakeLed(keypad, QColor(255, 170, 0), "SEQLED");
    REFLED = Keypad_MakeLed(keypad, QColor(255, 170, 0), "REFLED");
    const std::pair<TiLed *, const char *> leds[] = {{RUNLED, "RUN"}, {STOPLED, "STOP"}, {FWDLED, "FWD"},
                                                     {REVLED, "REV"}, {SEQLED, "SEQ"},   {REFLED, "REF"}};
    // The six LEDs fill two rows of three under the digits: i = 4 (SEQ) goes to row 1 + 4 / 3 = 2,
    // column 4 % 3 = 1. Column 3 stays free for the KPPOT knob, which spans rows 1 to 3.
    for (int i = 0; i < 6; ++i) {
        auto *cell = new QHBoxLayout;
        cell->addWidget(leds[i].first);
        cell->addWidget(new QLabel(QString::fromLatin1(leds[i].second), keypad));
        keypadLayout->addLayout(cell, 1 + i / 3, i % 3);
    }
    const auto key = [keypad](const QString &caption, const char *name, const char *colour) {
        auto *b = new QPushButton(caption, keypad);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter could click them; turning this off
        // keeps Enter from starting or stopping the simulated drive through these keys.
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid #15181c;"
                                        " border-radius: 6px; font-weight: bold; }")
                             .arg(QString::fromLatin1(colour)));
        Keypad_SizeKey(b, 38);
        return b;
    };
    RunKey = key(QStringLiteral("RUN"), "RunKey", "#2f7d32");
    StopKey = key(QStringLiteral("STOP"), "StopKey", "#b3261e");
    FwdRev = key(QStringLiteral("FWD/REV"), "FwdRev", "#3a3f47");
    keypadLayout->addWidget(RunKey, 3, 0);
    keypadLayout->addWidget(StopKey, 3, 1);
    keypadLayout->addWidget(FwdRev, 3, 2);
    KPPOT = makeKnob(keypad, "KPPOT", 0, 10, 0);
    keypadLayout->addWidget(KPPOT, 1, 3, 3, 1);
    connect(RunKey, &QPushButton::clicked, this, [this] { m_model.RunKey(); });
    // The model's StopKey clears Inputs.S1 and Inputs.S2, but the next ReadInputs copies the
    // switches over them again. Turning the switches off as well is what makes the stop last with
    // 2-wire control.
    connect(StopKey, &QPushButton::clicked, this, [this] {
        m_model.StopKey();
        S1->SetActive(false);
        S2->SetActive(false);
    });
    connect(FwdRev, &QPushButton::clicked, this, [this] { m_model.FwdRevKey(); });
    auto *middle = new QVBoxLayout;
    middle->addWidget(keypad);

    // ---- Terminals
    auto *terminals = new QGroupBox(QStringLiteral("Control Terminals"), this);
    auto *termLayout = new QGridLayout(terminals);
    Wire2Active = Keypad_MakeLed(terminals, Qt::green, "Wire2Active");
    Wire3Active = Keypad_MakeLed(terminals, Qt::green, "Wire3Active");
    S1 = new TiSwitch(QStringLiteral("S1 - Forward"), terminals);
    S2 = new TiSwitch(QStringLiteral("S2 - Reverse"), terminals);
    S7 = new TiSwitch(QStringLiteral("FWD / REV"), terminals);
    S1->setObjectName(QStringLiteral("S1"));
    S2->setObjectName(QStringLiteral("S2"));
    S7->setObjectName(QStringLiteral("S7"));
    Start3 = new QPushButton(QStringLiteral("START"), terminals);
    Stop3 = new QPushButton(QStringLiteral("STOP"), terminals);
    termLayout->addWidget(Wire2Active, 0, 0);
    termLayout->addWidget(new QLabel(QStringLiteral("2-Wire"), terminals), 0, 1);
    termLayout->addWidget(S1, 0, 2);
    termLayout->addWidget(S2, 0, 3);
    termLayout->addWidget(Wire3Active, 1, 0);
    termLayout->addWidget(new QLabel(QStringLiteral("3-Wire"), terminals), 1, 1);
    termLayout->addWidget(Start3, 1, 2);
    termLayout->addWidget(Stop3, 1, 3);
    termLayout->addWidget(S7, 1, 4);
    // DirectionSwitch flips Inputs.S7 only with 3-wire control. In the other modes the input keeps
    // its value and the switch is set back to it. If that makes the switch signal again, its state
    // already equals Inputs.S7 and neither branch runs, so the handler can't loop.
    connect(S7, &TiSwitch::Toggled, this, [this](bool on) {
        if (on != m_model.Inputs.S7)
            m_model.DirectionSwitch();
        if (m_model.Inputs.S7 != on) // not with 3-wire control: the switch stays where it was
            S7->SetActive(m_model.Inputs.S7);
    });
    connect(Start3, &QPushButton::clicked, this, [this] { m_model.StartButton(); });
    connect(Stop3, &QPushButton::clicked, this, [this] { m_model.StopButton(); });
    // These inputs begin at the bottom of their signals; for the current input that is 4 mA, not
    // 0.
    A1POT = makeKnob(terminals, "A1POT", 0, 10, 0);
    A2POT = makeKnob(terminals, "A2POT", 4, 20, 4);
    POTENTIOMETER_INPUT = makeKnob(terminals, "POTENTIOMETER_INPUT", 0, 100, 0);
    const std::pair<TiKnob *, const char *> knobs[] = {
        {A1POT, "AVI (0 - 10 V)"}, {A2POT, "ACI (4 - 20 mA)"}, {POTENTIOMETER_INPUT, "Potentiometer"}};
    // A knob and its caption span two grid columns, starting at column 0, 2 or 4.
    for (int i = 0; i < 3; ++i) {
        termLayout->addWidget(knobs[i].first, 2, i * 2, 1, 2, Qt::AlignHCenter);
        termLayout->addWidget(new QLabel(QString::fromLatin1(knobs[i].second), terminals), 3, i * 2, 1, 2,
                              Qt::AlignHCenter);
    }
    middle->addWidget(terminals);
    top->addLayout(middle);

    // ---- Motor
    auto *motorBox = new QGroupBox(QStringLiteral("Motor"), this);
    auto *motorLayout = new QGridLayout(motorBox);
    MOTOR = new TSimMotor(motorBox);
    MOTOR->setObjectName(QStringLiteral("MOTOR"));
    motorLayout->addWidget(MOTOR, 0, 0, 1, 2);
    FOUTDisplay = makeDisplay(motorBox, "FOUTDisplay", QStringLiteral("Hz"), 2);
    IOutDisplay = makeDisplay(motorBox, "IOutDisplay", QStringLiteral("A"), 1);
    VOutDisplay = makeDisplay(motorBox, "VOutDisplay", QStringLiteral("V"), 1);
    RPM = makeDisplay(motorBox, "RPM", QStringLiteral(" RPM"), 0);
    const std::pair<TiAnalogDisplay *, const char *> displays[] = {{FOUTDisplay, "Output Frequency"},
                                                                   {IOutDisplay, "Output Current"},
                                                                   {VOutDisplay, "Output Voltage"},
                                                                   {RPM, "Motor Speed"}};
    for (int i = 0; i < 4; ++i) {
        motorLayout->addWidget(new QLabel(QString::fromLatin1(displays[i].second), motorBox), 1 + i, 0);
        motorLayout->addWidget(displays[i].first, 1 + i, 1);
    }
    // Starts at half load: with a rated current of 10 A the model then gives 5 A whenever the
    // output is not zero.
    MotorCurrent = makeKnob(motorBox, "MotorCurrent", 0, 100, 50);
    motorLayout->addWidget(MotorCurrent, 5, 0, 1, 2, Qt::AlignHCenter);
    motorLayout->addWidget(new QLabel(QStringLiteral("Motor Load (%)"), motorBox), 6, 0, 1, 2, Qt::AlignHCenter);
    top->addWidget(motorBox);
}

// ---- Timers ------------------------------------------------------------------------------------

void TSimForm::showEvent(QShowEvent *event)
{
    // Starting the timers here also brings the simulation back when the dialog is shown again
    // after a close. Calling start() on a running timer just begins its interval anew.
    QDialog::showEvent(event);
    MainTimer->start();
    ControlLoopTimer->start();
    AccDecTimer->start();
    OperatorLedTimer->start();
}

// Leaves the model untouched, so a dialog that is shown again goes on with the same run command
// and output frequency.
void TSimForm::StopTimers()
{
    MainTimer->stop();
    ControlLoopTimer->stop();
    AccDecTimer->stop();
    OperatorLedTimer->stop();
}

// Qt's closeEvent calls reject() on a visible dialog, so StopTimers can run twice; stopping a
// stopped timer does nothing.
void TSimForm::closeEvent(QCloseEvent *event)
{
    StopTimers();
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so this path has to stop the timers too.
void TSimForm::reject()
{
    StopTimers();
    QDialog::reject();
}

// Copies the widgets into the model's inputs. S7 is left out on purpose of order: its toggle
// handler changes Inputs.S7 through DirectionSwitch, which also flips the keypad direction, and a
// plain copy here would bypass that and the 3-wire check.
void TSimForm::ReadInputs()
{
    TSimInputs &in = m_model.Inputs;
    in.MainPower = MainPower->Active();
    in.RunSource = SelectionS02->isChecked()   ? TSimRunSource::TwoWire
                   : SelectionS03->isChecked() ? TSimRunSource::ThreeWire
                                               : TSimRunSource::Keypad;
    in.ReferenceSource = SelectionR02->isChecked()   ? TSimReferenceSource::Avi
                         : SelectionR03->isChecked() ? TSimReferenceSource::Potentiometer
                         : SelectionR04->isChecked() ? TSimReferenceSource::Aci
                                                     : TSimReferenceSource::KeypadPotentiometer;
    in.KeypadPot = KPPOT->Position();
    in.AviVolts = A1POT->Position();
    in.AciMilliamps = A2POT->Position();
    in.Potentiometer = POTENTIOMETER_INPUT->Position();
    in.MotorLoad = MotorCurrent->Position();
    in.S1 = S1->Active();
    in.S2 = S2->Active();
}

// The timer is stopped during the tick, so the 10 ms count from the end of the work. It restarts
// only while the form is visible; otherwise a tick run on a hidden form would set the timer going
// again.
void TSimForm::ControlLoopTimerTimer()
{
    ControlLoopTimer->stop();
    ReadInputs();
    m_model.ControlTick();
    Wire2Active->SetActive(m_model.Display.Wire2Active);
    Wire3Active->SetActive(m_model.Display.Wire3Active);
    // FanOn comes from the control tick just run, while Rpm is still the value of the last display
    // tick, which runs on its own timer.
    MOTOR->SetSpeed(m_model.Display.Rpm, m_model.State.FanOn);
    if (isVisible())
        ControlLoopTimer->start();
}

// Reads no widgets: the target, the step sizes and the rounded output were left in the model by
// the last control tick, and the power state by the last ReadInputs.
void TSimForm::ADTimer()
{
    AccDecTimer->stop();
    m_model.RampTick();
    if (isVisible())
        AccDecTimer->start();
}

// Inputs are read again here because this timer runs independently of the control loop; main power
// and motor load take effect at this tick without waiting for the other one.
void TSimForm::MainTimerTimer()
{
    MainTimer->stop();
    ReadInputs();
    m_model.DisplayTick();
    ShowDisplays();
    if (isVisible())
        MainTimer->start();
}

// This timer is not stopped during its tick. While the model reports stopping, LedTick inverts the
// RUN and STOP LEDs, so at 500 ms a full blink takes one second. ShowDisplays follows at once to
// bring the new LED states to the screen.
void TSimForm::OperatorLedTimerTimer()
{
    ReadInputs();
    m_model.LedTick();
    ShowDisplays();
}

void TSimForm::ShowDisplays()
{
    const TSimDisplay &d = m_model.Display;
    FOutSeg->SetRealValue(d.KeypadDisplay);
    // Either flag blanks the digits: DisplayOff follows the display tick, while
    // KeypadDisplayPowered changes as soon as the power switch is toggled.
    DisplayOff->setVisible(d.DisplayOff || !d.KeypadDisplayPowered);
    // Signed, so reverse running shows a negative frequency here, while the keypad digits show the
    // magnitude.
    FOUTDisplay->SetValue(d.Frequency);
    IOutDisplay->SetValue(d.Current);
    VOutDisplay->SetValue(d.Voltage);
    RPM->SetValue(d.Rpm);
    FWDLED->SetActive(d.FwdLed);
    REVLED->SetActive(d.RevLed);
    RUNLED->SetActive(d.RunLed);
    STOPLED->SetActive(d.StopLed);
    SEQLED->SetActive(false);
    REFLED->SetActive(false);
}

// ---- The motor --------------------------------------------------------------------------------

TSimMotor::TSimMotor(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(200, 130);
}

void TSimMotor::SetSpeed(double rpm, bool fanOn)
{
    m_rpm = rpm;
    m_fanOn = fanOn;
    // The fan's picture turns a step per tick in proportion to the speed.
    if (m_fanOn && m_rpm > 0.0) {
        // Speed in turns per second times 360 degrees times the 10 ms of a control tick, slowed by
        // 20. At 1800 RPM that is 30 * 360 * 0.01 / 20 = 5.4 degrees a call; without the slowing
        // it would be 108, more than the 90 degrees between two blades. fmod keeps the angle below
        // 360.
        m_angle = std::fmod(m_angle + m_rpm / 60.0 * 360.0 * 0.01 / 20.0, 360.0);
        update();
    }
}

// Lays the picture out from the widget's size. At the minimum width of 200 the housing runs from x
// = 20 to 90, the shaft to 120, and the fan of radius 28 is centred at 150, so it ends at 178. The
// 60-pixel floor keeps the housing drawable in a narrower widget.
void TSimMotor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Room on the right for the shaft and the fan.
    const QRectF body(20, 25, std::max(60.0, width() - 130.0), height() - 50.0);
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor(90, 120, 160));
    shade.setColorAt(0.5, QColor(150, 180, 220));
    shade.setColorAt(1, QColor(60, 85, 120));
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(body, 8, 8);
    for (int i = 1; i < 6; ++i) {
        // Five ribs at the sixths of the housing, with 4 pixels left free at top and bottom.
        const double x = body.left() + body.width() * i / 6.0;
        p.drawLine(QPointF(x, body.top() + 4), QPointF(x, body.bottom() - 4));
    }
    // Shaft.
    p.setBrush(QColor(180, 180, 180));
    p.drawRect(QRectF(body.right(), body.center().y() - 5, 30, 10));
    // Fan end with the turning blades.
    const QPointF centre(body.right() + 30 + 30, body.center().y());
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(centre, 28, 28);
    // The blades are drawn around the origin, so the painter is moved to the hub and turned by the
    // current angle. Without the matching restore() the speed text below would be shifted and
    // rotated too.
    p.save();
    p.translate(centre);
    p.rotate(m_angle);
    p.setBrush(m_rpm > 0.0 ? QColor(200, 60, 40) : QColor(120, 120, 120));
    for (int b = 0; b < 4; ++b) {
        // A blade reaches from 1 to 27 pixels from the hub and so stays inside the circle of
        // radius 28. Four turns of 90 degrees place the four blades.
        p.drawEllipse(QPointF(0, -14), 6, 13);
        p.rotate(90);
    }
    p.restore();
    // The text strip starts 4 pixels under the housing and is 18 high, which fits the 25 pixels
    // left free at the bottom.
    p.drawText(QRectF(body.left(), body.bottom() + 4, body.width(), 18), Qt::AlignCenter,
               QStringLiteral("%1 RPM").arg(m_rpm, 0, 'f', 0));
}
