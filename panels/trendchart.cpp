/*
 * Draws the channels of a data store against time in a QCustomPlot widget and lets the mouse zoom,
 * scroll and move a cursor over them. The store keeps times in days while the plot's x axis counts
 * seconds, so times are converted on the way in and out. Setters change the store or the plot and
 * ask for a replot; requests are gathered into one queued Repaint, or held back while an update
 * bracket is open. Just before each replot the visible channels are thinned to about the pixel
 * width of the axis and copied into their graphs.
 */
#include "panels/trendchart.h"

#include "model/appstate.h"
#include "platform/atomicfile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMouseEvent>
#include <QRubberBand>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

// ---- Time ----------------------------------------------------------------------------

namespace {
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as TDateTime
} // namespace

// A key is seconds since 1970, so 25569.5 becomes 0.5 * 86400 = 43200. Spans and shifts along the
// x axis need the factor 86400 but not the epoch offset.
double Trend_TimeToKey(TDateTime time)
{
    return (time - UnixEpochDays) * 86400.0;
}

TDateTime Trend_KeyToTime(double key)
{
    return key / 86400.0 + UnixEpochDays;
}

QString Trend_FormatTime(const QString &format, TDateTime time)
{
    // The C locale keeps the text independent of the language settings of the system.
    return QLocale::c().toString(Oscil_QDateTime(time), format);
}

// ---- Drawing many points ----------------------------------------------------------------

void Trend_DecimateChannel(const std::vector<double> &times, const std::vector<double> &v, bool sorted,
                           TDateTime from, TDateTime to, int columns, std::vector<double> &outTimes,
                           std::vector<double> &outValues)
{
    outTimes.clear();
    outValues.clear();
    // A channel may be shorter than the time column, so just the indices present in both are used.
    const int n = static_cast<int>(std::min(times.size(), v.size()));
    // Written as a negated comparison so that a NaN bound is refused along with an empty or
    // reversed window.
    if (n == 0 || !(to > from))
        return;
    int lo = 0;
    int hi = n;
    if (sorted) {
        const auto end = times.begin() + n;
        // One point beyond each end of the window is kept, so that the line runs to the edges of
        // the plot instead of starting at the first point inside. With times 1 to 5 and a window
        // of 2.5 to 3.5, lo becomes 1 and hi 4, which keeps the times 2, 3 and 4.
        lo = std::max(0, static_cast<int>(std::lower_bound(times.begin(), end, from) - times.begin()) - 1);
        hi = std::min(n, static_cast<int>(std::upper_bound(times.begin(), end, to) - times.begin()) + 1);
    }
    // For sorted times lo and hi have already cut the window, and testing again would drop the two
    // outer points. Unsorted times have to be tested one by one.
    auto inRange = [&](int i) {
        const double t = times[static_cast<std::size_t>(i)];
        return sorted || (t >= from && t <= to);
    };
    // Thinning writes about two points per column, so below that number it gains nothing and the
    // points go out unchanged, NaN values included. For unsorted times the count is that of the
    // whole channel, not of the window.
    if (columns <= 0 || hi - lo <= 2 * columns) {
        for (int i = lo; i < hi; ++i) {
            if (!inRange(i))
                continue;
            outTimes.push_back(times[static_cast<std::size_t>(i)]);
            outValues.push_back(v[static_cast<std::size_t>(i)]);
        }
        return;
    }

    const double width = (to - from) / columns;
    if (sorted) {
        // Column by column over contiguous index ranges: the smallest and the
        // largest value of each, in time order.
        const double *t = times.data();
        const double *x = v.data();
        int i = lo;
        while (i < hi) {
            // With from 10 and a width of 2, a time of 15 falls in column 2, which ends at 16. The
            // extra point left of the window gets a negative column number, which does no harm
            // because the number just yields the column's end.
            const double column = std::floor((t[i] - from) / width);
            const double columnEnd = from + (column + 1.0) * width;
            int j = static_cast<int>(std::lower_bound(t + i, t + hi, columnEnd) - t);
            // Rounding can place the computed end at or before the point itself. Taking at least
            // one point guarantees progress; without it the loop would not end.
            if (j <= i)
                j = i + 1;
            // Comparisons with NaN are false, so missing values pass by both tests and imn stays
            // -1 for a column that holds nothing else.
            double mn = std::numeric_limits<double>::infinity();
            double mx = -mn;
            int imn = -1, imx = -1;
            bool gap = false;
            for (int k = i; k < j; ++k) {
                const double y = x[k];
                if (y < mn) {
                    mn = y;
                    imn = k;
                }
                if (y > mx) {
                    mx = y;
                    imx = k;
                }
                // A value that differs from itself is NaN, the mark of a missing value.
                gap |= y != y;
            }
            if (imn >= 0) {
                // Writing the two extremes by index keeps the output in time order, which
                // refreshGraphs relies on when it tells the graph that the points are sorted.
                const int first = std::min(imn, imx);
                const int second = std::max(imn, imx);
                outTimes.push_back(t[first]);
                outValues.push_back(x[first]);
                if (second != first) {
                    outTimes.push_back(t[second]);
                    outValues.push_back(x[second]);
                }
            }
            // A NaN point interrupts the line. It follows the column's extremes and reuses the
            // last time written, so the order holds; before the first real point there is no line
            // to interrupt and nothing is written.
            if (gap && !outTimes.empty()) {
                outTimes.push_back(outTimes.back());
                outValues.push_back(std::numeric_limits<double>::quiet_NaN());
            }
            i = j;
        }
        return;
    }
    // Unsorted times take this path, where a column is a run of consecutive points with the same
    // column number. The members are indices into the channel, with -1 for none yet.
    struct Column
    {
        int First = -1, Last = -1, Min = -1, Max = -1;
        bool Gap = false;
    } col;
    // A start value that no point in the window produces, so the first point opens a column.
    long current = std::numeric_limits<long>::min();
    // Writes up to four points for the finished column in index order, leaving out repeats: First
    // 4, Min 7, Max 4 and Last 9 give 4, 7, 9. First and last are kept so that the line enters and
    // leaves the column where the data does.
    auto flush = [&] {
        if (col.First >= 0) {
            int picks[4] = {col.First, col.Min, col.Max, col.Last};
            std::sort(std::begin(picks), std::end(picks));
            int previous = -1;
            for (int p : picks) {
                if (p == previous)
                    continue;
                previous = p;
                outTimes.push_back(times[static_cast<std::size_t>(p)]);
                outValues.push_back(v[static_cast<std::size_t>(p)]);
            }
        }
        if (col.Gap && !outTimes.empty()) {
            outTimes.push_back(outTimes.back());
            outValues.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        col = Column();
    };
    for (int i = lo; i < hi; ++i) {
        if (!inRange(i))
            continue;
        const double t = times[static_cast<std::size_t>(i)];
        const long c = static_cast<long>(std::floor((t - from) / width));
        // When time jumps back, a column can be met again later; it is then written once more as a
        // separate run.
        if (c != current) {
            flush();
            current = c;
        }
        const double x = v[static_cast<std::size_t>(i)];
        if (std::isnan(x)) {
            // Missing values are kept out of the picks, since an index to a NaN in Min or Max
            // would make every later comparison false.
            col.Gap = true;
            continue;
        }
        if (col.First < 0) {
            col.First = col.Min = col.Max = i;
        } else {
            if (x < v[static_cast<std::size_t>(col.Min)])
                col.Min = i;
            if (x > v[static_cast<std::size_t>(col.Max)])
                col.Max = i;
        }
        col.Last = i;
    }
    // The loop flushes on a change of column, so the last one is still open here.
    flush();
}

// ---- Axis ticks ------------------------------------------------------------------------

// Evenly spaced major ticks from one end of the axis to the other, as a strip
// chart has them, with a fixed number of minor ticks between two of them.
class TTrendAxisTicker : public QCPAxisTicker
{
public:
    // The number of major ticks must be at least 2, because the step is the range divided by one
    // less than that number.
    TTrendAxisTicker(int major, int minor, std::function<QString(double)> label)
        : m_major(major), m_minor(minor), m_label(std::move(label))
    {
    }

    void generate(const QCPRange &range, const QLocale &, QChar, int, QVector<double> &ticks,
                  QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        ticks.clear();
        const double step = range.size() / (m_major - 1);
        // The last tick takes the upper bound itself, so that rounding in i * step cannot push it
        // past the end of the axis.
        for (int i = 0; i < m_major; ++i)
            ticks.append(i == m_major - 1 ? range.upper : range.lower + i * step);
        if (subTicks) {
            subTicks->clear();
            // Each interval is divided into minor + 1 parts. For an axis from 0 to 120 with 7
            // major ticks the step is 20, and 4 minor ticks fall at 4, 8, 12 and 16 in the first
            // interval.
            for (int i = 0; i + 1 < m_major; ++i)
                for (int k = 1; k <= m_minor; ++k)
                    subTicks->append(ticks[i] + step * k / (m_minor + 1));
        }
        if (tickLabels) {
            tickLabels->clear();
            for (double t : ticks)
                tickLabels->append(m_label(t));
        }
    }

private:
    int m_major;
    int m_minor;
    std::function<QString(double)> m_label;
};

// ---- The chart -------------------------------------------------------------------------

namespace {

// The position in this table is the style number that SetGridStyle accepts.
const Qt::PenStyle GridStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};

bool validChannel(int channel)
{
    return channel >= 0 && channel < TTrendChart::ChannelCount;
}

} // namespace

// The store is used without a null check, also by replots that run later from the event loop, so
// it must be valid for as long as the chart is in use.
TTrendChart::TTrendChart(QWidget *parent, TTrendChartData *data) : QWidget(parent), m_data(data)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("OSC1Plot"));
    layout->addWidget(m_plot);
    // The plot's own dragging and zooming are off, because eventFilter handles the mouse according
    // to the mode and the two would compete.
    m_plot->setInteractions(QCP::Interactions());
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setNotAntialiasedElements(QCP::aeAll);
    // Wide solid lines drawn as one polyline: the slow part of a redraw otherwise.
    m_plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    m_plot->installEventFilter(this);
    setMouseTracking(true);

    m_xFormat = QStringLiteral("hh:mm:ss.zzz");
    // The format is read when the labels are made, so SetXFormat needs no new ticker, just a
    // replot.
    m_xTicker.reset(new TTrendAxisTicker(XMajorTickCount, 4, [this](double key) {
        return Trend_FormatTime(m_xFormat, Trend_KeyToTime(key));
    }));
    m_yTicker.reset(new TTrendAxisTicker(YMajorTickCount, YMinorTickCount, [](double value) {
        return KelShared_FormatFloat(0, 2, false, value);
    }));
    m_plot->xAxis->setTicker(m_xTicker);
    m_plot->yAxis->setTicker(m_yTicker);
    m_plot->xAxis->setLabel(QStringLiteral("Time"));
    m_plot->yAxis->setLabel(QStringLiteral("%"));
    m_plot->yAxis->setRange(0.0, 120.0);
    const TDateTime now = Oscil_Now();
    // The initial window is about three seconds wide: 0.000034722 days * 86400.
    m_plot->xAxis->setRange(Trend_TimeToKey(now), Trend_TimeToKey(now + 0.000034722));

    // The legend sits in a column of its own on the right when it is shown;
    // hidden, it is in no layout, so a redraw does not size its entries.
    m_plot->legend->setVisible(false);
    m_plot->axisRect()->insetLayout()->take(m_plot->legend);
    m_plot->legend->setMinimumSize(LegendWidth, 0);
    m_plot->legend->setMaximumSize(LegendWidth, QWIDGETSIZE_MAX);

    for (int ch = 0; ch < ChannelCount; ++ch) {
        QCPGraph *graph = m_plot->addGraph();
        graph->setLineStyle(QCPGraph::lsLine);
        // The plot need not thin the points itself, as refreshGraphs hands it points already
        // reduced to the width of the axis.
        graph->setAdaptiveSampling(false);
        graph->setVisible(false);
        // A new graph is entered in the legend automatically; SetChannelVisible adds it again once
        // the channel is shown.
        graph->removeFromLegend();
        m_graphs[static_cast<std::size_t>(ch)] = graph;
        // The width must be set first, since applyChannelPen reads it from this table.
        m_widths[static_cast<std::size_t>(ch)] = 2;
        applyChannelPen(ch);
    }
    applyGridStyle();

    m_cursorLine = new QCPItemStraightLine(m_plot);
    m_cursorLine->setVisible(false);
    m_cursorTracer = new QCPItemTracer(m_plot);
    m_cursorTracer->setStyle(QCPItemTracer::tsCircle);
    m_cursorTracer->setSize(9);
    m_cursorTracer->setVisible(false);
    SetCursorColor(m_cursorColor);

    // Hooking in here means that a replot started by the plot itself, for instance after a resize,
    // also gets points thinned for the current range and width.
    connect(m_plot, &QCustomPlot::beforeReplot, this, [this] { refreshGraphs(); });
    connect(m_plot, &QCustomPlot::afterReplot, this, [this] { ++m_replotCount; });
}

TTrendChart::~TTrendChart() = default;

// ---- Points

int TTrendChart::AddTimePoint(TDateTime time)
{
    // The returned index is the one to pass to SetChannelData for the values of this time.
    const int index = m_data->AddTimePoint(time);
    requestReplot();
    return index;
}

void TTrendChart::SetChannelData(int channel, int index, double value)
{
    m_data->SetValue(channel, index, value);
    requestReplot();
}

bool TTrendChart::ChannelData(int channel, int index, double &value) const
{
    return m_data->Value(channel, index, value);
}

void TTrendChart::ClearData()
{
    m_data->Clear();
    // The old index would point into removed data. CursorChange is not emitted here, unlike in
    // SetCursorIndex.
    m_cursorIndex = -1;
    requestReplot();
}

int TTrendChart::NearestIndex(TDateTime time) const
{
    const std::vector<double> &t = m_data->Times();
    const int n = static_cast<int>(t.size());
    if (n == 0)
        return -1;
    // The binary search below needs ascending times; otherwise all points are compared, and the
    // first of equally near ones wins. An empty store gives -1.
    if (!std::is_sorted(t.begin(), t.end())) {
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (std::fabs(t[static_cast<std::size_t>(i)] - time) < std::fabs(t[static_cast<std::size_t>(best)] - time))
                best = i;
        return best;
    }
    const int i = static_cast<int>(std::lower_bound(t.begin(), t.end(), time) - t.begin());
    if (i >= n)
        return n - 1;
    if (i == 0)
        return 0;
    // The two neighbours of the time are compared and a tie goes to the earlier one: between 10
    // and 20, a time of 15 gives the point at 10.
    return time - t[static_cast<std::size_t>(i - 1)] <= t[static_cast<std::size_t>(i)] - time ? i - 1 : i;
}

// ---- Update bracket

void TTrendChart::BeginUpdate()
{
    m_data->BeginUpdate();
}

void TTrendChart::EndUpdate()
{
    m_data->EndUpdate();
    // Brackets can be nested. Just the outermost end repaints, and then only if something asked
    // for it in the meantime.
    if (m_data->UpdateDepth() == 0 && m_replotPending)
        Repaint();
}

void TTrendChart::ResetUpdate()
{
    // Closes all open brackets at once, whatever their depth, and repaints even when no request is
    // pending.
    const bool wasOpen = m_data->UpdateDepth() > 0;
    while (m_data->UpdateDepth() > 0)
        m_data->EndUpdate();
    if (wasOpen)
        Repaint();
}

void TTrendChart::followNewest()
{
    // Only a running recorder (or its demo) draws at the newest time: a shown
    // file, or a stopped run the user moves along, keeps the range it was given.
    if (!TrenderActive || m_mode != TMode::Plot || m_data->Count() == 0)
        return;
    const double key = Trend_TimeToKey(m_data->Times().back());
    const QCPRange range = m_plot->xAxis->range();
    // The window keeps its width and moves so that the newest point lies on its right edge: 100 to
    // 110 with a point at 112 becomes 102 to 112. A newest point inside the window leaves it
    // alone.
    if (key > range.upper)
        m_plot->xAxis->setRange(key - range.size(), key);
}

void TTrendChart::Repaint()
{
    if (m_data->UpdateDepth() > 0) {
        m_replotPending = true;
        return;
    }
    m_replotPending = false;
    // The range and the cursor must be settled before the replot, because refreshGraphs picks its
    // points from the range. The replot itself runs at once; just the refresh of the widget is
    // queued.
    followNewest();
    placeCursor();
    m_plot->replot(QCustomPlot::rpQueuedRefresh);
}

void TTrendChart::requestReplot()
{
    if (m_data->UpdateDepth() > 0) {
        m_replotPending = true;
        return;
    }
    // Many changes in one pass of the event loop share one repaint: a new time point with ten
    // channel values asks eleven times and is drawn once.
    if (m_replotQueued)
        return;
    m_replotQueued = true;
    // With the chart as context, the call is dropped if the chart is destroyed first. If a bracket
    // has been opened by then, Repaint marks the request as pending and EndUpdate serves it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_replotQueued = false;
            Repaint();
        },
        Qt::QueuedConnection);
}

void TTrendChart::refreshGraphs()
{
    const QCPRange range = m_plot->xAxis->range();
    const TDateTime from = Trend_KeyToTime(range.lower);
    const TDateTime to = Trend_KeyToTime(range.upper);
    // A width of 0 would tell Trend_DecimateChannel not to thin at all, so at least one column is
    // asked for.
    const int columns = std::max(1, m_plot->axisRect()->width());
    const std::vector<double> &times = m_data->Times();
    const bool sorted = std::is_sorted(times.begin(), times.end());
    for (int ch = 0; ch < ChannelCount; ++ch) {
        QCPGraph *graph = m_graphs[static_cast<std::size_t>(ch)];
        // Hidden channels cost no thinning, and their old points are released. They are filled
        // again by the replot that follows when the channel is shown.
        if (!graph->visible()) {
            if (!graph->data()->isEmpty())
                graph->data()->clear();
            continue;
        }
        Trend_DecimateChannel(times, m_data->Channel(ch), sorted, from, to, columns, m_scratchTimes, m_scratchValues);
        QVector<QCPGraphData> points;
        points.reserve(static_cast<qsizetype>(m_scratchTimes.size()));
        for (std::size_t i = 0; i < m_scratchTimes.size(); ++i)
            points.append(QCPGraphData(Trend_TimeToKey(m_scratchTimes[i]), m_scratchValues[i]));
        // The flag spares the graph a sort. With unsorted times it is false and the graph orders
        // the points by key.
        graph->data()->set(points, sorted);
    }
}

// ---- Channels

void TTrendChart::applyChannelPen(int channel)
{
    // The pen is rebuilt from the color and the stored width, so the other pen settings return to
    // their defaults.
    QCPGraph *graph = m_graphs[static_cast<std::size_t>(channel)];
    QPen pen(graph->pen().color());
    pen.setWidth(m_widths[static_cast<std::size_t>(channel)]);
    graph->setPen(pen);
}

void TTrendChart::SetChannelColor(int channel, const QColor &color)
{
    if (!validChannel(channel))
        return;
    QCPGraph *graph = m_graphs[static_cast<std::size_t>(channel)];
    QPen pen = graph->pen();
    pen.setColor(color);
    graph->setPen(pen);
    requestReplot();
}

QColor TTrendChart::ChannelColor(int channel) const
{
    return validChannel(channel) ? m_graphs[static_cast<std::size_t>(channel)]->pen().color() : QColor();
}

void TTrendChart::SetChannelWidth(int channel, int pixels)
{
    if (!validChannel(channel))
        return;
    m_widths[static_cast<std::size_t>(channel)] = std::max(1, pixels);
    applyChannelPen(channel);
    requestReplot();
}

int TTrendChart::ChannelWidth(int channel) const
{
    return validChannel(channel) ? m_widths[static_cast<std::size_t>(channel)] : 0;
}

void TTrendChart::SetChannelTitle(int channel, const QString &title)
{
    if (!validChannel(channel))
        return;
    m_graphs[static_cast<std::size_t>(channel)]->setName(title);
    requestReplot();
}

QString TTrendChart::ChannelTitle(int channel) const
{
    return validChannel(channel) ? m_graphs[static_cast<std::size_t>(channel)]->name() : QString();
}

void TTrendChart::SetChannelVisible(int channel, bool visible)
{
    if (!validChannel(channel))
        return;
    QCPGraph *graph = m_graphs[static_cast<std::size_t>(channel)];
    if (graph->visible() == visible)
        return;
    graph->setVisible(visible);
    // The legend lists the visible channels, in channel order.
    for (QCPGraph *g : m_graphs)
        g->removeFromLegend();
    // All entries are added anew because the legend appends at its end: showing channel 1 while 0
    // and 2 are listed would otherwise give the order 0, 2, 1.
    for (QCPGraph *g : m_graphs)
        if (g->visible())
            g->addToLegend();
    requestReplot();
}

bool TTrendChart::ChannelVisible(int channel) const
{
    return validChannel(channel) && m_graphs[static_cast<std::size_t>(channel)]->visible();
}

// ---- Axes

bool TTrendChart::SetXRange(TDateTime min, TDateTime max)
{
    // A NaN, infinite, empty or reversed range is refused and the axis keeps the one it has. A
    // range set from code does not emit XRangeChanged; that signal comes from mouse drags.
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min))
        return false;
    m_plot->xAxis->setRange(Trend_TimeToKey(min), Trend_TimeToKey(max));
    requestReplot();
    return true;
}

TDateTime TTrendChart::XMin() const
{
    return Trend_KeyToTime(m_plot->xAxis->range().lower);
}

TDateTime TTrendChart::XMax() const
{
    return Trend_KeyToTime(m_plot->xAxis->range().upper);
}

void TTrendChart::ScrollX(TDateTime delta)
{
    // The delta is in days and the axis in seconds, so 1/1440 moves the window by 60 seconds. The
    // epoch offset must not be applied to a difference.
    m_plot->xAxis->moveRange(delta * 86400.0);
    requestReplot();
}

void TTrendChart::SetXFormat(const QString &qtFormat)
{
    m_xFormat = qtFormat;
    requestReplot();
}

void TTrendChart::SetXTitle(const QString &title)
{
    m_plot->xAxis->setLabel(title);
    requestReplot();
}

void TTrendChart::SetYRange(double min, double max)
{
    m_plot->yAxis->setRange(min, max);
    requestReplot();
}

double TTrendChart::YMin() const
{
    return m_plot->yAxis->range().lower;
}

double TTrendChart::YMax() const
{
    return m_plot->yAxis->range().upper;
}

void TTrendChart::SetYTitle(const QString &title)
{
    m_plot->yAxis->setLabel(title);
    requestReplot();
}

QString TTrendChart::YTitle() const
{
    return m_plot->yAxis->label();
}

// ---- Look

void TTrendChart::SetLegendVisible(bool visible)
{
    QCPLayoutGrid *layout = m_plot->plotLayout();
    // The layout is checked first, so that showing or hiding twice neither adds the legend a
    // second time nor takes out one that is not there.
    const bool placed = layout->hasElement(0, 1) && layout->element(0, 1) == m_plot->legend;
    if (visible && !placed) {
        layout->addElement(0, 1, m_plot->legend);
        // With almost no stretch the legend column stays at its fixed width and the plot gets the
        // remaining space.
        layout->setColumnStretchFactor(1, 0.001);
    } else if (!visible && placed) {
        layout->take(m_plot->legend);
        // Taking the legend out leaves an empty column behind, which simplify removes.
        layout->simplify();
    }
    m_plot->legend->setVisible(visible);
    requestReplot();
}

bool TTrendChart::LegendVisible() const
{
    return m_plot->legend->visible();
}

void TTrendChart::SetGridStyle(int style)
{
    // Any number outside 0 to 4 means no grid and is stored as -1, which also keeps applyGridStyle
    // from indexing past its table.
    m_gridStyle = (style >= 0 && style <= 4) ? style : -1;
    applyGridStyle();
    requestReplot();
}

void TTrendChart::applyGridStyle()
{
    for (QCPAxis *axis : {m_plot->xAxis, m_plot->yAxis}) {
        axis->grid()->setVisible(m_gridStyle >= 0);
        if (m_gridStyle >= 0)
            axis->grid()->setPen(QPen(QColor(Qt::gray), 0, GridStyles[m_gridStyle]));
    }
}

// ---- Interaction

void TTrendChart::SetMode(TMode mode)
{
    m_mode = mode;
    // A drag begun in the old mode is dropped, so its later moves and release have no effect in
    // the new one.
    m_zooming = m_scrolling = m_movingCursor = false;
    if (m_rubberBand)
        m_rubberBand->hide();
    if (mode == TMode::Cursor && m_cursorIndex < 0 && Count() > 0) {
        // The cursor appears in the middle of the visible points.
        SetCursorIndex(NearestIndex((XMin() + XMax()) / 2));
    }
    placeCursor();
    // Replots directly instead of through Repaint, so that the change of mode shows even while an
    // update bracket is open.
    m_plot->replot(QCustomPlot::rpQueuedRefresh);
}

void TTrendChart::SetHintsEnabled(bool enabled)
{
    // The hint text is kept while hints are off, so that switching them on again restores it.
    m_hintsEnabled = enabled;
    m_plot->setToolTip(enabled ? m_hint : QString());
}

void TTrendChart::SetHint(const QString &hint)
{
    m_hint = hint;
    m_plot->setToolTip(m_hintsEnabled ? hint : QString());
}

// ---- Cursor

void TTrendChart::SetCursorChannel(int channel)
{
    if (!validChannel(channel))
        return;
    m_cursorChannel = channel;
    placeCursor();
    requestReplot();
}

void TTrendChart::SetCursorIndex(int index)
{
    if (Count() == 0)
        index = -1;
    else
        index = std::clamp(index, 0, Count() - 1);
    const bool changed = index != m_cursorIndex;
    m_cursorIndex = index;
    placeCursor();
    requestReplot();
    // Emitted after the index is stored and the cursor placed, so a receiver reads the new state.
    // Moving the mouse within reach of the same point emits nothing.
    if (changed)
        emit CursorChange();
}

void TTrendChart::SetCursorColor(const QColor &color)
{
    m_cursorColor = color;
    m_cursorLine->setPen(QPen(color, 1));
    m_cursorTracer->setPen(QPen(color, 2));
    m_cursorTracer->setBrush(Qt::NoBrush);
    requestReplot();
}

void TTrendChart::placeCursor()
{
    // The upper bound is checked as well, since the index is kept while the number of points may
    // change.
    const bool shown = m_mode == TMode::Cursor && m_cursorIndex >= 0 && m_cursorIndex < Count();
    m_cursorLine->setVisible(shown);
    m_cursorTracer->setVisible(false);
    if (!shown)
        return;
    const double key = Trend_TimeToKey(m_data->Time(m_cursorIndex));
    // Two points with the same key define a vertical line; its height on the y axis does not
    // matter.
    m_cursorLine->point1->setCoords(key, 0.0);
    m_cursorLine->point2->setCoords(key, 1.0);
    double value = 0.0;
    // The circle needs a value to sit on, so it stays hidden where the channel is not shown or has
    // no value at this index, while the line remains.
    if (ChannelVisible(m_cursorChannel) && m_data->Value(m_cursorChannel, m_cursorIndex, value)) {
        m_cursorTracer->position->setCoords(key, value);
        m_cursorTracer->setVisible(true);
    }
}

// ---- Marker lines

void TTrendChart::AddMarkerLine(TDateTime time, const QColor &color)
{
    auto *line = new QCPItemStraightLine(m_plot);
    const double key = Trend_TimeToKey(time);
    line->point1->setCoords(key, 0.0);
    line->point2->setCoords(key, 1.0);
    line->setPen(QPen(color, 1, Qt::DashLine));
    m_markers.push_back(line);
    requestReplot();
}

void TTrendChart::ClearMarkerLines()
{
    // The plot owns the lines and removeItem deletes them, so the list must be emptied afterwards
    // to leave no dangling pointers.
    for (QCPItemStraightLine *line : m_markers)
        m_plot->removeItem(line);
    m_markers.clear();
    requestReplot();
}

// ---- Pictures

QImage TTrendChart::RenderImage(int width, int height)
{
    placeCursor();
    return m_plot->toPixmap(width, height).toImage();
}

bool TTrendChart::SaveImage(const QString &fileName, int width, int height)
{
    const QImage image = RenderImage(width, height);
    if (image.isNull())
        return false;
    // The picture is encoded in memory first, so a failed encoding returns before the target file
    // is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    return AtomicFile_Write(fileName, png);
}

void TTrendChart::CopyToClipboard()
{
    QApplication::clipboard()->setImage(RenderImage(std::max(1, m_plot->width()), std::max(1, m_plot->height())));
}

double TTrendChart::TimeToPixel(TDateTime time) const
{
    return m_plot->xAxis->coordToPixel(Trend_TimeToKey(time));
}

TDateTime TTrendChart::PixelToTime(double x) const
{
    return Trend_KeyToTime(m_plot->xAxis->pixelToCoord(x));
}

// ---- Mouse

bool TTrendChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_plot)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        // Every press is reported, whatever the mode and before the chart acts on it.
        emit MouseDown(mouse->button(), pos);
        if (m_mode == TMode::Zoom && mouse->button() == Qt::RightButton) {
            if (!m_rubberBand)
                m_rubberBand = new QRubberBand(QRubberBand::Rectangle, m_plot);
            m_dragOrigin = pos;
            m_rubberBand->setGeometry(QRect(pos, QSize()));
            m_rubberBand->show();
            m_zooming = true;
            // Returning true ends the handling here, so the plot does not see the event. False
            // lets it through.
            return true;
        }
        if (m_mode == TMode::Scroll && mouse->button() == Qt::LeftButton) {
            m_scrolling = true;
            m_dragOrigin = pos;
            // The range at the press is remembered because moves are computed from it, not from
            // the previous move, which keeps rounding from adding up.
            m_scrollLowerOrigin = m_plot->xAxis->range().lower;
            m_scrollUpperOrigin = m_plot->xAxis->range().upper;
            return true;
        }
        if (m_mode == TMode::Cursor && mouse->button() == Qt::LeftButton) {
            m_movingCursor = true;
            SetCursorIndex(NearestIndex(PixelToTime(pos.x())));
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (m_zooming && m_rubberBand) {
            m_rubberBand->setGeometry(QRect(m_dragOrigin, pos).normalized());
            return true;
        }
        if (m_scrolling) {
            // The range as it was at the press, moved by the distance the mouse went.
            const double perPixel =
                (m_scrollUpperOrigin - m_scrollLowerOrigin) / std::max(1, m_plot->axisRect()->width());
            // Moving right shows earlier times: with 60 seconds across 600 pixels, 50 pixels to
            // the right shift the window by -5 seconds.
            const double shift = -(pos.x() - m_dragOrigin.x()) * perPixel;
            m_plot->xAxis->setRange(m_scrollLowerOrigin + shift, m_scrollUpperOrigin + shift);
            // Queued, so that several moves arriving together cause one replot.
            m_plot->replot(QCustomPlot::rpQueuedReplot);
            return true;
        }
        if (m_movingCursor) {
            SetCursorIndex(NearestIndex(PixelToTime(pos.x())));
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (m_zooming) {
            m_zooming = false;
            if (m_rubberBand)
                m_rubberBand->hide();
            const QRect box = QRect(m_dragOrigin, pos).normalized();
            // Boxes of up to 3 pixels in either direction count as a click and leave the ranges
            // alone; a press and release on the same pixel gives a width of 1.
            if (box.width() > 3 && box.height() > 3) {
                const double x1 = m_plot->xAxis->pixelToCoord(box.left());
                const double x2 = m_plot->xAxis->pixelToCoord(box.right());
                // Pixels count downwards, so the bottom of the box is normally the smaller value.
                // The ordering by min and max below also covers a reversed axis.
                const double y1 = m_plot->yAxis->pixelToCoord(box.bottom());
                const double y2 = m_plot->yAxis->pixelToCoord(box.top());
                m_plot->xAxis->setRange(std::min(x1, x2), std::max(x1, x2));
                m_plot->yAxis->setRange(std::min(y1, y2), std::max(y1, y2));
                Repaint();
                // Emitted after the new range is set, so a receiver that asks XMin and XMax gets
                // the zoomed window.
                emit XRangeChanged();
            }
            return true;
        }
        if (m_scrolling) {
            m_scrolling = false;
            // A scroll is reported once at its end, not for each move.
            emit XRangeChanged();
            return true;
        }
        if (m_movingCursor) {
            m_movingCursor = false;
            return true;
        }
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
