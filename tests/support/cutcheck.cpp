/*
 * Finds text and controls that a window shows cut off, and describes each find in a line of text.
 * FindCuts lets pending layout work finish, compares the window with what its layout needs, then
 * goes through the visible widgets below it and compares each one's size with what its caption,
 * painted text, tabs or columns need. The helpers work out these needs from the widget's own font
 * and style, and report a cut only when the space is smaller. FindPopupCut does the same for an
 * opened drop-down list, which FindCuts does not open. An empty result means that nothing was
 * found.
 */
#include "support/cutcheck.h"

#include "platform/widgets/gauges.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <optional>

namespace qd70test {

namespace {

// The room a drop-down entry keeps beside its text: the check mark's column
// and the margins of a menu entry.
constexpr int PopupEntryMargin = 24;

// A caption as shown: "&&" is an "&", a single "&" marks the mnemonic.
QString shownCaption(const QString &caption)
{
    // "&Save" gives "Save" and "A&&B" gives "A&B": an ampersand is skipped and the character after
    // it is taken as it is. One at the very end has nothing to mark and stays.
    QString shown;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// The widest line of a caption.
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : shownCaption(text).split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// Parts of other widgets (the arrows of a spin box, the line of an editable
// list, the scroll buttons of a tab bar, ...): those widgets place them.
bool isPartOfAnother(const QWidget *widget, const QWidget *window)
{
    // Qt gives the inner children of its own widgets names that begin with "qt_".
    if (widget->objectName().startsWith(QLatin1String("qt_")))
        return true;
    if (qobject_cast<const QScrollBar *>(widget) != nullptr)
        return true;
    // Climbs through all ancestors below the window, so a part nested several levels deep inside
    // such a widget is recognised too.
    for (const QWidget *p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) != nullptr || qobject_cast<const QAbstractSpinBox *>(p) != nullptr
            || qobject_cast<const QTabBar *>(p) != nullptr || qobject_cast<const QHeaderView *>(p) != nullptr)
            return true;
    return false;
}

// Inside what scrolls (the contents of a scroll area): it may lie past the edge.
bool scrolls(const QWidget *widget, const QWidget *window)
{
    // Looks for an ancestor that is the viewport of a scroll area. The search starts at the
    // parent, so the viewport itself does not count as scrolled contents and still has to fit.
    for (const QWidget *p = widget->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()))
            if (area->viewport() == p)
                return true;
    return false;
}

// The width a drop-down list needs for its longest entry.
int listNeed(const QComboBox *list)
{
    const QFontMetrics metrics = list->fontMetrics();
    int widest = 0;
    bool icons = false;
    for (int i = 0; i < list->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
        icons = icons || !list->itemIcon(i).isNull();
    }
    // A single entry with an icon is enough to widen the need for all, with four pixels between
    // icon and text.
    if (icons)
        widest += list->iconSize().width() + 4;
    // The style adds the frame and the arrow around the widest entry. The list's own sizeHint
    // would not do, because it follows the size adjust policy, which need not take every entry
    // into account.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    return list->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), list).width();
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// What a widget of its kind needs to show its caption whole, or an invalid
// size when its kind has no caption to cut.
QSize captionNeed(const QWidget *widget)
{
    // In the sizes returned here a zero means that this direction is not checked, since no widget
    // is narrower or lower than zero. A default QSize is invalid and makes the caller skip the
    // widget.
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        // A wrapping label can take any width, so only the height its lines need at its present
        // width counts.
        if (label->wordWrap())
            return {0, label->heightForWidth(label->width())};
        return label->minimumSizeHint();
    }
    // The line of an editable list scrolls its text, so it has no caption to cut.
    if (const auto *list = qobject_cast<const QComboBox *>(widget))
        return list->isEditable() ? QSize() : QSize(listNeed(list), 0);
    if (qobject_cast<const QCheckBox *>(widget) != nullptr || qobject_cast<const QRadioButton *>(widget) != nullptr)
        return widget->sizeHint();
    if (const auto *tool = qobject_cast<const QToolButton *>(widget)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return tool->sizeHint();
    }
    if (const auto *push = qobject_cast<const QPushButton *>(widget)) {
        if (push->text().isEmpty())
            return {};
        // The caption and its icon inside the button's frame; not the
        // smallest width the style gives a button of few letters.
        int width = textWidth(push->fontMetrics(), push->text());
        // The same four-pixel gap between icon and text as for a drop-down list.
        if (!push->icon().isNull())
            width += push->iconSize().width() + 4;
        const QStyle *style = push->style();
        // Half the style's margin and one frame width on each side: a margin of 8 and a frame of 1
        // add 2 * (4 + 1) = 10 pixels.
        width += 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push) / 2
                      + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push));
        // The height is that of the text alone, so a low button passes as long as its letters fit.
        return {width, push->fontMetrics().height()};
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->minimumSizeHint();
    return {};
}

// Text that a control of our own paints into a room of its own (a switch's
// caption, a read-out's number and units): the room it needs and the room it has.
struct TPaintedText
{
    QString Text;
    QSizeF Need, Room;
};
std::optional<TPaintedText> paintedText(const QWidget *widget)
{
    // Measures the text as a single line and as it stands, without treating an ampersand as a
    // mnemonic.
    const auto measured = [](const QFont &font, const QString &text, const QSizeF &room) {
        const QFontMetrics metrics(font);
        return TPaintedText{text, QSizeF(metrics.horizontalAdvance(text), metrics.height()), room};
    };
    if (const auto *toggle = qobject_cast<const TiSwitch *>(widget))
        return measured(toggle->font(), toggle->Caption(), toggle->CaptionRect().size());
    if (const auto *display = qobject_cast<const TiAnalogDisplay *>(widget))
        return measured(display->TextFont(), display->Text(), display->TextRect().size());
    return std::nullopt;
}

// Empty when there is nothing to report: the widget is of another kind, its text is empty, or the
// room is at least the need in both directions.
QString paintedTextCut(const QWidget *widget)
{
    const std::optional<TPaintedText> painted = paintedText(widget);
    if (!painted || painted->Text.isEmpty() || (painted->Room.width() >= painted->Need.width()
                                                 && painted->Room.height() >= painted->Need.height()))
        return {};
    // The sizes are compared as they are but printed in whole pixels, so a room of 39.6 against a
    // need of 40 is reported and reads 40 on both sides.
    return QStringLiteral("paints \"%1\" into %2x%3, it needs %4x%5")
        .arg(painted->Text)
        .arg(painted->Room.width(), 0, 'f', 0)
        .arg(painted->Room.height(), 0, 'f', 0)
        .arg(painted->Need.width(), 0, 'f', 0)
        .arg(painted->Need.height(), 0, 'f', 0);
}

// Tabs that show shortened captions or lie past the end of their bar.
QStringList tabCuts(const QTabBar *bar)
{
    QStringList cuts;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect rect = bar->tabRect(i);
        // The caption without its mnemonic mark, plus the space the style keeps at the sides of a
        // tab.
        int need = bar->fontMetrics().horizontalAdvance(shownCaption(bar->tabText(i)))
                   + bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        if (!bar->tabIcon(i).isNull())
            need += bar->iconSize().width() + 4;
        // A tab narrower than its need shows a shortened caption; one that ends beyond the bar has
        // been pushed out of sight. In a bar 200 pixels wide, a tab 60 wide at 150 ends at 209 and
        // is reported.
        if (rect.width() < need || rect.right() > bar->width())
            cuts << QStringLiteral("tab \"%1\" is %2 pixels wide at %3, its caption needs %4")
                        .arg(bar->tabText(i))
                        .arg(rect.width())
                        .arg(rect.x())
                        .arg(need);
    }
    return cuts;
}

// Columns of a list narrower than their heading or the widest cell shown.
QStringList columnCuts(QAbstractItemView *view)
{
    QStringList cuts;
    QHeaderView *header = nullptr;
    // Headers are looked up for tree views only; any other view leaves the pointer null and gives
    // an empty list.
    if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    if (header == nullptr || header->isHidden() || view->model() == nullptr)
        return cuts;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // The larger of what the cells and the heading ask for, so a column of short values must
        // still show its title whole.
        const int need = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        const int has = header->sectionSize(c);
        const QString name = view->model()->headerData(c, Qt::Horizontal).toString();
        if (has < need)
            cuts << QStringLiteral("column \"%1\" is %2 pixels wide, its widest cell %3").arg(name).arg(has).arg(need);
    }
    return cuts;
}

} // namespace

// Names a widget for a report by the way down to it, such as [Setup]/pages/"Apply". A null widget
// gives an empty string.
QString WidgetPath(const QWidget *widget)
{
    QStringList names;
    // Climbs from the widget outwards and ends with the nearest window, whose own parent is not
    // followed.
    for (const QWidget *w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QString name = w->objectName();
        // A widget without an object name is called by its caption in quotes, and failing that by
        // its class.
        if (name.isEmpty()) {
            if (const auto *button = qobject_cast<const QAbstractButton *>(w))
                name = QLatin1Char('"') + button->text() + QLatin1Char('"');
            else if (const auto *label = qobject_cast<const QLabel *>(w))
                name = QLatin1Char('"') + label->text().left(40) + QLatin1Char('"');
            else if (const auto *group = qobject_cast<const QGroupBox *>(w))
                name = QLatin1Char('"') + group->title() + QLatin1Char('"');
        }
        if (name.isEmpty())
            name = QString::fromLatin1(w->metaObject()->className());
        if (w->isWindow())
            name = QLatin1Char('[') + w->windowTitle() + QLatin1Char(']');
        names.prepend(name);
        // Four names are enough to find a widget. If the window has not been reached by then,
        // "..." stands for the rest, as in .../a/b/c/d.
        if (names.size() == 4 && !w->isWindow()) {
            names.prepend(QStringLiteral("..."));
            break;
        }
    }
    return names.join(QLatin1Char('/'));
}

QStringList FindCuts(QWidget *window)
{
    // Layout changes wait as posted events until the event loop runs. Without delivering them
    // here, the sizes measured below could be those from before the last change.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    QStringList cuts;
    if (window->layout() != nullptr) {
        // The least size at which the layout can give each of its items its minimum; a smaller
        // window has to squeeze or cut something.
        const QSize need = window->layout()->totalMinimumSize();
        if (window->width() < need.width() || window->height() < need.height())
            cuts << WidgetPath(window) + QStringLiteral(": the window is %1, its contents need %2")
                                             .arg(sizeText(window->size()), sizeText(need));
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Other windows have their own edges, and hidden widgets cut nothing. isVisibleTo asks
        // whether a widget would show if the window did, so the window itself need not be on the
        // screen.
        if (widget->isWindow() || !widget->isVisibleTo(window) || isPartOfAnother(widget, window))
            continue;
        const QWidget *parent = widget->parentWidget();
        // A widget's geometry is given in its parent's coordinates, so it can be compared directly
        // with the parent's rect, which starts at 0,0.
        if (!scrolls(widget, window) && !parent->rect().contains(widget->geometry()))
            cuts << WidgetPath(widget) + QStringLiteral(": at %1,%2 size %3 reaches past its parent's edge (%4)")
                                             .arg(widget->x())
                                             .arg(widget->y())
                                             .arg(sizeText(widget->size()), sizeText(parent->size()));
        const QSize need = captionNeed(widget);
        // Either direction is enough for a report. A size with one zero is still valid, and its
        // zero side never triggers.
        if (need.isValid() && (widget->width() < need.width() || widget->height() < need.height()))
            cuts << WidgetPath(widget) + QStringLiteral(": is %1, its caption needs %2")
                                             .arg(sizeText(widget->size()), sizeText(need));
        if (const QString cut = paintedTextCut(widget); !cut.isEmpty())
            cuts << WidgetPath(widget) + QStringLiteral(": ") + cut;
        // The children of a tab bar were skipped above as parts of another widget, but the bar
        // itself comes this far and has its tabs checked one by one.
        if (const auto *bar = qobject_cast<const QTabBar *>(widget))
            for (const QString &cut : tabCuts(bar))
                cuts << WidgetPath(widget) + QStringLiteral(": ") + cut;
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            for (const QString &cut : columnCuts(view))
                cuts << WidgetPath(widget) + QStringLiteral(": ") + cut;
    }
    return cuts;
}

// Opens the popup for a moment, since its real width is known only once it is shown, and closes it
// again before returning. Empty when the longest entry fits.
QString FindPopupCut(QComboBox *list)
{
    list->showPopup();
    QApplication::processEvents();
    QAbstractItemView *view = list->view();
    // Each entry's text after the room a menu entry keeps for its check mark.
    const QFontMetrics metrics = view->fontMetrics();
    // The longest entry and its margin decide: a text of 100 pixels needs 124, so a viewport of
    // 120 is reported as showing 120 of 124.
    int need = 0;
    for (int i = 0; i < list->count(); ++i)
        need = std::max(need, metrics.horizontalAdvance(list->itemText(i)) + PopupEntryMargin);
    // The viewport leaves out the view's frame and any scroll bar, so this is the room the entries
    // really have. It is read before the popup is hidden.
    const int has = view->viewport()->width();
    list->hidePopup();
    QApplication::processEvents();
    if (has >= need)
        return {};
    return WidgetPath(list) + QStringLiteral(": the popup shows %1 of the %2 pixels of its longest entry").arg(has).arg(need);
}

} // namespace qd70test
