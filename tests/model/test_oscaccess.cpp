/*
 * Tests how a signal turns a 16-bit register word into a value and back, and how its limits,
 * texts, units, demo values and place in the selection follow from its record. The first group
 * builds short lists by hand, writes a word or a column value and reads it through the Osc_
 * functions; the second works on the list that DriveSize_Initialize sets up. Both use shared
 * global tables (SignalList, ParameterList, ScaleTable, DependencyIndexToItem), so records and
 * table entries have to be in place before a read. Signal numbers start at 1 in the order of
 * adding.
 */
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "modelfixture.h"
#include "support/driveitems.h"
#include "support/scriptedprompt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qd70test::V;

// An operand that is a fixed number: Value is set and Index keeps its default, the reverse of
// byRole.
TAdvancedOscValue constant(double value)
{
    TAdvancedOscValue v;
    v.Value = V(value);
    return v;
}

// An operand looked up through a role. In the cases below Max_Curr takes its number from
// ScaleTable, and deiMotorFla from the parameter entered for it in DependencyIndexToItem.
TAdvancedOscValue byRole(TDependencyIndex role, TAdvancedOscIndexType type = aitValue)
{
    TAdvancedOscValue v;
    v.Index = {role, type};
    return v;
}

// Adds a signal of kind 50, whose word is converted by two operations in the given order instead
// of by one divisor. The limits are operands too and go into AdvancedOscRange, where
// Osc_GetMaximum and Osc_ClampValue find them. The returned reference is the record in the list,
// so a test can go on setting fields such as OscListId.
PRM_REC &advanced(qd70test::DriveItemsScope &items, TAdvancedOscOrder order, TAdvancedOscValue value1,
                  TAdvancedOscValue value2, double minimum = 0, double maximum = 100)
{
    PRM_REC &rec = items.AddSignal(50);
    rec.AdvancedOscOperations = {order, value1, value2};
    rec.AdvancedOscRange.Minimum = constant(minimum);
    rec.AdvancedOscRange.Maximum = constant(maximum);
    return rec;
}

// Each test gets its own scope, so the first signal it adds is number 1; the numbers written out
// in the tests rest on that.
class OscAccess : public ::testing::Test
{
protected:
    qd70test::DriveItemsScope items;
};

struct DecodeCase
{
    const char *name;
    // A callback rather than a finished record, because some cases also need a scale or a
    // parameter, and these have to be set after the scope of the case exists.
    std::function<void(qd70test::DriveItemsScope &)> make; // adds signal 1 (and what it refers to)
    std::uint16_t word;
    Currency value;
    // False where the conversion loses bits: 0x1234 masked with 0x00F0 and shifted gives 3, from
    // which the other digits cannot be recovered.
    bool roundTrip; // encoding the value gives the word back
};

// The sign of a word depends on the minimum of the signal: 0xFFF1 with a minimum of -100 is -15,
// so -1.5 after the divisor 10, while 0x8000 with a minimum of 0 is 32768 and gives 3276.8.
TEST_F(OscAccess, DecodeAndEncodeWords)
{
    // Currency counts in units of 1/10000, so the bare 2 of the last case means 0.0002. There 3 /
    // 20000 is 1.5 units and goes to 2, while 1 / 20000 is 0.5 units and goes to 0.
    const DecodeCase cases[] = {
        {"terminal S3 set", [](auto &s) { advanced(s, aooMaskThenShift, constant(4), constant(2)); }, 0x0004, V(1),
         false},
        {"terminal S3 clear", [](auto &s) { advanced(s, aooMaskThenShift, constant(4), constant(2)); }, 0x0003, 0,
         false},
        {"shift then mask", [](auto &s) { advanced(s, aooShiftThenMask, constant(8), constant(0xFF)); }, 0x1234,
         V(0x12), false},
        {"output frequency", [](auto &s) { advanced(s, aooDivideThenMultiply, constant(100), constant(1)); }, 6000,
         V(60), true},
        {"multiply then divide",
         [](auto &s) {
             // 500 * 20 / 1000 = 10; encoding runs the steps backwards, 10 * 1000 / 20 = 500.
             ScaleTable.Values[Max_Curr][1] = V(20);
             advanced(s, aooMultiplyThenDivide, byRole(Max_Curr), constant(1000));
         },
         500, V(10), true},
        {"divide by a parameter value",
         [](auto &s) {
             // The divisor is the drive column value of parameter 1, reached through its role: 10
             // / 4 = 2.5.
             s.AddParameter(0).Value_Index[COL_DRIVE] = V(4);
             DependencyIndexToItem[deiMotorFla] = 1;
             advanced(s, aooDivideThenMultiply, byRole(deiMotorFla), constant(1));
         },
         10, V(2.5), true},
        {"plain mask and shift",
         [](auto &s) {
             // 0x1234 & 0x00F0 = 0x0030, shifted right by 4 = 3.
             PRM_REC &r = s.AddSignal(0);
             r.Mask = 0x00F0;
             r.Shift = 4;
         },
         0x1234, V(3), false},
        {"signed when minimum below 0", [](auto &s) { s.AddSignal(0, "S", V(10), V(-100), V(100)); }, 0xFFF1,
         V(-1.5), true},
        {"unsigned when minimum is 0", [](auto &s) { s.AddSignal(0, "S", V(10), V(0), V(10000)); }, 0x8000,
         V(3276.8), true},
        {"signed 0x8000", [](auto &s) { s.AddSignal(0, "S", V(10), V(-5000), V(5000)); }, 0x8000, V(-3276.8),
         true},
        {"current by transformer scale",
         [](auto &s) {
             // Kind 3 divides by this scale and not by the record's own divisor of 1: 123 / 10 =
             // 12.3.
             ScaleTable.Values[Max_Ct][1] = V(10);
             s.AddSignal(3, "I", V(1));
         },
         123, V(12.3), true},
        {"frequency without a scale takes its own divisor", [](auto &s) { s.AddSignal(4, "F", V(100)); }, 5000,
         V(50), true},
        // 1 / 20000 and 3 / 20000 lie halfway between two stored units
        {"tie down to even", [](auto &s) { advanced(s, aooDivideThenMultiply, constant(20000), constant(1)); }, 1,
         0, false},
        {"tie up to even", [](auto &s) { advanced(s, aooDivideThenMultiply, constant(20000), constant(1)); }, 3,
         2, false},
    };
    for (const DecodeCase &c : cases) {
        // A fresh scope restarts the numbering at 1, which the case that points deiMotorFla at
        // parameter 1 relies on.
        qd70test::DriveItemsScope scope;
        c.make(scope);
        const int n = SignalCount;
        Osc_SetFromRegister(SignalList, n, c.word);
        EXPECT_EQ(Osc_GetValue(SignalList, n, false), c.value) << c.name;
        if (c.roundTrip) {
            EXPECT_EQ(Osc_GetRegisterValue(SignalList, n), c.word) << c.name;
        }
    }
}

// With a divisor of 0 neither direction can be computed: decoding leaves the drive column as it
// was and encoding answers 0. The 7 put in beforehand makes an unwanted write visible.
TEST_F(OscAccess, DivisorZeroStoresNothing)
{
    PRM_REC &rec = items.AddSignal(0, "S", 0);
    rec.Value_Index[COL_DRIVE] = V(7);
    Osc_SetFromRegister(SignalList, 1, 1234);
    EXPECT_EQ(rec.Value_Index[COL_DRIVE], V(7));
    EXPECT_EQ(Osc_GetRegisterValue(SignalList, 1), 0);
}

// Where a maximum comes from depends on the kind: a scale table entry, the AdvancedOscRange of
// kind 50, or the record's own maximum for kind 0. The scales all differ, so reading the wrong
// entry shows up.
TEST_F(OscAccess, MaximumByKind)
{
    ScaleTable.Values[Max_AIn1][1] = V(10);
    ScaleTable.Values[Max_AIn2][1] = V(20);
    ScaleTable.Values[Max_Curr][1] = V(30);
    ScaleTable.Values[Max_Freq][1] = V(60);
    ScaleTable.Values[Max_Powr][1] = V(7500);
    ScaleTable.Values[Max_Temp][1] = V(90);
    ScaleTable.Values[Max_Volt][1] = V(460);
    items.AddSignal(31);                          // 1
    items.AddSignal(32);                          // 2
    items.AddSignal(3);                           // 3
    items.AddSignal(4);                           // 4
    // The same scale of 7500 in two formats: kilowatts divide it by 1000 to 7.5, watts keep it.
    items.AddSignal(35).PowerFormat = pofKilowatts; // 5
    items.AddSignal(35).PowerFormat = pofWatts;   // 6
    items.AddSignal(30);                          // 7
    items.AddSignal(6);                           // 8
    advanced(items, aooDivideThenMultiply, constant(1), constant(1), -5, 55); // 9
    items.AddSignal(0, "plain", V(1), V(0), V(42)); // 10
    const Currency expected[] = {V(10), V(20), V(30), V(60), V(7.5), V(7500), V(90), V(460), V(55), V(42)};
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(Osc_GetMaximum(SignalList, n), expected[n - 1]) << n;
    EXPECT_EQ(Osc_GetMinimum(SignalList, 9), V(-5));
    EXPECT_EQ(Osc_ClampValue(SignalList, 9, V(70)), V(55));
    EXPECT_EQ(Osc_ClampValue(SignalList, 9, V(-9)), V(-5));
    // A number past the end of the list answers 0.
    EXPECT_EQ(Osc_GetMaximum(SignalList, 11), 0);
}

TEST_F(OscAccess, NumberAndTimeTexts)
{
    PRM_REC &automatic = items.AddSignal(33);
    automatic.TimeFormat = tifAutomatic;
    // The automatic formats need to know what the number counts: 3725 seconds are 1 h 2 min 5 s.
    automatic.AutomaticTimeUnits = ktuSec;
    automatic.Value_Index[COL_DRIVE] = V(3725);
    PRM_REC &hours = items.AddSignal(33);
    hours.TimeFormat = tifHoursAndMinutes;
    // The digits themselves are hours and minutes, so 930 is 9:30 and not 930 minutes. The 905
    // below is read the same way, as 9 minutes 5 seconds, but without a leading zero.
    hours.Value_Index[COL_DRIVE] = V(930);
    PRM_REC &minutes = items.AddSignal(33);
    minutes.TimeFormat = tifMinutesAndSeconds;
    minutes.Value_Index[COL_DRIVE] = V(905);
    PRM_REC &alwaysHours = items.AddSignal(33);
    alwaysHours.TimeFormat = tifAutomatic_AlwaysShowHours;
    alwaysHours.AutomaticTimeUnits = ktuMin;
    alwaysHours.Value_Index[COL_DRIVE] = V(5);
    items.AddSignal(0, "F", V(100)).Value_Index[COL_DRIVE] = V(1234.5);
    PRM_REC &precise = advanced(items, aooDivideThenMultiply, constant(1), constant(1));
    // For kind 50 the number of decimals is an operand of its own, so 1.5 is shown as 1.500.
    precise.AdvancedOscPrecision = constant(3);
    precise.Value_Index[COL_DRIVE] = V(1.5);
    const char *expected[] = {"1:02:05", "09:30", "9:05", "0:05:00", "1,234.50", "1.500"};
    for (int n = 1; n <= 6; ++n) {
        QString text;
        Osc_GetValueDisplayText(SignalList, n, false, text);
        EXPECT_EQ(text, QString::fromLatin1(expected[n - 1])) << n;
    }
}

TEST_F(OscAccess, TextSignalsShowTheirItem)
{
    PRM_REC &state = items.AddSignal(20);
    qd70test::DriveItemsScope::AddListItem(state, "Stopped", 0);
    qd70test::DriveItemsScope::AddListItem(state, "Running", 1);
    // Index 1 is the position of Running; the long text is taken from here, the short one from the
    // list item.
    state.ValueSTR.Ext[1] = QStringLiteral("The drive runs");
    PRM_REC &terminal = advanced(items, aooMaskThenShift, constant(1), constant(0));
    terminal.OscListId = oliTerminal;
    qd70test::DriveItemsScope::AddListItem(terminal, "OFF", 0);
    qd70test::DriveItemsScope::AddListItem(terminal, "ON", 1);

    QString text;
    Osc_SetValue(SignalList, 1, V(1));
    Osc_GetValueDisplayText(SignalList, 1, false, text);
    EXPECT_EQ(text, "Running");
    Osc_GetValueLongText(SignalList, 1, "none", text, false);
    EXPECT_EQ(text, "The drive runs");
    Osc_SetValue(SignalList, 1, V(5));
    Osc_GetValueDisplayText(SignalList, 1, false, text);
    EXPECT_TRUE(text.isEmpty()) << "a value that matches no item shows nothing";
    // The value is handed in by the caller. With no matching item this function returns the
    // default text, where the display text above stays empty.
    Osc_GetValueText(SignalList, 1, "dflt", text, V(5));
    EXPECT_EQ(text, "dflt");

    // The word passes mask and shift before the lookup: 0x0001 & 1, shifted by 0, gives 1, which
    // picks ON.
    Osc_SetFromRegister(SignalList, 2, 0x0001);
    Osc_GetValueDisplayText(SignalList, 2, false, text);
    EXPECT_EQ(text, "ON");
    EXPECT_TRUE(Osc_IsTextSignal(SignalList, 2));
}

TEST_F(OscAccess, UnitTexts)
{
    items.AddSignal(0, "plain", V(1), 0, V(1), QStringLiteral("Hz")); // 1
    PRM_REC &pump = items.AddSignal(0, "pump", V(1), 0, V(1), QStringLiteral("?")); // 2
    // The record's own "?" gives way to the unit of the parameter that deiPumpUnits leads to.
    pump.Dependencies[dtiUnits] = deiPumpUnits;
    PRM_REC &units = items.AddParameter(1, V(1), 0, V(3), QStringLiteral("BAR"));
    DependencyIndexToItem[deiPumpUnits] = units.Num;
    PRM_REC &temperature = items.AddSignal(30, "temp", V(1), 0, V(1), QStringLiteral("C")); // 3
    // The record itself stands for C and this extra range for F. Value 1 of the temperature unit
    // parameter (01:F) selects it; value 2 (02:K) finds nothing to select.
    temperature.Range_Step.Ranges.push_back({0, V(200), QStringLiteral("F")});
    PRM_REC &tempUnits = items.AddParameter(1);
    qd70test::DriveItemsScope::AddListItem(tempUnits, "00:C", 0);
    qd70test::DriveItemsScope::AddListItem(tempUnits, "01:F", 1);
    qd70test::DriveItemsScope::AddListItem(tempUnits, "02:K", 2);
    DependencyIndexToItem[deiTemperatureUnits] = tempUnits.Num;

    QString text;
    Osc_GetUnitText(SignalList, 1, false, text);
    EXPECT_EQ(text, "Hz");
    Osc_GetUnitText(SignalList, 2, false, text);
    EXPECT_EQ(text, "BAR");
    tempUnits.Value_Index[COL_DRIVE] = V(1);
    Osc_GetUnitText(SignalList, 3, false, text);
    EXPECT_EQ(text, "F");
    tempUnits.Value_Index[COL_DRIVE] = V(2); // no such range: the plain unit
    Osc_GetUnitText(SignalList, 3, false, text);
    EXPECT_EQ(text, "C");
}

// One number spread over two records, low word first: 70000 = 1 * 65536 + 4464. Reads, writes and
// limits through signal 1 cover both, so the maximum is 65535 + 1 * 65536.
TEST_F(OscAccess, ValuesOverTwoRegisters)
{
    items.AddSignal(22, "hours", V(1), 0, V(65535));
    items.AddSignal(22, "hours high", V(1), 0, V(1)).IsContinuation = true;
    Osc_SetValue(SignalList, 1, V(70000));
    EXPECT_EQ(SignalList[1]->Value_Index[COL_DRIVE], V(70000 - 65536));
    EXPECT_EQ(SignalList[2]->Value_Index[COL_DRIVE], V(1));
    EXPECT_EQ(Osc_GetValue(SignalList, 1, false), V(70000));
    EXPECT_EQ(Osc_GetMaximum(SignalList, 1), V(65535 + 65536));
}

// With the last argument true, Osc_GetValue makes up the value from the demo fields and the limits
// instead of reading the drive column.
TEST_F(OscAccess, DemoValues)
{
    PRM_REC &high = items.AddSignal(0, "F", V(100), V(0), V(60));
    high.DemoModeBase = V(80); // above the maximum: half the maximum
    PRM_REC &steady = items.AddSignal(0, "V", V(1), V(0), V(500));
    steady.DemoModeBase = V(230);
    PRM_REC &noisy = items.AddSignal(0, "I", V(1), V(0), V(500));
    noisy.DemoModeBase = V(100);
    // Around the base of 100 this range keeps the values between 99 and 101; at least one of the
    // 200 draws has to differ from 100, so a constant would fail.
    noisy.DemoModeRange = 150;

    Osc_SeedDemoRandom(7);
    bool deviated = false;
    std::vector<Currency> first;
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Osc_GetValue(SignalList, 1, true), V(30));
        EXPECT_EQ(Osc_GetValue(SignalList, 2, true), V(230));
        const Currency v = Osc_GetValue(SignalList, 3, true);
        EXPECT_GE(v, V(99));
        EXPECT_LE(v, V(101));
        deviated = deviated || v != V(100);
        first.push_back(v);
    }
    EXPECT_TRUE(deviated);
    // Seeding again restarts the sequence. All three signals are read in the same order as before,
    // so that signal 3 meets the same random numbers even if the others draw some.
    Osc_SeedDemoRandom(7);
    for (int i = 0; i < 200; ++i) {
        Osc_GetValue(SignalList, 1, true);
        Osc_GetValue(SignalList, 2, true);
        EXPECT_EQ(Osc_GetValue(SignalList, 3, true), first[static_cast<std::size_t>(i)]) << "seeded: repeatable";
    }
}

TEST_F(OscAccess, RoleAccessReachesSignals)
{
    // Connects signals to the role lookup, which then goes from the role through
    // DependencyIndexToItem to signal 1 and its drive column.
    Osc_ConnectValueAccess();
    items.AddSignal(0, "F", V(100)).Value_Index[COL_DRIVE] = V(12.34);
    DependencyIndexToItem[deiFrequencyReference] = 1;
    EXPECT_EQ(VarDrive_GetDependencyValue(SignalList, ParameterList, deiFrequencyReference, false, false, 0),
              V(12.34));
    QString text;
    VarDrive_GetDependencyText(SignalList, ParameterList, deiFrequencyReference, text, false, false, 0);
    EXPECT_EQ(text, "12.34");
}

// ---- Legacy numbers and selection lists -----------------------------------------

TEST_F(OscAccess, LegacyIndexMapAndSelectionOrder)
{
    // numbers 1..7; legacy numbers put 3, 1 and 6 first
    items.AddSignal(0, "A").LegacyIndex = 1;   // 1
    items.AddSignal(0, "B");                   // 2 (no legacy number)
    items.AddSignal(0, "C").LegacyIndex = 0;   // 3
    items.AddSignal(20, "Text");               // 4 text signal
    items.AddSignal(0, "Monitor").MONITOR_ONLY = true; // 5
    items.AddSignal(0, "D").LegacyIndex = 2;   // 6
    PRM_REC &hidden = items.AddSignal(0, "Hidden"); // 7
    hidden.ADVANCED = 1;

    TLegacyIndexToNumArray table;
    VarDrive_BuildLegacyIndexMap(table);
    ASSERT_EQ(table.size(), 7u);
    // One entry per signal: slots 0 to 2 hold the signals that claim those legacy numbers, the
    // others follow in number order with -1. Text, read-only and advanced signals are in the map
    // as well; leaving them out is up to the selection.
    const TLegacyIndexToNum expected[] = {{0, 3}, {1, 1}, {2, 6}, {-1, 2}, {-1, 4}, {-1, 5}, {-1, 7}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(table[i].LegacyIndex, expected[i].LegacyIndex) << i;
        EXPECT_EQ(table[i].Num, expected[i].Num) << i;
    }

    // Same order as the map, without the read-only signal 5, the advanced signal 7 and, unless
    // asked for, the text signal 4.
    EXPECT_EQ(VarDrive_SignalSelection(false), (std::vector<int>{3, 1, 6, 2}));
    EXPECT_EQ(VarDrive_SignalSelection(true), (std::vector<int>{3, 1, 6, 2, 4}));
    AdvancedMode = true;
    EXPECT_EQ(VarDrive_SignalSelection(false), (std::vector<int>{3, 1, 6, 2, 7}));
}

// Two signals give a map of two entries, so legacy numbers 5 and 6 have no slot in it, and neither
// signal counts as unnumbered. Both entries stay at Num -1, which must not be used as an index.
TEST_F(OscAccess, LegacyEntriesRunOutOfSignals)
{
    items.AddSignal(0, "A").LegacyIndex = 5;
    items.AddSignal(0, "B").LegacyIndex = 6;
    TLegacyIndexToNumArray table;
    VarDrive_BuildLegacyIndexMap(table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].Num, -1);
    EXPECT_EQ(table[1].Num, -1);
}

// ---- The built-in signal list -------------------------------------------------------

class BuiltInSignals : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting first gives the set-up a known starting state. The tables are global, so
        // TearDown resets them again for the tests that follow.
        modeltest::resetDriveState();
        DriveSize_Initialize();
    }
    void TearDown() override { modeltest::resetDriveState(); }

    // Looks a signal up by title, so the tests do not depend on its position. An unknown title
    // gives -1, which has to be ruled out before the number is used as an index.
    static int numberOf(const QString &title)
    {
        for (int n = 1; n <= SignalCount; ++n) {
            if (SignalList[static_cast<std::size_t>(n)]->Title == title)
                return n;
        }
        return -1;
    }

    static QStringList titles(bool includeText)
    {
        QStringList out;
        for (int n : VarDrive_SignalSelection(includeText))
            out << SignalList[static_cast<std::size_t>(n)]->Title;
        return out;
    }
};

TEST_F(BuiltInSignals, DecodeTerminalAndFrequency)
{
    const int s3 = numberOf(QStringLiteral("Terminal S3"));
    const int frequency = numberOf(QStringLiteral("Output Frequency"));
    ASSERT_GT(s3, 0);
    ASSERT_GT(frequency, 0);
    Osc_SetFromRegister(SignalList, s3, 0x0004);
    EXPECT_EQ(Osc_GetValue(SignalList, s3, false), V(1));
    Osc_SetFromRegister(SignalList, s3, 0x0003);
    EXPECT_EQ(Osc_GetValue(SignalList, s3, false), 0);
    Osc_SetFromRegister(SignalList, frequency, 6000);
    EXPECT_EQ(Osc_GetValue(SignalList, frequency, false), V(60));
    EXPECT_EQ(Osc_GetRegisterValue(SignalList, frequency), 6000);
}

TEST_F(BuiltInSignals, SelectionListOrder)
{
    const QStringList numeric{"NOT USED",       "Frequency Reference", "Output Frequency", "Output Current",
                              "Output Voltage", "DC Bus Voltage",      "Analog AVI",       "Analog ACI"};
    EXPECT_EQ(titles(false), numeric);
    const QStringList withText = titles(true);
    // Five terminals and at least one relay have to follow the numeric signals, or the slices
    // below would not compare what they name.
    ASSERT_GE(withText.size(), numeric.size() + 6);
    EXPECT_EQ(withText.mid(0, numeric.size()), numeric);
    EXPECT_EQ(withText.mid(numeric.size(), 5),
              (QStringList{"Terminal S1", "Terminal S2", "Terminal S3", "Terminal S4", "Terminal S5"}));
    EXPECT_EQ(withText.last(), "Relay 1");
}

TEST_F(BuiltInSignals, StartUpConnectsRoleAccessToSignals)
{
    // SetUp has already made the connection; emptying it here shows that DriveSize_Initialize
    // makes it by itself.
    VarDrive_SignalValueAccess() = TSignalValueAccess{};
    DriveSize_Initialize();
    const int frequency = DependencyIndexToItem[deiFrequencyReference];
    ASSERT_GT(frequency, 0);
    Osc_SetFromRegister(SignalList, frequency, 4250);
    EXPECT_EQ(VarDrive_GetDependencyValue(SignalList, ParameterList, deiFrequencyReference, false, false, 0),
              Osc_GetValue(SignalList, frequency, false));
    // Rules out that the two sides agreed above just because both were 0.
    EXPECT_NE(Osc_GetValue(SignalList, frequency, false), 0);
}

} // namespace
