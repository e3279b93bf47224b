// The seven-segment display: a row of digits drawn as lit bars, for counters,
// addresses and measured values with a decimal point. TSevenSegmentModel holds
// what the digits show; TiSevenSegment only paints it.
#pragma once

#include "platform/widgets/instrument.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <tuple>
#include <utility>

// Segment bits of one digit: a (top) is bit 0, then clockwise b, c, d
// (bottom), e, f, and g (middle) is bit 6.
enum TSevenSegment : std::uint8_t {
    ssA = 1 << 0,
    ssB = 1 << 1,
    ssC = 1 << 2,
    ssD = 1 << 3,
    ssE = 1 << 4,
    ssF = 1 << 5,
    ssG = 1 << 6,
};

// Segments that show a character: digits, blank and minus; anything else is blank.
std::uint8_t SevenSegment_Pattern(QChar character);

class TSevenSegmentModel
{
public:
    // Number of digit places (1 to 18). The value is kept within what fits.
    void SetDigitCount(int count);
    int DigitCount() const { return m_digitCount; }

    // With a sign the first place shows "-" for a negative value, so one
    // place fewer holds digits; without one the display never goes below 0.
    void SetShowSign(bool show);
    bool ShowSign() const { return m_showSign; }

    // Leading zeros fill the places in front of the number ("007"), otherwise
    // they stay dark ("  7").
    void SetLeadingZeros(bool on) { m_leadingZeros = on; }
    bool LeadingZeros() const { return m_leadingZeros; }

    // Decimals shown (0 to digit count - 1); the value keeps its real size,
    // so 12.5 shows "12.5" with precision 1 and "12.50" with precision 2.
    void SetPrecision(int precision);
    int Precision() const { return m_precision; }

    // A whole number; with decimals it is shown as value.000...
    void SetValue(std::int64_t value);
    // A real value, rounded to the precision (halves away from zero). A value
    // that does not fit shows the largest (smallest) number that does; one
    // that is not a number shows 0.
    void SetRealValue(double value);
    double RealValue() const { return m_real; }
    // No value: every place shows "-" and no decimal point is lit, until a
    // value is set again.
    void SetNoValue()
    {
        m_hasValue = false;
        m_real = 0.0;
        Apply();
    }
    bool HasValue() const { return m_hasValue; }
    // The number the places show, without its decimal point (12.5 with
    // precision 2 gives 1250).
    std::int64_t Value() const { return m_value; }
    // Limits of Value().
    std::int64_t Maximum() const;
    std::int64_t Minimum() const;

    // What the places show, one character per place (digits, blanks, "-").
    QString Text() const;
    // The text as read, with the decimal point (" 12.50").
    QString DisplayText() const;
    // Segments lit in a place (0 = leftmost).
    std::uint8_t Segments(int place) const;
    // The decimal point after a place is lit.
    bool DecimalPoint(int place) const;

private:
    void Apply();

    int m_digitCount = 4;
    int m_precision = 0;
    bool m_showSign = true;
    bool m_leadingZeros = false;
    double m_real = 0.0;
    std::int64_t m_value = 0;
    bool m_hasValue = true;
};

class TiSevenSegment : public QWidget
{
    Q_OBJECT

public:
    explicit TiSevenSegment(QWidget *parent = nullptr);

    TSevenSegmentModel &Model() { return m_model; }
    const TSevenSegmentModel &Model() const { return m_model; }

    void SetValue(std::int64_t value);
    std::int64_t Value() const { return m_model.Value(); }
    void SetRealValue(double value);
    double RealValue() const { return m_model.RealValue(); }
    void SetPrecision(int precision);
    void SetNoValue();
    bool HasValue() const { return m_model.HasValue(); }

    void SetOnColor(const QColor &color);
    QColor OnColor() const { return m_onColor; }
    void SetOffColor(const QColor &color);
    QColor OffColor() const { return m_offColor; }
    QColor BackgroundColor() const { return m_background; }

    // Where segment bits of a place are drawn, in widget coordinates; the
    // painter and tests share it.
    QRectF SegmentRect(int place, std::uint8_t segment) const;
    QRectF DecimalPointRect(int place) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::tuple<bool, std::int64_t, int> shownNumber() const;
    TSevenSegmentModel m_model;
    QColor m_onColor { Qt::green };
    QColor m_offColor { 0, 48, 0 };
    QColor m_background { Qt::black };
};
