/*
 * Builds the main window and routes its clicks to handlers held elsewhere. Most buttons carry a
 * command name that is looked up in a shared table at the moment of the click, so a handler may be
 * registered after its button exists; optional services are reached through a shared set of hooks,
 * tested before they are called. The constructor builds the widgets, then reads stored settings
 * and installs the handlers, and the first show event prepares the drive tables, opens a project
 * from the command line and starts the timers. An accepted close undoes this in turn: timers,
 * settings, channel, tables. A global pointer to the window lets the free functions reach its
 * widgets.
 */
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "app/prmreport.h"

#include "app/connection.h"
#include "app/drivecommands.h"
#include "app/windowcommands.h"
#include "app/loadscr.h"
#include "comm/netscan.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"
#include "model/modellookup.h"
#include "model/reg.h"
#include "platform/fatal.h"
#include "platform/prompt.h"
#include "platform/version.h"
#include "platform/widgets/help.h"
#include "platform/widgets/link.h"
#include "platform/widgets/ribbon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Takes the place of %p1% in the caption templates of SetCaptions, so "%p1% Model" is shown as
// "QD70 Model".
const QString SeriesName = QStringLiteral("QD70");
// The settings path that REGIST works on. The update hook receives the same path in FormShow.
const QString SetupPath = QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP");
// The maker's web address shown on the welcome and About pages.
const QString MakerWebAddress = QStringLiteral("https://www.example.com/qd70");

// Serves both as the tab's caption in BuildRibbon and as the key by which FormShow looks the tab
// up, so the two cannot drift apart.
const QString HomeTab = QStringLiteral("HOME");
// The silent update check starts this long after the first showing.
constexpr int UpdateCheckDelayMs = 500;

// Command names of the ribbon whose handlers are built elsewhere.
namespace cmd {
// These texts are keys of the MainForm_Commands table. A handler registered under a different
// spelling or letter case is not found, and RefreshCommandStates then leaves the button disabled.
const QString New = QStringLiteral("NewFileClick");
const QString Open = QStringLiteral("OpenFileClick");
const QString Save = QStringLiteral("SaveFileClick");
const QString ProjectInfo = QStringLiteral("ProjectInfoClick");
const QString ReadFromDrive = QStringLiteral("ReadFromDriveClick");
const QString WriteToDrive = QStringLiteral("WriteToDriveClick");
} // namespace cmd

// Where the ribbon keeps its state (minimised, the quick-access buttons shown).
const QString MenuPath = QStringLiteral("SOFTWARE\\KOVA\\QD70\\MENU");
// Shared by FormCreate, which reads the state, and SaveRibbonState, which writes it. The value
// names must agree in both as well.
const QString RibbonSection = QStringLiteral("Ribbon");

// The picture of each command: a name of the desktop's icon theme (the
// freedesktop naming), found in the fallback theme where the desktop's lacks
// it. Buttons are named by their item (or their plain caption).
struct TCommandIcon
{
    // Compared with the button's object name, exact in case and spacing. Renaming a button in
    // BuildRibbon therefore needs the same change here, or it loses its picture.
    const char *Button;
    const char *Icon;
};
// One row serves every button of that name: "dxBarLargeButton6" sits in two groups and both get
// the picture. The first matching row wins, so a second row for the same name would have no
// effect.
constexpr TCommandIcon CommandIcons[] = {
    {"New", "document-new"},
    {"Open", "document-open"},
    {"Save", "document-save"},
    {"Save As...", "document-save-as"},
    {"Backup", "drive-harddisk"},
    {"Restore", "edit-undo"},
    {"Project Info", "document-properties"},
    {"OLN", "network-offline"},
    {"dxBarLargeButton6", "network-receive"},
    {"dxBarLargeButton7", "network-transmit"},
    {"dxBarLargeButton4", "computer"},
    {"dxBarLargeButton5", "network-wired"},
    {"Welcome", "go-home"},
    {"Parameters", "x-office-spreadsheet"},
    {"btnHelpPanel", "help-browser"},
    {"Parameter Overview", "x-office-spreadsheet"},
    {"Parameter Groups", "x-office-address-book"},
    {"Modified Parameters", "accessories-text-editor"},
    {"Search", "edit-find"},
    {"dxBarButton20", "view-refresh"},
    {"dxBarButton21", "edit-copy"},
    {"dxBarLargeButton35", "applications-system"},
    {"dxBarButton11", "edit-clear"},
    {"RestoreDefault", "edit-undo"},
    {"dxBarButtonMail", "mail-message-new"},
    {"dlbStat_Keyp", "input-keyboard"},
    {"dxBarLargeButton11", "utilities-system-monitor"},
    {"dxBarLargeButton13", "x-office-presentation"},
    {"dxBarLargeButton12", "dialog-warning"},
    {"dbbStat_AutoTune", "preferences-system"},
    {"Drive Setup Examples", "network-wired"},
    {"Keypad Demo", "input-keyboard"},
    {"Help Contents", "help-browser"},
    {"Check for Update", "system-software-update"},
    {"blbWarranty", "mail-message-new"},
    {"About", "dialog-information"},
    {"SetTimeDateButton", "x-office-calendar"},
    {"dxBarButton34", "media-flash"},
    {"GoNetwork", "go-jump"},
    {"ScanNetwork", "system-search"},
};

} // namespace

// ---- Small widgets --------------------------------------------------------------------------
TiLedRectangle::TiLedRectangle(const QColor &onColor, QWidget *parent)
    : QFrame(parent)
    , m_onColor(onColor)
{
    setFixedSize(14, 14);
    setFrameShape(QFrame::Box);
    // The colour is carried by the palette's Window role. Without automatic filling Qt would not
    // paint that role for this child widget, and the lamp would show no colour.
    setAutoFillBackground(true);
    SetActive(false);
}

void TiLedRectangle::SetActive(bool active)
{
    m_active = active;
    QPalette p = palette();
    // The unlit lamp is the same hue at a quarter of the brightness: a factor of 400 divides the
    // HSV value by four, so the heartbeat green (32, 208, 32) becomes about (8, 52, 8).
    p.setColor(QPalette::Window, active ? m_onColor : m_onColor.darker(400));
    setPalette(p);
}

void TStatusPanel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Acts on the release, as a button does: pressing the panel, dragging off it and letting go
    // outside gives no click. Both the event position and rect() are in the label's own
    // coordinates.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- Services without the window -------------------------------------------------------------
TMainFormHooks &MainForm_Hooks()
{
    // A local static is built on the first call, so hooks can be set before any window exists and
    // from the start-up code of other files. Callers get a reference, and what they assign stays
    // in force.
    static TMainFormHooks hooks;
    return hooks;
}

void MainForm_UpdatePumpUnits()
{
    VarDrive_UpdatePumpUnits();
}

QHash<QString, std::function<void()>> &MainForm_Commands()
{
    // The reference leads to the one shared table. Inserting a handler under a name that is
    // already there replaces the earlier handler.
    static QHash<QString, std::function<void()>> commands;
    return commands;
}

QHash<QString, std::function<bool()>> &MainForm_CommandConditions()
{
    // A condition is evaluated while RefreshCommandStates runs. When the facts behind it change,
    // the buttons keep their old state until that method is called again.
    static QHash<QString, std::function<bool()>> conditions;
    return conditions;
}

QString Menu2_SetButtonTextWithParams(const QString &templ, const QStringList &params)
{
    // Placeholders count from 1 while the list counts from 0: with i = 1 the format gives "%p1%",
    // which is replaced by params.at(0). Letter case is ignored, a placeholder with no matching
    // parameter stays in the text, and a value that itself contains "%p2%" is expanded by the next
    // round.
    QString text = templ;
    for (int i = 1; i <= params.size(); ++i)
        text.replace(QString::asprintf("%%p%d%%", i), params.at(i - 1), Qt::CaseInsensitive);
    return text;
}

void Menu2_SetButtonCaptionAndHint(QToolButton *button, const QString &text, bool hintOnly)
{
    // A missing button or a blank text leaves everything as it was, so an empty template cannot
    // wipe out a caption. With hintOnly the caption stays and only the tooltip changes.
    const QString trimmed = text.trimmed();
    if (button == nullptr || trimmed.isEmpty())
        return;
    button->setToolTip(trimmed);
    if (!hintOnly)
        button->setText(trimmed);
}

QPoint MainForm_HotSpotPosition(int pictureWidth, int pictureHeight, int designTop)
{
    // The picture is designed for 1000 x 590 and is centred, not stretched, so half of the spare
    // width and height is added to the design position. A picture 1184 wide gives 92 + 669 = 761;
    // one 900 wide gives -50 + 669 = 619.
    const double left = (pictureWidth - 1000) / 2.0 + 669;
    const double top = (pictureHeight - 590) / 2.0 + designTop;
    // In the default rounding mode a half goes to the even number: a width of 1001 gives 669.5,
    // placed at 670, and a width of 1003 gives 670.5, also placed at 670.
    return QPoint(static_cast<int>(std::nearbyint(left)), static_cast<int>(std::nearbyint(top)));
}

QString Menu2_ConnectionText(bool online, bool multiDrop)
{
    // The leading blank keeps the text off the panel's edge. Online on a multi-drop line reads "
    // ONLINE, NETWORK"; offline with a single drive reads " OFFLINE, SINGLE".
    return QStringLiteral(" ") + (online ? QStringLiteral("ONLINE, ") : QStringLiteral("OFFLINE, "))
        + (multiDrop ? QStringLiteral("NETWORK") : QStringLiteral("SINGLE"));
}

QString MainForm_ExceptionText(const QString &message)
{
    return QStringLiteral("EXCEPTION ERROR : ") + message + Fatal_ExceptionEnding();
}

void MainForm_HandleUnexpectedException(const QString &message)
{
    // Cleared before the error is reported, so code that tests the flag while the report is open
    // already sees that the program is no longer ready.
    ApplicationReady = false;
    Fatal_Stop(MainForm_ExceptionText(message), TPromptKind::Error);
}

// Runs a handler and turns any exception that escapes it into the fatal error report. Fatal_Stop
// must not come back from such a report, because no value is returned after the catch blocks.
bool MainForm_RunGuarded(const std::function<bool()> &handler)
{
    try {
        // FatalError has to be the first catch block: the blocks are tried in order, and a later,
        // more general one would otherwise take the error and report it a second time.
        return handler();
    } catch (const FatalError &) {
        throw; // the fatal path already reported it
    } catch (const std::exception &e) {
        MainForm_HandleUnexpectedException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MainForm_HandleUnexpectedException(QStringLiteral("Unknown exception"));
    }
}

void Menu2_ResetIndicatorLed(TiLedRectangle *led)
{
    if (led == nullptr)
        return;
    led->hide();
    // The alarm and trip lamps are hidden but keep their lit or unlit state, so the last event is
    // still there when they are shown again. The heartbeat lamp goes dark as well. Without a
    // window no lamp counts as one of the two.
    const bool keepsState = MainForm != nullptr && (led == MainForm->ilrAlrm || led == MainForm->ilrTrip);
    if (!keepsState)
        led->SetActive(false);
}

void Menu2_UpdateStatusBar()
{
    TMainForm *form = MainForm;
    // Callers reach this through a hook and from different stages of the start, so a missing
    // window or a status bar that is not built yet is an ordinary case and does nothing.
    if (form == nullptr || form->StatusPanel1 == nullptr)
        return;
    const bool multiDrop = SerialSetup_IsMultiDrop();
    form->StatusPanel1->setText(Menu2_ConnectionText(Online, multiDrop));
    // Going offline puts all three lamps away. Coming online does not show them here.
    if (!Online) {
        Menu2_ResetIndicatorLed(form->HEARTBEAT);
        Menu2_ResetIndicatorLed(form->ilrAlrm);
        Menu2_ResetIndicatorLed(form->ilrTrip);
    }
    // While no models are loaded the panel keeps its earlier text. The tooltip carries the same
    // model name without the padding blank.
    if (DriveModelCount > 0) {
        QString model;
        Default_GetModelName(DriveModelCode, model);
        form->StatusPanel2->setText(QStringLiteral(" ") + model);
        form->StatusPanel2->setToolTip(model + QStringLiteral(" (Click to change)"));
    }
    // The index is checked against both ends of the table first, because it is used directly
    // afterwards. A slot within range can still be empty, and the panel then keeps its earlier
    // text.
    if (SoftwareVersionIndex >= 0 && SoftwareVersionIndex < MAX_FLASH_ROWS) {
        if (const auto &row = SoftwareVersionTable[static_cast<std::size_t>(SoftwareVersionIndex)])
            form->StatusPanel3->setText(QStringLiteral(" Software: ") + row->FlashVersionDisplay);
    }
    form->StatusPanel3->setToolTip(QStringLiteral("Software version selected, click here to change"));
}

// ---- The window ---------------------------------------------------------------------------------
TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    // Set before anything is built, so the functions that go through the global pointer already
    // find the window during the rest of the constructor.
    MainForm = this;
    Fatal_InstallExceptionEnding(TExceptionEnding::Plain);
    setObjectName(QStringLiteral("MainForm"));
    resize(1184, 712);
    setMinimumSize(1024, 700);
    // The order matters: BuildNetworkBar places RibbonMenu in its layout, so the ribbon must exist
    // by then. PlaceHotSpots uses the picture and its buttons without testing them, so BuildPages
    // must have run before the first resize event arrives, which for a hidden window is when it is
    // shown.
    BuildRibbon();
    BuildNetworkBar();
    BuildPages();
    BuildStatusBar();

    // Fires once, half a second after FormShow starts it. That happens only when no project file
    // was opened, Prg_L4 is false and no welcome was pending, which leaves the window time to
    // appear before the questions do.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [] {
        if (MainForm_Hooks().StartupQuestions)
            MainForm_Hooks().StartupQuestions();
    });
    // Repeats every 2.5 seconds from FormShow until FormClose. The hook is read at each tick, so
    // it may be set or cleared while the timer runs.
    Timer2 = new QTimer(this);
    Timer2->setInterval(2500);
    connect(Timer2, &QTimer::timeout, this, [] {
        if (MainForm_Hooks().Heartbeat)
            MainForm_Hooks().Heartbeat();
    });
    // Swaps the text of the update panel every 750 ms. It stays idle until ShowUpdateNotice
    // reports an available update.
    UpdateTimer = new QTimer(this);
    UpdateTimer->setInterval(750);
    connect(UpdateTimer, &QTimer::timeout, this, &TMainForm::UpdateTimerTimer);

    // Not meant to be seen: OpenPdfDocument gives it an address and clicks it from code to open a
    // document.
    PDFLINK = new TLink(this);
    PDFLINK->hide();

    // Puts the middle of the window on the middle of the usable screen area, using the size set
    // above. On a free area of 1920 x 1080 at the origin this is (959, 539) - (591, 355), so the
    // window goes to (368, 184). Without a screen the position is left alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
    Connection_Install();
    DriveCommands_Install();
    WindowCommands_Install();
    MainForm_InstallParameterOverview(this);
    MainForm_InstallParameterReport(this);
    // Reaches the buttons that exist at this moment, so it comes after the builders and the
    // installers. A button added later has to be given its icon separately.
    ApplyCommandIcons();
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), cmd::Open);
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), cmd::Save);
}

TMainForm::~TMainForm()
{
    // Runs while the hooks are still in place. FormDestroy does its work once, so an earlier call
    // does no harm.
    FormDestroy();
    // These hooks hold functions that captured this window. They are emptied here, because a call
    // arriving later would otherwise reach a destroyed object.
    Serial_MainWindowHooks() = {};
    NetScan_MainWindowHooks() = {};
    DriveSize_WindowHooks() = {};
    // The pointer is cleared only if it still means this window; a second window created in the
    // meantime has put its own address there and keeps it.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    REGIST = std::make_unique<TReg>(this);
    REGIST->SetPath(SetupPath);
    // An empty ProgramFolder falls back to the folder of the running executable, so the help file
    // has a place to be looked for in both cases.
    hlpHelp = std::make_unique<THelp>(this, ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                     : ProgramFolder);
    hlpHelp->SetChmFile(MainForm_HelpFileName);

    // Asked during construction, so the hook has to be set before the window is created for the
    // list to be loaded here.
    if (MainForm_Hooks().LoadRecentDocuments)
        MainForm_Hooks().LoadRecentDocuments();

    // The captions must be the ones given in BuildRibbon, because the button that comes back is
    // used at once.
    RibbonMenu->FindCommand(QStringLiteral("Submit Warranty"))->hide();
    RibbonMenu->FindCommand(QStringLiteral("Drive Auto-tuning"))->hide();
    RibbonMenu->FindCommand(QStringLiteral("Keypad Control"))->show();
    SetCaptions();

    // The services the other windows reach through their hooks.
    Serial_MainWindowHooks().UpdateStatusBar = &Menu2_UpdateStatusBar;
    // This and the next two hooks capture the window itself. They stay valid because the
    // destructor empties them.
    Serial_MainWindowHooks().GetHelp = [this](const QString &topic) { GetHelp(topic); };
    Serial_MainWindowHooks().SetOnlineButton = [this](const TOnlineButtonState &state) { ShowOnlineButton(state); };
    DriveSize_WindowHooks().SetCaption = [this](const QString &caption) { setWindowTitle(caption); };
    // The online button says what it does from the first showing on.
    ShowOnlineButton(Serial_OnlineButtonState(Online));

    // The ribbon's state of the last run: minimised, the quick-access buttons shown.
    TReg menu;
    menu.SetPath(MenuPath);
    RibbonMenu->SetMinimized(menu.ReadBoolean(RibbonSection, QStringLiteral("Minimized"), false));
    // A quick-access button without a saved value counts as shown, so a new button appears for
    // users whose stored state is older than the button.
    for (QToolButton *button : RibbonMenu->QuickAccessButtons())
        RibbonMenu->SetQuickAccessButtonShown(
            button, menu.ReadBoolean(RibbonSection, QStringLiteral("QuickAccess_") + button->objectName(), true));
    // Connected after the state has been restored. If it were connected earlier, a layout change
    // reported during the restoring could save a half-restored state over the stored one.
    connect(RibbonMenu, &TRibbon::LayoutChanged, this, &TMainForm::SaveRibbonState);
}

void TMainForm::SaveRibbonState()
{
    // The whole state is written at each layout change, not just the part that changed. The value
    // names are built from the object names, as in FormCreate; renaming a button makes its stored
    // choice unreachable and brings back the default.
    TReg menu;
    menu.SetPath(MenuPath);
    menu.WriteBoolean(RibbonSection, QStringLiteral("Minimized"), RibbonMenu->IsMinimized());
    for (QToolButton *button : RibbonMenu->QuickAccessButtons())
        menu.WriteBoolean(RibbonSection, QStringLiteral("QuickAccess_") + button->objectName(),
                          RibbonMenu->IsQuickAccessButtonShown(button));
}

void TMainForm::ShowOnlineButton(const TOnlineButtonState &state)
{
    // Looked up by its fixed object name, because the caption changes between the online and
    // offline states and cannot serve as a key.
    QToolButton *button = RibbonMenu->findChild<QToolButton *>(QStringLiteral("OLN"));
    if (button == nullptr)
        return;
    button->setText(state.Caption);
    button->setToolTip(state.Hint);
    // Picture 50 online, 49 offline.
    button->setIcon(QIcon::fromTheme(state.LargeImage == 50 ? QStringLiteral("network-transmit-receive")
                                                             : QStringLiteral("network-offline")));
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The recent documents are saved on a best-effort basis.
    try {
        // The destructor calls this method, and an exception that leaves a destructor ends the
        // program. A failed save is therefore dropped and the rest of the closing goes on.
        if (MainForm_Hooks().SaveRecentDocuments)
            MainForm_Hooks().SaveRecentDocuments();
    } catch (...) {
    }
}

void TMainForm::RunCommand(const QString &name)
{
    // An unknown name or an empty handler does nothing, so callers may name commands that are not
    // registered. The handler runs in place from the table, so it must not remove or replace its
    // own entry while it is running.
    const auto it = MainForm_Commands().constFind(name);
    if (it != MainForm_Commands().constEnd() && *it)
        (*it)();
}

void TMainForm::RefreshCommandStates()
{
    // Goes through every button that was passed to Later. A command shown in several places, such
    // as Save in the quick-access row and in HOME, has one entry for each button, and they all get
    // the same state.
    for (auto it = m_commandButtons.constBegin(); it != m_commandButtons.constEnd(); ++it) {
        const auto condition = MainForm_CommandConditions().constFind(it.value());
        // A command without a condition, or with an empty one, is allowed. The button is enabled
        // only if a handler is registered too: a condition that holds does not help a command
        // nobody handles.
        const bool holds = condition == MainForm_CommandConditions().constEnd() || !*condition || (*condition)();
        it.key()->setEnabled(MainForm_Commands().contains(it.value()) && holds);
    }
}

void TMainForm::Later(QToolButton *button, const QString &name)
{
    // Puts the button under the control of RefreshCommandStates. Buttons connected directly to a
    // method or hook are not in this table and keep whatever state they were given.
    m_commandButtons.insert(button, name);
    // The name is captured by value, since the caller's text may be gone by the time of the click.
    connect(button, &QToolButton::clicked, this, [this, name] { RunCommand(name); });
}

void TMainForm::BuildRibbon()
{
    RibbonMenu = new TRibbon(this);
    RibbonMenu->setObjectName(QStringLiteral("RibbonMenu"));

    // "FILE" opens the backstage view; until it exists, a menu of the
    // backstage commands this window already has.
    auto *fileMenu = new QMenu(this);
    fileMenu->addAction(QStringLiteral("Properties"), this, &TMainForm::PropertiesClick);
    fileMenu->addAction(QStringLiteral("Program Help"), this, [this] { GetHelp(QStringLiteral("contents")); });
    fileMenu->addAction(QStringLiteral("Check for updates"), this, &TMainForm::CheckForUpdatesClick);
    fileMenu->addSeparator();
    fileMenu->addAction(QStringLiteral("Exit"), this, &QWidget::close);
    connect(RibbonMenu->ApplicationButton(), &QToolButton::clicked, this, [this, fileMenu] {
        // Asked at each click, so the menu gives way as soon as the command is registered. The
        // point (0, height) is the button's lower left corner, which makes the menu drop down from
        // it.
        if (MainForm_Commands().contains(QStringLiteral("ShowBackstage")))
            RunCommand(QStringLiteral("ShowBackstage"));
        else
            fileMenu->popup(RibbonMenu->ApplicationButton()->mapToGlobal(
                QPoint(0, RibbonMenu->ApplicationButton()->height())));
    });
    Later(RibbonMenu->AddQuickAccessButton(QStringLiteral("Open")), cmd::Open);
    Later(RibbonMenu->AddQuickAccessButton(QStringLiteral("Save")), cmd::Save);
    Later(RibbonMenu->AddQuickAccessButton(QStringLiteral("Project Info")), cmd::ProjectInfo);

    auto addActiveView = [this](TRibbonTab *tab) {
        // The group's name is more than a caption: MainPageControlChange recognises these buttons
        // by their parent being named "Active View". The function is called for each of the four
        // visible tabs, so every one has its own set.
        TRibbonGroup *view = tab->AddGroup(QStringLiteral("Active View"));
        connect(view->AddLargeButton(QStringLiteral("Welcome")), &QToolButton::clicked, this,
                &TMainForm::ShowWelcomeScreen);
        connect(view->AddLargeButton(QStringLiteral("Parameters")), &QToolButton::clicked, this, [this] {
            // The overview's own code takes over when its hook is set; otherwise the page is
            // simply brought to the front. The welcome page's overview button makes the same
            // choice.
            if (MainForm_Hooks().ShowParameterOverview)
                MainForm_Hooks().ShowParameterOverview();
            else
                ShowParameterScreen();
        });
        QToolButton *help = view->AddLargeButton(QStringLiteral("Help"));
        // The fixed name is what the icon table lists for this button, in place of its caption.
        help->setObjectName(QStringLiteral("btnHelpPanel"));
        connect(help, &QToolButton::clicked, this, [this] {
            if (MainForm_Hooks().HideBackstage)
                MainForm_Hooks().HideBackstage();
            ShowHelpScreen();
        });
    };

    TRibbonTab *home = RibbonMenu->AddTab(HomeTab, QStringLiteral("H"));
    TRibbonGroup *project = home->AddGroup(QStringLiteral("Project"));
    Later(project->AddLargeButton(QStringLiteral("&New")), cmd::New);
    Later(project->AddLargeButton(QStringLiteral("&Open")), cmd::Open);
    Later(project->AddLargeButton(QStringLiteral("Sa&ve")), cmd::Save);
    Later(project->AddSmallButton(QStringLiteral("Save As...")), QStringLiteral("SaveAsClick"));
    Later(project->AddSmallButton(QStringLiteral("Backup")), QStringLiteral("BackupClick"));
    Later(project->AddSmallButton(QStringLiteral("Restore")), QStringLiteral("RestoreClick"));
    Later(project->AddLargeButton(QStringLiteral("Project &Info")), cmd::ProjectInfo);
    TRibbonGroup *online = home->AddGroup(QStringLiteral("Online"));
    QToolButton *oln = online->AddLargeButton(QStringLiteral("OFF&LINE"));
    // ShowOnlineButton and the icon table find the button by this name whatever its caption says
    // at the moment.
    oln->setObjectName(QStringLiteral("OLN"));
    Later(oln, QStringLiteral("OLNClick"));
    // Read and Write sit in HOME/Online and in EDIT/Parameters.
    auto addTransfers = [this](TRibbonGroup *group) {
        QToolButton *read = group->AddLargeButton(QStringLiteral("&Read from Drive"));
        // Both copies get the same object name on purpose: SetCaptions and ApplyCommandIcons
        // search for all buttons of a name, so neither copy is missed.
        read->setObjectName(QStringLiteral("dxBarLargeButton6"));
        Later(read, cmd::ReadFromDrive);
        QToolButton *write = group->AddLargeButton(QStringLiteral("&Write to Drive"));
        write->setObjectName(QStringLiteral("dxBarLargeButton7"));
        Later(write, cmd::WriteToDrive);
    };
    addTransfers(online);
    QToolButton *model = online->AddLargeButton(QStringLiteral("Model"));
    model->setObjectName(QStringLiteral("dxBarLargeButton4"));
    Later(model, QStringLiteral("Drive_Selection_Click"));
    QToolButton *comm = online->AddLargeButton(QStringLiteral("Communication"));
    comm->setObjectName(QStringLiteral("dxBarLargeButton5"));
    Later(comm, QStringLiteral("CommunicationSetupClick"));
    addActiveView(home);

    TRibbonTab *edit = RibbonMenu->AddTab(QStringLiteral("EDIT"), QStringLiteral("E"));
    TRibbonGroup *parameters = edit->AddGroup(QStringLiteral("Parameters"));
    addTransfers(parameters);
    Later(parameters->AddLargeButton(QStringLiteral("Parameter Overview")), QStringLiteral("ParameterOverviewClick"));
    Later(parameters->AddLargeButton(QStringLiteral("Parameter Groups")), QStringLiteral("ParameterGroupsClick"));
    Later(parameters->AddSmallButton(QStringLiteral("Modified Parameters")), QStringLiteral("ModifiedParametersClick"));
    Later(parameters->AddSmallButton(QStringLiteral("Search")), QStringLiteral("SearchClick"));
    QToolButton *compare = parameters->AddSmallButton(QStringLiteral("Compare"));
    compare->setObjectName(QStringLiteral("dxBarButton20"));
    Later(compare, QStringLiteral("CompareClick"));
    QToolButton *compareFile = parameters->AddSmallButton(QStringLiteral("Compare file"));
    compareFile->setObjectName(QStringLiteral("dxBarButton21"));
    Later(compareFile, QStringLiteral("CompareFileClick"));
    QToolButton *wizard = parameters->AddLargeButton(QStringLiteral("Basic Startup Wizard"));
    wizard->setObjectName(QStringLiteral("dxBarLargeButton35"));
    Later(wizard, QStringLiteral("QuickClick"));
    QToolButton *init = parameters->AddSmallButton(QStringLiteral("Initialize Drive"));
    init->setObjectName(QStringLiteral("dxBarButton11"));
    Later(init, QStringLiteral("InitializeDriveClick"));
    QToolButton *restoreDefault = parameters->AddSmallButton(QStringLiteral("Restore"));
    restoreDefault->setObjectName(QStringLiteral("RestoreDefault"));
    Later(restoreDefault, QStringLiteral("RestoreDefaultClick"));
    QToolButton *mail = parameters->AddSmallButton(QStringLiteral("E-ma&il"));
    mail->setObjectName(QStringLiteral("dxBarButtonMail"));
    Later(mail, QStringLiteral("CreateMailClick"));
    addActiveView(edit);

    TRibbonTab *startup = RibbonMenu->AddTab(QStringLiteral("STARTUP AND DIAGNOSTICS"), QStringLiteral("S"));
    TRibbonGroup *start = startup->AddGroup(QStringLiteral("Startup"));
    QToolButton *keypad = start->AddLargeButton(QStringLiteral("Keypad Control"));
    keypad->setObjectName(QStringLiteral("dlbStat_Keyp"));
    Later(keypad, QStringLiteral("dlbStat_KeypClick"));
    QToolButton *monitor = start->AddLargeButton(QStringLiteral("Monitor Panel"));
    monitor->setObjectName(QStringLiteral("dxBarLargeButton11"));
    Later(monitor, QStringLiteral("MonitorPanelClick"));
    QToolButton *trend = start->AddLargeButton(QStringLiteral("Trend Recorder"));
    trend->setObjectName(QStringLiteral("dxBarLargeButton13"));
    Later(trend, QStringLiteral("TrendRecorderClick"));
    QToolButton *diagnostics = start->AddLargeButton(QStringLiteral("Diagnostics"));
    diagnostics->setObjectName(QStringLiteral("dxBarLargeButton12"));
    Later(diagnostics, QStringLiteral("DiagnosticsClick"));
    QToolButton *autoTune = start->AddLargeButton(QStringLiteral("Drive Auto-tuning"));
    autoTune->setObjectName(QStringLiteral("dbbStat_AutoTune"));
    autoTune->setEnabled(false);
    connect(start->AddSmallButton(QStringLiteral("Drive Setup Examples")), &QToolButton::clicked, this, [] {
        if (MainForm_Hooks().ShowWiringGuide)
            MainForm_Hooks().ShowWiringGuide();
    });
    connect(start->AddSmallButton(QStringLiteral("Keypad Demo")), &QToolButton::clicked, this, [] {
        if (MainForm_Hooks().ShowKeypadDemo)
            MainForm_Hooks().ShowKeypadDemo();
    });
    addActiveView(startup);

    TRibbonTab *help = RibbonMenu->AddTab(QStringLiteral("HELP"));
    TRibbonGroup *helpMenu = help->AddGroup(QStringLiteral("Help Menu"));
    connect(helpMenu->AddLargeButton(QStringLiteral("Help Contents")), &QToolButton::clicked, this,
            [this] { GetHelp(QStringLiteral("contents")); });
    connect(helpMenu->AddLargeButton(QStringLiteral("Check for Update")), &QToolButton::clicked, this,
            &TMainForm::CheckForUpdatesClick);
    QToolButton *warranty = helpMenu->AddLargeButton(QStringLiteral("Submit Warranty"));
    warranty->setObjectName(QStringLiteral("blbWarranty"));
    Later(helpMenu->AddLargeButton(QStringLiteral("About")), QStringLiteral("AboutClick"));
    addActiveView(help);

    // Hidden tabs: their commands are kept but not shown. The drive clock's
    // button lives here, so no visible group offers it.
    TRibbonTab *preferences = RibbonMenu->AddTab(QStringLiteral("Preferences"), QString(), false);
    QToolButton *clock = preferences->AddGroup(QStringLiteral("Drive"))->AddLargeButton(QStringLiteral("Set time and date"));
    clock->setObjectName(QStringLiteral("SetTimeDateButton"));
    Later(clock, QStringLiteral("SetTimeDateClick"));
    // Nor does any group offer the drive-memory overview.
    QToolButton *memory = preferences->AddGroup(QStringLiteral("Memory"))->AddLargeButton(QStringLiteral("Parameters (memory)"));
    memory->setObjectName(QStringLiteral("dxBarButton34"));
    Later(memory, QStringLiteral("DriveMemoryClick"));
    RibbonMenu->AddTab(QStringLiteral("PLC"), QString(), false);
}

void TMainForm::ApplyCommandIcons()
{
    // The search goes through all levels below the ribbon, hidden tabs included. The network bar
    // is not part of the ribbon and has to be searched separately.
    QList<QToolButton *> buttons = RibbonMenu->findChildren<QToolButton *>();
    if (NetworkBar != nullptr)
        buttons += NetworkBar->findChildren<QToolButton *>();
    for (QToolButton *button : buttons)
        for (const TCommandIcon &entry : CommandIcons)
            if (button->objectName() == QLatin1String(entry.Button)) {
                button->setIcon(QIcon::fromTheme(QString::fromLatin1(entry.Icon)));
                break;
            }
}

void TMainForm::AddShortcut(const QKeySequence &key, const QString &command)
{
    // The key press goes straight to RunCommand, which does not ask the command's condition. A
    // handler that has a shortcut must therefore cope with being called while its button is
    // greyed.
    auto *shortcut = new QShortcut(key, this);
    shortcut->setObjectName(command + QStringLiteral("Shortcut"));
    connect(shortcut, &QShortcut::activated, this, [this, command] { RunCommand(command); });
}

void TMainForm::SetCaptions()
{
    const QStringList params{SeriesName};
    struct Row
    {
        // The object name of the button, not its caption.
        const char *Name;
        const char *Template;
        // When true, the caption given in BuildRibbon survives together with its access key: the
        // transfer button stays "&Read from Drive" and only its tooltip becomes "Read all
        // parameters from the QD70".
        bool HintOnly;
    };
    // The rows are applied from top to bottom, and the two for "dxBarLargeButton4" depend on that.
    // The first sets both caption and tooltip to "QD70 Model", the second then replaces the
    // tooltip alone. The other way round, the longer tooltip would be lost.
    static const Row rows[] = {
        {"dxBarButton11", "%p1% system clear / factory reset (Online)", false},
        {"dxBarButton20", "Compare to %p1%", false},
        {"dxBarButton21", "Compare file to %p1%", false},
        {"dxBarButton34", "Parameters (%p1% memory)", false},
        {"dxBarLargeButton4", "%p1% Model", false},
        {"dxBarLargeButton4", "Select %p1% Model and Software Version", true},
        {"dxBarLargeButton5", "Communication Setup", false},
        {"dxBarLargeButton6", "Read all parameters from the %p1%", true},
        {"dxBarLargeButton7", "Write all parameters to the %p1%", true},
        {"SetTimeDateButton", "%p1% set time and date (Online)", false},
    };
    // An item that sits in two groups is a button in each.
    for (const Row &row : rows)
        for (QToolButton *button : RibbonMenu->findChildren<QToolButton *>(QString::fromLatin1(row.Name)))
            Menu2_SetButtonCaptionAndHint(button,
                                          Menu2_SetButtonTextWithParams(QString::fromLatin1(row.Template), params),
                                          row.HintOnly);
}

void TMainForm::BuildNetworkBar()
{
    // The bar is docked under the ribbon for good (it cannot be moved or
    // closed): a plain row below the ribbon in the window's top area.
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("RibbonArea"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    // The layout takes the ribbon over from the window and makes it a child of this area, so
    // ribbon and network bar are laid out as one block.
    topLayout->addWidget(RibbonMenu);
    NetworkBar = new QFrame(top);
    NetworkBar->setObjectName(QStringLiteral("Network"));
    NetworkBar->setFrameShape(QFrame::StyledPanel);
    auto *bar = new QHBoxLayout(NetworkBar);
    bar->setContentsMargins(4, 2, 4, 2);
    topLayout->addWidget(NetworkBar);
    // Puts the block where a main window has its menu bar, above the central pages and across the
    // full width.
    setMenuWidget(top);

    // The network tree in a combo box: the tree is the drop-down list.
    auto *tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setObjectName(QStringLiteral("NetworkTree"));
    Network = new QComboBox(this);
    Network->setObjectName(QStringLiteral("Network"));
    Network->setFixedWidth(400);
    // Editable so that a text can be shown which is no entry of the tree, as FormShow does with
    // "QD70 Network". The read-only line below keeps the user from typing into it.
    Network->setEditable(true);
    Network->lineEdit()->setReadOnly(true);
    // The tree's own model must be set before the tree becomes the view: setView hands the combo's
    // current model to the view, and a QTreeWidget does not accept a model other than its own.
    Network->setModel(tree->model());
    Network->setView(tree);
    bar->addWidget(Network);
    // Created as a child of the window, but addWidget moves it into NetworkBar. That is where
    // ApplyCommandIcons looks for it and the scan button.
    QToolButton *go = new QToolButton(this);
    go->setText(QStringLiteral("Go!"));
    go->setObjectName(QStringLiteral("GoNetwork"));
    Later(go, QStringLiteral("GoNetworkClick"));
    bar->addWidget(go);
    QToolButton *scan = new QToolButton(this);
    scan->setText(QStringLiteral("Scan Network"));
    scan->setObjectName(QStringLiteral("ScanNetwork"));
    // Connected directly and not through Later, so RefreshCommandStates does not touch it, whereas
    // the "Go!" button depends on a registered handler.
    connect(scan, &QToolButton::clicked, this, &TMainForm::ScanNetworkClick);
    bar->addWidget(scan);
    bar->addStretch(1);
    // Connects the network scan with this tree. The destructor empties these hooks, because the
    // tree goes away with the window.
    NetScan_MainWindowHooks() = NetScan_TreeWidgetHooks(tree, this);
}

namespace {

// The welcome picture: drawn for a design of 1000 x 590 and scaled to the page.
class TWelcomePicture : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs over the full height of the page and is filled over all of it, so no
        // bare border shows where the page is larger than the design.
        QLinearGradient background(0, 0, 0, height());
        background.setColorAt(0, QColor(0x1f, 0x3f, 0x6e));
        background.setColorAt(1, QColor(0x0d, 0x1b, 0x2e));
        p.fillRect(rect(), background);
        const double sx = width() / 1000.0;
        const double sy = height() / 590.0;
        // The same centring as in MainForm_HotSpotPosition, so text and buttons move together when
        // the page changes size. A page 1184 wide shifts the drawing by 92; a page narrower than
        // 1000 gives a negative offset, which cuts off both sides equally.
        const double ox = (width() - 1000) / 2.0;
        const double oy = (height() - 590) / 2.0;
        Q_UNUSED(sx);
        Q_UNUSED(sy);
        p.setPen(Qt::white);
        QFont title = font();
        title.setPointSize(30);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRectF(ox + 60, oy + 150, 560, 70), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("QD70 Link"));
        QFont sub = font();
        sub.setPointSize(13);
        p.setFont(sub);
        p.setPen(QColor(0xc8, 0xd6, 0xea));
        p.drawText(QRectF(ox + 60, oy + 225, 560, 150), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("Configure, compare and watch QD70 variable-frequency drives over Modbus.\n\n"
                                  "Start a new project, open a saved one, or go online and read the "
                                  "parameters from the drive."));
        p.setPen(QPen(QColor(0x4f, 0x7f, 0xbf), 2));
        // The dividing line stands at 640 in the design and the buttons begin at 669, which leaves
        // 29 pixels between them. It runs from 150 to 420 and so covers the buttons, which reach
        // from 177 to 390.
        p.drawLine(QPointF(ox + 640, oy + 150), QPointF(ox + 640, oy + 420));
    }
};

QPushButton *makeHotSpot(const QString &caption, QWidget *parent)
{
    auto *spot = new QPushButton(caption, parent);
    spot->setFlat(true);
    spot->setCursor(Qt::PointingHandCursor);
    // The height has to fit the tops given in PlaceHotSpots: the closest pair is at 233 and 286,
    // so 44 leaves a gap of 9 pixels. A height above 53 would make the two overlap.
    spot->setFixedSize(260, 44);
    spot->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 15px; text-align: left;"
                                       " padding-left: 14px; border: 1px solid #4f7fbf; border-radius: 4px;"
                                       " background: rgba(255,255,255,20); }"
                                       "QPushButton:hover { background: rgba(255,255,255,55); }"));
    return spot;
}

} // namespace

void TMainForm::BuildPages()
{
    MainPageControl = new QStackedWidget(this);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    setCentralWidget(MainPageControl);

    // Page 0: welcome.
    auto *welcome = new QWidget(MainPageControl);
    welcome->setObjectName(QStringLiteral("Welcome"));
    auto *welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    MainMenuBackground = new TWelcomePicture(welcome);
    MainMenuBackground->setObjectName(QStringLiteral("MainMenuBackground"));
    // The picture gets its size from the layout, which can happen after the window's own resize
    // event. Watching the picture itself catches the final size.
    MainMenuBackground->installEventFilter(this);
    welcomeLayout->addWidget(MainMenuBackground, 1);
    // The four buttons lie on the picture outside any layout. PlaceHotSpots gives them their
    // positions.
    auto *spotNew = makeHotSpot(QStringLiteral("New Project"), MainMenuBackground);
    auto *spotOpen = makeHotSpot(QStringLiteral("Open Project"), MainMenuBackground);
    auto *spotOverview = makeHotSpot(QStringLiteral("Parameter Overview"), MainMenuBackground);
    auto *spotHelp = makeHotSpot(QStringLiteral("Help and Documentation"), MainMenuBackground);
    HotSpot_NewProject = spotNew;
    HotSpot_OpenProject = spotOpen;
    HotSpot_ParameterOverview = spotOverview;
    HotSpot_HelpDoc = spotHelp;
    connect(spotNew, &QPushButton::clicked, this, [this] { RunCommand(cmd::New); });
    connect(spotOpen, &QPushButton::clicked, this, [this] { RunCommand(cmd::Open); });
    connect(spotOverview, &QPushButton::clicked, this, [this] {
        if (MainForm_Hooks().ShowParameterOverview)
            MainForm_Hooks().ShowParameterOverview();
        else
            ShowParameterScreen();
    });
    connect(spotHelp, &QPushButton::clicked, this, &TMainForm::ShowHelpScreen);
    auto *webRow = new QHBoxLayout;
    URL = new TLink(welcome);
    URL->setObjectName(QStringLiteral("URL"));
    webRow->addStretch(1);
    webRow->addWidget(URL);
    webRow->setContentsMargins(8, 4, 8, 4);
    welcomeLayout->addLayout(webRow);
    // The order of the addWidget calls on MainPageControl fixes the page numbers 0, 1 and 2, which
    // the Show methods and MainPageControlChange use as plain numbers. A new page belongs at the
    // end.
    MainPageControl->addWidget(welcome);

    // Page 1: the parameter overview (built by the overview's own code).
    ParameterPage = new QWidget(MainPageControl);
    ParameterPage->setObjectName(QStringLiteral("Parameters"));
    new QVBoxLayout(ParameterPage);
    MainPageControl->addWidget(ParameterPage);

    // Page 2: help and documentation.
    auto *helpPage = new QWidget(MainPageControl);
    helpPage->setObjectName(QStringLiteral("Help and Documentation"));
    auto *helpLayout = new QVBoxLayout(helpPage);
    helpLayout->setContentsMargins(40, 30, 40, 30);
    helpLayout->setSpacing(10);
    auto heading = [helpPage, helpLayout](const QString &text) {
        auto *label = new QLabel(text, helpPage);
        QFont f = label->font();
        f.setPointSize(f.pointSize() + 4);
        f.setBold(true);
        label->setFont(f);
        helpLayout->addSpacing(8);
        helpLayout->addWidget(label);
    };
    auto link = [this, helpPage, helpLayout](const QString &text, const std::function<void()> &run) {
        auto *label = new TLink(text, helpPage);
        label->setObjectName(text);
        // The connection keeps its own copy of the function, so the temporary passed by the caller
        // may end with the call.
        connect(label, &TLink::clicked, this, run);
        helpLayout->addWidget(label);
    };
    heading(QStringLiteral("Help"));
    link(QStringLiteral("Program Help"), [this] { GetHelp(QStringLiteral("contents")); });
    link(QStringLiteral("Check for updates"), [this] { CheckForUpdatesClick(); });
    heading(QStringLiteral("Drive Documentation"));
    // A bare file name is enough here: OpenPdfDocument looks for it in the program folder.
    link(QStringLiteral("QD70 Drive Brochure"), [this] { OpenPdfDocument(QStringLiteral("QD70BR.PDF")); });
    link(QStringLiteral("QD70 Startup and Installation Manual"),
         [this] { OpenPdfDocument(QStringLiteral("QD70SI.PDF")); });
    link(QStringLiteral("QD70 Instruction Manual"), [this] { OpenPdfDocument(QStringLiteral("QD70IM.PDF")); });
    heading(QStringLiteral("Examples"));
    link(QStringLiteral("Drive Setup Examples"), [] {
        if (MainForm_Hooks().ShowWiringGuide)
            MainForm_Hooks().ShowWiringGuide();
    });
    link(QStringLiteral("Keypad Demo"), [] {
        if (MainForm_Hooks().ShowKeypadDemo)
            MainForm_Hooks().ShowKeypadDemo();
    });
    heading(QStringLiteral("About"));
    // Created without text or address; FormShow fills in both, as it does for the link on the
    // welcome page.
    UrlLink = new TLink(helpPage);
    UrlLink->setObjectName(QStringLiteral("UrlLink"));
    helpLayout->addWidget(UrlLink);
    helpLayout->addStretch(1);
    MainPageControl->addWidget(helpPage);

    // Connected after the pages are in. Adding the first page to an empty stack already makes it
    // the current one, and that change is not meant to be handled while the rest is still being
    // built.
    connect(MainPageControl, &QStackedWidget::currentChanged, this, &TMainForm::MainPageControlChange);
}

void TMainForm::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    auto panel = [this, bar](const char *name, int width) {
        auto *label = new TStatusPanel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(width);
        label->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(label);
        return label;
    };
    // The panels appear from left to right in the order of creation, not of their numbers:
    // software version, model, connection, and last the update notice.
    StatusPanel3 = panel("StatusPanel3", 160);
    StatusPanel2 = panel("StatusPanel2", 220);
    StatusPanel1 = panel("StatusPanel1", 170);
    STATUSPANEL4 = panel("STATUSPANEL4", 170);
    STATUSPANEL4->setToolTip(QStringLiteral("Click here to update software"));
    STATUSPANEL4->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    STATUSPANEL4->hide();
    auto led = [this, bar](const char *name, const QColor &color, const char *hint) {
        auto *rect = new TiLedRectangle(color, this);
        rect->setObjectName(QString::fromLatin1(name));
        rect->setToolTip(QString::fromLatin1(hint));
        // Permanent widgets sit at the right end of the bar, and temporary messages do not cover
        // them.
        bar->addPermanentWidget(rect);
        rect->hide();
        return rect;
    };
    HEARTBEAT = led("HEARTBEAT", QColor(0x20, 0xd0, 0x20), "Serial Heartbeat");
    ilrAlrm = led("ilrAlrm", QColor(0xf0, 0xc0, 0x00), "Last Alarm");
    ilrTrip = led("ilrTrip", QColor(0xe0, 0x20, 0x20), "Last Trip");

    // A click on the connection text runs the same command as the online button of the ribbon.
    connect(StatusPanel1, &TStatusPanel::clicked, this, &TMainForm::OLNClick);
    // The model and the software version are chosen by the same command, so both panels share this
    // function.
    auto selectModel = [this] { RunCommand(QStringLiteral("Drive_Selection_Click")); };
    connect(StatusPanel2, &TStatusPanel::clicked, this, selectModel);
    connect(StatusPanel3, &TStatusPanel::clicked, this, selectModel);
    connect(STATUSPANEL4, &TStatusPanel::clicked, this, &TMainForm::CheckForUpdatesClick);
}

// ---- Services ----------------------------------------------------------------------------------
void TMainForm::GetHelp(const QString &topic)
{
    hlpHelp->HelpTopic(topic);
}

void TMainForm::ScanNetworkClick()
{
    NetScan_ShowNetworkScan();
}

void TMainForm::OLNClick()
{
    RunCommand(QStringLiteral("OLNClick"));
}

// ---- Pages ---------------------------------------------------------------------------------------
void TMainForm::ShowWelcomeScreen()
{
    // Runs before the page changes. If nothing is registered under the name, RunCommand passes
    // over it and the switch still takes place.
    RunCommand(QStringLiteral("ResetReportPage"));
    MainPageControl->setCurrentIndex(0);
}

void TMainForm::ShowParameterScreen()
{
    RunCommand(QStringLiteral("ResetReportPage"));
    MainPageControl->setCurrentIndex(1);
    // Comes after the switch, so that the tree's page is the one in front when the focus moves
    // there.
    RunCommand(QStringLiteral("FocusGroupTree"));
}

void TMainForm::ShowHelpScreen()
{
    MainPageControl->setCurrentIndex(2);
}

void TMainForm::MainPageControlChange()
{
    const int page = MainPageControl->currentIndex();
    // The position in this list is the page number. On page 1, "Parameters" is disabled while
    // "Welcome" and "Help" are enabled, so the view buttons offer just the pages that are not
    // showing.
    const QString captions[] = {QStringLiteral("Welcome"), QStringLiteral("Parameters"), QStringLiteral("Help")};
    // Each of the four tabs has its own copy of these buttons, so all matches are visited. The
    // test of the parent's name leaves alone a button of the same name in another group.
    for (int i = 0; i < 3; ++i)
        for (QToolButton *button : RibbonMenu->FindCommands(captions[i]))
            if (button->parentWidget() != nullptr && button->parentWidget()->objectName() == QStringLiteral("Active View"))
                button->setEnabled(i != page);
}

void TMainForm::PlaceHotSpots()
{
    const int w = MainMenuBackground->width();
    const int h = MainMenuBackground->height();
    // All four buttons share one column, so the calls differ only in the design height. At a
    // picture height of 690 each top moves down by 50, and the first button lands at 227.
    HotSpot_NewProject->move(MainForm_HotSpotPosition(w, h, 177));
    HotSpot_OpenProject->move(MainForm_HotSpotPosition(w, h, 233));
    HotSpot_ParameterOverview->move(MainForm_HotSpotPosition(w, h, 286));
    HotSpot_HelpDoc->move(MainForm_HotSpotPosition(w, h, 346));
}

// ---- Help page and update notice -------------------------------------------------------------------
std::function<bool()> &Menu2_PdfViewerInstalled()
{
    // Kept as a replaceable function: the caller gets a reference and can put a different test in
    // its place.
    static std::function<bool()> installed = [] {
        // The desktop's default handler of PDF files.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            return false;
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("application/pdf")});
        // Waits up to three seconds, during which the window does not respond. A program that
        // fails to start or does not finish in time counts as no viewer installed.
        if (!query.waitForFinished(3000))
            return false;
        // The tool prints the name of the default handler and prints nothing when there is none,
        // so any remaining text means that a viewer is set.
        return !query.readAllStandardOutput().trimmed().isEmpty();
    };
    return installed;
}

void TMainForm::OpenPdfDocument(const QString &fileName)
{
    // The viewer is asked for before the file, so a user who lacks both is told about the viewer
    // first.
    if (!Menu2_PdfViewerInstalled()()) {
        Prompt_Information(QStringLiteral("This option requires a PDF viewer to be installed on your PC."));
        return;
    }
    const QString path = ProgramFolder + u'/' + fileName;
    if (QFile::exists(path)) {
        PDFLINK->setURL(QUrl::fromLocalFile(path).toString());
        PDFLINK->Click();
    } else {
        Prompt_Error(QStringLiteral("PDF File not found!"));
    }
}

void TMainForm::CheckForUpdatesClick()
{
    // Stops the alternation and sets the text explicitly, since the timer may have stopped on the
    // other wording.
    UpdateTimer->stop();
    STATUSPANEL4->setText(QStringLiteral("UPDATE AVAILABLE"));
    // The backstage view is put away before the dialog comes up, so that the two are not open
    // together.
    if (MainForm_Hooks().HideBackstage)
        MainForm_Hooks().HideBackstage();
    if (MainForm_Hooks().ShowUpdateDialog)
        MainForm_Hooks().ShowUpdateDialog();
}

void TMainForm::ShowUpdateNotice(bool updateAvailable)
{
    // The panel follows the answer, while the alternating text is started just for a positive one.
    STATUSPANEL4->setVisible(updateAvailable);
    if (updateAvailable)
        UpdateTimer->start();
}

void TMainForm::UpdateTimerTimer()
{
    // The text on the panel is the only record of which wording is due. The literal must match the
    // one set in CheckForUpdatesClick and FormShow; any other text switches to it.
    STATUSPANEL4->setText(STATUSPANEL4->text() == QStringLiteral("UPDATE AVAILABLE")
                              ? QStringLiteral("CLICK HERE TO UPDATE")
                              : QStringLiteral("UPDATE AVAILABLE"));
}

void TMainForm::PropertiesClick()
{
    if (MainForm_Hooks().ShowProperties)
        MainForm_Hooks().ShowProperties();
    // Refreshed afterwards in any case, so a change made in the properties shows up in the panels.
    Menu2_UpdateStatusBar();
}

// ---- First showing ------------------------------------------------------------------------------------
void TMainForm::ApplySkin()
{
    Skin_Apply(ProgramFolder);
}

void TMainForm::FormShow()
{
    TMainFormHooks &hooks = MainForm_Hooks();
    RibbonMenu->SetActiveTab(RibbonMenu->Tab(HomeTab));
    ApplySkin();
    Menu2_UpdateStatusBar();
    setWindowTitle(MainForm_ApplicationTitle);
    RibbonMenu->SetActiveTab(RibbonMenu->Tab(HomeTab));

    URL->setText(MakerWebAddress);
    URL->setURL(MakerWebAddress);
    UrlLink->setText(MakerWebAddress);
    UrlLink->setURL(MakerWebAddress);
    Network->setEditText(QStringLiteral("QD70 Network"));
    // The serial settings object may not exist, and the stored baud rate is then left unread.
    if (SerialSetup != nullptr)
        SerialSetup->Load_Baud();
    ShowWelcomeScreen();
    // Page 0 is normally current from the building on, so ShowWelcomeScreen causes no change
    // signal. Without this direct call the Welcome buttons would stay enabled while their page is
    // showing.
    MainPageControlChange();

    // Comes before the later call of CheckForUpdateAuto, so the update code has its settings path
    // and title by the time it is asked to check.
    if (hooks.InitializeUpdate)
        hooks.InitializeUpdate(SetupPath, MainForm_ApplicationTitle, QStringLiteral("CO49UQSX"),
                               QStringLiteral("/update/KCMC/QD70LINKP/QD70LINKP.INF"));
    // The cast gives null both when there is no splash and when it is of another type. The label
    // shows only if the hook exists and answers yes.
    if (auto *splash = qobject_cast<TLoading *>(Splash))
        splash->lblUpdateSplash->setVisible(hooks.UpdateNotificationEnabled && hooks.UpdateNotificationEnabled());
    STATUSPANEL4->setText(QStringLiteral("UPDATE AVAILABLE"));
    STATUSPANEL4->hide();
    // The check itself starts once the window is up (below).
    NetworkBar->setVisible(SerialSetup_IsMultiDrop());

    REGIST->Open();
    // The last search text of the previous run; FormClose writes it back under the same two names.
    LastSearchText = REGIST->ReadString(QStringLiteral("FHIS"), QStringLiteral("SF"), QString());
    REGIST->WriteString(QStringLiteral("PROGRAM"), QStringLiteral("INSTALLPATH"), ProgramFolder);
    REGIST->WriteString(QStringLiteral("PROGRAM"), QStringLiteral("VERSION"), Program_Version());
    Prg_L1A = REGIST->ReadBoolean(QStringLiteral("PRG"), QStringLiteral("L1A"), false);
    // Chooses the starting software version: slot 17 and its number when the stored flag is false
    // or missing, slot 0 and number 0 when it is true. This has to be settled before the status
    // bar is refreshed below.
    if (!Prg_L1A) {
        // The newest built-in version; its number is the one drives report (1190).
        SoftwareVersionIndex = 17;
        const auto &newest = SoftwareVersionTable[std::size_t(SoftwareVersionIndex)];
        FlashFileNumber = newest ? newest->FlashNum : 1190;
    } else {
        SoftwareVersionIndex = 0;
        FlashFileNumber = 0;
    }
    // Setting up default values is no change by the user. With the flag cleared, FormCloseQuery
    // does not offer to save until something is altered.
    ValuesChanged = false;
    DriveSize_BuildDriveTables(1);
    MainForm_UpdatePumpUnits();
    // The earlier refresh ran before the software version and the drive tables were set up; this
    // one brings the model and version panels up to date.
    Menu2_UpdateStatusBar();
    REGIST->Close();

    CommandLineFileExists = !CommandLineFile.isEmpty() && QFile::exists(CommandLineFile);
    // There are three ways to start. An existing project file is opened and no questions follow.
    // Otherwise, with Prg_L4 the welcome is only marked as pending. In the remaining case it is
    // marked and Timer1 asks the questions, unless it was pending already. A name that points to
    // no file is treated like no name at all.
    if (CommandLineFileExists) {
        if (hooks.OpenProjectFile)
            hooks.OpenProjectFile(CommandLineFile);
        Menu2_UpdateStatusBar();
    } else if (Prg_L4) {
        WelcomePending = true;
    } else if (!WelcomePending) {
        WelcomePending = true;
        Timer1->start();
    }
    Timer2->start();
    // Comes after the project has been opened, so conditions that look at the loaded state give
    // the right answer for the first display.
    RefreshCommandStates();
    // The splash is taken down last, so it covers the building of the tables and the opening of
    // the project.
    if (Splash != nullptr)
        Splash->hide();

    // The update check starts once the window is up and drawn (starting a
    // request loads the network and TLS back ends and looks the server's name
    // up), and its answer shows the notice whenever the server gives it.
    if (hooks.CheckForUpdateAuto)
        QTimer::singleShot(UpdateCheckDelayMs, this, [this] {
            // The answer may arrive long after the request, when the window is already destroyed.
            // The guarded pointer is null by then and the answer is ignored. The hook itself is
            // tested again as well, since it may have been cleared during the delay.
            QPointer<TMainForm> self(this);
            if (MainForm_Hooks().CheckForUpdateAuto)
                MainForm_Hooks().CheckForUpdateAuto([self](bool available) {
                    if (self)
                        self->ShowUpdateNotice(available);
                });
        });
}

// ---- Closing ----------------------------------------------------------------------------------------------
bool TMainForm::FormCloseQuery()
{
    // Answers whether the window may close. Cancelling here keeps it open with nothing changed.
    // The second question comes only with unsaved values: "No" closes without saving, and "Yes"
    // keeps the program running if the save hook reports failure.
    if (Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("End Software?"), TPromptButtons::OkCancel)
        == TPromptAnswer::Cancel)
        return false;
    // Cancelling the Save As keeps the program running: the changes are not lost.
    if (ValuesChanged
        && Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Save QD70 active parameter settings?"),
                      TPromptButtons::YesNo)
            == TPromptAnswer::Yes
        && MainForm_Hooks().SaveAs && !MainForm_Hooks().SaveAs())
        return false;
    // Lets the closed message boxes disappear and pending events run before the shutdown begins,
    // with a short pause for events that arrive late.
    QCoreApplication::processEvents();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    return true;
}

void TMainForm::FormClose()
{
    // The work below must not run twice, as it releases the tables and closes the channel.
    if (m_closed)
        return;
    m_closed = true;
    // The timers stop first, so no heartbeat comes due while the channel is being closed and the
    // tables are released.
    Timer1->stop();
    Timer2->stop();
    UpdateTimer->stop();
    if (SerialSetup != nullptr)
        SerialSetup->Save_Baud();
    REGIST->WriteString(QStringLiteral("FHIS"), QStringLiteral("SF"), LastSearchText);
    // The channel is closed before the tables go, so no communication is left open that could
    // still need them.
    if (ChannelOpen && SerialSetup != nullptr)
        SerialSetup->Close_Communications();
    DriveSize_DisposeDriveTables();
}

// ---- Events --------------------------------------------------------------------------------------------------
void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A show event also comes when the window is restored after being minimised. The flag keeps
    // the start-up work to the first one and is set beforehand, so a show event that arrives
    // during FormShow does not start it again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A window that has been closed already is accepted without asking again, because the question
    // is skipped when m_closed is true. A refused question leaves the flag false, and passing that
    // to the event keeps the window open.
    if (m_closed || !FormCloseQuery()) {
        event->setAccepted(m_closed);
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The layout may not have given the picture its new size yet. In that case the buttons are
    // placed by the old size and corrected when eventFilter sees the picture's own resize.
    PlaceHotSpots();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MainMenuBackground && event->type() == QEvent::Resize)
        PlaceHotSpots();
    // The filter only watches: the event is passed on, so the picture still handles its resize as
    // usual.
    return QMainWindow::eventFilter(watched, event);
}
