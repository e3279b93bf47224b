/*
 * Shows the nodes of the last network scan as a tree and turns a mouse press on a line into a
 * drive address. NetwTree_SelectNetworkNode sets the shared pick mode, clears the shared result
 * and runs the dialog; showing it rebuilds the tree from NetworkScanTable, and presses then write
 * PickedNodeAddress, which carries the answer back. The scan table and the pick mode must
 * therefore be set before the window is shown.
 */
#include "comm/netwtree.h"

#include "comm/netscan.h"
#include "model/drivemodel.h"
#include "platform/prompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

bool NetwTree_ContainsText(const QString &needle, const QString &text)
{
    if (needle.size() > text.size())
        return false;
    return text.toUpper().contains(needle.toUpper());
}

int NetwTree_NodeAddressOfLine(const QString &line)
{
    // A line must carry one of these two markers, so a press on a node line or on its software
    // line can give the same address, and other lines give none.
    if (!NetwTree_ContainsText(QStringLiteral(" QD70"), line)
        && !NetwTree_ContainsText(QStringLiteral(": Software: "), line))
        return -1;
    bool ok = false;
    // toInt ignores blanks around the number: "12 " gives 12, while three characters that are not
    // a number give -1.
    const int address = line.left(3).toInt(&ok);
    return ok ? address : -1;
}

TNwT::TNwT(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Network Tree"));
    NETWORK = new QTreeWidget(this);
    NETWORK->setHeaderHidden(true);
    NETWORK->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse events of an item view go to its viewport, so a filter on the tree itself would not
    // see the presses.
    NETWORK->viewport()->installEventFilter(this);
    SelectDrive = new QPushButton(QStringLiteral("&Select node"), this);
    SelectDrive->setToolTip(QStringLiteral("Select drive on network"));
    SelectDrive->setAutoDefault(false);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setToolTip(QStringLiteral("Close network tree"));
    CloseButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SelectDrive);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NETWORK);
    layout->addLayout(buttons);
    resize(300, 360);

    connect(SelectDrive, &QPushButton::clicked, this, &TNwT::SelectDriveClick);
    connect(CloseButton, &QPushButton::clicked, this, &TNwT::CANCELSCANClick);
}

void TNwT::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; rebuilding then would drop the user's selection.
    if (!event->spontaneous())
        FormShow();
}

void TNwT::keyPressEvent(QKeyEvent *event)
{
    // Escape is the key of "Select node" while that button is offered.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier
        && SelectDrive->isVisible()) {
        SelectDriveClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TNwT::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NETWORK->viewport() && event->type() == QEvent::MouseButtonPress)
        NETWORKMouseDown(static_cast<QMouseEvent *>(event)->position().toPoint());
    return QDialog::eventFilter(watched, event);
}

void TNwT::FormShow()
{
    SelectDrive->setVisible(NetworkPickMode);
    // A pick leaves its own title on the window, which is reused for plain viewing.
    if (!NetworkPickMode)
        setWindowTitle(QStringLiteral("Network Tree"));
    QTreeWidgetItem *root = NetworkTree_Reset(NETWORK);
    for (int address = 1; address <= MAX_INVERTER_NETWORK; ++address) {
        const STAT_REC &record = NetworkScanTable[std::size_t(address)];
        if (record.NODE_ID)
            NetworkTree_AddNode(root, NetScan_NodeLine(address, record.STR1),
                { NetScan_SoftwareLine(address, record.SREV) }, -1);
    }
    root->setExpanded(true);
}

void TNwT::NETWORKMouseDown(const QPoint &position)
{
    // Cleared first, so that a press on empty space does not leave an earlier pick standing.
    PickedNodeAddress = -1;
    if (!NetworkPickMode)
        return;
    const QTreeWidgetItem *item = NETWORK->itemAt(position);
    if (!item)
        return;
    PickedNodeAddress = NetwTree_NodeAddressOfLine(item->text(0));
}

void TNwT::SelectDriveClick()
{
    if (PickedNodeAddress <= 0) {
        Prompt_Information(QStringLiteral("Please select Network node first!"));
        return;
    }
    accept();
}

void TNwT::CANCELSCANClick()
{
    reject();
}

int NetwTree_SelectNetworkNode()
{
    PickedNodeAddress = -1;
    NetworkPickMode = true;
    // exec runs an event loop in which the dialog can be destroyed, for example with its parent;
    // the QPointer then turns null and the deleteLater below is skipped.
    QPointer<TNwT> picker = NwT;
    const bool madeHere = !picker;
    if (madeHere) {
        const TNetScanMainWindowHooks &hooks = NetScan_MainWindowHooks();
        picker = new TNwT(hooks.MainWindow ? hooks.MainWindow() : nullptr);
    }
    picker->setWindowTitle(QStringLiteral("Select Network Node"));
    picker->exec();
    if (madeHere && picker)
        picker->deleteLater();
    return PickedNodeAddress;
}
