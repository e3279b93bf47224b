/*
 * Builds the dialog that edits the program options and moves their values between controls, store
 * and program variables. The constructor makes one button per row of the option table, places them
 * on four tab pages and ends with FormCreate, which loads the stored options. Each showing runs
 * FormShow to fill the controls from the store; Accept writes them back and reloads the program
 * variables, while Cancel writes nothing. REGIST is the shared store object, and
 * PSetup_MainWindowHooks supplies the services of other windows, each tested for presence before
 * it is called.
 */
#include "app/setup.h"

#include "app/passw.h"
#include "model/appstate.h"
#include "model/reg.h"
#include "platform/prompt.h"
#include "platform/widgets/link.h"

#include <QIcon>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString prgSection()
{
    return QString::fromLatin1(ProgOptions_Section);
}

} // namespace

// One set of hooks for the whole program, built empty on the first call. Callers get a reference,
// so assigning to it changes what an existing dialog finds at its next use.
TPSetupMainWindowHooks &PSetup_MainWindowHooks()
{
    static TPSetupMainWindowHooks hooks;
    return hooks;
}

TPSetup::TPSetup(QWidget *parent) : QDialog(parent), REGIST(std::make_unique<TReg>())
{
    setObjectName(QStringLiteral("PSetup"));
    setWindowTitle(QStringLiteral("Program Properties"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Root and path are set before FormCreate runs at the end of the constructor, because its
    // ProgOptions_Load already goes through REGIST.
    REGIST->SetName(QStringLiteral("REGIST"));
    REGIST->SetRoot(rHKEY_CURRENT_USER);
    REGIST->SetPath(QString::fromLatin1(ProgOptions_Path));

    // Index i pairs a table row with its control in m_options; OptionControl, ControlValues and
    // FormShow rely on that. The buttons start without a parent and get one when a layout below
    // takes them, so a new table row also needs a place on a page, or its control is neither shown
    // there nor freed with the dialog.
    const TProgOptionTable &table = ProgOptions_Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TProgOption &option = table[i];
        QAbstractButton *control = nullptr;
        if (QLatin1String(option.Key) == QLatin1String("L24"))
            control = new QRadioButton(QString::fromUtf8(option.Caption));
        else
            control = new QCheckBox(QString::fromUtf8(option.Caption));
        control->setObjectName(QString::fromLatin1(option.Control));
        if (*option.Hint)
            control->setToolTip(QString::fromUtf8(option.Hint));
        m_options[i] = control;
    }
    // Keys used below must exist in the table: OptionControl gives nullptr for others, and calls
    // such as setParent and setVisible go through the result unchecked.
    auto option = [this](const char *key) { return OptionControl(QString::fromLatin1(key)); };

    SetupTabs = new QTabWidget(this);
    SetupTabs->setObjectName(QStringLiteral("SetupTabs"));
    // The tab widget takes ownership of the page, and the order of these calls fixes the tab
    // order: GROUP1 becomes index 0, the page FormCreate selects.
    auto page = [this](const char *name, const QString &caption) {
        auto *widget = new QWidget;
        widget->setObjectName(QString::fromLatin1(name));
        SetupTabs->addTab(widget, caption);
        return widget;
    };
    // Adding a control to the page's layout also makes it a child of the page. The stretch at the
    // end takes the spare height, so the controls stay together at the top.
    auto column = [](QWidget *pageWidget, std::initializer_list<QWidget *> controls) {
        auto *layout = new QVBoxLayout(pageWidget);
        for (QWidget *control : controls)
            layout->addWidget(control);
        layout->addStretch();
        return layout;
    };

    GROUP1 = page("GROUP1", QString());
    auto *network = new QGroupBox(QStringLiteral("Network"));
    auto *nodesLabel = new QLabel(QStringLiteral("Maximum Number of Nodes to Scan:"));
    SCANNODE = new QLineEdit;
    SCANNODE->setObjectName(QStringLiteral("SCANNODE"));
    SCANNODE->setMaxLength(ProgOptions_NodeCountLength);
    SCANNODE->setFixedWidth(48);
    // Typing and pasting let through the characters of the key filter only.
    SCANNODE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), SCANNODE));
    nodesLabel->setBuddy(SCANNODE);
    connect(SCANNODE, &QLineEdit::editingFinished, this, &TPSetup::SCANNODEExit);
    auto *networkLayout = new QHBoxLayout(network);
    networkLayout->addWidget(nodesLabel);
    networkLayout->addWidget(SCANNODE);
    networkLayout->addStretch();
    DriveDefaultClass = new QLabel(QStringLiteral("Drive Default Class"));
    auto *classBox = new QWidget; // L24 and L25 are exclusive with each other only
    L25 = new QRadioButton(QStringLiteral("230V/460V (60Hz Motor)"), classBox);
    L25->setObjectName(QStringLiteral("L25"));
    option("L24")->setParent(classBox);
    auto *classLayout = new QHBoxLayout(classBox);
    classLayout->setContentsMargins(0, 0, 0, 0);
    classLayout->addWidget(option("L24"));
    classLayout->addWidget(L25);
    column(GROUP1, {option("L1A"), option("L3"), option("L27"), network, option("L14"), option("L9"),
                    DriveDefaultClass, classBox});

    TabSheet1 = page("TabSheet1", QStringLiteral("Program Startup"));
    L60 = new QCheckBox(QStringLiteral("Check for updates"));
    L60->setObjectName(QStringLiteral("L60"));
    L60->setToolTip(QStringLiteral("Check if program update is available on the update server"));
    URL = new TLink(QStringLiteral("Use Proxy Server"));
    URL->setObjectName(QStringLiteral("URL"));
    URL->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(URL, &TLink::clicked, this, &TPSetup::URLClick);
    column(TabSheet1, {L60, URL, option("L4"), option("L5"), option("L6"), option("L26")});
    // Hidden options still take part in FormShow and ControlValues, so Accept writes back the
    // values they were loaded with.
    for (const char *hidden : {"L4", "L5", "L6", "L26"})
        option(hidden)->setVisible(false);

    TabSheet2 = page("TabSheet2", QStringLiteral("Parameter Edit/Overview"));
    column(TabSheet2, {option("L7"), option("L8"), option("L13"), option("L2"), option("L20"), option("L12"),
                       option("L22"), option("L15")});
    // The signal is toggled, not clicked, so changes made by code arrive too; m_loading lets
    // L15Click tell loading from a user's change.
    connect(option("L15"), &QAbstractButton::toggled, this, [this](bool) { L15Click(); });

    TabSheet5 = page("TabSheet5", QStringLiteral("Keypad Control"));
    column(TabSheet5, {option("L17"), option("L19"), option("L18"), option("L21"), option("L23"), option("L16"),
                       option("L28")});

    NextStepButton = new QPushButton(QStringLiteral("P&age"));
    NextStepButton->setObjectName(QStringLiteral("NextStepButton"));
    NextStepButton->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
    BackStepButton = new QPushButton(QStringLiteral("&Page"));
    BackStepButton->setObjectName(QStringLiteral("BackStepButton"));
    BackStepButton->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    Help = new QPushButton(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("Help"));
    Cancel = new QPushButton(QStringLiteral("&Cancel"));
    Cancel->setObjectName(QStringLiteral("Cancel"));
    CtrlOK = new QPushButton(QStringLiteral("&Accept"));
    CtrlOK->setObjectName(QStringLiteral("CtrlOK"));
    CtrlOK->setToolTip(QStringLiteral("Accept drive setup"));
    // In a dialog push buttons are auto-default, and Enter in SCANNODE would then click one of
    // them instead of just finishing the edit.
    for (QPushButton *button : {NextStepButton, BackStepButton, Help, Cancel, CtrlOK})
        button->setAutoDefault(false);
    connect(NextStepButton, &QPushButton::clicked, this, &TPSetup::NextStepButtonClick);
    connect(BackStepButton, &QPushButton::clicked, this, &TPSetup::BackStepButtonClick);
    connect(Help, &QPushButton::clicked, this, &TPSetup::HelpClick);
    connect(Cancel, &QPushButton::clicked, this, &TPSetup::CancelSetupClick);
    connect(CtrlOK, &QPushButton::clicked, this, &TPSetup::SaveSetupClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BackStepButton);
    buttons->addWidget(NextStepButton);
    buttons->addStretch();
    buttons->addWidget(Help);
    buttons->addWidget(Cancel);
    buttons->addWidget(CtrlOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SetupTabs, 1);
    layout->addLayout(buttons);
    setFixedSize(718, 288);

    FormCreate();
}

// Defined here because the header only declares TReg, and the unique_ptr needs the complete type
// to delete it.
TPSetup::~TPSetup() = default;

QAbstractButton *TPSetup::OptionControl(const QString &key) const
{
    const int index = ProgOptions_IndexOf(key);
    return index < 0 ? nullptr : m_options[static_cast<std::size_t>(index)];
}

// L25 has no entry of its own: it is the opposite of L24, whose flag stands for the pair. The node
// count is taken as typed, so SaveSetupClick normalizes the edit first.
TProgOptionValues TPSetup::ControlValues() const
{
    TProgOptionValues values;
    for (std::size_t i = 0; i < m_options.size(); ++i)
        values.Flags[i] = m_options[i]->isChecked();
    values.NodeCount = SCANNODE->text();
    return values;
}

void TPSetup::FormCreate()
{
    ProgOptions_Load(*REGIST);
    SetupTabs->setTabText(SetupTabs->indexOf(GROUP1), QStringLiteral("QD70"));
    // The casts give the braced list a single element type, without which the loop would not
    // compile. An explicit hide also lasts when the page itself is shown later.
    for (QWidget *hidden : {static_cast<QWidget *>(OptionControl(QStringLiteral("L15"))),
                            static_cast<QWidget *>(OptionControl(QStringLiteral("L24"))),
                            static_cast<QWidget *>(L25), static_cast<QWidget *>(DriveDefaultClass),
                            static_cast<QWidget *>(OptionControl(QStringLiteral("L14"))),
                            static_cast<QWidget *>(OptionControl(QStringLiteral("L9")))})
        hidden->setVisible(false);
    SetupTabs->setTabVisible(SetupTabs->indexOf(TabSheet5), true);
    SetupTabs->setCurrentIndex(0);
}

// The values are filled in before the base class handles the event. As the dialog is reused, this
// also replaces edits left in the controls by an earlier Cancel.
void TPSetup::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

bool TPSetup::updateNotification()
{
    // The hook's answer wins, and the store is read only when no hook is set; a missing entry
    // there counts as on.
    const TPSetupMainWindowHooks &hooks = PSetup_MainWindowHooks();
    if (hooks.UpdateNotification)
        return hooks.UpdateNotification();
    return REGIST->ReadBoolean(QString::fromLatin1(PSetup_UpdateNotificationSection),
                               QString::fromLatin1(PSetup_UpdateNotificationKey), true);
}

void TPSetup::setUpdateNotification(bool on)
{
    const TPSetupMainWindowHooks &hooks = PSetup_MainWindowHooks();
    // Without a hook the flag goes through REGIST, which is why SaveSetupClick calls this between
    // Open and Close.
    if (hooks.SetUpdateNotification)
        hooks.SetUpdateNotification(on);
    else
        REGIST->WriteBoolean(QString::fromLatin1(PSetup_UpdateNotificationSection),
                             QString::fromLatin1(PSetup_UpdateNotificationKey), on);
}

void TPSetup::FormShow()
{
    REGIST->Open();
    const int standardIndex = ProgOptions_IndexOf(QStringLiteral("L1A"));
    // The index is used unchecked, so L1A must stay in the table: a result of -1 would turn into a
    // huge unsigned index.
    const TProgOption &standard = ProgOptions_Table()[static_cast<std::size_t>(standardIndex)];
    // The running program's Prg_L1A takes precedence over the store. A differing entry is
    // corrected before ProgOptions_Read, so the check box shows the mode in force.
    if (REGIST->ReadBoolean(prgSection(), QString::fromLatin1(standard.Key), standard.Default) != Prg_L1A)
        REGIST->WriteBoolean(prgSection(), QString::fromLatin1(standard.Key), Prg_L1A);

    const TProgOptionValues values = ProgOptions_Read(*REGIST);
    // Setting L15 from the store emits toggled; the flag keeps that from opening the password
    // dialog.
    m_loading = true;
    for (std::size_t i = 0; i < m_options.size(); ++i)
        m_options[i]->setChecked(values.Flags[i]);
    // Also completes a change of L24 to false: Qt refuses to uncheck the checked button of an
    // exclusive pair, so the loop above leaves L24 on, and checking L25 here turns it off.
    L25->setChecked(!values.Flag(QStringLiteral("L24")));
    L60->setChecked(updateNotification());
    m_loading = false;
    SCANNODE->setText(values.NodeCount);
    // Kept for SaveSetupClick, which asks about the model selection only if the check box differs
    // from this value.
    m_L1AtShow = values.Flags[static_cast<std::size_t>(standardIndex)];
    REGIST->Close();
}

void TPSetup::SCANNODEExit()
{
    const QString text = ProgOptions_NormalizeNodeCount(SCANNODE->text());
    // Setting the text moves the cursor to the end and clears the undo history, so text already in
    // normal form is left alone.
    if (text != SCANNODE->text())
        SCANNODE->setText(text);
}

void TPSetup::SaveSetupClick()
{
    // Accept by its shortcut does not leave the edit first.
    SCANNODEExit();
    REGIST->Open();
    ProgOptions_Write(*REGIST, ControlValues());
    setUpdateNotification(L60->isChecked());
    // Brings the program variables in line with what was just written, while the store is still
    // open.
    ProgOptions_Load(*REGIST);
    REGIST->Close();

    // The options are saved by now, so answering No skips only the model selection and does not
    // undo the change. If L1A was on at showing and is now off, the question appears; if it was
    // switched off and on again, it does not.
    if (OptionControl(QStringLiteral("L1A"))->isChecked() != m_L1AtShow &&
        Prompt_Ask(TPromptKind::Warning, QString::fromLatin1(PSetup_StandardSoftwareQuestion), TPromptButtons::YesNo) ==
            TPromptAnswer::Yes) {
        if (PSetup_MainWindowHooks().ShowModelSelection)
            PSetup_MainWindowHooks().ShowModelSelection();
    }
    accept();
}

void TPSetup::CancelSetupClick()
{
    reject();
}

void TPSetup::NextStepButtonClick()
{
    stepPage(1);
}

void TPSetup::BackStepButtonClick()
{
    stepPage(-1);
}

// The next shown page in the direction, round from the last to the first.
void TPSetup::stepPage(int direction)
{
    const int count = SetupTabs->count();
    int index = SetupTabs->currentIndex();
    for (int step = 0; step < count; ++step) {
        // Adding count keeps the sum from going negative: with four pages, back from 0 gives (0 +
        // 4 - 1) % 4 = 3, and forward from 3 gives (3 + 4 + 1) % 4 = 0. If no other page is
        // visible, count steps lead back to the starting page.
        index = (index + count + direction) % count;
        if (SetupTabs->isTabVisible(index))
            break;
    }
    SetupTabs->setCurrentIndex(index);
}

void TPSetup::HelpClick()
{
    if (PSetup_MainWindowHooks().GetHelp)
        PSetup_MainWindowHooks().GetHelp(QStringLiteral("Program_Setup"));
}

void TPSetup::URLClick()
{
    if (PSetup_MainWindowHooks().ShowProxySettings)
        PSetup_MainWindowHooks().ShowProxySettings();
    // The flag is read again after the proxy settings close, in case it changed there; a tick in
    // L60 not yet accepted is replaced.
    L60->setChecked(updateNotification());
}

void TPSetup::L15Click()
{
    QAbstractButton *factory = OptionControl(QStringLiteral("L15"));
    // Only switching on needs the password; switching off and loading pass without it.
    if (m_loading || !factory->isChecked())
        return;
    Passw_ShowPasswordDialog(this);
    if (!PasswordAccepted) {
        // Taking the tick back emits no toggled, so this handler is not entered again for its own
        // change.
        const QSignalBlocker block(factory);
        factory->setChecked(false);
    }
}
