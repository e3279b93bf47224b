// The built-in parameter definition table: the rows of the main set and of the
// set for software version 1300, the rows that change with the software
// version, and the per-model rating tables from which model-dependent columns
// are taken. The build that runs the table is declared in model/defaults.h.
#pragma once

#include "model/drivemodel.h"
#include "model/itemlists.h"

#include <array>
#include <cstdint>
#include <span>

constexpr int DRIVE_MODEL_ROWS = 19;
constexpr int MAIN_SET_ROWS = 286;
constexpr int SET_1300_ROWS = 268;

// ---- Model rating tables ---------------------------------------------------------
enum TDriveRating : std::uint8_t {
    rtNone,
    rtMotorVoltageDefault, // 01-01
    rtMotorVoltageMinimum,
    rtMotorVoltageMaximum,
    rtHuntingGain,         // 01-14 default
    rtNoLoadCurrent,       // 02-00 default, main set
    rtNoLoadCurrent1300,   // 02-00 default, 1300 set
    rtRatedCurrent,        // 02-01 default (maximum twice it); current scale of the current signals
    rtRatedSpeed,          // 02-03 default, main set
    rtRatedSpeed1300,      // 02-03 default, 1300 set
    rtRatedVoltageDefault, // 02-04
    rtRatedVoltageMinimum,
    rtRatedVoltageMaximum,
    rtRatedPower,          // 02-05 default
    rtStatorGain,          // 02-08 default
    rtRotorGain,           // 02-09 default
    rtSlipGain,            // 02-13 default
    rtNoLoadSlipGain,      // 02-16 default
    rtBrakeOnDefault,      // 03-20 default
    rtBrakeLevelMaximum,   // 03-20 and 03-21 maximum, main set
    rtBrakeOffDefault,     // 03-21 default, indexes 0 and 2 and the 1300 set
    rtBrakeOffDefaultLater,// 03-21 default, indexes 3 on
    rtOvervoltageDefault,  // 08-04
    rtOvervoltageMinimum,
    rtOvervoltageMaximum,
    rtRegenDefault,        // 11-14
    rtRegenMinimum,
    rtRegenMaximum,
    rtCount
};

struct TDriveRatingTable
{
    TDriveRating Id;
    std::array<Currency, DRIVE_MODEL_ROWS> Values; // model index 1..19 at 0..18
};

// One table per TDriveRating (rtNone excluded), in enumeration order.
extern const std::array<TDriveRatingTable, rtCount - 1> DriveRatingTables;

// The entry of a rating table for a model index (1..19; others read as 1).
Currency Default_RatingValue(TDriveRating rating, int modelIndex);

// ---- Definition rows ---------------------------------------------------------------
// A value column: a constant, or Factor times the model's rating entry.
struct TDefValue
{
    Currency Constant = 0;
    TDriveRating Rating = rtNone;
    std::uint8_t Factor = 1;
};

constexpr Currency DefCurrency(double value)
{
    return static_cast<Currency>(value * 10000.0 + (value < 0 ? -0.5 : 0.5));
}
constexpr TDefValue V(double value)
{
    return TDefValue{DefCurrency(value), rtNone, 1};
}
constexpr TDefValue R(TDriveRating rating, std::uint8_t factor = 1)
{
    return TDefValue{0, rating, factor};
}

// The definition routine of a row, which fixes its value kind.
enum TDefKind : std::uint8_t {
    dkList,     // item list, kind 1
    dkNumber,   // number, kind 0
    dkType31,   // pump pressure
    dkType32,   // pump time in "Hr" or "Min"
    dkType33,   // value in the selected pump unit
    dkBitField  // five 3-bit fields, kind 14
};

// Software-version indexes in which a row exists.
enum TDefVersions : std::uint8_t {
    dvAll,    // 0..255
    dvFrom8,  // 8..255
    dvFrom9,  // 9..255
    dvFrom11  // 11..255
};

struct TDefRow
{
    char Group;                 // 'A'..'O'
    std::uint8_t Number;
    std::uint16_t Register;     // group x 256 + number
    TDefKind Kind;
    TDefVersions Versions;
    std::uint8_t Flags;         // 0x04 read-only, 0x08 power rating, 0x10 running, 0x20 hidden
    TPrmListId List;
    std::uint8_t Divisor;
    TDefValue Maximum;
    TDefValue Minimum;
    TDefValue Default;
    const char *Unit;           // UTF-8
    const char *Title;
    TDependencyIndex Role;      // deiNone: the row plays no role
    bool ByVersion;             // the row has variants (main set)
};

// A row of the main set that other software versions replace.
struct TDefVariant
{
    std::int32_t FirstIndex, LastIndex; // software-version indexes
    std::int32_t FirstCode, LastCode;   // drive model codes
    TDefRow Row;
};

std::span<const TDefRow> Default_MainSetRows();
std::span<const TDefRow> Default_Set1300Rows();
std::span<const TDefVariant> Default_Variants();

// True when the software-version index builds the 1300 set.
bool Default_Uses1300Set(std::int32_t softwareVersionIndex);
// Application numbers 1 to 9: the set for which a definition applies.
const FLASHSET &Default_ApplicationSet();

// The row as it is defined for a software-version index and model code.
const TDefRow &Default_ResolveRow(const TDefRow &row, std::int32_t softwareVersionIndex, std::int32_t modelCode);
// The value of a column for a model index (1..19).
Currency Default_EvaluateValue(const TDefValue &value, int modelIndex);
