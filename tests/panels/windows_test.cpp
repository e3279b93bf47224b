// The keypad and status windows as a user drives them, offscreen, against
// the drive simulator.
#include "panels/keypad.h"
#include "panels/statfault.h"
#include "panels/monitor.h"
#include "panels/trenderfixture.h"

#include "model/appstate.h"
#include "model/edit/keluihelper.h"
#include "model/kelshared.h"
#include "panelfixture.h"
#include "panels/monitorfile.h"
#include "panels/nodelist.h"
#include "panels/panelhooks.h"
#include "panels/turntaking.h"
#include "platform/widgets/elidedlabel.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/reportcommands.h"
#include "platform/widgets/sevenseg.h"
#include "support/qstringprint.h"
#include "support/typednumbers.h"
#include "support/waituntil.h"
#include "support/windowshot.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

using qd70test::PanelLinkTest;

namespace {

class WindowTest : public PanelLinkTest
{
protected:
    void SetUp() override
    {
        PanelLinkTest::SetUp();
        OfflineWindowMode = false;
        Prg_L16 = Prg_L17 = Prg_L18 = Prg_L19 = Prg_L23 = false;
        Prg_L21 = false;
        KeypadState = TKeypadState{};
    }
    void TearDown() override
    {
        StatusLoopRunning = false;
        KeypadOpen = false;
        BusToken = 1;
        PanelLinkTest::TearDown();
    }
};

// Stops the status loop once the window shows what the drive reported.
void stopWhen(TStatFault &window, const std::function<bool()> &done)
{
    auto *timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, done, timer] {
        if (done() || !StatusLoopRunning) {
            window.STOPBClick();
            timer->deleteLater();
        }
    });
    timer->start(20);
    QTimer::singleShot(10000, &window, [&window] { window.STOPBClick(); });
}

// Counts the layout requests of the application and the paint events of one widget.
class LayoutsAndPaints : public QObject
{
public:
    explicit LayoutsAndPaints(const QWidget *painted) : m_painted(painted) { qApp->installEventFilter(this); }
    ~LayoutsAndPaints() override { qApp->removeEventFilter(this); }
    // Counts no more: what follows (a stop laying its controls out) is not counted.
    void Stop() { qApp->removeEventFilter(this); }
    int Layouts = 0;
    int Paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Layouts += event->type() == QEvent::LayoutRequest ? 1 : 0;
        Paints += watched == m_painted && event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    const QWidget *m_painted;
};

// The drive ramps slowly to 60 Hz: its readings change all through a test.
void rampDrive(TSerialSetup &setup)
{
    ASSERT_TRUE(setup.WriteMultipleRegisters(1, 0x000E, std::vector<std::uint16_t>{300, 300}));
    ASSERT_TRUE(setup.WriteMultipleRegisters(1, 0x2501, std::vector<std::uint16_t>{1, 6000}));
}

TEST_F(WindowTest, StatusReadingsChangeWithoutLayingTheWindowOutAndSteadyLampsPaintNothing)
{
    StartDrive();
    rampDrive(*setup);
    TStatFault window;
    window.show();
    window.FormShow();
    // Counted from the first change of the output frequency read on, once the
    // status text says "ACTIVE" (the start lays the window out and paints it).
    std::unique_ptr<LayoutsAndPaints> counted;
    QString first;
    int changes = 0;
    stopWhen(window, [&] {
        const QString shown = window.U[1]->text();
        if (window.StatusPanel2->text() != " STATUS: ACTIVE" || shown.isEmpty() || shown == StatusNotAvailableText
            || shown == first)
            return false;
        if (!first.isEmpty() && !counted)
            counted = std::make_unique<LayoutsAndPaints>(window.ERRLED);
        else if (counted)
            ++changes;
        first = shown;
        if (changes < 2)
            return false;
        counted->Stop(); // the stop that follows changes the status text and buttons
        return true;
    });
    window.StartStatClick();
    ASSERT_TRUE(counted);
    EXPECT_GE(changes, 2) << "the output frequency changed while counted: " << qPrintable(first);
    EXPECT_EQ(counted->Layouts, 0) << "new readings lay nothing out";
    EXPECT_FALSE(window.ERRLED->Active());
    EXPECT_EQ(counted->Paints, 0) << "a lamp that stays dark is not painted again";
    window.close();
}

TEST_F(WindowTest, KeypadReadingsChangeWithoutLayingTheWindowOut)
{
    StartDrive();
    rampDrive(*setup);
    TOperatorPanel keypad;
    keypad.show();
    // The output frequency's line.
    ASSERT_TRUE(qd70test::WaitUntil([&] { return keypad.Face().MonitorLines[1].endsWith(" Hz"); }));
    // The first readings and lamps have been laid out and painted.
    QTest::qWait(100);
    LayoutsAndPaints counted(keypad.FAULTLED);
    QString first = keypad.SIG[1]->text();
    int changes = 0;
    EXPECT_TRUE(qd70test::WaitUntil([&] {
        if (keypad.SIG[1]->text() != first) {
            first = keypad.SIG[1]->text();
            ++changes;
        }
        return changes >= 5;
    }));
    EXPECT_EQ(counted.Layouts, 0) << "new readings lay nothing out";
    EXPECT_FALSE(keypad.FAULTLED->Active());
    EXPECT_EQ(counted.Paints, 0) << "a lamp that stays dark is not painted again";
    BusToken = 2;
    keypad.close();
}

TEST_F(WindowTest, StatusShowsATrippedDriveAndStopsOnRequest)
{
    StartDrive({"--trip", "2"});
    QFile::remove(EventLog_WritePath());
    TStatFault window;
    window.show();
    window.FormShow();
    EXPECT_TRUE(QFile::exists(EventLog_WritePath())); // a new event log on the first show
    EXPECT_EQ(window.StatusPanel2->text(),
              " STATUS: OFF (Click start button to activate real-time status and diagnostics)");
    stopWhen(window, [&] { return window.ERRLED->Active(); });
    window.StartStatClick();
    EXPECT_TRUE(window.FAULT->Active());
    EXPECT_FALSE(window.READY->Active());
    EXPECT_TRUE(window.STOP->Active());
    EXPECT_TRUE(window.ERRLED->Active());
    EXPECT_EQ(window.FLTCODE->text(), "OC - Over current at stop");
    EXPECT_TRUE(window.S[2]->Active());
    EXPECT_FALSE(StatusLoopRunning);
    EXPECT_TRUE(window.StartB1->isEnabled());
    EXPECT_FALSE(window.StopB1->isEnabled());
    EXPECT_TRUE(prompt.Records.isEmpty());
    const TReportDocument report = window.BuildReport();
    EXPECT_EQ(report.Title, "Status Report");
    window.close();
}

TEST_F(WindowTest, StatusSaysWhenItsEventLogCannotBeSavedAtClose)
{
    QFile::remove(EventLog_WritePath());
    TStatFault window;
    window.show();
    window.FormShow();
    ASSERT_TRUE(QFile::exists(EventLog_WritePath()));
    // A folder in the log's place: the save at close cannot replace it.
    ASSERT_TRUE(QFile::remove(EventLog_WritePath()));
    ASSERT_TRUE(QDir().mkdir(EventLog_WritePath()));
    window.close();
    const QString text = prompt.Texts().value(0);
    EXPECT_TRUE(text.startsWith("The event log ")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(" The previous file was kept.")) << qPrintable(text);
    EXPECT_TRUE(QFileInfo(EventLog_WritePath()).isDir());
    QDir(EventLog_WritePath()).removeRecursively();
}

TEST_F(WindowTest, StatusSaysWhenItsEventLogIsNoLogItCanUseAndKeepsIt)
{
    // A log with a line longer than any log line: refused with a message at
    // the show, and not written at close.
    const QByteArray bytes = "QD70 Event Log\r\n" + QByteArray(EventLogMaxLine + 1, 'x') + "\r\n";
    {
        QFile file(EventLog_WritePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    TStatFault window;
    window.show();
    window.FormShow();
    const QString text = prompt.Texts().value(0);
    EXPECT_TRUE(text.startsWith("The event log was not loaded. Line 2 of ")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(" The file is kept as it is.")) << qPrintable(text);
    window.close();
    EXPECT_EQ(prompt.Texts().size(), 1);
    QFile file(EventLog_WritePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    QFile::remove(EventLog_WritePath());
}

TEST_F(WindowTest, StatusEndsWithAWarningWhenTheDriveStopsAnswering)
{
    StartDrive({"--silent", "1"});
    setup->Close_Communications();
    setup->Response_Delay_Ip->setText(QStringLiteral("5"));
    setup->open_communications();
    TStatFault window;
    window.show();
    window.FormShow();
    QTimer::singleShot(10000, &window, [&window] { window.STOPBClick(); });
    window.StartStatClick();
    EXPECT_EQ(prompt.Texts(), QStringList{"Communication failed no Status Report Available"});
    EXPECT_EQ(prompt.Beeps, 1);
    EXPECT_FALSE(StatusLoopRunning);
    EXPECT_TRUE(window.StartB1->isEnabled());
    window.close();
}

// Every lamp of the status window dark and every reading "-", on the page
// and in the report: what it shows when nothing was read.
void expectNothingRead(const TStatFault &window)
{
    EXPECT_EQ(window.Shown(), Status_NotAvailable());
    for (const TiLed *led : {window.READY, window.FAULT, window.STOP, window.RUN, window.FWD, window.REV,
                             window.ERRLED, window.R1A})
        EXPECT_FALSE(led->Active()) << qPrintable(led->objectName());
    for (const TiLed *led : window.S)
        EXPECT_FALSE(led->Active()) << qPrintable(led->objectName());
    for (const QLabel *reading : {window.U[0], window.U[1], window.U[2], window.U[3], window.U[4], window.FLTCODE,
                                  window.AI1_PCT, window.AI1_V, window.AI2_PCT, window.AI2_I})
        EXPECT_EQ(reading->text(), StatusNotAvailableText) << qPrintable(reading->objectName());
    QStringList printed;
    for (const TReportBlock &block : window.BuildReport().Blocks)
        if (const auto *table = std::get_if<TReportTable>(&block); table != nullptr && !table->Caption.isEmpty())
            for (const TReportRow &row : table->Rows)
                for (const TReportCell &cell : row)
                    printed << cell.Text;
    const QStringList off(6, QStringLiteral("Off"));
    const QStringList values{"Frequency Reference", "- Hz", "Output Frequency", "- Hz", "Output Current", "- A",
                             "Output Voltage", "- V", "DC Bus Voltage", "- Vdc", "Active Fault", "-"};
    const QStringList analog{"AVI", "- %", "- V", "ACI", "- %", "- mA"};
    EXPECT_EQ(printed, off + values + off + analog);
}

TEST_F(WindowTest, StatusShowsNothingOfTheDriveOnceItStopsAnswering)
{
    StartDrive();
    TStatFault window;
    window.show();
    window.FormShow();
    // Once the window shows the drive ready and its readings, the drive hangs.
    bool gone = false;
    auto *watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [&] {
        if (!gone && window.READY->Active() && window.U[4]->text() != QString())
            gone = sim->suspend();
    });
    watch->start(20);
    QTimer::singleShot(15000, &window, [&window] { window.STOPBClick(); });
    window.StartStatClick();
    watch->stop();
    sim->resume();
    ASSERT_TRUE(gone);
    EXPECT_EQ(prompt.Texts(), QStringList{StatusFailedMessage});
    EXPECT_FALSE(StatusLoopRunning);
    // Every lamp dark, every reading not available.
    expectNothingRead(window);
    EXPECT_TRUE(qd70test::WaitUntil([&] { return window.StatusPanel2->text() != QStringLiteral(" STATUS: ACTIVE"); }));
    qd70test::SaveWindowShot(window, QStringLiteral("status-drive-gone"));
    window.close();
}

// The drive hangs while a polling window's loop runs: the loop ends because
// a read failed (the program still online), and its status line says so.
// Then the program goes offline (as the heartbeat takes it once the link is
// gone): the window's caption and panels follow while it stays open.
TEST_F(WindowTest, PollingWindowsSayAFailedReadEndedTheLoopAndFollowTheLinkOffline)
{
    FlashFileNumber = 1070;
    ApplicationReady = true; // the monitor fills its signal lists
    struct Case
    {
        const char *Caption;
        std::function<QDialog *()> Open;
        std::function<void()> Start;
        std::function<bool()> Polled;
        std::function<QLabel *(int)> Panel;
    };
    std::unique_ptr<TStatFault> status;
    std::unique_ptr<TMoni> monitor;
    const Case cases[] = {
        {"QD70 Status",
         [&] {
             status = std::make_unique<TStatFault>();
             status->show();
             status->FormShow();
             return status.get();
         },
         [&] { status->StartStatClick(); }, [&] { return status->READY->Active(); },
         [&](int n) { return n == 1 ? status->StatusPanel1 : status->StatusPanel2; }},
        {"QD70 Monitor Panel",
         [&] {
             monitor = std::make_unique<TMoni>();
             monitor->show();
             KelUiHelper_CxComboSelectTag(monitor->MonSig[1], Monitor_SignalOfSaveId(QStringLiteral("OtpFrq")));
             return monitor.get();
         },
         [&] { monitor->StartBClick(); }, [&] { return monitor->CyclesDone > 2; },
         [&](int n) { return n == 1 ? monitor->StatusPanel1 : monitor->StatusPanel2; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption);
        const QString caption = QString::fromLatin1(c.Caption);
        StartDrive();
        QDialog *window = c.Open();
        EXPECT_EQ(window->windowTitle(), caption + " : ONLINE");
        bool hung = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!hung && c.Polled())
                hung = sim->suspend();
        });
        watch.start(10);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (status)
                status->STOPBClick();
            if (monitor)
                monitor->STOPBClick();
        });
        guard.start(15000);
        c.Start();
        watch.stop();
        ASSERT_TRUE(hung);
        EXPECT_TRUE(guard.isActive()) << "the loop ended by itself";
        ASSERT_TRUE(Online);
        EXPECT_EQ(c.Panel(2)->text(), " STATUS: OFF, NO RESPONSE FROM DRIVE (Click start button to retry)");
        EXPECT_EQ(window->windowTitle(), caption + " : ONLINE");

        setup->Close_Communications();
        EXPECT_TRUE(qd70test::WaitUntil([&] { return window->windowTitle() == caption + " : OFFLINE"; }))
            << qPrintable(window->windowTitle());
        EXPECT_EQ(c.Panel(1)->text(), "OFFLINE");
        EXPECT_EQ(c.Panel(2)->text(), " STATUS: OFF, NO RESPONSE FROM DRIVE");
        qd70test::SaveWindowShot(*window, caption.section(' ', 1).toLower().remove(' ') + "-link-lost");
        window->close();
        status.reset();
        monitor.reset();
        sim->resume();
        sim.reset();
    }
    ApplicationReady = false;
}

TEST_F(WindowTest, StatusOfflineOffersOnlyTheDemo)
{
    TStatFault window;
    OfflineWindowMode = true;
    window.show();
    window.FormShow();
    window.StartStatClick();
    EXPECT_EQ(prompt.Texts(), QStringList{StatusOfflineMessage});
    window.DemoModeClick();
    EXPECT_TRUE(window.DemoRunning());
    window.Timer1Timer();
    EXPECT_EQ(window.StatusPanel2->text(), " STATUS: DEMO RUNNING");
    EXPECT_EQ(window.StatusPanel1->text(), "OFFLINE");
    window.DemoTimerTimer();
    EXPECT_TRUE(window.READY->Active()); // the demo's ready signal
    EXPECT_FALSE(window.U[1]->text().isEmpty());
    window.DemoModeClick();
    EXPECT_FALSE(window.DemoRunning());
    window.close();
}

// A tripped drive's state was read, or the demo showed its values; then the
// demo stops, or the window is closed and shown again: nothing of it shows
// under "STATUS: OFF", nor in the report.
TEST_F(WindowTest, StatusShowsNothingReadOnceTheDemoStopsAndWhenShownAgain)
{
    StartDrive({"--trip", "2"});
    const auto poll = [](TStatFault &window) {
        stopWhen(window, [&] { return window.ERRLED->Active(); });
        window.StartStatClick();
        ASSERT_EQ(window.FLTCODE->text(), "OC - Over current at stop");
    };
    const auto demo = [](TStatFault &window) {
        window.DemoModeClick();
        window.DemoTimerTimer();
        ASSERT_TRUE(window.DemoRunning());
        ASSERT_TRUE(window.READY->Active());
        ASSERT_NE(window.U[1]->text(), StatusNotAvailableText);
    };
    const auto showAgain = [](TStatFault &window) {
        window.close();
        window.show();
        window.FormShow();
    };
    struct Case
    {
        const char *Name;
        std::function<void(TStatFault &)> Session;
        std::function<void(TStatFault &)> End;
        const char *StateText;
    };
    const char *const offOnline = " STATUS: OFF (Click start button to activate real-time status and diagnostics)";
    const Case cases[] = {
        {"shown again after polling", poll, showAgain, offOnline},
        {"shown again after the demo", demo, showAgain, offOnline},
        {"demo stopped by Demo On/Off", demo, [](TStatFault &window) { window.DemoModeClick(); }, offOnline},
        {"demo stopped by Diagnostics Off", demo, [](TStatFault &window) { window.STOPBClick(); }, offOnline},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TStatFault window;
        window.show();
        window.FormShow();
        c.Session(window);
        c.End(window);
        EXPECT_FALSE(window.DemoRunning());
        window.Timer1Timer();
        EXPECT_EQ(window.StatusPanel2->text(), c.StateText);
        expectNothingRead(window);
        window.close();
    }
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
}

// The status window on a scanned network of drive 1, which answers, and
// drive 2, which never does.
class StatusNetworkTest : public WindowTest
{
protected:
    void TearDown() override
    {
        setup->Modbus().m_evtSend = nullptr;
        NetworkScanned = false;
        NetworkScanTable = {};
        WindowTest::TearDown();
    }

    void StartNetwork()
    {
        setup->optModbTcp_Mult->setChecked(true);
        StartDrive({"--address", "1,2", "--silent", "2"});
        ASSERT_TRUE(setup->IsMultiDrop());
        NetworkScanned = true;
        NetworkScanTable = {};
        for (int node : {1, 2})
            NetworkScanTable[std::size_t(node)].NODE_ID = true;
    }

    static void PickNode(TStatFault &window, int address)
    {
        window.Node1->setCurrentIndex(window.Node1->findText(Panels_NodeEntry(address)));
    }
};

// The user picks another node: with the loop stopped after node 1 was read;
// or while it runs, when a read of the node left has begun: its node check
// or its signal groups wait for their reply. From the switch on nothing of
// the node left shows: not at the switch, not when its read ends (the first
// request to the new node). Switched to the silent node 2 the loop ends with
// the warning once node 2 fails to answer; switched away from it while its
// check waits, its silence is not the new node's and node 1's state shows.
TEST_F(StatusNetworkTest, AfterANodeSwitchNothingOfTheNodeLeftShows)
{
    enum class At { Stopped, NodeCheck, SignalGroups };
    struct Case
    {
        const char *Name;
        int From;
        int To;
        At When;
    };
    const Case cases[] = {
        {"1 to 2, stopped after node 1 was read", 1, 2, At::Stopped},
        {"1 to 2, while node 1's check waits for its reply", 1, 2, At::NodeCheck},
        {"1 to 2, while node 1's signal groups are read", 1, 2, At::SignalGroups},
        {"2 to 1, while the silent node 2's check waits for its reply", 2, 1, At::NodeCheck},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        StartNetwork();
        prompt.Records.clear();
        DriveAddress = static_cast<std::uint16_t>(c.From);
        TStatFault window;
        window.show();
        window.FormShow();
        ASSERT_EQ(window.Node1->currentText(), Panels_NodeEntry(c.From));
        std::optional<TStatusIndicators> atSwitch;
        std::optional<TStatusIndicators> atNewNode;
        const auto pick = [&] {
            PickNode(window, c.To);
            atSwitch = window.Shown();
        };
        if (c.When == At::Stopped) {
            stopWhen(window, [&] { return window.READY->Active(); });
            window.StartStatClick();
            ASSERT_TRUE(window.READY->Active());
            pick();
            EXPECT_EQ(DriveAddress, c.To);
            expectNothingRead(window);
        } else {
            // The switch at the first request of a read of node `From` that
            // has begun after a reading showed (node 1) or at once (node 2).
            const double gauge = c.When == At::NodeCheck ? 0 : 1;
            setup->Modbus().m_evtSend = [&](const TKelBuffer &) {
                if (!atSwitch && StatusNodeAddress == c.From && (c.From != 1 || window.READY->Active())
                    && window.Gauge1->Position() == gauge)
                    pick();
                else if (atSwitch && !atNewNode && StatusNodeAddress == c.To)
                    atNewNode = window.Shown();
            };
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] { window.STOPBClick(); });
            guard.start(20000);
            if (c.To == 1)
                stopWhen(window, [&] { return window.READY->Active(); });
            window.StartStatClick();
            setup->Modbus().m_evtSend = nullptr;
            EXPECT_TRUE(guard.isActive()) << "the loop ended in time";
            ASSERT_TRUE(atSwitch.has_value());
            ASSERT_TRUE(atNewNode.has_value());
            EXPECT_EQ(*atNewNode, Status_NotAvailable()) << "once the read of the node left has ended";
            if (c.To == 2) {
                EXPECT_EQ(prompt.Texts(), QStringList{StatusFailedMessage});
                expectNothingRead(window);
            } else {
                EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
                EXPECT_TRUE(window.READY->Active()) << "node 1's state";
                EXPECT_NE(window.U[4]->text(), StatusNotAvailableText);
            }
        }
        EXPECT_EQ(*atSwitch, Status_NotAvailable()) << "at the switch";
        window.close();
        setup->Close_Communications();
        sim.reset();
    }
}

// A fault text comes from the drive's tables, and a definition file may hold
// one of any length: it never widens the status window or the keypad, and
// shows shortened, whole in its tool tip.
TEST_F(WindowTest, ALongFaultTextNeverWidensTheStatusWindowOrTheKeypad)
{
    OfflineWindowMode = true;
    const QString fault = QStringLiteral("Inverter over heat during running: check the cooling fan, the air inlet "
                                         "and the temperature inside the cabinet");
    struct Case
    {
        const char *window;
        std::function<std::unique_ptr<QWidget>()> make;
        // The fault text's label of the shown window, as at a fault.
        std::function<QLabel *(QWidget *)> faultText;
    };
    const Case cases[] = {
        {"status", [] { return std::make_unique<TStatFault>(); },
         [](QWidget *w) { return static_cast<TStatFault *>(w)->FLTCODE; }},
        {"keypad", [] { return std::make_unique<TOperatorPanel>(); },
         [](QWidget *w) {
             auto *keypad = static_cast<TOperatorPanel *>(w);
             keypad->FAULTDISPLAY->show();
             return keypad->FLT0F;
         }},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<QWidget> window = c.make();
        window->show();
        QLabel *label = c.faultText(window.get());
        qd70test::SettleLayouts();
        const int minimum = window->minimumSizeHint().width();
        const int width = window->width();
        label->setText(fault);
        qd70test::SettleLayouts();
        EXPECT_EQ(window->minimumSizeHint().width(), minimum) << c.window;
        EXPECT_EQ(window->width(), width) << c.window;
        const auto *elided = qobject_cast<const TElidedLabel *>(label);
        EXPECT_NE(elided, nullptr) << c.window << ": shortened, whole in its tool tip";
        if (elided != nullptr) {
            EXPECT_TRUE(elided->Elided()) << c.window;
            EXPECT_EQ(elided->TipText(), fault) << c.window;
        }
        window->close();
    }
}

TEST_F(WindowTest, KeypadOpenedOfflineOnlyAnswers)
{
    TOperatorPanel keypad;
    OfflineWindowMode = true;
    keypad.show();
    EXPECT_FALSE(KeypadOpen);
    EXPECT_FALSE(keypad.Timer1->isActive());
    EXPECT_EQ(keypad.windowTitle(), "QD70 Keypad : OFFLINE");
    keypad.RUN1->click();
    keypad.RESET1->click();
    EXPECT_EQ(prompt.Texts(), (QStringList{"RUN/STOP Command is only available ONLINE!",
                                           "RESET Command is only available ONLINE!"}));
    EXPECT_FALSE(keypad.On1->isEnabled());
    // A knob turned by hand offline goes back to 0, the picture as well as the reference.
    const QPoint centre = keypad.FKNOB->rect().center();
    QTest::mousePress(keypad.FKNOB, Qt::LeftButton, {}, centre + QPoint(0, -40));
    QTest::mouseMove(keypad.FKNOB, centre + QPoint(40, 0));
    EXPECT_GT(keypad.FKNOB->Position(), 0.0);
    QTest::mouseRelease(keypad.FKNOB, Qt::LeftButton, {}, centre + QPoint(40, 0));
    EXPECT_EQ(keypad.FKNOB->Position(), 0.0);
    EXPECT_EQ(keypad.REF1->text(), Keypad_ReferenceOfKnob(0, KeypadState.MaxFrequency));
    keypad.close();
}

TEST_F(WindowTest, KeypadTakesControlRunsTheDriveAndGivesTheTokenBackOnClose)
{
    StartDrive();
    TOperatorPanel keypad;
    keypad.show();
    EXPECT_TRUE(KeypadOpen);
    EXPECT_EQ(keypad.windowTitle(), "QD70 Keypad : ONLINE");
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.Face().MonitorLines[0].endsWith(" Hz"); }));
    EXPECT_FALSE(keypad.CSEQ->Active());
    keypad.On1->click();
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.CSEQ->Active() && keypad.CREF->Active(); }));
    EXPECT_TRUE(keypad.Off1->isEnabled());
    keypad.RUN1->click();
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.RUNLED->Active(); }));
    EXPECT_TRUE(prompt.Records.isEmpty());
    BusToken = 2;
    keypad.close();
    EXPECT_FALSE(KeypadOpen);
    EXPECT_EQ(BusToken, 1);
    EXPECT_FALSE(keypad.Timer1->isActive());
}

// One exchange of an open keypad, its own timer kept stopped.
void keypadExchange(TOperatorPanel &keypad)
{
    keypad.Timer1Timer();
    keypad.Timer1->stop();
}

TEST_F(WindowTest, AReopenedKeypadShowsNothingOfItsLastSessionUntilRead)
{
    StartDrive();
    TOperatorPanel keypad;
    keypad.show();
    // A session that read all five monitor lines, with serial control on.
    keypad.On1->click();
    const auto allRead = [&] {
        return std::all_of(keypad.SIG.cbegin(), keypad.SIG.cend(), [](const QLabel *line) {
            return !line->text().isEmpty() && line->text() != KeypadLineNotRead;
        });
    };
    ASSERT_TRUE(qd70test::WaitUntil([&] { return allRead() && keypad.CSEQ->Active(); }, 20000));
    keypad.close();

    keypad.show();
    keypad.Timer1->stop();
    for (const QLabel *line : keypad.SIG)
        EXPECT_EQ(line->text(), KeypadLineNotRead) << qPrintable(line->objectName());
    EXPECT_FALSE(keypad.CSEQ->Active());
    EXPECT_FALSE(keypad.CREF->Active());
    qd70test::SaveWindowShot(keypad, QStringLiteral("keypad-reopened"));
    // One line is read per exchange; the others stay "not read" until their turn.
    keypadExchange(keypad);
    EXPECT_TRUE(keypad.CSEQ->Active()) << "read again";
    EXPECT_TRUE(keypad.SIG[0]->text().endsWith(QStringLiteral(" Hz"))) << qPrintable(keypad.SIG[0]->text());
    for (std::size_t k = 1; k < 5; ++k)
        EXPECT_EQ(keypad.SIG[k]->text(), KeypadLineNotRead) << k;
    keypadExchange(keypad);
    EXPECT_NE(keypad.SIG[1]->text(), KeypadLineNotRead);
    keypad.close();
}

// The keypad on a scanned network of drives 1, 2 and 5, exchange by exchange.
class KeypadNetworkTest : public WindowTest
{
protected:
    void TearDown() override
    {
        NetworkScanned = false;
        NetworkScanTable = {};
        WindowTest::TearDown();
    }

    void StartNetwork()
    {
        setup->optModbTcp_Mult->setChecked(true);
        StartDrive({"--address", "1,2,5"});
        ASSERT_TRUE(setup->IsMultiDrop());
        NetworkScanned = true;
        NetworkScanTable = {};
        for (int node : {1, 2, 5})
            NetworkScanTable[std::size_t(node)].NODE_ID = true;
    }

    static void Open(TOperatorPanel &keypad)
    {
        keypad.show();
        keypad.Timer1->stop();
    }

    // The user picks a node in the keypad's node list.
    static void PickNode(TOperatorPanel &keypad, int address)
    {
        keypad.NODE1->setCurrentIndex(keypad.NODE1->findText(Panels_NodeEntry(address)));
        keypad.NODE1Change();
        keypad.Timer1->stop();
    }

    // The requests to a drive from the frame count `from` on.
    QStringList FramesTo(int address, qsizetype from)
    {
        const QString prefix = QString::asprintf("%02X ", address);
        QStringList to;
        for (const QString &frame : Frames().mid(from))
            if (frame.startsWith(prefix))
                to << frame;
        return to;
    }

    // The same without their CRC ("02 03 25 01 00 01"), and only the writes.
    QStringList RequestsTo(int address, qsizetype from, bool writesOnly = false)
    {
        QStringList requests;
        for (const QString &frame : FramesTo(address, from))
            if (!writesOnly || frame.mid(3, 3) == QStringLiteral("10 "))
                requests << frame.chopped(6);
        return requests;
    }
};

// RESET on drive 2 sets the reset bit in its command word; the keypad then
// leaves that drive at once: another node picked, or the keypad closed (also
// while a request waits for its reply) and opened again on another node. The
// bit is still cleared at drive 2, by a read-modify-write of its own command
// word that changes only that bit, nothing else goes to drive 2, and the
// commands that follow go to the node shown.
TEST_F(KeypadNetworkTest, TheResetBitIsClearedAtTheDriveThatGotTheResetAndNothingElseGoesThere)
{
    enum class Leave { Pick, CloseAndReopen, CloseDuringARequest };
    const std::pair<Leave, const char *> cases[] = {
        {Leave::Pick, "another node picked right after RESET"},
        {Leave::CloseAndReopen, "closed and opened again right after RESET"},
        {Leave::CloseDuringARequest, "closed while the next exchange's request waited for its reply"},
    };
    for (const auto &[leave, name] : cases) {
        SCOPED_TRACE(name);
        StartNetwork();
        DriveAddress = 2;
        TOperatorPanel keypad;
        Open(keypad);
        ASSERT_EQ(keypad.NODE1->currentText(), Panels_NodeEntry(2));
        // Serial control on at drive 2, running direction reverse (command
        // word 0002), then RESET: STOP, then the fault reset (000A).
        keypad.On1->click();
        keypadExchange(keypad);
        ASSERT_TRUE(keypad.CSEQ->Active());
        keypad.REV1MouseDown();
        keypadExchange(keypad);
        keypad.RESET1->click();
        keypadExchange(keypad);
        const qsizetype beforeReset = SettledFrameCount();
        keypadExchange(keypad);
        ASSERT_EQ(RequestsTo(2, beforeReset, true), QStringList{"02 10 25 01 00 01 02 00 0A"});
        const qsizetype afterReset = SettledFrameCount();

        if (leave == Leave::Pick) {
            PickNode(keypad, 5);
        } else {
            if (leave == Leave::CloseAndReopen) {
                keypad.close();
            } else {
                // The user closes the keypad while its next exchange's first request is on the line.
                bool closed = false;
                setup->Modbus().m_evtSend = [&](const TKelBuffer &) {
                    if (!std::exchange(closed, true))
                        keypad.close();
                };
                keypadExchange(keypad);
                setup->Modbus().m_evtSend = nullptr;
                ASSERT_TRUE(closed);
                ASSERT_FALSE(keypad.isVisible());
            }
            ASSERT_TRUE(qd70test::WaitUntil([&] { return !RequestsTo(2, afterReset, true).isEmpty(); }, 20000))
                << "the clear goes out once the request has ended";
            Open(keypad);
            PickNode(keypad, 5);
        }
        const qsizetype picked = SettledFrameCount();
        // Serial control on and RUN at drive 5.
        keypadExchange(keypad);
        keypad.On1->click();
        keypadExchange(keypad);
        ASSERT_TRUE(keypad.CSEQ->Active());
        keypad.RUN1->click();
        keypadExchange(keypad);
        keypadExchange(keypad);
        EXPECT_TRUE(keypad.RUNLED->Active());

        const QStringList toDrive2 = RequestsTo(2, afterReset);
        const QStringList clear{"02 03 25 01 00 01", "02 10 25 01 00 01 02 00 02"};
        if (leave == Leave::CloseDuringARequest)
            EXPECT_EQ(toDrive2.mid(toDrive2.size() - 2), clear) << "after the interrupted exchange's reads";
        else
            EXPECT_EQ(toDrive2, clear);
        EXPECT_EQ(RequestsTo(2, afterReset, true), QStringList{clear[1]}) << qPrintable(toDrive2.join('|'));
        EXPECT_EQ(RequestsTo(5, picked, true),
                  (QStringList{"05 10 00 02 00 01 02 00 02", "05 10 00 05 00 01 02 00 05", "05 10 25 01 00 01 02 00 01"}));
        EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
        keypad.close();
        setup->Close_Communications();
    }
}

// Drive 2 runs under serial control with a reference of 35.00 Hz; drive 5 is
// stopped with its own reference. The keypad is switched from node 2 to node
// 5 between two exchanges, or while any request of an exchange with drive 2
// waits for its reply. From the switch on nothing of drive 2 shows under
// node 5's name: lamps dark, no reference, no display value, the monitor
// lines "-"; node 5's own values show once it has answered.
TEST_F(KeypadNetworkTest, AfterANodeSwitchNothingOfTheDriveLeftShowsUntilTheNewOneAnswers)
{
    StartNetwork();
    const std::uint16_t control[] = {2};
    const std::uint16_t reference[] = {5};
    ASSERT_TRUE(setup->WriteMultipleRegisters(2, 0x0002, control));
    ASSERT_TRUE(setup->WriteMultipleRegisters(2, 0x0005, reference));
    const std::uint16_t run[2] = {1, 3500};
    ASSERT_TRUE(setup->WriteMultipleRegisters(2, 0x2501, run));
    DriveAddress = 2;
    TOperatorPanel keypad;
    Open(keypad);
    const auto nothingShown = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(keypad.REF1->text(), KeypadLineNotRead);
        for (const QLabel *line : keypad.SIG)
            EXPECT_EQ(line->text(), KeypadLineNotRead) << qPrintable(line->objectName());
        EXPECT_FALSE(keypad.Display1->HasValue());
        EXPECT_EQ(keypad.Display1->Model().Text(), QStringLiteral("-----"));
        for (const TiLed *led : {keypad.RUNLED, keypad.FAULTLED, keypad.FWDLED, keypad.REVLED, keypad.CSEQ, keypad.CREF})
            EXPECT_FALSE(led->Active()) << qPrintable(led->objectName());
    };
    // The requests of one exchange with drive 2, all lines read.
    int perExchange = 0;
    for (int k = 0; k < 6; ++k)
        keypadExchange(keypad);
    setup->Modbus().m_evtSend = [&](const TKelBuffer &) { ++perExchange; };
    keypadExchange(keypad);
    setup->Modbus().m_evtSend = nullptr;
    ASSERT_GT(perExchange, 5);
    for (int at = 0; at <= perExchange; ++at) {
        SCOPED_TRACE(at == 0 ? std::string("between two exchanges") : "at request " + std::to_string(at));
        PickNode(keypad, 2);
        for (int k = 0; k < 6; ++k)
            keypadExchange(keypad);
        ASSERT_TRUE(keypad.RUNLED->Active() && keypad.CSEQ->Active());
        ASSERT_EQ(keypad.REF1->text(), QStringLiteral("35.00"));
        ASSERT_TRUE(keypad.Display1->HasValue());
        if (at == 0) {
            PickNode(keypad, 5);
            nothingShown("right after the switch");
        } else {
            int sent = 0;
            setup->Modbus().m_evtSend = [&](const TKelBuffer &) {
                if (++sent == at)
                    PickNode(keypad, 5);
            };
            keypadExchange(keypad);
            setup->Modbus().m_evtSend = nullptr;
            ASSERT_EQ(keypad.NODE1->currentText(), Panels_NodeEntry(5));
            nothingShown("after the exchange under way at the switch");
        }
        // Node 5 answers: its own values.
        keypadExchange(keypad);
        EXPECT_EQ(keypad.REF1->text(), QStringLiteral("60.00"));
        EXPECT_FALSE(keypad.RUNLED->Active());
        EXPECT_FALSE(keypad.CSEQ->Active());
        EXPECT_TRUE(keypad.Display1->HasValue());
        if (at == 0)
            qd70test::SaveWindowShot(keypad, QStringLiteral("keypad-node-switched"));
    }
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    keypad.close();
}

// The keypad is closed while its RESET waits for a reply that is lost: the
// RESET went out, so the drive may hold the reset bit, and the clear goes
// out once the RESET's request has ended, with the keypad closed.
TEST_F(WindowTest, KeypadClosedWhileItsResetWaitsForItsReplyClearsTheResetBitAfter)
{
    StartDrive({"--lose-write-replies", "1:0x2501"});
    TOperatorPanel keypad;
    keypad.show();
    keypad.Timer1->stop();
    keypadExchange(keypad);
    KeypadState.Requests.Reset = true; // the RESET key's STOP went out in the exchange before
    const qsizetype before = SettledFrameCount();
    const QString reset = QStringLiteral("01 10 25 01 00 01 02 00 08");
    bool closed = false;
    setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
        if (!closed && QString::fromLatin1(frame.toHex(' ').toUpper()).startsWith(reset)) {
            closed = true;
            keypad.close();
        }
    };
    keypadExchange(keypad);
    setup->Modbus().m_evtSend = nullptr;
    ASSERT_TRUE(closed);
    EXPECT_FALSE(keypad.isVisible());
    const auto writes = [&] {
        QStringList to;
        for (const QString &frame : Frames().mid(before))
            if (frame.mid(3, 3) == QStringLiteral("10 "))
                to << frame.chopped(6);
        return to;
    };
    EXPECT_TRUE(qd70test::WaitUntil([&] { return !KeypadState.ResetClearPending && writes().size() >= 2; }, 20000));
    // The clear, perhaps asked again by the master to confirm an answer that
    // could be the late one of the RESET's.
    QStringList sent = writes();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.takeFirst(), reset);
    sent.removeDuplicates();
    EXPECT_EQ(sent, QStringList{QStringLiteral("01 10 25 01 00 01 02 00 00")});
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
}

TEST_F(WindowTest, KeypadReferenceEntryTakesOnlyNumberCharacters)
{
    TOperatorPanel keypad;
    OfflineWindowMode = true;
    keypad.show();
    keypad.REF1->clear();
    keypad.REF1->setFocus();
    // The decimal mark of either convention is kept as typed: the whole
    // entry is read when it is left.
    const QChar other = KelShared_DecimalMark() == u'.' ? u',' : u'.';
    QTest::keyClicks(keypad.REF1, QStringLiteral("12a-") + other + QStringLiteral("5"));
    EXPECT_EQ(keypad.REF1->text(), QStringLiteral("12") + other + "5");
    QTest::keyClicks(keypad.REF1, QStringLiteral("x3"));
    EXPECT_EQ(keypad.REF1->text(), QStringLiteral("12") + other + "53");
    keypad.close();
}

TEST_F(WindowTest, KeypadReferenceEntryShowsTheValueSentNotTheValueTyped)
{
    StartDrive();
    TOperatorPanel keypad;
    keypad.show();
    keypad.On1->click();
    ASSERT_TRUE(qd70test::WaitUntil([&] { return keypad.CREF->Active() && keypad.REF1->isEnabled(); }));
    QApplication::setActiveWindow(&keypad);
    keypad.REF1->setFocus();
    ASSERT_TRUE(keypad.REF1->hasFocus());
    keypad.REF1->selectAll();
    QTest::keyClicks(keypad.REF1, QStringLiteral("999"));
    QTest::keyClick(keypad.REF1, Qt::Key_Return);
    // The drive gets the reference clamped to the maximum frequency, 60.00 Hz
    // (6000 in 0.01 Hz), and the entry, still being typed in, shows just that.
    const QString sent = QStringLiteral("01 10 25 02 00 01 02 17 70");
    EXPECT_TRUE(qd70test::WaitUntil([&] {
        const QStringList frames = Frames();
        return std::any_of(frames.cbegin(), frames.cend(), [&](const QString &f) { return f.startsWith(sent); });
    }));
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.REF1->text() == QStringLiteral("60.00"); }))
        << qPrintable(keypad.REF1->text());
    EXPECT_TRUE(keypad.REF1->hasFocus());
    EXPECT_TRUE(prompt.Records.isEmpty());
    keypad.close();
}

// Run by NumberEntriesAcrossLocales under a set system locale, with the
// program's number format taken from it as at start.
using KeypadUnderLocale = qd70test::UnderSystemNumberFormat<WindowTest>;

TEST_F(KeypadUnderLocale, TheOtherDecimalMarkIsNeverAnotherReference)
{
    StartDrive();
    TOperatorPanel keypad;
    keypad.show();
    keypad.Timer1->stop();
    keypad.On1->click();
    keypadExchange(keypad);
    keypadExchange(keypad);
    ASSERT_TRUE(keypad.CREF->Active() && keypad.REF1->isEnabled());
    QApplication::setActiveWindow(&keypad);
    for (const qd70test::TypedNumber &c : qd70test::TypedNumbers()) {
        SCOPED_TRACE(std::string(c.Typed ? "typed " : "pasted ") + c.Text);
        prompt.Clear();
        const QString before = keypad.REF1->text();
        qd70test::EnterNumber(keypad.REF1, c);
        EXPECT_EQ(keypad.REF1->text(), c.InEdit());
        QTest::keyClick(keypad.REF1, Qt::Key_Return);
        const qsizetype from = SettledFrameCount();
        keypadExchange(keypad);
        SettledFrameCount();
        // Writes of the frequency reference, in 0.01 Hz, at most the maximum frequency of 60 Hz.
        const QStringList written = Frames().mid(from).filter(QRegularExpression(QStringLiteral("^01 10 25 02 ")));
        if (c.IsRefused()) {
            EXPECT_EQ(written, QStringList{});
            EXPECT_EQ(keypad.REF1->text(), before);
            EXPECT_EQ(prompt.Texts(), QStringList{qd70test::RefusedNumberWarning(qd70test::LocalNumberText(c.Text))});
        } else {
            const long long hundredths = std::min(std::llround(c.Value() * 100), 6000LL);
            ASSERT_EQ(written.size(), 1) << qPrintable(written.join(u'|'));
            EXPECT_TRUE(written[0].startsWith(
                QString::asprintf("01 10 25 02 00 01 02 %02llX %02llX", hundredths >> 8, hundredths & 0xFF)))
                << qPrintable(written[0]);
            EXPECT_EQ(keypad.REF1->text(), KelShared_FormatCurrency(0, 2, false, hundredths * 100));
            EXPECT_EQ(prompt.Texts(), QStringList{});
        }
    }
    keypad.close();
}

// What is typed is what is meant under every locale a user may run.
TEST(NumberEntriesAcrossLocales, TheKeypadReferenceIsNeverAnotherNumber)
{
    qd70test::ExpectPassesUnderLocales(QStringLiteral("KeypadUnderLocale.*"));
}

TEST_F(WindowTest, EveryWayToTheKeypadShowsItsWarningFirst)
{
    StartDrive();
    TOperatorPanel keypad;
    TMoni monitor;
    TStatFault status;
    std::unique_ptr<TTrender> trender = qd70test::MakeTrender();
    int warnings = 0;
    bool accept = false;
    Panels_MainWindowHooks().ShowKeypadWarning = [&] {
        ++warnings;
        return accept;
    };
    bool loopRequest = false;
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"monitor", [&] { monitor.DigitalOperator1Click(); }},
        {"status", [&] { status.DigitalOperator1Click(); }},
        {"trend recorder", [&] { trender->DigitalOperator1Click(); }},
        // Asked while a polling loop runs: the loop would open it at its next step.
        {"during a loop", [&] { DigitalOperator1Click(true, loopRequest); }},
    };
    struct Case
    {
        bool option; // "Show warning when activating the Keypad"
        bool accepted;
        int warnings;
        bool opens;
    };
    for (const auto &[name, click] : ways) {
        for (const Case &c : {Case{true, false, 1, false}, Case{true, true, 1, true}, Case{false, false, 0, true}}) {
            SCOPED_TRACE(std::string(name) + (c.option ? (c.accepted ? ", accepted" : ", declined") : ", option off"));
            Prg_L28 = c.option;
            accept = c.accepted;
            warnings = 0;
            loopRequest = false;
            click();
            EXPECT_EQ(warnings, c.warnings);
            EXPECT_EQ(KeypadOpen || loopRequest, c.opens);
            if (KeypadOpen)
                keypad.close();
        }
    }
    Panels_MainWindowHooks().ShowKeypadWarning = {};
    Prg_L28 = true;
    // The keypad never took control of the drive behind a declined warning.
    for (const QString &frame : Frames())
        EXPECT_FALSE(frame.startsWith(QStringLiteral("01 10 "))) << qPrintable(frame);
    qd70test::FreeTrender(trender, prompt);
}

TEST_F(WindowTest, StatusReportExportFailureIsReported)
{
    TStatFault window;
    OfflineWindowMode = true;
    window.show();
    window.FormShow();
    TReportDialogs saved = Report_Dialogs();
    QTemporaryDir dir;
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &request) {
        EXPECT_TRUE(request.FileName.endsWith("QD70PROJECT Status.pdf")) << request.FileName.toStdString();
        return dir.filePath("missing/folder/report.pdf");
    };
    window.ExportClick(TReportFormat::Pdf);
    Report_Dialogs() = saved;
    ASSERT_FALSE(prompt.Texts().isEmpty());
    EXPECT_TRUE(prompt.Texts().last().contains(Report_ExportErrorText)) << prompt.Texts().last().toStdString();
    window.close();
}

} // namespace
