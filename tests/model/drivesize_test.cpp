/*
 * Builds the drive tables from a small substitute definition source and checks the global lists
 * that result: parameters, signals, software versions and drive models. The fixture hands four
 * rows and a set of callbacks to DriveSize_TableSource; a test then calls DriveSize_Initialize for
 * a full build, or adds single records, and reads ParameterList, SignalList and their counts.
 * These lists and counters are shared state, so a test that runs several cases calls
 * resetDriveState before each one. Checks that stop the build are caught with fatalMessage, which
 * gives the message text, or an empty text when the definition passes.
 */
#include "model/drivesize.h"
#include "model/valueaccess.h"

#include "modelfixture.h"

#include <vector>

using namespace modeltest;

namespace {

// An id made up for these tests. The item callback in install() adds items for this id alone and
// leaves the list of any other id empty.
constexpr TPrmListId pliTestChoice = static_cast<TPrmListId>(1);

// Makes a definition that belongs to every software version. The register holds the group in its
// high byte and the number in its low byte: group B, number 1 gives 0x0101, and group E, number 7
// gives 0x0407. The four numeric limits are given as plain numbers and converted by val().
TParameterDefinition row(QChar group, std::uint16_t number, std::uint8_t kind, double divisor, double minimum,
                         double maximum, double defaultValue)
{
    TParameterDefinition d;
    d.Group = group;
    d.Number = number;
    d.Kind = kind;
    d.Divisor = val(divisor);
    d.Minimum = val(minimum);
    d.Maximum = val(maximum);
    d.Default = val(defaultValue);
    d.Title = QStringLiteral("Row %1%2").arg(group).arg(number);
    d.Register = static_cast<std::uint16_t>((group.unicode() - 'A') * 256 + number);
    d.SoftwareVersionSet.set();
    return d;
}

// A small definition table of our own in place of the built-in one.
struct SyntheticTable
{
    std::vector<TParameterDefinition> rows;
    // The row index counts from 0 while item numbers count from 1, so the role at row index 1 ends
    // up pointing at item 2.
    std::vector<std::pair<std::size_t, TDependencyIndex>> roles; // row index, role
    // Counts the calls of the item callback over the life of the table, so a test has to compare
    // it with a value taken beforehand.
    int parameterItemBuilds = 0;

    // Two rows in group A and two in group B, so that the numbering of tree groups is exercised.
    // The first is a list parameter with the range 0 to 2, which the four items offered by
    // install() overrun by one.
    SyntheticTable()
    {
        TParameterDefinition choice = row('A', 0, 1, 1, 0, 2, 1);
        choice.ListId = pliTestChoice;
        rows.push_back(choice);
        rows.push_back(row('A', 1, 0, 10, 0, 100, 5));
        rows.push_back(row('B', 0, 0, 100, -10, 10, 0));
        TParameterDefinition timer = row('B', 1, 11, 1, 0, 60, 999);
        timer.DisabledValue = val(999); // the default may be the disabled value, outside the range
        rows.push_back(timer);
        roles = {{1, deiAccelerationTime1}, {2, deiMotorFla}};
    }

    // Replaces the table source with callbacks that work on this object. Two of them capture this,
    // so the object must stay alive and in place for as long as the source can be called.
    void install()
    {
        TDriveTableSource source;
        source.BuildParameterTable = [this](std::uint8_t mode) {
            // A build may run again over existing records, so the counters go back to their start
            // values first. With CurrentItemNumber at 0 the first row fills record 1 again; a
            // left-over count would break the ascending order that the add checks.
            GroupCode = "--";
            PrevGroupCode = "XX";
            TreeGroupCount = 0;
            CurrentItemNumber = 0;
            // Roles are cleared to -1 before the rows go in, so a role that no row takes reads as
            // absent and does not keep the item number of an earlier build.
            for (int role = DEI_FIRST_PARAMETER; role <= DEI_LAST_PARAMETER; ++role)
                DependencyIndexToItem[static_cast<std::size_t>(role)] = -1;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The mode is set on a copy; the row itself stays as the test defined it.
                TParameterDefinition d = rows[i];
                d.Mode = mode;
                DriveSize_AddParameterFromDef(d);
                // This has to come after the add, because CurrentItemNumber is then the number of
                // the record just filled.
                for (auto [index, role] : roles)
                    if (index == i)
                        DependencyIndexToItem[role] = CurrentItemNumber;
            }
        };
        // Empties the lists for mode 0 alone. In a mode 1 rebuild the lists still do not grow,
        // because the item callback below sets TOTAL to 0 itself.
        source.ResetItemCounts = [](std::uint8_t mode) {
            if (mode == 0)
                for (int n = 1; n <= ParameterCount; ++n)
                    ParameterList[static_cast<std::size_t>(n)]->ValueSTR.TOTAL = 0;
        };
        // Whatever model is asked for, the caller's fallback index is the answer, so no table of
        // models is needed here.
        source.GetModelIndex = [](std::int32_t, int fallback) { return fallback; };
        source.BuildParameterItems = [this](DESC_REC &list, TPrmListId id, int n) {
            // Counted before the id is looked at, so parameters without a list count too; the
            // rebuild test relies on one call per parameter.
            ++parameterItemBuilds;
            list.TOTAL = 0;
            if (id != pliTestChoice)
                return;
            // The value 0xFFFF stands for one more than the item before. From the start at 0 the
            // items get 0, 1, 2 and 3, and the last one is dropped because parameter n allows 2 at
            // most.
            TRangedListBuilder builder{list, n};
            DriveSize_AddRangedListItem("Zero", 0, builder);
            DriveSize_AddRangedListItem("One", 0xFFFF, builder);
            DriveSize_AddRangedListItem("Two", 0xFFFF, builder);
            DriveSize_AddRangedListItem("Three", 0xFFFF, builder); // outside 0..2: left out
        };
        // Any signal with a list id gets the same two items, so a total of 2 or 0 tells a test
        // whether the signal has a list.
        source.BuildSignalItems = [](DESC_REC &list, TOscListId id, int) {
            list.TOTAL = 0;
            if (id != oliNone) {
                DriveSize_AddPlainListItem(list, "Off", {true, true, true, true}, 0, QString());
                DriveSize_AddPlainListItem(list, "On", {true, true, true, true}, 1, QString());
            }
        };
        // Just model index 1 has a rating; the 3.4 expected as the range of Output Current
        // therefore also shows which model index the build asked for.
        source.RatedCurrent = [](int modelIndex) { return val(modelIndex == 1 ? 3.4 : 0); };
        DriveSize_TableSource() = source;
    }
};

class DriveTables : public ModelTest
{
protected:
    // Installs the callbacks but builds nothing, so that a test can change the table, the counters
    // or the hooks before the first build.
    void SetUp() override
    {
        ModelTest::SetUp();
        table.install();
    }
    SyntheticTable table;
};

// Numbers count from 1, unlike the software version and drive model tables, whose slots count from
// 0. The pointer is not checked, so record n must exist; after DriveSize_DisposeDriveTables the
// tests look at the list itself.
PRM_REC &parameter(int n)
{
    return *ParameterList[static_cast<std::size_t>(n)];
}

PRM_REC &signal(int n)
{
    return *SignalList[static_cast<std::size_t>(n)];
}

// Record 2 comes from the second row, A 1, and stands for the plain fields. Group letters become
// two digits in the id, A as 00 and B as 01, and records of one group share a tree index, which
// gives 1, 1, 2 for the first three.
TEST_F(DriveTables, FirstBuildFillsTheRecords)
{
    DriveSize_Initialize();
    ASSERT_EQ(ParameterCount, 4);
    EXPECT_EQ(SignalCount, 30);

    const PRM_REC &speed = parameter(2);
    EXPECT_EQ(speed.PARAMETER_ID, "00-01");
    EXPECT_EQ(speed.SaveId, "00-01");
    EXPECT_EQ(speed.Menu, 'A');
    EXPECT_EQ(speed.Menu_Sub, '1');
    EXPECT_EQ(speed.PRMNUM, 1);
    EXPECT_EQ(speed.Num, 2);
    EXPECT_EQ(speed.Value_Index[0], val(5));
    EXPECT_EQ(speed.Value_Index[8], val(5));
    EXPECT_EQ(speed.Value_Index[7], 0) << "the first build leaves the drive column empty";
    EXPECT_EQ(speed.LegacyIndex, -1);
    EXPECT_EQ(speed.AutomaticTimeUnits, ktuSec);
    EXPECT_TRUE(speed.PRM_VISIBLE);
    EXPECT_EQ(parameter(1).intTreeMainIndex, 1);
    EXPECT_EQ(parameter(2).intTreeMainIndex, 1);
    EXPECT_EQ(parameter(3).intTreeMainIndex, 2);
    EXPECT_EQ(parameter(3).PARAMETER_ID, "01-00");
    EXPECT_EQ(DependencyIndexToItem[deiAccelerationTime1], 2);

    const DESC_REC &items = parameter(1).ValueSTR;
    ASSERT_EQ(items.TOTAL, 3);
    EXPECT_EQ(items.STRARRAY[0], "00:Zero");
    EXPECT_EQ(items.STRARRAY[2], "02:Two");
    EXPECT_EQ(items.TRVALUE[2], 2);
    EXPECT_TRUE(items.ENABLE_A[1][3]);
    EXPECT_FALSE(items.ENABLE_A[1][4]);
}

// Sets one flag bit at a time and checks the one field it controls. The reset makes each
// definition record 1 again. Group E appears as 04 in the id, and a lower case letter, which is
// outside the groups, as @@.
TEST_F(DriveTables, DefinitionFlags)
{
    const std::pair<std::uint8_t, std::function<bool(const PRM_REC &)>> cases[] = {
        {0x01, [](const PRM_REC &r) { return r.ADVANCED == 1; }},
        {0x02, [](const PRM_REC &r) { return r.KVA_VOLTAGE; }},
        {0x04, [](const PRM_REC &r) { return r.MONITOR_ONLY; }},
        {0x08, [](const PRM_REC &r) { return r.KVA_TOTAL; }},
        {0x10, [](const PRM_REC &r) { return r.RUNNING; }},
        {0x20, [](const PRM_REC &r) { return !r.PRM_VISIBLE; }},
    };
    for (const auto &[flags, holds] : cases) {
        resetDriveState();
        TParameterDefinition d = row('E', 7, 0, 1, 0, 10, 1);
        d.Flags = flags;
        DriveSize_AddParameterFromDef(d);
        EXPECT_TRUE(holds(parameter(1))) << int(flags);
        EXPECT_EQ(parameter(1).PARAMETER_ID, "04-07");
    }
    resetDriveState();
    DriveSize_AddParameterFromDef(row('e', 7, 0, 1, 0, 10, 1));
    EXPECT_EQ(parameter(1).PARAMETER_ID, "@@-07");
}

// Other code may hold pointers to records, so a rebuild has to refill the same objects and not
// replace them. The addresses are noted before the rebuild and compared after it.
TEST_F(DriveTables, RebuildKeepsEveryRecordAndResetsWorkingValues)
{
    DriveSize_Initialize();
    std::vector<const PRM_REC *> parameters, signalRecords;
    for (int n = 1; n <= ParameterCount; ++n)
        parameters.push_back(&parameter(n));
    for (int n = 1; n <= SignalCount; ++n)
        signalRecords.push_back(&signal(n));
    // No row has 3 as its default (they are 1, 5, 0 and 999), so a column that the rebuild fails
    // to reset would show.
    for (int n = 1; n <= ParameterCount; ++n)
        for (int c : {0, 1, 2, 3, 7, 8})
            parameter(n).Value_Index[static_cast<std::size_t>(c)] = val(3);
    parameter(1).ValueSTR.STRARRAY[1] = "stale";
    // The first build has already called the item callback, so only the difference from here on
    // belongs to the rebuild.
    const int itemBuilds = table.parameterItemBuilds;

    DriveSize_BuildDriveTables(1);

    ASSERT_EQ(ParameterCount, 4);
    ASSERT_EQ(SignalCount, 30);
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC &rec = parameter(n);
        EXPECT_EQ(&rec, parameters[static_cast<std::size_t>(n - 1)]) << n;
        const Currency def = table.rows[static_cast<std::size_t>(n - 1)].Default;
        for (int c : {0, 1, 2, 3, 7, 8})
            EXPECT_EQ(rec.Value_Index[static_cast<std::size_t>(c)], def) << n << " column " << c;
    }
    for (int n = 1; n <= SignalCount; ++n)
        EXPECT_EQ(&signal(n), signalRecords[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(table.parameterItemBuilds - itemBuilds, ParameterCount);
    EXPECT_EQ(parameter(1).ValueSTR.TOTAL, 3) << "the item list is built again, not appended to";
    EXPECT_EQ(parameter(1).ValueSTR.STRARRAY[1], "01:One");
    EXPECT_EQ(signal(15).ValueSTR.TOTAL, 2);

    // A rebuild with fewer rows leaves the records above its last row alone.
    table.rows.resize(2);
    // The default of this row is 999, so 7 can remain only if the rebuild does not touch record 4.
    // The count stays at 4 as well, although the table now has two rows.
    parameter(4).Value_Index[0] = val(7);
    DriveSize_BuildDriveTables(1);
    EXPECT_EQ(ParameterCount, 4);
    EXPECT_EQ(parameter(4).Value_Index[0], val(7));
    EXPECT_EQ(&parameter(4), parameters[3]);
}

// Storing copies column 0, the working value, to column 7, the drive column, and restoring copies
// it back. The 1 written in between must give way to the stored 42.
TEST_F(DriveTables, WorkingValuesStoredAndRestored)
{
    DriveSize_Initialize();
    parameter(2).Value_Index[0] = val(42);
    DriveSize_StoreWorkingValues();
    EXPECT_EQ(parameter(2).Value_Index[7], val(42));
    parameter(2).Value_Index[0] = val(1);
    DriveSize_RestoreWorkingValues();
    EXPECT_EQ(parameter(2).Value_Index[0], val(42));
}

// The first build runs before ApplicationReady is set and must call neither hook; the rebuild
// after it calls each once.
TEST_F(DriveTables, WindowServicesRunOnlyOnceTheApplicationIsReady)
{
    int refreshes = 0;
    QStringList captions;
    DriveSize_WindowHooks().RefreshAfterRebuild = [&] { ++refreshes; };
    DriveSize_WindowHooks().SetCaption = [&](const QString &c) { captions << c; };
    DriveSize_Initialize();
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(captions.isEmpty());

    ApplicationReady = true;
    DriveSize_BuildDriveTables(1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(captions, QStringList{"QD70 Link Software"});
}

// ---- Definition checks -------------------------------------------------------------

struct CheckCase
{
    const char *name;
    // Applied to a definition that passes all checks, so the outcome comes from this change alone.
    std::function<void(TParameterDefinition &)> change;
    const char *message; // empty: the definition passes
};

TEST_F(DriveTables, EveryParameterCheckStopsWithItsMessage)
{
    // The order of the checks matters to some cases. With the minimum at 20 the default 1 is out
    // of range too, yet the range message is expected, so the range is checked before the default.
    // The ending 4-7 is group E, number 7.
    const CheckCase cases[] = {
        {"min = max", [](auto &d) { d.Minimum = d.Maximum; }, "Paramater List Error Min=Max List No. : 4-7"},
        {"min = max, read-only",
         [](auto &d) {
             // The assignment runs from right to left, so minimum and maximum both become the
             // default 1 and the default stays in range. An empty range is accepted because flag
             // 0x04 marks the row as read-only.
             d.Minimum = d.Maximum = d.Default;
             d.Flags = 0x04;
         },
         ""},
        {"min > max", [](auto &d) { d.Minimum = val(20); }, "Paramater List Error Min>Max List No. : 4-7"},
        {"divisor 0", [](auto &d) { d.Divisor = 0; }, "Range Step List Error List No. : 4-7"},
        {"divisor < 0", [](auto &d) { d.Divisor = -CURRENCY_ONE; }, "Range Step List Error List < 0 NO. : 4-7"},
        {"default", [](auto &d) { d.Default = val(11); },
         "Default Value Control Mode 1 not in Range List Parameter No: 4-7"},
        {"kind", [](auto &d) { d.Kind = 2; }, "Parameter Type is not Valid List Parameter No: 4-7"},
        {"resolution", [](auto &d) { d.Kind = 12; }, "Resolution not set for List Type Parameter No: 4-7"},
        {"resolution set",
         [](auto &d) {
             // This kind needs a step size as well as a disabled value. A disabled value of 0
             // counts as set; the next case shows that leaving it alone does not.
             d.Kind = 13;
             d.StepSize = val(0.5);
             d.DisabledValue = 0;
         },
         ""},
        {"disabled value", [](auto &d) { d.Kind = 11; }, "Disabled Value not set for List Parameter No: 4-7"},
        {"disabled text",
         [](auto &d) {
             d.Kind = 30;
             d.DisabledValue = 0;
             d.DisabledText.clear();
         },
         "Disabled Text not set for List Parameter No: 4-7"},
        {"default at the disabled value",
         [](auto &d) {
             // 9999 is far above the maximum of 10 and passes because it equals the disabled
             // value.
             d.Kind = 10;
             d.DisabledValue = val(9999);
             d.Default = val(9999);
         },
         ""},
    };
    for (const CheckCase &c : cases) {
        resetDriveState();
        TParameterDefinition d = row('E', 7, 0, 1, 0, 10, 1);
        c.change(d);
        EXPECT_EQ(fatalMessage([&] { DriveSize_AddParameterFromDef(d); }), c.message) << c.name;
    }
}

// Each of the four defaults is checked by itself. One at a time is put below the range, and the
// message counts modes from 1, so index 2 is reported as Control Mode 3.
TEST_F(DriveTables, DefaultOfEachControlModeIsChecked)
{
    for (int mode = 0; mode < 4; ++mode) {
        resetDriveState();
        TParameterValues v;
        v.Maximum = val(10);
        v.Defaults = {val(1), val(1), val(1), val(1)};
        v.Defaults[static_cast<std::size_t>(mode)] = val(-1);
        v.Register = 0x0302;
        v.Number = 2;
        EXPECT_EQ(fatalMessage([&] { DriveSize_AddParameter(0, v); }),
                  QStringLiteral("Default Value Control Mode %1 not in Range List Parameter No: 3-2").arg(mode + 1));
    }
}

TEST_F(DriveTables, OrderAndCountOfParameters)
{
    // No record exists yet, so the next one must be number 1. A counter at 2 makes it 3, the
    // number at the end of the message.
    CurrentItemNumber = 2;
    EXPECT_EQ(fatalMessage([] { DriveSize_AddParameterFromDef(row('A', 0, 0, 1, 0, 10, 1)); }),
              "Parameter list should be an ascending order with stepsize of 1! 3");

    resetDriveState();
    // Runs one time more than the list can hold, and the last add must stop without raising the
    // count. The numbers start again at 0 after 79; repeated numbers are accepted.
    const QString message = fatalMessage([] {
        for (int n = 0; n <= MAX_PARAMETERS; ++n)
            DriveSize_AddParameterFromDef(row('A', static_cast<std::uint16_t>(n % 80), 0, 1, 0, 10, 1));
    });
    EXPECT_EQ(message, "Maximum number of parameters exceeded!");
    EXPECT_EQ(ParameterCount, MAX_PARAMETERS);
}

// The starting values pass, with 62 as the lowest register allowed, and each case spoils one of
// them. The last case changes nothing and shows that the others fail for their own reason.
TEST_F(DriveTables, SignalChecks)
{
    const std::pair<std::function<void(TSignalValues &)>, const char *> cases[] = {
        {[](TSignalValues &v) { v.Register = 61; }, "Memory address for \"Speed\" is below base address."},
        {[](TSignalValues &v) { v.Minimum = val(2); }, "OSCILLOSCOPE LIST ERROR MIN>MAX LIST NO. :1"},
        {[](TSignalValues &v) { v.Divisor = 0; }, "OSCILLOSCOPE RANGE STEP LIST ERROR LIST NO. :1"},
        {[](TSignalValues &) {}, ""},
    };
    for (const auto &[change, message] : cases) {
        resetDriveState();
        TSignalValues v;
        v.Title = "Speed";
        v.Register = 62;
        v.Maximum = val(1);
        change(v);
        EXPECT_EQ(fatalMessage([&] { DriveSize_AddOscSignal(0, v); }), message);
    }

    resetDriveState();
    // The sequence counter says one signal was added while the list is empty, and this mismatch
    // must stop the add.
    SignalSequenceCount = 1;
    TSignalValues plain;
    plain.Register = 62;
    EXPECT_EQ(fatalMessage([&] { DriveSize_AddOscSignal(0, plain); }),
              "Oscilloscope list should be an ascending order with stepsize of 1!");

    resetDriveState();
    EXPECT_EQ(fatalMessage([&] {
                  for (int n = 0; n <= 100; ++n)
                      DriveSize_AddOscSignal(0, plain);
              }),
              "Maximum number of oscilloscope U1/U2 parameters exceeded!");
    EXPECT_EQ(SignalCount, 100);
}

TEST_F(DriveTables, ListAndTableChecks)
{
    DESC_REC list;
    EXPECT_EQ(fatalMessage([&] {
                  for (int i = 0; i <= 80; ++i)
                      DriveSize_AddListItem(list, "x", {true, true, true, true}, static_cast<std::uint16_t>(i), "");
              }),
              "Parameter too many items listed, max = 80!");
    EXPECT_EQ(list.TOTAL, 80);

    // This parameter has kind 0 and was given no list id, unlike the one in RangedListItems. A
    // ranged item for it stops the build, though its value 0 is within 0 to 10.
    DriveSize_AddParameterFromDef(row('A', 1, 0, 1, 0, 10, 1));
    DESC_REC items;
    TRangedListBuilder builder{items, 1};
    EXPECT_EQ(fatalMessage([&] { DriveSize_AddRangedListItem("x", 0, builder); }), "Error in list for Save ID: 00-01");

    // Version indexes run from 0 to 17. With FlashCount at 18 even the valid index 3 is refused,
    // because the table counts as full.
    EXPECT_EQ(fatalMessage([] { DriveSize_AddFlashVersion(18, 1, "x", "x"); }), "Invalid flash version index.");
    FlashCount = 18;
    EXPECT_EQ(fatalMessage([] { DriveSize_AddFlashVersion(3, 1, "x", "x"); }),
              "Maximum number of flash versions exceeded.");
    EXPECT_EQ(fatalMessage([] { DriveSize_AddDriveModel(0, 1, "x", -1); }), "Invalid device model index.");
    EXPECT_EQ(fatalMessage([] { DriveSize_AddDriveModel(20, 1, "x", -1); }), "Invalid device model index.");
    // Model rows run from 1 to 19 and row 19 goes to slot 18. The last argument becomes the upper
    // end of the model's code range.
    EXPECT_EQ(fatalMessage([] { DriveSize_AddDriveModel(19, 1, "x", 5); }), "");
    EXPECT_EQ(DriveModelTable[18]->InvNum.Maximum, 5);
}

TEST_F(DriveTables, RangedListItems)
{
    TParameterDefinition d = row('A', 0, 1, 1, 2, 6, 2);
    d.ListId = pliTestChoice;
    DriveSize_AddParameterFromDef(d);
    DESC_REC &items = parameter(1).ValueSTR;
    // The builder remembers the last value even when the item was dropped. So "eleven" is taken as
    // 11 after the dropped 10 and is left out too; had it followed the last item kept, it would
    // have become 5 and been listed.
    TRangedListBuilder builder{items, 1};
    DriveSize_AddRangedListItem("one", 1, builder);     // below the range: left out
    DriveSize_AddRangedListItem("three", 3, builder);
    DriveSize_AddRangedListItem("four", 0xFFFF, builder);
    DriveSize_AddRangedListItem("ten", 10, builder);    // above: left out, but counts
    DriveSize_AddRangedListItem("eleven", 0xFFFF, builder);
    ASSERT_EQ(items.TOTAL, 2);
    EXPECT_EQ(items.STRARRAY[0], "03:three");
    EXPECT_EQ(items.TRVALUE[1], 4);
    EXPECT_EQ(builder.LastValue, 11);

    // A plain item keeps its text without the number in front, and its four flags and long text
    // are stored as given.
    DESC_REC plain;
    DriveSize_AddPlainListItem(plain, "Open", {true, false, true, false}, 7, "long");
    EXPECT_EQ(plain.STRARRAY[0], "Open");
    EXPECT_EQ(plain.Ext[0], "long");
    EXPECT_FALSE(plain.ENABLE_A[0][1]);
}

// ---- Signal list ---------------------------------------------------------------------

struct SignalCase
{
    int n;
    const char *title;
    std::uint16_t reg;
    TAdvancedOscOrder order;
    // For a divide order this is the divisor and value2 the factor; for a bit order it is the
    // shift and value2 the mask. Terminal S3 has 2 and 1: shift right by 2, keep one bit.
    int value1;
    int value2;
    const char *saveId; // empty: hidden, not saved
};

TEST_F(DriveTables, SignalRecordsDecodeTheirRegisters)
{
    DriveSize_Initialize();
    ASSERT_EQ(SignalCount, 30);
    const auto divide = aooDivideThenMultiply;
    const auto bit = aooShiftThenMask;
    const SignalCase cases[] = {
        {2, "Drive Model", 0x0D00, divide, 1, 1, ""},
        {3, "Software Version", 0x0D01, divide, 1, 1, ""},
        {4, "Reset Parameter", 0x0D08, divide, 1, 1, ""},
        {5, "Operation Signal", 0x2501, divide, 1, 1, ""},
        {6, "Reverse Command", 0x2501, bit, 1, 1, ""},
        {7, "Frequency Command", 0x2502, divide, 100, 1, ""},
        {8, "Operation State", 0x2520, bit, 0, 1, ""},
        {9, "Direction State", 0x2520, bit, 1, 1, ""},
        {10, "Inverter Ready State", 0x2520, bit, 2, 1, ""},
        {11, "Fault State", 0x2520, bit, 3, 1, ""},
        {12, "Recent Fault Message", 0x2521, divide, 1, 1, ""},
        {13, "Terminal S1", 0x2522, bit, 0, 1, "TrmS1"},
        {15, "Terminal S3", 0x2522, bit, 2, 1, "TrmS3"},
        {17, "Terminal S5", 0x2522, bit, 4, 1, "TrmS5"},
        {18, "Relay 1", 0x2522, bit, 6, 1, "Rly1"},
        {19, "Frequency Reference", 0x2523, divide, 100, 1, "FrqRef"},
        {20, "Output Frequency", 0x2524, divide, 100, 1, "OtpFrq"},
        {21, "Output Voltage", 0x2525, divide, 10, 1, "OtpVlt"},
        {22, "DC Bus Voltage", 0x2526, divide, 1, 1, "DcBusVlt"},
        {23, "Output Current", 0x2527, divide, 10, 1, "OtpCur"},
        {24, "Analog AVI", 0x252C, divide, 10, 1, "AnaAin1"},
        {25, "Analog AVI (Percent)", 0x252C, divide, 10, 1, ""},
        {26, "Analog AVI (Volts)", 0x252C, divide, 100, 1, ""},
        {27, "Analog ACI", 0x252D, divide, 10, 1, "AnaAi2"},
        {28, "Analog ACI (Percent)", 0x252D, divide, 10, 1, ""},
        {29, "Analog ACI (Volts)", 0x252D, divide, 100, 1, ""},
        {30, "Analog AI2 (Amps)", 0x252D, divide, 50, 1, ""},
    };
    for (const SignalCase &c : cases) {
        const PRM_REC &s = signal(c.n);
        EXPECT_EQ(s.Title, c.title) << c.n;
        EXPECT_EQ(s.PRMADDR, c.reg) << c.title;
        EXPECT_EQ(s.EDIT_TYPE, 50) << c.title;
        EXPECT_EQ(s.AdvancedOscOperations.Order, c.order) << c.title;
        EXPECT_EQ(s.AdvancedOscOperations.Value1.Value, val(c.value1)) << c.title;
        EXPECT_EQ(s.AdvancedOscOperations.Value2.Value, val(c.value2)) << c.title;
        EXPECT_EQ(s.SaveId, c.saveId) << c.title;
        // A signal without a save id must be marked MONITOR_ONLY, and one with a save id must not.
        EXPECT_EQ(s.MONITOR_ONLY, *c.saveId == 0) << c.title;
        EXPECT_EQ(s.Menu, 'U');
        EXPECT_EQ(s.Mask, 0);
    }

    // Record 1 is a placeholder for an unused channel. It has a register and a save id like a real
    // signal, but a different edit type, so it is checked apart from the loop.
    const PRM_REC &placeholder = signal(1);
    EXPECT_EQ(placeholder.Title, "NOT USED");
    EXPECT_EQ(placeholder.PRMADDR, 62);
    EXPECT_EQ(placeholder.EDIT_TYPE, 0);
    EXPECT_EQ(placeholder.SaveId, "NotUsd");
    EXPECT_EQ(placeholder.LegacyIndex, 0);
    EXPECT_EQ(PrmRangeStep_Get(placeholder.Range_Step, 2), CURRENCY_ONE);

    // First and last record of each signal group. Entry 0 is a filler, as groups count from 1;
    // groups 1 to 6 cover records 2 to 30 without a gap, the placeholder belongs to none, and
    // groups 7 and 8 are empty.
    const std::pair<int, int> blocks[] = {{0, 0}, {2, 3}, {4, 4}, {5, 7}, {8, 18}, {19, 23}, {24, 30}, {0, 0}, {0, 0}};
    for (std::size_t b = 1; b <= 8; ++b) {
        EXPECT_EQ(SignalGroupTable[b].First, blocks[b].first) << b;
        EXPECT_EQ(SignalGroupTable[b].Last, blocks[b].second) << b;
    }

    // Scalings: frequencies and voltage from the scale table, current from the model's rating.
    EXPECT_EQ(signal(20).AdvancedOscRange.Maximum.Index.Index, Max_Freq);
    EXPECT_EQ(signal(21).AdvancedOscRange.Maximum.Index.Index, Max_Volt);
    EXPECT_EQ(signal(23).AdvancedOscRange.Maximum.Value, val(3.4));
    EXPECT_EQ(PrmRangeStep_Get(signal(23).Range_Step, 2), val(3.4));
    EXPECT_EQ(signal(30).Range_Step.Ranges[0].Ext, "mA");
    EXPECT_EQ(signal(22).AdvancedOscPrecision.Value, val(1));
    EXPECT_EQ(signal(19).AdvancedOscPrecision.Value, val(2));
    // The legacy index is a numbering of its own and does not follow the record number: record 18
    // has 20 and record 23 has 3.
    EXPECT_EQ(signal(18).LegacyIndex, 20);
    EXPECT_EQ(signal(23).LegacyIndex, 3);

    // Roles and demo values.
    EXPECT_EQ(DependencyIndexToItem[deiOutputCurrent], 23);
    // Two roles may point at the same record, here Output Current; a role that no signal takes
    // stays at -1.
    EXPECT_EQ(DependencyIndexToItem[deiDemoMode3], 23);
    EXPECT_EQ(DependencyIndexToItem[PidOut_Addr], 20);
    EXPECT_EQ(DependencyIndexToItem[deiTerminalS3], 15);
    EXPECT_EQ(DependencyIndexToItem[deiWarning], -1);
    EXPECT_EQ(signal(21).DemoModeBase, val(480));
    EXPECT_EQ(signal(21).DemoModeRange, 5);
    EXPECT_EQ(signal(23).DemoModeRange, 3);
    EXPECT_EQ(signal(15).DemoModeBase, val(1));
    EXPECT_EQ(signal(16).DemoModeBase, 0);

    // Item lists of the text signals.
    EXPECT_EQ(signal(4).OscListId, oliResetParameter);
    EXPECT_EQ(signal(13).OscListId, oliTerminal);
    EXPECT_EQ(signal(4).ValueSTR.TOTAL, 2);
    EXPECT_EQ(signal(20).ValueSTR.TOTAL, 0);
}

// Applies a signal's decoding steps to a received word the way the signal
// access does: bit field (shift, then mask) or divide then multiply.
Currency decode(const PRM_REC &s, std::uint16_t word)
{
    const TAdvancedOscOperations &op = s.AdvancedOscOperations;
    // The steps are stored as currency values, scaled by CURRENCY_ONE, and have to be whole
    // numbers again before they can shift, mask or divide.
    const auto v1 = op.Value1.Value / CURRENCY_ONE;
    const auto v2 = op.Value2.Value / CURRENCY_ONE;
    if (op.Order == aooShiftThenMask)
        return ((word >> v1) & v2) * CURRENCY_ONE;
    // Scaling comes before the division so that decimals survive: 6050 with a divisor of 100 gives
    // 60.5 and not 60. The divisor must not be 0.
    return static_cast<Currency>(word) * CURRENCY_ONE / v1 * v2;
}

TEST_F(DriveTables, DecodingStepsOfTheBuiltInSignals)
{
    DriveSize_Initialize();
    EXPECT_EQ(decode(signal(15), 0x0004), val(1)) << "Terminal S3 is bit 2";
    EXPECT_EQ(decode(signal(15), 0x0003), 0);
    EXPECT_EQ(decode(signal(18), 0x0040), val(1)) << "Relay 1 is bit 6";
    EXPECT_EQ(decode(signal(20), 6000), val(60));
    EXPECT_EQ(decode(signal(30), 1000), val(20));

    // A plain signal keeps its mask and shift.
    resetDriveState();
    // Here the mask is applied before the shift, the reverse of the bit order above: 0x1234 masked
    // with 0x00F0 is 0x0030, and shifted by 4 it is 3.
    TSignalValues v;
    v.Register = 0x2600;
    v.Maximum = val(15);
    v.Mask = 0x00F0;
    v.Shift = 4;
    DriveSize_AddOscSignal(0, v);
    EXPECT_EQ(signal(1).Mask, 0x00F0);
    EXPECT_EQ(signal(1).Shift, 4);
    EXPECT_EQ((0x1234 & signal(1).Mask) >> signal(1).Shift, 3);
}

TEST_F(DriveTables, SignalWithoutAdvanceSharesTheNextRegister)
{
    // The advance takes effect after a signal has received its register. "a" takes 100 and does
    // not advance, so "b" takes 100 too and then moves on, which leaves 101 for "c".
    CurrentItemNumber = 0;
    NextSignalRegister = 100;
    DriveSize_DefineSignal(0, "a", "", oliNone, 0, 0, CURRENCY_ONE, 0, CURRENCY_ONE, TDependencySet(), {});
    DriveSize_DefineSignal(0, "b", "", oliNone, 1, 0, CURRENCY_ONE, 0, CURRENCY_ONE, TDependencySet(), {});
    DriveSize_DefineSignal(0, "c", "", oliNone, 1, 0, CURRENCY_ONE, 0, CURRENCY_ONE, TDependencySet(), {});
    EXPECT_EQ(signal(1).PRMADDR, 100);
    EXPECT_EQ(signal(2).PRMADDR, 100);
    EXPECT_EQ(signal(3).PRMADDR, 101);

    // The name goes to the signal defined last, with the blanks around it removed. The second call
    // changes neither the name nor the legacy index, which stays at 4.
    DriveSize_SetSignalSaveName("  Sig  ", 4);
    EXPECT_EQ(signal(3).SaveId, "Sig");
    DriveSize_SetSignalSaveName("Other", 5);
    EXPECT_EQ(signal(3).SaveId, "Sig") << "a save id is set once";
    EXPECT_EQ(signal(3).LegacyIndex, 4);
}

// ---- Software versions and drive models --------------------------------------------------

TEST_F(DriveTables, SoftwareVersionAndDriveModelTables)
{
    DriveSize_Initialize();
    ASSERT_EQ(FlashCount, 18);
    EXPECT_EQ(LastFlashIndex, 17);
    // The version number is no measure of age or order: 0.13 carries 1300, more than the 1190 of
    // 1.19. The index is what gives the place in the table.
    const std::tuple<int, int, const char *, const char *> versions[] = {
        {0, 0, "Standard Software (S)", "STD"},
        {1, 1300, "0.13 Software", "0.13"},
        {2, 1020, "1.02 Software", "1.02"},
        {4, 1060, "1.06 Software", "1.06"},
        {5, 1070, "1.07 Software", "1.07"},
        {12, 1140, "1.14 Software", "1.14"},
        {17, 1190, "1.19 Software", "1.19"},
    };
    for (const auto &[index, number, text, display] : versions) {
        const FLASH_REC &r = *SoftwareVersionTable[static_cast<std::size_t>(index)];
        EXPECT_EQ(r.Num, index);
        EXPECT_EQ(r.FlashNum, number);
        EXPECT_EQ(r.FlashStr, text);
        EXPECT_EQ(r.FlashVersionDisplay, display);
    }

    ASSERT_EQ(DriveModelCount, 19);
    // The row number counts from 1, so row 1 is in slot 0. Each of these models has a single code,
    // which is both ends of its range.
    const std::tuple<int, int, const char *> models[] = {
        {1, 1102, "QD70-5K3: 0.25HP / 0.2kW 100V"},
        {3, 101, "QD70-512: 1HP / 0.75kW 100V"},
        {6, 1207, "QD70-6K7: 0.5HP / 0.7kW 200V"},
        {13, 401, "QD70-813: 1HP / .75kW 400V"},
        {18, 410, "QD70-820: 10HP / 10kW 400V"},
        {19, 415, "QD70-825: 15HP / 15kW 400V"},
    };
    for (const auto &[rowNumber, code, text] : models) {
        const INVERTER_REC &r = *DriveModelTable[static_cast<std::size_t>(rowNumber - 1)];
        EXPECT_EQ(r.Num, rowNumber);
        EXPECT_EQ(r.InvNum.Minimum, code);
        EXPECT_EQ(r.InvNum.Maximum, code);
        EXPECT_EQ(r.InvStr, text);
    }

    // Disposing sets the slots to null, so record references taken before this call must not be
    // used after it.
    DriveSize_DisposeDriveTables();
    EXPECT_EQ(SoftwareVersionTable[0], nullptr);
    EXPECT_EQ(DriveModelTable[0], nullptr);
    EXPECT_EQ(ParameterList[1], nullptr);
    EXPECT_FALSE(Prm_IsValidIndex(ParameterList, 1));
}

TEST_F(DriveTables, VersionTextsUseTheLocaleDecimalSeparator)
{
    KelShared_NumberFormat().DecimalSeparator = ',';
    KelShared_NumberFormat().ThousandSeparator = '.';
    // The texts are made when the table is built, so the separators have to be set first; a later
    // change would not reach texts already stored.
    DriveSize_BuildSoftwareVersionTable();
    EXPECT_EQ(SoftwareVersionTable[2]->FlashStr, "1,02 Software");
    EXPECT_EQ(SoftwareVersionTable[2]->FlashVersionDisplay, "1,02");

    const Currency values[] = {val(1.5), val(2)};
    // Placeholders count from 1 and ignore letter case. The count of 2 leaves %p3% as it stands,
    // and the last argument is the number of decimals, so 2 appears as 2,0.
    EXPECT_EQ(DriveSize_FillPlaceholders("%p1% and %P2%, %p1% %p3%", values, 2, 1), "1,5 and 2,0, 1,5 %p3%");
    // Brings the default number format back, which the next line needs for its decimal point.
    KelShared_NumberFormat() = KelNumberFormat{};
    EXPECT_EQ(DriveSize_FillPlaceholders("v%p1%", values, 1, 2), "v1.50");
}

} // namespace
