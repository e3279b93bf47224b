/*
 * Answers small questions about the drive in use from fixed tables and code ranges. Nothing is
 * cached: the compatibility test, the frequency class and the temporary path read the program-wide
 * state (DriveModelCode, ConnectedModelCode, Prg_L24, TempFolder) at the moment of the call, so
 * their answers follow a change of drive at once. The lookups report a miss by a value, "<->" for
 * a group title and 0 for a voltage class, and callers must allow for it.
 */
#include "model/modelinfo.h"

#include "model/appstate.h"
#include "platform/prompt.h"

#include <QDir>

const std::array<TExternalDocument, 3> ExternalDocuments{{
    {QStringLiteral("Brochure (PDF)"), QStringLiteral("QD70BR.PDF")},
    {QStringLiteral("Start-up and Installation Manual (PDF)"), QStringLiteral("QD70SI.PDF")},
    {QStringLiteral("Instruction Manual (PDF)"), QStringLiteral("QD70IM.PDF")},
}};

const std::array<QString, 26> SearchWords{
    QStringLiteral("%"),         QStringLiteral("Acceleration"), QStringLiteral("Pulsehold"),
    QStringLiteral("Bias"),      QStringLiteral("Control"),      QStringLiteral("Deceleration"),
    QStringLiteral("Detection"), QStringLiteral("Display"),      QStringLiteral("Fault"),
    QStringLiteral("Frequency"), QStringLiteral("Gain"),         QStringLiteral("Hz"),
    QStringLiteral("Input"),     QStringLiteral("Language"),     QStringLiteral("Limit"),
    QStringLiteral("Mode"),      QStringLiteral("Motor"),        QStringLiteral("Offset"),
    QStringLiteral("Output"),    QStringLiteral("PID"),          QStringLiteral("Preset"),
    QStringLiteral("Reference"), QStringLiteral("Run"),          QStringLiteral("Torque"),
    QStringLiteral("Trip"),      QStringLiteral("V/f"),
};

namespace {
struct GroupTitle
{
    const char *Key;
    const char *Title;
};

// The keys are matched as a whole, so a further sub-group needs a row of its own: "b2" does not
// fall back to the title of "b1".
constexpr GroupTitle GroupTitles[] = {
    {"a1", "00:Basic"},
    {"b1", "01:V/F Control"},
    {"c1", "02:IM Motor"},
    {"d1", "03:External Digital Input and Output"},
    {"e1", "04:External Analog Input and Output"},
    {"f1", "05:Multi-Speed"},
    {"g1", "06:Automatic Operation"},
    {"h1", "07:Start/Stop"},
    {"i1", "08:Protection"},
    {"j1", "09:Communication"},
    {"k1", "10:PID"},
    {"l1", "11:Auxiliary"},
    {"m1", "12:Monitoring"},
    {"n1", "13:Maintenance"},
    {"o1", "14:Pump Application"},
    {"p1", "15:PLC Monitoring"},
    {"q1", "16:LCM Function"},
    {"r1", "17:Automatic Tuning"},
    {"s1", "18:Slip Compensation"},
    {"t1", "19:Wobble Frequency"},
    {"u1", "20:Speed Control"},
    {"v1", "21:Torque And Position Control"},
    {"w1", "22:IPM Motor"},
};
} // namespace

void VarDrive_GetGroupTitle(const QString &groupKey, QString &text)
{
    // Letter case is ignored, so "B1" finds the row "b1" and gives "01:V/F Control".
    for (const GroupTitle &row : GroupTitles) {
        if (groupKey.compare(QLatin1String(row.Key), Qt::CaseInsensitive) == 0) {
            text = QString::fromLatin1(row.Title);
            return;
        }
    }
    text = QStringLiteral("<->");
}

int VarDrive_GetModelVoltageClass(std::int32_t modelCode)
{
    // These four-digit codes lie outside the ranges tested below and have to be named one by one.
    // Examples: 1202 and 203 give 1, 402 gives 2, while 204 and 1203 match nothing and give 0.
    switch (modelCode) {
    case 1102:
    case 1105:
    case 1202:
    case 1205:
        return 1;
    default:
        break;
    }
    if (modelCode >= 101 && modelCode <= 203)
        return 1;
    if (modelCode >= 401 && modelCode <= 403)
        return 2;
    return 0;
}

bool VarDrive_ModelsCompatible()
{
    // Class 0 must be ruled out first: two unknown codes both give 0 and would otherwise count as
    // compatible.
    const int projectClass = VarDrive_GetModelVoltageClass(DriveModelCode);
    return projectClass != 0 && projectClass == VarDrive_GetModelVoltageClass(ConnectedModelCode);
}

int VarDrive_FrequencyClassIndex()
{
    return Prg_L24 ? 0 : 1;
}

void VarDrive_GetTempPath(QString &text)
{
    // The program's own folder, not the shared /tmp: files of fixed names
    // (report exports, chart pictures) go there, and in a folder every user
    // may write to another user could put a link of that name first.
    text = QDir::toNativeSeparators(TempFolder.isEmpty() ? QDir::tempPath() : TempFolder);
    // The path already has native separators here, so the test recognises an existing trailing one
    // and does not double it.
    if (!text.endsWith(QDir::separator()))
        text += QDir::separator();
    text.truncate(255);
}

bool VarDrive_CheckFileError(bool flag)
{
    if (flag)
        Prompt_Warning(QStringLiteral("FILE ERROR!"));
    return flag;
}
