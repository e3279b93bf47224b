#include "panels/trendacq.h"

#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "panels/trendfile.h"
#include "panels/trendhost.h"
#include "panels/turntaking.h"
#include "platform/prompt.h"



namespace {

using trendslot::idx;
using trendslot::validSlot;

} // namespace

// ---- Channel table -------------------------------------------------------------------------------

void Oscil_AssignNodeGroup(int slot)
{
    TTrendChannel &channel = TrendChannels[idx(slot)];
    channel.Leader = static_cast<std::uint8_t>(slot);
    if (!channel.Enabled)
        return;
    for (int m = 1; m <= TREND_SLOTS; ++m) {
        const TTrendChannel &other = TrendChannels[idx(m)];
        if (other.Enabled && other.Node == channel.Node) {
            channel.Leader = static_cast<std::uint8_t>(m);
            return;
        }
    }
}

void Oscil_ComputeBlockMask(int slot)
{
    TTrendChannel &channel = TrendChannels[idx(slot)];
    channel.Mask = 0;
    TTrendChannel &leader = TrendChannels[idx(channel.Leader)];
    for (int g = 1; g <= 8; ++g) {
        const TSignalGroup &group = SignalGroupTable[static_cast<std::size_t>(g)];
        if (group.First <= channel.Signal && channel.Signal <= group.Last)
            leader.Mask = static_cast<std::uint16_t>(leader.Mask | (1u << g));
    }
}

void Oscil_BuildChannelTable()
{
    for (int n = 1; n <= TREND_SLOTS; ++n)
        TrendChannels[idx(n)] = TTrendChannel();
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        TTrendChannel &channel = TrendChannels[idx(n)];
        channel.Node = Oscil_GetSignalNode(n);
        channel.Signal = Oscil_GetSignalParameter(n);
        channel.Enabled = channel.Node != 0 && Osc_IsValidIndex(SignalList, channel.Signal)
                          && !Osc_IsNumeric(SignalList, channel.Signal);
        Oscil_AssignNodeGroup(n);
        Oscil_ComputeBlockMask(n);
    }
}

bool Oscil_ReadSignalBlocks(int slot, TTrendNodeSet &nodes)
{
    VarDrive_SelectScaleSet(slot);
    const TTrendChannel &channel = TrendChannels[idx(slot)];
    if (!channel.Enabled)
        return true;
    if (channel.Node < nodes.size() && nodes.test(channel.Node))
        return true;
    // The node's blocks are read by its leader, the first of its slots: when
    // that read has not succeeded in this cycle there is no fresh value for
    // this slot either.
    if (channel.Leader != slot)
        return false;
    if (!Transmit_ReadSignalGroups(static_cast<std::uint8_t>(channel.Node), channel.Mask, &TrendStopRequest))
        return false;
    if (channel.Node < nodes.size())
        nodes.set(channel.Node);
    for (int k = 1; k <= TREND_SLOTS; ++k) {
        TTrendChannel &member = TrendChannels[idx(k)];
        if (member.Leader == slot)
            member.Value = Osc_GetValue(SignalList, member.Signal, false);
    }
    return true;
}

Currency Oscil_ReadChannelValue(int slot)
{
    if (!validSlot(slot))
        return 0;
    const TTrendChannel &channel = TrendChannels[idx(slot)];
    // A slot that takes no part (no node to read) has no value: nothing of
    // it goes into the signal record.
    if (!channel.Enabled || !Osc_IsValidIndex(SignalList, channel.Signal))
        return 0;
    Osc_SetValue(SignalList, channel.Signal, channel.Value);
    return Osc_GetValue(SignalList, channel.Signal, false);
}

// ---- Turn-taking -------------------------------------------------------------------------------------

void Oscil_KeypadRequest()
{
    DigitalOperator1Click(TrenderActive, TrendKeypadRequest);
}

// ---- The run ----------------------------------------------------------------------------------------------

std::function<void()> &Oscil_LoopStepHook()
{
    static std::function<void()> hook;
    return hook;
}

void Oscil_StopAfterCommFailure()
{
    TrendKeypadRequest = false;
    TriggerArmed = false;
    Oscil_ResetRecordingWindow();
    Oscil_Host().RestoreControlsAfterRun();
    Oscil_Host().EnableKeypadCommand(false);
}

namespace {

// Copies the previous time point's values of both channels of the slots
// first..6 to the current point, so that an unfinished cycle draws no drop.
void holdLastValues(int first)
{
    if (TrendTimeIndex <= 0)
        return;
    for (int n = first; n <= TREND_SLOTS; ++n) {
        const int signal = TrendChannels[idx(n)].Signal;
        if (Osc_GetDivisor(SignalList, signal) <= 0)
            continue;
        for (int channel : {TREND_BANK_VALUE + n - 1, TREND_BANK_PERCENT + n - 1}) {
            double value = 0;
            if (TrendChart.Value(channel, TrendTimeIndex - 1, value))
                TrendChart.SetValue(channel, TrendTimeIndex, value);
        }
    }
}

// Whether the drive answers the loop: a slot whose read failed shows its
// last value as stale until a read of it succeeds again, and a full cycle in
// which every read failed sets TrendNoResponse until any read succeeds.
class TDriveAnswers
{
public:
    TDriveAnswers()
    {
        TrendNoResponse = false;
        for (int n = 1; n <= TREND_SLOTS; ++n)
            Oscil_Host().SetValueLabelStale(n, false);
    }
    void CycleBegins() { m_asked = m_answered = false; }
    // A read cut short by "Trender Off" says nothing about the drive: false
    // when the read is not counted.
    bool Read(bool ok)
    {
        if (!ok && TrendStopRequest)
            return false;
        m_asked = true;
        if (ok) {
            m_answered = true;
            TrendNoResponse = false;
        }
        return true;
    }
    void SlotRead(int slot, bool ok)
    {
        if (Read(ok))
            setStale(slot, !ok);
    }
    void CycleEnds()
    {
        if (!m_asked || m_answered)
            return;
        TrendNoResponse = true;
        for (int n = 1; n <= TREND_SLOTS; ++n)
            if (Oscil_IsSignalSelected(n) && TrendChannels[idx(n)].Enabled)
                setStale(n, true);
    }

private:
    void setStale(int slot, bool stale)
    {
        if (m_stale[idx(slot)] == stale)
            return;
        m_stale[idx(slot)] = stale;
        Oscil_Host().SetValueLabelStale(slot, stale);
    }

    bool m_asked = false;
    bool m_answered = false;
    TTrendSlotArray<bool> m_stale{};
};

void runLoop(const TTrendRunOptions &options)
{
    TTrendHost &host = Oscil_Host();
    TTrendNodeSet nodes;
    int s = 0;
    bool bracketOpen = false;
    bool pathB = false;
    // Whether the current cycle has read anything from a drive (a cycle in
    // which every read failed writes no recording row), and whether the last
    // read succeeded (a step stores an export record only then: not before
    // the run's first read either).
    bool cycleRead = false;
    bool lastReadOk = false;
    TDriveAnswers answers;
    TrendLoopStatistics = {};

    for (;;) {
        ++s;
        if (s > TREND_SLOTS) {
            nodes.reset();
            s = 1;
        }
        if (s == 1) {
            cycleRead = false;
            answers.CycleBegins();
        }
        // While the keypad holds the bus there is nothing to do but wait for it.
        TurnTaking_PumpMessages(!TurnTaking_LoopMaySend());
        ++TrendLoopStatistics.Steps;

        bool gate = true;
        if (TriggerArmed && TurnTaking_LoopMaySend()) {
            bool read = true;
            for (int k = 1; k <= TREND_SLOTS && read; ++k)
                if (Oscil_IsSignalSelected(k))
                    read = Oscil_ReadSignalBlocks(k, nodes);
            answers.Read(read);
            if (!read) {
                gate = false;
            } else {
                const Currency v = Oscil_ReadChannelValue(TriggerChannel);
                const bool closed = TriggerFalling ? v > TriggerLevel : v < TriggerLevel;
                if (closed) {
                    gate = false;
                    TriggerHit = false;
                    TrendGateWasOpen = false;
                } else {
                    TriggerArmed = !options.SingleShot;
                    TriggerHit = true;
                }
            }
        }
        if (options.LongTermEnabled) {
            const TDateTime now = Oscil_Now();
            if (now < TrendRecordingStartTime || now >= TrendRecordingStopTime) {
                gate = false;
                TriggerHit = false;
                TrendGateWasOpen = false;
            }
        }
        if (TurnTaking_LoopMaySend()) {
            if (gate && s == 1) {
                TrendChart.BeginUpdate();
                bracketOpen = true;
                TrendTimeIndex = TrendChart.AddTimePoint(Oscil_Now());
            }
            if (TrendTimeIndex >= TREND_TIME_POINTS && s == 1) {
                TrendChart.Clear();
                TrendTimeIndex = TrendChart.AddTimePoint(Oscil_Now());
                TrendDividerCount = 0;
            }
        }

        // A step that had to give way to the keypad is tried again; it
        // records nothing, so waiting adds no records or rows. A step whose
        // read failed records nothing either: the drive's last values would
        // stand in the export and the recording as if they had been measured.
        bool tookTurn = true;
        if (gate) {
            // A slot with a signal but no node to read it from (a scan that
            // found no drive) takes no part: it is not read and shows no
            // value, as a slot without a signal.
            if (!Oscil_IsSignalSelected(s) || !TrendChannels[idx(s)].Enabled) {
                TrendCurrentValues[idx(s)] = 0;
            } else if (!TurnTaking_LoopMaySend()) {
                tookTurn = false;
                if (--s < 1)
                    s = TREND_SLOTS;
            } else if (Oscil_ReadSignalBlocks(s, nodes)) {
                if (TrendStopRequest) {
                    pathB = true;
                    break;
                }
                cycleRead = lastReadOk = true;
                answers.SlotRead(s, true);
                const int signal = TrendChannels[idx(s)].Signal;
                Oscil_PlotValue(1, s, Oscil_ReadChannelValue(s), Osc_GetMaximum(SignalList, signal),
                                Osc_GetMinimum(SignalList, signal));
            } else {
                lastReadOk = false;
                answers.SlotRead(s, false);
                if (!Online) {
                    Prompt_Information(QStringLiteral("Communication has been lost."));
                    TrendStopRequest = true;
                }
            }
        }
        if (s == TREND_SLOTS && TrendTimeIndex >= TREND_TIME_POINTS)
            TrendTimeIndex = 0;
        if (gate && tookTurn && lastReadOk)
            Oscil_StoreCsvRecord(TrendCurrentValues, Oscil_Now());
        if (gate && tookTurn && cycleRead) {
            if (TrendRecording && s == TREND_SLOTS) {
                if (++TrendDividerCount >= TrendRecordDivider) {
                    Oscil_WriteTrendRecord(TrendCurrentValues, TriggerHit);
                    TrendDividerCount = 0;
                }
            }
        }
        if (s == TREND_SLOTS) {
            if (tookTurn)
                answers.CycleEnds();
            if (bracketOpen) {
                TrendChart.EndUpdate();
                bracketOpen = false;
            }
            host.ChartRepaint();
            SynchronizeWithKeypad(TrendKeypadRequest);
            ++TrendLoopStatistics.Synchronizations;
            if (tookTurn)
                ++TrendLoopStatistics.Cycles;
        }
        if (Oscil_LoopStepHook())
            Oscil_LoopStepHook()();
        if (TrendStopRequest)
            break;
    }
    if (bracketOpen)
        TrendChart.EndUpdate();

    if (pathB) {
        TrendKeypadRequest = false;
        TriggerArmed = false;
        Oscil_ResetRecordingWindow();
        host.RestoreControlsAfterRun();
        holdLastValues(s);
    } else {
        holdLastValues(1);
        TrendKeypadRequest = false;
        if (KeypadOpen)
            BusToken = 2;
        host.RestoreControlsAfterRun();
        host.StopBClick();
    }
    host.ChartRepaint();
}

} // namespace

void Oscil_StartTrend()
{
    if (TrenderActive || TrendLoopRunning)
        return;
    TTrendHost &host = Oscil_Host();
    host.ShowFirstPage();
    if (!Online) {
        Prompt_Ask(TPromptKind::Confirmation,
                   QStringLiteral("You are currently OFFLINE, in order to use the trend recorder real-time you must "
                                  "first establish communication with the unit.\rSelect the \"Go Online\" option from "
                                  "the main window to establish communication."),
                   TPromptButtons::Ok);
        return;
    }
    const bool multiDrop = host.IsMultiDrop();
    if (multiDrop && !NetworkScanned) {
        Prompt_Information(QStringLiteral("Please scan network first!"));
        return;
    }
    if (TrendAutoPlayback)
        host.StopAutomaticPlayback();
    HideKeypad();
    TrendDividerCount = 0;
    if (TrendPlaybackOnly) {
        Prompt_Information(QStringLiteral("Option not active, playback mode only!"));
        return;
    }
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        host.SetScaleLabel(n, QStringLiteral("-"));
        host.SetValueLabel(n, QStringLiteral("%1: ").arg(n));
    }
    const TTrendRunOptions options = host.RunOptions();
    TriggerChannel = options.TriggerChannel;
    // The field as typed; a text it would refuse leaves the level in force.
    if (Currency level = 0; KelShared_ReadTypedNumber(options.TriggerLevelText, 0, level))
        TriggerLevel = level;
    TriggerFalling = options.TriggerFalling;
    host.DisableControlsForRun();
    TrendStopRequest = false;

    TriggerArmed = false;
    TriggerHit = false;
    TrendGateWasOpen = true;
    if (TriggerChannel != 0) {
        if (Oscil_IsSignalSelected(TriggerChannel)) {
            TriggerArmed = true;
        } else {
            host.SetTriggerChannelAuto();
            TriggerChannel = 0;
            Prompt_Information(QStringLiteral("Trigger channel selected is not activated!"));
        }
    }

    Oscil_ResetRecordingWindow();
    if (options.LongTermEnabled) {
        if (options.LongTermMode == 1 && options.LongTermStart != 0) {
            TrendRecordingStartTime = options.LongTermStart;
        } else if (options.LongTermMode == 2 && options.LongTermStart != 0 && options.LongTermStop != 0
                   && options.LongTermStart < options.LongTermStop) {
            TrendRecordingStartTime = options.LongTermStart;
            TrendRecordingStopTime = options.LongTermStop;
        }
    }

    Oscil_BuildChannelTable();
    TrendChart.Clear();
    TrendTimeIndex = 0;

    bool anySelected = false;
    for (int n = 1; n <= TREND_SLOTS; ++n)
        anySelected = anySelected || Oscil_IsSignalSelected(n);
    if (!anySelected) {
        Prompt_Information(
            QStringLiteral("No trend signals selected, please use dropdown boxes below to select signals."));
        TrendStopRequest = true;
        TriggerArmed = false;
        Oscil_ResetRecordingWindow();
        host.RestoreControlsAfterRun();
        return;
    }

    host.RunChartStarted(Oscil_Now());
    TrenderActive = true;
    TrendLoopRunning = true;
    struct LoopFrame
    {
        ~LoopFrame()
        {
            TrendLoopRunning = false;
            Oscil_Host().LoopEnded();
        }
    } frame;

    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const TTrendChannel &channel = TrendChannels[idx(n)];
        if (!channel.Enabled)
            continue;
        if (!Transmit_ReadBaseValues(static_cast<std::uint8_t>(channel.Node), n, !multiDrop, &TrendStopRequest)) {
            TrendStopRequest = true;
            Oscil_StopAfterCommFailure();
            Prompt_Warning(QStringLiteral("Communication failed, Trend recorder stopped!, Press Start to Retry."));
            TrenderActive = false;
            return;
        }
    }
    for (int n = 1; n <= TREND_SLOTS; ++n)
        Oscil_SetupSignalChannel(n, false);
    TrendFileMode = false;
    host.RunChannelsReady();
    if (TriggerArmed)
        TrendTimeIndex = TrendChart.AddTimePoint(Oscil_Now());

    TrendCsvRing.Reset();
    runLoop(options);
}

void Oscil_StopTrend()
{
    TrenderActive = false;
    TrendStopRequest = true;
    if (!TrendPlaybackOnly && TrendRecording)
        Oscil_TurnRecordOff();
    HideKeypad();
}
