#include "app/startup.h"

#include "app/ctrlsel.h"
#include "app/initmode.h"
#include "app/livewindows.h"
#include "app/loadscr.h"
#include "app/mainform.h"
#include "app/prmgrp2.h"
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
#include "panels/sim.h"
#include "panels/terminalconnect.h"
#include "panels/userinfo2.h"
#include "panels/statfault.h"
#include "panels/monitor.h"
#include "panels/monitorsettings.h"
#include "panels/panelhooks.h"
#include "panels/trenddialogs.h"
#include "panels/trender.h"

#include <QCoreApplication>
#include <QIcon>
#include <QStandardPaths>

void Program_SetUpIconTheme()
{
    QIcon::setFallbackThemeName(QString::fromLatin1(Program_FallbackIconTheme));
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString &folder : system)
        if (!paths.contains(folder))
            paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
}

struct TProgramWindows::Windows
{
    std::unique_ptr<TLoading> splash;
    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TUpdateAvailableDialog> updateDialog;
    std::unique_ptr<TOperatorPanel> keypad;
    std::unique_ptr<TTrender> trender;
    std::unique_ptr<TStatusWin> statusWin;
    std::unique_ptr<TMoni> monitor;
    std::unique_ptr<TWinV> winV;
    std::unique_ptr<TSerialSetup> serialSetup;
    std::unique_ptr<TScale> signalScaling;
    std::unique_ptr<TSetMoni> meterSelection;
    std::unique_ptr<TUserInformation2> userInformation2;
    std::unique_ptr<TInitMode> initMode;
    std::unique_ptr<TLoadTrendWindow> loadTrendWindow;
    std::unique_ptr<TNwT> nwT;
    std::unique_ptr<TWarning> warning;
    std::unique_ptr<TQuickSetup> quickSetup;
    std::unique_ptr<TGroupPrm2> groupPrm2;
    std::unique_ptr<TInitMode2> initMode2;
    std::unique_ptr<TTerminalConnections> terminalConnections;
    std::unique_ptr<TSimForm> simForm;
    std::unique_ptr<TPSetup> pSetup;
    std::unique_ptr<TCtrlMeth> ctrlMeth;
    std::unique_ptr<TStatFault> statFault;

    // The services the main window and the program properties reach in the other windows.
    void connect();
};

void TProgramWindows::Windows::connect()
{
    TMainForm &form = *mainForm;
    TUpdateAvailableDialog &update = *updateDialog;
    TPSetup &properties = *pSetup;
    TCtrlMeth &selection = *ctrlMeth;
    TMainFormHooks &hooks = MainForm_Hooks();
    hooks.InitializeUpdate = [&update](const QString &path, const QString &name, const QString &key,
                                       const QString &file) { AutoUpdate_Initialize(update, path, name, key, file); };
    hooks.UpdateNotificationEnabled = [&update] { return update.boolAutoUpdateNotificationEnabled; };
    hooks.CheckForUpdateAuto = [&update](const std::function<void(bool)> &done) {
        update.CheckForUpdateAutoAsync(done);
    };
    hooks.ShowUpdateDialog = [&update] { update.ShowUpdateDialog(QString()); };
    hooks.ShowModelSelection = [&selection] { selection.exec(); };
    hooks.ShowProperties = [&properties] { properties.exec(); };

    TPSetupMainWindowHooks &setupHooks = PSetup_MainWindowHooks();
    setupHooks.GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };
    setupHooks.ShowModelSelection = [&selection] { selection.exec(); };
    setupHooks.UpdateNotification = [&update] { return update.boolAutoUpdateNotificationEnabled; };
    setupHooks.SetUpdateNotification = [&update](bool on) { update.SetAUU_CheckForUpdateFlag(on); };
    setupHooks.ShowProxySettings = [&update] { update.ShowProxySettingDialog(); };

    TWindowCommandDialogs &windowDialogs = WindowCommands_Dialogs();
    windowDialogs.ShowFactoryReset = [reset = initMode.get()] { reset->exec(); };
    windowDialogs.ShowKeypadWarning = [keypadWarning = warning.get()] { keypadWarning->exec(); };
    windowDialogs.ShowWizard = [wizard = quickSetup.get()] { wizard->exec(); };
    windowDialogs.ShowSelection = [&selection] { selection.exec(); };
    QuickSetup_Hooks().GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };
    GroupPrm2_Hooks().GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };

    TPanelMainWindowHooks &panelHooks = Panels_MainWindowHooks();
    panelHooks.ScanNetwork = [&form] { form.ScanNetworkClick(); };
    panelHooks.GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };
}

TProgramWindows::TProgramWindows(const QStringList &arguments)
    : m(std::make_unique<Windows>())
{
    Program_SetUpIconTheme();

    // The drive model of the default model and software version; a fault in the
    // built-in tables ends the program with an error box.
    VarDrive_InitFormatSettings();
    DriveSize_Initialize();

    // The splash first, with the command line's project and the skin.
    m->splash = std::make_unique<TLoading>();
    m->splash->FormCreate(arguments);
    m->splash->show();
    m->splash->repaint();

    // The windows, once each, in their order; they live until the program ends.
    // The live windows (keypad, trend recorder, status, monitor) register how
    // they are opened with LiveWindows_Register as they are created here.
    Project_InstallCommands();
    m->mainForm = std::make_unique<TMainForm>();
    m->mainForm->Splash = m->splash.get();
    m->updateDialog = std::make_unique<TUpdateAvailableDialog>();
    UpdateAvailableDialog = m->updateDialog.get();
    m->keypad = std::make_unique<TOperatorPanel>();
    OperatorPanel = m->keypad.get();
    LiveWindows_Register(TLiveWindowKind::Keypad, {[keypad = m->keypad.get()] { keypad->exec(); },
                                                   [keypad = m->keypad.get()] {
                                                       if (keypad->isVisible())
                                                           keypad->close();
                                                   }});
    m->trender = std::make_unique<TTrender>();
    Trender = m->trender.get();
    LiveWindows_Register(TLiveWindowKind::TrendRecorder, {[trender = m->trender.get()] { trender->exec(); }, {}});
    m->statusWin = std::make_unique<TStatusWin>();
    StatusWin = m->statusWin.get();
    m->monitor = std::make_unique<TMoni>();
    Moni = m->monitor.get();
    LiveWindows_Register(TLiveWindowKind::Monitor, {[monitor = m->monitor.get()] { monitor->exec(); }, {}});
    m->winV = std::make_unique<TWinV>();
    WinV = m->winV.get();
    m->serialSetup = std::make_unique<TSerialSetup>();
    UserInformation = new TUserInformation(m->mainForm.get());
    m->signalScaling = std::make_unique<TScale>();
    SignalScaling = m->signalScaling.get();
    m->meterSelection = std::make_unique<TSetMoni>();
    SetMoni = m->meterSelection.get();
    m->userInformation2 = std::make_unique<TUserInformation2>();
    UserInformation2 = m->userInformation2.get();
    // "Trend Information": the trend report's free text, always editable.
    Trender_Hooks().ShowTrendInformation = [information = m->userInformation2.get()] {
        information->ReadOnlyMode = false;
        information->exec();
    };
    m->initMode = std::make_unique<TInitMode>();
    m->loadTrendWindow = std::make_unique<TLoadTrendWindow>();
    m->loadTrendWindow->Install();
    m->nwT = std::make_unique<TNwT>();
    NwT = m->nwT.get();
    m->warning = std::make_unique<TWarning>();
    m->quickSetup = std::make_unique<TQuickSetup>();
    m->groupPrm2 = std::make_unique<TGroupPrm2>(m->mainForm.get());
    GroupPrm2_Install(m->groupPrm2.get());
    m->initMode2 = std::make_unique<TInitMode2>();
    m->terminalConnections = std::make_unique<TTerminalConnections>();
    TerminalConnections = m->terminalConnections.get();
    m->simForm = std::make_unique<TSimForm>();
    SimForm = m->simForm.get();
    m->pSetup = std::make_unique<TPSetup>();
    m->ctrlMeth = std::make_unique<TCtrlMeth>();
    CtrlMeth = m->ctrlMeth.get();
    // The status and fault-diagnosis window comes last.
    m->statFault = std::make_unique<TStatFault>();
    StatFault = m->statFault.get();
    LiveWindows_Register(TLiveWindowKind::Diagnostics, {[statFault = m->statFault.get()] { statFault->exec(); }, {}});
    m->connect();
    MainForm_Hooks().ShowWiringGuide = [guide = m->terminalConnections.get()] { guide->exec(); };
    MainForm_Hooks().ShowKeypadDemo = [sim = m->simForm.get()] { sim->exec(); };

    ApplicationReady = true;
}

TProgramWindows::~TProgramWindows()
{
    // A window closed by the session rather than by the user still frees the tables.
    m->mainForm->FormClose();
    ApplicationReady = false;
    MainForm_Hooks() = {};
    PSetup_MainWindowHooks() = {};
    WindowCommands_Dialogs() = {};
    QuickSetup_Hooks() = {};
    GroupPrm2_Hooks() = {};
    Panels_MainWindowHooks() = {};
    LiveWindows_SetChangedListener({});
    LiveWindows_Clear();
    // The keypad first: beside a running window it may be that window's child.
    OperatorPanel = nullptr;
    m->keypad.reset();
    StatFault = nullptr;
    m->statFault.reset();
    CtrlMeth = nullptr;
    m->ctrlMeth.reset();
    m->pSetup.reset();
    SimForm = nullptr;
    m->simForm.reset();
    TerminalConnections = nullptr;
    m->terminalConnections.reset();
    m->initMode2.reset();
    GroupPrm2_Install(nullptr);
    m->groupPrm2.reset();
    m->quickSetup.reset();
    m->warning.reset();
    NwT = nullptr;
    m->nwT.reset();
    m->loadTrendWindow.reset();
    m->initMode.reset();
    Trender_Hooks().ShowTrendInformation = {};
    UserInformation2 = nullptr;
    m->userInformation2.reset();
    SetMoni = nullptr;
    m->meterSelection.reset();
    SignalScaling = nullptr;
    m->signalScaling.reset();
    m->serialSetup.reset();
    WinV = nullptr;
    m->winV.reset();
    Moni = nullptr;
    m->monitor.reset();
    StatusWin = nullptr;
    m->statusWin.reset();
    Trender = nullptr;
    m->trender.reset();
    UpdateAvailableDialog = nullptr;
    m->updateDialog.reset();
    m->mainForm.reset();
    m->splash.reset();
}

TMainForm &TProgramWindows::MainWindow() const
{
    return *m->mainForm;
}

TLoading &TProgramWindows::Splash() const
{
    return *m->splash;
}

void TProgramWindows::Show()
{
    m->mainForm->show();
}
