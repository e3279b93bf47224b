// Trend recording files (".QDO"): the file head, the scaling sections and the
// fixed-width data rows that the recorder writes; the recording file itself
// (the temporary "QD70OSC.TMP" or a long-term series of files named after a
// base name and their creation time); Rec. On, Rec. Off and saving the
// recording under a name of the user's choice.
//
// Windows-1252 text, lines ending in CR LF. The recording file stays open
// from the start of a recording to its end; every row reaches the file as it
// is written, so a recording survives a crash of the program.
#pragma once

#include "panels/trendstate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

// ---- Names and texts -----------------------------------------------------------------
inline constexpr const char *TREND_TEMP_FILE = "QD70OSC.TMP";
inline constexpr const char *TREND_FILE_FILTER = "QD70 Trend Recorder Files (*.QDO)|*.QDO|";

// The temporary recording file in the private temporary folder.
QString Oscil_TempRecordingFile();

// ---- Long-term periods ------------------------------------------------------------------
struct TLongTermFrequencyValue
{
    std::uint16_t NumberOfMinutes;
    std::uint16_t NumberOfHours;
    const char *Description;
};
constexpr int LONG_TERM_PERIODS = 15;
constexpr int LONG_TERM_ON_TRIGGER = 14; // "Signal is triggered"
extern const std::array<TLongTermFrequencyValue, LONG_TERM_PERIODS> LongTermFrequencyValues;

// The period index of a tag: the tag when it lies in 0..14, else 0.
int Oscil_LongTermFrequencyIndex(int tag);
// The period of an entry as a TDateTime (0 = none).
TDateTime Oscil_LongTermFrequencyPeriod(int index);

// The long-term file name for a base name at a time:
// "<base without extension>.yyyy_mm_dd__hh_nn_ss.QDO". When that file exists
// already (two files within one second), "_2", "_3", ... follow the time, so a
// recording file is never overwritten. Empty for an empty base name.
QString Oscil_MakeLongTermFileName(const QString &baseName, TDateTime time);
// The base-name label text of a chosen name: every extension stripped, ".QDO" appended.
QString Oscil_LongTermBaseName(const QString &chosen);

// ---- Format ------------------------------------------------------------------------------
// "%s%d=" of a letter and a field number.
QString Oscil_FormatFieldName(QChar letter, int n);
// Appends a drive value / 10000 with two decimals and "." right-aligned in
// width characters (longer when it needs more).
void Oscil_AppendFixed2(QByteArray &out, Currency value, int width);
// One data row without its line end: "S1=   49.98;...S6=    0.00;TM=hh:mm:ss:zzz;".
QByteArray Oscil_FormatTrendRow(const TTrendSlotArray<Currency> &values, TDateTime time);
// Lines 1 to 25 of a trend file for the window's current slots, the drive
// model and the software version; the date is that of the time.
QStringList Oscil_TrendHeadLines(TDateTime time);
// The lines written before the first data row: minimum, maximum and unit
// sections and the head of the data section.
QStringList Oscil_TrendScaleLines();


// ---- The recording file ----------------------------------------------------------------
// Creates the recording file and writes its head. A long-term file is created
// only when no file of that name exists. False (after the warning) when it
// could not be created.
bool Oscil_CreateRecordingFile(const QString &name);
// Closes the recording file when open; false (after the warning) on a write error.
bool Oscil_CloseRecordingFile();
// Writes one row of the six values (the loop calls it every TrendRecordDivider
// full cycles), starting the next long-term file when the period has elapsed,
// the file is full or a new trigger hit came.
void Oscil_WriteTrendRecord(const TTrendSlotArray<Currency> &values, bool triggerHit);
// "Trend Recorder is full!": the count back to 50000, the loop asked to stop.
void Oscil_RecorderFull();

// The settings of the recording in progress, taken at "Rec. On".
inline bool TrendRecordingLongTerm = false;
inline int TrendRecordingPeriodIndex = 0;
inline QString TrendRecordingBaseName;

// ---- File dialogs (replaceable for tests) -----------------------------------------------
struct TTrendFileDialogRequest
{
    QString Title;
    QString Filter; // "Name (*.ext)|*.ext|"
    int FilterIndex = 0;
    QString FileName; // proposed name
};
// Returns the chosen file name, empty when cancelled.
using TTrendFileDialog = std::function<QString(const TTrendFileDialogRequest &request)>;
TTrendFileDialog &Oscil_SaveDialog();
TTrendFileDialog &Oscil_OpenDialog();
// The name proposed by the save dialogs: ProjectFileName, else ProjectName, else the fallback.
QString Oscil_ProposedFileName(const QString &fallback);
// The chosen name with its extension replaced by (or completed with) the
// extension (".QDO"); the warning about a different extension is shown when
// the chosen name had another one (compared with case).
QString Oscil_ForceExtension(const QString &chosen, const QString &extension);

// ---- Commands ------------------------------------------------------------------------------
// "Rec. On".
void Oscil_RecordingClick();
// "Rec. Off" (also "Trender Off" during a recording).
void Oscil_TurnRecordOff();
// "&Save".
void Oscil_SaveRecordClick();
// Saves the recording file under a chosen name, keeping its modification
// time. True when saved; a cancelled dialog or a failed copy keeps the
// recording marked unsaved.
bool Oscil_SaveScopeFile1();
// The "..." beside "Base file name:": the new label text, empty when cancelled.
QString Oscil_ChooseLongTermBaseName();
// Closing the window during a recording: "Save recorder data?" and the
// recording switched off.
void Oscil_AskSaveRecordingOnClose();
// The window is shown while no loop runs: an existing temporary recording
// counts as an unsaved earlier recording.
void Oscil_FindLastRecording();
