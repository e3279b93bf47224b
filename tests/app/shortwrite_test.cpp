// Every writer of the program against a real short write: a child process
// whose file-size limit stops the write half-way (SIGXFSZ ignored, so the
// write calls fail with EFBIG as on a full disk) writes over an existing,
// larger file. The writer must report the failure and the old bytes must
// survive untouched.
#include "app/recentdocs.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/projectfile.h"
#include "platform/atomicfile.h"
#include "platform/kelserialport.h"
#include "platform/registrystore.h"
#include "platform/webupdate.h"
#include "support/scriptedprompt.h"
#include "support/systemlocale.h"
#include "support/tinyhttpserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

// Well below what each writer writes, well above nothing.
constexpr rlim_t FileSizeLimit = 3000;

QByteArray readBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lowers the file-size limit of this process and ignores the signal that
// would otherwise end it at the limit.
void limitFileSize()
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = FileSizeLimit;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A settings file of a size above the limit, as the store writes it.
QByteArray largeSettingsFile()
{
    QByteArray text = "; QD70 Link settings\n\n[HKEY_CURRENT_USER/SOFTWARE/KOVA/QD70/SETUP/PRG]\n";
    for (int i = 0; i < 400; ++i)
        text += "K" + QByteArray::number(i) + "=\"" + QByteArray::number(i * 7) + "\"\n";
    return text;
}

struct Writer
{
    const char *Name;
    const char *FileName; // inside the test folder
    // Writes the file; true when the writer reported success.
    std::function<bool(const QString &fileName)> Write;
};

bool writeProject(const QString &fileName)
{
    if (ParameterCount == 0)
        DriveSize_Initialize();
    qd70test::ScriptedPrompt prompt;
    prompt.Queue({TPromptAnswer::No}); // no project information
    const bool ok = FileDrive_WriteParameterFile(ParameterList, fileName);
    // The failure is the save's own, in the words the project commands use,
    // with the system's reason (the limit makes the write fail with EFBIG).
    if (!ok
        && !prompt.Texts().contains(QStringLiteral("Unable to write file: %1. The previous file was kept.")
                                        .arg(qd70test::SystemErrorText(EFBIG))))
        std::_Exit(5);
    return ok;
}

bool writeSettings(const QString &fileName)
{
    TRegistryStore store(fileName);
    return store.WriteString(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG"),
                             QStringLiteral("NEW"), QString(6000, u'v'));
}

bool writeRecentDocuments(const QString &fileName)
{
    TRecentDocumentsController recent;
    for (int i = 0; i < TRecentDocumentsController::MaxItems; ++i)
        recent.Add(QStringLiteral("/plants/line %1/").arg(i) + QString(400, u'p') + QStringLiteral(".QD70Proj"));
    return recent.SaveToIniFile(fileName);
}

bool writeSerialPortMap(const QString &fileName)
{
    TKelSerialPortTable table;
    for (int number = 1; number <= 60; ++number)
        table.SetOverride(number, QStringLiteral("/dev/serial/by-id/usb-adapter-") + QString(80, u's')
                                      + QString::number(number));
    return table.Save(fileName);
}

// The update download: a verified package of the right checksum, saved over
// an older copy of the same name.
bool writeUpdateDownload(const QString &fileName)
{
    qd70test::TinyHttpServer server;
    const QByteArray package(8000, 'P'); // smaller than the file's own buffer
    const QString folder = QFileInfo(fileName).absolutePath();
    server.Files[QStringLiteral("/u/c.INF")] =
        "[update]\nversion=99.0\n[file]\nurl=" + QFileInfo(fileName).fileName().toUtf8() + "\nsha256="
        + QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() + "\n";
    server.Files[QStringLiteral("/u/") + QFileInfo(fileName).fileName()] = package;
    TWebUpdate update;
    update.InfoFileUrl = QUrl(server.base() + QStringLiteral("/u/c.INF"));
    update.ProgramVersion = QVersionNumber(1, 9);
    update.TargetFolder = QFileInfo(folder).absolutePath(); // the version's folder is the file's
    int reported = wusOk;
    update.OnStatus = [&reported](int code, const QString &) { reported = code; };
    const bool ok = update.DoUpdate();
    if (!ok && reported != wusFileReplaceError)
        std::_Exit(6);
    return ok;
}

const Writer writers[] = {
    {"ProjectFile", "plant.QD70Proj", writeProject},
    {"SettingsStore", "registry.ini", writeSettings},
    {"RecentDocuments", "QD70LINK_RecentDocuments.ini", writeRecentDocuments},
    {"SerialPortMap", "serialports.conf", writeSerialPortMap},
    {"UpdateDownload", "updates/99.0/qd70link_99.0_amd64.deb", writeUpdateDownload},
};

void PrintTo(const Writer &writer, std::ostream *out)
{
    *out << writer.Name;
}

class ShortWrite : public ::testing::TestWithParam<Writer>
{
};

TEST_P(ShortWrite, ReportsTheFailureAndKeepsTheOldFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test anew: it takes the folder made here from the
    // environment, so that it writes over the file this process checks.
    static const char folderVariable[] = "QD70_SHORTWRITE_FOLDER";
    const bool child = qEnvironmentVariableIsSet(folderVariable);
    std::optional<QTemporaryDir> dir;
    if (!child) {
        dir.emplace();
        ASSERT_TRUE(dir->isValid());
    }
    const QString folder = child ? qEnvironmentVariable(folderVariable) : dir->path();
    const Writer &writer = GetParam();
    const QString fileName = folder + u'/' + QString::fromLatin1(writer.FileName);
    const QByteArray old = QByteArray(writer.Name) == "SettingsStore" ? largeSettingsFile() : QByteArray(12000, 'o');
    if (!child)
        writeBytes(fileName, old);
    qputenv(folderVariable, QFile::encodeName(folder));

    // Exit code 3: the writer reported the failure; 4: it reported success.
    EXPECT_EXIT(
        {
            limitFileSize();
            std::_Exit(writer.Write(fileName) ? 4 : 3);
        },
        ::testing::ExitedWithCode(3), "");
    qunsetenv(folderVariable);

    EXPECT_EQ(readBytes(fileName), old);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(fileName).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(fileName).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Writers, ShortWrite, ::testing::ValuesIn(writers),
                         [](const ::testing::TestParamInfo<Writer> &info) { return std::string(info.param.Name); });

TEST(ShortWrite, WithoutALimitEveryWriterSucceeds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Writer &writer : writers) {
        const QString fileName = dir.filePath(QString::fromLatin1(writer.FileName));
        writeBytes(fileName, "old");
        EXPECT_TRUE(writer.Write(fileName)) << writer.Name;
        EXPECT_GT(readBytes(fileName).size(), qint64(FileSizeLimit)) << writer.Name;
    }
}

} // namespace
