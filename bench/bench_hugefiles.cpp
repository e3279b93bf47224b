// Reading damaged or huge outside files: the time each reader takes for a
// file with one huge line and for a valid file followed by a mass of blank
// lines (CR LF), at 1, 10 and 100 MB. Readers: project (and backup), drive
// definition, settings store, recent documents, serial-port map.
//
//     build-test/bench/bench_hugefiles --benchmark_filter=Project
#include "app/recentdocs.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/flashfile.h"
#include "model/projectfile.h"
#include "platform/kelserialport.h"
#include "platform/prompt.h"
#include "platform/registrystore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Points to a local of main(), so it is valid only while the benchmarks run.
QTemporaryDir *folder = nullptr;

// Messages are counted, not shown.
class CountingPrompt : public TPrompt
{
public:
    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        // Returning the default at once keeps a reader that asks something from waiting for input,
        // which would spoil its time.
        ++Count;
        return request.DefaultAnswer;
    }
    int Count = 0;
};
CountingPrompt *prompt = nullptr;

// Prepares the model and version the project and definition readers work with. The selection
// variables are set before the tables are built.
bool buildModel()
{
    DriveSize_Initialize();
    DriveModelCode = 1205;
    // Looks up the table position of version 1070. Without a match the index keeps its previous
    // value.
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[static_cast<std::size_t>(i)]->FlashNum == 1070)
            SoftwareVersionIndex = i;
    DriveSize_BuildDriveTables(1);
    FlashFileNumber = 1070;
    return true;
}

// The values double as the benchmark's first argument, so they must agree with the numbers passed
// in sizes().
enum Kind { HugeLine = 0, BlankLines = 1 };

// head, then either one line of `megabytes` MB of "x" or `megabytes` MB of
// blank lines, then tail.
QString makeFile(const QString &name, const QByteArray &head, Kind kind, int megabytes, const QByteArray &tail)
{
    const QString path = folder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(head);
    // Both blocks are 1 MiB: 1,048,576 times "x", or 524,288 times the two bytes CR LF. The size
    // argument therefore means the same for both kinds.
    const QByteArray block = kind == HugeLine ? QByteArray(1024 * 1024, 'x') : QByteArray("\r\n").repeated(512 * 1024);
    for (int i = 0; i < megabytes; ++i)
        file.write(block);
    // Ends the huge line, so that the tail does not become part of it. Blank lines already end
    // with a break.
    if (kind == HugeLine)
        file.write("\r\n");
    file.write(tail);
    return path;
}

// The project is written on the first call and read back on later ones, so every run starts from
// the same bytes. The model must have been built before.
QByteArray validProject()
{
    const QString path = folder->filePath(QStringLiteral("valid.QD70Proj"));
    if (!QFile::exists(path))
        FileDrive_WriteParameterFile(ParameterList, path);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void report(benchmark::State &state, qint64 bytes)
{
    state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["messages"] = prompt->Count;
}

// Shared course of all the benchmarks: the file is made before the timed loop and removed after
// it, so only the reader is measured.
template<typename Read>
void run(benchmark::State &state, const QString &name, const QByteArray &head, const QByteArray &tail, Read read)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const int megabytes = static_cast<int>(state.range(1));
    const QString path = makeFile(name, head, kind, megabytes, tail);
    // Reset for each run, so the reported count belongs to this reader and file alone.
    prompt->Count = 0;
    for (auto _ : state)
        read(path);
    report(state, QFile(path).size());
    // Removed at once, so the files of up to 100 MB do not pile up in the temporary folder.
    QFile::remove(path);
}

void BM_Project(benchmark::State &state)
{
    const QByteArray valid = validProject();
    // The marker is 21 characters long: 17 for the bracketed name and 4 for two CR LF pairs. Found
    // at offset 500, it gives 521, the first byte of the parameter lines.
    const qsizetype parameters = valid.indexOf("[PARAMETERS QD70]\r\n\r\n") + 21;
    // A huge line among the parameter lines; blank lines after the whole file.
    const QByteArray head = state.range(0) == HugeLine ? valid.left(parameters) : valid;
    // Head and tail together make up the valid project, with the huge line inserted at the cut.
    const QByteArray tail = state.range(0) == HugeLine ? valid.mid(parameters) : QByteArray();
    run(state, QStringLiteral("huge.QD70Proj"), head, tail,
        [](const QString &path) { benchmark::DoNotOptimize(FileDrive_ReadParameterFile(path, ParameterList, 1)); });
}

void BM_Definition(benchmark::State &state)
{
    // Here the filling of either kind lies between two parts of the file, so a reader has to get
    // past it to reach the flash number.
    const QByteArray head = "[FLASH FILE INFORMATION]\r\nFILE TYPE  : QD70 FILE 1.9.0.2\r\n";
    const QByteArray tail = "[FLASH NO.]\r\n0123\r\n[FLASH NAME]\r\nBench\r\n";
    run(state, QStringLiteral("0123.A53F"), head, tail,
        [](const QString &path) { benchmark::DoNotOptimize(FileDrive_LoadFlashFile(path, ParameterList, 0)); });
}

void BM_Settings(benchmark::State &state)
{
    const QByteArray head = "; QD70 Link settings\n\n[HKEY_CURRENT_USER/SOFTWARE/KOVA/QD70/SETUP/PRG]\nL1=\"1\"\n";
    run(state, QStringLiteral("registry.ini"), head, QByteArray(), [](const QString &path) {
        // Constructed inside the measured call, so the store's set-up counts together with the
        // read.
        TRegistryStore store(path);
        benchmark::DoNotOptimize(store.ReadString(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG"), QStringLiteral("L1")));
    });
}

void BM_RecentDocuments(benchmark::State &state)
{
    const QByteArray head = "[RecentDocuments]\r\nCount=1\r\n0=/home/user/a.QD70Proj\r\n0Pinned=0\r\n";
    run(state, QStringLiteral("QD70LINK_RecentDocuments.ini"), head, QByteArray(), [](const QString &path) {
        // A new controller for each read starts without entries from an earlier file.
        TRecentDocumentsController controller;
        controller.LoadFromIniFile(path);
        benchmark::DoNotOptimize(controller.RecentDocuments.Items.size());
    });
}

void BM_SerialPortMap(benchmark::State &state)
{
    const QByteArray head = "# Serial port number=device path\n1=/dev/ttyUSB0\n";
    run(state, QStringLiteral("serialports.txt"), head, QByteArray(), [](const QString &path) {
        TKelSerialPortTable table;
        benchmark::DoNotOptimize(table.Load(path));
    });
}

void sizes(benchmark::internal::Benchmark *b)
{
    // The names follow the order in which run() reads the arguments: range(0) is the kind,
    // range(1) the size.
    b->ArgNames({"blank", "MB"});
    for (int kind : {HugeLine, BlankLines})
        for (int mb : {1, 10, 100})
            b->Args({kind, mb});
    // Two kinds and three sizes give six runs per reader, each timed by the wall clock over a
    // single read.
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Registration happens before main() starts, while folder and prompt are still null; the bodies
// run only later, from RunSpecifiedBenchmarks().
BENCHMARK(BM_Project)->Apply(sizes);
BENCHMARK(BM_Definition)->Apply(sizes);
BENCHMARK(BM_Settings)->Apply(sizes);
BENCHMARK(BM_RecentDocuments)->Apply(sizes);
BENCHMARK(BM_SerialPortMap)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    // Has to be set before anything reads the variable, so it precedes the model set-up. The file
    // it names lies in the temporary folder, which is deleted with dir.
    qputenv("QD70_SETTINGS_FILE", dir.filePath(QStringLiteral("bench-settings.ini")).toLocal8Bit());
    CountingPrompt counting;
    prompt = &counting;
    Prompt_Install(&counting);
    buildModel();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The installed prompt is a local of main(), so it is taken out before it is destroyed.
    Prompt_Install(nullptr);
    return 0;
}
