// The meters of the monitor panel: the scale rules as tables, and what one
// shown value does to every widget of a meter.
#include "panels/monitormeters.h"

#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"
#include "platform/widgets/wincolor.h"

#include <qcustomplot.h>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The widgets of one meter, owned by a parent widget that is never shown.
struct MeterFixture
{
    // The digits and the LED bar are children of LedPanel, not of owner, so showing or hiding that
    // panel takes both along. Five digit places are what later turns 37.5 with two decimals into "
    // 37.50": one blank and four figures, the point taking no place of its own.
    MeterFixture()
    {
        m.ReadOut = new TiAnalogDisplay(&owner);
        m.UnitLabel = new QLabel(&owner);
        m.Gauge = new TiAngularGauge(&owner);
        m.ResetMax = new QPushButton(&owner);
        m.Sliding = new TiSlidingScale(&owner);
        m.LedPanel = new QWidget(&owner);
        m.Digits = new TiSevenSegment(m.LedPanel);
        m.Digits->Model().SetDigitCount(5);
        m.LedBar = new TiLedBar(m.LedPanel);
        m.Chart = new TiStripChart(&owner);
        m.Linear = new TiLinearGauge(&owner);
    }
    // Deletes its child widgets when it is destroyed, so the fixture needs no destructor and m
    // merely refers to them.
    QWidget owner;
    TMeterWidgets m;
};

// Prepared values as Monitor_PrepareSignalScale leaves them.
void prepare(double minimum, double maximum, int decimals, double value)
{
    // These are globals that Monitor_ShowMeterValue reads and may also change, so a test calls
    // prepare again before each further pass.
    MeterMinimum = minimum;
    MeterMaximum = maximum;
    MeterDecimals = decimals;
    // Currency counts ten-thousandths and the conversion drops the fraction, so half a unit is
    // added away from zero first: 37.5 becomes 375000.5 and is kept as 375000. Adding +0.5 to a
    // negative value would round it the wrong way.
    MeterValue = Currency(value * CURRENCY_ONE + (value < 0 ? -0.5 : 0.5));
    // A filled text marks the value as present; the test with an empty text clears it after this
    // call.
    MeterValueText = QString::number(value);
}

// The manual scales and time spans are globals shared by all tests of the program, so they are set
// to the same state before and after each test: full scale 100.0, manual scaling off. The prepared
// Meter values are not reset here.
class MonitorMeters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ManualScale.fill(100 * CURRENCY_ONE);
        ManualScaleActive.fill(false);
        // An index into MonitorSpanTable, not a number of seconds or days.
        MeterTimeSpan.fill(2);
    }
    void TearDown() override { SetUp(); }
};

// The rows agree with rounding to a whole number first, halves to the even one, and then going up
// to the next ten: 60.5 becomes 60 and stays there, while 61 goes to 70. Exactly 0 stands apart
// and gives 10, but 0.3 rounds to 0 and gives a full scale of 0.
TEST_F(MonitorMeters, AutomaticFullScale)
{
    struct Case
    {
        double maximum;
        double full;
    };
    const Case cases[] = {
        {87, 90},    {100, 100}, {100.4, 100}, {0, 10}, {0.3, 0}, {60, 60},   {60.5, 60},  {61, 70},
        {5, 10},     {14.5, 20}, {15.5, 20},   {25.5, 30}, {800, 800}, {-15, -10}, {9.6, 10},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Monitor_AutomaticFullScale(c.maximum), c.full) << c.maximum;
}

TEST_F(MonitorMeters, LinearGaugeSectionsFollowTheSignOfTheMinimum)
{
    // From 0 to 60 the first two sections end at 80 and 90 percent of the width, 48 and 54, and
    // the third at the maximum itself.
    const TMeterSections positive = Monitor_LinearGaugeSections(0, 60);
    EXPECT_EQ(positive.Count, 3);
    // Whole arrays are compared, so the filler counts too: the unused fourth end is 0 and the two
    // unused colours repeat the last one.
    EXPECT_EQ(positive.Ends, (std::array<double, 4>{48, 54, 60, 0}));
    EXPECT_EQ(positive.Colours,
              (std::array<std::uint32_t, 5>{0x008000, 0x00FFFF, 0x0000FF, 0x0000FF, 0x0000FF}));
    // The ends are fractions of the width, not offsets from the minimum.
    EXPECT_EQ(Monitor_LinearGaugeSections(10, 110).Ends, (std::array<double, 4>{80, 90, 110, 0}));

    // Four ends separate five sections. They lie at 80 and 90 percent of 50 on either side of
    // zero, so the warning colours appear at both ends of the scale.
    const TMeterSections negative = Monitor_LinearGaugeSections(-50, 50);
    EXPECT_EQ(negative.Count, 5);
    EXPECT_EQ(negative.Ends, (std::array<double, 4>{-45, -40, 40, 45}));
    EXPECT_EQ(negative.Colours,
              (std::array<std::uint32_t, 5>{0x0000FF, 0x00FFFF, 0x008000, 0x00FFFF, 0x0000FF}));
}

TEST_F(MonitorMeters, SpanTableAndColourTables)
{
    // Spans are fractions of a day, the unit of the chart's time axis: one second is 1/86400,
    // about 1.1574E-5, and one minute about 6.9444E-4.
    EXPECT_DOUBLE_EQ(MonitorSpanTable[0], 1.1574E-5);
    EXPECT_DOUBLE_EQ(MonitorSpanTable[10], 6.9444E-4);
    EXPECT_DOUBLE_EQ(MonitorSpanTable[26], 0.9999936) << "the stored constant, not a whole day";
    EXPECT_STREQ(MonitorSpanLabels[26], "24 hrs");
    // The table runs from 0 to 26; an index beyond either end is held at that end instead of being
    // refused.
    for (const auto &[index, kept] : {std::pair{-1, 0}, {-500, 0}, {0, 0}, {26, 26}, {27, 26}, {1000, 26}})
        EXPECT_EQ(Monitor_ClampSpanIndex(index), kept) << index;

    EXPECT_EQ(Monitor_LedColour(0), 0x00FF00u);
    EXPECT_EQ(Monitor_LedColour(1), 0x0000FFu);
    EXPECT_EQ(Monitor_LedColour(4), 0x00FF00u);
    EXPECT_EQ(Monitor_LedColour(-1), 0x00FF00u) << "an unselected LED colour shows lime";
    EXPECT_EQ(Monitor_TrendColour(0), 0x000000u);
    EXPECT_EQ(Monitor_TrendColour(4), 0x00FF00u);
    // An index without an entry falls back to black here, whereas the LED colour falls back to
    // lime.
    EXPECT_EQ(Monitor_TrendColour(9), 0x000000u);
}

TEST_F(MonitorMeters, AValueReachesEveryWidgetOfTheMeter)
{
    MeterFixture f;
    f.m.UnitLabel->setText(QStringLiteral("Hz"));
    Monitor_ShowMeterKind(f.m, mkTrender); // the kind only decides what is visible
    prepare(0, 60, 2, 37.5);
    // The 1 is the meter's index into the manual scale arrays, and 45000.5 is the time in days at
    // which the chart takes its point.
    Monitor_ShowMeterValue(f.m, 1, 45000.5);

    EXPECT_DOUBLE_EQ(f.m.ReadOut->Value(), 37.5);
    EXPECT_EQ(f.m.ReadOut->Precision(), 2);
    // The read-out gets the unit with a space in front, the dial the bare label text.
    EXPECT_EQ(f.m.ReadOut->UnitsText(), QStringLiteral(" Hz"));
    EXPECT_EQ(f.m.Gauge->DialText(), QStringLiteral("Hz"));
    EXPECT_DOUBLE_EQ(f.m.Gauge->Value(), 37.5);
    EXPECT_DOUBLE_EQ(f.m.Gauge->MaxHold(), 37.5);
    EXPECT_EQ(f.m.Gauge->Model().ValueDecimals(), 2);
    EXPECT_DOUBLE_EQ(f.m.Gauge->Maximum(), 60);
    EXPECT_EQ(f.m.Digits->Model().DisplayText(), QStringLiteral(" 37.50"));
    EXPECT_DOUBLE_EQ(f.m.Linear->Position(), 37.5);
    EXPECT_DOUBLE_EQ(f.m.Sliding->Position(), 37.5);
    // Twice the maximum of 60; a scale from -50 to 50 likewise gives 100.
    EXPECT_DOUBLE_EQ(f.m.Sliding->Span(), 120);
    // 37.5 / 60 * 100 = 62.5.
    EXPECT_DOUBLE_EQ(f.m.LedBar->Position(), 62.5) << "percent of full scale";
    // Must stop the test on failure, because back() on an empty container is undefined.
    ASSERT_EQ(f.m.Chart->Model().Points(0).size(), 1u);
    EXPECT_DOUBLE_EQ(f.m.Chart->Model().Points(0).back().Value, 37.5);
    EXPECT_DOUBLE_EQ(f.m.Chart->Model().YMaximum(), 60);
    EXPECT_EQ(f.m.Linear->Model().SectionCount(), 3);
    // Sections are counted from one here, so section 1 ends where Ends[0] lies.
    EXPECT_DOUBLE_EQ(f.m.Linear->Model().SectionEnd(1), 48);

    // A lower value leaves the max-hold needle where it was; Reset Max returns it to the minimum.
    prepare(0, 60, 2, 12);
    Monitor_ShowMeterValue(f.m, 1, 45000.5);
    EXPECT_DOUBLE_EQ(f.m.Gauge->MaxHold(), 37.5);
    Monitor_ResetMaxHold(f.m);
    EXPECT_DOUBLE_EQ(f.m.Gauge->MaxHold(), 0);
}

TEST_F(MonitorMeters, ManualFullScaleWidensAroundZeroOnlyForANegativeMinimum)
{
    MeterFixture f;
    prepare(-20, 60, 1, 10);
    Monitor_ShowMeterValue(f.m, 2, 45000.5); // an automatic pass leaves the minimum at -20
    ManualScale[2] = 50 * CURRENCY_ONE;
    ManualScaleActive[2] = true;
    // Prepared afresh because a pass can overwrite MeterMinimum, as the last check on this meter
    // shows.
    prepare(-20, 60, 1, 10);
    Monitor_ShowMeterValue(f.m, 2, 45000.5);
    EXPECT_DOUBLE_EQ(f.m.Gauge->Minimum(), -50);
    EXPECT_DOUBLE_EQ(f.m.Gauge->Maximum(), 50);
    EXPECT_DOUBLE_EQ(f.m.Linear->Model().PositionMin(), -50);
    EXPECT_DOUBLE_EQ(f.m.Linear->Model().PositionMax(), 50);
    EXPECT_DOUBLE_EQ(f.m.Sliding->Span(), 100);
    EXPECT_DOUBLE_EQ(f.m.Chart->Model().YMinimum(), -50);
    EXPECT_EQ(f.m.Linear->Model().SectionCount(), 5) << "a negative minimum gives five sections";
    EXPECT_DOUBLE_EQ(MeterMinimum, -50) << "the following steps use the gauge's scale";

    // A new meter carries no scale over from the passes above. Manual scaling of meter 2 is still
    // on, so the maximum goes from 60 to 50 while the minimum of 0 stays.
    MeterFixture fresh;
    prepare(0, 60, 1, 10);
    Monitor_ShowMeterValue(fresh.m, 2, 45000.5);
    EXPECT_DOUBLE_EQ(fresh.m.Gauge->Minimum(), 0);
    EXPECT_DOUBLE_EQ(fresh.m.Gauge->Maximum(), 50);
    EXPECT_EQ(fresh.m.Linear->Model().SectionCount(), 3);
}

TEST_F(MonitorMeters, EmptyValueTextDisablesAndLeavesTheRest)
{
    MeterFixture f;
    prepare(0, 60, 1, 30);
    Monitor_ShowMeterValue(f.m, 3, 45000.5);
    // Both scale and value differ from the first pass, so a gauge still at 30 of 60 proves that
    // neither was passed on.
    prepare(0, 100, 1, 80);
    MeterValueText.clear();
    Monitor_ShowMeterValue(f.m, 3, 45000.6);
    EXPECT_FALSE(f.m.ReadOut->isEnabled());
    EXPECT_FALSE(f.m.Linear->isEnabled());
    EXPECT_FALSE(f.m.Sliding->isEnabled());
    EXPECT_DOUBLE_EQ(f.m.Gauge->Value(), 30);
    EXPECT_DOUBLE_EQ(f.m.Gauge->Maximum(), 60);
    EXPECT_EQ(f.m.Chart->Model().Points(0).size(), 1u);
}

TEST_F(MonitorMeters, ZeroFullScaleLeavesTheLedBarDark)
{
    MeterFixture f;
    prepare(0, 0, 1, 0.2); // a signal maximum of 0.3 gives a full scale of 0
    Monitor_ShowMeterValue(f.m, 1, 45000.5);
    EXPECT_DOUBLE_EQ(f.m.LedBar->Position(), 0);
    // Minimum and maximum are equal, so there is no width to divide by and the needle rests at its
    // start angle.
    EXPECT_DOUBLE_EQ(f.m.Gauge->Model().NeedleAngle(0.2), TAngularGaugeModel::StartAngle);
    EXPECT_TRUE(f.m.Linear->Model().Sections().empty());
    f.owner.resize(400, 400);
    // Gives the gauge a real area, so that grab() runs its painting code.
    f.m.Gauge->resize(200, 200);
    EXPECT_FALSE(f.m.Gauge->grab().isNull()) << "painting an empty scale does not fail";
}

TEST_F(MonitorMeters, KindsShowOneWidgetEach)
{
    MeterFixture f;
    // isVisible() is true only when the parents are shown as well, so without this every check for
    // a visible widget would fail.
    f.owner.show();
    struct Case
    {
        int kind;
        bool gauge, sliding, led, chart, linear;
    };
    const Case cases[] = {
        {mkAngularGauge, true, false, false, false, false}, {mkSlidingScale, false, true, false, false, false},
        {mkLedDisplay, false, false, true, false, false},   {mkTrender, false, false, false, true, false},
        {mkLinearGauge, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        // Hidden before each kind, so finding it visible proves that the call itself showed it.
        f.m.ResetMax->hide();
        Monitor_ShowMeterKind(f.m, c.kind);
        EXPECT_EQ(f.m.Gauge->isVisible(), c.gauge) << c.kind;
        EXPECT_EQ(f.m.ResetMax->isVisible(), c.gauge) << c.kind;
        EXPECT_EQ(f.m.Sliding->isVisible(), c.sliding) << c.kind;
        EXPECT_EQ(f.m.LedPanel->isVisible(), c.led) << c.kind;
        EXPECT_EQ(f.m.Chart->isVisible(), c.chart) << c.kind;
        EXPECT_EQ(f.m.Linear->isVisible(), c.linear) << c.kind;
    }
    // A kind outside 0..4 leaves the meter as it was, "Reset Max" hidden by the caller.
    f.m.ResetMax->hide();
    Monitor_ShowMeterKind(f.m, 9);
    EXPECT_TRUE(f.m.Linear->isVisible());
    EXPECT_FALSE(f.m.ResetMax->isVisible());
}

TEST_F(MonitorMeters, TrendWindowRestartsWithTheMetersSpan)
{
    MeterFixture f;
    // Entry 10 is one minute, so the window runs from the given time to 6.9444E-4 days later.
    MeterTimeSpan[4] = 10;
    Monitor_RestartTrendWindow(f.m, 4, 45000.25);
    EXPECT_DOUBLE_EQ(f.m.Chart->Model().XMinimum(), 45000.25);
    EXPECT_DOUBLE_EQ(f.m.Chart->Model().XMaximum(), 45000.25 + 6.9444E-4);
    EXPECT_EQ(f.m.Chart->XAxisTitle(), QStringLiteral("Time Span: 1 min"));
    MeterTimeSpan[4] = -1; // never indexes before the table
    Monitor_RestartTrendWindow(f.m, 4, 45000.25);
    EXPECT_EQ(f.m.Chart->XAxisTitle(), QStringLiteral("Time Span: 1 sec"));
}

TEST_F(MonitorMeters, ResetGaugesZeroesEveryNeedleAndBarAndKeepsChartAndMaxHold)
{
    MeterFixture f;
    prepare(0, 60, 1, 40);
    Monitor_ShowMeterValue(f.m, 1, 45000.5);
    // Without a bar that stands above zero first, the checks after the reset would prove nothing.
    ASSERT_GT(f.m.LedBar->Position(), 0);
    Monitor_ResetGauges(f.m);
    EXPECT_EQ(f.m.Gauge->Value(), 0);
    EXPECT_EQ(f.m.Sliding->Position(), 0);
    EXPECT_EQ(f.m.Digits->RealValue(), 0);
    EXPECT_EQ(f.m.ReadOut->Value(), 0);
    // No widget keeps a value its read-out no longer shows.
    EXPECT_EQ(f.m.Linear->Position(), 0);
    EXPECT_EQ(f.m.LedBar->Position(), 0);
    // The history and the highest value seen stay.
    EXPECT_EQ(f.m.Chart->Model().Points(0).size(), 1u);
    EXPECT_EQ(f.m.Gauge->MaxHold(), 40);
}

} // namespace
