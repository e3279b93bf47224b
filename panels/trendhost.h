// What the trend recorder's core (acquisition loop, recording files, reader,
// CSV export) needs from its window, and what it tells the window. The window
// (TTrender) implements TTrendHost and installs itself; without a window
// (tests, benchmarks) a plain host answers from its own fields and does
// nothing on the notifications.
#pragma once

#include "panels/trendstate.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

// Default signal colours (Windows colour values 0x00BBGGRR): red, blue, black,
// green, purple, aqua.
inline constexpr std::array<std::uint32_t, TREND_SLOTS> Trender_DefaultColors = {255, 0xFF0000, 0, 0x8000, 0x800080,
                                                                                 0xFFFF00};

// The run's options as the window's controls hold them at the start of a run
// (the controls are disabled while it runs).
struct TTrendRunOptions
{
    int TriggerChannel = 0;        // item index of "Trigger channel" (0 = "Auto")
    QString TriggerLevelText;      // text of the trigger level field
    bool TriggerFalling = false;   // edge "Fall"
    bool SingleShot = false;       // "Single shot"
    bool LongTermEnabled = false;  // "Enable long-term trending"
    int LongTermMode = 0;          // 0 "Disabled", 1 "Automatic Start", 2 "Automatic Start and Stop"
    TDateTime LongTermStart = 0;   // the "Start:" editor, 0 when empty
    TDateTime LongTermStop = 0;    // the "Stop:" editor, 0 when empty
    int LongTermPeriodIndex = 0;   // tag of "Create next trend file when:" (0..14)
    QString LongTermBaseName;      // the base-name label
};

class TTrendHost
{
public:
    virtual ~TTrendHost() = default;

    // ---- Questions ------------------------------------------------------------------
    virtual TTrendSlotSetup SlotSetup(int slot) const;
    virtual TTrendRunOptions RunOptions() const;
    // The network is multi-drop (the node selectors name the nodes).
    virtual bool IsMultiDrop() const;

    // ---- Chart ------------------------------------------------------------------------
    // One value of a slot into a bank (TREND_BANK_VALUE or TREND_BANK_PERCENT)
    // at TrendTimeIndex. The default stores it into TrendChart; the window also
    // widens its Y axis.
    virtual void PlotChannelValue(int bank, int slot, Currency value);
    // The chart shows what TrendChart holds (once per full cycle).
    virtual void ChartRepaint() {}
    // A run begins at the time: plot mode, X axis from it over the time span,
    // this range as the home range.
    virtual void RunChartStarted(TDateTime now);
    // Chart side of setting a slot up for a run, playback or the demo: check
    // box and value label enabled when selected (and the box checked when
    // checkTheBox), both channels titled (title, or "-"), the primary channel
    // visible when selected, the secondary hidden.
    virtual void SetupSignalChannel(int slot, bool selected, bool checkTheBox, const QString &title);

    // A loaded file's value of a slot: with actual values on the Y axis, a
    // value above the axis maximum while "Automatic Scaling" is off checks
    // "Automatic Scaling", "Maximum Adjust Enabled" and "Minimum Adjust Enabled".
    virtual void CheckFileValueScaling(int /*slot*/, Currency /*value*/) {}

    // The chart drawn as a picture of the size (the report); null when it cannot be drawn.
    virtual QImage ChartPicture(const QSize & /*size*/) const { return {}; }
    // The chart is in cursor mode (the report then carries the cursor read-outs).
    virtual bool ChartInCursorMode() const { return false; }
    // The colour of a slot's signal marker.
    virtual QColor SignalColor(int slot) const;

    // ---- Labels and read-outs -----------------------------------------------------------
    virtual void SetValueLabel(int slot, const QString &text);
    virtual void SetScaleLabel(int slot, const QString &text);
    // The row counter (POSREADOUT).
    virtual void SetRowCounter(int rows);
    // The value label of a slot as it reads now (the cursor read-out in cursor mode).
    virtual QString ValueLabel(int slot) const;
    // A slot's value label shows a value that is no longer live (its read
    // failed) or, again, a fresh one.
    virtual void SetValueLabelStale(int /*slot*/, bool /*stale*/) {}
    // The e-mail status line (MAILSTAT).
    virtual void SetMailStatus(const QString & /*text*/) {}

    // ---- Controls -----------------------------------------------------------------------
    virtual void ShowFirstPage() {}
    // Stops automatic playback when it runs (HOME).
    virtual void StopAutomaticPlayback() { TrendAutoPlayback = false; }
    // A run starts: disable what the run must not change (sample rate, custom
    // rate, playback, selectors, scaling, speed bar, actual values, chart-mode
    // and playback buttons, playback bar, hints, print, clear, recording
    // buttons, long-term controls, save, copy, the trigger panel).
    virtual void DisableControlsForRun() {}
    // A run ended or was refused: enable again what DisableControlsForRun
    // disabled (respecting playback-only), the recording buttons as after a stop.
    virtual void RestoreControlsAfterRun() {}
    // The trigger channel box back to "Auto".
    virtual void SetTriggerChannelAuto() {}
    // The run's channels are set up: enable the "&Keypad" command, leave file
    // mode, apply each slot's check box to its primary channel.
    virtual void RunChannelsReady() {}
    virtual void EnableKeypadCommand(bool /*on*/) {}
    // "&Save", "Copy" and the six signal selectors disabled as "Rec. On" begins.
    virtual void RecordingSelectorsDisabled() {}
    // Recording started: "Rec. Off" enabled, "Rec. On" and the long-term
    // controls disabled.
    virtual void RecordingButtonsOn() {}
    // Recording stopped by a write error: "Rec. On" and the long-term
    // controls enabled, "Rec. Off" disabled.
    virtual void RecordingButtonsOff() {}
    // Recording switched off ("Rec. Off", or "Rec. On" cancelled): "&Playback",
    // the signal selectors and the trigger panel (not when playback-only), the
    // scaling panel, "Rec. On" and the long-term controls, "&Save" and "Copy"
    // enabled; "Rec. Off" disabled.
    virtual void RecordingEnded() {}

    // The drive model changed: refill the six signal selectors, the first entry selected in each.
    virtual void FillSignalLists() {}
    // The special-scaling fields changed (TrendOscaleActive, TrendOscaleUnit).
    virtual void SpecialScalingChanged() {}

    // ---- Life cycle -----------------------------------------------------------------------
    // "Trender Off" (the loop ends itself by stop path A through it).
    virtual void StopBClick();
    // The loop's frame has unwound (a pending close may go on now).
    virtual void LoopEnded() {}

    // ---- Fields of the plain host ------------------------------------------------------------
    TTrendSlotArray<TTrendSlotSetup> Slots;
    TTrendRunOptions Options;
    bool MultiDrop = false;
};

// The installed host (the window), or a plain one when none is installed.
TTrendHost &Oscil_Host();
// Installs a host (not owned; nullptr puts the plain one back) and returns the previous one.
TTrendHost *Oscil_InstallHost(TTrendHost *host);
