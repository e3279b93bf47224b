// The trend recorder's live side: the channel table and its bus economy,
// the percentage of a value, the refusals of a start, and the loop against
// the drive simulator (requests per cycle, a recording while the drive
// ramps, the trigger gate, sharing the bus with the keypad).
#include "trendfixture.h"

#include "comm/serialsetup.h"
#include "panels/turntaking.h"
#include "support/driveitems.h"
#include "support/drivesim_launcher.h"
#include "support/simlink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <memory>

using namespace trendtest;

namespace {

using qd70test::V;

struct SimRead
{
    int Unit = 0;
    int First = 0;
    int Count = 0;
    bool operator==(const SimRead &) const = default;
};

void PrintTo(const SimRead &r, std::ostream *os)
{
    *os << "{unit " << r.Unit << ", 0x" << std::hex << r.First << std::dec << "+" << r.Count << "}";
}

// Function 03 requests of the simulator's log.
std::vector<SimRead> readsInLog(const QString &log)
{
    static const QRegularExpression request(
        QStringLiteral("request to (\\d+), function 3, \\d+ bytes, registers 0x([0-9A-F]{4})\\+(\\d+)"));
    std::vector<SimRead> reads;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = request.match(line);
        if (m.hasMatch())
            reads.push_back({m.captured(1).toInt(), static_cast<int>(m.captured(2).toUInt(nullptr, 16)),
                             m.captured(3).toInt()});
    }
    return reads;
}

int firstRegisterOf(int block)
{
    return Osc_Item(SignalList, SignalGroupTable[static_cast<std::size_t>(block)].First)->PRMADDR;
}

class TrendChannelTest : public TrendTest
{
protected:
    void onNode(int slot, int node)
    {
        host.Slots[static_cast<std::size_t>(slot)].NodeText = QStringLiteral("Node %1").arg(node, 3, 10, QLatin1Char('0'));
    }
};

// A block g of the signal read blocks as the bit of a mask.
std::uint16_t bit(int g)
{
    return static_cast<std::uint16_t>(1u << g);
}

int blockOf(int signal)
{
    for (int g = 1; g <= 8; ++g)
        if (SignalGroupTable[static_cast<std::size_t>(g)].First <= signal
            && signal <= SignalGroupTable[static_cast<std::size_t>(g)].Last)
            return g;
    return 0;
}

// ---- Without a drive ---------------------------------------------------------------------------

TEST(TrendPercentage, OfTheSignalsRange)
{
    struct Case
    {
        double value, maximum, minimum;
        Currency percent;
    };
    const Case cases[] = {
        {12.4, 100, -100, V(12)},    // symmetric range: whole percents of the maximum
        {-50.6, 100, -100, V(-51)},
        {12.5, 100, -100, V(12)},    // ties to even
        {13.5, 100, -100, V(14)},
        {25, 60, 0, V(41.6667)},     // 100 x value / 60, four decimals
        {30, 60, 20, V(75)},         // 100 x value / 40: the minimum is not subtracted from the value
        {72, 60, 0, V(120)},
        {5, 0, 0, 0},                // no range
        {5, 7, 7, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Oscil_PercentOf(V(c.value), V(c.maximum), V(c.minimum)), c.percent)
            << c.value << " of " << c.minimum << ".." << c.maximum;
}

TEST(TrendNodeText, DigitsSixToEightNameTheNode)
{
    EXPECT_EQ(Oscil_NodeOfSelectorText(QStringLiteral("Node 017")), 17);
    EXPECT_EQ(Oscil_NodeOfSelectorText(QStringLiteral("Node 254")), 254);
    EXPECT_EQ(Oscil_NodeOfSelectorText(QStringLiteral("No Network")), 0);
    EXPECT_EQ(Oscil_NodeOfSelectorText(QString()), 0);
}

TEST_F(TrendChannelTest, TheLowestSlotOfANodeReadsTheBlocksOfAllItsSlots)
{
    host.MultiDrop = true;
    setSlot(1, QStringLiteral("OtpFrq"));
    setSlot(2, QStringLiteral("AnaAin1"));
    setSlot(3, QStringLiteral("OtpFrq"));
    setSlot(5, QStringLiteral("TrmS1"));
    onNode(1, 3);
    onNode(2, 3);
    onNode(3, 7);
    onNode(5, 3);
    onNode(6, 7); // no signal: takes no part
    Oscil_BuildChannelTable();

    const int frequencyBlock = blockOf(signalOf(QStringLiteral("OtpFrq")));
    const int analogBlock = blockOf(signalOf(QStringLiteral("AnaAin1")));
    const int terminalBlock = blockOf(signalOf(QStringLiteral("TrmS1")));
    ASSERT_NE(frequencyBlock, analogBlock);
    struct Expect
    {
        bool enabled;
        int node, leader;
        std::uint16_t mask;
    };
    const Expect expected[7] = {{},
                                {true, 3, 1, std::uint16_t(bit(frequencyBlock) | bit(analogBlock) | bit(terminalBlock))},
                                {true, 3, 1, 0},
                                {true, 7, 3, bit(frequencyBlock)},
                                {false, 0, 4, 0},
                                {true, 3, 1, 0},
                                {false, 7, 6, 0}};
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const TTrendChannel &c = TrendChannels[static_cast<std::size_t>(n)];
        const Expect &e = expected[n];
        EXPECT_EQ(c.Enabled, e.enabled) << n;
        EXPECT_EQ(c.Leader, e.leader) << n;
        EXPECT_EQ(c.Mask, e.mask) << n;
        if (e.enabled) {
            EXPECT_EQ(c.Node, e.node) << n;
        }
    }
}

TEST_F(TrendChannelTest, AStartIsRefusedWithTheReasonAndNothingRuns)
{
    struct Case
    {
        const char *what;
        bool online, multiDrop, scanned, playbackOnly, selected;
        int triggerChannel;
        QString message;
    };
    const Case cases[] = {
        {"offline", false, false, false, false, true, 0,
         "You are currently OFFLINE, in order to use the trend recorder real-time you must first establish "
         "communication with the unit.\rSelect the \"Go Online\" option from the main window to establish "
         "communication."},
        {"network not scanned", true, true, false, false, true, 0, "Please scan network first!"},
        {"playback only", true, false, false, true, true, 0, "Option not active, playback mode only!"},
        {"no signal", true, false, false, false, false, 0,
         "No trend signals selected, please use dropdown boxes below to select signals."},
    };
    for (const Case &c : cases) {
        prompt.Clear();
        Online = c.online;
        host.MultiDrop = c.multiDrop;
        NetworkScanned = c.scanned;
        TrendPlaybackOnly = c.playbackOnly;
        host.Slots[1].ItemIndex = 0;
        if (c.selected)
            setSlot(1, QStringLiteral("OtpFrq"));
        Oscil_StartTrend();
        EXPECT_FALSE(TrenderActive) << c.what;
        EXPECT_FALSE(TrendLoopRunning) << c.what;
        EXPECT_EQ(prompt.Texts(), QStringList{c.message}) << c.what;
    }
    Online = false;
    NetworkScanned = false;
    TrendPlaybackOnly = false;
}

// ---- Against the drive simulator ------------------------------------------------------------------

class TrendLoopTest : public TrendTest
{
protected:
    void TearDown() override
    {
        Oscil_LoopStepHook() = nullptr;
        qd70test::CloseSimulatorLink(setup, sim);
        NetworkScanned = false;
        KeypadOpen = false;
        BusToken = 1;
        Keypad_Hooks() = TKeypadHooks{};
        TrendTest::TearDown();
    }

    // The simulated drive(s) and the program online with them over Modbus TCP.
    void connect(const QStringList &extra = {}, int responseTimeout = 50)
    {
        // The real clock: the loop's times and the drive's ramp go together.
        Oscil_Clock() = [] { return QDateTime::currentDateTime(); };
        sim = std::make_unique<qd70test::DriveSimulator>(qd70test::DriveSimulator::Medium::Tcp,
                                                         qd70test::SimulatedDriveArguments() + QStringList{"--verbose"}
                                                             + extra);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        setup = std::make_unique<TSerialSetup>();
        setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
        setup->IpAddr->setText(QStringLiteral("127.0.0.1"));
        setup->FixedPort502->setText(QString::number(sim->port()));
        setup->Transmit_Delay_Ip->setText(QStringLiteral("0"));
        setup->Response_Delay_Ip->setText(QString::number(responseTimeout));
        setup->open_communications();
        ASSERT_TRUE(Online);
        SerialSetup = setup.get();
    }

    // Runs the loop until it has made the full cycles, then stops it as "Trender Off" does.
    void runCycles(int cycles)
    {
        Oscil_LoopStepHook() = [cycles] {
            if (TrendLoopStatistics.Cycles >= cycles)
                Oscil_StopTrend();
        };
        Oscil_StartTrend();
        Oscil_LoopStepHook() = nullptr;
    }

    // Runs the loop for a while (the real clock), then "Trender Off".
    void runFor(int ms)
    {
        QTimer::singleShot(ms, [] { Oscil_StopTrend(); });
        Oscil_StartTrend();
    }

    // The drive runs towards the frequency (Hz), accelerating and decelerating
    // over the time (s) for the full range.
    void runDrive(int node, double hz, double rampSeconds)
    {
        const std::uint16_t ramp = static_cast<std::uint16_t>(rampSeconds * 10);
        ASSERT_TRUE(setup->WriteMultipleRegisters(static_cast<std::uint8_t>(node), 0x000E,
                                                  std::vector<std::uint16_t>{ramp, ramp}));
        ASSERT_TRUE(setup->WriteMultipleRegisters(static_cast<std::uint8_t>(node), 0x2502,
                                                  std::vector<std::uint16_t>{static_cast<std::uint16_t>(hz * 100)}));
        ASSERT_TRUE(setup->WriteMultipleRegisters(static_cast<std::uint8_t>(node), 0x2501,
                                                  std::vector<std::uint16_t>{1}));
    }

    // The signal block reads of the loop (the start's base-value reads left out).
    std::vector<SimRead> blockReads()
    {
        std::vector<SimRead> out;
        for (const SimRead &r : readsInLog(sim->log()))
            for (int g = 1; g <= 8; ++g)
                if (SignalGroupTable[static_cast<std::size_t>(g)].First > 0 && r.First == firstRegisterOf(g))
                    out.push_back(r);
        return out;
    }

    std::vector<TTrendCsvRecord> ring() const
    {
        std::vector<TTrendCsvRecord> out;
        TrendCsvRing.ForEach([&](const TTrendCsvRecord &r) { out.push_back(r); });
        return out;
    }

    std::unique_ptr<qd70test::DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
};

TEST_F(TrendLoopTest, OneReadPerNodeAndBlockInEachCycle)
{
    struct Case
    {
        const char *what;
        bool multiDrop;
        // slot, signal, node
        std::vector<std::tuple<int, const char *, int>> members;
    };
    const Case cases[] = {
        {"three slots, one drive", false, {{1, "OtpFrq", 1}, {2, "OtpCur", 1}, {4, "AnaAin1", 1}}},
        {"the same signal on two nodes", true, {{1, "OtpFrq", 1}, {2, "OtpFrq", 2}, {3, "AnaAin1", 2}}},
    };
    connect({"--address", "1,2"});
    for (const Case &c : cases) {
        Oscil_InitTrendState();
        for (int n = 1; n <= TREND_SLOTS; ++n) {
            host.Slots[static_cast<std::size_t>(n)].ItemIndex = 0;
            host.Slots[static_cast<std::size_t>(n)].Signal = signalOf(QStringLiteral("NotUsd"));
        }
        host.MultiDrop = c.multiDrop;
        NetworkScanned = c.multiDrop;
        for (const auto &[slot, signal, node] : c.members) {
            setSlot(slot, QString::fromLatin1(signal));
            host.Slots[static_cast<std::size_t>(slot)].NodeText =
                QStringLiteral("Node %1").arg(node, 3, 10, QLatin1Char('0'));
        }
        const std::size_t before = blockReads().size();
        runCycles(2);
        EXPECT_FALSE(TrenderActive) << c.what;
        EXPECT_FALSE(TrendLoopRunning) << c.what;
        std::vector<SimRead> reads = blockReads();
        reads.erase(reads.begin(), reads.begin() + static_cast<std::ptrdiff_t>(before));

        // Expected per cycle: the nodes in the order of their first slots, each
        // read once with one request per block of all its slots.
        std::vector<SimRead> cycle;
        std::vector<int> nodes;
        for (const auto &[slot, signal, node] : c.members)
            if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
                nodes.push_back(node);
        for (int node : nodes) {
            std::vector<int> blocks;
            for (const auto &[slot, signal, n] : c.members)
                if (n == node)
                    blocks.push_back(blockOf(signalOf(QString::fromLatin1(signal))));
            std::sort(blocks.begin(), blocks.end());
            blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
            for (int block : blocks) {
                const TSignalGroup &g = SignalGroupTable[static_cast<std::size_t>(block)];
                const int last = Osc_Item(SignalList, g.Last)->PRMADDR;
                cycle.push_back({c.multiDrop ? node : 1, firstRegisterOf(block), last - firstRegisterOf(block) + 1});
            }
        }
        std::vector<SimRead> twoCycles = cycle;
        twoCycles.insert(twoCycles.end(), cycle.begin(), cycle.end());
        EXPECT_EQ(reads, twoCycles) << c.what;
        // One record per step, six per cycle.
        EXPECT_EQ(TrendCsvRing.Count(), 12) << c.what;
    }
}

TEST_F(TrendLoopTest, ARecordingWhileTheDriveRampsHoldsRisingValues)
{
    connect();
    runDrive(1, 60, 10); // 6 Hz per second
    setSlot(1, QStringLiteral("OtpFrq"));
    setSlot(2, QStringLiteral("OtpVlt"));
    Oscil_RecordingClick();
    ASSERT_TRUE(TrendRecording);
    runFor(5000);
    EXPECT_FALSE(TrendRecording); // "Trender Off" ends the recording
    EXPECT_FALSE(TrendFileOpen);
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join(u'|'));

    int rows = 0;
    ASSERT_TRUE(Oscil_CheckTrendFile(Oscil_TempRecordingFile(), 0, rows));
    ASSERT_GT(rows, 10);
    TrendFileRowCount = rows;
    ASSERT_TRUE(Oscil_LoadTrendFile(Oscil_TempRecordingFile()));
    const auto records = ring();
    ASSERT_EQ(static_cast<int>(records.size()), rows);
    for (std::size_t i = 1; i < records.size(); ++i)
        EXPECT_GE(records[i].Values[0], records[i - 1].Values[0]) << i;
    EXPECT_GT(records.back().Values[0] - records.front().Values[0], V(20)); // about 30 Hz in 5 s
    EXPECT_LE(records.back().Values[0], V(60));
    EXPECT_GE(records.back().Time, records.front().Time + 4 * TREND_ONE_SECOND);
}

TEST_F(TrendLoopTest, ARisingTriggerTakesDataOnlyAtOrAboveItsLevel)
{
    connect();
    runDrive(1, 60, 1); // 60 Hz per second
    setSlot(1, QStringLiteral("OtpFrq"));
    host.Options.TriggerChannel = 1;
    host.Options.TriggerLevelText = QStringLiteral("30");
    runFor(1200);
    const auto records = ring();
    ASSERT_FALSE(records.empty());
    for (const TTrendCsvRecord &r : records)
        ASSERT_GE(r.Values[0], V(30));
    EXPECT_TRUE(TriggerArmed || !TrenderActive);

    // "Single shot": from the first step at the level on, every step takes data.
    runDrive(1, 0, 1); // down again
    host.Options.SingleShot = true;
    host.Options.TriggerFalling = true;
    host.Options.TriggerLevelText = QStringLiteral("50");
    runFor(1200);
    const auto after = ring();
    ASSERT_GT(after.size(), 6u);
    EXPECT_LE(after.front().Values[0], V(50));
    EXPECT_LT(after.back().Values[0], V(10)); // and on below the level without a new test
}

TEST_F(TrendLoopTest, WhileTheKeypadHoldsTheBusTheLoopWaitsAndRecordsNothing)
{
    connect();
    setSlot(1, QStringLiteral("OtpFrq"));
    setSlot(3, QStringLiteral("OtpCur"));
    // A keypad that is open and makes one exchange (a read of its own) each
    // time it holds the turn, then hands the turn back; its timer is slow, so
    // the loop has to wait for it.
    KeypadOpen = true;
    int exchanges = 0;
    QTimer keypadTimer;
    keypadTimer.setInterval(35);
    QObject::connect(&keypadTimer, &QTimer::timeout, [&] {
        if (!TurnTaking_KeypadMayExchange())
            return;
        std::vector<std::uint16_t> word(1);
        setup->ReadHoldingRegisters(1, 0x2520, word, {kmoAutoIgnoreError});
        ++exchanges;
        TurnTaking_KeypadExchangeDone();
    });
    keypadTimer.start();
    Oscil_RecordingClick();
    runCycles(5);
    keypadTimer.stop();

    EXPECT_GE(exchanges, 4);
    EXPECT_GT(TrendLoopStatistics.Synchronizations, TrendLoopStatistics.Cycles); // it waited for the keypad
    // Every record and row comes from a cycle that read the drive.
    EXPECT_EQ(TrendCsvRing.Count(), 6 * TrendLoopStatistics.Cycles);
    int rows = 0;
    ASSERT_TRUE(Oscil_CheckTrendFile(Oscil_TempRecordingFile(), 0, rows));
    EXPECT_EQ(rows, TrendLoopStatistics.Cycles);
    EXPECT_EQ(BusToken, 2); // a stop with the keypad open leaves it the turn
}

TEST_F(TrendLoopTest, ADriveThatStopsAnsweringAddsNoRecordsOrRowsOfItsLastValues)
{
    connect({}, 5);
    setSlot(1, QStringLiteral("OtpFrq"));
    setSlot(2, QStringLiteral("OtpCur"));
    Oscil_RecordingClick();
    ASSERT_TRUE(TrendRecording);
    // Two cycles with the drive, then it is gone; the program stays online and
    // the loop goes on for two more cycles before "Trender Off".
    int stepsWithoutDrive = 0;
    Oscil_LoopStepHook() = [&] {
        if (sim) {
            if (TrendLoopStatistics.Cycles >= 2)
                sim.reset();
        } else if (++stepsWithoutDrive == 2 * TREND_SLOTS) {
            Oscil_StopTrend();
        }
    };
    Prg_L22 = true; // failures carry on without the error dialog
    Oscil_StartTrend();
    Prg_L22 = false;
    EXPECT_TRUE(Online);
    EXPECT_EQ(stepsWithoutDrive, 2 * TREND_SLOTS);
    EXPECT_EQ(TrendCsvRing.Count(), 2 * TREND_SLOTS);
    int rows = 0;
    ASSERT_TRUE(Oscil_CheckTrendFile(Oscil_TempRecordingFile(), 0, rows));
    EXPECT_EQ(rows, 2);
}

TEST_F(TrendLoopTest, AFailedBaseValueReadStopsBeforePolling)
{
    connect({"--silent", "1"}, 5);
    setSlot(1, QStringLiteral("OtpFrq"));
    Prg_L22 = true; // failures carry on without the error dialog
    Oscil_StartTrend();
    Prg_L22 = false;
    EXPECT_FALSE(TrenderActive);
    EXPECT_FALSE(TrendLoopRunning);
    EXPECT_EQ(prompt.Texts(),
              QStringList{QStringLiteral("Communication failed, Trend recorder stopped!, Press Start to Retry.")});
    EXPECT_TRUE(blockReads().empty());
}

TEST_F(TrendLoopTest, TheLongTermWindowGatesTheRun)
{
    connect();
    setSlot(1, QStringLiteral("OtpFrq"));
    host.Options.LongTermEnabled = true;
    const TDateTime now = Oscil_DateTimeOf(QDateTime::currentDateTime());
    struct Case
    {
        const char *what;
        int mode;
        TDateTime start, stop;
        bool takesData;
    };
    const Case cases[] = {
        {"starts in an hour", 1, now + 1.0 / 24, 0, false},
        {"started a minute ago", 1, now - 1.0 / 1440, 0, true},
        {"window around now", 2, now - 1.0 / 1440, now + 1.0 / 24, true},
        {"window over", 2, now - 2.0 / 24, now - 1.0 / 24, false},
        {"stop before start: no window", 2, now + 1.0 / 24, now - 1.0 / 24, true},
    };
    for (const Case &c : cases) {
        host.Options.LongTermMode = c.mode;
        host.Options.LongTermStart = c.start;
        host.Options.LongTermStop = c.stop;
        runCycles(3);
        EXPECT_EQ(TrendCsvRing.Count() > 0, c.takesData) << c.what;
        EXPECT_EQ(TrendChart.Count() > 0, c.takesData) << c.what;
    }
}

TEST_F(TrendLoopTest, TheLoopNeverReentersAndTellsTheWindowWhenItHasUnwound)
{
    struct Host : TTrendHost
    {
        void LoopEnded() override
        {
            ++Ended;
            RunningAtEnd = TrendLoopRunning;
        }
        int Ended = 0;
        bool RunningAtEnd = true;
    } window;
    window.Slots = host.Slots;
    Oscil_InstallHost(&window);
    connect();
    TTrendSlotSetup &slot = window.Slots[1];
    slot.Signal = signalOf(QStringLiteral("OtpFrq"));
    slot.ItemIndex = slot.Signal;
    int starts = 0;
    Oscil_LoopStepHook() = [&] {
        // "Trender On" clicked again while the loop pumps messages.
        ++starts;
        Oscil_StartTrend();
        if (TrendLoopStatistics.Cycles >= 2)
            Oscil_StopTrend();
    };
    Oscil_StartTrend();
    Oscil_LoopStepHook() = nullptr;
    EXPECT_GE(starts, 12);
    EXPECT_EQ(window.Ended, 1);
    EXPECT_FALSE(window.RunningAtEnd);
    EXPECT_EQ(TrendLoopStatistics.Cycles, 2);
    Oscil_InstallHost(&host);
}

} // namespace
