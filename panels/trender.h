// The trend recorder window: up to six drive signals on one strip chart, live
// from one drive or several nodes, recorded to files and played back.
//
// The window is created once at start-up and shown modally by the main
// window. The polling loop runs inside "Trender On"; the display (time base,
// axes, cursor, measurement), playback, the life cycle, status and the
// offline demo are here, the acquisition, recording files, exports and the
// file reader in the other panels/trend* units, which reach the controls
// below by their names. Per-slot controls are arrays indexed by slot − 1.
#pragma once

#include "panels/trendchart.h"
#include "panels/trendhost.h"
#include "panels/trendstate.h"

#include "model/reg.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class TiKnob;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;

// Dialogs of the window that tests replace.
struct TTrenderHooks
{
    // Colour dialog; false = cancelled.
    std::function<bool(QColor &color)> PickColor;
    // The playback source dialog; returns the choice (0 cancelled, 1 last recording, 2 file).
    std::function<int()> ChoosePlaybackSource;
    // "Trend Information": the report-information dialog, editable.
    std::function<void()> ShowTrendInformation;
};
TTrenderHooks &Trender_Hooks();

// ---- Display state of the window's unit --------------------------------------------------
inline bool TrendSettingsLoaded = false; // the settings were read; display options act only then
inline TDateTime TrendCursorTime1 = 0.0; // times of the two measurement cursors
inline TDateTime TrendCursorTime2 = 0.0;
inline bool TrendTriggerBlink = false;   // blink phases of the trigger and recording lamps
inline bool TrendRecordBlink = false;
inline TDateTime TrendElapsedStart = 0.0;
// Node-selector entries remembered from the last scan started in the window.
inline std::array<int, TREND_SLOTS> TrendNodeItemIndex{};
inline int TrendPlaybackChoice = 0; // 0 cancelled, 1 last recording, 2 file from disk

// Settings of the window.
inline constexpr const char *Trender_SettingsPath = "SOFTWARE\\KOVA\\QD70\\OSC\\SETTINGS";

// The status bar's text for the run state (noResponse: the run gets no
// answer from the drive and keeps trying).
QString Trender_StatusText(bool demoRunning, bool active, bool online, bool noResponse = false);

class TTrender : public QDialog, public TTrendHost
{
    Q_OBJECT

public:
    explicit TTrender(QWidget *parent = nullptr);
    ~TTrender() override;

    // ==== Controls ===========================================================================
    QMenuBar *MainMenu = nullptr;
    QTabWidget *PageControl1 = nullptr; // "Trender", "Setup", "Export / E-Mail"
    QWidget *TrenderPage = nullptr;
    QWidget *SetupPage = nullptr;
    QWidget *ExportPage = nullptr;
    QTabWidget *SignalPages = nullptr;  // "Signals", "Measure Mode"
    QWidget *SignalsPage = nullptr;
    QWidget *MeasurePage = nullptr;

    TTrendChart *OSC1 = nullptr;

    // Buttons of the window
    QPushButton *START1 = nullptr;         // "Trender On"
    QPushButton *STOP1 = nullptr;          // "Trender Off"
    QPushButton *Recording1 = nullptr;     // "Rec." / "On"
    QPushButton *Recording_Off1 = nullptr; // "Rec." / "Off"
    QPushButton *SaveB = nullptr;          // "&Save"
    QPushButton *PlaybackB = nullptr;      // "&Playback"
    QPushButton *PrintB = nullptr;         // "Print"
    QPushButton *ClearB = nullptr;         // "C&lear"
    QPushButton *DemoB = nullptr;          // "Demo On/Off"
    QPushButton *HelpB = nullptr;          // "Get Help!"
    QPushButton *CloseB = nullptr;         // "Close"

    // Menus
    QAction *TrenderOn1 = nullptr;
    QAction *TrenderOff1 = nullptr;
    QAction *DemoMode1 = nullptr;
    QAction *PrintPreview1 = nullptr;
    QAction *Print1 = nullptr;
    QAction *Comments1 = nullptr;  // "Trend Information"
    QAction *Exit1 = nullptr;
    QAction *Copy1 = nullptr;      // Edit "Copy"
    QAction *Export1 = nullptr;    // Edit "Export"
    QMenu *ControlMenu = nullptr;
    QAction *Keypad1 = nullptr;    // Control "&Keypad"
    QMenu *NetworkMenu = nullptr;
    QAction *ScanNetw = nullptr;   // "&Scan Network"
    QAction *SHOWNW = nullptr;     // "Network &Tree"
    QAction *Help1 = nullptr;

    // Slots
    std::array<QComboBox *, TREND_SLOTS> Signal{};
    std::array<QComboBox *, TREND_SLOTS> Node{};
    std::array<QCheckBox *, TREND_SLOTS> SCC{};     // S1CC..S6CC
    std::array<QLabel *, TREND_SLOTS> SC{};         // S1C..S6C value labels
    std::array<QLabel *, TREND_SLOTS> SIGSCALE{};   // SIG1SCALE..
    std::array<QFrame *, TREND_SLOTS> SIGCOLOR{};   // colour markers
    std::array<QComboBox *, TREND_SLOTS> W{};       // line widths "1X".."4X"

    // Time base and axes
    QComboBox *TIMEBASE = nullptr;
    TiKnob *PKNOB = nullptr;       // span knob 1..100
    QLabel *Timebase_label = nullptr;
    QLabel *MinTime_Label = nullptr;
    QComboBox *YAXISRANGING = nullptr;
    QCheckBox *AutoScaleCheckBox = nullptr; // "Automatic Scaling"
    QCheckBox *MaxScaleAdjust = nullptr;    // "Maximum Adjust Enabled"
    QCheckBox *MinScaleAdjust = nullptr;    // "Minimum Adjust Enabled"
    QCheckBox *REALVAL = nullptr;           // "Display Actual Values on Y-Axis"
    QComboBox *GridSelect = nullptr;
    QCheckBox *Showlegend1 = nullptr;       // "Show legend"
    QCheckBox *AMPM = nullptr;              // "12 Hr am/pm X-axis"
    QComboBox *TimeSelect = nullptr;        // "Cursor Signal"
    QFrame *CSRCLR = nullptr;               // cursor colour marker

    // Chart modes and playback bar
    QToolButton *ZoomModeOn1 = nullptr;
    QToolButton *ScrollModeOn1 = nullptr;
    QToolButton *NormalModeOn1 = nullptr;
    QToolButton *CursorModeOn1 = nullptr;
    QToolButton *bibMeasMode = nullptr;     // "Measure"
    QSlider *PLAYBACKBAR = nullptr;
    QToolButton *FastReverseB = nullptr;
    QToolButton *ReverseB = nullptr;
    QToolButton *AutomaticB = nullptr;
    QToolButton *ForwardB = nullptr;
    QToolButton *FastForwardB = nullptr;
    QToolButton *HomeB = nullptr;
    QSlider *Speedbar = nullptr;            // 1..20

    // Measure Mode page
    QToolButton *spbMeasMode_Curs1 = nullptr; // "1st Cursor:"
    QToolButton *spbMeasMode_Curs2 = nullptr; // "2nd Cursor:"
    QLineEdit *edtMeasMode_Curs1 = nullptr;
    QLineEdit *edtMeasMode_Curs2 = nullptr;
    QLineEdit *edtMeasMode_Period = nullptr;  // "Measured Time Period:"
    QComboBox *cbxMeasMode_Function = nullptr;
    QPushButton *bibMeasMode_Calc = nullptr;  // "C&alculate"
    QPushButton *bibMeasMode_Cncl = nullptr;  // "&Cancel"
    std::array<QLabel *, TREND_SLOTS> lblMeasMode_Result{};
    std::array<QLineEdit *, TREND_SLOTS> edtMeasMode_Result{};
    std::array<QFrame *, TREND_SLOTS> shpMeasMode_Result{};

    // Trigger, sample rate, long-term trending (Setup page)
    QGroupBox *TriggerPanel = nullptr;
    QComboBox *Triggerchannel = nullptr;
    QLineEdit *TRIGGERLEV = nullptr;
    QComboBox *Edge = nullptr;
    QCheckBox *SingleShot = nullptr;  // "Single shot"
    QComboBox *SampleBox = nullptr;
    QPushButton *CustRate = nullptr;  // "Set Custom Rate"
    QPushButton *BitBtn2 = nullptr;   // "Trender"
    QGroupBox *LongTermPanel = nullptr;
    QCheckBox *LongTerm = nullptr;    // "Enable long-term trending"
    QLabel *LongTermFileLabel = nullptr;
    QPushButton *btnLongTermFile = nullptr;
    QComboBox *cbxLongTermFrequency = nullptr;
    QRadioButton *optLongTermStatStop_Disa = nullptr;
    QRadioButton *optLongTermStatStop_Stat = nullptr;
    QRadioButton *optLongTermStatStop_StatStop = nullptr;
    QDateTimeEdit *cdeLongTermStat = nullptr;
    QDateTimeEdit *cdeLongTermStop = nullptr;

    // Special scaling (the panel is hidden in this layout)
    QGroupBox *ScalingPanel = nullptr;
    std::array<QCheckBox *, TREND_SLOTS> CB{};
    std::array<QLineEdit *, TREND_SLOTS> MINL{};
    std::array<QLineEdit *, TREND_SLOTS> MAXL{};
    std::array<QLineEdit *, TREND_SLOTS> SIGUNIT{};

    // Displays
    QLabel *Timedisplay = nullptr;
    QLabel *Datedisplay = nullptr;
    QLabel *Timelabel = nullptr;  // elapsed time
    QLabel *TRGLED = nullptr;
    QLabel *RECORDLED = nullptr;
    QLabel *POSREADOUT = nullptr; // row counter
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;

    // Export / E-Mail page
    QPushButton *CSVB = nullptr;
    QPushButton *PreviewB = nullptr;
    QPushButton *PrintReportB = nullptr;
    std::array<QPushButton *, 8> ExportB{}; // PDF XLS RTF HTM JPG GIF BMP TIFF
    QPushButton *CreateMail = nullptr;
    QLabel *MAILSTAT = nullptr;

    QTimer *Timer1 = nullptr;      // display, 250 ms (playback speed while playing back)
    QTimer *Timer2 = nullptr;      // status, 500 ms
    QTimer *Elapsedtime = nullptr; // 1000 ms
    QTimer *DemoTimer = nullptr;   // 100 ms

    TReg *REGIST = nullptr;

    // ==== Window fields =======================================================================
    int m_choChannelBase = 6;
    // Running extremes of the banks (0 actual values, 6 percentages).
    std::array<double, 7> m_dblYAxisMax{};
    std::array<double, 7> m_dblYAxisMin{};
    int m_intMeasMode_CursorIndex1 = -1;
    int m_intMeasMode_CursorIndex2 = -1;
    int m_intMeasMode_Original_CursorIndex = -1;
    bool m_blnMeasMode_Original_ShowHint = true;
    TTrendChart::TMode m_icmMeasMode_Original_ToolBarMode = TTrendChart::TMode::Plot;
    int m_intMeasMode_ActiveCursor = 1;

    // ==== Display and measurement =============================================================
    void TIMEBASEChange();
    void YAXISRANGINGChange();
    void AutoScaleCheckBoxClick();
    void MaxScaleAdjustClick();
    void MinScaleAdjustClick();
    void REALVALClick();
    void GridSelectChange();
    void WChange(int slot);
    void SIGCOLORMouseDown(int slot);
    void CSRCLRMouseDown();
    void Showlegend1Click();
    void AMPMClick();
    void TimeSelectChange();
    void ZoomModeOn1Click();
    void ScrollModeOn1Click();
    void NormalModeOn1Click();
    void CursorModeOn1Click();
    void bibMeasModeClick();
    void bibMeasMode_CalcClick();
    void bibMeasMode_CnclClick();
    void spbMeasMode_Curs1Click();
    void spbMeasMode_Curs2Click();
    void OSC1MouseDown(Qt::MouseButton button);
    void OSC1CursorChange();
    void CopytoClipboard1Click();
    void MINLExit(int slot);
    void MAXLExit(int slot);
    void Timer1Timer();

    void Osc1_BeginUpdate();
    void Osc1_EndUpdate();
    void Osc1_ClearData();
    bool MaxScaleAdjustEnabled() const;
    bool MinScaleAdjustEnabled() const;
    double Osc1_MinorRange(int bank) const;
    // Puts a value of a slot on its channel of the bank at the current time
    // index and widens the value axis.
    void PlotChannelValue(int bank, int slot, Currency value) override;
    void ApplyYAxisRange(bool reset);
    void SelectChannelBase();
    double GetCursorValue(int slot, int index) const;
    QString GetSignalUnit(int slot) const;
    void SetSignalLineWidth(int slot);
    void SigColorxMouseDown(int slot);
    void EnableChartModeButtons(bool on);
    void EnterMeasureMode();
    void ReadSettings();
    void WriteSettings();
    // The hint of the chart for its mode.
    QString ModeHint() const;

    // ==== Playback ============================================================================
    void PlaybackClick();
    void PLAYBACKBARChange();
    void FASTREVERSE();
    void REVNORMAL();
    void AUTOMATIC();
    void FWDNORMAL();
    void FASTFORWARD();
    void HOME();
    bool LoadPlaybackFile(const QString &fileName, bool showProgress);
    void ShowLoadedTrend();
    void EnablePlaybackButtons(bool on);
    void StopAutoPlayback();
    void AutoPlaybackStep();

    // ==== Life cycle, status, network, demo =====================================================
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose();
    void StopBClick() override;
    void CloseBClick();
    void ClearBClick();
    void DemoModeClick();
    void DemoTimerTimer();
    void ScanNetwClick();
    void SHOWNWClick();
    void Timer2Timer();
    void ElapsedtimeTimer();
    void HELPClick();
    void Export1Click();
    void BitBtn2Click();
    void Disable_control();
    void Enable_control();
    void FillNodeSelectors(bool selectRemembered);
    // The six node selectors and "&Scan Network", which refills them: off
    // while a run polls the nodes it read at its start; on again only on a
    // multi-drop network.
    void EnableNodeSelectors(bool on);
    void SetRecordingButtonsOff();
    void HideKeypad();

    // ==== Slots, trigger and sample rate ========================================================
    void SignalChange(int slot);
    void SCCClick(int slot);
    void SetSignalVisible(int slot);
    void SampleboxChange();
    void TRIGGERLEVExit();
    void EdgeChange();
    void TriggerchannelChange();
    int GetSignalParameter(int slot) const;
    bool IsSignalSelected(int slot) const;
    // Sets a slot up for a run, playback or the demo: the signal's range for
    // the slot, then the controls and channels.
    void SetupSlot(int slot, bool checkTheBox);

    // ==== Commands of the acquisition, recording and export units ============================
    void StartBClick();
    void DigitalOperator1Click();
    void CustRateClick();
    void RecordingClick();
    void Turn_record_off();
    void SaveRecordClick();
    void btnLongTermFileClick();
    void optLongTermStatStop_DisaClick();
    // "Automatic Start" and "Automatic Start and Stop".
    void optLongTermStatStop_StatClick();
    void cdeLongTermStatPropertiesEditValueChanged();
    void cdeLongTermStopPropertiesEditValueChanged();
    void CSVClick();
    void PreviewClick();
    void Print1Click();
    void ExportClick(int format);
    void CreateMailClick();
    void Comments1Click();
    // One demo value of a slot on the chart, its labels and the percentage.
    void PlotSample(int slot, Currency value, Currency maximum, Currency minimum);
    // The reader: check a file (counting its data rows), check its drive
    // model and version, load its rows; the progress window.
    bool CheckTrendFile(const QString &fileName, int &rows);
    bool CheckTrendFileDrive(bool showMessages);
    void LoadTrendRowsIntoChart(const QString &fileName);
    void ShowLoadProgress();
    void HideLoadProgress();
    void CloseRecordingFile();
    void AskSaveRecordingOnClose();
    void FindLastRecording();

    // ==== What the core asks of the window and tells it ====================================
    TTrendSlotSetup SlotSetup(int slot) const override;
    TTrendRunOptions RunOptions() const override;
    bool IsMultiDrop() const override;
    void ChartRepaint() override;
    void RunChartStarted(TDateTime now) override;
    void SetupSignalChannel(int slot, bool selected, bool checkTheBox, const QString &title) override;
    void CheckFileValueScaling(int slot, Currency value) override;
    void SetValueLabel(int slot, const QString &text) override;
    void SetValueLabelStale(int slot, bool stale) override;
    void SetScaleLabel(int slot, const QString &text) override;
    void SetRowCounter(int rows) override;
    void ShowFirstPage() override;
    void StopAutomaticPlayback() override;
    void DisableControlsForRun() override;
    void RestoreControlsAfterRun() override;
    void SetTriggerChannelAuto() override;
    void RunChannelsReady() override;
    void EnableKeypadCommand(bool on) override;
    void RecordingSelectorsDisabled() override;
    void RecordingButtonsOn() override;
    void RecordingButtonsOff() override;
    void RecordingEnded() override;
    void FillSignalLists() override;
    void SpecialScalingChanged() override;
    void LoopEnded() override;
    QImage ChartPicture(const QSize &size) const override;
    bool ChartInCursorMode() const override;
    QColor SignalColor(int slot) const override;
    QString ValueLabel(int slot) const override;
    void SetMailStatus(const QString &text) override;
    void EnableLongTermControls(bool on);

    // The primary channel of a slot (1..6) and its hidden twin.
    int PrimaryChannel(int slot) const { return slot + m_choChannelBase - 1; }
    int SecondaryChannel(int slot) const { return m_choChannelBase == 0 ? slot + 5 : slot - 1; }
    // Depth of the window's own handlers running (a modal box inside one of them).
    int HandlerDepth() const { return m_handlerDepth; }

    // While the loop runs, the chart and the read-outs it changes follow it
    // at screen rate: at most one refresh in this time, however fast it cycles.
    static constexpr int ScreenRefreshMs = 40;
    // A loop slower than that still shows its read-outs this often between two cycles' ends.
    static constexpr int SlowLoopReadoutMs = 100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildWindow();
    void buildTrenderPage();
    void buildSetupPage();
    void buildExportPage();
    void buildMenus();
    void connectHandlers();
    // Connects a signal to a handler that runs inside the handler-depth bracket.
    template<typename Sender, typename SignalType>
    void handle(Sender *sender, SignalType signal, std::function<void()> handler);
    void setMarkerColor(QFrame *marker, const QColor &color);
    void showMeasureCursor(int cursor);
    void updateMeasureCursors();
    void refreshCursorReadouts();
    void leaveMeasureMode();
    void setPlaybackSpeedInterval();
    // The span knob's position, rounded (1..100).
    int knobPosition() const;
    void setChartMode(TTrendChart::TMode mode);
    void scaleFieldExit(int slot, bool minimum);
    // After a file failed to load: an empty chart, out of file mode, no file named.
    void showNothingLoaded();
    // The value under the cursor; false where the slot has no value.
    bool cursorValue(int slot, int index, double &value) const;
    QString slotValueText(int slot, double value) const;

    // A read-out (value, scale, row counter, clock) keeps its fixed size and
    // shows a text that does not fit shortened, so a new text never widens
    // the window nor lays it out again. The text is shown now;
    // showLoopReadout keeps it for the next screen refresh while the loop runs.
    void showReadout(QLabel *label, const QString &text);
    void showLoopReadout(QLabel *label, const QString &text);
    void flushReadouts();
    // The chart (when the loop changed it) and the read-outs on the screen.
    void refreshScreen();
    void screenRefreshTimeout();

    int m_handlerDepth = 0;
    QTimer *m_screenTimer = nullptr;
    QElapsedTimer m_chartClock;   // since the chart was last drawn for the loop
    QElapsedTimer m_readoutClock; // since the read-outs were last shown
    bool m_chartDirty = false;
    QHash<QLabel *, QString> m_pendingReadouts;
    bool m_closing = false;
    bool m_closePending = false;
    QString m_strPlaybackFile;
};

// The one window of the program.
inline TTrender *Trender = nullptr;

// Puts a value on the bank's channel of the slot (the window of the program).
void Oscil_PlotChannelValue(int bank, int slot, Currency value);
