/*
 * Runs the update wizard, its stored settings and the callbacks of the web-update component.
 * AutoUpdate_Initialize reads the server settings and passes them to initializeAU; until that
 * succeeds, the checks only report an error. A check asks WebUpdate1 for a newer version, and
 * Update Now starts DoUpdate, whose callbacks switch the page and wait in process_next_step until
 * a button sets boolUpdateStatus. Checks and callbacks share boolSuppressDialogs,
 * boolSuppressError and boolAbortAutoUpdate, which decide what the user gets to see. Leaving the
 * window goes through endWait, so that a wait under way is released.
 */
#include "app/updatedialog.h"

#include "model/appstate.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>
#include <initializer_list>

namespace {

const QString kNoUpdate =
    QStringLiteral("No update available, you are currently using the most recent version of this software.");
const QString kNotInitialized = QStringLiteral("Automatic Update Not Initialized!");
// The neutral text of the check page: ShowUpdateDialog and a check that finds nothing put it back
// after "Checking for updates...".
const QString kMightBeAvailable = QStringLiteral("Updates might be available for this software.");
const QString kCheckCaption = QStringLiteral("Check for Update");
const QString kNotifyCaption = QStringLiteral("Check for updates on startup of this program (recommended).");

// The texts end in '#' because OnStatus appends the code: 2 becomes "Update Not Found Error #2".
// An empty result marks a code that is not reported, and OnStatus then returns without a message.
QString statusText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Access Error #");
    case 2: return QStringLiteral("Update Not Found Error #");
    case 8: return QStringLiteral("CAB Error #");
    case 9: return QStringLiteral("Spawning Error #");
    case 10: return QStringLiteral("Incorrect Source Error #");
    case 11: return QStringLiteral("Signature Error #");
    case 16: return QStringLiteral("Post connection Failure Error #");
    case 17: return QStringLiteral("Post Error #");
    case 19: return QStringLiteral("File Replace Error #");
    case 255: return QStringLiteral("Automatic Update Error Code: #");
    default: return QString();
    }
}

// The label has no parent yet; it gets one when makePage puts it into a page's layout.
QLabel *title(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A page: its texts from the top, its buttons in a row at the bottom.
QWidget *makePage(std::initializer_list<QWidget *> items, std::initializer_list<QPushButton *> buttons)
{
    // The page is created without a parent and belongs to the stacked widget once the caller adds
    // it. Items and buttons become children of the page through the layouts, so nothing here is
    // deleted by hand.
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    for (QWidget *item : items)
        box->addWidget(item);
    // The stretch takes the spare height and so keeps the button row at the bottom; the one in the
    // row pushes the buttons to the right.
    box->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    box->addLayout(row);
    return page;
}

} // namespace

QString UpdateNotice_TickText(const QString &current)
{
    // Alternates between the two texts. Any other text, an empty one included, gives
    // UpdateNotice_Text, so the first tick needs no special case.
    return current == QLatin1String(UpdateNotice_Text) ? QString::fromLatin1(UpdateNotice_ClickText)
                                                       : QString::fromLatin1(UpdateNotice_Text);
}

TAutoUpdateServer AutoUpdate_ReadServerSettings(const QString &registryPath)
{
    TReg reg;
    reg.SetPath(registryPath);
    const QString s = QString::fromLatin1(AutoUpdate_ServerSection);
    TAutoUpdateServer server;
    // Only the address has a default. The login falls back to empty strings, which initializeAU
    // accepts.
    server.Address = reg.ReadString(s, QStringLiteral("ADDR"), QString::fromLatin1(AutoUpdate_DefaultServer));
    server.UserName = reg.ReadString(s, QStringLiteral("UN"), QString());
    server.Password = reg.ReadString(s, QStringLiteral("PW"), QString());
    return server;
}

void AutoUpdate_WriteServerSettings(const TAutoUpdateServer &server, const QString &registryPath)
{
    TReg reg;
    reg.SetPath(registryPath);
    // Section and keys must stay the same as in AutoUpdate_ReadServerSettings, or the written
    // values are not found again.
    const QString s = QString::fromLatin1(AutoUpdate_ServerSection);
    reg.WriteString(s, QStringLiteral("ADDR"), server.Address);
    reg.WriteString(s, QStringLiteral("UN"), server.UserName);
    reg.WriteString(s, QStringLiteral("PW"), server.Password);
}

QString AutoUpdate_ControlFileUrl(const QString &server, const QString &path)
{
    QString base = server.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.isEmpty() ? QString() : base + (path.startsWith(u'/') ? path : u'/' + path);
}

void AutoUpdate_Initialize(TUpdateAvailableDialog &dialog, const QString &registryPath, const QString &programName,
                           const QString &firstStartKey, const QString &controlFilePath)
{
    const TAutoUpdateServer server = AutoUpdate_ReadServerSettings(registryPath);
    // The password comes before the user name here. Both are QStrings, so the compiler does not
    // notice when they are swapped.
    dialog.initializeAU(registryPath, programName, firstStartKey,
                        AutoUpdate_ControlFileUrl(server.Address, controlFilePath), server.Password, server.UserName);
}

TUpdateAvailableDialog::TUpdateAvailableDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Automatic Update"));
    REGIST.SetName(QStringLiteral("REGIST"));
    // The pages come first because the callbacks, and the settings loaded later by initializeAU,
    // work on the widgets made here.
    buildPages();
    connectComponent();
}

TUpdateAvailableDialog::~TUpdateAvailableDialog()
{
    // Clears the global pointer only when it refers to this dialog, so destroying another instance
    // leaves it alone.
    if (UpdateAvailableDialog == this)
        UpdateAvailableDialog = nullptr;
}

void TUpdateAvailableDialog::buildPages()
{
    // Pages are reached by index, so they must be added in the order of the Page enum. That is why
    // the licence page is added although it is not shown: without it pgFiles and the pages after
    // it would be off by one.
    cxUpdatePageControl = new QStackedWidget(this);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(cxUpdatePageControl);

    auto button = [this](const QString &caption, void (TUpdateAvailableDialog::*handler)()) {
        auto *b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    // Connects to the overridden reject(), so that these buttons also end a running check or
    // update through endWait.
    auto closeButton = [this](const QString &caption) {
        auto *b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, &TUpdateAvailableDialog::reject);
        return b;
    };
    // Only records the answer, 1 to go on and 2 to cancel. The page changes when process_next_step
    // sees the value and returns to the callback that is waiting.
    auto answerButton = [this](const QString &caption, int answer) {
        auto *b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, [this, answer] { boolUpdateStatus = answer; });
        return b;
    };

    // 0: first start.
    R1 = new QRadioButton(
        QStringLiteral("Yes, I would like to enable the automatic update notification (recommended)."));
    R2 = new QRadioButton(QStringLiteral("No, I would like to check for updates manually (See info below)."));
    // Both radio buttons end up with the same page as parent, which is what makes them exclude
    // each other. LoadNotificationSettings replaces this preset with the stored choice.
    R1->setChecked(true);
    auto *explain = new QLabel(QStringLiteral(
        "This program can look for a newer version of itself each time it starts and tell you when one is "
        "available."));
    explain->setWordWrap(true);
    // What R2's "(See info below)" refers to.
    auto *manualInfo = new QLabel(QStringLiteral(
        "Info: you can check for updates yourself at any time: \"Check for Update\" on the HELP tab of the "
        "ribbon, or FILE > Help > \"Check for Update\". The choice can be changed later under FILE > "
        "Properties > Program Startup > \"Check for updates\"."));
    manualInfo->setObjectName(QStringLiteral("ManualCheckInfo"));
    manualInfo->setWordWrap(true);
    cxUpdatePageControl->addWidget(
        makePage({title(QStringLiteral("Automatic Update Notification")), explain, R1, R2, manualInfo},
                 {button(QStringLiteral("&Close"), &TUpdateAvailableDialog::CloseFirstStartClick),
                  button(QStringLiteral("&Proxy Settings"), &TUpdateAvailableDialog::ProxySettingsClick)}));

    // 1: check now.
    lblUpdateLabelStatus = new QLabel(kMightBeAvailable);
    // A second box with the same caption sits on the proxy page; setNotificationBoxes keeps the
    // two equal.
    AutoUpdateNoteCheckBox = new QCheckBox(kNotifyCaption);
    CheckNowBtn = button(QStringLiteral("&Check Now"), &TUpdateAvailableDialog::CheckNowClick);
    cxUpdatePageControl->addWidget(
        makePage({title(QStringLiteral("Would you like to check for updates now?")), lblUpdateLabelStatus,
                  AutoUpdateNoteCheckBox},
                 {CheckNowBtn, closeButton(QStringLiteral("&Cancel")),
                  button(QStringLiteral("&Proxy Settings"), &TUpdateAvailableDialog::ProxySettingsClick)}));

    // 2: updates are available.
    UpdateNowBtn = button(QStringLiteral("&Update Now"), &TUpdateAvailableDialog::UpdateNowClick);
    // Kept as a member because UpdateNowClick disables it while the update runs.
    AvailableCancelBtn = closeButton(QStringLiteral("&Cancel"));
    cxUpdatePageControl->addWidget(makePage(
        {title(QStringLiteral("Updates are available!")),
         new QLabel(QStringLiteral("Click 'Update Now' button to start the update process")),
         new QLabel(QStringLiteral("What's new in this update")), new QLabel(QStringLiteral("License Agreement")),
         new QLabel(QStringLiteral("Files available for update")), new QLabel(QStringLiteral("Download files")),
         new QLabel(QStringLiteral("Finalize Update"))},
        {UpdateNowBtn, AvailableCancelBtn}));

    // 3: what's new.
    UpdateInfoMemo = new QPlainTextEdit;
    UpdateInfoMemo->setReadOnly(true);
    cxUpdatePageControl->addWidget(makePage({title(QStringLiteral("What's new in this update")), UpdateInfoMemo},
                                            {answerButton(QStringLiteral("&Next"), 1),
                                             answerButton(QStringLiteral("&Cancel"), 2)}));

    // 4: licence (never shown).
    cxUpdatePageControl->addWidget(makePage({title(QStringLiteral("License Agreement"))}, {}));

    // 5: files.
    checklist = new QListWidget;
    // itemChanged also fires while OnFileList fills the list, not just on user clicks. The list is
    // still empty here, so countMarkedFiles does not run before NextFilesBtn exists.
    connect(checklist, &QListWidget::itemChanged, this, [this] { countMarkedFiles(); });
    NextFilesBtn = answerButton(QStringLiteral("&Next"), 1);
    cxUpdatePageControl->addWidget(makePage(
        {title(QStringLiteral("Files available for update")),
         new QLabel(QStringLiteral("Select files to update then press Next to start update process")), checklist},
        {NextFilesBtn, answerButton(QStringLiteral("&Cancel"), 2)}));

    // 6: download.
    lblFileName = new QLabel;
    lblFileCount = new QLabel;
    ProgressSingleFile = new QProgressBar;
    auto *fileRow = new QWidget;
    auto *fileGrid = new QGridLayout(fileRow);
    fileGrid->setContentsMargins(0, 0, 0, 0);
    fileGrid->addWidget(new QLabel(QStringLiteral("Active file: ")), 0, 0);
    fileGrid->addWidget(lblFileName, 0, 1);
    fileGrid->addWidget(new QLabel(QStringLiteral("Number of files: ")), 1, 0);
    fileGrid->addWidget(lblFileCount, 1, 1);
    cxUpdatePageControl->addWidget(makePage(
        {title(QStringLiteral("Downloading files from update server...")), fileRow,
         new QLabel(QStringLiteral("The automatic update will abort if the connection is lost for more than 20 sec.")),
         ProgressSingleFile},
        {button(QStringLiteral("&Abort Update"), &TUpdateAvailableDialog::AbortUpdateClick)}));

    // 7: download completed.
    RestartNowBtn = answerButton(QStringLiteral("&Restart Now"), 1);
    cxUpdatePageControl->addWidget(makePage(
        {title(QStringLiteral("Download completed.")),
         new QLabel(QStringLiteral("Click the 'Restart Now' button to install the update and restart your program."))},
        {RestartNowBtn, answerButton(QStringLiteral("&Cancel"), 2)}));

    // 8: proxy settings.
    UseProxy = new QCheckBox(QStringLiteral("Use Proxy Server"));
    ProxyAddress = new QLineEdit;
    ProxyAddress->setMaxLength(60);
    ProxyPort = new QLineEdit(QStringLiteral("8100"));
    // Five digits are enough for 65535, but also let 99999 through; SaveProxySettings checks the
    // range.
    ProxyPort->setMaxLength(5);
    ProxyUserName = new QLineEdit;
    ProxyUserName->setMaxLength(60);
    ProxyPassword = new QLineEdit;
    ProxyPassword->setMaxLength(60);
    ProxyPassword->setEchoMode(QLineEdit::Password);
    AutoUpdateNoteCheckBox2 = new QCheckBox(kNotifyCaption);
    auto *proxyGrid = new QWidget;
    auto *grid = new QGridLayout(proxyGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"Address:", ProxyAddress}, {"Port:", ProxyPort}, {"User name:", ProxyUserName}, {"Password:", ProxyPassword}};
    // The row number goes up only after the edit field is placed, so a caption and its field share
    // a row.
    int r = 0;
    for (const auto &[caption, edit] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption)), r, 0);
        grid->addWidget(edit, r++, 1);
    }
    ProxyAcceptBtn = button(QStringLiteral("&Accept"), &TUpdateAvailableDialog::ProxyAcceptClick);
    cxUpdatePageControl->addWidget(
        makePage({UseProxy, proxyGrid, AutoUpdateNoteCheckBox2},
                 {ProxyAcceptBtn, button(QStringLiteral("&Cancel"), &TUpdateAvailableDialog::ProxyCancelClick)}));

    // The radio buttons only move the check boxes. The choice is stored when CloseFirstStartClick
    // calls SaveNotificationSettings.
    connect(R1, &QRadioButton::clicked, this, [this] { setNotificationBoxes(true); });
    connect(R2, &QRadioButton::clicked, this, [this] { setNotificationBoxes(false); });
    for (QCheckBox *box : {AutoUpdateNoteCheckBox, AutoUpdateNoteCheckBox2})
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            // Unlike the radio buttons, a check box stores the choice at once, even when the proxy
            // page is then left with Cancel.
            SetAUU_CheckForUpdateFlag(on);
            setNotificationBoxes(on);
        });
}

// setChecked does not emit clicked, so the handlers connected in buildPages are not triggered
// again from here.
void TUpdateAvailableDialog::setNotificationBoxes(bool on)
{
    AutoUpdateNoteCheckBox->setChecked(on);
    AutoUpdateNoteCheckBox2->setChecked(on);
}

// Shows how many files are ticked, for example "2" when one of three is cleared. Next is disabled
// at zero, so the update cannot go on from the file page with nothing selected.
void TUpdateAvailableDialog::countMarkedFiles()
{
    int marked = 0;
    for (int i = 0; i < checklist->count(); ++i)
        if (checklist->item(i)->checkState() == Qt::Checked)
            ++marked;
    lblFileCount->setText(QString::number(marked));
    NextFilesBtn->setEnabled(marked > 0);
}

void TUpdateAvailableDialog::initializeAU(const QString &TAU_RGP_Update, const QString &TAU_strProgramName,
                                          const QString &TAUU_AU_StartKey, const QString &TAUU_InfoFileUrl,
                                          const QString &TAUU_HttpPassword, const QString &TAUU_HttpUsername)
{
    if (TAU_RGP_Update.isEmpty() || TAU_strProgramName.isEmpty() || TAUU_AU_StartKey.isEmpty()
        || TAUU_InfoFileUrl.isEmpty()) {
        // A refused call also switches off an earlier successful set-up: the old values stay in
        // place, but the checks now stop with an error message.
        AuInitialized = false;
        return;
    }
    AuInitialized = true;
    // The path and the start key must be set before the two Load calls at the end, which read from
    // this path and compare the stored ID with the key.
    REGIST.SetPath(TAU_RGP_Update);
    m_programName = TAU_strProgramName;
    AU_StartKey = TAUU_AU_StartKey;
    WebUpdate1.InfoFileUrl = QUrl(TAUU_InfoFileUrl);
    WebUpdate1.HttpPassword = TAUU_HttpPassword;
    WebUpdate1.HttpUserName = TAUU_HttpUsername;
    WebUpdate1.TargetFolder = VarDrive_ProgramDataFolder() + QStringLiteral("/updates");
    intProxyReturnPage = 0;
    // Besides filling the proxy page, this hands the proxy to WebUpdate1 through
    // Transfer_Settings.
    LoadProxySettings();
    LoadNotificationSettings();
}

// ---- Settings -------------------------------------------------------------------------

void TUpdateAvailableDialog::SetAUU_CheckForUpdateFlag(bool Value)
{
    // Sets the flag, the radio buttons and the stored value together. The two check boxes are left
    // out; showEvent brings them into line when the dialog is next shown.
    boolAutoUpdateNotificationEnabled = Value;
    (Value ? R1 : R2)->setChecked(true);
    // Before initializeAU the store has no path to write under.
    if (!REGIST.Path().isEmpty())
        REGIST.WriteBoolean(QString::fromLatin1(AutoUpdate_NotificationSection), QStringLiteral("UpdateNotification"),
                        Value);
}

void TUpdateAvailableDialog::LoadNotificationSettings()
{
    const QString s = QString::fromLatin1(AutoUpdate_NotificationSection);
    // The value read goes through the setter, which writes it back. On a store without an entry
    // this saves the default, true.
    SetAUU_CheckForUpdateFlag(REGIST.ReadBoolean(s, QStringLiteral("UpdateNotification"), true));
    // The first-start page is due while the stored ID differs from the start key. A program that
    // passes a new key therefore shows the page once more, even to users who have answered it
    // before.
    AuFirstTimeStart = REGIST.ReadString(s, QStringLiteral("FirstTimeStartID"), QString()) != AU_StartKey;
}

void TUpdateAvailableDialog::SaveNotificationSettings()
{
    // Storing the start key is what ends the first-start state. Only the page's Close button leads
    // here; closing the window by its frame stores nothing, so the page comes up again.
    const QString s = QString::fromLatin1(AutoUpdate_NotificationSection);
    boolAutoUpdateNotificationEnabled = R1->isChecked();
    REGIST.WriteBoolean(s, QStringLiteral("UpdateNotification"), boolAutoUpdateNotificationEnabled);
    REGIST.WriteString(s, QStringLiteral("FirstTimeStartID"), AU_StartKey);
    AuFirstTimeStart = false;
}

// The proxy password is never written to the settings file (a plain INI
// file): it is kept in memory for this session and asked for when the proxy
// wants it and none is known. A password found in the file (written in the
// clear by an older version) is used for this session and removed from the
// file as soon as it is read; when that fails, the next load or save of the
// proxy settings tries again.
void TUpdateAvailableDialog::LoadProxySettings()
{
    // Runs before each check as well as at set-up, and overwrites the fields of the proxy page
    // with the stored values. Edits that were not accepted are lost at that point.
    const QString s = QString::fromLatin1(AutoUpdate_ProxySection);
    UseProxy->setChecked(REGIST.ReadBoolean(s, QStringLiteral("USE"), false));
    ProxyAddress->setText(REGIST.ReadString(s, QStringLiteral("ADDR"), QString()));
    // Port 0 can be loaded although SaveProxySettings refuses it; Transfer_Settings then treats it
    // as no proxy.
    ProxyPort->setText(REGIST.ReadIntegerAsString(s, QStringLiteral("PORT"), 8080, 0, 65535));
    ProxyUserName->setText(REGIST.ReadString(s, QStringLiteral("UN"), QString()));
    const QString stored = REGIST.ReadString(s, QStringLiteral("PW"), QString());
    m_plainPasswordInStore = !stored.isEmpty();
    // A password already known in this session wins over the one in the file. The copy must be
    // taken before removePlainPassword clears the entry.
    if (m_plainPasswordInStore && m_proxyPassword.isEmpty())
        m_proxyPassword = stored;
    removePlainPassword();
    ProxyPassword->setText(m_proxyPassword);
    Transfer_Settings();
}

void TUpdateAvailableDialog::removePlainPassword()
{
    // The flag is tested first, so nothing is written when the file held no password. It is
    // cleared only after a successful write, which is what makes a later call try again.
    if (m_plainPasswordInStore
        && REGIST.WriteString(QString::fromLatin1(AutoUpdate_ProxySection), QStringLiteral("PW"), QString()))
        m_plainPasswordInStore = false;
}

bool TUpdateAvailableDialog::SaveProxySettings()
{
    bool ok = false;
    const int port = ProxyPort->text().trimmed().toInt(&ok);
    // The port is checked before anything is written, so a refusal leaves the store and WebUpdate1
    // as they were. An empty field or "80a" fails in toInt; "0" and "70000" fail on the range.
    // This holds even when the proxy is switched off.
    if (!ok || port < 1 || port > 65535) {
        Prompt_Error(QStringLiteral("The proxy port must be a whole number from 1 to 65535."));
        return false;
    }
    const QString s = QString::fromLatin1(AutoUpdate_ProxySection);
    REGIST.WriteBoolean(s, QStringLiteral("USE"), UseProxy->isChecked());
    REGIST.WriteString(s, QStringLiteral("ADDR"), ProxyAddress->text());
    REGIST.WriteInteger(s, QStringLiteral("PORT"), port);
    REGIST.WriteString(s, QStringLiteral("UN"), ProxyUserName->text());
    removePlainPassword();
    // Must come before Transfer_Settings, which takes the password from this member and not from
    // the field.
    m_proxyPassword = ProxyPassword->text();
    Transfer_Settings();
    return true;
}

void TUpdateAvailableDialog::Transfer_Settings()
{
    TWebUpdateProxy &proxy = WebUpdate1.Proxy;
    bool ok = false;
    const int port = ProxyPort->text().trimmed().toInt(&ok);
    // Tests the port again because LoadProxySettings comes here without the check made by
    // SaveProxySettings.
    if (UseProxy->isChecked() && ok && port >= 1 && port <= 65535) {
        proxy.Use = true;
        proxy.Address = ProxyAddress->text();
        proxy.Port = port;
        proxy.UserName = ProxyUserName->text();
        proxy.Password = m_proxyPassword;
    } else {
        // Off, or a port that is no whole number: no proxy.
        proxy = TWebUpdateProxy{};
    }
}

// ---- Checks ---------------------------------------------------------------------------

bool TUpdateAvailableDialog::CheckForUpdateAuto()
{
    if (!AuInitialized) {
        Prompt_Error(kNotInitialized);
        return false;
    }
    // The first-start page is modal, so the user's choice is already in
    // boolAutoUpdateNotificationEnabled when the next test reads it.
    if (AuFirstTimeStart)
        ShowUpdateDialog(QString());
    if (!boolAutoUpdateNotificationEnabled)
        return false;
    LoadProxySettings();
    // Both flags are raised for the length of the check: the callbacks then open no page, show no
    // error and ask for no password. They are lowered afterwards so that a later update can show
    // its pages.
    boolSuppressDialogs = true;
    boolSuppressError = true;
    boolAbortAutoUpdate = false;
    // A newer version that lists no files does not count as an update. The result is kept, so
    // ShowUpdateDialog opens directly on the page for available updates.
    boolUpdateAvailable = WebUpdate1.NewVersionAvailable() && !WebUpdate1.Info().Files.isEmpty();
    boolSuppressDialogs = false;
    boolSuppressError = false;
    return boolUpdateAvailable;
}

void TUpdateAvailableDialog::CheckForUpdateAutoAsync(const std::function<void(bool available)> &done)
{
    // Each way out calls done once. The two early exits call it before this function returns, so
    // the caller must be ready for the answer by then.
    if (!AuInitialized) {
        Prompt_Error(kNotInitialized);
        done(false);
        return;
    }
    if (AuFirstTimeStart)
        ShowUpdateDialog(QString());
    if (!boolAutoUpdateNotificationEnabled) {
        done(false);
        return;
    }
    LoadProxySettings();
    boolAbortAutoUpdate = false;
    // The check is silent: the component reports no error while it runs.
    WebUpdate1.NewVersionAvailableAsync([this, done](bool newer) {
        // The lambda holds its own copy of done, since the caller's function object may be gone
        // when the answer arrives. It also uses this dialog, which must still exist then.
        boolUpdateAvailable = newer && !WebUpdate1.Info().Files.isEmpty();
        done(boolUpdateAvailable);
    });
}

bool TUpdateAvailableDialog::CheckForUpdate(bool ShowDialog)
{
    // The check on demand: pages stay suppressed, but errors are shown. It does not change
    // boolUpdateAvailable; CheckNowClick does that with the result.
    if (!AuInitialized) {
        Prompt_Error(kNotInitialized);
        return false;
    }
    LoadProxySettings();
    boolSuppressDialogs = true;
    boolSuppressError = false;
    boolAbortAutoUpdate = false;
    const bool found = WebUpdate1.NewVersionAvailable() && !WebUpdate1.Info().Files.isEmpty();
    if (!found && ShowDialog)
        Prompt_Information(kNoUpdate);
    boolSuppressDialogs = false;
    return found;
}

void TUpdateAvailableDialog::CheckNowClick()
{
    if (!AuInitialized) {
        Prompt_Error(kNotInitialized);
        return;
    }
    LoadProxySettings();
    lblUpdateLabelStatus->setText(QStringLiteral("Checking for updates..."));
    // Draws the new text at once instead of leaving it to the event loop, as the check starts
    // right after.
    lblUpdateLabelStatus->repaint();
    // Cancel, or closing the window, while the server is asked stops the check.
    m_checking = true;
    // Passes false because this method shows the "no update" message itself, and only if the check
    // was not aborted.
    const bool found = CheckForUpdate(false);
    m_checking = false;
    // There are three outcomes: found, nothing found, and aborted by the user or by an error from
    // OnStatus. The last shows nothing more here, and the label keeps its text until
    // ShowUpdateDialog resets it.
    if (found) {
        lblUpdateLabelStatus->setText(QStringLiteral("Update Available"));
        cxUpdatePageControl->setCurrentIndex(pgAvailable);
        boolUpdateAvailable = true;
    } else if (!boolAbortAutoUpdate) {
        boolUpdateAvailable = false;
        lblUpdateLabelStatus->setText(kMightBeAvailable);
        Prompt_Information(kNoUpdate);
    }
}

// ---- Showing --------------------------------------------------------------------------

int TUpdateAvailableDialog::ShowUpdateDialog(const QString &strCaption)
{
    // The first-start page goes before the others, even when an update is already known.
    cxUpdatePageControl->setCurrentIndex(AuFirstTimeStart ? pgFirstStart
                                                          : (boolUpdateAvailable ? pgAvailable : pgCheck));
    lblUpdateLabelStatus->setText(kMightBeAvailable);
    // A caption "Demo" gives "Demo - Check for Update"; without one the title is just "Check for
    // Update".
    setWindowTitle(strCaption.isEmpty() ? kCheckCaption : strCaption + QStringLiteral(" - ") + kCheckCaption);
    // Blocks until the dialog is closed, which CheckForUpdateAuto relies on. The return value is 0
    // however the dialog ended.
    exec();
    return 0;
}

void TUpdateAvailableDialog::ShowProxySettingDialog()
{
    // -1 means that there is no wizard page to go back to, so ProxyCancelClick closes the dialog
    // instead.
    intProxyReturnPage = -1;
    cxUpdatePageControl->setCurrentIndex(pgProxy);
    exec();
}

void TUpdateAvailableDialog::showEvent(QShowEvent *event)
{
    // The setting may have changed while the dialog was hidden, as SetAUU_CheckForUpdateFlag does
    // not touch the boxes.
    setNotificationBoxes(boolAutoUpdateNotificationEnabled);
    QDialog::showEvent(event);
}

void TUpdateAvailableDialog::closeDialog()
{
    // Calls the base class and so passes by endWait, which the overridden reject() would run. Does
    // nothing when the dialog is already hidden.
    if (isVisible())
        QDialog::reject();
}

void TUpdateAvailableDialog::endWait()
{
    if (m_checking) {
        // The check ends as cancelled: no "No update available" after it.
        boolAbortAutoUpdate = true;
        WebUpdate1.Cancel();
    }
    if (!m_updating)
        return;
    // Ends the loop in process_next_step as if Cancel had been pressed. Without it the loop would
    // go on waiting for a button in a window that is no longer visible.
    boolUpdateStatus = 2;
    WebUpdate1.Cancel();
}

void TUpdateAvailableDialog::closeEvent(QCloseEvent *event)
{
    endWait();
    QDialog::closeEvent(event);
}

void TUpdateAvailableDialog::reject()
{
    // Cancel buttons and the Escape key arrive here. The running work is stopped before the window
    // is hidden.
    endWait();
    QDialog::reject();
}

void TUpdateAvailableDialog::CloseFirstStartClick()
{
    // Saves before closing, so that the code after exec() already finds the new choice.
    SaveNotificationSettings();
    closeDialog();
}

void TUpdateAvailableDialog::ProxySettingsClick()
{
    // Remembers the page the user came from: opened from the check page, index 1, both Accept and
    // Cancel lead back to 1.
    intProxyReturnPage = cxUpdatePageControl->currentIndex();
    cxUpdatePageControl->setCurrentIndex(pgProxy);
}

void TUpdateAvailableDialog::ProxyAcceptClick()
{
    // A refused port keeps the proxy page open for correction. After a successful save, Accept
    // leaves by the same way as Cancel.
    if (!SaveProxySettings())
        return;
    ProxyCancelClick();
}

void TUpdateAvailableDialog::ProxyCancelClick()
{
    if (intProxyReturnPage < 0)
        closeDialog();
    else
        cxUpdatePageControl->setCurrentIndex(intProxyReturnPage);
}

// ---- Updating -------------------------------------------------------------------------

int TUpdateAvailableDialog::process_next_step()
{
    // Waits for the user inside a callback while the window stays usable. The reset to 0 drops an
    // answer left from an earlier page, and WaitForMoreEvents lets the loop sleep between events.
    // Any answer other than 1 is returned as 2.
    boolUpdateStatus = 0;
    while (boolUpdateStatus == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return boolUpdateStatus == 1 ? 1 : 2;
}

void TUpdateAvailableDialog::UpdateNowClick()
{
    AvailableCancelBtn->setEnabled(false);
    // Both flags may be left over from an earlier run. If they stayed set, OnStatus would show no
    // error for this one.
    boolAbortAutoUpdate = false;
    boolSuppressError = false;
    // While this is set, closing the window makes endWait cancel the update and release
    // process_next_step.
    m_updating = true;
    WebUpdate1.DoUpdate();
    m_updating = false;
    AvailableCancelBtn->setEnabled(true);
    // A callback may already have closed the dialog after a cancel or an error. Only a dialog that
    // is still open is ended as accepted.
    if (isVisible())
        done(QDialog::Accepted);
}

void TUpdateAvailableDialog::AbortUpdateClick()
{
    // Any answer but Yes returns with nothing changed.
    if (Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Abort update process?"), TPromptButtons::YesCancel)
        != TPromptAnswer::Yes)
        return;
    WebUpdate1.Cancel();
    // Silences OnStatus and the password question after the abort. The next check or Update Now
    // clears the flag again.
    boolSuppressError = true;
    closeDialog();
}

void TUpdateAvailableDialog::connectComponent()
{
    // Each callback runs inside a call to WebUpdate1. In OnWhatsNew, OnFileList and OnRestart the
    // result tells whether the user wants to go on; process_next_step supplies it while the
    // component's call is still open.
    WebUpdate1.OnWhatsNew = [this](const QString &text) {
        if (boolSuppressDialogs)
            return true;
        UpdateInfoMemo->setPlainText(text);
        cxUpdatePageControl->setCurrentIndex(pgWhatsNew);
        return process_next_step() == 1;
    };
    WebUpdate1.OnFileList = [this](QList<TWebUpdateFile> &files) {
        checklist->clear();
        for (const TWebUpdateFile &file : std::as_const(files)) {
            // The list owns the item and appends it, so row i stands for files[i]. The copying of
            // the marks below depends on this order.
            auto *item = new QListWidgetItem(file.Name, checklist);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // Needed for an empty file list too: clear() and a loop without items do not bring the
        // count and the Next button up to date.
        countMarkedFiles();
        if (!boolSuppressDialogs) {
            cxUpdatePageControl->setCurrentIndex(pgFiles);
            if (process_next_step() != 1) {
                boolAbortAutoUpdate = true;
                WebUpdate1.Cancel();
                // Lets pending events run before the window is closed.
                QCoreApplication::processEvents();
                closeDialog();
                return false;
            }
        }
        // Carries the ticks back to the component. With dialogs suppressed nobody could clear one,
        // so each file stays marked.
        for (int i = 0; i < files.size() && i < checklist->count(); ++i)
            files[i].Marked = checklist->item(i)->checkState() == Qt::Checked;
        ProgressSingleFile->reset();
        if (!boolSuppressDialogs)
            cxUpdatePageControl->setCurrentIndex(pgDownload);
        // Gives the download page a chance to be painted before the component goes on.
        QCoreApplication::processEvents();
        return true;
    };
    WebUpdate1.OnFileProgress = [this](const QString &name, qint64 done, qint64 total) {
        if (boolSuppressDialogs)
            return;
        lblFileName->setText(QStringLiteral("Downloading ") + name);
        // The bar counts in ints: large files in kilobytes.
        const qint64 unit = total > INT_MAX ? 1024 : 1;
        // For 3 GiB, 3221225472 bytes, the unit is 1024 and the maximum 3145728. A negative total
        // becomes 0, and with a minimum of 0 the bar then shows a busy state instead of a
        // percentage.
        ProgressSingleFile->setMaximum(int(qMax<qint64>(total, 0) / unit));
        ProgressSingleFile->setValue(int(done / unit));
    };
    WebUpdate1.OnRestart = [this](const QStringList &saved) {
        cxUpdatePageControl->setCurrentIndex(pgDone);
        // Paints the last page at once, before the wait for an answer begins.
        repaint();
        // Cancel, or closing the window, ends here with false, and the message with the saved
        // paths is not shown.
        if (process_next_step() != 1) {
            closeDialog();
            return false;
        }
        // The running program is not replaced: the checked package waits in
        // the user's data folder for the system's package tools.
        Prompt_Information(QStringLiteral("The update has been downloaded and its checksum verified:\n\n%1\n\n"
                                          "Install it with your system's package tools, then start the program "
                                          "again.")
                               .arg(saved.join(u'\n')));
        return true;
    };
    WebUpdate1.OnStatus = [this](int code, const QString &detail) {
        if (boolSuppressError)
            return;
        const QString text = statusText(code);
        if (text.isEmpty())
            return;
        // Logged before the abort test, so errors that follow the first are still recorded
        // although only the first is shown.
        qWarning().noquote() << "update:" << code << detail;
        if (boolAbortAutoUpdate)
            return;
        // Set before Cancel, so that a status reported because of the cancelling does not open a
        // second message.
        boolAbortAutoUpdate = true;
        WebUpdate1.Cancel();
        // What failed or was refused, and why.
        const QString why =
            detail.isEmpty() ? QString() : detail.left(1).toUpper() + detail.mid(1) + QStringLiteral(".\r\r");
        // Code 2 with the detail "file missing" gives "Update aborted : Update Not Found Error
        // #2", then "File missing." and the closing advice. Without a detail the middle part is
        // left out.
        Prompt_Error(QStringLiteral("Update aborted : ") + text + QString::number(code) + QStringLiteral("\r\r") + why
                     + QStringLiteral("Please check your connection or retry at a later time."));
        closeDialog();
    };
    WebUpdate1.OnProxyPassword = [this](const QString &proxy, const QString &user) {
        // During a silent check, or once a password is known, no question is asked and the stored
        // value is returned, which may be empty.
        if (boolSuppressError || !m_proxyPassword.isEmpty())
            return m_proxyPassword;
        bool ok = false;
        const QString password =
            QInputDialog::getText(this, windowTitle(), QStringLiteral("Password of %1 for the proxy %2:").arg(user, proxy),
                                  QLineEdit::Password, QString(), &ok);
        // An entered password is kept for the session and reaches later requests through
        // Transfer_Settings. After Cancel the member stays empty, so the next request asks again.
        if (ok)
            m_proxyPassword = password;
        return m_proxyPassword;
    };
}
