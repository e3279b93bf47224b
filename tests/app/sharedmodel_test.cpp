// Opening a project whose drive designation two models share ("QD70-6K7":
// 0.4 kW and 0.7 kW) while another model is selected: the file's values pick
// the model when only one takes them all, otherwise the user chooses.
#include "app/project.h"
#include "appfixture.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/projectfile.h"
#include "model/valueaccess.h"
#include "support/scriptedprompt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t Small = 1205; // QD70-6K7, 0.4 kW: motor current up to 3.8 A
constexpr std::int32_t Large = 1207; // QD70-6K7, 0.7 kW: motor current up to 6.8 A
constexpr std::int32_t Other = 1102;

class SharedDesignation : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        qd70test::resetMainWindowState();
        ProjectFileName.clear();
        ValuesChanged = false;
        Prg_L7 = Prg_L13 = false;
    }
    void TearDown() override
    {
        DriveSize_Initialize();
        AppOptionsTest::TearDown();
    }

    static void selectModel(std::int32_t code)
    {
        DriveModelCode = code;
        DriveModelIndex = Default_GetModelIndex(code, 0) - 1;
        DriveSize_BuildDriveTables(1);
    }
    static int motorCurrent() { return DependencyIndexToItem[deiMotorFla]; }
    static Currency working(int n) { return Prm_GetColumnValue(ParameterList, n, ControlMode, false); }

    // A project saved under the large model with this motor current.
    QString saveProject(double amperes)
    {
        selectModel(Large);
        Prm_SetColumnValue(ParameterList, motorCurrent(), ControlMode, false,
                           static_cast<Currency>(amperes * CURRENCY_ONE));
        prompt.Queue({TPromptAnswer::No});
        const QString fileName = dir.filePath(QStringLiteral("pump.QD70Proj"));
        EXPECT_TRUE(FileDrive_WriteParameterFile(ParameterList, fileName));
        prompt.Clear();
        return fileName;
    }

    QList<qd70test::ScriptedPrompt::Record> choices() const
    {
        QList<qd70test::ScriptedPrompt::Record> found;
        for (const auto &record : prompt.Records)
            if (!record.Choices.isEmpty())
                found << record;
        return found;
    }

    qd70test::ScriptedPrompt prompt;
    QTemporaryDir dir;
};

TEST_F(SharedDesignation, ValuesThatFitOneModelOnlyChooseIt)
{
    ASSERT_GT(motorCurrent(), 0);
    const QString fileName = saveProject(5.0);
    selectModel(Other);

    EXPECT_TRUE(Project_OpenFile(fileName));

    EXPECT_EQ(DriveModelCode, Large);
    EXPECT_EQ(working(motorCurrent()), 5 * CURRENCY_ONE);
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join(" | "));
}

TEST_F(SharedDesignation, ValuesThatFitBothOrNeitherAreTheUsersChoice)
{
    struct Case
    {
        const char *name;
        double amperes;
        int answer;              // index of the choice, -1 cancel
        std::int32_t model;      // afterwards
        bool outOfRangeWarning;  // the chosen model does not take the value
    };
    const Case cases[] = {
        {"both, large chosen", 1.0, 1, Large, false},
        {"both, small chosen", 1.0, 0, Small, false},
        {"neither, small chosen", 7.0, 0, Small, true},
        {"both, cancelled", 1.0, -1, Other, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = saveProject(c.amperes);
        selectModel(Other);
        const int marked = motorCurrent();
        const Currency before = working(marked);
        ProjectFileName = QStringLiteral("earlier.QD70Proj");
        prompt.QueueChoices({c.answer});
        prompt.Queue({TPromptAnswer::Ok}); // the warning of a value out of range

        Project_OpenFile(fileName);

        EXPECT_EQ(DriveModelCode, c.model);
        const auto asked = choices();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].Choices, (QStringList{Default_GetModelFullText(Small), Default_GetModelFullText(Large)}));
        EXPECT_TRUE(asked[0].Text.contains(QStringLiteral("QD70-6K7"))) << qPrintable(asked[0].Text);
        EXPECT_EQ(prompt.Texts().join(u'|').contains(QStringLiteral("out of range")), c.outOfRangeWarning)
            << qPrintable(prompt.Texts().join(" | "));
        if (c.answer < 0) {
            // Nothing of the open took place: the project is as it was.
            EXPECT_EQ(working(marked), before);
            EXPECT_EQ(ProjectFileName, QStringLiteral("earlier.QD70Proj"));
        } else if (!c.outOfRangeWarning) {
            EXPECT_EQ(working(motorCurrent()), static_cast<Currency>(c.amperes * CURRENCY_ONE));
            EXPECT_EQ(ProjectFileName, fileName);
        }
        prompt.Clear();
    }
}

} // namespace
