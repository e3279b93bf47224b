// The project commands of the main window: New, Open, opening a named project,
// Save, Save As, loading a backup, the project information dialog and the
// recent documents. The commands are free functions over the program-wide
// project state so that tests can run them without the window's buttons.
#pragma once

#include "app/recentdocs.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// ---- File dialogs (replaceable for tests) ------------------------------------------------
struct TFileDialogRequest
{
    QString Title;
    QString Filter; // "Name (*.ext)|*.ext|"
    QString InitialFolder;
    QString FileName; // proposed name (save dialogs)
};
// Returns the chosen file name, empty when cancelled.
using TFileDialogFunction = std::function<QString(const TFileDialogRequest &request)>;
TFileDialogFunction &Project_OpenDialog();
TFileDialogFunction &Project_SaveDialog();
// Initial folders of the open dialog (LoadDriveFile) and the save dialog (SaveDriveFile).
inline QString LoadDriveFileInitialDir;
inline QString SaveDriveFileInitialDir;

// ---- Project information dialog ------------------------------------------------------
inline bool UserInfoCancelled = false;
inline bool ProjectInfoAfterLoad = false;

class TUserInformation : public QDialog
{
    Q_OBJECT

public:
    explicit TUserInformation(QWidget *parent = nullptr);

    void FormShow();
    void AcceptClick();
    void CancelClick();

    QLineEdit *ProjectName = nullptr;
    QLineEdit *username = nullptr;
    QPlainTextEdit *USERBLOCK = nullptr;
    QPushButton *F3OK = nullptr;
    QPushButton *ESCCANCEL = nullptr;
    QPushButton *CloseB = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
// Created on first use, owned by the main window.
inline QPointer<TUserInformation> UserInformation;

// Memo and edits from the program's project information, and back (the memo's first 20 lines).
void UserInfo_LoadUserInformation(TUserInformation &dialog);
void UserInfo_StoreUserInformation(const TUserInformation &dialog);
// Shows the dialog modally (created on first use when start-up created none).
void UserInfo_Show();
// Runs the dialog modally; tests replace it to answer without a user.
std::function<void(TUserInformation &dialog)> &UserInfo_Runner();

// ---- Commands -----------------------------------------------------------------------------
// Before the working values are replaced: "Save QD70 active parameter
// settings?" when values changed since the last load or save. False when the
// command is to stop: the question cancelled, or Yes and the Save As saved nothing.
bool Project_AskSaveChanges();
void Project_NewClick();
bool Project_OpenProject();
bool Project_OpenFile(const QString &fileName);
void Menu2_OpenProjectFile(const QString &fileName);
bool Project_Saveproject(bool saveAs);
bool Project_SaveProjectAs();
bool Project_LoadBackupfile1Click();
void Project_UserInformation1Click();

// ---- Recent documents ----------------------------------------------------------------
TRecentDocumentsController &Project_RecentDocuments();
// Adds the file when it exists.
void Project_AddRecentDocument(const QString &fileName);
// Takes a file's model, software version and values over as the project's,
// keeping no project file name, for a comparison with the drive. False when
// the file's version or model is not supported, or its values were not taken
// (the working values are then the model's defaults); a file whose header
// cannot be read leaves the project as it was.
bool Project_TakeOverFileForComparison(const QString &fileName);

// Fills the main window's project commands and hooks; run before the window is created.
void Project_InstallCommands();
