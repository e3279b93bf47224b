#include "platform/linereader.h"

#include "platform/atomicfile.h"
#include "platform/ownfolder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

struct Read
{
    TLineReader::TResult Result;
    QByteArray Line;
    bool operator==(const Read &) const = default;
};

void PrintTo(const Read &read, std::ostream *os)
{
    *os << static_cast<int>(read.Result) << ":\"" << read.Line.toStdString() << '"';
}

std::vector<Read> readAll(QByteArray bytes, qsizetype maxLength, TLineReader::TEnds ends)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TLineReader reader(buffer, maxLength, ends);
    std::vector<Read> reads;
    for (;;) {
        Read read{TLineReader::TResult::End, {}};
        read.Result = reader.Next(read.Line);
        if (read.Result == TLineReader::TResult::End)
            break;
        reads.push_back(read);
    }
    return reads;
}

constexpr auto L = TLineReader::TResult::Line;
constexpr auto T = TLineReader::TResult::TooLong;

TEST(LineReader, LineEndsOfEitherKind)
{
    using E = TLineReader::TEnds;
    EXPECT_EQ(readAll("a\r\nb\nc\rd", 0, E::Any), (std::vector<Read>{{L, "a"}, {L, "b"}, {L, "c"}, {L, "d"}}));
    EXPECT_EQ(readAll("a\r\nb\nc\rd\r", 0, E::Lf), (std::vector<Read>{{L, "a"}, {L, "b"}, {L, "c\rd"}}));
    EXPECT_EQ(readAll("\r\n\r\n", 0, E::Any), (std::vector<Read>{{L, ""}, {L, ""}}));
    EXPECT_TRUE(readAll("", 0, E::Any).empty());
}

TEST(LineReader, LinesBeyondTheBoundAreSkippedWholeAndReadingGoesOn)
{
    using E = TLineReader::TEnds;
    // Bound 3: "abc" is taken, "abcd" is not; a CR before LF does not count in Lf mode.
    EXPECT_EQ(readAll("abc\r\nabcd\r\nxy", 3, E::Any), (std::vector<Read>{{L, "abc"}, {T, ""}, {L, "xy"}}));
    EXPECT_EQ(readAll("abc\r\nabcd\nxy\nabcde", 3, E::Lf), (std::vector<Read>{{L, "abc"}, {T, ""}, {L, "xy"}, {T, ""}}));
    // A line longer than a whole read block, with its CR LF split across blocks.
    QByteArray huge(256 * 1024 - 1, 'x');
    huge += "\r\nnext";
    EXPECT_EQ(readAll(huge, 100, E::Any), (std::vector<Read>{{T, ""}, {L, "next"}}));
    EXPECT_EQ(readAll(huge, 0, E::Any).size(), 2u);
}

TEST(LineReader, TellsWhetherTheLastLineEnded)
{
    QByteArray bytes("one\r\ntwo");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TLineReader reader(buffer, 0);
    QByteArray line;
    EXPECT_TRUE(reader.LastLineEnded());
    ASSERT_EQ(reader.Next(line), L);
    EXPECT_TRUE(reader.LastLineEnded());
    EXPECT_FALSE(reader.AtEnd());
    ASSERT_EQ(reader.Next(line), L);
    EXPECT_FALSE(reader.LastLineEnded());
    EXPECT_TRUE(reader.AtEnd());
}

TEST(LineReader, OversizeFilesAreNamedWithTheirSize)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.txt"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3 * 1024 * 1024, '\n'));
    file.close();
    EXPECT_FALSE(TextFile_RefusalMessage(name, 3 * 1024 * 1024, QStringLiteral("a test file")));
    EXPECT_FALSE(TextFile_RefusalMessage(dir.filePath(QStringLiteral("missing.txt")), 1, QStringLiteral("a test file")));
    const std::optional<QString> message = TextFile_RefusalMessage(name, 1024 * 1024, QStringLiteral("a test file"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->contains(QStringLiteral("is 3.0 MB, far larger than a test file can be (at most 1.0 MB)")))
        << message->toStdString();
    EXPECT_TRUE(message->contains(QStringLiteral("not read")));
}

// A small file is taken whole; no more than its bound and one byte is ever
// read, even from a file whose size says nothing of what it holds.
TEST(LineReader, ABoundedReadTakesNoMoreThanItsBound)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.txt"));
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    const struct
    {
        const char *name;
        QString path;
        qint64 limit;
        std::optional<QByteArray> bytes;
        const char *said;
    } cases[] = {
        {"within the bound", small, 10, QByteArray("0123456789"), ""},
        {"beyond the bound", small, 9, std::nullopt, "is 10 bytes, far larger than a test file can be (at most 9 bytes)"},
        // The system's own files say they are empty and hold far more.
        {"more than its size says", QStringLiteral("/proc/self/status"), 64, std::nullopt,
         "grew beyond 64 bytes while it was read"},
        {"a folder", dir.path(), 64, std::nullopt, "is a folder, not a file"},
    };
    for (const auto &c : cases) {
        QString said;
        EXPECT_EQ(TextFile_ReadBounded(c.path, c.limit, QStringLiteral("a test file"), &said), c.bytes) << c.name;
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << c.name << ": " << said.toStdString();
    }
}

// The system ends a name at its first NUL: a name holding one would read,
// write or make the file named up to it. Every routine that hands a name to
// the system refuses it instead, saying why, and touches nothing.
TEST(FileNames, ANameHoldingANulIsRefusedNotCutThere)
{
    QTemporaryDir dir;
    const QString clean = dir.filePath(QStringLiteral("proj_clean"));
    {
        QFile file(clean);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the file the name is cut to\n");
    }
    const QString nul = clean + QChar(u'\0') + QStringLiteral(".QD70Proj");
    const QString folder = dir.filePath(QStringLiteral("made")) + QChar(u'\0') + QStringLiteral("/sub");
    const struct
    {
        const char *name;
        std::function<bool(QString &why)> run; // true: the routine took the name
    } cases[] = {
        {"open for reading", [&](QString &why) {
             QFile file;
             return TextFile_OpenRead(file, nul, &why);
         }},
        {"bounded read", [&](QString &why) {
             return TextFile_ReadBounded(nul, 1024, QStringLiteral("a project file"), &why).has_value();
         }},
        {"whole-file write", [&](QString &why) {
             return AtomicFile_Write(nul, "written over\n", std::nullopt, &why);
         }},
        {"write opened by name", [&](QString &why) {
             TAtomicFile file(nul);
             const bool opened = file.Open();
             why = file.ErrorString();
             return opened;
         }},
        {"own folder", [&](QString &why) { return OwnFolder_Make(folder, &why); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(c.run(why));
        EXPECT_TRUE(why.contains(QStringLiteral("the name holds a NUL character, at which the system would cut it short")))
            << why.toStdString();
        QFile file(clean);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("the file the name is cut to\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("proj_clean")});
    }
    // Looked at, it is nothing there: no refusal that would name another file.
    EXPECT_FALSE(TextFile_RefusalMessage(nul, 1, QStringLiteral("a project file")).has_value());
    EXPECT_FALSE(TextFile_IsRefused(nul, 1));
}

} // namespace
