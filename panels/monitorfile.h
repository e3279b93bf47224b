// The monitor set-up file (*.QDM): which signal and which kind each of the
// four meters has. A sectioned text file (Windows-1252, CR LF) whose header
// repeats the project file's. It is written through the shared file variable
// of the sectioned files and read with the panels' bounded line reader, with
// the shared reading state.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <array>
#include <cstdint>

// What the writer takes from the panel (index 1..4; entry 0 unused).
struct TMonitorSetupSnapshot
{
    QString DateText;                  // the current date in the user's short format
    std::array<QString, 5> SignalText; // text of each signal selector
    std::array<QString, 5> NodeText;   // text of each node selector
    std::array<std::int32_t, 5> Signal{}; // signal item number of each meter (its selector's tag)
    std::array<std::int32_t, 5> NodeIndex{}; // entry index of each node selector, -1 when none
    std::array<std::int32_t, 5> Kind{};   // each meter's kind
};

// Writes the file; false after "FILE ERROR!" when it could not be written
// (an existing file is then left as it was).
bool Monitor_SaveSetupFile(const QString &fileName, const TMonitorSetupSnapshot &setup);
// The file text the writer produces, line by line without line ends.
QStringList Monitor_SetupFileLines(const TMonitorSetupSnapshot &setup);

// ---- Reading ---------------------------------------------------------------------------
// No line of a set-up file is longer (its longest are the signal titles of the
// head), and no set-up file comes near this size (the panel writes about a
// kilobyte): a longer line is a line error, a larger file is refused unread.
inline constexpr qsizetype MONITOR_FILE_MAX_LINE = 4096;
inline constexpr qint64 MONITOR_FILE_MAX_BYTES = 1024 * 1024;
// Kept with the shared reading state of the sectioned files.
inline bool InMonitorSignalsSection = false;
inline bool InMeterTypeSection = false;
inline bool MonitorSignalsSeen = false;
inline bool MeterTypesSeen = false;
// Results: the signal item found for each meter (-1: none) and each meter's kind.
inline std::array<std::int32_t, 5> LoadedSignal{-1, -1, -1, -1, -1};
inline std::array<Currency, 5> LoadedKind{};

enum class TMonitorLineKind {
    Ignored,
    Header,
    SignalsHeaderTooEarly,
    TypeFound,
    TypeError,
    FlashFound,
    FlashError,
    SignalsFound,
    MetersFound,
    LineError,
};

// The signal item whose file key (SaveId) is the text, ignoring case; -1 when none.
int Monitor_SignalOfSaveId(const QString &saveId);

// Classifies one line in the current section state (and takes its results).
TMonitorLineKind Monitor_ClassifySetupLine(const QString &line);
// Reads a set-up file; true when it is valid (software version, model and
// signals given). Errors are reported to the user as they are met. pass 0
// and pass 1 read alike. Every read starts from empty results.
bool Monitor_LoadSetupFile(const QString &fileName, int pass);
