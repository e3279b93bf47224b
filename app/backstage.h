// The backstage view of the "FILE" button: New, Print and Properties, the
// tabs "Open", "Save", "Save As", "Help" and "About", and the recent projects
// and folders of the recent-documents controller.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

// Inside the main window: it covers the ribbon and the pages until Escape,
// its Back button or a command closes it.
class TBackstageView : public QFrame
{
    Q_OBJECT

public:
    explicit TBackstageView(QWidget *parent = nullptr);

    // Fills the lists from the controller and runs the tab handling.
    void BackstageViewPopup();
    void BackstageViewTabChanged();
    void bvgcLocationsItemClick();
    void bvgcRecentDocumentsItemClick(int index);
    void btnDocumentDeleteFromListClick();
    void bvgcRecentPathsItemClick(int index);
    void btnBrowsePathClick();

    QTabWidget *Tabs = nullptr;
    QWidget *OpenTab = nullptr;
    QWidget *SaveTab = nullptr;
    QWidget *SaveAsTab = nullptr;
    QWidget *LocationsPane = nullptr;
    QListWidget *bvgcLocations = nullptr;
    QListWidget *bvgcRecentDocuments = nullptr;
    QListWidget *bvgcRecentPaths = nullptr;
    QLabel *RecentLabel = nullptr;
    QWidget *RecentProjectsPane = nullptr;
    QWidget *RecentFoldersPane = nullptr;
    QPushButton *btnBrowsePath = nullptr;
    QToolButton *BackButton = nullptr;
    // The recent project under the mouse at the last context menu, -1 none.
    int RecentFileIndexSelected = -1;

    // Takes the main window's area below its title (the status bar aside).
    void Cover();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildHelpTab();
    void fillLists();
    void runWithFolder(const QString &folder, bool changeFolder);
    bool m_inSave = false;
};

// Created on first use, owned by the main window.
inline QPointer<TBackstageView> BackstageView;

void Backstage_Show();
void Backstage_Hide();
