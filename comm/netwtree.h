// The window "Network Tree": the nodes of the last network scan as a tree.
// In pick mode it returns the address of the node the user clicks, which the
// main window then makes the current drive address.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QTreeWidget;

// The picker's mode and result. Windows that only show the tree clear the
// pick mode first.
inline bool NetworkPickMode = false;
inline int PickedNodeAddress = -1;

// Whether the text contains the needle, ignoring case.
bool NetwTree_ContainsText(const QString &needle, const QString &text);
// The node address a tree line names (its first three characters), or -1
// for a line that is not a node line or a software line.
int NetwTree_NodeAddressOfLine(const QString &line);

class TNwT : public QDialog
{
    Q_OBJECT

public:
    explicit TNwT(QWidget *parent = nullptr);

    void FormShow();
    // A mouse press in the tree at a position of its viewport.
    void NETWORKMouseDown(const QPoint &position);
    void SelectDriveClick();
    void CANCELSCANClick();

    QTreeWidget *NETWORK = nullptr;
    QPushButton *SelectDrive = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The picker of the program, created with the main window.
inline TNwT *NwT = nullptr;

// Shows the picker in pick mode and returns the picked address or -1.
// Without a picker of the program one is made for this call and freed after.
int NetwTree_SelectNetworkNode();
