// The parameter report: the report table per view from a small hand-made
// drive model, the report document, and on the main window with the built-in
// model the eight exports read back by independent readers, print, preview,
// a failed export and the e-mail hand-off.
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/prmreport.h"
#include "appfixture.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/prmrules.h"
#include "platform/widgets/reportcommands.h"
#include "platform/widgets/ribbon.h"
#include "support/driveitems.h"
#include "support/reportreaders.h"
#include "support/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using qd70test::V;

namespace {

// Checks the parameter report in two stages. With a hand-made parameter list, ViewMode and the
// overview's search text decide what goes into the global ReportTable, and PrmReport_Document
// turns that into a document of blocks. On the main window, buttons and commands send that
// document to files, the printer, the preview and the mail program, with the dialogs replaced by
// hooks so nothing waits for a user. The first fixture must publish its overview in
// ParameterOverview before the table is filled; the second needs the form before the drive tables
// are built.
const QString Red = QStringLiteral("<FONT COLOR=\"#FF0000\"><b>%1</b></FONT>");

// ReportTable is indexed by column first and then by row, so a row has to be gathered across the
// columns.
QStringList tableRow(int row)
{
    QStringList cells;
    for (int c = rtcPrm; c <= rtcInfo2; ++c)
        cells << ReportTable[std::size_t(c)][std::size_t(row)];
    return cells;
}

// Report rows count from 1 up to and including ReportRowCount. An empty report gives an empty
// list.
QList<QStringList> tableRows()
{
    QList<QStringList> rows;
    for (int r = 1; r <= ReportRowCount; ++r)
        rows << tableRow(r);
    return rows;
}

// Finds the parameter table by its Breakable mark and not by its place among the blocks. The
// result points into the document, so the document must outlive it; nullptr means there is no such
// table.
const TReportTable *dataTable(const TReportDocument &d)
{
    for (const TReportBlock &block : d.Blocks)
        if (const auto *t = std::get_if<TReportTable>(&block); t && t->Breakable)
            return t;
    return nullptr;
}

// Returns the cell texts as stored, with any markup still in them.
QStringList texts(const TReportRow &row)
{
    QStringList result;
    for (const TReportCell &cell : row)
        result << cell.Text;
    return result;
}

// Five parameters in two groups:
//   00-01 "Acceleration Time"  (a1) program = default
//   00-02 long title           (a1) program 7 "High", default 3 "Low"
//   00-03 "Output Current"     (b1) read-only: never in the report
//   00-04 "Carrier Frequency"  (b1) program = default
//   00-05 "Hidden"             (b1) not applicable
class ReportTableFill : public ::testing::Test
{
protected:
    // The model and version tables of the built-in model; the parameters are the scope's.
    static void SetUpTestSuite()
    {
        // Skipped when parameters are already loaded, so that existing tables are not built a
        // second time.
        if (ParameterCount == 0)
            DriveSize_Initialize();
    }
    void SetUp() override
    {
        ViewMode = 0;
        auto add = [this](const QString &title, char menu, int group, Currency work, Currency deflt,
                          const QString &unit = QString()) -> PRM_REC & {
            // The program value is passed for the drive too, so in these tests the two never
            // differ.
            return items.AddGroupParameter(title, menu, group, work, work, deflt, unit);
        };
        add(QStringLiteral("Acceleration Time"), 'a', 1, V(10), V(10), QStringLiteral("s"));
        // Its title is longer than the report's title column takes, and its list items have the
        // values 3 and 7, so an item's value cannot be mistaken for its position.
        PRM_REC &speed = add(LongTitle, 'a', 1, V(7), V(3));
        speed.EDIT_TYPE = 1;
        qd70test::DriveItemsScope::AddListItem(speed, QStringLiteral("Low"), 3);
        qd70test::DriveItemsScope::AddListItem(speed, QStringLiteral("High"), 7);
        // Its value 7 differs from the default 0, so it would be listed as modified if read-only
        // parameters were not left out.
        add(QStringLiteral("Output Current"), 'b', 2, V(7), V(0), QStringLiteral("A")).MONITOR_ONLY = true;
        add(QStringLiteral("Carrier Frequency"), 'b', 2, V(5), V(5), QStringLiteral("kHz"));
        add(QStringLiteral("Hidden"), 'b', 2, V(1), V(0)).PRM_VISIBLE = false;
        overview = std::make_unique<TParameterOverview>();
        // The report functions are not handed an overview; they reach the search field through
        // this global.
        ParameterOverview = overview.get();
    }
    // The global is cleared before the object is destroyed, so it never points at a deleted
    // overview.
    void TearDown() override
    {
        ParameterOverview = nullptr;
        overview.reset();
        ViewMode = 0;
    }

    // Sets view and search text, then fills ReportTable. Signals are blocked during setText,
    // because a change of the field would start the overview's own search and could replace the
    // ViewMode just set.
    void fill(int view, const QString &search = QString())
    {
        ViewMode = static_cast<std::int16_t>(view);
        overview->SearchEdit->blockSignals(true);
        overview->SearchEdit->setText(search);
        overview->SearchEdit->blockSignals(false);
        Initialize_Print_Overview(0);
    }

    // At 47 characters it is well over the 32 that the report keeps before it adds "...".
    const QString LongTitle = QStringLiteral("Motor Speed Selection for the Second Pump Stage");
    qd70test::DriveItemsScope items;
    std::unique_ptr<TParameterOverview> overview;
};

TEST_F(ReportTableFill, ModifiedAndUnmodifiedRowsUnderTheirGroupHeadings)
{
    // The cut title ends in "Motor Speed Selection for the Se", followed by "..." and the red [M].
    const QString modifiedTitle = LongTitle.left(32) + QStringLiteral("...") + Red.arg(QStringLiteral(" [M]"));
    // An unmodified number starts with a blank where a modified one has the red star, so the
    // numbers stay aligned.
    const QList<QStringList> program{
        {" <b><u>00:Basic</u></b>", "", "", "", "", ""},
        {" 00-01", "Acceleration Time", "10 s", "10 s", "", ""},
        {Red.arg('*') + "00-02", modifiedTitle, "7", "3", "High", ""},
        {" <b><u>01:V/F Control</u></b>", "", "", "", "", ""},
        {" 00-04", "Carrier Frequency", "5 kHz", "5 kHz", "", ""},
    };
    // The program, drive and comparison views list the same rows.
    for (int view : {OVERVIEW_PROGRAM, OVERVIEW_DRIVE, OVERVIEW_COMPARE}) {
        fill(view);
        EXPECT_EQ(tableRows(), program) << "view " << view;
    }
    // Modified: only groups with a modified parameter, no marks, the whole title.
    fill(OVERVIEW_MODIFIED);
    // Group b1 has no heading because 00-04 equals its default. The numbers carry no blank or star
    // here, since a mark would say nothing in a list of modified parameters.
    EXPECT_EQ(tableRows(), (QList<QStringList>{{"<b><u>00:Basic</u></b>", "", "", "", "", ""},
                                              {"00-02", LongTitle, "7", "3", "High", ""}}));
    // The report's variables read the same cells by record.
    EXPECT_EQ(PrmReportGetValue(QStringLiteral("TITLE"), 1), LongTitle);
    // Records count from 0 and table rows from 1, so record 1 is row 2, the parameter below the
    // heading.
    EXPECT_EQ(PrmReportGetValue(QStringLiteral("value2"), 1), QStringLiteral("3"));
    // Record 2 lies past the two rows of this view. The longer program listing had "High" in that
    // place, and this old text must not come back.
    EXPECT_EQ(PrmReportGetValue(QStringLiteral("info"), 2), QString());
}

TEST_F(ReportTableFill, SearchMatchesProgramOrDefaultTextInAnyCase)
{
    struct Case
    {
        const char *search;
        QStringList numbers;
    };
    // Matches keep their blank or red star, as in the program view. "7" is found in the program
    // value of 00-02 and "3" in its default.
    const Case cases[] = {
        {"", {" 00-01", Red.arg('*') + "00-02", " 00-04"}},
        {"carrier", {" 00-04"}},
        {"second PUMP", {Red.arg('*') + "00-02"}},
        {"7", {Red.arg('*') + "00-02"}},
        {"3", {Red.arg('*') + "00-02"}}, // only the default's text holds it
        {"output current", {}},             // read-only parameters are never listed
        {"nothing like it", {}},
    };
    for (const Case &c : cases) {
        fill(OVERVIEW_SEARCH, QString::fromUtf8(c.search));
        QStringList numbers;
        // Group headings are told by their underline tag and left out, so that just the parameter
        // numbers are compared.
        for (const QStringList &row : tableRows())
            if (!row[0].contains(QLatin1String("<u>")))
                numbers << row[0];
        EXPECT_EQ(numbers, c.numbers) << c.search;
    }
}

TEST_F(ReportTableFill, TitleAndColumnsFollowTheView)
{
    struct Case
    {
        int view;
        const char *title;
        QStringList header;
        bool compareLabels;
    };
    // The comparison has one column more than the program report, for the setting information of
    // the drive; the other views here leave out the default.
    const Case cases[] = {
        {OVERVIEW_PROGRAM, "Parameter Settings Report (Program)", {"Parameter", "Value", "Default Setting", "Information"}, false},
        {OVERVIEW_DRIVE, "Parameters Settings (Drive)", {"Parameter", "Value", "Information"}, false},
        {OVERVIEW_COMPARE, "Parameters Comparison",
         {"Parameter", "Value", "Default Setting", "Information", "QD70\rSetting Info"}, true},
        {OVERVIEW_MODIFIED, "Modified Parameters", {"Parameter", "Value", "Information"}, false},
        {OVERVIEW_SEARCH, "Parameter Settings - Search (Program)", {"Parameter", "Value", "Information"}, false},
    };
    // The angle brackets would be taken for a tag if the name went into the report's markup
    // unescaped.
    ProjectName = QStringLiteral("Pump <3>");
    for (const Case &c : cases) {
        ViewMode = static_cast<std::int16_t>(c.view);
        // Building the document also refills the report table for the current view, so no separate
        // fill is needed.
        const TReportDocument d = PrmReport_Document();
        EXPECT_EQ(d.Title, QString::fromUtf8(c.title));
        const TReportTable *table = dataTable(d);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(texts(table->Header), c.header) << c.title;
        // Every parameter row has a cell per column; headings span the row.
        for (const TReportRow &row : table->Rows) {
            // A row with one cell is a group heading, and its span must equal the number of
            // columns.
            if (row.size() == 1) {
                EXPECT_EQ(row[0].Span, int(table->Widths.size()));
            } else {
                EXPECT_EQ(row.size(), table->Widths.size()) << c.title;
            }
        }
        // The drive block: the comparison has its labels and empty fields.
        const TReportTable &drive = std::get<TReportTable>(d.Blocks.front());
        EXPECT_EQ(texts(drive.Header).contains(QStringLiteral("Compare to:")), c.compareLabels);
        const QString model = drive.Rows[0][1].Text;
        // The model field is empty exactly in the comparison, which leaves the drive block blank,
        // and filled in the other views.
        EXPECT_EQ(model.isEmpty(), c.compareLabels) << c.title;
        // Texts of the project are shown as typed.
        const TReportTable &project = std::get<TReportTable>(d.Blocks[1]);
        // Compared after the markup is resolved, so the brackets must have survived as text.
        EXPECT_EQ(Report_PlainText(project.Rows[0][1].Text), QStringLiteral("Pump <3>"));
    }
    // The project name is a global and would show up in the reports of later tests.
    ProjectName.clear();
}

TEST_F(ReportTableFill, EmptyReportStillHasItsTitleBand)
{
    for (int n = 1; n <= ParameterCount; ++n) {
        PRM_REC *rec = Prm_Item(ParameterList, n);
        // Copying column 0 over the default column leaves no parameter that differs from its
        // default, so the modified view has nothing to list.
        rec->Value_Index[COL_DEFAULT] = rec->Value_Index[0];
    }
    ViewMode = OVERVIEW_MODIFIED;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.pdf"));
    ASSERT_TRUE(Report_Export(PrmReport_Document(), TReportFormat::Pdf, file).Ok);
    // The row count is read after the export, because building the document is what fills the
    // table.
    EXPECT_EQ(ReportRowCount, 0);
    EXPECT_EQ(qd70test::pdfPages(file), 1);
    const QString text = qd70test::pdfText(file);
    // The drive and project labels and the column headings must be there even without a single
    // parameter row.
    for (const char *expected : {"Modified Parameters", "Program (QD70 Selected / Connected):", "Series:",
                                 "Firmware Version:", "Project:", "User:", "Information", "Parameter", "Value"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The fixture's parameter numbers all begin with 00-0, so this text would betray a listed
    // parameter.
    EXPECT_FALSE(text.contains(QStringLiteral("00-0")));
}

TEST_F(ReportTableFill, TableNeverWritesBeyondItsRows)
{
    // As many parameters as a model may have, in groups of five: with their
    // headings more rows than the table holds.
    while (ParameterCount < MAX_PARAMETERS) {
        // Read before the new parameter is added, so it is the count so far and also numbers the
        // title.
        const int i = ParameterCount;
        PRM_REC &rec = items.AddParameter(0, V(1), 0, V(100), QString(), QStringLiteral("Extra %1").arg(i));
        rec.Menu = QLatin1Char('c');
        rec.Menu_Sub = QLatin1Char('1');
        // Integer division puts five neighbours into one group: 5 to 9 give 11, 10 to 14 give 12.
        // The change of group is what adds a heading for every five parameters.
        rec.intTreeMainIndex = 10 + i / 5;
    }
    fill(OVERVIEW_PROGRAM);
    // The table must be filled right up to its limit, with the rest counted in ReportRowsLeftOut.
    EXPECT_EQ(ReportRowCount, REPORT_TABLE_ROWS);
    EXPECT_GT(ReportRowsLeftOut, 0);
    // The last row is a parameter, not a heading left without one.
    EXPECT_FALSE(tableRow(REPORT_TABLE_ROWS)[1].isEmpty());
    const TReportDocument d = PrmReport_Document();
    // The note about the missing rows is the last block of the document, and it must state their
    // number.
    const auto *note = std::get_if<TReportText>(&d.Blocks.back());
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->Text.contains(QString::number(ReportRowsLeftOut)));
}

// ---- On the main window, with the built-in drive model ------------------------------------------

class ParameterReportWindow : public qd70test::AppOptionsTest
{
protected:
    // The base fixture and the state reset come first, then the serial setup and the form. The
    // drive tables are built last, because the rebuild refreshes a form that must already exist
    // and be ready.
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        qd70test::resetMainWindowState();
        CommandLineFile.clear();
        WelcomePending = false;
        ASSERT_TRUE(dir.isValid());
        // The dialog hooks are global. They are kept here because the one set below captures this
        // fixture and must not stay in place after the test.
        saved = Report_Dialogs();
        setup = std::make_unique<TSerialSetup>();
        form = std::make_unique<TMainForm>();
        ApplicationReady = true;
        DriveSize_BuildDriveTables(1);
        ASSERT_NE(ParameterReport, nullptr);
        // Answers for the save dialog: it keeps the request for later checks and returns a path in
        // the temporary folder, or an empty name when the test has set no answer.
        Report_Dialogs().SaveFile = [this](QWidget *, const TReportSaveRequest &request) {
            asked = request;
            return answer.isEmpty() ? QString() : dir.filePath(answer);
        };
    }
    // Undoes the setup in reverse: hooks, form, serial setup, then the tables, with the base
    // fixture last.
    void TearDown() override
    {
        Report_Dialogs() = saved;
        form.reset();
        setup.reset();
        ApplicationReady = false;
        qd70test::clearMainWindowTables();
        AppOptionsTest::TearDown();
    }

    // A short title of a listed parameter that fits on one line of its cell.
    static QString knownTitle()
    {
        for (int n = 1; n <= ParameterCount; ++n) {
            const PRM_REC *rec = Prm_Item(ParameterList, n);
            // Read-only parameters are skipped because the report never lists them. Twenty
            // characters stay below the point where titles are cut, and an & could be written
            // differently in a markup format.
            if (rec && !rec->MONITOR_ONLY && Prm_IsApplicable(ParameterList, n, ControlMode, 2)
                && rec->Title.size() >= 10 && rec->Title.size() <= 20 && !rec->Title.contains(u'&'))
                return rec->Title;
        }
        // An empty result means that no parameter qualifies; the caller has to check for it.
        return {};
    }
    // Looks the button up by its object name, which for the export buttons is the caption of the
    // format. The result is null when there is no such button.
    QPushButton *panelButton(const QString &name) const
    {
        return ParameterReport->findChild<QPushButton *>(name);
    }

    qd70test::ScriptedPrompt prompt;
    QTemporaryDir dir;
    TReportDialogs saved;
    TReportSaveRequest asked;
    QString answer;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ParameterReportWindow, EachExportFormatIsReadBackByAnIndependentReader)
{
    const QString title = knownTitle();
    ASSERT_FALSE(title.isEmpty());
    form->RunCommand(QStringLiteral("ExportClick"));
    EXPECT_EQ(form->MainPageControl->currentIndex(), 1);
    EXPECT_TRUE(ParameterReport->isVisibleTo(form.get()));
    EXPECT_EQ(ParameterReport->CurrentPage(), int(TParameterReport::ExportPage));
    // The page count comes from the layout of the same document, and the exported files are
    // measured against it.
    const int pages = TReportLayout(PrmReport_Document()).PageCount();
    // With a single page, the checks for several pages below would prove nothing.
    ASSERT_GE(pages, 2) << "the full report runs over several pages";
    const QString reportTitle = QStringLiteral("Parameter Settings Report (Program)");
    // US Letter at 150 dots per inch: 8.5 inches give 1275 pixels and 11 inches give 1650.
    const QSize letter(1275, 1650);

    for (const TReportFormat format : ReportFormats) {
        const TReportFormatInfo info = Report_FormatInfo(format);
        answer = QStringLiteral("export.") + info.Extension;
        QPushButton *button = panelButton(info.Caption);
        ASSERT_NE(button, nullptr) << info.Caption.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        // This is the name the dialog proposes, not the file written: the hook answers with
        // "export." and the extension.
        EXPECT_EQ(QFileInfo(asked.FileName).fileName(), QStringLiteral("QD70PROJECT Parameters.") + info.Extension);
        const QString file = dir.filePath(answer);
        SCOPED_TRACE(info.Caption.toStdString());
        switch (format) {
        case TReportFormat::Pdf: {
            EXPECT_EQ(qd70test::pdfPages(file), pages);
            const QString text = qd70test::pdfText(file);
            EXPECT_TRUE(text.contains(reportTitle));
            EXPECT_TRUE(text.contains(title)) << title.toStdString();
            break;
        }
        case TReportFormat::Rtf: {
            const QString text = qd70test::rtfText(file);
            EXPECT_TRUE(text.contains(reportTitle));
            EXPECT_TRUE(text.contains(title));
            break;
        }
        case TReportFormat::Xls: {
            const QMap<QString, QString> cells = qd70test::xlsxCells(file);
            EXPECT_EQ(cells.value(QStringLiteral("A1")), reportTitle);
            // The title in the title column, beside its number.
            QString ref;
            // The map is keyed by cell reference, so the cell holding the title has to be searched
            // for by value.
            for (auto it = cells.cbegin(); it != cells.cend(); ++it)
                if (it.value() == title)
                    ref = it.key();
            ASSERT_TRUE(ref.startsWith(u'B')) << ref.toStdString();
            // Swaps the column letter and keeps the row, so B7 leads to A7, where a number such as
            // 00-01 must stand.
            EXPECT_TRUE(cells.value(u'A' + ref.mid(1)).contains(u'-'));
            break;
        }
        case TReportFormat::Html: {
            const qd70test::HtmlContent html = qd70test::htmlContent(file);
            ASSERT_TRUE(html.Ok);
            EXPECT_TRUE(html.Text.contains(reportTitle));
            EXPECT_TRUE(html.Text.contains(title));
            break;
        }
        case TReportFormat::Tiff: {
            QImageReader reader(file);
            // TIFF holds the whole report as pages of one file.
            EXPECT_EQ(reader.imageCount(), pages);
            EXPECT_EQ(reader.size(), letter);
            break;
        }
        case TReportFormat::Jpeg:
        case TReportFormat::Gif:
        case TReportFormat::Bmp: {
            // These formats get one file per page, and Report_OutputFiles works out the names from
            // the chosen one.
            const QStringList files = Report_OutputFiles(format, file, pages);
            ASSERT_EQ(files.size(), pages);
            for (const QString &page : files) {
                QImageReader reader(page);
                EXPECT_TRUE(reader.canRead()) << page.toStdString();
                EXPECT_EQ(reader.size(), letter);
            }
            break;
        }
        }
    }
    // A successful export shows no message, in any of the formats.
    EXPECT_TRUE(prompt.Records.isEmpty()) << prompt.Texts().join(u'\n').toStdString();
}

TEST_F(ParameterReportWindow, ExportToAFolderThatCannotBeWrittenSaysSo)
{
    // A plain file takes the place of the folder. No file can be created below it, whatever rights
    // the user running the test has.
    QFile blocker(dir.filePath(QStringLiteral("plainfile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer = QStringLiteral("plainfile/report.rtf");
    ParameterReport->RTFClick();
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Error);
    EXPECT_TRUE(prompt.Records[0].Text.startsWith(QStringLiteral("An error occurred during export of the report !")));
    // The message has to name the file, so that the user knows which export failed.
    EXPECT_TRUE(prompt.Records[0].Text.contains(QStringLiteral("report.rtf")));
}

TEST_F(ParameterReportWindow, MailHandsThePdfFromThePrivateFolderToTheMailProgram)
{
    // Stands in for the mail program and records its arguments, so it must stay alive until the
    // last click has been checked.
    const qd70test::MailStub mail;
    const QString file = QDir(TempFolder).filePath(QStringLiteral("QD70PROJECT Parameters.pdf"));
    // Removes a copy left by an earlier run, so that the PDF read below must have been written by
    // this click.
    QFile::remove(file);
    QToolButton *ribbonMail = form->RibbonMenu->FindCommand(QStringLiteral("E-mail"));
    ASSERT_NE(ribbonMail, nullptr);
    form->show();
    EXPECT_TRUE(ribbonMail->isEnabled());
    QTest::mouseClick(ribbonMail, Qt::LeftButton);
    // The address and subject fields are empty, so their options are left out altogether and not
    // passed with empty values.
    EXPECT_EQ(mail.Arguments(), (QStringList{"--utf8", "--attach", file}));
    EXPECT_TRUE(qd70test::pdfText(file).contains(QStringLiteral("Parameter Settings Report (Program)")));
    EXPECT_EQ(ParameterReport->CurrentPage(), int(TParameterReport::MailPage));
    EXPECT_EQ(ParameterReport->MAILSTAT->text(), QStringLiteral("-"));
    EXPECT_TRUE(ParameterReport->CreateMail->isEnabled());
    EXPECT_TRUE(prompt.Records.isEmpty()) << prompt.Texts().join(u'\n').toStdString();

    // What the page's fields hold goes into the new message.
    ParameterReport->EmailTo->setText(QStringLiteral("service@example.org"));
    ParameterReport->EmailSubject->setText(QStringLiteral("Drive settings"));
    QTest::mouseClick(ParameterReport->CreateMail, Qt::LeftButton);
    // Now both options appear, with the same PDF attached; the order of the arguments is part of
    // the check.
    EXPECT_EQ(mail.Arguments(), (QStringList{"--utf8", "--subject", "Drive settings", "--attach", file, "--to",
                                             "service@example.org"}));
}

TEST_F(ParameterReportWindow, PrintPreviewAndPanelCommands)
{
    // "&Preview" on the parameter page paints every page of the report.
    const QString previewed = dir.filePath(QStringLiteral("preview.pdf"));
    int previews = 0;
    // Replaces the preview window: the paint function gets a printer that writes a PDF, so the
    // painted pages can be counted.
    Report_Dialogs().Preview = [&](QPrinter &printer, QWidget *, const std::function<void(QPrinter *)> &paint) {
        ++previews;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(previewed);
        paint(&printer);
    };
    QPushButton *preview = ParameterOverview->findChild<QPushButton *>(QStringLiteral("Preview_report"));
    ASSERT_NE(preview, nullptr);
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(qd70test::pdfPages(previewed), TReportLayout(PrmReport_Document()).PageCount());

    // "&Print" on the page and "Print" of the backstage view print the report.
    int prints = 0;
    // Returning true means the user accepted the print dialog. The counter in the file name gives
    // each job its own file, so the second cannot overwrite the first.
    Report_Dialogs().PrintSetup = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed-%1.pdf").arg(++prints)));
        return true;
    };
    QTest::mouseClick(ParameterOverview->findChild<QPushButton *>(QStringLiteral("print_report")), Qt::LeftButton);
    form->RunCommand(QStringLiteral("PrintClick"));
    EXPECT_EQ(prints, 2);
    // Both ways of printing must produce the report, so the two files are read separately.
    for (int i = 1; i <= 2; ++i)
        EXPECT_TRUE(qd70test::pdfText(dir.filePath(QStringLiteral("printed-%1.pdf").arg(i)))
                        .contains(QStringLiteral("Parameter Settings Report (Program)")));
    EXPECT_TRUE(prompt.Records.isEmpty()) << prompt.Texts().join(u'\n').toStdString();

    // "&Export" opens the panel's export page; "Close" hides it; the welcome
    // page and a cleared overview put it back to its first page and hide it.
    QTest::mouseClick(ParameterOverview->findChild<QPushButton *>(QStringLiteral("btnExport")), Qt::LeftButton);
    EXPECT_TRUE(ParameterReport->isVisibleTo(form.get()));
    EXPECT_EQ(ParameterReport->height(), 80);
    // The button is looked up in the page now on show, so that the click goes to the visible
    // "Close".
    QTest::mouseClick(ParameterReport->ReportSelection->currentWidget()->findChild<QPushButton *>(QStringLiteral("cxButton1")),
                      Qt::LeftButton);
    EXPECT_FALSE(ParameterReport->isVisibleTo(form.get()));
    // Opens the export page again, since the panel was just closed and the next step must have
    // something to reset.
    form->RunCommand(QStringLiteral("ExportClick"));
    form->ShowWelcomeScreen();
    EXPECT_EQ(ParameterReport->CurrentPage(), int(TParameterReport::OverviewPage));
    ParameterOverview->Clear_drive_setting_overview();
    // The panel must be hidden together with the cleared overview, as seen from the main form.
    EXPECT_FALSE(ParameterReport->isVisibleTo(form.get()));
}

} // namespace
