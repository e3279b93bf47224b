// The trend recorder window offscreen: settings, time base, cursor and
// measurement, closing with a recording, the demo, status texts and the
// chart's update bracket.
#include "panels/trender.h"
#include "panels/trenderfixture.h"
#include "panels/trenderdisplay.h"

#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"
#include "platform/registrystore.h"
#include "platform/widgets/elidedlabel.h"
#include "support/cutcheck.h"
#include "support/scriptedprompt.h"
#include "support/waituntil.h"
#include "support/typednumbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QDateTimeEdit>
#include <QRadioButton>
#include "platform/widgets/gauges.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

const QString SettingsKey = QString::fromLatin1(Trender_SettingsPath);

QString stored(const QString &section, const QString &key)
{
    return TRegistryStore::Instance()
        .ReadString(TRegistryRoot::CurrentUser, SettingsKey + u'\\' + section, key)
        .value_or(QStringLiteral("<none>"));
}

void store(const QString &section, const QString &key, const QString &value)
{
    TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, SettingsKey + u'\\' + section, key, value);
}

class TrenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (ParameterCount == 0) {
            VarDrive_InitFormatSettings();
            DriveSize_Initialize();
        }
    }

    void SetUp() override
    {
        KelShared_NumberFormat() = KelNumberFormat{};
        TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser, SettingsKey);
        Online = false;
        TrendPlaybackOnly = false;
        window = qd70test::MakeTrender();
    }

    void TearDown() override { qd70test::FreeTrender(window, prompt); }

    // Shows the window as the main window does, and activates it.
    void open()
    {
        window->show();
        window->FormActivate();
    }

    // Time points with values on one slot's actual-value channel.
    void series(int slot, const std::vector<double> &values, TDateTime start = 45000.5)
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = TrendChart.AddTimePoint(start + static_cast<double>(i) * TREND_ONE_SECOND);
            TrendChart.SetValue(slot - 1, index, values[i]);
        }
    }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TTrender> window;
};

// ---- Settings and time base --------------------------------------------------------------------

TEST_F(TrenderTest, EmptyRegistryGivesTheDefaults)
{
    open();
    EXPECT_EQ(window->TIMEBASE->currentText(), QStringLiteral("20 s"));
    EXPECT_EQ(window->PKNOB->Position(), 50);
    EXPECT_EQ(window->Timebase_label->text(), QStringLiteral("10.00 s"));
    EXPECT_EQ(window->MinTime_Label->text(), QStringLiteral("0.20"));
    EXPECT_NEAR(TrendTimeSpan, 0.00011574, 1e-12);
    EXPECT_TRUE(window->AMPM->isChecked());
    EXPECT_FALSE(window->Showlegend1->isChecked());
    EXPECT_FALSE(window->OSC1->LegendVisible());
    EXPECT_TRUE(window->AutoScaleCheckBox->isChecked());
    EXPECT_TRUE(window->MaxScaleAdjust->isChecked());
    EXPECT_FALSE(window->MinScaleAdjust->isChecked());
    EXPECT_FALSE(window->REALVAL->isChecked());
    EXPECT_EQ(window->OSC1->YTitle(), QStringLiteral("%"));
    EXPECT_DOUBLE_EQ(window->OSC1->YMin(), 0.0);
    EXPECT_DOUBLE_EQ(window->OSC1->YMax(), 120.0);
    EXPECT_EQ(window->OSC1->XFormat(), QStringLiteral("hh:mm:ss.zzz ap"));
    // The visible width of the time axis is the span.
    EXPECT_NEAR(window->OSC1->XMax() - window->OSC1->XMin(), TrendTimeSpan, 1e-9);
}

struct StoredTimeBase
{
    const char *TimeBase;
    const char *Knob;
    int Item;
    int KnobPosition;
    const char *Label;
    const char *WrittenBackKnob; // "<none>" when the stored one stays
};

TEST_F(TrenderTest, StoredTimeBaseAndKnob)
{
    const StoredTimeBase cases[] = {
        {"19", "100", 19, 100, "24.00 hr", "100"}, // "24 hrs" at full knob
        {"19", "1", 19, 1, "0.24 hr", "1"},
        {"3", "50", 3, 50, "0.50 min", "50"},       // "1 min" at 50
        {"5", "0", 1, 50, "10.00 s", "50"},         // a knob of 0: knob 50 and "20 s"
        {"5", "101", 1, 50, "10.00 s", "50"},
        {"25", "50", 1, 50, "10.00 s", "50"},       // not an item: "20 s", written back
        {"abc", "x", 1, 50, "10.00 s", "x"}, // not numbers: the defaults, nothing to write back
    };
    for (const StoredTimeBase &c : cases) {
        SCOPED_TRACE(std::string(c.TimeBase) + "/" + c.Knob);
        window.reset();
        TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser, SettingsKey);
        store(QStringLiteral("OSC"), QStringLiteral("TIMEBASE"), QString::fromLatin1(c.TimeBase));
        store(QStringLiteral("OSC"), QStringLiteral("TIMEBASE_KNB"), QString::fromLatin1(c.Knob));
        TrendSettingsLoaded = false;
        window = std::make_unique<TTrender>();
        Trender = window.get();
        open();
        EXPECT_EQ(window->TIMEBASE->currentIndex(), c.Item);
        EXPECT_EQ(window->PKNOB->Position(), c.KnobPosition);
        EXPECT_EQ(window->Timebase_label->text(), QString::fromLatin1(c.Label));
        EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("TIMEBASE_KNB")), QString::fromLatin1(c.WrittenBackKnob));
        prompt.Queue({TPromptAnswer::No});
        window->CloseBClick();
    }
    EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("TIMEBASE")), QStringLiteral("1"));
}

TEST_F(TrenderTest, TurningTheKnobMovesTheAxisMaximumAndTheHomeRange)
{
    open();
    const TDateTime min = window->OSC1->XMin();
    window->TIMEBASE->setCurrentIndex(3); // "1 min"
    window->PKNOB->SetPosition(100);
    EXPECT_NEAR(window->OSC1->XMin(), min, 1e-9);
    EXPECT_NEAR(window->OSC1->XMax(), min + 0.00069444, 1e-9);
    EXPECT_NEAR(TrendHomeXMin, min, 1e-9);
    EXPECT_NEAR(TrendHomeXMax, min + 0.00069444, 1e-9);
    EXPECT_EQ(window->Timebase_label->text(), QStringLiteral("1.00 min"));
}

TEST_F(TrenderTest, SettingsAreWrittenAtCloseAndReadAtShow)
{
    open();
    window->Showlegend1->setChecked(true);
    window->Showlegend1Click();
    window->AMPM->setChecked(false);
    window->AMPMClick();
    window->GridSelect->setCurrentIndex(5);
    window->W[2]->setCurrentIndex(3);
    window->YAXISRANGING->setCurrentIndex(1);
    window->REALVAL->setChecked(true);
    window->REALVALClick();
    window->MINL[1]->setText(QStringLiteral("-3000"));
    window->MINLExit(2);
    window->SIGUNIT[0]->setText(QStringLiteral("bar"));
    prompt.Queue({TPromptAnswer::No});
    window->CloseBClick();

    EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("LEGEND")), QStringLiteral("1"));
    EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("AMPM")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("Grid")), QStringLiteral("5"));
    EXPECT_EQ(stored(QStringLiteral("SIGNAL3"), QStringLiteral("CHANNELLW3")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("REALVAL")), QStringLiteral("1"));
    // The minimum is limited to -2000.00 and written with "." as decimal point.
    EXPECT_EQ(stored(QStringLiteral("SCALE"), QStringLiteral("OSCALE2MIN")), QStringLiteral("-2000.00"));
    EXPECT_EQ(stored(QStringLiteral("SCALE"), QStringLiteral("OSCALE_UNIT1")), QStringLiteral("bar"));

    window = std::make_unique<TTrender>();
    Trender = window.get();
    TrendSettingsLoaded = false;
    open();
    EXPECT_TRUE(window->OSC1->LegendVisible());
    EXPECT_EQ(window->OSC1->XFormat(), QStringLiteral("hh:mm:ss.zzz"));
    EXPECT_EQ(window->OSC1->GridStyle(), -1);
    EXPECT_EQ(window->OSC1->ChannelWidth(2), 8);
    EXPECT_EQ(window->OSC1->ChannelWidth(8), 8);
    EXPECT_EQ(window->OSC1->YTitle(), QStringLiteral("Actual Values"));
    EXPECT_EQ(window->PrimaryChannel(1), 0);
    EXPECT_EQ(window->MINL[1]->text(), QStringLiteral("-2000.00"));
    EXPECT_EQ(TrendOscaleMin[2], -20000000);
}

TEST_F(TrenderTest, ColourOfASlotGoesToBothChannelsAndIsStoredAtOnce)
{
    open();
    Trender_Hooks().PickColor = [](QColor &c) {
        c = QColor(0x12, 0x34, 0x56);
        return true;
    };
    window->SigColorxMouseDown(4);
    EXPECT_EQ(window->OSC1->ChannelColor(3), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(window->OSC1->ChannelColor(9), QColor(0x12, 0x34, 0x56));
    // Windows colour values are 0x00BBGGRR.
    EXPECT_EQ(stored(QStringLiteral("COLORS"), QStringLiteral("COLORSIG4")), QString::number(0x563412));
    Trender_Hooks().PickColor = [](QColor &) { return false; };
    window->SigColorxMouseDown(4);
    EXPECT_EQ(window->OSC1->ChannelColor(3), QColor(0x12, 0x34, 0x56));
}

TEST_F(TrenderTest, AMinimumAboveTheMaximumIsRefused)
{
    open();
    window->MAXL[0]->setText(QStringLiteral("50"));
    window->MAXLExit(1);
    window->MINL[0]->setText(QStringLiteral("60"));
    window->MINLExit(1);
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("Minimum level exceeds maximum level.")));
    EXPECT_EQ(TrendOscaleMin[1], 0);
    EXPECT_EQ(TrendOscaleMax[1], 500000);
}

// ---- Value axis, cursor and measurement ------------------------------------------------------------

TEST_F(TrenderTest, PercentagesWidenTheAxisOneMinorTickBeyond)
{
    open();
    TrendTimeIndex = TrendChart.AddTimePoint(Oscil_Now());
    window->PlotChannelValue(TREND_BANK_PERCENT, 1, 1300000); // 130 %
    EXPECT_DOUBLE_EQ(window->OSC1->YMax(), 134.0);
    window->MaxScaleAdjust->setChecked(false);
    window->MaxScaleAdjustClick();
    EXPECT_DOUBLE_EQ(window->OSC1->YMax(), 120.0);
    double v = 0;
    ASSERT_TRUE(TrendChart.Value(6, TrendTimeIndex, v));
    EXPECT_DOUBLE_EQ(v, 130.0);
    // "C&lear" starts the frame again.
    window->MaxScaleAdjust->setChecked(true);
    window->ClearBClick();
    EXPECT_DOUBLE_EQ(window->OSC1->YMax(), 120.0);
    EXPECT_EQ(TrendChart.Count(), 0);
}

TEST_F(TrenderTest, CursorValueTurnsThePercentageBack)
{
    open();
    TrendChannelMin[1] = 0;
    TrendChannelMax[1] = 600000; // 0..60
    const int i = TrendChart.AddTimePoint(45000.0);
    TrendChart.SetValue(0, i, 33.0);  // actual value
    TrendChart.SetValue(6, i, 50.0);  // percentage
    EXPECT_DOUBLE_EQ(window->GetCursorValue(1, i), 30.0);
    window->REALVAL->setChecked(true);
    window->REALVALClick();
    EXPECT_DOUBLE_EQ(window->GetCursorValue(1, i), 33.0);
    EXPECT_DOUBLE_EQ(window->GetCursorValue(1, i + 1), 0.0); // no point there
}

TEST_F(TrenderTest, MeasureBetweenTwoCursors)
{
    open();
    window->REALVAL->setChecked(true);
    window->REALVALClick();
    window->SCC[0]->setChecked(true);
    series(1, {2.0, 4.0, -1.0, 7.5, 3.0, 99.0});
    window->EnterMeasureMode();
    EXPECT_EQ(window->SignalPages->currentWidget(), window->MeasurePage);
    EXPECT_EQ(window->OSC1->Mode(), TTrendChart::TMode::Cursor);
    EXPECT_FALSE(window->bibMeasMode_Calc->isEnabled());
    EXPECT_FALSE(window->ZoomModeOn1->isEnabled());
    EXPECT_TRUE(window->edtMeasMode_Result[0]->isVisibleTo(window.get()));
    EXPECT_FALSE(window->edtMeasMode_Result[1]->isVisibleTo(window.get()));

    window->OSC1->SetCursorIndex(4);
    window->spbMeasMode_Curs2Click();
    window->OSC1->SetCursorIndex(3);
    window->OSC1->SetCursorIndex(4);
    // Both cursors on one point: red fields, no calculation.
    EXPECT_EQ(window->edtMeasMode_Curs1->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_FALSE(window->bibMeasMode_Calc->isEnabled());

    window->OSC1->SetCursorIndex(0);
    EXPECT_TRUE(window->bibMeasMode_Calc->isEnabled());
    EXPECT_EQ(window->edtMeasMode_Period->text(), QStringLiteral("00:00:04:000"));
    EXPECT_EQ(window->OSC1->MarkerLineCount(), 1); // the other cursor's time

    const char *expected[] = {"3.100", "-1.000", "7.500", "8.500"};
    for (int f = 0; f < 4; ++f) {
        window->cbxMeasMode_Function->setCurrentIndex(f);
        window->bibMeasMode_CalcClick();
        EXPECT_TRUE(window->edtMeasMode_Result[0]->text().startsWith(QString::fromLatin1(expected[f])))
            << window->edtMeasMode_Result[0]->text().toStdString();
    }

    window->bibMeasMode_CnclClick();
    EXPECT_EQ(window->SignalPages->currentWidget(), window->SignalsPage);
    EXPECT_EQ(window->OSC1->MarkerLineCount(), 0);
    EXPECT_TRUE(window->ZoomModeOn1->isEnabled());
}

TEST_F(TrenderTest, MeasureSkipsPointsWithoutAValue)
{
    open();
    window->REALVAL->setChecked(true);
    window->REALVALClick();
    series(1, {4.0, 8.0, 6.0});
    TrendChart.AddTimePoint(45000.5 + 3 * TREND_ONE_SECOND); // a step whose read failed
    window->EnterMeasureMode();
    window->OSC1->SetCursorIndex(0);
    window->spbMeasMode_Curs2Click();
    window->OSC1->SetCursorIndex(3);
    window->cbxMeasMode_Function->setCurrentIndex(0);
    window->bibMeasMode_CalcClick();
    EXPECT_TRUE(window->edtMeasMode_Result[0]->text().startsWith(QStringLiteral("6.000")));
}

TEST_F(TrenderTest, EnterInTheTriggerLevelSetsTheLevel)
{
    open();
    window->PageControl1->setCurrentWidget(window->SetupPage);
    window->TRIGGERLEV->setFocus();
    window->TRIGGERLEV->clear();
    QTest::keyClicks(window->TRIGGERLEV, QStringLiteral("1a2x.345"));
    EXPECT_EQ(window->TRIGGERLEV->text(), QStringLiteral("12.345")); // only digits, "-" and the separator
    QTest::keyClick(window->TRIGGERLEV, Qt::Key_Return);
    EXPECT_EQ(TriggerLevel, 123450);
    EXPECT_EQ(window->TRIGGERLEV->text(), QStringLiteral("12.35"));
}

TEST_F(TrenderTest, LongTermStartAndStopEditorsKeepTheirOrder)
{
    const QDateTime now(QDate(2024, 3, 1), QTime(14, 5, 9));
    Oscil_Clock() = [now] { return now; };
    open();
    QDateTimeEdit *start = window->cdeLongTermStat;
    QDateTimeEdit *stop = window->cdeLongTermStop;
    window->optLongTermStatStop_Stat->click(); // neither holds a date: "Start:" takes now
    EXPECT_EQ(start->dateTime(), now);
    EXPECT_EQ(stop->dateTime(), now.addSecs(60));
    EXPECT_EQ(window->RunOptions().LongTermMode, 1);
    EXPECT_NEAR(window->RunOptions().LongTermStart, Oscil_DateTimeOf(now), 1e-9);

    stop->setDateTime(now.addSecs(-3600)); // earlier than "Start:": start + 60 s
    EXPECT_EQ(stop->dateTime(), now.addSecs(60));
    start->setDateTime(now.addSecs(600)); // beyond "Stop:": the stop follows
    EXPECT_EQ(stop->dateTime(), now.addSecs(660));
    window->optLongTermStatStop_StatStop->click(); // a date is there: nothing changes
    EXPECT_EQ(start->dateTime(), now.addSecs(600));
    EXPECT_EQ(window->RunOptions().LongTermMode, 2);

    window->optLongTermStatStop_Disa->click();
    EXPECT_EQ(start->dateTime(), start->minimumDateTime());
    EXPECT_EQ(stop->dateTime(), stop->minimumDateTime());
    EXPECT_EQ(window->RunOptions().LongTermStart, 0.0);
    EXPECT_EQ(window->RunOptions().LongTermMode, 0);
    Oscil_Clock() = [] { return QDateTime::currentDateTime(); };
}

TEST_F(TrenderTest, MouseOnTheChartSwitchesBetweenDrawingAndCursor)
{
    open();
    series(1, {1.0, 2.0});
    window->OSC1MouseDown(Qt::LeftButton);
    EXPECT_EQ(window->OSC1->Mode(), TTrendChart::TMode::Cursor);
    EXPECT_EQ(window->OSC1->Hint(), QStringLiteral("CURSOR MODE: Click right mouse button to hide cursor"));
    window->OSC1MouseDown(Qt::RightButton);
    EXPECT_EQ(window->OSC1->Mode(), TTrendChart::TMode::Plot);
    window->ZoomModeOn1Click();
    window->OSC1MouseDown(Qt::LeftButton); // nothing in zoom mode
    EXPECT_EQ(window->OSC1->Mode(), TTrendChart::TMode::Zoom);
    window->Timer1Timer();
    EXPECT_EQ(window->OSC1->Hint(), QStringLiteral("ZOOM MODE: Hold right mouse button down to draw zoom box"));
}

// ---- Closing, demo, status -----------------------------------------------------------------------------

TEST_F(TrenderTest, ClosingDuringARecordingAsks)
{
    open();
    TrendRecording = true;
    TrendDataRecorded = false;
    prompt.Queue({TPromptAnswer::Yes});
    window->CloseBClick();
    EXPECT_EQ(prompt.Texts(), (QStringList{QStringLiteral("Save recorder data?"), QStringLiteral("No data recorded!")}));
    EXPECT_FALSE(TrendRecording);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TrenderTest, TheWindowManagerCloseAsksToo)
{
    open();
    TrendRecording = true;
    prompt.Queue({TPromptAnswer::No});
    window->close();
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Save recorder data?")});
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(TrendRecording);
    // The settings were written on the way.
    EXPECT_EQ(stored(QStringLiteral("OSC"), QStringLiteral("TIMEBASE")), QStringLiteral("1"));
}

TEST_F(TrenderTest, ClosingWithoutARecordingAsksNothing)
{
    open();
    window->CloseBClick();
    EXPECT_TRUE(prompt.Texts().isEmpty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TrenderTest, DemoIsRefusedOnline)
{
    open();
    Online = true;
    window->DemoModeClick();
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Demo mode can only be used offline.")});
    EXPECT_FALSE(window->DemoTimer->isActive());
    EXPECT_FALSE(TrendDemoActive);
}

TEST_F(TrenderTest, DemoPlotsFourSlotsAndRecordsNothing)
{
    open();
    window->DemoModeClick();
    ASSERT_TRUE(window->DemoTimer->isActive());
    // The test takes the demo's steps itself: a tick runs the window's events, and on a slow
    // machine the running timer's own tick would then add points of its own to the count below.
    window->DemoTimer->setInterval(std::chrono::hours(1));
    EXPECT_TRUE(TrendDemoActive);
    // Slots 1 to 4 take the signals of the demo roles; a role without a signal leaves its slot empty.
    std::array<int, 5> demo{};
    for (int n = 1; n <= 4; ++n) {
        demo[static_cast<std::size_t>(n)] = DependencyIndexToItem[static_cast<std::size_t>(deiDemoMode1 + n - 1)];
        if (demo[static_cast<std::size_t>(n)] > 0)
            EXPECT_EQ(window->GetSignalParameter(n), demo[static_cast<std::size_t>(n)]) << n;
        else
            EXPECT_FALSE(window->IsSignalSelected(n)) << n;
    }
    ASSERT_GT(demo[1], 0);
    EXPECT_FALSE(window->IsSignalSelected(5));
    EXPECT_FALSE(window->IsSignalSelected(6));
    EXPECT_FALSE(window->ZoomModeOn1->isEnabled());

    // Driven by hand: the running timer is pushed out of the way, so that it
    // cannot add a point of its own on a slow machine.
    window->DemoTimer->start(3600 * 1000);
    window->DemoTimerTimer();
    window->DemoTimerTimer();
    EXPECT_TRUE(TrenderActive);
    EXPECT_EQ(TrendChart.Count(), 2);
    double v = 0;
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(TrendChart.Value(n - 1, 1, v), demo[static_cast<std::size_t>(n)] > 0) << n;
    EXPECT_FALSE(TrendChart.Value(4, 1, v));
    EXPECT_EQ(TrendCsvRing.Count(), 0);
    EXPECT_FALSE(TrendRecording);
    window->Timer2Timer();
    EXPECT_EQ(window->StatusPanel2->text(), QStringLiteral(" STATUS: DEMO RUNNING"));

    window->DemoModeClick(); // a second press stops it
    EXPECT_FALSE(window->DemoTimer->isActive());
    EXPECT_FALSE(TrenderActive);
    EXPECT_TRUE(window->ZoomModeOn1->isEnabled());
}

TEST(TrenderStatus, Texts)
{
    EXPECT_EQ(Trender_StatusText(true, true, false), QStringLiteral(" STATUS: DEMO RUNNING"));
    EXPECT_EQ(Trender_StatusText(false, true, true), QStringLiteral(" STATUS: ACTIVE"));
    EXPECT_EQ(Trender_StatusText(false, false, true),
              QStringLiteral(" STATUS: OFF (Click start button to activate trend-recorder real-time)"));
    EXPECT_EQ(Trender_StatusText(false, false, false), QStringLiteral(" STATUS: OFF"));
    EXPECT_EQ(Trender_StatusText(false, true, false), QStringLiteral(" STATUS: OFF"));
    // A run that gets no answer says so, and only while it runs online.
    EXPECT_EQ(Trender_StatusText(false, true, true, true), QStringLiteral(" STATUS: NO RESPONSE FROM DRIVE (retrying)"));
    EXPECT_EQ(Trender_StatusText(false, false, true, true),
              QStringLiteral(" STATUS: OFF (Click start button to activate trend-recorder real-time)"));
    EXPECT_EQ(Trender_StatusText(false, true, false, true), QStringLiteral(" STATUS: OFF"));
}

TEST_F(TrenderTest, StatusPanelsFollowTheConnection)
{
    open();
    Online = true;
    window->Timer2Timer();
    EXPECT_EQ(window->StatusPanel1->text(), QStringLiteral("ONLINE"));
    EXPECT_EQ(window->StatusPanel2->text(),
              QStringLiteral(" STATUS: OFF (Click start button to activate trend-recorder real-time)"));
    TrenderActive = true;
    window->Timer2Timer();
    EXPECT_EQ(window->StatusPanel2->text(), QStringLiteral(" STATUS: ACTIVE"));
    TrenderActive = false;
    Online = false;
    window->Timer2Timer();
    EXPECT_EQ(window->StatusPanel1->text(), QStringLiteral("OFFLINE"));
}

TEST_F(TrenderTest, ElapsedTimeCountsOnlyWhileActive)
{
    TDateTime now = 45000.5;
    Oscil_Clock() = [&now] { return Oscil_QDateTime(now); };
    open();
    window->ElapsedtimeTimer(); // not active: the start follows the clock
    now += 75 * TREND_ONE_SECOND;
    TrenderActive = true;
    window->ElapsedtimeTimer();
    EXPECT_EQ(window->Timelabel->text(), QStringLiteral("00:01:15"));
    TrenderActive = false;
    Oscil_Clock() = [] { return QDateTime::currentDateTime(); };
}

// The longest texts the read-outs can get while the window is open (a stale
// value, a list signal's item, a scale of a large value, a full recording's
// row count, a long-term base name of a deep folder, a measured signal's
// name) never widen it, so they cannot push it past the edge of a screen it
// fits on; each shows whole where room was kept for it, else shortened and
// whole in its tool tip.
TEST_F(TrenderTest, LongReadOutsNeverWidenTheWindow)
{
    open();
    qd70test::SettleLayouts();
    const int minimum = window->minimumSizeHint().width();
    const int width = window->width();

    qd70test::ShowLongestReadouts(*window);
    qd70test::SettleLayouts();

    EXPECT_EQ(window->minimumSizeHint().width(), minimum);
    EXPECT_EQ(window->width(), width);
    // Texts, not numbers: shortened, whole in the tool tip.
    const std::vector<QLabel *> shortened{window->LongTermFileLabel, window->lblMeasMode_Result[0], window->SC[3],
                                          window->SC[4], window->SC[5]};
    for (QLabel *label : shortened) {
        const auto *elided = qobject_cast<const TElidedLabel *>(label);
        ASSERT_NE(elided, nullptr) << qPrintable(label->objectName());
        EXPECT_TRUE(elided->Elided()) << qPrintable(label->objectName());
        EXPECT_TRUE(elided->TipText().startsWith(label->text())) << qPrintable(label->objectName());
    }
    // A number, its unit and the stale mark (in italics) show whole, and so
    // does the scale of the widest value.
    std::vector<QLabel *> whole{window->SC[0], window->SC[1], window->SC[2]};
    whole.insert(whole.end(), window->SIGSCALE.begin(), window->SIGSCALE.end());
    for (QLabel *label : whole) {
        const auto *readout = qobject_cast<const TElidedLabel *>(label);
        ASSERT_NE(readout, nullptr) << qPrintable(label->objectName());
        EXPECT_FALSE(readout->Elided()) << qPrintable(label->objectName()) << ": " << qPrintable(readout->ShownText());
        EXPECT_EQ(readout->ShownText(), label->text()) << qPrintable(label->objectName());
    }
    EXPECT_TRUE(window->SC[0]->font().italic());
    EXPECT_EQ(window->SC[0]->text(), QStringLiteral("1: -32768.00 V DC (stale)"));
    EXPECT_EQ(window->SIGSCALE[1]->text(), QStringLiteral("100% = -32768.00 kWh"));
    EXPECT_EQ(qobject_cast<TElidedLabel *>(window->SC[0])->TipText(),
              QStringLiteral("No response from the drive: the last value read, not a live one"));
    // Nothing else in the window is cut.
    EXPECT_EQ(qd70test::FindCuts(window.get()), QStringList{}) << qPrintable(qd70test::FindCuts(window.get()).join(u'\n'));
    EXPECT_EQ(window->ValueLabel(4), QStringLiteral("4: Running in reverse at the second speed"));
    // The row counter has room for the most rows a recording holds.
    EXPECT_EQ(window->POSREADOUT->text(), QString::number(TREND_FILE_ROW_LIMIT));
    EXPECT_FALSE(qobject_cast<TElidedLabel *>(window->POSREADOUT)->Elided());
    // The middle of a file name goes, its start and its end stay.
    const QString shown = qobject_cast<TElidedLabel *>(window->LongTermFileLabel)->ShownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/srv/")) && shown.endsWith(QStringLiteral("/pump"))) << qPrintable(shown);
}

// ---- Faults --------------------------------------------------------------------------------------------

TEST_F(TrenderTest, StoppingInTheMiddleOfACycleClosesTheUpdateBracket)
{
    open();
    // A cycle opened its bracket (twice: a nested step) and stopped before closing it.
    TrendChart.BeginUpdate();
    TrendChart.BeginUpdate();
    const int before = window->OSC1->ReplotCount();
    window->StopBClick();
    EXPECT_EQ(TrendChart.UpdateDepth(), 0);
    // An end without a begin does not open the chart's counter the other way.
    TrendChart.EndUpdate();
    EXPECT_EQ(TrendChart.UpdateDepth(), 0);
    TrendChart.BeginUpdate();
    EXPECT_EQ(TrendChart.UpdateDepth(), 1);
    TrendChart.EndUpdate();
    window->OSC1->Repaint();
    EXPECT_GT(window->OSC1->ReplotCount(), before);
}

TEST_F(TrenderTest, AnActivationDuringAHandlerOrARecordingLeavesRecordingOn)
{
    open();
    // The user's own activation switches recording off while no recording runs.
    TrendRecording = false;
    window->Recording1->setEnabled(false);
    window->FormActivate();
    EXPECT_TRUE(window->Recording1->isEnabled());

    TrendRecording = true;
    window->RecordingButtonsOn();
    window->FormActivate(); // e.g. the activation that a closing message box hands back
    EXPECT_TRUE(TrendRecording);
    EXPECT_TRUE(window->Recording_Off1->isEnabled());
    EXPECT_FALSE(window->Recording1->isEnabled());
}

TEST_F(TrenderTest, ReactivationAfterAVersionChangeResetsTheSelections)
{
    open();
    window->Signal[0]->setCurrentIndex(3);
    window->FormActivate();
    EXPECT_EQ(window->Signal[0]->currentIndex(), 3); // same version: kept
    TrendSignalListVersion = SoftwareVersionIndex + 1;
    window->FormActivate();
    EXPECT_EQ(window->Signal[0]->currentIndex(), 0);
    EXPECT_FALSE(window->SCC[0]->isChecked());
}

TEST_F(TrenderTest, ASelectedSlotsSelectorIsYellowAnUnselectedOneBlue)
{
    open();
    window->Signal[0]->setCurrentIndex(3);
    window->Signal[1]->setCurrentIndex(0);
    // The colour of the box's face, between its frame and its text (at its right end, before the arrow).
    const auto face = [](QWidget *box) {
        const QImage image = box->grab().toImage();
        return image.pixelColor(image.width() - 30, image.height() / 2);
    };
    for (bool enabled : {true, false}) {
        window->Signal[0]->setEnabled(enabled); // a run disables them
        window->Signal[1]->setEnabled(enabled);
        const QColor selected = face(window->Signal[0]);
        EXPECT_TRUE(selected.red() > 200 && selected.green() > 200 && selected.blue() < 100) << qPrintable(selected.name());
        const QColor unselected = face(window->Signal[1]);
        EXPECT_TRUE(unselected.blue() > 220 && unselected.red() < unselected.blue() - 10) << qPrintable(unselected.name());
    }
}

// The palette each paint of a combo box hands the style: the style keeps a
// picture of the box per palette, so a new palette at every paint leaves a
// new picture in memory at every paint.
class ComboPaletteRecorder : public QProxyStyle
{
public:
    ComboPaletteRecorder() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_ComboBox)
            Keys.push_back(option->palette.cacheKey());
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable std::vector<qint64> Keys;
};

TEST_F(TrenderTest, AnUnchangedSelectorPaintsWithTheSamePaletteEachTime)
{
    open();
    ComboPaletteRecorder style;
    QComboBox *box = window->Signal[0];
    box->setStyle(&style);
    for (int item : {3, 0}) {
        box->setCurrentIndex(item); // yellow, then not
        for (bool enabled : {true, false}) {
            box->setEnabled(enabled);
            style.Keys.clear();
            box->grab();
            box->grab();
            ASSERT_EQ(style.Keys.size(), 2u) << "item " << item << (enabled ? "" : ", disabled");
            EXPECT_EQ(style.Keys[0], style.Keys[1]) << "item " << item << (enabled ? "" : ", disabled");
        }
    }
    box->setStyle(nullptr);
}

// Pictures of the window for a person to look at (run by hand with
// --gtest_also_run_disabled_tests; QD70_SHOTS names the folder).
TEST_F(TrenderTest, DISABLED_Screenshots)
{
    const QString folder = qEnvironmentVariable("QD70_SHOTS", QStringLiteral("/tmp"));
    window->resize(1280, 800);
    open();
    window->DemoModeClick();
    TDateTime now = Oscil_Now();
    Oscil_Clock() = [&now] { return Oscil_QDateTime(now); };
    for (int i = 0; i < 150; ++i) {
        now += 0.1 * TREND_ONE_SECOND;
        window->DemoTimerTimer();
    }
    window->OSC1->Repaint();
    QApplication::processEvents();
    window->grab().save(folder + QStringLiteral("/trender_demo.png"));
    window->DemoModeClick();
    window->REALVAL->setChecked(true);
    window->REALVALClick();
    window->CursorModeOn1Click();
    window->OSC1->SetCursorIndex(90);
    window->OSC1->Repaint();
    QApplication::processEvents();
    window->grab().save(folder + QStringLiteral("/trender_cursor.png"));
    window->EnterMeasureMode();
    window->OSC1->SetCursorIndex(20);
    window->spbMeasMode_Curs2Click();
    window->OSC1->SetCursorIndex(120);
    window->bibMeasMode_CalcClick();
    window->OSC1->Repaint();
    QApplication::processEvents();
    window->grab().save(folder + QStringLiteral("/trender_measure.png"));
    Oscil_Clock() = [] { return QDateTime::currentDateTime(); };
}

// ---- Under the system locale ----------------------------------------------------------------

// Run by NumberEntriesAcrossLocales under a set system locale, with the
// program's number format taken from it as at start.
using TriggerUnderLocale = qd70test::UnderSystemNumberFormat<TrenderTest>;

TEST_F(TriggerUnderLocale, TheOtherDecimalMarkIsNeverAnotherNumber)
{
    open();
    window->PageControl1->setCurrentWidget(window->SetupPage);
    QApplication::setActiveWindow(window.get());
    const Currency kept = 10 * CURRENCY_ONE;
    for (const bool enter : {false, true}) {
        for (const qd70test::TypedNumber &c : qd70test::TypedNumbers()) {
            SCOPED_TRACE(std::string(enter ? "Enter after " : "left after ") + (c.Typed ? "typed " : "pasted ") + c.Text);
            prompt.Clear();
            TriggerLevel = kept;
            window->TRIGGERLEV->setText(KelShared_FormatCurrency(0, 2, false, kept));
            qd70test::EnterNumber(window->TRIGGERLEV, c);
            EXPECT_EQ(window->TRIGGERLEV->text(), c.InEdit());
            if (enter)
                QTest::keyClick(window->TRIGGERLEV, Qt::Key_Return);
            else
                window->Edge->setFocus();
            const Currency expected = c.IsRefused() ? kept : std::llround(c.Value() * CURRENCY_ONE);
            EXPECT_EQ(TriggerLevel, expected);
            EXPECT_EQ(window->TRIGGERLEV->text(), KelShared_FormatCurrency(0, 2, false, expected));
            EXPECT_EQ(prompt.Texts(), c.IsRefused() ? QStringList{qd70test::RefusedNumberWarning(
                                                          qd70test::LocalNumberText(c.Text))}
                                                    : QStringList{});
        }
    }
}

// What is typed is what is meant under every locale a user may run.
TEST(NumberEntriesAcrossLocales, TheTriggerLevelIsNeverAnotherNumber)
{
    qd70test::ExpectPassesUnderLocales(QStringLiteral("TriggerUnderLocale.*"));
}

} // namespace
