/*
 * Converts parameter values between fixed-point numbers scaled by 10000, the 16-bit register words
 * of the drive, list positions and display text. The numbers live in Value_Index of each record,
 * one slot for each column, and a multi-register parameter spreads its value over a chain of
 * records that is joined and split here. Divisor, limits and unit come from Range_Step, and for
 * temperatures and pump pressures also from the unit selected in another parameter. After a change
 * of the pump units VarDrive_RescalePressureParameters has to run, so that the stored divisors
 * match the selection.
 */
#include "model/valueaccess.h"
#include "model/appstate.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using Wide = __int128;

// num / den rounded to the nearest integer, ties to even.
Currency roundDivEven(Wide num, Wide den)
{
    // Nearly every value fits 64 bits: the same rounding without the slow
    // 128-bit division.
    constexpr Wide Low = std::numeric_limits<std::int64_t>::min();
    constexpr Wide High = std::numeric_limits<std::int64_t>::max();
    // The divisor has to be positive here because the lowest 64-bit number divided by -1 would
    // overflow. A negative divisor takes the 128-bit way below, where both signs are turned first.
    if (num >= Low && num <= High && den > 0 && den <= High) {
        const std::int64_t n = static_cast<std::int64_t>(num);
        const std::int64_t d = static_cast<std::int64_t>(den);
        std::int64_t q = n / d;
        std::int64_t r = n % d;
        // Integer division cuts toward zero, so a negative remainder is moved to the floor form:
        // -25 / 10 gives q -2 and r -5, which become -3 and 5. The rounding test then meets only
        // remainders from 0 to d - 1.
        if (r < 0) {
            q -= 1;
            r += d;
        }
        // Comparing r with d - r instead of 2 * r with d cannot overflow for a large d. For 25 /
        // 10 both are 5 and q is 2, even, so 2 stays; 35 / 10 goes from 3 to 4, and -25 / 10 from
        // -3 to -2.
        const std::int64_t rest = d - r;
        if (r > rest || (r == rest && (q & 1) != 0))
            q += 1;
        return q;
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide q = num / den;
    Wide r = num % den;
    if (r < 0) { // make the remainder non-negative (floor division)
        q -= 1;
        r += den;
    }
    const Wide twice = 2 * r;
    if (twice > den || (twice == den && (q & 1) != 0))
        q += 1;
    // The quotient goes back to 64 bits without a check, so the operands must give a result that
    // fits Currency.
    return static_cast<Currency>(q);
}

// a x b as drive values (both x 10000), nearest unit, ties to even.
Currency mulValues(Currency a, Currency b)
{
    // The product holds the factor 10000 twice and one is divided out: 2.5 x 10 is 25000 * 100000
    // / 10000 = 250000, which is 25. The cast must come before the multiplication, or the product
    // could overflow 64 bits.
    return roundDivEven(static_cast<Wide>(a) * b, CURRENCY_ONE);
}

// a / b as drive values, nearest unit, ties to even. b must not be 0.
Currency divValues(Currency a, Currency b)
{
    // The dividend is scaled up first to keep four decimals: 10 / 4 is 100000 * 10000 / 40000 =
    // 25000, which is 2.5.
    return roundDivEven(static_cast<Wide>(a) * CURRENCY_ONE, b);
}

std::int64_t integerPart(Currency value)
{
    return value / CURRENCY_ONE; // truncates toward zero
}

PRM_REC *roleItem(int role)
{
    // DependencyIndexToItem holds signal numbers as well as parameter numbers, so the role is
    // checked first. Without that, a signal's number would be looked up in ParameterList.
    if (!VarDrive_ParameterDependencyAssigned(role))
        return nullptr;
    return Prm_Item(ParameterList, DependencyIndexToItem[role]);
}

int roleNumber(int role)
{
    return VarDrive_ParameterDependencyAssigned(role) ? DependencyIndexToItem[role] : -1;
}

// List index of the value of the role's parameter in the column (-1 when unassigned).
int roleListIndex(int role, int column)
{
    return Prm_ValueListIndex(ParameterList, roleNumber(role), column);
}

// A list parameter of the role that offers an item of value 0.
bool roleIsListWithZeroItem(int role)
{
    // Kind 1 is a list parameter. The pump code treats a selection as usable only when this holds,
    // and otherwise leaves the items that depend on it unscaled.
    const PRM_REC *rec = roleItem(role);
    return rec && rec->EDIT_TYPE == 1 && DescRec_IndexOfValue(rec->ValueSTR, 0) >= 0;
}

// The pump pressures are percentages unless the pump unit selection in the
// column chooses a pressure unit.
bool pressuresInPercent(int column)
{
    // Position 0 of the selection list stands for a pressure unit. Each other position counts as
    // percent, and so does -1, when the role is unassigned or its value matches no item.
    return roleListIndex(deiPumpUnitSelection, column) != 0;
}

// The divisor of a pump pressure: whole percent, or hundredths of the unit.
Currency pressureDivisor(bool percent)
{
    return percent ? CURRENCY_ONE : 100 * CURRENCY_ONE;
}

// The lowest setting of a pump pressure: 0, but one register word for the
// pressure variation that restarts after a leakage (the drive takes no 0
// there), so 1 % or 0.01 of the unit.
Currency pressureMinimum(int n, bool percent)
{
    return n == roleNumber(deiPressure06) ? CURRENCY_ONE * CURRENCY_ONE / pressureDivisor(percent) : 0;
}

// Range of a kind-30 parameter selected by the temperature unit, or -1.
int temperatureRange(const PRM_REC &rec, int column)
{
    // The position of the selected temperature unit in its list is also the position of its range
    // in Ranges, so both must keep the same order.
    const int i = roleListIndex(deiTemperatureUnits, column);
    if (i >= 0 && i < static_cast<int>(rec.Range_Step.Ranges.size()))
        return i;
    return -1;
}

// The characters a packed text may hold.
bool isPackedTextChar(QChar c)
{
    static const QString others = QStringLiteral(" !#$%&()*+-.@^_");
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || others.contains(c);
}

QString normalizePackedText(const QString &text)
{
    // A character that is not allowed becomes a blank rather than being dropped, so the later ones
    // keep their places: "ab~1" gives "AB 1".
    QString out = text.left(15).toUpper();
    for (QChar &c : out)
        if (!isPackedTextChar(c))
            c = ' ';
    return out;
}

} // namespace

Currency VarDrive_MultiplyValues(Currency a, Currency b)
{
    return mulValues(a, b);
}

Currency VarDrive_DivideValues(Currency a, Currency b)
{
    return divValues(a, b);
}

std::int64_t VarDrive_RoundDivEven(std::int64_t num, std::int64_t den)
{
    return roundDivEven(num, den);
}

std::uint16_t VarDrive_WordOfValue(Currency value)
{
    // Rounding works on the magnitude, so 12.5 and -12.5 both round to 12. A negative value then
    // becomes two's complement: -3 gives 65536 - 3 = 65533. A small one such as -0.3 gives 65536,
    // which the mask below turns into 0.
    const Currency magnitude =
        roundDivEven(value < 0 ? -static_cast<Wide>(value) : static_cast<Wide>(value), CURRENCY_ONE);
    const std::uint32_t word =
        value < 0 ? static_cast<std::uint32_t>(65536 - magnitude) : static_cast<std::uint32_t>(magnitude);
    return static_cast<std::uint16_t>(word & 0xFFFFu);
}

bool VarDrive_IsPackedTextChar(QChar c)
{
    return isPackedTextChar(c);
}

QString VarDrive_NormalizePackedText(const QString &text)
{
    return normalizePackedText(text);
}

bool VarDrive_KindHasDisabledValue(int kind)
{
    // For these kinds the checks below compare with DisabledValue and DisabledText; for other
    // kinds they answer false whatever those fields hold.
    return kind == 10 || kind == 11 || kind == 13 || kind == 23 || kind == 30;
}

bool VarDrive_KindIsMultiRegister(int kind)
{
    // These kinds spread one number over a head record and the continuation records after it. Kind
    // 24 also runs over a chain but holds text, so it is not joined into a number.
    return kind == 23 || kind == 25;
}

int Prm_ChainLength(const TDriveItemList &list, int n)
{
    if (!Prm_IsValidIndex(list, n))
        return 0;
    int length = 1;
    // Continuation records must follow their head directly; the first record that is none, or the
    // end of the list, closes the chain.
    while (PRM_REC *next = Prm_Item(list, n + length)) {
        if (!next->IsContinuation)
            break;
        ++length;
    }
    return length;
}

// ---- Values ------------------------------------------------------------------------

Currency Prm_GetColumnValue(const TDriveItemList &list, int n, int column, bool now)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec || column < 0 || column >= VALUE_COLUMNS)
        return 0;
    // With now set, a parameter whose register belongs to the clock takes the computer's time in
    // place of the stored value. Columns from CONTROL_MODES up are read as stored.
    if (now && column < CONTROL_MODES) {
        // Compared in this order; the first match wins.
        static const TClockPart order[] = {cpDay, cpHour, cpMinute, cpMonth, cpSecond, cpYear};
        for (TClockPart part : order) {
            const std::uint16_t reg = ClockParameterRegisters[part];
            // 0xFFFF stands for a clock part without a register. It is passed over before the
            // comparison, so a parameter whose own address is 0xFFFF is not taken for a clock
            // item.
            if (reg == 0xFFFF || reg != rec->PRMADDR)
                continue;
            const QDateTime t = QDateTime::currentDateTime();
            int v = 0;
            switch (part) {
            case cpDay: v = t.date().day(); break;
            case cpHour: v = t.time().hour(); break;
            case cpMinute: v = t.time().minute(); break;
            case cpMonth: v = t.date().month(); break;
            case cpSecond: v = t.time().second(); break;
            case cpYear: v = t.date().year(); break;
            }
            // A read with now set therefore changes the column. It bypasses Prm_SetColumnValue and
            // so leaves Refresh_Prm and ValuesChanged untouched.
            rec->Value_Index[column] = static_cast<Currency>(v) * CURRENCY_ONE;
            break;
        }
    }
    return rec->Value_Index[column];
}

Currency VarDrive_CombineWords(const Currency *values, int count)
{
    // A 32-bit value needs two words; further words carry nothing.
    std::uint32_t joined = 0;
    // Word 0 is the low half: the words 4464 and 1 give 4464 + 1 * 65536 = 70000. The sum is
    // unsigned, so a joined value is never negative.
    for (int k = 0; k < count && k < 2; ++k)
        joined += static_cast<std::uint32_t>(integerPart(values[k])) << (16 * k);
    return static_cast<Currency>(joined) * CURRENCY_ONE;
}

Currency Prm_GetValue(const TDriveItemList &list, int n, int column, bool now)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return 0;
    if (!VarDrive_KindIsMultiRegister(rec->EDIT_TYPE))
        return Prm_GetColumnValue(list, n, column, now);
    // The chain is counted from n on, so n has to be the head record for the whole value to be
    // joined.
    const int length = Prm_ChainLength(list, n);
    std::vector<Currency> words(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k)
        words[static_cast<std::size_t>(k)] = Prm_GetColumnValue(list, n + k, column, now);
    return VarDrive_CombineWords(words.data(), length);
}

void Prm_SetColumnValue(const TDriveItemList &list, int n, int column, bool mark, Currency value)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec || column < 0 || column >= VALUE_COLUMNS)
        return;
    // A write to the drive column counts as read even when the value turns out to be the same, so
    // this comes before the comparison.
    if (column == COL_DRIVE)
        rec->DriveValueNotRead = false;
    // An equal value also clears a Refresh_Prm left set by an earlier write, so a caller that
    // needs the flag has to look at it before writing again.
    if (rec->Value_Index[column] == value) {
        rec->Refresh_Prm = false;
        return;
    }
    rec->Value_Index[column] = value;
    rec->Refresh_Prm = true;
    // Only a change in the column of the current control mode sets ValuesChanged, and only when
    // the caller asks for it; Prm_SetFromRegister passes false, so received words do not set it.
    if (mark && column == ControlMode)
        ValuesChanged = true;
}

void Prm_SetValue(const TDriveItemList &list, int n, int column, bool mark, Currency value)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return;
    if (!VarDrive_KindIsMultiRegister(rec->EDIT_TYPE)) {
        Prm_SetColumnValue(list, n, column, mark, value);
        return;
    }
    // The fraction is dropped, as a joined value is a whole number. 70000 is split into 4464 for
    // word 0 and 1 for word 1, the reverse of VarDrive_CombineWords.
    const auto joined = static_cast<std::uint32_t>(integerPart(value));
    const int length = Prm_ChainLength(list, n);
    for (int k = 0; k < length; ++k) {
        // Word 0 is the low half, word 1 the high half; further words are 0.
        const std::uint32_t word = k < 2 ? (joined >> (16 * k)) & 0xFFFFu : 0u;
        Prm_SetColumnValue(list, n + k, column, mark, static_cast<Currency>(word) * CURRENCY_ONE);
    }
}

void Prm_CopyValueColumn(const TDriveItemList &list, int n, int source, bool mark, int target)
{
    if (!Prm_IsValidIndex(list, n) || source == target)
        return;
    // Called on the head record, this carries the whole chain of a multi-register parameter along.
    Prm_SetValue(list, n, target, mark, Prm_GetValue(list, n, source, false));
}

void Prm_CopyValueColumnRaw(const TDriveItemList &list, int n, int source, bool mark, int target)
{
    if (!Prm_IsValidIndex(list, n) || source == target)
        return;
    // Moves the word of record n alone, so a multi-register parameter needs one call for each
    // record of its chain.
    Prm_SetColumnValue(list, n, target, mark, Prm_GetColumnValue(list, n, source, false));
}

bool Prm_ColumnEquals(const TDriveItemList &list, int n, int column, bool now, Currency value)
{
    if (!Prm_IsValidIndex(list, n))
        return false;
    // The comparison is with the record's own word, not with the joined value of a chain.
    return Prm_GetColumnValue(list, n, column, now) == value;
}

TSignalValueAccess &VarDrive_SignalValueAccess()
{
    // One object serves the whole program and is made at the first call. While its functions are
    // unset, a signal role reads as 0 and has an empty text.
    static TSignalValueAccess access;
    return access;
}

Currency VarDrive_GetDependencyValue(const TDriveItemList &signalList, const TDriveItemList &parameterList, int role,
                                     bool now, bool demo, int column)
{
    // The signal is asked first. column and now matter only for a parameter, demo only for a
    // signal; an unassigned role gives 0.
    if (VarDrive_SignalDependencyAssigned(role)) {
        const TSignalValueAccess &access = VarDrive_SignalValueAccess();
        return access.GetValue ? access.GetValue(signalList, DependencyIndexToItem[role], demo) : 0;
    }
    if (VarDrive_ParameterDependencyAssigned(role))
        return Prm_GetValue(parameterList, DependencyIndexToItem[role], column, now);
    return 0;
}

void VarDrive_GetDependencyText(const TDriveItemList &signalList, const TDriveItemList &parameterList, int role,
                                QString &text, bool now, bool demo, int column)
{
    text.clear();
    if (VarDrive_SignalDependencyAssigned(role)) {
        const TSignalValueAccess &access = VarDrive_SignalValueAccess();
        if (access.GetValueDisplayText)
            access.GetValueDisplayText(signalList, DependencyIndexToItem[role], demo, text);
        // A signal role ends here even without a display function, so that its number is not used
        // in the parameter list.
        return;
    }
    if (VarDrive_ParameterDependencyAssigned(role))
        Prm_GetValueDisplayText(parameterList, DependencyIndexToItem[role], column, text, now);
}

// ---- Limits, units, decimals ---------------------------------------------------------

Currency Prm_GetDivisor(const TDriveItemList &list, int n)
{
    PRM_REC *rec = Prm_Item(list, n);
    // A missing parameter gets the divisor 1, which leaves a value unchanged when it is multiplied
    // or divided.
    return rec ? rec->Range_Step.Divisor : CURRENCY_ONE;
}

Currency Prm_GetRangeStepValue(const TDriveItemList &list, int n, int which, Currency defaultValue)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return defaultValue;
    // The limits of a multi-register parameter are split over its records like its value and must
    // be joined. Other fields, such as the divisor, are taken from record n alone.
    if (VarDrive_KindIsMultiRegister(rec->EDIT_TYPE) && (which == 1 || which == 2)) {
        const int length = Prm_ChainLength(list, n);
        std::vector<Currency> words(static_cast<std::size_t>(length));
        for (int k = 0; k < length; ++k)
            words[static_cast<std::size_t>(k)] = PrmRangeStep_Get(list[n + k]->Range_Step, which);
        return VarDrive_CombineWords(words.data(), length);
    }
    return PrmRangeStep_Get(rec->Range_Step, which);
}

namespace {
// Minimum (which 1) or maximum (2) of a temperature item: the range the
// temperature unit selects, else the plain one.
Currency temperatureLimit(const PRM_REC &rec, int column, int which)
{
    const int i = temperatureRange(rec, column);
    if (i < 0)
        return PrmRangeStep_Get(rec.Range_Step, which);
    const TPrmRange &range = rec.Range_Step.Ranges[static_cast<std::size_t>(i)];
    return which == 1 ? range.Minimum : range.Maximum;
}
} // namespace

Currency Prm_GetMaximum(const TDriveItemList &list, int n, int column)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return 0;
    if (rec->EDIT_TYPE == 30)
        return temperatureLimit(*rec, column, 2);
    if (rec->EDIT_TYPE == 31)
        return pressuresInPercent(column) ? 100 * CURRENCY_ONE : 650 * CURRENCY_ONE;
    return Prm_GetRangeStepValue(list, n, 2, 0);
}

Currency Prm_GetMinimum(const TDriveItemList &list, int n, int column)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return 0;
    if (rec->EDIT_TYPE == 30)
        return temperatureLimit(*rec, column, 1);
    // A pump pressure in the scale the unit selection in the column gives it.
    if (rec->EDIT_TYPE == 31 && roleIsListWithZeroItem(deiPumpUnitSelection))
        return pressureMinimum(n, pressuresInPercent(column));
    return Prm_GetRangeStepValue(list, n, 1, 0);
}

void Prm_GetUnitText(const TDriveItemList &list, int n, int column, QString &text)
{
    text.clear();
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return;
    // A temperature takes its unit from the selected range alone. With no matching range the text
    // stays empty, whereas the limits fall back on the plain ones.
    if (rec->EDIT_TYPE == 30) {
        const int i = temperatureRange(*rec, column);
        if (i >= 0)
            text = rec->Range_Step.Ranges[static_cast<std::size_t>(i)].Ext;
        return;
    }
    text = PrmRangeStep_GetUnitText(rec->Range_Step);
}

int VarDrive_DecimalsOfDivisor(Currency divisor)
{
    int decimals = 0;
    long double d = static_cast<long double>(divisor) / CURRENCY_ONE;
    // Each full factor of 10 gives one decimal: 1 gives 0, 10 gives 1, 100 gives 2. A divisor of
    // 50 gives 1, and one of 0 gives 0.
    while (d >= 10.0L) {
        d /= 10.0L;
        ++decimals;
    }
    return decimals;
}

int Prm_GetDecimals(const TDriveItemList &list, int n)
{
    if (!Prm_IsValidIndex(list, n))
        return 0;
    return VarDrive_DecimalsOfDivisor(Prm_GetDivisor(list, n));
}

void Prm_GetCodeText(const TDriveItemList &list, int n, QString &text)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec) {
        text = QStringLiteral("N/A");
        return;
    }
    // The number is padded to three digits, so 7 ends the code as "-007".
    text = QString(rec->Menu) + QString(rec->Menu_Sub) + QString::asprintf("-%.3d", int(rec->PRMNUM));
}

// ---- Lists and disabled values -----------------------------------------------------------

int DescRec_IndexOfValue(const DESC_REC &items, Currency value)
{
    // The count is capped at DESC_SLOTS so that a larger TOTAL cannot lead the loop beyond the
    // slots.
    const int total = std::min(items.TOTAL, DESC_SLOTS);
    // TRVALUE holds unscaled numbers, so an item of 3 is compared as 30000. Of several items with
    // the same value the first is found.
    for (int i = 0; i < total; ++i)
        if (static_cast<Currency>(items.TRVALUE[static_cast<std::size_t>(i)]) * CURRENCY_ONE == value)
            return i;
    return -1;
}

int Prm_ListIndexOfValue(const TDriveItemList &list, int n, Currency value)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec || rec->EDIT_TYPE != 1)
        return -1;
    return DescRec_IndexOfValue(rec->ValueSTR, value);
}

int Prm_ValueListIndex(const TDriveItemList &list, int n, int column)
{
    if (!Prm_IsValidIndex(list, n))
        return -1;
    return Prm_ListIndexOfValue(list, n, Prm_GetValue(list, n, column, false));
}

bool Prm_IsAtDisabledValue(const TDriveItemList &list, int n, int column)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec || !VarDrive_KindHasDisabledValue(rec->EDIT_TYPE) || column < 0 || column >= VALUE_COLUMNS)
        return false;
    // A multi-register parameter is disabled only when each word of its chain equals the
    // DisabledValue of its own record; one differing word makes it an ordinary value.
    const int length = VarDrive_KindIsMultiRegister(rec->EDIT_TYPE) ? Prm_ChainLength(list, n) : 1;
    for (int k = 0; k < length; ++k) {
        const PRM_REC &r = *list[n + k];
        if (r.Value_Index[column] != r.DisabledValue)
            return false;
    }
    return true;
}

bool Prm_IsDisabledText(const TDriveItemList &list, int n, const QString &text)
{
    PRM_REC *rec = Prm_Item(list, n);
    return rec && VarDrive_KindHasDisabledValue(rec->EDIT_TYPE) && text == rec->DisabledText;
}

bool Prm_IsValueInRange(const TDriveItemList &list, int n, int column, Currency value)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return false;
    // Both limits belong to the range. They can depend on the column, because the unit selected
    // there may change them. A disabled value may lie outside them and is therefore tested
    // separately.
    if (Prm_GetMinimum(list, n, column) <= value && value <= Prm_GetMaximum(list, n, column))
        return true;
    return VarDrive_KindHasDisabledValue(rec->EDIT_TYPE) && value == rec->DisabledValue;
}

void Prm_GetDisabledText(const TDriveItemList &list, int n, QString &text)
{
    PRM_REC *rec = Prm_Item(list, n);
    text = rec ? rec->DisabledText : QString();
}

// ---- Register words and texts ----------------------------------------------------------

std::uint16_t Prm_GetRegisterValue(const TDriveItemList &list, int n, int column)
{
    if (!Prm_IsValidIndex(list, n))
        return 0;
    // This forms the word of one record, so a multi-register parameter takes one call for each
    // record. A value of 12.5 with divisor 10 gives the word 125.
    const Currency v = Prm_GetColumnValue(list, n, column, false);
    // The disabled value goes to the drive as it is, without the divisor.
    const Currency x = Prm_IsAtDisabledValue(list, n, column) ? v : mulValues(v, Prm_GetDivisor(list, n));
    return VarDrive_WordOfValue(x);
}

void Prm_SetFromRegister(const TDriveItemList &list, int n, int column, std::uint16_t word)
{
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return;
    const Currency divisor = Prm_GetDivisor(list, n);
    // Nothing can be divided by 0, so the column keeps its old value.
    if (divisor == 0)
        return;
    // The word is signed only where the parameter can hold negative values.
    std::int64_t received = word;
    // Word 65486 in a parameter with a minimum below 0 becomes -(65536 - 65486) = -50, and divisor
    // 10 makes it -5. With a minimum of 0 or more the same word stays positive and gives 6548.6.
    if ((word & 0x8000u) != 0 && Prm_GetMinimum(list, n, column) < 0)
        received = -(65536 - static_cast<std::int64_t>(word));
    Currency v = received * CURRENCY_ONE;
    // A word that carries the disabled value was sent unscaled; every other word is scaled.
    const bool disabledWord = VarDrive_KindHasDisabledValue(rec->EDIT_TYPE) && v == rec->DisabledValue;
    if (divisor != CURRENCY_ONE && !disabledWord)
        v = divValues(v, divisor);
    Prm_SetColumnValue(list, n, column, false, v);
}

void Prm_ValueText(const TDriveItemList &list, int n, QString &text, Currency value)
{
    text.clear();
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return;
    if (rec->EDIT_TYPE == 10) {
        // Kind 10 packs two parts of two digits into one number: 1330 gives 13 and 30, shown as
        // "13:30". The first % 100 keeps a larger value from widening the text.
        const std::int64_t v = integerPart(value);
        text = QString::asprintf("%.2d:%.2d", int((v / 100) % 100), int(v % 100));
        return;
    }
    VarDrive_CurrencyToText(0, Prm_GetDecimals(list, n), false, text, value);
}

void Prm_GetColumnValueText(const TDriveItemList &list, int n, int column, QString &text, bool now)
{
    text.clear();
    if (!Prm_IsValidIndex(list, n))
        return;
    Prm_ValueText(list, n, text, Prm_GetValue(list, n, column, now));
}

void Prm_GetPackedText(const TDriveItemList &list, int n, int column, QString &text)
{
    text.clear();
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec || rec->EDIT_TYPE != 24 || column < 0 || column >= VALUE_COLUMNS)
        return;
    const int length = Prm_ChainLength(list, n);
    QString raw;
    for (int k = 0; k < length; ++k) {
        // Each word carries two characters, the low byte first: 0x4241 gives 0x41 and 0x42, which
        // is "AB".
        const auto word = static_cast<std::uint16_t>(integerPart(list[n + k]->Value_Index[column]));
        const char bytes[2] = {char(word & 0xFF), char(word >> 8)};
        bool ended = false;
        for (char b : bytes) {
            // A zero byte ends the text, also in the middle of a word; whatever the words after it
            // hold is ignored.
            if (b == 0) {
                ended = true;
                break;
            }
            raw += QChar::fromLatin1(b);
        }
        if (ended)
            break;
    }
    text = normalizePackedText(raw);
}

void Prm_GetValueDisplayText(const TDriveItemList &list, int n, int column, QString &text, bool now)
{
    text.clear();
    PRM_REC *rec = Prm_Item(list, n);
    if (!rec)
        return;
    // The disabled test comes first, so a disabled parameter shows its DisabledText instead of the
    // number that stands for it.
    if (Prm_IsAtDisabledValue(list, n, column))
        text = rec->DisabledText;
    else if (rec->EDIT_TYPE == 24)
        Prm_GetPackedText(list, n, column, text);
    else
        Prm_GetColumnValueText(list, n, column, text, now);
}

// ---- Text and number helpers ----------------------------------------------------------

void VarDrive_CurrencyToText(int width, int decimals, bool plain, QString &text, Currency value)
{
    text = KelShared_FormatCurrency(width, decimals, plain, value);
}

void VarDrive_FormatValue(bool plain, QString &text, Currency value)
{
    VarDrive_CurrencyToText(0, 0, plain, text, value);
}

Currency VarDrive_TextToCurrency(const QString &text, bool plain)
{
    return KelShared_TextToCurrency(text, plain, 0);
}

Currency VarDrive_ParseCurrency(const QString &text, bool plain, Currency defaultValue)
{
    return KelShared_TextToCurrency(text, plain, defaultValue);
}

void VarDrive_FormatFileField(int decimals, int width, QString &text, Currency value)
{
    QString number;
    VarDrive_CurrencyToText(0, decimals, true, number, value);
    // The semicolon follows the number directly and the blanks come after it, so width includes
    // the semicolon. A longer field is written in full, not cut.
    VarDrive_PadText(width, number + QLatin1Char(';'), text);
}

void VarDrive_PadText(int width, const QString &text, QString &out)
{
    out = text.size() >= width ? text : text.leftJustified(width, QLatin1Char(' '));
}

void VarDrive_PadText2(int width, const QString &text, QString &out)
{
    VarDrive_PadText(width, text, out);
}

std::int64_t VarDrive_RoundValue(long double number)
{
    // Halves go away from zero, unlike in roundDivEven: 2.5 gives 2 + trunc(0.5 * 2) = 3, and -2.5
    // gives -3.
    const long double whole = std::trunc(number);
    return static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(std::trunc((number - whole) * 2));
}

long double VarDrive_TextToFloat(const QString &text)
{
    const KelNumberFormat &fmt = KelShared_NumberFormat();
    QString cleaned;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The separators are tested before the plain point. With "," for decimals and "." for
        // thousands, "1.234,5" becomes "1234.5", the point being dropped. Characters not named
        // here are left out, and a minus counts only in first place.
        if (c == fmt.DecimalSeparator)
            cleaned += QLatin1Char('.');
        else if (c == fmt.ThousandSeparator)
            continue;
        else if (c.isDigit() && c.unicode() < 128)
            cleaned += c;
        else if (c == QLatin1Char('.'))
            cleaned += c;
        else if (c == QLatin1Char('-') && i == 0)
            cleaned += c;
    }
    return KelShared_TextToFloat(cleaned, true, 0);
}

void VarDrive_FloatToText(int decimals, QString &text, long double number)
{
    text = number < 0 ? QStringLiteral("-") : QString();
    // QString::number writes a point whatever the locale, so the program's own separator is put in
    // afterwards. Negative decimals count as 0.
    QString digits = QString::number(static_cast<double>(std::fabs(number)), 'f', std::max(decimals, 0));
    if (decimals > 0)
        digits.replace(QLatin1Char('.'), KelShared_NumberFormat().DecimalSeparator);
    text += digits;
}

// ---- Pump units ------------------------------------------------------------------------

QString VarDrive_PressureUnitName(std::int64_t n)
{
    switch (n) {
    case 0: return QStringLiteral("PSI");
    case 1: return QStringLiteral("inW");
    case 2: return QStringLiteral("BAR");
    case 3: return QStringLiteral("Pa");
    default: return QString();
    }
}

namespace {

bool playsRole(int n, int role)
{
    return roleNumber(role) == n;
}

constexpr Currency value(double v)
{
    // The added half makes the cast round to the nearest unit instead of cutting, since numbers
    // such as 0.04 have no exact double; value(0.04) is 400.
    return static_cast<Currency>(v * CURRENCY_ONE + (v < 0 ? -0.5 : 0.5));
}

void rescalePressure(PRM_REC &rec, int n, bool percent, const QString &unitName, TPumpRescale how)
{
    const int w = ControlMode;
    const Currency oldDivisor = rec.Range_Step.Divisor;
    // Both values are turned back into register words with the divisor still in the record, before
    // it is replaced below. The word is what is kept: 350 held under divisor 1 is word 350, and
    // divisor 100 turns it into 3.5.
    const Currency driveWord = mulValues(rec.Value_Index[COL_DRIVE], oldDivisor);
    const Currency word = mulValues(rec.Value_Index[static_cast<std::size_t>(w)], oldDivisor);
    const QString oldUnit = PrmRangeStep_GetUnitText(rec.Range_Step);
    Currency working = word;
    Currency defaultValue = 0;
    Currency maximum = 0;
    QString unit;
    const Currency divisor = pressureDivisor(percent);
    if (percent) {
        unit = QStringLiteral("%");
        if (playsRole(n, deiPressure06)) {
            defaultValue = value(1);
            maximum = value(10);
        } else {
            maximum = value(100);
            if (playsRole(n, deiPressure02) || playsRole(n, deiPressure05) || playsRole(n, deiPressure07))
                defaultValue = value(50);
            else if (playsRole(n, deiPressure04))
                defaultValue = value(1);
            else if (playsRole(n, deiPressure06))
                defaultValue = value(10);
            else
                defaultValue = value(5);
        }
        working = divValues(working, divisor);
    } else {
        unit = unitName;
        if (playsRole(n, deiPressure06)) {
            defaultValue = pressureMinimum(n, percent);
            maximum = value(65);
        } else {
            maximum = value(650);
            if (playsRole(n, deiPressure01))
                defaultValue = value(0.2);
            else if (playsRole(n, deiPressure02))
                defaultValue = value(5);
            else if (playsRole(n, deiPressure03))
                defaultValue = value(0.5);
            else if (playsRole(n, deiPressure04))
                defaultValue = value(0.04);
            else if (playsRole(n, deiPressure05) || playsRole(n, deiPressure06) || playsRole(n, deiPressure07))
                defaultValue = value(0.2);
            else
                defaultValue = value(5);
        }
        working = divValues(working, divisor);
    }
    // The default is given in the new unit, so it has to change together with the divisor and the
    // limits.
    rec.Value_Index[COL_DEFAULT] = defaultValue;
    PrmRangeStep_Set(rec.Range_Step, 3, divisor);
    PrmRangeStep_Set(rec.Range_Step, 2, maximum);
    PrmRangeStep_Set(rec.Range_Step, 1, pressureMinimum(n, percent));
    if (how == TPumpRescale::ValuesRead) {
        // The words read stay the setting, in the working column and the
        // drive column alike, also beyond the program's range: the drive's
        // firmware may take more, and writing them back gives it its own.
        rec.Value_Index[COL_DRIVE] = divValues(driveWord, divisor);
    } else if (oldUnit != unit) {
        // A unit the user chose starts the value again from its default.
        working = defaultValue;
    }
    // The column is written directly, so ValuesChanged is not set here, and Refresh_Prm is set
    // even when the number stayed the same.
    rec.Value_Index[static_cast<std::size_t>(w)] = working;
    PrmRangeStep_SetUnitText(rec.Range_Step, unit);
    rec.Refresh_Prm = true;
}

} // namespace

void VarDrive_RescalePressureParameters(int column, TPumpRescale how)
{
    // The unit name comes from the column of the current control mode, while the percent choice
    // and the time unit are read from the column passed in. VarDrive_UpdatePumpUnits and
    // VarDrive_UpdatePumpUnitsAfterRead pass ControlMode, so there they agree.
    const Currency unitValue = Prm_GetValue(ParameterList, roleNumber(deiPumpUnits), ControlMode, false);
    const QString unitName =
        VarDrive_PressureUnitName(VarDrive_RoundValue(static_cast<long double>(unitValue) / CURRENCY_ONE));
    const bool selectionUsable = roleIsListWithZeroItem(deiPumpUnitSelection);
    const bool percent = selectionUsable && pressuresInPercent(column);
    const bool unitsUsable = roleIsListWithZeroItem(deiPumpUnits);
    const bool alternationUsable = roleIsListWithZeroItem(deiAlternationTimeSelection);
    const QString timeUnit =
        roleListIndex(deiAlternationTimeSelection, column) != 0 ? QStringLiteral("Min") : QStringLiteral("Hr");

    // Parameter numbers start at 1, so ParameterCount itself is still a valid number.
    for (int n = 1; n <= ParameterCount; ++n) {
        PRM_REC *rec = Prm_Item(ParameterList, n);
        if (!rec)
            continue;
        if (rec->EDIT_TYPE == 31 && selectionUsable) {
            // Kind 31 changes its scale as well as its unit; kinds 33 and 32 below get another
            // unit text and keep their values.
            rescalePressure(*rec, n, percent, unitName, how);
        } else if (rec->EDIT_TYPE == 33 && unitsUsable) {
            PrmRangeStep_SetUnitText(rec->Range_Step, unitName);
            rec->Refresh_Prm = true;
        } else if (rec->EDIT_TYPE == 32 && alternationUsable) {
            PrmRangeStep_SetUnitText(rec->Range_Step, timeUnit);
            rec->Refresh_Prm = true;
        }
    }
}

bool VarDrive_IsPumpPressure(int n)
{
    const PRM_REC *rec = Prm_Item(ParameterList, n);
    return rec && rec->EDIT_TYPE == 31 && roleIsListWithZeroItem(deiPumpUnitSelection);
}

Currency VarDrive_PressureValueOfWord(int n, int column, std::uint16_t word)
{
    if (!VarDrive_IsPumpPressure(n))
        return 0;
    // Gives what the word means under the column's selection without storing it: word 350 is 3.5
    // in a pressure unit and 350 in percent.
    return divValues(static_cast<Currency>(word) * CURRENCY_ONE, pressureDivisor(pressuresInPercent(column)));
}

void VarDrive_UpdatePumpUnits()
{
    VarDrive_RescalePressureParameters(ControlMode);
}

void VarDrive_UpdatePumpUnitsAfterRead()
{
    // Meant for the moment after register words were stored: ValuesRead keeps them as the setting,
    // where a changed unit would otherwise bring back the default.
    VarDrive_RescalePressureParameters(ControlMode, TPumpRescale::ValuesRead);
}

namespace {

bool isPumpItem(const PRM_REC &rec)
{
    // These are the kinds whose unit VarDrive_RescalePressureParameters changes at run time, for
    // kind 31 together with divisor, limits and default.
    return rec.EDIT_TYPE >= 31 && rec.EDIT_TYPE <= 33;
}

} // namespace

TPumpItemsKept VarDrive_KeepPumpItems()
{
    TPumpItemsKept kept;
    // The count is kept as a mark of the list the copies belong to, since the items are found
    // again by their numbers alone.
    kept.Count = ParameterCount;
    for (int n = 1; n <= ParameterCount; ++n)
        if (const PRM_REC *rec = Prm_Item(ParameterList, n); rec && isPumpItem(*rec))
            kept.Items.push_back({n, rec->Value_Index, rec->Range_Step});
    return kept;
}

void VarDrive_RestorePumpItems(const TPumpItemsKept &kept)
{
    // Under another count the numbers may point at other parameters, so nothing is put back.
    if (kept.Count != ParameterCount)
        return;
    for (const TPumpItemsKept::Item &item : kept.Items) {
        PRM_REC *rec = Prm_Item(ParameterList, item.Number);
        if (!rec || !isPumpItem(*rec))
            continue;
        // Values and range go back together, because a value is right only under the divisor it
        // was stored with. All columns are replaced, so changes made since the copy are lost.
        rec->Value_Index = item.Values;
        rec->Range_Step = item.Range;
        rec->Refresh_Prm = true;
    }
}
