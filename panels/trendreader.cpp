/*
 * Reads a trend recorder file in two passes. Oscil_CheckTrendFile resets the reader and sends the
 * lines through parseLine, which follows the section heads and stores signals, limits, units and
 * info lines; it stops at the first error and reports it. Oscil_LoadTrendFile then reads the rows
 * again and fills the chart and the CSV ring, relying on the signals, limits and time format that
 * the check left behind. So the check must run first, and TrendFileRowCount must hold the row
 * count before loading. The section flags live in g_reader and in the shared file state.
 */
#include "panels/trendreader.h"

#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/oscaccess.h"
#include "model/sharedfile.h"
#include "model/valueaccess.h"
#include "panels/trendacq.h"
#include "panels/readpump.h"
#include "panels/trendhost.h"
#include "platform/linereader.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// ---- Section state of the trend sections ------------------------------------------------

struct ReaderState
{
    // At most one of these six section flags is true at a time, and none while a shared section
    // such as "[INFO]" is open; clearTrendSections keeps it so.
    bool inSignals = false;
    bool inMinimum = false;
    bool inMaximum = false;
    bool inUnits = false;
    bool inScaleActive = false;
    bool inData = false;
    bool minimumValues = false; // the minimum head named "VALUES"
    bool maximumValues = false;
    // Set by the first signal line that parses and kept until the next reset. The data section is
    // refused before that.
    bool signalLineValid = false;
    QByteArray timeText; // the previous row's time text
};
ReaderState g_reader;

// Closes whatever section is open, shared or trend. The flags minimumValues and maximumValues are
// left alone on purpose: parseUnitLine still needs them after the scaling sections have been
// closed.
void clearTrendSections()
{
    FileShared_ClearSections();
    g_reader.inSignals = g_reader.inMinimum = g_reader.inMaximum = false;
    g_reader.inUnits = g_reader.inScaleActive = g_reader.inData = false;
}

// The fallback for a number that cannot be read. It lies at the very end of the range, so a real 0
// in the file is not mistaken for a failure.
constexpr Currency kUnreadable = std::numeric_limits<Currency>::min();

Currency readNumber(const QString &text)
{
    return KelShared_TextToCurrency(text, true, kUnreadable);
}

// The signal whose save name is the name (ignoring case), 0 when none.
int signalOfSaveId(const QString &name)
{
    // Signals count from 1, which leaves 0 free to mean "none". The first match wins, and empty
    // list entries are skipped.
    for (int n = 1; n <= SignalCount; ++n) {
        const PRM_REC *record = Osc_Item(SignalList, n);
        if (record && QString::compare(record->SaveId, name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return 0;
}

// Translates a short number from a signal line into a save name by way of LegacyIndex. Without a
// match the name is empty, which leaves the slot without a signal.
QString saveIdOfLegacy(int legacy)
{
    for (int n = 1; n <= SignalCount; ++n) {
        const PRM_REC *record = Osc_Item(SignalList, n);
        if (record && record->LegacyIndex == legacy)
            return record->SaveId;
    }
    return {};
}

} // namespace

// Looks the stored names up again in the signal list as it is now. The names are kept beside the
// numbers because a number is only a position in that list and means nothing once the list is a
// different one.
void Oscil_ResolveFileSignals()
{
    for (int k = 1; k <= TREND_SLOTS; ++k) {
        const auto i = static_cast<std::size_t>(k);
        TrendFileSignals[i] = TrendFileSignalNames[i].isEmpty() ? 0 : signalOfSaveId(TrendFileSignalNames[i]);
    }
}

namespace {

// True when the slot's file signal exists in the list and is not marked numeric. Only such slots
// are plotted and labelled by Oscil_LoadTrendRows.
bool hasFileSignal(int slot)
{
    const int signal = TrendFileSignals[static_cast<std::size_t>(slot)];
    return Osc_IsValidIndex(SignalList, signal) && !Osc_IsNumeric(SignalList, signal);
}

// Splits the line at ";" and each part at "=", so "S2=7;" sets slot 2. The slot comes from the
// digit, not from the position, and slots not mentioned keep what they had. Fields before a
// malformed one are already stored when the error is returned, so the state is usable only after
// success.
int parseSignalLine(const QString &text)
{
    if (text.isEmpty())
        return tlcIgnored;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.size() != 2)
            return tlcSignalError;
        const QString key = pieces[0].trimmed();
        if (!key.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
            return tlcSignalError;
        QString digits = key;
        digits.remove(QLatin1Char('S'), Qt::CaseInsensitive);
        std::int64_t slot = 0;
        if (!KelShared_TryTextToInt64(digits, slot) || slot < 1 || slot > TREND_SLOTS)
            return tlcSignalError;
        QString name = pieces[1].trimmed();
        // Fewer than three characters not starting with a letter are taken as a legacy number: "7"
        // becomes the save name of the signal whose LegacyIndex is 7, while a two-letter name
        // stays a name.
        if (name.size() < 3 && (name.isEmpty() || !name.at(0).isLetter())) {
            std::int64_t legacy = 0;
            if (KelShared_TryTextToInt64(name, legacy))
                name = saveIdOfLegacy(static_cast<int>(legacy));
        }
        const auto i = static_cast<std::size_t>(slot);
        TrendFileSignalNames[i] = name;
        TrendFileSignals[i] = name.isEmpty() ? 0 : signalOfSaveId(name);
    }
    g_reader.signalLineValid = true;
    return tlcSignalLine;
}

// Fields "<letter><digit 1..6>=<text>;" of the scaling, unit and scale-active
// lines. Calls take(k, text) for the k-th field; false when a field is malformed
// or fewer than minimumTail characters run from its letter to the line's end.
template<typename Take>
bool parseFields(const QString &line, const QString &letters, int minimumTail, int &count, Take &&take)
{
    // After a failure the count includes the field at which take() refused, so callers must look
    // at the result before the count. An empty line succeeds with a count of 0, which is why
    // callers also compare the count with TREND_SLOTS.
    count = 0;
    qsizetype pos = 0;
    const qsizetype size = line.size();
    while (pos < size) {
        while (pos < size && line.at(pos) == QLatin1Char(';'))
            ++pos;
        if (pos >= size)
            break;
        if (size - pos < minimumTail || !letters.contains(line.at(pos)) || pos + 2 >= size)
            return false;
        // The digit is only checked for its range. The slot follows from the order of the fields,
        // so in "U2=Hz;U1=A;" the text "Hz" goes to slot 1.
        const QChar digit = line.at(pos + 1);
        if (digit < QLatin1Char('1') || digit > QLatin1Char('6') || line.at(pos + 2) != QLatin1Char('='))
            return false;
        // The last field may lack its ";" and then runs to the end of the line.
        qsizetype end = line.indexOf(QLatin1Char(';'), pos + 3);
        if (end < 0)
            end = size;
        ++count;
        if (!take(count, line.mid(pos + 3, end - pos - 3)))
            return false;
        pos = end;
    }
    return true;
}

// Expects the line in upper case, since only upper-case field letters are compared. Under a
// "VALUES" head the numbers in the line are not used: the limits come from the signal list
// instead, by the signals stored so far, so the signal line has to come before the scaling lines.
// Fields past the sixth are accepted and dropped, fewer than six are an error.
int parseScalingLine(const QString &upper, bool maximum)
{
    const bool values = maximum ? g_reader.maximumValues : g_reader.minimumValues;
    const int error = maximum ? tlcMaximumError : tlcMinimumError;
    int count = 0;
    const bool ok = parseFields(upper, maximum ? QStringLiteral("ZA") : QStringLiteral("VM"), 8, count,
                                [&](int k, const QString &text) {
                                    if (k > TREND_SLOTS)
                                        return true;
                                    const auto i = static_cast<std::size_t>(k);
                                    Currency value = 0;
                                    if (values) {
                                        const int signal = TrendFileSignals[i];
                                        value = maximum ? Osc_GetMaximum(SignalList, signal)
                                                        : Osc_GetMinimum(SignalList, signal);
                                    } else {
                                        value = VarDrive_ParseCurrency(text, true, 0);
                                    }
                                    (maximum ? TrendChannelMax : TrendChannelMin)[i] = value;
                                    return true;
                                });
    if (!ok || count < TREND_SLOTS)
        return error;
    return maximum ? tlcMaximumLine : tlcMinimumLine;
}

// Takes the line with its case kept, because the unit texts are shown to the user. When either
// scaling head said "VALUES", the unit comes from the signal list as the limits do, and the text
// in the line is ignored.
int parseUnitLine(const QString &line)
{
    const bool values = g_reader.minimumValues || g_reader.maximumValues;
    int count = 0;
    const bool ok = parseFields(line, QStringLiteral("Uu"), 4, count, [&](int k, const QString &text) {
        if (k > TREND_SLOTS)
            return true;
        const auto i = static_cast<std::size_t>(k);
        if (values)
            Osc_GetUnitText(SignalList, TrendFileSignals[i], false, TrendFileUnits[i]);
        else
            TrendFileUnits[i] = text;
        return true;
    });
    return ok && count >= TREND_SLOTS ? tlcUnitLine : tlcUnitError;
}

// A number above 0 switches the slot's special scaling on, 0 or a negative one switches it off.
// Unlike in the scaling lines, an unreadable number is an error here and does not count as 0.
int parseScaleActiveLine(const QString &upper)
{
    int count = 0;
    const bool ok = parseFields(upper, QStringLiteral("C"), 5, count, [&](int k, const QString &text) {
        const Currency value = readNumber(text);
        if (value == kUnreadable)
            return false;
        if (k <= TREND_SLOTS)
            TrendScaleActive[static_cast<std::size_t>(k)] = value > 0;
        return true;
    });
    return ok && count >= TREND_SLOTS ? tlcScaleActiveLine : tlcScaleActiveError;
}

// A time text "hh:mm:ss" or "hh:mm:ss:zzz" as a fraction of a day; false for
// any other text and for fields out of range. The recorder writes the time
// separator of its machine's locale (":" or "." as a rule), so the fields are
// read by position, apart by one character that is not a digit, the same
// throughout.
bool timeOfText(const QByteArray &text, TDateTime &time)
{
    // Only these two lengths occur: 8 without and 12 with milliseconds. The fixed length also
    // keeps every position read below inside the text.
    if (text.size() != 8 && text.size() != 12)
        return false;
    const char separator = text.at(2);
    if (separator >= '0' && separator <= '9')
        return false;
    for (const qsizetype at : {5, 8})
        if (at < text.size() && text.at(at) != separator)
            return false;
    const auto digits = [&](int at, int count, int &value) {
        value = 0;
        for (int i = at; i < at + count; ++i) {
            const char c = text.at(i);
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int h = 0, m = 0, s = 0, z = 0;
    if (!digits(0, 2, h) || !digits(3, 2, m) || !digits(6, 2, s) || h > 23 || m > 59 || s > 59)
        return false;
    if (text.size() == 12 && !digits(9, 3, z))
        return false;
    // A day is 1.0, so "06:00:00" gives 0.25 and "12:00:00:500" gives 0.5 plus 500 / 86400000.
    time = ((h * 60.0 + m) * 60.0 + s) / 86400.0 + z / 86400000.0;
    return true;
}

// Strips blanks and control characters, among them the CR of a line end. The bytes are compared
// unsigned, because Windows-1252 letters above 127 would be negative in a signed char and would be
// stripped too.
QByteArray trimmedBytes(const QByteArray &line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && static_cast<unsigned char>(line.at(first)) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(line.at(last - 1)) <= ' ')
        --last;
    return line.mid(first, last - first);
}

int parseDataLine(const QByteArray &trimmed)
{
    if (trimmed.isEmpty())
        return tlcIgnored;
    // Six fields of the recorder's width, 12 characters each as in "S1=   49.98;", make 72 and
    // pass. A shorter line is skipped without an error and is not counted as a row.
    if (trimmed.size() <= 71)
        return tlcShortRow;
    TTrendRow row;
    if (!Oscil_ParseTrendRow(trimmed, row))
        return tlcDataError;
    // A row without a time takes the previous row's; a time given must be a
    // time of day.
    if (!row.TimeText.isEmpty()) {
        TDateTime ofDay = 0;
        if (!timeOfText(row.TimeText, ofDay))
            return tlcDataError;
        g_reader.timeText = row.TimeText;
    }
    // One row with milliseconds switches the whole file to that time format. Oscil_LoadTrendRows
    // then takes the time of day of each row instead of spacing the rows itself.
    if (row.TimeText.size() == 12)
        TrendRowsHaveMs = true;
    return tlcDataRow;
}

// The code of a line longer than any line of a trend file: the line error of
// the section it stands in.
int tooLongLineCode()
{
    // The line's content was not parsed, so the open section alone decides the code. Outside the
    // sections named here it counts as a data error, and like the other codes returned here it
    // ends the check.
    if (InDriveTypeSection)
        return tlcDriveTypeError;
    if (InFlashNoSection)
        return tlcVersionTooLong;
    if (g_reader.inSignals)
        return tlcSignalError;
    if (g_reader.inMinimum)
        return tlcMinimumError;
    if (g_reader.inMaximum)
        return tlcMaximumError;
    if (g_reader.inUnits)
        return tlcUnitError;
    if (g_reader.inScaleActive)
        return tlcScaleActiveError;
    return tlcDataError;
}

// Classifies one line and stores what it holds. asRead is the same line as text when the caller
// has it already, which saves decoding the bytes. VersionSeen and DriveTypeSeen are read here but
// set by Oscil_CheckTrendFile from the returned codes, so another caller has to set them itself
// before a signals or data head can be accepted.
int parseLine(const QByteArray &raw, const QString *asRead)
{
    const QByteArray trimmed = trimmedBytes(raw);
    // Rows are by far the most lines: in the data section they are taken as bytes.
    if (g_reader.inData && !trimmed.startsWith('['))
        return parseDataLine(trimmed);

    const QString line = asRead ? *asRead : KelShared_FromWindows1252(raw);
    FileLineText = line;
    const QString text = KelShared_Trim(line);
    const QString upper = FileShared_UpperAscii(text);

    if (upper.startsWith(QLatin1Char('['))) {
        // Closing everything before raising the new flag keeps a single section open. A head that
        // is refused or not known never gets here, so the section before it stays open.
        const auto enter = [](bool &flag) {
            clearTrendSections();
            flag = true;
        };
        if (upper == u"[CONTROL MODE]") {
            enter(InControlModeSection);
            return tlcControlModeHead;
        }
        if (upper == u"[DRIVE TYPE]") {
            enter(InDriveTypeSection);
            return tlcSectionHead;
        }
        if (upper == u"[FLASH NO.]") {
            enter(InFlashNoSection);
            return tlcFlashHead;
        }
        if (upper == u"[FILE INFO]") {
            enter(InFileInfoSection);
            return tlcFileInfoHead;
        }
        if (upper == u"[INFO]") {
            enter(InInfoSection);
            TrendFileHasInfo = true;
            return tlcInfoHead;
        }
        if (upper == u"[TREND RECORDER MIN SCALING]" || upper == u"[TREND RECORDER MIN VALUES]") {
            enter(g_reader.inMinimum);
            // Remembered beyond this section: parseScalingLine and parseUnitLine choose by it
            // between the file's own texts and the signal list.
            g_reader.minimumValues = upper.contains(QLatin1String("VALUES"));
            return tlcSectionHead;
        }
        if (upper == u"[TREND RECORDER MAX SCALING]" || upper == u"[TREND RECORDER MAX VALUES]") {
            enter(g_reader.inMaximum);
            g_reader.maximumValues = upper.contains(QLatin1String("VALUES"));
            return tlcSectionHead;
        }
        if (upper == u"[TREND RECORDER UNITS]") {
            enter(g_reader.inUnits);
            return tlcSectionHead;
        }
        if (upper == u"[TREND RECORDER SCALE ACTIVE]") {
            enter(g_reader.inScaleActive);
            return tlcSectionHead;
        }
        if (upper == u"[TREND RECORDER SIGNALS QD70]") {
            // Refused without entering the section, so the order in the file has to be version and
            // drive type, then signals, then data.
            if (!VersionSeen || !DriveTypeSeen)
                return tlcSectionTooEarly;
            enter(g_reader.inSignals);
            return tlcSectionAccepted;
        }
        if (upper == u"[TREND RECORDER DATA]") {
            if (!VersionSeen || !DriveTypeSeen || !g_reader.signalLineValid)
                return tlcSectionTooEarly;
            enter(g_reader.inData);
            return tlcSectionAccepted;
        }
    }

    // From here on the line is content of the open section, or a head that matched none of the
    // above. Such a head is parsed like any other line of that section, so in the units section it
    // is an error.
    if (InDriveTypeSection) {
        if (upper.isEmpty())
            return tlcIgnored;
        const std::int32_t code = FileShared_FindModelCode(upper);
        if (code == -1)
            return tlcDriveTypeError;
        FileModelCode = code;
        return tlcDriveTypeLine;
    }
    if (InFlashNoSection) {
        QString digits = upper;
        digits.remove(QLatin1Char(' '));
        if (digits.isEmpty())
            return tlcIgnored;
        // Measured without blanks, so "12 34" counts as four characters. Seven or more abort the
        // load.
        if (digits.size() >= 7)
            return tlcVersionTooLong;
        FileSoftwareVersion = FileShared_VersionNumber(digits);
        return tlcVersionLine;
    }
    if (g_reader.inSignals)
        return parseSignalLine(text);
    if (g_reader.inMinimum || g_reader.inMaximum) {
        if (upper.isEmpty())
            return tlcIgnored;
        return parseScalingLine(upper, g_reader.inMaximum);
    }
    if (g_reader.inUnits) {
        if (text.isEmpty())
            return tlcIgnored;
        return parseUnitLine(text);
    }
    if (g_reader.inScaleActive) {
        if (upper.isEmpty())
            return tlcIgnored;
        return parseScaleActiveLine(upper);
    }
    // Reached only by a line that starts with "[" but is no known head, as the other data lines
    // were taken at the top.
    if (g_reader.inData)
        return parseDataLine(trimmed);
    // The line is kept untrimmed, with its indentation, and cut to 200 characters. Once
    // PROJECT_INFO_LINES lines are stored, further ones are ignored.
    if (InInfoSection && TrendFileInfoLines.size() < PROJECT_INFO_LINES) {
        TrendFileInfoLines << line.left(200);
        return tlcInfoLine;
    }
    return tlcIgnored;
}

QString errorPrefix(int code)
{
    switch (code) {
    case tlcDataError:
        return QStringLiteral("Error Trend Recorder data , line : ");
    case tlcSignalError:
        return QStringLiteral("Error Trend Recorder signal data , line : ");
    case tlcUnitError:
        return QStringLiteral("Error Trend Recorder Unit Value line : ");
    case tlcScaleActiveError:
        return QStringLiteral("Error Trend Recorder Active Scaling line : ");
    case tlcMinimumError:
        return QStringLiteral("Error Trend Recorder Minimum Scaling Value line : ");
    case tlcMaximumError:
        return QStringLiteral("Error Trend Recorder Maximum Scaling Value line : ");
    default:
        return {};
    }
}

} // namespace

// ---- Rows ---------------------------------------------------------------------------------

bool Oscil_ParseTrendRow(const QByteArray &line, TTrendRow &row)
{
    // Walks the bytes once without creating strings, since a file may hold very many rows. The six
    // fields must come in the order S1 to S6, each closed by ";". When the result is false, the
    // row may already hold values of this line in its first fields, so it must not be used.
    const char *p = line.constData();
    const char *const end = p + line.size();
    for (int k = 1; k <= TREND_SLOTS; ++k) {
        if (end - p < 3 || (p[0] != 'S' && p[0] != 's') || p[1] != '0' + k || p[2] != '=')
            return false;
        p += 3;
        const char *field = p;
        while (p < end && *p != ';')
            ++p;
        if (p == end)
            return false;
        // The value: blanks, an optional sign, digits with at most one ".",
        // at most four decimals kept (a fifth rounds), blanks.
        const char *q = field;
        while (q < p && *q == ' ')
            ++q;
        // The sign is kept apart from the digits, otherwise "-0.50" would lose it with its whole
        // part of 0.
        bool negative = false;
        if (q < p && (*q == '-' || *q == '+'))
            negative = *q++ == '-';
        std::uint64_t whole = 0;
        int decimals = 0;
        std::uint64_t fraction = 0;
        bool point = false, any = false, roundUp = false;
        for (; q < p; ++q) {
            const char c = *q;
            if (c >= '0' && c <= '9') {
                any = true;
                if (!point) {
                    if (whole > 100000000000000ULL)
                        return false;
                    whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
                } else if (decimals < 4) {
                    fraction = fraction * 10 + static_cast<std::uint64_t>(c - '0');
                    ++decimals;
                } else if (decimals == 4) {
                    // Only the fifth decimal decides the rounding and later ones are ignored:
                    // "1.23456" collects 1 and 2345, the 6 rounds up, and the result is 12346.
                    roundUp = c >= '5';
                    ++decimals;
                }
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        while (q < p && *q == ' ')
            ++q;
        // Rejects a field without a digit as well as one with something left after the number,
        // such as "4x" or "1.2.3".
        if (!any || q != p)
            return false;
        // Brings the fraction to ten-thousandths: "49.98" has 98 with two decimals, which becomes
        // 9800, and 49 * 10000 + 9800 gives 499800.
        for (int d = std::min(decimals, 4); d < 4; ++d)
            fraction *= 10;
        const std::uint64_t magnitude = whole * 10000 + fraction + (roundUp ? 1 : 0);
        row.Values[static_cast<std::size_t>(k - 1)] =
            negative ? -static_cast<Currency>(magnitude) : static_cast<Currency>(magnitude);
        ++p; // ';'
    }
    // The time is optional. Without "TM=", or without its closing ";", the text stays empty and
    // the row is still accepted; whether the text is a time of day is for the caller to check.
    row.TimeText.clear();
    if (end - p >= 3 && (p[0] == 'T' || p[0] == 't') && (p[1] == 'M' || p[1] == 'm') && p[2] == '=') {
        const char *t = p + 3;
        const char *e = t;
        while (e < end && *e != ';')
            ++e;
        if (e < end)
            row.TimeText = QByteArray(t, e - t);
    }
    return true;
}

// Hands over both forms of the line: the bytes serve the data rows, the text serves the other
// sections.
int Oscil_ParseTrendLine(const QString &line)
{
    return parseLine(KelShared_ToWindows1252(line), &line);
}

// Has to run before the first line of another file, or signals and section flags of the previous
// one would carry over. TrendOscaleActive and TrendOscaleUnit are not touched here; the check
// replaces them only after a file has passed.
void Oscil_ResetTrendReader()
{
    FileShared_ResetReadState();
    g_reader = ReaderState();
    TrendFileSignals = {};
    TrendFileSignalNames = {};
    TrendFileUnits = {};
    TrendScaleActive = {};
    TrendFileInfoLines.clear();
    TrendFileHasInfo = false;
    TrendRowsHaveMs = false;
}

// ---- Check -----------------------------------------------------------------------------------

bool Oscil_CheckTrendFile(const QString &name, int mode, int &rows)
{
    // Rows are counted only in mode 0; in other modes the count stays 0 even for a good file.
    // Reading ends at the first error, and the section data stored up to that point remains in the
    // globals.
    rows = 0;
    Oscil_ResetTrendReader();
    bool unitsValid = false, scaleActiveValid = false;

    if (const std::optional<QString> refused =
            TextFile_RefusalMessage(name, TREND_FILE_MAX_BYTES, QStringLiteral("a trend recorder file"))) {
        Oscil_HideLoadProgress();
        Prompt_Error(*refused);
        return false;
    }
    QFile file;
    if (!TextFile_OpenRead(file, name)) {
        Oscil_CheckTrendIOResult(true);
        return false;
    }
    TLineReader reader(file, TREND_FILE_MAX_LINE);
    TReadPump pump;
    QByteArray raw;
    int lineNumber = 0;
    int untimedRow = 0; // the first row without a time of its own or of a row before it
    bool failed = false;
    bool readError = false;
    // Both answers fail the check. Cancel also sets FileLoadAborted, the flag that the loops of
    // the check and of the load watch.
    const auto lineError = [&](int code, int line) {
        ErrorLineText = QString::number(line);
        Oscil_HideLoadProgress();
        if (Prompt_Ask(TPromptKind::Confirmation, errorPrefix(code) + ErrorLineText + QLatin1Char('!'),
                       TPromptButtons::OkCancel)
            == TPromptAnswer::Cancel)
            FileLoadAborted = true;
        failed = true;
    };
    while (!FileLoadAborted) {
        const TLineReader::TResult got = reader.Next(raw);
        if (got == TLineReader::TResult::End)
            break;
        if (got == TLineReader::TResult::Failed) {
            readError = true;
            break;
        }
        ++lineNumber;
        const int code = got == TLineReader::TResult::TooLong ? tooLongLineCode() : parseLine(raw, nullptr);
        pump.Maybe();
        switch (code) {
        case tlcDataRow:
            if (mode == 0)
                ++rows;
            // timeText is still empty when neither this row nor one before it gave a time. The
            // line number is only noted, because a later row may be the first to show milliseconds
            // and so decide whether a time is needed.
            if (g_reader.timeText.isEmpty() && untimedRow == 0)
                untimedRow = lineNumber;
            break;
        case tlcInfoLine:
            FileInfoLineCount = static_cast<std::int32_t>(TrendFileInfoLines.size());
            break;
        case tlcVersionLine:
            VersionSeen = true;
            break;
        case tlcDriveTypeLine:
            DriveTypeSeen = true;
            break;
        case tlcUnitLine:
            unitsValid = true;
            break;
        case tlcScaleActiveLine:
            scaleActiveValid = true;
            break;
        case tlcDataError:
        case tlcSignalError:
        case tlcUnitError:
        case tlcScaleActiveError:
        case tlcMinimumError:
        case tlcMaximumError:
            lineError(code, lineNumber);
            break;
        case tlcVersionTooLong:
            Oscil_HideLoadProgress();
            Prompt_Error(QStringLiteral("FLASH NO. line Error, file transfer aborted!"));
            failed = true;
            break;
        case tlcDriveTypeError:
            Oscil_HideLoadProgress();
            Prompt_Error(QStringLiteral("QD70 TYPE line Error, file transfer aborted!"));
            failed = true;
            break;
        case tlcSectionTooEarly:
            Oscil_HideLoadProgress();
            // Each missing item gets a message of its own, so several can follow one another.
            if (!VersionSeen)
                Prompt_Error(QStringLiteral(
                    "Flash number Information must be set before parameter section!, file transfer aborted!"));
            if (!DriveTypeSeen)
                Prompt_Error(QStringLiteral(
                    "QD70 TYPE Information must be set before parameter section!, file transfer aborted!"));
            if (!g_reader.signalLineValid)
                Prompt_Error(QStringLiteral(" Signal Information must be before osc. data!"));
            failed = true;
            break;
        default:
            break;
        }
        if (failed)
            break;
    }
    file.close();
    if (failed || FileLoadAborted)
        return false;
    if (Oscil_CheckTrendIOResult(readError))
        return false;
    // Rows with milliseconds each need a time of day: a row before any time was given has none.
    if (TrendRowsHaveMs && untimedRow > 0) {
        // Oscil_LoadTrendRows would fail on such a row without naming its line, so it is reported
        // here with its number.
        lineError(tlcDataError, untimedRow);
        return false;
    }

    if (VersionSeen && DriveTypeSeen && g_reader.signalLineValid) {
        TTrendHost &host = Oscil_Host();
        // The units are taken over even when the special scaling is declined below; they take
        // effect only for slots active in TrendOscaleActive.
        if (unitsValid) {
            for (int k = 1; k <= TREND_SLOTS; ++k)
                TrendOscaleUnit[static_cast<std::size_t>(k)] = TrendFileUnits[static_cast<std::size_t>(k)];
        }
        if (scaleActiveValid) {
            // Cleared before the question, so answering No, or a file with no active slot, leaves
            // the special scaling off for all slots.
            TrendOscaleActive = {};
            bool anyActive = false;
            for (int k = 1; k <= TREND_SLOTS; ++k)
                anyActive = anyActive || TrendScaleActive[static_cast<std::size_t>(k)];
            if (anyActive
                && Prompt_Ask(TPromptKind::Confirmation,
                              QStringLiteral("This trend file contains special scaling, would you like to activate "
                                             "the special scaling?"),
                              TPromptButtons::YesNo)
                       == TPromptAnswer::Yes)
                TrendOscaleActive = TrendScaleActive;
        }
        if (unitsValid || scaleActiveValid)
            host.SpecialScalingChanged();
        return true;
    }
    Oscil_HideLoadProgress();
    if (!DriveTypeSeen)
        Prompt_Error(QStringLiteral("QD70 TYPE Information Missing!"));
    else if (!VersionSeen)
        Prompt_Error(QStringLiteral("Software Version missing!"));
    else
        Prompt_Error(QStringLiteral("Signal information missing!"));
    return false;
}

// ---- Loading ----------------------------------------------------------------------------------------

bool Oscil_LoadTrendFile(const QString &name)
{
    // Cleared before the row count is looked at, so an empty file does not leave the previous
    // curves on the chart.
    TrendChart.Clear();
    TrendFileRowCount = std::min(TrendFileRowCount, TREND_FILE_ROW_LIMIT);
    TrendTimeIndex = 0;
    if (TrendFileRowCount <= 0) {
        Prompt_Warning(QStringLiteral("DATA FILE CONTAINS NO INFORMATION!"));
        return false;
    }
    // The update bracket is closed on failure too, after the chart has been emptied, so no
    // half-loaded curves remain.
    TrendChart.BeginUpdate();
    TrendChart.Clear();
    TrendCsvRing.Reset();
    const bool ok = Oscil_LoadTrendRows(name, 1, TrendFileRowCount);
    if (!ok)
        TrendChart.Clear();
    TrendChart.EndUpdate();
    return ok;
}

// Plots the data rows first to last, counted from 1 with both ends included. It clears nothing
// itself: points and CSV records are added to what is there, so the caller empties them
// beforehand. False when no slot has a usable signal, on a read error or when the load was
// aborted.
bool Oscil_LoadTrendRows(const QString &name, int first, int last)
{
    bool anySignal = false;
    for (int k = 1; k <= TREND_SLOTS; ++k)
        anySignal = anySignal || hasFileSignal(k);
    if (!anySignal)
        return false;

    const QDateTime modified = QFileInfo(name).lastModified();
    const TDateTime now = Oscil_Now();
    // The rows hold only a time of day, so the day comes from the file's modification time, cut to
    // whole days. Copying a file without keeping that time would move its rows to another date.
    TDateTime fileDate = modified.isValid() ? std::floor(Oscil_DateTimeOf(modified)) : now;
    TDateTime previous = fileDate;

    QFile file;
    if (!TextFile_OpenRead(file, name)) {
        Oscil_CheckTrendIOResult(true);
        return false;
    }
    TLineReader reader(file, TREND_FILE_MAX_LINE);
    TTrendHost &host = Oscil_Host();
    const TTrendLoadProgress &progress = Oscil_LoadProgress();
    TReadPump pump;
    QByteArray raw;
    bool inData = false;
    int i = 0;
    int shownPercent = -1;
    TDateTime firstTime = 0; // rows without milliseconds: the first row's time of day
    QByteArray timeText;
    TTrendSlotArray<Currency> lastValues{};
    TTrendRow row;
    while (!FileLoadAborted) {
        const TLineReader::TResult got = reader.Next(raw);
        if (got == TLineReader::TResult::End)
            break;
        if (got != TLineReader::TResult::Line) {
            // The file changed since its check.
            file.close();
            return false;
        }
        pump.Maybe();
        const QByteArray trimmed = trimmedBytes(raw);
        if (trimmed.startsWith('[')) {
            inData = FileShared_UpperAscii(KelShared_FromWindows1252(trimmed)) == u"[TREND RECORDER DATA]";
            continue;
        }
        // The same length limit and row parser as in the check, so a short row does not shift the
        // numbering against the counted rows.
        if (!inData || trimmed.size() <= 71 || !Oscil_ParseTrendRow(trimmed, row))
            continue;
        ++i;
        if (i < first)
            continue;
        if (i > last)
            break;
        // A row without a time goes on with the last one given. Rows before "first" are skipped
        // earlier, so their times are not remembered.
        if (!row.TimeText.isEmpty())
            timeText = row.TimeText;

        TDateTime time = 0;
        TDateTime stored = 0;
        if (TrendRowsHaveMs) {
            TDateTime ofDay = 0;
            if (!timeOfText(timeText, ofDay)) {
                file.close();
                return false;
            }
            // The time of day jumps back at midnight: after 23:59:59:900 a row with 00:00:00:100
            // would lie before the previous one, so it and all later rows move on by one day.
            // Equal times do not count as a jump.
            if (fileDate + ofDay < previous)
                fileDate += 1; // midnight passed
            time = fileDate + ofDay;
            previous = time;
            stored = time;
        } else {
            if (i == first) {
                // Without milliseconds, only the first loaded row's time is used, and 0 stands in
                // when it cannot be read.
                if (!timeOfText(timeText.left(8), firstTime))
                    firstTime = 0;
            }
            // Many rows can share one second, so the chart spaces them evenly by 0.000001 day,
            // which is 0.0864 seconds: row 11 lies 0.864 seconds after row 1. The CSV record gets
            // the starting time without this spacing.
            time = fileDate + firstTime + (i - 1) * 0.000001;
            stored = fileDate + firstTime;
        }
        if (i == first) {
            TrendHomeXMin = time;
            TrendHomeXMax = time + TrendTimeSpan;
        }
        if (i == last)
            TrendLastRowTime = time;

        TrendTimeIndex = TrendChart.AddTimePoint(time);
        for (int k = 1; k <= TREND_SLOTS; ++k) {
            const auto s = static_cast<std::size_t>(k);
            // The row's values count from 0 and the slots from 1. Slots without a usable signal
            // are not plotted, but their values still go into the CSV record below.
            const Currency value = row.Values[s - 1];
            lastValues[s] = value;
            if (!hasFileSignal(k))
                continue;
            host.CheckFileValueScaling(k, value);
            // Mode 0 leaves the labels alone, since rewriting them for each row would be wasted
            // work; they are set once after the loop.
            Oscil_PlotValue(0, k, value, TrendChannelMax[s], TrendChannelMin[s]);
        }
        TTrendCsvRecord record;
        record.Values = row.Values;
        record.Time = stored;
        TrendCsvRing.Append(record);

        // Measured against the whole file and not against "last", so row 50 of 200 reports 25. The
        // callback runs only when the whole percent changes, which keeps it from being called for
        // each row.
        const int percent = TrendFileRowCount > 0 ? static_cast<int>(std::lround(100.0 * i / TrendFileRowCount)) : 0;
        if (percent != shownPercent && progress.Position) {
            shownPercent = percent;
            progress.Position(percent);
        }
    }
    file.close();
    // The labels as the last row left them.
    for (int k = 1; k <= TREND_SLOTS; ++k) {
        const auto s = static_cast<std::size_t>(k);
        if (hasFileSignal(k))
            Oscil_UpdateSignalLabels(k, lastValues[s], TrendChannelMax[s], false);
    }
    // An aborted load counts as failed although the rows read so far are on the chart;
    // Oscil_LoadTrendFile clears them.
    return !FileLoadAborted;
}

// ---- Progress ----------------------------------------------------------------------------------------

TTrendLoadProgress &Oscil_LoadProgress()
{
    // One shared set of callbacks, returned by reference so that a window can fill it in.
    // Callbacks that are not set are skipped, and loading works without them.
    static TTrendLoadProgress progress;
    return progress;
}

void Oscil_ShowLoadProgress()
{
    if (Oscil_LoadProgress().Show)
        Oscil_LoadProgress().Show();
}

void Oscil_HideLoadProgress()
{
    if (Oscil_LoadProgress().Hide)
        Oscil_LoadProgress().Hide();
}
