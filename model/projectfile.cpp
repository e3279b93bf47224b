/*
 * Writes the drive's parameters and project information to a sectioned text file and reads such a
 * file back into column COL_DRIVE. Reading takes one line at a time: a classifier follows the
 * section headings and turns the line into a kind, and a handler then stores the value or text,
 * sets a flag or shows an error. After the last line come the range check, the test for model and
 * version, and the tally. The section flags, the seen flags and the shared text file are globals,
 * so the read state must be reset before the first line is classified. A last step finds the model
 * of a file whose designation fits several, by building each candidate's tables and testing the
 * file's values against them.
 */
#include "model/projectfile.h"

#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/prmrules.h"
#include "model/sharedfile.h"
#include "model/valueaccess.h"
#include "platform/linereader.h"
#include "platform/prompt.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kKeyFieldWidth = 25; // key, "=", value and ";" together
constexpr int kUnitWidth = 7;
constexpr int kListTitleWidth = 30;
constexpr int kMeaningfulColumns = 30; // the separator and ";" must stand within these
constexpr int kInfoLineLength = 80;

// Bounds of project and backup files. The longest line the writer makes is a
// list parameter's (key, value, unit, title and item text: well under 200
// characters) or a line of project information as typed, of which the reader
// keeps 80 characters; a line of 64 KB is far beyond either. A project of
// every parameter of the largest model with its information takes well under
// 1 MB, so a file of 16 MB is far beyond any.
constexpr qsizetype kLongestProjectLine = 64 * 1024;
constexpr qint64 kLargestProjectFile = 16 * 1024 * 1024;

// The writer puts "=" after the key; the reader takes a comma or colon as well.
bool isKeySeparator(QChar c)
{
    return c == u',' || c == u':' || c == u'=';
}

// There is no blank, plus sign or exponent here, so one of these between the separator and the ";"
// makes the line malformed.
bool isValueChar(QChar c)
{
    return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

// The flag comes in by reference and is set after the clearing; in the other order the clearing
// would wipe it again.
void enterSection(bool &section)
{
    FileShared_ClearSections();
    section = true;
}

// The value of a list parameter as the register value of an item.
std::int64_t listValue(Currency value)
{
    // The division is done in long double so that the fraction survives until the rounding. In the
    // default rounding mode ties go to even: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(static_cast<long double>(value) / CURRENCY_ONE));
}

// The item text of a list value; warns when no enabled item has the value.
QString listItemText(const TDriveItemList &list, int n, Currency value)
{
    const PRM_REC &item = *list[static_cast<std::size_t>(n)];
    const std::int64_t wanted = listValue(value);
    // ControlMode and TOTAL are both limited to the array sizes, so a bad mode or count cannot
    // index outside the item tables.
    const auto mode = static_cast<std::size_t>(std::clamp<int>(ControlMode, 0, CONTROL_MODES - 1));
    const int total = std::clamp(item.ValueSTR.TOTAL, 0, DESC_SLOTS);
    for (int i = 0; i < total; ++i) {
        if (item.ValueSTR.TRVALUE[static_cast<std::size_t>(i)] != wanted)
            continue;
        // A disabled match warns but does not end the search, because a later slot may hold the
        // same value enabled. If none does, the "not found" warning follows too.
        if (item.ValueSTR.ENABLE_A[static_cast<std::size_t>(i)][mode])
            return item.ValueSTR.STRARRAY[static_cast<std::size_t>(i)];
        Prompt_Beep();
        Prompt_Warning(QStringLiteral("Parameter Setting Disabled: ") + item.PARAMETER_ID + QStringLiteral(", #")
                           + QString::number(n));
    }
    Prompt_Beep();
    Prompt_Warning(QStringLiteral("Parameter setting ") + QString::number(wanted) + QStringLiteral(" not found for ")
                       + item.Title);
    // This text stands only at the end of the written line. The number before the ";" is
    // unaffected, and that is what the reader takes.
    return QStringLiteral("Unknown setting");
}

// Tells which texts of the project information held characters that the
// file (Windows-1252) has no place for and were saved as "?", and shows them
// from now on as they were saved.
void showInformationAsSaved(const TProjectInformation &info)
{
    QStringList told;
    // Returns the text unchanged when all its characters fit. Otherwise it notes the label with
    // the offending characters and returns the text after a round trip through Windows-1252, which
    // is what a later read of the file will give.
    const auto keep = [&](const QString &label, const QString &text) {
        const QStringList outside = KelShared_CharsOutsideWindows1252(text);
        if (outside.isEmpty())
            return text;
        told << label + QStringLiteral(": ") + outside.join(u' ');
        return KelShared_FromWindows1252(KelShared_ToWindows1252(text));
    };
    const QString projectName = keep(QStringLiteral("Project name"), info.ProjectName);
    const QString userName = keep(QStringLiteral("User name"), info.UserName);
    QStringList lines;
    for (int i = 0; i < info.Lines.size(); ++i)
        lines << keep(QStringLiteral("Information line %1").arg(i + 1), info.Lines[i]);
    // With nothing replaced, the globals are left as they are.
    if (told.isEmpty())
        return;
    ProjectName = projectName;
    UserName = userName;
    for (std::size_t i = 0; i < ProjectInfoLines.size(); ++i)
        if (qsizetype(i) < lines.size())
            ProjectInfoLines[i].LINE = lines[qsizetype(i)];
    Prompt_Warning(QStringLiteral("The project file holds its texts in the Windows-1252 character set, which has no "
                                  "place for these characters of the project information; they were saved as \"?\" "
                                  "and are shown so from now on:\r\r")
                   + told.join(u'\r'));
}

// [INFO] comes last because the reader takes the lines after it, blank ones too, as information
// until another heading. A blank name line is skipped on reading, so an empty name stays empty.
void writeProjectInformation(const TProjectInformation &info)
{
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QStringLiteral("[PROJECT NAME]"));
    SharedTextFile.WriteLine(info.ProjectName);
    SharedTextFile.WriteLine(QStringLiteral("[USER NAME]"));
    SharedTextFile.WriteLine(info.UserName);
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QStringLiteral("[INFO]"));
    for (const QString &line : info.Lines)
        SharedTextFile.WriteLine(line);
    SharedTextFile.WriteLine();
}

// Splits "KEY=VALUE; ..." into key and value. "AB1=12.5; A" has its separator at index 3 and gives
// the key "AB1" and the value 12.5. The key is not trimmed, and both outputs stay untouched unless
// plkParameterValue is returned.
TParameterLineKind classifyValueLine(const QString &text, QString &key, Currency &value)
{
    // Four characters are the shortest possible value line, as in "A=1;". A line that starts with
    // a separator has no key and is passed over without an error.
    if (text.size() < 4 || isKeySeparator(text.front()))
        return plkIgnored;
    // Text from the 31st character on is not examined, so the ";" may stand at index 29 at the
    // latest. Unit, title and item text behind it can hold any characters.
    const int limit = std::min<int>(static_cast<int>(text.size()), kMeaningfulColumns);
    int separator = -1;
    for (int i = 0; i < limit; ++i) {
        if (isKeySeparator(text[i])) {
            separator = i;
            break;
        }
    }
    if (separator < 0)
        return plkMalformedParameter;
    QString number;
    for (int i = separator + 1; i < limit; ++i) {
        const QChar c = text[i];
        if (c == u';') {
            if (number.isEmpty())
                return plkMalformedParameter;
            // A value of the allowed characters that is still no number
            // ("1.2.3", "-") or lies beyond every drive value is malformed.
            Currency parsed = 0;
            if (!KelShared_TryTextToCurrency(number, true, parsed))
                return plkMalformedParameter;
            key = text.left(separator);
            value = parsed;
            return plkParameterValue;
        }
        if (!isValueChar(c))
            return plkMalformedParameter;
        number += c;
    }
    // No ";" was found in time. A line cut off inside its number, such as "AB1=12", therefore
    // counts as malformed instead of storing a shortened value.
    return plkMalformedParameter;
}

// Closes the shared file when the reader or writer returns.
struct SharedFileCloser
{
    // This covers the early returns, so they need no cleanup of their own. In the writer it also
    // runs after Close.
    ~SharedFileCloser() { SharedTextFile.Discard(); }
};

} // namespace

// ---- Writing ----------------------------------------------------------------------

TProjectInfoEditor &FileDrive_ProjectInfoEditor()
{
    // One editor is shared by the whole program and returned by reference, so a caller can assign
    // it. While it is empty, the writer saves the information unedited when the user answers Yes.
    static TProjectInfoEditor editor;
    return editor;
}

TProjectInformation FileDrive_CurrentProjectInformation()
{
    TProjectInformation info;
    info.ProjectName = ProjectName;
    info.UserName = UserName;
    for (const INFO_REC &line : ProjectInfoLines)
        info.Lines.append(line.LINE);
    return info;
}

// Drops blank lines at the end but keeps those in between: "a", "", "b", "", "" gives "a", "",
// "b". If all lines are blank, last stays -1 and the list is empty.
QStringList FileDrive_WrittenProjectInfoLines()
{
    int last = -1;
    for (int i = 0; i < static_cast<int>(ProjectInfoLines.size()); ++i)
        if (!ProjectInfoLines[std::size_t(i)].LINE.trimmed().isEmpty())
            last = i;
    QStringList lines;
    for (int i = 0; i <= last; ++i)
        lines << ProjectInfoLines[std::size_t(i)].LINE;
    return lines;
}

// The writer and the tally of a read both use this test, so the number of parameters a file should
// hold follows the same rule by which lines are written. Changing it changes both.
bool FileDrive_IsSavedParameter(const TDriveItemList &list, int n)
{
    if (!Prm_IsValidIndex(list, n))
        return false;
    const PRM_REC &item = *list[static_cast<std::size_t>(n)];
    if (item.SaveId.isEmpty() || item.MONITOR_ONLY)
        return false;
    // Both ends are checked before the index is used as a bit number; a negative index would turn
    // into a huge one in the cast.
    if (SoftwareVersionIndex < 0 || SoftwareVersionIndex >= static_cast<int>(item.FLASHNO_INDEX.size())
        || !item.FLASHNO_INDEX.test(static_cast<std::size_t>(SoftwareVersionIndex)))
        return false;
    return item.EDIT_TYPE == 1 || Prm_IsEditBoxKind(item.EDIT_TYPE);
}

// Returns an empty string for a parameter that is not saved, which the writer skips. Only the key
// and the value up to the ";" are read back; unit, title and item text are there for people.
QString FileDrive_FormatParameterLine(const TDriveItemList &list, int n)
{
    if (!FileDrive_IsSavedParameter(list, n))
        return {};
    const PRM_REC &item = *list[static_cast<std::size_t>(n)];
    const bool isList = item.EDIT_TYPE == 1;

    const Currency value = Prm_GetColumnValue(list, n, ControlMode, false);
    // The value field shrinks as the key grows, so the two widths add up to 25: a SaveId of 6
    // characters leaves 19.
    const int width = kKeyFieldWidth - static_cast<int>(item.SaveId.size());
    QString field;
    VarDrive_FormatFileField(isList ? 0 : Prm_GetDecimals(list, n), width, field, value);
    QString unit;
    Prm_GetUnitText(list, n, ControlMode, unit);
    QString paddedUnit;
    VarDrive_PadText(kUnitWidth, unit, paddedUnit);
    QString line = item.SaveId + u'=' + field + paddedUnit;
    if (!isList)
        return line + item.Title;
    QString title;
    VarDrive_PadText(kListTitleWidth, item.Title, title);
    // Looking up the item text can show a warning, so a message may appear in the middle of a
    // save.
    return line + title + QStringLiteral(" - ") + listItemText(list, n, value);
}

// Returns true only after the file has been closed successfully. The question and the editor come
// before the opening, so the file is not held open while the user types.
bool FileDrive_WriteParameterFile(const TDriveItemList &list, const QString &fileName)
{
    TProjectInformation info = FileDrive_CurrentProjectInformation();
    bool writeInfo = false;
    if (Prompt_Ask(TPromptKind::Confirmation,
                   QStringLiteral("Would you like to change or view the project information before saving this file?"),
                   TPromptButtons::YesNo)
        == TPromptAnswer::Yes) {
        const TProjectInfoEditor &editor = FileDrive_ProjectInfoEditor();
        // The editor's result decides whether the information sections are written; the parameters
        // are saved either way. A file without these sections reads back with empty names and
        // lines, because the reader clears them first.
        writeInfo = editor ? editor(info) : true;
    }

    if (!KelShared_OpenTextWrite(fileName, SharedTextFile)) {
        Prompt_Message(QStringLiteral("Unable to open file for write access.\r\rThe file %1 could not be written: %2.")
                           .arg(QDir::toNativeSeparators(fileName), SharedTextFile.WriteErrorString()));
        return false;
    }
    SharedFileCloser closer;

    QString model;
    Default_GetModelShortName(DriveModelCode, model);
    SharedTextFile.WriteLine(QStringLiteral("[FILE INFO]"));
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QLatin1String(SharedFile_FileTypeLine));
    SharedTextFile.WriteLine(QStringLiteral("DATE       : ")
                             + KelShared_FileDateText(QDate::currentDate()));
    SharedTextFile.WriteLine();
    // Drive type and flash number must come before the parameter heading, as the reader aborts at
    // that heading until it has seen both.
    SharedTextFile.WriteLine(QStringLiteral("[DRIVE TYPE]"));
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(model);
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QStringLiteral("[FLASH NO.]"));
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QString::number(FlashFileNumber));
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QStringLiteral("[PARAMETERS QD70]"));
    SharedTextFile.WriteLine();
    for (int n = 1; n <= ParameterCount; ++n) {
        const QString line = FileDrive_FormatParameterLine(list, n);
        if (!line.isEmpty())
            SharedTextFile.WriteLine(line);
    }
    if (writeInfo)
        writeProjectInformation(info);

    // The single WriteLine calls are not tested, so success is reported only once Close has
    // succeeded.
    if (!SharedTextFile.Close()) {
        Prompt_Message(QStringLiteral("Unable to write file: %1. The previous file was kept.")
                           .arg(SharedTextFile.WriteErrorString()));
        return false;
    }
    // This waits for the successful Close because its message says that the texts were saved, and
    // it changes the texts shown.
    if (writeInfo)
        showInformationAsSaved(info);
    return true;
}

// ---- Reading ----------------------------------------------------------------------

TParameterLineKind FileDrive_ClassifyParameterLine(const QString &line, QString &key, Currency &value)
{
    // The line is kept as read because names and information lines are stored from it with their
    // case and blanks. The trimmed upper-case copy serves for headings, comparisons and parameter
    // lines.
    FileLineText = line;
    const QString text = FileShared_UpperAscii(KelShared_Trim(line));

    // Headings are tested before any section's content, so a heading ends whatever section was
    // open.
    if (text == u"[CONTROL MODE]") {
        enterSection(InControlModeSection);
        return plkIgnored;
    }
    if (text == u"[DRIVE TYPE]") {
        enterSection(InDriveTypeSection);
        return plkIgnored;
    }
    if (text == u"[PARAMETERS QD70]") {
        // The classifier only tests these two flags. Its caller must set them when it gets
        // plkVersionLine and plkDriveTypeLine, or the parameter section is never entered.
        if (!VersionSeen || !DriveTypeSeen)
            return plkParameterHeaderTooEarly;
        enterSection(InParameterSection);
        return plkIgnored;
    }
    if (text == u"[FLASH NO.]") {
        enterSection(InFlashNoSection);
        return plkIgnored;
    }
    if (text == u"[FILE INFO]") {
        enterSection(InFileInfoSection);
        return plkIgnored;
    }
    if (text == u"[PROJECT NAME]") {
        enterSection(InProjectNameSection);
        return plkIgnored;
    }
    if (text == u"[USER NAME]") {
        enterSection(InUserNameSection);
        // Set after enterSection, which would clear it.
        InFileInfoSection = true;
        return plkIgnored;
    }
    if (text == u"[INFO]") {
        enterSection(InInfoSection);
        return plkIgnored;
    }

    if (InDriveTypeSection) {
        if (text.isEmpty())
            return plkIgnored;
        // Each non-blank line of this section must name a model; a second one replaces the code of
        // the first.
        const std::int32_t code = FileShared_FindModelCode(text);
        if (code == -1)
            return plkDriveTypeError;
        FileModelCode = code;
        return plkDriveTypeLine;
    }
    if (InControlModeSection) {
        if (text.isEmpty())
            return plkIgnored;
        if (text == u"V/F CONTROL")
            FileVectorControl = 0;
        else if (text == u"VECTOR CONTROL")
            FileVectorControl = 1;
        else
            return plkControlModeError;
        return plkControlModeLine;
    }
    if (InFlashNoSection) {
        // Blanks inside the number are dropped before its length is checked: "12 34" becomes
        // "1234", while seven characters are refused.
        QString digits = text;
        digits.remove(u' ');
        if (digits.isEmpty())
            return plkIgnored;
        if (digits.size() > 6)
            return plkVersionTooLong;
        FileSoftwareVersion = FileShared_VersionNumber(digits);
        return plkVersionLine;
    }
    if (InParameterSection) {
        if (text.isEmpty())
            return plkIgnored;
        return classifyValueLine(text, key, value);
    }
    if (InProjectNameSection || InUserNameSection) {
        if (text.isEmpty())
            return plkIgnored;
        return InProjectNameSection ? plkProjectNameLine : plkUserNameLine;
    }
    if (InInfoSection)
        return FileInfoLineCount < PROJECT_INFO_LINES ? plkInfoLine : plkIgnored;
    return plkIgnored;
}

// Returns the number of the first parameter with this SaveId, or 0 when there is none, so unknown
// keys are passed over in silence. Case is ignored because the classifier has upper-cased the key.
// The value is stored unchecked; the range test comes later, and a key that appears twice keeps
// its last value.
int FileDrive_ApplyParameterValue(const TDriveItemList &list, const QString &key, Currency value)
{
    for (int n = 1; n <= ParameterCount; ++n) {
        if (!Prm_IsValidIndex(list, n))
            continue;
        if (QString::compare(list[static_cast<std::size_t>(n)]->SaveId, key, Qt::CaseInsensitive) == 0) {
            Prm_SetColumnValue(list, n, COL_DRIVE, false, value);
            return n;
        }
    }
    return 0;
}

namespace {

void abortRead()
{
    // Only sets a flag; the read loop sees it before taking the next line.
    FileLoadAborted = true;
}

TParameterFileTally &lastTally()
{
    static TParameterFileTally tally;
    return tally;
}

// Acts on one classified line; an error message may abort the read. The
// parameters that took a value are marked in held.
void handleParameterFileLine(TParameterLineKind kind, const TDriveItemList &list, std::uint16_t mode,
                             int lineNumber, const QString &key, Currency value, std::vector<bool> &held)
{
    switch (kind) {
    case plkParameterValue:
        // With mode 0 no parameter value is stored, while project information, model and version
        // are still taken.
        if (mode != 0) {
            const int n = FileDrive_ApplyParameterValue(list, key, value);
            if (n > 0 && n < static_cast<int>(held.size()))
                held[static_cast<std::size_t>(n)] = true;
        }
        break;
    case plkInfoLine:
        ProjectInfoLines[static_cast<std::size_t>(FileInfoLineCount)].LINE = FileLineText.left(kInfoLineLength);
        ++FileInfoLineCount;
        break;
    case plkMalformedParameter:
        // This is the one line error the user can pass over: OK goes on with the next line, Cancel
        // aborts the read.
        ErrorLineText = QString::number(lineNumber);
        Prompt_Beep();
        if (Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Error in line: ") + ErrorLineText + u'.', TPromptButtons::OkCancel)
            == TPromptAnswer::Cancel)
            abortRead();
        break;
    case plkVersionTooLong:
        Prompt_Error(QStringLiteral("Software version line error. File read aborted."));
        abortRead();
        break;
    case plkVersionLine:
        VersionSeen = true;
        break;
    case plkControlModeError:
        Prompt_Error(QStringLiteral("Control mode line error. File read aborted."));
        abortRead();
        break;
    case plkDriveTypeError:
        Prompt_Error(QStringLiteral("QD70 type line error. File read aborted."));
        abortRead();
        break;
    case plkDriveTypeLine:
        DriveTypeSeen = true;
        break;
    case plkParameterHeaderTooEarly:
        // Both messages appear, one after the other, when both pieces are missing.
        if (!VersionSeen)
            Prompt_Error(QStringLiteral(
                "Software Version information must be set before parameter section. File read aborted."));
        if (!DriveTypeSeen)
            Prompt_Error(
                QStringLiteral("QD70 type information must be set before parameter section. File read aborted."));
        abortRead();
        break;
    case plkProjectNameLine:
        // A further non-blank line in the same section replaces the name.
        ProjectName = FileLineText;
        break;
    case plkUserNameLine:
        UserName = FileLineText;
        break;
    // The classifier has already stored the control mode, so nothing is left to do.
    case plkControlModeLine:
    case plkIgnored:
        break;
    }
}

// Values of column 7 outside their range take the working value; false when
// the user cancelled at a warning. Only a value the file held is warned
// about: a parameter the file does not name (one cut short) takes the working
// value without a word, as the message about the cut-short file says.
bool checkReadValues(const TDriveItemList &list, const std::vector<bool> &held)
{
    // Rescaling comes before the range tests, so they judge the rescaled values. valuesOutOfRange
    // keeps the same order.
    VarDrive_RescalePressureParameters(COL_DRIVE);
    for (int n = 1; n <= ParameterCount; ++n) {
        if (!Prm_IsValidIndex(list, n))
            continue;
        const Currency value = Prm_GetColumnValue(list, n, COL_DRIVE, false);
        if (Prm_IsValueInRange(list, n, COL_DRIVE, value))
            continue;
        // The replacement happens before the question, so on Cancel this parameter already has its
        // working value and the later ones are left unchecked.
        Prm_SetColumnValue(list, n, COL_DRIVE, false, Prm_GetColumnValue(list, n, ControlMode, false));
        const PRM_REC &item = *list[static_cast<std::size_t>(n)];
        if (item.MONITOR_ONLY || n >= static_cast<int>(held.size()) || !held[static_cast<std::size_t>(n)])
            continue;
        const QString text = QStringLiteral("Parameter \"") + item.Title
                             + QStringLiteral("\" out of range.\r\rParameter will be skipped.");
        if (Prompt_Ask(TPromptKind::Warning, text, TPromptButtons::OkCancel) == TPromptAnswer::Cancel)
            return false;
    }
    return true;
}

// Counts what the file held against what the model and version define.
TParameterFileTally tallyOf(const TDriveItemList &list, const std::vector<bool> &held, bool lastLineEnded)
{
    TParameterFileTally tally;
    tally.LastLineEnded = lastLineEnded;
    for (int n = 1; n <= ParameterCount; ++n) {
        if (!FileDrive_IsSavedParameter(list, n))
            continue;
        // Only saved parameters are counted on either side, so a value the file holds for any
        // other parameter does not raise Held.
        ++tally.Defined;
        if (n < static_cast<int>(held.size()) && held[static_cast<std::size_t>(n)])
            ++tally.Held;
    }
    return tally;
}

void reportIncompleteFile(const QString &fileName, const TParameterFileTally &tally)
{
    const QString name = QFileInfo(fileName).fileName();
    QString text = tally.LastLineEnded
                       ? QStringLiteral("The file \"%1\" may have been cut short.").arg(name)
                       : QStringLiteral("The file \"%1\" ends in the middle of a line: it may have been cut short.")
                             .arg(name);
    // The arg calls act on this literal alone, not on the text before it, so a "%1" in a file name
    // is not replaced by a count.
    text += QStringLiteral("\r\rIt holds %1 of the %2 parameters of this QD70 model and software version")
                .arg(tally.Held)
                .arg(tally.Defined);
    text += tally.Held < tally.Defined ? QStringLiteral("; the other parameters keep their default values.")
                                       : QStringLiteral(".");
    Prompt_Information(text);
}

} // namespace

// The reference stays valid, but its contents change with the next read. A read with mode 0, or
// one that fails after opening, leaves an empty tally; a file refused before that leaves the
// previous one.
const TParameterFileTally &FileDrive_LastReadTally()
{
    return lastTally();
}

bool FileDrive_ReadParameterFile(const QString &fileName, const TDriveItemList &list, std::uint16_t mode)
{
    // The old information is cleared before the file is even opened, so a refused file leaves it
    // empty.
    for (INFO_REC &line : ProjectInfoLines)
        line.LINE.clear();
    ProjectName.clear();
    UserName.clear();
    FileShared_ResetReadState();

    if (const std::optional<QString> refused =
            TextFile_RefusalMessage(fileName, kLargestProjectFile, QStringLiteral("a project or backup file"))) {
        Prompt_Error(*refused);
        return false;
    }
    if (!KelShared_OpenTextRead(fileName, SharedTextFile, kLongestProjectLine)) {
        Prompt_Message(QStringLiteral("Unable to open file for read access."));
        return false;
    }
    SharedFileCloser closer;

    lastTally() = {};
    // Parameter numbers start at 1, so slot 0 stays unused: 200 parameters need 201 slots. The max
    // keeps a negative count from becoming a huge size.
    std::vector<bool> held(static_cast<std::size_t>(std::max(ParameterCount, 0) + 1), false);
    int lineNumber = 0;
    while (!FileLoadAborted && !SharedTextFile.Eof()) {
        QString line;
        const bool read = SharedTextFile.ReadLine(line);
        // A failed read that is not due to a long line ends the whole read without a message. An
        // overlong line goes on and is reported with its number.
        if (!read && !SharedTextFile.LineTooLong())
            return false;
        ++lineNumber;
        QString key;
        Currency value = 0;
        // A line longer than any the file holds is not read: a malformed line.
        const TParameterLineKind kind =
            read ? FileDrive_ClassifyParameterLine(line, key, value) : plkMalformedParameter;
        handleParameterFileLine(kind, list, mode, lineNumber, key, value, held);
    }
    if (FileLoadAborted)
        return false;

    if (mode != 0 && !checkReadValues(list, held))
        return false;

    // A parameter heading ahead of this information has already aborted the read, so these two
    // tests catch files in which that heading never came.
    if (!DriveTypeSeen) {
        Prompt_Error(QStringLiteral("QD70 TYPE INFORMATION MISSING!"));
        return false;
    }
    if (!VersionSeen) {
        Prompt_Error(QStringLiteral(" Software Version MISSING!"));
        return false;
    }
    if (mode != 0) {
        lastTally() = tallyOf(list, held, SharedTextFile.LastLineEnded());
        // An incomplete file is reported, but the read still succeeds.
        if (!lastTally().Complete())
            reportIncompleteFile(fileName, lastTally());
    }
    return true;
}

// ---- The model of a file whose designation several models share ----------------------

namespace {

// The parameter values the file names, without messages (lines that do not
// read are left out).
QList<QPair<QString, Currency>> quietParameterValues(const QString &fileName)
{
    // Reads through a file object of its own and leaves the shared one alone, but the classifier
    // still changes the read-state globals. If the file does not open, the list is empty and every
    // candidate model will seem to fit.
    QList<QPair<QString, Currency>> values;
    TKelTextFile file;
    if (!file.OpenRead(fileName, kLongestProjectLine))
        return values;
    FileShared_ResetReadState();
    QString line;
    // An overlong line also makes ReadLine fail, so LineTooLong is asked as well; otherwise the
    // loop would stop there.
    while (file.ReadLine(line) || file.LineTooLong()) {
        if (file.LineTooLong())
            continue;
        QString key;
        Currency value = 0;
        switch (FileDrive_ClassifyParameterLine(line, key, value)) {
        case plkVersionLine:
            // Without these two flags the classifier would refuse the parameter heading and no
            // value would be collected.
            VersionSeen = true;
            break;
        case plkDriveTypeLine:
            DriveTypeSeen = true;
            break;
        case plkParameterValue:
            values.append({key, value});
            break;
        default:
            break;
        }
    }
    return values;
}

// How many of the values are out of range under the drive model as built now.
int valuesOutOfRange(const TDriveItemList &list, const QList<QPair<QString, Currency>> &values)
{
    // Only parameters the file names are tested, since the others say nothing about its model. All
    // values are stored and rescaled before the first test.
    std::vector<int> named;
    for (const auto &[key, value] : values)
        if (const int n = FileDrive_ApplyParameterValue(list, key, value); n > 0)
            named.push_back(n);
    VarDrive_RescalePressureParameters(COL_DRIVE);
    int outside = 0;
    for (int n : named)
        if (!Prm_IsValueInRange(list, n, COL_DRIVE, Prm_GetColumnValue(list, n, COL_DRIVE, false)))
            ++outside;
    return outside;
}

// The program's drive model and values, put back after trial builds.
class TDriveModelSnapshot
{
public:
    // Keeps a reference to the list, which must outlive the snapshot. Readiness is saved here
    // before the body switches it off.
    explicit TDriveModelSnapshot(const TDriveItemList &list)
        : m_list(list), m_modelCode(DriveModelCode), m_modelIndex(DriveModelIndex), m_fileModelIndex(FileModelIndex),
          m_versionIndex(SoftwareVersionIndex), m_fileVersionIndex(FileVersionIndex), m_flashNumber(FlashFileNumber),
          m_valuesChanged(ValuesChanged), m_applicationReady(ApplicationReady), m_fileModelCode(FileModelCode),
          m_fileVersion(FileSoftwareVersion), m_fileControl(FileVectorControl), m_infoLines(FileInfoLineCount)
    {
        for (int n = 1; n <= ParameterCount; ++n)
            if (const PRM_REC *rec = Prm_Item(list, n))
                m_values.push_back({n, rec->Value_Index, rec->Refresh_Prm});
        // The trial builds are no change the windows need to show.
        ApplicationReady = false;
    }
    // The order matters: the model and version globals go back first because the tables are built
    // from them, and the saved values follow so that the build cannot overwrite them.
    // ApplicationReady comes last, when everything else is in place.
    ~TDriveModelSnapshot()
    {
        DriveModelCode = m_modelCode;
        DriveModelIndex = m_modelIndex;
        FileModelIndex = m_fileModelIndex;
        SoftwareVersionIndex = m_versionIndex;
        FileVersionIndex = m_fileVersionIndex;
        FlashFileNumber = m_flashNumber;
        DriveSize_BuildDriveTables(1);
        for (const Saved &saved : m_values)
            if (PRM_REC *rec = Prm_Item(m_list, saved.Number)) {
                rec->Value_Index = saved.Values;
                rec->Refresh_Prm = saved.Refresh;
            }
        ValuesChanged = m_valuesChanged;
        FileModelCode = m_fileModelCode;
        FileSoftwareVersion = m_fileVersion;
        FileVectorControl = m_fileControl;
        FileInfoLineCount = m_infoLines;
        ApplicationReady = m_applicationReady;
    }
    // A copy would restore the model a second time when it is destroyed.
    TDriveModelSnapshot(const TDriveModelSnapshot &) = delete;
    TDriveModelSnapshot &operator=(const TDriveModelSnapshot &) = delete;

private:
    struct Saved
    {
        // The record is looked up again by number after the rebuild instead of through a kept
        // pointer; a number without a record is skipped.
        int Number;
        std::array<Currency, VALUE_COLUMNS> Values;
        bool Refresh;
    };
    const TDriveItemList &m_list;
    std::int32_t m_modelCode;
    decltype(DriveModelIndex) m_modelIndex;
    decltype(FileModelIndex) m_fileModelIndex;
    decltype(SoftwareVersionIndex) m_versionIndex;
    decltype(FileVersionIndex) m_fileVersionIndex;
    decltype(FlashFileNumber) m_flashNumber;
    bool m_valuesChanged;
    bool m_applicationReady;
    std::int32_t m_fileModelCode;
    std::uint16_t m_fileVersion;
    decltype(FileVectorControl) m_fileControl;
    decltype(FileInfoLineCount) m_infoLines;
    std::vector<Saved> m_values;
};

} // namespace

std::int32_t FileDrive_ResolveFileModel(const QString &fileName, const TDriveItemList &list, int versionRow)
{
    // Gives the model code to use for the file, or -1 when the user cancels the choice.
    const std::vector<std::int32_t> candidates = Default_ModelsSharingDesignation(FileModelCode);
    const int currentRow = Default_GetModelIndex(DriveModelCode, 0);
    // Models are compared by their table row, not by their code.
    const bool currentIsOne = std::any_of(candidates.begin(), candidates.end(), [currentRow](std::int32_t code) {
        return Default_GetModelIndex(code, 0) == currentRow;
    });
    if (candidates.size() < 2 || currentIsOne)
        return FileModelCode;

    // Copied before the quiet read, in which the classifier sets FileSoftwareVersion again.
    const std::uint16_t fileVersion = FileSoftwareVersion;
    std::vector<std::int32_t> fitting;
    {
        // The inner block ends the snapshot's life before the user is asked, so the program's own
        // model and values are back while the question is on screen.
        TDriveModelSnapshot snapshot(list);
        const QList<QPair<QString, Currency>> values = quietParameterValues(fileName);
        for (std::int32_t code : candidates) {
            const int row = Default_GetModelIndex(code, 0);
            DriveModelCode = code;
            // The row counts from 1 and the index from 0: row 3 gives index 2.
            DriveModelIndex = row - 1;
            SoftwareVersionIndex = versionRow;
            FlashFileNumber = fileVersion;
            // Model and version must be set before the build, and the file's values are tested
            // after it, against this candidate's ranges.
            DriveSize_BuildDriveTables(1);
            // One value out of range rules a model out. With 0, 2 and 0 values outside for three
            // candidates, the first and third fit, and the user must choose.
            if (valuesOutOfRange(list, values) == 0)
                fitting.push_back(code);
        }
    }
    if (fitting.size() == 1)
        return fitting.front();

    QString designation;
    Default_GetModelShortName(candidates.front(), designation);
    QStringList choices;
    for (std::int32_t code : candidates)
        choices << Default_GetModelFullText(code);
    const QString why = fitting.empty() ? QStringLiteral("the values of the file do not fit any of them completely")
                                        : QStringLiteral("the values of the file fit more than one of them");
    // The choices stand in the order of the candidates, so the chosen position is also the index
    // of the code. The first fitting model is preselected, or the first of all when none fits.
    const int chosen = Prompt_Choose(QStringLiteral("The file \"%1\" was saved for a %2, a designation that several "
                                                    "QD70 models share, and %3.\r\rChoose the model of the file:")
                                         .arg(QFileInfo(fileName).fileName(), designation, why),
                                     choices, fitting.empty() ? 0 : int(std::find(candidates.begin(), candidates.end(),
                                                                                  fitting.front())
                                                                        - candidates.begin()));
    return chosen < 0 ? -1 : candidates[static_cast<std::size_t>(chosen)];
}
