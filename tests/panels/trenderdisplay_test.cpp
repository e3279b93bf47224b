// The trend window's display rules without a window: time base, the value
// axis that widens, percentages turned back into values, measurement,
// playback timing and the decimated drawing of many points.
#include "panels/trendchart.h"
#include "panels/trenderdisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the time base table: the item and knob that go in, and the span in days and two
// labels expected back. Item 0 at full knob gives 0.00011574 days, which is 0.00011574 × 86400 =
// 10 s.
struct TimeBaseCase
{
    int Item;
    int Knob;
    double Span;
    const char *SpanLabel;
    // Expected smallest step, which is the span at knob 1 in the label's unit and so does not
    // follow the knob. Item 19 spans 24 hr at full knob and gives 0.24 at both knob 100 and knob
    // 1.
    const char *MinLabel;
};

class TimeBaseTable : public ::testing::TestWithParam<TimeBaseCase>
{
};

TEST_P(TimeBaseTable, SpanAndLabels)
{
    // The number format is shared by the whole process and the labels read it, so each case first
    // puts back the default with its decimal point.
    KelShared_NumberFormat() = KelNumberFormat{};
    const TimeBaseCase &c = GetParam();
    const TTrendTimeBaseView view = Trender_TimeBase(c.Item, c.Knob);
    EXPECT_NEAR(view.Span, c.Span, 1e-12);
    EXPECT_EQ(view.SpanLabel, QString::fromLatin1(c.SpanLabel));
    EXPECT_EQ(view.MinLabel, QString::fromLatin1(c.MinLabel));
}

// The spans are the stored day values times knob/100, never computed from the item texts.
INSTANTIATE_TEST_SUITE_P(
    Trender, TimeBaseTable,
    ::testing::Values(TimeBaseCase{-1, 50, 0.000034722, "", ""},              // nothing selected
                      TimeBaseCase{0, 100, 0.00011574, "10.00 s", "0.10"},
                      TimeBaseCase{1, 50, 0.00011574, "10.00 s", "0.20"},     // the defaults
                      TimeBaseCase{2, 100, 0.00034722, "30.00 s", "0.30"},
                      TimeBaseCase{3, 50, 0.00034722, "0.50 min", "0.01"},    // "1 min" at 50
                      TimeBaseCase{5, 100, 0.00208332, "3.00 min", "0.03"},
                      TimeBaseCase{12, 100, 0.034722, "50.00 min", "0.50"},
                      TimeBaseCase{13, 1, 0.000416664, "0.01 hr", "0.01"},
                      TimeBaseCase{18, 100, 0.416664, "10.00 hr", "0.10"},
                      TimeBaseCase{19, 100, 0.9999936, "24.00 hr", "0.24"},
                      TimeBaseCase{19, 1, 0.009999936, "0.24 hr", "0.24"},
                      TimeBaseCase{20, 50, 0.000034722, "", ""}));            // beyond the table

TEST(TrenderTimeBase, EveryItemKeepsItsStoredSpanAtFullKnob)
{
    // At knob 100 the factor is one, so the span must match the stored value. Looping over the
    // table also covers entries added later.
    for (int i = 0; i < TREND_TIMEBASE_COUNT; ++i)
        EXPECT_DOUBLE_EQ(Trender_TimeBase(i, 100).Span, TrendTimeBaseTable[static_cast<std::size_t>(i)].Span) << i;
}

TEST(TrenderTimeBase, LabelsUseTheLocaleDecimalSeparator)
{
    KelShared_NumberFormat() = KelNumberFormat{QChar(u','), QChar(u'.')};
    // EXPECT rather than ASSERT lets the test run on after a mismatch, so the shared format is
    // still restored on the next line.
    EXPECT_EQ(Trender_TimeBase(3, 50).SpanLabel, QStringLiteral("0,50 min"));
    KelShared_NumberFormat() = KelNumberFormat{};
}

// ---- Value axis ---------------------------------------------------------------------------

TTrendYBanks percentFrame(bool symmetric = false)
{
    TTrendYBanks banks;
    TTrendYOptions options;
    options.Symmetric = symmetric;
    double min = 0, max = 0;
    // The reset call writes the frame into the banks, 0..120 or -120..120 when symmetric. The two
    // limits it also returns are dropped, because each test starts its own axis variables.
    Trender_YAxisRange(banks, options, true, min, max);
    return banks;
}

// One percentage fed to a fresh 0..120 frame, with the switches that decide whether the axis may
// follow it and the limits expected afterwards.
struct WidenCase
{
    const char *Name;
    bool MaxAdjust;
    bool MinAdjust;
    bool AutoScale;
    double Value; // percent
    double AxisMin;
    double AxisMax;
};

class WidenTable : public ::testing::TestWithParam<WidenCase>
{
};

// Runs the steps in the order they depend on: the bank takes the value first, then the axis takes
// its limits from the bank as far as the options allow.
TEST_P(WidenTable, AxisAfterOnePercentage)
{
    const WidenCase &c = GetParam();
    TTrendYBanks banks = percentFrame();
    TTrendYOptions options;
    options.AutoScale = c.AutoScale;
    options.MaxAdjust = c.MaxAdjust;
    options.MinAdjust = c.MinAdjust;
    // One minor tick of 0..120 with 7 major and 4 minor ticks: 120 / 6 / 5 = 4.
    const double minor = Trender_MinorRange(banks, 6, 7, 4);
    EXPECT_DOUBLE_EQ(minor, 4.0);
    // A value outside the bank moves that limit to the value plus one minor tick beyond it: 130
    // gives 130 + 4 = 134, and -30 gives -30 - 4 = -34.
    Trender_WidenBank(banks, 6, c.Value, minor);
    double axisMin = 0.0, axisMax = 120.0;
    Trender_WidenAxis(banks, 6, options, axisMin, axisMax);
    // With the reset argument false the widened bank is kept. The limits checked below are those
    // left after both calls, so this one must not undo the widening or let a locked limit move.
    Trender_YAxisRange(banks, options, false, axisMin, axisMax);
    EXPECT_DOUBLE_EQ(axisMin, c.AxisMin) << c.Name;
    EXPECT_DOUBLE_EQ(axisMax, c.AxisMax) << c.Name;
}

// Each limit needs its own adjust switch and automatic scaling as well. The fourth case sets both
// adjust switches and still expects 0..120, because automatic scaling is off.
INSTANTIATE_TEST_SUITE_P(
    Trender, WidenTable,
    ::testing::Values(WidenCase{"130% widens the maximum by one minor tick", true, false, true, 130.0, 0.0, 134.0},
                      WidenCase{"inside the frame nothing moves", true, false, true, 50.0, 0.0, 120.0},
                      WidenCase{"maximum adjust off keeps 120", false, false, true, 130.0, 0.0, 120.0},
                      WidenCase{"automatic scaling off keeps 120", true, true, false, 130.0, 0.0, 120.0},
                      WidenCase{"minimum adjust widens below 0", true, true, true, -30.0, -34.0, 120.0},
                      WidenCase{"minimum adjust off keeps 0", true, false, true, -30.0, 0.0, 120.0}));

TEST(TrenderYAxis, TheAxisOnlyWidensDuringARun)
{
    TTrendYBanks banks = percentFrame();
    // The default options must have automatic scaling and maximum adjust switched on, or the 134
    // expected below would not be reached.
    TTrendYOptions options;
    double axisMin = 0.0, axisMax = 120.0;
    // Only 130 lies outside the frame. 90 and 10 follow to show that smaller values do not pull
    // the maximum back from 134.
    for (double v : {130.0, 90.0, 10.0}) {
        Trender_WidenBank(banks, 6, v, Trender_MinorRange(banks, 6, 7, 4));
        Trender_WidenAxis(banks, 6, options, axisMin, axisMax);
    }
    EXPECT_DOUBLE_EQ(axisMax, 134.0);
    EXPECT_DOUBLE_EQ(axisMin, 0.0);
}

TEST(TrenderYAxis, ResetGivesThePercentageFrame)
{
    TTrendYBanks banks;
    // Stale limits from an earlier run, so that the zeros expected after the reset cannot simply
    // be the initial values.
    banks.Max[0] = 55.0;
    banks.Min[0] = -3.0;
    TTrendYOptions options;
    options.Symmetric = true;
    double min = 0, max = 0;
    Trender_YAxisRange(banks, options, true, min, max);
    EXPECT_DOUBLE_EQ(min, -120.0);
    EXPECT_DOUBLE_EQ(max, 120.0);
    // The bank must hold the same frame as the axis, since later values are compared with the bank
    // to decide whether to widen.
    EXPECT_DOUBLE_EQ(banks.Max[6], 120.0);
    EXPECT_DOUBLE_EQ(banks.Min[6], -120.0);
    EXPECT_DOUBLE_EQ(banks.Max[0], 0.0); // the actual-value bank starts again
    EXPECT_DOUBLE_EQ(banks.Min[0], 0.0);
}

TEST(TrenderYAxis, ActualValuesTakeTheirBankOnlyWithAutomaticScaling)
{
    TTrendYBanks banks = percentFrame();
    banks.Max[0] = 61.5;
    banks.Min[0] = -2.0;
    TTrendYOptions options;
    options.ActualValues = true;
    // Needed for the -2.0 to reach the axis, since the minimum stays put while its adjust switch
    // is off.
    options.MinAdjust = true;
    double min = 0, max = 0;
    // The reset argument has to be false here, because a reset would clear bank 0 and lose the
    // limits set above.
    Trender_YAxisRange(banks, options, false, min, max);
    EXPECT_DOUBLE_EQ(max, 61.5);
    EXPECT_DOUBLE_EQ(min, -2.0);
    // Without automatic scaling the axis keeps the percentage bank's limits.
    options.AutoScale = false;
    // The variables still hold -2.0 and 61.5 from the previous call, so the expected 0 and 120
    // show that both limits are written again.
    Trender_YAxisRange(banks, options, false, min, max);
    EXPECT_DOUBLE_EQ(max, 120.0);
    EXPECT_DOUBLE_EQ(min, 0.0);
}

TEST(TrenderYAxis, AValueOfTheHiddenBankLeavesTheAxis)
{
    TTrendYBanks banks = percentFrame();
    TTrendYOptions options; // percentages on the axis
    Trender_WidenBank(banks, 0, 500.0, 0.0);
    double min = 0.0, max = 120.0;
    // Bank 0 holds actual values while the options show percentages, so its 500 must not reach the
    // axis, and the false result reports that nothing changed.
    EXPECT_FALSE(Trender_WidenAxis(banks, 0, options, min, max));
    EXPECT_DOUBLE_EQ(max, 120.0);
}

// ---- Percentages back to values ----------------------------------------------------------------

struct InverseCase
{
    // An ordinary range scales by maximum minus minimum, a symmetric one by the maximum alone:
    // -50% of -400..400 is -50 × 400 / 100 = -200, not -400. An empty range gives 0, even for
    // 5..5.
    double Percent, Minimum, Maximum, Value;
};

class CursorInverseTable : public ::testing::TestWithParam<InverseCase>
{
};

TEST_P(CursorInverseTable, PercentToValue)
{
    const InverseCase &c = GetParam();
    EXPECT_NEAR(Trender_PercentToValue(c.Percent, c.Minimum, c.Maximum), c.Value, 1e-9);
}

// The percentage was made without subtracting the minimum, and the inverse keeps that.
INSTANTIATE_TEST_SUITE_P(Trender, CursorInverseTable,
                         ::testing::Values(InverseCase{50.0, 0.0, 60.0, 30.0},      // 0..60
                                           InverseCase{100.0, 20.0, 60.0, 40.0},    // 20..60: p × 40 / 100
                                           InverseCase{12.0, -100.0, 100.0, 12.0},  // symmetric
                                           InverseCase{-50.0, -400.0, 400.0, -200.0},
                                           InverseCase{30.0, 0.0, 0.0, 0.0},         // no range
                                           InverseCase{30.0, 5.0, 5.0, 0.0}));

// ---- Measurement -------------------------------------------------------------------------------

TEST(TrenderMeasure, KnownSeries)
{
    // The sum is 15.5 over 5 values, so the mean is 3.1, and peak to peak is 7.5 - (-1.0) = 8.5.
    // Both extremes lie inside the series, so checking only its ends would not find them.
    const std::vector<double> series{2.0, 4.0, -1.0, 7.5, 3.0};
    double r = 0;
    // ASSERT stops the test if the call fails, since r is reused and would otherwise be compared
    // with an old result.
    ASSERT_TRUE(Trender_Measure(TTrendMeasure::Mean, series, r));
    EXPECT_DOUBLE_EQ(r, 3.1);
    ASSERT_TRUE(Trender_Measure(TTrendMeasure::Minimum, series, r));
    EXPECT_DOUBLE_EQ(r, -1.0);
    ASSERT_TRUE(Trender_Measure(TTrendMeasure::Maximum, series, r));
    EXPECT_DOUBLE_EQ(r, 7.5);
    ASSERT_TRUE(Trender_Measure(TTrendMeasure::PeakToPeak, series, r));
    EXPECT_DOUBLE_EQ(r, 8.5);
    // An empty series has no result, and the function says so by returning false.
    EXPECT_FALSE(Trender_Measure(TTrendMeasure::Mean, {}, r));
}

TEST(TrenderMeasure, PeriodText)
{
    // Times are in days, so seconds are scaled by TREND_ONE_SECOND. Near 45000 a double resolves
    // about 0.6 µs, so a difference can land just under a whole millisecond and the text has to
    // round it.
    const TDateTime t1 = 45000.5;
    EXPECT_EQ(Trender_FormatPeriod(t1, t1 + 83.25 * TREND_ONE_SECOND), QStringLiteral("00:01:23:250"));
    // The ends are given in reverse, and the period still comes out positive.
    EXPECT_EQ(Trender_FormatPeriod(t1 + 2.0 * TREND_ONE_SECOND, t1), QStringLiteral("00:00:02:000"));
    // A period of more than a day keeps counting hours.
    EXPECT_EQ(Trender_FormatPeriod(t1, t1 + 1.5), QStringLiteral("36:00:00:000"));
}

// ---- Playback ----------------------------------------------------------------------------------

TEST(TrenderPlayback, IntervalPerSpeed)
{
    // The interval falls by 25 ms per speed step, 525 - 25 × speed: speed 10 gives 525 - 250 = 275
    // ms, and speed 20 still leaves 25 ms.
    const std::pair<int, int> cases[] = {{1, 500}, {2, 475}, {10, 275}, {19, 50}, {20, 25}};
    for (auto [speed, ms] : cases)
        EXPECT_EQ(Trender_PlaybackInterval(speed), ms) << speed;
}

TEST(TrenderPlayback, SlideBarIsLinearInTimeNotInRows)
{
    // 10 rows: 9 rows in the first 9 seconds, then the last one an hour later.
    const TDateTime home = 45000.25;
    const TDateTime last = home + 3609 * TREND_ONE_SECOND;
    const int rows = 10;
    // Position 5 of 10 is half-way in time (about 30 minutes in), not at row 5 (5 s in).
    EXPECT_NEAR(Trender_PlaybackBarStart(home, last, rows, 5), home + 1804.5 * TREND_ONE_SECOND, 1e-9);
    // The last position must land on the last time itself. The tolerance is smaller than the
    // spacing of doubles near 45000, so this in effect asks for equality.
    EXPECT_NEAR(Trender_PlaybackBarStart(home, last, rows, rows), last, 1e-12);
    // With no rows there is nothing to divide the position by, so the bar stays at the start.
    EXPECT_DOUBLE_EQ(Trender_PlaybackBarStart(home, last, 0, 3), home);
}

// ---- Drawing many points -------------------------------------------------------------------------

TEST(TrendChartDecimate, FewPointsPassUnchanged)
{
    const std::vector<double> t{1.0, 2.0, 3.0};
    const std::vector<double> v{5.0, 6.0, 7.0};
    std::vector<double> ot, ov;
    Trend_DecimateChannel(t, v, true, 0.0, 4.0, 100, ot, ov);
    EXPECT_EQ(ot, t);
    EXPECT_EQ(ov, v);
}

TEST(TrendChartDecimate, ASpikeSurvivesAndPointsShrinkToTheColumns)
{
    std::vector<double> t, v;
    for (int i = 0; i < 100000; ++i) {
        t.push_back(i);
        // Two single-point outliers, one up and one down. A column covers about 500 points here,
        // so taking every n-th point or an average would lose them.
        v.push_back(i == 54321 ? 1000.0 : (i == 777 ? -50.0 : 1.0));
    }
    std::vector<double> ot, ov;
    Trend_DecimateChannel(t, v, true, 0.0, 99999.0, 200, ot, ov);
    // Allows up to three points per column, with two columns to spare beyond the 200 asked for:
    // 606 points instead of 100000.
    EXPECT_LE(ot.size(), 3u * 202u);
    EXPECT_TRUE(std::find(ov.begin(), ov.end(), 1000.0) != ov.end());
    EXPECT_TRUE(std::find(ov.begin(), ov.end(), -50.0) != ov.end());
    // Points kept from one column must stay in time order, or the drawn line would run backwards.
    EXPECT_TRUE(std::is_sorted(ot.begin(), ot.end()));
}

TEST(TrendChartDecimate, AGapBreaksTheLine)
{
    std::vector<double> t, v;
    for (int i = 0; i < 10000; ++i) {
        t.push_back(i);
        // The gap is 100 points long, about one column wide at 100 columns for 10000 points.
        v.push_back(i >= 5000 && i < 5100 ? std::numeric_limits<double>::quiet_NaN() : 2.0);
    }
    std::vector<double> ot, ov;
    Trend_DecimateChannel(t, v, true, 0.0, 9999.0, 100, ot, ov);
    // NaN compares false with every number, so a plain minimum and maximum search would skip it
    // and the line would be drawn across the gap. At least one NaN must therefore reach the
    // output.
    EXPECT_TRUE(std::any_of(ov.begin(), ov.end(), [](double x) { return std::isnan(x); }));
}

TEST(TrendChartDecimate, OnlyTheVisibleRangeAndOneNeighbourEachSide)
{
    std::vector<double> t, v;
    for (int i = 0; i < 1000; ++i) {
        t.push_back(i);
        v.push_back(i);
    }
    std::vector<double> ot, ov;
    Trend_DecimateChannel(t, v, true, 100.0, 110.0, 1000, ot, ov);
    // Stops here if nothing came back, because front() and back() on an empty vector are
    // undefined.
    ASSERT_FALSE(ot.empty());
    // The neighbours just outside 100..110 are kept so that the line runs to both edges of the
    // plot instead of ending at the first and last visible points.
    EXPECT_DOUBLE_EQ(ot.front(), 99.0);
    EXPECT_DOUBLE_EQ(ot.back(), 111.0);
}

TEST(TrendChartTime, KeysKeepTheWallClock)
{
    const TDateTime t = Oscil_DateTimeOf(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9, 120)));
    // Goes from time to key and back before formatting, so a time zone shift or lost milliseconds
    // would show in the text.
    EXPECT_EQ(Trend_FormatTime(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"), Trend_KeyToTime(Trend_TimeToKey(t))),
              QStringLiteral("2024-03-01 14:05:09.120"));
    // The ap marker switches hh to the 12-hour clock, so 14:05 reads 02:05 with a lower-case pm.
    EXPECT_EQ(Trend_FormatTime(QStringLiteral("hh:mm:ss.zzz ap"), t), QStringLiteral("02:05:09.120 pm"));
}

} // namespace
