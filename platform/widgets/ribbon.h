// A plain ribbon: an application button, a quick-access toolbar and tabs of
// captioned groups holding large and small buttons. Every button is a
// QToolButton that carries its caption and key tip, so commands can be found
// by caption (tests, key tips) without knowing the layout.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QTabWidget;
class QToolButton;

class TRibbonGroup : public QWidget
{
    Q_OBJECT

public:
    TRibbonGroup(const QString &caption, QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    // A large button (icon above its caption) in a column of its own.
    QToolButton *AddLargeButton(const QString &caption, const QString &keyTip = QString());
    // A small button (icon beside its caption); three stack in one column.
    QToolButton *AddSmallButton(const QString &caption, const QString &keyTip = QString());
    QList<QToolButton *> Buttons() const { return m_buttons; }

private:
    QToolButton *makeButton(const QString &caption, const QString &keyTip, bool large);

    QString m_caption;
    QHBoxLayout *m_columns = nullptr;
    QWidget *m_smallColumn = nullptr;
    int m_smallInColumn = 0;
    QList<QToolButton *> m_buttons;
};

// A tab's groups in a row. Where the window is narrower than the row, the
// row scrolls (arrows at its ends, the mouse wheel, the focus moving to a
// button out of sight), so every caption keeps showing whole.
class TRibbonTab : public QWidget
{
    Q_OBJECT

public:
    TRibbonTab(const QString &caption, const QString &keyTip, QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    QString KeyTip() const { return m_keyTip; }
    TRibbonGroup *AddGroup(const QString &caption);
    QList<TRibbonGroup *> Groups() const { return m_groups; }
    TRibbonGroup *Group(const QString &caption) const;

    // The row of groups scrolls; the arrows that scroll it towards either end.
    QScrollArea *GroupRow() const { return m_row; }
    QToolButton *ScrollLeftArrow() const { return m_left; }
    QToolButton *ScrollRightArrow() const { return m_right; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeArrows();
    void scrollBy(int pixels);

    QString m_caption;
    QString m_keyTip;
    QScrollArea *m_row = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
    QList<TRibbonGroup *> m_groups;
};

class TRibbon : public QWidget
{
    Q_OBJECT

public:
    explicit TRibbon(QWidget *parent = nullptr);

    // The application button ("FILE") left of the tabs.
    QToolButton *ApplicationButton() const { return m_applicationButton; }
    // A plain row of buttons above the tabs (no tool bar: it needs no
    // extension button, whose icons cost the start time).
    QWidget *QuickAccessToolbar() const { return m_quickAccess; }
    QToolButton *AddQuickAccessButton(const QString &caption);

    // A tab; a hidden tab keeps its groups but shows no page.
    TRibbonTab *AddTab(const QString &caption, const QString &keyTip = QString(), bool visible = true);
    QList<TRibbonTab *> Tabs() const { return m_tabs; }
    TRibbonTab *Tab(const QString &caption) const;
    bool IsTabVisible(const TRibbonTab *tab) const;

    TRibbonTab *ActiveTab() const;
    void SetActiveTab(TRibbonTab *tab);

    // Every button of the visible and hidden tabs and of the quick-access
    // toolbar whose caption (without "&") equals the text; the first, or null.
    QList<QToolButton *> FindCommands(const QString &caption) const;
    QToolButton *FindCommand(const QString &caption) const;
    // The tab whose key tip is the text, or null.
    TRibbonTab *TabByKeyTip(const QString &keyTip) const;

    static QString PlainCaption(const QString &caption);
    // A large button's caption as it shows: two lines, broken at the space
    // nearest its middle (one line when it has no space).
    static QString LargeButtonLines(const QString &caption);
    // A small button whose caption is longer than this many characters
    // shows it in two lines, as a large button does.
    static constexpr int SmallCaptionLineLength = 24;

    // Minimised, the ribbon shows its tabs only; double-clicking a tab,
    // Ctrl+F1 or the context menu switch it, and clicking a tab of a
    // minimised ribbon brings the groups back.
    bool IsMinimized() const { return m_minimized; }
    void SetMinimized(bool minimized);
    // The quick-access buttons the user chose to show (all by default); the
    // row's context menu switches each one.
    void SetQuickAccessButtonShown(QToolButton *button, bool shown);
    bool IsQuickAccessButtonShown(const QToolButton *button) const;
    QList<QToolButton *> QuickAccessButtons() const { return m_quickButtons; }

signals:
    // The user minimised or restored the ribbon, or changed the quick-access row.
    void LayoutChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showContextMenu(const QPoint &globalPos);

    QTabWidget *m_tabWidget = nullptr;
    QToolButton *m_applicationButton = nullptr;
    QWidget *m_quickAccess = nullptr;
    QList<TRibbonTab *> m_tabs;
    QList<TRibbonTab *> m_hiddenTabs;
    QList<QToolButton *> m_quickButtons;
    QList<const QToolButton *> m_hiddenQuickButtons;
    bool m_minimized = false;
    bool m_restoredByClick = false;
};
