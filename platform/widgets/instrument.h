// Instrument widgets of the program's windows. Each widget is a plain value
// model (value, range, sections) that tests check without pixels, and a thin
// painter that draws the model.
#pragma once

#include <QColor>
#include <QString>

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

// ---- Scales ------------------------------------------------------------------------

// Values of the major ticks of a scale from minimum to maximum: a step of 1,
// 2, 2.5 or 5 times a power of ten giving at most maxTicks intervals; the
// ends are included when they fall on a step. An empty or reversed range has
// the one tick at the minimum.
std::vector<double> Instrument_MajorTicks(double minimum, double maximum, int maxTicks = 10);
// Decimals that tick labels of this step need (0 for whole steps, at most 4).
int Instrument_StepDecimals(double step);
// A number for a widget's face: the given decimals, halves away from zero, the
// decimal separator of the program's number format.
QString Instrument_FormatNumber(double value, int decimals);
// The decimal separator the widgets show (the program sets its own at start;
// the locale's until then).
void Instrument_SetDecimalSeparator(QChar separator);
QChar Instrument_DecimalSeparator();

// ---- Angular gauge -------------------------------------------------------------------

// A round dial with a needle for the value and a second needle that the owner
// uses to hold a maximum. The needle sweeps 270 degrees clockwise from the
// lower left (minimum) to the lower right (maximum).
class TAngularGaugeModel
{
public:
    static constexpr double StartAngle = 225.0; // degrees, counter-clockwise from 3 o'clock
    static constexpr double SweepAngle = 270.0; // clockwise

    void SetMinimum(double minimum) { m_range.Minimum = minimum; }
    void SetMaximum(double maximum) { m_range.Maximum = maximum; }
    double Minimum() const { return m_range.Minimum; }
    double Maximum() const { return m_range.Maximum; }
    const TInstrumentRange &Range() const { return m_range; }

    // The value is kept as given (its text shows it); the needle stops at the ends.
    void SetValue(double value);
    double Value() const { return m_value; }
    // No value: the needle rests (at 0, within the scale) and the text shows
    // "-", until a value is set again.
    void SetNoValue();
    bool HasValue() const { return m_hasValue; }
    void SetMaxHold(double value);
    double MaxHold() const { return m_maxHold; }

    // Decimals of the value text under the needle (the value format "0.00" is 2).
    void SetValueDecimals(int decimals);
    int ValueDecimals() const { return m_decimals; }
    QString ValueText() const;
    void SetDialText(const QString &text) { m_dialText = text; }
    const QString &DialText() const { return m_dialText; }

    // Angle of a needle at the value, in degrees counter-clockwise from 3 o'clock.
    double NeedleAngle(double value) const;
    std::vector<double> MajorTicks() const;

private:
    TInstrumentRange m_range{0.0, 100.0};
    double m_value = 0.0;
    bool m_hasValue = true;
    double m_maxHold = 0.0;
    int m_decimals = 1;
    QString m_dialText = QStringLiteral("Hz");
};

// ---- Linear gauge --------------------------------------------------------------------

struct TGaugeSection
{
    double From = 0.0;
    double To = 0.0;
    QColor Color;
};

// A straight scale with a pointer, its background coloured in up to five
// sections: section k runs from the end of section k-1 (the minimum for the
// first) to its own end (the maximum for the last one shown).
class TLinearGaugeModel
{
public:
    static constexpr int MaxSections = 5;

    void SetPositionMin(double minimum) { m_range.Minimum = minimum; }
    void SetPositionMax(double maximum) { m_range.Maximum = maximum; }
    double PositionMin() const { return m_range.Minimum; }
    double PositionMax() const { return m_range.Maximum; }
    const TInstrumentRange &Range() const { return m_range; }

    void SetPosition(double position);
    double Position() const { return m_position; }
    // Where the pointer stands, 0 at the minimum and 1 at the maximum.
    double PointerFraction() const { return m_range.Fraction(m_position); }

    // Number of sections shown (1..5), the ends of sections 1..4 and the
    // colours of sections 1..5.
    void SetSectionCount(int count);
    int SectionCount() const { return m_sectionCount; }
    void SetSectionEnd(int section, double end);
    double SectionEnd(int section) const;
    void SetSectionColor(int section, const QColor &color);
    QColor SectionColor(int section) const;
    // The sections as drawn, within the range.
    std::vector<TGaugeSection> Sections() const;

    std::vector<double> MajorTicks() const;

private:
    TInstrumentRange m_range{0.0, 100.0};
    double m_position = 0.0;
    int m_sectionCount = 3;
    double m_ends[MaxSections - 1] = {80.0, 90.0, 100.0, 100.0};
    QColor m_colors[MaxSections] = {QColor(0, 128, 0), QColor(255, 255, 0), QColor(255, 0, 0), QColor(255, 0, 0),
                                    QColor(255, 0, 0)};
};

// ---- Sliding scale -------------------------------------------------------------------

// A scale that slides behind a fixed pointer: the pointer marks the position
// and the window shows span wide around it.
class TSlidingScaleModel
{
public:
    void SetSpan(double span);
    double Span() const { return m_span; }
    void SetPosition(double position);
    double Position() const { return m_position; }

    double VisibleMinimum() const { return m_position - m_span / 2; }
    double VisibleMaximum() const { return m_position + m_span / 2; }
    // Where a value lies across the window, 0 at its left and 1 at its right
    // (may lie outside 0..1); 0.5 for an empty span.
    double Fraction(double value) const;
    std::vector<double> MajorTicks() const;

private:
    double m_span = 100.0;
    double m_position = 0.0;
};

// ---- Knob ----------------------------------------------------------------------------

// A rotary knob over a range of real positions, turned 300 degrees from the
// lower left (minimum) clockwise to the lower right (maximum).
class TKnobModel
{
public:
    static constexpr double StartAngle = 240.0;
    static constexpr double SweepAngle = 300.0;

    void SetRange(double minimum, double maximum);
    const TInstrumentRange &Range() const { return m_range; }
    // Kept inside the range; true when the position changed.
    bool SetPosition(double position);
    double Position() const { return m_position; }

    double AngleOfPosition(double position) const;
    // The position for a pointer angle (degrees counter-clockwise from 3 o'clock);
    // angles in the dead zone at the bottom go to the nearer end.
    double PositionAtAngle(double angle) const;

private:
    TInstrumentRange m_range{0.0, 100.0};
    double m_position = 0.0;
};

// ---- Numeric read-out ----------------------------------------------------------------

// A value shown as a number with a units text after it.
class TAnalogDisplayModel
{
public:
    void SetValue(double value)
    {
        m_value = value;
        m_hasValue = true;
    }
    double Value() const { return m_value; }
    // No value: the text is "-" alone, until a value is set again.
    void SetNoValue()
    {
        m_value = 0.0;
        m_hasValue = false;
    }
    bool HasValue() const { return m_hasValue; }
    void SetPrecision(int precision);
    int Precision() const { return m_precision; }
    void SetUnitsText(const QString &text) { m_units = text; }
    const QString &UnitsText() const { return m_units; }
    // The value with its decimals, then the units text as given.
    QString Text() const;

private:
    double m_value = 0.0;
    bool m_hasValue = true;
    int m_precision = 2;
    QString m_units;
};
