// The program's own folders (settings, data, the private temporary folder,
// downloaded updates) are the user's alone from their creation on, whatever
// the umask; a file the user places follows the umask.
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/projectfile.h"
#include "platform/kelserialport.h"
#include "platform/registrystore.h"
#include "platform/webupdate.h"
#include "support/scriptedprompt.h"
#include "support/tinyhttpserver.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

// The mask 07777 keeps the set-id and sticky bits as well as the permissions. A failed stat gives
// 07777, which equals none of the modes expected below, so a missing path fails its check.
mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Points a variable of the environment elsewhere while it lives.
class ScopedVariable
{
public:
    // The old value is read in the initializer list, before the body overwrites the variable. Only
    // the pointer to the name is kept, so the name must outlive the object, as a literal does.
    ScopedVariable(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable() { qputenv(m_name, m_old); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
};

// The umask belongs to the whole process, so the old one is put back when the scope ends, even
// when a failed assertion leaves the test early.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};

// The parameter is the umask in force while the program creates its folders and files.
class OwnFolders : public ::testing::TestWithParam<mode_t>
{
protected:
    void SetUp() override
    {
        if (ParameterCount == 0)
            DriveSize_Initialize();
    }
};

TEST_P(OwnFolders, AreTheUsersAloneWhileAPlacedFileFollowsTheUmask)
{
    const mode_t mask = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A new user: not even the per-user base folders are there yet.
    const QString home = dir.filePath(QStringLiteral("home"));
    // These must be set before the program is asked for a folder. The home folder is only named
    // here, so the program has to create it, and its mode is checked too.
    const ScopedVariable config("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    const ScopedVariable data("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const ScopedVariable cache("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    const QString placed = dir.filePath(QStringLiteral("plant.QD70Proj"));

    qd70test::TinyHttpServer server;
    const QByteArray package("package bytes\n");
    server.Files[QStringLiteral("/p.deb")] = package;
    // The hash is taken from the very bytes served, and 99.0 is above the program version set
    // below, so the update has a newer package to fetch.
    server.Files[QStringLiteral("/c.INF")] =
        "[update]\nversion=99.0\n[file]\nurl=p.deb\nsha256="
        + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() + "\n";
    {
        qd70test::ScriptedPrompt prompt; // the project writer's question gets its default answer
        // Mask 0000 is the strictest case for the folders: a plain mkdir with 0777 would leave
        // them open to everyone, while 0077 would hide that mistake.
        const ScopedUmask umask(mask);
        EXPECT_TRUE(TRegistryStore(home + QStringLiteral("/.config/qd70link/registry.ini"))
                        .WriteString(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG"),
                                     QStringLiteral("L2"), QStringLiteral("1")));
        TKelSerialPortTable ports;
        ports.SetOverride(1, QStringLiteral("/dev/ttyUSB0"));
        EXPECT_TRUE(ports.Save(TKelSerialPortTable::DefaultFilePath()));
        // A path outside the home folder would escape the walk below, so its place is checked
        // here.
        EXPECT_TRUE(VarDrive_ProgramFileForWrite(QStringLiteral("QD70LOG.TXT")).startsWith(home));
        EXPECT_TRUE(VarDrive_PrivateTempFolder().startsWith(home));
        TWebUpdate update;
        update.ProgramVersion = QVersionNumber({1, 9, 0, 2});
        update.InfoFileUrl = QUrl(server.base() + QStringLiteral("/c.INF"));
        update.TargetFolder = VarDrive_ProgramDataFolder() + QStringLiteral("/updates");
        EXPECT_TRUE(update.DoUpdate());
        EXPECT_TRUE(FileDrive_WriteParameterFile(ParameterList, placed));
    }

    // The iterator does not return its starting folder, so home is put in first. Hidden is needed
    // because the base folders begin with a dot.
    QStringList folders{home};
    for (QDirIterator it(home, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        folders.append(it.next());
    // Settings, serial-port map, data, temporary and downloads folders, and
    // the base folders above them.
    EXPECT_GE(folders.size(), 10) << qPrintable(folders.join(u'\n'));
    for (const QString &folder : std::as_const(folders))
        EXPECT_EQ(modeOf(folder), 0700u) << qPrintable(folder);
    EXPECT_EQ(modeOf(home + QStringLiteral("/.config/qd70link/registry.ini")), 0600u);
    // For example, mask 0022 gives 0644 and mask 0077 gives 0600.
    EXPECT_EQ(modeOf(placed), 0666u & ~mask);
}

INSTANTIATE_TEST_SUITE_P(Umask, OwnFolders, ::testing::Values(mode_t(0000), mode_t(0022), mode_t(0077)),
                         [](const ::testing::TestParamInfo<mode_t> &info) {
                             // Each octal digit is three bits: 0022 is split into 0, 2 and 2,
                             // which gives Umask0022.
                             return "Umask0" + std::to_string(info.param >> 6) + std::to_string((info.param >> 3) & 7)
                                    + std::to_string(info.param & 7);
                         });

} // namespace
