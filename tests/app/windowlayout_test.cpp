// Every window of the program as a user opens it: within the screen's
// available area (the tests' screen is a common laptop's, 1366 x 768), and
// nothing cut (a caption narrower than its text, a widget past its window's
// edge, a list or its popup narrower than its entries, a column narrower than
// its cells), measured without pixels. With QD70_SHOTS set to a folder (scripts/shots
// runs it so under Xvfb) the same walk saves a picture of each view there.
#include "app/backstage.h"
#include "app/mainform.h"
#include "app/passw.h"
#include "app/prmoverview.h"
#include "app/searchit.h"
#include "app/startup.h"
#include "app/winview4.h"
#include "appfixture.h"
#include "comm/commerr.h"
#include "comm/netscan.h"
#include "comm/portmap.h"
#include "panels/monitor.h"
#include "panels/monitormeters.h"
#include "panels/trenddialogs.h"
#include "panels/trendersource.h"
#include "platform/kelserialport.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ribbon.h"
#include "support/cutcheck.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// The cut check sees text that our own controls paint: a switch's caption
// and a read-out's value, placed by hand too narrow, too low or wide enough.
TEST(CutCheck, FindsTextClippedInsideOurOwnControls)
{
    QWidget window;
    window.resize(600, 200);
    auto *toggle = new TiSwitch(QStringLiteral("S1 - Forward"), &window);
    auto *display = new TiAnalogDisplay(&window);
    display->SetPrecision(1);
    display->SetUnitsText(QStringLiteral(" RPM"));
    display->SetValue(1799.5);
    const QSize toggleNeeds = toggle->sizeHint();
    const int displayNeeds = QFontMetrics(display->TextFont()).horizontalAdvance(display->Text())
                             + display->width() - display->TextRect().width();
    const struct
    {
        const char *Name;
        QWidget *Control;
        QSize Size;
        bool Cut;
    } cases[] = {
        {"switch whole", toggle, toggleNeeds, false},
        {"switch a letter short", toggle, toggleNeeds - QSize(toggle->fontMetrics().horizontalAdvance('d') + 2, 0), true},
        {"switch as narrow as a layout made it", toggle, QSize(60, toggleNeeds.height()), true},
        {"switch too low", toggle, QSize(toggleNeeds.width(), toggle->fontMetrics().height() / 2), true},
        {"read-out whole", display, QSize(displayNeeds, display->sizeHint().height()), false},
        {"read-out narrower than its value", display, QSize(displayNeeds - 10, display->sizeHint().height()), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        toggle->resize(toggleNeeds);
        display->resize(displayNeeds, display->sizeHint().height());
        c.Control->setGeometry(QRect(QPoint(10, c.Control == toggle ? 10 : 100), c.Size));
        window.show();
        const QStringList cuts = qd70test::FindCuts(&window);
        EXPECT_EQ(cuts.size(), c.Cut ? 1 : 0) << qPrintable(cuts.join(QLatin1Char('\n')));
        if (c.Cut && !cuts.isEmpty()) {
            EXPECT_TRUE(cuts[0].contains(c.Control == toggle ? QStringLiteral("S1 - Forward") : display->Text()))
                << qPrintable(cuts[0]);
        }
    }
}

class WindowLayout : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        // The update check's first-start page was answered (notification off).
        const QString update = QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate\\UpdateNotification");
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, update, "UpdateNotification", "0");
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, update, "FirstTimeStartID", "CO49UQSX");
        qd70test::resetMainWindowState();
        placed = std::make_unique<qd70test::PlacedAsByTheProgram>();
        windows = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath()},
                                                    TRestOfWindows::Now);
        windows->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->MainWindow()));
    }
    void TearDown() override
    {
        windows.reset();
        placed.reset();
        AppOptionsTest::TearDown();
    }

    TMainForm &form() const { return windows->MainWindow(); }

    // The program's window of the class, created at the start.
    static QWidget *window(const char *className)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qstrcmp(w->metaObject()->className(), className) == 0)
                return w;
        return nullptr;
    }

    // Measures the view (and its picture, when asked for) under the name.
    void look(const QString &name, QWidget *view)
    {
        ASSERT_NE(view, nullptr) << qPrintable(name);
        QApplication::processEvents();
        QStringList cuts = qd70test::FindCuts(view);
        for (QComboBox *list : view->findChildren<QComboBox *>())
            if (list->isVisibleTo(view) && list->isEnabled() && !list->isEditable()) {
                const QString cut = qd70test::FindPopupCut(list);
                if (!cut.isEmpty())
                    cuts << cut;
            }
        EXPECT_TRUE(cuts.isEmpty()) << qPrintable(name) << ":\n  " << qPrintable(cuts.join(QStringLiteral("\n  ")));
        Looked << name;
        const QString folder = qEnvironmentVariable("QD70_SHOTS");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(view->grab().save(QDir(folder).filePath(qEnvironmentVariable("QD70_SHOTS_PREFIX") + name + QStringLiteral(".png")))) << qPrintable(name);
        }
    }

    // As it opened: its frame within the available area of its screen, the
    // window no smaller than its minimum size.
    static void expectOnScreen(const QString &name, const QWidget *window)
    {
        const QRect room = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << qPrintable(name) << ": the frame " << qPrintable(rectText(frame))
                                          << " is not within the screen's " << qPrintable(rectText(room));
        EXPECT_GE(window->width(), window->minimumWidth()) << qPrintable(name);
        EXPECT_GE(window->height(), window->minimumHeight()) << qPrintable(name);
    }
    static QString rectText(const QRect &r)
    {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    }

    // Shows a window as its command does (without waiting for it to close),
    // looks at each page of its tabs, and hides it again.
    void lookAtWindow(const QString &name, QWidget *view, const std::function<void()> &prepare = {})
    {
        ASSERT_NE(view, nullptr) << qPrintable(name);
        view->show();
        expectOnScreen(name, view);
        if (prepare)
            prepare();
        look(name, view);
        int page = 0;
        for (QTabWidget *tabs : view->findChildren<QTabWidget *>()) {
            if (!tabs->isVisibleTo(view))
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i)
                if (i != shown && tabs->isTabVisible(i)) {
                    tabs->setCurrentIndex(i);
                    look(name + QStringLiteral("-page%1").arg(++page), view);
                }
            tabs->setCurrentIndex(shown);
        }
        view->hide();
    }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<qd70test::PlacedAsByTheProgram> placed;
    std::unique_ptr<TProgramWindows> windows;
    QStringList Looked;
};

TEST_F(WindowLayout, NothingIsCutInAnyWindow)
{
    expectOnScreen(QStringLiteral("main window"), &form());
    // The main window at its first size: each tab of the ribbon over each page.
    form().resize(1184, 712);
    for (const char *tab : {"HOME", "EDIT", "STARTUP AND DIAGNOSTICS", "HELP"}) {
        form().RibbonMenu->SetActiveTab(form().RibbonMenu->Tab(QString::fromLatin1(tab)));
        look(QStringLiteral("ribbon-") + QString::fromLatin1(tab).section(QLatin1Char(' '), 0, 0).toLower(), &form());
    }
    // At the window's minimum size: where a tab's groups need more room than
    // there is, the row scrolls, and every caption still shows whole (no two
    // buttons shortened to the same look).
    form().resize(form().minimumSize());
    ASSERT_EQ(form().size(), QSize(1024, 700));
    for (TRibbonTab *tab : form().RibbonMenu->Tabs()) {
        if (!form().RibbonMenu->IsTabVisible(tab))
            continue;
        form().RibbonMenu->SetActiveTab(tab);
        look(QStringLiteral("ribbon-smallest-") + tab->Caption().section(QLatin1Char(' '), 0, 0).toLower(), &form());
        QStringList captions;
        for (TRibbonGroup *group : tab->Groups())
            for (QToolButton *button : group->Buttons())
                if (button->isVisibleTo(&form())) {
                    EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->text());
                    EXPECT_FALSE(captions.contains(button->text()))
                        << qPrintable(tab->Caption() + ": two buttons read \"" + button->text() + '"');
                    captions << button->text();
                }
    }
    // The row scrolls to its far end, where the last group shows whole.
    form().RibbonMenu->SetActiveTab(form().RibbonMenu->Tab(QStringLiteral("EDIT")));
    TRibbonTab *editTab = form().RibbonMenu->ActiveTab();
    QApplication::processEvents();
    if (editTab->GroupRow()->horizontalScrollBar()->maximum() > 0) {
        EXPECT_FALSE(editTab->ScrollLeftArrow()->isVisible());
        EXPECT_TRUE(editTab->ScrollRightArrow()->isVisible());
        for (int click = 0; click < 100 && editTab->ScrollRightArrow()->isVisible(); ++click)
            editTab->ScrollRightArrow()->click();
        EXPECT_FALSE(editTab->ScrollRightArrow()->isVisible());
        EXPECT_TRUE(editTab->ScrollLeftArrow()->isVisible());
        const QWidget *last = editTab->Groups().last();
        const QRect shown(last->mapTo(editTab->GroupRow()->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(editTab->GroupRow()->viewport()->rect().contains(shown));
    }
    form().resize(1184, 712);
    form().RibbonMenu->SetActiveTab(form().RibbonMenu->Tab(QStringLiteral("HOME")));
    form().ShowHelpScreen();
    look(QStringLiteral("help-page"), &form());
    form().ShowParameterScreen();
    look(QStringLiteral("overview"), &form());
    // As large as a 1600 x 1000 screen shows it maximised: the overview's columns whole.
    form().resize(1600, 960);
    look(QStringLiteral("overview-large"), &form());
    EXPECT_LE(ParameterOverview->PRMGRID->header()->length(), ParameterOverview->PRMGRID->viewport()->width());
    form().resize(1184, 712);
    Backstage_Show();
    look(QStringLiteral("backstage"), &form());
    // Its other tabs but "Save", which saves at once.
    for (const char *tab : {"Save As", "Help", "About"})
        for (int i = 0; i < BackstageView->Tabs->count(); ++i)
            if (BackstageView->Tabs->tabText(i) == QLatin1String(tab)) {
                BackstageView->Tabs->setCurrentIndex(i);
                look(QStringLiteral("backstage-") + QString::fromLatin1(tab).remove(QLatin1Char(' ')).toLower(), &form());
            }
    Backstage_Hide();
    form().ShowWelcomeScreen();

    // The windows the start creates, each as its command shows it.
    const struct
    {
        const char *Name, *Class;
    } created[] = {
        {"setup", "TSerialSetup"},         {"update", "TUpdateAvailableDialog"}, {"project-information", "TUserInformation"},
        {"properties", "TPSetup"},         {"selection", "TCtrlMeth"},           {"keypad", "TOperatorPanel"},
        {"trend-recorder", "TTrender"},    {"transfer", "TStatusWin"},           {"monitor", "TMoni"},
        {"scan-results", "TWinV"},         {"scaling", "TScale"},                {"meter-selection", "TSetMoni"},
        {"report-information", "TUserInformation2"}, {"factory-reset", "TInitMode"}, {"trend-loading", "TLoadTrendWindow"},
        {"network-tree", "TNwT"},          {"keypad-warning", "TWarning"},       {"wizard", "TQuickSetup"},
        {"parameter-groups", "TGroupPrm2"}, {"clock", "TInitMode2"},             {"wiring-guide", "TTerminalConnections"},
        {"keypad-demo", "TSimForm"},       {"status", "TStatFault"},
    };
    for (const auto &entry : created) {
        if (qstrcmp(entry.Class, "TUpdateAvailableDialog") == 0) {
            // Its first page is the notification page of the first start.
            QWidget *update = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->windowTitle() == QLatin1String("Automatic Update"))
                    update = w;
            lookAtWindow(QString::fromLatin1(entry.Name), update);
            continue;
        }
        lookAtWindow(QString::fromLatin1(entry.Name), window(entry.Class));
    }

    // The monitor with each kind of meter.
    auto *monitor = static_cast<TMoni *>(window("TMoni"));
    for (int kind = 1; kind <= 4; ++kind)
        lookAtWindow(QStringLiteral("monitor-kind%1").arg(kind), monitor, [monitor, kind] {
            for (int n = 1; n <= 4; ++n)
                Monitor_ShowMeterKind(monitor->Meters[std::size_t(n)], kind);
        });
    lookAtWindow(QStringLiteral("monitor"), monitor, [monitor] {
        for (int n = 1; n <= 4; ++n)
            Monitor_ShowMeterKind(monitor->Meters[std::size_t(n)], 0);
    });

    // Windows that their commands make when they open.
    const std::pair<const char *, std::function<std::unique_ptr<QWidget>()>> made[] = {
        {"setup-ports",
         [] {
             return std::make_unique<TPortMap>(TKelSerialPortTable::Instance(), TKelSerialPortTable::DefaultFilePath());
         }},
        {"error-detected", [] { return std::make_unique<TErrForm>(); }},
        {"search", [] { return std::make_unique<TSearchIt>(); }},
        {"access-code", [] { return std::make_unique<TPasswordDlg>(); }},
        {"connected", [] { return std::make_unique<TConnectedWindow>(); }},
        {"network-scan", [] { return std::make_unique<TNetwScan>(); }},
        {"trend-sample-rate", [] { return std::make_unique<TSmp>(); }},
        {"trend-transfer", [] { return std::make_unique<TOscTransfer>(); }},
    };
    for (const auto &[name, make] : made) {
        const std::unique_ptr<QWidget> shown = make();
        lookAtWindow(QString::fromLatin1(name), shown.get());
    }
    // "Serial Ports" with device paths typed in and assigned, as for the drive
    // simulator's pseudo-terminal: the short one of the guide and a long one
    // on the last row.
    {
        QTemporaryDir folder;
        TKelSerialPortTable table;
        TPortMap ports(table, folder.filePath(QStringLiteral("serialports.txt")));
        lookAtWindow(QStringLiteral("setup-ports-typed"), &ports, [&ports] {
            const std::pair<int, const char *> typed[] = {
                {3, "/tmp/qd70-master"}, {16, "/tmp/qd70-drive-simulator-0a1b2c/pseudo-terminals/qd70-master"}};
            for (const auto &[number, path] : typed) {
                ports.SelectPort(number);
                ports.Device->setEditText(QString::fromLatin1(path));
                ASSERT_TRUE(ports.AssignClick());
            }
        });
        EXPECT_EQ(table.DevicePath(16), "/tmp/qd70-drive-simulator-0a1b2c/pseudo-terminals/qd70-master");
    }
    const int n = [] {
        for (const TOverviewRow &row : ParameterOverview->Rows())
            if (row.PRMNUM > 0)
                return row.PRMNUM;
        return 0;
    }();
    ASSERT_GT(n, 0);
    TParameterEdit edit(n);
    lookAtWindow(QStringLiteral("edit-dialog"), &edit);
    EXPECT_GE(Looked.size(), 40);
}

} // namespace
