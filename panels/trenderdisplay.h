// The trend window's display rules without widgets: the time base table, the
// value axis that widens as values arrive, percentages turned back into
// values, the measurement between two cursors, and the playback timing.
#pragma once

#include "model/kelshared.h"

#include <QString>

#include <array>
#include <vector>

// ---- Time base ----------------------------------------------------------------------------
struct TTrendTimeBase
{
    const char *Item;   // text of the time base box
    TDateTime Span;     // days at the knob's 100
    double LabelFactor; // the span label is knob/100 × this
    const char *Unit;   // " s", " min", " hr"
};
inline constexpr int TREND_TIMEBASE_COUNT = 20;
extern const std::array<TTrendTimeBase, TREND_TIMEBASE_COUNT> TrendTimeBaseTable;
// Span without a selected time base.
inline constexpr TDateTime TREND_DEFAULT_SPAN = 0.000034722;

struct TTrendTimeBaseView
{
    TDateTime Span = TREND_DEFAULT_SPAN;
    QString SpanLabel; // e.g. "0.50 min"
    QString MinLabel;  // e.g. "0.01"
};
// The span and labels of a time base item (-1: none) at a knob position 1..100.
TTrendTimeBaseView Trender_TimeBase(int item, int knob);

// ---- Value axis ---------------------------------------------------------------------------------
// Running extremes of a bank (0 actual values, 6 percentages); entries 1..5 unused.
struct TTrendYBanks
{
    std::array<double, 7> Max{};
    std::array<double, 7> Min{};
};

struct TTrendYOptions
{
    bool ActualValues = false; // "Display Actual Values on Y-Axis"
    bool AutoScale = true;     // "Automatic Scaling"
    bool MaxAdjust = true;     // "Maximum Adjust Enabled"
    bool MinAdjust = false;    // "Minimum Adjust Enabled"
    bool Symmetric = false;    // "-120% to 120%"

    bool MaxScaleAdjustEnabled() const { return AutoScale && MaxAdjust; }
    bool MinScaleAdjustEnabled() const { return AutoScale && MinAdjust; }
};

// One minor tick of the span a bank has tracked so far.
double Trender_MinorRange(const TTrendYBanks &banks, int bank, int majorTicks, int minorTicks);
// The bank's extremes after a value: one minor tick beyond the value at most.
void Trender_WidenBank(TTrendYBanks &banks, int bank, double value, double minorRange);
// The value axis after a value was plotted into the bank: widened to the
// bank's extremes where adjusting is on; false when the axis stays.
bool Trender_WidenAxis(const TTrendYBanks &banks, int bank, const TTrendYOptions &options, double &axisMin,
                       double &axisMax);
// The axis range by the options (with reset: the percentage frame, which the
// percentage bank then takes over).
void Trender_YAxisRange(TTrendYBanks &banks, const TTrendYOptions &options, bool reset, double &axisMin,
                        double &axisMax);

// ---- Percentages back to values ---------------------------------------------------------------
// The value of a percentage for a signal of the range (real values), as the
// percentage was made: the minimum is not subtracted.
double Trender_PercentToValue(double percent, double minimum, double maximum);

// ---- Measurement ---------------------------------------------------------------------------------
enum class TTrendMeasure { Mean = 0, Minimum = 1, Maximum = 2, PeakToPeak = 3 };
// False without values.
bool Trender_Measure(TTrendMeasure function, const std::vector<double> &values, double &result);
// |t2 − t1| as "hh:mm:ss:zzz".
QString Trender_FormatPeriod(TDateTime t1, TDateTime t2);

// ---- Playback --------------------------------------------------------------------------------------
inline constexpr TDateTime TREND_FAST_STEP = 0.000011574074074074073;   // 1 s
inline constexpr TDateTime TREND_NORMAL_STEP = 0.0000011574074074074074; // 0.1 s
// Automatic playback interval in ms for a speed of 1..20.
int Trender_PlaybackInterval(int speed);
// Start of the time axis for a slide-bar position: linear in time over the recording.
TDateTime Trender_PlaybackBarStart(TDateTime homeMin, TDateTime lastRowTime, int rowCount, int position);

// ---- Live values -------------------------------------------------------------------------------------
// The mark a value label carries while its value is no longer live.
inline const QString TrendStaleMark = QStringLiteral(" (stale)");
// A value label's text with the mark (stale) or without it.
QString Trender_StaleLabelText(const QString &text, bool stale);
