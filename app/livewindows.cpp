/*
 * Keeps one table of callbacks, one entry per window kind, so windows can be opened and closed
 * without their classes being known here. Registering or clearing changes the table first and then
 * calls the listener, which can query the new state.
 */
#include "app/livewindows.h"

#include <array>
#include <cstddef>

namespace {

// Must equal the number of TLiveWindowKind values, as entryOf indexes by the enumerator without a
// range check.
constexpr std::size_t KindCount = 4;

struct TLiveWindowTable {
    std::array<TLiveWindowEntry, KindCount> Entries;
    std::function<void()> Changed;
};

// Built on first use, so a registration made during static initialisation already finds a
// constructed table.
TLiveWindowTable &table()
{
    static TLiveWindowTable t;
    return t;
}

TLiveWindowEntry &entryOf(TLiveWindowKind kind)
{
    return table().Entries[static_cast<std::size_t>(kind)];
}

void notify()
{
    // A copy: the listener may replace itself.
    const std::function<void()> changed = table().Changed;
    if (changed)
        changed();
}

} // namespace

void LiveWindows_Register(TLiveWindowKind kind, TLiveWindowEntry entry)
{
    entryOf(kind) = std::move(entry);
    notify();
}

bool LiveWindows_Available(TLiveWindowKind kind)
{
    return static_cast<bool>(entryOf(kind).ShowModal);
}

void LiveWindows_Clear()
{
    table().Entries = {};
    notify();
}

bool LiveWindows_ShowModal(TLiveWindowKind kind)
{
    // A copy, so a window that registers anew while it is open does not pull
    // the function from under the call.
    const std::function<void()> show = entryOf(kind).ShowModal;
    if (!show)
        return false;
    show();
    return true;
}

void LiveWindows_Close(TLiveWindowKind kind)
{
    const TLiveWindowEntry entry = entryOf(kind);
    // An entry with Close but no ShowModal counts as unregistered, so nothing is called.
    if (entry.ShowModal && entry.Close)
        entry.Close();
}

QString LiveWindows_Name(TLiveWindowKind kind)
{
    switch (kind) {
    case TLiveWindowKind::Monitor:
        return QStringLiteral("Monitor Panel");
    case TLiveWindowKind::Diagnostics:
        return QStringLiteral("Diagnostics");
    case TLiveWindowKind::TrendRecorder:
        return QStringLiteral("Trend Recorder");
    case TLiveWindowKind::Keypad:
        return QStringLiteral("Keypad Control");
    }
    return {};
}

void LiveWindows_SetChangedListener(std::function<void()> listener)
{
    table().Changed = std::move(listener);
}
