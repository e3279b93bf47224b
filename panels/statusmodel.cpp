/*
 * Turns the drive model's signals into the lamps, readings and texts of a status page. The block
 * read refreshes the model from the drive, and the indicator read then looks its values up there
 * by role, so live indicators need the block read first. When the drive gives no answer, the
 * not-available set takes the place of the indicators. Nothing is stored here: the lookups share
 * SignalList, ParameterList and ControlMode.
 */
#include "panels/statusmodel.h"

#include "comm/transmit.h"
#include "model/drivemodel.h"
#include "model/valueaccess.h"

namespace {

Currency roleValue(int role, bool demo)
{
    return VarDrive_GetDependencyValue(SignalList, ParameterList, role, false, demo, ControlMode);
}

// Model values are in fixed point, so the plain number is scaled by CURRENCY_ONE before the
// comparison.
bool roleIs(int role, int value, bool demo)
{
    return roleValue(role, demo) == static_cast<Currency>(value) * CURRENCY_ONE;
}

QString roleText(int role, bool demo)
{
    QString text;
    VarDrive_GetDependencyText(SignalList, ParameterList, role, text, false, demo, ControlMode);
    return text;
}

} // namespace

TStatusIndicators Status_ReadIndicators(bool demo)
{
    TStatusIndicators s;
    s.Ready = roleIs(deiReadyState, 1, demo);
    s.Fault = roleIs(deiAbnormalState, 1, demo);
    // Stop and Run test one signal for 0 and 1; a value of 2 lights neither.
    s.Stop = roleIs(deiOperationState, 0, demo);
    s.Run = roleIs(deiOperationState, 1, demo);
    s.Forward = roleIs(deiDirectionState, 0, demo);
    s.Reverse = roleIs(deiDirectionState, 1, demo);
    // The order must match StatusValueCaptions and StatusValueUnits, which label these texts by
    // position.
    const int valueRoles[5] = {deiFrequencyReference, PidOut_Addr, deiOutputCurrent, deiOutputVoltage,
                               deiDcBusVoltage};
    for (std::size_t k = 0; k < 5; ++k)
        s.Values[k] = roleText(valueRoles[k], demo);
    const int inputRoles[5] = {deiTerminalS1, deiTerminalS2, deiTerminalS3, deiTerminalS4, deiTerminalS5};
    for (std::size_t k = 0; k < 5; ++k)
        s.Inputs[k] = roleIs(inputRoles[k], 1, demo);
    s.FaultLed = roleValue(deiFaultDescription, demo) != 0;
    s.FaultText = roleText(deiFaultDescription, demo);
    s.Ai1Percent = roleText(deiAnalogAVI, demo);
    s.Ai1Volts = roleText(deiAnalogAVI_Volts, demo);
    s.Ai2Percent = roleText(deiAnalogACI_Percent, demo);
    s.Ai2Milliamps = roleText(deiAnalogAi2_Amps, demo);
    s.Relay = roleIs(deiRelay1, 1, demo);
    return s;
}

TStatusIndicators Status_NotAvailable()
{
    // The member initializers already leave the lamps dark, so only the texts are filled in.
    TStatusIndicators s;
    s.Values.fill(StatusNotAvailableText);
    s.FaultText = StatusNotAvailableText;
    s.Ai1Percent = s.Ai1Volts = s.Ai2Percent = s.Ai2Milliamps = StatusNotAvailableText;
    return s;
}

std::uint16_t Status_SignalGroupMask()
{
    std::uint16_t mask = 0;
    for (int g = 1; g <= 8; ++g) {
        const TSignalGroup &group = SignalGroupTable[static_cast<std::size_t>(g)];
        // An empty group leaves its bit clear: with only groups 1 and 3 defined the mask is
        // 0x000A.
        if (group.First >= 1 && group.Last >= group.First)
            mask = static_cast<std::uint16_t>(mask | (1u << g));
    }
    return mask;
}

bool Status_ReadStatusBlock(std::uint8_t address, const volatile bool *abort, const std::function<void()> &nodeChecked)
{
    if (!Transmit_CheckNode(address, SignalList, ParameterList, abort))
        return false;
    // Calling an empty std::function would throw, and the default argument is empty.
    if (nodeChecked)
        nodeChecked();
    return Transmit_ReadSignalGroups(address, Status_SignalGroupMask(), abort);
}

QString Status_StateText(const TLiveStatusState &state)
{
    return LiveStatus_StateText(state, QStringLiteral("(Click start button to activate real-time status and diagnostics)"));
}

QString Status_ReportOnlineLabel(bool online, bool demoRunning)
{
    if (!online && demoRunning)
        return QStringLiteral("DEMO MODE");
    return LiveStatus_ConnectionText(online);
}

QString Status_Caption(bool online)
{
    return LiveStatus_Caption(QStringLiteral("QD70 Status"), online);
}
