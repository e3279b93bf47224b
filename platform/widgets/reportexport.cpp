/*
 * Turns a report document into files of eight formats, with Report_Export as the entry that picks
 * the encoder. PDF, TIFF and the page pictures are painted page by page from a TReportLayout;
 * HTML, RTF and the spreadsheet are written from the document's blocks and leave paging to the
 * program that opens them. Most encoders build their result in memory, and the bytes reach the
 * disk in one atomic write; the spreadsheet library needs a file name and gets the atomic writer's
 * temporary one. Empty data or false signals a failure, and Report_Export adds the file name to
 * the reason.
 */
#include "platform/widgets/reportexport.h"

#include "platform/atomicfile.h"
#include "platform/systemerror.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <gif_lib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <tuple>

#include <locale.h>

namespace {

const QString CreatorName = QStringLiteral("QD70 Link");

QString fileError(const QString &fileName, const QString &reason)
{
    // Both values go in through one arg() call, so a "%2" inside a file name stays text and is not
    // taken for the second placeholder.
    return QStringLiteral("The file \"%1\" could not be written: %2").arg(QDir::toNativeSeparators(fileName), reason);
}

// Writes the whole file or nothing.
bool writeWhole(const QString &fileName, const QByteArray &data, QString *error)
{
    // *error is set only on failure and must not be null.
    QString reason;
    if (AtomicFile_Write(fileName, data, std::nullopt, &reason))
        return true;
    *error = fileError(fileName, reason);
    return false;
}

QString colorName(const QColor &c)
{
    // The form #rrggbb without alpha, used in CSS and in the font tag that the spreadsheet writer
    // adds for a swatch.
    return c.name(QColor::HexRgb);
}

// The table whose columns give the spreadsheet its column widths: the data
// table, else the one with the most columns.
const TReportTable *mainTable(const TReportDocument &document)
{
    // The first breakable table wins at once, even over a wider one before it. Without one the
    // table with the most columns is taken, the earlier of two equals because the comparison is
    // strict. Null when the document has no table.
    const TReportTable *best = nullptr;
    for (const TReportBlock &block : document.Blocks)
        if (const auto *table = std::get_if<TReportTable>(&block)) {
            if (table->Breakable)
                return table;
            if (!best || table->Widths.size() > best->Widths.size())
                best = table;
        }
    return best;
}

QByteArray pngData(const QImage &image)
{
    // Used for pictures embedded in HTML, RTF and the workbook. The callers skip null images
    // before they come here.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

// ---- Formats -------------------------------------------------------------------------------

TReportFormatInfo Report_FormatInfo(TReportFormat format)
{
    // The filters are more than display text: Report_WithExtension reads the accepted endings from
    // their "*.ext" patterns, so each filter has to contain its own default extension. A value
    // outside the enumeration gives empty texts.
    switch (format) {
    case TReportFormat::Pdf:
        return {QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("PDF document (*.pdf)")};
    case TReportFormat::Xls:
        return {QStringLiteral("XLS"), QStringLiteral("xlsx"), QStringLiteral("Excel workbook (*.xlsx)")};
    case TReportFormat::Rtf:
        return {QStringLiteral("RTF"), QStringLiteral("rtf"), QStringLiteral("Rich Text Format (*.rtf)")};
    case TReportFormat::Html:
        return {QStringLiteral("HTM"), QStringLiteral("html"), QStringLiteral("HTML page (*.html *.htm)")};
    case TReportFormat::Jpeg:
        return {QStringLiteral("JPG"), QStringLiteral("jpg"), QStringLiteral("JPEG picture (*.jpg *.jpeg)")};
    case TReportFormat::Gif:
        return {QStringLiteral("GIF"), QStringLiteral("gif"), QStringLiteral("GIF picture (*.gif)")};
    case TReportFormat::Bmp:
        return {QStringLiteral("BMP"), QStringLiteral("bmp"), QStringLiteral("Bitmap picture (*.bmp)")};
    case TReportFormat::Tiff:
        return {QStringLiteral("TIFF"), QStringLiteral("tif"), QStringLiteral("TIFF picture (*.tif *.tiff)")};
    }
    return {};
}

QString Report_WithExtension(TReportFormat format, const QString &fileName)
{
    const TReportFormatInfo info = Report_FormatInfo(format);
    // Captures each ending with its dot: "HTML page (*.html *.htm)" yields ".html" and ".htm".
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^ )]+)"));
    // Any ending of the format is accepted in either case, so "june.HTM" stays as it is for HTML.
    for (auto match = pattern.globalMatch(info.Filter); match.hasNext();)
        if (fileName.endsWith(match.next().captured(1), Qt::CaseInsensitive))
            return fileName;
    // A foreign ending is kept and the right one added: "june.txt" exported as PDF becomes
    // "june.txt.pdf".
    return fileName + u'.' + info.Extension;
}

bool Report_IsPagePicture(TReportFormat format)
{
    // TIFF is not among them, because all its pages go into one file.
    return format == TReportFormat::Jpeg || format == TReportFormat::Bmp || format == TReportFormat::Gif;
}

QStringList Report_OutputFiles(TReportFormat format, const QString &fileName, int pageCount)
{
    // A single page keeps the chosen name; numbers appear from two pages on.
    if (!Report_IsPagePicture(format) || pageCount <= 1)
        return {fileName};
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString stem = fileName;
    // Cuts the suffix and its dot. "a.b.jpg" with two pages has the stem "a.b" and gives
    // "a.b-1.jpg" and "a.b-2.jpg".
    if (!suffix.isEmpty())
        stem.chop(suffix.size() + 1);
    QStringList files;
    for (int p = 1; p <= pageCount; ++p)
        files << stem + u'-' + QString::number(p) + (suffix.isEmpty() ? QString() : u'.' + suffix);
    return files;
}

// ---- PDF -----------------------------------------------------------------------------------

bool Report_WritePdf(const TReportLayout &layout, QIODevice &device, const TReportProgress &progress)
{
    QPdfWriter writer(&device);
    // Resolution, page size and margins must be set before width() and height() are read below. A
    // Letter page at 600 dots per inch without margins is 5100 x 6600 pixels.
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(layout.Title());
    writer.setCreator(CreatorName);
    // Declared after the writer so that it is destroyed first on an early return; a painter must
    // not outlive its device.
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QSizeF paper(writer.width(), writer.height());
    for (int p = 0; p < layout.PageCount(); ++p) {
        // begin() has opened page one, so the first pass of the loop starts no new page.
        if (p > 0 && !writer.newPage())
            return false;
        layout.PaintPage(painter, p, paper);
        if (progress)
            progress(p + 1, layout.PageCount());
    }
    // The PDF is finished only when the painter ends, so this result decides whether the bytes in
    // the device can be used.
    return painter.end();
}

// ---- HTML ----------------------------------------------------------------------------------

namespace {

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

QString htmlFromMarkup(const QString &markup)
{
    QString html;
    for (const TReportRun &run : Report_ParseMarkup(markup)) {
        // The text is escaped before any tag is added; the other way round the tags themselves
        // would be escaped and shown. This holds for the line breaks below as well.
        QString text = htmlEscape(run.Text);
        text.replace(u'\n', QStringLiteral("<br>"));
        // Tags are wrapped from the inside out, so a bold red run "x" becomes <b><span
        // style="color:#ff0000">x</span></b>.
        if (run.Color.isValid())
            text = QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colorName(run.Color), text);
        if (run.Underline)
            text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
        if (run.Italic)
            text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
        if (run.Bold)
            text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
        html += text;
    }
    return html;
}

QString htmlCell(const TReportCell &cell, const char *tag)
{
    QString html = u'<' + QLatin1String(tag);
    // A span of 1 or less gets no attribute and takes one column.
    if (cell.Span > 1)
        html += QStringLiteral(" colspan=\"%1\"").arg(cell.Span);
    QStringList style;
    if (cell.AlignRight)
        style << QStringLiteral("text-align:right");
    if (cell.Bold)
        style << QStringLiteral("font-weight:bold");
    if (!style.isEmpty())
        html += QStringLiteral(" style=\"%1\"").arg(style.join(u';'));
    html += u'>';
    // The swatch is an empty span that shows its background colour; its size and border come from
    // the stylesheet in Report_HtmlText.
    if (cell.Swatch.isValid())
        html += QStringLiteral("<span class=\"swatch\" style=\"background:%1\"></span>").arg(colorName(cell.Swatch));
    html += htmlFromMarkup(cell.Text);
    html += QStringLiteral("</") + QLatin1String(tag) + u'>';
    return html;
}

QString htmlTable(const TReportTable &table)
{
    QString html;
    if (!table.Caption.isEmpty())
        html += QStringLiteral("<div class=\"caption\">") + htmlFromMarkup(table.Caption) + QStringLiteral("</div>\n");
    QStringList classes;
    if (table.Frame)
        classes << QStringLiteral("frame");
    if (table.Grid)
        classes << QStringLiteral("grid");
    html += QStringLiteral("<table class=\"%1\">\n<colgroup>").arg(classes.join(u' '));
    double total = 0;
    for (double w : table.Widths)
        total += std::max(0.0, w);
    // Widths become shares of their sum: 40, 60 and 100 give 20.00%, 30.00% and 50.00%. Negative
    // widths count as zero. When nothing is left to share, the columns are equal, so four of them
    // get 25.00% each.
    for (double w : table.Widths)
        html += QStringLiteral("<col style=\"width:%1%\">")
                    .arg(total > 0 ? std::max(0.0, w) * 100 / total : 100.0 / table.Widths.size(), 0, 'f', 2);
    html += QStringLiteral("</colgroup>\n");
    // A thead lets browsers repeat the header row on each printed page.
    if (!table.Header.empty()) {
        html += QStringLiteral("<thead><tr>");
        for (const TReportCell &cell : table.Header)
            html += htmlCell(cell, "th");
        html += QStringLiteral("</tr></thead>\n");
    }
    html += QStringLiteral("<tbody>\n");
    for (const TReportRow &row : table.Rows) {
        html += QStringLiteral("<tr>");
        for (const TReportCell &cell : row)
            html += htmlCell(cell, "td");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody></table>\n");
    return html;
}

} // namespace

QByteArray Report_HtmlText(const TReportDocument &document)
{
    // arg() fills %1 to %3; the sign in "width:100%" is left alone because no digit follows it.
    // The rules with ".caption+" set a block closer to its caption, which works only while the
    // caption's div stands directly before the block's element.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n<style>\n"
        "body{font-family:Arial,Helvetica,sans-serif;font-size:9pt;color:#000;background:#fff;margin:0}\n"
        ".page{width:%2mm;margin:%3mm auto}\n"
        ".head{display:flex;justify-content:space-between;align-items:flex-start}\n"
        "h1{font-size:16pt;margin:0}\n"
        ".stamp{text-align:right;white-space:nowrap}\n"
        ".caption{font-weight:bold;margin-top:3mm}\n"
        "table{border-collapse:collapse;width:100%;table-layout:fixed;margin-top:3mm}\n"
        ".caption+table{margin-top:0.5mm}\n"
        "td,th{padding:0.6mm 1.2mm;vertical-align:top;text-align:left;overflow-wrap:anywhere}\n"
        "th{background:#e6e6e6;border-bottom:0.15mm solid #000}\n"
        "table.frame{border:0.25mm solid #000}\n"
        "table.grid td{border-bottom:0.15mm solid #b4b4b4}\n"
        "table.grid td+td,table.grid th+th{border-left:0.15mm solid #b4b4b4}\n"
        ".text{margin-top:3mm}\n"
        ".caption+.text{margin-top:0.5mm}\n"
        ".text.frame{border:0.25mm solid #000;padding:0.6mm 1.2mm}\n"
        ".swatch{display:inline-block;width:3mm;height:3mm;border:0.15mm solid #000;margin-right:1.2mm;"
        "vertical-align:middle}\n"
        "img{display:block;margin:3mm auto 0}\n"
        ".footer{border-top:0.15mm solid #000;margin-top:5mm;padding-top:1mm;font-size:8pt}\n"
        "</style>\n</head>\n<body>\n<div class=\"page\">\n")
                       .arg(htmlEscape(Report_PlainText(document.Title)))
                       .arg(REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM)
                       .arg(REPORT_MARGIN_MM);
    // Title and stamp go in through one arg() call, so a "%2" in the title is not replaced by the
    // stamp.
    html += QStringLiteral("<div class=\"head\"><h1>%1</h1><div class=\"stamp\">%2</div></div>\n")
                .arg(htmlFromMarkup(document.Title), htmlFromMarkup(document.Stamp));
    for (const TReportBlock &block : document.Blocks) {
        if (const auto *table = std::get_if<TReportTable>(&block)) {
            html += htmlTable(*table);
        } else if (const auto *text = std::get_if<TReportText>(&block)) {
            if (!text->Caption.isEmpty())
                html += QStringLiteral("<div class=\"caption\">") + htmlFromMarkup(text->Caption)
                        + QStringLiteral("</div>\n");
            QString style;
            // The height is a minimum: a longer text makes the box grow.
            if (text->MinimumHeightMm > 0)
                style = QStringLiteral(" style=\"min-height:%1mm\"").arg(text->MinimumHeightMm);
            html += QStringLiteral("<div class=\"text%1\"%2>").arg(text->Frame ? QStringLiteral(" frame") : QString(), style)
                    + htmlFromMarkup(text->Text) + QStringLiteral("</div>\n");
        } else if (const auto *picture = std::get_if<TReportPicture>(&block)) {
            // A null picture is left out together with its caption.
            if (picture->Image.isNull())
                continue;
            if (!picture->Caption.isEmpty())
                html += QStringLiteral("<div class=\"caption\">") + htmlFromMarkup(picture->Caption)
                        + QStringLiteral("</div>\n");
            // A width of zero or less means the full width between the margins, and a larger one
            // is cut to it.
            const double width = picture->WidthMm > 0
                                     ? std::min(picture->WidthMm, REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM)
                                     : REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM;
            // The picture travels inside the page as base64 data, so the export stays a single
            // file.
            html += QStringLiteral("<img style=\"width:%1mm\" alt=\"%2\" src=\"data:image/png;base64,")
                        .arg(width)
                        .arg(htmlEscape(Report_PlainText(picture->Caption)));
            html += QString::fromLatin1(pngData(picture->Image).toBase64());
            html += QStringLiteral("\">\n");
        }
    }
    html += QStringLiteral("<div class=\"footer\">") + htmlFromMarkup(document.Footer)
            + QStringLiteral("</div>\n</div>\n</body>\n</html>\n");
    return html.toUtf8();
}

// ---- RTF -----------------------------------------------------------------------------------

namespace {

// An inch has 1440 twips and 25.4 mm, which makes 56.69 twips per mm, kept here times 100 as a
// whole number.
constexpr int TwipsPerMm100 = 5669; // twips per 100 mm
int twips(double millimetres)
{
    // One inch: 25.4 * 5669 / 100 = 1439.9, rounded to 1440.
    return static_cast<int>(std::lround(millimetres * TwipsPerMm100 / 100.0));
}

// Collects the body text while table(), text() and picture() are called in document order, and
// notes each colour as it is first used. document() has to come last, because the colour table
// stands before the body in the file but is complete only when everything has been written. One
// object serves one document.
class RtfWriter
{
public:
    RtfWriter()
    {
        // The order is fixed: border and shading codes below name these three by number, as
        // \brdrcf1, \brdrcf2 and \clcbpat3.
        color(Qt::black);              // 1
        color(QColor(180, 180, 180));  // 2: grid lines
        color(QColor(230, 230, 230));  // 3: header shading
    }

    // Index of a colour in the colour table (1-based).
    int color(const QColor &c)
    {
        // Alpha is dropped, so colours that differ only there share one entry. A colour keeps its
        // number once given, as the body already refers to it.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        for (std::size_t i = 0; i < m_colors.size(); ++i)
            if (m_colors[i] == rgb)
                return static_cast<int>(i) + 1;
        m_colors.push_back(rgb);
        return static_cast<int>(m_colors.size());
    }

    static QString escape(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const ushort u = c.unicode();
            // These three are RTF's own syntax and need a backslash to be text.
            if (c == u'\\' || c == u'{' || c == u'}') {
                out += u'\\';
                out += c;
            } else if (c == u'\n') {
                // The space after a control word ends it and is not printed, so the text that
                // follows cannot run into the word.
                out += QStringLiteral("\\line ");
            } else if (c == u'\t') {
                out += QStringLiteral("\\tab ");
            } else if (u < 0x20) {
                // other control characters are left out
            } else if (u < 0x80) {
                out += c;
            } else {
                out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
            }
        }
        return out;
    }

    QString markup(const QString &text)
    {
        QString out;
        for (const TReportRun &run : Report_ParseMarkup(text)) {
            QString codes;
            if (run.Bold)
                codes += QStringLiteral("\\b");
            if (run.Italic)
                codes += QStringLiteral("\\i");
            if (run.Underline)
                codes += QStringLiteral("\\ul");
            // May add a colour to the table, one more reason why the table is written last.
            if (run.Color.isValid())
                codes += QStringLiteral("\\cf%1").arg(color(run.Color));
            // A run with codes gets its own braces, so the formatting ends with it: a bold "sum"
            // becomes {\b sum}. A run without codes takes the formatting of its paragraph, such as
            // the bold of a caption.
            if (codes.isEmpty())
                out += escape(run.Text);
            else
                out += u'{' + codes + u' ' + escape(run.Text) + u'}';
        }
        return out;
    }

    QString cellText(const TReportCell &cell, bool bold)
    {
        // \pard and \plain drop what the previous cell set, \intbl makes the paragraph part of the
        // table, and the \cell at the end closes the cell.
        QString out = QStringLiteral("\\pard\\plain\\intbl\\f0\\fs%1%2%3 ")
                          .arg(m_fontHalfPoints)
                          .arg(cell.AlignRight ? QStringLiteral("\\qr") : QStringLiteral("\\ql"))
                          .arg(bold || cell.Bold ? QStringLiteral("\\b") : QString());
        // 9632 is U+25A0, a filled square, shown in the swatch's colour.
        if (cell.Swatch.isValid())
            out += QStringLiteral("{\\cf%1 \\u9632?} ").arg(color(cell.Swatch));
        out += markup(cell.Text) + QStringLiteral("\\cell\n");
        return out;
    }

    void table(const TReportTable &table)
    {
        // RTF counts font sizes in half points, so 8.5 becomes 17. The value is kept in a member
        // because cellText() needs it for each cell of this table.
        m_fontHalfPoints = static_cast<int>(std::lround(table.FontSize * 2));
        // \keepn holds the caption on the same page as what follows. Without a caption a tiny
        // empty paragraph is written, which also keeps two tables in a row from running into one,
        // since RTF knows a table only as a run of rows.
        if (!table.Caption.isEmpty())
            m_body += QStringLiteral("\\pard\\plain\\f0\\fs%1\\b\\keepn\\sb170 ").arg(m_fontHalfPoints)
                      + markup(table.Caption) + QStringLiteral("\\par\n");
        else
            m_body += QStringLiteral("\\pard\\plain\\f0\\fs8\\par\n");
        const int width = twips(REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM);
        double total = 0;
        for (double w : table.Widths)
            total += std::max(0.0, w);
        // edges[c] and edges[c + 1] are the left and right edge of column c. Widths 1, 1 and 2 on
        // a line of 10000 twips give 0, 2500, 5000 and 10000. The running sum is rounded, not each
        // width, so rounding errors do not add up.
        std::vector<int> edges{0};
        // At least one column, so that a table without widths still has a right edge.
        const std::size_t columns = std::max<std::size_t>(1, table.Widths.size());
        double x = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            x += total > 0 && c < table.Widths.size() ? std::max(0.0, table.Widths[c]) / total : 1.0 / columns;
            edges.push_back(static_cast<int>(std::lround(x * width)));
        }
        // Pins the last edge to the full width, whatever the sum of the shares came to.
        edges.back() = width;
        // The header counts as a row, so that "first" and "last" in the lambda find the top and
        // bottom of the whole table.
        const std::size_t rowCount = table.Rows.size() + (table.Header.empty() ? 0 : 1);
        std::size_t index = 0;
        // RTF wants all cell definitions of a row before the first cell's text, so the two are
        // gathered in separate strings and joined at the end of the row.
        auto row = [&](const TReportRow &cells, bool header) {
            const bool first = index == 0;
            const bool last = index + 1 == rowCount;
            ++index;
            // \trhdr repeats the row at the top of each page, and \trkeep forbids a page break
            // inside the row.
            QString def = QStringLiteral("\\trowd\\trgaph68\\trleft0");
            if (header)
                def += QStringLiteral("\\trhdr");
            if (!table.Breakable)
                def += QStringLiteral("\\trkeep");
            QString texts;
            std::size_t column = 0;
            for (const TReportCell &cell : cells) {
                // Cells beyond the last column are dropped, as there is no edge for them.
                if (column >= columns)
                    break;
                // The index of the cell's right edge. A span of 3 from column 2 in a table of 4
                // ends at min(4, 5) = 4. A span below 1 counts as 1, so the column always moves
                // on.
                const std::size_t end = std::min(columns, column + static_cast<std::size_t>(std::max(1, cell.Span)));
                // The frame goes before the grid: where both apply, the thicker black line is
                // written and the grey one left out.
                auto border = [&](const char *side, bool frame, bool grid) {
                    if (frame)
                        def += QStringLiteral("\\clbrdr%1\\brdrs\\brdrw15\\brdrcf1").arg(QLatin1String(side));
                    else if (grid)
                        def += QStringLiteral("\\clbrdr%1\\brdrs\\brdrw10\\brdrcf2").arg(QLatin1String(side));
                };
                // The frame is drawn only by cells at the table's edge. Grid lines between columns
                // belong to the right-hand cell's left side, so no line is drawn twice. The header
                // has a line below it even without a grid.
                border("t", table.Frame && first, false);
                border("l", table.Frame && column == 0, table.Grid && column > 0);
                border("b", table.Frame && last, header || table.Grid);
                border("r", table.Frame && end == columns, false);
                if (header)
                    def += QStringLiteral("\\clcbpat3");
                // \cellx sets the right edge and closes this cell's definition, so its borders and
                // shading must already be written.
                def += QStringLiteral("\\clvertalt\\cellx%1").arg(edges[end]);
                texts += cellText(cell, header);
                column = end;
            }
            // A row must have a cell, so an empty one gets a single cell over the full width and
            // keeps its place in the table.
            if (cells.empty()) {
                def += QStringLiteral("\\cellx%1").arg(width);
                texts += QStringLiteral("\\pard\\plain\\intbl\\cell\n");
            }
            m_body += def + u'\n' + texts + QStringLiteral("\\row\n");
        };
        if (!table.Header.empty())
            row(table.Header, true);
        for (const TReportRow &r : table.Rows)
            row(r, false);
    }

    void text(const TReportText &block)
    {
        const int size = static_cast<int>(std::lround(block.FontSize * 2));
        if (!block.Caption.isEmpty())
            m_body += QStringLiteral("\\pard\\plain\\f0\\fs%1\\b\\keepn\\sb170 ").arg(size) + markup(block.Caption)
                      + QStringLiteral("\\par\n");
        // The space above the block belongs to the caption if there is one, otherwise to the text
        // itself.
        m_body += QStringLiteral("\\pard\\plain\\f0\\fs%1%2%3 ")
                      .arg(size)
                      .arg(block.Caption.isEmpty() ? QStringLiteral("\\sb170") : QString())
                      .arg(block.Frame ? QStringLiteral("\\box\\brdrs\\brdrw15\\brsp40") : QString())
                  + markup(block.Text) + QStringLiteral("\\par\n");
    }

    void picture(const TReportPicture &block)
    {
        // The width is a divisor for the height below.
        if (block.Image.isNull() || block.Image.width() <= 0)
            return;
        if (!block.Caption.isEmpty())
            m_body += QStringLiteral("\\pard\\plain\\f0\\fs18\\b\\keepn\\sb170 ") + markup(block.Caption)
                      + QStringLiteral("\\par\n");
        const double contentWidth = REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM;
        const double widthMm = block.WidthMm > 0 ? std::min(block.WidthMm, contentWidth) : contentWidth;
        // Keeps the proportions: 800 x 600 pixels shown 100 mm wide become 75 mm high. \picw and
        // \pich take the pixels, the two goals take the printed size in twips.
        const double heightMm = widthMm * block.Image.height() / block.Image.width();
        m_body += QStringLiteral("\\pard\\plain\\qc\\sb170{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                      .arg(block.Image.width())
                      .arg(block.Image.height())
                      .arg(twips(widthMm))
                      .arg(twips(heightMm));
        const QByteArray hex = pngData(block.Image).toHex();
        // The hex digits are broken into lines of 128, which is 64 bytes each; readers skip line
        // ends inside the data.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            m_body += QString::fromLatin1(hex.mid(i, 128)) + u'\n';
        m_body += QStringLiteral("}\\par\n");
    }

    QByteArray document(const TReportDocument &document)
    {
        const int width = twips(REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM);
        // A right-aligned tab at the full text width pushes the stamp against the right margin,
        // with the title at the left on the same line.
        QString head = QStringLiteral("\\pard\\plain\\f0\\fs32\\tqr\\tx%1{\\b ").arg(width) + markup(document.Title)
                       + QStringLiteral("}\\tab{\\fs18 ") + markup(document.Stamp) + QStringLiteral("}\\par\n");
        // The title line goes before the blocks already collected, so a second call would add it
        // twice.
        m_body.prepend(head);
        m_body += QStringLiteral("\\pard\\plain\\f0\\fs18\\par\n");
        // PAGE and NUMPAGES are fields that the reader works out; the 1 in each is what stands
        // there until it does.
        QString footer = QStringLiteral("{\\footer\\pard\\plain\\f0\\fs16\\brdrt\\brdrs\\brdrw10\\tqr\\tx%1 ").arg(width)
                         + markup(document.Footer)
                         + QStringLiteral("\\tab{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}/"
                                          "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\n");
        // Written only now, as title, stamp and footer may have added colours. The lone semicolon
        // is entry 0, the automatic colour, which makes the first element of m_colors number 1.
        QString colors = QStringLiteral("{\\colortbl;");
        for (QRgb rgb : m_colors)
            colors += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(rgb)).arg(qGreen(rgb)).arg(qBlue(rgb));
        colors += QStringLiteral("}\n");
        // The bottom margin is made 7 mm deeper than the others to leave room for the footer.
        const int margin = twips(REPORT_MARGIN_MM);
        QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n")
                      + colors
                      + QStringLiteral("{\\info{\\title ") + escape(Report_PlainText(document.Title))
                      + QStringLiteral("}{\\author ") + escape(CreatorName) + QStringLiteral("}}\n")
                      + QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%3\\margt%3\\margb%4\\footery%3\\widowctrl\n")
                            .arg(twips(REPORT_PAPER_WIDTH_MM))
                            .arg(twips(REPORT_PAPER_HEIGHT_MM))
                            .arg(margin)
                            .arg(margin + twips(7))
                      + footer + m_body + QStringLiteral("}\n");
        return rtf.toLatin1();
    }

private:
    std::vector<QRgb> m_colors;
    QString m_body;
    int m_fontHalfPoints = 18;
};

} // namespace

QByteArray Report_RtfText(const TReportDocument &document)
{
    RtfWriter writer;
    for (const TReportBlock &block : document.Blocks) {
        if (const auto *table = std::get_if<TReportTable>(&block))
            writer.table(*table);
        else if (const auto *text = std::get_if<TReportText>(&block))
            writer.text(*text);
        else if (const auto *picture = std::get_if<TReportPicture>(&block))
            writer.picture(*picture);
    }
    return writer.document(document);
}

// ---- Spreadsheet ---------------------------------------------------------------------------

namespace {

// Writes marked-up text into the cells of one sheet and keeps the formats made so far. Workbook,
// sheet and formats belong to the library, which frees them in workbook_close(); no method may be
// called after that.
class XlsxWriter
{
public:
    XlsxWriter(lxw_workbook *workbook, lxw_worksheet *sheet) : m_workbook(workbook), m_sheet(sheet) {}

    lxw_format *format(bool bold, bool italic, bool underline, const QColor &color, bool header = false,
                       bool right = false, double size = 0)
    {
        // The colour is kept as a number, with -1 for "none", so that plain text and explicit
        // black (0) stay different keys. Equal styles share one format, and the workbook gets one
        // per combination instead of one per cell.
        const auto key = std::make_tuple(bold, italic, underline, color.isValid() ? int(color.rgb() & 0xFFFFFF) : -1,
                                         header, right, size);
        const auto it = m_formats.find(key);
        if (it != m_formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(m_workbook);
        format_set_font_name(f, "Arial");
        // A size of 0 stands for the normal 9 points.
        format_set_font_size(f, size > 0 ? size : 9);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        format_set_text_wrap(f);
        if (right)
            format_set_align(f, LXW_ALIGN_RIGHT);
        if (bold)
            format_set_bold(f);
        if (italic)
            format_set_italic(f);
        if (underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (color.isValid())
            format_set_font_color(f, static_cast<lxw_color_t>(color.rgb() & 0xFFFFFF));
        if (header) {
            format_set_bg_color(f, 0xE6E6E6);
            format_set_bottom(f, LXW_BORDER_THIN);
        }
        m_formats.emplace(key, f);
        return f;
    }

    // One cell with its markup: a rich string when the styles change inside it.
    void write(lxw_row_t row, lxw_col_t col, const QString &markup, bool bold, bool header = false,
               bool right = false, double size = 0)
    {
        std::vector<TReportRun> runs = Report_ParseMarkup(markup);
        // The library refuses a rich string with an empty piece, so empty runs go first. This also
        // lets text with one real run take the simple way below.
        runs.erase(std::remove_if(runs.begin(), runs.end(), [](const TReportRun &r) { return r.Text.isEmpty(); }),
                   runs.end());
        lxw_format *cellFormat = format(bold, false, false, {}, header, right, size);
        // An empty header cell is written as a blank, so that its shading and line still show.
        // Other empty cells are not written at all.
        if (runs.empty()) {
            if (header)
                worksheet_write_blank(m_sheet, row, col, cellFormat);
            return;
        }
        // A rich string needs at least two pieces, so a single run is written as a plain string
        // with its style on the whole cell.
        if (runs.size() == 1) {
            const TReportRun &r = runs.front();
            const QByteArray text = r.Text.toUtf8();
            worksheet_write_string(m_sheet, row, col, text.constData(),
                                   format(bold || r.Bold, r.Italic, r.Underline, r.Color, header, right, size));
            return;
        }
        // texts owns the bytes that the tuples point to and has to live until the library call is
        // done. tuples gets its full size at once, so the addresses collected in pointers stay
        // valid.
        std::vector<QByteArray> texts;
        std::vector<lxw_rich_string_tuple> tuples(runs.size());
        std::vector<lxw_rich_string_tuple *> pointers;
        texts.reserve(runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            texts.push_back(runs[i].Text.toUtf8());
            // Shading and alignment belong to the cell and come from cellFormat; a piece carries
            // font settings only.
            tuples[i].format = format(bold || runs[i].Bold, runs[i].Italic, runs[i].Underline, runs[i].Color, false,
                                      false, size);
            tuples[i].string = const_cast<char *>(texts.back().constData());
            pointers.push_back(&tuples[i]);
        }
        // The library reads the list up to a null pointer.
        pointers.push_back(nullptr);
        worksheet_write_rich_string(m_sheet, row, col, pointers.data(), cellFormat);
    }

private:
    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    std::map<std::tuple<bool, bool, bool, int, bool, bool, double>, lxw_format *> m_formats;
};

QString sheetName(const QString &title)
{
    QString name = Report_PlainText(title);
    // A sheet name may not contain these characters, be longer than 31 characters, or begin or end
    // with an apostrophe.
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : name)
        if (forbidden.contains(c) || c < u' ')
            c = u' ';
    // "Run 3/4: totals" has become "Run 3 4  totals" and is closed up to "Run 3 4 totals". The
    // second trim removes a space that the cut at 31 may have left at the end.
    name = name.simplified().left(31).trimmed();
    // An apostrophe at either end removes all of them, those inside the name included.
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        name.remove(u'\'');
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

// The workbook library prints its numbers (column widths, margins, picture
// scales) through the C library, in the number format of the locale the
// program runs under: under a decimal comma the workbook would hold "11,57"
// where every reader wants "11.57". For the life of this object the calling
// thread prints numbers in the "C" format; the rest of the program, and its
// own number display, keep the user's locale.
class CNumberFormatScope
{
public:
    CNumberFormatScope()
    {
        // Works on a copy of the thread's current locale, so that only the number category is
        // replaced and the others stay as they are.
        locale_t base = duplocale(uselocale(nullptr));
        if (!base)
            return;
        // On success newlocale() takes over base, so it must be freed here only when the call
        // fails.
        m_c = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!m_c) {
            freelocale(base);
            return;
        }
        m_previous = uselocale(m_c);
    }
    ~CNumberFormatScope()
    {
        if (!m_c)
            return;
        // The old locale has to be back in use before m_c is freed, because a locale in use must
        // not be freed.
        uselocale(m_previous);
        freelocale(m_c);
    }
    // A copy would restore and free the same locale a second time.
    CNumberFormatScope(const CNumberFormatScope &) = delete;
    CNumberFormatScope &operator=(const CNumberFormatScope &) = delete;

private:
    locale_t m_c = nullptr;
    locale_t m_previous = nullptr;
};

QByteArray headerFooterText(const QString &text)
{
    QString t = Report_PlainText(text);
    // "&" starts a code in a footer, so a real one is doubled: "R&D" becomes "R&&D".
    t.replace(u'&', QStringLiteral("&&"));
    return t.toUtf8();
}

} // namespace

bool Report_WriteXlsx(const TReportDocument &document, const QString &fileName, QString *error)
{
    const QByteArray nativePath = QFile::encodeName(fileName);
    // The library reports a failing disk as a file or zip error of its own
    // ("Zip generic error ZIP_ERRNO"); errno still holds the system's reason.
    auto failed = [error](const QString &library, bool fileError) {
        // Read first, before another call can change it. A value of 0 says nothing, and then the
        // library's text is used.
        const int cause = errno;
        *error = fileError && cause != 0 ? System_ErrorText(cause) : library;
        return false;
    };
    // Has to live until after workbook_close(), since the library prints the sheet's numbers there
    // as well.
    const CNumberFormatScope cNumbers;
    // Cleared so that failed() cannot report the cause of some earlier, unrelated call.
    errno = 0;

    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *workbook = workbook_new_opt(nativePath.constData(), &options);
    if (!workbook)
        return failed(QStringLiteral("the workbook could not be created"), true);
    const QByteArray name = sheetName(document.Title).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.constData());
    // If the name is refused, the sheet is added without one and the library gives it a default
    // name.
    if (!sheet)
        sheet = workbook_add_worksheet(workbook, nullptr);
    XlsxWriter writer(workbook, sheet);

    // Columns as wide as the data table's share of the printed width.
    const TReportTable *main = mainTable(document);
    std::size_t columns = main ? std::max<std::size_t>(1, main->Widths.size()) : 1;
    {
        // Column widths are set in characters, not millimetres, so the printed width is converted
        // before it is shared out. No column gets fewer than 4 characters, however small its
        // share.
        const double totalChars = (REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM) / 1.9;
        double total = 0;
        if (main)
            for (double w : main->Widths)
                total += std::max(0.0, w);
        for (std::size_t c = 0; c < columns; ++c) {
            const double share = main && total > 0 ? std::max(0.0, main->Widths[c]) / total : 1.0 / columns;
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(4.0, share * totalChars), nullptr);
        }
    }
    // Done after the widths are set: columns beyond the main table keep the default width but
    // count for the place of the stamp.
    for (const TReportBlock &block : document.Blocks)
        if (const auto *table = std::get_if<TReportTable>(&block))
            columns = std::max(columns, table->Widths.size());

    worksheet_set_paper(sheet, 1); // Letter
    // The library takes margins in inches, in the order left, right, top, bottom. The bottom one
    // is 0.3 inch deeper for the footer.
    const double margin = REPORT_MARGIN_MM / 25.4;
    worksheet_set_margins(sheet, margin, margin, margin, margin + 0.3);
    // &L and &R begin the left and right part of the footer; &P is the page number and &N the
    // number of pages.
    const QByteArray footer = "&L" + headerFooterText(document.Footer) + "&R&P/&N";
    worksheet_set_footer(sheet, footer.constData());
    // One page wide; the 0 lets the sheet run to as many pages in height as it needs.
    worksheet_fit_to_pages(sheet, 1, 0);

    lxw_row_t row = 0;
    writer.write(row, 0, document.Title, true, false, false, 14);
    // The stamp goes into the last column. With one column it goes into the second instead, as it
    // would overwrite the title in the first.
    writer.write(row, lxw_col_t(columns > 1 ? columns - 1 : 1), document.Stamp, false, false, true);
    row += 2;
    for (const TReportBlock &block : document.Blocks) {
        if (const auto *table = std::get_if<TReportTable>(&block)) {
            if (!table->Caption.isEmpty())
                writer.write(row++, 0, table->Caption, true);
            auto writeRow = [&](const TReportRow &cells, bool header) {
                lxw_col_t col = 0;
                for (const TReportCell &cell : cells) {
                    QString text = cell.Text;
                    // The swatch is put before the text as markup, a coloured square, so write()
                    // makes a rich string of the two.
                    if (cell.Swatch.isValid())
                        text = QStringLiteral("<font color=\"%1\">\u25A0</font> ").arg(colorName(cell.Swatch)) + text;
                    writer.write(row, col, text, header || cell.Bold, header, cell.AlignRight);
                    // Cells are not merged; the next one just skips the columns covered. A span of
                    // 3 at column 1 puts the next text into column 4.
                    col = lxw_col_t(col + std::max(1, cell.Span));
                }
                ++row;
            };
            if (!table->Header.empty())
                writeRow(table->Header, true);
            for (const TReportRow &r : table->Rows)
                writeRow(r, false);
        } else if (const auto *text = std::get_if<TReportText>(&block)) {
            if (!text->Caption.isEmpty())
                writer.write(row++, 0, text->Caption, true);
            // Each line gets its own row. "\r\n" stands before "\r" in the pattern, so a Windows
            // line end counts as one break and leaves no empty row.
            for (const QString &line : text->Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n|<br\\s*/?>"),
                                                                           QRegularExpression::CaseInsensitiveOption)))
                writer.write(row++, 0, line, false);
        } else if (const auto *picture = std::get_if<TReportPicture>(&block)) {
            if (picture->Image.isNull())
                continue;
            if (!picture->Caption.isEmpty())
                writer.write(row++, 0, picture->Caption, true);
            const QByteArray png = pngData(picture->Image);
            const double contentMm = REPORT_PAPER_WIDTH_MM - 2 * REPORT_MARGIN_MM;
            const double widthMm = picture->WidthMm > 0 ? std::min(picture->WidthMm, contentMm) : contentMm;
            // Pixels at 96 per inch: 50.8 mm are 192 pixels, so a picture 384 pixels wide gets a
            // scale of 0.5. The same scale is used for the height to keep the proportions.
            const double widthPx = widthMm / 25.4 * 96;
            lxw_image_options imageOptions{};
            imageOptions.x_scale = widthPx / picture->Image.width();
            imageOptions.y_scale = imageOptions.x_scale;
            worksheet_insert_image_buffer_opt(sheet, row, 0, reinterpret_cast<const unsigned char *>(png.constData()),
                                              std::size_t(png.size()), &imageOptions);
            // A picture floats over the cells and takes up no rows itself, so the text below must
            // be moved past it. At 20 pixels a row, a height of 300 pixels at scale 0.5 needs 150
            // / 20 = 7.5, rounded up to 8 rows.
            row += lxw_row_t(std::ceil(picture->Image.height() * imageOptions.y_scale / 20.0));
        }
        ++row;
    }

    // Cleared again, because calls that succeeded may have left a value in errno.
    errno = 0;
    // The file is written here, and the workbook is freed even when that fails. Workbook, sheet
    // and writer must not be touched afterwards.
    const lxw_error result = workbook_close(workbook);
    // errno is asked only for the library's file and zip errors; for other codes it would name a
    // cause that has nothing to do with them.
    if (result != LXW_NO_ERROR)
        return failed(QString::fromUtf8(lxw_strerror(result)),
                      result >= LXW_ERROR_CREATING_XLSX_FILE && result <= LXW_ERROR_ZIP_CLOSE);
    return true;
}

// ---- GIF -----------------------------------------------------------------------------------

namespace {

int gifOutput(GifFileType *gif, const GifByteType *data, int length)
{
    // UserData is the byte array given to EGifOpen. The full length has to be returned, as the
    // library takes a smaller number for a write error.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

QString gifError(int code)
{
    // The library returns null for a code it has no text for.
    const char *text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

} // namespace

QByteArray Report_GifData(const QImage &image, QString *error)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    // GIF stores width and height in 16 bits each, which sets the limit of 65535.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) {
        *error = QStringLiteral("the picture is empty or too large for GIF");
        return {};
    }
    // Counted in size_t, since the largest allowed picture has more pixels than an int can hold.
    const std::size_t count = std::size_t(w) * std::size_t(h);
    std::vector<GifByteType> red(count), green(count), blue(count), indexed(count);
    for (int y = 0; y < h; ++y) {
        // Read line by line because lines are padded to a multiple of 4 bytes: 5 pixels use 15 of
        // 16. The library's colour reduction wants the three channels in separate arrays.
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            red[i] = line[3 * x];
            green[i] = line[3 * x + 1];
            blue[i] = line[3 * x + 2];
        }
    }
    // The library may lower this to the number of colours used. The map below is still made with
    // 256 entries, because its size must be a power of two; the unused ones are zero.
    int colors = 256;
    GifColorType palette[256]{};
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colors, red.data(), green.data(), blue.data(), indexed.data(),
                          palette)
        == GIF_ERROR) {
        *error = QStringLiteral("the colours could not be reduced to 256");
        return {};
    }
    ColorMapObject *map = GifMakeMapObject(256, palette);
    if (!map) {
        *error = QStringLiteral("out of memory");
        return {};
    }
    QByteArray data;
    int code = 0;
    // From here on both the map and the encoder have to be released on each way out.
    GifFileType *gif = EGifOpen(&data, gifOutput, &code);
    if (!gif) {
        GifFreeMapObject(map);
        *error = gifError(code);
        return {};
    }
    // The map is given as the global one, so the image brings none of its own. The library copies
    // it, and ours is still freed below.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, indexed.data() + std::size_t(y) * std::size_t(w), w) == GIF_OK;
    // Read before the close below, which frees gif.
    if (!ok)
        code = gif->Error;
    int closeCode = 0;
    // Closed even after a failure, since that releases the encoder. An error from closing counts
    // only if nothing failed before, so the first cause is the one reported.
    if (EGifCloseFile(gif, &closeCode) != GIF_OK && ok) {
        ok = false;
        code = closeCode;
    }
    GifFreeMapObject(map);
    if (!ok) {
        *error = gifError(code);
        return {};
    }
    return data;
}

// ---- TIFF ----------------------------------------------------------------------------------

namespace {

// A little-endian TIFF written from the front; offsets are known as it goes.
class TiffBuilder
{
public:
    TiffBuilder()
    {
        // The header: "II" for little-endian, the number 42 that marks a TIFF, then the offset of
        // the first page's directory. That offset is not known yet, so its position is kept in
        // m_nextLink.
        m_data.append("II", 2);
        u16(42);
        m_nextLink = m_data.size();
        u32(0); // first IFD, patched
    }

    void page(const QImage &image, int index, int count, int dpi)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        const int w = rgb.width();
        const int h = rgb.height();
        QByteArray raw;
        raw.reserve(qsizetype(w) * 3 * h);
        // Line by line, to leave out the padding at the end of each line; TIFF expects the pixels
        // without gaps.
        for (int y = 0; y < h; ++y)
            raw.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), qsizetype(w) * 3);
        // qCompress gives a zlib stream behind a 4-byte length: TIFF's Deflate takes the stream.
        const QByteArray zlib = qCompress(raw, 6).mid(4);
        // Gives the uncompressed page back before the output grows.
        raw = QByteArray();

        const quint32 stripOffset = quint32(m_data.size());
        m_data.append(zlib);
        // TIFF wants offsets to be even, and compressed data can have any length.
        align();
        const quint32 bitsOffset = quint32(m_data.size());
        // Three 16-bit values need 6 bytes and do not fit into an entry's 4-byte value field, so
        // they stand here and the entry holds their offset. The same goes for the resolution, a
        // fraction of two 32-bit numbers.
        u16(8);
        u16(8);
        u16(8);
        align();
        const quint32 resolutionOffset = quint32(m_data.size());
        u32(quint32(dpi));
        u32(1);

        align();
        // Links this directory to the chain: the first page fills the offset in the header, a
        // later one the link at the end of the page before it.
        patch(m_nextLink, quint32(m_data.size()));
        struct Entry
        {
            quint16 Tag, Type;
            quint32 Count, Value;
        };
        constexpr quint16 Short = 3, Long = 4, Rational = 5;
        // The entries must stay in ascending order of their tags. The last one packs page index
        // and page count into one value: the second of 3 pages gives 1 | (3 << 16) = 0x00030001,
        // written as the bytes 01 00 03 00, which read as the two shorts 1 and 3.
        const Entry entries[] = {
            {254, Long, 1, 2}, // a page of a multi-page document
            {256, Long, 1, quint32(w)},
            {257, Long, 1, quint32(h)},
            {258, Short, 3, bitsOffset},
            {259, Short, 1, 8}, // Deflate
            {262, Short, 1, 2}, // RGB
            {273, Long, 1, stripOffset},
            {277, Short, 1, 3},
            {278, Long, 1, quint32(h)},
            {279, Long, 1, quint32(zlib.size())},
            {282, Rational, 1, resolutionOffset},
            {283, Rational, 1, resolutionOffset},
            {284, Short, 1, 1},  // chunky
            {296, Short, 1, 2},  // inch
            {297, Short, 2, quint32(index) | (quint32(count) << 16)},
        };
        u16(quint16(std::size(entries)));
        for (const Entry &e : entries) {
            u16(e.Tag);
            u16(e.Type);
            u32(e.Count);
            // A single short stands at the start of the 4-byte field and is filled up with zeros.
            // The other entries hold a whole 32-bit number, an offset or the packed pair.
            if (e.Type == Short && e.Count == 1) {
                u16(quint16(e.Value));
                u16(0);
            } else {
                u32(e.Value);
            }
        }
        // The zero ends the chain; if another page follows, its call replaces it with an offset.
        m_nextLink = m_data.size();
        u32(0);
    }

    const QByteArray &data() const { return m_data; }

private:
    void u16(quint16 v)
    {
        const char b[2] = {char(v & 0xFF), char(v >> 8)};
        m_data.append(b, 2);
    }
    void u32(quint32 v)
    {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        m_data.append(b, 4);
    }
    void patch(qsizetype at, quint32 v)
    {
        // Lowest byte first, matching u32().
        for (int i = 0; i < 4; ++i)
            m_data[at + i] = char((v >> (8 * i)) & 0xFF);
    }
    void align()
    {
        if (m_data.size() % 2)
            m_data.append('\0');
    }

    QByteArray m_data;
    // Position of the link that still waits for the next directory's offset.
    qsizetype m_nextLink = 0;
};

} // namespace

QByteArray Report_TiffData(int pageCount, const std::function<QImage(int page)> &page, QString *error,
                           const TReportProgress &progress)
{
    TiffBuilder tiff;
    for (int p = 0; p < pageCount; ++p) {
        // Pages are drawn one at a time, so a single uncompressed image is held besides the
        // growing file.
        const QImage image = page(p);
        if (image.isNull()) {
            *error = QStringLiteral("page %1 of %2 could not be drawn").arg(p + 1).arg(pageCount);
            return {};
        }
        // Dots per metre become dots per inch: 11811 * 0.0254 = 299.9994, rounded to 300. An image
        // without a resolution gets the default, so the tag is never zero.
        tiff.page(image, p, pageCount, qRound(image.dotsPerMeterX() * 0.0254) > 0
                                           ? qRound(image.dotsPerMeterX() * 0.0254)
                                           : REPORT_IMAGE_DPI);
        // Offsets in the file are 32-bit numbers. The size is checked after each page, and the
        // export stops just below 2 GiB.
        if (tiff.data().size() > 0x7FFF0000) {
            *error = QStringLiteral("the pictures are too large for one TIFF file");
            return {};
        }
        if (progress)
            progress(p + 1, pageCount);
    }
    return tiff.data();
}

// ---- Export ---------------------------------------------------------------------------------

namespace {

QByteArray encodeImage(const QImage &image, const char *format, QString *error)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The other format that comes here, BMP, keeps its default settings.
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(90);
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return data;
}

} // namespace

TReportExportResult Report_Export(const TReportDocument &document, TReportFormat format, const QString &fileName,
                                  const TReportProgress &progress)
{
    TReportExportResult result;
    QString error;
    switch (format) {
    case TReportFormat::Pdf: {
        const TReportLayout layout(document);
        // Drawn into memory first, so a failure while drawing leaves an existing file as it was.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!Report_WritePdf(layout, buffer, progress)) {
            result.Error = fileError(fileName, QStringLiteral("the PDF could not be drawn"));
            return result;
        }
        if (!writeWhole(fileName, data, &error)) {
            result.Error = error;
            return result;
        }
        break;
    }
    case TReportFormat::Xls: {
        // The library writes a named file: the atomic writer's temporary one.
        TAtomicFile out(fileName);
        const bool opened = out.Open();
        // A workbook error is passed to the atomic writer, so the check below can take its text
        // from ErrorString() whichever step failed. Commit() is not tried on a file that never
        // opened.
        if (opened && !Report_WriteXlsx(document, out.TemporaryFileName(), &error))
            out.Fail(error);
        if (!opened || !out.Commit()) {
            result.Error = fileError(fileName, out.ErrorString());
            return result;
        }
        break;
    }
    case TReportFormat::Html:
    case TReportFormat::Rtf:
    case TReportFormat::Tiff: {
        QByteArray data;
        if (format == TReportFormat::Html) {
            data = Report_HtmlText(document);
        } else if (format == TReportFormat::Rtf) {
            data = Report_RtfText(document);
        } else {
            const TReportLayout layout(document);
            // Of the three formats here only TIFF reports progress; HTML and RTF are made in one
            // go.
            data = Report_TiffData(layout.PageCount(), [&layout](int p) { return layout.RenderPage(p); }, &error,
                                   progress);
        }
        // Empty data is the sign of failure, with the reason in error.
        if (data.isEmpty()) {
            result.Error = fileError(fileName, error);
            return result;
        }
        if (!writeWhole(fileName, data, &error)) {
            result.Error = error;
            return result;
        }
        break;
    }
    case TReportFormat::Jpeg:
    case TReportFormat::Bmp:
    case TReportFormat::Gif: {
        const TReportLayout layout(document);
        // One name per page, so p is the index of both the page and its file.
        const QStringList files = Report_OutputFiles(format, fileName, layout.PageCount());
        for (int p = 0; p < files.size(); ++p) {
            const QImage image = layout.RenderPage(p);
            QByteArray data;
            if (image.isNull())
                error = QStringLiteral("the page could not be drawn");
            else if (format == TReportFormat::Gif)
                data = Report_GifData(image, &error);
            else
                data = encodeImage(image, format == TReportFormat::Jpeg ? "jpeg" : "bmp", &error);
            QString writeError;
            // Data is tested first, so a page that could not be encoded is never written as an
            // empty file.
            if (data.isEmpty() || !writeWhole(files[p], data, &writeError)) {
                result.Error = data.isEmpty() ? fileError(files[p], error) : writeError;
                // If page 3 of 5 fails, the text ends with "Page 3 of 5 failed; 2 pages were
                // written before it." Those files stay on disk.
                if (files.size() > 1)
                    result.Error += QStringLiteral("\nPage %1 of %2 failed; %3 written before it.")
                                        .arg(p + 1)
                                        .arg(files.size())
                                        .arg(p == 0 ? QStringLiteral("no page was")
                                                    : p == 1 ? QStringLiteral("1 page was")
                                                             : QStringLiteral("%1 pages were").arg(p));
                return result;
            }
            // Added only after the write, so that even a failed result lists exactly the pages
            // that were written.
            result.Files << files[p];
            if (progress)
                progress(p + 1, int(files.size()));
        }
        // Returns here because the common end below would add the unnumbered file name to the
        // list.
        result.Ok = true;
        return result;
    }
    }
    // Reached by the formats that write one file, after their break.
    result.Files << fileName;
    result.Ok = true;
    return result;
}
