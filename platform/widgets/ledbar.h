// The LED bar: a row of segments lit up to the position, coloured by
// section (by default green to 50, yellow to 75, red above).
#pragma once

#include "platform/widgets/instrument.h"

#include <QColor>
#include <QWidget>

#include <vector>

class TiLedBar : public QWidget
{
    Q_OBJECT

public:
    explicit TiLedBar(QWidget *parent = nullptr);

    TLedBarModel &Model() { return m_model; }
    const TLedBarModel &Model() const { return m_model; }

    void SetPosition(double position);
    double Position() const { return m_model.Position(); }

    // Colours of the sections, in order; the last one repeats for further sections.
    void SetSectionColors(std::vector<QColor> colors);
    QColor SectionColor(std::size_t section) const;
    void SetOffColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TLedBarModel m_model;
    std::vector<QColor> m_sectionColors{QColor(0, 200, 0), QColor(230, 200, 0), QColor(220, 0, 0)};
    QColor m_offColor{40, 40, 40};
};
