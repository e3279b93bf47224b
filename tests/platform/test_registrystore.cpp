/*
 * Tests a registry kept in a text file, with keys as sections and values as quoted lines. Most
 * tests write through one TRegistryStore and read through another, or look at the bytes on disk,
 * so they check what the file holds and not only what a store remembers. A write goes to a
 * temporary file and then through a commit, where a static test hook can count, inspect or break
 * it; the hook is shared by all stores and has to be cleared after use. Other tests hand the store
 * damaged, unreadable or oversized files and check that nothing the user had is lost without a
 * copy or a refusal.
 */
#include "platform/registrystore.h"

#include "platform/atomicfile.h"
#include "support/permissionbits.h"
#include "support/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const auto HKCU = TRegistryRoot::CurrentUser;

// A file that cannot be opened gives a marker instead of an empty array, so it is not confused
// with an empty file.
QByteArray contents(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True only when every byte was accepted. The default mode replaces the file's contents; Append
// adds to them. The file is closed on return, so a store opened afterwards sees it complete.
bool write(const QString &name, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(name);
    return f.open(mode) && f.write(bytes) == bytes.size();
}

TEST(RegistryStore, FailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    // The test does not create the "nested" directory; the first write has to make it.
    const QString name = dir.filePath("nested/registry.ini");
    TRegistryStore store(name);
    ASSERT_TRUE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2", "1"));
    const QByteArray before = contents(name);

    // The write dies half-way: once by a refusal, once by an exception.
    TRegistryStore::SetCommitHookForTests([](TAtomicFile &file) {
        // Leaves a torn section header in the temporary file before refusing the commit, so a
        // store that wrote straight into the real file would be found out by the comparison below.
        file.Write("[HKEY_CURRENT_USER/SOFTWARE/KO");
        return false;
    });
    EXPECT_FALSE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2", "0"));
    // The exception must not leave WriteString: the caller sees false, just as for a refusal.
    TRegistryStore::SetCommitHookForTests([](TAtomicFile &) -> bool { throw std::runtime_error("crash"); });
    EXPECT_FALSE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L3", "1"));
    TRegistryStore::SetCommitHookForTests({});

    EXPECT_EQ(contents(name), before);
    // The store itself went back to what the file holds.
    EXPECT_EQ(store.ReadString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2").value_or("?"), "1");
    EXPECT_FALSE(store.ValueExists(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L3"));
    // The temporary files of both failed writes must be gone, leaving the settings file alone in
    // its directory.
    EXPECT_EQ(QDir(dir.filePath("nested")).entryList(QDir::Files), QStringList{"registry.ini"});
}

TEST(RegistryStore, ChangesOfAnotherWriterAreSeen)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    // Two stores that share nothing but the file, standing in for two running programs.
    TRegistryStore first(name), second(name);
    ASSERT_TRUE(first.WriteString(HKCU, "A\\B", "X", "1"));
    // Key and name are given in lower case: lookups ignore case.
    EXPECT_EQ(second.ReadString(HKCU, "a\\b", "x").value_or("?"), "1");
    ASSERT_TRUE(second.WriteString(HKCU, "A\\C", "Y", "2"));
    // The first store has not looked at the file since the second one added A\C. Writing out only
    // what it remembered would drop that key, so it has to take in the file's present contents
    // first.
    ASSERT_TRUE(first.WriteString(HKCU, "A\\B", "Z", "3"));
    EXPECT_EQ(second.ReadString(HKCU, "A\\C", "Y").value_or("?"), "2");
    EXPECT_EQ(second.ReadString(HKCU, "A\\B", "Z").value_or("?"), "3");
}

TEST(RegistryStore, KeysNamesAndValuesSurviveTheFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    {
        TRegistryStore store(name);
        // Each part holds characters the file format uses itself. The key has leading, doubled and
        // trailing backslashes, a slash and brackets; the name has an equals sign, a semicolon,
        // quotes and a trailing space; the value has a line break followed by what looks like a
        // section header.
        EXPECT_TRUE(store.WriteString(HKCU, "\\SOFTWARE\\\\KOVA\\Odd/Key [1]\\", "=name; \"x\" ", "a\\b\r\n[c]=\"d\""));
        EXPECT_TRUE(store.WriteString(TRegistryRoot::LocalMachine, "SOFTWARE\\KOVA", "K", "machine"));
        EXPECT_TRUE(store.CreateKey(HKCU, "SOFTWARE\\KOVA\\EMPTY"));
    }
    // A second store, so the answers below come from the file. The key is now spelled without the
    // extra backslashes and in lower case, and has to name the same key.
    TRegistryStore store(name);
    EXPECT_EQ(store.ReadString(HKCU, "software\\kova\\odd/key [1]", "=NAME; \"X\" ").value_or("?"),
              "a\\b\r\n[c]=\"d\"");
    EXPECT_EQ(store.ReadString(TRegistryRoot::LocalMachine, "SOFTWARE\\KOVA", "K").value_or("?"), "machine");
    // The value was written under LocalMachine; the same path under CurrentUser is a different
    // key.
    EXPECT_FALSE(store.ValueExists(HKCU, "SOFTWARE\\KOVA", "K"));
    EXPECT_TRUE(store.KeyExists(HKCU, "SOFTWARE\\KOVA\\EMPTY"));
    EXPECT_TRUE(store.KeyExists(HKCU, "SOFTWARE")); // a parent of stored keys
    // Parents are matched by whole path parts: "KOV" is the beginning of "KOVA" but not a key.
    EXPECT_FALSE(store.KeyExists(HKCU, "SOFTWARE\\KOV"));

    // Takes the subkeys along, such as EMPTY, but stays within its own root.
    EXPECT_TRUE(store.DeleteKey(HKCU, "SOFTWARE\\KOVA"));
    EXPECT_FALSE(store.KeyExists(HKCU, "SOFTWARE\\KOVA\\EMPTY"));
    EXPECT_TRUE(store.KeyExists(TRegistryRoot::LocalMachine, "SOFTWARE\\KOVA"));
}

TEST(RegistryStore, DamagedLinesAreKeptAsideBeforeTheRewrite)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    // Two lines cannot be read: one has no equals sign, the other no closing quote. The good line
    // before them must still count.
    const QByteArray damaged = "[HKEY_CURRENT_USER/A]\nGOOD=\"1\"\nthis line is not a value\nBAD=\"unterminated\n";
    ASSERT_TRUE(write(name, damaged));
    TRegistryStore store(name);
    EXPECT_EQ(store.ReadString(HKCU, "A", "GOOD").value_or("?"), "1");
    EXPECT_FALSE(store.ValueExists(HKCU, "A", "BAD"));
    // The rewrite holds only what was understood, so the damaged lines would be lost without the
    // copy made first.
    ASSERT_TRUE(store.WriteString(HKCU, "A", "NEW", "2"));
    EXPECT_EQ(contents(name + ".bad"), damaged);
    EXPECT_EQ(TRegistryStore(name).ReadString(HKCU, "A", "GOOD").value_or("?"), "1");
}

// Gives the permission bits without the file type. A file that cannot be examined gives 07777,
// which matches none of the modes expected below, so a missing file fails the test.
mode_t modeOf(const QString &file)
{
    struct stat st{};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The settings file is the user's alone from its creation on, whatever the
// umask: not even its temporary file is ever readable by others.
TEST(RegistryStore, ANewSettingsFileIsTheUsersAloneFromItsCreation)
{
    // With this umask a file created in the ordinary way would get 0644, so finding 0600 shows
    // that the store asks for it. The umask belongs to the whole process and is put back below.
    const mode_t umaskBefore = ::umask(022);
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    mode_t temporaryMode = 0;
    TRegistryStore::SetCommitHookForTests([&temporaryMode](TAtomicFile &file) {
        // The hook runs before the commit, while the new contents still lie under their temporary
        // name; the mode is taken at that moment, not after the file is in place.
        temporaryMode = modeOf(file.TemporaryFileName());
        return true;
    });
    // The result is kept and asserted later, so that a failed write cannot leave the test with the
    // hook and the umask still changed.
    const bool written = TRegistryStore(name).WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2", "1");
    TRegistryStore::SetCommitHookForTests({});
    ::umask(umaskBefore);
    ASSERT_TRUE(written);
    EXPECT_EQ(temporaryMode, 0600u);
    EXPECT_EQ(modeOf(name), 0600u);
}

// A damaged file may hold a proxy password written in the clear by an older
// version: its copy keeps every other line, and only the user may read it.
TEST(RegistryStore, TheDamagedFilesCopyKeepsNoPasswordAndIsTheUsersAlone)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    // Three lines must vanish from the copy: one with spaces around the name, one in lower case
    // without a closing quote, and one in a second section. PWD has to stay, since only the whole
    // name counts.
    const QByteArray damaged = "[HKEY_CURRENT_USER/SOFTWARE/KOVA/QD70/SETUP/AutomaticUpdate/ProxySettings]\n"
                               "USE=\"1\"\n PW = \"oldplain\"\nthis line is not a value\npw=\"unterminated secret\n"
                               "[HKEY_CURRENT_USER/SOFTWARE/KOVA/QD70/SETUP/AutomaticUpdate/Server]\nPW=\"srvpass\"\n"
                               "PWD=\"not a password\"\n";
    ASSERT_TRUE(write(name, damaged));
    // Makes the damaged file readable by everyone, so the copy's 0600 cannot simply be taken over
    // from it.
    ASSERT_TRUE(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    ASSERT_TRUE(TRegistryStore(name).WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2", "1"));
    EXPECT_EQ(modeOf(name + ".bad"), 0600u);
    EXPECT_EQ(contents(name + ".bad"),
              QByteArray("[HKEY_CURRENT_USER/SOFTWARE/KOVA/QD70/SETUP/AutomaticUpdate/ProxySettings]\n"
                         "USE=\"1\"\nthis line is not a value\n"
                         "[HKEY_CURRENT_USER/SOFTWARE/KOVA/QD70/SETUP/AutomaticUpdate/Server]\n"
                         "PWD=\"not a password\"\n"));
}

TEST(RegistryStore, LocationFollowsTheEnvironment)
{
    const QByteArray saved = qgetenv("QD70_SETTINGS_FILE");
    QTemporaryDir dir;
    qputenv("QD70_SETTINGS_FILE", dir.filePath("elsewhere.ini").toLocal8Bit());
    // The variable is set just before, and the shared store has to follow it.
    EXPECT_EQ(TRegistryStore::Instance().FileName(), dir.filePath("elsewhere.ini"));
    qunsetenv("QD70_SETTINGS_FILE");
    EXPECT_TRUE(TRegistryStore::DefaultFileName().endsWith("/qd70link/registry.ini"));
    qputenv("QD70_SETTINGS_FILE", saved);
}

TEST(RegistryAccessor, RelativeAndAbsoluteKeys)
{
    TRegistryAccessor registry;
    // A leading backslash makes the path start at the root; without one it is added to the key now
    // open.
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\KOVA\\QD70", true));
    // The key does not exist yet and may not be created. The failure must leave the current key
    // open, or the relative call that follows would end up somewhere else, which the check of
    // CurrentPath would show.
    EXPECT_FALSE(registry.OpenKey("MON\\SETTINGS", false));
    ASSERT_TRUE(registry.OpenKey("MON\\SETTINGS", true));
    EXPECT_EQ(registry.CurrentPath(), "SOFTWARE\\KOVA\\QD70\\MON\\SETTINGS");
    EXPECT_TRUE(registry.WriteString("M1", "3"));
    // Absolute again while another key is open: the path replaces the current one and is not added
    // to it.
    ASSERT_TRUE(registry.OpenKey("\\software\\kova\\qd70\\mon\\settings", false));
    EXPECT_EQ(registry.ReadString("m1").value_or("?"), "3");
    // With no key open, a write is refused and a read gives no value, although M1 is still stored.
    registry.CloseKey();
    EXPECT_FALSE(registry.WriteString("M1", "4"));
    EXPECT_FALSE(registry.ReadString("M1").has_value());
}

TEST(RegistryStore, UnreadableFileIsNeverWrittenOverAndReportedOnce)
{
    // Once with no permissions at all, once with writing allowed but not reading. In the second
    // case the file could be overwritten, so the refusal has to come from the failed read.
    for (const QFileDevice::Permissions mode : {QFileDevice::Permissions(), QFileDevice::Permissions(QFileDevice::WriteOwner)}) {
        QTemporaryDir dir;
        const QString name = dir.filePath("registry.ini");
        {
            TRegistryStore store(name);
            ASSERT_TRUE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2", "1"));
        }
        const QByteArray before = contents(name);
        qd70test::ScriptedPrompt prompt;
        {
            // Permission bits do not stop a privileged user such as root, and the test would then
            // prove nothing; that is why ok() is asserted first.
            qd70test::PermissionBitsEnforced bits;
            ASSERT_TRUE(bits.ok());
            ASSERT_TRUE(QFile::setPermissions(name, mode));
            // A new store, so nothing remembered from the earlier write can answer for the file.
            TRegistryStore store(name);
            // Defaults: nothing can be read; writes are refused, the file stays.
            EXPECT_FALSE(store.ValueExists(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2"));
            EXPECT_FALSE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L3", "1"));
            EXPECT_FALSE(store.CreateKey(HKCU, "SOFTWARE\\KOVA\\QD70\\OTHER"));
            // The refused value must not linger in memory either, where it would look as if it had
            // been saved.
            EXPECT_FALSE(store.ReadString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L3").has_value());
            // The same store goes on being used: it has to try the file again and not hold on to
            // the first failure.
            ASSERT_TRUE(QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            // Readable again: the settings are back and can be changed.
            EXPECT_EQ(store.ReadString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2").value_or("?"), "1");
            EXPECT_TRUE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L3", "1"));
        }
        // The old contents have to come through unchanged at the front, with L3 added after them.
        EXPECT_TRUE(contents(name).startsWith(before)) << int(mode);
        // Four calls met the unreadable file, but the user is told once.
        ASSERT_EQ(prompt.Records.size(), 1) << int(mode);
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        EXPECT_TRUE(prompt.Records[0].Text.contains(name)) << qPrintable(prompt.Records[0].Text);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"registry.ini"});
    }
}

TEST(RegistryStore, AValueTheFileHoldsIsNotWrittenAgain)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    TRegistryStore store(name), other(name);
    // Counts the rewrites of the file by any store in the test, and lets each one through.
    int commits = 0;
    TRegistryStore::SetCommitHookForTests([&commits](TAtomicFile &) {
        ++commits;
        return true;
    });
    ASSERT_TRUE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PROGRAM", "VERSION", "1.9.0.2"));
    EXPECT_EQ(commits, 1);
    // Same key, name and value in different case: it succeeds without touching the file.
    EXPECT_TRUE(store.WriteString(HKCU, "software\\kova\\qd70\\setup\\program", "version", "1.9.0.2"));
    EXPECT_EQ(commits, 1);
    // A changed value, and a value another writer changed meanwhile, are written.
    EXPECT_TRUE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PROGRAM", "VERSION", "1.9.0.3"));
    EXPECT_EQ(commits, 2);
    // The other store's write is the third commit. The last call then repeats the value this store
    // wrote itself, so comparing with its own memory would skip it; only a comparison with the
    // file brings the fourth commit and the right final value.
    ASSERT_TRUE(other.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PROGRAM", "VERSION", "2.0"));
    EXPECT_TRUE(store.WriteString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PROGRAM", "VERSION", "1.9.0.3"));
    EXPECT_EQ(commits, 4);
    TRegistryStore::SetCommitHookForTests({});
    EXPECT_EQ(other.ReadString(HKCU, "SOFTWARE\\KOVA\\QD70\\SETUP\\PROGRAM", "VERSION").value_or("?"), "1.9.0.3");
}

TEST(RegistryStore, LineLongerThanAnySettingIsADamagedLine)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    // The two long values lie on either side of the 64 KB line bound: HUGE has 70 KB and must be
    // refused, LONG has 60 KB and must be read whole.
    const QByteArray file = "[HKEY_CURRENT_USER/A]\nBEFORE=\"1\"\nHUGE=\"" + QByteArray(70 * 1024, 'x')
                            + "\"\nAFTER=\"2\"\nLONG=\"" + QByteArray(60 * 1024, 'y') + "\"\n";
    ASSERT_TRUE(write(name, file));
    TRegistryStore store(name);
    EXPECT_EQ(store.ReadString(HKCU, "A", "BEFORE").value_or("?"), "1");
    EXPECT_FALSE(store.ValueExists(HKCU, "A", "HUGE"));
    // Follows the refused line, so the reader must have skipped that line to its very end and gone
    // on with the next.
    EXPECT_EQ(store.ReadString(HKCU, "A", "AFTER").value_or("?"), "2");
    EXPECT_EQ(store.ReadString(HKCU, "A", "LONG").value_or("?").size(), 60 * 1024);
    // As every damaged line: kept aside before the rewrite.
    ASSERT_TRUE(store.WriteString(HKCU, "A", "NEW", "3"));
    EXPECT_EQ(contents(name + ".bad"), file);
}

// No setting holds a NUL; a path read from one would be cut there (another
// file). A line whose name or value holds one, as it is or escaped, is a
// damaged line: not read, kept aside before the rewrite. The writer does not
// write one either.
TEST(RegistryStore, ANulInANameOrValueIsRefused)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    // QByteArrayLiteral takes its length from the literal, so the raw NUL in the RAW line does not
    // end the array as it would when built from a plain C string. The two assertions below make
    // sure of it.
    const QByteArray file = QByteArrayLiteral("[HKEY_CURRENT_USER/A]\nBEFORE=\"1\"\n"
                                              "ESCAPED=\"tg/proj_clean\\u0000.QD70Proj\"\n"
                                              "RAW=\"tg/proj_clean\0.QD70Proj\"\n"
                                              "NAME\\u0000X=\"2\"\n"
                                              "AFTER=\"3\"\n");
    ASSERT_EQ(file.count('\0'), 1);
    ASSERT_TRUE(file.endsWith("AFTER=\"3\"\n"));
    ASSERT_TRUE(write(name, file));
    TRegistryStore store(name);
    EXPECT_EQ(store.ReadString(HKCU, "A", "BEFORE").value_or("?"), "1");
    EXPECT_EQ(store.ReadString(HKCU, "A", "AFTER").value_or("?"), "3");
    // Neither the escaped nor the raw NUL may leave a shortened name or value behind: just the two
    // good names are listed.
    EXPECT_EQ(store.ValueNames(HKCU, "A"), QStringList({"AFTER", "BEFORE"}));
    ASSERT_TRUE(store.WriteString(HKCU, "A", "NEW", "4"));
    EXPECT_EQ(contents(name + ".bad"), file);

    // Installed only now, so its records hold nothing but the two refusals below.
    qd70test::ScriptedPrompt prompt;
    const QString nul = QStringLiteral("tg/proj_clean") + QChar(u'\0') + QStringLiteral(".QD70Proj");
    EXPECT_FALSE(store.WriteString(HKCU, "A", "NEW", nul));
    EXPECT_FALSE(store.WriteString(HKCU, "A", QStringLiteral("N") + QChar(u'\0'), "5"));
    // The refused write must change neither the store's own view nor the file, which the next line
    // reads with a fresh store.
    EXPECT_EQ(store.ReadString(HKCU, "A", "NEW").value_or("?"), "4");
    EXPECT_EQ(TRegistryStore(name).ReadString(HKCU, "A", "NEW").value_or("?"), "4");
    // Each refused value gets its own warning, unlike an unreadable file, which is reported once.
    ASSERT_EQ(prompt.Records.size(), 2);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    EXPECT_TRUE(prompt.Records[0].Text.contains("\"NEW\" holds a NUL character")) << qPrintable(prompt.Records[0].Text);
    EXPECT_TRUE(prompt.Records[0].Text.contains("not saved")) << qPrintable(prompt.Records[0].Text);
}

TEST(RegistryStore, AValueTooLongToBeReadBackIsRefusedAtTheWrite)
{
    // The writer keeps to the reader's line bound (64 KB without the line
    // end): what it writes, a new store reads back; a longer value is not
    // written, the user is told, and the value held stays.
    const QString key = "SOFTWARE\\KOVA\\QD70\\SETUP\\FHIS";
    // SF="" takes five bytes of the line, which leaves 65536 - 5 = 65531 for the value.
    const qsizetype room = 64 * 1024 - 5; // the line is SF="value"
    // The bound counts bytes as written, after encoding and escaping. 30,000 three-byte characters
    // make 90,000 bytes. At six bytes an escape, 65531 / 6 + 1 = 10922 characters make 65532, one
    // too many; at two bytes, 65531 / 2 = 32765 characters make 65530 and fit.
    const struct
    {
        const char *what;
        QString value;
        bool kept;
    } cases[] = {
        {"a line just full", QString(room, u'x'), true},
        {"a character beyond it", QString(room + 1, u'x'), false},
        {"30,000 characters of three bytes each", QString(30000, QChar(0x20AC)), false},
        {"escapes of six characters each", QString(room / 6 + 1, QChar(0x01)), false},
        {"escapes of two characters each, full", QString(room / 2, u'\n'), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString name = dir.filePath("registry.ini");
        TRegistryStore store(name);
        ASSERT_TRUE(store.WriteString(HKCU, key, "SF", "held"));
        qd70test::ScriptedPrompt prompt;
        // The name is given in lower case and still means the value SF held above; the warning
        // below repeats it as the caller spelled it.
        EXPECT_EQ(store.WriteString(HKCU, key, "sf", c.value), c.kept);
        const QString expected = c.kept ? c.value : QStringLiteral("held");
        EXPECT_EQ(store.ReadString(HKCU, key, "SF").value_or("?"), expected);
        TRegistryStore next(name);
        EXPECT_EQ(next.ReadString(HKCU, key, "SF").value_or("?"), expected);
        // A copy here would mean that a reader had found a damaged line in what the writer wrote.
        EXPECT_FALSE(QFile::exists(name + ".bad"));
        if (c.kept) {
            EXPECT_TRUE(prompt.Records.isEmpty());
            continue;
        }
        ASSERT_EQ(prompt.Records.size(), 1);
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        EXPECT_TRUE(prompt.Records[0].Text.contains("\"sf\"")) << qPrintable(prompt.Records[0].Text);
        EXPECT_TRUE(prompt.Records[0].Text.contains("not saved")) << qPrintable(prompt.Records[0].Text);
    }
}

TEST(RegistryStore, FileFarLargerThanAnySettingsFileIsRefusedAndNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("registry.ini");
    {
        TRegistryStore store(name);
        ASSERT_TRUE(store.WriteString(HKCU, "A", "VALUE", "1"));
    }
    // Two bytes repeated 9 * 1024 * 1024 times make 18,874,368 bytes, the 18.0 MB of the message
    // below. They are added after the good value, so the file differs from a readable one only in
    // its length.
    ASSERT_TRUE(write(name, QByteArray("\r\n").repeated(9 * 1024 * 1024), QIODevice::Append)); // 18 MB of blank lines
    const QByteArray before = contents(name);
    qd70test::ScriptedPrompt prompt;
    TRegistryStore store(name);
    // Not even the good value at the front is read: the file is refused as a whole, not cut at a
    // limit.
    EXPECT_FALSE(store.ValueExists(HKCU, "A", "VALUE"));
    EXPECT_FALSE(store.WriteString(HKCU, "A", "OTHER", "2"));
    EXPECT_FALSE(store.ReadString(HKCU, "A", "OTHER").has_value());
    EXPECT_TRUE(contents(name) == before);
    // Three calls were turned away, with a single warning for the file.
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    EXPECT_TRUE(prompt.Records[0].Text.contains(name)) << qPrintable(prompt.Records[0].Text);
    EXPECT_TRUE(prompt.Records[0].Text.contains("18.0 MB, far larger than a settings file can be"))
        << qPrintable(prompt.Records[0].Text);
    // No copy is set aside, since the file itself was never replaced.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"registry.ini"});
}

} // namespace
