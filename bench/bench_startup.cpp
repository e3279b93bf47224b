// The program's start against a bare Qt window, offscreen, in the same run:
//
// - BM_ProcessStartToFirstShow starts a bare Qt program (a QMainWindow,
//   startup/barewindow.cpp) and this benchmark's own executable running the
//   program's start-up sequence, each as a new process, and times each from
//   the process start to the window's first showing (the program's main
//   window first drawn), as a user waits for it.
//   Counters: bare_ms, program_ms, ratio (wall clock), and the processor
//   time each process took up to then (bare_cpu_ms, program_cpu_ms,
//   cpu_ratio), which a loaded machine disturbs less.
// - BM_StartupToFirstShow runs the sequence in-process (the part the
//   program's own code takes, without Qt's start), beside a bare window:
//   program_ms up to the main window first drawn, all_windows_ms until the
//   windows created after it exist too.
//
// The runs use a settings file and data folders of their own (temporary),
// with the update notification's first-start page answered, as on a second start.
#include "app/mainform.h"
#include "app/startup.h"
#include "platform/registrystore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <sys/resource.h>

#include <functional>

#include <cstdio>
#include <cstdlib>

namespace {

bool exposed(QWidget &window)
{
    return window.windowHandle() != nullptr && window.windowHandle()->isExposed();
}

// Pumps events until the window is exposed and painted once; the
// milliseconds since `clock` started.
double waitUntilShown(QWidget &window, const QElapsedTimer &clock)
{
    while (!exposed(window))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

double bareWindowMs()
{
    QElapsedTimer clock;
    clock.start();
    QMainWindow window;
    window.resize(1184, 712);
    window.show();
    return waitUntilShown(window, clock);
}

// Notes when the main window is first drawn: its window's first exposure,
// handled here (the window draws itself on it) once every earlier filter,
// the program's own among them, has seen it.
class TFirstDrawClock : public QObject
{
public:
    TFirstDrawClock(const QElapsedTimer &clock, std::function<void()> drawn = {})
        : m_clock(clock), m_drawn(std::move(drawn))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TFirstDrawClock() override { QCoreApplication::instance()->removeEventFilter(this); }
    void Watch(QWidget &window) { m_window = &window; }
    bool Drawn() const { return DrawnMs >= 0; }
    double DrawnMs = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (DrawnMs >= 0 || m_window == nullptr || event->type() != QEvent::Expose
            || watched != m_window->windowHandle())
            return false;
        watched->event(event);
        if (!m_window->windowHandle()->isExposed())
            return true;
        DrawnMs = m_clock.nsecsElapsed() / 1e6;
        if (m_drawn)
            m_drawn();
        return true;
    }

private:
    const QElapsedTimer &m_clock;
    std::function<void()> m_drawn;
    QWidget *m_window = nullptr;
};

struct TProgramStart
{
    double DrawnMs = 0; // the main window first drawn
    double AllMs = 0;   // and every window created
};

TProgramStart programStart()
{
    QElapsedTimer clock;
    clock.start();
    TFirstDrawClock drawClock(clock);
    TProgramWindows program(QStringList{QCoreApplication::applicationFilePath()}, TRestOfWindows::AfterFirstShow);
    drawClock.Watch(program.MainWindow());
    program.Show();
    while (!drawClock.Drawn() || !program.RestOfWindowsCreated())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    TProgramStart start;
    start.DrawnMs = drawClock.DrawnMs;
    start.AllMs = clock.nsecsElapsed() / 1e6;
    if (!program.MainWindow().FirstShowDone())
        std::abort();
    return start;
}

void BM_StartupToFirstShow(benchmark::State &state)
{
    double bareTotal = 0;
    double programTotal = 0;
    double allTotal = 0;
    for (auto _ : state) {
        const double bare = bareWindowMs();
        const TProgramStart program = programStart();
        bareTotal += bare;
        programTotal += program.DrawnMs;
        allTotal += program.AllMs;
        state.SetIterationTime(program.DrawnMs / 1000.0);
        QCoreApplication::processEvents(); // deferred deletes of the last run
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bareTotal / n;
    state.counters["program_ms"] = programTotal / n;
    state.counters["all_windows_ms"] = allTotal / n;
    state.counters["ratio"] = programTotal / bareTotal;
}
BENCHMARK(BM_StartupToFirstShow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The processor time of this process so far (all threads), in milliseconds.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct TChildStart
{
    double WallMs = 0;
    double CpuMs = 0;
};

// Starts a program and waits for its "shown <processor ms>" line.
TChildStart childStart(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    while (!child.canReadLine() && child.state() != QProcess::NotRunning)
        child.waitForReadyRead(100);
    TChildStart start;
    start.WallMs = clock.nsecsElapsed() / 1e6;
    const QList<QByteArray> line = child.readLine().trimmed().split(' ');
    if (line.value(0) != "shown")
        std::abort();
    start.CpuMs = line.value(1).toDouble();
    child.waitForFinished();
    return start;
}

void BM_ProcessStartToFirstShow(benchmark::State &state)
{
    TChildStart bare, program;
    for (auto _ : state) {
        const TChildStart b = childStart(QStringLiteral(QD70_BAREWINDOW), {});
        const TChildStart p = childStart(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        bare.WallMs += b.WallMs;
        bare.CpuMs += b.CpuMs;
        program.WallMs += p.WallMs;
        program.CpuMs += p.CpuMs;
        state.SetIterationTime(p.WallMs / 1000.0);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare.WallMs / n;
    state.counters["program_ms"] = program.WallMs / n;
    state.counters["ratio"] = program.WallMs / bare.WallMs;
    state.counters["bare_cpu_ms"] = bare.CpuMs / n;
    state.counters["program_cpu_ms"] = program.CpuMs / n;
    state.counters["cpu_ratio"] = program.CpuMs / bare.CpuMs;
}
BENCHMARK(BM_ProcessStartToFirstShow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The child: the program's start up to its window's first showing; "shown"
// once it is, then out without the teardown.
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    TFirstDrawClock drawClock(clock, [] {
        std::printf("shown %.3f\n", processCpuMs());
        std::fflush(stdout);
        std::_Exit(0);
    });
    auto *program = new TProgramWindows(QStringList{QCoreApplication::applicationFilePath()}, TRestOfWindows::AfterFirstShow);
    drawClock.Watch(program->MainWindow());
    program->Show();
    while (clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--child")
            return runChild(argc, argv);

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toLocal8Bit());
    qputenv("QD70_SETTINGS_FILE", home.filePath("registry.ini").toLocal8Bit());
    QApplication app(argc, argv);
    // A second start: the first-start page of the update notification was answered.
    TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser,
                                           "SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate\\UpdateNotification",
                                           "FirstTimeStartID", "CO49UQSX");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
