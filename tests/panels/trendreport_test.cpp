// The trend report: what its document holds for the window's state, the
// chart picture, and failures reported rather than swallowed.
#include "trendfixture.h"

#include "panels/trendreport.h"
#include "panels/userinfo2.h"

#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>

using namespace trendtest;

namespace {

// A window that draws its chart as a plain picture and may be in cursor mode.
class ReportHost : public TTrendHost
{
public:
    // The picture takes the size it is asked for, so the 750 by 275 checked later is the report's
    // own request, not a size fixed here.
    QImage ChartPicture(const QSize &size) const override
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        return image;
    }
    bool ChartInCursorMode() const override { return CursorMode; }
    QString ValueLabel(int slot) const override { return QStringLiteral("%1: %2.00 Hz").arg(slot).arg(slot * 10); }
    // Texts are appended, not replaced, so a test can check their order as well as the last one.
    void SetMailStatus(const QString &text) override { MailStatus << text; }

    bool CursorMode = false;
    QStringList MailStatus;
};

// Throws std::bad_variant_access when the block is not a table. The index itself is not checked,
// which is why the block count is asserted before the first use.
const TReportTable &table(const TReportDocument &document, int index)
{
    return std::get<TReportTable>(document.Blocks[static_cast<std::size_t>(index)]);
}

// Gives one entry per row. A row too short for column c yields an empty string, so a missing cell
// shows up as a failed comparison instead of a read past the end.
QStringList column(const TReportTable &t, int c)
{
    QStringList out;
    for (const TReportRow &row : t.Rows)
        out << (c < static_cast<int>(row.size()) ? Report_PlainText(row[static_cast<std::size_t>(c)].Text) : QString());
    return out;
}

class TrendReportTest : public TrendTest
{
protected:
    void SetUp() override
    {
        TrendTest::SetUp();
        // Replaces the host for these tests. The slots are then copied from the fixture's host,
        // and only slot 1 is given a signal and a node name here.
        Oscil_InstallHost(&report);
        report.Slots = host.Slots;
        report.Slots[1].SignalText = QStringLiteral("Output Frequency");
        report.Slots[1].NodeText = QStringLiteral("Node 003");
        // The angle brackets are deliberate: a name taken as markup would not come back from
        // Report_PlainText as "Pump <7>".
        ProjectName = QStringLiteral("Pump <7>");
        UserName = QStringLiteral("Ann");
    }
    void TearDown() override
    {
        ProjectName.clear();
        UserName.clear();
        TrendReport_InformationText() = savedInformation;
        TrendTest::TearDown();
    }

    ReportHost report;
    // Read when the fixture is constructed, thus before SetUp and the test body, so TearDown can
    // put back what was there before a dialog could change it.
    std::function<QString()> savedInformation = TrendReport_InformationText();
};

TEST_F(TrendReportTest, TheDocumentFollowsTheWindow)
{
    // The report information is what the "Report Information" dialog holds.
    TUserInformation2 information;
    information.USERBLOCK->setPlainText(QStringLiteral("Run 4\nafter service"));
    TUserInformation2 *const savedDialog = UserInformation2;
    // The global points at this local dialog only while the document is built, then gets its
    // former value back.
    UserInformation2 = &information;
    TReportDocument document = TrendReport_Document();
    UserInformation2 = savedDialog;
    ASSERT_EQ(document.Blocks.size(), 4u);
    EXPECT_EQ(column(table(document, 0), 1), (QStringList{"Pump <7>", "Ann", "OFFLINE"}));
    const TReportTable &signalTable = table(document, 1);
    EXPECT_EQ(signalTable.Widths.size(), 2u); // one drive, no cursor: no node and no cursor column
    EXPECT_EQ(column(signalTable, 1),
              (QStringList{"Output Frequency", "NOT USED", "NOT USED", "NOT USED", "NOT USED", "NOT USED"}));
    EXPECT_EQ(signalTable.Rows[0][0].Swatch, QColor(Qt::red));
    EXPECT_EQ(signalTable.Rows[5][0].Swatch, QColor(Qt::cyan));
    const TReportPicture &picture = std::get<TReportPicture>(document.Blocks[2]);
    EXPECT_EQ(picture.Image.size(), QSize(750, 275));
    // The chart is also written to a file. A missing or unreadable image loads as a null QImage of
    // size 0 by 0, so the size check covers that too.
    EXPECT_EQ(QImage(path(QStringLiteral("TRDCHART.PNG"))).size(), QSize(750, 275));
    EXPECT_EQ(Report_PlainText(std::get<TReportText>(document.Blocks[3]).Text), QStringLiteral("Run 4\nafter service\n"));

    report.MultiDrop = true;
    report.CursorMode = true;
    Online = true;
    // The assignment replaces the blocks that signalTable and picture refer to, so the tables are
    // fetched anew below. With the node column at index 2, the cursor values move to 3; slot 1
    // reads 1 * 10, "1: 10.00 Hz".
    document = TrendReport_Document();
    EXPECT_EQ(column(table(document, 0), 1).last(), QStringLiteral("ONLINE"));
    EXPECT_EQ(column(table(document, 1), 2).first(), QStringLiteral("Node 003"));
    EXPECT_EQ(column(table(document, 1), 3).first(), QStringLiteral("1: 10.00 Hz"));
    Online = false;
    TrendDemoActive = true;
    TrenderActive = true;
    EXPECT_EQ(TrendReport_StatusText(), QStringLiteral("DEMO MODE"));
    TrenderActive = false;
}

TEST_F(TrendReportTest, AFailedExportIsReported)
{
    const TReportDialogs saved = Report_Dialogs();
    Report_Dialogs().SaveFile = [this](QWidget *, const TReportSaveRequest &request) {
        EXPECT_TRUE(request.FileName.endsWith(QStringLiteral("QD70PROJECT Trend.pdf")));
        return path(QStringLiteral("no/such/folder/Trend.pdf"));
    };
    EXPECT_FALSE(TrendReport_Export(TReportFormat::Pdf, nullptr));
    // Restored before the ASSERT below, which would leave the test early and keep the replaced
    // dialog for later tests.
    Report_Dialogs() = saved;
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Error);
    EXPECT_TRUE(prompt.Texts()[0].startsWith(Report_ExportErrorText));
}

TEST_F(TrendReportTest, MailingShowsItsStatusAndHandsThePdfOver)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    const bool ok = TrendReport_Mail();
    qputenv("PATH", oldPath);
    EXPECT_TRUE(ok) << qPrintable(prompt.Texts().join(u'|'));
    EXPECT_EQ(report.MailStatus, (QStringList{"Opening e-mail client...", "-"}));
    // QFileInfo gives size 0 for a missing file, so this proves the PDF exists and has content.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("QD70PROJECT Trend.pdf"))).size() > 0);
}

} // namespace
