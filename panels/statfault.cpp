/*
 * Polls one drive from inside a click handler, or shows demo values on a timer, and paints each
 * result on LEDs and labels through Show. StartStatClick holds the polling loop and pumps messages
 * between reads, so clicks, timers and closing are handled while it is still on the call stack.
 * Those handlers end it by raising StatusAbort, which the loop tests after each pump and after
 * each read; StatusLoopRunning tells whether polling counts as on. FormShow prepares a session and
 * loads the event log, and FormClose ends the session and saves it. The report is built from the
 * widgets, so it matches the screen.
 */
#include "panels/statfault.h"

#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/projectfile.h"
#include "model/edit/modelwidgets.h"
#include "model/kelshared.h"
#include "panels/nodelist.h"
#include "panels/panelhooks.h"
#include "panels/turntaking.h"
#include "platform/fatal.h"
#include "platform/prompt.h"
#include "platform/widgets/elidedlabel.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/reportcommands.h"
#include "platform/widgets/screenrate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString ReportBaseName = QStringLiteral("QD70PROJECT Status");
// The widest reading a value field shows: its size stays that of this text.
const QString ReadingWidestText = QStringLiteral("-65535.00");

TiLed *makeStatusLed(QWidget *parent, const QColor &color, const QString &name)
{
    return TiLed::Make(parent, color, name, 22);
}

void setLed(TiLed *led, bool on)
{
    if (led->Active() != on) // written only when it changes
        led->SetActive(on);
}

// Skips the write when the text is unchanged, so a poll that brings the same reading leaves the
// label alone.
void setText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("On") : QStringLiteral("Off");
}


} // namespace

TStatFault::TStatFault(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StatFault"));
    Fatal_InstallExceptionEnding(TExceptionEnding::Spaced);
    // The polling loop refreshes the indicators; the window shows them at screen rate.
    ScreenRate_Pace(this);
    setWindowTitle(QStringLiteral("Status and Fault Diagnoses"));
    // This timer is created stopped, and its running state doubles as the demo-mode flag that
    // DemoRunning reads.
    DemoTimer = new QTimer(this);
    DemoTimer->setInterval(500);
    connect(DemoTimer, &QTimer::timeout, this, [this] { DemoTimerTimer(); });
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    BuildLayout();
    // These flags are not members but are shared with code outside the class, so each new window
    // puts them back to the idle state.
    StatusAbort = false;
    StatusNodeIndex = 0;
    StatusKeypadRequest = false;
    StatusLoopRunning = false;
}

TStatFault::~TStatFault()
{
    // The flags outlive the window, so they are left saying that no polling goes on.
    StatusAbort = true;
    StatusLoopRunning = false;
}

// Creates the widgets with Qt parents, which delete them, so the member pointers own nothing. The
// menu and the command bar call the same click methods.
void TStatFault::BuildLayout()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);

    // The "&Control" menu.
    auto *bar = new QMenuBar(this);
    QMenu *control = bar->addMenu(QStringLiteral("&Control"));
    StartB = control->addAction(QStringLiteral("Diagnostics On"), this, [this] { StartStatClick(); });
    StopB = control->addAction(QStringLiteral("Diagnostics Off"), this, [this] { STOPBClick(); });
    DemoMode = control->addAction(QStringLiteral("Demo Mode"), this, [this] { DemoModeClick(); });
    KeypadAction = control->addAction(QStringLiteral("&Keypad"), this, [this] { DigitalOperator1Click(); });
    KeypadAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_K));
    control->addSeparator();
    control->addAction(QStringLiteral("Print preview"), this, [this] { PreviewClick(); });
    control->addAction(QStringLiteral("Print..."), this, [this] { PrintClick(); });
    control->addAction(QStringLiteral("Help"), this, [this] { HELPClick(); });
    control->addSeparator();
    control->addAction(QStringLiteral("E&xit"), this, [this] { CloseBClick(); });
    top->setMenuBar(bar);

    // The command bar.
    auto *buttons = new QHBoxLayout;
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them; setAutoDefault(false) prevents that. The name must be plain Latin-1 text.
    const auto button = [this, buttons](const QString &caption, const char *name, auto handler) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    StartB1 = button(QStringLiteral("Diagnostics On"), "StartB1", [this] { StartStatClick(); });
    StopB1 = button(QStringLiteral("Diagnostics Off"), "StopB1", [this] { STOPBClick(); });
    DemoB1 = button(QStringLiteral("Demo On/Off"), "DemoB1", [this] { DemoModeClick(); });
    DigitalOperator1 = button(QStringLiteral("&Keypad"), "DigitalOperator1", [this] { DigitalOperator1Click(); });
    ScanNetw = button(QStringLiteral("&Scan Network"), "ScanNetw", [this] { ScanNetwClick(); });
    SHOWNW = button(QStringLiteral("Network &Tree"), "SHOWNW", [this] { SHOWNWClick(); });
    Node1 = new QComboBox(this);
    Node1->setObjectName(QStringLiteral("Node1"));
    Node1->setMinimumWidth(110);
    // This signal also fires when code changes the list or the selection, not just on a user's
    // pick. Code that refills the list therefore blocks signals and calls Node1Change itself when
    // the new selection has to take effect.
    connect(Node1, &QComboBox::currentIndexChanged, this, [this] { Node1Change(); });
    buttons->addWidget(Node1);
    buttons->addStretch();
    // The 3 is a tag that SetActiveTab tests for, not a page index: the export page is the second
    // page added.
    ExportB = button(QStringLiteral("Export / E-Mail"), "ExportB", [this] { SetActiveTab(3); });
    HelpB = button(QStringLiteral("Get Help!"), "HELP", [this] { HELPClick(); });
    CloseB = button(QStringLiteral("Close"), "CloseB", [this] { CloseBClick(); });
    top->addLayout(buttons);

    Pages = new QTabWidget(this);
    // With the tab bar hidden, the user changes pages by the export button and by "Back to
    // Status".
    Pages->tabBar()->hide();
    top->addWidget(Pages, 1);

    // ---- Status page
    StatusPage = new QWidget(Pages);
    auto *grid = new QGridLayout(StatusPage);

    auto *statusBox = new QGroupBox(QStringLiteral("Drive Status"), StatusPage);
    auto *statusGrid = new QGridLayout(statusBox);
    // Each logical column takes two grid columns, the LED at col * 2 and its caption beside it.
    // "Reverse" with col 2 lands in grid columns 4 and 5.
    const auto statusLed = [&](const QString &caption, const char *name, const QColor &color, int row, int col) {
        TiLed *led = makeStatusLed(statusBox, color, QString::fromLatin1(name));
        statusGrid->addWidget(led, row, col * 2);
        statusGrid->addWidget(new QLabel(caption, statusBox), row, col * 2 + 1);
        return led;
    };
    READY = statusLed(QStringLiteral("Ready"), "READY", Qt::green, 0, 0);
    FAULT = statusLed(QStringLiteral("Fault"), "FAULT", Qt::red, 1, 0);
    STOP = statusLed(QStringLiteral("Stop"), "STOP", Qt::red, 0, 1);
    RUN = statusLed(QStringLiteral("Run"), "RUN", Qt::green, 1, 1);
    FWD = statusLed(QStringLiteral("Forward"), "FWD", Qt::green, 0, 2);
    REV = statusLed(QStringLiteral("Reverse"), "REV", Qt::green, 1, 2);
    grid->addWidget(statusBox, 0, 0);

    auto *faultBox = new QGroupBox(QStringLiteral("Fault"), StatusPage);
    auto *faultRow = new QHBoxLayout(faultBox);
    ERRLED = makeStatusLed(faultBox, Qt::red, QStringLiteral("ERRLED"));
    faultRow->addWidget(ERRLED);
    faultRow->addWidget(new QLabel(QStringLiteral("Active Fault:"), faultBox));
    // A fault text longer than the room is shortened, whole in the tool tip.
    FLTCODE = new TElidedLabel(QString(), faultBox);
    FLTCODE->setObjectName(QStringLiteral("FLTCODE"));
    FLTCODE->setMinimumWidth(260);
    // The same bold font is used again below for the five value fields.
    QFont bold = FLTCODE->font();
    bold.setBold(true);
    FLTCODE->setFont(bold);
    faultRow->addWidget(FLTCODE, 1);
    grid->addWidget(faultBox, 1, 0);

    auto *valueBox = new QGroupBox(QStringLiteral("Drive Signals"), StatusPage);
    auto *valueGrid = new QGridLayout(valueBox);
    // The index k ties the caption, value and unit of a row together, so both StatusValue tables
    // need at least five entries in the same order as the Values that Show writes.
    for (std::size_t k = 0; k < 5; ++k) {
        valueGrid->addWidget(new QLabel(QString::fromLatin1(StatusValueCaptions[k]), valueBox), int(k), 0);
        U[k] = new QLabel(valueBox);
        // The number is padded to two digits with zeros: k = 0 gives "U01" and k = 4 gives "U05".
        U[k]->setObjectName(QStringLiteral("U%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        U[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        U[k]->setFrameShape(QFrame::Panel);
        U[k]->setFrameShadow(QFrame::Sunken);
        U[k]->setMinimumWidth(90);
        U[k]->setFont(bold);
        ScreenRate_FixSize(U[k], {ReadingWidestText});
        valueGrid->addWidget(U[k], int(k), 1);
        UUnit[k] = new QLabel(QString::fromLatin1(StatusValueUnits[k]), valueBox);
        valueGrid->addWidget(UUnit[k], int(k), 2);
    }
    grid->addWidget(valueBox, 0, 1, 2, 1);

    auto *inputBox = new QGroupBox(QStringLiteral("Digital Inputs and Relay Output"), StatusPage);
    auto *inputGrid = new QGridLayout(inputBox);
    for (std::size_t k = 0; k < 5; ++k) {
        S[k] = makeStatusLed(inputBox, Qt::green, QStringLiteral("S%1").arg(k + 1));
        inputGrid->addWidget(S[k], 0, int(k), Qt::AlignHCenter);
        inputGrid->addWidget(new QLabel(QStringLiteral("S%1").arg(k + 1), inputBox), 1, int(k), Qt::AlignHCenter);
    }
    R1A = makeStatusLed(inputBox, QColor(255, 160, 0), QStringLiteral("R1A"));
    // S1 to S5 fill columns 0 to 4; using column 6 leaves column 5 empty, which sets the relay
    // apart from the inputs.
    inputGrid->addWidget(R1A, 0, 6, Qt::AlignHCenter);
    inputGrid->addWidget(new QLabel(QStringLiteral("RA/RB"), inputBox), 1, 6, Qt::AlignHCenter);
    grid->addWidget(inputBox, 2, 0);

    auto *analogBox = new QGroupBox(QStringLiteral("Analog Inputs"), StatusPage);
    auto *analogGrid = new QGridLayout(analogBox);
    // Places the value at col and its unit at col + 1, so readings at columns 1 and 3 fill columns
    // 1 to 4 and leave column 0 for the input's name.
    const auto reading = [&](const char *name, int row, int col, const QString &unit) {
        auto *label = new QLabel(analogBox);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(60);
        ScreenRate_FixSize(label, {ReadingWidestText});
        analogGrid->addWidget(label, row, col);
        analogGrid->addWidget(new QLabel(unit, analogBox), row, col + 1);
        return label;
    };
    analogGrid->addWidget(new QLabel(QStringLiteral("AVI"), analogBox), 0, 0);
    AI1_PCT = reading("AI1_PCT", 0, 1, QStringLiteral("%"));
    AI1_V = reading("AI1_V", 0, 3, QStringLiteral("V"));
    analogGrid->addWidget(new QLabel(QStringLiteral("ACI"), analogBox), 1, 0);
    AI2_PCT = reading("AI2_PCT", 1, 1, QStringLiteral("%"));
    AI2_I = reading("AI2_I", 1, 3, QStringLiteral("mA"));
    grid->addWidget(analogBox, 2, 1);
    // Row 3 holds nothing and takes the spare height, which keeps the boxes together at the top
    // when the window grows.
    grid->setRowStretch(3, 1);
    Pages->addTab(StatusPage, QStringLiteral("Status"));

    // ---- Export page
    ExportPage = new QWidget(Pages);
    auto *exportLayout = new QVBoxLayout(ExportPage);
    auto *reportRow = new QHBoxLayout;
    auto *preview = new QPushButton(QStringLiteral("Status Report Preview"), ExportPage);
    connect(preview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    reportRow->addWidget(preview);
    auto *print = new QPushButton(QStringLiteral("Print Report"), ExportPage);
    connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
    reportRow->addWidget(print);
    reportRow->addStretch();
    exportLayout->addLayout(reportRow);
    auto *exportRow = new QHBoxLayout;
    Report_AddExportButtons(exportRow, ExportPage, [this](TReportFormat format) { ExportClick(format); });
    exportRow->addStretch();
    exportLayout->addLayout(exportRow);
    auto *mailRow = new QHBoxLayout;
    CreateMail = new QPushButton(QStringLiteral("Create &E-Mail"), ExportPage);
    CreateMail->setObjectName(QStringLiteral("CreateMail"));
    connect(CreateMail, &QPushButton::clicked, this, [this] { CreateMailClick(); });
    mailRow->addWidget(CreateMail);
    MAILSTAT = new QLabel(QStringLiteral("-"), ExportPage);
    MAILSTAT->setObjectName(QStringLiteral("MAILSTAT"));
    mailRow->addWidget(MAILSTAT, 1);
    exportLayout->addLayout(mailRow);
    auto *back = new QPushButton(QStringLiteral("Back to Status"), ExportPage);
    connect(back, &QPushButton::clicked, this, [this] { Pages->setCurrentWidget(StatusPage); });
    exportLayout->addWidget(back, 0, Qt::AlignLeft);
    exportLayout->addStretch();
    Pages->addTab(ExportPage, QStringLiteral("Export / E-Mail"));

    // ---- Status bar with the progress LEDs
    auto *statusBar = new QHBoxLayout;
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFrameShape(QFrame::Panel);
    StatusPanel1->setFrameShadow(QFrame::Sunken);
    StatusPanel1->setMinimumWidth(80);
    statusBar->addWidget(StatusPanel1);
    StatusPanel2 = new QLabel(this);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusPanel2->setFrameShape(QFrame::Panel);
    StatusPanel2->setFrameShadow(QFrame::Sunken);
    statusBar->addWidget(StatusPanel2, 1);
    Gauge1 = new TiLedBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->Model().SetSegmentCount(10);
    Gauge1->setFixedWidth(120);
    statusBar->addWidget(Gauge1);
    top->addLayout(statusBar);

    // Comes after the buttons and menu actions have been created, because it dereferences both
    // sets.
    StoppedState();
    resize(760, 440);
}

// ---- Showing and closing ----------------------------------------------------------------------

void TStatFault::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimized window
    // is restored. Running FormShow then would reset the node list and stop a demo. The zero timer
    // defers FormShow to the event loop, so its prompts and network scan start after the show
    // event has been handled, and passing this as context drops the call if the window is
    // destroyed first.
    if (!event->spontaneous())
        QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TStatFault::FormShow()
{
    // Load can return false without LoadFailed being set, and that case passes without a message.
    // A real failure stays recorded in m_log, where FormClose looks at it before saving.
    if (!m_log.Load(EventLog_ReadPath(), EventLog_WritePath()) && m_log.LoadFailed())
        Prompt_Warning(QStringLiteral("The event log was not loaded. %1 The file is kept as it is.").arg(m_log.LoadError()));

    Pages->setCurrentWidget(StatusPage);
    {
        // Clearing and refilling the list moves the current index, which would run Node1Change
        // halfway through the setup.
        const QSignalBlocker quiet(Node1);
        Node1->clear();
        Node1->addItem(NoNetworkEntry);
    }
    StatusNodeIndex = 0;
    Setbar(0);
    BusToken = 1;
    DemoTimer->stop();
    // What the last session showed was read then, or was the demo's: with no
    // loop reading now, nothing read shows.
    if (!StatusLoopRunning)
        Show(Status_NotAvailable());
    // Reset before Timer1Timer runs below, so the status bar does not report a failed read from an
    // earlier session.
    m_readFailed = false;
    Timer1->start();
    Timer1Timer();

    // Choosing a node needs a multi-drop link and a window that is not in offline mode. If either
    // is missing, the list and both network buttons are disabled and the method ends in this block
    // or at the check right after it.
    if (OfflineWindowMode || !SerialSetup_IsMultiDrop()) {
        Node1->setEnabled(false);
        Node1->setCurrentIndex(0);
        ScanNetw->setEnabled(false);
        SHOWNW->setEnabled(false);
        if (!SerialSetup_IsMultiDrop())
            return;
    }
    if (OfflineWindowMode)
        return;
    ScanNetw->setEnabled(true);
    SHOWNW->setEnabled(true);
    Node1->setEnabled(true);
    // The question appears only while no scan has been made. If the user declines, the list keeps
    // its placeholder entry and StartStatClick refuses to poll until a scan is done.
    if (!NetworkScanned
        && Prompt_Ask(TPromptKind::Confirmation,
                      QStringLiteral("Network has not been scanned !, would you like to scan it now ?"),
                      TPromptButtons::YesNo)
               == TPromptAnswer::Yes)
        Panels_ScanNetwork();
    if (NetworkScanned)
        RebuildNodeList();
    // RebuildNodeList selects the entry with signals blocked, so setting the same index again
    // emits nothing. The direct call to Node1Change is what takes the selected address over into
    // DriveAddress.
    Node1->setCurrentIndex(StatusNodeIndex);
    Node1Change();
}

// Refills the list and selects the entry of the current DriveAddress. Signals are blocked
// throughout, so the caller has to call Node1Change afterwards.
void TStatFault::RebuildNodeList()
{
    const QStringList entries = Panels_NodeEntries();
    const QSignalBlocker quiet(Node1);
    Node1->clear();
    Node1->addItems(entries);
    StatusNodeIndex = Panels_NodeIndexOf(entries, DriveAddress);
    Node1->setCurrentIndex(StatusNodeIndex);
}

void TStatFault::closeEvent(QCloseEvent *event)
{
    StatusAbort = true;
    FormClose();
    QDialog::closeEvent(event);
}

// Escape closes a QDialog through reject without a close event, so the session has to be ended
// here too. QDialog::closeEvent itself calls reject on a visible dialog, which means FormClose can
// run twice for one closing and must stay repeatable.
void TStatFault::reject()
{
    StatusAbort = true;
    FormClose();
    QDialog::reject();
}

// Raising the abort flag does not end a running loop at once: the loop leaves at its next check,
// after this handler has returned to it.
void TStatFault::FormClose()
{
    StatusAbort = true;
    StatusLoopRunning = false;
    DemoTimer->stop();
    Timer1->stop();
    HideKeypad();
    // Nothing is written after a failed load; a failed save says so.
    QString reason;
    if (!m_log.LoadFailed() && !m_log.Save(EventLog_WritePath(), &reason))
        Prompt_Warning(QStringLiteral("The event log %1 could not be saved: %2. The previous file was kept.")
                           .arg(QDir::toNativeSeparators(EventLog_WritePath()), reason));
}

// ---- The loop ---------------------------------------------------------------------------------

void TStatFault::StoppedState()
{
    // Start and stop each exist as a button and a menu action, and the two must be switched
    // together.
    StartB1->setEnabled(true);
    StartB->setEnabled(true);
    StopB1->setEnabled(false);
    StopB->setEnabled(false);
    // The keypad controls follow StatusLoopRunning, so a caller that ends polling must clear that
    // flag before calling this method.
    DigitalOperator1->setEnabled(StatusLoopRunning);
    KeypadAction->setEnabled(StatusLoopRunning);
}

bool TStatFault::DemoRunning() const
{
    return DemoTimer->isActive();
}

// Returns only when polling has ended, since the loop runs inside this call. Everything the user
// does meanwhile is handled from within the message pump.
void TStatFault::StartStatClick()
{
    // Two flags are needed because STOPBClick clears StatusLoopRunning while the loop is still on
    // the call stack. A start click arriving before the loop has unwound would nest a second loop
    // in the first; m_loopActive turns it away.
    if (StatusLoopRunning || m_loopActive)
        return;
    if (!Online) {
        Prompt_Ask(TPromptKind::Confirmation, StatusOfflineMessage, TPromptButtons::Ok);
        return;
    }
    // With a demo on, STOPBClick just stops its timer and blanks the readings. The demo has to be
    // off before polling, because Refresh chooses its data source by DemoRunning.
    if (DemoRunning())
        STOPBClick();
    if (SerialSetup_IsMultiDrop() && !NetworkScanned) {
        Prompt_Information(QStringLiteral("Please scan network first !"));
        return;
    }
    // Taken after the early returns, so a refused start does not touch the flag.
    TLoopFlagScope active(m_loopActive);
    m_readFailed = false;
    StartB1->setEnabled(false);
    StartB->setEnabled(false);
    StopB1->setEnabled(true);
    StopB->setEnabled(true);
    DigitalOperator1->setEnabled(true);
    KeypadAction->setEnabled(true);
    // The last stop or close left this flag set; without clearing it, the loop would end at its
    // first check.
    StatusAbort = false;
    TurnTaking_LoopStarted(StatusLoopRunning);
    Setbar(0);

    // Carries over whether the previous turn was barred from sending, which the pump is told at
    // the start of the next turn.
    bool idle = false;
    for (;;) {
        TurnTaking_PumpMessages(idle);
        // Stop, demo, scan and close clicks are handled inside the pump, so testing right after it
        // keeps a new read from starting once polling was called off. A pending keypad request is
        // dropped with it.
        if (StatusAbort) {
            StatusKeypadRequest = false;
            break;
        }
        idle = !TurnTaking_LoopMaySend();
        if (!idle) {
            if (!Online) {
                Show(Status_NotAvailable());
                Prompt_Information(StatusLostMessage);
                // There is no break here: the loop passes the keypad step once more and ends at
                // the abort check after the next pump.
                StatusAbort = true;
                StatusLoopRunning = false;
            } else if (const bool read = ReadStatus(); StatusNodeAddress != NodeAddress()) {
                // Another node was picked while this one was read: what came
                // of it is the node left's, so it is neither shown nor taken
                // for the new node's silence; the next step reads the new node.
            } else if (!read) {
                // A read also fails when it was aborted, and that is no fault of the drive. Only a
                // failure without an abort is reported, but both leave the loop, so a failed read
                // is not retried.
                if (!StatusAbort) {
                    // The flags, buttons and readings are brought to the stopped state before the
                    // warning opens, so the window is already consistent behind it. The status bar
                    // keeps the failure until the next start, demo or showing of the window.
                    m_readFailed = true;
                    StatusLoopRunning = false;
                    StoppedState();
                    Show(Status_NotAvailable());
                    Prompt_Beep();
                    Prompt_Warning(StatusFailedMessage);
                }
                break;
            } else if (!StatusAbort) {
                // ReadStatus can return true although a stop came during its wait. Without the
                // check before this call, old drive data could overwrite what the stopping handler
                // had put on screen.
                Refresh();
            }
        }
        SynchronizeWithKeypad(StatusKeypadRequest);
    }
    TurnTaking_LoopEnded(StatusLoopRunning, StatusKeypadRequest);
    StoppedState();
    // Updates the caption and status bar now instead of up to 500 ms later, at the next timer
    // tick.
    Timer1Timer();
}

std::uint16_t TStatFault::NodeAddress() const
{
    return SerialSetup_IsMultiDrop() ? Panels_NodeAddressOfEntry(Node1->currentText()) : DriveAddress;
}

// The return value only says that the block was read. The data is fetched afterwards by Refresh,
// through Status_ReadIndicators.
bool TStatFault::ReadStatus()
{
    // Stored before the read so that the loop can compare it afterwards. If the read starts with
    // node 3 and the user picks node 5 meanwhile, 3 differs from NodeAddress() = 5 and the result
    // is discarded.
    StatusNodeAddress = NodeAddress();
    if (StatusNodeAddress == 0)
        return false; // a scan that found no drive leaves nothing to ask
    Gauge1->Model().SetRange(0, 1);
    Setbar(0);
    // The cast keeps the low eight bits, so node addresses have to lie within 1 to 255; zero was
    // turned away above.
    if (!Status_ReadStatusBlock(static_cast<std::uint8_t>(StatusNodeAddress), &StatusAbort, [this] { Setbar(1); }))
        return false;
    Setbar(2);
    // Paces the polling, and delays the display as well, since the caller refreshes after this
    // returns. An abort during the wait does not change the result, so the caller tests
    // StatusAbort itself.
    KelShared_WaitMs(250, &StatusAbort);
    return true;
}

// Stops whichever mode is on. The demo branch returns early and leaves the polling flags alone,
// which lets StartStatClick use it just before it starts its loop.
void TStatFault::STOPBClick()
{
    if (DemoRunning()) {
        DemoTimer->stop();
        // The demo's values are no drive's: nothing read shows once it stops.
        Show(Status_NotAvailable());
        return;
    }
    // Unlike the demo's values, the last drive reading stays on screen. With no loop running this
    // does no harm, as the next start clears the abort flag again.
    StatusAbort = true;
    StatusLoopRunning = false;
    StoppedState();
}

void TStatFault::Refresh()
{
    // In a demo the base values are prepared first, because the indicators are then read from
    // them.
    if (DemoRunning())
        Transmit_InitOfflineBaseValues();
    Show(Status_ReadIndicators(DemoRunning()));
}

// Readings, demo values and the blank set from Status_NotAvailable all reach the screen through
// here, so widgets and m_shown stay in step.
void TStatFault::Show(const TStatusIndicators &s)
{
    setLed(READY, s.Ready);
    setLed(FAULT, s.Fault);
    setLed(STOP, s.Stop);
    setLed(RUN, s.Run);
    setLed(FWD, s.Forward);
    setLed(REV, s.Reverse);
    for (std::size_t k = 0; k < 5; ++k)
        setText(U[k], s.Values[k]);
    for (std::size_t k = 0; k < 5; ++k)
        setLed(S[k], s.Inputs[k]);
    setLed(ERRLED, s.FaultLed);
    setText(FLTCODE, s.FaultText);
    setText(AI1_PCT, s.Ai1Percent);
    setText(AI1_V, s.Ai1Volts);
    setText(AI2_PCT, s.Ai2Percent);
    setText(AI2_I, s.Ai2Milliamps);
    setLed(R1A, s.Relay);
    // Blank sets are stored as well, so after a failed read Shown() gives the blank indicators and
    // not the last good reading.
    m_shown = s;
    m_shownOnce = true;
}

// Works as a toggle. When switched on during polling, STOPBClick raises the abort flag first, so
// the loop draws nothing more over the demo. The first demo values appear with the first timer
// tick, 500 ms later.
void TStatFault::DemoModeClick()
{
    if (DemoRunning()) {
        STOPBClick();
        return;
    }
    STOPBClick();
    m_readFailed = false;
    DemoTimer->start();
}

void TStatFault::DemoTimerTimer()
{
    Refresh();
}

void TStatFault::Timer1Timer()
{
    // Every online indicator follows the program's state while the window is open.
    setWindowTitle(Status_Caption(Online));
    setText(StatusPanel1, LiveStatus_ConnectionText(Online));
    // The values in braces are matched to the fields by position, so their order must follow the
    // struct's declaration.
    setText(StatusPanel2, Status_StateText({Online, DemoRunning(), StatusLoopRunning, m_readFailed}));
}

void TStatFault::Setbar(int position)
{
    Gauge1->SetPosition(position);
}

// ---- Nodes ----------------------------------------------------------------------------------

void TStatFault::Node1Change()
{
    // On a single-drive link the list holds just a placeholder, and DriveAddress must not be
    // changed by it.
    if (!SerialSetup_IsMultiDrop() || Node1->count() < 1)
        return;
    StatusNodeIndex = Node1->currentIndex();
    const std::uint16_t address = Panels_NodeAddressOfEntry(Node1->currentText());
    // An address of 0 means the entry names no drive; DriveAddress then keeps its former value.
    if (address != 0)
        DriveAddress = address;
    // What shows was read from the node left: nothing read shows under the
    // new node's name until it has answered.
    if (address != m_node) {
        // Comparing with m_node keeps the reading when the same node is confirmed again: with
        // m_node = 3, a call for 3 changes nothing, while a call for 5 blanks the display.
        m_node = address;
        Show(Status_NotAvailable());
    }
}

// Polling is called off before the scan. If the click came through the loop's pump, the loop stays
// suspended beneath this handler until the scan has returned, and then sees the abort flag.
void TStatFault::ScanNetwClick()
{
    StatusAbort = true;
    StatusLoopRunning = false;
    StoppedState();
    Panels_ScanNetwork();
    if (NetworkScanned) {
        // The rebuild emits no signal, hence the direct call to Node1Change two lines below.
        RebuildNodeList();
        Node1->setEnabled(true);
        Node1Change();
    }
}

void TStatFault::SHOWNWClick()
{
    // The buttons are not updated here: a running loop calls StoppedState on its way out, and
    // without one they are already in that state.
    StatusAbort = true;
    StatusLoopRunning = false;
    Panels_ShowNetworkTree();
}

void TStatFault::DigitalOperator1Click()
{
    ::DigitalOperator1Click(StatusLoopRunning, StatusKeypadRequest);
}

// ---- Report --------------------------------------------------------------------------------

TReportDocument TStatFault::BuildReport() const
{
    TReportDocument doc;
    doc.Title = QStringLiteral("Status Report");
    doc.Stamp = Report_Stamp(QDateTime::currentDateTime());
    doc.Footer = Report_ProgramFooter;

    TReportTable project;
    project.Widths = {1, 3};
    // Texts that come from the project or the user go through Report_Escape, while fixed captions
    // are passed as they are.
    project.Rows.push_back({TReportCell(QStringLiteral("Project")), TReportCell(Report_Escape(ProjectName))});
    project.Rows.push_back({TReportCell(QStringLiteral("User")), TReportCell(Report_Escape(UserName))});
    project.Rows.push_back({TReportCell(QStringLiteral("Status")),
                            TReportCell(Status_ReportOnlineLabel(Online, DemoRunning()))});
    for (auto &row : project.Rows)
        row[0].Bold = true;
    doc.Blocks.push_back(project);

    const QString info = Report_EscapedLines(FileDrive_WrittenProjectInfoLines());
    // Without project information the whole block is left out, so no empty frame is printed.
    if (!info.isEmpty()) {
        TReportText text;
        text.Caption = QStringLiteral("Project Information");
        text.Text = info;
        text.Frame = true;
        doc.Blocks.push_back(text);
    }

    // The LED states are read from the widgets, so a report made during a demo carries the demo's
    // states; the online label above is told about the demo too.
    const auto ledOn = [](const TiLed *led) { return onOff(led->Active()); };
    TReportTable status;
    status.Caption = QStringLiteral("Drive Status");
    status.Widths = {1, 1, 1, 1, 1, 1};
    status.Grid = true;
    // Header and cells are matched by position alone, so a change of order here must be made in
    // the row below as well.
    status.Header = {"Ready", "Fault", "Stop", "Run", "Forward", "Reverse"};
    status.Rows.push_back({TReportCell(ledOn(READY)), TReportCell(ledOn(FAULT)), TReportCell(ledOn(STOP)),
                           TReportCell(ledOn(RUN)), TReportCell(ledOn(FWD)), TReportCell(ledOn(REV))});
    doc.Blocks.push_back(status);

    TReportTable driveValues;
    driveValues.Caption = QStringLiteral("Drive Signals");
    driveValues.Widths = {2, 1};
    driveValues.Grid = true;
    for (std::size_t k = 0; k < 5; ++k)
        driveValues.Rows.push_back({TReportCell(QString::fromLatin1(StatusValueCaptions[k])),
                                TReportCell(Report_Escape(U[k]->text() + u' ' + UUnit[k]->text()))});
    driveValues.Rows.push_back({TReportCell(QStringLiteral("Active Fault")), TReportCell(Report_Escape(FLTCODE->text()))});
    doc.Blocks.push_back(driveValues);

    TReportTable inputs;
    inputs.Caption = QStringLiteral("Digital Inputs and Relay Output");
    inputs.Widths = {1, 1, 1, 1, 1, 1};
    inputs.Grid = true;
    inputs.Header = {"S1", "S2", "S3", "S4", "S5", "RA/RB"};
    inputs.Rows.push_back({TReportCell(ledOn(S[0])), TReportCell(ledOn(S[1])), TReportCell(ledOn(S[2])),
                           TReportCell(ledOn(S[3])), TReportCell(ledOn(S[4])), TReportCell(ledOn(R1A))});
    doc.Blocks.push_back(inputs);

    TReportTable analog;
    analog.Caption = QStringLiteral("Analog Inputs");
    analog.Widths = {1, 1, 1};
    analog.Grid = true;
    analog.Rows.push_back({TReportCell(QStringLiteral("AVI")), TReportCell(Report_Escape(AI1_PCT->text() + " %")),
                           TReportCell(Report_Escape(AI1_V->text() + " V"))});
    analog.Rows.push_back({TReportCell(QStringLiteral("ACI")), TReportCell(Report_Escape(AI2_PCT->text() + " %")),
                           TReportCell(Report_Escape(AI2_I->text() + " mA"))});
    doc.Blocks.push_back(analog);
    return doc;
}

void TStatFault::PreviewClick()
{
    // The report is handed over as a function rather than a finished document, so its contents and
    // time stamp are those of the moment it is called.
    Report_Preview([this] { return BuildReport(); }, this);
}

void TStatFault::PrintClick()
{
    Report_Print([this] { return BuildReport(); }, this);
}

void TStatFault::ExportClick(TReportFormat format)
{
    Report_ExportWithDialog([this] { return BuildReport(); }, format, ReportBaseName, this);
}

void TStatFault::CreateMailClick()
{
    // Disabled until Report_Mail returns, so a second click cannot start another mail meanwhile.
    // The status text goes back to "-" whatever the outcome.
    CreateMail->setEnabled(false);
    Report_Mail([this] { return BuildReport(); }, TempFolder, ReportBaseName,
                [this] { MAILSTAT->setText(QStringLiteral("Opening email client...")); });
    MAILSTAT->setText(QStringLiteral("-"));
    CreateMail->setEnabled(true);
}

void TStatFault::SetActiveTab(int tag)
{
    // Other tags leave the page as it is: SetActiveTab(0) does not lead back to the status page.
    if (tag == 3)
        Pages->setCurrentWidget(ExportPage);
}

void TStatFault::HELPClick()
{
    Panels_GetHelp(QStringLiteral("Diagnostics_Panel"));
}

void TStatFault::CloseBClick()
{
    // The flags are set before close(), which leads through closeEvent to FormClose, so the loop
    // finds the abort when control returns to it and no keypad request is left pending.
    StatusAbort = true;
    StatusKeypadRequest = false;
    close();
}
