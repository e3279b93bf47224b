// A long run of the real trend recorder window against the drive simulator
// over Modbus TCP on 127.0.0.1: one signal at the fastest rate, recording on,
// until the chart holds 49,990 points (it starts again at 50,000). Reports the
// memory of the program with an almost empty chart and with the full one
// (RSS and malloc's heap in use), what one chart point costs, how long
// "Trender Off" keeps the window from answering, and the longest stall of the
// idle window afterwards (a 5 ms timer's largest lateness, and the most CPU
// time the program spent between two of its ticks), and its CPU when idle.
//
// A second case counts what one paint of the whole window leaves in memory.
//
// QD70_BENCH_IDLE_SECONDS sets the idle time watched after the run (default
// 65); QD70_BENCH_MAX_SECONDS ends a run that has not filled the chart by then
// (default 900): the figures are then those of the points reached.
#include "trendwindowrig.h"

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QEventLoop>
#include <QTimer>

#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The ticks of a 5 ms timer: the largest gap between two of them (the
// window did not answer; on a loaded machine also time the program was not
// scheduled), and the largest CPU time the program's thread used between
// two of them (the window was busy).
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            MaxGapMs = std::max(MaxGapMs, static_cast<double>(now - m_last) / 1e6);
            MaxBusyMs = std::max(MaxBusyMs, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_timer.start();
    }
    void Reset()
    {
        MaxGapMs = 0;
        MaxBusyMs = 0;
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuMs();
    }
    double MaxGapMs = 0;
    double MaxBusyMs = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
};

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_TrendWindowFullChartMemoryAndStalls(benchmark::State &state)
{
    constexpr int EmptyPoints = 200;
    constexpr int FullPoints = TREND_TIME_POINTS - 10;
    for (auto _ : state) {
        trendbench::Rig rig;
        if (const char *failed = rig.StartRecording(1)) {
            state.SkipWithError(failed);
            return;
        }
        TTrender &w = *rig.Window;

        const qint64 maxMs = trendbench::EnvSeconds("QD70_BENCH_MAX_SECONDS", 900) * 1000LL;
        double rssEmpty = 0, heapEmpty = 0, rssFull = 0, heapFull = 0;
        int pointsEmpty = 0, pointsFull = 0;
        bool emptyTaken = false, stopping = false;
        QElapsedTimer run, stop;
        run.start();
        StallWatch watch;
        double runMaxGap = 0, runMaxBusy = 0;
        Oscil_LoopStepHook() = [&] {
            if (stopping)
                return;
            const int points = TrendChart.Count();
            if (!emptyTaken && points >= EmptyPoints) {
                emptyTaken = true;
                rssEmpty = trendbench::RssMB();
                heapEmpty = trendbench::HeapMB();
                pointsEmpty = points;
                watch.Reset();
            }
            if (points >= FullPoints || run.elapsed() >= maxMs) {
                runMaxGap = watch.MaxGapMs;
                runMaxBusy = watch.MaxBusyMs;
                rssFull = trendbench::RssMB();
                heapFull = trendbench::HeapMB();
                pointsFull = points;
                stopping = true;
                watch.Reset();
                stop.start();
                w.STOP1->click();
            }
        };
        w.START1->click(); // returns when the loop has ended
        Oscil_LoopStepHook() = nullptr;
        const double runSeconds = static_cast<double>(run.elapsed()) / 1000.0;
        QApplication::processEvents();
        const double stopMs = static_cast<double>(stop.nsecsElapsed()) / 1e6;
        waitMs(2000);
        const double stopMaxGap = watch.MaxGapMs;
        const double stopMaxBusy = watch.MaxBusyMs;

        watch.Reset();
        const int idleSeconds = trendbench::EnvSeconds("QD70_BENCH_IDLE_SECONDS", 65);
        const double idleCpu0 = trendbench::CpuSeconds();
        waitMs(idleSeconds * 1000);
        const double idleCpuPct = (trendbench::CpuSeconds() - idleCpu0) / idleSeconds * 100.0;
        const double idleMaxGap = watch.MaxGapMs;
        const double idleMaxBusy = watch.MaxBusyMs;
        const double rssIdle = trendbench::RssMB();

        const double points = pointsFull - pointsEmpty;
        state.counters["points"] = pointsFull;
        state.counters["run_s"] = runSeconds;
        state.counters["rss_empty_MB"] = rssEmpty;
        state.counters["rss_full_MB"] = rssFull;
        state.counters["rss_growth_MB"] = rssFull - rssEmpty;
        state.counters["rss_idle_after_MB"] = rssIdle;
        state.counters["heap_growth_MB"] = heapFull - heapEmpty;
        state.counters["heap_bytes_per_point"] = points > 0 ? (heapFull - heapEmpty) * 1024 * 1024 / points : 0;
        state.counters["run_max_stall_ms"] = runMaxGap;
        state.counters["run_max_busy_ms"] = runMaxBusy;
        state.counters["trender_off_ms"] = stopMs;
        state.counters["after_off_max_stall_ms"] = stopMaxGap;
        state.counters["after_off_max_busy_ms"] = stopMaxBusy;
        state.counters["idle_max_stall_ms"] = idleMaxGap;
        state.counters["idle_max_busy_ms"] = idleMaxBusy;
        state.counters["idle_cpu_pct_of_core"] = idleCpuPct;
    }
}
BENCHMARK(BM_TrendWindowFullChartMemoryAndStalls)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// What one paint of the whole window leaves behind: the heap in use after
// 3000 repaints of the window with six signals chosen.
void BM_TrendWindowRepaintMemory(benchmark::State &state)
{
    constexpr int Repaints = 1000;
    for (auto _ : state) {
        trendbench::Rig rig;
        if (const char *failed = rig.StartRecording(TREND_SLOTS)) {
            state.SkipWithError(failed);
            return;
        }
        TTrender &w = *rig.Window;
        for (int i = 0; i < 100; ++i)
            w.repaint();
        const double heap0 = trendbench::HeapMB();
        for (int i = 0; i < Repaints; ++i) {
            w.repaint();
            QApplication::processEvents();
        }
        state.counters["heap_bytes_per_repaint"] = (trendbench::HeapMB() - heap0) * 1024 * 1024 / Repaints;
    }
}
BENCHMARK(BM_TrendWindowRepaintMemory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return trendbench::RunBenchmarks(argc, argv);
}
