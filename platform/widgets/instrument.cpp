#include "platform/widgets/instrument.h"

#include <algorithm>
#include <cmath>

double TInstrumentRange::Clamp(double value) const
{
    return std::min(std::max(value, Minimum), std::max(Minimum, Maximum));
}

double TInstrumentRange::Fraction(double value) const
{
    if (!(Maximum > Minimum))
        return 0.0;
    return (Clamp(value) - Minimum) / (Maximum - Minimum);
}

void TLedBarModel::SetRange(double minimum, double maximum)
{
    m_range = {minimum, std::max(minimum, maximum)};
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
    const double upper = m_range.Minimum + span * (segment + 1) / m_segmentCount;
    std::size_t section = 0;
    for (double end : m_sectionEnds)
        if (end < upper - 1e-9 * std::max(1.0, std::abs(span)))
            ++section;
    return section;
}
