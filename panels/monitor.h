// The monitor panel: four meters, each showing one monitor signal of one
// drive live. "Monitor On" polls inside its click handler until "Monitor
// Off", closing or a communication failure, sharing the bus with the keypad
// by turns; offline, a demo animates the meters with simulated values.
#pragma once

#include "panels/monitormeters.h"
#include "panels/monitorrequests.h"
#include "panels/monitorreport.h"
#include "platform/widgets/reportcommands.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class TReg;
class TSetMoni;
class TScale;

class TMoni : public QDialog
{
    Q_OBJECT

public:
    explicit TMoni(QWidget *parent = nullptr);
    ~TMoni() override;

    // Meter index 1..4.
    int GetNum(int n) const;
    bool SignalIsSelected(int n) const;

    void FormShow();
    void StartBClick();  // "Monitor On"
    void STOPBClick();   // "Monitor Off"
    void ExitButtonClick();
    void DemoModeClick();
    void DemoTimerTimer();
    void Timer1Timer(); // status bar and caption
    void MonSigChange(int n);
    void btnResetMaxClick(int n);
    void DigitalOperator1Click();
    void ScanNetwClick();
    void SHOWNWClick();
    void HELPClick();
    void ScaleClick(int n);
    // The set-up routine of meter n (the "Type" button, and a set-up file's kinds).
    void MonitorSetup(int n);
    void Savesetup1Click();
    void Loadsetup1Click();
    void ResetAllGauges();

    // The monitor report of the current readings, and its commands.
    TMonitorReportData ReportData() const;
    TReportBuilder ReportBuilder() const;
    void PreviewClick();
    void print1Click();
    void ExportClick(TReportFormat format);
    void CreateMailClick();

    // The meter's drive: the current drive address on a single-drive link,
    // else the number in characters 6 to 8 of its node selector (0 when there
    // is none).
    int Monitor_GetMeterNode(int n) const;
    // Rebuilds the node selectors from the scan table.
    void RebuildNodeLists(bool afterScan);
    void RestartTrendWindows();

    // The polling loop is inside StartBClick (also while it unwinds after a stop).
    bool LoopActive() const { return m_loopActive; }

    // File dialogs (tests replace them): the chosen name, empty when cancelled.
    std::function<QString(const QString &proposedName)> SaveSetupDialog;
    std::function<QString()> OpenSetupDialog;

    // Loop and window state.
    bool MonitorAbort = false;
    bool MonitorKeypadRequest = false;
    bool MonitorDemoRunning = false;
    // The last loop ended because a read of the drive failed (the status line says so).
    bool MonitorReadFailed = false;
    int MonitorDemoStep = 1;
    // Cycles (a read of every meter) the polling loops completed.
    long long CyclesDone = 0;
    std::array<int, 5> MeterNodeIndex{};
    std::uint16_t MonitorListsFlashNumber = 1000;

    // Window parts.
    QTabWidget *MonitorSelection = nullptr;
    QWidget *MonitorPage = nullptr;
    QWidget *ExportPage = nullptr;
    std::array<QComboBox *, 5> MonSig{};
    std::array<QComboBox *, 5> Node{};
    std::array<TMeterWidgets, 5> Meters{};
    std::array<QPushButton *, 5> SetScale{};
    std::array<QPushButton *, 5> MeterType{};
    QPushButton *Start1 = nullptr;
    QPushButton *Stop1 = nullptr;
    QPushButton *OpenFile = nullptr;
    QPushButton *SaveFile = nullptr;
    QPushButton *DemoButton = nullptr;
    QPushButton *HelpButton = nullptr;
    QPushButton *Preview = nullptr;
    QPushButton *Print = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QAction *StartB = nullptr;
    QAction *StopB = nullptr;
    QAction *Printpreview1 = nullptr;
    QAction *Print1 = nullptr;
    QAction *DemoMode = nullptr;
    QAction *Exit1 = nullptr;
    QAction *DigitalOperator1 = nullptr;
    QAction *ScanNetw = nullptr;
    QAction *ShowNW = nullptr;
    QAction *GetHelp1 = nullptr;
    QMenu *ControlMenu = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *DemoTimer = nullptr;
    // Export / e-mail page.
    std::array<QPushButton *, 8> ExportButtons{};
    QPushButton *CreateMail = nullptr;
    QLabel *MAILSTAT = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormCreate();
    void BuildLayout();
    void FormClose();
    void EnableSignalSelectors(bool enable);
    bool Monitor_ReadMeterBaseValues(int n);
    void Monitor_StopMonitoring();
    void Monitor_StopAfterCommFailure();
    void Monitor_SelectSignalById(int n, int role);
    void RefreshUnitTexts();
    TSetMoni &MeterSelection();
    TScale &Scaling();

    std::unique_ptr<TReg> m_regist;
    std::unique_ptr<TSetMoni> m_ownSetMoni;
    std::unique_ptr<TScale> m_ownScale;
    bool m_loopActive = false;
    bool m_openPdfAfterExport = false;
};

// The monitor panel, created once at start-up.
inline TMoni *Moni = nullptr;

// The name a chosen set-up file is saved under: its extension, if any,
// replaced by ".QDM"; warn is set when it had another one (compared exactly).
QString Monitor_SetupFileName(const QString &chosen, bool &warn);
