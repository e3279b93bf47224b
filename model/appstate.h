// Program-wide state of the running program outside the drive tables: the
// connection and bus-sharing state, the project, the folders and the
// program options. Every subsystem reads these; the table in each group says
// who writes them.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

// ---- Start-up and connection -----------------------------------------------------
inline bool ApplicationReady = false;
inline bool Online = false;                    // only the communication set-up opens and closes
inline bool ChannelOpen = false;               // result of the last channel open of the communication set-up
inline std::uint16_t DriveAddress = 1;         // current drive (slave) address of every request
// The drive whose values the drive column of the parameters holds (the last
// whole read into it); 0 when none.
inline std::uint16_t DriveColumnAddress = 0;
inline std::atomic<std::int32_t> BusyCounter{0};

// Bus turn-taking between the polling loops and the keypad: 1 = loop, 2 = keypad.
inline std::int32_t BusToken = 1;
inline bool KeypadOpen = false;
inline bool StatusLoopRunning = false;
inline bool MonitorLoopRunning = false;
inline bool TrenderActive = false;
inline bool OfflineWindowMode = false;
// Set before the trend recorder opens: offline it only plays recordings back.
inline bool TrendPlaybackOnly = false;

inline bool NetworkScanAbort = false;
inline bool NetworkScanned = false;

// ---- Project ----------------------------------------------------------------------
inline std::array<INFO_REC, PROJECT_INFO_LINES> ProjectInfoLines;
inline std::array<INFO_REC, PROJECT_INFO_LINES> ProjectInfoLines2;
inline std::int32_t FileInfoLineCount = 0;
inline std::uint16_t FileVectorControl = 0;
inline QString ProjectFileName;
inline QString ProjectName;
inline QString UserName;
inline bool ValuesChanged = false;
inline std::array<QString, 4> RecentFiles;
inline QString CommandLineFile;
inline bool CommandLineFileExists = false;
inline bool WelcomePending = false;
inline std::int16_t ViewMode = 0;
// The last text searched for in the parameters (kept between runs).
inline QString LastSearchText;
inline bool ReportExporting = false;
inline std::uint16_t TrendSampleRate = 10;

// ---- Drive selection results ---------------------------------------------------------
// What the last drive scan of the model and software selection read: the
// software version number and the model code, -1 before the first scan and
// after a failed one.
inline std::int32_t ConnectedSoftwareVersion = -1;
inline std::int32_t ConnectedModelCode = -1;
// Rows (0-based) of the software-version and drive-model tables that the last
// lookup found: a scan for another caller, or a project file's header.
inline std::int32_t FileVersionIndex = 0;
inline std::uint16_t FileModelIndex = 0;
// True while the selection window is shown and after it was left without Accept.
inline bool DriveSelectionCancelled = false;

// Set when the single-parameter send refused the parameter (not active, or
// not changeable while the drive runs); the group editor's Write clears it.
inline bool ParamWriteFailed = false;

// ---- Folders (no trailing separator) ---------------------------------------------------
// Folder of the program: read-only files beside the executable.
inline QString ProgramFolder;
// The program's private temporary folder.
inline QString TempFolder;
// Makes the private temporary folder (inside the user's own cache folder, so
// no other user can create or read it) and returns it.
QString VarDrive_PrivateTempFolder();

// Files of the program folder: the program reads them from the user's data
// folder when it wrote one there, else from beside the executable; it never
// writes beside the executable.
QString VarDrive_ProgramDataFolder();
QString VarDrive_ProgramFileForRead(const QString &name);
QString VarDrive_ProgramFileForWrite(const QString &name);

// ---- Program options (registry "PRG"; the program properties load the stored ones) -----
inline bool AdvancedMode = false;
inline bool Prg_L1A = false;
inline bool Prg_L2 = true;
inline bool Prg_L3 = false;
inline bool Prg_L4 = true;
inline bool Prg_L5 = false;
inline bool Prg_L6 = false;
inline bool Prg_L7 = false;
inline bool Prg_L8 = false;
inline bool Prg_L9 = false;
inline bool Prg_L12 = false;
inline bool Prg_L13 = false;
inline bool Prg_L14 = false;
inline bool Prg_L15 = false;
inline bool Prg_L16 = false;
inline bool Prg_L17 = false;
inline bool Prg_L18 = false;
inline bool Prg_L19 = false;
inline bool Prg_L20 = true;
inline bool Prg_L21 = true;
inline bool Prg_L22 = false;
inline bool Prg_L23 = false;
inline bool Prg_L24 = false;
inline bool Prg_L26 = true;
inline bool Prg_L27 = false;
inline bool Prg_L28 = true;
inline std::int32_t Prg_NSC = 16; // highest node address a network scan tries

// Raises the busy counter for the lifetime of the object.
class TBusyScope
{
public:
    TBusyScope() { ++BusyCounter; }
    ~TBusyScope() { --BusyCounter; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;
};
