/*
 * Turns a slot's drive value into chart points and label texts, for a running acquisition as well
 * as for a loaded file. Oscil_SetupSignalChannel prepares a slot's limits and title;
 * Oscil_PlotValue then hands each value to the host twice, as it is and as a percentage of its
 * limits, and refreshes the labels when the value is live.
 */
#include "panels/trendacq.h"

#include "model/appstate.h"
#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "panels/trendhost.h"

#include <cmath>

namespace {

using trendslot::idx;
using trendslot::validSlot;

// Round as the run-time library does: to the nearest, ties to even.
Currency roundEven(long double value)
{
    // Relies on the default floating-point rounding mode, in which 2.5 gives 2 and 3.5 gives 4.
    return static_cast<Currency>(std::nearbyintl(value));
}

} // namespace

// ---- Slots -------------------------------------------------------------------------------------

std::uint16_t Oscil_NodeOfSelectorText(const QString &text)
{
    // The node number stands in characters 6 to 8, so a shorter text has none. An unreadable
    // number, or one that does not fit 16 bits, gives 0 as well.
    if (text.size() < 8)
        return 0;
    std::int64_t node = 0;
    if (!KelShared_TryTextToInt64(text.mid(5, 3), node) || node < 0 || node > 0xFFFF)
        return 0;
    return static_cast<std::uint16_t>(node);
}

std::uint16_t Oscil_GetSignalNode(int slot)
{
    if (!validSlot(slot))
        return 0;
    TTrendHost &host = Oscil_Host();
    if (!host.IsMultiDrop())
        return DriveAddress;
    return Oscil_NodeOfSelectorText(host.SlotSetup(slot).NodeText);
}

bool Oscil_IsSignalSelected(int slot)
{
    return validSlot(slot) && Oscil_Host().SlotSetup(slot).ItemIndex > 0;
}

int Oscil_GetSignalParameter(int slot)
{
    return validSlot(slot) ? Oscil_Host().SlotSetup(slot).Signal : 0;
}

// ---- Plotting ------------------------------------------------------------------------------------------

Currency Oscil_PercentOf(Currency value, Currency maximum, Currency minimum)
{
    const long double f = TrendPercentScale;
    // With a scale of 100, the value 250000 and the limits 500000 and 0 give 500000, which is 50
    // percent. Limits of plus and minus 500000 take the next case: it divides by the maximum alone
    // and rounds to whole percents, so 123400 gives 24.68 and then 250000.
    if (minimum != -maximum && minimum != maximum)
        return roundEven(f * value / static_cast<long double>(maximum - minimum) * 10000.0L);
    if (minimum == -maximum && maximum != 0)
        return roundEven(f * value / static_cast<long double>(maximum)) * 10000;
    // Equal limits, including two zeros, would divide by zero.
    return 0;
}

QString Oscil_SlotUnit(int slot, int signal)
{
    if (validSlot(slot) && TrendOscaleActive[idx(slot)])
        return TrendOscaleUnit[idx(slot)];
    QString unit;
    Osc_GetUnitText(SignalList, signal, false, unit);
    return unit;
}

void Oscil_UpdateSignalLabels(int slot, Currency value, Currency maximum, bool live)
{
    if (!validSlot(slot))
        return;
    TTrendHost &host = Oscil_Host();
    // A live value belongs to the signal selected in the window, a loaded one to the signal named
    // in the file.
    const int signal = live ? host.SlotSetup(slot).Signal : TrendFileSignals[idx(slot)];
    const QString unit = Oscil_SlotUnit(slot, signal);
    const int decimals = Osc_GetDecimals(SignalList, signal);
    if (live) {
        QString number, text;
        VarDrive_CurrencyToText(0, decimals, false, number, value);
        Osc_GetValueText(SignalList, signal, number, text, value);
        host.SetValueLabel(slot, QStringLiteral("%1: %2 ").arg(slot).arg(text) + unit);
        if (!TrendOscaleActive[idx(slot)])
            TrendOscaleUnit[idx(slot)] = unit;
        TrendCurrentValues[idx(slot)] = value;
    }
    QString maximumText;
    VarDrive_CurrencyToText(0, decimals, false, maximumText, maximum);
    host.SetScaleLabel(slot, QStringLiteral("100% = ") + maximumText + QLatin1Char(' ') + unit);
}

void Oscil_PlotValue(int mode, int slot, Currency value, Currency maximum, Currency minimum)
{
    if (!validSlot(slot))
        return;
    TrendPlotMax[idx(slot)] = maximum;
    TrendPlotMin[idx(slot)] = minimum;
    TTrendHost &host = Oscil_Host();
    host.PlotChannelValue(TREND_BANK_VALUE, slot, value);
    host.PlotChannelValue(TREND_BANK_PERCENT, slot, Oscil_PercentOf(value, maximum, minimum));
    // A loaded file's labels are set once after its last row.
    if (mode > 0)
        Oscil_UpdateSignalLabels(slot, value, maximum, true);
}

void Oscil_SetupSignalChannel(int slot, bool checkTheBox)
{
    if (!validSlot(slot))
        return;
    const auto i = idx(slot);
    // An unselected slot keeps both limits at 0, for which Oscil_PercentOf returns 0.
    TrendChannelMax[i] = 0;
    TrendChannelMin[i] = 0;
    const bool selected = Oscil_IsSignalSelected(slot);
    QString title = QStringLiteral("-");
    if (selected) {
        const int signal = Oscil_GetSignalParameter(slot);
        TrendChannelMin[i] = Osc_GetMinimum(SignalList, signal);
        TrendChannelMax[i] = Osc_GetMaximum(SignalList, signal);
        if (const PRM_REC *record = Osc_Item(SignalList, signal))
            title = record->Title;
    }
    Oscil_Host().SetupSignalChannel(slot, selected, checkTheBox, title);
}

