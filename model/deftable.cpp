// Runs the built-in parameter definition table: chooses the definition set by
// software version, resolves the version variants and model-dependent columns
// of each row, hands every row to the definition step and marks the roles.
#include "model/deftable.h"

#include "model/defaults.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"

#include <QString>

#include <cstdlib>

namespace {

// Turns a row's version mark into the set of software-version indexes that have the row: the bits
// from the first index to the end of the set. dvFrom9 gives 9 and up, with 0 to 8 left clear.
FLASHSET versionSet(TDefVersions versions)
{
    FLASHSET set;
    // dvAll has no test of its own and falls through to 0, and so would a mark added to
    // TDefVersions without one here: its rows would then exist in every version.
    const std::size_t first = versions == dvFrom8 ? 8 : versions == dvFrom9 ? 9 : versions == dvFrom11 ? 11 : 0;
    for (std::size_t i = first; i < set.size(); ++i)
        set.set(i);
    return set;
}

// The four sets are built once, on the first call, and shared by all rows afterwards, so the
// returned reference stays valid for the whole run.
const FLASHSET &versionSetOf(TDefVersions versions)
{
    // Indexed directly by the enumeration value, so the entries must stand in the order of
    // TDefVersions; a new mark needs its entry at the same position.
    static const FLASHSET sets[] = {versionSet(dvAll), versionSet(dvFrom8), versionSet(dvFrom9), versionSet(dvFrom11)};
    return sets[versions];
}

// Translates one table row into the record that the definition step takes, with model-dependent
// columns already worked out for modelIndex. Kind and item list come from the calling routine, not
// from the row, so a row of a non-list kind carries pliNone whatever its List column says.
TParameterDefinition definitionOf(std::uint8_t mode, const TDefRow &row, int modelIndex, std::uint8_t kind,
                                  TPrmListId list)
{
    TParameterDefinition d;
    d.Mode = mode;
    d.Group = QChar::fromLatin1(row.Group);
    d.Number = row.Number;
    d.ListId = list;
    d.ApplicationSet = Default_ApplicationSet();
    d.Flags = row.Flags;
    d.SoftwareVersionSet = versionSetOf(row.Versions);
    d.Kind = kind;
    // The row holds the divisor as a plain whole number (1, 10 or 100), while the definition wants
    // fixed-point Currency; the cast comes first so that the product is formed in the wider type.
    d.Divisor = static_cast<Currency>(row.Divisor) * CURRENCY_ONE;
    // Each of the three columns is either a constant or a multiple of the model's rating. For
    // register 0x0201 and model index 8 the rated current is 6.1 A, so the maximum becomes 2 x 6.1
    // = 12.2 A, the minimum stays 0.1 A and the default is 6.1 A.
    d.Maximum = Default_EvaluateValue(row.Maximum, modelIndex);
    d.Minimum = Default_EvaluateValue(row.Minimum, modelIndex);
    d.Default = Default_EvaluateValue(row.Default, modelIndex);
    // The unit has to be decoded as UTF-8 because of entries such as the degree sign of the fan
    // temperature level.
    d.Unit = QString::fromUtf8(row.Unit);
    d.Title = QString::fromUtf8(row.Title);
    d.Register = row.Register;
    return d;
}

// The six definition routines; each fixes the value kind of its rows.
void Default_DefineListParameter(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    // The one routine that passes the row's own item list on.
    DriveSize_AddParameterFromDef(definitionOf(mode, row, modelIndex, 1, row.List));
}

void Default_DefineNumericParameter(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    DriveSize_AddParameterFromDef(definitionOf(mode, row, modelIndex, 0, pliNone));
}

void Default_DefineType31Parameter(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    DriveSize_AddParameterFromDef(definitionOf(mode, row, modelIndex, 31, pliNone));
}

void Default_DefineType32Parameter(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    DriveSize_AddParameterFromDef(definitionOf(mode, row, modelIndex, 32, pliNone));
}

void Default_DefineType33Parameter(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    DriveSize_AddParameterFromDef(definitionOf(mode, row, modelIndex, 33, pliNone));
}

void Default_DefineBitFieldParameter(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    DriveSize_AddParameterFromDef(definitionOf(mode, row, modelIndex, 14, pliNone));
}

void defineRow(std::uint8_t mode, const TDefRow &row, int modelIndex)
{
    // There is no default branch: a row whose kind has no case here would be left undefined
    // without any message, so a new TDefKind needs both a routine and a case.
    switch (row.Kind) {
    case dkList:
        Default_DefineListParameter(mode, row, modelIndex);
        break;
    case dkNumber:
        Default_DefineNumericParameter(mode, row, modelIndex);
        break;
    case dkType31:
        Default_DefineType31Parameter(mode, row, modelIndex);
        break;
    case dkType32:
        Default_DefineType32Parameter(mode, row, modelIndex);
        break;
    case dkType33:
        Default_DefineType33Parameter(mode, row, modelIndex);
        break;
    case dkBitField:
        Default_DefineBitFieldParameter(mode, row, modelIndex);
        break;
    }
}


} // namespace

// Built once by the lambda on first use and returned by reference; bit 0 stays clear because
// application numbers start at 1.
const FLASHSET &Default_ApplicationSet()
{
    static const FLASHSET set = [] {
        FLASHSET s;
        for (std::size_t i = 1; i <= 9; ++i)
            s.set(i);
        return s;
    }();
    return set;
}

Currency Default_GetRatedCurrent(int modelIndex)
{
    // Reads the same table that gives the default of register 0x0201, so the current scale of the
    // signals and the motor's rated current change together when the table is edited.
    return Default_RatingValue(rtRatedCurrent, modelIndex);
}

void Default_MarkDependencies(const TDependencySet &roles)
{
    // Every role in the set receives the current row number, so the call belongs directly after
    // the row's definition. When two rows carry the same role, the later one wins.
    for (int role = DEI_FIRST_PARAMETER; role <= DEI_LAST_PARAMETER; ++role)
        if (roles.test(static_cast<std::size_t>(role)))
            DependencyIndexToItem[static_cast<std::size_t>(role)] = CurrentItemNumber;
}

// Rebuilds the table from the start: reset the counters and the role table, find the model, choose
// the row set, then define the rows in table order and mark each row's role. SoftwareVersionIndex
// and DriveModelCode must be set before the call, as both decide which rows and values result.
void Default_BuildParameterTable(std::uint8_t mode)
{
    // Neither text is the letter of a group and the two differ from each other, so nothing of an
    // earlier build is left in the group tracking when the first row arrives.
    GroupCode = QStringLiteral("--");
    PrevGroupCode = QStringLiteral("XX");
    TreeGroupCount = 0;
    CurrentItemNumber = 0;
    // 0xFFFF matches no register of the built-in rows, whose highest is 0x0E50.
    ClockParameterRegisters.fill(0xFFFF);

    // Model indexes count from 1 and the table from 0, hence the subtraction after the range
    // check. An index outside 1 to 19, or an empty table entry, leaves the model code at 0; a
    // variant limited to codes 205 to 999 then does not match, and the general entry after it is
    // used.
    const int modelIndex = Default_GetModelIndex(DriveModelCode, 1);
    const INVERTER_REC *model = modelIndex >= 1 && modelIndex <= DRIVE_MODEL_ROWS ? DriveModelTable[static_cast<std::size_t>(modelIndex - 1)].get() : nullptr;
    const std::int32_t modelCode = model ? model->InvNum.Minimum : 0;

    // All parameter roles are cleared first, so that a role which no row of the chosen set carries
    // reads -1 instead of pointing at a row of the previous build.
    for (int role = DEI_FIRST_PARAMETER; role <= DEI_LAST_PARAMETER; ++role)
        DependencyIndexToItem[static_cast<std::size_t>(role)] = -1;

    const bool set1300 = Default_Uses1300Set(SoftwareVersionIndex);
    for (const TDefRow &listed : set1300 ? Default_Set1300Rows() : Default_MainSetRows()) {
        // Only main-set rows are resolved against the variants; the 1300 rows are used exactly as
        // listed. From here on the resolved row counts, including its role, so a variant has to
        // repeat the role of the row it replaces.
        const TDefRow &row = set1300 ? listed : Default_ResolveRow(listed, SoftwareVersionIndex, modelCode);
        defineRow(mode, row, modelIndex);
        // Marking follows the definition because it stores CurrentItemNumber, which this loop does
        // not advance itself; it relies on the definition step for that.
        if (row.Role != deiNone)
            Default_MarkDependencies(DriveSize_Roles({row.Role}));
    }
}

void Default_ResetItemCounts(std::uint8_t mode)
{
    if (mode != 0)
        return;
    // Parameter numbers count from 1 to ParameterCount inclusive, and numbers without a record are
    // skipped. Only the count is cleared; the item entries themselves are left as they are.
    for (int n = 1; n <= ParameterCount; ++n)
        if (PRM_REC *record = Prm_Item(ParameterList, n))
            record->ValueSTR.TOTAL = 0;
}
