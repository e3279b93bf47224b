// Trend recording files: the row and head the writer produces, byte for byte;
// writer and reader together; the reader's messages; the 50000-row limit;
// long-term series; saving the recording.
#include "trendfixture.h"
#include "support/driveitems.h"

#include "model/modellookup.h"
#include "model/sharedfile.h"

#include <QFileInfo>
#include <QLocale>

using namespace trendtest;

namespace {

using qd70test::V;

// Builds a slot array from plain numbers. Filling starts at index 1 because slots count from 1, so
// element 0 stays zero and values({1, 2}) gives {0, 1, 2, 0, ...}. Slots the list does not reach
// stay zero; the list may hold at most six values.
TTrendSlotArray<Currency> values(std::initializer_list<double> list)
{
    TTrendSlotArray<Currency> out{};
    int n = 1;
    for (double v : list)
        out[static_cast<std::size_t>(n++)] = V(v);
    return out;
}

// Counts a recording's rows by text alone, without the reader, so that a reader error cannot hide
// a writer error.
int dataRows(const QByteArray &bytes)
{
    // The signal line of the head starts with "S1=" as well, so rows count only after the data
    // heading, and any other line starting with "[" ends the count. Trimming takes off the CR that
    // split('\n') leaves behind; without it the heading would not compare equal.
    int rows = 0;
    bool inData = false;
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith('['))
            inData = l == "[TREND RECORDER DATA]";
        else if (inData && l.startsWith("S1="))
            ++rows;
    }
    return rows;
}

// ---- Format ------------------------------------------------------------------------------------

TEST(TrendRowFormat, ValuesSitInTheirFixedColumnsAndOnlyOversizedValuesWidenTheRow)
{
    // A plain TEST has no fixture to pin the separator, and the expected rows below are spelled
    // with colons.
    Oscil_TimeSeparator() = QLatin1Char(':');
    const TDateTime time = Oscil_DateTimeOf(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9, 120)));
    struct Case
    {
        double value;
        const char *field; // what stands between "S1=" and ";"
    };
    // The field is right aligned in eight columns and rounds halves away from zero: 0.005 gives
    // 0.01 and -0.005 gives -0.01. A value that rounds to zero loses its sign, so -0.004 gives
    // 0.00. Both 123456.78 and -10000.00 need nine characters and push the rest of the row one
    // column to the right.
    const Case cases[] = {
        {0, "    0.00"},      {49.98, "   49.98"},     {-100, " -100.00"},   {0.005, "    0.01"},
        {-0.004, "    0.00"}, {-0.005, "   -0.01"},    {99999.99, "99999.99"}, {-9999.99, "-9999.99"},
        {1.2349, "    1.23"}, {123456.78, "123456.78"}, {-10000, "-10000.00"},
    };
    for (const Case &c : cases) {
        const QByteArray row = Oscil_FormatTrendRow(values({c.value, 1, 2, 3, 4, 5}), time);
        const QByteArray expected = QByteArray("S1=") + c.field
                                    + ";S2=    1.00;S3=    2.00;S4=    3.00;S5=    4.00;S6=    5.00;TM=14:05:09:120;";
        EXPECT_EQ(row, expected) << c.value;
        // Six fields of 12 characters (slot name, "=", eight digits' width, ";") make 72, and
        // "TM=", a 12-character time and ";" add 16, which gives 88. Rows with a nine-character
        // field are longer, so they are left out of the length check.
        if (QByteArray(c.field).size() == 8) {
            EXPECT_EQ(row.size(), 88) << c.value;
        }
    }
    // The fixed positions of the format (1-based): "S" at 1, 13, ..., 61, ";" at 12, ..., 72, "TM=" at 73.
    const QByteArray row = Oscil_FormatTrendRow(values({-1, 22.5, 333, 4444, 55555, 6}), time);
    // Slot k + 1 starts at offset 12 * k; for the sixth slot that is 60, with its ";" at 71. The
    // value 55555.00 fills its eight columns completely, so the positions are also checked for a
    // field without padding.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(row.at(12 * k), 'S');
        EXPECT_EQ(row.at(12 * k + 1), '1' + k);
        EXPECT_EQ(row.at(12 * k + 11), ';');
    }
    EXPECT_EQ(row.mid(72, 3), "TM=");
    EXPECT_EQ(row.at(87), ';');
}

TEST(TrendRowFormat, FastFieldMatchesTheProgramsNumberFormatting)
{
    for (Currency v : {Currency(0), Currency(1), Currency(49), Currency(50), Currency(-50), Currency(9950),
                       Currency(-9949), Currency(123456789), Currency(-999999999), Currency(12345),
                       Currency(1000000000000)}) {
        // The routine appends to the array it is given, so each value needs an empty one.
        QByteArray field;
        Oscil_AppendFixed2(field, v, 8);
        // The expected text comes from the general formatter with the same width of 8 and two
        // decimals, which ties the two together: changing the rounding or padding of one alone
        // fails here.
        EXPECT_EQ(QString::fromLatin1(field), KelShared_FormatCurrency(8, 2, true, v)) << v;
    }
}

// Covers the tables and name rules behind a long-term series: period by index, the valid index
// range, the stamped file name and the base name.
TEST(TrendLongTerm, PeriodsAndNames)
{
    struct Case
    {
        int index;
        long long ms;
    };
    // Indices 1 to 6 run in minutes (6 is 50 minutes) and 7 to 12 in hours (12 is 10 hours). Index
    // 13 is one millisecond short of a full day. Index 14 is valid but has no period, and index 15
    // lies outside the table and gives 0 too.
    const Case cases[] = {{0, 0},         {1, 300000},    {6, 3000000},   {7, 3600000},
                          {12, 36000000}, {13, 86399999}, {14, 0},        {15, 0}};
    // Periods are fractions of a day. Five minutes is 300000 / 86400000, which a double cannot
    // hold exactly, so the product is rounded before it is compared.
    for (const Case &c : cases)
        EXPECT_EQ(std::llround(Oscil_LongTermFrequencyPeriod(c.index) * 86400000.0), c.ms) << c.index;
    // 14 is the highest index taken as it is; anything outside 0 to 14 falls back to 0.
    EXPECT_EQ(Oscil_LongTermFrequencyIndex(14), 14);
    EXPECT_EQ(Oscil_LongTermFrequencyIndex(15), 0);
    EXPECT_EQ(Oscil_LongTermFrequencyIndex(-1), 0);

    // The stamp goes between the name and its extension and is only as fine as a second, so two
    // files opened in the same second would get the same stamp. An empty base name gives an empty
    // result, not a name made of the stamp alone.
    const TDateTime at = Oscil_DateTimeOf(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9)));
    EXPECT_EQ(Oscil_MakeLongTermFileName(QStringLiteral("/data/Pump.QDO"), at),
              QStringLiteral("/data/Pump.2024_03_01__14_05_09.QDO"));
    EXPECT_EQ(Oscil_MakeLongTermFileName(QString(), at), QString());
    // Both ".x" and ".csv" go, so the base is what stands before the first point of the file name;
    // a name without an extension gets .QDO.
    EXPECT_EQ(Oscil_LongTermBaseName(QStringLiteral("/data/Pump.x.csv")), QStringLiteral("/data/Pump.QDO"));
    EXPECT_EQ(Oscil_LongTermBaseName(QStringLiteral("/data/Pump")), QStringLiteral("/data/Pump.QDO"));
}

// ---- Writer ----------------------------------------------------------------------------------------

class TrendWriterTest : public TrendTest
{
};

// Pins the whole file for two used slots, so any change to a heading, blank line or number format
// shows up here.
TEST_F(TrendWriterTest, HeadScalingSectionsAndFirstRowAreWrittenByteForByte)
{
    setSlot(1, QStringLiteral("OtpFrq"));
    setSlot(2, QStringLiteral("OtpCur"));
    // Element 0 belongs to no slot. Slot 2 gets a negative minimum and a maximum with three
    // decimals to show that scaling values are written without padding and rounded to two
    // decimals: 1234.567 becomes 1234.57.
    TrendPlotMin = {0, 0, V(-12.5), 0, 0, 0, 0};
    TrendPlotMax = {0, V(60), V(1234.567), 0, 0, 0, 0};
    TrendOscaleUnit[1] = QStringLiteral("Hz");
    TrendOscaleUnit[2] = QStringLiteral("\u00B0C"); // one byte in the file's code page
    const QString name = path(QStringLiteral("head.QDO"));
    ASSERT_TRUE(Oscil_CreateRecordingFile(name));
    Oscil_WriteTrendRecord(values({49.98, 3.2, 0, 0, 0, 0}), false);
    ASSERT_TRUE(Oscil_CloseRecordingFile());

    // The short name is looked up as the program does it, so the expected head follows the
    // simulated drive model.
    QString model;
    Default_GetModelShortName(DriveModelCode, model);
    // The date is formatted by the system locale, so the expected line is built the same way and
    // the test passes on machines with different locales.
    QByteArray expected = crlf({
        "[FILE INFO]",
        "",
        "FILE TYPE  : KOVA QD70 FILE 1.9.0.2",
        "DATE       : " + QLocale::system().toString(QDate(2024, 3, 1), QLocale::ShortFormat),
        "",
        "Signal 1 : Output Frequency",
        "Signal 2 : Output Current",
        "Signal 3 : NOT USED",
        "Signal 4 : NOT USED",
        "Signal 5 : NOT USED",
        "Signal 6 : NOT USED",
        "",
        "[DRIVE TYPE]",
        "",
        model,
        "",
        "[FLASH NO.]",
        "",
        "1070",
        "",
        "",
        "[TREND RECORDER SIGNALS QD70]",
        "",
        "S1=OtpFrq;S2=OtpCur;S3=NotUsd;S4=NotUsd;S5=NotUsd;S6=NotUsd;",
        "",
        "[TREND RECORDER MIN SCALING]",
        "",
        "V1=0.00;V2=-12.50;V3=0.00;V4=0.00;V5=0.00;V6=0.00;",
        "",
        "[TREND RECORDER MAX SCALING]",
        "",
        "Z1=60.00;Z2=1234.57;Z3=0.00;Z4=0.00;Z5=0.00;Z6=0.00;",
        "",
        "[TREND RECORDER UNITS]",
        "",
    });
    // The literal is split after \xB0 because C is a hexadecimal digit too: "\xB0C" would be read
    // as one escape. This line is added as raw bytes to check that the degree sign takes a single
    // byte.
    expected += "U1=Hz;U2=\xB0" "C;U3=;U4=;U5=;U6=;\r\n\r\n[TREND RECORDER DATA]\r\n";
    expected += "S1=   49.98;S2=    3.20;S3=    0.00;S4=    0.00;S5=    0.00;S6=    0.00;TM=14:05:09:120;\r\n";
    EXPECT_EQ(readBytes(name).toStdString(), expected.toStdString());
    EXPECT_TRUE(TrendDataRecorded);
    // The head lines do not count towards the limit; only the row does.
    EXPECT_EQ(TrendFileRecordCount, 1);
}

TEST_F(TrendWriterTest, RowsReachTheFileWhileTheRecordingIsStillOpen)
{
    setSlot(1, QStringLiteral("OtpFrq"));
    const QString name = path(QStringLiteral("open.QDO"));
    // The file stays open until TearDown closes it, so readBytes reads through a second handle and
    // sees just what has already left the writer.
    ASSERT_TRUE(Oscil_CreateRecordingFile(name));
    Oscil_WriteTrendRecord(values({1, 0, 0, 0, 0, 0}), false);
    Oscil_WriteTrendRecord(values({2, 0, 0, 0, 0, 0}), false);
    // Nothing waits in a buffer: a crash now keeps both rows.
    EXPECT_EQ(dataRows(readBytes(name)), 2);
}

TEST_F(TrendWriterTest, WithoutLongTermTheFileStopsAtFiftyThousandRows)
{
    setSlot(1, QStringLiteral("OtpFrq"));
    const QString name = path(QStringLiteral("full.QDO"));
    ASSERT_TRUE(Oscil_CreateRecordingFile(name));
    // Fills the file exactly to the limit. The last of these rows is allowed, so neither the
    // message nor the stop request may have appeared yet.
    for (int i = 0; i < TREND_FILE_ROW_LIMIT; ++i)
        Oscil_WriteTrendRecord(values({i * 0.01, 0, 0, 0, 0, 0}), false);
    EXPECT_TRUE(prompt.Texts().isEmpty());
    EXPECT_FALSE(TrendStopRequest);
    // The row after the last allowed one raises the message and asks for the stop. It is not
    // written: the counter and the file both stay at the limit.
    Oscil_WriteTrendRecord(values({7, 0, 0, 0, 0, 0}), false);
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Trend Recorder is full!")});
    EXPECT_TRUE(TrendStopRequest);
    EXPECT_EQ(TrendFileRecordCount, TREND_FILE_ROW_LIMIT);
    ASSERT_TRUE(Oscil_CloseRecordingFile());
    EXPECT_EQ(dataRows(readBytes(name)), TREND_FILE_ROW_LIMIT);

    // The reader has to accept a full file, so the limits of writer and reader must agree.
    int rows = 0;
    EXPECT_TRUE(Oscil_CheckTrendFile(name, 0, rows));
    EXPECT_EQ(rows, TREND_FILE_ROW_LIMIT);
}

// ---- Long-term series ----------------------------------------------------------------------------------

class TrendLongTermTest : public TrendTest
{
protected:
    // The base SetUp has to run first: it builds the drive model whose signal list setSlot
    // searches, and it sets all slots to unused. The tests choose the period themselves.
    void SetUp() override
    {
        TrendTest::SetUp();
        setSlot(1, QStringLiteral("OtpFrq"));
        host.Options.LongTermEnabled = true;
        host.Options.LongTermBaseName = path(QStringLiteral("Pump.QDO"));
    }

    // The pattern needs something between "Pump." and ".QDO", so the base file itself would not be
    // listed. The stamp runs from year to second in fixed widths, so sorting by name is sorting by
    // time.
    QStringList seriesFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("Pump.*.QDO")}, QDir::Files, QDir::Name);
    }
};

TEST_F(TrendLongTermTest, ThePeriodEndsAFileAndTheNextRowStartsTheNextWithItsOwnHead)
{
    host.Options.LongTermPeriodIndex = 1; // "5 minutes has elapsed"
    Oscil_RecordingClick();
    ASSERT_TRUE(TrendRecording);
    const QDateTime start = clock;
    // Index 1 means 300 seconds. The rows at 0, 299 and 300 seconds go to the first file, because
    // the row that completes the period still belongs to it; the one at 301 goes to the second.
    for (int seconds : {0, 299, 300, 301}) {
        clock = start.addSecs(seconds);
        Oscil_WriteTrendRecord(values({seconds / 10.0, 0, 0, 0, 0, 0}), false);
    }
    Oscil_TurnRecordOff();
    // The second stamp is 14:10:09, the moment the five minutes were up, and not 14:10:10, the
    // time of the only row in that file.
    EXPECT_EQ(seriesFiles(), (QStringList{"Pump.2024_03_01__14_05_09.QDO", "Pump.2024_03_01__14_10_09.QDO"}));
    const QByteArray first = readBytes(path(QStringLiteral("Pump.2024_03_01__14_05_09.QDO")));
    const QByteArray second = readBytes(path(QStringLiteral("Pump.2024_03_01__14_10_09.QDO")));
    EXPECT_EQ(dataRows(first), 3); // the row at five minutes is the last of the first file
    EXPECT_EQ(dataRows(second), 1);
    EXPECT_TRUE(second.startsWith("[FILE INFO]\r\n"));
    // The row at 301 seconds carries 301 / 10 = 30.1, which identifies it in the second file.
    EXPECT_TRUE(second.contains("S1=   30.10;"));
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

TEST_F(TrendLongTermTest, TriggerHitsWithinOneSecondNeverOverwriteAFile)
{
    host.Options.LongTermPeriodIndex = LONG_TERM_ON_TRIGGER;
    Oscil_RecordingClick();
    ASSERT_TRUE(TrendRecording);
    // The first hit of a run stays in the file opened at Rec. On; each new hit
    // after the gate was closed starts a new file — here three in one second.
    TrendGateWasOpen = true;
    Oscil_WriteTrendRecord(values({1, 0, 0, 0, 0, 0}), true);
    // Clearing the flag before a write stands for a gate that closed since the last hit, which
    // makes the hit a new one. The clock does not move in between.
    for (double v : {2.0, 3.0, 4.0}) {
        TrendGateWasOpen = false;
        Oscil_WriteTrendRecord(values({v, 0, 0, 0, 0, 0}), true);
    }
    Oscil_TurnRecordOff();
    const QStringList files = seriesFiles();
    // One file from Rec. On and one for each of the three later hits. All four are opened at the
    // same clock time, so names made from the stamp alone would collapse into one file.
    ASSERT_EQ(files.size(), 4) << qPrintable(files.join(u' '));
    int rows = 0;
    for (const QString &file : files)
        rows += dataRows(readBytes(path(file)));
    EXPECT_EQ(rows, 4); // every row is still somewhere
    EXPECT_TRUE(readBytes(path(files.first())).contains("S1=    1.00;"));
}

TEST_F(TrendLongTermTest, AnEmptyBaseNameIsRefused)
{
    host.Options.LongTermBaseName.clear();
    // A file made from an empty name would have no folder and could land in the working directory,
    // so its listing is compared before and after.
    const QString working = QDir::currentPath();
    const QStringList before = QDir(working).entryList(QDir::Files);
    Oscil_RecordingClick();
    EXPECT_FALSE(TrendRecording);
    EXPECT_FALSE(TrendFileOpen);
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Please select a base file name for long-term trending first.")});
    EXPECT_EQ(QDir(working).entryList(QDir::Files), before);
}

// ---- Saving ----------------------------------------------------------------------------------------------

class TrendSaveTest : public TrendTest
{
protected:
    void SetUp() override
    {
        TrendTest::SetUp();
        setSlot(1, QStringLiteral("OtpFrq"));
    }

    // A recording into the temporary file with one row of the value.
    void recordTemp(double value)
    {
        // Long-term trending is not enabled here, so the recording goes to the temporary file, the
        // one that the save tests compare with.
        Oscil_RecordingClick();
        ASSERT_TRUE(TrendRecording);
        Oscil_WriteTrendRecord(values({value, 0, 0, 0, 0, 0}), false);
        Oscil_TurnRecordOff();
    }
};

TEST_F(TrendSaveTest, SavingCopiesTheRecordingWithItsModificationTime)
{
    recordTemp(12.5);
    // This time differs from both the fixture's clock and the real time, so a copy that got a
    // fresh modification time cannot pass by chance.
    const QDateTime written(QDate(2023, 12, 31), QTime(23, 0));
    {
        // The time can be set only through an open file; the block closes it again before the save
        // reads it.
        QFile temp(Oscil_TempRecordingFile());
        ASSERT_TRUE(temp.open(QIODevice::ReadWrite));
        ASSERT_TRUE(temp.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QString target = path(QStringLiteral("saved.QDO"));
    // The dialog returns a name without an extension, and the save has to add .QDO for the target
    // to exist.
    answerSaveDialog(path(QStringLiteral("saved")));
    prompt.Queue({TPromptAnswer::Yes});
    Oscil_SaveRecordClick();
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Save recording?")});
    EXPECT_EQ(readBytes(target), readBytes(Oscil_TempRecordingFile()));
    EXPECT_EQ(QFileInfo(target).lastModified(), written); // the rows' dates come from it
    // Once saved, the recording no longer counts as unsaved, so the next Rec. On need not ask
    // about it.
    EXPECT_FALSE(TrendDataRecorded);
}

TEST_F(TrendSaveTest, ACancelledOrFailedSaveKeepsTheRecordingUnsaved)
{
    recordTemp(12.5);
    answerSaveDialog(QString());
    EXPECT_FALSE(Oscil_SaveScopeFile1());
    EXPECT_TRUE(TrendDataRecorded);

    // The folder does not exist, so the copy cannot be created. Unlike a cancelled dialog this
    // ends in an error message, but both leave the recording marked as unsaved.
    answerSaveDialog(path(QStringLiteral("no/such/folder/x.QDO")));
    EXPECT_FALSE(Oscil_SaveScopeFile1());
    EXPECT_TRUE(TrendDataRecorded);
    EXPECT_EQ(prompt.Texts().last(), QStringLiteral("Error saving Trend Recorder file!"));

    // So the next Rec. On asks before it overwrites the recording; a save
    // that does not happen leaves recording off and the recording untouched.
    const QByteArray before = readBytes(Oscil_TempRecordingFile());
    prompt.Clear();
    answerSaveDialog(QString());
    // Yes answers the question about the previous recording, but the dialog that follows is
    // cancelled. Starting anyway would overwrite the only copy, so the click must end without a
    // recording.
    prompt.Queue({TPromptAnswer::Yes});
    Oscil_RecordingClick();
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Save previous recording?")});
    EXPECT_FALSE(TrendRecording);
    EXPECT_EQ(readBytes(Oscil_TempRecordingFile()), before);
}

TEST_F(TrendSaveTest, AfterALongTermRecordingSaveCopiesTheSeriesFileNotAStaleTemporaryFile)
{
    recordTemp(1.0); // an earlier recording in the temporary file
    // Saving the first recording clears the unsaved mark; otherwise the next Rec. On would stop to
    // ask about it.
    answerSaveDialog(path(QStringLiteral("first.QDO")));
    ASSERT_TRUE(Oscil_SaveScopeFile1());

    host.Options.LongTermEnabled = true;
    host.Options.LongTermBaseName = path(QStringLiteral("Pump.QDO"));
    Oscil_RecordingClick();
    ASSERT_TRUE(TrendRecording);
    Oscil_WriteTrendRecord(values({77, 0, 0, 0, 0, 0}), false);
    // Rows go to the stamped file now, and this is its name as the recorder holds it.
    const QString series = TrendRecordingFileName;
    Oscil_TurnRecordOff();

    answerSaveDialog(path(QStringLiteral("copy.QDO")));
    prompt.Queue({TPromptAnswer::Yes});
    Oscil_SaveRecordClick();
    const QByteArray copy = readBytes(path(QStringLiteral("copy.QDO")));
    EXPECT_EQ(copy, readBytes(series));
    // The temporary file still holds the row with 1.00, so 77.00 proves which of the two was
    // copied.
    EXPECT_TRUE(copy.contains("S1=   77.00;"));
}

TEST_F(TrendSaveTest, AnotherExtensionIsReplacedAndAnExistingFileIsReplacedOnlyOnYes)
{
    recordTemp(3);
    const QString target = path(QStringLiteral("run.QDO"));
    ASSERT_TRUE(writeBytes(target, "keep me"));
    answerSaveDialog(path(QStringLiteral("run.txt")));
    // The answers are taken in order: Ok for the extension message, which turns run.txt into
    // run.QDO, then No for replacing the run.QDO that already exists.
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::No});
    EXPECT_FALSE(Oscil_SaveScopeFile1());
    ASSERT_EQ(prompt.Texts().size(), 2);
    EXPECT_TRUE(prompt.Texts()[0].startsWith(QStringLiteral("The Extension specified does not match")));
    EXPECT_EQ(prompt.Texts()[1], target + QStringLiteral(" already exists!\rDo you want to replace it?"));
    EXPECT_EQ(readBytes(target), "keep me");
    EXPECT_TRUE(TrendDataRecorded);

    // The dialog answer is still in place, so the second attempt takes the same path and differs
    // only in the last answer.
    prompt.Queue({TPromptAnswer::Ok, TPromptAnswer::Yes});
    EXPECT_TRUE(Oscil_SaveScopeFile1());
    EXPECT_EQ(readBytes(target), readBytes(Oscil_TempRecordingFile()));
}

TEST_F(TrendSaveTest, ClosingDuringARecordingAsksToSaveIt)
{
    struct Case
    {
        const char *what;
        bool rows;
        TPromptAnswer answer;
        QStringList messages;
        bool saved;
    };
    // Yes with a row saves the file, No keeps the row but leaves it unsaved, and Yes without a row
    // has nothing to save and says so.
    const Case cases[] = {
        {"rows, Yes", true, TPromptAnswer::Yes, {"Save recorder data?"}, true},
        {"rows, No", true, TPromptAnswer::No, {"Save recorder data?"}, false},
        {"no rows, Yes", false, TPromptAnswer::Yes, {"Save recorder data?", "No data recorded!"}, false},
    };
    for (const Case &c : cases) {
        // A file left from an earlier case would satisfy the existence check and bring up the
        // question about replacing it.
        QFile::remove(path(QStringLiteral("closed.QDO")));
        // The No case leaves its recording marked as unsaved, and Rec. On would then ask about it
        // before starting the next case.
        TrendDataRecorded = false;
        Oscil_RecordingClick();
        ASSERT_TRUE(TrendRecording) << c.what;
        if (c.rows)
            Oscil_WriteTrendRecord(values({5, 0, 0, 0, 0, 0}), false);
        prompt.Clear();
        prompt.Queue({c.answer});
        answerSaveDialog(path(QStringLiteral("closed.QDO")));
        Oscil_AskSaveRecordingOnClose();
        EXPECT_EQ(prompt.Texts(), c.messages) << c.what;
        EXPECT_FALSE(TrendRecording) << c.what;
        EXPECT_FALSE(TrendFileOpen) << c.what;
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("closed.QDO"))), c.saved) << c.what;
        // Only the No case ends with an unsaved recording: rows were written and not saved.
        // Without rows there is nothing to keep.
        EXPECT_EQ(TrendDataRecorded, c.rows && !c.saved) << c.what;
    }
}

} // namespace
