/*
 * Turns a number into rows of lit bars. The model's setters store what they are given and end in
 * Apply, which rounds and limits the stored real value to the integer the places can hold. From
 * that integer Text builds the characters, Segments looks up the bars of one character, and the
 * widget's paintEvent fills a rectangle for each bar. The widget's own setters change the model or
 * a colour through ScreenRate_UpdateOnChange, passing a function that reads the state and one that
 * changes it.
 */
#include "platform/widgets/sevenseg.h"

#include "platform/widgets/screenrate.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

std::uint8_t SevenSegment_Pattern(QChar character)
{
    // Indexed by the digit itself, so the order of the rows must stay 0 to 9.
    static constexpr std::uint8_t digits[10] = {
        ssA | ssB | ssC | ssD | ssE | ssF, // 0
        ssB | ssC, // 1
        ssA | ssB | ssD | ssE | ssG, // 2
        ssA | ssB | ssC | ssD | ssG, // 3
        ssB | ssC | ssF | ssG, // 4
        ssA | ssC | ssD | ssF | ssG, // 5
        ssA | ssC | ssD | ssE | ssF | ssG, // 6
        ssA | ssB | ssC, // 7
        ssA | ssB | ssC | ssD | ssE | ssF | ssG, // 8
        ssA | ssB | ssC | ssD | ssF | ssG, // 9
    };
    if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
        return digits[character.unicode() - '0'];
    if (character == QLatin1Char('-'))
        return ssG;
    // Blanks end here too, which leaves the places in front of a short number dark.
    return 0;
}

void TSevenSegmentModel::SetDigitCount(int count)
{
    // With 18 places the largest number is 10^18 - 1, which still fits a signed 64-bit integer; 19
    // would not.
    m_digitCount = std::clamp(count, 1, 18);
    // Uses the new count: going from 6 places to 3 cuts a precision of 4 to 2, so one place stays
    // in front of the point.
    m_precision = std::min(m_precision, m_digitCount - 1);
    Apply();
}

void TSevenSegmentModel::SetShowSign(bool show)
{
    m_showSign = show;
    Apply();
}

void TSevenSegmentModel::SetPrecision(int precision)
{
    m_precision = std::clamp(precision, 0, m_digitCount - 1);
    Apply();
}

std::int64_t TSevenSegmentModel::Maximum() const
{
    // Integer arithmetic keeps this exact: 4 places give 10000 - 1 = 9999.
    std::int64_t maximum = 1;
    for (int i = 0; i < m_digitCount; ++i)
        maximum *= 10;
    return maximum - 1;
}

std::int64_t TSevenSegmentModel::Minimum() const
{
    if (!m_showSign)
        return 0;
    // The sign takes the first place.
    return m_digitCount == 1 ? 0 : -(Maximum() / 10);
}

void TSevenSegmentModel::SetValue(std::int64_t value)
{
    m_hasValue = true;
    m_real = double(value);
    Apply();
}

void TSevenSegmentModel::SetRealValue(double value)
{
    m_hasValue = true;
    m_real = std::isfinite(value) ? value : 0.0;
    Apply();
}

// Works from the unrounded m_real, so raising the precision again brings back decimals that a
// lower one had hidden.
void TSevenSegmentModel::Apply()
{
    const double scaled = std::round(m_real * std::pow(10.0, m_precision));
    // The limits come before the conversion below, since converting a double outside the integer's
    // range is undefined.
    const double clamped = std::clamp(scaled, double(Minimum()), double(Maximum()));
    m_value = std::int64_t(clamped);
}

QString TSevenSegmentModel::Text() const
{
    if (!m_hasValue)
        return QString(m_digitCount, QLatin1Char('-'));
    const bool negative = m_value < 0;
    // The sign is set aside while zeros are added: -5 with precision 2 goes from "5" to "005" and
    // then "-005", read as -0.05.
    QString digits = QString::number(negative ? -m_value : m_value);
    QString text;
    // With decimals, the places in front of the point and the one before it
    // show zeros ("0.5", "-0.05").
    if (!m_leadingZeros && m_precision > 0)
        digits = digits.rightJustified(m_precision + 1, QLatin1Char('0'));
    if (m_leadingZeros) {
        // The minus uses up one place, so -7 on 4 places becomes "-007".
        const int places = m_digitCount - (negative ? 1 : 0);
        text = (negative ? QStringLiteral("-") : QString())
            + digits.rightJustified(places, QLatin1Char('0'));
    } else {
        text = (negative ? QStringLiteral("-") : QString()) + digits;
    }
    // Pads short text on the left, so that a character's index is also its place.
    return text.rightJustified(m_digitCount, QLatin1Char(' '));
}

QString TSevenSegmentModel::DisplayText() const
{
    QString text = Text();
    // The point sits between two places and takes none itself: "1250" on 4 places with precision 2
    // is cut at index 2, giving "12.50".
    if (m_precision > 0 && m_hasValue)
        text.insert(m_digitCount - m_precision, QLatin1Char('.'));
    return text;
}

bool TSevenSegmentModel::DecimalPoint(int place) const
{
    // On 4 places with precision 1 this is place 2, the last one before the decimals.
    return m_hasValue && m_precision > 0 && place == m_digitCount - 1 - m_precision;
}

std::uint8_t TSevenSegmentModel::Segments(int place) const
{
    const QString text = Text();
    if (place < 0 || place >= text.size())
        return 0;
    return SevenSegment_Pattern(text.at(place));
}

TiSevenSegment::TiSevenSegment(QWidget *parent) : QWidget(parent)
{
    // Qt does not clear the background of an opaque widget, so paintEvent must cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The places show the number and its decimal point: a value that rounds to
// what is shown already paints nothing.
std::tuple<bool, std::int64_t, int> TiSevenSegment::shownNumber() const
{
    // The flag tells dashes from a real 0, as both leave the value at 0; the precision matters
    // because 0 and 0.0 also share a value.
    return {m_model.HasValue(), m_model.Value(), m_model.Precision()};
}

void TiSevenSegment::SetValue(std::int64_t value)
{
    ScreenRate_UpdateOnChange(this, [this] { return shownNumber(); }, [&] { m_model.SetValue(value); });
}

void TiSevenSegment::SetRealValue(double value)
{
    ScreenRate_UpdateOnChange(this, [this] { return shownNumber(); }, [&] { m_model.SetRealValue(value); });
}

void TiSevenSegment::SetPrecision(int precision)
{
    ScreenRate_UpdateOnChange(this, [this] { return shownNumber(); },
                              [&] { m_model.SetPrecision(precision); });
}

void TiSevenSegment::SetNoValue()
{
    ScreenRate_UpdateOnChange(this, [this] { return shownNumber(); }, [&] { m_model.SetNoValue(); });
}

void TiSevenSegment::SetOnColor(const QColor &color)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_onColor; }, [&] { m_onColor = color; });
}

void TiSevenSegment::SetOffColor(const QColor &color)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_offColor; }, [&] { m_offColor = color; });
}

QSize TiSevenSegment::sizeHint() const
{
    // The 8 pixels are the two side margins used in SegmentRect, which leaves cells 26 wide.
    return { 8 + 26 * m_model.DigitCount(), 44 };
}

QRectF TiSevenSegment::SegmentRect(int place, std::uint8_t segment) const
{
    // Each place is a cell with a margin; the bars are a tenth of the cell's
    // height thick.
    const double margin = 4.0;
    // At the hinted size for 4 places (112 x 44) a cell is 26 wide, the first digit runs from 7.12
    // to 26.88, and the bars are 3.6 thick.
    const double cellWidth = (width() - 2 * margin) / m_model.DigitCount();
    const double left = margin + place * cellWidth + cellWidth * 0.12;
    const double right = margin + (place + 1) * cellWidth - cellWidth * 0.12;
    const double top = margin;
    const double bottom = height() - margin;
    const double middle = (top + bottom) / 2;
    const double t = std::max(2.0, (bottom - top) / 10);
    switch (segment) {
    case ssA:
        return { left + t, top, right - left - 2 * t, t };
    case ssB:
        // The upright bars start below the top bar and stop where the middle one begins: 7.6 +
        // 12.6 = 20.2, which is 22 - 3.6 / 2.
        return { right - t, top + t, t, middle - top - 1.5 * t };
    case ssC:
        return { right - t, middle + t / 2, t, bottom - middle - 1.5 * t };
    case ssD:
        return { left + t, bottom - t, right - left - 2 * t, t };
    case ssE:
        return { left, middle + t / 2, t, bottom - middle - 1.5 * t };
    case ssF:
        return { left, top + t, t, middle - top - 1.5 * t };
    case ssG:
        return { left + t, middle - t / 2, right - left - 2 * t, t };
    default:
        // Reached when the argument is not exactly one segment bit, for example a combination of
        // bits.
        return {};
    }
}

QRectF TiSevenSegment::DecimalPointRect(int place) const
{
    // Derived from the bars so that the point follows their size. In the first cell at the hinted
    // size it spans 28.53 to 32.13, between the bar ending at 26.88 and the next digit at 33.12.
    const QRectF d = SegmentRect(place, ssD);
    const QRectF c = SegmentRect(place, ssC);
    const double t = d.height();
    const double cellRight = c.right() + (c.right() - SegmentRect(place, ssE).left()) * 0.12;
    return {cellRight - t * 0.2, d.top(), t, t};
}

void TiSevenSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // Greyed while disabled.
    const QColor on = isEnabled() ? m_onColor : QColor(150, 150, 150);
    for (int place = 0; place < m_model.DigitCount(); ++place) {
        const std::uint8_t lit = m_model.Segments(place);
        // Runs over bits 0 to 6 of the segment enum; dark bars are painted as well, in the off
        // colour.
        for (int bit = 0; bit < 7; ++bit) {
            const auto segment = std::uint8_t(1u << bit);
            painter.fillRect(SegmentRect(place, segment), (lit & segment) ? on : m_offColor);
        }
        // With decimals in use each place gets a point, dark except for the one after the units.
        if (m_model.Precision() > 0)
            painter.fillRect(DecimalPointRect(place), m_model.DecimalPoint(place) ? on : m_offColor);
    }
}
