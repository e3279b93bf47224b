// The full parameter report of the built-in model (all applicable
// parameters of the newest software version) exported to PDF, and its steps:
// filling the report table and document, laying it out on pages, writing the PDF.
#include "app/prmreport.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/prmrules.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void prepare(benchmark::State &state)
{
    if (ParameterCount == 0)
        DriveSize_Initialize();
    ViewMode = 0;
    int listed = 0;
    for (int n = 1; n <= ParameterCount; ++n)
        if (Prm_IsApplicable(ParameterList, n, ControlMode, 2) && !Prm_Item(ParameterList, n)->MONITOR_ONLY)
            ++listed;
    state.counters["parameters"] = ParameterCount;
    state.counters["listed"] = listed;
}

void BM_ParameterReportDocument(benchmark::State &state)
{
    prepare(state);
    for (auto _ : state) {
        TReportDocument document = PrmReport_Document();
        benchmark::DoNotOptimize(document);
    }
    state.counters["rows"] = ReportRowCount;
}
BENCHMARK(BM_ParameterReportDocument)->Unit(benchmark::kMillisecond);

void BM_ParameterReportLayout(benchmark::State &state)
{
    prepare(state);
    const TReportDocument document = PrmReport_Document();
    int pages = 0;
    for (auto _ : state) {
        const TReportLayout layout(document);
        pages = layout.PageCount();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ParameterReportLayout)->Unit(benchmark::kMillisecond);

// What the user waits for after choosing the file: fill, lay out, write the PDF file.
void BM_ParameterReportToPdfFile(benchmark::State &state)
{
    prepare(state);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("QD70PROJECT Parameters.pdf"));
    for (auto _ : state) {
        const TReportExportResult result = Report_Export(PrmReport_Document(), TReportFormat::Pdf, file);
        if (!result.Ok)
            state.SkipWithError(result.Error.toUtf8().constData());
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}
BENCHMARK(BM_ParameterReportToPdfFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
