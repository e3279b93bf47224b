/*
 * Runs a six-step start-up wizard that turns an application, a run/stop source, a frequency source
 * and some edited rows into drive parameter values. Everything goes through the shared
 * ParameterList: showing the window copies the values of the current ControlMode column into the
 * COL_WIZARD column, and the controls work on that copy. Save collects the radio buttons and lists
 * into a TWizardChoices, and the free Wizard_ functions turn it into values that land in both
 * columns. Parameters are addressed by role, which is looked up as a parameter number at the time
 * of use. The window counts itself in BusyCounter while it is open, so FormShow and FormClose must
 * stay paired.
 */
#include "app/quicksetup.h"

#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/edit/keluihelper.h"
#include "model/kelshared.h"
#include "model/valueaccess.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Dynamic property holding the plain number a source button stands for. Choices reads it back as
// the selection, and selectOption compares it with the stored value.
const char *const TagProperty = "Tag";

// Turns a role into its parameter number. 0 means the role has none, and Wizard_SetRole then
// writes nothing.
int parameterOfRole(int role)
{
    // The range check must come before the lookup, because the role is used directly as an index
    // into the table.
    if (role < DEI_FIRST_PARAMETER || role > DEI_LAST_PARAMETER)
        return 0;
    return DependencyIndexToItem[static_cast<std::size_t>(role)];
}

// The parent owns the label. The object name makes it findable even after Set_Fields has replaced
// its text.
QLabel *namedLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The order of the names is part of the logic: the combo box passes on only a position, and
// QuickSetup_IsCentrifugal tests fixed positions. Inserting or sorting names means changing those
// numbers too.
const QStringList &QuickSetup_Applications()
{
    static const QStringList names{
        "Binder/Gatherers",  "Blower - Centrifugal", "Broachers",          "Calenders",
        "Conveyor",          "Cutt-off Machines",    "Extruder - Plastic", "Extruder - Rubber",
        "Fans - Centrifugal", "Feeders",             "Fiber Spinning",     "Forming Machines",
        "Fresh Water Pumps", "Kiln Drives",          "Magazine Press",     "Mixer",
        "Oven Drive",        "Paper Converting",     "Planer",             "Press - Punch",
        "Pump - Centrifugal", "Pump - Positive Displacement", "Slashers",  "Slitters",
        "Stacker Reclaimers", "Stoker Drives"};
    return names;
}

// Positions count from 0 in QuickSetup_Applications: 1 is "Blower - Centrifugal", 8 "Fans -
// Centrifugal", 12 "Fresh Water Pumps" and 20 "Pump - Centrifugal". Any other position, including
// -1 for no selection, gives false.
bool QuickSetup_IsCentrifugal(int position)
{
    return position == 1 || position == 8 || position == 12 || position == 20;
}

bool QuickSetup_KeyAllowed(QChar key)
{
    // QChar(8) is the Backspace character. It has to be let through explicitly, or the edit boxes
    // could not delete with it.
    return key == QChar(8) || key == QLatin1Char('-') || KelShared_IsNumberKey(key);
}

// Gives the value for deiVfSelection, or 0 when there is nothing to write. For example,
// "Application Specific" with position 8 (fans) gives 6, and with position 4 (conveyor) gives 2.
int Wizard_VfSelection(const TWizardChoices &choices)
{
    switch (choices.Application) {
    case wapConstantTorque: return 2;
    case wapVariableTorque: return 6;
    case wapSpecific: return QuickSetup_IsCentrifugal(choices.ApplicationPosition) ? 6 : 2;
    // List positions count from 0 and the parameter's values from 1, so position 4 gives 5. A list
    // without a selection reports -1 and gives 0.
    case wapCustom: return choices.VfPosition >= 0 ? choices.VfPosition + 1 : 0;
    case wapNone: break;
    }
    return 0;
}

// The result depends on the V/f value alone, so a custom pattern at list position 1 (value 2) also
// gives 1. With no application chosen the V/f value is 0 and the duty is 0.
int Wizard_DutySelection(const TWizardChoices &choices)
{
    // Follows the V/f grouping: a centrifugal application is a variable-torque load.
    return Wizard_VfSelection(choices) == 2 ? 1 : 0;
}

// Writes one whole number to a parameter, first into the wizard column and from there into the
// ControlMode column, so that both agree afterwards. A role without a parameter or record is
// skipped silently.
void Wizard_SetRole(int role, int value)
{
    const int n = parameterOfRole(role);
    PRM_REC *rec = Prm_Item(ParameterList, n);
    if (n <= 0 || !rec)
        return;
    // Values are stored as scaled Currency, so a choice of 6 is written as 6 * CURRENCY_ONE.
    Prm_SetValue(ParameterList, n, COL_WIZARD, false, static_cast<Currency>(value) * CURRENCY_ONE);
    Prm_CopyValueColumn(ParameterList, n, COL_WIZARD, true, ControlMode);
    rec->Refresh_Prm = true;
}

// Control mode and duty are written on each call. The other three are written only when a choice
// was made, so an unanswered question leaves the project's value alone.
void Wizard_ApplySelections(const TWizardChoices &choices)
{
    Wizard_SetRole(deiControlMode, 0);
    Wizard_SetRole(deiDriveDutySelection, Wizard_DutySelection(choices));
    if (choices.RunSource >= 0)
        Wizard_SetRole(deiRunSource, choices.RunSource);
    if (choices.FrequencySource >= 0)
        Wizard_SetRole(deiFrequencySource, choices.FrequencySource);
    // 0 is the "no pattern" result of Wizard_VfSelection and must not reach the parameter.
    if (const int vf = Wizard_VfSelection(choices); vf > 0)
        Wizard_SetRole(deiVfSelection, vf);
}

// One shared object, returned by reference, so a hook assigned by a caller is the one HelpClick
// later finds.
TQuickSetupHooks &QuickSetup_Hooks()
{
    static TQuickSetupHooks hooks;
    return hooks;
}

// ---- The window ------------------------------------------------------------------------------------

TQuickSetup::TQuickSetup(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QuickSetup"));
    setWindowTitle(QStringLiteral("Start-up Wizard"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("Arial")));

    WizardPages = new QTabWidget(this);
    WizardPages->setObjectName(QStringLiteral("WizardPages"));
    const char *headings[6] = {"Application Selection",
                               "Control Selection",
                               "Frequency Limit, Acceleration and Deceleration Time",
                               "Digital Input Configuration",
                               "Preset Frequencies",
                               "Confirmation"};
    QVBoxLayout *pageLayouts[6] = {};
    QWidget *pages[6] = {};
    for (int i = 0; i < 6; ++i) {
        pages[i] = new QWidget(WizardPages);
        pageLayouts[i] = new QVBoxLayout(pages[i]);
        auto *heading = new QLabel(QString::fromLatin1(headings[i]), pages[i]);
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 4);
        heading->setFont(bold);
        pageLayouts[i]->addWidget(heading);
        WizardPages->addTab(pages[i], QStringLiteral("Step %1").arg(i + 1));
    }

    // Page 1: application.
    const char *appCaptions[4] = {"Application Specific", "Constant Torque Application", "Variable Torque Application",
                                  "Custom"};
    APP = new QComboBox(pages[0]);
    APP->setObjectName(QStringLiteral("APP"));
    APP->addItems(QuickSetup_Applications());
    APP->installEventFilter(this);
    // activated fires only when the user picks an entry. The setCurrentIndex(0) in FormShow
    // therefore does not switch the choice to "Application Specific".
    connect(APP, &QComboBox::activated, this, &TQuickSetup::APPChange);
    for (int i = 0; i < 4; ++i) {
        APPSELECT[i] = new QRadioButton(QString::fromLatin1(appCaptions[i]), pages[0]);
        APPSELECT[i]->setObjectName(QStringLiteral("APPSELECT%1").arg(i));
        // clicked is not emitted by setChecked, which is why APPChange has to call
        // ApplicationClick itself.
        connect(APPSELECT[i], &QRadioButton::clicked, this, &TQuickSetup::ApplicationClick);
        auto *row = new QHBoxLayout;
        row->addWidget(APPSELECT[i]);
        if (i == 0)
            row->addWidget(APP);
        row->addStretch();
        pageLayouts[0]->addLayout(row);
    }
    VFPanel = new QGroupBox(QStringLiteral("Custom V/f Pattern"), pages[0]);
    VFPanel->setObjectName(QStringLiteral("VFPanel"));
    // The layout installs itself on the panel. addRow recognises the panel by this form layout, so
    // it must exist before the V/f rows are added.
    new QFormLayout(VFPanel);
    VFPanel->hide();
    pageLayouts[0]->addWidget(VFPanel);

    // Page 2: run/stop and frequency sources; clicking an option's label selects it.
    const char *runLabels[3] = {"B000_Keyp", "B000_ExtrTermCtrl", "B000_CommCtrl"};
    const char *refLabels[7] = {"A00_05_Keyp",   "A00_05_PotentiometerInpt", "A00_05_ExtnAnalAVISgnlInpt",
                                "A00_05_ExtnAnalACISgnlInpt", "A00_05_UpDown", "A00_05_485Comm", "A00_05_PID"};
    // Builds one group of source buttons and fills the given arrays. The caption is a separate
    // label so that Set_Fields can replace its text with the parameter's own wording.
    auto optionGroup = [&](const QString &title, const QString &prefix, const char *const *labels, int count,
                           QRadioButton **buttons, QLabel **captions) {
        auto *box = new QGroupBox(title, pages[1]);
        auto *grid = new QGridLayout(box);
        for (int i = 0; i < count; ++i) {
            // Radio buttons exclude each other within one parent. A box for each group keeps the
            // run/stop choice independent of the frequency choice.
            buttons[i] = new QRadioButton(box);
            buttons[i]->setObjectName(prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
            buttons[i]->setProperty(TagProperty, i);
            captions[i] = namedLabel(box, QString::fromLatin1(labels[i]), QString::fromLatin1(labels[i]));
            captions[i]->installEventFilter(this);
            grid->addWidget(buttons[i], i, 0);
            grid->addWidget(captions[i], i, 1);
        }
        grid->setColumnStretch(1, 1);
        pageLayouts[1]->addWidget(box);
    };
    optionGroup(QStringLiteral("Run/Stop Command Selection"), QStringLiteral("RUNSTOP"), runLabels, 3, RUNSTOP,
                RunStopLabel);
    optionGroup(QStringLiteral("Frequency Command Selection"), QStringLiteral("REFERENCE"), refLabels, 7, REFERENCE,
                ReferenceLabel);

    // Bound rows, created in binding order.
    for (int i = 0; i < 5; ++i)
        addRow(pages[3], qPrintable(QStringLiteral("A%1").arg(50 + i, 3, 10, QLatin1Char('0'))),
               deiS1TerminalSelection + i, true);
    // The loops around this row add an offset to a first role, so the terminal roles and the
    // frequency command roles must stay consecutive. A061, for instance, is deiFrequencyCommand1 +
    // 0 and A067 is deiFrequencyCommand1 + 6.
    addRow(pages[4], "A059", deiJogFrequency, false);
    for (int i = 0; i < 7; ++i)
        addRow(pages[4], qPrintable(QStringLiteral("A%1").arg(61 + i, 3, 10, QLatin1Char('0'))),
               deiFrequencyCommand1 + i, false);
    const int vfRoles[8] = {deiMaximumFrequency, deiMaximumVoltage, deiMiddleFrequency2, deiMiddleVoltage2,
                            deiMiddleFrequency1, deiMiddleVoltage1,  deiMinimumFrequency, deiMinimumVoltage};
    for (int i = 0; i < 8; ++i)
        addRow(VFPanel, qPrintable(QStringLiteral("A%1").arg(129 + i)), vfRoles[i], false);
    const int page3Roles[4] = {deiFrequencyUpperLimit, deiFrequencyLowerLimit, deiAccelerationTime1,
                               deiDecelerationTime1};
    for (int i = 0; i < 4; ++i)
        addRow(pages[2], qPrintable(QStringLiteral("B%1").arg(5 + i, 3, 10, QLatin1Char('0'))), page3Roles[i], false);
    addRow(VFPanel, "B009", deiVfSelection, true);
    // addRow appends to m_rows, so the last entry is the B009 row just created. Another addRow
    // call in between would make m_b009 point at the wrong control, or at none for an edit row.
    m_b009 = m_rows.back().List;

    // Page 6: confirmation.
    auto *transfer = new QGroupBox(QStringLiteral("Transfer to active parameter list"), pages[5]);
    auto *transferLayout = new QHBoxLayout(transfer);
    cxButton1 = new QPushButton(QStringLiteral("Save"), transfer);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setToolTip(QStringLiteral("Transfer parameters"));
    transferLayout->addWidget(cxButton1);
    transferLayout->addStretch();
    pageLayouts[5]->addWidget(transfer);
    connect(cxButton1, &QPushButton::clicked, this, &TQuickSetup::TransferClick);
    // The stretch goes in after the rows so that it takes the space below them. Added earlier, it
    // would push later rows to the bottom of the page.
    for (QVBoxLayout *layout : pageLayouts)
        layout->addStretch();

    // Button bar.
    ButtonMenu = new QFrame(this);
    ButtonMenu->setObjectName(QStringLiteral("ButtonMenu"));
    auto makeButton = [this](const char *name, const char *caption) {
        auto *button = new QPushButton(QString::fromLatin1(caption), ButtonMenu);
        button->setObjectName(QLatin1String(name));
        // Buttons in a dialog are auto-default, so Enter in an edit box could otherwise press one
        // of the bar's buttons.
        button->setAutoDefault(false);
        return button;
    };
    BackStepButton = makeButton("BackStepButton", "&Back Step");
    NextStepButton = makeButton("NextStepButton", "&Next Step");
    BitBtn1 = makeButton("BitBtn1", "&Print Page");
    Help = makeButton("Help", "&Help");
    F3OK = makeButton("F3OK", "&Close");
    auto *bar = new QHBoxLayout(ButtonMenu);
    bar->addWidget(BitBtn1);
    bar->addWidget(Help);
    bar->addStretch();
    bar->addWidget(BackStepButton);
    bar->addWidget(NextStepButton);
    bar->addWidget(F3OK);
    connect(NextStepButton, &QPushButton::clicked, this, &TQuickSetup::NextPageClick);
    connect(BackStepButton, &QPushButton::clicked, this, &TQuickSetup::BackStepButtonClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TQuickSetup::SpeedButton36Click);
    connect(Help, &QPushButton::clicked, this, &TQuickSetup::HelpClick);
    connect(F3OK, &QPushButton::clicked, this, &TQuickSetup::F3OKClick);
    // Connected after the tabs and NextStepButton exist: adding the first tab already emits
    // currentChanged, and the slot uses that button.
    connect(WizardPages, &QTabWidget::currentChanged, this, &TQuickSetup::WizardPagesChange);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WizardPages, 1);
    layout->addWidget(ButtonMenu);
    setFixedSize(1000, 595);
}

// Creates the title, the control and, for an edit box, a unit label, and remembers them with the
// role. Exactly one of List and Edit is set in a row, and Units only goes with Edit. The page must
// already have a form or box layout.
QWidget *TQuickSetup::addRow(QWidget *page, const char *name, int role, bool list)
{
    const QString base = QString::fromLatin1(name);
    Row row{role};
    row.Title = namedLabel(page, base + QStringLiteral("Label"), QStringLiteral("[%1Label]").arg(base));
    QWidget *control = nullptr;
    if (list) {
        row.List = new QComboBox(page);
        row.List->installEventFilter(this);
        // Ties the control's events to COL_WIZARD and not to the project's column, so edits stay
        // provisional until Save.
        Prm_AttachComboEvents(ParameterList, COL_WIZARD, row.List);
        control = row.List;
    } else {
        row.Edit = new QLineEdit(page);
        row.Edit->installEventFilter(this);
        Prm_AttachEditEvents(ParameterList, COL_WIZARD, row.Edit, false, {}, this);
        row.Units = namedLabel(page, base + QStringLiteral("Units"), QStringLiteral("[...]"));
        control = row.Edit;
    }
    control->setObjectName(base);
    auto *line = new QHBoxLayout;
    line->addWidget(row.Title, 2);
    if (row.Units) {
        line->addWidget(control, 1);
        line->addWidget(row.Units, 1);
    } else {
        // A list takes the room of the edit box and the unit, and its entries are shown whole.
        row.List->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        line->addWidget(control, 2);
    }
    // The V/f panel has a form layout and the wizard pages have vertical box layouts. The
    // unchecked cast below holds only for pages of these two kinds.
    if (auto *form = qobject_cast<QFormLayout *>(page->layout()))
        form->addRow(line);
    else
        static_cast<QBoxLayout *>(page->layout())->addLayout(line);
    m_rows.push_back(row);
    return control;
}

// Returning true consumes a key before the control sees it. Mouse releases are acted on but still
// passed to the base class.
bool TQuickSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The lists swallow Backspace.
        if (qobject_cast<QComboBox *>(watched) && key->key() == Qt::Key_Backspace)
            return true;
        // The edit boxes take only the characters of a number (keys without a character pass).
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            if (KelUiHelper_NumberEditKeyPress(edit, *key, QuickSetup_KeyAllowed))
                return true;
    }
    // Clicking an option's label selects its button.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i)
            if (watched == RunStopLabel[i])
                RUNSTOP[i]->setChecked(true);
        for (int i = 0; i < 7; ++i)
            if (watched == ReferenceLabel[i])
                REFERENCE[i]->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}

// Works in two directions. iemEditToPrm copies the wizard column of each bound row into the
// ControlMode column; the other mode fills the controls and rebuilds Bindings. The filling run
// must come first, since without Bindings nothing is stored.
void TQuickSetup::Set_Fields(TInitializeEditMode mode)
{
    if (mode == iemEditToPrm) {
        for (const TPrmEdit &binding : Bindings)
            Prm_CopyValueColumn(ParameterList, binding.Index, COL_WIZARD, true, ControlMode);
        return;
    }

    // The window can be shown repeatedly, and without clearing, each showing would add the rows
    // again.
    Bindings.clear();
    const struct { int Role; QRadioButton **Buttons; QLabel **Labels; int Count; } options[] = {
        {deiRunSource, RUNSTOP, RunStopLabel, 3},
        {deiFrequencySource, REFERENCE, ReferenceLabel, 7},
    };
    // The source buttons get their captions here but no binding, so their values are stored
    // through Wizard_ApplySelections.
    for (const auto &option : options) {
        const int n = parameterOfRole(option.Role);
        const PRM_REC *rec = Prm_Item(ParameterList, n);
        if (!rec)
            continue;
        for (int value = 0; value < option.Count; ++value) {
            // Looks for the button's value in the parameter's own list. A value the list does not
            // contain keeps the label text it had.
            const int index = Prm_ListIndexOfValue(ParameterList, n, static_cast<Currency>(value) * CURRENCY_ONE);
            if (index < 0)
                continue;
            option.Labels[value]->setText(rec->ValueSTR.STRARRAY[static_cast<std::size_t>(index)]);
            option.Buttons[value]->setProperty(TagProperty, value);
        }
        Prm_CopyValueColumn(ParameterList, n, ControlMode, false, COL_WIZARD);
    }

    for (const Row &row : m_rows) {
        const int n = parameterOfRole(row.Role);
        const PRM_REC *rec = Prm_Item(ParameterList, n);
        // The two control types need a common pointer type, hence the cast on one branch.
        QWidget *control = row.Edit ? static_cast<QWidget *>(row.Edit) : row.List;
        // A row without a record keeps its previous text and gets no binding, so Save leaves it
        // out.
        if (!rec || !control)
            continue;
        Prm_SetTag(control, n);
        row.Title->setText(rec->PARAMETER_ID + QLatin1Char(' ') + rec->Title);
        TPrmEdit binding{row.List, row.Edit, n, control->objectName(), row.Units};
        Bindings.push_back(binding);
        Prm_InitializeEdit(ParameterList, ControlMode, binding, false, iemPrmToEdit);
        // Save copies this column back for each bound row, touched or not. Without this fresh
        // copy, an untouched row would write back what an earlier session left there.
        Prm_CopyValueColumn(ParameterList, n, ControlMode, false, COL_WIZARD);
    }
}

// Takes a snapshot of the controls. A question with no checked button keeps the default of
// TWizardChoices.
TWizardChoices TQuickSetup::Choices() const
{
    TWizardChoices choices;
    for (int i = 0; i < 4; ++i)
        if (APPSELECT[i]->isChecked()) {
            // The button's index becomes the enumerator, so the order of APPSELECT and its
            // captions must match TWizardApplication.
            choices.Application = static_cast<TWizardApplication>(i);
            break;
        }
    choices.ApplicationPosition = APP->currentIndex();
    choices.VfPosition = m_b009->currentIndex();
    for (QRadioButton *button : RUNSTOP)
        if (button->isChecked()) {
            choices.RunSource = button->property(TagProperty).toInt();
            break;
        }
    for (QRadioButton *button : REFERENCE)
        if (button->isChecked()) {
            choices.FrequencySource = button->property(TagProperty).toInt();
            break;
        }
    return choices;
}

void TQuickSetup::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// accept and reject both end here, so the busy count is released however the dialog is finished.
void TQuickSetup::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TQuickSetup::FormShow()
{
    // Show events can repeat while the window is open. The flag makes them count once, matching
    // the single decrement in FormClose.
    if (!m_shown) {
        ++BusyCounter;
        m_shown = true;
    }
    APP->setCurrentIndex(0);
    // The application buttons keep their state between showings, so the panel follows whatever is
    // still checked.
    VFPanel->setVisible(APPSELECT[wapCustom]->isChecked());
    WizardPages->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) emits no signal when the first page is already
    // current.
    WizardPagesChange();
    // Until the application is ready the controls keep their contents and no parameter is read.
    if (ApplicationReady) {
        Set_Fields(iemPrmToEdit);
        // Save writes whichever source is selected: start from the project's.
        selectOption(deiRunSource, RUNSTOP, 3);
        selectOption(deiFrequencySource, REFERENCE, 7);
    }
}

// Checks the button whose Tag equals the stored value: a stored 2 * CURRENCY_ONE checks the button
// tagged 2. If the parameter is missing or its value matches no button, all end up unchecked and
// Choices reports no selection for the group.
void TQuickSetup::selectOption(int role, QRadioButton **buttons, int count)
{
    const int n = parameterOfRole(role);
    const bool bound = Prm_Item(ParameterList, n) != nullptr;
    const Currency value = bound ? Prm_GetValue(ParameterList, n, ControlMode, false) : -1;
    for (int i = 0; i < count; ++i) {
        const bool match = bound && static_cast<Currency>(buttons[i]->property(TagProperty).toInt()) * CURRENCY_ONE == value;
        // An exclusive button cannot be unchecked by itself.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(match);
        // Exclusivity is off only for the button being set, so an old and a new button may both be
        // checked for a moment. The loop visits each button and clears the old one.
        buttons[i]->setAutoExclusive(true);
    }
}

// Does nothing when the window is not counted as shown, so a second call cannot lower BusyCounter
// twice.
void TQuickSetup::FormClose()
{
    if (m_shown) {
        --BusyCounter;
        m_shown = false;
    }
}

void TQuickSetup::NextPageClick()
{
    // The last page is count() - 1, which is 5 with six steps; there the click has no effect.
    if (WizardPages->currentIndex() < WizardPages->count() - 1)
        WizardPages->setCurrentIndex(WizardPages->currentIndex() + 1);
}

void TQuickSetup::BackStepButtonClick()
{
    if (WizardPages->currentIndex() > 0)
        WizardPages->setCurrentIndex(WizardPages->currentIndex() - 1);
}

void TQuickSetup::WizardPagesChange()
{
    // Hides Next on the confirmation page and brings it back when the user moves away, whether by
    // button or by tab.
    NextStepButton->setVisible(WizardPages->currentIndex() < WizardPages->count() - 1);
}

// Prints the window as it stands, with the current page only. Cancelling the print dialog leaves
// before anything is hidden.
void TQuickSetup::SpeedButton36Click()
{
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The bar is hidden to keep its buttons off the paper. It is shown again after both the
    // successful and the failed branch, so an early return in between would lose it.
    ButtonMenu->hide();
    QPainter painter;
    if (painter.begin(&printer)) {
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        // The smaller ratio fits the whole window without distortion. A 3000 x 2000 page and the
        // 1000 x 595 window give 3.0 and about 3.36, so 3.0 is used.
        const double scale = std::min(page.width() / width(), page.height() / height());
        painter.scale(scale, scale);
        render(&painter);
        painter.end();
    } else {
        Prompt_Error(QStringLiteral("The selected printer is currently unavailable."));
    }
    ButtonMenu->show();
}

void TQuickSetup::HelpClick()
{
    // The hook is optional; when it is empty the button does nothing.
    if (QuickSetup_Hooks().GetHelp)
        QuickSetup_Hooks().GetHelp(QStringLiteral("QuickSetup"));
}

void TQuickSetup::F3OKClick()
{
    // Closes without storing. Row edits not yet saved stay in the wizard column, which the next
    // filling run of Set_Fields overwrites.
    reject();
}

// Stores the wizard's result in the ControlMode column. The first question appears only when
// Prg_L20 is set, and any answer but Yes stops before a value is written.
void TQuickSetup::TransferClick()
{
    if (Prg_L20
        && Prompt_Ask(TPromptKind::Warning, QStringLiteral("Settings will now be transfered to program memory!, Continue?"),
                      TPromptButtons::YesCancel)
               != TPromptAnswer::Yes)
        return;
    // One snapshot serves both passes, so they write the same choices.
    const TWizardChoices choices = Choices();
    Wizard_ApplySelections(choices);
    // The bound rows include B009, which holds the same parameter as the V/f choice. That overlap
    // is why the order of these calls matters.
    Set_Fields(iemEditToPrm);
    Wizard_ApplySelections(choices); // the choices win over the rows just stored
    // By now the values are stored; the answer only decides whether the window closes or stays
    // open for further changes.
    if (Prompt_Ask(TPromptKind::Confirmation,
                   QStringLiteral("Settings have been transfered to program memory!\r\rWould you like to exit the "
                                  "startup wizard?"),
                   TPromptButtons::YesNo)
        == TPromptAnswer::Yes)
        accept();
}

// Picking an application from the list implies "Application Specific", so its button is checked
// for the user.
void TQuickSetup::APPChange()
{
    APPSELECT[wapSpecific]->setChecked(true);
    ApplicationClick();
}

// Shows the V/f panel for a custom application only, and moves the B009 list to a starting entry
// for the chosen application.
void TQuickSetup::ApplicationClick()
{
    const TWizardChoices choices = Choices();
    VFPanel->setVisible(choices.Application == wapCustom);
    // -1 means that the list is left as it is, which is the outcome when no application is
    // checked.
    int position = -1;
    switch (choices.Application) {
    case wapSpecific: position = QuickSetup_IsCentrifugal(choices.ApplicationPosition) ? 6 : 1; break;
    case wapConstantTorque: position = 1; break;
    case wapVariableTorque: position = 6; break;
    // Custom starts at the last entry. With an empty list this gives -1, which the check below
    // rejects.
    case wapCustom: position = m_b009->count() - 1; break;
    case wapNone: break;
    }
    // The list may still be empty or shorter than the position asked for, and the selection then
    // stays unchanged.
    if (position >= 0 && position < m_b009->count())
        m_b009->setCurrentIndex(position);
}
