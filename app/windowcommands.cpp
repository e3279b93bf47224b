/*
 * Runs the main window's commands that open dialogs and live windows or exchange data with a
 * drive. WindowCommands_Install enters the handlers in the command table, and its shortcuts reach
 * them through RunCommand. The handlers branch on Online, and those that need a particular node
 * ask for it before going on. Dialog results come back through program-wide variables such as
 * ResetCodeChosen and DriveSelectionCancelled, so they are read after the dialog has returned.
 * "Go!" turns an entry's text into a target and an address, stores the address in DriveAddress and
 * then calls the same handlers.
 */
#include "app/windowcommands.h"

#include "app/backstage.h"
#include "app/connection.h"
#include "app/ctrlsel.h"
#include "app/drivecommands.h"
#include "app/initmode.h"
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/project.h"
#include "app/winview3.h"
#include "comm/driveselect.h"
#include "comm/rangetransfer.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/valueaccess.h"
#include "panels/panelhooks.h"
#include "platform/prompt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

#include <array>
#include <utility>

namespace {

const QString OfflineQuestion = QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?");

void show(const std::function<void()> &dialog)
{
    // Calling an empty std::function throws, so a dialog that is not connected is skipped. The
    // caller then sees its result variable unchanged.
    if (dialog)
        dialog();
}

void showSelection()
{
    // A connected ShowSelection takes precedence over CtrlMeth. Callers read the outcome as soon
    // as this returns, so a replacement has to finish its work before returning, as exec() does.
    if (WindowCommands_Dialogs().ShowSelection)
        WindowCommands_Dialogs().ShowSelection();
    else if (CtrlMeth != nullptr)
        CtrlMeth->exec();
}

// The grid shows the selected tree group again in the current view.
void refreshGrid()
{
    if (ParameterOverview != nullptr)
        ParameterOverview->Update_Parameter_Table(ParameterOverview->SelectedNodeIndex(), 1, false, ViewMode);
}

// Shows the live window of a kind, or says it is not there.
void showLiveWindow(TLiveWindowKind kind)
{
    if (!LiveWindows_ShowModal(kind))
        Prompt_Information(QStringLiteral("The window \"%1\" is not available yet.").arg(LiveWindows_Name(kind)));
}

// One row drives both the enabling condition and the Alt shortcut of a live window. Command must
// equal the key its handler is inserted under in WindowCommands_Install, or the condition and
// shortcut would refer to a command without a handler.
struct TLiveCommand
{
    const char *Command;
    TLiveWindowKind Kind;
    Qt::Key Key;
};
// The array size is written out: a fifth row needs the 4 raised, and a size larger than the list
// would leave rows with a null Command.
constexpr std::array<TLiveCommand, 4> LiveCommands{{
    {"MonitorPanelClick", TLiveWindowKind::Monitor, Qt::Key_M},
    {"DiagnosticsClick", TLiveWindowKind::Diagnostics, Qt::Key_D},
    {"TrendRecorderClick", TLiveWindowKind::TrendRecorder, Qt::Key_T},
    {"dlbStat_KeypClick", TLiveWindowKind::Keypad, Qt::Key_K},
}};

// The text of the entry selected in the network bar's combo; empty when none is.
QString selectedNetworkEntry()
{
    if (MainForm == nullptr || MainForm->Network == nullptr)
        return {};
    const QComboBox *combo = MainForm->Network;
    // Text alone does not count as a selection: the combo's list must also have a current row.
    if (combo->currentText().isEmpty() || !combo->view()->currentIndex().isValid())
        return {};
    return combo->currentText();
}

// The shortcut belongs to MainForm, which must exist when this is called. An empty condition means
// the key always works. Otherwise the condition is evaluated at each key press, so a window
// registered later is taken into account without a new shortcut.
void addShortcut(Qt::Key key, const QString &command, std::function<bool()> enabled)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | key), MainForm);
    shortcut->setObjectName(command + QStringLiteral("Shortcut"));
    QObject::connect(shortcut, &QShortcut::activated, MainForm, [command, enabled = std::move(enabled)] {
        if (MainForm != nullptr && (!enabled || enabled()))
            MainForm->RunCommand(command);
    });
}

} // namespace

TWindowCommandDialogs &WindowCommands_Dialogs()
{
    // Created on the first call and kept for the whole run, so callers may assign to the returned
    // reference and the handlers see the change.
    static TWindowCommandDialogs dialogs;
    return dialogs;
}

// ---- Factory reset ------------------------------------------------------------------------------------

void Menu2_InitializeDriveClick()
{
    // The scope lasts until the function returns, so it covers the questions, the write and the
    // final read.
    TBusyScope busy;
    if (!Online) {
        // Going online ends the command here: the user has to start the reset again.
        // Menu2_BackupClick, by contrast, carries on once the connection stands.
        if (Prompt_Ask(TPromptKind::Confirmation, OfflineQuestion, TPromptButtons::YesNo) == TPromptAnswer::Yes)
            Menu2_SerialSetup1Click();
        return;
    }
    if (!Menu2_ChooseNode())
        return;
    // The dialog reports only through this variable. Without clearing it, a cancelled dialog would
    // leave the code of an earlier run, and that reset would be sent.
    ResetCodeChosen = RESET_CODE_NONE;
    show(WindowCommands_Dialogs().ShowFactoryReset);
    if (ResetCodeChosen == RESET_CODE_NONE)
        return;
    // Defaults loaded under a running motor change its speed and ramps at once.
    if (!Serial_CheckDriveStopped())
        return;
    // The stop check comes after the dialog, not before it, because the motor may be started while
    // the dialog is open.
    if (!Serial_WriteResetParameter(ResetCodeChosen)) {
        Prompt_Error(QStringLiteral("The factory reset could not be sent to the QD70. Nothing was reset."));
        return;
    }
    // The reset has changed the values in the drive, so they are read again, but only after a
    // successful write.
    Menu2_ReadSettingsFromDrive();
}

// ---- Start-up wizard and model selection ---------------------------------------------------------

void Menu2_QuickClick()
{
    // Offline there is no drive to ask for its model, so the user picks one by hand; online the
    // node is chosen instead.
    if (!Online) {
        if (Prompt_Ask(TPromptKind::Information,
                       QStringLiteral("Please select a QD70 model for the QD70 Startup Wizard in the next screen."),
                       TPromptButtons::OkAbort)
            != TPromptAnswer::Ok)
            return;
        showSelection();
        // Updated before the cancel check, so the status bar is refreshed on both paths.
        Menu2_UpdateStatusBar();
        if (DriveSelectionCancelled)
            return;
    } else if (!Menu2_ChooseNode()) {
        return;
    }
    show(WindowCommands_Dialogs().ShowWizard);
    // The wizard's outcome is not examined, so the grid is refreshed after every run of it.
    refreshGrid();
    Menu2_UpdateStatusBar();
}

void Menu2_DriveSelectionClick()
{
    // The conditions are evaluated from left to right, so the node question appears only when
    // online on a multi-drop line. Offline, the selection opens directly.
    if (Online && SerialSetup_IsMultiDrop() && !Menu2_ChooseNode())
        return;
    showSelection();
    Menu2_UpdateStatusBar();
}

// ---- Live windows --------------------------------------------------------------------------------------

void Menu2_MonitorPanelClick()
{
    // The mode must be set before the window is shown, because the modal call returns only when
    // the window is finished.
    OfflineWindowMode = !Online;
    showLiveWindow(TLiveWindowKind::Monitor);
}

void Menu2_DiagnosticsClick()
{
    OfflineWindowMode = !Online;
    showLiveWindow(TLiveWindowKind::Diagnostics);
}

void Menu2_TrendRecorderClick()
{
    // The recorder has its own offline flag; OfflineWindowMode is not touched here.
    TrendPlaybackOnly = !Online;
    showLiveWindow(TLiveWindowKind::TrendRecorder);
    Menu2_UpdateStatusBar();
}

void Menu2_KeypadClick()
{
    TBusyScope busy;
    // An open keypad is closed before the mode changes, so the new one starts in the mode that
    // fits the present connection.
    LiveWindows_Close(TLiveWindowKind::Keypad);
    if (!Online) {
        // The keypad's offline simulation.
        OfflineWindowMode = true;
        showLiveWindow(TLiveWindowKind::Keypad);
        return;
    }
    OfflineWindowMode = false;
    // Asked only when online. A refusal leaves no keypad open, because the previous one has
    // already been closed.
    if (!Panels_KeypadWarningAccepted())
        return;
    showLiveWindow(TLiveWindowKind::Keypad);
}

// ---- Backup and About -----------------------------------------------------------------------------

void Menu2_BackupClick()
{
    TBusyScope busy;
    if (!Online) {
        if (Prompt_Ask(TPromptKind::Confirmation, OfflineQuestion, TPromptButtons::YesNo) != TPromptAnswer::Yes)
            return;
        Menu2_SerialSetup1Click();
        // Answering Yes only opened the serial set-up, which may end without a connection, so
        // Online is tested again.
        if (!Online)
            return;
    }
    if (!Menu2_ChooseNode())
        return;
    // A drive that does not answer is reported here; the backup's own scan
    // would stay silent. A quiet read: the scan that follows shows its results.
    std::uint16_t version = 0;
    // Only success or failure matters here; the version read is not used afterwards.
    if (!Serial_ReadSoftwareVersionAt(static_cast<std::uint8_t>(DriveAddress & 0xFF), version)) {
        Prompt_Information(QStringLiteral("Unable to communicate with the QD70."));
        return;
    }
    Menu2_SaveBackupAfterScan();
}

void Menu2_AboutClick()
{
    Backstage_Show();
    // The view is tested after the call that shows it, since it may still be absent then.
    if (BackstageView == nullptr)
        return;
    // The tab is found by its text, so tabs may be moved or inserted freely. If the tab is
    // renamed, the loop selects nothing and the current tab stays.
    for (int i = 0; i < BackstageView->Tabs->count(); ++i)
        if (BackstageView->Tabs->tabText(i) == QLatin1String("About"))
            BackstageView->Tabs->setCurrentIndex(i);
}

// ---- "Go!" ------------------------------------------------------------------------------------------------

std::optional<TGoNetworkEntry> GoNetwork_ParseEntry(const QString &text)
{
    static const std::array<std::pair<const char *, TGoNetworkTarget>, 5> tokens{{
        {": Parameters", TGoNetworkTarget::Parameters},
        {": Monitor Panel", TGoNetworkTarget::MonitorPanel},
        {": Trend Recorder", TGoNetworkTarget::TrendRecorder},
        {": Operator Keypad", TGoNetworkTarget::OperatorKeypad},
        {": Diagnostics", TGoNetworkTarget::Diagnostics},
    }};
    for (const auto &[token, target] : tokens) {
        if (text.contains(QLatin1String(token), Qt::CaseInsensitive)) {
            bool ok = false;
            // "012: Monitor Panel" gives "012", read in base 10 as 12. "7: Parameters" gives "7:"
            // after trimming, which is not a number, so the address becomes 0 and Menu2_GoNetwork
            // reports it.
            const int address = text.left(3).trimmed().toInt(&ok);
            return TGoNetworkEntry{target, ok ? address : 0};
        }
    }
    return std::nullopt;
}

bool Menu2_GoNetworkParameters()
{
    // The scan and the read-all keep the heartbeat off the bus.
    TBusyScope busy;
    // The read replaces the working values: unsaved edits are offered for saving first.
    if (!Project_AskSaveChanges())
        return false;
    if (!CtrlSel_ScanConnectedDrive())
        return false;
    // Adoption works on what the scan has just found, so the two calls cannot be swapped.
    if (!CtrlSel_AdoptConnectedDrive())
        return false;
    Menu2_UpdateStatusBar();
    // The adoption has put the defaults of the drive's model into the project.
    if (!Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE, true)) {
        // The adoption is not undone when the read fails, so the status bar is refreshed on this
        // path too.
        Menu2_UpdateStatusBar();
        return false;
    }
    // Has to follow the complete read, since it passes on the values just received. The overview
    // is opened after that, so it shows them.
    Transmit_CopyValuesToControlMode();
    MainForm_UpdatePumpUnits();
    if (MainForm != nullptr)
        MainForm->RunCommand(QStringLiteral("ParameterOverviewClick"));
    Menu2_UpdateStatusBar();
    return true;
}

void Menu2_GoNetwork(const QString &entryText)
{
    if (entryText.isEmpty())
        return;
    const std::optional<TGoNetworkEntry> entry = GoNetwork_ParseEntry(entryText);
    // Text without a known token is ignored silently, while a known token with an unusable address
    // gets a message.
    if (!entry)
        return;
    // Entries of the scanned network begin with the node's three-digit address.
    if (entry->Address < 1 || entry->Address > MAX_INVERTER_NETWORK) {
        Prompt_Error(QStringLiteral("\"%1\" does not begin with a node address.").arg(entryText));
        return;
    }
    // The range check above makes the cast lossless. The address must be set before the switch, as
    // the called handlers work on DriveAddress; it is not put back if one of them stops early.
    DriveAddress = static_cast<std::uint16_t>(entry->Address);
    switch (entry->Target) {
    case TGoNetworkTarget::Parameters:
        Menu2_GoNetworkParameters();
        break;
    case TGoNetworkTarget::MonitorPanel:
        Menu2_MonitorPanelClick();
        break;
    case TGoNetworkTarget::TrendRecorder:
        Menu2_TrendRecorderClick();
        break;
    case TGoNetworkTarget::OperatorKeypad:
        Menu2_KeypadClick();
        break;
    case TGoNetworkTarget::Diagnostics:
        Menu2_DiagnosticsClick();
        break;
    }
}

// ---- Installing ------------------------------------------------------------------------------------------

void WindowCommands_Install()
{
    // Meant to run once: a second run would replace the table entries but add a second set of
    // shortcuts, and Qt treats equal key sequences as ambiguous instead of activating one.
    QHash<QString, std::function<void()>> &commands = MainForm_Commands();
    commands.insert(QStringLiteral("InitializeDriveClick"), &Menu2_InitializeDriveClick);
    commands.insert(QStringLiteral("QuickClick"), &Menu2_QuickClick);
    commands.insert(QStringLiteral("Drive_Selection_Click"), &Menu2_DriveSelectionClick);
    commands.insert(QStringLiteral("MonitorPanelClick"), &Menu2_MonitorPanelClick);
    commands.insert(QStringLiteral("DiagnosticsClick"), &Menu2_DiagnosticsClick);
    commands.insert(QStringLiteral("TrendRecorderClick"), &Menu2_TrendRecorderClick);
    commands.insert(QStringLiteral("dlbStat_KeypClick"), &Menu2_KeypadClick);
    // The group editor of the parameter selected in the overview.
    commands.insert(QStringLiteral("ParameterGroupsClick"), [] {
        if (ParameterOverview != nullptr)
            ParameterOverview->Edit_ParameterClick();
    });
    commands.insert(QStringLiteral("BackupClick"), &Menu2_BackupClick);
    commands.insert(QStringLiteral("AboutClick"), &Menu2_AboutClick);
    // The selection is read when the command runs, not when it is installed.
    commands.insert(QStringLiteral("GoNetworkClick"), [] { Menu2_GoNetwork(selectedNetworkEntry()); });
    // A live window's command is there only while its window is registered.
    for (const TLiveCommand &live : LiveCommands) {
        // Copied because the condition is called long after this loop has ended.
        const TLiveWindowKind kind = live.Kind;
        MainForm_CommandConditions().insert(QString::fromLatin1(live.Command),
                                            [kind] { return LiveWindows_Available(kind); });
    }
    // Changes reported before the main window's first show are skipped here.
    LiveWindows_SetChangedListener([] {
        if (MainForm != nullptr && MainForm->FirstShowDone())
            MainForm->RefreshCommandStates();
    });
    // Commands and conditions are registered even without a main window; only the shortcuts need
    // it as their parent.
    if (MainForm == nullptr)
        return;
    addShortcut(Qt::Key_Q, QStringLiteral("QuickClick"), {});
    for (const TLiveCommand &live : LiveCommands) {
        const TLiveWindowKind kind = live.Kind;
        addShortcut(live.Key, QString::fromLatin1(live.Command), [kind] { return LiveWindows_Available(kind); });
    }
}
