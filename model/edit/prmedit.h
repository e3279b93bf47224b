// Binding of edit controls to parameters. A form puts a combo box (list
// parameters) or an edit box (every other kind) on itself, stores the
// parameter's item number in the control's "Tag" property and calls these
// routines to fill the control from a value column, to filter the keys typed
// into it, to check and normalise its text when the user leaves it, and to
// store its content back into the column.
//
// The rules behind them need no window and live in model/prmrules.h.
#pragma once

#include "model/drivemodel.h"
#include "model/prmrules.h"

#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

// One binding of a form: exactly one of the two controls is set.
struct TPrmEdit
{
    QComboBox *ComboBox = nullptr;
    QLineEdit *EditBox = nullptr;
    int Index = 0; // item number
    QString Name;
    QLabel *Units = nullptr; // unit label, or none
};

// The item number a control is bound to (its "Tag" property; 0 when unset).
void Prm_SetTag(QObject *control, int n);
int Prm_Tag(const QObject *control);

// Fills the control of a binding (mode iemPrmToEdit; the unit label shows the
// unit) or stores it into the column (iemEditToPrm).
void Prm_InitializeEdit(const TDriveItemList &list, int column, const TPrmEdit &edit, bool hint,
                        TInitializeEditMode mode);
void Prm_FillCombo(const TDriveItemList &list, int column, QComboBox *combo, TInitializeEditMode mode);
void Prm_InitEdit(const TDriveItemList &list, int column, QLineEdit *edit, bool hint, TInitializeEditMode mode);
// A combo bound to a list parameter stores its selection into the column.
void Prm_RefreshCombo(const TDriveItemList &list, int column, QObject *control);

// Called with the form and the edit when Enter is pressed in a bound edit.
using TPrmEnterHandler = std::function<void(QWidget *form, QObject *sender)>;
// Key filter of a bound edit: the key is changed, or set to the null character
// when it is dropped. Backspace is char 8, Enter char 13.
void Prm_EditKeyPress(const TDriveItemList &list, QObject *sender, QChar &key, const TPrmEnterHandler &onEnter,
                      QWidget *form);
// Leaving a bound edit: normalises its text, then stores it into the column.
void Prm_EditExit(const TDriveItemList &list, int column, QObject *sender, bool hint);
void Prm_EditExitNumber(const TDriveItemList &list, int n, int column, QLineEdit *edit);
void Prm_EditExitPackedText(const TDriveItemList &list, int n, QLineEdit *edit);

void Prm_ShowInControl(const TDriveItemList &list, int n, int column, QWidget *control);
void Prm_StoreControlText(const TDriveItemList &list, int n, int column, QWidget *control);
void Prm_SetHint(const TDriveItemList &list, int n, int column, QWidget *control);

// Wires a bound edit's key presses to Prm_EditKeyPress and its focus loss to
// Prm_EditExit, as a form does in its key-press and exit handlers (a missing
// on-Enter handler counts as one that does nothing). The list must outlive
// the edit.
void Prm_AttachEditEvents(const TDriveItemList &list, int column, QLineEdit *edit, bool hint,
                          const TPrmEnterHandler &onEnter, QWidget *form);
// Stores a bound combo's selection into the column whenever the user picks an
// item. The list must outlive the combo.
void Prm_AttachComboEvents(const TDriveItemList &list, int column, QComboBox *combo);
