/*
 * Reads the drive's parameters into the project, writes them back, compares the two and restores
 * the defaults. Reading, writing and comparing share one order: go online, settle the drive
 * address, scan the drive, resolve differences of version and model, and only then transfer. A
 * refusal on the way ends the command before anything is transferred. Values from the drive arrive
 * in the drive column; a read then copies them to the working column, whereas a comparison leaves
 * the working column alone so that the two can be shown side by side.
 */
#include "app/drivecommands.h"

#include "app/connection.h"
#include "app/ctrlsel.h"
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/project.h"
#include "comm/driveselect.h"
#include "comm/netwtree.h"
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modelinfo.h"
#include "model/valueaccess.h"
#include "platform/prompt.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// Versions above this number are not ones the program can write to.
constexpr std::int32_t HighestSoftwareVersion = 130;

// Ends with breaks because the callers append their own second paragraph.
const QString VersionMismatch =
    QStringLiteral("Software Version does not match active Software Version selected in program.\r\r");

// The outcome is not returned; the comparison reads DriveSelectionCancelled after this call.
void showSelectionDialog()
{
    if (DriveCommands_ShowSelection())
        DriveCommands_ShowSelection()();
    else if (CtrlMeth != nullptr)
        CtrlMeth->exec();
}

void showParameterPage()
{
    if (MainForm != nullptr)
        MainForm->ShowParameterScreen();
}

// The silent "go online" of the write: the stored settings, the channel opened.
void openChannelSilently()
{
    // Without the set-up object nothing is opened, and goOnline then finds the program still
    // offline and shows its message.
    if (SerialSetup == nullptr)
        return;
    SerialSetup->FormShow();
    SerialSetup->open_communications();
}

// Goes online when offline: the set-up command, or silently with the stored
// settings. Still offline: the message, false.
bool goOnline(bool silently, const QString &offlineText)
{
    if (!Online) {
        if (silently)
            openChannelSilently();
        else
            Menu2_SerialSetup1Click();
    }
    // Tested again because neither way of connecting returns a result.
    if (!Online)
        Prompt_Information(offlineText);
    return Online;
}

// No, Abort and any other answer all count as a refusal.
bool yes(TPromptKind kind, const QString &text, TPromptButtons buttons)
{
    return Prompt_Ask(kind, text, buttons) == TPromptAnswer::Yes;
}

} // namespace

std::function<void()> &DriveCommands_ShowSelection()
{
    // Empty until somebody sets it, in which case showSelectionDialog uses it in place of the
    // program's window.
    static std::function<void()> show;
    return show;
}

TWriteVersionDecision DriveCommands_WriteVersionDecision(bool standardSoftware, std::int32_t connected,
                                                         std::int32_t selected)
{
    // With standard software the selected version plays no part: a connected 129 proceeds and 130
    // is refused.
    if (standardSoftware)
        return connected >= HighestSoftwareVersion ? TWriteVersionDecision::Refuse : TWriteVersionDecision::Proceed;
    // Comes before the range test, so equal versions proceed even above the limit, for example 135
    // with 135. A selected version of 0 switches the check off.
    if (connected == selected || selected == 0)
        return TWriteVersionDecision::Proceed;
    if (connected < 0 || connected > HighestSoftwareVersion)
        return TWriteVersionDecision::Refuse;
    // With 120 selected, a connected 125 asks, 131 has been refused above, and 110 is refused
    // below: an older drive cannot be written to, not even on request.
    if (connected > selected)
        return TWriteVersionDecision::Ask;
    return TWriteVersionDecision::Refuse;
}

// Milder than the write decision, since a comparison changes nothing in the drive: with 120
// selected, 125 asks and 110 only warns, while 131 or a negative version is unsupported. A
// selected version of 0 has no special meaning here.
TCompareVersionDecision DriveCommands_CompareVersionDecision(bool standardSoftware, std::int32_t connected,
                                                            std::int32_t selected)
{
    if (standardSoftware || connected == selected)
        return TCompareVersionDecision::Proceed;
    if (connected < 0 || connected > HighestSoftwareVersion)
        return TCompareVersionDecision::Unsupported;
    if (connected > selected)
        return TCompareVersionDecision::AskNewer;
    return TCompareVersionDecision::WarnOlder;
}

void DriveCommands_Install()
{
    QHash<QString, std::function<void()>> &commands = MainForm_Commands();
    commands.insert(QStringLiteral("ReadFromDriveClick"), &Menu2_ReadSettingsFromDrive);
    commands.insert(QStringLiteral("WriteToDriveClick"), &Menu2_WriteSettingsToDrive);
    commands.insert(QStringLiteral("CompareClick"), &Menu2_CompareToDrive);
    commands.insert(QStringLiteral("CompareFileClick"), &Menu2_CompareFileToDrive);
    commands.insert(QStringLiteral("RestoreDefaultClick"), &Menu2_RestoreDefault);
    // The commands are registered even without a main window; the shortcuts need one as their
    // parent.
    if (MainForm == nullptr)
        return;
    const std::pair<QKeySequence, const char *> keys[] = {
        {QKeySequence(Qt::Key_F5), "ReadFromDriveClick"},
        {QKeySequence(Qt::Key_F6), "WriteToDriveClick"},
        {QKeySequence(Qt::ALT | Qt::Key_C), "CompareClick"},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), "CompareFileClick"},
    };
    for (const auto &[key, command] : keys) {
        auto *shortcut = new QShortcut(key, MainForm);
        shortcut->setObjectName(QString::fromLatin1(command) + QStringLiteral("Shortcut"));
        // The lambda outlives the loop, so it captures its own copy of the name.
        const QString name = QString::fromLatin1(command);
        QObject::connect(shortcut, &QShortcut::activated, MainForm, [name] {
            if (MainForm != nullptr)
                MainForm->RunCommand(name);
        });
    }
}

bool Menu2_ChooseNode()
{
    if (!SerialSetup_IsMultiDrop()) {
        // Takes the address from the set-up controls and forces it into the valid range: 0 becomes
        // 1, and anything above the network's maximum becomes that maximum. Without the set-up
        // object DriveAddress stays as it was.
        if (SerialSetup != nullptr)
            DriveAddress = std::uint16_t(std::clamp(SerialSetup->ControlsToSettings().Address, 1,
                                                    int(MAX_INVERTER_NETWORK)));
        return true;
    }
    Menu2_OfferNetworkScan();
    // The user may have declined the scan just offered, and without one there are no nodes to pick
    // from.
    if (!NetworkScanned)
        return false;
    NetworkPickMode = true;
    // A negative result means no node was picked; DriveAddress then keeps its former value.
    if (NetwTree_SelectNetworkNode() < 0)
        return false;
    DriveAddress = std::uint16_t(PickedNodeAddress);
    return true;
}

void Menu2_ReadSettingsFromDrive()
{
    TBusyScope busy;
    // The read replaces the working values: unsaved edits are offered for saving first.
    if (!Project_AskSaveChanges())
        return;
    if (!goOnline(false, QStringLiteral(
                             "You are currently offline, please go online to read all parameters from the QD70."))
        || !Menu2_ChooseNode())
        return;
    // Scans, reports a failed read, and adopts another version or model.
    bool adopted = false;
    if (!CtrlSel_ScanAndAdoptConnectedDrive(&adopted))
        return;
    // Once adopted, the project holds the defaults of the drive's model, whatever the read then does.
    if (!Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE, adopted)) {
        Menu2_UpdateStatusBar();
        return;
    }
    // Done only after a complete read, so a broken one does not mix drive values into the working
    // column. The pump units follow, as they work on the values just copied.
    Transmit_CopyValuesToControlMode();
    MainForm_UpdatePumpUnits();
    // Online is tested once more because the connection may have been lost during the read.
    if (Online && ParameterOverview != nullptr) {
        TParameterOverview *overview = ParameterOverview;
        overview->Clear_drive_setting_overview();
        ViewMode = OVERVIEW_PROGRAM;
        overview->Update_Parameter_Table(overview->SelectedNodeIndex(), 1, false, ViewMode);
        // An empty tree has no first item, and the pointer is then null.
        if (QTreeWidgetItem *root = overview->ParameterGroupTree->topLevelItem(0)) {
            overview->ParameterGroupTree->setCurrentItem(root);
            root->setExpanded(true);
        }
        // Selecting an item from code does not count as a click, so the click handler is called
        // directly.
        overview->ParameterGroupTreeClick();
        if (Prg_L7)
            showParameterPage();
    }
    Menu2_UpdateStatusBar();
}

// Returns true only when the transfer succeeded. The version is settled before the model because a
// refused version makes the model question pointless.
bool Menu2_WriteAllSettingsToDrive()
{
    if (!yes(TPromptKind::Confirmation, QStringLiteral("Overwrite QD70 settings?"), TPromptButtons::YesAbort))
        return false;
    if (!CtrlSel_ScanConnectedDrive())
        return false;
    switch (DriveCommands_WriteVersionDecision(Prg_L1A, ConnectedSoftwareVersion, FlashFileNumber)) {
    case TWriteVersionDecision::Proceed:
        break;
    case TWriteVersionDecision::Refuse:
        Prompt_Information(VersionMismatch
                           + QStringLiteral("To download parameters to the QD70 the Software Version has to match."));
        return false;
    case TWriteVersionDecision::Ask:
        if (!yes(TPromptKind::Warning, VersionMismatch + QStringLiteral("Proceed anyway?"), TPromptButtons::YesNo)) {
            // The write ends even if a matching version is picked in the window; the user has to
            // start it again.
            showSelectionDialog();
            Menu2_UpdateStatusBar();
            return false;
        }
        break;
    }
    int kind = tkAllParameters;
    // A model code of 0 or less means there is nothing to compare with, and the full set is sent.
    // With a real mismatch both questions must be answered Yes, and the set is then reduced.
    if (ConnectedModelCode != DriveModelCode && DriveModelCode > 0) {
        if (!yes(TPromptKind::Confirmation,
                 QStringLiteral("QD70 model does not match QD70 model selected in this program.\r\rTransmit model "
                                "independent parameters only? \r\r"),
                 TPromptButtons::YesAbort))
            return false;
        if (!yes(TPromptKind::Warning,
                 QStringLiteral("Please take into account that some parameters are QD70 size dependent (e.g. motor "
                                "settings).\rOnce the QD70 has been programmed, download and save the settings to "
                                "disk.\r\rContinue?"),
                 TPromptButtons::YesAbort))
            return false;
        // Both kinds leave something out; which one is used depends on whether the two models are
        // compatible.
        kind = VarDrive_ModelsCompatible() ? tkWithoutKvaVoltage : tkWithoutKvaTotal;
    }
    // The result is kept and not acted on at once, so the table and the status bar are refreshed
    // after a failed write too.
    const bool written = Transmit_TransmitAllParameters(ParameterList, ControlMode, kind);
    // The drive column now holds what the drive has after the write; a
    // comparison on show shows that.
    if (ParameterOverview != nullptr)
        ParameterOverview->Update_Parameter_Table(ParameterOverview->SelectedNodeIndex(), 1, false, ViewMode);
    Menu2_UpdateStatusBar();
    return written;
}

void Menu2_WriteSettingsToDrive()
{
    TBusyScope busy;
    // Connects with the stored settings and without the set-up window, unlike reading and
    // comparing.
    if (!goOnline(true, QStringLiteral(
                            "You are currently offline, please go online to write the parameters to the QD70."))
        || !Menu2_ChooseNode())
        return;
    MainForm_UpdatePumpUnits();
    Menu2_WriteAllSettingsToDrive();
}

bool Menu2_CompareSettingsWithDrive()
{
    TBusyScope busy;
    // Set before anything can fail, so the view stays in comparison mode even if the drive is not
    // read.
    ViewMode = OVERVIEW_COMPARE;
    // Wrapped in a lambda so that each early return still reaches the status bar update below.
    const auto run = [] {
        if (!CtrlSel_ScanConnectedDrive())
            return false;
        switch (DriveCommands_CompareVersionDecision(Prg_L1A, ConnectedSoftwareVersion, FlashFileNumber)) {
        case TCompareVersionDecision::Proceed:
            break;
        case TCompareVersionDecision::Unsupported:
            Prompt_Warning(QStringLiteral("Software Version does not match Software Version selected in Program. "
                                          "Please use QD70 setup to change Software Version."));
            return false;
        case TCompareVersionDecision::AskNewer:
            if (!yes(TPromptKind::Warning,
                     QStringLiteral("Software Version does not match Software Version selected in Program! Proceed "
                                    "anyway?"),
                     TPromptButtons::YesNo)) {
                showSelectionDialog();
                Menu2_UpdateStatusBar();
                // Unless the window was cancelled, the comparison goes on with the new selection,
                // and the version is not checked a second time.
                if (DriveSelectionCancelled)
                    return false;
            }
            break;
        case TCompareVersionDecision::WarnOlder:
            Prompt_Warning(QStringLiteral("Software Version does not match Software Version selected in program. "
                                          "Please use QD70 setup to change Software Version."));
            showSelectionDialog();
            Menu2_UpdateStatusBar();
            if (DriveSelectionCancelled)
                return false;
            break;
        }
        // Placed after the version handling because the selection window may have changed the
        // model that is compared here.
        if (ConnectedModelCode != DriveModelCode && DriveModelCode > 0
            && !yes(TPromptKind::Confirmation,
                    QStringLiteral("The QD70 model connected does not match the model selected in program. Proceed?"),
                    TPromptButtons::YesAbort))
            return false;
        return Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE);
    };
    const bool read = run();
    Menu2_UpdateStatusBar();
    return read;
}

void Menu2_CompareToDrive()
{
    // The conditions run from left to right and stop at the first failure, so no node is asked for
    // while offline and nothing is read without an address.
    if (!goOnline(false, QStringLiteral("You are currently offline, please go online to compare QD70 parameters."))
        || !Menu2_ChooseNode() || !Menu2_CompareSettingsWithDrive())
        return;
    MainForm_UpdatePumpUnits();
    showParameterPage();
    if (ParameterOverview != nullptr) {
        ParameterOverview->Show_drive_setting_overview();
        ParameterOverview->Update_Parameter_Table(ParameterOverview->SelectedNodeIndex(), 1, true, ViewMode);
    }
}

void Menu2_CompareFileToDrive()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open QD70 File");
    request.Filter = QStringLiteral("QD70 Program Files (*.QD70Proj)|*.QD70Proj|");
    request.InitialFolder = LoadDriveFileInitialDir;
    // Without an installed dialog the name is empty, which is treated like a cancelled choice. The
    // save question comes later, so cancelling here does not bother the user with it.
    const QString fileName = Project_OpenDialog() ? Project_OpenDialog()(request) : QString();
    if (fileName.isEmpty()) {
        Menu2_UpdateStatusBar();
        return;
    }
    // The file's values replace the working values: unsaved edits are offered for saving first.
    if (!Project_AskSaveChanges()) {
        Menu2_UpdateStatusBar();
        return;
    }
    if (!Project_TakeOverFileForComparison(fileName)) {
        Menu2_UpdateStatusBar();
        return;
    }
    Menu2_UpdateStatusBar();
    // Only a file that was really taken over enters the recent list. It remains the project even
    // if the comparison that follows is called off.
    Project_AddRecentDocument(fileName);
    Menu2_CompareToDrive();
}

void Menu2_RestoreDefault()
{
    if (!yes(TPromptKind::Confirmation,
             QStringLiteral("Restore program parameters to factory default values, are you sure?"),
             TPromptButtons::YesNo))
        return;
    // Unsaved edits are dropped without an offer to save them: the confirmation above is the only
    // question before the defaults replace the values.
    ValuesChanged = false;
    DriveSize_BuildDriveTables(1);
    MainForm_UpdatePumpUnits(); // the pump pressures in the scale of the unit selection
    // The download is offered only while connected. It goes through the ordinary write command,
    // with its own confirmation and its version and model checks.
    if (Online
        && yes(TPromptKind::Confirmation, QStringLiteral("Would you like to download default parameters to the QD70?"),
               TPromptButtons::YesNo))
        Menu2_WriteSettingsToDrive();
}
