/*
 * Paints the LED bar: the model says how many segments are lit and which section each belongs to,
 * and the widget supplies the colours and pixels.
 */
#include "platform/widgets/ledbar.h"

#include "platform/widgets/screenrate.h"

#include <QPainter>

TiLedBar::TiLedBar(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle first, so Qt needn't erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TiLedBar::SetPosition(double position)
{
    // Only a change of the lit segments is painted.
    ScreenRate_UpdateOnChange(this, [this] { return m_model.LitSegments(); }, [&] { m_model.SetPosition(position); });
}

void TiLedBar::SetSectionColors(std::vector<QColor> colors)
{
    m_sectionColors = std::move(colors);
    update();
}

QColor TiLedBar::SectionColor(std::size_t section) const
{
    // Tested first because size() - 1 would wrap around for an empty list.
    if (m_sectionColors.empty())
        return Qt::green;
    return m_sectionColors[std::min(section, m_sectionColors.size() - 1)];
}

void TiLedBar::SetOffColor(const QColor &color)
{
    m_offColor = color;
    update();
}

QSize TiLedBar::sizeHint() const
{
    return {200, 18};
}

void TiLedBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const int count = m_model.SegmentCount();
    const int lit = m_model.LitSegments();
    // Fractional widths spread the segments evenly: 200 pixels and 20 segments give steps of 9.9,
    // of which 7.9 are painted.
    const double step = double(width() - 2) / count;
    for (int i = 0; i < count; ++i) {
        const QColor on = SectionColor(m_model.SectionOfSegment(i));
        const QRectF segment(1 + i * step + 1, 2, step - 2, height() - 4);
        painter.fillRect(segment, i < lit ? on : m_offColor);
    }
}
