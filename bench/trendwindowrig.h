// The real trend recorder window against the drive simulator over Modbus TCP
// on 127.0.0.1, for the trend window benchmarks: the user folders and the
// settings in a temporary folder, the drive model of the simulated drive, the
// window shown (offscreen unless QT_QPA_PLATFORM says otherwise, so painting
// and layout happen), signals chosen in its selectors, and counters of what
// the window costs: CPU time (getrusage), paints, layout requests, memory.
#pragma once

#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/oscaccess.h"
#include "panels/trendacq.h"
#include "panels/trender.h"
#include "platform/prompt.h"
#include "support/simmodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace trendbench {

constexpr int Version = 1070; // the simulated drive's software (support/simmodel.h)

// A whole number of seconds from the environment, the fallback when unset or not above 0.
inline int EnvSeconds(const char *name, int fallback)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(name, &ok);
    return ok && seconds > 0 ? seconds : fallback;
}

// Six signals that change while the simulated drive runs.
inline const char *const SixSignals[] = {"OtpFrq", "OtpCur", "OtpVlt", "DcBusVlt", "AnaAin1", "FrqRef"};

// Every message answered with its default, nothing shown.
class QuietPrompt final : public TPrompt
{
public:
    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.Text));
        return request.Buttons == TPromptButtons::YesNoCancel || request.Buttons == TPromptButtons::YesNo
                   ? TPromptAnswer::No
                   : request.DefaultAnswer;
    }
};

// Paint events (of the window itself and of all its widgets) and layout requests.
class EventCounter final : public QObject
{
public:
    EventCounter(QWidget *window, QWidget *chart) : m_window(window), m_chart(chart) { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }

    long long WindowPaints = 0; // the window (the top-level widget) painted
    long long ChartPaints = 0;  // the chart's plot painted
    long long WidgetPaints = 0; // paint events of every widget
    long long LayoutRequests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++WidgetPaints;
            if (watched == m_window)
                ++WindowPaints;
            else if (watched == m_chart)
                ++ChartPaints;
        } else if (event->type() == QEvent::LayoutRequest) {
            ++LayoutRequests;
            if (qEnvironmentVariableIsSet("QD70_BENCH_SHOW_LAYOUTS"))
                std::fprintf(stderr, "layout request %lld: %s %s\n", static_cast<long long>(TrendLoopStatistics.Cycles), watched->metaObject()->className(),
                             qPrintable(watched->objectName()));
        }
        return false;
    }

private:
    QWidget *m_window;
    QWidget *m_chart;
};

inline double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Resident set size in MB (from /proc/self/statm).
inline double RssMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0);
}

// Heap in use in MB (malloc's own count).
inline double HeapMB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) / (1024.0 * 1024.0);
}

inline int SignalOf(const char *saveId)
{
    for (int n = 1; n <= SignalCount; ++n)
        if (const PRM_REC *record = Osc_Item(SignalList, n); record && record->SaveId == QLatin1String(saveId))
            return n;
    return 0;
}

// Call before the QApplication: user folders and settings in a temporary folder.
inline QTemporaryDir &IsolateUserFolders()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qd70bench-XXXXXX"));
    const QString base = home.path();
    for (const char *sub : {"/config", "/data", "/cache", "/runtime"})
        QDir().mkpath(base + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/runtime")).toLocal8Bit());
    qputenv("QD70_SETTINGS_FILE", (base + QStringLiteral("/config/qd70-registry.ini")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return home;
}

// The simulator, the connection and the window.
class Rig
{
public:
    ~Rig() { Stop(); }

    // Starts the simulator (further arguments such as {"--delay", "5"}), goes
    // online over Modbus TCP and shows the window; false (with a message) on failure.
    bool Start(const QStringList &simArguments = {})
    {
        TempFolder = m_temp.path();
        if (!qd70test::BuildSimulatedDriveModel()) {
            std::fprintf(stderr, "the simulated drive's model could not be built\n");
            return false;
        }
        FlashFileNumber = Version;
        DriveAddress = 1;
        Prompt_Install(&m_prompt);

        m_sim.setProgram(QStringLiteral(QD70_DRIVESIM));
        m_sim.setArguments(QStringList{"--tcp", "0", "--exit-with-parent"} + qd70test::SimulatedDriveArguments()
                           + simArguments);
        m_sim.start();
        if (!m_sim.waitForStarted(5000) || !m_sim.waitForReadyRead(5000)) {
            std::fprintf(stderr, "the drive simulator did not start\n");
            return false;
        }
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("READY tcp 127.0.0.1:(\\d+)"))
                                              .match(QString::fromLatin1(m_sim.readAll()));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "the drive simulator did not say where it listens\n");
            return false;
        }
        m_setup = std::make_unique<TSerialSetup>();
        m_setup->CommunicationPage->setCurrentWidget(m_setup->ctsModbTcp);
        m_setup->cboModbTcp_Medm->setCurrentIndex(0); // Modbus TCP
        m_setup->IpAddr->setText(QStringLiteral("127.0.0.1"));
        m_setup->FixedPort502->setText(m.captured(1));
        m_setup->Transmit_Delay_Ip->setText(QStringLiteral("0"));
        m_setup->Response_Delay_Ip->setText(QStringLiteral("200"));
        m_setup->open_communications();
        SerialSetup = m_setup.get();
        if (!Online) {
            std::fprintf(stderr, "could not go online with the simulator\n");
            return false;
        }
        // The simulated drive runs, so the signals change.
        m_setup->WriteMultipleRegisters(1, 0x000E, std::vector<std::uint16_t>{50, 50});
        m_setup->WriteMultipleRegisters(1, 0x2502, std::vector<std::uint16_t>{5000});
        m_setup->WriteMultipleRegisters(1, 0x2501, std::vector<std::uint16_t>{1});

        Oscil_InitTrendState();
        TrendSettingsLoaded = false;
        TrendSignalListVersion = 9999;
        TrenderActive = false;
        Window = std::make_unique<TTrender>();
        Trender = Window.get();
        Window->resize(1280, 800);
        Window->show();
        Window->FormActivate();
        QApplication::processEvents();
        return true;
    }

    bool Select(int slot, const char *saveId)
    {
        QComboBox *box = Window->Signal[static_cast<std::size_t>(slot - 1)];
        const int index = box->findData(SignalOf(saveId));
        if (index <= 0) {
            std::fprintf(stderr, "signal %s not in the selector\n", saveId);
            return false;
        }
        box->setCurrentIndex(index);
        return true;
    }

    // Start, the first signals of SixSignals chosen and "Rec. On": what
    // failed, or nullptr when the window is ready for "Trender On".
    const char *StartRecording(int signalCount, const QStringList &simArguments = {})
    {
        if (!Start(simArguments))
            return "the window could not go online with the simulator";
        for (int n = 1; n <= signalCount; ++n)
            if (!Select(n, SixSignals[n - 1]))
                return "a signal is missing in the selector";
        Window->Recording1->click();
        if (!TrendRecording)
            return "recording did not start";
        QApplication::processEvents();
        return nullptr;
    }

    void Stop()
    {
        if (Window) {
            if (Window->isVisible())
                Window->CloseBClick();
            Trender = nullptr;
            Window.reset();
        }
        if (m_setup) {
            m_setup->Close_Communications();
            SerialSetup = nullptr;
            m_setup.reset();
        }
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            if (!m_sim.waitForFinished(3000))
                m_sim.kill();
        }
        Prompt_Install(nullptr);
    }

    // The same requests as one cycle of the loop, back to back for the time
    // (our own master without the window).
    struct Reference
    {
        double CyclesPerSecond = 0;
        double CpuMsPerCycle = 0;
    };
    Reference ReferenceCycles(int ms)
    {
        const std::uint16_t mask = TrendChannels[1].Mask;
        QElapsedTimer clock;
        clock.start();
        const double cpu = CpuSeconds();
        long long n = 0;
        while (clock.elapsed() < ms) {
            Transmit_ReadSignalGroups(1, mask, nullptr);
            ++n;
        }
        Reference r;
        r.CyclesPerSecond = static_cast<double>(n) * 1000.0 / static_cast<double>(clock.elapsed());
        r.CpuMsPerCycle = (CpuSeconds() - cpu) * 1000.0 / static_cast<double>(n);
        return r;
    }

    std::unique_ptr<TTrender> Window;

private:
    QTemporaryDir m_temp;
    QuietPrompt m_prompt;
    QProcess m_sim;
    std::unique_ptr<TSerialSetup> m_setup;
};

// main() of a trend window benchmark.
inline int RunBenchmarks(int argc, char **argv)
{
    IsolateUserFolders();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace trendbench
