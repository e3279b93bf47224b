// A full rebuild of the drive tables after a change of drive model and
// software version, as every model or version selection ends in.
#include "model/drivemodel.h"
#include "model/drivesize.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

void BM_RebuildForModelAndVersionChange(benchmark::State &state)
{
    DriveSize_Initialize();
    struct Selection
    {
        std::int32_t Version;
        std::int32_t ModelCode;
    };
    const Selection selections[] = {{0, 1102}, {9, 415}, {1, 205}, {17, 401}};
    std::size_t next = 0;
    for (auto _ : state) {
        const Selection &s = selections[next++ % std::size(selections)];
        SoftwareVersionIndex = s.Version;
        DriveModelCode = s.ModelCode;
        DriveSize_BuildDriveTables(1);
        benchmark::DoNotOptimize(ParameterList[1]->Value_Index[0]);
    }
}
BENCHMARK(BM_RebuildForModelAndVersionChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
