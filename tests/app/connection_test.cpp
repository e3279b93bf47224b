/*
 * Exercises going online and offline, the heartbeat, the start-up questions and the drive backup
 * of the main window against simulated drives. The fixture builds the serial set-up and the main
 * window over an empty settings store and replaces the connection dialogs with functions that
 * count their calls and return queued answers. Most state is global (Online, BusyCounter, the
 * option flags, the dialog hooks), so SetUp puts it in a known state and TearDown clears it again.
 * Tests that need another drive start their own simulator and point the settings at it before they
 * open communications.
 */
#include "app/connection.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/winview4.h"
#include "appfixture.h"
#include "pumpsettings.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/projectfile.h"
#include "model/valueaccess.h"
#include "platform/kelserialport.h"
#include "platform/registrystore.h"
#include "platform/widgets/ribbon.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/scriptedprompt.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// The main window shown over a fresh profile, the communication set-up beside
// it pointed at a simulated drive, and every modal window scripted.
class Connection : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        // Must come first: it saves the option flags that are changed below, and the base TearDown
        // puts them back.
        AppOptionsTest::SetUp();
        qd70test::resetMainWindowState();
        BusyCounter = 0;
        KeypadOpen = false;
        CommandLineFile.clear();
        WelcomePending = false;
        Prg_L4 = true; // the start-up questions run only when a test calls them
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        // Written before communications are opened; tests with a simulator of their own overwrite
        // these values in the same way.
        qd70test::PointSettingsAt(sim.port());
        setup = std::make_unique<TSerialSetup>();
        form = std::make_unique<TMainForm>();
        ApplicationReady = true;
        form->show();
        form->Timer2->stop(); // ticks are run by the tests

        TConnectionDialogs &d = Connection_Dialogs();
        // Stands in for the set-up window: it opens the connection straight away, without anyone
        // pressing a button.
        d.ShowSerialSetup = [this] {
            ++setupShown;
            setup->FormShow();
            setup->open_communications();
        };
        // Hands out the queued answers in order: 1 is "No" and 2 is "Yes". An empty queue gives 0,
        // as if the question had been closed without a button.
        d.AskConnected = [this] {
            questions.append(ConnectedQuestionText);
            if (answers.empty())
                return 0;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        d.ShowSelection = [this] {
            ++selectionShown;
            DriveSelectionCancelled = cancelSelection;
        };
        d.AskBackup = [this] {
            ++backupAsked;
            return false;
        };
        // Replaces the quick set-up command with a counter, so no further window opens.
        MainForm_Commands().insert(QStringLiteral("QuickClick"), [this] { ++quickSetup; });
    }
    void TearDown() override
    {
        Connection_Dialogs() = {};
        form.reset();
        setup.reset();
        ApplicationReady = false;
        KeypadOpen = false;
        BusyCounter = 0;
        qd70test::clearMainWindowTables();
        // A test may leave no drive model behind; the tests that follow expect one.
        if (ParameterCount == 0)
            DriveSize_Initialize();
        // Last, so that the flags and the store are put back after the windows are gone.
        AppOptionsTest::TearDown();
    }

    // Looked up by object name on each call, so the tests hold no pointer to the button.
    QToolButton *onlineButton() const { return form->RibbonMenu->findChild<QToolButton *>("OLN"); }

    // Built with the fixture, before SetUp runs, which then checks that it is ready.
    qd70test::DriveSimulator sim;
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
    // Used up from the front by AskConnected; a test sets the whole sequence beforehand.
    std::deque<int> answers;
    QStringList questions;
    bool cancelSelection = false;
    int setupShown = 0;
    int selectionShown = 0;
    int backupAsked = 0;
    int quickSetup = 0;
};

TEST_F(Connection, OnlineButtonGoesOnlineAndOffline)
{
    // The tests here that expect the backup offer set these two flags the same way.
    Prg_L3 = false;
    Prg_L26 = true;
    struct Case
    {
        int answer;
        int selections;
        int backups;
    };
    // Closed without a button: nothing more; "No": the selection window; "Yes": the drive scan and the backup offer.
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        answers = {c.answer};
        // setupShown is left out on purpose, as it is checked as a running total.
        selectionShown = backupAsked = 0;
        questions.clear();
        ASSERT_TRUE(onlineButton()->isEnabled());
        onlineButton()->click();
        // The pointer difference is the index of the case, so the expected total is 1, 2 and 3.
        // The two flags are printed if the check fails.
        EXPECT_EQ(setupShown, 1 + &c - &cases[0]) << Online << ChannelOpen;
        ASSERT_TRUE(Online);
        // The work done while going online must give back each busy count it took, or the
        // heartbeat would stay silent.
        EXPECT_EQ(BusyCounter, 0);
        EXPECT_TRUE(onlineButton()->isChecked());
        EXPECT_EQ(form->StatusPanel1->text(), " ONLINE, SINGLE");
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith("Is your QD70 connected to this computer?\r\r"));
        EXPECT_EQ(selectionShown, c.selections);
        EXPECT_EQ(backupAsked, c.backups);

        // The same handler takes the program offline again, which leaves the next case a fresh
        // start.
        form->OLNClick();
        EXPECT_FALSE(Online);
        EXPECT_FALSE(onlineButton()->isChecked());
        EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");
        EXPECT_EQ(BusyCounter, 0);
    }
    EXPECT_EQ(setupShown, 3);
    // Nothing in the three rounds may have raised a message.
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
}

TEST_F(Connection, HeartbeatPollsAndGoesOfflineWhenTheDriveIsGone)
{
    form->HEARTBEAT->show();
    // Lit beforehand, so that going dark can be told from having been dark all along.
    form->HEARTBEAT->SetActive(true);
    Menu2_Heartbeat(); // offline: the LED goes off
    EXPECT_FALSE(form->HEARTBEAT->Active());
    EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");

    // Connects through the set-up directly, so no question is asked and the LED is changed by the
    // ticks alone.
    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    Menu2_Heartbeat();
    EXPECT_TRUE(form->HEARTBEAT->isVisibleTo(form.get()));
    EXPECT_TRUE(form->HEARTBEAT->Active());
    EXPECT_TRUE(Online);
    EXPECT_EQ(BusyCounter, 0);
    Menu2_Heartbeat(); // every tick inverts the LED
    EXPECT_FALSE(form->HEARTBEAT->Active());

    // Busy, or the keypad open: no poll, the LED keeps its state.
    BusyCounter = 1;
    Menu2_Heartbeat();
    EXPECT_FALSE(form->HEARTBEAT->Active());
    BusyCounter = 0;
    KeypadOpen = true;
    Menu2_Heartbeat();
    EXPECT_FALSE(form->HEARTBEAT->Active());
    KeypadOpen = false;

    // A single unanswered tick must be enough to go offline, and without a message to the user.
    sim.stop();
    Menu2_Heartbeat();
    EXPECT_FALSE(Online);
    EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");
    EXPECT_EQ(BusyCounter, 0);
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
}

// A serial adapter unplugged while online (here: the far end of the
// terminal pair closed): the next heartbeat finds the port gone and goes offline.
TEST_F(Connection, HeartbeatGoesOfflineWhenTheSerialDeviceIsGone)
{
    // A second simulator on a serial line; the fixture's TCP one stays unused here.
    qd70test::DriveSimulator line(qd70test::DriveSimulator::Medium::RtuSerial);
    ASSERT_TRUE(line.isReady()) << qPrintable(line.errorString());
    // The default settings: RTU on serial port 1, here the simulator's line.
    TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser,
                                         QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP"));
    // Set before communications are opened, so that port 1 leads to the simulator's device.
    TKelSerialPortTable::Instance().SetOverride(1, line.serialDevice());
    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    Menu2_Heartbeat();
    EXPECT_TRUE(Online);
    EXPECT_EQ(form->StatusPanel1->text(), " ONLINE, SINGLE");

    // Ends the simulator and with it the far end of the line, while the program still believes it
    // is online.
    line.stop();
    Menu2_Heartbeat();
    EXPECT_FALSE(Online);
    EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");
    EXPECT_EQ(BusyCounter, 0);
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    // The table is shared by the whole process, so the next test must not find the override.
    TKelSerialPortTable::Instance().ClearOverride(1);
}

TEST_F(Connection, NetworkHeartbeatPollsOnlyTheMarkedNodes)
{
    // One simulator answers for addresses 1 to 3, and its verbose log shows which of them were
    // polled.
    qd70test::DriveSimulator network(qd70test::DriveSimulator::Medium::Tcp, {"--address", "1-3", "--verbose"});
    ASSERT_TRUE(network.isReady()) << qPrintable(network.errorString());
    qd70test::PointSettingsAt(network.port(), 1, true);
    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    ASSERT_TRUE(setup->IsMultiDrop());

    // The table is global; the copy is put back at the end.
    const auto saved = NetworkScanTable;
    for (STAT_REC &node : NetworkScanTable)
        node.NODE_ID = false;
    // The index in the table is the drive address, so addresses 2 and 3 are to be polled and 1 is
    // not.
    NetworkScanTable[2].NODE_ID = NetworkScanTable[3].NODE_ID = true;
    Menu2_Heartbeat();
    // The log arrives with a delay, so the test waits for the last marked node before it looks for
    // the others.
    EXPECT_TRUE(qd70test::WaitUntil([&network] { return network.log().contains("request to 3,"); }));
    EXPECT_TRUE(network.log().contains("request to 2,"));
    EXPECT_FALSE(network.log().contains("request to 1,"));
    EXPECT_TRUE(Online);

    // No node marked: the tick only toggles the LED.
    for (STAT_REC &node : NetworkScanTable)
        node.NODE_ID = false;
    const bool lit = form->HEARTBEAT->Active();
    // Counted once the log has settled, so that late lines of the first poll are not taken for new
    // requests.
    const qsizetype requests = network.settledLog().count("request to");
    Menu2_Heartbeat();
    // Gives a request sent by mistake time to appear in the log.
    QTest::qWait(100);
    EXPECT_NE(form->HEARTBEAT->Active(), lit);
    EXPECT_EQ(network.log().count("request to"), requests);
    NetworkScanTable = saved;
    setup->Close_Communications();
}

TEST_F(Connection, StartupQuestionsWithScriptedAnswers)
{
    Prg_L3 = false;
    Prg_L26 = false;
    // One row per run: whether the questions are on, the queued answers, whether the selection is
    // cancelled, the reply to the quick set-up question, and the results expected.
    struct Case
    {
        bool questionsOn;
        std::deque<int> answers;
        bool cancel;
        TPromptAnswer quick;
        bool online;
        int selections;
        int quickSetups;
    };
    const Case cases[] = {
        {false, {}, false, TPromptAnswer::Yes, false, 0, 0},       // option off: nothing asked
        {true, {1}, false, TPromptAnswer::Yes, false, 0, 1},       // not connected: only the quick set-up question
        {true, {2, 1}, false, TPromptAnswer::Yes, true, 1, 1},     // connected, then "No": the selection window
        {true, {2, 1}, true, TPromptAnswer::Yes, true, 1, 0},      // ... cancelled: the handler ends
        {true, {2, 0}, false, TPromptAnswer::No, true, 0, 0},      // second question closed: the drive scan
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answers.size());
        // The row before may have ended online, and each row must start offline for its online
        // result to mean anything.
        if (Online)
            setup->Close_Communications();
        // This option switches the start-up questions on; with it off, the first row expects no
        // question at all.
        Prg_L5 = c.questionsOn;
        answers = c.answers;
        cancelSelection = c.cancel;
        selectionShown = quickSetup = 0;
        questions.clear();
        prompt.Clear();
        prompt.Queue({c.quick});
        Menu2_StartupQuestions();
        // The number of questions must match the number of queued answers, so none is left over
        // and none was missing.
        EXPECT_EQ(questions.size(), qsizetype(c.answers.size()));
        EXPECT_EQ(Online, c.online);
        EXPECT_EQ(selectionShown, c.selections);
        EXPECT_EQ(quickSetup, c.quickSetups);
        // Cancelling the selection ends the handler before the quick set-up question, so that row
        // expects it not to be asked. In the last row it is asked but answered "No", hence no
        // quick set-up.
        const bool quickAsked = c.questionsOn && !c.cancel;
        EXPECT_EQ(prompt.Texts().contains("Open the QD70 Quick setup?"), quickAsked)
            << qPrintable(prompt.Texts().join('|'));
        EXPECT_EQ(BusyCounter, 0);
    }
}

TEST_F(Connection, StartupQuestionsKeepTheHeartbeatOffTheBus)
{
    // Connected, then the drive scan and the backup question: while they run
    // a heartbeat tick must not poll (it would share the bus with the read).
    Prg_L3 = false;
    Prg_L5 = true;
    Prg_L26 = true;
    answers = {2, 2};
    // Starts at -1, which no count gives, so the check below also fails if the backup question
    // never came.
    int busyAtBackup = -1;
    int ledChanges = 0;
    // Runs a heartbeat tick from inside the question, as the timer could do while a window is
    // open.
    Connection_Dialogs().AskBackup = [&] {
        busyAtBackup = BusyCounter;
        const bool lit = form->HEARTBEAT->Active();
        Menu2_Heartbeat();
        // A tick that goes through inverts the LED, so an unchanged LED shows that the tick was
        // held back. The comparison adds 1 for a change and 0 otherwise.
        ledChanges += form->HEARTBEAT->Active() != lit;
        return false;
    };
    // Answers the quick set-up question that follows, so that no command runs.
    prompt.Queue({TPromptAnswer::No});
    Menu2_StartupQuestions();
    ASSERT_TRUE(Online);
    EXPECT_GT(busyAtBackup, 0);
    EXPECT_EQ(ledChanges, 0);
    // Whatever the scan and the question took must be given back by the end.
    EXPECT_EQ(BusyCounter, 0);
}

TEST_F(Connection, BackupAfterTheDriveScanIsWrittenWithItsExtension)
{
    Prg_L3 = false;
    Prg_L26 = true;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The block closes the file, so its content is on disk before the program looks at it.
    const QString existing = dir.filePath("OLD.QDB");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    Connection_Dialogs().AskBackup = [this] {
        ++backupAsked;
        return true;
    };
    QString chosen;
    // Reads the variable when it is called, so the test can change the name between the two
    // backups.
    Connection_Dialogs().AskBackupFileName = [&] { return chosen; };
    FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return false; };

    // A new name gets ".QDB"; an existing file is overwritten only on OK.
    chosen = dir.filePath("MINE");
    // "Yes" leads to the drive scan, after which the backup is offered and accepted.
    answers = {2};
    form->OLNClick();
    ASSERT_TRUE(Online);
    EXPECT_EQ(backupAsked, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("MINE.QDB"))) << qPrintable(prompt.Texts().join('|'));

    // The second backup is started directly, as the program is online already. The name ends in
    // ".QDB", so nothing is added and it meets the existing file.
    chosen = existing;
    prompt.Clear();
    prompt.Queue({TPromptAnswer::Cancel});
    Menu2_SaveBackupAfterScan();
    EXPECT_EQ(prompt.Texts(), QStringList{"File Already Exists!, Overwrite"});
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // Cancel must leave the old content untouched, not just skip the new one.
    EXPECT_EQ(old.readAll(), "keep");
    EXPECT_EQ(BusyCounter, 0);
    // The hook is global and is not among the things TearDown clears.
    FileDrive_ProjectInfoEditor() = {};
}

// The backup holds what the drive holds, also when the drive is of another
// model than the project (adopting it rebuilds the drive model). The project
// keeps its own values; the drive of another model has replaced it by its own.
TEST_F(Connection, BackupHoldsTheDrivesValues)
{
    // Finds the parameter by its identifier each time it is called, since adopting another model
    // rebuilds the list and may move it. Positions start at 1, so 0 means not found; empty entries
    // are skipped.
    const auto accelerationItem = [] {
        for (int n = 1; n <= ParameterCount; ++n)
            if (ParameterList[n] && ParameterList[n]->PARAMETER_ID == QLatin1String("00-14"))
                return n;
        return 0;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Answers false in place of the project information window, so the backup runs on without
    // anyone there.
    FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return false; };
    const struct
    {
        const char *Name;
        QStringList Arguments; // of the drive simulator
    } cases[] = {
        {"the project's model", {}},
        {"another model", {"--model", "1205", "--version", QString::number(FlashFileNumber)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a drive of its own, so a value written for one cannot show up in the
        // other.
        qd70test::DriveSimulator drive(qd70test::DriveSimulator::Medium::Tcp, c.Arguments);
        ASSERT_TRUE(drive.isReady()) << qPrintable(drive.errorString());
        // Acceleration time 1 (00-14) at 25.0 s on the drive; the project keeps its default.
        ASSERT_TRUE(qd70test::ModbusPeer(drive.port()).write(0x000E, 250));
        qd70test::PointSettingsAt(drive.port());
        setup->FormShow();
        setup->open_communications();
        ASSERT_TRUE(Online);
        // Without arguments the simulator plays the project's model; the expectations below differ
        // on this.
        const bool sameModel = c.Arguments.isEmpty();
        // The project holds 12.0 s, saved.
        ASSERT_GT(accelerationItem(), 0);
        Prm_SetValue(ParameterList, accelerationItem(), ControlMode, false, 12 * CURRENCY_ONE);
        // Cleared after the value is set, so a later true can come only from the backup.
        ValuesChanged = false;
        const QString chosen = dir.filePath(QString::fromLatin1(c.Name).replace(' ', '_'));
        Connection_Dialogs().AskBackupFileName = [&] { return chosen; };
        Menu2_SaveBackupAfterScan();
        setup->Close_Communications();

        QFile file(chosen + QStringLiteral(".QDB"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << qPrintable(prompt.Texts().join('|'));
        const QString text = QString::fromLatin1(file.readAll());
        // The leading line break ties the match to the start of a line. The file must show the
        // drive's 25.0, not the project's 12.0.
        EXPECT_TRUE(text.contains(QStringLiteral("\n00-14=25.0;"))) << qPrintable(text.left(1200));
        // Looked up again, because the backup may have rebuilt the parameter list.
        const int accel = accelerationItem();
        ASSERT_GT(accel, 0);
        // With the same model the project still holds its 12; with another one the drive's 25 has
        // taken its place.
        EXPECT_EQ(Prm_GetValue(ParameterList, accel, ControlMode, false), (sameModel ? 12 : 25) * CURRENCY_ONE);
        if (!sameModel)
            continue;
        EXPECT_FALSE(ValuesChanged);
        // Saving the project afterwards writes the project's value, not the drive's.
        const QString project = dir.filePath(QStringLiteral("project.QD70Proj"));
        // Checks the file as well as the memory: a drive value left behind anywhere in the project
        // would turn up here.
        ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, project));
        QFile saved(project);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
        EXPECT_TRUE(QString::fromLatin1(saved.readAll()).contains(QStringLiteral("\n00-14=12.0;")));
    }
    FileDrive_ProjectInfoEditor() = {};
}

// The backup of a drive of another model, whose drive stops answering while
// it is read again under its own model: adopting that model has put its
// defaults into the project, as the message says, no backup is written, and
// Save asks for a file name instead of writing the defaults over the project file.
TEST_F(Connection, BackupOfAnotherModelThatHangsKeepsTheDefaultsOffTheProjectFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qd70test::DriveSimulator drive(qd70test::DriveSimulator::Medium::Tcp,
                                   {"--model", "1205", "--version", QString::number(FlashFileNumber)});
    ASSERT_TRUE(drive.isReady()) << qPrintable(drive.errorString());
    qd70test::PointSettingsAt(drive.port());
    TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser,
                                           QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP"),
                                           QStringLiteral("ModbusTcp_ResponseTimeout"), QStringLiteral("5"));
    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    const int projectModel = DriveModelIndex;
    // The lookup counts from 1 and DriveModelIndex from 0, hence the - 1. If both models were the
    // same, nothing would be adopted and the test would prove nothing.
    ASSERT_NE(Default_GetModelIndex(1205, 0) - 1, projectModel);
    // A project name must be set first, so that finding it empty at the end shows that the program
    // cleared it.
    ProjectFileName = dir.filePath(QStringLiteral("PROJECT.QD70Proj"));
    ValuesChanged = false;
    // The second block read under the drive's own model goes unanswered.
    int blockReads = 0;
    // Looks at each frame before it goes out. The model index differs from the project's only once
    // the drive's model has been adopted, function 3 reads registers, and a count above 1 leaves
    // out single reads. The second such frame suspends the drive, so the read stops halfway.
    setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
        // Modbus TCP: function at byte 7, register count at 10 and 11.
        if (DriveModelIndex != projectModel && frame.size() >= 12 && frame[7] == 3 && std::uint8_t(frame[11]) > 1
            && ++blockReads == 2)
            drive.suspend();
    };
    const QString chosen = dir.filePath(QStringLiteral("BACKUP"));
    Connection_Dialogs().AskBackupFileName = [&] { return chosen; };
    prompt.Clear();
    Menu2_SaveBackupAfterScan();
    drive.resume();
    // The function refers to local variables of this test, so it must not outlive them.
    setup->Modbus().m_evtSend = nullptr;

    // Confirms that the drive fell silent at the intended point and not earlier.
    ASSERT_GE(blockReads, 2);
    const QString said = prompt.Texts().join(u'|');
    EXPECT_TRUE(said.contains(QStringLiteral("The QD70 does not answer"))) << qPrintable(said);
    // The message for an untouched project would be false here, as adopting the model has already
    // replaced its values.
    EXPECT_FALSE(said.contains(QStringLiteral("were not changed"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("The program's parameter values are now the defaults of the QD70's "
                                             "model; Save asks for a file name, so they do not overwrite the "
                                             "project file.")))
        << qPrintable(said);
    // The empty name is what makes Save ask, so the defaults cannot land in the old project file.
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".QDB")));
}

// A backup of a drive whose pump unit is not the project's: the file holds
// the drive's pump pressure settings in the drive's unit, and the project
// keeps its own settings in its own unit.
TEST_F(Connection, BackupOfPumpPressuresInAnotherUnitThanTheProjects)
{
    const qd70test::PumpSetting percentage{1, 0, "%", qd70test::PercentWords};
    const qd70test::PumpSetting bar{0, 2, "BAR", qd70test::PressureWords};
    const qd70test::PumpSetting pa{0, 3, "Pa", {25, 420, 110, 15, 55, 6, 35}};
    // The pairs differ in unit on the two sides, once with the percentage on the project's side
    // and once on the drive's.
    const struct
    {
        const char *Name;
        qd70test::PumpSetting Drive, Project;
    } cases[] = {
        {"BAR drive, project in percentage", bar, percentage},
        {"percentage drive, project in Pa", percentage, pa},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return false; };
    // Kept so that it can be put back at the end; the tests after this one share the hook.
    const TFileDialogFunction openDialog = Project_OpenDialog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        qd70test::DriveSimulator drive;
        ASSERT_TRUE(drive.isReady()) << qPrintable(drive.errorString());
        {
            qd70test::ModbusPeer peer(drive.port());
            // A fatal check inside the helper only leaves the helper, so this wrapper is needed to
            // stop the test as well.
            ASSERT_NO_FATAL_FAILURE(qd70test::WritePumpSetting(peer, c.Drive));
        }
        qd70test::PointSettingsAt(drive.port());
        setup->FormShow();
        setup->open_communications();
        ASSERT_TRUE(Online);
        // Set once online, so the project differs from the drive at the moment the backup starts.
        ASSERT_NO_FATAL_FAILURE(qd70test::SetPumpSetting(c.Project));
        ValuesChanged = false;
        const QString chosen = dir.filePath(QString::fromLatin1(c.Name).replace(' ', '_').remove(','));
        Connection_Dialogs().AskBackupFileName = [&] { return chosen; };
        Menu2_SaveBackupAfterScan();
        setup->Close_Communications();
        {
            SCOPED_TRACE("the project");
            // The backup reads the drive's settings, yet the project must come out with its own
            // values and unit, and not marked as changed.
            qd70test::ExpectPumpSetting(c.Project);
            EXPECT_FALSE(ValuesChanged);
        }

        // Loads the backup through the program's own command, so the file is judged by what the
        // program reads from it.
        Project_OpenDialog() = [&](const TFileDialogRequest &) { return chosen + QStringLiteral(".QDB"); };
        prompt.Clear();
        prompt.Queue({TPromptAnswer::No}); // no download
        ASSERT_TRUE(Project_LoadBackupfile1Click()) << qPrintable(prompt.Texts().join('|'));
        SCOPED_TRACE("the backup");
        // The project now holds what the file held, which must be the drive's settings in the
        // drive's unit.
        qd70test::ExpectPumpSetting(c.Drive);
    }
    Project_OpenDialog() = openDialog;
    FileDrive_ProjectInfoEditor() = {};
}

TEST_F(Connection, DefaultBackupQuestionSetsTheAnswer)
{
    for (const char *button : {"YesBtn", "NoBtn"}) {
        // Reset for each button, so that the "Yes" result cannot come from an earlier round.
        BackupChosen = false;
        QString question;
        // Queued beforehand because the question blocks: this runs inside the window's own event
        // loop, checks the texts and presses the button that closes it.
        QTimer::singleShot(0, [&] {
            auto *view = QApplication::activeModalWidget();
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->windowTitle(), "Backup Parameters");
            // Joins the label texts with a bar after each, so a single comparison covers both
            // wording and order.
            for (auto *label : view->findChildren<QLabel *>()) {
                question += label->text() + '|';
                // Every line of the text is shown.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << qPrintable(label->text());
            }
            view->findChild<QPushButton *>(button)->click();
        });
        Connection_Dialogs().AskBackup = {};
        // An empty name stands for a file dialog closed without a choice, so "Yes" writes no file.
        Connection_Dialogs().AskBackupFileName = [] { return QString(); };
        Menu2_OfferBackup();
        EXPECT_EQ(question, "Would you like to make a backup copy of the QD70 parameters before continuing?|"
                            "A backup can help you recover your setup in case of system failure.|");
        // Compared as std::string, because comparing the two character pointers would not compare
        // the text.
        EXPECT_EQ(BackupChosen, std::string(button) == "YesBtn");
    }
}

TEST(BackupFileName, QdbAppendedUnlessItIsTheExtension)
{
    // The comparison respects case, so "backup.qdb" gets a second extension. A dot in a folder
    // name does not count, and another extension is kept with ".QDB" after it.
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/BACKUP", "/tmp/BACKUP.QDB"},
        {"/tmp/BACKUP.QDB", "/tmp/BACKUP.QDB"},
        {"/tmp/backup.qdb", "/tmp/backup.qdb.QDB"},
        {"/tmp/a.b/BACKUP", "/tmp/a.b/BACKUP.QDB"},
        {"/tmp/BACKUP.TXT", "/tmp/BACKUP.TXT.QDB"},
    };
    for (const auto &[chosen, written] : cases)
        EXPECT_EQ(Menu2_BackupFileName(chosen), written);
}

} // namespace
