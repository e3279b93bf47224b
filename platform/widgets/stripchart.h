// The strip chart: channels of values over a date-time X axis, the newest
// point at the right; once time passes the window's end the window scrolls
// with it. TStripChartModel keeps the window and the points; TiStripChart
// draws them with QCustomPlot.
//
// Times are TDateTime values: days since 30 December 1899, the fraction being
// the time of day (wall-clock time, as the program's clock gives it).
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <deque>
#include <vector>

class QCustomPlot;
class QCPGraph;

struct TStripChartPoint
{
    double Time = 0.0;
    double Value = 0.0;
};

class TStripChartModel
{
public:
    // Points kept per channel at most; the oldest go first.
    static constexpr std::size_t MaxPoints = 200000;

    explicit TStripChartModel(int channels = 1);

    int ChannelCount() const { return int(m_channels.size()); }
    void SetChannelCount(int count);

    // The time window shown. A window whose end is not after its start is
    // kept as given; points then scroll it with a span of 0.
    void SetXRange(double minimum, double maximum);
    double XMinimum() const { return m_xMin; }
    double XMaximum() const { return m_xMax; }
    double XSpan() const { return m_xMax - m_xMin; }
    void SetYRange(double minimum, double maximum);
    double YMinimum() const { return m_yMin; }
    double YMaximum() const { return m_yMax; }

    // Appends a point to a channel; a time after the window's end moves the
    // window on so that it ends at that time. Points that fell out of the
    // window more than one span ago are dropped. Values that are not numbers
    // are ignored.
    void AddPoint(int channel, double time, double value);
    const std::deque<TStripChartPoint> &Points(int channel) const;
    void Clear();

private:
    struct Channel
    {
        std::deque<TStripChartPoint> points;
    };
    std::vector<Channel> m_channels;
    double m_xMin = 0.0;
    double m_xMax = 1.0 / 24;
    double m_yMin = 0.0;
    double m_yMax = 100.0;
};

// Seconds since 1970 (the plot's keys) of a TDateTime, and back.
double StripChart_DateTimeToKey(double dateTime);
double StripChart_KeyToDateTime(double key);

class TiStripChart : public QWidget
{
    Q_OBJECT

public:
    explicit TiStripChart(QWidget *parent = nullptr, int channels = 1);

    TStripChartModel &Model() { return m_model; }
    const TStripChartModel &Model() const { return m_model; }
    QCustomPlot *Plot() const { return m_plot; }

    void SetXRange(double minimum, double maximum);
    void SetYRange(double minimum, double maximum);
    void SetXAxisTitle(const QString &title);
    QString XAxisTitle() const;
    // Time format of the X labels (QDateTime format, default "hh:mm:ss").
    void SetTimeFormat(const QString &format);
    void SetChannelColor(int channel, const QColor &color);
    QColor ChannelColor(int channel) const;
    void SetChannelWidth(int channel, double width);

    // Changes between BeginUpdate and EndUpdate are drawn once, at the end.
    void BeginUpdate();
    void EndUpdate();
    void AddPoint(int channel, double time, double value);
    void Clear();
    // Draws what is pending at once (before a picture of the chart is taken).
    void Flush();

    QSize sizeHint() const override;

signals:
    void Clicked();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    TStripChartModel m_model;
    QCustomPlot *m_plot = nullptr;
    std::vector<QCPGraph *> m_graphs;
    static constexpr qint64 ReplotIntervalMs = 40;

    int m_updateDepth = 0;
    bool m_dirty = false;
    QElapsedTimer m_sinceReplot;
    QTimer m_replotTimer;
};
