/*
 * Builds the keypad dialog and carries its input and display to and from the Keypad_ functions,
 * which work on the global KeypadState and on m_face, a plain copy of what the widgets hold. One
 * cycle of Timer1 reads the widgets into that copy (ReadFace), lets Keypad_TimerTick work on it
 * and shows the outcome (ApplyFace); the next cycle is started after that. Showing the window
 * resets the copy and, outside offline window mode, starts the cycle; closing sets Abort, stops
 * the timer and reports the keypad closed to the turn-taking. Other code reaches the window
 * through callbacks which the constructor registers and the destructor clears.
 */
#include "panels/keypad.h"

#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/edit/keluihelper.h"
#include "model/edit/modelwidgets.h"
#include "model/kelshared.h"
#include "panels/nodelist.h"
#include "panels/panelhooks.h"
#include "panels/turntaking.h"
#include "platform/fatal.h"
#include "platform/prompt.h"
#include "platform/widgets/elidedlabel.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/screenrate.h"
#include "platform/widgets/sevenseg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TiLed *Keypad_MakeLed(QWidget *parent, const QColor &color, const char *name)
{
    return TiLed::Make(parent, color, QString::fromLatin1(name), 16);
}

// Measures the caption in bold because the style sheet of makeKey draws it bold, which key->font()
// need not tell. A caption 60 pixels wide gives 60 + 14 = 74 and a key of that width; one of 40
// gives 54 and falls back to the minimum of 64. The text must be set before the call, since the
// size is fixed here.
void Keypad_SizeKey(QPushButton *key, int height)
{
    QFont bold = key->font();
    bold.setBold(true);
    // The caption, its border (2 pixels each side) and a margin of 5 each side.
    const int caption = QFontMetrics(bold).horizontalAdvance(key->text()) + 2 * (2 + 5);
    key->setFixedSize(std::max(64, caption), height);
}

namespace {

QPushButton *makeKey(QWidget *parent, const QString &caption, const char *name)
{
    auto *key = new QPushButton(caption, parent);
    key->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so without this Enter in the reference entry
    // could also click a key such as RUN.
    key->setAutoDefault(false);
    key->setStyleSheet(QStringLiteral("QPushButton { background: #3a3f47; color: white; border: 2px solid #15181c;"
                                      " border-radius: 6px; font-weight: bold; }"
                                      "QPushButton:pressed { background: #23272d; }"
                                      "QPushButton:disabled { color: #7a7f87; }"));
    Keypad_SizeKey(key, 40);
    return key;
}

QLabel *panelLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #d8dde3;"));
    return label;
}

// The signal each monitor line starts with, in the order of Monitor. The values are positions in
// DependencyIndexToItem, not items: FillMonitorLists looks the item up there first.
const int MonitorRoles[5] = {deiFrequencyReference, PidOut_Addr, deiOutputVoltage, deiDcBusVoltage, deiOutputCurrent};

} // namespace

TOperatorPanel::TOperatorPanel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OperatorPanel"));
    Fatal_InstallExceptionEnding(TExceptionEnding::Spaced);
    // The exchange timer changes the display every few milliseconds; it is shown at screen rate.
    ScreenRate_Pace(this);
    setWindowTitle(QStringLiteral("Keypad"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    // Single shot, because an exchange may last longer than the 10 ms: Timer1Timer starts the next
    // one when the current one has returned, so ticks do not pile up.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    CommLostTimer = new QTimer(this);
    CommLostTimer->setInterval(500);
    connect(CommLostTimer, &QTimer::timeout, this, [this] { CommLostTimerTimer(); });
    // Tries again every 10 ms for as long as Keypad_ClearResetOnClose reports that the reset is
    // still to be cleared. FormCloseQuery starts it, and a keypad that is open again ends the
    // chain.
    m_resetClearTimer = new QTimer(this);
    m_resetClearTimer->setInterval(10);
    m_resetClearTimer->setSingleShot(true);
    connect(m_resetClearTimer, &QTimer::timeout, this, [this] {
        // Open again, the keypad's own exchange sends it.
        if (!KeypadOpen && Keypad_ClearResetOnClose(KeypadState))
            m_resetClearTimer->start();
    });
    BuildLayout();

    // Start values of the keypad.
    KeypadState.StopSent = false;
    // FillMonitorLists does nothing when this equals ControlMode, so the start value has to differ
    // from the current mode for the first fill to take place.
    KeypadState.ListsControlMode = 9;
    KeypadState.NodeIndex = 0;
    KeypadState.MonitorSlot = 0;
    // Lets the key functions enable or disable a button at once, without waiting for ApplyFace. A
    // key other than Stop, Run or Reset ends up at REV1, so a new TKeypadKey value needs a branch
    // of its own here.
    m_face.KeyEnabled = [this](TKeypadKey key, bool enabled) {
        QPushButton *b = key == TKeypadKey::Stop ? STOP1
                         : key == TKeypadKey::Run ? RUN1
                         : key == TKeypadKey::Reset ? RESET1
                                                    : REV1;
        b->setEnabled(enabled);
    };

    // These callbacks capture this, so they may be called only while the dialog exists; the
    // destructor takes them all back.
    TKeypadHooks &hooks = Keypad_Hooks();
    hooks.ShowModeless = [this] { ShowModeless(); };
    hooks.BringToFront = [this] {
        raise();
        activateWindow();
    };
    hooks.StopTimer = [this] { Timer1->stop(); };
    hooks.Close = [this] { close(); };
}

TOperatorPanel::~TOperatorPanel()
{
    // Emptying the whole set leaves no callback that points to the destroyed dialog.
    Keypad_Hooks() = {};
    KeypadOpen = false;
}

namespace {

// What shows only at times (a fault, the lost link) keeps its room while
// hidden: the keypad never grows as it shows, so a keypad that opened within
// the screen stays there, and nothing else moves.
void keepRoomWhenHidden(QWidget *widget)
{
    // A hidden widget normally gives up its place in the layout; with this flag the layout goes on
    // reserving it.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

// Creates the widgets and connects their signals. It runs once, from the constructor, and has to
// come before anything that calls ReadFace or ApplyFace, since both use the widgets without
// testing the pointers.
void TOperatorPanel::BuildLayout()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);

    auto *bar = new QToolBar(this);
    NODE1 = new QComboBox(bar);
    NODE1->setObjectName(QStringLiteral("NODE1"));
    NODE1->setMinimumWidth(100);
    NODE1->installEventFilter(this);
    // activated comes from a choice by the user, not from setCurrentIndex, so filling the list in
    // code does not switch to another drive.
    connect(NODE1, &QComboBox::activated, this, [this] { NODE1Change(); });
    bar->addWidget(NODE1);
    const auto tool = [this, bar](const QString &caption, const char *name, auto handler) {
        auto *b = new QToolButton(bar);
        b->setText(caption);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QToolButton::clicked, this, handler);
        bar->addWidget(b);
        return b;
    };
    ScanNetw = tool(QStringLiteral("Scan Network"), "ScanNetw", [this] { ScanNetwClick(); });
    ShowNw = tool(QStringLiteral("Network Tree"), "ShowNw", [this] { SHOWNWClick(); });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" Control: "), bar));
    On1 = tool(QStringLiteral("ON"), "On1", [this] { On1Click(); });
    Off1 = tool(QStringLiteral("OFF"), "Off1", [this] { Off1Click(); });
    bar->addSeparator();
    ExitB = tool(QStringLiteral("Exit"), "Exit", [this] { ExitClick(); });
    HelpB = tool(QStringLiteral("Help"), "Help", [this] { HelpClick(); });
    top->addWidget(bar);

    auto *body = new QHBoxLayout;
    top->addLayout(body, 1);

    // ---- The operator panel
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("KeypadPicture"));
    panel->setStyleSheet(QStringLiteral("#KeypadPicture { background: #2b2f36; border: 3px solid #101215;"
                                        " border-radius: 12px; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 14, 14, 14);

    auto *brand = panelLabel(panel, QStringLiteral("QD70"));
    QFont brandFont = brand->font();
    brandFont.setBold(true);
    brandFont.setPointSize(brandFont.pointSize() + 4);
    brand->setFont(brandFont);
    panelLayout->addWidget(brand, 0, Qt::AlignLeft);

    Display1 = new TiSevenSegment(panel);
    Display1->setObjectName(QStringLiteral("Display1"));
    Display1->Model().SetDigitCount(5);
    Display1->Model().SetShowSign(false);
    Display1->SetOnColor(QColor(255, 60, 40));
    Display1->SetOffColor(QColor(34, 6, 5));
    Display1->setMinimumSize(220, 70);
    panelLayout->addWidget(Display1);

    auto *leds = new QGridLayout;
    RUNLED = Keypad_MakeLed(panel, Qt::green, "RUNLED");
    FAULTLED = Keypad_MakeLed(panel, Qt::red, "FAULTLED");
    FWDLED = Keypad_MakeLed(panel, Qt::green, "FWDLED");
    REVLED = Keypad_MakeLed(panel, Qt::green, "REVLED");
    CSEQ = Keypad_MakeLed(panel, QColor(255, 170, 0), "CSEQ");
    CREF = Keypad_MakeLed(panel, QColor(255, 170, 0), "CREF");
    const std::pair<TiLed *, QString> ledCaptions[] = {
        {RUNLED, QStringLiteral("RUN")},   {FAULTLED, QStringLiteral("FAULT")},
        {FWDLED, QStringLiteral("FWD")},   {REVLED, QStringLiteral("REV")},
        {CSEQ, QStringLiteral("Com.Seq (00-02)")}, {CREF, QStringLiteral("Com.Ref (00-05)")},
    };
    // Two lamps to a row, each followed by its caption, which makes four columns. REV is i = 3:
    // row 3 / 2 = 1, lamp in column 1 * 2 = 2, caption in column 3.
    for (int i = 0; i < 6; ++i) {
        leds->addWidget(ledCaptions[i].first, i / 2, (i % 2) * 2);
        leds->addWidget(panelLabel(panel, ledCaptions[i].second), i / 2, (i % 2) * 2 + 1);
    }
    panelLayout->addLayout(leds);

    auto *keys = new QGridLayout;
    RUN1 = makeKey(panel, QStringLiteral("RUN"), "RUN1");
    STOP1 = makeKey(panel, QStringLiteral("STOP"), "STOP1");
    RESET1 = makeKey(panel, QStringLiteral("RESET"), "RESET1");
    REV1 = makeKey(panel, QStringLiteral("FWD/REV"), "REV1");
    UPKEY1 = makeKey(panel, QString(QChar(0x25B2)), "UPKEY1");
    DOWNKEY1 = makeKey(panel, QString(QChar(0x25BC)), "DOWNKEY1");
    // The appended rule wins over the earlier plain QPushButton rule for the background alone. The
    // pressed and disabled rules are more specific and stay in force, so the key still darkens
    // when it is held down.
    RUN1->setStyleSheet(RUN1->styleSheet() + QStringLiteral("QPushButton { background: #2f7d32; }"));
    STOP1->setStyleSheet(STOP1->styleSheet() + QStringLiteral("QPushButton { background: #b3261e; }"));
    keys->addWidget(UPKEY1, 0, 0);
    keys->addWidget(RESET1, 0, 1);
    keys->addWidget(DOWNKEY1, 1, 0);
    keys->addWidget(REV1, 1, 1);
    keys->addWidget(RUN1, 2, 0);
    keys->addWidget(STOP1, 2, 1);
    panelLayout->addLayout(keys);
    connect(RUN1, &QPushButton::clicked, this, [this] { RunClick(); });
    connect(STOP1, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(RESET1, &QPushButton::clicked, this, [this] { RESET1Click(); });
    // Acts as the button goes down, unlike the other keys, which act on the completed click.
    connect(REV1, &QPushButton::pressed, this, [this] { REV1MouseDown(); });
    connect(UPKEY1, &QPushButton::clicked, this, [this] { UPKEY1Click(); });
    connect(DOWNKEY1, &QPushButton::clicked, this, [this] { DOWNKEY1Click(); });

    COMMLOSTLABEL = new QLabel(KeypadCommLostText, panel);
    COMMLOSTLABEL->setObjectName(QStringLiteral("COMMLOSTLABEL"));
    COMMLOSTLABEL->setStyleSheet(QStringLiteral("color: #ff5040; font-weight: bold;"));
    COMMLOSTLABEL->setAlignment(Qt::AlignCenter);
    keepRoomWhenHidden(COMMLOSTLABEL);
    COMMLOSTLABEL->hide();
    panelLayout->addWidget(COMMLOSTLABEL);
    panelLayout->addStretch();
    body->addWidget(panel);

    // ---- Reference, monitor lines and fault
    auto *side = new QVBoxLayout;
    auto *refBox = new QGroupBox(QStringLiteral("Frequency Reference"), this);
    auto *refLayout = new QGridLayout(refBox);
    REF1 = new QLineEdit(QStringLiteral("0.00"), refBox);
    REF1->setObjectName(QStringLiteral("REF1"));
    REF1->setAlignment(Qt::AlignRight);
    REF1->setMaximumWidth(100);
    REF1->installEventFilter(this);
    connect(REF1, &QLineEdit::editingFinished, this, [this] { REF1Exit(); });
    refLayout->addWidget(REF1, 0, 0);
    REFEXT = new QLabel(QStringLiteral("Hz"), refBox);
    REFEXT->setObjectName(QStringLiteral("REFEXT"));
    refLayout->addWidget(REFEXT, 0, 1);
    FKNOB = new TiKnob(refBox);
    FKNOB->setObjectName(QStringLiteral("FKNOB"));
    FKNOB->SetRange(0, 100);
    FKNOB->SetStep(1);
    FKNOB->setMinimumSize(110, 110);
    refLayout->addWidget(FKNOB, 0, 2, 2, 1);
    refLayout->addWidget(new QLabel(QStringLiteral("% of the maximum frequency"), refBox), 1, 0, 1, 2);
    // Turning the knob only rewrites the reference text; the Released handler below passes the new
    // position on. m_settingKnob keeps out the moves SetKnob makes, which would otherwise
    // overwrite the reference text with one worked out from the knob.
    connect(FKNOB, &TiKnob::PositionChanged, this, [this](double position) {
        if (!m_settingKnob)
            showReference(Keypad_ReferenceOfKnob(position, KeypadState.MaxFrequency));
    });
    // While this flag is set ApplyFace leaves the knob alone, so an exchange that ends during a
    // drag does not pull it back.
    connect(FKNOB, &TiKnob::Pressed, this, [] { KeypadState.KnobDragged = true; });
    // The copy is read first so that Keypad_KnobReleased works on the current entry and position,
    // and applied afterwards so that what it changed shows without waiting for a tick.
    connect(FKNOB, &TiKnob::Released, this, [this] {
        ReadFace();
        m_face.KnobPosition = FKNOB->Position();
        Keypad_KnobReleased(KeypadState, m_face, Offline());
        ApplyFace();
    });
    side->addWidget(refBox);

    auto *monitorBox = new QGroupBox(QStringLiteral("Monitor"), this);
    auto *monitorLayout = new QGridLayout(monitorBox);
    // The object names count differently: the lists from 1 and the value labels from 0, so the
    // first row is Monitor1 beside SIG0.
    for (int i = 0; i < 5; ++i) {
        Monitor[std::size_t(i)] = new QComboBox(monitorBox);
        Monitor[std::size_t(i)]->setObjectName(QStringLiteral("Monitor%1").arg(i + 1));
        Monitor[std::size_t(i)]->setMinimumWidth(170);
        monitorLayout->addWidget(Monitor[std::size_t(i)], i, 0);
        SIG[std::size_t(i)] = new QLabel(monitorBox);
        SIG[std::size_t(i)]->setObjectName(QStringLiteral("SIG%1").arg(i));
        SIG[std::size_t(i)]->setMinimumWidth(110);
        SIG[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SIG[std::size_t(i)]->setFrameShape(QFrame::Panel);
        SIG[std::size_t(i)]->setFrameShadow(QFrame::Sunken);
        ScreenRate_FixSize(SIG[std::size_t(i)], {QStringLiteral("-65535.00 kWh")});
        monitorLayout->addWidget(SIG[std::size_t(i)], i, 1);
    }
    side->addWidget(monitorBox);

    FAULTDISPLAY = new QGroupBox(QStringLiteral("Fault"), this);
    FAULTDISPLAY->setObjectName(QStringLiteral("FAULTDISPLAY"));
    auto *faultLayout = new QGridLayout(FAULTDISPLAY);
    // The fault's texts come from the drive's tables (a definition file's
    // among them): a longer one is shortened, whole in the tool tip, and
    // never widens the keypad.
    FLT0L = new TElidedLabel(QString(), FAULTDISPLAY);
    FLT0L->setObjectName(QStringLiteral("FLT0L"));
    QFont bold = FLT0L->font();
    bold.setBold(true);
    FLT0L->setFont(bold);
    faultLayout->addWidget(FLT0L, 0, 0, 1, 2);
    faultLayout->addWidget(new QLabel(QStringLiteral("Active Fault:"), FAULTDISPLAY), 1, 0);
    FLT0F = new TElidedLabel(QStringLiteral("-"), FAULTDISPLAY);
    FLT0F->setObjectName(QStringLiteral("FLT0F"));
    faultLayout->addWidget(FLT0F, 1, 1);
    faultLayout->setColumnStretch(1, 1);
    keepRoomWhenHidden(FAULTDISPLAY);
    FAULTDISPLAY->hide();
    side->addWidget(FAULTDISPLAY);
    side->addStretch();
    body->addLayout(side, 1);
}

// ---- Monitor lists --------------------------------------------------------------------------

int TOperatorPanel::GetNum(int signalIndex) const
{
    // signalIndex counts from 1 to 5 while the array starts at 0. The result is the number stored
    // as the entry's data, not its position in the list; -1 stands for an index out of range or a
    // list without a current entry.
    if (signalIndex < 1 || signalIndex > 5)
        return -1;
    const QComboBox *box = Monitor[std::size_t(signalIndex - 1)];
    if (box->currentIndex() < 0)
        return -1;
    return box->currentData().toInt();
}

bool TOperatorPanel::SignalIsSelected(int signalIndex) const
{
    // Entry 0 counts as no selection, as does an empty list with its index of -1. The range test
    // comes first, so the array is not read out of bounds.
    return signalIndex >= 1 && signalIndex <= 5 && Monitor[std::size_t(signalIndex - 1)]->currentIndex() > 0;
}

void TOperatorPanel::FillMonitorLists()
{
    // The choice of signals goes with the control mode, so lists already filled for this mode are
    // kept, along with what the user selected in them.
    if (ControlMode == KeypadState.ListsControlMode)
        return;
    QList<QComboBox *> boxes(Monitor.begin(), Monitor.end());
    KeypadState.MonitorCount = VarDrive_FillSignalCombos(boxes, 4, false);
    // Returns before ListsControlMode is updated, so the next opening tries to fill the lists
    // again instead of taking them as done.
    if (KeypadState.MonitorCount <= 0) {
        for (QComboBox *box : Monitor)
            box->setEnabled(false);
        return;
    }
    for (int i = 0; i < 5; ++i) {
        const int item = DependencyIndexToItem[std::size_t(MonitorRoles[i])];
        // findData gives -1 for a signal the list does not have, and that becomes entry 0, no
        // selection. A signal found at entry 7 is selected as 7.
        const int entry = Monitor[std::size_t(i)]->findData(item);
        Monitor[std::size_t(i)]->setCurrentIndex(entry > 0 ? entry : 0);
    }
    KeypadState.ListsControlMode = ControlMode;
}

// ---- Showing and closing --------------------------------------------------------------------

bool TOperatorPanel::Offline() const
{
    return OfflineWindowMode || !Online;
}

void TOperatorPanel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // they must not reset a running session.
    if (!event->spontaneous())
        FormShow();
}

void TOperatorPanel::ShowModeless()
{
    // Beside a modal window the keypad must stay usable: it becomes a window
    // of that modal one, which modality does not block.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != this && parentWidget() != modal) {
        // setParent hides the window even if it was visible, so the show() below is needed in this
        // case too.
        setParent(modal, Qt::Dialog);
    }
    setModal(false);
    show();
    raise();
    activateWindow();
}

void TOperatorPanel::FormShow()
{
    TKeypadState &s = KeypadState;
    CommLostTimer->stop();
    COMMLOSTLABEL->hide();
    {
        const QSignalBlocker quiet(NODE1);
        NODE1->clear();
        NODE1->addItem(NoNetworkEntry);
    }
    // Nothing of the last session is sent or shown: its lamps and monitor
    // lines were that drive's state then, not now.
    Keypad_Opened(s, m_face);
    ApplyFace();

    // What follows is done once for each opening; a further show of an open keypad skips it.
    // KeypadOpen is set before the wait, the question and the scan, so a show that arrives during
    // one of them does not start a second session.
    if (!KeypadOpen) {
        KeypadOpen = true;
        // Gets the address of Abort, the flag FormCloseQuery sets, rather than its present value.
        TurnTaking_WaitForKeypadTurn(&s.Abort);
        setWindowTitle(Online ? QStringLiteral("QD70 Keypad : ONLINE") : QStringLiteral("QD70 Keypad : OFFLINE"));
        if (SerialSetup_IsMultiDrop()) {
            ScanNetw->setEnabled(true);
            ShowNw->setEnabled(true);
            NODE1->setEnabled(true);
            if (!NetworkScanned && !Offline()
                && Prompt_Ask(TPromptKind::Confirmation,
                              QStringLiteral("Network has not been scanned!, would you like to scan it now ?"),
                              TPromptButtons::YesNo)
                       == TPromptAnswer::Yes)
                Panels_ScanNetwork();
            // Tested again instead of using an else, because the scan just above may have been the
            // one that set it.
            if (NetworkScanned)
                RebuildNodeList();
            const QSignalBlocker quiet(NODE1);
            NODE1->setCurrentIndex(s.NodeIndex);
        } else {
            NODE1->setEnabled(false);
            ScanNetw->setEnabled(false);
            ShowNw->setEnabled(false);
        }
        REFEXT->setText(QStringLiteral("Hz"));
        Display1->SetPrecision(0);
        Display1->SetNoValue(); // until the drive's value is read
        for (QComboBox *box : Monitor)
            box->setEnabled(false);
        // With KeypadOpen false again nothing starts Timer1, since the other places that start it
        // test the flag first. It also makes the next show run the whole opening again.
        if (OfflineWindowMode) {
            KeypadOpen = false;
            for (QComboBox *box : Monitor)
                box->setEnabled(true);
            On1->setEnabled(false);
            Off1->setEnabled(false);
        } else {
            Display1->SetPrecision(1);
            for (QWidget *w : {static_cast<QWidget *>(REV1), static_cast<QWidget *>(REF1),
                               static_cast<QWidget *>(STOP1), static_cast<QWidget *>(RUN1),
                               static_cast<QWidget *>(RESET1), static_cast<QWidget *>(On1),
                               static_cast<QWidget *>(Off1)})
                w->setEnabled(true);
            for (QComboBox *box : Monitor)
                box->setEnabled(true);
            Timer1->start();
        }
        // Timer1 may already be started here, but its timeout is delivered from the event loop, so
        // the first ReadFace finds the lists filled.
        FillMonitorLists();
    }
    // Each showing begins with the reference text that belongs to a knob position of 0 percent.
    showReference(Keypad_ReferenceOfKnob(0, s.MaxFrequency));
}

// Fills the list from the scanned network and selects the entry of the current DriveAddress, so
// the drive stays the same. NodeIndex is set along with the list because FormShow selects by it
// afterwards.
void TOperatorPanel::RebuildNodeList()
{
    const QStringList entries = Panels_NodeEntries();
    const QSignalBlocker quiet(NODE1);
    NODE1->clear();
    if (entries.isEmpty())
        NODE1->addItem(NoNetworkEntry);
    else
        NODE1->addItems(entries);
    KeypadState.NodeIndex = Panels_NodeIndexOf(entries, DriveAddress);
    NODE1->setCurrentIndex(KeypadState.NodeIndex);
}

void TOperatorPanel::FormCloseQuery()
{
    // Set before anything else, so that code which checks the flag while waiting learns of the
    // close; then the timer is stopped, and after that the turn-taking is told.
    KeypadState.Abort = true;
    Timer1->stop();
    TurnTaking_KeypadClosed();
    // A fault reset still to be cleared is cleared before the keypad goes,
    // or, when the close came while a request waited for its reply, as soon
    // as that request has ended (a RESET that went out leaves one due).
    if (Keypad_ClearResetOnClose(KeypadState))
        m_resetClearTimer->start();
    // Shown beside a modal window it became that window's; once closed it is
    // a window of its own again.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() && parentWidget())
            setParent(nullptr, Qt::Dialog);
    });
}

// QDialog::closeEvent rejects a dialog that is still visible, so closing by the window frame or by
// close() passes through reject() as well and runs FormCloseQuery twice. Each step in there must
// therefore stand being repeated.
void TOperatorPanel::closeEvent(QCloseEvent *event)
{
    FormCloseQuery();
    Timer1->stop();
    BusToken = 1;
    QDialog::closeEvent(event);
}

// Escape ends the dialog here without a close event, so the same ending steps are needed in this
// place too.
void TOperatorPanel::reject()
{
    FormCloseQuery();
    BusToken = 1;
    QDialog::reject();
}

// ---- The exchange -----------------------------------------------------------------------------

void TOperatorPanel::ReadFace()
{
    // Takes the widgets' state into m_face for the Keypad_ functions. The reference text is also
    // remembered as it was handed over, since that is how ApplyFace tells whether one of them
    // replaced it.
    m_face.ReferenceText = REF1->text();
    m_referenceHanded = m_face.ReferenceText;
    m_face.KnobPosition = FKNOB->Position();
    // Signals count from 1 and their places in the copy from 0. A line without a selection is
    // handed over as 0, not as the -1 that GetNum would give.
    for (int i = 1; i <= 5; ++i)
        m_face.MonitorItems[std::size_t(i - 1)] = SignalIsSelected(i) ? GetNum(i) : 0;
}

void TOperatorPanel::SetKnob(double position)
{
    // The flag covers just the call, during which PositionChanged may be emitted; the handler then
    // leaves the reference text as it is.
    m_settingKnob = true;
    FKNOB->SetPosition(position);
    m_settingKnob = false;
}

void TOperatorPanel::ApplyFace()
{
    // Shows m_face in the widgets. A caller that lets a Keypad_ function change the reference text
    // must have called ReadFace before that, or the comparison with m_referenceHanded below would
    // use an older text.
    const TKeypadFace &f = m_face;
    // Started only when it is not running yet: start() on a running timer begins its 500 ms anew,
    // and with an exchange every few milliseconds the label would never get to blink.
    if (f.CommLost && !CommLostTimer->isActive())
        CommLostTimer->start();
    if (!f.CommLost && CommLostTimer->isActive()) {
        CommLostTimer->stop();
        COMMLOSTLABEL->hide();
    }
    RUNLED->SetActive(f.RunLed);
    FAULTLED->SetActive(f.FaultLed);
    FWDLED->SetActive(f.FwdLed);
    REVLED->SetActive(f.RevLed);
    CSEQ->SetActive(f.SerialSequence);
    CREF->SetActive(f.SerialReference);
    // Offline, the enabled states FormShow has set stay as they are.
    if (!Offline()) {
        REF1->setEnabled(f.ReferenceEnabled);
        FKNOB->setEnabled(f.ReferenceEnabled);
        On1->setEnabled(f.OnEnabled);
        Off1->setEnabled(f.OffEnabled);
    }
    FAULTDISPLAY->setVisible(f.FaultDisplayVisible);
    FLT0L->setText(f.FaultLabel);
    FLT0F->setText(f.FaultText);
    // What the user is typing stays, unless the exchange put a reference of
    // its own there: the value it sent (clamped to the signal's range) or the
    // drive's; then the entry shows that, focus or not.
    const bool referenceSet = f.ReferenceText != m_referenceHanded;
    if ((referenceSet || !REF1->hasFocus()) && REF1->text() != f.ReferenceText)
        showReference(f.ReferenceText);
    if (FKNOB->Position() != f.KnobPosition && !KeypadState.KnobDragged)
        SetKnob(f.KnobPosition);
    REFEXT->setText(f.ReferenceUnit);
    for (std::size_t i = 0; i < 5; ++i)
        SIG[i]->setText(f.MonitorLines[i]);
    // An unknown value blanks the display instead of leaving the last number there as if it were
    // current.
    if (f.DisplayKnown) {
        Display1->SetPrecision(f.DisplayPrecision);
        Display1->SetRealValue(f.DisplayValue);
    } else {
        Display1->SetNoValue();
    }
}

void TOperatorPanel::Timer1Timer()
{
    Timer1->stop();
    ReadFace();
    const bool again = Keypad_TimerTick(KeypadState, m_face);
    ApplyFace();
    // KeypadOpen is tested after the tick because the keypad can be closed while an exchange is
    // waiting. When Keypad_TimerTick returns false the cycle ends until something else starts
    // Timer1.
    if (again && KeypadOpen)
        Timer1->start();
}

void TOperatorPanel::CommLostTimerTimer()
{
    // Each timeout flips the label, so one blink takes two of them, a second in all.
    COMMLOSTLABEL->setVisible(!COMMLOSTLABEL->isVisible());
}

// ---- Keys -----------------------------------------------------------------------------------------

void TOperatorPanel::RunClick()
{
    // This key and the next three change just the state and the copy, besides what the KeyEnabled
    // callback does to the buttons. Lamps and texts follow with the next ApplyFace, normally that
    // of the running cycle.
    Keypad_RunKey(KeypadState, m_face, Offline());
}

void TOperatorPanel::StopClick()
{
    Keypad_StopKey(KeypadState, m_face, Offline());
}

void TOperatorPanel::RESET1Click()
{
    Keypad_ResetKey(KeypadState, m_face, Offline());
}

void TOperatorPanel::REV1MouseDown()
{
    Keypad_DirectionKey(KeypadState, m_face, Offline());
}

void TOperatorPanel::On1Click()
{
    Keypad_ControlKey(KeypadState, m_face, true);
}

void TOperatorPanel::Off1Click()
{
    Keypad_ControlKey(KeypadState, m_face, false);
}

// The way to put a reference into the entry from code: it keeps m_referenceShown equal to the
// text, which REF1Exit needs as the last valid one. setText does not emit editingFinished, so
// nothing is sent by this.
void TOperatorPanel::showReference(const QString &text)
{
    REF1->setText(text);
    m_referenceShown = text;
}

void TOperatorPanel::REF1Exit()
{
    // A reference that reads as no number, or only as another one, is
    // refused before anything goes out; an empty entry is 0 as before.
    Currency typed = 0;
    // The number in typed is not used further; the call serves as the check, and the reference
    // goes on as text through ReadFace.
    if (!KelUiHelper_ReadTypedNumber(REF1, m_referenceShown, 0, typed))
        return;
    // Read back from the entry after the check, so that m_referenceShown and the copy made by
    // ReadFace hold the same text.
    m_referenceShown = REF1->text();
    ReadFace();
    // Takes whether the drive is online, the reverse of the Offline() passed by the keys. The knob
    // follows the typed reference only when the function reports true.
    if (Keypad_ReferenceEntered(KeypadState, m_face, Online && !OfflineWindowMode))
        SetKnob(m_face.KnobPosition);
}

bool TOperatorPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key before the widget sees it. Other events, and keys not
    // handled here, go on to QDialog.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == REF1) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return false; // ends the entry (editingFinished)
            const auto keeps = [](QChar c) { return Keypad_AcceptsReferenceChar(c); };
            if (KelUiHelper_NumberEditKeyPress(REF1, *key, keeps))
                return true;
        } else if (watched == NODE1 && key->key() == Qt::Key_Backspace) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TOperatorPanel::UPKEY1Click()
{
    // The arrow keys step through the entries of the first monitor list; the next ReadFace hands
    // the new signal to the exchange.
    QComboBox *box = Monitor[0];
    box->setCurrentIndex(Keypad_StepMonitorEntry(box->currentIndex(), box->count(), true));
}

void TOperatorPanel::DOWNKEY1Click()
{
    QComboBox *box = Monitor[0];
    box->setCurrentIndex(Keypad_StepMonitorEntry(box->currentIndex(), box->count(), false));
}

// ---- Nodes -------------------------------------------------------------------------------------------

void TOperatorPanel::NODE1Change()
{
    // Stopped first, so that no tick falls between the change of address and the clearing of the
    // old drive's values.
    Timer1->stop();
    // An address of 0 means that the entry names no drive: DriveAddress then keeps its value,
    // though NodeIndex still follows the list.
    if (const std::uint16_t address = Panels_NodeAddressOfEntry(NODE1->currentText()))
        DriveAddress = address;
    KeypadState.NodeIndex = NODE1->currentIndex();
    // Nothing of the drive left is shown under the new one's name.
    ReadFace();
    Keypad_NodeChanged(KeypadState, m_face);
    ApplyFace();
    if (KeypadOpen)
        Timer1->start();
}

void TOperatorPanel::ScanNetwClick()
{
    // The cycle rests during the scan and is resumed below whether or not the scan found a
    // network.
    Timer1->stop();
    Panels_ScanNetwork();
    if (NetworkScanned) {
        RebuildNodeList();
        NODE1->setEnabled(true);
        // Called directly because RebuildNodeList selects its entry in code, which does not emit
        // activated; without it the old values would stay on the display.
        NODE1Change();
    }
    if (KeypadOpen)
        Timer1->start();
}

void TOperatorPanel::SHOWNWClick()
{
    Panels_ShowNetworkTree();
}

// ---- Closing ------------------------------------------------------------------------------------------

void TOperatorPanel::ExitClick()
{
    // Read first, since Keypad_Exit decides on the current contents of the copy. With an answer
    // other than Close the window stays open and the cycle keeps running.
    ReadFace();
    if (Keypad_Exit(KeypadState, m_face, Online) != TKeypadExit::Close)
        return;
    Timer1->stop();
    close();
}

void TOperatorPanel::HelpClick()
{
    Panels_GetHelp(QStringLiteral("Keypad"));
}
