/*
 * Writes trend recordings to text files and runs the commands that start, stop and save them.
 * Starting a recording settles the file name and period in shared globals, creates the file with
 * its head lines, and from then on Oscil_WriteTrendRecord adds one flushed row per call. A
 * long-term recording moves on to a newly named file when the row limit, the period or a trigger
 * asks for it; an ordinary one uses the temporary file and stops when full. Saving copies the file
 * named by TrendRecordingFileName, so the file must be closed first and that name must not change
 * until the copy is done.
 */
#include "panels/trendfile.h"

#include "model/appstate.h"
#include "model/modellookup.h"
#include "model/sharedfile.h"
#include "panels/trendhost.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cmath>
#include <memory>

// The position in this table is the period index kept in the settings. Entries with both numbers 0
// have no time span, so the elapsed-time test stays off for them.
const std::array<TLongTermFrequencyValue, LONG_TERM_PERIODS> LongTermFrequencyValues{{
    {0, 0, "The buffer is full"},
    {5, 0, "5 minutes has elapsed"},
    {10, 0, "10 minutes has elapsed"},
    {20, 0, "20 minutes has elapsed"},
    {30, 0, "30 minutes has elapsed"},
    {40, 0, "40 minutes has elapsed"},
    {50, 0, "50 minutes has elapsed"},
    {0, 1, "1 hour has elapsed"},
    {0, 2, "2 hours has elapsed"},
    {0, 3, "3 hours has elapsed"},
    {0, 4, "4 hours has elapsed"},
    {0, 5, "5 hours has elapsed"},
    {0, 10, "10 hours has elapsed"},
    {0, 24, "24 hours has elapsed"},
    {0, 0, "Signal is triggered"},
}};

namespace {

// The recording file: a handle of its own (not the shared text-file variable),
// written through and flushed row by row.
std::unique_ptr<QFile> g_recordingFile;

bool writeLine(QFile &file, const QString &line)
{
    // Lines end in CR LF whatever the platform. A short write counts as a failure, but buffered
    // data may still fail later, which is why callers also check flush.
    const QByteArray bytes = KelShared_ToWindows1252(line) + "\r\n";
    return file.write(bytes) == bytes.size();
}

QString modelShortName()
{
    QString name;
    Default_GetModelShortName(DriveModelCode, name);
    return name;
}

QString saveIdOf(int signal)
{
    // An index outside the list falls back to signal 1, so the line of names still gets an entry
    // for that slot.
    if (!Osc_IsValidIndex(SignalList, signal))
        signal = 1;
    const PRM_REC *record = Osc_Item(SignalList, signal);
    return record ? record->SaveId : QStringLiteral("NotUsd");
}

QString twoDecimals(Currency value)
{
    return KelShared_FormatCurrency(0, 2, true, value);
}

long long toMs(TDateTime span)
{
    // Time spans are fractions of a day; whole milliseconds keep floating-point noise out of
    // comparisons. Five minutes, 5 / 1440, becomes 300000.
    return std::llround(span * 86400000.0);
}

// Qt's filter of a "Name (*.ext)|*.ext|" filter.
QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    // Splitting "Name (*.ext)|*.ext|" gives three parts, the last one empty. Taking the first of
    // each full pair keeps the name, which already holds the pattern Qt reads.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

QString runFileDialog(const TTrendFileDialogRequest &request, bool save)
{
    const QString filter = qtFilter(request.Filter);
    // Qt's own overwrite question is off because the extension may still change after the dialog;
    // Oscil_SaveScopeFile1 asks about the final name instead.
    return save ? QFileDialog::getSaveFileName(nullptr, request.Title, request.FileName, filter, nullptr,
                                               QFileDialog::DontConfirmOverwrite)
                : QFileDialog::getOpenFileName(nullptr, request.Title, request.FileName, filter);
}

bool anySlotSelected()
{
    // Slots count from 1, and an ItemIndex of 0 or below means that no signal is chosen.
    for (int n = 1; n <= TREND_SLOTS; ++n)
        if (Oscil_Host().SlotSetup(n).ItemIndex > 0)
            return true;
    return false;
}

void startRecording()
{
    // The file name and the long-term settings must already be in place, as the file is created
    // from them here.
    TrendRecording = true;
    Oscil_Host().RecordingButtonsOn();
    Oscil_CreateRecordingFile(TrendRecordingFileName);
}

bool sameFile(const QString &a, const QString &b)
{
    // Canonical paths see through links and relative parts. A file that doesn't exist has an empty
    // one, so a new target is never taken for the source.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Copies the recording file to the target, keeping its modification time.
bool copyRecording(const QString &source, const QString &target)
{
    // When the user picks the recording itself as target, the data is already there and copying it
    // onto itself must be avoided.
    if (sameFile(source, target))
        return true;
    if (!KelShared_CopyFile(source, target, false))
        return false;
    const QDateTime modified = QFileInfo(source).lastModified();
    QFile copy(target);
    // ReadWrite without Truncate keeps the copied content. The time is a nicety: if it can't be
    // set, the copy still counts as successful.
    if (modified.isValid() && copy.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        copy.setFileTime(modified, QFileDevice::FileModificationTime);
    return true;
}

} // namespace

QString Oscil_TempRecordingFile()
{
    return TempFolder + QLatin1Char('/') + QLatin1String(TREND_TEMP_FILE);
}

// ---- Long-term periods -------------------------------------------------------------------

int Oscil_LongTermFrequencyIndex(int tag)
{
    // An unknown tag falls back to index 0, the period without a time span.
    return tag >= 0 && tag < LONG_TERM_PERIODS ? tag : 0;
}

TDateTime Oscil_LongTermFrequencyPeriod(int index)
{
    if (index < 0 || index >= LONG_TERM_PERIODS)
        return 0;
    const TLongTermFrequencyValue &entry = LongTermFrequencyValues[static_cast<std::size_t>(index)];
    if (entry.NumberOfMinutes == 0 && entry.NumberOfHours == 0)
        return 0;
    // A full day is cut by one millisecond to 86399999 ms, just below 1.0.
    if (entry.NumberOfHours == 24)
        return (86400000.0 - 1.0) / 86400000.0;
    // Hours and minutes are added up as minutes and divided by the 1440 of a day: 5 hours give 300
    // / 1440, about 0.2083.
    if (entry.NumberOfHours <= 23 && entry.NumberOfMinutes < 60)
        return (entry.NumberOfHours * 60.0 + entry.NumberOfMinutes) / 1440.0;
    return 0;
}

QString Oscil_MakeLongTermFileName(const QString &baseName, TDateTime time)
{
    if (baseName.isEmpty())
        return {};
    const QFileInfo info(baseName);
    QString stem = baseName;
    // The extra character is the dot before the suffix.
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    const QString stamp = Oscil_QDateTime(time).toString(QStringLiteral("yyyy_MM_dd__HH_mm_ss"));
    QString name = QStringLiteral("%1.%2.%3").arg(stem, stamp, QStringLiteral("QDO"));
    // Two files can start within the same second, so a counter from 2 is added until the name is
    // free: run.QDO gives run.STAMP.QDO, then run.STAMP_2.QDO. The current recording's name is
    // refused even when that file is not on disk.
    for (int k = 2; QFileInfo::exists(name) || name == TrendRecordingFileName; ++k)
        name = QStringLiteral("%1.%2_%3.%4").arg(stem, stamp).arg(k).arg(QStringLiteral("QDO"));
    return name;
}

QString Oscil_LongTermBaseName(const QString &chosen)
{
    QString name = chosen;
    // All suffixes go, not just the last, so picking a file of an earlier series, such as
    // run.STAMP.QDO, leads back to run.QDO. A name that is nothing but a suffix ends the loop, or
    // it would be cut down to nothing.
    for (;;) {
        const QFileInfo info(name);
        const QString suffix = info.suffix();
        if (suffix.isEmpty() || info.completeBaseName().isEmpty())
            break;
        name.chop(suffix.size() + 1);
    }
    return name + QStringLiteral(".QDO");
}

// ---- Format ---------------------------------------------------------------------------------

QString Oscil_FormatFieldName(QChar letter, int n)
{
    return QString(letter) + QString::number(n) + QLatin1Char('=');
}

// Works on the integer behind Currency, which counts ten-thousandths, so no floating point is
// involved. 12.345 is held as 123450: that is 1234 hundredths, and the next digit 5 rounds up to
// 1235, written as 12.35 behind three spaces at width 8.
void Oscil_AppendFixed2(QByteArray &out, Currency value, int width)
{
    // Hundredths, the third decimal rounding half away from zero.
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart doesn't fit the signed type.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::uint64_t cents = magnitude / 100 + ((magnitude / 10) % 10 >= 5 ? 1 : 0);
    char digits[32];
    int n = 0;
    // Digits are collected from the last to the first and written out backwards at the end. The do
    // loop below gives at least one digit before the point.
    digits[n++] = static_cast<char>('0' + cents % 10);
    digits[n++] = static_cast<char>('0' + cents / 10 % 10);
    digits[n++] = '.';
    std::uint64_t whole = cents / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // A value that rounds to zero loses its sign: -0.004 is written as 0.00.
    if (negative && cents != 0)
        digits[n++] = '-';
    // The width is a minimum; longer numbers are written in full and push the row wider.
    for (int pad = width - n; pad > 0; --pad)
        out.append(' ');
    while (n > 0)
        out.append(digits[--n]);
}

QByteArray Oscil_FormatTrendRow(const TTrendSlotArray<Currency> &values, TDateTime time)
{
    QByteArray row;
    row.reserve(96);
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        row.append('S');
        // One character holds the slot number, so this works for up to nine slots.
        row.append(static_cast<char>('0' + n));
        row.append('=');
        Oscil_AppendFixed2(row, values[static_cast<std::size_t>(n)], 8);
        row.append(';');
    }
    row.append("TM=");
    row.append(KelShared_ToWindows1252(Oscil_FormatTimeOfDay(time, true)));
    row.append(';');
    return row;
}

QStringList Oscil_TrendHeadLines(TDateTime time)
{
    TTrendHost &host = Oscil_Host();
    QStringList lines;
    lines << QStringLiteral("[FILE INFO]") << QString() << QLatin1String(SharedFile_FileTypeLine)
          << QStringLiteral("DATE       : ")
                 + KelShared_FileDateText(Oscil_QDateTime(time).date())
          << QString();
    for (int n = 1; n <= TREND_SLOTS; ++n)
        lines << QStringLiteral("Signal %1 : ").arg(n) + host.SlotSetup(n).SignalText;
    lines << QString() << QStringLiteral("[DRIVE TYPE]") << QString() << modelShortName() << QString()
          << QStringLiteral("[FLASH NO.]") << QString() << QString::number(FlashFileNumber) << QString() << QString()
          << QStringLiteral("[TREND RECORDER SIGNALS QD70]") << QString();
    // Oscil_WriteSignalName
    QString signalLine;
    // The identifiers follow in slot order, under the same S1=, S2= names that the data rows use
    // for their values.
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        if (n > 1)
            signalLine += QLatin1Char(';');
        signalLine += Oscil_FormatFieldName(QLatin1Char('S'), n) + saveIdOf(host.SlotSetup(n).Signal);
    }
    lines << signalLine + QLatin1Char(';') << QString();
    return lines;
}

QStringList Oscil_TrendScaleLines()
{
    // The limits and units are read when the first row is written, not when the file is created,
    // so they are those in force as data begins.
    QString minima, maxima, units;
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto i = static_cast<std::size_t>(n);
        minima += Oscil_FormatFieldName(QLatin1Char('V'), n) + twoDecimals(TrendPlotMin[i]) + QLatin1Char(';');
        maxima += Oscil_FormatFieldName(QLatin1Char('Z'), n) + twoDecimals(TrendPlotMax[i]) + QLatin1Char(';');
        units += Oscil_FormatFieldName(QLatin1Char('U'), n) + TrendOscaleUnit[i] + QLatin1Char(';');
    }
    return {QStringLiteral("[TREND RECORDER MIN SCALING]"),
            QString(),
            minima,
            QString(),
            QStringLiteral("[TREND RECORDER MAX SCALING]"),
            QString(),
            maxima,
            QString(),
            QStringLiteral("[TREND RECORDER UNITS]"),
            QString(),
            units,
            QString(),
            QStringLiteral("[TREND RECORDER DATA]")};
}

// ---- The recording file --------------------------------------------------------------------

bool Oscil_CreateRecordingFile(const QString &name)
{
    if (TrendFileOpen)
        Oscil_CloseRecordingFile();
    TrendFileRecordCount = 0;

    // One time serves both the date in the head and the start of the period that
    // Oscil_WriteTrendRecord measures.
    const TDateTime now = Oscil_Now();
    auto file = std::make_unique<QFile>(name);
    // A long-term file never replaces another file; the temporary file is
    // overwritten (after "Save previous recording?").
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate
                                     | (TrendRecordingLongTerm ? QIODevice::NewOnly : QIODevice::OpenMode());
    // An empty name fails here without trying to open anything.
    bool failed = name.isEmpty() || !file->open(mode);
    if (!failed) {
        // After the first failed write the remaining lines are skipped, because the test stops
        // before calling writeLine.
        for (const QString &line : Oscil_TrendHeadLines(now))
            failed = failed || !writeLine(*file, line);
        failed = failed || !file->flush();
    }
    if (Oscil_CheckTrendIOResult(failed)) {
        file.reset();
        return false;
    }
    // The handle and flags are taken over only after the whole head has been flushed.
    // TrendDataRecorded stays false until a row arrives, so a file with just a head is not offered
    // for saving.
    g_recordingFile = std::move(file);
    TrendLastRecordingExists = true;
    TrendDataRecorded = false;
    TrendFileOpen = true;
    TrendRecordingFileTime = now;
    return true;
}

bool Oscil_CloseRecordingFile()
{
    // Closing without an open file is a success, so callers needn't check first.
    if (!g_recordingFile) {
        TrendFileOpen = false;
        return true;
    }
    // The outcome is taken before close, since QFile's close ignores errors from its own flush.
    const bool failed = !g_recordingFile->flush() || g_recordingFile->error() != QFileDevice::NoError;
    g_recordingFile->close();
    g_recordingFile.reset();
    if (Oscil_CheckTrendIOResult(failed))
        return false;
    TrendFileOpen = false;
    return true;
}

void Oscil_RecorderFull()
{
    // Pinning the count at the limit stops it from growing with further calls. The file is not
    // closed here; the stop request only asks for the recording to end.
    TrendFileRecordCount = TREND_FILE_ROW_LIMIT;
    Prompt_Warning(QStringLiteral("Trend Recorder is full!"));
    TrendStopRequest = true;
}

void Oscil_WriteTrendRecord(const TTrendSlotArray<Currency> &values, bool triggerHit)
{
    TTrendHost &host = Oscil_Host();
    // A missing file handle is treated like a failed write and takes the same path below.
    bool failed = !g_recordingFile;
    // A count of 0 marks a fresh file, whose scaling lines must stand before its first row.
    if (!failed && TrendFileRecordCount == 0) {
        for (const QString &line : Oscil_TrendScaleLines())
            failed = failed || !writeLine(*g_recordingFile, line);
    }
    const bool longTerm = TrendRecordingLongTerm;
    // A trigger matters only to a long-term recording whose chosen period is the trigger entry.
    triggerHit = triggerHit && longTerm && TrendRecordingPeriodIndex == LONG_TERM_ON_TRIGGER;

    ++TrendFileRecordCount;
    bool newFile = false;
    // An ordinary recording holds exactly TREND_FILE_ROW_LIMIT rows; the call after that writes
    // nothing and reports the recorder full.
    if (!longTerm && TrendFileRecordCount > TREND_FILE_ROW_LIMIT) {
        Oscil_RecorderFull();
        return;
    }
    // In a long-term recording the row that reaches the limit still goes into the current file,
    // and the next file is started after it.
    if (longTerm && TrendFileRecordCount == TREND_FILE_ROW_LIMIT)
        newFile = true;
    const TDateTime now = Oscil_Now();
    // Period 0 means no time limit. The row that finds the period elapsed is still written to the
    // old file.
    if (!newFile && TrendRecordingPeriod != 0)
        newFile = toMs(now - TrendRecordingFileTime) >= toMs(TrendRecordingPeriod);
    host.SetRowCounter(TrendFileRecordCount);

    if (!failed) {
        QByteArray row = Oscil_FormatTrendRow(values, now);
        row.append("\r\n");
        // Flushing after each row keeps the data written so far if the program ends unexpectedly.
        failed = g_recordingFile->write(row) != row.size() || !g_recordingFile->flush();
    }
    if (Oscil_CheckTrendIOResult(failed)) {
        TrendStopRequest = true;
        TrendRecording = false;
        host.RecordingButtonsOff();
    }

    bool created = false;
    // TrendGateWasOpen lets a lasting trigger start one new file rather than one per row; this
    // function sets it but never clears it. A full file or an elapsed period still starts a new
    // one while it is set.
    if (triggerHit && !TrendGateWasOpen) {
        created = true;
        TrendGateWasOpen = true;
    } else if (newFile) {
        created = true;
    }
    if (created) {
        TrendDataRecorded = true; // the rows of the file just ended
        // The name is built from the base name, not from the previous file's name, so time stamps
        // don't pile up.
        TrendRecordingFileName = Oscil_MakeLongTermFileName(TrendRecordingBaseName, now);
        if (!Oscil_CreateRecordingFile(TrendRecordingFileName)) {
            Oscil_RecorderFull();
            return;
        }
        TrendFileRecordCount = 0;
    }
    TrendDataRecorded = true;
}

// ---- File dialogs --------------------------------------------------------------------------------

TTrendFileDialog &Oscil_SaveDialog()
{
    // The static is returned by reference, so assigning to it replaces the dialog for later calls.
    static TTrendFileDialog dialog = [](const TTrendFileDialogRequest &request) {
        return runFileDialog(request, true);
    };
    return dialog;
}

TTrendFileDialog &Oscil_OpenDialog()
{
    static TTrendFileDialog dialog = [](const TTrendFileDialogRequest &request) {
        return runFileDialog(request, false);
    };
    return dialog;
}

QString Oscil_ProposedFileName(const QString &fallback)
{
    if (!ProjectFileName.isEmpty())
        return ProjectFileName;
    if (!ProjectName.isEmpty())
        return ProjectName;
    return fallback;
}

QString Oscil_ForceExtension(const QString &chosen, const QString &extension)
{
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    QString name = chosen;
    if (!suffix.isEmpty()) {
        // The comparison is case-sensitive: run.qdo brings the warning and becomes run.QDO. Only
        // the last suffix is replaced, and a name without one gets the extension silently.
        if (QLatin1Char('.') + suffix != extension)
            Prompt_Warning(QStringLiteral("The Extension specified does not match the trend recorder's file extension, "
                                          "the program will automatically update the specified extension to the "
                                          "correct extension."));
        name.chop(suffix.size() + 1);
    }
    return name + extension;
}

// ---- Commands ----------------------------------------------------------------------------------------

namespace {

// The save dialog over trend files with the proposed project name.
QString askTrendFileName(const QString &title, int filterIndex)
{
    TTrendFileDialogRequest request;
    request.Title = title;
    request.Filter = QLatin1String(TREND_FILE_FILTER);
    request.FilterIndex = filterIndex;
    request.FileName = Oscil_ProposedFileName(QStringLiteral("QD70PROJECT.QDO"));
    return Oscil_SaveDialog()(request);
}

} // namespace

bool Oscil_SaveScopeFile1()
{
    const QString chosen = askTrendFileName(QStringLiteral("Save File"), 0);
    if (chosen.isEmpty())
        return false; // the recording stays unsaved
    const QString name = Oscil_ForceExtension(chosen, QStringLiteral(".QDO"));
    // The question comes after the extension is settled, so it names the file that would really be
    // replaced.
    if (!Prompt_AskReplace(name)) {
        // Refusing to replace leaves the recording marked as unsaved, so it can be saved again
        // under another name.
        TrendLastRecordingExists = true;
        TrendDataRecorded = true;
        return false;
    }
    // The file is replaced only once the copy is complete, so a failed copy
    // leaves the old file as it was.
    if (!copyRecording(TrendRecordingFileName, name)) {
        Prompt_Warning(QStringLiteral("Error saving Trend Recorder file!"));
        return false;
    }
    // The data now has a copy, so the next recording starts without asking about it.
    TrendDataRecorded = false;
    return true;
}

void Oscil_RecordingClick()
{
    TTrendHost &host = Oscil_Host();
    if (TrendAutoPlayback)
        host.StopAutomaticPlayback();
    if (TrendPlaybackOnly) {
        Prompt_Information(QStringLiteral("Option not active, playback mode only!"));
        return;
    }
    if (!anySlotSelected()) {
        Prompt_Information(
            QStringLiteral("No trend signals selected, please use dropdown boxes below to select signals."));
        return;
    }
    const TTrendRunOptions options = host.RunOptions();
    if (options.LongTermEnabled && options.LongTermBaseName.trimmed().isEmpty()) {
        // Without a base name the series would land in the working folder.
        Prompt_Warning(QStringLiteral("Please select a base file name for long-term trending first."));
        return;
    }
    host.RecordingSelectorsDisabled();

    // The previous recording holds unsaved data when its file is still there.
    const bool previousUnsaved = TrendLastRecordingExists && TrendDataRecorded
                                 && !TrendRecordingFileName.isEmpty() && QFileInfo::exists(TrendRecordingFileName);

    // Kept as a step of its own because it overwrites TrendRecordingFileName, which the save below
    // still needs as its source. It must run only once the previous recording is saved or given
    // up.
    const auto prepare = [&] {
        TrendRecordingLongTerm = options.LongTermEnabled;
        TrendRecordingBaseName = options.LongTermBaseName.trimmed();
        TrendRecordingPeriodIndex = Oscil_LongTermFrequencyIndex(options.LongTermPeriodIndex);
        if (TrendRecordingLongTerm) {
            TrendRecordingPeriod = Oscil_LongTermFrequencyPeriod(TrendRecordingPeriodIndex);
            TrendRecordingFileName = Oscil_MakeLongTermFileName(TrendRecordingBaseName, Oscil_Now());
        } else {
            TrendRecordingPeriod = 0;
            TrendRecordingFileName = Oscil_TempRecordingFile();
        }
    };

    if (!previousUnsaved) {
        prepare();
        startRecording();
        return;
    }
    const TPromptAnswer answer = Prompt_Ask(TPromptKind::Information, QStringLiteral("Save previous recording?"),
                                            TPromptButtons::YesNoCancel);
    // The file is closed before it is copied, whatever the answer, so the copy holds all rows.
    Oscil_CloseRecordingFile();
    if (answer == TPromptAnswer::Yes && Oscil_SaveScopeFile1()) {
        prepare();
        startRecording();
    } else if (answer == TPromptAnswer::No) {
        prepare();
        startRecording();
    } else {
        // Cancel, or the previous recording could not be saved: it is kept
        // and recording stays off.
        TrendRecording = false;
        host.RecordingEnded();
    }
}

void Oscil_TurnRecordOff()
{
    TTrendHost &host = Oscil_Host();
    if (TrendAutoPlayback)
        host.StopAutomaticPlayback();
    TrendRecording = false;
    // The file stays on disk and TrendDataRecorded is left alone, so the recording can still be
    // saved afterwards.
    if (TrendFileOpen)
        Oscil_CloseRecordingFile();
    host.RecordingEnded();
}

void Oscil_SaveRecordClick()
{
    if (TrendAutoPlayback)
        Oscil_Host().StopAutomaticPlayback();
    // The flags alone are not enough, as the file may have been removed from disk since it was
    // recorded.
    if (!TrendLastRecordingExists || !TrendDataRecorded || TrendRecordingFileName.isEmpty()
        || !QFileInfo::exists(TrendRecordingFileName)) {
        Prompt_Information(QStringLiteral("No recording to save!"));
        return;
    }
    if (Prompt_Ask(TPromptKind::Information, QStringLiteral("Save recording?"), TPromptButtons::YesNo)
        != TPromptAnswer::Yes)
        return;
    Oscil_CloseRecordingFile();
    Oscil_SaveScopeFile1();
}

QString Oscil_ChooseLongTermBaseName()
{
    const QString chosen = askTrendFileName(QStringLiteral("Select Base File Name"), 1);
    if (chosen.isEmpty())
        return {};
    // Without the cleaning, choosing a file from an earlier series would put a second time stamp
    // into each new name.
    return Oscil_LongTermBaseName(chosen);
}

void Oscil_AskSaveRecordingOnClose()
{
    if (!TrendRecording)
        return;
    const TPromptAnswer answer =
        Prompt_Ask(TPromptKind::Information, QStringLiteral("Save recorder data?"), TPromptButtons::YesNo);
    // Closing comes first for both answers; with No, the file is simply left where it is.
    Oscil_CloseRecordingFile();
    if (answer == TPromptAnswer::Yes) {
        if (TrendDataRecorded)
            Oscil_SaveScopeFile1();
        else
            Prompt_Information(QStringLiteral("No data recorded!"));
    }
    TrendRecording = false;
}

void Oscil_FindLastRecording()
{
    const QString temp = Oscil_TempRecordingFile();
    // During a recording the name must stay as it is, or saving would copy the wrong file.
    if (TrendRecording || !QFileInfo::exists(temp))
        return;
    TrendRecordingFileName = temp;
    TrendLastRecordingExists = true;
    // The content isn't looked at: a temporary file that exists counts as unsaved data, so the
    // next recording asks before overwriting it.
    TrendDataRecorded = true;
}
