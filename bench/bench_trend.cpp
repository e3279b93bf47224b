// The trend recorder's core: reading back a full 50,000-row trend file
// (check, drive check and load into the chart and the export ring), writing
// the CSV of a full export ring, one acquisition cycle's own CPU time beside
// its Modbus exchange (six slots on one drive of the simulator over Modbus TCP
// on 127.0.0.1), and the memory of a full ring and chart buffer.
#include "benchmodel.h"
#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/oscaccess.h"
#include "panels/trendacq.h"
#include "panels/trendcsv.h"
#include "panels/trendfile.h"
#include "panels/trendhost.h"
#include "panels/trendreader.h"
#include "panels/trendstate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace {

// The same pair builds the model in this process and starts the simulator, so both ends describe
// one drive.
constexpr int Model = 1205;
constexpr int Version = 1070;

// Both pointers refer to locals of main, which owns the objects; they must be set before any
// helper or benchmark below uses them.
QTemporaryDir *folder = nullptr;
TTrendHost *host = nullptr;
QString fullFile;

// Counts only the calling thread's processor time: waiting for a socket adds nothing, and neither
// does work done on other threads.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Searches the 1-based signal list, passing over null records, and returns the first match; a name
// that is not found gives signal 1.
int signalOf(const char *saveId)
{
    for (int n = 1; n <= SignalCount; ++n)
        if (const PRM_REC *record = Osc_Item(SignalList, n); record && record->SaveId == QLatin1String(saveId))
            return n;
    return 1;
}

bool buildModel()
{
    benchmodel::Build(Model, Version);
    return true;
}

// Needs the model built and the host set, since the names are looked up in the current signal
// list. Slots count from 1 and the names from 0, so the table must hold at least TREND_SLOTS
// names.
void setSlots()
{
    const char *names[] = {"OtpFrq", "OtpCur", "OtpVlt", "DcBusVlt", "AnaAin1", "FrqRef"};
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        TTrendSlotSetup &slot = host->Slots[static_cast<std::size_t>(n)];
        slot.Signal = signalOf(names[n - 1]);
        slot.ItemIndex = slot.Signal;
        slot.SignalText = Osc_Item(SignalList, slot.Signal)->Title;
        slot.Checked = true;
    }
}

// A recording of 50,000 rows of six changing values.
bool writeFullFile()
{
    fullFile = folder->filePath(QStringLiteral("full.QDO"));
    if (!Oscil_CreateRecordingFile(fullFile))
        return false;
    TTrendSlotArray<Currency> values{};
    for (int i = 0; i < TREND_FILE_ROW_LIMIT; ++i) {
        // Values run from -1000 to 598999 and differ by slot. Slot 1 starts at 1001 - 1000 = 1,
        // rises by 37 a row and wraps at row 16190, where 600031 leaves 31 and gives -969.
        for (int n = 1; n <= TREND_SLOTS; ++n)
            values[static_cast<std::size_t>(n)] = (i * 37 + n * 1001) % 600000 - 1000;
        Oscil_WriteTrendRecord(values, false);
    }
    return Oscil_CloseRecordingFile();
}

void fillRing()
{
    TrendCsvRing.Reset();
    TTrendSlotArray<Currency> values{};
    const TDateTime start = Oscil_Now();
    for (int i = 0; i < TREND_CSV_CAPACITY; ++i) {
        for (int n = 1; n <= TREND_SLOTS; ++n)
            values[static_cast<std::size_t>(n)] = (i * 53 + n * 777) % 800000 - 5000;
        // The time stamps are computed, not waited for: records lie 50 ms apart, so record 20 is
        // one second after the start.
        Oscil_StoreCsvRecord(values, start + i * 0.05 * TREND_ONE_SECOND);
    }
}

void BM_ReadFullTrendFile(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        // The row count is compared as well, so that a short file cannot pass for a fast read.
        if (!Oscil_CheckTrendFile(fullFile, 0, rows) || rows != TREND_FILE_ROW_LIMIT) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("check failed");
            break;
        }
        // The count found by the check is stored before the drive check and the load run.
        TrendFileRowCount = rows;
        if (!Oscil_CheckTrendFileDrive(true) || !Oscil_LoadTrendFile(fullFile)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["rows"] = rows;
    state.counters["chart_points"] = TrendChart.Count();
}
BENCHMARK(BM_ReadFullTrendFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WriteCsvOfFullRing(benchmark::State &state)
{
    // Filled before the timed loop, so only the writing is measured; each iteration writes to the
    // same file name.
    fillRing();
    const QString name = folder->filePath(QStringLiteral("full.CSV"));
    for (auto _ : state)
        if (!Oscil_WriteCsvFile(name)) {
            state.SkipWithError("CSV failed");
            break;
        }
    state.counters["records"] = TrendCsvRing.Count();
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
}
BENCHMARK(BM_WriteCsvOfFullRing)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MemoryOfFullRingAndChart(benchmark::State &state)
{
    for (auto _ : state) {
        fillRing();
        TrendChart.Clear();
        for (int i = 0; i < TREND_TIME_POINTS; ++i) {
            // The index returned for the new time point is the one all its channels are then
            // written to.
            const int index = TrendChart.AddTimePoint(i * TREND_ONE_SECOND);
            for (int c = 0; c < TREND_CHART_CHANNELS; ++c)
                TrendChart.SetValue(c, index, i * 0.01 + c);
        }
    }
    const double ring = static_cast<double>(TrendCsvRing.MemoryBytes());
    const double chart = static_cast<double>(TrendChart.MemoryBytes());
    state.counters["ring_MB"] = ring / (1024.0 * 1024.0);
    state.counters["chart_MB"] = chart / (1024.0 * 1024.0);
    state.counters["total_MB"] = (ring + chart) / (1024.0 * 1024.0);
}
// One iteration is enough, because the result is the memory counters and not the time.
BENCHMARK(BM_MemoryOfFullRingAndChart)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Against the simulator ----------------------------------------------------------------------

struct Sim
{
    QProcess process;
    // Owns the object that the global SerialSetup points to while the connection is in use.
    std::unique_ptr<TSerialSetup> setup;
};
// Stays set even if startSim fails halfway, so stopSim can still clean up; the benchmark therefore
// tests Online too.
Sim *sim = nullptr;

bool startSim()
{
    sim = new Sim;
    sim->process.setProgram(QStringLiteral(QD70_DRIVESIM));
    sim->process.setArguments(
        {"--tcp", "0", "--model", QString::number(Model), "--version", QString::number(Version), "--exit-with-parent"});
    sim->process.start();
    if (!sim->process.waitForStarted(5000) || !sim->process.waitForReadyRead(5000))
        return false;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("READY tcp 127.0.0.1:(\\d+)"))
                                          .match(QString::fromLatin1(sim->process.readAll()));
    if (!m.hasMatch())
        return false;
    sim->setup = std::make_unique<TSerialSetup>();
    sim->setup->CommunicationPage->setCurrentWidget(sim->setup->ctsModbTcp);
    sim->setup->IpAddr->setText("127.0.0.1");
    sim->setup->FixedPort502->setText(m.captured(1));
    sim->setup->Transmit_Delay_Ip->setText("0");
    sim->setup->Response_Delay_Ip->setText("100");
    sim->setup->open_communications();
    SerialSetup = sim->setup.get();
    DriveAddress = 1;
    return Online;
}

void stopSim()
{
    if (!sim)
        return;
    // The connection is closed while the simulator still runs, and the global pointer is cleared
    // before its object is destroyed.
    if (sim->setup)
        sim->setup->Close_Communications();
    SerialSetup = nullptr;
    sim->setup.reset();
    sim->process.terminate();
    // The simulator gets three seconds to end by itself before it is killed.
    if (!sim->process.waitForFinished(3000))
        sim->process.kill();
    delete sim;
    sim = nullptr;
}

// CPU time of the loop per cycle, of the same Modbus exchanges alone, and
// their difference: what the cycle costs beside its exchange.
void BM_AcquisitionCycleCpu(benchmark::State &state)
{
    if (!sim || !Online) {
        state.SkipWithError("the simulator is not running");
        return;
    }
    constexpr int cycles = 300;
    double loopCpu = 0, exchangeCpu = 0;
    for (auto _ : state) {
        Oscil_InitTrendState();
        // Oscil_StartTrend returns only once the loop has ended, so this hook, set beforehand,
        // must stop it after 300 cycles.
        Oscil_LoopStepHook() = [] {
            if (TrendLoopStatistics.Cycles >= cycles)
                Oscil_StopTrend();
        };
        const double start = threadCpuSeconds();
        Oscil_StartTrend();
        // Divided by the cycles really run, which may exceed the limit the hook tests for.
        loopCpu += (threadCpuSeconds() - start) / TrendLoopStatistics.Cycles;
        Oscil_LoopStepHook() = nullptr;

        // Taken from the run just finished, so the bare exchanges ask for the same signal groups.
        const std::uint16_t mask = TrendChannels[1].Mask;
        const double exchangeStart = threadCpuSeconds();
        for (int i = 0; i < cycles; ++i)
            Transmit_ReadSignalGroups(1, mask, nullptr);
        exchangeCpu += (threadCpuSeconds() - exchangeStart) / cycles;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["loop_cpu_us_per_cycle"] = loopCpu / n * 1e6;
    state.counters["exchange_cpu_us_per_cycle"] = exchangeCpu / n * 1e6;
    // With sums of 0.00054 s and 0.00045 s over three iterations, the loop costs 180 us, the
    // exchange 150 us and the cycle itself 30 us.
    state.counters["own_cpu_us_per_cycle"] = (loopCpu - exchangeCpu) / n * 1e6;
}
BENCHMARK(BM_AcquisitionCycleCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    TempFolder = dir.path();
    buildModel();
    Oscil_InitTrendState();
    TTrendHost plainHost;
    host = &plainHost;
    Oscil_InstallHost(host);
    setSlots();
    if (!writeFullFile()) {
        std::fprintf(stderr, "could not write the trend file\n");
        return 1;
    }
    // A failed start is not fatal: the file, CSV and memory benchmarks need no simulator.
    if (!startSim())
        std::fprintf(stderr, "the drive simulator did not start: the acquisition benchmark is skipped\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs while the QApplication still exists, as the setup object holds widgets.
    stopSim();
    // The host is a local of main, so it is uninstalled before it goes out of scope.
    Oscil_InstallHost(nullptr);
    return 0;
}
