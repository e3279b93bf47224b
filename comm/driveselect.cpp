/*
 * Keeps three sets of values in step: the items of the selection window, the project's indices and
 * numbers, and what the last scan read from the drive. A selection made by hand runs from
 * CtrlSel_BeginShow to CtrlSel_Accept or CtrlSel_Cancel. A selection from the drive starts with
 * CtrlSel_ScanDriveProcedure and is adopted either through the items or directly with
 * Default_SelectDrive. Adopting a change rebuilds the drive model, which discards edited values,
 * so the code compares old and new first.
 */
#include "comm/driveselect.h"

#include "comm/serialprobes.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/flashfile.h"
#include "model/modellookup.h"
#include "platform/fatal.h"
#include "platform/prompt.h"

namespace {

// Null for an index outside the count or the table, and for an empty slot, so callers test the
// result. The table keeps ownership of the row.
const FLASH_REC *versionRow(int index)
{
    if (index < 0 || index >= FlashCount || index >= static_cast<int>(SoftwareVersionTable.size()))
        return nullptr;
    return SoftwareVersionTable[static_cast<std::size_t>(index)].get();
}

const INVERTER_REC *modelRow(int item)
{
    if (item < 0 || item >= DriveModelCount || item >= static_cast<int>(DriveModelTable.size()))
        return nullptr;
    return DriveModelTable[static_cast<std::size_t>(item)].get();
}

// The row of the software-version table with the version number: the first
// (or the last) such row, -1 when none has it.
int findVersionRow(std::int32_t number, bool last)
{
    // With the numbers 10, 20, 20 in the table, a search for 20 gives row 1, or row 2 when the
    // last is wanted. Empty slots are passed over.
    int found = -1;
    for (int i = 0; i < FlashCount; ++i) {
        const FLASH_REC *row = versionRow(i);
        if (row && row->FlashNum == number) {
            found = i;
            if (!last)
                break;
        }
    }
    return found;
}

// Without a row the current FlashFileNumber is returned, so assigning the result leaves the
// version as it was.
std::uint16_t versionNumberOf(int index)
{
    const FLASH_REC *row = versionRow(index);
    return row ? static_cast<std::uint16_t>(row->FlashNum) : FlashFileNumber;
}

void itemsChanged()
{
    if (const auto &hook = CtrlSel_ItemsChangedHook())
        hook();
}

// The project's values go back to defaults here, so no edit is left to count as a change. Call it
// only after the new selection is in place.
void rebuildDriveModel()
{
    ValuesChanged = false;
    DriveSize_BuildDriveTables(1);
}

bool itemsAsSaved()
{
    const TDriveSelectionItems &items = DriveSelectionItems;
    return items.VersionItem == items.SavedVersionItem && items.ModelItem == items.SavedModelItem;
}

void saveItems()
{
    DriveSelectionItems.SavedVersionItem = DriveSelectionItems.VersionItem;
    DriveSelectionItems.SavedModelItem = DriveSelectionItems.ModelItem;
}

} // namespace

std::function<void()> &CtrlSel_ItemsChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

TCtrlSelMainWindowHooks &CtrlSel_MainWindowHooks()
{
    static TCtrlSelMainWindowHooks hooks;
    return hooks;
}

QStringList CtrlSel_SoftwareVersionTexts()
{
    if (FlashCount <= 0)
        Fatal_Stop(QStringLiteral("No Software Version Available!"), TPromptKind::Warning);
    QStringList texts;
    for (int i = 0; i < FlashCount; ++i) {
        const FLASH_REC *row = versionRow(i);
        // A missing row still adds an empty text: list positions must stay equal to table indices.
        texts << (row ? row->FlashStr : QString());
    }
    return texts;
}

QStringList CtrlSel_ModelTexts()
{
    if (DriveModelCount <= 0)
        Fatal_Stop(QStringLiteral("No QD70 Models Available!"), TPromptKind::Warning);
    QStringList texts;
    for (int i = 0; i < DriveModelCount; ++i) {
        const INVERTER_REC *row = modelRow(i);
        texts << (row ? row->InvStr : QString());
    }
    return texts;
}

void CtrlSel_BeginShow()
{
    // Set at the start so that the selection counts as cancelled until CtrlSel_Accept gets
    // through.
    DriveSelectionCancelled = true;
    DriveSelectionItems.VersionItem = SoftwareVersionIndex;
    DriveSelectionItems.ModelItem = DriveModelIndex;
    saveItems();
    // Done after saving, so that the forced row counts as a change: a project on row 3 has 3 saved
    // and 0 chosen, and Accept asks its question.
    if (Prg_L1A)
        DriveSelectionItems.VersionItem = 0;
    itemsChanged();
}

bool CtrlSel_Accept()
{
    if (!itemsAsSaved()) {
        // When both version and model changed, only the version question is asked.
        const QString question = DriveSelectionItems.VersionItem != DriveSelectionItems.SavedVersionItem
            ? QStringLiteral("The QD70 software has been changed, the program will now setup the software to work "
                             "with the selected firmware.\r\rProceed?")
            : QStringLiteral("The QD70 model has been changed, the program will now setup the software to work with "
                             "the selected model.\r\rProceed?");
        if (Prompt_Ask(TPromptKind::Warning, question, TPromptButtons::YesNo) != TPromptAnswer::Yes)
            return false; // the window stays open, nothing adopted
    }
    // Only an adopted selection counts as accepted: a "No" above followed by
    // closing the window leaves the selection cancelled.
    DriveSelectionCancelled = false;
    CtrlSel_UpdateControlTableAndDefaults();
    return true;
}

void CtrlSel_Cancel()
{
    DriveSelectionCancelled = true;
    DriveSelectionItems.VersionItem = DriveSelectionItems.SavedVersionItem;
    DriveSelectionItems.ModelItem = DriveSelectionItems.SavedModelItem;
    SoftwareVersionIndex = DriveSelectionItems.SavedVersionItem;
    DriveModelIndex = DriveSelectionItems.SavedModelItem;
    itemsChanged();
}

bool CtrlSel_ScanDriveProcedure(int mode)
{
    ConnectedSoftwareVersion = -1;
    ConnectedModelCode = -1;
    // -1 stands for "not read" and is what the test after the scan looks for.
    int version = -1;
    int modelCode = -1;
    Serial_ShowScanResults(version, modelCode);
    // Both results are stored before the test, so after a failed scan one of them may hold a real
    // value.
    ConnectedSoftwareVersion = version;
    ConnectedModelCode = modelCode;
    if (version < 0 || modelCode < 0)
        return false;

    int versionRowIndex = 0;
    if (Prg_L1A) {
        // The standard software, whatever the drive reports.
        ConnectedSoftwareVersion = 0;
        DriveSelectionItems.VersionItem = 0;
        itemsChanged();
    } else {
        // Takes the first row with the number, whereas CtrlSel_AdoptConnectedDrive takes the last;
        // with duplicates the two rows differ.
        versionRowIndex = findVersionRow(ConnectedSoftwareVersion, false);
        if (versionRowIndex < 0) {
            Prompt_Warning(QStringLiteral("Software Version not supported by program."));
            return false;
        }
    }
    // Stored in both modes and before the model is looked up, so it changes even when the model
    // then proves unknown.
    FileVersionIndex = versionRowIndex;

    // The lookup counts from 1 and gives 0 for "not found"; a result of 5 is therefore item 4.
    const int modelIndex = Default_GetModelIndex(ConnectedModelCode, 0);
    if (modelIndex == 0) {
        Prompt_Warning(QStringLiteral("QD70 type not supported by program."));
        return false;
    }
    if (mode == 0) {
        // Both lists follow the drive only when both were found, so a failed
        // scan leaves the window's selection as it was.
        DriveSelectionItems.VersionItem = versionRowIndex;
        DriveSelectionItems.ModelItem = modelIndex - 1;
        itemsChanged();
    } else {
        FileModelIndex = static_cast<std::uint16_t>(modelIndex - 1);
    }
    return true;
}

// Compares the items with the saved ones to tell whether anything changed, so the saved pair must
// hold the running selection on entry.
void CtrlSel_UpdateControlTableAndDefaults()
{
    DriveModelIndex = DriveSelectionItems.ModelItem;
    SoftwareVersionIndex = DriveSelectionItems.VersionItem;
    // Unchanged selection: the version number is refreshed, but there is no rebuild and the
    // project's values survive.
    if (itemsAsSaved()) {
        FlashFileNumber = versionNumberOf(SoftwareVersionIndex);
        return;
    }
    // An item without a row keeps the previous model code.
    if (const INVERTER_REC *model = modelRow(DriveModelIndex))
        DriveModelCode = model->InvNum.Maximum;
    FlashFileNumber = versionNumberOf(SoftwareVersionIndex);
    rebuildDriveModel();

    // Rows up to and including LastFlashIndex need no file: with 4 as the last, row 4 returns here
    // and row 5 goes on to load one.
    if (SoftwareVersionIndex <= LastFlashIndex)
        return;
    // A version without built-in definitions: its definition file completes the model.
    const QString file = VarDrive_ProgramFileForRead(FileDrive_FlashFileName(FlashFileNumber));
    if (FileDrive_LoadFlashFile(file, ParameterList, 1))
        return;
    Prompt_Warning(QStringLiteral("NOT POSSIBLE TO ACTIVATE SELECTED FLASH FILE!"));
    // The model was already rebuilt for the refused version, so falling back to row 1 takes a
    // second rebuild.
    DriveSelectionItems.VersionItem = 1;
    SoftwareVersionIndex = 1;
    FlashFileNumber = versionNumberOf(SoftwareVersionIndex);
    rebuildDriveModel();
    itemsChanged();
}

// Needs a successful mode-1 scan beforehand, since mode 0 does not set FileModelIndex.
void CtrlSel_TransferScanDataToTable()
{
    // The drive is compared with the selection the program runs with. The
    // window's lists follow it only while the window is shown; compared with
    // them, a drive of the project's own model and version looked like a
    // change, and the rebuild reset the project to the defaults.
    DriveSelectionItems.VersionItem = SoftwareVersionIndex;
    DriveSelectionItems.ModelItem = DriveModelIndex;
    // Must come before the scanned rows are put in: saved afterwards, both pairs would be equal
    // and no drive would ever count as a change. With 2/3 running, a drive at 2/3 keeps the values
    // and one at 2/5 causes a rebuild.
    saveItems();
    DriveSelectionItems.ModelItem = FileModelIndex;
    DriveSelectionItems.VersionItem = FileVersionIndex;
    itemsChanged();
    CtrlSel_UpdateControlTableAndDefaults();
}

bool CtrlSel_ScanConnectedDrive()
{
    if (CtrlSel_ScanDriveProcedure(1))
        return true;
    Prompt_Information(QStringLiteral("Unable to communicate with the QD70."));
    return false;
}

// Works from ConnectedSoftwareVersion and ConnectedModelCode and looks both up again, without
// using the File indices or the items. Nothing is adopted until both lookups have succeeded.
bool CtrlSel_AdoptConnectedDrive()
{
    if (Prg_L1A)
        ConnectedSoftwareVersion = 0;
    const int row = findVersionRow(ConnectedSoftwareVersion, true);
    if (row < 0) {
        Prompt_Warning(QStringLiteral("Software Version not supported by program."));
        return false;
    }
    const int modelIndex = Default_GetModelIndex(ConnectedModelCode, 0);
    if (modelIndex == 0) {
        Prompt_Warning(QStringLiteral("QD70 model not supported by program."));
        return false;
    }
    Default_SelectDrive(row, static_cast<std::uint16_t>(ConnectedSoftwareVersion), modelIndex - 1, ConnectedModelCode);
    rebuildDriveModel();
    return true;
}

bool CtrlSel_ScanAndAdoptConnectedDrive(bool *adopted)
{
    // Cleared before anything can fail, so the caller gets a defined value on every return.
    if (adopted)
        *adopted = false;
    if (!CtrlSel_ScanConnectedDrive())
        return false;
    const bool otherVersion = ConnectedSoftwareVersion != FlashFileNumber;
    // A project without a model code (0 or less) does not count as different, so with an equal
    // version the drive is not adopted.
    const bool otherModel = ConnectedModelCode != DriveModelCode && DriveModelCode > 0;
    if (!otherVersion && !otherModel)
        return true;
    if (!CtrlSel_AdoptConnectedDrive())
        return false;
    if (adopted)
        *adopted = true;
    return true;
}
