// The seven-segment display: a row of digits drawn as lit bars, for counters
// and addresses. TSevenSegmentModel holds what the digits show; TiSevenSegment
// only paints it.
#pragma once

#include "platform/widgets/instrument.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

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

    void SetValue(std::int64_t value);
    std::int64_t Value() const { return m_value; }
    std::int64_t Maximum() const;
    std::int64_t Minimum() const;

    // What the places show, one character per place (digits, blanks, "-").
    QString Text() const;
    // Segments lit in a place (0 = leftmost).
    std::uint8_t Segments(int place) const;

private:
    int m_digitCount = 4;
    bool m_showSign = true;
    bool m_leadingZeros = false;
    std::int64_t m_value = 0;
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

    void SetOnColor(const QColor &color);
    QColor OnColor() const { return m_onColor; }
    void SetOffColor(const QColor &color);
    QColor OffColor() const { return m_offColor; }
    QColor BackgroundColor() const { return m_background; }

    // Where segment bits of a place are drawn, in widget coordinates; the
    // painter and tests share it.
    QRectF SegmentRect(int place, std::uint8_t segment) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TSevenSegmentModel m_model;
    QColor m_onColor { Qt::green };
    QColor m_offColor { 0, 48, 0 };
    QColor m_background { Qt::black };
};
