/*
 * Answers the recorder core's questions from plain fields and stores its plotted values in
 * TrendChart, while the label, channel-setup and row-counter notifications do nothing. A window
 * overrides these methods and installs itself; the core reaches whichever host is current through
 * Oscil_Host.
 */
#include "panels/trendhost.h"

#include "platform/widgets/wincolor.h"

// ---- Host -------------------------------------------------------------------------------------------

TTrendSlotSetup TTrendHost::SlotSetup(int slot) const
{
    if (slot < 1 || slot > TREND_SLOTS)
        return {};
    return Slots[static_cast<std::size_t>(slot)];
}

TTrendRunOptions TTrendHost::RunOptions() const
{
    return Options;
}

bool TTrendHost::IsMultiDrop() const
{
    return MultiDrop;
}

void TTrendHost::PlotChannelValue(int bank, int slot, Currency value)
{
    // A Currency counts ten-thousandths, so 499800 is stored as 49.98. The bank is the channel of
    // slot 1, and slot k goes to bank + k - 1.
    TrendChart.SetValue(bank + slot - 1, TrendTimeIndex, static_cast<double>(value) / 10000.0);
}

void TTrendHost::RunChartStarted(TDateTime now)
{
    TrendHomeXMin = now;
    TrendHomeXMax = now + TrendTimeSpan;
}

void TTrendHost::SetupSignalChannel(int, bool, bool, const QString &) {}

void TTrendHost::SetValueLabel(int, const QString &) {}

void TTrendHost::SetScaleLabel(int, const QString &) {}

void TTrendHost::SetRowCounter(int) {}

QString TTrendHost::ValueLabel(int slot) const
{
    return QString::number(slot) + QLatin1Char(':');
}

QColor TTrendHost::SignalColor(int slot) const
{
    return slot >= 1 && slot <= TREND_SLOTS ? WinColor(Trender_DefaultColors[static_cast<std::size_t>(slot - 1)])
                                            : QColor();
}

void TTrendHost::StopBClick()
{
    TrenderActive = false;
    TrendStopRequest = true;
}

namespace {
TTrendHost *g_host = nullptr;
} // namespace

TTrendHost &Oscil_Host()
{
    // Lives until the program ends, so the reference returned without an installed host stays
    // valid.
    static TTrendHost plain;
    return g_host ? *g_host : plain;
}

TTrendHost *Oscil_InstallHost(TTrendHost *host)
{
    TTrendHost *previous = g_host;
    g_host = host;
    return previous;
}
