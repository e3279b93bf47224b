#include "app/livewindows.h"
#include "app/mainform.h"
#include "app/windowcommands.h"
#include "appfixture.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "platform/widgets/ribbon.h"
#include "support/scriptedprompt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The main window shown offline, no live window registered.
class WindowCommands : public qd70test::AppOptionsTest
{
protected:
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
    }
    void TearDown() override
    {
        form.reset();
        setup.reset();
        ApplicationReady = false;
        LiveWindows_SetChangedListener({});
        LiveWindows_Clear();
        WindowCommands_Dialogs() = {};
        qd70test::clearMainWindowTables();
        Online = false;
        OfflineWindowMode = false;
        TrendPlaybackOnly = false;
        DriveAddress = 1;
        AppOptionsTest::TearDown();
    }

    QToolButton *button(const char *name) const { return form->RibbonMenu->findChild<QToolButton *>(name); }

    // Registers a window of a kind that records how it was opened.
    void registerWindow(TLiveWindowKind kind)
    {
        LiveWindows_Register(kind, {[this, kind] { opened.push_back({kind, OfflineWindowMode, TrendPlaybackOnly}); },
                                    [this] { ++closed; }});
    }

    struct Opened
    {
        TLiveWindowKind Kind;
        bool OfflineMode;
        bool PlaybackOnly;
    };

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
    std::vector<Opened> opened;
    int closed = 0;
};

TEST_F(WindowCommands, LiveWindowCommandsFollowTheirRegistration)
{
    const struct
    {
        const char *Button;
        TLiveWindowKind Kind;
    } cases[] = {
        {"dxBarLargeButton11", TLiveWindowKind::Monitor},
        {"dxBarLargeButton12", TLiveWindowKind::Diagnostics},
        {"dxBarLargeButton13", TLiveWindowKind::TrendRecorder},
        {"dlbStat_Keyp", TLiveWindowKind::Keypad},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Button);
        ASSERT_NE(button(c.Button), nullptr);
        EXPECT_FALSE(button(c.Button)->isEnabled());
        registerWindow(c.Kind);
        EXPECT_TRUE(button(c.Button)->isEnabled());
        button(c.Button)->click();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back().Kind, c.Kind);
    }
    LiveWindows_Clear();
    for (const auto &c : cases)
        EXPECT_FALSE(button(c.Button)->isEnabled()) << c.Button;
}

} // namespace
