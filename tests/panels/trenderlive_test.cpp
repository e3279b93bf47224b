// The trend window against the drive simulator: a run with a recording from
// the window's buttons, its playback with the slide bar, the recording kept
// on across the activation a message box hands back, and (run by hand) the
// screenshots of a live run, zoom and cursor, and playback.
#include "panels/trender.h"
#include "panels/trenderfixture.h"
#include "panelfixture.h"
#include "panels/trenderdisplay.h"
#include "panels/trendacq.h"
#include "panels/trendfile.h"
#include "panels/trendreader.h"

#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "platform/widgets/gauges.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <memory>

namespace {

int signalOf(const QString &saveId)
{
    for (int n = 1; n <= SignalCount; ++n)
        if (const PRM_REC *record = Osc_Item(SignalList, n); record && record->SaveId == saveId)
            return n;
    return 0;
}

// A prompt that, like a real message box, hands the activation back to the
// window when it closes; the fixture's scripted prompt answers.
class ActivatingPrompt : public TPrompt
{
public:
    explicit ActivatingPrompt(TPrompt &inner) : m_inner(inner), m_previous(Prompt_Install(this)) {}
    ~ActivatingPrompt() override { Prompt_Install(m_previous); }

    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        const TPromptAnswer answer = m_inner.Ask(request);
        if (Trender)
            Trender->FormActivate();
        return answer;
    }

private:
    TPrompt &m_inner;
    TPrompt *m_previous;
};

class TrenderLiveTest : public qd70test::PanelLinkTest
{
protected:
    void SetUp() override
    {
        PanelLinkTest::SetUp();
        FlashFileNumber = static_cast<std::uint16_t>(
            SoftwareVersionTable[static_cast<std::size_t>(SoftwareVersionIndex)]->FlashNum);
        ASSERT_TRUE(dir.isValid());
        savedTemp = TempFolder;
        TempFolder = dir.path();
        window = qd70test::MakeTrender();
    }

    void TearDown() override
    {
        qd70test::FreeTrender(window, prompt);
        TempFolder = savedTemp;
        NetworkScanned = false;
        NetworkScanTable = {};
        PanelLinkTest::TearDown();
    }

    // The simulated drive runs towards the frequency over the ramp time.
    void runDrive(double hz, double rampSeconds)
    {
        const auto ramp = static_cast<std::uint16_t>(rampSeconds * 10);
        ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x000E, std::vector<std::uint16_t>{ramp, ramp}));
        ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x2502,
                                                  std::vector<std::uint16_t>{static_cast<std::uint16_t>(hz * 100)}));
        ASSERT_TRUE(setup->WriteMultipleRegisters(1, 0x2501, std::vector<std::uint16_t>{1}));
    }

    void open()
    {
        window->resize(1280, 800);
        window->show();
        window->FormActivate();
    }

    void select(int slot, const char *saveId)
    {
        QComboBox *box = window->Signal[static_cast<std::size_t>(slot - 1)];
        const int index = box->findData(signalOf(QString::fromLatin1(saveId)));
        ASSERT_GT(index, 0) << saveId;
        box->setCurrentIndex(index);
    }

    // "Trender On", and "Trender Off" after the time (ms); an action may run in between.
    void run(int ms, const std::function<void()> &during = {})
    {
        if (during)
            QTimer::singleShot(ms - 300, window.get(), during);
        QTimer::singleShot(ms, window.get(), [this] { window->STOP1->click(); });
        window->START1->click();
        QApplication::processEvents();
    }

    int dataRows(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        int rows = 0;
        while (!f.atEnd())
            if (f.readLine().contains("TM="))
                ++rows;
        return rows;
    }

    QTemporaryDir dir;
    QString savedTemp;
    std::unique_ptr<TTrender> window;
};

TEST_F(TrenderLiveTest, ARunRecordsFromTheButtonsAndPlaysBackByTime)
{
    StartDrive();
    runDrive(50.0, 2.0);
    open();
    select(1, "OtpFrq");
    select(2, "OtpCur");
    window->Recording1->click();
    ASSERT_TRUE(TrendRecording);
    EXPECT_FALSE(window->Signal[0]->isEnabled());

    run(1500);
    EXPECT_FALSE(TrenderActive);
    EXPECT_FALSE(TrendRecording); // "Trender Off" ended the recording
    EXPECT_EQ(TrendChart.UpdateDepth(), 0);
    EXPECT_GT(TrendChart.Count(), 3);
    EXPECT_TRUE(window->SC[0]->text().startsWith(QStringLiteral("1: "))) << qPrintable(window->SC[0]->text());
    EXPECT_TRUE(window->SC[0]->text().endsWith(QStringLiteral("Hz"))) << qPrintable(window->SC[0]->text());
    EXPECT_TRUE(window->SIGSCALE[0]->text().startsWith(QStringLiteral("100% = ")));
    EXPECT_TRUE(window->Recording1->isEnabled());
    EXPECT_TRUE(window->Signal[0]->isEnabled());
    const int rows = dataRows(Oscil_TempRecordingFile());
    ASSERT_GT(rows, 2);

    // Playback of the last recording: the slide bar runs over the recording's time.
    Trender_Hooks().ChoosePlaybackSource = [] { return 1; };
    window->PlaybackB->click();
    ASSERT_TRUE(TrendFileMode);
    EXPECT_EQ(TrendFileRowCount, rows);
    EXPECT_EQ(window->PLAYBACKBAR->maximum(), rows);
    EXPECT_TRUE(window->PLAYBACKBAR->isEnabled());
    EXPECT_EQ(window->GetSignalParameter(1), signalOf(QStringLiteral("OtpFrq")));
    EXPECT_NEAR(window->OSC1->XMin(), TrendHomeXMin, 1e-9);
    window->PLAYBACKBAR->setValue(rows);
    EXPECT_NEAR(window->OSC1->XMin(), TrendLastRowTime, 1e-9);
    EXPECT_EQ(window->POSREADOUT->text(), QString::number(rows));
    window->HOME();
    EXPECT_NEAR(window->OSC1->XMin(), TrendHomeXMin, 1e-9);
    // Fast reverse at the home range does nothing; fast forward moves one second.
    window->FASTREVERSE();
    EXPECT_NEAR(window->OSC1->XMin(), TrendHomeXMin, 1e-9);
}

TEST_F(TrenderLiveTest, ClosingDuringARunAsksThenClosesOnceTheLoopHasEnded)
{
    StartDrive();
    open();
    select(1, "OtpFrq");
    window->Recording1->click();
    prompt.Queue({TPromptAnswer::No});
    QTimer::singleShot(800, window.get(), [this] { window->close(); }); // the window manager's close
    window->START1->click(); // returns when the loop has ended
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Save recorder data?")});
    EXPECT_FALSE(TrendLoopRunning);
    EXPECT_FALSE(TrenderActive);
    EXPECT_FALSE(TrendRecording);
    QApplication::processEvents(); // the close that waited for the loop
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(TrendChart.UpdateDepth(), 0);
}

TEST_F(TrenderLiveTest, OnANetworkEachSlotReadsItsNode)
{
    setup->optModbTcp_Mult->setChecked(true);
    StartDrive({"--address", "1,2"});
    ASSERT_TRUE(setup->IsMultiDrop());
    NetworkScanned = true;
    NetworkScanTable = {};
    NetworkScanTable[1].NODE_ID = true;
    NetworkScanTable[2].NODE_ID = true;
    open();
    EXPECT_TRUE(window->IsMultiDrop());
    ASSERT_EQ(window->Node[1]->count(), 2);
    EXPECT_EQ(window->Node[1]->itemText(1), QStringLiteral("Node 002"));
    select(1, "OtpFrq");
    select(2, "OtpCur");
    window->Node[1]->setCurrentIndex(1);
    const int before = static_cast<int>(Frames().size());
    run(1200);
    const QStringList frames = Frames().mid(before);
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const QString &f) { return f.startsWith("01 03"); }));
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const QString &f) { return f.startsWith("02 03"); }));
    double v = 0;
    EXPECT_TRUE(TrendChart.Value(1, TrendChart.Count() - 2, v)); // slot 2's node answered
}

// The table of polled nodes is built at the start: while the run polls it,
// no node can be chosen for a slot and no scan can refill the node lists;
// whatever ends the run gives both back (on a network only).
TEST_F(TrenderLiveTest, WhileARunPollsItsNodesNoNodeCanBeChosenOrScanned)
{
    struct Case
    {
        const char *name;
        bool network;
        QStringList simulator;
        bool startFails; // the start's read of node 002 gets no answer
    };
    const Case cases[] = {
        {"Trender Off ends the run", true, {"--address", "1,2"}, false},
        {"the start's read of a silent node fails", true, {"--address", "1,2", "--silent", "2"}, true},
        {"a single drive has no node to choose", false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        (c.network ? setup->optModbTcp_Mult : setup->optModbTcp)->setChecked(true);
        StartDrive(c.simulator);
        ASSERT_EQ(setup->IsMultiDrop(), c.network);
        NetworkScanned = c.network;
        NetworkScanTable = {};
        if (c.network) {
            NetworkScanTable[1].NODE_ID = true;
            NetworkScanTable[2].NODE_ID = true;
        }
        prompt.Clear();
        open();
        const auto nodesEnabled = [this] {
            QList<bool> enabled;
            for (QComboBox *box : window->Node)
                enabled << box->isEnabled();
            return enabled << (window->NetworkMenu->isEnabled() && window->ScanNetw->isEnabled());
        };
        const QList<bool> usable(TREND_SLOTS + 1, c.network);
        ASSERT_EQ(nodesEnabled(), usable);
        select(1, "OtpFrq");
        select(2, "OtpCur");
        if (c.network)
            window->Node[1]->setCurrentIndex(1); // "Node 002"

        QList<QList<bool>> duringRun;
        Oscil_LoopStepHook() = [&] {
            if (duringRun.size() < 12)
                duringRun << nodesEnabled();
        };
        run(800);
        Oscil_LoopStepHook() = nullptr;
        EXPECT_FALSE(TrendLoopRunning);
        if (c.startFails) {
            EXPECT_TRUE(duringRun.isEmpty());
            EXPECT_TRUE(prompt.Texts().contains(
                QStringLiteral("Communication failed, Trend recorder stopped!, Press Start to Retry.")))
                << qPrintable(prompt.Texts().join('|'));
        } else {
            ASSERT_FALSE(duringRun.isEmpty());
            const QList<bool> noneUsable(TREND_SLOTS + 1, false);
            EXPECT_EQ(duringRun, QList<QList<bool>>(duringRun.size(), noneUsable));
        }
        EXPECT_EQ(nodesEnabled(), usable);
        EXPECT_TRUE(window->Signal[0]->isEnabled());
        qd70test::FreeTrender(window, prompt);
        window = qd70test::MakeTrender();
        setup->Close_Communications();
    }
}

// A scan that found no drive leaves the network scanned but the node lists
// empty: a slot with a signal has no node to read it from. It takes no part
// in the run: no read, no value shown, nothing plotted, exported or recorded.
TEST_F(TrenderLiveTest, ASlotWithoutANodeIsNotReadAndShowsNoValue)
{
    setup->optModbTcp_Mult->setChecked(true);
    StartDrive({"--address", "1,2"});
    ASSERT_TRUE(setup->IsMultiDrop());
    NetworkScanned = true;
    NetworkScanTable = {};
    open();
    ASSERT_EQ(window->Node[0]->count(), 0);
    select(1, "OtpFrq");
    window->Recording1->click();
    ASSERT_TRUE(TrendRecording);

    const qsizetype before = SettledFrameCount();
    QStringList labels;
    Oscil_LoopStepHook() = [&] {
        if (labels.isEmpty() || labels.last() != window->SC[0]->text())
            labels << window->SC[0]->text();
    };
    run(1200);
    Oscil_LoopStepHook() = nullptr;
    ASSERT_GT(TrendLoopStatistics.Cycles, 3); // the run went on without the slot
    labels << window->SC[0]->text();

    for (const QString &label : labels)
        EXPECT_EQ(label.trimmed(), QStringLiteral("1:"));
    int plotted = 0;
    for (int i = 0; i < TrendChart.Count(); ++i) {
        double v = 0;
        plotted += TrendChart.Value(TREND_BANK_VALUE, i, v) + TrendChart.Value(TREND_BANK_PERCENT, i, v);
    }
    EXPECT_EQ(plotted, 0) << "of " << TrendChart.Count() << " time points";
    EXPECT_EQ(TrendCsvRing.Count(), 0);
    EXPECT_LE(dataRows(Oscil_TempRecordingFile()), 0);
    QApplication::processEvents();
    for (const QString &frame : Frames().mid(before))
        EXPECT_NE(frame.mid(3, 2), QStringLiteral("03")) << qPrintable(frame);
}

TEST_F(TrenderLiveTest, TheSlideBarMapsTimeOverAGapInTheFile)
{
    open();
    select(1, "OtpFrq");
    // A recording of 10 rows: nine a second apart from 10:00:00, the tenth an hour later.
    const QString name = dir.filePath(QStringLiteral("gap.QDO"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const TDateTime day = Oscil_DateTimeOf(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    QStringList lines = Oscil_TrendHeadLines(day);
    lines += Oscil_TrendScaleLines();
    for (const QString &line : lines)
        file.write(line.toLatin1() + "\r\n");
    TTrendSlotArray<Currency> values{};
    for (int i = 0; i < 10; ++i) {
        values[1] = (10 + i) * 10000;
        const int seconds = i < 9 ? i : 3609;
        file.write(Oscil_FormatTrendRow(values, day + (10 * 3600 + seconds) * TREND_ONE_SECOND) + "\r\n");
    }
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)), QFileDevice::FileModificationTime);
    file.close();

    ASSERT_TRUE(window->LoadPlaybackFile(name, true));
    ASSERT_EQ(TrendFileRowCount, 10);
    const TDateTime home = day + 10 * 3600 * TREND_ONE_SECOND;
    EXPECT_NEAR(TrendHomeXMin, home, 1e-8);
    EXPECT_NEAR(TrendLastRowTime, home + 3609 * TREND_ONE_SECOND, 1e-8);
    // The file is shown from its start, also once the chart has been drawn
    // again (a shown file is not pulled to its newest point).
    EXPECT_NEAR(window->OSC1->XMin(), home, 1e-7);
    window->ChartRepaint();
    EXPECT_NEAR(window->OSC1->XMin(), home, 1e-7);
    // Half-way on the bar is half-way in time (30 minutes in), not the fifth row (4 s in).
    window->PLAYBACKBAR->setValue(5);
    window->ChartRepaint();
    EXPECT_NEAR(window->OSC1->XMin(), home + 1804.5 * TREND_ONE_SECOND, 1e-7);
    EXPECT_NEAR(window->OSC1->XMax() - window->OSC1->XMin(), TrendTimeSpan, 1e-9);
    window->PLAYBACKBAR->setValue(10);
    EXPECT_NEAR(window->OSC1->XMin(), home + 3609 * TREND_ONE_SECOND, 1e-7);

    // Automatic playback: 275 ms per 0.1 s at the initial speed; it ends with the recording in view.
    window->HOME();
    window->AUTOMATIC();
    EXPECT_TRUE(TrendAutoPlayback);
    EXPECT_EQ(window->Timer1->interval(), 275);
    EXPECT_FALSE(window->PLAYBACKBAR->isEnabled());
    const TDateTime before = window->OSC1->XMin();
    window->Timer1Timer();
    EXPECT_NEAR(window->OSC1->XMin() - before, TREND_NORMAL_STEP, 1e-9);
    window->PLAYBACKBAR->setEnabled(true);
    window->OSC1->SetXRange(TrendLastRowTime - 1 * TREND_ONE_SECOND, TrendLastRowTime + TREND_ONE_SECOND);
    window->Timer1Timer();
    EXPECT_FALSE(TrendAutoPlayback);
    EXPECT_EQ(window->Timer1->interval(), 250);

    // With every signal switched off it stops at once.
    window->SCC[0]->setChecked(false);
    window->HOME();
    window->AUTOMATIC();
    window->Timer1Timer();
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("NO PLAYBACK SIGNALS SELECTED!")));
    EXPECT_FALSE(TrendAutoPlayback);
}

// A file that fails on loading leaves nothing on show: its checks have
// already put its own signals, units and ranges in place of those of what
// the chart showed, and its name may already be in the caption.
TEST_F(TrenderLiveTest, AFileThatFailsToLoadLeavesTheChartEmptyAndUnnamed)
{
    open();
    select(1, "OtpFrq");
    const TDateTime day = Oscil_DateTimeOf(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    const QStringList head = Oscil_TrendHeadLines(day) + Oscil_TrendScaleLines();
    QStringList rows;
    TTrendSlotArray<Currency> values{};
    for (int i = 0; i < 10; ++i) {
        values[1] = (10 + i) * 10000;
        rows << QString::fromLatin1(Oscil_FormatTrendRow(values, day + (10 * 3600 + i) * TREND_ONE_SECOND));
    }
    const auto write = [&](const QString &fileName, const QStringList &lines) {
        const QString name = dir.filePath(fileName);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines)
            file.write(line.toLatin1() + "\r\n");
        return name;
    };
    const QString good = write(QStringLiteral("good.QDO"), head + rows);
    QStringList otherVersion = head;
    otherVersion[otherVersion.indexOf(QStringLiteral("[FLASH NO.]")) + 2] = QStringLiteral("4321");
    QStringList brokenRow = rows;
    brokenRow[4].replace(QStringLiteral("S3="), QStringLiteral("X3="));
    const int brokenLine = static_cast<int>(head.size()) + 5;
    const struct
    {
        const char *why;
        QStringList lines;
        QStringList messages;
    } cases[] = {
        {"a data row that cannot be read",
         head + brokenRow,
         {QStringLiteral("Error Trend Recorder data , line : %1!").arg(brokenLine),
          QStringLiteral("File contains no data.")}},
        {"no data row", head, {QStringLiteral("File contains no data.")}},
        {"a software version the program does not support",
         otherVersion + rows,
         {QStringLiteral("Software Version not supported by program.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(window->LoadPlaybackFile(good, true));
        ASSERT_TRUE(TrendFileMode);
        ASSERT_GT(TrendChart.Count(), 0);
        ASSERT_TRUE(window->windowTitle().contains(QStringLiteral("good.QDO")));
        prompt.Clear();
        EXPECT_FALSE(window->LoadPlaybackFile(write(QStringLiteral("refused.QDO"), c.lines), true));
        EXPECT_EQ(prompt.Texts(), c.messages);
        EXPECT_EQ(TrendChart.Count(), 0);
        EXPECT_FALSE(TrendFileMode);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Trend Recorder KOVA QD70 Link Software : "));
        EXPECT_EQ(window->POSREADOUT->text(), QStringLiteral("0"));
        EXPECT_FALSE(window->PLAYBACKBAR->isEnabled());
    }
}

TEST_F(TrenderLiveTest, RecOnKeepsRecordingThroughTheActivationOfItsQuestion)
{
    ActivatingPrompt boxes(prompt);
    // An earlier recording that was not saved, found when the window shows: "Rec. On" asks first.
    QFile previous(Oscil_TempRecordingFile());
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("[FILE INFO]\r\n");
    previous.close();
    open();
    select(1, "OtpFrq");
    prompt.Queue({TPromptAnswer::No});
    window->Recording1->click();
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("Save previous recording?")));
    EXPECT_TRUE(TrendRecording);
    EXPECT_TRUE(window->Recording_Off1->isEnabled());
    EXPECT_FALSE(window->Recording1->isEnabled());
    EXPECT_FALSE(window->Signal[0]->isEnabled());
    // The activation that arrives after the handler has returned changes nothing either.
    window->FormActivate();
    EXPECT_TRUE(TrendRecording);
    EXPECT_FALSE(window->Signal[0]->isEnabled());
    window->Recording_Off1->click();
    EXPECT_FALSE(TrendRecording);
}

// Paint events of the window and of its chart, and layout requests of all widgets.
class PaintAndLayoutCounter : public QObject
{
public:
    PaintAndLayoutCounter(QWidget *window, QWidget *chart) : m_window(window), m_chart(chart)
    {
        qApp->installEventFilter(this);
    }
    ~PaintAndLayoutCounter() override { qApp->removeEventFilter(this); }
    int Paints = 0;
    int ChartPaints = 0;
    int LayoutRequests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_window)
            ++Paints;
        else if (event->type() == QEvent::Paint && watched == m_chart)
            ++ChartPaints;
        else if (event->type() == QEvent::LayoutRequest)
            ++LayoutRequests;
        return false;
    }

private:
    QWidget *m_window;
    QWidget *m_chart;
};

TEST_F(TrenderLiveTest, ARecordingAtTheLoopsFullRateHasOneRowPerCycle)
{
    StartDrive();
    runDrive(50.0, 2.0);
    open();
    select(1, "OtpFrq");
    window->Recording1->click();
    ASSERT_TRUE(TrendRecording);
    // The requests the drive sees from the loop's first step on.
    qsizetype framesBefore = -1;
    // Cycles that ended with the recording still on. "Trender Off" turns the
    // recording off at once, so a cycle it lands in after that cycle's read
    // still ends (and counts) but writes no row.
    long long cyclesRecorded = 0;
    Oscil_LoopStepHook() = [&] {
        if (framesBefore < 0)
            framesBefore = Frames().size();
        if (TrendRecording)
            cyclesRecorded = TrendLoopStatistics.Cycles;
    };
    run(1500);
    Oscil_LoopStepHook() = nullptr;
    const long long cycles = TrendLoopStatistics.Cycles;
    ASSERT_GT(cycles, 20);

    // One row per full cycle recorded, each after a read of the drive: none
    // twice, none missing. ("Trender Off" may end the run inside a cycle that
    // has read and added its time point but writes no row.)
    QFile file(Oscil_TempRecordingFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> rows;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.contains("TM="))
            rows << line.trimmed();
    }
    EXPECT_EQ(rows.size(), cyclesRecorded);
    EXPECT_TRUE(cyclesRecorded == cycles || cyclesRecorded == cycles - 1) << cyclesRecorded << " of " << cycles;
    ASSERT_GE(framesBefore, 0);
    // The count before is taken as the loop's first step runs: the simulator may
    // have logged that step's read already, or not yet.
    const long long readsAfterTheFirst = cycles - 1;
    qd70test::WaitUntil([&] { return Frames().size() - framesBefore >= readsAfterTheFirst; }, 2000);
    // (A request the drive answered too late is sent again: more reads than rows, never fewer.)
    EXPECT_GE(Frames().size() - framesBefore, readsAfterTheFirst);
    // Times run forward; each row's value is the one the chart shows at that cycle.
    const auto timeOf = [](const QByteArray &row) { return row.mid(75, 12); };
    for (qsizetype i = 1; i < rows.size(); ++i)
        ASSERT_LE(timeOf(rows[i - 1]), timeOf(rows[i])) << "row " << i;
    ASSERT_TRUE(TrendChart.Count() == cycles || TrendChart.Count() == cycles + 1) << TrendChart.Count();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        double chart = 0;
        ASSERT_TRUE(TrendChart.Value(0, static_cast<int>(i), chart));
        ASSERT_EQ(rows[i].mid(3, 8).trimmed(), QByteArray::number(chart, 'f', 2)) << "row " << i;
    }
    // The export ring took every step: six records a cycle.
    EXPECT_GE(TrendCsvRing.Count(), std::min<long long>(6 * cycles, TREND_CSV_CAPACITY));
    EXPECT_LT(TrendCsvRing.Count(), std::min<long long>(6 * (cycles + 1), TREND_CSV_CAPACITY + 1));
}

TEST_F(TrenderLiveTest, ALiveRunPaintsAtScreenRateAndNeverLaysTheWindowOut)
{
    StartDrive();
    runDrive(50.0, 2.0);
    open();
    const char *const names[] = {"OtpFrq", "OtpCur", "OtpVlt", "DcBusVlt", "AnaAin1", "FrqRef"};
    for (int n = 1; n <= TREND_SLOTS; ++n)
        select(n, names[n - 1]);
    window->Recording1->click();
    QApplication::processEvents();

    // Counted once every label has shown its first values.
    PaintAndLayoutCounter counter(window.get(), window->OSC1->Plot());
    QElapsedTimer clock;
    long long firstCycle = 0;
    Oscil_LoopStepHook() = [&] {
        if (!clock.isValid() && TrendLoopStatistics.Cycles >= 20) {
            clock.start();
            firstCycle = TrendLoopStatistics.Cycles;
            counter.Paints = counter.ChartPaints = counter.LayoutRequests = 0;
        }
    };
    run(2000);
    Oscil_LoopStepHook() = nullptr;
    ASSERT_TRUE(clock.isValid());
    const qint64 ms = clock.elapsed();
    const long long cycles = TrendLoopStatistics.Cycles - firstCycle;

    // At most one refresh per screen interval, besides the display timer's
    // lamps and clock (250 ms) and the end of the run.
    EXPECT_LE(counter.Paints, ms / TTrender::ScreenRefreshMs + 2 * (ms / 250) + 10)
        << cycles << " cycles in " << ms << " ms";
    EXPECT_LE(counter.ChartPaints, ms / TTrender::ScreenRefreshMs + 10) << cycles << " cycles in " << ms << " ms";
    // New values change no size: the status line's one change of text at most.
    EXPECT_LE(counter.LayoutRequests, 4) << cycles << " cycles";

    // The read-outs show the last step's values once the run has ended.
    const int signal = signalOf(QStringLiteral("OtpFrq"));
    QString number, text, unit;
    VarDrive_CurrencyToText(0, Osc_GetDecimals(SignalList, signal), false, number, TrendCurrentValues[1]);
    Osc_GetValueText(SignalList, signal, number, text, TrendCurrentValues[1]);
    Osc_GetUnitText(SignalList, signal, false, unit);
    EXPECT_EQ(window->SC[0]->text(), QStringLiteral("1: %1 %2").arg(text, unit));
    EXPECT_EQ(window->POSREADOUT->text(), QString::number(TrendFileRecordCount));
}

TEST_F(TrenderLiveTest, WhileTheDriveIsGoneTheWindowSaysSoAndGoesOnWithItsFirstAnswer)
{
    StartDrive();
    runDrive(50.0, 2.0);
    open();
    select(1, "OtpFrq");
    select(2, "OtpCur");
    Prg_L22 = true; // failed reads go on without the error dialog
    // The drive hangs mid-run while the program stays online, then answers again.
    enum class Phase { Live, Gone, Back, Done } phase = Phase::Live;
    QString statusLive, statusGone, statusBack, labelGone, labelBack;
    bool staleLookGone = false, staleLookBack = true;
    auto status = [this] {
        window->Timer2Timer();
        return window->StatusPanel2->text();
    };
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        const QLabel *label = window->SC[0];
        switch (phase) {
        case Phase::Live:
            if (label->text().endsWith(QStringLiteral("Hz"))) {
                statusLive = status();
                ASSERT_TRUE(sim->suspend());
                phase = Phase::Gone;
            }
            break;
        case Phase::Gone:
            if (status() != statusLive) {
                statusGone = status();
                labelGone = label->text();
                staleLookGone = !label->styleSheet().isEmpty();
                ASSERT_TRUE(sim->resume());
                phase = Phase::Back;
            }
            break;
        case Phase::Back:
            if (status() != statusGone) {
                statusBack = status();
                labelBack = label->text();
                staleLookBack = !label->styleSheet().isEmpty();
                phase = Phase::Done;
                window->STOP1->click();
            }
            break;
        case Phase::Done:
            break;
        }
    });
    watch.start();
    QTimer::singleShot(30000, window.get(), [this] { window->STOP1->click(); });
    window->START1->click();
    Prg_L22 = false;

    ASSERT_EQ(phase, Phase::Done);
    EXPECT_TRUE(Online);
    EXPECT_EQ(statusLive, QStringLiteral(" STATUS: ACTIVE"));
    EXPECT_EQ(statusGone, QStringLiteral(" STATUS: NO RESPONSE FROM DRIVE (retrying)"));
    EXPECT_TRUE(labelGone.startsWith(QStringLiteral("1: "))) << qPrintable(labelGone);
    EXPECT_TRUE(labelGone.endsWith(QStringLiteral("Hz (stale)"))) << qPrintable(labelGone);
    EXPECT_TRUE(staleLookGone);
    EXPECT_EQ(statusBack, QStringLiteral(" STATUS: ACTIVE"));
    EXPECT_TRUE(labelBack.endsWith(QStringLiteral("Hz"))) << qPrintable(labelBack);
    EXPECT_FALSE(staleLookBack);
}

// Pictures for a person to look at: a live run against the ramping simulated
// drive, zoom and cursor, and a playback (QD70_SHOTS names the folder).
TEST_F(TrenderLiveTest, DISABLED_Screenshots)
{
    const QString folder = qEnvironmentVariable("QD70_SHOTS", QStringLiteral("/tmp"));
    StartDrive();
    runDrive(60.0, 4.0);
    open();
    window->TIMEBASE->setCurrentIndex(0);
    window->PKNOB->SetPosition(60);
    select(1, "OtpFrq");
    select(2, "OtpCur");
    select(3, "OtpVlt");
    window->Recording1->click();
    run(6000, [this, folder] { window->grab().save(folder + QStringLiteral("/trender_live.png")); });

    const TDateTime start = TrendChart.Time(0);
    window->ZoomModeOn1Click();
    window->OSC1->SetXRange(start + 1.0 * TREND_ONE_SECOND, start + 3.0 * TREND_ONE_SECOND);
    window->OSC1->SetYRange(20.0, 80.0);
    window->CursorModeOn1Click();
    window->OSC1->SetCursorIndex(window->OSC1->NearestIndex(start + 2.0 * TREND_ONE_SECOND));
    window->OSC1->Repaint();
    QApplication::processEvents();
    window->grab().save(folder + QStringLiteral("/trender_zoom_cursor.png"));

    Trender_Hooks().ChoosePlaybackSource = [] { return 1; };
    window->PlaybackB->click();
    window->PLAYBACKBAR->setValue(window->PLAYBACKBAR->maximum() / 3);
    window->OSC1->Repaint();
    QApplication::processEvents();
    window->grab().save(folder + QStringLiteral("/trender_playback.png"));
}

} // namespace
