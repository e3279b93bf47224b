/*
 * Simulates a frequency drive in small ticks over shared inputs, state and display values. The
 * control tick turns inputs and drive parameters into a signed target and ramp steps, the ramp
 * tick moves the output frequency toward that target, and the display tick derives the shown
 * values from the output. The LED tick runs apart from these at its own pace. Analog inputs are
 * scaled at the end of a control tick, so a changed knob reaches the reference one tick later.
 * Keys change the run commands directly.
 */
#include "panels/simmodel.h"

#include "model/drivemodel.h"
#include "model/valueaccess.h"

#include <algorithm>
#include <cmath>

namespace {

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

// Compares after cutting off the fraction: 1.9 counts as 1, and -0.5 counts as 0.
bool wholeValueIs(double v, int whole)
{
    return std::trunc(v) == whole;
}

// An analog input position x (0..10) through gain and bias (in %) into 0..1000.
// Gain 0 with bias 100 is the inverted input. A value above the scale (a gain
// above 100 %) stays at its end.
double scaleAnalog(double x, double gain, double bias)
{
    if (gain == 0.0 && bias == 100.0)
        return (10.0 - x) * 100.0;
    // Bias is the result at x = 0 and gain the result at x = 10, both in percent. With gain 50 and
    // bias 20, x = 5 gives 5 * 0.3 + 2 = 3.5, so 350.
    const double v = x * (gain - bias) / 100.0 + bias / 10.0;
    return std::clamp(v, 0.0, 10.0) * 100.0;
}

} // namespace

// Searches the list from index 1, skips empty entries and takes the first match. The stored value
// is divided by CURRENCY_ONE; without a match the result is false and value is 0.
bool Sim_FindParameter(QChar group, QChar sub, int number, double &value)
{
    value = 0.0;
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC *rec = ParameterList[static_cast<std::size_t>(n)].get();
        if (rec && rec->Menu == group && rec->Menu_Sub == sub && rec->PRMNUM == number) {
            value = static_cast<double>(Prm_GetColumnValue(ParameterList, n, ControlMode, false)) / CURRENCY_ONE;
            return true;
        }
    }
    return false;
}

TSimModel::TSimModel()
    : m_lookup(Sim_FindParameter)
{
}

void TSimModel::SetParameterLookup(TSimParameterLookup lookup)
{
    // An empty function falls back to the drive's own list, because find() calls m_lookup without
    // checking it.
    m_lookup = lookup ? std::move(lookup) : TSimParameterLookup(Sim_FindParameter);
}

// Clears value before the lookup; callers that ignore the result rely on reading 0 for a missing
// parameter. The subgroup is fixed at '1'.
bool TSimModel::find(char group, int number, double &value) const
{
    value = 0.0;
    return m_lookup(QChar(group), QChar('1'), number, value);
}

void TSimModel::ControlTick()
{
    TSimState &s = State;
    // Without power the run commands are dropped, but the output frequency is left for RampTick to
    // clear.
    if (!Inputs.MainPower) {
        s.Stopping = false;
        s.RunForward = false;
        s.RunReverse = false;
        s.FanOn = false;
        return;
    }
    double v = 0.0;

    // 1. Settings; the maximum frequency changes only while the drive stands.
    if (!s.Running() && std::abs(s.OutputFrequency) < 0.01)
        s.MaxFrequency = find('B', 2, v) ? v : 60.0;
    s.RatedVoltage = find('C', 4, v) ? v : 230.0;
    s.RatedCurrent = find('C', 1, v) ? v : 10.0;
    // Turns a ramp time into Hz per ramp tick: 60 Hz in 10 s is 6 Hz per second, and 6 / 50 =
    // 0.12. A time of 0 gives 120 with a 60 Hz maximum, so the target is reached in one tick. A
    // missing parameter gives a step of 1.
    const auto rampStep = [&](int number) {
        double seconds = 0.0;
        if (!find('A', number, seconds))
            return 1.0;
        const double perSecond = seconds > 0.0 ? s.MaxFrequency / seconds : s.MaxFrequency * 100.0;
        return round3(perSecond / 50.0);
    };
    s.AccStep = rampStep(14);
    s.DecStep = rampStep(15);

    // 2. Reference from the inputs of the previous tick, never above the maximum frequency.
    double m = 0.0;
    const bool haveMaximum = find('B', 2, m);
    double reference = 0.0;
    if (haveMaximum) {
        // The divisors follow the input ranges: the keypad knob runs to 10 and the scaled analog
        // inputs to 1000. With a 60 Hz maximum, a knob at 5 and an analog value of 500 both give
        // 30 Hz.
        switch (Inputs.ReferenceSource) {
        case TSimReferenceSource::KeypadPotentiometer:
            reference = s.KeypadPotValue * m / 10.0;
            break;
        case TSimReferenceSource::Avi:
            reference = s.AviValue * m / 1000.0;
            break;
        case TSimReferenceSource::Potentiometer:
            reference = s.PotValue * m / 1000.0;
            break;
        case TSimReferenceSource::Aci:
            reference = s.AciValue * m / 1000.0;
            break;
        case TSimReferenceSource::PulseInput:
            reference = s.PulseInputValue * m / 100.0;
            break;
        }
        // The inner max keeps the upper limit from falling below 0; std::clamp is undefined when
        // its limits are reversed.
        reference = std::clamp(reference, 0.0, std::max(m, 0.0));
    }

    // 3. Mode LEDs.
    Display.Wire2Active = Inputs.RunSource == TSimRunSource::TwoWire;
    Display.Wire3Active = Inputs.RunSource == TSimRunSource::ThreeWire;

    // 4. 2-wire control: S1 alone runs forward, S2 alone reverse, anything else stops.
    if (Inputs.RunSource == TSimRunSource::TwoWire && haveMaximum) {
        // Rewritten from the switches at each powered tick, so both commands can't be set at once
        // and a stop lasts only while the switches allow it.
        s.RunForward = Inputs.S1 && !Inputs.S2;
        s.RunReverse = Inputs.S2 && !Inputs.S1;
    }

    // 5. Reference adjustments that apply only with 01-01 at 1.
    if (find('B', 1, v) && wholeValueIs(v, 1)) {
        double signalType = 0.0;
        double slope = 0.0;
        find('E', 0, signalType);
        find('E', 5, slope);
        // The current input either scales the reference or is added to it. With a reference of 30,
        // a maximum of 60 and 12 mA (AciValue 500), slope 1 gives 15 and slope 0 gives 60. A
        // signal type of 1 forces 0.
        if (!wholeValueIs(signalType, 1) && wholeValueIs(slope, 1)) {
            reference = std::clamp(reference * s.AciValue / 1000.0, -s.MaxFrequency, s.MaxFrequency);
        } else if (wholeValueIs(signalType, 1)) {
            reference = 0.0;
        } else if (wholeValueIs(slope, 0)) {
            reference = std::clamp(reference + s.MaxFrequency * s.AciValue / 1000.0, -s.MaxFrequency,
                                   s.MaxFrequency);
        }
    }
    s.Reference = reference;

    // 6. Ramp target.
    const bool running = s.Running();
    s.Target = running ? (s.RunReverse ? -round2(reference) : round2(reference)) : 0.0;
    // RampTick compares this snapshot with the target, so a control tick has to come before each
    // ramp tick.
    s.OutputRounded = round2(s.OutputFrequency);

    // 7. Stopping: ramping down without a run command, or running below the minimum frequency.
    double minimum = 0.0;
    if (find('B', 8, minimum)) {
        s.MinFrequency = minimum;
        const double magnitude = std::abs(s.OutputFrequency);
        s.Stopping = (!running && magnitude > 0.01) || (running && magnitude < s.MinFrequency);
    } else {
        s.MinFrequency = 0.0;
        s.Stopping = false;
    }

    // 8. Minimum frequency: a reverse start jumps to it; a reference below it keeps the output at 0.
    if (running && std::abs(s.OutputFrequency) < s.MinFrequency) {
        // With a minimum of 1.5 and a target of -30, an output of 0 becomes -1.5 at once. A
        // forward start has no such jump and ramps up from 0.
        if (reference > s.MinFrequency && s.Target < 0.0)
            s.OutputFrequency = -s.MinFrequency;
        else if (reference < s.MinFrequency) {
            // The ramp is held too, or it would lift the output again every tick.
            s.OutputFrequency = 0.0;
            s.Target = 0.0;
        }
    }

    // 9. Coast stop.
    if (!running && find('H', 9, v) && wholeValueIs(v, 1)) {
        s.OutputFrequency = 0.0;
        // Cleared as well so that the fan check below already sees a standstill in this tick.
        s.ShownFrequency = 0.0;
    }

    // 10. Inputs for the next tick; the current input is scaled like the voltage input.
    s.AviValue = scaleAnalog(std::clamp(Inputs.AviVolts, 0.0, 10.0), s.AviGain, s.AviBias);
    // Maps 4 to 20 mA onto 0 to 1, so 12 mA gives 0.5; currents below 4 mA count as 0.
    const double currentPosition = std::max((Inputs.AciMilliamps - 4.0) / 16.0, 0.0);
    s.AciValue = scaleAnalog(std::min(currentPosition, 1.0) * 10.0, s.AciGain, s.AciBias);
    s.KeypadPotValue = Inputs.KeypadPot;
    s.PotValue = scaleAnalog(std::clamp(Inputs.Potentiometer / 10.0, 0.0, 10.0), s.AviGain, s.AviBias);
    s.PulseInputValue = Inputs.PulseInput;

    // 11. Motor fan.
    s.FanOn = !(s.MinFrequency > std::abs(s.ShownFrequency));
    if (s.MaxFrequency > 0.0)
        s.FanInterval = 50;

    // 12. Analog scaling for the next tick.
    if (find('E', 0, v)) {
        // Defaults go in first, so a gain or bias that is no longer found returns to 100 or 0
        // instead of keeping its old value.
        s.AviGain = 100.0;
        s.AviBias = 0.0;
        if (find('E', 2, v))
            s.AviGain = v;
        if (find('E', 3, v))
            s.AviBias = v;
    }
    if (find('E', 5, v)) {
        s.AciGain = 100.0;
        s.AciBias = 0.0;
        if (find('E', 7, v))
            s.AciGain = v;
        if (find('E', 8, v))
            s.AciBias = v;
    }
}

// Moves the output one step toward the target. Up and down are meant with sign: while running, a
// reverse output that grows uses DecStep, and one that shrinks uses AccStep.
void TSimModel::RampTick()
{
    TSimState &s = State;
    double &out = s.OutputFrequency;
    if (!Inputs.MainPower) {
        out = 0.0;
        s.OutputRounded = 0.0;
        return;
    }
    const double e = s.Target;
    const double f = s.OutputRounded;
    const bool running = s.Running();
    if (std::abs(e) < 0.001 && std::abs(f) < 0.001 && std::abs(e - f) < s.AccStep && std::abs(e - f) < s.DecStep) {
        out = 0.0;
    } else if (e < f && (running || s.Stopping)) {
        // Lands on the target when it is less than a step away, so the output doesn't swing around
        // it: from 30.05 with a step of 0.12 and a target of 30, it becomes 30.
        if (e >= f - s.DecStep)
            out = e;
        else
            out -= s.DecStep;
        // The end of a ramp toward zero snaps to 0; a reverse output that is
        // growing away from zero is not cut back, or a reverse start without
        // a minimum frequency would never leave 0.
        if (std::abs(out) <= s.DecStep && e >= 0.0)
            out = 0.0;
    } else if (e > f && running) {
        if (e <= f + s.AccStep)
            out = e;
        else
            out += s.AccStep;
    } else if (!running) {
        // With no run command and Stopping false, as when the minimum frequency parameter is
        // missing, the output drops to 0 without a ramp.
        if (!s.Stopping) {
            out = 0.0;
        } else {
            // A reverse output has to rise toward 0, so the direction of the step depends on its
            // sign.
            out += out < 0.0 ? s.DecStep : -s.DecStep;
            if (std::abs(out) <= s.DecStep)
                out = 0.0;
        }
    }
}

void TSimModel::DisplayTick()
{
    TSimState &s = State;
    TSimDisplay &d = Display;
    if (!Inputs.MainPower) {
        s.RunForward = false;
        s.RunReverse = false;
        d.Rpm = 0.0;
        d.RevLed = false;
        d.DisplayOff = true;
        s.OutputCurrent = 0.0;
        d.Current = 0.0;
        return;
    }
    const double magnitude = std::abs(s.OutputFrequency);
    // At standstill the keypad shows the set reference instead of 0.
    d.KeypadDisplay = magnitude > 0.0 ? magnitude : std::abs(s.Reference);
    s.ShownFrequency = s.OutputFrequency;
    // A load of 50 % at 10 A rated gives 5 A; the result is capped at twice the rated current and
    // is 0 at standstill.
    s.OutputCurrent = s.ShownFrequency == 0.0
        ? 0.0
        : std::min(Inputs.MotorLoad * s.RatedCurrent / 100.0, 2.0 * s.RatedCurrent);
    // Voltage is proportional to frequency, with the rated voltage at 60 Hz: 30 Hz at 230 V rated
    // gives 115 V.
    s.OutputVoltage = std::abs(s.ShownFrequency) / 60.0 * s.RatedVoltage;
    d.Frequency = s.ShownFrequency;
    d.Current = s.OutputCurrent;
    d.Voltage = s.OutputVoltage;
    // With keypad control the LEDs show the chosen direction even at rest; otherwise FWD is lit
    // unless the drive runs in reverse.
    if (Inputs.RunSource == TSimRunSource::Keypad) {
        d.RevLed = s.KeypadReverse;
        d.FwdLed = !s.KeypadReverse;
    } else {
        d.RevLed = s.RunReverse;
        d.FwdLed = s.RunForward || !s.RunReverse;
    }
    // Synchronous speed: 60 Hz with 4 poles gives 1800 RPM. The check avoids dividing by zero
    // poles.
    d.Rpm = s.MotorPoles > 0 ? std::abs(s.ShownFrequency) * 120.0 / s.MotorPoles : 0.0;
    d.DisplayOff = false;
}

void TSimModel::LedTick()
{
    TSimDisplay &d = Display;
    if (!Inputs.MainPower) {
        d.FwdLed = d.RevLed = d.RunLed = d.StopLed = d.Wire2Active = d.Wire3Active = false;
        d.KeypadDisplayPowered = false;
        State.RunForward = false;
        State.RunReverse = false;
        d.KeypadDisplay = d.Frequency = d.Current = d.Voltage = d.Rpm = 0.0;
        return;
    }
    d.KeypadDisplayPowered = true;
    if (State.Stopping) {
        // Outside stopping exactly one of the two is lit, so inverting both makes them blink
        // alternately.
        d.RunLed = !d.RunLed;
        d.StopLed = !d.StopLed;
    } else {
        d.RunLed = State.Running();
        d.StopLed = !State.Running();
    }
}

// One full cycle without the form's timers. The order matters: the ramp needs the fresh target,
// and the display needs the new output. LedTick is left to the caller.
void TSimModel::Step()
{
    ControlTick();
    RampTick();
    DisplayTick();
}

void TSimModel::RunKey()
{
    if (Inputs.RunSource != TSimRunSource::Keypad)
        return;
    State.RunReverse = State.KeypadReverse;
    State.RunForward = !State.KeypadReverse;
}

// Works with any run source, unlike the other keys. S1 and S2 are cleared too, or 2-wire control
// would set the run command again at the next tick.
void TSimModel::StopKey()
{
    State.RunForward = false;
    State.RunReverse = false;
    Inputs.S1 = false;
    Inputs.S2 = false;
}

// At rest this only changes the direction for the next start. While running, the run command is
// swapped too if it matched the old choice.
void TSimModel::FwdRevKey()
{
    if (Inputs.RunSource != TSimRunSource::Keypad)
        return;
    const bool wasReverse = State.KeypadReverse;
    State.KeypadReverse = !wasReverse;
    if (State.RunForward && State.KeypadReverse) {
        State.RunForward = false;
        State.RunReverse = true;
    } else if (State.RunReverse && wasReverse) {
        State.RunReverse = false;
        State.RunForward = true;
    }
}

void TSimModel::StartButton()
{
    if (Inputs.RunSource != TSimRunSource::ThreeWire)
        return;
    // The direction is taken from S7 at the moment of the start.
    State.RunReverse = Inputs.S7;
    State.RunForward = !Inputs.S7;
}

void TSimModel::StopButton()
{
    if (Inputs.RunSource != TSimRunSource::ThreeWire)
        return;
    State.RunForward = false;
    State.RunReverse = false;
}

// Changes the direction for the next start; a drive already running keeps its run command until
// StartButton is pressed again.
void TSimModel::DirectionSwitch()
{
    if (Inputs.RunSource != TSimRunSource::ThreeWire)
        return;
    Inputs.S7 = !Inputs.S7;
    State.KeypadReverse = !State.KeypadReverse;
}
