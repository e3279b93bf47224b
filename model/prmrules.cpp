/*
 * Carries a parameter value between what an edit shows and what the item list stores, and fills a
 * complete display row for one record. While typing, keys pass the filter; on leaving the edit its
 * text is checked, rounded to the step, limited and reformatted; storing then turns that text back
 * into column values. Values are fixed-point numbers scaled by CURRENCY_ONE, so whole-number work
 * divides by it first and multiplies by it afterwards. Whether an item can be seen or edited also
 * depends on the shared AdvancedMode and SoftwareVersionIndex, and the display row reads
 * ControlMode and ParameterList. Most routines look the item up first and fall back to a harmless
 * result when there is none.
 */
#include "model/prmrules.h"

#include "model/appstate.h"
#include "model/kelshared.h"
#include "platform/prompt.h"
#include "model/valueaccess.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
PRM_REC *item(const TDriveItemList &list, int n)
{
    return Prm_Item(list, n);
}

// Minutes since midnight of a kind-10 value (hundreds = hours, rest = minutes;
// minutes above 59 carry into the hours, hours taken modulo 24).
std::int64_t timeOfDayMinutes(Currency value)
{
    // The division drops any fraction of a minute. For example 1275 splits into 12 hours and 75
    // minutes, carries to 13:15 and returns 795.
    const std::int64_t number = value / CURRENCY_ONE;
    std::int64_t hours = number / 100;
    std::int64_t minutes = number % 100;
    // C++ remainders keep the sign of the number, so a negative value borrows an hour here: -30
    // becomes hour -1 with 70 minutes, then 0:10 after the carry, which returns 10.
    if (minutes < 0) {
        minutes += 100;
        hours -= 1;
    }
    hours += minutes / 60;
    minutes %= 60;
    hours %= 24;
    if (hours < 0)
        hours += 24;
    return hours * 60 + minutes;
}

// A locale number as typed or pasted; false when the text does not convert,
// or would only convert into another number than the one meant.
bool tryParseLocaleNumber(const QString &text, Currency &value)
{
    // Parsing goes into a local, so the caller's value is untouched when the text is refused.
    Currency parsed = 0;
    if (!KelShared_TryTypedTextToCurrency(text, parsed))
        return false;
    value = parsed;
    return true;
}

// A whole number 0 .. 2^32 - 1; the locale's thousand separators may appear.
bool tryParseUnsigned32(const QString &text, Currency &value)
{
    QString resolved;
    if (!KelShared_ResolveTypedSeparators(text.trimmed(), resolved))
        return false;
    bool ok = false;
    // toUInt itself refuses a minus sign, a fraction and numbers above 32 bits, so no separate
    // range test is needed.
    const std::uint32_t number = resolved.toUInt(&ok, 10);
    if (!ok)
        return false;
    // Widened before scaling, because the scaled product of a large number does not fit in 32
    // bits.
    value = static_cast<Currency>(number) * CURRENCY_ONE;
    return true;
}
// A number as an edit shows it (see Prm_ControlText).
QString editNumberText(const TDriveItemList &list, int n, Currency value)
{
    QString text;
    Prm_ValueText(list, n, text, value);
    return KelShared_RemoveThousandSeparators(text);
}
} // namespace

// ---- Kinds ----------------------------------------------------------------------

bool Prm_IsEditBoxKind(int kind)
{
    return kind == 0 || (kind >= 10 && kind <= 14) || (kind >= 23 && kind <= 25) || (kind >= 30 && kind <= 33);
}

bool Prm_IsComboKind(int kind)
{
    return kind == 1;
}

// ---- Applicability ----------------------------------------------------------------

bool Prm_IsShownAtLevel(const TDriveItemList &list, int n)
{
    const PRM_REC *rec = item(list, n);
    return rec && (rec->ADVANCED < 1 || AdvancedMode);
}

// Level 0 asks only whether the item exists for the selected software version and is visible at
// all. Any other level also requires the item to be shown in the current mode and visible in the
// given column; level 1 makes one exception, for the item that plays the deiCtValue role.
bool Prm_IsApplicable(const TDriveItemList &list, int n, int column, int level)
{
    const PRM_REC *rec = item(list, n);
    if (!rec)
        return false;
    // The index is tested against both ends before it is cast and used, as a negative one would
    // turn into a huge unsigned position.
    if (SoftwareVersionIndex < 0 || SoftwareVersionIndex >= static_cast<int>(rec->FLASHNO_INDEX.size())
        || !rec->FLASHNO_INDEX.test(static_cast<std::size_t>(SoftwareVersionIndex)) || !rec->PRM_VISIBLE)
        return false;
    if (level == 0)
        return true;
    if (Prm_IsShownAtLevel(list, n) && rec->Visible_M1[static_cast<std::size_t>(Prm_ResolveColumn(column))])
        return true;
    return level == 1 && DependencyIndexToItem[deiCtValue] == n;
}

bool Prm_IsEditable(const TDriveItemList &list, int n, int column, int level)
{
    const PRM_REC *rec = item(list, n);
    return rec && Prm_IsApplicable(list, n, column, level) && !rec->MONITOR_ONLY && rec->PRM_VISIBLE;
}

// ---- Leaving an edit --------------------------------------------------------------------

Currency Prm_ClampValue(const TDriveItemList &list, int n, int column, Currency value)
{
    // Kind 10 is compared in minutes because its coded numbers have gaps: 1275 lies below a
    // maximum of 1300 as a number, but means 13:15, or 795 minutes against 780, and so is limited
    // to 1300.
    const PRM_REC *rec = item(list, n);
    if (!rec)
        return 0;
    const Currency minimum = Prm_GetMinimum(list, n, column);
    const Currency maximum = Prm_GetMaximum(list, n, column);
    if (rec->EDIT_TYPE == 10) {
        const std::int64_t low = timeOfDayMinutes(minimum);
        const std::int64_t high = timeOfDayMinutes(maximum);
        std::int64_t t = timeOfDayMinutes(value);
        if (t > high)
            t = high;
        // Tested last, so the low limit wins if the two limits cross.
        if (t < low)
            t = low;
        // Converts minutes back to hundreds coding, which also normalizes a value within the
        // limits: 1275 comes back as 1315.
        return ((t / 60) * 100 + t % 60) * CURRENCY_ONE;
    }
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value;
}

// Rounds to the nearest multiple of the item's step and warns only if that changed the value; with
// a step of 5, 12 becomes 10. A step of 0 means no step rule and must return early, since the step
// is the divisor. Limits are not looked at here.
Currency Prm_CheckStepIncrement(const TDriveItemList &list, int n, Currency value)
{
    const PRM_REC *rec = item(list, n);
    if (!rec || rec->StepSize == 0)
        return value;
    const Currency step = rec->StepSize;
    // The product is formed in 128 bits so that it can be compared with the Currency range before
    // it is narrowed.
    __int128 wide = static_cast<__int128>(VarDrive_RoundDivEven(value, step)) * step;
    // Next to the largest drive values the nearest multiple may lie outside
    // them: take the neighbouring one inside.
    const Currency magnitude = step < 0 ? -step : step;
    if (wide > std::numeric_limits<Currency>::max())
        wide -= magnitude;
    else if (wide < std::numeric_limits<Currency>::min())
        wide += magnitude;
    const auto multiple = static_cast<Currency>(wide);
    if (multiple != value) {
        // Within this block step names the text for the message and hides the number of the same
        // name, which is why the value is taken from rec->StepSize again.
        QString step;
        VarDrive_CurrencyToText(0, Prm_GetDecimals(list, n), false, step, rec->StepSize);
        Prompt_Warning(QStringLiteral("Parameter has to be set in increments of ") + step
                      + QStringLiteral(", the value entered will be automatically adjusted."));
    }
    return multiple;
}

void Prm_NormalizePackedText(const TDriveItemList &list, int n, const QString &text, QString &out)
{
    if (!item(list, n)) {
        out.clear();
        return;
    }
    out = VarDrive_NormalizePackedText(text);
}

// Works out the text the edit shows after it is left; it writes no column itself, that is the job
// of Prm_StoreText. Pass different strings for text and out, because the message at the end quotes
// text after out has been written.
void Prm_ExitNumberText(const TDriveItemList &list, int n, int column, const QString &text, QString &out)
{
    const PRM_REC *rec = item(list, n);
    if (!rec) {
        out.clear();
        return;
    }
    // The disabled text has to be recognized before parsing, since it need not be a number and is
    // exempt from step and limits.
    if (Prm_IsDisabledText(list, n, text)) {
        out = text;
        return;
    }
    // A time of day is shown as hh:mm and read without the colon.
    const QString typed = rec->EDIT_TYPE == 10 ? QString(text).remove(QLatin1Char(':')) : text;
    Currency value = 0;
    if (!tryParseLocaleNumber(typed, value)) {
        // A typed text that is not a number would become 0 and then be stored:
        // say so and show the value the column still holds instead.
        if (Prm_IsEditable(list, n, column, 2))
            Prompt_Warning(KelShared_RefusedNumberText(text));
        Prm_ControlText(list, n, column, out);
        return;
    }
    // The step comes before the limits, so a limit wins even if it is not a multiple: with a step
    // of 5 and a maximum of 12, a typed 14 becomes 15 and then 12.
    if (rec->EDIT_TYPE == 12 || rec->EDIT_TYPE == 13)
        value = Prm_CheckStepIncrement(list, n, value);
    // Kept apart from value so that the comparison below sees only the effect of the limits;
    // rounding to the step has already given its own warning.
    const Currency clamped = Prm_ClampValue(list, n, column, value);
    out = editNumberText(list, n, clamped);
    // A value outside the limits is stored as the nearest limit: say which.
    if (clamped != value && Prm_IsEditable(list, n, column, 2)) {
        QString range;
        QString unit;
        Prm_HintText(list, n, column, range);
        Prm_GetUnitText(list, n, column, unit);
        Prompt_Information(text.trimmed() + QStringLiteral(" is outside the range ") + range + QStringLiteral(": ")
                           + out + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit)
                           + QStringLiteral(" was stored."));
    }
}

void Prm_ExitText(const TDriveItemList &list, int n, int column, const QString &text, QString &out)
{
    // An invalid item takes the number branch too, where out is cleared.
    const PRM_REC *rec = item(list, n);
    if (rec && rec->EDIT_TYPE == 24)
        Prm_NormalizePackedText(list, n, text, out);
    else
        Prm_ExitNumberText(list, n, column, text, out);
}

// ---- Key filter ------------------------------------------------------------------------------

TPrmKeyAction Prm_FilterEditKey(const TDriveItemList &list, int n, QChar key, const QString &shown)
{
    TPrmKeyAction action;
    const PRM_REC *rec = item(list, n);
    // Without an item there is no rule to apply, so the key passes unchanged.
    if (!rec) {
        action.Key = key;
        return action;
    }
    // Enter is reported by its own flag and not handed on as a character.
    if (key.unicode() == KEY_ENTER) {
        action.Enter = true;
        return action;
    }
    if (rec->EDIT_TYPE == 24) {
        // Small letters a to z are raised before the check, so the packed text receives the
        // capital.
        if (key.unicode() >= 'a' && key.unicode() <= 'z')
            key = key.toUpper();
        if (key.unicode() == KEY_BACKSPACE || VarDrive_IsPackedTextChar(key))
            action.Key = key;
        return action;
    }
    const bool accepted = key.unicode() == KEY_BACKSPACE || key == QLatin1Char('-') || KelShared_IsNumberKey(key);
    if (accepted) {
        // When the edit still shows the disabled text, the caller is told to clear it, so that the
        // typed key does not get appended to that text.
        action.ClearText = Prm_IsDisabledText(list, n, shown);
        action.Key = key;
        return action;
    }
    // Reached only by keys that cannot belong to a number. For kinds with a disabled value, F or O
    // in either case requests the whole disabled text instead of entering a letter.
    const QChar upper = key.toUpper();
    if ((upper == QLatin1Char('F') || upper == QLatin1Char('O')) && VarDrive_KindHasDisabledValue(rec->EDIT_TYPE))
        action.ShowDisabledText = true;
    return action;
}

// ---- Showing and storing --------------------------------------------------------------------------

void Prm_ControlText(const TDriveItemList &list, int n, int column, QString &text)
{
    Prm_GetValueDisplayText(list, n, column, text, false);
    const PRM_REC *rec = item(list, n);
    // Packed text and the disabled text are not numbers, so removing separator characters could
    // damage them.
    if (rec && rec->EDIT_TYPE != 24 && !Prm_IsAtDisabledValue(list, n, column))
        text = KelShared_RemoveThousandSeparators(text);
}

// Returns the length of the longest text the edit may have to hold, but at least the given least.
// Both limits are measured because the minimum can be the longer one: -100 needs four characters
// where a maximum of 50 needs two.
int Prm_EditTextLimit(const TDriveItemList &list, int n, int column, int least)
{
    const PRM_REC *rec = item(list, n);
    if (!rec)
        return least;
    qsizetype longest = least;
    for (const Currency limit : {Prm_GetMinimum(list, n, column), Prm_GetMaximum(list, n, column)})
        longest = std::max(longest, editNumberText(list, n, limit).size());
    if (VarDrive_KindHasDisabledValue(rec->EDIT_TYPE))
        longest = std::max(longest, rec->DisabledText.size());
    return static_cast<int>(longest);
}

// Writes the text of an edit into the column, covering items n to n + chain - 1 for disabled and
// packed texts. No step or limit is applied here, so the text should have gone through
// Prm_ExitText first.
void Prm_StoreText(const TDriveItemList &list, int n, int column, const QString &text)
{
    const PRM_REC *rec = item(list, n);
    if (!rec)
        return;
    const int chain = Prm_ChainLength(list, n);
    if (Prm_IsDisabledText(list, n, text)) {
        for (int k = 0; k < chain; ++k)
            Prm_SetColumnValue(list, n + k, column, true, Prm_Item(list, n + k)->DisabledValue);
        return;
    }
    if (rec->EDIT_TYPE == 24) {
        // Each item of the chain takes two characters, the first in the low byte. "ABC" over two
        // items gives 65 + 66 * 256 = 16961 and then 67; missing characters count as 0 and those
        // beyond the chain are dropped. The unsigned cast keeps characters above 127 from turning
        // negative.
        const QByteArray bytes = text.toLatin1();
        for (int k = 0; k < chain; ++k) {
            const int low = 2 * k < bytes.size() ? static_cast<std::uint8_t>(bytes[2 * k]) : 0;
            const int high = 2 * k + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[2 * k + 1]) : 0;
            Prm_SetColumnValue(list, n + k, column, true, static_cast<Currency>(low | (high << 8)) * CURRENCY_ONE);
        }
        return;
    }
    Currency value = 0;
    bool converted = false;
    if (rec->EDIT_TYPE == 23 || rec->EDIT_TYPE == 25)
        converted = tryParseUnsigned32(text, value);
    else if (rec->EDIT_TYPE == 10)
        converted = tryParseLocaleNumber(QString(text).remove(QLatin1Char(':')), value);
    else
        converted = tryParseLocaleNumber(text, value);
    // A text that does not convert leaves the stored value as it was.
    if (converted)
        Prm_SetValue(list, n, column, true, value);
}

void Prm_HintText(const TDriveItemList &list, int n, int column, QString &text)
{
    // Cleared first, so an invalid item or packed text, which has no numeric range, yields an
    // empty hint. Otherwise the form is "0 to 50 Hz", followed by "or" and the disabled text where
    // the kind has one.
    text.clear();
    const PRM_REC *rec = item(list, n);
    if (!rec || rec->EDIT_TYPE == 24)
        return;
    QString minimum;
    QString maximum;
    QString unit;
    Prm_ValueText(list, n, minimum, Prm_GetMinimum(list, n, column));
    Prm_ValueText(list, n, maximum, Prm_GetMaximum(list, n, column));
    Prm_GetUnitText(list, n, column, unit);
    text = minimum + QStringLiteral(" to ") + maximum;
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    if (VarDrive_KindHasDisabledValue(rec->EDIT_TYPE))
        text += QStringLiteral(" or ") + rec->DisabledText;
}

// ---- Display row ------------------------------------------------------------------------------------

void Prm_GetDisplayInfo(const PRM_REC &source, int valueSource, parameter_info &row, Currency outside)
{
    const PRM_REC record = source;
    // The row is reset first, so fields that no branch below fills keep their defaults.
    row = parameter_info{};
    row.Prm_Number = record.PARAMETER_ID;
    row.Prm_Title = record.Title;
    // Address in decimal and as at least four hex digits: 1234 gives "1234 (04D2h)". Only the
    // inner number is put in capitals, which leaves the h small.
    row.Prm_Addr = QStringLiteral("%1 (%2h)")
                       .arg(record.PRMADDR)
                       .arg(QStringLiteral("%1").arg(record.PRMADDR, 4, 16, QLatin1Char('0')).toUpper());
    // 2 marks a monitor-only record and takes precedence over visibility; otherwise 1 is visible
    // and 0 hidden.
    row.Prm_Display = record.MONITOR_ONLY ? 2 : (record.PRM_VISIBLE ? 1 : 0);

    const Currency divisor = record.Range_Step.Divisor;
    const Currency minimum = PrmRangeStep_Get(record.Range_Step, 1);
    const Currency maximum = PrmRangeStep_Get(record.Range_Step, 2);
    row.Prm_Multiplier = static_cast<double>(divisor) / CURRENCY_ONE;
    row.Number_of_Digits = VarDrive_DecimalsOfDivisor(divisor);
    row.strMinValue = KelShared_FormatCurrency(0, row.Number_of_Digits, true, minimum);
    row.strMaxValue = KelShared_FormatCurrency(0, row.Number_of_Digits, true, maximum);

    // The two flags separate a usable value, a drive value not yet read, and a source that
    // supplies no value.
    bool haveValue = true;
    bool notRead = false;
    Currency value = 0;
    switch (valueSource) {
    case pdsWorking:
        value = record.Value_Index[ControlMode];
        break;
    case pdsOutside:
        value = outside;
        break;
    case pdsDrive:
        value = record.Value_Index[COL_DRIVE];
        notRead = record.DriveValueNotRead;
        haveValue = !notRead;
        break;
    case pdsDefault:
        value = record.Value_Index[COL_DEFAULT];
        break;
    case pdsWizard:
        value = record.Value_Index[COL_WIZARD];
        break;
    default:
        haveValue = false;
        break;
    }

    QString valueText;
    // Has to be tested before haveValue, which is false in this case as well.
    if (notRead) {
        valueText = Prm_NotReadText();
    } else if (!haveValue) {
        // Only pdsNone leaves the text empty; any other source without a value shows 0.
        if (valueSource != pdsNone)
            valueText = QStringLiteral("0");
    } else {
        row.PrmRealActualValue = static_cast<double>(value) / CURRENCY_ONE;
        if (record.EDIT_TYPE == 14) {
            // Kind 14 packs five fields of three bits, shown highest first as one digit each: 668
            // gives "01234".
            const std::int64_t fields = VarDrive_RoundValue(static_cast<long double>(value) / CURRENCY_ONE);
            for (int shift = 12; shift >= 0; shift -= 3)
                valueText += QChar(u'0' + static_cast<char16_t>((fields >> shift) & 7));
        } else {
            valueText = KelShared_FormatCurrency(0, row.Number_of_Digits, true, value);
        }
    }
    row.Prm_Actual_Value = valueText;
    row.Prm_Value = valueText;

    // The list lookup can resolve the unit for the current ControlMode; a record whose number is
    // not valid in ParameterList falls back to the unit of its own range.
    if (Prm_IsValidIndex(ParameterList, record.Num))
        Prm_GetUnitText(ParameterList, record.Num, ControlMode, row.Prm_Unit);
    else
        row.Prm_Unit = PrmRangeStep_GetUnitText(record.Range_Step);
    row.Prm_Unit_wSp = row.Prm_Unit.isEmpty() || notRead ? QString() : QLatin1Char(' ') + row.Prm_Unit;

    // Index 0 is also the result when no item matches, so it does not prove a match by itself.
    row.Prm_Select_Index = 0;
    if (haveValue) {
        const std::int64_t wanted = VarDrive_RoundValue(static_cast<long double>(value) / CURRENCY_ONE);
        int position = 0;
        // Limited to DESC_SLOTS so that a larger TOTAL cannot lead the loop past the slots.
        const int total = std::min(record.ValueSTR.TOTAL, DESC_SLOTS);
        for (int i = 0; i < total; ++i) {
            const Currency itemValue = static_cast<Currency>(record.ValueSTR.TRVALUE[i]) * CURRENCY_ONE;
            // Items outside the limits are skipped without being counted, so the index refers to
            // the selectable items only. With items 0 to 3 and limits 1 to 3, the value 2 gets
            // index 1.
            if (itemValue < minimum || itemValue > maximum)
                continue;
            if (record.ValueSTR.TRVALUE[i] == wanted) {
                row.Prm_Info = record.ValueSTR.STRARRAY[i];
                row.Prm_Select_Index = position;
                break;
            }
            ++position;
        }
    }

    // Number, title, value and unit are joined with blanks, so one text search covers them all.
    row.Prm_Search_Str = row.Prm_Number + QLatin1Char(' ') + row.Prm_Title + QLatin1Char(' ') + valueText
                         + QLatin1Char(' ') + row.Prm_Unit + QLatin1Char(' ');
}
