// The report information: at most 1600 characters, Cancel keeps the edits,
// and the trend report reads its text.
#include "panels/userinfo2.h"

#include "panels/trendreport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(ReportInformation, TheCharacterAfterTheLimitIsRefused)
{
    TUserInformation2 info;
    info.show();
    EXPECT_EQ(info.windowTitle(), "Report Information");
    EXPECT_TRUE(info.OKBTN->isVisible());
    EXPECT_TRUE(info.CANCEL->isVisible());
    EXPECT_FALSE(info.CloseBtn->isVisible());
    info.USERBLOCK->setPlainText(QString(1599, u'x'));
    // setPlainText leaves the cursor at the start, where typed text would land in front. From the
    // end, "a" becomes character 1600 and "b" is refused.
    info.USERBLOCK->moveCursor(QTextCursor::End);
    QTest::keyClicks(info.USERBLOCK, "ab");
    EXPECT_EQ(info.Text().size(), 1600);
    EXPECT_TRUE(info.Text().endsWith("xa"));
}

TEST(ReportInformation, CancelKeepsTheEditsAndTheTrendReportReadsThem)
{
    TUserInformation2 info;
    info.show();
    QTest::keyClicks(info.USERBLOCK, "Pump 3 after repair");
    info.CANCEL->click();
    EXPECT_FALSE(info.isVisible());
    EXPECT_EQ(info.Text(), "Pump 3 after repair");
    // Asserted first because calling an empty std::function throws. In the next line the first
    // pair of brackets fetches the hook and the second calls it.
    ASSERT_TRUE(TrendReport_InformationText());
    EXPECT_EQ(TrendReport_InformationText()(), "Pump 3 after repair");
}
