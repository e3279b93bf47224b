// The register routines of the set-up window, through which every drive
// request of the program passes, and the master's error event.
#include "comm/commerr.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::uint8_t AttemptsPerRequest = 2;

TKelModbus_RequestSettings requestSettings(TKelModbus_Options options, const volatile bool *abort,
                                           bool retryFailedChecks = true)
{
    TKelModbus_RequestSettings request;
    request.Clear();
    request.Cancel = abort;
    request.MaxAttempts = AttemptsPerRequest;
    request.Options = options;
    request.RetryFailedChecks = retryFailedChecks;
    return request;
}

// Options of the single requests of a fallback: failures are ignored
// without asking.
TKelModbus_Options fallbackOptions(TKelModbus_Options options)
{
    options.Exclude(kmoAllowIgnoreError);
    options.Include(kmoAutoIgnoreError);
    return options;
}

// Whether a block whose failure may be ignored is sent again register by
// register. A block of one register is not: that would be the same request
// once more.
bool fallbackFollows(TKelModbus_Options options, std::size_t count)
{
    return options.Contains(kmoAllowIgnoreError) && count > 1;
}

// Whether this failed block is now sent register by register: not when the
// echo setting does not fit the line, where every single request would fail
// the same way.
bool fallbackApplies(bool ok, TKelModbus_Options options, const TKelModbus_RequestSettings &request,
                     std::size_t count)
{
    return !ok && fallbackFollows(options, count) && request.ErrorWasIgnored
           && !KelModbus_IsEchoSettingWrong(request.ResponseError);
}

// A request ended by the abort flag before it went out.
bool cancelled(const TKelModbus_RequestSettings &request, bool ok, const volatile bool *abort)
{
    return !ok && request.ResponseError == kmeNone && abort && *abort;
}

// What a failed request leaves its registers as. Only the drive's own
// refusals (illegal function, address or value) leave them as they were;
// once a frame went out without such an answer, the drive may have done
// what was asked (a gateway's answer, a failure or busy answer of the
// drive, none, or one that does not match). A request none of whose
// attempts went out reached nothing.
TSerialSetup::TRegisterFate failedFate(TKelModbus_CheckResponseError result, bool wentOut)
{
    using TFate = TSerialSetup::TRegisterFate;
    switch (result) {
    case kmeIllegalFunction_Fatal:
    case kmeIllegalDataAddress_Fatal:
    case kmeIllegalDataValue_Fatal:
        return TFate::Refused;
    default:
        return wentOut ? TFate::Unconfirmed : TFate::Unsent;
    }
}

// Failures in which the drive gave no answer: none came, nothing could be
// sent, or a gateway answered that it could not reach the drive.
bool unanswered(TKelModbus_CheckResponseError result)
{
    switch (result) {
    case kmeReceiveResponse_Transient:
    case kmeSendRequest_Fatal:
    case kmeGatewayPathUnavailable_Transient:
    case kmeGatewayTargetDeviceFailedToRespond_Transient:
        return true;
    default:
        return false;
    }
}

} // namespace

// Watches one block routine: whether its requests got no answer at all, and
// what each register that was not taken was left as.
class TSerialSetup::TBlockWatch
{
public:
    explicit TBlockWatch(TSerialSetup &setup) : m_setup(setup)
    {
        m_setup.m_blockUnanswered = false;
        m_setup.m_blockNotTaken.clear();
        m_setup.m_blockCutShort = false;
        m_setup.m_answered = 0;
        m_setup.m_unanswered = 0;
        m_setup.m_watching = true;
    }
    ~TBlockWatch()
    {
        m_setup.m_blockUnanswered = Unanswered();
        m_setup.m_watching = false;
    }
    TBlockWatch(const TBlockWatch &) = delete;
    TBlockWatch &operator=(const TBlockWatch &) = delete;
    // Requests failed without any answer of the drive and none was answered.
    bool Unanswered() const { return m_setup.m_unanswered > 0 && m_setup.m_answered == 0; }
    // The block request failed as the last request did; its registers are
    // now tried one at a time.
    void BlockFailed()
    {
        m_blockError = m_setup.m_lastError;
        m_blockFate = m_setup.m_lastFate;
    }
    // Registers first .. first + count - 1 failed with the last request's result, ignored.
    void NotTaken(std::uint16_t first, std::size_t count)
    {
        // A register the block carried out to the drive may hold what it was
        // sent, whatever became of its own request.
        if (m_blockFate == TRegisterFate::Unconfirmed && m_setup.m_lastFate == TRegisterFate::Unsent)
            Left(first, count, m_blockError, TRegisterFate::Unconfirmed);
        else
            Left(first, count, m_setup.m_lastError, m_setup.m_lastFate);
    }
    // The block stops at the last request, which failed for registers
    // first .. first + count - 1; the untried registers after them keep
    // what the block request left them as.
    void CutShort(std::uint16_t first, std::size_t count, std::size_t untried)
    {
        NotTaken(first, count);
        // Refused as a block and not sent again: not written.
        Left(std::uint16_t(first + count), untried, m_blockError,
             m_blockFate == TRegisterFate::Refused ? TRegisterFate::Unsent : m_blockFate);
        m_setup.m_blockCutShort = true;
    }

private:
    void Left(std::uint16_t first, std::size_t count, TKelModbus_CheckResponseError error, TRegisterFate fate)
    {
        for (std::size_t i = 0; i < count; ++i)
            m_setup.m_blockNotTaken.push_back({std::uint16_t(first + i), error, fate});
    }

    TSerialSetup &m_setup;
    TKelModbus_CheckResponseError m_blockError = kmeNone;
    TRegisterFate m_blockFate = TRegisterFate::Unsent;
};

void TSerialSetup::NoteResult(const TKelModbus_RequestSettings &request, bool ok, const volatile bool *abort)
{
    m_lastError = request.ResponseError;
    m_lastWentOut = request.AttemptsSent > 0;
    m_lastFate = failedFate(request.ResponseError, m_lastWentOut);
    if (!m_watching)
        return;
    if (unanswered(request.ResponseError))
        ++m_unanswered;
    else if (!cancelled(request, ok, abort))
        ++m_answered; // a reply came, whatever it held (a cancelled request counts as neither)
}

bool TSerialSetup::ReadHoldingRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress,
                                       std::uint16_t &Value, TKelModbus_Options Options, const volatile bool *Abort,
                                       bool &ErrorWasIgnored)
{
    TKelModbus_RequestSettings request = requestSettings(Options, Abort);
    const bool ok = m_kemModbus.ReadHoldingRegister(DeviceAddress, RegisterAddress, Value, &request);
    ErrorWasIgnored = request.ErrorWasIgnored;
    NoteResult(request, ok, Abort);
    return ok;
}

bool TSerialSetup::ReadHoldingRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress,
                                       std::uint16_t &Value, TKelModbus_Options Options, const volatile bool *Abort)
{
    bool ignored = false;
    return ReadHoldingRegister(DeviceAddress, RegisterAddress, Value, Options, Abort, ignored);
}

bool TSerialSetup::ReadHoldingRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                                        std::span<std::uint16_t> Values, TKelModbus_Options Options,
                                        const volatile bool *Abort, bool &ErrorWasIgnored)
{
    TBlockWatch watch(*this);
    // The block is read into a copy, so a failed read leaves the caller's
    // values; a read takes at most 125 registers, which fit on the stack.
    std::array<std::uint16_t, 125> small{};
    std::vector<std::uint16_t> large;
    std::span<std::uint16_t> block(small.data(), std::min(Values.size(), small.size()));
    if (Values.size() > small.size()) {
        large.assign(Values.begin(), Values.end());
        block = large;
    }
    std::copy(Values.begin(), Values.begin() + std::ptrdiff_t(block.size()), block.begin());
    TKelModbus_RequestSettings request =
        requestSettings(Options, Abort, !fallbackFollows(Options, Values.size()));
    const bool ok = m_kemModbus.ReadHoldingRegisters(DeviceAddress, FirstRegister, block, &request);
    ErrorWasIgnored = request.ErrorWasIgnored;
    NoteResult(request, ok, Abort);
    if (ok) {
        std::copy(block.begin(), block.end(), Values.begin());
        return true;
    }
    if (!fallbackApplies(ok, Options, request, Values.size())) {
        if (ErrorWasIgnored)
            watch.NotTaken(FirstRegister, Values.size());
        return false;
    }

    // Register by register; a register that cannot be read keeps its value.
    watch.BlockFailed();
    const TKelModbus_Options single = fallbackOptions(Options);
    for (std::size_t i = 0; i < Values.size(); ++i) {
        std::uint16_t value = 0;
        bool ignored = false;
        if (ReadHoldingRegister(DeviceAddress, std::uint16_t(FirstRegister + i), value, single, Abort, ignored))
            Values[i] = value;
        else if (!ignored || watch.Unanswered() || KelModbus_IsEchoSettingWrong(m_lastError))
            return false;
        else
            watch.NotTaken(std::uint16_t(FirstRegister + i), 1);
    }
    return true;
}

bool TSerialSetup::ReadHoldingRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                                        std::span<std::uint16_t> Values, TKelModbus_Options Options,
                                        const volatile bool *Abort)
{
    bool ignored = false;
    return ReadHoldingRegisters(DeviceAddress, FirstRegister, Values, Options, Abort, ignored);
}

bool TSerialSetup::WriteMultipleRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                                          std::span<const std::uint16_t> Values, TKelModbus_Options Options,
                                          const volatile bool *Abort, bool &ErrorWasIgnored)
{
    TBlockWatch watch(*this);
    TKelModbus_RequestSettings request =
        requestSettings(Options, Abort, !fallbackFollows(Options, Values.size()));
    const bool ok = m_kemModbus.WriteMultipleRegisters(DeviceAddress, FirstRegister, Values, &request);
    ErrorWasIgnored = request.ErrorWasIgnored;
    NoteResult(request, ok, Abort);
    if (ok)
        return true;
    if (!fallbackApplies(ok, Options, request, Values.size())) {
        if (ErrorWasIgnored && !KelModbus_IsEchoSettingWrong(request.ResponseError)) {
            watch.NotTaken(FirstRegister, Values.size());
        } else {
            watch.BlockFailed();
            watch.CutShort(FirstRegister, Values.size(), 0);
        }
        return false;
    }

    // A register counts as written only once the drive confirmed it: when a
    // single write ends the retry, the registers after it are listed too.
    watch.BlockFailed();
    const TKelModbus_Options single = fallbackOptions(Options);
    for (std::size_t i = 0; i < Values.size(); ++i) {
        bool ignored = false;
        const auto reg = std::uint16_t(FirstRegister + i);
        if (WriteSingleRegister(DeviceAddress, reg, Values[i], single, Abort, ignored))
            continue;
        if (!ignored || watch.Unanswered() || KelModbus_IsEchoSettingWrong(m_lastError)) {
            watch.CutShort(reg, 1, Values.size() - i - 1);
            return false;
        }
        watch.NotTaken(reg, 1);
    }
    return true;
}

bool TSerialSetup::WriteMultipleRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                                          std::span<const std::uint16_t> Values, TKelModbus_Options Options,
                                          const volatile bool *Abort)
{
    bool ignored = false;
    return WriteMultipleRegisters(DeviceAddress, FirstRegister, Values, Options, Abort, ignored);
}

bool TSerialSetup::WriteSingleRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress,
                                       std::uint16_t Value, TKelModbus_Options Options, const volatile bool *Abort,
                                       bool &ErrorWasIgnored)
{
    // Function 10 hex with one register: the drive takes no function 06.
    TKelModbus_RequestSettings request = requestSettings(Options, Abort);
    const bool ok = m_kemModbus.WriteMultipleRegisters(DeviceAddress, RegisterAddress, Value, &request);
    ErrorWasIgnored = request.ErrorWasIgnored;
    NoteResult(request, ok, Abort);
    return ok;
}

bool TSerialSetup::WriteSingleRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress,
                                       std::uint16_t Value, TKelModbus_Options Options, const volatile bool *Abort)
{
    bool ignored = false;
    return WriteSingleRegister(DeviceAddress, RegisterAddress, Value, Options, Abort, ignored);
}

TKelModbus_CheckResponseError TSerialSetup::HandleRequest(std::uint8_t DeviceAddress, std::uint8_t FunctionCode,
                                                          const TKelBuffer &Request, int DataLength,
                                                          TKelBuffer &Data, TKelModbus_Options Options,
                                                          const volatile bool *Abort, bool &ErrorWasIgnored)
{
    TKelModbus_RequestSettings request = requestSettings(Options, Abort);
    const TKelModbus_CheckResponseError result =
        m_kemModbus.HandleRequest(DeviceAddress, FunctionCode, Request, DataLength, Data, &request);
    ErrorWasIgnored = request.ErrorWasIgnored;
    return result;
}

QString TSerialSetup::ModbusErrorMessage(TKelModbus_CheckResponseError Error, const QString &Description)
{
    switch (Error) {
    case kmeRtu_SlaveAddress_Fatal: return QStringLiteral("Incorrect QD70 address in response.");
    case kmeSlaveDeviceFailure_Fatal: return QStringLiteral("QD70 failure.");
    case kmeGatewayTargetDeviceFailedToRespond_Transient: return QStringLiteral("QD70 failed to respond.");
    case kmeSlaveDeviceBusy_Transient: return QStringLiteral("QD70 busy.");
    case kmeLineEcho_Fatal:
        return QStringLiteral("The line gives every request back. Switch on \"Echo Back Suppression\" in the "
                              "Communication Setup.");
    case kmeLineNoEcho_Fatal:
        return QStringLiteral("The line does not give the requests back. Switch off \"Echo Back Suppression\" in "
                              "the Communication Setup.");
    default: return Description;
    }
}

void TSerialSetup::ModbusError(TKelModbus_CheckResponseError Error, const QString &Description, bool AllowIgnore,
                               TKelModbus_ErrorEventAction &Action)
{
    const QString message = ModbusErrorMessage(Error, Description);
    ErrIgnore = false;
    ErrRetry = false;
    if (AllowIgnore || Prg_L22) {
        ErrIgnore = true;
    } else {
        // Ignore is offered only when the request allows it, which never
        // reaches this point: the button is shown disabled.
        const TErrFormAnswerer &ask = ErrForm_Answerer();
        switch (ask ? ask(message, AllowIgnore) : TErrAnswer::Abort) {
        case TErrAnswer::Retry: ErrRetry = true; break;
        case TErrAnswer::Ignore: ErrIgnore = true; break;
        case TErrAnswer::Abort: ErrRetry = false; break;
        }
    }
    Action = ErrIgnore ? meaIgnore : ErrRetry ? meaRetry : meaAbort;
}
