// Read-all and write-all of the whole parameter set against the drive
// simulator (no reply delay), side by side with a plain libmodbus client that
// sends exactly the requests our engine sent:
//
//   --line=tcp     Modbus TCP on 127.0.0.1 (the default)
//   --line=serial  Modbus RTU at 115200 baud on a pseudo-terminal pair made by
//                  socat: the simulator on one end, the engine and a libmodbus
//                  RTU client taking turns on the other
//
// The machine may be busy with other work, so the two sides are measured in
// alternation: Google Benchmark's repetitions run randomly interleaved, and
// after them --rounds=N paired rounds (engine and libmodbus back to back, the
// order alternating) give the medians and the median of the per-round ratios.
// The longest stretch without event processing during an engine transfer is
// printed too: the window must stay responsive.
//
// The pause at the end of a transfer that lets the user see the full bar is
// set to 0 here: it is no work of the engine.
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"
#include "platform/kelserialport.h"
#include "support/drivesim_launcher.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Model = 205;
constexpr int Version = 1190;
constexpr int VersionIndex = 17;
constexpr std::uint32_t SerialBaud = 115200;
constexpr int SerialPortNumber = 240;

// One request as sent: function, first register, count, and the words of a write.
struct Request
{
    int Function = 0;
    std::uint16_t First = 0;
    std::uint16_t Count = 0;
    std::vector<std::uint16_t> Words;
};

struct Rig
{
    bool serial = false;
    std::unique_ptr<qd70test::DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
    bool engineOpen = false;
    modbus_t *client = nullptr;
    std::vector<Request> readAll;
    std::vector<Request> writeAll;
    std::vector<Request> *recording = nullptr;
    QString error;
};

Rig *rig = nullptr;

std::uint16_t be16(const QByteArray &b, int i)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[i]) << 8 | static_cast<std::uint8_t>(b[i + 1]));
}

// The PDU starts after the 7 header bytes of Modbus TCP, after the address on RTU.
Request decode(const QByteArray &adu, int pdu)
{
    Request r;
    r.Function = static_cast<std::uint8_t>(adu[pdu]);
    r.First = be16(adu, pdu + 1);
    r.Count = be16(adu, pdu + 3);
    if (r.Function == 0x10)
        for (int k = 0; k < r.Count; ++k)
            r.Words.push_back(be16(adu, pdu + 6 + 2 * k));
    return r;
}

void closeLibmodbus()
{
    if (!rig->client)
        return;
    modbus_close(rig->client);
    modbus_free(rig->client);
    rig->client = nullptr;
}

void closeEngine()
{
    if (rig->engineOpen)
        rig->setup->Close_Communications();
    rig->engineOpen = false;
}

// On the serial line only one side may have the port open: the other closes it.
bool useEngine()
{
    if (rig->serial)
        closeLibmodbus();
    if (rig->engineOpen)
        return true;
    if (rig->serial) {
        TKelSerialPortTable::Instance().SetOverride(SerialPortNumber, rig->sim->serialDevice());
        TKelModbus_Settings settings;
        settings.Medium = kmmModbusRtu;
        settings.SerialPort = SerialPortNumber;
        settings.SerialBaud = SerialBaud;
        settings.Delay.BetweenCommands = 0;
        settings.Timeout.Response = 1000;
        settings.MaxAttempts = 2;
        Online = rig->setup->Modbus().Open(settings);
    } else {
        rig->setup->CommunicationPage->setCurrentWidget(rig->setup->ctsModbTcp);
        rig->setup->IpAddr->setText("127.0.0.1");
        rig->setup->FixedPort502->setText(QString::number(rig->sim->port()));
        rig->setup->Transmit_Delay_Ip->setText("0");
        rig->setup->Response_Delay_Ip->setText("100");
        rig->setup->open_communications();
    }
    rig->engineOpen = Online;
    DriveAddress = 1;
    return rig->engineOpen;
}

bool useLibmodbus()
{
    if (rig->serial)
        closeEngine();
    if (rig->client)
        return true;
    rig->client = rig->serial
                      ? modbus_new_rtu(rig->sim->serialDevice().toLocal8Bit().constData(), int(SerialBaud), 'N', 8, 1)
                      : modbus_new_tcp("127.0.0.1", rig->sim->port());
    if (!rig->client)
        return false;
    modbus_set_slave(rig->client, 1);
    modbus_set_response_timeout(rig->client, 1, 0);
    if (modbus_connect(rig->client) != 0) {
        modbus_free(rig->client);
        rig->client = nullptr;
        return false;
    }
    return true;
}

bool startRig(Rig &r)
{
    QStringList arguments{"--model", QString::number(Model), "--version", QString::number(Version)};
    if (r.serial)
        arguments << "--serial" << QStringLiteral("%1,N,8,1").arg(SerialBaud);
    r.sim = std::make_unique<qd70test::DriveSimulator>(
        r.serial ? qd70test::DriveSimulator::Medium::RtuSerial : qd70test::DriveSimulator::Medium::Tcp, arguments);
    if (!r.sim->isReady()) {
        r.error = r.sim->errorString();
        return false;
    }

    DriveSize_Initialize();
    DriveModelCode = Model;
    SoftwareVersionIndex = VersionIndex;
    DriveSize_BuildDriveTables(1);
    Prg_L2 = false;
    Prg_L27 = false;
    TransferEndWaitMs = 0;

    r.setup = std::make_unique<TSerialSetup>();
    if (!useEngine()) {
        r.error = QStringLiteral("the engine did not go online");
        return false;
    }
    const int pdu = r.serial ? 1 : 7;
    r.setup->Modbus().m_evtSend = [&r, pdu](const TKelBuffer &adu) {
        if (r.recording)
            r.recording->push_back(decode(adu, pdu));
    };

    // One run of each transfer records the requests the libmodbus client repeats.
    r.recording = &r.readAll;
    const bool read = Transmit_ReceiveAllParameters(ParameterList, ControlMode);
    r.recording = &r.writeAll;
    const bool written = Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters);
    r.recording = nullptr;
    if (!read || !written) {
        r.error = QStringLiteral("a recording transfer failed");
        return false;
    }
    if (!useLibmodbus()) {
        r.error = QStringLiteral("libmodbus did not connect");
        return false;
    }
    return true;
}

void stopRig(Rig &r)
{
    closeLibmodbus();
    if (r.setup)
        closeEngine();
    r.setup.reset();
    r.sim.reset();
}

bool replay(const std::vector<Request> &requests)
{
    std::uint16_t words[125];
    for (const Request &q : requests) {
        const int n = q.Function == 0x10 ? modbus_write_registers(rig->client, q.First, q.Count, q.Words.data())
                                         : modbus_read_registers(rig->client, q.First, q.Count, words);
        if (n != q.Count)
            return false;
    }
    return true;
}

bool engineReadAll()
{
    return Transmit_ReceiveAllParameters(ParameterList, ControlMode);
}

bool engineWriteAll()
{
    return Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters);
}

bool libmodbusReadAll()
{
    return replay(rig->readAll);
}

bool libmodbusWriteAll()
{
    return replay(rig->writeAll);
}

void countRequests(benchmark::State &state, const std::vector<Request> &requests)
{
    state.counters["requests"] = static_cast<double>(requests.size());
    state.counters["per_request"] = benchmark::Counter(static_cast<double>(requests.size()) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReadAll_Engine(benchmark::State &state)
{
    if (!useEngine())
        state.SkipWithError("the engine did not open");
    for (auto _ : state)
        if (!engineReadAll())
            state.SkipWithError("read-all failed");
    countRequests(state, rig->readAll);
}

void BM_ReadAll_Libmodbus(benchmark::State &state)
{
    if (!useLibmodbus())
        state.SkipWithError("libmodbus did not connect");
    for (auto _ : state)
        if (!libmodbusReadAll())
            state.SkipWithError("libmodbus read failed");
    countRequests(state, rig->readAll);
}

void BM_WriteAll_Engine(benchmark::State &state)
{
    if (!useEngine())
        state.SkipWithError("the engine did not open");
    for (auto _ : state)
        if (!engineWriteAll())
            state.SkipWithError("write-all failed");
    countRequests(state, rig->writeAll);
}

void BM_WriteAll_Libmodbus(benchmark::State &state)
{
    if (!useLibmodbus())
        state.SkipWithError("libmodbus did not connect");
    for (auto _ : state)
        if (!libmodbusWriteAll())
            state.SkipWithError("libmodbus write failed");
    countRequests(state, rig->writeAll);
}

#define QD70_TRANSFER_BENCH(name)                                                                                    \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(15)->ReportAggregatesOnly(true)
QD70_TRANSFER_BENCH(BM_ReadAll_Engine);
QD70_TRANSFER_BENCH(BM_ReadAll_Libmodbus);
QD70_TRANSFER_BENCH(BM_WriteAll_Engine);
QD70_TRANSFER_BENCH(BM_WriteAll_Libmodbus);

// Keeps the medians for the ratio printed at the end.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.aggregate_name == "median")
                Medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Medians;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds of one run of the transfer, -1 when it failed. Opening and
// closing the line for the turn is not timed.
double timeRun(const std::function<bool()> &use, const std::function<bool()> &run)
{
    if (!use())
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return ok ? took.count() : -1;
}

void pairedRounds(const char *name, int rounds, const std::function<bool()> &engine,
                  const std::function<bool()> &plain, std::size_t requests)
{
    std::vector<double> engineMs;
    std::vector<double> plainMs;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double e = 0;
        double p = 0;
        if (round % 2 == 0) {
            e = timeRun(useEngine, engine);
            p = timeRun(useLibmodbus, plain);
        } else {
            p = timeRun(useLibmodbus, plain);
            e = timeRun(useEngine, engine);
        }
        if (e < 0 || p <= 0) {
            std::printf("%s: round %d failed\n", name, round);
            return;
        }
        engineMs.push_back(e);
        plainMs.push_back(p);
        ratios.push_back(e / p);
    }
    const double em = median(engineMs);
    const double pm = median(plainMs);
    const double n = static_cast<double>(requests);
    std::printf("%-9s engine %8.3f ms (%6.1f us/request)   libmodbus %8.3f ms (%6.1f us/request)\n"
                "          ratio of medians %.3f, median of round ratios %.3f, difference %+.1f us/request\n",
                name, em, em * 1000 / n, pm, pm * 1000 / n, em / pm, median(ratios), (em - pm) * 1000 / n);
}

// The longest time in which no event was processed while engine transfers ran.
double longestStretchWithoutEvents(const std::function<bool()> &transfer, int runs)
{
    if (!useEngine())
        return -1;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> stamps;
    QTimer pass; // fires on every pass of the event loop
    pass.setInterval(0);
    QObject::connect(&pass, &QTimer::timeout, [&] { stamps.push_back(clock.nsecsElapsed()); });
    pass.start();
    qint64 longest = 0;
    for (int run = 0; run < runs; ++run) {
        stamps.assign(1, clock.nsecsElapsed());
        transfer();
        stamps.push_back(clock.nsecsElapsed());
        for (std::size_t i = 1; i < stamps.size(); ++i)
            longest = std::max(longest, stamps[i] - stamps[i - 1]);
    }
    pass.stop();
    return static_cast<double>(longest) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString();
}

void printWireCost()
{
    // Modbus RTU: request 8 bytes (address, function, first, count, CRC), reply 5 + 2n.
    // Modbus TCP: request 12 bytes, reply 9 + 2n.
    const std::vector<std::uint16_t> items = Transmit_SelectReceiveItems(
        ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, ParameterCount);
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    long rtuBytes = 0;
    long tcpBytes = 0;
    for (const TTransferBlock &b : blocks) {
        rtuBytes += 8 + 5 + 2L * b.Count;
        tcpBytes += 12 + 9 + 2L * b.Count;
    }
    const long requests = static_cast<long>(blocks.size());
    std::printf("\nFull read, model %d, version %d: %zu parameters in %ld requests (blocks of up to %d)\n", Model,
                Version, items.size(), requests, TransferBlockLimit);
    std::printf("  bytes on the wire: RTU %ld, Modbus TCP %ld (one request per parameter: RTU %zu)\n", rtuBytes,
                tcpBytes, items.size() * 15);
    // 8N1: 10 bits per character; 3.5 character times of silence before each of the two frames.
    const double characters = static_cast<double>(rtuBytes) + 2 * 3.5 * static_cast<double>(requests);
    for (int baud : {9600, 19200, 115200})
        std::printf("  RTU wire time at %6d baud: %8.1f ms, %6.1f us/request (without the drive's reply delay)\n",
                    baud, characters * 10.0 / baud * 1000.0, characters * 10.0 / baud * 1e6 / double(requests));
    if (rig->serial)
        std::printf("  (a pseudo-terminal passes bytes at once: the times above are all beyond wire time)\n");
}

// Takes the bench's own options out of the argument list.
std::string takeOption(int &argc, char **argv, const char *name, const std::string &fallback)
{
    const std::string prefix = std::string("--") + name + "=";
    std::string value = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string line = takeOption(argc, argv, "line", "tcp");
    const int rounds = std::stoi(takeOption(argc, argv, "rounds", "101"));
    // Interleave the repetitions of the two sides unless told otherwise.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(),
                     [](const char *a) { return std::strstr(a, "random_interleaving") != nullptr; }))
        args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (line != "tcp" && line != "serial") {
        std::fprintf(stderr, "bench_rangetransfer: --line=tcp or --line=serial\n");
        return 2;
    }
    Rig r;
    r.serial = line == "serial";
    rig = &r;
    const QString loadBefore = loadAverage();
    if (!startRig(r)) {
        std::fprintf(stderr, "bench_rangetransfer: %s\n", qPrintable(r.error));
        stopRig(r);
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char *engine, const char *plain) {
        const auto e = reporter.Medians.find(engine);
        const auto p = reporter.Medians.find(plain);
        if (e == reporter.Medians.end() || p == reporter.Medians.end() || p->second <= 0)
            return;
        std::printf("%-22s median %8.3f ms   libmodbus %8.3f ms   ratio %.2f\n", engine, e->second, p->second,
                    e->second / p->second);
    };
    std::printf("\nLine: %s\n", r.serial ? "Modbus RTU, 115200 baud, pseudo-terminal pair" : "Modbus TCP, 127.0.0.1");
    ratio("BM_ReadAll_Engine", "BM_ReadAll_Libmodbus");
    ratio("BM_WriteAll_Engine", "BM_WriteAll_Libmodbus");
    if (rounds > 0) {
        std::printf("\nPaired rounds: %d of each transfer, engine and libmodbus back to back, order alternating\n",
                    rounds);
        pairedRounds("read-all", rounds, engineReadAll, libmodbusReadAll, r.readAll.size());
        pairedRounds("write-all", rounds, engineWriteAll, libmodbusWriteAll, r.writeAll.size());
        std::printf("Longest stretch without events during a transfer: read-all %.2f ms, write-all %.2f ms\n",
                    longestStretchWithoutEvents(engineReadAll, 20), longestStretchWithoutEvents(engineWriteAll, 20));
    }
    printWireCost();
    std::printf("\nLoad average (1, 5, 15 min): %s at the start, %s at the end\n", qPrintable(loadBefore),
                qPrintable(loadAverage()));
    stopRig(r);
    benchmark::Shutdown();
    return 0;
}
