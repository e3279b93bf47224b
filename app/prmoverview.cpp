/*
 * Lists the applicable parameters in a grid beside a group tree and a search box.
 * Update_Parameter_Table leads to FillTable, which rewrites the rows marked Refresh_Prm or
 * standing for another parameter, and then to ApplyFilter, which hides rows by group, search text
 * or modification. While the page is hidden, requests wait in m_pending until it is shown or its
 * rows are read. Entry r of m_rows belongs to child r of m_master, and both must change together.
 * Editing goes through a hook or the simple TParameterEdit, after which the table is refreshed.
 * MainForm_InstallParameterOverview connects the page to the main window.
 */
#include "app/prmoverview.h"

#include "app/mainform.h"
#include "app/searchit.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/modelinfo.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Heads both the grid and the group tree; FitGroupTree measures it as well.
const QString RootTitle = QStringLiteral("QD70 Parameters");

// Value and unit as one text. The modified flags compare these texts, so a difference in the unit
// alone also counts as a change.
QString valueText(const parameter_info &info)
{
    return info.Prm_Value + info.Prm_Unit_wSp;
}

// The flags are kept as text; the filter and the colouring test for exactly "1".
QString flag(bool set)
{
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

// Group "b" with sub-group "1" gives "b1", the key by which VarDrive_GetGroupTitle is asked for
// the title.
QString groupKey(const PRM_REC &rec)
{
    return QString(rec.Menu) + QString(rec.Menu_Sub);
}

} // namespace

// ---- Rows and nodes ---------------------------------------------------------------------

std::vector<int> Overview_RowParameters()
{
    // Ascending parameter numbers, limited to those that apply in the current ControlMode. The
    // grid takes its row order from this list and the tree its group order, so both change when
    // the control mode does.
    std::vector<int> result;
    for (int i = 1; i <= ParameterCount; ++i)
        if (Prm_IsApplicable(ParameterList, i, ControlMode, 2))
            result.push_back(i);
    return result;
}

std::vector<TOverviewGroupNode> Overview_GroupNodes()
{
    std::vector<TOverviewGroupNode> nodes;
    // A start value meant to match no group key, so that the first parameter opens a node.
    QString previous = QStringLiteral("XX");
    for (int i : Overview_RowParameters()) {
        const PRM_REC &rec = *Prm_Item(ParameterList, i);
        const QString key = groupKey(rec);
        // Only neighbours are compared: a group gets a single node as long as its parameters
        // follow one another in the list.
        if (key == previous)
            continue;
        QString title;
        VarDrive_GetGroupTitle(key, title);
        // A node filters on the group number its parameters carry, so a group
        // without applicable parameters does not shift the later nodes onto
        // the wrong rows; the number follows the node's place otherwise.
        const int next = nodes.empty() ? 1 : nodes.back().StateIndex + 1;
        // With 4 as the last node's number, a parameter carrying 7 gives a node 7, and one
        // carrying 0 gives 5.
        nodes.push_back({title, rec.intTreeMainIndex > 0 ? rec.intTreeMainIndex : next});
        previous = key;
    }
    // Must stay the last node: ModifiedParametersClick finds it as the last child of the root.
    nodes.push_back({QStringLiteral("Modified"), OVERVIEW_MODIFIED_NODE});
    return nodes;
}

// Builds the row from three renderings of one parameter: working, drive and default. The identity
// fields are written when the caller says that the row is new or stands for another parameter; a
// number without a record leaves the row as it was.
void Overview_FillRow(int n, TOverviewRow &row, bool identity)
{
    const PRM_REC *rec = Prm_Item(ParameterList, n);
    if (!rec)
        return;
    parameter_info work, drive, deflt;
    Prm_GetDisplayInfo(*rec, pdsWorking, work, 0);
    Prm_GetDisplayInfo(*rec, pdsDrive, drive, 0);
    Prm_GetDisplayInfo(*rec, pdsDefault, deflt, 0);
    if (identity) {
        row.PRMNUM = n;
        row.ParameterNumber = work.Prm_Number;
        row.Title = work.Prm_Title;
        row.PrmAddressInfo = work.Prm_Addr;
    }
    const bool readOnly = rec->MONITOR_ONLY;
    row.WORKVALUE = valueText(work);
    row.DriveSetting = valueText(drive);
    row.Description = work.Prm_Info;
    row.Description2 = drive.Prm_Info;
    // Search looks at the number, title, program value and program info; the drive value and the
    // default are not part of the text.
    row.PRMSEARCH = work.Prm_Number + QLatin1Char(' ') + work.Prm_Title + QLatin1Char(' ') + row.WORKVALUE
                    + QLatin1Char(' ') + work.Prm_Info;
    const QString defaultText = valueText(deflt);
    // A read-only parameter shows dashes for its default, and its three flags stay "0", so it does
    // not turn up among the modified ones.
    row.DEFAULTSETTING = readOnly ? QStringLiteral("--") : defaultText;
    // Compares what is displayed, not the raw numbers: "12.5 A" against a default of "10.0 A"
    // gives "1", while two values that are shown alike give "0".
    row.MODIFIED_FLAG_PRM_DEF = flag(!readOnly && row.WORKVALUE != defaultText);
    row.MODIFIED_FLAG_DRV_DEF = flag(!readOnly && row.DriveSetting != defaultText);
    row.MODIFIED_FLAG_PRM_DRV = flag(!readOnly && row.WORKVALUE != row.DriveSetting);
    row.PRMDISPLAYFLAG = work.Prm_Display;
    row.TreeGroupIndex = rec->intTreeMainIndex;
}

// Search and Modified look across the groups and leave out rows whose display flag is 0. The group
// view goes by the group number alone.
bool Overview_RowShown(const TOverviewRow &row, int viewType, int group, const QString &searchText)
{
    if (viewType == OVERVIEW_SEARCH)
        return row.PRMDISPLAYFLAG > 0
               && (searchText.isEmpty() || row.PRMSEARCH.contains(searchText, Qt::CaseInsensitive));
    if (viewType == OVERVIEW_MODIFIED)
        return row.PRMDISPLAYFLAG > 0 && row.MODIFIED_FLAG_PRM_DEF == QLatin1String("1");
    // Both 0, the root node, and -1, no node selected, show the whole list.
    return group <= 0 || row.TreeGroupIndex == group;
}

// Later conditions override earlier ones. A colour left invalid means the view's own, which
// ApplyRow passes on as an empty value.
TOverviewCellColours Overview_CellColours(const TOverviewRow &row, int column)
{
    TOverviewCellColours c;
    if (column == ocProgram && row.MODIFIED_FLAG_PRM_DEF == QLatin1String("1")) {
        c.Background = Qt::red;
        c.Text = Qt::white;
    }
    // Compares the texts directly rather than using MODIFIED_FLAG_PRM_DRV, which is forced to "0"
    // for read-only parameters; a differing read-only value is therefore coloured too.
    if (column == ocDrive && row.DriveSetting != row.WORKVALUE) {
        c.Background = Qt::yellow;
        c.Text = Qt::black;
    }
    // Display flag 2 greys the number, title and program value. A program value on red keeps its
    // white text, since grey would be hard to read there.
    if (row.PRMDISPLAYFLAG == 2) {
        if (column == ocNumber || column == ocProgram)
            c.Text = c.Background == QColor(Qt::red) ? QColor(Qt::white) : QColor(128, 128, 128);
        else if (column == ocTitle)
            c.Text = QColor(128, 128, 128);
    }
    return c;
}

// The first reason that applies wins, from nothing selected through the access level to read-only.
// The default result at the end is the one that lets EditParameter go on.
TOverviewEditCheck Overview_CheckEditable(int n)
{
    // Zero and negative numbers, such as the -1 for no selection, are treated as no record without
    // a lookup.
    const PRM_REC *rec = n > 0 ? Prm_Item(ParameterList, n) : nullptr;
    if (!rec)
        return {TOverviewEditCheck::Plain, QStringLiteral("Please select parameter from overview.")};
    if (!Prm_IsShownAtLevel(ParameterList, n))
        return {TOverviewEditCheck::Plain, QStringLiteral("The selected parameter requires factory access.")};
    if (rec->MONITOR_ONLY)
        return {TOverviewEditCheck::Information,
                QStringLiteral("The selected parameter is read-only and cannot be modified.")};
    return {};
}

TOverviewHooks &Overview_Hooks()
{
    // One shared set, created on first use. A hook may be empty, so callers test it before
    // calling.
    static TOverviewHooks hooks;
    return hooks;
}

// ---- Single-parameter edit dialog ------------------------------------------------------------

TParameterEdit::TParameterEdit(int n, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ParameterEdit"));
    // The fallback editor, used when no EditParameter hook is set. Unlike the group editor it
    // works on the ControlMode column directly, so Cancel has to put the old value back.
    const PRM_REC *rec = Prm_Item(ParameterList, n);
    setWindowTitle(rec ? rec->PARAMETER_ID + QLatin1Char(' ') + rec->Title : QString());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(rec ? rec->Title : QString(), this);
    layout->addWidget(title);
    auto *row = new QHBoxLayout;
    Edit.Index = n;
    Edit.Units = new QLabel(this);
    if (rec && Prm_IsComboKind(rec->EDIT_TYPE)) {
        Edit.ComboBox = new QComboBox(this);
        Prm_SetTag(Edit.ComboBox, n);
        row->addWidget(Edit.ComboBox, 1);
    } else {
        Edit.EditBox = new QLineEdit(this);
        Prm_SetTag(Edit.EditBox, n);
        // Enter accepts (Escape cancels).
        Prm_AttachEditEvents(ParameterList, ControlMode, Edit.EditBox, true,
                             [this](QWidget *, QObject *) {
                                 // Queued, so that the dialog is closed after the key handling of
                                 // the edit box has finished.
                                 QMetaObject::invokeMethod(this, &TParameterEdit::OKClick, Qt::QueuedConnection);
                             },
                             this);
        row->addWidget(Edit.EditBox, 1);
    }
    row->addWidget(Edit.Units);
    layout->addLayout(row);
    QString limits;
    Prm_HintText(ParameterList, n, ControlMode, limits);
    if (!limits.isEmpty()) {
        auto *range = new QLabel(QStringLiteral("Range: ") + limits, this);
        range->setObjectName(QStringLiteral("Range"));
        layout->addWidget(range);
    }
    Prm_InitializeEdit(ParameterList, ControlMode, Edit, true, iemPrmToEdit);
    // Noted before the user can change anything: OKClick compares with it to mark the row, and
    // reject restores it together with the change flag.
    m_before = Prm_GetValue(ParameterList, n, ControlMode, false);
    m_changedBefore = ValuesChanged;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TParameterEdit::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TParameterEdit::OKClick()
{
    const Currency before = m_before;
    // An edit box stores its text through Prm_EditExit; a combo box has no text to check and
    // stores its choice directly.
    if (Edit.EditBox)
        Prm_EditExit(ParameterList, ControlMode, Edit.EditBox, false);
    else
        Prm_InitializeEdit(ParameterList, ControlMode, Edit, false, iemEditToPrm);
    // Storing the same value a second time (leaving the edit, then OK) clears
    // the item's refresh mark; the grid must still redraw a changed value.
    if (PRM_REC *rec = Prm_Item(ParameterList, Edit.Index);
        rec && Prm_GetValue(ParameterList, Edit.Index, ControlMode, false) != before)
        rec->Refresh_Prm = true;
    accept();
}

void TParameterEdit::reject()
{
    // Leaving the edit box on the way to Cancel stored its text: put the value back.
    if (Prm_GetValue(ParameterList, Edit.Index, ControlMode, false) != m_before) {
        Prm_SetValue(ParameterList, Edit.Index, ControlMode, false, m_before);
        // Without this a cancelled edit would still count as a change to the project.
        ValuesChanged = m_changedBefore;
    }
    QDialog::reject();
}

// ---- The page ------------------------------------------------------------------------------

TParameterOverview::TParameterOverview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ParameterOverview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *bar = new QHBoxLayout;
    CommandBar = bar;
    EditButton = new QPushButton(QStringLiteral("&Edit"), this);
    EditButton->setObjectName(QStringLiteral("EditParameter"));
    bar->addWidget(EditButton);
    bar->addStretch(1);
    bar->addWidget(new QLabel(QStringLiteral("Search:"), this));
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setMaxLength(OVERVIEW_SEARCH_MAX_LENGTH);
    SearchEdit->setMinimumWidth(220);
    // The filter blocks two characters, reopens the search view on a click and refreshes the table
    // when the focus leaves.
    SearchEdit->installEventFilter(this);
    bar->addWidget(SearchEdit);
    SearchClear = new QToolButton(this);
    SearchClear->setObjectName(QStringLiteral("SearchClear"));
    SearchClear->setText(QStringLiteral("x"));
    SearchClear->setToolTip(QStringLiteral("Clear"));
    bar->addWidget(SearchClear);
    layout->addLayout(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    ParameterGroupTree = new QTreeWidget(split);
    ParameterGroupTree->setObjectName(QStringLiteral("ParameterGroupTree"));
    ParameterGroupTree->setHeaderHidden(true);
    PRMGRID = new QTreeWidget(split);
    PRMGRID->setObjectName(QStringLiteral("PRMGRID"));
    PRMGRID->setColumnCount(OVERVIEW_COLUMNS);
    PRMGRID->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Address"), QStringLiteral("Parameter"),
                              QStringLiteral("Program Setting"), QStringLiteral("Drive Setting"),
                              QStringLiteral("Conversion Setting"), QStringLiteral("Info (Conversion)"),
                              QStringLiteral("Info (Program)"), QStringLiteral("Info (Drive)"),
                              QStringLiteral("Default")});
    PRMGRID->setRootIsDecorated(true);
    PRMGRID->setAlternatingRowColors(false);
    // Lets the view measure one row instead of all of them; this holds as long as the rows are
    // single lines of the same font.
    PRMGRID->setUniformRowHeights(true);
    PRMGRID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PRMGRID->header()->setSectionResizeMode(QHeaderView::Interactive);
    PRMGRID->setColumnWidth(ocNumber, 90);
    PRMGRID->setColumnWidth(ocTitle, 250);
    PRMGRID->setColumnWidth(ocProgram, 120);
    PRMGRID->setColumnWidth(ocDrive, 120);
    PRMGRID->setColumnWidth(ocInfoProgram, 180);
    PRMGRID->setColumnWidth(ocInfoDrive, 180);
    // These three columns start hidden but keep their places, because texts and colours are
    // assigned by column number.
    PRMGRID->setColumnHidden(ocAddress, true);
    PRMGRID->setColumnHidden(ocConversion, true);
    PRMGRID->setColumnHidden(ocConversionInfo, true);
    split->addWidget(ParameterGroupTree);
    split->addWidget(PRMGRID);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 800});
    layout->addWidget(split, 1);
    // Comes after the grid and its columns have been set up, as it hides some of them and fits the
    // title column.
    Clear_drive_setting_overview();
    // The title column takes the room the others leave (a maximised window
    // shows whole titles rather than an empty strip).
    PRMGRID->viewport()->installEventFilter(this);

    connect(EditButton, &QPushButton::clicked, this, &TParameterOverview::Edit_ParameterClick);
    connect(SearchClear, &QToolButton::clicked, SearchEdit, &QLineEdit::clear);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TParameterOverview::SearchEditChange);
    // Both signals are needed: a click on the node that is already current does not change the
    // current item, yet it must bring the group view back after a search.
    connect(ParameterGroupTree, &QTreeWidget::itemClicked, this, &TParameterOverview::ParameterGroupTreeClick);
    connect(ParameterGroupTree, &QTreeWidget::currentItemChanged, this,
            &TParameterOverview::ParameterGroupTreeChange);
    // The root row carries no parameter number, so selecting it gives -1, which CheckEditable
    // answers with the request to select a parameter.
    auto select = [](QTreeWidgetItem *item) {
        const int n = item ? item->data(0, Qt::UserRole).toInt() : 0;
        SelectedParameter = n > 0 ? n : -1;
    };
    connect(PRMGRID, &QTreeWidget::itemClicked, this, [select](QTreeWidgetItem *item, int) { select(item); });
    connect(PRMGRID, &QTreeWidget::currentItemChanged, this,
            [select](QTreeWidgetItem *item, QTreeWidgetItem *) { select(item); });
    connect(PRMGRID, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        const int n = item ? item->data(0, Qt::UserRole).toInt() : 0;
        // Uses the row that was clicked, not the stored selection.
        EditParameter(n > 0 ? n : -1);
    });
}

// Measures one text field, chosen by the member pointer, over the whole table. Rows hidden by the
// filter count too, so the width does not jump while searching. A widest text of 200 with a margin
// of 3 gives 200 + 6 + 12 = 218.
int TParameterOverview::ColumnTextWidth(QString TOverviewRow::*text) const
{
    const QFontMetrics metrics(PRMGRID->font());
    int widest = 0;
    for (const TOverviewRow &row : m_rows)
        widest = std::max(widest, metrics.horizontalAdvance(row.*text));
    return widest + 2 * PRMGRID->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, PRMGRID) + 12;
}

// Gives the title column the room left by the other visible columns, so it has to be called again
// when a column is shown or hidden, after a rebuild and on a resize.
void TParameterOverview::FitTitleColumn()
{
    PRMGRID->setColumnWidth(ocInfoProgram, std::max(180, ColumnTextWidth(&TOverviewRow::Description)));
    PRMGRID->setColumnWidth(ocInfoDrive, std::max(180, ColumnTextWidth(&TOverviewRow::Description2)));
    int others = 0;
    for (int c = 0; c < OVERVIEW_COLUMNS; ++c)
        if (c != ocTitle && !PRMGRID->isColumnHidden(c))
            others += PRMGRID->columnWidth(c);
    // Can be negative in a narrow window; the maximum below covers that. With the others at 600
    // and a title width of 300, a viewport of 1000 gives 400, and one of 700 gives 300 with a
    // scroll bar.
    const int room = PRMGRID->viewport()->width() - others;
    PRMGRID->setColumnWidth(ocTitle, std::max({m_titleWidth, room, 250}));
}

void TParameterOverview::FitGroupTree()
{
    // Wide enough for the longest group title (within reason).
    const QFontMetrics metrics(ParameterGroupTree->font());
    int widest = metrics.horizontalAdvance(RootTitle);
    for (const TOverviewGroupNode &node : Overview_GroupNodes())
        widest = std::max(widest, metrics.horizontalAdvance(node.Title));
    // Two indentations, for the root and its children. A widest text of 250 with an indentation of
    // 20 and a frame of 1 needs 250 + 40 + 2 + 16 = 308; more than 420 is cut to 420.
    const int needed = widest + 2 * ParameterGroupTree->indentation() + 2 * ParameterGroupTree->frameWidth() + 16;
    ParameterGroupTree->setMinimumWidth(std::min(needed, 420));
}

bool TParameterOverview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PRMGRID->viewport()) {
        if (event->type() == QEvent::Resize)
            FitTitleColumn();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == SearchEdit) {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // These two characters are swallowed as they are typed and do not reach the search
            // text.
            if (text == QLatin1String("#") || text == QLatin1String("_"))
                return true;
        } else if (event->type() == QEvent::MouseButtonPress) {
            // A click into the box returns to the search view with the text that is still there,
            // even if a group was chosen in between.
            SearchEditChange();
        } else if (event->type() == QEvent::FocusOut) {
            SearchEditExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QTreeWidgetItem *TParameterOverview::RowItem(int r) const
{
    // A waiting refill is done first, since it can change the number of rows and with it the
    // meaning of r.
    FlushTable();
    return m_master && r >= 0 && r < m_master->childCount() ? m_master->child(r) : nullptr;
}

void TParameterOverview::ApplyRow(int r)
{
    QTreeWidgetItem *item = RowItem(r);
    if (!item)
        return;
    const TOverviewRow &row = m_rows[static_cast<std::size_t>(r)];
    // The order must match the oc column numbers. The two conversion columns are left empty.
    const QString texts[OVERVIEW_COLUMNS] = {row.ParameterNumber, row.PrmAddressInfo, row.Title,
                                             row.WORKVALUE,       row.DriveSetting,   QString(),
                                             QString(),           row.Description,    row.Description2,
                                             row.DEFAULTSETTING};
    // Selection and double click read the parameter number back from here.
    item->setData(0, Qt::UserRole, row.PRMNUM);
    for (int c = 0; c < OVERVIEW_COLUMNS; ++c) {
        item->setText(c, texts[c]);
        const TOverviewCellColours colours = Overview_CellColours(row, c);
        // An empty value removes the colour of an earlier pass, so a cell that is no longer
        // modified returns to the normal look.
        item->setData(c, Qt::BackgroundRole, colours.Background.isValid() ? QVariant(colours.Background) : QVariant());
        item->setData(c, Qt::ForegroundRole, colours.Text.isValid() ? QVariant(colours.Text) : QVariant());
    }
}

void TParameterOverview::Update_Parameter_Table(int group, int act, bool rebuild, int viewType)
{
    if (act <= 0)
        return;
    const bool pendingRebuild = m_pending.Rebuild;
    if (!isVisible()) {
        // Later requests replace the group and view, but a rebuild once asked for is kept: a
        // rebuild for group 0 followed by a plain refresh for group 3 ends as a rebuild showing
        // group 3.
        m_pending = {true, pendingRebuild || rebuild, group, viewType};
        return;
    }
    // Cleared before the fill, because RowItem flushes pending work and would otherwise start a
    // second fill from within the first.
    m_pending = {};
    FillTable(group, rebuild || pendingRebuild, viewType);
}

// Const, so that readers such as ShownRows can bring the table up to date before they look at it.
void TParameterOverview::FlushTable() const
{
    if (!m_pending.Pending)
        return;
    const TPendingTable pending = m_pending;
    // Reset before FillTable for the same reason: the calls that come back here through RowItem
    // then return at once.
    m_pending = {};
    const_cast<TParameterOverview *>(this)->FillTable(pending.Group, pending.Rebuild, pending.ViewType);
}

void TParameterOverview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FlushTable();
}

void TParameterOverview::FillTable(int group, bool rebuild, int viewType)
{
    if (rebuild || !m_master) {
        // Clearing the grid deletes the root item and its children, so m_rows has to go with them.
        PRMGRID->clear();
        m_rows.clear();
        m_master = new QTreeWidgetItem(PRMGRID, {RootTitle});
        m_master->setFirstColumnSpanned(true);
        // Also set when only the root was missing, so that the later steps write every row in full
        // and measure the titles.
        rebuild = true;
    }
    m_filterOn = false;

    int r = 0;
    for (int i : Overview_RowParameters()) {
        PRM_REC *rec = Prm_Item(ParameterList, i);
        // Beyond the present rows, a table entry and a grid item are added together, which keeps
        // the two numbered alike.
        const bool append = r >= static_cast<int>(m_rows.size());
        if (append) {
            m_rows.emplace_back();
            new QTreeWidgetItem(m_master);
        }
        // Taken after the append, since emplace_back may move the vector's contents and leave an
        // earlier reference dangling.
        TOverviewRow &row = m_rows[static_cast<std::size_t>(r)];
        // A row that stands for another parameter (the applicable set changed
        // since the last rebuild) is written again in full.
        const bool identity = append || row.PRMNUM != i;
        if (rebuild || identity || rec->Refresh_Prm) {
            // The mark is used up here: the next refresh skips this row unless the parameter has
            // been marked again.
            rec->Refresh_Prm = false;
            Overview_FillRow(i, row, identity || rebuild);
            ApplyRow(r);
        }
        ++r;
    }
    // Rows left over from a larger set are dropped.
    while (static_cast<int>(m_rows.size()) > r) {
        m_rows.pop_back();
        // QTreeWidgetItem::takeChild hands the item over without deleting it. Going from 120
        // applicable parameters to 118 removes the last two entries and the last two items.
        delete m_master->takeChild(m_master->childCount() - 1);
    }
    m_master->setExpanded(true);
    if (rebuild) {
        // Measured on a rebuild only; a plain refresh keeps the width from the last one.
        m_titleWidth = ColumnTextWidth(&TOverviewRow::Title);
        FitTitleColumn();
    }

    if (viewType == OVERVIEW_SEARCH || viewType == OVERVIEW_MODIFIED) {
        // The group is dropped on this path, as both of these views look across the groups.
        Set_Filter_Overview(viewType);
        return;
    }
    m_filterType = viewType;
    m_filterGroup = group;
    m_filterOn = true;
    ApplyFilter();
}

void TParameterOverview::Set_Filter_Overview(int viewType)
{
    // With a refill waiting, the rows may be out of date, so the new view is noted for that refill
    // instead of being applied now. Its rebuild request stays in force.
    if (m_pending.Pending) {
        m_pending.ViewType = viewType;
        m_pending.Group = 0;
        return;
    }
    m_filterType = viewType;
    m_filterGroup = 0;
    m_filterOn = true;
    ApplyFilter();
}

// Hides or shows the existing items without rewriting them. The search text is read from the box
// at this moment, so a later refill filters by what stands there then.
void TParameterOverview::ApplyFilter()
{
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const bool shown = !m_filterOn
                           || Overview_RowShown(m_rows[static_cast<std::size_t>(r)], m_filterType, m_filterGroup,
                                                SearchEdit->text());
        if (QTreeWidgetItem *item = RowItem(r))
            item->setHidden(!shown);
    }
}

// The pointers lead into m_rows and are good until the table is filled again, so callers should
// not keep them.
std::vector<const TOverviewRow *> TParameterOverview::ShownRows() const
{
    // Before the size is read, as the refill may change it.
    FlushTable();
    std::vector<const TOverviewRow *> result;
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        if (QTreeWidgetItem *item = RowItem(r); item && !item->isHidden())
            result.push_back(&m_rows[static_cast<std::size_t>(r)]);
    return result;
}

void TParameterOverview::Initialize_parameter_tree()
{
    ParameterGroupTree->clear();
    auto *root = new QTreeWidgetItem(ParameterGroupTree, {RootTitle});
    // Node number 0 stands for the whole list, which is how Overview_RowShown treats it.
    root->setData(0, Qt::UserRole, 0);
    for (const TOverviewGroupNode &node : Overview_GroupNodes()) {
        auto *child = new QTreeWidgetItem(root, {node.Title});
        child->setData(0, Qt::UserRole, node.StateIndex);
    }
    QCoreApplication::processEvents();
    // Makes the root current, which can run ParameterGroupTreeChange; once ApplicationReady is
    // set, that filters the grid to the whole list.
    ParameterGroupTree->setCurrentItem(root);
    root->setExpanded(true);
    FitGroupTree();
}

// Goes back to the columns of the program alone. The rows keep their present filter; callers that
// want another one apply it themselves.
void TParameterOverview::Clear_drive_setting_overview()
{
    ViewMode = OVERVIEW_PROGRAM;
    for (int c : {ocDrive, ocInfoDrive, ocConversion, ocConversionInfo})
        PRMGRID->setColumnHidden(c, true);
    // After the hiding, so that the title column gets the freed room.
    FitTitleColumn();
    if (Overview_Hooks().HideReportPanel)
        Overview_Hooks().HideReportPanel();
}

void TParameterOverview::Show_drive_setting_overview()
{
    PRMGRID->setColumnHidden(ocDrive, false);
    PRMGRID->setColumnHidden(ocInfoDrive, false);
    FitTitleColumn();
}

void TParameterOverview::RefreshAfterRebuild()
{
    Update_Parameter_Table(0, 1, true, OVERVIEW_PROGRAM);
    Clear_drive_setting_overview();
    Initialize_parameter_tree();
    // Set last, because the steps above can move the grid's current row and so write
    // SelectedParameter. The old number may stand for another parameter after a rebuild.
    SelectedParameter = -1;
}

int TParameterOverview::SelectedNodeIndex() const
{
    const QTreeWidgetItem *item = ParameterGroupTree->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TParameterOverview::ParameterGroupTreeClick()
{
    const int node = SelectedNodeIndex();
    // Selection changes before the program is ready are ignored, so that building the tree does
    // not fill the grid early.
    if (!ApplicationReady || node == -1)
        return;
    ViewMode = node == OVERVIEW_MODIFIED_NODE ? OVERVIEW_MODIFIED : OVERVIEW_PROGRAM;
    Update_Parameter_Table(node, 1, false, ViewMode);
}

void TParameterOverview::ParameterGroupTreeChange()
{
    if (!ApplicationReady || SelectedNodeIndex() == -1)
        return;
    ParameterGroupTreeClick();
    EditButton->setEnabled(true);
}

void TParameterOverview::SearchEditChange()
{
    ViewMode = OVERVIEW_SEARCH;
    // Works on the rows already there; no row is rewritten while typing.
    Set_Filter_Overview(OVERVIEW_SEARCH);
}

void TParameterOverview::SearchEditExit()
{
    // Leaving the box keeps the current view, normally still the search, and redraws the rows
    // marked in the meantime.
    Update_Parameter_Table(SelectedNodeIndex(), 1, false, ViewMode);
}

void TParameterOverview::MemorySettings1Click()
{
    ViewMode = OVERVIEW_PROGRAM;
    Clear_drive_setting_overview();
    Update_Parameter_Table(SelectedNodeIndex(), 1, false, ViewMode);
    if (QTreeWidgetItem *root = ParameterGroupTree->topLevelItem(0)) {
        ParameterGroupTree->setCurrentItem(root);
        root->setExpanded(true);
    }
    // Called explicitly because setting the root as current emits no signal when it already was.
    ParameterGroupTreeClick();
    if (ShowPage)
        ShowPage();
}

void TParameterOverview::ModifiedParametersClick()
{
    QTreeWidgetItem *root = ParameterGroupTree->topLevelItem(0);
    // No tree has been built yet, so there is no node to select.
    if (!root)
        return;
    QTreeWidgetItem *last = root->childCount() > 0 ? root->child(root->childCount() - 1) : root;
    ParameterGroupTree->setCurrentItem(last);
    ParameterGroupTreeChange();
    // Set again here because ParameterGroupTreeChange returns without doing anything until
    // ApplicationReady is set.
    ViewMode = OVERVIEW_MODIFIED;
    Update_Parameter_Table(SelectedNodeIndex(), 1, false, OVERVIEW_MODIFIED);
    if (ShowPage)
        ShowPage();
}

void TParameterOverview::searchClick()
{
    // Cleared before the dialog runs, so that a search accepted earlier does not count again when
    // this one is cancelled.
    SearchAccepted = false;
    {
        TSearchIt dialog(window());
        dialog.exec();
    }
    if (!SearchAccepted)
        return;
    // Setting the text would otherwise run SearchEditChange through textChanged; the filter is
    // applied once, below.
    const QSignalBlocker block(SearchEdit);
    SearchEdit->setText(LastSearchText.left(OVERVIEW_SEARCH_MAX_LENGTH));
    ViewMode = OVERVIEW_SEARCH;
    Set_Filter_Overview(OVERVIEW_SEARCH);
    if (ShowPage)
        ShowPage();
}

void TParameterOverview::Edit_ParameterClick()
{
    EditParameter(SelectedParameter);
}

void TParameterOverview::EditParameter(int n)
{
    const TOverviewEditCheck check = Overview_CheckEditable(n);
    if (check.Result == TOverviewEditCheck::Plain) {
        Prompt_Message(check.Text);
        return;
    }
    if (check.Result == TOverviewEditCheck::Information) {
        Prompt_Information(check.Text);
        return;
    }
    if (Overview_Hooks().EditParameter) {
        Overview_Hooks().EditParameter(n);
    } else {
        TParameterEdit dialog(n, window());
        dialog.exec();
    }
    // No rebuild: the marked row is rewritten and the filter applied again. In the Modified view a
    // parameter set back to its default thus disappears from the list.
    Update_Parameter_Table(SelectedNodeIndex(), 1, false, ViewMode);
}

// ---- Installing on the main window -------------------------------------------------------------

TParameterOverview *MainForm_InstallParameterOverview(TMainForm *form)
{
    // The page owns the overview as its parent, and it must already have a layout for the next
    // line.
    auto *overview = new TParameterOverview(form->ParameterPage);
    form->ParameterPage->layout()->addWidget(overview);
    overview->ShowPage = [form] { form->ShowParameterScreen(); };
    // This hook and the commands below hold the bare pointer to the overview; the handler for its
    // destruction at the end takes them out again.
    MainForm_Hooks().ShowParameterOverview = [overview] { overview->MemorySettings1Click(); };
    MainForm_Commands().insert(QStringLiteral("ParameterOverviewClick"),
                               [overview] { overview->MemorySettings1Click(); });
    MainForm_Commands().insert(QStringLiteral("ModifiedParametersClick"),
                               [overview] { overview->ModifiedParametersClick(); });
    MainForm_Commands().insert(QStringLiteral("SearchClick"), [overview] { overview->searchClick(); });
    DriveSize_WindowHooks().RefreshAfterRebuild = [overview] { overview->RefreshAfterRebuild(); };
    // Search: Alt+F and the search picture of the status bar.
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F), form);
    shortcut->setObjectName(QStringLiteral("SearchShortcut"));
    // With the overview as receiver, Qt drops this connection by itself when the overview is
    // destroyed; the shortcut stays with the form.
    QObject::connect(shortcut, &QShortcut::activated, overview, &TParameterOverview::searchClick);
    auto *picture = new QToolButton(form->statusBar());
    picture->setObjectName(QStringLiteral("SearchPicture"));
    picture->setAutoRaise(true);
    picture->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    picture->setToolTip(QStringLiteral("Search"));
    form->statusBar()->addPermanentWidget(picture);
    QObject::connect(picture, &QToolButton::clicked, overview, &TParameterOverview::searchClick);
    ParameterOverview = overview;
    // QObject emits this signal from its destructor, when the overview's own members are gone
    // already, so the pointer is compared but not used to reach the object.
    QObject::connect(overview, &QObject::destroyed, [overview] {
        if (ParameterOverview == overview)
            ParameterOverview = nullptr;
        MainForm_Hooks().ShowParameterOverview = nullptr;
        // The names must match the ones inserted above, or a command would go on calling the
        // destroyed overview.
        for (const char *name : {"ParameterOverviewClick", "ModifiedParametersClick", "SearchClick"})
            MainForm_Commands().remove(QString::fromLatin1(name));
        DriveSize_WindowHooks().RefreshAfterRebuild = nullptr;
    });
    return overview;
}
