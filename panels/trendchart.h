// The trend recorder's strip chart: twelve channels over one time axis.
//
// The points live in a TTrendChartData (normally the recorder's TrendChart:
// one time per point, one value per channel and point, NaN where a channel has
// no value). TTrendChart draws it on QCustomPlot: the visible channels get, at
// every replot, only as many points as the plot has pixel columns (the first,
// smallest, largest and last value of each column), so a day of samples draws
// as fast as a minute of them and the plot never holds a second copy of the data.
//
// Times are TDateTime (days since 1899-12-30, local wall-clock time). On the
// plot a time becomes seconds since 1970-01-01 read as UTC, so the axis shows
// the wall-clock time the sample was taken at.
#pragma once

#include "model/kelshared.h"
#include "panels/trendstate.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemTracer;
class QRubberBand;
class TTrendAxisTicker;

// ---- Time ----------------------------------------------------------------------------
// The time as seconds since 1970-01-01 with the wall-clock time read as UTC (the plot's keys).
double Trend_TimeToKey(TDateTime time);
TDateTime Trend_KeyToTime(double key);
// A time in a Qt date-time format, the wall-clock time as it is.
QString Trend_FormatTime(const QString &format, TDateTime time);

// ---- Drawing many points ------------------------------------------------------------------
// The points of one channel (times and values, NaN = no value) that a plot of
// the given width in pixel columns between two times needs: all of them when
// they are few, otherwise per pixel column the smallest and the largest value
// in time order (unsorted times: also the first and last), with a NaN after
// a column in which the channel has no value somewhere. One point on each side of the range is kept so the line
// reaches the edges. With sorted times the range is found by binary search.
void Trend_DecimateChannel(const std::vector<double> &times, const std::vector<double> &values, bool sorted,
                           TDateTime from, TDateTime to, int columns, std::vector<double> &outTimes,
                           std::vector<double> &outValues);

// ---- The chart -------------------------------------------------------------------------
class TTrendChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ChannelCount = TREND_CHART_CHANNELS;
    static constexpr int XMajorTickCount = 6;
    static constexpr int YMajorTickCount = 7;
    static constexpr int YMinorTickCount = 4;
    static constexpr int LegendWidth = 150;

    // Plot: drawing only; Zoom: the right button draws a zoom box; Scroll: the
    // left button drags the time axis; Cursor: the left button moves the cursor.
    enum class TMode { Plot, Zoom, Scroll, Cursor };

    explicit TTrendChart(QWidget *parent = nullptr, TTrendChartData *data = &TrendChart);
    ~TTrendChart() override;

    // ---- Points
    TTrendChartData &Data() { return *m_data; }
    const TTrendChartData &Data() const { return *m_data; }
    int AddTimePoint(TDateTime time);
    int Count() const { return m_data->Count(); }
    TDateTime TimeAt(int index) const { return m_data->Time(index); }
    // The point whose time is nearest to the time; -1 without points.
    int NearestIndex(TDateTime time) const;
    void SetChannelData(int channel, int index, double value);
    bool ChannelData(int channel, int index, double &value) const;
    void ClearData();

    // ---- Update bracket (the data's): while open the chart is not redrawn.
    // Only the first Begin and the last End count; an End without a Begin is
    // ignored, and ResetUpdate closes every open bracket (a run that stops
    // in the middle of a cycle).
    void BeginUpdate();
    void EndUpdate();
    void ResetUpdate();
    int UpdateDepth() const { return m_data->UpdateDepth(); }
    // Redraws now unless a bracket is open (then at its end). In plot mode the
    // time axis first moves on so the newest point is in view.
    void Repaint();
    // Number of completed redraws (for tests and benchmarks).
    int ReplotCount() const { return m_replotCount; }

    // ---- Channels
    void SetChannelColor(int channel, const QColor &color);
    QColor ChannelColor(int channel) const;
    void SetChannelWidth(int channel, int pixels);
    int ChannelWidth(int channel) const;
    void SetChannelTitle(int channel, const QString &title);
    QString ChannelTitle(int channel) const;
    void SetChannelVisible(int channel, bool visible);
    bool ChannelVisible(int channel) const;

    // ---- Time axis
    // False (and nothing changed) when max is not after min or a bound is not finite.
    bool SetXRange(TDateTime min, TDateTime max);
    TDateTime XMin() const;
    TDateTime XMax() const;
    void ScrollX(TDateTime delta);
    void SetXFormat(const QString &qtFormat);
    QString XFormat() const { return m_xFormat; }
    QString FormatX(TDateTime time) const { return Trend_FormatTime(m_xFormat, time); }
    void SetXTitle(const QString &title);

    // ---- Value axis
    void SetYRange(double min, double max);
    double YMin() const;
    double YMax() const;
    void SetYTitle(const QString &title);
    QString YTitle() const;

    // ---- Look
    void SetLegendVisible(bool visible);
    bool LegendVisible() const;
    // 0 solid, 1 dash, 2 dots, 3 dot dash, 4 dot dash dot; -1 no grid.
    void SetGridStyle(int style);
    int GridStyle() const { return m_gridStyle; }

    // ---- Interaction
    void SetMode(TMode mode);
    TMode Mode() const { return m_mode; }
    void SetHintsEnabled(bool enabled);
    bool HintsEnabled() const { return m_hintsEnabled; }
    void SetHint(const QString &hint);
    QString Hint() const { return m_hint; }

    // ---- Cursor (shown in cursor mode)
    void SetCursorChannel(int channel);
    int CursorChannel() const { return m_cursorChannel; }
    // Moves the cursor to a point (clamped to the points) and reports the change.
    void SetCursorIndex(int index);
    int CursorIndex() const { return m_cursorIndex; }
    void SetCursorColor(const QColor &color);
    QColor CursorColor() const { return m_cursorColor; }

    // ---- Vertical marker lines
    void AddMarkerLine(TDateTime time, const QColor &color);
    void ClearMarkerLines();
    int MarkerLineCount() const { return static_cast<int>(m_markers.size()); }

    // ---- Pictures
    QImage RenderImage(int width, int height);
    bool SaveImage(const QString &fileName, int width = 750, int height = 275);
    void CopyToClipboard();

    QCustomPlot *Plot() const { return m_plot; }
    // The widget coordinate of a time and the time of a widget coordinate.
    double TimeToPixel(TDateTime time) const;
    TDateTime PixelToTime(double x) const;

signals:
    void CursorChange();
    // A mouse button went down on the plot (before the mode acts on it).
    void MouseDown(Qt::MouseButton button, const QPoint &position);
    // The time axis moved by zoom or scroll.
    void XRangeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshGraphs();
    void placeCursor();
    void requestReplot();
    void applyGridStyle();
    void applyChannelPen(int channel);

    TTrendChartData *m_data;
    QCustomPlot *m_plot = nullptr;
    std::array<QCPGraph *, ChannelCount> m_graphs{};
    std::array<int, ChannelCount> m_widths{};
    QSharedPointer<TTrendAxisTicker> m_xTicker;
    QSharedPointer<TTrendAxisTicker> m_yTicker;
    QString m_xFormat;
    int m_gridStyle = 0;
    bool m_replotPending = false;
    bool m_replotQueued = false;
    int m_replotCount = 0;

    TMode m_mode = TMode::Plot;
    bool m_hintsEnabled = true;
    QString m_hint;

    int m_cursorChannel = 0;
    int m_cursorIndex = -1;
    QColor m_cursorColor{Qt::red};
    QCPItemStraightLine *m_cursorLine = nullptr;
    QCPItemTracer *m_cursorTracer = nullptr;
    std::vector<QCPItemStraightLine *> m_markers;

    // Mouse work in progress.
    QRubberBand *m_rubberBand = nullptr;
    QPoint m_dragOrigin;
    bool m_zooming = false;
    bool m_scrolling = false;
    bool m_movingCursor = false;
    double m_scrollLowerOrigin = 0.0;
    double m_scrollUpperOrigin = 0.0;

    void followNewest();

    std::vector<double> m_scratchTimes;
    std::vector<double> m_scratchValues;
};
