// The live windows as they run: the real monitor window (four angular gauges)
// and the real trend recorder window (six signals, recording), offscreen so
// that painting and layout happen, each polling the drive simulator over
// Modbus TCP on 127.0.0.1 for a fixed time. Reported per run: cycles per
// second, the program's CPU time per cycle and in % of one core (getrusage:
// the simulator is another process), paints per second (of the most painted
// widget, and all paint events of all widgets), layout requests per second,
// and, in the same run against the same simulator, the cycle's requests sent
// back to back with libmodbus as what the bus allows. The runs with
// "delay:5" have the simulator answer each request after 5 ms, as a drive
// on a network does. The drive ramps up all through the runs, so the readings
// change at every cycle. QD70_BENCH_SECONDS sets the time of a run (default 5).
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/edit/keluihelper.h"
#include "model/oscaccess.h"
#include "panels/monitor.h"
#include "panels/monitorfile.h"
#include "panels/monitormeters.h"
#include "panels/monitorrequests.h"
#include "panels/trendacq.h"
#include "panels/trender.h"
#include "panels/trendstate.h"
#include "panels/trenderfixture.h"
#include "support/drivesim_launcher.h"
#include "support/simlink.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

int runMs()
{
    const int seconds = qEnvironmentVariableIntValue("QD70_BENCH_SECONDS");
    return (seconds > 0 ? seconds : 5) * 1000;
}

double processCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Counts the paint events of every widget and the layout requests of the application.
class TEventCounter : public QObject
{
public:
    TEventCounter() { qApp->installEventFilter(this); }
    ~TEventCounter() override { qApp->removeEventFilter(this); }

    long long PaintEvents() const
    {
        long long all = 0;
        for (long long n : m_paints)
            all += n;
        return all;
    }
    long long MostPaintsOfOneWidget() const
    {
        long long most = 0;
        for (long long n : m_paints)
            most = std::max(most, n);
        return most;
    }
    long long LayoutRequests() const { return m_layouts; }
    void Reset()
    {
        m_paints.clear();
        m_layouts = 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints[watched];
        else if (event->type() == QEvent::LayoutRequest)
            ++m_layouts;
        return false;
    }

private:
    QHash<QObject *, long long> m_paints;
    long long m_layouts = 0;
};

// The simulator and the program online with it over Modbus TCP.
struct TLink
{
    explicit TLink(int delayMs)
    {
        QStringList arguments = qd70test::SimulatedDriveArguments();
        if (delayMs > 0)
            arguments << "--delay" << QString::number(delayMs);
        sim = std::make_unique<qd70test::DriveSimulator>(qd70test::DriveSimulator::Medium::Tcp, arguments);
        if (!sim->isReady())
            return;
        setup = std::make_unique<TSerialSetup>();
        setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
        setup->IpAddr->setText(QStringLiteral("127.0.0.1"));
        setup->FixedPort502->setText(QString::number(sim->port()));
        setup->Transmit_Delay_Ip->setText(QStringLiteral("0"));
        setup->Response_Delay_Ip->setText(QStringLiteral("500"));
        setup->open_communications();
        SerialSetup = setup.get();
        DriveAddress = 1;
    }
    ~TLink()
    {
        qd70test::CloseSimulatorLink(setup, sim);
    }
    bool Ready() const { return sim && sim->isReady() && Online; }

    // The drive ramps slowly up to 50 Hz, so that the readings change all through a run.
    bool RunDrive()
    {
        const std::uint16_t ramp = 600; // 60 s
        return setup->WriteMultipleRegisters(1, 0x000E, std::vector<std::uint16_t>{ramp, ramp})
            && setup->WriteMultipleRegisters(1, 0x2502, std::vector<std::uint16_t>{5000})
            && setup->WriteMultipleRegisters(1, 0x2501, std::vector<std::uint16_t>{1});
    }

    std::unique_ptr<qd70test::DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
};

// The register reads of one cycle: one read per signal group of the mask.
std::vector<std::pair<int, int>> cycleReads(std::uint16_t groupMask)
{
    std::vector<std::pair<int, int>> reads;
    for (int g = 1; g <= 8; ++g) {
        if ((groupMask & (1u << g)) == 0)
            continue;
        const TSignalGroup &group = SignalGroupTable[std::size_t(g)];
        int first = 0xFFFF, last = 0;
        for (int n = group.First; n <= group.Last; ++n)
            if (const PRM_REC *record = Osc_Item(SignalList, n)) {
                first = std::min(first, int(record->PRMADDR));
                last = std::max(last, int(record->PRMADDR));
            }
        if (last >= first)
            reads.emplace_back(first, last - first + 1);
    }
    return reads;
}

// Cycles per second of the cycle's reads sent back to back with libmodbus.
double libmodbusCyclesPerSecond(quint16 port, const std::vector<std::pair<int, int>> &reads, int ms)
{
    if (reads.empty())
        return 0;
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx)
        return 0;
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 1, 0);
    double rate = 0;
    if (modbus_connect(ctx) == 0) {
        std::uint16_t words[125];
        long long cycles = 0;
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        while (ok && clock.elapsed() < ms) {
            for (const auto &[first, count] : reads)
                ok = ok && modbus_read_registers(ctx, first, std::min(count, 125), words) == std::min(count, 125);
            cycles += ok ? 1 : 0;
        }
        rate = ok ? double(cycles) * 1000.0 / double(clock.elapsed()) : 0;
        modbus_close(ctx);
    }
    modbus_free(ctx);
    return rate;
}

int signalBySaveId(const char *saveId)
{
    return Monitor_SignalOfSaveId(QString::fromLatin1(saveId));
}

struct TRunFigures
{
    long long Cycles = 0;
    double Seconds = 0, Cpu = 0;
    long long PaintEvents = 0, MostPaints = 0, Layouts = 0;
};

// Runs the started loop until stop() is called after the run time; start()
// returns when the loop has ended.
template <class Start, class Stop, class Cycles>
TRunFigures measure(Start start, Stop stop, Cycles cycles)
{
    TRunFigures f;
    TEventCounter counter;
    QElapsedTimer clock;
    double cpuStart = 0;
    long long cyclesStart = 0;
    // The window's first layout and paint, and the loop's start, are not measured.
    QTimer::singleShot(300, [&] {
        counter.Reset();
        cyclesStart = cycles();
        cpuStart = processCpuSeconds();
        clock.start();
        QTimer::singleShot(runMs(), [&] {
            f.Cycles = cycles() - cyclesStart;
            f.Cpu = processCpuSeconds() - cpuStart;
            f.Seconds = double(clock.elapsed()) / 1000.0;
            f.PaintEvents = counter.PaintEvents();
            f.MostPaints = counter.MostPaintsOfOneWidget();
            f.Layouts = counter.LayoutRequests();
            stop();
        });
    });
    start();
    return f;
}

void report(benchmark::State &state, const TRunFigures &f, double busCycles)
{
    const double seconds = std::max(f.Seconds, 1e-9);
    state.counters["cycles_per_s"] = double(f.Cycles) / seconds;
    state.counters["cpu_ms_per_cycle"] = f.Cycles > 0 ? f.Cpu * 1000.0 / double(f.Cycles) : 0;
    state.counters["cpu_pct_of_core"] = f.Cpu / seconds * 100.0;
    state.counters["paints_per_s"] = double(f.MostPaints) / seconds;
    state.counters["paint_events_per_s"] = double(f.PaintEvents) / seconds;
    state.counters["layouts_per_s"] = double(f.Layouts) / seconds;
    state.counters["libmodbus_cycles_per_s"] = busCycles;
}

// Monitor: four meters on the output frequency, current, voltage and DC bus:
// four angular gauges, or (kinds:1) a sliding scale, an LED display, a
// trender and a linear gauge.
void BM_MonitorWindow(benchmark::State &state)
{
    TLink link(int(state.range(0)));
    if (!link.Ready() || !link.RunDrive()) {
        state.SkipWithError("the simulator is not running");
        return;
    }
    FlashFileNumber = 1070;
    ApplicationReady = true;
    OfflineWindowMode = false;
    TRunFigures figures;
    double busCycles = 0;
    for (auto _ : state) {
        TMoni moni;
        moni.resize(1180, 700);
        moni.show();
        QCoreApplication::processEvents();
        MeterKind = state.range(1) == 0
            ? std::array<std::int32_t, 5>{0, mkAngularGauge, mkAngularGauge, mkAngularGauge, mkAngularGauge}
            : std::array<std::int32_t, 5>{0, mkSlidingScale, mkLedDisplay, mkTrender, mkLinearGauge};
        const char *ids[4] = {"OtpFrq", "OtpCur", "OtpVlt", "DcBusVlt"};
        for (int n = 1; n <= MONITOR_METERS; ++n) {
            Monitor_ShowMeterKind(moni.Meters[std::size_t(n)], MeterKind[std::size_t(n)]);
            KelUiHelper_CxComboSelectTag(moni.MonSig[std::size_t(n)], signalBySaveId(ids[n - 1]));
        }
        QCoreApplication::processEvents();
        figures = measure([&] { moni.StartBClick(); }, [&] { moni.STOPBClick(); },
                          [&] { return moni.CyclesDone; });
        busCycles = libmodbusCyclesPerSecond(link.sim->port(), cycleReads(MeterRequests[1].Mask), 1000);
        moni.close();
    }
    ApplicationReady = false;
    report(state, figures, busCycles);
}
BENCHMARK(BM_MonitorWindow)
    ->ArgNames({"delay", "kinds"})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Trend recorder: six signals at sample rate 1, recording.
void BM_TrendWindow(benchmark::State &state)
{
    TLink link(int(state.range(0)));
    if (!link.Ready() || !link.RunDrive()) {
        state.SkipWithError("the simulator is not running");
        return;
    }
    QTemporaryDir folder;
    const QString savedTemp = TempFolder;
    TempFolder = folder.path();
    FlashFileNumber = std::uint16_t(SoftwareVersionTable[std::size_t(SoftwareVersionIndex)]->FlashNum);
    qd70test::ScriptedPrompt prompt;
    TRunFigures figures;
    double busCycles = 0;
    for (auto _ : state) {
        auto window = qd70test::MakeTrender();
        window->resize(1280, 800);
        window->show();
        window->FormActivate();
        window->SampleBox->setCurrentIndex(0);
        const char *ids[TREND_SLOTS] = {"OtpFrq", "OtpCur", "OtpVlt", "DcBusVlt", "AnaAin1", "FrqRef"};
        for (int slot = 1; slot <= TREND_SLOTS; ++slot) {
            QComboBox *box = window->Signal[std::size_t(slot - 1)];
            box->setCurrentIndex(std::max(0, box->findData(signalBySaveId(ids[slot - 1]))));
        }
        window->Recording1->click();
        QCoreApplication::processEvents();
        figures = measure([&] { window->START1->click(); }, [&] { window->STOP1->click(); },
                          [] { return TrendLoopStatistics.Cycles; });
        busCycles = libmodbusCyclesPerSecond(link.sim->port(), cycleReads(TrendChannels[1].Mask), 1000);
        if (figures.Cycles == 0)
            state.SkipWithError(qPrintable("the trend recorder did not run: " + prompt.Texts().join(u' ')));
        qd70test::FreeTrender(window, prompt);
    }
    TempFolder = savedTemp;
    report(state, figures, busCycles);
}
BENCHMARK(BM_TrendWindow)->ArgName("delay")->Arg(0)->Arg(5)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows read and correct their stored settings: keep the user's own out of it.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (!qd70test::BuildSimulatedDriveModel()) {
        std::fprintf(stderr, "the simulated drive's model is missing\n");
        return 1;
    }
    FlashFileNumber = 1070;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qd70test::DisposeSimulatedDriveModel();
    return 0;
}
