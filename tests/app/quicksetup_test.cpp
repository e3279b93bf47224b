// The start-up wizard over the drive model of a 1205 drive on software 1070.
#include "app/quicksetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"
#include "support/typednumbers.h"

#include "appfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Item number in ParameterList that the drive model gives a role. A role without a parameter holds
// -1 here, so SetUp asserts a number above 0 for the roles that the tests build on.
int itemOf(int role)
{
    return DependencyIndexToItem[static_cast<std::size_t>(role)];
}

// Reads the ControlMode column, which is the project's own value and not what the wizard has
// pending in COL_WIZARD. Results are scaled by CURRENCY_ONE, so a selection of 2 reads as 2 *
// CURRENCY_ONE.
Currency workingOfRole(int role)
{
    return Prm_GetValue(ParameterList, itemOf(role), ControlMode, false);
}

// Fixture that owns one wizard and one scripted prompt per test. GoogleTest constructs both
// members before SetUp, so the window exists before the drive model does and may rely on the model
// only once it is shown. Several runs within one test reuse the same window, with whatever state
// the earlier run left in it.
class Wizard : public qd70test::AppOptionsTest
{
protected:
    // A failed assertion here skips the test body but still runs TearDown, which therefore has to
    // cope with a model that was not fully built.
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        // Set only once the model stands, and cleared in TearDown before the model goes, so the
        // flag is not up while there is no model behind it.
        ApplicationReady = true;
        for (int role : {deiVfSelection, deiFrequencySource, deiRunSource, deiAccelerationTime1, deiS1TerminalSelection})
            ASSERT_GT(itemOf(role), 0) << role;
    }
    // Undoes SetUp in reverse order; the base class comes last because it was set up first.
    void TearDown() override
    {
        ApplicationReady = false;
        qd70test::DisposeSimulatedDriveModel();
        AppOptionsTest::TearDown();
    }

    // Shows the wizard modally, lets the action act on it, then closes it unless it closed itself.
    void run(const std::function<void(TQuickSetup &)> &action)
    {
        // exec() blocks in its own event loop, so the action has to be queued beforehand and runs
        // when that loop starts turning. References captured by the action stay valid because
        // run() returns only after exec() does. A failed ASSERT inside the action leaves just the
        // action; the click on F3OK still follows, without which exec() would not return.
        QTimer::singleShot(0, &wizard, [this, action] {
            action(wizard);
            if (wizard.isVisible())
                wizard.F3OK->click();
        });
        wizard.exec();
    }
    // "Save" on the last page, confirming the transfer and leaving the wizard.
    static void save(TQuickSetup &w, qd70test::ScriptedPrompt &prompt)
    {
        // Both answers must be queued before the click, since the questions come up while it is
        // being handled: the first Yes agrees to the transfer, the second to leaving the wizard.
        prompt.Queue({TPromptAnswer::Yes, TPromptAnswer::Yes});
        w.WizardPages->setCurrentIndex(5);
        w.cxButton1->click();
    }

    // Declared before the wizard, so it is constructed first and destroyed last and outlives the
    // window whose questions it answers.
    qd70test::ScriptedPrompt prompt;
    TQuickSetup wizard;
};

TEST_F(Wizard, ChoicesWriteTheirRolesOnSave)
{
    // A null AppName means the application's button is clicked, otherwise the name is picked from
    // the list; a VfPosition of -1 leaves the V/f list alone. Custom stores the list position plus
    // one, so position 3 gives 4. Neighbouring rows expect different Vf values (6, 2, 6, 2, 4), so
    // a value left over from the row before cannot pass.
    const struct { const char *Name; int Application; const char *AppName; int VfPosition; int Reference; int Vf; } cases[] = {
        {"variable torque", wapVariableTorque, nullptr, -1, 6, 6},
        {"constant torque", wapConstantTorque, nullptr, -1, 1, 2},
        {"fans", wapSpecific, "Fans - Centrifugal", -1, 0, 6},
        {"conveyor", wapSpecific, "Conveyor", -1, 0, 2},
        {"custom", wapCustom, nullptr, 3, 2, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The prompt collects texts across the cases, and the comparison below expects exactly the
        // two of one save.
        prompt.Clear();
        run([&](TQuickSetup &w) {
            if (c.AppName) {
                // The button for specific applications is not clicked on this path; picking from
                // the list has to check it, as the expectation below shows.
                w.APP->setCurrentIndex(QuickSetup_Applications().indexOf(QString::fromLatin1(c.AppName)));
                w.APPChange();
            } else {
                w.APPSELECT[c.Application]->click();
            }
            EXPECT_TRUE(w.APPSELECT[c.Application]->isChecked());
            EXPECT_EQ(w.VFPanel->isVisible(), c.Application == wapCustom);
            if (c.VfPosition >= 0)
                w.findChild<QComboBox *>(QStringLiteral("B009"))->setCurrentIndex(c.VfPosition);
            w.REFERENCE[c.Reference]->click();
            w.RUNSTOP[2]->click();
            save(w, prompt);
            EXPECT_FALSE(w.isVisible()) << "Yes to the last question leaves the wizard";
        });
        EXPECT_EQ(workingOfRole(deiVfSelection), c.Vf * CURRENCY_ONE);
        EXPECT_EQ(workingOfRole(deiFrequencySource), c.Reference * CURRENCY_ONE);
        EXPECT_EQ(workingOfRole(deiRunSource), 2 * CURRENCY_ONE);
        EXPECT_TRUE(Prm_Item(ParameterList, itemOf(deiVfSelection))->Refresh_Prm);
        EXPECT_EQ(prompt.Texts(),
                  (QStringList{"Settings will now be transfered to program memory!, Continue?",
                               "Settings have been transfered to program memory!\r\rWould you like to exit the startup "
                               "wizard?"}));
    }
}

TEST_F(Wizard, RowsReachTheProjectOnlyOnSave)
{
    const int accel = itemOf(deiAccelerationTime1);
    const int s1 = itemOf(deiS1TerminalSelection);
    const Currency accelBefore = workingOfRole(deiAccelerationTime1);
    const Currency s1Before = workingOfRole(deiS1TerminalSelection);
    // Derived from the current value so that it is sure to differ, and turned into text by the
    // model so that the box gets the parameter's own number format.
    const Currency typed = accelBefore + 5 * CURRENCY_ONE;
    QString typedText;
    Prm_ValueText(ParameterList, accel, typedText, typed);

    // Qt sends neither signal nor event for a user's edit when a widget is changed from code. The
    // focus-out event is therefore sent by hand to make the box commit its text, and activated is
    // emitted by hand for the list.
    auto edit = [&](TQuickSetup &w) {
        auto *box = w.findChild<QLineEdit *>(QStringLiteral("B007"));
        box->setText(typedText);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(box, &out);
        auto *list = w.findChild<QComboBox *>(QStringLiteral("A050"));
        // Picks an entry other than the current one: from index 0 it goes to 1, from index 5 to 0.
        const int other = list->currentIndex() == 0 ? 1 : 0;
        list->setCurrentIndex(other);
        emit list->activated(other);
    };

    // Close: the typed values stay in column 9 only.
    run(edit);
    EXPECT_EQ(workingOfRole(deiAccelerationTime1), accelBefore);
    EXPECT_EQ(workingOfRole(deiS1TerminalSelection), s1Before);
    EXPECT_EQ(Prm_GetValue(ParameterList, accel, COL_WIZARD, false), typed);

    // Shown again it starts from the project's values; "Save" stores edit box and list.
    run([&](TQuickSetup &w) {
        // The first run left the typed value in the wizard's column, so finding the project's
        // value here proves that showing the window reloads the column.
        EXPECT_EQ(Prm_GetValue(ParameterList, accel, COL_WIZARD, false), accelBefore);
        edit(w);
        save(w, prompt);
    });
    EXPECT_EQ(workingOfRole(deiAccelerationTime1), typed);
    EXPECT_NE(workingOfRole(deiS1TerminalSelection), s1Before);
    EXPECT_EQ(Prm_GetValue(ParameterList, s1, COL_WIZARD, false), workingOfRole(deiS1TerminalSelection));
}

TEST_F(Wizard, EditBoxesTakeOnlyNumbersAndListsKeepBackspace)
{
    run([](TQuickSetup &w) {
        auto *box = w.findChild<QLineEdit *>(QStringLiteral("A059"));
        box->clear();
        box->setFocus();
        // The letters are dropped one by one as they are typed, the e included although it could
        // begin an exponent, which leaves -12.5.
        QTest::keyClicks(box, QStringLiteral("-1a2.5e"));
        EXPECT_EQ(box->text(), QStringLiteral("-12.5"));
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("-12."));
        auto *list = w.findChild<QComboBox *>(QStringLiteral("A051"));
        const int index = list->currentIndex();
        // The number filter lets Backspace through in an edit box; in a list the same key must not
        // move the selection.
        QTest::keyClick(list, Qt::Key_Backspace);
        EXPECT_EQ(list->currentIndex(), index);
    });
}

TEST_F(Wizard, ListsShowTheirEntriesWhole)
{
    run([](TQuickSetup &w) {
        w.APPSELECT[wapCustom]->click(); // shows the V/f list
        const struct { int Page; const char *List; } lists[] = {
            {3, "A050"}, {3, "A051"}, {3, "A052"}, {3, "A053"}, {3, "A054"}, {0, "B009"},
        };
        for (const auto &l : lists) {
            w.WizardPages->setCurrentIndex(l.Page);
            // Lets the pending layout work of the newly shown page run; before that the list's
            // width may still be an old one.
            QCoreApplication::processEvents();
            auto *list = w.findChild<QComboBox *>(QString::fromLatin1(l.List));
            ASSERT_NE(list, nullptr) << l.List;
            ASSERT_TRUE(list->isVisible()) << l.List;
            EXPECT_GE(list->width(), list->sizeHint().width()) << l.List;
        }
    });
}

TEST_F(Wizard, CancelledTransferWritesNothing)
{
    const Currency before = workingOfRole(deiVfSelection);
    run([&](TQuickSetup &w) {
        w.APPSELECT[wapVariableTorque]->click();
        // One answer suffices, because Cancel to the first question ends the transfer before the
        // second is asked. The wizard then stays for run() to close.
        prompt.Queue({TPromptAnswer::Cancel});
        w.cxButton1->click();
    });
    EXPECT_EQ(workingOfRole(deiVfSelection), before);
}

TEST_F(Wizard, NavigationAndBusyCounter)
{
    // Compared with the count at the start and not with 0, so the test holds whatever the counter
    // was before: one more while the wizard is open, the same again afterwards.
    const int busy = BusyCounter;
    run([&](TQuickSetup &w) {
        EXPECT_EQ(BusyCounter, busy + 1);
        EXPECT_EQ(w.WizardPages->currentIndex(), 0);
        EXPECT_EQ(w.WizardPages->tabText(2), QStringLiteral("Step 3"));
        w.BackStepButton->click();
        EXPECT_EQ(w.WizardPages->currentIndex(), 0);
        // Five clicks lead from page 0 to page 5; the two beyond that must have no effect.
        for (int i = 0; i < 7; ++i)
            w.NextStepButton->click();
        EXPECT_EQ(w.WizardPages->currentIndex(), 5);
        EXPECT_FALSE(w.NextStepButton->isVisible());
        w.BackStepButton->click();
        EXPECT_EQ(w.WizardPages->currentIndex(), 4);
        EXPECT_TRUE(w.NextStepButton->isVisible());
    });
    EXPECT_EQ(BusyCounter, busy);
}

TEST_F(Wizard, SourcesShowTheProjectsAndSaveKeepsThem)
{
    // An earlier run leaves 2 and 5 selected in the window.
    run([&](TQuickSetup &w) {
        w.RUNSTOP[2]->click();
        w.REFERENCE[5]->click();
        save(w, prompt);
    });
    // Fatal on purpose: without 2 and 5 really stored, the checks on stale buttons below would
    // prove nothing.
    ASSERT_EQ(workingOfRole(deiRunSource), 2 * CURRENCY_ONE);
    ASSERT_EQ(workingOfRole(deiFrequencySource), 5 * CURRENCY_ONE);

    // A project at 0/0 shows 0/0 and is saved unchanged.
    Prm_SetValue(ParameterList, itemOf(deiRunSource), ControlMode, false, 0);
    Prm_SetValue(ParameterList, itemOf(deiFrequencySource), ControlMode, false, 0);
    run([&](TQuickSetup &w) {
        EXPECT_TRUE(w.RUNSTOP[0]->isChecked());
        EXPECT_FALSE(w.RUNSTOP[2]->isChecked());
        EXPECT_TRUE(w.REFERENCE[0]->isChecked());
        EXPECT_FALSE(w.REFERENCE[5]->isChecked());
        save(w, prompt);
    });
    EXPECT_EQ(workingOfRole(deiRunSource), 0);
    EXPECT_EQ(workingOfRole(deiFrequencySource), 0);

    // A value no button has: none is selected, and Save leaves the role alone.
    const int run = itemOf(deiRunSource);
    Prm_SetColumnValue(ParameterList, run, ControlMode, false, 9 * CURRENCY_ONE);
    // The local variable run hides the method of the same name, hence the explicit this.
    this->run([&](TQuickSetup &w) {
        for (QRadioButton *button : w.RUNSTOP)
            EXPECT_FALSE(button->isChecked()) << qPrintable(button->objectName());
        save(w, prompt);
    });
    // Falling back to the first button would have written 0 over the 9.
    EXPECT_EQ(workingOfRole(deiRunSource), 9 * CURRENCY_ONE);
}

TEST_F(Wizard, CaptionAndHelp)
{
    QStringList topics;
    QuickSetup_Hooks().GetHelp = [&](const QString &topic) { topics << topic; };
    run([](TQuickSetup &w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Start-up Wizard"));
        w.Help->click();
    });
    // The hooks outlive the test while the lambda refers to its local list, so they are emptied
    // before that list goes out of scope.
    QuickSetup_Hooks() = {};
    EXPECT_EQ(topics, QStringList{"QuickSetup"});
}

TEST_F(Wizard, RoleWithoutParameterStaysUnbound)
{
    const int saved = itemOf(deiFrequencyUpperLimit);
    // The table is shared by the whole program, so it is altered only while the fresh wizard is
    // built and bound, and restored before the first expectation.
    DependencyIndexToItem[deiFrequencyUpperLimit] = -1;
    TQuickSetup fresh;
    fresh.Set_Fields(iemPrmToEdit);
    DependencyIndexToItem[deiFrequencyUpperLimit] = saved;
    // An unbound row keeps its placeholder texts, has an empty box and gets no entry in Bindings.
    // The B007 row at the end is the counter-check that roles with a parameter are still bound.
    EXPECT_EQ(fresh.findChild<QLabel *>(QStringLiteral("B005Label"))->text(), QStringLiteral("[B005Label]"));
    EXPECT_EQ(fresh.findChild<QLabel *>(QStringLiteral("B005Units"))->text(), QStringLiteral("[...]"));
    EXPECT_TRUE(fresh.findChild<QLineEdit *>(QStringLiteral("B005"))->text().isEmpty());
    for (const TPrmEdit &b : fresh.Bindings)
        EXPECT_NE(b.Name, QStringLiteral("B005"));
    const PRM_REC *accel = Prm_Item(ParameterList, itemOf(deiAccelerationTime1));
    EXPECT_EQ(fresh.findChild<QLabel *>(QStringLiteral("B007Label"))->text(),
              accel->PARAMETER_ID + QLatin1Char(' ') + accel->Title);
}

// Needs no fixture, as the selections are computed from the choices alone. Custom takes the V/f
// position plus one (6 gives 7), a specific application goes by its position in the list, and with
// no application chosen the result is 0 even though a V/f position of 3 is set.
TEST(WizardSelections, VfAndDutyFollowTheApplication)
{
    const struct { TWizardApplication App; int Position; int VfPosition; int Vf; int Duty; } cases[] = {
        {wapConstantTorque, 0, -1, 2, 1}, {wapVariableTorque, 0, -1, 6, 0}, {wapSpecific, 1, -1, 6, 0},
        {wapSpecific, 4, -1, 2, 1},       {wapSpecific, 20, -1, 6, 0},      {wapCustom, 0, 6, 7, 0},
        {wapNone, 0, 3, 0, 0},
    };
    for (const auto &c : cases) {
        TWizardChoices choices;
        choices.Application = c.App;
        choices.ApplicationPosition = c.Position;
        choices.VfPosition = c.VfPosition;
        EXPECT_EQ(Wizard_VfSelection(choices), c.Vf) << c.App << " " << c.Position;
        EXPECT_EQ(Wizard_DutySelection(choices), c.Duty) << c.App << " " << c.Position;
    }
    // Specific applications are identified by position, so an entry added or moved would shift the
    // meaning of those after it; the size and one entry in the middle pin the order.
    EXPECT_EQ(QuickSetup_Applications().size(), 26);
    EXPECT_EQ(QuickSetup_Applications().value(12), QStringLiteral("Fresh Water Pumps"));
}

// ---- Under the system locale ----------------------------------------------------------------

// Run by NumberEntriesAcrossLocales under a set system locale, with the
// program's number format taken from it as at start.
using WizardUnderLocale = qd70test::UnderSystemNumberFormat<Wizard>;

TEST_F(WizardUnderLocale, TheOtherDecimalMarkIsNeverAnotherNumber)
{
    const int accel = itemOf(deiAccelerationTime1);
    const Currency kept = 10 * CURRENCY_ONE;
    // The text the edit shows for the value of column 9.
    const auto shown = [&] {
        QString text;
        Prm_ControlText(ParameterList, accel, COL_WIZARD, text);
        return text;
    };
    run([&](TQuickSetup &w) {
        w.WizardPages->setCurrentIndex(2);
        // Qt delivers focus changes only within the active window, and the box commits its text
        // when it loses focus.
        QApplication::setActiveWindow(&w);
        auto *box = w.findChild<QLineEdit *>(QStringLiteral("B007"));
        auto *next = w.findChild<QLineEdit *>(QStringLiteral("B008"));
        for (const qd70test::TypedNumber &c : qd70test::TypedNumbers()) {
            SCOPED_TRACE(std::string(c.Typed ? "typed " : "pasted ") + c.Text);
            prompt.Clear();
            // Each entry starts again from 10 in both column and box, so a refused number can be
            // told from one accepted earlier.
            Prm_SetValue(ParameterList, accel, COL_WIZARD, false, kept);
            Prm_ShowInControl(ParameterList, accel, COL_WIZARD, box);
            qd70test::EnterNumber(box, c);
            EXPECT_EQ(box->text(), c.InEdit());
            // Moving the focus on is what commits the entry; up to here only the text in the box
            // has changed.
            next->setFocus();
            QCoreApplication::processEvents();
            // Rounded, not truncated, because a decimal fraction times CURRENCY_ONE can land just
            // below the whole number in binary. A refused entry leaves the 10 in place.
            const Currency expected = c.IsRefused() ? kept : std::llround(c.Value() * CURRENCY_ONE);
            EXPECT_EQ(Prm_GetValue(ParameterList, accel, COL_WIZARD, false), expected);
            // After the commit the box shows the column's value again, so a refused text is
            // replaced by the kept number.
            EXPECT_EQ(box->text(), shown());
            EXPECT_EQ(prompt.Texts(), c.IsRefused() ? QStringList{qd70test::RefusedNumberWarning(
                                                          qd70test::LocalNumberText(c.Text))}
                                                    : QStringList{});
        }
    });
}

// What is typed is what is meant under every locale a user may run.
TEST(NumberEntriesAcrossLocales, TheWizardsNumbersAreNeverOtherNumbers)
{
    // The filter goes by the suite name, which is the alias used in TEST_F above; renaming the
    // alias means changing it here too.
    qd70test::ExpectPassesUnderLocales(QStringLiteral("WizardUnderLocale.*"));
}

} // namespace
