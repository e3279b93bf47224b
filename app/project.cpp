/*
 * Creates, opens, saves and restores projects and edits their descriptive texts. Each way of
 * loading a file goes through takeOverFile, which checks the header against the version and model
 * tables, rebuilds the drive model and then reads the values; the calling command refreshes the
 * screens afterwards. Two shared variables steer the commands: ValuesChanged decides whether the
 * user is asked before values are discarded, and ProjectFileName decides where Save writes. The
 * file dialogs and the information form run through replaceable functions, and
 * Project_InstallCommands connects everything to the main window.
 */
#include "app/project.h"

#include "app/backstage.h"
#include "app/ctrlsel.h"
#include "app/mainform.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/projectfile.h"
#include "model/sharedfile.h"
#include "panels/trendreader.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Description and pattern alternate, each closed by a bar. The extension constant has no dot, so
// users of it add one.
const QString kProjectFilter = QStringLiteral("QD70 Program Files (*.QD70Proj)|*.QD70Proj|");
const QString kBackupFilter = QStringLiteral("QD70 Recovery Backup Files (*.QDB)|*.QDB|");
const QString kProjectExtension = QStringLiteral("QD70Proj");

// "Name (*.x)|*.x|" as a Qt filter: the description parts, which carry the pattern.
QString qtFilter(const QString &filter)
{
    // Even parts are descriptions and odd ones patterns. Without SkipEmptyParts the empty text
    // after the closing bar would be a third part and end up as an empty filter.
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names.append(parts[i]);
    return names.join(QStringLiteral(";;"));
}

// The active window comes first, so that a file dialog opened from another dialog lies over that
// one and not over the main window behind it.
QWidget *dialogOwner()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return MainForm;
}

// The extension as the file name has it, with its dot; empty when none.
QString extensionOf(const QString &fileName)
{
    // The folder is removed first, so that a dot in a folder name is not taken for an extension.
    // "a.b.QDB" gives ".QDB".
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// NotRead and Refused come back before the project name, the changed flag and the values are
// touched. ValuesFailed comes after the drive model was rebuilt, when the old values are already
// gone.
enum class TTakeOver { NotRead, Refused, Loaded, ValuesFailed };

// Reads the header, selects the file's model and software version, rebuilds
// the drive model and takes the values over (mode 1 project, 2 backup).
TTakeOver takeOverFile(const QString &fileName, std::uint16_t mode, const QString &captionPrefix)
{
    // The file is read twice. This pass with mode 0 gives the version and model that the checks
    // need; the second follows the rebuilding of the drive tables, which would overwrite values
    // read now.
    if (!FileDrive_ReadParameterFile(fileName, ParameterList, 0))
        return TTakeOver::NotRead;

    // -1 stands for "not found". Version 0 takes the first row without a search. The loop does not
    // stop at a match, so of several equal version numbers the last one counts.
    int row = -1;
    if (FileSoftwareVersion == 0) {
        row = 0;
    } else {
        for (int i = 0; i < FlashCount; ++i)
            if (SoftwareVersionTable[std::size_t(i)] && SoftwareVersionTable[std::size_t(i)]->FlashNum == FileSoftwareVersion)
                row = i;
    }
    if (row < 0) {
        Prompt_Warning(QStringLiteral("Software Version not supported by program."));
        return TTakeOver::Refused;
    }
    // Rows of this lookup are 1-based and 0 means that the model is unknown.
    const int modelRow = Default_GetModelIndex(FileModelCode, 0);
    if (modelRow == 0) {
        Prompt_Warning(QStringLiteral("QD70 model not supported by program."));
        return TTakeOver::Refused;
    }
    // A designation that several models share: the file's values (or the user) tell which.
    const std::int32_t fileModel = FileDrive_ResolveFileModel(fileName, ParameterList, row);
    // Ends without a message of its own, unlike the two refusals above.
    if (fileModel < 0)
        return TTakeOver::Refused;
    FileModelCode = fileModel;

    // The project name and the changed flag follow the values: a refused file
    // leaves the current project (and its unsaved changes) as it was.
    ValuesChanged = false;
    // A backup does not become the project file. With the name empty, Save turns into Save As and
    // cannot write over the backup.
    ProjectFileName = mode == 1 ? fileName : QString();
    // The model row is looked up again because resolving the designation may have changed
    // FileModelCode; the - 1 turns the 1-based row into a 0-based one.
    Default_SelectDrive(row, FileSoftwareVersion, Default_GetModelIndex(FileModelCode, 0) - 1, FileModelCode);
    DriveSize_BuildDriveTables(1);

    if (!FileDrive_ReadParameterFile(fileName, ParameterList, mode)) {
        // The working values are defaults now: Save must not write them over the file.
        ProjectFileName.clear();
        return TTakeOver::ValuesFailed;
    }
    Transmit_CopyValuesToControlMode(TValuesFrom::File);
    // The working values are now the file's: nothing is unsaved.
    ValuesChanged = false;
    // The form exists only after its first showing. If it does, it is refilled so that it does not
    // keep the texts of the project before.
    if (UserInformation)
        UserInfo_LoadUserInformation(*UserInformation);
    if (MainForm != nullptr)
        MainForm->setWindowTitle(captionPrefix + QFileInfo(fileName).fileName());
    return TTakeOver::Loaded;
}

// Does nothing while the hook is not set, so callers need no test.
void showParameterOverview()
{
    if (MainForm_Hooks().ShowParameterOverview)
        MainForm_Hooks().ShowParameterOverview();
}

// The information form opens only when Prg_L7 and Prg_L8 are on and the file brought information
// lines. ProjectInfoAfterLoad must be set before UserInfo_Show, because FormShow chooses the
// buttons by it: Close alone instead of Accept and Cancel.
void afterLoad(bool addRecent, const QString &fileName)
{
    Menu2_UpdateStatusBar();
    if (addRecent)
        Project_AddRecentDocument(fileName);
    if (Prg_L7 && FileInfoLineCount > 0) {
        ProjectInfoAfterLoad = true;
        if (Prg_L8)
            UserInfo_Show();
    }
    MainForm_UpdatePumpUnits();
    if (Prg_L13)
        showParameterOverview();
}

// The result does not say whether the file was loaded. It is false for a missing file and for a
// refused version or model, and true also when the user cancels the save question or the file
// cannot be read.
bool openNamed(const QString &fileName)
{
    if (!QFile::exists(fileName)) {
        Prompt_Information(QStringLiteral("The file you are trying to load does not exist!"));
        return false;
    }
    if (!Project_AskSaveChanges())
        return true;
    const TTakeOver result = takeOverFile(fileName, 1, QStringLiteral("QD70 Software: "));
    // Cleared after each attempt, loaded or not, but kept when the user stopped at the save
    // question.
    CommandLineFileExists = false;
    if (result == TTakeOver::Loaded)
        afterLoad(false, fileName);
    return result != TTakeOver::Refused;
}

QString defaultDialog(const TFileDialogRequest &request, bool save)
{
    QString start = request.InitialFolder;
    // Folder "/work" with the name "/old/a.QD70Proj" gives "/work/a.QD70Proj": the requested
    // folder wins and only the file name is kept. Without a folder the name is used whole.
    if (!request.FileName.isEmpty())
        start = start.isEmpty() ? request.FileName : start + u'/' + QFileInfo(request.FileName).fileName();
    // Qt's own overwrite question is off because Project_SaveProjectAs may still change the
    // extension; it asks afterwards, about the name that is really written.
    return save ? QFileDialog::getSaveFileName(dialogOwner(), request.Title, start, qtFilter(request.Filter), nullptr,
                                               QFileDialog::DontConfirmOverwrite)
                : QFileDialog::getOpenFileName(dialogOwner(), request.Title, start, qtFilter(request.Filter));
}

} // namespace

// True means that the caller may go on and discard the values: nothing was changed, the user said
// No, or the save succeeded. Call it before any project state is touched.
bool Project_AskSaveChanges()
{
    if (!ValuesChanged)
        return true;
    const TPromptAnswer answer = Prompt_Ask(TPromptKind::Confirmation,
                                            QStringLiteral("Save QD70 active parameter settings?"),
                                            TPromptButtons::YesNoCancel);
    if (answer == TPromptAnswer::Cancel || answer == TPromptAnswer::Abort)
        return false;
    // A Save As that saved nothing (cancelled, refused, failed) stops the
    // command as well: going on would throw the unsaved changes away.
    return answer != TPromptAnswer::Yes || Project_SaveProjectAs();
}

// Uses the backup mode, so the file replaces the working values without becoming the file that
// Save writes to. It does not ask about unsaved changes itself.
bool Project_TakeOverFileForComparison(const QString &fileName)
{
    // A file whose header could not be read leaves the project as it was,
    // and that is compared. One whose values were not taken (a read the user
    // cancelled) has left the model's defaults: nothing to compare.
    const TTakeOver result = takeOverFile(fileName, 2, QStringLiteral("QD70 Software: "));
    return result == TTakeOver::Loaded || result == TTakeOver::NotRead;
}

// Returns a reference, so the dialog can be replaced by assigning another function. The commands
// treat an empty function like a cancelled dialog.
TFileDialogFunction &Project_OpenDialog()
{
    static TFileDialogFunction dialog = [](const TFileDialogRequest &r) { return defaultDialog(r, false); };
    return dialog;
}

TFileDialogFunction &Project_SaveDialog()
{
    static TFileDialogFunction dialog = [](const TFileDialogRequest &r) { return defaultDialog(r, true); };
    return dialog;
}

// ---- Project information dialog ----------------------------------------------------------
TUserInformation::TUserInformation(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Project Information"));
    ProjectName = new QLineEdit(this);
    ProjectName->setObjectName(QStringLiteral("ProjectName"));
    username = new QLineEdit(this);
    username->setObjectName(QStringLiteral("username"));
    USERBLOCK = new QPlainTextEdit(this);
    USERBLOCK->setObjectName(QStringLiteral("USERBLOCK"));
    F3OK = new QPushButton(QStringLiteral("&Accept"), this);
    ESCCANCEL = new QPushButton(QStringLiteral("&Cancel"), this);
    CloseB = new QPushButton(QStringLiteral("&Close"), this);
    // Setting the shortened text raises textChanged once more. That second call finds 1600
    // characters and does nothing, which ends the recursion.
    connect(USERBLOCK, &QPlainTextEdit::textChanged, this, [this] {
        // The memo holds at most 1600 characters.
        const QString text = USERBLOCK->toPlainText();
        if (text.size() > 1600)
            USERBLOCK->setPlainText(text.left(1600));
    });
    connect(F3OK, &QPushButton::clicked, this, &TUserInformation::AcceptClick);
    // Close stores the texts just as Accept does, so edits made in the form shown after loading
    // are not lost.
    connect(CloseB, &QPushButton::clicked, this, &TUserInformation::AcceptClick);
    connect(ESCCANCEL, &QPushButton::clicked, this, &TUserInformation::CancelClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Project Name"), this));
    layout->addWidget(ProjectName);
    layout->addWidget(new QLabel(QStringLiteral("User Name"), this));
    layout->addWidget(username);
    auto *memoLabel = new QLabel(QStringLiteral("Project &Information (up to 20 lines, saved with the project)"), this);
    memoLabel->setObjectName(QStringLiteral("USERBLOCKLabel"));
    memoLabel->setBuddy(USERBLOCK);
    layout->addWidget(memoLabel);
    layout->addWidget(USERBLOCK);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(F3OK);
    buttons->addWidget(ESCCANCEL);
    buttons->addWidget(CloseB);
    layout->addLayout(buttons);
}

// One dialog object is reused, so its contents are refreshed at each showing and not in the
// constructor.
void TUserInformation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TUserInformation::FormShow()
{
    // Cancelled is the starting state, so that closing the window by its frame or with Escape,
    // which runs neither click handler, counts as a cancel.
    UserInfoCancelled = true;
    UserInfo_LoadUserInformation(*this);
    F3OK->setVisible(!ProjectInfoAfterLoad);
    ESCCANCEL->setVisible(!ProjectInfoAfterLoad);
    CloseB->setVisible(ProjectInfoAfterLoad);
    setWindowTitle(QStringLiteral("Project Information"));
    USERBLOCK->setReadOnly(false);
}

// Stores the texts before accept(), because callers use them as soon as the dialog returns.
void TUserInformation::AcceptClick()
{
    UserInfoCancelled = false;
    UserInfo_StoreUserInformation(*this);
    accept();
}

void TUserInformation::CancelClick()
{
    UserInfoCancelled = true;
    reject();
}

void UserInfo_LoadUserInformation(TUserInformation &dialog)
{
    QStringList lines;
    for (const INFO_REC &line : ProjectInfoLines)
        lines.append(line.LINE);
    dialog.USERBLOCK->setPlainText(lines.join(u'\n'));
    dialog.USERBLOCK->moveCursor(QTextCursor::Start);
    // On the right stands the global project name; the edit of the same name is reached only
    // through the dialog.
    dialog.ProjectName->setText(ProjectName);
    dialog.username->setText(UserName);
}

void UserInfo_StoreUserInformation(const TUserInformation &dialog)
{
    for (INFO_REC &line : ProjectInfoLines)
        line.LINE.clear();
    const QStringList lines = dialog.USERBLOCK->toPlainText().split(u'\n');
    for (int i = 0; i < lines.size() && i < int(ProjectInfoLines.size()); ++i)
        ProjectInfoLines[std::size_t(i)].LINE = lines[i];
    ProjectName = dialog.ProjectName->text();
    UserName = dialog.username->text();
}

// Creates the form on first use and keeps it. With the default runner the call returns after the
// form is closed, and UserInfoCancelled then holds the answer.
void UserInfo_Show()
{
    if (!UserInformation)
        UserInformation = new TUserInformation(MainForm);
    if (UserInfo_Runner())
        UserInfo_Runner()(*UserInformation);
}

// A replacement must also return only when the answer is there, since Project_NewClick and the
// editor asked before a save read UserInfoCancelled straight after.
std::function<void(TUserInformation &dialog)> &UserInfo_Runner()
{
    static std::function<void(TUserInformation &)> runner = [](TUserInformation &dialog) { dialog.exec(); };
    return runner;
}

// ---- Commands ---------------------------------------------------------------------------------
void Project_NewClick()
{
    if (!Project_AskSaveChanges())
        return;
    if (MainForm != nullptr)
        MainForm->ShowWelcomeScreen();
    // The old changes were saved or given up at the question above, so the rebuilt tables start as
    // unchanged.
    ValuesChanged = false;
    DriveSize_BuildDriveTables(1);
    MainForm_UpdatePumpUnits(); // the pump pressures in the scale of the unit selection
    // The old texts must be gone before the form opens, because FormShow fills its fields from
    // them.
    ProjectName.clear();
    UserName.clear();
    for (INFO_REC &line : ProjectInfoLines)
        line.LINE.clear();
    ProjectInfoAfterLoad = false;
    UserInfo_Show();
    // Kept in a variable of its own, because a later showing of the form would set the shared flag
    // anew.
    const bool accepted = !UserInfoCancelled;
    if (accepted && MainForm_Hooks().ShowModelSelection)
        MainForm_Hooks().ShowModelSelection();
    Menu2_UpdateStatusBar();
    // Cleared even when the form was cancelled: the old values are gone by then, and Save must not
    // write the new ones over the old file.
    ProjectFileName.clear();
    if (accepted)
        showParameterOverview();
}

// False only for a file whose version or model was refused. Cancelling the save question or the
// dialog gives true, as there is nothing to report.
bool Project_OpenProject()
{
    if (!Project_AskSaveChanges())
        return true;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open QD70 File");
    request.Filter = kProjectFilter;
    request.InitialFolder = LoadDriveFileInitialDir;
    const QString fileName = Project_OpenDialog() ? Project_OpenDialog()(request) : QString();
    if (fileName.isEmpty())
        return true;
    const TTakeOver result = takeOverFile(fileName, 1, QStringLiteral("QD70 Link Software: "));
    if (result == TTakeOver::Loaded)
        afterLoad(true, fileName);
    return result != TTakeOver::Refused;
}

bool Project_OpenFile(const QString &fileName)
{
    return openNamed(fileName);
}

void Menu2_OpenProjectFile(const QString &fileName)
{
    openNamed(fileName);
}

bool Project_Saveproject(bool saveAs)
{
    // A project without a file, or one whose file has disappeared since, goes to Save As, so that
    // the user chooses the place.
    if (saveAs || ProjectFileName.isEmpty() || !QFile::exists(ProjectFileName))
        return Project_SaveProjectAs();
    // A failed write keeps the changed flag, so closing still asks to save.
    if (!FileDrive_WriteParameterFile(ParameterList, ProjectFileName))
        return false;
    ValuesChanged = false;
    return true;
}

bool Project_SaveProjectAs()
{
    TFileDialogRequest request;
    request.Title = QStringLiteral("Save QD70 File");
    request.Filter = kProjectFilter;
    request.InitialFolder = SaveDriveFileInitialDir;
    // The suggested name is the current file, else the project name, else a fixed one. A project
    // name has no extension yet; it is added below.
    if (!ProjectFileName.isEmpty()) {
        request.FileName = ProjectFileName;
    } else if (!ProjectName.isEmpty()) {
        // The name comes from a file: never let it pick a folder.
        request.FileName = QString(ProjectName).replace(u'/', u'_').replace(u'\\', u'_');
    } else {
        request.FileName = QStringLiteral("QD70PROJECT.QD70Proj");
    }
    QString fileName = Project_SaveDialog() ? Project_SaveDialog()(request) : QString();
    if (fileName.isEmpty())
        return false;

    // The comparison minds letter case, so ".qd70proj" brings the warning and is rewritten as
    // well.
    const QString extension = extensionOf(fileName);
    if (!extension.isEmpty() && extension != u'.' + kProjectExtension)
        Prompt_Warning(QStringLiteral("The Extension specified does not match the program's file extension, the "
                                      "program will automatically update the specified extension to the correct "
                                      "extension."));
    // "a" and "a.QDB" both become "a.QD70Proj". Whatever follows the last dot counts as the
    // extension, so "v1.2" becomes "v1.QD70Proj" after the warning.
    fileName.chop(extension.size());
    fileName += u'.' + kProjectExtension;

    // "No" at the replace question saves nothing: that is no success, and
    // the file (not the project) stays out of the recent documents.
    if (!Prompt_AskReplace(fileName))
        return false;
    if (!FileDrive_WriteParameterFile(ParameterList, fileName))
        return false;
    // Reached only after a successful write. A failed one keeps the changed flag and leaves the
    // project tied to its former file.
    ValuesChanged = false;
    ProjectFileName = fileName;
    Menu2_UpdateStatusBar();
    Project_AddRecentDocument(fileName);
    return true;
}

// Unlike the open commands, this returns true only when the values were loaded. The answer to the
// download question does not change the result.
bool Project_LoadBackupfile1Click()
{
    TFileDialogRequest request;
    if (!Project_AskSaveChanges())
        return false;
    request.Title = QStringLiteral("Open QD70 Backup File");
    request.Filter = kBackupFilter;
    request.InitialFolder = LoadDriveFileInitialDir;
    const QString fileName = Project_OpenDialog() ? Project_OpenDialog()(request) : QString();
    if (fileName.isEmpty())
        return false;
    const bool loaded = takeOverFile(fileName, 2, QStringLiteral("QD70 Software: ")) == TTakeOver::Loaded;
    // Comes before the test of the result, because a load that failed at the values has already
    // switched the drive model.
    Menu2_UpdateStatusBar();
    if (!loaded)
        return false;
    // Here Prg_L7 decides about the overview too, while afterLoad uses Prg_L13 for it.
    if (Prg_L7) {
        if (FileInfoLineCount > 0) {
            ProjectInfoAfterLoad = true;
            if (Prg_L8)
                UserInfo_Show();
        }
        showParameterOverview();
    }
    if (Prompt_Ask(TPromptKind::Confirmation,
                   QStringLiteral("Would you like to download the backup parameters to the QD70?"),
                   TPromptButtons::YesNo)
        == TPromptAnswer::Yes) {
        // Offers the communication setup first when there is no connection. Online is read again
        // afterwards, so the write command does not run if the program is still offline.
        if (!Online && MainForm != nullptr)
            MainForm->RunCommand(QStringLiteral("CommunicationSetupClick"));
        if (Online && MainForm != nullptr)
            MainForm->RunCommand(QStringLiteral("WriteToDriveClick"));
    }
    return true;
}

// The flag may still be set from the last load; clearing it brings back Accept and Cancel.
void Project_UserInformation1Click()
{
    ProjectInfoAfterLoad = false;
    UserInfo_Show();
}

// ---- Recent documents --------------------------------------------------------------------
TRecentDocumentsController &Project_RecentDocuments()
{
    static TRecentDocumentsController controller;
    return controller;
}

// A name without a file on disk is passed over, so it does not enter the list.
void Project_AddRecentDocument(const QString &fileName)
{
    if (QFile::exists(fileName))
        Project_RecentDocuments().Add(fileName);
}

// ---- Installation --------------------------------------------------------------------------
void Project_InstallCommands()
{
    auto &commands = MainForm_Commands();
    // The lambdas drop the results of the functions. Save passes false, which writes to the known
    // file without asking for a name.
    commands.insert(QStringLiteral("NewFileClick"), [] { Project_NewClick(); });
    commands.insert(QStringLiteral("OpenFileClick"), [] { Project_OpenProject(); });
    commands.insert(QStringLiteral("SaveFileClick"), [] { Project_Saveproject(false); });
    commands.insert(QStringLiteral("SaveAsClick"), [] { Project_SaveProjectAs(); });
    // Restore brings a backup file back.
    commands.insert(QStringLiteral("RestoreClick"), [] { Project_LoadBackupfile1Click(); });
    commands.insert(QStringLiteral("ProjectInfoClick"), [] { Project_UserInformation1Click(); });
    commands.insert(QStringLiteral("ShowBackstage"), [] { Backstage_Show(); });

    TMainFormHooks &hooks = MainForm_Hooks();
    hooks.OpenProjectFile = [](const QString &fileName) { Menu2_OpenProjectFile(fileName); };
    hooks.SaveAs = [] { return Project_SaveProjectAs(); };
    // A trend file of another drive model saves unsaved edits through Save As first.
    Oscil_ProjectSaver() = [] { return Project_SaveProjectAs(); };
    hooks.LoadRecentDocuments = [] { Project_RecentDocuments().LoadFromIniFile(Menu2_GetRecentDocumentsIniName()); };
    // The name for writing comes from a function of its own, so the file written need not be the
    // one that was read.
    hooks.SaveRecentDocuments = [] {
        Project_RecentDocuments().SaveToIniFile(Menu2_GetRecentDocumentsIniNameForWrite());
    };
    hooks.HideBackstage = [] { Backstage_Hide(); };

    FileDrive_ProjectInfoEditor() = [](TProjectInformation &info) {
        // Asked before a save: the editing form, whose Cancel stops the save, even after a
        // project was opened with its information shown read-only.
        ProjectInfoAfterLoad = false;
        UserInfo_Show();
        if (UserInfoCancelled)
            return false;
        // Taken after the form has stored its fields, so the save gets the edited texts and not
        // those from before.
        info = FileDrive_CurrentProjectInformation();
        return true;
    };
}
