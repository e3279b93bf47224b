// Serial transport on a socat terminal pair, the port table, and the TCP client.
#include "platform/kelserialport.h"
#include "platform/keltcpclient.h"
#include "support/scriptedprompt.h"
#include "support/socatlink.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList debugLines;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    debugLines.append(message);
}

TEST(KelSerialPortTable, DefaultOrderAndOverrides)
{
    EXPECT_EQ(TKelSerialPortTable::SortPaths({"/dev/ttyUSB1", "/dev/ttyS10", "/dev/rfcomm0", "/dev/ttyS2",
                                              "/dev/ttyACM0", "/dev/ttyUSB0"}),
              QStringList({"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyACM0",
                           "/dev/rfcomm0"}));

    TKelSerialPortTable &table = TKelSerialPortTable::Instance();
    const QMap<int, QString> defaults = TKelSerialPortTable::DefaultTable();
    table.SetOverride(201, "/tmp/my-line");
    EXPECT_EQ(table.DevicePath(201), "/tmp/my-line");
    bool listed = false;
    for (const auto &entry : table.Entries())
        listed = listed || (entry.Number == 201 && entry.Path == "/tmp/my-line" && entry.Overridden);
    EXPECT_TRUE(listed);
    table.ClearOverride(201);
    EXPECT_EQ(table.DevicePath(201), defaults.value(201));

    TKelSerialPort port;
    QString error;
    table.SetOverride(202, QString());
    EXPECT_FALSE(port.Open(202, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(port.IsActive());
    table.ClearOverride(202);
}

TEST(KelSerialPortTable, OverridesKeptInAPerUserFile)
{
    const QString fileName = qd70test::testHome() + "/ports/serialports.txt";
    TKelSerialPortTable table;
    table.SetOverride(3, "/dev/ttyUSB0");
    table.SetOverride(12, "/dev/pts/7");
    ASSERT_TRUE(table.Save(fileName));

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
    file.write("garbage\n0=/dev/zero\n256=/dev/x\n7=\n");
    file.close();

    TKelSerialPortTable loaded;
    loaded.SetOverride(99, "/dev/old");
    ASSERT_TRUE(loaded.Load(fileName));
    EXPECT_EQ(loaded.Overrides(), (QMap<int, QString>{{3, "/dev/ttyUSB0"}, {12, "/dev/pts/7"}}));
    EXPECT_FALSE(loaded.Load(fileName + ".missing"));
    EXPECT_EQ(loaded.Overrides().size(), 2);
}

// A device path holding a NUL would open the device named up to it: the map
// refuses such a line with a message and reads on; the port refuses such a
// path rather than open the device it is cut to.
TEST(KelSerialPortTable, ADevicePathHoldingANulIsRefused)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    const QString fileName = qd70test::testHome() + "/ports/nul/serialports.txt";
    TKelSerialPortTable table;
    table.SetOverride(3, "/dev/ttyUSB0");
    ASSERT_TRUE(table.Save(fileName));
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("12=" + QFile::encodeName(pair.EndA()) + QByteArrayLiteral("\0/etc/shadow\n5=/dev/ttyS1\n"));
    }
    TKelSerialPortTable loaded;
    qd70test::ScriptedPrompt prompt;
    ASSERT_TRUE(loaded.Load(fileName));
    EXPECT_EQ(loaded.Overrides(), (QMap<int, QString>{{3, "/dev/ttyUSB0"}, {5, "/dev/ttyS1"}}));
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    const QString text = prompt.Records[0].Text;
    EXPECT_TRUE(text.contains(fileName)) << qPrintable(text);
    EXPECT_TRUE(text.contains("holding a NUL character")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Com12 = " + pair.EndA() + "\\0/etc/shadow")) << qPrintable(text);

    TKelSerialPort port;
    QString error;
    EXPECT_FALSE(port.OpenPath(pair.EndA() + QChar(u'\0') + "/etc/shadow", {}, &error));
    EXPECT_FALSE(port.IsActive());
    EXPECT_EQ(port.OpenError().Kind, TKelSerialOpenFailure::Other);
    EXPECT_TRUE(error.contains("the name holds a NUL character")) << qPrintable(error);
    // The device it is cut to was never opened: it is free for another.
    TKelSerialPort other;
    EXPECT_TRUE(other.OpenPath(pair.EndA(), {}));
}

TEST(KelSerialPortTable, LongLinesAndHugeFilesOfThePortMap)
{
    const QString fileName = qd70test::testHome() + "/ports/huge/serialports.txt";
    TKelSerialPortTable table;
    table.SetOverride(3, "/dev/ttyUSB0");
    ASSERT_TRUE(table.Save(fileName));
    {
        // A line longer than any port number and path: skipped, the next one read.
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("4=/dev/" + QByteArray(9000, 'x') + "\n5=/dev/ttyS1\n");
    }
    TKelSerialPortTable loaded;
    qd70test::ScriptedPrompt prompt;
    ASSERT_TRUE(loaded.Load(fileName));
    EXPECT_EQ(loaded.Overrides(), (QMap<int, QString>{{3, "/dev/ttyUSB0"}, {5, "/dev/ttyS1"}}));
    EXPECT_TRUE(prompt.Records.isEmpty());

    // A file far larger than any port map: refused with a message, nothing
    // loaded, and never written over.
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray("\r\n").repeated(3 * 1024 * 1024));
    }
    const qint64 size = QFileInfo(fileName).size();
    TKelSerialPortTable refused;
    refused.SetOverride(9, "/dev/before");
    EXPECT_FALSE(refused.Load(fileName));
    EXPECT_EQ(refused.Overrides(), (QMap<int, QString>{{9, "/dev/before"}}));
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    EXPECT_TRUE(prompt.Records[0].Text.contains(fileName)) << qPrintable(prompt.Records[0].Text);
    EXPECT_TRUE(prompt.Records[0].Text.contains("far larger than a serial-port map can be"))
        << qPrintable(prompt.Records[0].Text);
    EXPECT_FALSE(refused.Save(fileName));
    EXPECT_EQ(QFileInfo(fileName).size(), size);
}

TEST(KelSerialPort, LineSettingsSendWaitReadAndPurge)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    TKelSerialPortTable::Instance().SetOverride(203, pair.EndA());

    // Mark parity, 7 data bits and RS-485: a terminal knows no RS-485 mode,
    // so the port opens without it and a debug line says so.
    TKelSerialPortSettings settings;
    settings.Baud = 19200;
    settings.Parity = TKelSerialParity::Mark;
    settings.DataBits = 7;
    settings.StopBits = TKelSerialStopBits::Two;
    settings.Rs485 = true;
    TKelSerialPort a;
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QString error;
    const bool opened = a.Open(203, settings, &error);
    qInstallMessageHandler(previous);
    ASSERT_TRUE(opened) << error.toStdString();
    EXPECT_TRUE(a.IsActive());
    EXPECT_TRUE(debugLines.join('\n').contains("RS-485")) << debugLines.join('\n').toStdString();

    TKelSerialPort b;
    for (TKelSerialParity parity : {TKelSerialParity::Space, TKelSerialParity::Odd, TKelSerialParity::Even,
                                    TKelSerialParity::None}) {
        TKelSerialPortSettings other;
        other.Parity = parity;
        ASSERT_TRUE(b.OpenPath(pair.EndB(), other, &error)) << error.toStdString();
    }

    ASSERT_TRUE(a.Send("hello"));
    EXPECT_EQ(b.WaitForBytes(5, 3000), 5);
    EXPECT_EQ(b.Read(1027), "hello");

    // The wait runs the event loop and ends at its time-out when too little came.
    bool timerRan = false;
    QTimer::singleShot(5, [&] { timerRan = true; });
    ASSERT_TRUE(a.Send("ab"));
    ASSERT_EQ(b.WaitForBytes(2, 3000), 2); // both bytes are through the line
    EXPECT_EQ(b.WaitForBytes(10, 200), 2);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(b.Read(1), "a");
    EXPECT_EQ(b.Read(1027), "b");

    // Purge drops what has arrived.
    ASSERT_TRUE(b.Send("stale"));
    EXPECT_EQ(a.WaitForBytes(5, 3000), 5);
    a.PurgeInput();
    EXPECT_EQ(a.BytesAvailable(), 0);

    a.Close();
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(a.Send("x"));
    EXPECT_TRUE(a.Read(10).isEmpty());
    TKelSerialPortTable::Instance().ClearOverride(203);
}

// The messages that run during a wait may close the port (the program's
// close of its communication): the wait ends there, with nothing buffered.
TKelSerialPort *closedByTheMessages = nullptr;

TEST(KelSerialPort, AWaitWhoseMessagesCloseThePortEnds)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    TKelSerialPort port;
    QString error;
    const auto closePort = [] { closedByTheMessages->Close(); };
    closedByTheMessages = &port;
    for (const bool reply : {false, true}) {
        SCOPED_TRACE(reply ? "a reply's wait" : "a wait for bytes");
        ASSERT_TRUE(port.OpenPath(pair.EndA(), {}, &error)) << error.toStdString();
        if (reply)
            EXPECT_EQ(port.WaitForReply({0, 5, 3000, 100}, closePort), TKelSerialReplyEnd::Closed);
        else
            EXPECT_EQ(port.WaitForBytes(5, 3000, closePort), 0);
        EXPECT_FALSE(port.IsActive());
    }
    closedByTheMessages = nullptr;
}

// A reply's wait: the bytes ahead of the reply (the line's echo of the
// request) are not its beginning; the reply is whole once all are there.
TEST(KelSerialPort, ReplyWaitTellsHowItEnded)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    TKelSerialPort a;
    TKelSerialPort b;
    QString error;
    ASSERT_TRUE(a.OpenPath(pair.EndA(), {}, &error)) << error.toStdString();
    ASSERT_TRUE(b.OpenPath(pair.EndB(), {}, &error)) << error.toStdString();

    ASSERT_TRUE(a.Send("echo"));
    EXPECT_EQ(b.WaitForReply({0, 4, 3000, 3000}), TKelSerialReplyEnd::Whole);
    // Nothing after the echo: the reply never began.
    EXPECT_EQ(b.WaitForReply({4, 8, 100, 3000, 3000}), TKelSerialReplyEnd::NotBegun);
    ASSERT_TRUE(a.Send("ply!"));
    EXPECT_EQ(b.WaitForReply({4, 8, 3000, 3000, 3000}), TKelSerialReplyEnd::Whole);
    EXPECT_EQ(b.Read(1027), "echoply!");
    // Part of a reply, and then nothing.
    ASSERT_TRUE(a.Send("part"));
    EXPECT_EQ(b.WaitForReply({0, 8, 3000, 100}), TKelSerialReplyEnd::Gap);
    EXPECT_EQ(b.Read(1027), "part");
    EXPECT_EQ(b.WaitForReply({0, 8, 100, 100}), TKelSerialReplyEnd::NotBegun);
}

// An adapter that is unplugged leaves the port open on our side; the driver
// reports it gone at the next use, and from then on the port is inactive.
TEST(KelSerialPort, DeviceThatGoesAwayMakesThePortInactive)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    TKelSerialPort a;
    QString error;
    ASSERT_TRUE(a.OpenPath(pair.EndA(), {}, &error)) << error.toStdString();
    ASSERT_TRUE(a.IsActive());
    ASSERT_TRUE(a.Send("x"));

    pair.Stop(); // the far end of the pair is closed
    a.PurgeInput();
    a.Send("poll");
    a.WaitForBytes(8, 200);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(a.Send("again"));

    // Opened again on a live line, it is active again.
    qd70test::SocatLink other;
    ASSERT_TRUE(other.StartPair()) << other.Error().toStdString();
    ASSERT_TRUE(a.OpenPath(other.EndA(), {}, &error)) << error.toStdString();
    EXPECT_TRUE(a.IsActive());
}

// Why a device did not open, in terms the user can act on: not there, a port
// number without a device, or held by another program (here another port of
// this program, which has it locked).
TEST(KelSerialPort, OpenFailureTellsTheCause)
{
    TKelSerialPort port;
    EXPECT_FALSE(port.OpenPath(QStringLiteral("/nonexistent/qd70-port"), {}));
    EXPECT_EQ(port.OpenError().Kind, TKelSerialOpenFailure::Missing);
    EXPECT_EQ(port.OpenError().Path, "/nonexistent/qd70-port");

    EXPECT_FALSE(port.Open(250, {}));
    EXPECT_EQ(port.OpenError().Kind, TKelSerialOpenFailure::NoDevice);
    EXPECT_EQ(port.OpenError().PortNumber, 250);

    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    TKelSerialPort holder;
    ASSERT_TRUE(holder.OpenPath(pair.EndA(), {}));
    TKelSerialPortTable::Instance().SetOverride(204, pair.EndA());
    EXPECT_FALSE(port.Open(204, {}));
    EXPECT_EQ(port.OpenError().Kind, TKelSerialOpenFailure::Busy);
    EXPECT_EQ(port.OpenError().Path, pair.EndA());
    EXPECT_EQ(port.OpenError().PortNumber, 204);
    TKelSerialPortTable::Instance().ClearOverride(204);

    // Once the other lets it go, it opens.
    holder.Close();
    EXPECT_TRUE(port.OpenPath(pair.EndA(), {}));
    EXPECT_EQ(port.OpenError().Kind, TKelSerialOpenFailure::None);
}

// A device that only its group's members may open, opened by an account
// outside the group: the cause names the group and the account. Root may
// open anything, so there the check runs in a child that has dropped to the
// unprivileged account "nobody".
TEST(KelSerialPort, DeviceOfAGroupTheAccountIsNotInSaysWhichGroup)
{
    char name[] = "/tmp/qd70-device-XXXXXX";
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    ::close(file);
    const QString path = QString::fromLocal8Bit(name);
    const group *dialout = ::getgrnam("dialout");
    const bool root = ::geteuid() == 0;
    // Root gives the device to the group "dialout" (or its own), as the
    // system does with serial devices; any other account keeps its own group.
    const gid_t owner = root ? (dialout ? dialout->gr_gid : 0) : ::getegid();
    ASSERT_EQ(::chown(name, ::geteuid(), owner), 0);
    ASSERT_EQ(::chmod(name, 0660), 0);
    const QString groupName = QString::fromLocal8Bit(::getgrgid(owner)->gr_name);
    const auto check = [&] {
        TKelSerialPort port;
        const bool opened = port.OpenPath(path, {});
        const TKelSerialOpenError &error = port.OpenError();
        return !opened && error.Kind == TKelSerialOpenFailure::Permission && error.Group == groupName
               && error.GroupMayOpen && error.User == QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    };
    if (root) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                const passwd *nobody = ::getpwnam("nobody");
                const bool dropped = nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0
                                     && ::setuid(nobody->pw_uid) == 0;
                std::_Exit(!dropped ? 2 : check() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    } else {
        // Not in the group: take the rights from the group too.
        ASSERT_EQ(::chmod(name, 0), 0);
        TKelSerialPort port;
        EXPECT_FALSE(port.OpenPath(path, {}));
        EXPECT_EQ(port.OpenError().Kind, TKelSerialOpenFailure::Permission);
        EXPECT_EQ(port.OpenError().Group, groupName);
    }
    ::unlink(name);
}

TEST(KelTcpClient, ConnectWriteWaitTakeDisconnect)
{
    TKelTcpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(qd70test::freeTcpPort());
    client.SetConnectTimeout(2000);
    QString error;
    EXPECT_FALSE(client.Connect(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(client.HasConnection());
    EXPECT_FALSE(client.Write("x"));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    client.SetPort(server.serverPort());
    ASSERT_TRUE(client.Connect(&error)) << error.toStdString();
    EXPECT_TRUE(client.IsConnected());
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);

    ASSERT_TRUE(client.Write("ping"));
    ASSERT_TRUE(peer->waitForReadyRead(3000));
    EXPECT_EQ(peer->readAll(), "ping");

    EXPECT_FALSE(client.WaitForData(30)); // nothing sent yet
    peer->write("pong");
    ASSERT_TRUE(peer->waitForBytesWritten(3000));
    ASSERT_TRUE(client.WaitForData(3000));
    while (client.InputSize() < 4 && client.WaitForData(1000)) {
    }
    EXPECT_EQ(client.InputSize(), 4);
    EXPECT_EQ(client.TakeInput(), "pong");
    EXPECT_EQ(client.InputSize(), 0);

    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.HasConnection());
    EXPECT_FALSE(client.WaitForData(10));
}

} // namespace
