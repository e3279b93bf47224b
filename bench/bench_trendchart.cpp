// The trend recorder's chart, offscreen at 1200 x 400 pixels:
// - a redraw of six channels of 50,000 points spread over 24 hours;
// - one live cycle (a time point, six values and six percentages) and a
//   redraw with a full buffer, as a run does 40 times a second (the counter
//   core_share_at_40_per_s is the share of one core that takes);
// - the memory a full chart holds beyond an empty one.
#include "panels/trendchart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <qcustomplot.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int Points = 50000;
constexpr int Width = 1200;
constexpr int Height = 400;
constexpr TDateTime Start = 46000.0;

// Six random walks (actual values and their percentages) over the span.
void fill(TTrendChartData &data, int points, TDateTime span)
{
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 0.5);
    std::array<double, 6> value{10, 20, 30, 40, 50, 60};
    for (int i = 0; i < points; ++i) {
        const int index = data.AddTimePoint(Start + span * i / points);
        for (int c = 0; c < 6; ++c) {
            value[static_cast<std::size_t>(c)] += step(random);
            data.SetValue(c, index, value[static_cast<std::size_t>(c)]);
            data.SetValue(c + 6, index, value[static_cast<std::size_t>(c)] / 0.6);
        }
    }
}

std::unique_ptr<TTrendChart> makeChart(TTrendChartData &data, TDateTime span)
{
    auto chart = std::make_unique<TTrendChart>(nullptr, &data);
    chart->resize(Width, Height);
    for (int c = 0; c < 6; ++c) {
        chart->SetChannelVisible(c + 6, true);
        chart->SetChannelWidth(c + 6, 2);
    }
    chart->SetXRange(Start, Start + span);
    chart->show();
    QApplication::processEvents();
    return chart;
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4096 : 0;
}

void BM_Replot6x50000In24h(benchmark::State &state)
{
    TTrendChartData data;
    fill(data, Points, 1.0);
    auto chart = makeChart(data, 1.0);
    for (auto _ : state)
        chart->Plot()->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = Points * 6;
}
BENCHMARK(BM_Replot6x50000In24h)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// One live cycle with the buffer full: the time axis shows the newest span.
void appendCycle(benchmark::State &state, TDateTime span)
{
    TTrendChartData data;
    const TDateTime cycle = 1.0 / 86400.0 / 40.0; // 40 cycles a second
    fill(data, Points - 2000, cycle * (Points - 2000));
    auto chart = makeChart(data, span);
    int i = data.Count();
    for (auto _ : state) {
        if (data.Count() >= Points) {
            state.PauseTiming();
            data.Clear();
            fill(data, Points - 2000, cycle * (Points - 2000));
            i = data.Count();
            state.ResumeTiming();
        }
        data.BeginUpdate();
        const int index = data.AddTimePoint(Start + cycle * i++);
        for (int c = 0; c < 12; ++c)
            data.SetValue(c, index, 50.0 + std::sin(i * 0.01 + c));
        data.EndUpdate();
        chart->Repaint();
        QApplication::processEvents(); // the queued paint of the widget
    }
    state.counters["core_share_at_40_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 40.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AppendAndReplotFullBuffer_Span10s(benchmark::State &state)
{
    appendCycle(state, 10.0 / 86400.0);
}
BENCHMARK(BM_AppendAndReplotFullBuffer_Span10s)->Unit(benchmark::kMillisecond)->Iterations(1500)->MeasureProcessCPUTime();

void BM_AppendAndReplotFullBuffer_Span24h(benchmark::State &state)
{
    appendCycle(state, 1.0);
}
BENCHMARK(BM_AppendAndReplotFullBuffer_Span24h)->Unit(benchmark::kMillisecond)->Iterations(1500)->MeasureProcessCPUTime();

void BM_MemoryOfAFullChart(benchmark::State &state)
{
    for (auto _ : state) {
        TTrendChartData data;
        auto chart = makeChart(data, 1.0);
        chart->Plot()->replot(QCustomPlot::rpImmediateRefresh);
        const long before = residentBytes();
        fill(data, Points, 1.0);
        chart->Plot()->replot(QCustomPlot::rpImmediateRefresh);
        const long after = residentBytes();
        state.counters["data_MB"] = static_cast<double>(data.MemoryBytes()) / 1e6;
        state.counters["resident_growth_MB"] = static_cast<double>(after - before) / 1e6;
    }
}
BENCHMARK(BM_MemoryOfAFullChart)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
