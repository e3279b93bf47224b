// The parameter overview of the main window's "Parameters" page: the tree of
// parameter groups, the grid of parameters (one group, the modified ones or
// the result of a text search), its colour marks and the opening of a
// parameter for editing.
//
// The rows, the group nodes, the filter and the colours are worked out by
// functions that need no window (Overview_*); the widget only shows them.
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "model/edit/prmedit.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMainForm;

// ---- Overview state --------------------------------------------------------------------
// The parameter under the grid's focus or last click (1-based number in
// ParameterList), -1 when none.
inline int SelectedParameter = -1;

// View types of the overview (ViewMode).
constexpr int OVERVIEW_PROGRAM = 0;
constexpr int OVERVIEW_DRIVE = 1;
constexpr int OVERVIEW_COMPARE = 2;
constexpr int OVERVIEW_MODIFIED = 5;
constexpr int OVERVIEW_SEARCH = 9;
// State index of the tree's "Modified" node.
constexpr int OVERVIEW_MODIFIED_NODE = 29999;
constexpr int OVERVIEW_SEARCH_MAX_LENGTH = 60;

// ---- Rows and nodes without a window ------------------------------------------------------
struct TOverviewGroupNode
{
    QString Title;
    int StateIndex = 0;
};
// The children of the root "QD70 Parameters": one per group of the applicable
// parameters in order, numbered 1, 2, ..., then "Modified".
std::vector<TOverviewGroupNode> Overview_GroupNodes();

// One grid row of a parameter.
struct TOverviewRow
{
    int PRMNUM = 0;
    QString ParameterNumber;
    QString PrmAddressInfo;
    QString Title;
    QString WORKVALUE;
    QString DriveSetting;
    QString Description;
    QString Description2;
    QString PRMSEARCH;
    QString DEFAULTSETTING;
    QString MODIFIED_FLAG_PRM_DEF = QStringLiteral("0");
    QString MODIFIED_FLAG_DRV_DEF = QStringLiteral("0");
    QString MODIFIED_FLAG_PRM_DRV = QStringLiteral("0");
    int PRMDISPLAYFLAG = 0;
    int TreeGroupIndex = 0;
};
// The parameters that have a row, in order (applicable at level 2 in the current control mode).
std::vector<int> Overview_RowParameters();
// Fills the row of parameter n; with `identity` also its number, title, address and PRMNUM.
void Overview_FillRow(int n, TOverviewRow &row, bool identity);
// Whether a row passes the grid's filter for a view type, a tree group (0 = all) and a search text.
bool Overview_RowShown(const TOverviewRow &row, int viewType, int group, const QString &searchText);

// Visible columns of the grid.
enum TOverviewColumn : int {
    ocNumber = 0,
    ocAddress,
    ocTitle,
    ocProgram,
    ocDrive,
    ocConversion,
    ocConversionInfo,
    ocInfoProgram,
    ocInfoDrive,
    ocDefault,
    OVERVIEW_COLUMNS
};
struct TOverviewCellColours
{
    QColor Background; // invalid: the grid's own
    QColor Text;
};
TOverviewCellColours Overview_CellColours(const TOverviewRow &row, int column);

// What "&Edit" does with a parameter: the refusal message, or empty when it may be opened.
struct TOverviewEditCheck
{
    enum Kind { Allowed, Plain, Information } Result = Allowed;
    QString Text;
};
TOverviewEditCheck Overview_CheckEditable(int n);

// ---- Services of other windows -------------------------------------------------------------
struct TOverviewHooks
{
    // Opens the parameter group editor modally on parameter n; while it is
    // not connected a small edit dialog of the one parameter is shown.
    std::function<void(int n)> EditParameter;
    // Hides the report panel below the grid (with the drive columns).
    std::function<void()> HideReportPanel;
};
TOverviewHooks &Overview_Hooks();

// ---- The single-parameter edit dialog ------------------------------------------------------
class TParameterEdit : public QDialog
{
    Q_OBJECT

public:
    explicit TParameterEdit(int n, QWidget *parent = nullptr);
    // OK (also Enter): the control's value goes into the working column (marked changed).
    void OKClick();
    // Cancel (also Escape): the working value stays as it was.
    void reject() override;

    TPrmEdit Edit;
    QPushButton *OKButton = nullptr;

private:
    Currency m_before = 0;
    bool m_changedBefore = false;
};

// ---- The page --------------------------------------------------------------------------
class TParameterOverview : public QWidget
{
    Q_OBJECT

public:
    explicit TParameterOverview(QWidget *parent = nullptr);

    void Update_Parameter_Table(int group, int act, bool rebuild, int viewType);
    void Set_Filter_Overview(int viewType);
    void Initialize_parameter_tree();
    void Clear_drive_setting_overview();
    void Show_drive_setting_overview();
    // The drive-model rebuild's refresh: table, drive columns, tree, selection.
    void RefreshAfterRebuild();

    // Commands; showPage shows the page in the main window.
    void MemorySettings1Click();
    void ModifiedParametersClick();
    void searchClick();
    void Edit_ParameterClick();
    void EditParameter(int n);

    void ParameterGroupTreeClick();
    void ParameterGroupTreeChange();
    void SearchEditChange();
    void SearchEditExit();

    // State index of the selected node, -1 when none.
    int SelectedNodeIndex() const;
    // Rows of the grid, in order (shown or filtered out).
    const std::vector<TOverviewRow> &Rows() const
    {
        FlushTable();
        return m_rows;
    }
    // The rows the filter lets through.
    std::vector<const TOverviewRow *> ShownRows() const;
    QTreeWidgetItem *RowItem(int r) const;

    std::function<void()> ShowPage;

    QTreeWidget *ParameterGroupTree = nullptr;
    QTreeWidget *PRMGRID = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QToolButton *SearchClear = nullptr;
    QPushButton *EditButton = nullptr;
    // The row of commands above the grid ("&Edit", the report commands).
    QHBoxLayout *CommandBar = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ApplyRow(int r);
    void ApplyFilter();
    void FillTable(int group, bool rebuild, int viewType);
    // The info columns as wide as their longest text; the title column at
    // least its longest title, and the room the other columns leave.
    void FitTitleColumn();
    // The width a column needs for the longest of the rows' texts.
    int ColumnTextWidth(QString TOverviewRow::*text) const;
    // The group tree: wide enough for its longest title.
    void FitGroupTree();
    int m_titleWidth = 0;
    // While the page is hidden a refresh of the table is only noted; the rows
    // are made when the page shows or when they are asked for. A drive-model
    // rebuild (at start, after each load) then costs nothing until then.
    void FlushTable() const;
    struct TPendingTable
    {
        bool Pending = false;
        bool Rebuild = false;
        int Group = 0;
        int ViewType = 0;
    };
    mutable TPendingTable m_pending;

    std::vector<TOverviewRow> m_rows;
    QTreeWidgetItem *m_master = nullptr;
    int m_filterType = OVERVIEW_PROGRAM;
    int m_filterGroup = 0;
    bool m_filterOn = false;
};

// The overview of the main window, while it exists: the drive transfers,
// comparison and report reach the grid through it.
inline TParameterOverview *ParameterOverview = nullptr;

// Builds the overview on the main window's "Parameters" page and connects
// its commands and the drive-model rebuild to it.
TParameterOverview *MainForm_InstallParameterOverview(TMainForm *form);
