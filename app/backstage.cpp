/*
 * Builds a panel laid over the main window and keeps its lists in step with the controller that
 * Project_RecentDocuments returns. Backstage_Show creates the view once, refills the lists, runs
 * the tab handler and only then shows it. List rows double as indexes into the controller's items,
 * so a change to those items must be followed by fillLists. One locations pane serves two tabs and
 * is moved into whichever is current, and the current tab also decides whether a chosen folder is
 * used for opening or for saving.
 */
#include "app/backstage.h"

#include "app/mainform.h"
#include "app/project.h"
#include "platform/version.h"
#include "platform/widgets/link.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// The first two names serve twice: as rows of the locations list and as the heading that
// bvgcLocationsItemClick puts over the right-hand side.
const QString kRecentProjects = QStringLiteral("Recent Projects");
const QString kComputer = QStringLiteral("Computer");
const QString kBackup = QStringLiteral("Backup");

// Makes a two-line entry, the caption over the description. The hint is the working value: the
// click handlers read the same field from the controller as the file name or the folder. The
// caller's list takes ownership of the entry.
QListWidgetItem *galleryItem(const TRecentItem &item)
{
    auto *entry = new QListWidgetItem(item.Caption + QStringLiteral("\n") + item.Description);
    entry->setToolTip(item.Hint);
    entry->setData(Qt::UserRole, item.Hint);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    // The check box is the pin.
    entry->setCheckState(item.Pinned ? Qt::Checked : Qt::Unchecked);
    return entry;
}

} // namespace

TBackstageView::TBackstageView(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("BackstageView"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    // Hidden explicitly, since a child that was never hidden would appear together with its
    // parent. Backstage_Show shows it when it is wanted.
    hide();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    BackButton = new QToolButton(this);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    BackButton->setText(QStringLiteral("Back"));
    BackButton->setToolTip(QStringLiteral("Back to the program (Esc)"));
    BackButton->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    BackButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BackButton->setAutoRaise(true);
    connect(BackButton, &QToolButton::clicked, this, &TBackstageView::hide);
    auto *caption = new QLabel(QStringLiteral("FILE"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    caption->setFont(bold);
    auto *newButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-new")), QStringLiteral("New"), this);
    auto *printButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Print"), this);
    auto *propertiesButton =
        new QPushButton(QIcon::fromTheme(QStringLiteral("preferences-system")), QStringLiteral("Properties"), this);
    top->addWidget(BackButton);
    top->addSpacing(12);
    top->addWidget(caption);
    top->addSpacing(24);
    top->addWidget(newButton);
    top->addStretch();
    top->addWidget(printButton);
    top->addWidget(propertiesButton);
    layout->addLayout(top);
    // Escape closes the view, wherever the focus is in it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TBackstageView::hide);
    // The command buttons close the view before they run their command, so hideEvent has already
    // handed the focus back to the main window when the command starts.
    connect(newButton, &QPushButton::clicked, this, [this] {
        hide();
        Project_NewClick();
    });
    connect(printButton, &QPushButton::clicked, this, [this] {
        hide();
        if (MainForm != nullptr)
            MainForm->RunCommand(QStringLiteral("PrintClick"));
    });
    connect(propertiesButton, &QPushButton::clicked, this, [this] {
        hide();
        if (MainForm != nullptr)
            MainForm->PropertiesClick();
    });

    Tabs = new QTabWidget(this);
    Tabs->setTabPosition(QTabWidget::West);
    layout->addWidget(Tabs);
    OpenTab = new QWidget;
    SaveTab = new QWidget;
    SaveAsTab = new QWidget;
    // Only these two tabs get a layout, because BackstageViewTabChanged puts the shared pane into
    // the current tab's layout. The Save tab stays empty: selecting it saves at once.
    new QVBoxLayout(OpenTab);
    new QVBoxLayout(SaveAsTab);
    Tabs->addTab(OpenTab, QStringLiteral("Open"));
    Tabs->addTab(SaveTab, QStringLiteral("Save"));
    Tabs->addTab(SaveAsTab, QStringLiteral("Save As"));

    // The locations pane, shared by "Open" and "Save As".
    LocationsPane = new QWidget(OpenTab);
    auto *panes = new QHBoxLayout(LocationsPane);
    bvgcLocations = new QListWidget(LocationsPane);
    // The order matters: the handlers know the locations by row, 0 for recent projects, 1 for the
    // computer and 2 for the backup.
    for (const QString &name : {kRecentProjects, kComputer, kBackup})
        bvgcLocations->addItem(name);
    panes->addWidget(bvgcLocations);
    RecentLabel = new QLabel(kRecentProjects, LocationsPane);
    auto *right = new QVBoxLayout;
    right->addWidget(RecentLabel);
    // Both names point to the same list, so hiding the pane hides the recent projects themselves.
    // The heading above is a separate widget and stays visible.
    RecentProjectsPane = bvgcRecentDocuments = new QListWidget(LocationsPane);
    bvgcRecentDocuments->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(bvgcRecentDocuments);
    // Heading, folder list and browse button share one parent, so that a single setVisible
    // switches them together.
    RecentFoldersPane = new QWidget(LocationsPane);
    auto *folders = new QVBoxLayout(RecentFoldersPane);
    folders->addWidget(new QLabel(QStringLiteral("Recent Folders"), RecentFoldersPane));
    bvgcRecentPaths = new QListWidget(RecentFoldersPane);
    folders->addWidget(bvgcRecentPaths);
    btnBrowsePath = new QPushButton(QStringLiteral("Browse"), RecentFoldersPane);
    folders->addWidget(btnBrowsePath);
    right->addWidget(RecentFoldersPane);
    panes->addLayout(right, 1);
    OpenTab->layout()->addWidget(LocationsPane);

    buildHelpTab();
    auto *about = new QWidget;
    auto *aboutLayout = new QVBoxLayout(about);
    aboutLayout->addWidget(new QLabel(QStringLiteral("QD70 Link Software"), about));
    aboutLayout->addWidget(new QLabel(QStringLiteral("Version: ") + Program_Version(), about));
    aboutLayout->addWidget(new QLabel(QStringLiteral("All rights reserved."), about));
    // The maker's web address is the welcome page's link's.
    auto *web = new TLink(QStringLiteral("Visit us on the web"), about);
    aboutLayout->addWidget(web, 0, Qt::AlignLeft);
    connect(web, &TLink::clicked, this, [] {
        if (MainForm != nullptr && MainForm->URL != nullptr)
            MainForm->URL->Click();
    });
    aboutLayout->addStretch();
    Tabs->addTab(about, QStringLiteral("About"));

    // Connected only after the tabs are in place: adding the first tab already emits
    // currentChanged, and the handler would then run before the lists it uses exist.
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { BackstageViewTabChanged(); });
    connect(bvgcLocations, &QListWidget::itemClicked, this, [this] { bvgcLocationsItemClick(); });
    connect(bvgcRecentDocuments, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { bvgcRecentDocumentsItemClick(bvgcRecentDocuments->row(item)); });
    // Writes a changed check box back to the controller's item of the same row. The range check
    // covers a row that has no counterpart in the controller's list.
    connect(bvgcRecentDocuments, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = bvgcRecentDocuments->row(item);
        auto &items = Project_RecentDocuments().RecentDocuments.Items;
        if (row >= 0 && row < items.size())
            items[row].Pinned = item->checkState() == Qt::Checked;
    });
    connect(bvgcRecentDocuments, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QListWidgetItem *item = bvgcRecentDocuments->itemAt(pos);
        // Stored before the menu opens, because the delete handler takes no argument and reads the
        // row from this field. A click on empty space gives -1.
        RecentFileIndexSelected = item ? bvgcRecentDocuments->row(item) : -1;
        QMenu menu(this);
        QAction *remove = menu.addAction(QStringLiteral("Remove project from list"));
        menu.addAction(QStringLiteral("Cancel"));
        if (menu.exec(bvgcRecentDocuments->viewport()->mapToGlobal(pos)) == remove)
            btnDocumentDeleteFromListClick();
    });
    connect(bvgcRecentPaths, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { bvgcRecentPathsItemClick(bvgcRecentPaths->row(item)); });
    connect(btnBrowsePath, &QPushButton::clicked, this, &TBackstageView::btnBrowsePathClick);
}

void TBackstageView::buildHelpTab()
{
    auto *help = new QWidget;
    auto *grid = new QGridLayout(help);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(18);
    // Each help offer: its button, and beside it its link over its explanation.
    const struct
    {
        QString Button, Icon, Link, Explanation;
        std::function<void()> Run;
    } offers[] = {
        {QStringLiteral("Program Help"), QStringLiteral("help-browser"), QStringLiteral("Program Help"),
         QStringLiteral("How to set up the communication, read, write and compare parameters, and watch a "
                        "drive in the live windows."),
         [] { MainForm->GetHelp(QStringLiteral("contents")); }},
        {QStringLiteral("Documentation"), QStringLiteral("x-office-document"), QStringLiteral("Drive Documentation"),
         QStringLiteral("The QD70 brochure, the start-up and installation manual and the instruction manual."),
         [] { MainForm->ShowHelpScreen(); }},
        {QStringLiteral("Check for Update"), QStringLiteral("system-software-update"), QStringLiteral("Check for Update"),
         QStringLiteral("Ask the update server whether a newer version of this program is available."),
         [] { MainForm->CheckForUpdatesClick(); }},
    };
    int row = 0;
    for (const auto &offer : offers) {
        auto *button = new QPushButton(QIcon::fromTheme(offer.Icon), offer.Button, help);
        button->setIconSize(QSize(24, 24));
        auto *link = new TLink(offer.Link, help);
        QFont larger = link->font();
        larger.setPointSizeF(larger.pointSizeF() * 1.2);
        link->setFont(larger);
        auto *explanation = new QLabel(offer.Explanation, help);
        explanation->setWordWrap(true);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(link, 0, Qt::AlignLeft);
        text->addWidget(explanation);
        grid->addWidget(button, row, 0, Qt::AlignTop);
        grid->addLayout(text, row, 1);
        // The command is copied into the lambda because the offers array is gone when this method
        // returns, while the connections live on. The check for the main form here is what lets
        // the commands above use it without testing it themselves.
        const auto run = [this, command = offer.Run] {
            hide();
            if (MainForm != nullptr)
                command();
        };
        connect(button, &QPushButton::clicked, this, run);
        connect(link, &TLink::clicked, this, run);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // After the loop row is one past the last offer (3 for three offers). That empty row takes the
    // spare height, which keeps the offers together at the top.
    grid->setRowStretch(row, 1);
    Tabs->addTab(help, QStringLiteral("Help"));
}

void TBackstageView::fillLists()
{
    // Signals of this list are blocked while it is refilled, so no itemChanged can write a pin to
    // the controller halfway through. The folder list has no such handler and needs no blocker.
    const QSignalBlocker blocker(bvgcRecentDocuments);
    bvgcRecentDocuments->clear();
    for (const TRecentItem &item : Project_RecentDocuments().RecentDocuments.Items)
        bvgcRecentDocuments->addItem(galleryItem(item));
    bvgcRecentPaths->clear();
    for (const TRecentItem &item : Project_RecentDocuments().RecentPaths.Items)
        bvgcRecentPaths->addItem(galleryItem(item));
}

// The tab handler is called directly because currentChanged comes only when the tab really
// changes; a view reopened on the same tab would otherwise keep its old state.
void TBackstageView::BackstageViewPopup()
{
    fillLists();
    BackstageViewTabChanged();
}

// Selecting Save acts as a command, while Open and Save As receive the shared pane. The remaining
// tabs need no preparation.
void TBackstageView::BackstageViewTabChanged()
{
    QWidget *tab = Tabs->currentWidget();
    if (tab == SaveTab) {
        // Guards against a second save if the handler is entered again while the first is still
        // running and Save is still the current tab.
        if (m_inSave)
            return;
        m_inSave = true;
        Project_Saveproject(false);
        hide();
        // Leaves the Save tab, or the next BackstageViewPopup would save again without being
        // asked. The switch emits currentChanged, so this handler runs nested for Save As and
        // moves the pane there.
        Tabs->setCurrentWidget(SaveAsTab);
        m_inSave = false;
        return;
    }
    if (tab != OpenTab && tab != SaveAsTab)
        return;
    const bool open = tab == OpenTab;
    // Saving offers only the computer, so the recent projects and the backup are hidden on Save
    // As.
    bvgcLocations->item(0)->setHidden(!open);
    bvgcLocations->item(2)->setHidden(!open);
    // Open keeps row 1 if it was chosen and otherwise goes to row 0. A view left on the backup
    // (row 2) thus returns to row 0; if it stayed on 2, the call at the end of this method would
    // start loading a backup each time the view opens.
    if (open && bvgcLocations->currentRow() != 1)
        bvgcLocations->setCurrentRow(0);
    else
        bvgcLocations->setCurrentRow(1);
    // Changing the parent hides a widget, hence the show() after it joins the new layout.
    LocationsPane->setParent(tab);
    tab->layout()->addWidget(LocationsPane);
    LocationsPane->show();
    // Setting the row from code emits no itemClicked, so the right-hand side is updated by hand.
    bvgcLocationsItemClick();
}

// Row 0 shows the recent projects, row 1 the folders, row 2 neither. For row 2 the backup is
// loaded at once, and the view closes only if that call returns true.
void TBackstageView::bvgcLocationsItemClick()
{
    const int row = bvgcLocations->currentRow();
    RecentLabel->setText(row == 1 ? kComputer : kRecentProjects);
    RecentFoldersPane->setVisible(row == 1);
    RecentProjectsPane->setVisible(row == 0);
    if (row == 2 && Project_LoadBackupfile1Click())
        hide();
}

void TBackstageView::bvgcRecentDocumentsItemClick(int index)
{
    const auto &items = Project_RecentDocuments().RecentDocuments.Items;
    if (index < 0 || index >= items.size())
        return;
    // A copy, so the name stays valid even if opening the project changes the list that items
    // refers to.
    const QString fileName = items[index].Hint;
    Project_OpenFile(fileName);
    hide();
}

void TBackstageView::btnDocumentDeleteFromListClick()
{
    TRecentDocumentsController::RemoveItem(Project_RecentDocuments().RecentDocuments, RecentFileIndexSelected);
    // After the removal the old index would name the project that moved up into its place.
    RecentFileIndexSelected = -1;
    fillLists();
}

// Runs the open or save command with the initial folder replaced for that one call. With
// changeFolder false, folder is ignored and the command starts from the remembered one. The view
// stays open when the command returns false.
void TBackstageView::runWithFolder(const QString &folder, bool changeFolder)
{
    const bool saveAs = Tabs->currentWidget() == SaveAsTab;
    // A reference, so the assignments below change the global folder itself; remembered holds the
    // value to put back.
    QString &initial = saveAs ? SaveDriveFileInitialDir : LoadDriveFileInitialDir;
    const QString remembered = initial;
    if (changeFolder)
        initial = folder;
    bool done = false;
    try {
        done = saveAs ? Project_Saveproject(true) : Project_OpenProject();
    } catch (...) {
        // The folder is restored on this path too before the exception goes on. Either way, a
        // value the command itself wrote to it is replaced by the remembered one.
        initial = remembered;
        throw;
    }
    initial = remembered;
    if (done)
        hide();
}

void TBackstageView::bvgcRecentPathsItemClick(int index)
{
    const auto &items = Project_RecentDocuments().RecentPaths.Items;
    if (index >= 0 && index < items.size())
        runWithFolder(items[index].Hint, true);
}

void TBackstageView::btnBrowsePathClick()
{
    runWithFolder(QString(), false);
}

void TBackstageView::Cover()
{
    // Everything below the window's title, the status bar aside.
    auto *window = qobject_cast<QMainWindow *>(parentWidget());
    if (window == nullptr)
        return;
    const QStatusBar *status = window->statusBar();
    // The status bar's y is its top edge within the window. In a window 900 wide and 600 high with
    // the bar at 575, the view becomes 900 by 575; with the bar hidden it takes the full 600.
    const int bottom = status != nullptr && status->isVisible() ? status->y() : window->height();
    setGeometry(0, 0, window->width(), bottom);
}

// Follows the main window's size while the view is open. A hidden view can skip this, since
// showEvent covers the window anew. The event is passed on, so the window still handles its own
// resize.
bool TBackstageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        Cover();
    return QFrame::eventFilter(watched, event);
}

// Resizes first, as the window may have changed while the view was hidden, then raises the view
// above its siblings. The focus goes to the tabs because the Escape shortcut works only while the
// focus is inside the view.
void TBackstageView::showEvent(QShowEvent *event)
{
    Cover();
    raise();
    QFrame::showEvent(event);
    Tabs->setFocus();
}

// Back button, Escape and the commands close the view through hide(), so returning the focus here
// serves them alike.
void TBackstageView::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (parentWidget() != nullptr)
        parentWidget()->setFocus();
}

void Backstage_Show()
{
    // The pointer clears itself when the view is destroyed with its parent, so a later call builds
    // a new one. The event filter is installed only on creation, once for each view.
    if (!BackstageView) {
        BackstageView = new TBackstageView(MainForm);
        if (MainForm != nullptr)
            MainForm->installEventFilter(BackstageView);
    }
    BackstageView->BackstageViewPopup();
    BackstageView->show();
}

void Backstage_Hide()
{
    // Does nothing when no view has been created yet; hiding never creates one.
    if (BackstageView)
        BackstageView->hide();
}
