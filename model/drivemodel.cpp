/*
 * Gives the rest of the program checked access to the program-wide drive state: file locations,
 * role lookups, range and unit fields, scaling maxima and number separators.
 * VarDrive_InitDriveVariables puts that state at its start values and has to run before the role,
 * scale and file lookups are relied on, since it also fills ProgramFolder and empties the role
 * table. The accessors answer an unsuitable role or selector with 0, false or no action, or move
 * it into range, instead of reporting an error.
 */
#include "model/drivemodel.h"
#include "model/appstate.h"
#include "platform/ownfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>


// TOTAL is left alone, so a caller that empties a single slot has to keep the count right itself;
// clear() resets it after the last slot.
void DESC_REC::clearSlot(int i)
{
    if (i < 0 || i >= DESC_SLOTS)
        return;
    STRARRAY[i].clear();
    ENABLE_A[i] = {};
    TRVALUE[i] = 0;
    Ext[i].clear();
    Units[i] = 0;
}

void DESC_REC::clear()
{
    for (int i = 0; i < DESC_SLOTS; ++i)
        clearSlot(i);
    TOTAL = 0;
}

namespace {
QString programFolder()
{
    // Qt can only tell the executable's folder once an application object exists; before that the
    // current directory stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace

QString VarDrive_PrivateTempFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString path = QDir::cleanPath(base + QStringLiteral("/qd70link/tmp"));
    OwnFolder_Make(path);
    // One left more open by an older version is closed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString VarDrive_ProgramDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/qd70link"));
}

// A copy in the data folder hides the file of the same name in the program folder, so whatever was
// stored through VarDrive_ProgramFileForWrite is read back first. The fallback path is returned
// without checking that it exists, so opening it can still fail.
QString VarDrive_ProgramFileForRead(const QString &name)
{
    const QString written = VarDrive_ProgramDataFolder() + u'/' + name;
    if (QFile::exists(written))
        return written;
    return ProgramFolder + u'/' + name;
}

// Makes the folder but not the file; the caller creates or overwrites that.
QString VarDrive_ProgramFileForWrite(const QString &name)
{
    const QString folder = VarDrive_ProgramDataFolder();
    OwnFolder_Make(folder);
    return folder + u'/' + name;
}

bool VarDrive_IsSignalDependency(int role)
{
    return role >= DEI_FIRST_SIGNAL && role <= DEI_LAST_SIGNAL;
}

bool VarDrive_IsParameterDependency(int role)
{
    return role >= DEI_FIRST_PARAMETER && role <= DEI_LAST_PARAMETER;
}

bool VarDrive_IsScalingDependency(int role)
{
    return role >= DEI_FIRST_SCALING && role <= DEI_LAST_SCALING;
}

bool VarDrive_SignalDependencyAssigned(int role)
{
    // The range test has to stand first: it stops a negative role or one past the end of the table
    // from being used as a subscript.
    return VarDrive_IsSignalDependency(role) && DependencyIndexToItem[role] != -1;
}

bool VarDrive_ParameterDependencyAssigned(int role)
{
    return VarDrive_IsParameterDependency(role) && DependencyIndexToItem[role] != -1;
}

// Columns 0..4 pass unchanged; anything else, such as -1 or 7, becomes the column of the control
// mode in use.
int Prm_ResolveColumn(int column)
{
    return (column >= 0 && column < CONTROL_MODES) ? column : ControlMode;
}

bool VarDrive_IsValidColumn(int)
{
    return true;
}

Currency PrmRangeStep_Get(const TPrmRangeStep &rangeStep, int which)
{
    // The divisor lies outside Ranges, so it is answered before the empty check and is available
    // even for an item without a range.
    if (which == 3)
        return rangeStep.Divisor;
    if (rangeStep.Ranges.empty())
        return 0;
    if (which == 1)
        return rangeStep.Ranges[0].Minimum;
    if (which == 2)
        return rangeStep.Ranges[0].Maximum;
    return 0;
}

void PrmRangeStep_Set(TPrmRangeStep &rangeStep, int which, Currency value)
{
    if (which == 3) {
        rangeStep.Divisor = value;
        return;
    }
    if (which != 1 && which != 2)
        return;
    // The first write of a limit creates Ranges[0]; the limit not being set then starts at 0.
    if (rangeStep.Ranges.empty())
        rangeStep.Ranges.resize(1);
    if (which == 1)
        rangeStep.Ranges[0].Minimum = value;
    else
        rangeStep.Ranges[0].Maximum = value;
}

QString PrmRangeStep_GetUnitText(const TPrmRangeStep &rangeStep)
{
    return rangeStep.Ranges.empty() ? QString() : rangeStep.Ranges[0].Ext;
}

void PrmRangeStep_SetUnitText(TPrmRangeStep &rangeStep, const QString &text)
{
    if (rangeStep.Ranges.empty())
        rangeStep.Ranges.resize(1);
    rangeStep.Ranges[0].Ext = text;
}

namespace {
// Keeps a set number within 1..6, so 0 gives 1 and 9 gives 6. Column 0 of each ScaleTable row is
// never selected.
int normalizedSelector(int n)
{
    if (n <= 0)
        return 1;
    if (n > 6)
        return 6;
    return n;
}
} // namespace

void VarDrive_SelectScaleSet(int n)
{
    ScaleTable.Selector = static_cast<std::uint8_t>(normalizedSelector(n));
}

Currency VarDrive_GetScaleValue(int role)
{
    if (!VarDrive_IsScalingDependency(role))
        return 0;
    // ScaleTable is open to all code, so the selector is brought into range again before it serves
    // as a subscript; a stored 7 would run past the seven columns. The corrected number is written
    // back, so even this read can change shared state.
    ScaleTable.Selector = static_cast<std::uint8_t>(normalizedSelector(ScaleTable.Selector));
    return ScaleTable.Values[role][ScaleTable.Selector];
}

void VarDrive_SetScaleValue(int role, Currency value)
{
    if (!VarDrive_IsScalingDependency(role))
        return;
    ScaleTable.Selector = static_cast<std::uint8_t>(normalizedSelector(ScaleTable.Selector));
    ScaleTable.Values[role][ScaleTable.Selector] = value;
}

// Both ends belong to the range, and a range whose Minimum exceeds its Maximum matches no code.
bool VarDrive_ModelCodeInRange(const TInvNum &range, std::int32_t code)
{
    return range.Minimum <= code && code <= range.Maximum;
}

void VarDrive_InitDriveVariables()
{
    ApplicationReady = false;
    // The records in ParameterList and SignalList stay allocated, but with both counts at 0
    // Prm_Item and Osc_Item return nullptr for every number until the counts are raised again.
    ParameterCount = 0;
    SignalCount = 0;
    FlashCount = 0;
    DriveModelCount = 0;
    FlashFileNumber = 0;
    ControlMode = 0;
    SoftwareVersionIndex = 0;
    DriveModelCode = 1102;
    DriveModelIndex = 0;
    DriveAddress = 1;
    for (auto &line : ProjectInfoLines)
        line.LINE.clear();
    for (auto &line : ProjectInfoLines2)
        line.LINE.clear();
    ProgramFolder = programFolder();
    TempFolder = VarDrive_PrivateTempFolder();
    OfflineWindowMode = false;
    TrendSampleRate = 10;
    Online = false;
    BusToken = 1;
    KeypadOpen = false;
    StatusLoopRunning = false;
    MonitorLoopRunning = false;
    TrenderActive = false;
    for (auto &r : RecentFiles)
        r.clear();
    for (auto &node : NetworkScanTable)
        node = STAT_REC{};
    NetworkScanAbort = false;
    NetworkScanned = false;
    WelcomePending = false;
    ViewMode = 0;
    FileInfoLineCount = 0;
    FileVectorControl = 0;
    CommandLineFile.clear();
    CommandLineFileExists = false;
    CurrentItemNumber = 0;
    ProjectFileName.clear();
    ProjectName.clear();
    UserName.clear();
    ValuesChanged = false;
    BusyCounter = 0;
    ReportExporting = false;

    AdvancedMode = false;
    Prg_L1A = Prg_L5 = Prg_L6 = Prg_L7 = Prg_L8 = Prg_L13 = false;
    Prg_L16 = Prg_L17 = Prg_L18 = Prg_L19 = Prg_L22 = Prg_L23 = Prg_L24 = Prg_L27 = false;
    Prg_L2 = Prg_L4 = Prg_L20 = Prg_L21 = Prg_L26 = Prg_L28 = true;
    Prg_NSC = 16;

    // The unassigned mark is -1, not 0, because the dependency tests compare with exactly that
    // value.
    DependencyIndexToItem.fill(-1);
    // A fresh table has all maxima at 0 and selector 1, so the first set is in use.
    ScaleTable = TScaleTable{};
    SignalGroupTable = {};
}

void VarDrive_InitFormatSettings()
{
    const QLocale locale = QLocale::system();
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    // The locale supplies strings but the number format holds single characters, so only the first
    // character counts; an empty string falls back to "." or ",".
    VarDrive_SetNumberSeparators(dec.isEmpty() ? QChar('.') : dec.at(0), grp.isEmpty() ? QChar(',') : grp.at(0));
}

void VarDrive_SetNumberSeparators(QChar decimal, QChar thousand)
{
    // This is a reference to the shared format, so the change reaches all code that uses it.
    KelNumberFormat &fmt = KelShared_NumberFormat();
    fmt.DecimalSeparator = decimal;
    fmt.ThousandSeparator = thousand;
    // With one character in both places a text like "1,234" could mean two different numbers. Both
    // are replaced, so two commas end up as "." and ",".
    if (fmt.DecimalSeparator == fmt.ThousandSeparator) {
        fmt.DecimalSeparator = '.';
        fmt.ThousandSeparator = ',';
    }
}
