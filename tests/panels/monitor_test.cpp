// The monitor panel against the drive simulator: what one polling cycle puts
// on the wire, the meters showing the drive's values in every kind, the turns
// with the keypad, and how the loop ends.
#include "panels/monitor.h"

#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/edit/keluihelper.h"
#include "model/oscaccess.h"
#include "model/reg.h"
#include "panels/monitorfile.h"
#include "panels/monitorsettings.h"
#include "panels/turntaking.h"
#include "platform/registrystore.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/screenrate.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"
#include "support/drivesim_launcher.h"
#include "support/filedialogdriver.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"
#include "support/testenv.h"
#include "support/windowshot.h"
#include "support/qstringprint.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

using qd70test::DriveSimulator;

namespace {

int signalBySaveId(const char *saveId)
{
    // Monitor_BuildMeterRequest takes the returned number as an item and GetNum() gives it back,
    // so tests can name signals by their save id instead of fixed numbers. Callers build the
    // simulated drive model first.
    return Monitor_SignalOfSaveId(QString::fromLatin1(saveId));
}

// The requests the simulator received: address and PDU bytes in hex.
QStringList requestsIn(const QString &log)
{
    QStringList requests;
    // A log line ending in "pdu 03 25 23 00 05" that was addressed to drive 1 becomes "1:03 25 23
    // 00 05". Lines that do not match are skipped, so the list holds requests only, in the order
    // they were logged. The expression is static and so is compiled once.
    static const QRegularExpression line(QStringLiteral("request to (\\d+), .* pdu ([0-9A-F ]+)"));
    for (const QString &l : log.split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (m.hasMatch())
            requests << m.captured(1) + QLatin1Char(':') + m.captured(2).trimmed();
    }
    return requests;
}

// The panel keeps its state in globals and in the registry, which outlive a TMoni. The fixture
// calls this before and after each test, so a kind, a running flag or a hook left by one test does
// not reach the next.
void resetPanelState()
{
    MonitorLoopRunning = false;
    StatusLoopRunning = false;
    TrenderActive = false;
    KeypadOpen = false;
    BusToken = 1;
    NetworkScanned = false;
    for (auto &node : NetworkScanTable)
        node = STAT_REC{};
    MeterKind.fill(0);
    MeterLedColour.fill(0);
    // Span 2 is also the value a meter keeps when the registry has no entry for it;
    // ShowCorrectsStoredSettings relies on this for meter 3.
    MeterTimeSpan.fill(2);
    MeterTrendColour.fill(0);
    ManualScale.fill(100 * CURRENCY_ONE);
    ManualScaleActive.fill(false);
    ShowMeterDialog = true;
    Keypad_Hooks() = {};
    // The show of the panel reads its settings below this key. Without the delete, kinds stored by
    // an earlier test would replace the ones filled in above.
    TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\MON"));
}

class MonitorPanel : public ::testing::Test
{
protected:
    // TearDown leaves OfflineWindowMode alone, so a test that switches it on depends on this
    // function to switch it off for the next one.
    void SetUp() override
    {
        resetPanelState();
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        FlashFileNumber = 1070; // what the model selection sets
        ApplicationReady = true;
        OfflineWindowMode = false;
        DriveAddress = 1;
    }
    // The order matters: the panel goes first because it uses the link and the model, then the
    // link is closed while the simulator can still answer, then the simulator ends, and the model
    // goes last. A test that failed half way leaves through here too, so each step accepts that
    // its object may not exist.
    void TearDown() override
    {
        moni.reset();
        if (setup)
            setup->Close_Communications();
        setup.reset();
        sim.reset();
        Online = false;
        ApplicationReady = false;
        resetPanelState();
        qd70test::DisposeSimulatedDriveModel();
    }

    // The simulator (drives at the given addresses) and the link to it over Modbus TCP.
    void Connect(const QString &addresses = QStringLiteral("1"), bool network = false)
    {
        // The ASSERT checks in this helper return from the helper only, which is why it is void,
        // like the other helpers that assert. The simulator starts before the settings are written
        // because its port is known only then.
        QStringList args = qd70test::SimulatedDriveArguments();
        args << "--verbose" << "--address" << addresses;
        sim = std::make_unique<DriveSimulator>(DriveSimulator::Medium::Tcp, args);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        const QString key = QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP");
        auto &store = TRegistryStore::Instance();
        store.WriteString(TRegistryRoot::CurrentUser, key, "MEDIUM", "1");
        // The interface value decides between a single drive and a network: with "14"
        // IsMultiDrop() must be true, with "4" false, as the last check of this function demands.
        store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_Interface", network ? "14" : "4");
        store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_Host", "127.0.0.1");
        store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_Port", QString::number(sim->port()));
        store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_RequestDelay", "0");
        store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_ResponseTimeout", "50");
        store.WriteString(TRegistryRoot::CurrentUser, key, "ADDRESS", "1");
        // The serial setup is built and shown only after the settings are in the registry, so that
        // it opens the link to this simulator and not one described by older values.
        setup = std::make_unique<TSerialSetup>();
        setup->FormShow();
        setup->open_communications();
        ASSERT_TRUE(Online);
        ASSERT_EQ(setup->IsMultiDrop(), network);
    }

    // A scanned network of drives 1 and 2.
    void ConnectNetwork()
    {
        // No scan is run: drives 1 and 2 are marked as found by hand. This has to happen before
        // OpenPanel(), after which the node selectors offer two entries, index 0 for drive 1 and
        // index 1 for drive 2.
        Connect(QStringLiteral("1,2"), true);
        NetworkScanned = true;
        NetworkScanTable[1].NODE_ID = true;
        NetworkScanTable[2].NODE_ID = true;
    }

    // The meters' kinds (index 1..4) as the panel finds them in the settings at its show.
    static void StoreMeterKinds(const std::array<std::int32_t, MONITOR_METERS + 1> &kinds)
    {
        // Monitor_WriteMeterSettings gets only the meter's number, so the values to store go
        // through the globals. Setting MeterKind alone would not be enough, because the show loads
        // the kinds from the registry. Entry 0 of the array belongs to no meter.
        MeterKind = kinds;
        TReg reg;
        reg.SetPath(QString::fromLatin1(MonitorSettings_Path));
        reg.SetSection(QString::fromLatin1(MonitorSettings_Section));
        for (int n = 1; n <= MONITOR_METERS; ++n)
            Monitor_WriteMeterSettings(reg, n);
    }

    void OpenPanel()
    {
        moni = std::make_unique<TMoni>();
        moni->resize(1180, 700);
        moni->show();
        QCoreApplication::processEvents();
    }

    void Select(int n, const char *saveId)
    {
        // The entry is found by the signal's number kept as its tag and not by its position, and
        // the check fails with the save id when the list does not offer the signal.
        ASSERT_TRUE(KelUiHelper_CxComboSelectTag(moni->MonSig[std::size_t(n)], signalBySaveId(saveId))) << saveId;
    }

    // Runs "Monitor On" until the condition holds (or a few seconds passed), then "Monitor Off".
    bool RunUntil(const std::function<bool()> &done, int timeoutMs = 8000)
    {
        // StartBClick() returns only when the polling loop has ended, so the condition is checked
        // from a timer that fires while the loop handles events. The result is false when the time
        // ran out, and "Monitor Off" is pressed in that case too, so the call still comes back.
        bool reached = false;
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The condition is called once per tick, about every 5 ms. A condition that counts its
            // own calls therefore measures time and not polls: "++shown > 40" holds at the 41st
            // tick, after roughly 200 ms.
            if (done()) {
                reached = true;
                moni->STOPBClick();
            } else if (clock.elapsed() > timeoutMs) {
                moni->STOPBClick();
            }
        });
        watch.start();
        moni->StartBClick();
        return reached;
    }

    // Drive runs at the given output frequency (the simulator ramps in 0.1 s).
    void RunMotor(std::uint16_t hundredthsHz)
    {
        // The ramp is written before the run command so that it applies to this start. Its unit is
        // 0.1 s, so {1, 1} gives 0.1 s up and down. A frequency of 3000 means 30.00 Hz. The writes
        // go over the link, so Connect() comes first.
        const std::uint16_t ramp[2] = {1, 1};
        ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x000E, ramp));
        const std::uint16_t run[2] = {1, hundredthsHz};
        ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x2501, run));
    }

    // Members are destroyed in reverse order, so the prompt outlives the panel and the link and
    // can still take a message from either.
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMoni> moni;
};

// The lowest meter on a node leads it. The leader's mask has one bit for each register group its
// node's meters need, and the followers have mask 0. This test uses no fixture, so it builds and
// disposes the model itself.
TEST(MonitorRequests, LeadersCarryTheGroupsOfTheirNode)
{
    ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
    const int frequency = signalBySaveId("OtpFrq"); // group 5
    const int terminal = signalBySaveId("TrmS1");   // group 4
    const int analog = signalBySaveId("AnaAin1");   // group 6
    struct Case
    {
        const char *name;
        // Nodes, items and the expected values are listed from meter 1, so entry n - 1 belongs to
        // meter n, while MeterRequests is indexed by the meter's number.
        std::array<int, 4> nodes, items;
        std::array<int, 4> leaders;
        std::array<unsigned, 4> masks;
        std::array<bool, 4> enabled;
    };
    const unsigned g4 = 1u << 4, g5 = 1u << 5, g6 = 1u << 6;
    // The disabled meters differ. Item 1 in the second case means no signal: meter 4 leads itself
    // with an empty mask. Node 0 in the last case also makes meter 1 its own leader, but its mask
    // keeps group 5. Item -1 adds no group, yet meter 2 stays enabled and leads node 3 for meters
    // 3 and 4.
    const Case cases[] = {
        {"four meters, one node, one group", {1, 1, 1, 1}, {frequency, frequency, frequency, frequency},
         {1, 1, 1, 1}, {g5, 0, 0, 0}, {true, true, true, true}},
        {"one node, three groups", {1, 1, 1, 1}, {analog, terminal, frequency, 1}, {1, 1, 1, 4},
         {g4 | g5 | g6, 0, 0, 0}, {true, true, true, false}},
        {"two nodes", {1, 2, 1, 2}, {frequency, terminal, analog, frequency}, {1, 2, 1, 2},
         {g5 | g6, g4 | g5, 0, 0}, {true, true, true, true}},
        {"node 0 and no selection", {0, 3, 3, 3}, {frequency, -1, terminal, frequency}, {1, 2, 2, 2},
         {g5, g4 | g5, 0, 0}, {false, true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The requests are built in ascending order and the cases reuse the same table. A build
        // therefore has to drop what the case before left: meter 1 carries groups 4, 5 and 6 after
        // the second case and must carry only 5 and 6 after the third.
        for (int n = 1; n <= 4; ++n)
            Monitor_BuildMeterRequest(n, std::uint16_t(c.nodes[std::size_t(n - 1)]), c.items[std::size_t(n - 1)]);
        // Checked in a second loop because a later meter still changes an earlier one. In "two
        // nodes", meter 3 adds group 6 to the mask of meter 1, and meter 4 adds group 5 to that of
        // meter 2.
        for (int n = 1; n <= 4; ++n) {
            const TMeterRequest &r = MeterRequests[std::size_t(n)];
            EXPECT_EQ(r.Leader, c.leaders[std::size_t(n - 1)]) << "meter " << n;
            EXPECT_EQ(r.Mask, c.masks[std::size_t(n - 1)]) << "meter " << n;
            EXPECT_EQ(r.Enabled, c.enabled[std::size_t(n - 1)]) << "meter " << n;
        }
    }
    qd70test::DisposeSimulatedDriveModel();
}

TEST(MonitorFileName, ExtensionIsAlwaysQDM)
{
    struct Case
    {
        const char *chosen, *saved;
        bool warn;
    };
    // The warning belongs to an extension that is replaced, and a lower-case "qdm" counts as one.
    // A name without an extension gets ".QDM" silently, and the dot in the folder "a.b" is not
    // taken for an extension. A project's name turns into a monitor file's name, which keeps the
    // project from being overwritten.
    const Case cases[] = {
        {"/tmp/setup.txt", "/tmp/setup.QDM", true},   {"/tmp/setup", "/tmp/setup.QDM", false},
        {"/tmp/setup.qdm", "/tmp/setup.QDM", true},   {"/tmp/setup.QDM", "/tmp/setup.QDM", false},
        {"/tmp/a.b/setup", "/tmp/a.b/setup.QDM", false}, {"/tmp/p.QD70Proj", "/tmp/p.QDM", true},
    };
    for (const Case &c : cases) {
        bool warn = false;
        EXPECT_EQ(Monitor_SetupFileName(QString::fromLatin1(c.chosen), warn), QString::fromLatin1(c.saved));
        EXPECT_EQ(warn, c.warn) << c.chosen;
    }
}

// The four signals lie in one register block, so the leader of the node reads for all four meters.
// In "1:03 25 23 00 05" the drive is 1, the Modbus function is 03 (read holding registers), the
// start is 0x2523 and the count is 5.
TEST_F(MonitorPanel, OneRequestPerCycleForMetersOnOneNode)
{
    Connect();
    OpenPanel();
    Select(1, "OtpFrq");
    Select(2, "OtpCur");
    Select(3, "OtpVlt");
    Select(4, "DcBusVlt");
    // Counted after the signals are chosen, so that requests from connecting and opening the panel
    // are cut off and the list begins with the run itself.
    const qsizetype before = requestsIn(sim->log()).size();
    int shown = 0;
    ASSERT_TRUE(RunUntil([&] { return ++shown > 40; }));
    const QStringList sent = requestsIn(sim->log()).mid(before);
    // Base values first: maximum frequency, motor current and voltage for each meter.
    ASSERT_GT(sent.size(), 12);
    // Three base values for each of four meters make 12 requests, which are sent once before
    // polling begins. From the 13th on, a second request for any meter would show up as a
    // different or misplaced entry.
    for (const QString &request : sent.mid(12))
        EXPECT_EQ(request, QStringLiteral("1:03 25 23 00 05")) << "the monitor block of the node, once per cycle";
    EXPECT_FALSE(MonitorLoopRunning);
    EXPECT_FALSE(moni->LoopActive());
}

// Counts the paint events of the four gauges and of every widget of the
// window, and the layout requests of the application.
class GaugePaints : public QObject
{
public:
    explicit GaugePaints(const TMoni &moni) : m_window(&moni)
    {
        for (int n = 1; n <= MONITOR_METERS; ++n)
            m_gauges[std::size_t(n - 1)] = moni.Meters[std::size_t(n)].Gauge;
        // A filter on the application sees the events of the objects in the main thread, so paints
        // of child widgets are counted without touching each of them. Layout requests are counted
        // for the whole application and not just for this window.
        qApp->installEventFilter(this);
    }
    ~GaugePaints() override { qApp->removeEventFilter(this); }
    std::array<int, MONITOR_METERS> Paints{};
    int WindowPaints = 0;
    int Layouts = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++Layouts;
        if (event->type() == QEvent::Paint) {
            for (std::size_t k = 0; k < m_gauges.size(); ++k)
                Paints[k] += watched == m_gauges[k] ? 1 : 0;
            // The cast gives null for a watched object that is not a widget, and such events are
            // left out. A child counts through window(), so one frame can add several to
            // WindowPaints, one for each widget it repaints.
            const auto *widget = qobject_cast<const QWidget *>(watched);
            WindowPaints += widget != nullptr && widget->window() == m_window ? 1 : 0;
        }
        // Returning false lets the event go on to its receiver; returning true would stop the
        // painting that is being counted.
        return false;
    }

private:
    const QWidget *m_window;
    std::array<const QWidget *, MONITOR_METERS> m_gauges{};
};

TEST_F(MonitorPanel, GaugesOfAFastLoopRepaintAtScreenRateAndNeverLayTheWindowOut)
{
    Connect();
    // The unit is 0.1 s, so 300 is 30 s. On the way to 60.00 Hz the frequency then rises by about
    // 2 Hz per second, far slower than the run takes, so new readings keep coming while paints are
    // counted.
    const std::uint16_t ramp[2] = {300, 300}; // 30 s: the readings change all through the run
    ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x000E, ramp));
    const std::uint16_t run[2] = {1, 6000};
    ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x2501, run));
    OpenPanel();
    Select(1, "OtpFrq");
    Select(2, "OtpCur");
    Select(3, "OtpVlt");
    Select(4, "DcBusVlt");
    const TiAngularGauge *frequency = moni->Meters[1].Gauge;
    // Empty until counting starts, which also serves as the flag for it. It is declared outside
    // the condition so that the counts can still be read after the loop has ended.
    std::unique_ptr<GaugePaints> counted;
    QElapsedTimer clock;
    long long cyclesAtStart = 0;
    bool statusShown = false;
    double valueAtStart = 0;
    // Minus one means that the frequency has not changed since counting began. Later it holds the
    // number of window paints at the change, so that a paint after the change can be told from one
    // before it.
    int windowPaintsAtChange = -1;
    ASSERT_TRUE(RunUntil([&] {
        // Counted from the check after the loop polls and the status bar says
        // so (its start enables and disables controls, its status text changes
        // and lays the status bar out).
        if (!counted && statusShown) {
            counted = std::make_unique<GaugePaints>(*moni);
            cyclesAtStart = moni->CyclesDone;
            valueAtStart = frequency->Value();
            clock.start();
        }
        // Updated after the test above has used it, so counting begins one check later than the
        // status text appears. The text change and the layout it causes are then already over.
        statusShown = moni->CyclesDone > 0 && moni->StatusPanel2->text() == QStringLiteral(" STATUS: ACTIVE");
        if (counted && windowPaintsAtChange < 0 && frequency->Value() != valueAtStart)
            windowPaintsAtChange = counted->WindowPaints;
        // A fast loop makes 300 cycles within one screen frame, in which a
        // gauge may rightly paint nothing: the run also lasts a few frames,
        // until the frequency's gauge took a new value and the window painted
        // a frame after that (a frame paints all that changed before it).
        return counted && moni->CyclesDone - cyclesAtStart > 300
               && clock.elapsed() >= 4 * (1000 / ScreenRate_FramesPerSecond) && windowPaintsAtChange >= 0
               && counted->WindowPaints > windowPaintsAtChange;
    })) << "the frequency ramps and the window paints its new readings within the time allowed";
    const std::array<int, MONITOR_METERS> paints = counted->Paints;
    const int layouts = counted->Layouts;
    // Only the cycles since counting began, as the loop had already polled before that.
    const long long cycles = moni->CyclesDone - cyclesAtStart;
    // Frames that could have started meanwhile (the first at once).
    const qint64 frames = clock.elapsed() / (1000 / ScreenRate_FramesPerSecond) + 1;
    // The frame count is an upper limit, rounded up by one for the frame painted at once. With 60
    // frames per second a frame is 1000 / 60 = 16 ms in whole numbers, and 70 ms would allow 70 /
    // 16 + 1 = 5 paints per gauge, however many cycles ran.
    for (int n = 1; n <= MONITOR_METERS; ++n)
        EXPECT_LE(paints[std::size_t(n - 1)], frames) << "meter " << n << ", " << cycles << " cycles";
    // Only meter 1 must have painted, because only its value is known to have changed; the other
    // three signals may have kept theirs.
    EXPECT_GT(paints[0], 0) << "the frequency's gauge took a new value: the frame after it paints the gauge too";
    EXPECT_EQ(layouts, 0) << "new readings lay nothing out";
}

TEST_F(MonitorPanel, TwoNodesAreReadInMeterOrderEachOncePerCycle)
{
    ConnectNetwork();
    OpenPanel();
    // The two entries come from the marks that ConnectNetwork() put into the scan table.
    ASSERT_EQ(moni->Node[1]->count(), 2);
    moni->Node[1]->setCurrentIndex(0);
    moni->Node[2]->setCurrentIndex(1);
    moni->Node[3]->setCurrentIndex(0);
    moni->Node[4]->setCurrentIndex(1);
    Select(1, "OtpFrq");
    Select(2, "AnaAi2");
    Select(3, "AnaAin1");
    Select(4, "OtpFrq");
    const qsizetype before = requestsIn(sim->log()).size();
    int steps = 0;
    ASSERT_TRUE(RunUntil([&] { return ++steps > 40; }));
    const QStringList sent = requestsIn(sim->log()).mid(before);
    // Base values of meters 1 to 4, then cycles: node 1 with groups 5 and 6
    // (its meters 1 and 3), node 2 with the same groups (meters 4 and 2).
    ASSERT_GT(sent.size(), 12 + 4);
    // "25 23 00 05" reads five registers for group 5 and "25 2C 00 02" two registers for group 6.
    // Node 1 comes first because its leader is meter 1, and node 2 follows with meter 2 as its
    // leader. Within a node the lower group is read first.
    const QStringList cycle{QStringLiteral("1:03 25 23 00 05"), QStringLiteral("1:03 25 2C 00 02"),
                            QStringLiteral("2:03 25 23 00 05"), QStringLiteral("2:03 25 2C 00 02")};
    const QStringList polled = sent.mid(12);
    // Only whole cycles of four are compared. "Monitor Off" can cut the last cycle short, and its
    // remaining one to three requests are not looked at.
    for (qsizetype i = 0; i + 4 <= polled.size(); i += 4)
        EXPECT_EQ(polled.mid(i, 4), cycle) << "cycle " << i / 4;
}

TEST_F(MonitorPanel, MetersShowTheDrivesOutputFrequencyInEveryKind)
{
    Connect();
    RunMotor(3000);
    // Meters 1 to 4: angular gauge, sliding scale, LED display, trender; then meter 4 as linear gauge.
    for (int pass = 0; pass < 2; ++pass) {
        // The kinds are 0 angular gauge, 1 sliding scale, 2 LED display, 3 trender and 4 linear
        // gauge. A meter shows one kind at a time, so a second pass is needed to see the fifth.
        // The drive keeps running at 30 Hz between the passes.
        StoreMeterKinds({0, 0, 1, 2, pass == 0 ? 3 : 4});
        OpenPanel();
        for (int n = 1; n <= 4; ++n)
            Select(n, "OtpFrq");
        // What the meters show once every one of them reads 30 Hz ("Monitor
        // Off" then resets the gauges).
        struct Shown
        {
            double maxHold = 0, sliding = 0, span = 0, ledBar = 0, chart = 0, chartMax = 0, linear = 0, readOut = 0;
            QString digits, dial, units;
            int precision = 0;
        } shown;
        const auto showsThirty = [&] {
            // Each meter's Gauge is read here although only meter 1 shows it: a reading goes to
            // the hidden widgets of a meter too. The small tolerance allows for the rounding of
            // the scaled value.
            for (int n = 1; n <= 4; ++n)
                if (std::abs(moni->Meters[std::size_t(n)].Gauge->Value() - 30.0) > 1e-9)
                    return false;
            const auto &m = moni->Meters;
            // The chart of meter 4 needs a few points first, because its last point is taken
            // below. Until then the condition is false and the loop goes on.
            if (m[4].Chart->Model().Points(0).size() < 3)
                return false;
            // Pictures of the panel for a look by eye, when asked for.
            if (!qEnvironmentVariableIsEmpty("QD70_SHOTS_DIR")) {
                for (int n = 1; n <= 4; ++n)
                    moni->Meters[std::size_t(n)].Chart->Flush();
                moni->grab().save(QDir(qEnvironmentVariable("QD70_SHOTS_DIR"))
                                      .filePath(QStringLiteral("monitor-pass%1.png").arg(pass)));
            }
            // The values are assigned by position, so their order must match the members of Shown.
            // Most of them are doubles, and a swapped pair would still compile. They are read
            // here, inside the loop, because "Monitor Off" puts the widgets to rest.
            shown = {m[1].Gauge->MaxHold(), m[2].Sliding->Position(), m[2].Sliding->Span(), m[3].LedBar->Position(),
                     m[4].Chart->Model().Points(0).back().Value, m[4].Chart->Model().YMaximum(),
                     m[4].Linear->Position(), m[1].ReadOut->Value(), m[3].Digits->Model().DisplayText(),
                     m[1].Gauge->DialText(), m[1].ReadOut->UnitsText(), m[1].ReadOut->Precision()};
            return true;
        };
        ASSERT_TRUE(RunUntil(showsThirty)) << "pass " << pass;
        const auto &m = moni->Meters;
        EXPECT_TRUE(m[1].Gauge->isVisible());
        EXPECT_DOUBLE_EQ(shown.maxHold, 30.0);
        EXPECT_EQ(shown.dial, QStringLiteral("Hz"));
        EXPECT_DOUBLE_EQ(m[1].Gauge->Maximum(), 60.0);
        EXPECT_TRUE(m[2].Sliding->isVisible());
        EXPECT_DOUBLE_EQ(shown.sliding, 30.0);
        // The sliding scale shows a window of 120, twice the maximum of 60.
        EXPECT_DOUBLE_EQ(shown.span, 120.0);
        EXPECT_TRUE(m[3].LedPanel->isVisible());
        // The display has five digit places, so 30.00 is padded with one blank in front.
        EXPECT_EQ(shown.digits, QStringLiteral(" 30.00"));
        // The LED bar works in percent of the maximum and not in hertz: 30 of 60 Hz is 50.
        EXPECT_DOUBLE_EQ(shown.ledBar, 50.0);
        if (pass == 0) {
            EXPECT_TRUE(m[4].Chart->isVisible());
            EXPECT_DOUBLE_EQ(shown.chart, 30.0);
            EXPECT_DOUBLE_EQ(shown.chartMax, 60.0);
        } else {
            EXPECT_TRUE(m[4].Linear->isVisible());
            EXPECT_DOUBLE_EQ(shown.linear, 30.0);
        }
        // The read-outs beside the selectors carry the value and its unit.
        EXPECT_DOUBLE_EQ(shown.readOut, 30.0);
        // The unit begins with a blank because the read-out puts it straight behind the number, as
        // in "30.00 Hz".
        EXPECT_EQ(shown.units, QStringLiteral(" Hz"));
        EXPECT_EQ(shown.precision, 2);
        // "Monitor Off" leaves the meters without a reading: the gauges, the
        // LED bar and the linear gauge rest with the read-outs showing no
        // value; the chart keeps its points.
        EXPECT_EQ(m[1].Gauge->Value(), 0);
        EXPECT_FALSE(m[1].Gauge->HasValue());
        EXPECT_EQ(m[2].Sliding->Position(), 0);
        EXPECT_EQ(m[3].LedBar->Position(), 0);
        EXPECT_EQ(m[4].Linear->Position(), 0);
        EXPECT_EQ(m[3].ReadOut->Text(), QStringLiteral("-"));
        // The panel is destroyed before the next pass so that a new one loads the kinds stored for
        // that pass.
        moni.reset();
    }
}

TEST_F(MonitorPanel, MetersReopenedOfflineAgreeWithTheirReadOuts)
{
    Connect();
    RunMotor(3000);
    // Meter 1 an LED display, meter 2 a linear gauge.
    StoreMeterKinds({0, 2, 4, 0, 0});
    OpenPanel();
    Select(1, "OtpFrq");
    Select(2, "OtpFrq");
    // The reference stays valid through the close and the second show, because the same panel is
    // hidden and shown again and not built anew.
    const auto &m = moni->Meters;
    // Both widgets must have left their rest position first; otherwise the checks for 0 after
    // reopening would pass without anything having been reset.
    ASSERT_TRUE(RunUntil([&] { return m[1].LedBar->Position() > 0 && m[2].Linear->Position() > 0; }));
    moni->close();
    setup->Close_Communications();
    ASSERT_FALSE(Online);
    // Set between the two shows, so that the panel opens without a link. The next test's SetUp()
    // clears it.
    OfflineWindowMode = true;
    moni->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m[1].LedPanel->isVisible());
    EXPECT_EQ(m[1].ReadOut->Text(), QStringLiteral("-"));
    EXPECT_FALSE(m[1].Digits->HasValue());
    EXPECT_EQ(m[1].LedBar->Position(), 0) << "no lit bar beside a read-out without a value";
    EXPECT_TRUE(m[2].Linear->isVisible());
    EXPECT_EQ(m[2].ReadOut->Text(), QStringLiteral("-"));
    EXPECT_EQ(m[2].Linear->Position(), 0);
    qd70test::SaveWindowShot(*moni, QStringLiteral("monitor-reopened-offline"));
}

// The loop ends while the drive runs at 30 Hz: the drive stops answering, or
// the user presses "Monitor Off". No meter shows a value it has not read:
// each shows "-", its needles, pointers and bars rest, it is greyed, and the
// report says "-" too. The next reading brings every widget back.
TEST_F(MonitorPanel, AMeterWithoutAReadingShowsNoValueNeverZero)
{
    struct Case
    {
        const char *name;
        bool silent;
    };
    for (const Case &c : {Case{"the drive stops answering", true}, Case{"Monitor Off", false}}) {
        SCOPED_TRACE(c.name);
        Connect();
        RunMotor(3000);
        // Angular gauge, sliding scale, LED display, linear gauge.
        StoreMeterKinds({0, 0, 1, 2, 4});
        OpenPanel();
        for (int n = 1; n <= 4; ++n)
            Select(n, "OtpFrq");
        const auto &m = moni->Meters;
        // Checks every widget of every meter, the hidden ones included, for both value and enabled
        // state. The LED bar shows 50 because it counts in percent of 60 Hz. One widget that was
        // not brought back keeps the condition false, and the run then ends by its time limit.
        const auto showThirty = [&] {
            for (int n = 1; n <= 4; ++n) {
                const TMeterWidgets &w = m[std::size_t(n)];
                if (w.ReadOut->Text() != Instrument_FormatNumber(30.0, 2) + QStringLiteral(" Hz")
                    || w.Gauge->Model().ValueText() != Instrument_FormatNumber(30.0, 2) || w.Linear->Position() != 30.0
                    || w.Sliding->Position() != 30.0 || w.LedBar->Position() != 50.0
                    || w.Digits->Model().DisplayText() != QStringLiteral(" 30.00"))
                    return false;
                // The list needs a single element type, so each widget is cast to the common base
                // QWidget.
                for (const QWidget *widget : {static_cast<const QWidget *>(w.ReadOut), static_cast<const QWidget *>(w.Gauge),
                                              static_cast<const QWidget *>(w.Sliding), static_cast<const QWidget *>(w.Digits),
                                              static_cast<const QWidget *>(w.LedBar), static_cast<const QWidget *>(w.Linear)})
                    if (!widget->isEnabled())
                        return false;
            }
            return true;
        };
        // Each meter shows no value: "-", at rest, greyed, "-" in the report.
        const auto expectNoValue = [&](const char *when) {
            SCOPED_TRACE(when);
            QCoreApplication::processEvents();
            const TMonitorReportData report = moni->ReportData();
            for (int n = 1; n <= 4; ++n) {
                SCOPED_TRACE(n);
                const TMeterWidgets &w = m[std::size_t(n)];
                EXPECT_EQ(w.ReadOut->Text(), QStringLiteral("-"));
                EXPECT_EQ(w.Gauge->Model().ValueText(), QStringLiteral("-"));
                // The gauge rests at 0 but its text is "-". Both are checked because a position of
                // 0 alone could also be a true reading of 0 Hz.
                EXPECT_EQ(w.Gauge->Value(), 0.0) << "the needle rests";
                EXPECT_EQ(w.Digits->Model().Text(), QStringLiteral("-----"));
                EXPECT_EQ(w.Digits->Model().DisplayText(), QStringLiteral("-----"));
                EXPECT_EQ(w.Sliding->Position(), 0.0);
                EXPECT_EQ(w.LedBar->Position(), 0.0);
                EXPECT_EQ(w.Linear->Position(), 0.0);
                for (const QWidget *widget : {static_cast<const QWidget *>(w.ReadOut), static_cast<const QWidget *>(w.Gauge),
                                              static_cast<const QWidget *>(w.Sliding), static_cast<const QWidget *>(w.Digits),
                                              static_cast<const QWidget *>(w.LedBar), static_cast<const QWidget *>(w.Linear)})
                    EXPECT_FALSE(widget->isEnabled()) << "greyed: " << qPrintable(widget->metaObject()->className());
                EXPECT_EQ(report.Value[std::size_t(n)], QStringLiteral("-"));
            }
        };
        expectNoValue("at the first opening, before anything was read");
        if (c.silent) {
            // Once every meter shows 30 Hz the drive falls silent; the loop ends by itself.
            bool silent = false;
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // The simulator is suspended once only. The flag takes the result of suspend(), so
                // a failed attempt is repeated at the next tick, and the ASSERT further down fails
                // if none succeeded.
                if (!silent && showThirty())
                    silent = sim->suspend();
            });
            watch.start();
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, [&] { moni->STOPBClick(); });
            // The guard presses "Monitor Off" after 15 s so that a loop that does not end cannot
            // hang the test. A single-shot timer is inactive once it has fired, so finding it
            // active afterwards proves that the loop ended without it.
            guard.start(15000);
            moni->StartBClick();
            ASSERT_TRUE(silent);
            EXPECT_TRUE(guard.isActive()) << "the loop ended by itself";
        } else {
            ASSERT_TRUE(RunUntil(showThirty));
        }
        expectNoValue("after the loop ended");
        qd70test::SaveWindowShot(*moni, c.silent ? QStringLiteral("monitor-drive-silent")
                                                 : QStringLiteral("monitor-off"));
        if (c.silent) {
            // The simulator was suspended and not stopped, so the drive goes on answering over the
            // same link with its run command still in force, and "Monitor On" can read 30 Hz
            // again.
            ASSERT_TRUE(sim->resume());
        }
        EXPECT_TRUE(RunUntil(showThirty)) << "read again";
        // The same order as in TearDown(), needed here because the second case connects to a new
        // simulator. The prompt is cleared as well, so messages of the first case do not remain in
        // its record.
        moni.reset();
        setup->Close_Communications();
        setup.reset();
        sim.reset();
        prompt.Clear();
    }
}

TEST_F(MonitorPanel, StoppedSimulatorEndsTheLoop)
{
    Connect();
    OpenPanel();
    Select(1, "OtpFrq");
    bool stopped = false;
    // The timer is set before StartBClick(), which does not return while the loop runs; it fires
    // from the events that the loop handles.
    QTimer::singleShot(300, [&] {
        sim->stop();
        stopped = true;
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { moni->STOPBClick(); });
    guard.start(15000);
    moni->StartBClick();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(guard.isActive()) << "the loop ended by itself";
    EXPECT_FALSE(MonitorLoopRunning);
    EXPECT_TRUE(moni->MonSig[1]->isEnabled());
    // The message comes only when the link went offline meanwhile.
    EXPECT_EQ(prompt.Texts().contains(QStringLiteral("Communication has been lost.")), !Online);
    // The status line says why the loop ended.
    EXPECT_EQ(moni->StatusPanel2->text(), Online ? QStringLiteral(" STATUS: OFF, NO RESPONSE FROM DRIVE (Click start button to retry)")
                                                 : QStringLiteral(" STATUS: OFF, NO RESPONSE FROM DRIVE"));
}

TEST_F(MonitorPanel, SilentDriveStopsBeforePollingWithItsMessage)
{
    Connect();
    OpenPanel();
    Select(1, "OtpFrq");
    // Stopped before "Monitor On", so the failure comes up while the run is being prepared. This
    // leads to a message with a hint to retry, where the loss of a drive during polling is
    // reported in the status line. The selectors must be free again afterwards.
    sim->stop();
    moni->StartBClick();
    EXPECT_FALSE(MonitorLoopRunning);
    EXPECT_TRUE(prompt.Texts().contains(
        QStringLiteral("Communication failed, monitor function stopped!, Press Start to Retry.")));
    EXPECT_TRUE(moni->MonSig[1]->isEnabled());
    EXPECT_FALSE(moni->DigitalOperator1->isEnabled());
}

TEST_F(MonitorPanel, KeypadTurnsRepeatTheMeterAndSkipNone)
{
    ConnectNetwork();
    OpenPanel();
    moni->Node[1]->setCurrentIndex(0);
    moni->Node[2]->setCurrentIndex(1);
    Select(1, "OtpFrq");
    Select(2, "OtpFrq");

    // A keypad stand-in that holds every second turn for a while before giving it back.
    int exchanges = 0;
    QTimer keypadTimer;
    keypadTimer.setInterval(3);
    QObject::connect(&keypadTimer, &QTimer::timeout, [&] {
        if (TurnTaking_KeypadMayExchange()) {
            ++exchanges;
            TurnTaking_KeypadExchangeDone();
        }
    });
    // The hooks take the place of the keypad window. This one has to set KeypadOpen itself, as the
    // window would, and the hooks refer to local variables of this test, so the keypad is closed
    // before the test returns.
    Keypad_Hooks().ShowModeless = [&] {
        KeypadOpen = true;
        keypadTimer.start();
    };
    Keypad_Hooks().Close = [&] {
        // The timer stops before the turns are told that the keypad is gone, so no tick asks for a
        // turn after that.
        keypadTimer.stop();
        TurnTaking_KeypadClosed();
    };
    Prg_L28 = false; // no keypad warning: the bus is the subject here
    DigitalOperator1Click(false, moni->MonitorKeypadRequest);
    Prg_L28 = true;
    ASSERT_TRUE(KeypadOpen);

    const qsizetype before = requestsIn(sim->log()).size();
    ASSERT_TRUE(RunUntil([&] { return exchanges > 30; }));
    // Only meters 1 and 2 have a signal, so the base values take 2 x 3 = 6 requests.
    QStringList polled = requestsIn(sim->log()).mid(before).mid(6); // after the base values
    ASSERT_GT(polled.size(), 6);
    // Even entries belong to drive 1 and odd ones to drive 2. A turn lost to the keypad would
    // shift this pattern, as would a meter read twice.
    for (qsizetype i = 0; i < polled.size(); ++i)
        EXPECT_EQ(polled[i], i % 2 == 0 ? QStringLiteral("1:03 25 23 00 05") : QStringLiteral("2:03 25 23 00 05"))
            << "request " << i << ": the meters keep their order whatever the keypad took";
    // Between n requests lie n - 1 gaps, each with at least one keypad turn: 31 requests need 30
    // exchanges or more.
    EXPECT_GE(exchanges, polled.size() - 1) << "one keypad turn between steps";
    HideKeypad();
}

TEST_F(MonitorPanel, MonitorOnWhileAStoppedLoopUnwindsStartsNoSecondLoop)
{
    Connect();
    OpenPanel();
    Select(1, "OtpFrq");
    int starts = 0;
    // Stop and start both run inside an event that the first loop is handling, so the outer
    // StartBClick() is still on the stack. The count of 1 shows that the inner start came back,
    // and the checks after it show that no loop was left running.
    QTimer::singleShot(200, [&] {
        moni->STOPBClick();
        moni->StartBClick(); // the first loop has not returned yet
        ++starts;
    });
    moni->StartBClick();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(MonitorLoopRunning);
    EXPECT_FALSE(moni->LoopActive());
}

TEST_F(MonitorPanel, ClosingTheWindowEndsTheLoop)
{
    Connect();
    OpenPanel();
    Select(1, "OtpFrq");
    // The window is closed from within its own loop. StartBClick() then has to return by itself,
    // with MonitorAbort set as the sign that the close ended it.
    QTimer::singleShot(200, [&] { moni->ExitButtonClick(); });
    moni->StartBClick();
    EXPECT_FALSE(MonitorLoopRunning);
    EXPECT_TRUE(moni->MonitorAbort);
    EXPECT_FALSE(moni->isVisible());
}

TEST_F(MonitorPanel, OfflineMonitorOnExplainsAndDemoAnimatesTheMeters)
{
    OfflineWindowMode = true;
    OpenPanel();
    moni->StartBClick();
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_TRUE(prompt.Records[0].Text.startsWith(QStringLiteral("You are currently OFFLINE")));
    EXPECT_TRUE(moni->DemoMode->isEnabled());

    moni->DemoModeClick();
    EXPECT_TRUE(moni->MonitorDemoRunning);
    // The meters show the signals of the demo roles; a role no signal plays leaves "no signal".
    for (int n = 1; n <= 4; ++n) {
        // The four roles follow one another in the enumeration, so meter 3 takes deiDemoMode1 + 2.
        // A role without a signal has an item of 0 or less, and its meter then shows item 1, which
        // is "no signal".
        const int item = DependencyIndexToItem[std::size_t(deiDemoMode1 + n - 1)];
        EXPECT_EQ(moni->GetNum(n), item > 0 ? item : 1) << n;
    }
    QElapsedTimer clock;
    clock.start();
    // The demo runs from a timer and does not block as "Monitor On" does, so the test has to
    // handle events itself, for 3 s at most. A second point on the chart of meter 3 shows that the
    // demo has come round to this meter again.
    while (clock.elapsed() < 3000 && moni->Meters[3].Chart->Model().Points(0).size() < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_GE(moni->Meters[3].Chart->Model().Points(0).size(), 2u) << "the demo steps through the meters";
    EXPECT_NE(moni->Meters[1].Gauge->Value(), 0);
    EXPECT_FALSE(moni->MonSig[1]->isEnabled());
    // The status text is refreshed by this timer's handler. Calling it directly saves waiting for
    // the next tick.
    moni->Timer1Timer();
    EXPECT_EQ(moni->StatusPanel2->text(), QStringLiteral(" STATUS: DEMO RUNNING"));

    moni->STOPBClick();
    EXPECT_FALSE(moni->DemoTimer->isActive());
    EXPECT_TRUE(moni->MonSig[1]->isEnabled());
    moni->Timer1Timer();
    EXPECT_EQ(moni->StatusPanel2->text(), QStringLiteral(" STATUS: OFF"));
}

TEST_F(MonitorPanel, ShowCorrectsStoredSettings)
{
    auto &store = TRegistryStore::Instance();
    const QString key = QStringLiteral("SOFTWARE\\KOVA\\QD70\\MON\\SETTINGS\\MENU");
    struct Case
    {
        const char *name;
        const char *stored; // nullptr: missing
        // Points to the start of the settings array, and the meter's number is used as the index
        // into it; entry 0 is not used by a meter.
        std::int32_t *setting;
        int meter;
        std::int32_t kept;
        const char *written; // nullptr: left as stored
    };
    // A kind outside 0 to 4 becomes 0, while a colour or time span is limited to the nearest end:
    // 9 becomes 4, 40 becomes 26 and -3 becomes 0. The LED colour also allows -1. Text that is no
    // number counts as 0 but stays in the registry as it is, and a missing entry keeps 2 without
    // being written.
    const Case cases[] = {
        {"MONITORMTR1", "7", MeterKind.data(), 1, 0, "0"},
        {"MONITORMTR2", "-1", MeterKind.data(), 2, 0, "0"},
        {"MONITORMTR3", "abc", MeterKind.data(), 3, 0, "abc"},
        {"MONITORMTR4", "4", MeterKind.data(), 4, 4, "4"},
        {"MONITORLEDC1", "9", MeterLedColour.data(), 1, 4, "4"},
        {"MONITORLEDC2", "-1", MeterLedColour.data(), 2, -1, "-1"},
        {"MONITORintTB1", "40", MeterTimeSpan.data(), 1, 26, "26"},
        {"MONITORintTB2", "-3", MeterTimeSpan.data(), 2, 0, "0"},
        {"MONITORintTB3", nullptr, MeterTimeSpan.data(), 3, 2, nullptr},
        {"MONITORSIGC1", "5", MeterTrendColour.data(), 1, 4, "4"},
        {"MONITORSIGC2", "3", MeterTrendColour.data(), 2, 3, "3"},
    };
    // Entries are written before the panel opens, since the correction happens at the show. The
    // case with a null pointer is left out so that its name is really missing.
    for (const Case &c : cases)
        if (c.stored)
            store.WriteString(TRegistryRoot::CurrentUser, key, QString::fromLatin1(c.name), QString::fromLatin1(c.stored));
    OpenPanel();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.setting[c.meter], c.kept);
        const auto written = store.ReadString(TRegistryRoot::CurrentUser, key, QString::fromLatin1(c.name));
        if (c.written)
            EXPECT_EQ(written.value_or(QString()), QString::fromLatin1(c.written));
        else
            EXPECT_FALSE(written.has_value());
    }
    EXPECT_TRUE(moni->Meters[4].Linear->isVisible()) << "the stored kind is applied";
    EXPECT_EQ(moni->Meters[2].Digits->OnColor(), QColor(Qt::green)) << "LED colour -1 shows lime";
}

TEST_F(MonitorPanel, TypeThenCancelStillStoresTheMetersSettings)
{
    OpenPanel();
    // Changed in memory only, so the values found in the registry later can only have been written
    // by MonitorSetup().
    MeterKind[2] = 1;
    MeterTrendColour[2] = 3;
    TSetMoni dialog;
    // MonitorSetup() reaches the dialog through this global. It points to a local object here and
    // is set back to null after each use, so it does not outlive the dialog.
    SetMoni = &dialog;
    // MonitorSetup() returns only when the dialog is closed, so the clicks are queued first and
    // run once the dialog handles events.
    QTimer::singleShot(0, [&] {
        // This button stands for kind 4, as the second half of the test shows. Kind 1 after the
        // cancel therefore proves that the choice was dropped, although the settings were stored.
        dialog.LN1S->setChecked(true); // a choice, then Cancel
        dialog.BitBtn1Click();
    });
    moni->MonitorSetup(2);
    SetMoni = nullptr;
    EXPECT_EQ(MeterKind[2], 1);
    auto &store = TRegistryStore::Instance();
    const QString key = QStringLiteral("SOFTWARE\\KOVA\\QD70\\MON\\SETTINGS\\MENU");
    EXPECT_EQ(store.ReadString(TRegistryRoot::CurrentUser, key, "MONITORMTR2").value_or(""), QStringLiteral("1"));
    EXPECT_EQ(store.ReadString(TRegistryRoot::CurrentUser, key, "MONITORSIGC2").value_or(""), QStringLiteral("3"));
    EXPECT_EQ(store.ReadString(TRegistryRoot::CurrentUser, key, "MONITORintTB2").value_or(""), QStringLiteral("2"));
    EXPECT_TRUE(moni->Meters[2].Sliding->isVisible());

    // Accept takes the dialog's choices.
    QTimer::singleShot(0, [&] {
        dialog.LN1S->setChecked(true);
        dialog.TIMEBASE->setCurrentIndex(10);
        dialog.SpeedButton1Click();
    });
    SetMoni = &dialog;
    moni->MonitorSetup(2);
    SetMoni = nullptr;
    EXPECT_EQ(MeterKind[2], 4);
    EXPECT_EQ(MeterTimeSpan[2], 10);
    EXPECT_TRUE(moni->Meters[2].Linear->isVisible());
    EXPECT_EQ(moni->Meters[2].Chart->XAxisTitle(), QStringLiteral("Time Span: 1 min"));
}

TEST_F(MonitorPanel, SetUpFileRestoresSignalsAndKindsWithoutTheDialog)
{
    OpenPanel();
    Select(1, "OtpFrq");
    Select(3, "OtpCur");
    MeterKind = {0, 2, 0, 3, 4};
    QTemporaryDir dir;
    // The function replaces the file dialog and returns a name without an extension. Saving adds
    // ".QDM" without a message, which is why the prompt must have no records at the end.
    moni->SaveSetupDialog = [&](const QString &) { return dir.filePath(QStringLiteral("panel")); };
    moni->Savesetup1Click();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("panel.QDM"))));

    // Change everything, then open the file again.
    moni->MonSig[1]->setCurrentIndex(0);
    moni->MonSig[3]->setCurrentIndex(0);
    // The signals and kinds now differ from the saved ones, so the checks below can pass only if
    // the file brought them back.
    MeterKind = {0, 0, 0, 0, 0};
    bool dialogShown = false;
    TSetMoni dialog;
    SetMoni = &dialog;
    // A dialog that had been opened would emit this signal on closing, so the flag stays false
    // only when loading applied the kinds without asking.
    QObject::connect(&dialog, &QDialog::finished, [&] { dialogShown = true; });
    moni->OpenSetupDialog = [&] { return dir.filePath(QStringLiteral("panel.QDM")); };
    moni->Loadsetup1Click();
    SetMoni = nullptr;
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(moni->GetNum(1), signalBySaveId("OtpFrq"));
    EXPECT_EQ(moni->GetNum(3), signalBySaveId("OtpCur"));
    EXPECT_EQ(MeterKind, (std::array<std::int32_t, 5>{0, 2, 0, 3, 4}));
    EXPECT_TRUE(moni->Meters[1].LedPanel->isVisible());
    EXPECT_TRUE(moni->Meters[4].Linear->isVisible());
    EXPECT_TRUE(ShowMeterDialog);
    EXPECT_TRUE(prompt.Records.isEmpty()) << prompt.Texts().join('|').toStdString();
}

TEST_F(MonitorPanel, SaveAsksOnceToReplaceTheMonitorFileNeverTheProject)
{
    OpenPanel();
    Select(1, "OtpFrq");
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("pump1.QD70Proj"));
    const QString monitorFile = dir.filePath(QStringLiteral("pump1.QDM"));
    for (const QString &name : {project, monitorFile}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before");
    }
    // resetPanelState() does not cover this global, so the test puts it back itself. No ASSERT
    // stands between the change and the restore that could leave the function early.
    const QString savedProject = ProjectFileName;
    ProjectFileName = project; // proposed by the dialog
    // The panel's own dialog function is copied before it is replaced. The replacement calls the
    // copy; calling SaveSetupDialog there would call itself without end.
    const auto dialog = moni->SaveSetupDialog;
    qd70test::FileDialogRun run;
    moni->SaveSetupDialog = [&](const QString &proposed) {
        run = qd70test::AnswerFileDialog([&] { return dialog(proposed); });
        return run.Result;
    };
    // The answers are used in the order of the questions: Ok for the changed extension, then Yes
    // for replacing the monitor file.
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::Yes});
    moni->Savesetup1Click();
    ProjectFileName = savedProject;

    EXPECT_EQ(QFileInfo(run.Result).fileName(), QStringLiteral("pump1.QD70Proj"));
    // The file dialog itself must not ask about overwriting. It sees the project's name, while the
    // file to be replaced is the one with the corrected extension, so only the panel can put the
    // right question.
    EXPECT_EQ(run.DialogBoxes, QStringList{}) << "the dialog asked: " << qPrintable(run.DialogBoxes.join('|'));
    EXPECT_EQ(prompt.Texts(),
              (QStringList{QStringLiteral("The Extension specified does not match the monitor panel's file extension, "
                                          "the program will automatically update the specified extension to the "
                                          "correct extension."),
                           monitorFile + QStringLiteral(" already exists!\rDo you want to replace it?")}))
        << qPrintable(prompt.Texts().join('|'));
    QFile projectFile(project);
    ASSERT_TRUE(projectFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(projectFile.readAll(), QByteArray("before"));
    QFile written(monitorFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_NE(written.readAll(), QByteArray("before"));
}

TEST_F(MonitorPanel, ASetUpFileWithAnUnknownSignalOrKindChangesNoMeter)
{
    // The file is checked whole before anything of it is applied: a bad
    // entry of one meter leaves every meter's signal and kind as they were.
    OpenPanel();
    Select(1, "OtpCur");
    Select(2, "OtpCur");
    // Saved with kind 1 and one signal, while the panel later holds kind 2 and another signal. If
    // any part of a bad file were applied, it would show as a difference.
    MeterKind = {0, 1, 1, 1, 1};
    QTemporaryDir dir;
    moni->SaveSetupDialog = [&](const QString &) { return dir.filePath(QStringLiteral("panel")); };
    moni->Savesetup1Click();
    QFile file(dir.filePath(QStringLiteral("panel.QDM")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    const struct
    {
        const char *what;
        QByteArray from, to;
    } cases[] = {
        {"unknown signal of meter 2", "S2=OtpCur", "S2=OtpCurX"},
        {"kind 99 of meter 1", "M1= 1", "M1=99"},
    };
    Select(1, "OtpFrq");
    Select(2, "OtpFrq");
    MeterKind = {0, 2, 2, 2, 2};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this check a changed file format would let the replacement find nothing, and the
        // file would load as a good one.
        ASSERT_TRUE(written.contains(c.from));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // replace() works in place, so it is given a copy. The original text stays whole, and each
        // case has just its own bad entry.
        file.write(QByteArray(written).replace(c.from, c.to));
        file.close();
        prompt.Clear();
        moni->OpenSetupDialog = [&] { return file.fileName(); };
        moni->Loadsetup1Click();
        ASSERT_EQ(prompt.Texts().size(), 1);
        EXPECT_TRUE(prompt.Texts()[0].startsWith(QStringLiteral("Error in line : "))) << qPrintable(prompt.Texts()[0]);
        EXPECT_EQ(moni->GetNum(1), signalBySaveId("OtpFrq"));
        EXPECT_EQ(moni->GetNum(2), signalBySaveId("OtpFrq"));
        EXPECT_EQ(MeterKind, (std::array<std::int32_t, 5>{0, 2, 2, 2, 2}));
    }
}

} // namespace
