/*
 * Turns a snapshot of the four meters into sectioned text lines, and reads such a file back into
 * shared result variables. Saving builds the whole list of lines, then writes it through
 * SharedTextFile, where Close commits it. Loading clears the flags and classifies line by line: a
 * header switches the section flags, and the lines after it are judged by the flag that is set.
 * The load loop turns each result into a seen flag, a prompt or an abort. Lines must therefore be
 * classified in file order, with drive type and flash number ahead of the signals.
 */
#include "panels/monitorfile.h"

#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/modelinfo.h"
#include "model/modellookup.h"
#include "model/sharedfile.h"
#include "model/valueaccess.h"
#include "panels/monitormeters.h"
#include "panels/readpump.h"
#include "platform/linereader.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The save name of the meter's signal; the placeholder's (item 1) for a
// selection that is no item, or a signal without a save name, which the
// reader could not take ("S3=;").
QString saveIdOf(std::int32_t item)
{
    const PRM_REC *rec = Osc_Item(SignalList, item);
    if (!rec || rec->SaveId.isEmpty())
        rec = Osc_Item(SignalList, 1);
    // Empty only when item 1 is missing too or has no save name itself.
    return rec ? rec->SaveId : QString();
}

QString field2(std::int32_t value)
{
    // Padding to two places keeps each "M1= 0;" field six columns wide, which classifyMeters
    // relies on. -1 fits exactly; a wider value would not be cut and would shift the fields after
    // it.
    return QString::number(value).rightJustified(2, QLatin1Char(' '));
}

// Closes the shared file when a reader returns early.
struct SharedFileGuard
{
    ~SharedFileGuard()
    {
        if (SharedTextFile.IsOpen())
            SharedTextFile.Discard();
    }
};

// All flags are cleared before the new one is set, because section may point at one of those
// cleared here. With null no section is active, and the lines up to the next header are ignored.
void enterSection(bool *section)
{
    FileShared_ClearSections();
    InMonitorSignalsSection = false;
    InMeterTypeSection = false;
    if (section)
        *section = true;
}

// Takes "S1=name;S2=name;" and stores the item of each meter named. Items are stored as they are
// met, so an error further on leaves the earlier ones changed; the loader then returns false. A
// meter named twice keeps the last item, and one not named keeps the -1 set at the start of the
// load.
TMonitorLineKind classifySignals(const QString &line)
{
    TKelStringArray parts;
    if (!KelShared_SplitText(QStringLiteral(";"), line, parts, 2 | 4))
        return TMonitorLineKind::LineError;
    for (const QString &part : parts) {
        TKelStringArray pair;
        if (!KelShared_SplitText(QStringLiteral("="), part, pair, 1 | 2 | 4) || pair.size() != 2
            || !pair[0].startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
            return TMonitorLineKind::LineError;
        QString number = pair[0];
        number.remove(QLatin1Char('S'), Qt::CaseInsensitive);
        const std::int64_t meter = KelShared_TextToInt(number, 0, true);
        // The number indexes LoadedSignal, so only 1..4 may pass.
        if (meter < 1 || meter > 4)
            return TMonitorLineKind::LineError;
        QString value = pair[1];
        // Length alone tells the two forms apart: "12" becomes the save name of the first item
        // whose LegacyIndex is 12. If none matches, the text goes on unchanged and is tried as a
        // save name.
        if (value.size() < 3) {
            // An old list number.
            const std::int64_t legacy = KelShared_TextToInt(value, -1, true);
            for (int n = 1; n <= SignalCount; ++n) {
                const PRM_REC *rec = Osc_Item(SignalList, n);
                if (rec && rec->LegacyIndex == legacy) {
                    value = rec->SaveId;
                    break;
                }
            }
        }
        // A signal the drive tables do not know is no signal for the meter.
        const int item = Monitor_SignalOfSaveId(value);
        if (item <= 0)
            return TMonitorLineKind::LineError;
        LoadedSignal[std::size_t(meter)] = item;
    }
    return TMonitorLineKind::SignalsFound;
}

// Reads by fixed column, as in "M1= 0;M2= 3;M3=-1;M4= 4;", which is exactly 24 characters. A
// shorter line is ignored rather than refused, and text after column 24 is not looked at.
TMonitorLineKind classifyMeters(const QString &line)
{
    if (line.size() < 24)
        return TMonitorLineKind::Ignored;
    const auto at = [&line](int column) { return line.at(column - 1); };
    for (int k = 1; k <= 4; ++k) {
        // Fields start at columns 1, 7, 13 and 19. For k = 2 the M is in column 7, the digit in
        // column 8 and the semicolon in column 12.
        const int first = 6 * k - 5;
        if (at(first) != QLatin1Char('M') || at(first + 1) != QChar(u'0' + k) || at(first + 5) != QLatin1Char(';'))
            return TMonitorLineKind::LineError;
    }
    // Each kind is a meter kind, or -1 for a meter left as it is.
    std::array<std::int64_t, 5> kinds{};
    for (int k = 1; k <= 4; ++k) {
        std::int64_t &kind = kinds[std::size_t(k)];
        // The value starts at zero-based 6k - 3, so 9 for k = 2; trimming removes the padding
        // field2 puts in.
        if (!KelShared_TryTextToInt64(line.mid(6 * k - 3, 2).trimmed(), kind) || kind < -1 || kind > mkLinearGauge)
            return TMonitorLineKind::LineError;
    }
    // Stored only after all four have passed, so a bad line leaves LoadedKind untouched.
    for (int k = 1; k <= 4; ++k)
        LoadedKind[std::size_t(k)] = kinds[std::size_t(k)] * CURRENCY_ONE;
    return TMonitorLineKind::MetersFound;
}

} // namespace

int Monitor_SignalOfSaveId(const QString &saveId)
{
    // Items without a save name are passed over, so an empty text matches nothing. With equal
    // names the lowest item number wins.
    for (int n = 1; n <= SignalCount; ++n) {
        const PRM_REC *rec = Osc_Item(SignalList, n);
        if (rec && !rec->SaveId.isEmpty() && QString::compare(rec->SaveId, saveId, Qt::CaseInsensitive) == 0)
            return n;
    }
    return -1;
}

// The order of the sections matters: Monitor_ClassifySetupLine refuses the signals header until a
// drive type and a flash number have been accepted. The signal and node texts and the node indexes
// are ignored when the file is read back.
QStringList Monitor_SetupFileLines(const TMonitorSetupSnapshot &s)
{
    QString model;
    Default_GetModelShortName(DriveModelCode, model);
    QStringList lines{QStringLiteral("[FILE INFO]"), QString(), QLatin1String(SharedFile_FileTypeLine), QStringLiteral("DATE       : ") + s.DateText,
                      QString()};
    // The text is appended after arg has run, so a percent sign in it is not taken as a place
    // marker.
    for (int n = 1; n <= 4; ++n)
        lines << QStringLiteral("Signal %1 : ").arg(n) + s.SignalText[std::size_t(n)];
    lines << QString();
    for (int n = 1; n <= 4; ++n)
        lines << QStringLiteral("Node %1 : ").arg(n) + s.NodeText[std::size_t(n)];
    lines << QString() << QStringLiteral("[DRIVE TYPE]") << QString() << model;
    lines << QString() << QStringLiteral("[FLASH NO.]") << QString() << QString::number(FlashFileNumber);
    lines << QString() << QStringLiteral("[MONITOR SIGNALS QD70]") << QString();
    QString signalsLine;
    for (int n = 1; n <= 4; ++n)
        signalsLine += (n == 1 ? QStringLiteral("S1=") : QStringLiteral(";S%1=").arg(n)) + saveIdOf(s.Signal[std::size_t(n)]);
    lines << signalsLine + QLatin1Char(';');
    lines << QString() << QStringLiteral("[MONITOR NETWORK NODES]") << QString();
    QString nodes;
    QString meters;
    for (int n = 1; n <= 4; ++n) {
        nodes += QStringLiteral("N%1=").arg(n) + field2(s.NodeIndex[std::size_t(n)]) + QLatin1Char(';');
        meters += QStringLiteral("M%1=").arg(n) + field2(s.Kind[std::size_t(n)]) + QLatin1Char(';');
    }
    lines << nodes << QString() << QStringLiteral("[METER TYPE SETUP]") << QString() << meters;
    return lines;
}

namespace {

// "FILE ERROR!" with what failed, why, and what became of an earlier file.
void saveFailed(const QString &fileName, bool existed)
{
    // The three-argument form of arg fills all places in one pass, so a "%2" in the file name
    // stays as it is.
    Prompt_Warning(QStringLiteral("FILE ERROR!\r\rThe file %1 could not be written: %2.\r%3")
                       .arg(QDir::toNativeSeparators(fileName), SharedTextFile.WriteErrorString(),
                            existed ? QStringLiteral("The previous file was kept.")
                                    : QStringLiteral("No file was written.")));
}

} // namespace

bool Monitor_SaveSetupFile(const QString &fileName, const TMonitorSetupSnapshot &setup)
{
    // Asked before the open, so the message speaks of the file as it was beforehand.
    const bool existed = QFileInfo(fileName).isFile();
    if (!KelShared_OpenTextWrite(fileName, SharedTextFile)) {
        saveFailed(fileName, existed);
        return false;
    }
    SharedFileGuard guard;
    bool ok = true;
    // WriteLine stands before ok in the condition, so each line is still attempted after a
    // failure, and one failure keeps ok false.
    for (const QString &line : Monitor_SetupFileLines(setup))
        ok = SharedTextFile.WriteLine(line) && ok;
    // Close commits the file; on any failure the old file stays.
    ok = ok && SharedTextFile.Close();
    // The guard is still alive here, so the error text is read before the guard can discard the
    // file.
    if (!ok)
        saveFailed(fileName, existed);
    return ok;
}

// Headers are tested first, so they end whatever section is active; other lines are read by the
// flag that is set. VersionSeen and DriveTypeSeen are not set here: the caller must set them on
// FlashFound and TypeFound before passing the next line.
TMonitorLineKind Monitor_ClassifySetupLine(const QString &lineAsRead)
{
    FileLineText = lineAsRead;
    const QString line = FileShared_UpperAscii(KelShared_Trim(lineAsRead));

    struct Header
    {
        const char *text;
        bool *section;
    };
    const Header headers[] = {
        {"[CONTROL MODE]", &InControlModeSection}, {"[DRIVE TYPE]", &InDriveTypeSection},
        {"[MONITOR NETWORK NODES]", nullptr},      {"[METER TYPE SETUP]", &InMeterTypeSection},
        {"[FLASH NO.]", &InFlashNoSection},        {"[FILE INFO]", &InFileInfoSection},
        {"[INFO]", &InInfoSection},
    };
    for (const Header &h : headers)
        if (line == QLatin1String(h.text)) {
            enterSection(h.section);
            return TMonitorLineKind::Header;
        }
    if (line == QLatin1String("[MONITOR SIGNALS QD70]")) {
        // Tested before enterSection, so on refusal the previous section stays active.
        if (!VersionSeen || !DriveTypeSeen)
            return TMonitorLineKind::SignalsHeaderTooEarly;
        enterSection(&InMonitorSignalsSection);
        return TMonitorLineKind::Header;
    }

    if (InDriveTypeSection) {
        if (line.isEmpty())
            return TMonitorLineKind::Ignored;
        const std::int32_t code = Default_FindModelCode(line);
        if (code < 0)
            return TMonitorLineKind::TypeError;
        FileModelCode = code;
        return TMonitorLineKind::TypeFound;
    }
    if (InFlashNoSection) {
        // Spaces do not count towards the limit: "12 34 56" passes, "1234567" is refused.
        const QString digits = QString(line).remove(QLatin1Char(' '));
        if (digits.isEmpty())
            return TMonitorLineKind::Ignored;
        if (digits.size() > 6)
            return TMonitorLineKind::FlashError;
        FileSoftwareVersion = FileShared_VersionNumber(digits);
        return TMonitorLineKind::FlashFound;
    }
    if (InMonitorSignalsSection)
        return line.isEmpty() ? TMonitorLineKind::Ignored : classifySignals(line);
    if (InMeterTypeSection)
        return line.isEmpty() ? TMonitorLineKind::Ignored : classifyMeters(line);
    return TMonitorLineKind::Ignored;
}

bool Monitor_LoadSetupFile(const QString &fileName, int /*pass*/)
{
    // Cleared before the file is even checked, so a refused or unreadable file leaves no signals
    // from an earlier read.
    FileShared_ResetReadState();
    InMonitorSignalsSection = false;
    InMeterTypeSection = false;
    MonitorSignalsSeen = false;
    MeterTypesSeen = false;
    LoadedSignal.fill(-1);

    if (const std::optional<QString> refused =
            TextFile_RefusalMessage(fileName, MONITOR_FILE_MAX_BYTES, QStringLiteral("a monitor set-up file"))) {
        Prompt_Error(*refused);
        return false;
    }
    QFile file;
    if (!TextFile_OpenRead(file, fileName)) {
        VarDrive_CheckFileError(true);
        return false;
    }
    TLineReader reader(file, MONITOR_FILE_MAX_LINE);
    TReadPump pump;
    int lineNumber = 0;
    QByteArray raw;
    for (;;) {
        // A break in the switch below leaves only the switch, so an abort set there takes effect
        // here, before another line is read.
        if (FileLoadAborted)
            return false;
        const TLineReader::TResult got = reader.Next(raw);
        if (got == TLineReader::TResult::End)
            break;
        if (got == TLineReader::TResult::Failed) {
            VarDrive_CheckFileError(true);
            return false;
        }
        pump.Maybe();
        ++lineNumber;
        // A line longer than any line of the format is a line error without a look at it.
        const TMonitorLineKind kind =
            got == TLineReader::TResult::TooLong ? TMonitorLineKind::LineError : Monitor_ClassifySetupLine(KelShared_FromWindows1252(raw));
        switch (kind) {
        // A bad line ends the read whichever button is chosen. Cancel also sets FileLoadAborted,
        // which outlives this call.
        case TMonitorLineKind::LineError:
            ErrorLineText = QString::number(lineNumber);
            if (Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Error in line : ") + ErrorLineText + QStringLiteral(" !"),
                           TPromptButtons::OkCancel)
                == TPromptAnswer::Cancel)
                FileLoadAborted = true;
            return false;
        case TMonitorLineKind::FlashError:
            Prompt_Error(QStringLiteral("FLASH NO. line Error, file transfer aborted !"));
            FileLoadAborted = true;
            break;
        case TMonitorLineKind::FlashFound:
            VersionSeen = true;
            break;
        case TMonitorLineKind::TypeError:
            Prompt_Error(QStringLiteral("QD70 TYPE line Error, file transfer aborted !"));
            FileLoadAborted = true;
            break;
        case TMonitorLineKind::TypeFound:
            DriveTypeSeen = true;
            break;
        case TMonitorLineKind::SignalsHeaderTooEarly:
            if (!VersionSeen)
                Prompt_Error(QStringLiteral(
                    "Flash number Information must be set before parameter section !, file transfer aborted !"));
            if (!DriveTypeSeen)
                Prompt_Error(QStringLiteral(
                    "QD70 TYPE Information must be set before parameter section !, file transfer aborted !"));
            FileLoadAborted = true;
            break;
        case TMonitorLineKind::SignalsFound:
            MonitorSignalsSeen = true;
            break;
        case TMonitorLineKind::MetersFound:
            MeterTypesSeen = true;
            break;
        default:
            break;
        }
    }
    file.close();
    // An error on the last line was reported as ending the transfer: the
    // file is not applied, whatever came before it.
    if (FileLoadAborted)
        return false;
    // Meter kinds are not required: a file without them still loads, and MeterTypesSeen tells
    // whether this read filled LoadedKind.
    if (VersionSeen && DriveTypeSeen && MonitorSignalsSeen)
        return true;
    // Only the first gap is named, in the order the writer puts the sections.
    if (!DriveTypeSeen)
        Prompt_Error(QStringLiteral("QD70 TYPE INFORMATION MISSING !"));
    else if (!VersionSeen)
        Prompt_Error(QStringLiteral(" FLASH NUMBER MISSING !"));
    else
        Prompt_Error(QStringLiteral(" SIGNAL INFORMATION MISSING !"));
    return false;
}
