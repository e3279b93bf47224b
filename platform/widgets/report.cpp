/*
 * Turns light markup into styled runs, and a report document into pages of positioned items that
 * can be painted at any size. Runs are wrapped into text layouts, and blocks are measured first
 * and then placed from top to bottom by a cursor that opens new pages. Coordinates are dots on the
 * paper, so painting comes down to one scale and a walk over the stored items. The footer is added
 * last, once the page count is known. Measuring and placing use the same paddings, font sizes and
 * swatch size, so a change on one side has to be made on the other.
 */
#include "platform/widgets/report.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// ---- Light markup ----------------------------------------------------------------------------

bool operator==(const TReportRun &a, const TReportRun &b)
{
    return a.Text == b.Text && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline
           && a.Color == b.Color;
}

namespace {

// The style in force while markup is read. Levels are counted rather than flagged, so nested tags
// work: with two bold tags open, the first end tag leaves the level at 1 and the text stays bold.
struct MarkupState
{
    int Bold = 0;
    int Italic = 0;
    int Underline = 0;
    // A stack of the open font tags' colours with the innermost last; an empty stack gives the
    // invalid colour, which means the default one.
    std::vector<QColor> Colors;

    QColor Color() const { return Colors.empty() ? QColor() : Colors.back(); }
};

bool sameStyle(const TReportRun &run, const MarkupState &state)
{
    return run.Bold == (state.Bold > 0) && run.Italic == (state.Italic > 0) && run.Underline == (state.Underline > 0)
           && run.Color == state.Color();
}

// Empty text adds no run, and text in the style of the last run extends it. An "a", an empty bold
// pair and a "b" therefore give one plain run "ab".
void append(std::vector<TReportRun> &runs, const MarkupState &state, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!runs.empty() && sameStyle(runs.back(), state)) {
        runs.back().Text += text;
        return;
    }
    runs.push_back({text, state.Bold > 0, state.Italic > 0, state.Underline > 0, state.Color()});
}

QColor fontColor(const QString &attributes)
{
    // Three forms of the value are accepted, each with its own capture group: in double quotes, in
    // single quotes, or bare up to a blank or quote.
    static const QRegularExpression re(
        QStringLiteral(R"re(color\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"']+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(attributes);
    if (!m.hasMatch())
        return {};
    QString value = m.captured(1);
    // A group that took no part in the match is null, while an empty quoted value is empty but not
    // null, so the test has to be isNull and not isEmpty.
    if (value.isNull())
        value = m.captured(2);
    if (value.isNull())
        value = m.captured(3);
    return QColor(value.trimmed());
}

// Applies a tag; false when it is not one of the markup's tags.
bool applyTag(const QString &tag, MarkupState &state, std::vector<TReportRun> &runs)
{
    // As in HTML, a tag starts right after the "<" with its name or "/".
    if (tag.isEmpty() || !(tag.at(0).isLetter() || tag.at(0) == u'/') || tag.contains(u'<'))
        return false;
    const QString t = tag.trimmed();
    const bool closing = t.startsWith(u'/');
    QString body = closing ? t.mid(1).trimmed() : t;
    // Drops the slash of a self-closing tag, so "br/" and "br /" both yield the name "br".
    if (body.endsWith(u'/'))
        body.chop(1);
    const qsizetype space = body.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString name = (space < 0 ? body : body.left(space)).toLower();
    const QString attributes = space < 0 ? QString() : body.mid(space + 1);
    // Raises or lowers a nesting level. The floor of 0 keeps a stray end tag from cancelling a
    // start tag that comes later.
    auto counter = [&](int &level) {
        level = closing ? std::max(0, level - 1) : level + 1;
        return true;
    };
    if (name == QLatin1String("b") || name == QLatin1String("strong"))
        return counter(state.Bold);
    if (name == QLatin1String("i") || name == QLatin1String("em"))
        return counter(state.Italic);
    if (name == QLatin1String("u"))
        return counter(state.Underline);
    if (name == QLatin1String("br")) {
        // The break goes straight into the runs, so the caller must have flushed the text before
        // it or the order would be wrong.
        append(runs, state, QStringLiteral("\n"));
        return true;
    }
    if (name == QLatin1String("font")) {
        if (closing) {
            if (!state.Colors.empty())
                state.Colors.pop_back();
        } else {
            const QColor c = fontColor(attributes);
            // A font tag without a usable colour pushes the current colour again, so that its end
            // tag pops its own entry and not that of an enclosing font tag.
            state.Colors.push_back(c.isValid() ? c : state.Color());
        }
        return true;
    }
    return false;
}

// The character an entity stands for; a null QString when it is not an entity.
QString entity(const QString &name)
{
    if (name == QLatin1String("lt"))
        return QStringLiteral("<");
    if (name == QLatin1String("gt"))
        return QStringLiteral(">");
    if (name == QLatin1String("amp"))
        return QStringLiteral("&");
    if (name == QLatin1String("quot"))
        return QStringLiteral("\"");
    if (name == QLatin1String("apos"))
        return QStringLiteral("'");
    if (name == QLatin1String("nbsp"))
        return QString(QChar(0xA0));
    if (name.startsWith(u'#') && name.size() > 1) {
        bool ok = false;
        // A leading x or X selects hexadecimal: "#x41" and "#65" both give "A".
        const uint code = name.at(1) == u'x' || name.at(1) == u'X' ? name.mid(2).toUInt(&ok, 16)
                                                                     : name.mid(1).toUInt(&ok, 10);
        // Zero, values beyond the Unicode range and lone surrogates are refused; the reference
        // then stays in the text as typed.
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
    }
    return {};
}

} // namespace

// Walks the text once, collecting plain characters in a pending string that becomes a run when a
// tag changes the style or the text ends. A "<" or "&" that starts nothing known falls through to
// the end of the loop and is kept as an ordinary character.
std::vector<TReportRun> Report_ParseMarkup(const QString &markup)
{
    std::vector<TReportRun> runs;
    MarkupState state;
    QString pending;
    auto flush = [&] {
        append(runs, state, pending);
        pending.clear();
    };
    const qsizetype n = markup.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = markup.at(i);
        if (c == u'<') {
            const qsizetype end = markup.indexOf(u'>', i + 1);
            // Without a closing ">" the search gives -1 and the "<" is shown as typed.
            if (end > i) {
                // A dry run on copies decides whether this is a tag at all. The pending text has
                // to be flushed in the old style before the tag changes the state, but it must not
                // be flushed for something that turns out to be plain text.
                MarkupState before = state;
                std::vector<TReportRun> scratch;
                if (applyTag(markup.mid(i + 1, end - i - 1), before, scratch)) {
                    flush();
                    applyTag(markup.mid(i + 1, end - i - 1), state, runs);
                    i = end;
                    continue;
                }
            }
        } else if (c == u'&') {
            const qsizetype end = markup.indexOf(u';', i + 1);
            // The limit keeps a far-off ";" from being taken as the end of an entity. The longest
            // decimal reference in range, "&#1114111;", has its ";" 9 places after the "&" and
            // still fits.
            if (end > i && end - i <= 10) {
                const QString value = entity(markup.mid(i + 1, end - i - 1));
                if (!value.isNull()) {
                    pending += value;
                    i = end;
                    continue;
                }
            }
        } else if (c == u'\r') {
            // Takes "\r\n" as one break by skipping the "\n"; a lone "\r" becomes a "\n" as well,
            // so later steps have one kind of line break to handle.
            if (i + 1 < n && markup.at(i + 1) == u'\n')
                ++i;
            pending += u'\n';
            continue;
        }
        pending += c;
    }
    // Text after the last tag is still pending here and would be lost without this flush.
    flush();
    return runs;
}

QString Report_PlainText(const QString &markup)
{
    QString text;
    for (const TReportRun &run : Report_ParseMarkup(markup))
        text += run.Text;
    return text;
}

// Escapes the characters that could start or end a tag or start an entity, so Report_ParseMarkup
// gives them back as typed. Quotes stay as they are, since they have no meaning outside a tag.
QString Report_Escape(const QString &plain)
{
    QString text;
    text.reserve(plain.size());
    for (const QChar c : plain) {
        if (c == u'<')
            text += QStringLiteral("&lt;");
        else if (c == u'>')
            text += QStringLiteral("&gt;");
        else if (c == u'&')
            text += QStringLiteral("&amp;");
        else
            text += c;
    }
    return text;
}

// The parser reads the "\r" after each line as a line break. The last line has one too, so
// splitting the result at its breaks gives one more, empty, line at the end.
QString Report_EscapedLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += Report_Escape(line) + u'\r';
    return text;
}

// The date follows the system's locale, while the time has a fixed 24-hour pattern with seconds.
QString Report_Stamp(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + u' '
           + locale.toString(when.time(), QStringLiteral("HH:mm:ss"));
}

QString Report_PageNumberText(int page, int pageCount)
{
    return QString::number(page) + u'/' + QString::number(pageCount);
}

// ---- Layout ----------------------------------------------------------------------------------

namespace {

// The layout works in dots of 1/600 inch on the paper.
constexpr double Dpi = 600;
// Millimetres to dots: 25.4 mm are 600 dots.
double mm(double v)
{
    return v / 25.4 * Dpi;
}
// Points to dots: 72 pt are 600 dots, so 9 pt text is 75 dots high.
double pt(double v)
{
    return v / 72.0 * Dpi;
}
// The values from here on build on those above them, so their order matters. The paper comes to
// 5100 by 6600 dots.
const double PaperWidth = mm(REPORT_PAPER_WIDTH_MM);
const double PaperHeight = mm(REPORT_PAPER_HEIGHT_MM);
const double Margin = mm(REPORT_MARGIN_MM);
// 5100 less two margins of about 236.2 leaves about 4627.6 dots.
const double ContentWidth = PaperWidth - 2 * Margin;
const double FooterHeight = mm(7);
const double BodyTop = Margin;
// The blocks' area ends above the footer strip, at about 6198.4 dots; the footer is placed below
// this line without going through the flow.
const double BodyBottom = PaperHeight - Margin - FooterHeight;
const double CellPadX = mm(1.2);
const double CellPadY = mm(0.6);
const double BlockGap = mm(3);
const double ThinLine = mm(0.15);
const double FrameLine = mm(0.25);
const QColor GridColor(180, 180, 180);
const QColor HeaderFill(230, 230, 230);
constexpr double TitlePoints = 16;
constexpr double FooterPoints = 8;

QFont reportFont(double points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // The size is set in pixels, with one pixel standing for one layout dot, so that it does not
    // depend on the resolution of a screen or printer. 8 pt are 66.7 dots and round to 67.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pt(points)))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: the exported texts read back and search as typed.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// A wrapped text with its measured size. Layout is shared because a QTextLayout cannot be copied
// and page items keep using it; it is null in a box that was never filled, which is how the
// placing functions know that there is no caption.
struct TextBox
{
    std::shared_ptr<QTextLayout> Layout;
    double Height = 0;
    double Width = 0; // widest line
    QString Plain;
};

// Wraps runs into lines of the given width and measures them. The format ranges only add to the
// base font, so an unmarked run in a bold cell stays bold.
TextBox layoutRuns(const std::vector<TReportRun> &runs, double points, bool bold, double width, bool alignRight)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const TReportRun &run : runs) {
        const qsizetype start = text.size();
        QString chunk = run.Text;
        // QTextLayout breaks at the line separator, not at "\n". One character replaces one, so
        // the format offsets stay right.
        chunk.replace(u'\n', QChar::LineSeparator);
        text += chunk;
        if (run.Bold || run.Italic || run.Underline || run.Color.isValid()) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(start);
            range.length = static_cast<int>(chunk.size());
            if (run.Bold)
                range.format.setFontWeight(QFont::Bold);
            if (run.Italic)
                range.format.setFontItalic(true);
            if (run.Underline)
                range.format.setFontUnderline(true);
            if (run.Color.isValid())
                range.format.setForeground(run.Color);
            formats.append(range);
        }
    }
    TextBox box;
    box.Layout = std::make_shared<QTextLayout>(text, reportFont(points, bold));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignRight ? Qt::AlignRight : Qt::AlignLeft);
    box.Layout->setTextOption(option);
    box.Layout->setFormats(formats);
    box.Layout->setCacheEnabled(true);
    box.Layout->beginLayout();
    double y = 0;
    for (QTextLine line = box.Layout->createLine(); line.isValid(); line = box.Layout->createLine()) {
        // A narrow column can leave no width, or a negative one, after padding; at least 1 dot is
        // kept.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        // The lines are stacked by hand, so the sum of their heights is the height of the box.
        y += line.height();
        box.Width = std::max(box.Width, line.naturalTextWidth());
    }
    box.Layout->endLayout();
    box.Height = y;
    box.Plain = text;
    box.Plain.replace(QChar::LineSeparator, u'\n');
    return box;
}

TextBox layoutMarkup(const QString &markup, double points, bool bold, double width, bool alignRight = false)
{
    return layoutRuns(Report_ParseMarkup(markup), points, bold, width, alignRight);
}

// The runs split at their line breaks, one list per line.
std::vector<std::vector<TReportRun>> splitLines(const std::vector<TReportRun> &runs)
{
    // Starts with one open line, so empty input gives one empty line. "a\n\nb" gives three, the
    // middle one without runs, and a run that spans a break keeps its style on both sides.
    std::vector<std::vector<TReportRun>> lines(1);
    for (const TReportRun &run : runs) {
        const QStringList parts = run.Text.split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                lines.emplace_back();
            if (!parts[i].isEmpty()) {
                TReportRun chunk = run;
                chunk.Text = parts[i];
                lines.back().push_back(chunk);
            }
        }
    }
    return lines;
}

} // namespace

// What the layout places on a page; the layout's data keeps the pages, so these
// have a name of their own.
namespace reportlayout {

// One thing to paint; Kind tells which of the other fields count. Items are painted in the order
// they are stored, so fills have to come before the text on top of them.
struct Item
{
    enum Kind { Text, Box, Line, Picture } Kind = Text;
    QRectF Rect; // box and picture; a line runs from its top left to its bottom right
    QPointF Pos; // text
    std::shared_ptr<QTextLayout> Layout;
    QString Plain;
    QColor Fill;
    QColor Pen;
    double PenWidth = 0;
    QImage Image;
};

struct Page
{
    std::vector<Item> Items;
};

} // namespace reportlayout

using reportlayout::Item;
using reportlayout::Page;

struct TReportLayout::Data
{
    QString Title;
    std::vector<Page> Pages;
};

namespace {

// Places the blocks on pages from top to bottom.
class Flow
{
public:
    // Opens the first page at once, as Items() relies on there being a last page. The vector is
    // held by reference and has to outlive the flow.
    explicit Flow(std::vector<Page> &pages) : m_pages(pages)
    {
        m_pages.emplace_back();
        Y = BodyTop;
    }

    double Y = 0;
    double Remaining() const { return BodyBottom - Y; }
    static double FullBody() { return BodyBottom - BodyTop; }
    // The half dot of tolerance absorbs rounding. Callers test this before breaking, because a new
    // page gives no more room to something that already stands at the top.
    bool AtTop() const { return Y <= BodyTop + 0.5; }
    void NewPage()
    {
        m_pages.emplace_back();
        Y = BodyTop;
    }
    // The reference is good until the next NewPage, which may move the pages in memory.
    std::vector<Item> &Items() { return m_pages.back().Items; }

    void AddText(const TextBox &box, QPointF pos)
    {
        Item item;
        item.Kind = Item::Text;
        item.Pos = pos;
        item.Layout = box.Layout;
        item.Plain = box.Plain;
        Items().push_back(std::move(item));
    }
    void AddBox(const QRectF &rect, const QColor &fill, const QColor &pen = {}, double penWidth = 0)
    {
        Item item;
        item.Kind = Item::Box;
        item.Rect = rect;
        item.Fill = fill;
        item.Pen = pen;
        item.PenWidth = penWidth;
        Items().push_back(std::move(item));
    }
    void AddLine(QPointF from, QPointF to, const QColor &pen, double width)
    {
        Item item;
        item.Kind = Item::Line;
        item.Rect = QRectF(from, to);
        item.Pen = pen;
        item.PenWidth = width;
        Items().push_back(std::move(item));
    }
    void AddPicture(const QRectF &rect, const QImage &image)
    {
        Item item;
        item.Kind = Item::Picture;
        item.Rect = rect;
        item.Image = image;
        Items().push_back(std::move(item));
    }

private:
    std::vector<Page> &m_pages;
};

struct CellBox
{
    double X = 0;
    double W = 0;
    TextBox Text;
    QColor Swatch;
};
struct RowBox
{
    std::vector<CellBox> Cells;
    double Height = 0;
};

// Turns relative widths into absolute column borders, one more than there are columns. Widths 1
// and 3 put the inner border a quarter of the way across, at about 1393 dots. Negative widths
// count as 0; with no positive width the columns share the space equally, and an empty list gives
// one column.
std::vector<double> columnEdges(const std::vector<double> &widths)
{
    double total = 0;
    for (double w : widths)
        total += std::max(0.0, w);
    std::vector<double> edges{Margin};
    double x = Margin;
    const auto count = widths.empty() ? 1 : widths.size();
    for (std::size_t c = 0; c < count; ++c) {
        const double share = total > 0 && c < widths.size() ? std::max(0.0, widths[c]) / total : 1.0 / count;
        x += share * ContentWidth;
        edges.push_back(x);
    }
    // Pins the last border to the right margin, free of the rounding from the sums.
    edges.back() = Margin + ContentWidth;
    return edges;
}

// Measures a row without placing it. The tallest cell sets the height, to which the padding above
// and below is added.
RowBox layoutRow(const TReportRow &row, const std::vector<double> &edges, double points, bool bold)
{
    RowBox box;
    const int columns = static_cast<int>(edges.size()) - 1;
    int column = 0;
    const double swatchSize = pt(points) * 0.9;
    for (const TReportCell &cell : row) {
        // Cells beyond the last column are dropped.
        if (column >= columns)
            break;
        // A span below 1 counts as 1, and one that runs past the table is cut: in three columns, a
        // span of 5 from the second column covers two.
        const int last = std::min(columns, column + std::max(1, cell.Span));
        CellBox c;
        c.X = edges[std::size_t(column)];
        c.W = edges[std::size_t(last)] - c.X;
        c.Swatch = cell.Swatch;
        const double textWidth = c.W - 2 * CellPadX - (c.Swatch.isValid() ? swatchSize + CellPadX : 0);
        c.Text = layoutMarkup(cell.Text, points, bold || cell.Bold, textWidth, cell.AlignRight);
        box.Height = std::max(box.Height, std::max(c.Text.Height, c.Swatch.isValid() ? swatchSize : 0.0));
        box.Cells.push_back(std::move(c));
        column = last;
    }
    // A row without cells still takes the height of one line of text.
    if (box.Cells.empty())
        box.Height = QFontMetricsF(reportFont(points, bold)).height();
    box.Height += 2 * CellPadY;
    return box;
}

// Places a measured row at the cursor and moves the cursor below it. It does not check for room;
// the caller breaks the page beforehand.
void placeRow(Flow &flow, const RowBox &row, bool header, bool grid, double points)
{
    const double top = flow.Y;
    if (header)
        flow.AddBox(QRectF(Margin, top, ContentWidth, row.Height), HeaderFill);
    const double swatchSize = pt(points) * 0.9;
    for (const CellBox &cell : row.Cells) {
        double x = cell.X + CellPadX;
        if (cell.Swatch.isValid()) {
            // Centres the swatch on the first text line, taken as 1.15 times the font size: at 9
            // pt that is 86.25 dots for a swatch of 67.5, so it sits 9.375 dots below the padding.
            flow.AddBox(QRectF(x, top + CellPadY + (pt(points) * 1.15 - swatchSize) / 2, swatchSize, swatchSize),
                        cell.Swatch, Qt::black, ThinLine);
            x += swatchSize + CellPadX;
        }
        flow.AddText(cell.Text, QPointF(x, top + CellPadY));
    }
    if (grid || header) {
        // Lines stand where a cell begins, so none runs through a cell that spans columns.
        for (std::size_t i = 1; i < row.Cells.size(); ++i)
            flow.AddLine(QPointF(row.Cells[i].X, top), QPointF(row.Cells[i].X, top + row.Height), GridColor,
                         ThinLine);
        flow.AddLine(QPointF(Margin, top + row.Height), QPointF(Margin + ContentWidth, top + row.Height),
                     header ? QColor(Qt::black) : GridColor, ThinLine);
    }
    flow.Y = top + row.Height;
}

// Draws the frame of the part of a block that stands on the current page.
void closeFragment(Flow &flow, bool frame, double top, double minimumBottom = 0)
{
    if (!frame)
        return;
    // Stretches the fragment to the minimum bottom, though not past the body, and moves the cursor
    // along so that the next block starts below the frame. The default of 0 has no effect.
    const double bottom = std::max(flow.Y, std::min(minimumBottom, BodyBottom));
    flow.Y = bottom;
    if (bottom > top)
        flow.AddBox(QRectF(Margin, top, ContentWidth, bottom - top), {}, Qt::black, FrameLine);
}

// Measures the whole table first, since where it starts depends on its total height, and then
// places it row by row. The caption is placed once, above the frame.
void placeTable(Flow &flow, const TReportTable &table)
{
    const std::vector<double> edges = columnEdges(table.Widths);
    TextBox caption;
    if (!table.Caption.isEmpty())
        caption = layoutMarkup(table.Caption, table.FontSize, true, ContentWidth);
    const bool hasHeader = !table.Header.empty();
    RowBox header;
    if (hasHeader)
        header = layoutRow(table.Header, edges, table.FontSize, true);
    std::vector<RowBox> rows;
    rows.reserve(table.Rows.size());
    double total = caption.Height + header.Height;
    for (const TReportRow &row : table.Rows) {
        rows.push_back(layoutRow(row, edges, table.FontSize, false));
        total += rows.back().Height;
    }
    // A table kept together starts on a new page when it does not fit here
    // but fits on an empty page; a longer one runs over like a data table.
    const double firstStep = caption.Height + header.Height + (rows.empty() ? 0 : rows.front().Height);
    if (!flow.AtTop()
        && ((!table.Breakable && total > flow.Remaining() && total <= Flow::FullBody())
            || firstStep > flow.Remaining()))
        flow.NewPage();

    if (caption.Layout) {
        flow.AddText(caption, QPointF(Margin, flow.Y));
        flow.Y += caption.Height + mm(0.5);
    }
    double fragmentTop = flow.Y;
    if (hasHeader)
        placeRow(flow, header, true, table.Grid, table.FontSize);
    for (const RowBox &row : rows) {
        // Rows are not split. The frame is closed on the old page before the break, and a new
        // fragment starts with the header repeated.
        if (row.Height > flow.Remaining() && !flow.AtTop()) {
            closeFragment(flow, table.Frame, fragmentTop);
            flow.NewPage();
            fragmentTop = flow.Y;
            if (hasHeader)
                placeRow(flow, header, true, table.Grid, table.FontSize);
        }
        placeRow(flow, row, false, table.Grid, table.FontSize);
    }
    closeFragment(flow, table.Frame, fragmentTop);
}

void placeText(Flow &flow, const TReportText &block)
{
    TextBox caption;
    if (!block.Caption.isEmpty())
        caption = layoutMarkup(block.Caption, block.FontSize, true, ContentWidth);
    std::vector<TextBox> lines;
    double total = caption.Height;
    const double pad = block.Frame ? CellPadX : 0;
    // Each line of the source text is laid out by itself, so page breaks fall between source lines
    // and a long one that wraps stays together.
    for (const auto &line : splitLines(Report_ParseMarkup(block.Text))) {
        lines.push_back(layoutRuns(line, block.FontSize, false, ContentWidth - 2 * pad, false));
        total += lines.back().Height;
    }
    const double padY = block.Frame ? CellPadY : 0;
    total += 2 * padY;
    const double minimum = mm(block.MinimumHeightMm);
    total = std::max(total, caption.Height + minimum);
    // A block that fits on an empty page moves there whole; a taller one starts here and is broken
    // between its lines.
    if (!flow.AtTop() && total > flow.Remaining() && total <= Flow::FullBody())
        flow.NewPage();
    if (caption.Layout) {
        flow.AddText(caption, QPointF(Margin, flow.Y));
        flow.Y += caption.Height + mm(0.5);
    }
    double fragmentTop = flow.Y;
    const double minimumBottom = fragmentTop + minimum;
    flow.Y += padY;
    for (const TextBox &line : lines) {
        // The padding is counted in so that the frame can still close below the line on this page.
        if (line.Height + padY > flow.Remaining() && !flow.AtTop()) {
            closeFragment(flow, block.Frame, fragmentTop);
            flow.NewPage();
            fragmentTop = flow.Y;
            flow.Y += padY;
        }
        flow.AddText(line, QPointF(Margin + pad, flow.Y));
        flow.Y += line.Height;
    }
    flow.Y += padY;
    closeFragment(flow, block.Frame, fragmentTop, fragmentTop <= minimumBottom ? minimumBottom : 0);
}

void placePicture(Flow &flow, const TReportPicture &block)
{
    // Besides skipping missing pictures, this keeps the division by the image width below from
    // dividing by zero.
    if (block.Image.isNull() || block.Image.width() <= 0 || block.Image.height() <= 0)
        return;
    TextBox caption;
    if (!block.Caption.isEmpty())
        caption = layoutMarkup(block.Caption, 9, true, ContentWidth);
    double width = block.WidthMm > 0 ? std::min(mm(block.WidthMm), ContentWidth) : ContentWidth;
    double height = width * block.Image.height() / block.Image.width();
    const double room = Flow::FullBody() - caption.Height;
    if (height > room) {
        // The width has to shrink before the height is overwritten. Without a caption, a picture
        // of 1000 by 2000 pixels at full width would be about 9255 dots high; it is cut to 5962
        // high and 2981 wide.
        width *= room / height;
        height = room;
    }
    if (!flow.AtTop() && caption.Height + height > flow.Remaining())
        flow.NewPage();
    if (caption.Layout) {
        flow.AddText(caption, QPointF(Margin, flow.Y));
        flow.Y += caption.Height + mm(0.5);
    }
    flow.AddPicture(QRectF(Margin + (ContentWidth - width) / 2, flow.Y, width, height), block.Image);
    flow.Y += height;
}

} // namespace

TReportLayout::TReportLayout(const TReportDocument &document) : d(std::make_unique<Data>())
{
    d->Title = document.Title;
    Flow flow(d->Pages);

    // Title band: the title on the left, the date and time on the right.
    const TextBox stamp = layoutMarkup(document.Stamp, 9, false, ContentWidth / 3, true);
    const TextBox title = layoutMarkup(document.Title, TitlePoints, true, ContentWidth - ContentWidth / 3);
    flow.AddText(title, QPointF(Margin, flow.Y));
    flow.AddText(stamp, QPointF(Margin + ContentWidth - ContentWidth / 3, flow.Y));
    // The title and the stamp stand side by side, so the taller one decides where the blocks
    // begin.
    flow.Y += std::max(title.Height, stamp.Height) + mm(2);

    for (const TReportBlock &block : document.Blocks) {
        if (!flow.AtTop())
            flow.Y += BlockGap;
        if (const auto *table = std::get_if<TReportTable>(&block))
            placeTable(flow, *table);
        else if (const auto *text = std::get_if<TReportText>(&block))
            placeText(flow, *text);
        else if (const auto *picture = std::get_if<TReportPicture>(&block))
            placePicture(flow, *picture);
    }

    // Page footer: a line, the footer text on the left, "page/pages" on the right.
    const int count = static_cast<int>(d->Pages.size());
    const double top = PaperHeight - Margin - FooterHeight + mm(2);
    const TextBox footer = layoutMarkup(document.Footer, FooterPoints, false, ContentWidth * 0.8);
    for (int p = 0; p < count; ++p) {
        std::vector<Item> &items = d->Pages[std::size_t(p)].Items;
        Item line;
        line.Kind = Item::Line;
        line.Rect = QRectF(QPointF(Margin, top - mm(1)), QPointF(Margin + ContentWidth, top - mm(1)));
        line.Pen = Qt::black;
        line.PenWidth = ThinLine;
        items.push_back(line);
        Item text;
        // The footer text is laid out once and its layout shared by the pages; the page number
        // differs and is laid out for each.
        text.Layout = footer.Layout;
        text.Plain = footer.Plain;
        text.Pos = QPointF(Margin, top);
        items.push_back(text);
        const TextBox number = layoutMarkup(Report_PageNumberText(p + 1, count), FooterPoints, false,
                                            ContentWidth * 0.2, true);
        text.Layout = number.Layout;
        text.Plain = number.Plain;
        text.Pos = QPointF(Margin + ContentWidth * 0.8, top);
        items.push_back(text);
    }
}

// The destructor and the moves are defined here because the unique_ptr needs the complete Data
// type. A layout that was moved from holds no data and may only be assigned to or destroyed.
TReportLayout::~TReportLayout() = default;
TReportLayout::TReportLayout(TReportLayout &&) noexcept = default;
TReportLayout &TReportLayout::operator=(TReportLayout &&) noexcept = default;

int TReportLayout::PageCount() const
{
    return static_cast<int>(d->Pages.size());
}

const QString &TReportLayout::Title() const
{
    return d->Title;
}

// A page number out of range paints nothing. The painter's own state and transform come back
// unchanged at the end.
void TReportLayout::PaintPage(QPainter &painter, int page, const QSizeF &paperSize) const
{
    if (page < 0 || page >= PageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Maps dots to the caller's units on top of any transform already set. For a paper of 1275 by
    // 1650 units the factor is 0.25 both ways, and pen widths shrink with it.
    painter.scale(paperSize.width() / PaperWidth, paperSize.height() / PaperHeight);
    for (const Item &item : d->Pages[std::size_t(page)].Items) {
        switch (item.Kind) {
        case Item::Box:
            painter.setPen(item.Pen.isValid() ? QPen(item.Pen, item.PenWidth) : QPen(Qt::NoPen));
            painter.setBrush(item.Fill.isValid() ? QBrush(item.Fill) : QBrush(Qt::NoBrush));
            painter.drawRect(item.Rect);
            break;
        case Item::Line:
            painter.setPen(QPen(item.Pen, item.PenWidth));
            painter.drawLine(item.Rect.topLeft(), item.Rect.bottomRight());
            break;
        case Item::Text:
            // Runs without a colour of their own are drawn with the painter's pen, which an
            // earlier item may have changed.
            painter.setPen(Qt::black);
            item.Layout->draw(&painter, item.Pos);
            break;
        case Item::Picture:
            painter.drawImage(item.Rect, item.Image);
            break;
        }
    }
    painter.restore();
}

QImage TReportLayout::RenderPage(int page, int dpi) const
{
    // 150 dpi gives 1275 by 1650 pixels.
    const QSize size(static_cast<int>(std::lround(REPORT_PAPER_WIDTH_MM / 25.4 * dpi)),
                     static_cast<int>(std::lround(REPORT_PAPER_HEIGHT_MM / 25.4 * dpi)));
    QImage image(size, QImage::Format_RGB32);
    // An image that could not be created, for example for a resolution of 0, is returned null, as
    // there is nothing to paint on.
    if (image.isNull())
        return image;
    // Stores the resolution in the picture so that it keeps its paper size: 150 dpi are 5906 dots
    // per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds undefined pixels, and pages have no background item. A page number out of
    // range thus gives a blank white sheet.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, QSizeF(size));
    painter.end();
    return image;
}

// The first page starts with the title and the stamp; each page ends with the footer text and the
// page number.
QStringList TReportLayout::PageTexts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= PageCount())
        return texts;
    for (const Item &item : d->Pages[std::size_t(page)].Items)
        if (item.Kind == Item::Text)
            texts << item.Plain;
    return texts;
}
