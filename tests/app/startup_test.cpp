// The program's windows as the start creates them: what is in force once they
// all exist, and the services they lend each other.
#include "app/mainform.h"
#include "app/startup.h"
#include "appfixture.h"
#include "panels/trender.h"
#include "panels/userinfo2.h"
#include "platform/fatal.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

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

} // namespace
