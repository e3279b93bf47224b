// The window "Selection": the drive model and the software version picked by
// hand, or read from the connected drive with Scan. Created once at start-up
// and shown modally on demand; the logic is in comm/driveselect.h.
#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TCtrlMeth : public QDialog
{
    Q_OBJECT

public:
    // Fills both lists from the tables (an empty table ends the program).
    explicit TCtrlMeth(QWidget *parent = nullptr);
    ~TCtrlMeth() override;

    // The drive scan with the window's buttons locked meanwhile; mode 0 shows
    // the result in the lists, mode 1 leaves it for the caller.
    bool scandriveprocedure(int mode);
    void Transfer_ScanData_to_Table();
    void Update_Control_Table_and_Default_settings();

    // Handlers; also run by the main window without showing the window.
    void SCANDRIVEClick();
    void CTRLOKClick();
    void CANCELClick();
    void HELPClick();

    QLabel *Label1 = nullptr;
    QGroupBox *ManualSection = nullptr;
    QLabel *ManualNote = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *DriveType = nullptr;
    QLabel *SoftwareLabel = nullptr;
    QComboBox *FLASHNO = nullptr;
    QGroupBox *AutomaticSection = nullptr;
    QLabel *AutomaticNote = nullptr;
    QPushButton *ScanDrive = nullptr;
    QPushButton *Help = nullptr;
    QPushButton *CtrlOK = nullptr;
    QPushButton *Cancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void FormClose();
    // The lists show the selection items.
    void ShowItems();
    // The selection items from the lists.
    void TakeItems();
    void SetButtonsEnabled(bool enabled);

    bool m_busyRaised = false;
};

// The one selection window of the program.
inline TCtrlMeth *CtrlMeth = nullptr;
