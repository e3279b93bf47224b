// Program-wide state of the trend recorder: the six signal slots and the table
// of polled channels, trigger and recording state, the chart's data (a value
// bank and a percentage bank of six channels each over one row of time
// points), the export ring of the last 50000 records, the results of the trend
// file reader and the clock the recorder takes its times from.
//
// The recorder's window (trender.h) shows this state; the acquisition loop
// (trendacq.h), the file writer (trendfile.h), the reader (trendreader.h) and
// the CSV export (trendcsv.h) work on it without a window.
#pragma once

#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/kelshared.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// ---- Sizes ------------------------------------------------------------------------
constexpr int TREND_SLOTS = 6;              // signal slots 1..6

// Slot numbers as indices of the per-slot arrays, and their range check.
namespace trendslot {
inline std::size_t idx(int slot)
{
    return static_cast<std::size_t>(slot);
}
inline bool validSlot(int slot)
{
    return slot >= 1 && slot <= TREND_SLOTS;
}
} // namespace trendslot
constexpr int TREND_CHART_CHANNELS = 12;    // actual values 0..5, percentages 6..11
constexpr int TREND_BANK_VALUE = 0;         // first channel of the actual-value bank
constexpr int TREND_BANK_PERCENT = 6;       // first channel of the percentage bank
constexpr int TREND_CSV_CAPACITY = 50000;   // records of the export ring
constexpr int TREND_FILE_ROW_LIMIT = 50000; // rows of a recording file; rows a load shows
constexpr int TREND_TIME_POINTS = 50000;    // time points before the live chart starts again
constexpr int TREND_CHART_BUFFER = 99999;   // time points the chart keeps at most

// Slot-indexed arrays: index 1..6 (index 0 unused), as the slots are numbered.
template<typename T>
using TTrendSlotArray = std::array<T, TREND_SLOTS + 1>;

// ---- Times --------------------------------------------------------------------------
// TDateTime (days since 1899-12-30, the fraction the time of day) of a local
// date and time, and back (to the nearest millisecond).
TDateTime Oscil_DateTimeOf(const QDateTime &dateTime);
QDateTime Oscil_QDateTime(TDateTime dateTime);
// The smallest and the largest date-time (0001-01-01 00:00, 9999-12-31 23:59:59.999).
TDateTime Oscil_MinDateTime();
TDateTime Oscil_MaxDateTime();
// One day, one second and one millisecond as TDateTime.
constexpr TDateTime TREND_ONE_SECOND = 1.0 / 86400.0;
constexpr TDateTime TREND_ONE_MS = 1.0 / 86400000.0;

// The recorder's clock: the current local date and time. Tests replace it.
std::function<QDateTime()> &Oscil_Clock();
TDateTime Oscil_Now();

// The time of day of a date-time as "hh:mm:ss:zzz" (withMs) or "hh:mm:ss",
// the separator being the locale's time separator (Oscil_TimeSeparator).
QString Oscil_FormatTimeOfDay(TDateTime dateTime, bool withMs);
// The locale's time separator (":" when the locale has none); tests may set it.
QChar &Oscil_TimeSeparator();
// The time separator a locale's long time format gives: the one plain
// punctuation character between its hour and minute, else ":".
QChar Oscil_TimeSeparatorOf(const QString &timeFormat);

// ---- Slots and channels ---------------------------------------------------------------
// What the window's controls of one slot hold (read by the core when it needs
// them; the window answers from its selectors and check boxes).
struct TTrendSlotSetup
{
    int ItemIndex = 0;   // item index of the signal selector; above 0 = a signal is selected
    int Signal = 0;      // signal number (tag) of the selected entry
    QString SignalText;  // text of the signal selector
    QString NodeText;    // text of the node selector ("Node 017", "No Network")
    bool Checked = false; // the slot's check box (its primary channel is shown)
};

// One entry of the table of polled channels, rebuilt at every start.
struct TTrendChannel
{
    std::uint16_t Mask = 0;  // register blocks 1..8 to read for this node (only the leader's is used)
    std::uint16_t Node = 0;  // Modbus address of the slot's drive, 0 = none
    bool Enabled = false;    // node not 0 and a real signal
    int Signal = 0;          // signal number (index into SignalList)
    std::uint8_t Leader = 0; // slot that reads the blocks of this node
    Currency Value = 0;      // value captured right after the leader read the node
};
inline TTrendSlotArray<TTrendChannel> TrendChannels;

// ---- Run state ------------------------------------------------------------------------------
// TrenderActive (the loop or the demo runs) and TrendPlaybackOnly (the window was
// opened offline: playback only) live with the bus state in model/appstate.h.
inline bool TrendStopRequest = false;   // ends the loop; the cancel flag of every request it makes
inline bool TrendKeypadRequest = false; // the user asked for the keypad while the loop runs
inline bool TrendLoopRunning = false;   // the loop's frame is on the stack (a close waits for it)
// Every read of the loop's last full cycle failed, and none has succeeded
// since: the drive does not answer while the loop keeps trying.
inline bool TrendNoResponse = false;

inline bool TriggerArmed = false;
inline int TriggerChannel = 0;          // 0 = "Auto", else the slot tested
inline Currency TriggerLevel = 0;
inline bool TriggerFalling = false;     // edge "Fall" (else "Rise")
inline bool TriggerHit = false;
inline bool TrendGateWasOpen = false;   // the gate was open at the previous step (long-term series)
inline int TrendTimeIndex = 0;          // chart index of the current time point

inline TTrendSlotArray<Currency> TrendCurrentValues{}; // latest value of each slot
inline TTrendSlotArray<Currency> TrendChannelMax{};    // range of each slot's signal for the run or file
inline TTrendSlotArray<Currency> TrendChannelMin{};
inline TTrendSlotArray<Currency> TrendPlotMax{};       // last range given to the plot (written to files)
inline TTrendSlotArray<Currency> TrendPlotMin{};

inline std::uint16_t TrendRecordDivider = 1; // a recording row every n full cycles
inline std::uint16_t TrendDividerCount = 0;
inline std::uint16_t TrendPercentScale = 100;
inline std::uint16_t TrendCustomRate = 10;  // the sample-rate dialog's value (TrendSampleRate: appstate.h)

// The recording window of a run: outside a run the smallest and largest date-time.
inline TDateTime TrendRecordingStartTime = 0;
inline TDateTime TrendRecordingStopTime = 0;
void Oscil_ResetRecordingWindow();

// ---- Display state the core reads ----------------------------------------------------------
inline TDateTime TrendTimeSpan = 0.000034722; // visible width of the X axis
inline bool TrendFileMode = false;            // a loaded file is shown
inline bool TrendAutoPlayback = false;
inline bool TrendDemoActive = false;
// Software-version index for which the signal selectors were last filled (9999: none).
inline int TrendSignalListVersion = 9999;
// Special scaling of each slot (the Setup page's fields): active flag, unit, minimum, maximum.
inline TTrendSlotArray<bool> TrendOscaleActive{};
inline TTrendSlotArray<QString> TrendOscaleUnit;
inline TTrendSlotArray<Currency> TrendOscaleMin{};
inline TTrendSlotArray<Currency> TrendOscaleMax{};

// ---- Recording ----------------------------------------------------------------------------------
inline bool TrendRecording = false;           // recording is on
inline bool TrendFileOpen = false;            // the recording file is open
inline int TrendFileRecordCount = 0;          // data rows in the current recording file
inline bool TrendDataRecorded = false;        // the recording holds data not yet saved
inline bool TrendLastRecordingExists = false; // a recording file exists
inline QString TrendRecordingFileName;        // path of the current recording file
inline TDateTime TrendRecordingFileTime = 0;  // creation time of the current recording file
inline TDateTime TrendRecordingPeriod = 0;    // long-term period, 0 = none

// ---- Reader results ------------------------------------------------------------------------------
inline int TrendFileRowCount = 0;
inline TTrendSlotArray<int> TrendFileSignals{};
inline TTrendSlotArray<QString> TrendFileUnits;
inline TTrendSlotArray<bool> TrendScaleActive{};
inline bool TrendRowsHaveMs = false;
inline TDateTime TrendLastRowTime = -1; // below 0: none
inline TDateTime TrendHomeXMin = 0;
inline TDateTime TrendHomeXMax = 0;

// ---- Export ring -----------------------------------------------------------------------------------
struct TTrendCsvRecord
{
    std::array<Currency, TREND_SLOTS> Values{}; // slots 1..6 at 0..5
    TDateTime Time = 0;
};

// The last 50000 records, oldest first from Start. Positions are 1..50000:
// the records run from Start up to, not including, End, or all 50000 when the
// ring is full and Start equals End.
class TTrendCsvRing
{
public:
    void Reset();                                 // ResetCsvBuffer; also the count
    void Append(const TTrendCsvRecord &record);   // AppendCsvRecord
    static int Next(int position);                // NextCsvIndex: 50000 wraps to 1
    int Start() const { return m_start; }
    int End() const { return m_end; }
    int Count() const { return m_count; }
    const TTrendCsvRecord &At(int position) const; // 1..50000
    // Calls f for every record, oldest first.
    template<typename F>
    void ForEach(F &&f) const
    {
        int p = m_start;
        for (int i = 0; i < m_count; ++i) {
            f(At(p));
            p = Next(p);
        }
    }
    std::size_t MemoryBytes() const;

private:
    std::vector<TTrendCsvRecord> m_records; // allocated by the first record
    int m_start = 1;
    int m_end = 1;
    int m_count = 0;
};
inline TTrendCsvRing TrendCsvRing;
// Oscil_StoreCsvRecord: a record of the six values and the time into the ring.
void Oscil_StoreCsvRecord(const TTrendSlotArray<Currency> &values, TDateTime time);

// ---- Chart data ------------------------------------------------------------------------------------
// What the strip chart shows: a row of time points and, for each of the 12
// channels, a value at each point (or none). The window's chart draws from
// here; the acquisition, playback and demo write here.
class TTrendChartData
{
public:
    // Adds a time point and returns its index (0-based). Beyond the chart's
    // buffer the oldest point is dropped and every index moves down by one.
    int AddTimePoint(TDateTime time);
    void SetValue(int channel, int index, double value);
    // False when the channel has no value at the index.
    bool Value(int channel, int index, double &value) const;
    TDateTime Time(int index) const;
    int Count() const { return static_cast<int>(m_times.size()); }
    void Clear();

    // Update brackets: only the outermost end counts as a change.
    void BeginUpdate();
    void EndUpdate();
    int UpdateDepth() const { return m_updateDepth; }
    // Grows at every change outside a bracket and at the end of each outermost bracket.
    std::uint64_t Revision() const { return m_revision; }

    // Raw access for drawing: times and one channel's values (NaN = no value).
    const std::vector<double> &Times() const { return m_times; }
    const std::vector<double> &Channel(int channel) const;
    std::size_t MemoryBytes() const;

private:
    void changed();

    std::vector<double> m_times;
    std::array<std::vector<double>, TREND_CHART_CHANNELS> m_channels;
    int m_updateDepth = 0;
    bool m_dirty = false;
    std::uint64_t m_revision = 0;
};
inline TTrendChartData TrendChart;

inline constexpr const char *TREND_FILE_ERROR = "TREND RECORDER DATA FILE ERROR!";
// True, after the warning TREND_FILE_ERROR, when failed.
bool Oscil_CheckTrendIOResult(bool failed);

// ---- Start values ------------------------------------------------------------------------------------
// Every variable of this header to its start value (the program's start and tests).
void Oscil_InitTrendState();
