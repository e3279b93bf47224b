// The keypad and status windows as a user drives them, offscreen, against
// the drive simulator.
#include "panels/keypad.h"
#include "panels/statfault.h"

#include "model/appstate.h"
#include "panelfixture.h"
#include "panels/turntaking.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/reportcommands.h"
#include "support/waituntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using qd70test::PanelLinkTest;

namespace {

class WindowTest : public PanelLinkTest
{
protected:
    void SetUp() override
    {
        PanelLinkTest::SetUp();
        OfflineWindowMode = false;
        Prg_L16 = Prg_L17 = Prg_L18 = Prg_L19 = Prg_L23 = false;
        Prg_L21 = false;
        KeypadState = TKeypadState{};
    }
    void TearDown() override
    {
        StatusLoopRunning = false;
        KeypadOpen = false;
        BusToken = 1;
        PanelLinkTest::TearDown();
    }
};

// Stops the status loop once the window shows what the drive reported.
void stopWhen(TStatFault &window, const std::function<bool()> &done)
{
    auto *timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, done, timer] {
        if (done() || !StatusLoopRunning) {
            window.STOPBClick();
            timer->deleteLater();
        }
    });
    timer->start(20);
    QTimer::singleShot(10000, &window, [&window] { window.STOPBClick(); });
}

} // namespace

TEST_F(WindowTest, StatusShowsATrippedDriveAndStopsOnRequest)
{
    StartDrive({"--trip", "2"});
    QFile::remove(EventLog_WritePath());
    TStatFault window;
    window.show();
    window.FormShow();
    EXPECT_TRUE(QFile::exists(EventLog_WritePath())); // a new event log on the first show
    EXPECT_EQ(window.StatusPanel2->text(),
              " STATUS: OFF (Click start button to activate real-time status and diagnostics)");
    stopWhen(window, [&] { return window.ERRLED->Active(); });
    window.StartStatClick();
    EXPECT_TRUE(window.FAULT->Active());
    EXPECT_FALSE(window.READY->Active());
    EXPECT_TRUE(window.STOP->Active());
    EXPECT_TRUE(window.ERRLED->Active());
    EXPECT_EQ(window.FLTCODE->text(), "OC - Over current at stop");
    EXPECT_TRUE(window.S[2]->Active());
    EXPECT_FALSE(StatusLoopRunning);
    EXPECT_TRUE(window.StartB1->isEnabled());
    EXPECT_FALSE(window.StopB1->isEnabled());
    EXPECT_TRUE(prompt.Records.isEmpty());
    const TReportDocument report = window.BuildReport();
    EXPECT_EQ(report.Title, "Status Report");
    window.close();
}

TEST_F(WindowTest, StatusSaysWhenItsEventLogCannotBeSavedAtClose)
{
    QFile::remove(EventLog_WritePath());
    TStatFault window;
    window.show();
    window.FormShow();
    ASSERT_TRUE(QFile::exists(EventLog_WritePath()));
    // A folder in the log's place: the save at close cannot replace it.
    ASSERT_TRUE(QFile::remove(EventLog_WritePath()));
    ASSERT_TRUE(QDir().mkdir(EventLog_WritePath()));
    window.close();
    const QString text = prompt.Texts().value(0);
    EXPECT_TRUE(text.startsWith("The event log ")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(" The previous file was kept.")) << qPrintable(text);
    EXPECT_TRUE(QFileInfo(EventLog_WritePath()).isDir());
    QDir(EventLog_WritePath()).removeRecursively();
}

TEST_F(WindowTest, StatusSaysWhenItsEventLogIsNoLogItCanUseAndKeepsIt)
{
    // A log with a line longer than any log line: refused with a message at
    // the show, and not written at close.
    const QByteArray bytes = "QD70 Event Log\r\n" + QByteArray(EventLogMaxLine + 1, 'x') + "\r\n";
    {
        QFile file(EventLog_WritePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    TStatFault window;
    window.show();
    window.FormShow();
    const QString text = prompt.Texts().value(0);
    EXPECT_TRUE(text.startsWith("The event log was not loaded. Line 2 of ")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(" The file is kept as it is.")) << qPrintable(text);
    window.close();
    EXPECT_EQ(prompt.Texts().size(), 1);
    QFile file(EventLog_WritePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    QFile::remove(EventLog_WritePath());
}

TEST_F(WindowTest, StatusEndsWithAWarningWhenTheDriveStopsAnswering)
{
    StartDrive({"--silent", "1"});
    setup->Close_Communications();
    setup->Response_Delay_Ip->setText(QStringLiteral("5"));
    setup->open_communications();
    TStatFault window;
    window.show();
    window.FormShow();
    QTimer::singleShot(10000, &window, [&window] { window.STOPBClick(); });
    window.StartStatClick();
    EXPECT_EQ(prompt.Texts(), QStringList{"Communication failed no Status Report Available"});
    EXPECT_EQ(prompt.Beeps, 1);
    EXPECT_FALSE(StatusLoopRunning);
    EXPECT_TRUE(window.StartB1->isEnabled());
    window.close();
}

TEST_F(WindowTest, StatusOfflineOffersOnlyTheDemo)
{
    TStatFault window;
    OfflineWindowMode = true;
    window.show();
    window.FormShow();
    window.StartStatClick();
    EXPECT_EQ(prompt.Texts(), QStringList{StatusOfflineMessage});
    window.DemoModeClick();
    EXPECT_TRUE(window.DemoRunning());
    window.Timer1Timer();
    EXPECT_EQ(window.StatusPanel2->text(), " STATUS: DEMO RUNNING");
    EXPECT_EQ(window.StatusPanel1->text(), "OFFLINE");
    window.DemoTimerTimer();
    EXPECT_TRUE(window.READY->Active()); // the demo's ready signal
    EXPECT_FALSE(window.U[1]->text().isEmpty());
    window.DemoModeClick();
    EXPECT_FALSE(window.DemoRunning());
    window.close();
}

TEST_F(WindowTest, KeypadOpenedOfflineOnlyAnswers)
{
    TOperatorPanel keypad;
    OfflineWindowMode = true;
    keypad.show();
    EXPECT_FALSE(KeypadOpen);
    EXPECT_FALSE(keypad.Timer1->isActive());
    EXPECT_EQ(keypad.windowTitle(), "QD70 Keypad : OFFLINE");
    keypad.RUN1->click();
    keypad.RESET1->click();
    EXPECT_EQ(prompt.Texts(), (QStringList{"RUN/STOP Command is only available ONLINE!",
                                           "RESET Command is only available ONLINE!"}));
    EXPECT_FALSE(keypad.On1->isEnabled());
    // A knob turned by hand offline goes back to 0, the picture as well as the reference.
    const QPoint centre = keypad.FKNOB->rect().center();
    QTest::mousePress(keypad.FKNOB, Qt::LeftButton, {}, centre + QPoint(0, -40));
    QTest::mouseMove(keypad.FKNOB, centre + QPoint(40, 0));
    EXPECT_GT(keypad.FKNOB->Position(), 0.0);
    QTest::mouseRelease(keypad.FKNOB, Qt::LeftButton, {}, centre + QPoint(40, 0));
    EXPECT_EQ(keypad.FKNOB->Position(), 0.0);
    EXPECT_EQ(keypad.REF1->text(), Keypad_ReferenceOfKnob(0, KeypadState.MaxFrequency));
    keypad.close();
}

TEST_F(WindowTest, KeypadTakesControlRunsTheDriveAndGivesTheTokenBackOnClose)
{
    StartDrive();
    TOperatorPanel keypad;
    keypad.show();
    EXPECT_TRUE(KeypadOpen);
    EXPECT_EQ(keypad.windowTitle(), "QD70 Keypad : ONLINE");
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.Face().MonitorLines[0].endsWith(" Hz"); }));
    EXPECT_FALSE(keypad.CSEQ->Active());
    keypad.On1->click();
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.CSEQ->Active() && keypad.CREF->Active(); }));
    EXPECT_TRUE(keypad.Off1->isEnabled());
    keypad.RUN1->click();
    EXPECT_TRUE(qd70test::WaitUntil([&] { return keypad.RUNLED->Active(); }));
    EXPECT_TRUE(prompt.Records.isEmpty());
    BusToken = 2;
    keypad.close();
    EXPECT_FALSE(KeypadOpen);
    EXPECT_EQ(BusToken, 1);
    EXPECT_FALSE(keypad.Timer1->isActive());
}

TEST_F(WindowTest, KeypadReferenceEntryTakesOnlyNumberCharacters)
{
    TOperatorPanel keypad;
    OfflineWindowMode = true;
    keypad.show();
    keypad.REF1->clear();
    keypad.REF1->setFocus();
    const QChar point = QLocale().decimalPoint().at(0);
    QTest::keyClicks(keypad.REF1, QStringLiteral("12a") + (point == u'.' ? u',' : u'.') + QStringLiteral("5"));
    EXPECT_EQ(keypad.REF1->text(), "125");
    QTest::keyClicks(keypad.REF1, QString(point) + "3");
    EXPECT_EQ(keypad.REF1->text(), QStringLiteral("125") + point + "3");
    keypad.close();
}

TEST_F(WindowTest, StatusReportExportFailureIsReported)
{
    TStatFault window;
    OfflineWindowMode = true;
    window.show();
    window.FormShow();
    TReportDialogs saved = Report_Dialogs();
    QTemporaryDir dir;
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &request) {
        EXPECT_TRUE(request.FileName.endsWith("QD70PROJECT Status.pdf")) << request.FileName.toStdString();
        return dir.filePath("missing/folder/report.pdf");
    };
    window.ExportClick(TReportFormat::Pdf);
    Report_Dialogs() = saved;
    ASSERT_FALSE(prompt.Texts().isEmpty());
    EXPECT_TRUE(prompt.Texts().last().contains(Report_ExportErrorText)) << prompt.Texts().last().toStdString();
    window.close();
}
