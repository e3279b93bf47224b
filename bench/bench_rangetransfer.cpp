// Read-all and write-all of the whole parameter set over Modbus TCP on
// 127.0.0.1 against the drive simulator (no reply delay), next to a plain
// libmodbus client that sends exactly the requests our engine sent. Prints
// the medians and their ratio, and what a full read costs on a serial line.
//
// The pause at the end of a transfer that lets the user see the full bar is
// set to 0 here: it is no work of the engine.
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Model = 205;
constexpr int Version = 1190;
constexpr int VersionIndex = 17;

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
    QProcess sim;
    quint16 port = 0;
    std::unique_ptr<TSerialSetup> setup;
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

// Modbus TCP frame: 7 bytes of header with the unit, then the PDU.
Request decode(const QByteArray &adu)
{
    Request r;
    r.Function = static_cast<std::uint8_t>(adu[7]);
    r.First = be16(adu, 8);
    r.Count = be16(adu, 10);
    if (r.Function == 0x10)
        for (int k = 0; k < r.Count; ++k)
            r.Words.push_back(be16(adu, 13 + 2 * k));
    return r;
}

bool startRig(Rig &r)
{
    r.sim.setProgram(QStringLiteral(QD70_DRIVESIM));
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
    r.port = static_cast<quint16>(m.captured(1).toUInt());

    DriveSize_Initialize();
    DriveModelCode = Model;
    SoftwareVersionIndex = VersionIndex;
    DriveSize_BuildDriveTables(1);
    Prg_L2 = false;
    Prg_L27 = false;
    TransferEndWaitMs = 0;

    r.setup = std::make_unique<TSerialSetup>();
    r.setup->CommunicationPage->setCurrentWidget(r.setup->ctsModbTcp);
    r.setup->IpAddr->setText("127.0.0.1");
    r.setup->FixedPort502->setText(QString::number(r.port));
    r.setup->Transmit_Delay_Ip->setText("0");
    r.setup->Response_Delay_Ip->setText("100");
    r.setup->open_communications();
    if (!Online) {
        r.error = QStringLiteral("the engine did not go online");
        return false;
    }
    DriveAddress = 1;
    r.setup->Modbus().m_evtSend = [&r](const TKelBuffer &adu) {
        if (r.recording)
            r.recording->push_back(decode(adu));
    };

    r.client = modbus_new_tcp("127.0.0.1", r.port);
    modbus_set_slave(r.client, 1);
    if (modbus_connect(r.client) != 0) {
        r.error = QStringLiteral("libmodbus did not connect");
        return false;
    }
    modbus_set_response_timeout(r.client, 1, 0);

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
    return true;
}

void stopRig(Rig &r)
{
    if (r.client) {
        modbus_close(r.client);
        modbus_free(r.client);
    }
    if (r.setup)
        r.setup->Close_Communications();
    r.setup.reset();
    r.sim.terminate();
    if (!r.sim.waitForFinished(3000))
        r.sim.kill();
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

void BM_ReadAll_Engine(benchmark::State &state)
{
    for (auto _ : state)
        if (!Transmit_ReceiveAllParameters(ParameterList, ControlMode))
            state.SkipWithError("read-all failed");
    state.counters["requests"] = static_cast<double>(rig->readAll.size());
}

void BM_ReadAll_Libmodbus(benchmark::State &state)
{
    for (auto _ : state)
        if (!replay(rig->readAll))
            state.SkipWithError("libmodbus read failed");
    state.counters["requests"] = static_cast<double>(rig->readAll.size());
}

void BM_WriteAll_Engine(benchmark::State &state)
{
    for (auto _ : state)
        if (!Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters))
            state.SkipWithError("write-all failed");
    state.counters["requests"] = static_cast<double>(rig->writeAll.size());
}

void BM_WriteAll_Libmodbus(benchmark::State &state)
{
    for (auto _ : state)
        if (!replay(rig->writeAll))
            state.SkipWithError("libmodbus write failed");
    state.counters["requests"] = static_cast<double>(rig->writeAll.size());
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
        std::printf("  RTU wire time at %6d baud: %8.1f ms (without the drive's reply delay)\n", baud,
                    characters * 10.0 / baud * 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Rig r;
    rig = &r;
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
    std::printf("\n");
    ratio("BM_ReadAll_Engine", "BM_ReadAll_Libmodbus");
    ratio("BM_WriteAll_Engine", "BM_WriteAll_Libmodbus");
    printWireCost();
    stopRig(r);
    benchmark::Shutdown();
    return 0;
}
