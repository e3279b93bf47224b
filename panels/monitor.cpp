/*
 * Runs a window of meters that show drive signals, polled over the bus or played by a demo timer.
 * StartBClick turns the selectors into meter requests, reads the base values and then loops: one
 * meter per pass is read, scaled and drawn, with events handled in between. Stop, exit and close
 * end that loop through the shared flags MonitorAbort and MonitorLoopRunning, and it unwinds at
 * its next check. The demo draws through the same shared meter values, so loop and demo stop each
 * other before they start. Set-up files and reports take what the selectors and read-outs hold at
 * that moment.
 */
#include "panels/monitor.h"

#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/projectfile.h"
#include "model/edit/keluihelper.h"
#include "model/edit/modelwidgets.h"
#include "model/kelshared.h"
#include "model/oscaccess.h"
#include "model/reg.h"
#include "panels/monitorfile.h"
#include "panels/monitorreport.h"
#include "panels/livestatus.h"
#include "panels/nodelist.h"
#include "panels/monitorsettings.h"
#include "panels/panelhooks.h"
#include "panels/turntaking.h"
#include "platform/fatal.h"
#include "platform/prompt.h"
#include "platform/widgets/reportcommands.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/screenrate.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"
#include "platform/widgets/wincolor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char *OfflineText =
    "You are currently OFFLINE, in order to use the monitor panel real-time you must first establish "
    "communication with the unit.\rSelect the \"Go Online\" option from the main window to establish "
    "communication.";

// Gives a selector and its read-out the same background. The style sheet names the disabled state
// as well, because the selectors are locked while the loop or the demo runs and the yellow mark
// has to stay visible then.
void setSelectorColours(QComboBox *box, TiAnalogDisplay *readOut, bool selected)
{
    const QColor back = WinColor(selected ? wincolor::Yellow : 0xFBE9D9);
    box->setStyleSheet(QStringLiteral("QComboBox, QComboBox:disabled { background-color: %1; color: black; }")
                           .arg(back.name()));
    readOut->SetBackgroundColor(back);
    readOut->SetFontColor(selected ? QColor(Qt::black) : WinColor(wincolor::Gray));
}

} // namespace

// Puts .QDM in place of whatever follows the last dot of the file name; dots in the folder do not
// count. "/a.b/set.txt" gives "/a.b/set.QDM" with warn true, and "/a.b/set" the same name with
// warn false. The comparison is case-sensitive, so "set.qdm" sets warn and becomes "set.QDM".
QString Monitor_SetupFileName(const QString &chosen, bool &warn)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    warn = dot >= 0 && name.mid(dot) != QLatin1String(".QDM");
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString folder = chosen.left(chosen.size() - name.size());
    return folder + base + QStringLiteral(".QDM");
}

TMoni::TMoni(QWidget *parent) : QDialog(parent), m_regist(std::make_unique<TReg>())
{
    setObjectName(QStringLiteral("Moni"));
    Fatal_InstallExceptionEnding(TExceptionEnding::Spaced);
    // The polling loop changes the meters at bus rate; the window shows them at screen rate.
    ScreenRate_Pace(this);
    BuildLayout();
    // Has to follow BuildLayout, because it uses the menu, the meters and Timer1 made there.
    FormCreate();
    // The name chosen gets its extension fixed afterwards; the question
    // whether to replace a file comes then, about the file really written.
    SaveSetupDialog = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save QD70 Monitor Files"), proposed,
                                            QStringLiteral("QD70 Monitor Files (*.QDM)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    OpenSetupDialog = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open File"), QStringLiteral("*.QDM"),
                                            QStringLiteral("QD70 Monitor Files (*.QDM)"));
    };
}

TMoni::~TMoni() = default;

void TMoni::BuildLayout()
{
    setWindowTitle(QStringLiteral("QD70 Monitor Panel : OFFLINE"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 0, 6, 0);

    // Menu.
    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    StartB = file->addAction(QStringLiteral("Monitor On"));
    StartB->setShortcut(Qt::Key_F6);
    StopB = file->addAction(QStringLiteral("Monitor Off"));
    StopB->setShortcut(Qt::Key_F7);
    file->addSeparator();
    Printpreview1 = file->addAction(QStringLiteral("Print Preview"));
    Print1 = file->addAction(QStringLiteral("Print"));
    file->addSeparator();
    DemoMode = file->addAction(QStringLiteral("Demo Mode"));
    DemoMode->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("Exit"));
    ControlMenu = menuBar->addMenu(QStringLiteral("&Control"));
    DigitalOperator1 = ControlMenu->addAction(QStringLiteral("&Keypad"));
    DigitalOperator1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_K));
    QMenu *network = menuBar->addMenu(QStringLiteral("&Network"));
    ScanNetw = network->addAction(QStringLiteral("&Scan Network"));
    ShowNW = network->addAction(QStringLiteral("Network &Tree"));
    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    GetHelp1 = help->addAction(QStringLiteral("Help"));
    GetHelp1->setShortcut(Qt::Key_F1);
    outer->setMenuBar(menuBar);

    MonitorSelection = new QTabWidget;
    MonitorPage = new QWidget;
    ExportPage = new QWidget;
    // The instruments paint on the window colour: so does the page under them.
    MonitorPage->setAutoFillBackground(true);
    MonitorPage->setBackgroundRole(QPalette::Window);
    MonitorSelection->addTab(MonitorPage, QStringLiteral("Monitor"));
    MonitorSelection->addTab(ExportPage, QStringLiteral("Export / E-Mail"));
    outer->addWidget(MonitorSelection, 1);

    // Sheet "Signals": selector, node and read-out of each meter.
    auto *page = new QVBoxLayout(MonitorPage);
    auto *signalsBox = new QGroupBox(QStringLiteral("Signals"));
    auto *signalGrid = new QGridLayout(signalsBox);
    signalGrid->setColumnStretch(1, 3);
    signalGrid->setColumnStretch(2, 1);
    signalGrid->setColumnStretch(3, 1);
    signalGrid->addWidget(new QLabel(QStringLiteral("Monitor Signal")), 0, 1);
    signalGrid->addWidget(new QLabel(QStringLiteral("Network Node")), 0, 2);
    signalGrid->addWidget(new QLabel(QStringLiteral("Signal Value")), 0, 3);
    // Meters count from 1 and the arrays are indexed with the same number, so element 0 is unused.
    // Object names such as "MonSig3" and "Node3" follow that number.
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        const std::size_t k = std::size_t(n);
        TMeterWidgets &m = Meters[k];
        signalGrid->addWidget(new QLabel(QStringLiteral("Signal %1:").arg(n)), n, 0);
        MonSig[k] = new QComboBox;
        MonSig[k]->setObjectName(QStringLiteral("MonSig%1").arg(n));
        MonSig[k]->addItem(QStringLiteral("No Signal Selected"));
        signalGrid->addWidget(MonSig[k], n, 1);
        Node[k] = new QComboBox;
        Node[k]->setObjectName(QStringLiteral("Node%1").arg(n));
        Node[k]->addItem(QStringLiteral("No Network"));
        signalGrid->addWidget(Node[k], n, 2);
        m.ReadOut = new TiAnalogDisplay;
        m.ReadOut->setObjectName(QStringLiteral("V%1").arg(n));
        signalGrid->addWidget(m.ReadOut, n, 3);
        m.UnitLabel = new QLabel(signalsBox);
        m.UnitLabel->hide();
    }
    page->addWidget(signalsBox);

    // The meters, each with one widget of every kind.
    auto *meterRow = new QHBoxLayout;
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        const std::size_t k = std::size_t(n);
        TMeterWidgets &m = Meters[k];
        auto *box = new QGroupBox(QStringLiteral("Meter %1").arg(n));
        box->setFlat(true); // the instruments stand on the window's own colour
        auto *layout = new QVBoxLayout(box);
        m.Gauge = new TiAngularGauge;
        m.Gauge->setObjectName(QStringLiteral("L%1").arg(n));
        m.Gauge->SetMaximum(100);
        m.Gauge->SetDialText(QStringLiteral("Hz"));
        m.Gauge->SetValueDecimals(1);
        m.Gauge->setMinimumSize(220, 220);
        m.Sliding = new TiSlidingScale;
        m.Sliding->setObjectName(QStringLiteral("LS%1").arg(n));
        m.Sliding->SetSpan(100);
        m.Sliding->setMinimumHeight(90);
        m.Sliding->setMaximumHeight(110);
        m.LedPanel = new QWidget;
        m.LedPanel->setObjectName(QStringLiteral("DIG%1P").arg(n));
        auto *led = new QVBoxLayout(m.LedPanel);
        m.Digits = new TiSevenSegment;
        m.Digits->setObjectName(QStringLiteral("DIG%1").arg(n));
        m.Digits->Model().SetDigitCount(5);
        m.Digits->SetPrecision(1);
        m.Digits->setFixedSize(200, 70);
        m.LedBar = new TiLedBar;
        m.LedBar->setObjectName(QStringLiteral("DIG%1B").arg(n));
        led->addStretch();
        led->addWidget(m.Digits, 0, Qt::AlignHCenter);
        led->addWidget(m.LedBar);
        led->addStretch();
        m.Chart = new TiStripChart;
        m.Chart->setObjectName(QStringLiteral("CHART0%1").arg(n));
        m.Chart->SetXAxisTitle(QStringLiteral("Time"));
        m.Linear = new TiLinearGauge;
        m.Linear->setObjectName(QStringLiteral("LN%1").arg(n));
        // The instruments share one layout and one stretch factor, so whichever is visible gets
        // the space. The sliding scale is centred because its height is capped at 110, less than
        // the room a gauge takes.
        for (QWidget *w : {static_cast<QWidget *>(m.Gauge), static_cast<QWidget *>(m.Sliding), m.LedPanel,
                           static_cast<QWidget *>(m.Chart), static_cast<QWidget *>(m.Linear)})
            layout->addWidget(w, 1, w == m.Sliding ? Qt::AlignVCenter : Qt::Alignment());
        auto *buttons = new QHBoxLayout;
        m.ResetMax = new QPushButton(QStringLiteral("Reset Max"));
        SetScale[k] = new QPushButton(QStringLiteral("Set Scale"));
        MeterType[k] = new QPushButton(QStringLiteral("Type"));
        buttons->addWidget(m.ResetMax);
        buttons->addWidget(SetScale[k]);
        buttons->addWidget(MeterType[k]);
        layout->addLayout(buttons);
        meterRow->addWidget(box, 1);
        // One kind visible at a time; the angular gauge at first.
        Monitor_ShowMeterKind(m, mkAngularGauge);
        m.ResetMax->hide();
    }
    page->addLayout(meterRow, 1);

    // Page "Export / E-Mail".
    auto *exportLayout = new QVBoxLayout(ExportPage);
    exportLayout->addWidget(new QLabel(QStringLiteral("Select format to export monitor status.")));
    auto *formats = new QHBoxLayout;
    const std::vector<QPushButton *> exportButtons =
        Report_AddExportButtons(formats, ExportPage, [this](TReportFormat format) { ExportClick(format); });
    // The smaller of the two counts is copied, so a different number of buttons can neither run
    // past ExportButtons nor read past the vector.
    std::copy_n(exportButtons.begin(), std::min(exportButtons.size(), ExportButtons.size()), ExportButtons.begin());
    formats->addStretch();
    exportLayout->addLayout(formats);
    exportLayout->addWidget(new QLabel(
        QStringLiteral("Click on create e-mail to send the report as a PDF attachment to recipient.")));
    auto *mailRow = new QHBoxLayout;
    CreateMail = new QPushButton(QStringLiteral("Create &E-Mail"));
    mailRow->addWidget(CreateMail);
    mailRow->addWidget(new QLabel(QStringLiteral("Status:")));
    MAILSTAT = new QLabel(QStringLiteral("-"));
    mailRow->addWidget(MAILSTAT, 1);
    exportLayout->addLayout(mailRow);
    exportLayout->addStretch();

    // Bottom bar.
    auto *bar = new QHBoxLayout;
    Start1 = new QPushButton(QStringLiteral("Monitor On"));
    Stop1 = new QPushButton(QStringLiteral("Monitor Off"));
    OpenFile = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), QStringLiteral("Open"));
    OpenFile->setToolTip(QStringLiteral("Open Configuration File"));
    SaveFile = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Save"));
    SaveFile->setToolTip(QStringLiteral("Save Signal Selection"));
    DemoButton = new QPushButton(QStringLiteral("Demo On/Off"));
    HelpButton = new QPushButton(QIcon::fromTheme(QStringLiteral("help-contents")), QStringLiteral("Help"));
    Preview = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print-preview")), QStringLiteral("Preview"));
    Preview->setToolTip(QStringLiteral("Print Preview"));
    Print = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Print"));
    Print->setToolTip(QStringLiteral("Print"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    for (QPushButton *b : {Start1, Stop1, OpenFile, SaveFile, DemoButton, HelpButton, Preview, Print})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(CloseButton);
    outer->addLayout(bar);
    auto *status = new QStatusBar;
    StatusPanel1 = new QLabel(QStringLiteral("OFFLINE"));
    StatusPanel1->setMinimumWidth(90);
    StatusPanel2 = new QLabel(QStringLiteral("STATUS: -"));
    status->addWidget(StatusPanel1);
    status->addWidget(StatusPanel2, 1);
    status->setSizeGripEnabled(false);
    outer->addWidget(status);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    DemoTimer = new QTimer(this);
    // DemoTimerTimer serves one meter per tick, so with four meters each one's turn comes roughly
    // every 400 ms.
    DemoTimer->setInterval(100);

    connect(Start1, &QPushButton::clicked, this, [this] { StartBClick(); });
    connect(StartB, &QAction::triggered, this, [this] { StartBClick(); });
    connect(Stop1, &QPushButton::clicked, this, [this] { STOPBClick(); });
    connect(StopB, &QAction::triggered, this, [this] { STOPBClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
    connect(Exit1, &QAction::triggered, this, [this] { ExitButtonClick(); });
    connect(DemoButton, &QPushButton::clicked, this, [this] { DemoModeClick(); });
    connect(DemoMode, &QAction::triggered, this, [this] { DemoModeClick(); });
    connect(DemoTimer, &QTimer::timeout, this, [this] { DemoTimerTimer(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(DigitalOperator1, &QAction::triggered, this, [this] { DigitalOperator1Click(); });
    connect(ScanNetw, &QAction::triggered, this, [this] { ScanNetwClick(); });
    connect(ShowNW, &QAction::triggered, this, [this] { SHOWNWClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { HELPClick(); });
    connect(GetHelp1, &QAction::triggered, this, [this] { HELPClick(); });
    connect(OpenFile, &QPushButton::clicked, this, [this] { Loadsetup1Click(); });
    connect(Preview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(Printpreview1, &QAction::triggered, this, [this] { PreviewClick(); });
    connect(Print, &QPushButton::clicked, this, [this] { print1Click(); });
    connect(Print1, &QAction::triggered, this, [this] { print1Click(); });
    connect(CreateMail, &QPushButton::clicked, this, [this] { CreateMailClick(); });
    connect(SaveFile, &QPushButton::clicked, this, [this] { Savesetup1Click(); });
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        const std::size_t k = std::size_t(n);
        // This also fires when code sets the index, so the demo and a loaded set-up recolour their
        // selectors through MonSigChange. It is connected after the first entries were added,
        // since adding an entry to an empty combo box changes its index too.
        connect(MonSig[k], &QComboBox::currentIndexChanged, this, [this, n] { MonSigChange(n); });
        connect(Meters[k].ResetMax, &QPushButton::clicked, this, [this, n] { btnResetMaxClick(n); });
        connect(SetScale[k], &QPushButton::clicked, this, [this, n] { ScaleClick(n); });
        connect(MeterType[k], &QPushButton::clicked, this, [this, n] { MonitorSetup(n); });
    }
    resize(1180, 700);
}

void TMoni::FormCreate()
{
    m_regist->SetPath(QString::fromLatin1(MonitorSettings_Path));
    m_regist->SetSection(QString::fromLatin1(MonitorSettings_Section));
    ControlMenu->menuAction()->setVisible(true);
    // Monitor_ShowMeterValue is not passed a value, so the shared value, text and range are set
    // before it is called below.
    MeterValue = 0;
    MeterValueText = QStringLiteral("0");
    MeterMinimum = 0;
    MeterMaximum = 100.0;
    MeterDecimals = 0;
    const double now = Monitor_Now();
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Monitor_ShowMeterValue(Meters[std::size_t(n)], n, now);
    Timer1->start();
}

// A dialog set from outside through SetMoni is preferred and is not owned here; otherwise the
// window makes its own on first use and keeps it. Having both a parent and an owning member causes
// no double deletion: members are destroyed before the QWidget base deletes its remaining
// children. Scaling follows the same rule.
TSetMoni &TMoni::MeterSelection()
{
    if (SetMoni)
        return *SetMoni;
    if (!m_ownSetMoni)
        m_ownSetMoni = std::make_unique<TSetMoni>(this);
    return *m_ownSetMoni;
}

TScale &TMoni::Scaling()
{
    if (SignalScaling)
        return *SignalScaling;
    if (!m_ownScale)
        m_ownScale = std::make_unique<TScale>(this);
    return *m_ownScale;
}

// Gives the tag of the chosen entry, not its position, since the tag names the signal in
// SignalList whatever the order of the combo box. A meter number out of range gives -1, which is
// also the default handed on for a selection without a tag.
int TMoni::GetNum(int n) const
{
    if (n < 1 || n > MONITOR_METERS)
        return -1;
    return KelUiHelper_CxComboSelectedTag(MonSig[std::size_t(n)], -1);
}

// Entry 0 is "No Signal Selected" and an empty selection has index -1, so the test is for an index
// above 0.
bool TMoni::SignalIsSelected(int n) const
{
    return n >= 1 && n <= MONITOR_METERS && MonSig[std::size_t(n)]->currentIndex() > 0;
}

// Without multi-drop the meter number is not looked at and DriveAddress is returned. With it the
// address comes from the text of the meter's node entry, and a meter number out of range gives 0.
int TMoni::Monitor_GetMeterNode(int n) const
{
    if (!SerialSetup_IsMultiDrop())
        return DriveAddress;
    if (n < 1 || n > MONITOR_METERS)
        return 0;
    return Panels_NodeAddressOfEntry(Node[std::size_t(n)]->currentText());
}

void TMoni::EnableSignalSelectors(bool enable)
{
    for (int n = 1; n <= MONITOR_METERS; ++n)
        MonSig[std::size_t(n)]->setEnabled(enable);
}

void TMoni::RestartTrendWindows()
{
    // Taken once, so the charts restart at the same moment.
    const double now = Monitor_Now();
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Monitor_RestartTrendWindow(Meters[std::size_t(n)], n, now);
}

// When the current drive is in the new list, its position is stored for each meter and selected in
// both modes. The remembered position therefore matters just when the drive is missing: with 3
// entries, a show selects a remembered 2 but nothing for a remembered 3, and after a scan nothing
// is selected.
void TMoni::RebuildNodeLists(bool afterScan)
{
    const QStringList entries = Panels_NodeEntries();
    const int current = entries.indexOf(Panels_NodeEntry(DriveAddress));
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        QComboBox *box = Node[std::size_t(n)];
        const QSignalBlocker quiet(box);
        box->clear();
        box->setEnabled(true);
        box->addItems(entries);
        if (current >= 0)
            MeterNodeIndex[std::size_t(n)] = current;
        // After a scan the current drive's entry, or none; on show the one
        // remembered from the last build (nothing when the list is shorter).
        const int index = afterScan ? current : MeterNodeIndex[std::size_t(n)];
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    }
}

// Qt also sends show events when a minimised window is restored, so FormShow can run more than
// once per opening, even while the loop is active.
void TMoni::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Brings the window to its starting state in steps: flags and status line, node lists and, unless
// a loop runs, meter settings and signal lists. If the lists cannot be filled for a new
// FlashFileNumber, the selectors stay locked and the method ends there.
void TMoni::FormShow()
{
    MonitorDemoRunning = false;
    resize(width(), 700);
    MonitorSelection->setCurrentWidget(MonitorPage);
    m_regist->SetPath(QString::fromLatin1(MonitorSettings_Path));
    MonitorReadFailed = false;
    Timer1Timer();

    const auto noNetwork = [this] {
        for (int n = 1; n <= MONITOR_METERS; ++n) {
            QComboBox *box = Node[std::size_t(n)];
            const QSignalBlocker quiet(box);
            box->clear();
            box->addItem(NoNetworkEntry);
            box->setCurrentIndex(0);
        }
    };
    // Done before the scan is decided, so that declining it or being offline leaves the
    // placeholder entry and not an old list.
    noNetwork();
    if (SerialSetup_IsMultiDrop()) {
        ScanNetw->setEnabled(true);
        ShowNW->setEnabled(true);
        if (NetworkScanned) {
            RebuildNodeLists(false);
        } else if (Online
                   && Prompt_Ask(TPromptKind::Confirmation,
                                 QStringLiteral("Network has not been scanned!, would you like to scan it now?"),
                                 TPromptButtons::YesNo)
                          == TPromptAnswer::Yes) {
            Panels_ScanNetwork();
            if (NetworkScanned)
                RebuildNodeLists(false);
            else
                noNetwork();
        }
    } else {
        ScanNetw->setEnabled(false);
        ShowNW->setEnabled(false);
    }

    for (int n = 1; n <= MONITOR_METERS; ++n)
        Meters[std::size_t(n)].ResetMax->hide();

    if (!MonitorLoopRunning) {
        Monitor_ReadMeterSettings(*m_regist);
        for (int n = 1; n <= MONITOR_METERS; ++n) {
            Monitor_ShowMeterKind(Meters[std::size_t(n)], MeterKind[std::size_t(n)]);
            Monitor_ApplyMeterColours(Meters[std::size_t(n)], n);
        }
        // Nothing read yet: no meter shows a value (a demo still running
        // keeps its own).
        if (!DemoTimer->isActive())
            ResetAllGauges();

        if (ApplicationReady) {
            const QList<QComboBox *> boxes{MonSig[1], MonSig[2], MonSig[3], MonSig[4]};
            // Refilling a combo box can change its index several times. The signals stay blocked
            // meanwhile, and the loop at the end of FormShow calls MonSigChange once per meter for
            // the final selection.
            std::array<QSignalBlocker, 4> quiet{QSignalBlocker(MonSig[1]), QSignalBlocker(MonSig[2]),
                                                QSignalBlocker(MonSig[3]), QSignalBlocker(MonSig[4])};
            // The lists belong to one FlashFileNumber. While it is unchanged, a position still
            // means the same signal, so the chosen positions are put back after the refill. After
            // a change position 7 could be another signal, so the selectors go back to entry 0.
            if (FlashFileNumber == MonitorListsFlashNumber) {
                std::array<int, 5> selected{};
                for (int n = 1; n <= MONITOR_METERS; ++n)
                    selected[std::size_t(n)] = MonSig[std::size_t(n)]->currentIndex();
                if (VarDrive_FillSignalCombos(boxes, 3, false) > 0)
                    for (int n = 1; n <= MONITOR_METERS; ++n)
                        KelUiHelper_CxComboSetIndex(MonSig[std::size_t(n)], selected[std::size_t(n)]);
            } else if (VarDrive_FillSignalCombos(boxes, 3, false) > 0) {
                MonitorListsFlashNumber = FlashFileNumber;
                for (int n = 1; n <= MONITOR_METERS; ++n)
                    MonSig[std::size_t(n)]->setCurrentIndex(0);
            } else {
                EnableSignalSelectors(false);
                return;
            }
            EnableSignalSelectors(true);
            MeterValueText.clear();
            MeterValue = 0;
            for (int n = 1; n <= MONITOR_METERS; ++n) {
                Meters[std::size_t(n)].Gauge->SetDialText(QString());
                Meters[std::size_t(n)].UnitLabel->clear();
            }
        }
        if (OfflineWindowMode) {
            DemoMode->setEnabled(true);
        } else {
            DemoMode->setEnabled(false);
            Transmit_InitOfflineBaseValues();
        }
    }
    RestartTrendWindows();
    raise();
    activateWindow();
    for (int n = 1; n <= MONITOR_METERS; ++n)
        MonSigChange(n);
}

// Called on each pass of the loop. The string is new for each meter, so a unit that is not found
// leaves an empty text and not the neighbour's.
void TMoni::RefreshUnitTexts()
{
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        QString unit;
        Osc_GetUnitText(SignalList, GetNum(n), false, unit);
        Meters[std::size_t(n)].Gauge->SetDialText(unit);
        Meters[std::size_t(n)].UnitLabel->setText(unit);
    }
}

// The polling loop runs inside this handler, which returns when the loop has ended. Clicks, timers
// and closing are handled by the message pump in the meantime and end the loop by setting flags,
// which it looks at on each pass.
void TMoni::StartBClick()
{
    if (DemoTimer->isActive())
        STOPBClick();
    if (MonitorSelection->currentWidget() == ExportPage)
        MonitorSelection->setCurrentWidget(MonitorPage);
    // Never a second loop, also not while a stopped one still unwinds.
    if (MonitorLoopRunning || m_loopActive)
        return;
    if (!Online) {
        Prompt_Ask(TPromptKind::Confirmation, QString::fromLatin1(OfflineText), TPromptButtons::Ok);
        return;
    }
    RestartTrendWindows();
    if (SerialSetup_IsMultiDrop() && !NetworkScanned) {
        Prompt_Information(QStringLiteral("Please scan network first !"));
        return;
    }
    // MonitorLoopRunning drops as soon as Monitor Off is clicked, while this call is still on the
    // stack. m_loopActive stays set until the call really ends, which keeps a quick second click
    // from starting a loop inside the old one.
    TLoopFlagScope active(m_loopActive);
    // The status line shows how this loop ends as soon as it has.
    const auto showStatus = qScopeGuard([this] { Timer1Timer(); });
    MonitorReadFailed = false;
    // This is also the cancel flag of the reads below, and the last stop or close left it set.
    MonitorAbort = false;
    EnableSignalSelectors(false);
    MonitorLoopRunning = true;
    // The requests are built once per start. The signal selectors are locked before that, so
    // GetNum in the loop keeps agreeing with them.
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Monitor_BuildMeterRequest(n, std::uint16_t(Monitor_GetMeterNode(n)), GetNum(n));
    DigitalOperator1->setEnabled(true);
    TurnTaking_LoopStarted(MonitorLoopRunning);

    // On failure Monitor_ReadMeterBaseValues has already reset the window and told the user, so a
    // plain return is enough.
    for (int n = 1; n <= MONITOR_METERS; ++n)
        if (!Monitor_ReadMeterBaseValues(n))
            return;

    TMonitorNodeSet nodesRead;
    int step = 0;
    bool idle = false;
    for (;;) {
        TurnTaking_PumpMessages(idle);
        RefreshUnitTexts();
        // With four meters the passes take step 1, 2, 3, 4, 1: the fifth opens a new round,
        // empties nodesRead and adds one to CyclesDone.
        if (step < MONITOR_METERS) {
            ++step;
        } else {
            step = 1;
            nodesRead.reset();
            ++CyclesDone;
        }
        // Monitor Off and closing are handled in the pump above, so the flag is checked before
        // another request goes out.
        if (MonitorAbort) {
            MonitorKeypadRequest = false;
            ResetAllGauges();
            EnableSignalSelectors(true);
            return;
        }
        // A loop that waits for the keypad, or has nothing to read, waits
        // for events rather than spinning.
        idle = !TurnTaking_LoopMaySend();
        const int signal = GetNum(step);
        if (!Osc_IsNumeric(SignalList, signal)) {
            if (TurnTaking_LoopMaySend()) {
                if (Monitor_ReadMeterSignal(step, nodesRead, &MonitorAbort)) {
                    // The scale has to fit this signal before its value is drawn, because the
                    // meters share one set of range values.
                    Monitor_PrepareSignalScale(GetNum(step), false);
                    Monitor_ShowMeterValue(Meters[std::size_t(step)], step, Monitor_Now());
                } else {
                    // Silent while still online; the status line says why the loop ended.
                    MonitorReadFailed = true;
                    if (!Online)
                        Prompt_Information(QStringLiteral("Communication has been lost."));
                    // Setting the flag instead of returning sends a failed read through the common
                    // ending below.
                    MonitorAbort = true;
                }
            } else {
                // The loop may not send now, so step goes back to try the same meter again: 3
                // becomes 2 and the next pass makes it 3, while 1 becomes MONITOR_METERS and wraps
                // round to 1.
                step = step > 1 ? step - 1 : MONITOR_METERS;
            }
        } else {
            // Element 0 is skipped because meters count from 1. One enabled request is enough to
            // keep this branch from making the loop wait.
            idle = idle || std::none_of(MeterRequests.begin() + 1, MeterRequests.end(),
                                        [](const TMeterRequest &r) { return r.Enabled; });
        }
        SynchronizeWithKeypad(MonitorKeypadRequest);
        // Monitor_StopMonitoring leaves MonitorLoopRunning alone; STOPBClick clears it, unless a
        // stop during this pass has already done so.
        if (MonitorAbort) {
            Monitor_StopMonitoring();
            STOPBClick();
            return;
        }
    }
}

// A meter without an enabled request counts as read, so StartBClick can go through the meters
// without looking at their selection.
bool TMoni::Monitor_ReadMeterBaseValues(int n)
{
    const TMeterRequest &r = MeterRequests[std::size_t(n)];
    if (!r.Enabled)
        return true;
    const bool read = Monitor_ReadMeterBaseValuesOf(n, SerialSetup_IsMultiDrop(), &MonitorAbort);
    if (!read)
        Monitor_StopAfterCommFailure();
    return read;
}

// Puts the window back into its idle state but touches neither MonitorAbort nor
// MonitorLoopRunning; the callers see to those.
void TMoni::Monitor_StopMonitoring()
{
    MonitorKeypadRequest = false;
    ResetAllGauges();
    EnableSignalSelectors(true);
    DigitalOperator1->setEnabled(false);
}

// The flags are set before the warning, so events handled while the message is open already find
// the loop stopped and the failure noted.
void TMoni::Monitor_StopAfterCommFailure()
{
    MonitorReadFailed = true;
    Monitor_StopMonitoring();
    MonitorAbort = true;
    MonitorLoopRunning = false;
    Prompt_Warning(QStringLiteral("Communication failed, monitor function stopped!, Press Start to Retry."));
}

// Ends whichever of demo and loop is active; with neither, the meters keep what they show. The
// demo stops on the spot. The loop sits on the stack in StartBClick, so it is told through the
// flags, and m_loopActive bars a new start until it has ended.
void TMoni::STOPBClick()
{
    MonitorDemoRunning = false;
    if (DemoTimer->isActive()) {
        DemoTimer->stop();
        ResetAllGauges();
        EnableSignalSelectors(true);
    } else if (MonitorLoopRunning) {
        MonitorLoopRunning = false;
        MonitorAbort = true;
        EnableSignalSelectors(true);
        ResetAllGauges();
    }
}

void TMoni::ExitButtonClick()
{
    MonitorAbort = true;
    MonitorLoopRunning = false;
    HideKeypad();
    close();
}

void TMoni::closeEvent(QCloseEvent *event)
{
    // Closing is always allowed; a running loop ends at its next check.
    MonitorAbort = true;
    FormClose();
    QDialog::closeEvent(event);
}

void TMoni::reject()
{
    // Escape and the window's close button go the way of "Close".
    MonitorAbort = true;
    FormClose();
    QDialog::reject();
}

// May run twice for one close, because QDialog::closeEvent calls reject while the window is
// visible, so a step added here has to bear being repeated. The loop may still be on the stack
// afterwards and use the window's members, so the window has to outlive it.
void TMoni::FormClose()
{
    MonitorDemoRunning = false;
    DemoTimer->stop();
    MonitorLoopRunning = false;
    MonitorAbort = true;
    HideKeypad();
}

void TMoni::ResetAllGauges()
{
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Monitor_ResetGauges(Meters[std::size_t(n)]);
}

void TMoni::btnResetMaxClick(int n)
{
    if (n >= 1 && n <= MONITOR_METERS)
        Monitor_ResetMaxHold(Meters[std::size_t(n)]);
}

// A held maximum belongs to the signal chosen before, so it is dropped with the change.
void TMoni::MonSigChange(int n)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    btnResetMaxClick(n);
    setSelectorColours(MonSig[std::size_t(n)], Meters[std::size_t(n)].ReadOut, SignalIsSelected(n));
}

// Looks up in two steps: role gives an item in DependencyIndexToItem, and the item gives the
// position of the entry with that tag. A role outside the table, an item of 0 or less, or an item
// missing from this list selects entry 0, no signal. The caller has to pass n from 1 to
// MONITOR_METERS.
void TMoni::Monitor_SelectSignalById(int n, int role)
{
    const std::int32_t item = role >= 0 && role < int(DependencyIndexToItem.size())
        ? DependencyIndexToItem[std::size_t(role)]
        : -1;
    QComboBox *box = MonSig[std::size_t(n)];
    const int index = item > 0 ? KelUiHelper_CxComboIndexOfTag(box, item) : -1;
    box->setCurrentIndex(index >= 0 ? index : 0);
}

// Works as a switch. The scale set, base values and unit texts are reset in both directions; then
// an active demo is stopped, or a running loop is stopped and the demo started. Meter n gets the
// role deiDemoMode1 + n - 1, so meter 3 gets deiDemoMode1 + 2.
void TMoni::DemoModeClick()
{
    VarDrive_SelectScaleSet(1);
    Transmit_InitOfflineBaseValues();
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        Meters[std::size_t(n)].Gauge->SetDialText(QString());
        Meters[std::size_t(n)].UnitLabel->clear();
    }
    MonitorDemoStep = 1;
    if (DemoTimer->isActive()) {
        STOPBClick();
        EnableSignalSelectors(true);
        return;
    }
    if (MonitorLoopRunning)
        STOPBClick();
    DemoTimer->start();
    MonitorDemoRunning = true;
    MonitorReadFailed = false;
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Monitor_SelectSignalById(n, deiDemoMode1 + n - 1);
}

// Handles one meter per tick and then moves on to the next; a meter without a signal is passed
// over but still uses up its tick.
void TMoni::DemoTimerTimer()
{
    EnableSignalSelectors(false);
    MeterMinimum = 0;
    MeterValueText = QStringLiteral("0");
    const int n = std::clamp(MonitorDemoStep, 1, MONITOR_METERS);
    if (SignalIsSelected(n)) {
        const int role = deiDemoMode1 + n - 1;
        const int item = DependencyIndexToItem[std::size_t(role)];
        QString unit;
        Osc_GetUnitText(SignalList, item, true, unit);
        Meters[std::size_t(n)].UnitLabel->setText(unit);
        Monitor_PrepareSignalScale(item, true);
        // The timer is off while the meter is drawn, so no tick can interrupt it. STOPBClick
        // clears MonitorDemoRunning, so a stop that comes in meanwhile is not undone by the
        // restart below.
        DemoTimer->stop();
        Monitor_ShowMeterValue(Meters[std::size_t(n)], n, Monitor_Now());
    }
    MonitorDemoStep = MonitorDemoStep >= MONITOR_METERS ? 1 : MonitorDemoStep + 1;
    if (MonitorDemoRunning)
        DemoTimer->start();
}

// FormShow and the end of StartBClick also call this directly, so a change of state shows at once
// and not up to 500 ms later.
void TMoni::Timer1Timer()
{
    // Every online indicator follows the program's state while the window is open.
    setWindowTitle(LiveStatus_Caption(QStringLiteral("QD70 Monitor Panel"), Online));
    StatusPanel1->setText(LiveStatus_ConnectionText(Online));
    StatusPanel2->setText(
        LiveStatus_StateText({Online, MonitorDemoRunning, MonitorLoopRunning, MonitorReadFailed},
                             QStringLiteral("(Click start button to activate monitor real-time)")));
}

// The leading :: picks the free function of the same name. Without it the lookup would find this
// method, which takes no arguments, and the call would not compile.
void TMoni::DigitalOperator1Click()
{
    ::DigitalOperator1Click(MonitorLoopRunning, MonitorKeypadRequest);
}

// The node selectors are locked during the scan, so no entry can be picked from a list about to be
// replaced. If NetworkScanned is false afterwards, the old lists stay and are merely unlocked.
void TMoni::ScanNetwClick()
{
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Node[std::size_t(n)]->setEnabled(false);
    Panels_ScanNetwork();
    if (NetworkScanned)
        RebuildNodeLists(true);
    for (int n = 1; n <= MONITOR_METERS; ++n)
        Node[std::size_t(n)]->setEnabled(true);
}

void TMoni::SHOWNWClick()
{
    Panels_ShowNetworkTree();
}

void TMoni::HELPClick()
{
    Panels_GetHelp(QStringLiteral("Monitor_Panel"));
}

void TMoni::ScaleClick(int n)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    ScaleMeter = std::uint8_t(n);
    Scaling().exec();
}

// Serves the Type button and Loadsetup1Click. With ShowMeterDialog false no dialog opens, and the
// kind already in MeterKind is saved and applied. The dialog's result is not examined, so the
// settings are written and applied after a cancel as well.
void TMoni::MonitorSetup(int n)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    EditedMeter = n;
    if (ShowMeterDialog)
        MeterSelection().exec();
    m_regist->SetPath(QString::fromLatin1(MonitorSettings_Path));
    Monitor_WriteMeterSettings(*m_regist, n);
    TMeterWidgets &m = Meters[std::size_t(n)];
    Monitor_ApplyMeterColours(m, n);
    RestartTrendWindows();
    m.ResetMax->hide();
    Monitor_ShowMeterKind(m, MeterKind[std::size_t(n)]);
}

void TMoni::Savesetup1Click()
{
    STOPBClick();
    // The project's file name comes first, then the project name, then a fixed name. The proposal
    // may carry another extension, which Monitor_SetupFileName replaces after the choice.
    QString proposed = !ProjectFileName.isEmpty() ? ProjectFileName
        : !ProjectName.isEmpty()                  ? ProjectName
                                                  : QStringLiteral("QD70PROJECT.QDM");
    const QString chosen = SaveSetupDialog ? SaveSetupDialog(proposed) : QString();
    if (chosen.isEmpty())
        return;
    bool warn = false;
    const QString fileName = Monitor_SetupFileName(chosen, warn);
    if (warn)
        Prompt_Warning(QStringLiteral(
            "The Extension specified does not match the monitor panel's file extension, the program will "
            "automatically update the specified extension to the correct extension."));
    if (!Prompt_AskReplace(fileName))
        return;

    TMonitorSetupSnapshot setup;
    setup.DateText = KelShared_FileDateText(QDate::currentDate());
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        const std::size_t k = std::size_t(n);
        setup.SignalText[k] = MonSig[k]->currentText();
        setup.NodeText[k] = Node[k]->currentText();
        setup.Signal[k] = GetNum(n);
        setup.NodeIndex[k] = Node[k]->currentIndex();
        setup.Kind[k] = MeterKind[k];
    }
    Monitor_SaveSetupFile(fileName, setup);
}

void TMoni::Loadsetup1Click()
{
    if (Online)
        STOPBClick();
    const QString fileName = OpenSetupDialog ? OpenSetupDialog() : QString();
    if (fileName.isEmpty())
        return;
    // Both reads, with 0 and then 1, have to succeed before a selector or a meter's kind is
    // changed.
    if (!Monitor_LoadSetupFile(fileName, 0) || !Monitor_LoadSetupFile(fileName, 1))
        return;
    if (MonitorSignalsSeen)
        for (int n = 1; n <= MONITOR_METERS; ++n)
            KelUiHelper_CxComboSelectTag(MonSig[std::size_t(n)], LoadedSignal[std::size_t(n)]);
    if (MeterTypesSeen) {
        // MonitorSetup is used here to store and apply a kind, so its dialog is switched off for
        // the loop. Left off afterwards, the Type buttons would open nothing.
        ShowMeterDialog = false;
        for (int n = 1; n <= MONITOR_METERS; ++n) {
            // The division turns the loaded fixed-point number into a whole one: 3 * CURRENCY_ONE
            // becomes 3. A negative result leaves the meter's kind as it is, and the limit to
            // INT32_MAX keeps a huge number from wrapping in the cast.
            const std::int64_t kind = LoadedKind[std::size_t(n)] / CURRENCY_ONE;
            if (kind >= 0) {
                MeterKind[std::size_t(n)] = std::int32_t(std::min<std::int64_t>(kind, INT32_MAX));
                MonitorSetup(n);
            }
        }
        ShowMeterDialog = true;
    }
}

// ---- Report ------------------------------------------------------------------------------

TMonitorReportData TMoni::ReportData() const
{
    TMonitorReportData d;
    d.ProjectName = ProjectName;
    d.UserName = UserName;
    d.Information = FileDrive_WrittenProjectInfoLines();
    d.Status = MonitorReport_Status(Online, DemoTimer->isActive());
    d.NetworkNodes = SerialSetup_IsMultiDrop();
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        const std::size_t k = std::size_t(n);
        const TiAnalogDisplay *readOut = Meters[k].ReadOut;
        d.Signal[k] = MonSig[k]->currentText();
        // A read-out without a value is reported by its own text; otherwise value, decimals and
        // unit are put together for the report.
        d.Value[k] = readOut->HasValue()
            ? MonitorReport_ValueText(readOut->Value(), readOut->Precision(), readOut->UnitsText())
            : readOut->Text();
        d.Node[k] = d.NetworkNodes ? Node[k]->currentText() : QString();
    }
    return d;
}

// Returns a function and not a document, so the data is gathered when the report is made. The
// function captures this, so the window has to exist for as long as it may be called.
TReportBuilder TMoni::ReportBuilder() const
{
    return [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TReportDocument document = MonitorReport_Document(ReportData(), QDateTime::currentDateTime());
        QApplication::restoreOverrideCursor();
        return document;
    };
}

void TMoni::PreviewClick()
{
    Report_Preview(ReportBuilder(), this);
}

void TMoni::print1Click()
{
    Report_Print(ReportBuilder(), this);
}

void TMoni::ExportClick(TReportFormat format)
{
    // After an e-mail, PDF exports of this window open what they wrote.
    Report_ExportAndOpenPdf(ReportBuilder(), format, QString::fromLatin1(MonitorReport_FileName), this,
                            m_openPdfAfterExport);
}

// The button is locked until Report_Mail returns, so a second click cannot start another mail
// meanwhile.
void TMoni::CreateMailClick()
{
    CreateMail->setEnabled(false);
    Report_Mail(ReportBuilder(), TempFolder, QString::fromLatin1(MonitorReport_FileName),
                [this] { MAILSTAT->setText(QStringLiteral("Opening e-mail client...")); });
    MAILSTAT->setText(QStringLiteral("-"));
    CreateMail->setEnabled(true);
    m_openPdfAfterExport = true;
}
