// The one whole-file writer: the system's reason when the disk refuses, and
// its temporary files, which a process that ended during a save leaves
// behind, removed at the next successful save of the same target only.
#include "platform/atomicfile.h"
#include "support/fullfolder.h"
#include "support/qstringprint.h"
#include "support/systemlocale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A process id that no process has: above the largest the system gives.
qint64 endedProcess()
{
    QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
    EXPECT_TRUE(max.open(QIODevice::ReadOnly));
    return max.readAll().trimmed().toLongLong() + 1;
}

QString temporaryName(const QString &target, qint64 pid, const char *random = "AbC123")
{
    return QStringLiteral(".%1.qd70link-%2-%3.tmp").arg(target).arg(pid).arg(QLatin1String(random));
}

TEST(AtomicFile, FullDiskSaysNoSpaceAndKeepsTheEarlierFile)
{
    qd70test::FullFolder full(16 * 1024);
    ASSERT_TRUE(full.ok()) << qPrintable(full.error());
    const QString name = full.filePath(QStringLiteral("data.bin"));
    writeBytes(name, "earlier");
    // Small writes gathered and written at the end, and one write too big at once.
    for (const qsizetype chunk : {qsizetype(100), qsizetype(400 * 1024)}) {
        TAtomicFile file(name);
        ASSERT_TRUE(file.Open());
        bool written = true;
        for (int i = 0; i < 200 && written; ++i)
            written = file.Write(QByteArray(chunk, 'n'));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.ErrorString(), qd70test::SystemErrorText(ENOSPC)) << chunk;
        EXPECT_EQ(readBytes(name), QByteArray("earlier"));
        EXPECT_EQ(entries(full.path()), QStringList{QStringLiteral("data.bin")});
    }
    QString why;
    EXPECT_FALSE(AtomicFile_Write(name, QByteArray(100 * 1024, 'n'), std::nullopt, &why));
    EXPECT_EQ(why, qd70test::SystemErrorText(ENOSPC));
    // What fits is written.
    EXPECT_TRUE(AtomicFile_Write(name, "later", std::nullopt, &why));
    EXPECT_EQ(readBytes(name), QByteArray("later"));
}

TEST(AtomicFile, OtherFailuresSayTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString why;
    EXPECT_FALSE(AtomicFile_Write(dir.filePath(QStringLiteral("none/x.txt")), "x", std::nullopt, &why));
    EXPECT_EQ(why, qd70test::SystemErrorText(ENOENT));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    EXPECT_FALSE(AtomicFile_Write(dir.filePath(QStringLiteral("folder")), "x", std::nullopt, &why));
    EXPECT_EQ(why, qd70test::SystemErrorText(EISDIR));
}

// A name of the given length in bytes of UTF-8: the letters repeated, then
// ASCII to fill, and an extension.
QString nameOfBytes(const QString &letters, int bytes)
{
    const QString extension = QStringLiteral(".QD70Proj");
    QString name;
    for (int i = 0; (name + letters + extension).toUtf8().size() <= bytes; ++i)
        name += letters;
    while ((name + extension).toUtf8().size() < bytes)
        name += u'x';
    return name + extension;
}

// Every name the file system takes (up to 255 bytes, whatever the characters)
// is saved; a longer one is refused, saying why.
TEST(AtomicFile, EveryNameTheFileSystemTakesIsSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *Letters;
        int Bytes;
    } cases[] = {
        {"a", 250},       {"a", 255},           {"Raportti öljy ", 230}, {"ÖÄÅ", 250},
        {"Ж ő ł ", 254}, {"漢字テスト", 255}, {"😀", 253},              {"Ελληνικά ", 255},
    };
    for (const auto &c : cases) {
        const QString name = nameOfBytes(QString::fromUtf8(c.Letters), c.Bytes);
        ASSERT_EQ(name.toUtf8().size(), c.Bytes) << c.Letters;
        QString why;
        EXPECT_TRUE(AtomicFile_Write(dir.filePath(name), "saved", std::nullopt, &why))
            << c.Letters << " " << c.Bytes << ": " << qPrintable(why);
        EXPECT_EQ(readBytes(dir.filePath(name)), QByteArray("saved")) << c.Letters << " " << c.Bytes;
        EXPECT_EQ(entries(dir.path()), QStringList{name});
        QFile::remove(dir.filePath(name));
    }
    QString why;
    EXPECT_FALSE(AtomicFile_Write(dir.filePath(nameOfBytes(QStringLiteral("ö"), 256)), "x", std::nullopt, &why));
    EXPECT_EQ(why, qd70test::SystemErrorText(ENAMETOOLONG));
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(AtomicFile, KeepsTheTargetsPermissionsAndFollowsALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("shared.txt"));
    writeBytes(name, "old");
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(name, mode));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(name, link));
    ASSERT_TRUE(AtomicFile_Write(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(name), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(name) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
}

// A link in a shared sticky folder (as /tmp) is followed as the system's
// protected-links rule follows one: only when it is the user's or the
// folder owner's. Another user's link there would make an export replace (and
// change the mode of) a file elsewhere that the user may write.
TEST(AtomicFile, ALinkInASharedStickyFolderIsFollowedOnlyWhenTheUserOrTheFoldersOwnerMadeIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link and a folder to another user (uid 65534) needs root";
    constexpr uid_t other = 65534;
    const struct
    {
        const char *name;
        mode_t folderMode;
        bool folderOfOther;
        bool linkOfOther;
        bool followed;
    } cases[] = {
        {"another user's link in a shared sticky folder", 01777, false, true, false},
        {"the user's own link in a shared sticky folder", 01777, false, false, true},
        {"the folder owner's link in a shared sticky folder", 01777, true, true, true},
        {"another user's link in a shared folder that is not sticky", 0777, false, true, true},
        {"another user's link in a sticky folder only its owner may write", 01755, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString shared = dir.filePath(QStringLiteral("shared"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(elsewhere));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.folderMode), 0);
        if (c.folderOfOther) {
            ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), other, other), 0);
        }
        const QString victim = elsewhere + QStringLiteral("/notes.txt");
        writeBytes(victim, "the user's notes");
        ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0640), 0);
        const QString link = shared + QStringLiteral("/QD70PROJECT Parameters.pdf");
        ASSERT_TRUE(QFile::link(victim, link));
        if (c.linkOfOther) {
            ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), other, other), 0);
        }

        QString why;
        EXPECT_EQ(AtomicFile_Write(link, "exported report", std::nullopt, &why), c.followed) << qPrintable(why);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(victim).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        if (c.followed) {
            EXPECT_EQ(readBytes(victim), QByteArray("exported report"));
        } else {
            EXPECT_EQ(readBytes(victim), QByteArray("the user's notes"));
            EXPECT_TRUE(why.contains(link)) << qPrintable(why);
            EXPECT_EQ(entries(elsewhere), QStringList{QStringLiteral("notes.txt")});
        }
    }
}

// What a save finds beside its target, and what it removes.
TEST(AtomicFile, ASuccessfulSaveRemovesOnlyItsTargetsStaleTemporaries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("setup.QDM"));
    writeBytes(target, "old");

    // A writer that still runs, holding its temporary file.
    QProcess live;
    live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(live.waitForStarted());
    const qint64 ended = endedProcess();
    const struct
    {
        QString Name;
        bool Stale;
    } found[] = {
        {temporaryName(QStringLiteral("setup.QDM"), ended), true},
        {temporaryName(QStringLiteral("setup.QDM"), ended, "x9Y8z7"), true},
        // An earlier process of this one's id (ids come round again).
        {temporaryName(QStringLiteral("setup.QDM"), ::getpid()), true},
        {temporaryName(QStringLiteral("setup.QDM"), live.processId()), false},
        {temporaryName(QStringLiteral("other.QDM"), ended), false},
        {temporaryName(QStringLiteral("setup.QDM.bak"), ended), false},
        {QStringLiteral(".setup.QDM.qd70link-%1-AbC123").arg(ended), false},
        {QStringLiteral(".setup.QDM.qd70link-x-AbC123.tmp"), false},
        {QStringLiteral("setup.QDM.AbC123"), false},
        {QStringLiteral(".report-AbC123.xlsx"), false},
    };
    QStringList kept{QStringLiteral("setup.QDM")};
    for (const auto &f : found) {
        writeBytes(dir.filePath(f.Name), "left behind");
        if (!f.Stale)
            kept << f.Name;
    }
    // One of an ended process that another process holds (it inherited it).
    const QString held = temporaryName(QStringLiteral("setup.QDM"), ended, "hElD00");
    writeBytes(dir.filePath(held), "held");
    kept << held;
    const int holder = ::open(QFile::encodeName(dir.filePath(held)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // A failed save removes nothing.
    TAtomicFile failing(target);
    ASSERT_TRUE(failing.Open());
    failing.Fail(QStringLiteral("test"));
    EXPECT_FALSE(failing.Commit());
    EXPECT_EQ(entries(dir.path()).size(), kept.size() + 3);

    // A save of another file of the folder removes nothing of this one's.
    ASSERT_TRUE(AtomicFile_Write(dir.filePath(QStringLiteral("unrelated.txt")), "x"));
    EXPECT_EQ(entries(dir.path()).size(), kept.size() + 4);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("unrelated.txt"))));

    // This process's own temporary file of the target while it writes it.
    TAtomicFile writing(target);
    ASSERT_TRUE(writing.Open());
    const QString own = QFileInfo(writing.TemporaryFileName()).fileName();
    EXPECT_TRUE(AtomicFile_IsTemporaryOf(own, QStringLiteral("setup.QDM")));
    kept << own;

    ASSERT_TRUE(AtomicFile_Write(target, "new"));
    EXPECT_EQ(readBytes(target), QByteArray("new"));
    kept.sort();
    EXPECT_EQ(entries(dir.path()), kept);
    ::close(holder);
    live.kill();
    live.waitForFinished();
    ASSERT_TRUE(writing.Write(QByteArray("newer")));
    ASSERT_TRUE(writing.Commit());
    EXPECT_EQ(readBytes(target), QByteArray("newer"));
}

// A process killed while it saves leaves its temporary file; the next save
// of the same target removes it.
TEST(AtomicFile, TheTemporaryFileOfAKilledSaveGoesAtTheNextSave)
{
    // A forked child, so that it writes into this test's folder (a child
    // that runs the test anew would make a folder of its own).
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("report.xlsx"));
    writeBytes(target, "old");
    EXPECT_EXIT(
        {
            TAtomicFile file(target);
            if (file.Open() && file.Write(QByteArray(200 * 1024, 'w')))
                std::raise(SIGKILL);
            std::_Exit(1);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const QStringList left = entries(dir.path());
    ASSERT_EQ(left.size(), 2) << qPrintable(left.join(u' '));
    const QString temporary = left.value(0) == QStringLiteral("report.xlsx") ? left.value(1) : left.value(0);
    EXPECT_TRUE(AtomicFile_IsTemporaryOf(temporary, QStringLiteral("report.xlsx"))) << qPrintable(temporary);
    EXPECT_EQ(readBytes(target), QByteArray("old"));

    ASSERT_TRUE(AtomicFile_Write(target, "new"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("report.xlsx")});
    EXPECT_EQ(readBytes(target), QByteArray("new"));
}

} // namespace
