/*
 * Runs the trend recorder window: it builds the pages in code, connects the controls to handlers
 * and acts as the host through which values are plotted and controls are switched. A handler
 * either changes the widgets and the chart itself or passes the command on to the Oscil_,
 * TrendReport_ or Panels_ functions. What the window may do at a given moment depends on shared
 * flags such as TrenderActive, TrendRecording, TrendFileMode and TrendLoopRunning, which many
 * handlers test first. Stored settings are read when the window is shown, and TrendSettingsLoaded
 * holds back the display handlers until then. While the acquisition loop runs, chart repaints and
 * read-out texts are collected and shown at a limited rate, and a close request waits for the loop
 * to end.
 */
#include "panels/trender.h"

#include "panels/trenderdisplay.h"
#include "panels/trendersource.h"
#include "panels/nodelist.h"
#include "panels/panelhooks.h"
#include "panels/trendacq.h"
#include "panels/trendcsv.h"
#include "panels/trenddialogs.h"
#include "panels/trendreport.h"
#include "panels/trendfile.h"
#include "panels/trendreader.h"

#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/edit/keluihelper.h"
#include "model/edit/modelwidgets.h"
#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "model/appstate.h"
#include "platform/prompt.h"
#include "platform/widgets/elidedlabel.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/wincolor.h"
#include "panels/turntaking.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

// ---- Hooks and colours -------------------------------------------------------------------

namespace {

// Both hooks read the global Trender when they are called, not when they are built, so the dialogs
// get the window that exists at that moment as parent. ShowTrendInformation is not filled in here;
// Comments1Click therefore tests it before calling.
TTrenderHooks defaultHooks()
{
    TTrenderHooks hooks;
    hooks.PickColor = [](QColor &color) {
        const QColor chosen = QColorDialog::getColor(color, Trender);
        // A cancelled colour dialog returns an invalid colour. The caller's colour then stays as
        // it was and the false result tells SigColorxMouseDown and CSRCLRMouseDown to change
        // nothing.
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    };
    hooks.ChoosePlaybackSource = [] { return TOscTransfer_ChooseSource(Trender); };
    return hooks;
}

const QString CaptionBase = QStringLiteral("Trend Recorder KOVA QD70 Link Software");

const QColor Yellow(0xFF, 0xFF, 0x00);   // $00FFFF
const QColor WindowColor(Qt::white);

QString recordingFile()
{
    return Oscil_TempRecordingFile();
}

// Runs on leaving scope: the handler bracket of the window.
struct TDepthScope
{
    // A reference to the window's counter, so the window must outlive the scope. Because the
    // destructor counts down, an early return or an exception in a handler restores the depth as
    // well. Nested handlers stack: 0, 1, 2 and back to 0. FormActivate takes a depth above 0 to
    // mean that a handler is still at work.
    int &Depth;
    explicit TDepthScope(int &depth) : Depth(depth) { ++Depth; }
    ~TDepthScope() { --Depth; }
};

} // namespace

// The static is built on the first call and the same object is handed out by reference from then
// on, so a hook replaced by a caller stays replaced for the whole program.
TTrenderHooks &Trender_Hooks()
{
    static TTrenderHooks hooks = defaultHooks();
    return hooks;
}

// Lets code that holds no window plot a value: the call goes to the installed host, which is the
// trend window from the end of its constructor until its destructor or until another host takes
// its place.
void Oscil_PlotChannelValue(int bank, int slot, Currency value)
{
    Oscil_Host().PlotChannelValue(bank, slot, value);
}

// ---- Creation ----------------------------------------------------------------------------

TTrender::TTrender(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Trender"));
    // The order matters. connectHandlers and FormCreate use the widget pointers that buildWindow
    // fills in. FormCreate runs with the handlers already connected, so the index changes it makes
    // reach them, TIMEBASEChange for instance. The host is installed last, so no callback can
    // arrive while the window is half built.
    buildWindow();
    connectHandlers();
    FormCreate();
    Oscil_InstallHost(this);
}

// Both globals are cleared only if they still point at this window. If another window has taken
// over in the meantime, its registration must survive the destruction of this one.
TTrender::~TTrender()
{
    if (&Oscil_Host() == this)
        Oscil_InstallHost(nullptr);
    if (Trender == this)
        Trender = nullptr;
}

// Connects a signal to a handler and counts the handler in m_handlerDepth while it runs, including
// the time a modal box opened by it is up. The lambda takes no parameters, so Qt drops the
// arguments of the signal and the handlers read the state from the widgets. With this as the
// context object, the connection ends with the window.
template<typename Sender, typename SignalType>
void TTrender::handle(Sender *sender, SignalType signal, std::function<void()> handler)
{
    connect(sender, signal, this, [this, handler = std::move(handler)] {
        TDepthScope scope(m_handlerDepth);
        handler();
    });
}

namespace {

// A button of the command row: as wide as the style makes a button while the
// window has room, down to the width its caption needs on a narrow screen
// (the row holds eleven buttons beside its read-outs).
class TRowButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // The lower limit to which the row layout may squeeze the button. With a button margin of 6
    // and a frame width of 1, margins is 2 * (6 / 2 + 1) = 8, so a caption 40 pixels wide may
    // shrink to 48. The min keeps the limit from exceeding the preferred width, which would turn
    // the two hints upside down.
    QSize minimumSizeHint() const override
    {
        const QStyle *s = style();
        const int margins = 2 * (s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) / 2
                                 + s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
        // TextShowMnemonic leaves out the ampersand of captions such as "&Save", which is not
        // drawn as a character and must not be counted in the width.
        const int caption = fontMetrics().size(Qt::TextShowMnemonic, text()).width();
        return {std::min(caption + margins, sizeHint().width()), sizeHint().height()};
    }
};

QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent, bool inCommandRow = false)
{
    QPushButton *b = inCommandRow ? new TRowButton(text, parent) : new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter in a field of the window (trigger level, scaling) must not press a button.
    b->setAutoDefault(false);
    // A push button's own horizontal policy does not let it go below its size hint. Preferred
    // does, and the limit then is the minimumSizeHint of TRowButton; without this line the
    // narrower hint would have no effect.
    if (inCommandRow)
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

QToolButton *makeTool(const QString &text, const QString &name, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// A frame has no clicked signal. The clickable markers are therefore watched by eventFilter, which
// connectHandlers installs on them. The background is filled because setMarkerColor shows a colour
// through the palette's Window role, which would otherwise not be painted.
QFrame *makeMarker(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFixedSize(18, 18);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    f->setCursor(Qt::PointingHandCursor);
    return f;
}

// A read-out of a fixed size: as wide as the widest of its texts (its
// current one and any given) and at least the width, as high as one line. A
// longer text is shown shortened, the whole of it in the tool tip: no text
// widens the window. It paints its own background, so a new text repaints
// the read-out alone. Framed as a panel and aligned as given.
TElidedLabel *makeReadout(const QString &text, const QString &name, QWidget *parent, int minimumWidth,
                          const QStringList &widestTexts, bool panel = false,
                          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new TElidedLabel(text, parent);
    label->setObjectName(name);
    if (panel)
        label->setFrameShape(QFrame::Panel);
    label->setAlignment(align);
    label->setMinimumWidth(minimumWidth);
    label->ReserveFor(widestTexts);
    // The size is taken once and then frozen, so the frame, the minimum width and the reserved
    // texts have to be set before this line. A later text changes what is drawn but not the
    // layout.
    label->setFixedSize(label->sizeHint());
    label->setAutoFillBackground(true);
    return label;
}

// The widest number a signal shows (a 16-bit word at two decimals) and the
// widest units: the signals' own and the widest three characters a special
// scaling's unit field holds.
const QString WidestNumber = QStringLiteral("-32768.00");
const QStringList WidestUnits{QStringLiteral("V DC"), QStringLiteral("kWh"), QStringLiteral("rpm"),
                              QStringLiteral("WWW")};

// How a value read-out shows a value that is not live.
const QString StaleStyle = QStringLiteral("color: gray; font-style: italic;");

// Widens a read-out of a fixed size so that its texts fit in the style it
// shows them in at times too.
void roomInStyle(TElidedLabel *label, const QString &styleSheet)
{
    // The size is measured twice, with the style and without it, and the larger width and height
    // win: 100 x 16 plain and 108 x 16 in italics give 108 x 16. ensurePolished applies the style
    // at once; without it sizeHint could still answer for the old font. The label is left in its
    // plain style.
    label->setStyleSheet(styleSheet);
    label->ensurePolished();
    const QSize styled = label->sizeHint();
    label->setStyleSheet(QString());
    label->ensurePolished();
    label->setFixedSize(label->sizeHint().expandedTo(styled));
}

} // namespace

void TTrender::buildWindow()
{
    setWindowTitle(CaptionBase + QStringLiteral(" : "));
    resize(1100, 760);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildMenus();
    // A dialog has no built-in place for a menu bar. Given to the layout this way, it sits above
    // the layout's items and takes its height off the room they share.
    outer->setMenuBar(MainMenu);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1, 1);
    TrenderPage = new QWidget;
    SetupPage = new QWidget;
    ExportPage = new QWidget;
    PageControl1->addTab(TrenderPage, QStringLiteral("Trender"));
    PageControl1->addTab(SetupPage, QStringLiteral("Setup"));
    PageControl1->addTab(ExportPage, QStringLiteral("Export / E-Mail"));
    buildTrenderPage();
    buildSetupPage();
    buildExportPage();

    StatusBar1 = new QStatusBar(this);
    StatusPanel1 = new QLabel(QStringLiteral("OFFLINE"));
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(90);
    StatusPanel2 = new QLabel(QStringLiteral(" STATUS: OFF"));
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusBar1->addWidget(StatusPanel1);
    StatusBar1->addWidget(StatusPanel2, 1);
    outer->addWidget(StatusBar1);

    // These lines set intervals and start nothing. FormShow starts Timer1 (clock, lamps, automatic
    // playback), Timer2 (status bar) and Elapsedtime; DemoModeClick starts DemoTimer. The 250 ms
    // of Timer1 are repeated in FormShow, StopAutoPlayback and CloseBClick, which put the normal
    // pace back after playback has changed it, so a new value has to go into all of them.
    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    Timer2 = new QTimer(this);
    Timer2->setInterval(500);
    Elapsedtime = new QTimer(this);
    Elapsedtime->setInterval(1000);
    DemoTimer = new QTimer(this);
    DemoTimer->setInterval(100);

    REGIST = new TReg(this);
    REGIST->SetPath(QString::fromLatin1(Trender_SettingsPath));
}

void TTrender::buildMenus()
{
    MainMenu = new QMenuBar(this);
    QMenu *file = MainMenu->addMenu(QStringLiteral("&File"));
    TrenderOn1 = file->addAction(QStringLiteral("Trender On"));
    TrenderOff1 = file->addAction(QStringLiteral("Trender Off"));
    DemoMode1 = file->addAction(QStringLiteral("Demo Mode"));
    file->addSeparator();
    PrintPreview1 = file->addAction(QStringLiteral("Print preview"));
    Print1 = file->addAction(QStringLiteral("Print..."));
    Comments1 = file->addAction(QStringLiteral("Trend Information"));
    file->addSeparator();
    Exit1 = file->addAction(QStringLiteral("E&xit"));
    QMenu *edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    Copy1 = edit->addAction(QStringLiteral("Copy"));
    Export1 = edit->addAction(QStringLiteral("Export"));
    // The Control and Network menus are kept as members because FormCreate and FormShow show or
    // enable them as a whole. The other menus are reached through their actions alone.
    ControlMenu = MainMenu->addMenu(QStringLiteral("&Control"));
    Keypad1 = ControlMenu->addAction(QStringLiteral("&Keypad"));
    Keypad1->setShortcut(QKeySequence(QStringLiteral("Alt+K")));
    NetworkMenu = MainMenu->addMenu(QStringLiteral("&Network"));
    ScanNetw = NetworkMenu->addAction(QStringLiteral("&Scan Network"));
    SHOWNW = NetworkMenu->addAction(QStringLiteral("Network &Tree"));
    QMenu *help = MainMenu->addMenu(QStringLiteral("&Help"));
    Help1 = help->addAction(QStringLiteral("Help"));
}

void TTrender::buildTrenderPage()
{
    auto *page = new QVBoxLayout(TrenderPage);
    page->setContentsMargins(4, 4, 4, 4);

    // Command row
    auto *commands = new QHBoxLayout;
    START1 = makeButton(QStringLiteral("Trender On"), QStringLiteral("START1"), TrenderPage, true);
    STOP1 = makeButton(QStringLiteral("Trender Off"), QStringLiteral("STOP1"), TrenderPage, true);
    Recording1 = makeButton(QStringLiteral("Rec. On"), QStringLiteral("Recording1"), TrenderPage, true);
    Recording_Off1 = makeButton(QStringLiteral("Rec. Off"), QStringLiteral("Recording_Off1"), TrenderPage, true);
    SaveB = makeButton(QStringLiteral("&Save"), QStringLiteral("SaveB"), TrenderPage, true);
    PlaybackB = makeButton(QStringLiteral("&Playback"), QStringLiteral("PlaybackB"), TrenderPage, true);
    PlaybackB->setToolTip(QStringLiteral("Open Trend File"));
    PrintB = makeButton(QStringLiteral("Print"), QStringLiteral("PrintB"), TrenderPage, true);
    ClearB = makeButton(QStringLiteral("C&lear"), QStringLiteral("ClearB"), TrenderPage, true);
    DemoB = makeButton(QStringLiteral("Demo On/Off"), QStringLiteral("DemoB"), TrenderPage, true);
    HelpB = makeButton(QStringLiteral("Get Help!"), QStringLiteral("HelpB"), TrenderPage, true);
    CloseB = makeButton(QStringLiteral("Close"), QStringLiteral("CloseB"), TrenderPage, true);
    // HelpB and CloseB are missing from this list on purpose: they are added after the read-outs,
    // which puts them at the right end of the row.
    for (QPushButton *b : {START1, STOP1, Recording1, Recording_Off1, SaveB, PlaybackB, PrintB, ClearB, DemoB})
        commands->addWidget(b);
    commands->addStretch(1);
    TRGLED = new QLabel(QStringLiteral("TRG"), TrenderPage);
    TRGLED->setObjectName(QStringLiteral("TRGLED"));
    RECORDLED = new QLabel(QStringLiteral("REC"), TrenderPage);
    RECORDLED->setObjectName(QStringLiteral("RECORDLED"));
    for (QLabel *led : {TRGLED, RECORDLED}) {
        led->setAlignment(Qt::AlignCenter);
        led->setFixedSize(36, 20);
        led->setAutoFillBackground(true);
        led->setFrameShape(QFrame::Panel);
        commands->addWidget(led);
    }
    POSREADOUT = makeReadout(QStringLiteral("0"), QStringLiteral("POSREADOUT"), TrenderPage, 60,
                             {QStringLiteral("000000")}, true, Qt::AlignRight | Qt::AlignVCenter);
    commands->addWidget(POSREADOUT);
    // One sample text for the three clock fields. Its eleven characters also cover the ten of the
    // date format MM/dd/yyyy, so the fields reserve the same room.
    const QStringList clock{QStringLiteral("00:00:00 pm")};
    Timedisplay = makeReadout(QStringLiteral("-"), QStringLiteral("Timedisplay"), TrenderPage, 80, clock, true,
                              Qt::AlignCenter);
    Datedisplay = makeReadout(QString(), QStringLiteral("Datedisplay"), TrenderPage, 80, clock, true, Qt::AlignCenter);
    Timelabel = makeReadout(QStringLiteral("00:00:00"), QStringLiteral("Timelabel"), TrenderPage, 80, clock, true,
                            Qt::AlignCenter);
    for (QLabel *l : {Timedisplay, Datedisplay, Timelabel})
        commands->addWidget(l);
    commands->addWidget(HelpB);
    commands->addWidget(CloseB);
    page->addLayout(commands);

    // Chart and its controls on the right
    auto *middle = new QHBoxLayout;
    auto *chartColumn = new QVBoxLayout;
    OSC1 = new TTrendChart(TrenderPage);
    OSC1->setObjectName(QStringLiteral("OSC1"));
    OSC1->setMinimumSize(600, 300);
    chartColumn->addWidget(OSC1, 1);

    // Playback bar under the chart
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Playback:"), TrenderPage));
    PLAYBACKBAR = new QSlider(Qt::Horizontal, TrenderPage);
    PLAYBACKBAR->setObjectName(QStringLiteral("PLAYBACKBAR"));
    PLAYBACKBAR->setToolTip(QStringLiteral("Playback slide bar"));
    // A single position until a file is loaded. ShowLoadedTrend then sets 1 to the number of rows,
    // and PLAYBACKBARChange falls back to 0 to 0 when there are no rows.
    PLAYBACKBAR->setRange(1, 1);
    bar->addWidget(PLAYBACKBAR, 1);
    FastReverseB = makeTool(QStringLiteral("<<"), QStringLiteral("FastReverseB"), QStringLiteral("Fast reverse"), TrenderPage);
    ReverseB = makeTool(QStringLiteral("<"), QStringLiteral("ReverseB"), QStringLiteral("Reverse"), TrenderPage);
    AutomaticB = makeTool(QStringLiteral("Play"), QStringLiteral("AutomaticB"), QStringLiteral("Automatic Playback"), TrenderPage);
    // A checkable button changes its own state before its handler runs. AUTOMATIC and
    // StopAutoPlayback therefore set the check explicitly, so that it shows whether playback is
    // really running.
    AutomaticB->setCheckable(true);
    ForwardB = makeTool(QStringLiteral(">"), QStringLiteral("ForwardB"), QStringLiteral("Forward"), TrenderPage);
    FastForwardB = makeTool(QStringLiteral(">>"), QStringLiteral("FastForwardB"), QStringLiteral("Fast forward"), TrenderPage);
    HomeB = makeTool(QStringLiteral("|<"), QStringLiteral("HomeB"), QStringLiteral("Rewind to starting point"), TrenderPage);
    for (QToolButton *b : {HomeB, FastReverseB, ReverseB, AutomaticB, ForwardB, FastForwardB})
        bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Mode:"), TrenderPage));
    ZoomModeOn1 = makeTool(QStringLiteral("Zoom"), QStringLiteral("ZoomModeOn1"),
                           QStringLiteral("Hold right mouse button down to draw zoom box"), TrenderPage);
    ScrollModeOn1 = makeTool(QStringLiteral("Scroll"), QStringLiteral("ScrollModeOn1"),
                             QStringLiteral("Hold left mouse button down to scroll"), TrenderPage);
    NormalModeOn1 = makeTool(QStringLiteral("Normal"), QStringLiteral("NormalModeOn1"),
                             QStringLiteral("Click here to activate cursor, right button to hide cursor"), TrenderPage);
    CursorModeOn1 = makeTool(QStringLiteral("Cursor"), QStringLiteral("CursorModeOn1"),
                             QStringLiteral("CURSOR MODE: Click right mouse button to hide cursor"), TrenderPage);
    bibMeasMode = makeTool(QStringLiteral("Measure"), QStringLiteral("bibMeasMode"), QString(), TrenderPage);
    // Auto-exclusive buttons of one parent release each other, which makes these four a group.
    // AutomaticB has the same parent but is not auto-exclusive, so it stays outside the group.
    // bibMeasMode starts a separate procedure rather than a lasting mode and is not checkable.
    for (QToolButton *b : {ZoomModeOn1, ScrollModeOn1, NormalModeOn1, CursorModeOn1}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        bar->addWidget(b);
    }
    NormalModeOn1->setChecked(true);
    bar->addWidget(bibMeasMode);
    chartColumn->addLayout(bar);
    middle->addLayout(chartColumn, 1);

    auto *side = new QVBoxLayout;
    auto *timeBox = new QGroupBox(QStringLiteral("Time base"), TrenderPage);
    auto *timeLayout = new QGridLayout(timeBox);
    TIMEBASE = new QComboBox(timeBox);
    TIMEBASE->setObjectName(QStringLiteral("TIMEBASE"));
    // Items are added in table order because the index chosen here is what TIMEBASEChange passes
    // to Trender_TimeBase.
    for (const TTrendTimeBase &base : TrendTimeBaseTable)
        TIMEBASE->addItem(QString::fromLatin1(base.Item));
    PKNOB = new TiKnob(timeBox);
    PKNOB->setObjectName(QStringLiteral("PKNOB"));
    // ReadSettings accepts a stored knob position of 1 to 100 and replaces others by 50, so a
    // change of this range belongs there too.
    PKNOB->SetRange(1, 100);
    PKNOB->SetStep(1);
    PKNOB->SetLabelDecimals(-1);
    PKNOB->setFixedSize(90, 90);
    Timebase_label = new QLabel(timeBox);
    Timebase_label->setObjectName(QStringLiteral("Timebase_label"));
    MinTime_Label = new QLabel(timeBox);
    MinTime_Label->setObjectName(QStringLiteral("MinTime_Label"));
    timeLayout->addWidget(TIMEBASE, 0, 0, 1, 2);
    timeLayout->addWidget(PKNOB, 1, 0, 2, 1);
    timeLayout->addWidget(Timebase_label, 1, 1);
    timeLayout->addWidget(MinTime_Label, 2, 1);
    side->addWidget(timeBox);

    auto *yBox = new QGroupBox(QStringLiteral("Y-Axis ranging:"), TrenderPage);
    auto *yLayout = new QVBoxLayout(yBox);
    YAXISRANGING = new QComboBox(yBox);
    YAXISRANGING->setObjectName(QStringLiteral("YAXISRANGING"));
    // yOptions recognises the symmetric range by comparing the text of the second item. A changed
    // wording here must be changed there as well, or the axis is treated as starting at 0%.
    YAXISRANGING->addItems({QStringLiteral("0% to 120%"), QStringLiteral("-120% to 120%")});
    yLayout->addWidget(YAXISRANGING);
    side->addWidget(yBox);

    auto *cursorBox = new QGroupBox(QStringLiteral("Cursor Signal"), TrenderPage);
    auto *cursorLayout = new QHBoxLayout(cursorBox);
    TimeSelect = new QComboBox(cursorBox);
    TimeSelect->setObjectName(QStringLiteral("TimeSelect"));
    // Item 0 stands for slot 1, so users of this box add 1 to its index. Triggerchannel differs:
    // it has "Auto" at 0 and needs no such shift.
    for (int n = 1; n <= TREND_SLOTS; ++n)
        TimeSelect->addItem(QString::number(n));
    CSRCLR = makeMarker(QStringLiteral("CSRCLR"), cursorBox);
    cursorLayout->addWidget(TimeSelect, 1);
    cursorLayout->addWidget(CSRCLR);
    side->addWidget(cursorBox);
    side->addStretch(1);
    middle->addLayout(side);
    page->addLayout(middle, 1);

    // Signals and Measure Mode pages
    SignalPages = new QTabWidget(TrenderPage);
    SignalPages->setObjectName(QStringLiteral("SignalPages"));
    SignalsPage = new QWidget;
    MeasurePage = new QWidget;
    SignalPages->addTab(SignalsPage, QStringLiteral("Signals"));
    SignalPages->addTab(MeasurePage, QStringLiteral("Measure Mode"));
    page->addWidget(SignalPages);

    auto *grid = new QGridLayout(SignalsPage);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < TREND_SLOTS; ++i) {
        const int n = i + 1;
        // Three rows and two blocks of six columns. Slot 5 has i = 4, which gives row 1 and col 6:
        // its marker goes to column 6, its selector to column 7 and its line width box to column
        // 11.
        const int row = i % 3;
        const int col = (i / 3) * 6;
        SIGCOLOR[i] = makeMarker(QStringLiteral("SIGCOLOR%1").arg(n), SignalsPage);
        Signal[i] = new QComboBox(SignalsPage);
        Signal[i]->setObjectName(QStringLiteral("Signal%1").arg(n));
        Signal[i]->setMinimumWidth(170);
        Node[i] = new QComboBox(SignalsPage);
        Node[i]->setObjectName(QStringLiteral("Node%1").arg(n));
        // The placeholder and the disabled state hold until FormShow finds a multi-drop connection
        // and fills the boxes with the nodes of the network.
        Node[i]->addItem(QStringLiteral("No Network"));
        Node[i]->setEnabled(false);
        SCC[i] = new QCheckBox(SignalsPage);
        SCC[i]->setObjectName(QStringLiteral("S%1CC").arg(n));
        // Room for the widest value with its unit and the stale mark (in the
        // italics the mark shows it in) and for the widest scale: a number,
        // its unit and its mark show whole. A longer text (a list signal's
        // item) is shortened, whole in the tool tip.
        QStringList widestValues, widestScales;
        for (const QString &unit : WidestUnits) {
            widestValues << QStringLiteral("%1: %2 %3").arg(n).arg(WidestNumber, unit) + TrendStaleMark;
            widestScales << QStringLiteral("100% = %1 %2").arg(WidestNumber, unit);
        }
        TElidedLabel *value = makeReadout(QStringLiteral("%1: ").arg(n), QStringLiteral("S%1C").arg(n), SignalsPage,
                                          0, widestValues);
        // Has to follow makeReadout, which fixes the plain size that this call may widen.
        // SetValueLabelStale later applies the same style without causing the grid to move.
        roomInStyle(value, StaleStyle);
        SC[i] = value;
        SIGSCALE[i] = makeReadout(QStringLiteral("-"), QStringLiteral("SIG%1SCALE").arg(n), SignalsPage, 0,
                                  widestScales);
        W[i] = new QComboBox(SignalsPage);
        W[i]->setObjectName(QStringLiteral("W%1").arg(n));
        // The index gives the line width as (index + 1) * 2, see SetSignalLineWidth: 1X draws 2
        // wide and 4X draws 8 wide.
        W[i]->addItems({QStringLiteral("1X"), QStringLiteral("2X"), QStringLiteral("3X"), QStringLiteral("4X")});
        // The value over its scale: both whole side by side would make the
        // window wider than a small laptop's screen.
        auto *readouts = new QVBoxLayout;
        readouts->setSpacing(0);
        readouts->addWidget(SC[i]);
        readouts->addWidget(SIGSCALE[i]);
        grid->addWidget(SIGCOLOR[i], row, col);
        grid->addWidget(Signal[i], row, col + 1);
        grid->addWidget(Node[i], row, col + 2);
        grid->addWidget(SCC[i], row, col + 3);
        grid->addLayout(readouts, row, col + 4);
        grid->addWidget(W[i], row, col + 5);
    }

    auto *meas = new QGridLayout(MeasurePage);
    meas->setContentsMargins(4, 4, 4, 4);
    meas->setVerticalSpacing(2);
    spbMeasMode_Curs1 = makeTool(QStringLiteral("1st Cursor:"), QStringLiteral("spbMeasMode_Curs1"), QString(), MeasurePage);
    spbMeasMode_Curs2 = makeTool(QStringLiteral("2nd Cursor:"), QStringLiteral("spbMeasMode_Curs2"), QString(), MeasurePage);
    // Both cursor buttons are checkable but not exclusive. showMeasureCursor sets the two checks
    // together, so one of them is down whichever was clicked.
    spbMeasMode_Curs1->setCheckable(true);
    spbMeasMode_Curs2->setCheckable(true);
    edtMeasMode_Curs1 = new QLineEdit(MeasurePage);
    edtMeasMode_Curs2 = new QLineEdit(MeasurePage);
    edtMeasMode_Period = new QLineEdit(MeasurePage);
    for (QLineEdit *e : {edtMeasMode_Curs1, edtMeasMode_Curs2, edtMeasMode_Period})
        e->setReadOnly(true);
    edtMeasMode_Curs1->setObjectName(QStringLiteral("edtMeasMode_Curs1"));
    edtMeasMode_Curs2->setObjectName(QStringLiteral("edtMeasMode_Curs2"));
    edtMeasMode_Period->setObjectName(QStringLiteral("edtMeasMode_Period"));
    cbxMeasMode_Function = new QComboBox(MeasurePage);
    cbxMeasMode_Function->setObjectName(QStringLiteral("cbxMeasMode_Function"));
    // The order of these items is part of the logic: bibMeasMode_CalcClick casts the index
    // straight to TTrendMeasure. Inserting or moving an item without changing the enumeration
    // would calculate something other than what the user reads.
    cbxMeasMode_Function->addItems({QStringLiteral("Average Value (Mean)"), QStringLiteral("Minimum (Smallest) Value"),
                                    QStringLiteral("Maximum (Largest) Value"),
                                    QStringLiteral("Peak to Peak Value (Range)")});
    bibMeasMode_Calc = makeButton(QStringLiteral("C&alculate"), QStringLiteral("bibMeasMode_Calc"), MeasurePage);
    bibMeasMode_Cncl = makeButton(QStringLiteral("&Cancel"), QStringLiteral("bibMeasMode_Cncl"), MeasurePage);
    meas->addWidget(spbMeasMode_Curs1, 0, 0);
    meas->addWidget(edtMeasMode_Curs1, 0, 1);
    meas->addWidget(spbMeasMode_Curs2, 1, 0);
    meas->addWidget(edtMeasMode_Curs2, 1, 1);
    meas->addWidget(new QLabel(QStringLiteral("Measured Time Period:"), MeasurePage), 2, 0);
    meas->addWidget(edtMeasMode_Period, 2, 1);
    meas->addWidget(cbxMeasMode_Function, 3, 0, 1, 2);
    auto *measButtons = new QHBoxLayout;
    measButtons->addWidget(bibMeasMode_Calc);
    measButtons->addWidget(bibMeasMode_Cncl);
    meas->addLayout(measButtons, 4, 0, 1, 2);
    for (int i = 0; i < TREND_SLOTS; ++i) {
        // The selector's text: as wide as the selector, a longer one shortened.
        lblMeasMode_Result[i] = new TElidedLabel(QString(), MeasurePage);
        lblMeasMode_Result[i]->setObjectName(QStringLiteral("lblMeasMode_Result%1").arg(i + 1));
        lblMeasMode_Result[i]->setMinimumWidth(Signal[i]->minimumWidth());
        edtMeasMode_Result[i] = new QLineEdit(MeasurePage);
        edtMeasMode_Result[i]->setObjectName(QStringLiteral("edtMeasMode_Result%1").arg(i + 1));
        edtMeasMode_Result[i]->setReadOnly(true);
        shpMeasMode_Result[i] = makeMarker(QStringLiteral("shpMeasMode_Result%1").arg(i + 1), MeasurePage);
        meas->addWidget(shpMeasMode_Result[i], i, 3);
        meas->addWidget(lblMeasMode_Result[i], i, 4);
        meas->addWidget(edtMeasMode_Result[i], i, 5);
    }
    meas->setColumnStretch(5, 1);
}

void TTrender::buildSetupPage()
{
    auto *page = new QGridLayout(SetupPage);

    TriggerPanel = new QGroupBox(QStringLiteral("Trigger"), SetupPage);
    TriggerPanel->setObjectName(QStringLiteral("TriggerPanel"));
    auto *trig = new QFormLayout(TriggerPanel);
    Triggerchannel = new QComboBox(TriggerPanel);
    Triggerchannel->setObjectName(QStringLiteral("Triggerchannel"));
    // With "Auto" at index 0, the index of every other item equals its slot number.
    // TriggerchannelChange and RunOptions use it as such.
    Triggerchannel->addItem(QStringLiteral("Auto"));
    for (int n = 1; n <= TREND_SLOTS; ++n)
        Triggerchannel->addItem(QStringLiteral("Signal %1").arg(n));
    TRIGGERLEV = new QLineEdit(TriggerPanel);
    TRIGGERLEV->setObjectName(QStringLiteral("TRIGGERLEV"));
    Edge = new QComboBox(TriggerPanel);
    Edge->setObjectName(QStringLiteral("Edge"));
    Edge->addItems({QStringLiteral("Rise"), QStringLiteral("Fall")});
    SingleShot = new QCheckBox(QStringLiteral("Single shot"), TriggerPanel);
    SingleShot->setObjectName(QStringLiteral("SingleShot"));
    trig->addRow(QStringLiteral("Trigger channel:"), Triggerchannel);
    trig->addRow(QStringLiteral("Trigger level:"), TRIGGERLEV);
    trig->addRow(QStringLiteral("Edge:"), Edge);
    trig->addRow(SingleShot);
    page->addWidget(TriggerPanel, 0, 0);

    auto *rate = new QGroupBox(QStringLiteral("Sample rate"), SetupPage);
    auto *rateLayout = new QFormLayout(rate);
    SampleBox = new QComboBox(rate);
    SampleBox->setObjectName(QStringLiteral("SampleBox"));
    // "Custom" must stay at index 5, because CustRateClick and RestoreControlsAfterRun test for
    // that number and not for the text.
    SampleBox->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                         QStringLiteral("20"), QStringLiteral("Custom")});
    CustRate = makeButton(QStringLiteral("Set Custom Rate"), QStringLiteral("CustRate"), rate);
    CustRate->setEnabled(false);
    Speedbar = new QSlider(Qt::Horizontal, rate);
    Speedbar->setObjectName(QStringLiteral("Speedbar"));
    Speedbar->setRange(1, 20);
    Speedbar->setValue(10);
    Speedbar->setToolTip(QStringLiteral("Playback Speed"));
    rateLayout->addRow(QStringLiteral("Sample rate:"), SampleBox);
    rateLayout->addRow(CustRate);
    rateLayout->addRow(QStringLiteral("Playback speed:"), Speedbar);
    page->addWidget(rate, 0, 1);

    auto *display = new QGroupBox(QStringLiteral("Display"), SetupPage);
    auto *disp = new QVBoxLayout(display);
    AutoScaleCheckBox = new QCheckBox(QStringLiteral("Automatic Scaling"), display);
    AutoScaleCheckBox->setObjectName(QStringLiteral("AutoScaleCheckBox"));
    MaxScaleAdjust = new QCheckBox(QStringLiteral("Maximum Adjust Enabled"), display);
    MaxScaleAdjust->setObjectName(QStringLiteral("MaxScaleAdjust"));
    MinScaleAdjust = new QCheckBox(QStringLiteral("Minimum Adjust Enabled"), display);
    MinScaleAdjust->setObjectName(QStringLiteral("MinScaleAdjust"));
    REALVAL = new QCheckBox(QStringLiteral("Display Actual Values on Y-Axis"), display);
    REALVAL->setObjectName(QStringLiteral("REALVAL"));
    Showlegend1 = new QCheckBox(QStringLiteral("Show legend"), display);
    Showlegend1->setObjectName(QStringLiteral("Showlegend1"));
    AMPM = new QCheckBox(QStringLiteral("12 Hr am/pm X-axis"), display);
    AMPM->setObjectName(QStringLiteral("AMPM"));
    GridSelect = new QComboBox(display);
    GridSelect->setObjectName(QStringLiteral("GridSelect"));
    // The first five items are passed to the chart as grid styles 0 to 4. "None" is index 5, which
    // GridSelectChange turns into -1.
    GridSelect->addItems({QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dots"),
                          QStringLiteral("Dot Dash"), QStringLiteral("Dot Dash Dot"), QStringLiteral("None")});
    for (QWidget *w : std::initializer_list<QWidget *>{AutoScaleCheckBox, MaxScaleAdjust, MinScaleAdjust, REALVAL,
                                                        Showlegend1, AMPM})
        disp->addWidget(w);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(new QLabel(QStringLiteral("Grid:"), display));
    gridRow->addWidget(GridSelect, 1);
    disp->addLayout(gridRow);
    page->addWidget(display, 0, 2);

    LongTermPanel = new QGroupBox(QStringLiteral("Long-term trending"), SetupPage);
    auto *lt = new QGridLayout(LongTermPanel);
    LongTerm = new QCheckBox(QStringLiteral("Enable long-term trending"), LongTermPanel);
    LongTerm->setObjectName(QStringLiteral("LongTerm"));
    // A file name of any length: shortened in the middle, whole in the tool tip.
    LongTermFileLabel = new TElidedLabel(QString(), LongTermPanel, Qt::ElideMiddle);
    LongTermFileLabel->setObjectName(QStringLiteral("LongTermFileLabel"));
    LongTermFileLabel->setFrameShape(QFrame::Panel);
    LongTermFileLabel->setMinimumWidth(260);
    btnLongTermFile = makeButton(QStringLiteral("..."), QStringLiteral("btnLongTermFile"), LongTermPanel);
    cbxLongTermFrequency = new QComboBox(LongTermPanel);
    cbxLongTermFrequency->setObjectName(QStringLiteral("cbxLongTermFrequency"));
    optLongTermStatStop_Disa = new QRadioButton(QStringLiteral("Disabled"), LongTermPanel);
    optLongTermStatStop_Stat = new QRadioButton(QStringLiteral("Automatic Start"), LongTermPanel);
    optLongTermStatStop_StatStop = new QRadioButton(QStringLiteral("Automatic Start and Stop"), LongTermPanel);
    optLongTermStatStop_Disa->setChecked(true);
    cdeLongTermStat = new QDateTimeEdit(LongTermPanel);
    cdeLongTermStop = new QDateTimeEdit(LongTermPanel);
    for (QDateTimeEdit *e : {cdeLongTermStat, cdeLongTermStop}) {
        // The earliest date-time stands for "no date" and shows as a blank.
        e->setMinimumDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        // A single space, because Qt treats an empty special text as not set and would show the
        // minimum date itself.
        e->setSpecialValueText(QStringLiteral(" "));
        e->setDisplayFormat(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
        e->setCalendarPopup(true);
        // Starts the field as "no date". editorTime, holdsDate and clearDate all compare with or
        // return to this minimum, so the minimum must not be changed while a field is in use.
        e->setDateTime(e->minimumDateTime());
    }
    cdeLongTermStat->setObjectName(QStringLiteral("cdeLongTermStat"));
    cdeLongTermStop->setObjectName(QStringLiteral("cdeLongTermStop"));
    lt->addWidget(LongTerm, 0, 0, 1, 3);
    lt->addWidget(new QLabel(QStringLiteral("Base file name:"), LongTermPanel), 1, 0);
    lt->addWidget(LongTermFileLabel, 1, 1);
    lt->addWidget(btnLongTermFile, 1, 2);
    lt->addWidget(new QLabel(QStringLiteral("Create next trend file when:"), LongTermPanel), 2, 0);
    lt->addWidget(cbxLongTermFrequency, 2, 1, 1, 2);
    lt->addWidget(optLongTermStatStop_Disa, 3, 0);
    lt->addWidget(optLongTermStatStop_Stat, 3, 1);
    lt->addWidget(optLongTermStatStop_StatStop, 3, 2);
    lt->addWidget(new QLabel(QStringLiteral("Start:"), LongTermPanel), 4, 0);
    lt->addWidget(cdeLongTermStat, 4, 1, 1, 2);
    lt->addWidget(new QLabel(QStringLiteral("Stop:"), LongTermPanel), 5, 0);
    lt->addWidget(cdeLongTermStop, 5, 1, 1, 2);
    page->addWidget(LongTermPanel, 1, 0, 1, 2);

    // Special scaling: kept and stored, but not shown in this layout.
    ScalingPanel = new QGroupBox(QStringLiteral("Special scaling"), SetupPage);
    ScalingPanel->setObjectName(QStringLiteral("ScalingPanel"));
    auto *sc = new QGridLayout(ScalingPanel);
    for (int i = 0; i < TREND_SLOTS; ++i) {
        const int n = i + 1;
        CB[i] = new QCheckBox(QString::number(n), ScalingPanel);
        CB[i]->setObjectName(QStringLiteral("CB%1").arg(n));
        MINL[i] = new QLineEdit(QStringLiteral("0.00"), ScalingPanel);
        MINL[i]->setObjectName(QStringLiteral("MINL%1").arg(n));
        MINL[i]->setMaxLength(8);
        MAXL[i] = new QLineEdit(QStringLiteral("100.00"), ScalingPanel);
        MAXL[i]->setObjectName(QStringLiteral("MAXL%1").arg(n));
        MAXL[i]->setMaxLength(8);
        SIGUNIT[i] = new QLineEdit(ScalingPanel);
        SIGUNIT[i]->setObjectName(QStringLiteral("SIG%1UNIT").arg(n));
        SIGUNIT[i]->setMaxLength(3);
        sc->addWidget(CB[i], i, 0);
        sc->addWidget(MINL[i], i, 1);
        sc->addWidget(MAXL[i], i, 2);
        sc->addWidget(SIGUNIT[i], i, 3);
    }
    // The hidden fields still work: ReadSettings fills them, WriteSettings stores them, and their
    // signals keep TrendOscaleActive and TrendOscaleUnit up to date.
    ScalingPanel->setVisible(false);
    page->addWidget(ScalingPanel, 1, 2);

    BitBtn2 = makeButton(QStringLiteral("Trender"), QStringLiteral("BitBtn2"), SetupPage);
    page->addWidget(BitBtn2, 2, 2, Qt::AlignRight);
    page->setRowStretch(3, 1);
}

void TTrender::buildExportPage()
{
    auto *page = new QVBoxLayout(ExportPage);
    auto *reports = new QHBoxLayout;
    CSVB = makeButton(QStringLiteral("CSV"), QStringLiteral("CSVB"), ExportPage);
    PreviewB = makeButton(QStringLiteral("Trend Report Preview"), QStringLiteral("PreviewB"), ExportPage);
    PrintReportB = makeButton(QStringLiteral("Print Trend Report"), QStringLiteral("PrintReportB"), ExportPage);
    reports->addWidget(CSVB);
    reports->addWidget(PreviewB);
    reports->addWidget(PrintReportB);
    reports->addStretch(1);
    page->addLayout(reports);
    auto *formats = new QHBoxLayout;
    // The buttons report a format, while ExportClick takes an index into ReportFormats, so the
    // format is looked up first. A format that is not in the table gives an index equal to the
    // table's size, which ExportClick turns down.
    const std::vector<QPushButton *> buttons = Report_AddExportButtons(formats, ExportPage, [this](TReportFormat format) {
        const int index = static_cast<int>(std::find(std::begin(ReportFormats), std::end(ReportFormats), format) -
                                           std::begin(ReportFormats));
        // These buttons are not connected through handle, so the handler is counted here. A file
        // dialog opened by the export would otherwise let FormActivate run when it closes.
        TDepthScope scope(m_handlerDepth);
        ExportClick(index);
    });
    // Bounded by both sizes, so neither a longer nor a shorter list of buttons runs past the end
    // of an array.
    for (std::size_t i = 0; i < buttons.size() && i < ExportB.size(); ++i) {
        ExportB[i] = buttons[i];
        ExportB[i]->setAutoDefault(false);
        ExportB[i]->setToolTip(QStringLiteral("Select format to export trends."));
    }
    formats->addStretch(1);
    page->addLayout(formats);
    auto *mail = new QHBoxLayout;
    CreateMail = makeButton(QStringLiteral("Create &E-Mail"), QStringLiteral("CreateMail"), ExportPage);
    MAILSTAT = new QLabel(QStringLiteral("-"), ExportPage);
    MAILSTAT->setObjectName(QStringLiteral("MAILSTAT"));
    mail->addWidget(CreateMail);
    mail->addWidget(MAILSTAT, 1);
    page->addLayout(mail);
    page->addStretch(1);
}

// The choice of signal decides whether a change made by code counts. Check boxes and buttons
// connected by clicked stay silent on setChecked, so code that sets them has to apply the effect
// itself, as ReadSettings does. currentIndexChanged, valueChanged and dateTimeChanged also fire on
// changes made by code, which is why such code often uses a QSignalBlocker.
void TTrender::connectHandlers()
{
    // Life cycle and commands
    handle(START1, &QPushButton::clicked, [this] { StartBClick(); });
    handle(TrenderOn1, &QAction::triggered, [this] { StartBClick(); });
    handle(STOP1, &QPushButton::clicked, [this] { StopBClick(); });
    handle(TrenderOff1, &QAction::triggered, [this] { StopBClick(); });
    handle(CloseB, &QPushButton::clicked, [this] { CloseBClick(); });
    handle(Exit1, &QAction::triggered, [this] { CloseBClick(); });
    handle(ClearB, &QPushButton::clicked, [this] { ClearBClick(); });
    handle(DemoB, &QPushButton::clicked, [this] { DemoModeClick(); });
    handle(DemoMode1, &QAction::triggered, [this] { DemoModeClick(); });
    handle(HelpB, &QPushButton::clicked, [this] { HELPClick(); });
    handle(Help1, &QAction::triggered, [this] { HELPClick(); });
    handle(Export1, &QAction::triggered, [this] { Export1Click(); });
    handle(BitBtn2, &QPushButton::clicked, [this] { BitBtn2Click(); });
    handle(ScanNetw, &QAction::triggered, [this] { ScanNetwClick(); });
    handle(SHOWNW, &QAction::triggered, [this] { SHOWNWClick(); });
    handle(Keypad1, &QAction::triggered, [this] { DigitalOperator1Click(); });
    handle(Copy1, &QAction::triggered, [this] { CopytoClipboard1Click(); });

    // Recording, playback, exports
    handle(Recording1, &QPushButton::clicked, [this] { RecordingClick(); });
    handle(Recording_Off1, &QPushButton::clicked, [this] { Turn_record_off(); });
    handle(SaveB, &QPushButton::clicked, [this] { SaveRecordClick(); });
    handle(PlaybackB, &QPushButton::clicked, [this] { PlaybackClick(); });
    handle(PrintB, &QPushButton::clicked, [this] { Print1Click(); });
    handle(Print1, &QAction::triggered, [this] { Print1Click(); });
    handle(PrintReportB, &QPushButton::clicked, [this] { Print1Click(); });
    handle(PrintPreview1, &QAction::triggered, [this] { PreviewClick(); });
    handle(PreviewB, &QPushButton::clicked, [this] { PreviewClick(); });
    handle(Comments1, &QAction::triggered, [this] { Comments1Click(); });
    handle(CSVB, &QPushButton::clicked, [this] { CSVClick(); });
    handle(CreateMail, &QPushButton::clicked, [this] { CreateMailClick(); });
    handle(btnLongTermFile, &QPushButton::clicked, [this] { btnLongTermFileClick(); });
    handle(optLongTermStatStop_Disa, &QRadioButton::clicked, [this] { optLongTermStatStop_DisaClick(); });
    handle(optLongTermStatStop_Stat, &QRadioButton::clicked, [this] { optLongTermStatStop_StatClick(); });
    handle(optLongTermStatStop_StatStop, &QRadioButton::clicked, [this] { optLongTermStatStop_StatClick(); });
    handle(cdeLongTermStat, &QDateTimeEdit::dateTimeChanged, [this] { cdeLongTermStatPropertiesEditValueChanged(); });
    handle(cdeLongTermStop, &QDateTimeEdit::dateTimeChanged, [this] { cdeLongTermStopPropertiesEditValueChanged(); });
    handle(PLAYBACKBAR, &QSlider::valueChanged, [this] { PLAYBACKBARChange(); });
    handle(FastReverseB, &QToolButton::clicked, [this] { FASTREVERSE(); });
    handle(ReverseB, &QToolButton::clicked, [this] { REVNORMAL(); });
    handle(AutomaticB, &QToolButton::clicked, [this] { AUTOMATIC(); });
    handle(ForwardB, &QToolButton::clicked, [this] { FWDNORMAL(); });
    handle(FastForwardB, &QToolButton::clicked, [this] { FASTFORWARD(); });
    handle(HomeB, &QToolButton::clicked, [this] { HOME(); });

    // Trigger and sample rate
    handle(SampleBox, &QComboBox::currentIndexChanged, [this] { SampleboxChange(); });
    handle(CustRate, &QPushButton::clicked, [this] { CustRateClick(); });
    handle(TRIGGERLEV, &QLineEdit::editingFinished, [this] { TRIGGERLEVExit(); });
    handle(Edge, &QComboBox::currentIndexChanged, [this] { EdgeChange(); });
    handle(Triggerchannel, &QComboBox::currentIndexChanged, [this] { TriggerchannelChange(); });

    // Slots
    for (int i = 0; i < TREND_SLOTS; ++i) {
        const int n = i + 1;
        // n is captured by value, so each connection keeps its own slot number, counted from 1.
        // The widget arrays count from 0, hence Signal[n - 1] inside the handlers.
        handle(Signal[i], &QComboBox::currentIndexChanged, [this, n] { SignalChange(n); });
        handle(SCC[i], &QCheckBox::clicked, [this, n] { SCCClick(n); });
        handle(W[i], &QComboBox::currentIndexChanged, [this, n] { WChange(n); });
        handle(MINL[i], &QLineEdit::editingFinished, [this, n] { MINLExit(n); });
        handle(MAXL[i], &QLineEdit::editingFinished, [this, n] { MAXLExit(n); });
        // toggled and textChanged also report changes made by code, so the values ReadSettings
        // puts in these fields arrive in the TrendOscale arrays by this route. Those arrays are
        // indexed by slot number from 1.
        connect(CB[i], &QCheckBox::toggled, this, [n](bool on) { TrendOscaleActive[static_cast<std::size_t>(n)] = on; });
        connect(SIGUNIT[i], &QLineEdit::textChanged, this,
                [n](const QString &text) { TrendOscaleUnit[static_cast<std::size_t>(n)] = text; });
        SIGCOLOR[i]->installEventFilter(this);
    }
    CSRCLR->installEventFilter(this);
    TRIGGERLEV->installEventFilter(this);

    // Display
    handle(TIMEBASE, &QComboBox::currentIndexChanged, [this] { TIMEBASEChange(); });
    handle(PKNOB, &TiKnob::PositionChanged, [this] { TIMEBASEChange(); });
    handle(YAXISRANGING, &QComboBox::currentIndexChanged, [this] { YAXISRANGINGChange(); });
    handle(AutoScaleCheckBox, &QCheckBox::clicked, [this] { AutoScaleCheckBoxClick(); });
    handle(MaxScaleAdjust, &QCheckBox::clicked, [this] { MaxScaleAdjustClick(); });
    handle(MinScaleAdjust, &QCheckBox::clicked, [this] { MinScaleAdjustClick(); });
    handle(REALVAL, &QCheckBox::clicked, [this] { REALVALClick(); });
    handle(GridSelect, &QComboBox::currentIndexChanged, [this] { GridSelectChange(); });
    handle(Showlegend1, &QCheckBox::clicked, [this] { Showlegend1Click(); });
    handle(AMPM, &QCheckBox::clicked, [this] { AMPMClick(); });
    handle(TimeSelect, &QComboBox::currentIndexChanged, [this] { TimeSelectChange(); });
    handle(ZoomModeOn1, &QToolButton::clicked, [this] { ZoomModeOn1Click(); });
    handle(ScrollModeOn1, &QToolButton::clicked, [this] { ScrollModeOn1Click(); });
    handle(NormalModeOn1, &QToolButton::clicked, [this] { NormalModeOn1Click(); });
    handle(CursorModeOn1, &QToolButton::clicked, [this] { CursorModeOn1Click(); });
    handle(bibMeasMode, &QToolButton::clicked, [this] { bibMeasModeClick(); });
    handle(bibMeasMode_Calc, &QPushButton::clicked, [this] { bibMeasMode_CalcClick(); });
    handle(bibMeasMode_Cncl, &QPushButton::clicked, [this] { bibMeasMode_CnclClick(); });
    handle(spbMeasMode_Curs1, &QToolButton::clicked, [this] { spbMeasMode_Curs1Click(); });
    handle(spbMeasMode_Curs2, &QToolButton::clicked, [this] { spbMeasMode_Curs2Click(); });
    // Connected by hand because OSC1MouseDown needs the mouse button, and handle would drop it.
    // The depth count that handle adds is therefore repeated here.
    connect(OSC1, &TTrendChart::MouseDown, this, [this](Qt::MouseButton button, const QPoint &) {
        TDepthScope scope(m_handlerDepth);
        OSC1MouseDown(button);
    });
    handle(OSC1, &TTrendChart::CursorChange, [this] { OSC1CursorChange(); });

    // Timers: exceptions inside a tick are swallowed.
    auto guarded = [](const std::function<void()> &tick) {
        return [tick] {
            try {
                tick();
            } catch (...) {
            }
        };
    };
    connect(Timer1, &QTimer::timeout, this, guarded([this] { Timer1Timer(); }));
    connect(Timer2, &QTimer::timeout, this, guarded([this] { Timer2Timer(); }));
    connect(Elapsedtime, &QTimer::timeout, this, guarded([this] { ElapsedtimeTimer(); }));
    connect(DemoTimer, &QTimer::timeout, this, [this] { DemoTimerTimer(); });
    m_screenTimer = new QTimer(this);
    // Single shot, so an idle window has no refresh timer running. ChartRepaint and
    // showLoopReadout start it when something waits, and screenRefreshTimeout starts it again
    // while something still does.
    m_screenTimer->setSingleShot(true);
    connect(m_screenTimer, &QTimer::timeout, this, [this] { screenRefreshTimeout(); });
}

// Handles the input of widgets that have no suitable signal: key presses in the trigger level
// field and mouse presses on the colour markers. A true result ends the event here; all else goes
// on to QDialog.
bool TTrender::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TRIGGERLEV && event->type() == QEvent::KeyPress) {
        // The trigger level takes digits, the minus sign and the decimal separator.
        const auto keeps = [](QChar c) { return c == u'-' || KelShared_IsNumberKey(c); };
        if (KelUiHelper_NumberEditKeyPress(TRIGGERLEV, *static_cast<QKeyEvent *>(event), keeps))
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // Markers do not pass through handle, so the depth is counted here. The colour dialog they
        // open is modal, and its closing activates the window again while the handler is still
        // running.
        TDepthScope scope(m_handlerDepth);
        if (watched == CSRCLR) {
            CSRCLRMouseDown();
            return true;
        }
        for (int i = 0; i < TREND_SLOTS; ++i) {
            if (watched == SIGCOLOR[i]) {
                SIGCOLORMouseDown(i + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTrender::FormCreate()
{
    Triggerchannel->setCurrentIndex(0);
    Edge->setCurrentIndex(0);
    TRIGGERLEV->setText(KelShared_FormatFloat(0, 2, false, 0.0));
    SampleBox->setCurrentIndex(0);
    TimeSelect->setCurrentIndex(0);
    TIMEBASE->setCurrentIndex(1);
    PKNOB->SetPosition(50);
    OSC1->SetCursorChannel(0);
    TrendPercentScale = 100;
    setWindowTitle(CaptionBase + QStringLiteral(" : "));
    Speedbar->setToolTip(QStringLiteral("Playback Speed"));
    cbxLongTermFrequency->clear();
    // The period number is stored as item data as well as being the position. The selection is
    // read and restored through that tag, so the stored setting does not depend on the list's
    // order.
    for (int i = 0; i < LONG_TERM_PERIODS; ++i)
        cbxLongTermFrequency->addItem(QString::fromLatin1(LongTermFrequencyValues[static_cast<std::size_t>(i)].Description), i);
    cbxLongTermFrequency->setCurrentIndex(0);
    TrendDemoActive = false;
    DemoTimer->stop();
    ControlMenu->menuAction()->setVisible(true);
    for (int i = 0; i < TREND_SLOTS; ++i) {
        // A slot owns two chart channels, i for actual values and i + 6 for percent. Both get the
        // same colour and width, so switching between the two views does not change how a signal
        // looks.
        const QColor color = WinColor(Trender_DefaultColors[static_cast<std::size_t>(i)]);
        setMarkerColor(SIGCOLOR[i], color);
        OSC1->SetChannelColor(i, color);
        OSC1->SetChannelColor(i + 6, color);
        OSC1->SetChannelWidth(i, 2);
        OSC1->SetChannelWidth(i + 6, 2);
    }
    setMarkerColor(CSRCLR, OSC1->CursorColor());
    setMarkerColor(TRGLED, Qt::darkGray);
    setMarkerColor(RECORDLED, Qt::darkGray);
    // Percent view: the bank starting at channel 6 is the primary one. The axis range of 0 to 120
    // and the "%" title set below go with it.
    m_choChannelBase = 6;
    OSC1->SetYRange(0.0, 120.0);
    OSC1->SetYTitle(QStringLiteral("%"));
    OSC1->SetXTitle(QStringLiteral("Time"));
    OSC1->SetLegendVisible(false);
    OSC1->SetGridStyle(0);
    Keypad1->setEnabled(false);
    Recording_Off1->setEnabled(false);
}

// Changes a copy of the palette in the Window role alone and sets it back, so the other roles keep
// their colours. It shows only on frames that fill their own background, which makeMarker and the
// two lamp labels do.
void TTrender::setMarkerColor(QFrame *marker, const QColor &color)
{
    QPalette palette = marker->palette();
    palette.setColor(QPalette::Window, color);
    marker->setPalette(palette);
}

// ---- Qt events -----------------------------------------------------------------------

void TTrender::showEvent(QShowEvent *event)
{
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. FormShow must not run then, since it reads the settings again and empties the
    // chart when no run is active.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TTrender::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // ActivationChange is sent both on gaining and on losing the activation, so isActiveWindow
    // picks out the first case.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        FormActivate();
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Minimising the modal window minimises the program.
        VarDrive_HandleModalSysCommand(this, SC_MINIMIZE_COMMAND);
    }
}

void TTrender::closeEvent(QCloseEvent *event)
{
    // CloseBClick sets m_closing around QDialog::reject. A close event that arrives during that
    // call is accepted; without the test it would start the closing procedure a second time from
    // inside itself.
    if (m_closing) {
        event->accept();
        return;
    }
    // Closing by the window manager goes the way of "Close": it asks about the recording.
    event->ignore();
    // An exception must not leave a Qt event handler. The window then stays open, as the event has
    // already been ignored.
    try {
        TDepthScope scope(m_handlerDepth);
        CloseBClick();
    } catch (...) {
    }
}

void TTrender::reject()
{
    // Escape closes like "Close".
    if (m_closing) {
        // CloseBClick calls QDialog::reject by its qualified name and does not come through this
        // override. The branch serves a reject that arrives from elsewhere while that call is
        // under way.
        QDialog::reject();
        return;
    }
    TDepthScope scope(m_handlerDepth);
    CloseBClick();
}

// ==== Display and measurement ===========================================================

namespace {

TTrendYOptions yOptions(const TTrender &w)
{
    TTrendYOptions o;
    o.ActualValues = w.REALVAL->isChecked();
    o.AutoScale = w.AutoScaleCheckBox->isChecked();
    o.MaxAdjust = w.MaxScaleAdjust->isChecked();
    o.MinAdjust = w.MinScaleAdjust->isChecked();
    // Index-free test by text; it must match the second item that buildTrenderPage adds to
    // YAXISRANGING.
    o.Symmetric = w.YAXISRANGING->currentText() == QStringLiteral("-120% to 120%");
    return o;
}

} // namespace

// Turns the chosen time base and knob position into the time span of the chart. The span and the
// two labels are updated in any case, the axis only once the settings are loaded. The left edge
// stays put and the right edge moves: a loaded file is shown from its start, a live trend from the
// current left edge.
void TTrender::TIMEBASEChange()
{
    const TTrendTimeBaseView view = Trender_TimeBase(TIMEBASE->currentIndex(), knobPosition());
    TrendTimeSpan = view.Span;
    Timebase_label->setText(view.SpanLabel);
    MinTime_Label->setText(view.MinLabel);
    if (!TrendSettingsLoaded)
        return;
    const TDateTime min = TrendFileMode ? TrendHomeXMin : OSC1->XMin();
    // The home range is stored only if the chart accepts the new range, so HOME cannot return to a
    // range that was refused.
    if (OSC1->SetXRange(min, min + TrendTimeSpan)) {
        TrendHomeXMin = min;
        TrendHomeXMax = min + TrendTimeSpan;
    }
}

void TTrender::Osc1_BeginUpdate()
{
    OSC1->BeginUpdate();
}

void TTrender::Osc1_EndUpdate()
{
    OSC1->EndUpdate();
}

void TTrender::Osc1_ClearData()
{
    OSC1->BeginUpdate();
    OSC1->ClearData();
    OSC1->EndUpdate();
}

// The maximum box has an effect only together with automatic scaling; its own check may stay set
// while AutoScaleCheckBox is off. MinScaleAdjustEnabled does the same for the minimum.
bool TTrender::MaxScaleAdjustEnabled() const
{
    return AutoScaleCheckBox->isChecked() && MaxScaleAdjust->isChecked();
}

bool TTrender::MinScaleAdjustEnabled() const
{
    return AutoScaleCheckBox->isChecked() && MinScaleAdjust->isChecked();
}

double TTrender::Osc1_MinorRange(int bank) const
{
    // The helper functions for the axis work on a TTrendYBanks value instead of the window, so the
    // extremes are copied in here. Methods that may change them copy them back as well.
    TTrendYBanks banks;
    banks.Max = m_dblYAxisMax;
    banks.Min = m_dblYAxisMin;
    return Trender_MinorRange(banks, bank, TTrendChart::YMajorTickCount, TTrendChart::YMinorTickCount);
}

void TTrender::PlotChannelValue(int bank, int slot, Currency value)
{
    // Bank 0 holds actual values and bank 6 percentages, and the number is also the first channel
    // of the bank. Other numbers belong to no channel group and are dropped before anything is
    // plotted.
    if (bank != 0 && bank != 6)
        return;
    TTrendHost::PlotChannelValue(bank, slot, value);
    TTrendYBanks banks;
    banks.Max = m_dblYAxisMax;
    banks.Min = m_dblYAxisMin;
    // Currency counts in ten-thousandths, so 1234500 is 123.45. The value widens the extremes of
    // its own bank, and the bank's minor tick range goes in as the measure for the step.
    Trender_WidenBank(banks, bank, value / 10000.0, Osc1_MinorRange(bank));
    // The widened extremes have to be stored before the axis is handled, because ApplyYAxisRange
    // reads them from the members again.
    m_dblYAxisMax = banks.Max;
    m_dblYAxisMin = banks.Min;
    double axisMin = OSC1->YMin();
    double axisMax = OSC1->YMax();
    // The axis is changed only when the value needs more room, so most of the work is skipped for
    // a value within the present range.
    if (Trender_WidenAxis(banks, bank, yOptions(*this), axisMin, axisMax)) {
        OSC1->SetYRange(axisMin, axisMax);
        ApplyYAxisRange(false);
    }
}

// Recomputes the axis from the stored extremes and the display options. FormShow and ClearBClick
// pass reset as true to begin afresh; the option handlers pass false and keep what the plotted
// values have reached. Trender_YAxisRange may change the extremes, so they are copied back.
void TTrender::ApplyYAxisRange(bool reset)
{
    TTrendYBanks banks;
    banks.Max = m_dblYAxisMax;
    banks.Min = m_dblYAxisMin;
    double axisMin = 0.0;
    double axisMax = 0.0;
    Trender_YAxisRange(banks, yOptions(*this), reset, axisMin, axisMax);
    m_dblYAxisMax = banks.Max;
    m_dblYAxisMin = banks.Min;
    OSC1->SetYRange(axisMin, axisMax);
    OSC1->SetYTitle(REALVAL->isChecked() ? QStringLiteral("Actual Values") : QStringLiteral("%"));
}

void TTrender::SelectChannelBase()
{
    // Decides which of a slot's two channels is the primary one. Whoever changes REALVAL by code
    // must call this too, since setChecked does not run REALVALClick.
    m_choChannelBase = REALVAL->isChecked() ? 0 : 6;
}

void TTrender::YAXISRANGINGChange()
{
    // Before FormShow has finished there are no valid settings to apply, and it computes the axis
    // itself at its end. The handlers of the three scaling boxes below have the same guard for the
    // same reason.
    if (TrendSettingsLoaded)
        ApplyYAxisRange(false);
}

void TTrender::AutoScaleCheckBoxClick()
{
    if (TrendSettingsLoaded)
        ApplyYAxisRange(false);
}

void TTrender::MaxScaleAdjustClick()
{
    if (TrendSettingsLoaded)
        ApplyYAxisRange(false);
}

void TTrender::MinScaleAdjustClick()
{
    if (TrendSettingsLoaded)
        ApplyYAxisRange(false);
}

void TTrender::REALVALClick()
{
    if (!TrendSettingsLoaded) {
        SelectChannelBase();
        return;
    }
    // Visibility must be read before SelectChannelBase, because PrimaryChannel follows the base.
    // For slot 2 going from percent to actual values, the state of channel 7 is remembered, the
    // base goes from 6 to 0, then channel 1 takes over that state and channel 7 is hidden.
    std::array<bool, TREND_SLOTS> visible{};
    for (int n = 1; n <= TREND_SLOTS; ++n)
        visible[static_cast<std::size_t>(n - 1)] = OSC1->ChannelVisible(PrimaryChannel(n));
    SelectChannelBase();
    ApplyYAxisRange(false);
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        OSC1->SetChannelVisible(PrimaryChannel(n), visible[static_cast<std::size_t>(n - 1)]);
        OSC1->SetChannelVisible(SecondaryChannel(n), false);
    }
    // The cursor is tied to a channel, not to a slot, so it has to move to the new primary channel
    // as well or it would follow a hidden one.
    OSC1->SetCursorChannel(PrimaryChannel(TimeSelect->currentIndex() + 1));
    OSC1->Repaint();
}

namespace {

int selectedSignal(const QComboBox *box)
{
    return KelUiHelper_CxComboSelectedTag(box, 0);
}

} // namespace

// Reads the value of a slot at a chart index in the signal's own unit. In the actual view the
// primary channel already holds it. In the percent view the channel holds a percentage, which is
// converted back with the slot's range; that range is kept in ten-thousandths and indexed by slot
// number from 1. Without data the result is false and value is 0.
bool TTrender::cursorValue(int slot, int index, double &value) const
{
    double v = 0.0;
    if (!OSC1->ChannelData(PrimaryChannel(slot), index, v)) {
        value = 0.0;
        return false;
    }
    if (REALVAL->isChecked()) {
        value = v;
        return true;
    }
    const auto k = static_cast<std::size_t>(slot);
    value = Trender_PercentToValue(v, TrendChannelMin[k] / 10000.0, TrendChannelMax[k] / 10000.0);
    return true;
}

double TTrender::GetCursorValue(int slot, int index) const
{
    double value = 0.0;
    // The result is dropped, so a point without data reads as 0. Callers that must tell the two
    // apart use cursorValue directly, as bibMeasMode_CalcClick does.
    cursorValue(slot, index, value);
    return value;
}

QString TTrender::GetSignalUnit(int slot) const
{
    if (slot < 1 || slot > TREND_SLOTS)
        return QString();
    // The units come from the file while one is shown, because the signal list describes the
    // present drive and may name another unit for the same signal.
    if (TrendFileMode)
        return TrendFileUnits[static_cast<std::size_t>(slot)];
    QString unit;
    Osc_GetUnitText(SignalList, selectedSignal(Signal[static_cast<std::size_t>(slot - 1)]), false, unit);
    return unit;
}

QString TTrender::slotValueText(int slot, double value) const
{
    const int signal = selectedSignal(Signal[static_cast<std::size_t>(slot - 1)]);
    // Both text functions take a Currency, so the value is rounded to four decimals first. The
    // numeric text is made in any case; for a text signal it is then replaced by the text of the
    // matching list item.
    const Currency stored = KelShared_FloatToCurrency(value);
    QString text;
    VarDrive_CurrencyToText(0, Osc_GetDecimals(SignalList, signal), false, text, stored);
    if (Osc_IsTextSignal(SignalList, signal)) {
        QString itemText;
        Osc_GetValueText(SignalList, signal, text, itemText, stored);
        text = itemText;
    }
    return text;
}

void TTrender::refreshCursorReadouts()
{
    // The cursor index is read once so that the six read-outs belong to the same moment. Value and
    // unit are passed to one arg call, which replaces both places in a single pass; a percent sign
    // in either text is then not taken for another place marker.
    const int index = OSC1->CursorIndex();
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        if (SCC[i]->isChecked())
            showReadout(SC[i], QStringLiteral("%1: %2 %3")
                                   .arg(n)
                                   .arg(slotValueText(n, GetCursorValue(n, index)), GetSignalUnit(n)));
        else
            showReadout(SC[i], QStringLiteral("%1: -").arg(n));
    }
}

void TTrender::OSC1CursorChange()
{
    // On the Measure Mode page a cursor move sets a measuring point. Elsewhere the read-outs
    // follow the cursor in cursor mode alone, since in the other modes they show the values last
    // received.
    if (SignalPages->currentWidget() == MeasurePage) {
        updateMeasureCursors();
        return;
    }
    if (OSC1->Mode() == TTrendChart::TMode::Cursor)
        refreshCursorReadouts();
}

void TTrender::TimeSelectChange()
{
    OSC1->SetCursorChannel(PrimaryChannel(TimeSelect->currentIndex() + 1));
}

void TTrender::CSRCLRMouseDown()
{
    // The present colour goes in as the starting choice. Nothing changes if no hook is installed
    // or the choice was cancelled.
    QColor color = OSC1->CursorColor();
    if (!Trender_Hooks().PickColor || !Trender_Hooks().PickColor(color))
        return;
    OSC1->SetCursorColor(color);
    setMarkerColor(CSRCLR, color);
}

QString TTrender::ModeHint() const
{
    switch (OSC1->Mode()) {
    case TTrendChart::TMode::Plot:
        return QStringLiteral("DRAW MODE: Click here to activate the measurement cursor");
    case TTrendChart::TMode::Zoom:
        return QStringLiteral("ZOOM MODE: Hold right mouse button down to draw zoom box");
    case TTrendChart::TMode::Cursor:
        return QStringLiteral("CURSOR MODE: Click right mouse button to hide cursor");
    case TTrendChart::TMode::Scroll:
        return QStringLiteral("Hold left mouse button down to scroll");
    }
    return QString();
}

// The common way to change the chart mode. It keeps the chart, the four mode buttons and the hint
// in step, whether the change comes from a button, a click on the chart or code. Setting the mode
// on OSC1 directly would leave the buttons showing the old one.
void TTrender::setChartMode(TTrendChart::TMode mode)
{
    OSC1->SetMode(mode);
    const QSignalBlocker b1(ZoomModeOn1), b2(ScrollModeOn1), b3(NormalModeOn1), b4(CursorModeOn1);
    // The one call that passes true does the switching. In an auto-exclusive group Qt ignores
    // unchecking the button that is down, and checking another one releases it, so the order of
    // these four lines does not matter.
    ZoomModeOn1->setChecked(mode == TTrendChart::TMode::Zoom);
    ScrollModeOn1->setChecked(mode == TTrendChart::TMode::Scroll);
    NormalModeOn1->setChecked(mode == TTrendChart::TMode::Plot);
    CursorModeOn1->setChecked(mode == TTrendChart::TMode::Cursor);
    OSC1->SetHint(ModeHint());
    if (mode == TTrendChart::TMode::Cursor && SignalPages->currentWidget() != MeasurePage)
        refreshCursorReadouts();
}

void TTrender::ZoomModeOn1Click()
{
    // A running demo keeps the plot mode set by DemoModeClick, since the demo moves the chart
    // itself. The same test guards the other three mode handlers.
    if (!DemoTimer->isActive())
        setChartMode(TTrendChart::TMode::Zoom);
}

void TTrender::ScrollModeOn1Click()
{
    if (!DemoTimer->isActive())
        setChartMode(TTrendChart::TMode::Scroll);
}

void TTrender::NormalModeOn1Click()
{
    if (!DemoTimer->isActive())
        setChartMode(TTrendChart::TMode::Plot);
}

void TTrender::CursorModeOn1Click()
{
    if (!DemoTimer->isActive())
        setChartMode(TTrendChart::TMode::Cursor);
}

void TTrender::OSC1MouseDown(Qt::MouseButton button)
{
    // Clicks on the chart switch the cursor only while it is free: in measure mode they place
    // measuring cursors, during a run the cursor stays off, and zoom and scroll use the mouse for
    // themselves. Otherwise the left button shows the cursor and the right button hides it.
    if (SignalPages->currentWidget() == MeasurePage || TrenderActive)
        return;
    const TTrendChart::TMode mode = OSC1->Mode();
    if (mode == TTrendChart::TMode::Zoom || mode == TTrendChart::TMode::Scroll)
        return;
    if (button == Qt::LeftButton)
        setChartMode(TTrendChart::TMode::Cursor);
    else if (button == Qt::RightButton)
        setChartMode(TTrendChart::TMode::Plot);
}

void TTrender::EnableChartModeButtons(bool on)
{
    for (QToolButton *b : {ZoomModeOn1, ScrollModeOn1, NormalModeOn1, CursorModeOn1, bibMeasMode})
        b->setEnabled(on);
}

void TTrender::EnablePlaybackButtons(bool on)
{
    for (QToolButton *b : {FastReverseB, ReverseB, AutomaticB, ForwardB, FastForwardB, HomeB})
        b->setEnabled(on);
}

// ---- Measurement

void TTrender::bibMeasModeClick()
{
    EnterMeasureMode();
}

void TTrender::EnterMeasureMode()
{
    bibMeasMode_Calc->setEnabled(false);
    edtMeasMode_Curs1->clear();
    edtMeasMode_Curs2->clear();
    edtMeasMode_Period->clear();
    for (int i = 0; i < TREND_SLOTS; ++i) {
        edtMeasMode_Result[i]->clear();
        // The result rows take over the colours, names and checks of the slots as they are now.
        // Slots without a check are hidden here, although bibMeasMode_CalcClick still fills their
        // fields.
        setMarkerColor(shpMeasMode_Result[i], SIGCOLOR[i]->palette().color(QPalette::Window));
        const bool shown = SCC[i]->isChecked();
        lblMeasMode_Result[i]->setText(Signal[i]->currentText() + u':');
        lblMeasMode_Result[i]->setVisible(shown);
        edtMeasMode_Result[i]->setVisible(shown);
        shpMeasMode_Result[i]->setVisible(shown);
    }
    // The state of the chart is saved before anything below changes it, and leaveMeasureMode
    // restores exactly these three values. Entering a second time without leaving would save the
    // measuring state instead, which is why the button is disabled further down.
    m_blnMeasMode_Original_ShowHint = OSC1->HintsEnabled();
    m_icmMeasMode_Original_ToolBarMode = OSC1->Mode();
    m_intMeasMode_Original_CursorIndex = OSC1->CursorIndex();
    // -1 means that the cursor has not been placed yet. showMeasureCursor, updateMeasureCursors
    // and bibMeasMode_CalcClick all test for it.
    m_intMeasMode_CursorIndex1 = -1;
    m_intMeasMode_CursorIndex2 = -1;
    OSC1->SetHintsEnabled(false);
    // The page shows first, so the cursor's first move already counts for the active cursor.
    SignalPages->setCurrentWidget(MeasurePage);
    setChartMode(TTrendChart::TMode::Cursor);
    EnableChartModeButtons(false);
    EnablePlaybackButtons(false);
    PLAYBACKBAR->setEnabled(false);
    showMeasureCursor(1);
}

// Makes one of the two measuring cursors the movable one. The chart has a single real cursor, so
// the active one uses that and the other is drawn as a marker line at its stored time. The yellow
// field shows which of the two the next cursor move will change.
void TTrender::showMeasureCursor(int cursor)
{
    m_intMeasMode_ActiveCursor = cursor;
    spbMeasMode_Curs1->setChecked(cursor == 1);
    spbMeasMode_Curs2->setChecked(cursor == 2);
    auto paint = [this](QLineEdit *edit, bool active) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, active ? Yellow : WindowColor);
        edit->setPalette(palette);
    };
    paint(edtMeasMode_Curs1, cursor == 1);
    paint(edtMeasMode_Curs2, cursor == 2);
    const int own = cursor == 1 ? m_intMeasMode_CursorIndex1 : m_intMeasMode_CursorIndex2;
    const int other = cursor == 1 ? m_intMeasMode_CursorIndex2 : m_intMeasMode_CursorIndex1;
    OSC1->ClearMarkerLines();
    if (other >= 0)
        OSC1->AddMarkerLine(OSC1->TimeAt(other), OSC1->CursorColor());
    if (own >= 0) {
        // Going back to a stored position is not a new placement. Without the blocker the move
        // would come back through OSC1CursorChange to updateMeasureCursors.
        const QSignalBlocker blocker(OSC1);
        OSC1->SetCursorIndex(own);
    }
    OSC1->Repaint();
}

void TTrender::spbMeasMode_Curs1Click()
{
    showMeasureCursor(1);
}

void TTrender::spbMeasMode_Curs2Click()
{
    showMeasureCursor(2);
}

void TTrender::updateMeasureCursors()
{
    // Stores the chart cursor as the position of the active measuring cursor and updates what
    // depends on both. A negative index means that the chart has no cursor on a point, and the
    // stored position then stays.
    const int index = OSC1->CursorIndex();
    if (index < 0)
        return;
    const TDateTime time = OSC1->TimeAt(index);
    if (m_intMeasMode_ActiveCursor == 1) {
        m_intMeasMode_CursorIndex1 = index;
        TrendCursorTime1 = time;
        edtMeasMode_Curs1->setText(OSC1->FormatX(time));
    } else {
        m_intMeasMode_CursorIndex2 = index;
        TrendCursorTime2 = time;
        edtMeasMode_Curs2->setText(OSC1->FormatX(time));
    }
    const bool both = m_intMeasMode_CursorIndex1 >= 0 && m_intMeasMode_CursorIndex2 >= 0;
    if (both)
        edtMeasMode_Period->setText(Trender_FormatPeriod(TrendCursorTime1, TrendCursorTime2));
    // Both cursors on the same point span no period. With 10 and 10 the times turn red and
    // Calculate stays off; with 10 and 25 they are black and it is on. The palettes of both fields
    // are set on every move, so the red also goes away again.
    const bool same = both && m_intMeasMode_CursorIndex1 == m_intMeasMode_CursorIndex2;
    for (QLineEdit *edit : {edtMeasMode_Curs1, edtMeasMode_Curs2}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, same ? Qt::red : Qt::black);
        edit->setPalette(palette);
    }
    bibMeasMode_Calc->setEnabled(both && !same);
}

void TTrender::bibMeasMode_CalcClick()
{
    // The cursors may be placed in either order. Both ends are included: cursors at 14 and 10 give
    // lo = 10 and hi = 14, which is five points. The test below repeats the condition of the
    // button, so the method also holds when it is called without it.
    const int lo = std::min(m_intMeasMode_CursorIndex1, m_intMeasMode_CursorIndex2);
    const int hi = std::max(m_intMeasMode_CursorIndex1, m_intMeasMode_CursorIndex2);
    if (lo < 0 || hi <= lo)
        return;
    const auto function = static_cast<TTrendMeasure>(cbxMeasMode_Function->currentIndex());
    std::vector<double> values;
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        // One buffer is reused for all slots, so it has to be emptied before each, or the values
        // of the slot before would enter the result.
        values.clear();
        for (int i = lo; i <= hi; ++i) {
            double v = 0.0;
            // Points where the slot has no value (a failed read) do not count.
            if (cursorValue(n, i, v))
                values.push_back(v);
        }
        double result = 0.0;
        QLineEdit *field = edtMeasMode_Result[static_cast<std::size_t>(n - 1)];
        // The field is cleared when no result can be formed, so that a figure from an earlier
        // calculation does not stay beside the new ones.
        if (Trender_Measure(function, values, result))
            field->setText(KelShared_FormatFloat(0, 3, false, result) + u' ' + GetSignalUnit(n));
        else
            field->clear();
    }
}

void TTrender::leaveMeasureMode()
{
    OSC1->ClearMarkerLines();
    {
        // The Measure Mode page is still in front at this point, so without the blocker the
        // restored cursor position would be recorded as a measuring point.
        const QSignalBlocker blocker(OSC1);
        OSC1->SetCursorIndex(m_intMeasMode_Original_CursorIndex);
    }
    OSC1->SetHintsEnabled(m_blnMeasMode_Original_ShowHint);
    // The page changes before the mode. setChartMode refreshes the cursor read-outs only when the
    // Measure Mode page is not in front, so in the opposite order a return to cursor mode would
    // leave old texts in them.
    SignalPages->setCurrentWidget(SignalsPage);
    setChartMode(m_icmMeasMode_Original_ToolBarMode);
    EnableChartModeButtons(true);
    EnablePlaybackButtons(true);
    PLAYBACKBAR->setEnabled(true);
}

void TTrender::bibMeasMode_CnclClick()
{
    leaveMeasureMode();
}

// ---- Look

void TTrender::SetSignalLineWidth(int slot)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    // Index 0 to 3 gives a width of 2, 4, 6 or 8. Both channels of the slot are set, for slot 3
    // channels 2 and 8, so the width survives a switch between actual values and percent.
    const int width = (W[static_cast<std::size_t>(slot - 1)]->currentIndex() + 1) * 2;
    OSC1->SetChannelWidth(slot - 1, width);
    OSC1->SetChannelWidth(slot + 5, width);
}

void TTrender::WChange(int slot)
{
    SetSignalLineWidth(slot);
}

void TTrender::SigColorxMouseDown(int slot)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    QColor color = OSC1->ChannelColor(PrimaryChannel(slot));
    if (!Trender_Hooks().PickColor || !Trender_Hooks().PickColor(color))
        return;
    OSC1->SetChannelColor(slot - 1, color);
    OSC1->SetChannelColor(slot + 5, color);
    setMarkerColor(SIGCOLOR[static_cast<std::size_t>(slot - 1)], color);
    // Colours are stored at the moment they are chosen; WriteSettings does not write them. The
    // number is written in decimal, and ReadSettings takes it back if it lies between 0 and
    // 0xFFFFFF.
    REGIST->WriteString(QStringLiteral("COLORS"), QStringLiteral("COLORSIG%1").arg(slot),
                        QString::number(WinColorValue(color)));
}

void TTrender::SIGCOLORMouseDown(int slot)
{
    SigColorxMouseDown(slot);
}

void TTrender::GridSelectChange()
{
    const int index = GridSelect->currentIndex();
    // Index 5 ("None") and -1 (nothing selected) both end as -1; 0 to 4 pass unchanged.
    OSC1->SetGridStyle(index >= 0 && index <= 4 ? index : -1);
}

void TTrender::Showlegend1Click()
{
    if (TrendSettingsLoaded)
        OSC1->SetLegendVisible(Showlegend1->isChecked());
}

void TTrender::AMPMClick()
{
    if (TrendSettingsLoaded)
        OSC1->SetXFormat(AMPM->isChecked() ? QStringLiteral("hh:mm:ss.zzz ap") : QStringLiteral("hh:mm:ss.zzz"));
}

void TTrender::CopytoClipboard1Click()
{
    OSC1->CopyToClipboard();
}

// ---- Special scaling

namespace {

// Two decimals with the locale's decimal separator, without grouping: the
// fields take at most 8 characters and -2000.00 must fit.
QString scaleText(Currency value)
{
    return KelShared_RemoveThousandSeparators(KelShared_FormatCurrency(0, 2, false, value));
}

} // namespace

void TTrender::scaleFieldExit(int slot, bool minimum)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    const auto k = static_cast<std::size_t>(slot);
    QLineEdit *field = minimum ? MINL[k - 1] : MAXL[k - 1];
    const Currency stored = minimum ? TrendOscaleMin[k] : TrendOscaleMax[k];
    // A typed limit is compared with the opposite limit first and brought into -2000.00 to 2000.00
    // afterwards. With a maximum of 100.00, typing 150 as minimum gives 1500000 > 1000000: a
    // warning appears and the old text returns. Typing 5000 as maximum is accepted as 2000.00.
    // Equal limits pass the comparison.
    Currency value = VarDrive_ParseCurrency(field->text(), false, stored);
    if ((minimum && value > TrendOscaleMax[k]) || (!minimum && value < TrendOscaleMin[k])) {
        Prompt_Warning(QStringLiteral("Minimum level exceeds maximum level."));
        field->setText(scaleText(stored));
        return;
    }
    value = std::clamp<Currency>(value, -20000000, 20000000);
    field->setText(scaleText(value));
    (minimum ? TrendOscaleMin[k] : TrendOscaleMax[k]) = value;
}

void TTrender::MINLExit(int slot)
{
    scaleFieldExit(slot, true);
}

void TTrender::MAXLExit(int slot)
{
    scaleFieldExit(slot, false);
}

// ---- Display timer

void TTrender::Timer1Timer()
{
    // One timer serves the clock, the hint, automatic playback and both lamps. While automatic
    // playback runs, its interval follows the speed slider, so the clock and the lamps change at
    // that pace too.
    const TDateTime now = Oscil_Now();
    showReadout(Timedisplay, Trend_FormatTime(AMPM->isChecked() ? QStringLiteral("hh:mm:ss ap")
                                                                : QStringLiteral("hh:mm:ss"),
                                              now));
    showReadout(Datedisplay, Trend_FormatTime(QStringLiteral("MM/dd/yyyy"), now));
    OSC1->SetHint(ModeHint());
    if (TrendAutoPlayback)
        AutoPlaybackStep();
    // Each tick turns the flag over: at 250 ms the lamp is yellow for one tick and dark for the
    // next, two full blinks a second. In the dark phase the marker of the trigger slot loses its
    // frame and so blinks along. The other branch restores the frames, since the trigger may
    // disarm during the dark phase.
    if (TriggerArmed) {
        TrendTriggerBlink = !TrendTriggerBlink;
        setMarkerColor(TRGLED, TrendTriggerBlink ? QColor(Qt::yellow) : QColor(Qt::darkGray));
        for (int i = 0; i < TREND_SLOTS; ++i)
            SIGCOLOR[i]->setFrameShape(!TrendTriggerBlink && TriggerChannel == i + 1 ? QFrame::NoFrame : QFrame::Box);
    } else {
        TrendTriggerBlink = false;
        setMarkerColor(TRGLED, Qt::darkGray);
        for (QFrame *marker : SIGCOLOR)
            marker->setFrameShape(QFrame::Box);
    }
    if (TrendRecording) {
        TrendRecordBlink = !TrendRecordBlink;
        setMarkerColor(RECORDLED, TrendRecordBlink ? QColor(Qt::red) : QColor(Qt::darkGray));
    } else {
        // Resetting the flag makes the next recording begin with a lit lamp, as the first tick
        // turns it over to true.
        TrendRecordBlink = false;
        setMarkerColor(RECORDLED, Qt::darkGray);
    }
}

// ---- Settings

void TTrender::ReadSettings()
{
    // Fills the widgets from the stored settings. A value out of range is replaced by its default,
    // and for the axis range, the time base and the knob the default is also written back. Since
    // many widgets do not report a change made by code, or report none when the value stays the
    // same, the effects are applied by explicit calls.
    TReg &reg = *REGIST;
    const QString osc = QStringLiteral("OSC");

    Showlegend1->setChecked(reg.ReadBoolean(osc, QStringLiteral("LEGEND"), false));
    OSC1->SetLegendVisible(Showlegend1->isChecked());
    AMPM->setChecked(reg.ReadBoolean(osc, QStringLiteral("AMPM"), true));
    OSC1->SetXFormat(AMPM->isChecked() ? QStringLiteral("hh:mm:ss.zzz ap") : QStringLiteral("hh:mm:ss.zzz"));
    int grid = reg.ReadInteger(osc, QStringLiteral("Grid"), 0);
    if (grid < 0 || grid > 5)
        grid = 0;
    GridSelect->setCurrentIndex(grid);
    // Called by hand because setting the index reports nothing if the box already had it, and the
    // chart would then keep its old grid.
    GridSelectChange();

    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        const QString text = reg.ReadString(QStringLiteral("COLORS"), QStringLiteral("COLORSIG%1").arg(n), QString());
        std::int64_t value = 0;
        // A missing or unreadable text, a negative number and one above 0xFFFFFF all lead to the
        // slot's default colour, so a damaged entry costs one colour and not the whole set.
        const std::uint32_t windows = KelShared_TryTextToInt64(text, value) && value >= 0 && value <= 0xFFFFFF
                                          ? static_cast<std::uint32_t>(value)
                                          : Trender_DefaultColors[k];
        const QColor color = WinColor(windows);
        OSC1->SetChannelColor(n - 1, color);
        OSC1->SetChannelColor(n + 5, color);
        setMarkerColor(SIGCOLOR[k], color);
    }

    int yscale = reg.ReadInteger(osc, QStringLiteral("YSCALE"), 0);
    // The bound is the number of items in the box, so it follows the list when items are added.
    // The same is done for the time base below.
    if (yscale < 0 || yscale >= YAXISRANGING->count()) {
        yscale = 0;
        reg.WriteInteger(osc, QStringLiteral("YSCALE"), 0);
    }
    YAXISRANGING->setCurrentIndex(yscale);

    int timebase = reg.ReadInteger(osc, QStringLiteral("TIMEBASE"), 1);
    if (timebase < 0 || timebase >= TIMEBASE->count()) {
        timebase = 1;
        reg.WriteInteger(osc, QStringLiteral("TIMEBASE"), 1);
    }
    TIMEBASE->setCurrentIndex(timebase);
    TIMEBASEChange();
    int knob = reg.ReadInteger(osc, QStringLiteral("TIMEBASE_KNB"), 50);
    // Time base and knob together make up the span, so an invalid knob value resets both, to index
    // 1 and position 50. TIMEBASEChange is then called again for the new pair.
    if (knob < 1 || knob > 100) {
        knob = 50;
        TIMEBASE->setCurrentIndex(1);
        reg.WriteInteger(osc, QStringLiteral("TIMEBASE_KNB"), 50);
    }
    PKNOB->SetPosition(knob);
    TIMEBASEChange();

    AutoScaleCheckBox->setChecked(reg.ReadBoolean(osc, QStringLiteral("AUTOY"), true));
    MaxScaleAdjust->setChecked(reg.ReadBoolean(osc, QStringLiteral("MAXY"), true));
    MinScaleAdjust->setChecked(reg.ReadBoolean(osc, QStringLiteral("MINY1"), false));
    REALVAL->setChecked(reg.ReadBoolean(osc, QStringLiteral("REALVAL"), false));
    OSC1->SetYTitle(REALVAL->isChecked() ? QStringLiteral("Actual Values") : QStringLiteral("%"));
    // Has to follow the check of REALVAL. setChecked does not run REALVALClick, so without this
    // line the check box and the bank of channels in use could disagree.
    SelectChannelBase();

    for (int n = 1; n <= TREND_SLOTS; ++n) {
        int width = reg.ReadInteger(QStringLiteral("SIGNAL%1").arg(n), QStringLiteral("CHANNELLW%1").arg(n), 1);
        if (width < 0 || width > 3)
            width = 1;
        // The box is set silently and the width applied by a direct call. That also covers the
        // case of an unchanged index, for which the box would report nothing.
        const QSignalBlocker blocker(W[static_cast<std::size_t>(n - 1)]);
        W[static_cast<std::size_t>(n - 1)]->setCurrentIndex(width);
        SetSignalLineWidth(n);
    }

    const QString scale = QStringLiteral("SCALE");
    constexpr Currency Lowest = -20000000; // -2000.00
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        Currency min = VarDrive_ParseCurrency(reg.ReadString(scale, QStringLiteral("OSCALE%1MIN").arg(n),
                                                             QStringLiteral("0.00")), true, 0);
        // The TrendOscale arrays count slots from 1 and the widget arrays from 0, hence k + 1
        // beside k.
        TrendOscaleMin[k + 1] = std::max(min, Lowest);
        MINL[k]->setText(scaleText(TrendOscaleMin[k + 1]));
    }
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        Currency max = VarDrive_ParseCurrency(reg.ReadString(scale, QStringLiteral("OSCALE%1MAX").arg(n),
                                                             QStringLiteral("100.00")), true, 1000000);
        TrendOscaleMax[k + 1] = std::max(max, Lowest);
        MAXL[k]->setText(scaleText(TrendOscaleMax[k + 1]));
    }
    for (int n = 1; n <= TREND_SLOTS; ++n)
        CB[static_cast<std::size_t>(n - 1)]->setChecked(
            reg.ReadBoolean(scale, QStringLiteral("OSCALE_ACTIVE%1").arg(n), false));
    for (int n = 1; n <= TREND_SLOTS; ++n)
        SIGUNIT[static_cast<std::size_t>(n - 1)]->setText(
            reg.ReadString(scale, QStringLiteral("OSCALE_UNIT%1").arg(n), QString()));

    const QString lt = QStringLiteral("Osc");
    LongTerm->setChecked(reg.ReadBoolean(lt, QStringLiteral("LongTerm"), false));
    QString base = reg.ReadString(lt, QStringLiteral("LongTermFile"), QString());
    // The setting is the base of file names still to be created, so the file need not exist, but
    // its folder must. A name whose folder is gone is dropped, for instance after a removable
    // drive was taken out.
    if (!base.isEmpty() && !QFileInfo(base).absoluteDir().exists())
        base.clear();
    LongTermFileLabel->setText(base);
    const int frequency = reg.ReadInteger(lt, QStringLiteral("LongTermFrequency"), 0);
    if (!KelUiHelper_CxComboSelectTag(cbxLongTermFrequency, frequency))
        cbxLongTermFrequency->setCurrentIndex(0);
}

// The counterpart of ReadSettings, called from FormClose. Sections, keys and their spelling must
// match there, or a setting silently returns to its default. The signal colours are missing
// because SigColorxMouseDown stores them on its own.
void TTrender::WriteSettings()
{
    TReg &reg = *REGIST;
    const QString osc = QStringLiteral("OSC");
    reg.WriteBoolean(osc, QStringLiteral("LEGEND"), Showlegend1->isChecked());
    reg.WriteBoolean(osc, QStringLiteral("AMPM"), AMPM->isChecked());
    reg.WriteInteger(osc, QStringLiteral("Grid"), GridSelect->currentIndex());
    reg.WriteInteger(osc, QStringLiteral("YSCALE"), YAXISRANGING->currentIndex());
    reg.WriteInteger(osc, QStringLiteral("TIMEBASE"), TIMEBASE->currentIndex());
    reg.WriteInteger(osc, QStringLiteral("TIMEBASE_KNB"), knobPosition());
    reg.WriteBoolean(osc, QStringLiteral("AUTOY"), AutoScaleCheckBox->isChecked());
    reg.WriteBoolean(osc, QStringLiteral("MAXY"), MaxScaleAdjust->isChecked());
    reg.WriteBoolean(osc, QStringLiteral("MINY1"), MinScaleAdjust->isChecked());
    reg.WriteBoolean(osc, QStringLiteral("REALVAL"), REALVAL->isChecked());
    for (int n = 1; n <= TREND_SLOTS; ++n)
        reg.WriteInteger(QStringLiteral("SIGNAL%1").arg(n), QStringLiteral("CHANNELLW%1").arg(n),
                         W[static_cast<std::size_t>(n - 1)]->currentIndex());
    const QString scale = QStringLiteral("SCALE");
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        // The fields hold numbers in the form of the locale, so the texts are stripped of grouping
        // and brought to a common decimal form before they are stored.
        reg.WriteString(scale, QStringLiteral("OSCALE%1MIN").arg(n),
                        KelShared_NormalizeDecimalText(KelShared_RemoveThousandSeparators(MINL[k]->text())));
        reg.WriteString(scale, QStringLiteral("OSCALE%1MAX").arg(n),
                        KelShared_NormalizeDecimalText(KelShared_RemoveThousandSeparators(MAXL[k]->text())));
        reg.WriteBoolean(scale, QStringLiteral("OSCALE_ACTIVE%1").arg(n), CB[k]->isChecked());
        reg.WriteString(scale, QStringLiteral("OSCALE_UNIT%1").arg(n), SIGUNIT[k]->text());
    }
    const QString lt = QStringLiteral("Osc");
    reg.WriteBoolean(lt, QStringLiteral("LongTerm"), LongTerm->isChecked());
    reg.WriteString(lt, QStringLiteral("LongTermFile"), LongTermFileLabel->text());
    reg.WriteInteger(lt, QStringLiteral("LongTermFrequency"), KelUiHelper_CxComboSelectedTag(cbxLongTermFrequency, 0));
}

// ==== Playback =================================================================================

void TTrender::PlaybackClick()
{
    // 1 plays the last recording from its temporary file and 2 asks for a trend file. With 0, the
    // value without a hook, and other answers nothing is loaded and the present display stays.
    TrendPlaybackChoice = 0;
    if (Trender_Hooks().ChoosePlaybackSource)
        TrendPlaybackChoice = Trender_Hooks().ChoosePlaybackSource();
    if (TrendPlaybackChoice == 1) {
        if (QFileInfo::exists(recordingFile()))
            LoadPlaybackFile(recordingFile(), true);
        else
            Prompt_Information(QStringLiteral("Data file does not exist."));
    } else if (TrendPlaybackChoice == 2) {
        TTrendFileDialogRequest request;
        request.Title = QStringLiteral("Open QD70 Trend Recorder Files");
        request.Filter = QString::fromLatin1(TREND_FILE_FILTER);
        request.FilterIndex = 0;
        request.FileName = QStringLiteral("*.QDO");
        // A missing dialog function is treated like a cancelled dialog: both leave the name empty.
        const QString name = Oscil_OpenDialog() ? Oscil_OpenDialog()(request) : QString();
        if (!name.isEmpty())
            LoadPlaybackFile(name, true);
    }
}

bool TTrender::LoadPlaybackFile(const QString &fileName, bool showProgress)
{
    // Loads a trend file in four stages: stop what is running, lock the controls, check and show
    // the file, unlock again. The last stage is reached after a refused file too, so the window
    // does not stay locked. The result tells whether the file was accepted for display.
    if (TrendDemoActive) {
        DemoTimer->stop();
        TrenderActive = false;
        // With TrenderActive false, FormShow goes through its full reset, which ends the demo
        // state and reads the settings again before the file comes in.
        FormShow();
    }
    StopAutoPlayback();
    TrendAutoPlayback = false;
    TrendRowsHaveMs = false;

    for (QWidget *w : std::initializer_list<QWidget *>{CustRate, PlaybackB, PrintB, SampleBox, SaveB, Speedbar,
                                                        TriggerPanel, REALVAL})
        w->setEnabled(false);
    Copy1->setEnabled(false);
    EnableChartModeButtons(false);
    for (QLabel *label : SIGSCALE)
        showReadout(label, QStringLiteral("-"));

    // A recording in progress ends here. SetRecordingButtonsOff clears TrendRecording, so the
    // unlocking at the end of the method finds no recording and enables Recording1.
    if (TrendRecording) {
        CloseRecordingFile();
        SetRecordingButtonsOff();
    }

    if (showProgress)
        ShowLoadProgress();
    // FormClose leaves the stop request set. It is cleared so that an old request does not carry
    // over into this load.
    TrendStopRequest = false;

    bool shown = false;
    int rows = 0;
    m_strPlaybackFile = fileName;
    // A file that passes the check but has no rows is refused in the same way as one that fails
    // it.
    if (CheckTrendFile(fileName, rows) && rows >= 1) {
        TrendFileRowCount = rows;
        const QFileInfo info(fileName);
        setWindowTitle(CaptionBase + QStringLiteral(" : ") + info.fileName() + QStringLiteral(" : ") +
                       info.lastModified().toString(QStringLiteral("MM/dd/yyyy")));
        // The second check is asked to show its own messages, so no further message follows here
        // when it fails.
        if (CheckTrendFileDrive(true)) {
            // The flag must be set before the trend is shown, because GetSignalUnit then takes the
            // units from the file and TIMEBASEChange starts from the home range.
            TrendFileMode = true;
            ShowLoadedTrend();
            shown = true;
        }
    } else {
        Prompt_Information(QStringLiteral("File contains no data."));
    }
    if (!shown)
        showNothingLoaded();

    HideLoadProgress();
    Copy1->setEnabled(true);
    PlaybackB->setEnabled(true);
    PrintB->setEnabled(true);
    REALVAL->setEnabled(true);
    EnableChartModeButtons(true);
    // In playback-only operation the controls for sampling, triggering and recording stay
    // disabled; they were switched off above or before.
    if (!TrendPlaybackOnly) {
        CustRate->setEnabled(true);
        SampleBox->setEnabled(true);
        TriggerPanel->setEnabled(true);
        Recording1->setEnabled(!TrendRecording);
        Recording_Off1->setEnabled(TrendRecording);
        EnableLongTermControls(!TrendRecording);
        if (!TrendRecording) {
            Copy1->setEnabled(true);
            SaveB->setEnabled(true);
        }
    }
    PageControl1->setCurrentIndex(0);
    return shown;
}

void TTrender::showNothingLoaded()
{
    // The checks of the file refused have already put its signals, units and
    // ranges in place of those of what the chart showed: nothing of that is
    // left on show, and the caption names no file.
    TrendFileMode = false;
    TrendFileRowCount = 0;
    // -1 stands for "no last row". The forward buttons and AutoPlaybackStep test the sign before
    // they compare it with the axis.
    TrendLastRowTime = -1;
    Osc1_ClearData();
    // With the row count already 0, this call sets the slider to 0 to 0 and returns at once. It
    // leaves the position read-out alone in that case, which is why that is written separately
    // below.
    PLAYBACKBARChange();
    PLAYBACKBAR->setEnabled(false);
    showReadout(POSREADOUT, QStringLiteral("0"));
    setWindowTitle(CaptionBase + QStringLiteral(" : "));
}

void TTrender::ShowLoadedTrend()
{
    ClearB->setEnabled(false);
    setChartMode(TTrendChart::TMode::Plot);

    // The file's ranges stay in force over the signals' own.
    const auto fileMax = TrendChannelMax;
    const auto fileMin = TrendChannelMin;
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        // Keeps SignalChange from running; SetupSlot does the work for the slot instead. A signal
        // of the file that the present list does not know leaves the selector on item 0.
        const QSignalBlocker blocker(Signal[k]);
        if (!KelUiHelper_CxComboSelectTag(Signal[k], TrendFileSignals[k + 1]))
            Signal[k]->setCurrentIndex(0);
        SetupSlot(n, true);
    }
    // Put back after the last SetupSlot and before the rows are loaded. cursorValue also converts
    // percentages with these ranges, so with other ranges the cursor would show wrong values for
    // the file.
    TrendChannelMax = fileMax;
    TrendChannelMin = fileMin;

    PlaybackB->setEnabled(false);
    for (QComboBox *box : Signal)
        box->setEnabled(false);
    ScalingPanel->setEnabled(false);
    {
        // Without the blocker, the new range and value would run PLAYBACKBARChange, which would
        // move the chart before it has rows and write a position in place of the row count shown
        // below.
        const QSignalBlocker blocker(PLAYBACKBAR);
        PLAYBACKBAR->setRange(1, std::max(1, TrendFileRowCount));
        PLAYBACKBAR->setValue(1);
    }
    PLAYBACKBAR->setEnabled(true);
    showReadout(POSREADOUT, QString::number(TrendFileRowCount));
    LoadTrendRowsIntoChart(m_strPlaybackFile);
    PlaybackB->setEnabled(true);
    ScalingPanel->setEnabled(true);
    if (!TrendPlaybackOnly)
        for (QComboBox *box : Signal)
            box->setEnabled(true);
    if (!TrendPlaybackOnly) {
        ClearB->setEnabled(true);
        CustRate->setEnabled(true);
        SampleBox->setEnabled(true);
    }
    ApplyYAxisRange(false);
    OSC1->SetXRange(TrendHomeXMin, TrendHomeXMax);
    OSC1->Repaint();
}

void TTrender::PLAYBACKBARChange()
{
    if (TrendFileRowCount <= 0) {
        // setRange and setValue can report a new value, which would call this method again from
        // inside itself.
        const QSignalBlocker blocker(PLAYBACKBAR);
        PLAYBACKBAR->setRange(0, 0);
        PLAYBACKBAR->setValue(0);
        return;
    }
    // The slider counts rows from 1 to TrendFileRowCount. The position is turned into a start time
    // between the beginning of the recording and its last row, and the view keeps its width of
    // TrendTimeSpan.
    const int position = PLAYBACKBAR->value();
    showReadout(POSREADOUT, QString::number(position));
    const TDateTime start = Trender_PlaybackBarStart(TrendHomeXMin, TrendLastRowTime, TrendFileRowCount, position);
    OSC1->SetXRange(start, start + TrendTimeSpan);
}

void TTrender::FASTREVERSE()
{
    // Scrolling back is possible while the left edge is later than the start of the recording, so
    // the view cannot run off into empty time. REVNORMAL has the same limit with a different step.
    if (TrendFileMode && OSC1->XMin() > TrendHomeXMin)
        OSC1->ScrollX(-TREND_FAST_STEP);
}

void TTrender::REVNORMAL()
{
    if (TrendFileMode && OSC1->XMin() > TrendHomeXMin)
        OSC1->ScrollX(-TREND_NORMAL_STEP);
}

void TTrender::FASTFORWARD()
{
    // Scrolling forward stops once the right edge has passed the last row: with the last row at
    // 10:05:00, an edge at 10:04:30 still scrolls and one at 10:05:10 does not. If the last time
    // is unknown (-1) there is no limit.
    if (TrendFileMode && (TrendLastRowTime < 0 || TrendLastRowTime >= OSC1->XMax()))
        OSC1->ScrollX(TREND_FAST_STEP);
}

void TTrender::FWDNORMAL()
{
    if (TrendFileMode && (TrendLastRowTime < 0 || TrendLastRowTime >= OSC1->XMax()))
        OSC1->ScrollX(TREND_NORMAL_STEP);
}

void TTrender::HOME()
{
    // During automatic playback the button only stops it and leaves the view where it is; another
    // press then rewinds. ClearBClick, CloseBClick and StopAutomaticPlayback rely on this to end
    // playback.
    if (TrendAutoPlayback) {
        StopAutoPlayback();
        return;
    }
    if (TrendFileMode)
        OSC1->SetXRange(TrendHomeXMin, TrendHomeXMax);
}

void TTrender::setPlaybackSpeedInterval()
{
    Timer1->setInterval(Trender_PlaybackInterval(Speedbar->value()));
}

void TTrender::AUTOMATIC()
{
    // Works as a toggle. Without a loaded file the button is released again, because the click has
    // already checked it.
    if (!TrendAutoPlayback) {
        if (!TrendFileMode) {
            AutomaticB->setChecked(false);
            return;
        }
        TrendAutoPlayback = true;
        for (int i = 0; i < TREND_SLOTS; ++i) {
            SC[i]->setEnabled(false);
            SCC[i]->setEnabled(false);
        }
        setPlaybackSpeedInterval();
        Speedbar->setEnabled(true);
        // All playback buttons go off first, then the two that can end playback come back on. In
        // the opposite order they would be disabled as well.
        EnablePlaybackButtons(false);
        HomeB->setEnabled(true);
        AutomaticB->setEnabled(true);
        AutomaticB->setChecked(true);
        PLAYBACKBAR->setEnabled(false);
    } else {
        StopAutoPlayback();
    }
}

void TTrender::StopAutoPlayback()
{
    // Does nothing unless automatic playback is on, so callers need not test it first. It also
    // means that the slider and the buttons are not enabled by mistake when nothing was playing.
    if (!TrendAutoPlayback)
        return;
    TrendAutoPlayback = false;
    for (int i = 0; i < TREND_SLOTS; ++i) {
        SC[i]->setEnabled(true);
        SCC[i]->setEnabled(true);
    }
    Timer1->setInterval(250);
    Speedbar->setEnabled(false);
    EnablePlaybackButtons(true);
    AutomaticB->setChecked(false);
    PLAYBACKBAR->setEnabled(true);
}

void TTrender::AutoPlaybackStep()
{
    // The slider is read again at every step, so a new speed counts from the next tick on without
    // restarting playback.
    setPlaybackSpeedInterval();
    bool anyShown = false;
    for (int n = 1; n <= TREND_SLOTS; ++n)
        if (IsSignalSelected(n) && SCC[static_cast<std::size_t>(n - 1)]->isChecked())
            anyShown = true;
    if (!anyShown) {
        // The warning is modal and runs its own event loop. If the timer kept running, further
        // ticks would arrive there and open one warning on top of another.
        Timer1->stop();
        Prompt_Warning(QStringLiteral("NO PLAYBACK SIGNALS SELECTED!"));
        Timer1->start();
        StopAutoPlayback();
        return;
    }
    if (TrendLastRowTime >= 0 && TrendLastRowTime < OSC1->XMax()) {
        // The end of the recording is in view.
        StopAutoPlayback();
        return;
    }
    OSC1->ScrollX(TREND_NORMAL_STEP);
}

// ==== Life cycle ================================================================================

void TTrender::SetRecordingButtonsOff()
{
    // Clears the flag as well as the buttons. RecordingButtonsOff further down changes the buttons
    // alone and leaves TrendRecording to its caller.
    TrendRecording = false;
    Recording_Off1->setEnabled(false);
    if (!TrendPlaybackOnly) {
        Recording1->setEnabled(true);
        EnableLongTermControls(true);
    }
}

void TTrender::FillNodeSelectors(bool selectRemembered)
{
    // Lists the addresses 1 to 254 at which a node was found. With false, as after a new scan,
    // each slot goes to the entry of the connected drive and remembers it; with true the
    // remembered entry returns. For nodes 3, 7 and 12 and drive 7, driveEntry is 1. A remembered
    // index of 5 is cut to 2, the last of the three entries.
    for (int i = 0; i < TREND_SLOTS; ++i) {
        QComboBox *box = Node[static_cast<std::size_t>(i)];
        const QSignalBlocker blocker(box);
        box->clear();
        int driveEntry = -1;
        for (int address = 1; address <= 254; ++address) {
            if (!NetworkScanTable[static_cast<std::size_t>(address)].NODE_ID)
                continue;
            // The count before the item is added is the index the item is about to get.
            if (address == DriveAddress)
                driveEntry = box->count();
            box->addItem(Panels_NodeEntry(address));
        }
        auto &remembered = TrendNodeItemIndex[static_cast<std::size_t>(i)];
        if (!selectRemembered && driveEntry >= 0)
            remembered = driveEntry;
        if (box->count() > 0)
            box->setCurrentIndex(std::clamp(remembered, 0, box->count() - 1));
    }
}

void TTrender::EnableNodeSelectors(bool on)
{
    // Node selection makes sense on a multi-drop line alone, so asking for "on" has no effect on a
    // single connection.
    const bool enabled = on && IsMultiDrop();
    for (QComboBox *box : Node)
        box->setEnabled(enabled);
    ScanNetw->setEnabled(enabled);
}

void TTrender::FormShow()
{
    // Prepares the window each time it is shown, and also when LoadPlaybackFile leaves the demo.
    // Timers, nodes and axes are handled in any case; settings, texts and chart are reset only
    // when no run is active.
    TrendElapsedStart = Oscil_Now();
    PageControl1->setCurrentIndex(0);
    const TDateTime now = Oscil_Now();
    // The axis ends now and is at least one span wide. With a span of one minute and a left edge
    // an hour ago the left edge stays; with a left edge later than one minute ago it moves back to
    // that point.
    OSC1->SetXRange(std::min(OSC1->XMin(), now - TrendTimeSpan), now);
    Timer1->setInterval(250);
    Timer1->start();
    Timer2->start();
    Elapsedtime->start();
    Keypad1->setEnabled(false);
    TIMEBASEChange();
    // A run that goes on while the window is hidden must keep its chart, its read-outs and its
    // mode when the window returns.
    if (!TrenderActive) {
        DemoTimer->stop();
        TrendDemoActive = false;
        TrendFileMode = false;
        ReadSettings();
        showReadout(POSREADOUT, QString::number(TrendFileRecordCount));
        setWindowTitle(CaptionBase);
        Osc1_ClearData();
        FindLastRecording();
        if (TrendPlaybackOnly) {
            SaveB->setEnabled(false);
            Copy1->setEnabled(false);
            PLAYBACKBAR->setEnabled(true);
            Speedbar->setEnabled(true);
            StopAutoPlayback();
            TrendAutoPlayback = false;
        } else {
            SaveB->setEnabled(true);
            Copy1->setEnabled(true);
        }
        raise();
        for (int n = 1; n <= TREND_SLOTS; ++n) {
            showReadout(SIGSCALE[static_cast<std::size_t>(n - 1)], QStringLiteral("-"));
            showReadout(SC[static_cast<std::size_t>(n - 1)], QStringLiteral("%1:").arg(n));
        }
        showReadout(Timedisplay, QStringLiteral("-"));
    }

    if (IsMultiDrop()) {
        NetworkMenu->setEnabled(true);
        bool filled = false;
        // A network that is already known brings back the remembered entries. Otherwise the user
        // is asked, but only with a drive online, and a fresh scan selects the connected drive in
        // each slot. If neither fills the boxes, the placeholder goes in.
        if (NetworkScanned) {
            FillNodeSelectors(true);
            filled = true;
        } else if (Online &&
                   Prompt_Ask(TPromptKind::Confirmation,
                              QStringLiteral("Network has not been scanned!, would you like to scan it now?"),
                              TPromptButtons::YesNo) == TPromptAnswer::Yes) {
            Panels_ScanNetwork();
            if (NetworkScanned) {
                FillNodeSelectors(false);
                filled = true;
            }
        }
        if (!filled) {
            for (QComboBox *box : Node) {
                box->clear();
                box->addItem(QStringLiteral("No Network"));
                box->setCurrentIndex(0);
            }
        }
        for (QComboBox *box : Node)
            box->setEnabled(true);
    } else {
        for (QComboBox *box : Node) {
            box->clear();
            box->addItem(QStringLiteral("No Network"));
            box->setCurrentIndex(0);
            box->setEnabled(false);
        }
        NetworkMenu->setEnabled(false);
    }
    // Comes after ReadSettings because the range depends on the options read there. The reset
    // drops the extremes of the trend shown before.
    ApplyYAxisRange(true);
    TIMEBASEChange();
    TrendSettingsLoaded = true;
    // The settings that act only once loaded.
    OSC1->SetLegendVisible(Showlegend1->isChecked());
    // On the first showing this is the call that sets the axis. The earlier ones ran with
    // TrendSettingsLoaded still false and could only update the span and the labels.
    TIMEBASEChange();
}

void TTrender::FormActivate()
{
    // Refreshes the signal lists when the user comes back to the window, since the drive data may
    // have changed in the meantime. Nothing may be touched during a run.
    if (TrenderActive)
        return;
    // A modal box of one of the window's own handlers hands the activation back
    // when it closes; that is not the user coming back to the window, and must
    // not undo what the handler is doing (a recording it is starting).
    if (m_handlerDepth > 0 || TrendRecording)
        return;
    Keypad1->setEnabled(false);
    TriggerPanel->setEnabled(!TrendPlaybackOnly);
    SampleBox->setEnabled(!TrendPlaybackOnly);
    CustRate->setEnabled(!TrendPlaybackOnly);

    QList<QComboBox *> boxes(Signal.begin(), Signal.end());
    int added = 0;
    // With an unchanged software version the signals keep their meaning, so each slot finds its
    // old one again by tag. With another version the same tag may mean something else, so the
    // slots are emptied and their texts reset.
    if (SoftwareVersionIndex == TrendSignalListVersion) {
        std::array<int, TREND_SLOTS> tags{};
        for (int i = 0; i < TREND_SLOTS; ++i)
            tags[static_cast<std::size_t>(i)] = selectedSignal(Signal[static_cast<std::size_t>(i)]);
        {
            // The blockers live as long as this inner block, which keeps the refilling from
            // calling SignalChange for half-filled boxes. They sit behind pointers because a
            // QSignalBlocker cannot be created without its object. After both branches
            // SignalChange is called once for every slot.
            std::array<std::unique_ptr<QSignalBlocker>, TREND_SLOTS> blockers;
            for (int i = 0; i < TREND_SLOTS; ++i)
                blockers[static_cast<std::size_t>(i)] = std::make_unique<QSignalBlocker>(Signal[static_cast<std::size_t>(i)]);
            added = VarDrive_FillSignalCombos(boxes, TREND_SLOTS - 1, true);
            for (int i = 0; i < TREND_SLOTS; ++i)
                if (!KelUiHelper_CxComboSelectTag(Signal[static_cast<std::size_t>(i)], tags[static_cast<std::size_t>(i)]))
                    Signal[static_cast<std::size_t>(i)]->setCurrentIndex(0);
        }
    } else {
        TrendSignalListVersion = SoftwareVersionIndex;
        for (int i = 0; i < TREND_SLOTS; ++i) {
            showReadout(SIGSCALE[static_cast<std::size_t>(i)], QStringLiteral("-"));
            showReadout(SC[static_cast<std::size_t>(i)], QStringLiteral("-"));
            SCC[static_cast<std::size_t>(i)]->setChecked(false);
        }
        {
            std::array<std::unique_ptr<QSignalBlocker>, TREND_SLOTS> blockers;
            for (int i = 0; i < TREND_SLOTS; ++i)
                blockers[static_cast<std::size_t>(i)] = std::make_unique<QSignalBlocker>(Signal[static_cast<std::size_t>(i)]);
            added = VarDrive_FillSignalCombos(boxes, TREND_SLOTS - 1, true);
            for (QComboBox *box : Signal)
                box->setCurrentIndex(0);
        }
    }
    for (int n = 1; n <= TREND_SLOTS; ++n)
        SignalChange(n);
    // Without a single signal there is nothing to record, print or clear. The method returns
    // before it enables the recording buttons further down.
    if (added == 0) {
        PrintB->setEnabled(false);
        ClearB->setEnabled(false);
        for (QComboBox *box : Signal)
            box->setEnabled(false);
        return;
    }
    PrintB->setEnabled(true);
    ClearB->setEnabled(!TrendPlaybackOnly);
    for (QComboBox *box : Signal)
        box->setEnabled(!TrendPlaybackOnly);
    TrendRecording = false;
    Recording_Off1->setEnabled(false);
    Recording1->setEnabled(!TrendPlaybackOnly);
    EnableLongTermControls(!TrendPlaybackOnly);
}

void TTrender::StopBClick()
{
    // A run that stops in the middle of a cycle leaves no bracket open.
    OSC1->ResetUpdate();
    // The demo does not use the acquisition loop, so its timer is stopped and the controls that
    // DemoModeClick disabled come back. The rest of the method concerns a real run.
    if (DemoTimer->isActive()) {
        DemoTimer->stop();
        TrenderActive = false;
        EnableChartModeButtons(true);
        EnablePlaybackButtons(true);
        PLAYBACKBAR->setEnabled(true);
        return;
    }
    PlaybackB->setEnabled(true);
    for (QComboBox *box : Signal)
        box->setEnabled(!TrendPlaybackOnly);
    EnableNodeSelectors(true);
    TriggerPanel->setEnabled(!TrendPlaybackOnly);
    ScalingPanel->setEnabled(true);
    PrintB->setEnabled(true);
    ClearB->setEnabled(!TrendPlaybackOnly);
    if (!TrendPlaybackOnly) {
        // A recording can go on after the display has stopped, so the button to end it stays
        // available, and saving and copying remain off until it has ended.
        if (TrendRecording) {
            Recording1->setEnabled(false);
            EnableLongTermControls(false);
            Recording_Off1->setEnabled(true);
        } else {
            Recording1->setEnabled(true);
            EnableLongTermControls(true);
            Recording_Off1->setEnabled(false);
            SaveB->setEnabled(true);
            Copy1->setEnabled(true);
        }
    }
    // The run asked to end, a recording switched off, the keypad closed.
    Oscil_StopTrend();
    HideKeypad();
}

void TTrender::CloseBClick()
{
    // Closes the window in two steps if the acquisition loop is running. The flags here ask the
    // loop to stop and the question about the recording comes first; then m_closePending is set
    // and the method returns. LoopEnded calls it again, and that pass finds no loop and closes.
    if (TrendAutoPlayback)
        HOME();
    TrenderActive = false;
    Timer1->setInterval(250);
    TrendStopRequest = true;
    if (TrendRecording)
        AskSaveRecordingOnClose();
    // Cleared after the question, so the second pass through this method does not ask about the
    // same recording again.
    TrendRecording = false;
    for (QCheckBox *box : SCC)
        box->setEnabled(true);
    if (TrendLoopRunning) {
        // The loop unwinds once this handler returns; the window closes then.
        m_closePending = true;
        return;
    }
    m_closePending = false;
    FormClose();
    // Tells closeEvent and reject that this close is the real one. It is set back afterwards
    // because the window object may be shown again.
    m_closing = true;
    QDialog::reject();
    m_closing = false;
}

void TTrender::FormClose()
{
    // Ends the run first, then undoes measure mode and goes to the plot mode, so the next showing
    // starts with ordinary controls. leaveMeasureMode must come before setChartMode, as it brings
    // back the mode in force before the measurement.
    StopBClick();
    if (SignalPages->currentWidget() == MeasurePage)
        leaveMeasureMode();
    TrendStopRequest = true;
    TrenderActive = false;
    HideKeypad();
    setChartMode(TTrendChart::TMode::Plot);
    Timer1->stop();
    Timer2->stop();
    DemoTimer->stop();
    Elapsedtime->stop();
    // The settings are written last, when the controls have their final state.
    WriteSettings();
}

void TTrender::ClearBClick()
{
    ApplyYAxisRange(true);
    if (TrendAutoPlayback)
        HOME();
    Osc1_ClearData();
    // The data kept for the CSV output is emptied together with the chart, so a later export does
    // not contain points the user has cleared away.
    TrendCsvRing.Reset();
}

void TTrender::Disable_control()
{
    // The counterpart is Enable_control below, which gives back the selectors and the trigger
    // panel only outside playback-only operation.
    PlaybackB->setEnabled(false);
    for (QComboBox *box : Signal)
        box->setEnabled(false);
    TriggerPanel->setEnabled(false);
    ScalingPanel->setEnabled(false);
}

void TTrender::Enable_control()
{
    PlaybackB->setEnabled(true);
    for (QComboBox *box : Signal)
        box->setEnabled(!TrendPlaybackOnly);
    TriggerPanel->setEnabled(!TrendPlaybackOnly);
    ScalingPanel->setEnabled(true);
}

void TTrender::ScanNetwClick()
{
    // Timer1 rests during the scan and is restarted at the end. The node boxes are locked
    // meanwhile because a successful scan replaces their entries; after a failed one they keep the
    // old list and are enabled all the same.
    Timer1->stop();
    for (QComboBox *box : Node)
        box->setEnabled(false);
    Panels_ScanNetwork();
    if (NetworkScanned)
        FillNodeSelectors(false);
    for (QComboBox *box : Node)
        box->setEnabled(true);
    Timer1->start();
}

void TTrender::SHOWNWClick()
{
    Panels_ShowNetworkTree();
}

void TTrender::Timer2Timer()
{
    StatusPanel1->setText(Online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    StatusPanel2->setText(Trender_StatusText(DemoTimer->isActive(), TrenderActive, Online, TrendNoResponse));
}

QString Trender_StatusText(bool demoRunning, bool active, bool online, bool noResponse)
{
    // The tests are ordered by rank. The demo comes first because it also sets TrenderActive. A
    // missing response matters only in an active run with a drive online, so active without online
    // ends as plain "OFF".
    if (demoRunning)
        return QStringLiteral(" STATUS: DEMO RUNNING");
    if (active && online)
        return noResponse ? QStringLiteral(" STATUS: NO RESPONSE FROM DRIVE (retrying)")
                          : QStringLiteral(" STATUS: ACTIVE");
    if (online)
        return QStringLiteral(" STATUS: OFF (Click start button to activate trend-recorder real-time)");
    return QStringLiteral(" STATUS: OFF");
}

void TTrender::ElapsedtimeTimer()
{
    // While no run is active, the start time moves along with the clock, so a new run counts from
    // about zero. The label is left alone then and keeps showing how long the last run took.
    if (TrenderActive)
        showReadout(Timelabel, Trend_FormatTime(QStringLiteral("hh:mm:ss"), Oscil_Now() - TrendElapsedStart));
    else
        TrendElapsedStart = Oscil_Now();
}

void TTrender::HELPClick()
{
    Panels_GetHelp(QStringLiteral("Trend_Recorder"));
}

void TTrender::Export1Click()
{
    PageControl1->setCurrentIndex(2);
}

void TTrender::BitBtn2Click()
{
    PageControl1->setCurrentIndex(0);
}

// ---- Demo

void TTrender::DemoModeClick()
{
    // Offline, a loaded file gives way to the demo: playback stops, file mode ends and the
    // controls return to their idle state. After this block the message below can appear only with
    // a drive online.
    if (!Online && TrendFileMode) {
        HOME();
        StopAutoPlayback();
        TrendFileMode = false;
        StopBClick();
    }
    if (Online || TrendFileMode) {
        Prompt_Information(QStringLiteral("Demo mode can only be used offline."));
        return;
    }
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        QComboBox *box = Signal[static_cast<std::size_t>(n - 1)];
        // The selectors change silently because SetupSlot prepares the slots further down. Slots 1
        // to 4 take consecutive entries of the table, slot 3 the one at deiDemoMode1 + 2. The
        // other slots, and entries of 0 or less, go to item 0.
        const QSignalBlocker blocker(box);
        bool selected = false;
        if (n <= 4) {
            const int item = DependencyIndexToItem[static_cast<std::size_t>(deiDemoMode1 + n - 1)];
            if (item > 0)
                selected = KelUiHelper_CxComboSelectTag(box, item);
        }
        if (!selected)
            box->setCurrentIndex(0);
    }
    TrendDemoActive = true;

    // The command is a toggle: called during a demo it ends it, otherwise it starts one.
    if (DemoTimer->isActive()) {
        StopBClick();
    } else {
        DemoTimer->start();
        Osc1_ClearData();
        VarDrive_SelectScaleSet(1);
        Transmit_InitOfflineBaseValues();
        TrendTimeIndex = 0;
        // The demo fills the chart from now on, so the mode is set to plotting and the axis starts
        // at the present moment. The home range is set to match, since TIMEBASEChange and HOME
        // refer to it.
        setChartMode(TTrendChart::TMode::Plot);
        const TDateTime now = Oscil_Now();
        OSC1->SetXRange(now, now + TrendTimeSpan);
        TrendHomeXMin = now;
        TrendHomeXMax = now + TrendTimeSpan;
        for (int n = 1; n <= TREND_SLOTS; ++n)
            SetupSlot(n, true);
        for (QCheckBox *box : CB)
            box->setChecked(false);
        // Switched off until StopBClick enables the same three groups again in its demo branch.
        EnableChartModeButtons(false);
        EnablePlaybackButtons(false);
        PLAYBACKBAR->setEnabled(false);
        TrendFileRowCount = 0;
        Osc_SeedDemoRandom(QRandomGenerator::global()->generate());
    }
    PageControl1->setCurrentIndex(0);
}

void TTrender::DemoTimerTimer()
{
    // Each tick of the demo adds one time point and up to four values. The flag is set on every
    // tick, so it also counts as an active run for the elapsed time and for the signal lists.
    TrenderActive = true;
    QCoreApplication::processEvents();
    // processEvents may run the very click that ends the demo. Without this test a last point
    // would be added and TrenderActive, cleared by that click, would no longer matter to the
    // chart.
    if (!DemoTimer->isActive())
        return; // stopped while the events ran
    Osc1_BeginUpdate();
    // The time point is added first, so the values of all demo signals below belong to it. The
    // update bracket around the loop keeps a point with only some of its values from being drawn.
    TrendTimeIndex = OSC1->AddTimePoint(Oscil_Now());
    Transmit_InitOfflineBaseValues();
    for (int n = 1; n <= 4; ++n) {
        const int signal = DependencyIndexToItem[static_cast<std::size_t>(deiDemoMode1 + n - 1)];
        // Entries can be missing from the table or point to a signal that does not exist for this
        // drive. Those slots are left out of the point and the others still get their values.
        if (signal <= 0 || signal >= static_cast<int>(SignalList.size()) || !SignalList[static_cast<std::size_t>(signal)])
            continue;
        const Currency value = Osc_GetValue(SignalList, signal, true);
        PlotSample(n, value, Osc_GetMaximum(SignalList, signal), Osc_GetMinimum(SignalList, signal));
    }
    Osc1_EndUpdate();
    OSC1->Repaint();
}

// The call inside needs the leading scope operator: without it the method would find itself and
// recurse until the stack runs out.
void TTrender::HideKeypad()
{
    ::HideKeypad();
}

int TTrender::knobPosition() const
{
    // The knob turns continuously while the time base and the stored setting need whole steps, so
    // the position is rounded to the nearest one: 49.6 becomes 50.
    return static_cast<int>(std::lround(PKNOB->Position()));
}

// ==== Slots, trigger and sample rate ============================================================

int TTrender::GetSignalParameter(int slot) const
{
    // 0 serves as "no signal", both for a slot outside the range and as the default when the
    // selected item has no tag.
    if (slot < 1 || slot > TREND_SLOTS)
        return 0;
    return KelUiHelper_CxComboSelectedTag(Signal[static_cast<std::size_t>(slot - 1)], 0);
}

bool TTrender::IsSignalSelected(int slot) const
{
    // Item 0 of a selector is the entry for "no signal" and -1 an empty list, so only an index
    // above 0 counts as a choice.
    return slot >= 1 && slot <= TREND_SLOTS && Signal[static_cast<std::size_t>(slot - 1)]->currentIndex() > 0;
}

void TTrender::SignalChange(int slot)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    const auto k = static_cast<std::size_t>(slot - 1);
    // The check follows the choice: picking a signal checks the slot and picking item 0 unchecks
    // it. The chart channel is not touched here; SetSignalVisible and SetupSignalChannel do that.
    const bool selected = IsSignalSelected(slot);
    SC[k]->setEnabled(selected);
    SCC[k]->setEnabled(selected);
    SCC[k]->setChecked(selected);
    // Selected: yellow ($00FFFF); not: $FBE8D9. Through the palette, not a
    // style sheet: a style sheet gives every paint of the box a palette of its
    // own, and the style caches a new picture of the box for each of them.
    QPalette palette = Signal[k]->palette();
    const QColor colour = selected ? Yellow : QColor(0xD9, 0xE8, 0xFB);
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Base, colour);
    Signal[k]->setPalette(palette);
}

void TTrender::SetSignalVisible(int slot)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    // The check box governs the primary channel. The secondary one stays hidden, as it holds the
    // same signal in the other scale.
    OSC1->SetChannelVisible(PrimaryChannel(slot), SCC[static_cast<std::size_t>(slot - 1)]->isChecked());
    OSC1->Repaint();
    // An unchecked slot shows a dash in cursor mode, so the read-outs have to be written again
    // after the check has changed.
    if (OSC1->Mode() == TTrendChart::TMode::Cursor && SignalPages->currentWidget() != MeasurePage)
        refreshCursorReadouts();
}

void TTrender::SCCClick(int slot)
{
    SetSignalVisible(slot);
}

void TTrender::EnableLongTermControls(bool on)
{
    btnLongTermFile->setEnabled(on);
    cbxLongTermFrequency->setEnabled(on);
    LongTerm->setEnabled(on);
}

void TTrender::SampleboxChange()
{
    CustRate->setEnabled(Oscil_SampleBoxChange(SampleBox->currentIndex()));
}

void TTrender::EdgeChange()
{
    TriggerFalling = Edge->currentText() == QStringLiteral("Fall");
}

void TTrender::TriggerchannelChange()
{
    const int index = Triggerchannel->currentIndex();
    // Before a run only the choice of "Auto" takes effect at once. Another channel is not stored
    // here; it is read through RunOptions.
    if (!TrenderActive) {
        if (index == 0)
            TriggerChannel = 0;
        return;
    }
    // During a run only disarming is possible.
    if (index == 0 || !IsSignalSelected(index))
        TriggerArmed = false;
}

void TTrender::TRIGGERLEVExit()
{
    // An empty field is the level 0; a refused text shows the level in force again.
    Currency level = 0;
    if (!KelUiHelper_ReadTypedNumber(TRIGGERLEV, KelShared_FormatCurrency(0, 2, false, TriggerLevel), 0, level))
        return;
    TriggerLevel = level;
    TRIGGERLEV->setText(KelShared_FormatCurrency(0, 2, false, TriggerLevel));
}

// ==== What the core asks of the window and tells it ===============================================

TTrendSlotSetup TTrender::SlotSetup(int slot) const
{
    TTrendSlotSetup setup;
    // A slot number out of range yields a setup with default values instead of an access outside
    // the arrays.
    if (slot < 1 || slot > TREND_SLOTS)
        return setup;
    const auto k = static_cast<std::size_t>(slot - 1);
    setup.ItemIndex = Signal[k]->currentIndex();
    setup.Signal = GetSignalParameter(slot);
    setup.SignalText = Signal[k]->currentText();
    setup.NodeText = Node[k]->currentText();
    setup.Checked = SCC[k]->isChecked();
    return setup;
}

namespace {

TDateTime editorTime(const QDateTimeEdit *edit)
{
    // 0.0 means that no time was set; it corresponds to the minimum date-time that the field shows
    // as a blank.
    if (edit->dateTime() == edit->minimumDateTime())
        return 0.0;
    return Oscil_DateTimeOf(edit->dateTime());
}

} // namespace

TTrendRunOptions TTrender::RunOptions() const
{
    // A snapshot of the controls for a run. The level is passed on as text, so its reading and any
    // fallback are left to the receiver.
    TTrendRunOptions o;
    o.TriggerChannel = Triggerchannel->currentIndex();
    o.TriggerLevelText = TRIGGERLEV->text();
    o.TriggerFalling = Edge->currentText() == QStringLiteral("Fall");
    o.SingleShot = SingleShot->isChecked();
    o.LongTermEnabled = LongTerm->isChecked();
    // 0 is disabled, 1 starts automatically and 2 both starts and stops. The start and stop times
    // are filled in whatever the mode, so a reader must look at the mode first.
    o.LongTermMode = optLongTermStatStop_StatStop->isChecked() ? 2 : optLongTermStatStop_Stat->isChecked() ? 1 : 0;
    o.LongTermStart = editorTime(cdeLongTermStat);
    o.LongTermStop = editorTime(cdeLongTermStop);
    o.LongTermPeriodIndex = KelUiHelper_CxComboSelectedTag(cbxLongTermFrequency, 0);
    o.LongTermBaseName = LongTermFileLabel->text();
    return o;
}

bool TTrender::IsMultiDrop() const
{
    return SerialSetup_IsMultiDrop();
}

void TTrender::ChartRepaint()
{
    // Outside the loop a repaint is carried out at once. During the loop it is only noted and
    // drawn at intervals of ScreenRefreshMs, so a fast loop does not spend its time on painting.
    // With an interval of 100 ms and 30 ms gone since the last drawing, the timer is set to the
    // remaining 70 ms.
    if (!TrendLoopRunning) {
        OSC1->Repaint();
        return;
    }
    // The loop ends a cycle (its chart bracket closed): drawn when a refresh is due.
    m_chartDirty = true;
    if (!m_chartClock.isValid() || m_chartClock.elapsed() >= ScreenRefreshMs)
        refreshScreen();
    else if (!m_screenTimer->isActive())
        m_screenTimer->start(static_cast<int>(ScreenRefreshMs - m_chartClock.elapsed()));
}

void TTrender::refreshScreen()
{
    // Restarted before the drawing, so the time the drawing takes counts towards the interval. The
    // read-outs go out together with the chart and show the same moment.
    m_chartClock.start();
    if (m_chartDirty) {
        m_chartDirty = false;
        OSC1->Repaint();
    }
    flushReadouts();
}

void TTrender::screenRefreshTimeout()
{
    // The loop may have ended while the timer was pending. What still waits is then shown without
    // regard to the intervals.
    if (!TrendLoopRunning) {
        refreshScreen();
        return;
    }
    // A clock that was never started counts as due, so the first refresh is not held back.
    const qint64 sinceChart = m_chartClock.isValid() ? m_chartClock.elapsed() : ScreenRefreshMs;
    // A depth of 0 means that no update bracket is open, so the chart holds complete time points
    // and may be drawn.
    if (TrendChart.UpdateDepth() == 0 && sinceChart >= ScreenRefreshMs) {
        refreshScreen();
        return;
    }
    // A cycle is being filled: its end draws the chart (a half-filled time
    // point is never drawn). A slow loop's read-outs do not wait for it.
    const bool readoutsDue = !m_readoutClock.isValid() || m_readoutClock.elapsed() >= SlowLoopReadoutMs;
    if (!m_pendingReadouts.isEmpty() && readoutsDue)
        flushReadouts();
    // The timer is single shot, so it is armed again as long as anything waits. Otherwise the last
    // values of a slow loop would stay undrawn until its next cycle.
    if (m_chartDirty || !m_pendingReadouts.isEmpty())
        m_screenTimer->start(ScreenRefreshMs);
}

void TTrender::showReadout(QLabel *label, const QString &text)
{
    // An immediate text is newer than one still waiting for the same label. If the older one were
    // kept, the next flush would write it over this text.
    if (!m_pendingReadouts.isEmpty())
        m_pendingReadouts.remove(label);
    // An unchanged text is not set again, which saves a repaint on the many ticks that bring the
    // same value.
    if (label->text() == text)
        return;
    label->setText(text);
}

void TTrender::showLoopReadout(QLabel *label, const QString &text)
{
    if (!TrendLoopRunning) {
        showReadout(label, text);
        return;
    }
    // The texts are kept by label, so a newer one replaces an older one that was not shown yet.
    // However fast the loop runs, each label is written once per flush.
    m_pendingReadouts.insert(label, text);
    if (!m_screenTimer->isActive())
        m_screenTimer->start(ScreenRefreshMs);
}

void TTrender::flushReadouts()
{
    m_readoutClock.start();
    // The waiting texts are moved out before they are shown. showReadout removes entries from
    // m_pendingReadouts, and doing that to the container being walked through would invalidate the
    // iterator.
    const QHash<QLabel *, QString> pending = std::exchange(m_pendingReadouts, {});
    for (auto it = pending.begin(); it != pending.end(); ++it)
        showReadout(it.key(), it.value());
}

void TTrender::RunChartStarted(TDateTime now)
{
    setChartMode(TTrendChart::TMode::Plot);
    // The axis starts at the beginning of the run and extends one span ahead, so new points fill
    // the chart from the left. HOME gets this range only if the chart has accepted it.
    if (OSC1->SetXRange(now, now + TrendTimeSpan)) {
        TrendHomeXMin = now;
        TrendHomeXMax = now + TrendTimeSpan;
    }
}

void TTrender::SetupSignalChannel(int slot, bool selected, bool checkTheBox, const QString &title)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    const auto k = static_cast<std::size_t>(slot - 1);
    SCC[k]->setEnabled(selected);
    SC[k]->setEnabled(selected);
    // With false the check stays as the user left it, so preparing a slot again does not bring
    // back a trace that was switched off. The visibility set below still follows selected.
    if (checkTheBox)
        SCC[k]->setChecked(selected);
    // Both channels of the slot are named, for slot 1 channels 0 and 6, so the legend is right in
    // the actual and in the percent view.
    OSC1->SetChannelTitle(slot - 1, selected ? title : QStringLiteral("-"));
    OSC1->SetChannelTitle(slot + 5, selected ? title : QStringLiteral("-"));
    OSC1->SetChannelVisible(PrimaryChannel(slot), selected);
    OSC1->SetChannelVisible(SecondaryChannel(slot), false);
}

void TTrender::CheckFileValueScaling(int, Currency value)
{
    // Turns automatic scaling on when an actual value from a file lies above the axis: with a top
    // of 120, a value of 1500000 is 150.0 and switches on all three boxes. In percent view, or
    // with the scaling already on, nothing changes. setChecked runs no handler; the axis itself
    // follows when values are plotted, as PlotChannelValue reads the boxes each time.
    if (REALVAL->isChecked() && value / 10000.0 > OSC1->YMax() && !AutoScaleCheckBox->isChecked()) {
        AutoScaleCheckBox->setChecked(true);
        MaxScaleAdjust->setChecked(true);
        MinScaleAdjust->setChecked(true);
    }
}

void TTrender::SetValueLabel(int slot, const QString &text)
{
    if (slot >= 1 && slot <= TREND_SLOTS)
        showLoopReadout(SC[static_cast<std::size_t>(slot - 1)], text);
}

void TTrender::SetValueLabelStale(int slot, bool stale)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    QLabel *label = SC[static_cast<std::size_t>(slot - 1)];
    // From the value still waiting to be shown, if any, so that its showing
    // later cannot drop the mark; and grown to the marked text.
    showReadout(label, Trender_StaleLabelText(ValueLabel(slot), stale));
    label->setStyleSheet(stale ? StaleStyle : QString());
    label->setToolTip(stale ? QStringLiteral("No response from the drive: the last value read, not a live one")
                            : QString());
}

void TTrender::SetScaleLabel(int slot, const QString &text)
{
    if (slot >= 1 && slot <= TREND_SLOTS)
        showLoopReadout(SIGSCALE[static_cast<std::size_t>(slot - 1)], text);
}

void TTrender::SetRowCounter(int rows)
{
    showLoopReadout(POSREADOUT, QString::number(rows));
}

void TTrender::ShowFirstPage()
{
    PageControl1->setCurrentIndex(0);
}

void TTrender::StopAutomaticPlayback()
{
    // HOME ends playback without rewinding in this state, and without the test it would rewind the
    // view of a loaded file.
    if (TrendAutoPlayback)
        HOME();
}

void TTrender::DisableControlsForRun()
{
    // Locks what could disturb a run, including printing and clearing. RestoreControlsAfterRun
    // gives it back, so a control added to one list usually belongs in the other as well.
    for (QWidget *w : std::initializer_list<QWidget *>{SampleBox, CustRate, PlaybackB, ScalingPanel, Speedbar,
                                                        REALVAL, PLAYBACKBAR, PrintB, ClearB, Recording1,
                                                        Recording_Off1, SaveB, TriggerPanel})
        w->setEnabled(false);
    for (QComboBox *box : Signal)
        box->setEnabled(false);
    EnableNodeSelectors(false);
    EnableChartModeButtons(false);
    EnablePlaybackButtons(false);
    EnableLongTermControls(false);
    OSC1->SetHintsEnabled(false);
    Copy1->setEnabled(false);
}

void TTrender::RestoreControlsAfterRun()
{
    for (QWidget *w : std::initializer_list<QWidget *>{PlaybackB, ScalingPanel, Speedbar, REALVAL, PLAYBACKBAR,
                                                        PrintB})
        w->setEnabled(true);
    for (QComboBox *box : Signal)
        box->setEnabled(!TrendPlaybackOnly);
    EnableNodeSelectors(true);
    TriggerPanel->setEnabled(!TrendPlaybackOnly);
    ClearB->setEnabled(!TrendPlaybackOnly);
    SampleBox->setEnabled(!TrendPlaybackOnly);
    // Index 5 is "Custom", the one entry for which setting an own rate makes sense.
    CustRate->setEnabled(!TrendPlaybackOnly && SampleBox->currentIndex() == 5);
    EnableChartModeButtons(true);
    EnablePlaybackButtons(true);
    OSC1->SetHintsEnabled(true);
    if (TrendPlaybackOnly)
        return;
    // The run may end while a recording is still open. Its off button must then remain available,
    // and saving and copying wait until the recording has ended.
    if (TrendRecording) {
        RecordingButtonsOn();
    } else {
        RecordingButtonsOff();
        SaveB->setEnabled(true);
        Copy1->setEnabled(true);
    }
}

void TTrender::SetTriggerChannelAuto()
{
    // The box changes silently. Otherwise TriggerchannelChange would run and, during a run, disarm
    // the trigger as if the user had picked "Auto".
    const QSignalBlocker blocker(Triggerchannel);
    Triggerchannel->setCurrentIndex(0);
}

void TTrender::RunChannelsReady()
{
    Keypad1->setEnabled(true);
    // From here on units and the left edge come from the live trend and no longer from a loaded
    // file. The check boxes are then applied to the channels, since SetupSignalChannel shows every
    // selected slot.
    TrendFileMode = false;
    for (int n = 1; n <= TREND_SLOTS; ++n)
        SetSignalVisible(n);
}

void TTrender::EnableKeypadCommand(bool on)
{
    Keypad1->setEnabled(on);
}

void TTrender::RecordingSelectorsDisabled()
{
    SaveB->setEnabled(false);
    Copy1->setEnabled(false);
    for (QComboBox *box : Signal)
        box->setEnabled(false);
}

void TTrender::RecordingButtonsOn()
{
    Recording_Off1->setEnabled(true);
    Recording1->setEnabled(false);
    EnableLongTermControls(false);
}

void TTrender::RecordingButtonsOff()
{
    Recording_Off1->setEnabled(false);
    Recording1->setEnabled(!TrendPlaybackOnly);
    EnableLongTermControls(!TrendPlaybackOnly);
}

void TTrender::RecordingEnded()
{
    PlaybackB->setEnabled(true);
    for (QComboBox *box : Signal)
        box->setEnabled(!TrendPlaybackOnly);
    EnableNodeSelectors(true);
    TriggerPanel->setEnabled(!TrendPlaybackOnly);
    ScalingPanel->setEnabled(true);
    RecordingButtonsOff();
    SaveB->setEnabled(true);
    Copy1->setEnabled(true);
}

void TTrender::FillSignalLists()
{
    QList<QComboBox *> boxes(Signal.begin(), Signal.end());
    // The signals are blocked until each box stands on item 0, and then SignalChange is called
    // once per slot. Unlike FormActivate, this drops all earlier selections.
    for (QComboBox *box : Signal)
        box->blockSignals(true);
    VarDrive_FillSignalCombos(boxes, TREND_SLOTS - 1, true);
    for (QComboBox *box : Signal) {
        box->setCurrentIndex(0);
        box->blockSignals(false);
    }
    for (int n = 1; n <= TREND_SLOTS; ++n)
        SignalChange(n);
}

void TTrender::SpecialScalingChanged()
{
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const auto k = static_cast<std::size_t>(n - 1);
        // The opposite direction to the connections made in connectHandlers: here the arrays are
        // the source. The blockers keep the widgets from writing back into them while they are
        // being filled.
        const QSignalBlocker b1(CB[k]);
        const QSignalBlocker b2(SIGUNIT[k]);
        CB[k]->setChecked(TrendOscaleActive[k + 1]);
        SIGUNIT[k]->setText(TrendOscaleUnit[k + 1]);
    }
}

void TTrender::LoopEnded()
{
    OSC1->ResetUpdate();
    // What the loop's last steps changed is shown now.
    m_screenTimer->stop();
    refreshScreen();
    // The loop is still on the call stack here. The queued call runs CloseBClick from the event
    // loop after it has returned, so the window does not close underneath it.
    if (m_closePending)
        QMetaObject::invokeMethod(this, [this] { CloseBClick(); }, Qt::QueuedConnection);
}

// ==== Commands of the acquisition, recording and reader units ======================================

void TTrender::StartBClick()
{
    Oscil_StartTrend();
}

void TTrender::DigitalOperator1Click()
{
    Oscil_KeypadRequest();
}

void TTrender::RecordingClick()
{
    Oscil_RecordingClick();
}

void TTrender::Turn_record_off()
{
    Oscil_TurnRecordOff();
}

void TTrender::SaveRecordClick()
{
    Oscil_SaveRecordClick();
}

void TTrender::btnLongTermFileClick()
{
    const QString base = Oscil_ChooseLongTermBaseName();
    // An empty name means that none was chosen; the present base name then stays in force.
    if (!base.isEmpty())
        LongTermFileLabel->setText(base);
}

void TTrender::PlotSample(int slot, Currency value, Currency maximum, Currency minimum)
{
    Oscil_PlotValue(1, slot, value, maximum, minimum);
}

void TTrender::SetupSlot(int slot, bool checkTheBox)
{
    Oscil_SetupSignalChannel(slot, checkTheBox);
}

bool TTrender::CheckTrendFile(const QString &fileName, int &rows)
{
    return Oscil_CheckTrendFile(fileName, 0, rows);
}

bool TTrender::CheckTrendFileDrive(bool showMessages)
{
    return Oscil_CheckTrendFileDrive(showMessages);
}

void TTrender::LoadTrendRowsIntoChart(const QString &fileName)
{
    Oscil_LoadTrendFile(fileName);
}

void TTrender::ShowLoadProgress()
{
    Oscil_ShowLoadProgress();
}

void TTrender::HideLoadProgress()
{
    Oscil_HideLoadProgress();
}

void TTrender::CloseRecordingFile()
{
    Oscil_CloseRecordingFile();
}

void TTrender::AskSaveRecordingOnClose()
{
    Oscil_AskSaveRecordingOnClose();
}

void TTrender::FindLastRecording()
{
    Oscil_FindLastRecording();
}

// ==== Commands of the export, report and dialog units ================================================

void TTrender::CustRateClick()
{
    // The function is told whether "Custom" (index 5) is the selected rate.
    Oscil_CustomRateClick(SampleBox->currentIndex() == 5);
}

void TTrender::CSVClick()
{
    Oscil_CSVClick();
}

void TTrender::PreviewClick()
{
    TrendReport_Preview(this);
}

void TTrender::Print1Click()
{
    TrendReport_Print(this);
}

void TTrender::ExportClick(int format)
{
    // Also catches the index that buildExportPage passes when a format is not in the table, which
    // equals the table's size.
    if (format >= 0 && format < static_cast<int>(std::size(ReportFormats)))
        TrendReport_Export(ReportFormats[format], this);
}

void TTrender::CreateMailClick()
{
    // Creating the mail can take a while and may let events through. With the button off, a second
    // click cannot start another mail in the meantime.
    CreateMail->setEnabled(false);
    TrendReport_Mail();
    CreateMail->setEnabled(true);
}

void TTrender::Comments1Click()
{
    // Does nothing as long as no function has been installed; defaultHooks leaves this one empty.
    if (Trender_Hooks().ShowTrendInformation)
        Trender_Hooks().ShowTrendInformation();
}

QImage TTrender::ChartPicture(const QSize &size) const
{
    return OSC1->RenderImage(size.width(), size.height());
}

bool TTrender::ChartInCursorMode() const
{
    return OSC1->Mode() == TTrendChart::TMode::Cursor;
}

QColor TTrender::SignalColor(int slot) const
{
    if (slot < 1 || slot > TREND_SLOTS)
        return {};
    // The marker's palette serves as the store for the slot's colour, as SigColorxMouseDown and
    // ReadSettings set it along with both chart channels. A slot out of range gives an invalid
    // colour.
    return SIGCOLOR[static_cast<std::size_t>(slot - 1)]->palette().color(QPalette::Window);
}

QString TTrender::ValueLabel(int slot) const
{
    if (slot < 1 || slot > TREND_SLOTS)
        return {};
    QLabel *label = SC[static_cast<std::size_t>(slot - 1)];
    // A text still waiting for its refresh is newer than what the label shows, so it has priority.
    // SetValueLabelStale depends on this to mark the latest value.
    return m_pendingReadouts.value(label, label->text());
}

void TTrender::SetMailStatus(const QString &text)
{
    MAILSTAT->setText(text);
    // setText only schedules a repaint. The status is painted at once so that it is visible even
    // while the mail is being made and the event loop does not run.
    MAILSTAT->repaint();
}

// ==== Automatic start and stop of long-term trending =================================================

namespace {

bool holdsDate(const QDateTimeEdit *edit)
{
    return edit->dateTime() != edit->minimumDateTime();
}

void clearDate(QDateTimeEdit *edit)
{
    // Start and stop correct each other through their change handlers. The blocker here and in
    // setDate keeps a correction made by code from setting off the other handler; where its effect
    // is wanted, it is called by name.
    const QSignalBlocker blocker(edit);
    edit->setDateTime(edit->minimumDateTime());
}

void setDate(QDateTimeEdit *edit, const QDateTime &value)
{
    const QSignalBlocker blocker(edit);
    edit->setDateTime(value);
}

} // namespace

void TTrender::optLongTermStatStop_DisaClick()
{
    clearDate(cdeLongTermStat);
    clearDate(cdeLongTermStop);
}

void TTrender::optLongTermStatStop_StatClick()
{
    // A start time is proposed only when both fields are empty, so a switch between the two
    // automatic modes keeps the times already entered. setDate reports nothing, so the handler is
    // called directly; it sets the stop a minute later, for example 10:00:00 and 10:01:00.
    if (!holdsDate(cdeLongTermStat) && !holdsDate(cdeLongTermStop)) {
        setDate(cdeLongTermStat, Oscil_QDateTime(Oscil_Now()));
        cdeLongTermStatPropertiesEditValueChanged();
    }
}

void TTrender::cdeLongTermStatPropertiesEditValueChanged()
{
    // The two times form a pair with the stop not before the start. Clearing the start clears the
    // stop too. A stop that is missing or earlier moves to one minute after the start: with a
    // start of 10:00 and a stop of 09:30, the stop becomes 10:01. Equal times are left as they
    // are.
    if (!holdsDate(cdeLongTermStat)) {
        clearDate(cdeLongTermStop);
        return;
    }
    if (!holdsDate(cdeLongTermStop) || cdeLongTermStop->dateTime() < cdeLongTermStat->dateTime())
        setDate(cdeLongTermStop, cdeLongTermStat->dateTime().addSecs(60));
}

void TTrender::cdeLongTermStopPropertiesEditValueChanged()
{
    if (!holdsDate(cdeLongTermStop)) {
        clearDate(cdeLongTermStat);
        return;
    }
    // If the stop is set before the start, the stop itself is corrected and not the start, again
    // to one minute after it. A stop entered while the start is empty stays on its own, as there
    // is nothing to compare it with.
    if (holdsDate(cdeLongTermStat) && cdeLongTermStop->dateTime() < cdeLongTermStat->dateTime())
        setDate(cdeLongTermStop, cdeLongTermStat->dateTime().addSecs(60));
}
