// Reading trend files back: what the writer wrote comes back (signals, units,
// minima, maxima, values, times), the reader's messages, the older forms it
// accepts, and the drive check that may switch the drive model.
#include "trendfixture.h"

#include "model/modellookup.h"
#include "model/sharedfile.h"
#include "support/driveitems.h"
#include "support/systemlocale.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

using namespace trendtest;

namespace {

using qd70test::V;

// Gives the model name as it stands under [DRIVE TYPE], so the files made here match the lookup
// tables whatever their wording.
QString shortName(std::int32_t code)
{
    QString name;
    Default_GetModelShortName(code, name);
    return name;
}

// A trend file's lines up to its data head, as an older or foreign writer may
// have made them.
QStringList fileHead(const QString &model, const QString &version, const QString &signalLine)
{
    return {"[FILE INFO]", "", "FILE TYPE  : KOVA QD70 FILE 1.9.0.2", "", "[DRIVE TYPE]", "", model, "",
            "[FLASH NO.]", "", version, "", "[TREND RECORDER SIGNALS QD70]", "", signalLine, "",
            "[TREND RECORDER MIN SCALING]", "", "V1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;V6=0.00;", "",
            "[TREND RECORDER MAX SCALING]", "", "Z1=60.00;Z2=100.00;Z3=0.00;Z4=0.00;Z5=0.00;Z6=0.00;", "",
            "[TREND RECORDER UNITS]", "", "U1=Hz;U2=A;U3=;U4=;U5=;U6=;", "", "[TREND RECORDER DATA]"};
}

// Makes a row in the writer's fixed layout. The time is inserted as given, so callers can pass a
// bad, short or empty one: with milliseconds the row has 88 characters, without them 84.
QString row(double s1, double s2, const QString &time)
{
    return QStringLiteral("S1=%1;S2=%2;S3=    0.00;S4=    0.00;S5=    0.00;S6=    0.00;TM=%3;")
        .arg(s1, 8, 'f', 2)
        .arg(s2, 8, 'f', 2)
        .arg(time);
}

// All test dates lie in March 2024, so the day is enough; day 2 is the day after the default date
// of makeFile.
QDateTime at(int day, const QTime &time)
{
    return QDateTime(QDate(2024, 3, day), time);
}

class TrendReaderTest : public TrendTest
{
protected:
    // Writes the lines as a file whose modification time is the date given.
    QString makeFile(const QStringList &lines, const QDate &modified = QDate(2024, 3, 1))
    {
        // The counter gives each file of a test its own name, so none replaces an earlier one.
        const QString name = path(QStringLiteral("in%1.QDO").arg(++m_files));
        EXPECT_TRUE(writeBytes(name, crlf(lines)));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        // Rows hold a time of day but no date; the reader takes the date from the modification
        // time. It is set after the content because writing would change it again. EXPECT is used
        // because a function that returns a value cannot use ASSERT.
        EXPECT_TRUE(file.setFileTime(QDateTime(modified, QTime(18, 0)), QFileDevice::FileModificationTime));
        return name;
    }

    QString standardHead() const { return shortName(DriveModelCode); }

    // Check, drive check and load, as playback runs them.
    bool load(const QString &name)
    {
        int rows = 0;
        // A file that passes the check but holds no rows cannot be played back.
        if (!Oscil_CheckTrendFile(name, 0, rows) || rows < 1)
            return false;
        // The row count from the check has to be in place before the load. The drive check comes
        // in between because it may switch the model, and with it the signal tables the load
        // relies on; if it refuses, nothing is loaded.
        TrendFileRowCount = rows;
        return Oscil_CheckTrendFileDrive(true) && Oscil_LoadTrendFile(name);
    }

    // Copies the ring in the order ForEach visits it, which the tests expect to be the order of
    // the rows in the file.
    std::vector<TTrendCsvRecord> ring() const
    {
        std::vector<TTrendCsvRecord> out;
        TrendCsvRing.ForEach([&](const TTrendCsvRecord &r) { out.push_back(r); });
        return out;
    }

private:
    int m_files = 0;
};

// Takes a recording the whole way: the writer makes the file, the state is cleared, then check,
// drive check and load bring it back.
TEST_F(TrendReaderTest, WhatTheRecorderWroteComesBack)
{
    setSlot(1, QStringLiteral("OtpFrq"));
    setSlot(2, QStringLiteral("OtpCur"));
    // Slot 3 stays unused between two used ones, so a reader that closed the gap would put the
    // third signal in the wrong place.
    setSlot(4, QStringLiteral("DcBusVlt"));
    TrendPlotMin = {0, 0, V(-20), 0, V(0.5), 0, 0};
    TrendPlotMax = {0, V(60), V(41.7), 0, V(800), 0, 0};
    TrendOscaleUnit = {QString(), "Hz", "A", "", "V DC", "", ""};
    const QString name = path(QStringLiteral("trip.QDO"));
    ASSERT_TRUE(Oscil_CreateRecordingFile(name));
    // Columns are slots 1, 2 and 4. The last one includes 123456.78 and -10000.50, which are wider
    // than the eight columns and shift everything after them in their rows.
    const double series[][3] = {{0.5, 1.25, 540}, {12.34, -3.5, 123456.78}, {59.99, 41.7, -10000.5}};
    const QDateTime start = clock;
    for (int i = 0; i < 3; ++i) {
        // The rows are stamped 14:05:09.120, .370 and .620, so milliseconds must survive for the
        // times to match.
        clock = start.addMSecs(250 * i);
        Oscil_WriteTrendRecord({0, V(series[i][0]), V(series[i][1]), 0, V(series[i][2]), 0, 0}, false);
    }
    ASSERT_TRUE(Oscil_CloseRecordingFile());
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set after closing, because the last write would otherwise leave the real date, and the
        // rows would come back on that day instead of 1 March 2024.
        file.setFileTime(start, QFileDevice::FileModificationTime);
    }
    // Cleared so that whatever is found after the check can have come only from the file.
    TrendPlotMin = {};
    TrendPlotMax = {};
    TrendOscaleUnit = {};

    int rows = 0;
    ASSERT_TRUE(Oscil_CheckTrendFile(name, 0, rows)) << qPrintable(prompt.Texts().join(u'|'));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(TrendFileSignals[1], signalOf(QStringLiteral("OtpFrq")));
    EXPECT_EQ(TrendFileSignals[2], signalOf(QStringLiteral("OtpCur")));
    // An unused slot comes back as the signal named NotUsd, since the file writes that name for
    // it.
    EXPECT_EQ(TrendFileSignals[3], signalOf(QStringLiteral("NotUsd")));
    EXPECT_EQ(TrendFileSignals[4], signalOf(QStringLiteral("DcBusVlt")));
    EXPECT_EQ(TrendChannelMin, (TTrendSlotArray<Currency>{0, 0, V(-20), 0, V(0.5), 0, 0}));
    EXPECT_EQ(TrendChannelMax, (TTrendSlotArray<Currency>{0, V(60), V(41.7), 0, V(800), 0, 0}));
    EXPECT_EQ(TrendOscaleUnit, (TTrendSlotArray<QString>{QString(), "Hz", "A", "", "V DC", "", ""}));
    EXPECT_TRUE(TrendRowsHaveMs);

    // The check only returns the count; the caller has to store it before the load, as load() does
    // too.
    TrendFileRowCount = rows;
    ASSERT_TRUE(Oscil_CheckTrendFileDrive(true));
    ASSERT_TRUE(Oscil_LoadTrendFile(name));
    const auto records = ring();
    ASSERT_EQ(records.size(), 3u);
    // The record's values count from 0 while slots count from 1, so slot 4 is Values[3].
    for (int i = 0; i < 3; ++i) {
        // Two decimals in the file; values beyond the fixed width are whole too.
        EXPECT_EQ(records[i].Values[0], V(std::round(series[i][0] * 100) / 100)) << i;
        EXPECT_EQ(records[i].Values[1], V(series[i][1])) << i;
        EXPECT_EQ(records[i].Values[3], V(series[i][2])) << i;
        EXPECT_EQ(Oscil_QDateTime(records[i].Time), start.addMSecs(250 * i)) << i;
    }
    ASSERT_EQ(TrendChart.Count(), 3);
    double plotted = 0;
    // Chart series count from 0 within a bank, so + 3 is slot 4, and the second argument is the
    // row: row 1 holds 123456.78.
    ASSERT_TRUE(TrendChart.Value(TREND_BANK_VALUE + 3, 1, plotted));
    EXPECT_DOUBLE_EQ(plotted, 123456.78);
    ASSERT_TRUE(TrendChart.Value(TREND_BANK_PERCENT + 0, 2, plotted));
    EXPECT_DOUBLE_EQ(plotted, 99.9833); // 59.99 of 0..60, to four decimals
    // False means that there is no point to draw, which is different from a value of zero.
    EXPECT_FALSE(TrendChart.Value(TREND_BANK_VALUE + 2, 0, plotted)); // slot 3 has no signal
    EXPECT_EQ(Oscil_QDateTime(TrendLastRowTime), start.addMSecs(500));
    EXPECT_EQ(Oscil_QDateTime(TrendHomeXMin), start);
}

TEST_F(TrendReaderTest, MessagesOfTheCheck)
{
    const QString model = standardHead();
    const QString signalLine = QStringLiteral("S1=OtpFrq;S2=OtpCur;S3=NotUsd;S4=NotUsd;S5=NotUsd;S6=NotUsd;");
    const QStringList head = fileHead(model, QStringLiteral("1070"), signalLine);
    const int dataLine = static_cast<int>(head.size()) + 1; // line number of the first row
    struct Case
    {
        const char *what;
        QStringList lines;
        bool ok;
        QStringList messages;
    };
    QStringList missingDriveType = head;
    // Takes out the heading, the blank line, the model and the blank line after it. The check then
    // meets [FLASH NO.] without a model and reports that, and it still goes on to a second message
    // at the data heading.
    missingDriveType.erase(missingDriveType.begin() + 4, missingDriveType.begin() + 8);
    QStringList badMinimum = head;
    badMinimum[18] = QStringLiteral("V1=0.00;V2=0.00;V3=0.00;V4=0.00;V5=0.00;");
    QStringList badUnit = head;
    badUnit[26] = QStringLiteral("U1=Hz;X2=A;U3=;U4=;U5=;U6=;");
    QStringList badSignal = head;
    // Slots run from 1 to 6, so S7 names none of them.
    badSignal[14] = QStringLiteral("S7=OtpFrq;");
    QStringList badModel = head;
    badModel[6] = QStringLiteral("QD70-NOSUCH");
    QStringList longVersion = head;
    longVersion[10] = QStringLiteral("1234567");
    // The cases with 123456.78 (89 characters) and with a time without milliseconds (84) must
    // pass, so the length alone does not make a row bad. The replacement "  0.0x00" keeps the
    // eight columns of the field, so in that row only the letter is wrong.
    const Case cases[] = {
        {"a recorder's rows", head + QStringList{row(1, 2, "10:00:00:000"), row(3, 4, "10:00:00:100")}, true, {}},
        // A value beyond the fixed width, as the recorder wrote it: read by its separators.
        {"row too long from an old file",
         head + QStringList{row(1, 2, "10:00:00:000"), "S1=123456.78;S2=    2.00;S3=    0.00;S4=    0.00;S5=    0.00;"
                                                       "S6=    0.00;TM=10:00:00:100;"},
         true,
         {}},
        {"row of 84 characters", head + QStringList{row(1, 2, "10:00:00")}, true, {}},
        {"wrong slot in a row",
         head + QStringList{row(1, 2, "10:00:00:000").replace(QStringLiteral("S3="), QStringLiteral("S4="))}, false,
         {QStringLiteral("Error Trend Recorder data , line : %1!").arg(dataLine)}},
        {"value that is no number",
         head + QStringList{row(1, 2, "10:00:00:000").replace(QStringLiteral("    0.00;S4"), QStringLiteral("  0.0x00;S4"))},
         false,
         {QStringLiteral("Error Trend Recorder data , line : %1!").arg(dataLine)}},
        {"missing drive type", missingDriveType, false,
         {"QD70 TYPE Information must be set before parameter section!, file transfer aborted!",
          " Signal Information must be before osc. data!"}},
        {"no sections at all", {"[FILE INFO]", "", "nothing else"}, false, {"QD70 TYPE Information Missing!"}},
        {"unknown model", badModel, false, {"QD70 TYPE line Error, file transfer aborted!"}},
        {"version of seven digits", longVersion, false, {"FLASH NO. line Error, file transfer aborted!"}},
        {"five minima", badMinimum, false, {"Error Trend Recorder Minimum Scaling Value line : 19!"}},
        {"wrong unit field", badUnit, false, {"Error Trend Recorder Unit Value line : 27!"}},
        {"slot 7 in the signal line", badSignal, false, {"Error Trend Recorder signal data , line : 15!"}},
    };
    for (const Case &c : cases) {
        prompt.Clear();
        const QString name = makeFile(c.lines);
        int rows = 0;
        // The texts are compared as a whole list, so a good file must stay silent and a bad one
        // may not say more than listed.
        EXPECT_EQ(Oscil_CheckTrendFile(name, 0, rows), c.ok) << c.what;
        EXPECT_EQ(prompt.Texts(), c.messages) << c.what;
    }
}

TEST_F(TrendReaderTest, RowsWithMillisecondsContinueOnTheNextDayAfterMidnight)
{
    // A signal line that names only the first slot is enough; the others may be left out.
    const QString name = makeFile(fileHead(standardHead(), "1070", "S1=OtpFrq;")
                                      + QStringList{row(1, 0, "23:59:59:900"), row(2, 0, "00:00:00:100"),
                                                    row(3, 0, "00:00:01:000")});
    ASSERT_TRUE(load(name));
    const auto records = ring();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Oscil_QDateTime(records[0].Time), at(1, QTime(23, 59, 59, 900)));
    // The first row gets the date of the file, 1 March. The next time of day, 00:00:00.100, is
    // earlier than 23:59:59.900, which can only mean that midnight has passed, so this row and
    // those after it belong to 2 March.
    EXPECT_EQ(Oscil_QDateTime(records[1].Time), at(2, QTime(0, 0, 0, 100)));
    EXPECT_EQ(Oscil_QDateTime(records[2].Time), at(2, QTime(0, 0, 1)));
}

TEST_F(TrendReaderTest, RowsWithoutMillisecondsAreSpreadFromTheFirstRowsTime)
{
    const QString name = makeFile(fileHead(standardHead(), "1070", "S1=OtpFrq;")
                                  + QStringList{row(1, 0, "10:00:00"), row(2, 0, "10:00:07"), row(3, 0, "10:00:09")});
    ASSERT_TRUE(load(name));
    EXPECT_FALSE(TrendRowsHaveMs);
    ASSERT_EQ(TrendChart.Count(), 3);
    const TDateTime first = Oscil_DateTimeOf(at(1, QTime(10, 0)));
    // Without milliseconds, 10:00:07 and 10:00:09 are not used as positions. The chart starts at
    // the first row's time and moves on by a millionth of a day per row, while the ring gives all
    // three rows the first time. The tolerance of 1e-9 day is a thousandth of that step.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(TrendChart.Time(i), first + i * 0.000001, 1e-9) << i; // 0.0864 s apart on the chart
        EXPECT_EQ(Oscil_QDateTime(ring()[static_cast<std::size_t>(i)].Time), at(1, QTime(10, 0))) << i;
    }
}

TEST_F(TrendReaderTest, OlderFormsAreAccepted)
{
    // Slot 1 gives its signal as a number, the old form, and slot 2 by its save name; both may
    // stand in one line.
    QStringList lines = fileHead(standardHead(), "1070", "S1=2;S2=OtpCur;");
    lines[16] = QStringLiteral("[TREND RECORDER MIN VALUES]");
    // The values 9.99 are there to be ignored: if the reader took them, the range checks below
    // would fail.
    lines[18] = QStringLiteral("M1=9.99;M2=9.99;M3=9.99;M4=9.99;M5=9.99;M6=9.99;");
    // Headings are recognised whatever their case.
    lines[20] = QStringLiteral("[trend recorder max values]");
    lines[22] = QStringLiteral("A1=9.99;A2=9.99;A3=9.99;A4=9.99;A5=9.99;A6=9.99;");
    // The lines with a fixed index were changed first, because this insertion moves all later
    // ones. The section itself is an additional one that the reader has to pass over.
    lines.insert(4, QStringLiteral("[CONTROL MODE]"));
    lines.insert(5, QStringLiteral("V/F CONTROL"));
    // Each insertion at size() - 1 lands just before the data heading, so the second line follows
    // the first and both stand ahead of the rows.
    lines.insert(lines.size() - 1, QStringLiteral("[TREND RECORDER SCALE ACTIVE]"));
    lines.insert(lines.size() - 1, QStringLiteral("C1=1;C2=0;C3=0;C4=0;C5=0;C6=0;"));
    lines << row(1, 2, "12:00:00:000");
    const QString name = makeFile(lines);
    // Answers the question about the special scaling that the C1 to C6 line brings up.
    prompt.Queue({TPromptAnswer::Yes});
    int rows = 0;
    ASSERT_TRUE(Oscil_CheckTrendFile(name, 0, rows)) << qPrintable(prompt.Texts().join(u'|'));
    EXPECT_EQ(rows, 1);
    const int frequency = signalOf(QStringLiteral("OtpFrq"));
    const int current = signalOf(QStringLiteral("OtpCur"));
    EXPECT_EQ(TrendFileSignals[1], frequency); // old number 2
    // "VALUES" sections take the signals' own ranges and units.
    EXPECT_EQ(TrendChannelMax[1], Osc_GetMaximum(SignalList, frequency));
    EXPECT_EQ(TrendChannelMin[2], Osc_GetMinimum(SignalList, current));
    EXPECT_EQ(TrendChannelMax[2], Osc_GetMaximum(SignalList, current));
    // The unit line still says A for slot 2, but with the old sections the signal's own unit text
    // is what counts.
    QString unit;
    Osc_GetUnitText(SignalList, current, false, unit);
    EXPECT_EQ(TrendOscaleUnit[2], unit);
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral(
                                  "This trend file contains special scaling, would you like to activate the special "
                                  "scaling?")});
    // Element 0 is unused; only C1 is 1, so only slot 1 becomes active.
    EXPECT_EQ(TrendOscaleActive, (TTrendSlotArray<bool>{false, true, false, false, false, false, false}));
}

TEST_F(TrendReaderTest, TheFilesInformationReplacesTheProjectInformationWhole)
{
    // More old lines than the file brings, so that leftovers would show.
    for (int i = 0; i < 5; ++i)
        ProjectInfoLines[static_cast<std::size_t>(i)].LINE = QStringLiteral("old line %1").arg(i);
    QStringList lines = fileHead(standardHead(), "1070", "S1=OtpFrq;");
    // The section goes in after the file type line; the blank line already there separates it from
    // [DRIVE TYPE].
    lines.insert(3, QStringLiteral("[INFO]"));
    lines.insert(4, QStringLiteral("first of the file"));
    lines.insert(5, QStringLiteral("second of the file"));
    lines << row(1, 0, "12:00:00:000");
    ASSERT_TRUE(load(makeFile(lines)));
    EXPECT_EQ(ProjectInfoLines[0].LINE, QStringLiteral("first of the file"));
    EXPECT_EQ(ProjectInfoLines[1].LINE, QStringLiteral("second of the file"));
    for (std::size_t i = 2; i < ProjectInfoLines.size(); ++i)
        EXPECT_TRUE(ProjectInfoLines[i].LINE.isEmpty()) << i;

    // A file without an [INFO] section leaves the project's information alone.
    ASSERT_TRUE(load(makeFile(fileHead(standardHead(), "1070", "S1=OtpFrq;") + QStringList{row(1, 0, "12:00:00:000")})));
    EXPECT_EQ(ProjectInfoLines[1].LINE, QStringLiteral("second of the file"));
}

TEST_F(TrendReaderTest, AFileOfAnotherModelAsksToSaveUnsavedProjectChangesFirst)
{
    const std::int32_t otherCode = 1102;
    // If both codes led to the same model, the drive check would have nothing to switch and the
    // cases below would prove nothing.
    ASSERT_NE(Default_GetModelIndex(otherCode, 0), Default_GetModelIndex(DriveModelCode, 0));
    const QString name = makeFile(fileHead(shortName(otherCode), "1070", "S1=OtpFrq;")
                                  + QStringList{row(1, 0, "12:00:00:000")});
    const std::int32_t ownCode = DriveModelCode;
    int saves = 0;
    // Stands in for the project's Save As and counts its calls; returning false means that nothing
    // was saved.
    Oscil_ProjectSaver() = [&] {
        ++saves;
        return false; // the user cancelled Save As
    };
    struct Case
    {
        TPromptAnswer answer;
        bool adopted;
    };
    // Cancel and a failed save leave the drive model as it was, so the next case starts from the
    // same state. No really switches the model and therefore has to come last.
    for (const Case &c : {Case{TPromptAnswer::Cancel, false}, Case{TPromptAnswer::Yes, false},
                          Case{TPromptAnswer::No, true}}) {
        ValuesChanged = true;
        prompt.Clear();
        prompt.Queue({c.answer});
        int rows = 0;
        // The check itself accepts a file of another model; the question comes only with the drive
        // check.
        ASSERT_TRUE(Oscil_CheckTrendFile(name, 0, rows));
        EXPECT_EQ(Oscil_CheckTrendFileDrive(true), c.adopted);
        EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Save QD70 active parameter settings?")});
        EXPECT_EQ(DriveModelCode, c.adopted ? otherCode : ownCode);
        EXPECT_EQ(ValuesChanged, !c.adopted); // unsaved edits stay marked until they are given up
    }
    // Only Yes may call the saver; Cancel and No must not.
    EXPECT_EQ(saves, 1);
    // The file's signals are those of the new tables.
    EXPECT_EQ(TrendFileSignals[1], signalOf(QStringLiteral("OtpFrq")));
    // The saver refers to the local counter, so it must not stay installed once this test has
    // returned.
    Oscil_ProjectSaver() = nullptr;
}

TEST_F(TrendReaderTest, AtMostFiftyThousandRowsAreLoaded)
{
    QStringList lines = fileHead(standardHead(), "1070", "S1=OtpFrq;");
    const QString fixed = row(1, 0, "00:00:00:000");
    // Ten rows more than the limit, all with the same text.
    for (int i = 0; i < TREND_FILE_ROW_LIMIT + 10; ++i)
        lines << fixed;
    ASSERT_TRUE(load(makeFile(lines)));
    // load() took this number from the check, so the surplus rows are already left out there, and
    // the chart and the ring follow with the same count. Too many rows are not an error: the load
    // still succeeds.
    EXPECT_EQ(TrendFileRowCount, TREND_FILE_ROW_LIMIT);
    EXPECT_EQ(TrendChart.Count(), TREND_FILE_ROW_LIMIT);
    EXPECT_EQ(TrendCsvRing.Count(), TREND_FILE_ROW_LIMIT);
}

TEST_F(TrendReaderTest, ARowWhoseTimeIsNoTimeOfDayIsABadRow)
{
    // The check stops at the row, says so, and nothing is loaded.
    const QStringList head = fileHead(standardHead(), "1070", "S1=OtpFrq;");
    const int dataLine = static_cast<int>(head.size()) + 1;
    const struct
    {
        const char *what;
        QStringList rows;
        int badRow; // 0: the file is good
    } cases[] = {
        {"every field out of range", {row(1, 0, "99:99:99:999"), row(2, 0, "99:99:99:999")}, 1},
        {"hour 24", {row(1, 0, "10:00:00:000"), row(2, 0, "24:00:00:000")}, 2},
        {"minute 60 without milliseconds", {row(1, 0, "10:60:00")}, 1},
        {"a letter among the milliseconds", {row(1, 0, "10:00:00:00x")}, 1},
        // Only hh:mm:ss and hh:mm:ss:zzz are times, whatever the length.
        {"eleven characters", {row(1, 0, "99:99:99:99")}, 1},
        {"hours and minutes", {row(1, 0, "99:99")}, 1},
        {"a digit short", {row(1, 0, "10:00:00:000"), row(2, 0, "10:00:0")}, 2},
        // The separator is the recording machine's: any one character that is not a digit, the same throughout.
        {"a digit for a separator", {row(1, 0, "10:00000:000")}, 1},
        {"digits only", {row(1, 0, "100000000000")}, 1},
        {"a point before the milliseconds", {row(1, 0, "10:00:00.000")}, 1},
        {"a time of other length after a good one", {row(1, 0, "10:00:00:000"), row(2, 0, "10:00")}, 2},
        // A row whose time is not given takes the previous row's; the first row has none.
        {"first of rows with milliseconds without a time", {row(1, 0, ""), row(2, 0, "10:00:00:100")}, 1},
        {"a row without a time after a good one", {row(1, 0, "10:00:00:000"), row(2, 0, "")}, 0},
        {"the last moment of a day", {row(1, 0, "23:59:59:999"), row(2, 0, "00:00:00:000")}, 0},
        {"without milliseconds", {row(1, 0, "10:00:00"), row(2, 0, "10:00:01")}, 0},
        {"points and colons", {row(1, 0, "10.00.00.000"), row(2, 0, "10:00:00:100")}, 0},
        {"points without milliseconds", {row(1, 0, "10.00.00"), row(2, 0, "10.00.01")}, 0},
        {"dashes", {row(1, 0, "10-00-00-000")}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompt.Clear();
        const QString name = makeFile(head + c.rows);
        // A good file must put every one of its rows into the chart, also the row whose time is
        // empty.
        if (c.badRow == 0) {
            EXPECT_TRUE(load(name)) << qPrintable(prompt.Texts().join(u'|'));
            EXPECT_EQ(TrendChart.Count(), c.rows.size());
            continue;
        }
        EXPECT_FALSE(load(name));
        EXPECT_EQ(prompt.Texts(),
                  QStringList{QStringLiteral("Error Trend Recorder data , line : %1!").arg(dataLine + c.badRow - 1)});
        // The bad cases all stand before the first good one, so no earlier load can have left rows
        // in the chart. Keep that order when adding cases.
        EXPECT_EQ(TrendChart.Count(), 0);
    }
}

TEST_F(TrendReaderTest, ALineLongerThanAnyLineOfATrendFileIsRefusedWithItsLineError)
{
    const QStringList head = fileHead(standardHead(), "1070", "S1=OtpFrq;");
    // One character more than a line may have, so any line that contains this text is too long.
    const QString longText(TREND_FILE_MAX_LINE + 1, u'x');
    QStringList longUnit = head;
    // The field itself is well formed, so only its length can make the line fail.
    longUnit[26] = QStringLiteral("U1=") + longText + QStringLiteral(";U2=A;U3=;U4=;U5=;U6=;");
    QStringList longInfo = head;
    longInfo.insert(2, QStringLiteral("[INFO]"));
    longInfo.insert(3, longText);
    const struct
    {
        const char *what;
        QStringList lines;
        QString message;
    } cases[] = {
        {"a unit of a line's length", longUnit, QStringLiteral("Error Trend Recorder Unit Value line : 27!")},
        {"information", longInfo, QStringLiteral("Error Trend Recorder data , line : 4!")},
        {"a row", head + QStringList{row(1, 0, "10:00:00:000") + longText},
         QStringLiteral("Error Trend Recorder data , line : %1!").arg(head.size() + 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompt.Clear();
        int rows = 0;
        EXPECT_FALSE(Oscil_CheckTrendFile(makeFile(c.lines), 0, rows));
        EXPECT_EQ(prompt.Texts(), QStringList{c.message});
    }
    // A line of the longest length is read like any other.
    QStringList longest = head;
    longest.insert(2, QStringLiteral("[INFO]"));
    // Exactly the allowed length. The CR LF that crlf() adds does not count towards it.
    longest.insert(3, QString(TREND_FILE_MAX_LINE, u'x'));
    prompt.Clear();
    int rows = 0;
    EXPECT_TRUE(Oscil_CheckTrendFile(makeFile(longest + QStringList{row(1, 0, "10:00:00:000")}), 0, rows));
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join(u'|'));
}

TEST_F(TrendReaderTest, AFileFarBeyondAnyTrendFileIsRefusedBeforeItIsRead)
{
    // Starts from a file that would otherwise be accepted, so its size is the only reason to
    // refuse it.
    const QString name = makeFile(fileHead(standardHead(), "1070", "S1=OtpFrq;") + QStringList{row(1, 0, "10:00:00:000")});
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(TREND_FILE_MAX_BYTES + 1)); // sparse: nothing is written
    }
    int rows = 0;
    EXPECT_FALSE(Oscil_CheckTrendFile(name, 0, rows));
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_TRUE(prompt.Texts()[0].contains(QLatin1String("far larger than a trend recorder file can be")))
        << qPrintable(prompt.Texts()[0]);
    // The refused file must not leave a row count behind that a caller could take for data.
    EXPECT_EQ(rows, 0);
}

// ---- Under the system locale ----------------------------------------------------------------

// Run by TrendAcrossLocales under a set system locale: the rows' time
// separator is the locale's own, as the program takes it.
class TrendUnderLocale : public TrendReaderTest
{
protected:
    // The flag has to be set in the constructor, because the fixture's SetUp reads it and runs
    // after construction.
    TrendUnderLocale() { pinTimeSeparator = false; }

    static constexpr int Rows = 3;
    // The expected times are computed, not handed over, so the run that records and the run that
    // plays back agree on them.
    QDateTime rowTime(int i) const { return QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9, 120)).addMSecs(250 * i); }

    // Plays the file back and finds every row with its values and its time.
    void expectPlaysBack(const QString &name)
    {
        // The load has to succeed before the records are looked at, and it must do so without any
        // message.
        ASSERT_TRUE(load(name)) << qPrintable(prompt.Texts().join(u'|'));
        EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join(u'|'));
        const auto records = ring();
        ASSERT_EQ(records.size(), std::size_t{Rows});
        for (int i = 0; i < Rows; ++i) {
            // The rows hold 0, 10.5 and 21, so a lost or swapped row is noticed.
            EXPECT_EQ(records[static_cast<std::size_t>(i)].Values[0], V(10.5 * i)) << i;
            EXPECT_EQ(Oscil_QDateTime(records[static_cast<std::size_t>(i)].Time), rowTime(i)) << i;
        }
    }
};

TEST_F(TrendUnderLocale, RecordsWithTheLocalesTimeSeparatorAndPlaysBack)
{
    // Both come from the pairs that TrendAcrossLocales gives to RunUnderLocale. The file lies in
    // that test's folder, not in this fixture's, so it is still there for the run that plays it
    // back.
    const QString name = qd70test::HandedOver(QStringLiteral("FILE"));
    const QString separator = qd70test::HandedOver(QStringLiteral("SEPARATOR"));
    ASSERT_FALSE(name.isEmpty());
    setSlot(1, QStringLiteral("OtpFrq"));
    ASSERT_TRUE(Oscil_CreateRecordingFile(name));
    for (int i = 0; i < Rows; ++i) {
        clock = rowTime(i);
        Oscil_WriteTrendRecord({0, V(10.5 * i), 0, 0, 0, 0, 0}, false);
    }
    ASSERT_TRUE(Oscil_CloseRecordingFile());
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Both runs expect 1 March 2024, and the rows carry no date of their own.
        ASSERT_TRUE(file.setFileTime(rowTime(0), QFileDevice::FileModificationTime));
    }
    const QByteArray bytes = readBytes(name);
    const QByteArray time = QByteArray("TM=14") + separator.toLatin1() + "05" + separator.toLatin1() + "09"
                            + separator.toLatin1() + "120;";
    EXPECT_TRUE(bytes.contains(time)) << bytes.constData();
    // The date in the digits 0 to 9, nothing the file cannot hold.
    EXPECT_TRUE(bytes.contains("\r\nDATE       : " + qd70test::FileDateUnderSystemLocale(rowTime(0).date()).toLatin1()
                               + "\r\n"))
        << bytes.left(120).constData();
    EXPECT_FALSE(bytes.contains('?')) << bytes.constData();
    // Played back at once under the locale that recorded it; the second run covers the other
    // locale.
    expectPlaysBack(name);
}

// Recordings made where the time separator was taken as a word (the Japanese
// hour sign, written as "?") or a blank (th_TH) play back.
TEST_F(TrendUnderLocale, PlaysBackTheTimesOfEarlierRecordings)
{
    for (const char *separator : {"?", " "}) {
        SCOPED_TRACE(std::string("separated by \"") + separator + "\"");
        const QString sep = QString::fromLatin1(separator);
        // Uses the model and software number of the simulated drive, so the drive check finds
        // nothing to switch.
        QStringList lines =
            fileHead(standardHead(), QString::number(FlashFileNumber),
                     QStringLiteral("S1=OtpFrq;S2=NotUsd;S3=NotUsd;S4=NotUsd;S5=NotUsd;S6=NotUsd;"));
        // Writes the times as such a recording has them: with "?" the first row reads
        // 14?05?09?120, and the separator also stands before the milliseconds.
        for (int i = 0; i < Rows; ++i)
            lines << row(10.5 * i, 0, rowTime(i).time().toString(QStringLiteral("hh%1mm%1ss%1zzz").arg(sep)));
        // Both rounds use the same name; writeBytes truncates the file, so nothing of the first
        // stays.
        const QString name = path(QStringLiteral("earlier.QDO"));
        ASSERT_TRUE(writeBytes(name, crlf(lines)));
        {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(rowTime(0), QFileDevice::FileModificationTime));
        }
        expectPlaysBack(name);
    }
}

TEST_F(TrendUnderLocale, PlaysBack)
{
    // Does not record anything itself; the file was made by an earlier run, usually under a
    // different locale.
    expectPlaysBack(qd70test::HandedOver(QStringLiteral("FILE")));
}

// A recording plays back on the machine that made it and on one whose
// locale separates the time otherwise.
TEST(TrendAcrossLocales, ARecordingPlaysBackUnderItsOwnLocaleAndUnderAnother)
{
    // Lives in the calling test, so that a recording outlasts the run that made it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *recorded;
        const char *separator; // the locale's time separator
        const char *played;
    } cases[] = {
        {"fi_FI.UTF-8", ".", "en_US.UTF-8"},
        {"da_DK.UTF-8", ".", "C"},
        {"en_US.UTF-8", ":", "fi_FI.UTF-8"},
        {"de_DE.UTF-8", ":", "da_DK.UTF-8"},
        // A word or a blank between hour and minute: the time is written with ":".
        {"ja_JP.UTF-8", ":", "en_US.UTF-8"},
        {"th_TH.UTF-8", ":", "fi_FI.UTF-8"},
        // The date written in digits of the locale's own.
        {"ar_EG.UTF-8", ":", "C"},
        {"fa_IR.UTF-8", ":", "ja_JP.UTF-8"},
    };
    // Each pair runs twice: once to record and play back under the first locale, once to play the
    // same file back under the second. The pairs cover a point and a colon in both directions.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("recorded under %1, played back under %2").arg(c.recorded, c.played).toStdString());
        // Each recording locale occurs once in the table, so its name is enough to keep the files
        // apart.
        const QString name = dir.filePath(QStringLiteral("%1.QDO").arg(c.recorded));
        const qd70test::LocaleRun recorded = qd70test::RunUnderLocale(
            c.recorded, QStringLiteral("TrendUnderLocale.RecordsWithTheLocalesTimeSeparatorAndPlaysBack"),
            {{QStringLiteral("FILE"), name}, {QStringLiteral("SEPARATOR"), c.separator}});
        EXPECT_TRUE(recorded.Ok) << qPrintable(recorded.Output);
        // Without a recording the second run could only fail as well, so it is skipped and the
        // next pair is tried.
        if (!recorded.Ok)
            continue;
        const qd70test::LocaleRun played = qd70test::RunUnderLocale(
            c.played, QStringLiteral("TrendUnderLocale.PlaysBack"), {{QStringLiteral("FILE"), name}});
        EXPECT_TRUE(played.Ok) << qPrintable(played.Output);
    }
    // What was recorded with the word or blank plays back where it was made.
    for (const char *locale : {"ja_JP.UTF-8", "th_TH.UTF-8"}) {
        // Nothing is handed over, because that test writes its own files in its own folder.
        const qd70test::LocaleRun played = qd70test::RunUnderLocale(
            QString::fromLatin1(locale), QStringLiteral("TrendUnderLocale.PlaysBackTheTimesOfEarlierRecordings"));
        EXPECT_TRUE(played.Ok) << locale << "\n" << qPrintable(played.Output);
    }
}

// The separator a locale's time format gives the recordings.
TEST(TrendTimeSeparator, IsOnePlainPunctuationCharacterOrElseTheColon)
{
    // The separator is what stands between hour and minute, and only a single plain punctuation
    // mark is taken, as in "H.mm.ss" or "hh-mm-ss". A blank, a quoted or native word, two
    // characters (".-"), a character beyond ASCII such as U+066B and a format without an hour all
    // give the colon.
    const struct
    {
        const char *format;
        char separator;
    } cases[] = {
        {"HH:mm:ss", ':'},   {"H.mm.ss", '.'},    {"h:mm:ss AP", ':'}, {"H\u6642mm\u5206ss\u79D2 t", ':'},
        {"H mm ss", ':'},    {"HH 'h' mm", ':'},  {"H.-mm", ':'},      {"mm:ss", ':'},
        {"H\u066Bmm", ':'}, {"hh-mm-ss", '-'},
    };
    // The formats contain characters beyond ASCII, so they are decoded as UTF-8; the separators
    // are ASCII and need no decoding.
    for (const auto &c : cases)
        EXPECT_EQ(Oscil_TimeSeparatorOf(QString::fromUtf8(c.format)), QChar(QLatin1Char(c.separator))) << c.format;
}

} // namespace
