// Instrument widgets of the program's windows. Each widget is a plain value
// model (value, range, sections) that tests check without pixels, and a thin
// painter that draws the model.
#pragma once

#include <cstddef>
#include <vector>

// A value range of an instrument: the position is kept inside it.
struct TInstrumentRange
{
    double Minimum = 0.0;
    double Maximum = 100.0;

    double Clamp(double value) const;
    // Where a value lies in the range, 0 at the minimum and 1 at the maximum
    // (0 for an empty range).
    double Fraction(double value) const;
};

// A bar of lit segments, coloured by sections: the sections end at the
// given positions and the last one runs to the maximum.
class TLedBarModel
{
public:
    void SetRange(double minimum, double maximum);
    const TInstrumentRange &Range() const { return m_range; }

    void SetPosition(double position);
    double Position() const { return m_position; }

    void SetSegmentCount(int count);
    int SegmentCount() const { return m_segmentCount; }

    void SetSectionEnds(std::vector<double> ends);
    const std::vector<double> &SectionEnds() const { return m_sectionEnds; }
    std::size_t SectionCount() const { return m_sectionEnds.size() + 1; }

    // Number of segments lit at the current position; a segment is lit once
    // the position reaches its upper edge.
    int LitSegments() const;
    // Section (0-based) of a segment, by the position of its upper edge.
    std::size_t SectionOfSegment(int segment) const;

private:
    TInstrumentRange m_range;
    double m_position = 0.0;
    int m_segmentCount = 20;
    std::vector<double> m_sectionEnds{50.0, 75.0};
};
