// The drawing instruments of the live windows: angular gauge, linear gauge,
// sliding scale, knob, numeric read-out, LED and switch. Each paints its value
// model (platform/widgets/instrument.h); the model is what the windows set and
// tests read.
#pragma once

#include "platform/widgets/instrument.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A picture of the parts of an instrument that do not move with its value,
// drawn again only when what it shows (its key) changes.
struct TPictureCache
{
    QPixmap Pixmap;
    QString Key;
};

// Base of the instruments a window lets the user click (the meter selection
// picks a meter kind by a click on its sample).
class TiClickableInstrument : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A round dial with a value needle, a max-hold needle, the value as text and
// a dial text (the unit).
class TiAngularGauge : public TiClickableInstrument
{
    Q_OBJECT

public:
    explicit TiAngularGauge(QWidget *parent = nullptr);

    TAngularGaugeModel &Model() { return m_model; }
    const TAngularGaugeModel &Model() const { return m_model; }

    void SetMinimum(double minimum);
    void SetMaximum(double maximum);
    double Minimum() const { return m_model.Minimum(); }
    double Maximum() const { return m_model.Maximum(); }
    void SetValue(double value);
    double Value() const { return m_model.Value(); }
    // No value: the needle rests, the value window shows "-". Disabled, the
    // gauge is greyed (needles and value).
    void SetNoValue();
    bool HasValue() const { return m_model.HasValue(); }
    void SetMaxHold(double value);
    double MaxHold() const { return m_model.MaxHold(); }
    void SetValueDecimals(int decimals);
    void SetDialText(const QString &text);
    const QString &DialText() const { return m_model.DialText(); }

    // Tip of a needle at the value, in widget coordinates (painter and tests share it).
    QPointF NeedleTip(double value) const;
    QPointF Centre() const;
    double Radius() const;
    // The dark window that shows the value, and where the label of a major
    // tick is written (the text's own extent): the two never overlap.
    QRectF ValueWindow() const;
    QRectF TickLabelRect(double tick) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The dial without its needles and value, drawn once per size, scale and
    // dial text: painting a value then costs only the needles.
    void paintDial(QPainter &painter) const;
    QFont tickLabelFont() const;
    TPictureCache m_dial;
    TPictureCache m_hub;

    TAngularGaugeModel m_model;
};

// A straight vertical scale with coloured sections and a pointer.
class TiLinearGauge : public TiClickableInstrument
{
    Q_OBJECT

public:
    explicit TiLinearGauge(QWidget *parent = nullptr);

    TLinearGaugeModel &Model() { return m_model; }
    const TLinearGaugeModel &Model() const { return m_model; }

    void SetPosition(double position);
    double Position() const { return m_model.Position(); }
    void SetPositionMin(double minimum);
    void SetPositionMax(double maximum);
    void SetSectionCount(int count);
    void SetSectionEnd(int section, double end);
    void SetSectionColor(int section, const QColor &color);

    // The band the scale is drawn in, and the height of a value on it.
    QRectF ScaleRect() const;
    double ValueY(double value) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintScale(QPainter &painter) const;
    TPictureCache m_scale;
    TLinearGaugeModel m_model;
};

// A horizontal scale that slides behind a fixed centre pointer.
class TiSlidingScale : public TiClickableInstrument
{
    Q_OBJECT

public:
    explicit TiSlidingScale(QWidget *parent = nullptr);

    TSlidingScaleModel &Model() { return m_model; }
    const TSlidingScaleModel &Model() const { return m_model; }

    void SetPosition(double position);
    double Position() const { return m_model.Position(); }
    void SetSpan(double span);
    double Span() const { return m_model.Span(); }

    // The scale's window, and where the number of a major tick shows: empty
    // when the number would not fit whole inside the window (it is not drawn).
    QRectF ScaleWindow() const;
    QRectF TickLabelRect(double tick) const;
    // The fixed pointer's line under its marker.
    QLineF PointerLine() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    TPictureCache m_window;
    TSlidingScaleModel m_model;
};

// A rotary knob with real positions. PositionChanged is signalled for every
// change, whether the user turned the knob or the program set it; Pressed
// and Released bracket a turn by mouse.
class TiKnob : public QWidget
{
    Q_OBJECT

public:
    explicit TiKnob(QWidget *parent = nullptr);

    TKnobModel &Model() { return m_model; }
    const TKnobModel &Model() const { return m_model; }

    void SetRange(double minimum, double maximum);
    void SetPosition(double position);
    double Position() const { return m_model.Position(); }
    // Step of the arrow keys and the wheel (1 % of the range when 0).
    void SetStep(double step) { m_step = step; }
    // Decimals of the scale labels and the position shown in the middle
    // (none shown when negative).
    void SetLabelDecimals(int decimals);
    void SetShowPosition(bool on);

    QPointF Centre() const;
    double Radius() const;
    // Where the knob's mark points for a position (for the painter and tests).
    QPointF MarkPoint(double position) const;

    QSize sizeHint() const override;

signals:
    void PositionChanged(double position);
    void Pressed();
    void Released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void turnTo(const QPointF &point);
    void change(double position);
    double stepSize() const;

    TKnobModel m_model;
    double m_step = 0.0;
    int m_labelDecimals = 0;
    bool m_showPosition = false;
    bool m_dragging = false;
};

// A framed number with a units text: the read-out beside a signal selector.
class TiAnalogDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit TiAnalogDisplay(QWidget *parent = nullptr);

    TAnalogDisplayModel &Model() { return m_model; }
    const TAnalogDisplayModel &Model() const { return m_model; }

    void SetValue(double value);
    double Value() const { return m_model.Value(); }
    // No value: "-" alone.
    void SetNoValue();
    bool HasValue() const { return m_model.HasValue(); }
    void SetPrecision(int precision);
    int Precision() const { return m_model.Precision(); }
    void SetUnitsText(const QString &text);
    const QString &UnitsText() const { return m_model.UnitsText(); }
    QString Text() const { return m_model.Text(); }

    void SetBackgroundColor(const QColor &color);
    QColor BackgroundColor() const { return m_background; }
    void SetFontColor(const QColor &color);
    QColor FontColor() const { return m_fontColor; }
    // Where the text is drawn, and in which font.
    QRect TextRect() const;
    QFont TextFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TAnalogDisplayModel m_model;
    QColor m_background{Qt::white};
    QColor m_fontColor{Qt::black};
};

// A round lamp, lit in its colour or dark.
class TiLed : public TiClickableInstrument
{
    Q_OBJECT

public:
    explicit TiLed(QWidget *parent = nullptr);
    // A square lamp of the given side, named and lit in the given colour.
    static TiLed *Make(QWidget *parent, const QColor &color, const QString &name, int side);

    void SetActive(bool on);
    bool Active() const { return m_active; }
    void SetActiveColor(const QColor &color);
    QColor ActiveColor() const { return m_color; }
    // The colour drawn now: the active colour, or a dark shade of it.
    QColor ShownColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active = false;
    QColor m_color{Qt::green};
};

// A two-position toggle switch with a caption; clicking or Space flips it.
// Toggled is signalled for every change, by the user or by the program.
class TiSwitch : public QWidget
{
    Q_OBJECT

public:
    explicit TiSwitch(const QString &caption = QString(), QWidget *parent = nullptr);

    void SetActive(bool on);
    bool Active() const { return m_active; }
    void SetCaption(const QString &caption);
    const QString &Caption() const { return m_caption; }
    // Where the caption is drawn, beside the track: a layout never makes it
    // narrower than the caption.
    QRectF CaptionRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Toggled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_active = false;
    QString m_caption;
};
