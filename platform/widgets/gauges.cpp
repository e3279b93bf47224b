/*
 * Paints the instruments and turns mouse, wheel and key input into signals. Most setters pass
 * ScreenRate_UpdateOnChange a reading of what is compared and the change to make in the model;
 * paintEvent later reads the model back. The two gauges and the sliding scale keep their costly,
 * still parts as a pixmap in a TPictureCache and draw the moving parts over it at each paint. Knob
 * and switch hold their state themselves and send their signals after it has changed. Geometry
 * lives in small functions such as ScaleRect and TickLabelRect, which painting uses too, so a
 * change of layout belongs there.
 */
#include "platform/widgets/gauges.h"

#include "platform/widgets/screenrate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QWheelEvent>

#include <functional>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The angular gauge's needle, in parts of the dial's radius: its length and
// half its width at the hub.
constexpr double NeedleLength = 0.80;
constexpr double NeedleHalfWidth = 0.045;

// Angles run counterclockwise from three o'clock, while the screen's y grows downwards, hence the
// minus before the sine. A centre of (100, 100), a radius of 50 and 90 degrees give (100, 50),
// straight above the centre.
QPointF polar(const QPointF &centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// Decimals for the labels of a scale's ticks.
int tickDecimals(const std::vector<double> &ticks)
{
    // One tick or none gives no step to take the decimals from. With more, the first step stands
    // for all of them.
    if (ticks.size() < 2)
        return 0;
    return Instrument_StepDecimals(ticks[1] - ticks[0]);
}

// The cached picture, drawn anew (widget-sized, on the window colour) when the key changed.
const QPixmap &cachedPicture(TPictureCache &cache, const QWidget &widget, const QSize &size, const QString &key,
                             const std::function<void(QPainter &)> &paint, bool transparent = false)
{
    const qreal ratio = widget.devicePixelRatioF();
    // Size, pixel ratio, palette and font are added here for all callers. Whatever else the paint
    // function reads must be in the caller's key, or the old picture stays on the screen after a
    // change.
    const QString fullKey = key + QStringLiteral("|%1x%2|%3|%4|%5")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(ratio)
                                      .arg(widget.palette().cacheKey())
                                      .arg(widget.font().key());
    if (fullKey != cache.Key) {
        // The pixmap is made in device pixels and then told its ratio, so the paint function works
        // in widget coordinates: a side of 220 at a ratio of 1.5 gives 330 pixels.
        cache.Pixmap = QPixmap(size * ratio);
        cache.Pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents. The fill also gives the corners outside a round
        // dial their colour, which widgets with WA_OpaquePaintEvent must paint themselves.
        cache.Pixmap.fill(transparent ? QColor(Qt::transparent) : widget.palette().color(QPalette::Window));
        QPainter painter(&cache.Pixmap);
        paint(painter);
        cache.Key = fullKey;
    }
    return cache.Pixmap;
}

// The needle is a four-cornered kite: the tip, a corner on each side of the hub, and a short tail
// behind it. width is the distance from the centre to a side corner, so half the needle's breadth.
// A length of 100 puts the tail 12 beyond the centre.
void drawNeedle(QPainter &p, const QPointF &centre, double length, double angle, double width, const QColor &color)
{
    const QPointF tip = polar(centre, length, angle);
    const QPointF tail = polar(centre, length * 0.12, angle + 180.0);
    const QPointF left = polar(centre, width, angle + 90.0);
    const QPointF right = polar(centre, width, angle - 90.0);
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(left);
    path.lineTo(tail);
    path.lineTo(right);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

} // namespace

void TiClickableInstrument::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    // QWidget's handler ignores the press, so it can travel on to the parent widget after Clicked
    // has been sent.
    QWidget::mousePressEvent(event);
}

// ---- Angular gauge -------------------------------------------------------------------

TiAngularGauge::TiAngularGauge(QWidget *parent) : TiClickableInstrument(parent)
{
    // Paints every pixel itself: nothing behind it needs repainting when the value changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TiAngularGauge::SetMinimum(double minimum)
{
    // The range is compared as numbers, since a new end moves the ticks and the needle even when
    // the value's text stays the same.
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Minimum(); }, [&] { m_model.SetMinimum(minimum); });
}

void TiAngularGauge::SetMaximum(double maximum)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Maximum(); }, [&] { m_model.SetMaximum(maximum); });
}

void TiAngularGauge::SetValue(double value)
{
    // Compared by the text of the value, not by the number: a change too small to alter the text
    // asks for no repaint, and the needle stays where it is as well.
    ScreenRate_UpdateOnChange(this, [this] { return m_model.ValueText(); }, [&] { m_model.SetValue(value); });
}

void TiAngularGauge::SetNoValue()
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.ValueText(); }, [&] { m_model.SetNoValue(); });
}

void TiAngularGauge::SetMaxHold(double value)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.MaxHold(); }, [&] { m_model.SetMaxHold(value); });
}

void TiAngularGauge::SetValueDecimals(int decimals)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.ValueDecimals(); },
                              [&] { m_model.SetValueDecimals(decimals); });
}

void TiAngularGauge::SetDialText(const QString &text)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.DialText(); }, [&] { m_model.SetDialText(text); });
}

QPointF TiAngularGauge::Centre() const
{
    return {width() / 2.0, height() / 2.0};
}

double TiAngularGauge::Radius() const
{
    // Three pixels stay free around the dial: a widget of 220 by 220 gives a radius of 107. Below
    // a side of 26 the radius stays at 10, which keeps the proportions derived from it usable.
    return std::max(10.0, std::min(width(), height()) / 2.0 - 3.0);
}

QPointF TiAngularGauge::NeedleTip(double value) const
{
    // A point on the needle's axis slightly inside the painted tip, which lies at NeedleLength
    // (0.80 of the radius).
    return polar(Centre(), Radius() * 0.78, m_model.NeedleAngle(value));
}

QSize TiAngularGauge::sizeHint() const
{
    return {220, 220};
}

// Draws what does not move with the value. It runs when cachedPicture finds a new key, so anything
// it comes to read beyond size, pixel ratio, palette and font must also enter the key built in
// paintEvent, which holds the range and the dial text.
void TiAngularGauge::paintDial(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = Centre();
    const double r = Radius();

    // Bezel and face.
    QRadialGradient bezel(c, r);
    // The face drawn next covers the inner 0.92 of the radius, so the gradient needs its stops
    // just in the ring that stays visible.
    bezel.setColorAt(0.90, QColor(90, 96, 104));
    bezel.setColorAt(1.0, QColor(40, 44, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(c, r, r);
    QRadialGradient face(c - QPointF(0, r * 0.3), r * 1.2);
    face.setColorAt(0.0, QColor(255, 255, 255));
    face.setColorAt(1.0, QColor(214, 220, 228));
    p.setBrush(face);
    p.drawEllipse(c, r * 0.92, r * 0.92);

    // The upper tenth of the scale in red, as a warning band.
    const double band = r * 0.80;
    QPen bandPen(QColor(220, 40, 40), std::max(2.0, r * 0.05), Qt::SolidLine, Qt::FlatCap);
    p.setPen(bandPen);
    p.setBrush(Qt::NoBrush);
    const QRectF arcRect(c.x() - band, c.y() - band, 2 * band, 2 * band);
    // Angles fall as values rise, so nine tenths of the sweep are taken off the start. QPainter
    // counts arcs in sixteenths of a degree, with a negative span running clockwise. A start of
    // 225 and a sweep of 270 would put the band at -18 degrees, 27 degrees long.
    const double redStart = TAngularGaugeModel::StartAngle - TAngularGaugeModel::SweepAngle * 0.9;
    p.drawArc(arcRect, int(redStart * 16), int(-TAngularGaugeModel::SweepAngle * 0.1 * 16));

    // Ticks: major ticks with labels, four minor ticks between them.
    const std::vector<double> ticks = m_model.MajorTicks();
    const int decimals = tickDecimals(ticks);
    p.setFont(tickLabelFont());
    const QColor ink(30, 34, 40);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double a = m_model.NeedleAngle(ticks[i]);
        p.setPen(QPen(ink, std::max(1.5, r * 0.02)));
        p.drawLine(polar(c, r * 0.86, a), polar(c, r * 0.74, a));
        // The place comes from TickLabelRect, which moves the number lying under the resting
        // needle aside. It measures with tickLabelFont, so that font must still be set here.
        p.drawText(TickLabelRect(ticks[i]), Qt::AlignCenter, Instrument_FormatNumber(ticks[i], decimals));
        if (i + 1 < ticks.size()) {
            p.setPen(QPen(ink, 1));
            for (int k = 1; k < 5; ++k) {
                // Minor ticks stand at the fifths between two major ones: between 20 and 30 they
                // fall on 22, 24, 26 and 28.
                const double v = ticks[i] + (ticks[i + 1] - ticks[i]) * k / 5.0;
                const double am = m_model.NeedleAngle(v);
                p.drawLine(polar(c, r * 0.86, am), polar(c, r * 0.80, am));
            }
        }
    }

    // Dial text below the hub.
    QFont dialFont = font();
    dialFont.setPixelSize(std::max(9, int(r * 0.13)));
    dialFont.setBold(true);
    p.setFont(dialFont);
    p.setPen(QColor(70, 76, 84));
    p.drawText(QRectF(c.x() - r * 0.5, c.y() + r * 0.14, r, r * 0.2), Qt::AlignCenter, m_model.DialText());

    // The value's window.
    p.setPen(QPen(QColor(120, 126, 134), 1));
    p.setBrush(QColor(20, 24, 30));
    // The empty window belongs to the cached dial; the number in it is drawn at each paint.
    p.drawRoundedRect(ValueWindow(), 3, 3);
}

QFont TiAngularGauge::tickLabelFont() const
{
    QFont labelFont = font();
    // The size follows the dial and is cut to whole pixels: a radius of 107 gives 11. It does not
    // go below 8.
    labelFont.setPixelSize(std::max(8, int(Radius() * 0.11)));
    return labelFont;
}

QRectF TiAngularGauge::TickLabelRect(double tick) const
{
    // The decimals come from the whole set of ticks, as in paintDial, so the text measured here is
    // the text painted there.
    const std::vector<double> ticks = m_model.MajorTicks();
    const QString text = Instrument_FormatNumber(tick, tickDecimals(ticks));
    const QRectF extent = QFontMetricsF(tickLabelFont()).boundingRect(text);
    const auto placed = [&](double angle) {
        const QPointF at = polar(Centre(), Radius() * 0.60, angle);
        return QRectF(at.x() - extent.width() / 2, at.y() - extent.height() / 2, extent.width(), extent.height());
    };
    const double angle = m_model.NeedleAngle(tick);
    // Zero's angle is taken as the needle's rest. The comparison is by angle and not by value, so
    // a tick counts as covered when it is drawn where zero is.
    const double rest = m_model.NeedleAngle(0.0);
    if (std::abs(angle - rest) > 1e-6)
        return placed(angle);
    // The needle rests on this number ("0"): it steps aside, past the end of
    // the scale (towards the lower values), just clear of the needle.
    QPainterPath needle;
    needle.moveTo(Centre());
    needle.lineTo(polar(Centre(), Radius() * NeedleLength, rest));
    QPainterPathStroker stroker;
    // The stroke is the needle's full width at the hub plus 2 pixels of clearance on each side: a
    // radius of 100 gives 2 * (4.5 + 2) = 13. Using that width along the whole length is a little
    // more than the tapering needle needs.
    stroker.setWidth(2 * (Radius() * NeedleHalfWidth + 2));
    const QPainterPath band = stroker.createStroke(needle);
    double shifted = angle;
    // Each step turns the number half a degree counterclockwise. The bound of 60 steps, 30 degrees
    // in all, ends the search even when the number still touches the needle; it is then placed
    // there.
    for (int step = 0; step < 60 && band.intersects(placed(shifted)); ++step)
        shifted += 0.5;
    return placed(shifted);
}

QRectF TiAngularGauge::ValueWindow() const
{
    // Below the labels of the scale's two ends (at 0.6 r, 45 degrees below the
    // centre, the number the needle rests on a little lower), inside the face.
    const QPointF c = Centre();
    const double r = Radius();
    // For a radius of 100 the window is 72 wide and reaches from 60 to 80 below the centre. Its
    // lower corners are then about 88 from the centre, inside the face's 92.
    return {c.x() - r * 0.36, c.y() + r * 0.60, r * 0.72, r * 0.20};
}

void TiAngularGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPointF c = Centre();
    const double r = Radius();
    // The dial text is put in last: if a later arg followed, a place marker such as %1 inside the
    // text would be replaced too.
    const QString scale = QStringLiteral("%1/%2/%3").arg(m_model.Minimum()).arg(m_model.Maximum()).arg(m_model.DialText());
    // The cached dial covers the whole widget, so it must come first; it also wipes the needles of
    // the previous paint, as WA_OpaquePaintEvent demands.
    p.drawPixmap(0, 0, cachedPicture(m_dial, *this, size(), scale, [this](QPainter &dial) { paintDial(dial); }));

    QFont valueFont = font();
    valueFont.setPixelSize(std::max(9, int(r * 0.15)));
    valueFont.setBold(true);
    p.setFont(valueFont);
    // Greyed while disabled (no reading).
    const bool live = isEnabled();
    p.setPen(live ? QColor(120, 255, 120) : QColor(150, 150, 150));
    p.drawText(ValueWindow(), Qt::AlignCenter, m_model.ValueText());

    // Max-hold needle behind the value needle, then the hub over both.
    p.setRenderHint(QPainter::Antialiasing);
    // With an empty or reversed range the max-hold needle is left out, while the value needle is
    // still drawn.
    const TInstrumentRange &range = m_model.Range();
    if (range.Maximum > range.Minimum)
        drawNeedle(p, c, r * NeedleLength, m_model.NeedleAngle(m_model.MaxHold()), r * 0.035,
                   live ? QColor(255, 150, 0) : QColor(190, 190, 190));
    // Both needles have the same length and this one is broader (0.045 against 0.035 of the
    // radius), so it hides the max-hold needle while the value stands at its maximum.
    drawNeedle(p, c, r * NeedleLength, m_model.NeedleAngle(m_model.Value()), r * NeedleHalfWidth,
               live ? QColor(200, 20, 20) : QColor(150, 150, 150));
    const double hubRadius = r * 0.08;
    // The diameter is rounded up and given 2 pixels for the smoothed edge: a radius of 107 gives a
    // hub of 17.12 across and a side of 20.
    const int side = int(std::ceil(2 * hubRadius)) + 2;
    // The hub needs no key of its own, because side is part of the full key. Its ground is
    // transparent, since it lies over the needles and would otherwise cover them with a square.
    const QPixmap &hub = cachedPicture(m_hub, *this, QSize(side, side), QString(), [=](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(side / 2.0, side / 2.0);
        QRadialGradient shade(centre, hubRadius * 1.1);
        shade.setColorAt(0, QColor(150, 156, 164));
        shade.setColorAt(1, QColor(40, 44, 50));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawEllipse(centre, hubRadius, hubRadius);
    }, true);
    p.drawPixmap(QPointF(c.x() - side / 2.0, c.y() - side / 2.0), hub);
}

// ---- Linear gauge --------------------------------------------------------------------

TiLinearGauge::TiLinearGauge(QWidget *parent) : TiClickableInstrument(parent)
{
    // Paints every pixel itself: nothing behind it needs repainting when the value changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void TiLinearGauge::SetPosition(double position)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Position(); }, [&] { m_model.SetPosition(position); });
}

void TiLinearGauge::SetPositionMin(double minimum)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.PositionMin(); },
                              [&] { m_model.SetPositionMin(minimum); });
}

void TiLinearGauge::SetPositionMax(double maximum)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.PositionMax(); },
                              [&] { m_model.SetPositionMax(maximum); });
}

void TiLinearGauge::SetSectionCount(int count)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.SectionCount(); }, [&] { m_model.SetSectionCount(count); });
}

void TiLinearGauge::SetSectionEnd(int section, double end)
{
    // Just the end of the section named is compared; the picture follows because paintEvent writes
    // the sections into its key.
    ScreenRate_UpdateOnChange(this, [&] { return m_model.SectionEnd(section); },
                              [&] { m_model.SetSectionEnd(section, end); });
}

void TiLinearGauge::SetSectionColor(int section, const QColor &color)
{
    ScreenRate_UpdateOnChange(this, [&] { return m_model.SectionColor(section); },
                              [&] { m_model.SetSectionColor(section, color); });
}

QRectF TiLinearGauge::ScaleRect() const
{
    // The margin leaves room for half a label, 8 pixels, above the top tick and below the bottom
    // one. At 120 by 220 the margin is 13.2, and the band is 19.2 wide and 193.6 high. The lower
    // bound of 1 keeps the height positive in a very flat widget.
    const double margin = std::max(10.0, height() * 0.06);
    const double barWidth = std::clamp(width() * 0.16, 10.0, 28.0);
    const double left = width() * 0.5 - barWidth / 2;
    return {left, margin, barWidth, std::max(1.0, height() - 2 * margin)};
}

double TiLinearGauge::ValueY(double value) const
{
    const QRectF band = ScaleRect();
    // The scale grows upwards while y grows downwards: fraction 0 is the band's bottom and 1 its
    // top. In a widget 220 high the bottom is at 206.8, and the middle of the range comes out at
    // 110.
    return band.bottom() - band.height() * m_model.Range().Fraction(value);
}

QSize TiLinearGauge::sizeHint() const
{
    return {120, 220};
}

// Draws band, sections, ticks and numbers into the cached picture. The position is left out of it,
// so moving the pointer does not redraw the scale.
void TiLinearGauge::paintScale(QPainter &p) const
{
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QRectF band = ScaleRect();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 64, 70));
    // One pixel larger than the band on each side, so a dark edge remains around the sections, and
    // dark ground wherever no section lies.
    p.drawRect(band.adjusted(-1, -1, 1, 1));
    for (const TGaugeSection &s : m_model.Sections()) {
        // The section's upper value gives the smaller y, so To is the top edge and From the bottom
        // one.
        const double top = ValueY(s.To);
        const double bottom = ValueY(s.From);
        p.fillRect(QRectF(band.left(), top, band.width(), bottom - top), s.Color);
    }

    // Ticks and labels on the left of the band.
    const std::vector<double> ticks = m_model.MajorTicks();
    const int decimals = tickDecimals(ticks);
    QFont labelFont = font();
    labelFont.setPixelSize(std::clamp(int(height() * 0.045), 8, 12));
    p.setFont(labelFont);
    p.setPen(QPen(QColor(30, 34, 40), 1));
    for (double t : ticks) {
        const double y = ValueY(t);
        p.drawLine(QPointF(band.left() - 8, y), QPointF(band.left() - 2, y));
        // The box ends 10 pixels left of the band, clear of the tick, which starts at 8. It is 16
        // high and centred on the tick's y, so the number stands level with it.
        p.drawText(QRectF(0, y - 8, band.left() - 10, 16), Qt::AlignRight | Qt::AlignVCenter,
                   Instrument_FormatNumber(t, decimals));
    }
}

void TiLinearGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QString scale = QStringLiteral("%1/%2").arg(m_model.PositionMin()).arg(m_model.PositionMax());
    // Bounds and colours of the sections enter the key because paintScale draws them; without them
    // a recoloured section would keep its old look until the widget was resized or restyled.
    for (const TGaugeSection &s : m_model.Sections())
        scale += QStringLiteral("/%1-%2:%3").arg(s.From).arg(s.To).arg(s.Color.rgba());
    p.drawPixmap(0, 0, cachedPicture(m_scale, *this, size(), scale, [this](QPainter &painter) { paintScale(painter); }));

    // The pointer: a triangle on the right of the band.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF band = ScaleRect();
    const double y = ValueY(m_model.Position());
    // The pointer grows with the band, its tip 2 pixels off the band's right edge. A band 19.2
    // wide gives a size of 9.6, and so a triangle about 15 long and 13 high.
    const double size = std::max(6.0, band.width() * 0.5);
    QPainterPath pointer;
    pointer.moveTo(band.right() + 2, y);
    pointer.lineTo(band.right() + 2 + size * 1.6, y - size * 0.7);
    pointer.lineTo(band.right() + 2 + size * 1.6, y + size * 0.7);
    pointer.closeSubpath();
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(isEnabled() ? QColor(30, 60, 200) : QColor(150, 150, 150));
    p.drawPath(pointer);
    // A thin line carries the pointer's height across the band, so the section it stands in can be
    // read off.
    p.drawLine(QPointF(band.left(), y), QPointF(band.right(), y));
}

// ---- Sliding scale -------------------------------------------------------------------

TiSlidingScale::TiSlidingScale(QWidget *parent) : TiClickableInstrument(parent)
{
    // Paints every pixel itself: nothing behind it needs repainting when the value changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TiSlidingScale::SetPosition(double position)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Position(); }, [&] { m_model.SetPosition(position); });
}

void TiSlidingScale::SetSpan(double span)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Span(); }, [&] { m_model.SetSpan(span); });
}

QSize TiSlidingScale::sizeHint() const
{
    return {240, 90};
}

QRectF TiSlidingScale::ScaleWindow() const
{
    // The inset leaves room for the frame's 2 pixel pen; ticks, numbers and pointer are all placed
    // relative to this rectangle.
    return QRectF(rect()).adjusted(4, 4, -4, -4);
}

QLineF TiSlidingScale::PointerLine() const
{
    // From below the numbers down through the ticks: the number at the
    // pointer reads between the marker and the line.
    const QRectF window = ScaleWindow();
    // The numbers take 0.18 to 0.48 of the window's height (see TickLabelRect), so a line starting
    // at 0.5 stays clear of them. Changing one of these shares means checking the other.
    return {QPointF(window.center().x(), window.top() + window.height() * 0.5),
            QPointF(window.center().x(), window.bottom() - 2)};
}

QFont TiSlidingScale::labelFont() const
{
    QFont font = this->font();
    // A fifth of the window's height, held between 8 and 13 pixels: a window 82 high would give 16
    // and gets 13.
    font.setPixelSize(std::clamp(int(ScaleWindow().height() * 0.2), 8, 13));
    return font;
}

// Places a number centred over its tick. An empty rectangle means that the number is not to be
// shown, and paintEvent tests for that before it draws.
QRectF TiSlidingScale::TickLabelRect(double tick) const
{
    const QRectF window = ScaleWindow();
    const QString text = Instrument_FormatNumber(tick, tickDecimals(m_model.MajorTicks()));
    const double width = QFontMetricsF(labelFont()).horizontalAdvance(text) + 2;
    const double x = window.left() + window.width() * m_model.Fraction(tick);
    const QRectF label(x - width / 2, window.top() + window.height() * 0.18, width, window.height() * 0.3);
    // A number at the window's edge would show cut: the scale slides, so it
    // shows once it is inside.
    if (label.left() < window.left() + 2 || label.right() > window.right() - 2)
        return {};
    return label;
}

void TiSlidingScale::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF window = ScaleWindow();
    // The background depends on nothing but the size, which cachedPicture already has in its key;
    // sliding the scale therefore reuses the picture.
    p.drawPixmap(0, 0, cachedPicture(m_window, *this, size(), QString(), [window](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(window.topLeft(), window.bottomLeft());
        shade.setColorAt(0, QColor(250, 250, 246));
        shade.setColorAt(1, QColor(214, 218, 222));
        painter.setPen(QPen(QColor(70, 74, 80), 2));
        painter.setBrush(shade);
        painter.drawRoundedRect(window, 4, 4);
    }));

    // The model's fraction shifts with the position, so the ticks slide while the pointer stays in
    // the middle. A fraction outside 0 to 1 falls beside the window.
    const auto xOf = [&](double v) { return window.left() + window.width() * m_model.Fraction(v); };
    const std::vector<double> ticks = m_model.MajorTicks();
    const int decimals = tickDecimals(ticks);
    p.setFont(labelFont());
    p.save();
    // Keeps ticks from being painted over the frame or beside it.
    p.setClipRect(window.adjusted(2, 2, -2, -2));
    p.setPen(QPen(QColor(30, 34, 40), 1));
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double x = xOf(ticks[i]);
        p.drawLine(QPointF(x, window.bottom() - 4), QPointF(x, window.bottom() - window.height() * 0.35));
        const QRectF label = TickLabelRect(ticks[i]);
        if (!label.isEmpty())
            p.drawText(label, Qt::AlignCenter, Instrument_FormatNumber(ticks[i], decimals));
        // Minor ticks are drawn between two major ones, so none follow the last major tick.
        if (i + 1 < ticks.size())
            for (int k = 1; k < 5; ++k) {
                const double xm = xOf(ticks[i] + (ticks[i + 1] - ticks[i]) * k / 5.0);
                p.drawLine(QPointF(xm, window.bottom() - 4), QPointF(xm, window.bottom() - window.height() * 0.18));
            }
    }
    // The clip must end here: it starts 2 pixels inside the window, and the marker drawn below
    // starts at 1 and would lose its upper edge.
    p.restore();

    // The fixed pointer in the middle.
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = window.center().x();
    p.setPen(QPen(isEnabled() ? QColor(210, 20, 20) : QColor(150, 150, 150), 2.5));
    p.drawLine(PointerLine());
    QPainterPath marker;
    marker.moveTo(cx - 7, window.top() + 1);
    marker.lineTo(cx + 7, window.top() + 1);
    marker.lineTo(cx, window.top() + 10);
    marker.closeSubpath();
    p.setBrush(isEnabled() ? QColor(210, 20, 20) : QColor(150, 150, 150));
    p.setPen(Qt::NoPen);
    p.drawPath(marker);
}

// ---- Knob ----------------------------------------------------------------------------

TiKnob::TiKnob(QWidget *parent) : QWidget(parent)
{
    // Focus by Tab as well as by click, which the arrow, Home and End keys of keyPressEvent depend
    // on.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TiKnob::SetRange(double minimum, double maximum)
{
    // Remembered because a new range can move the position. PositionChanged is then sent with the
    // value the model holds, and not sent when the position stayed as it was.
    const double before = m_model.Position();
    m_model.SetRange(minimum, maximum);
    update();
    if (m_model.Position() != before)
        emit PositionChanged(m_model.Position());
}

void TiKnob::SetPosition(double position)
{
    // Takes the same way as a turn by hand, so a position set by the program is announced through
    // PositionChanged too.
    change(position);
}

void TiKnob::SetLabelDecimals(int decimals)
{
    m_labelDecimals = decimals;
    update();
}

void TiKnob::SetShowPosition(bool on)
{
    m_showPosition = on;
    update();
}

// Mouse, wheel, keys and SetPosition all come through here. Nothing happens unless the model
// reports a change, which stops a receiver that sets the same position again from going round in
// circles. The signal carries the model's position, which may differ from the one asked for.
void TiKnob::change(double position)
{
    if (m_model.SetPosition(position)) {
        update();
        emit PositionChanged(m_model.Position());
    }
}

double TiKnob::stepSize() const
{
    // A step set to a positive number wins. Otherwise it is a hundredth of the range, 2.5 for 0 to
    // 250, and 1 when the range is empty, so the result is above zero.
    if (m_step > 0)
        return m_step;
    const double span = m_model.Range().Maximum - m_model.Range().Minimum;
    return span > 0 ? span / 100.0 : 1.0;
}

QPointF TiKnob::Centre() const
{
    return {width() / 2.0, height() / 2.0};
}

double TiKnob::Radius() const
{
    // The 16 pixels around the body hold the ticks, which reach 6 pixels out, and the end numbers,
    // centred 12 pixels out. A side of 120 gives a radius of 44; below a side of 48 it stays at 8.
    return std::max(8.0, std::min(width(), height()) / 2.0 - 16.0);
}

QPointF TiKnob::MarkPoint(double position) const
{
    // The outer end of the painted mark.
    return polar(Centre(), Radius() * 0.75, m_model.AngleOfPosition(position));
}

QSize TiKnob::sizeHint() const
{
    return {120, 120};
}

void TiKnob::turnTo(const QPointF &point)
{
    const QPointF d = point - Centre();
    // This close to the centre a movement of one pixel would swing the angle widely, and at the
    // centre itself there is no direction at all, so the knob stays put.
    if (std::hypot(d.x(), d.y()) < 2.0)
        return;
    // The reverse of polar, with y turned over again: a point 30 pixels straight above the centre
    // gives 90 degrees. The result lies between -180 and 180.
    const double angle = std::atan2(-d.y(), d.x()) * 180.0 / std::numbers::pi;
    change(m_model.PositionAtAngle(angle));
}

void TiKnob::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The order matters to listeners: Pressed comes first, then any PositionChanged from turning
    // to the point, and Released at the end of the drag.
    m_dragging = true;
    emit Pressed();
    turnTo(event->position());
}

void TiKnob::mouseMoveEvent(QMouseEvent *event)
{
    // Qt keeps sending moves to the widget pressed on while the button is held, so turning goes on
    // with the pointer outside the knob.
    if (m_dragging)
        turnTo(event->position());
}

void TiKnob::mouseReleaseEvent(QMouseEvent *event)
{
    // Released is sent just for a left press that started a drag here; other releases go to
    // QWidget.
    if (event->button() != Qt::LeftButton || !m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    emit Released();
}

void TiKnob::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        change(m_model.Position() + stepSize());
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        change(m_model.Position() - stepSize());
        break;
    case Qt::Key_Home:
        change(m_model.Range().Minimum);
        break;
    case Qt::Key_End:
        change(m_model.Range().Maximum);
        break;
    default:
        // Keys the knob has no use for go on to QWidget, which lets the parent have them.
        QWidget::keyPressEvent(event);
    }
}

void TiKnob::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 units for one notch of a common wheel: 240 turns the knob up by two steps,
    // -120 down by one.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        change(m_model.Position() + notches * stepSize());
    // Accepted whether or not the knob moved, so that a scrolling area around it does not scroll
    // under the pointer.
    event->accept();
}

void TiKnob::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = Centre();
    const double r = Radius();

    // Scale around the knob.
    const TInstrumentRange &range = m_model.Range();
    const std::vector<double> ticks = Instrument_MajorTicks(range.Minimum, range.Maximum, 10);
    QFont labelFont = font();
    labelFont.setPixelSize(std::clamp(int(r * 0.26), 7, 11));
    p.setFont(labelFont);
    // The scale lies on the parent's ground rather than on a face painted here, so it takes the
    // palette's text colour to stay readable in dark styles.
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    for (double t : ticks) {
        const double a = m_model.AngleOfPosition(t);
        p.drawLine(polar(c, r + 2, a), polar(c, r + 6, a));
    }
    // Front and back of an empty list are undefined, hence the test. Just the two end ticks get
    // numbers; there is no room around the knob for more.
    if (!ticks.empty()) {
        for (double t : {ticks.front(), ticks.back()}) {
            const QPointF at = polar(c, r + 12, m_model.AngleOfPosition(t));
            p.drawText(QRectF(at.x() - 20, at.y() - 7, 40, 14), Qt::AlignCenter,
                       Instrument_FormatNumber(t, m_labelDecimals));
        }
    }

    // The knob body and its mark.
    QRadialGradient body(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    body.setColorAt(0, QColor(110, 116, 124));
    body.setColorAt(1, QColor(30, 32, 36));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(body);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(isEnabled() ? QColor(255, 200, 40) : QColor(140, 140, 140), std::max(2.0, r * 0.1),
                  Qt::SolidLine, Qt::RoundCap));
    // The mark runs from 0.35 to 0.75 of the radius, so a turn of the knob shows as a turning
    // line.
    p.drawLine(polar(c, r * 0.35, m_model.AngleOfPosition(m_model.Position())), MarkPoint(m_model.Position()));
    if (m_showPosition) {
        p.setPen(Qt::white);
        // The number uses the small font set for the scale and is painted after the mark, so it
        // stays on top where they meet.
        p.drawText(QRectF(c.x() - r, c.y() + r * 0.15, 2 * r, r * 0.5), Qt::AlignCenter,
                   Instrument_FormatNumber(m_model.Position(), m_labelDecimals));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The dotted ring lies one pixel outside the body, between it and the ticks, which start 2
        // pixels out.
        p.drawEllipse(c, r + 1, r + 1);
    }
}

// ---- Numeric read-out ----------------------------------------------------------------

TiAnalogDisplay::TiAnalogDisplay(QWidget *parent) : QWidget(parent)
{
    // Paints every pixel itself: nothing behind it needs repainting when the value changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The read-out paints its text: a value, precision or unit that leaves the
// text as it is paints nothing.
void TiAnalogDisplay::SetValue(double value)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Text(); }, [&] { m_model.SetValue(value); });
}

void TiAnalogDisplay::SetNoValue()
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Text(); }, [&] { m_model.SetNoValue(); });
}

void TiAnalogDisplay::SetPrecision(int precision)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Text(); }, [&] { m_model.SetPrecision(precision); });
}

void TiAnalogDisplay::SetUnitsText(const QString &text)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_model.Text(); }, [&] { m_model.SetUnitsText(text); });
}

void TiAnalogDisplay::SetBackgroundColor(const QColor &color)
{
    // A colour does not show in the text, so the colours are compared themselves.
    ScreenRate_UpdateOnChange(this, [this] { return m_background; }, [&] { m_background = color; });
}

void TiAnalogDisplay::SetFontColor(const QColor &color)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_fontColor; }, [&] { m_fontColor = color; });
}

QSize TiAnalogDisplay::sizeHint() const
{
    return {120, fontMetrics().height() + 10};
}

void TiAnalogDisplay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A one pixel outline drawn around a QRect reaches one pixel further right and down. Without
    // the adjustment those two sides would fall outside the widget.
    const QRect box = rect().adjusted(0, 0, -1, -1);
    p.fillRect(rect(), isEnabled() ? m_background : m_background.lighter(110));
    p.setPen(QColor(120, 126, 134));
    p.drawRect(box);
    p.setFont(TextFont());
    p.setPen(isEnabled() ? m_fontColor : QColor(150, 150, 150));
    p.drawText(TextRect(), Qt::AlignRight | Qt::AlignVCenter, m_model.Text());
}

QRect TiAnalogDisplay::TextRect() const
{
    // Room for the text inside the frame, with more of it on the right, the side the text is
    // aligned to.
    return rect().adjusted(4, 0, -7, -1);
}

QFont TiAnalogDisplay::TextFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

// ---- LED -----------------------------------------------------------------------------

TiLed::TiLed(QWidget *parent) : TiClickableInstrument(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Builds a LED ready for use. The parent owns it; without a parent that is left to the caller. The
// fixed size takes the place of sizeHint.
TiLed *TiLed::Make(QWidget *parent, const QColor &color, const QString &name, int side)
{
    auto *led = new TiLed(parent);
    led->setObjectName(name);
    led->SetActiveColor(color);
    led->setFixedSize(side, side);
    return led;
}

void TiLed::SetActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    update();
}

void TiLed::SetActiveColor(const QColor &color)
{
    ScreenRate_UpdateOnChange(this, [this] { return m_color; }, [&] { m_color = color; });
}

QColor TiLed::ShownColor() const
{
    // A factor of 400 divides the colour's brightness by four, so a brightness of 200 becomes 50:
    // an unlit LED still shows which colour it has.
    return m_active ? m_color : m_color.darker(400);
}

QSize TiLed::sizeHint() const
{
    return {18, 18};
}

void TiLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is kept for the outline: a side of 18 gives a radius of 8.
    const double r = std::min(width(), height()) / 2.0 - 1.0;
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(ShownColor());
    p.drawEllipse(c, r, r);
    if (m_active) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 110));
        // A half-transparent spot towards the upper left makes the lit LED look like glass; the
        // unlit one goes without it.
        p.drawEllipse(c - QPointF(r * 0.3, r * 0.3), r * 0.3, r * 0.3);
    }
}

// ---- Switch --------------------------------------------------------------------------

TiSwitch::TiSwitch(const QString &caption, QWidget *parent) : QWidget(parent), m_caption(caption)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TiSwitch::SetActive(bool on)
{
    // Setting the state it already has sends nothing, so two switches that follow each other
    // settle instead of calling back and forth. A real change is announced whether the user or the
    // program made it.
    if (m_active == on)
        return;
    m_active = on;
    update();
    emit Toggled(on);
}

void TiSwitch::SetCaption(const QString &caption)
{
    m_caption = caption;
    // The caption's width is part of sizeHint, so layouts must be told to ask again.
    updateGeometry();
    update();
}

namespace {

// The switch's track in a switch of the given height, and the gap after it.
QRectF switchTrack(int height)
{
    // Two pixels stay free above and below. A height of 26 gives a track 22 high and 41.8 wide,
    // ending at 43.8, and a caption that starts at 49.8.
    const double h = height - 4.0;
    return {2, 2, h * 1.9, h};
}
constexpr double SwitchCaptionGap = 6;

} // namespace

QRectF TiSwitch::CaptionRect() const
{
    const double left = switchTrack(height()).right() + SwitchCaptionGap;
    return {left, 0, width() - left, double(height())};
}

QSize TiSwitch::sizeHint() const
{
    const int height = std::max(22, fontMetrics().height() + 6);
    // Computed from the height about to be returned, not from the present one, so the width fits
    // the track that is painted once the layout has given this height.
    const double captionLeft = switchTrack(height).right() + SwitchCaptionGap;
    return {int(std::ceil(captionLeft)) + fontMetrics().horizontalAdvance(m_caption) + 2, height};
}

QSize TiSwitch::minimumSizeHint() const
{
    // The same as the preferred size, so that a layout does not squeeze the caption.
    return sizeHint();
}

void TiSwitch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        SetActive(!m_active);
    QWidget::mousePressEvent(event);
}

void TiSwitch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space)
        SetActive(!m_active);
    else
        QWidget::keyPressEvent(event);
}

void TiSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = switchTrack(height());
    const double h = track.height();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(m_active ? QColor(40, 170, 60) : QColor(150, 150, 150));
    p.drawRoundedRect(track, h / 2, h / 2);
    // The thumb is 2 pixels smaller than the track is high and keeps one pixel from its end: in a
    // track from 2 to 43.8, 22 high, it starts at 3 when off and at 22.8 when on.
    const double x = m_active ? track.right() - h + 1 : track.left() + 1;
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRectF(x, track.top() + 1, h - 2, h - 2));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(CaptionRect(), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}
