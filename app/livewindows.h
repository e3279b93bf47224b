// The live windows on the connected drive (monitor, diagnostics, trend
// recorder, keypad) are built in their own folder and created at start-up in
// their fixed order; each tells the main window here how it is opened. The
// main window's commands do their own steps first (offline mode, warnings,
// busy counter) and then call the registered ShowModal. A command whose
// window is not registered stays disabled.
#pragma once

#include <QString>

#include <functional>

enum class TLiveWindowKind { Monitor, Diagnostics, TrendRecorder, Keypad };

struct TLiveWindowEntry {
    std::function<void()> ShowModal; // shows the window modally; returns when it closed
    std::function<void()> Close;     // optional: closes the window if it is open (the keypad)
};

// Registers (or replaces) the window of a kind; an entry without ShowModal
// takes the registration back.
void LiveWindows_Register(TLiveWindowKind kind, TLiveWindowEntry entry);
bool LiveWindows_Available(TLiveWindowKind kind);
void LiveWindows_Clear(); // program end and tests

// Shows the window of a kind modally; false when none is registered.
bool LiveWindows_ShowModal(TLiveWindowKind kind);
// Closes the window of a kind when it has a Close and is registered.
void LiveWindows_Close(TLiveWindowKind kind);

// The window's name as the commands say it ("Monitor Panel", "Diagnostics",
// "Trend Recorder", "Keypad Control").
QString LiveWindows_Name(TLiveWindowKind kind);

// Called after every registration and clear, so the main window can enable
// or disable the commands; one listener (the main window), empty to stop.
void LiveWindows_SetChangedListener(std::function<void()> listener);
