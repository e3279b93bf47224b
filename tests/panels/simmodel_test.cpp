// The offline keypad simulation's model: reference sources, ramps, displays,
// LEDs and keys, driven tick by tick with a parameter set of the test's own.
#include "panels/simmodel.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Parameters by identifier "gg-nn"; anything not listed is missing from the project.
using Parameters = std::map<std::string, double>;

// The lambda captures its own copy of the map, so the lookup stays valid after the caller's
// parameter set is gone. A miss returns false with value set to 0, which lets the tests tell a
// missing parameter from one stored as 0.
TSimParameterLookup lookupOf(const Parameters &parameters)
{
    return [parameters](QChar group, QChar sub, int number, double &value) {
        value = 0.0;
        if (sub != QChar('1'))
            return false;
        // Group letters count from 'A' as 00 and both parts are padded to two digits: group 'B'
        // with number 2 becomes "01-02".
        const std::string id = QString::asprintf("%.2d-%.2d", group.unicode() - 'A', number).toStdString();
        const auto it = parameters.find(id);
        if (it == parameters.end())
            return false;
        value = it->second;
        return true;
    };
}

// A typical project: 60 Hz maximum, 10 s ramps, 230 V / 10 A motor, no minimum frequency.
Parameters typical()
{
    return {{"00-14", 10.0}, {"00-15", 10.0}, {"01-02", 60.0}, {"02-04", 230.0},
            {"02-01", 10.0}, {"01-08", 0.0},  {"07-09", 0.0}};
}

// No tick has run when the model is returned, so each test decides how many pass before it presses
// a key or reads the state.
TSimModel poweredModel(const Parameters &parameters)
{
    TSimModel model;
    model.SetParameterLookup(lookupOf(parameters));
    model.Inputs.MainPower = true;
    return model;
}

// Each Step moves a ramping output by one ramp step, so a count here converts directly into hertz:
// 10 steps of 0.12 make 1.2.
void steps(TSimModel &model, int count)
{
    for (int i = 0; i < count; ++i)
        model.Step();
}

// Expected values are the input's share of its span times 60 Hz. AVI 2.5 V of 10 V gives 15; ACI
// counts from 4 mA, so 12 mA is (12 - 4) / 16 = one half, or 30. Inputs outside the span are held
// at its ends.
TEST(SimModel, ReferenceOfEachSourceReachesTheMaximumAtFullScale)
{
    struct Case
    {
        const char *name;
        TSimReferenceSource source;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(TSimInputs &);
        double reference;
    };
    const Case cases[] = {
        {"keypad pot 5 of 10", TSimReferenceSource::KeypadPotentiometer, [](TSimInputs &i) { i.KeypadPot = 5; }, 30.0},
        {"keypad pot full", TSimReferenceSource::KeypadPotentiometer, [](TSimInputs &i) { i.KeypadPot = 10; }, 60.0},
        {"AVI 2.5 V", TSimReferenceSource::Avi, [](TSimInputs &i) { i.AviVolts = 2.5; }, 15.0},
        {"AVI 10 V", TSimReferenceSource::Avi, [](TSimInputs &i) { i.AviVolts = 10; }, 60.0},
        {"AVI above its range", TSimReferenceSource::Avi, [](TSimInputs &i) { i.AviVolts = 12; }, 60.0},
        {"potentiometer 50 of 100", TSimReferenceSource::Potentiometer, [](TSimInputs &i) { i.Potentiometer = 50; },
         30.0},
        {"ACI 4 mA", TSimReferenceSource::Aci, [](TSimInputs &i) { i.AciMilliamps = 4; }, 0.0},
        {"ACI 12 mA", TSimReferenceSource::Aci, [](TSimInputs &i) { i.AciMilliamps = 12; }, 30.0},
        {"ACI 20 mA", TSimReferenceSource::Aci, [](TSimInputs &i) { i.AciMilliamps = 20; }, 60.0},
        {"ACI below 4 mA", TSimReferenceSource::Aci, [](TSimInputs &i) { i.AciMilliamps = 2; }, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so no input scaled in the previous case can leak into this
        // one.
        TSimModel model = poweredModel(typical());
        model.Inputs.ReferenceSource = c.source;
        c.set(model.Inputs);
        model.ControlTick(); // inputs are scaled at the end of a tick ...
        model.ControlTick(); // ... and make the reference in the next one
        EXPECT_NEAR(model.State.Reference, c.reference, 1e-9);
    }
}

TEST(SimModel, CurrentInputWithBiasStaysWithinTheMaximumFrequency)
{
    // The current input is scaled like the voltage input: a 50 % bias at
    // 4 mA gives half the maximum, and no setting takes the reference above it.
    struct Case
    {
        double gain, bias, milliamps, reference;
    };
    // The expected values lie on a line from the bias at 4 mA to the gain at 20 mA, limited to 100
    // %. Gain 200 with bias 0 at 8 mA is a quarter of the way, 50 %, so 30 Hz; at 20 mA it would
    // be 200 % and is held at 60.
    const Case cases[] = {
        {100, 50, 4, 30.0},  // bias only
        {100, 50, 20, 60.0}, // full scale
        {0, 100, 4, 60.0},   // inverted input: 4 mA is the top
        {0, 100, 20, 0.0},   // ... and 20 mA the bottom
        {200, 0, 20, 60.0},  // a gain above 100 % ends at the maximum
        {200, 0, 8, 30.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << " bias " << c.bias << " at " << c.milliamps << " mA");
        Parameters p = typical();
        // The typical set has no 04-xx entries, so the lookup would report these three as missing
        // unless they are added here.
        p["04-05"] = 0;
        p["04-07"] = c.gain;
        p["04-08"] = c.bias;
        TSimModel model = poweredModel(p);
        model.Inputs.ReferenceSource = TSimReferenceSource::Aci;
        model.Inputs.AciMilliamps = c.milliamps;
        for (int i = 0; i < 3; ++i) // scaling, then inputs, then the reference
            model.ControlTick();
        EXPECT_NEAR(model.State.Reference, c.reference, 1e-9);
        // An exact bound, stricter than the tolerance above: a reference even slightly over 60
        // fails here.
        EXPECT_LE(model.State.Reference, 60.0);
    }
}

// A step is the maximum frequency divided by the ramp time and by 50: 60 / 10 / 50 = 0.12, 60 / 20
// / 50 = 0.06 and 60 / 3 / 50 = 0.4. A time of 0 gives 120, enough to cross the whole range from
// -60 to 60 in one step.
TEST(SimModel, RampStepsFollowTheAccelerationAndDecelerationTimes)
{
    struct Case
    {
        const char *name;
        Parameters parameters;
        double acc, dec;
    };
    Parameters missing = typical();
    // Erased rather than set to 0, because the two differ: a missing time gives a step of 1.0, a
    // stored 0 gives 120.
    missing.erase("00-14");
    Parameters zero = typical();
    zero["00-14"] = 0;
    Parameters slow = typical();
    slow["00-14"] = 20;
    slow["00-15"] = 3;
    const Case cases[] = {
        {"10 s ramps at 60 Hz", typical(), 0.12, 0.12},
        {"00-14 missing", missing, 1.0, 0.12},
        {"00-14 = 0", zero, 120.0, 0.12},
        {"20 s up, 3 s down", slow, 0.06, 0.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSimModel model = poweredModel(c.parameters);
        // One control tick alone works out both steps; no ramp tick is needed to read them.
        model.ControlTick();
        EXPECT_DOUBLE_EQ(model.State.AccStep, c.acc);
        EXPECT_DOUBLE_EQ(model.State.DecStep, c.dec);
    }
}

TEST(SimModel, KeypadRunRampsUpToTheReferenceAndStopRampsDown)
{
    TSimModel model = poweredModel(typical());
    model.Inputs.KeypadPot = 5;
    // Lets the pot reach the reference, 60 x 5 / 10 = 30 Hz, before RUN, so that the first step
    // after the key is already a full ramp step.
    steps(model, 2);
    model.RunKey();
    model.Step();
    EXPECT_NEAR(model.State.OutputFrequency, 0.12, 1e-9);
    steps(model, 9);
    EXPECT_NEAR(model.State.OutputFrequency, 1.2, 1e-9);
    // 30 / 0.12 is 250 steps, so these 300 run past the arrival and show that the output stays at
    // the reference without overshooting.
    steps(model, 300);
    EXPECT_NEAR(model.State.OutputFrequency, 30.0, 1e-9);
    EXPECT_NEAR(model.Display.KeypadDisplay, 30.0, 1e-9);
    EXPECT_TRUE(model.Display.FwdLed);
    EXPECT_FALSE(model.Display.RevLed);

    model.StopKey();
    model.Step();
    EXPECT_NEAR(model.State.OutputFrequency, 29.88, 1e-9);
    steps(model, 300);
    // Compared exactly: the ramp down has to land on 0 itself, not on a rounding remainder near
    // it.
    EXPECT_EQ(model.State.OutputFrequency, 0.0);
    // At rest the keypad display shows the reference.
    EXPECT_NEAR(model.Display.KeypadDisplay, 30.0, 1e-9);
}

TEST(SimModel, ZeroAccelerationTimeJumpsToTheReference)
{
    Parameters p = typical();
    p["00-14"] = 0;
    TSimModel model = poweredModel(p);
    model.Inputs.KeypadPot = 5;
    steps(model, 2);
    model.RunKey();
    // The step of 120 is far more than the 30 Hz to go, so this also shows that a ramp step is cut
    // off at the reference.
    model.Step();
    EXPECT_NEAR(model.State.OutputFrequency, 30.0, 1e-9);
}

TEST(SimModel, ReverseStartWithAMinimumFrequencyJumpsToIt)
{
    Parameters p = typical();
    p["01-08"] = 1.5;
    TSimModel model = poweredModel(p);
    model.Inputs.KeypadPot = 5;
    // Pressed while stopped, the key selects the direction that the later RUN takes.
    model.FwdRevKey();
    steps(model, 2);
    model.RunKey();
    // Single ticks instead of a Step, to see the jump to the minimum before the ramp adds to it:
    // the control tick gives -1.5, the ramp tick then -1.5 - 0.12 = -1.62.
    model.ControlTick();
    EXPECT_DOUBLE_EQ(model.State.OutputFrequency, -1.5);
    model.RampTick();
    EXPECT_NEAR(model.State.OutputFrequency, -1.62, 1e-9);
    model.DisplayTick();
    EXPECT_TRUE(model.Display.RevLed);
    // From -1.62 to -30 takes 236.5 steps, so the last one is a part step that has to end exactly
    // at the reference.
    steps(model, 400);
    EXPECT_NEAR(model.State.OutputFrequency, -30.0, 1e-9);
}

// With 01-08 at 0 there is no jump, so the ramp alone has to take the output off zero in the
// negative direction: 10 x 0.12 = 1.2.
TEST(SimModel, ReverseStartWithoutAMinimumFrequencyLeavesZero)
{
    TSimModel model = poweredModel(typical());
    model.Inputs.KeypadPot = 5;
    model.FwdRevKey();
    steps(model, 2);
    model.RunKey();
    steps(model, 10);
    EXPECT_NEAR(model.State.OutputFrequency, -1.2, 1e-9);
}

TEST(SimModel, ReferenceBelowTheMinimumFrequencyKeepsTheOutputAtZero)
{
    Parameters p = typical();
    p["01-08"] = 1.5;
    TSimModel model = poweredModel(p);
    model.Inputs.KeypadPot = 0.2; // 1.2 Hz
    steps(model, 2);
    model.RunKey();
    steps(model, 50);
    EXPECT_EQ(model.State.OutputFrequency, 0.0);
    // RUN was pressed, yet the model counts as stopping. Stopping can therefore be true while the
    // output is already 0.
    EXPECT_TRUE(model.State.Stopping);
}

// Voltage is the rating times |output| / 60, current the rating times load / 100, and speed 30 rpm
// per hertz. At -30 Hz these are 115 V, 5 A and 900 rpm: the three stay positive, while the
// frequency display keeps the sign.
TEST(SimModel, DisplaysOfVoltageCurrentAndSpeed)
{
    struct Case
    {
        double output, ratedVoltage, ratedCurrent, load;
        double volts, amps, rpm;
    };
    const Case cases[] = {
        {30, 230, 10, 50, 115, 5, 900},
        {60, 460, 4, 100, 460, 4, 1800},
        {-30, 230, 10, 50, 115, 5, 900},
        {0, 230, 10, 80, 0, 0, 0}, // no current while the output is 0, whatever the knob
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.output << " Hz");
        TSimModel model = poweredModel({{"02-04", c.ratedVoltage}, {"02-01", c.ratedCurrent}});
        // Loads the ratings into the state. The output is written by hand afterwards and only a
        // display tick follows, so no control or ramp step can change it before it is shown.
        model.ControlTick();
        model.Inputs.MotorLoad = c.load;
        model.State.OutputFrequency = c.output;
        model.DisplayTick();
        EXPECT_NEAR(model.Display.Voltage, c.volts, 1e-9);
        EXPECT_NEAR(model.Display.Current, c.amps, 1e-9);
        EXPECT_NEAR(model.Display.Rpm, c.rpm, 1e-9);
        EXPECT_DOUBLE_EQ(model.Display.Frequency, c.output);
    }
}

TEST(SimModel, MissingRatingsFallBackToTheirDefaults)
{
    TSimModel model = poweredModel({});
    model.ControlTick();
    EXPECT_EQ(model.State.MaxFrequency, 60.0);
    EXPECT_EQ(model.State.RatedVoltage, 230.0);
    EXPECT_EQ(model.State.RatedCurrent, 10.0);
    // Without 01-02 there is no reference at all.
    model.Inputs.KeypadPot = 10;
    // Two ticks, as a reference normally needs, so the 0 is a real result and not an input still
    // waiting to be scaled. The 60 Hz fallback in the state does not feed the reference.
    model.ControlTick();
    model.ControlTick();
    EXPECT_EQ(model.State.Reference, 0.0);
}

TEST(SimModel, TwoWireControlRunsByTheTerminalSwitches)
{
    struct Case
    {
        bool s1, s2, forward, reverse;
    };
    // S1 asks for forward and S2 for reverse; both closed cancel out to the same result as both
    // open.
    const Case cases[] = {{true, false, true, false}, {false, true, false, true}, {true, true, false, false},
                          {false, false, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "S1 " << c.s1 << " S2 " << c.s2);
        TSimModel model = poweredModel(typical());
        model.Inputs.RunSource = TSimRunSource::TwoWire;
        model.Inputs.S1 = c.s1;
        model.Inputs.S2 = c.s2;
        // The switches take effect in a control tick, which also sets the wire indicators; no
        // display tick is needed for those.
        model.ControlTick();
        EXPECT_EQ(model.State.RunForward, c.forward);
        EXPECT_EQ(model.State.RunReverse, c.reverse);
        EXPECT_TRUE(model.Display.Wire2Active);
        EXPECT_FALSE(model.Display.Wire3Active);
        // The keypad's RUN does nothing here.
        model.RunKey();
        // Checked without a further tick, so it is the key's own effect that is tested. The cases
        // with forward false are the ones that would reveal a start.
        EXPECT_EQ(model.State.RunForward, c.forward);
    }
}

// The buttons act at once, without a tick, and the direction is read from S7 at the moment of the
// start. The second press of the direction switch opens S7 again, so the next start runs forward.
TEST(SimModel, ThreeWireStartTakesTheDirectionSwitch)
{
    TSimModel model = poweredModel(typical());
    model.Inputs.RunSource = TSimRunSource::ThreeWire;
    model.DirectionSwitch();
    EXPECT_TRUE(model.Inputs.S7);
    model.StartButton();
    EXPECT_TRUE(model.State.RunReverse);
    EXPECT_FALSE(model.State.RunForward);
    model.StopButton();
    EXPECT_FALSE(model.State.Running());
    model.DirectionSwitch();
    model.StartButton();
    EXPECT_TRUE(model.State.RunForward);
}

TEST(SimModel, FwdRevTurnsARunningDriveAround)
{
    TSimModel model = poweredModel(typical());
    model.RunKey();
    EXPECT_TRUE(model.State.RunForward);
    model.FwdRevKey();
    EXPECT_TRUE(model.State.RunReverse);
    EXPECT_FALSE(model.State.RunForward);
    model.FwdRevKey();
    EXPECT_TRUE(model.State.RunForward);
    // The stored keypad direction has to turn back with the run flags, so two presses restore the
    // whole state.
    EXPECT_FALSE(model.State.KeypadReverse);
}

TEST(SimModel, CoastStopDropsTheOutputAtOnce)
{
    Parameters p = typical();
    // 07-09 selects the kind of stop. With 0 the first step after STOP gives 29.88, with 1 it
    // gives 0.
    p["07-09"] = 1;
    TSimModel model = poweredModel(p);
    model.Inputs.KeypadPot = 5;
    steps(model, 2);
    model.RunKey();
    steps(model, 300);
    // Fatal on failure, because the 0 after STOP proves nothing unless the drive was really
    // running.
    ASSERT_NEAR(model.State.OutputFrequency, 30.0, 1e-9);
    model.StopKey();
    model.Step();
    EXPECT_EQ(model.State.OutputFrequency, 0.0);
}

TEST(SimModel, OperatorLedsBlinkWhileStoppingAndGoDarkWithThePower)
{
    TSimModel model = poweredModel(typical());
    model.LedTick();
    EXPECT_TRUE(model.Display.StopLed);
    EXPECT_FALSE(model.Display.RunLed);
    model.Inputs.KeypadPot = 5;
    steps(model, 2);
    model.RunKey();
    // 100 steps reach only 12 Hz of the 30, and the two steps after STOP leave about 11.76, so the
    // drive is still ramping down when the blinking is checked.
    steps(model, 100);
    model.LedTick();
    EXPECT_TRUE(model.Display.RunLed);
    EXPECT_FALSE(model.Display.StopLed);
    model.StopKey();
    steps(model, 2);
    ASSERT_TRUE(model.State.Stopping);
    model.LedTick();
    // The starting phase of the blink is not assumed: only the change between two LED ticks and
    // the opposite state of the two LEDs are tested.
    const bool run = model.Display.RunLed;
    model.LedTick();
    EXPECT_NE(model.Display.RunLed, run);
    EXPECT_NE(model.Display.StopLed, model.Display.RunLed);

    model.Inputs.MainPower = false;
    model.LedTick();
    model.Step();
    EXPECT_FALSE(model.Display.RunLed || model.Display.StopLed || model.Display.FwdLed || model.Display.RevLed);
    EXPECT_TRUE(model.Display.DisplayOff);
    // Losing the power takes the output from about 11.76 to 0 within one step, with no ramp.
    EXPECT_EQ(model.State.OutputFrequency, 0.0);
    EXPECT_EQ(model.Display.Rpm, 0.0);
}

} // namespace
