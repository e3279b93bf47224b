/*
 * Moves signal values between raw drive registers, stored drive values and display text. A
 * received word enters through Osc_SetFromRegister, which masks, shifts, signs and scales it into
 * the record's COL_DRIVE value; Osc_GetValue reads it back, and the text functions format it by
 * the record's kind. Divisors and limits can come from drive-wide scale values or, for kind 50,
 * from other signals and parameters, so the getters and VarDrive_EvaluateAdvancedOscValue call
 * each other. Long values are spread over a chain of records, one 16-bit word in each. An index
 * without a record gives a neutral result such as 0, an empty text or false.
 */
#include "model/oscaccess.h"

#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/valueaccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Scaling by a drive value; a division by 0 or 1.0 and a multiplication by 1.0 are skipped.
Currency multiplyBy(Currency value, Currency factor)
{
    return factor == CURRENCY_ONE ? value : VarDrive_MultiplyValues(value, factor);
}

Currency divideBy(Currency value, Currency divisor)
{
    return divisor == 0 || divisor == CURRENCY_ONE ? value : VarDrive_DivideValues(value, divisor);
}

PRM_REC *signalItem(const TDriveItemList &list, int n)
{
    return Osc_Item(list, n);
}

// Number of records of the signal chain that starts at n.
int chainLength(const TDriveItemList &list, int n)
{
    // The record at n is counted untested, so callers must have checked it. With continuation
    // records at n+1 and n+2 the result is 3; the first record without the flag, or the end of the
    // list, stops the count.
    int length = 1;
    while (Osc_IsValidIndex(list, n + length) && list[n + length]->IsContinuation)
        ++length;
    return length;
}

bool isMultiRegisterKind(int kind)
{
    // Kind 34 is also treated as a time and kind 35 as a power elsewhere in this code, so a change
    // here affects how those are read, written and limited.
    return kind == 22 || kind == 34 || kind == 35;
}

// A field of every record of the chain, joined.
template<typename Field>
Currency chainJoined(const TDriveItemList &list, int n, Field field)
{
    // The words are handed over in list order, the chain's first record first, the order in which
    // Osc_SetValue stores them.
    const int length = chainLength(list, n);
    std::vector<Currency> words;
    words.reserve(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k)
        words.push_back(field(*list[n + k]));
    return VarDrive_CombineWords(words.data(), length);
}

Currency positiveScale(int role, Currency fallback)
{
    const Currency scale = VarDrive_GetScaleValue(role);
    // A scale of zero or below counts as not set, which keeps it from becoming a divisor.
    return scale > 0 ? scale : fallback;
}

// List index of the temperature-unit parameter in the drive column, or -1.
int temperatureUnitIndex()
{
    // Tested before DependencyIndexToItem is read, since an unassigned role has no item to look
    // up.
    if (!VarDrive_ParameterDependencyAssigned(deiTemperatureUnits))
        return -1;
    return Prm_ValueListIndex(ParameterList, DependencyIndexToItem[deiTemperatureUnits], COL_DRIVE);
}

// Writes a made-up value into the record: its demo base, now and then moved a little up or down.
// It goes through Osc_SetValue, so a multi-register signal keeps just the whole part.
void storeDemoValue(const TDriveItemList &list, int n)
{
    Currency base = chainJoined(list, n, [](const PRM_REC &r) { return r.DemoModeBase; });
    const Currency maximum = Osc_GetMaximum(list, n);
    const Currency minimum = Osc_GetMinimum(list, n);
    // A base above the maximum is replaced by half the maximum, but by no less than the minimum.
    // With limits 0 to 100 a base of 150 becomes 50; with limits 8 to 10 it becomes 8.
    if (base > maximum) {
        const Currency half = maximum / 2;
        base = half > minimum ? half : minimum;
    }
    Currency deviation = 0;
    const int range = std::min<int>(list[n]->DemoModeRange, 100);
    std::mt19937 &random = Osc_DemoRandom();
    // The draw has eleven outcomes, 0 to 10, and two of them pass, so the value moves in about 2
    // of 11 reads and otherwise stays at the base.
    if (range != 0 && std::uniform_int_distribution<int>(0, 10)(random) >= 9) {
        const long double r = std::uniform_real_distribution<long double>(0.0L, 1.0L)(random);
        const Currency rValue = KelShared_FloatToCurrency(r);
        // DemoModeRange is a percentage of the base, further limited by a random amount between 0
        // and 1.0. Base 50.0 with range 10 gives 5.0; a draw of 0.3 then makes the deviation 0.3.
        const Currency d = VarDrive_RoundDivEven(base * range, 100);
        deviation = std::min(d, rValue);
        if (std::uniform_int_distribution<int>(0, 1)(random) == 1)
            deviation = -deviation;
    }
    Osc_SetValue(list, n, base + deviation);
}

struct Connector
{
    Connector() { Osc_ConnectValueAccess(); }
};
// Exists for its constructor, which fills the value-access hooks during static initialization, so
// no start-up code has to call Osc_ConnectValueAccess.
const Connector connectAtLoad;

} // namespace

// Kind 20, or an advanced signal with an item list: shown as the text of its item.
bool Osc_IsTextSignalRecord(const PRM_REC &rec)
{
    return rec.EDIT_TYPE == 20 || (rec.EDIT_TYPE == 50 && rec.OscListId != oliNone);
}

// ---- Kinds ---------------------------------------------------------------------------

bool Osc_IsNumeric(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    // Kind 0 alone counts. Kinds such as 3, 4 or 35 answer false here although Osc_GetNumberText
    // shows them as numbers.
    return rec && rec->EDIT_TYPE == 0;
}

bool Osc_IsTextSignal(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    return rec && Osc_IsTextSignalRecord(*rec);
}

bool Osc_IsMultiRegister(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    return rec && isMultiRegisterKind(rec->EDIT_TYPE);
}

bool Osc_IsAdvanced(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    return rec && rec->EDIT_TYPE == 50;
}

// ---- Values -------------------------------------------------------------------------------

Currency Osc_GetColumnValue(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    // One record's own value; for a multi-register signal that is a single word of it, and
    // Osc_GetChainValue gives the joined number.
    return rec ? rec->Value_Index[COL_DRIVE] : 0;
}

Currency Osc_GetChainValue(const TDriveItemList &list, int n)
{
    if (!signalItem(list, n))
        return 0;
    return chainJoined(list, n, [](const PRM_REC &r) { return r.Value_Index[COL_DRIVE]; });
}

Currency Osc_GetValue(const TDriveItemList &list, int n, bool demo)
{
    if (!signalItem(list, n))
        return 0;
    // A demo read is also a write: it replaces the stored drive value before reading it, so two
    // demo reads in a row may differ.
    if (demo)
        storeDemoValue(list, n);
    return Osc_IsMultiRegister(list, n) ? Osc_GetChainValue(list, n) : Osc_GetColumnValue(list, n);
}

void Osc_SetColumnValue(const TDriveItemList &list, int n, Currency value)
{
    if (PRM_REC *rec = signalItem(list, n))
        rec->Value_Index[COL_DRIVE] = value;
}

void Osc_SetValue(const TDriveItemList &list, int n, Currency value)
{
    if (!signalItem(list, n))
        return;
    if (!Osc_IsMultiRegister(list, n)) {
        Osc_SetColumnValue(list, n, value);
        return;
    }
    // Registers hold whole numbers, so the fraction is dropped here. The conversion to unsigned
    // keeps a negative number's two's complement bits: -1 fills both words of a pair with 65535.
    const auto whole = static_cast<std::uint32_t>(static_cast<std::int64_t>(value / CURRENCY_ONE));
    const int length = chainLength(list, n);
    for (int k = 0; k < length; ++k) {
        // The low word goes into the first record and the high word into the second. For 70000
        // (hexadecimal 11170) the first gets 4464 and the second 1, as 65536 + 4464 is 70000.
        const std::uint32_t word = (whole >> (16 * (k % 2))) & 0xFFFFu;
        Osc_SetColumnValue(list, n + k, static_cast<Currency>(word) * CURRENCY_ONE);
    }
}

void Osc_SetFromRegister(const TDriveItemList &list, int n, std::uint16_t received)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return;
    const bool advanced = rec->EDIT_TYPE == 50;
    const TAdvancedOscOperations &ops = rec->AdvancedOscOperations;

    std::uint32_t w = received;
    // Value1 belongs to the step named first in the order, Value2 to the second. Word 0x1234 with
    // mask 0x0F00 and then shift 8 gives 2; shift 8 and then mask 0x0F gives 2 as well, but the
    // masks differ because they apply at different positions.
    if (advanced && ops.Order == aooMaskThenShift) {
        w &= static_cast<std::uint32_t>(VarDrive_EvaluateAdvancedOscInt(ops.Value1, false));
        const std::int64_t shift = VarDrive_EvaluateAdvancedOscInt(ops.Value2, false);
        // Shifting a 32-bit value by 32 or more is undefined in C++, so such a count is answered
        // with 0 directly.
        if (shift > 0)
            w = shift >= 32 ? 0 : w >> shift;
    } else if (advanced && ops.Order == aooShiftThenMask) {
        const std::int64_t shift = VarDrive_EvaluateAdvancedOscInt(ops.Value1, false);
        if (shift > 0)
            w = shift >= 32 ? 0 : w >> shift;
        w &= static_cast<std::uint32_t>(VarDrive_EvaluateAdvancedOscInt(ops.Value2, false));
    } else if (!advanced) {
        // A mask of 0 means "no mask"; applied as it stands, it would wipe out every reading.
        if (rec->Mask != 0)
            w &= rec->Mask;
        w >>= rec->Shift;
    }

    Currency v = static_cast<Currency>(w) * CURRENCY_ONE;
    // The top bit is a sign just for signals whose minimum is below zero. Then 65526 becomes -10,
    // while a signal with minimum 0 keeps 65526. The negative number is formed from the whole
    // received word, not from the masked and shifted one.
    if ((received & 0x8000u) != 0 && Osc_GetMinimum(list, n) < 0)
        v = -static_cast<Currency>(65536 - received) * CURRENCY_ONE;

    // The two scaling orders take raw units to display units: 500 divided by 10 and multiplied by
    // 2 is stored as 100. Advanced signals with a mask and shift order pass this block unscaled.
    if (advanced && ops.Order == aooDivideThenMultiply) {
        v = divideBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value1, false));
        v = multiplyBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value2, false));
    } else if (advanced && ops.Order == aooMultiplyThenDivide) {
        v = multiplyBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value1, false));
        v = divideBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value2, false));
    } else if (!advanced) {
        const Currency divisor = Osc_GetDivisor(list, n);
        // Divisor 0 leaves the previously stored value in place. The test is needed because
        // divideBy would take 0 as "no scaling" and store the raw number.
        if (divisor == 0)
            return;
        // A received 1234 with divisor 10.0 is stored as 123.4.
        v = divideBy(v, divisor);
    }
    Osc_SetColumnValue(list, n, v);
}

// Undoes the scaling of Osc_SetFromRegister, but not a mask or shift, whose removed bits cannot be
// recovered. It looks at the one record's value and does not join a chain.
std::uint16_t Osc_GetRegisterValue(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return 0;
    Currency v = rec->Value_Index[COL_DRIVE];
    const TAdvancedOscOperations &ops = rec->AdvancedOscOperations;
    if (rec->EDIT_TYPE == 50) {
        if (ops.Order == aooDivideThenMultiply) {
            // The inverse of raw / Value1 * Value2: multiply by Value1 first, then divide by
            // Value2. The branch below mirrors the other order in the same way, so a change in one
            // function needs its counterpart here.
            v = multiplyBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value1, false));
            v = divideBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value2, false));
        } else if (ops.Order == aooMultiplyThenDivide) {
            v = divideBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value1, false));
            v = multiplyBy(v, VarDrive_EvaluateAdvancedOscValue(ops.Value2, false));
        }
    } else {
        const Currency divisor = Osc_GetDivisor(list, n);
        if (divisor == 0)
            return 0;
        // The counterpart of the plain division: 123.4 with divisor 10.0 goes back to 1234.
        v = multiplyBy(v, divisor);
    }
    return VarDrive_WordOfValue(v);
}

// Resolves an operand: a literal when it names no role, else a drive-wide scale value, a property
// of a signal or a property of a parameter, tried in that order. A role that is assigned to
// nothing falls back to the literal. As the signal getters can lead back here for kind 50, the
// definitions must not refer to each other in a circle, or the recursion does not end.
Currency VarDrive_EvaluateAdvancedOscValue(const TAdvancedOscValue &value, bool demo)
{
    const int role = value.Index.Index;
    if (role == deiNone)
        return value.Value;
    if (VarDrive_IsScalingDependency(role))
        return VarDrive_GetScaleValue(role);
    if (VarDrive_SignalDependencyAssigned(role)) {
        const int n = DependencyIndexToItem[role];
        switch (value.Index.IndexType) {
        case aitDivisor:
            return Osc_GetDivisor(SignalList, n);
        case aitMaximum:
            return Osc_GetMaximum(SignalList, n);
        case aitMinimum:
            return Osc_GetMinimum(SignalList, n);
        case aitValue:
            // With demo set this also stores a new demo value in the signal referred to.
            return Osc_GetValue(SignalList, n, demo);
        }
    }
    if (VarDrive_ParameterDependencyAssigned(role)) {
        const int n = DependencyIndexToItem[role];
        switch (value.Index.IndexType) {
        case aitDivisor:
            return Prm_GetDivisor(ParameterList, n);
        case aitMaximum:
            return Prm_GetMaximum(ParameterList, n, COL_DRIVE);
        case aitMinimum:
            return Prm_GetMinimum(ParameterList, n, COL_DRIVE);
        case aitValue:
            return Prm_GetValue(ParameterList, n, COL_DRIVE, false);
        }
    }
    return value.Value;
}

std::int64_t VarDrive_EvaluateAdvancedOscInt(const TAdvancedOscValue &value, bool demo)
{
    // The division cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return VarDrive_EvaluateAdvancedOscValue(value, demo) / CURRENCY_ONE;
}

// ---- Limits, units, decimals ---------------------------------------------------------------

Currency Osc_GetDivisor(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return CURRENCY_ONE;
    switch (rec->EDIT_TYPE) {
    case 3:
        // For kinds 3 and 4 the divisor follows the connected scale values, and with it the number
        // of decimals; the record's own divisor steps in while the scale is not positive.
        return positiveScale(Max_Ct, rec->Range_Step.Divisor);
    case 4:
        return positiveScale(Scaling_Hz, rec->Range_Step.Divisor);
    default:
        return rec->Range_Step.Divisor;
    }
}

Currency Osc_GetMaximum(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return 0;
    switch (rec->EDIT_TYPE) {
    case 31:
        return VarDrive_GetScaleValue(Max_AIn1);
    case 32:
        return VarDrive_GetScaleValue(Max_AIn2);
    case 3:
        return VarDrive_GetScaleValue(Max_Curr);
    case 4:
        return VarDrive_GetScaleValue(Max_Freq);
    case 35:
        // With a power format the limit is the drive's power scale, divided by 1000 for kilowatts:
        // 5500 becomes 5.5. Without one, kind 35 leaves the switch and gets the joined limit of
        // its chain below.
        if (rec->PowerFormat != pofNone) {
            const Currency power = VarDrive_GetScaleValue(Max_Powr);
            return rec->PowerFormat == pofKilowatts ? VarDrive_RoundDivEven(power, 1000) : power;
        }
        break;
    case 30:
        return VarDrive_GetScaleValue(Max_Temp);
    case 6:
        return VarDrive_GetScaleValue(Max_Volt);
    case 50:
        return VarDrive_EvaluateAdvancedOscValue(rec->AdvancedOscRange.Maximum, false);
    default:
        break;
    }
    // The limit of a long value is itself spread over the chain, so the first record's maximum
    // alone would be just one word of it.
    if (isMultiRegisterKind(rec->EDIT_TYPE))
        return chainJoined(list, n, [](const PRM_REC &r) { return PrmRangeStep_Get(r.Range_Step, 2); });
    return PrmRangeStep_Get(rec->Range_Step, 2);
}

Currency Osc_GetMinimum(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return 0;
    if (rec->EDIT_TYPE == 50)
        return VarDrive_EvaluateAdvancedOscValue(rec->AdvancedOscRange.Minimum, false);
    // Unlike the maximum, the first record's minimum is used even for a chain. Its sign matters
    // beyond clamping: below zero it makes Osc_SetFromRegister read words as signed.
    return PrmRangeStep_Get(rec->Range_Step, 1);
}

int Osc_GetDecimals(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return 0;
    if (rec->EDIT_TYPE == 50)
        return static_cast<int>(VarDrive_EvaluateAdvancedOscInt(rec->AdvancedOscPrecision, false));
    return VarDrive_DecimalsOfDivisor(Osc_GetDivisor(list, n));
}

Currency Osc_ClampValue(const TDriveItemList &list, int n, Currency value)
{
    if (!signalItem(list, n))
        return 0;
    const Currency maximum = Osc_GetMaximum(list, n);
    const Currency minimum = Osc_GetMinimum(list, n);
    // Testing the maximum first also settles crossed limits: a value above the maximum gets the
    // maximum, even if that is below the minimum.
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value;
}

void Osc_GetUnitText(const TDriveItemList &list, int n, bool demo, QString &text)
{
    text.clear();
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return;
    // The sources are tried from weak to strong, each overwriting the last: the record's own unit,
    // the unit of the current item, the unit of the signal or parameter it depends on, and for
    // kind 30 the temperature unit.
    text = PrmRangeStep_GetUnitText(rec->Range_Step);
    if (Osc_IsTextSignalRecord(*rec)) {
        // In demo mode this read draws a new value, so a unit and an item text fetched by two demo
        // calls can belong to different values.
        const int index = DescRec_IndexOfValue(rec->ValueSTR, Osc_GetValue(list, n, demo));
        if (index >= 0)
            text = rec->ValueSTR.Ext[static_cast<std::size_t>(index)];
    }
    const int unitsRole = rec->Dependencies[dtiUnits];
    // The referenced signal's unit replaces the text even if it is empty, because the call clears
    // the text first. Unit references must not form a circle.
    if (VarDrive_SignalDependencyAssigned(unitsRole))
        Osc_GetUnitText(SignalList, DependencyIndexToItem[unitsRole], demo, text);
    else if (VarDrive_ParameterDependencyAssigned(unitsRole))
        Prm_GetUnitText(ParameterList, DependencyIndexToItem[unitsRole], COL_DRIVE, text);
    // The position of the drive's chosen temperature unit in its value list selects the range with
    // the same position here; a position without a range leaves the text as it is.
    if (rec->EDIT_TYPE == 30) {
        const int index = temperatureUnitIndex();
        if (index >= 0 && index < static_cast<int>(rec->Range_Step.Ranges.size()))
            text = rec->Range_Step.Ranges[static_cast<std::size_t>(index)].Ext;
    }
}

// ---- Texts ----------------------------------------------------------------------------------------

void Osc_GetValueText(const TDriveItemList &list, int n, const QString &defaultText, QString &text, Currency value)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec) {
        text.clear();
        return;
    }
    // The default stays for signals that are not text and for a value with no matching item; a
    // missing record clears the text instead.
    text = defaultText;
    if (!Osc_IsTextSignalRecord(*rec))
        return;
    const int index = DescRec_IndexOfValue(rec->ValueSTR, value);
    if (index >= 0)
        text = rec->ValueSTR.STRARRAY[static_cast<std::size_t>(index)];
}

void Osc_GetValueLongText(const TDriveItemList &list, int n, const QString &defaultText, QString &text, bool demo)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec) {
        text.clear();
        return;
    }
    text = defaultText;
    if (!Osc_IsTextSignalRecord(*rec))
        return;
    // Differs from Osc_GetValueText in reading the value itself and in taking the item's Ext text,
    // the field Osc_GetUnitText uses as well.
    const int index = DescRec_IndexOfValue(rec->ValueSTR, Osc_GetValue(list, n, demo));
    if (index >= 0)
        text = rec->ValueSTR.Ext[static_cast<std::size_t>(index)];
}

void Osc_GetItemText(const TDriveItemList &list, int n, bool demo, QString &text)
{
    if (!signalItem(list, n)) {
        text.clear();
        return;
    }
    // The default is empty, so a value outside the item list shows as nothing, not as a number.
    Osc_GetValueText(list, n, QString(), text, Osc_GetValue(list, n, demo));
}

void Osc_GetNumberText(const TDriveItemList &list, int n, bool demo, QString &text)
{
    text.clear();
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return;
    const Currency value = Osc_GetValue(list, n, demo);
    // The time formats work on the whole part; the fraction matters just for the plain number at
    // the end.
    const std::int64_t whole = value / CURRENCY_ONE;
    const bool timeKind = rec->EDIT_TYPE == 33 || rec->EDIT_TYPE == 34;
    if (timeKind
        && (rec->TimeFormat == tifAutomatic || rec->TimeFormat == tifAutomatic_AlwaysShowHours
            || rec->TimeFormat == tifAutomatic_AlwaysShowMinutes)) {
        constexpr long double MsPerDay = 86400000.0L;
        TDateTime time = 0;
        // Converts the count to days, the unit of TDateTime. 90 seconds become 90 * 1000 /
        // 86400000, about 0.00104 days; the long double constant keeps this from being an integer
        // division, which would give 0.
        switch (rec->AutomaticTimeUnits) {
        case ktuUsec:
            time = KelShared_MicrosecondsToDateTime(whole);
            break;
        case ktuMsec:
            time = static_cast<TDateTime>(whole / MsPerDay);
            break;
        case ktuSec:
            time = static_cast<TDateTime>(whole * 1000.0L / MsPerDay);
            break;
        case ktuMin:
            time = static_cast<TDateTime>(whole * 60000.0L / MsPerDay);
            break;
        case ktuHour:
            time = static_cast<TDateTime>(whole * 3600000.0L / MsPerDay);
            break;
        }
        const int flags = rec->TimeFormat == tifAutomatic_AlwaysShowHours     ? 1
                          : rec->TimeFormat == tifAutomatic_AlwaysShowMinutes ? 2
                                                                              : 0;
        KelShared_FormatDuration(flags, text, time);
        return;
    }
    if (timeKind && rec->TimeFormat == tifHoursAndMinutes) {
        // The number packs two decimal fields, not a count of minutes: 905 shows as "09:05". The
        // remainder by 100 keeps the left field to two digits, so 12345 shows as "23:45".
        text = QString::asprintf("%.2d:%.2d", static_cast<int>((whole / 100) % 100), static_cast<int>(whole % 100));
        return;
    }
    if (timeKind && rec->TimeFormat == tifMinutesAndSeconds) {
        // Same packing, but the left field is not padded: 905 shows as "9:05".
        text = QString::asprintf("%.1d:%.2d", static_cast<int>((whole / 100) % 100), static_cast<int>(whole % 100));
        return;
    }
    VarDrive_CurrencyToText(0, Osc_GetDecimals(list, n), false, text, value);
}

void Osc_GetValueDisplayText(const TDriveItemList &list, int n, bool demo, QString &text)
{
    if (Osc_IsTextSignal(list, n))
        Osc_GetItemText(list, n, demo, text);
    else
        Osc_GetNumberText(list, n, demo, text);
}

// ---- Visibility and selection lists ------------------------------------------------------------------

bool Osc_IsVisible(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = signalItem(list, n);
    if (!rec)
        return false;
    // A record with ADVANCED below 1 is shown at either level; the others need AdvancedMode.
    const bool level = rec->ADVANCED < 1 || AdvancedMode;
    // The index is checked against the size first, so a version row that is not set, or lies past
    // the set, hides the signal and is not looked up.
    const bool version = SoftwareVersionIndex >= 0 && SoftwareVersionIndex < static_cast<int>(rec->FLASHNO_INDEX.size())
                         && rec->FLASHNO_INDEX.test(static_cast<std::size_t>(SoftwareVersionIndex));
    return level && version && rec->Visible_M1[static_cast<std::size_t>(Prm_ResolveColumn(ControlMode))];
}

// Fills one slot for each old index from 0 to SignalCount - 1. A signal that claims the index
// takes its slot; a slot nobody claims gets the next signal whose LegacyIndex is -1. With
// LegacyIndex 2, -1 and 0 on signals 1, 2 and 3, slots 0, 1 and 2 get signals 3, 2 and 1.
void VarDrive_BuildLegacyIndexMap(TLegacyIndexToNumArray &table)
{
    const int count = std::max(SignalCount, 0);
    table.assign(static_cast<std::size_t>(count), TLegacyIndexToNum{-1, -1});
    std::vector<bool> used(static_cast<std::size_t>(count) + 1, false);
    int nextFree = 1; // next signal without a legacy number to hand out
    for (int i = 0; i < count; ++i) {
        bool found = false;
        for (int n = 1; n <= count; ++n) {
            const PRM_REC *rec = signalItem(SignalList, n);
            if (rec && rec->LegacyIndex == i) {
                table[static_cast<std::size_t>(i)] = {i, rec->Num};
                found = true;
                break;
            }
        }
        if (found)
            continue;
        // nextFree is not reset between slots, so a signal is handed out once and in list order.
        // When none is left the slot keeps its initial pair of -1.
        for (; nextFree <= count; ++nextFree) {
            const PRM_REC *rec = signalItem(SignalList, nextFree);
            if (rec && rec->LegacyIndex == -1 && !used[static_cast<std::size_t>(nextFree)]) {
                used[static_cast<std::size_t>(nextFree)] = true;
                // The first field stays -1 to mark that the signal was assigned here and has no
                // old index of its own.
                table[static_cast<std::size_t>(i)] = {-1, rec->Num};
                ++nextFree;
                break;
            }
        }
    }
}

std::vector<int> VarDrive_SignalSelection(bool includeText)
{
    TLegacyIndexToNumArray table;
    VarDrive_BuildLegacyIndexMap(table);
    std::vector<int> numbers;
    // Follows the slot order of the map, not the list order. Num serves as the index into
    // SignalList, so the two must agree.
    for (const TLegacyIndexToNum &entry : table) {
        const PRM_REC *rec = signalItem(SignalList, entry.Num);
        if (!rec || !Osc_IsVisible(SignalList, entry.Num))
            continue;
        if (Osc_IsTextSignalRecord(*rec) && !includeText)
            continue;
        // Continuation records are left out because their words are read through the first record
        // of the chain.
        if (rec->MONITOR_ONLY || rec->IsContinuation)
            continue;
        numbers.push_back(entry.Num);
    }
    return numbers;
}

// ---- Demo values ---------------------------------------------------------------------------------------

std::mt19937 &Osc_DemoRandom()
{
    // Created and seeded on the first call, then shared by all demo reads. The generator has no
    // lock, so concurrent demo reads would need one.
    static std::mt19937 random{std::random_device{}()};
    return random;
}

void Osc_SeedDemoRandom(std::uint32_t seed)
{
    // The same seed followed by the same sequence of demo reads repeats the same values.
    Osc_DemoRandom().seed(seed);
}

// Hands out function pointers, so code that holds the access structure can read signals without
// calling this module by name. A repeated call sets the same pointers again.
void Osc_ConnectValueAccess()
{
    TSignalValueAccess &access = VarDrive_SignalValueAccess();
    access.GetValue = &Osc_GetValue;
    access.GetValueDisplayText = &Osc_GetValueDisplayText;
}
