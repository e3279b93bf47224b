// The real trend recorder window running against the drive simulator over
// Modbus TCP on 127.0.0.1, six signals, recording on at sample rate 1, for a
// fixed time: cycles per second, the program's CPU time per cycle and in % of
// a core (getrusage: every thread of the program), paints per second of the
// window, of its chart and of all its widgets, layout requests per second. The same
// cycle's requests back to back without the window give the reference rate
// and what the exchange alone costs.
// A second case has the simulator answer each request after 5 ms, as a
// drive on a network does.
//
// QD70_BENCH_SECONDS sets the time of each run (default 5);
// QD70_BENCH_SHOW_LAYOUTS=1 names every widget that gets a layout request.
#include "trendwindowrig.h"

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QTimer>

namespace {

void runWindow(benchmark::State &state, const QStringList &simArguments)
{
    for (auto _ : state) {
        trendbench::Rig rig;
        if (const char *failed = rig.StartRecording(TREND_SLOTS, simArguments)) {
            state.SkipWithError(failed);
            return;
        }
        TTrender &w = *rig.Window;

        // Measured from the first cycle to "Trender Off".
        const int ms = trendbench::EnvSeconds("QD70_BENCH_SECONDS", 5) * 1000;
        trendbench::EventCounter events(&w, w.OSC1->Plot());
        QElapsedTimer clock;
        double cpu0 = 0;
        long long cycles0 = 0;
        bool started = false;
        Oscil_LoopStepHook() = [&] {
            if (!started && TrendLoopStatistics.Cycles >= 1) {
                started = true;
                clock.start();
                cpu0 = trendbench::CpuSeconds();
                cycles0 = TrendLoopStatistics.Cycles;
                events.WindowPaints = events.ChartPaints = events.WidgetPaints = events.LayoutRequests = 0;
            }
            if (started && clock.elapsed() >= ms)
                w.STOP1->click();
        };
        w.START1->click(); // returns when the loop has ended
        Oscil_LoopStepHook() = nullptr;
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        const double cpu = trendbench::CpuSeconds() - cpu0;
        const double cycles = static_cast<double>(TrendLoopStatistics.Cycles - cycles0);
        const double rows = TrendFileRecordCount;

        state.counters["cycles_per_s"] = cycles / seconds;
        state.counters["cpu_ms_per_cycle"] = cycles > 0 ? cpu / cycles * 1000.0 : 0;
        state.counters["cpu_pct_of_core"] = cpu / seconds * 100.0;
        state.counters["window_paints_per_s"] = static_cast<double>(events.WindowPaints) / seconds;
        state.counters["chart_paints_per_s"] = static_cast<double>(events.ChartPaints) / seconds;
        state.counters["widget_paints_per_s"] = static_cast<double>(events.WidgetPaints) / seconds;
        state.counters["layout_requests_per_s"] = static_cast<double>(events.LayoutRequests) / seconds;
        state.counters["recorded_rows"] = rows;
        state.counters["rss_MB"] = trendbench::RssMB();
        const trendbench::Rig::Reference reference = rig.ReferenceCycles(2000);
        state.counters["reference_cycles_per_s"] = reference.CyclesPerSecond;
        state.counters["reference_cpu_ms_per_cycle"] = reference.CpuMsPerCycle;
    }
}

void BM_TrendWindowSixSignalsRecording(benchmark::State &state)
{
    runWindow(state, {});
}
BENCHMARK(BM_TrendWindowSixSignalsRecording)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_TrendWindowSixSignalsRecordingDelay5ms(benchmark::State &state)
{
    runWindow(state, {"--delay", "5"});
}
BENCHMARK(BM_TrendWindowSixSignalsRecordingDelay5ms)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return trendbench::RunBenchmarks(argc, argv);
}
