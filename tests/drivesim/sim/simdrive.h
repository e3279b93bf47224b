// One simulated QD70 drive: its holding registers and how they move over time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace drivesim {

// Registers with a meaning of their own (the rest are parameters: group x 256 + number).
enum : std::uint16_t {
    RegModelCode = 0x0D00,
    RegSoftwareVersion = 0x0D01,
    RegResetParameter = 0x0D08,
    RegCommandWord = 0x2501,
    RegFrequencyCommand = 0x2502,
    RegStatus = 0x2520,
    RegFaultCode = 0x2521,
    RegTerminals = 0x2522,
    RegFrequencyReference = 0x2523,
    RegOutputFrequency = 0x2524,
    RegOutputVoltage = 0x2525,
    RegDcBusVoltage = 0x2526,
    RegOutputCurrent = 0x2527,
    RegAnalogAvi = 0x252C,
    RegAnalogAci = 0x252D,
};

// Below this output frequency the motor's field is still building up (the V/f
// voltage is small): its current is a small part of the no-load current.
inline constexpr double FieldBuildUpHz = 5.0;

// Fault codes of the drive's fault table that no drive reports (reserved).
inline constexpr int ReservedFaultCodes[] = {5, 17, 22, 36, 37};
inline constexpr int HighestFaultCode = 40;
// A fault code a drive can report: 1 to 40, not reserved.
bool isDriveFaultCode(int code);

// Command word bits and status word bits.
enum : std::uint16_t {
    CmdRun = 0x0001,
    CmdReverse = 0x0002,
    CmdFaultReset = 0x0008,
    StRunning = 0x0001,
    StReverse = 0x0002,
    StReady = 0x0004,
    StFault = 0x0008,
};

struct Register
{
    std::uint16_t value = 0;
    std::uint16_t defaultValue = 0;
    std::int32_t minimum = 0; // limits of the register word; the word is signed when minimum < 0
    std::int32_t maximum = 0xFFFF;
    int divisor = 1; // register word = real value x divisor (project files hold real values)
    // A pump pressure: its divisor while the pump unit selection is on
    // percentage (`divisor` is the one of a pressure unit); 0 for the others.
    int percentDivisor = 0;
    bool writable = true;
};

using RegisterMap = std::map<std::uint16_t, Register>;

// The parameter registers of one model and software version, keyed by identifier "gg-nn".
struct ParameterSet
{
    RegisterMap registers;
    std::map<std::string, std::uint16_t> registerById;
    // The pump unit selection (percentage or a pressure unit), 0 when the
    // drive has none; its word sets the scale of the pump pressures.
    std::uint16_t pumpUnitSelection = 0;
};

// Software version number as the drive reports it (0 = standard software, 1300, 1020, ...)
// to the row of the program's version table; -1 when unknown.
int versionIndexOf(int versionNumber);
// Row 1..19 of the drive-model table for a model code; 0 when unknown.
int modelIndexOf(int modelCode);
// Model code for a model's short name in project files ("QD70-5K3"); 0 when unknown.
int modelCodeOfShortName(const std::string &shortName);

// Builds the parameter registers with the defaults of the program's built-in tables;
// false with a message when the model or version is unknown.
bool buildParameters(int modelCode, int versionNumber, ParameterSet &out, std::string &error);

// Fault switches that act inside a drive (the wire-level ones live in the server).
struct DriveFaults
{
    struct ExceptionRange
    {
        int code;
        std::uint16_t first;
        std::uint16_t last;
        bool writesOnly = false; // reads of the range are answered
    };
    std::vector<ExceptionRange> exceptionRanges;
    int busyCount = 0; // requests answered with "busy" (exception 6); -1 = every request
    int reportedModelCode = -1; // what the model register shows instead of the drive's code (-1: its code)
    int reportedVersion = -1;   // what the version register shows instead of the drive's version (-1: its own)
};

class Drive
{
public:
    using Clock = std::chrono::steady_clock;

    Drive(int modelCode, int versionNumber, ParameterSet parameters, DriveFaults faults);

    // Handles one request PDU (function code and data) and returns the reply PDU.
    std::vector<std::uint8_t> handle(const std::uint8_t *pdu, std::size_t length);

    // Sets a parameter from a real value (project files); false when the identifier is unknown
    // or the value is outside the parameter's range. A pump pressure takes the
    // scale of the pump unit selection as it is: set the selection first.
    bool setParameterValue(const std::string &id, double value, std::string &error);
    // A parameter whose scale follows the pump unit selection.
    bool followsPumpUnit(const std::string &id) const;

    // Starts the drive in a tripped state with the given fault code; a running
    // motor coasts to a stop.
    void trip(int faultCode);
    int faultCode() const { return m_faultCode; }

    // Freezes a measured signal at its present word, as a stuck sensor or a
    // hung measurement would: the register keeps answering the same value
    // while the motor moves on. Register 0 freezes every moving signal; a
    // register that is no signal is ignored. unfreeze() lets them move again.
    void freeze(std::uint16_t reg);
    void unfreeze();
    bool frozen(std::uint16_t reg) const;

    // Moves the live signals on to the given time point.
    void advanceTo(Clock::time_point now);

    int modelCode() const { return m_modelCode; }
    int versionNumber() const { return m_versionNumber; }

private:
    std::vector<std::uint8_t> readRegisters(std::uint8_t function, std::uint16_t first,
                                            std::uint16_t count);
    int checkWrite(std::uint16_t first, const std::vector<std::uint16_t> &words) const;
    void store(std::uint16_t reg, std::uint16_t word);
    std::uint16_t word(std::uint16_t reg, std::uint16_t fallback) const;
    double parameter(std::uint16_t reg, double fallback) const;
    void restoreDefaults();
    void refreshSignals();

    int m_modelCode;
    int m_versionNumber;
    ParameterSet m_parameters;
    DriveFaults m_faults;
    RegisterMap m_signals;
    Clock::time_point m_last;
    Clock::time_point m_start;
    double m_frequency = 0.0; // signed output frequency, negative = reverse
    bool m_ramping = false;
    bool m_accelerating = false;
    int m_faultCode = 0;
    std::map<std::uint16_t, std::uint16_t> m_frozen; // register -> held word
};

// Switches that change the drives while the simulator runs: by time from the
// start, or by signal (SIGUSR1 trips, SIGUSR2 freezes, a second SIGUSR2 thaws).
struct RuntimeSwitches
{
    int tripAfterMs = -1;      // trip the drives this long after the start
    int tripCode = 2;          // fault code of a trip by time or by SIGUSR1 (OC at stop)
    int freezeAfterMs = -1;    // freeze this long after the start
    std::uint16_t freezeRegister = 0; // 0 = every moving signal
};

} // namespace drivesim
