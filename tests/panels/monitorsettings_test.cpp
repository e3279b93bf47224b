// The signal-scaling dialog and the stored manual full scales.
#include "panels/monitorsettings.h"

#include "model/kelshared.h"
#include "model/reg.h"
#include "panels/monitormeters.h"
#include "platform/registrystore.h"
#include "support/qstringprint.h"
#include "support/scriptedprompt.h"
#include "support/typednumbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Used to look at the stored values directly, past the code that reads and writes them.
const QString ScaleKey = QStringLiteral("SOFTWARE\\KOVA\\QD70\\SCL\\SETTINGS\\SCALE");

// Manual scales, the registry key and the number format outlive a test, so each one starts without
// stored scales, with all full scales at 100.0 and with meter 1 selected.
class SignalScalingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = KelShared_NumberFormat();
        // Creating a TScale reads the stored scales, so values left by an earlier test would
        // otherwise come back.
        TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SCL"));
        ManualScale.fill(100 * CURRENCY_ONE);
        ManualScaleActive.fill(false);
        ScaleMeter = 1;
    }
    void TearDown() override
    {
        // The format must be restored before SetUp is called, because SetUp takes the current
        // format as the one to save. The other way round, a test's comma format would be kept as
        // the original.
        KelShared_NumberFormat() = saved;
        SetUp();
        KelShared_NumberFormat() = saved;
    }
    void comma()
    {
        KelShared_NumberFormat().DecimalSeparator = QLatin1Char(',');
        KelShared_NumberFormat().ThousandSeparator = QLatin1Char('.');
    }
    KelNumberFormat saved;
};

// On leaving, a value above 2000 becomes 2,000.00 and one that rounds to 0.00 becomes 1.00, while
// 0.005 rounds to 0.01 and stays. Enter only formats: "2500" gives 2,500.00. An empty entry counts
// as 0 and is not refused.
TEST_F(SignalScalingTest, FieldLimitsOnLeavingButNotOnEnter)
{
    KelShared_NumberFormat().DecimalSeparator = QLatin1Char('.');
    KelShared_NumberFormat().ThousandSeparator = QLatin1Char(',');
    struct Case
    {
        const char *typed, *left, *entered; // left and entered null: refused, the previous text kept
    };
    const Case cases[] = {
        {"2500", "2,000.00", "2,500.00"}, {"0", "1.00", "0.00"},       {"50", "50.00", "50.00"},
        {"12.345", "12.35", "12.35"},     {"abc", nullptr, nullptr},    {"", "1.00", "0.00"},
        {"2000", "2,000.00", "2,000.00"}, {"0.004", "1.00", "0.00"}, {"0.005", "0.01", "0.01"},
    };
    qd70test::ScriptedPrompt prompt;
    TScale dialog;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        for (const bool enter : {false, true}) {
            prompt.Clear();
            // One dialog serves all rows, so the text to fall back on is the result of the step
            // before: "abc" comes after "12.345" and leaves 12.35 standing.
            const QString before = dialog.MaxL->text();
            dialog.MaxL->setText(QString::fromLatin1(c.typed));
            if (enter)
                dialog.MaxLEnter();
            else
                EXPECT_EQ(dialog.MaxLExit(), c.left != nullptr);
            const char *shown = enter ? c.entered : c.left;
            EXPECT_EQ(dialog.MaxL->text(), shown != nullptr ? QString::fromLatin1(shown) : before) << enter;
            // A refusal gives exactly one warning; a corrected value gives none.
            EXPECT_EQ(prompt.Texts().size(), shown != nullptr ? 0 : 1) << enter;
        }
    }
    EXPECT_TRUE(Scale_KeyAllowed(QLatin1Char('7')));
    EXPECT_TRUE(Scale_KeyAllowed(QLatin1Char('.')));
    // The backspace character, without which typed text could not be deleted.
    EXPECT_TRUE(Scale_KeyAllowed(QChar(8)));
    EXPECT_FALSE(Scale_KeyAllowed(QLatin1Char('-'))) << "no sign can be typed";
    EXPECT_TRUE(Scale_KeyAllowed(QLatin1Char(','))) << "either mark is kept; the whole text is read on leaving";
    EXPECT_FALSE(Scale_KeyAllowed(QLatin1Char('a')));
}

TEST_F(SignalScalingTest, AcceptStoresALanguageNeutralNumberThatReadsBackInAnyLocale)
{
    comma();
    TScale dialog;
    // Set before FormShow, which takes the title and the shown scale from the selected meter.
    ScaleMeter = 2;
    dialog.FormShow();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Monitor Signal 2 Scaling"));
    EXPECT_EQ(dialog.MaxL->text(), QStringLiteral("100,00"));
    dialog.MaxL->setText(QStringLiteral("50,5"));
    dialog.CB1->setChecked(true);
    dialog.BitBtn1Click();
    // 50.5 in ten-thousandths. The registry text has a decimal point although the entry was typed
    // with a comma.
    EXPECT_EQ(ManualScale[2], 505000);
    EXPECT_TRUE(ManualScaleActive[2]);
    EXPECT_EQ(TRegistryStore::Instance().ReadString(TRegistryRoot::CurrentUser, ScaleKey, "MSCALE2").value_or(""),
              QStringLiteral("50.50"));

    // The next start reads it back; manual scaling itself is off again.
    ManualScale.fill(0);
    ManualScaleActive.fill(false);
    // Creating the dialog is enough to load the scales: entry 2 comes back from the registry and
    // entry 1, never stored, goes from 0 to 100.0.
    TScale restarted;
    EXPECT_EQ(ManualScale[2], 505000);
    EXPECT_EQ(ManualScale[1], 100 * CURRENCY_ONE) << "missing values read as 100.0";
    EXPECT_FALSE(ManualScaleActive[2]);
}

TEST_F(SignalScalingTest, StoredScalesOfEveryFormRead)
{
    auto &store = TRegistryStore::Instance();
    store.WriteString(TRegistryRoot::CurrentUser, ScaleKey, "MSCALE1", "50,00"); // written by a comma locale
    store.WriteString(TRegistryRoot::CurrentUser, ScaleKey, "MSCALE2", "75.25");
    store.WriteString(TRegistryRoot::CurrentUser, ScaleKey, "MSCALE3", "rubbish");
    // Blanks around the number are ignored, so this reads as 1500, or 15000000 in ten-thousandths.
    store.WriteString(TRegistryRoot::CurrentUser, ScaleKey, "MSCALE6", " 1500 ");
    TReg reg;
    // Path and section have to be set before reading; together they lead to the key written to
    // above.
    reg.SetPath(QString::fromLatin1(ScaleSettings_Path));
    reg.SetSection(QString::fromLatin1(ScaleSettings_Section));
    Scale_ReadManualScales(reg);
    EXPECT_EQ(ManualScale[1], 500000);
    EXPECT_EQ(ManualScale[2], 752500);
    EXPECT_EQ(ManualScale[3], 1000000) << "not a number: the default, never a full scale of 0";
    EXPECT_EQ(ManualScale[4], 1000000);
    EXPECT_EQ(ManualScale[6], 15000000);
}

TEST_F(SignalScalingTest, TypedKeysAreFilteredAndLeavingCorrects)
{
    KelShared_NumberFormat().DecimalSeparator = QLatin1Char('.');
    KelShared_NumberFormat().ThousandSeparator = QLatin1Char(',');
    TScale dialog;
    dialog.show();
    dialog.MaxL->clear();
    dialog.MaxL->setFocus();
    // The comma, the decimal mark of the other convention, is kept as typed;
    // the whole text reads as 2500.5.
    QTest::keyClicks(dialog.MaxL, QStringLiteral("-2a500,5"));
    EXPECT_EQ(dialog.MaxL->text(), QStringLiteral("2500,5"));
    QTest::keyClick(dialog.MaxL, Qt::Key_Return);
    EXPECT_EQ(dialog.MaxL->text(), QStringLiteral("2,500.50")) << "Enter: no range correction";
    // Sent straight to the entry, so the correction on leaving is tested without moving the focus
    // to another widget.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dialog.MaxL, &leave);
    EXPECT_EQ(dialog.MaxL->text(), QStringLiteral("2,000.00"));
    dialog.BitBtn2Click();
    EXPECT_EQ(ManualScale[1], 100 * CURRENCY_ONE) << "Cancel changes nothing";
}

// ---- Under the system locale ----------------------------------------------------------------

// Run by NumberEntriesAcrossLocales under a set system locale, with the
// program's number format taken from it as at start.
using ScaleUnderLocale = qd70test::UnderSystemNumberFormat<SignalScalingTest>;

// Each number is entered twice, once finished by leaving the entry and once by Enter, and then
// accepted. The text, the warnings and the stored scale must all agree with the same value or the
// same refusal.
TEST_F(ScaleUnderLocale, TheOtherDecimalMarkIsNeverAnotherNumber)
{
    qd70test::ScriptedPrompt prompt;
    TScale dialog;
    const Currency kept = 100 * CURRENCY_ONE;
    for (const bool enter : {false, true}) {
        for (const qd70test::TypedNumber &c : qd70test::TypedNumbers()) {
            SCOPED_TRACE(std::string(enter ? "Enter after " : "left after ") + (c.Typed ? "typed " : "pasted ") + c.Text);
            prompt.Clear();
            // The Accept of the round before stored its own number, and a refused entry must fall
            // back to a known one.
            ManualScale[1] = kept;
            dialog.show(); // Accept closed it
            // Only the active window has a focus widget, so moving the focus to CB1 would
            // otherwise not count as leaving the entry.
            QApplication::setActiveWindow(&dialog);
            qd70test::EnterNumber(dialog.MaxL, c);
            EXPECT_EQ(dialog.MaxL->text(), c.InEdit());
            if (enter)
                QTest::keyClick(dialog.MaxL, Qt::Key_Return);
            else
                dialog.CB1->setFocus();
            // A refused text leaves the old 100.0; any other is rounded to whole ten-thousandths.
            const Currency value = c.IsRefused() ? kept : std::llround(c.Value() * CURRENCY_ONE);
            // Leaving the entry (for the button too) limits it to 2000.
            const Currency corrected = std::min(value, 2000 * CURRENCY_ONE);
            // After Enter the full value is still shown, so 2500 stays 2500 here, yet the stored
            // scale below is 2000 either way.
            EXPECT_EQ(dialog.MaxL->text(), KelShared_FormatCurrency(0, 2, false, enter ? value : corrected));
            EXPECT_EQ(prompt.Texts(), c.IsRefused() ? QStringList{qd70test::RefusedNumberWarning(
                                                          qd70test::LocalNumberText(c.Text))}
                                                    : QStringList{});
            dialog.BitBtn1Click();
            EXPECT_EQ(ManualScale[1], corrected);
        }
    }
}

// What is typed is what is meant under every locale a user may run.
TEST(NumberEntriesAcrossLocales, TheFullScaleIsNeverAnotherNumber)
{
    // The filter finds the tests by the name of the ScaleUnderLocale alias, so renaming the alias
    // means changing this text too.
    qd70test::ExpectPassesUnderLocales(QStringLiteral("ScaleUnderLocale.*"));
}

} // namespace
