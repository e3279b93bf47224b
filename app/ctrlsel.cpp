/*
 * Presents the model and software version lists and passes the choice on to the CtrlSel functions,
 * which do the scanning and accepting. The two sides meet in DriveSelectionItems: list positions
 * are copied into it before a scan, a transfer or an accept, and copied back to the lists when the
 * logic calls the items-changed hook. The handlers use widgets built in the constructor, so they
 * also work while the window is hidden. BusyCounter is raised by one while the window is shown,
 * with m_busyRaised keeping the raising and lowering in pairs.
 */
#include "app/ctrlsel.h"

#include "comm/driveselect.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The parent widget owns the label and deletes it.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TCtrlMeth::TCtrlMeth(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Selection"));
    // Lets the widget paint its background from the palette, whose window colour is set to white
    // below.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Label1 = new QLabel(this);
    QFont title = Label1->font();
    // Scales whatever font the platform gives: 10 points become 16.
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    Label1->setFont(title);

    ManualSection = new QGroupBox(QStringLiteral("Manual Selection (Online or Offline)"), this);
    ManualNote = note(QStringLiteral("Select model and software version then press Accept to confirm selection."),
                      ManualSection);
    Label3 = new QLabel(QStringLiteral("Model"), ManualSection);
    DriveType = new QComboBox(ManualSection);
    SoftwareLabel = new QLabel(ManualSection);
    FLASHNO = new QComboBox(ManualSection);
    Label3->setBuddy(DriveType);
    SoftwareLabel->setBuddy(FLASHNO);
    auto *manual = new QGridLayout(ManualSection);
    manual->addWidget(ManualNote, 0, 0, 1, 2);
    manual->addWidget(Label3, 1, 0);
    manual->addWidget(DriveType, 1, 1);
    manual->addWidget(SoftwareLabel, 2, 0);
    manual->addWidget(FLASHNO, 2, 1);
    manual->setColumnStretch(1, 1);

    AutomaticSection = new QGroupBox(QStringLiteral("Automatic Selection (Online only)"), this);
    AutomaticNote = note(QStringLiteral("Click on the Scan button and the software will determine the product "
                                        "currently connected to this computer. Press Accept to confirm."),
                         AutomaticSection);
    ScanDrive = new QPushButton(QStringLiteral("&Scan"), AutomaticSection);
    auto *automatic = new QVBoxLayout(AutomaticSection);
    automatic->addWidget(AutomaticNote);
    automatic->addWidget(ScanDrive, 0, Qt::AlignLeft);

    Help = new QPushButton(QStringLiteral("&Help"), this);
    CtrlOK = new QPushButton(QStringLiteral("&Accept"), this);
    Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them, such as Scan, by accident.
    for (QPushButton *button : {ScanDrive, Help, CtrlOK, Cancel})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Help);
    buttons->addStretch();
    buttons->addWidget(CtrlOK);
    buttons->addWidget(Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ManualSection);
    layout->addWidget(AutomaticSection);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(485, 450);

    // The lists: every software version and every model of the tables.
    DriveType->clear();
    FLASHNO->clear();
    FLASHNO->addItems(CtrlSel_SoftwareVersionTexts());
    DriveType->addItems(CtrlSel_ModelTexts());
    FLASHNO->setCurrentIndex(0);
    DriveType->setCurrentIndex(0);
    // Set together with the version list, so that the global index and the first entry shown agree
    // from the start.
    SoftwareVersionIndex = 0;
    Label1->setText(QStringLiteral("QD70 Selection"));
    SoftwareLabel->setText(QStringLiteral("Software Version"));

    // The hook captures this window, so it is set once both lists exist and has to be cleared
    // before the window goes.
    CtrlSel_ItemsChangedHook() = [this] { ShowItems(); };
    connect(ScanDrive, &QPushButton::clicked, this, &TCtrlMeth::SCANDRIVEClick);
    connect(CtrlOK, &QPushButton::clicked, this, &TCtrlMeth::CTRLOKClick);
    connect(Cancel, &QPushButton::clicked, this, &TCtrlMeth::CANCELClick);
    connect(Help, &QPushButton::clicked, this, &TCtrlMeth::HELPClick);
}

// The hook goes first so that nothing calls into a half-destroyed window. FormClose returns the
// busy count if the window is destroyed while shown, and CtrlMeth is cleared only if it points to
// this window.
TCtrlMeth::~TCtrlMeth()
{
    CtrlSel_ItemsChangedHook() = nullptr;
    FormClose();
    if (CtrlMeth == this)
        CtrlMeth = nullptr;
}

void TCtrlMeth::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on minimising and restoring;
    // they neither begin nor end a showing, here or in hideEvent.
    if (!event->spontaneous())
        FormShow();
}

void TCtrlMeth::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

void TCtrlMeth::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button; closing by the system menu is not.
    if (event->key() == Qt::Key_Escape) {
        // The dialog's own handling of Esc would reject without running CtrlSel_Cancel.
        CANCELClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCtrlMeth::FormShow()
{
    // One showing raises the counter once, however often this is called.
    if (m_busyRaised)
        return;
    m_busyRaised = true;
    ++BusyCounter;
    // The popup is at least one and at most eight rows high: an empty list gives 1, five entries
    // give 5 and twenty give 8.
    FLASHNO->setMaxVisibleItems(std::min(8, std::max(1, FLASHNO->count())));
    DriveType->setMaxVisibleItems(std::min(12, std::max(1, DriveType->count())));
    CtrlSel_BeginShow();
    FLASHNO->setEnabled(!Prg_L1A);
}

void TCtrlMeth::FormClose()
{
    // Reached from both hideEvent and the destructor; the second call must not lower the counter
    // again.
    if (!m_busyRaised)
        return;
    m_busyRaised = false;
    --BusyCounter;
}

// An item of -1 leaves a combo box with nothing selected, and TakeItems reads -1 back from it.
void TCtrlMeth::ShowItems()
{
    FLASHNO->setCurrentIndex(DriveSelectionItems.VersionItem);
    DriveType->setCurrentIndex(DriveSelectionItems.ModelItem);
}

void TCtrlMeth::TakeItems()
{
    DriveSelectionItems.VersionItem = FLASHNO->currentIndex();
    DriveSelectionItems.ModelItem = DriveType->currentIndex();
}

void TCtrlMeth::SetButtonsEnabled(bool enabled)
{
    // Help is left out, because SCANDRIVEClick locks it together with the lists.
    for (QPushButton *button : {CtrlOK, Cancel, ScanDrive})
        button->setEnabled(enabled);
}

// The list positions are handed over before the scan, and the locked buttons keep a click from
// starting another scan or accepting while this one runs.
bool TCtrlMeth::scandriveprocedure(int mode)
{
    TakeItems();
    SetButtonsEnabled(false);
    const bool found = CtrlSel_ScanDriveProcedure(mode);
    SetButtonsEnabled(true);
    return found;
}

void TCtrlMeth::Transfer_ScanData_to_Table()
{
    TakeItems();
    CtrlSel_TransferScanDataToTable();
}

void TCtrlMeth::Update_Control_Table_and_Default_settings()
{
    TakeItems();
    CtrlSel_UpdateControlTableAndDefaults();
}

void TCtrlMeth::SCANDRIVEClick()
{
    if (!Online) {
        if (Prompt_Ask(TPromptKind::Confirmation,
                       QStringLiteral("You are currently not connected to the QD70.\r\rWould you like to setup and "
                                      "establish communication with the QD70?"),
                       TPromptButtons::YesNo)
            != TPromptAnswer::Yes)
            return;
        // Whether the set-up succeeded is not tested here: the scan runs either way, and a missing
        // connection shows up as its failure.
        if (const auto &setup = CtrlSel_MainWindowHooks().CommunicationSetup)
            setup();
    }
    // Locking the lists keeps their positions as they were handed to the scan. The version list is
    // later released only if Prg_L1A does not hold it locked.
    Help->setEnabled(false);
    DriveType->setEnabled(false);
    FLASHNO->setEnabled(false);
    // A drive that does not answer gets a word here: the window has no other caller to report it.
    if (!scandriveprocedure(0) && (ConnectedSoftwareVersion < 0 || ConnectedModelCode < 0))
        Prompt_Information(QStringLiteral("Unable to communicate with the QD70."));
    Help->setEnabled(true);
    DriveType->setEnabled(true);
    FLASHNO->setEnabled(!Prg_L1A);
}

void TCtrlMeth::CTRLOKClick()
{
    TakeItems();
    // A refused selection leaves the window open for another choice.
    if (CtrlSel_Accept())
        accept();
}

void TCtrlMeth::CANCELClick()
{
    CtrlSel_Cancel();
    reject();
}

void TCtrlMeth::HELPClick()
{
    if (const auto &help = Serial_MainWindowHooks().GetHelp)
        help(QStringLiteral("Selecting_Device_Type"));
}
