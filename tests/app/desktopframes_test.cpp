// The program's windows on real desktops: run by tests/support/ondesktops
// under Xvfb with the openbox window manager, once per desktop (plain, with
// a task bar, with a top panel, scaled 150 %). A window manager draws a
// window's frame (title bar and borders) only after the window shows, so
// each frame is read from the X server once it is drawn, and each window is
// opened a first and a second time. A frame opens within the desktop's
// available area; a window without a place of its own is placed by the
// window manager, not pinned to a corner. The longest texts the trend
// recorder's read-outs get while it is open keep it within the area. With
// QD70_SHOTS set, a picture of the screen is saved at each first opening and
// of the trend recorder with those texts.
#include "app/prmreport.h"
#include "app/startup.h"
#include "appfixture.h"
#include "comm/serialsetup.h"
#include "panels/keypad.h"
#include "panels/monitor.h"
#include "panels/sim.h"
#include "panels/statfault.h"
#include "panels/trender.h"
#include "panels/trenderfixture.h"
#include "platform/widgets/reportcommands.h"
#include "support/drawnframe.h"
#include "support/scriptedprompt.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The desktop the test runs on, as the script names it.
QString desktop()
{
    return qEnvironmentVariable("QD70_DESKTOP");
}

// The whole screen as drawn, frames included, when QD70_SHOTS names a folder.
void saveScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("QD70_SHOTS");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(qEnvironmentVariable("QD70_SHOTS_PREFIX") + desktop()
                                               + QLatin1Char('-') + name + QStringLiteral(".png"));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << qPrintable(file);
}

// Waits until the window manager has drawn the window's frame and the
// program is done fitting it (a frame past the available area may still be
// fitted once it is drawn), and expects it within the available area.
// The frame as drawn, if it was.
std::optional<QRect> expectWithinWorkArea(const QString &name, QWidget *window)
{
    const QRect room = qd70test::WorkArea();
    const WId id = window->winId();
    std::optional<QRect> frame;
    qd70test::WaitUntil(
        [&] {
            frame = qd70test::DrawnFrame(id);
            return frame && room.contains(*frame);
        },
        10000);
    if (!frame) {
        ADD_FAILURE() << qPrintable(name) << ": no frame was drawn; last X tool failure: "
                      << qPrintable(qd70test::LastToolError());
        return frame;
    }
    EXPECT_TRUE(room.contains(*frame)) << qPrintable(name) << ": the frame " << qPrintable(qd70test::RectText(*frame))
                                       << " is not within the available area "
                                       << qPrintable(qd70test::RectText(room));
    return frame;
}

void hideAndWait(QWidget *window)
{
    const WId id = window->winId();
    window->hide();
    EXPECT_TRUE(qd70test::WaitUntil([id] { return qd70test::Unmapped(id); }, 10000))
        << "still mapped; last X tool failure: " << qPrintable(qd70test::LastToolError());
}

void requireDesktop()
{
    ASSERT_FALSE(desktop().isEmpty()) << "runs under Xvfb with a window manager: tests/support/ondesktops";
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    ASSERT_TRUE(qd70test::WorkArea().isValid());
}

class DesktopFrames : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        requireDesktop();
        // The update check's first-start page was answered (notification off).
        const QString update = QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate\\UpdateNotification");
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, update, "UpdateNotification", "0");
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, update, "FirstTimeStartID", "CO49UQSX");
        qd70test::resetMainWindowState();
        WelcomePending = true; // no start-up questions
        placed = std::make_unique<qd70test::PlacedAsByTheProgram>();
        windows = std::make_unique<TProgramWindows>(QStringList{QCoreApplication::applicationFilePath()},
                                                    TRestOfWindows::Now);
    }
    void TearDown() override
    {
        windows.reset();
        placed.reset();
        AppOptionsTest::TearDown();
    }

    TMainForm &form() const { return windows->MainWindow(); }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<qd70test::PlacedAsByTheProgram> placed;
    std::unique_ptr<TProgramWindows> windows;
};

TEST_F(DesktopFrames, DISABLED_EveryWindowOpensWithinTheAvailableAreaFirstAndAfter)
{
    // The main window: its first showing, then again.
    windows->Show();
    expectWithinWorkArea(QStringLiteral("main window"), &form());
    saveScreen(QStringLiteral("main-window"));
    hideAndWait(&form());
    form().show();
    expectWithinWorkArea(QStringLiteral("main window, again"), &form());

    // Each window as its command shows it, over the main window.
    const std::pair<const char *, QWidget *> shown[] = {
        {"trend-recorder", Trender}, {"monitor", Moni},         {"status", StatFault},
        {"keypad", OperatorPanel},   {"keypad-demo", SimForm}, {"communication-setup", SerialSetup},
    };
    for (const auto &[name, window] : shown) {
        ASSERT_NE(window, nullptr) << name;
        for (const char *opening : {"", ", again"}) {
            window->show();
            expectWithinWorkArea(QString::fromLatin1(name) + QString::fromLatin1(opening), window);
            if (*opening == '\0')
                saveScreen(QString::fromLatin1(name));
            hideAndWait(window);
        }
    }

    // The report preview, made anew at each opening, shown modally.
    for (const char *opening : {"", ", again"}) {
        bool looked = false;
        QTimer::singleShot(0, &form(), [&] {
            QPointer<QWidget> preview;
            qd70test::WaitUntil([&] { return (preview = QApplication::activeModalWidget()) != nullptr; });
            if (preview == nullptr)
                return;
            looked = true;
            expectWithinWorkArea(QStringLiteral("report preview") + QString::fromLatin1(opening), preview);
            if (*opening == '\0')
                saveScreen(QStringLiteral("report-preview"));
            qobject_cast<QDialog *>(preview.data())->reject();
        });
        EXPECT_TRUE(Report_Preview(PrmReport_Document, &form()));
        EXPECT_TRUE(looked) << "no preview opened";
    }

    // The trend recorder keeps its size and its frame within the available
    // area when its read-outs show the longest texts they get while it runs
    // or plays back (on the scaled desktop it just fits).
    Trender->show();
    const std::optional<QRect> before = expectWithinWorkArea(QStringLiteral("trend recorder, read-outs"), Trender);
    ASSERT_TRUE(before);
    const int minimum = Trender->minimumWidth();
    const qreal scale = Trender->devicePixelRatioF();
    // Title bar and borders across, in device pixels (within a pixel's rounding).
    const int borders = before->width() - qRound(Trender->width() * scale);

    qd70test::ShowLongestReadouts(*Trender);
    qd70test::SettleLayouts();
    EXPECT_EQ(Trender->minimumWidth(), minimum) << "the read-outs widened the window";
    // The frame once the window manager has drawn it for the window's width now.
    std::optional<QRect> after;
    qd70test::WaitUntil(
        [&] {
            after = qd70test::DrawnFrame(Trender->winId());
            return after && std::abs(after->width() - borders - qRound(Trender->width() * scale)) <= 2;
        },
        10000);
    ASSERT_TRUE(after) << "last X tool failure: " << qPrintable(qd70test::LastToolError());
    const QRect room = qd70test::WorkArea();
    EXPECT_TRUE(room.contains(*after)) << "the frame " << qPrintable(qd70test::RectText(*after))
                                       << " is not within the available area " << qPrintable(qd70test::RectText(room));
    saveScreen(QStringLiteral("trend-recorder-longest-read-outs"));
    hideAndWait(Trender);
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join(QLatin1Char('\n')));
}

// The keypad opened from a live window (beside it, the live window modal)
// opens within the available area, and stays there when its fault panel
// shows (a trip) and when it grows while open.
TEST_F(DesktopFrames, DISABLED_TheKeypadFromALiveWindowStaysWithinTheAvailableArea)
{
    windows->Show();
    expectWithinWorkArea(QStringLiteral("main window"), &form());
    const struct
    {
        const char *Name;
        QDialog *Window;
        std::function<void()> AskForKeypad;
    } live[] = {
        {"monitor", Moni, [] { Moni->DigitalOperator1Click(); }},
        {"status", StatFault, [] { StatFault->DigitalOperator1Click(); }},
        {"trend-recorder", Trender, [] { Trender->DigitalOperator1Click(); }},
    };
    for (const auto &l : live) {
        SCOPED_TRACE(l.Name);
        ASSERT_NE(l.Window, nullptr);
        ASSERT_NE(OperatorPanel, nullptr);
        // As its ribbon command shows it: modal.
        l.Window->setWindowModality(Qt::ApplicationModal);
        l.Window->show();
        expectWithinWorkArea(QString::fromLatin1(l.Name), l.Window);
        l.AskForKeypad();
        ASSERT_TRUE(OperatorPanel->isVisible());
        const QString name = QStringLiteral("keypad from the ") + QString::fromLatin1(l.Name);
        expectWithinWorkArea(name, OperatorPanel);
        saveScreen(QStringLiteral("keypad-from-") + QString::fromLatin1(l.Name));
        // The drive trips: the fault panel shows, the link is lost.
        const QSize before = OperatorPanel->size();
        OperatorPanel->FAULTDISPLAY->show();
        OperatorPanel->FLT0L->setText(QStringLiteral("OC"));
        OperatorPanel->FLT0F->setText(QStringLiteral("Over current at stop"));
        OperatorPanel->COMMLOSTLABEL->show();
        qd70test::SettleLayouts();
        EXPECT_EQ(OperatorPanel->size(), before) << "the keypad grew as its fault panel showed";
        expectWithinWorkArea(name + QStringLiteral(", tripped"), OperatorPanel);
        saveScreen(QStringLiteral("keypad-from-") + QString::fromLatin1(l.Name) + QStringLiteral("-tripped"));
        // Grown while open by more than the room below it: moved back in.
        OperatorPanel->setMinimumHeight(OperatorPanel->height() + 150);
        qd70test::SettleLayouts();
        expectWithinWorkArea(name + QStringLiteral(", grown"), OperatorPanel);
        OperatorPanel->setMinimumHeight(0);
        OperatorPanel->FAULTDISPLAY->hide();
        OperatorPanel->COMMLOSTLABEL->hide();
        OperatorPanel->close();
        hideAndWait(OperatorPanel);
        hideAndWait(l.Window);
        l.Window->setWindowModality(Qt::NonModal);
    }
}

// A window with no place of its own (no owner, no window of the program open
// to centre it over, not placed by its code) is placed by the window manager,
// also where the available area does not start at the screen's corner: not
// pinned to the area's corner.
TEST(DesktopPlace, DISABLED_AWindowWithNoPlaceOfItsOwnIsPlacedByTheWindowManager)
{
    requireDesktop();
    const qd70test::PlacedAsByTheProgram placed;
    const QRect room = qd70test::WorkArea();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("No place"));
    dialog.resize(400, 300);
    dialog.show();
    const std::optional<QRect> frame = expectWithinWorkArea(QStringLiteral("owner-less dialog"), &dialog);
    ASSERT_TRUE(frame);
    EXPECT_NE(frame->topLeft(), room.topLeft()) << "pinned to the corner of the available area "
                                                << qPrintable(qd70test::RectText(room));
}

} // namespace
