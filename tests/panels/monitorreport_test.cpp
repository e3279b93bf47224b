// The monitor report: what its page says, and the window's report commands
// (export, e-mail) read back with independent tools.
#include "panels/monitorreport.h"

#include "model/appstate.h"
#include "model/edit/keluihelper.h"
#include "panels/monitor.h"
#include "panels/monitorfile.h"
#include "platform/widgets/desktopopen.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/reportcommands.h"
#include "support/reportreaders.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"
#include "support/qstringprint.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Meters count from one, so entry 0 of each list is an empty placeholder. The angle brackets in
// the project name must reach the page as plain characters and not be taken for markup. Meters 3
// and 4 have no node, and the node names are present even while the node column is off.
TMonitorReportData sampleData()
{
    TMonitorReportData d;
    d.ProjectName = QStringLiteral("Pump <3>");
    d.UserName = QStringLiteral("Kim");
    d.Information = {QStringLiteral("Line one"), QStringLiteral("Line two")};
    d.Status = QStringLiteral("ONLINE");
    d.Signal = {QString(), QStringLiteral("Output Frequency"), QStringLiteral("Output Current"),
                QStringLiteral("NOT USED"), QStringLiteral("DC Bus Voltage")};
    d.Value = {QString(), QStringLiteral("30.00  Hz"), QStringLiteral("1.2  A"), QStringLiteral("0.00 "),
               QStringLiteral("311.0  V DC")};
    d.Node = {QString(), QStringLiteral("Node 001"), QStringLiteral("Node 002"), QString(), QString()};
    return d;
}

TEST(MonitorReport, PageHoldsProjectInformationAndTheFourMeters)
{
    TMonitorReportData d = sampleData();
    const TReportLayout single(MonitorReport_Document(d, QDateTime(QDate(2024, 3, 5), QTime(14, 30))));
    ASSERT_EQ(single.PageCount(), 1);
    const QStringList texts = single.PageTexts(0);
    // The bar keeps neighbouring texts apart, so an expected string has to lie within one text of
    // the page and cannot match across two.
    const QString all = texts.join(u'|');
    for (const char *expected : {"Monitor Report", "Project:", "Pump <3>", "User:", "Kim", "ONLINE", "Information",
                                 "Line one", "Line two", "Monitor Signal", "Signal Value", "Signal 1:", "Signal 4:",
                                 "Output Frequency", "30.00  Hz", "311.0  V DC", "KOVA QD70 Link Software", "1/1"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected << " in " << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Network Node"))) << "no node column on a single drive";
    EXPECT_FALSE(all.contains(QStringLiteral("Node 001")));

    // The same data as before: the flag alone brings in the column and the node names.
    d.NetworkNodes = true;
    const QString network = TReportLayout(MonitorReport_Document(d, QDateTime::currentDateTime())).PageTexts(0).join(u'|');
    EXPECT_TRUE(network.contains(QStringLiteral("Network Node")));
    EXPECT_TRUE(network.contains(QStringLiteral("Node 002")));
}

TEST(MonitorReport, StatusAndValueTexts)
{
    EXPECT_EQ(MonitorReport_Status(true, false), QStringLiteral("ONLINE"));
    // Being online wins over the demo flag, which matters only while offline.
    EXPECT_EQ(MonitorReport_Status(true, true), QStringLiteral("ONLINE"));
    EXPECT_EQ(MonitorReport_Status(false, false), QStringLiteral("OFFLINE"));
    EXPECT_EQ(MonitorReport_Status(false, true), QStringLiteral("DEMO MODE"));
    // The format is a global reached by reference, so a copy is kept and written back at the end.
    // The checks between are EXPECT, not ASSERT, because a failed ASSERT would leave the test
    // before the format is restored.
    const KelNumberFormat saved = KelShared_NumberFormat();
    KelShared_NumberFormat().DecimalSeparator = QLatin1Char(',');
    KelShared_NumberFormat().ThousandSeparator = QLatin1Char('.');
    // The text is the number, one space and the unit. A unit that brings its own space therefore
    // stands after two, and an empty unit leaves a trailing space, as in "5 ".
    EXPECT_EQ(MonitorReport_ValueText(1234.567, 2, QStringLiteral(" Hz")), QStringLiteral("1.234,57  Hz"));
    EXPECT_EQ(MonitorReport_ValueText(5, 0, QString()), QStringLiteral("5 "));
    KelShared_NumberFormat() = saved;
}

// Runs the monitor window on a simulated drive model with no link. The save dialog, the desktop
// opener and the temporary folder are globals, so their old values are kept here and put back
// after each test.
class MonitorReportCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        FlashFileNumber = 1070;
        ApplicationReady = true;
        OfflineWindowMode = true;
        ASSERT_TRUE(dir.isValid());
        savedTemp = TempFolder;
        // Files made for an e-mail land in the test's own folder, which is deleted together with
        // the fixture.
        TempFolder = dir.path();
        savedDialogs = Report_Dialogs();
        savedOpener = DesktopOpener();
        // Records the file instead of starting a viewer. The function holds a pointer to this
        // fixture, so TearDown must replace it before the fixture is gone.
        DesktopOpener() = [this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        };
        moni = std::make_unique<TMoni>();
        moni->show();
        // The combo box is set by the signal's tag, looked up from its save id, so the test does
        // not depend on the order of the entries.
        KelUiHelper_CxComboSelectTag(moni->MonSig[1], Monitor_SignalOfSaveId(QStringLiteral("OtpFrq")));
        // The read-out is filled by hand because no drive delivers values; two decimals make 47.5
        // appear as "47.50" in the report.
        moni->Meters[1].ReadOut->SetPrecision(2);
        moni->Meters[1].ReadOut->SetValue(47.5);
        moni->Meters[1].ReadOut->SetUnitsText(QStringLiteral(" Hz"));
    }
    void TearDown() override
    {
        // The window goes first, while the model and the replaced functions it was built with
        // still exist.
        moni.reset();
        Report_Dialogs() = savedDialogs;
        DesktopOpener() = savedOpener;
        TempFolder = savedTemp;
        ApplicationReady = false;
        qd70test::DisposeSimulatedDriveModel();
    }

    // Finds a button by its object name and returns null when there is none, which is why the
    // export test asserts on it before clicking.
    QPushButton *exportButton(const char *name) const
    {
        return moni->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    qd70test::ScriptedPrompt prompt;
    QTemporaryDir dir;
    QString savedTemp;
    TReportDialogs savedDialogs;
    TDesktopOpener savedOpener;
    QStringList opened;
    std::unique_ptr<TMoni> moni;
};

TEST_F(MonitorReportCommands, ExportWritesTheReportUnderTheProposedName)
{
    QString proposed;
    // Stands in for the save dialog: it notes the proposed name but answers with another one, so
    // the test sees both the proposal and that the chosen path is the one written.
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &request) {
        proposed = QFileInfo(request.FileName).fileName();
        return dir.filePath(QStringLiteral("monitor.pdf"));
    };
    ASSERT_NE(exportButton("PDF"), nullptr);
    exportButton("PDF")->click();
    EXPECT_EQ(proposed, QStringLiteral("QD70PROJECT Monitor.pdf"));
    const QString text = qd70test::pdfText(dir.filePath(QStringLiteral("monitor.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Monitor Report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Output Frequency")));
    EXPECT_TRUE(text.contains(QStringLiteral("47.50")));
    EXPECT_TRUE(text.contains(QStringLiteral("OFFLINE")));
    EXPECT_TRUE(opened.isEmpty()) << "a PDF export opens nothing before the first e-mail";
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(MonitorReportCommands, MailHandsTheReportToTheMailProgram)
{
    // Has to exist before the click, so that the mail command reaches the stub, which keeps the
    // arguments it was called with.
    qd70test::MailStub mail;
    moni->CreateMail->click();
    ASSERT_TRUE(mail.Ran());
    const QString file = Report_MailFileName(TempFolder, QStringLiteral("QD70PROJECT Monitor"));
    EXPECT_TRUE(mail.Arguments().join(u' ').contains(file)) << mail.Arguments().join(u' ').toStdString();
    EXPECT_TRUE(qd70test::pdfText(file).contains(QStringLiteral("Monitor Report")));
    // The status text is back at its idle mark and the button can be used again once the mail has
    // been handed over.
    EXPECT_EQ(moni->MAILSTAT->text(), QStringLiteral("-"));
    EXPECT_TRUE(moni->CreateMail->isEnabled());

    // From then on a PDF export of this window opens the file it wrote.
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &) { return dir.filePath("after.pdf"); };
    exportButton("PDF")->click();
    // The list holds this one file alone, so sending the mail opened nothing by itself.
    EXPECT_EQ(opened, QStringList{dir.filePath(QStringLiteral("after.pdf"))});
}

TEST_F(MonitorReportCommands, MailWithoutAMailProgramSaysWhatFailed)
{
    // With false the stub offers no mail program, so the command has to fail.
    qd70test::MailStub mail(false);
    moni->CreateMail->click();
    ASSERT_FALSE(prompt.Records.isEmpty()) << "the failure is reported, not swallowed";
    EXPECT_EQ(moni->MAILSTAT->text(), QStringLiteral("-"));
}

} // namespace
