// The master against libmodbus: Modbus TCP on 127.0.0.1, RTU on a terminal
// pair made by socat, RTU frames over TCP.
#include "comm/kelmodbus.h"
#include "modbuspeers.h"
#include "platform/keltcpclient.h"
#include "support/socatlink.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <mutex>
#include <numeric>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

// Results print as their texts in failure messages.
static void PrintTo(TKelModbus_CheckResponseError error, std::ostream *out)
{
    *out << int(error) << " (" << KelModbus_CheckResponseErrorText[error] << ")";
}

namespace {

// The same checks on every kind of link: one libmodbus server, one open master.
struct Link
{
    std::unique_ptr<qd70test::SocatLink> socat;
    std::unique_ptr<LibmodbusServer> server;
    TKelModbus_Settings settings;
    std::uint8_t address = 1;
};

enum class LinkKind { ModbusTcp, RtuSerial, RtuOverTcp };

std::string kindName(LinkKind kind)
{
    switch (kind) {
    case LinkKind::ModbusTcp:
        return "ModbusTcp";
    case LinkKind::RtuSerial:
        return "RtuSerial";
    case LinkKind::RtuOverTcp:
        return "RtuOverTcp";
    }
    return {};
}

Link makeLink(LinkKind kind)
{
    Link link;
    switch (kind) {
    case LinkKind::ModbusTcp:
        link.server = LibmodbusServer::StartTcp();
        if (link.server)
            link.settings = TestTcpSettings(kmmModbusTcp, link.server->Port());
        break;
    case LinkKind::RtuSerial:
        link.socat = std::make_unique<qd70test::SocatLink>();
        if (link.socat->StartPair()) {
            link.server = LibmodbusServer::StartRtu(link.socat->EndB(), link.address);
            link.settings = TestSerialSettings(kmmModbusRtu, link.socat->EndA());
        }
        break;
    case LinkKind::RtuOverTcp:
        // libmodbus's RTU framing on accepted connections: the master makes
        // a new connection after a time-out.
        link.server = LibmodbusServer::StartRtuOverTcp(link.address);
        if (link.server)
            link.settings = TestTcpSettings(kmmTcpIp, link.server->Port());
        break;
    }
    return link;
}

class KelModbusWire : public testing::TestWithParam<LinkKind>
{
protected:
    void SetUp() override
    {
        link = makeLink(GetParam());
        ASSERT_TRUE(link.server) << (link.socat ? link.socat->Error().toStdString() : "no server");
        for (int i = 0; i < LibmodbusServer::RegisterCount; ++i)
            link.server->SetRegister(i, std::uint16_t(0x1000 + i * 7));
        master.m_evtError = [this](TKelModbus_CheckResponseError error, const QString &description, bool,
                                   TKelModbus_ErrorEventAction &) {
            errors.push_back(error);
            descriptions.push_back(description);
        };
        master.m_evtSend = [this](const TKelBuffer &) { sends.push_back(clock.elapsed()); };
        clock.start();
    }

    bool open(int maxAttempts = 2, int responseMs = 300, int transientMs = 20, int betweenMs = 2)
    {
        TKelModbus_Settings settings = link.settings;
        settings.MaxAttempts = std::uint8_t(maxAttempts);
        settings.Timeout.Response = std::uint16_t(responseMs);
        settings.Delay.TransientError = std::uint16_t(transientMs);
        settings.Delay.BetweenCommands = std::uint16_t(betweenMs);
        return master.Open(settings);
    }

    Link link;
    TKelModbus master;
    QElapsedTimer clock;
    std::vector<TKelModbus_CheckResponseError> errors;
    std::vector<QString> descriptions;
    std::vector<qint64> sends;
};

TEST_P(KelModbusWire, ReadsAndWritesRoundTrip)
{
    ASSERT_TRUE(open());
    for (int count : {1, 13, 125}) {
        std::vector<std::uint16_t> values(count, 0);
        TKelModbus_RequestSettings rs;
        ASSERT_TRUE(master.ReadHoldingRegisters(link.address, 40, values, &rs)) << count;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(values[i], 0x1000 + (40 + i) * 7) << count << " at " << i;
    }
    for (int count : {1, 13, 123}) {
        std::vector<std::uint16_t> values(count);
        std::iota(values.begin(), values.end(), std::uint16_t(0xA000 + count));
        ASSERT_TRUE(master.WriteMultipleRegisters(link.address, 60, values)) << count;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(link.server->Register(60 + i), values[i]) << count << " at " << i;
    }
    std::uint16_t one = 7;
    EXPECT_TRUE(master.WriteMultipleRegisters(link.address, 3, std::uint16_t(0xBEEF)));
    EXPECT_TRUE(master.ReadHoldingRegister(link.address, 3, one));
    EXPECT_EQ(one, 0xBEEF);
    EXPECT_TRUE(master.WriteSingleRegister(link.address, 4, 0x1234));
    EXPECT_EQ(link.server->Register(4), 0x1234);
    EXPECT_TRUE(master.MaskWriteRegister(link.address, 4, 0x00F0, 0x0005));
    EXPECT_EQ(link.server->Register(4), (0x1234 & 0x00F0) | (0x0005 & ~0x00F0));
    EXPECT_TRUE(master.WriteSingleCoil(link.address, 2, true));
    EXPECT_TRUE(errors.empty());
}

TEST_P(KelModbusWire, CountsOutsideTheLimitsSendNothing)
{
    ASSERT_TRUE(open());
    std::vector<std::uint16_t> values(126);
    EXPECT_FALSE(master.ReadHoldingRegisters(link.address, 0, values));
    EXPECT_FALSE(master.ReadHoldingRegisters(link.address, 0, std::span<std::uint16_t>()));
    values.resize(124);
    EXPECT_FALSE(master.WriteMultipleRegisters(link.address, 0, std::span<const std::uint16_t>(values)));
    values.resize(125);
    EXPECT_FALSE(master.WriteMultipleRegisters(link.address, 0, std::span<const std::uint16_t>(values)));
    EXPECT_TRUE(sends.empty());
    EXPECT_EQ(link.server->Requests(), 0);
}

TEST_P(KelModbusWire, ExceptionReplyGivesItsResult)
{
    ASSERT_TRUE(open());
    std::vector<std::uint16_t> values(20);
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegisters(link.address, LibmodbusServer::RegisterCount - 10, values, &rs));
    EXPECT_EQ(rs.ResponseError, kmeIllegalDataAddress_Fatal);
    ASSERT_EQ(errors.size(), 1u); // fatal: asked at once, not retried
    EXPECT_EQ(descriptions[0], "Illegal data address.");
    EXPECT_EQ(sends.size(), 1u);

    // A transient exception is retried until the attempts are spent.
    errors.clear();
    descriptions.clear();
    sends.clear();
    link.server->SetException(6);
    rs.Clear();
    rs.MaxAttempts = 3;
    EXPECT_FALSE(master.ReadHoldingRegisters(link.address, 0, std::span(values).first(2), &rs));
    EXPECT_EQ(rs.ResponseError, kmeSlaveDeviceBusy_Transient);
    EXPECT_EQ(sends.size(), 3u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(descriptions[0], "Device busy.");
}

TEST_P(KelModbusWire, SilentSlaveAfterTheAttemptsWithPauses)
{
    ASSERT_TRUE(open(3, 60, 80, 10));
    std::uint8_t address = link.address;
    if (GetParam() == LinkKind::ModbusTcp)
        link.server->SetSilent(true);
    else
        address = 2; // the RTU server answers device 1 only
    std::uint16_t value = 0;
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegister(address, 0, value, &rs));
    EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(descriptions[0], "No response received.");
    ASSERT_EQ(sends.size(), 3u);
    // Between two sends: the reply time-out, the retry pause and the pause before a send.
    for (std::size_t i = 1; i < sends.size(); ++i)
        EXPECT_GE(sends[i] - sends[i - 1], 60 + 80 + 10) << i;
    if (GetParam() == LinkKind::ModbusTcp) {
        EXPECT_EQ(link.server->Requests(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, KelModbusWire,
                         testing::Values(LinkKind::ModbusTcp, LinkKind::RtuSerial, LinkKind::RtuOverTcp),
                         [](const testing::TestParamInfo<LinkKind> &info) { return kindName(info.param); });

// ---- Modbus TCP specifics ----------------------------------------------------------

TEST(KelModbusTcpWire, ReplySplitOverTwoSegmentsIsAccepted)
{
    auto server = LibmodbusServer::StartTcp();
    ASSERT_TRUE(server);
    for (int i = 0; i < 20; ++i)
        server->SetRegister(i, std::uint16_t(i * 3));
    for (int cut : {3, 9, 20}) {
        // Relays each request to libmodbus and hands its reply on in two segments.
        ScriptedTcpPeer relay([&](const QByteArray &request) {
            const QByteArray reply = ScriptedTcpPeer::Exchange(server->Port(), request);
            return QList<QByteArray>{reply.left(cut), reply.mid(cut)};
        });
        TKelModbus master;
        int errorEvents = 0;
        master.m_evtError = [&](auto, auto, auto, auto &) { ++errorEvents; };
        ASSERT_TRUE(master.Open(TestTcpSettings(kmmModbusTcp, relay.Port())));
        std::vector<std::uint16_t> values(13);
        TKelModbus_RequestSettings rs;
        EXPECT_TRUE(master.ReadHoldingRegisters(1, 2, values, &rs)) << "cut at " << cut;
        EXPECT_EQ(rs.ResponseError, kmeNone);
        EXPECT_EQ(values[12], 14 * 3);
        EXPECT_EQ(relay.Requests().size(), 1) << "no retry";

        // An exception reply (shorter than a normal one) in two segments too.
        std::vector<std::uint16_t> beyond(5);
        rs.Clear();
        EXPECT_FALSE(master.ReadHoldingRegisters(1, LibmodbusServer::RegisterCount - 2, beyond, &rs));
        EXPECT_EQ(rs.ResponseError, kmeIllegalDataAddress_Fatal) << "cut at " << cut;
        EXPECT_EQ(errorEvents, 1);
    }
}

TEST(KelModbusTcpWire, SurplusBytesKeepTheNewestReplyAndReconnect)
{
    auto server = LibmodbusServer::StartTcp();
    ASSERT_TRUE(server);
    server->SetRegister(5, 0x5555);
    ScriptedTcpPeer relay(
        [&](const QByteArray &request) {
            return QList<QByteArray>{QByteArray::fromHex("0102030405") + ScriptedTcpPeer::Exchange(server->Port(), request)};
        },
        0);
    TKelModbus master;
    ASSERT_TRUE(master.Open(TestTcpSettings(kmmModbusTcp, relay.Port())));
    std::uint16_t value = 0;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 5, value));
    EXPECT_EQ(value, 0x5555);
    EXPECT_TRUE(master.IsOpen());
    // The next request runs on the new connection.
    value = 0;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 5, value));
    EXPECT_EQ(value, 0x5555);
    EXPECT_GE(relay.Connections(), 2);
}

TEST(KelModbusTcpWire, TheFrontOfAnotherTransactionsFrameEndsTheConnection)
{
    // The first request gets the front of another transaction's frame, as
    // long as its own answer would be, and then the rest of that frame,
    // which holds what looks like the answer to the next request.
    int requests = 0;
    ScriptedTcpPeer peer([&](const QByteArray &request) {
        const std::uint16_t transaction = std::uint16_t(std::uint8_t(request[0]) << 8 | std::uint8_t(request[1]));
        if (++requests > 1) // answered a moment later
            return QList<QByteArray>{QByteArray(), request.left(2) + QByteArray::fromHex("00000005010302ABCD")};
        const std::uint16_t next = std::uint16_t(transaction + 1);
        const QByteArray front = QByteArray::fromHex("7F7F0000001001030E0000");
        const QByteArray rest = QByteArray(1, char(next >> 8)) + char(next & 0xFF)
                                + QByteArray::fromHex("00000005010302DEAD");
        return QList<QByteArray>{front, rest};
    }, 200);
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, peer.Port());
    settings.MaxAttempts = 1;
    settings.Timeout.Response = 2000; // the front comes at once, the rest and the next answer 200 ms later
    TKelModbus master;
    ASSERT_TRUE(master.Open(settings));
    std::uint16_t value = 0;
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs));
    EXPECT_EQ(rs.ResponseError, kmeTcp_TransactionIdentifier_Transient);
    // The rest of that frame is never read as the next answer: the next
    // request goes on a new connection.
    rs.Clear();
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0, value, &rs)) << KelModbus_ErrorText(rs.ResponseError).toStdString();
    EXPECT_EQ(value, 0xABCD);
    EXPECT_EQ(peer.Connections(), 2);
}

// A gateway answers the request to unit 1 late, once the request to unit 2
// has come, and then finds every unit it is asked for silent. The master
// waits for a late-answering peer only while answers are owed from it:
// once they have come, or their window has passed, a silent unit's request
// holds back the next one no longer than its own attempts take. (Before,
// every silent unit's time-out kept the next request back for the whole
// late-answer window.) The gateway notes when each request comes.
TEST(KelModbusTcpWire, AfterOneLateAnswerSilentUnitsHoldNothingBack)
{
    std::mutex mutex;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> arrivals;
    QByteArray held;
    ScriptedTcpPeer gateway([&](const QByteArray &request) {
        std::lock_guard lock(mutex);
        arrivals.push_back(clock.elapsed());
        if (request.size() < 12)
            return QList<QByteArray>{};
        if (request[6] == 1) {
            held = request;
            return QList<QByteArray>{};
        }
        if (held.isEmpty())
            return QList<QByteArray>{};
        const QByteArray late = held.left(2) + QByteArray::fromHex("00000005010302ABCD");
        held.clear();
        return QList<QByteArray>{late};
    });
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, gateway.Port());
    settings.Timeout.Response = 300;
    TKelModbus master;
    ASSERT_TRUE(master.Open(settings));
    constexpr int Units = 5;
    for (std::uint8_t unit = 1; unit <= Units; ++unit) {
        std::uint16_t value = 0;
        TKelModbus_RequestSettings rs;
        EXPECT_FALSE(master.ReadHoldingRegister(unit, 0, value, &rs)) << int(unit);
        EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient) << int(unit);
    }

    std::lock_guard lock(mutex);
    ASSERT_EQ(arrivals.size(), std::size_t(2 * Units));
    EXPECT_TRUE(held.isEmpty()) << "the late answer went out";
    // Requests that came more than half the late-answer window after the
    // one before: the master waited for answers owed. Once at most, right
    // after the late answer, while the first silent unit's answer could
    // still have come from behind it.
    const qint64 longPause = KelModbus_LateAnswerWindowMs(settings) / 2;
    int waited = 0;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        waited += arrivals[i] - arrivals[i - 1] > longPause ? 1 : 0;
    EXPECT_LE(waited, 1);
    EXPECT_EQ(gateway.Connections(), 1);
}

TEST(KelModbusTcpWire, TransactionIdentifierAdvancesPerRequest)
{
    auto server = LibmodbusServer::StartTcp();
    ASSERT_TRUE(server);
    TKelModbus master;
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, server->Port());
    settings.MaxAttempts = 3;
    // Long enough for an answer on a busy machine (a late one would be sent
    // again under the same identifier), short for the silent requests.
    settings.Timeout.Response = 300;
    ASSERT_TRUE(master.Open(settings));
    std::uint16_t value = 0;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0, value));
    server->SetSilent(true);
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value)); // three attempts, one identifier
    server->SetSilent(false);
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0, value));
    EXPECT_EQ(master.TransactionIdentifier(), 3);

    master.SetTransactionIdentifier(0xFFFF);
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0, value));
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0, value));
    EXPECT_EQ(server->TransactionIdentifiers(), (std::vector<std::uint16_t>{0, 1, 1, 1, 2, 0xFFFF, 0}));
}

TEST(KelModbusTcpWire, OpenFailsOnARefusedPortAndLeavesTheMasterClosed)
{
    TKelModbus master;
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, qd70test::freeTcpPort());
    EXPECT_FALSE(master.Open(settings));
    EXPECT_FALSE(master.IsOpen());
    EXPECT_FALSE(master.IsActive());
    EXPECT_TRUE(master.Close());
}

// ---- The link on TCP media: late replies and connections that end ------------------

class KelModbusTcpLink : public testing::TestWithParam<TKelModbus_Medium>
{
protected:
    void SetUp() override
    {
        server = GetParam() == kmmModbusTcp ? LibmodbusServer::StartTcp() : LibmodbusServer::StartRtuOverTcp(1);
        ASSERT_TRUE(server);
        for (int i = 0; i < LibmodbusServer::RegisterCount; ++i)
            server->SetRegister(i, std::uint16_t(0x2000 + i * 3));
        master.m_evtError = [this](TKelModbus_CheckResponseError error, const QString &description, bool,
                                   TKelModbus_ErrorEventAction &action) {
            errors.push_back(error);
            descriptions.push_back(description);
            if (onError)
                onError(action);
        };
        master.m_evtSend = [this](const TKelBuffer &) {
            ++sends;
            if (onSend)
                onSend();
        };
    }

    bool open(int maxAttempts, int responseMs = 100, int transientMs = 20)
    {
        TKelModbus_Settings settings = TestTcpSettings(GetParam(), server->Port());
        settings.MaxAttempts = std::uint8_t(maxAttempts);
        settings.Timeout.Response = std::uint16_t(responseMs);
        settings.Delay.TransientError = std::uint16_t(transientMs);
        return master.Open(settings);
    }

    static std::vector<std::uint16_t> expected(int first, int count)
    {
        std::vector<std::uint16_t> values;
        for (int i = first; i < first + count; ++i)
            values.push_back(std::uint16_t(0x2000 + i * 3));
        return values;
    }

    std::unique_ptr<LibmodbusServer> server;
    TKelModbus master;
    std::vector<TKelModbus_CheckResponseError> errors;
    std::vector<QString> descriptions;
    std::function<void(TKelModbus_ErrorEventAction &)> onError;
    std::function<void()> onSend;
    int sends = 0;
};

std::string mediumName(const testing::TestParamInfo<TKelModbus_Medium> &info)
{
    return info.param == kmmModbusTcp ? "ModbusTcp" : "RtuOverTcp";
}

TEST_P(KelModbusTcpLink, LateReplyIsNeverTakenForALaterAnswer)
{
    // Time enough for the peer's answers on a busy machine: only the held reply times out.
    ASSERT_TRUE(open(1, 1000));
    // Registers 0-9 time out; their reply comes once the next request is out.
    server->HoldNextReply();
    std::vector<std::uint16_t> values(10);
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegisters(1, 0, values, &rs));
    EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient);
    onSend = [this] { server->ReleaseHeldReply(); };

    rs.Clear();
    std::fill(values.begin(), values.end(), 0);
    EXPECT_TRUE(master.ReadHoldingRegisters(1, 100, values, &rs)) << KelModbus_ErrorText(rs.ResponseError).toStdString();
    EXPECT_EQ(values, expected(100, 10));
    EXPECT_EQ(errors, std::vector<TKelModbus_CheckResponseError>{kmeReceiveResponse_Transient});

    // The link goes on as before.
    onSend = nullptr;
    std::uint16_t one = 0;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 7, one));
    EXPECT_EQ(one, expected(7, 1)[0]);
    EXPECT_TRUE(master.IsActive());
}

TEST_P(KelModbusTcpLink, ConnectionClosedByThePeerIsMadeAgainWithinTheRequest)
{
    ASSERT_TRUE(open(2, 1000)); // every request is answered: no wait runs out
    std::uint16_t one = 0;
    ASSERT_TRUE(master.ReadHoldingRegister(1, 1, one));
    server->DropClient();

    std::vector<std::uint16_t> values(13);
    TKelModbus_RequestSettings rs;
    EXPECT_TRUE(master.ReadHoldingRegisters(1, 20, values, &rs)) << KelModbus_ErrorText(rs.ResponseError).toStdString();
    EXPECT_EQ(values, expected(20, 13));
    const std::uint16_t written[] = {0xABCD, 0x1234};
    server->DropClient();
    EXPECT_TRUE(master.WriteMultipleRegisters(1, 50, std::span<const std::uint16_t>(written)));
    EXPECT_EQ(server->Register(51), 0x1234);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(server->Connections(), 3);
}

TEST_P(KelModbusTcpLink, DriveSwitchedOffSpendsTheAttemptsAndRetryWorksOnceItIsBack)
{
    constexpr int Attempts = 3;
    constexpr int PauseMs = 40;
    ASSERT_TRUE(open(Attempts, 1000, PauseMs)); // a refused connection fails at once, whatever the wait
    std::uint16_t one = 0;
    ASSERT_TRUE(master.ReadHoldingRegister(1, 1, one));
    server->SetListening(false);
    server->DropClient();

    QElapsedTimer clock;
    qint64 askedAfter = -1;
    onError = [&](TKelModbus_ErrorEventAction &action) {
        askedAfter = clock.elapsed();
        server->SetListening(true); // the drive is back
        action = errors.size() == 1 ? meaRetry : meaAbort;
    };
    clock.start();
    TKelModbus_RequestSettings rs;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 5, one, &rs)) << KelModbus_ErrorText(rs.ResponseError).toStdString();
    EXPECT_EQ(one, expected(5, 1)[0]);
    // Asked once, after every attempt had its pause, with the reason.
    ASSERT_EQ(errors, std::vector<TKelModbus_CheckResponseError>{kmeSendRequest_Fatal});
    EXPECT_EQ(descriptions[0], "Unable to send request.");
    EXPECT_GE(askedAfter, (Attempts - 1) * PauseMs);
    EXPECT_TRUE(master.IsActive());
}

INSTANTIATE_TEST_SUITE_P(Media, KelModbusTcpLink, testing::Values(kmmModbusTcp, kmmTcpIp), mediumName);

TEST(KelTcpClientSocket, NoDelayIsSetOnTheConnectedSocket)
{
    auto server = LibmodbusServer::StartTcp();
    ASSERT_TRUE(server);
    TKelTcpClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(server->Port());
    for (int connection = 1; connection <= 2; ++connection) {
        ASSERT_TRUE(client.Connect()) << connection;
        int on = 0;
        socklen_t size = sizeof on;
        ASSERT_EQ(::getsockopt(int(client.Descriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &size), 0) << connection;
        EXPECT_NE(on, 0) << connection;
    }
}

// ---- Modbus ASCII against pymodbus -------------------------------------------------

// The pymodbus ASCII device of asciipeer.py, reached through a terminal.
class PymodbusAsciiPeer
{
public:
    PymodbusAsciiPeer()
        : m_port(qd70test::freeTcpPort())
        , m_device(QStringLiteral("asciipeer.py"), {QString::number(m_port)})
    {
        m_state = m_device.State();
        if (m_device.IsReady() && !m_line.StartTcpClient(m_port))
            m_state = m_line.Error();
    }
    ~PymodbusAsciiPeer() { m_line.Stop(); }
    bool IsReady() const { return m_state == QLatin1String("READY"); }
    bool IsMissing() const { return m_device.IsMissing(); }
    QString State() const { return m_state; }
    QString Terminal() const { return m_line.EndA(); }

private:
    quint16 m_port;
    PymodbusProcess m_device;
    qd70test::SocatLink m_line;
    QString m_state;
};

TEST(KelModbusAsciiWire, ReadsWritesAndExceptionsAgainstPymodbus)
{
    PymodbusAsciiPeer peer;
    if (peer.IsMissing())
        GTEST_SKIP() << "pymodbus is not installed";
    ASSERT_TRUE(peer.IsReady()) << peer.State().toStdString();

    TKelModbus_Settings settings = TestSerialSettings(kmmModbusAscii, peer.Terminal());
    // A normal reply ends the wait as soon as it is whole; the shorter
    // exception reply is read when the time-out ends.
    settings.Timeout.Response = 1000;
    TKelModbus master;
    std::vector<TKelModbus_CheckResponseError> errors;
    master.m_evtError = [&](TKelModbus_CheckResponseError error, const QString &, bool,
                            TKelModbus_ErrorEventAction &) { errors.push_back(error); };
    ASSERT_TRUE(master.Open(settings));

    std::vector<std::uint16_t> values(3);
    ASSERT_TRUE(master.ReadHoldingRegisters(1, 5, values));
    EXPECT_EQ(values, (std::vector<std::uint16_t>{0x1005, 0x1006, 0x1007}));

    const std::vector<std::uint16_t> written{0xA1B2, 0x00FF, 0x7E00};
    ASSERT_TRUE(master.WriteMultipleRegisters(1, 20, std::span<const std::uint16_t>(written)));
    EXPECT_TRUE(master.WriteMultipleRegisters(1, 23, std::uint16_t(0xC3D4)));
    std::vector<std::uint16_t> back(4);
    ASSERT_TRUE(master.ReadHoldingRegisters(1, 20, back));
    EXPECT_EQ(back, (std::vector<std::uint16_t>{0xA1B2, 0x00FF, 0x7E00, 0xC3D4}));
    EXPECT_TRUE(errors.empty());

    // An address the device does not have: its exception, asked at once.
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegisters(1, 198, values, &rs));
    EXPECT_EQ(rs.ResponseError, kmeIllegalDataAddress_Fatal);
    EXPECT_EQ(errors, std::vector<TKelModbus_CheckResponseError>{kmeIllegalDataAddress_Fatal});
}

} // namespace
