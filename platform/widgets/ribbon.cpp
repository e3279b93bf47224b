/*
 * Builds the ribbon's widget tree and keeps its scrolling, minimising and quick-access row
 * working. TRibbon makes tabs, a tab makes groups and a group makes buttons, each handing back a
 * raw pointer that its parent widget owns. The lists filled along the way (m_tabs, m_groups,
 * m_buttons, m_quickButtons) are what the searches by caption and key tip walk, so a button
 * created outside the Add methods is not found. Event filters on a tab's viewport and on the tab
 * bar catch the wheel, resizes and double clicks. User actions emit LayoutChanged, while the
 * setters stay silent so that code can apply a layout without a signal.
 */
#include "platform/widgets/ribbon.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {
// Dynamic property that holds a button's key tip. It is set on the group buttons and the FILE
// button; quick-access buttons do not get it.
const char *const KeyTipProperty = "keyTip";
// The height of the tabs with their groups: two caption lines under a large
// button's picture.
constexpr int TabsHeight = 134;
// The arrows that scroll a tab's row of groups, and how far a click scrolls.
constexpr int ArrowWidth = 16;
// In pixels. A wheel notch moves the row by the same amount as a click on an arrow.
constexpr int ScrollStep = 80;

// A ribbon button that shows its caption in the lines ShownCaption gives
// and is never narrower than them: the caption shows whole, and a tab wider
// than the window leaves the window wider.
class TCaptionButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // Measures the caption as it is painted, with its line break, instead of text(). A large
    // button with a 32 pixel icon asks for 32 + 4 + the height of its lines, and for the wider of
    // icon and text; the style then adds its own margins.
    QSize sizeHint() const override
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text = ShownCaption();
        const QFontMetrics metrics = fontMetrics();
        QSize textSize = metrics.size(Qt::TextShowMnemonic, option.text);
        // One space's width of air on either side of the caption.
        textSize.rwidth() += 2 * metrics.horizontalAdvance(QLatin1Char(' '));
        const QSize icon = iconSize();
        const QSize contents = toolButtonStyle() == Qt::ToolButtonTextUnderIcon
                                   ? QSize(std::max(icon.width(), textSize.width()), icon.height() + 4 + textSize.height())
                                   : QSize(icon.width() + 4 + textSize.width(), std::max(icon.height(), textSize.height()));
        // The minimum width applies to the finished size, margins included; the 0 leaves the
        // height alone.
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, contents, this).expandedTo(QSize(MinimumWidth(), 0));
    }
    // Equal to the size hint, so that a layout cannot squeeze the button until its caption is cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Used for both measuring and painting, so the two must get the same text from it. text()
    // itself stays unbroken, which lets FindCommands compare whole captions.
    virtual QString ShownCaption() const = 0;
    virtual int MinimumWidth() const { return 0; }

    // Draws the usual tool button, with the caption in the style option swapped for the shown one.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text = ShownCaption();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

// A large button: its picture above its caption, which breaks into two lines
// at the space nearest its middle ("Read from" / "Drive"), as ribbons show them.
class TLargeButton : public TCaptionButton
{
public:
    using TCaptionButton::TCaptionButton;

protected:
    QString ShownCaption() const override { return TRibbon::LargeButtonLines(text()); }
    int MinimumWidth() const override { return 64; }
};

// A small button: its picture beside its caption; a long caption ("QD70
// system clear / factory reset (Online)") breaks into two lines the same way,
// so a group of small buttons stays narrow enough for the window.
class TSmallButton : public TCaptionButton
{
public:
    using TCaptionButton::TCaptionButton;

protected:
    QString ShownCaption() const override
    {
        // The length is counted without accelerator marks, but the text that gets broken still has
        // them, so the underlined letter survives. A caption of 24 characters stays on one line;
        // one of 25 breaks if it has a space.
        return TRibbon::PlainCaption(text()).size() > TRibbon::SmallCaptionLineLength ? TRibbon::LargeButtonLines(text())
                                                                                       : text();
    }
};
} // namespace

// ---- Group --------------------------------------------------------------------------------
TRibbonGroup::TRibbonGroup(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
{
    setObjectName(caption);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    m_columns = new QHBoxLayout;
    m_columns->setSpacing(2);
    // The stretch gives all spare height to the buttons, which keeps the group's caption at the
    // bottom.
    outer->addLayout(m_columns, 1);
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignHCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(label);
}

// Common part of both Add methods. The order of calls is the order of Buttons(), and so the order
// in which a search meets the buttons.
QToolButton *TRibbonGroup::makeButton(const QString &caption, const QString &keyTip, bool large)
{
    QToolButton *button = large ? static_cast<QToolButton *>(new TLargeButton(this)) : new TSmallButton(this);
    button->setText(caption);
    button->setObjectName(TRibbon::PlainCaption(caption));
    button->setProperty(KeyTipProperty, keyTip);
    button->setAutoRaise(true);
    m_buttons.append(button);
    return button;
}

QToolButton *TRibbonGroup::AddLargeButton(const QString &caption, const QString &keyTip)
{
    QToolButton *button = makeButton(caption, keyTip, true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_columns->addWidget(button);
    // Closes the open column of small buttons. The next small button then starts a new column to
    // the right of this one, and the buttons keep the order in which they were added.
    m_smallColumn = nullptr;
    return button;
}

QToolButton *TRibbonGroup::AddSmallButton(const QString &caption, const QString &keyTip)
{
    // Four small buttons in a row give a column of three and a second column with one. After a
    // large button the pointer is null, so the old count is not looked at and is reset below.
    if (m_smallColumn == nullptr || m_smallInColumn == 3) {
        m_smallColumn = new QWidget(this);
        auto *column = new QVBoxLayout(m_smallColumn);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // This stretch stays the last item; buttons go in just before it and so pack towards the
        // top.
        column->addStretch(1);
        m_columns->addWidget(m_smallColumn);
        m_smallInColumn = 0;
    }
    QToolButton *button = makeButton(caption, keyTip, false);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = static_cast<QVBoxLayout *>(m_smallColumn->layout());
    column->insertWidget(column->count() - 1, button);
    ++m_smallInColumn;
    return button;
}

// ---- Tab ------------------------------------------------------------------------------------
TRibbonTab::TRibbonTab(const QString &caption, const QString &keyTip, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_keyTip(keyTip)
{
    setObjectName(caption);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_row = new QScrollArea(this);
    m_row->setObjectName(QStringLiteral("GroupRow"));
    m_row->setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still work: the horizontal bar's value and range hold the scroll
    // position for scrollBy and placeArrows.
    m_row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The groups widget fills a wide viewport but does not shrink below its minimum size; what
    // then sticks out becomes the scroll range.
    m_row->setWidgetResizable(true);
    auto *groups = new QWidget;
    groups->setObjectName(QStringLiteral("Groups"));
    m_layout = new QHBoxLayout(groups);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    // Takes ownership of the groups widget and also turns on its background filling, so the
    // background has to be switched off after this call, not before.
    m_row->setWidget(groups);
    // The tab's own background shows through.
    groups->setAutoFillBackground(false);
    m_row->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_row);

    // The arrows are children of the scroll area, not of the groups widget, so they stay in place
    // while the row moves under them. With auto-repeat, holding one down keeps scrolling, and
    // without focus it does not take the keyboard from another widget.
    const auto arrow = [this](Qt::ArrowType type, const char *name, int direction) {
        auto *button = new QToolButton(m_row);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(type);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(direction < 0 ? QStringLiteral("Scroll left") : QStringLiteral("Scroll right"));
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, direction] { scrollBy(direction * ScrollStep); });
        return button;
    };
    m_left = arrow(Qt::LeftArrow, "ScrollLeft", -1);
    m_right = arrow(Qt::RightArrow, "ScrollRight", 1);
    QScrollBar *bar = m_row->horizontalScrollBar();
    // The arrows depend on the range, the value and the viewport's size, so each of the three
    // triggers placeArrows; the size comes through the event filter.
    connect(bar, &QScrollBar::rangeChanged, this, &TRibbonTab::placeArrows);
    connect(bar, &QScrollBar::valueChanged, this, &TRibbonTab::placeArrows);
    m_row->viewport()->installEventFilter(this);
}

void TRibbonTab::scrollBy(int pixels)
{
    QScrollBar *bar = m_row->horizontalScrollBar();
    // The bar clamps the value to its range, so callers may overshoot either end.
    bar->setValue(bar->value() + pixels);
}

// An arrow shows at each end beyond which the row goes on, over the row's end.
void TRibbonTab::placeArrows()
{
    const QScrollBar *bar = m_row->horizontalScrollBar();
    const QRect room = m_row->viewport()->geometry();
    m_left->setGeometry(room.left(), room.top(), ArrowWidth, room.height());
    // QRect::right() is the last pixel inside, hence the + 1: with a viewport from 0 to 399 the
    // arrow starts at 384 and covers 16 pixels.
    m_right->setGeometry(room.right() - ArrowWidth + 1, room.top(), ArrowWidth, room.height());
    // When the whole row fits, minimum and maximum are equal and both arrows hide.
    m_left->setVisible(bar->value() > bar->minimum());
    m_right->setVisible(bar->value() < bar->maximum());
    m_left->raise();
    m_right->raise();
}

bool TRibbonTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row->viewport()) {
        if (event->type() == QEvent::Resize)
            placeArrows();
        // The wheel scrolls the row along.
        if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            const QPoint delta = wheel->angleDelta();
            // The axis that moved more wins, so a plain vertical wheel and a sideways swipe both
            // scroll the row.
            const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
            if (steps != 0 && m_row->horizontalScrollBar()->maximum() > 0) {
                // Turning the wheel up gives a positive delta and moves the row left, hence the
                // minus. One notch is 120 units, or 80 pixels; multiplying before dividing keeps
                // finer steps, so 15 units move 10 pixels.
                scrollBy(-steps * ScrollStep / 120);
                // Consumed even at the end of the row. A row that fits lets the wheel event pass
                // on.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

TRibbonGroup *TRibbonTab::AddGroup(const QString &caption)
{
    QWidget *groups = m_row->widget();
    auto *group = new TRibbonGroup(caption, groups);
    // A separator goes before each group but the first. Both are inserted ahead of the trailing
    // stretch, which keeps the groups to the left.
    if (!m_groups.isEmpty()) {
        auto *separator = new QFrame(groups);
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
        m_layout->insertWidget(m_layout->count() - 1, separator);
    }
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups.append(group);
    return group;
}

// Compares the caption exactly as it was given to AddGroup; the first match wins.
TRibbonGroup *TRibbonTab::Group(const QString &caption) const
{
    for (TRibbonGroup *group : m_groups)
        if (group->Caption() == caption)
            return group;
    return nullptr;
}

// ---- Ribbon --------------------------------------------------------------------------------
TRibbon::TRibbon(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_quickAccess = new QWidget(this);
    m_quickAccess->setObjectName(QStringLiteral("QuickAccessToolbar"));
    auto *quickRow = new QHBoxLayout(m_quickAccess);
    quickRow->setContentsMargins(2, 1, 2, 1);
    quickRow->setSpacing(2);
    quickRow->addStretch(1);
    layout->addWidget(m_quickAccess);

    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setDocumentMode(false);
    m_tabWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_tabWidget->setFixedHeight(TabsHeight);

    m_applicationButton = new QToolButton(this);
    m_applicationButton->setText(QStringLiteral("FILE"));
    m_applicationButton->setObjectName(QStringLiteral("FILE"));
    m_applicationButton->setProperty(KeyTipProperty, QStringLiteral("F"));
    m_applicationButton->setAutoFillBackground(true);
    QPalette palette = m_applicationButton->palette();
    palette.setColor(QPalette::Button, QColor(0x2b, 0x57, 0x9a));
    palette.setColor(QPalette::ButtonText, Qt::white);
    m_applicationButton->setPalette(palette);
    m_applicationButton->setMinimumWidth(56);
    m_tabWidget->setCornerWidget(m_applicationButton, Qt::TopLeftCorner);
    // Moves the tabs clear of the corner button: its minimum width of 56 plus a gap of 4.
    m_tabWidget->setStyleSheet(QStringLiteral("QTabWidget::tab-bar { left: 60px; }"));
    layout->addWidget(m_tabWidget);

    m_tabWidget->tabBar()->installEventFilter(this);
    m_quickAccess->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_quickAccess, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showContextMenu(m_quickAccess->mapToGlobal(pos)); });
    m_tabWidget->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabWidget->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { showContextMenu(m_tabWidget->tabBar()->mapToGlobal(pos)); });
    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), this);
    toggle->setObjectName(QStringLiteral("MinimizeRibbonShortcut"));
    connect(toggle, &QShortcut::activated, this, [this] {
        SetMinimized(!m_minimized);
        emit LayoutChanged();
    });
    // A press reaches the event filter first, which clears m_restoredByClick; only then does this
    // handler set it. That order lets a following double click know that its own first click
    // restored the ribbon.
    connect(m_tabWidget->tabBar(), &QTabBar::tabBarClicked, this, [this](int) {
        if (m_minimized) {
            SetMinimized(false);
            m_restoredByClick = true;
            emit LayoutChanged();
        }
    });
}

void TRibbon::SetMinimized(bool minimized)
{
    m_minimized = minimized;
    // Minimised, only the row of tabs stays.
    m_tabWidget->setFixedHeight(minimized ? m_tabWidget->tabBar()->sizeHint().height() : TabsHeight);
    // Only tabs that have a page are touched, so hidden tabs stay hidden. On restoring, just the
    // current page is shown again.
    for (TRibbonTab *tab : m_tabs)
        if (IsTabVisible(tab))
            tab->setVisible(!minimized && tab == m_tabWidget->currentWidget());
}

void TRibbon::SetQuickAccessButtonShown(QToolButton *button, bool shown)
{
    if (!m_quickButtons.contains(button))
        return;
    // Removing first keeps the list free of duplicates when a button is hidden twice.
    m_hiddenQuickButtons.removeAll(button);
    if (!shown)
        m_hiddenQuickButtons.append(button);
    button->setVisible(shown);
}

bool TRibbon::IsQuickAccessButtonShown(const QToolButton *button) const
{
    // Answers from the list, not from isVisible(), which is also false while the window itself is
    // not shown.
    return m_quickButtons.contains(const_cast<QToolButton *>(button)) && !m_hiddenQuickButtons.contains(button);
}

void TRibbon::showContextMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    for (QToolButton *button : std::as_const(m_quickButtons)) {
        QAction *item = menu.addAction(PlainCaption(button->text()));
        item->setCheckable(true);
        // Set before connecting, so that filling the menu does not count as a user's change.
        item->setChecked(IsQuickAccessButtonShown(button));
        connect(item, &QAction::toggled, this, [this, button](bool on) {
            SetQuickAccessButtonShown(button, on);
            emit LayoutChanged();
        });
    }
    menu.addSeparator();
    QAction *minimize = menu.addAction(QStringLiteral("Minimize the Ribbon"));
    minimize->setCheckable(true);
    minimize->setChecked(m_minimized);
    connect(minimize, &QAction::toggled, this, [this](bool on) {
        SetMinimized(on);
        emit LayoutChanged();
    });
    // Blocks until the menu closes, so the local menu and the actions it owns outlive their
    // handlers.
    menu.exec(globalPos);
}

bool TRibbon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabWidget->tabBar() && event->type() == QEvent::MouseButtonPress)
        m_restoredByClick = false;
    if (watched == m_tabWidget->tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        // The double click's first click already brought a minimised ribbon back.
        if (!m_restoredByClick) {
            SetMinimized(!m_minimized);
            emit LayoutChanged();
        }
        m_restoredByClick = false;
        // Keeps the double click from the tab bar itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString TRibbon::PlainCaption(const QString &caption)
{
    QString plain = caption;
    // A doubled mark stands for a real "&", so it is parked as a control character while the
    // single marks are removed: "Save && &Close" becomes "Save & Close".
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(u'&');
    plain.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return plain;
}

QToolButton *TRibbon::AddQuickAccessButton(const QString &caption)
{
    auto *button = new QToolButton(m_quickAccess);
    button->setText(caption);
    button->setObjectName(PlainCaption(caption));
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    auto *row = static_cast<QHBoxLayout *>(m_quickAccess->layout());
    row->insertWidget(row->count() - 1, button);
    m_quickButtons.append(button);
    return button;
}

TRibbonTab *TRibbon::AddTab(const QString &caption, const QString &keyTip, bool visible)
{
    auto *tab = new TRibbonTab(caption, keyTip, this);
    m_tabs.append(tab);
    // Either way the tab is in m_tabs, so searches find it and its commands. A hidden one remains
    // a direct child of the ribbon and must be hidden explicitly, or it would appear along with
    // the ribbon.
    if (visible) {
        m_tabWidget->addTab(tab, caption);
        if (!keyTip.isEmpty()) {
            auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+") + keyTip), this);
            connect(shortcut, &QShortcut::activated, this, [this, tab] { SetActiveTab(tab); });
            // A caption's accelerator of the same letter does not take the key tip away.
            connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, tab] { SetActiveTab(tab); });
            m_tabWidget->setTabToolTip(m_tabWidget->indexOf(tab), QStringLiteral("Key tip: ") + keyTip);
        }
    } else {
        tab->hide();
        m_hiddenTabs.append(tab);
    }
    return tab;
}

TRibbonTab *TRibbon::Tab(const QString &caption) const
{
    for (TRibbonTab *tab : m_tabs)
        if (tab->Caption() == caption)
            return tab;
    return nullptr;
}

bool TRibbon::IsTabVisible(const TRibbonTab *tab) const
{
    // Visible here means having a place in the tab widget; a tab behind the current one, or in a
    // minimised ribbon, counts too.
    return m_tabWidget->indexOf(const_cast<TRibbonTab *>(tab)) >= 0;
}

TRibbonTab *TRibbon::ActiveTab() const
{
    return qobject_cast<TRibbonTab *>(m_tabWidget->currentWidget());
}

void TRibbon::SetActiveTab(TRibbonTab *tab)
{
    // Null and hidden tabs are ignored, and the current tab stays.
    if (tab != nullptr && IsTabVisible(tab))
        m_tabWidget->setCurrentWidget(tab);
}

// Expects the caption without accelerator marks. Quick-access buttons come first, then tabs,
// groups and buttons in the order they were added, so FindCommand prefers a quick-access button
// over a ribbon button of the same caption.
QList<QToolButton *> TRibbon::FindCommands(const QString &caption) const
{
    QList<QToolButton *> found;
    for (QToolButton *button : m_quickButtons)
        if (PlainCaption(button->text()) == caption)
            found.append(button);
    for (TRibbonTab *tab : m_tabs)
        for (TRibbonGroup *group : tab->Groups())
            for (QToolButton *button : group->Buttons())
                if (PlainCaption(button->text()) == caption)
                    found.append(button);
    return found;
}

QToolButton *TRibbon::FindCommand(const QString &caption) const
{
    const QList<QToolButton *> found = FindCommands(caption);
    return found.isEmpty() ? nullptr : found.first();
}

TRibbonTab *TRibbon::TabByKeyTip(const QString &keyTip) const
{
    // Tabs without a key tip store an empty one, so an empty search text must not match them.
    for (TRibbonTab *tab : m_tabs)
        if (!keyTip.isEmpty() && tab->KeyTip() == keyTip)
            return tab;
    return nullptr;
}

// Picks the space whose doubled index lies closest to the length; doubling avoids halves. "Read
// from Drive" has 15 characters and spaces at 4 and 9, at distances 7 and 3, so it breaks at 9. On
// a tie the earlier space wins, as in "ab cd e". The chosen space is replaced by the line break,
// and accelerator marks count as characters.
QString TRibbon::LargeButtonLines(const QString &caption)
{
    int best = -1;
    for (int i = 0; i < caption.size(); ++i)
        if (caption.at(i) == QLatin1Char(' ')
            && (best < 0 || std::abs(2 * i - int(caption.size())) < std::abs(2 * best - int(caption.size()))))
            best = i;
    return best < 0 ? caption : caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
}
