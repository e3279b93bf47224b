// The monitor set-up file: what the writer puts in it byte for byte, what
// the reader takes from it and the messages of a faulty file.
#include "panels/monitorfile.h"

#include "model/appstate.h"
#include "model/modellookup.h"
#include "model/oscaccess.h"
#include "model/sharedfile.h"
#include "support/fullfolder.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"
#include "support/systemlocale.h"
#include "support/qstringprint.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using qd70test::ScriptedPrompt;

// Finds the expected number from the save id, so the tests keep holding when the signals change
// places in the list.
int signalOfSaveId(const char *saveId)
{
    return Monitor_SignalOfSaveId(QString::fromLatin1(saveId));
}

// Linear search from 1, as entry 0 stands for no signal. Empty slots are skipped before their
// title is read. The first match wins, and -1 means no signal has the title, so callers check the
// result before using it as an index.
int signalOfTitle(const char *title)
{
    for (int n = 1; n <= SignalCount; ++n)
        if (SignalList[std::size_t(n)] && SignalList[std::size_t(n)]->Title == QLatin1String(title))
            return n;
    return -1;
}

// Each test gets a new fixture, and with it an empty temporary folder that is deleted afterwards.
// The loader's results are not in the fixture: they are globals such as LoadedSignal and
// LoadedKind, which the tests read straight after a load.
class MonitorFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The model must exist before its short name is fetched below. A failed ASSERT here keeps
        // the test body from running, though TearDown still runs.
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        // Must agree with the 1070 that validFile() and the expected output spell out. Setting it
        // for each test also undoes the changes of the test that walks through all versions.
        FlashFileNumber = 1070; // what the model selection sets
        Default_GetModelShortName(DriveModelCode, model);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { qd70test::DisposeSimulatedDriveModel(); }

    QString path(const QString &name) const { return dir.filePath(name); }
    // WriteOnly truncates, so a test can use one name for case after case. The file is closed when
    // the function returns, so the loader finds all bytes on disk. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    // A valid file around the given signals and meters lines.
    QByteArray validFile(const QByteArray &signalsLine, const QByteArray &metersLine = "M1= 0;M2= 3;M3= 1;M4= 4;")
    {
        return "[FILE INFO]\r\n\r\n[DRIVE TYPE]\r\n\r\n" + model.toLatin1() + "\r\n\r\n[FLASH NO.]\r\n\r\n1070\r\n\r\n"
               "[MONITOR SIGNALS QD70]\r\n\r\n" + signalsLine + "\r\n\r\n[METER TYPE SETUP]\r\n\r\n" + metersLine
               + "\r\n";
    }
    // Four meters, counted from 1; element 0 of each array is only a filler. Each call returns a
    // new copy, so a test can change one field without touching the others.
    TMonitorSetupSnapshot snapshot()
    {
        TMonitorSetupSnapshot s;
        s.DateText = QStringLiteral("05/03/2024");
        s.SignalText = {QString(), QStringLiteral("Output Frequency"), QStringLiteral("Output Current"),
                        QStringLiteral("NOT USED"), QStringLiteral("Analog AVI")};
        s.NodeText = {QString(), QStringLiteral("No Network"), QStringLiteral("No Network"),
                      QStringLiteral("No Network"), QStringLiteral("No Network")};
        // The plain 1 is the NOT USED signal, which is saved as NotUsd.
        s.Signal = {0, signalOfSaveId("OtpFrq"), signalOfSaveId("OtpCur"), 1, signalOfSaveId("AnaAin1")};
        // The -1 of meter 3 checks that a negative index is written as well: it fills the two
        // places of the number, "N3=-1", where a 0 becomes "N1= 0".
        s.NodeIndex = {0, 0, 0, -1, 0};
        s.Kind = {0, 0, 3, 1, 4};
        return s;
    }

    QTemporaryDir dir;
    QString model; // the short name of the model of the drive tables
};

TEST_F(MonitorFile, WriterOutputByteForByte)
{
    ASSERT_EQ(FlashFileNumber, 1070);
    TMonitorSetupSnapshot s = snapshot();
    // SignalText[4] stays "Analog AVI", so the expected file shows that text in its information
    // lines but NotUsd in S4: the two parts come from separate fields.
    s.Signal[4] = 9999; // not a valid item: the placeholder's id is written
    ASSERT_TRUE(Monitor_SaveSetupFile(path("setup.QDM"), s));
    QFile file(path("setup.QDM"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The model name is spelled out rather than taken from the fixture, so this test also depends
    // on which drive the simulated model builds.
    const QByteArray expected = "[FILE INFO]\r\n"
                                "\r\n"
                                "FILE TYPE  : KOVA QD70 FILE 1.9.0.2\r\n"
                                "DATE       : 05/03/2024\r\n"
                                "\r\n"
                                "Signal 1 : Output Frequency\r\n"
                                "Signal 2 : Output Current\r\n"
                                "Signal 3 : NOT USED\r\n"
                                "Signal 4 : Analog AVI\r\n"
                                "\r\n"
                                "Node 1 : No Network\r\n"
                                "Node 2 : No Network\r\n"
                                "Node 3 : No Network\r\n"
                                "Node 4 : No Network\r\n"
                                "\r\n"
                                "[DRIVE TYPE]\r\n"
                                "\r\n"
                                "QD70-6K7\r\n"
                                "\r\n"
                                "[FLASH NO.]\r\n"
                                "\r\n"
                                "1070\r\n"
                                "\r\n"
                                "[MONITOR SIGNALS QD70]\r\n"
                                "\r\n"
                                "S1=OtpFrq;S2=OtpCur;S3=NotUsd;S4=NotUsd;\r\n"
                                "\r\n"
                                "[MONITOR NETWORK NODES]\r\n"
                                "\r\n"
                                "N1= 0;N2= 0;N3=-1;N4= 0;\r\n"
                                "\r\n"
                                "[METER TYPE SETUP]\r\n"
                                "\r\n"
                                "M1= 0;M2= 3;M3= 1;M4= 4;\r\n";
    // Comparing lists of lines makes a failure point at the line that differs. Splitting keeps the
    // empty piece after the last line end, so a missing final "\r\n" is still noticed.
    EXPECT_EQ(QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n")),
              QString::fromLatin1(expected).split(QStringLiteral("\r\n")));
    // The text file object is a shared global, so the writer has to leave it closed for whoever
    // uses it next.
    EXPECT_FALSE(SharedTextFile.IsOpen());
}

TEST_F(MonitorFile, WrittenFileReadsBackWithSignalsAndKinds)
{
    // Collects the messages shown while it exists. The check for no records at the end covers both
    // the save and the load.
    ScriptedPrompt prompt;
    const TMonitorSetupSnapshot s = snapshot();
    ASSERT_TRUE(Monitor_SaveSetupFile(path("round.QDM"), s));
    ASSERT_TRUE(Monitor_LoadSetupFile(path("round.QDM"), 0));
    EXPECT_TRUE(MonitorSignalsSeen);
    EXPECT_TRUE(MeterTypesSeen);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(LoadedSignal[std::size_t(n)], s.Signal[std::size_t(n)]) << n;
        // The snapshot holds plain kinds but the loader stores them scaled: kind 3 of meter 2
        // comes back as 3 * CURRENCY_ONE.
        EXPECT_EQ(LoadedKind[std::size_t(n)], s.Kind[std::size_t(n)] * CURRENCY_ONE) << n;
    }
    // These two come from the [FLASH NO.] and [DRIVE TYPE] sections, not from the signals or
    // meters.
    EXPECT_EQ(FileSoftwareVersion, 1070);
    EXPECT_EQ(FileModelCode, DriveModelCode);
    EXPECT_TRUE(prompt.Records.isEmpty());
}

// Whatever signal a meter can be set to, in any software version and control
// mode (advanced signals shown), the file written names it so that the reader
// finds it again: every meter as it was. A signal without a save name (none
// is offered) is written as the placeholder, so that the file still loads,
// with the other meters as they were.
TEST_F(MonitorFile, EverySignalAMeterCanShowReadsBack)
{
    ScriptedPrompt prompt;
    // A guard rather than code at the end, because a failing ASSERT leaves the test early and
    // these globals would carry over into later tests.
    const auto restore = qScopeGuard([] { AdvancedMode = false; ControlMode = 0; });
    AdvancedMode = true;
    QStringList lost;
    // Saves the signals on the four meters and reads them back.
    const auto roundTrip = [&](const std::array<std::int32_t, 4> &meters, const std::array<std::int32_t, 4> &expected) {
        TMonitorSetupSnapshot s = snapshot();
        // Meters start at element 1, so the four values go in one place further on: meters[0] is
        // meter 1.
        std::copy(meters.begin(), meters.end(), s.Signal.begin() + 1);
        // Clears what the last round left behind; otherwise a load that stored nothing could pass
        // with old values.
        LoadedSignal.fill(0);
        // A failing ASSERT leaves only this lambda. The loops go on with the next group, but the
        // test counts as failed.
        ASSERT_TRUE(Monitor_SaveSetupFile(path("every.QDM"), s));
        // The result is kept instead of asserted, so a refused file puts all its signals on the
        // list of lost ones and the run goes on.
        const bool read = Monitor_LoadSetupFile(path("every.QDM"), 0);
        for (std::size_t k = 0; k < 4; ++k)
            if (!read || LoadedSignal[k + 1] != expected[k])
                lost << QStringLiteral("%1 mode %2: %3").arg(FlashFileNumber).arg(ControlMode)
                            .arg(SignalList[std::size_t(meters[k])]->Title);
    };
    for (int version = 0; version < FlashCount; ++version) {
        // Index, flash number and drive tables are changed together, before the offered signals
        // are asked for, so that all of them belong to the same version.
        SoftwareVersionIndex = version;
        FlashFileNumber = SoftwareVersionTable[std::size_t(version)]->FlashNum;
        DriveSize_BuildDriveTables(1);
        // The global itself is the loop counter, so the selection below and the texts in lost both
        // see the current mode.
        for (ControlMode = 0; ControlMode < 4; ++ControlMode) {
            const std::vector<int> offered = VarDrive_SignalSelection(false);
            // With an empty list the loop below would not run at all and the mode would pass
            // without a check.
            ASSERT_FALSE(offered.empty());
            for (std::size_t first = 0; first < offered.size(); first += 4) {
                std::array<std::int32_t, 4> meters{};
                // The last group is filled up by repeating the last signal. With 10 offered, the
                // group starting at 8 takes the indexes 8, 9, 9 and 9.
                for (std::size_t k = 0; k < 4; ++k)
                    meters[k] = offered[std::min(first + k, offered.size() - 1)];
                roundTrip(meters, meters);
            }
        }
    }
    // Gives the full count but at most 20 names, to keep the message readable.
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << ": " << qPrintable(lost.mid(0, 20).join(" | "));

    lost.clear();
    const int nameless = signalOfTitle("Drive Model");
    // Must come before the next line: a -1 turned into size_t would be an index far outside the
    // list.
    ASSERT_GT(nameless, 0);
    ASSERT_TRUE(SignalList[std::size_t(nameless)]->SaveId.isEmpty());
    const std::int32_t frequency = signalOfSaveId("OtpFrq"), current = signalOfSaveId("OtpCur");
    // Only the second meter is expected to change, to 1 (NOT USED). The frequency on meters 1 and
    // 4 also shows that a signal may be used twice.
    roundTrip({frequency, nameless, current, frequency}, {frequency, 1, current, frequency});
    EXPECT_TRUE(lost.isEmpty()) << qPrintable(lost.join(" | "));
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().mid(0, 5).join(" | "));
}

TEST_F(MonitorFile, SignalEntriesByIdOldNumberAndInAnyOrder)
{
    ScriptedPrompt prompt;
    // Meter 3 before meter 1, lower-case ids, an old list number (2: output
    // frequency), no entry for meter 2.
    const QString file = write("order.QDM", validFile("s3=otpcur; S1=2 ;S4=AnaAin1;"));
    ASSERT_TRUE(Monitor_LoadSetupFile(file, 0)) << prompt.Texts().join('|').toStdString();
    EXPECT_EQ(LoadedSignal[1], signalOfSaveId("OtpFrq"));
    // A meter without an entry reads as -1, which differs from 1, the NOT USED signal a file can
    // name.
    EXPECT_EQ(LoadedSignal[2], -1);
    EXPECT_EQ(LoadedSignal[3], signalOfSaveId("OtpCur"));
    EXPECT_EQ(LoadedSignal[4], signalOfSaveId("AnaAin1"));

    // Without the final ";" the last entry is lost.
    ASSERT_TRUE(Monitor_LoadSetupFile(write("tail.QDM", validFile("S1=OtpFrq;S2=OtpCur")), 0));
    EXPECT_EQ(LoadedSignal[1], signalOfSaveId("OtpFrq"));
    EXPECT_EQ(LoadedSignal[2], -1);
}

TEST_F(MonitorFile, FaultyLinesAndTheirMessages)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        // A list, since one load can show several messages; their order counts.
        std::vector<const char *> messages;
    };
    // The smallest start that satisfies the type and flash checks, so a case built on it fails
    // only for what it adds or leaves out.
    const QByteArray header = "[DRIVE TYPE]\r\n" + model.toLatin1() + "\r\n[FLASH NO.]\r\n1070\r\n";
    const Case cases[] = {
        {"entry without value", validFile("S1=12;S2=NotUsd;S3=;S4=AB;"), {"Error in line : 13 !"}},
        {"meter 5", validFile("S1=OtpFrq;S5=OtpCur;"), {"Error in line : 13 !"}},
        {"not an S entry", validFile("X1=OtpFrq;"), {"Error in line : 13 !"}},
        {"meter line with M5", validFile("S1=OtpFrq;", "M1= 0;M2= 3;M3= 1;M5= 4;"), {"Error in line : 17 !"}},
        {"type unknown", "[DRIVE TYPE]\r\nQD70-NONE\r\n", {"QD70 TYPE line Error, file transfer aborted !"}},
        {"flash too long", header + "[FLASH NO.]\r\n1234567\r\n", {"FLASH NO. line Error, file transfer aborted !"}},
        {"signals before flash and type",
         "[MONITOR SIGNALS QD70]\r\nS1=OtpFrq;\r\n",
         {"Flash number Information must be set before parameter section !, file transfer aborted !",
          "QD70 TYPE Information must be set before parameter section !, file transfer aborted !"}},
        {"signals before flash", "[DRIVE TYPE]\r\n" + model.toLatin1() + "\r\n[MONITOR SIGNALS QD70]\r\nS1=OtpFrq;\r\n",
         {"Flash number Information must be set before parameter section !, file transfer aborted !"}},
        {"no type", "[FLASH NO.]\r\n1070\r\n", {"QD70 TYPE INFORMATION MISSING !"}},
        {"no flash", "[DRIVE TYPE]\r\n" + model.toLatin1() + "\r\n", {" FLASH NUMBER MISSING !"}},
        {"no signals", header, {" SIGNAL INFORMATION MISSING !"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so that the texts compared below come from this load alone.
        ScriptedPrompt prompt;
        EXPECT_FALSE(Monitor_LoadSetupFile(write("bad.QDM", c.file), 0));
        QStringList expected;
        for (const char *m : c.messages)
            expected << QString::fromLatin1(m);
        // The whole list is compared, so an extra message fails the case just as a missing one
        // does.
        EXPECT_EQ(prompt.Texts(), expected);
        // A refused load must close the shared file too, not only a successful one.
        EXPECT_FALSE(SharedTextFile.IsOpen());
    }
}

TEST_F(MonitorFile, CancelAtALineErrorAbortsAndAnErrorOnTheLastLineIsNotApplied)
{
    ScriptedPrompt prompt;
    // Answers the first message, the line error for the S1 entry without a value.
    prompt.Queue({TPromptAnswer::Cancel});
    EXPECT_FALSE(Monitor_LoadSetupFile(write("cancel.QDM", validFile("S1=;")), 0));
    EXPECT_TRUE(FileLoadAborted);

    // Everything valid, then a bad type line last: the user was told the
    // transfer was aborted, so nothing may be applied.
    prompt.Clear();
    // All required sections have been read by the time the second type section fails, so success
    // must not be decided on their presence alone.
    const QString file = write("lastline.QDM", validFile("S1=OtpFrq;") + "[DRIVE TYPE]\r\nQD70-NONE\r\n");
    EXPECT_FALSE(Monitor_LoadSetupFile(file, 0));
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("QD70 TYPE line Error, file transfer aborted !")});
}

TEST_F(MonitorFile, MeterLinesShorterThan24AreIgnoredAndMinusOneLeavesAMeterAlone)
{
    ScriptedPrompt prompt;
    // Four entries of six characters make 24; dropping the last ";" leaves 23. The load still
    // succeeds, so a file does not need meter kinds.
    ASSERT_TRUE(Monitor_LoadSetupFile(write("short.QDM", validFile("S1=OtpFrq;", "M1= 0;M2= 3;M3= 1;M4= 4")), 0));
    EXPECT_FALSE(MeterTypesSeen) << "23 characters: no kinds";
    // The -1 takes both places of the number, so this line has the full 24 characters.
    ASSERT_TRUE(Monitor_LoadSetupFile(write("odd.QDM", validFile("S1=OtpFrq;", "M1= 4;M2=-1;M3= 0;M4= 2;")), 0));
    EXPECT_TRUE(MeterTypesSeen);
    EXPECT_EQ(LoadedKind[1], 4 * CURRENCY_ONE);
    EXPECT_EQ(LoadedKind[2], -1 * CURRENCY_ONE) << "the meter is left as it is";
    EXPECT_EQ(LoadedKind[3], 0);
    EXPECT_EQ(LoadedKind[4], 2 * CURRENCY_ONE);
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(MonitorFile, AnUnknownOrCorruptSignalOrAKindThatIsNoMeterKindIsALineError)
{
    // The file is refused at the line; nothing of it is taken.
    const struct
    {
        const char *name;
        // A byte array because one case has a NUL inside the line: it is built with an explicit
        // length, where a plain C string would end at the NUL.
        QByteArray signalsLine;
        QByteArray metersLine;
        // 13 for a faulty signals line, 17 for a faulty meters line, as validFile() lays them out.
        // Together with the tests above, the cases mark the limits of a kind: 0 to 4 and -1 are
        // taken, 5 and -2 are not.
        int line;
    } cases[] = {
        {"unknown id", "S1=OtpFrq;S2=Unknown;", "M1= 0;M2= 3;M3= 1;M4= 4;", 13},
        {"NUL inside an id", QByteArray("S1=Otp\0Frq;", 12), "M1= 0;M2= 3;M3= 1;M4= 4;", 13},
        {"old number no signal has", "S1=99;", "M1= 0;M2= 3;M3= 1;M4= 4;", 13},
        {"kind 99", "S1=OtpFrq;", "M1=99;M2= 3;M3= 1;M4= 4;", 17},
        {"kind 5", "S1=OtpFrq;", "M1= 0;M2= 3;M3= 1;M4= 5;", 17},
        {"kind -2", "S1=OtpFrq;", "M1= 0;M2=-2;M3= 1;M4= 4;", 17},
        {"kind that is no number", "S1=OtpFrq;", "M1= 0;M2= 3;M3=xx;M4= 4;", 17},
        {"kind left blank", "S1=OtpFrq;", "M1= 0;M2=  ;M3= 1;M4= 4;", 17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        LoadedKind.fill(7);
        EXPECT_FALSE(Monitor_LoadSetupFile(write("bad.QDM", validFile(c.signalsLine, c.metersLine)), 0));
        EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Error in line : %1 !").arg(c.line)});
        EXPECT_FALSE(SharedTextFile.IsOpen());
    }
}

TEST_F(MonitorFile, ALineLongerThanAnyLineOfASetUpFileIsALineErrorAndAHugeFileIsRefused)
{
    {
        ScriptedPrompt prompt;
        const QByteArray name(MONITOR_FILE_MAX_LINE, 'A');
        EXPECT_FALSE(Monitor_LoadSetupFile(write("long.QDM", validFile("S1=OtpFrq;S2=" + name + ";")), 0));
        EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Error in line : 13 !")});
    }
    {
        // Information lines are not looked at, but they are lines of the file all the same.
        ScriptedPrompt prompt;
        const QByteArray info(MONITOR_FILE_MAX_LINE + 1, ' ');
        EXPECT_FALSE(Monitor_LoadSetupFile(write("info.QDM", "[INFO]\r\n" + info + "\r\n" + validFile("S1=OtpFrq;")), 0));
        EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Error in line : 2 !")});
    }
    {
        // A valid file followed by more blank lines than any set-up file has.
        ScriptedPrompt prompt;
        QByteArray blank;
        // Each pass adds two bytes and there is one pass more than half the limit, so the blank
        // lines alone exceed it, whether the limit is odd or even. With a limit of 10, 6 passes
        // give 12 bytes.
        for (qint64 i = 0; i <= MONITOR_FILE_MAX_BYTES / 2; ++i)
            blank += "\r\n";
        const QString name = write("blank.QDM", validFile("S1=OtpFrq;") + blank);
        EXPECT_FALSE(Monitor_LoadSetupFile(name, 0));
        // ASSERT, because the next check reads element 0.
        ASSERT_EQ(prompt.Texts().size(), 1);
        EXPECT_TRUE(prompt.Texts()[0].contains(QLatin1String("far larger than a monitor set-up file can be")))
            << qPrintable(prompt.Texts()[0]);
    }
}

TEST_F(MonitorFile, MissingOrUnwritableFileSaysFileError)
{
    ScriptedPrompt prompt;
    EXPECT_FALSE(Monitor_LoadSetupFile(path("missing.QDM"), 0));
    // The parent folder does not exist and the writer does not create it, hence the ENOENT text in
    // the message.
    EXPECT_FALSE(Monitor_SaveSetupFile(path("no/such/folder/x.QDM"), snapshot()));
    // Loading gives just the short text, while saving adds the file, the cause and what became of
    // the file on disk. The cause comes from SystemErrorText() instead of being spelled out here.
    EXPECT_EQ(prompt.Texts(), (QStringList{QStringLiteral("FILE ERROR!"),
                                           QStringLiteral("FILE ERROR!\r\rThe file %1 could not be written: %2."
                                                          "\rNo file was written.")
                                               .arg(path("no/such/folder/x.QDM"), qd70test::SystemErrorText(ENOENT))}));
}

TEST_F(MonitorFile, SaveOnAFullDiskNamesTheCauseAndKeepsTheEarlierFile)
{
    qd70test::FullFolder full(4096); // one page, taken by the earlier file
    ASSERT_TRUE(full.ok()) << qPrintable(full.error());
    const QString name = full.filePath(QStringLiteral("setup.QDM"));
    {
        // The inner block closes the file before the save starts, so its bytes are written and its
        // page is taken.
        QFile earlier(name);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier set-up");
    }
    ScriptedPrompt prompt;
    EXPECT_FALSE(Monitor_SaveSetupFile(name, snapshot()));
    // The last sentence differs from the one for a missing folder, since here there was an earlier
    // file to keep.
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("FILE ERROR!\r\rThe file %1 could not be written: %2."
                                                         "\rThe previous file was kept.")
                                              .arg(name, qd70test::SystemErrorText(ENOSPC))});
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    QFile earlier(name);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    // The old content must be whole: a writer that emptied the target before it ran out of space
    // would fail here.
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier set-up"));
    // Hidden files are listed too, so a partly written temporary file left in the folder would be
    // noticed.
    EXPECT_EQ(QDir(full.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("setup.QDM")});
}

} // namespace
