// Every reader of a file that comes from outside the program, given a path
// that is not a regular file: it refuses it with its message, never waits on
// a pipe nor reads a device without end, and never writes over what it refused.
#include "app/loadscr.h"
#include "app/recentdocs.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/flashfile.h"
#include "model/kelshared.h"
#include "model/projectfile.h"
#include "panels/eventlog.h"
#include "panels/monitorfile.h"
#include "panels/trendreader.h"
#include "platform/kelserialport.h"
#include "platform/linereader.h"
#include "platform/registrystore.h"
#include "support/deadline.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What a reader said, joined; true when it read (or wrote) anything.
using ReadFunction = std::function<bool(const QString &path, QString &said)>;

struct Reader
{
    const char *Name;
    const char *FileName; // the name it has in the program's folders
    // Reads the path and, where the program writes the file back (at close,
    // after a change), writes it back.
    ReadFunction Read;
};

// A reader whose messages go to the prompt.
ReadFunction prompted(std::function<bool(const QString &path)> read)
{
    return [read = std::move(read)](const QString &path, QString &said) {
        qd70test::ScriptedPrompt prompt;
        const bool read_ = read(path);
        said = prompt.Texts().join(u'\n');
        return read_;
    };
}

const Reader readers[] = {
    {"ProjectOrBackup", "plant.QD70Proj",
     prompted([](const QString &path) { return FileDrive_ReadParameterFile(path, ParameterList, 1); })},
    {"DriveDefinition", "1300.A53F",
     prompted([](const QString &path) { return FileDrive_LoadFlashFile(path, ParameterList, 1); })},
    {"SettingsStore", "registry.ini", prompted([](const QString &path) {
         TRegistryStore store(path);
         const bool read = store.ReadString(TRegistryRoot::CurrentUser, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2")
                               .has_value();
         return store.WriteString(TRegistryRoot::CurrentUser, "SOFTWARE\\KOVA\\QD70\\SETUP\\PRG", "L2", "1")
                || read;
     })},
    {"RecentDocuments", "QD70LINK_RecentDocuments.ini", prompted([](const QString &path) {
         TRecentDocumentsController recent;
         recent.LoadFromIniFile(path);
         const bool read = !recent.RecentDocuments.Items.isEmpty();
         recent.Add(QStringLiteral("/plants/line 1.QD70Proj"));
         return recent.SaveToIniFile(path) || read;
     })},
    {"SerialPortMap", "serialports.txt", prompted([](const QString &path) {
         TKelSerialPortTable table;
         const bool read = table.Load(path);
         table.SetOverride(1, QStringLiteral("/dev/ttyUSB0"));
         return table.Save(path) || read;
     })},
    {"MonitorSetUp", "plant.QDM", prompted([](const QString &path) { return Monitor_LoadSetupFile(path, 0); })},
    {"TrendFile", "plant.QDO", prompted([](const QString &path) {
         int rows = 0;
         return Oscil_CheckTrendFile(path, 0, rows);
     })},
    {"EventLog", "QD70LOG.TXT",
     [](const QString &path, QString &said) {
         TEventLog log;
         const bool read = log.Load(path, path);
         said = log.LoadError();
         return log.Save(path) || read;
     }},
};

struct Kind
{
    const char *Name;
    const char *Is; // as the messages name it
    // The path of its kind for the file name, made in the folder.
    std::function<QString(const QDir &folder, const QString &fileName)> Make;
    // Whether the path is still what was made (not replaced by a file).
    std::function<bool(const QString &path)> Kept;
};

mode_t typeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

const Kind kinds[] = {
    // A device reads without end: no line end ever comes. The superuser
    // could replace the system's own by a faulty writer: it gets one of its
    // own in the test folder (empty when it may not make one).
    {"Device", "a device",
     [](const QDir &folder, const QString &fileName) {
         if (::geteuid() != 0)
             return QStringLiteral("/dev/zero");
         const QString path = folder.filePath(fileName);
         return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0 ? path : QString();
     },
     [](const QString &path) { return typeOf(path) == S_IFCHR; }},
    // Opening a pipe for reading waits for a writer.
    {"NamedPipe", "a named pipe",
     [](const QDir &folder, const QString &fileName) {
         const QString path = folder.filePath(fileName);
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
     },
     [](const QString &path) { return typeOf(path) == S_IFIFO; }},
    {"Folder", "a folder",
     [](const QDir &folder, const QString &fileName) {
         return folder.mkdir(fileName) ? folder.filePath(fileName) : QString();
     },
     [](const QString &path) { return typeOf(path) == S_IFDIR && QDir(path).isEmpty(); }},
};

void PrintTo(const Reader &reader, std::ostream *out)
{
    *out << reader.Name;
}

void PrintTo(const Kind &kind, std::ostream *out)
{
    *out << kind.Name;
}

using Case = std::tuple<Reader, Kind>;

class NotAFile : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (ParameterCount == 0)
            DriveSize_Initialize();
    }
};

TEST_P(NotAFile, IsRefusedWithAMessageWithoutWaitingAndKept)
{
    const auto &[reader, kind] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = kind.Make(QDir(dir.path()), QString::fromLatin1(reader.FileName));
    if (path.isEmpty() && kind.Name == std::string("Device"))
        GTEST_SKIP() << "the superuser may not make a device here";
    ASSERT_FALSE(path.isEmpty());

    QString said;
    bool read = true;
    {
        qd70test::Deadline deadline(std::string(reader.Name) + " on " + kind.Is);
        read = reader.Read(path, said);
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(path))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("is %1, not a file").arg(QLatin1String(kind.Is)))) << qPrintable(said);
    EXPECT_TRUE(kind.Kept(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              path.startsWith(dir.path()) ? QStringList{QString::fromLatin1(reader.FileName)} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(OutsideFiles, NotAFile, ::testing::Combine(::testing::ValuesIn(readers), ::testing::ValuesIn(kinds)),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

TEST(OutsideFiles, ASkinOrARecordingThatIsNotAFileIsNotWaitedFor)
{
    // A skin that cannot be loaded gives the plain skin, with a warning; a
    // recording that cannot be copied is reported by the save that asked for
    // the copy.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString skin = dir.filePath(QStringLiteral("KCMC.bsk"));
    const QString recording = dir.filePath(QStringLiteral("QD70OSC.TMP"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(skin).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(recording).constData(), 0600), 0);
    qd70test::ScriptedPrompt prompt;
    {
        qd70test::Deadline deadline("the skin and the recording copy on named pipes");
        EXPECT_EQ(Skin_Apply(dir.path()), QStringLiteral("Office2019White"));
        EXPECT_FALSE(KelShared_CopyFile(recording, dir.filePath(QStringLiteral("saved.QDO")), false));
    }
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("\"%1\" is a named pipe, not a file, so it cannot be a skin "
                                                         "file. It was not read and is left as it is. The plain skin "
                                                         "is used.")
                                              .arg(skin)});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("saved.QDO"))));
    Skin_Apply(QString());
    qApp->setStyleSheet(QString());
}

// A style sheet is a few kilobytes: a skin file beyond its bound is refused
// unread, with a warning said once (the splash and the first showing of the
// main window both apply the skin), and the plain skin is used.
TEST(OutsideFiles, ASkinFileBeyondItsBoundIsRefusedUnread)
{
    for (const qint64 size : {Skin_LargestFile + 1, qint64(2) * 1024 * 1024 * 1024}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString skin = dir.filePath(QStringLiteral("KCMC.bsk"));
        QFile file(skin);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // sparse: nothing is written
        file.close();
        qd70test::ScriptedPrompt prompt;
        EXPECT_EQ(Skin_Apply(dir.path()), QStringLiteral("Office2019White"));
        EXPECT_EQ(Skin_Apply(dir.path()), QStringLiteral("Office2019White"));
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join(u'|'));
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        const QString text = prompt.Records[0].Text;
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\" is %2, far larger than a skin file can be (at most 1.0 MB)")
                                      .arg(skin, TextFile_SizeText(size))))
            << qPrintable(text);
        EXPECT_TRUE(text.endsWith(QStringLiteral("It was not read and is left as it is. The plain skin is used.")))
            << qPrintable(text);
    }
    Skin_Apply(QString());
    qApp->setStyleSheet(QString());
}

} // namespace
