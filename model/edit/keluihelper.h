// Small helpers for controls: items with an integer tag in combo boxes and
// list boxes, enabling a container with its children, changing captions,
// texts and visibility only when they differ (no flicker), key filtering and
// normalising the text of integer and IPv4-address edits.
//
// A tag is the integer stored with an item; -1 means none.
#pragma once

#include "model/kelshared.h"

#include <QString>

#include <functional>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QObject;
class QTabWidget;
class QStackedWidget;
class QWidget;

constexpr int KEL_NO_TAG = -1;

void KelUiHelper_ComboAddItem(QComboBox *combo, const QString &text, int tag);
void KelUiHelper_CxComboAddItem(QComboBox *combo, const QString &text, int tag);
void KelUiHelper_ListBoxAddItem(QListWidget *list, const QString &text, int tag, bool scrollIntoView = false);

int KelUiHelper_ComboSelectedTag(const QComboBox *combo, int defaultTag);
int KelUiHelper_CxComboSelectedTag(const QComboBox *combo, int defaultTag);
int KelUiHelper_ListBoxSelectedTag(const QListWidget *list, int defaultTag);

int KelUiHelper_CxComboIndexOfTag(const QComboBox *combo, int tag);
bool KelUiHelper_CxComboSelectTag(QComboBox *combo, int tag);
QString KelUiHelper_ListBoxTextOfTag(const QListWidget *list, int tag, const QString &defaultText);

bool KelUiHelper_ComboSetIndex(QComboBox *combo, int index);
bool KelUiHelper_CxComboSetIndex(QComboBox *combo, int index);

QComboBox *KelUiHelper_AsComboBox(QObject *object);
QLineEdit *KelUiHelper_AsEdit(QObject *object);

// Enables (or disables) a container and its direct children, recursing into
// child containers when asked. A disabled edit's text is drawn grey, an
// enabled one's black.
void KelUiHelper_EnableControls(QWidget *container, bool enable, bool recurse);
void KelUiHelper_EnablePanel(QWidget *panel, bool enable, bool recurse);
void KelUiHelper_EnableActivePage(QTabWidget *pages, bool enable, bool recurse);
void KelUiHelper_EnableActivePage(QStackedWidget *pages, bool enable, bool recurse);

// Caption: a label's or button's text, a group box's title, else the window title.
void KelUiHelper_SetCaption(QWidget *control, const QString &caption);
void KelUiHelper_SetText(QWidget *control, const QString &text);
void KelUiHelper_SetVisible(QWidget *control, bool visible);

// Sets the key to the null character when it is not in the set.
void KelUiHelper_FilterKey(QChar &key, const TKelCharSet &set);

// The key filter of a number edit that keeps the characters `keeps` takes
// (digits, the decimal mark, ...). Shortcuts (Ctrl, Alt or Meta held) and
// keys without a printable character pass; a character the filter keeps is
// entered as typed (the whole text is read when the edit is left), any other
// is dropped. True when the key press is dropped, false when the edit is to
// take it.
bool KelUiHelper_NumberEditKeyPress(QLineEdit *edit, const QKeyEvent &key, const std::function<bool(QChar)> &keeps);
// The number in a number edit as the user typed or pasted it
// (KelShared_ReadTypedNumber; an empty edit gives `emptyValue`). A text that
// reads as no number, or only as another number, is refused: the edit shows
// `previous` again, the warning KelShared_RefusedNumberText is shown, and the
// result is false. While that warning is on screen the edit, left once more,
// reads as refused without a second warning.
bool KelUiHelper_ReadTypedNumber(QLineEdit *edit, const QString &previous, Currency emptyValue, Currency &value);

// Rewrites the edit's text as a whole number limited to minimum..maximum
// (flags and default as KelShared_NormalizeIntegerText).
void KelUiHelper_NormalizeIntegerEdit(QLineEdit *edit, std::int64_t minimum, std::int64_t maximum, int flags,
                                      std::int64_t defaultValue);
// An IPv4 address: four parts split at ".", each a whole number limited to
// 0..255 (missing parts 0), joined with "."; an empty text gives the default.
QString KelUiHelper_NormalizeIPAddressText(const QString &text, const QString &defaultText);
void KelUiHelper_NormalizeIPAddressEdit(QLineEdit *edit, const QString &defaultText);
