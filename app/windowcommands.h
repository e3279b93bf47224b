// The main window's commands that open a dialog or a live window on the
// connected drive: the factory reset, the start-up wizard, the model and
// software selection, the monitor, diagnostics, trend recorder and keypad,
// and the network bar's "Go!" on an entry of the scanned network.
#pragma once

#include "app/livewindows.h"

#include <QString>

#include <functional>
#include <optional>

// The modal dialogs these commands show; each can be replaced (tests script
// the answers through the program-wide results the dialogs set). main.cpp
// connects them to the program's own windows. The keypad warning is the
// live windows' (Panels_MainWindowHooks), as every way to the keypad shows it.
struct TWindowCommandDialogs
{
    std::function<void()> ShowFactoryReset;  // sets ResetCodeChosen
    std::function<void()> ShowWizard;        // the start-up wizard
    std::function<void()> ShowSelection;     // model and software; sets DriveSelectionCancelled
};
TWindowCommandDialogs &WindowCommands_Dialogs();

// Registers the commands with the main window's command table, their
// shortcuts (Alt+Q, Alt+M, Alt+D, Alt+T, Alt+K) and the enabling of the live
// windows' commands as the windows register.
void WindowCommands_Install();

// The commands.
void Menu2_InitializeDriveClick();
void Menu2_QuickClick();
void Menu2_DriveSelectionClick();
void Menu2_MonitorPanelClick();
void Menu2_DiagnosticsClick();
void Menu2_TrendRecorderClick();
void Menu2_KeypadClick();
// "Backup": reads every parameter of the connected drive and saves them as a
// backup file (going online first when the user agrees).
void Menu2_BackupClick();
// "About": the backstage view on its About tab.
void Menu2_AboutClick();

// What "Go!" does with an entry of the network tree.
enum class TGoNetworkTarget { Parameters, MonitorPanel, TrendRecorder, OperatorKeypad, Diagnostics };
struct TGoNetworkEntry
{
    TGoNetworkTarget Target = TGoNetworkTarget::Parameters;
    int Address = 0; // the number the first three characters form; 0 when they form none
};
// The entry's target by the first token it contains (case ignored, in the
// order Parameters, Monitor Panel, Trend Recorder, Operator Keypad,
// Diagnostics); nothing for an empty text or one without a token.
std::optional<TGoNetworkEntry> GoNetwork_ParseEntry(const QString &text);
// "Go!" on the entry's text (the main window passes the selected entry; an
// empty text does nothing).
void Menu2_GoNetwork(const QString &entryText);
// ": Parameters" of "Go!": scan the drive at DriveAddress, adopt its version
// and model, read all parameters into the project and open the overview.
// False when a step failed (each step reports its own failure).
bool Menu2_GoNetworkParameters();
