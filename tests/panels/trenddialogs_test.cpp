// The trend recorder's load window and sample-rate dialog.
#include "trendfixture.h"

#include "model/sharedfile.h"
#include "panels/trenddialogs.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace trendtest;

// Drives the sample-rate dialog and the load window without a user: the dialog through its
// handlers, key clicks and a replaced Smp_Runner, the window through a wrapped progress callback
// that clicks Cancel. Rates, runner and progress callbacks are globals that outlive a test, so the
// tests that change them put them back at their end.
TEST(TrendSampleRate, TheFieldIsLimitedWhenLeft)
{
    struct Case
    {
        const char *typed;
        std::uint16_t rate;
    };
    // Empty, "0" and "--" end at the lower limit 1, but "-1" ends at the upper limit 9999.
    for (const Case &c : {Case{"0", 1}, Case{"-1", 9999}, Case{"", 1}, Case{"9999", 9999}, Case{"4", 4},
                          Case{"--", 1}}) {
        TSmp dialog;
        dialog.SAMPLER->setText(QString::fromLatin1(c.typed));
        dialog.SAMPLERExit();
        EXPECT_EQ(TrendCustomRate, c.rate) << c.typed;
        EXPECT_EQ(dialog.SAMPLER->text(), QString::number(c.rate)) << c.typed;
    }
    TrendCustomRate = 10;
}

TEST(TrendSampleRate, TypingKeepsOnlyDigitsAndTheMinusSignAndAtMostFourCharacters)
{
    TSmp dialog;
    dialog.SAMPLER->clear();
    dialog.SAMPLER->setFocus();
    // The letter, comma and point are dropped; "1-23" then fills the four places, so 4 and 5 find
    // no room.
    QTest::keyClicks(dialog.SAMPLER, QStringLiteral("1a-,2.345"));
    EXPECT_EQ(dialog.SAMPLER->text(), QStringLiteral("1-23"));
}

TEST(TrendSampleRate, AcceptAndCancelAsTheRecorderSeesThem)
{
    const std::uint16_t savedRate = TrendSampleRate;
    TrendCustomRate = 0; // shown as 1
    Smp_Runner() = [](TSmp &dialog) {
        EXPECT_EQ(dialog.SAMPLER->text(), QStringLiteral("1"));
        dialog.SAMPLER->setText(QStringLiteral("25"));
        // SAMPLERExit is not called here, so accepting must itself take over the 25.
        dialog.BitBtn1Click();
    };
    Oscil_CustomRateClick(true);
    EXPECT_EQ(TrendSampleRate, 25);
    EXPECT_EQ(TrendRecordDivider, 25);

    Smp_Runner() = [](TSmp &dialog) {
        dialog.SAMPLER->setText(QStringLiteral("7"));
        // Leaving the field already stores 7 in TrendCustomRate, so Cancel has to bring back 25.
        dialog.SAMPLERExit();
        dialog.CANCELClick();
    };
    Oscil_CustomRateClick(false);
    EXPECT_EQ(TrendCustomRate, 25); // the rate shown when it opened
    EXPECT_EQ(TrendRecordDivider, 25);

    // Item 3 sets its own divider, 15; "Custom" returns true and takes the divider from the custom
    // rate.
    EXPECT_FALSE(Oscil_SampleBoxChange(3));
    EXPECT_EQ(TrendRecordDivider, 15);
    EXPECT_TRUE(Oscil_SampleBoxChange(5)); // "Custom"
    EXPECT_EQ(TrendRecordDivider, 25);
    Smp_Runner() = [](TSmp &dialog) { dialog.exec(); };
    TrendCustomRate = 10;
    TrendSampleRate = savedRate;
    TrendRecordDivider = 1;
}

class TrendLoadWindowTest : public TrendTest
{
};

TEST_F(TrendLoadWindowTest, AbortEndsTheLoadAndLeavesNothingLoaded)
{
    setSlot(1, QStringLiteral("OtpFrq"));
    const QString name = path(QStringLiteral("long.QDO"));
    ASSERT_TRUE(Oscil_CreateRecordingFile(name));
    for (int i = 0; i < 2000; ++i)
        Oscil_WriteTrendRecord({0, i * 100, 0, 0, 0, 0, 0}, false);
    ASSERT_TRUE(Oscil_CloseRecordingFile());

    TLoadTrendWindow window;
    window.Install();
    int rows = 0;
    Oscil_ShowLoadProgress();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.LoadBar->value(), 0);
    ASSERT_TRUE(Oscil_CheckTrendFile(name, 0, rows));
    TrendFileRowCount = rows;
    // The window's own handler is kept and called first, so the bar shows 50 before Cancel is
    // clicked. The visibility check prevents a second click once the abort has hidden the window.
    const auto position = Oscil_LoadProgress().Position;
    Oscil_LoadProgress().Position = [&](int percent) {
        position(percent);
        if (percent >= 50 && window.isVisible())
            QTest::mouseClick(window.Cancel, Qt::LeftButton);
    };
    EXPECT_FALSE(Oscil_LoadTrendFile(name));
    EXPECT_TRUE(FileLoadAborted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.LoadBar->value(), 50);
    EXPECT_EQ(TrendChart.Count(), 0);
    // The callback refers to locals of this test, and the window is one too, so neither may stay
    // reachable afterwards.
    Oscil_LoadProgress() = TTrendLoadProgress{};
    LoadTrendWindow = nullptr;
}
