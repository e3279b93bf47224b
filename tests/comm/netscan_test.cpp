// The network scan against the drive simulator serving several node
// addresses, and the node picker over the scan table.
#include "comm/netprobe.h"
#include "comm/netscan.h"
#include "comm/netwtree.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "platform/widgets/sevenseg.h"
#include "support/drivesim_launcher.h"
#include "modbuspeers.h"
#include "transmitlink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using qd70test::DriveSimulator;

namespace {

// The texts of a tree, one line per item, children indented by two blanks.
QStringList treeLines(const QTreeWidget &tree)
{
    QStringList lines;
    // A std::function rather than auto, because the lambda calls itself through the captured name.
    // Depth starts at 0 for a top-level item, so a grandchild is indented by four blanks.
    const std::function<void(const QTreeWidgetItem *, int)> walk
        = [&](const QTreeWidgetItem *item, int depth) {
              lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
              for (int i = 0; i < item->childCount(); ++i)
                  walk(item->child(i), depth + 1);
          };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return lines;
}

// Collapses runs only: 1, 1, 2, 2, 1 gives 1, 2, 1. A unit asked several times in a row counts
// once, while a scan that went back to an earlier address would still show up in the comparison.
QList<int> distinctInOrder(const QList<int> &units)
{
    QList<int> result;
    for (int unit : units)
        if (result.isEmpty() || result.last() != unit)
            result << unit;
    return result;
}

// Walks the whole table from 0 up to and including MAX_INVERTER_NETWORK, not just the range that
// was scanned, so an entry at an unexpected address also breaks the comparison. The result is in
// ascending order.
QList<int> foundNodes()
{
    QList<int> nodes;
    for (int address = 0; address <= MAX_INVERTER_NETWORK; ++address)
        if (NetworkScanTable[std::size_t(address)].NODE_ID)
            nodes << address;
    return nodes;
}

// A drive model of the simulator's default drive, a main window's network
// tree and a set-up window online with short reply time-outs.
class NetworkScan : public qd70test::DriveLinkTest
{
protected:
    // The drive tables serve the whole suite: built once before the first test and disposed of
    // after the last, when the drive variables are initialised again.
    static void SetUpTestSuite() { DriveSize_Initialize(); }
    static void TearDownTestSuite()
    {
        DriveSize_DisposeDriveTables();
        VarDrive_InitDriveVariables();
    }

    void SetUp() override
    {
        DriveLinkTest::SetUp();
        // The hooks are global, and the replacements work on this fixture's own tree. The former
        // ones are kept so that TearDown can put them back before the tree is destroyed.
        savedHooks = NetScan_MainWindowHooks();
        NetScan_MainWindowHooks() = NetScan_TreeWidgetHooks(&tree);
        NetworkScanned = false;
        NetworkScanAbort = false;
    }
    void TearDown() override
    {
        NetScan_MainWindowHooks() = savedHooks;
        DriveLinkTest::TearDown();
        sim.reset();
        // Prg_NSC, the scan table and the two flags are globals that outlive the fixture, so they
        // are reset here lest one test's limit, nodes or cancel reach the next.
        Prg_NSC = 16;
        NetScan_ClearTable();
        NetworkScanned = false;
        NetworkScanAbort = false;
    }

    // Arguments go to the simulator as they are. A failed ASSERT_TRUE leaves only this function,
    // before the link is opened; the calling test goes on.
    void Start(const QStringList &arguments)
    {
        sim = std::make_unique<DriveSimulator>(DriveSimulator::Medium::Tcp, arguments);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        OpenTcp(sim->port(), 5); // 50 ms: silent addresses pass quickly
    }

    // Runs a scan; `during` gets the window before it shows.
    void Scan(const std::function<void(TNetwScan *)> &during = {})
    {
        // Returns when the scan is over. The window still exists then, so a test can read its
        // lists until EndRun() frees it. The guard timer has the window as its context and is
        // dropped with it; it fires only if a scan hangs for 60 s, and then closes the window so
        // that the test run can go on.
        NetScan_ShowNetworkScan([&](TNetwScan *scan) {
            window = scan;
            QTimer::singleShot(60000, scan, [scan] {
                ADD_FAILURE() << "the scan window stayed open";
                scan->done(QDialog::Rejected);
            });
            // Calling an empty std::function throws, and Scan() without arguments passes one.
            if (during)
                during(scan);
        });
    }

    // The window is freed once the event loop runs again; the link ends.
    void EndRun()
    {
        // Call once after each Scan(). The window must still be alive here and gone after the
        // deferred deletes have been delivered by hand, since the test body has no event loop of
        // its own to do it. The link is closed before the simulator goes, and sentUnits is emptied
        // so that the next run's list starts from nothing.
        EXPECT_FALSE(window.isNull());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        setup->Close_Communications();
        sentUnits.clear();
        sim.reset();
    }

    std::unique_ptr<DriveSimulator> sim;
    QTreeWidget tree;
    // Turns null by itself when the window is deleted, which is how EndRun() sees that it was
    // freed.
    QPointer<TNetwScan> window;
    TNetScanMainWindowHooks savedHooks;
};

// Each case serves one node inside the limit and one just beyond it: 17 with a limit of 16, and 2
// with a limit of 1. The outer one must be neither asked nor listed.
TEST_F(NetworkScan, ProbesUpToTheHighestNodeAndRecordsWhatAnswers)
{
    struct Case
    {
        int maximumNode;
        const char *served;
        QList<int> probed;
        QList<int> found;
    };
    QList<int> oneToSixteen;
    for (int a = 1; a <= 16; ++a)
        oneToSixteen << a;
    const Case cases[] = {
        { 16, "3,17", oneToSixteen, { 3 } },
        { 1, "1,2", { 1 }, { 1 } },
    };
    // The loop does not clear the scan table itself, so the second case finds exactly node 1 only
    // if node 3 of the first run has gone from it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.served);
        Start({ "--address", c.served });
        Prg_NSC = c.maximumNode;
        QString listText;
        int listRows = 0;
        // The busy counter is raised while nodes are added.
        QList<int> busy;
        // A copy of the hook in force, which the wrapper calls so that the tree is still filled.
        // It has to be put back at the end of the pass: the wrapper refers to locals of this pass.
        const auto addNode = NetScan_MainWindowHooks().AddNetworkNode;
        NetScan_MainWindowHooks().AddNetworkNode
            = [&](const QString &line, const QStringList &children) {
                  busy << BusyCounter.load();
                  addNode(line, children);
              };
        // The checks hang on the finished signal to see the window at the moment it closes. The
        // pointer is captured by value because it is a parameter of a lambda that has long
        // returned by then; the results live in the loop body, which outlasts the scan.
        Scan([&](TNetwScan *scan) {
            // What the window shows when it ends.
            QObject::connect(scan, &QDialog::finished, scan, [&, scan] {
                listRows = scan->lstNode->count();
                // With no rows the index would be -1, and item() returns null for that.
                listText = listRows ? scan->lstNode->item(listRows - 1)->text() : QString();
                EXPECT_EQ(scan->LabelMaxNode->text(), QString::number(c.maximumNode));
                EXPECT_EQ(scan->lblFond_Valu->text(), QString::number(c.found.size()));
                // The display stays at the last address asked, while the progress bar is back at 0
                // with its maximum still at the limit.
                EXPECT_EQ(scan->NodeAddressDisplay->Value(), c.maximumNode);
                EXPECT_EQ(scan->ProgressBar1->value(), 0);
                EXPECT_EQ(scan->ProgressBar1->maximum(), c.maximumNode);
            });
        });
        EXPECT_EQ(distinctInOrder(sentUnits), c.probed);
        EXPECT_EQ(foundNodes(), c.found);
        EXPECT_TRUE(NetworkScanned);
        EXPECT_EQ(BusyCounter.load(), 0);
        EXPECT_TRUE(prompt.Records.isEmpty());
        EXPECT_TRUE(errorMessages.isEmpty());
        EXPECT_EQ(listRows, c.found.size());
        // One entry means the hook ran once, for the one node found, and its value 1 that the
        // counter was raised at that moment; after the scan it is back at 0.
        EXPECT_EQ(busy, QList<int>({ 1 }));
        NetScan_MainWindowHooks().AddNetworkNode = addNode;

        const int node = c.found.first();
        const QString label = QString::asprintf("%03d", node);
        const STAT_REC &record = NetworkScanTable[std::size_t(node)];
        // The version is held in thousandths: 1190 is shown as 1.19.
        EXPECT_EQ(record.SREV, 1190);
        EXPECT_EQ(record.STR1, "0.25HP / 0.2kW 100V");
        EXPECT_EQ(listText, "Node " + label + ": Software: 1.19");
        if (c.maximumNode == 16) {
            EXPECT_EQ(treeLines(tree),
                QStringList({ "QD70 Network", "  003 QD70: 0.25HP / 0.2kW 100V",
                    "    003: Parameters", "    003: Monitor Panel", "    003: Trend Recorder",
                    "    003: Diagnostics", "    003: Software: 1.19" }));
            EXPECT_EQ(tree.topLevelItem(0)->data(0, NetworkTree_ImageIndexRole).toInt(), 10);
            EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
        }
        EndRun();
    }
}

// The node answers, so it is recorded with its version even though no drive model matches the
// reported code 4321; only the model text is replaced.
TEST_F(NetworkScan, UnknownModelCodeIsListedAsUnknown)
{
    Start({ "--address", "2", "--report-model", "4321", "--version", "1070" });
    Prg_NSC = 2;
    Scan();
    ASSERT_EQ(foundNodes(), QList<int>({ 2 }));
    EXPECT_EQ(NetworkScanTable[2].STR1, "UNKNOWN");
    EXPECT_EQ(NetworkScanTable[2].SREV, 1070);
    EXPECT_EQ(treeLines(tree).value(1), "  002 QD70: UNKNOWN");
    EXPECT_EQ(treeLines(tree).value(6), "    002: Software: 1.07");
}

// A Modbus TCP gateway as the common ones work, in front of a pymodbus RTU
// line with drives at 1 and 5: it passes one request at a time to the line
// and answers for a unit that stays silent after its RTU time-out of 1 s
// (exception 0x0B); requests wait in its queue meanwhile. A scan of units 1
// to 16 with the Ethernet tab's default settings (request delay 1, response
// time-out 20, that is 200 ms) finds both drives, on one connection.
TEST_F(NetworkScan, BehindAQueueingGatewayTheDefaultSettingsFindEveryDrive)
{
    PymodbusRtuDevice line({{0x0D00, 1102}, {0x0D01, 1190}}, {}, {1, 5});
    // Asked before IsReady(), so that a machine without pymodbus skips the test instead of failing
    // it.
    if (line.IsMissing())
        GTEST_SKIP() << "pymodbus is not installed";
    ASSERT_TRUE(line.IsReady()) << qPrintable(line.State());
    // The gateway stays with a silent unit for 1000 ms, five times the master's time-out of 200
    // ms, so its 0x0B answers come after the master has stopped waiting for the first try, and
    // requests pile up in the queue.
    QueueingGateway gateway(line.Terminal(), 1000);
    ASSERT_TRUE(gateway.IsServing());
    OpenTcp(gateway.Port(), 20, kmmModbusTcp, 1);
    // Of the 16 units, 1 and 5 have drives, which leaves the 14 silent ones counted below. That
    // check is a lower bound because repeated requests may time out on the line too.
    Prg_NSC = 16;
    QElapsedTimer clock;
    clock.start();

    Scan();

    EXPECT_EQ(foundNodes(), QList<int>({1, 5}));
    EXPECT_EQ(NetworkScanTable[5].SREV, 1190);
    EXPECT_TRUE(prompt.Records.isEmpty());
    EXPECT_TRUE(errorMessages.isEmpty());
    // A new connection would not help the master: the gateway still works off the requests of a
    // closed one, and their answers would be lost.
    EXPECT_EQ(gateway.Connections(), 1);
    // Every silent unit was asked for, and said silent by the gateway.
    EXPECT_GE(gateway.TimedOut(), 14);
    RecordProperty("ScanMilliseconds", static_cast<int>(clock.elapsed()));
    EndRun();
}

TEST_F(NetworkScan, CancelDuringAProbeStopsTheScanAndKeepsWhatWasFound)
{
    // By the window's Cancel button and by the main window's cancel command
    // (which only raises the flag), each arriving while node 4 is being
    // asked; and by Cancel pressed from inside the scan's own handler as node
    // 3 enters the tree.
    enum class Way { Button, Command, InsideHandler };
    for (const Way way : { Way::Button, Way::Command, Way::InsideHandler }) {
        SCOPED_TRACE(int(way));
        Start({ "--address", "3,5" });
        Prg_NSC = 16;
        bool cancelled = false;
        const auto send = setup->Modbus().m_evtSend;
        // The frame is passed on first, so that the unit at the end of sentUnits is the one just
        // sent. Once cancelled is set, repeats to node 4 schedule nothing more.
        setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
            send(frame);
            if (way != Way::InsideHandler && !cancelled && sentUnits.last() == 4) {
                cancelled = true;
                // The zero timer puts the cancel off until the event loop runs, after the send has
                // returned. Node 4 is not served, so the scan is then waiting for a reply that
                // does not come.
                QTimer::singleShot(0, [&] {
                    if (way == Way::Button)
                        window->ESCCANCEL->click();
                    else
                        NetworkScanAbort = true;
                });
            }
        };
        const auto addNode = NetScan_MainWindowHooks().AddNetworkNode;
        // Here the cancel comes synchronously, while the scan is still entering node 3, so node 4
        // must not be asked at all.
        NetScan_MainWindowHooks().AddNetworkNode
            = [&](const QString &line, const QStringList &children) {
                  addNode(line, children);
                  if (way == Way::InsideHandler) {
                      cancelled = true;
                      window->ESCCANCELClick();
                  }
              };
        // Neither Accepted nor Rejected, so the check below also fails if the window never
        // signalled its end.
        int result = -1;
        Scan([&](TNetwScan *scan) {
            QObject::connect(scan, &QDialog::finished, scan, [&](int code) { result = code; });
        });
        NetScan_MainWindowHooks().AddNetworkNode = addNode;
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(distinctInOrder(sentUnits),
            way == Way::InsideHandler ? QList<int>({ 1, 2, 3 }) : QList<int>({ 1, 2, 3, 4 }));
        EXPECT_EQ(foundNodes(), QList<int>({ 3 }));
        EXPECT_TRUE(NetworkScanned);
        // The flag stays raised after the scan, and nothing in this loop lowers it: the next pass
        // also shows that a new scan is not stopped by an old cancel.
        EXPECT_TRUE(NetworkScanAbort);
        EXPECT_EQ(BusyCounter.load(), 0);
        // The root, the node and its five entries. The tree is shared by the three passes, so 7
        // each time also means that entries of earlier scans do not pile up.
        EXPECT_EQ(treeLines(tree).size(), 7);
        EXPECT_EQ(treeLines(tree).value(1), "  003 QD70: 0.25HP / 0.2kW 100V");
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(window->lstNode->count(), 1);
        EndRun();
    }
}

// The version text is rounded to two decimals, not cut: 12345 gives 12.35. Labels are padded to
// three digits.
TEST(NetworkScanTexts, LabelsAndVersions)
{
    const std::tuple<int, const char *, int, const char *> cases[] = {
        { 1, "001", 1190, "1.19" },
        { 9, "009", 1000, "1.00" },
        { 10, "010", 1070, "1.07" },
        { 99, "099", 0, "0.00" },
        { 100, "100", 12345, "12.35" },
        { 254, "254", 1300, "1.30" },
    };
    for (const auto &[address, label, version, versionText] : cases) {
        EXPECT_EQ(NetScan_NodeLabel(address), label);
        EXPECT_EQ(NetScan_VersionText(version), versionText);
        EXPECT_EQ(
            NetScan_SoftwareLine(address, version), QString(label) + ": Software: " + versionText);
    }
    EXPECT_EQ(NetScan_NodeLine(3, "X"), "003 QD70: X");
    // The option outside 1..254 still names addresses of the table.
    for (const auto &[option, highest] :
        { std::pair { 0, 1 }, { 16, 16 }, { 254, 254 }, { 300, 254 }, { -5, 1 } }) {
        // Values are clamped to the nearest end: 0 and -5 give 1, 300 gives 254.
        Prg_NSC = option;
        EXPECT_EQ(NetScan_MaximumNode(), highest) << option;
    }
    // There is no fixture here to restore the global, so the test sets it back to the value the
    // NetworkScan fixture leaves.
    Prg_NSC = 16;
}

// ---- Node picker --------------------------------------------------------------------

class NodePicker : public ::testing::Test
{
protected:
    // Two nodes with a gap between them, so that a row's position in the tree cannot be mistaken
    // for its address. The fields are NODE_ID, SREV and STR1.
    void SetUp() override
    {
        NetScan_ClearTable();
        NetworkScanTable[2] = { true, 1070, "A" };
        NetworkScanTable[5] = { true, 1190, "B" };
    }
    void TearDown() override
    {
        NetScan_ClearTable();
        NetworkPickMode = false;
        PickedNodeAddress = -1;
    }

    // The text must match one whole line of the tree at any depth. An item inside a collapsed node
    // has no visible rectangle to click, hence the scroll first; the rectangle is in viewport
    // coordinates, so the click goes to the viewport and not to the tree itself.
    static void Click(TNwT *picker, const QString &text)
    {
        const QList<QTreeWidgetItem *> items
            = picker->NETWORK->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << qPrintable(text);
        picker->NETWORK->scrollToItem(items.first()); // opens its node as the user would
        const QRect where = picker->NETWORK->visualItemRect(items.first());
        QTest::mouseClick(picker->NETWORK->viewport(), Qt::LeftButton, {}, where.center());
    }

    // Picks while the picker is shown modally; `user` acts in it.
    int Pick(const std::function<void(TNwT *)> &user)
    {
        TNwT picker;
        // NetwTree_SelectNetworkNode() takes no window, so the picker is handed over through this
        // global, which must be null again before the local object ends. The zero timer runs
        // `user` once the modal loop turns; both timers have the picker as context and are dropped
        // with it.
        NwT = &picker;
        QTimer::singleShot(0, &picker, [&] { user(&picker); });
        QTimer::singleShot(20000, &picker, [&] {
            ADD_FAILURE() << "the picker stayed open";
            picker.done(QDialog::Rejected);
        });
        const int picked = NetwTree_SelectNetworkNode();
        NwT = nullptr;
        return picked;
    }

    qd70test::ScriptedPrompt prompt;
};

TEST_F(NodePicker, ClickedNodeIsReturned)
{
    struct Case
    {
        const char *clicked;
        bool select; // "&Select node", else "&Close"
        int picked;
    };
    // Close does not undo a pick: node 5 is returned although Select was not pressed. The root
    // line belongs to no node, so closing after it gives -1.
    const Case cases[] = {
        { "005: Software: 1.19", true, 5 },
        { "002 QD70: A", true, 2 },
        { "005 QD70: B", false, 5 }, // Close returns the node clicked before it
        { "QD70 Network", false, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicked);
        QString caption;
        bool selectShown = false;
        const int picked = Pick([&](TNwT *picker) {
            // Read while the picker is open, since it no longer exists when Pick() returns.
            caption = picker->windowTitle();
            selectShown = picker->SelectDrive->isVisible();
            Click(picker, c.clicked);
            (c.select ? picker->SelectDrive : picker->CloseButton)->click();
        });
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(caption, "Select Network Node");
        EXPECT_TRUE(selectShown);
        EXPECT_TRUE(prompt.Records.isEmpty());
    }
}

TEST_F(NodePicker, SelectWithoutANodeAsksForOne)
{
    bool stillOpen = false;
    const int picked = Pick([&](TNwT *picker) {
        Click(picker, "QD70 Network");
        picker->SelectDrive->click();
        stillOpen = picker->isVisible();
        QTest::keyClick(picker, Qt::Key_Escape); // the key of "&Select node"
        picker->CloseButton->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(picked, -1);
    // One message from the button and one from Escape, which acts as Select here and does not
    // close the dialog. The assertion also guards the indexing below.
    ASSERT_EQ(prompt.Records.size(), 2);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
    EXPECT_EQ(prompt.Records[0].Text, "Please select Network node first!");
    EXPECT_EQ(prompt.Records[0].Buttons, TPromptButtons::Ok);
}

TEST_F(NodePicker, ViewingTheTreeOffersNoSelection)
{
    NetworkPickMode = false;
    TNwT picker;
    // The title of pick mode is set on purpose, so the check below proves that showing the window
    // outside that mode replaces it.
    picker.setWindowTitle("Select Network Node");
    picker.show();
    EXPECT_EQ(picker.windowTitle(), "Network Tree");
    EXPECT_FALSE(picker.SelectDrive->isVisible());
    EXPECT_EQ(treeLines(*picker.NETWORK),
        QStringList({ "QD70 Network", "  002 QD70: A", "    002: Software: 1.07", "  005 QD70: B",
            "    005: Software: 1.19" }));
    const QTreeWidgetItem *software = picker.NETWORK->topLevelItem(0)->child(0)->child(0);
    EXPECT_EQ(software->data(0, NetworkTree_ImageIndexRole).toInt(), -1);
    EXPECT_TRUE(picker.NETWORK->topLevelItem(0)->isExpanded());
    // Clicks pick nothing outside pick mode.
    Click(&picker, "005 QD70: B");
    EXPECT_EQ(PickedNodeAddress, -1);
}

// The leading blank matters: " qd70" is found in a node line, where a blank precedes the name, but
// not in the root line, which begins with it. An empty needle is contained in every text tried
// here.
TEST(NetworkTreeText, ContainsIgnoresCase)
{
    const std::tuple<const char *, const char *, bool> cases[] = {
        { " qd70", "003 QD70: X", true },
        { " QD70", "QD70 Network", false },
        { "abc", "ab", false },
        { "ABC", "abc", true },
        { "", "abc", true },
        { ": Software: ", "005: software: 1.19", true },
    };
    for (const auto &[needle, text, contained] : cases)
        EXPECT_EQ(NetwTree_ContainsText(needle, text), contained) << needle << " in " << text;
    // The address is read as decimal despite the leading zero: "012" is 12, not octal 10. A line
    // without the software text gives -1 even if it starts with a number.
    EXPECT_EQ(NetwTree_NodeAddressOfLine("012: Software: 1.19"), 12);
    EXPECT_EQ(NetwTree_NodeAddressOfLine("012: Parameters"), -1);
    EXPECT_EQ(NetwTree_NodeAddressOfLine("QD70 Network"), -1);
}

} // namespace
