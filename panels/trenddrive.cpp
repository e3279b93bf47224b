/*
 * Compares the model and software version of a trend file with the selected drive and switches the
 * program to the file's drive when they differ. Both are looked up before anything of the drive is
 * touched, and unsaved changes are offered for saving. Then the drive is selected, the base values
 * and tables are rebuilt, and the file's signals are resolved last, since they depend on the new
 * tables.
 */
#include "panels/trendreader.h"

#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/flashfile.h"
#include "model/modellookup.h"
#include "model/sharedfile.h"
#include "panels/trendhost.h"
#include "platform/prompt.h"

// ---- Drive check ---------------------------------------------------------------------------------

namespace {

void refreshDriveTables()
{
    ValuesChanged = false;
    DriveSize_BuildDriveTables(1);
    Oscil_Host().FillSignalLists();
}

// The file's [INFO] lines become the project information, all of it.
void takeProjectInformation()
{
    // A file without project information leaves the present lines alone.
    if (!TrendFileHasInfo)
        return;
    // All lines are emptied first, so a file with 3 lines leaves nothing of a longer earlier text
    // behind.
    for (INFO_REC &line : ProjectInfoLines)
        line.LINE.clear();
    for (int i = 0; i < TrendFileInfoLines.size() && i < PROJECT_INFO_LINES; ++i)
        ProjectInfoLines[static_cast<std::size_t>(i)].LINE = TrendFileInfoLines[i];
    FileInfoLineCount = static_cast<std::int32_t>(std::min<qsizetype>(TrendFileInfoLines.size(), PROJECT_INFO_LINES));
}

} // namespace

std::function<bool()> &Oscil_ProjectSaver()
{
    // Empty until a saver is assigned; without one, answering Yes to the save question counts as
    // not saved and ends the check.
    static std::function<bool()> saver;
    return saver;
}

bool Oscil_CheckTrendFileDrive(bool showMessages)
{
    TTrendHost &host = Oscil_Host();
    // The labels are reset before any test, so they are cleared even when the file is refused.
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        host.SetValueLabel(n, QString::number(n) + QLatin1Char(':'));
        host.SetScaleLabel(n, QStringLiteral("-"));
    }
    if (FileModelCode == DriveModelCode && FileSoftwareVersion == FlashFileNumber) {
        takeProjectInformation();
        return true;
    }
    int versionIndex = -1;
    for (int i = 0; i < FlashCount; ++i) {
        // Table entries can be empty, so each is tested before its version is read.
        const auto &row = SoftwareVersionTable[static_cast<std::size_t>(i)];
        if (row && row->FlashNum == FileSoftwareVersion) {
            versionIndex = i;
            break;
        }
    }
    if (versionIndex < 0) {
        if (showMessages)
            Prompt_Warning(QStringLiteral("Software Version not supported by program."));
        return false;
    }
    const int modelIndex = Default_GetModelIndex(FileModelCode, 0);
    // The model index counts from 1 and 0 means unknown, which is why the selection below gets
    // modelIndex - 1.
    if (modelIndex == 0) {
        if (showMessages)
            Prompt_Warning(QStringLiteral("QD70 type not supported by program."));
        return false;
    }
    // The rebuild returns every working value to its default: unsaved project
    // changes are offered for saving first, as opening a project does.
    if (ValuesChanged) {
        const TPromptAnswer answer = Prompt_Ask(TPromptKind::Confirmation,
                                                QStringLiteral("Save QD70 active parameter settings?"),
                                                TPromptButtons::YesNoCancel);
        // No goes on without saving, and the changes are lost in the rebuild.
        if (answer == TPromptAnswer::Cancel || answer == TPromptAnswer::Abort)
            return false;
        if (answer == TPromptAnswer::Yes && !(Oscil_ProjectSaver() && Oscil_ProjectSaver()()))
            return false; // not saved: the project stays as it is
    }

    Default_SelectDrive(versionIndex, FileSoftwareVersion, modelIndex - 1, FileModelCode);
    TrendSignalListVersion = versionIndex;
    Transmit_InitOfflineBaseValues();
    refreshDriveTables();

    bool ok = true;
    // Versions beyond LastFlashIndex take their parameter list from a flash file. The signal lists
    // were filled before that load, so they are filled again after it.
    if (versionIndex > LastFlashIndex) {
        if (FileDrive_LoadFlashFile(VarDrive_ProgramFileForRead(FileDrive_FlashFileName(FlashFileNumber)),
                                    ParameterList, 1)) {
            host.FillSignalLists();
        } else {
            Prompt_Warning(QStringLiteral("Unable to activate selected flash file."));
            refreshDriveTables();
            ok = false;
        }
    }
    // The signal numbers of the new tables.
    Oscil_ResolveFileSignals();
    // After a failed flash file the signals are still resolved, but the project information stays
    // as it was.
    if (ok)
        takeProjectInformation();
    return ok;
}

