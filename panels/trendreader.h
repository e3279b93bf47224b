// Reading trend files back: every line is classified and checked, the file's
// drive model and software version are checked (and adopted when they differ
// from the program's), and the data rows are loaded into the chart and the
// export ring for playback.
//
// Besides what the recorder writes the reader accepts other names of the
// scaling sections, a section of special-scaling marks, an [INFO] section,
// signals named by their old numbers and rows without milliseconds. Data rows
// are taken by their separators, so a row whose value needed more than the
// fixed width is read like any other.
#pragma once

#include "panels/trendstate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// No line of a trend file is longer (the recorder's rows have 88 characters),
// and no trend file comes near this size (50000 rows of 90 bytes): a longer
// line is refused with the line error of its section, a larger file before
// it is read.
inline constexpr qsizetype TREND_FILE_MAX_LINE = 4096;
inline constexpr qint64 TREND_FILE_MAX_BYTES = 64LL * 1024 * 1024;

// Line codes of Oscil_ParseTrendLine.
enum TTrendLineCode : int {
    tlcShortRow = 0,         // a data line too short to be a row (ignored)
    tlcSectionAccepted = 1,  // signal or data section head accepted
    tlcFileInfoHead = 2,
    tlcInfoHead = 3,
    tlcDataRow = 4,
    tlcInfoLine = 5,
    tlcIgnored = 6,
    tlcFlashHead = 8,
    tlcDataError = 9,
    tlcSignalError = 10,
    tlcVersionTooLong = 11,
    tlcVersionLine = 12,
    tlcControlModeHead = 15,
    tlcDriveTypeError = 16,
    tlcDriveTypeLine = 17,
    tlcSectionHead = 18,
    tlcSectionTooEarly = 20,
    tlcSignalLine = 22,
    tlcUnitError = 26,
    tlcScaleActiveError = 27,
    tlcUnitLine = 30,
    tlcScaleActiveLine = 31,
    tlcMinimumError = 32,
    tlcMaximumError = 33,
    tlcMinimumLine = 34,
    tlcMaximumLine = 35,
};

// One data row taken apart: its six values and its time text ("hh:mm:ss:zzz"
// or "hh:mm:ss"; empty when the row has none).
struct TTrendRow
{
    std::array<Currency, TREND_SLOTS> Values{};
    QByteArray TimeText;
};
// A data row "S1=v;S2=v;...S6=v;TM=t;" by its separators; false when it is no row.
bool Oscil_ParseTrendRow(const QByteArray &line, TTrendRow &row);

// Classifies one line (as read) and moves the reader's section state along.
int Oscil_ParseTrendLine(const QString &line);
// Starts a fresh classification (what a check does before its first line).
void Oscil_ResetTrendReader();

// Checks the file line by line; mode 0 counts its data rows into rows. True
// when it holds a drive type, a software version and a signal line and no line
// was wrong; every failure has shown its message.
bool Oscil_CheckTrendFile(const QString &name, int mode, int &rows);
// After a successful check: true when the file's drive model and software
// version are the program's, or are supported and were adopted. Unsaved
// project changes are offered for saving first; cancelling keeps everything.
// The file's [INFO] lines then replace the project information.
bool Oscil_CheckTrendFileDrive(bool showMessages);
// The file signals from the save names of its signal line, under the current drive tables.
void Oscil_ResolveFileSignals();
// Loads the checked file's rows (at most 50000) into the chart and the export ring.
bool Oscil_LoadTrendFile(const QString &name);
bool Oscil_LoadTrendRows(const QString &name, int first, int last);

// The check's reading of a file: what the window needs beyond the state of trendstate.h.
inline TTrendSlotArray<QString> TrendFileSignalNames; // save names of the signal line
inline QStringList TrendFileInfoLines;                // the [INFO] lines
inline bool TrendFileHasInfo = false;                 // the file has an [INFO] section

// Saves the project before a file of another drive model replaces it; true
// when it was saved. The main window installs Save As.
std::function<bool()> &Oscil_ProjectSaver();

// Progress of checking and loading (the load window): shown, value 0..100, hidden.
struct TTrendLoadProgress
{
    std::function<void()> Show;
    std::function<void(int percent)> Position;
    std::function<void()> Hide;
};
TTrendLoadProgress &Oscil_LoadProgress();
void Oscil_ShowLoadProgress();
void Oscil_HideLoadProgress();
