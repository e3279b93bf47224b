/*
 * Switches the connection on and off, finds out which drive is attached, offers a backup of its
 * parameters and polls it while nothing else is going on. Connection_Install enters these
 * functions in the main window's command table and hooks. Going online runs from the set-up window
 * to a question or network scan, then to a drive scan whose result becomes the selection, and from
 * there perhaps to the backup. The steps pass their results through globals such as Online,
 * NetworkScanned and DriveSelectionCancelled, so these are read again after a modal window closes.
 * A busy scope around the longer commands keeps the heartbeat off the bus.
 */
#include "app/connection.h"

#include "app/ctrlsel.h"
#include "app/mainform.h"
#include "app/winview4.h"
#include "comm/driveselect.h"
#include "comm/rangetransfer.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/projectfile.h"
#include "model/valueaccess.h"
#include "platform/fatal.h"
#include "platform/prompt.h"
#include "platform/widgets/ribbon.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Kept without the dot, which Menu2_BackupFileName adds both for the comparison and for the
// appended ending.
const QString BackupExtension = QStringLiteral("QDB");

// The backup question: created when needed, shown modally, freed after use.
class TBackupView : public QDialog
{
public:
    explicit TBackupView(QWidget *parent)
        : QDialog(parent)
    {
        // Its handler stays in force after the question is freed.
        Fatal_InstallExceptionEnding(TExceptionEnding::Plain);
        setObjectName(QStringLiteral("BackupView"));
        setWindowTitle(QStringLiteral("Backup Parameters"));
        auto *layout = new QVBoxLayout(this);
        // Stays empty until showEvent, because the wording depends on BackupMode at the time of
        // showing.
        m_question = new QLabel(this);
        m_question->setWordWrap(true);
        layout->addWidget(m_question);
        auto *note = new QLabel(QStringLiteral("A backup can help you recover your setup in case of system failure."),
                                this);
        note->setWordWrap(true);
        layout->addWidget(note);
        auto *buttons = new QHBoxLayout;
        auto *yes = new QPushButton(QStringLiteral("&Yes"), this);
        auto *no = new QPushButton(QStringLiteral("&No"), this);
        yes->setObjectName(QStringLiteral("YesBtn"));
        no->setObjectName(QStringLiteral("NoBtn"));
        buttons->addStretch(1);
        buttons->addWidget(yes);
        buttons->addWidget(no);
        layout->addLayout(buttons);
        // The caller reads BackupChosen after exec() and ignores the dialog's result, so Yes has
        // to set the flag. No, Esc and closing the window leave it false.
        connect(yes, &QPushButton::clicked, this, [this] {
            BackupChosen = true;
            accept();
        });
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        m_question->setText(BackupMode == 1
                                ? QStringLiteral("Would you like to make a backup copy of the active PLC Logic first?")
                                : QStringLiteral("Would you like to make a backup copy of the QD70 parameters "
                                                 "before continuing?"));
        // The window was sized for an empty question: fit it to the text.
        adjustSize();
        // Clears a Yes left over from an earlier question, which would otherwise count as the
        // answer to this one.
        BackupChosen = false;
    }

private:
    QLabel *m_question = nullptr;
};

// The project's working values and whether they changed, put back when it goes.
// The values in between may have brought the pump unit of another drive, and
// with it other divisors for the pump pressures: each value comes back as its
// register word, which the project's own pump unit then scales again.
class TWorkingValuesKept
{
public:
    TWorkingValuesKept() : m_changed(ValuesChanged)
    {
        // A negative count cast to std::size_t would become a huge number and make reserve throw,
        // hence the lower bound of 0.
        m_values.reserve(static_cast<std::size_t>(std::max(ParameterCount, 0)));
        // Parameters are numbered from 1 and the vector from 0, so parameter 1 is held in
        // m_values[0]. The divisor is stored beside the value because it may be a different one by
        // the time the value goes back.
        for (int n = 1; n <= ParameterCount; ++n)
            m_values.push_back({Prm_GetColumnValue(ParameterList, n, ControlMode, false),
                                Prm_GetDivisor(ParameterList, n)});
    }
    ~TWorkingValuesKept()
    {
        // The parameter count may differ from the one at construction; the smaller of the two
        // keeps the index inside the vector.
        const int count = std::min(ParameterCount, static_cast<int>(m_values.size()));
        for (int n = 1; n <= count; ++n) {
            const auto [value, divisor] = m_values[static_cast<std::size_t>(n - 1)];
            const Currency now = Prm_GetDivisor(ParameterList, n);
            // With an unchanged divisor the value goes back as it was. Otherwise it is turned into
            // the register word and divided anew: 12.5 with divisor 10 is word 125, which under
            // divisor 100 comes back as 1.25. A present divisor of 0 cannot be divided by, so the
            // value is then put back unscaled.
            Prm_SetColumnValue(ParameterList, n, ControlMode, false,
                               now == divisor || now == 0
                                   ? value
                                   : VarDrive_DivideValues(VarDrive_MultiplyValues(value, divisor), now));
        }
        // Set after the loop, so whatever the restoring does to the flag is overwritten by the
        // saved state.
        ValuesChanged = m_changed;
        VarDrive_UpdatePumpUnitsAfterRead();
    }
    // A copy would write the values back a second time when it is destroyed.
    TWorkingValuesKept(const TWorkingValuesKept &) = delete;
    TWorkingValuesKept &operator=(const TWorkingValuesKept &) = delete;

private:
    std::vector<std::pair<Currency, Currency>> m_values; // value and divisor
    bool m_changed;
};

// Visibility follows the network setting and not the online state; going offline hides the bar
// separately in Menu2_OLNClick.
void showNetworkBar()
{
    if (MainForm != nullptr && MainForm->NetworkBar != nullptr)
        MainForm->NetworkBar->setVisible(SerialSetup_IsMultiDrop());
}

// Returns nothing about the outcome: callers that depend on it read DriveSelectionCancelled
// afterwards.
void showSelection()
{
    if (Connection_Dialogs().ShowSelection)
        Connection_Dialogs().ShowSelection();
    else if (CtrlMeth != nullptr)
        CtrlMeth->exec();
}

// Both ways scan in mode 1, which leaves the result for the caller to adopt with transferScanData.
// Going through the window, when it exists, also hands over its list positions and locks its
// buttons.
bool scanDrive()
{
    return CtrlMeth != nullptr ? CtrlMeth->scandriveprocedure(1) : CtrlSel_ScanDriveProcedure(1);
}

void transferScanData()
{
    if (CtrlMeth != nullptr)
        CtrlMeth->Transfer_ScanData_to_Table();
    else
        CtrlSel_TransferScanDataToTable();
}

// The scan of a single drive after going online: on success the result
// becomes the selection and a backup may follow; on failure the selection
// window. False when the user cancelled that window.
bool scanSingleDrive()
{
    if (scanDrive()) {
        transferScanData();
        Menu2_UpdateStatusBar();
        // The scan result has become the selection by now, which matters because the backup
        // compares the connected software version with the selected one.
        if (Prg_L26)
            Menu2_OfferBackup();
        return true;
    }
    showSelection();
    Menu2_UpdateStatusBar();
    return !DriveSelectionCancelled;
}

} // namespace

TConnectionDialogs &Connection_Dialogs()
{
    // A local static is constructed on first use and shared by everyone who calls, so a
    // replacement set at one place is seen by the commands here.
    static TConnectionDialogs dialogs;
    return dialogs;
}

void Connection_Install()
{
    MainForm_Commands().insert(QStringLiteral("OLNClick"), &Menu2_OLNClick);
    MainForm_Commands().insert(QStringLiteral("CommunicationSetupClick"), &Menu2_SerialSetup1Click);
    MainForm_Hooks().Heartbeat = &Menu2_Heartbeat;
    MainForm_Hooks().StartupQuestions = &Menu2_StartupQuestions;
    // The selection window uses this hook when Scan is pressed while offline, so it reaches the
    // same set-up command as the main window.
    CtrlSel_MainWindowHooks().CommunicationSetup = &Menu2_SerialSetup1Click;
}

// The answer steers the callers: in Menu2_OLNClick 0 stops, 1 opens the selection window and other
// values start a scan, while Menu2_StartupQuestions goes on to the set-up only on 2.
int Menu2_ShowConnectedMessage()
{
    ConnectedQuestionText = QStringLiteral(
        "Is your QD70 connected to this computer?\r\rMake sure the following has been done:\r\r* Serial cable "
        "connected to the QD70\r* Main power supply connected and turned ON\r* Communication parameters setup "
        "correctly (09-00 ~ 09-04)?");
    ConnectedNoteText = QStringLiteral("-");
    // The texts are set before this branch so that a replacement can read them too. Its answer is
    // also stored in ConnectedAnswer, leaving the same state as the real window.
    if (Connection_Dialogs().AskConnected)
        return ConnectedAnswer = Connection_Dialogs().AskConnected();
    TConnectedWindow window(MainForm);
    window.exec();
    return ConnectedAnswer;
}

// Does not tell whether a scan took place; callers that need one test NetworkScanned afterwards.
void Menu2_OfferNetworkScan()
{
    if (NetworkScanned)
        return;
    if (Prompt_Ask(TPromptKind::Information,
                   QStringLiteral("Network has not been scanned!, would you like to scan the QD70 Network now?\r"
                                  "NOTE: It is not possible to use this feature when the QD70 Network has not been "
                                  "scanned."),
                   TPromptButtons::YesNo)
            == TPromptAnswer::Yes
        && MainForm != nullptr)
        MainForm->ScanNetworkClick();
}

void Menu2_OfferBackup()
{
    bool chosen = false;
    if (Connection_Dialogs().AskBackup) {
        chosen = Connection_Dialogs().AskBackup();
    } else {
        // Must be set before the view is shown, since its showEvent picks the question from it; 0
        // gives the wording about the parameters.
        BackupMode = 0;
        TBackupView view(MainForm);
        view.exec();
        chosen = BackupChosen;
    }
    if (chosen)
        Menu2_SaveBackupAfterScan();
}

QString Menu2_BackupFileName(const QString &chosen)
{
    // The extension must be exactly ".QDB"; anything else keeps its name and gets it appended.
    const qsizetype dot = chosen.lastIndexOf(u'.');
    // A dot in a folder name is no extension: in "C:/my.dir/file" the last dot is at 5 and the
    // last slash at 9, so the result is "C:/my.dir/file.QDB".
    const qsizetype slash = std::max(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\'));
    // With neither dot nor slash both positions are -1 and the extension is empty, so "BACKUP"
    // becomes "BACKUP.QDB". The comparison below is case-sensitive: "old.qdb" becomes
    // "old.qdb.QDB".
    const QString extension = dot > slash ? chosen.mid(dot) : QString();
    if (extension == QStringLiteral(".") + BackupExtension)
        return chosen;
    return chosen + u'.' + BackupExtension;
}

void Menu2_SaveBackupAfterScan()
{
    // Scans again even when the caller has just done so, and the version check below works on what
    // this scan finds.
    if (!scanDrive()) {
        Menu2_UpdateStatusBar();
        return;
    }
    if (ConnectedSoftwareVersion != FlashFileNumber) {
        Prompt_Warning(QStringLiteral("Software Version does not match Software Version selected in Program!, "
                                      "use QD70 Setup to change Software Version."));
        // The backup ends here whatever is picked in the window; it has to be started again with
        // the new selection.
        showSelection();
        Menu2_UpdateStatusBar();
        return;
    }
    if (!Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE)) {
        Menu2_UpdateStatusBar();
        return;
    }
    // Adopting a drive of another model rebuilds the drive model, which puts
    // the new model's defaults into every column, the values just read among
    // them: the drive is then read again under its own model.
    const bool otherDrive = FileModelIndex != DriveModelIndex || FileVersionIndex != SoftwareVersionIndex;
    // otherDrive is worked out before this call, because adopting the drive changes the selection
    // it is compared with.
    transferScanData();
    if (otherDrive && !Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE, true)) {
        Menu2_UpdateStatusBar();
        return;
    }
    // The file is written from the working column: the drive's values go
    // there for the writing, and the project's values come back after it.
    // A drive of another model has replaced the project by its own (above),
    // and keeps its values.
    std::optional<TWorkingValuesKept> kept;
    // The optional lets the keeper be created conditionally and still live to the end of the
    // function, so the project's values also come back when the file name is cancelled.
    if (!otherDrive)
        kept.emplace();
    // Has to follow the keeper's creation: the other way round it would save the drive's values
    // and put those back.
    Transmit_CopyValuesToControlMode();
    QString chosen;
    if (Connection_Dialogs().AskBackupFileName)
        chosen = Connection_Dialogs().AskBackupFileName();
    else
        chosen = QFileDialog::getSaveFileName(MainForm, QStringLiteral("Save QD70 Program Files"),
                                              QStringLiteral("BACKUP"), QStringLiteral("QD70 Program Files (*.QDB)"),
                                              nullptr, QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) {
        const QString fileName = Menu2_BackupFileName(chosen);
        // The file dialog's own overwrite question is switched off because it would be about the
        // name as typed. The check here is for the name really written, "BACKUP.QDB" for a typed
        // "BACKUP", and a new file is written without asking.
        if (!QFile::exists(fileName)
            || Prompt_Ask(TPromptKind::Warning, QStringLiteral("File Already Exists!, Overwrite"),
                          TPromptButtons::OkCancel)
                == TPromptAnswer::Ok)
            FileDrive_WriteParameterFile(ParameterList, fileName);
    }
    Menu2_UpdateStatusBar();
}

void Connection_ShowSerialSetup()
{
    if (Connection_Dialogs().ShowSerialSetup)
        Connection_Dialogs().ShowSerialSetup();
    else if (SerialSetup != nullptr)
        SerialSetup->exec();
    showNetworkBar();
}

void Menu2_SerialSetup1Click()
{
    TBusyScope busy;
    Connection_ShowSerialSetup();
    // Online is read after the window has closed, as the window may have opened or closed the
    // channel. With Prg_L3 set the drive is looked for here without questions; otherwise
    // Menu2_OLNClick or Menu2_StartupQuestions asks.
    if (Online && Prg_L3) {
        if (SerialSetup_IsMultiDrop()) {
            if (MainForm != nullptr)
                MainForm->ScanNetworkClick();
        } else if (CtrlMeth != nullptr) {
            // Runs the window's handlers without showing it: the scan puts its result into the
            // lists, and accepting then takes it from there, so the order matters.
            CtrlMeth->SCANDRIVEClick();
            CtrlMeth->CTRLOKClick();
        }
    }
    Menu2_UpdateStatusBar();
}

// A toggle: online it closes the channel, offline it opens the set-up. It therefore has to be
// called with Online in the state that is to be left.
void Menu2_OLNClick()
{
    TBusyScope busy;
    if (Online) {
        if (SerialSetup != nullptr)
            SerialSetup->Close_Communications();
        if (MainForm != nullptr && MainForm->NetworkBar != nullptr)
            MainForm->NetworkBar->hide();
    } else {
        Menu2_SerialSetup1Click();
    }
    if (MainForm != nullptr && MainForm->RibbonMenu != nullptr) {
        if (auto *button = MainForm->RibbonMenu->findChild<QToolButton *>(QStringLiteral("OLN"))) {
            // setChecked has no effect on a button that is not checkable. The button is matched to
            // Online and not to the click, since a cancelled set-up leaves the program offline.
            button->setCheckable(true);
            if (button->isChecked() != Online)
                button->setChecked(Online);
        }
    }
    // Not reached after going offline, nor with Prg_L3, where the set-up command has already done
    // its scan.
    if (Online && !Prg_L3) {
        if (SerialSetup_IsMultiDrop()) {
            Menu2_OfferNetworkScan();
        } else {
            switch (Menu2_ShowConnectedMessage()) {
            case 0:
                return;
            case 1:
                showSelection();
                Menu2_UpdateStatusBar();
                if (DriveSelectionCancelled)
                    return;
                break;
            default:
                if (!scanSingleDrive())
                    return;
                break;
            }
        }
    }
    Menu2_UpdateStatusBar();
}

// The version read is discarded; what counts is whether the read worked. A drive that stays silent
// does not end the connection as long as the channel itself reports being connected. The Online
// test matters because Menu2_OLNClick toggles: called offline, it would open the set-up window.
void Menu2_PollNodeHeartbeat(std::uint8_t address)
{
    std::uint16_t version = 0;
    if (!Serial_ReadSoftwareVersionAt(address, version) && Online && SerialSetup != nullptr
        && !SerialSetup->IsConnected())
        Menu2_OLNClick();
}

void Menu2_Heartbeat()
{
    TMainForm *form = MainForm;
    if (!Online) {
        if (form != nullptr && form->HEARTBEAT != nullptr)
            form->HEARTBEAT->SetActive(false);
        Menu2_UpdateStatusBar();
        return;
    }
    // The tick is skipped, not postponed, while another activity is under way. The test must come
    // before the busy scope below, which would otherwise make every tick skip itself.
    if (MonitorLoopRunning || TrenderActive || KeypadOpen || StatusLoopRunning || BusyCounter > 0)
        return;
    TBusyScope busy;
    if (form != nullptr && form->HEARTBEAT != nullptr) {
        form->HEARTBEAT->show();
        // Inverting the indicator on each polling tick makes it blink while the connection is
        // being watched.
        form->HEARTBEAT->SetActive(!form->HEARTBEAT->Active());
    }
    // In a network the addresses marked in NetworkScanTable are polled, from 1 up to and including
    // MAX_INVERTER_NETWORK. Otherwise the one selected address is polled, reduced to its low byte.
    if (SerialSetup_IsMultiDrop()) {
        // A node that takes the program offline ends the round.
        for (int address = 1; address <= MAX_INVERTER_NETWORK && Online; ++address)
            if (NetworkScanTable[std::size_t(address)].NODE_ID)
                Menu2_PollNodeHeartbeat(std::uint8_t(address));
    } else {
        Menu2_PollNodeHeartbeat(std::uint8_t(DriveAddress & 0xFF));
    }
}

void Menu2_StartupQuestions()
{
    // The drive scan and the backup read below talk to the drive: the heartbeat keeps off the bus.
    TBusyScope busy;
    if (Prg_L5 && Menu2_ShowConnectedMessage() == 2) {
        Menu2_SerialSetup1Click();
        if (!Prg_L3) {
            if (SerialSetup_IsMultiDrop()) {
                Menu2_OfferNetworkScan();
            } else if (Menu2_ShowConnectedMessage() == 1) {
                showSelection();
                Menu2_UpdateStatusBar();
                if (DriveSelectionCancelled)
                    return;
            } else if (scanDrive()) {
                transferScanData();
                if (Prg_L26)
                    Menu2_OfferBackup();
            } else {
                showSelection();
                if (DriveSelectionCancelled)
                    return;
            }
        }
    }
    Menu2_UpdateStatusBar();
    // Asked whether or not the set-up above took place, but for a network only once it has been
    // scanned. A cancelled selection has already returned and skips the question.
    if (Prg_L5 && (!SerialSetup_IsMultiDrop() || NetworkScanned)
        && Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("Open the QD70 Quick setup?"), TPromptButtons::YesNo)
            == TPromptAnswer::Yes
        && MainForm != nullptr)
        MainForm->RunCommand(QStringLiteral("QuickClick"));
    Menu2_UpdateStatusBar();
}
