// The commands of the main window that move the whole parameter set between
// the project and a drive: read, write and compare all parameters, compare a
// project file with the drive, and restore the defaults. Each one goes online when
// needed, picks the node on a multi-drop network and checks the drive's
// software version and model against the project's.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Registers the commands with the main window's command table.
void DriveCommands_Install();

// What a write does with the connected drive's software version V against the
// project's S (standard-software option given).
enum class TWriteVersionDecision { Proceed, Refuse, Ask };
TWriteVersionDecision DriveCommands_WriteVersionDecision(bool standardSoftware, std::int32_t connected,
                                                         std::int32_t selected);

// What a comparison does with V against S.
enum class TCompareVersionDecision { Proceed, Unsupported, AskNewer, WarnOlder };
TCompareVersionDecision DriveCommands_CompareVersionDecision(bool standardSoftware, std::int32_t connected,
                                                            std::int32_t selected);

// The modal selection window shown after a refused or doubted version;
// replaceable for tests. Left empty, the program's own window is shown.
std::function<void()> &DriveCommands_ShowSelection();

// Chooses the drive to talk to: on a multi-drop network the node picked from
// the scanned network, else the address of the communication set-up. False
// when no node was chosen.
bool Menu2_ChooseNode();

// The commands.
void Menu2_ReadSettingsFromDrive();
void Menu2_WriteSettingsToDrive();
void Menu2_CompareToDrive();
void Menu2_CompareFileToDrive();
void Menu2_RestoreDefault();

// The transfers behind them; true when the transfer ran to its end.
bool Menu2_WriteAllSettingsToDrive();
bool Menu2_CompareSettingsWithDrive();
