/*
 * Runs the main window's commands the way a user would, by name, button, shortcut or network
 * entry, and checks what they ask, what they open and what reaches a simulated drive. The fixture
 * builds the form offline and replaces the dialogs and live windows with callbacks that note their
 * calls, in order, in one list of strings. A test that needs a drive starts the simulator first,
 * which also points the stored settings at it, and only then goes online. It then marks the end of
 * the simulator's log, runs the command and compares the prompts, the noted calls and the log text
 * after the mark. Much of the state is global (Online, BusyCounter, DriveAddress, the hook
 * tables), so set-up and tear-down both put it back. The parser of network entries is tested
 * without a window.
 */
#include "app/backstage.h"
#include "app/connection.h"
#include "app/initmode.h"
#include "app/livewindows.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/windowcommands.h"
#include "app/winview3.h"
#include "panels/panelhooks.h"
#include "appfixture.h"
#include "comm/netscan.h"
#include "comm/netwtree.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "platform/version.h"
#include "platform/widgets/desktopopen.h"
#include "platform/widgets/link.h"
#include "platform/widgets/ribbon.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/scriptedprompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace {

// The main window shown offline, no live window registered.
class WindowCommands : public qd70test::AppOptionsTest
{
protected:
    // The tables and globals are reset before the form is built, so it starts with nothing left by
    // an earlier test. The dialog callbacks come last: they capture the fixture and use setup,
    // which must exist by the time a command calls them.
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        qd70test::resetMainWindowState();
        LiveWindows_Clear();
        WindowCommands_Dialogs() = {};
        CommandLineFile.clear();
        WelcomePending = true; // no start-up questions
        Prg_L4 = true;
        setup = std::make_unique<TSerialSetup>();
        form = std::make_unique<TMainForm>();
        ApplicationReady = true;
        form->show();
        form->Timer2->stop(); // no heartbeat in between
        BusyCounter = 0;
        Prg_L28 = true;
        Prg_L12 = false; // no scan-results window waiting for a click (a test before may have loaded the default)
        NetworkScanned = false;
        // The set-up command opens the channel with the stored settings, without the window.
        Connection_Dialogs().ShowSerialSetup = [this] {
            // Answering Yes to the offline question ends up here, so with a simulator running the
            // command really goes online. The note "setup" tells this path apart from goOnline(),
            // which calls the same two methods without leaving a note.
            shown << "setup";
            setup->FormShow();
            setup->open_communications();
        };
        TWindowCommandDialogs &dialogs = WindowCommands_Dialogs();
        dialogs.ShowFactoryReset = [this] {
            // The counter is noted at the moment the dialog would be on screen, which shows
            // whether the command had already marked the program busy.
            shown << QStringLiteral("reset busy=%1").arg(int(BusyCounter));
            // Hands the test's choice back through the global the command reads. With the default
            // RESET_CODE_NONE the dialog counts as closed without a reset.
            ResetCodeChosen = resetCode;
        };
        dialogs.ShowWizard = [this] { shown << "wizard"; };
        Panels_MainWindowHooks().ShowKeypadWarning = [this] {
            shown << "warning";
            return warningAccepted;
        };
        dialogs.ShowSelection = [this] {
            shown << "selection";
            DriveSelectionCancelled = selectionCancelled;
        };
    }
    // The order matters. The channel is closed while setup still exists, and the connection
    // callbacks are dropped before setup is destroyed because they use it. The form goes before
    // setup, the reverse of their creation. The changed listener is removed before the live
    // windows are cleared, so that clearing them calls nothing belonging to the destroyed form.
    void TearDown() override
    {
        if (setup)
            setup->Close_Communications();
        Connection_Dialogs() = {};
        form.reset();
        setup.reset();
        ApplicationReady = false;
        BusyCounter = 0;
        NetworkScanned = false;
        LiveWindows_SetChangedListener({});
        LiveWindows_Clear();
        WindowCommands_Dialogs() = {};
        Panels_MainWindowHooks().ShowKeypadWarning = {};
        qd70test::clearMainWindowTables();
        Online = false;
        OfflineWindowMode = false;
        TrendPlaybackOnly = false;
        DriveAddress = 1;
        AppOptionsTest::TearDown();
    }

    // Looks the button up by object name below the ribbon. The result is null for an unknown name,
    // so callers check it before use.
    QToolButton *button(const char *name) const { return form->RibbonMenu->findChild<QToolButton *>(name); }

    // Registers a window of a kind that records how it was opened.
    void registerWindow(TLiveWindowKind kind)
    {
        // Takes a pair of callbacks, one to open and one to close. The opening one reads the mode
        // flags and the busy counter at the moment of the call, so a flag the command sets too
        // late shows up in the text. A Monitor Panel opened offline gives "Monitor Panel offline=1
        // busy=0".
        LiveWindows_Register(kind, {[this, kind] {
                                        opened.push_back({kind, OfflineWindowMode, TrendPlaybackOnly});
                                        // The mode the window reads: the trend recorder its playback flag.
                                        shown << (kind == TLiveWindowKind::TrendRecorder
                                                      ? QStringLiteral("%1 playback=%2 busy=%3")
                                                            .arg(LiveWindows_Name(kind))
                                                            .arg(int(TrendPlaybackOnly))
                                                            .arg(int(BusyCounter))
                                                      : QStringLiteral("%1 offline=%2 busy=%3")
                                                            .arg(LiveWindows_Name(kind))
                                                            .arg(int(OfflineWindowMode))
                                                            .arg(int(BusyCounter)));
                                    },
                                    [this] {
                                        ++closed;
                                        shown << "close keypad";
                                    }});
    }
    // Makes the four live windows available at once, for tests that are about what a command does
    // and not about when it becomes enabled.
    void registerAll()
    {
        for (TLiveWindowKind kind : {TLiveWindowKind::Monitor, TLiveWindowKind::Diagnostics,
                                     TLiveWindowKind::TrendRecorder, TLiveWindowKind::Keypad})
            registerWindow(kind);
    }

    // Starts the simulated drive(s) and points the stored settings at them.
    void startDrive(const QStringList &arguments = {}, bool multiDrop = false)
    {
        // The simulator is a member, so it keeps running after this helper returns, until a test
        // resets it or the fixture is destroyed.
        sim = std::make_unique<qd70test::DriveSimulator>(qd70test::DriveSimulator::Medium::Tcp,
                                                         QStringList{"--verbose"} + arguments);
        // A failed ASSERT returns from this helper only. The test is marked as failed but carries
        // on with its next statement.
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        // The port is known only once the simulator runs, so the settings are written after it is
        // ready. The stored node is 1; tests that expect another node rely on the command to
        // change it.
        qd70test::PointSettingsAt(sim->port(), 1, multiDrop);
    }
    void goOnline()
    {
        // Needs startDrive() first, since the channel opens with the stored settings. It goes
        // straight to setup and not through the connection callback, so nothing is added to shown.
        setup->FormShow();
        setup->open_communications();
        ASSERT_TRUE(Online);
    }

    std::unique_ptr<qd70test::DriveSimulator> sim;
    // The calls of the replaced dialogs and live windows in the order they happened. Comparing the
    // whole list catches a missing call, an extra one and a wrong order alike; tests clear it
    // before the step they look at.
    QStringList shown;
    // The three answers below are read when a dialog callback runs, not when it is installed, so a
    // test can change them between commands.
    std::uint16_t resetCode = RESET_CODE_NONE;
    bool warningAccepted = false;
    bool selectionCancelled = false;

    struct Opened
    {
        TLiveWindowKind Kind;
        bool OfflineMode;
        bool PlaybackOnly;
    };

    // Constructed with the fixture, so it is in place before SetUp builds and shows the form.
    // Tests queue the answers and afterwards read the texts that were asked.
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
    std::vector<Opened> opened;
    int closed = 0;
};

// Each command goes through the same steps: disabled without its window, enabled as soon as the
// window is registered, then opened once by the button and once by the key. The test never
// refreshes the command states itself, so the registration has to reach the buttons on its own.
TEST_F(WindowCommands, LiveWindowCommandsFollowTheirRegistration)
{
    const struct
    {
        const char *Button;
        TLiveWindowKind Kind;
        Qt::Key Key; // with Alt
    } cases[] = {
        {"dxBarLargeButton11", TLiveWindowKind::Monitor, Qt::Key_M},
        {"dxBarLargeButton12", TLiveWindowKind::Diagnostics, Qt::Key_D},
        {"dxBarLargeButton13", TLiveWindowKind::TrendRecorder, Qt::Key_T},
        {"dlbStat_Keyp", TLiveWindowKind::Keypad, Qt::Key_K},
    };
    form->activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so the key presses below
    // would be lost without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto press = [this](Qt::Key key) {
        // The key goes to the widget with the focus, as from a real keyboard. The form takes it
        // when no widget has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), key, Qt::AltModifier);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Button);
        ASSERT_NE(button(c.Button), nullptr);
        EXPECT_FALSE(button(c.Button)->isEnabled());
        press(c.Key);
        EXPECT_TRUE(prompt.Records.isEmpty()) << "a disabled command's shortcut does nothing";
        registerWindow(c.Kind);
        EXPECT_TRUE(button(c.Button)->isEnabled());
        button(c.Button)->click();
        // Asserted and not just expected, because back() on an empty vector is undefined.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened.back().Kind, c.Kind);
        press(c.Key);
        EXPECT_EQ(opened.size(), 2u);
        // Emptied so that the next window again counts 1 after the click and 2 after the key.
        opened.clear();
    }
    // Taking the registrations away must disable the buttons again, also without a refresh from
    // here.
    LiveWindows_Clear();
    for (const auto &c : cases)
        EXPECT_FALSE(button(c.Button)->isEnabled()) << c.Button;
}

// Every accelerator of the main window (its commands' keys and the tabs' key
// tips) works whichever ribbon tab is active: no caption on a tab claims the
// same key, which would make the key only move the focus to that button.
TEST_F(WindowCommands, EveryAcceleratorWorksOnEveryTab)
{
    // A row fills either Shortcut or Tab and leaves the other null; the null pointer decides which
    // check is made. Alt+M, for example, must fire MonitorPanelClickShortcut, while Alt+E must
    // make the EDIT tab active.
    const struct
    {
        QKeySequence Key;
        const char *Shortcut; // the window's shortcut it fires
        const char *Tab;      // else the tab it makes active
    } accelerators[] = {
        {QKeySequence(Qt::Key_F5), "ReadFromDriveClickShortcut", nullptr},
        {QKeySequence(Qt::Key_F6), "WriteToDriveClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_C), "CompareClickShortcut", nullptr},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), "CompareFileClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_Q), "QuickClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_M), "MonitorPanelClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_D), "DiagnosticsClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_T), "TrendRecorderClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_K), "dlbStat_KeypClickShortcut", nullptr},
        {QKeySequence(Qt::CTRL | Qt::Key_O), "OpenFileClickShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_F), "SearchShortcut", nullptr},
        {QKeySequence(Qt::ALT | Qt::Key_H), nullptr, "HOME"},
        {QKeySequence(Qt::ALT | Qt::Key_E), nullptr, "EDIT"},
        {QKeySequence(Qt::ALT | Qt::Key_S), nullptr, "STARTUP AND DIAGNOSTICS"},
    };
    // Each shortcut only says that it fired (or that the key was taken by
    // more than one, which fires nothing).
    QStringList fired;
    for (const auto &a : accelerators) {
        if (a.Shortcut == nullptr)
            continue;
        auto *shortcut = form->findChild<QShortcut *>(QString::fromLatin1(a.Shortcut));
        ASSERT_NE(shortcut, nullptr) << a.Shortcut;
        // A changed key stops the test here, with the shortcut's name, before the presses below
        // could fail for a less obvious reason.
        ASSERT_EQ(shortcut->key(), a.Key) << a.Shortcut;
        // Null for receiver and slot cuts every connection of this signal, so the real commands
        // with their dialogs and transfers do not run. The two connections added below then only
        // note the name.
        QObject::disconnect(shortcut, &QShortcut::activated, nullptr, nullptr);
        const QString name = QString::fromLatin1(a.Shortcut);
        QObject::connect(shortcut, &QShortcut::activated, [&fired, name] { fired << name; });
        QObject::connect(shortcut, &QShortcut::activatedAmbiguously, [&fired, name] { fired << "ambiguous " + name; });
    }
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TRibbon *ribbon = form->RibbonMenu;
    for (TRibbonTab *tab : ribbon->Tabs()) {
        // A hidden tab cannot be made active by the user, so its captions do not count.
        if (!ribbon->IsTabVisible(tab))
            continue;
        for (const auto &a : accelerators) {
            SCOPED_TRACE(qPrintable(tab->Caption() + " / " + a.Key.toString()));
            // Set again for each accelerator, since the tab keys change it: after Alt+E the EDIT
            // tab is active, and the next key would be tried there and not on the tab being
            // tested.
            ribbon->SetActiveTab(tab);
            form->activateWindow();
            QApplication::processEvents();
            // Cleared after the events have run, so nothing caused by switching the tab is counted
            // as a key press.
            fired.clear();
            // Twice: a key that two take goes to each in turn.
            for (int press = 0; press < 2; ++press) {
                // Looked up for each press, because the first press may have moved the focus.
                QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
                QTest::keySequence(focus, a.Key);
                if (a.Tab != nullptr) {
                    ASSERT_NE(ribbon->ActiveTab(), nullptr);
                    EXPECT_EQ(ribbon->ActiveTab()->Caption(), QString::fromLatin1(a.Tab));
                }
            }
            if (a.Shortcut != nullptr) {
                // Exactly two entries with the plain name must be there. A key shared by two
                // shortcuts leaves an "ambiguous" entry instead, and a key that only moves the
                // focus to a button leaves none for that press.
                EXPECT_EQ(fired, QStringList(2, QString::fromLatin1(a.Shortcut)));
            }
        }
    }

    // No two captions shown together claim one Alt key, nor one the window's
    // accelerators or key tips use.
    QList<QToolButton *> always = ribbon->QuickAccessButtons();
    always += form->NetworkBar->findChildren<QToolButton *>();
    for (TRibbonTab *tab : ribbon->Tabs()) {
        if (!ribbon->IsTabVisible(tab))
            continue;
        // Starts anew for each tab, since captions on different tabs are not shown together and
        // may share a key. It is filled first with the accelerators whose only modifier is Alt:
        // Alt+C goes in, while F5, Ctrl+O and Ctrl+Alt+C stay out because a caption cannot claim
        // them. The value is the present owner, for the failure message.
        QMap<QKeySequence, QString> claimed;
        for (const auto &a : accelerators)
            if (a.Key[0].keyboardModifiers() == Qt::AltModifier)
                claimed.insert(a.Key, a.Key.toString());
        QList<QToolButton *> buttons = always;
        for (TRibbonGroup *group : tab->Groups())
            buttons += group->Buttons();
        for (QToolButton *button : buttons) {
            // Qt derives the key from the letter after the ampersand, so "&Open" would give Alt+O.
            // A text without a mnemonic gives an empty sequence and is skipped.
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            // Tests isHidden() and not the opposite of isVisible(), because buttons on a tab that
            // is not active are not visible either and still have to be checked.
            if (key.isEmpty() || button->isHidden())
                continue;
            EXPECT_FALSE(claimed.contains(key)) << qPrintable(tab->Caption() + ": \"" + button->text()
                                                              + "\" claims " + key.toString() + ", as does "
                                                              + claimed.value(key));
            // Entered after the check, so a later button on the same tab with the same letter is
            // reported against this one.
            claimed.insert(key, '"' + button->text() + '"');
        }
    }
}

// With the live windows there, no command of the ribbon or the network bar
// is left without its handler.
TEST_F(WindowCommands, NoCommandWithoutItsHandler)
{
    // Handlers come from two places, the live windows and the project commands. Both have to be
    // installed before the states are worked out and read.
    registerAll();
    Project_InstallCommands();
    form->RefreshCommandStates();
    QStringList disabled;
    // The Go button sits on the network bar, outside the ribbon's groups, and so is put in by
    // hand.
    QList<QToolButton *> buttons{form->findChild<QToolButton *>("GoNetwork")};
    for (TRibbonTab *tab : form->RibbonMenu->Tabs())
        if (form->RibbonMenu->IsTabVisible(tab))
            for (TRibbonGroup *group : tab->Groups())
                for (QToolButton *button : group->Buttons())
                    if (!button->isHidden())
                        buttons << button;
    for (QToolButton *button : buttons)
        if (!button->isEnabled())
            disabled << button->text();
    // "Welcome" is disabled on the welcome page itself.
    disabled.sort();
    // Repeated texts are kept, so the number of disabled buttons is checked as well as their
    // names. Sorting before the comparison makes the result independent of the order of tabs and
    // groups.
    EXPECT_EQ(disabled, (QStringList{"Welcome", "Welcome", "Welcome", "Welcome"}));
}

// Each command offline and online: what it asks, what it opens, with which
// mode, and what reaches the drive.
TEST_F(WindowCommands, CommandsOfflineAndOnline)
{
    registerAll();
    startDrive();
    struct Case
    {
        const char *Name;
        const char *Command;
        // The state the case asks for. Outside this struct, a plain Online is the program's own
        // global.
        bool Online;
        std::initializer_list<TPromptAnswer> Answers;
        bool KeypadWarning;    // Prg_L28
        bool WarningAccepted;
        bool SelectionCancelled;
        // Both lists must match completely and in order, so an empty one means that the command
        // asks nothing or opens nothing.
        QStringList Prompts;
        QStringList Shown;
    };
    const QString offlineQuestion = "You are currently OFFLINE!, would you like to go ONLINE?";
    const QString pickModel = "Please select a QD70 model for the QD70 Startup Wizard in the next screen.";
    // Some rows show rules that are easy to miss. "reset offline, yes" expects only "setup": the
    // command goes online and stops there, without showing the reset dialog. The keypad is first
    // closed, then the warning is asked, and only then is it opened; a declined warning leaves it
    // closed. The counter stands at 1 while the reset dialog or the keypad opens, but at 0 for
    // Monitor, Diagnostics and Trend Recorder.
    const Case cases[] = {
        {"reset offline, no", "InitializeDriveClick", false, {TPromptAnswer::No}, true, false, false,
         {offlineQuestion}, {}},
        {"reset offline, yes", "InitializeDriveClick", false, {TPromptAnswer::Yes}, true, false, false,
         {offlineQuestion}, {"setup"}},
        {"reset online, no reset", "InitializeDriveClick", true, {}, true, false, false, {}, {"reset busy=1"}},
        {"backup offline, no", "BackupClick", false, {TPromptAnswer::No}, true, false, false, {offlineQuestion}, {}},
        {"wizard offline, abort", "QuickClick", false, {TPromptAnswer::Abort}, true, false, false, {pickModel}, {}},
        {"wizard offline, selection cancelled", "QuickClick", false, {TPromptAnswer::Ok}, true, false, true,
         {pickModel}, {"selection"}},
        {"wizard offline", "QuickClick", false, {TPromptAnswer::Ok}, true, false, false, {pickModel},
         {"selection", "wizard"}},
        {"wizard online", "QuickClick", true, {}, true, false, false, {}, {"wizard"}},
        {"model offline", "Drive_Selection_Click", false, {}, true, false, false, {}, {"selection"}},
        {"model online", "Drive_Selection_Click", true, {}, true, false, false, {}, {"selection"}},
        {"monitor offline", "MonitorPanelClick", false, {}, true, false, false, {},
         {"Monitor Panel offline=1 busy=0"}},
        {"monitor online", "MonitorPanelClick", true, {}, true, false, false, {},
         {"Monitor Panel offline=0 busy=0"}},
        {"diagnostics offline", "DiagnosticsClick", false, {}, true, false, false, {},
         {"Diagnostics offline=1 busy=0"}},
        {"diagnostics online", "DiagnosticsClick", true, {}, true, false, false, {},
         {"Diagnostics offline=0 busy=0"}},
        {"trend offline", "TrendRecorderClick", false, {}, true, false, false, {},
         {"Trend Recorder playback=1 busy=0"}},
        {"trend online", "TrendRecorderClick", true, {}, true, false, false, {},
         {"Trend Recorder playback=0 busy=0"}},
        {"keypad offline", "dlbStat_KeypClick", false, {}, true, false, false, {},
         {"close keypad", "Keypad Control offline=1 busy=1"}},
        {"keypad online, warning declined", "dlbStat_KeypClick", true, {}, true, false, false, {},
         {"close keypad", "warning"}},
        {"keypad online, warning accepted", "dlbStat_KeypClick", true, {}, true, true, false, {},
         {"close keypad", "warning", "Keypad Control offline=0 busy=1"}},
        {"keypad online, no warning", "dlbStat_KeypClick", true, {}, false, false, false, {},
         {"close keypad", "Keypad Control offline=0 busy=1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A case may have left the channel open, as "reset offline, yes" does, so each one starts
        // from offline.
        setup->Close_Communications();
        ASSERT_FALSE(Online);
        if (c.Online)
            goOnline();
        // Prompts and notes are cleared after going online, so that only what the command itself
        // causes is compared.
        prompt.Clear();
        prompt.Queue(c.Answers);
        shown.clear();
        Prg_L28 = c.KeypadWarning;
        warningAccepted = c.WarningAccepted;
        selectionCancelled = c.SelectionCancelled;
        resetCode = RESET_CODE_NONE;
        OfflineWindowMode = !c.Online; // the commands must set it themselves
        // Set to the opposite of what the recorder must see. Offline it starts as 0 and the row
        // expects playback=1; online it starts as 1 and the row expects playback=0.
        TrendPlaybackOnly = c.Online;
        // The length of the log serves as a mark: what stands after it comes from the command. It
        // is taken as the last step before the command, so traffic from going online lies in front
        // of it.
        const qsizetype logged = sim->settledLog().size();

        form->RunCommand(QString::fromLatin1(c.Command));

        EXPECT_EQ(prompt.Texts(), c.Prompts);
        EXPECT_EQ(shown, c.Shown);
        // Read with log() and not settledLog(), which puts requests of its own into the log.
        EXPECT_EQ(BusyCounter, 0);
        // None of these talks to the drive: "No Reset" writes nothing and reads nothing back.
        EXPECT_EQ(sim->log().mid(logged).count("request to"), 0);
    }
}

// The button, the key and the start-up question must end in the same wizard. Online it opens
// directly; offline the model selection comes first.
TEST_F(WindowCommands, WizardOpensThreeWays)
{
    startDrive();
    goOnline();
    // The ribbon button on EDIT/Parameters.
    QToolButton *wizard = button("dxBarLargeButton35");
    // Guards the two uses of the pointer below, as the lookup goes by object name.
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->text(), "Basic Startup Wizard");
    wizard->click();
    EXPECT_EQ(shown, QStringList{"wizard"});

    // Alt+Q.
    shown.clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(shown, QStringList{"wizard"});

    // Yes to the start-up question (offline: the model is chosen first).
    setup->Close_Communications();
    shown.clear();
    Prg_L5 = true;
    // Keeps the program offline, which is what makes the wizard ask for the model.
    Connection_Dialogs().AskConnected = [] { return 1; }; // "No"
    // The answers are in the order of the questions: Yes opens the quick setup, Ok accepts the
    // message about choosing a model.
    prompt.Queue({TPromptAnswer::Yes, TPromptAnswer::Ok});
    Menu2_StartupQuestions();
    EXPECT_EQ(prompt.Texts(), (QStringList{"Open the QD70 Quick setup?",
                                           "Please select a QD70 model for the QD70 Startup Wizard in the next screen."}));
    EXPECT_EQ(shown, (QStringList{"selection", "wizard"}));
}

// The test changes one parameter in the drive behind the program's back, resets through the
// command, and then expects the project to hold the default again. Without a changed value, a
// read-back that did nothing could pass unnoticed.
TEST_F(WindowCommands, FactoryResetWritesTheCodeAndReadsTheDefaultsBack)
{
    startDrive();
    goOnline();
    // The drive holds a value other than its default in some parameter.
    int n = 0;
    std::uint16_t changed = 0;
    // Stops at the first parameter for which the drive accepts the write; after a refusal n stays
    // 0 and the next one is tried.
    for (int i = 1; i <= ParameterCount && n == 0; ++i) {
        // The parameter must be writable and have an address of its own, and its range must leave
        // room for a second value. A divisor of CURRENCY_ONE means that the limit divided by
        // CURRENCY_ONE can be compared directly with the register value.
        const PRM_REC *rec = Prm_Item(ParameterList, i);
        if (rec && !rec->IsContinuation && !rec->MONITOR_ONLY && rec->PRMADDR != 0
            && Prm_GetMaximum(ParameterList, i, ControlMode) > Prm_GetMinimum(ParameterList, i, ControlMode)
            && Prm_GetDivisor(ParameterList, i) == CURRENCY_ONE && Prm_IsEditBoxKind(rec->EDIT_TYPE)) {
            const std::uint16_t def = Prm_GetRegisterValue(ParameterList, i, COL_DEFAULT);
            // One step away from the default without leaving the range at the top: with a maximum
            // of 50, a default of 50 becomes 49 and a default of 20 becomes 21.
            changed = static_cast<std::uint16_t>(def == Prm_GetMaximum(ParameterList, i, ControlMode) / CURRENCY_ONE
                                                     ? def - 1
                                                     : def + 1);
            // Written over a separate connection, so the program does not learn of the change
            // until it reads the drive.
            if (qd70test::ModbusPeer(sim->port()).write(rec->PRMADDR, changed))
                n = i;
        }
    }
    ASSERT_GT(n, 0);
    // Function 6 is the Modbus write of a single register, so this confirms that the write arrived
    // at the simulator.
    ASSERT_TRUE(sim->log().contains("function 6"));
    resetCode = RESET_CODE_60HZ;
    // With unsaved changes the read that follows the reset could stop to ask about saving, and no
    // prompt is expected here.
    ValuesChanged = false;
    // Marked after the peer's own write, which would otherwise be counted as one of the command's.
    const qsizetype logged = sim->settledLog().size();

    form->RunCommand(QStringLiteral("InitializeDriveClick"));

    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    // The list holds a single entry, so the reset code is written once, to node 1, and nothing
    // else is written during the reset or the read-back.
    EXPECT_EQ(qd70test::SimulatorWrites(sim->log().mid(logged)), QStringList{"1:0x0D08+1"});
    // Read back: the project holds the drive's defaults.
    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, ControlMode), Prm_GetRegisterValue(ParameterList, n, COL_DEFAULT));
    // The value differed from the default by one, so finding it here would mean that the project
    // was read before the reset had taken effect.
    EXPECT_NE(Prm_GetRegisterValue(ParameterList, n, ControlMode), changed);
    EXPECT_EQ(BusyCounter, 0);
}

// The simulator answers for nodes 1 and 2, and the stored settings name node 1. Choosing node 2 in
// the picker must redirect both the write and the read-back.
TEST_F(WindowCommands, FactoryResetGoesToTheNodeChosenOnTheNetwork)
{
    startDrive({"--address", "1,2"}, true);
    goOnline();
    ASSERT_TRUE(setup->IsMultiDrop());
    NetworkScanned = true;
    resetCode = RESET_CODE_50HZ;
    // The node picker, each time it is shown: node 2. The reset picks the
    // node, and the read after it (the Read from Drive command) once more.
    int picks = 0;
    QTimer picking;
    picking.setInterval(5);
    // The picker is modal, so the command does not return while it is open. The timer still fires
    // inside the picker's event loop and makes the choice there; on other ticks it finds no picker
    // and does nothing.
    QObject::connect(&picking, &QTimer::timeout, [&picks] {
        if (auto *picker = qobject_cast<TNwT *>(QApplication::activeModalWidget())) {
            ++picks;
            // Set before the click, so that the choice is already there when the picker acts on
            // it.
            PickedNodeAddress = 2;
            picker->SelectDriveClick();
        }
    });
    auto picker = std::make_unique<TNwT>();
    // The global only borrows the picker, which this test owns. It is set back to null below,
    // before the picker is destroyed at the end of the test.
    NwT = picker.get();
    ValuesChanged = false;
    const qsizetype logged = sim->settledLog().size();
    picking.start();

    Menu2_InitializeDriveClick();

    picking.stop();
    NwT = nullptr;
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(picks, 2);
    // The number before the colon is the node, so the one write went to node 2.
    EXPECT_EQ(qd70test::SimulatorWrites(sim->log().mid(logged)), QStringList{"2:0x0D08+1"});
    const QString log = sim->log().mid(logged);
    // Function 3 is the Modbus read of holding registers. More than ten of them show that the
    // parameters were read back and not just a register or two.
    EXPECT_GT(log.count("request to 2, function 3"), 10);
    // The comma belongs to the search text; without it a request to a node such as 12 would match
    // too.
    EXPECT_EQ(log.count("request to 1,"), 0);
    EXPECT_EQ(DriveAddress, 2);
}

TEST_F(WindowCommands, BackupSavesTheDrivesParameters)
{
    startDrive();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name is given without an extension; the command adds it, and the file is looked for
    // below as drive.QDB.
    Connection_Dialogs().AskBackupFileName = [&dir] { return dir.filePath("drive"); };
    ValuesChanged = false;
    prompt.Queue({TPromptAnswer::Yes, TPromptAnswer::No}); // go online; no project information
    // The scan results are shown (once) when their option is on.
    Prg_L12 = true;
    int resultsShown = 0;
    QTimer closer;
    // The results window is modal and would hold the command up until closed. The title is
    // compared so that another modal window is neither closed nor counted.
    QObject::connect(&closer, &QTimer::timeout, [&resultsShown] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->windowTitle() == "Scan Results") {
            ++resultsShown;
            modal->close();
        }
    });
    closer.start(10);

    form->RunCommand(QStringLiteral("BackupClick"));
    closer.stop();

    EXPECT_TRUE(Online);
    // value(0) gives an empty string when there was no prompt, so that case fails the comparison
    // and does not read past the list.
    EXPECT_EQ(prompt.Texts().value(0), "You are currently OFFLINE!, would you like to go ONLINE?");
    // For a file that does not exist the size is 0, so this checks both that the backup is there
    // and that it has content.
    EXPECT_TRUE(QFileInfo(dir.filePath("drive.QDB")).size() > 0);
    EXPECT_EQ(resultsShown, 1);
    EXPECT_EQ(BusyCounter, 0);

    // A drive that does not answer is reported, and nothing is written.
    sim.reset();
    prompt.Clear();
    resultsShown = 0;
    closer.start(10);
    form->RunCommand(QStringLiteral("BackupClick"));
    closer.stop();
    EXPECT_EQ(prompt.Texts().value(0), "Unable to communicate with the QD70.");
    EXPECT_EQ(resultsShown, 0);
    EXPECT_EQ(BusyCounter, 0);
}

TEST_F(WindowCommands, AboutShowsTheBackstageAboutTab)
{
    form->RunCommand(QStringLiteral("AboutClick"));
    ASSERT_NE(BackstageView, nullptr);
    EXPECT_TRUE(BackstageView->isVisible());
    // Compared by caption and not by index, so the tabs may be reordered without touching this
    // test.
    EXPECT_EQ(BackstageView->Tabs->tabText(BackstageView->Tabs->currentIndex()), "About");
    Backstage_Hide();
}

// The "Help" tab: each help the program offers as a button, with its link and
// the link's explanation beside it; button and link do the same and leave
// the backstage. The About tab shows the program's version.
TEST_F(WindowCommands, BackstageHelpTabOffersEachHelpByButtonAndLinkBesideIt)
{
    // A fixed size gives the position checks further down the same layout on each run.
    form->resize(1184, 712);
    form->RunCommand(QStringLiteral("AboutClick"));
    ASSERT_NE(BackstageView, nullptr);
    QStringList aboutTexts;
    for (const QLabel *label : BackstageView->Tabs->currentWidget()->findChildren<QLabel *>())
        aboutTexts << label->text();
    EXPECT_TRUE(aboutTexts.contains(QStringLiteral("Version: ") + Program_Version())) << qPrintable(aboutTexts.join(u'|'));
    // Its web link opens the maker's web address.
    TLink *web = nullptr;
    for (TLink *link : BackstageView->Tabs->currentWidget()->findChildren<TLink *>())
        if (link->text() == QLatin1String("Visit us on the web"))
            web = link;
    ASSERT_NE(web, nullptr);
    QList<QUrl> opened;
    // The opener is shared by the whole program, and the replacement refers to a local list. It is
    // therefore saved and put back right after the click. Meanwhile no browser is started.
    const TDesktopOpener savedOpener = DesktopOpener();
    DesktopOpener() = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    web->Click();
    DesktopOpener() = savedOpener;
    // With an empty address, both sides of the comparison below could be the same empty URL and
    // the check would prove nothing.
    ASSERT_FALSE(form->URL->URL().isEmpty());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromUserInput(form->URL->URL())});

    QWidget *tab = nullptr;
    for (int i = 0; i < BackstageView->Tabs->count(); ++i)
        if (BackstageView->Tabs->tabText(i) == QLatin1String("Help"))
            tab = BackstageView->Tabs->widget(i);
    ASSERT_NE(tab, nullptr);
    // The page is made current and the events are run so that its layout is done; before that, the
    // positions read below would mean little.
    BackstageView->Tabs->setCurrentWidget(tab);
    QApplication::processEvents();
    // The type is part of the search because a button and a link can carry the same text, as
    // "Program Help" does. It cannot be deduced from the argument, which is why the calls spell
    // out operator() with the type.
    const auto named = [tab]<typename T>(const char *text) -> T * {
        for (T *w : tab->findChildren<T *>())
            if (w->text() == QLatin1String(text))
                return w;
        return nullptr;
    };

    int updateDialogs = 0;
    MainForm_Hooks().ShowUpdateDialog = [&updateDialogs] { ++updateDialogs; };
    const struct
    {
        // Two names, since they may differ: the button "Documentation" goes with the link "Drive
        // Documentation".
        const char *Button, *Link;
        // Tells from the effect whether the help was opened: a message in the prompts, the page
        // shown in the main window, or the number of update dialogs.
        std::function<bool()> Done;
    } offers[] = {
        {"Program Help", "Program Help",
         [this] { return prompt.Texts().join(u' ').contains(QStringLiteral("The help file is not installed.")); }},
        {"Documentation", "Drive Documentation", [this] { return form->MainPageControl->currentIndex() == 2; }},
        {"Check for Update", "Check for Update", [&updateDialogs] { return updateDialogs == 1; }},
    };
    // Below zero, so that the first row passes even if its button starts at 0.
    int previousBottom = -1;
    for (const auto &offer : offers) {
        SCOPED_TRACE(offer.Link);
        QPushButton *button = named.operator()<QPushButton>(offer.Button);
        TLink *link = named.operator()<TLink>(offer.Link);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(link, nullptr);
        // Beside its button: to its right, on the button's row, with its
        // explanation right under it; each row under the one before.
        const QRect at = button->geometry();
        EXPECT_GT(link->x(), at.right());
        EXPECT_LT(link->y(), at.bottom());
        EXPECT_GT(at.top(), previousBottom);
        // Finds the nearest label under the link with the same left edge. With the link at y 20
        // and such labels at 40 and 100, the one at 40 is taken. The link has to be left out
        // because it is a label itself.
        const QLabel *explanation = nullptr;
        for (const QLabel *label : tab->findChildren<QLabel *>())
            if (label != link && label->x() == link->x() && label->y() > link->y()
                && (explanation == nullptr || label->y() < explanation->y()))
                explanation = label;
        ASSERT_NE(explanation, nullptr);
        EXPECT_FALSE(explanation->text().isEmpty());
        // The gap must be smaller than one link height; otherwise the label found may belong to a
        // later row.
        EXPECT_LT(explanation->y() - link->geometry().bottom(), link->height());
        // The lower edge of the row is whichever reaches further down, the button or the
        // explanation.
        previousBottom = std::max(at.bottom(), explanation->geometry().bottom());

        for (const bool byLink : {false, true}) {
            SCOPED_TRACE(byLink ? "link" : "button");
            // Prompts and counter start afresh for each press, so the link cannot pass on what the
            // button did just before.
            prompt.Clear();
            updateDialogs = 0;
            // Leaves the page the last press may have opened. Otherwise the documentation page
            // shown by the button would still satisfy the check for the link.
            form->ShowWelcomeScreen();
            // The press before has hidden the backstage, so it is shown again with the Help tab in
            // front.
            Backstage_Show();
            BackstageView->Tabs->setCurrentWidget(tab);
            if (byLink)
                link->Click();
            else
                button->click();
            EXPECT_TRUE(offer.Done());
            EXPECT_FALSE(BackstageView->isVisible());
        }
    }
}

// Needs no fixture, as the parser works on the text alone. The rows show that upper and lower case
// are treated alike, that leading zeros are accepted ("012" is 12), and that a known window after
// text that is not a number is still found, with address 0.
TEST(GoNetworkEntries, TokensAndAddress)
{
    const struct
    {
        const char *Text;
        bool Found;
        // Compared only when an entry is found, as is the address; in the other rows both are
        // fillers.
        TGoNetworkTarget Target;
        int Address;
    } cases[] = {
        {"012: Monitor Panel", true, TGoNetworkTarget::MonitorPanel, 12},
        {"001: Parameters", true, TGoNetworkTarget::Parameters, 1},
        {"247: trend recorder", true, TGoNetworkTarget::TrendRecorder, 247},
        {"003: Operator Keypad", true, TGoNetworkTarget::OperatorKeypad, 3},
        {"100: DIAGNOSTICS", true, TGoNetworkTarget::Diagnostics, 100},
        // The first token in the fixed order decides.
        {"004: Diagnostics: Parameters", true, TGoNetworkTarget::Parameters, 4},
        {"QD70 Network: Monitor Panel", true, TGoNetworkTarget::MonitorPanel, 0},
        {"012 QD70: QD70-1102", false, TGoNetworkTarget::Parameters, 0},
        {"012: Software: 1.19", false, TGoNetworkTarget::Parameters, 0},
        {"", false, TGoNetworkTarget::Parameters, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TGoNetworkEntry> entry = GoNetwork_ParseEntry(QString::fromLatin1(c.Text));
        // Stops at a wrong result, so that the comparison of target and address runs only when an
        // entry is expected and present.
        ASSERT_EQ(entry.has_value(), c.Found);
        if (entry) {
            EXPECT_EQ(entry->Target, c.Target);
            EXPECT_EQ(entry->Address, c.Address);
        }
    }
}

TEST_F(WindowCommands, GoOpensTheWindowOfTheEntryAtItsAddress)
{
    // Not registered yet: it says so, with the address already taken.
    Menu2_GoNetwork("012: Monitor Panel");
    // Taking the address comes before looking for the window, so it stays at 12 although nothing
    // opens.
    EXPECT_EQ(DriveAddress, 12);
    EXPECT_EQ(prompt.Texts(), QStringList{"The window \"Monitor Panel\" is not available yet."});
    EXPECT_TRUE(shown.isEmpty());

    registerAll();
    // The program is offline throughout, so the windows are expected in offline or playback mode.
    // The keypad shows the same steps as from its ribbon command: closed first, then opened with
    // the counter at 1.
    const struct
    {
        const char *Text;
        int Address;
        QStringList Shown;
    } cases[] = {
        {"012: Monitor Panel", 12, {"Monitor Panel offline=1 busy=0"}},
        {"005: Diagnostics", 5, {"Diagnostics offline=1 busy=0"}},
        {"007: Trend Recorder", 7, {"Trend Recorder playback=1 busy=0"}},
        {"009: Operator Keypad", 9, {"close keypad", "Keypad Control offline=1 busy=1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        prompt.Clear();
        shown.clear();
        // None of the cases uses node 1, so the check below cannot pass on the address left by the
        // previous entry.
        DriveAddress = 1;
        Menu2_GoNetwork(QString::fromLatin1(c.Text));
        EXPECT_EQ(DriveAddress, c.Address);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    }

    // An entry without a token, or whose first characters are no node address, does nothing.
    for (const char *text : {"012 QD70: QD70-1102", "QD70 Network: Monitor Panel"}) {
        SCOPED_TRACE(text);
        prompt.Clear();
        shown.clear();
        DriveAddress = 1;
        // The two texts fail at different points. The first names no window at all. The second
        // does parse as Monitor Panel, but with address 0, and it is Go that refuses it.
        Menu2_GoNetwork(QString::fromLatin1(text));
        EXPECT_EQ(DriveAddress, 1);
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(WindowCommands, GoButtonWorksOnTheSelectedTreeEntry)
{
    registerAll();
    QToolButton *go = form->findChild<QToolButton *>("GoNetwork");
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->isEnabled());
    // Nothing selected: nothing happens.
    go->click();
    // The tree is still empty here, so a click has to pass without a window and without a message.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(prompt.Records.isEmpty());

    // Fills the tree through the hooks the network scan uses, with one node at address 12 and its
    // entries below it.
    NetScan_MainWindowHooks().ResetNetworkTree(QStringLiteral("QD70 Network"), 0);
    NetScan_MainWindowHooks().AddNetworkNode(NetScan_NodeLine(12, "QD70-1102"), NetScan_NodeChildren(12, 1190));
    auto *tree = qobject_cast<QTreeWidget *>(form->Network->view());
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *node = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem *diagnostics = node->child(3);
    // Guards the fixed index 3: if the order of the entries changes, the test stops here and does
    // not go on with another window.
    ASSERT_EQ(diagnostics->text(0), "012: Diagnostics");
    // A combo box counts its rows below the root index of its model. With the node as root, row 3
    // is the node's fourth entry; otherwise it would be looked for among the top-level items.
    form->Network->setRootModelIndex(tree->indexFromItem(node));
    form->Network->setCurrentIndex(3);
    tree->setCurrentItem(diagnostics);
    // Confirms that the box shows the entry the click is supposed to work on.
    ASSERT_EQ(form->Network->currentText(), "012: Diagnostics");
    go->click();
    EXPECT_EQ(DriveAddress, 12);
    EXPECT_EQ(shown, QStringList{"Diagnostics offline=1 busy=0"});
}

// Opening "Parameters" reads the whole drive, so this test covers what surrounds the transfer: the
// question about unsaved edits, the change of node, the busy counter and the values that arrive.
TEST_F(WindowCommands, GoParametersReadsTheDriveUnderTheBusyCounter)
{
    startDrive({"--model", "1205", "--version", "1070", "--address", "1,3"}, true);
    goOnline();
    // Unsaved edits: the question first; Cancel reads nothing.
    ValuesChanged = true;
    prompt.Queue({TPromptAnswer::Cancel});
    const qsizetype before = sim->settledLog().size();
    // The return value reports that the parameters were not read, which lets a caller stop after
    // Cancel.
    EXPECT_FALSE(Menu2_GoNetworkParameters());
    EXPECT_EQ(prompt.Texts(), QStringList{"Save QD70 active parameter settings?"});
    EXPECT_EQ(sim->settledLog().mid(before).count("request to"), 2) << "only the two of settledLog";
    prompt.Clear();
    ValuesChanged = false;

    // Every wait of the transfer lets events run: sample the busy counter there.
    std::vector<int> busy;
    QTimer sampler;
    // An interval of 0 fires on each pass of the event loop, which gives as many samples as the
    // transfer allows.
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&busy] { busy.push_back(BusyCounter); });
    int overviewOpened = 0;
    // Puts a counter in place of the command that opens the overview, so the test sees that it is
    // run once after the read without opening it.
    MainForm_Commands().insert(QStringLiteral("ParameterOverviewClick"), [&] { ++overviewOpened; });
    const qsizetype logged = sim->settledLog().size();
    sampler.start();

    Menu2_GoNetwork("003: Parameters");

    sampler.stop();
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(DriveAddress, 3);
    // The program must learn model and version from the drive itself; both equal the values the
    // simulator was started with.
    EXPECT_EQ(DriveModelCode, 1205);
    EXPECT_EQ(FlashFileNumber, 1070);
    EXPECT_EQ(overviewOpened, 1);
    const QString log = sim->log().mid(logged);
    EXPECT_GT(log.count("request to 3, function 3"), 10);
    EXPECT_EQ(log.count("request to 1,"), 0);
    // The minimum of an empty range cannot be dereferenced, and without samples the check on the
    // counter would prove nothing.
    ASSERT_FALSE(busy.empty());
    // The smallest sample decides: a single 0 would mean that the program counted as idle in the
    // middle of the transfer.
    EXPECT_GE(*std::min_element(busy.begin(), busy.end()), 1);
    EXPECT_EQ(BusyCounter, 0);
    // The project holds what the drive holds.
    qd70test::ModbusPeer peer(sim->port(), 3);
    ASSERT_TRUE(peer.ok());
    int compared = 0;
    for (int n = 1; n <= ParameterCount && compared < 20; ++n) {
        const PRM_REC *rec = Prm_Item(ParameterList, n);
        // Leaves out records without a register of their own and parameters that do not apply in
        // the present control mode.
        if (!rec || rec->IsContinuation || !Prm_IsApplicable(ParameterList, n, ControlMode, 0) || rec->PRMADDR == 0)
            continue;
        const int word = peer.read(rec->PRMADDR);
        // A negative result means that the register could not be read; it is skipped and does not
        // count as compared.
        if (word < 0)
            continue;
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, ControlMode), word) << qPrintable(rec->Title);
        ++compared;
    }
    // Makes sure the loop did compare twenty values. If most reads had failed, the skips above
    // would otherwise let the test pass with little or nothing checked.
    EXPECT_EQ(compared, 20);
}

} // namespace
