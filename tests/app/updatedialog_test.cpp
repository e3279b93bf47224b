// Update check and update dialog against a small HTTP server on 127.0.0.1
// that the test runs itself.
#include "app/updatedialog.h"

#include "platform/registrystore.h"
#include "model/appstate.h"
#include "support/scriptedprompt.h"
#include "support/tinyhttpserver.h"
#include "support/waituntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using qd70test::TinyHttpServer;

const QString kControl = QString::fromLatin1(AutoUpdate_ControlFilePath);
const QByteArray kPackage("package bytes of the new version\n");
const QString kPackagePath = QStringLiteral("/update/KCMC/QD70LINKP/qd70link_99.0_amd64.deb");

QByteArray controlFile(const char *version, const QByteArray &fileSha = {}, const QByteArray &whatsNew = {})
{
    QByteArray text = QByteArray("[update]\nversion=") + version + "\n";
    if (!fileSha.isNull())
        text += "[file]\nurl=qd70link_99.0_amd64.deb\nsha256=" + fileSha + "\n";
    if (!whatsNew.isEmpty())
        text += "[whatsnew]\n" + whatsNew + "\n";
    return text;
}

QByteArray sha(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString updatesFolder()
{
    return VarDrive_ProgramDataFolder() + QStringLiteral("/updates");
}

class UpdateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser,
                                             QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate"));
        QDir(updatesFolder()).removeRecursively();
        AutoUpdate_WriteServerSettings({server.base(), QString(), QString()});
        answerFirstStart(true);
    }

    // Stores the first-start page as answered, with notification on or off.
    static void answerFirstStart(bool notify)
    {
        TReg reg;
        reg.SetPath(QString::fromLatin1(AutoUpdate_RegistryPath));
        const QString s = QString::fromLatin1(AutoUpdate_NotificationSection);
        reg.WriteString(s, QStringLiteral("FirstTimeStartID"), QString::fromLatin1(AutoUpdate_StartKey));
        reg.WriteBoolean(s, QStringLiteral("UpdateNotification"), notify);
    }

    std::unique_ptr<TUpdateAvailableDialog> makeDialog()
    {
        auto dialog = std::make_unique<TUpdateAvailableDialog>();
        AutoUpdate_Initialize(*dialog, QString::fromLatin1(AutoUpdate_RegistryPath),
                              QStringLiteral("KOVA QD70 Link Software"), QString::fromLatin1(AutoUpdate_StartKey),
                              kControl);
        dialog->WebUpdate1.ProgramVersion = QVersionNumber({1, 9, 0, 2});
        return dialog;
    }

    // Plays the user of the wizard: Next on what's new and the file list, then
    // Restart Now on the last page.
    static void playUser(TUpdateAvailableDialog &dialog, QTimer &timer)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &dialog, [&dialog] {
            const int page = dialog.cxUpdatePageControl->currentIndex();
            if (page == TUpdateAvailableDialog::pgWhatsNew)
                dialog.boolUpdateStatus = 1;
            else if (page == TUpdateAvailableDialog::pgFiles)
                dialog.NextFilesBtn->click();
            else if (page == TUpdateAvailableDialog::pgDone)
                dialog.RestartNowBtn->click();
        });
        timer.start();
    }

    // Runs "Update Now" as the user would, from the offer on: reads the
    // control file anew, Next on every page, Restart Now at the end.
    static void updateNow(TUpdateAvailableDialog &dialog)
    {
        QTimer user;
        playUser(dialog, user);
        dialog.UpdateNowClick();
    }

    // Offers the control file and the package, checks, and runs "Update Now"
    // with the user pressing Next and Restart Now.
    std::unique_ptr<TUpdateAvailableDialog> runUpdate(const QByteArray &control, const QByteArray &package)
    {
        server.Files[kControl] = control;
        server.Files[kPackagePath] = package;
        auto dialog = makeDialog();
        EXPECT_TRUE(dialog->CheckForUpdate(false));
        QTimer user;
        playUser(*dialog, user);
        dialog->UpdateNowClick();
        return dialog;
    }

    // Runs the check by hand, or for a package "Update Now", and returns the
    // one message it ended with, an access error.
    QString accessErrorOf(TUpdateAvailableDialog &dialog, bool package)
    {
        if (package)
            updateNow(dialog);
        else
            EXPECT_FALSE(dialog.CheckForUpdate(false));
        EXPECT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
        const QString text = prompt.Records.isEmpty() ? QString() : prompt.Records[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Update aborted : Access Error #1\r\r"))) << qPrintable(text);
        return text;
    }

    // What a message says of a transfer of path that the server ended by cause.
    QString serverCause(const QString &path, const QString &cause) const
    {
        return QStringLiteral(" could not be read from %1%2: the server 127.0.0.1:%3 %4")
            .arg(server.base(), path, QString::number(server.port()), cause);
    }

    TinyHttpServer server;
    qd70test::ScriptedPrompt prompt;
};

TEST(UpdateControlFile, ParsesOffersAndRejectsMalformedFiles)
{
    const QUrl base(QStringLiteral("https://host/update/KCMC/QD70LINKP/QD70LINKP.INF"));
    const QByteArray goodSha(64, 'a');
    const auto info = WebUpdate_ParseControlFile(
        "[update]\r\nversion=2.0.1\r\n[file]\r\nurl=pkg/a.deb\r\nsha256=" + goodSha + "\r\nsize=12\r\n"
            + "[whatsnew]\r\n\r\nLine one\r\n  indented\r\n\r\n",
        base);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Version, QVersionNumber(2, 0, 1));
    ASSERT_EQ(info->Files.size(), 1);
    EXPECT_EQ(info->Files[0].Name, QStringLiteral("a.deb"));
    EXPECT_EQ(info->Files[0].Url.toString(), QStringLiteral("https://host/update/KCMC/QD70LINKP/pkg/a.deb"));
    EXPECT_EQ(info->Files[0].Sha256, QByteArray(32, char(0xaa)));
    EXPECT_EQ(info->Files[0].Size, 12);
    EXPECT_EQ(info->WhatsNew, QStringLiteral("Line one\n  indented"));

    const struct
    {
        const char *name;
        QByteArray text;
    } bad[] = {
        {"no version", "[file]\nurl=a.deb\n"},
        {"version with text after it", "[update]\nversion=2.0beta\n"},
        {"short checksum", "[update]\nversion=2\n[file]\nurl=a.deb\nsha256=abcd\n"},
        {"checksum with a non-hex digit", "[update]\nversion=2\n[file]\nurl=a.deb\nsha256=" + QByteArray(63, 'a') + "g\n"},
        {"local file address", "[update]\nversion=2\n[file]\nurl=file:///etc/passwd\n"},
        {"address without a file name", "[update]\nversion=2\n[file]\nurl=dir/\n"},
        {"file listed twice", "[update]\nversion=2\n[file]\nurl=a.deb\n[file]\nurl=other/a.deb\n"},
        {"line without a setting", "[update]\nversion=2\ngarbage\n"},
        // Saved as "a" (the system ends a name at its NUL), and shown otherwise.
        {"NUL in the file name", "[update]\nversion=2\n[file]\nurl=a%00b.deb\n"},
        {"line break in the file name", "[update]\nversion=2\n[file]\nurl=a%0Ab.deb\n"},
        {"escape character in the file name", "[update]\nversion=2\n[file]\nurl=a%1B%5B2Jb.deb\n"},
        // Shown as "exe.deb", saved as an .exe; invisible marks and spaces alike.
        {"right-to-left override in the file name", "[update]\nversion=2\n[file]\nurl=%E2%80%AEbed.exe\n"},
        {"left-to-right isolate in the file name", "[update]\nversion=2\n[file]\nurl=a%E2%81%A6b.deb\n"},
        {"zero-width space in the file name", "[update]\nversion=2\n[file]\nurl=a%E2%80%8Bb.deb\n"},
        {"language tag in the file name", "[update]\nversion=2\n[file]\nurl=a%F3%A0%80%81b.deb\n"},
        // Shown as a line break.
        {"line separator in the file name", "[update]\nversion=2\n[file]\nurl=a%E2%80%A8b.deb\n"},
        {"paragraph separator in the file name", "[update]\nversion=2\n[file]\nurl=a%E2%80%A9b.deb\n"},
    };
    for (const auto &c : bad) {
        QString why;
        EXPECT_FALSE(WebUpdate_ParseControlFile(c.text, base, &why).has_value()) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
    // Letters of any script are names like any other.
    const auto accented = WebUpdate_ParseControlFile(
        "[update]\nversion=2\n[file]\nurl=%C3%A9t%C3%A9_%D7%A2%D7%91.deb\nsha256=" + goodSha + "\n", base);
    ASSERT_TRUE(accented.has_value());
    EXPECT_EQ(accented->Files[0].Name, QStringLiteral("\u00e9t\u00e9_\u05e2\u05d1.deb"));
}

TEST(UpdateControlFile, TrustedSources)
{
    const struct
    {
        const char *url;
        bool trusted;
    } cases[] = {
        {"https://update.example.com/x.INF", true},  {"http://127.0.0.1:8080/x.INF", true},
        {"HTTPS://update.example.com/x.INF", true},  {"http://localhost/x.INF", false},
        {"http://[::1]/x.INF", false},              {"http://127.0.0.2/x.INF", false},
        {"http://update.example.com/x.INF", false}, {"http://127.0.0.1.example.com/x", false},
        {"ftp://127.0.0.1/x.INF", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebUpdate_IsTrustedSource(QUrl(QString::fromLatin1(c.url))), c.trusted) << c.url;
}

TEST_F(UpdateDialogTest, SilentCheckFindsNoUpdateWhenTheServerOffersNoNewerVersion)
{
    server.Files[kControl] = controlFile("1.9.0.2", sha(kPackage));
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_EQ(server.Requests, QStringList{kControl});
    EXPECT_TRUE(prompt.Records.isEmpty());

    // Asked by hand, the same check says so.
    EXPECT_FALSE(dialog->CheckForUpdate(true));
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("No update available, you are currently using the most "
                                                         "recent version of this software.")});
}

TEST_F(UpdateDialogTest, SilentCheckReportsAnUpdateForTheNotice)
{
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    auto dialog = makeDialog();
    ASSERT_TRUE(dialog->CheckForUpdateAuto());
    EXPECT_TRUE(dialog->boolUpdateAvailable);
    EXPECT_FALSE(dialog->boolSuppressDialogs);
    EXPECT_FALSE(dialog->boolSuppressError);
    EXPECT_TRUE(prompt.Records.isEmpty());
    EXPECT_EQ(UpdateNotice_TickText(QStringLiteral("UPDATE AVAILABLE")), QStringLiteral("CLICK HERE TO UPDATE"));
    EXPECT_EQ(UpdateNotice_TickText(QStringLiteral("CLICK HERE TO UPDATE")), QStringLiteral("UPDATE AVAILABLE"));

    // A newer version without files is no update.
    server.Files[kControl] = controlFile("99.0");
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
}

TEST_F(UpdateDialogTest, NotificationOffMeansTheServerIsNotAsked)
{
    answerFirstStart(false);
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(UpdateDialogTest, FirstStartPageAnsweredNoStoresTheChoiceAndSkipsTheCheck)
{
    TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser,
                                         QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate"));
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    auto dialog = makeDialog();
    ASSERT_TRUE(dialog->AuFirstTimeStart);
    int shownPage = -1;
    QTimer::singleShot(0, dialog.get(), [&] {
        shownPage = dialog->cxUpdatePageControl->currentIndex();
        dialog->R2->click();
        dialog->CloseFirstStartClick();
    });
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_EQ(shownPage, TUpdateAvailableDialog::pgFirstStart);
    EXPECT_TRUE(server.Requests.isEmpty());

    auto next = makeDialog();
    EXPECT_FALSE(next->AuFirstTimeStart);
    EXPECT_FALSE(next->boolAutoUpdateNotificationEnabled);
}

TEST_F(UpdateDialogTest, ServerThatDoesNotAnswerLeavesTheSilentCheckSilent)
{
    server.Silent = true;
    auto dialog = makeDialog();
    dialog->WebUpdate1.ReceiveTimeoutMs = 200;
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_EQ(server.Requests, QStringList{kControl});
    EXPECT_TRUE(prompt.Records.isEmpty());
    EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusAccessError);
}

TEST_F(UpdateDialogTest, StartupCheckReturnsAtOnceAndAnswersLater)
{
    // The start-up check must not hold up the first window while the server
    // (or its name lookup) takes its time: it answers through the callback.
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    auto dialog = makeDialog();
    struct Case
    {
        bool silentServer;
        bool available;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.silentServer);
        server.Silent = c.silentServer;
        server.Requests.clear();
        dialog->WebUpdate1.ReceiveTimeoutMs = 300;
        std::optional<bool> answer;
        dialog->CheckForUpdateAutoAsync([&answer](bool available) { answer = available; });
        EXPECT_FALSE(answer.has_value());
        EXPECT_TRUE(server.Requests.isEmpty());
        qd70test::WaitUntil([&answer] { return answer.has_value(); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.available);
        EXPECT_EQ(dialog->boolUpdateAvailable, c.available);
        EXPECT_EQ(server.Requests, QStringList{kControl});
        EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    }
}

TEST_F(UpdateDialogTest, VerifiedDownloadIsSavedAndHandedOver)
{
    auto dialog = runUpdate(controlFile("99.0", sha(kPackage), "Faster scans."), kPackage);
    EXPECT_EQ(dialog->UpdateInfoMemo->toPlainText(), QStringLiteral("Faster scans."));
    EXPECT_EQ(dialog->checklist->count(), 1);
    QFile saved(updatesFolder() + QStringLiteral("/99.0/qd70link_99.0_amd64.deb"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), kPackage);
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
    EXPECT_TRUE(prompt.Records[0].Text.contains(saved.fileName()));
}

TEST_F(UpdateDialogTest, CorruptedDownloadIsRefused)
{
    QByteArray corrupted = kPackage;
    corrupted[3] = 'X';
    auto dialog = runUpdate(controlFile("99.0", sha(kPackage)), corrupted);
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Update aborted : Signature Error #11\r\r"
                                                         "The file qd70link_99.0_amd64.deb does not match the checksum "
                                                         "of the control file; nothing was saved.\r\r"
                                                         "Please check your connection or retry at a later time.")});
    EXPECT_TRUE(dialog->boolAbortAutoUpdate);
    EXPECT_TRUE(QDir(updatesFolder() + QStringLiteral("/99.0")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(UpdateDialogTest, ANewAttemptAfterABadChecksumReadsTheCorrectedControlFile)
{
    QByteArray corrupted = kPackage;
    corrupted[3] = 'X';
    // The server's control file lists the checksum of another package.
    auto dialog = runUpdate(controlFile("99.0", sha(corrupted)), kPackage);
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_TRUE(prompt.Texts()[0].startsWith(QStringLiteral("Update aborted : Signature Error #11")));
    // Corrected on the server; the dialog opens again on "Updates are available!".
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    server.Requests.clear();
    prompt.Records.clear();
    dialog->boolUpdateAvailable = true; // as the check that offered the update left it
    QTimer::singleShot(0, dialog.get(), [&] {
        EXPECT_EQ(dialog->cxUpdatePageControl->currentIndex(), TUpdateAvailableDialog::pgAvailable);
        QTimer user;
        playUser(*dialog, user);
        dialog->UpdateNowClick();
    });
    dialog->ShowUpdateDialog(QString());
    EXPECT_EQ(server.Requests, (QStringList{kControl, kPackagePath}));
    QFile saved(updatesFolder() + QStringLiteral("/99.0/qd70link_99.0_amd64.deb"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), kPackage);
    ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
}

TEST_F(UpdateDialogTest, AFileWithoutChecksumIsNeitherDownloadedNorInstalled)
{
    // No checksum in the control file.
    auto dialog = runUpdate("[update]\nversion=99.0\n[file]\nurl=qd70link_99.0_amd64.deb\n", kPackage);
    EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusSignatureError);
    EXPECT_FALSE(server.Requests.contains(kPackagePath));
    EXPECT_FALSE(QFile::exists(updatesFolder() + QStringLiteral("/99.0/qd70link_99.0_amd64.deb")));

}

QString savedPackage()
{
    return updatesFolder() + QStringLiteral("/99.0/qd70link_99.0_amd64.deb");
}

// Far more than any bound: a body that would take this much has not been stopped.
constexpr qint64 kHugeBody = 64LL * 1024 * 1024;
// What may have gone out before the program stopped a transfer: its bound and
// what the system's buffers hold on the way.
constexpr qint64 kStoppedWithin = 16LL * 1024 * 1024;

// The largest that any file in the folder (the temporary file of a download
// among them) was at any step of a transfer.
qint64 largestFileIn(const QString &folder)
{
    qint64 largest = 0;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        largest = std::max(largest, entry.size());
    return largest;
}

// A control file is a few kilobytes: one beyond its bound is refused as it
// arrives and its download stops there, whether the server declares its
// length or not, in the check by hand and in the silent one at start.
TEST_F(UpdateDialogTest, AControlFileBeyondItsBoundIsRefusedAsItArrives)
{
    for (const bool declared : {true, false})
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(declared ? "length declared" : "no length") + (silent ? ", silent" : ""));
            server.Streams[kControl] = {kHugeBody, declared, 'x'};
            server.Sent.clear();
            prompt.Clear();
            auto dialog = makeDialog();
            if (silent) {
                std::optional<bool> answer;
                dialog->CheckForUpdateAutoAsync([&answer](bool available) { answer = available; });
                ASSERT_TRUE(qd70test::WaitUntil([&answer] { return answer.has_value(); }, 60000));
                EXPECT_FALSE(*answer);
                EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
            } else {
                EXPECT_FALSE(dialog->CheckForUpdate(false));
                ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
                const QString text = prompt.Records[0].Text;
                EXPECT_TRUE(text.startsWith(QStringLiteral("Update aborted : Incorrect Source Error #10\r\r"
                                                           "The control file at ")))
                    << qPrintable(text);
                EXPECT_TRUE(text.contains(QStringLiteral("larger than 1.0 MB"))) << qPrintable(text);
            }
            EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusIncorrectSource);
            EXPECT_FALSE(dialog->WebUpdate1.HasInfo());
            EXPECT_LT(server.Sent.value(kControl), kStoppedWithin);
        }
}

// A package is taken to its declared size at most (or to the stated bound
// when it declares none), goes to the disk as it comes, and is kept only at
// exactly its declared size.
TEST_F(UpdateDialogTest, APackageIsTakenOnlyToItsDeclaredSize)
{
    using Stream = TinyHttpServer::Stream;
    const QByteArray exact = QByteArray::number(kPackage.size());
    const struct
    {
        const char *name;
        QByteArray sizeLine; // empty: no size declared
        std::optional<Stream> stream; // none: kPackage
        qint64 bound;                 // the most the temporary file may hold
        const char *refusal;          // nullptr: saved
    } cases[] = {
        {"declared size", "size=" + exact, {}, kPackage.size(), nullptr},
        {"longer than declared", "size=10", {}, 10, "is longer than the 10 bytes that the control file declares"},
        {"shorter than declared", "size=" + QByteArray::number(kPackage.size() + 5), {}, kPackage.size(),
         "is 33 bytes, not the 38 bytes that the control file declares"},
        {"huge body without a length", "size=100", Stream{kHugeBody, false, 'x'}, 100,
         "is longer than the 100 bytes that the control file declares"},
        {"huge body with its length", "size=100", Stream{kHugeBody, true, 'x'}, 100,
         "is longer than the 100 bytes that the control file declares"},
        {"huge body, no size declared", {}, Stream{kHugeBody, false, 'x'}, 1024 * 1024,
         "is larger than 1.0 MB, the most taken of a file whose size the control file does not declare"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(updatesFolder()).removeRecursively();
        prompt.Clear();
        server.Sent.clear();
        server.Files.remove(kPackagePath);
        server.Streams.remove(kPackagePath);
        if (c.stream)
            server.Streams[kPackagePath] = *c.stream;
        else
            server.Files[kPackagePath] = kPackage;
        server.Files[kControl] = "[update]\nversion=99.0\n[file]\nurl=qd70link_99.0_amd64.deb\nsha256=" + sha(kPackage)
                                 + "\n" + (c.sizeLine.isEmpty() ? QByteArray() : c.sizeLine + "\n");
        auto dialog = makeDialog();
        dialog->WebUpdate1.LargestFile = 1024 * 1024;
        qint64 largest = 0;
        const auto shown = dialog->WebUpdate1.OnFileProgress;
        dialog->WebUpdate1.OnFileProgress = [&](const QString &name, qint64 done, qint64 total) {
            largest = std::max(largest, largestFileIn(updatesFolder() + QStringLiteral("/99.0")));
            shown(name, done, total);
        };
        updateNow(*dialog);
        EXPECT_LE(largest, c.bound);
        ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
        if (!c.refusal) {
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
            QFile saved(savedPackage());
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), kPackage);
            continue;
        }
        const QString text = prompt.Records[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Update aborted : Signature Error #11\r\r"
                                                   "The file qd70link_99.0_amd64.deb ")))
            << qPrintable(text);
        EXPECT_TRUE(text.contains(QLatin1String(c.refusal))) << qPrintable(text);
        EXPECT_TRUE(QDir(updatesFolder() + QStringLiteral("/99.0")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        if (c.stream) {
            EXPECT_LT(server.Sent.value(kPackagePath), kStoppedWithin);
        }
    }
}

// However large a package, it goes to the disk as it comes: of what the
// transfer has handed to the program, no more than a few read buffers are
// ever still off the disk, however late its event loop runs. (What the
// toolkit's network thread and the test's own server keep on the way is not
// the program's: the process's heap is no measure of it.)
TEST_F(UpdateDialogTest, APackageGoesToTheDiskAsItComes)
{
    constexpr qint64 Size = 48LL * 1024 * 1024;
    constexpr qint64 Held = 1024 * 1024;
    server.Streams[kPackagePath] = {Size, false, 'x'};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 at = 0; at < Size; at += 1024 * 1024)
        hash.addData(TinyHttpServer::streamBytes(at, std::min<qint64>(1024 * 1024, Size - at), 'x'));
    server.Files[kControl] = "[update]\nversion=99.0\n[file]\nurl=qd70link_99.0_amd64.deb\nsha256="
                             + hash.result().toHex() + "\nsize=" + QByteArray::number(Size) + "\n";
    auto dialog = makeDialog();
    qint64 most = 0;
    qint64 reports = 0;
    const auto shown = dialog->WebUpdate1.OnFileProgress;
    dialog->WebUpdate1.OnFileProgress = [&](const QString &name, qint64 done, qint64 total) {
        most = std::max(most, done - largestFileIn(updatesFolder() + QStringLiteral("/99.0")));
        ++reports;
        shown(name, done, total);
    };
    updateNow(*dialog);
    ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
    EXPECT_EQ(QFileInfo(savedPackage()).size(), Size);
    EXPECT_GT(reports, 1);
    EXPECT_LE(most, Held);
}

// A server that accepts the connection and never answers ends the check, or
// the package's download, after the receive time-out, and the message says
// so: nobody cancelled anything.
TEST_F(UpdateDialogTest, AServerThatSendsNothingIsNamedAsTheCause)
{
    server.Files[kPackagePath] = kPackage;
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "package" : "control file");
        prompt.Clear();
        server.Files[kControl] = controlFile("99.0", sha(kPackage));
        server.SilentPaths = {package ? kPackagePath : kControl};
        auto dialog = makeDialog();
        dialog->WebUpdate1.ReceiveTimeoutMs = 200;
        const QString text = accessErrorOf(*dialog, package);
        EXPECT_TRUE(text.contains(serverCause(package ? kPackagePath : kControl, QStringLiteral("sent nothing for 0.2 s."))))
            << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("canceled"), Qt::CaseInsensitive)) << qPrintable(text);
        EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusAccessError);
        EXPECT_FALSE(QFile::exists(savedPackage()));
    }
}

// A server that keeps sending, a byte now and then, does not keep a transfer
// going for ever: a control file may take TransferTimeLimitMs, a package that
// and its size at LowestRate. The message names the slow server.
TEST_F(UpdateDialogTest, ATrickledTransferEndsAtItsTimeBound)
{
    EXPECT_EQ(TWebUpdate().TransferTimeLimitMs, 60 * 1000);
    EXPECT_EQ(TWebUpdate().LowestRate, 8 * 1024);
    // 200 bytes, one each 20 ms: 4 s to the end, far beyond the bounds below.
    const TinyHttpServer::Stream trickle{200, true, 'x', 20};
    const struct
    {
        const char *name;
        bool package;
        bool silentCheck;
        const char *allowance;
    } cases[] = {
        {"control file", false, false, "when the 0.3 s that a control file may take were over; it was stopped there"},
        {"control file, silent check at start", false, true, nullptr},
        {"package", true, false,
         "when the 0.5 s that a file of 200 bytes may take (0.3 s to start, then 1000 bytes a second) were over"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(updatesFolder()).removeRecursively();
        prompt.Clear();
        server.Sent.clear();
        server.Files.remove(kControl);
        server.Streams.clear();
        if (c.package) {
            server.Files[kControl] = "[update]\nversion=99.0\n[file]\nurl=qd70link_99.0_amd64.deb\nsha256="
                                     + sha(kPackage) + "\nsize=200\n";
            server.Streams[kPackagePath] = trickle;
        } else {
            server.Streams[kControl] = trickle;
        }
        auto dialog = makeDialog();
        dialog->WebUpdate1.TransferTimeLimitMs = 300;
        dialog->WebUpdate1.LowestRate = 1000;
        const QString path = c.package ? kPackagePath : kControl;
        if (c.silentCheck) {
            std::optional<bool> answer;
            dialog->CheckForUpdateAutoAsync([&answer](bool available) { answer = available; });
            ASSERT_TRUE(qd70test::WaitUntil([&answer] { return answer.has_value(); }, 60000));
            EXPECT_FALSE(*answer);
            EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
        } else {
            const QString text = accessErrorOf(*dialog, c.package);
            EXPECT_TRUE(text.contains(serverCause(path, QStringLiteral("sends it too slowly: ")))) << qPrintable(text);
            EXPECT_TRUE(text.contains(QLatin1String(c.allowance))) << qPrintable(text);
        }
        EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusAccessError);
        EXPECT_LT(server.Sent.value(path), trickle.Length);
        EXPECT_FALSE(QFile::exists(savedPackage()));
    }
}

// "&Cancel" on the check page, or closing the window, while the server is
// asked ends the check with the window: no message comes after it.
TEST_F(UpdateDialogTest, CancelOnTheCheckPageStopsTheCheck)
{
    server.Silent = true;
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow ? "window closed" : "Cancel");
        prompt.Clear();
        server.Requests.clear();
        server.Closed = 0;
        auto dialog = makeDialog();
        // A check left running would end after this with an error message,
        // before the dialog's exec returns (the check runs inside it).
        dialog->WebUpdate1.ReceiveTimeoutMs = 2000;
        QPushButton *cancel = nullptr;
        for (QPushButton *b : dialog->cxUpdatePageControl->widget(TUpdateAvailableDialog::pgCheck)
                                  ->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("&Cancel"))
                cancel = b;
        ASSERT_NE(cancel, nullptr);
        bool pressed = false;
        QTimer user;
        user.setInterval(5);
        // The user acts once the server has the request.
        QObject::connect(&user, &QTimer::timeout, dialog.get(), [&] {
            if (pressed || server.Requests.isEmpty())
                return;
            pressed = true;
            if (closeWindow)
                dialog->close();
            else
                cancel->click();
        });
        QTimer::singleShot(0, dialog.get(), [&] {
            user.start();
            dialog->CheckNowBtn->click();
        });
        dialog->ShowUpdateDialog(QString());
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusCancelled);
        // The connection was given up, not left to its time-out.
        EXPECT_TRUE(qd70test::WaitUntil([this] { return server.Closed == 1; }, 10000));
        EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
    }
}

// Trust goes by where each response came from in the end. The mirror is
// 127.0.0.1 over plain HTTP; 127.0.0.2 stands for another host.
TEST_F(UpdateDialogTest, RedirectsAreFollowedOnlyWhereTheyStayTrusted)
{
    TinyHttpServer otherHost(QHostAddress(QStringLiteral("127.0.0.2")));
    TinyHttpServer otherPort;
    // Another host's offer of its own package; and the right package, served
    // elsewhere.
    const QByteArray evil("a package from elsewhere\n");
    const QString evilPath = QStringLiteral("/evil/qd70link_99.0_amd64.deb");
    otherHost.Files[kControl] =
        "[update]\nversion=99.0\n[file]\nurl=" + (otherHost.base() + evilPath).toUtf8() + "\nsha256=" + sha(evil) + "\n";
    otherHost.Files[evilPath] = evil;
    otherHost.Files[kPackagePath] = kPackage;
    otherPort.Files[kPackagePath] = kPackage;
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    server.Files[kPackagePath] = kPackage;
    const struct
    {
        const char *name;
        QString path;
        TinyHttpServer *target;
        bool followed;
    } cases[] = {
        {"control file to another host", kControl, &otherHost, false},
        {"package to another host", kPackagePath, &otherHost, false},
        {"package to the mirror's other port", kPackagePath, &otherPort, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(updatesFolder()).removeRecursively();
        prompt.Clear();
        otherHost.Requests.clear();
        server.Redirects.clear();
        server.Redirects[c.path] = c.target->base() + c.path;
        updateNow(*makeDialog());
        ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
        if (c.followed) {
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
            QFile saved(savedPackage());
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), kPackage);
            continue;
        }
        // Refused before anything was asked of the other host, saying what and why.
        EXPECT_TRUE(otherHost.Requests.isEmpty());
        EXPECT_FALSE(QFile::exists(savedPackage()));
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Error);
        const QString text = prompt.Records[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Update aborted : Incorrect Source Error #10\r\r"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(otherHost.base() + c.path)) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("only HTTPS"))) << qPrintable(text);
    }
}

// A transfer that fails says why, the same way every time: a redirect to an
// address of another kind than the web's, a redirect loop.
TEST_F(UpdateDialogTest, AFailedTransferNamesItsCause)
{
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    const struct
    {
        const char *name;
        QMap<QString, QString> redirects;
        const char *cause;
    } cases[] = {
        {"to a local file", {{kControl, QStringLiteral("file:///etc/passwd")}},
         "sent it on to file:///etc/passwd, whose scheme \"file\" is not supported"},
        {"to data", {{kControl, QStringLiteral("data:text/plain,%5Bupdate%5D%0Aversion%3D99.0")}},
         "whose scheme \"data\" is not supported"},
        {"to itself", {{kControl, server.base() + kControl}}, "too many redirects"},
        {"back and forth", {{kControl, server.base() + QStringLiteral("/b")}, {QStringLiteral("/b"), server.base() + kControl}},
         "too many redirects"},
    };
    for (const auto &c : cases)
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            server.Redirects = c.redirects;
            prompt.Clear();
            auto dialog = makeDialog();
            EXPECT_FALSE(dialog->CheckForUpdate(false));
            ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
            const QString text = prompt.Records[0].Text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("Update aborted : Access Error #1\r\r"))) << qPrintable(text);
            EXPECT_TRUE(text.contains(QLatin1String(c.cause))) << qPrintable(text);
            EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusAccessError);
        }
}

// The mirror is this machine: a proxy of the settings never stands between
// the program and it (nor answers for it with a package of its own choosing).
TEST_F(UpdateDialogTest, TheMirrorIsNeverFetchedThroughTheProxy)
{
    TinyHttpServer otherHost(QHostAddress(QStringLiteral("127.0.0.2")));
    const QByteArray evil("the proxy's package\n");
    otherHost.Files[kControl] = controlFile("99.0", sha(evil));
    otherHost.Files[kPackagePath] = evil;
    TinyHttpServer proxy;
    proxy.Redirects[kControl] = otherHost.base() + kControl;
    proxy.Redirects[kPackagePath] = otherHost.base() + kPackagePath;
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    server.Files[kPackagePath] = kPackage;
    auto dialog = makeDialog();
    dialog->UseProxy->setChecked(true);
    dialog->ProxyAddress->setText(QStringLiteral("127.0.0.1"));
    dialog->ProxyPort->setText(QString::number(proxy.port()));
    ASSERT_TRUE(dialog->SaveProxySettings());

    updateNow(*dialog);
    EXPECT_TRUE(proxy.Requests.isEmpty());
    EXPECT_TRUE(otherHost.Requests.isEmpty());
    EXPECT_EQ(server.Requests, (QStringList{kControl, kPackagePath}));
    QFile saved(savedPackage());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), kPackage);
}

// The update server's login is for the update server: not for another port
// of the same machine, whether the control file names it or a redirect leads there.
TEST_F(UpdateDialogTest, TheServerLoginGoesOnlyToTheServersOwnOrigin)
{
    server.Login = "upd:pa55";
    AutoUpdate_WriteServerSettings({server.base(), QStringLiteral("upd"), QStringLiteral("pa55")});
    for (const bool redirected : {false, true}) {
        SCOPED_TRACE(redirected ? "redirected to another port" : "named on another port");
        QDir(updatesFolder()).removeRecursively();
        prompt.Clear();
        TinyHttpServer otherPort;
        otherPort.Login = "upd:pa55";
        otherPort.Files[kPackagePath] = kPackage;
        const QByteArray packageUrl = redirected ? QByteArray("qd70link_99.0_amd64.deb")
                                                 : (otherPort.base() + kPackagePath).toUtf8();
        server.Files[kControl] =
            "[update]\nversion=99.0\n[file]\nurl=" + packageUrl + "\nsha256=" + sha(kPackage) + "\n";
        server.Redirects.clear();
        if (redirected)
            server.Redirects[kPackagePath] = otherPort.base() + kPackagePath;
        auto dialog = makeDialog();
        updateNow(*dialog);
        ASSERT_FALSE(otherPort.Heads.isEmpty());
        for (const QByteArray &head : std::as_const(otherPort.Heads))
            EXPECT_FALSE(head.toLower().contains("authorization")) << head.constData();
        EXPECT_FALSE(QFile::exists(savedPackage()));
        EXPECT_EQ(dialog->WebUpdate1.LastStatus(), wusAccessError);
    }
    // The server itself gets it, for the control file and for the package.
    QDir(updatesFolder()).removeRecursively();
    prompt.Clear();
    server.Redirects.clear();
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    server.Files[kPackagePath] = kPackage;
    updateNow(*makeDialog());
    EXPECT_TRUE(QFile::exists(savedPackage()));
}

TEST_F(UpdateDialogTest, ProxySettingsRoundTripWithoutStoringThePassword)
{
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->ProxyPort->text(), QStringLiteral("8080"));
    EXPECT_FALSE(dialog->WebUpdate1.Proxy.Use);
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Port, 21);

    dialog->UseProxy->setChecked(true);
    dialog->ProxyAddress->setText(QStringLiteral("proxy.local"));
    dialog->ProxyPort->setText(QStringLiteral("3128"));
    dialog->ProxyUserName->setText(QStringLiteral("joe"));
    dialog->ProxyPassword->setText(QStringLiteral("secret"));
    dialog->intProxyReturnPage = TUpdateAvailableDialog::pgCheck;
    dialog->ProxyAcceptClick();
    EXPECT_EQ(dialog->cxUpdatePageControl->currentIndex(), TUpdateAvailableDialog::pgCheck);
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Address, QStringLiteral("proxy.local"));
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Port, 3128);
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Password, QStringLiteral("secret"));

    QFile ini(TRegistryStore::DefaultFileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("secret"));

    auto next = makeDialog();
    EXPECT_TRUE(next->UseProxy->isChecked());
    EXPECT_EQ(next->ProxyAddress->text(), QStringLiteral("proxy.local"));
    EXPECT_EQ(next->ProxyPort->text(), QStringLiteral("3128"));
    EXPECT_EQ(next->ProxyUserName->text(), QStringLiteral("joe"));
    EXPECT_TRUE(next->ProxyPassword->text().isEmpty());

    // A port that is no whole number is refused with a message, nothing stored.
    next->cxUpdatePageControl->setCurrentIndex(TUpdateAvailableDialog::pgProxy);
    next->ProxyPort->setText(QStringLiteral("31x"));
    next->ProxyAcceptClick();
    EXPECT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(next->cxUpdatePageControl->currentIndex(), TUpdateAvailableDialog::pgProxy);
}

TEST_F(UpdateDialogTest, PasswordWrittenInTheClearByAnOlderVersionIsUsedThenRemoved)
{
    TReg reg;
    reg.SetPath(QString::fromLatin1(AutoUpdate_RegistryPath));
    const QString s = QString::fromLatin1(AutoUpdate_ProxySection);
    reg.WriteBoolean(s, QStringLiteral("USE"), true);
    reg.WriteString(s, QStringLiteral("ADDR"), QStringLiteral("proxy.local"));
    reg.WriteString(s, QStringLiteral("PW"), QStringLiteral("oldplain"));
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Password, QStringLiteral("oldplain"));
    // Gone from the file as soon as it was read, before any save.
    EXPECT_EQ(reg.ReadString(s, QStringLiteral("PW"), QStringLiteral("?")), QString());
    QFile ini(TRegistryStore::DefaultFileName());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("oldplain"));
    // The session keeps it: a check made later still sends it.
    dialog->LoadProxySettings();
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Password, QStringLiteral("oldplain"));
    ASSERT_TRUE(dialog->SaveProxySettings());
    EXPECT_EQ(reg.ReadString(s, QStringLiteral("PW"), QStringLiteral("?")), QString());
    EXPECT_EQ(dialog->WebUpdate1.Proxy.Password, QStringLiteral("oldplain"));
}

TEST_F(UpdateDialogTest, ProxyPageFromTheProgramPropertiesClosesOnAccept)
{
    auto dialog = makeDialog();
    QTimer::singleShot(0, dialog.get(), [&] {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->cxUpdatePageControl->currentIndex(), TUpdateAvailableDialog::pgProxy);
        dialog->ProxyAddress->setText(QStringLiteral("p.local"));
        dialog->ProxyAcceptBtn->click();
    });
    dialog->ShowProxySettingDialog();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(makeDialog()->ProxyAddress->text(), QStringLiteral("p.local"));
}

TEST_F(UpdateDialogTest, NotificationBoxesStoreTheChoiceAtOnce)
{
    auto dialog = makeDialog();
    dialog->AutoUpdateNoteCheckBox->setChecked(true);
    dialog->AutoUpdateNoteCheckBox->click();
    EXPECT_FALSE(dialog->AutoUpdateNoteCheckBox2->isChecked());
    EXPECT_TRUE(dialog->R2->isChecked());
    EXPECT_FALSE(makeDialog()->boolAutoUpdateNotificationEnabled);
}

TEST_F(UpdateDialogTest, ServerLoginFromTheSettingsIsSentWhenAskedFor)
{
    server.Login = "upd:pa55";
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    auto withoutLogin = makeDialog();
    EXPECT_FALSE(withoutLogin->CheckForUpdate(false));
    EXPECT_EQ(withoutLogin->WebUpdate1.LastStatus(), wusAccessError);

    prompt.Clear();
    AutoUpdate_WriteServerSettings({server.base(), QStringLiteral("upd"), QStringLiteral("pa55")});
    EXPECT_TRUE(makeDialog()->CheckForUpdate(false));
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(UpdateDialogTest, ProxySettingsAreUsedAndThePasswordIsAskedForWhenUnknown)
{
    TinyHttpServer proxy;
    proxy.ProxyLogin = "joe:pw";
    proxy.Files[kControl] = controlFile("99.0", sha(kPackage));
    // The server named in the settings is another host, reached only through
    // the proxy (the name is never looked up here).
    AutoUpdate_WriteServerSettings({QStringLiteral("http://update.qd70link.invalid"), QString(), QString()});
    auto dialog = makeDialog();
    dialog->UseProxy->setChecked(true);
    dialog->ProxyAddress->setText(QStringLiteral("127.0.0.1"));
    dialog->ProxyPort->setText(QString::number(proxy.port()));
    dialog->ProxyUserName->setText(QStringLiteral("joe"));
    ASSERT_TRUE(dialog->SaveProxySettings());

    // Silent: nobody is asked, and the proxy refuses.
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_TRUE(prompt.Records.isEmpty());
    ASSERT_FALSE(proxy.Requests.isEmpty());
    EXPECT_EQ(proxy.Requests.first(), QStringLiteral("http://update.qd70link.invalid") + kControl);

    // By hand: the password is asked for once and kept for the session.
    int asked = 0;
    dialog->WebUpdate1.OnProxyPassword = [&](const QString &, const QString &user) {
        ++asked;
        EXPECT_EQ(user, QStringLiteral("joe"));
        return QStringLiteral("pw");
    };
    EXPECT_TRUE(dialog->CheckForUpdate(false));
    EXPECT_EQ(asked, 1);
}

TEST_F(UpdateDialogTest, StatusCodesAbortOnceAndCodesWithoutTextAreIgnored)
{
    auto dialog = makeDialog();
    dialog->WebUpdate1.OnStatus(3, QString());
    EXPECT_FALSE(dialog->boolAbortAutoUpdate);
    EXPECT_TRUE(prompt.Records.isEmpty());

    dialog->WebUpdate1.OnStatus(2, QString());
    dialog->WebUpdate1.OnStatus(1, QString());
    EXPECT_TRUE(dialog->boolAbortAutoUpdate);
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Update aborted : Update Not Found Error #2\r\r"
                                                         "Please check your connection or retry at a later time.")});

    prompt.Clear();
    dialog->boolAbortAutoUpdate = false;
    dialog->boolSuppressError = true;
    dialog->WebUpdate1.OnStatus(1, QString());
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(UpdateDialogTest, EveryFileUnmarkedKeepsNextDisabledAndCancelStopsTheUpdate)
{
    server.Files[kControl] = controlFile("99.0", sha(kPackage));
    server.Files[kPackagePath] = kPackage;
    auto dialog = makeDialog();
    ASSERT_TRUE(dialog->CheckForUpdate(false));
    bool nextEnabled = true;
    bool seen = false;
    // The update reads the control file anew first: the user acts once the
    // file list is shown.
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, dialog.get(), [&] {
        if (seen || dialog->cxUpdatePageControl->currentIndex() != TUpdateAvailableDialog::pgFiles)
            return;
        seen = true;
        dialog->checklist->item(0)->setCheckState(Qt::Unchecked);
        nextEnabled = dialog->NextFilesBtn->isEnabled();
        dialog->boolUpdateStatus = 2;
    });
    user.start();
    dialog->UpdateNowClick();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(nextEnabled);
    EXPECT_TRUE(dialog->boolAbortAutoUpdate);
    EXPECT_FALSE(server.Requests.contains(kPackagePath));
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(UpdateDialogTest, WithoutAServerTheDialogIsNotInitialized)
{
    EXPECT_EQ(AutoUpdate_ControlFileUrl(QStringLiteral("https://host:8443//")),
              QStringLiteral("https://host:8443/update/KCMC/QD70LINKP/QD70LINKP.INF"));
    AutoUpdate_WriteServerSettings({QStringLiteral("  "), QString(), QString()});
    auto dialog = makeDialog();
    EXPECT_FALSE(dialog->AuInitialized);
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_FALSE(dialog->CheckForUpdate(true));
    EXPECT_EQ(prompt.Texts(), QStringList(2, QStringLiteral("Automatic Update Not Initialized!")));
    EXPECT_TRUE(server.Requests.isEmpty());
}

} // namespace
