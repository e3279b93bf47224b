#include "app/application.h"
#include "app/drivecommands.h"
#include "app/loadscr.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/startup.h"
#include "appfixture.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/valueaccess.h"
#include "platform/registrystore.h"
#include "platform/widgets/ribbon.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// The object name of the nearest widget of the kind that holds the widget.
template <typename T>
QString ancestorName(const QWidget *widget)
{
    for (const QWidget *w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
        if (qobject_cast<const T *>(w) != nullptr)
            return w->objectName();
    return {};
}

QString stored(const QString &key, const QString &name)
{
    return TRegistryStore::Instance()
        .ReadString(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\") + key, name)
        .value_or("<none>");
}

void store(const QString &key, const QString &name, const QString &value)
{
    TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, key, name, value);
}

// The main window over a fresh profile, with the communication set-up beside it.
class MainWindow : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        qd70test::resetMainWindowState();
        CommandLineFile.clear();
        WelcomePending = false;
        setup = std::make_unique<TSerialSetup>();
        form = std::make_unique<TMainForm>();
        ApplicationReady = true;
    }
    void TearDown() override
    {
        form.reset();
        setup.reset();
        ApplicationReady = false;
        qd70test::clearMainWindowTables();
        if (ParameterCount == 0)
            DriveSize_Initialize();
        AppOptionsTest::TearDown();
    }

    QString softwareText(int row) const
    {
        return QStringLiteral(" Software: ") + SoftwareVersionTable[std::size_t(row)]->FlashVersionDisplay;
    }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainWindow, FirstShowingOffline)
{
    Prg_L4 = true; // welcome screen: no start-up questions
    int heartbeats = 0;
    MainForm_Hooks().Heartbeat = [&] { ++heartbeats; };
    form->show();

    EXPECT_EQ(form->windowTitle(), "QD70 Link Software");
    ASSERT_NE(form->RibbonMenu->ActiveTab(), nullptr);
    EXPECT_EQ(form->RibbonMenu->ActiveTab()->Caption(), "HOME");
    EXPECT_FALSE(form->RibbonMenu->IsTabVisible(form->RibbonMenu->Tab("Preferences")));
    EXPECT_FALSE(form->RibbonMenu->IsTabVisible(form->RibbonMenu->Tab("PLC")));
    EXPECT_EQ(form->RibbonMenu->TabByKeyTip("S")->Caption(), "STARTUP AND DIAGNOSTICS");

    EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");
    EXPECT_EQ(form->StatusPanel3->text(), softwareText(17)); // the newest built-in version
    // The number drives report for that version: a project saved now reopens, and such a drive matches it.
    EXPECT_EQ(FlashFileNumber, 1190);
    QString model;
    Default_GetModelName(DriveModelCode, model);
    EXPECT_EQ(form->StatusPanel2->text(), " " + model);
    EXPECT_EQ(form->StatusPanel2->toolTip(), model + " (Click to change)");
    EXPECT_FALSE(form->STATUSPANEL4->isVisibleTo(form.get()));
    for (TiLedRectangle *led : {form->HEARTBEAT, form->ilrAlrm, form->ilrTrip})
        EXPECT_FALSE(led->isVisibleTo(form.get()));
    EXPECT_FALSE(form->NetworkBar->isVisibleTo(form.get()));

    // Welcome page, with the view buttons following it.
    EXPECT_EQ(form->MainPageControl->currentIndex(), 0);
    for (QToolButton *b : form->RibbonMenu->FindCommands("Welcome"))
        EXPECT_FALSE(b->isEnabled());
    form->ShowHelpScreen();
    for (QToolButton *b : form->RibbonMenu->FindCommands("Welcome"))
        EXPECT_TRUE(b->isEnabled());
    for (QToolButton *b : form->RibbonMenu->FindCommands("Help"))
        EXPECT_FALSE(b->isEnabled());

    // Captions and hints from the series name; commands not built are disabled.
    ASSERT_NE(form->RibbonMenu->FindCommand("Compare to QD70"), nullptr);
    EXPECT_EQ(form->RibbonMenu->FindCommand("QD70 Model")->toolTip(), "Select QD70 Model and Software Version");
    EXPECT_EQ(form->RibbonMenu->FindCommand("Read from Drive")->toolTip(), "Read all parameters from the QD70");
    EXPECT_TRUE(form->RibbonMenu->FindCommand("Read from Drive")->isEnabled());
    EXPECT_FALSE(form->RibbonMenu->FindCommand("Trend Recorder")->isEnabled());
    EXPECT_TRUE(form->RibbonMenu->FindCommand("Submit Warranty")->isHidden());

    // The registry entries of the program; timers.
    EXPECT_EQ(stored("PROGRAM", "VERSION"), "1.9.0.2");
    EXPECT_EQ(stored("PROGRAM", "INSTALLPATH"), ProgramFolder);
    EXPECT_FALSE(ValuesChanged);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(WelcomePending);
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_EQ(form->Timer2->interval(), 2500);
}

TEST_F(MainWindow, ProjectAndTransferCommandsWithTheirCaptionsKeysAndPictures)
{
    Prg_L4 = true;
    QStringList ran;
    for (const char *command : {"NewFileClick", "OpenFileClick", "SaveFileClick", "SaveAsClick", "ProjectInfoClick",
                                "ReadFromDriveClick", "WriteToDriveClick"})
        MainForm_Commands().insert(QString::fromLatin1(command), [&ran, command] { ran << command; });
    form->show();
    TRibbon *ribbon = form->RibbonMenu;

    // Captions with their accelerators; Read and Write in two groups, each with its hint.
    const std::pair<const char *, const char *> captions[] = {
        {"New", "&New"},         {"Open", "&Open"},
        {"Save", "Sa&ve"},       {"Save As...", "Save As..."},
        {"Project Info", "Project &Info"}, {"Read from Drive", "&Read from Drive"},
        {"Write to Drive", "&Write to Drive"},
    };
    for (const auto &[plain, caption] : captions) {
        QList<QToolButton *> found;
        for (QToolButton *b : ribbon->FindCommands(QString::fromLatin1(plain)))
            if (b->parentWidget() != ribbon->QuickAccessToolbar())
                found << b;
        ASSERT_FALSE(found.isEmpty()) << plain;
        EXPECT_EQ(found.first()->text(), QString::fromLatin1(caption));
    }
    for (const char *transfer : {"Read from Drive", "Write to Drive"}) {
        QStringList places;
        for (QToolButton *b : ribbon->FindCommands(QString::fromLatin1(transfer)))
            places << ancestorName<TRibbonTab>(b) + '/' + ancestorName<TRibbonGroup>(b);
        EXPECT_EQ(places, (QStringList{"HOME/Online", "EDIT/Parameters"})) << transfer;
    }
    for (QToolButton *b : ribbon->FindCommands("Write to Drive"))
        EXPECT_EQ(b->toolTip(), "Write all parameters to the QD70");
    EXPECT_EQ(ribbon->findChild<QToolButton *>("OLN")->toolTip(), "Click here to go Online!");

    // The buttons run their commands; the quick-access Save saves as the ribbon's does.
    QToolButton *quickSave = nullptr;
    for (QToolButton *b : ribbon->FindCommands("Save"))
        if (b->parentWidget() == ribbon->QuickAccessToolbar())
            quickSave = b;
    ASSERT_NE(quickSave, nullptr);
    EXPECT_TRUE(quickSave->isEnabled());
    quickSave->click();
    ribbon->FindCommand("Save As...")->click();
    for (QToolButton *b : ribbon->FindCommands("Read from Drive"))
        b->click();
    EXPECT_EQ(ran, (QStringList{"SaveFileClick", "SaveAsClick", "ReadFromDriveClick", "ReadFromDriveClick"}));

    // Ctrl+O opens, Ctrl+S saves.
    ran.clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ran, (QStringList{"OpenFileClick", "SaveFileClick"}));

    // Every command of the ribbon and the quick-access row shows a picture of
    // the icon theme (the fallback theme where the desktop has none).
    Program_SetUpIconTheme();
    for (TRibbonTab *tab : ribbon->Tabs())
        for (TRibbonGroup *group : tab->Groups())
            for (QToolButton *b : group->Buttons())
                EXPECT_FALSE(b->icon().isNull()) << qPrintable(tab->Caption() + '/' + b->text());
    for (QToolButton *b : ribbon->QuickAccessButtons())
        EXPECT_FALSE(b->icon().isNull()) << qPrintable(b->text());
}

TEST_F(MainWindow, RibbonStateIsKeptForTheNextRun)
{
    form->show();
    QToolButton *info = form->RibbonMenu->QuickAccessButtons().last();
    ASSERT_EQ(info->text(), "Project Info");
    form->RibbonMenu->SetMinimized(true);
    form->RibbonMenu->SetQuickAccessButtonShown(info, false);
    emit form->RibbonMenu->LayoutChanged();
    EXPECT_EQ(TRegistryStore::Instance()
                  .ReadString(TRegistryRoot::CurrentUser, "SOFTWARE\\KOVA\\QD70\\MENU\\Ribbon", "Minimized")
                  .value_or("<none>"),
              "1");

    form.reset();
    form = std::make_unique<TMainForm>();
    form->show();
    EXPECT_TRUE(form->RibbonMenu->IsMinimized());
    EXPECT_FALSE(form->RibbonMenu->IsQuickAccessButtonShown(form->RibbonMenu->QuickAccessButtons().last()));
    EXPECT_TRUE(form->RibbonMenu->IsQuickAccessButtonShown(form->RibbonMenu->QuickAccessButtons().first()));
}

// The pump pressures of a model just built are in the scale of its pump
// unit selection (percentage by default), at their defaults and within their
// ranges: at the first showing, and after New and Restore, which build the
// model again.
static void expectPumpPressuresInPercentAtTheirDefaults()
{
    int pressures = 0;
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC *rec = Prm_Item(ParameterList, n);
        if (!rec || rec->EDIT_TYPE != 31 || !rec->FLASHNO_INDEX.test(std::size_t(SoftwareVersionIndex)))
            continue;
        ++pressures;
        QString unit;
        Prm_GetUnitText(ParameterList, n, ControlMode, unit);
        EXPECT_EQ(unit, "%") << qPrintable(rec->PARAMETER_ID);
        EXPECT_TRUE(Prm_IsValueInRange(ParameterList, n, ControlMode, rec->Value_Index[ControlMode]))
            << qPrintable(rec->PARAMETER_ID);
        EXPECT_EQ(rec->Value_Index[ControlMode], rec->Value_Index[COL_DEFAULT]) << qPrintable(rec->PARAMETER_ID);
    }
    EXPECT_EQ(pressures, 7);
    EXPECT_FALSE(ValuesChanged);
}

TEST_F(MainWindow, AModelBuiltHasItsPumpPressuresInTheScaleOfItsUnitSelection)
{
    Prg_L4 = true;
    form->show();
    {
        SCOPED_TRACE("first showing");
        expectPumpPressuresInPercentAtTheirDefaults();
    }
    {
        SCOPED_TRACE("New");
        const auto shown = std::exchange(UserInfo_Runner(), nullptr); // the project information asks nothing
        Project_NewClick();
        UserInfo_Runner() = shown;
        expectPumpPressuresInPercentAtTheirDefaults();
    }
    {
        SCOPED_TRACE("Restore");
        prompt.Queue({TPromptAnswer::Yes});
        Menu2_RestoreDefault(); // offline: no download question
        expectPumpPressuresInPercentAtTheirDefaults();
    }
}

TEST_F(MainWindow, StandardSoftwareOptionSelectsTheFirstVersion)
{
    store("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L1A", "1");
    form->show();
    EXPECT_TRUE(Prg_L1A);
    EXPECT_EQ(SoftwareVersionIndex, 0);
    EXPECT_EQ(form->StatusPanel3->text(), softwareText(0));
}

TEST_F(MainWindow, StartupQuestionsRunOnceWithoutTheWelcomeScreen)
{
    Prg_L4 = false;
    int asked = 0;
    MainForm_Hooks().StartupQuestions = [&] { ++asked; };
    form->show();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->Timer1->isSingleShot());
    EXPECT_EQ(form->Timer1->interval(), 500);
    EXPECT_TRUE(qd70test::WaitUntil([&asked] { return asked == 1; }));
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(MainWindow, CommandLineProjectIsOpenedInsteadOfTheQuestions)
{
    Prg_L4 = false;
    CommandLineFile = QStringLiteral(QD70_SOURCE_DIR "/CMakeLists.txt");
    QString opened;
    MainForm_Hooks().OpenProjectFile = [&](const QString &f) { opened = f; };
    form->show();
    EXPECT_EQ(opened, CommandLineFile);
    EXPECT_TRUE(CommandLineFileExists);
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(MainWindow, StatusBarFollowsTheConnection)
{
    qd70test::DriveSimulator sim;
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    qd70test::PointSettingsAt(sim.port());
    form->show();
    form->HEARTBEAT->show();
    form->HEARTBEAT->SetActive(true);
    form->ilrTrip->show();
    form->ilrTrip->SetActive(true);

    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    EXPECT_EQ(form->StatusPanel1->text(), " ONLINE, SINGLE");
    EXPECT_TRUE(form->HEARTBEAT->isVisibleTo(form.get()));

    // Offline: the LEDs are hidden; the trip LED keeps its state.
    setup->Close_Communications();
    EXPECT_EQ(form->StatusPanel1->text(), " OFFLINE, SINGLE");
    EXPECT_FALSE(form->HEARTBEAT->isVisibleTo(form.get()));
    EXPECT_FALSE(form->HEARTBEAT->Active());
    EXPECT_FALSE(form->ilrTrip->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ilrTrip->Active());
}

TEST_F(MainWindow, UpdateNoticeBlinksUntilClicked)
{
    int dialogs = 0;
    QString initialised;
    MainForm_Hooks().InitializeUpdate = [&](const QString &path, const QString &name, const QString &key,
                                            const QString &file) { initialised = path + '|' + name + '|' + key + '|' + file; };
    std::function<void(bool)> answer;
    MainForm_Hooks().CheckForUpdateAuto = [&](const std::function<void(bool)> &done) { answer = done; };
    MainForm_Hooks().ShowUpdateDialog = [&] { ++dialogs; };
    form->show();
    EXPECT_EQ(initialised, "SOFTWARE\\KOVA\\QD70\\SETUP|KOVA QD70 Link Software|CO49UQSX|"
                           "/update/KCMC/QD70LINKP/QD70LINKP.INF");
    // The first showing does not wait for the server's answer; the notice comes with it.
    ASSERT_TRUE(form->FirstShowDone());
    EXPECT_FALSE(answer);
    EXPECT_TRUE(qd70test::WaitUntil([&answer] { return bool(answer); }));
    EXPECT_FALSE(form->STATUSPANEL4->isVisibleTo(form.get()));
    answer(true);
    EXPECT_TRUE(form->STATUSPANEL4->isVisibleTo(form.get()));
    EXPECT_TRUE(form->UpdateTimer->isActive());
    EXPECT_EQ(form->STATUSPANEL4->text(), "UPDATE AVAILABLE");
    form->UpdateTimerTimer();
    EXPECT_EQ(form->STATUSPANEL4->text(), "CLICK HERE TO UPDATE");
    form->UpdateTimerTimer();
    EXPECT_EQ(form->STATUSPANEL4->text(), "UPDATE AVAILABLE");
    form->UpdateTimerTimer();
    QTest::mouseClick(form->STATUSPANEL4, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(form->UpdateTimer->isActive());
    EXPECT_EQ(form->STATUSPANEL4->text(), "UPDATE AVAILABLE");
}

TEST_F(MainWindow, ClosingAsksAndFreesTheTables)
{
    form->show();
    prompt.Queue({TPromptAnswer::Cancel});
    EXPECT_FALSE(form->close());
    EXPECT_EQ(prompt.Texts(), QStringList{"End Software?"});
    EXPECT_GT(ParameterCount, 0);

    // Changed values: the save question; Yes runs Save As. A cancelled Save As
    // keeps the program running with its changes; a saved one lets it close.
    prompt.Clear();
    ValuesChanged = true;
    int saves = 0;
    bool saved = false;
    MainForm_Hooks().SaveAs = [&] {
        ++saves;
        return saved;
    };
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::Yes});
    EXPECT_FALSE(form->close());
    EXPECT_EQ(saves, 1);
    EXPECT_GT(ParameterCount, 0);
    EXPECT_TRUE(ValuesChanged);

    prompt.Clear();
    saves = 0;
    saved = true;
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::Yes});
    EXPECT_TRUE(form->close());
    EXPECT_EQ(prompt.Texts(), (QStringList{"End Software?", "Save QD70 active parameter settings?"}));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ParameterCount, 0);
    ValuesChanged = false;
}

TEST(MainWindowHelpers, UnexpectedExceptionEndsTheProgramWithItsMessage)
{
    qd70test::FatalCatcher fatal;
    ApplicationReady = true;
    Fatal_InstallExceptionEnding(TExceptionEnding::Plain); // the main window's own handler
    EXPECT_THROW(MainForm_RunGuarded([]() -> bool { throw std::runtime_error("List index out of bounds (7)"); }),
                 FatalError);
    ASSERT_EQ(fatal.Requests.size(), 1);
    EXPECT_EQ(fatal.Requests[0].Text, "EXCEPTION ERROR : List index out of bounds (7) Program Aborted!");
    EXPECT_EQ(fatal.Requests[0].Kind, TPromptKind::Error);
    EXPECT_FALSE(ApplicationReady);
    // A handler that returns normally passes its result through.
    EXPECT_TRUE(MainForm_RunGuarded([] { return true; }));
    EXPECT_EQ(fatal.Requests.size(), 1);
}

TEST(MainWindowHelpers, CommandLineProjectName)
{
    const QString program = QStringLiteral("/opt/qd70/qd70link");
    const QStringList existing{"/home/u/My Project.QD70Proj", "/home/u/a.QD70Proj"};
    auto exists = [&](const QString &f) { return existing.contains(f); };
    struct Case
    {
        QString CommandLine;
        QStringList Arguments;
        QString Expected;
    };
    const Case cases[] = {
        // Quoted program path, one blank, a name with a blank: the name whole.
        {"\"/opt/qd70/qd70link\" /home/u/My Project.QD70Proj", {program, "/home/u/My", "Project.QD70Proj"},
         "/home/u/My Project.QD70Proj"},
        {"\"/opt/qd70/qd70link\" /home/u/a.QD70Proj", {program, "/home/u/a.QD70Proj"}, "/home/u/a.QD70Proj"},
        // The program path unquoted: the arguments joined again.
        {"/opt/qd70/qd70link /home/u/a.QD70Proj", {program, "/home/u/a.QD70Proj"}, "/home/u/a.QD70Proj"},
        // A name that does not exist is dropped.
        {"\"/opt/qd70/qd70link\" /home/u/missing.QD70Proj", {program, "/home/u/missing.QD70Proj"}, ""},
        // No arguments.
        {"\"/opt/qd70/qd70link\"", {program}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LoadScr_CommandLineFile(c.CommandLine, program, c.Arguments, exists), c.Expected)
            << qPrintable(c.CommandLine);
}

TEST(MainWindowHelpers, HotSpotPlacesAndCaptionTemplates)
{
    struct Case
    {
        int W, H, Y;
        QPoint Expected;
    };
    const Case cases[] = {
        {1000, 590, 177, {669, 177}},
        {1280, 720, 177, {809, 242}},
        {1001, 591, 177, {670, 178}}, // 669.5 and 177.5 go to the even neighbour
        {1003, 593, 346, {670, 348}}, // 670.5 -> 670, 347.5 -> 348
    };
    for (const Case &c : cases)
        EXPECT_EQ(MainForm_HotSpotPosition(c.W, c.H, c.Y), c.Expected) << c.W << 'x' << c.H;

    EXPECT_EQ(Menu2_SetButtonTextWithParams("%P1% system clear / %p1%", {"QD70"}), "QD70 system clear / QD70");
    EXPECT_EQ(Menu2_SetButtonTextWithParams("Compare %p2%", {"QD70"}), "Compare %p2%");
}

TEST(MainWindowHelpers, SkinFromTheProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString skin = dir.path() + "/KCMC.bsk";
    EXPECT_EQ(Skin_Apply(dir.path()), "Office2019Colorful");

    QFile empty(skin);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(Skin_Apply(dir.path()), "Office2019White"); // a skin file that gives nothing

    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("QToolButton { color: #202020; }");
    empty.close();
    EXPECT_EQ(Skin_Apply(dir.path()), "UserSkin");
    EXPECT_EQ(qApp->styleSheet(), "QToolButton { color: #202020; }");
    qApp->setStyleSheet(QString());
}

TEST_F(MainWindow, SkinInForceIsNotAppliedAgainOverTheWindows)
{
    // The splash applies the skin before the windows exist; the first showing
    // applies it again, which must not restyle every widget of the program.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Skin_Apply(dir.path());
    form->show();
    struct Counter : QObject
    {
        int changes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            changes += e->type() == QEvent::StyleChange || e->type() == QEvent::PaletteChange;
            return false;
        }
    } counter;
    form->RibbonMenu->installEventFilter(&counter);
    EXPECT_EQ(Skin_Apply(dir.path()), "Office2019Colorful");
    EXPECT_EQ(counter.changes, 0);
    // A different skin is applied.
    QFile sheet(dir.path() + "/KCMC.bsk");
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.close();
    EXPECT_EQ(Skin_Apply(dir.path()), "Office2019White");
    EXPECT_GT(counter.changes, 0);
    QFile::remove(dir.path() + "/KCMC.bsk");
    Skin_Apply(dir.path());
}

TEST_F(MainWindow, ManualLinksNeedAViewerAndTheFile)
{
    const auto savedViewer = Menu2_PdfViewerInstalled();
    const QString savedFolder = ProgramFolder;
    QTemporaryDir dir;
    ProgramFolder = dir.path();
    form->show();

    Menu2_PdfViewerInstalled() = [] { return false; };
    form->OpenPdfDocument("QD70IM.PDF");
    Menu2_PdfViewerInstalled() = [] { return true; };
    form->OpenPdfDocument("QD70IM.PDF");
    EXPECT_EQ(prompt.Texts(), (QStringList{"This option requires a PDF viewer to be installed on your PC.",
                                           "PDF File not found!"}));
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
    EXPECT_EQ(prompt.Records[1].Kind, TPromptKind::Error);

    Menu2_PdfViewerInstalled() = savedViewer;
    ProgramFolder = savedFolder;
}

TEST(DialogPlace, ADialogOpensAgainWhereItWasClosed)
{
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.move(140, 90);
    dialog.show();
    dialog.move(170, 110); // where the user leaves it
    QHideEvent hide;
    Application_PlaceWindow(&dialog, &hide);
    dialog.hide();
    // Meanwhile the window's place moved a title bar lower (as a window
    // manager does with a window that is shown again at its client place).
    dialog.move(170, 130);
    QShowEvent show;
    Application_PlaceWindow(&dialog, &show);
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(170, 110));
    // A widget that is no dialog, or no window, is left alone.
    QWidget plain;
    plain.move(10, 10);
    Application_PlaceWindow(&plain, &hide);
    EXPECT_FALSE(plain.property("qd70FramePlace").isValid());
}

// A window opens within the screen's available area: no larger than it, but
// never below its minimum size, and moved onto it.
TEST(WindowPlace, AWindowIsFittedIntoTheAvailableAreaOfItsScreen)
{
    // A laptop screen less its task bar; a frame with a title bar.
    const QRect laptop(0, 0, 1366, 728);
    const QSize decoration(8, 31);
    const struct
    {
        const char *Case;
        QRect Room, Frame;
        QSize Minimum;
        QRect Fitted;
    } cases[] = {
        {"fits already", laptop, {100, 100, 608, 431}, {300, 200}, {100, 100, 608, 431}},
        {"wider and higher than the screen", laptop, {0, 0, 1376, 791}, {1100, 634}, {0, 0, 1366, 728}},
        {"past the right and bottom edges", laptop, {1000, 600, 608, 431}, {300, 200}, {758, 297, 608, 431}},
        {"above and left of a room under a top panel", {0, 32, 1366, 736}, {-50, -20, 608, 431}, {300, 200},
         {0, 32, 608, 431}},
        {"minimum wider than the screen", laptop, {200, 50, 1458, 631}, {1400, 600}, {0, 50, 1408, 631}},
        {"minimum higher than the screen", laptop, {200, 300, 608, 831}, {300, 800}, {200, 0, 608, 831}},
        {"on a second screen", {1366, 0, 1920, 1040}, {1300, 100, 408, 331}, {300, 200}, {1366, 100, 408, 331}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(Application_FitFrame(c.Frame, decoration, c.Minimum, c.Room), c.Fitted);
    }
}

// As they show, a dialog and a main window larger than the screen (or off
// it) are fitted into its available area; one whose minimum size is larger
// keeps that size, at the screen's edge.
TEST(WindowPlace, EveryWindowOpensWithinTheScreen)
{
    const qd70test::PlacedAsByTheProgram placed;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.setMinimumSize(300, 200);
    dialog.resize(room.size() + QSize(150, 100));
    QMainWindow window;
    window.setMinimumSize(400, 300);
    window.setGeometry(QRect(room.topLeft() - QPoint(100, 60), room.size() + QSize(10, 10)));
    for (QWidget *w : std::initializer_list<QWidget *>{&dialog, &window}) {
        w->show();
        EXPECT_TRUE(room.contains(w->frameGeometry())) << w->metaObject()->className();
        EXPECT_GE(w->width(), w->minimumWidth());
        w->hide();
    }
    // Shown again, by the place it was closed at.
    window.show();
    EXPECT_TRUE(room.contains(window.frameGeometry()));
    window.hide();

    QDialog large;
    large.setMinimumSize(room.width() + 40, 200);
    large.show();
    EXPECT_EQ(large.width(), room.width() + 40);
    EXPECT_EQ(large.frameGeometry().left(), room.left());
    EXPECT_GE(large.frameGeometry().top(), room.top());
    EXPECT_LE(large.frameGeometry().bottom(), room.bottom());
}

// Dialogs with and without an owner, and message boxes, first open centred
// over the window they were opened from, wherever that window stands.
TEST(DialogPlace, EveryDialogFirstOpensCentredOverTheWindowItWasOpenedFrom)
{
    const qd70test::PlacedAsByTheProgram placed;
    QWidget owner;
    owner.setGeometry(20, 30, 400, 300);
    owner.show();
    QApplication::setActiveWindow(&owner);
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    QDialog withOwner(&owner);
    withOwner.resize(200, 100);
    QDialog withoutOwner;
    withoutOwner.resize(300, 150);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Text"), QMessageBox::Ok);
    for (QDialog *dialog : std::initializer_list<QDialog *>{&withOwner, &withoutOwner, &box}) {
        dialog->show();
        const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 6) << qPrintable(dialog->windowTitle()) << " " << offset.x() << "," << offset.y();
        dialog->hide();
    }
}

} // namespace
