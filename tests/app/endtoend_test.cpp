// The program as a user works it: the real main window with every window of
// the start (offscreen), the real message boxes and dialogs answered by
// clicking their buttons, against the drive simulator over Modbus TCP.
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/project.h"
#include "app/startup.h"
#include "appfixture.h"
#include "comm/gaugetr.h"
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "platform/registrystore.h"
#include "platform/widgets/messageboxprompt.h"
#include "platform/widgets/ribbon.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/waituntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QScreen>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace {

QString plain(const QString &caption)
{
    return TRibbon::PlainCaption(caption);
}

// Clicks the button of a window whose caption (without "&") is the text.
bool clickButton(QWidget *window, const QString &caption)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (plain(button->text()) == caption && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    return false;
}

// Answers the modal windows as they come up, as a user would: each expected
// window (by title, and for a message box by the start of its text) gets its
// action; a window nobody expects is noted and closed, so a test never hangs.
class UserAtTheScreen : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    UserAtTheScreen()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    // Answered every time it appears.
    void Always(const QString &title, const Action &action) { m_always.push_back({title, QString(), action}); }
    // Answered once, in the order of the calls.
    void Next(const QString &title, const QString &textStart, const Action &action)
    {
        m_next.push_back({title, textStart, action});
    }
    static Action Click(const QString &caption)
    {
        return [caption](QWidget *w) { EXPECT_TRUE(clickButton(w, caption)) << qPrintable(caption); };
    }

    bool AllAnswered() const { return m_next.empty(); }
    // Forgets the answered windows that have closed: a dialog object shown
    // again (windows live for the whole run) is a new question.
    void ForgetClosed()
    {
        m_answered.removeIf([](const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); });
    }
    QStringList Seen;       // "title: text" of every window that came up
    QStringList Unexpected; // those nobody expected

private:
    struct Rule
    {
        QString Title;
        QString TextStart;
        Action Act;
    };

    void look()
    {
        // A window once answered is left alone while it stays up (a window it
        // opens comes up on top of it and is answered in turn).
        ForgetClosed();
        QWidget *window = QApplication::activeModalWidget();
        if (window == nullptr || !window->isVisible())
            return;
        if (m_answered.contains(window)) {
            // Answered and still on top long after: the answer did not take
            // (or the window came up again unseen); close it rather than hang.
            if (window == m_top && m_topSince.elapsed() > 5000) {
                Unexpected << QStringLiteral("still up: ") + window->windowTitle();
                closeWindow(window);
            } else if (window != m_top) {
                m_top = window;
                m_topSince.start();
            }
            return;
        }
        m_top = window;
        m_topSince.start();
        const auto *box = qobject_cast<QMessageBox *>(window);
        const QString text = box ? box->text() : QString();
        Seen << window->windowTitle() + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
        m_answered.append(window);
        if (!m_next.empty() && m_next.front().Title == window->windowTitle()
            && text.startsWith(m_next.front().TextStart)) {
            const Rule rule = m_next.front();
            m_next.pop_front();
            rule.Act(window);
            return;
        }
        for (const Rule &rule : m_always)
            if (rule.Title == window->windowTitle()) {
                rule.Act(window);
                return;
            }
        Unexpected << Seen.last();
        closeWindow(window);
    }

    static void closeWindow(QWidget *window)
    {
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    }

    QTimer m_timer;
    QList<QPointer<QWidget>> m_answered;
    QPointer<QWidget> m_top; // the answered window on top, and since when
    QElapsedTimer m_topSince;
    std::deque<Rule> m_next;
    std::vector<Rule> m_always;
};

const QString ProgramName = QStringLiteral("KOVA QD70 Link Software");

class EndToEnd : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        // The communication settings point at the simulated drive; the update
        // check's first-start page was answered (notification off).
        // No pause before each request (a setting the user has too) nor after
        // a transfer, so the test stays quick.
        qd70test::PointSettingsAt(sim.port());
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser,
                                               QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP"),
                                               "ModbusTcp_RequestDelay", "0");
        const QString update = QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate\\UpdateNotification");
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, update, "UpdateNotification", "0");
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, update, "FirstTimeStartID", "CO49UQSX");
        previousEndWait = TransferEndWaitMs;
        TransferEndWaitMs = 0;
        previousPrompt = Prompt_Install(&messageBoxes);
        saveDialog = Project_SaveDialog();
        openDialog = Project_OpenDialog();
        Project_SaveDialog() = [this](const TFileDialogRequest &) { return dir.filePath("plant"); };
        Project_OpenDialog() = [this](const TFileDialogRequest &) { return dir.filePath("plant.QD70Proj"); };
        qd70test::clearMainWindowTables();
        Online = false;
        ChannelOpen = false;
        BusyCounter = 0;
        CommandLineFile.clear();
        WelcomePending = false;

        program = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath()});
        program->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->MainWindow()));
        // Windows that come up with every drive command, answered as a user does.
        user.Always("Scan Results", UserAtTheScreen::Click("Close"));
    }
    void TearDown() override
    {
        if (SerialSetup != nullptr)
            SerialSetup->Close_Communications();
        program.reset();
        Prompt_Install(previousPrompt);
        TransferEndWaitMs = previousEndWait;
        Project_SaveDialog() = saveDialog;
        Project_OpenDialog() = openDialog;
        BusyCounter = 0;
        Online = false;
        AppOptionsTest::TearDown();
    }

    TMainForm &form() const { return program->MainWindow(); }
    QToolButton *button(const QString &objectName) const
    {
        return form().RibbonMenu->findChild<QToolButton *>(objectName);
    }
    QToolButton *command(const QString &caption) const { return form().RibbonMenu->FindCommand(caption); }

    // Clicks a ribbon button and waits until every expected window was answered.
    void run(QToolButton *ribbonButton)
    {
        ASSERT_NE(ribbonButton, nullptr);
        ASSERT_TRUE(ribbonButton->isEnabled()) << qPrintable(ribbonButton->text());
        user.ForgetClosed();
        ribbonButton->click();
        EXPECT_TRUE(qd70test::WaitUntil([this] { return user.AllAnswered(); }, 10000))
            << "still waiting for a window after: " << qPrintable(user.Seen.join(" | "));
        EXPECT_TRUE(user.Unexpected.isEmpty()) << qPrintable(user.Unexpected.join(" | "));
    }

    void goOnlineAndRead()
    {
        // Online: the set-up window, "Connected?", the drive's scan, no backup.
        user.Next("Communication Setup", {}, UserAtTheScreen::Click("Accept - Open Comm."));
        user.Next("Connected?", {}, UserAtTheScreen::Click("Yes"));
        user.Next("Backup Parameters", {}, UserAtTheScreen::Click("No"));
        run(button("OLN"));
        ASSERT_TRUE(Online);
        EXPECT_EQ(form().StatusPanel1->text(), " ONLINE, SINGLE");
        run(command("Read from Drive"));
        EXPECT_EQ(form().MainPageControl->currentWidget(), form().ParameterPage);
    }

    // The parameters a whole write sends, and the drive's words for them now.
    static std::vector<std::uint16_t> sentItems()
    {
        return Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                        ParameterCount, ControlMode, false, false, false);
    }
    void expectDriveHoldsTheProject()
    {
        qd70test::ModbusPeer peer(sim.port());
        ASSERT_TRUE(peer.ok());
        const std::vector<std::uint16_t> items = sentItems();
        ASSERT_GT(items.size(), 100u);
        for (std::uint16_t n : items)
            ASSERT_EQ(peer.read(ParameterList[n]->PRMADDR), Prm_GetRegisterValue(ParameterList, n, ControlMode))
                << "item " << n << " " << qPrintable(ParameterList[n]->Title);
    }

    QTemporaryDir dir;
    qd70test::DriveSimulator sim{qd70test::DriveSimulator::Medium::Tcp};
    TMessageBoxPrompt messageBoxes{ProgramName};
    TPrompt *previousPrompt = nullptr;
    std::uint16_t previousEndWait = 0;
    TFileDialogFunction saveDialog, openDialog;
    std::unique_ptr<TProgramWindows> program;
    UserAtTheScreen user;
};

// A numeric parameter the overview shows and the editor edits.
int editableNumber()
{
    for (const TOverviewRow &row : ParameterOverview->Rows()) {
        const PRM_REC *rec = Prm_Item(ParameterList, row.PRMNUM);
        if (rec && rec->EDIT_TYPE == 0 && !rec->MONITOR_ONLY && !rec->IsContinuation && rec->ADVANCED < 1
            && Prm_GetMaximum(ParameterList, row.PRMNUM, ControlMode)
                   > Prm_GetMinimum(ParameterList, row.PRMNUM, ControlMode) + 2 * CURRENCY_ONE)
            return row.PRMNUM;
    }
    return 0;
}

TEST_F(EndToEnd, ReadEditWriteCompareSaveNewAndOpenAgain)
{
    goOnlineAndRead();
    if (HasFatalFailure())
        return;

    // Edit a value in the overview: a double click opens the editor, the new
    // value is typed and Enter takes it (online: into the drive as well).
    const int n = editableNumber();
    ASSERT_GT(n, 0);
    const Currency before = Prm_GetValue(ParameterList, n, ControlMode, false);
    const Currency edited = before == Prm_GetMaximum(ParameterList, n, ControlMode)
                                ? Prm_GetMinimum(ParameterList, n, ControlMode)
                                : Prm_GetMaximum(ParameterList, n, ControlMode);
    QString editedText;
    Prm_ValueText(ParameterList, n, editedText, edited);
    QTreeWidgetItem *row = nullptr;
    for (int r = 0; r < int(ParameterOverview->Rows().size()); ++r)
        if (ParameterOverview->Rows()[std::size_t(r)].PRMNUM == n)
            row = ParameterOverview->RowItem(r);
    ASSERT_NE(row, nullptr);
    QTreeWidget *grid = ParameterOverview->PRMGRID;
    grid->scrollToItem(row);
    user.Next("QD70 Parameters", {}, [&](QWidget *editor) {
        auto *box = editor->findChild<QLineEdit *>(QStringLiteral("Edt_%1").arg(n));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->setText(editedText);
        QTest::keyClick(box, Qt::Key_Return);
    });
    // A double click as the system delivers it: a click, then the second press.
    const QPoint at = grid->visualItemRect(row).center();
    user.ForgetClosed();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(qd70test::WaitUntil([this] { return user.AllAnswered(); }, 10000))
        << qPrintable(user.Seen.join(" | "));
    EXPECT_TRUE(user.Unexpected.isEmpty()) << qPrintable(user.Unexpected.join(" | "));
    EXPECT_EQ(Prm_GetValue(ParameterList, n, ControlMode, false), edited);

    // Someone else changes the drive meanwhile; Write to Drive puts the project back.
    {
        qd70test::ModbusPeer peer(sim.port());
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(peer.write(ParameterList[n]->PRMADDR, std::uint16_t(Prm_GetRegisterValue(ParameterList, n, COL_DEFAULT))));
    }
    user.Next("KOVA QD70 Link Software", "Overwrite QD70 settings?", [](QWidget *box) {
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    run(command("Write to Drive"));
    expectDriveHoldsTheProject();

    // Compare: the drive's column beside the program's, with no difference.
    run(button("dxBarButton20"));
    EXPECT_EQ(ViewMode, 2);
    EXPECT_FALSE(ParameterOverview->PRMGRID->isColumnHidden(ocDrive));
    int differences = 0;
    for (const TOverviewRow &r : ParameterOverview->Rows())
        differences += r.MODIFIED_FLAG_PRM_DRV == QLatin1String("1");
    EXPECT_EQ(differences, 0);

    // Save: no project file yet, so Save As; the project information is offered first.
    user.Next(ProgramName, "Would you like to change or view the project information", [](QWidget *box) {
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    user.Next("Project Information", {}, [](QWidget *dialog) {
        dialog->findChild<QLineEdit *>("ProjectName")->setText("End to end");
        clickButton(dialog, "Accept");
    });
    run(command("Save"));
    const QString file = dir.filePath("plant.QD70Proj");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(ProjectFileName, file);
    EXPECT_FALSE(ValuesChanged);

    // New: the defaults; its information accepted, the model kept.
    user.Next("Project Information", {}, UserAtTheScreen::Click("Accept"));
    user.Next("Selection", {}, UserAtTheScreen::Click("Cancel"));
    run(command("New"));
    EXPECT_EQ(Prm_GetValue(ParameterList, n, ControlMode, false), Prm_GetValue(ParameterList, n, COL_DEFAULT, false));
    EXPECT_TRUE(ProjectFileName.isEmpty());

    // Open it again: the edited value and every other one as the drive holds them.
    user.Next("Project Information", {}, UserAtTheScreen::Click("Close"));
    run(command("Open"));
    EXPECT_EQ(ProjectFileName, file);
    EXPECT_EQ(ProjectName, "End to end");
    EXPECT_EQ(Prm_GetValue(ParameterList, n, ControlMode, false), edited);
    EXPECT_FALSE(ValuesChanged);
    expectDriveHoldsTheProject();
}

// The drive is switched off in the middle of Write to Drive: the user is told
// what happened, how far the write got, and that the drive may hold a mix.
TEST_F(EndToEnd, DriveSwitchedOffDuringWriteToDriveIsReported)
{
    goOnlineAndRead();
    if (HasFatalFailure())
        return;
    ASSERT_NE(StatusWin, nullptr);
    int blocks = 0;
    QObject::connect(StatusWin, &TStatusWin::barChanged, StatusWin, [&](int step) {
        if (step > 0 && StatusWin->Maximum() > 1 && ++blocks == 3)
            sim.stop();
    });
    QString told, toldTitle;
    user.Always("Error Detected", UserAtTheScreen::Click("Abort"));
    user.Next(ProgramName, "Overwrite QD70 settings?", [](QWidget *box) {
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
    });
    user.Next(ProgramName, {}, [&](QWidget *box) {
        told = qobject_cast<QMessageBox *>(box)->text();
        toldTitle = box->windowTitle();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    run(command("Write to Drive"));

    EXPECT_EQ(toldTitle, ProgramName);
    // What failed, that the program went offline, how far the write got.
    EXPECT_TRUE(told.startsWith("The QD70 does not answer")) << qPrintable(told);
    EXPECT_TRUE(told.contains("the program has gone offline.\n\n")) << qPrintable(told);
    const QRegularExpressionMatch howFar = QRegularExpression(
        "(\\d+) of (\\d+) parameters were written to the QD70 before the transfer stopped").match(told);
    ASSERT_TRUE(howFar.hasMatch()) << qPrintable(told);
    // Stopped after a few blocks: some written, far from all.
    EXPECT_GT(howFar.captured(1).toInt(), 0);
    EXPECT_LT(howFar.captured(1).toInt(), howFar.captured(2).toInt());
    EXPECT_EQ(howFar.captured(2).toInt(), int(sentItems().size()));
    EXPECT_TRUE(told.contains("may now hold a mix of old and new values")) << qPrintable(told);
    EXPECT_FALSE(Online);
    EXPECT_EQ(form().StatusPanel1->text(), " OFFLINE, SINGLE");
    EXPECT_EQ(BusyCounter, 0);
}

// Pictures for a person to look at (scripts/shots runs this under Xvfb): the
// main window's HOME and EDIT tabs, the communication set-up window with its
// port list and the "Serial Ports" window, the edit dialog and the message
// about a clamped value.
TEST_F(EndToEnd, DISABLED_Screenshots)
{
    const QString folder = qEnvironmentVariable("QD70_SHOTS", QStringLiteral("/tmp"));
    const QString prefix = qEnvironmentVariable("QD70_SHOTS_PREFIX");
    const auto save = [&](QWidget *window, const QString &name) {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + prefix + name + QStringLiteral(".png")));
    };
    // The whole screen: drop-down lists and message boxes are windows of their own.
    const auto saveScreen = [&](const QString &name) {
        QApplication::processEvents();
        QTest::qWait(100);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + prefix + name
                                                                          + QStringLiteral(".png")));
    };
    form().resize(1184, 712);
    save(&form(), "main-home");
    form().RibbonMenu->SetActiveTab(form().RibbonMenu->Tab(QStringLiteral("EDIT")));
    save(&form(), "main-edit");
    form().RibbonMenu->SetActiveTab(form().RibbonMenu->Tab(QStringLiteral("HOME")));

    // The set-up window on its serial page, its port list open, then "Ports...".
    QPointer<TSerialSetup> setup;
    user.Next("Communication Setup", {}, [&](QWidget *window) {
        setup = static_cast<TSerialSetup *>(window);
        setup->CommunicationPage->setCurrentIndex(0);
        save(setup, "setup-serial");
        setup->ComPort->showPopup();
        saveScreen("setup-portlist");
        setup->ComPort->hidePopup();
        QTimer::singleShot(0, setup, &TSerialSetup::PortsClick);
    });
    user.Next("Serial Ports", {}, [&](QWidget *window) {
        save(window, "setup-ports");
        clickButton(window, "Close");
        QTimer::singleShot(0, setup, [&setup] { setup->CancelClick(); });
    });
    run(command("Communication Setup"));

    // The edit dialog of a value of the overview, then a value far out of range.
    form().ShowParameterScreen();
    const int n = editableNumber();
    ASSERT_GT(n, 0);
    user.Next("QD70 Parameters", {}, [&](QWidget *editor) {
        save(editor, "edit-dialog");
        auto *box = editor->findChild<QLineEdit *>(QStringLiteral("Edt_%1").arg(n));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->setText(QStringLiteral("99999"));
        // Enter once this answer is done: the message it brings is answered in turn.
        QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
    });
    user.Next(ProgramName, {}, [&](QWidget *box) {
        saveScreen("edit-clamped");
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    ParameterOverview->EditParameter(n);
    save(&form(), "main-overview");
}

} // namespace
