// The parameter group editor over the drive model of the simulated drive.
#include "app/connection.h"
#include "app/prmgrp2.h"
#include "appfixture.h"
#include "pumpsettings.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/modelinfo.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"
#include "support/waituntil.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qd70test::DriveSimulator;

// Reads the column that ControlMode selects, which is the project's value. The editor keeps its
// pending edits in COL_WIZARD, so comparing the two columns tells whether an edit was accepted.
Currency working(int n)
{
    return Prm_GetValue(ParameterList, n, ControlMode, false);
}

// Parameters of the model that the tests edit: the first that fits.
int findParameter(const std::function<bool(const PRM_REC &, int)> &fits)
{
    // Item numbers start at 1, which leaves 0 free to mean that nothing fits; the tests assert a
    // number above 0 before they index ParameterList with it. Empty entries are skipped before the
    // predicate sees them.
    for (int n = 1; n <= ParameterCount; ++n)
        if (const PRM_REC *rec = Prm_Item(ParameterList, n); rec && fits(*rec, n))
            return n;
    return 0;
}

// Leaves out the parameters that the editor refuses to send, monitor-only and advanced ones. The
// last condition guarantees two different limits, so a test can pick a value that differs from the
// present one.
bool plainEditable(const PRM_REC &rec, int n)
{
    return !rec.IsContinuation && !rec.MONITOR_ONLY && rec.ADVANCED < 1 && Prm_IsEditable(ParameterList, n, ControlMode, 2)
           && Prm_GetMaximum(ParameterList, n, ControlMode) > Prm_GetMinimum(ParameterList, n, ControlMode);
}

// An edit-box parameter the drive takes only while stopped.
int stoppedOnlyNumber()
{
    // RUNNING must be false because one test expects the write to be refused while the drive runs.
    // Several tests move the value by CURRENCY_ONE, and the divisor condition selects a parameter
    // that suits such a step.
    return findParameter([](const PRM_REC &rec, int n) {
        return rec.EDIT_TYPE == 0 && !rec.RUNNING && Prm_GetDivisor(ParameterList, n) == CURRENCY_ONE && plainEditable(rec, n);
    });
}

// The simulator's log entry of a write of parameter n's register at address 1.
QString simulatorWrite(int n)
{
    // toUpper() is meant for the hex digits but also turns the prefix into "0X", which the last
    // step puts back. An address of 0x0a1f gives "1:0x0a1f+1", then "1:0X0A1F+1", and finally
    // "1:0x0A1F+1".
    return QStringLiteral("1:0x%1+1").arg(ParameterList[n]->PRMADDR, 4, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
}

int listParameter()
{
    // At least two entries are needed, since the tests switch to another entry and the temperature
    // test uses entries 0 and 1 as its two units.
    return findParameter([](const PRM_REC &rec, int n) {
        return Prm_IsComboKind(rec.EDIT_TYPE) && rec.ValueSTR.TOTAL >= 2 && plainEditable(rec, n);
    });
}

// Puts the editor on a freshly built drive model whose state lives in globals such as
// ParameterList, Online and BusyCounter. Tests start offline; those that need a drive call
// connect(). What a test does to the open editor goes through edit(), which runs it inside the
// dialog's event loop, and the results are checked in the globals, in the recorded prompts and in
// the simulator's log.
class GroupEditor : public qd70test::AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        savedFlashFileNumber = FlashFileNumber;
        FlashFileNumber = 1070; // the project's version is the simulated drive's
        ApplicationReady = true;
        Online = false;
        BusyCounter = 0;
        Prg_L2 = false;
        // With this flag set, Save asks for confirmation first. Tests that save directly and
        // expect no prompt depend on it being off.
        Prg_L20 = false;
        setup = std::make_unique<TSerialSetup>();
        editor = std::make_unique<TGroupPrm2>();
    }
    void TearDown() override
    {
        // The editor goes before the model because its controls belong to parameters in
        // ParameterList. The simulator is still alive here, as sim is destroyed with the fixture
        // after TearDown, so the communications close while the drive can still answer.
        editor.reset();
        // TearDown also runs when an assertion ended SetUp early, and then setup is still null.
        if (setup)
            setup->Close_Communications();
        setup.reset();
        Online = false;
        ApplicationReady = false;
        BusyCounter = 0;
        FlashFileNumber = savedFlashFileNumber;
        qd70test::DisposeSimulatedDriveModel();
        AppOptionsTest::TearDown();
    }

    // Starts the simulated drive and goes online to it.
    void connect(const QStringList &extra = {})
    {
        // Assigning sim ends a simulator from an earlier call, so a test that connects repeatedly
        // closes the communications first. The extra arguments follow the standard ones.
        sim = std::make_unique<DriveSimulator>(DriveSimulator::Medium::Tcp,
                                               qd70test::SimulatedDriveArguments() + QStringList{"--verbose"} + extra);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        // The port belongs to the simulator just started, so the settings must point at it before
        // the communications are opened.
        qd70test::PointSettingsAt(sim->port());
        setup->FormShow();
        setup->open_communications();
        ASSERT_TRUE(Online);
    }

    // The project of a drive with pump parameters (software 1190).
    void usePumpDrive()
    {
        DriveModelCode = 1102;
        // The version is held as an index and not as the number 1190. A negative index means that
        // the number was not found, and the helper stops before building tables with it.
        SoftwareVersionIndex = qd70test::VersionIndexOf(1190);
        ASSERT_GE(SoftwareVersionIndex, 0);
        FlashFileNumber = 1190;
        DriveSize_BuildDriveTables(1);
    }

    // Fills the editor for parameter n, shows it and lets the action work on it.
    void edit(int n, const std::function<void(TGroupPrm2 &)> &action)
    {
        editor->FillControls(n, false);
        // exec() blocks, so the action is queued first and fires once the dialog's loop runs. If
        // the action leaves the editor open, also because an ASSERT ended it early, reject()
        // closes it; otherwise exec() would not return. Whatever the action did not accept is
        // thereby cancelled.
        QTimer::singleShot(0, editor.get(), [this, action] {
            action(*editor);
            if (editor->isVisible())
                editor->reject();
        });
        editor->exec();
    }

    // Controls are found by object name, which carries the parameter number. The result is null
    // when the parameter has no row on the page, and one test relies on that.
    QLineEdit *editBox(int n) const { return editor->findChild<QLineEdit *>(QStringLiteral("Edt_%1").arg(n)); }
    QComboBox *list(int n) const { return editor->findChild<QComboBox *>(QStringLiteral("Cmb_%1").arg(n)); }

    static void leave(QWidget *control)
    {
        // The event is delivered directly and synchronously, so the control's exit handling has
        // finished on return, whether or not the window ever had the real focus.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(control, &out);
    }

    // Types a value into the parameter's edit box and leaves it.
    void type(int n, Currency value)
    {
        QString text;
        // The value is formatted by the program's own routine, so the text has the parameter's
        // decimals. setText() alone is not enough: leaving the box is what takes the text into
        // COL_WIZARD.
        Prm_ValueText(ParameterList, n, text, value);
        editBox(n)->setText(text);
        leave(editBox(n));
    }

    // Declared first and therefore destroyed last, so the scripted prompt outlives the objects
    // that may still want to show a message.
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TGroupPrm2> editor;
    std::unique_ptr<DriveSimulator> sim;
    std::uint16_t savedFlashFileNumber = 0;
};

TEST_F(GroupEditor, PageAndRowOfTheParameter)
{
    const int number = stoppedOnlyNumber();
    const int choice = listParameter();
    ASSERT_GT(number, 0);
    ASSERT_GT(choice, 0);
    const PRM_REC *rec = ParameterList[number].get();
    QString title;
    // Menu and submenu joined form the key of the group. The same key gives the tab's title here
    // and, behind "GROUP_", the object name of the page.
    VarDrive_GetGroupTitle(QString(rec->Menu) + rec->Menu_Sub, title);

    edit(number, [&](TGroupPrm2 &e) {
        EXPECT_EQ(e.windowTitle(), "QD70 Parameters");
        ASSERT_EQ(e.ParameterTabs->count(), 1);
        EXPECT_EQ(e.ParameterTabs->tabText(0), " " + title + " ");
        EXPECT_EQ(e.ParameterTabs->widget(0)->objectName(), "GROUP_" + QString(rec->Menu) + rec->Menu_Sub);
        ASSERT_NE(editBox(number), nullptr);
        EXPECT_EQ(editBox(number)->maxLength(), 6);
        QString shown;
        Prm_GetColumnValueText(ParameterList, number, ControlMode, shown, false);
        EXPECT_EQ(editBox(number)->text().trimmed(), shown.trimmed());
        QString unit;
        Prm_GetUnitText(ParameterList, number, ControlMode, unit);
        EXPECT_EQ(e.findChild<QLabel *>(QStringLiteral("Ext_%1").arg(number))->text(), unit);
        // Filling the editor copies the project's value into COL_WIZARD, so Save without an edit
        // has the old value to store.
        EXPECT_EQ(Prm_GetValue(ParameterList, number, COL_WIZARD, false), working(number));
        // Offline: Save, no Write.
        EXPECT_TRUE(e.SavePrmButton->isVisible());
        EXPECT_FALSE(e.WriteToDrive->isVisible());
        // The counter is raised while the editor is open and must be back at zero after it closes,
        // which is why it is checked both inside the action and after edit().
        EXPECT_EQ(BusyCounter, 1);
    });
    EXPECT_EQ(BusyCounter, 0);

    // A list ignores typed characters; leaving it takes its choice into column 9 only.
    const Currency before = working(choice);
    edit(choice, [&](TGroupPrm2 &) {
        QComboBox *combo = list(choice);
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(editor->ParameterTabs->count(), 1);
        const int index = combo->currentIndex();
        combo->setFocus();
        // A plain QComboBox jumps to an entry that starts with the typed characters, so without
        // special handling these keys could change the choice unnoticed.
        QTest::keyClicks(combo, "1a ");
        QTest::keyClick(combo, Qt::Key_Backspace);
        EXPECT_EQ(combo->currentIndex(), index);
        // Entry 0 is left for entry 1, and any other entry for 0, so the choice really changes.
        combo->setCurrentIndex(index == 0 ? 1 : 0);
        EXPECT_EQ(combo->toolTip(), combo->currentText());
        leave(combo);
        // The entry's data is the value as a whole number, so it is scaled by CURRENCY_ONE before
        // it can be compared with a stored value.
        EXPECT_EQ(Prm_GetValue(ParameterList, choice, COL_WIZARD, false),
                  static_cast<Currency>(combo->currentData().toInt()) * CURRENCY_ONE);
        EXPECT_EQ(working(choice), before);
    });
    EXPECT_EQ(working(choice), before);
}

TEST_F(GroupEditor, EnterAcceptsEscapeCancelsAndTheLimitsAreShown)
{
    const int n = stoppedOnlyNumber();
    ASSERT_GT(n, 0);
    const Currency before = working(n);
    const Currency maximum = Prm_GetMaximum(ParameterList, n, ControlMode);
    // Takes the limit at which the parameter does not already stand. An accepted value can then be
    // told from the old one, and it is in range, so no message about limits appears.
    const Currency typed = before == maximum ? Prm_GetMinimum(ParameterList, n, ControlMode) : maximum;
    QString typedText;
    Prm_ValueText(ParameterList, n, typedText, typed);
    QString limits;
    Prm_HintText(ParameterList, n, ControlMode, limits);
    ASSERT_FALSE(limits.isEmpty());

    // The limits and the unit stand under the edit box; Escape stores nothing.
    edit(n, [&](TGroupPrm2 &e) {
        auto *range = e.findChild<QLabel *>(QStringLiteral("Rng_%1").arg(n));
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->text(), "Range: " + limits);
        editBox(n)->setFocus();
        editBox(n)->setText(typedText);
        QTest::keyClick(editBox(n), Qt::Key_Escape);
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_EQ(working(n), before);
    EXPECT_FALSE(ValuesChanged);

    // Enter takes the text and accepts it into the project.
    edit(n, [&](TGroupPrm2 &e) {
        editBox(n)->setFocus();
        editBox(n)->setText(typedText);
        QTest::keyClick(editBox(n), Qt::Key_Return);
        // Closing may need further passes of the event loop after the key press, so the test waits
        // for it. The Escape case above expects the dialog to be gone at once.
        EXPECT_TRUE(qd70test::WaitUntil([&e] { return !e.isVisible(); }));
    });
    EXPECT_EQ(working(n), typed);

    // A number beyond the limits is stored as the limit, and the user is told so.
    prompt.Clear();
    edit(n, [&](TGroupPrm2 &e) {
        editBox(n)->setFocus();
        // This works as long as the chosen parameter's maximum lies below 99999; the five digits
        // fit the box's length of six, so the text is not cut before it reaches the range check.
        editBox(n)->setText(QStringLiteral("99999"));
        QTest::keyClick(editBox(n), Qt::Key_Return);
        EXPECT_TRUE(qd70test::WaitUntil([&e] { return !e.isVisible(); }));
    });
    EXPECT_EQ(working(n), maximum);
    ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
    EXPECT_TRUE(prompt.Records[0].Text.startsWith("99999 is outside the range " + limits))
        << qPrintable(prompt.Records[0].Text);
}

// The overview redraws only rows whose item is marked for refresh: a value
// stored by the editor is marked however the editor was closed (the edit
// box's exit after closing stores column 9 again, which clears the mark).
TEST_F(GroupEditor, StoredValueIsMarkedForTheGrid)
{
    const int n = stoppedOnlyNumber();
    ASSERT_GT(n, 0);
    const struct
    {
        const char *Name;
        std::function<void(TGroupPrm2 &)> Accept;
    } cases[] = {
        {"Enter", [this, n](TGroupPrm2 &) { QTest::keyClick(editBox(n), Qt::Key_Return); }},
        {"Save", [](TGroupPrm2 &e) { QTest::mouseClick(e.SavePrmButton, Qt::LeftButton); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Recomputed on both passes, because the first one changes the project. A value that
        // starts below its maximum goes to the maximum with Enter and to the minimum with Save.
        const Currency typed = working(n) == Prm_GetMaximum(ParameterList, n, ControlMode)
                                   ? Prm_GetMinimum(ParameterList, n, ControlMode)
                                   : Prm_GetMaximum(ParameterList, n, ControlMode);
        QString text;
        Prm_ValueText(ParameterList, n, text, typed);
        // Cleared beforehand so that a mark found afterwards must come from this edit.
        ParameterList[n]->Refresh_Prm = false;
        QTimer::singleShot(0, editor.get(), [&] {
            // This test needs the real focus, unlike leave(), since it is about the exit that the
            // edit box gets when the dialog closes. A box can hold the focus only in an active
            // window, hence the wait.
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor.get()));
            editBox(n)->setFocus();
            QVERIFY(editBox(n)->hasFocus());
            editBox(n)->setText(text);
            c.Accept(*editor);
            EXPECT_TRUE(qd70test::WaitUntil([this] { return !editor->isVisible(); }));
        });
        GroupPrm2_EditParameter(*editor, n);
        // Delivers what closing left in the queue, so a late exit of the edit box has already
        // happened when the mark is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(working(n), typed);
        EXPECT_TRUE(ParameterList[n]->Refresh_Prm);
    }
}

TEST_F(GroupEditor, DefaultThenCancelLeavesTheProject)
{
    const int n = stoppedOnlyNumber();
    ASSERT_GT(n, 0);
    const Currency defaultValue = Prm_GetValue(ParameterList, n, COL_DEFAULT, false);
    // The project has to start at something other than the default, or pressing Default would
    // change nothing that the checks could see.
    const Currency other = defaultValue == Prm_GetMaximum(ParameterList, n, ControlMode)
                               ? Prm_GetMinimum(ParameterList, n, ControlMode)
                               : Prm_GetMaximum(ParameterList, n, ControlMode);
    Prm_SetValue(ParameterList, n, ControlMode, false, other);
    ValuesChanged = false;

    edit(n, [&](TGroupPrm2 &e) {
        e.btnDefault->click();
        // Default changes the pending column alone; the project follows only when Save accepts it.
        EXPECT_EQ(Prm_GetValue(ParameterList, n, COL_WIZARD, false), defaultValue);
        EXPECT_EQ(working(n), other);
        e.ESCCANCEL->click();
    });
    EXPECT_EQ(working(n), other);
    EXPECT_FALSE(ValuesChanged);

    // Save takes the default into the project.
    edit(n, [&](TGroupPrm2 &e) {
        e.btnDefault->click();
        e.SavePrmButton->click();
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_EQ(working(n), defaultValue);
    EXPECT_TRUE(ValuesChanged);
}

TEST_F(GroupEditor, SaveAsksWhenConfirmationIsOn)
{
    const int n = stoppedOnlyNumber();
    const Currency before = working(n);
    // One unit up, or one down from the maximum, stays inside the limits, so the confirmation is
    // the only prompt to expect.
    const Currency typed = before == Prm_GetMaximum(ParameterList, n, ControlMode) ? before - CURRENCY_ONE
                                                                                    : before + CURRENCY_ONE;
    Prg_L20 = true;
    // Cancel has to come first: it leaves the project at the value in before, which the second
    // pass still compares with. After Yes that value would be out of date.
    for (const TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Yes}) {
        prompt.Clear();
        prompt.Queue({answer});
        edit(n, [&](TGroupPrm2 &e) {
            type(n, typed);
            e.SavePrmButton->click();
        });
        EXPECT_EQ(prompt.Texts(), QStringList{"Setting will now be changed, continue?"});
        EXPECT_EQ(working(n), answer == TPromptAnswer::Yes ? typed : before);
    }
}

// With a temperature-unit list whose entries carry units, a change of the
// unit converts the temperatures; Default only does so in column 9.
TEST_F(GroupEditor, TemperatureUnitsConvertOnSaveOnly)
{
    const int unit = listParameter();
    const int temperature = stoppedOnlyNumber();
    ASSERT_GT(unit, 0);
    ASSERT_GT(temperature, 0);
    PRM_REC &unitRec = *ParameterList[unit];
    PRM_REC &tempRec = *ParameterList[temperature];
    // The first two entries of an ordinary list are borrowed as Celsius and Fahrenheit. Their
    // stored values stay as they are and just gain a unit each.
    const Currency celsius = static_cast<Currency>(unitRec.ValueSTR.TRVALUE[0]) * CURRENCY_ONE;
    const Currency fahrenheit = static_cast<Currency>(unitRec.ValueSTR.TRVALUE[1]) * CURRENCY_ONE;
    unitRec.ValueSTR.Units[0] = tuCelsius;
    unitRec.ValueSTR.Units[1] = tuFahrenheit;
    // This entry tells the editor which parameter is the unit list. Without it the list would be
    // an ordinary choice and its change would convert nothing.
    DependencyIndexToItem[deiTemperatureUnits] = unit;
    tempRec.EDIT_TYPE = 30;
    tempRec.DisabledValue = -999 * CURRENCY_ONE;
    // Both ranges describe the same limits: -50 C is -58 F and 200 C is 392 F. A value that is
    // valid in one unit therefore stays valid after conversion, apart from rounding.
    tempRec.Range_Step.Ranges = {{-50 * CURRENCY_ONE, 200 * CURRENCY_ONE, "C"}, {-58 * CURRENCY_ONE, 392 * CURRENCY_ONE, "F"}};
    Prm_SetValue(ParameterList, unit, ControlMode, false, celsius);
    // The default is Celsius as well, so pressing Default after choosing Fahrenheit switches the
    // pending unit back.
    Prm_SetValue(ParameterList, unit, COL_DEFAULT, false, celsius);
    Prm_SetValue(ParameterList, temperature, ControlMode, false, 100 * CURRENCY_ONE);

    auto chooseFahrenheit = [&] {
        QComboBox *combo = list(unit);
        // The entry is looked up by its data and not by its position, so the helper does not
        // depend on the order in which the list shows its entries.
        combo->setCurrentIndex(combo->findData(int(fahrenheit / CURRENCY_ONE)));
        leave(combo);
    };
    // Fahrenheit chosen, Default, Cancel: the project is as it was.
    edit(unit, [&](TGroupPrm2 &e) {
        chooseFahrenheit();
        e.btnDefault->click();
        e.ESCCANCEL->click();
    });
    EXPECT_EQ(working(unit), celsius);
    EXPECT_EQ(working(temperature), 100 * CURRENCY_ONE);

    // Fahrenheit saved: the temperature follows, clamped to the new range.
    edit(unit, [&](TGroupPrm2 &e) {
        chooseFahrenheit();
        e.SavePrmButton->click();
    });
    EXPECT_EQ(working(unit), fahrenheit);
    // 100 C times 9/5 plus 32 is 212 F, which lies between -58 and 392, so this value shows the
    // conversion without any clamping.
    EXPECT_EQ(working(temperature), 212 * CURRENCY_ONE);

    // A temperature at its disabled value is left alone.
    Prm_SetValue(ParameterList, temperature, ControlMode, false, tempRec.DisabledValue);
    // Calls the conversion without the editor. Read as a temperature, -999 F would be about -572.8
    // C and far below the range, so an unchanged -999 shows that the value was skipped, neither
    // converted nor clamped.
    PrmGrp2_ChangeTemperatureUnit(ControlMode, celsius);
    EXPECT_EQ(working(unit), celsius);
    EXPECT_EQ(working(temperature), tempRec.DisabledValue);
    // The map is global, so the borrowed entry is released again; -1 stands for no parameter.
    DependencyIndexToItem[deiTemperatureUnits] = -1;
}

// A pump unit the user chooses in the editor starts the pump pressures again
// from the new unit's defaults (values read keep their words; this is not a read).
TEST_F(GroupEditor, PumpUnitChosenStartsThePressuresFromTheirDefaults)
{
    // A failed ASSERT inside a helper returns from the helper alone. The wrapper ends the test as
    // well, so it does not go on with a half-built model.
    ASSERT_NO_FATAL_FAILURE(usePumpDrive());
    ASSERT_NO_FATAL_FAILURE(qd70test::SetPumpSetting({1, 0, "%", qd70test::PercentWords}));
    const auto choose = [&](const char *id, int value) {
        const int n = qd70test::ItemOfId(QString::fromLatin1(id));
        edit(n, [&](TGroupPrm2 &e) {
            QComboBox *combo = list(n);
            ASSERT_NE(combo, nullptr);
            // Selected by value, since the numbers passed to choose() are the entries' data and
            // not their positions.
            combo->setCurrentIndex(combo->findData(value));
            leave(combo);
            e.SavePrmButton->click();
        });
        EXPECT_EQ(working(n), value * CURRENCY_ONE) << id;
    };
    const auto expectDefaults = [](const QString &ext) {
        for (const QString &id : qd70test::PumpPressureIds) {
            const int n = qd70test::ItemOfId(id);
            QString unit;
            Prm_GetUnitText(ParameterList, n, ControlMode, unit);
            EXPECT_EQ(unit, ext) << qPrintable(id);
            // Compares with the default column, so this check holds for whichever unit is in
            // force; the unit itself is checked by its text.
            EXPECT_EQ(working(n), Prm_GetValue(ParameterList, n, COL_DEFAULT, false)) << qPrintable(id);
        }
    };
    choose("14-20", 0); // a pressure unit: PSI
    expectDefaults(QStringLiteral("PSI"));
    // A fixed number, because expectDefaults() compares two columns with each other and would not
    // notice if both held the defaults of another unit.
    EXPECT_EQ(working(qd70test::ItemOfId(QStringLiteral("14-12"))), 5 * CURRENCY_ONE);

    // Puts an arbitrary word into the pressures first, so the defaults found after the next choice
    // must have been set by it and cannot be left over from the PSI step.
    for (const QString &id : qd70test::PumpPressureIds)
        Prm_SetFromRegister(ParameterList, qd70test::ItemOfId(id), ControlMode, 123);
    choose("14-36", 2); // BAR
    expectDefaults(QStringLiteral("BAR"));
}

// A pump unit chosen in the editor and then not kept, because the user
// cancelled or the drive refused it, leaves the pressures as they were:
// their values and defaults, ranges and unit.
TEST_F(GroupEditor, PumpUnitNotKeptLeavesThePressuresAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(usePumpDrive());
    const qd70test::PumpSetting percent{1, 0, "%", qd70test::PercentWords};
    const int selection = qd70test::ItemOfId(QStringLiteral("14-20"));
    // Both cases make the same choice and differ in how the editor is left, which the caller
    // passes in. Leaving the list happens first, so the choice has already taken effect when the
    // editor is cancelled or the write is refused.
    const auto choosePsi = [&](const std::function<void(TGroupPrm2 &)> &leaveEditor) {
        edit(selection, [&](TGroupPrm2 &e) {
            QComboBox *combo = list(selection);
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(combo->findData(0));
            leave(combo);
            leaveEditor(e);
        });
    };
    {
        SCOPED_TRACE("cancelled");
        ASSERT_NO_FATAL_FAILURE(qd70test::SetPumpSetting(percent));
        ValuesChanged = false;
        choosePsi([](TGroupPrm2 &e) { e.ESCCANCEL->click(); });
        qd70test::ExpectPumpSetting(percent);
        EXPECT_FALSE(ValuesChanged);
    }
    {
        SCOPED_TRACE("refused by the drive");
        // The argument makes the simulator answer requests for this register with exception 2, so
        // the write fails at the drive and not in the program's own checks.
        connect({"--model", "1102", "--version", "1190", "--exception",
                 QStringLiteral("2:%1").arg(ParameterList[std::size_t(selection)]->PRMADDR)});
        // Set after connecting, so the test starts from the percent setting whatever going online
        // did to the values.
        ASSERT_NO_FATAL_FAILURE(qd70test::SetPumpSetting(percent));
        ValuesChanged = false;
        choosePsi([](TGroupPrm2 &e) { e.WriteToDrive->click(); });
        EXPECT_TRUE(ParamWriteFailed);
        qd70test::ExpectPumpSetting(percent);
        EXPECT_FALSE(ValuesChanged);
    }
}

TEST(TemperatureConversion, BetweenUnits)
{
    // The rows use points that are easy to check: both scales meet at -40, 491.67 Rankine is the
    // freezing point of water and 80 Reaumur its boiling point. With tuNone or the unknown unit 99
    // the value comes back unchanged.
    const struct { double Value; int From; int To; double Expected; } cases[] = {
        {100, tuCelsius, tuFahrenheit, 212}, {-40, tuFahrenheit, tuCelsius, -40}, {0, tuCelsius, tuKelvin, 273.15},
        {491.67, tuRankine, tuCelsius, 0},   {80, tuReaumur, tuCelsius, 100},     {25, tuCelsius, tuCelsius, 25},
        {25, tuNone, tuCelsius, 25},         {25, tuCelsius, 99, 25},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(PrmGrp2_ConvertTemperature(c.Value, c.From, c.To), c.Expected, 1e-9) << c.Value << " " << c.From << "->" << c.To;
}

TEST_F(GroupEditor, WriteSendsExactlyTheParametersRegisters)
{
    connect();
    const int n = stoppedOnlyNumber();
    const int other = listParameter();
    ASSERT_GT(n, 0);
    const Currency before = working(n);
    const Currency typed = before == Prm_GetMaximum(ParameterList, n, ControlMode) ? before - CURRENCY_ONE
                                                                                    : before + CURRENCY_ONE;
    // The editor was filled for another parameter first: Write must not send that one.
    editor->FillControls(other, false);
    // The log already holds the traffic of going online. Remembering its length lets the check
    // below look at the entries added by this edit alone.
    const qsizetype logged = sim->settledLog().size();
    edit(n, [&](TGroupPrm2 &e) {
        // Online the buttons are the reverse of the offline case: Write is offered and Save is
        // hidden.
        EXPECT_TRUE(e.WriteToDrive->isVisible());
        EXPECT_FALSE(e.SavePrmButton->isVisible());
        type(n, typed);
        e.WriteToDrive->click();
        EXPECT_FALSE(e.isVisible());
    });
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(qd70test::SimulatorWrites(sim->log().mid(logged)),
              QStringList{simulatorWrite(n)});
    // Reads the register back over a separate connection, so the check does not depend on what the
    // program believes it sent. Both sides are register words, not scaled values.
    EXPECT_EQ(qd70test::ModbusPeer(sim->port()).read(ParameterList[n]->PRMADDR),
              Prm_GetRegisterValue(ParameterList, n, COL_WIZARD));
    EXPECT_EQ(working(n), typed);
    EXPECT_FALSE(ParamWriteFailed);
    EXPECT_TRUE(TransferDone);
    EXPECT_EQ(BusyCounter, 0);

    // A parameter that gets no row after that one: Write sends nothing at all.
    ParameterList[other]->PRM_VISIBLE = false;
    const qsizetype again = sim->settledLog().size();
    edit(other, [&](TGroupPrm2 &e) {
        EXPECT_EQ(list(other), nullptr);
        e.WriteToDrive->click();
    });
    ParameterList[other]->PRM_VISIBLE = true;
    EXPECT_TRUE(qd70test::SimulatorWrites(sim->log().mid(again)).isEmpty());
}

// The drive checks the motor current against the CT value, frame rating,
// turns and service factor: those it has go first. No built-in parameter
// plays them, so two plain parameters stand in for the first two.
TEST_F(GroupEditor, MotorCurrentIsWrittenAfterTheParametersItDependsOn)
{
    connect();
    const int fla = DependencyIndexToItem[deiMotorFla];
    ASSERT_GT(fla, 0);
    const int ct = stoppedOnlyNumber();
    // Excludes the two parameters already in use, since three different registers are needed to
    // see the order of the writes.
    const int frame = findParameter([&](const PRM_REC &rec, int n) {
        return n != ct && n != fla && rec.EDIT_TYPE == 0 && plainEditable(rec, n);
    });
    ASSERT_GT(ct, 0);
    ASSERT_GT(frame, 0);
    ASSERT_NE(ct, fla);
    // The editor finds these roles through the map, so entering the two plain parameters is enough
    // to make them prerequisites of the motor current.
    DependencyIndexToItem[deiCtValue] = ct;
    DependencyIndexToItem[deiFrameRating] = frame;
    const Currency typed = Prm_GetMinimum(ParameterList, fla, ControlMode) == working(fla)
                               ? Prm_GetMaximum(ParameterList, fla, ControlMode)
                               : Prm_GetMinimum(ParameterList, fla, ControlMode);
    const qsizetype logged = sim->settledLog().size();
    edit(fla, [&](TGroupPrm2 &e) {
        type(fla, typed);
        e.WriteToDrive->click();
    });
    // Released before the checks, so the global map is restored even when one of them fails.
    DependencyIndexToItem[deiCtValue] = -1;
    DependencyIndexToItem[deiFrameRating] = -1;
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    // Three writes result although one value was edited: the two prerequisites are sent along, and
    // the motor current comes last.
    EXPECT_EQ(qd70test::SimulatorWrites(sim->log().mid(logged)), (QStringList{simulatorWrite(ct), simulatorWrite(frame), simulatorWrite(fla)}));
    EXPECT_EQ(working(fla), typed);
}

TEST_F(GroupEditor, RefusedWriteKeepsThePreviousValue)
{
    connect();
    const int n = stoppedOnlyNumber();
    ASSERT_GT(n, 0);
    ASSERT_TRUE(qd70test::ModbusPeer(sim->port()).write(0x2501, 0x0001)); // the drive runs
    bool running = false;
    // Asks through the program's own connection, since the start command went over another one. If
    // the drive were not seen as running, the write would simply succeed and prove nothing.
    ASSERT_TRUE(Serial_IsDriveRunning(running));
    ASSERT_TRUE(running);
    const Currency before = working(n);
    const Currency typed = before == Prm_GetMaximum(ParameterList, n, ControlMode) ? before - CURRENCY_ONE
                                                                                    : before + CURRENCY_ONE;
    const qsizetype logged = sim->settledLog().size();
    edit(n, [&](TGroupPrm2 &e) {
        type(n, typed);
        e.WriteToDrive->click();
    });
    EXPECT_EQ(prompt.Texts(), QStringList{"This parameter cannot be changed during running."});
    EXPECT_TRUE(ParamWriteFailed);
    // The program itself refuses here: no write reaches the drive, unlike in the next test, where
    // the drive answers with an exception.
    EXPECT_TRUE(qd70test::SimulatorWrites(sim->log().mid(logged)).isEmpty());
    EXPECT_EQ(working(n), before);
    EXPECT_TRUE(TransferDone);
}

// The drive answers the write with an exception: the user is told which
// parameter and why, it is sent once, and the project keeps what it had.
TEST_F(GroupEditor, WriteTheDriveRefusesKeepsThePreviousValue)
{
    // Chosen before connecting, because the simulator is told at its start which register to
    // refuse.
    const int n = stoppedOnlyNumber();
    ASSERT_GT(n, 0);
    connect({"--exception", QStringLiteral("2:%1").arg(ParameterList[n]->PRMADDR)});
    const Currency before = working(n);
    const Currency typed = before == Prm_GetMaximum(ParameterList, n, ControlMode) ? before - CURRENCY_ONE
                                                                                    : before + CURRENCY_ONE;
    ValuesChanged = false;
    const qsizetype logged = sim->log().size();
    edit(n, [&](TGroupPrm2 &e) {
        type(n, typed);
        e.WriteToDrive->click();
        EXPECT_FALSE(e.isVisible());
    });
    // The reason in the message is the Modbus name of exception 2, the code given to the simulator
    // above.
    EXPECT_EQ(prompt.Texts(), QStringList{"The QD70 refused parameter " + ParameterList[n]->PARAMETER_ID + ' '
                                          + ParameterList[n]->Title
                                          + ".\rReason: Illegal data address.\rThe value was not written to the QD70."});
    EXPECT_TRUE(ParamWriteFailed);
    // One entry shows both that the write did reach the drive and that it was not repeated after
    // the exception.
    EXPECT_EQ(qd70test::SimulatorWrites(sim->log().mid(logged)), QStringList{simulatorWrite(n)});
    EXPECT_EQ(working(n), before);
    EXPECT_FALSE(ValuesChanged);
    EXPECT_TRUE(TransferDone);
    EXPECT_EQ(BusyCounter, 0);
}

// A send keeps the working values in the drive column while it runs. After
// it the drive column holds what the drive holds, read back with an
// independent Modbus master: the written parameter as the drive confirmed it
// (or marked not read where the drive neither confirmed nor refused it), every
// other parameter as it was read, a parameter never read still marked so. A
// drive column that holds no read of this drive keeps what it held.
TEST_F(GroupEditor, AfterAWriteTheDriveColumnHoldsWhatTheDriveHolds)
{
    enum class Fault { None, Refused, ReplyLost };
    struct Case
    {
        const char *name;
        Fault fault;
        bool driveRead; // the drive column holds a read of this drive
    };
    const Case cases[] = {
        {"confirmed", Fault::None, true},
        {"refused", Fault::Refused, true},
        {"its replies lost", Fault::ReplyLost, true},
        {"no read of this drive", Fault::None, false},
    };
    const int n = stoppedOnlyNumber();
    // The three parameters have separate roles: n is written, other holds different values in the
    // program and in the drive, and unread is marked as not read. They must differ, or one role
    // would disturb the checks of another.
    const int other = findParameter([n](const PRM_REC &rec, int k) {
        return k != n && rec.EDIT_TYPE == 0 && plainEditable(rec, k);
    });
    const int unread = findParameter([n, other](const PRM_REC &rec, int k) {
        return k != n && k != other && rec.EDIT_TYPE == 0 && plainEditable(rec, k);
    });
    ASSERT_GT(n, 0);
    ASSERT_GT(other, 0);
    ASSERT_GT(unread, 0);
    const auto registerOf = [](int k) { return QString::asprintf("0x%04X", ParameterList[k]->PRMADDR); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        if (setup)
            setup->Close_Communications();
        QStringList faults;
        // Here just writes are refused, so the program and the test's own master can still read
        // the register and compare it.
        if (c.fault == Fault::Refused)
            faults << "--write-exception" << "2:" + registerOf(n);
        else if (c.fault == Fault::ReplyLost)
            faults << "--lose-write-replies" << "9:" + registerOf(n);
        connect(faults);
        qd70test::ModbusPeer peer(sim->port());
        // 0 means that the drive column holds no read of a drive. Receiving all parameters sets it
        // to the address of the drive that was read, which the assertion below confirms.
        DriveColumnAddress = 0;
        if (c.driveRead) {
            ASSERT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));
            ASSERT_EQ(DriveColumnAddress, DriveAddress);
        }
        // Marked by hand after the read, so the check after the write can show that sending
        // another parameter does not clear the mark.
        ParameterList[unread]->DriveValueNotRead = true;
        // The program's value of the other parameter is not the drive's.
        const Currency drives = Prm_GetColumnValue(ParameterList, other, COL_DRIVE, false);
        // Makes the project differ from the drive. A send borrows the drive column for the working
        // values, so if they were left there, this parameter would show it.
        Prm_SetValue(ParameterList, other, ControlMode, false,
                     drives == Prm_GetMaximum(ParameterList, other, ControlMode)
                         ? Prm_GetMinimum(ParameterList, other, ControlMode)
                         : Prm_GetMaximum(ParameterList, other, ControlMode));
        ASSERT_NE(Prm_GetColumnValue(ParameterList, other, COL_DRIVE, false),
                  Prm_GetColumnValue(ParameterList, other, ControlMode, false));
        const int columnBefore = Prm_GetRegisterValue(ParameterList, n, COL_DRIVE);
        const int otherBefore = Prm_GetRegisterValue(ParameterList, other, COL_DRIVE);
        // Taken over the independent connection before the edit, as the value a refused write has
        // to leave in place.
        const int drivesBefore = peer.read(ParameterList[n]->PRMADDR);
        const Currency before = working(n);
        const Currency typed = before == Prm_GetMaximum(ParameterList, n, ControlMode) ? before - CURRENCY_ONE
                                                                                        : before + CURRENCY_ONE;
        edit(n, [&](TGroupPrm2 &e) {
            type(n, typed);
            e.WriteToDrive->click();
        });
        const int written = Prm_GetRegisterValue(ParameterList, n, COL_WIZARD);
        // If the new word equalled what the drive already held, a refused write and a confirmed
        // one would look the same.
        ASSERT_NE(written, drivesBefore);
        EXPECT_EQ(prompt.Records.isEmpty(), c.fault == Fault::None) << qPrintable(prompt.Texts().join('|'));
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, other, COL_DRIVE), otherBefore) << "the drive's, not the program's";
        EXPECT_FALSE(ParameterList[other]->DriveValueNotRead);
        EXPECT_TRUE(ParameterList[unread]->DriveValueNotRead) << "still not read";
        const PRM_REC &rec = *ParameterList[n];
        if (!c.driveRead) {
            // The column held no read, so the write must not make one entry look as if it had been
            // read; the drive itself did take the value.
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), columnBefore);
            EXPECT_EQ(peer.read(rec.PRMADDR), written);
            continue;
        }
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, other, COL_DRIVE), peer.read(ParameterList[other]->PRMADDR));
        switch (c.fault) {
        case Fault::None:
            EXPECT_FALSE(rec.DriveValueNotRead);
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), written);
            EXPECT_EQ(peer.read(rec.PRMADDR), written);
            break;
        case Fault::Refused:
            EXPECT_FALSE(rec.DriveValueNotRead);
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), drivesBefore);
            EXPECT_EQ(peer.read(rec.PRMADDR), drivesBefore);
            break;
        case Fault::ReplyLost:
            // No register value is compared in this case: without a reply the program cannot know
            // the outcome, and the mark is all it can state.
            EXPECT_TRUE(rec.DriveValueNotRead) << "the drive may or may not hold what was sent";
            break;
        }
    }
    DriveColumnAddress = 0;
}

// A value of four digits and decimals is shown whole, without thousands
// separators, and comes back from Save as it was, untouched or typed.
TEST_F(GroupEditor, FourDigitValueWithDecimalsIsNotCut)
{
    // The limits guarantee that 1234.5 is inside the range and that the maximum has at least four
    // digits before the point, which is where a thousands separator would appear.
    const int n = findParameter([](const PRM_REC &rec, int n) {
        return rec.EDIT_TYPE == 0 && Prm_GetDecimals(ParameterList, n) >= 1 && plainEditable(rec, n)
            && Prm_GetMaximum(ParameterList, n, ControlMode) >= 3600 * CURRENCY_ONE
            && Prm_GetMinimum(ParameterList, n, ControlMode) < 1234 * CURRENCY_ONE;
    });
    ASSERT_GT(n, 0);
    const int decimals = Prm_GetDecimals(ParameterList, n);
    // Multiplied before it is divided: in whole numbers 12345 / 10 would be 1234 and the half
    // would be lost.
    const Currency value = 12345 * CURRENCY_ONE / 10; // 1234.5
    // Pads to the parameter's decimals: with two of them the text is "1234.50", with one it stays
    // "1234.5". The search demanded at least one, so the count of zeros is not negative.
    const QString shown = QStringLiteral("1234.5") + QString(decimals - 1, QLatin1Char('0'));
    Prm_SetValue(ParameterList, n, ControlMode, false, value);
    ValuesChanged = false;

    edit(n, [&](TGroupPrm2 &e) {
        EXPECT_EQ(editBox(n)->text(), shown);
        e.SavePrmButton->click();
    });
    EXPECT_EQ(working(n), value);
    // Saving the same value does not count as a change. A value cut while it was shown would be
    // stored differently and raise the flag.
    EXPECT_FALSE(ValuesChanged);

    // The maximum typed whole is taken whole.
    const Currency maximum = Prm_GetMaximum(ParameterList, n, ControlMode);
    QString maximumText;
    Prm_ValueText(ParameterList, n, maximumText, maximum);
    // The formatted text may contain separators, but the box shows none, so they are removed
    // before the text is typed and compared.
    maximumText.remove(QLatin1Char(','));
    edit(n, [&](TGroupPrm2 &e) {
        editBox(n)->setFocus();
        editBox(n)->selectAll();
        // Typed key by key, because keys pass through the box's length limit while setText() can
        // skip input checks. The text is selected beforehand, so the first key replaces the old
        // value.
        QTest::keyClicks(editBox(n), maximumText);
        EXPECT_EQ(editBox(n)->text(), maximumText);
        leave(editBox(n));
        EXPECT_EQ(editBox(n)->text(), maximumText);
        e.SavePrmButton->click();
    });
    EXPECT_EQ(working(n), maximum);
}

TEST_F(GroupEditor, RefusedParametersSendNothing)
{
    connect();
    const int n = stoppedOnlyNumber();
    ASSERT_GT(n, 0);
    QPushButton sender;
    // The handler takes the parameter number from the sender's Tag property, so a bare button is
    // enough and no dialog has to be opened.
    sender.setProperty("Tag", n);
    const struct { const char *Name; std::function<void(PRM_REC &)> Make; QString Text; } cases[] = {
        {"monitor only", [](PRM_REC &r) { r.MONITOR_ONLY = true; },
         "This parameter cannot be changed through this program."},
        {"advanced", [](PRM_REC &r) { r.ADVANCED = 1; },
         "You currently do not have permission to edit/transmit parameter in the advanced parameter group.\r"
         "Check the \"Edit/View advanced parameters\" checkbox to enable this feature."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The whole record is saved and put back at the end of the pass; otherwise the
        // monitor-only mark would still be set when the advanced case runs.
        PRM_REC saved = *ParameterList[n];
        c.Make(*ParameterList[n]);
        prompt.Clear();
        const qsizetype logged = sim->settledLog().size();
        editor->TRClick(&sender);
        EXPECT_EQ(prompt.Texts(), QStringList{c.Text});
        // Stricter than looking for writes: no request of any kind may reach the drive.
        EXPECT_EQ(sim->log().mid(logged).count("request to"), 0);
        *ParameterList[n] = saved;
    }
}

} // namespace
