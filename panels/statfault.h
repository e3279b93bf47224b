// The status and fault-diagnosis window: status LEDs, the active fault, the
// running values, digital and analog inputs and the relay of one drive,
// polled from "Diagnostics On" until "Diagnostics Off", or moving demo values;
// the status report (print, preview, export, e-mail) and the event log file.
#pragma once

#include "panels/eventlog.h"
#include "panels/statusmodel.h"
#include "platform/widgets/reportexport.h"

#include <QDialog>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class TiLed;
class TiLedBar;

// Unit state of the window.
inline bool StatusAbort = false;
inline int StatusNodeIndex = 0;
inline std::uint16_t StatusNodeAddress = 1;
inline bool StatusKeypadRequest = false;

class TStatFault : public QDialog
{
    Q_OBJECT

public:
    explicit TStatFault(QWidget *parent = nullptr);
    ~TStatFault() override;

    void FormShow();
    void FormClose();
    void StartStatClick();   // "Diagnostics On"
    void STOPBClick();       // "Diagnostics Off"
    void DemoModeClick();    // "Demo On/Off"
    void DemoTimerTimer();
    void Timer1Timer();      // status bar and caption
    void Node1Change();
    void ScanNetwClick();
    void SHOWNWClick();
    void DigitalOperator1Click();
    void PreviewClick();
    void PrintClick();
    void ExportClick(TReportFormat format);
    void CreateMailClick();
    void SetActiveTab(int tag);
    void HELPClick();
    void CloseBClick();
    void Setbar(int position);

    // The status report of what the window shows now.
    TReportDocument BuildReport() const;
    // The indicators as shown (after the last refresh).
    const TStatusIndicators &Shown() const { return m_shown; }
    bool DemoRunning() const;
    const TEventLog &EventLog() const { return m_log; }

    // Controls (the layout's names).
    QTabWidget *Pages = nullptr;
    QWidget *StatusPage = nullptr;
    QWidget *ExportPage = nullptr;
    QPushButton *StartB1 = nullptr;
    QPushButton *StopB1 = nullptr;
    QPushButton *DemoB1 = nullptr;
    QPushButton *DigitalOperator1 = nullptr;
    QPushButton *ScanNetw = nullptr;
    QPushButton *SHOWNW = nullptr;
    QPushButton *ExportB = nullptr;
    QPushButton *HelpB = nullptr;
    QPushButton *CloseB = nullptr;
    QComboBox *Node1 = nullptr;
    QAction *StartB = nullptr;
    QAction *StopB = nullptr;
    QAction *DemoMode = nullptr;
    QAction *KeypadAction = nullptr;
    TiLed *READY = nullptr;
    TiLed *FAULT = nullptr;
    TiLed *STOP = nullptr;
    TiLed *RUN = nullptr;
    TiLed *FWD = nullptr;
    TiLed *REV = nullptr;
    std::array<QLabel *, 5> U{};
    std::array<QLabel *, 5> UUnit{};
    std::array<TiLed *, 5> S{};
    TiLed *ERRLED = nullptr;
    QLabel *FLTCODE = nullptr;
    TiLed *R1A = nullptr;
    QLabel *AI1_PCT = nullptr;
    QLabel *AI1_V = nullptr;
    QLabel *AI2_PCT = nullptr;
    QLabel *AI2_I = nullptr;
    TiLedBar *Gauge1 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QLabel *MAILSTAT = nullptr;
    QPushButton *CreateMail = nullptr;
    QTimer *DemoTimer = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void BuildLayout();
    void StoppedState();
    void Refresh();
    void Show(const TStatusIndicators &s);
    bool ReadStatus();
    // The node the window reads: the selected entry's on a network, else the drive's.
    std::uint16_t NodeAddress() const;
    void RebuildNodeList();

    TEventLog m_log;
    TStatusIndicators m_shown;
    bool m_shownOnce = false;
    bool m_loopActive = false;
    // The last loop ended because the drive could not be read.
    bool m_readFailed = false;
    // The node selected in the node list at its last change (0: none).
    std::uint16_t m_node = 0;
};

inline TStatFault *StatFault = nullptr;
