/*
 * Runs a modal network scan on the thread of the window itself. Showing the window starts a timer,
 * and its first tick walks through the addresses, probes them one by one and handles pending
 * events in between so that Cancel still works. An answer passes from the shared probe results
 * into NetworkScanTable, then through the hooks to the network tree and last to the window's own
 * list. NetworkScanAbort carries the cancel request to the loop and the probe, and BusyCounter
 * stays raised while the window is shown. The hooks must be set beforehand for the tree to be
 * filled; empty ones are skipped.
 */
#include "comm/netscan.h"

#include "comm/netprobe.h"
#include "comm/serialprobes.h"
#include "model/appstate.h"
#include "platform/widgets/sevenseg.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// ---- Texts ------------------------------------------------------------------------------

QString NetScan_NodeLabel(int address)
{
    QString label = QString::number(address);
    // Pads to three digits: 7 gives "007", 42 gives "042" and 254 stays as it is.
    if (address < 10)
        label.prepend(QStringLiteral("00"));
    else if (address < 100)
        label.prepend(QLatin1Char('0'));
    return label;
}

QString NetScan_VersionText(int version)
{
    QString text;
    // Clamped before the cast, so that -1 shows as version 0 and 70000 as 65535 instead of
    // wrapping round.
    Serial_FormatSoftwareVersion(static_cast<std::uint16_t>(std::clamp(version, 0, 0xFFFF)), text);
    return text;
}

QString NetScan_NodeLine(int address, const QString &modelText)
{
    return NetScan_NodeLabel(address) + QStringLiteral(" QD70: ") + modelText;
}

QString NetScan_SoftwareLine(int address, int version)
{
    return NetScan_NodeLabel(address) + QStringLiteral(": Software: ")
        + NetScan_VersionText(version);
}

QStringList NetScan_NodeChildren(int address, int version)
{
    const QString label = NetScan_NodeLabel(address);
    return { label + QStringLiteral(": Parameters"), label + QStringLiteral(": Monitor Panel"),
        label + QStringLiteral(": Trend Recorder"), label + QStringLiteral(": Diagnostics"),
        NetScan_SoftwareLine(address, version) };
}

int NetScan_MaximumNode()
{
    // An option of 0 or less still scans address 1; the upper bound is the highest address
    // Serial_ProbeNetworkNode accepts.
    return std::clamp(Prg_NSC, 1, MAX_INVERTER_NETWORK);
}

void NetScan_ClearTable()
{
    for (STAT_REC &node : NetworkScanTable)
        node = STAT_REC {};
}

// ---- Tree view ------------------------------------------------------------------------------

QTreeWidgetItem *NetworkTree_Reset(QTreeWidget *tree)
{
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, { QString::fromLatin1(NetScan_RootText) });
    root->setData(0, NetworkTree_ImageIndexRole, NetScan_RootImageIndex);
    root->setExpanded(true);
    return root;
}

QTreeWidgetItem *NetworkTree_AddNode(QTreeWidgetItem *root, const QString &nodeLine,
    const QStringList &children, int childImageIndex)
{
    auto *node = new QTreeWidgetItem(root, { nodeLine });
    for (const QString &text : children) {
        auto *child = new QTreeWidgetItem(node, { text });
        child->setData(0, NetworkTree_ImageIndexRole, childImageIndex);
    }
    return node;
}

TNetScanMainWindowHooks &NetScan_MainWindowHooks()
{
    // Built on the first call and shared by all callers, so the order in which source files are
    // initialised does not matter.
    static TNetScanMainWindowHooks hooks;
    return hooks;
}

TNetScanMainWindowHooks NetScan_TreeWidgetHooks(QTreeWidget *tree, QWidget *mainWindow)
{
    // The hooks may outlive both widgets: the guarded pointers turn null when a widget is
    // destroyed, and the calls then do nothing or return null.
    const QPointer<QTreeWidget> view(tree);
    const QPointer<QWidget> window(mainWindow);
    // Looked up anew on every call, because a reset deletes the earlier root item and a stored
    // pointer to it would dangle.
    const auto root = [view]() -> QTreeWidgetItem * {
        return view && view->topLevelItemCount() > 0 ? view->topLevelItem(0) : nullptr;
    };
    TNetScanMainWindowHooks hooks;
    hooks.MainWindow = [window]() -> QWidget * { return window; };
    hooks.ResetNetworkTree = [view](const QString &rootText, int imageIndex) {
        if (!view)
            return;
        QTreeWidgetItem *item = NetworkTree_Reset(view);
        // The reset has put in the default text and image; the caller's values replace them.
        item->setText(0, rootText);
        item->setData(0, NetworkTree_ImageIndexRole, imageIndex);
    };
    hooks.AddNetworkNode = [root](const QString &nodeLine, const QStringList &children) {
        if (QTreeWidgetItem *item = root())
            NetworkTree_AddNode(item, nodeLine, children, -1);
    };
    hooks.ExpandNetworkRoot = [root]() {
        if (QTreeWidgetItem *item = root())
            item->setExpanded(true);
    };
    return hooks;
}

// ---- The window -------------------------------------------------------------------------------

TNetwScan::TNetwScan(QWidget *parent) : QDialog(parent)
{
    // A single border without border icons: the scan ends by itself or by Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Scan Network..."));

    Label2 = new QLabel(QStringLiteral("Node Address:"), this);
    NodeAddressDisplay = new TiSevenSegment(this);
    NodeAddressDisplay->Model().SetDigitCount(3);
    NodeAddressDisplay->Model().SetShowSign(false);
    NodeAddressDisplay->SetOnColor(QColor(0, 255, 0)); // lime
    NodeAddressDisplay->setFixedSize(NodeAddressDisplay->sizeHint());
    Label3 = new QLabel(QStringLiteral("Maximum Node to Scan:"), this);
    LabelMaxNode = new QLabel(this);
    lblFond = new QLabel(QStringLiteral("Nodes Found:"), this);
    lblFond_Valu = new QLabel(QStringLiteral("0"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, NetScan_MaximumNode());
    ProgressBar1->setValue(0);
    lstNode = new QListWidget(this);
    ESCCANCEL = new QPushButton(QStringLiteral("&Cancel"), this);
    ESCCANCEL->setToolTip(QStringLiteral("Cancel operation"));
    // Without this, Enter in the dialog would press the button and cancel the scan.
    ESCCANCEL->setAutoDefault(false);
    Timer1 = new QTimer(this);
    // The delay lets the window appear before the scan loop takes over the thread.
    Timer1->setInterval(1000);

    auto *counts = new QGridLayout;
    counts->addWidget(Label2, 0, 0);
    counts->addWidget(NodeAddressDisplay, 0, 1, Qt::AlignLeft);
    counts->addWidget(Label3, 1, 0);
    counts->addWidget(LabelMaxNode, 1, 1);
    counts->addWidget(lblFond, 2, 0);
    counts->addWidget(lblFond_Valu, 2, 1);
    counts->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ESCCANCEL);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(counts);
    layout->addWidget(ProgressBar1);
    layout->addWidget(lstNode);
    layout->addLayout(buttons);
    resize(320, 300);

    connect(ESCCANCEL, &QPushButton::clicked, this, &TNetwScan::ESCCANCELClick);
    connect(Timer1, &QTimer::timeout, this, &TNetwScan::Timer1Timer);
}

TNetwScan::~TNetwScan()
{
    // The base class destructor no longer reaches this class's hideEvent, so a window destroyed
    // while visible gives back its busy count here.
    FormClose();
}

void TNetwScan::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not start the scan again.
    if (!event->spontaneous())
        FormShow();
}

void TNetwScan::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

void TNetwScan::FormShow()
{
    // The flag pairs one increment with one decrement, however often show and close are called.
    if (!m_busyRaised) {
        m_busyRaised = true;
        ++BusyCounter;
    }
    LabelMaxNode->setText(QString::number(NetScan_MaximumNode()));
    lblFond_Valu->setText(QStringLiteral("0"));
    lstNode->clear();
    m_nodesFound = 0;
    Timer1->start();
    // A cancelled scan leaves the flag set, which would stop this one at its first address. The
    // timer cannot fire before control returns to the event loop, so clearing it after the start
    // is early enough.
    NetworkScanAbort = false;
}

void TNetwScan::FormClose()
{
    if (m_busyRaised) {
        m_busyRaised = false;
        --BusyCounter;
    }
}

void TNetwScan::ESCCANCELClick()
{
    NetworkScanAbort = true;
    // The base class version is called by name: this class's reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

void TNetwScan::reject()
{
    ESCCANCELClick();
}

void TNetwScan::Timer1Timer()
{
    // Pending events run inside this handler (Cancel among them), so the
    // window may be closed or even freed by the time they return.
    const QPointer<TNetwScan> self(this);
    const TNetScanMainWindowHooks &hooks = NetScan_MainWindowHooks();
    const int maximumNode = NetScan_MaximumNode();
    ProgressBar1->setMaximum(maximumNode);
    // Stopped before events are processed below; another tick would start a second scan inside
    // this one.
    Timer1->stop();

    // Earlier results go before the first probe, so a cancelled scan leaves just the nodes it
    // found itself.
    NetScan_ClearTable();
    NodeAddressDisplay->SetValue(0);
    if (hooks.ResetNetworkTree)
        hooks.ResetNetworkTree(QString::fromLatin1(NetScan_RootText), NetScan_RootImageIndex);

    for (int address = 1; address <= maximumNode; ++address) {
        QCoreApplication::processEvents();
        if (!self)
            return;
        if (NetworkScanAbort) {
            ProgressBar1->setValue(0);
            // Stopped from outside the window: nothing is left for it to show.
            if (isVisible())
                QDialog::reject();
            return;
        }
        NodeAddressDisplay->SetValue(address);
        ProgressBar1->setValue(address);
        // A negative result means that one of the two reads failed; the address is skipped and the
        // scan goes on.
        const int answered = Serial_ProbeNetworkNode(address, &NetworkScanAbort);
        if (!self)
            return;
        if (answered >= 0) {
            AddFoundNode(address);
            if (!self)
                return;
        }
    }
    ProgressBar1->setValue(0);
    if (hooks.ExpandNetworkRoot)
        hooks.ExpandNetworkRoot();
    // Hiding the window leads through hideEvent to FormClose, which lowers the busy count.
    done(QDialog::Accepted);
}

void TNetwScan::AddFoundNode(int address)
{
    // Set with the first drive found; a scan without answers leaves it unchanged.
    NetworkScanned = true;
    // The address itself is the index, without an offset. The probe results are copied now because
    // the next successful probe overwrites them.
    STAT_REC &record = NetworkScanTable[std::size_t(address)];
    record.NODE_ID = true;
    record.SREV = ProbedSoftwareVersion;
    record.STR1 = ProbedModelText;

    // The hook runs foreign code that may free the window, so the table is filled before it and
    // the window's own fields are touched only after the check.
    const QPointer<TNetwScan> self(this);
    const TNetScanMainWindowHooks &hooks = NetScan_MainWindowHooks();
    if (hooks.AddNetworkNode)
        hooks.AddNetworkNode(
            NetScan_NodeLine(address, record.STR1), NetScan_NodeChildren(address, record.SREV));
    if (!self)
        return;

    ++m_nodesFound;
    lblFond_Valu->setText(QString::number(m_nodesFound));
    lstNode->addItem(QStringLiteral("Node ") + NetScan_SoftwareLine(address, record.SREV));
    lstNode->scrollToBottom();
}

void NetScan_ShowNetworkScan(const std::function<void(TNetwScan *)> &beforeShow)
{
    const TNetScanMainWindowHooks &hooks = NetScan_MainWindowHooks();
    QWidget *mainWindow = hooks.MainWindow ? hooks.MainWindow() : nullptr;
    // Guarded because the caller's hook, or the destruction of the parent, can free the window
    // before the calls below.
    const QPointer<TNetwScan> scan = new TNetwScan(mainWindow);
    if (beforeShow)
        beforeShow(scan);
    if (scan)
        scan->exec();
    // Freed once control is back in the event loop: the scan may still be
    // unwinding out of its own timer handler here.
    if (scan)
        scan->deleteLater();
}
