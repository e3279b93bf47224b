// The parameter group editor "QD70 Parameters": the modal window in which the
// user changes the parameter picked in the overview. It builds one page for
// the parameter's group with one row (title, and an edit box with its unit or
// a drop-down list), works on column 9 while it is open, saves into the
// project offline and, online, writes the parameter and the parameters that
// depend on it to the drive.
#pragma once

#include "comm/rangetransfer.h"
#include "model/edit/prmedit.h"
#include "model/valueaccess.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// Temperature units of the per-entry unit codes of a temperature-unit list.
enum TTemperatureUnit : int { tuNone = 0, tuCelsius = 1, tuFahrenheit = 2, tuKelvin = 3, tuRankine = 4, tuReaumur = 5 };
// Converts a temperature between two units; the value itself for an unknown unit.
double PrmGrp2_ConvertTemperature(double value, int fromUnit, int toUnit);
// The unit code of the temperature-unit parameter's list entry for a value;
// tuNone when the role has no list parameter or the value has no entry.
int PrmGrp2_TemperatureUnitOf(Currency value);
// The temperature-unit parameter takes `newValue` in the column, and every
// temperature parameter (kind 30) not at its disabled value is converted from
// the unit of the column's old choice to the new one and clamped to its
// limits. Nothing happens unless both entries carry a unit and they differ.
void PrmGrp2_ChangeTemperatureUnit(int column, Currency newValue);

// The pump pressure units recomputed twice (the second pass sees the units
// the first one set).
void PrmGrp2_UpdatePumpUnitsTwice();

// Set by the main window.
struct TGroupPrm2Hooks
{
    std::function<void(const QString &topic)> GetHelp;
};
TGroupPrm2Hooks &GroupPrm2_Hooks();

class TGroupPrm2;
// Makes the editor the one the overview's "&Edit" opens, and the program's GroupPrm2.
void GroupPrm2_Install(TGroupPrm2 *form);
// Fills the editor for parameter n and shows it modally.
void GroupPrm2_EditParameter(TGroupPrm2 &form, int n);

class TGroupPrm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TGroupPrm2(QWidget *parent = nullptr);
    ~TGroupPrm2() override;

    // Builds the page of parameter n; the overview passes highlight false.
    void FillControls(int n, bool highlight);
    // Stores every bound control into the working column.
    void SaveControls();
    // Mode 1 stores the controls; other modes do nothing.
    void set_fields(int mode);
    // Sends the parameter whose number is the button's Tag.
    void TRClick(QObject *sender);

    void FormShow();
    void FormClose();
    void btnDefaultClick();
    void SavePrmButtonClick();
    void WriteToDriveClick();
    void ESCCANCELClick();
    // Cancel, Escape and the close button: the pump units recomputed, nothing stored.
    void reject() override;
    void Help_ButtonClick();
    void CheckRange(QLineEdit *edit);
    void CheckRange_ComboBox(QComboBox *combo);
    void UpdateDependencies_Field(QComboBox *combo);

    // Refreshes the rows that depend on the edited one in column 9.
    void UpdateDependencies();

    QTabWidget *ParameterTabs = nullptr;
    QPushButton *Help_Button = nullptr;
    QPushButton *btnDefault = nullptr;
    QPushButton *WriteToDrive = nullptr;
    QPushButton *SavePrmButton = nullptr;
    QPushButton *ESCCANCEL = nullptr;

    // A send keeps the working values in the drive column meanwhile; what
    // the drive column held before, and what the send made of the drive's
    // parameters, give it back as the drive holds them afterwards.
    struct TDriveColumnKept
    {
        std::vector<Currency> Values;
        std::vector<bool> NotRead;
        TSendOutcome Sent;
    };
    TDriveColumnKept DriveColumnKept;

    std::vector<TPrmEdit> Bindings;
    int SelectedParameter = 0;
    QString SelectedGroup;    // group letter
    QString SelectedSubGroup; // sub-group character
    int SelectedNumber = 0;   // PRMNUM

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const TPrmEdit *bindingOf(int n) const;
    void clearPages();
    void addRow(QWidget *box, int n);
    // The temperature-unit change before the controls are stored into a column.
    void applyTemperatureUnitChoice(int column);

    bool m_shown = false;
    // The pump pressures as they were when the editor was filled: a pump unit
    // chosen here rescales them at once, and a choice not kept puts them back.
    TPumpItemsKept m_pumpItems;
};

inline TGroupPrm2 *GroupPrm2 = nullptr;

// The frame around a send of the editor: online, the working values kept in
// column 7 (what it held kept aside), the bound controls stored, the buttons
// locked; false when the user declined to go online.
bool PrmGrp2_BeginTransmit(TGroupPrm2 &form, QPushButton *button);
// The buttons unlocked and the working values of the start back; the drive
// column back as it was, with what the drive confirmed (or may have taken)
// of the send when it holds that drive's values.
void PrmGrp2_EndTransmit(TGroupPrm2 &form, QPushButton *button);
