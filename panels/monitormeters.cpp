/*
 * Carries one signal reading at a time to the widgets of one meter. Monitor_PrepareSignalScale
 * puts limits, decimals, value and text into a single shared set, and Monitor_ShowMeterValue
 * spreads that set over the widgets, so each meter has to be prepared and shown before the next is
 * prepared. Showing also overwrites the shared limits with the gauge's own scale. Other functions
 * choose the visible widget, restart the trend, reset or colour a meter and supply the chart's
 * clock.
 */
#include "panels/monitormeters.h"

#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"
#include "platform/widgets/wincolor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// As fractions of a day, 1.1574E-5 * 86400 is about one second. One index serves this table and
// MonitorSpanLabels, so both must keep the same order.
const std::array<double, MONITOR_SPANS> MonitorSpanTable = {
    1.1574E-5, 2.3148E-5, 3.4722E-5, 4.6296E-5, 5.787E-5,  1.1574E-4, 2.3148E-4, 3.4722E-4, 4.6296E-4,
    5.787E-4,  6.9444E-4, 1.38888E-3, 2.08332E-3, 2.77776E-3, 3.4722E-3, 6.9444E-3, 1.38888E-2, 2.08332E-2,
    2.77776E-2, 3.4722E-2, 0.0416664, 0.0833328, 0.1249992, 0.1666656, 0.208332, 0.416664, 0.9999936,
};

const std::array<const char *, MONITOR_SPANS> MonitorSpanLabels = {
    "1 sec", "2 sec", "3 sec", "4 sec", "5 sec", "10 sec", "20 sec", "30 sec", "40 sec",
    "50 sec", "1 min", "2 min", "3 min", "4 min", "5 min", "10 min", "20 min", "30 min",
    "40 min", "50 min", "1 hr", "2 hrs", "3 hrs", "4 hrs", "5 hrs", "10 hrs", "24 hrs",
};

int Monitor_ClampSpanIndex(int index)
{
    return std::clamp(index, 0, MONITOR_SPANS - 1);
}

namespace {

// Colour indexes 0..4 of the LED display and of the trender; other indexes
// take the fallback.
constexpr std::array<std::uint32_t, 5> LedColours{wincolor::Lime, wincolor::Red, wincolor::Blue, wincolor::Yellow,
                                                  wincolor::Lime};
// Entry 0 is black here but lime in the LED table; in both it equals the fallback for an index out
// of range.
constexpr std::array<std::uint32_t, 5> TrendColours{wincolor::Black, wincolor::Red, wincolor::Blue, wincolor::Yellow,
                                                    wincolor::Lime};

std::uint32_t colourOf(const std::array<std::uint32_t, 5> &table, int index, std::uint32_t fallback)
{
    return index >= 0 && index < int(table.size()) ? table[std::size_t(index)] : fallback;
}

} // namespace

std::uint32_t Monitor_LedColour(int index)
{
    return colourOf(LedColours, index, wincolor::Lime);
}

std::uint32_t Monitor_TrendColour(int index)
{
    return colourOf(TrendColours, index, wincolor::Black);
}

// 101.4 is rounded to 101, leaves a remainder of 1 after ten tens and becomes 110; 100.5 rounds to
// the even 100 and stays there. For a negative maximum trunc already goes upwards, so -25 gives
// -20.
double Monitor_AutomaticFullScale(double maximum)
{
    if (maximum == 0.0)
        return 10.0;
    const double r = std::nearbyint(maximum); // the default rounding mode: half to even
    double q = std::trunc(r / 10.0);
    if (r - 10.0 * q > 0)
        q += 1;
    return 10.0 * q;
}

TMeterSections Monitor_LinearGaugeSections(double minimum, double maximum)
{
    TMeterSections s;
    if (minimum >= 0) {
        s.Count = 3;
        // For 0 to 100 the sections end at 80, 90 and 100. The fourth end and the last two colours
        // only fill the arrays.
        s.Ends = {0.8 * (maximum - minimum), 0.9 * (maximum - minimum), maximum, 0.0};
        s.Colours = {wincolor::Green, wincolor::Yellow, wincolor::Red, wincolor::Red, wincolor::Red};
    } else {
        s.Count = 5;
        // For -100 to 100 the ends are -90, -80, 80 and 90; the fifth section has no end of its
        // own.
        s.Ends = {0.9 * minimum, 0.8 * minimum, 0.8 * maximum, 0.9 * maximum};
        s.Colours = {wincolor::Red, wincolor::Yellow, wincolor::Green, wincolor::Yellow, wincolor::Red};
    }
    return s;
}

void Monitor_PrepareSignalScale(int item, bool demo)
{
    MeterMinimum = double(Osc_GetMinimum(SignalList, item)) / CURRENCY_ONE;
    MeterMaximum = Monitor_AutomaticFullScale(double(Osc_GetMaximum(SignalList, item)) / CURRENCY_ONE);
    MeterDecimals = Osc_GetDecimals(SignalList, item);
    MeterValue = Osc_GetValue(SignalList, item, demo);
    // Comes last because it needs the decimals and the value just read. Monitor_ShowMeterValue
    // takes an empty text as no reading.
    VarDrive_CurrencyToText(0, MeterDecimals, false, MeterValueText, MeterValue);
}

void Monitor_ShowMeterValue(TMeterWidgets &m, int n, double now)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    const int decimals = std::max(0, MeterDecimals);
    // Without a text no value is passed on and the chart gets no point.
    if (MeterValueText.isEmpty()) {
        m.ReadOut->setEnabled(false);
        m.Linear->setEnabled(false);
        m.Sliding->setEnabled(false);
        return;
    }

    const double v = double(MeterValue) / CURRENCY_ONE;
    const QString unit = m.UnitLabel->text();
    // A reading: nothing is greyed any more.
    for (QWidget *w : std::initializer_list<QWidget *>{m.Gauge, m.Digits, m.LedBar})
        w->setEnabled(true);
    m.ReadOut->setEnabled(true);
    m.ReadOut->SetValue(v);
    m.ReadOut->SetUnitsText(QStringLiteral(" ") + unit);
    m.Gauge->SetDialText(unit);
    m.Digits->SetRealValue(v);
    m.Gauge->SetValue(v);
    // The hold only rises here; Monitor_ResetMaxHold brings it down.
    if (m.ReadOut->Value() > m.Gauge->MaxHold())
        m.Gauge->SetMaxHold(m.ReadOut->Value());
    m.ReadOut->SetPrecision(decimals);
    m.Linear->setEnabled(true);
    m.Linear->SetPosition(v);
    m.Sliding->setEnabled(true);
    m.Sliding->SetPosition(v);
    m.Chart->BeginUpdate();
    m.Chart->AddPoint(0, now, v);
    m.Chart->EndUpdate();

    // Full scale: the manual one when it is active, else the signal's.
    if (ManualScaleActive[std::size_t(n)]) {
        const double full = double(ManualScale[std::size_t(n)]) / CURRENCY_ONE;
        m.Gauge->SetMaximum(full);
        // A gauge that reaches below zero is made symmetric: with a full scale of 150, a minimum
        // of -100 becomes -150, while a minimum of 0 stays.
        if (m.Gauge->Minimum() < 0)
            m.Gauge->SetMinimum(-full);
        // Read back from the gauge, so both its limits must be set first.
        m.Chart->SetYRange(m.Gauge->Minimum(), m.Gauge->Maximum());
        m.Linear->SetPositionMax(full);
        if (m.Linear->Model().PositionMin() < 0)
            m.Linear->SetPositionMin(-full);
        m.Sliding->SetSpan(2 * full);
    } else {
        m.Gauge->SetMaximum(MeterMaximum);
        m.Gauge->SetMinimum(MeterMinimum);
        m.Chart->SetYRange(MeterMinimum, MeterMaximum);
        m.Linear->SetPositionMax(MeterMaximum);
        m.Linear->SetPositionMin(MeterMinimum);
        m.Sliding->SetSpan(2 * MeterMaximum);
    }
    // What follows uses the scale the gauge now has.
    MeterMinimum = m.Gauge->Minimum();
    MeterMaximum = m.Gauge->Maximum();
    m.ReadOut->SetPrecision(decimals);
    m.Digits->SetPrecision(decimals);
    m.Gauge->SetValueDecimals(decimals);

    const TMeterSections sections = Monitor_LinearGaugeSections(MeterMinimum, MeterMaximum);
    m.Linear->SetSectionCount(sections.Count);
    // The widget counts from 1, the array from 0. All four ends are written even when Count is 3.
    for (int k = 1; k <= 4; ++k)
        m.Linear->SetSectionEnd(k, sections.Ends[std::size_t(k - 1)]);
    for (int k = 1; k <= 5; ++k)
        m.Linear->SetSectionColor(k, WinColor(sections.Colours[std::size_t(k - 1)]));

    // Percent of full scale: 75 on a scale to 150 gives 50. A maximum of 0 would divide by zero,
    // so the bar then rests at 0.
    m.LedBar->SetPosition(MeterMaximum > 0 ? v / MeterMaximum * 100.0 : 0.0);
}

// Only visibility changes. Monitor_ShowMeterValue feeds hidden widgets too, so a newly chosen kind
// already has the latest reading. The -1 a set-up file may hold is stopped by the range test.
void Monitor_ShowMeterKind(TMeterWidgets &m, int kind)
{
    if (kind < mkAngularGauge || kind > mkLinearGauge)
        return;
    m.Gauge->setVisible(kind == mkAngularGauge);
    // The button may be absent; the other widgets are used without a test.
    if (m.ResetMax)
        m.ResetMax->setVisible(kind == mkAngularGauge);
    m.Sliding->setVisible(kind == mkSlidingScale);
    m.LedPanel->setVisible(kind == mkLedDisplay);
    m.Chart->setVisible(kind == mkTrender);
    m.Linear->setVisible(kind == mkLinearGauge);
}

void Monitor_RestartTrendWindow(TMeterWidgets &m, int n, double now)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    const int span = Monitor_ClampSpanIndex(MeterTimeSpan[std::size_t(n)]);
    // The window begins at now, so new points fill it from its start. Index 5 makes it 1.1574E-4
    // days long, ten seconds.
    m.Chart->SetXRange(now, now + MonitorSpanTable[std::size_t(span)]);
    m.Chart->SetXAxisTitle(QStringLiteral("Time Span: ") + QString::fromLatin1(MonitorSpanLabels[std::size_t(span)]));
}

void Monitor_ResetMaxHold(TMeterWidgets &m)
{
    m.Gauge->SetMaxHold(m.Gauge->Minimum());
}

void Monitor_ResetGauges(TMeterWidgets &m)
{
    m.Gauge->SetNoValue();
    m.Sliding->SetPosition(0);
    m.Digits->SetNoValue();
    m.LedBar->SetPosition(0);
    m.Linear->SetPosition(0);
    m.ReadOut->SetNoValue();
    // Monitor_ShowMeterValue enables these same six widgets again; one added here has to be added
    // there as well.
    for (QWidget *w : std::initializer_list<QWidget *>{m.Gauge, m.Sliding, m.Digits, m.LedBar, m.Linear, m.ReadOut})
        w->setEnabled(false);
}

void Monitor_ApplyMeterColours(TMeterWidgets &m, int n)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    m.Digits->SetOnColor(WinColor(Monitor_LedColour(MeterLedColour[std::size_t(n)])));
    // A factor of 600 divides the brightness by six, so unlit segments take a dim shade of the lit
    // colour.
    m.Digits->SetOffColor(WinColor(Monitor_LedColour(MeterLedColour[std::size_t(n)])).darker(600));
    m.Chart->SetChannelColor(0, WinColor(Monitor_TrendColour(MeterTrendColour[std::size_t(n)])));
}

double Monitor_Now()
{
    // The local offset from UTC asks the time-zone file; once a minute is enough.
    static QElapsedTimer sinceOffset;
    static qint64 offsetMs = 0;
    // The timer is invalid until first started, so the first call always fetches the offset. After
    // a switch to or from summer time the result can be off for about a minute.
    if (!sinceOffset.isValid() || sinceOffset.elapsed() > 60000) {
        offsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
        sinceOffset.start();
    }
    return StripChart_KeyToDateTime(double(QDateTime::currentMSecsSinceEpoch() + offsetMs) / 1000.0);
}
