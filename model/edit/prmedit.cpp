/*
 * Binds combo boxes and line edits to parameter records through an item number kept as a property
 * on the control. Prm_InitializeEdit moves a value in either direction: iemPrmToEdit shows the
 * parameter, iemEditToPrm stores what the control holds. After Prm_AttachEditEvents an edit
 * filters its keys and, on losing focus, first normalises its text and then stores it; after
 * Prm_AttachComboEvents a combo box stores its item when the user picks one. The tag must be set
 * before a control is initialised, since a number without a matching record ends in Fatal_Stop.
 */
#include "model/edit/prmedit.h"

#include "model/valueaccess.h"
#include "platform/fatal.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVariant>

#include <algorithm>

namespace {
constexpr const char *TagProperty = "Tag";
constexpr int MaxDropDownRows = 8;

const PRM_REC *boundItem(const TDriveItemList &list, const QObject *control)
{
    return Prm_Item(list, Prm_Tag(control));
}

// An edit takes no more characters than its limit allows, and cuts a longer
// text it is given: a value beyond the limits (from a file, say) is shown whole.
void setWholeText(QLineEdit *edit, const QString &text)
{
    // The limit is raised before the text is set, and is not lowered again: limit 5 and a text of
    // 7 characters leave a limit of 7.
    if (edit->maxLength() < text.size())
        edit->setMaxLength(static_cast<int>(text.size()));
    edit->setText(text);
}

bool isBoundEdit(const TDriveItemList &list, const QObject *control)
{
    const PRM_REC *rec = boundItem(list, control);
    // Prm_EditKeyPress and Prm_EditExit use static_cast to QLineEdit after this check, so the type
    // test must stay part of it.
    return qobject_cast<const QLineEdit *>(control) && rec && Prm_IsEditBoxKind(rec->EDIT_TYPE);
}

// Routes the key presses and the focus loss of one bound edit.
class EditEvents final : public QObject
{
public:
    // The edit is the parent and deletes this filter with itself. The list is held by reference
    // and the form as a plain pointer, so both must outlive the edit's events.
    EditEvents(const TDriveItemList &list, int column, QLineEdit *edit, bool hint, TPrmEnterHandler onEnter,
               QWidget *form)
        : QObject(edit), m_list(list), m_column(column), m_hint(hint), m_onEnter(std::move(onEnter)), m_form(form)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit)
            return false;
        if (event->type() == QEvent::FocusOut) {
            Prm_EditExit(m_list, m_column, edit, m_hint);
            // Returning false lets the edit handle the focus loss itself too, for instance to stop
            // its cursor.
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false; // shortcuts (copy, paste, undo) are not typed characters
        QChar key;
        switch (keyEvent->key()) {
        case Qt::Key_Backspace:
            key = QChar(KEY_BACKSPACE);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = QChar(KEY_ENTER);
            break;
        default:
            if (keyEvent->text().size() != 1 || !keyEvent->text().at(0).isPrint())
                return false; // cursor and editing keys pass
            key = keyEvent->text().at(0);
            break;
        }
        const QChar typed = key;
        // An empty handler is replaced by one that does nothing, because Prm_EditKeyPress returns
        // at once without a handler and the key would then go unfiltered.
        Prm_EditKeyPress(m_list, edit, key, m_onEnter ? m_onEnter : TPrmEnterHandler([](QWidget *, QObject *) {}),
                         m_form);
        // Three outcomes follow: a null key is swallowed, an unchanged key goes on to the edit's
        // own handling, and a replaced key is applied here. The last returns true, or the original
        // key would be entered as well.
        if (key.isNull())
            return true;
        if (key == typed)
            return false;
        if (key.unicode() == KEY_BACKSPACE)
            edit->backspace();
        else
            edit->insert(QString(key));
        return true;
    }

private:
    const TDriveItemList &m_list;
    int m_column;
    bool m_hint;
    TPrmEnterHandler m_onEnter;
    QWidget *m_form;
};
} // namespace

void Prm_SetTag(QObject *control, int n)
{
    if (control)
        control->setProperty(TagProperty, n);
}

int Prm_Tag(const QObject *control)
{
    // An untagged control has no such property; the invalid QVariant reads as 0, the same as a
    // null control.
    return control ? control->property(TagProperty).toInt() : 0;
}

void Prm_InitializeEdit(const TDriveItemList &list, int column, const TPrmEdit &edit, bool hint,
                        TInitializeEditMode mode)
{
    // The combo box takes precedence when both controls are given, and the unit text below follows
    // the same choice.
    if (edit.ComboBox)
        Prm_FillCombo(list, column, edit.ComboBox, mode);
    else
        Prm_InitEdit(list, column, edit.EditBox, hint, mode);
    if (edit.Units && mode == iemPrmToEdit) {
        const int n = Prm_Tag(edit.ComboBox ? static_cast<QObject *>(edit.ComboBox) : edit.EditBox);
        QString unit;
        Prm_GetUnitText(list, n, column, unit);
        edit.Units->setText(unit);
    }
}

void Prm_FillCombo(const TDriveItemList &list, int column, QComboBox *combo, TInitializeEditMode mode)
{
    if (!combo)
        return;
    const int n = Prm_Tag(combo);
    const PRM_REC *rec = Prm_Item(list, n);
    // Fatal_Stop ends the program, so rec can be used without a further check from here on.
    if (!rec || !Prm_IsComboKind(rec->EDIT_TYPE))
        Fatal_Stop(QStringLiteral("Combo tag number is invalid."), TPromptKind::Warning);

    combo->setEnabled(Prm_IsEditable(list, n, column, 2));
    if (!Prm_IsApplicable(list, n, column, 2)) {
        // Signals are blocked so that swapping the list for "-" does not look like a change of
        // selection to connected slots.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QStringLiteral("-"));
        combo->setCurrentIndex(0);
        combo->setMaxVisibleItems(1);
        return;
    }

    if (mode == iemEditToPrm) {
        const QVariant selected = combo->currentData();
        // The "-" entry has no item data, so isValid keeps it from being stored as 0. Monitor-only
        // and hidden parameters are not written either. Item data is a whole number and is scaled
        // by CURRENCY_ONE: item value 3 is stored as 3.0.
        if (!rec->MONITOR_ONLY && rec->PRM_VISIBLE && combo->currentIndex() >= 0 && selected.isValid())
            Prm_SetColumnValue(list, n, column, true, static_cast<Currency>(selected.toInt()) * CURRENCY_ONE);
        return;
    }

    const QSignalBlocker blocker(combo);
    combo->clear();
    const int mode4 = Prm_ResolveColumn(column);
    const Currency value = Prm_GetValue(list, n, column, false);
    int selection = -1;
    // TOTAL is limited to the array size, so a wrong count cannot run past the slots.
    const int total = std::clamp(rec->ValueSTR.TOTAL, 0, DESC_SLOTS);
    for (int i = 0; i < total; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // Slots without text, or switched off for the resolved column, are left out, so box
        // positions and slot numbers can differ.
        if (rec->ValueSTR.STRARRAY[slot].isEmpty() || !rec->ValueSTR.ENABLE_A[slot][static_cast<std::size_t>(mode4)])
            continue;
        combo->addItem(rec->ValueSTR.STRARRAY[slot], static_cast<int>(rec->ValueSTR.TRVALUE[slot]));
        // The position in the box is kept, not the slot: with slot 1 disabled, a value matching
        // slot 2 selects position 1. If two slots share a value, the first one shown wins.
        if (selection < 0 && static_cast<Currency>(rec->ValueSTR.TRVALUE[slot]) * CURRENCY_ONE == value)
            selection = combo->count() - 1;
    }
    if (combo->count() == 0)
        Fatal_Stop(QStringLiteral("No enabled items in list."), TPromptKind::Warning);
    // The current value has no enabled item. The first item is shown instead, but the parameter
    // keeps its value until a later iemEditToPrm call stores the selection.
    if (selection < 0) {
        Prompt_Warning(QStringLiteral("Parameter setting disabled: ") + rec->Title);
        selection = 0;
    }
    combo->setCurrentIndex(selection);
    combo->setToolTip(combo->currentText());
    // Three items give a drop-down of 3 rows, twenty give 8 rows and scrolling.
    combo->setMaxVisibleItems(std::min(MaxDropDownRows, combo->count()));
}

void Prm_InitEdit(const TDriveItemList &list, int column, QLineEdit *edit, bool hint, TInitializeEditMode mode)
{
    if (!edit)
        return;
    const int n = Prm_Tag(edit);
    const PRM_REC *rec = Prm_Item(list, n);
    if (!rec || !Prm_IsEditBoxKind(rec->EDIT_TYPE))
        Fatal_Stop(QStringLiteral("Edit tag number is invalid."), TPromptKind::Warning);

    edit->setEnabled(Prm_IsEditable(list, n, column, 2));
    // A parameter that does not apply shows "-" and returns before the storing branch, so that
    // text is never read as a value.
    if (!Prm_IsApplicable(list, n, column, 2)) {
        edit->setText(QStringLiteral("-"));
        return;
    }
    if (mode == iemPrmToEdit) {
        Prm_ShowInControl(list, n, column, edit);
        if (hint)
            Prm_SetHint(list, n, column, edit);
    } else if (!rec->MONITOR_ONLY && rec->PRM_VISIBLE) {
        Prm_StoreControlText(list, n, column, edit);
    }
}

// Despite its name this stores the selected item in the parameter and does not rebuild the list; a
// control that is no bound combo box is ignored.
void Prm_RefreshCombo(const TDriveItemList &list, int column, QObject *control)
{
    auto *combo = qobject_cast<QComboBox *>(control);
    const PRM_REC *rec = boundItem(list, combo);
    if (combo && rec && Prm_IsComboKind(rec->EDIT_TYPE))
        Prm_FillCombo(list, column, combo, iemEditToPrm);
}

void Prm_EditKeyPress(const TDriveItemList &list, QObject *sender, QChar &key, const TPrmEnterHandler &onEnter,
                      QWidget *form)
{
    if (!onEnter || !isBoundEdit(list, sender))
        return;
    auto *edit = static_cast<QLineEdit *>(sender);
    const int n = Prm_Tag(edit);
    // The filter sees the text as it was before this key. Its text changes come next and the key
    // is handed back after them, so a key that passes is entered into the changed text.
    const TPrmKeyAction action = Prm_FilterEditKey(list, n, key, edit->text());
    if (action.ClearText)
        edit->clear();
    if (action.ShowDisabledText)
        edit->setText(Prm_Item(list, n)->DisabledText);
    key = action.Key;
    // Called last, so the handler finds the edit's text and the key already updated.
    if (action.Enter)
        onEnter(form, sender);
}

void Prm_EditExit(const TDriveItemList &list, int column, QObject *sender, bool hint)
{
    if (!isBoundEdit(list, sender))
        return;
    auto *edit = static_cast<QLineEdit *>(sender);
    // The message about a refused or clamped value takes the focus from the
    // edit, which so is left once more while its text is still being handled:
    // that second leaving changes nothing (and repeats no message).
    static QPointer<QLineEdit> leaving;
    if (leaving == edit)
        return;
    const QPointer<QLineEdit> previous = leaving;
    leaving = edit;
    // Puts the earlier guard back on leaving the function. If edit B is left while a message for
    // edit A is open, A's guard is in force again once B is done.
    const struct Restore
    {
        const QPointer<QLineEdit> &Previous;
        ~Restore() { leaving = Previous; }
    } restore{previous};
    const int n = Prm_Tag(edit);
    // Kind 24 holds packed text and has its own normalising; other edit kinds are read as numbers.
    if (Prm_Item(list, n)->EDIT_TYPE == 24)
        Prm_EditExitPackedText(list, n, edit);
    else
        Prm_EditExitNumber(list, n, column, edit);
    // Stores the text just normalised, so this must come after the step above. The hint has no
    // effect in this direction.
    Prm_InitEdit(list, column, edit, hint, iemEditToPrm);
}

void Prm_EditExitNumber(const TDriveItemList &list, int n, int column, QLineEdit *edit)
{
    if (!edit || !Prm_IsValidIndex(list, n))
        return;
    QString text;
    Prm_ExitNumberText(list, n, column, edit->text(), text);
    setWholeText(edit, text);
}

void Prm_EditExitPackedText(const TDriveItemList &list, int n, QLineEdit *edit)
{
    if (!edit || !Prm_IsValidIndex(list, n))
        return;
    QString text;
    Prm_NormalizePackedText(list, n, edit->text(), text);
    edit->setText(text);
}

void Prm_ShowInControl(const TDriveItemList &list, int n, int column, QWidget *control)
{
    if (!control || !Prm_IsValidIndex(list, n))
        return;
    QString text;
    Prm_ControlText(list, n, column, text);
    // Controls other than edits, labels and editable combo boxes keep their content and are just
    // repainted.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        setWholeText(edit, text);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable())
        combo->setEditText(text);
    control->update();
}

void Prm_StoreControlText(const TDriveItemList &list, int n, int column, QWidget *control)
{
    if (!control || !Prm_IsValidIndex(list, n))
        return;
    // Here a combo box need not be editable, its current text is taken either way. Labels are
    // display only and store nothing.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        Prm_StoreText(list, n, column, edit->text());
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        Prm_StoreText(list, n, column, combo->currentText());
}

void Prm_SetHint(const TDriveItemList &list, int n, int column, QWidget *control)
{
    const PRM_REC *rec = Prm_Item(list, n);
    if (!control || !rec || rec->EDIT_TYPE == 24)
        return;
    QString hint;
    Prm_HintText(list, n, column, hint);
    control->setToolTip(hint);
}

void Prm_AttachEditEvents(const TDriveItemList &list, int column, QLineEdit *edit, bool hint,
                          const TPrmEnterHandler &onEnter, QWidget *form)
{
    // Call this once per edit: a second filter would handle a key that passes, and the focus loss,
    // a second time.
    if (edit)
        edit->installEventFilter(new EditEvents(list, column, edit, hint, onEnter, form));
}

void Prm_AttachComboEvents(const TDriveItemList &list, int column, QComboBox *combo)
{
    // activated fires for a choice by the user and not for setCurrentIndex, so filling the box
    // stores nothing. The list is captured by reference and must outlive the combo box.
    if (combo)
        QObject::connect(combo, &QComboBox::activated, combo,
                         [&list, column, combo](int) { Prm_RefreshCombo(list, column, combo); });
}
