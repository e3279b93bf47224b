#include "app/connection.h"
#include "app/drivecommands.h"
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/project.h"
#include "app/windowcommands.h"
#include "appfixture.h"
#include "pumpsettings.h"
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/defaults.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/prmrules.h"
#include "model/projectfile.h"
#include "model/valueaccess.h"
#include "platform/widgets/ribbon.h"
#include "platform/registrystore.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <modbus/modbus.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Reads holding registers of the simulated drive with libmodbus, independent
// of the program's own Modbus code.
int peerRead(quint16 port, std::uint16_t address)
{
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx == nullptr)
        return -1;
    modbus_set_slave(ctx, 1);
    std::uint16_t word = 0;
    const bool ok = modbus_connect(ctx) == 0 && modbus_read_registers(ctx, address, 1, &word) == 1;
    modbus_close(ctx);
    modbus_free(ctx);
    return ok ? word : -1;
}

// The main window over a fresh profile (project: model 1102, standard
// software), the communication set-up pointed at a simulated drive, and every
// prompt scripted.
class DriveCommands : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        DriveSize_Initialize();
        Online = false;
        ChannelOpen = false;
        BusyCounter = 0;
        NetworkScanned = false;
        Prg_L1A = false;
        Prg_L2 = false;
        Prg_L3 = false;
        Prg_L7 = true;
        Prg_L22 = false;
        Prg_L27 = false;
        qd70test::clearMainWindowTables();
        setup = std::make_unique<TSerialSetup>();
        form = std::make_unique<TMainForm>();
        ApplicationReady = true;
        form->show();
        form->Timer2->stop();
        // The first showing selected a version of its own; the project is model 1102, standard software.
        DriveModelCode = 1102;
        SoftwareVersionIndex = 0;
        FlashFileNumber = 0;
        DriveSize_BuildDriveTables(1);
        // The set-up command opens the channel with the stored settings, without the window.
        Connection_Dialogs().ShowSerialSetup = [this] {
            setup->FormShow();
            setup->open_communications();
        };
        DriveCommands_ShowSelection() = [this] { ++selectionShown; };
    }
    // A short response time-out, and the drive falls silent as the second
    // block read of a transfer goes out.
    void hangAtTheSecondBlockRead(qd70test::DriveSimulator &sim)
    {
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser,
                                               QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP"),
                                               QStringLiteral("ModbusTcp_ResponseTimeout"), QStringLiteral("5"));
        blockReads = 0;
        setup->Modbus().m_evtSend = [this, &sim](const TKelBuffer &frame) {
            // Modbus TCP: function at byte 7, register count at 10 and 11.
            if (frame.size() >= 12 && frame[7] == 3 && std::uint8_t(frame[11]) > 1 && ++blockReads == 2)
                sim.suspend();
        };
    }
    int blockReads = 0; // block reads sent since hangAtTheSecondBlockRead

    void TearDown() override
    {
        if (setup)
            setup->Close_Communications();
        Connection_Dialogs() = {};
        DriveCommands_ShowSelection() = {};
        form.reset();
        setup.reset();
        ApplicationReady = false;
        BusyCounter = 0;
        qd70test::clearMainWindowTables();
        DriveSize_Initialize();
        AppOptionsTest::TearDown();
    }

    static std::vector<std::uint16_t> receiveItems()
    {
        return Transmit_SelectReceiveItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                           ParameterCount);
    }

    // The first `count` parameters of the items with an entry box whose
    // working value is not their maximum get their maximum.
    static std::vector<std::uint16_t> changeToMaximum(const std::vector<std::uint16_t> &items, std::size_t count)
    {
        std::vector<std::uint16_t> changed;
        for (std::uint16_t n : items) {
            const PRM_REC &rec = *ParameterList[n];
            if (!Prm_IsEditBoxKind(rec.EDIT_TYPE) || changed.size() >= count)
                continue;
            const Currency maximum = Prm_GetMaximum(ParameterList, n, ControlMode);
            if (maximum != rec.Value_Index[ControlMode]) {
                Prm_SetColumnValue(ParameterList, n, ControlMode, true, maximum);
                changed.push_back(n);
            }
        }
        return changed;
    }

    // The communication settings point at the simulator, with no pause before a request.
    static void pointAtWithoutPause(quint16 port)
    {
        qd70test::PointSettingsAt(port);
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser,
                                               QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP"),
                                               QStringLiteral("ModbusTcp_RequestDelay"), QStringLiteral("0"));
    }

    // Every parameter read from a drive has in the column the word the drive holds.
    static void expectColumnHoldsTheDrive(int column, quint16 port)
    {
        const std::vector<std::uint16_t> items = receiveItems();
        ASSERT_GT(items.size(), 100u);
        for (std::uint16_t n : items)
            ASSERT_EQ(Prm_GetRegisterValue(ParameterList, n, column), peerRead(port, ParameterList[n]->PRMADDR))
                << "item " << n << " " << qPrintable(ParameterList[n]->Title);
    }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
    int selectionShown = 0;
};

TEST_F(DriveCommands, OfflineCommandsSayWhatIsNeeded)
{
    quint16 closedPort = 0;
    {
        qd70test::DriveSimulator gone;
        ASSERT_TRUE(gone.isReady()) << qPrintable(gone.errorString());
        closedPort = gone.port();
    }
    qd70test::PointSettingsAt(closedPort);
    const std::pair<const char *, const char *> cases[] = {
        {"ReadFromDriveClick", "You are currently offline, please go online to read all parameters from the QD70."},
        {"WriteToDriveClick", "You are currently offline, please go online to write the parameters to the QD70."},
        {"CompareClick", "You are currently offline, please go online to compare QD70 parameters."},
    };
    for (const auto &[command, text] : cases) {
        SCOPED_TRACE(command);
        prompt.Clear();
        form->RunCommand(QString::fromLatin1(command));
        EXPECT_FALSE(Online);
        EXPECT_EQ(prompt.Texts().value(prompt.Texts().size() - 1), QString::fromLatin1(text))
            << qPrintable(prompt.Texts().join('|'));
        EXPECT_EQ(BusyCounter, 0);
    }
}

TEST_F(DriveCommands, ReadFromAnotherModelAdoptsItAndFillsTheWorkingValues)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1205", "--version", "1070"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    ViewMode = 2;

    form->RunCommand(QStringLiteral("ReadFromDriveClick"));

    ASSERT_TRUE(Online);
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(DriveModelCode, 1205);
    EXPECT_EQ(FlashFileNumber, 1070);
    EXPECT_EQ(DriveModelIndex, Default_GetModelIndex(1205, 0) - 1);
    EXPECT_EQ(SoftwareVersionTable[static_cast<std::size_t>(SoftwareVersionIndex)]->FlashNum, 1070);
    EXPECT_EQ(ViewMode, 0);
    EXPECT_EQ(BusyCounter, 0);
    expectColumnHoldsTheDrive(ControlMode, sim.port());
}

TEST_F(DriveCommands, ReadAsksBeforeItReplacesUnsavedEdits)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1102", "--version", "0", "--verbose"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    const std::uint16_t n = receiveItems().front();
    const Currency edited = Prm_GetMaximum(ParameterList, n, ControlMode);
    const TFileDialogFunction saveDialog = Project_SaveDialog();
    Project_SaveDialog() = [](const TFileDialogRequest &) { return QString(); }; // Save As cancelled

    // Cancel, and Yes with the Save As cancelled, leave the edit and the drive alone.
    for (TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Yes}) {
        SCOPED_TRACE(int(answer));
        Prm_SetColumnValue(ParameterList, n, ControlMode, true, edited);
        prompt.Clear();
        prompt.Queue({answer});
        form->RunCommand(QStringLiteral("ReadFromDriveClick"));
        EXPECT_EQ(prompt.Texts(), QStringList{"Save QD70 active parameter settings?"});
        EXPECT_FALSE(Online);
        EXPECT_EQ(sim.log().count("request to"), 0);
        EXPECT_EQ(ParameterList[n]->Value_Index[ControlMode], edited);
        EXPECT_TRUE(ValuesChanged);
        EXPECT_EQ(BusyCounter, 0);
    }
    // No: the drive's values replace the edit.
    prompt.Clear();
    prompt.Queue({TPromptAnswer::No});
    form->RunCommand(QStringLiteral("ReadFromDriveClick"));
    EXPECT_EQ(prompt.Texts(), QStringList{"Save QD70 active parameter settings?"});
    ASSERT_TRUE(Online);
    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, ControlMode), peerRead(sim.port(), ParameterList[n]->PRMADDR));
    Project_SaveDialog() = saveDialog;
}

TEST_F(DriveCommands, WriteAllReachesTheDrive)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1102", "--version", "0"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    const std::vector<std::uint16_t> items =
        Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, ParameterCount,
                                 ControlMode, false, false, false);
    ASSERT_GT(items.size(), 100u);
    const std::vector<std::uint16_t> changed = changeToMaximum(items, 10);
    ASSERT_EQ(changed.size(), 10u);

    // Abort at the overwrite question sends nothing; Yes writes the set.
    prompt.Queue({TPromptAnswer::Abort});
    form->RunCommand(QStringLiteral("WriteToDriveClick"));
    ASSERT_TRUE(Online);
    EXPECT_EQ(prompt.Texts(), QStringList{"Overwrite QD70 settings?"});
    EXPECT_NE(peerRead(sim.port(), ParameterList[changed[0]]->PRMADDR),
              Prm_GetRegisterValue(ParameterList, changed[0], ControlMode));

    prompt.Clear();
    prompt.Queue({TPromptAnswer::Yes});
    form->RunCommand(QStringLiteral("WriteToDriveClick"));
    EXPECT_EQ(prompt.Texts(), QStringList{"Overwrite QD70 settings?"})
        << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(BusyCounter, 0);
    for (std::uint16_t n : items)
        ASSERT_EQ(peerRead(sim.port(), ParameterList[n]->PRMADDR), Prm_GetRegisterValue(ParameterList, n, ControlMode))
            << "item " << n << " " << qPrintable(ParameterList[n]->Title);
}

TEST_F(DriveCommands, WriteToAnotherModelOnlyAfterBothQuestions)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp,
                                 {"--model", "1205", "--version", "0", "--verbose"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    const QString model = "QD70 model does not match QD70 model selected in this program.\r\rTransmit model "
                          "independent parameters only? \r\r";
    const QString size = "Please take into account that some parameters are QD70 size dependent (e.g. motor "
                         "settings).\rOnce the QD70 has been programmed, download and save the settings to "
                         "disk.\r\rContinue?";
    struct Case
    {
        std::initializer_list<TPromptAnswer> answers;
        QStringList texts;
        bool written;
    };
    const Case cases[] = {
        {{TPromptAnswer::Yes, TPromptAnswer::Abort}, {"Overwrite QD70 settings?", model}, false},
        {{TPromptAnswer::Yes, TPromptAnswer::Yes, TPromptAnswer::Abort}, {"Overwrite QD70 settings?", model, size}, false},
        {{TPromptAnswer::Yes, TPromptAnswer::Yes, TPromptAnswer::Yes}, {"Overwrite QD70 settings?", model, size}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts.size());
        prompt.Clear();
        prompt.Queue(c.answers);
        const qsizetype writes = sim.settledLog().count("function 16");
        form->RunCommand(QStringLiteral("WriteToDriveClick"));
        EXPECT_EQ(prompt.Texts(), c.texts);
        EXPECT_EQ(sim.log().count("function 16") > writes, c.written);
        EXPECT_EQ(BusyCounter, 0);
        EXPECT_EQ(DriveModelCode, 1102);
    }
}

TEST_F(DriveCommands, CompareReadsTheDriveBesideTheProject)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1102", "--version", "0"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    const std::vector<std::uint16_t> items = receiveItems();
    ASSERT_GT(items.size(), 100u);
    const std::uint16_t n = items.front();
    Prm_SetColumnValue(ParameterList, n, ControlMode, true, Prm_GetMaximum(ParameterList, n, ControlMode));
    const int working = Prm_GetRegisterValue(ParameterList, n, ControlMode);

    form->RunCommand(QStringLiteral("CompareClick"));

    ASSERT_TRUE(Online);
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(ViewMode, 2);
    EXPECT_EQ(BusyCounter, 0);
    EXPECT_EQ(form->MainPageControl->currentWidget(), form->ParameterPage);
    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, ControlMode), working);
    expectColumnHoldsTheDrive(COL_DRIVE, sim.port());
}

// Compare to the drive shows two changed parameters; then Write to Drive.
// The drive column shows what the drive now holds, read back with an
// independent Modbus master: the values it confirmed; a parameter whose write
// it did not confirm shows as not read; one it refused keeps the value it
// still has. Never a value from before the write as the drive's.
TEST_F(DriveCommands, AfterAWriteTheComparisonShowsWhatTheDriveNowHolds)
{
    enum class Fault { None, ReplyLost, Refused };
    const std::pair<Fault, const char *> cases[] = {
        {Fault::None, "every write confirmed"},
        {Fault::ReplyLost, "the first changed parameter's write unconfirmed"},
        {Fault::Refused, "the first changed parameter refused"},
    };
    for (const auto &[fault, name] : cases) {
        SCOPED_TRACE(name);
        DriveSize_BuildDriveTables(1);
        const std::vector<std::uint16_t> items =
            Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, ParameterCount,
                                     ControlMode, false, false, false);
        // Two parameters of the project set to their maximum: the drive holds other values.
        const std::vector<std::uint16_t> changed = changeToMaximum(items, 2);
        ASSERT_EQ(changed.size(), 2u);
        const QString reg = QString::asprintf("0x%04X", ParameterList[changed[0]]->PRMADDR);
        QStringList faults;
        if (fault == Fault::ReplyLost)
            faults << "--lose-write-replies" << "2:" + reg;
        else if (fault == Fault::Refused)
            faults << "--write-exception" << "4:" + reg;
        qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp,
                                     QStringList{"--model", "1102", "--version", "0"} + faults);
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        pointAtWithoutPause(sim.port());
        setup->Close_Communications();
        prompt.Clear();

        form->RunCommand(QStringLiteral("CompareClick"));
        ASSERT_EQ(ViewMode, 2);
        TParameterOverview *overview = ParameterOverview;
        ASSERT_NE(overview, nullptr);
        ASSERT_FALSE(overview->PRMGRID->isColumnHidden(ocDrive));
        const auto rowOf = [&](int n) {
            for (const TOverviewRow &row : overview->Rows())
                if (row.PRMNUM == n)
                    return row;
            ADD_FAILURE() << "no row of " << n;
            return TOverviewRow{};
        };
        for (std::uint16_t n : changed)
            ASSERT_NE(rowOf(n).DriveSetting, rowOf(n).WORKVALUE) << "the comparison shows the change";

        prompt.Clear();
        prompt.Queue({TPromptAnswer::Yes});
        form->RunCommand(QStringLiteral("WriteToDriveClick"));
        EXPECT_EQ(BusyCounter, 0);
        EXPECT_FALSE(overview->PRMGRID->isColumnHidden(ocDrive)) << "the comparison stays on show";

        // Every parameter: what the drive holds, or not read.
        int notRead = 0;
        for (std::uint16_t n : receiveItems()) {
            const PRM_REC &rec = *ParameterList[n];
            if (rec.DriveValueNotRead) {
                ++notRead;
                continue;
            }
            ASSERT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), peerRead(sim.port(), rec.PRMADDR))
                << "item " << n << " " << qPrintable(rec.Title);
        }
        const TOverviewRow first = rowOf(changed[0]);
        const TOverviewRow second = rowOf(changed[1]);
        switch (fault) {
        case Fault::None:
            EXPECT_EQ(notRead, 0);
            EXPECT_EQ(first.DriveSetting, first.WORKVALUE);
            EXPECT_EQ(second.DriveSetting, second.WORKVALUE);
            break;
        case Fault::ReplyLost:
            // What the drive holds (checked above), or not read.
            break;
        case Fault::Refused:
            EXPECT_TRUE(first.DriveSetting != first.WORKVALUE || ParameterList[changed[0]]->DriveValueNotRead)
                << "the drive kept its value";
            EXPECT_EQ(second.DriveSetting, second.WORKVALUE);
            break;
        }
        // The grid's cells are the rows'.
        for (std::size_t r = 0; r < overview->Rows().size(); ++r) {
            if (overview->Rows()[r].PRMNUM == changed[1]) {
                EXPECT_EQ(overview->RowItem(int(r))->text(ocDrive), second.DriveSetting);
            }
        }
        setup->Close_Communications();
    }
}

TEST_F(DriveCommands, UnscannedNetworkWithTheScanDeclinedLeavesTheDriveAlone)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--verbose"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser,
                                           "SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP",
                                           "ModbusTcp_Interface", "14");
    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    ASSERT_TRUE(setup->IsMultiDrop());
    for (const char *command : {"ReadFromDriveClick", "WriteToDriveClick", "CompareClick"}) {
        SCOPED_TRACE(command);
        prompt.Clear();
        prompt.Queue({TPromptAnswer::No});
        const qsizetype requests = sim.settledLog().count("request to");
        form->RunCommand(QString::fromLatin1(command));
        ASSERT_EQ(prompt.Texts().size(), 1) << qPrintable(prompt.Texts().join('|'));
        EXPECT_TRUE(prompt.Texts()[0].startsWith("Network has not been scanned!"));
        EXPECT_EQ(sim.log().count("request to"), requests);
        EXPECT_EQ(BusyCounter, 0);
    }
}

TEST_F(DriveCommands, RestoreReturnsTheDefaults)
{
    const std::vector<std::uint16_t> items = receiveItems();
    const std::uint16_t n = items.front();
    const Currency before = ParameterList[n]->Value_Index[ControlMode];
    Prm_SetColumnValue(ParameterList, n, ControlMode, true, Prm_GetMaximum(ParameterList, n, ControlMode));
    ASSERT_NE(ParameterList[n]->Value_Index[ControlMode], before);

    QToolButton *button = form->RibbonMenu->findChild<QToolButton *>("RestoreDefault");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    prompt.Queue({TPromptAnswer::No});
    button->click();
    EXPECT_NE(ParameterList[n]->Value_Index[ControlMode], before);

    prompt.Clear();
    prompt.Queue({TPromptAnswer::Yes});
    ValuesChanged = true;
    Menu2_RestoreDefault(); // offline: no download question
    EXPECT_EQ(prompt.Texts(), QStringList{"Restore program parameters to factory default values, are you sure?"});
    EXPECT_EQ(ParameterList[n]->Value_Index[ControlMode], before);
    EXPECT_FALSE(ValuesChanged);
}

TEST_F(DriveCommands, CompareFileTakesTheFileOverAndReadsTheDrive)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1205", "--version", "1070"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A project file of the drive's model and version, written from a project of that model.
    const QString file = dir.filePath("OTHER.QD70Proj");
    DriveModelCode = 1205;
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[std::size_t(i)] && SoftwareVersionTable[std::size_t(i)]->FlashNum == 1070)
            SoftwareVersionIndex = i;
    FlashFileNumber = 1070;
    DriveSize_BuildDriveTables(1);
    FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return false; };
    ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, file));
    FileDrive_ProjectInfoEditor() = {};
    DriveModelCode = 1102;
    SoftwareVersionIndex = 0;
    FlashFileNumber = 0;
    DriveSize_BuildDriveTables(1);

    const TFileDialogFunction saved = Project_OpenDialog();
    TFileDialogRequest asked;
    QString chosen; // cancelled first
    Project_OpenDialog() = [&](const TFileDialogRequest &r) {
        asked = r;
        return chosen;
    };
    prompt.Clear();
    form->RunCommand(QStringLiteral("CompareFileClick"));
    EXPECT_EQ(asked.Title, "Open QD70 File");
    EXPECT_EQ(asked.Filter, "QD70 Program Files (*.QD70Proj)|*.QD70Proj|");
    EXPECT_FALSE(Online);
    EXPECT_EQ(DriveModelCode, 1102);

    chosen = file;
    // 1205 and 1207 share the file's designation and both take its values: the user picks 1205.
    prompt.QueueChoices({0});
    form->RunCommand(QStringLiteral("CompareFileClick"));
    Project_OpenDialog() = saved;
    ASSERT_TRUE(Online);
    ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(prompt.Records[0].Choices.size(), 2);
    EXPECT_EQ(DriveModelCode, 1205);
    EXPECT_EQ(FlashFileNumber, 1070);
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_EQ(form->windowTitle(), "QD70 Software: OTHER.QD70Proj");
    EXPECT_EQ(ViewMode, 2);
    EXPECT_EQ(BusyCounter, 0);
    expectColumnHoldsTheDrive(COL_DRIVE, sim.port());
}

// Compare file replaces the working values by the file's: unsaved edits are
// offered for saving first, and Cancel there leaves everything as it was. A
// file whose values the user does not take (Cancel at a value out of range) leaves
// the model's defaults, which are not compared with the drive.
TEST_F(DriveCommands, CompareFileKeepsUnsavedEditsAndComparesOnlyAFileTakenOver)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1102", "--version", "0"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("GOOD.QD70Proj");
    const QString faulty = dir.filePath("FAULTY.QD70Proj");
    FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return false; };
    ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, good));
    FileDrive_ProjectInfoEditor() = {};
    // The same file with the first parameter's value far above its maximum.
    {
        QFile in(good);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLatin1(in.readAll()).split(u'\n');
        const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d=[^;]*;[\\s\\S]*")));
        ASSERT_GE(first, 0);
        const bool cr = lines[first].endsWith(u'\r');
        lines[first] = lines[first].section(u'=', 0, 0) + QStringLiteral("=99999;") + (cr ? QStringLiteral("\r") : QString());
        QFile out(faulty);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lines.join(u'\n').toLatin1());
    }
    const std::uint16_t n = receiveItems().front();
    const TFileDialogFunction saved = Project_OpenDialog();
    struct Case
    {
        const char *name;
        QString file;
        bool unsaved;
        std::initializer_list<TPromptAnswer> answers;
        QString asked; // the first question
    };
    const Case cases[] = {
        {"unsaved edits, Cancel at the save question", good, true, {TPromptAnswer::Cancel},
         QStringLiteral("Save QD70 active parameter settings?")},
        {"Cancel at a value of the file out of range", faulty, false, {TPromptAnswer::Cancel},
         QStringLiteral("Parameter \"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prm_SetColumnValue(ParameterList, n, ControlMode, true, Prm_GetMaximum(ParameterList, n, ControlMode));
        const Currency edited = Prm_GetColumnValue(ParameterList, n, ControlMode, false);
        ValuesChanged = c.unsaved;
        ViewMode = 0;
        Project_OpenDialog() = [&](const TFileDialogRequest &) { return c.file; };
        prompt.Clear();
        prompt.Queue(c.answers);
        const qsizetype requests = sim.log().count("request to");
        form->RunCommand(QStringLiteral("CompareFileClick"));
        ASSERT_FALSE(prompt.Records.isEmpty());
        EXPECT_TRUE(prompt.Texts()[0].startsWith(c.asked)) << qPrintable(prompt.Texts().join('|'));
        EXPECT_FALSE(Online);
        EXPECT_NE(ViewMode, 2) << "nothing compared";
        EXPECT_EQ(sim.log().count("request to"), requests);
        EXPECT_EQ(BusyCounter, 0);
        if (c.unsaved) {
            EXPECT_TRUE(ValuesChanged);
            EXPECT_EQ(Prm_GetColumnValue(ParameterList, n, ControlMode, false), edited) << "the edit is kept";
        }
    }
    Project_OpenDialog() = saved;
    ValuesChanged = false;
}

// A value of the item other than its working one, that it takes without a
// warning: another list entry offered in the control mode, or its maximum.
Currency otherValidValue(int n)
{
    const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
    if (rec.EDIT_TYPE != 1)
        return Prm_GetMaximum(ParameterList, n, ControlMode);
    for (int k = 0; k < rec.ValueSTR.TOTAL; ++k) {
        const Currency value = Currency(rec.ValueSTR.TRVALUE[static_cast<std::size_t>(k)]) * CURRENCY_ONE;
        if (value != rec.Value_Index[ControlMode] && rec.ValueSTR.ENABLE_A[static_cast<std::size_t>(k)][ControlMode])
            return value;
    }
    return rec.Value_Index[ControlMode];
}

// The drive will not give one parameter (it answers exception 02 for it).
// Read from Drive leaves the parameter at the project's value in both
// columns, whatever the drive column held before, and warns about nothing it
// never read; Write to Drive then sends that same value back.
TEST_F(DriveCommands, ParameterTheDriveWillNotGiveKeepsItsWorkingValue)
{
    constexpr std::uint16_t OldWord = 48879;
    const std::vector<std::uint16_t> items = receiveItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const auto changeable = [](int n) {
        return otherValidValue(n) != ParameterList[std::size_t(n)]->Value_Index[ControlMode];
    };
    // A list parameter in the middle of a block, and a parameter in a block of its own.
    int inBlock = 0;
    int alone = 0;
    for (const TTransferBlock &b : blocks) {
        for (int k = 1; k + 1 < b.Count && inBlock == 0; ++k) {
            const int n = items[std::size_t(b.First + k)];
            if (ParameterList[std::size_t(n)]->EDIT_TYPE == 1 && changeable(n))
                inBlock = n;
        }
        if (b.Count == 1 && alone == 0 && changeable(items[std::size_t(b.First)]))
            alone = items[std::size_t(b.First)];
    }
    ASSERT_GT(inBlock, 0);
    ASSERT_GT(alone, 0);
    // Registers written and the words they were given, from the frames sent.
    std::map<int, std::vector<int>> written;
    setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
        // Modbus TCP: function at byte 7, first register at 8 and 9, count at 10 and 11, words
        // from 13 on.
        const auto at = [&](int i) { return int(std::uint8_t(frame[i])); };
        if (frame.size() < 13 || at(7) != 16)
            return;
        for (int k = 0; k < at(10) * 256 + at(11) && 14 + 2 * k < frame.size(); ++k)
            written[at(8) * 256 + at(9) + k].push_back(at(13 + 2 * k) * 256 + at(14 + 2 * k));
    };
    for (const int n : {inBlock, alone}) {
        SCOPED_TRACE(n == inBlock ? "a list parameter inside a block" : "a parameter read on its own");
        const int reg = ParameterList[std::size_t(n)]->PRMADDR;
        qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp,
                                     {"--model", "1102", "--version", "0", "--exception",
                                      QStringLiteral("2:%1").arg(reg)});
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        qd70test::PointSettingsAt(sim.port());
        Prm_SetColumnValue(ParameterList, n, ControlMode, false, otherValidValue(n));
        const int working = Prm_GetRegisterValue(ParameterList, n, ControlMode);
        Prm_SetFromRegister(ParameterList, n, COL_DRIVE, OldWord); // another drive's, or an earlier read's
        ValuesChanged = false;
        prompt.Clear();

        form->RunCommand(QStringLiteral("ReadFromDriveClick"));

        ASSERT_TRUE(Online);
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, ControlMode), working);
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), working);
        EXPECT_FALSE(prompt.Texts().join(u'|').contains(QString::number(OldWord)))
            << qPrintable(prompt.Texts().join('|'));

        written.clear();
        prompt.Clear();
        prompt.Queue({TPromptAnswer::Yes});
        form->RunCommand(QStringLiteral("WriteToDriveClick"));
        // Sent once with its block, and again on its own when the drive refuses the block.
        ASSERT_FALSE(written[reg].empty());
        for (int word : written[reg])
            EXPECT_EQ(word, working) << qPrintable(prompt.Texts().join('|'));
        setup->Close_Communications();
    }
}

// The pump pressure parameters (14-09 to 14-39), whose scale follows the pump
// unit selection (14-20) and the pump unit (14-36): in every unit, Read from
// Drive takes the drive's words, with the limits checked each in the unit
// read, Compare finds no difference and Write to Drive changes no register of
// the drive. Each unit is read into a project just built (the read builds it
// again for the drive's software), and again into the project of the unit
// read before.
TEST_F(DriveCommands, PumpPressuresInEveryUnitReadCompareAndWriteBackUnchanged)
{
    using qd70test::PercentWords;
    using qd70test::PressureWords;
    constexpr std::uint16_t Acceleration = 0x000E;
    const struct
    {
        const char *Name;
        std::optional<qd70test::PumpSetting> Setting; // none: the simulator's own values
    } cases[] = {
        {"the simulator's own values", std::nullopt},
        {"Percentage", qd70test::PumpSetting{1, 0, "%", PercentWords}},
        {"PSI", qd70test::PumpSetting{0, 0, "PSI", PressureWords}},
        {"inW", qd70test::PumpSetting{0, 1, "inW", PressureWords}},
        {"BAR", qd70test::PumpSetting{0, 2, "BAR", PressureWords}},
        {"Pa", qd70test::PumpSetting{0, 3, "Pa", PressureWords}},
    };
    // No pause before each request nor after a transfer: the cases stay quick.
    const auto endWait = qScopeGuard([was = std::exchange(TransferEndWaitMs, 0)] { TransferEndWaitMs = was; });
    Prg_L27 = true;
    for (const bool fresh : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (fresh ? ", project just built" : ", project read before"));
            if (fresh) {
                DriveModelCode = 1102;
                SoftwareVersionIndex = 0;
                FlashFileNumber = 0;
                DriveSize_BuildDriveTables(1);
            }
            ValuesChanged = false;
            qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp,
                                         {"--model", "1102", "--version", "1190"});
            ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
            pointAtWithoutPause(sim.port());
            qd70test::ModbusPeer peer(sim.port());
            ASSERT_TRUE(peer.ok());
            if (c.Setting) {
                ASSERT_NO_FATAL_FAILURE(qd70test::WritePumpSetting(peer, *c.Setting));
            }

            prompt.Clear();
            form->RunCommand(QStringLiteral("ReadFromDriveClick"));
            ASSERT_TRUE(Online);
            EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
            EXPECT_EQ(FlashFileNumber, 1190);
            // Working and drive column hold the drive's word of every parameter read.
            std::map<std::uint16_t, int> drive;
            int pressureItems = 0;
            for (std::uint16_t n : receiveItems()) {
                const int word = peer.read(ParameterList[n]->PRMADDR);
                drive[ParameterList[n]->PRMADDR] = word;
                pressureItems += ParameterList[n]->EDIT_TYPE == 31;
                for (int column : {int(ControlMode), COL_DRIVE})
                    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, column), word)
                        << qPrintable(ParameterList[n]->Title) << ", column " << column;
            }
            EXPECT_EQ(pressureItems, qd70test::PumpPressureIds.size());
            if (c.Setting)
                qd70test::ExpectPumpSetting(*c.Setting);

            form->RunCommand(QStringLiteral("CompareClick"));
            EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
            EXPECT_EQ(ViewMode, 2);
            QStringList differences;
            for (std::uint16_t n : receiveItems()) {
                TOverviewRow row;
                Overview_FillRow(n, row, true);
                if (row.MODIFIED_FLAG_PRM_DRV != QLatin1String("0"))
                    differences << row.ParameterNumber + QLatin1Char(' ') + row.WORKVALUE + QLatin1Char('/')
                                       + row.DriveSetting;
            }
            EXPECT_TRUE(differences.isEmpty()) << qPrintable(differences.join(" | "));

            // Someone changes the acceleration time (00-14) meanwhile: the write
            // puts it back, and leaves every other register as it was.
            ASSERT_TRUE(drive.contains(Acceleration));
            ASSERT_TRUE(peer.write(Acceleration, std::uint16_t(drive[Acceleration] == 250 ? 300 : 250)));
            prompt.Queue({TPromptAnswer::Yes});
            form->RunCommand(QStringLiteral("WriteToDriveClick"));
            EXPECT_EQ(prompt.Texts(), QStringList{"Overwrite QD70 settings?"});
            for (const auto &[address, word] : drive)
                EXPECT_EQ(peer.read(address), word) << "register " << address;
            setup->Close_Communications();
        }
    }
}

// A new project in each pump unit: the pressure variation that restarts after
// a leakage (14-38) starts at its default, which its range takes, and so does
// the drive: the write-all goes through without a refusal. Its lowest setting
// is one register word, for the program and the drive alike, and the project
// file keeps the value's decimals.
TEST_F(DriveCommands, NewProjectInEveryPumpUnitIsWrittenWholeWithTheLeakageRestartDefault)
{
    const struct
    {
        const char *Name;
        int Selection, Unit;
        const char *FileValue;
    } cases[] = {
        {"Percentage", 1, 0, "14-38=1;"}, {"PSI", 0, 0, "14-38=0.01;"}, {"inW", 0, 1, "14-38=0.01;"},
        {"BAR", 0, 2, "14-38=0.01;"},     {"Pa", 0, 3, "14-38=0.01;"},
    };
    const auto endWait = qScopeGuard([was = std::exchange(TransferEndWaitMs, 0)] { TransferEndWaitMs = was; });
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1102", "--version", "1190"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    pointAtWithoutPause(sim.port());
    qd70test::ModbusPeer peer(sim.port());
    ASSERT_TRUE(peer.ok());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        DriveModelCode = 1102;
        SoftwareVersionIndex = qd70test::VersionIndexOf(1190);
        FlashFileNumber = 1190;
        DriveSize_BuildDriveTables(1);
        // The unit chosen in the editor.
        Prm_SetValue(ParameterList, qd70test::ItemOfId(QStringLiteral("14-20")), ControlMode, true,
                     c.Selection * CURRENCY_ONE);
        Prm_SetValue(ParameterList, qd70test::ItemOfId(QStringLiteral("14-36")), ControlMode, true,
                     c.Unit * CURRENCY_ONE);
        VarDrive_UpdatePumpUnits();
        const int n = qd70test::ItemOfId(QStringLiteral("14-38"));
        ASSERT_GT(n, 0);
        const Currency defaultValue = Prm_GetValue(ParameterList, n, COL_DEFAULT, false);
        EXPECT_EQ(Prm_GetValue(ParameterList, n, ControlMode, false), defaultValue);
        EXPECT_TRUE(Prm_IsValueInRange(ParameterList, n, ControlMode, defaultValue));
        EXPECT_FALSE(Prm_IsValueInRange(ParameterList, n, ControlMode, 0));
        Prm_SetColumnValue(ParameterList, n, COL_WIZARD, false, Prm_GetMinimum(ParameterList, n, ControlMode));
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_WIZARD), 1);
        EXPECT_TRUE(FileDrive_FormatParameterLine(ParameterList, n).startsWith(QLatin1String(c.FileValue)))
            << qPrintable(FileDrive_FormatParameterLine(ParameterList, n));

        prompt.Clear();
        prompt.Queue({TPromptAnswer::Yes});
        form->RunCommand(QStringLiteral("WriteToDriveClick"));
        ASSERT_TRUE(Online);
        EXPECT_EQ(prompt.Texts(), QStringList{"Overwrite QD70 settings?"}) << qPrintable(prompt.Texts().join('|'));
        for (const QString &id : qd70test::PumpPressureIds) {
            const int p = qd70test::ItemOfId(id);
            EXPECT_EQ(peer.read(ParameterList[std::size_t(p)]->PRMADDR), Prm_GetRegisterValue(ParameterList, p, ControlMode))
                << qPrintable(id);
        }
        // The drive's lowest word of 14-38 is the program's.
        EXPECT_FALSE(peer.write(ParameterList[std::size_t(n)]->PRMADDR, 0));
        EXPECT_TRUE(peer.write(ParameterList[std::size_t(n)]->PRMADDR, 1));
        setup->Close_Communications();
    }
}

TEST(DriveCommandVersions, WriteAndCompareDecisions)
{
    using W = TWriteVersionDecision;
    using C = TCompareVersionDecision;
    struct Case
    {
        bool standard;
        std::int32_t connected;
        std::int32_t selected;
        W write;
        C compare;
    };
    const Case cases[] = {
        {false, 1080, 1070, W::Refuse, C::Unsupported}, // above 130
        {false, 1080, 0, W::Proceed, C::Unsupported},   // project without a version: written unasked
        {true, 129, 1070, W::Proceed, C::Proceed},
        {true, 130, 1070, W::Refuse, C::Proceed},
        {false, 120, 100, W::Ask, C::AskNewer},
        {false, 100, 120, W::Refuse, C::WarnOlder},
        {false, 100, 100, W::Proceed, C::Proceed},
        {false, -1, 100, W::Refuse, C::Unsupported},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.standard << " " << c.connected << " " << c.selected);
        EXPECT_EQ(DriveCommands_WriteVersionDecision(c.standard, c.connected, c.selected), c.write);
        EXPECT_EQ(DriveCommands_CompareVersionDecision(c.standard, c.connected, c.selected), c.compare);
    }
}

// A drive that hangs in the middle of Read from Drive: the read stops with a
// word about it, and the status bar shows that the program is offline (no
// "ONLINE" over a drive that answers nothing).
TEST_F(DriveCommands, DriveThatHangsDuringAReadLeavesTheStatusBarOffline)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1102", "--version", "1190"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    hangAtTheSecondBlockRead(sim);
    form->RunCommand(QStringLiteral("ReadFromDriveClick"));
    sim.resume();

    EXPECT_FALSE(Online);
    EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");
    EXPECT_TRUE(prompt.Texts().join(u'|').contains(QStringLiteral("The QD70 does not answer")))
        << qPrintable(prompt.Texts().join(" | "));
    EXPECT_EQ(BusyCounter, 0);
}

// A drive that hangs in the middle of Read from Drive, over a project saved to
// a file. A drive of another model was adopted first, which put that model's
// defaults into the project: the message says so, and Save asks for a file
// name instead of writing the defaults over the project file. A drive of the
// project's own model and version left the project's values alone, as the
// message says, and the project keeps its file; unless the read came from
// "Go!", which adopts the drive's model and version whatever they are.
TEST_F(DriveCommands, ReadThatHangsAfterTheDriveModelWasAdoptedKeepsDefaultsOffTheProjectFile)
{
    struct Case
    {
        const char *model;
        const char *version;
        bool go;
        bool adopted;
    };
    const Case cases[] = {{"1205", "1070", false, true}, {"1102", "0", false, false}, {"1102", "0", true, true}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TFileDialogFunction saveDialog = Project_SaveDialog();
    const auto restore = qScopeGuard([&] {
        Project_SaveDialog() = saveDialog;
        FileDrive_ProjectInfoEditor() = {};
    });
    int saveAsked = 0;
    Project_SaveDialog() = [&](const TFileDialogRequest &) {
        ++saveAsked;
        return QString(); // cancelled
    };
    FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return false; };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.model, c.go ? "Go!" : "Read from Drive").toStdString());
        DriveModelCode = 1102;
        SoftwareVersionIndex = 0;
        FlashFileNumber = 0;
        DriveSize_BuildDriveTables(1);
        const QString file = dir.filePath(QStringLiteral("PROJECT%1%2.QD70Proj").arg(c.model).arg(c.go));
        ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, file));
        ProjectFileName = file;
        ValuesChanged = false;
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();

        qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", c.model, "--version", c.version});
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        qd70test::PointSettingsAt(sim.port());
        hangAtTheSecondBlockRead(sim);
        prompt.Clear();
        if (c.go) {
            setup->FormShow();
            setup->open_communications();
            ASSERT_TRUE(Online);
            DriveAddress = 1;
            EXPECT_FALSE(Menu2_GoNetworkParameters());
        } else {
            form->RunCommand(QStringLiteral("ReadFromDriveClick"));
        }
        sim.resume();
        setup->Modbus().m_evtSend = nullptr;

        ASSERT_GE(blockReads, 2);
        EXPECT_FALSE(Online);
        EXPECT_EQ(DriveModelCode, QString::fromLatin1(c.model).toInt());
        const QString said = prompt.Texts().join(u'|');
        EXPECT_TRUE(said.contains(QStringLiteral("The QD70 does not answer"))) << qPrintable(said);
        EXPECT_EQ(said.contains(QStringLiteral("The program's parameter values were not changed.")), !c.adopted)
            << qPrintable(said);
        EXPECT_EQ(said.contains(QStringLiteral("The program's parameter values are now the defaults of the QD70's "
                                               "model; Save asks for a file name, so they do not overwrite the "
                                               "project file.")),
                  c.adopted)
            << qPrintable(said);

        saveAsked = 0;
        EXPECT_EQ(ProjectFileName, c.adopted ? QString() : file);
        if (c.adopted) {
            EXPECT_FALSE(Project_Saveproject(false));
            EXPECT_EQ(saveAsked, 1);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), before) << "the defaults went over the project file";
            saved.close();
        }
        EXPECT_EQ(BusyCounter, 0);
    }
}

} // namespace
