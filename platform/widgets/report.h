// The report engine shared by the parameter, monitor, status and trend
// reports: a report is described once as a document (a title band of blocks,
// a table of rows, pictures, a footer), laid out on Letter paper with 10 mm
// margins and then painted (print, preview, PDF, page pictures) or written
// in the structured formats (HTML, RTF, spreadsheet).
//
// Cell texts carry a light markup: <b>, <i>, <u>, <font color="#RRGGBB"> and
// their end tags, <br>, the entities &lt; &gt; &amp; &quot; &#N;, and line
// breaks ("\r\n", "\r" or "\n"). Anything else is shown as typed.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

class QDateTime;
class QPainter;

// ---- Light markup ----------------------------------------------------------------------------
struct TReportRun
{
    QString Text; // '\n' breaks the line
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color; // invalid: the text colour of the place it is shown in
};
bool operator==(const TReportRun &a, const TReportRun &b);

// Neighbouring runs of the same style are joined.
std::vector<TReportRun> Report_ParseMarkup(const QString &markup);
// The text without its markup.
QString Report_PlainText(const QString &markup);
// Plain text made safe to put into a marked-up cell.
QString Report_Escape(const QString &plain);
// Plain lines made safe for a memo, each ended by a line break.
QString Report_EscapedLines(const QStringList &lines);

// ---- The document --------------------------------------------------------------------------
struct TReportCell
{
    TReportCell() = default;
    TReportCell(const QString &text) : Text(text) {}
    TReportCell(const char *text) : Text(QString::fromUtf8(text)) {}

    QString Text;          // light markup
    int Span = 1;          // columns the cell covers
    bool Bold = false;     // the whole cell bold (labels)
    bool AlignRight = false;
    QColor Swatch;         // when valid: a small filled square before the text (colour markers)
};
using TReportRow = std::vector<TReportCell>;

// A table of rows. The title band is made of small tables kept on one page;
// the data table (Breakable) runs over as many pages as it needs and repeats
// its header row on each of them.
struct TReportTable
{
    QString Caption;            // bold line above the table; empty: none
    std::vector<double> Widths; // relative column widths; their count is the column count
    TReportRow Header;          // bold, shaded header row; empty: none
    std::vector<TReportRow> Rows;
    bool Frame = false;         // a frame around the table
    bool Grid = false;          // thin lines between rows and columns
    bool Breakable = false;
    double FontSize = 9;        // points
};

// A block of text, one paragraph per line; may run over pages line by line.
struct TReportText
{
    QString Text; // light markup
    QString Caption;
    bool Frame = false;
    double FontSize = 9;
    double MinimumHeightMm = 0; // a framed block keeps at least this height
};

// A picture, as wide as given (0: the full width, never wider); kept on one page.
struct TReportPicture
{
    QImage Image;
    double WidthMm = 0;
    QString Caption;
};

using TReportBlock = std::variant<TReportTable, TReportText, TReportPicture>;

struct TReportDocument
{
    QString Title;  // large, bold, top left of the first page
    QString Stamp;  // top right of the first page: date and time of the fill (Report_Stamp)
    std::vector<TReportBlock> Blocks; // below the title, in order
    QString Footer; // left of every page's footer; the right holds "page/pages"
};

// The program's credit line in the footer of every report page.
inline const QString Report_ProgramFooter = QStringLiteral("KOVA QD70 Link Software");

// The date and time as the reports print them: short date, blank, time.
QString Report_Stamp(const QDateTime &when);
// The footer's page number text, "n/m".
QString Report_PageNumberText(int page, int pageCount);

// ---- Paper -----------------------------------------------------------------------------------
inline constexpr double REPORT_PAPER_WIDTH_MM = 215.9; // Letter
inline constexpr double REPORT_PAPER_HEIGHT_MM = 279.4;
inline constexpr double REPORT_MARGIN_MM = 10;
// Resolution of the page pictures (JPEG, BMP, TIFF, GIF).
inline constexpr int REPORT_IMAGE_DPI = 150;

// ---- Layout ----------------------------------------------------------------------------------
// The document cut into pages. Laid out once, painted on any device.
class TReportLayout
{
public:
    explicit TReportLayout(const TReportDocument &document);
    ~TReportLayout();
    TReportLayout(TReportLayout &&) noexcept;
    TReportLayout &operator=(TReportLayout &&) noexcept;

    int PageCount() const;
    const QString &Title() const;
    // Paints a page with the paper's top left corner at the painter's origin,
    // scaled so that the paper is `paperSize` device units large.
    void PaintPage(QPainter &painter, int page, const QSizeF &paperSize) const;
    // The page as a white picture at the given resolution.
    QImage RenderPage(int page, int dpi = REPORT_IMAGE_DPI) const;
    // The plain text of the items on a page, in painting order (for checks).
    QStringList PageTexts(int page) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
