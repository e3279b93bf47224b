/*
 * Tests the rules for editing drive parameters: which keys pass, how typed text becomes a stored
 * value, which parameters may be changed and what a display row shows. Prm_FilterEditKey judges
 * single keys, Prm_ExitText checks, clamps and reformats the whole text when the edit is left,
 * Prm_StoreText writes it to a column, and Prm_ControlText turns a stored value back into edit
 * text. The tests build ParameterList by hand, numbered from 1, and read the messages from a
 * scripted prompt. The number format, ValuesChanged and AdvancedMode are shared global state.
 */
#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "support/driveitems.h"
#include "support/scriptedprompt.h"

#include <gtest/gtest.h>

namespace {

using qd70test::V;

class PrmRules : public ::testing::Test
{
protected:
    qd70test::DriveItemsScope items;
    // Collects the messages the rules raise, so a test can check that none came as well as what
    // one said.
    qd70test::ScriptedPrompt prompt;
};

// ---- Key filter --------------------------------------------------------------

struct KeyCase
{
    std::uint8_t kind;
    // The text in the edit before the key. It matters for kind 11: a digit or a backspace clears
    // the edit first when it shows the disabled text.
    const char *shown;
    char16_t key;
    char16_t passed; // 0 = dropped
    bool clear;
    // The key calls up the whole disabled text, so the character itself is dropped.
    bool showDisabled;
    // Enter is reported through this flag and not as a character, which is why passed is 0 in
    // those cases.
    bool enter;
};

// Every case gets a new parameter 1 with "Off" as its disabled text. Kind 0 has that text too and
// still drops "O", so the kind decides and not the text alone. The letter U+0627 is there to show
// that digits of other scripts pass but their letters do not.
TEST_F(PrmRules, KeyFilter)
{
    const KeyCase cases[] = {
        // numbers: digits, minus, decimal point and backspace pass
        {0, "12", u'5', u'5', false, false, false},
        {0, "12", u'-', u'-', false, false, false},
        {0, "12", u'.', u'.', false, false, false},
        {0, "12", KEY_BACKSPACE, KEY_BACKSPACE, false, false, false},
        {0, "12", u'a', 0, false, false, false},
        // the decimal mark of the other convention and the digits of other
        // scripts are kept as typed: the whole text is read when it is left
        {0, "12", u',', u',', false, false, false},
        {0, "12", u'\u0665', u'\u0665', false, false, false},
        {0, "12", u'\u06F5', u'\u06F5', false, false, false},
        {0, "12", u'\u0627', 0, false, false, false},
        // no disabled value on kind 0: "O" is just dropped
        {0, "12", u'O', 0, false, false, false},
        {0, "12", KEY_ENTER, 0, false, false, true},
        // kind with a disabled value: O and F (any case) show the disabled text
        {11, "12", u'O', 0, false, true, false},
        {11, "12", u'f', 0, false, true, false},
        {11, "12", u'x', 0, false, false, false},
        // a digit typed over the disabled text clears it first
        {11, "Off", u'7', u'7', true, false, false},
        {11, "Off", KEY_BACKSPACE, KEY_BACKSPACE, true, false, false},
        {11, "Off", KEY_ENTER, 0, false, false, true},
        // packed text: capitals, digits, blank and the signs
        {24, "AB", u'a', u'A', false, false, false},
        {24, "AB", u'Z', u'Z', false, false, false},
        {24, "AB", u' ', u' ', false, false, false},
        {24, "AB", u'!', u'!', false, false, false},
        {24, "AB", u'_', u'_', false, false, false},
        {24, "AB", u'/', 0, false, false, false},
        {24, "AB", u'~', 0, false, false, false},
        {24, "AB", KEY_BACKSPACE, KEY_BACKSPACE, false, false, false},
        {24, "AB", KEY_ENTER, 0, false, false, true},
    };
    for (const KeyCase &c : cases) {
        qd70test::DriveItemsScope scope;
        PRM_REC &rec = scope.AddParameter(c.kind);
        rec.DisabledText = QStringLiteral("Off");
        const TPrmKeyAction action = Prm_FilterEditKey(ParameterList, 1, QChar(c.key), QString::fromLatin1(c.shown));
        const auto what = testing::Message() << "kind " << int(c.kind) << " key " << int(c.key);
        EXPECT_EQ(action.Key, QChar(c.passed)) << what;
        EXPECT_EQ(action.ClearText, c.clear) << what;
        EXPECT_EQ(action.ShowDisabledText, c.showDisabled) << what;
        EXPECT_EQ(action.Enter, c.enter) << what;
    }
}

TEST_F(PrmRules, KeyFilterKeepsTheMarksOfEitherConventionAndTheProgramsOwn)
{
    KelNumberFormat &format = KelShared_NumberFormat();
    // A copy, because format refers to the live settings that the rules read; they are put back
    // from it at the end.
    const KelNumberFormat saved = format;
    format.DecimalSeparator = QLatin1Char(',');
    format.ThousandSeparator = QLatin1Char('.');
    items.AddParameter(0);
    EXPECT_EQ(Prm_FilterEditKey(ParameterList, 1, QLatin1Char(','), QString()).Key, QLatin1Char(','));
    EXPECT_EQ(Prm_FilterEditKey(ParameterList, 1, QLatin1Char('.'), QString()).Key, QLatin1Char('.'));
    // With the Arabic decimal and thousands marks as the program's own pair, four marks have to
    // pass: these two as well as point and comma.
    format.DecimalSeparator = QChar(0x066B);
    format.ThousandSeparator = QChar(0x066C);
    for (const QChar key : {QChar(0x066B), QChar(0x066C), QChar(u'.'), QChar(u',')})
        EXPECT_EQ(Prm_FilterEditKey(ParameterList, 1, key, QString()).Key, key) << int(key.unicode());
    format = saved;
}

// ---- Step increments ----------------------------------------------------------

TEST_F(PrmRules, StepIncrementRoundsToNearestMultipleAndWarns)
{
    PRM_REC &rec = items.AddParameter(12, V(10), 0, V(10));
    rec.StepSize = V(0.5);
    // Counted in steps of 0.5, 1.3 is 2.6 steps and goes to 3, which is 1.5. Ties go to the even
    // count: 1.25 is 2.5 steps and gives 1.0, 1.75 is 3.5 steps and gives 2.0. Negative values
    // mirror this.
    const struct
    {
        Currency typed;
        Currency adjusted;
    } cases[] = {
        {V(1.3), V(1.5)}, {V(1.25), V(1.0)}, {V(1.75), V(2.0)}, {V(1.5), V(1.5)}, {V(-0.7), V(-0.5)}, {0, 0},
        {V(-1.25), V(-1.0)}, {V(-1.75), V(-2.0)},
    };
    for (const auto &c : cases) {
        prompt.Clear();
        EXPECT_EQ(Prm_CheckStepIncrement(ParameterList, 1, c.typed), c.adjusted) << c.typed;
        // A value that already lies on a step passes silently; the warning belongs to a changed
        // number.
        if (c.typed == c.adjusted) {
            EXPECT_TRUE(prompt.Records.isEmpty()) << c.typed;
        } else {
            ASSERT_EQ(prompt.Records.size(), 1) << c.typed;
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
            EXPECT_EQ(prompt.Records[0].Text, "Parameter has to be set in increments of 0.5, the value entered will "
                                              "be automatically adjusted.");
        }
    }
}

TEST_F(PrmRules, StepIncrementNextToTheLargestValues)
{
    // Steps of 1.0: the nearest multiple of the largest drive values lies
    // beyond them, so the neighbouring multiple inside is taken.
    items.AddParameter(12).StepSize = V(1);
    // A step of 1.0 is 10000 stored units and INT64_MAX ends in 5807. The nearest multiple would
    // be 4193 units up, past the end of the type, so the value goes down by 5807 instead.
    // INT64_MIN ends in 5808 and goes up by that much.
    EXPECT_EQ(Prm_CheckStepIncrement(ParameterList, 1, INT64_MAX), INT64_MAX - 5807);
    EXPECT_EQ(Prm_CheckStepIncrement(ParameterList, 1, INT64_MIN), INT64_MIN + 5808);
    EXPECT_EQ(Prm_CheckStepIncrement(ParameterList, 1, INT64_MAX - 5807), INT64_MAX - 5807);
}

TEST_F(PrmRules, StepSizeZeroLeavesValue)
{
    // Zero means that there is no step grid; the value comes back as typed, without a warning.
    items.AddParameter(12).StepSize = 0;
    EXPECT_EQ(Prm_CheckStepIncrement(ParameterList, 1, V(1.2345)), V(1.2345));
    EXPECT_TRUE(prompt.Records.isEmpty());
}

// ---- Clamping -------------------------------------------------------------------

TEST_F(PrmRules, ClampNumbersAndTimesOfDay)
{
    items.AddParameter(0, V(1), V(0), V(60));
    // Kind 10 holds a time of day in its digits, so 2359 is 23:59 and the last two digits run to
    // 59.
    items.AddParameter(10, V(1), V(0), V(2359));
    items.AddParameter(10, V(1), V(800), V(1700));
    // Times are brought into the day before they are compared with the limits. For item 3, 2500
    // becomes 01:00 and is raised to 08:00; comparing first would have given the maximum, 17:00.
    const struct
    {
        int item;
        Currency value;
        Currency clamped;
    } cases[] = {
        {1, V(70), V(60)},     {1, V(-5), V(0)},      {1, V(30), V(30)},   {1, V(60), V(60)},
        {2, V(2500), V(100)},  // 25:00 is the time 01:00
        {2, V(961), V(1001)},  // 09:61 carries into 10:01
        {2, V(930), V(930)},   {2, V(2359), V(2359)}, {3, V(700), V(800)}, {3, V(1800), V(1700)},
        {3, V(2500), V(800)},  // 01:00 is before the minimum 08:00
        {3, V(1230), V(1230)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Prm_ClampValue(ParameterList, c.item, 0, c.value), c.clamped) << c.item << " " << c.value;
}

// ---- Leaving an edit -------------------------------------------------------------

TEST_F(PrmRules, ExitTextNormalisesTypedNumbers)
{
    PRM_REC &stepped = items.AddParameter(12, V(10), V(0), V(10)); // 1
    stepped.StepSize = V(0.5);
    PRM_REC &disabled = items.AddParameter(11, V(1), V(0), V(60)); // 2
    disabled.DisabledText = QStringLiteral("Off");
    items.AddParameter(10, V(1), V(0), V(2359));        // 3
    items.AddParameter(0, V(100), V(-10), V(5000));     // 4
    PRM_REC &packed = items.AddParameter(24);           // 5
    // Makes parameter 5 a chain of two records with room for four characters, which "AB C" just
    // fills.
    items.AddContinuation();
    (void)packed;
    // The result is text for the edit with limits, steps and decimals already applied: "20" is cut
    // to the maximum and shown as 10.0, and "1,234.5" loses its thousand separator and gains a
    // second decimal from the divisor 100. "abc" is no number, so parameter 2 shows the value it
    // already had.
    const struct
    {
        int item;
        const char *typed;
        const char *shown;
    } cases[] = {
        {1, "1.3", "1.5"},          {1, "20", "10.0"},        {2, "Off", "Off"},
        {2, "75", "60"},            {2, "abc", "0"},          {3, "09:30", "09:30"},
        {3, "2500", "01:00"},       {4, "1,234.5", "1234.50"}, {4, "-20", "-10.00"},
        {5, "ab/c", "AB C"},
    };
    for (const auto &c : cases) {
        QString shown;
        Prm_ExitText(ParameterList, c.item, 0, QString::fromLatin1(c.typed), shown);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.item << " " << c.typed;
    }
}

// A text that does not convert sends the edit back to the value in the column, written the way the
// parameter shows it (42.5, 09:30, Off), and a warning quotes what was typed. A read-only
// parameter goes back without a warning.
TEST_F(PrmRules, ExitTextRefusesATextThatIsNoNumber)
{
    PRM_REC &speed = items.AddParameter(0, V(10), V(0), V(100));   // 1
    speed.Value_Index[0] = V(42.5);
    PRM_REC &timed = items.AddParameter(10, V(1), V(0), V(2359));  // 2
    timed.Value_Index[0] = V(930);
    PRM_REC &off = items.AddParameter(11, V(1), V(0), V(60));      // 3
    off.DisabledText = QStringLiteral("Off");
    off.DisabledValue = V(-1);
    // The stored value equals DisabledValue, so the kept value appears as "Off" and not as -1.
    off.Value_Index[0] = V(-1);
    PRM_REC &shown = items.AddParameter(0, V(1), V(0), V(100));    // 4 read-only
    shown.MONITOR_ONLY = true;
    shown.Value_Index[0] = V(7);
    // A text is taken whole or not at all: "1-2" and "1.2.3" are refused and not read up to the
    // first misplaced sign. An empty text and a lone minus are refused as well.
    const struct
    {
        int item;
        const char *typed;
        const char *kept;
        bool warned;
    } cases[] = {
        {1, "abc", "42.5", true}, {1, "", "42.5", true},   {1, "1-2", "42.5", true}, {1, "1.2.3", "42.5", true},
        {1, "-", "42.5", true},   {2, "9:3x", "09:30", true}, {3, "O", "Off", true},  {4, "x", "7", false},
    };
    for (const auto &c : cases) {
        // Records add up over calls, so without this the size check below would count messages of
        // earlier cases.
        prompt.Clear();
        QString text;
        Prm_ExitText(ParameterList, c.item, 0, QString::fromLatin1(c.typed), text);
        EXPECT_EQ(text, QString::fromLatin1(c.kept)) << c.typed;
        if (!c.warned) {
            EXPECT_TRUE(prompt.Records.isEmpty()) << c.typed;
            continue;
        }
        ASSERT_EQ(prompt.Records.size(), 1) << c.typed;
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        EXPECT_EQ(prompt.Records[0].Text,
                  "\"" + QString::fromLatin1(c.typed) + "\" is not a valid number; the previous value is kept.");
    }
    // Storing the kept text afterwards changes nothing.
    QString text;
    Prm_ExitText(ParameterList, 1, 0, QStringLiteral("1-2"), text);
    Prm_StoreText(ParameterList, 1, 0, text);
    EXPECT_EQ(speed.Value_Index[0], V(42.5));
}

// A number outside the limits is clamped and reported as information, while a text that is no
// number brings a warning. The message quotes the typed text unchanged and gives limits, unit and
// stored value in the parameter's own format. A value equal to a limit counts as inside.
TEST_F(PrmRules, ExitTextSaysWhatWasStoredForAValueOutsideTheRange)
{
    items.AddParameter(0, V(10), V(0), V(360), QStringLiteral("s")); // 1
    PRM_REC &shown = items.AddParameter(0, V(1), V(0), V(100));      // 2 read-only
    // Here 500 is cut to 100 as well, but no message follows.
    shown.MONITOR_ONLY = true;
    const struct
    {
        int item;
        const char *typed;
        const char *stored;
        const char *message; // empty: none
    } cases[] = {
        {1, "99999", "360.0", "99999 is outside the range 0.0 to 360.0 s: 360.0 s was stored."},
        {1, "-5", "0.0", "-5 is outside the range 0.0 to 360.0 s: 0.0 s was stored."},
        {1, "12.5", "12.5", ""},
        {1, "360", "360.0", ""},
        {2, "500", "100", ""},
    };
    for (const auto &c : cases) {
        prompt.Clear();
        QString text;
        Prm_ExitText(ParameterList, c.item, 0, QString::fromLatin1(c.typed), text);
        EXPECT_EQ(text, QString::fromLatin1(c.stored)) << c.typed;
        if (*c.message == 0) {
            EXPECT_TRUE(prompt.Records.isEmpty()) << c.typed;
            continue;
        }
        ASSERT_EQ(prompt.Records.size(), 1) << c.typed;
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
        EXPECT_EQ(prompt.Records[0].Text, QString::fromLatin1(c.message));
    }
}

// Reading, showing and storing have to agree on the separators: the text from Prm_ExitText goes
// straight into Prm_StoreText under the same format and must give the expected number.
TEST_F(PrmRules, EditTextsInACommaLocale)
{
    KelNumberFormat &format = KelShared_NumberFormat();
    const KelNumberFormat saved = format;
    PRM_REC &speed = items.AddParameter(0, V(100), V(0), V(5000), QStringLiteral("Hz")); // 1
    PRM_REC &stepped = items.AddParameter(12, V(10), V(0), V(10));                         // 2
    stepped.StepSize = V(0.5);
    PRM_REC &off = items.AddParameter(11, V(10), V(0), V(60), QStringLiteral("Hz"));       // 3
    off.DisabledText = QStringLiteral("Off");
    // The shown text is what gets stored, so "0,125" becomes 0,13 at two decimals and the column
    // holds 0.13, not 0.125. In the last case 2.25 is 4.5 steps of 0.5, a tie that goes to the
    // even count and gives 2.0.
    const struct
    {
        QChar decimal, thousand; // as the program holds them
        int item;
        const char *typed;
        const char *shown;
        Currency stored;
    } cases[] = {
        {',', '.', 1, "1.234,5", "1234,50", V(1234.5)},
        {',', '.', 1, "0,125", "0,13", V(0.13)},
        {',', '.', 2, "1,3", "1,5", V(1.5)},
        {'.', ',', 1, "1,234.5", "1234.50", V(1234.5)},
        // equal separators: "." is the decimal point and "," the thousand separator
        {',', ',', 1, "1,234.5", "1234.50", V(1234.5)},
        {'.', '.', 2, "2.25", "2.0", V(2.0)},
    };
    for (const auto &c : cases) {
        format.DecimalSeparator = c.decimal;
        format.ThousandSeparator = c.thousand;
        prompt.Clear();
        QString shown;
        Prm_ExitText(ParameterList, c.item, 0, QString::fromLatin1(c.typed), shown);
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.typed;
        Prm_StoreText(ParameterList, c.item, 0, shown);
        EXPECT_EQ(Prm_GetValue(ParameterList, c.item, 0, false), c.stored) << c.typed;
    }
    // The last case left both marks as points. Messages and hints have to follow the decimal mark
    // as well, hence "0,5" and "0,0 to 60,0" below.
    format.DecimalSeparator = QLatin1Char(',');
    format.ThousandSeparator = QLatin1Char('.');
    prompt.Clear();
    QString shown;
    Prm_ExitText(ParameterList, 2, 0, QStringLiteral("1,3"), shown);
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Text, "Parameter has to be set in increments of 0,5, the value entered will be "
                                      "automatically adjusted.");
    QString hint;
    Prm_HintText(ParameterList, 3, 0, hint);
    EXPECT_EQ(hint, "0,0 to 60,0 Hz or Off");
    (void)speed;
    format = saved;
}

// ---- Hint -------------------------------------------------------------------------

TEST_F(PrmRules, HintText)
{
    // The hint is put together from the limits, the unit and the disabled text, and parts that are
    // empty are left out. The divisor sets the decimals: 10 gives "0.0 to 60.0", 1 gives "0 to
    // 100".
    PRM_REC &withOff = items.AddParameter(11, V(10), V(0), V(60), QStringLiteral("Hz"));
    withOff.DisabledText = QStringLiteral("Off");
    items.AddParameter(0, V(1), V(0), V(100));
    // Packed text has no numeric range to tell about, so its hint is empty.
    items.AddParameter(24);
    QString hint;
    Prm_HintText(ParameterList, 1, 0, hint);
    EXPECT_EQ(hint, "0.0 to 60.0 Hz or Off");
    Prm_HintText(ParameterList, 2, 0, hint);
    EXPECT_EQ(hint, "0 to 100");
    Prm_HintText(ParameterList, 3, 0, hint);
    EXPECT_TRUE(hint.isEmpty());
}

// ---- Packed text ------------------------------------------------------------------

TEST_F(PrmRules, PackedTextNormalising)
{
    // A single record holds two characters, yet 15 of the 18 typed below come through: normalising
    // cuts at 15 whatever the chain can hold, and fitting the text to the registers happens in
    // Prm_StoreText.
    items.AddParameter(24);
    // A sign that cannot be packed turns into a blank, so the characters after it keep their
    // places; the key filter drops such a key instead. The doubled backslash is one character in
    // the string.
    const struct
    {
        const char *typed;
        const char *normal;
    } cases[] = {
        {"abc", "ABC"},
        {"pump-1 (main)", "PUMP-1 (MAIN)"},
        {"a/b\\c~d", "A B C D"},
        {"0123456789abcdefgh", "0123456789ABCDE"},
        {"", ""},
    };
    for (const auto &c : cases) {
        QString out;
        Prm_NormalizePackedText(ParameterList, 1, QString::fromLatin1(c.typed), out);
        EXPECT_EQ(out, QString::fromLatin1(c.normal)) << c.typed;
    }
}

// Each register takes two characters, the first in the low byte. A is 0x41 and B is 0x42, so "AB"
// is stored as 0x4241, and the single C leaves the high byte of the second register at 0.
TEST_F(PrmRules, PackedTextRoundTripOverTheChain)
{
    items.AddParameter(24);
    items.AddContinuation(); // chain of two records: four characters
    Prm_StoreText(ParameterList, 1, 0, QStringLiteral("ABC"));
    EXPECT_EQ(ParameterList[1]->Value_Index[0], V(0x4241));
    EXPECT_EQ(ParameterList[2]->Value_Index[0], V(0x0043));
    EXPECT_TRUE(ValuesChanged);
    QString back;
    Prm_GetPackedText(ParameterList, 1, 0, back);
    EXPECT_EQ(back, "ABC");

    const char *texts[] = {"", "A", "AB", "WXYZ", "TOOLONG"};
    const char *expected[] = {"", "A", "AB", "WXYZ", "TOOL"};
    // All texts go into the same chain one after another, so the empty text after "ABC" also shows
    // that old characters are wiped. "TOOLONG" is cut to the four characters that two registers
    // hold.
    for (int i = 0; i < 5; ++i) {
        Prm_StoreText(ParameterList, 1, 0, QString::fromLatin1(texts[i]));
        Prm_GetPackedText(ParameterList, 1, 0, back);
        EXPECT_EQ(back, QString::fromLatin1(expected[i])) << texts[i];
    }
}

// ---- Storing -------------------------------------------------------------------------

TEST_F(PrmRules, StoreTextByKind)
{
    items.AddParameter(0, V(10), V(0), V(100)); // 1
    PRM_REC &off = items.AddParameter(11);      // 2
    off.DisabledText = QStringLiteral("Off");
    off.DisabledValue = V(-1);
    items.AddParameter(10, V(1), V(0), V(2359)); // 3
    items.AddParameter(25, V(1), V(0), V(65535)); // 4, 5
    items.AddContinuation();

    Prm_StoreText(ParameterList, 1, 0, QStringLiteral("12.5"));
    EXPECT_EQ(Prm_GetValue(ParameterList, 1, 0, false), V(12.5));
    EXPECT_TRUE(ValuesChanged);
    Prm_StoreText(ParameterList, 1, 0, QStringLiteral("not a number"));
    EXPECT_EQ(Prm_GetValue(ParameterList, 1, 0, false), V(12.5)) << "a text that does not convert changes nothing";

    // Starts from another value, so that the -1 below can only come from storing "Off".
    ParameterList[2]->Value_Index[0] = V(5);
    Prm_StoreText(ParameterList, 2, 0, QStringLiteral("Off"));
    EXPECT_EQ(ParameterList[2]->Value_Index[0], V(-1));

    // The edit shows a colon, the column holds the plain digits 930.
    Prm_StoreText(ParameterList, 3, 0, QStringLiteral("09:30"));
    EXPECT_EQ(Prm_GetValue(ParameterList, 3, 0, false), V(930));

    // a whole number over two registers, as the edit shows it (with thousand separators)
    Prm_StoreText(ParameterList, 4, 0, QStringLiteral("70,000"));
    // 70000 = 1 * 65536 + 4464: the low word goes into parameter 4, the high word into its
    // continuation.
    EXPECT_EQ(ParameterList[4]->Value_Index[0], V(70000 - 65536));
    EXPECT_EQ(ParameterList[5]->Value_Index[0], V(1));
    EXPECT_EQ(Prm_GetValue(ParameterList, 4, 0, false), V(70000));

    // the wizard column never marks the project as changed
    ValuesChanged = false;
    Prm_StoreText(ParameterList, 1, COL_WIZARD, QStringLiteral("3"));
    EXPECT_EQ(ParameterList[1]->Value_Index[COL_WIZARD], V(3));
    EXPECT_FALSE(ValuesChanged);
}

TEST_F(PrmRules, ControlTextShowsDisabledPackedOrNumber)
{
    PRM_REC &off = items.AddParameter(11, V(10), V(0), V(60));
    off.DisabledText = QStringLiteral("Off");
    off.DisabledValue = V(-1);
    // Equal to DisabledValue, so the edit starts with "Off" instead of "-1.0".
    off.Value_Index[0] = V(-1);
    items.AddParameter(0, V(10), V(0), V(100)).Value_Index[0] = V(42.5);
    QString text;
    Prm_ControlText(ParameterList, 1, 0, text);
    EXPECT_EQ(text, "Off");
    Prm_ControlText(ParameterList, 2, 0, text);
    EXPECT_EQ(text, "42.5");
    // No thousands separators in an edit: none can be typed, and the box is
    // as wide as the longest value it takes.
    items.AddParameter(0, V(10), V(-1000), V(3600)).Value_Index[0] = V(1234.5);
    Prm_ControlText(ParameterList, 3, 0, text);
    EXPECT_EQ(text, "1234.5");
    EXPECT_EQ(Prm_EditTextLimit(ParameterList, 3, 0, 6), 7); // -1000.0
    // The longest limit here, 100.0, has 5 characters, so the 6 passed in wins: the last argument
    // is a lower bound for the result.
    EXPECT_EQ(Prm_EditTextLimit(ParameterList, 2, 0, 6), 6);
    Prm_ExitText(ParameterList, 3, 0, QStringLiteral("3600"), text);
    EXPECT_EQ(text, "3600.0");
}

// ---- Applicability ---------------------------------------------------------------------

TEST_F(PrmRules, ApplicabilityByVersionLevelAndMode)
{
    items.AddParameter(0);                              // 1 plain
    items.AddParameter(0).FLASHNO_INDEX.reset();        // 2 not in this software version
    items.AddParameter(0).PRM_VISIBLE = false;          // 3 hidden
    items.AddParameter(0).ADVANCED = 1;                 // 4 advanced level
    items.AddParameter(0).Visible_M1[0] = false;        // 5 not in control mode 0
    items.AddParameter(0).MONITOR_ONLY = true;          // 6 read-only
    PRM_REC &ct = items.AddParameter(0);                // 7 current transformer, not in mode 0
    ct.Visible_M1[0] = false;
    // Apart from this role, parameter 7 is set up like parameter 5. Level 1 tells them apart: it
    // admits the current transformer and refuses the other one.
    DependencyIndexToItem[deiCtValue] = 7;

    // Level 0 admits advanced parameters and those outside the control mode, level 2 refuses both.
    // Hidden parameters and those not in the software version are refused even at level 0.
    // Read-only means applicable but not editable. Numbers 0 and 8 lie outside the list of seven
    // and give false.
    const struct
    {
        int item;
        int level;
        bool applicable;
        bool editable;
    } cases[] = {
        {1, 2, true, true},   {1, 0, true, true},   {2, 0, false, false}, {2, 2, false, false},
        {3, 0, false, false}, {4, 2, false, false}, {4, 0, true, true},   {5, 2, false, false},
        {5, 0, true, true},   {6, 2, true, false},  {7, 2, false, false}, {7, 1, true, true},
        {5, 1, false, false}, {0, 0, false, false}, {8, 0, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Prm_IsApplicable(ParameterList, c.item, 0, c.level), c.applicable) << c.item << "/" << c.level;
        EXPECT_EQ(Prm_IsEditable(ParameterList, c.item, 0, c.level), c.editable) << c.item << "/" << c.level;
    }
    // Lifts the restriction that refused parameter 4 at level 2 in the table above.
    AdvancedMode = true;
    EXPECT_TRUE(Prm_IsApplicable(ParameterList, 4, 0, 2));
    // columns outside the control modes use the control mode in use
    EXPECT_FALSE(Prm_IsApplicable(ParameterList, 5, COL_WIZARD, 2));
}

// ---- Display row ---------------------------------------------------------------------------

TEST_F(PrmRules, DisplayRowOfListParameter)
{
    PRM_REC &rec = items.AddParameter(1, V(1), V(1), V(3), QString(), QStringLiteral("Run Source"));
    rec.PARAMETER_ID = QStringLiteral("00-02");
    rec.PRMADDR = 1024;
    qd70test::DriveItemsScope::AddListItem(rec, QStringLiteral("00:Keypad"), 0); // outside the range
    qd70test::DriveItemsScope::AddListItem(rec, QStringLiteral("01:Terminal"), 1);
    qd70test::DriveItemsScope::AddListItem(rec, QStringLiteral("02:Bus"), 2);
    // The two columns hold different values, so each row below shows which column its source
    // reads.
    rec.Value_Index[0] = V(2);
    rec.Value_Index[COL_DRIVE] = V(1);

    parameter_info row;
    Prm_GetDisplayInfo(rec, pdsWorking, row, 0);
    EXPECT_EQ(row.Prm_Number, "00-02");
    EXPECT_EQ(row.Prm_Title, "Run Source");
    // The same address twice, in decimal and as four hexadecimal digits.
    EXPECT_EQ(row.Prm_Addr, "1024 (0400h)");
    // 1 stands for a parameter that is visible and can be changed; the next display test gets 2
    // for a read-only one and 0 for a hidden one.
    EXPECT_EQ(row.Prm_Display, 1);
    EXPECT_EQ(row.Prm_Value, "2");
    EXPECT_EQ(row.Prm_Actual_Value, "2");
    EXPECT_EQ(row.Prm_Info, "02:Bus");
    // Item 00 has the value 0, below the minimum of 1, so 02:Bus is at position 1 and not 2. Code
    // that uses this index has to leave out the same items.
    EXPECT_EQ(row.Prm_Select_Index, 1); // counted among the items in range
    EXPECT_EQ(row.strMinValue, "1");
    EXPECT_EQ(row.strMaxValue, "3");
    // Number, title, value and unit, each followed by a blank; the empty unit is the reason for
    // two blanks at the end.
    EXPECT_EQ(row.Prm_Search_Str, "00-02 Run Source 2  ");

    Prm_GetDisplayInfo(rec, pdsDrive, row, 0);
    EXPECT_EQ(row.Prm_Info, "01:Terminal");
    EXPECT_EQ(row.Prm_Select_Index, 0);
    // For this source the value is the last argument and not a column. No item has the value 7, so
    // the row has a number but no list text.
    Prm_GetDisplayInfo(rec, pdsOutside, row, V(7));
    EXPECT_EQ(row.Prm_Value, "7");
    EXPECT_TRUE(row.Prm_Info.isEmpty());
    Prm_GetDisplayInfo(rec, pdsNone, row, 0);
    EXPECT_TRUE(row.Prm_Value.isEmpty());
    Prm_GetDisplayInfo(rec, 6, row, 0);
    EXPECT_EQ(row.Prm_Value, "0");
}

// A drive value the last read could not get shows as not read, without unit
// or list text, until a value is stored into the drive column.
TEST_F(PrmRules, DriveValueNotRead)
{
    PRM_REC &rec = items.AddParameter(1, V(1), V(0), V(3), QStringLiteral("Hz"), QStringLiteral("Run Source"));
    qd70test::DriveItemsScope::AddListItem(rec, QStringLiteral("01:Terminal"), 1);
    rec.Value_Index[ControlMode] = V(2);
    rec.Value_Index[COL_DRIVE] = V(1);
    // The old value 1 stays in the drive column; the flag alone hides it, and only from the drive
    // row, as the working row below still shows its 2.
    rec.DriveValueNotRead = true;

    parameter_info row;
    Prm_GetDisplayInfo(rec, pdsDrive, row, 0);
    EXPECT_EQ(row.Prm_Value, "Not read");
    EXPECT_TRUE(row.Prm_Unit_wSp.isEmpty());
    EXPECT_TRUE(row.Prm_Info.isEmpty());
    Prm_GetDisplayInfo(rec, pdsWorking, row, 0);
    EXPECT_EQ(row.Prm_Value, "2");

    // The same value stored again is a value of the column all the same.
    Prm_SetColumnValue(ParameterList, rec.Num, COL_DRIVE, false, V(1));
    // The flag goes although the column held 1 before, so a store must not be skipped because the
    // number is unchanged.
    EXPECT_FALSE(rec.DriveValueNotRead);
    Prm_GetDisplayInfo(rec, pdsDrive, row, 0);
    EXPECT_EQ(row.Prm_Value, "1");
    EXPECT_EQ(row.Prm_Info, "01:Terminal");
}

TEST_F(PrmRules, DisplayRowOfNumbersAndFields)
{
    PRM_REC &speed = items.AddParameter(0, V(100), V(0), V(400), QStringLiteral("Hz"), QStringLiteral("Speed"));
    speed.PARAMETER_ID = QStringLiteral("01-05");
    speed.PRMADDR = 0x1A2B;
    speed.MONITOR_ONLY = true;
    // Lies above the maximum of 400 on purpose: a display row shows the column as it is and does
    // not clamp it.
    speed.Value_Index[COL_DEFAULT] = V(1234.5);
    PRM_REC &fields = items.AddParameter(14, V(1), V(0), V(32767));
    // 1, 2, 3, 4 and 7 are packed into groups of three bits, 5351 as a plain number. Kind 14 shows
    // one digit per group, so the row reads 12347. The maximum of 32767 is five groups of 7.
    fields.Value_Index[COL_WIZARD] = V((1 << 12) | (2 << 9) | (3 << 6) | (4 << 3) | 7);
    fields.PRM_VISIBLE = false;

    parameter_info row;
    Prm_GetDisplayInfo(speed, pdsDefault, row, 0);
    EXPECT_EQ(row.Prm_Addr, "6699 (1A2Bh)");
    EXPECT_EQ(row.Prm_Display, 2);
    // The divisor 100 gives both the two decimals here and the multiplier below.
    EXPECT_EQ(row.Number_of_Digits, 2);
    EXPECT_DOUBLE_EQ(row.Prm_Multiplier, 100.0);
    EXPECT_EQ(row.Prm_Value, "1234.50");
    EXPECT_DOUBLE_EQ(row.PrmRealActualValue, 1234.5);
    EXPECT_EQ(row.strMaxValue, "400.00");
    EXPECT_EQ(row.Prm_Unit, "Hz");
    // Carries its own leading blank, so it can follow a value directly; without a unit it is
    // empty, blank included, as the last check shows.
    EXPECT_EQ(row.Prm_Unit_wSp, " Hz");
    EXPECT_EQ(row.Prm_Search_Str, "01-05 Speed 1234.50 Hz ");

    Prm_GetDisplayInfo(fields, pdsWizard, row, 0);
    EXPECT_EQ(row.Prm_Display, 0);
    EXPECT_EQ(row.Prm_Value, "12347");
    EXPECT_TRUE(row.Prm_Unit_wSp.isEmpty());
}

} // namespace
