/*
 * Edits one parameter in a modal window and, when online, sends it to the drive.
 * GroupPrm2_EditParameter lets FillControls build the row and seed column 9 from the working
 * column (ControlMode), then runs the dialog. Leaving a control settles its entry in column 9, and
 * UpdateDependencies recomputes what hangs on it. Save and Write store the controls into
 * ControlMode; Write then calls TRClick, which sends between PrmGrp2_BeginTransmit and
 * PrmGrp2_EndTransmit, because the drive column is borrowed meanwhile. The pump values kept by
 * FillControls undo a rescaling on Cancel or a refused write.
 */
#include "app/prmgrp2.h"

#include "app/connection.h"
#include "app/mainform.h"
#include "app/prmoverview.h"
#include "comm/drivematch.h"
#include "comm/gaugetr.h"
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/modelinfo.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The kind of the packed-text parameters, edited in a wider box.
constexpr int PackedTextKind = 24;
// Values of this kind are converted when the temperature unit changes, and TRClick sends the unit
// parameter ahead of them.
constexpr int TemperatureKind = 30;

// Turns a role into a parameter number through DependencyIndexToItem. The result 0 means "no such
// parameter", both for a role that is no dependency and for a table entry outside the list; it
// cannot clash with a real number because parameters count from 1.
int itemOfRole(int role)
{
    // Tested first because the role is used as an array index right after.
    if (!VarDrive_IsParameterDependency(role))
        return 0;
    const int n = DependencyIndexToItem[static_cast<std::size_t>(role)];
    return Prm_IsValidIndex(ParameterList, n) ? n : 0;
}

// The roles whose rows follow the edited one.
constexpr std::array<int, 6> DependencyRoles{deiCtValue,  deiFrameRating,           deiMotorFla,
                                             deiMotorFla2, deiNumberOfTurnsThroughCt, deiServiceFactor};
// The roles that the motor current depends on, sent before it.
constexpr std::array<int, 4> MotorCurrentDependants{deiCtValue, deiFrameRating, deiNumberOfTurnsThroughCt,
                                                    deiServiceFactor};

// Kelvin is the common middle step, so a new unit needs one formula here and its inverse in
// fromKelvin rather than one for each pair. Kelvin itself takes the default branch.
double toKelvin(double value, int unit)
{
    switch (unit) {
    case tuCelsius: return value + 273.15;
    // 212 degrees Fahrenheit: (212 + 459.67) * 5 / 9 = 373.15 K.
    case tuFahrenheit: return (value + 459.67) * 5.0 / 9.0;
    case tuRankine: return value * 5.0 / 9.0;
    // 80 degrees Reaumur: 80 * 1.25 + 273.15 = 373.15 K.
    case tuReaumur: return value * 1.25 + 273.15;
    default: return value;
    }
}

// The inverse of toKelvin, branch by branch: 373.15 K gives 373.15 * 9 / 5 - 459.67 = 212 degrees
// Fahrenheit. A formula changed in one function has to be changed in the other.
double fromKelvin(double value, int unit)
{
    switch (unit) {
    case tuCelsius: return value - 273.15;
    case tuFahrenheit: return value * 9.0 / 5.0 - 459.67;
    case tuRankine: return value * 9.0 / 5.0;
    case tuReaumur: return (value - 273.15) * 0.8;
    default: return value;
    }
}

// Relies on the unit codes running without a gap from tuCelsius (1) to tuReaumur (5); tuNone (0)
// lies outside. A unit added to the enum needs a code within the bounds tested here.
bool knownUnit(int unit)
{
    return unit >= tuCelsius && unit <= tuReaumur;
}

} // namespace

// ---- Temperature units -------------------------------------------------------------------------

double PrmGrp2_ConvertTemperature(double value, int fromUnit, int toUnit)
{
    // Equal units return early as well, so that the value is not altered by floating-point
    // rounding on the way to Kelvin and back.
    if (!knownUnit(fromUnit) || !knownUnit(toUnit) || fromUnit == toUnit)
        return value;
    return fromKelvin(toKelvin(value, fromUnit), toUnit);
}

int PrmGrp2_TemperatureUnitOf(Currency value)
{
    const int n = itemOfRole(deiTemperatureUnits);
    const PRM_REC *rec = Prm_Item(ParameterList, n);
    if (!rec || !Prm_IsComboKind(rec->EDIT_TYPE))
        return tuNone;
    // The value is first looked up as a position in the parameter's list; the unit code then comes
    // from the same position in Units. The position is bounded by DESC_SLOTS because it indexes
    // that array.
    const int index = Prm_ListIndexOfValue(ParameterList, n, value);
    if (index < 0 || index >= DESC_SLOTS)
        return tuNone;
    return rec->ValueSTR.Units[static_cast<std::size_t>(index)];
}

void PrmGrp2_ChangeTemperatureUnit(int column, Currency newValue)
{
    const int unitItem = itemOfRole(deiTemperatureUnits);
    if (unitItem == 0)
        return;
    // Read before the new choice is stored below. Afterwards the column would yield the new unit
    // here too, the two would compare equal and no temperature would be converted.
    const int oldUnit = PrmGrp2_TemperatureUnitOf(Prm_GetValue(ParameterList, unitItem, column, false));
    const int newUnit = PrmGrp2_TemperatureUnitOf(newValue);
    if (oldUnit == tuNone || newUnit == tuNone || oldUnit == newUnit)
        return;
    // The limits of a temperature parameter follow the unit choice: store it first.
    Prm_SetValue(ParameterList, unitItem, column, true, newValue);
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC *rec = Prm_Item(ParameterList, n);
        // The disabled value is a marker and not a temperature; converting it would turn
        // "disabled" into an ordinary setting.
        if (!rec || rec->EDIT_TYPE != TemperatureKind || Prm_IsAtDisabledValue(ParameterList, n, column))
            continue;
        // Currency is an integer scaled by CURRENCY_ONE, so the value is brought to plain degrees
        // for the formulas, whose offsets (such as 273.15) are in degrees.
        const double value = static_cast<double>(Prm_GetValue(ParameterList, n, column, false)) / CURRENCY_ONE;
        const double converted = PrmGrp2_ConvertTemperature(value, oldUnit, newUnit);
        // Rounded to the nearest step, not cut off: 98.6 degrees Fahrenheit may come out a hair
        // below 37 Celsius, and truncation would then store one step too little.
        const auto stored = static_cast<Currency>(std::nearbyint(converted * CURRENCY_ONE));
        Prm_SetValue(ParameterList, n, column, true, Prm_ClampValue(ParameterList, n, column, stored));
    }
}

void PrmGrp2_UpdatePumpUnitsTwice()
{
    MainForm_UpdatePumpUnits();
    MainForm_UpdatePumpUnits();
}

TGroupPrm2Hooks &GroupPrm2_Hooks()
{
    // Created on the first call and shared by later ones, so a hook can be set before an editor
    // exists.
    static TGroupPrm2Hooks hooks;
    return hooks;
}

// ---- The window ---------------------------------------------------------------------------------

TGroupPrm2::TGroupPrm2(QWidget *parent) : QDialog(parent)
{
    // Only the frame is built here: an empty tab widget and the buttons. The parameter's page is
    // made by FillControls at each opening, and the widgets belong to the dialog through their
    // parent.
    setObjectName(QStringLiteral("GroupPrm2"));
    setWindowTitle(QStringLiteral("QD70 Parameters"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    ParameterTabs = new QTabWidget(this);
    ParameterTabs->setObjectName(QStringLiteral("ParameterTabs"));
    ParameterTabs->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 29px; }"));

    auto makeButton = [this](const char *name, const QString &caption, const QString &hint) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press whichever has the focus. FormShow names the default button explicitly.
        button->setAutoDefault(false);
        return button;
    };
    Help_Button = makeButton("Help_Button", QStringLiteral("&Help"), QStringLiteral("View program help"));
    btnDefault = makeButton("btnDefault", QStringLiteral("&Default"), QStringLiteral("Set parameter back to default value"));
    WriteToDrive = makeButton("WriteToDrive", QStringLiteral("&Write to QD70 and Save Working Value"),
                              QStringLiteral("Save working value and all dependencies to the QD70 and project"));
    SavePrmButton = makeButton("SavePrmButton", QStringLiteral("&Save Working Value"), QStringLiteral("Accept"));
    ESCCANCEL = makeButton("ESCCANCEL", QStringLiteral("&Cancel"), QStringLiteral("Discard changes"));

    connect(Help_Button, &QPushButton::clicked, this, &TGroupPrm2::Help_ButtonClick);
    connect(btnDefault, &QPushButton::clicked, this, &TGroupPrm2::btnDefaultClick);
    connect(WriteToDrive, &QPushButton::clicked, this, &TGroupPrm2::WriteToDriveClick);
    connect(SavePrmButton, &QPushButton::clicked, this, &TGroupPrm2::SavePrmButtonClick);
    connect(ESCCANCEL, &QPushButton::clicked, this, &TGroupPrm2::ESCCANCELClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Help_Button);
    buttons->addWidget(btnDefault);
    buttons->addStretch(1);
    buttons->addWidget(WriteToDrive);
    buttons->addWidget(SavePrmButton);
    buttons->addWidget(ESCCANCEL);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(ParameterTabs, 1);
    layout->addLayout(buttons);
    setFixedSize(833, 162);
}

TGroupPrm2::~TGroupPrm2()
{
    // Another editor may have been installed in the meantime; its pointer must stay.
    if (GroupPrm2 == this)
        GroupPrm2 = nullptr;
    // A window destroyed while shown gives the busy counter back.
    FormClose();
}

void TGroupPrm2::clearPages()
{
    // Emptied first, because the bindings hold plain pointers to the controls on the pages deleted
    // below.
    Bindings.clear();
    while (ParameterTabs->count() > 0) {
        QWidget *page = ParameterTabs->widget(0);
        // QTabWidget::removeTab takes the page out without deleting it, hence the explicit delete.
        // The remaining pages move up, so index 0 is right on each pass.
        ParameterTabs->removeTab(0);
        delete page;
    }
}

// The test n > 0 lets callers pass the result of itemOfRole directly: 0, a role without a
// parameter, finds nothing. The pointer leads into Bindings and is valid until that vector
// changes.
const TPrmEdit *TGroupPrm2::bindingOf(int n) const
{
    for (const TPrmEdit &binding : Bindings)
        if (n > 0 && binding.Index == n)
            return &binding;
    return nullptr;
}

void TGroupPrm2::FillControls(int n, bool /*highlight*/)
{
    clearPages();
    // Kept before a control exists that could rescale the pump values. Both reject and a refused
    // Write restore from this copy.
    m_pumpItems = VarDrive_KeepPumpItems();
    SelectedParameter = n;
    const PRM_REC *selected = Prm_Item(ParameterList, n);
    // Without a record the selection is emptied and no page is made; the Tag of 0 leaves Write
    // without a parameter number.
    if (!selected) {
        SelectedGroup.clear();
        SelectedSubGroup.clear();
        SelectedNumber = 0;
        WriteToDrive->setProperty("Tag", 0);
        return;
    }
    SelectedGroup = QString(selected->Menu);
    SelectedSubGroup = QString(selected->Menu_Sub);
    SelectedNumber = selected->PRMNUM;
    // Set afresh for every parameter, so that Write never sends the previous one.
    WriteToDrive->setProperty("Tag", 0);

    // Compares group, sub-group and number instead of the list index, and also demands that the
    // entry applies in the current ControlMode. The entry shown is therefore the one found by this
    // test.
    const auto sameParameter = [&](const PRM_REC &rec, int i) {
        return rec.Menu == selected->Menu && rec.Menu_Sub == selected->Menu_Sub && rec.PRMNUM == selected->PRMNUM
               && Prm_IsApplicable(ParameterList, i, ControlMode, 2);
    };
    bool found = false;
    // A first pass just to learn whether an applicable entry exists, so that no empty tab appears
    // otherwise.
    for (int i = 1; i <= ParameterCount && !found; ++i)
        if (const PRM_REC *rec = Prm_Item(ParameterList, i))
            found = sameParameter(*rec, i);
    if (found) {
        // Group "b" with sub-group "1" gives the key "b1", used for the title lookup and for the
        // object names, as in GROUP_b1.
        const QString key = SelectedGroup + SelectedSubGroup;
        QString title;
        VarDrive_GetGroupTitle(key, title);
        auto *page = new QWidget(ParameterTabs);
        page->setObjectName(QStringLiteral("GROUP_") + key);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("SCROLLBOX_") + key);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *box = new QWidget(scroll);
        box->setMinimumSize(780, 64);
        scroll->setWidget(box);
        pageLayout->addWidget(scroll);
        ParameterTabs->addTab(page, QLatin1Char(' ') + title + QLatin1Char(' '));
        // Continuation entries are passed over and the search stops at the first hit, so the page
        // gets one row at most.
        for (int i = 1; i <= ParameterCount; ++i) {
            const PRM_REC *rec = Prm_Item(ParameterList, i);
            if (rec && sameParameter(*rec, i) && !rec->IsContinuation) {
                addRow(box, i);
                break;
            }
        }
    }
    // Column 9 can still hold values from an earlier edit. These parameters start from the working
    // values because TRClick may send them from column 9 along with the edited one, although they
    // have no control here.
    for (const int role : {deiCtValue, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor, deiTemperatureUnits})
        if (const int item = itemOfRole(role))
            Prm_CopyValueColumn(ParameterList, item, ControlMode, false, COL_WIZARD);
}

void TGroupPrm2::addRow(QWidget *box, int n)
{
    // Not tested for null: FillControls has already found this record before it calls.
    const PRM_REC *rec = Prm_Item(ParameterList, n);
    auto *label = new QLabel(rec->PARAMETER_ID + QLatin1Char(' ') + rec->Title, box);
    label->setObjectName(QStringLiteral("Lbl_%1").arg(n));
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->move(8, 20);
    label->setFixedWidth(336);

    TPrmEdit binding;
    binding.Index = n;
    if (Prm_IsEditBoxKind(rec->EDIT_TYPE)) {
        auto *edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("Edt_%1").arg(n));
        const bool packed = rec->EDIT_TYPE == PackedTextKind;
        edit->setGeometry(350, 17, packed ? 150 : 100, edit->sizeHint().height());
        // Six characters, or as many as the longest value the parameter takes.
        edit->setMaxLength(packed ? 15 : Prm_EditTextLimit(ParameterList, n, ControlMode, 6));
        // Calls such as Prm_EditExit receive the widget without a parameter number; the tag
        // carries it.
        Prm_SetTag(edit, n);
        // This filter sees the focus loss after the binding's own filter
        // (installed later, so run first) has taken the text into column 9.
        edit->installEventFilter(this);
        Prm_AttachEditEvents(ParameterList, COL_WIZARD, edit, true,
                             [this](QWidget *, QObject *sender) {
                                 // Enter does not move the focus, so the text is taken into column
                                 // 9 here before the window accepts.
                                 if (auto *e = qobject_cast<QLineEdit *>(sender))
                                     CheckRange(e);
                                 // Then Enter accepts, as the default button of the mode.
                                 QPushButton *accept = Online ? WriteToDrive : SavePrmButton;
                                 // Queued, so that the click, which can close the dialog, runs
                                 // after the key handling of the edit box has returned.
                                 QMetaObject::invokeMethod(accept, &QPushButton::click, Qt::QueuedConnection);
                             },
                             this);
        auto *unit = new QLabel(box);
        unit->setObjectName(QStringLiteral("Ext_%1").arg(n));
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of
        // 5. A box 100 wide at 350 ends at 449, which puts the unit at 455; a packed-text box 150
        // wide puts it at 505.
        unit->move(edit->geometry().right() + 1 + 5, 20);
        unit->setMinimumWidth(120);
        // The limits under the edit box, with the unit.
        QString limits;
        Prm_HintText(ParameterList, n, ControlMode, limits);
        if (!limits.isEmpty()) {
            auto *range = new QLabel(QStringLiteral("Range: ") + limits, box);
            range->setObjectName(QStringLiteral("Rng_%1").arg(n));
            range->setForegroundRole(QPalette::PlaceholderText);
            range->move(350, edit->geometry().bottom() + 4);
            range->adjustSize();
        }
        binding.EditBox = edit;
        binding.Units = unit;
        binding.Name = edit->objectName();
    } else if (Prm_IsComboKind(rec->EDIT_TYPE)) {
        auto *combo = new QComboBox(box);
        combo->setObjectName(QStringLiteral("Cmb_%1").arg(n));
        combo->setGeometry(350, 17, 400, combo->sizeHint().height());
        Prm_SetTag(combo, n);
        combo->installEventFilter(this);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { UpdateDependencies_Field(combo); });
        binding.ComboBox = combo;
        binding.Name = combo->objectName();
    } else {
        // Leaving here adds no binding and keeps the Tag at 0, so there is nothing to store or
        // send for such a row.
        return; // a parameter of another kind gets its label only
    }
    WriteToDrive->setProperty("Tag", n);
    Bindings.push_back(binding);
    // The control is loaded from the working column and the same value is copied to column 9, so
    // the two agree before the user changes anything.
    Prm_InitializeEdit(ParameterList, ControlMode, binding, true, iemPrmToEdit);
    Prm_CopyValueColumn(ParameterList, n, ControlMode, false, COL_WIZARD);
}

bool TGroupPrm2::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *combo = qobject_cast<QComboBox *>(watched)) {
        // The list is chosen with the mouse or the arrow keys only.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A combo box jumps to an entry when a letter is typed; swallowing printable
            // characters, the space included, prevents an accidental change. Arrow keys carry no
            // text and Enter carries a control character, so they pass.
            if (key->key() == Qt::Key_Backspace || (key->text().size() == 1 && key->text().at(0).isPrint()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            CheckRange_ComboBox(combo);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && event->type() == QEvent::FocusOut) {
        UpdateDependencies();
    }
    return QDialog::eventFilter(watched, event);
}

// Settles the text in column 9 before the dependants are recomputed, since UpdateDependencies
// rescales from that column.
void TGroupPrm2::CheckRange(QLineEdit *edit)
{
    Prm_EditExit(ParameterList, COL_WIZARD, edit, true);
    UpdateDependencies();
}

void TGroupPrm2::CheckRange_ComboBox(QComboBox *combo)
{
    Prm_RefreshCombo(ParameterList, COL_WIZARD, combo);
    UpdateDependencies();
}

// Only the tooltip follows a new choice at once. The dependants are recomputed when the combo
// loses the focus, through CheckRange_ComboBox.
void TGroupPrm2::UpdateDependencies_Field(QComboBox *combo)
{
    combo->setToolTip(combo->currentText());
}

// Brings the dependency parameters in column 9 up to date in three steps: gather the inputs,
// rescale, then show the result in a motor current control. The steps build on one another and
// must keep this order.
void TGroupPrm2::UpdateDependencies()
{
    for (const int role : DependencyRoles) {
        const int n = itemOfRole(role);
        if (n == 0)
            continue;
        // The parameter being edited is taken from its control; the others are set back to their
        // working values, so that no leftover in column 9 enters the calculation.
        if (const TPrmEdit *binding = bindingOf(n))
            Prm_InitializeEdit(ParameterList, COL_WIZARD, *binding, false, iemEditToPrm);
        else
            Prm_CopyValueColumn(ParameterList, n, ControlMode, false, COL_WIZARD);
    }
    VarDrive_RescalePressureParameters(COL_WIZARD);
    // FillControls binds at most one row, so this reloads a control only when the open parameter
    // is itself a motor current.
    for (const int role : {deiMotorFla, deiMotorFla2})
        if (const TPrmEdit *binding = bindingOf(itemOfRole(role)))
            Prm_InitializeEdit(ParameterList, COL_WIZARD, *binding, true, iemPrmToEdit);
}

// Has to run while the column still holds the old unit, because the conversion reads it from
// there. SaveControls therefore calls this before it stores the combo's choice.
void TGroupPrm2::applyTemperatureUnitChoice(int column)
{
    const TPrmEdit *binding = bindingOf(itemOfRole(deiTemperatureUnits));
    if (!binding || !binding->ComboBox || binding->ComboBox->currentIndex() < 0)
        return;
    const QVariant chosen = binding->ComboBox->currentData();
    // The entry's data is the list value as a whole number; data 2 becomes 2 * CURRENCY_ONE, the
    // scaled form in which parameter values are kept. An entry without data changes nothing.
    if (chosen.isValid())
        PrmGrp2_ChangeTemperatureUnit(column, static_cast<Currency>(chosen.toInt()) * CURRENCY_ONE);
}

void TGroupPrm2::SaveControls()
{
    applyTemperatureUnitChoice(ControlMode);
    for (const TPrmEdit &binding : Bindings)
        Prm_InitializeEdit(ParameterList, ControlMode, binding, false, iemEditToPrm);
}

void TGroupPrm2::set_fields(int mode)
{
    if (mode == 1)
        SaveControls();
}

void TGroupPrm2::btnDefaultClick()
{
    // Default works in column 9 only: the project's working values stay as
    // they are until Save or Write.
    for (const TPrmEdit &binding : Bindings) {
        if (binding.ComboBox) {
            // The default's unit choice converts the temperatures of column 9.
            if (binding.Index == itemOfRole(deiTemperatureUnits))
                PrmGrp2_ChangeTemperatureUnit(COL_WIZARD, Prm_GetValue(ParameterList, binding.Index, COL_DEFAULT, false));
            Prm_InitializeEdit(ParameterList, COL_DEFAULT, binding, true, iemPrmToEdit);
            Prm_RefreshCombo(ParameterList, COL_WIZARD, binding.ComboBox);
        } else {
            // The control takes the default first, since Prm_EditExit then stores the control's
            // text into column 9.
            Prm_InitializeEdit(ParameterList, COL_DEFAULT, binding, true, iemPrmToEdit);
            Prm_EditExit(ParameterList, COL_WIZARD, binding.EditBox, true);
        }
        UpdateDependencies();
    }
    PrmGrp2_UpdatePumpUnitsTwice();
}

void TGroupPrm2::SavePrmButtonClick()
{
    // With Prg_L20 set, an answer other than Yes leaves the window open and nothing stored.
    if (Prg_L20
        && Prompt_Ask(TPromptKind::Warning, QStringLiteral("Setting will now be changed, continue?"),
                      TPromptButtons::YesCancel)
            != TPromptAnswer::Yes)
        return;
    // Stored before the pump units are recomputed, so that the recompute sees the new choice. Then
    // accept() leads to done(), which marks the row for redrawing.
    SaveControls();
    MainForm_UpdatePumpUnits();
    accept();
}

void TGroupPrm2::WriteToDriveClick()
{
    // Cleared before the send, so that a failure left over from an earlier one is not taken for a
    // refusal of this one.
    ParamWriteFailed = false;
    if (Prg_L20
        && Prompt_Ask(TPromptKind::Warning, QStringLiteral("Setting will now be changed, continue?"),
                      TPromptButtons::YesCancel)
            != TPromptAnswer::Yes)
        return;
    const int n = SelectedParameter;
    // Value and change flag are noted before SaveControls overwrites them. With 5 in the project
    // and 8 entered, SaveControls stores 8; if the drive refuses, the 5 is put back below and the
    // project counts as unchanged if it did before.
    const Currency before = Prm_GetValue(ParameterList, n, ControlMode, false);
    const bool changedBefore = ValuesChanged;
    SaveControls();
    MainForm_UpdatePumpUnits();
    // Offline the new value simply stays in the project and the window closes.
    if (Online) {
        TRClick(WriteToDrive);
        // Refused (not active, or by the drive): the project keeps what it had.
        if (ParamWriteFailed) {
            Prm_SetValue(ParameterList, n, ControlMode, false, before);
            VarDrive_RestorePumpItems(m_pumpItems);
            ValuesChanged = changedBefore;
        }
        // Marked whether the write succeeded or was undone, so that the overview redraws the row
        // from what is now stored.
        if (PRM_REC *rec = Prm_Item(ParameterList, n))
            rec->Refresh_Prm = true;
    }
    accept();
}

void TGroupPrm2::ESCCANCELClick()
{
    reject();
}

void TGroupPrm2::reject()
{
    // Cancel, Escape and the window's close button alike. A pump unit chosen
    // in the editor has rescaled the pressures already: they come back as
    // they were, and so the recompute finds their units as they stand.
    VarDrive_RestorePumpItems(m_pumpItems);
    MainForm_UpdatePumpUnits();
    QDialog::reject();
}

void TGroupPrm2::Help_ButtonClick()
{
    if (GroupPrm2_Hooks().GetHelp)
        GroupPrm2_Hooks().GetHelp(QStringLiteral("Edit_Parameters"));
}

void TGroupPrm2::TRClick(QObject *sender)
{
    auto *button = qobject_cast<QPushButton *>(sender);
    if (!button)
        return;
    // A Tag that was not set reads as 0, the same as for a parameter without a control.
    const int n = button->property("Tag").toInt();
    const PRM_REC *rec = Prm_Item(ParameterList, n);
    if (!rec)
        return;
    // The refusals come before PrmGrp2_BeginTransmit, while no button is locked and no column has
    // been exchanged; they can return without PrmGrp2_EndTransmit.
    if (rec->MONITOR_ONLY) {
        Prompt_Information(QStringLiteral("This parameter cannot be changed through this program."));
        return;
    }
    if (rec->ADVANCED >= 1 && !AdvancedMode) {
        Prompt_Information(QStringLiteral("You currently do not have permission to edit/transmit parameter in the "
                                          "advanced parameter group.\rCheck the \"Edit/View advanced parameters\" "
                                          "checkbox to enable this feature."));
        return;
    }
    // False comes back before the frame has changed a column or a button, so there is nothing to
    // undo.
    if (!PrmGrp2_BeginTransmit(*this, button))
        return;
    if (Transmit_CheckDriveMatchesProject(1)) {
        bool sent = true;
        // Dependants first; an inactive one is skipped quietly.
        TransferDone = false;
        // Refers to the form's own record, which PrmGrp2_BeginTransmit has just reset;
        // PrmGrp2_EndTransmit reads the outcome from it afterwards.
        TSendOutcome &outcome = DriveColumnKept.Sent;
        if (n == itemOfRole(deiMotorFla)) {
            // The first dependant that fails clears sent, which stops the remaining ones and also
            // the motor current itself.
            for (const int role : MotorCurrentDependants)
                if (const int item = itemOfRole(role); sent && item != 0)
                    sent = Transmit_TransmitSingleParameter(ParameterList, item, COL_WIZARD, &outcome);
        } else if (rec->EDIT_TYPE == TemperatureKind) {
            // The unit goes first, so that the drive has it before the temperature expressed in it
            // arrives.
            if (const int item = itemOfRole(deiTemperatureUnits); item != 0)
                sent = Transmit_TransmitSingleParameter(ParameterList, item, COL_WIZARD, &outcome);
        }
        // The parameter itself is no quiet skip: a refusal must say so and set ParamWriteFailed.
        TransferDone = true;
        if (sent)
            Transmit_TransmitSingleParameter(ParameterList, n, COL_WIZARD, &outcome);
    }
    // Also reached when the drive does not match the project: once begun, the frame must be ended,
    // or the buttons stay locked and the drive column keeps the working values.
    PrmGrp2_EndTransmit(*this, button);
}

void TGroupPrm2::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// QDialog's accept() and reject() both end here, so the busy counter is given back on either way
// out.
void TGroupPrm2::done(int result)
{
    // The edit box's exit stores its text into column 9 again when it loses
    // the focus; storing an equal value clears the item's refresh mark. Let
    // that happen now rather than after closing, and mark the stored rows
    // afterwards, so that the overview redraws them (Enter accepts without
    // the edit box losing the focus first).
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    if (result == QDialog::Accepted)
        for (const TPrmEdit &binding : Bindings)
            if (PRM_REC *rec = Prm_Item(ParameterList, binding.Index))
                rec->Refresh_Prm = true;
    FormClose();
    QDialog::done(result);
}

void TGroupPrm2::FormShow()
{
    // A window can receive several show events during one opening; the flag makes the counter rise
    // once and lets FormClose lower it once.
    if (!m_shown) {
        ++BusyCounter;
        m_shown = true;
    }
    setWindowTitle(QStringLiteral("QD70 Parameters"));
    // Centres on the parent's window: with its centre at (1000, 600), the 833 x 162 window has its
    // own centre at (416, 80) and moves to (584, 520).
    if (parentWidget() != nullptr)
        move(parentWidget()->window()->frameGeometry().center() - rect().center());
    raise();
    // Exactly one of the two buttons is visible: Write when online, Save when offline.
    WriteToDrive->setVisible(Online);
    SavePrmButton->setVisible(!Online);
    // Enter accepts with the button of the mode (Escape cancels).
    WriteToDrive->setDefault(Online);
    SavePrmButton->setDefault(!Online);
}

void TGroupPrm2::FormClose()
{
    // May be called repeatedly: done() and the destructor both call it, and the second call finds
    // the flag cleared.
    if (m_shown) {
        --BusyCounter;
        m_shown = false;
    }
}

// ---- Opening from the overview ---------------------------------------------------------------

void GroupPrm2_EditParameter(TGroupPrm2 &form, int n)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    form.FillControls(n, false);
    form.ParameterTabs->setCurrentIndex(0);
    // Restored before exec(), which blocks until the window closes; the wait cursor would
    // otherwise stay for the whole edit.
    QGuiApplication::restoreOverrideCursor();
    form.exec();
}

void GroupPrm2_Install(TGroupPrm2 *form)
{
    GroupPrm2 = form;
    // Passing nullptr uninstalls the editor; the overview then falls back to its own
    // TParameterEdit dialog.
    if (form == nullptr) {
        Overview_Hooks().EditParameter = nullptr;
        return;
    }
    // The hook holds the bare pointer and does not own the form, so the form must live as long as
    // the hook is set.
    Overview_Hooks().EditParameter = [form](int n) { GroupPrm2_EditParameter(*form, n); };
}

// ---- The send frame ---------------------------------------------------------------------------

bool PrmGrp2_BeginTransmit(TGroupPrm2 &form, QPushButton *button)
{
    // A silent attempt comes first; the user is asked only if it leaves the program offline.
    if (!Online)
        Serial_GoOnlineSilently();
    if (!Online) {
        if (Prompt_Ask(TPromptKind::Confirmation, QStringLiteral("You are currently OFFLINE!, would you like to go ONLINE?"),
                       TPromptButtons::YesNo)
            != TPromptAnswer::Yes)
            return false;
        Connection_ShowSerialSetup();
    }
    TGroupPrm2::TDriveColumnKept &kept = form.DriveColumnKept;
    kept = {};
    // One slot more than there are parameters, so that the parameter number is the index and slot
    // 0 stays unused.
    kept.Values.resize(static_cast<std::size_t>(ParameterCount) + 1);
    kept.NotRead.resize(kept.Values.size());
    for (int n = 1; n <= ParameterCount; ++n) {
        if (const PRM_REC *rec = Prm_Item(ParameterList, n)) {
            kept.Values[static_cast<std::size_t>(n)] = Prm_GetColumnValue(ParameterList, n, COL_DRIVE, false);
            kept.NotRead[static_cast<std::size_t>(n)] = rec->DriveValueNotRead;
        }
        // The working values move into the drive column before SaveControls runs below;
        // PrmGrp2_EndTransmit can thus return them as they were when the frame began.
        Prm_CopyValueColumnRaw(ParameterList, n, ControlMode, false, COL_DRIVE);
    }
    form.SaveControls();
    // A cancel left from an earlier transfer must not stop this one.
    TransferCancel = false;
    // The button passed in may be one of the three named ones; locking it twice does no harm, and
    // a null pointer is skipped.
    for (QPushButton *locked : {form.ESCCANCEL, form.SavePrmButton, form.WriteToDrive, button})
        if (locked)
            locked->setEnabled(false);
    return true;
}

void PrmGrp2_EndTransmit(TGroupPrm2 &form, QPushButton *button)
{
    GaugeTr_HideTransferWindow();
    for (QPushButton *unlocked : {form.ESCCANCEL, form.SavePrmButton, form.WriteToDrive, button})
        if (unlocked)
            unlocked->setEnabled(true);
    // The working values must leave the drive column before the loop below refills it. In the
    // other order the drive's values would land in the project.
    for (int n = 1; n <= ParameterCount; ++n)
        Prm_CopyValueColumnRaw(ParameterList, n, COL_DRIVE, false, ControlMode);

    // The drive column is the drive's again: a comparison on show must not
    // show the program's values as the drive's.
    TGroupPrm2::TDriveColumnKept &kept = form.DriveColumnKept;
    // Guards against a list that has changed in length since the start. Ten parameters give 11
    // slots and a count of 10; an empty vector gives -1, and the loop does not run.
    const int count = std::min(ParameterCount, static_cast<int>(kept.Values.size()) - 1);
    for (int n = 1; n <= count; ++n) {
        PRM_REC *rec = Prm_Item(ParameterList, n);
        if (!rec)
            continue;
        // Storing a value can clear the refresh mark; a mark set before the store is kept, as is
        // one that the store itself sets.
        const bool refresh = rec->Refresh_Prm;
        Prm_SetColumnValue(ParameterList, n, COL_DRIVE, false, kept.Values[static_cast<std::size_t>(n)]);
        rec->DriveValueNotRead = kept.NotRead[static_cast<std::size_t>(n)];
        rec->Refresh_Prm = refresh || rec->Refresh_Prm;
    }
    // Comes after the loop, which would otherwise overwrite the sent values with the older ones.
    if (DriveColumnAddress == DriveAddress)
        Transmit_ShowSendInDriveColumn(ParameterList, COL_WIZARD, kept.Sent);
    // Releases the kept values and resets Sent, so it has to follow the use of kept.Sent above.
    kept = {};
}
