// One polling cycle of the monitor panel without the wire: the request
// planning, the values a read of the monitor block brings decoded into the
// drive model, and four meters prepared, updated and repainted offscreen, as
// the loop does between two requests. Also the painting of single widgets.
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/edit/keluihelper.h"
#include "model/oscaccess.h"
#include "panels/monitor.h"
#include "panels/monitorfile.h"
#include "panels/monitorrequests.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>

#include <qcustomplot.h>

#include <memory>

namespace {

int signalBySaveId(const char *saveId)
{
    return Monitor_SignalOfSaveId(QString::fromLatin1(saveId));
}

// A panel with four meters on the monitor block, all of one kind (0..4), or
// one each of the first four kinds (5).
std::unique_ptr<TMoni> openPanel(int kind)
{
    DriveSize_Initialize();
    DriveModelCode = 1205;
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[std::size_t(i)] && SoftwareVersionTable[std::size_t(i)]->FlashNum == 1070)
            SoftwareVersionIndex = i;
    DriveSize_BuildDriveTables(1);
    FlashFileNumber = 1070;
    ApplicationReady = true;
    OfflineWindowMode = true;
    auto moni = std::make_unique<TMoni>();
    moni->resize(1180, 700);
    moni->show();
    MeterKind = kind == 5 ? std::array<std::int32_t, 5>{0, 0, 1, 2, 3}
                          : std::array<std::int32_t, 5>{0, kind, kind, kind, kind};
    const char *ids[4] = {"OtpFrq", "OtpCur", "OtpVlt", "DcBusVlt"};
    for (int n = 1; n <= 4; ++n) {
        Monitor_ShowMeterKind(moni->Meters[std::size_t(n)], MeterKind[std::size_t(n)]);
        KelUiHelper_CxComboSelectTag(moni->MonSig[std::size_t(n)], signalBySaveId(ids[n - 1]));
    }
    QCoreApplication::processEvents();
    return moni;
}

// One cycle: planning, the block's words decoded, four meters shown.
void cycle(TMoni &moni, std::uint16_t &word)
{
    for (int n = 1; n <= 4; ++n)
        Monitor_BuildMeterRequest(n, 1, moni.GetNum(n));
    const TSignalGroup group = SignalGroupTable[5];
    word = std::uint16_t((word + 37) % 6000);
    for (int item = group.First; item <= group.Last; ++item)
        Osc_SetFromRegister(SignalList, item, std::uint16_t(word + item));
    const double now = Monitor_Now();
    for (int n = 1; n <= 4; ++n) {
        QString unit;
        Osc_GetUnitText(SignalList, moni.GetNum(n), false, unit);
        moni.Meters[std::size_t(n)].UnitLabel->setText(unit);
        Monitor_PrepareSignalScale(moni.GetNum(n), false);
        Monitor_ShowMeterValue(moni.Meters[std::size_t(n)], n, now);
    }
}

void BM_MonitorCycle(benchmark::State &state)
{
    auto moni = openPanel(int(state.range(0)));
    std::uint16_t word = 0;
    for (auto _ : state) {
        cycle(*moni, word);
        // The repaint the changes asked for.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    moni.reset();
    DriveSize_DisposeDriveTables();
}
BENCHMARK(BM_MonitorCycle)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_MonitorCycleWithoutPainting(benchmark::State &state)
{
    auto moni = openPanel(5);
    std::uint16_t word = 0;
    for (auto _ : state)
        cycle(*moni, word);
    moni.reset();
    DriveSize_DisposeDriveTables();
}
BENCHMARK(BM_MonitorCycleWithoutPainting)->Unit(benchmark::kMicrosecond);

// Painting one widget of a meter's size into a picture, its value changing.
template <class W, class F> void paintOne(benchmark::State &state, W *widget, F change)
{
    std::unique_ptr<W> owned(widget);
    widget->resize(260, 260);
    QImage image(260, 260, QImage::Format_ARGB32_Premultiplied);
    double v = 0;
    for (auto _ : state) {
        change(*widget, v += 0.1);
        widget->render(&image);
    }
}

void BM_PaintAngularGauge(benchmark::State &state)
{
    auto *gauge = new TiAngularGauge;
    gauge->SetMaximum(60);
    paintOne(state, gauge, [](TiAngularGauge &w, double v) { w.SetValue(v); });
}
BENCHMARK(BM_PaintAngularGauge)->Unit(benchmark::kMicrosecond);

void BM_PaintSlidingScale(benchmark::State &state)
{
    paintOne(state, new TiSlidingScale, [](TiSlidingScale &w, double v) { w.SetPosition(v); });
}
BENCHMARK(BM_PaintSlidingScale)->Unit(benchmark::kMicrosecond);

void BM_PaintLinearGauge(benchmark::State &state)
{
    paintOne(state, new TiLinearGauge, [](TiLinearGauge &w, double v) { w.SetPosition(v); });
}
BENCHMARK(BM_PaintLinearGauge)->Unit(benchmark::kMicrosecond);

void BM_PaintSevenSegment(benchmark::State &state)
{
    paintOne(state, new TiSevenSegment, [](TiSevenSegment &w, double v) { w.SetRealValue(v); });
}
BENCHMARK(BM_PaintSevenSegment)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The panel reads and corrects its stored settings: keep the user's own out of it.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
namespace {
void BM_ReplotChart(benchmark::State &state)
{
    TiStripChart chart;
    chart.resize(260, 400);
    chart.show();
    const double t0 = 45000.25;
    chart.SetXRange(t0, t0 + 3.4722E-5);
    chart.SetYRange(0, 60);
    for (int i = 0; i < state.range(0); ++i)
        chart.AddPoint(0, t0 + i * 3.4722E-5 / state.range(0), 30 + i % 7);
    QCoreApplication::processEvents();
    for (auto _ : state)
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_ReplotChart)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
}
