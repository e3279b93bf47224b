// The "Basic Startup Wizard": six pages that walk through application,
// control sources, limits and ramps, digital inputs and preset frequencies.
// The pages edit column 9 of the parameters (COL_WIZARD); nothing reaches the
// working column until "Save" on the last page.
//
// The choices of the first two pages turn into role values by
// Wizard_ApplySelections, which a test can call without the window.
#pragma once

#include "model/edit/prmedit.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The applications of the "Application Specific" list, in list order.
const QStringList &QuickSetup_Applications();
// Centrifugal loads (variable torque) among them, by list position.
bool QuickSetup_IsCentrifugal(int position);

enum TWizardApplication : int { wapNone = -1, wapSpecific = 0, wapConstantTorque, wapVariableTorque, wapCustom };

// What the first two pages chose.
struct TWizardChoices
{
    TWizardApplication Application = wapNone;
    int ApplicationPosition = 0; // in QuickSetup_Applications()
    int VfPosition = -1;         // position chosen in the V/f selection list (Custom)
    int RunSource = -1;          // value of the run/stop source, -1: none chosen
    int FrequencySource = -1;    // value of the frequency source, -1: none chosen
};

// The V/f selection value that follows from the application, 0 for none.
int Wizard_VfSelection(const TWizardChoices &choices);
// Heavy duty (1) for constant-torque loads, normal duty (0) for the rest.
int Wizard_DutySelection(const TWizardChoices &choices);
// Sets a role's parameter: the whole number goes into column 9, column 9 into
// the working column (marking a change as modified), and the grid row is
// marked for refresh. A role without a parameter is skipped.
void Wizard_SetRole(int role, int value);
void Wizard_ApplySelections(const TWizardChoices &choices);

// The characters the wizard's edit boxes take: Backspace, "-", the digits and
// the decimal separator.
bool QuickSetup_KeyAllowed(QChar key);

// Set by the main window.
struct TQuickSetupHooks
{
    std::function<void(const QString &topic)> GetHelp;
};
TQuickSetupHooks &QuickSetup_Hooks();

class TQuickSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TQuickSetup(QWidget *parent = nullptr);

    void Set_Fields(TInitializeEditMode mode);
    // The choices of pages 1 and 2 as the controls show them.
    TWizardChoices Choices() const;

    void FormShow();
    void FormClose();
    void NextPageClick();
    void BackStepButtonClick();
    void WizardPagesChange();
    void SpeedButton36Click();
    void HelpClick();
    void F3OKClick();
    void TransferClick();
    void APPChange();
    void ApplicationClick(); // any of APPSELECT0..3

    QTabWidget *WizardPages = nullptr;
    QFrame *ButtonMenu = nullptr;
    QPushButton *NextStepButton = nullptr;
    QPushButton *BackStepButton = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *Help = nullptr;
    QPushButton *F3OK = nullptr;
    QPushButton *cxButton1 = nullptr;

    QRadioButton *APPSELECT[4] = {};
    QComboBox *APP = nullptr;
    QGroupBox *VFPanel = nullptr;
    QRadioButton *RUNSTOP[3] = {};
    QLabel *RunStopLabel[3] = {};
    QRadioButton *REFERENCE[7] = {};
    QLabel *ReferenceLabel[7] = {};

    // The bound rows of the last Set_Fields(iemPrmToEdit).
    std::vector<TPrmEdit> Bindings;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        int Role;
        QLineEdit *Edit = nullptr;
        QComboBox *List = nullptr;
        QLabel *Title = nullptr;
        QLabel *Units = nullptr;
    };
    QWidget *addRow(QWidget *page, const char *name, int role, bool list);
    // Checks the button whose value the role's parameter holds in the working
    // column; none when no button has it.
    void selectOption(int role, QRadioButton **buttons, int count);

    std::vector<Row> m_rows; // in binding order
    QComboBox *m_b009 = nullptr;
    bool m_shown = false;
};
