// Painting of the live windows: an instrument set to the value it shows
// paints nothing and a new value paints it once; a paced window repaints at
// screen rate however fast its values change, and shows the last one; a
// reading of fixed size never lays its window out again.
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/screenrate.h"
#include "platform/widgets/sevenseg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the paint events of one widget and the layout requests of all.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget *widget) : m_widget(widget) { qApp->installEventFilter(this); }
    ~TPaintCounter() override { qApp->removeEventFilter(this); }
    int Paints = 0;
    int Layouts = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++Paints;
        if (event->type() == QEvent::LayoutRequest)
            ++Layouts;
        return false;
    }

private:
    QWidget *m_widget;
};

// Lets every posted event and pending repaint run.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct InstrumentCase
{
    const char *name;
    std::function<QWidget *()> make;
    // Sets the widget to the value (a number the widget shows differently from 0).
    std::function<void(QWidget *, double)> set;
};

TEST(InstrumentPainting, SameValuePaintsNothingNewValuePaintsOnce)
{
    const InstrumentCase cases[] = {
        {"angular gauge", [] { return new TiAngularGauge; },
         [](QWidget *w, double v) { static_cast<TiAngularGauge *>(w)->SetValue(v); }},
        {"angular gauge max hold", [] { return new TiAngularGauge; },
         [](QWidget *w, double v) { static_cast<TiAngularGauge *>(w)->SetMaxHold(v); }},
        {"angular gauge scale", [] { return new TiAngularGauge; },
         [](QWidget *w, double v) { static_cast<TiAngularGauge *>(w)->SetMaximum(100 + v); }},
        {"linear gauge", [] { return new TiLinearGauge; },
         [](QWidget *w, double v) { static_cast<TiLinearGauge *>(w)->SetPosition(v); }},
        {"sliding scale", [] { return new TiSlidingScale; },
         [](QWidget *w, double v) { static_cast<TiSlidingScale *>(w)->SetPosition(v); }},
        {"read-out", [] { return new TiAnalogDisplay; },
         [](QWidget *w, double v) { static_cast<TiAnalogDisplay *>(w)->SetValue(v); }},
        {"seven segments", [] { return new TiSevenSegment; },
         [](QWidget *w, double v) { static_cast<TiSevenSegment *>(w)->SetRealValue(v); }},
        {"LED bar", [] { return new TiLedBar; },
         [](QWidget *w, double v) { static_cast<TiLedBar *>(w)->SetPosition(v); }},
        {"LED", [] { return new TiLed; },
         [](QWidget *w, double v) { static_cast<TiLed *>(w)->SetActive(v > 50); }},
    };
    for (const InstrumentCase &c : cases) {
        std::unique_ptr<QWidget> widget(c.make());
        widget->resize(220, 220);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get())) << c.name;
        c.set(widget.get(), 37);
        settle();
        TPaintCounter counter(widget.get());
        c.set(widget.get(), 37);
        settle();
        EXPECT_EQ(counter.Paints, 0) << c.name << ": the value it shows already";
        c.set(widget.get(), 61);
        settle();
        EXPECT_EQ(counter.Paints, 1) << c.name << ": a new value";
    }
}

TEST(InstrumentPainting, ReadingThatRoundsToTheShownTextPaintsNothing)
{
    TiSevenSegment digits;
    digits.SetPrecision(1);
    TiAnalogDisplay readOut;
    readOut.SetPrecision(1);
    for (QWidget *w : {static_cast<QWidget *>(&digits), static_cast<QWidget *>(&readOut)}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    digits.SetRealValue(12.31);
    readOut.SetValue(12.31);
    settle();
    TPaintCounter digitPaints(&digits);
    TPaintCounter readOutPaints(&readOut);
    digits.SetRealValue(12.34); // still "12.3"
    readOut.SetValue(12.34);
    settle();
    EXPECT_EQ(digitPaints.Paints, 0);
    EXPECT_EQ(readOutPaints.Paints, 0);
    EXPECT_DOUBLE_EQ(digits.RealValue(), 12.34); // the value itself is kept
    EXPECT_DOUBLE_EQ(readOut.Value(), 12.34);
}

// A window with a gauge, shown and painted, paced or not.
struct GaugeWindow
{
    explicit GaugeWindow(bool paced)
    {
        auto *layout = new QVBoxLayout(&window);
        gauge = new TiAngularGauge;
        layout->addWidget(gauge);
        window.resize(260, 260);
        if (paced) {
            ScreenRate_Pace(&window);
            ScreenRate_Pace(&window); // a second call adds no second pace
        }
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        settle();
    }
    QWidget window;
    TiAngularGauge *gauge = nullptr;
    bool exposed = false;
};

// A loop changes the gauge at every step and pumps messages after each, as
// the polling loops do.
TEST(ScreenRatePacing, FastLoopPaintsAtMostOncePerFrameAndShowsTheLastValue)
{
    GaugeWindow paced(true);
    ASSERT_TRUE(paced.exposed);
    TiAngularGauge *gauge = paced.gauge;
    TPaintCounter counter(gauge);
    constexpr int steps = 3000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= steps; ++i) {
        gauge->SetValue(i % 100 + 0.5);
        QCoreApplication::processEvents();
    }
    // Frames that could have started while the loop ran (the first at once).
    const qint64 frames = clock.elapsed() / (1000 / ScreenRate_FramesPerSecond) + 1;
    EXPECT_LE(counter.Paints, frames) << "paints of " << steps << " changes";

    // The last value is painted with the next frame: nothing is lost.
    const int before = counter.Paints;
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.Paints > before; }, 2000));
    const QImage shown = gauge->grab().toImage();
    TiAngularGauge reference;
    reference.resize(gauge->size());
    reference.SetValue(steps % 100 + 0.5);
    EXPECT_EQ(shown, reference.grab().toImage());
}

TEST(ScreenRatePacing, AnUnpacedWindowPaintsEveryStep)
{
    // What the pace prevents: the same loop in a window without it.
    GaugeWindow plain(false);
    ASSERT_TRUE(plain.exposed);
    TPaintCounter counter(plain.gauge);
    for (int i = 1; i <= 50; ++i) {
        plain.gauge->SetValue(i);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.Paints, 50);
}

TEST(ScreenRateReading, FixedSizeReadingNeverLaysTheWindowOut)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *fixed = new QLabel(QStringLiteral("0.00"));
    fixed->setMinimumWidth(40);
    ScreenRate_FixSize(fixed, {QStringLiteral("-65535.00")});
    auto *free = new QLabel(QStringLiteral("0.00"));
    layout->addWidget(fixed);
    layout->addWidget(free);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    EXPECT_EQ(fixed->text(), QStringLiteral("0.00")); // the shown text is kept
    EXPECT_GE(fixed->width(), fixed->fontMetrics().horizontalAdvance(QStringLiteral("-65535.00")));

    TPaintCounter counter(fixed);
    for (const char *text : {"1.25", "-12345.67", "60.00"})
        fixed->setText(QString::fromLatin1(text));
    settle();
    EXPECT_EQ(counter.Layouts, 0);
    EXPECT_GE(counter.Paints, 1);

    // A label of free size asks for a layout at each new text.
    free->setText(QStringLiteral("-12345.67"));
    settle();
    EXPECT_GT(counter.Layouts, 0);
}

} // namespace
