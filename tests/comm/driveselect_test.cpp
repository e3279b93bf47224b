// Model and software selection against the drive simulator: the drive's
// version and model read, looked up and adopted (the drive model rebuilt),
// the messages of a drive the tables lack or that does not answer, and the
// check made before edited values go to a drive.
#include "comm/drivematch.h"
#include "comm/driveselect.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/flashfile.h"
#include "model/modellookup.h"
#include "model/valueaccess.h"
#include "support/drivesim_launcher.h"
#include "transmitlink.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using qd70test::DriveSimulator;

namespace {

// Gives the zero-based table row, the form SoftwareVersionIndex takes. A number no row holds gives
// -1, which SelectProject turns into a test failure.
int versionRowOf(int number)
{
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[static_cast<std::size_t>(i)]->FlashNum == number)
            return i;
    return -1;
}

// The code the program keeps for a model row (the one the probes report).
int canonicalCode(int code)
{
    // Default_GetModelIndex counts rows from 1, so row - 1 addresses the table: a result of 1
    // reads element 0. A code without a row gives -1, which AdoptScanned uses to recognise an
    // unknown model.
    const int row = Default_GetModelIndex(code, 0);
    return row > 0 ? DriveModelTable[static_cast<std::size_t>(row - 1)]->InvNum.Maximum : -1;
}

// Model comes first and Version second in the brace lists below, as in {1205, 1070}. Version 0 is
// the number the project gets when the standard software is chosen.
struct Selection
{
    int Model = 0; // code
    int Version = 0; // number
};

// The project's selection, the scan results and the program flags are globals, so SetUp puts them
// back to project 1102/1190 with no drive scanned. A test that needs a drive starts its simulator
// afterwards.
class DriveSelection : public qd70test::DriveLinkTest
{
protected:
    static void SetUpTestSuite() { DriveSize_Initialize(); }
    static void TearDownTestSuite()
    {
        DriveSize_DisposeDriveTables();
        VarDrive_InitDriveVariables();
    }

    void SetUp() override
    {
        DriveLinkTest::SetUp();
        Prg_L1A = false;
        Prg_L12 = false;
        ApplicationReady = true;
        // The hook counts rebuilds and captures this, so TearDown has to clear it before the
        // fixture object goes.
        DriveSize_WindowHooks().RefreshAfterRebuild = [this] { ++rebuilds; };
        SelectProject({1102, 1190});
        DriveSelectionItems = {};
        ConnectedSoftwareVersion = ConnectedModelCode = -1;
        // Zeroed after SelectProject, whose build of the tables must not count as a rebuild made
        // by the code under test.
        rebuilds = 0;
    }
    void TearDown() override
    {
        DriveLinkTest::TearDown();
        sim.reset();
        ApplicationReady = false;
        DriveSize_WindowHooks() = {};
        Prg_L1A = false;
    }

    // The project's selection, with the drive model built for it.
    static void SelectProject(Selection selection)
    {
        DriveModelCode = canonicalCode(selection.Model);
        // Turns the row counted from 1 into a zero-based index. A result of 0 would give -1 and
        // stop at the ASSERT_GE below before the tables are built.
        DriveModelIndex = Default_GetModelIndex(selection.Model, 0) - 1;
        SoftwareVersionIndex = versionRowOf(selection.Version);
        FlashFileNumber = static_cast<std::uint16_t>(selection.Version);
        ASSERT_GE(DriveModelIndex, 0);
        ASSERT_GE(SoftwareVersionIndex, 0);
        DriveSize_BuildDriveTables(1);
    }
    static Selection Project()
    {
        // DriveModelCode holds the canonical code, so an expected model has to pass through
        // canonicalCode() before it is compared with this.
        return {DriveModelCode, FlashFileNumber};
    }

    void Start(Selection drive, QStringList arguments = {})
    {
        // The test's own arguments stay in front: "--silent", "1" for drive 1102/1190 becomes
        // --silent 1 --model 1102 --version 1190.
        arguments << "--model" << QString::number(drive.Model) << "--version" << QString::number(drive.Version);
        sim = std::make_unique<DriveSimulator>(DriveSimulator::Medium::Tcp, arguments);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        OpenTcp(sim->port());
    }

    std::unique_ptr<DriveSimulator> sim;
    int rebuilds = 0;
};

bool operator==(Selection a, Selection b)
{
    return a.Model == b.Model && a.Version == b.Version;
}
void PrintTo(Selection s, std::ostream *os)
{
    *os << s.Model << "/" << s.Version;
}

// Both ways a drive of another model and version becomes the project's: the
// scan handed to the selection, and the adoption of the drive commands.
enum class Adoption { TransferScanData, ScanAndAdopt };

class AdoptOtherDrive : public DriveSelection, public ::testing::WithParamInterface<Adoption>
{
};

TEST_P(AdoptOtherDrive, SelectsTheDrivesVersionAndModelAndRebuildsTheModel)
{
    const Selection drive{1205, 1070};
    Start(drive);
    // A working value the user changed: the rebuild puts the default back.
    const int n = 1;
    // The default plus one goes into column 0, the working value, and is read back, so the
    // equality at the end must come from the rebuild and not from a write that did not stick.
    const Currency defaultValue = Prm_GetColumnValue(ParameterList, n, COL_DEFAULT, false);
    Prm_SetColumnValue(ParameterList, n, 0, false, defaultValue + 1);
    ASSERT_NE(Prm_GetColumnValue(ParameterList, n, 0, false), defaultValue);
    ValuesChanged = true;

    // The first way takes two steps: a scan with argument 1 leaves its findings in the file
    // indexes, and the transfer adopts them. The second does scan and adoption in one call. Both
    // must end in the same state.
    if (GetParam() == Adoption::TransferScanData) {
        ASSERT_TRUE(CtrlSel_ScanDriveProcedure(1));
        CtrlSel_TransferScanDataToTable();
    } else {
        ASSERT_TRUE(CtrlSel_ScanAndAdoptConnectedDrive());
    }

    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(ConnectedSoftwareVersion, 1070);
    EXPECT_EQ(ConnectedModelCode, canonicalCode(1205));
    EXPECT_EQ(Project(), (Selection{canonicalCode(1205), 1070}));
    EXPECT_EQ(SoftwareVersionIndex, versionRowOf(1070));
    EXPECT_EQ(DriveModelIndex, Default_GetModelIndex(1205, 0) - 1);
    EXPECT_EQ(FileVersionIndex, SoftwareVersionIndex);
    EXPECT_EQ(FileModelIndex, DriveModelIndex);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(ValuesChanged);
    // Compared with the default read anew, because the rebuilt model may give this parameter
    // another default than the one saved above.
    EXPECT_EQ(Prm_GetColumnValue(ParameterList, n, 0, false),
              Prm_GetColumnValue(ParameterList, n, COL_DEFAULT, false));
}

INSTANTIATE_TEST_SUITE_P(, AdoptOtherDrive, ::testing::Values(Adoption::TransferScanData, Adoption::ScanAndAdopt),
                         [](const auto &info) {
                             return std::string(info.param == Adoption::TransferScanData ? "TransferScanData"
                                                                                          : "ScanAndAdopt");
                         });

TEST_F(DriveSelection, MatchingDriveIsNotRebuiltAgain)
{
    Start({1102, 1190});
    EXPECT_TRUE(CtrlSel_ScanAndAdoptConnectedDrive());
    EXPECT_EQ(rebuilds, 0);
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join('|') + errorMessages.join('|'));
}

// A drive the program cannot use: the scan fails with its message, the drive
// commands add theirs, and the project keeps its selection.
struct ScanFailure
{
    const char *Name;
    QStringList Arguments;
    QStringList Texts;
    int Version; // ConnectedSoftwareVersion afterwards
};

void PrintTo(const ScanFailure &c, std::ostream *os)
{
    *os << c.Name;
}

class UnusableDrive : public DriveSelection, public ::testing::WithParamInterface<ScanFailure>
{
};

TEST_P(UnusableDrive, ReportsAndKeepsTheSelection)
{
    Start({1205, 1070}, GetParam().Arguments);
    const Selection before = Project();
    const int versionIndex = SoftwareVersionIndex;
    EXPECT_FALSE(CtrlSel_ScanAndAdoptConnectedDrive());
    EXPECT_EQ(prompt.Texts(), GetParam().Texts);
    EXPECT_EQ(ConnectedSoftwareVersion, GetParam().Version);
    EXPECT_EQ(Project(), before);
    EXPECT_EQ(SoftwareVersionIndex, versionIndex);
    EXPECT_EQ(rebuilds, 0);
}

// The version a drive reports is kept even when the scan fails: 1075 remains after UnknownVersion
// and 1070 after UnknownModel. When the drive does not answer or its model cannot be read, the
// version ends at -1. The scan's own message comes before the one about communication; the last
// two cases have only the latter.
INSTANTIATE_TEST_SUITE_P(
    , UnusableDrive,
    ::testing::Values(
        ScanFailure{"UnknownVersion", {"--report-version", "1075"},
                    {"Software Version not supported by program.", "Unable to communicate with the QD70."}, 1075},
        ScanFailure{"UnknownModel", {"--report-model", "9999"},
                    {"QD70 type not supported by program.", "Unable to communicate with the QD70."}, 1070},
        ScanFailure{"NoAnswer", {"--silent", "1"}, {"Unable to communicate with the QD70."}, -1},
        ScanFailure{"ModelUnreadable", {"--exception", "2:3328"}, {"Unable to communicate with the QD70."}, -1}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DriveSelection, StandardSoftwareIsChosenWhateverTheDriveReports)
{
    Prg_L1A = true;
    Start({1205, 1070});
    // Any row other than 0 will do here; it shows that the scan writes 0 into the list item
    // instead of leaving it alone.
    DriveSelectionItems.VersionItem = 5;
    ASSERT_TRUE(CtrlSel_ScanDriveProcedure(0));
    // The drive reports 1070, yet the standard software overrides it with 0. The model is still
    // taken from the drive.
    EXPECT_EQ(ConnectedSoftwareVersion, 0);
    EXPECT_EQ(DriveSelectionItems.VersionItem, 0);
    EXPECT_EQ(DriveSelectionItems.ModelItem, Default_GetModelIndex(1205, 0) - 1);
}

TEST_F(DriveSelection, WindowScanFillsTheListsOtherCallersTheFileIndexes)
{
    Start({1205, 1070});
    FileVersionIndex = 0;
    FileModelIndex = 0;
    // Argument 1 puts the result into the file indexes and leaves the list items at the 0 SetUp
    // gave them. Argument 0, further down, does the reverse.
    ASSERT_TRUE(CtrlSel_ScanDriveProcedure(1));
    EXPECT_EQ(DriveSelectionItems.VersionItem, 0);
    EXPECT_EQ(DriveSelectionItems.ModelItem, 0);
    EXPECT_EQ(FileModelIndex, Default_GetModelIndex(1205, 0) - 1);

    FileModelIndex = 0;
    ASSERT_TRUE(CtrlSel_ScanDriveProcedure(0));
    EXPECT_EQ(DriveSelectionItems.VersionItem, versionRowOf(1070));
    EXPECT_EQ(DriveSelectionItems.ModelItem, Default_GetModelIndex(1205, 0) - 1);
    EXPECT_EQ(FileModelIndex, 0);
    EXPECT_EQ(rebuilds, 0); // a scan alone adopts nothing
}

// ---- The check before edited values are sent ----------------------------------------------

struct MatchCase
{
    const char *Name;
    Selection Drive;
    Selection Project;
    bool StandardSoftware;
    std::vector<TPromptAnswer> Answers;
    bool Result;
    // For a model mismatch this is how many texts, counted from ModelQuestion, must appear; a
    // refused version is checked without it.
    int Questions; // texts shown
};

const QString VersionMismatch = QStringLiteral(
    "Software Version does not match Software Version selected in Program. Use QD70 setup to change Software Version.");
const QString ModelQuestion = QStringLiteral(
    "The QD70 model connected does not match the model selected in program.\rTransmit non-KVA dependent parameters only?");
const QString ModelWarning = QStringLiteral(
    "Please take into account that certain parameters (e.g. motor related parameters are QD70 dependent.\rOnce the QD70 "
    "has been programmed, download and save the parameters to a file.\r\rContinue?");

void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.Name;
}

class MatchCheck : public DriveSelection, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P(MatchCheck, SendsOnlyToAMatchingDrive)
{
    const MatchCase &c = GetParam();
    SelectProject(c.Project);
    rebuilds = 0;
    Prg_L1A = c.StandardSoftware;
    Start(c.Drive);
    for (TPromptAnswer answer : c.Answers)
        prompt.Queue({answer});
    EXPECT_EQ(Transmit_CheckDriveMatchesProject(1), c.Result);

    // mid(1, n) skips the version text: n = 0 expects nothing, 1 the model question alone, 2 the
    // question and then the warning.
    const QStringList all{VersionMismatch, ModelQuestion, ModelWarning};
    // With the standard software the version is not compared, so drive 1190 against project
    // version 0 still passes.
    const bool versionRefused = !c.StandardSoftware && c.Drive.Version != c.Project.Version;
    const QStringList expected = versionRefused ? QStringList{VersionMismatch} : all.mid(1, c.Questions);
    EXPECT_EQ(prompt.Texts(), expected);
    for (const auto &record : prompt.Records) {
        if (record.Text != VersionMismatch) {
            EXPECT_EQ(record.Buttons, TPromptButtons::YesAbort);
        }
    }
    EXPECT_EQ(rebuilds, 0); // the check never changes the project
}

INSTANTIATE_TEST_SUITE_P(
    , MatchCheck,
    ::testing::Values(
        MatchCase{"SameDrive", {1205, 1070}, {1205, 1070}, false, {}, true, 0},
        MatchCase{"OtherVersion", {1205, 1190}, {1205, 1070}, false, {}, false, 1},
        MatchCase{"OtherVersionStandardSoftware", {1205, 1190}, {1205, 0}, true, {}, true, 0},
        MatchCase{"OtherModelAbort", {1102, 1070}, {1205, 1070}, false, {TPromptAnswer::Abort}, false, 1},
        MatchCase{"OtherModelYesAbort", {1102, 1070}, {1205, 1070}, false,
                  {TPromptAnswer::Yes, TPromptAnswer::Abort}, false, 2},
        MatchCase{"OtherModelYesYes", {1102, 1070}, {1205, 1070}, false, {TPromptAnswer::Yes, TPromptAnswer::Yes},
                  true, 2}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DriveSelection, MatchCheckAcceptsAnyDriveForAProjectOfAnyModel)
{
    Start({1102, 1190});
    // Model code 0 means a project of any model. The version still equals the drive's 1190, so the
    // test concerns the model alone.
    DriveModelCode = 0;
    EXPECT_TRUE(Transmit_CheckDriveMatchesProject(1));
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

TEST_F(DriveSelection, MatchCheckGoesOnlineWhenOffline)
{
    Start({1102, 1190});
    setup->Save_Baud(); // the stored settings are those of the simulator
    setup->Close_Communications();
    ASSERT_FALSE(Online);
    // The global has to point at the fixture's object while the check goes online. The result is
    // held in a local so that the pointer is cleared before the expectations.
    SerialSetup = setup.get();
    const bool result = Transmit_CheckDriveMatchesProject(1);
    SerialSetup = nullptr;
    EXPECT_TRUE(result);
    EXPECT_TRUE(Online);
}

TEST_F(DriveSelection, MatchCheckFailsWhenTheDriveDoesNotAnswer)
{
    Start({1102, 1190}, {"--silent", "1"});
    // The check reports silence by its result alone, unlike CtrlSel_ScanAndAdoptConnectedDrive,
    // which also shows a message.
    EXPECT_FALSE(Transmit_CheckDriveMatchesProject(1));
    EXPECT_TRUE(prompt.Texts().isEmpty());
}


// The adoption of the drive commands, from what the last scan found.
struct AdoptCase
{
    const char *Name;
    bool StandardSoftware;
    int Version;
    int Model;
    // Empty means that the adoption must succeed; there is no separate flag for it.
    QStringList Texts;
    Selection After; // the project's selection afterwards
};

void PrintTo(const AdoptCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AdoptScanned : public DriveSelection, public ::testing::WithParamInterface<AdoptCase>
{
};

TEST_P(AdoptScanned, TakesWhatTheTablesHold)
{
    const AdoptCase &c = GetParam();
    Prg_L1A = c.StandardSoftware;
    // No simulator is started: the two globals a scan fills are set by hand, so the adoption is
    // tested apart from the communication.
    ConnectedSoftwareVersion = c.Version;
    // 1205 becomes its canonical code; 9999 has no row, gives -1 and is therefore passed on
    // unchanged.
    ConnectedModelCode = canonicalCode(c.Model) > 0 ? canonicalCode(c.Model) : c.Model;
    const bool adopted = c.Texts.isEmpty();
    EXPECT_EQ(CtrlSel_AdoptConnectedDrive(), adopted);
    EXPECT_EQ(prompt.Texts(), c.Texts);
    EXPECT_EQ(Project(), (Selection{canonicalCode(c.After.Model), c.After.Version}));
    EXPECT_EQ(SoftwareVersionIndex, versionRowOf(c.After.Version));
    EXPECT_EQ(rebuilds, adopted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    , AdoptScanned,
    ::testing::Values(AdoptCase{"Known", false, 1070, 1205, {}, {1205, 1070}},
                      AdoptCase{"StandardSoftware", true, 1070, 1205, {}, {1205, 0}},
                      AdoptCase{"UnknownVersion", false, 1075, 1205, {"Software Version not supported by program."},
                                {1102, 1190}},
                      AdoptCase{"UnknownModel", false, 1070, 9999, {"QD70 model not supported by program."},
                                {1102, 1190}}),
    [](const auto &info) { return std::string(info.param.Name); });

// A software version beyond the built-in definitions is completed from its
// definition file; without one the program falls back to the first numbered
// version.
TEST_F(DriveSelection, VersionWithoutBuiltInDefinitionsNeedsItsFile)
{
    // LastFlashIndex is lowered to make the last table row count as one without built-in
    // definitions. With a FlashCount of 12, for example, beyond is 11 and the limit becomes 10.
    // The global is shared, so its value is saved here.
    const std::int32_t savedLast = LastFlashIndex;
    const int beyond = FlashCount - 1;
    const int number = SoftwareVersionTable[static_cast<std::size_t>(beyond)]->FlashNum;
    LastFlashIndex = beyond - 1;
    QFile::remove(VarDrive_ProgramFileForWrite(FileDrive_FlashFileName(static_cast<std::uint16_t>(number))));

    DriveSelectionItems = {beyond, DriveModelIndex, 5, DriveModelIndex};
    CtrlSel_UpdateControlTableAndDefaults();
    EXPECT_TRUE(prompt.Texts().contains("NOT POSSIBLE TO ACTIVATE SELECTED FLASH FILE!"));
    EXPECT_EQ(SoftwareVersionIndex, 1);
    EXPECT_EQ(DriveSelectionItems.VersionItem, 1);
    EXPECT_EQ(FlashFileNumber, SoftwareVersionTable[1]->FlashNum);
    // The refused version and the fallback to row 1 take two rebuilds together, against one when
    // the file exists.
    EXPECT_EQ(rebuilds, 2);

    prompt.Clear();
    rebuilds = 0;
    ASSERT_TRUE(CtrlSel_CreateSpecialFlashFile(static_cast<std::uint16_t>(number)));
    // The fallback overwrote the version item with 1, so the selection is set again.
    DriveSelectionItems = {beyond, DriveModelIndex, 5, DriveModelIndex};
    CtrlSel_UpdateControlTableAndDefaults();
    // Restored, and the file removed, ahead of the expectations so that neither is left changed
    // for later tests.
    LastFlashIndex = savedLast;
    QFile::remove(VarDrive_ProgramFileForWrite(FileDrive_FlashFileName(static_cast<std::uint16_t>(number))));
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(SoftwareVersionIndex, beyond);
    EXPECT_EQ(FlashFileNumber, number);
    EXPECT_EQ(rebuilds, 1);
}

} // namespace
