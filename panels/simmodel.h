// The offline keypad simulation without its window: a drive's run/stop and
// reference handling, ramp, displays and LEDs, driven by the simulated inputs
// (power switch, keypad keys and potentiometer, terminal switches, analog
// inputs) and the project's parameter values. The window owns one model and
// calls its tick functions from its timers; tests call them directly.
#pragma once

#include <QChar>

#include <functional>

// Run/stop source and reference source chosen in the window.
enum class TSimRunSource { Keypad, TwoWire, ThreeWire };
enum class TSimReferenceSource { KeypadPotentiometer, Avi, Potentiometer, Aci, PulseInput };

// Looks a parameter up by group letter ('A' = group 00), sub letter and
// number; false (value 0) when the project has no such parameter.
using TSimParameterLookup = std::function<bool(QChar group, QChar sub, int number, double &value)>;

// The project's parameters: the working value (current control-mode column) as a real number.
bool Sim_FindParameter(QChar group, QChar sub, int number, double &value);

// What the user sets on the window.
struct TSimInputs
{
    bool MainPower = false;
    TSimRunSource RunSource = TSimRunSource::Keypad;
    TSimReferenceSource ReferenceSource = TSimReferenceSource::KeypadPotentiometer;
    double KeypadPot = 0.0;          // keypad potentiometer, 0..10
    double AviVolts = 0.0;           // analog voltage input, 0..10 V
    double AciMilliamps = 4.0;       // analog current input, 4..20 mA
    double Potentiometer = 0.0;      // terminal potentiometer, 0..100
    double PulseInput = 0.0;         // pulse-input slider
    double MotorLoad = 0.0;          // motor current in % of the rated current, 0..100
    bool S1 = false;                 // 2-wire forward
    bool S2 = false;                 // 2-wire reverse
    bool S7 = false;                 // 3-wire direction (on = reverse)
};

// The simulated drive.
struct TSimState
{
    double Reference = 0.0;
    double OutputFrequency = 0.0; // negative in reverse
    double ShownFrequency = 0.0;
    double OutputCurrent = 0.0;
    double OutputVoltage = 0.0;
    bool RunForward = false;
    bool RunReverse = false;
    bool Stopping = false;
    bool KeypadReverse = false;
    double Target = 0.0;
    double OutputRounded = 0.0;
    double AccStep = 0.0;
    double DecStep = 0.0;
    double MaxFrequency = 60.0;
    double RatedVoltage = 230.0;
    double RatedCurrent = 10.0;
    double MinFrequency = 0.0;
    int MotorPoles = 4;
    double AviValue = 0.0;  // 0..1000
    double PotValue = 0.0;  // 0..1000
    double AciValue = 0.0;  // 0..1000, scaled like the voltage input
    double KeypadPotValue = 0.0; // 0..10
    double PulseInputValue = 0.0;
    double AviGain = 100.0;
    double AviBias = 0.0;
    double AciGain = 100.0;
    double AciBias = 0.0;
    bool FanOn = false;
    int FanInterval = 0;

    bool Running() const { return RunForward || RunReverse; }
};

// What the displays and LEDs show.
struct TSimDisplay
{
    double KeypadDisplay = 0.0;  // magnitude of the output, or of the reference while the output is 0
    double Frequency = 0.0;      // signed output frequency
    double Current = 0.0;
    double Voltage = 0.0;
    double Rpm = 0.0;
    bool FwdLed = false;
    bool RevLed = false;
    bool RunLed = false;
    bool StopLed = false;
    bool Wire2Active = false;
    bool Wire3Active = false;
    bool DisplayOff = true;      // the cover over the keypad display while the power is off
    bool KeypadDisplayPowered = false;
};

class TSimModel
{
public:
    TSimModel();
    // The lookup the ticks use (the project's parameters by default).
    void SetParameterLookup(TSimParameterLookup lookup);

    TSimInputs Inputs;
    TSimState State;
    TSimDisplay Display;

    // The four timers of the window: control loop, ramp and display every
    // 10 ms, operator LEDs every 500 ms.
    void ControlTick();
    void RampTick();
    void DisplayTick();
    void LedTick();
    // One 10 ms step of all three fast timers in the window's order.
    void Step();

    // Keypad keys (RUN and FWD/REV only with keypad control; STOP always).
    void RunKey();
    void StopKey();
    void FwdRevKey();
    // 3-wire terminal buttons and direction switch (only with 3-wire control).
    void StartButton();
    void StopButton();
    void DirectionSwitch();

private:
    bool find(char group, int number, double &value) const;

    TSimParameterLookup m_lookup;
};
