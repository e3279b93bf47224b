// The main window: ribbon, network bar, the pages (welcome, parameters, help
// and documentation), the status bar with its indicator LEDs, the timers, the
// first showing and the shutdown. The commands of the projects, the drive
// transfers, the overview, the connection and the backstage view are methods
// of this window too; until they are built they run through the command table
// (MainForm_Commands) and their buttons stay disabled while no command is set.
#pragma once

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QKeySequence;
struct TOnlineButtonState;

class QStackedWidget;
class QTimer;
class QToolButton;
class THelp;
class TLink;
class TReg;
class TRibbon;

// A small LED rectangle of the status bar.
class TiLedRectangle : public QFrame
{
    Q_OBJECT

public:
    explicit TiLedRectangle(const QColor &onColor, QWidget *parent = nullptr);
    bool Active() const { return m_active; }
    void SetActive(bool active);

private:
    QColor m_onColor;
    bool m_active = false;
};

// A status bar panel that runs a command when clicked.
class TStatusPanel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Services of windows built elsewhere that the main window calls. Each one
// is optional: while it is not connected the step does nothing.
struct TMainFormHooks
{
    // The update component: set up with the registry path, the program name,
    // the first-start key and the control file's path on the update server.
    std::function<void(const QString &registryPath, const QString &programName, const QString &firstStartKey,
                       const QString &controlFilePath)>
        InitializeUpdate;
    std::function<bool()> UpdateNotificationEnabled;
    // The silent check at start: starts it and returns; the callback gets
    // true when an update is available (the first window is not held up by
    // the server or the name lookup).
    std::function<void(const std::function<void(bool available)> &done)> CheckForUpdateAuto;
    std::function<void()> ShowUpdateDialog;

    // Opens a project file (the command line's, at start).
    std::function<void(const QString &fileName)> OpenProjectFile;
    // The start-up questions (one-shot timer after the first showing).
    std::function<void()> StartupQuestions;
    // One heartbeat poll.
    std::function<void()> Heartbeat;
    // Recent documents: loaded when the window is created, saved when it is destroyed.
    std::function<void()> LoadRecentDocuments;
    std::function<void()> SaveRecentDocuments;
    // Save As of the project (asked at closing when values changed); false
    // when nothing was saved (the dialog cancelled, the file not written).
    std::function<bool()> SaveAs;
    // Modal windows of the help page and the backstage view.
    std::function<void()> ShowWiringGuide;
    std::function<void()> ShowKeypadDemo;
    std::function<void()> ShowProperties;
    std::function<void()> ShowModelSelection;
    std::function<void()> ShowParameterOverview;
    std::function<void()> HideBackstage;
};
TMainFormHooks &MainForm_Hooks();
// The dependent pump units recomputed for the working column (the pump unit
// as the user chose it).
void MainForm_UpdatePumpUnits();

// Commands of the ribbon that other parts of the program fill in, by name
// ("OLNClick", "ReadFromDriveClick", ...). A button whose command is not set
// is disabled when the window shows.
QHash<QString, std::function<void()>> &MainForm_Commands();
// Conditions of commands whose window may be missing: a command with a
// condition is enabled only while the condition holds as well.
QHash<QString, std::function<bool()>> &MainForm_CommandConditions();

// Placeholders "%p1%", "%p2%", ... (any letter case) replaced by the parameters.
QString Menu2_SetButtonTextWithParams(const QString &templ, const QStringList &params);
// Trims the text; when not empty sets the hint and, unless hintOnly, the caption.
void Menu2_SetButtonCaptionAndHint(QToolButton *button, const QString &text, bool hintOnly = false);

// Where a welcome-screen hot spot goes on a picture of the given size: the
// design is 1000 x 590 with the spot at x 669 and the given y.
QPoint MainForm_HotSpotPosition(int pictureWidth, int pictureHeight, int designTop);

// Whether the desktop has a PDF viewer (replaceable for tests).
std::function<bool()> &Menu2_PdfViewerInstalled();

// The status bar texts.
QString Menu2_ConnectionText(bool online, bool multiDrop);

// The message of an unexpected exception.
QString MainForm_ExceptionText(const QString &message);
// The handler of unexpected exceptions: clears ApplicationReady, shows the
// message in an error box and ends the program (the fatal path).
[[noreturn]] void MainForm_HandleUnexpectedException(const QString &message);
// Runs a piece of event handling; an exception that escapes it (other than
// the fatal path's own) goes to the handler of unexpected exceptions.
bool MainForm_RunGuarded(const std::function<bool()> &handler);

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Services other windows call.
    void GetHelp(const QString &topic);
    void ScanNetworkClick();
    void OLNClick();

    // Pages.
    void ShowWelcomeScreen();
    void ShowParameterScreen();
    void ShowHelpScreen();
    void MainPageControlChange();

    // Help page and update notice.
    void OpenPdfDocument(const QString &fileName);
    void CheckForUpdatesClick();
    void UpdateTimerTimer();
    // The start-up check's answer: the notice shows while an update is available.
    void ShowUpdateNotice(bool updateAvailable);
    void PropertiesClick();

    // Runs a command of the command table, when set.
    void RunCommand(const QString &name);
    // Enables the buttons whose commands are set (and whose conditions hold).
    void RefreshCommandStates();

    // The first showing's steps (run once, by the first show event).
    void FormShow();
    // Closing: the question, then the storing and freeing.
    bool FormCloseQuery();
    void FormClose();
    // The window's end (saves the recent documents), once: run by the
    // program's end while the services it calls are still installed, else by
    // the destructor.
    void FormDestroy();

    void PlaceHotSpots();

    TRibbon *RibbonMenu = nullptr;
    // The network bar under the ribbon: tree combo, "Go!", "Scan Network".
    QFrame *NetworkBar = nullptr;
    QComboBox *Network = nullptr;
    QStackedWidget *MainPageControl = nullptr;
    QWidget *MainMenuBackground = nullptr;
    QWidget *HotSpot_NewProject = nullptr;
    QWidget *HotSpot_OpenProject = nullptr;
    QWidget *HotSpot_ParameterOverview = nullptr;
    QWidget *HotSpot_HelpDoc = nullptr;
    QWidget *ParameterPage = nullptr;
    TLink *URL = nullptr;
    TLink *UrlLink = nullptr;
    TLink *PDFLINK = nullptr;
    TStatusPanel *StatusPanel1 = nullptr;
    TStatusPanel *StatusPanel2 = nullptr;
    TStatusPanel *StatusPanel3 = nullptr;
    TStatusPanel *STATUSPANEL4 = nullptr;
    TiLedRectangle *HEARTBEAT = nullptr;
    TiLedRectangle *ilrAlrm = nullptr;
    TiLedRectangle *ilrTrip = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *UpdateTimer = nullptr;
    std::unique_ptr<TReg> REGIST;
    std::unique_ptr<THelp> hlpHelp;
    // Set when the splash window is to be hidden at the end of the first showing.
    QWidget *Splash = nullptr;
    bool FirstShowDone() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void SaveRibbonState();
    void ShowOnlineButton(const TOnlineButtonState &state);
    void ApplyCommandIcons();
    void AddShortcut(const QKeySequence &key, const QString &command);
    void BuildRibbon();
    void BuildNetworkBar();
    void BuildPages();
    void BuildStatusBar();
    void SetCaptions();
    void ApplySkin();
    // Connects a button to a command of the command table.
    void Later(QToolButton *button, const QString &name);

    QHash<QToolButton *, QString> m_commandButtons;
    bool m_shown = false;
    bool m_closed = false;
    bool m_destroyed = false;
};

inline TMainForm *MainForm = nullptr;

// The application's help file name; the help opens the compiled help of the same base name.
inline const QString MainForm_HelpFileName = QStringLiteral("QD70LINKP.hlp");
inline const QString MainForm_ApplicationTitle = QStringLiteral("KOVA QD70 Link Software");

// Refreshes the status bar of the main window (when it exists).
void Menu2_UpdateStatusBar();
// Hides an LED; switches it off unless it is the alarm or the trip LED.
void Menu2_ResetIndicatorLed(TiLedRectangle *led);
