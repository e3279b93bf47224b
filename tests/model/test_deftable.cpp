// The built-in parameter definition table, its item lists and the drive-model
// lookups.
#include "model/deftable.h"
#include "model/itemlists.h"
#include "model/modellookup.h"
#include "model/defaults.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Turns the group letter and number into the "gg-nn" text the tests compare against. 'A' counts as
// group 00, so group 'O' with number 80 gives "14-80"; both halves are zero-padded to two digits.
QString identifier(const TDefRow &row)
{
    return QString::asprintf("%.2d-%.2d", row.Group - 'A', row.Number);
}

// Keeps the order of the rows, so comparing two results checks the sequence as well as the
// contents.
std::vector<QString> identifiers(std::span<const TDefRow> rows)
{
    std::vector<QString> ids;
    for (const TDefRow &row : rows)
        ids.push_back(identifier(row));
    return ids;
}

// Values of the items a list offers at a software-version index.
std::set<int> offeredValues(TPrmListId list, int versionIndex)
{
    std::set<int> values;
    for (const TPrmListItem &item : ItemLists_ParameterItems())
        if (item.List == list && ItemLists_ItemAvailable(item.Availability, versionIndex))
            values.insert(item.Value);
    // A binary list offers the values 0 to 15 at whatever version index is asked for; availability
    // is tested only for the item table above.
    for (TPrmListId binary : ItemLists_BinaryLists())
        if (binary == list)
            for (int v = 0; v < 16; ++v)
                values.insert(v);
    return values;
}

TEST(DefinitionRows, SetsHaveTheirRowsOnceInAscendingOrderWithRegisterFromGroupAndNumber)
{
    for (auto rows : {Default_MainSetRows(), Default_Set1300Rows()}) {
        // Starting below zero lets the first row pass the strict comparison even when its register
        // is 0, as it is for 00-00.
        int previous = -1;
        for (const TDefRow &row : rows) {
            SCOPED_TRACE(identifier(row).toStdString());
            EXPECT_GE(row.Group, 'A');
            EXPECT_LE(row.Group, 'O');
            // The register is the group in the high byte and the number in the low byte: 14-80
            // gives 14 * 256 + 80 = 3664, which is 0x0E50.
            EXPECT_EQ(row.Register, (row.Group - 'A') * 256 + row.Number);
            // The comparison is strict, so a repeated register fails just like one out of order.
            EXPECT_GT(int(row.Register), previous);
            previous = row.Register;
        }
    }
    EXPECT_EQ(Default_MainSetRows().size(), 286u);
    EXPECT_EQ(Default_Set1300Rows().size(), 268u);
    EXPECT_EQ(Default_MainSetRows().back().Register, 0x0E50); // 14-80
}

TEST(DefinitionRows, The1300SetIsTheMainSetWithoutItsLaterRows)
{
    // These 18 identifiers are the whole difference between the two sets: 286 - 268 = 18. A row
    // added to the main set alone has to be listed here as well.
    const QStringList missing = {"02-05", "02-06", "02-08", "02-09", "02-13", "02-14", "02-15", "02-16", "02-17",
                                 "02-18", "02-19", "07-10", "07-11", "07-12", "14-35", "14-78", "14-79", "14-80"};
    std::vector<QString> expected;
    for (const QString &id : identifiers(Default_MainSetRows()))
        if (!missing.contains(id))
            expected.push_back(id);
    // Both sides are in table order, so the smaller set must also keep the sequence of the main
    // set.
    EXPECT_EQ(identifiers(Default_Set1300Rows()), expected);
    for (const TDefRow &row : Default_Set1300Rows())
        EXPECT_FALSE(row.ByVersion) << identifier(row).toStdString();
}

TEST(DefinitionRows, BothSetsPlayTheSame43RolesOnTheSameIdentifiers)
{
    // Builds a map from role to identifier for one set, checking on the way that the roles lie in
    // the parameter range.
    auto roles = [](std::span<const TDefRow> rows) {
        std::map<int, QString> byRole;
        for (const TDefRow &row : rows)
            if (row.Role != deiNone) {
                // emplace reports false when the role is already in the map, so a second row
                // claiming the same role fails here.
                EXPECT_TRUE(byRole.emplace(row.Role, identifier(row)).second) << row.Role;
                EXPECT_GE(row.Role, DEI_FIRST_PARAMETER);
                EXPECT_LE(row.Role, DEI_LAST_PARAMETER);
            }
        return byRole;
    };
    const auto main = roles(Default_MainSetRows());
    EXPECT_EQ(main.size(), 43u);
    // Comparing the maps checks role and identifier together; a role that moved to another row in
    // one set would show up even though the count stayed at 43.
    EXPECT_EQ(roles(Default_Set1300Rows()), main);
    EXPECT_EQ(main.at(deiMotorFla), "02-01");
    EXPECT_EQ(main.at(deiAlternationTimeSelection), "14-72");
    for (int unassigned : {deiAutoTuning, deiPidGain, deiTemperatureUnits, deiFrequencyCommand8, deiS6TerminalSelection})
        EXPECT_EQ(main.count(unassigned), 0u);
}

TEST(DefinitionRows, VariantsReplaceOnlyRowsMarkedByVersion)
{
    std::set<int> varied;
    for (const TDefVariant &variant : Default_Variants()) {
        const auto rows = Default_MainSetRows();
        // A variant is tied to its base row by register alone, so the register has to exist in the
        // main set.
        const auto base = std::find_if(rows.begin(), rows.end(),
                                       [&](const TDefRow &row) { return row.Register == variant.Row.Register; });
        // Must stop the test on failure, because the next lines dereference the iterator.
        ASSERT_NE(base, rows.end());
        EXPECT_TRUE(base->ByVersion);
        // A variant may change other columns, but its role and version set have to match the base
        // row; otherwise the role or the applicability would depend on which row was resolved.
        EXPECT_EQ(base->Role, variant.Row.Role);
        EXPECT_EQ(base->Versions, variant.Row.Versions);
        varied.insert(variant.Row.Register);
    }
    // The set holds registers, so several variants of one row count once. Since each variant was
    // found on a marked row, 23 varied registers against 23 marked rows means that no marked row
    // is left without a variant.
    EXPECT_EQ(varied.size(), 23u);
    EXPECT_EQ(std::count_if(Default_MainSetRows().begin(), Default_MainSetRows().end(),
                            [](const TDefRow &row) { return row.ByVersion; }),
              23);
}

// What the definition step refuses, and what it cannot see: a list row's
// default must be one of the items its range offers.
TEST(DefinitionRows, EveryRowIsValidForEveryVersionAndModel)
{
    for (int version = 0; version < 18; ++version) {
        const auto rows = Default_Uses1300Set(version) ? Default_Set1300Rows() : Default_MainSetRows();
        for (int model = 1; model <= DRIVE_MODEL_ROWS; ++model) {
            // The codes are combined with each model row independently, so pairs that the drive
            // table itself does not contain are checked too. They lie on both sides of 205, where
            // the braking level columns change.
            for (std::int32_t code : {201, 205, 415, 1102}) {
                for (const TDefRow &listed : rows) {
                    // Resolve before reading any column: for a marked row the limits, the default
                    // and the list may come from a variant.
                    const TDefRow &row = Default_ResolveRow(listed, version, code);
                    SCOPED_TRACE(identifier(row).toStdString() + " version " + std::to_string(version) + " model "
                                 + std::to_string(model));
                    // The limits and the default can depend on the model row, so they are
                    // evaluated for the current model before being compared.
                    const Currency minimum = Default_EvaluateValue(row.Minimum, model);
                    const Currency maximum = Default_EvaluateValue(row.Maximum, model);
                    const Currency fallback = Default_EvaluateValue(row.Default, model);
                    EXPECT_TRUE(row.Divisor == 1 || row.Divisor == 10 || row.Divisor == 100);
                    EXPECT_LE(minimum, maximum);
                    // A range that holds a single value is accepted only on a row with flag bit
                    // 0x04 set.
                    if (minimum == maximum) {
                        EXPECT_TRUE(row.Flags & 0x04);
                    }
                    EXPECT_GE(fallback, minimum);
                    EXPECT_LE(fallback, maximum);
                    // Only bits 2 to 5 may be set: 0x04 or 0x20 passes, while 0x01 or 0x40 leaves
                    // a remainder after the mask and fails.
                    EXPECT_EQ(row.Flags & ~0x3C, 0);
                    // Comparing the two conditions with each other covers both directions: a list
                    // row needs a list, and a row of another kind must not name one.
                    EXPECT_EQ(row.Kind == dkList, row.List != pliNone);
                    if (row.Kind == dkList) {
                        const auto offered = offeredValues(row.List, version);
                        ASSERT_FALSE(offered.empty());
                        EXPECT_TRUE(offered.count(int(fallback / CURRENCY_ONE)));
                        // The division in the line above drops any fraction, so a default of 1.5
                        // would be looked up as item 1. The remainder check rules that out.
                        EXPECT_EQ(fallback % CURRENCY_ONE, 0);
                    }
                }
            }
        }
    }
}

TEST(DefinitionRows, ModelAndVersionDependentColumns)
{
    // Looks up a row the way a build does: choose the set by version, find the identifier, then
    // resolve the variant. An unknown identifier throws instead of returning a row that could
    // mislead the checks below.
    auto row = [](const char *id, int version, std::int32_t code) -> const TDefRow & {
        const auto rows = Default_Uses1300Set(version) ? Default_Set1300Rows() : Default_MainSetRows();
        for (const TDefRow &r : rows)
            if (identifier(r) == id)
                return Default_ResolveRow(r, version, code);
        throw std::runtime_error(id);
    };
    // Rated current: the maximum is twice the model's entry.
    EXPECT_EQ(Default_EvaluateValue(row("02-01", 0, 205).Maximum, 10), 270000);
    EXPECT_EQ(Default_EvaluateValue(row("02-01", 0, 205).Default, 10), 135000);
    EXPECT_EQ(Default_EvaluateValue(row("02-01", 0, 415).Maximum, 19), 372000);
    // The same entry feeds default and maximum: row 19 holds 186000, and twice that is the 372000
    // expected above. For row 10 the default of 135000 doubles to 270000.
    EXPECT_EQ(Default_RatingValue(rtRatedCurrent, 19), 186000);
    // DC braking level follows the model code from version index 8 on.
    EXPECT_EQ(row("07-10", 8, 205).Maximum.Constant, 100 * CURRENCY_ONE);
    EXPECT_EQ(row("07-10", 8, 205).Default.Constant, 50 * CURRENCY_ONE);
    EXPECT_EQ(row("07-10", 8, 203).Maximum.Constant, 20 * CURRENCY_ONE);
    EXPECT_EQ(row("07-10", 8, 1102).Default.Constant, 0);
    // The title is one of the columns that vary: at index 7 the row is reserved, while from index
    // 8 on it carries the braking level.
    EXPECT_EQ(QString(row("07-10", 7, 205).Title), "Reserved");
    // Trip prevention defaults.
    for (int version : {0, 2, 3, 5, 6, 17})
        EXPECT_EQ(row("08-01", version, 205).Default.Constant, (version >= 3 && version <= 5 ? 160 : 200) * CURRENCY_ONE);
    // 03-11 range by version.
    const std::map<int, int> relayMaximum = {{0, 15}, {1, 14}, {4, 15}, {8, 18}, {9, 23}, {17, 23}};
    // The maximum has to move with the items of the relay list. At index 8 it is 18 and the list
    // offers 19 values, counted from 0; at index 9 it is 23 against 24 values.
    for (auto [version, maximum] : relayMaximum)
        EXPECT_EQ(row("03-11", version, 205).Maximum.Constant, maximum * CURRENCY_ONE) << version;
    // Voltage class tables.
    EXPECT_EQ(Default_EvaluateValue(row("01-01", 0, 205).Default, 12), 2200000);
    // Model rows 12 and 13 are neighbours on either side of the step between the two voltage
    // classes, so the default doubles from one row to the next.
    EXPECT_EQ(Default_EvaluateValue(row("01-01", 0, 205).Default, 13), 4400000);
    EXPECT_EQ(Default_EvaluateValue(row("03-21", 2, 205).Default, 4), 3400000);
    // The model row stays at 4 and only the version index goes from 2 to 3, which raises the
    // default from 3400000 to 3600000.
    EXPECT_EQ(Default_EvaluateValue(row("03-21", 3, 205).Default, 4), 3600000);
    // Index 0 and index 2 agree everywhere.
    for (const TDefRow &listed : Default_MainSetRows()) {
        const TDefRow &a = Default_ResolveRow(listed, 0, 205);
        const TDefRow &b = Default_ResolveRow(listed, 2, 205);
        // Addresses are compared, not columns: both indexes must resolve to the very same row
        // object, so a variant with equal contents would still fail.
        EXPECT_EQ(&a, &b) << identifier(listed).toStdString();
    }
}

TEST(ItemLists, EveryListRowHasItemsAndEveryListIsUsed)
{
    std::set<int> withItems;
    for (const TPrmListItem &item : ItemLists_ParameterItems())
        withItems.insert(item.List);
    for (TPrmListId binary : ItemLists_BinaryLists())
        withItems.insert(binary);
    // The constant has to be kept in step with the lists that have items, counting the binary
    // lists among them.
    EXPECT_EQ(withItems.size(), std::size_t(PRM_LISTS_WITH_ITEMS));

    std::set<int> used;
    for (auto rows : {Default_MainSetRows(), Default_Set1300Rows()})
        for (const TDefRow &row : rows)
            used.insert(row.List);
    for (const TDefVariant &variant : Default_Variants())
        used.insert(variant.Row.List);
    // Rows that are not list rows carry pliNone, which has no items and would upset the
    // comparison.
    used.erase(pliNone);
    // Equality works both ways: it catches a list that a row uses but that has no items, and a
    // list with items that no row or variant uses.
    EXPECT_EQ(used, withItems);

    // A list offers each value once, in the order given.
    std::map<int, std::set<int>> seen;
    // Availability is ignored here, so one list cannot hold two items with the same value even if
    // they were meant for different version indexes.
    for (const TPrmListItem &item : ItemLists_ParameterItems())
        EXPECT_TRUE(seen[item.List].insert(item.Value).second) << item.List << " " << item.Value;

    std::set<int> signalLists;
    for (const TOscListItem &item : ItemLists_SignalItems())
        signalLists.insert(item.List);
    // oliWarningState is not among these lists; the list builder test further down relies on it
    // having no items.
    EXPECT_EQ(signalLists, (std::set<int>{oliAbnormalState, oliDirectionState, oliFaultLog, oliOperationState,
                                          oliReadyState, oliResetParameter, oliReverseCommand, oliTerminal}));
}

TEST(ItemLists, VersionTrimmedLists)
{
    // Counts distinct values rather than table entries, because offeredValues returns a set.
    auto count = [](TPrmListId list, int version) { return offeredValues(list, version).size(); };
    EXPECT_EQ(count(pliOutRela, 0), 16u);
    // Index 1 offers one relay item fewer than index 0, so the counts do not simply grow with the
    // index.
    EXPECT_EQ(count(pliOutRela, 1), 15u);
    EXPECT_EQ(count(pliOutRela, 7), 16u);
    EXPECT_EQ(count(pliOutRela, 8), 19u);
    EXPECT_EQ(count(pliOutRela, 9), 24u);
    EXPECT_EQ(count(pliOutRela, 17), 24u);
    EXPECT_EQ(count(pliPIDControlMode, 1), 5u);
    EXPECT_EQ(count(pliPIDControlMode, 0), 9u);
    EXPECT_EQ(count(pliRTUCd, 1), 2u);
    EXPECT_EQ(count(pliRTUCd, 3), 3u);
    // count on a set yields 0 or 1, so these lines ask whether a single value is offered at that
    // index.
    EXPECT_EQ(offeredValues(pliMultiFuncTermSetting, 7).count(19), 0u);
    EXPECT_EQ(offeredValues(pliMultiFuncTermSetting, 8).count(20), 1u);
    EXPECT_EQ(offeredValues(pliMultiFuncTermSetting, 17).count(5), 0u);
}

TEST(ItemLists, TextsAreKeptAsWritten)
{
    // Returns the text of the first matching item whatever its availability. A missing item gives
    // a null string, which differs from the expected texts below.
    auto text = [](TPrmListId list, int value) {
        for (const TPrmListItem &item : ItemLists_ParameterItems())
            if (item.List == list && item.Value == value)
                return QString::fromUtf8(item.Text);
        return QString();
    };
    EXPECT_EQ(text(pliOutRela, 3), QString::fromUtf8("Frequency Reached (3-13\u00B13-14)"));
    EXPECT_EQ(text(pliPIDFeedbackLossDetection, 2), "Enabled - Drive \"STOPS\" after feedback loss");
    EXPECT_EQ(text(pliRestoreFactorySetting, 1150), "1150: Factory settings 50Hz, 220V/380V drive");
    EXPECT_EQ(text(pliBasicCtrlMode, 0), "V/F");
    int faultItems = 0;
    for (const TOscListItem &item : ItemLists_SignalItems()) {
        if (item.List != oliFaultLog)
            continue;
        // The counter advances with each fault item, so the values must run 0, 1, 2 and on in
        // table order without a gap. This makes an item's position equal to its value.
        EXPECT_EQ(item.Value, faultItems++);
        if (item.Value == 21) {
            EXPECT_STREQ(item.Text, "OC-S)");
        } else if (item.Value == 33) {
            EXPECT_STREQ(item.Text, "ERR6 - Communication failure");
        }
    }
    EXPECT_EQ(faultItems, 41);
    bool unitFound = false;
    for (const TDefRow &row : Default_MainSetRows())
        if (identifier(row) == "08-16")
            unitFound = QString::fromUtf8(row.Unit) == QString::fromUtf8("\u00B0C");
    // Also fails when the table has no row 08-16, since the flag is set only inside the loop.
    EXPECT_TRUE(unitFound);
}

// ---- Drive-model lookups over a small table of our own ---------------------------
class ModelLookup : public ::testing::Test
{
protected:
    // The drive-model table is global, so its records are moved aside first and the slots are left
    // null. The six rows added here then form the whole table, with the count at 6.
    void SetUp() override
    {
        saved = DriveModelCount;
        for (auto &row : DriveModelTable)
            savedRows.push_back(std::move(row));
        add(1, 1102, 1102, "QD70-5K3: 0.25HP / 0.2kW 100V");
        add(2, 1205, 1205, "QD70-6K7: 0.5HP / 0.4kW 200V");
        add(3, 1207, 1207, "QD70-6K7: 0.5HP / 0.7kW 200V");
        add(4, 300, 310, " \tQD70-RNG : ranged");
        add(5, 500, 500, "no separator");
        add(6, 600, 600, ": no designation");
    }
    // Puts each record back into the slot it came from, which works because SetUp saved them in
    // table order. The move assignment also frees the rows this test added.
    void TearDown() override
    {
        for (std::size_t i = 0; i < DriveModelTable.size(); ++i)
            DriveModelTable[i] = std::move(savedRows[i]);
        DriveModelCount = saved;
    }
    // Rows are numbered from 1 but stored from slot 0. Each call sets the count to its own row
    // number, so rows have to be added in ascending order without gaps.
    void add(int row, std::int32_t minimum, std::int32_t maximum, const char *text)
    {
        auto rec = std::make_unique<INVERTER_REC>();
        rec->Num = static_cast<std::uint8_t>(row);
        rec->InvNum.Minimum = minimum;
        rec->InvNum.Maximum = maximum;
        rec->InvStr = QString::fromUtf8(text);
        DriveModelTable[static_cast<std::size_t>(row - 1)] = std::move(rec);
        DriveModelCount = row;
    }
    static QString shortName(std::int32_t code)
    {
        QString text;
        Default_GetModelShortName(code, text);
        return text;
    }
    static QString name(std::int32_t code)
    {
        QString text;
        Default_GetModelName(code, text);
        return text;
    }
    std::int32_t saved = 0;
    std::vector<std::unique_ptr<INVERTER_REC>> savedRows;
};

TEST_F(ModelLookup, IndexByCodeRange)
{
    EXPECT_EQ(Default_GetModelIndex(1102, 7), 1);
    // 305 lies inside the range 300 to 310 of row 4. The second argument is returned only when no
    // range holds the code, as with 999 below.
    EXPECT_EQ(Default_GetModelIndex(305, 0), 4);
    EXPECT_EQ(Default_GetModelIndex(999, 7), 7);
    // With a count of 0 the filled slots must not be looked at, so even a known code gives the
    // fallback.
    DriveModelCount = 0;
    EXPECT_EQ(Default_GetModelIndex(1102, 9), 9);
}

TEST_F(ModelLookup, TextParts)
{
    EXPECT_EQ(shortName(1102), "QD70-5K3");
    EXPECT_EQ(name(1102), "0.25HP / 0.2kW 100V");
    // The text is split at the colon and both parts are trimmed: " \tQD70-RNG : ranged" gives
    // "QD70-RNG" and "ranged".
    EXPECT_EQ(shortName(300), "QD70-RNG");
    EXPECT_EQ(name(310), "ranged");
    EXPECT_EQ(shortName(999), "UNKNOWN");
    EXPECT_EQ(name(999), "UNKNOWN");
    // Without a colon neither part can be told apart, so both lookups give UNKNOWN although the
    // row was found.
    EXPECT_EQ(shortName(500), "UNKNOWN");
    EXPECT_EQ(name(500), "UNKNOWN");
    EXPECT_EQ(shortName(600), "UNKNOWN");
    // An empty part before the colon makes only the short name UNKNOWN; the part after it is still
    // returned.
    EXPECT_EQ(name(600), "no designation");
}

TEST_F(ModelLookup, FindCodeByDesignation)
{
    // The comparison ignores case.
    EXPECT_EQ(Default_FindModelCode("qd70-5k3"), 1102);
    EXPECT_EQ(Default_FindModelCode(shortName(1207)), 1205); // a shared designation reads back as the first row
    // For a row that covers a range the upper end is returned, here 310 out of 300 to 310.
    EXPECT_EQ(Default_FindModelCode("QD70-RNG"), 310);
    EXPECT_EQ(Default_FindModelCode("QD70-999"), -1);
    // With these two gone no remaining row has UNKNOWN as its designation, so the 1102 below does
    // not come from such a match. The count stays at 6 and still covers the two empty slots.
    DriveModelTable[4].reset(); // rows whose designation reads as UNKNOWN
    DriveModelTable[5].reset();
    EXPECT_EQ(Default_FindModelCode("unknown"), 1102);
}

// ---- The table as the drive tables are built from it -----------------------------

class BuiltInTables : public modeltest::ModelTest
{
protected:
    // The source has to be switched before DriveSize_Initialize, so that the parameter, version
    // and model counts come from the built-in tables.
    void SetUp() override
    {
        modeltest::ModelTest::SetUp();
        DriveSize_TableSource() = DriveSize_BuiltInTableSource();
        DriveSize_Initialize();
    }

    // Rebuilds for a software-version index and a drive-model row (1..19).
    static void select(int version, int modelRow)
    {
        // The build takes version and model from these globals, so both are set before it runs.
        // The model code is the lower end of the row's range.
        SoftwareVersionIndex = version;
        DriveModelCode = DriveModelTable[static_cast<std::size_t>(modelRow - 1)]->InvNum.Minimum;
        DriveSize_BuildDriveTables(1);
    }

    // Returns the first match among all records, including those a smaller set did not rewrite.
    // After a 1300 build, 14-30 is both in the new rows and in stale record 269, and the search
    // finds the new one because it comes first.
    static PRM_REC &parameter(const QString &id)
    {
        for (int n = 1; n <= ParameterCount; ++n)
            if (ParameterList[static_cast<std::size_t>(n)]->PARAMETER_ID == id)
                return *ParameterList[static_cast<std::size_t>(n)];
        throw std::runtime_error(id.toStdString());
    }

    static QStringList itemTexts(const PRM_REC &rec)
    {
        QStringList texts;
        for (int i = 0; i < rec.ValueSTR.TOTAL; ++i)
            texts << rec.ValueSTR.STRARRAY[static_cast<std::size_t>(i)];
        return texts;
    }

    // Looks at the stored item values, not at positions or texts, as the two differ in lists with
    // gaps.
    static bool offers(const PRM_REC &rec, int value)
    {
        for (int i = 0; i < rec.ValueSTR.TOTAL; ++i)
            if (rec.ValueSTR.TRVALUE[static_cast<std::size_t>(i)] == value)
                return true;
        return false;
    }
};

// What a build leaves in a parameter record, for comparing two builds.
QString describe(const PRM_REC &rec)
{
    // Each arg call fills the lowest marker still open, so the order of the calls decides which
    // field lands where. Of the value slots only the first takes part in the comparison.
    QString text = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(rec.PARAMETER_ID, rec.Title)
                       .arg(rec.PRMADDR)
                       .arg(rec.EDIT_TYPE)
                       .arg(rec.Range_Step.Divisor)
                       .arg(PrmRangeStep_Get(rec.Range_Step, 1))
                       .arg(PrmRangeStep_Get(rec.Range_Step, 2))
                       .arg(rec.Value_Index[0])
                       .arg(PrmRangeStep_GetUnitText(rec.Range_Step));
    // Formatted as a separate string so that its markers can start again at %1.
    text += QStringLiteral("|%1|%2|%3|%4|%5").arg(rec.MONITOR_ONLY).arg(rec.RUNNING).arg(rec.KVA_TOTAL).arg(rec.PRM_VISIBLE)
                .arg(QString::fromStdString(rec.FLASHNO_INDEX.to_string()));
    for (int i = 0; i < rec.ValueSTR.TOTAL; ++i)
        text += QLatin1Char('|') + rec.ValueSTR.STRARRAY[static_cast<std::size_t>(i)];
    return text;
}

// Goes through all ParameterCount records, so records above the end of the 1300 set are compared
// as well.
QStringList describeAll()
{
    QStringList all;
    for (int n = 1; n <= ParameterCount; ++n)
        all << describe(*ParameterList[static_cast<std::size_t>(n)]);
    return all;
}

TEST_F(BuiltInTables, EveryVersionAndModelBuildsWithRolesAndOfferedDefaults)
{
    ASSERT_EQ(ParameterCount, 286);
    ASSERT_EQ(FlashCount, 18);
    ASSERT_EQ(DriveModelCount, 19);
    for (int version = 0; version < FlashCount; ++version) {
        for (int model = 1; model <= DriveModelCount; ++model) {
            SCOPED_TRACE("version " + std::to_string(version) + " model " + std::to_string(model));
            // Gives the text of a fatal error raised during the build, or an empty string if there
            // was none.
            const QString fault = modeltest::fatalMessage([&] { select(version, model); });
            ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
            // Index 1 is the one that builds from the 1300 set; records above 268 are then left
            // out of the checks.
            const int rows = version == 1 ? 268 : 286;
            int assigned = 0;
            for (int role = DEI_FIRST_PARAMETER; role <= DEI_LAST_PARAMETER; ++role) {
                const int n = DependencyIndexToItem[static_cast<std::size_t>(role)];
                // -1 marks a role that no row plays. The rest must point at a record the current
                // set has written, not at a leftover one.
                if (n == -1)
                    continue;
                ++assigned;
                ASSERT_GE(n, 1);
                ASSERT_LE(n, rows);
            }
            EXPECT_EQ(assigned, 43);
            for (int n = 1; n <= rows; ++n) {
                const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
                if (rec.EDIT_TYPE == 1) {
                    // The value is stored scaled, so it is divided by CURRENCY_ONE before being
                    // compared with the plain item values.
                    EXPECT_TRUE(offers(rec, int(rec.Value_Index[0] / CURRENCY_ONE))) << rec.PARAMETER_ID.toStdString();
                }
            }
        }
    }
}

TEST_F(BuiltInTables, CountsIdentifiersRegistersAndRoles)
{
    // The order matters: the checks after the loop expect a main-set build followed by a 1300
    // build.
    for (int version : {0, 1}) {
        select(version, 1);
        const int rows = version == 1 ? 268 : 286;
        QSet<QString> ids;
        for (int n = 1; n <= rows; ++n) {
            const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
            EXPECT_EQ(rec.Num, n);
            EXPECT_EQ(rec.SaveId, rec.PARAMETER_ID);
            ids.insert(rec.PARAMETER_ID);
            const int group = rec.PARAMETER_ID.left(2).toInt();
            EXPECT_EQ(rec.PRMADDR, group * 256 + rec.PRMNUM) << rec.PARAMETER_ID.toStdString();
        }
        // The set drops duplicates, so a size equal to the row count shows that the identifiers
        // are unique.
        EXPECT_EQ(ids.size(), rows);
        // The 1300 set has no 14-80; at index 1 this finds the record still left from the main-set
        // build before it.
        EXPECT_EQ(parameter("14-80").PRMADDR, 0x0E50);
        EXPECT_EQ(parameter("08-16").PRMADDR, 0x0810);
        // The roles point at the same identifiers in both sets.
        EXPECT_EQ(ParameterList[DependencyIndexToItem[deiMotorFla]]->PARAMETER_ID, "02-01");
        EXPECT_EQ(ParameterList[DependencyIndexToItem[deiPumpUnits]]->PARAMETER_ID, "14-36");
        EXPECT_EQ(ParameterList[DependencyIndexToItem[deiS5TerminalSelection]]->PARAMETER_ID, "03-04");
        EXPECT_EQ(DependencyIndexToItem[deiAutoTuning], -1);
        EXPECT_EQ(DependencyIndexToItem[deiTemperatureUnits], -1);
        // Same identifier, another number where the 1300 set has fewer rows before it.
        EXPECT_EQ(DependencyIndexToItem[deiS1TerminalSelection], version == 1 ? 46 : 57);
    }
    // With the 1300 set the records above it keep the last main-set rows,
    // which do not exist at index 1.
    EXPECT_EQ(ParameterList[268]->PARAMETER_ID, "14-77");
    // The leftover records begin in the middle of group 14, so 14-30 now exists twice; the cleared
    // version bit 1 marks the leftover copy as not applicable.
    EXPECT_EQ(ParameterList[269]->PARAMETER_ID, "14-30");
    for (int n = 269; n <= 286; ++n)
        EXPECT_FALSE(ParameterList[static_cast<std::size_t>(n)]->FLASHNO_INDEX.test(1));
}

TEST_F(BuiltInTables, SwitchingToThe1300SetAndBackRestoresEveryRow)
{
    select(0, 10);
    const QStringList before = describeAll();
    select(1, 10);
    // Shows that the build in between really changed the records; without it the last comparison
    // would prove little.
    EXPECT_NE(describeAll(), before);
    select(0, 10);
    EXPECT_EQ(describeAll(), before);
}

TEST_F(BuiltInTables, ModelDependentColumns)
{
    select(0, 10);
    EXPECT_EQ(PrmRangeStep_Get(parameter("02-01").Range_Step, 2), 270000);
    EXPECT_EQ(parameter("02-01").Value_Index[0], 135000);
    select(0, 19);
    EXPECT_EQ(PrmRangeStep_Get(parameter("02-01").Range_Step, 2), 372000);
    // Another value slot than the first also holds the model's default after a build.
    EXPECT_EQ(parameter("02-01").Value_Index[8], 186000);
    EXPECT_EQ(parameter("01-01").Value_Index[0], 4400000);
    // A code without a drive-model row builds as model 1.
    SoftwareVersionIndex = 0;
    // 999 lies in none of the code ranges, so the build falls back to row 1 and its rated current
    // of 10000.
    DriveModelCode = 999;
    DriveSize_BuildDriveTables(1);
    EXPECT_EQ(parameter("02-01").Value_Index[0], 10000);
    // DC braking level at index 8 by model code: 205 (row 10) and above, below 205 (row 9), 1102 (row 1).
    select(8, 10);
    EXPECT_EQ(PrmRangeStep_Get(parameter("07-10").Range_Step, 2), 100 * CURRENCY_ONE);
    EXPECT_EQ(parameter("07-10").Value_Index[0], 50 * CURRENCY_ONE);
    select(8, 9);
    EXPECT_EQ(PrmRangeStep_Get(parameter("07-10").Range_Step, 2), 20 * CURRENCY_ONE);
    select(8, 1);
    EXPECT_EQ(parameter("07-10").Value_Index[0], 0);
    EXPECT_EQ(parameter("07-10").Title, "DC Injection Braking level");
}

TEST_F(BuiltInTables, VersionDependentApplicabilityAndItems)
{
    struct Case
    {
        int Version;
        bool Group14, PumpShift, CurrentLimit;
        int RelayItems;
    };
    // The flags switch on one after another: group 14 at index 8, the pump shift row at 9, and the
    // current limit row by index 11.
    const Case cases[] = {{0, false, false, false, 16}, {1, false, false, false, 15}, {7, false, false, false, 16},
                          {8, true, false, false, 19},  {9, true, true, false, 24},    {11, true, true, true, 24},
                          {17, true, true, true, 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Version);
        select(c.Version, 1);
        EXPECT_EQ(parameter("14-00").FLASHNO_INDEX.test(c.Version), c.Group14);
        // The 1300 set has neither 14-35 nor 14-78, so a build at index 1 writes no record for
        // them.
        if (c.Version != 1) {
            EXPECT_EQ(parameter("14-35").FLASHNO_INDEX.test(c.Version), c.PumpShift);
            EXPECT_EQ(parameter("14-78").FLASHNO_INDEX.test(c.Version), c.CurrentLimit);
        }
        EXPECT_EQ(parameter("03-11").ValueSTR.TOTAL, c.RelayItems);
        EXPECT_EQ(parameter("00-00").ValueSTR.TOTAL, 2);
        EXPECT_FALSE(offers(parameter("03-00"), 5));
        // Value 20 belongs to the items that appear from index 8 on, in line with the check on the
        // list itself.
        EXPECT_EQ(offers(parameter("03-04"), 20), c.Version >= 8);
    }
    // From here on the tables are still those of the last case, index 17.
    EXPECT_EQ(itemTexts(parameter("00-00")), QStringList({"00:V/F", "01:SLV"}));
    EXPECT_EQ(itemTexts(parameter("07-09")), QStringList({"00:Deceleration to stop", "01:Coast to stop"}));
    EXPECT_EQ(parameter("00-02").ValueSTR.TOTAL, 3);
    // The builder puts the value and a colon before each item text. This text already starts with
    // its own number, which is why 1150 appears twice.
    EXPECT_TRUE(itemTexts(parameter("13-08")).contains("1150:1150: Factory settings 50Hz, 220V/380V drive"));
    // A binary list has its texts made from the value: 5 is shown as its four bits, 0101. value()
    // gives an empty string if the list is too short, so the check fails without going out of
    // bounds.
    EXPECT_EQ(itemTexts(parameter("08-00")).value(5), "05:(0101b)");
    EXPECT_EQ(parameter("09-02").ValueSTR.TOTAL, 5); // "Remote Keypad Control" from index 11 on
    select(0, 1);
    EXPECT_EQ(parameter("09-02").ValueSTR.TOTAL, 4);
}

TEST_F(BuiltInTables, SignalLists)
{
    auto texts = [](int n) {
        QStringList t;
        const PRM_REC &rec = *SignalList[static_cast<std::size_t>(n)];
        for (int i = 0; i < rec.ValueSTR.TOTAL; ++i)
            t << rec.ValueSTR.STRARRAY[static_cast<std::size_t>(i)];
        return t;
    };
    // Signals are reached through the same role table as parameters, but the number found there
    // indexes SignalList.
    const PRM_REC &faults = *SignalList[static_cast<std::size_t>(DependencyIndexToItem[deiFaultDescription])];
    ASSERT_EQ(faults.ValueSTR.TOTAL, 41);
    EXPECT_EQ(faults.ValueSTR.STRARRAY[21], "OC-S)");
    EXPECT_EQ(faults.ValueSTR.TRVALUE[33], 33);
    EXPECT_EQ(texts(DependencyIndexToItem[deiResetParameter]),
              QStringList({"None", "Initialization (60Hz)", "Initialization (50Hz)"}));
    // Signal texts are taken over as they are, without the value prefix that parameter items get.
    EXPECT_EQ(texts(DependencyIndexToItem[deiTerminalS1]), QStringList({"Open", "01 Closed"}));
    // The item at position 1 stands for 1160, so a position must be translated through TRVALUE
    // before it is used as a value.
    EXPECT_EQ(SignalList[static_cast<std::size_t>(DependencyIndexToItem[deiResetParameter])]->ValueSTR.TRVALUE[1], 1160);
}

TEST_F(BuiltInTables, ItemCountsAndFaultsOfTheListBuilders)
{
    // The first build starts every list empty; a rebuild leaves the counts to the list builders.
    PRM_REC &controlMode = parameter("00-00");
    Default_ResetItemCounts(1);
    EXPECT_EQ(controlMode.ValueSTR.TOTAL, 2);
    Default_ResetItemCounts(0);
    EXPECT_EQ(controlMode.ValueSTR.TOTAL, 0);

    const int n = controlMode.Num;
    // List id 200 has no items. Whether that is an error depends on the edit type of the record
    // whose number is passed: 00-00 is a list parameter and faults, while 00-08 below passes
    // without a message.
    EXPECT_EQ(modeltest::fatalMessage([&] {
                  DriveSize_BuildParameterItems(controlMode.ValueSTR, static_cast<TPrmListId>(200), n);
              }),
              "Edit type is combo box but no list found for Save ID: 00-00");
    PRM_REC &number = parameter("00-08");
    EXPECT_TRUE(modeltest::fatalMessage([&] {
                    DriveSize_BuildParameterItems(number.ValueSTR, static_cast<TPrmListId>(200), number.Num);
                }).isEmpty());

    const int faultSignal = DependencyIndexToItem[deiFaultDescription];
    PRM_REC &faults = *SignalList[static_cast<std::size_t>(faultSignal)];
    EXPECT_EQ(modeltest::fatalMessage([&] { DriveSize_BuildSignalItems(faults.ValueSTR, oliWarningState, faultSignal); }),
              QStringLiteral("Signal type is value list but no list found! Address: %1").arg(faults.PRMADDR));
    const int plain = DependencyIndexToItem[deiDcBusVoltage];
    PRM_REC &dcBus = *SignalList[static_cast<std::size_t>(plain)];
    // The opposite case: the list has items but the signal is not a value list, and this is
    // reported with a different message.
    EXPECT_EQ(modeltest::fatalMessage([&] { DriveSize_BuildSignalItems(dcBus.ValueSTR, oliTerminal, plain); }),
              QStringLiteral("Error in list for Address: %1").arg(dcBus.PRMADDR));
}

TEST_F(BuiltInTables, ModelDesignationsReadBackAsTheirCode)
{
    EXPECT_EQ(Default_GetModelIndex(1102, 5), 1);
    EXPECT_EQ(Default_GetModelIndex(999, 5), 5);
    EXPECT_EQ(Default_FindModelCode("UNKNOWN"), 1102);
    for (int row = 1; row <= DriveModelCount; ++row) {
        // The upper end of the range is used because that is the code Default_FindModelCode
        // returns.
        const std::int32_t code = DriveModelTable[static_cast<std::size_t>(row - 1)]->InvNum.Maximum;
        QString designation;
        Default_GetModelShortName(code, designation);
        // Rows 5 and 6 share their designation; both read back as row 5.
        EXPECT_EQ(Default_FindModelCode(designation.toLower()), row == 6 ? 1205 : code) << row;
    }
    QString text;
    Default_GetModelName(210, text);
    EXPECT_EQ(text, "10HP / 7.5kW 200V");
    Default_GetModelShortName(401, text);
    EXPECT_EQ(text, "QD70-813");
}

} // namespace
