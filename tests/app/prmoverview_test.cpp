// The parameter overview: group tree of a model and version, grid rows per
// view (program, comparison, modified, search) with their colours, the search
// field, and editing a parameter from the grid.
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/searchit.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/modelinfo.h"
#include "model/valueaccess.h"
#include "support/driveitems.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QLineEdit>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

using qd70test::V;

namespace {

// Builds a TParameterOverview over a few hand-made parameters and checks what its tree, grid and
// edit dialog show. A choice in the tree, a typed search or a direct Update_Parameter_Table call
// picks group and view; Rows then holds the applicable parameters, ShownRows those that pass the
// view, and PRMGRID displays them. Tests and widget share globals such as ViewMode,
// SelectedParameter and ApplicationReady, so the fixture sets them before the widget exists and
// resets them afterwards. The last fixture runs the same overview on the main window with the
// built-in tables.
QStringList numbers(const std::vector<const TOverviewRow *> &rows)
{
    QStringList result;
    for (const TOverviewRow *row : rows)
        result << row->ParameterNumber;
    return result;
}

// Four applicable parameters in two groups and one that does not apply:
//   00-01 "Acceleration Time" (a1) program = default, drive differs
//   00-02 "Motor Speed"       (a1) program differs from default, a list value
//   00-03 "Output Current"    (b1) read-only
//   00-04 "Carrier Frequency" (b1) program = drive = default
//   00-05 "Hidden"            (b1) not shown at any level
class Overview : public ::testing::Test
{
protected:
    // The parameters must be in the list before the overview is built, because the tree and the
    // rows are derived from them. Parameter numbers follow the order of the add calls, so the
    // first one becomes 00-01.
    void SetUp() override
    {
        ApplicationReady = true;
        ViewMode = 0;
        SelectedParameter = -1;
        auto add = [this](const QString &title, char menu, int group, Currency work, Currency drive, Currency deflt,
                          const QString &unit = QString()) -> PRM_REC & {
            // The record is returned by reference, so a caller can still change it in place, for
            // instance to make it read-only.
            return items.AddGroupParameter(title, menu, group, work, drive, deflt, unit);
        };
        add(QStringLiteral("Acceleration Time"), 'a', 1, V(10), V(12), V(10), QStringLiteral("s"));
        PRM_REC &speed = add(QStringLiteral("Motor Speed"), 'a', 1, V(1), V(1), V(0));
        // With this edit type the value 1 stands for the list item "High", whose text the row
        // shows as extra information.
        speed.EDIT_TYPE = 1;
        qd70test::DriveItemsScope::AddListItem(speed, QStringLiteral("Low"), 0);
        qd70test::DriveItemsScope::AddListItem(speed, QStringLiteral("High"), 1);
        // The program value 7 differs from the default 0, so a missing modified mark on this row
        // can only come from its being read-only.
        add(QStringLiteral("Output Current"), 'b', 2, V(7), V(3), V(0), QStringLiteral("A")).MONITOR_ONLY = true;
        add(QStringLiteral("Carrier Frequency"), 'b', 2, V(5), V(5), V(5), QStringLiteral("kHz"));
        // Its value 1 differs from its default 0, so it would turn up in the modified view if
        // visibility were ignored.
        add(QStringLiteral("Hidden"), 'b', 2, V(1), V(1), V(0)).PRM_VISIBLE = false;

        overview = std::make_unique<TParameterOverview>();
        overview->resize(1000, 500);
        overview->Initialize_parameter_tree();
        overview->Update_Parameter_Table(0, 1, true, 0);
    }
    // The widget goes first, while the parameter list it was built on still exists; the list scope
    // ends later with the fixture's members.
    void TearDown() override
    {
        overview.reset();
        // A test's EditParameter hook can capture its local variables by reference, so it must not
        // outlive that test.
        Overview_Hooks() = {};
        ApplicationReady = false;
        ViewMode = 0;
        SelectedParameter = -1;
        AdvancedMode = false;
    }

    // Counts below the single root: 0 and 1 are the groups, 2 is "Modified". The numbers shift
    // down when a group has no applicable parameter. The root must exist, since it is used
    // unchecked.
    QTreeWidgetItem *node(int child) { return overview->ParameterGroupTree->topLevelItem(0)->child(child); }

    qd70test::DriveItemsScope items;
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TParameterOverview> overview;
};

TEST_F(Overview, TreeHasOneNodePerGroupOfTheApplicableParametersAndModifiedLast)
{
    ASSERT_EQ(overview->ParameterGroupTree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = overview->ParameterGroupTree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "QD70 Parameters");
    EXPECT_EQ(root->data(0, Qt::UserRole).toInt(), 0);
    ASSERT_EQ(root->childCount(), 3);
    const QStringList titles{"00:Basic", "01:V/F Control", "Modified"};
    // Each node carries the group to show in its user data. The root's 0 means no restriction to a
    // group, and 29999 marks the "Modified" node.
    const QList<int> states{1, 2, 29999};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(node(i)->text(0), titles[i]);
        EXPECT_EQ(node(i)->data(0, Qt::UserRole).toInt(), states[i]);
    }
    EXPECT_EQ(overview->ParameterGroupTree->currentItem(), root);
}

TEST_F(Overview, AGroupWithoutApplicableParametersLeavesTheOtherNodesOnTheirRows)
{
    // Both parameters of group a1 are hidden, so its node has to go and the b1 node moves up to
    // the first place.
    for (int n : {1, 2})
        Prm_Item(ParameterList, n)->PRM_VISIBLE = false;
    overview->Initialize_parameter_tree();
    ASSERT_EQ(overview->ParameterGroupTree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(node(0)->text(0), "01:V/F Control");
    // Changing the current node is enough to refresh the grid; the test does not call
    // Update_Parameter_Table itself.
    overview->ParameterGroupTree->setCurrentItem(node(0));
    EXPECT_EQ(numbers(overview->ShownRows()), (QStringList{"00-03", "00-04"}));
    // The refresh without a rebuild moved the rows: each shows its own parameter.
    ASSERT_EQ(overview->Rows().size(), 2u);
    // Before the change this grid row belonged to 00-01. A row item that kept its old cells would
    // still show "Acceleration Time".
    EXPECT_EQ(overview->RowItem(0)->text(ocTitle), "Output Current");
    EXPECT_EQ(overview->RowItem(1)->text(ocProgram).trimmed(), "5 kHz");
}

TEST_F(Overview, AHiddenPageMakesItsRowsWhenItShowsOrTheyAreAskedFor)
{
    // A rebuild while the page is hidden (at start, after every load) makes
    // no grid rows yet; showing the page makes them, with the latest view.
    ASSERT_EQ(overview->PRMGRID->topLevelItemCount(), 0);
    // This view is requested while the page is hidden and must be remembered until the page is
    // shown.
    overview->Update_Parameter_Table(0, 1, false, OVERVIEW_MODIFIED);
    EXPECT_EQ(overview->PRMGRID->topLevelItemCount(), 0);
    overview->show();
    ASSERT_EQ(overview->PRMGRID->topLevelItemCount(), 1);
    // The single top-level item is a master row with the parameter rows below it. All four exist
    // although the modified view shows one, so a view filters rows and does not remove them.
    EXPECT_EQ(overview->PRMGRID->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(numbers(overview->ShownRows()), QStringList{"00-02"}); // only the modified parameter

    // Hidden again: a refresh waits, and asking for the rows makes them.
    overview->hide();
    overview->Update_Parameter_Table(0, 1, true, OVERVIEW_PROGRAM);
    // ShownRows has to carry out the waiting refresh itself, since the page is still hidden here.
    EXPECT_EQ(numbers(overview->ShownRows()), (QStringList{"00-01", "00-02", "00-03", "00-04"}));
}

TEST_F(Overview, TheTitleColumnTakesTheRoomAndNamesAreNotCutOff)
{
    overview->show();
    // Column widths are settled by the layout, so they are read only once the window is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    const QFontMetrics metrics(overview->PRMGRID->font());
    // Width in pixels of the widest title in the grid's own font, so the check does not depend on
    // the fonts installed.
    int longest = 0;
    for (const TOverviewRow &row : overview->Rows())
        longest = std::max(longest, metrics.horizontalAdvance(row.Title));
    // Adds up the columns on show, so it can be compared with the room the viewport offers, before
    // and after the drive columns appear.
    const auto visibleWidth = [this] {
        int sum = 0;
        for (int c = 0; c < OVERVIEW_COLUMNS; ++c)
            if (!overview->PRMGRID->isColumnHidden(c))
                sum += overview->PRMGRID->columnWidth(c);
        return sum;
    };
    // At 700 pixels just the title rule is tested, because there the columns may need more room
    // than the window has.
    for (const int width : {1800, 700}) {
        SCOPED_TRACE(width);
        overview->resize(width, 500);
        // The new widths come from handling the resize, so pending events are processed before
        // they are read.
        QCoreApplication::processEvents();
        EXPECT_GT(overview->PRMGRID->columnWidth(ocTitle), longest);
        if (width == 1800) { // wide: no empty strip right of the columns
            EXPECT_GE(visibleWidth(), overview->PRMGRID->viewport()->width());
        }
    }
    // The drive columns come and go; the title still fills the room.
    overview->resize(1800, 500);
    overview->Show_drive_setting_overview();
    EXPECT_GE(visibleWidth(), overview->PRMGRID->viewport()->width());
    // Together with the check above this pins the sum to the viewport width, with one pixel
    // allowed over it.
    EXPECT_LE(visibleWidth(), overview->PRMGRID->viewport()->width() + 1);

    // The group tree is wide enough for its longest title.
    const QFontMetrics treeMetrics(overview->ParameterGroupTree->font());
    EXPECT_GT(overview->ParameterGroupTree->width(), treeMetrics.horizontalAdvance("01:V/F Control"));
}

TEST_F(Overview, RowsHoldTheProgramDriveAndDefaultTextsAndFlags)
{
    const auto &rows = overview->Rows();
    ASSERT_EQ(rows.size(), 4u); // the parameter that is not shown has no row
    // The three flags are the texts "0" and "1": program against default, drive against default,
    // and program against drive. The display value is 2 for a read-only parameter and 1 for the
    // others here.
    struct Case
    {
        QString work, drive, info, deflt, prmDef, drvDef, prmDrv;
        int display;
    };
    // In the first row the program's 10 equals the default 10, giving "0"; the drive's 12 differs
    // from both, giving "1" twice. In the second, 1 against the default 0 marks program and drive,
    // while the two agree with each other.
    const Case cases[] = {
        {"10 s", "12 s", "", "10 s", "0", "1", "1", 1},
        {"1", "1", "High", "0", "1", "1", "0", 1},
        {"7 A", "3 A", "", "--", "0", "0", "0", 2}, // read-only: no marks at all
        {"5 kHz", "5 kHz", "", "5 kHz", "0", "0", "0", 1},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TOverviewRow &row = rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.PRMNUM, i + 1);
        // The precision in %.2d pads with a zero, so 1 becomes "00-01".
        EXPECT_EQ(row.ParameterNumber, QString::asprintf("00-%.2d", i + 1));
        EXPECT_EQ(row.WORKVALUE.trimmed(), cases[i].work);
        EXPECT_EQ(row.DriveSetting.trimmed(), cases[i].drive);
        // Any text contains an empty one, so this has effect for the second row, where "High" is
        // expected.
        EXPECT_TRUE(row.Description.contains(cases[i].info));
        EXPECT_EQ(row.DEFAULTSETTING.trimmed(), cases[i].deflt);
        EXPECT_EQ(row.MODIFIED_FLAG_PRM_DEF, cases[i].prmDef);
        EXPECT_EQ(row.MODIFIED_FLAG_DRV_DEF, cases[i].drvDef);
        EXPECT_EQ(row.MODIFIED_FLAG_PRM_DRV, cases[i].prmDrv);
        EXPECT_EQ(row.PRMDISPLAYFLAG, cases[i].display);
        // The searchable text begins with number, title and program value, which is why a search
        // can match any of them.
        EXPECT_TRUE(row.PRMSEARCH.startsWith(row.ParameterNumber + " " + row.Title + " " + row.WORKVALUE));
    }
}

TEST_F(Overview, EachViewShowsItsRows)
{
    struct Case
    {
        int group, view;
        QString search;
        QStringList shown;
    };
    // The group counts in the program view 0 and the drive view 2, but not in a search: group 1
    // with "FREQ" still finds 00-04 of group 2. An empty search keeps all four rows.
    const Case cases[] = {
        {0, 0, "", {"00-01", "00-02", "00-03", "00-04"}},
        {1, 0, "", {"00-01", "00-02"}},
        {2, 2, "", {"00-03", "00-04"}},
        {29999, 5, "", {"00-02"}},
        {0, 9, "", {"00-01", "00-02", "00-03", "00-04"}},
        {1, 9, "FREQ", {"00-04"}},   // title, any letter case, across groups
        {0, 9, "high", {"00-02"}},   // item text of a list value
        {0, 9, "khz", {"00-04"}},    // unit
        {0, 9, "00-03", {"00-03"}},  // number
        {0, 9, "nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.search + QString::number(c.view)).toStdString());
        // Without the blocker, setting the text would start the field's own filtering; the case is
        // meant to be decided by the arguments of the call below.
        const QSignalBlocker block(overview->SearchEdit);
        overview->SearchEdit->setText(c.search);
        overview->Update_Parameter_Table(c.group, 1, false, c.view);
        EXPECT_EQ(numbers(overview->ShownRows()), c.shown);
    }
}

TEST_F(Overview, ModifiedNodeWithNothingModifiedShowsAnEmptyGrid)
{
    // Puts parameter 2 back to its default 0. It was the only applicable parameter that counted as
    // modified, so none is left.
    Prm_SetValue(ParameterList, 2, ControlMode, true, V(0));
    overview->ParameterGroupTree->setCurrentItem(node(2));
    EXPECT_EQ(ViewMode, 5);
    EXPECT_TRUE(overview->ShownRows().empty());
    // Choosing an ordinary group has to leave the modified view as well, or the grid would stay
    // empty.
    overview->ParameterGroupTree->setCurrentItem(node(0));
    EXPECT_EQ(ViewMode, 0);
    EXPECT_EQ(numbers(overview->ShownRows()), (QStringList{"00-01", "00-02"}));
}

TEST_F(Overview, CellColoursMarkChangedValuesAndReadOnlyRows)
{
    const QColor grey(128, 128, 128);
    struct Case
    {
        int row, column;
        QColor background, text;
    };
    // An invalid QColor stands for a cell without a colour of its own. The read-only row's drive
    // cell is yellow, 3 against 7, although its program-drive flag is "0", so that colour cannot
    // rest on the flag alone.
    const Case cases[] = {
        {0, ocProgram, QColor(), QColor()},          // equals its default, though the drive differs
        {0, ocDrive, Qt::yellow, Qt::black},         // drive differs from program
        {1, ocProgram, Qt::red, Qt::white},          // program differs from default
        {1, ocDrive, QColor(), QColor()},
        {2, ocNumber, QColor(), grey},               // read-only
        {2, ocTitle, QColor(), grey},
        {2, ocProgram, QColor(), grey},
        {2, ocDrive, Qt::yellow, Qt::black},
        {3, ocTitle, QColor(), QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("row %1 column %2").arg(c.row).arg(c.column).toStdString());
        const TOverviewCellColours colours =
            Overview_CellColours(overview->Rows()[static_cast<std::size_t>(c.row)], c.column);
        EXPECT_EQ(colours.Background, c.background);
        EXPECT_EQ(colours.Text, c.text);
        // the grid shows them
        const QVariant shown = overview->RowItem(c.row)->data(c.column, Qt::BackgroundRole);
        // An uncoloured cell stores no background at all, which reads back as an invalid variant
        // and is compared as an invalid colour.
        EXPECT_EQ(shown.isValid() ? shown.value<QColor>() : QColor(), c.background);
    }
    // A read-only row turned red keeps its text white.
    TOverviewRow red = overview->Rows()[2];
    // The row was copied, so setting the flag does not touch the overview's own data. Red must win
    // over the grey of read-only rows, which would be hard to read on it.
    red.MODIFIED_FLAG_PRM_DEF = "1";
    EXPECT_EQ(Overview_CellColours(red, ocProgram).Text, QColor(Qt::white));
}

TEST_F(Overview, SearchFieldFiltersAsTypedAndSwallowsWildcards)
{
    overview->show();
    overview->SearchEdit->setFocus();
    // Nine characters are typed and the four # and _ are dropped wherever they stand, which leaves
    // "motor".
    QTest::keyClicks(overview->SearchEdit, "#_mot#or_");
    EXPECT_EQ(overview->SearchEdit->text(), "motor");
    // Typing alone switches to the search view; no Enter is needed.
    EXPECT_EQ(ViewMode, 9);
    EXPECT_EQ(numbers(overview->ShownRows()), (QStringList{"00-02"}));
    overview->SearchClear->click();
    EXPECT_EQ(overview->ShownRows().size(), 4u);
    EXPECT_EQ(overview->SearchEdit->maxLength(), 60);
}

TEST_F(Overview, AcceptedSearchDialogFiltersAllGroupsByItsText)
{
    // An accepted search may change this global, so the old text is put back at the end for the
    // tests that follow.
    const QString saved = LastSearchText;
    struct Case
    {
        bool accept;
        int view;
        QStringList shown;
    };
    // The cancelled dialog comes first and must leave group a1 on show. Accepted, "C" matches
    // Acceleration, Current and Carrier regardless of group and letter case, while "Motor Speed"
    // has no c.
    for (const Case &c : {Case{false, 0, {"00-01", "00-02"}}, Case{true, 9, {"00-01", "00-03", "00-04"}}}) {
        overview->ParameterGroupTree->setCurrentItem(node(0));
        // On the second pass node 0 is already current, so selecting it again signals nothing and
        // the view has to be set by hand.
        ViewMode = 0;
        // Must be queued before searchClick, which blocks while the modal dialog is open. The
        // timer fires inside the dialog's event loop and presses the button there.
        QTimer::singleShot(0, [&c] {
            auto *dialog = qobject_cast<TSearchIt *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->SearchBox->setEditText("C");
            (c.accept ? dialog->SearchButton : dialog->F3OK)->click();
        });
        overview->searchClick();
        EXPECT_EQ(ViewMode, c.view);
        EXPECT_EQ(numbers(overview->ShownRows()), c.shown);
    }
    EXPECT_EQ(overview->SearchEdit->text(), "C");
    LastSearchText = saved;
}

TEST_F(Overview, DriveColumnsShowAfterAComparisonAndHideAgain)
{
    EXPECT_TRUE(overview->PRMGRID->isColumnHidden(ocDrive));
    EXPECT_TRUE(overview->PRMGRID->isColumnHidden(ocInfoDrive));
    overview->Show_drive_setting_overview();
    EXPECT_FALSE(overview->PRMGRID->isColumnHidden(ocDrive));
    EXPECT_FALSE(overview->PRMGRID->isColumnHidden(ocInfoDrive));
    // Showing the drive columns must not bring out the conversion column too.
    EXPECT_TRUE(overview->PRMGRID->isColumnHidden(ocConversion));
    // Starts from the drive view, so that clearing has to return to the program view as well as
    // hide the columns.
    ViewMode = 2;
    overview->Clear_drive_setting_overview();
    EXPECT_EQ(ViewMode, 0);
    EXPECT_TRUE(overview->PRMGRID->isColumnHidden(ocDrive));
}

TEST_F(Overview, GridSelectionSetsTheSelectedParameter)
{
    // Row positions count from 0 and parameter numbers from 1, so row 2 selects parameter 3.
    overview->PRMGRID->setCurrentItem(overview->RowItem(2));
    EXPECT_EQ(SelectedParameter, 3);
    // The master row stands for no parameter, so selecting it must clear the selection to -1 and
    // not keep the 3.
    overview->PRMGRID->setCurrentItem(overview->PRMGRID->topLevelItem(0)); // the master row
    EXPECT_EQ(SelectedParameter, -1);
}

TEST_F(Overview, EditRefusesWithoutSelectionForFactoryAndReadOnlyParameters)
{
    // Marks 00-04 as a factory parameter; AdvancedMode is still off, so an edit must be refused.
    Prm_Item(ParameterList, 4)->ADVANCED = 1;
    int opened = 0;
    // Counts the edits that get past the checks, without opening a dialog.
    Overview_Hooks().EditParameter = [&](int) { ++opened; };
    struct Case
    {
        int n;
        TPromptKind kind;
        QString text;
    };
    const Case cases[] = {
        {-1, TPromptKind::Plain, "Please select parameter from overview."},
        {4, TPromptKind::Plain, "The selected parameter requires factory access."},
        {3, TPromptKind::Information, "The selected parameter is read-only and cannot be modified."},
    };
    for (const Case &c : cases) {
        prompt.Clear();
        SelectedParameter = c.n;
        overview->Edit_ParameterClick();
        // Exactly one message per refusal: the checks must stop at the first that fails.
        ASSERT_EQ(prompt.Records.size(), 1);
        EXPECT_EQ(prompt.Records[0].Kind, c.kind);
        EXPECT_EQ(prompt.Records[0].Text, c.text);
    }
    EXPECT_EQ(opened, 0);
    // The same parameter 4 must now open without a message, which shows that the refusal depended
    // on this mode alone.
    AdvancedMode = true;
    prompt.Clear();
    SelectedParameter = 4;
    overview->Edit_ParameterClick();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(Overview, AnEditIsStoredInTheWorkingColumnAndOnlyChangedRowsAreRewritten)
{
    // A planted text that a full rewrite of the grid would replace with the real title. If it
    // survives, row 3 was left alone.
    overview->RowItem(3)->setText(ocTitle, "untouched"); // rows without a change keep their cells
    // Takes the place of the modal dialog run: the hook builds the dialog, fills it in and presses
    // OK without an event loop.
    Overview_Hooks().EditParameter = [](int n) {
        TParameterEdit dialog(n);
        ASSERT_NE(dialog.Edit.EditBox, nullptr);
        EXPECT_EQ(dialog.Edit.EditBox->text(), "10");
        dialog.Edit.EditBox->setText("25");
        // setText does not leave the field, so the exit step is called by hand before OK.
        Prm_EditExit(ParameterList, ControlMode, dialog.Edit.EditBox, false); // the user leaves the edit
        dialog.OKClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    };
    overview->PRMGRID->setCurrentItem(overview->RowItem(0));
    overview->Edit_ParameterClick();

    EXPECT_EQ(Prm_GetValue(ParameterList, 1, ControlMode, false), V(25));
    // The default column must keep its 10. Since 25 differs from it, the row turns red and counts
    // as modified.
    EXPECT_EQ(Prm_GetValue(ParameterList, 1, COL_DEFAULT, false), V(10));
    const TOverviewRow &row = overview->Rows()[0];
    EXPECT_EQ(row.WORKVALUE.trimmed(), "25 s");
    EXPECT_EQ(row.MODIFIED_FLAG_PRM_DEF, "1");
    EXPECT_EQ(overview->RowItem(0)->text(ocProgram).trimmed(), "25 s");
    EXPECT_EQ(overview->RowItem(0)->data(ocProgram, Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(overview->RowItem(3)->text(ocTitle), "untouched");
    // No refresh may be left pending once the row has been rewritten.
    EXPECT_FALSE(Prm_Item(ParameterList, 1)->Refresh_Prm);

    overview->ModifiedParametersClick();
    EXPECT_EQ(numbers(overview->ShownRows()), (QStringList{"00-01", "00-02"}));
}

TEST_F(Overview, EditDialogTakesEnterCancelsOnEscapeAndShowsTheLimits)
{
    struct Case
    {
        int key;
        Currency stored;
    };
    for (const Case c : {Case{Qt::Key_Return, V(25)}, Case{Qt::Key_Escape, V(10)}}) {
        // The Return pass stores 25, so each pass starts again from 10; otherwise Escape would be
        // tested against the wrong value.
        Prm_SetValue(ParameterList, 1, ControlMode, false, V(10));
        ValuesChanged = false;
        TParameterEdit dialog(1);
        ASSERT_NE(dialog.findChild<QLabel *>("Range"), nullptr);
        QString limits;
        // The expected limits come from the same hint text function, so the test holds no copy of
        // the range.
        Prm_HintText(ParameterList, 1, ControlMode, limits);
        EXPECT_EQ(dialog.findChild<QLabel *>("Range")->text(), "Range: " + limits);
        // Runs inside dialog.exec below. With the dialog as context, the timer is dropped if the
        // dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, key = c.key] {
            dialog.Edit.EditBox->setFocus();
            dialog.Edit.EditBox->setText("25");
            Prm_EditExit(ParameterList, ControlMode, dialog.Edit.EditBox, false); // left once on the way
            QTest::keyClick(dialog.Edit.EditBox, Qt::Key(key));
        });
        // Ends the dialog after three seconds, so a key without effect fails the Return case
        // instead of hanging the run.
        QTimer::singleShot(3000, &dialog, &QDialog::reject); // a dialog that ignored the key
        const int result = dialog.exec();
        EXPECT_EQ(result, c.key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(Prm_GetValue(ParameterList, 1, ControlMode, false), c.stored);
        // Escape must leave both the value and this flag alone, although the field was already
        // left once with 25 in it.
        EXPECT_EQ(ValuesChanged, c.key == Qt::Key_Return);
    }
}

TEST_F(Overview, ComboEditOfAListParameter)
{
    TParameterEdit dialog(2);
    ASSERT_NE(dialog.Edit.ComboBox, nullptr);
    ASSERT_EQ(dialog.Edit.ComboBox->count(), 2);
    // The value starts at 1, "High"; entry 0 is "Low", whose item value 0 must be stored.
    dialog.Edit.ComboBox->setCurrentIndex(0);
    dialog.OKClick();
    EXPECT_EQ(Prm_GetValue(ParameterList, 2, ControlMode, false), V(0));
}

// The overview of the built-in tables on the main window, rebuilt with the drive model.
class OverviewOnMainWindow : public ::testing::Test
{
protected:
    // The built-in tables are set up once for the suite and not for each test.
    static void SetUpTestSuite() { DriveSize_Initialize(); }
    static void TearDownTestSuite()
    {
        // Disposes of the tables and resets the drive variables, so that later suites do not start
        // with this model.
        DriveSize_DisposeDriveTables();
        VarDrive_InitDriveVariables();
    }
    void TearDown() override { ApplicationReady = false; }
};

TEST_F(OverviewOnMainWindow, RebuildOfAModelAndVersionFillsTreeAndGrid)
{
    TMainForm form;
    auto *overview = form.ParameterPage->findChild<TParameterOverview *>();
    ASSERT_NE(overview, nullptr);
    // The main form must have installed this hook, as the test never fills the overview itself:
    // the rebuild has to do it.
    ASSERT_TRUE(DriveSize_WindowHooks().RefreshAfterRebuild);
    EXPECT_TRUE(MainForm_Commands().contains("ModifiedParametersClick"));
    EXPECT_TRUE(MainForm_Commands().contains("SearchClick"));
    EXPECT_EQ(ParameterOverview, overview);
    EXPECT_NE(form.findChild<QToolButton *>("SearchPicture"), nullptr);

    SoftwareVersionIndex = 3;
    DriveModelIndex = 2;
    // Taken from the table entry chosen by the index, so that code and index name the same model.
    DriveModelCode = DriveModelTable[2]->InvNum.Maximum;
    ApplicationReady = true;
    // A selection from before the rebuild could point at a different parameter afterwards, so it
    // must be dropped to -1.
    SelectedParameter = 5;
    DriveSize_BuildDriveTables(1);
    EXPECT_EQ(SelectedParameter, -1);

    const std::vector<int> parameters = Overview_RowParameters();
    ASSERT_FALSE(parameters.empty());
    EXPECT_EQ(overview->Rows().size(), parameters.size());
    QTreeWidgetItem *root = overview->ParameterGroupTree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_GT(root->childCount(), 2);
    QString first;
    const PRM_REC &rec = *Prm_Item(ParameterList, parameters.front());
    // The expected title is worked out from the first row's menu letters, so the first tree node
    // has to belong to the first parameter listed.
    VarDrive_GetGroupTitle(QString(rec.Menu) + rec.Menu_Sub, first);
    EXPECT_EQ(root->child(0)->text(0), first);
    // Stops before the last child, which is "Modified" and has no running group number.
    for (int i = 0; i + 1 < root->childCount(); ++i) {
        EXPECT_EQ(root->child(i)->data(0, Qt::UserRole).toInt(), i + 1);
        EXPECT_NE(root->child(i)->text(0), "<->");
    }
    EXPECT_EQ(root->child(root->childCount() - 1)->text(0), "Modified");

    // After a rebuild every value is its default: nothing is modified.
    form.RunCommand("ModifiedParametersClick");
    EXPECT_EQ(ViewMode, 5);
    EXPECT_TRUE(overview->ShownRows().empty());
    form.RunCommand("ParameterOverviewClick");
    EXPECT_EQ(ViewMode, 0);
    // Leaving the modified view must bring back the complete list, not the empty one.
    EXPECT_EQ(overview->ShownRows().size(), parameters.size());
}

} // namespace
