/*
 * Computes what the trend window shows, without keeping state: callers hand over the banks and
 * axis limits and get them back changed. For a plotted value, Trender_MinorRange gives the margin,
 * Trender_WidenBank stretches the bank by it and Trender_WidenAxis carries the bank's extremes to
 * the axis. A reset through Trender_YAxisRange belongs before this, since fresh banks are all zero
 * and have no span to take a margin from. The rest are independent conversions for cursors,
 * playback and labels.
 */
#include "panels/trenderdisplay.h"

#include <algorithm>
#include <cmath>

const std::array<TTrendTimeBase, TREND_TIMEBASE_COUNT> TrendTimeBaseTable = {{
    {"10 s", 0.00011574, 10, " s"},       {"20 s", 0.00023148, 20, " s"},
    {"30 s", 0.00034722, 30, " s"},       {"1 min", 0.00069444, 1, " min"},
    {"2 min", 0.00138888, 2, " min"},     {"3 min", 0.00208332, 3, " min"},
    {"4 min", 0.00277776, 4, " min"},     {"5 min", 0.0034722, 5, " min"},
    {"10 min", 0.0069444, 10, " min"},    {"20 min", 0.0138888, 20, " min"},
    {"30 min", 0.0208332, 30, " min"},    {"40 min", 0.0277776, 40, " min"},
    {"50 min", 0.034722, 50, " min"},     {"1 hr", 0.0416664, 1, " hr"},
    {"2 hrs", 0.0833328, 2, " hr"},       {"3 hrs", 0.1249992, 3, " hr"},
    {"4 hrs", 0.1666656, 4, " hr"},       {"5 hrs", 0.208332, 5, " hr"},
    {"10 hrs", 0.416664, 10, " hr"},      {"24 hrs", 0.9999936, 24, " hr"},
}};

TTrendTimeBaseView Trender_TimeBase(int item, int knob)
{
    TTrendTimeBaseView view;
    if (item < 0 || item >= TREND_TIMEBASE_COUNT)
        return view;
    // A knob of 0 would give a zero span, so positions are held to 1..100. Item 3 at knob 50 gives
    // 0.00034722 days and the label value 0.5.
    knob = std::clamp(knob, 1, 100);
    const TTrendTimeBase &base = TrendTimeBaseTable[static_cast<std::size_t>(item)];
    view.Span = base.Span * knob / 100.0;
    view.SpanLabel = KelShared_FormatFloat(0, 2, false, knob / 100.0 * base.LabelFactor) + QLatin1String(base.Unit);
    // This is the label value at knob position 1, whatever the current knob is.
    view.MinLabel = KelShared_FormatFloat(0, 2, false, base.LabelFactor / 100.0);
    return view;
}

double Trender_MinorRange(const TTrendYBanks &banks, int bank, int majorTicks, int minorTicks)
{
    // Seven major ticks make six intervals, and one minor tick halves each: a span of 120 gives
    // 120 / 6 / 2 = 10. majorTicks must be above 1.
    return (banks.Max[static_cast<std::size_t>(bank)] - banks.Min[static_cast<std::size_t>(bank)]) /
           (majorTicks - 1) / (minorTicks + 1);
}

void Trender_WidenBank(TTrendYBanks &banks, int bank, double value, double minorRange)
{
    auto &max = banks.Max[static_cast<std::size_t>(bank)];
    auto &min = banks.Min[static_cast<std::size_t>(bank)];
    // The bank grows but never shrinks here: with a margin of 10, a value of 50 lifts a maximum of
    // 55 to 60 and leaves one of 70 alone.
    max = std::max(max, value + minorRange);
    min = std::min(min, value - minorRange);
}

bool Trender_WidenAxis(const TTrendYBanks &banks, int bank, const TTrendYOptions &options, double &axisMin,
                       double &axisMax)
{
    // Bank 0 drives the axis while actual values are shown, the percentage bank otherwise; values
    // for the other bank leave the axis untouched.
    const bool onAxis = (bank == 0) == options.ActualValues;
    if (!onAxis)
        return false;
    bool changed = false;
    const double bankMin = banks.Min[static_cast<std::size_t>(bank)];
    const double bankMax = banks.Max[static_cast<std::size_t>(bank)];
    if (axisMin > bankMin && options.MinScaleAdjustEnabled()) {
        axisMin = bankMin;
        changed = true;
    }
    if (bankMax > axisMax && options.MaxScaleAdjustEnabled()) {
        axisMax = bankMax;
        changed = true;
    }
    return changed;
}

void Trender_YAxisRange(TTrendYBanks &banks, const TTrendYOptions &options, bool reset, double &axisMin,
                        double &axisMax)
{
    if (reset) {
        banks.Max[0] = 0.0;
        banks.Min[0] = 0.0;
    }
    double max = banks.Max[6];
    double min = banks.Min[6];
    // Percentages use the fixed frame on each side whose adjusting is off and keep the tracked
    // extreme on the other.
    if (reset || !options.ActualValues) {
        if (reset || !options.MaxScaleAdjustEnabled())
            max = 120.0;
        if (reset || !options.MinScaleAdjustEnabled())
            min = options.Symmetric ? -120.0 : 0.0;
    } else if (options.AutoScale && banks.Min[0] != banks.Max[0]) {
        if (options.MaxScaleAdjustEnabled())
            max = banks.Max[0];
        if (options.MinScaleAdjustEnabled())
            min = banks.Min[0];
    }
    axisMax = max;
    axisMin = min;
    if (reset) {
        banks.Max[6] = axisMax;
        banks.Min[6] = axisMin;
    }
}

double Trender_PercentToValue(double percent, double minimum, double maximum)
{
    // A range of 10..50 turns 50 % into 20, while a symmetric range of -50..50 turns 100 % into
    // 50, because there the percentage refers to the maximum alone.
    if (minimum != -maximum && minimum != maximum)
        return percent * (maximum - minimum) / 100.0;
    if (minimum == -maximum && maximum != 0.0)
        return maximum * percent / 100.0;
    return 0.0;
}

bool Trender_Measure(TTrendMeasure function, const std::vector<double> &values, double &result)
{
    if (values.empty())
        return false;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    switch (function) {
    case TTrendMeasure::Mean: {
        long double sum = 0;
        for (double v : values)
            sum += v;
        result = static_cast<double>(sum / values.size());
        break;
    }
    case TTrendMeasure::Minimum:
        result = *lo;
        break;
    case TTrendMeasure::Maximum:
        result = *hi;
        break;
    case TTrendMeasure::PeakToPeak:
        result = *hi - *lo;
        break;
    }
    return true;
}

QString Trender_FormatPeriod(TDateTime t1, TDateTime t2)
{
    // Rounding once, before splitting, lets the carry run through: 59.9996 s becomes 00:01:00:000.
    const long long ms = std::llround(std::fabs(t2 - t1) * 86400000.0);
    const long long h = ms / 3600000;
    const long long m = ms / 60000 % 60;
    const long long s = ms / 1000 % 60;
    const long long z = ms % 1000;
    // Periods of a day or more keep counting hours (the time-of-day format would wrap them).
    return QString::asprintf("%02lld:%02lld:%02lld:%03lld", h, m, s, z);
}

int Trender_PlaybackInterval(int speed)
{
    // Speed 1 gives 500 ms and speed 20 gives 25 ms.
    return static_cast<int>(std::lround(525.0 - 25.0 * speed));
}

TDateTime Trender_PlaybackBarStart(TDateTime homeMin, TDateTime lastRowTime, int rowCount, int position)
{
    if (rowCount <= 0)
        return homeMin;
    // Position 0 is homeMin and position rowCount is lastRowTime.
    return homeMin + (lastRowTime - homeMin) / rowCount * position;
}

QString Trender_StaleLabelText(const QString &text, bool stale)
{
    const bool marked = text.endsWith(TrendStaleMark);
    // Comparing first keeps repeated calls from adding the mark twice.
    if (stale == marked)
        return text;
    return stale ? text + TrendStaleMark : text.chopped(TrendStaleMark.size());
}
