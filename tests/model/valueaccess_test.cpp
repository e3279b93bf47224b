/*
 * Checks how parameter values travel between scaled numbers, 16-bit register words and texts, and
 * how limits, units and pump rescaling follow the items assigned to roles. The functions work on
 * shared global state: ParameterList, DependencyIndexToItem, ValuesChanged and the number format.
 * Items are numbered from 1 in the order of the addRecord calls, so adding or moving a call shifts
 * the numbers used further down. A record holds its value in several columns, of which column 0 is
 * the working one. Loops that need a fresh item 1 for a case call resetDriveState first.
 */
#include "model/valueaccess.h"

#include "modelfixture.h"

#include <QDate>

using namespace modeltest;

namespace {

class ValueAccess : public ModelTest
{
};

// The word is value times divisor, rounded and cut to 16 bits: -1.5 x 10 = -15, which is 0xFFF1.
struct ToWordCase
{
    double value;
    double divisor;
    double minimum;
    std::uint16_t word;
};

TEST_F(ValueAccess, ValueToRegisterWord)
{
    const ToWordCase cases[] = {
        {-1.5, 10, -100, 0xFFF1},      // 16-bit two's complement
        {2.5, 1, 0, 2},                // ties to even
        {3.5, 1, 0, 4},
        {0.25, 10, 0, 2},              // 2.5 -> 2
        {0.35, 10, 0, 4},              // 3.5 -> 4
        {-3276.8, 10, -5000, 0x8000},
        {655.35, 100, 0, 0xFFFF},
        {0.0625, 16, 0, 1},
        {-0.04, 10, -1, 0},            // rounds to 0, not 0x10000
        {12.34, 100, 0, 1234},
    };
    for (const ToWordCase &c : cases) {
        // Without the reset the new record would become item 2, 3 and so on, while the call below
        // reads item 1.
        resetDriveState();
        // The arguments are kind, divisor, minimum, maximum and the value for the working column.
        addRecord(0, c.divisor, c.minimum, 10000, c.value);
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, 1, 0), c.word) << c.value << " / " << c.divisor;
    }
}

struct FromWordCase
{
    std::uint16_t word;
    double divisor;
    double minimum;
    Currency value;
};

TEST_F(ValueAccess, RegisterWordToValue)
{
    // The sign comes from the minimum, not from the word: 0x8000 is 32768 with minimum 0 and
    // -32768 with minimum -1, before the division. The quotient is kept to four decimals, so 5 / 3
    // gives 1.6667.
    const FromWordCase cases[] = {
        {0xFFF1, 10, -100, val(-1.5)},
        {0xFFF1, 10, 0, val(6552.1)},       // unsigned where the minimum is not negative
        {0x8000, 10, 0, val(3276.8)},
        {0x8000, 10, -1, val(-3276.8)},
        {0x8000, 1, 0, val(32768)},
        {0x8000, 1, -1, val(-32768)},
        {1, 32, 0, val(0.0312)},            // 0.03125, tie to even
        {3, 32, 0, val(0.0938)},            // 0.09375, tie to even
        {5, 3, 0, val(1.6667)},
        {1234, 100, 0, val(12.34)},
        {0, 10, -1, 0},
    };
    for (const FromWordCase &c : cases) {
        resetDriveState();
        addRecord(0, c.divisor, c.minimum, 10000);
        Prm_SetFromRegister(ParameterList, 1, 0, c.word);
        EXPECT_EQ(Prm_GetColumnValue(ParameterList, 1, 0, false), c.value) << c.word << " / " << c.divisor;
        EXPECT_FALSE(ValuesChanged) << "a value read from the drive is not a user change";
    }
}

TEST_F(ValueAccess, RoundTripThroughRegisterWords)
{
    // With divisor 10, -3276.8 and 3276.7 become -32768 and 32767, the ends of the signed 16-bit
    // range. The negative minimum makes the way back signed too.
    const double values[] = {-1.5, 0, 1.0, 99.9, -3276.8, 3276.7};
    for (double v : values) {
        resetDriveState();
        addRecord(0, 10, -5000, 5000, v);
        const std::uint16_t word = Prm_GetRegisterValue(ParameterList, 1, 0);
        // Written to column 7, so the value still standing in column 0 cannot pass for the result.
        Prm_SetFromRegister(ParameterList, 1, 7, word);
        EXPECT_EQ(Prm_GetColumnValue(ParameterList, 1, 7, false), val(v)) << v;
    }
}

TEST_F(ValueAccess, DisabledValueTravelsUnscaled)
{
    // The divisor of 10 makes scaled and unscaled words differ: 999 would go out as 9990 if it
    // were scaled.
    PRM_REC &rec = addRecord(11, 10, 0, 100, 5.0);
    rec.DisabledValue = val(999);

    rec.Value_Index[0] = val(999);
    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, 1, 0), 999);

    // The received word decides, not what the column held before.
    Prm_SetFromRegister(ParameterList, 1, 0, 50);
    // The column still held 999 when the word 50 arrived; 50 / 10 gives 5.0.
    EXPECT_EQ(rec.Value_Index[0], val(5.0)) << "a normal word after the disabled value is scaled";
    Prm_SetFromRegister(ParameterList, 1, 0, 999);
    EXPECT_EQ(rec.Value_Index[0], val(999)) << "the disabled word is stored as it is";
    EXPECT_TRUE(Prm_IsAtDisabledValue(ParameterList, 1, 0));
    QString text;
    Prm_GetValueDisplayText(ParameterList, 1, 0, text, false);
    EXPECT_EQ(text, "Off");

    // A kind without a disabled value scales every word.
    rec.EDIT_TYPE = 0;
    // DisabledValue is still 999 in the record, but kind 0 does not use it, so 999 / 10 is stored.
    Prm_SetFromRegister(ParameterList, 1, 0, 999);
    EXPECT_EQ(rec.Value_Index[0], val(99.9));
}

TEST_F(ValueAccess, ZeroDivisorStoresNothing)
{
    addRecord(0, 0, 0, 100, 7);
    // Dividing by 0 has no result, so the old 7 must stay.
    Prm_SetFromRegister(ParameterList, 1, 0, 12);
    EXPECT_EQ(Prm_GetColumnValue(ParameterList, 1, 0, false), val(7));
}

TEST_F(ValueAccess, ChangeFlags)
{
    PRM_REC &rec = addRecord(0, 1, 0, 100, 1);
    // Refresh_Prm tells whether the last set changed the column. ValuesChanged also needs column 0
    // and the fourth argument true.
    Prm_SetColumnValue(ParameterList, 1, 0, true, val(2));
    EXPECT_TRUE(rec.Refresh_Prm);
    EXPECT_TRUE(ValuesChanged);

    // Lowered by hand so that the next check shows whether the repeated value raises it again.
    ValuesChanged = false;
    Prm_SetColumnValue(ParameterList, 1, 0, true, val(2));
    EXPECT_FALSE(rec.Refresh_Prm) << "the same value again clears the flag";
    EXPECT_FALSE(ValuesChanged);

    Prm_SetColumnValue(ParameterList, 1, 7, true, val(3));
    EXPECT_TRUE(rec.Refresh_Prm);
    EXPECT_FALSE(ValuesChanged) << "only the working column marks the project changed";
    // The value does change from 2 to 4 here; only the false argument keeps the project unmarked.
    Prm_SetColumnValue(ParameterList, 1, 0, false, val(4));
    EXPECT_FALSE(ValuesChanged);
}

TEST_F(ValueAccess, InvalidItemsGiveNeutralResults)
{
    addRecord(0, 1, 0, 100, 1);
    QString text = "x";
    // The list holds one record, so items 0, 2, 5 and 9 are all out of range. The divisor falls
    // back to one rather than 0, so a caller can still divide by it.
    EXPECT_EQ(Prm_GetValue(ParameterList, 2, 0, false), 0);
    EXPECT_EQ(Prm_GetDivisor(ParameterList, 0), CURRENCY_ONE);
    EXPECT_EQ(Prm_ValueListIndex(ParameterList, 5, 0), -1);
    // The text starts as "x", so an empty result proves that the function clears its output
    // instead of leaving it alone.
    Prm_GetValueDisplayText(ParameterList, 9, 0, text, false);
    EXPECT_TRUE(text.isEmpty());
    Prm_GetCodeText(ParameterList, 9, text);
    EXPECT_EQ(text, "N/A");
    Prm_SetValue(ParameterList, 9, 0, true, val(3));
    EXPECT_FALSE(ValuesChanged);
    // A role nobody plays reads as 0 and an empty text.
    EXPECT_EQ(VarDrive_GetDependencyValue(SignalList, ParameterList, deiAutoTuning, false, false, 0), 0);
    VarDrive_GetDependencyText(SignalList, ParameterList, deiAutoTuning, text, false, false, 0);
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ValueAccess, ContinuationChainRoundTrip)
{
    // A chain of three records: words beyond the second carry nothing.
    PRM_REC &first = addRecord(25, 1, 0, 65535);
    PRM_REC &second = addRecord(25, 1, 0, 65535);
    PRM_REC &third = addRecord(25, 1, 0, 65535);
    second.IsContinuation = true;
    third.IsContinuation = true;
    // Leftover content that the write to the chain has to clear.
    third.Value_Index[0] = val(77);
    addRecord(0, 1, 0, 10); // ends the chain

    EXPECT_EQ(Prm_ChainLength(ParameterList, 1), 3);
    // Writing to the first item spreads the number over the chain, low word first: 0x5678 goes
    // into item 1 and 0x1234 into item 2.
    Prm_SetValue(ParameterList, 1, 0, false, val(0x12345678));
    EXPECT_EQ(first.Value_Index[0], val(0x5678));
    EXPECT_EQ(second.Value_Index[0], val(0x1234));
    EXPECT_EQ(third.Value_Index[0], 0);
    EXPECT_EQ(Prm_GetValue(ParameterList, 1, 0, false), val(0x12345678));

    const Currency words[] = {val(1), val(2), val(3)};
    // The third word is ignored: 1 + 2 x 65536 = 131073.
    EXPECT_EQ(VarDrive_CombineWords(words, 3), val(1 + 2 * 65536));

    // Copying from the first item takes the continuation records along; otherwise column 7 would
    // lack the high word 0x1234.
    Prm_CopyValueColumn(ParameterList, 1, 0, false, 7);
    EXPECT_EQ(Prm_GetValue(ParameterList, 1, 7, false), val(0x12345678));
}

TEST_F(ValueAccess, LimitsAndUnitsByKind)
{
    // Temperature unit selection (list) and a kind-30 item with two ranges.
    PRM_REC &units = addRecord(1, 1, 0, 1, 1);
    addItems(units, {0, 1});
    DependencyIndexToItem[deiTemperatureUnits] = 1;
    PRM_REC &temperature = addRecord(30, 1, -10, 50, 20);
    temperature.Range_Step.Ranges = {TPrmRange{val(-10), val(50), "C"}, TPrmRange{val(14), val(122), "F"}};

    QString unit;
    EXPECT_EQ(Prm_GetMaximum(ParameterList, 2, 0), val(122));
    EXPECT_EQ(Prm_GetMinimum(ParameterList, 2, 0), val(14));
    Prm_GetUnitText(ParameterList, 2, 0, unit);
    EXPECT_EQ(unit, "F");

    // A unit index without a range falls back to the plain limits and no unit.
    addItems(units, {2});
    units.Value_Index[0] = val(2);
    EXPECT_EQ(Prm_ValueListIndex(ParameterList, 1, 0), 2);
    EXPECT_EQ(Prm_GetMaximum(ParameterList, 2, 0), val(50));
    EXPECT_EQ(Prm_GetMinimum(ParameterList, 2, 0), val(-10));
    Prm_GetUnitText(ParameterList, 2, 0, unit);
    EXPECT_TRUE(unit.isEmpty());

    // Pump pressure: 650.0 with the first pump-unit selection item, else 100.0.
    PRM_REC &selection = addRecord(1, 1, 0, 1, 0);
    addItems(selection, {0, 1});
    DependencyIndexToItem[deiPumpUnitSelection] = 3;
    addRecord(31, 1, 0, 65000, 1);
    EXPECT_EQ(Prm_GetMaximum(ParameterList, 4, 0), val(650));
    selection.Value_Index[0] = val(1);
    EXPECT_EQ(Prm_GetMaximum(ParameterList, 4, 0), val(100));

    // In range, or at the disabled value of a kind that has one.
    PRM_REC &timer = addRecord(11, 1, 0, 10);
    // 99 lies above the maximum of 10 and is accepted only as the disabled value; 11 has no such
    // excuse.
    timer.DisabledValue = val(99);
    EXPECT_TRUE(Prm_IsValueInRange(ParameterList, 5, 0, val(99)));
    EXPECT_FALSE(Prm_IsValueInRange(ParameterList, 5, 0, val(11)));
}

TEST_F(ValueAccess, DecimalsOfDivisor)
{
    // The count follows the powers of ten that the divisor reaches: 25 reaches 10 but not 100 and
    // gives 1, while 1 and 0.5 give 0.
    const std::pair<double, int> cases[] = {{1, 0}, {10, 1}, {100, 2}, {25, 1}, {0.5, 0}, {1000, 3}};
    for (auto [divisor, decimals] : cases)
        EXPECT_EQ(VarDrive_DecimalsOfDivisor(val(divisor)), decimals) << divisor;
}

struct TextCase
{
    QChar decimal;
    QChar thousand;
    std::uint8_t kind;
    double divisor;
    double value;
    const char *display;
};

TEST_F(ValueAccess, DisplayTextsFollowTheLocaleSeparators)
{
    // The divisor sets the number of decimals, so 1234.5 with divisor 100 shows two. Kind 10 reads
    // the number as hours and minutes, 930 as 09:30, and does not use the separators.
    const TextCase cases[] = {
        {'.', ',', 0, 100, 1234.5, "1,234.50"},
        {',', '.', 0, 100, 1234.5, "1.234,50"},
        {'.', ',', 0, 10, -0.26, "-0.3"},
        {',', '.', 0, 1, 1234567, "1.234.567"},
        {'.', ',', 10, 1, 930, "09:30"},
        {',', '.', 10, 1, 2359, "23:59"},
    };
    for (const TextCase &c : cases) {
        resetDriveState();
        // The format is one shared object; a change here applies to the calls that follow, not
        // just to this record.
        KelShared_NumberFormat().DecimalSeparator = c.decimal;
        KelShared_NumberFormat().ThousandSeparator = c.thousand;
        addRecord(c.kind, c.divisor, -1e6, 1e7, c.value);
        QString text;
        Prm_GetValueDisplayText(ParameterList, 1, 0, text, false);
        EXPECT_EQ(text, c.display);
    }
}

TEST_F(ValueAccess, FileFieldsAndNumberTexts)
{
    for (QChar decimal : {QChar('.'), QChar(',')}) {
        KelShared_NumberFormat().DecimalSeparator = decimal;
        KelShared_NumberFormat().ThousandSeparator = decimal == '.' ? QChar(',') : QChar('.');
        QString text;
        // The arguments are decimals and field width. The semicolon counts towards the width:
        // "1234.50;" has 8 characters and gets 4 spaces to reach 12.
        VarDrive_FormatFileField(2, 12, text, val(1234.5));
        EXPECT_EQ(text, "1234.50;    ") << "files always use a plain point";
        VarDrive_FormatFileField(0, 3, text, val(-12));
        EXPECT_EQ(text, "-12;") << "a longer field stays whole";
    }

    QString padded;
    VarDrive_PadText(6, "ab", padded);
    EXPECT_EQ(padded, "ab    ");
    // A width below the text length does not cut the text.
    VarDrive_PadText2(1, "abc", padded);
    EXPECT_EQ(padded, "abc");

    KelShared_NumberFormat().DecimalSeparator = ',';
    KelShared_NumberFormat().ThousandSeparator = '.';
    EXPECT_DOUBLE_EQ(static_cast<double>(VarDrive_TextToFloat("-1.234,5")), -1234.5);
    // Only a leading minus sets the sign. A later one and stray letters are dropped, which leaves
    // 123,5.
    EXPECT_DOUBLE_EQ(static_cast<double>(VarDrive_TextToFloat("12-3x,5")), 123.5);
    QString text;
    VarDrive_FloatToText(2, text, -1.5);
    EXPECT_EQ(text, "-1,50");
    VarDrive_FloatToText(0, text, 7);
    EXPECT_EQ(text, "7");

    // Back to the default format, in which the comma groups and the point is the decimal
    // separator; the parses below rely on it.
    KelShared_NumberFormat() = KelNumberFormat{};
    EXPECT_DOUBLE_EQ(static_cast<double>(VarDrive_TextToFloat("1,234.5")), 1234.5);
    // Text without a number returns the last argument.
    EXPECT_EQ(VarDrive_ParseCurrency("abc", true, val(3)), val(3));
    EXPECT_EQ(VarDrive_TextToCurrency("2.5", true), val(2.5));

    // Ties go away from zero here, unlike in the register words, where 2.5 becomes 2.
    EXPECT_EQ(VarDrive_RoundValue(2.5L), 3);
    EXPECT_EQ(VarDrive_RoundValue(-2.5L), -3);
    EXPECT_EQ(VarDrive_RoundValue(2.49L), 2);
}

TEST_F(ValueAccess, PackedTextAndCodeText)
{
    PRM_REC &first = addRecord(24, 1, 0, 65535);
    PRM_REC &second = addRecord(24, 1, 0, 65535);
    second.IsContinuation = true;
    // The low byte comes first: 0x41 is "A" and 0x42 is "B". The display also turns letters to
    // upper case, so the "c" of the next record shows as "C".
    first.Value_Index[0] = val(0x4241); // "AB"
    second.Value_Index[0] = val(0x0063); // "c", then the end
    QString text;
    Prm_GetValueDisplayText(ParameterList, 1, 0, text, false);
    EXPECT_EQ(text, "ABC");
    // A column outside 0..9 reads nothing (and nothing beside the value columns).
    for (int column : {-1, VALUE_COLUMNS}) {
        // Refilled on each pass, so that the empty result comes from this call. VALUE_COLUMNS is
        // the first index past the last column.
        text = "x";
        Prm_GetPackedText(ParameterList, 1, column, text);
        EXPECT_TRUE(text.isEmpty()) << column;
    }

    // The code is menu, submenu, a dash and the number padded to three digits.
    first.Menu = 'A';
    first.Menu_Sub = '1';
    first.PRMNUM = 3;
    Prm_GetCodeText(ParameterList, 1, text);
    EXPECT_EQ(text, "A1-003");
}

// The pump parameters: unit selection (percent or pressure), pump unit,
// alternation time selection and the pressure items.
class PumpUnits : public ModelTest
{
protected:
    // The order of the calls fixes the numbers that the tests pass to item(): 1 unit selection, 2
    // pump unit, 3 alternation selection, 4 the kind-32 time, 5 the kind-33 item, 6 and 7 the
    // pressures for deiPressure02 and deiPressure06.
    void SetUp() override
    {
        ModelTest::SetUp();
        PRM_REC &selection = addRecord(1, 1, 0, 1, 0);
        addItems(selection, {0, 1});
        DependencyIndexToItem[deiPumpUnitSelection] = 1;
        PRM_REC &unit = addRecord(1, 1, 0, 3, 0);
        addItems(unit, {0, 1, 2, 3});
        DependencyIndexToItem[deiPumpUnits] = 2;
        PRM_REC &alternation = addRecord(1, 1, 0, 1, 0);
        addItems(alternation, {0, 1});
        DependencyIndexToItem[deiAlternationTimeSelection] = 3;
        addRecord(32, 1, 0, 240, 3).Range_Step.Ranges[0].Ext = "Hr";
        addRecord(33, 1, 0, 100, 3);
        // Pressure items at 4 (deiPressure02) and 5 (deiPressure06), in PSI.
        for (TDependencyIndex role : {deiPressure02, deiPressure06}) {
            PRM_REC &p = addRecord(31, 1, 0, 65000, 30);
            p.Range_Step.Ranges[0].Ext = "PSI";
            // Right after addRecord the count equals the number of the record just added.
            DependencyIndexToItem[role] = ParameterCount;
        }
    }
    // Takes the same 1-based numbers as the Prm_ functions and does not check them.
    PRM_REC &item(int n) { return *ParameterList[static_cast<std::size_t>(n)]; }
};

TEST_F(PumpUnits, SameUnitKeepsTheRegisterWord)
{
    // The unit is PSI before and after, so only the divisor changes, from 1 to 100, and the value
    // shrinks by the same factor: 0.3 x 100 is still the word 30.
    VarDrive_UpdatePumpUnits();
    PRM_REC &p = item(6);
    EXPECT_EQ(p.Range_Step.Divisor, val(100));
    // Index 2 selects the maximum: 65000 / 100 = 650.
    EXPECT_EQ(PrmRangeStep_Get(p.Range_Step, 2), val(650));
    EXPECT_EQ(p.Range_Step.Ranges[0].Ext, "PSI");
    EXPECT_EQ(p.Value_Index[0], val(0.3)) << "30 x 1 / 100: the drive sees the same word";
    EXPECT_EQ(p.Value_Index[8], val(5.0));
    // 0.01 x 100 = 1. Item 7 has limits of its own: it starts at 0.01, where item 6 starts at 0,
    // and ends at 65 instead of 650.
    EXPECT_EQ(item(7).Value_Index[8], val(0.01)) << "one register word, the lowest setting";
    EXPECT_EQ(Prm_GetMinimum(ParameterList, 7, 0), val(0.01));
    EXPECT_EQ(Prm_GetMinimum(ParameterList, 6, 0), 0);
    EXPECT_EQ(PrmRangeStep_Get(item(7).Range_Step, 2), val(65));
    EXPECT_EQ(item(5).Range_Step.Ranges[0].Ext, "PSI");
    EXPECT_EQ(item(4).Range_Step.Ranges[0].Ext, "Hr");
}

TEST_F(PumpUnits, SwitchToBarTakesTheNewDefaults)
{
    item(2).Value_Index[0] = val(2); // BAR
    item(3).Value_Index[0] = val(1); // minutes
    // PSI to BAR is a real change of unit. The old 30 is not converted; the default from column 8
    // replaces it in the working column.
    VarDrive_UpdatePumpUnits();
    for (int n : {6, 7}) {
        EXPECT_EQ(item(n).Range_Step.Ranges[0].Ext, "BAR");
        EXPECT_EQ(item(n).Range_Step.Divisor, val(100));
        EXPECT_EQ(item(n).Value_Index[0], item(n).Value_Index[8]) << n;
        EXPECT_TRUE(item(n).Refresh_Prm);
    }
    EXPECT_EQ(item(6).Value_Index[0], val(5.0));
    EXPECT_EQ(item(5).Range_Step.Ranges[0].Ext, "BAR");
    EXPECT_EQ(item(4).Range_Step.Ranges[0].Ext, "Min");
    // The rescale replaced working values and asked for a refresh, yet it does not count as a
    // user's edit.
    EXPECT_FALSE(ValuesChanged);
}

TEST_F(PumpUnits, PercentModeKeepsValuesOnASecondRescale)
{
    item(1).Value_Index[0] = val(1); // percent
    // The first call changes PSI to percent and installs divisor 1 and the percent defaults.
    VarDrive_UpdatePumpUnits();
    EXPECT_EQ(item(6).Range_Step.Ranges[0].Ext, "%");
    EXPECT_EQ(item(6).Range_Step.Divisor, CURRENCY_ONE);
    EXPECT_EQ(PrmRangeStep_Get(item(6).Range_Step, 2), val(100));
    EXPECT_EQ(item(6).Value_Index[8], val(50));
    EXPECT_EQ(item(7).Value_Index[8], val(1));
    EXPECT_EQ(PrmRangeStep_Get(item(7).Range_Step, 2), val(10));

    item(6).Value_Index[0] = val(42);
    item(7).Value_Index[0] = val(7);
    // The items are in percent already, so this call must leave 42 and 7 alone instead of putting
    // the defaults 50 and 1 back.
    VarDrive_UpdatePumpUnits();
    EXPECT_EQ(item(6).Value_Index[0], val(42));
    EXPECT_EQ(item(7).Value_Index[0], val(7));
}

// Values read from the drive or a file keep their register words in the unit
// the drive has, in the working and the drive column, also beyond the
// program's range (the drive's firmware may take more: a write-back gives it
// its own word). A later rescale in the same unit (the user's) keeps them.
TEST_F(PumpUnits, ValuesReadKeepTheirWordsInTheUnitRead)
{
    struct Case
    {
        const char *Name;
        int Selection; // 1 percentage
        int Unit;      // 2 BAR, 3 Pa
        int Word;
        Currency Working;
        Currency Drive;
        const char *Ext;
    };
    // The expected value is the word over the divisor of the unit, 1 for percent and 100 for
    // pressure: 65535 / 100 = 655.35, although the maximum is 650. Limits are not applied to
    // values that were read.
    const Case cases[] = {
        {"percentage", 1, 0, 30, val(30), val(30), "%"},
        {"BAR", 0, 2, 30, val(0.3), val(0.3), "BAR"},
        {"percentage above its range", 1, 0, 5000, val(5000), val(5000), "%"},
        {"Pa above its range", 0, 3, 65535, val(655.35), val(655.35), "Pa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        item(1).Value_Index[0] = val(c.Selection);
        item(2).Value_Index[0] = val(c.Unit);
        for (int n : {6, 7}) {
            // As the model was built: PSI, divisor 1, the word read in both columns.
            PrmRangeStep_Set(item(n).Range_Step, 3, CURRENCY_ONE);
            item(n).Range_Step.Ranges[0].Ext = "PSI";
            item(n).Value_Index[0] = item(n).Value_Index[COL_DRIVE] = val(c.Word);
        }
        // This call has to come first: it takes over the unit and keeps the words. The plain
        // update after it then finds the unit unchanged. On its own, the plain update would put
        // defaults in place of the values, as the switch to BAR does.
        VarDrive_UpdatePumpUnitsAfterRead();
        VarDrive_UpdatePumpUnits();
        for (int n : {6, 7}) {
            SCOPED_TRACE(n);
            EXPECT_EQ(item(n).Range_Step.Ranges[0].Ext, c.Ext);
            EXPECT_EQ(item(n).Value_Index[0], c.Working);
            EXPECT_EQ(item(n).Value_Index[COL_DRIVE], c.Drive);
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), c.Word);
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, 0), c.Word);
        }
        // The default column still follows the unit, even though the values read were kept.
        EXPECT_EQ(item(6).Value_Index[COL_DEFAULT], c.Selection ? val(50) : val(5));
        EXPECT_FALSE(ValuesChanged);
    }
}

TEST_F(ValueAccess, ClockParametersShowThePcClock)
{
    PRM_REC &year = addRecord(0, 1, 0, 9999, 5);
    year.PRMADDR = 0x0500;
    // Filling the table first leaves the year as the only clock entry that can match the address
    // of this record.
    ClockParameterRegisters.fill(0xFFFF);
    ClockParameterRegisters[cpYear] = 0x0500;
    const int now = QDate::currentDate().year();
    EXPECT_EQ(Prm_GetColumnValue(ParameterList, 1, 0, false), val(5)) << "without the now flag the stored value";
    EXPECT_EQ(Prm_GetColumnValue(ParameterList, 1, 7, true), 0) << "only control-mode columns";
    // Comes after the read of the stored 5, because a read with the now flag overwrites the column
    // with the clock value.
    EXPECT_EQ(Prm_GetColumnValue(ParameterList, 1, 0, true), val(now));
    EXPECT_EQ(year.Value_Index[0], val(now)) << "the clock value is stored";
    // The table is global; a leftover entry would make a later record at address 0x0500 act as a
    // clock.
    ClockParameterRegisters.fill(0xFFFF);
}

TEST_F(ValueAccess, RolesReadTheirItems)
{
    addRecord(0, 10, 0, 100, 12.5);
    DependencyIndexToItem[deiMotorFla] = 1;
    QString text;
    EXPECT_EQ(VarDrive_GetDependencyValue(SignalList, ParameterList, deiMotorFla, false, false, 0), val(12.5));
    VarDrive_GetDependencyText(SignalList, ParameterList, deiMotorFla, text, false, false, 0);
    EXPECT_EQ(text, "12.5");

    // Signal roles go through the signal access.
    DependencyIndexToItem[deiOutputCurrent] = 4;
    // A copy, not a reference: the assignments below change the shared object, and the last line
    // of the test puts this copy back.
    const TSignalValueAccess saved = VarDrive_SignalValueAccess();
    // The stub puts both of its inputs into the result: item 4 with the demo flag gives 4 x 2 = 8,
    // without it 4.
    VarDrive_SignalValueAccess().GetValue = [](const TDriveItemList &, int n, bool demo) {
        return static_cast<Currency>(n * (demo ? 2 : 1));
    };
    VarDrive_SignalValueAccess().GetValueDisplayText = [](const TDriveItemList &, int n, bool, QString &out) {
        out = QString::number(n);
    };
    EXPECT_EQ(VarDrive_GetDependencyValue(SignalList, ParameterList, deiOutputCurrent, false, true, 0), 8);
    VarDrive_GetDependencyText(SignalList, ParameterList, deiOutputCurrent, text, false, false, 0);
    EXPECT_EQ(text, "4");
    VarDrive_SignalValueAccess() = saved;
}

struct SeparatorCase
{
    QChar decimal, thousand;   // what the locale gives
    QChar usedDecimal, usedThousand;
    const char *display;       // 1234.5 with two decimals
};

TEST_F(ValueAccess, EqualLocaleSeparatorsFallBackToPointAndComma)
{
    // Two equal separators would make a text ambiguous, since grouping and decimal point could not
    // be told apart. Such pairs are replaced as a whole, even when one of the two was usable.
    const SeparatorCase cases[] = {
        {'.', ',', '.', ',', "1,234.50"},
        {',', '.', ',', '.', "1.234,50"},
        {',', ',', '.', ',', "1,234.50"},
        {'.', '.', '.', ',', "1,234.50"},
        {' ', ' ', '.', ',', "1,234.50"},
    };
    // One record serves all cases, since only the number format changes between them.
    addRecord(0, 100, 0, 1e6, 1234.5);
    for (const SeparatorCase &c : cases) {
        VarDrive_SetNumberSeparators(c.decimal, c.thousand);
        EXPECT_EQ(KelShared_NumberFormat().DecimalSeparator, c.usedDecimal);
        EXPECT_EQ(KelShared_NumberFormat().ThousandSeparator, c.usedThousand);
        QString text;
        Prm_GetValueDisplayText(ParameterList, 1, 0, text, false);
        EXPECT_EQ(text, c.display);
        // Reading the displayed text back must give the same number, so formatting and parsing
        // have to use the same pair.
        EXPECT_DOUBLE_EQ(static_cast<double>(VarDrive_TextToFloat(text)), 1234.5) << text.toStdString();
    }
}

// Items whose limits, units or rescale depend on a role, with every role
// unassigned: nothing is read through a -1 entry and the plain columns hold.
TEST_F(ValueAccess, KindsThatFollowARoleCopeWithItsAbsence)
{
    PRM_REC &temperature = addRecord(30, 1, -10, 50, 20);
    temperature.Range_Step.Ranges = {TPrmRange{val(-10), val(50), "C"}, TPrmRange{val(14), val(122), "F"}};
    PRM_REC &pressure = addRecord(31, 1, 0, 65000, 30);
    pressure.Range_Step.Ranges[0].Ext = "PSI";
    addRecord(32, 1, 0, 240, 3).Range_Step.Ranges[0].Ext = "Hr";
    addRecord(33, 100, 0, 650, 4).Range_Step.Ranges[0].Ext = "PSI";

    QString unit;
    // With no temperature-unit role there is no index to pick a range by, so the plain limits -10
    // to 50 hold and the unit stays empty.
    EXPECT_EQ(Prm_GetMaximum(ParameterList, 1, 0), val(50));
    EXPECT_EQ(Prm_GetMinimum(ParameterList, 1, 0), val(-10));
    Prm_GetUnitText(ParameterList, 1, 0, unit);
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_EQ(Prm_GetMaximum(ParameterList, 2, 0), val(100)) << "no selection item 0: not the pressure range";

    // Must leave the items as they were built: the pressure keeps 30 with divisor 1, and items 2,
    // 3 and 4 keep their units and ask for no refresh.
    VarDrive_UpdatePumpUnits();
    EXPECT_EQ(pressure.Value_Index[0], val(30)) << "no pump-unit selection: no rescale";
    EXPECT_EQ(pressure.Range_Step.Divisor, CURRENCY_ONE);
    for (int n : {2, 3, 4}) {
        EXPECT_FALSE(ParameterList[static_cast<std::size_t>(n)]->Refresh_Prm) << n;
        Prm_GetUnitText(ParameterList, n, 0, unit);
        EXPECT_EQ(unit, n == 3 ? "Hr" : "PSI") << n;
    }

    // Role numbers that are unassigned or no role at all read as nothing.
    for (int role : {int(deiNone), int(deiAutoTuning), int(deiPidGain), int(deiTemperatureUnits), int(deiWarning),
                     int(Max_Freq), DEI_COUNT, 1000, -1}) {
        // The list mixes unassigned roles with numbers such as 1000 and -1, so a lookup must check
        // the range before it indexes a table. The "x" shows that the text is cleared for these as
        // well.
        QString text = "x";
        EXPECT_EQ(VarDrive_GetDependencyValue(SignalList, ParameterList, role, false, false, 0), 0) << role;
        VarDrive_GetDependencyText(SignalList, ParameterList, role, text, false, false, 0);
        EXPECT_TRUE(text.isEmpty()) << role;
        EXPECT_FALSE(VarDrive_ParameterDependencyAssigned(role));
        EXPECT_FALSE(VarDrive_SignalDependencyAssigned(role));
    }
}

} // namespace
