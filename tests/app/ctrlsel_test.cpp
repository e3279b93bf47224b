// The "Selection" window: its lists, Accept with its questions, Cancel, the
// standard-software option, and Scan against the drive simulator.
#include "app/ctrlsel.h"
#include "comm/driveselect.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/valueaccess.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests compare whole prompt texts, so the wording and the \r\r pair between the sentences
// have to match exactly what the window asks.
const QString SoftwareQuestion = QStringLiteral(
    "The QD70 software has been changed, the program will now setup the software to work with the selected "
    "firmware.\r\rProceed?");
const QString ModelQuestion = QStringLiteral(
    "The QD70 model has been changed, the program will now setup the software to work with the selected "
    "model.\r\rProceed?");

// Gives each test a shown window, offline, with software version row 3 and model row 2 selected.
// The bare 3 and 2 in the checks below refer to this starting selection.
class SelectionWindow : public ::testing::Test
{
protected:
    // Runs once per suite rather than once per test. AcceptSelection inherits this pair but counts
    // as a suite of its own, so the tables are built and disposed again for it.
    static void SetUpTestSuite() { DriveSize_Initialize(); }
    static void TearDownTestSuite()
    {
        DriveSize_DisposeDriveTables();
        VarDrive_InitDriveVariables();
    }

    void SetUp() override
    {
        Prg_L1A = false;
        Prg_L12 = false;
        Online = false;
        // The constructor makes its own choice of software, so the selection the tests rely on has
        // to be assigned after it.
        window = std::make_unique<TCtrlMeth>(); // created at start-up: selects the standard software
        SoftwareVersionIndex = 3;
        DriveModelIndex = 2;
        // The model code and flash number are taken from the same table rows as the two indexes,
        // because the four globals together describe one selection and must agree.
        DriveModelCode = DriveModelTable[2]->InvNum.Maximum;
        FlashFileNumber = static_cast<std::uint16_t>(SoftwareVersionTable[3]->FlashNum);
        DriveSize_BuildDriveTables(1);
        ApplicationReady = true;
        // Installed after the first build, so that build cannot be counted. The lambda holds a
        // pointer to this fixture, which is why TearDown has to empty the hooks.
        DriveSize_WindowHooks().RefreshAfterRebuild = [this] { ++rebuilds; };
        // Shown last, since the lists are expected to take their rows from the globals set above.
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        ApplicationReady = false;
        DriveSize_WindowHooks() = {};
        Prg_L1A = false;
        Online = false;
    }

    // Goes online over Modbus TCP to a simulated drive.
    static void openTcp(TSerialSetup &setup, quint16 port)
    {
        setup.CommunicationPage->setCurrentWidget(setup.ctsModbTcp);
        setup.IpAddr->setText(QStringLiteral("127.0.0.1"));
        setup.FixedPort502->setText(QString::number(port));
        // Returns nothing about success; callers assert Online afterwards.
        setup.open_communications();
    }

    // Answers are queued before the click that raises the question, and the texts are kept for
    // comparison afterwards.
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TCtrlMeth> window;
    int rebuilds = 0;
};

TEST_F(SelectionWindow, ShowsEveryVersionAndModelWithTheProjectsSelection)
{
    EXPECT_EQ(window->windowTitle(), "Selection");
    EXPECT_EQ(window->Label1->text(), "QD70 Selection");
    EXPECT_EQ(window->SoftwareLabel->text(), "Software Version");
    ASSERT_EQ(window->FLASHNO->count(), FlashCount);
    ASSERT_EQ(window->DriveType->count(), DriveModelCount);
    EXPECT_EQ(window->FLASHNO->itemText(0), "Standard Software (S)");
    EXPECT_EQ(window->DriveType->itemText(0), DriveModelTable[0]->InvStr);
    EXPECT_EQ(window->FLASHNO->currentIndex(), 3);
    EXPECT_EQ(window->DriveType->currentIndex(), 2);
    EXPECT_EQ(window->FLASHNO->maxVisibleItems(), 8);
    EXPECT_EQ(window->DriveType->maxVisibleItems(), 12);
    EXPECT_TRUE(window->FLASHNO->isEnabled());
    // Already true while the window is merely open, so every way of closing it other than a
    // successful Accept counts as cancelled.
    EXPECT_TRUE(DriveSelectionCancelled);
    // The open window holds one count, which closing has to give back.
    EXPECT_EQ(BusyCounter.load(), 1);

    // A look at the window as the user sees it.
    const QString png = QString::fromLocal8Bit(qgetenv("QD70_SELECTION_PNG"));
    // The picture is written only when the environment variable names a file; the checks do not
    // depend on it.
    if (!png.isEmpty())
        window->grab().save(png);

    window->close(); // the system menu: not a Cancel
    EXPECT_EQ(BusyCounter.load(), 0);
    EXPECT_TRUE(DriveSelectionCancelled);
}

// One run of Accept from the starting selection: the rows chosen, the answers given in order, the
// questions expected and whether the choice takes effect.
struct AcceptCase
{
    const char *Name;
    int Version; // item chosen
    int Model;
    std::vector<TPromptAnswer> Answers;
    QStringList Questions;
    bool Adopted;
};

// GoogleTest finds this through the parameter's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const AcceptCase &c, std::ostream *os)
{
    *os << c.Name;
}

class AcceptSelection : public SelectionWindow, public ::testing::WithParamInterface<AcceptCase>
{
};

TEST_P(AcceptSelection, AsksForAChangeAndRebuildsTheModelForIt)
{
    const AcceptCase &c = GetParam();
    window->FLASHNO->setCurrentIndex(c.Version);
    window->DriveType->setCurrentIndex(c.Model);
    for (TPromptAnswer answer : c.Answers)
        prompt.Queue({answer});
    window->CtrlOK->click();

    EXPECT_EQ(prompt.Texts(), c.Questions);
    // Compared with the fixture's rows, so choosing 3 and 2 again counts as no change.
    const bool changed = c.Version != 3 || c.Model != 2;
    EXPECT_EQ(window->isVisible(), !c.Adopted);
    EXPECT_EQ(DriveSelectionCancelled, !c.Adopted);
    // Accepting and rebuilding are separate: "Unchanged" closes the window with 0 rebuilds,
    // "OtherModel" gives 1, and "ChangeRefused" gives 0 because it was not adopted.
    EXPECT_EQ(rebuilds, c.Adopted && changed ? 1 : 0);
    EXPECT_EQ(SoftwareVersionIndex, c.Adopted ? c.Version : 3);
    EXPECT_EQ(DriveModelIndex, c.Adopted ? c.Model : 2);
    // Looked up through the current index, so this also holds after a refusal, when row 2 and its
    // code must both still be in place.
    EXPECT_EQ(DriveModelCode, DriveModelTable[static_cast<std::size_t>(DriveModelIndex)]->InvNum.Maximum);
    EXPECT_EQ(FlashFileNumber, SoftwareVersionTable[static_cast<std::size_t>(SoftwareVersionIndex)]->FlashNum);
}

// With both lists changed only the software question is expected, so a single Yes covers the model
// as well. The lambda turns Name into part of the test name, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    , AcceptSelection,
    ::testing::Values(AcceptCase{"Unchanged", 3, 2, {}, {}, true},
                      AcceptCase{"OtherModel", 3, 5, {TPromptAnswer::Yes}, {ModelQuestion}, true},
                      AcceptCase{"OtherVersion", 6, 2, {TPromptAnswer::Yes}, {SoftwareQuestion}, true},
                      AcceptCase{"BothChanged", 6, 5, {TPromptAnswer::Yes}, {SoftwareQuestion}, true},
                      AcceptCase{"ChangeRefused", 3, 5, {TPromptAnswer::No}, {ModelQuestion}, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SelectionWindow, RefusedChangeThenClosedStaysCancelled)
{
    window->DriveType->setCurrentIndex(5);
    prompt.Queue({TPromptAnswer::No});
    window->CtrlOK->click();
    window->close();
    EXPECT_TRUE(DriveSelectionCancelled);
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(SelectionWindow, CancelAndEscapeRestoreTheShownSelection)
{
    // The same window serves both passes, so the Escape pass also proves that it can be shown and
    // changed again after a Cancel.
    for (bool escape : {false, true}) {
        window->show();
        window->FLASHNO->setCurrentIndex(7);
        window->DriveType->setCurrentIndex(9);
        if (escape)
            QTest::keyClick(window.get(), Qt::Key_Escape);
        else
            window->Cancel->click();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(DriveSelectionCancelled);
        EXPECT_EQ(window->FLASHNO->currentIndex(), 3);
        EXPECT_EQ(window->DriveType->currentIndex(), 2);
        EXPECT_EQ(SoftwareVersionIndex, 3);
        EXPECT_EQ(DriveModelIndex, 2);
    }
    EXPECT_EQ(rebuilds, 0);
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

TEST_F(SelectionWindow, StandardSoftwareLocksTheVersionList)
{
    // The fixture showed the window with the option off; hiding and showing it again lets the
    // window pick up the new flag.
    window->hide();
    Prg_L1A = true;
    window->show();
    EXPECT_FALSE(window->FLASHNO->isEnabled());
    // Row 0 is the standard software entry, shown here although SoftwareVersionIndex was set to 3.
    EXPECT_EQ(window->FLASHNO->currentIndex(), 0);
}

TEST_F(SelectionWindow, ScanWhileOfflineAsksToConnectFirst)
{
    int setups = 0;
    // The hook refers to a local variable, so it is emptied again before the test ends. It only
    // counts, which leaves the program offline even after Yes.
    CtrlSel_MainWindowHooks().CommunicationSetup = [&setups] { ++setups; };
    prompt.Queue({TPromptAnswer::No});
    window->ScanDrive->click();
    EXPECT_EQ(prompt.Texts(), (QStringList{"You are currently not connected to the QD70.\r\rWould you like to setup "
                                           "and establish communication with the QD70?"}));
    EXPECT_EQ(setups, 0);

    // Yes runs the set-up; the scan then finds no drive and says so.
    prompt.Clear();
    prompt.Queue({TPromptAnswer::Yes});
    window->ScanDrive->click();
    CtrlSel_MainWindowHooks() = {};
    EXPECT_EQ(setups, 1);
    // value(1) yields an empty string if there was no second prompt, so a missing message fails
    // the check without an out-of-range access.
    EXPECT_EQ(prompt.Texts().value(1), "Unable to communicate with the QD70.");
    // A failed scan must leave the window usable, with Accept and the version list enabled.
    EXPECT_TRUE(window->CtrlOK->isEnabled());
    EXPECT_TRUE(window->FLASHNO->isEnabled());
}

TEST_F(SelectionWindow, ScanShowsTheDriveAndCancelForgetsIt)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", "1205", "--version", "1070"});
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    TSerialSetup setup;
    openTcp(setup, sim.port());
    ASSERT_TRUE(Online);

    window->ScanDrive->click();
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(SoftwareVersionTable[static_cast<std::size_t>(window->FLASHNO->currentIndex())]->FlashNum, 1070);
    // Default_GetModelIndex counts one higher than the rows of the list, hence the subtraction.
    EXPECT_EQ(window->DriveType->currentIndex(), Default_GetModelIndex(1205, 0) - 1);

    window->Cancel->click();
    setup.Close_Communications();
    // The scan had moved both lists to the drive's rows; Cancel puts back the rows from before it.
    EXPECT_EQ(window->FLASHNO->currentIndex(), 3);
    EXPECT_EQ(window->DriveType->currentIndex(), 2);
    EXPECT_EQ(rebuilds, 0);
}

// The scan after going online (and before a backup) adopts the drive without
// the window. The window's lists still show the selection of its last showing
// while the program may run with another one (a project opened since, the
// version chosen at start): the drive is compared with the program's own.
TEST_F(SelectionWindow, AdoptedScanOfTheProjectsOwnDriveKeepsItsValues)
{
    window->hide(); // its lists keep version row 3 and model row 2
    const int version1070 = qd70test::VersionIndexOf(1070);
    ASSERT_GE(version1070, 0);
    const struct
    {
        const char *Name;
        const char *Model; // of the simulated drive
        // Whether adopting the drive is expected to rebuild the model, which also decides if the
        // edited value survives.
        bool Rebuilt;
    } cases[] = {
        {"the project's drive", "1205", false},
        {"a drive of another model", "1102", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A project for a 1205 on 1070, opened after the window last showed, with one value changed.
        SoftwareVersionIndex = version1070;
        DriveModelIndex = Default_GetModelIndex(1205, 0) - 1;
        DriveModelCode = 1205;
        FlashFileNumber = 1070;
        // Has to come before the edit below, because a rebuild does not keep changed values.
        DriveSize_BuildDriveTables(1);
        const int n = 1;
        // One more than the current value, so a kept edit can be told apart from a freshly built
        // table.
        const Currency edited = Prm_GetValue(ParameterList, n, ControlMode, false) + CURRENCY_ONE;
        Prm_SetValue(ParameterList, n, ControlMode, true, edited);
        // Cleared after the build above, so that only a rebuild caused by the scan is counted.
        rebuilds = 0;

        qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp, {"--model", c.Model, "--version", "1070"});
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        TSerialSetup setup;
        openTcp(setup, sim.port());
        ASSERT_TRUE(Online);
        // Reads the drive first; the transfer that follows adopts what was found, so it must not
        // run after a failed scan.
        ASSERT_TRUE(window->scandriveprocedure(1));
        window->Transfer_ScanData_to_Table();
        setup.Close_Communications();

        EXPECT_EQ(rebuilds, c.Rebuilt ? 1 : 0);
        EXPECT_EQ(DriveModelCode, QString::fromLatin1(c.Model).toInt());
        EXPECT_EQ(FlashFileNumber, 1070);
        // For the 1205 drive the value must still equal the edit, true against !false. For the
        // 1102 drive the rebuild must have replaced it, false against !true.
        EXPECT_EQ(Prm_GetValue(ParameterList, n, ControlMode, false) == edited, !c.Rebuilt);
        EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join('|'));
    }
}

// Stands outside the fixture, because here the constructor itself is expected to fail.
TEST(SelectionWindowTables, EmptyTableEndsTheProgram)
{
    struct Case
    {
        std::int32_t Versions;
        std::int32_t Models;
        const char *Text;
    };
    const std::int32_t savedVersions = FlashCount;
    const std::int32_t savedModels = DriveModelCount;
    // Each case empties one table and leaves the other count at 1, so the message shows which
    // check stopped the program.
    for (const Case &c : {Case{0, 1, "No Software Version Available!"}, Case{1, 0, "No QD70 Models Available!"}}) {
        // Created anew for each case, so the request count starts from zero.
        qd70test::FatalCatcher fatal;
        FlashCount = c.Versions;
        DriveModelCount = c.Models;
        EXPECT_THROW(TCtrlMeth window, FatalError);
        ASSERT_EQ(fatal.Requests.size(), 1);
        EXPECT_EQ(fatal.Requests[0].Text, QString::fromLatin1(c.Text));
        EXPECT_EQ(fatal.Requests[0].Kind, TPromptKind::Warning);
    }
    // The counts are globals shared with the other tests in this process.
    FlashCount = savedVersions;
    DriveModelCount = savedModels;
}

} // namespace
