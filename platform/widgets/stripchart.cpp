/*
 * Keeps a scrolling window of timed values per channel and draws it with QCustomPlot. The model
 * takes in points, moves the window and drops old ones; it knows nothing of the plot. The widget's
 * changes to data, ranges and looks end in refresh, which brings the plot's data and axes in line
 * with the model and then replots at once or through a timer. While the chart is hidden or inside
 * BeginUpdate and EndUpdate, refresh just marks it dirty, and showEvent or the outermost EndUpdate
 * catches up.
 */
#include "platform/widgets/stripchart.h"

#include <qcustomplot.h>

#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double UnixEpochDays = 25569.0; // TDateTime of 1 January 1970
constexpr double SecondsPerDay = 86400.0;

// Date-time ticks at whole seconds at least, and far enough apart for their
// labels to stand side by side on the axis' width.
class TTimeTicker : public QCPAxisTickerDateTime
{
public:
    // The smallest step whose labels still fit (seconds).
    double MinimumStep = 1.0;

protected:
    // Takes the largest of one second, MinimumStep and the library's own step, then rounds up to a
    // familiar interval, so 700 seconds becomes 900. MinimumStep is set by refresh: a window of
    // 3600 seconds on an axis 280 pixels wide gives 3600 * 70 / 280 = 900.
    double getTickStep(const QCPRange &range) override
    {
        static constexpr double niceSteps[] = {1,    2,    5,    10,    15,    30,    60,    120,   300,   600,
                                               900,  1800, 3600, 7200,  10800, 21600, 43200, 86400, 172800};
        const double wanted = std::max({1.0, MinimumStep, QCPAxisTickerDateTime::getTickStep(range)});
        // The table must stay in ascending order, as the first match wins.
        for (double step : niceSteps)
            if (step >= wanted)
                return step;
        // Steps beyond two days are used unrounded.
        return wanted;
    }
};

} // namespace

double StripChart_DateTimeToKey(double dateTime)
{
    // Noon on 1 January 1970 is 25569.5, which gives key 43200.
    return (dateTime - UnixEpochDays) * SecondsPerDay;
}

double StripChart_KeyToDateTime(double key)
{
    return key / SecondsPerDay + UnixEpochDays;
}

// ---- Model -------------------------------------------------------------------------------

TStripChartModel::TStripChartModel(int channels)
{
    SetChannelCount(channels);
}

void TStripChartModel::SetChannelCount(int count)
{
    // At least one channel stays. Channels that remain keep their points; those cut off at the end
    // lose them.
    m_channels.resize(std::size_t(std::max(1, count)));
}

void TStripChartModel::SetXRange(double minimum, double maximum)
{
    // One bad limit rejects both, so the old window stays whole.
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    m_xMin = minimum;
    m_xMax = maximum;
}

void TStripChartModel::SetYRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    m_yMin = minimum;
    m_yMax = maximum;
}

void TStripChartModel::AddPoint(int channel, double time, double value)
{
    if (channel < 0 || channel >= ChannelCount() || !std::isfinite(time) || !std::isfinite(value))
        return;
    // The span is kept while scrolling: a window of 0 to 10 that gets time 12 becomes 2 to 12. A
    // reversed window counts as span 0.
    if (time > m_xMax) {
        const double span = std::max(0.0, m_xMax - m_xMin);
        m_xMax = time;
        m_xMin = time - span;
    }
    auto &points = m_channels[std::size_t(channel)].points;
    points.push_back({time, value});
    // One span before the window is kept too: for 2 to 12 that is from -8 on. The last point left
    // is not removed, however old it is.
    const double keepFrom = m_xMin - std::max(0.0, m_xMax - m_xMin);
    while (points.size() > 1 && (points.front().Time < keepFrom || points.size() > MaxPoints))
        points.pop_front();
}

const std::deque<TStripChartPoint> &TStripChartModel::Points(int channel) const
{
    // Static because a reference is returned. An unknown channel reads as empty, so callers such
    // as refresh need no check of their own.
    static const std::deque<TStripChartPoint> none;
    if (channel < 0 || channel >= ChannelCount())
        return none;
    return m_channels[std::size_t(channel)].points;
}

void TStripChartModel::Clear()
{
    // The window stays where it was; only the points go.
    for (auto &c : m_channels)
        c.points.clear();
}

// ---- Widget ------------------------------------------------------------------------------

TiStripChart::TiStripChart(QWidget *parent, int channels) : QWidget(parent), m_model(channels)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A child of this widget, so Qt deletes it along with the chart.
    m_plot = new QCustomPlot(this);
    layout->addWidget(m_plot);
    // The plot covers the widget and receives the mouse presses, so they are caught by a filter to
    // emit Clicked.
    m_plot->installEventFilter(this);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setBackground(QColor(250, 250, 250));
    m_plot->axisRect()->setBackground(Qt::white);

    QSharedPointer<QCPAxisTickerDateTime> ticker(new TTimeTicker);
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    // Keys come from wall-clock TDateTime values: show them as they are.
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setTickCount(4);
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis->setLabel(QStringLiteral("Time"));
    m_plot->yAxis->grid()->setSubGridVisible(false);
    // Colours repeat after six channels; the seventh is black again.
    const QColor channelColors[] = {Qt::black, Qt::red, Qt::blue, QColor(200, 160, 0), QColor(0, 160, 0),
                                    Qt::magenta};
    for (int c = 0; c < m_model.ChannelCount(); ++c) {
        QCPGraph *graph = m_plot->addGraph();
        graph->setPen(QPen(channelColors[c % 6], 1));
        graph->setAdaptiveSampling(true);
        m_graphs.push_back(graph);
    }
    m_replotTimer.setSingleShot(true);
    // Runs when a postponed replot is due. Restarting the clock here makes the next interval count
    // from this drawing.
    connect(&m_replotTimer, &QTimer::timeout, this, [this] {
        m_sinceReplot.start();
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    });
    // The widget is not visible yet, so this just marks the chart dirty for showEvent.
    refresh();
}

void TiStripChart::SetXRange(double minimum, double maximum)
{
    m_model.SetXRange(minimum, maximum);
    refresh();
}

void TiStripChart::SetYRange(double minimum, double maximum)
{
    m_model.SetYRange(minimum, maximum);
    refresh();
}

void TiStripChart::SetXAxisTitle(const QString &title)
{
    m_plot->xAxis->setLabel(title);
    refresh();
}

QString TiStripChart::XAxisTitle() const
{
    return m_plot->xAxis->label();
}

void TiStripChart::SetTimeFormat(const QString &format)
{
    // The ticker may have been exchanged through Plot(); one of another kind is left alone.
    if (auto ticker = m_plot->xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>())
        ticker->setDateTimeFormat(format);
    refresh();
}

void TiStripChart::SetChannelColor(int channel, const QColor &color)
{
    if (channel < 0 || channel >= int(m_graphs.size()))
        return;
    // Changes a copy of the pen, so the channel keeps its line width.
    QPen pen = m_graphs[std::size_t(channel)]->pen();
    pen.setColor(color);
    m_graphs[std::size_t(channel)]->setPen(pen);
    refresh();
}

QColor TiStripChart::ChannelColor(int channel) const
{
    if (channel < 0 || channel >= int(m_graphs.size()))
        return {};
    return m_graphs[std::size_t(channel)]->pen().color();
}

void TiStripChart::SetChannelWidth(int channel, double width)
{
    if (channel < 0 || channel >= int(m_graphs.size()))
        return;
    QPen pen = m_graphs[std::size_t(channel)]->pen();
    pen.setWidthF(width);
    m_graphs[std::size_t(channel)]->setPen(pen);
    refresh();
}

void TiStripChart::BeginUpdate()
{
    ++m_updateDepth;
}

void TiStripChart::EndUpdate()
{
    // Nested updates draw at the outermost end. An EndUpdate without a BeginUpdate does nothing
    // and cannot push the depth below 0.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_dirty)
        refresh();
}

void TiStripChart::AddPoint(int channel, double time, double value)
{
    m_model.AddPoint(channel, time, value);
    refresh();
}

void TiStripChart::Clear()
{
    m_model.Clear();
    refresh();
}

void TiStripChart::Flush()
{
    // A postponed replot would just repeat the drawing done here. The points themselves are handed
    // over in refresh, not here.
    m_replotTimer.stop();
    m_sinceReplot.start();
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
}

QSize TiStripChart::sizeHint() const
{
    return {300, 200};
}

void TiStripChart::showEvent(QShowEvent *event)
{
    // Points that arrived while the chart was hidden reach the plot through this refresh.
    QWidget::showEvent(event);
    m_dirty = true;
    refresh();
}

void TiStripChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The spacing of the time labels depends on the axis width, so it is worked out again.
    refresh();
}

bool TiStripChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_plot && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit Clicked();
    // The press is not consumed, so the plot still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void TiStripChart::refresh()
{
    m_dirty = true;
    // A hidden chart only keeps its points; it draws them when it is shown.
    if (m_updateDepth > 0 || !isVisible())
        return;
    m_dirty = false;
    for (std::size_t c = 0; c < m_graphs.size(); ++c) {
        const auto &points = m_model.Points(int(c));
        QCPGraph *graph = m_graphs[c];
        // Points only ever join at the end and leave at the front: hand the
        // new ones over and drop what the model dropped.
        QSharedPointer<QCPGraphDataContainer> data = graph->data();
        const double firstKept = points.empty() ? 0.0 : StripChart_DateTimeToKey(points.front().Time);
        if (points.empty())
            data->clear();
        else if (!data->isEmpty() && data->constBegin()->key < firstKept)
            data->removeBefore(firstKept);
        // Once the front is trimmed, the plot's count is the index of the first new point. If it
        // held 100, the model dropped 3 and gained 1, the plot has 97 and index 97 is added. This
        // counts on times that rise from point to point.
        const std::size_t have = std::size_t(data->size());
        for (std::size_t i = std::min(have, points.size()); i < points.size(); ++i)
            data->add(QCPGraphData(StripChart_DateTimeToKey(points[i].Time), points[i].Value));
    }
    const double xMin = StripChart_DateTimeToKey(m_model.XMinimum());
    const double xMax = StripChart_DateTimeToKey(m_model.XMaximum());
    // An empty or reversed window is drawn as one millisecond, since an axis needs some width.
    m_plot->xAxis->setRange(xMin, xMax > xMin ? xMax : xMin + 1e-3);
    // A time label takes about 70 pixels.
    if (auto ticker = m_plot->xAxis->ticker().dynamicCast<TTimeTicker>())
        ticker->MinimumStep = m_plot->xAxis->range().size() * 70.0 / std::max(40, m_plot->xAxis->axisRect()->width());
    const double yMin = m_model.YMinimum();
    const double yMax = m_model.YMaximum();
    // Equal or reversed limits are drawn as a range of 1.0 above the minimum.
    m_plot->yAxis->setRange(yMin, yMax > yMin ? yMax : yMin + 1.0);
    // Drawn at most 25 times a second: a fast poll does not redraw the whole
    // chart for every point, and no point is lost (the data is in already).
    if (m_replotTimer.isActive())
        return;
    // The clock is invalid before the first drawing, which therefore happens at once.
    if (!m_sinceReplot.isValid() || m_sinceReplot.elapsed() >= ReplotIntervalMs) {
        m_sinceReplot.start();
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    } else {
        // Waits for the rest of the interval: 15 ms after the last drawing the timer runs for 25
        // ms. Calls until then just add data, as the active timer ends them above.
        m_replotTimer.start(int(ReplotIntervalMs - m_sinceReplot.elapsed()));
    }
}
