// The backstage view of the "FILE" button: New, Print and Properties, the
// tabs "Open", "Save", "Save As", "Help" and "About", and the recent projects
// and folders of the recent-documents controller.
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QWidget;

class TBackstageView : public QDialog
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
    // The recent project under the mouse at the last context menu, -1 none.
    int RecentFileIndexSelected = -1;

private:
    void fillLists();
    void runWithFolder(const QString &folder, bool changeFolder);
    bool m_inSave = false;
};

// Created on first use, owned by the main window.
inline QPointer<TBackstageView> BackstageView;

void Backstage_Show();
void Backstage_Hide();
