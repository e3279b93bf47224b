// Big and odd input files through their readers: the event log loaded (and
// saved back) at 10, 25, 50 and 100 MB, a monitor set-up file followed by
// up to 100 MB of blank lines, and a trend file with one line of megabytes.
// Each reports the real time of one read and the process's peak memory.
#include "benchmodel.h"
#include "model/appstate.h"
#include "model/modellookup.h"
#include "panels/eventlog.h"
#include "panels/monitorfile.h"
#include "panels/trendreader.h"
#include "panels/trendstate.h"
#include "platform/prompt.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr qint64 KB = 1024;
constexpr int Model = 1205;
constexpr int Version = 1070;

QTemporaryDir *folder = nullptr;

// Answers every question with its default, silently.
class QuietPrompt final : public TPrompt
{
public:
    TPromptAnswer Ask(const TPromptRequest &request) override { return request.DefaultAnswer; }
};

double peakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void buildModel()
{
    static bool built = false;
    if (!built)
        benchmodel::Build(Model, Version);
    built = true;
}

QByteArray header()
{
    QString model;
    Default_GetModelShortName(DriveModelCode, model);
    return "[FILE INFO]\r\n\r\nFILE TYPE  : KOVA QD70 FILE 1.9.0.2\r\n\r\n[DRIVE TYPE]\r\n\r\n" + model.toLatin1()
           + "\r\n\r\n[FLASH NO.]\r\n\r\n" + QByteArray::number(Version) + "\r\n\r\n";
}

// A file of the given head followed by `fill` repeated up to kilobytes (and the tail).
QString writeFile(const char *name, const QByteArray &head, const QByteArray &fill, qint64 kilobytes,
                  const QByteArray &tail = {})
{
    const QString path = folder->filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(head);
    QByteArray block;
    while (block.size() < KB)
        block += fill;
    block.truncate(KB - KB % fill.size());
    const qint64 target = kilobytes * KB;
    for (qint64 written = 0; written < target; written += block.size())
        file.write(block);
    file.write(tail);
    return path;
}

// Loads the log, and with a second argument of 1 saves it back too.
void BM_EventLogLoad(benchmark::State &state)
{
    const QString path = writeFile("QD70LOG.TXT", "QD70 Event Log\r\nFile Date: 17/12/2026\r\n",
                                   "17/12/2026 14:05:09  Node 3  Fault OC: over-current during acceleration\r\n",
                                   state.range(0) * 1024);
    const bool save = state.range(1) != 0;
    for (auto _ : state) {
        TEventLog log;
        if (!log.Load(path, path) || (save && !log.Save(path))) {
            state.SkipWithError("load or save failed");
            break;
        }
        benchmark::DoNotOptimize(log);
    }
    state.counters["peak_MB"] = peakMemoryMB();
    QFile::remove(path);
}
BENCHMARK(BM_EventLogLoad)
    ->Args({10, 0})
    ->Args({25, 0})
    ->Args({50, 0})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A valid monitor set-up file followed by kilobytes of blank lines (within
// and far beyond the size of any set-up file).
void BM_MonitorFileWithBlankLines(benchmark::State &state)
{
    buildModel();
    const QString path = writeFile("blank.QDM",
                                   header() + "[MONITOR SIGNALS QD70]\r\n\r\nS1=OtpFrq;S2=OtpCur;S3=NotUsd;S4=NotUsd;\r\n"
                                              "\r\n[METER TYPE SETUP]\r\n\r\nM1= 0;M2= 3;M3= 1;M4= 4;\r\n",
                                   "\r\n", state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Monitor_LoadSetupFile(path, 0));
    state.counters["peak_MB"] = peakMemoryMB();
    QFile::remove(path);
}
BENCHMARK(BM_MonitorFileWithBlankLines)->Arg(512)->Arg(10 * 1024)->Arg(100 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A trend file whose signal section holds one line of megabytes.
void BM_TrendFileWithOneLongLine(benchmark::State &state)
{
    buildModel();
    const QString path = writeFile("long.QDO", header() + "[TREND RECORDER SIGNALS QD70]\r\n\r\nS1=", "OtpFrq",
                                   state.range(0) * 1024, ";\r\n");
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Oscil_CheckTrendFile(path, 0, rows));
    state.counters["peak_MB"] = peakMemoryMB();
    QFile::remove(path);
}
BENCHMARK(BM_TrendFileWithOneLongLine)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QuietPrompt prompt;
    Prompt_Install(&prompt);
    Oscil_InitTrendState();
    QTemporaryDir dir;
    folder = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
