// One exchange of the remote keypad against the drive simulator over Modbus
// TCP on 127.0.0.1: node check, the reads of the exchange and one monitor
// line, with and without a command. "Time" is the wall time of the exchange
// (mostly the simulator's answers); "CPU" is this thread's processor time,
// the keypad's own work together with the master's framing and socket
// calls, without the time spent waiting for the drive.
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "panels/keypadcycle.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>

#include <memory>

namespace {

// The simulator gets the model and Version as numbers, while the program gets the same model and
// VersionIndex. Both sides must describe one drive, so change Version and VersionIndex together.
constexpr int Model = 205;
constexpr int Version = 1190;
constexpr int VersionIndex = 17;

struct Rig
{
    QProcess sim;
    std::unique_ptr<TSerialSetup> setup;
    int requests = 0;
    QString error;
};

// Google Benchmark passes a benchmark function only its State, so the functions reach the rig
// through this pointer. main sets it before any of them runs.
Rig *rig = nullptr;

// On failure returns false with the reason in r.error and leaves what was already started as it
// is; the caller still has to call stopRig.
bool startRig(Rig &r)
{
    r.sim.setProgram(QStringLiteral(QD70_DRIVESIM));
    // Port 0 leaves the choice of port to the simulator's side; the number actually used is taken
    // from its READY line below.
    r.sim.setArguments({"--tcp", "0", "--model", QString::number(Model), "--version", QString::number(Version)});
    r.sim.start();
    if (!r.sim.waitForStarted(5000) || !r.sim.waitForReadyRead(5000)) {
        r.error = QStringLiteral("the simulator did not start");
        return false;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("READY tcp 127.0.0.1:(\\d+)")).match(QString::fromLatin1(r.sim.readAll()));
    if (!m.hasMatch()) {
        r.error = QStringLiteral("the simulator gave no port");
        return false;
    }
    DriveSize_Initialize();
    DriveModelCode = Model;
    SoftwareVersionIndex = VersionIndex;
    DriveSize_BuildDriveTables(1);
    r.setup = std::make_unique<TSerialSetup>();
    SerialSetup = r.setup.get();
    r.setup->CommunicationPage->setCurrentWidget(r.setup->ctsModbTcp);
    r.setup->IpAddr->setText("127.0.0.1");
    r.setup->FixedPort502->setText(m.captured(1));
    r.setup->Transmit_Delay_Ip->setText("0");
    r.setup->Response_Delay_Ip->setText("100");
    r.setup->open_communications();
    // Success is judged by the global Online, as no result of open_communications is used.
    if (!Online) {
        r.error = QStringLiteral("the keypad did not go online");
        return false;
    }
    DriveAddress = 1;
    // Installed only once the link is up, so requests sent while opening are not counted. The
    // lambda holds r by reference, so r must outlive setup.
    r.setup->Modbus().m_evtSend = [&r](const TKelBuffer &) { ++r.requests; };
    return true;
}

// Also copes with a rig that startRig left half built, where setup may still be null.
void stopRig(Rig &r)
{
    if (r.setup)
        r.setup->Close_Communications();
    // Cleared before the object is destroyed, so the global never dangles.
    SerialSetup = nullptr;
    r.setup.reset();
    r.sim.terminate();
    if (!r.sim.waitForFinished(3000))
        r.sim.kill();
}

// Yields five items, matching the MonitorCount of 5 in both benchmarks.
TKeypadFace monitoringFace()
{
    TKeypadFace face;
    face.MonitorItems = {DependencyIndexToItem[deiFrequencyReference], DependencyIndexToItem[PidOut_Addr],
                         DependencyIndexToItem[deiOutputVoltage], DependencyIndexToItem[deiDcBusVoltage],
                         DependencyIndexToItem[deiOutputCurrent]};
    return face;
}

void BM_KeypadCycle_Reads(benchmark::State &state)
{
    TKeypadState keypad;
    keypad.MonitorCount = 5;
    TKeypadFace face = monitoringFace();
    // The function runs again for each repetition, so the count starts afresh to match this run's
    // iterations.
    rig->requests = 0;
    for (auto _ : state) {
        Keypad_Cycle(keypad, face);
        if (face.CommLost)
            state.SkipWithError("the exchange failed");
    }
    state.counters["requests/cycle"] = double(rig->requests) / double(state.iterations());
}

void BM_KeypadCycle_RunStop(benchmark::State &state)
{
    TKeypadState keypad;
    keypad.MonitorCount = 5;
    TKeypadFace face = monitoringFace();
    rig->requests = 0;
    bool run = true;
    for (auto _ : state) {
        (run ? keypad.Requests.Run : keypad.Requests.Stop) = true;
        // Commands alternate Run, Stop, Run and so on, one per exchange, starting with Run in
        // every run.
        run = !run;
        Keypad_Cycle(keypad, face);
        if (face.CommLost)
            state.SkipWithError("the exchange failed");
    }
    state.counters["requests/cycle"] = double(rig->requests) / double(state.iterations());
}

BENCHMARK(BM_KeypadCycle_Reads)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeypadCycle_RunStop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared after app and so destroyed before it, as the widgets in setup need a living
    // QApplication.
    Rig r;
    rig = &r;
    if (!startRig(r)) {
        std::fprintf(stderr, "bench_keypad: %s\n", qPrintable(r.error));
        stopRig(r);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopRig(r);
    return 0;
}
