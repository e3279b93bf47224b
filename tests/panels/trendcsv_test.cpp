// The CSV export of the trend recorder's export ring.
#include "trendfixture.h"

#include "panels/trendcsv.h"

using namespace trendtest;

namespace {

// Fills the export ring with computed steps, scripts the answers to the save dialog and the
// prompts, and calls Oscil_CSVClick as a click would. The tests then check the bytes of the
// written file or the texts of the prompts. store() derives time and values from the step number,
// so an expected line can be worked out from its step alone.
class TrendCsvTest : public TrendTest
{
protected:
    // Only slots 1 and 3 get a signal, so the other four columns must come out as NOT USED with
    // 0.00.
    void SetUp() override
    {
        TrendTest::SetUp();
        setSlot(1, QStringLiteral("OtpFrq"));
        setSlot(3, QStringLiteral("OtpVlt"));
    }

    // Step i of a run: its time and values.
    static TDateTime timeOf(int i) { return Oscil_DateTimeOf(QDateTime(QDate(2024, 3, 1), QTime(8, 0))) + i * 0.1 * TREND_ONE_SECOND; }

    void store(int steps)
    {
        for (int i = 1; i <= steps; ++i) {
            TTrendSlotArray<Currency> values{};
            // Currency counts ten-thousandths: step 10001 stores 1000100, which is 100.01.
            values[1] = i * 100;      // i / 100
            values[3] = -i * 10000;   // -i
            Oscil_StoreCsvRecord(values, timeOf(i));
        }
    }
};

TEST_F(TrendCsvTest, AfterMoreThanTheRingHoldsTheLastFiftyThousandGoOutOldestFirst)
{
    store(60000);
    answerSaveDialog(path(QStringLiteral("run.CSV")));
    Oscil_CSVClick();
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join(u'|'));
    const QList<QByteArray> lines = readBytes(path(QStringLiteral("run.CSV"))).split('\n');
    // Steps 1 to 10000 have dropped out of the ring; the 2 stands for the heading and the blank
    // line after it.
    ASSERT_EQ(lines.size(), 2 + 50000 + 1); // the last line end leaves an empty piece
    EXPECT_EQ(lines[0], "Time,S1 : Output Frequency,S2 : NOT USED,S3 : Output Voltage,S4 : NOT USED,S5 : NOT USED,"
                        "S6 : NOT USED\r");
    EXPECT_EQ(lines[1], "\r");
    // Step 10001 is the oldest kept: 08:16:40.1, 100.01 and -10001.
    EXPECT_EQ(lines[2], "08:16:40:100,  100.01,    0.00,-10001.00,    0.00,    0.00,    0.00\r");
    // Step 60000 lies 6000 s after 08:00. Its -60000.00 has nine characters and outgrows the width
    // of eight that shorter values are padded to.
    EXPECT_EQ(lines[50001], "09:40:00:000,  600.00,    0.00,-60000.00,    0.00,    0.00,    0.00\r");
    EXPECT_TRUE(lines[50002].isEmpty());
}

TEST_F(TrendCsvTest, RefusalsAndTheReplaceQuestion)
{
    TrenderActive = true;
    Oscil_CSVClick();
    TrenderActive = false;
    Oscil_CSVClick(); // nothing stored yet
    EXPECT_EQ(prompt.Texts(), (QStringList{"Stop Trend Recorder first to save data.", "No data available."}));

    store(3);
    prompt.Clear();
    answerSaveDialog(QString());
    Oscil_CSVClick(); // cancelled: nothing written
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    const QString target = path(QStringLiteral("run.CSV"));
    ASSERT_TRUE(writeBytes(target, "keep"));
    // The export changes run.txt to run.CSV, which exists already: Ok answers the extension
    // message, No the replace question, and the old content must survive.
    answerSaveDialog(path(QStringLiteral("run.txt")));
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::No});
    Oscil_CSVClick();
    ASSERT_EQ(prompt.Texts().size(), 2);
    EXPECT_TRUE(prompt.Texts()[0].startsWith(QStringLiteral("The Extension specified does not match")));
    EXPECT_EQ(readBytes(target), "keep");
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::Yes});
    // The dialog still answers run.txt, so both questions come again, and Yes lets the file be
    // replaced.
    Oscil_CSVClick();
    EXPECT_TRUE(readBytes(target).startsWith("Time,S1 : Output Frequency"));
}

TEST_F(TrendCsvTest, AFileThatCannotBeWrittenIsReportedWithItsReason)
{
    store(3);
    // Nothing creates the folder "missing", so the file cannot be opened for writing.
    answerSaveDialog(path(QStringLiteral("missing/run.CSV")));
    Oscil_CSVClick();
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Error);
    EXPECT_TRUE(prompt.Texts()[0].startsWith(QStringLiteral("TREND RECORDER DATA FILE ERROR!\n\nThe CSV file ")));
    EXPECT_TRUE(prompt.Texts()[0].endsWith(QStringLiteral("No file was written.")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing/run.CSV"))));
}

} // namespace
