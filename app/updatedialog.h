// "Automatic Update": the update check at start and on demand, the update
// wizard and the update settings (notification choice, proxy). The dialog is
// made once by the main window and lives until the program ends.
//
// Main-window hooks:
//   AutoUpdate_Initialize(dialog, ...)    once, when the main window first shows
//   dialog.CheckForUpdateAuto()           the silent check; true: show UpdateNotice_Text
//   UpdateNotice_TickText(text)           the notice's next text on each timer tick
//   dialog.ShowUpdateDialog(QString())    "Check for updates" and the notice
//   dialog.ShowProxySettingDialog(),
//   dialog.SetAUU_CheckForUpdateFlag(on)  program properties
#pragma once

#include <functional>

#include "model/reg.h"
#include "platform/webupdate.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// Registry of the update settings.
inline constexpr char AutoUpdate_RegistryPath[] = "SOFTWARE\\KOVA\\QD70\\SETUP";
inline constexpr char AutoUpdate_NotificationSection[] = "AutomaticUpdate\\UpdateNotification";
inline constexpr char AutoUpdate_ProxySection[] = "AutomaticUpdate\\ProxySettings";
// The update server and its HTTP login ("ADDR", "UN", "PW").
inline constexpr char AutoUpdate_ServerSection[] = "AutomaticUpdate\\Server";
inline constexpr char AutoUpdate_DefaultServer[] = "https://update.qd70link.invalid";
inline constexpr char AutoUpdate_ControlFilePath[] = "/update/KCMC/QD70LINKP/QD70LINKP.INF";
inline constexpr char AutoUpdate_StartKey[] = "CO49UQSX";

// The status-bar notice of an update found at start.
inline constexpr char UpdateNotice_Text[] = "UPDATE AVAILABLE";
inline constexpr char UpdateNotice_ClickText[] = "CLICK HERE TO UPDATE";
QString UpdateNotice_TickText(const QString &current);

struct TAutoUpdateServer
{
    QString Address;
    QString UserName;
    QString Password;
};
TAutoUpdateServer AutoUpdate_ReadServerSettings(const QString &registryPath = QString::fromLatin1(AutoUpdate_RegistryPath));
void AutoUpdate_WriteServerSettings(const TAutoUpdateServer &server,
                                    const QString &registryPath = QString::fromLatin1(AutoUpdate_RegistryPath));
// The address of a file on a server ("https://host[:port]"); empty without a server.
QString AutoUpdate_ControlFileUrl(const QString &server,
                                  const QString &path = QString::fromLatin1(AutoUpdate_ControlFilePath));

class TUpdateAvailableDialog : public QDialog
{
public:
    explicit TUpdateAvailableDialog(QWidget *parent = nullptr);
    ~TUpdateAvailableDialog() override;

    // Page indices of the wizard.
    enum Page {
        pgFirstStart = 0, pgCheck, pgAvailable, pgWhatsNew, pgLicense, pgFiles, pgDownload, pgDone, pgProxy
    };

    bool AuInitialized = false;
    QString AU_StartKey;
    bool AuFirstTimeStart = false;
    bool boolAutoUpdateNotificationEnabled = true;
    bool boolUpdateAvailable = false;
    bool boolSuppressDialogs = false;
    bool boolSuppressError = false;
    bool boolAbortAutoUpdate = false;
    int boolUpdateStatus = 0;
    int intProxyReturnPage = 0;

    // The path, start key and control-file address must be given; the HTTP
    // login may be empty (a server without login).
    void initializeAU(const QString &TAU_RGP_Update, const QString &TAU_strProgramName,
                      const QString &TAUU_AU_StartKey, const QString &TAUU_InfoFileUrl,
                      const QString &TAUU_HttpPassword, const QString &TAUU_HttpUsername);
    bool CheckForUpdateAuto();
    // The start-up check without waiting for the server (the first-start page
    // is still shown first): `done` gets the answer when it has come.
    void CheckForUpdateAutoAsync(const std::function<void(bool available)> &done);
    bool CheckForUpdate(bool ShowDialog);
    int ShowUpdateDialog(const QString &strCaption);
    void ShowProxySettingDialog();
    void SetAUU_CheckForUpdateFlag(bool Value);

    void LoadNotificationSettings();
    void SaveNotificationSettings();
    void LoadProxySettings();
    // False (with a message) when the port is not a whole number from 1 to 65535.
    bool SaveProxySettings();
    void Transfer_Settings();
    int process_next_step();

    // Button handlers.
    void CloseFirstStartClick();
    void ProxySettingsClick();
    void CheckNowClick();
    void UpdateNowClick();
    void AbortUpdateClick();
    void ProxyAcceptClick();
    void ProxyCancelClick();

    void reject() override;

    TReg REGIST;
    TWebUpdate WebUpdate1;

    QStackedWidget *cxUpdatePageControl = nullptr;
    QRadioButton *R1 = nullptr;
    QRadioButton *R2 = nullptr;
    QLabel *lblUpdateLabelStatus = nullptr;
    QCheckBox *AutoUpdateNoteCheckBox = nullptr;
    QCheckBox *AutoUpdateNoteCheckBox2 = nullptr;
    QPushButton *CheckNowBtn = nullptr;
    QPushButton *UpdateNowBtn = nullptr;
    QPushButton *AvailableCancelBtn = nullptr;
    QPlainTextEdit *UpdateInfoMemo = nullptr;
    QListWidget *checklist = nullptr;
    QPushButton *NextFilesBtn = nullptr;
    QLabel *lblFileName = nullptr;
    QLabel *lblFileCount = nullptr;
    QProgressBar *ProgressSingleFile = nullptr;
    QPushButton *RestartNowBtn = nullptr;
    QCheckBox *UseProxy = nullptr;
    QLineEdit *ProxyAddress = nullptr;
    QLineEdit *ProxyPort = nullptr;
    QLineEdit *ProxyUserName = nullptr;
    QLineEdit *ProxyPassword = nullptr;
    QPushButton *ProxyAcceptBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPages();
    void setNotificationBoxes(bool on);
    void countMarkedFiles();
    void connectComponent();
    // Stops the check or the update under way (Cancel, closing the window).
    void endWait();
    void closeDialog();
    // Removes a password stored in the clear from the settings file.
    void removePlainPassword();

    QString m_programName;
    bool m_checking = false; // "&Check Now" asks the server
    bool m_updating = false;
    // The proxy password lives only in memory for this session (see .cpp).
    QString m_proxyPassword;
    bool m_plainPasswordInStore = false;
};

// The program's one update dialog (made by the main window).
inline TUpdateAvailableDialog *UpdateAvailableDialog = nullptr;

// initializeAU with the update server's address and HTTP login from the
// settings under registryPath ("AutomaticUpdate\Server") and the control file
// at controlFilePath on that server (the main window's start-up step).
void AutoUpdate_Initialize(TUpdateAvailableDialog &dialog, const QString &registryPath, const QString &programName,
                           const QString &firstStartKey, const QString &controlFilePath);
