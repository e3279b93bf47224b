// The window "Scan Network...": probes the node addresses 1 to the highest
// address of the program option "NSC" one after the other, records every
// drive that answers in the network scan table and builds the main window's
// network tree. It is created for one scan, shown modally and freed.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TiSevenSegment;

// ---- Texts of the scan result ---------------------------------------------------------
inline constexpr const char *NetScan_RootText = "QD70 Network";
inline constexpr int NetScan_RootImageIndex = 10;

// The address as three digits with leading zeros ("003").
QString NetScan_NodeLabel(int address);
// The version number divided by 1000 with two decimals in the program's
// number format (1190 gives "1.19").
QString NetScan_VersionText(int version);
// "003 QD70: <model text>".
QString NetScan_NodeLine(int address, const QString &modelText);
// "003: Software: 1.19".
QString NetScan_SoftwareLine(int address, int version);
// The five children of a node line in the main window's network tree: the
// node's parameters, monitor panel, trend recorder, diagnostics and the
// software line.
QStringList NetScan_NodeChildren(int address, int version);
// The highest address a scan probes: the option "NSC" kept within 1..254.
int NetScan_MaximumNode();

// Clears the records of every node address.
void NetScan_ClearTable();

// ---- The network tree in a tree view ----------------------------------------------------
// Item data role that carries the image index of a tree item (-1 = none).
inline constexpr int NetworkTree_ImageIndexRole = Qt::UserRole + 1;

// Clears the tree and adds the expanded root "QD70 Network"; returns the root.
QTreeWidgetItem *NetworkTree_Reset(QTreeWidget *tree);
// Adds a node line with its children under the root; returns the node.
QTreeWidgetItem *NetworkTree_AddNode(QTreeWidgetItem *root, const QString &nodeLine,
    const QStringList &children, int childImageIndex);

// ---- Main window --------------------------------------------------------------------------
// Set by the main window: its network tree and the window the scan is centred on.
struct TNetScanMainWindowHooks
{
    std::function<QWidget *()> MainWindow;
    // Clears the network tree and adds its root (text and image index), expanded.
    std::function<void(const QString &rootText, int imageIndex)> ResetNetworkTree;
    // Adds a node line with its children under the root.
    std::function<void(const QString &nodeLine, const QStringList &children)> AddNetworkNode;
    std::function<void()> ExpandNetworkRoot;
};
TNetScanMainWindowHooks &NetScan_MainWindowHooks();
// Hooks that keep a tree view as the network tree (the main window's, or a test's).
TNetScanMainWindowHooks NetScan_TreeWidgetHooks(QTreeWidget *tree, QWidget *mainWindow = nullptr);

// ---- The window ---------------------------------------------------------------------------
class TNetwScan : public QDialog
{
    Q_OBJECT

public:
    explicit TNetwScan(QWidget *parent = nullptr);
    ~TNetwScan() override;

    void FormShow();
    void FormClose();
    // Cancel: stops the scan at its next step and closes the window.
    void ESCCANCELClick();
    // The scan itself, in the timer's first tick.
    void Timer1Timer();

    // Escape and closing the window cancel as the button does.
    void reject() override;

    int NodesFound() const { return m_nodesFound; }

    QLabel *Label2 = nullptr;
    TiSevenSegment *NodeAddressDisplay = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *LabelMaxNode = nullptr;
    QLabel *lblFond = nullptr;
    QLabel *lblFond_Valu = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QListWidget *lstNode = nullptr;
    QPushButton *ESCCANCEL = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void AddFoundNode(int address);

    int m_nodesFound = 0;
    bool m_busyRaised = false;
};

// Creates the scan window, shows it modally (the scan runs meanwhile) and
// frees it. Hands the window to the caller's hook before it is shown (tests).
void NetScan_ShowNetworkScan(const std::function<void(TNetwScan *)> &beforeShow = {});
