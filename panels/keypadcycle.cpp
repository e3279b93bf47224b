#include "panels/keypadcycle.h"

#include "comm/rangetransfer.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "panels/nodelist.h"
#include "panels/turntaking.h"
#include "platform/prompt.h"

#include <QStringList>

#include <cmath>
#include <utility>

namespace {

constexpr Currency ONE = CURRENCY_ONE;

// Command word bits.
constexpr std::uint16_t RunBit = 1;
constexpr std::uint16_t ReverseBit = 2;
constexpr std::uint16_t ResetBit = 8;

// A read of the exchange's drive. Another node picked while it waited (the
// wait pumps events) makes it fail: its value is the drive the keypad left.
bool readRole(TKeypadState &state, std::uint16_t address, int role, Currency &value)
{
    return Transmit_ReadDependencyValue(static_cast<std::uint8_t>(address), SignalList, ParameterList, &state.Abort,
                                        {kmoAutoIgnoreError}, value, role)
        && DriveAddress == address;
}

// What became of a write of a command.
enum class TCommandWrite {
    Taken,        // the drive confirmed it
    PerhapsTaken, // it went out and no answer of the drive said whether it was taken
    Refused,      // the drive (or a gateway) answered that it did not carry it out
    NotSent,      // it never went out
};

// An answer in which the drive, or a gateway that could not pass the request
// on, says that the request was not carried out.
bool refusedByTheDrive(TKelModbus_CheckResponseError result)
{
    switch (result) {
    case kmeIllegalFunction_Fatal:
    case kmeIllegalDataAddress_Fatal:
    case kmeIllegalDataValue_Fatal:
    case kmeSlaveDeviceFailure_Fatal:
    case kmeSlaveDeviceBusy_Transient:
    case kmeNegativeAcknowledge_Transient:
    case kmeMemoryParityError_Transient:
    case kmeGatewayPathUnavailable_Transient:
        return true;
    default:
        return false;
    }
}

// A failed write, when it was the last request: did any of its attempts
// reach the line, and what did the drive answer?
TCommandWrite failedWrite(bool writeTried)
{
    if (!writeTried || !SerialSetup || !SerialSetup->LastRequestWentOut())
        return TCommandWrite::NotSent;
    return refusedByTheDrive(SerialSetup->LastError()) ? TCommandWrite::Refused : TCommandWrite::PerhapsTaken;
}

// Read-modify-write of the command word: the mask's bits set or cleared, the
// others as the drive has them. A failed read wrote nothing.
TCommandWrite writeCommandBits(std::uint16_t address, const volatile bool *cancel, bool set, std::uint16_t mask)
{
    bool writeTried = false;
    if (Transmit_WriteSignalBits(static_cast<std::uint8_t>(address), SignalList, ParameterList, cancel,
                                 {kmoAutoIgnoreError}, set, mask, deiOperationSignal, &writeTried))
        return TCommandWrite::Taken;
    return failedWrite(writeTried);
}

// A write of a role: one request, sent when a drive item plays the role.
TCommandWrite writeRole(TKeypadState &state, std::uint16_t address, int role, Currency value)
{
    if (Transmit_WriteDependencyValue(static_cast<std::uint8_t>(address), SignalList, ParameterList, &state.Abort,
                                      {kmoAutoIgnoreError}, value, role))
        return TCommandWrite::Taken;
    const bool played = role >= 0 && role < static_cast<int>(DependencyIndexToItem.size())
        && DependencyIndexToItem[static_cast<std::size_t>(role)] > 0
        && (VarDrive_IsSignalDependency(role) || VarDrive_IsParameterDependency(role));
    return failedWrite(played);
}

int roleSignal(int role)
{
    return VarDrive_SignalDependencyAssigned(role) ? DependencyIndexToItem[static_cast<std::size_t>(role)] : 0;
}

// Switching an LED; one that goes on brings the reference entry and knob in line with CREF.
void setLed(TKeypadFace &face, bool &led, bool on)
{
    led = on;
    if (on)
        face.ReferenceEnabled = face.SerialReference;
}

void keyEnabled(TKeypadFace &face, TKeypadKey key, bool enabled)
{
    if (face.KeyEnabled)
        face.KeyEnabled(key, enabled);
}

// A command that did not go through is told, with the reason (not while
// the keypad closes).
void tellFate(const TKeypadState &state, bool TKeypadRequests::*flag, TCommandWrite fate)
{
    if (fate == TCommandWrite::Taken || state.Abort)
        return;
    TKeypadRequests command;
    command.*flag = true;
    const QString reason = SerialSetup ? Transmit_FailureReason(SerialSetup->LastError()) : QString();
    const TKeypadCommandFate told = fate == TCommandWrite::Refused   ? TKeypadCommandFate::Refused
                                  : fate == TCommandWrite::NotSent ? TKeypadCommandFate::NotSent
                                                                   : TKeypadCommandFate::Unconfirmed;
    Prompt_Warning(Keypad_CommandFateText(command, told, reason));
}

TCommandWrite sendKeyCommand(TKeypadState &state, TKeypadFace &face, TKeypadKey key, std::uint16_t address,
                             bool set, std::uint16_t mask, bool TKeypadRequests::*flag)
{
    keyEnabled(face, key, false);
    const TCommandWrite sent = writeCommandBits(address, &state.Abort, set, mask);
    keyEnabled(face, key, true);
    tellFate(state, flag, sent);
    return sent;
}

// Serial sequence and reference control on or off, only with the drive stopped.
bool sendSerialControl(TKeypadState &state, std::uint16_t address, bool on, bool TKeypadRequests::*flag)
{
    if (!Serial_CheckDriveStopped())
        return false;
    TCommandWrite sent = writeRole(state, address, deiRunSource, on ? 2 * ONE : 0);
    if (sent == TCommandWrite::Taken)
        sent = writeRole(state, address, deiFrequencySource, on ? 5 * ONE : 0);
    tellFate(state, flag, sent);
    return sent == TCommandWrite::Taken;
}

// Step 2: at most one pending command, the first by priority. False when
// the exchange ends here (serial control did not go through).
bool sendCommand(TKeypadState &state, TKeypadFace &face, std::uint16_t address)
{
    TKeypadRequests &r = state.Requests;
    // A fault reset that went out last at this drive is cleared first, or
    // every later read-modify-write of the command word would carry it
    // again; a key's command then goes out in the next exchange. A clear
    // that fails is given up (the user is told), so it never holds back a
    // key's command.
    if (state.ResetClearPending && state.ResetClearAddress == address && Keypad_ClearReset(state, &state.Abort))
        return true;
    if (state.Abort)
        return false;
    if (r.Stop) {
        r.Stop = false;
        if (sendKeyCommand(state, face, TKeypadKey::Stop, address, false, RunBit, &TKeypadRequests::Stop)
            == TCommandWrite::Taken)
            state.StopSent = true;
    } else if (r.Run) {
        r.Run = false;
        if (sendKeyCommand(state, face, TKeypadKey::Run, address, true, RunBit, &TKeypadRequests::Run)
            == TCommandWrite::Taken)
            state.StopSent = false;
    } else if (r.Reset) {
        r.Reset = false;
        state.ResetOnTheLine = true;
        const TCommandWrite reset =
            sendKeyCommand(state, face, TKeypadKey::Reset, address, true, ResetBit, &TKeypadRequests::Reset);
        state.ResetOnTheLine = false;
        if (reset == TCommandWrite::Taken)
            state.StopSent = true;
        // A RESET that went out may have set the bit, confirmed or not.
        if (reset == TCommandWrite::Taken || reset == TCommandWrite::PerhapsTaken) {
            state.ResetClearPending = true;
            state.ResetClearAddress = address;
        }
    } else if (r.Forward) {
        r.Forward = false;
        sendKeyCommand(state, face, TKeypadKey::Direction, address, false, ReverseBit, &TKeypadRequests::Forward);
    } else if (r.Reverse) {
        r.Reverse = false;
        sendKeyCommand(state, face, TKeypadKey::Direction, address, true, ReverseBit, &TKeypadRequests::Reverse);
    } else if (r.Reference) {
        r.Reference = false;
        // The entry as typed: one that would read as another number sends nothing.
        Currency value = 0;
        if (!KelShared_ReadTypedNumber(face.ReferenceText, 0, value))
            return true;
        value = Osc_ClampValue(SignalList, roleSignal(deiFrequencyCommand), value);
        face.ReferenceText = KelShared_FormatCurrency(0, 2, false, value);
        tellFate(state, &TKeypadRequests::Reference, writeRole(state, address, deiFrequencyCommand, value));
    } else if (r.SerialOn) {
        r.SerialOn = false;
        return sendSerialControl(state, address, true, &TKeypadRequests::SerialOn);
    } else if (r.SerialOff) {
        r.SerialOff = false;
        return sendSerialControl(state, address, false, &TKeypadRequests::SerialOff);
    }
    return true;
}

void showDirection(TKeypadState &state, TKeypadFace &face, bool reverse)
{
    state.DriveReverse = reverse;
    setLed(face, face.FwdLed, !reverse);
    setLed(face, face.RevLed, reverse);
}

void readMonitorLine(TKeypadState &state, TKeypadFace &face, std::uint16_t address)
{
    state.MonitorSlot = state.MonitorSlot % 5 + 1;
    const std::size_t line = static_cast<std::size_t>(state.MonitorSlot - 1);
    const int item = face.MonitorItems[line];
    if (item <= 0) {
        face.MonitorLines[line].clear();
        if (state.MonitorSlot == 1) {
            face.DisplayKnown = true;
            face.DisplayValue = 0.0;
            face.DisplayPrecision = 0;
        }
        return;
    }
    Currency value = 0;
    if (!Transmit_ReadSignalItem(static_cast<std::uint8_t>(address), SignalList, item, &state.Abort,
                                 {kmoAutoIgnoreError}, value)
        || DriveAddress != address)
        return;
    const int decimals = Osc_GetDecimals(SignalList, item);
    QString text;
    VarDrive_CurrencyToText(0, decimals, false, text, value);
    QString unit;
    Osc_GetUnitText(SignalList, item, false, unit);
    face.MonitorLines[line] = text + QLatin1Char(' ') + unit;
    if (state.MonitorSlot == 1) {
        face.DisplayKnown = true;
        face.DisplayValue = static_cast<double>(value) / ONE;
        face.DisplayPrecision = Keypad_DisplayPrecision(face.DisplayValue, decimals);
    }
}

// Lamps dark, no fault shown, display and monitor lines without a value.
void showNothingOfTheDrive(TKeypadFace &face)
{
    face.RunLed = face.FaultLed = face.FwdLed = face.RevLed = false;
    face.SerialSequence = face.SerialReference = false;
    face.FaultDisplayVisible = false;
    face.FaultText = QStringLiteral("-");
    face.FaultLabel.clear();
    face.MonitorLines.fill(KeypadLineNotRead);
    face.DisplayKnown = false;
}

// Commands still pending are not sent; the user is told which (not while
// the keypad closes: nothing is waited for then).
void dropCommands(TKeypadState &state, TKeypadNotSent why)
{
    if (!state.Requests.Any())
        return;
    const TKeypadRequests dropped = state.Requests;
    state.Requests.Clear();
    if (!state.Abort)
        Prompt_Warning(Keypad_NotSentText(dropped, why));
}

TKeypadRequests command(bool TKeypadRequests::*flag)
{
    TKeypadRequests r;
    r.*flag = true;
    return r;
}

bool confirmed(bool option, const QString &question)
{
    return !option || Prompt_Ask(TPromptKind::Warning, question, TPromptButtons::YesAbort) == TPromptAnswer::Yes;
}

// A command given while the drive does not answer is not kept.
bool driveAnswers(const TKeypadFace &face, const TKeypadRequests &command)
{
    if (!face.CommLost)
        return true;
    Prompt_Warning(Keypad_NotSentText(command, TKeypadNotSent::NoAnswer));
    return false;
}

// The checks every command key makes first.
bool keyAvailable(bool offline, const QString &offlineMessage, const TKeypadFace &face, const QString &controlMessage,
                  const TKeypadRequests &command)
{
    if (offline) {
        Prompt_Information(offlineMessage);
        return false;
    }
    if (!driveAnswers(face, command))
        return false;
    if (!face.SerialSequence) {
        Prompt_Information(controlMessage);
        return false;
    }
    return true;
}

void setKnob(TKeypadState &state, TKeypadFace &face, double position)
{
    face.KnobPosition = position;
    face.ReferenceText = Keypad_ReferenceOfKnob(position, state.MaxFrequency);
}

} // namespace

// ---- The exchange ---------------------------------------------------------------------------

void Keypad_Cycle(TKeypadState &state, TKeypadFace &face)
{
    // 0. A fault reset still to be cleared at a drive the keypad has left
    // (another node picked right after RESET) is cleared there first, in
    // one try; the exchange with the drive shown follows whatever came of it.
    if (state.ResetClearPending && state.ResetClearAddress != DriveAddress) {
        Keypad_ClearReset(state, &state.Abort);
        if (state.Abort)
            return;
    }
    // The drive of this exchange: once another node is picked, what it
    // reads is no longer shown.
    const std::uint16_t address = DriveAddress;
    // 1. Node check.
    if (!Transmit_CheckNode(static_cast<std::uint8_t>(address), SignalList, ParameterList, &state.Abort)
        || DriveAddress != address) {
        if (DriveAddress != address)
            return;
        face.CommLost = true;
        // Nothing is shown of a drive that does not answer: it may have
        // stopped, tripped or been switched off meanwhile.
        showNothingOfTheDrive(face);
        // Its reference is read again once it answers.
        state.ReadReference = true;
        dropCommands(state, TKeypadNotSent::NoAnswer);
        return;
    }
    face.CommLost = false;

    // 2. One command.
    if (!sendCommand(state, face, address))
        return;

    Currency value = 0;
    // 3. The drive's reference, once per opening or node change; the knob is
    // placed against the maximum frequency known so far.
    if (state.ReadReference) {
        if (!readRole(state, address, deiFrequencyCommand, value))
            return;
        face.ReferenceText = KelShared_FormatCurrency(0, 2, false, value);
        face.KnobPosition = state.MaxFrequency > 0
            ? static_cast<double>(value) / static_cast<double>(state.MaxFrequency) * 100.0
            : 0.0;
        state.ReadReference = false;
    }

    // 4. Maximum frequency: the knob's scale.
    if (state.Abort)
        return;
    if (!readRole(state, address, deiMaximumFrequency, value))
        return;
    const int set = ScaleTable.Selector < 1 ? 1 : ScaleTable.Selector > 6 ? 6 : ScaleTable.Selector;
    ScaleTable.Values[Max_Freq][static_cast<std::size_t>(set)] = value;
    state.MaxFrequency = value;
    Osc_GetUnitText(SignalList, roleSignal(deiFrequencyCommand), false, face.ReferenceUnit);

    // 5. Serial sequence and reference control.
    if (readRole(state, address, deiRunSource, value))
        setLed(face, face.SerialSequence, value == 2 * ONE);
    if (readRole(state, address, deiFrequencySource, value))
        setLed(face, face.SerialReference, value == 5 * ONE);

    // 6. Commanded direction while the keypad runs the drive.
    if (face.SerialSequence && readRole(state, address, deiReverseCommand, value))
        showDirection(state, face, value == ONE);

    // 7. Running.
    if (!readRole(state, address, deiOperationState, value))
        return;
    state.DriveRunning = value == ONE;
    if (!state.DriveRunning)
        setLed(face, face.RunLed, false);
    else
        setLed(face, face.RunLed, state.StopSent ? !face.RunLed : true);

    // 8. Actual direction otherwise.
    if (!readRole(state, address, deiDirectionState, value))
        return;
    if (!face.SerialSequence)
        showDirection(state, face, value == ONE);

    // 9. Fault.
    if (!readRole(state, address, deiAbnormalState, value))
        return;
    if (value != 0) {
        state.DriveRunning = false;
        setLed(face, face.FaultLed, !face.FaultLed);
        setLed(face, face.RunLed, false);
        Currency code = 0;
        if (readRole(state, address, deiFaultDescription, code) && code != 0) {
            const long long whole = std::llround(static_cast<double>(code) / ONE);
            if (whole < 14 || whole > 34) {
                QString text;
                Osc_GetValueDisplayText(SignalList, roleSignal(deiFaultDescription), false, text);
                Keypad_SplitFaultText(text, face.FaultLabel, face.FaultText);
                face.FaultDisplayVisible = true;
            }
        }
    } else {
        setLed(face, face.FaultLed, false);
        face.FaultDisplayVisible = false;
        face.FaultText = QStringLiteral("-");
        face.FaultLabel.clear();
    }

    if (DriveAddress != address)
        return;
    // 10. ON and OFF.
    const bool serialControl = face.SerialSequence && face.SerialReference;
    face.OnEnabled = !serialControl;
    face.OffEnabled = serialControl;

    // 11. One monitor line.
    if (state.MonitorCount > 0)
        readMonitorLine(state, face, address);
}

void Keypad_NodeChanged(TKeypadState &state, TKeypadFace &face)
{
    dropCommands(state, TKeypadNotSent::OtherNode);
    state.ReadReference = true;
    state.DriveRunning = false;
    state.DriveReverse = false;
    state.StopSent = false;
    state.MonitorSlot = 0;
    // The window's choices stay: the signals of the monitor lines and the key callback.
    const std::array<int, 5> items = face.MonitorItems;
    std::function<void(TKeypadKey, bool)> keyEnabled = std::move(face.KeyEnabled);
    face = TKeypadFace{};
    face.KeyEnabled = std::move(keyEnabled);
    face.MonitorItems = items;
    face.ReferenceText = KeypadLineNotRead;
}

namespace {

// "the RUN command", or "the STOP and RUN commands".
QString commandNames(const TKeypadRequests &commands, bool &several)
{
    const std::pair<bool, const char *> names[] = {
        {commands.Stop, "STOP"},           {commands.Run, "RUN"},         {commands.Reset, "RESET"},
        {commands.Forward, "FORWARD"},     {commands.Reverse, "REVERSE"}, {commands.Reference, "REFERENCE"},
        {commands.SerialOn, "Control ON"}, {commands.SerialOff, "Control OFF"},
    };
    QStringList listed;
    for (const auto &[set, name] : names)
        if (set)
            listed << QString::fromLatin1(name);
    several = listed.size() > 1;
    QString joined = listed.join(QStringLiteral(", "));
    if (several)
        joined.replace(joined.lastIndexOf(QStringLiteral(", ")), 2, QStringLiteral(" and "));
    return several ? QStringLiteral("the %1 commands").arg(joined) : QStringLiteral("the %1 command").arg(joined);
}

} // namespace

QString Keypad_NotSentText(const TKeypadRequests &commands, TKeypadNotSent why)
{
    bool several = false;
    const QString names = commandNames(commands, several);
    const QString what = names + (several ? QStringLiteral(" were not sent") : QStringLiteral(" was not sent"));
    if (why == TKeypadNotSent::OtherNode)
        return QStringLiteral("Another node was picked before they went out: %1.").arg(what);
    return QStringLiteral("The drive does not answer (Communication Lost): %1. Give the command again once the "
                          "drive answers.")
        .arg(what);
}

QString Keypad_CommandFateText(const TKeypadRequests &command, TKeypadCommandFate fate, const QString &reason)
{
    bool several = false;
    const QString names = commandNames(command, several);
    switch (fate) {
    case TKeypadCommandFate::Refused:
        return QStringLiteral("The QD70 refused %1.\rReason: %2\rThe command was not carried out.").arg(names, reason);
    case TKeypadCommandFate::Unconfirmed:
        return QStringLiteral("The QD70 did not confirm %1.\rReason: %2\rThe command may or may not have been "
                              "carried out: see the lamps once the drive answers.")
            .arg(names, reason);
    case TKeypadCommandFate::NotSent:
        break;
    }
    return QStringLiteral("%1 was not sent.\rReason: %2").arg(names.left(1).toUpper() + names.mid(1), reason);
}

void Keypad_Opened(TKeypadState &state, TKeypadFace &face)
{
    state.MonitorSlot = 0;
    state.Requests.Clear();
    state.KnobDragged = false;
    state.NodeIndex = 0;
    state.Abort = false;
    state.ReadReference = true;
    state.MaxFrequency = 600000;
    std::function<void(TKeypadKey, bool)> keyEnabled = std::move(face.KeyEnabled);
    face = TKeypadFace{};
    face.KeyEnabled = std::move(keyEnabled);
}

bool Keypad_ClearReset(TKeypadState &state, const volatile bool *cancel)
{
    if (!state.ResetClearPending)
        return false;
    if (writeCommandBits(state.ResetClearAddress, cancel, false, ResetBit) == TCommandWrite::Taken) {
        state.ResetClearPending = false;
        return true;
    }
    if (cancel && *cancel)
        return false; // cut short: still due
    state.ResetClearPending = false;
    Prompt_Warning(Keypad_ResetBitLeftText(state.ResetClearAddress));
    return false;
}

bool Keypad_ClearResetOnClose(TKeypadState &state)
{
    // A RESET on the line leaves a clear due when it went out.
    if (!state.ResetClearPending && !state.ResetOnTheLine)
        return false;
    // Inside a request's wait a second request would mix its frames with
    // the first's reply.
    if (state.ResetOnTheLine || (SerialSetup && SerialSetup->Modbus().ActiveRequests() > 0))
        return true;
    Keypad_ClearReset(state, nullptr);
    return false;
}

QString Keypad_ResetBitLeftText(std::uint16_t address)
{
    return QStringLiteral("The reset bit could not be cleared after the RESET command: %1 may still hold it in "
                          "its command word, and a further RESET there makes no new reset until it is cleared. "
                          "Show that drive in the keypad and press RESET again (it stops the drive first) to clear it.")
        .arg(Panels_NodeEntry(address));
}

bool Keypad_TimerTick(TKeypadState &state, TKeypadFace &face)
{
    if (SerialSetup_IsMultiDrop() && !NetworkScanned)
        return true; // nothing to talk to until the network is scanned
    if (!TurnTaking_KeypadMayExchange())
        return true; // a loop holds the turn: try again at the next tick
    // The node check fills all six scale sets from the keypad's drive (and
    // leaves the model's defaults in them when the drive does not answer).
    // A polling loop read the base values of each of its meters or slots,
    // node by node, when it started and goes on scaling with them: beside a
    // loop the exchange gives them back unchanged.
    const bool besideALoop = TurnTaking_AnyLoopRunning();
    const TScaleTable loopScales = ScaleTable;
    Keypad_Cycle(state, face);
    if (besideALoop)
        ScaleTable = loopScales;
    TurnTaking_KeypadExchangeDone();
    return KeypadOpen;
}

double Keypad_KnobOfReference(Currency value, Currency maxFrequency)
{
    if (maxFrequency <= 0)
        return 0.0;
    return std::round(static_cast<double>(value) / static_cast<double>(maxFrequency) * 100.0 * 100.0) / 100.0;
}

QString Keypad_ReferenceOfKnob(double position, Currency maxFrequency)
{
    return KelShared_FormatCurrency(0, 2, false,
        static_cast<Currency>(std::llround(position / 100.0 * static_cast<double>(maxFrequency))));
}

void Keypad_SplitFaultText(const QString &text, QString &label, QString &fault)
{
    const qsizetype at = text.indexOf(QStringLiteral(" - "));
    if (at < 0) {
        label.clear();
        fault = text;
        return;
    }
    label = text.left(at).trimmed();
    fault = text.mid(at + 3);
}

int Keypad_DisplayPrecision(double value, int decimals)
{
    return value >= 100.0 ? 1 : decimals;
}

// ---- Keys -----------------------------------------------------------------------------------------

bool Keypad_RunKey(TKeypadState &state, const TKeypadFace &face, bool offline)
{
    if (!keyAvailable(offline, QStringLiteral("RUN/STOP Command is only available ONLINE!"), face,
                      QStringLiteral("Turn Control to ON before issuing a RUN command!"), command(&TKeypadRequests::Run)))
        return false;
    if (state.DriveRunning
        || !confirmed(Prg_L16, QStringLiteral("This will send a RUN Command to the drive!, Continue?")))
        return false;
    state.Requests.Run = true;
    return true;
}

bool Keypad_StopKey(TKeypadState &state, const TKeypadFace &face, bool offline)
{
    if (!keyAvailable(offline, QStringLiteral("RUN/STOP Command is only available ONLINE!"), face,
                      QStringLiteral("Turn Control to ON before issuing a STOP command!"),
                      command(&TKeypadRequests::Stop)))
        return false;
    if (!state.DriveRunning
        || !confirmed(Prg_L17, QStringLiteral("This will send a STOP Command to the drive!, Continue?")))
        return false;
    state.Requests.Stop = true;
    return true;
}

bool Keypad_ResetKey(TKeypadState &state, const TKeypadFace &face, bool offline)
{
    if (!keyAvailable(offline, QStringLiteral("RESET Command is only available ONLINE!"), face,
                      QStringLiteral("Turn Control to ON before issuing a RESET command!"),
                      command(&TKeypadRequests::Reset)))
        return false;
    if (!confirmed(Prg_L18, QStringLiteral("This will send a RESET Command to the drive!, Continue?")))
        return false;
    // STOP goes out first, RESET in the next exchange.
    state.Requests.Stop = true;
    state.Requests.Reset = true;
    return true;
}

bool Keypad_DirectionKey(TKeypadState &state, const TKeypadFace &face, bool offline)
{
    const bool toForward = state.DriveReverse;
    if (!keyAvailable(offline, QStringLiteral("FWD/REV Command is only available ONLINE!"), face,
                      toForward ? QStringLiteral("Turn Control to ON before issuing a FORWARD command!")
                                : QStringLiteral("Turn Control to ON before issuing a REVERSE command!"),
                      command(toForward ? &TKeypadRequests::Forward : &TKeypadRequests::Reverse)))
        return false;
    if (!confirmed(Prg_L23, toForward ? QStringLiteral("This will send a FORWARD Command to the drive!, Continue?")
                                      : QStringLiteral("This will send a REVERSE Command to the drive!, Continue?")))
        return false;
    (toForward ? state.Requests.Forward : state.Requests.Reverse) = true;
    return true;
}

bool Keypad_ControlKey(TKeypadState &state, const TKeypadFace &face, bool on)
{
    if (!driveAnswers(face, command(on ? &TKeypadRequests::SerialOn : &TKeypadRequests::SerialOff)))
        return false;
    (on ? state.Requests.SerialOn : state.Requests.SerialOff) = true;
    return true;
}

bool Keypad_AcceptsReferenceChar(QChar c)
{
    return c == QChar(8) || KelShared_IsNumberKey(c);
}

bool Keypad_ReferenceEntered(TKeypadState &state, TKeypadFace &face, bool online)
{
    Currency value = 0;
    if (!online || !KelShared_ReadTypedNumber(face.ReferenceText, 0, value))
        return false;
    // The entry shows the drive's reference again once it answers.
    if (!driveAnswers(face, command(&TKeypadRequests::Reference)))
        return false;
    if (!face.SerialReference || !confirmed(Prg_L19, KeypadReferenceQuestion))
        return false;
    state.Requests.Reference = true;
    face.KnobPosition = Keypad_KnobOfReference(value, state.MaxFrequency);
    return true;
}

bool Keypad_KnobReleased(TKeypadState &state, TKeypadFace &face, bool offline)
{
    if (offline) {
        // The drag ends here too: while it counts as running the window
        // leaves the knob where the hand put it.
        state.KnobDragged = false;
        setKnob(state, face, 0.0);
        return false;
    }
    if (!state.KnobDragged)
        return false;
    state.KnobDragged = false;
    // The knob shows the drive's reference again once it answers.
    if (!driveAnswers(face, command(&TKeypadRequests::Reference)))
        return false;
    if (!face.SerialReference) {
        Prompt_Information(QStringLiteral("Turn Control to ON before changing the Frequency reference!"));
        setKnob(state, face, 0.0);
        return false;
    }
    if (!confirmed(Prg_L19, KeypadReferenceQuestion))
        return false;
    state.Requests.Reference = true;
    return true;
}

int Keypad_StepMonitorEntry(int current, int count, bool up)
{
    if (count <= 1)
        return current;
    const int last = count - 1;
    if (up)
        return current >= last ? 1 : current + 1;
    return current <= 1 ? last : current - 1;
}

// ---- Closing ----------------------------------------------------------------------------------------

TKeypadExit Keypad_Exit(TKeypadState &state, const TKeypadFace &face, bool online)
{
    if ((face.SerialSequence || face.SerialReference) && online && Prg_L21) {
        switch (Prompt_Ask(TPromptKind::Confirmation, KeypadExitQuestion, TPromptButtons::YesNoAbort)) {
        case TPromptAnswer::Yes:
            // STOP in the next exchange, serial control off in the one after.
            state.Requests.Stop = true;
            state.Requests.SerialOff = true;
            BusToken = 2;
            return TKeypadExit::StayToGoRemote;
        case TPromptAnswer::No:
            break;
        default:
            return TKeypadExit::Stay;
        }
    }
    state.Abort = true;
    return TKeypadExit::Close;
}
