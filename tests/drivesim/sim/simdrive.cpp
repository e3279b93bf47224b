/*
 * Simulates a motor drive behind Modbus registers, held in two maps: the signals (identity,
 * commands, measured values) and the parameters. A signal hides a parameter with the same
 * register. handle() first moves the motor on to the present with advanceTo(), then reads
 * registers or checks and stores written ones. There is no timer, so the simulated time moves only
 * when a request comes in. refreshSignals() works out the measured words anew from frequency,
 * fault code, commands and parameters, and has to run after a change to any of these.
 */
#include "simdrive.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drivesim {

// Reserved codes lie inside the range from 1 to HighestFaultCode but are not faults; 0, which
// stands for no fault here, is refused too.
bool isDriveFaultCode(int code)
{
    return code >= 1 && code <= HighestFaultCode
        && std::find(std::begin(ReservedFaultCodes), std::end(ReservedFaultCodes), code) == std::end(ReservedFaultCodes);
}

namespace {

// Exception codes as the Modbus standard numbers them.
constexpr std::uint8_t ExIllegalFunction = 1;
constexpr std::uint8_t ExIllegalAddress = 2;
constexpr std::uint8_t ExIllegalValue = 3;
constexpr std::uint8_t ExBusy = 6;

std::vector<std::uint8_t> exceptionReply(std::uint8_t function, std::uint8_t code)
{
    // The set top bit marks an exception: function 0x03 with an illegal address is answered 83 02.
    return {static_cast<std::uint8_t>(function | 0x80), code};
}

std::uint16_t be16(const std::uint8_t *p)
{
    // Modbus sends the high byte first. The caller makes sure that two bytes are there.
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

void put16(std::vector<std::uint8_t> &out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

bool inRange(const Register &r, std::uint16_t w)
{
    // A negative minimum marks a signed register. With a minimum of -100 the word 0xFFFF counts as
    // -1 and passes; with a minimum of 0 it counts as 65535.
    const std::int32_t v = r.minimum < 0 ? static_cast<std::int16_t>(w) : static_cast<std::int32_t>(w);
    return v >= r.minimum && v <= r.maximum;
}

// The values of the reset register that restore the defaults.
bool isResetCode(std::uint16_t w)
{
    return w == 1150 || w == 1160 || w == 1250 || w == 1260 || w == 1350;
}

std::uint16_t clampWord(double v)
{
    // Rounds and then limits, because converting a double outside the word's range would be
    // undefined: -3 gives 0 and 70000 gives 65535.
    return static_cast<std::uint16_t>(std::clamp(std::nearbyint(v), 0.0, 65535.0));
}

} // namespace

Drive::Drive(int modelCode, int versionNumber, ParameterSet parameters, DriveFaults faults)
    : m_modelCode(modelCode)
    , m_versionNumber(versionNumber)
    , m_parameters(std::move(parameters))
    , m_faults(std::move(faults))
    , m_last(Clock::now())
    , m_start(m_last)
{
    // Not writable applies to the master's requests, through checkWrite(); the simulation itself
    // still sets these values directly.
    auto fixed = [this](std::uint16_t reg, std::uint16_t value) {
        Register r;
        r.value = r.defaultValue = value;
        r.writable = false;
        m_signals[reg] = r;
    };
    auto writable = [this](std::uint16_t reg, std::uint16_t value, std::int32_t max) {
        Register r;
        r.value = r.defaultValue = value;
        r.maximum = max;
        m_signals[reg] = r;
    };
    // A fault setting of 0 or more makes the drive report another model code than the one it was
    // built for; the version below works the same way.
    fixed(RegModelCode, static_cast<std::uint16_t>(m_faults.reportedModelCode >= 0 ? m_faults.reportedModelCode
                                                                                  : modelCode));
    fixed(RegSoftwareVersion, static_cast<std::uint16_t>(m_faults.reportedVersion >= 0 ? m_faults.reportedVersion
                                                                                      : versionNumber));
    writable(RegResetParameter, 0, 0xFFFF);
    writable(RegCommandWord, 0, 0xFFFF);
    // Frequencies are words of 0.01 Hz: the drive starts with a command of 60.00 Hz and takes up
    // to 650.00 Hz.
    writable(RegFrequencyCommand, 6000, 65000);
    for (std::uint16_t reg : {RegStatus, RegFaultCode, RegTerminals, RegFrequencyReference,
                              RegOutputFrequency, RegOutputVoltage, RegDcBusVoltage,
                              RegOutputCurrent, RegAnalogAvi, RegAnalogAci})
        fixed(reg, 0);
    // Gives the measured words proper values before the first request arrives.
    refreshSignals();
}

std::uint16_t Drive::word(std::uint16_t reg, std::uint16_t fallback) const
{
    if (auto it = m_signals.find(reg); it != m_signals.end())
        return it->second.value;
    if (auto it = m_parameters.registers.find(reg); it != m_parameters.registers.end())
        return it->second.value;
    return fallback;
}

// A parameter in its own unit: the word 6000 with divisor 100 gives 60.0. The fallback serves
// models whose table lacks the register.
double Drive::parameter(std::uint16_t reg, double fallback) const
{
    auto it = m_parameters.registers.find(reg);
    if (it == m_parameters.registers.end())
        return fallback;
    const Register &r = it->second;
    const double raw = r.minimum < 0 ? static_cast<std::int16_t>(r.value) : r.value;
    return raw / r.divisor;
}

std::vector<std::uint8_t> Drive::handle(const std::uint8_t *pdu, std::size_t length)
{
    // Comes before anything else, so that a read sees the motor as it is now and a new command
    // acts only from this moment, not on the time already passed.
    advanceTo(Clock::now());
    if (length < 1)
        return {};
    const std::uint8_t function = pdu[0];
    // A positive count runs down with each request; a negative one never does, so the drive stays
    // busy for good.
    if (m_faults.busyCount != 0) {
        if (m_faults.busyCount > 0)
            --m_faults.busyCount;
        return exceptionReply(function, ExBusy);
    }
    const auto forcedException = [this](std::uint16_t first, std::uint16_t count, bool write) -> int {
        const int last = first + count - 1;
        // Any overlap with a range is enough, and the first match decides. Ranges marked
        // writesOnly let reads through.
        for (const auto &range : m_faults.exceptionRanges)
            if (first <= range.last && last >= range.first && (write || !range.writesOnly))
                return range.code;
        return 0;
    };

    switch (function) {
    case 0x03:
    case 0x04: {
        if (length != 5)
            return exceptionReply(function, ExIllegalValue);
        const std::uint16_t first = be16(pdu + 1);
        const std::uint16_t count = be16(pdu + 3);
        // 125 registers are the protocol's limit; their 250 bytes still fit the one-byte count in
        // the reply.
        if (count < 1 || count > 125)
            return exceptionReply(function, ExIllegalValue);
        // Checked before the registers are looked up, so a forced exception also covers registers
        // the drive does not have.
        if (int code = forcedException(first, count, false))
            return exceptionReply(function, static_cast<std::uint8_t>(code));
        return readRegisters(function, first, count);
    }
    case 0x06:
    case 0x10: {
        std::uint16_t first = 0;
        std::vector<std::uint16_t> words;
        if (function == 0x06) {
            if (length != 5)
                return exceptionReply(function, ExIllegalValue);
            first = be16(pdu + 1);
            words.push_back(be16(pdu + 3));
        } else {
            if (length < 6)
                return exceptionReply(function, ExIllegalValue);
            first = be16(pdu + 1);
            const std::uint16_t count = be16(pdu + 3);
            const std::size_t bytes = pdu[5];
            // The count, the byte count and the PDU length must agree: two registers need 4 data
            // bytes and a PDU of 10.
            if (count < 1 || count > 123 || bytes != count * 2u || length != 6 + bytes)
                return exceptionReply(function, ExIllegalValue);
            for (std::size_t i = 0; i < count; ++i)
                words.push_back(be16(pdu + 6 + 2 * i));
        }
        if (int code = forcedException(first, static_cast<std::uint16_t>(words.size()), true))
            return exceptionReply(function, static_cast<std::uint8_t>(code));
        // The whole block is checked before the first word is stored, so a refused write leaves no
        // part of itself behind.
        if (int code = checkWrite(first, words))
            return exceptionReply(function, static_cast<std::uint8_t>(code));
        for (std::size_t i = 0; i < words.size(); ++i)
            store(static_cast<std::uint16_t>(first + i), words[i]);
        // Brings status and the other measured words into line with what was just written.
        refreshSignals();
        return {pdu, pdu + 5}; // both forms echo function, address and value/count
    }
    case 0x08: // diagnostics, sub-function 0 (return query data) only
        if (length >= 3 && be16(pdu + 1) == 0)
            return {pdu, pdu + length};
        return exceptionReply(function, ExIllegalFunction);
    default:
        return exceptionReply(function, ExIllegalFunction);
    }
}

std::vector<std::uint8_t> Drive::readRegisters(std::uint8_t function, std::uint16_t first,
                                               std::uint16_t count)
{
    std::vector<std::uint8_t> reply{function, static_cast<std::uint8_t>(count * 2)};
    for (unsigned i = 0; i < count; ++i) {
        // Wider than a register number, so that a block running past 0xFFFF is noticed instead of
        // wrapping round to 0.
        const unsigned reg = first + i;
        if (reg > 0xFFFF)
            return exceptionReply(function, ExIllegalAddress);
        const auto sig = m_signals.find(static_cast<std::uint16_t>(reg));
        const auto prm = m_parameters.registers.find(static_cast<std::uint16_t>(reg));
        // A single gap in the block refuses the whole read, and the words collected so far are
        // dropped.
        if (sig == m_signals.end() && prm == m_parameters.registers.end())
            return exceptionReply(function, ExIllegalAddress);
        put16(reply, sig != m_signals.end() ? sig->second.value : prm->second.value);
    }
    return reply;
}

// Returns 0 if the whole block may be written, otherwise the exception code for the first word
// that fails.
int Drive::checkWrite(std::uint16_t first, const std::vector<std::uint16_t> &words) const
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const unsigned reg = first + i;
        if (reg > 0xFFFF)
            return ExIllegalAddress;
        const Register *r = nullptr;
        // Looks in the same order as store(), so the register checked is the one that gets
        // written.
        if (auto it = m_signals.find(static_cast<std::uint16_t>(reg)); it != m_signals.end())
            r = &it->second;
        else if (auto it = m_parameters.registers.find(static_cast<std::uint16_t>(reg));
                 it != m_parameters.registers.end())
            r = &it->second;
        if (!r || !r->writable)
            return ExIllegalAddress;
        // The reset register takes only 0 and the reset codes; the range set in the constructor
        // would let any word through.
        if (reg == RegResetParameter) {
            if (words[i] != 0 && !isResetCode(words[i]))
                return ExIllegalValue;
        } else if (!inRange(*r, words[i])) {
            return ExIllegalValue;
        }
    }
    return 0;
}

// Expects a word that checkWrite() has passed: the lookup at the end would otherwise create a
// missing register.
void Drive::store(std::uint16_t reg, std::uint16_t value)
{
    if (reg == RegResetParameter) {
        if (isResetCode(value))
            restoreDefaults();
        return; // the register always reads 0
    }
    if (reg == RegCommandWord && (value & CmdFaultReset)) {
        m_faultCode = 0;
        // Run is cleared along with the reset bit, so the motor stays stopped after a fault reset
        // until a new run command comes.
        value = static_cast<std::uint16_t>(value & ~(CmdFaultReset | CmdRun));
    }
    if (auto it = m_signals.find(reg); it != m_signals.end())
        it->second.value = value;
    else
        m_parameters.registers[reg].value = value;
}

// Sets a parameter from the simulator's side, in its own unit. The writable flag is not asked, so
// monitor-only parameters can be set as well.
bool Drive::setParameterValue(const std::string &id, double value, std::string &error)
{
    const auto it = m_parameters.registerById.find(id);
    if (it == m_parameters.registerById.end()) {
        error = "unknown parameter " + id;
        return false;
    }
    Register &r = m_parameters.registers[it->second];
    // The percentage scale applies when the parameter has one and the pump unit selection
    // currently holds anything but 0.
    const bool percentage = r.percentDivisor != 0 && word(m_parameters.pumpUnitSelection, 0) != 0;
    const double scaled = std::nearbyint(value * (percentage ? r.percentDivisor : r.divisor));
    // The limits are word values, so the comparison comes after scaling: 12.5 with divisor 100 is
    // checked as 1250.
    if (scaled < r.minimum || scaled > r.maximum) {
        error = "value out of range for " + id;
        return false;
    }
    // By way of a signed integer, so that negative values become two's complement: -5 is stored as
    // 0xFFFB.
    r.value = static_cast<std::uint16_t>(static_cast<std::int32_t>(scaled) & 0xFFFF);
    refreshSignals();
    return true;
}

bool Drive::followsPumpUnit(const std::string &id) const
{
    const auto it = m_parameters.registerById.find(id);
    return it != m_parameters.registerById.end() && m_parameters.registers.at(it->second).percentDivisor != 0;
}

// Status and fault code change at once; the frequency falls to 0 in the next advanceTo(), which
// handle() runs before it answers.
void Drive::trip(int faultCode)
{
    m_faultCode = faultCode;
    refreshSignals();
}

void Drive::freeze(std::uint16_t reg)
{
    // The measured signals: status and monitor words that move by themselves.
    static constexpr std::uint16_t moving[] = {RegStatus, RegFaultCode, RegTerminals, RegFrequencyReference,
                                               RegOutputFrequency, RegOutputVoltage, RegDcBusVoltage,
                                               RegOutputCurrent, RegAnalogAvi, RegAnalogAci};
    // Register 0 holds all of them. emplace() keeps a value that is already held, so freezing
    // again does not replace it; a register outside the list freezes nothing.
    for (std::uint16_t r : moving)
        if (reg == 0 || reg == r)
            m_frozen.emplace(r, m_signals[r].value);
}

void Drive::unfreeze()
{
    m_frozen.clear();
    // Replaces the held words at once with values worked out from the current state.
    refreshSignals();
}

bool Drive::frozen(std::uint16_t reg) const
{
    return m_frozen.count(reg) != 0;
}

// Also stops the motor by clearing the command word. A present fault stays, since only the command
// word's reset bit or trip() changes it.
void Drive::restoreDefaults()
{
    for (auto &[reg, r] : m_parameters.registers)
        r.value = r.defaultValue;
    m_signals[RegCommandWord].value = 0;
    m_signals[RegFrequencyCommand].value = m_signals[RegFrequencyCommand].defaultValue;
    refreshSignals();
}

void Drive::advanceTo(Clock::time_point now)
{
    const double dt = std::chrono::duration<double>(now - m_last).count();
    m_last = now;
    // The floor of 0.1 Hz keeps the ramp step above zero and the voltage formula from dividing by
    // zero.
    const double maxFrequency = std::max(parameter(0x0102, 60.0), 0.1);
    const std::uint16_t command = word(RegCommandWord, 0);
    const bool run = (command & CmdRun) && m_faultCode == 0;
    double target = 0.0;
    if (run) {
        const double upper = std::min(parameter(0x000C, maxFrequency), maxFrequency);
        // The lower limit is capped at the upper one because std::clamp() needs its bounds in
        // order.
        const double lower = std::min(parameter(0x000D, 0.0), upper);
        target = std::clamp(word(RegFrequencyCommand, 0) / 100.0, lower, upper);
        // The sign of the frequency carries the direction of rotation.
        if (command & CmdReverse)
            target = -target;
    }
    if (m_faultCode != 0) {
        m_frequency = 0.0; // a trip lets the motor coast
    } else if (dt > 0) {
        // Only growing speed in the same direction uses the acceleration time. Going from +30 to
        // -30 Hz first brakes with the deceleration time and speeds up again once below zero.
        const bool speedingUp = std::abs(target) > std::abs(m_frequency)
            && (target >= 0) == (m_frequency >= 0);
        const double seconds = std::max(parameter(speedingUp ? 0x000E : 0x000F, 10.0), 0.01);
        // The ramp times are for the full frequency range: 60 Hz in 10 s gives a step of 3 Hz
        // after half a second.
        const double step = maxFrequency / seconds * dt;
        // Lands exactly on the target instead of swinging around it; the comparison for m_ramping
        // relies on that.
        if (std::abs(target - m_frequency) <= step)
            m_frequency = target;
        else
            m_frequency += target > m_frequency ? step : -step;
    }
    m_ramping = m_frequency != target;
    m_accelerating = m_ramping && std::abs(target) > std::abs(m_frequency);
    refreshSignals();
}

void Drive::refreshSignals()
{
    const double maxFrequency = std::max(parameter(0x0102, 60.0), 0.1);
    const double ratedVoltage = parameter(0x0101, 220.0);
    const double noLoadCurrent = parameter(0x0200, 0.5);
    const double ratedCurrent = parameter(0x0201, 1.0);
    // Counts up to the last advance, not to the present, so refreshing twice in a row gives the
    // same values.
    const double t = std::chrono::duration<double>(m_last - m_start).count();
    const double wobble = std::sin(t * 2.1);
    const std::uint16_t command = word(RegCommandWord, 0);
    const double f = std::abs(m_frequency);
    const bool moving = f > 0.0;
    // At a standstill the frequency has no direction to show, so the commanded one is reported.
    const bool reverse = moving ? m_frequency < 0 : (command & CmdReverse) != 0;

    std::uint16_t status = 0;
    // Running covers the start, when run is commanded but the frequency is still 0, and the ramp
    // down after a stop.
    if (moving || ((command & CmdRun) && m_faultCode == 0))
        status |= StRunning;
    if (reverse)
        status |= StReverse;
    status |= m_faultCode ? StFault : StReady;
    m_signals[RegStatus].value = status;
    m_signals[RegFaultCode].value = static_cast<std::uint16_t>(m_faultCode);
    std::uint16_t terminals = 0x0014; // S3 and S5 closed
    if (status & StRunning)
        terminals |= 0x0041; // S1 (run) and relay 1
    m_signals[RegTerminals].value = terminals;

    const double upper = std::min(parameter(0x000C, maxFrequency), maxFrequency);
    m_signals[RegFrequencyReference].value
        = clampWord(std::min(word(RegFrequencyCommand, 0) / 100.0, upper) * 100.0);
    m_signals[RegOutputFrequency].value = clampWord(f * 100.0);
    // Voltage rises in proportion to frequency: at 220 V rated and 60 Hz maximum, 30 Hz gives 110
    // V, sent as 1100.
    const double volts = moving ? std::min(ratedVoltage * f / maxFrequency, ratedVoltage) : 0.0;
    m_signals[RegOutputVoltage].value = clampWord(volts * 10.0);
    // The bus sits at the peak of the rated voltage, about 311 V for 220 V, with a slight ripple,
    // and 3 % higher while a turning motor changes speed.
    const double bus = ratedVoltage * std::numbers::sqrt2 * (1.0 + 0.005 * wobble)
        * (m_ramping && moving ? 1.03 : 1.0);
    m_signals[RegDcBusVoltage].value = clampWord(bus);
    // Motor current: the magnetising part (the no-load current) builds with
    // the V/f voltage up to FieldBuildUpHz, the torque part rises with speed
    // (60 % of rated at full speed) and with accelerating the load (a quarter
    // of rated, also growing with the field); none at a standstill.
    double amps = 0.0;
    if (moving) {
        const double field = std::min(f / FieldBuildUpHz, 1.0);
        const double magnetising = noLoadCurrent * field;
        // Chosen so that both parts together make 60 % of rated: rated 1.0 A and no-load 0.5 A
        // leave 0.33 A of torque current. The limit at 0 keeps the root valid when the no-load
        // current is larger than that.
        const double fullSpeedTorque
            = std::sqrt(std::max(std::pow(0.6 * ratedCurrent, 2) - std::pow(noLoadCurrent, 2), 0.0));
        double torque = fullSpeedTorque * f / maxFrequency;
        if (m_accelerating)
            torque += 0.25 * ratedCurrent * field;
        // The two parts stand at right angles, so they add as the sides of a right triangle.
        amps = std::hypot(magnetising, torque) * (1.0 + 0.01 * wobble);
    }
    m_signals[RegOutputCurrent].value = clampWord(amps * 10.0);
    // Slow sine waves for the analog inputs: this one moves between 300 and 700, the next between
    // 150 and 250.
    m_signals[RegAnalogAvi].value = clampWord((50.0 + 20.0 * std::sin(t / 5.0)) * 10.0);
    m_signals[RegAnalogAci].value = clampWord((20.0 + 5.0 * std::sin(t / 7.0)) * 10.0);
    // Has to come last, so that the held words replace the fresh ones. Only the reported values
    // stand still; the motor goes on underneath.
    for (const auto &[reg, word] : m_frozen)
        m_signals[reg].value = word;
}

} // namespace drivesim
