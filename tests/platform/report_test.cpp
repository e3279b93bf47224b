/*
 * Tests the way of a report from document to output: sampleDocument builds a TReportDocument,
 * TReportLayout splits it into pages, Report_Export writes it in a chosen format, and the commands
 * add dialogs, printing and mail. Page counts taken from TReportLayout serve as the expected value
 * for PDF, picture files and print. The command tests replace the shared hooks in Report_Dialogs
 * and look at the messages caught by ScriptedPrompt; their fixture restores the hooks afterwards.
 * Failure tests check the message as well as what is left on disk.
 */
#include "platform/widgets/reportcommands.h"
#include "support/filedialogdriver.h"
#include "support/fullfolder.h"
#include "support/permissionbits.h"
#include "support/reportreaders.h"
#include "support/scriptedprompt.h"
#include "support/systemlocale.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace qd70test;

// gtest calls this to show a run when a comparison fails. Only attributes that are set appear, so
// a bold red run reads as its quoted text followed by bold and #ff0000.
void PrintTo(const TReportRun &run, std::ostream *os)
{
    *os << '"' << run.Text.toStdString() << '"' << (run.Bold ? " bold" : "") << (run.Italic ? " italic" : "")
        << (run.Underline ? " underline" : "") << (run.Color.isValid() ? " " + run.Color.name().toStdString() : "");
}

namespace {

// The red area keeps a white margin of 20 pixels on all four sides. The size matters too: the HTML
// test compares the decoded picture with 200 x 100.
QImage redPicture()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(20, 20, 160, 60), Qt::red);
    return image;
}

// A report with a framed title block, an information block, a data table of
// `rows` rows (marked-up cells) and a picture.
TReportDocument sampleDocument(int rows, bool picture = true)
{
    TReportDocument d;
    d.Title = QStringLiteral("Parameter Settings Report (Program)");
    d.Stamp = QStringLiteral("01.05.2024 10:00:00");
    d.Footer = QStringLiteral("QD70 Link footer");
    TReportTable band;
    band.Frame = true;
    band.Widths = {30, 70};
    band.Header = {TReportCell("Program (QD70 Selected / Connected):")};
    // The single header cell covers both columns; without the span there would be one cell for two
    // widths.
    band.Header[0].Span = 2;
    band.Rows = {{"Series:", "QD70-4010"}, {"Firmware Version:", "1.08"}};
    d.Blocks.emplace_back(band);
    TReportText info;
    info.Caption = QStringLiteral("Information");
    info.Frame = true;
    // Carriage returns separate the lines, and the layout test looks for the first line as a text
    // of its own.
    info.Text = QStringLiteral("First info line\rSecond info line\r");
    d.Blocks.emplace_back(info);
    TReportTable data;
    // Of the two tables here only this one is allowed to split between pages. The number of rows
    // therefore sets the page count: 3 rows stay on one page, 150 take at least three.
    data.Breakable = true;
    data.Grid = true;
    data.Widths = {12, 40, 20, 28};
    data.Header = {"No.", "Parameter", "Value", "Information"};
    // The number is padded to two digits but not cut: row 1 becomes 01-01 and row 150 becomes
    // 01-150. The last two columns carry markup, so the tests can see whether a format applies the
    // tags or prints them.
    for (int i = 1; i <= rows; ++i)
        data.Rows.push_back({QStringLiteral("01-%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("Row title %1").arg(i), QStringLiteral("<b>%1.0 Hz</b>").arg(i),
                             QStringLiteral("<FONT COLOR=\"#FF0000\">marked</FONT> plain")});
    d.Blocks.emplace_back(data);
    if (picture) {
        TReportPicture pic;
        pic.Image = redPicture();
        pic.WidthMm = 80;
        d.Blocks.emplace_back(pic);
    }
    return d;
}

// A file name below a regular file: no one, root included, can create it.
QString unwritablePath(const QTemporaryDir &dir, const QString &name)
{
    // Calling this again rewrites the same blocker, so a test can ask for several names in turn. A
    // regular file cannot have children, so the refusal does not depend on permissions.
    const QString blocker = dir.filePath(QStringLiteral("plainfile"));
    QFile file(blocker);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    return blocker + u'/' + name;
}

// ---- Markup -----------------------------------------------------------------------------------

TReportRun run(const char *text, bool bold = false, bool italic = false, bool underline = false, QColor color = {})
{
    return {QString::fromUtf8(text), bold, italic, underline, color};
}

TEST(ReportMarkup, ParsesTheTagsTheReportsUse)
{
    const QColor red(0xFF, 0, 0);
    struct Case
    {
        const char *markup;
        std::vector<TReportRun> runs;
    };
    // Runs are listed in the order of the text. Nested tags add up in one run, as bold and
    // underline do in Group, and a new run starts where the attributes change: the red bold star
    // is cut off from 01-02 once its tags are closed. Tag and attribute names count in capitals or
    // small letters, and the colour may stand in single or double quotes.
    const Case cases[] = {
        {"plain", {run("plain")}},
        {"<b><u>Group</u></b>", {run("Group", true, false, true)}},
        {"<FONT COLOR=\"#FF0000\"><b>*</b></FONT>01-02", {run("*", true, false, false, red), run("01-02")}},
        {"Title...<font color='#ff0000'><b> [M]</b></font>", {run("Title..."), run(" [M]", true, false, false, red)}},
        // Not a tag of the markup: shown as typed.
        {"a < b <x> c", {run("a < b <x> c")}},
        {"open <b", {run("open <b")}},
        {"&lt;b&gt; &amp; &#65;&#x42; &bogus;", {run("<b> & AB &bogus;")}},
        {"QD70\rSetting Info", {run("QD70\nSetting Info")}},
        {"one\r\ntwo<br>three", {run("one\ntwo\nthree")}},
        // End tags without their start and a font without colour change nothing.
        {"</b>x</font><font>y</font>", {run("xy")}},
        {"<i>it</i><b>bo</b>", {run("it", false, true), run("bo", true)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Report_ParseMarkup(QString::fromUtf8(c.markup)), c.runs) << c.markup;
    EXPECT_EQ(Report_PlainText(QStringLiteral("<b><u>Motor</u></b> &amp; drive")), QStringLiteral("Motor & drive"));
    // Escaping a text and then reading it as markup has to give the text back, so angle brackets
    // and ampersands in a value are not taken for tags.
    EXPECT_EQ(Report_PlainText(Report_Escape(QStringLiteral("<b> & </b>"))), QStringLiteral("<b> & </b>"));
}

// ---- Layout -----------------------------------------------------------------------------------

TEST(ReportLayout, LongTableRunsOverPagesWithItsHeaderAndPageNumbers)
{
    // High enough for at least three pages, so that there is a page in the middle which is neither
    // the first nor the last.
    const int rows = 150;
    const TReportLayout layout(sampleDocument(rows));
    const int pages = layout.PageCount();
    ASSERT_GE(pages, 3);
    QStringList rowTitles;
    for (int p = 0; p < pages; ++p) {
        const QStringList texts = layout.PageTexts(p);
        EXPECT_TRUE(texts.contains(QStringLiteral("Parameter"))) << "header on page " << p + 1;
        EXPECT_TRUE(texts.contains(Report_PageNumberText(p + 1, pages))) << "page " << p + 1;
        EXPECT_TRUE(texts.contains(QStringLiteral("QD70 Link footer")));
        // Comparing with p == 0 checks both directions: the title is present on the first page and
        // absent from the later ones, while table header, page number and footer are wanted on
        // each page.
        EXPECT_EQ(texts.contains(QStringLiteral("Parameter Settings Report (Program)")), p == 0) << "page " << p + 1;
        // The pages are read in order and their row titles appended, so a row lost or printed
        // twice at a page break shows up in the list.
        for (const QString &t : texts)
            if (t.startsWith(QLatin1String("Row title ")))
                rowTitles << t;
    }
    // Every row once, in order.
    ASSERT_EQ(rowTitles.size(), rows);
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(rowTitles[i], QStringLiteral("Row title %1").arg(i + 1));
}

TEST(ReportLayout, EmptyTableStillPrintsTheTitleBand)
{
    // No rows and no picture. The column header of the data table is expected all the same, and
    // 1/1 is the page number text of a single page.
    const TReportLayout layout(sampleDocument(0, false));
    ASSERT_EQ(layout.PageCount(), 1);
    const QStringList texts = layout.PageTexts(0);
    for (const char *expected : {"Parameter Settings Report (Program)", "01.05.2024 10:00:00", "Series:", "QD70-4010",
                                 "Information", "First info line", "Parameter", "1/1"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
}

TEST(ReportLayout, BlockKeptTogetherStartsOnTheNextPageRatherThanSplitting)
{
    TReportDocument d = sampleDocument(0, false);
    // A filler that leaves little room, then a small framed table.
    TReportText filler;
    // The forty lines still fit on the first page, but leave too little room for the 20 rows that
    // follow. Those rows in turn fit on an empty page, which is why the count is 2.
    filler.Text = QStringList(40, QStringLiteral("filler")).join(u'\n');
    d.Blocks.emplace_back(filler);
    TReportTable kept;
    // Breakable keeps its default here, so the table moves as a whole: Kept 0 must be missing from
    // the first page and the 20 rows must be together on the second.
    kept.Frame = true;
    kept.Widths = {1, 1};
    for (int i = 0; i < 20; ++i)
        kept.Rows.push_back({QStringLiteral("Kept %1").arg(i), QStringLiteral("value")});
    d.Blocks.emplace_back(kept);
    const TReportLayout layout(d);
    ASSERT_EQ(layout.PageCount(), 2);
    EXPECT_EQ(layout.PageTexts(0).count(QStringLiteral("filler")), 40);
    EXPECT_FALSE(layout.PageTexts(0).contains(QStringLiteral("Kept 0")));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(layout.PageTexts(1).contains(QStringLiteral("Kept %1").arg(i)));
}

// ---- Formats, read back by independent readers -------------------------------------------------

class ReportFiles : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on without its
    // temporary folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(ReportFiles, PdfHoldsSelectableTextInEmbeddedFonts)
{
    const TReportDocument d = sampleDocument(150);
    // The layout is computed apart from the export, and the PDF has to come out with the same
    // number of pages.
    const int pages = TReportLayout(d).PageCount();
    const QString file = path(QStringLiteral("report.pdf"));
    const TReportExportResult result = Report_Export(d, TReportFormat::Pdf, file);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(result.Files, QStringList{file});
    EXPECT_EQ(pdfPages(file), pages);
    const QString text = pdfText(file);
    // The marked cell changes colour between its two words and must still read as one phrase
    // without tags. Row 150 is the end of the table, so a PDF that stops early would miss it.
    for (const char *expected : {"Parameter Settings Report (Program)", "Row title 1", "Row title 150", "150.0 Hz",
                                 "marked plain", "First info line"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(text.contains(Report_PageNumberText(pages, pages)));
    const QMap<QString, bool> fonts = pdfFonts(file);
    ASSERT_FALSE(fonts.isEmpty());
    // The map tells for each font name whether the font is in the file. One that is not embedded
    // would be replaced on a machine that lacks it.
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
        EXPECT_TRUE(it.value()) << it.key().toStdString() << " not embedded";
}

TEST_F(ReportFiles, StructuredFormatsHoldTheTitleRowsAndPicture)
{
    const TReportDocument d = sampleDocument(12);

    const QString rtf = path(QStringLiteral("report.rtf"));
    ASSERT_TRUE(Report_Export(d, TReportFormat::Rtf, rtf).Ok);
    const QStringList currentFolderBefore = QDir::current().entryList(QDir::Files);
    const QString rtfContent = rtfText(rtf);
    // Neither the export nor reading it back leaves a file in the current folder.
    EXPECT_EQ(QDir::current().entryList(QDir::Files), currentFolderBefore);
    for (const char *expected : {"Parameter Settings Report (Program)", "Series:", "First info line", "Row title 12",
                                 "12.0 Hz", "marked plain"})
        EXPECT_TRUE(rtfContent.contains(QString::fromUtf8(expected))) << expected << "\n" << rtfContent.toStdString();
    QFile rtfFile(rtf);
    ASSERT_TRUE(rtfFile.open(QIODevice::ReadOnly));
    const QByteArray rtfData = rtfFile.readAll();
    // RTF keeps its control words as readable text, so the raw bytes can be searched: pngblip
    // marks a picture stored as PNG, and the next line looks for the red of the marked cells in
    // the colour table.
    EXPECT_TRUE(rtfData.contains("\\pngblip"));
    EXPECT_TRUE(rtfData.contains("\\red255\\green0\\blue0;"));

    const QString xlsx = path(QStringLiteral("report.xlsx"));
    ASSERT_TRUE(Report_Export(d, TReportFormat::Xls, xlsx).Ok);
    const QMap<QString, QString> cells = xlsxCells(xlsx);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.value(QStringLiteral("A1")), QStringLiteral("Parameter Settings Report (Program)"));
    // The data rows: one cell per column, the header above them.
    QString headerRow;
    // The row of the header depends on how much the blocks above take, so it is searched for.
    // Column B is required because Parameter is the second column. A header in B9, for example,
    // gives row 9, the first data row 10 and the twelfth row title in B21.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.value() == QLatin1String("Parameter") && it.key().startsWith(u'B'))
            headerRow = it.key().mid(1);
    ASSERT_FALSE(headerRow.isEmpty());
    const int first = headerRow.toInt() + 1;
    EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(first)), QStringLiteral("01-01"));
    EXPECT_EQ(cells.value(QStringLiteral("B%1").arg(first)), QStringLiteral("Row title 1"));
    // The cells hold the text without its markup: the bold tags around the value are gone, as is
    // the font tag in the next column.
    EXPECT_EQ(cells.value(QStringLiteral("C%1").arg(first)), QStringLiteral("1.0 Hz"));
    EXPECT_EQ(cells.value(QStringLiteral("D%1").arg(first)), QStringLiteral("marked plain"));
    EXPECT_EQ(cells.value(QStringLiteral("B%1").arg(first + 11)), QStringLiteral("Row title 12"));

    const QString html = path(QStringLiteral("report.html"));
    ASSERT_TRUE(Report_Export(d, TReportFormat::Html, html).Ok);
    const HtmlContent content = htmlContent(html);
    ASSERT_TRUE(content.Ok);
    for (const char *expected : {"Parameter Settings Report (Program)", "Row title 12", "marked plain", "QD70 Link footer"})
        EXPECT_TRUE(content.Text.contains(QString::fromUtf8(expected))) << expected;
    ASSERT_EQ(content.ImageSources.size(), 1);
    const QString prefix = QStringLiteral("data:image/png;base64,");
    ASSERT_TRUE(content.ImageSources[0].startsWith(prefix));
    // The picture travels inside the HTML as a data URL, so the report needs no second file. It
    // keeps its own pixels, 200 x 100, although the document asks for a width of 80 mm.
    const QImage picture =
        QImage::fromData(QByteArray::fromBase64(content.ImageSources[0].mid(prefix.size()).toLatin1()), "PNG");
    EXPECT_EQ(picture.size(), QSize(200, 100));
}

TEST_F(ReportFiles, PagePicturesHaveOneFilePerPageAtLetterSize)
{
    const TReportDocument d = sampleDocument(150);
    const int pages = TReportLayout(d).PageCount();
    ASSERT_GE(pages, 2);
    const QSize letter(1275, 1650); // 8.5 x 11 inches at 150 dpi
    struct Case
    {
        TReportFormat format;
        const char *name;
        const char *readerFormat;
    };
    for (const Case c : {Case{TReportFormat::Jpeg, "report.jpg", "jpeg"}, Case{TReportFormat::Bmp, "report.bmp", "bmp"},
                         Case{TReportFormat::Gif, "report.gif", "gif"}}) {
        const QString file = path(QString::fromUtf8(c.name));
        const TReportExportResult result = Report_Export(d, c.format, file);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        ASSERT_EQ(result.Files.size(), pages);
        // The plain name must stay unused, otherwise a page would exist twice or under a name that
        // the result does not list.
        EXPECT_FALSE(QFile::exists(file)) << "several pages are numbered";
        for (int p = 0; p < pages; ++p) {
            // Cuts off the dot and three letters and puts the page number before them: report.jpg
            // becomes report-1.jpg for p = 0. This relies on the three extensions in the table
            // having three letters each.
            const QString expected = file.left(file.size() - 4) + QStringLiteral("-%1").arg(p + 1) + file.right(4);
            EXPECT_EQ(result.Files[p], expected);
            QImageReader reader(expected);
            EXPECT_EQ(reader.format(), QByteArray(c.readerFormat)) << c.name;
            const QImage image = reader.read();
            EXPECT_EQ(image.size(), letter) << c.name << " page " << p + 1;
        }
    }
    // GIF: at most 256 colours, and the red marks stay red.
    QImageReader gif(path(QStringLiteral("report-1.gif")));
    const QImage page = gif.read();
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(page.colorCount(), 256);
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    // The picture block comes after the 150 rows and so is not on page 1. The red found here has
    // to come from the marked words in the table.
    bool red = false;
    // Looks at every second pixel in both directions and stops at the first red one. The limits
    // leave room for a palette colour that is only close to pure red.
    for (int y = 0; y < rgb.height() && !red; y += 2)
        for (int x = 0; x < rgb.width() && !red; x += 2) {
            const QColor c = rgb.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_TRUE(red);

    // One page: the file name as chosen.
    const QString single = path(QStringLiteral("single.jpg"));
    const TReportExportResult one = Report_Export(sampleDocument(2), TReportFormat::Jpeg, single);
    ASSERT_TRUE(one.Ok);
    EXPECT_EQ(one.Files, QStringList{single});
    EXPECT_EQ(QImageReader(single).size(), letter);
}

TEST_F(ReportFiles, TiffHoldsAllPagesInOneFile)
{
    const TReportDocument d = sampleDocument(150);
    const int pages = TReportLayout(d).PageCount();
    const QString file = path(QStringLiteral("report.tif"));
    ASSERT_TRUE(Report_Export(d, TReportFormat::Tiff, file).Ok);
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("tiff"));
    EXPECT_EQ(reader.imageCount(), pages);
    int read = 0;
    // The reader starts on the first image, so that one is read before the first jump;
    // jumpToNextImage returns false after the last. Reading each page shows that it can be
    // decoded, which imageCount alone does not.
    do {
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(1275, 1650));
        ++read;
    } while (reader.jumpToNextImage());
    EXPECT_EQ(read, pages);
    // An independent second reader agrees on the page count.
    const QString identify = QString::fromUtf8(runTool(QStringLiteral("identify"), {file}));
    // An empty answer skips the check, so the test does not depend on the tool. Otherwise identify
    // prints a line per page with the format name in capitals. The search heeds case, so the .tif
    // in the file name is not counted.
    if (!identify.isEmpty()) {
        EXPECT_EQ(identify.count(QStringLiteral("TIFF")), pages) << identify.toStdString();
    }
}

// ---- Failures --------------------------------------------------------------------------------

TEST_F(ReportFiles, UnwritableTargetFailsWithTheReasonInEveryFormat)
{
    // Three rows make a single page, so the picture formats keep the plain file name and the same
    // path can be looked for in the message of each format.
    const TReportDocument d = sampleDocument(3);
    for (const TReportFormat format : ReportFormats) {
        const QString file = unwritablePath(m_dir, QStringLiteral("report.") + Report_FormatInfo(format).Extension);
        const TReportExportResult result = Report_Export(d, format, file);
        EXPECT_FALSE(result.Ok) << Report_FormatInfo(format).Caption.toStdString();
        EXPECT_TRUE(result.Files.isEmpty());
        EXPECT_TRUE(result.Error.contains(QDir::toNativeSeparators(file))) << result.Error.toStdString();
    }
}

// A name the file system takes is saved in every format, also one of 254
// bytes of letters outside ASCII.
TEST_F(ReportFiles, EveryFormatSavesUnderTheLongestNameInLettersOfTwoBytes)
{
    const TReportDocument d = sampleDocument(3);
    // A condition for the name test: with several pages the picture formats would insert a number
    // and make the name longer than planned.
    ASSERT_EQ(TReportLayout(d).PageCount(), 1);
    for (const TReportFormat format : ReportFormats) {
        const QString extension = u'.' + Report_FormatInfo(format).Extension;
        QString name = QStringLiteral("Raportti – öljy ");
        // Fills up with letters of two bytes and then, if one byte is left, an x. The start text
        // has 19 bytes. With .pdf that is 23; 115 letters bring it to 253 and the x to 254. With
        // .html it is 24, and 115 letters reach 254 exactly. Common Linux file systems allow 255
        // bytes, so writing through a temporary file with a clearly longer name would fail here.
        while ((name + QChar(0x00F6) + extension).toUtf8().size() <= 254)
            name += QChar(0x00F6);
        while ((name + extension).toUtf8().size() < 254)
            name += u'x';
        name += extension;
        ASSERT_EQ(name.toUtf8().size(), 254);
        const TReportExportResult result = Report_Export(d, format, path(name));
        EXPECT_TRUE(result.Ok) << Report_FormatInfo(format).Caption.toStdString() << ": " << result.Error.toStdString();
        EXPECT_EQ(result.Files, QStringList{path(name)});
        EXPECT_GT(QFileInfo(path(name)).size(), 0);
    }
    // Hidden files are counted as well, so a temporary file left behind would show. The names
    // differ only by format, so the count also fails if two formats wrote to the same file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), int(std::size(ReportFormats)));
}

TEST_F(ReportFiles, PagePictureStoppedPartwaySaysHowFarItGot)
{
    const TReportDocument d = sampleDocument(150);
    ASSERT_GE(TReportLayout(d).PageCount(), 2);
    // The second page's name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("report-2.gif"))));
    // Page 1 is written before the folder stops page 2. The result is a failure, yet Files still
    // lists the page that exists, so a caller can tell what is on disk.
    const TReportExportResult result = Report_Export(d, TReportFormat::Gif, path(QStringLiteral("report.gif")));
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Files, QStringList{path(QStringLiteral("report-1.gif"))});
    EXPECT_TRUE(result.Error.contains(QStringLiteral("report-2.gif")));
    EXPECT_TRUE(result.Error.contains(QStringLiteral("1 page was written"))) << result.Error.toStdString();
}

TEST_F(ReportFiles, FailedExportKeepsTheEarlierFile)
{
    // A file that exists stays as it was when the new one cannot be made.
    const QString file = path(QStringLiteral("keep.xlsx"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier export");
    old.close();
    TReportDocument d = sampleDocument(1, false);
    // Without blocks only title, stamp and footer remain. The content does not matter, as the
    // export has to stop at the file.
    d.Blocks.clear();
    TReportExportResult result;
    {
        // The folder's permission bits count for root too.
        PermissionBitsEnforced bits;
        ASSERT_TRUE(bits.ok());
        // Without its write bit the folder takes no new file, while the earlier file itself stays
        // writable. An export that wrote straight over that file would succeed and lose the old
        // content; one that first makes a new file beside it fails and leaves it alone.
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        result = Report_Export(d, TReportFormat::Xls, file);
        // The write bit comes back before the checks, since a failed ASSERT leaves the test at
        // once and the temporary folder cannot be emptied without it.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Error.endsWith(QStringLiteral("could not be written: ") + SystemErrorText(EACCES)))
        << qPrintable(result.Error);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier export"));
}

TEST_F(ReportFiles, FullDiskNamesTheCauseInEveryFormatAndKeepsTheEarlierFile)
{
    const TReportDocument d = sampleDocument(150);
    for (const TReportFormat format : ReportFormats) {
        const TReportFormatInfo info = Report_FormatInfo(format);
        // Made anew for each format, so the space one format used up does not influence the next.
        FullFolder full(8 * 1024); // room for the earlier file and a page more
        ASSERT_TRUE(full.ok()) << qPrintable(full.error());
        // Picture formats write one file per page, the first one first.
        const QString file = full.filePath(QStringLiteral("report.") + info.Extension);
        // Two pages are enough to get the numbered form: a picture format gives the name ending in
        // -1, a format that keeps its pages in one file gives the plain name. The document has
        // more pages, but the first name stays the same.
        const QString first = Report_OutputFiles(format, file, 2).value(0);
        QFile old(first);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
        old.close();
        const TReportExportResult result = Report_Export(d, format, file);
        EXPECT_FALSE(result.Ok) << qPrintable(info.Caption);
        EXPECT_TRUE(result.Error.contains(QStringLiteral("could not be written: ") + SystemErrorText(ENOSPC)))
            << qPrintable(info.Caption) << ": " << qPrintable(result.Error);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("earlier export")) << qPrintable(info.Caption);
        // Only the earlier file may be left: no half-written page and no hidden temporary file,
        // which would go on taking space on the full disk.
        EXPECT_EQ(QDir(full.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(first).fileName()})
            << qPrintable(info.Caption);
    }
}

// ---- Commands ---------------------------------------------------------------------------------

class ReportCommands : public ReportFiles
{
protected:
    void SetUp() override
    {
        ReportFiles::SetUp();
        // The dialogs and the export folder are reached through references to shared state, so
        // what one test sets would still hold in the next. Both are saved here and put back in
        // TearDown.
        m_saved = Report_Dialogs();
        m_folder = Report_ExportFolder();
    }
    void TearDown() override
    {
        // The tests install lambdas that capture their locals by reference. Restoring the hooks
        // keeps such a lambda from being called after its test has returned.
        Report_Dialogs() = m_saved;
        Report_ExportFolder() = m_folder;
    }
    TReportBuilder builder(int rows = 3)
    {
        // rows is captured by value because the lambda is called after builder has returned.
        return [rows] { return sampleDocument(rows); };
    }

    // Catches the messages of the commands and hands out queued answers. gtest makes a new fixture
    // object for each test, so the records start empty.
    ScriptedPrompt m_prompt;
    TReportDialogs m_saved;
    QString m_folder;
};

TEST_F(ReportCommands, ExportProposesTheDefaultNameAndReportsFailure)
{
    TReportSaveRequest asked;
    QString answer;
    // Stands for the save dialog: it keeps the proposal in asked and returns answer, which the
    // test changes between the calls.
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &r) {
        asked = r;
        return answer;
    };
    Report_ExportFolder() = m_dir.path();

    // Cancelled: nothing written, nothing said.
    EXPECT_FALSE(Report_ExportWithDialog(builder(), TReportFormat::Rtf, QStringLiteral("QD70PROJECT Parameters"), nullptr));
    EXPECT_EQ(asked.FileName, m_dir.filePath(QStringLiteral("QD70PROJECT Parameters.rtf")));
    EXPECT_EQ(asked.Filter, QStringLiteral("Rich Text Format (*.rtf)"));
    EXPECT_TRUE(m_prompt.Records.isEmpty());

    // A name without extension gets the format's.
    answer = m_dir.filePath(QStringLiteral("chosen"));
    QStringList written;
    // written receives the names after the extension was added, not the name as the dialog
    // returned it.
    EXPECT_TRUE(Report_ExportWithDialog(builder(), TReportFormat::Xls, QStringLiteral("QD70PROJECT Parameters"), nullptr,
                                        &written));
    EXPECT_EQ(written, QStringList{answer + QStringLiteral(".xlsx")});
    EXPECT_TRUE(QFile::exists(answer + QStringLiteral(".xlsx")));
    EXPECT_TRUE(m_prompt.Records.isEmpty());

    answer = unwritablePath(m_dir, QStringLiteral("report.tif"));
    EXPECT_FALSE(Report_ExportWithDialog(builder(), TReportFormat::Tiff, QStringLiteral("x"), nullptr));
    // The calls before left no message, so the single record belongs to this failed export.
    ASSERT_EQ(m_prompt.Records.size(), 1);
    EXPECT_EQ(m_prompt.Records[0].Kind, TPromptKind::Error);
    EXPECT_TRUE(m_prompt.Records[0].Text.startsWith(Report_ExportErrorText));
    EXPECT_TRUE(m_prompt.Records[0].Text.contains(answer));
}

// The chosen format's extension is added unless the name ends in one of the
// format's own, whatever dots the name has: each format gets its own file,
// and page pictures are numbered before the extension.
TEST_F(ReportCommands, ANameWithADotGetsTheFormatsExtension)
{
    QString answer;
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &) { return answer; };
    Report_ExportFolder() = m_dir.path();
    // A dot does not prove that there is an extension: what follows the last dot in this name is
    // part of the title.
    const QString dotted = path(QStringLiteral("Raportti v2.1 – öljy"));
    const int pages = TReportLayout(sampleDocument(150)).PageCount();
    ASSERT_GT(pages, 1);
    QStringList pictures;
    // 150 rows take several pages, so the JPEG case expects one file per page, with the number
    // after the whole dotted name and before .jpg.
    for (int p = 1; p <= pages; ++p)
        pictures << dotted + QStringLiteral("-%1.jpg").arg(p);
    // Chosen is the name the dialog returns, Written what has to be on disk. page.HTM and
    // scan.tiff stay as they are: capitals do not matter, and a format may have a second extension
    // beside its default. notes.pdf chosen for RTF becomes notes.pdf.rtf, because pdf belongs to
    // another format.
    const struct
    {
        TReportFormat Format;
        QString Chosen;
        int Rows;
        QStringList Written;
    } cases[] = {
        {TReportFormat::Pdf, dotted, 3, {dotted + ".pdf"}},
        {TReportFormat::Html, dotted, 3, {dotted + ".html"}},
        {TReportFormat::Tiff, dotted, 3, {dotted + ".tif"}},
        {TReportFormat::Xls, dotted, 3, {dotted + ".xlsx"}},
        {TReportFormat::Jpeg, dotted, 150, pictures},
        {TReportFormat::Html, path("page.HTM"), 3, {path("page.HTM")}},
        {TReportFormat::Tiff, path("scan.tiff"), 3, {path("scan.tiff")}},
        {TReportFormat::Rtf, path("notes.pdf"), 3, {path("notes.pdf.rtf")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.Chosen + u' ' + Report_FormatInfo(c.Format).Caption));
        answer = c.Chosen;
        QStringList written;
        ASSERT_TRUE(Report_ExportWithDialog(builder(c.Rows), c.Format, QStringLiteral("x"), nullptr, &written));
        EXPECT_EQ(written.size(), c.Written.size()) << qPrintable(written.join(" | "));
        EXPECT_EQ(written.mid(0, c.Written.size()), c.Written);
        for (const QString &file : c.Written)
            EXPECT_TRUE(QFileInfo(file).isFile()) << qPrintable(file);
    }
    // Each its own file, none asked to replace another.
    EXPECT_TRUE(m_prompt.Records.isEmpty()) << qPrintable(m_prompt.Texts().join(" | "));
    // The bare name must not turn up as a file beside the ones with an extension.
    EXPECT_FALSE(QFile::exists(dotted));
}

TEST_F(ReportCommands, ExportAsksOnceToReplaceTheFileItWrites)
{
    // The save dialog as the user sees it; the typed name gets its extension after it.
    const auto dialog = m_saved.SaveFile;
    QString typed;
    qd70test::FileDialogRun run;
    Report_Dialogs().SaveFile = [&](QWidget *parent, const TReportSaveRequest &request) {
        // typed is read at the moment the dialog runs, so the loop below can change it for each
        // case. run keeps what happened, including boxes that the dialog opened by itself.
        run = qd70test::AnswerFileDialog([&] { return dialog(parent, request); }, typed);
        return run.Result;
    };
    Report_ExportFolder() = m_dir.path();
    const QString report = path(QStringLiteral("report.pdf"));
    const QString question = report + QStringLiteral(" already exists!\rDo you want to replace it?");
    auto earlier = [&] {
        QFile file(report);
        return file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray("earlier");
    };
    {
        // The inner block ends the life of the file object, which closes it, so the content is on
        // disk before the first export.
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    struct Case
    {
        const char *typed;
        TPromptAnswer answer;
        bool replaced;
    };
    // The order matters: both refusals come first, because the Yes case overwrites the content
    // that earlier() looks for. Typing report has to lead to the same question as report.pdf,
    // which shows that the check is made on the final name.
    for (const Case &c : {Case{"report", TPromptAnswer::No, false}, Case{"report.pdf", TPromptAnswer::No, false},
                          Case{"report", TPromptAnswer::Yes, true}}) {
        SCOPED_TRACE(std::string(c.typed) + (c.replaced ? ", replaced" : ", kept"));
        // Clearing the records makes the comparison below cover this round alone, so a second
        // question in the same round would be noticed.
        m_prompt.Clear();
        m_prompt.Queue({c.answer});
        typed = path(QString::fromLatin1(c.typed));
        EXPECT_EQ(Report_ExportWithDialog(builder(), TReportFormat::Pdf, QStringLiteral("x"), nullptr), c.replaced);
        // The dialog has to stay silent here. A question from it on top of the one from the export
        // would ask the user twice about the same file.
        EXPECT_EQ(run.DialogBoxes, QStringList{}) << "the dialog asked: " << qPrintable(run.DialogBoxes.join('|'));
        EXPECT_EQ(m_prompt.Texts(), QStringList{question}) << qPrintable(m_prompt.Texts().join('|'));
        EXPECT_EQ(earlier(), !c.replaced);
    }
}

TEST_F(ReportCommands, BuilderFailureIsReportedNotSwallowed)
{
    Report_Dialogs().SaveFile = [&](QWidget *, const TReportSaveRequest &) { return path(QStringLiteral("x.pdf")); };
    // The document comes into being only when the builder is called, so an error while collecting
    // the data is thrown inside the command. The command has to catch it, return false and show
    // the text of the exception below its own error text.
    const TReportBuilder failing = []() -> TReportDocument { throw std::runtime_error("table fill failed"); };
    EXPECT_FALSE(Report_ExportWithDialog(failing, TReportFormat::Pdf, QStringLiteral("x"), nullptr));
    EXPECT_FALSE(Report_Preview(failing, nullptr));
    ASSERT_EQ(m_prompt.Records.size(), 2);
    EXPECT_EQ(m_prompt.Records[0].Text, Report_ExportErrorText + QStringLiteral("\n\ntable fill failed"));
    EXPECT_EQ(m_prompt.Records[1].Text, Report_PreviewErrorText + QStringLiteral("\n\ntable fill failed"));
    // The save dialog supplied a name, yet no file may appear under it when there is no document
    // to write.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.pdf"))));
}

TEST_F(ReportCommands, PrintAndPreviewPaintEveryPage)
{
    const QString printed = path(QStringLiteral("printed.pdf"));
    // Stands for the print dialog. The printer arrives already set to Letter, and the hook sends
    // the output to a PDF so that the printed pages can be counted. Returning true means that the
    // user confirmed.
    Report_Dialogs().PrintSetup = [&](QPrinter &printer, QWidget *) {
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    EXPECT_TRUE(Report_Print(builder(150), nullptr));
    const int pages = TReportLayout(sampleDocument(150)).PageCount();
    EXPECT_EQ(pdfPages(printed), pages);
    EXPECT_TRUE(pdfText(printed).contains(QStringLiteral("Row title 150")));

    const QString previewed = path(QStringLiteral("preview.pdf"));
    // The preview receives the painting as a callback and calls it with a printer. Here it runs
    // once, after the output has been switched to PDF, because the format has to be set before
    // painting begins.
    Report_Dialogs().Preview = [&](QPrinter &printer, QWidget *, const std::function<void(QPrinter *)> &paint) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(previewed);
        paint(&printer);
    };
    EXPECT_TRUE(Report_Preview(builder(150), nullptr));
    EXPECT_EQ(pdfPages(previewed), pages);
    EXPECT_TRUE(m_prompt.Records.isEmpty());

    // Cancelled print dialog: nothing printed, nothing said.
    Report_Dialogs().PrintSetup = [](QPrinter &, QWidget *) { return false; };
    EXPECT_FALSE(Report_Print(builder(), nullptr));
    EXPECT_TRUE(m_prompt.Records.isEmpty());

    // A printer that cannot be opened is reported.
    const QString blocked = unwritablePath(m_dir, QStringLiteral("printed.pdf"));
    // The dialog is confirmed this time, but the output path leads through a regular file. The
    // printer therefore cannot be opened, and unlike a cancelled dialog this has to give a
    // message.
    Report_Dialogs().PrintSetup = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(blocked);
        return true;
    };
    EXPECT_FALSE(Report_Print(builder(), nullptr));
    ASSERT_EQ(m_prompt.Records.size(), 1);
    EXPECT_TRUE(m_prompt.Records[0].Text.startsWith(Report_PrintErrorText));
}

TEST_F(ReportCommands, MailHandsOverTheReportAsPdf)
{
    MailStub mail;
    bool handOffSeen = false;
    const QString folder = path(QStringLiteral("private"));
    // The folder does not exist yet, so Report_Mail has to create it. The callback must run before
    // the mail program does, which the check of mail.Ran() inside it pins down.
    EXPECT_TRUE(Report_Mail(builder(), folder, QStringLiteral("QD70PROJECT Parameters"), [&] {
        // Needed because the check in the callback proves nothing if the callback is never called;
        // the flag is tested afterwards.
        handOffSeen = true;
        EXPECT_FALSE(mail.Ran()) << "the status comes before the hand-off";
    }));
    EXPECT_TRUE(handOffSeen);
    const QString file = QDir(folder).filePath(QStringLiteral("QD70PROJECT Parameters.pdf"));
    EXPECT_EQ(Report_MailFileName(folder, QStringLiteral("QD70PROJECT Parameters")), file);
    // Only the attachment is passed, without subject, text or recipient. The PDF is read again
    // below, so it has to outlast Report_Mail: a mail program may open the attachment only later.
    EXPECT_EQ(mail.Arguments(), (QStringList{"--utf8", "--attach", file}));
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("Parameter Settings Report (Program)")));
    EXPECT_TRUE(m_prompt.Records.isEmpty());
}

TEST_F(ReportCommands, FailedMailSaysWhy)
{
    const QString folder = path(QStringLiteral("private"));
    {
        // OutlookMail_SendMail itself shows nothing for a missing program, as its own test
        // demands, so the mail command has to show a message here. The same holds for the general
        // failure tested next.
        MailStub missing(false);
        EXPECT_FALSE(Report_Mail(builder(), folder, QStringLiteral("R"), {}));
        ASSERT_EQ(m_prompt.Records.size(), 1);
        EXPECT_TRUE(m_prompt.Records[0].Text.startsWith(
            QStringLiteral("Error detected while sending mail [MAIL PROGRAM NOT FOUND]")));
        EXPECT_TRUE(m_prompt.Records[0].Text.contains(QStringLiteral("xdg-email")));
        // The finished PDF stays in the folder although it could not be handed over.
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("R.pdf"))));
    }
    m_prompt.Clear();
    {
        MailStub failing(true, 4); // the mail program failed
        EXPECT_FALSE(Report_Mail(builder(), folder, QStringLiteral("R"), {}));
        ASSERT_EQ(m_prompt.Records.size(), 1);
        EXPECT_TRUE(m_prompt.Records[0].Text.contains(QStringLiteral("GENERAL FAILURE")));
    }
    m_prompt.Clear();
    {
        // The PDF cannot be written: the mail program is not called.
        MailStub mail;
        // The folder would lie below a regular file and cannot be created. The message is
        // therefore the one for exports and not one about mail.
        EXPECT_FALSE(Report_Mail(builder(), unwritablePath(m_dir, QStringLiteral("tmp")), QStringLiteral("R"), {}));
        EXPECT_FALSE(mail.Ran());
        ASSERT_EQ(m_prompt.Records.size(), 1);
        EXPECT_TRUE(m_prompt.Records[0].Text.startsWith(Report_ExportErrorText));
    }
}

} // namespace
