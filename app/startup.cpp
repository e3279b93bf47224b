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
#include <QEvent>
#include <QInputEvent>
#include <QTimer>
#include <QWindow>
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

    bool restCreated = false;
    std::unique_ptr<QObject> restTrigger;

    // The services the main window and the program properties reach in the
    // windows created before the first showing, and in the rest.
    void connect();
    void connectRest();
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

    WindowCommands_Dialogs().ShowSelection = [&selection] { selection.exec(); };
    QuickSetup_Hooks().GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };
    GroupPrm2_Hooks().GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };

    TPanelMainWindowHooks &panelHooks = Panels_MainWindowHooks();
    panelHooks.ScanNetwork = [&form] { form.ScanNetworkClick(); };
    panelHooks.GetHelp = [&form](const QString &topic) { form.GetHelp(topic); };
}

void TProgramWindows::Windows::connectRest()
{
    TWindowCommandDialogs &windowDialogs = WindowCommands_Dialogs();
    windowDialogs.ShowFactoryReset = [reset = initMode.get()] { reset->exec(); };
    Panels_MainWindowHooks().ShowKeypadWarning = [keypadWarning = warning.get()] {
        keypadWarning->exec();
        return KeypadWarningAccepted;
    };
    windowDialogs.ShowWizard = [wizard = quickSetup.get()] { wizard->exec(); };
    MainForm_Hooks().ShowWiringGuide = [guide = terminalConnections.get()] { guide->exec(); };
    MainForm_Hooks().ShowKeypadDemo = [sim = simForm.get()] { sim->exec(); };
}

TProgramWindows::TProgramWindows(const QStringList &arguments, TRestOfWindows rest)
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
    // First those the main window's first showing uses: the update check, the
    // connection settings, the project information (a project named on the
    // command line), the program options and the drive selection (which starts
    // from the first software version, before the first showing picks the newest).
    Project_InstallCommands();
    m->mainForm = std::make_unique<TMainForm>();
    m->mainForm->Splash = m->splash.get();
    m->updateDialog = std::make_unique<TUpdateAvailableDialog>();
    UpdateAvailableDialog = m->updateDialog.get();
    m->serialSetup = std::make_unique<TSerialSetup>();
    UserInformation = new TUserInformation(m->mainForm.get());
    m->pSetup = std::make_unique<TPSetup>();
    m->ctrlMeth = std::make_unique<TCtrlMeth>();
    CtrlMeth = m->ctrlMeth.get();
    m->connect();

    ApplicationReady = true;
    if (rest == TRestOfWindows::Now)
        CreateRestOfWindows();
}

void TProgramWindows::CreateRestOfWindows()
{
    if (m->restCreated)
        return;
    m->restCreated = true;
    // The live windows (keypad, trend recorder, status, monitor) register how
    // they are opened with LiveWindows_Register as they are created here.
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
    // The status and fault-diagnosis window comes last.
    m->statFault = std::make_unique<TStatFault>();
    StatFault = m->statFault.get();
    LiveWindows_Register(TLiveWindowKind::Diagnostics, {[statFault = m->statFault.get()] { statFault->exec(); }, {}});
    m->connectRest();
}

TProgramWindows::~TProgramWindows()
{
    m->restTrigger.reset();
    // A window closed by the session rather than by the user still frees the tables.
    m->mainForm->FormClose();
    // The main window's end saves the recent documents through its hooks:
    // before they are taken away.
    m->mainForm->FormDestroy();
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

namespace {

// Runs the creation of the rest of the windows once the main window is drawn
// for the first time (a step queued at its first exposure), or earlier, right
// before the program would serve a timer, a user's input or a closing: none of
// those ever finds a window missing.
class TRestOfWindowsTrigger : public QObject
{
public:
    TRestOfWindowsTrigger(QWidget &mainWindow, std::function<void()> create)
        : m_mainWindow(mainWindow), m_create(std::move(create))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
            if (!m_queued && watched == m_mainWindow.windowHandle() && m_mainWindow.windowHandle()->isExposed()) {
                // The window draws itself on this event; the windows follow at once.
                m_queued = true;
                QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::Timer:
            // The program's timers (QTimer, QTimer::singleShot); the widgets'
            // own (layout, drawing) go on.
            if (qobject_cast<QTimer *>(watched) != nullptr
                || qstrcmp(watched->metaObject()->className(), "QSingleShotTimer") == 0)
                run();
            break;
        case QEvent::Close:
            run();
            break;
        default:
            if (dynamic_cast<QInputEvent *>(event) != nullptr || event->type() == QEvent::Shortcut
                || event->type() == QEvent::ShortcutOverride)
                run();
            break;
        }
        return false;
    }

private:
    void run()
    {
        if (m_done)
            return;
        m_done = true;
        QCoreApplication::instance()->removeEventFilter(this);
        m_create();
    }

    QWidget &m_mainWindow;
    std::function<void()> m_create;
    bool m_queued = false;
    bool m_done = false;
};

} // namespace

void TProgramWindows::Show()
{
    if (!m->restCreated && !m->restTrigger)
        m->restTrigger = std::make_unique<TRestOfWindowsTrigger>(*m->mainForm, [this] { CreateRestOfWindows(); });
    m->mainForm->show();
}

bool TProgramWindows::RestOfWindowsCreated() const
{
    return m->restCreated;
}
