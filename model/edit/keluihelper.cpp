/*
 * Fills, searches and switches controls through free functions; apart from one static guard in
 * KelUiHelper_ReadTypedNumber, nothing is kept between calls. Items carry an integer tag under
 * Qt::UserRole, written when an item is added and read back through tagOf when a selection is
 * queried or a tag is searched. The enabling functions end in KelUiHelper_EnableControls, which
 * walks the child widgets. Typed numbers pass two stages, a filter for the single key press and a
 * reading of the whole text, with parsing and limiting left to the KelShared functions.
 */
#include "model/edit/keluihelper.h"

#include "platform/prompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>

namespace {
int tagOf(const QVariant &data, int defaultTag)
{
    // An item without data, or with data that is no integer, clears ok and gives the default. The
    // bare result would be 0, which is a valid tag.
    bool ok = false;
    const int tag = data.toInt(&ok);
    return ok ? tag : defaultTag;
}

void colourEditText(QLineEdit *edit, bool enabled)
{
    QPalette palette = edit->palette();
    const QColor colour = enabled ? QColor(Qt::black) : palette.color(QPalette::Disabled, QPalette::Text);
    palette.setColor(QPalette::Active, QPalette::Text, colour);
    palette.setColor(QPalette::Inactive, QPalette::Text, colour);
    palette.setColor(QPalette::Disabled, QPalette::Text, colour);
    edit->setPalette(palette);
}

void enableOne(QWidget *widget, bool enable)
{
    widget->setEnabled(enable);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        colourEditText(edit, enable);
}
} // namespace

void KelUiHelper_ComboAddItem(QComboBox *combo, const QString &text, int tag)
{
    // An item with tag -1 is not added at all: the searches read -1 as "no tag", so it could not
    // be found again.
    if (combo && tag != KEL_NO_TAG)
        combo->addItem(text, tag);
}

void KelUiHelper_CxComboAddItem(QComboBox *combo, const QString &text, int tag)
{
    KelUiHelper_ComboAddItem(combo, text, tag);
}

void KelUiHelper_ListBoxAddItem(QListWidget *list, const QString &text, int tag, bool scrollIntoView)
{
    if (!list || tag == KEL_NO_TAG)
        return;
    // Constructing the item with the list as parent appends it and makes the list its owner, so it
    // is not deleted here.
    auto *item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, tag);
    if (scrollIntoView)
        list->scrollToItem(item);
}

int KelUiHelper_ComboSelectedTag(const QComboBox *combo, int defaultTag)
{
    // With nothing selected currentIndex is -1, and the caller gets its default just as for an
    // item without an integer tag.
    if (!combo || combo->currentIndex() < 0)
        return defaultTag;
    return tagOf(combo->currentData(), defaultTag);
}

int KelUiHelper_CxComboSelectedTag(const QComboBox *combo, int defaultTag)
{
    return KelUiHelper_ComboSelectedTag(combo, defaultTag);
}

int KelUiHelper_ListBoxSelectedTag(const QListWidget *list, int defaultTag)
{
    if (!list || !list->currentItem())
        return defaultTag;
    return tagOf(list->currentItem()->data(Qt::UserRole), defaultTag);
}

int KelUiHelper_CxComboIndexOfTag(const QComboBox *combo, int tag)
{
    // Untagged items read as -1 in the loop, so a search for -1 would hit the first of them; it is
    // turned away here. With duplicate tags the lowest index wins.
    if (!combo || tag == KEL_NO_TAG)
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (tagOf(combo->itemData(i), KEL_NO_TAG) == tag)
            return i;
    }
    return -1;
}

bool KelUiHelper_CxComboSelectTag(QComboBox *combo, int tag)
{
    const int index = KelUiHelper_CxComboIndexOfTag(combo, tag);
    // An unknown tag leaves the current selection as it was.
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

QString KelUiHelper_ListBoxTextOfTag(const QListWidget *list, int tag, const QString &defaultText)
{
    if (!list || tag == KEL_NO_TAG)
        return defaultText;
    for (int i = 0; i < list->count(); ++i) {
        if (tagOf(list->item(i)->data(Qt::UserRole), KEL_NO_TAG) == tag)
            return list->item(i)->text();
    }
    return defaultText;
}

bool KelUiHelper_ComboSetIndex(QComboBox *combo, int index)
{
    // QComboBox takes an invalid index as a request to clear the selection, hence the check first:
    // with 3 items, 0 to 2 pass, while -1 and 3 return false and change nothing.
    if (!combo || index < 0 || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    // Read back, because a slot run by the change signal may have moved the selection again.
    return combo->currentIndex() == index;
}

bool KelUiHelper_CxComboSetIndex(QComboBox *combo, int index)
{
    return KelUiHelper_ComboSetIndex(combo, index);
}

QComboBox *KelUiHelper_AsComboBox(QObject *object)
{
    return qobject_cast<QComboBox *>(object);
}

QLineEdit *KelUiHelper_AsEdit(QObject *object)
{
    return qobject_cast<QLineEdit *>(object);
}

void KelUiHelper_EnableControls(QWidget *container, bool enable, bool recurse)
{
    if (!container)
        return;
    // The children are set as well as the container, because a child that was disabled explicitly
    // stays disabled when just its parent is enabled.
    enableOne(container, enable);
    const auto children = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // A child counts as a container once it has a child widget of its own. Without recurse it
        // is still switched itself, but the flags of its children are left alone.
        const bool isContainer = !child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
        if (recurse && isContainer)
            KelUiHelper_EnableControls(child, enable, recurse);
        else
            enableOne(child, enable);
    }
}

void KelUiHelper_EnablePanel(QWidget *panel, bool enable, bool recurse)
{
    KelUiHelper_EnableControls(panel, enable, recurse);
}

void KelUiHelper_EnableActivePage(QTabWidget *pages, bool enable, bool recurse)
{
    // Pages other than the current one are not touched. Without any page currentWidget is null,
    // which KelUiHelper_EnableControls ignores.
    if (pages)
        KelUiHelper_EnableControls(pages->currentWidget(), enable, recurse);
}

void KelUiHelper_EnableActivePage(QStackedWidget *pages, bool enable, bool recurse)
{
    if (pages)
        KelUiHelper_EnableControls(pages->currentWidget(), enable, recurse);
}

void KelUiHelper_SetCaption(QWidget *control, const QString &caption)
{
    if (!control)
        return;
    if (auto *label = qobject_cast<QLabel *>(control)) {
        if (label->text() != caption)
            label->setText(caption);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        if (button->text() != caption)
            button->setText(caption);
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        if (group->title() != caption)
            group->setTitle(caption);
    } else if (control->windowTitle() != caption) {
        control->setWindowTitle(caption);
    }
}

void KelUiHelper_SetText(QWidget *control, const QString &text)
{
    // QLineEdit::setText moves the cursor to the end and drops the undo history, so an equal text
    // is not written again. A null control fails both casts and ends in KelUiHelper_SetCaption,
    // which returns at once.
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable()) {
        if (combo->currentText() != text)
            combo->setEditText(text);
    } else {
        KelUiHelper_SetCaption(control, text);
    }
}

void KelUiHelper_SetVisible(QWidget *control, bool visible)
{
    // isVisibleTo tells whether the control would show once its parent does. isVisible is false
    // for a control on a hidden page, so a request to hide it would be skipped and it would appear
    // together with the page.
    if (control && control->isVisibleTo(control->parentWidget()) != visible)
        control->setVisible(visible);
}

void KelUiHelper_FilterKey(QChar &key, const TKelCharSet &set)
{
    if (!KelShared_CharInSet(key, set))
        key = QChar();
}

bool KelUiHelper_NumberEditKeyPress(QLineEdit * /*edit*/, const QKeyEvent &key, const std::function<bool(QChar)> &keeps)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false; // shortcuts (copy, paste, undo) are not typed characters
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false; // cursor and editing keys
    // One key event can carry several characters; they are taken or dropped together. With a
    // filter that keeps digits, "12" passes and "1x" is dropped.
    if (text.size() > 1)
        return !std::all_of(text.begin(), text.end(), keeps);
    return !keeps(text.at(0));
}

bool KelUiHelper_ReadTypedNumber(QLineEdit *edit, const QString &previous, Currency emptyValue, Currency &value)
{
    // The warning takes the focus from the edit, which so is left again
    // while its refusal is still being shown.
    static QPointer<QLineEdit> refusing;
    if (!edit || (refusing && refusing == edit))
        return false;
    const QString text = edit->text();
    if (KelShared_ReadTypedNumber(text, emptyValue, value))
        return true;
    // The previous value is back in the edit before the warning is shown.
    edit->setText(previous);
    // The earlier guard is put back after the warning, so a second edit refused in the meantime
    // does not lift the guard of the first.
    const QPointer<QLineEdit> before = refusing;
    refusing = edit;
    Prompt_Warning(KelShared_RefusedNumberText(text));
    refusing = before;
    return false;
}

void KelUiHelper_NormalizeIntegerEdit(QLineEdit *edit, std::int64_t minimum, std::int64_t maximum, int flags,
                                      std::int64_t defaultValue)
{
    if (!edit)
        return;
    QString text;
    KelShared_NormalizeIntegerText(edit->text(), minimum, maximum, text, flags, defaultValue);
    edit->setText(text);
}

QString KelUiHelper_NormalizeIPAddressText(const QString &text, const QString &defaultText)
{
    const QString trimmed = text.trimmed();
    // The default is returned as given, without the limits applied below.
    if (trimmed.isEmpty())
        return defaultText;
    const QStringList parts = trimmed.split(QLatin1Char('.'));
    QStringList result;
    for (int i = 0; i < 4; ++i) {
        const QString part = i < parts.size() ? parts[i].trimmed() : QString();
        result << QString::number(KelShared_TextToIntClamped(part, 0, 0, true, 255));
    }
    return result.join(QLatin1Char('.'));
}

void KelUiHelper_NormalizeIPAddressEdit(QLineEdit *edit, const QString &defaultText)
{
    if (edit)
        edit->setText(KelUiHelper_NormalizeIPAddressText(edit->text(), defaultText));
}
