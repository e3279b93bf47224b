// The instrument widgets: their value models without a screen, and a few
// looks at what the painters put where.
#include "platform/widgets/gauges.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"
#include "platform/widgets/wincolor.h"

#include <qcustomplot.h>

#include <QImage>
#include <QPolygonF>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Compares channel by channel and ignores alpha. The default tolerance of 40 leaves room for
// blended edge pixels yet keeps a red of (200, 20, 20) apart from an orange of (255, 150, 0),
// whose green differs by 130.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(WinColor, LowByteIsRed)
{
    EXPECT_EQ(WinColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(WinColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(WinColor(0x00FFFF), QColor(255, 255, 0));
    EXPECT_EQ(WinColor(0x008000), QColor(0, 128, 0));
    // Three different bytes, so a swap of any two channels would show: the low byte 0xD9 is red,
    // 0xE9 green and the high byte 0xFB blue. The next line takes the same colour back to the
    // number.
    EXPECT_EQ(WinColor(0xFBE9D9), QColor(0xD9, 0xE9, 0xFB));
    EXPECT_EQ(WinColorValue(QColor(0xD9, 0xE9, 0xFB)), 0xFBE9D9u);
}

TEST(InstrumentScale, MajorTicksFallOnRoundSteps)
{
    struct Case
    {
        double minimum, maximum;
        std::vector<double> ticks;
    };
    // The third argument below, 10, bounds the number of steps in these ranges: 0..60 in fives
    // would need 12, so the step becomes 10, while 2.5..7 in halves needs only 9.
    const Case cases[] = {
        {0, 100, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {0, 60, {0, 10, 20, 30, 40, 50, 60}},
        {-50, 50, {-50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50}},
        {0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0, 800, {0, 100, 200, 300, 400, 500, 600, 700, 800}},
        {0, 0.3, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}},
        {2.5, 7, {2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7}},
        {0, 0, {0}},      // empty range: one tick, no division by zero
        {10, 5, {10}},    // reversed range
    };
    for (const Case &c : cases) {
        const auto ticks = Instrument_MajorTicks(c.minimum, c.maximum, 10);
        // Must be an ASSERT: the loop below indexes the expected ticks by the size of the computed
        // ones and would read past their end if the counts differed.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.minimum << ".." << c.maximum;
        // Compared with a tolerance because steps such as 0.05 have no exact binary form, so 3 *
        // 0.05 is not exactly 0.15.
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9) << c.minimum << ".." << c.maximum << " tick " << i;
    }
    // The decimals are those needed to write the step in full: none for 10, one for 0.5, two for
    // 0.25.
    EXPECT_EQ(Instrument_StepDecimals(10), 0);
    EXPECT_EQ(Instrument_StepDecimals(0.5), 1);
    EXPECT_EQ(Instrument_StepDecimals(0.25), 2);
}

TEST(InstrumentScale, NumbersRoundHalvesAwayFromZeroWithTheProgramsSeparator)
{
    // The separator is shared by everything that formats numbers, so it is put back at the end.
    // The checks between are EXPECTs, which do not return early and skip that.
    const QChar saved = Instrument_DecimalSeparator();
    Instrument_SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(Instrument_FormatNumber(12.345, 2), QStringLiteral("12,35"));
    // A negative value that rounds to zero loses its minus sign. Below, 2.5 gives 3, where
    // rounding to even would give 2, and NaN is written as zero.
    EXPECT_EQ(Instrument_FormatNumber(-0.04, 1), QStringLiteral("0,0"));
    EXPECT_EQ(Instrument_FormatNumber(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(Instrument_FormatNumber(NAN, 1), QStringLiteral("0,0"));
    Instrument_SetDecimalSeparator(saved);
}

// Angles are in degrees, counter-clockwise from three o'clock, and the sweep is 270 degrees: angle
// = 225 - 270 * fraction. Half-way that is 225 - 135 = 90, straight up.
TEST(AngularGaugeModel, NeedleSweepsFromLowerLeftToLowerRight)
{
    TAngularGaugeModel gauge; // 0..100
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(0), 225);
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(50), 90);
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(100), -45);
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(150), -45) << "stops at the end";
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(-5), 225);
    gauge.SetMinimum(-50);
    gauge.SetMaximum(50);
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(0), 90);
    // Minimum equal to maximum: the needle rests at the start, no NaN.
    gauge.SetMinimum(20);
    gauge.SetMaximum(20);
    EXPECT_DOUBLE_EQ(gauge.NeedleAngle(20), 225);
    // The range is still 20..20 here, so the value lies far outside it: the needle is held to the
    // scale, the stored value is not. Comparing with the formatter's own result keeps the check
    // independent of the separator.
    gauge.SetValue(123.456);
    gauge.SetValueDecimals(2);
    EXPECT_EQ(gauge.ValueText(), Instrument_FormatNumber(123.456, 2)) << "the text shows the value beyond the scale";
}

TEST(LinearGaugeModel, SectionsRunFromEndToEnd)
{
    TLinearGaugeModel gauge;
    gauge.SetPositionMin(0);
    gauge.SetPositionMax(60);
    gauge.SetSectionCount(3);
    gauge.SetSectionEnd(1, 48);
    gauge.SetSectionEnd(2, 54);
    gauge.SetSectionEnd(3, 60);
    // An end beyond the section count of 3 may be set but adds no section.
    gauge.SetSectionEnd(4, 0);
    gauge.SetSectionColor(1, Qt::green);
    gauge.SetSectionColor(2, Qt::yellow);
    gauge.SetSectionColor(3, Qt::red);
    // Setters count sections from 1, the returned vector from 0. Each section starts where the one
    // before it ends, the first at the position minimum.
    auto s = gauge.Sections();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ((std::vector<double>{s[0].From, s[0].To, s[1].To, s[2].To}), (std::vector<double>{0, 48, 54, 60}));
    EXPECT_EQ(s[1].Color, QColor(Qt::yellow));

    gauge.SetPositionMin(-60);
    // The fifth end is never set, yet the last section must still reach the position maximum, 60.
    // The fourth end, 0 until now, is replaced by 54 below.
    gauge.SetSectionCount(5);
    gauge.SetSectionEnd(1, -54);
    gauge.SetSectionEnd(2, -48);
    gauge.SetSectionEnd(3, 48);
    gauge.SetSectionEnd(4, 54);
    s = gauge.Sections();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s.front().From, -60);
    EXPECT_EQ(s[2].From, -48);
    EXPECT_EQ(s[2].To, 48);
    EXPECT_EQ(s.back().To, 60);

    // Ends beyond the range are cut to it; an empty range has no sections.
    gauge.SetSectionCount(3);
    // The first end is cut from 500 to 60. That uses up the whole range, so sections 2 and 3,
    // which end lower, have no length and are left out.
    gauge.SetSectionEnd(1, 500);
    s = gauge.Sections();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].To, 60);
    gauge.SetPositionMin(60);
    EXPECT_TRUE(gauge.Sections().empty());
    // With minimum and maximum both 60 there is no width to divide by, so the pointer's fraction
    // is 0 even for a position beyond the range.
    gauge.SetPosition(70);
    EXPECT_EQ(gauge.PointerFraction(), 0.0);
}

TEST(SlidingScaleModel, WindowIsCentredOnThePosition)
{
    TSlidingScaleModel scale;
    // The window is the position plus and minus half the span: 30 - 60 = -30 and 30 + 60 = 90.
    scale.SetSpan(120);
    scale.SetPosition(30);
    EXPECT_EQ(scale.VisibleMinimum(), -30);
    EXPECT_EQ(scale.VisibleMaximum(), 90);
    EXPECT_DOUBLE_EQ(scale.Fraction(30), 0.5);
    EXPECT_DOUBLE_EQ(scale.Fraction(90), 1.0);
    scale.SetSpan(0);
    EXPECT_DOUBLE_EQ(scale.Fraction(1000), 0.5) << "no division by an empty span";
    EXPECT_EQ(scale.MajorTicks().size(), 1u);
    // A negative span is stored as zero, so the window can never be reversed.
    scale.SetSpan(-5);
    EXPECT_EQ(scale.Span(), 0);
}

TEST(KnobModel, AnglesAndPositionsMapBothWays)
{
    TKnobModel knob;
    knob.SetRange(0, 10);
    for (double p : {0.0, 2.5, 5.0, 7.3, 10.0})
        EXPECT_NEAR(knob.PositionAtAngle(knob.AngleOfPosition(p)), p, 1e-9) << p;
    EXPECT_NEAR(knob.PositionAtAngle(90), 5.0, 1e-9) << "straight up is the middle";
    // The dead zone at the bottom goes to the nearer end.
    EXPECT_NEAR(knob.PositionAtAngle(-80), 10.0, 1e-9);
    // Straight down is -90. An angle of -100 lies to its left, on the side where the scale starts,
    // and -80 to its right, on the side where it ends.
    EXPECT_NEAR(knob.PositionAtAngle(-100), 0.0, 1e-9);
    // The result tells whether the position changed. 12 is limited to the range's end first, so
    // the position is 10 and setting 10 again reports no change.
    EXPECT_TRUE(knob.SetPosition(12));
    EXPECT_EQ(knob.Position(), 10);
    EXPECT_FALSE(knob.SetPosition(10)) << "no change";
    // A new range pulls the present position into it, here from 10 to 5. A range without width
    // puts every position at the start angle.
    knob.SetRange(5, 5);
    EXPECT_EQ(knob.Position(), 5);
    EXPECT_DOUBLE_EQ(knob.AngleOfPosition(5), TKnobModel::StartAngle);
}

TEST(Knob, SignalsChangesByTheProgramAndByTheUser)
{
    TiKnob knob;
    knob.SetRange(0, 100);
    knob.resize(120, 120);
    QSignalSpy changed(&knob, &TiKnob::PositionChanged);
    QSignalSpy pressed(&knob, &TiKnob::Pressed);
    QSignalSpy released(&knob, &TiKnob::Released);

    knob.SetPosition(42.5);
    ASSERT_EQ(changed.count(), 1);
    // takeFirst also removes the signal from the spy, so the count after the repeated call starts
    // from zero.
    EXPECT_DOUBLE_EQ(changed.takeFirst().at(0).toDouble(), 42.5) << "real positions, not whole steps";
    knob.SetPosition(42.5);
    EXPECT_EQ(changed.count(), 0) << "setting the same position is no change";

    // A drag to the top of the knob turns it to the middle.
    const QPoint top = (knob.Centre() + QPointF(0, -knob.Radius() * 0.6)).toPoint();
    // A press alone turns the knob to the angle of the mouse; no move is needed. The point is
    // rounded to whole pixels, so the angle can be slightly off 90, hence the tolerance of 1
    // around 50.
    QTest::mousePress(&knob, Qt::LeftButton, {}, top);
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, top);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_NEAR(knob.Position(), 50.0, 1.0);
    EXPECT_GE(changed.count(), 1);

    // The mouse may have caused several signals; they are dropped so that the key press can be
    // counted alone. One key press moves by one step, from about 50 to about 50.5.
    changed.clear();
    knob.SetStep(0.5);
    QTest::keyClick(&knob, Qt::Key_Up);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_NEAR(knob.Position(), 50.5, 1.0);
}

TEST(SevenSegmentModel, RealValuesKeepTheirPrecision)
{
    struct Case
    {
        int precision;
        double value;
        const char *shown;
        std::int64_t digits;
    };
    // The digits are the value times ten to the precision, rounded with halves away from zero:
    // -3.25 at precision 1 is -32.5 and becomes -33. The point takes no digit place but a minus
    // sign does, so four digits hold at most 9999 and at least -999, and larger values stop there.
    // Unused places are blank, except for a zero before the point.
    const Case cases[] = {
        {1, 100.0, "100.0", 1000},  {1, 12.34, " 12.3", 123},   {2, 99.99, "99.99", 9999},
        {2, 0.5, " 0.50", 50},      {1, -3.25, " -3.3", -33},   {0, 12.5, "  13", 13},
        {1, 123456.0, "999.9", 9999}, {1, -500, "-99.9", -999}, {1, NAN, "  0.0", 0},
    };
    for (const Case &c : cases) {
        TSevenSegmentModel model;
        model.SetDigitCount(4);
        model.SetPrecision(c.precision);
        model.SetRealValue(c.value);
        EXPECT_EQ(model.DisplayText(), QString::fromLatin1(c.shown)) << c.value << " p" << c.precision;
        EXPECT_EQ(model.Value(), c.digits) << c.value;
    }
    // A precision change re-reads the real value.
    TSevenSegmentModel model;
    model.SetDigitCount(5);
    // The real value is set before the precision on purpose: the model has to keep 23.456 itself,
    // as digits already rounded to fewer places could not give 23.46.
    model.SetRealValue(23.456);
    model.SetPrecision(2);
    EXPECT_EQ(model.DisplayText(), QStringLiteral(" 23.46"));
    // Index 2 is the digit 3, which has the two decimals after it.
    EXPECT_TRUE(model.DecimalPoint(2));
    EXPECT_FALSE(model.DecimalPoint(3));
}

TEST(StripChartModel, WindowScrollsWithTimeAndOldPointsGo)
{
    TStripChartModel chart;
    // Times are in days, so one second is 1/86400.
    const double day0 = 45000.0;
    const double second = 1.0 / 86400;
    chart.SetXRange(day0, day0 + 10 * second);
    // The last point falls exactly on the window's maximum, which still counts as inside.
    for (int s = 0; s <= 10; ++s)
        chart.AddPoint(0, day0 + s * second, s);
    EXPECT_DOUBLE_EQ(chart.XMinimum(), day0) << "inside the window: no scrolling";
    // A point past the right edge becomes the new maximum: the window moves from 0..10 s to 5..15
    // s.
    chart.AddPoint(0, day0 + 15 * second, 15);
    EXPECT_NEAR(chart.XMaximum(), day0 + 15 * second, 1e-9);
    EXPECT_NEAR(chart.XSpan(), 10 * second, 1e-9) << "the span stays";
    // Afterwards the window is 30..40 s and the history starts one span earlier, so points before
    // 20 s must be gone.
    for (int s = 16; s <= 40; ++s)
        chart.AddPoint(0, day0 + s * second, s);
    // Kept: one span of history before the window.
    EXPECT_GE(chart.Points(0).front().Time, chart.XMinimum() - chart.XSpan() - 1e-12);
    EXPECT_EQ(chart.Points(0).back().Value, 40);
    chart.AddPoint(0, day0 + 41 * second, NAN);
    chart.AddPoint(3, day0 + 41 * second, 1);
    EXPECT_EQ(chart.Points(0).back().Value, 40) << "no NaN points, no unknown channels";
    chart.SetXRange(day0, day0); // zero span: still no division anywhere
    chart.AddPoint(0, day0 + 50 * second, 1);
    EXPECT_EQ(chart.XSpan(), 0);
}

TEST(StripChart, DrawsOnceAtTheEndOfAnUpdate)
{
    TiStripChart chart;
    chart.resize(300, 200);
    chart.show();
    const double t0 = 45000.25;
    // 3.4722E-5 days is about 3 seconds. The points added below lie about 0.9 and 1.7 seconds in,
    // so the window does not scroll and its lower end can be checked against t0.
    chart.SetXRange(t0, t0 + 3.4722E-5);
    chart.SetYRange(0, 60);
    chart.SetChannelColor(0, WinColor(wincolor::Red));
    chart.BeginUpdate();
    chart.AddPoint(0, t0 + 1e-5, 20);
    chart.AddPoint(0, t0 + 2e-5, 30);
    EXPECT_EQ(chart.Plot()->graph(0)->dataCount(), 0) << "nothing handed over inside the update";
    chart.EndUpdate();
    EXPECT_EQ(chart.Plot()->graph(0)->dataCount(), 2);
    EXPECT_EQ(chart.ChannelColor(0), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(chart.Plot()->yAxis->range().upper, 60);
    EXPECT_NEAR(chart.Plot()->xAxis->range().lower, StripChart_DateTimeToKey(t0), 1e-3);
    // The way to an axis key and back must keep the time to 1e-9 days, about 0.09 milliseconds.
    EXPECT_NEAR(StripChart_KeyToDateTime(StripChart_DateTimeToKey(t0)), t0, 1e-9);
    chart.SetXAxisTitle(QStringLiteral("Time Span: 3 sec"));
    EXPECT_EQ(chart.XAxisTitle(), QStringLiteral("Time Span: 3 sec"));
}

TEST(AngularGauge, NeedlesPointAtValueAndMaxHold)
{
    TiAngularGauge gauge;
    gauge.resize(240, 240);
    // On 0..60 the value 15 stands at 157.5 degrees and the max-hold 45 at 22.5, so the two
    // needles are well apart, with 30 straight up between them.
    gauge.SetMaximum(60);
    gauge.SetValue(15);
    gauge.SetMaxHold(45);
    const QImage image = gauge.grab().toImage();
    // Half-way along each needle: the value needle red, the max-hold needle orange.
    const auto along = [&](double value) {
        const QPointF c = gauge.Centre();
        return (c + (gauge.NeedleTip(value) - c) * 0.5).toPoint();
    };
    EXPECT_TRUE(near(image.pixelColor(along(15)), QColor(200, 20, 20))) << image.pixelColor(along(15)).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(along(45)), QColor(255, 150, 0))) << image.pixelColor(along(45)).name().toStdString();
    // A counter-check: between the needles there is no red, so the first check cannot pass just
    // because the whole face is red.
    EXPECT_FALSE(near(image.pixelColor(along(30)), QColor(200, 20, 20)));
}

// Ranges and sizes of the angular gauge that its numbers must be laid out for.
struct GaugeCase
{
    double minimum, maximum;
    int side;
};
// Negative and four-digit numbers, decimals and small faces strain the layout in different ways.
// 10..60 does not contain 0, so there the needle rests at the scale's start.
const GaugeCase GaugeCases[] = {{0, 100, 240}, {0, 300, 260}, {0, 2000, 220}, {-50, 50, 240},
                                {-1000, 1000, 180}, {0, 0.5, 240}, {0, 10, 150}, {10, 60, 240}};

// A gauge of each case, at rest.
void forEachGauge(const std::function<void(TiAngularGauge &)> &check)
{
    for (const GaugeCase &c : GaugeCases) {
        // The checks report only the tick; this adds the range and size of the gauge to each
        // failure.
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.side << " px");
        TiAngularGauge gauge;
        gauge.resize(c.side, c.side);
        gauge.SetMinimum(c.minimum);
        gauge.SetMaximum(c.maximum);
        gauge.SetValue(0);
        check(gauge);
    }
}

// The scale's numbers, the two ends included, stay clear of the value's window
// whatever the range and the size of the gauge.
TEST(AngularGauge, TheValueWindowCoversNoScaleNumber)
{
    forEachGauge([](TiAngularGauge &gauge) {
        const QRectF window = gauge.ValueWindow();
        for (double tick : gauge.Model().MajorTicks())
            EXPECT_FALSE(gauge.TickLabelRect(tick).intersects(window)) << tick;
        // Inside the face.
        const QPointF corner = window.bottomRight() - gauge.Centre();
        // The distance of the window's corner from the centre must stay below 92% of the radius,
        // which is 92 px for a radius of 100.
        EXPECT_LT(std::hypot(corner.x(), corner.y()), gauge.Radius() * 0.92);
    });
}

// The needle at rest (value 0, or the scale's end nearest to it) covers no
// number of the scale, and the numbers do not cover each other.
TEST(AngularGauge, TheNeedleAtRestCoversNoScaleNumber)
{
    forEachGauge([](TiAngularGauge &gauge) {
        // The needle as it is drawn: from its tail through the hub to its tip,
        // as wide as its base.
        const QPointF centre = gauge.Centre();
        const QPointF tip = gauge.NeedleTip(0);
        const QPointF along = (tip - centre) / std::hypot(tip.x() - centre.x(), tip.y() - centre.y());
        // The unit vector along the needle turned by a quarter: (x, y) becomes (-y, x). Half the
        // needle's width along it, to either side, gives the polygon's corners.
        const QPointF across(-along.y(), along.x());
        const double half = gauge.Radius() * 0.045;
        QPolygonF needle({centre + across * half, tip + across * half, tip - across * half, centre - across * half});
        const std::vector<double> ticks = gauge.Model().MajorTicks();
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const QRectF label = gauge.TickLabelRect(ticks[i]);
            EXPECT_FALSE(needle.intersects(QPolygonF(label))) << ticks[i];
            // Starting at i + 1 checks each pair once and never a label against itself, which
            // would always intersect.
            for (std::size_t j = i + 1; j < ticks.size(); ++j)
                EXPECT_FALSE(label.intersects(gauge.TickLabelRect(ticks[j]))) << ticks[i] << " and " << ticks[j];
        }
    });
}

// The sliding scale shows its numbers whole: a number at the window's edge
// is left out rather than cut, and the pointer's line covers none, wherever
// the scale stands.
TEST(SlidingScale, ShowsOnlyWholeNumbers)
{
    for (const double span : {200.0, 100.0, 20.0, 2000.0})
        for (const double position : {0.0, 3.0, 50.0, -37.5}) {
            SCOPED_TRACE(testing::Message() << "span " << span << " at " << position);
            TiSlidingScale scale;
            scale.resize(240, 90);
            scale.SetSpan(span);
            scale.SetPosition(position);
            const QRectF window = scale.ScaleWindow();
            int shown = 0;
            for (double tick : scale.Model().MajorTicks()) {
                const QRectF label = scale.TickLabelRect(tick);
                // An empty rectangle is how the scale says that it leaves this number out.
                if (label.isEmpty())
                    continue;
                ++shown;
                EXPECT_TRUE(window.contains(label)) << tick;
                // Nor under the pointer's line.
                const QLineF pointer = scale.PointerLine();
                // A vertical line makes a rectangle without width, and QRectF reports no
                // intersection for such a one. Widening it by 1.5 px on both sides makes the check
                // below meaningful; normalized() allows for either order of the end points.
                const QRectF line = QRectF(pointer.p1(), pointer.p2()).normalized().adjusted(-1.5, 0, 1.5, 0);
                EXPECT_FALSE(label.intersects(line)) << tick;
                const QString text = Instrument_FormatNumber(tick, 0);
                // Guards against a label rectangle too small for its text, which would pass the
                // checks above. Half the width in the widget's font leaves room for a smaller font
                // on the scale.
                EXPECT_GE(label.width(), QFontMetricsF(scale.font()).horizontalAdvance(text) * 0.5) << tick;
            }
            // Without this, a scale that left out all its numbers would pass.
            EXPECT_GE(shown, 3);
        }
}

TEST(LinearGauge, SectionsArePaintedInTheirColours)
{
    TiLinearGauge gauge;
    gauge.resize(120, 240);
    gauge.SetPositionMax(100);
    gauge.SetSectionCount(3);
    gauge.SetSectionEnd(1, 80);
    gauge.SetSectionEnd(2, 90);
    gauge.SetSectionColor(1, WinColor(wincolor::Green));
    gauge.SetSectionColor(2, WinColor(wincolor::Yellow));
    gauge.SetSectionColor(3, WinColor(wincolor::Red));
    // Keeps the pointer near the low end, away from the heights sampled below. Those lie inside
    // the sections 0..80, 80..90 and 90..100, clear of their borders, so the colours can be
    // compared exactly.
    gauge.SetPosition(10);
    const QImage image = gauge.grab().toImage();
    const int x = int(gauge.ScaleRect().center().x());
    EXPECT_EQ(image.pixelColor(x, int(gauge.ValueY(40))), WinColor(wincolor::Green));
    EXPECT_EQ(image.pixelColor(x, int(gauge.ValueY(85))), WinColor(wincolor::Yellow));
    EXPECT_EQ(image.pixelColor(x, int(gauge.ValueY(95))), WinColor(wincolor::Red));
}

TEST(Switch, TogglesByClickAndSignalsProgramChanges)
{
    TiSwitch sw(QStringLiteral("S1 - Forward"));
    // The switch is never shown, so no layout gives it a size; the click position below depends on
    // its height.
    sw.resize(sw.sizeHint());
    QSignalSpy toggled(&sw, &TiSwitch::Toggled);
    QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(8, sw.height() / 2));
    EXPECT_TRUE(sw.Active());
    sw.SetActive(false);
    // The second call changes nothing and must not signal: the two signals are the click's and the
    // first call's, the latter carrying false.
    sw.SetActive(false);
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
}

TEST(AnalogDisplay, ShowsTheValueWithPrecisionAndUnits)
{
    TiAnalogDisplay display;
    display.SetPrecision(2);
    display.SetValue(47.126);
    display.SetUnitsText(QStringLiteral(" Hz"));
    // 47.126 is rounded to 47.13 for display, and the units follow as given, with their own
    // leading space.
    EXPECT_EQ(display.Text(), Instrument_FormatNumber(47.13, 2) + QStringLiteral(" Hz"));
    TiLed led;
    led.SetActiveColor(Qt::red);
    EXPECT_NE(led.ShownColor(), QColor(Qt::red));
    led.SetActive(true);
    EXPECT_EQ(led.ShownColor(), QColor(Qt::red));
}

} // namespace
