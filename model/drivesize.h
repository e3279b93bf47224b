// Building of the drive tables: parameter and signal records from their
// definitions (with the checks that refuse a faulty definition), the monitor
// signal list with its register read blocks, the software-version and
// drive-model tables, the item lists, and the one rebuild entry point that
// every change of drive model or software version ends in.
//
// Every fault found in a definition goes to the fatal error handler
// (platform/fatal.h), which shows the message and ends the program.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>

// A set of roles (TDependencyIndex members).
using TDependencySet = std::bitset<DEI_COUNT>;
TDependencySet DriveSize_Roles(std::initializer_list<TDependencyIndex> roles);

// One parameter definition row, as the definition table hands it over.
struct TParameterDefinition
{
    std::uint8_t Mode = 0;     // 0 first build (allocates), 1 rebuild in place
    QChar Group;               // group letter 'A'..'Z'
    std::uint16_t Number = 0;  // number inside the group
    TPrmListId ListId = pliNone;
    bool IsContinuation = false;
    QString DisabledText = QStringLiteral("Off");
    Currency DisabledValue = -CURRENCY_ONE; // -1.0: not set
    Currency StepSize = CURRENCY_ONE;
    FLASHSET ApplicationSet;
    std::uint8_t Flags = 0;    // bit 0 advanced, 1 KVA voltage, 2 monitor only, 3 KVA total, 4 running, 5 hidden
    FLASHSET SoftwareVersionSet;
    std::uint8_t Kind = 0;     // EDIT_TYPE
    Currency Divisor = CURRENCY_ONE;
    Currency Maximum = 0;
    Currency Minimum = 0;
    Currency Default = 0;
    QString Unit;
    QString Title;
    std::uint16_t Register = 0;
};

// The values of one parameter record (what the definition step passes on).
struct TParameterValues
{
    TPrmListId PrmListId = pliNone;
    bool IsContinuation = false;
    QString DisabledText;
    Currency DisabledValue = -CURRENCY_ONE;
    Currency StepSize = CURRENCY_ONE;
    std::int32_t Engineering = 0;
    FLASHSET ApplicationSet;
    std::int32_t Advanced = 0;
    bool KvaVoltage = false;
    bool MonitorOnly = false;
    bool KvaTotal = false;
    bool Running = false;
    bool Visible = true;
    FLASHSET SoftwareVersionSet;
    std::uint8_t HelpType = 1;
    std::uint8_t Kind = 0;
    std::array<bool, 4> VisibleInMode{true, true, true, true};
    Currency Divisor = CURRENCY_ONE;
    Currency Maximum = 0;
    Currency Minimum = 0;
    std::array<Currency, 4> Defaults{};
    QString Unit;
    QString Title;
    QString ParameterId; // also the save id
    std::uint16_t Register = 0;
    std::uint16_t Number = 0;
    QChar MenuSub = '1';
    QChar Menu;
};

// The values of one signal record.
struct TSignalValues
{
    QString Title;
    QString Unit;
    std::uint8_t Kind = 0;
    std::uint16_t Register = 0;
    Currency Divisor = CURRENCY_ONE;
    Currency Minimum = 0;
    Currency Maximum = 0;
    TOscListId ListId = oliNone;
    bool IsContinuation = false;
    bool NotSelectable = false; // MONITOR_ONLY
    std::uint16_t Mask = 0;
    std::uint8_t Shift = 0;
    Currency DemoBase = 0;
    std::uint8_t DemoRange = 0;
    TDependencySet Roles;
};

// Demo value pair of a signal: deviation range in percent and base value.
struct TSignalDemo
{
    std::uint8_t Range = 0;
    Currency Base = 0;
};

// A parameter item list being built: remembers the value of its last item
// (0 before the first), so that 0xFFFF can stand for "previous value + 1".
struct TRangedListBuilder
{
    DESC_REC &Items;
    int Parameter;        // item number in ParameterList
    int LastValue = 0;
};

// ---- Entry points ------------------------------------------------------------
// mode 0: first build at start-up (allocates the records); mode 1: rebuild in
// place (same records and numbers, item lists built again, working values back
// to their defaults).
void DriveSize_BuildDriveTables(std::uint8_t mode);
// The start-up sequence of the drive tables: start values, first build,
// software-version and drive-model tables.
void DriveSize_Initialize();
// Frees every record and table; called once when the main window closes.
void DriveSize_DisposeDriveTables();

// ---- Parameters ----------------------------------------------------------------
void DriveSize_AddParameterFromDef(const TParameterDefinition &definition);
void DriveSize_AddParameter(std::uint8_t mode, const TParameterValues &values);
void DriveSize_BuildAllParameterItems(std::uint8_t mode);
void DriveSize_StoreWorkingValues();
void DriveSize_RestoreWorkingValues();

// ---- Signals -------------------------------------------------------------------
void DriveSize_AddOscSignal(std::uint8_t mode, const TSignalValues &values);
// Flags: bit 0 advances the register of the next signal.
void DriveSize_DefineSignal(std::uint8_t mode, const QString &title, const QString &unit, TOscListId list, int flags,
                            std::uint8_t kind, Currency divisor, Currency minimum, Currency maximum,
                            const TDependencySet &roles, const TSignalDemo &demo);
// Kind 50. Flags: bit 0 advances the register, bit 1 continuation, bit 2 not selectable.
void DriveSize_DefineAdvancedSignal(std::uint8_t mode, const QString &title, const TAdvancedOscUnits &units,
                                    const TAdvancedOscRange &range, int flags, TOscListId list,
                                    const TDependencySet &roles, const TSignalDemo &demo,
                                    const TAdvancedOscOperations &operations, const TAdvancedOscValue &precision);
void DriveSize_SetSignalSaveName(const QString &saveId, std::int32_t legacyIndex);
void DriveSize_BuildSignalList(std::uint8_t mode);
void DriveSize_BuildAllSignalItems(std::uint8_t mode);

// ---- Software versions and drive models ------------------------------------------
void DriveSize_AddFlashVersion(int index, std::int32_t number, const QString &text, const QString &displayText);
void DriveSize_BuildSoftwareVersionTable();
void DriveSize_AddDriveModel(int row, std::int32_t code, const QString &text, std::int32_t highestCode);
void DriveSize_BuildDriveModelTable();

// ---- Item lists ------------------------------------------------------------------
// Enable flags are those of control modes 0 to 3; mode 4 stays off.
void DriveSize_AddListItem(DESC_REC &list, const QString &text, const std::array<bool, 4> &enable,
                           std::uint16_t value, const QString &longText);
void DriveSize_AddPlainListItem(DESC_REC &list, const QString &text, const std::array<bool, 4> &enable,
                                std::uint16_t value, const QString &longText);
// value 0xFFFF: the previous value + 1. Items outside the parameter's range are skipped.
void DriveSize_AddRangedListItem(const QString &text, std::uint16_t value, TRangedListBuilder &list);

// ---- Texts -----------------------------------------------------------------------
// Replaces "%p1%", "%p2%", ... (any letter case) by the values as texts.
QString DriveSize_FillPlaceholders(const QString &templ, const Currency *values, int count, int decimals);
QString DriveSize_FormatVersion(int decimals, Currency value);
void DriveSize_SetMainCaption();

// ---- Main window services --------------------------------------------------------
// The main window connects these once it exists; they run only while
// ApplicationReady is set.
struct TDriveSizeWindowHooks
{
    // After a rebuild: the overview table, the drive setting overview and the
    // parameter tree are built again and the selected parameter is cleared.
    std::function<void()> RefreshAfterRebuild;
    // Sets the main window's caption.
    std::function<void(const QString &)> SetCaption;
};
TDriveSizeWindowHooks &DriveSize_WindowHooks();

// ---- Source of the built-in definitions -------------------------------------------
// The table builder reads the parameter rows, item lists and model lookups
// through this source; it defaults to the built-in tables. Tests put a small
// table of their own in its place.
struct TDriveTableSource
{
    std::function<void(std::uint8_t mode)> BuildParameterTable;
    std::function<void(std::uint8_t mode)> ResetItemCounts;
    std::function<int(std::int32_t code, int fallback)> GetModelIndex;
    std::function<void(DESC_REC &list, TPrmListId listId, int parameter)> BuildParameterItems;
    std::function<void(DESC_REC &list, TOscListId listId, int signal)> BuildSignalItems;
    // Rated current of a model row (1..19): the current scale of the current signals.
    std::function<Currency(int modelIndex)> RatedCurrent;
};
TDriveTableSource &DriveSize_TableSource();
// The source that reads the built-in tables.
TDriveTableSource DriveSize_BuiltInTableSource();
