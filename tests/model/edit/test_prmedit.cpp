/*
 * Checks how line edits and combo boxes are bound to drive parameter records. A tag on the widget
 * picks the record, an initialising call shows its value, and attached events filter the keys and,
 * when the focus leaves, check the text, store the value and show the result again. The tests
 * drive this with real key presses and focus changes, then compare the widget text, the recorded
 * warnings and the stored value. The last part repeats number entry under several system locales
 * with different decimal marks.
 */
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/kelshared.h"
#include "model/edit/prmedit.h"
#include "model/valueaccess.h"
#include "support/driveitems.h"
#include "support/scriptedprompt.h"
#include "support/qstringprint.h"
#include "support/systemlocale.h"
#include "support/typednumbers.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

#include <gtest/gtest.h>

#include <tuple>

using qd70test::V;

namespace {

// Gives the tests a visible form with two edits, a combo box and a label. The second edit exists
// to take the focus away from the first, which is what sets off checking and storing.
class PrmEditBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.setLayout(new QVBoxLayout);
        edit = new QLineEdit(&form);
        other = new QLineEdit(&form);
        combo = new QComboBox(&form);
        units = new QLabel(&form);
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(other), static_cast<QWidget *>(combo),
                           static_cast<QWidget *>(units)})
            form.layout()->addWidget(w);
        form.show();
        // Key and focus events need a window that is really on screen. If it does not appear, this
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Members are destroyed in reverse order, so the form and its child widgets go before the
    // prompt and the records that their handlers work with.
    qd70test::DriveItemsScope items;
    qd70test::ScriptedPrompt prompt;
    QWidget form;
    // The form owns these widgets as their parent, so the fixture does not delete them.
    QLineEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    QComboBox *combo = nullptr;
    QLabel *units = nullptr;
};

TEST_F(PrmEditBinding, EditTypingFocusOutStoresValue)
{
    // The divisor of 10 gives the one decimal seen in "5.0" and in the tool tip.
    PRM_REC &rec = items.AddParameter(12, V(10), V(0), V(60), QStringLiteral("Hz"), QStringLiteral("Jog"));
    rec.StepSize = V(0.5);
    rec.Value_Index[0] = V(5);
    // The tag is the one-based place in ParameterList, so 1 means the record added first.
    Prm_SetTag(edit, 1);
    int enterCount = 0;
    // The callback runs on Enter and receives the form and the edit that had the focus.
    Prm_AttachEditEvents(ParameterList, 0, edit, true, [&](QWidget *f, QObject *s) {
        EXPECT_EQ(f, &form);
        EXPECT_EQ(s, edit);
        ++enterCount;
    }, &form);

    TPrmEdit binding;
    binding.EditBox = edit;
    binding.Units = units;
    Prm_InitializeEdit(ParameterList, 0, binding, true, iemPrmToEdit);
    EXPECT_EQ(edit->text(), "5.0");
    EXPECT_EQ(edit->toolTip(), "0.0 to 60.0 Hz");
    EXPECT_EQ(units->text(), "Hz");
    EXPECT_TRUE(edit->isEnabled());

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "1x.3"); // the letter is dropped
    EXPECT_EQ(edit->text(), "1.3");
    // Enter calls the callback but does not correct the text: 1.3 stays until the focus leaves the
    // edit.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(enterCount, 1);
    EXPECT_EQ(edit->text(), "1.3") << "Enter is not typed into the edit";

    other->setFocus(); // leaving the edit
    QApplication::processEvents();
    // With steps of 0.5, 1.3 is 2.6 steps and ends at 3 steps, which is 1.5. The corrected number
    // goes to both the edit and the record, with one warning.
    EXPECT_EQ(edit->text(), "1.5");
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_TRUE(prompt.Records[0].Text.startsWith("Parameter has to be set in increments of 0.5"));
    EXPECT_EQ(rec.Value_Index[0], V(1.5));
    EXPECT_TRUE(ValuesChanged);
}

TEST_F(PrmEditBinding, DisabledTextByKeyAndBack)
{
    PRM_REC &rec = items.AddParameter(11, V(1), V(0), V(100));
    rec.DisabledText = QStringLiteral("Off");
    // The value for Off lies outside the range of 0 to 100, so storing it must not be treated as a
    // range error.
    rec.DisabledValue = V(-1);
    rec.Value_Index[0] = V(20);
    Prm_SetTag(edit, 1);
    Prm_AttachEditEvents(ParameterList, 0, edit, false, nullptr, &form);
    Prm_InitEdit(ParameterList, 0, edit, false, iemPrmToEdit);
    edit->setFocus();
    // One key, the first letter of the disabled text, is enough to put in the whole word.
    QTest::keyClick(edit, Qt::Key_O);
    EXPECT_EQ(edit->text(), "Off");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(rec.Value_Index[0], V(-1));

    edit->setFocus();
    // End puts the cursor behind the word and clears any selection, so a plain insert would give
    // "Off7". The digit has to replace the word instead.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "7");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(rec.Value_Index[0], V(7));
}

TEST_F(PrmEditBinding, WrongNumberTypedKeepsTheValue)
{
    PRM_REC &rec = items.AddParameter(0, V(10), V(0), V(100), QString(), QStringLiteral("Gain"));
    rec.Value_Index[0] = V(12.5);
    Prm_SetTag(edit, 1);
    Prm_AttachEditEvents(ParameterList, 0, edit, false, nullptr, &form);
    Prm_InitEdit(ParameterList, 0, edit, false, iemPrmToEdit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "3-4"); // every key passes the filter, the text is no number
    EXPECT_EQ(edit->text(), "3-4");
    other->setFocus();
    QApplication::processEvents();
    // A refused text gives one warning, after which the edit shows the record's 12.5 again and
    // nothing is stored.
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Text, "\"3-4\" is not a valid number; the previous value is kept.");
    EXPECT_EQ(edit->text(), "12.5");
    EXPECT_EQ(rec.Value_Index[0], V(12.5));
}

// A real message box takes the focus from the edit while it shows: an edit
// left by Enter (the editor's accept checks it while it still has the focus)
// is left a second time with the refused text still in it.
class FocusTakingPrompt : public TPrompt
{
public:
    // Takes the place of the current prompt and remembers it for the destructor to put back. Such
    // objects must therefore be destroyed in the reverse order of their creation.
    explicit FocusTakingPrompt(QWidget *from) : m_from(from), m_previous(Prompt_Install(this)) {}
    ~FocusTakingPrompt() override { Prompt_Install(m_previous); }
    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        // The text is recorded before the focus event is sent. A box opened from within that event
        // then finds two texts and sends no further event, which ends the nesting.
        Texts << request.Text;
        if (Texts.size() == 1) { // the focus goes once, to the first box
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            // sendEvent delivers at once, so the edit's exit handling runs a second time while the
            // first call is still waiting for its answer.
            QApplication::sendEvent(m_from, &out);
        }
        return TPromptAnswer::Ok;
    }
    int Choose(const TPromptChoiceRequest &) override { return -1; }
    void Beep() override {}
    QStringList Texts;

private:
    QWidget *m_from;
    TPrompt *m_previous;
};

TEST_F(PrmEditBinding, AMessageTakingTheFocusIsShownOnce)
{
    // Replaces the fixture's prompt for the length of this test, so the warnings land in
    // boxes.Texts and not in prompt.Records.
    FocusTakingPrompt boxes(edit);
    PRM_REC &rec = items.AddParameter(0, V(10), V(0), V(100), QString(), QStringLiteral("Gain"));
    rec.Value_Index[0] = V(12.5);
    Prm_SetTag(edit, 1);
    Prm_AttachEditEvents(ParameterList, 0, edit, false, nullptr, &form);
    // One text is no number and keeps 12.5. The other is a number above the maximum and is cut to
    // 100. Both ways of correcting an entry must survive the nested exit with a single message.
    for (const auto &[typed, shown, stored] : {std::tuple<const char *, const char *, Currency>{"3-4", "12.5", V(12.5)},
                                               {"99999", "100.0", V(100)}}) {
        Prm_InitEdit(ParameterList, 0, edit, false, iemPrmToEdit);
        boxes.Texts.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // Called directly while the edit still has the focus, as when Enter accepts the editor.
        // The focus-out event follows from inside the message box.
        Prm_EditExit(ParameterList, 0, edit, false);
        EXPECT_EQ(boxes.Texts.size(), 1) << typed << ": " << qPrintable(boxes.Texts.join(" | "));
        EXPECT_EQ(edit->text(), shown) << typed;
        EXPECT_EQ(rec.Value_Index[0], stored) << typed;
    }
}

TEST_F(PrmEditBinding, PackedTextIsTypedInCapitals)
{
    items.AddParameter(24);
    // The text is longer than one record can hold, so a second record follows to take the rest.
    items.AddContinuation();
    Prm_SetTag(edit, 1);
    Prm_AttachEditEvents(ParameterList, 0, edit, false, nullptr, &form);
    Prm_InitEdit(ParameterList, 0, edit, false, iemPrmToEdit);
    edit->setFocus();
    QTest::keyClicks(edit, "ab/c");
    // Letters are raised to capitals while typing, and the slash is dropped.
    EXPECT_EQ(edit->text(), "ABC");
    other->setFocus();
    QApplication::processEvents();
    // Two characters share a value, the first in the low byte: A is 0x41 and B is 0x42, giving
    // 0x4241. C goes alone into the continuation record as 0x43.
    EXPECT_EQ(ParameterList[1]->Value_Index[0], V(0x4241));
    EXPECT_EQ(ParameterList[2]->Value_Index[0], V(0x43));
}

TEST_F(PrmEditBinding, ComboFillSelectAndStore)
{
    PRM_REC &rec = items.AddParameter(1, V(1), V(0), V(9), QString(), QStringLiteral("Run Source"));
    for (int i = 0; i < 10; ++i)
        qd70test::DriveItemsScope::AddListItem(rec, QString::asprintf("%.2d:Item", i), static_cast<std::uint16_t>(i),
                                               i != 3);
    rec.Value_Index[0] = V(4);
    Prm_SetTag(combo, 1);
    Prm_FillCombo(ParameterList, 0, combo, iemPrmToEdit);
    EXPECT_EQ(combo->count(), 9); // item 3 is not offered in this control mode
    EXPECT_EQ(combo->currentText(), "04:Item");
    EXPECT_EQ(combo->toolTip(), "04:Item");
    // Nine items are in the list, but the open box shows eight rows before it scrolls.
    EXPECT_EQ(combo->maxVisibleItems(), 8);
    EXPECT_TRUE(prompt.Records.isEmpty());

    Prm_AttachComboEvents(ParameterList, 0, combo);
    combo->setFocus();
    // With item 3 left out, 05:Item stands at position 4 of the combo box. The stored 5 therefore
    // has to come from the item's value and not from its position.
    QTest::keyClick(combo, Qt::Key_Down); // the user picks the next item
    EXPECT_EQ(combo->currentText(), "05:Item");
    EXPECT_EQ(rec.Value_Index[0], V(5));
    EXPECT_TRUE(ValuesChanged);

    combo->setCurrentIndex(combo->findText("07:Item"));
    // The selection was changed from code here and not by a key. After the refresh the record must
    // agree with it.
    Prm_RefreshCombo(ParameterList, 0, combo);
    EXPECT_EQ(rec.Value_Index[0], V(7));

    // a value that matches no enabled item: one warning, first item selected
    rec.Value_Index[0] = V(3);
    Prm_FillCombo(ParameterList, 0, combo, iemPrmToEdit);
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Text, "Parameter setting disabled: Run Source");
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(PrmEditBinding, NotApplicableShowsDash)
{
    PRM_REC &rec = items.AddParameter(1);
    qd70test::DriveItemsScope::AddListItem(rec, QStringLiteral("00:A"), 0);
    // Hides the record in control mode 0, which makes it not applicable here. The second parameter
    // is hidden the same way for the edit.
    rec.Visible_M1[0] = false;
    items.AddParameter(0).Visible_M1[0] = false;
    Prm_SetTag(combo, 1);
    Prm_SetTag(edit, 2);
    Prm_FillCombo(ParameterList, 0, combo, iemPrmToEdit);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), "-");
    EXPECT_FALSE(combo->isEnabled());
    Prm_InitEdit(ParameterList, 0, edit, true, iemPrmToEdit);
    EXPECT_EQ(edit->text(), "-");
    EXPECT_FALSE(edit->isEnabled());
    // This is the storing direction, with the dash still in the edit. The record must keep its 0
    // instead of taking a value from that text.
    Prm_InitEdit(ParameterList, 0, edit, true, iemEditToPrm);
    EXPECT_EQ(ParameterList[2]->Value_Index[0], 0) << "a parameter that does not apply is never stored";
}

TEST_F(PrmEditBinding, WrongKindOrEmptyListEndsTheProgram)
{
    // Turns the fatal end of the program into a FatalError exception and records its message, so
    // that three fatal cases can run in one test.
    qd70test::FatalCatcher fatal;
    items.AddParameter(0);
    PRM_REC &empty = items.AddParameter(1);
    // The list has an item, but it is added as disabled, so nothing is left to offer.
    qd70test::DriveItemsScope::AddListItem(empty, QStringLiteral("00:A"), 0, false);
    // Tag 1 is a plain number, which a combo box cannot show. Below, the edit gets the list
    // parameter for the opposite mismatch, and then the combo box gets the list without enabled
    // items.
    Prm_SetTag(combo, 1);
    EXPECT_THROW(Prm_FillCombo(ParameterList, 0, combo, iemPrmToEdit), FatalError);
    Prm_SetTag(edit, 2);
    EXPECT_THROW(Prm_InitEdit(ParameterList, 0, edit, false, iemPrmToEdit), FatalError);
    Prm_SetTag(combo, 2);
    EXPECT_THROW(Prm_FillCombo(ParameterList, 0, combo, iemPrmToEdit), FatalError);
    ASSERT_EQ(fatal.Requests.size(), 3);
    EXPECT_EQ(fatal.Requests[0].Text, "Combo tag number is invalid.");
    EXPECT_EQ(fatal.Requests[1].Text, "Edit tag number is invalid.");
    EXPECT_EQ(fatal.Requests[2].Text, "No enabled items in list.");
}

// ---- Under the system locale ----------------------------------------------------------------

// Run by PrmEditAcrossLocales under a set system locale, with the program's
// number format taken from it as at start.
class PrmEditUnderLocale : public PrmEditBinding
{
protected:
    void SetUp() override
    {
        // The base fixture has to build the form and its widgets first, since this override
        // replaces its SetUp.
        PrmEditBinding::SetUp();
        m_format.emplace();
    }
    void TearDown() override { m_format.reset(); }

private:
    // Optional, so that the number format is taken over in SetUp and not already when the fixture
    // is constructed.
    std::optional<qd70test::SystemNumberFormat> m_format;
};

TEST_F(PrmEditUnderLocale, TheOtherDecimalMarkIsNeverAnotherNumber)
{
    const QString decimal = QLocale::system().decimalPoint();
    // Stops the test when the system locale lacks the decimal mark named by the calling test,
    // because the cases below would then check a different locale.
    ASSERT_EQ(decimal, qd70test::HandedOver(QStringLiteral("DECIMAL"))) << "not the locale meant";
    ASSERT_EQ(QString(KelShared_DecimalMark()), decimal);
    // A time in seconds with one decimal, as the acceleration time.
    PRM_REC &rec = items.AddParameter(0, V(10), V(0), V(3600), QStringLiteral("s"), QStringLiteral("Accel Time"));
    Prm_SetTag(edit, 1);
    Prm_AttachEditEvents(ParameterList, 0, edit, false, nullptr, &form);
    const Currency kept = V(10);
    for (const qd70test::TypedNumber &c : qd70test::TypedNumbers()) {
        SCOPED_TRACE(std::string(c.Typed ? "typed " : "pasted ") + c.Text);
        prompt.Clear();
        // Each entry starts again from 10, so a value stored by the case before cannot hide a
        // wrong result.
        rec.Value_Index[0] = kept;
        Prm_InitEdit(ParameterList, 0, edit, false, iemPrmToEdit);
        qd70test::EnterNumber(edit, c);
        EXPECT_EQ(edit->text(), c.InEdit());
        other->setFocus();
        QApplication::processEvents();
        // A refused entry must leave the old value. Otherwise the number is scaled by
        // CURRENCY_ONE, and rounding takes away the floating-point error before the comparison.
        const Currency stored = c.IsRefused() ? kept : std::llround(c.Value() * CURRENCY_ONE);
        EXPECT_EQ(rec.Value_Index[0], stored);
        QString shown;
        // Asks for the text of record 1 in column 0, so the edit is compared with what the record
        // now holds and not with what was entered.
        Prm_ControlText(ParameterList, 1, 0, shown);
        EXPECT_EQ(edit->text(), shown);
        if (c.IsRefused()) {
            ASSERT_EQ(prompt.Records.size(), 1);
            EXPECT_EQ(prompt.Records[0].Text, qd70test::RefusedNumberWarning(qd70test::LocalNumberText(c.Text)));
        } else {
            EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join(u'|'));
        }
    }
    // What the edit shows of what it stored, in the locale's form.
    const auto local = qd70test::LocalNumberText;
    // D marks the place of the decimal mark, so 0D5 reads 0,5 where a comma is used. The grouping
    // in 1G234 is gone afterwards, and 12.50 is cut to the one decimal that the divisor allows.
    const struct
    {
        const char *text;
        const char *shown;
    } shownCases[] = {{"0.5", "0D5"}, {"1G234", "1234D0"}, {"12.50", "12D5"}};
    for (const auto &c : shownCases) {
        SCOPED_TRACE(c.text);
        qd70test::EnterNumber(edit, false, c.text);
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), local(c.shown));
    }
}

// What is typed is what is meant under every locale a user may run.
TEST(PrmEditAcrossLocales, TheOtherDecimalMarkIsNeverAnotherNumber)
{
    // Pairs each locale with the decimal mark it must have: dot, comma or U+066B, the Arabic
    // decimal separator, which is neither of the two.
    const struct
    {
        const char *locale;
        const char *decimal;
    } cases[] = {{"C", "."}, {"en_US.UTF-8", "."}, {"de_DE.UTF-8", ","}, {"fi_FI.UTF-8", ","}, {"da_DK.UTF-8", ","},
                   {"ar_EG.UTF-8", "\u066B"}, {"fa_IR.UTF-8", "\u066B"}};
    for (const auto &c : cases) {
        // The filter picks the tests of the locale fixture alone, and DECIMAL hands them the mark
        // they compare with the system's.
        const qd70test::LocaleRun run = qd70test::RunUnderLocale(
            c.locale, QStringLiteral("PrmEditUnderLocale.*"), {{QStringLiteral("DECIMAL"), c.decimal}});
        // A failed locale does not stop the loop, and its output is added to the message to show
        // which entry went wrong.
        EXPECT_TRUE(run.Ok) << c.locale << "\n" << qPrintable(run.Output);
    }
}

} // namespace
