/*
 * Does the arithmetic behind the instrument widgets, turning values into fractions, angles, lit
 * segments, coloured stretches, ticks and texts. TInstrumentRange limits values and scales them to
 * 0..1; the bar, the gauges and the knob build on it, while the sliding scale works from its own
 * span. Results are computed from the stored values at each call, so nothing derived can go stale.
 * The decimal separator is shared by all number texts.
 */
#include "platform/widgets/instrument.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

double TInstrumentRange::Clamp(double value) const
{
    // A reversed range collapses to its minimum: 10..5 gives 10 for each number. NaN passes
    // through, so the setters that clamp a new position test isfinite first.
    return std::min(std::max(value, Minimum), std::max(Minimum, Maximum));
}

double TInstrumentRange::Fraction(double value) const
{
    // Written as a negation so that NaN limits also end here, before the division.
    if (!(Maximum > Minimum))
        return 0.0;
    return (Clamp(value) - Minimum) / (Maximum - Minimum);
}

void TLedBarModel::SetRange(double minimum, double maximum)
{
    m_range = {minimum, std::max(minimum, maximum)};
    // Must follow the new range: position 80 becomes 50 when the range shrinks to 0..50.
    m_position = m_range.Clamp(m_position);
}

void TLedBarModel::SetPosition(double position)
{
    m_position = std::isfinite(position) ? m_range.Clamp(position) : m_range.Minimum;
}

void TLedBarModel::SetSegmentCount(int count)
{
    m_segmentCount = std::max(1, count);
}

void TLedBarModel::SetSectionEnds(std::vector<double> ends)
{
    std::sort(ends.begin(), ends.end());
    m_sectionEnds = std::move(ends);
}

int TLedBarModel::LitSegments() const
{
    // A small tolerance keeps 50 % of 20 segments at 10 despite rounding.
    const double lit = m_range.Fraction(m_position) * m_segmentCount + 1e-9;
    return std::clamp(static_cast<int>(std::floor(lit)), 0, m_segmentCount);
}

std::size_t TLedBarModel::SectionOfSegment(int segment) const
{
    const double span = m_range.Maximum - m_range.Minimum;
    // With 20 segments over 0..100, segment 9 ends at 50 and stays in section 0 when the first end
    // is 50; segment 10 ends at 55 and falls in section 1.
    const double upper = m_range.Minimum + span * (segment + 1) / m_segmentCount;
    std::size_t section = 0;
    for (double end : m_sectionEnds)
        if (end < upper - 1e-9 * std::max(1.0, std::abs(span)))
            ++section;
    return section;
}

// ---- Scales ------------------------------------------------------------------------

namespace {

QChar &decimalSeparator()
{
    // Read from the locale once, at the first call; the reference returned lets
    // Instrument_SetDecimalSeparator overwrite it for later texts.
    static QChar separator = QLocale().decimalPoint().isEmpty() ? QLatin1Char('.') : QLocale().decimalPoint().at(0);
    return separator;
}

double niceStep(double span, int maxTicks)
{
    // The span must be positive for log10. A span of 44 in 10 ticks gives rough 4.4 and power 1,
    // so 5 is the first factor that is large enough.
    const double rough = span / std::max(1, maxTicks);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= rough * (1 - 1e-9))
            return factor * power;
    return 10 * power;
}

} // namespace

std::vector<double> Instrument_MajorTicks(double minimum, double maximum, int maxTicks)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(maximum > minimum))
        return {std::isfinite(minimum) ? minimum : 0.0};
    const double step = niceStep(maximum - minimum, maxTicks);
    const double tolerance = step * 1e-6;
    std::vector<double> ticks;
    // Each tick is a multiple of the step, not a running sum, so rounding errors don't add up:
    // 3..47 with step 5 gives 5 to 45. The tolerance admits ends missed only by rounding.
    for (double k = std::ceil((minimum - tolerance) / step); k * step <= maximum + tolerance; k += 1) {
        const double v = k * step;
        ticks.push_back(std::abs(v) < tolerance ? 0.0 : v);
        // Ends the loop at 1001 ticks, also where k is so large that adding 1 leaves it unchanged.
        if (ticks.size() > 1000)
            break;
    }
    return ticks;
}

int Instrument_StepDecimals(double step)
{
    for (int decimals = 0; decimals < 4; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return decimals;
    }
    return 4;
}

QString Instrument_FormatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0.0;
    decimals = std::clamp(decimals, 0, 10);
    const double factor = std::pow(10.0, decimals);
    double rounded = std::round(value * factor) / factor; // halves away from zero
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"
    QString text = QString::number(rounded, 'f', decimals);
    if (decimals > 0)
        text.replace(QLatin1Char('.'), decimalSeparator());
    return text;
}

void Instrument_SetDecimalSeparator(QChar separator)
{
    decimalSeparator() = separator.isNull() ? QLatin1Char('.') : separator;
}

QChar Instrument_DecimalSeparator()
{
    return decimalSeparator();
}

// ---- Angular gauge -------------------------------------------------------------------

void TAngularGaugeModel::SetValue(double value)
{
    m_value = std::isfinite(value) ? value : 0.0;
    m_hasValue = true;
}

void TAngularGaugeModel::SetNoValue()
{
    m_value = 0.0;
    m_hasValue = false;
}

void TAngularGaugeModel::SetMaxHold(double value)
{
    m_maxHold = std::isfinite(value) ? value : 0.0;
}

void TAngularGaugeModel::SetValueDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 10);
}

QString TAngularGaugeModel::ValueText() const
{
    if (!m_hasValue)
        return QStringLiteral("-");
    return Instrument_FormatNumber(m_value, m_decimals);
}

double TAngularGaugeModel::NeedleAngle(double value) const
{
    // Subtracts because angles grow counter-clockwise: half the range gives 225 - 135 = 90,
    // straight up.
    return StartAngle - SweepAngle * m_range.Fraction(value);
}

std::vector<double> TAngularGaugeModel::MajorTicks() const
{
    return Instrument_MajorTicks(m_range.Minimum, m_range.Maximum, 10);
}

// ---- Linear gauge --------------------------------------------------------------------

void TLinearGaugeModel::SetPosition(double position)
{
    // Kept unclamped; PointerFraction limits it, so a later, wider range shows the true position.
    m_position = std::isfinite(position) ? position : 0.0;
}

void TLinearGaugeModel::SetSectionCount(int count)
{
    m_sectionCount = std::clamp(count, 1, MaxSections);
}

void TLinearGaugeModel::SetSectionEnd(int section, double end)
{
    if (section >= 1 && section <= MaxSections - 1)
        m_ends[section - 1] = end;
}

double TLinearGaugeModel::SectionEnd(int section) const
{
    return section >= 1 && section <= MaxSections - 1 ? m_ends[section - 1] : 0.0;
}

void TLinearGaugeModel::SetSectionColor(int section, const QColor &color)
{
    if (section >= 1 && section <= MaxSections)
        m_colors[section - 1] = color;
}

QColor TLinearGaugeModel::SectionColor(int section) const
{
    return section >= 1 && section <= MaxSections ? m_colors[section - 1] : QColor();
}

std::vector<TGaugeSection> TLinearGaugeModel::Sections() const
{
    std::vector<TGaugeSection> sections;
    if (!(m_range.Maximum > m_range.Minimum))
        return sections;
    double from = m_range.Minimum;
    for (int k = 1; k <= m_sectionCount; ++k) {
        // The last section shown ignores its stored end and runs to the maximum, which also avoids
        // reading a fifth element of m_ends.
        const double end = k == m_sectionCount ? m_range.Maximum : m_range.Clamp(m_ends[k - 1]);
        // An end below the previous one yields an empty section that is left out: ends 80 and 60
        // drop section 2, and section 3 starts at 80.
        const double to = std::max(from, end);
        if (to > from)
            sections.push_back({from, to, m_colors[k - 1]});
        from = to;
    }
    return sections;
}

std::vector<double> TLinearGaugeModel::MajorTicks() const
{
    return Instrument_MajorTicks(m_range.Minimum, m_range.Maximum, 10);
}

// ---- Sliding scale -------------------------------------------------------------------

void TSlidingScaleModel::SetSpan(double span)
{
    m_span = std::isfinite(span) ? std::max(0.0, span) : 0.0;
}

void TSlidingScaleModel::SetPosition(double position)
{
    m_position = std::isfinite(position) ? position : 0.0;
}

double TSlidingScaleModel::Fraction(double value) const
{
    if (!(m_span > 0))
        return 0.5;
    // Not clamped: at position 10 with span 100 the window is -40..60, so 35 gives 0.75 and 110
    // gives 1.5.
    return (value - VisibleMinimum()) / m_span;
}

std::vector<double> TSlidingScaleModel::MajorTicks() const
{
    return Instrument_MajorTicks(VisibleMinimum(), VisibleMaximum(), 5);
}

// ---- Knob ----------------------------------------------------------------------------

void TKnobModel::SetRange(double minimum, double maximum)
{
    m_range = {minimum, std::max(minimum, maximum)};
    m_position = m_range.Clamp(m_position);
}

bool TKnobModel::SetPosition(double position)
{
    const double kept = std::isfinite(position) ? m_range.Clamp(position) : m_range.Minimum;
    // Compared after clamping, so pushing a knob past the end it already rests on reports no
    // change.
    if (kept == m_position)
        return false;
    m_position = kept;
    return true;
}

double TKnobModel::AngleOfPosition(double position) const
{
    return StartAngle - SweepAngle * m_range.Fraction(position);
}

double TKnobModel::PositionAtAngle(double angle) const
{
    // Degrees turned clockwise from the start, 0..360.
    double turned = std::fmod(StartAngle - angle, 360.0);
    // fmod keeps the sign of its first operand, so negative results are moved into 0..360.
    if (turned < 0)
        turned += 360.0;
    // The dead zone is 300..360 and splits at 330: 320 goes to the maximum, 340 to the minimum.
    if (turned > SweepAngle)
        turned = turned < (SweepAngle + 360.0) / 2 ? SweepAngle : 0.0;
    return m_range.Minimum + (m_range.Maximum - m_range.Minimum) * turned / SweepAngle;
}

// ---- Numeric read-out ----------------------------------------------------------------

void TAnalogDisplayModel::SetPrecision(int precision)
{
    m_precision = std::clamp(precision, 0, 10);
}

QString TAnalogDisplayModel::Text() const
{
    if (!m_hasValue)
        return QStringLiteral("-");
    // No space is inserted, so the units text must bring its own; a non-finite value shows as
    // zero.
    return Instrument_FormatNumber(m_value, m_precision) + m_units;
}
