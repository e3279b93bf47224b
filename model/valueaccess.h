// Access to parameter values: by item number and value column or by role;
// conversion between drive values, 16-bit register words and texts; values
// that span continuation registers; limits, units and decimals by kind; the
// change flags; and the rescale of the pump-pressure parameters when the pump
// unit changes.
//
// Every routine takes the list (normally ParameterList) first and does nothing
// for an invalid item number: it returns 0, an empty text, -1 or false.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Clock parameters: register addresses of month, day, year, hour, minute,
// second (0xFFFF = none). A parameter at one of them can show the PC clock.
enum TClockPart : int { cpMonth, cpDay, cpYear, cpHour, cpMinute, cpSecond };
inline std::array<std::uint16_t, 6> ClockParameterRegisters{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Kinds with a disabled value (10, 11, 13, 23, 30), multi-register kinds (23, 25).
bool VarDrive_KindHasDisabledValue(int kind);
bool VarDrive_KindIsMultiRegister(int kind);
// Number of records of the value chain that starts at item n (1 for a plain item).
int Prm_ChainLength(const TDriveItemList &list, int n);

// ---- Values ------------------------------------------------------------------
Currency Prm_GetColumnValue(const TDriveItemList &list, int n, int column, bool now);
Currency Prm_GetValue(const TDriveItemList &list, int n, int column, bool now);
void Prm_SetColumnValue(const TDriveItemList &list, int n, int column, bool mark, Currency value);
void Prm_SetValue(const TDriveItemList &list, int n, int column, bool mark, Currency value);
void Prm_CopyValueColumn(const TDriveItemList &list, int n, int source, bool mark, int target);
void Prm_CopyValueColumnRaw(const TDriveItemList &list, int n, int source, bool mark, int target);
bool Prm_ColumnEquals(const TDriveItemList &list, int n, int column, bool now, Currency value);
// Joins up to two 16-bit words (word 0 low, word 1 high) into one 32-bit value.
Currency VarDrive_CombineWords(const Currency *values, int count);
Currency VarDrive_GetDependencyValue(const TDriveItemList &signalList, const TDriveItemList &parameterList, int role,
                                     bool now, bool demo, int column);
void VarDrive_GetDependencyText(const TDriveItemList &signalList, const TDriveItemList &parameterList, int role,
                                QString &text, bool now, bool demo, int column);

// The signal routines that the role access reads (the signal access connects them).
struct TSignalValueAccess
{
    Currency (*GetValue)(const TDriveItemList &list, int n, bool demo) = nullptr;
    void (*GetValueDisplayText)(const TDriveItemList &list, int n, bool demo, QString &text) = nullptr;
};
TSignalValueAccess &VarDrive_SignalValueAccess();

// ---- Limits, units, decimals ---------------------------------------------------
Currency Prm_GetDivisor(const TDriveItemList &list, int n);
// which: 1 minimum, 2 maximum, 3 divisor.
Currency Prm_GetRangeStepValue(const TDriveItemList &list, int n, int which, Currency defaultValue);
Currency Prm_GetMaximum(const TDriveItemList &list, int n, int column);
Currency Prm_GetMinimum(const TDriveItemList &list, int n, int column);
void Prm_GetUnitText(const TDriveItemList &list, int n, int column, QString &text);
int VarDrive_DecimalsOfDivisor(Currency divisor);
int Prm_GetDecimals(const TDriveItemList &list, int n);
void Prm_GetCodeText(const TDriveItemList &list, int n, QString &text);

// ---- Lists and disabled values ---------------------------------------------------
int DescRec_IndexOfValue(const DESC_REC &items, Currency value);
int Prm_ListIndexOfValue(const TDriveItemList &list, int n, Currency value);
int Prm_ValueListIndex(const TDriveItemList &list, int n, int column);
bool Prm_IsAtDisabledValue(const TDriveItemList &list, int n, int column);
bool Prm_IsDisabledText(const TDriveItemList &list, int n, const QString &text);
bool Prm_IsValueInRange(const TDriveItemList &list, int n, int column, Currency value);
void Prm_GetDisabledText(const TDriveItemList &list, int n, QString &text);

// ---- Register words and texts -------------------------------------------------------
std::uint16_t Prm_GetRegisterValue(const TDriveItemList &list, int n, int column);
void Prm_SetFromRegister(const TDriveItemList &list, int n, int column, std::uint16_t word);
void Prm_ValueText(const TDriveItemList &list, int n, QString &text, Currency value);
void Prm_GetColumnValueText(const TDriveItemList &list, int n, int column, QString &text, bool now);
void Prm_GetPackedText(const TDriveItemList &list, int n, int column, QString &text);
void Prm_GetValueDisplayText(const TDriveItemList &list, int n, int column, QString &text, bool now);

// ---- Drive value arithmetic ------------------------------------------------------------
// a x b and a / b as drive values, nearest unit, ties to even (b must not be 0).
Currency VarDrive_MultiplyValues(Currency a, Currency b);
Currency VarDrive_DivideValues(Currency a, Currency b);
// num / den to the nearest integer, ties to even (den must not be 0).
std::int64_t VarDrive_RoundDivEven(std::int64_t num, std::int64_t den);
// Register word of a drive value: |value| to the nearest integer (ties to even),
// as 16-bit two's complement when the value is negative.
std::uint16_t VarDrive_WordOfValue(Currency value);
// The characters of a packed text (kind 24): blank, digits, capitals and ! # $ % & ( ) * + - . @ ^ _
bool VarDrive_IsPackedTextChar(QChar c);
// The first 15 characters, upper case, characters outside the set as blanks.
QString VarDrive_NormalizePackedText(const QString &text);

// ---- Text and number helpers ----------------------------------------------------------
void VarDrive_CurrencyToText(int width, int decimals, bool plain, QString &text, Currency value);
void VarDrive_FormatValue(bool plain, QString &text, Currency value);
Currency VarDrive_TextToCurrency(const QString &text, bool plain);
Currency VarDrive_ParseCurrency(const QString &text, bool plain, Currency defaultValue);
void VarDrive_FormatFileField(int decimals, int width, QString &text, Currency value);
void VarDrive_PadText(int width, const QString &text, QString &out);
void VarDrive_PadText2(int width, const QString &text, QString &out);
// Integer part plus integer part of twice the fraction: halves away from zero.
std::int64_t VarDrive_RoundValue(long double number);
long double VarDrive_TextToFloat(const QString &text);
void VarDrive_FloatToText(int decimals, QString &text, long double number);

// ---- Pump units ----------------------------------------------------------------------
// What a change of pump unit does to the pressure values. The unit the user
// chose in an editor starts them again from the new defaults; values just
// read from the drive or a file keep their register words under the new
// divisor, also beyond the program's range, and so does the drive column. A
// value the user chose is never changed without the unit changing.
enum class TPumpRescale { UnitChosen, ValuesRead };
void VarDrive_RescalePressureParameters(int column, TPumpRescale how = TPumpRescale::UnitChosen);
// The pump units of the working column, as the user chose them.
void VarDrive_UpdatePumpUnits();
// The pump units of the working column once it holds values read.
void VarDrive_UpdatePumpUnitsAfterRead();
QString VarDrive_PressureUnitName(std::int64_t n);
// A pump pressure whose scale follows the pump unit selection.
bool VarDrive_IsPumpPressure(int n);
// The value of a register word of pump pressure n in the scale that the pump
// unit selection in the column gives it (the unit the word was read in, for
// the drive column).
Currency VarDrive_PressureValueOfWord(int n, int column, std::uint16_t word);
// The pump pressures and units as they stand: every value column (working,
// drive, default, ...) and the range of every pressure item, and the unit of
// the pump and alternation-time items. A unit chosen in an editor rescales
// them at once; when the choice is not kept (cancelled, or refused by the
// drive), they are put back as they were.
struct TPumpItemsKept
{
    int Count = 0; // ParameterCount when taken: a model built since is left alone
    struct Item
    {
        int Number = 0;
        std::array<Currency, VALUE_COLUMNS> Values{};
        TPrmRangeStep Range;
    };
    std::vector<Item> Items;
};
TPumpItemsKept VarDrive_KeepPumpItems();
void VarDrive_RestorePumpItems(const TPumpItemsKept &kept);
