// The event log file: created with its header when missing, loaded and
// written back unchanged in the encoding it was read in, and left alone when
// it could not be read.
#include "panels/eventlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(EventLog, ANewLogHoldsExactlyItsTwoHeaderLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QD70LOG.TXT");
    const QDate day(2024, 3, 9);
    TEventLog log;
    EXPECT_TRUE(log.Load(path, path, day));
    const QByteArray expected = "QD70 Event Log\r\nFile Date: "
        + QLocale::system().toString(day, QLocale::ShortFormat).toLocal8Bit() + "\r\n";
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(log.Lines(), TEventLog::HeaderLines(day));
}

TEST(EventLog, ALoadedLogIsWrittenBackByteForByteInItsEncoding)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        TEventLogEncoding encoding;
    } cases[] = {
        {"plain", QByteArray("QD70 Event Log\r\nFile Date: 1/2/2020\r\nfault OC\r\n"), TEventLogEncoding::System},
        {"8-bit not valid UTF-8", QByteArray("QD70 Event Log\r\nTemp 40 \xB0" "C, caf\xE9\r\n"),
         TEventLogEncoding::Latin1},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBFQD70 Event Log\r\nMotor \xC2\xB0" "C\r\n"),
         TEventLogEncoding::Utf8Bom},
        {"UTF-16 LE", QByteArray("\xFF\xFEQ\0D\0\r\0\n\0", 10), TEventLogEncoding::Utf16LE},
        {"UTF-16 BE", QByteArray("\xFE\xFF\0Q\0D\0\r\0\n", 10), TEventLogEncoding::Utf16BE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString readPath = dir.filePath("in/QD70LOG.TXT");
        const QString writePath = dir.filePath("QD70LOG.TXT");
        QDir(dir.path()).mkpath("in");
        writeAll(readPath, c.bytes);
        TEventLog log;
        ASSERT_TRUE(log.Load(readPath, writePath));
        EXPECT_EQ(log.Encoding, c.encoding);
        EXPECT_FALSE(QFile::exists(writePath)); // loading writes nothing
        ASSERT_TRUE(log.Save(writePath));
        EXPECT_EQ(readAll(writePath), c.bytes);
    }
}

TEST(EventLog, WhatTheLogCannotDecodeOrEndsOddlyIsWrittenBackByteForByte)
{
    // The lines are read as well as they can be; the file goes back as it was.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"line feeds alone, no ending last", QByteArray("one\ntwo"), {"one", "two"}},
        {"UTF-8 with mark and invalid bytes", QByteArray("\xEF\xBB\xBFok\r\nbad \xFF\xC0 end\r\n"),
         {"ok", QString::fromUtf8("bad \xEF\xBF\xBD\xEF\xBF\xBD end")}},
        {"UTF-16 LE of odd length", QByteArray("\xFF\xFEo\0k\0\r\0\n\0x", 11), {"ok", QString(QChar(0xFFFD))}},
        {"UTF-16 BE with a lone surrogate", QByteArray("\xFE\xFF\xD8\x00\0a\0\r\0\n", 10),
         {QString(QChar(0xD800)) + "a"}}, // read as it stands
        {"carriage returns alone", QByteArray("a\rb\r\n\r\n"), {"a\rb", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("QD70LOG.TXT");
        writeAll(path, c.bytes);
        TEventLog log;
        ASSERT_TRUE(log.Load(path, path));
        EXPECT_EQ(log.Lines(), c.lines);
        ASSERT_TRUE(log.Save(path));
        EXPECT_EQ(readAll(path), c.bytes);
    }
}

TEST(EventLog, AFileBeyondAnyLogOrWithALineBeyondAnyLogLineIsRefusedAndKept)
{
    // Refused before anything is decoded; the user's file is not written at close.
    QTemporaryDir dir;
    const QString path = dir.filePath("QD70LOG.TXT");
    const struct
    {
        const char *name;
        std::function<void()> make;
        const char *says;
    } cases[] = {
        {"far too large",
         [&] {
             writeAll(path, "QD70 Event Log\r\n");
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.resize(EventLogMaxBytes + 1)); // sparse: nothing is written
         },
         "far larger than an event log can be"},
        {"a line too long",
         [&] { writeAll(path, "QD70 Event Log\r\n" + QByteArray(EventLogMaxLine + 1, 'x') + "\r\nend\r\n"); },
         "longer than any line of an event log"},
        {"a line of megabytes, refused before the rest is read",
         [&] { writeAll(path, "QD70 Event Log\r\n" + QByteArray(3 * 1024 * 1024, 'x')); },
         "longer than any line of an event log"},
        {"a line too long in UTF-16",
         [&] {
             QByteArray bytes("\xFF\xFE");
             for (int i = 0; i <= EventLogMaxLine; ++i)
                 bytes += QByteArray("x\0", 2);
             writeAll(path, bytes);
         },
         "longer than any line of an event log"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const QFileInfo before(path);
        TEventLog log;
        EXPECT_FALSE(log.Load(path, path));
        EXPECT_TRUE(log.LoadFailed());
        EXPECT_TRUE(log.LoadError().contains(QLatin1String(c.says))) << qPrintable(log.LoadError());
        EXPECT_TRUE(log.Lines().isEmpty());
        EXPECT_FALSE(log.Save(path));
        const QFileInfo after(path);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
    }
    // One character less is a line like any other; characters are counted
    // in the log's encoding: a line of two-byte UTF-8 characters fits, the
    // same bytes in a log that is Latin-1 (an invalid byte elsewhere) do not.
    QByteArray twoByteLine;
    for (int i = 0; i < EventLogMaxLine; ++i)
        twoByteLine += "\xC3\xA9";
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool loads;
    } lengths[] = {
        {"longest line", QByteArray(EventLogMaxLine, 'x') + "\r\n", true},
        {"longest line, last without ending", "first\n" + QByteArray(EventLogMaxLine, 'x'), true},
        {"longest UTF-8 line", "first\r\n" + twoByteLine + "\r\nlast\r\n", true},
        {"the same bytes in Latin-1", "first\r\n" + twoByteLine + "\r\nlast \xFF\r\n", false},
    };
    for (const auto &c : lengths) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        TEventLog log;
        EXPECT_EQ(log.Load(path, path), c.loads) << qPrintable(log.LoadError());
        if (c.loads)
            EXPECT_EQ(log.Lines().size(), c.bytes.count('\n') + (c.bytes.endsWith('\n') ? 0 : 1));
        else
            EXPECT_TRUE(log.LoadError().startsWith("Line 2 of ")) << qPrintable(log.LoadError());
    }
}

TEST(EventLog, AFileThatCannotBeReadIsNotOverwritten)
{
    // A log that exists but cannot be read (here: a folder in its place)
    // leaves the log empty, and closing does not replace the user's file.
    QTemporaryDir dir;
    const QString unreadable = dir.filePath("in/QD70LOG.TXT");
    QDir(dir.path()).mkpath("in/QD70LOG.TXT");
    const QString path = dir.filePath("QD70LOG.TXT");
    writeAll(path, "keep me\r\n");
    TEventLog log;
    EXPECT_FALSE(log.Load(unreadable, path));
    EXPECT_TRUE(log.LoadFailed());
    EXPECT_TRUE(log.Lines().isEmpty());
    EXPECT_FALSE(log.Save(path));
    EXPECT_EQ(readAll(path), QByteArray("keep me\r\n"));
}

TEST(EventLog, TheProgramFolderCopyIsReadAndTheUserCopyWritten)
{
    // Nothing in the user's data folder yet: the path to read is beside the
    // program, the path to write is the user's own.
    QFile::remove(EventLog_WritePath());
    EXPECT_NE(EventLog_ReadPath(), EventLog_WritePath());
    EXPECT_TRUE(EventLog_WritePath().endsWith("/QD70LOG.TXT"));
    TEventLog log;
    ASSERT_TRUE(log.Load(EventLog_ReadPath(), EventLog_WritePath()));
    EXPECT_TRUE(QFile::exists(EventLog_WritePath()));
    EXPECT_EQ(EventLog_ReadPath(), EventLog_WritePath());
    QFile::remove(EventLog_WritePath());
}

} // namespace
