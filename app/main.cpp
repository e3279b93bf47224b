#include "app/application.h"
#include "app/loadscr.h"
#include "app/ctrlsel.h"
#include "app/initmode.h"
#include "app/livewindows.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/quicksetup.h"
#include "app/setup.h"
#include "app/updatedialog.h"
#include "app/windowcommands.h"
#include "app/winview3.h"
#include "comm/gaugetr.h"
#include "comm/netwtree.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/winview.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "panels/keypad.h"
#include "panels/statfault.h"
#include "panels/monitor.h"
#include "panels/monitorsettings.h"
#include "panels/panelhooks.h"
#include "panels/trender.h"
#include "platform/widgets/messageboxprompt.h"

#include <memory>

namespace {

// The services the main window and the program properties reach in the other windows.
struct TDriveDialogs
{
    TInitMode *InitMode = nullptr;
    TWarning *Warning = nullptr;
    TQuickSetup *QuickSetup = nullptr;
};

void connectWindows(TMainForm &mainForm, TUpdateAvailableDialog &update, TPSetup &properties, TCtrlMeth &selection,
                    const TDriveDialogs &dialogs)
{
    TMainFormHooks &hooks = MainForm_Hooks();
    hooks.InitializeUpdate = [&update](const QString &path, const QString &name, const QString &key,
                                       const QString &file) { AutoUpdate_Initialize(update, path, name, key, file); };
    hooks.UpdateNotificationEnabled = [&update] { return update.boolAutoUpdateNotificationEnabled; };
    hooks.CheckForUpdateAuto = [&update] { return update.CheckForUpdateAuto(); };
    hooks.ShowUpdateDialog = [&update] { update.ShowUpdateDialog(QString()); };
    hooks.ShowModelSelection = [&selection] { selection.exec(); };
    hooks.ShowProperties = [&properties] { properties.exec(); };

    TPSetupMainWindowHooks &setupHooks = PSetup_MainWindowHooks();
    setupHooks.GetHelp = [&mainForm](const QString &topic) { mainForm.GetHelp(topic); };
    setupHooks.ShowModelSelection = [&selection] { selection.exec(); };
    setupHooks.UpdateNotification = [&update] { return update.boolAutoUpdateNotificationEnabled; };
    setupHooks.SetUpdateNotification = [&update](bool on) { update.SetAUU_CheckForUpdateFlag(on); };
    setupHooks.ShowProxySettings = [&update] { update.ShowProxySettingDialog(); };

    TWindowCommandDialogs &windowDialogs = WindowCommands_Dialogs();
    windowDialogs.ShowFactoryReset = [initMode = dialogs.InitMode] { initMode->exec(); };
    windowDialogs.ShowKeypadWarning = [warning = dialogs.Warning] { warning->exec(); };
    windowDialogs.ShowWizard = [wizard = dialogs.QuickSetup] { wizard->exec(); };
    windowDialogs.ShowSelection = [&selection] { selection.exec(); };
    QuickSetup_Hooks().GetHelp = [&mainForm](const QString &topic) { mainForm.GetHelp(topic); };

    TPanelMainWindowHooks &panelHooks = Panels_MainWindowHooks();
    panelHooks.ScanNetwork = [&mainForm] { mainForm.ScanNetworkClick(); };
    panelHooks.GetHelp = [&mainForm](const QString &topic) { mainForm.GetHelp(topic); };
}

} // namespace

int main(int argc, char **argv)
{
    TQD70Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9.0.2"));
    TMessageBoxPrompt messageBoxes;
    Prompt_Install(&messageBoxes);

    // The drive model of the default model and software version; a fault in the
    // built-in tables ends the program with an error box.
    VarDrive_InitFormatSettings();
    DriveSize_Initialize();

    // The splash first, with the command line's project and the skin.
    TLoading splash;
    splash.FormCreate(QCoreApplication::arguments());
    splash.show();
    splash.repaint();

    // The windows, once each, in their order; they live until the program ends.
    // The live windows (keypad, trend recorder, status, monitor) register how
    // they are opened with LiveWindows_Register as they are created here.
    Project_InstallCommands();
    auto mainForm = std::make_unique<TMainForm>();
    mainForm->Splash = &splash;
    auto updateDialog = std::make_unique<TUpdateAvailableDialog>();
    UpdateAvailableDialog = updateDialog.get();
    auto keypad = std::make_unique<TOperatorPanel>();
    OperatorPanel = keypad.get();
    LiveWindows_Register(TLiveWindowKind::Keypad, {[k = keypad.get()] { k->exec(); },
                                                   [k = keypad.get()] {
                                                       if (k->isVisible())
                                                           k->close();
                                                   }});
    auto trender = std::make_unique<TTrender>();
    Trender = trender.get();
    LiveWindows_Register(TLiveWindowKind::TrendRecorder, {[w = trender.get()] { w->exec(); }, {}});
    auto statusWin = std::make_unique<TStatusWin>();
    StatusWin = statusWin.get();
    auto monitor = std::make_unique<TMoni>();
    Moni = monitor.get();
    LiveWindows_Register(TLiveWindowKind::Monitor, {[m = monitor.get()] { m->exec(); }, {}});
    auto winV = std::make_unique<TWinV>();
    WinV = winV.get();
    auto serialSetup = std::make_unique<TSerialSetup>();
    UserInformation = new TUserInformation(mainForm.get());
    auto signalScaling = std::make_unique<TScale>();
    SignalScaling = signalScaling.get();
    auto meterSelection = std::make_unique<TSetMoni>();
    SetMoni = meterSelection.get();
    auto initMode = std::make_unique<TInitMode>();
    auto nwT = std::make_unique<TNwT>();
    NwT = nwT.get();
    auto warning = std::make_unique<TWarning>();
    auto quickSetup = std::make_unique<TQuickSetup>();
    auto initMode2 = std::make_unique<TInitMode2>();
    auto pSetup = std::make_unique<TPSetup>();
    auto ctrlMeth = std::make_unique<TCtrlMeth>();
    CtrlMeth = ctrlMeth.get();
    // The status and fault-diagnosis window comes last.
    auto statFault = std::make_unique<TStatFault>();
    StatFault = statFault.get();
    LiveWindows_Register(TLiveWindowKind::Diagnostics, {[w = statFault.get()] { w->exec(); }, {}});
    connectWindows(*mainForm, *updateDialog, *pSetup, *ctrlMeth, {initMode.get(), warning.get(), quickSetup.get()});

    ApplicationReady = true;
    mainForm->show();
    const int result = app.exec();

    // A window closed by the session rather than by the user still frees the tables.
    mainForm->FormClose();
    MainForm_Hooks() = {};
    PSetup_MainWindowHooks() = {};
    WindowCommands_Dialogs() = {};
    QuickSetup_Hooks() = {};
    Panels_MainWindowHooks() = {};
    LiveWindows_SetChangedListener({});
    LiveWindows_Clear();
    // The keypad first: beside a running window it may be that window's child.
    OperatorPanel = nullptr;
    keypad.reset();
    StatFault = nullptr;
    statFault.reset();
    CtrlMeth = nullptr;
    ctrlMeth.reset();
    pSetup.reset();
    initMode2.reset();
    quickSetup.reset();
    warning.reset();
    NwT = nullptr;
    nwT.reset();
    initMode.reset();
    SetMoni = nullptr;
    meterSelection.reset();
    SignalScaling = nullptr;
    signalScaling.reset();
    serialSetup.reset();
    WinV = nullptr;
    winV.reset();
    Moni = nullptr;
    monitor.reset();
    StatusWin = nullptr;
    statusWin.reset();
    Trender = nullptr;
    trender.reset();
    UpdateAvailableDialog = nullptr;
    updateDialog.reset();
    mainForm.reset();
    return result;
}
