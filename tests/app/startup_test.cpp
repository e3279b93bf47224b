// The program's windows as the start creates them: what is in force once they
// all exist, and the services they lend each other.
#include "app/livewindows.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/recentdocs.h"
#include "app/startup.h"
#include "app/windowcommands.h"
#include "appfixture.h"
#include "comm/gaugetr.h"
#include "comm/netwtree.h"
#include "comm/serialprobes.h"
#include "comm/winview.h"
#include "model/projectfile.h"
#include "panels/keypad.h"
#include "panels/monitor.h"
#include "panels/monitorsettings.h"
#include "panels/panelhooks.h"
#include "panels/sim.h"
#include "panels/statfault.h"
#include "panels/terminalconnect.h"
#include "panels/trender.h"
#include "panels/userinfo2.h"
#include "platform/fatal.h"
#include "support/scriptedprompt.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <utility>

#include <functional>
#include <stdexcept>

namespace {

class ProgramWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override { qd70test::resetMainWindowState(); }
    void TearDown() override
    {
        windows.reset();
        Fatal_InstallExceptionEnding(TExceptionEnding::Plain);
    }

    void create() { windows = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath()}); }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TProgramWindows> windows;
};

// The status window is created last, so its handler (" Program Aborted !")
// is the one in force once the program has started.
TEST_F(ProgramWindowsTest, TheHandlerOfTheWindowCreatedLastIsInForce)
{
    create();
    qd70test::FatalCatcher fatal;
    EXPECT_THROW(MainForm_RunGuarded([]() -> bool { throw std::runtime_error("Access violation"); }), FatalError);
    ASSERT_EQ(fatal.Requests.size(), 1);
    EXPECT_EQ(fatal.Requests[0].Text, "EXCEPTION ERROR : Access violation Program Aborted !");
}

// "Trend Information" opens the report information, editable, and its text
// is what the trend report prints.
TEST_F(ProgramWindowsTest, TrendInformationOpensTheReportInformation)
{
    create();
    ASSERT_NE(Trender, nullptr);
    ASSERT_NE(UserInformation2, nullptr);
    bool shown = false;
    bool editable = false;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget() == UserInformation2;
        editable = !UserInformation2->USERBLOCK->isReadOnly() && UserInformation2->OKBTN->isVisible();
        UserInformation2->USERBLOCK->setPlainText(QStringLiteral("Pump 3 after service"));
        UserInformation2->OKBTN->click();
    });
    Trender->Comments1Click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(editable);
    EXPECT_EQ(UserInformation2->Text(), QStringLiteral("Pump 3 after service"));
}

// The program creates the windows its main window's first showing does not use
// right after that window is first drawn. Once that step has run, everything
// is as if all had been created at once: every window there, the commands that
// open them live, the ending of the window created last in force.
void expectEveryWindowInItsFinalState()
{
    EXPECT_NE(OperatorPanel, nullptr);
    EXPECT_NE(Trender, nullptr);
    EXPECT_NE(StatusWin, nullptr);
    EXPECT_NE(Moni, nullptr);
    EXPECT_NE(WinV, nullptr);
    EXPECT_NE(SignalScaling, nullptr);
    EXPECT_NE(SetMoni, nullptr);
    EXPECT_NE(UserInformation2, nullptr);
    EXPECT_NE(NwT, nullptr);
    EXPECT_NE(TerminalConnections, nullptr);
    EXPECT_NE(SimForm, nullptr);
    EXPECT_NE(StatFault, nullptr);
    for (const TLiveWindowKind kind : {TLiveWindowKind::Monitor, TLiveWindowKind::Diagnostics,
                                       TLiveWindowKind::TrendRecorder, TLiveWindowKind::Keypad})
        EXPECT_TRUE(LiveWindows_Available(kind)) << LiveWindows_Name(kind).toStdString();
    EXPECT_TRUE(MainForm_Hooks().ShowWiringGuide);
    EXPECT_TRUE(MainForm_Hooks().ShowKeypadDemo);
    EXPECT_TRUE(MainForm_Hooks().ShowModelSelection);
    EXPECT_TRUE(WindowCommands_Dialogs().ShowWizard);
    EXPECT_TRUE(WindowCommands_Dialogs().ShowFactoryReset);
    EXPECT_TRUE(Panels_MainWindowHooks().ShowKeypadWarning);
    EXPECT_TRUE(WindowCommands_Dialogs().ShowSelection);
    EXPECT_EQ(Fatal_ExceptionEnding(), QStringLiteral(" Program Aborted !"));
}

TEST_F(ProgramWindowsTest, TheRestOfTheWindowsFollowTheMainWindowsFirstDrawing)
{
    windows = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath()},
                                                TRestOfWindows::AfterFirstShow);
    EXPECT_FALSE(windows->RestOfWindowsCreated());
    EXPECT_EQ(Trender, nullptr);
    EXPECT_EQ(StatFault, nullptr);
    EXPECT_FALSE(LiveWindows_Available(TLiveWindowKind::Monitor));
    windows->Show();
    // The first showing itself has run without them.
    EXPECT_TRUE(windows->MainWindow().FirstShowDone());
    EXPECT_FALSE(windows->RestOfWindowsCreated());
    EXPECT_TRUE(qd70test::WaitUntil([&] { return windows->RestOfWindowsCreated(); }));
    ASSERT_NE(windows->MainWindow().windowHandle(), nullptr);
    EXPECT_TRUE(windows->MainWindow().windowHandle()->isExposed());
    expectEveryWindowInItsFinalState();
}

class KeyProbe : public QObject
{
public:
    explicit KeyProbe(std::function<void()> seen) : m_seen(std::move(seen)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

// Runs `action` once, when the watched window gets its first Show event:
// during Show(), before the window is drawn or anything else reaches it.
class ShowProbe : public QObject
{
public:
    explicit ShowProbe(std::function<void()> action) : m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_action)
            std::exchange(m_action, {})();
        return false;
    }

private:
    std::function<void()> m_action;
};

// A key pressed (or a timer of the program) before the window is drawn finds
// every window there. The key comes as the window is being shown, so nothing
// else (its drawing, a late timer under load) can have come first.
TEST_F(ProgramWindowsTest, InputBeforeTheFirstDrawingFindsEveryWindow)
{
    windows = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath()},
                                                TRestOfWindows::AfterFirstShow);
    bool createdBeforeTheKey = true;
    bool keySawTheWindows = false;
    KeyProbe probe([&] { keySawTheWindows = Trender != nullptr && StatFault != nullptr && SimForm != nullptr; });
    ShowProbe pressKey([&] {
        createdBeforeTheKey = windows->RestOfWindowsCreated();
        windows->MainWindow().installEventFilter(&probe);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QCoreApplication::sendEvent(&windows->MainWindow(), &press);
        windows->MainWindow().removeEventFilter(&probe);
    });
    windows->MainWindow().installEventFilter(&pressKey);
    windows->Show();
    windows->MainWindow().removeEventFilter(&pressKey);
    EXPECT_FALSE(createdBeforeTheKey);
    EXPECT_TRUE(keySawTheWindows);
    expectEveryWindowInItsFinalState();
}

// A project named on the command line is opened by the first showing, and the
// windows created after it take nothing from it away.
TEST_F(ProgramWindowsTest, AProjectNamedOnTheCommandLineIsOpen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = folder.filePath(QStringLiteral("pump.QD70Proj"));
    {
        create();
        FileDrive_ProjectInfoEditor() = [](TProjectInformation &) { return true; };
        ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, project));
        windows.reset();
        FileDrive_ProjectInfoEditor() = nullptr;
        ProjectFileName.clear();
        qd70test::resetMainWindowState();
    }
    // The project's information may be shown as it opens: closed at once.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(20);
    windows = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath(), project},
                                                TRestOfWindows::AfterFirstShow);
    windows->Show();
    EXPECT_TRUE(qd70test::WaitUntil([&] { return windows->RestOfWindowsCreated(); }));
    EXPECT_EQ(CommandLineFile, project);
    EXPECT_EQ(ProjectFileName, project);
    EXPECT_EQ(windows->MainWindow().windowTitle(), QStringLiteral("QD70 Software: pump.QD70Proj"));
    EXPECT_FALSE(ValuesChanged);
    expectEveryWindowInItsFinalState();
    CommandLineFile.clear();
    CommandLineFileExists = false;
    ProjectFileName.clear();
}

// The recent projects are saved when the program ends (its main window
// closed, its windows freed) and are there again at the next start.
TEST_F(ProgramWindowsTest, TheRecentProjectsAreSavedAtTheEndAndBackAtTheNextStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString list = Menu2_GetRecentDocumentsIniNameForWrite();
    QFile::remove(list);
    const QString project = folder.filePath(QStringLiteral("pump.QD70Proj"));
    {
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    create();
    windows->Show();
    EXPECT_TRUE(qd70test::WaitUntil([&] { return windows->RestOfWindowsCreated(); }));
    Project_AddRecentDocument(project);
    ASSERT_EQ(Project_RecentDocuments().RecentDocuments.Items.size(), 1);
    // The program's end: the main window closed, the windows freed.
    windows->MainWindow().close();
    windows.reset();
    ASSERT_TRUE(QFile::exists(list)) << qPrintable(list);
    QFile saved(list);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("0=" + project.toUtf8())) << qPrintable(list);

    Project_RecentDocuments().RecentDocuments.Items.clear();
    Project_RecentDocuments().RecentPaths.Items.clear();
    qd70test::resetMainWindowState();
    create();
    ASSERT_EQ(Project_RecentDocuments().RecentDocuments.Items.size(), 1);
    EXPECT_EQ(Project_RecentDocuments().RecentDocuments.Items.first().Hint, project);
    windows.reset();
    QFile::remove(list);
    Project_RecentDocuments().RecentDocuments.Items.clear();
    Project_RecentDocuments().RecentPaths.Items.clear();
}

} // namespace
