/*
 * Builds the in-memory tables of drive parameters, oscilloscope signals, software versions and
 * drive models that the rest of the program reads. The build mode steers everything: mode 0
 * allocates numbered records, other modes refill the records already there. Rows arrive one at a
 * time, take their number from the shared CurrentItemNumber, are stored and then checked, and a
 * bad definition ends the program. Item texts are attached only after the rows exist. Table
 * contents come through a replaceable set of callbacks, and window updates go through optional
 * hooks.
 */
#include "model/drivesize.h"
#include "model/appstate.h"
#include "model/defaults.h"
#include "model/deftable.h"
#include "model/oscaccess.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "platform/fatal.h"

#include <QRegularExpression>

namespace {

// Has to stay in step with the "80" spelled out in the message of addItem.
constexpr int MAX_LIST_ITEMS = 80;
// Serves both as the register of the first signal and as the lowest address DriveSize_AddOscSignal
// accepts.
constexpr int FIRST_SIGNAL_REGISTER = 62;

// Rounds to the nearest scaled integer, halves away from zero. The cast alone cuts towards zero,
// so a product such as 1.02 * CURRENCY_ONE that lands just below a whole number would lose one
// unit.
constexpr Currency value(double v)
{
    return static_cast<Currency>(v * CURRENCY_ONE + (v < 0 ? -0.5 : 0.5));
}

// Shows the message in an error box and ends the program.
[[noreturn]] void fail(const QString &message)
{
    Fatal_Stop(message);
}

// Group digits of a group letter: 'A' -> "00" ... 'Z' -> "25", otherwise "@@".
QString groupText(QChar letter)
{
    if (letter >= 'A' && letter <= 'Z')
        return QString::asprintf("%.2d", letter.unicode() - 'A');
    return QStringLiteral("@@");
}

// Appends one entry at slot TOTAL - 1 of the parallel arrays in the list. The arrays share that
// index, so they have to be written together.
void addItem(DESC_REC &list, const QString &display, const std::array<bool, 4> &enable, std::uint16_t itemValue,
             const QString &longText)
{
    list.TOTAL += 1;
    if (list.TOTAL > MAX_LIST_ITEMS) {
        // TOTAL is put back to the limit before stopping, so it does not claim a slot that was
        // never filled.
        list.TOTAL = MAX_LIST_ITEMS;
        fail(QStringLiteral("Parameter too many items listed, max = ") + QStringLiteral("80") + QStringLiteral("!"));
    }
    const auto i = static_cast<std::size_t>(list.TOTAL - 1);
    // The caller supplies four enable flags; the fifth one stored is always false.
    list.ENABLE_A[i] = {enable[0], enable[1], enable[2], enable[3], false};
    list.STRARRAY[i] = display;
    list.TRVALUE[i] = itemValue;
    list.Ext[i] = longText;
    list.Units[i] = 0;
}

// Empties the items of a list before it is built again.
void freeItems(DESC_REC &list)
{
    // The count is capped at the array size and taken once, before the loop, so the loop cannot
    // run past the slots.
    const int total = std::min(list.TOTAL, DESC_SLOTS);
    for (int i = 0; i < total; ++i)
        list.clearSlot(i);
}

// Stores the limits under fixed positions: 1 is the minimum, 2 the maximum, 3 the divisor. The
// checks in DriveSize_AddParameter and DriveSize_AddOscSignal read them back by the same numbers,
// which differ from the argument order here.
void setRangeStep(PRM_REC &rec, Currency divisor, Currency minimum, Currency maximum, const QString &unit)
{
    PrmRangeStep_Set(rec.Range_Step, 3, divisor);
    PrmRangeStep_Set(rec.Range_Step, 2, maximum);
    PrmRangeStep_Set(rec.Range_Step, 1, minimum);
    PrmRangeStep_SetUnitText(rec.Range_Step, unit);
}

// Holds the one callback set used by the builders. It is filled with the built-in callbacks on
// first use and returned by reference, so a change made through DriveSize_TableSource affects
// later builds.
TDriveTableSource &source()
{
    static TDriveTableSource s = DriveSize_BuiltInTableSource();
    return s;
}

} // namespace

// Turns a list of roles into a set. deiNone and values outside the role range are dropped without
// an error, so a signal without roles can simply pass an empty list.
TDependencySet DriveSize_Roles(std::initializer_list<TDependencyIndex> roles)
{
    TDependencySet set;
    for (TDependencyIndex role : roles)
        if (role > deiNone && role < DEI_COUNT)
            set.set(static_cast<std::size_t>(role));
    return set;
}

// ---- Hooks -------------------------------------------------------------------------

TDriveSizeWindowHooks &DriveSize_WindowHooks()
{
    // The hooks live here for the whole run and are shared by reference; callers test a hook
    // before calling it, so a program without a window can leave them unset.
    static TDriveSizeWindowHooks hooks;
    return hooks;
}

TDriveTableSource &DriveSize_TableSource()
{
    return source();
}

// Connects the callbacks to the default tables and to the item builders. It returns a fresh copy,
// so it can also be assigned to DriveSize_TableSource() to undo a replacement. The builders test a
// callback before calling it, which allows single ones to be left empty.
TDriveTableSource DriveSize_BuiltInTableSource()
{
    TDriveTableSource s;
    s.BuildParameterTable = [](std::uint8_t mode) { Default_BuildParameterTable(mode); };
    s.ResetItemCounts = [](std::uint8_t mode) { Default_ResetItemCounts(mode); };
    s.GetModelIndex = [](std::int32_t code, int fallback) { return Default_GetModelIndex(code, fallback); };
    s.BuildParameterItems = [](DESC_REC &list, TPrmListId id, int n) { DriveSize_BuildParameterItems(list, id, n); };
    s.BuildSignalItems = [](DESC_REC &list, TOscListId id, int n) { DriveSize_BuildSignalItems(list, id, n); };
    s.RatedCurrent = [](int modelIndex) { return Default_GetRatedCurrent(modelIndex); };
    return s;
}

void DriveSize_SetMainCaption()
{
    const TDriveSizeWindowHooks &hooks = DriveSize_WindowHooks();
    // The caption waits until the application is ready, but the pump units below are updated on
    // every call.
    if (ApplicationReady && hooks.SetCaption)
        hooks.SetCaption(QStringLiteral("QD70 Link Software"));
    VarDrive_UpdatePumpUnits();
}

// ---- Entry points ------------------------------------------------------------------

void DriveSize_BuildDriveTables(std::uint8_t mode)
{
    // The order of the steps matters: the parameter and signal rows have to exist before their
    // items are built, because the item loops run up to ParameterCount and SignalCount. The window
    // is refreshed last, when the tables are complete.
    DriveSize_SetMainCaption();
    if (source().BuildParameterTable)
        source().BuildParameterTable(mode);
    if (source().ResetItemCounts)
        source().ResetItemCounts(mode);
    DriveSize_BuildAllParameterItems(mode);
    DriveSize_BuildSignalList(mode);
    DriveSize_BuildAllSignalItems(mode);
    if (ApplicationReady && DriveSize_WindowHooks().RefreshAfterRebuild)
        DriveSize_WindowHooks().RefreshAfterRebuild();
}

// First build of the tables. SignalCount has to be 0 when the signals are added, as
// DriveSize_DisposeDriveTables leaves it; otherwise it differs from the sequence counter reset
// here and the build stops.
void DriveSize_Initialize()
{
    Osc_ConnectValueAccess(); // role access to signal values goes through the signal accessors
    VarDrive_InitDriveVariables();
    // Mode 0 demands that parameter numbers continue from this counter, so it is reset before the
    // build and the first row must get number 1.
    LastParameterNumber = 0;
    SignalSequenceCount = 0;
    DriveSize_BuildDriveTables(0);
    DriveSize_BuildSoftwareVersionTable();
    DriveSize_BuildDriveModelTable();
}

// Releases the texts and records of the tables and sets the counts back to 0, so that a new mode 0
// build starts from empty tables.
void DriveSize_DisposeDriveTables()
{
    for (auto &line : ProjectInfoLines)
        line.LINE.clear();
    for (auto &line : ProjectInfoLines2)
        line.LINE.clear();
    for (auto &file : RecentFiles)
        file.clear();
    // Rows are numbered from 1, and their item texts are cleared while the records still exist.
    for (int n = 1; n <= ParameterCount; ++n)
        if (PRM_REC *rec = Prm_Item(ParameterList, n))
            rec->ValueSTR.clear();
    for (int n = 1; n <= SignalCount; ++n)
        if (PRM_REC *rec = Osc_Item(SignalList, n))
            rec->ValueSTR.clear();
    for (auto &rec : ParameterList)
        rec.reset();
    for (auto &rec : SignalList)
        rec.reset();
    // FlashCount is raised before its limit is checked, so it can exceed the table by one; the
    // second condition keeps the index in range.
    for (int i = 0; i < FlashCount && i < MAX_FLASH_ROWS; ++i)
        SoftwareVersionTable[static_cast<std::size_t>(i)].reset();
    for (int i = 0; i < DriveModelCount && i < MAX_DRIVE_MODELS; ++i)
        DriveModelTable[static_cast<std::size_t>(i)].reset();
    // The counts are cleared last because the loops above use them as their limits.
    ParameterCount = 0;
    SignalCount = 0;
    FlashCount = 0;
    DriveModelCount = 0;
}

// ---- Parameters ----------------------------------------------------------------------

void DriveSize_AddParameterFromDef(const TParameterDefinition &d)
{
    // The id joins the group number and the parameter number: group 'C' with number 5 gives
    // "02-05". It later becomes both PARAMETER_ID and SaveId, so changing the format changes the
    // save name too.
    const QString id = groupText(d.Group) + QString::asprintf("-%.2d", int(d.Number));
    TParameterValues v;
    v.PrmListId = d.ListId;
    v.IsContinuation = d.IsContinuation;
    v.DisabledText = d.DisabledText;
    v.DisabledValue = d.DisabledValue;
    v.StepSize = d.StepSize;
    v.Engineering = 0;
    v.ApplicationSet = d.ApplicationSet;
    // Flags is a bit field, one property per bit. Bit 0x20 works the other way round and hides the
    // parameter: 0x24 gives a monitor-only parameter that is not visible.
    v.Advanced = (d.Flags & 0x01) ? 1 : 0;
    v.KvaVoltage = (d.Flags & 0x02) != 0;
    v.MonitorOnly = (d.Flags & 0x04) != 0;
    v.KvaTotal = (d.Flags & 0x08) != 0;
    v.Running = (d.Flags & 0x10) != 0;
    v.Visible = (d.Flags & 0x20) == 0;
    v.SoftwareVersionSet = d.SoftwareVersionSet;
    v.HelpType = 1;
    v.Kind = d.Kind;
    v.VisibleInMode = {true, true, true, true};
    v.Divisor = d.Divisor;
    v.Maximum = d.Maximum;
    v.Minimum = d.Minimum;
    // A definition carries a single default, which is used for all four control modes.
    v.Defaults = {d.Default, d.Default, d.Default, d.Default};
    v.Unit = d.Unit;
    v.Title = d.Title;
    v.ParameterId = id;
    v.Register = d.Register;
    v.Number = d.Number;
    v.MenuSub = '1';
    v.Menu = d.Group;
    DriveSize_AddParameter(d.Mode, v);
}

// Stores one parameter under the next number and then checks it. Mode 0 creates the record; other
// modes overwrite the record of the same number, so a rebuild has to deliver the rows in the same
// order as the first build.
void DriveSize_AddParameter(std::uint8_t mode, const TParameterValues &v)
{
    // The number comes from this shared counter, which must stand at 0 before the first row of a
    // table.
    CurrentItemNumber += 1;
    const int n = CurrentItemNumber;
    if (mode == 0) {
        // Catches a counter that was not reset or was moved between rows: after row 7 only number
        // 8 is accepted.
        if (n != LastParameterNumber + 1) {
            fail(QStringLiteral("Parameter list should be an ascending order with stepsize of 1! ") +
                 QString::number(n));
            return;
        }
        LastParameterNumber = n;
        if (ParameterCount + 1 > MAX_PARAMETERS) {
            fail(QStringLiteral("Maximum number of parameters exceeded!"));
            return;
        }
        ParameterCount += 1;
        // The number is used directly as the index, so slot 0 of the list stays empty.
        ParameterList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    }
    PRM_REC *rec = Prm_Item(ParameterList, n);
    if (!rec)
        return; // a rebuild never defines more rows than the first build allocated

    // A rebuild reuses the record, so fixed settings are written again along with the values
    // passed in. ValueSTR is left alone here; DriveSize_BuildAllParameterItems takes care of it.
    rec->Index = n;
    rec->Num = static_cast<std::uint16_t>(n);
    rec->ADVANCED = v.Advanced;
    rec->APPLICATION_ID = v.ApplicationSet;
    rec->FLASHNO_INDEX = v.SoftwareVersionSet;
    rec->EDIT_TYPE = v.Kind;
    rec->HELP_TYPE = v.HelpType;
    rec->IsContinuation = v.IsContinuation;
    rec->KVA_TOTAL = v.KvaTotal;
    rec->KVA_VOLTAGE = v.KvaVoltage;
    rec->MONITOR_ONLY = v.MonitorOnly;
    rec->PRM_VISIBLE = v.Visible;
    rec->RUNNING = v.Running;
    rec->StepSize = v.StepSize;
    rec->DisabledValue = v.DisabledValue;
    rec->DisabledText = v.DisabledText;
    rec->ENGINEERING = v.Engineering;
    rec->Menu = v.Menu;
    rec->Menu_Sub = v.MenuSub;
    rec->PRMNUM = v.Number;
    rec->PRMADDR = v.Register;
    rec->PrmListId = v.PrmListId;
    rec->Title = v.Title;
    rec->PARAMETER_ID = v.ParameterId;
    rec->SaveId = v.ParameterId;
    setRangeStep(*rec, v.Divisor, v.Minimum, v.Maximum, v.Unit);
    for (int c = 0; c < 4; ++c) {
        rec->Value_Index[static_cast<std::size_t>(c)] = v.Defaults[static_cast<std::size_t>(c)];
        rec->Visible_M1[static_cast<std::size_t>(c)] = v.VisibleInMode[static_cast<std::size_t>(c)];
    }
    rec->SHT = 0;
    rec->AutomaticTimeUnits = ktuSec;
    rec->DemoModeBase = 0;
    rec->DemoModeRange = 0;
    rec->LegacyIndex = -1;
    rec->Mask = 0;
    rec->Shift = 0;
    rec->OscListId = oliNone;
    rec->PowerFormat = pofNone;
    rec->TimeFormat = tifNone;

    // Neighbouring rows with the same menu code share one tree index, and a change of code starts
    // the next. Codes A1, A1, B1 give 1, 1, 2 when counting starts at 0. Only the previous code is
    // remembered, so the rows of a group have to stay together.
    GroupCode = QString(rec->Menu) + QString(rec->Menu_Sub);
    if (GroupCode != PrevGroupCode) {
        PrevGroupCode = GroupCode;
        TreeGroupCount += 1;
    }
    rec->intTreeMainIndex = TreeGroupCount;

    rec->Refresh_Prm = false;
    // The column of the active control mode was just filled from the definition, so this copies
    // that mode's default. On a rebuild the drive column gets it as well.
    rec->Value_Index[COL_DEFAULT] = rec->Value_Index[ControlMode];
    if (mode != 0)
        rec->Value_Index[COL_DRIVE] = rec->Value_Index[ControlMode];
    rec->DriveValueNotRead = false;

    // Checks of the definition just filled in.
    const QString code = QStringLiteral("%1-%2").arg(rec->PRMADDR >> 8).arg(rec->PRMNUM);
    // The limits are read back from the record, so the checks judge what was really stored.
    const Currency minimum = PrmRangeStep_Get(rec->Range_Step, 1);
    const Currency maximum = PrmRangeStep_Get(rec->Range_Step, 2);
    const Currency divisor = PrmRangeStep_Get(rec->Range_Step, 3);
    const bool hasDisabled = VarDrive_KindHasDisabledValue(rec->EDIT_TYPE);
    // A range of one value leaves nothing to edit, so it is accepted only for parameters that are
    // just monitored.
    if (minimum == maximum && !rec->MONITOR_ONLY)
        return fail(QStringLiteral("Paramater List Error Min=Max List No. : ") + code);
    if (minimum > maximum)
        return fail(QStringLiteral("Paramater List Error Min>Max List No. : ") + code);
    // Zero has its own message, apart from the negative divisor below; only a positive divisor
    // passes both checks.
    if (divisor == 0)
        return fail(QStringLiteral("Range Step List Error List No. : ") + code);
    if (divisor < 0)
        return fail(QStringLiteral("Range Step List Error List < 0 NO. : ") + code);
    for (int c = 0; c < 4; ++c) {
        const Currency def = rec->Value_Index[static_cast<std::size_t>(c)];
        // Both limits are allowed as defaults. A kind with a disabled value may also default to
        // that value outside the range: with range 1 to 10 and disabled value 0, a default of 0
        // passes and 11 does not.
        if ((def < minimum || def > maximum) && !(hasDisabled && def == rec->DisabledValue))
            return fail(QStringLiteral("Default Value Control Mode %1 not in Range List Parameter No: ").arg(c + 1) +
                        code);
    }
    // Kind 1 is the kind with a list of items; any other kind has to be one of the edit box kinds.
    if (rec->EDIT_TYPE != 1 && !Prm_IsEditBoxKind(rec->EDIT_TYPE))
        return fail(QStringLiteral("Parameter Type is not Valid List Parameter No: ") + code);
    // For kinds 12 and 13 a step size of exactly 1 counts as not filled in, so they must be
    // defined with another resolution.
    if ((rec->EDIT_TYPE == 12 || rec->EDIT_TYPE == 13) && rec->StepSize == CURRENCY_ONE)
        return fail(QStringLiteral("Resolution not set for List Type Parameter No: ") + code);
    if (hasDisabled) {
        // -1 marks a disabled value that was not filled in, so it cannot serve as a real disabled
        // value.
        if (rec->DisabledValue == -CURRENCY_ONE)
            return fail(QStringLiteral("Disabled Value not set for List Parameter No: ") + code);
        if (rec->DisabledText.isEmpty())
            return fail(QStringLiteral("Disabled Text not set for List Parameter No: ") + code);
    }
}

// Lets the callback fill the item list of each parameter, passing the row number so the callback
// can look up the record. It relies on the rows being complete.
void DriveSize_BuildAllParameterItems(std::uint8_t mode)
{
    for (int n = 1; n <= ParameterCount; ++n) {
        PRM_REC *rec = Prm_Item(ParameterList, n);
        if (!rec)
            continue;
        // Old items are emptied only in mode 1 and only for list parameters, before the callback
        // builds them again.
        if (mode == 1 && rec->EDIT_TYPE == 1)
            freeItems(rec->ValueSTR);
        if (source().BuildParameterItems)
            source().BuildParameterItems(rec->ValueSTR, rec->PrmListId, n);
    }
}

// Copies the values of the active control mode into the drive column;
// DriveSize_RestoreWorkingValues copies them back. Both use ControlMode as it is at the time of
// the call, so it should not change in between. A rebuild writes defaults to both columns, so
// stored values do not outlast it.
void DriveSize_StoreWorkingValues()
{
    for (int n = 1; n <= ParameterCount; ++n)
        Prm_CopyValueColumnRaw(ParameterList, n, ControlMode, false, COL_DRIVE);
}

void DriveSize_RestoreWorkingValues()
{
    for (int n = 1; n <= ParameterCount; ++n)
        Prm_CopyValueColumnRaw(ParameterList, n, COL_DRIVE, false, ControlMode);
}

// ---- Signals -------------------------------------------------------------------------

void DriveSize_AddOscSignal(std::uint8_t mode, const TSignalValues &v)
{
    CurrentItemNumber += 1;
    const int n = CurrentItemNumber;
    if (mode == 0) {
        // The two counters rise together below, so they differ only if one was reset or changed
        // without the other.
        if (SignalSequenceCount != SignalCount) {
            fail(QStringLiteral("Oscilloscope list should be an ascending order with stepsize of 1!"));
            return;
        }
        SignalSequenceCount += 1;
        if (SignalCount + 1 > 100) {
            fail(QStringLiteral("Maximum number of oscilloscope U1/U2 parameters exceeded!"));
            return;
        }
        SignalCount += 1;
        SignalList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    }
    // Outside mode 0 nothing is allocated, so a row without a record from the first build is
    // skipped.
    PRM_REC *rec = Osc_Item(SignalList, n);
    if (!rec)
        return;

    rec->Index = n;
    rec->Num = static_cast<std::uint16_t>(n);
    rec->PRMNUM = static_cast<std::uint16_t>(n);
    rec->Menu = 'U';
    rec->Menu_Sub = '1';
    rec->PARAMETER_ID.clear();
    rec->ADVANCED = 0;
    rec->APPLICATION_ID = Default_ApplicationSet();
    rec->FLASHNO_INDEX.set();
    rec->DemoModeBase = v.DemoBase;
    rec->DemoModeRange = v.DemoRange;
    rec->EDIT_TYPE = v.Kind;
    rec->HELP_TYPE = 1;
    rec->IsContinuation = v.IsContinuation;
    rec->Mask = v.Mask;
    rec->Shift = v.Shift;
    rec->MONITOR_ONLY = v.NotSelectable;
    rec->OscListId = v.ListId;
    rec->PRMADDR = v.Register;
    rec->Title = v.Title;
    setRangeStep(*rec, v.Divisor, v.Minimum, v.Maximum, v.Unit);
    for (int c = 0; c < 4; ++c) {
        // A signal has no default of its own; its value columns start at the minimum, which lies
        // in any valid range.
        rec->Value_Index[static_cast<std::size_t>(c)] = v.Minimum;
        rec->Visible_M1[static_cast<std::size_t>(c)] = true;
    }
    rec->DisabledText = QStringLiteral("Off");
    rec->DisabledValue = -CURRENCY_ONE;
    rec->StepSize = CURRENCY_ONE;
    rec->KVA_TOTAL = false;
    rec->KVA_VOLTAGE = false;
    rec->RUNNING = false;
    // Has to be emptied on a rebuild as well, because DriveSize_SetSignalSaveName only fills an
    // empty name.
    rec->SaveId.clear();
    rec->LegacyIndex = -1;
    rec->PrmListId = pliNone;
    rec->PowerFormat = pofNone;
    rec->TimeFormat = tifNone;
    rec->Dependencies = {deiNone, deiNone};

    // Records which item plays a role, so that code can find a signal by role instead of by
    // number. If two signals claim the same role, the later one wins.
    for (int role = DEI_FIRST_SIGNAL; role <= DEI_LAST_SIGNAL; ++role)
        if (v.Roles.test(static_cast<std::size_t>(role)))
            DependencyIndexToItem[static_cast<std::size_t>(role)] = n;

    const QString number = QString::number(n);
    const Currency minimum = PrmRangeStep_Get(rec->Range_Step, 1);
    const Currency maximum = PrmRangeStep_Get(rec->Range_Step, 2);
    if (rec->PRMADDR < FIRST_SIGNAL_REGISTER)
        return fail(QStringLiteral("Memory address for \"") + rec->Title + QStringLiteral("\" is below base address."));
    // Equal limits are accepted here, unlike for editable parameters.
    if (minimum > maximum)
        return fail(QStringLiteral("OSCILLOSCOPE LIST ERROR MIN>MAX LIST NO. :") + number);
    if (PrmRangeStep_Get(rec->Range_Step, 3) == 0)
        return fail(QStringLiteral("OSCILLOSCOPE RANGE STEP LIST ERROR LIST NO. :") + number);
    static const char *const modeNames[4] = {"VF", "PG", "FL", "FLPG"};
    for (int c = 0; c < 4; ++c) {
        const Currency def = rec->Value_Index[static_cast<std::size_t>(c)];
        if (def < minimum || def > maximum)
            return fail(QStringLiteral("OSCILLOSCOPE DEFAULT VALUE %1 not in Range LIST NO :").arg(modeNames[c]) +
                        number);
    }
}

// Adds a signal at the current register. Flag 0x01 moves on to the next register afterwards, 0x02
// marks a continuation and 0x04 makes the signal not selectable.
void DriveSize_DefineSignal(std::uint8_t mode, const QString &title, const QString &unit, TOscListId list, int flags,
                            std::uint8_t kind, Currency divisor, Currency minimum, Currency maximum,
                            const TDependencySet &roles, const TSignalDemo &demo)
{
    TSignalValues v;
    v.Title = title;
    v.Unit = unit;
    v.Kind = kind;
    v.Register = static_cast<std::uint16_t>(NextSignalRegister);
    v.Divisor = divisor;
    v.Minimum = minimum;
    v.Maximum = maximum;
    v.ListId = list;
    v.IsContinuation = (flags & 0x02) != 0;
    v.NotSelectable = (flags & 0x04) != 0;
    v.DemoBase = demo.Base;
    v.DemoRange = demo.Range;
    v.Roles = roles;
    DriveSize_AddOscSignal(mode, v);
    // Without this flag the next signal reads the same register, which is how several bits or
    // several scalings of one word are defined.
    if (flags & 0x01)
        NextSignalRegister += 1;
}

// Adds a signal of kind 50 with divisor 1, then attaches the decoding, precision, range and units
// to its record. The plain limits are taken from the Value fields, even if the range refers to a
// role.
void DriveSize_DefineAdvancedSignal(std::uint8_t mode, const QString &title, const TAdvancedOscUnits &units,
                                    const TAdvancedOscRange &range, int flags, TOscListId list,
                                    const TDependencySet &roles, const TSignalDemo &demo,
                                    const TAdvancedOscOperations &operations, const TAdvancedOscValue &precision)
{
    DriveSize_DefineSignal(mode, title, units.Text, list, flags, 50, CURRENCY_ONE, range.Minimum.Value,
                           range.Maximum.Value, roles, demo);
    // CurrentItemNumber still names the signal just added, so this must follow directly after the
    // definition.
    if (PRM_REC *rec = Osc_Item(SignalList, CurrentItemNumber)) {
        rec->AdvancedOscOperations = operations;
        rec->AdvancedOscPrecision = precision;
        rec->AdvancedOscRange = range;
        rec->AdvancedOscUnits = units;
    }
}

// Names the signal defined last, so it has to be called before the next one is added. The first
// name stays: a later call, or a blank name, changes neither the name nor the legacy index.
void DriveSize_SetSignalSaveName(const QString &saveId, std::int32_t legacyIndex)
{
    PRM_REC *rec = Osc_Item(SignalList, CurrentItemNumber);
    const QString id = saveId.trimmed();
    if (!rec || !rec->SaveId.isEmpty() || id.isEmpty())
        return;
    rec->LegacyIndex = legacyIndex;
    rec->SaveId = id;
}

namespace {

TAdvancedOscValue constant(Currency v)
{
    TAdvancedOscValue value;
    value.Value = v;
    return value;
}

// Refers to a role instead of holding a number; used for maxima such as the highest frequency or
// voltage.
TAdvancedOscValue scaleEntry(TDependencyIndex role)
{
    TAdvancedOscValue value;
    value.Index.Index = role;
    value.Index.IndexType = aitValue;
    return value;
}

// Decoding for scaled numbers: a raw 5000 with divideBy(100) stands for 50.00. The multiplication
// by 1 leaves the result as it is.
TAdvancedOscOperations divideBy(int n)
{
    TAdvancedOscOperations op;
    op.Order = aooDivideThenMultiply;
    op.Value1 = constant(n * CURRENCY_ONE);
    op.Value2 = constant(CURRENCY_ONE);
    return op;
}

// Decoding for a single bit: shift by k, then mask with 1. For a raw word of binary 1010, bit(1)
// gives 1 and bit(2) gives 0.
TAdvancedOscOperations bit(int k)
{
    TAdvancedOscOperations op;
    op.Order = aooShiftThenMask;
    op.Value1 = constant(k * CURRENCY_ONE);
    op.Value2 = constant(CURRENCY_ONE);
    return op;
}

// Flags of the signal definitions.
constexpr int ADVANCE = 0x01;
// DriveSize_DefineSignal stores this flag as NotSelectable, which ends up in MONITOR_ONLY.
constexpr int HIDDEN = 0x04;

// One row of the signal list. The rows are written as brace lists without field names, so the
// field order here must match them.
struct SignalRow
{
    // The texts are only pointed to; defineRow copies them into strings, so they need to live just
    // until it returns.
    const char *title;
    const char *unit;
    int flags;
    TOscListId list;
    TAdvancedOscOperations decoding;
    TAdvancedOscValue maximum;
    int decimals;
    TDependencySet roles;
    TSignalDemo demo;
    const char *saveId; // nullptr: not saved (and not offered)
    // Used only together with a saveId; otherwise LegacyIndex stays -1.
    int legacy;
};

// Turns a row into a signal with a minimum of 0 and gives it a save name if it has one.
void defineRow(std::uint8_t mode, const SignalRow &row)
{
    TAdvancedOscUnits units;
    units.Text = QString::fromUtf8(row.unit);
    TAdvancedOscRange range;
    range.Maximum = row.maximum;
    range.Minimum = constant(0);
    DriveSize_DefineAdvancedSignal(mode, QString::fromUtf8(row.title), units, range, row.flags, row.list, row.roles,
                                   row.demo, row.decoding, constant(row.decimals * CURRENCY_ONE));
    if (row.saveId)
        DriveSize_SetSignalSaveName(QString::fromUtf8(row.saveId), row.legacy);
}

// Opens a group of signals: sets the register of its first row and notes the number that row will
// get. First and Last are both inclusive. "NOT USED" is item 1, so block 1 with its two rows
// covers items 2 to 3 and block 2 covers item 4 alone.
void startBlock(int block, int address)
{
    NextSignalRegister = address;
    SignalGroupTable[static_cast<std::size_t>(block)].First = CurrentItemNumber + 1;
}

void endBlock(int block)
{
    SignalGroupTable[static_cast<std::size_t>(block)].Last = CurrentItemNumber;
}

} // namespace

// Defines the signals in a fixed order, which decides their item numbers. The same rows are
// produced in every mode, so a rebuild finds a record for each; what can change is the current
// limit, which depends on the drive model.
void DriveSize_BuildSignalList(std::uint8_t mode)
{
    CurrentItemNumber = 0;
    NextSignalRegister = FIRST_SIGNAL_REGISTER;
    const int modelIndex = source().GetModelIndex ? source().GetModelIndex(DriveModelCode, 1) : 1;
    // Roles are cleared to -1 first, so a role that no signal claims does not keep an item from an
    // earlier build.
    for (int role = DEI_FIRST_SIGNAL; role <= DEI_LAST_SIGNAL; ++role)
        DependencyIndexToItem[static_cast<std::size_t>(role)] = -1;

    // Item 1 is the placeholder for an unused channel. It takes the lowest accepted register, so
    // the address check passes.
    DriveSize_DefineSignal(mode, QStringLiteral("NOT USED"), QString(), oliNone, ADVANCE, 0, CURRENCY_ONE, 0,
                           CURRENCY_ONE, TDependencySet(), TSignalDemo{});
    DriveSize_SetSignalSaveName(QStringLiteral("NotUsd"), 0);

    // 65535 is the largest value of a 16-bit word, so it does not restrict the signal.
    const TAdvancedOscValue plainWord = constant(65535 * CURRENCY_ONE);
    const TAdvancedOscValue one = constant(CURRENCY_ONE);
    const TAdvancedOscValue maxFreq = scaleEntry(Max_Freq);
    const TAdvancedOscValue maxVolt = scaleEntry(Max_Volt);
    // Becomes the maximum of "Output Current"; without a callback it is 0.
    const Currency ratedCurrent = source().RatedCurrent ? source().RatedCurrent(modelIndex) : 0;
    const TSignalDemo none{};
    const TSignalDemo active{0, CURRENCY_ONE};
    const TSignalDemo halfScale{0, 65535 * CURRENCY_ONE};
    const auto R = [](std::initializer_list<TDependencyIndex> roles) { return DriveSize_Roles(roles); };

    startBlock(1, 0x0D00);
    defineRow(mode, {"Drive Model", "", ADVANCE | HIDDEN, oliNone, divideBy(1), plainWord, 0, R({deiDriveModel}),
                     active, nullptr, 0});
    defineRow(mode, {"Software Version", "", ADVANCE | HIDDEN, oliNone, divideBy(1), plainWord, 0,
                     R({deiSoftwareVersion}), none, nullptr, 0});
    endBlock(1);

    startBlock(2, 0x0D08);
    defineRow(mode, {"Reset Parameter", "", ADVANCE | HIDDEN, oliResetParameter, divideBy(1),
                     constant(8 * CURRENCY_ONE), 0, R({deiResetParameter}), none, nullptr, 0});
    endBlock(2);

    startBlock(3, 0x2501);
    // No ADVANCE here: "Reverse Command" takes bit 1 of the same word at 0x2501, and only then
    // does the register move to 0x2502 for the frequency.
    defineRow(mode, {"Operation Signal", "", HIDDEN, oliNone, divideBy(1), constant(16383 * CURRENCY_ONE), 0,
                     R({deiOperationSignal}), none, nullptr, 0});
    defineRow(mode, {"Reverse Command", "", ADVANCE | HIDDEN, oliReverseCommand, bit(1), one, 0,
                     R({deiReverseCommand}), none, nullptr, 0});
    defineRow(mode, {"Frequency Command", "Hz", ADVANCE | HIDDEN, oliNone, divideBy(100), maxFreq, 2,
                     R({deiFrequencyCommand}), halfScale, nullptr, 0});
    endBlock(3);

    startBlock(4, 0x2520);
    // The four state rows are bits 0 to 3 of 0x2520. The last of them advances, so the fault
    // message is at 0x2521 and the terminals at 0x2522.
    defineRow(mode, {"Operation State", "", HIDDEN, oliOperationState, bit(0), one, 0, R({deiOperationState}),
                     active, nullptr, 0});
    defineRow(mode, {"Direction State", "", HIDDEN, oliDirectionState, bit(1), one, 0, R({deiDirectionState}), none,
                     nullptr, 0});
    defineRow(mode, {"Inverter Ready State", "", HIDDEN, oliReadyState, bit(2), one, 0, R({deiReadyState}), active,
                     nullptr, 0});
    defineRow(mode, {"Fault State", "", ADVANCE | HIDDEN, oliAbnormalState, bit(3), one, 0, R({deiAbnormalState}),
                     none, nullptr, 0});
    defineRow(mode, {"Recent Fault Message", "", ADVANCE | HIDDEN, oliFaultLog, divideBy(1),
                     constant(45 * CURRENCY_ONE), 0, R({deiFaultDescription}), none, nullptr, 0});
    // The order has to match the bit numbers, because k selects both the role and the bit.
    static const TDependencyIndex terminalRoles[5] = {deiTerminalS1, deiTerminalS2, deiTerminalS3, deiTerminalS4,
                                                      deiTerminalS5};
    for (int k = 0; k < 5; ++k) {
        // Both byte arrays are kept in variables because the row holds only pointers into them;
        // they must outlive the defineRow call.
        const QByteArray title = "Terminal S" + QByteArray::number(k + 1);
        const QByteArray saveId = "TrmS" + QByteArray::number(k + 1);
        const bool demoOn = k == 2 || k == 4; // S3 and S5 show as closed in demo mode
        defineRow(mode, {title.constData(), "", 0, oliTerminal, bit(k), one, 0, R({terminalRoles[k]}),
                         demoOn ? active : none, saveId.constData(), 11 + k});
    }
    // Bit 6 of the word that also holds the terminals, which is why none of the terminal rows
    // advances.
    defineRow(mode, {"Relay 1", "", ADVANCE, oliTerminal, bit(6), one, 0, R({deiRelay1}), none, "Rly1", 20});
    endBlock(4);

    startBlock(5, 0x2523);
    defineRow(mode, {"Frequency Reference", "Hz", ADVANCE, oliNone, divideBy(100), maxFreq, 2,
                     R({deiFrequencyReference}), halfScale, "FrqRef", 1});
    // Two roles point to this one item, so it is found under either of them.
    defineRow(mode, {"Output Frequency", "Hz", ADVANCE, oliNone, divideBy(100), maxFreq, 2,
                     R({deiDemoMode1, PidOut_Addr}), TSignalDemo{5, 65535 * CURRENCY_ONE}, "OtpFrq", 2});
    defineRow(mode, {"Output Voltage", "V", ADVANCE, oliNone, divideBy(10), maxVolt, 1,
                     R({deiDemoMode2, deiOutputVoltage}), TSignalDemo{5, value(480)}, "OtpVlt", 4});
    defineRow(mode, {"DC Bus Voltage", "V DC", ADVANCE, oliNone, divideBy(1), constant(value(800)), 1,
                     R({deiDcBusVoltage}), TSignalDemo{5, value(743)}, "DcBusVlt", 5});
    defineRow(mode, {"Output Current", "A", ADVANCE, oliNone, divideBy(10), constant(ratedCurrent), 1,
                     R({deiDemoMode3, deiOutputCurrent}), TSignalDemo{3, 65535 * CURRENCY_ONE}, "OtpCur", 3});
    endBlock(5);

    startBlock(6, 0x252C);
    // The three AVI rows show one register in different scales: a raw 1000 is 100 % with divisor
    // 10 and 10 V with divisor 100. Only the last row advances. The next four rows share the
    // following register in the same way, where divisor 50 turns 1000 into 20 mA.
    defineRow(mode, {"Analog AVI", "%", 0, oliNone, divideBy(10), constant(value(100)), 1, R({deiAnalogAVI}),
                     halfScale, "AnaAin1", 9});
    defineRow(mode, {"Analog AVI (Percent)", "%", HIDDEN, oliNone, divideBy(10), constant(value(100)), 1,
                     R({deiAnalogAVI_Percent}), halfScale, nullptr, 0});
    defineRow(mode, {"Analog AVI (Volts)", "V", ADVANCE | HIDDEN, oliNone, divideBy(100), constant(value(10)), 1,
                     R({deiAnalogAVI_Volts}), halfScale, nullptr, 0});
    defineRow(mode, {"Analog ACI", "%", 0, oliNone, divideBy(10), constant(value(100)), 1, R({deiAnalogACI}),
                     halfScale, "AnaAi2", 10});
    defineRow(mode, {"Analog ACI (Percent)", "%", HIDDEN, oliNone, divideBy(10), constant(value(100)), 1,
                     R({deiAnalogACI_Percent}), halfScale, nullptr, 0});
    defineRow(mode, {"Analog ACI (Volts)", "V", HIDDEN, oliNone, divideBy(100), constant(value(10)), 1,
                     R({deiAnalogACI_Volts}), halfScale, nullptr, 0});
    defineRow(mode, {"Analog AI2 (Amps)", "mA", ADVANCE | HIDDEN, oliNone, divideBy(50), constant(value(20)), 1,
                     R({deiAnalogAi2_Amps}), halfScale, nullptr, 0});
    endBlock(6);
}

// Fills the item lists of the signals through the callback, after emptying the old ones of text
// signals in mode 1.
void DriveSize_BuildAllSignalItems(std::uint8_t mode)
{
    for (int n = 1; n <= SignalCount; ++n) {
        PRM_REC *rec = Osc_Item(SignalList, n);
        if (!rec)
            continue;
        if (mode == 1 && Osc_IsTextSignalRecord(*rec))
            freeItems(rec->ValueSTR);
        if (source().BuildSignalItems)
            source().BuildSignalItems(rec->ValueSTR, rec->OscListId, n);
    }
}

// ---- Software versions and drive models ---------------------------------------------------

void DriveSize_AddFlashVersion(int index, std::int32_t number, const QString &text, const QString &displayText)
{
    // Counts calls, not distinct rows, so building the table again without disposing it first
    // keeps raising the count towards the limit.
    FlashCount += 1;
    if (FlashCount > MAX_FLASH_ROWS)
        return fail(QStringLiteral("Maximum number of flash versions exceeded."));
    // Indexes start at 0 here, unlike the rows of the drive models.
    if (index < 0 || index > MAX_FLASH_ROWS - 1)
        return fail(QStringLiteral("Invalid flash version index."));
    auto row = std::make_unique<FLASH_REC>();
    row->Num = static_cast<std::uint8_t>(index);
    row->FlashNum = number;
    row->FlashStr = text;
    const QString display = displayText.trimmed();
    // A blank display text falls back to the full text, so the display column is empty only if
    // both are.
    row->FlashVersionDisplay = display.isEmpty() ? text : display;
    SoftwareVersionTable[static_cast<std::size_t>(index)] = std::move(row);
    LastFlashIndex = index;
}

QString DriveSize_FormatVersion(int decimals, Currency version)
{
    QString text;
    VarDrive_CurrencyToText(0, decimals, false, text, version);
    return text;
}

// Replaces %p1%, %p2% and so on with the formatted values, ignoring case. "%p1% Software" with
// 1.02 and two decimals becomes "1.02 Software". The closing percent sign keeps %p1% from matching
// inside %p10%. values must hold at least count entries; a count of 0 returns the template
// unchanged.
QString DriveSize_FillPlaceholders(const QString &templ, const Currency *values, int count, int decimals)
{
    QString text = templ;
    for (int k = 1; k <= count; ++k) {
        const QString placeholder = QString::asprintf("%%p%d%%", k);
        QString valueText;
        VarDrive_CurrencyToText(0, decimals, false, valueText, values[k - 1]);
        text.replace(placeholder, valueText, Qt::CaseInsensitive);
    }
    return text;
}

void DriveSize_BuildSoftwareVersionTable()
{
    DriveSize_AddFlashVersion(0, 0, QStringLiteral("Standard Software (S)"), QStringLiteral("STD"));
    struct Row
    {
        std::int32_t number;
        Currency version;
    };
    // The number is listed beside the version because it cannot be computed from it: 1020 is 1.02
    // times 1000, but 1300 belongs to 0.13.
    static const Row rows[] = {
        {1300, value(0.13)}, {1020, value(1.02)}, {1040, value(1.04)}, {1060, value(1.06)},
        {1070, value(1.07)}, {1080, value(1.08)}, {1090, value(1.09)}, {1100, value(1.10)},
        {1110, value(1.11)}, {1120, value(1.12)}, {1130, value(1.13)}, {1140, value(1.14)},
        {1150, value(1.15)}, {1160, value(1.16)}, {1170, value(1.17)}, {1180, value(1.18)},
        {1190, value(1.19)},
    };
    // Index 0 is taken by the standard entry, so the versions start at 1.
    int index = 1;
    for (const Row &row : rows) {
        const QString text = DriveSize_FillPlaceholders(QStringLiteral("%p1% Software"), &row.version, 1, 2);
        DriveSize_AddFlashVersion(index, row.number, text, DriveSize_FormatVersion(2, row.version));
        ++index;
    }
}

// Rows count from 1 while the table counts from 0, hence row - 1 below; Num keeps the row number.
void DriveSize_AddDriveModel(int row, std::int32_t code, const QString &text, std::int32_t highestCode)
{
    if (row <= 0 || row > MAX_DRIVE_MODELS)
        return fail(QStringLiteral("Invalid device model index."));
    DriveModelCount += 1;
    auto rec = std::make_unique<INVERTER_REC>();
    rec->Num = static_cast<std::uint8_t>(row);
    rec->InvNum.Minimum = code;
    // -1 means that the model has a single code: code 1102 gives a range from 1102 to 1102.
    rec->InvNum.Maximum = highestCode == -1 ? code : highestCode;
    rec->InvStr = text;
    DriveModelTable[static_cast<std::size_t>(row - 1)] = std::move(rec);
}

void DriveSize_BuildDriveModelTable()
{
    struct Row
    {
        std::int32_t code;
        const char *text;
    };
    // Texts as the drive documentation gives them (row 6 repeats the designation of row 5).
    static const Row rows[MAX_DRIVE_MODELS] = {
        {1102, "QD70-5K3: 0.25HP / 0.2kW 100V"}, {1105, "QD70-5K7: 0.5HP / 0.4kW 100V"},
        {101, "QD70-512: 1HP / 0.75kW 100V"},    {1202, "QD70-6K3: 0.25HP / 0.2kW 200V"},
        {1205, "QD70-6K7: 0.5HP / 0.4kW 200V"},  {1207, "QD70-6K7: 0.5HP / 0.7kW 200V"},
        {201, "QD70-613: 1HP / 0.75kW 200V"},    {202, "QD70-614: 2HP / 1.5kW 200V"},
        {203, "QD70-615: 3HP / 2.2kW 200V"},     {205, "QD70-616: 5HP / 3.7kW 200V"},
        {208, "QD70-618: 7.5HP / 5.5kW 200V"},   {210, "QD70-620: 10HP / 7.5kW 200V"},
        {401, "QD70-813: 1HP / .75kW 400V"},     {402, "QD70-814: 2HP / 1.5kW 400V"},
        {403, "QD70-815: 3HP / 2.2kW 400V"},     {405, "QD70-816: 5HP / 3.7kW 400V"},
        {408, "QD70-818: 7.5HP / 5.5kW 400V"},   {410, "QD70-820: 10HP / 10kW 400V"},
        {415, "QD70-825: 15HP / 15kW 400V"},
    };
    // The loop runs to MAX_DRIVE_MODELS, so the constant and the list have to grow together. A
    // larger constant alone would add models with code 0 and an empty text.
    for (int row = 1; row <= MAX_DRIVE_MODELS; ++row)
        DriveSize_AddDriveModel(row, rows[row - 1].code, QString::fromUtf8(rows[row - 1].text), -1);
}

// ---- Item lists ------------------------------------------------------------------------

void DriveSize_AddListItem(DESC_REC &list, const QString &text, const std::array<bool, 4> &enable,
                           std::uint16_t itemValue, const QString &longText)
{
    // Puts the value in front of the text with at least two digits: value 3 with text "Ramp" shows
    // as "03:Ramp".
    addItem(list, QString::asprintf("%.2d:", int(itemValue)) + text, enable, itemValue, longText);
}

// Same as DriveSize_AddListItem but without the number in front, for texts that should appear as
// given.
void DriveSize_AddPlainListItem(DESC_REC &list, const QString &text, const std::array<bool, 4> &enable,
                                std::uint16_t itemValue, const QString &longText)
{
    addItem(list, text, enable, itemValue, longText);
}

// Adds an item only if its value lies within the limits of the parameter for the active control
// mode, so one shared list can serve parameters with different ranges.
void DriveSize_AddRangedListItem(const QString &text, std::uint16_t itemValue, TRangedListBuilder &list)
{
    PRM_REC *rec = Prm_Item(ParameterList, list.Parameter);
    if (!rec)
        return;
    if (rec->EDIT_TYPE != 1)
        return fail(QStringLiteral("Error in list for Save ID: ") + rec->SaveId);
    // 0xFFFF asks for the value after the last one, so 65535 itself cannot be given as a value.
    const int v = itemValue == 0xFFFF ? list.LastValue + 1 : itemValue;
    // Stored before the range check, so left-out items still count. With LastValue 4 and a maximum
    // of 4, the next automatic item gets 5 and is dropped, and the one after it gets 6.
    list.LastValue = v;
    // The limits are scaled by CURRENCY_ONE, so the plain item value has to be scaled before
    // comparing.
    const Currency asValue = static_cast<Currency>(v) * CURRENCY_ONE;
    if (asValue < Prm_GetMinimum(ParameterList, list.Parameter, ControlMode) ||
        asValue > Prm_GetMaximum(ParameterList, list.Parameter, ControlMode))
        return;
    DriveSize_AddListItem(list.Items, text, {true, true, true, true}, static_cast<std::uint16_t>(v), QString());
}
