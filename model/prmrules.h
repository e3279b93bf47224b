// Rules of parameter editing that need no window: whether a parameter applies
// to the current software version, level and control mode and whether it may
// be edited; the key filter, the checks and normalising of a typed text when
// the user leaves an edit; storing an edited text into a value column; the
// hint text; and the display row of the parameter grid and report.
//
// The edit controls themselves are bound in model/edit/prmedit.h.
#pragma once

#include "model/drivemodel.h"

#include <QChar>
#include <QString>

#include <cstdint>

// Direction of a binding call: show the column in the control, or store the
// control into the column.
enum TInitializeEditMode : int { iemPrmToEdit = 0, iemEditToPrm = 1 };

// One display row of the parameter grid and report.
struct parameter_info
{
    QString Prm_Number;
    QString Prm_Title;
    QString Prm_Addr;
    int Prm_Display = 0; // 2 read-only, 1 visible, 0 hidden
    QString Prm_Value;
    QString Prm_Info;    // item text of a list value
    QString Prm_Unit;
    QString Prm_Unit_wSp; // unit with a leading blank, empty without unit
    QString Prm_Actual_Value;
    int Prm_Select_Index = 0;
    QString Prm_Search_Str;
    QString strMinValue;
    QString strMaxValue;
    int Number_of_Digits = 0;
    double PrmRealActualValue = 0.0;
    double Prm_Multiplier = 0.0; // the divisor
};

// Sources of the value of a display row.
enum TPrmDisplaySource : int {
    pdsWorking = 0,
    pdsNone = 1,
    pdsOutside = 2,
    pdsDrive = 3,
    pdsDefault = 4,
    pdsWizard = 5
};

// ---- Kinds -------------------------------------------------------------------------
// Kinds edited in an edit box (0, 10 to 14, 23 to 25, 30 to 33).
bool Prm_IsEditBoxKind(int kind);
// Kind 1: edited in a combo box.
bool Prm_IsComboKind(int kind);

// ---- Applicability -------------------------------------------------------------------
// level: 0 ignore level and control mode; 1 as 2, but the current-transformer
// parameter always applies; 2 check level and control mode.
bool Prm_IsShownAtLevel(const TDriveItemList &list, int n);
bool Prm_IsApplicable(const TDriveItemList &list, int n, int column, int level);
bool Prm_IsEditable(const TDriveItemList &list, int n, int column, int level);

// ---- Leaving an edit ------------------------------------------------------------------
// Limits a value to the parameter's range of the column (kind 10 as times of day).
Currency Prm_ClampValue(const TDriveItemList &list, int n, int column, Currency value);
// Rounds the value to the nearest multiple of the step size (ties to even);
// when that changes it, the increment warning is shown.
Currency Prm_CheckStepIncrement(const TDriveItemList &list, int n, Currency value);
// First 15 characters, upper case, characters outside the packed-text set as blanks.
void Prm_NormalizePackedText(const TDriveItemList &list, int n, const QString &text, QString &out);
// The text an edit of a number shows after the user leaves it. A text that
// is not a number is refused with a warning and the column's value is shown.
void Prm_ExitNumberText(const TDriveItemList &list, int n, int column, const QString &text, QString &out);
// The text an edit shows after the user leaves it (packed text or number).
void Prm_ExitText(const TDriveItemList &list, int n, int column, const QString &text, QString &out);

// ---- Key filter ----------------------------------------------------------------------------
struct TPrmKeyAction
{
    QChar Key;                    // the key to pass on; null = dropped
    bool ClearText = false;       // empty the edit before the key goes in
    bool ShowDisabledText = false; // put the disabled text into the edit
    bool Enter = false;           // call the on-Enter handler
};
constexpr char16_t KEY_BACKSPACE = 8;
constexpr char16_t KEY_ENTER = 13;
// Filters one typed character of an edit bound to parameter n that shows `shown`.
TPrmKeyAction Prm_FilterEditKey(const TDriveItemList &list, int n, QChar key, const QString &shown);

// ---- Showing and storing --------------------------------------------------------------------
// The text an edit shows for the column: the disabled text, the packed text or
// the value text. Numbers go without thousands separators: no key types them,
// and a box sized for the digits must not cut them.
void Prm_ControlText(const TDriveItemList &list, int n, int column, QString &text);
// The most characters an edit of a number must take: the longest of the
// edit texts of the column's limits and of the disabled text, and at least
// `least`.
int Prm_EditTextLimit(const TDriveItemList &list, int n, int column, int least);
// Stores an edited text into the column (mark flag on); a text that does not
// convert leaves the value unchanged.
void Prm_StoreText(const TDriveItemList &list, int n, int column, const QString &text);
// "min to max[ unit][ or disabled text]"; empty for a packed text.
void Prm_HintText(const TDriveItemList &list, int n, int column, QString &text);

// ---- Display row -------------------------------------------------------------------------------
// What a drive value shows when the last read got no valid answer for it.
inline QString Prm_NotReadText()
{
    return QStringLiteral("Not read");
}
// Fills a display row from a record; source as TPrmDisplaySource, the outside
// value is used for source 2. A drive value that was not read shows as such,
// without a unit or list text.
void Prm_GetDisplayInfo(const PRM_REC &record, int source, parameter_info &row, Currency outside);
