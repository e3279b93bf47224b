// The request engine: attempts and the error event, the deferred close, the
// caller's abort flag, serial echo, requests on a closed master.
#include "comm/kelmodbus.h"
#include "modbuspeers.h"
#include "support/socatlink.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace {

struct EventCase
{
    const char *name;
    bool fatal;                                      // a reply with a wrong protocol identifier, else none
    std::vector<TKelModbus_ErrorEventAction> answers; // empty: no event handler
    TKelModbus_Options options;
    int sends;
    int events;
    bool ignored;
    int maxAttempts = 2;
};

void PrintTo(const EventCase &c, std::ostream *out)
{
    *out << c.name;
}

// A Modbus TCP server that receives every request and answers none.
std::unique_ptr<LibmodbusServer> startSilentServer()
{
    auto server = LibmodbusServer::StartTcp();
    if (server)
        server->SetSilent(true);
    return server;
}

class KelModbusErrorEvent : public testing::TestWithParam<EventCase>
{
};

TEST_P(KelModbusErrorEvent, DecidesTheAttempts)
{
    const EventCase &c = GetParam();
    auto server = startSilentServer();
    ASSERT_TRUE(server);
    // The reply repeats the request's transaction identifier but carries 1 as protocol identifier,
    // where Modbus TCP requires 0, so it is that check that fails. Both peers run in every case;
    // the port chosen below decides which one is used.
    ScriptedTcpPeer wrongProtocol([](const QByteArray &request) {
        QByteArray reply = request.left(2) + QByteArray::fromHex("0001000501030200");
        return QList<QByteArray>{reply};
    });
    TKelModbus_Settings settings =
        TestTcpSettings(kmmModbusTcp, c.fatal ? wrongProtocol.Port() : server->Port());
    // The silent server never answers, so its wait is kept short; the wrong
    // reply must arrive within the wait even on a busy machine.
    settings.Timeout.Response = c.fatal ? 2000 : 40;
    settings.MaxAttempts = std::uint8_t(c.maxAttempts);
    TKelModbus master;
    ASSERT_TRUE(master.Open(settings));

    int sends = 0;
    std::size_t events = 0;
    std::vector<bool> allowIgnore;
    master.m_evtSend = [&](const TKelBuffer &) { ++sends; };
    if (!c.answers.empty()) {
        master.m_evtError = [&](TKelModbus_CheckResponseError error, const QString &description, bool allow,
                                TKelModbus_ErrorEventAction &action) {
            // The action arrives preset to meaAbort, so a handler that leaves it alone ends the
            // request.
            EXPECT_EQ(action, meaAbort);
            EXPECT_EQ(description, KelModbus_ErrorText(error));
            allowIgnore.push_back(allow);
            // The last answer repeats once the list is used up: {meaRetry, meaAbort} gives Retry
            // for event 0 and Abort for event 1 and later.
            action = c.answers[std::min(events, c.answers.size() - 1)];
            ++events;
        };
    }
    TKelModbus_RequestSettings rs;
    rs.Options = c.options;
    TKelBuffer data;
    const TKelModbus_CheckResponseError result =
        master.HandleRequest(1, 3, QByteArray::fromHex("00000001"), 3, data, &rs);
    const TKelModbus_CheckResponseError expected =
        c.fatal ? kmeTcp_ProtocolIdentifier_Fatal : kmeReceiveResponse_Transient;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(rs.ResponseError, expected);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(sends, c.sends);
    EXPECT_EQ(int(events), c.events);
    EXPECT_EQ(rs.ErrorWasIgnored, c.ignored);
    for (bool allow : allowIgnore)
        EXPECT_EQ(allow, c.options.Contains(kmoAllowIgnoreError));
    EXPECT_EQ(master.TransactionIdentifier(), 1); // one request, however many attempts
}

// A transient error uses up all attempts before the handler is asked, a fatal one asks after the
// first. Retry starts a new round: with two attempts, {meaRetry, meaAbort} gives 2 + 2 = 4 sends
// and 2 events for a transient error, but 1 + 1 = 2 sends for a fatal one. kmoAutoIgnoreError
// settles the matter without an event, hence 0 events although a handler is set.
INSTANTIATE_TEST_SUITE_P(
    Answers, KelModbusErrorEvent,
    testing::Values(EventCase{"TransientAbort", false, {meaAbort}, {}, 2, 1, false},
                    EventCase{"TransientRetryOnceThenAbort", false, {meaRetry, meaAbort}, {}, 4, 2, false},
                    EventCase{"TransientIgnore", false, {meaIgnore}, {kmoAllowIgnoreError}, 2, 1, true},
                    EventCase{"TransientAutoIgnore", false, {meaAbort}, {kmoAutoIgnoreError}, 2, 0, true},
                    EventCase{"TransientNoHandler", false, {}, {}, 2, 0, false},
                    EventCase{"FatalIgnoreAtOnce", true, {meaIgnore}, {kmoAllowIgnoreError}, 1, 1, true},
                    EventCase{"FatalAbortAtOnce", true, {meaAbort}, {}, 1, 1, false},
                    EventCase{"FatalRetriedThenAbort", true, {meaRetry, meaAbort}, {}, 2, 2, false},
                    EventCase{"FatalAutoIgnore", true, {meaAbort}, {kmoAutoIgnoreError}, 1, 0, true},
                    // Retry sends again even when one attempt is all there is.
                    EventCase{"FatalRetriedWithOneAttempt", true, {meaRetry, meaAbort}, {}, 2, 2, false, 1},
                    EventCase{"TransientRetriedWithOneAttempt", false, {meaRetry, meaAbort}, {}, 2, 2, false, 1}),
    [](const testing::TestParamInfo<EventCase> &info) { return std::string(info.param.name); });

TEST(KelModbusEngine, ClosedMasterFailsAtOnceAndRefusedOperationsSendNothing)
{
    TKelModbus master;
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, 1);
    settings.Delay.BetweenCommands = 5000; // never waited for: nothing is open
    ASSERT_TRUE(master.SetSettings(settings));
    int events = 0;
    master.m_evtError = [&](TKelModbus_CheckResponseError error, const QString &, bool, auto &) {
        EXPECT_EQ(error, kmeSendRequest_Fatal);
        ++events;
    };
    // Starts at 9 to show that a failed read sets the caller's variable to 0.
    std::uint16_t value = 9;
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(rs.ResponseError, kmeSendRequest_Fatal);
    EXPECT_EQ(events, 1);
    // A request that cannot be sent still uses up a transaction identifier; the refusals below do
    // not.
    EXPECT_EQ(master.TransactionIdentifier(), 1);

    // Refused before any request: no event, no identifier used.
    std::vector<std::uint16_t> values(124);
    // Modbus allows at most 123 registers in one write, so 124 are refused. An empty read has
    // nothing to ask for, and Return Query Data is refused on Modbus TCP, being a function for
    // serial lines.
    EXPECT_FALSE(master.WriteMultipleRegisters(1, 0, std::span<const std::uint16_t>(values)));
    EXPECT_FALSE(master.ReadHoldingRegisters(1, 0, std::span<std::uint16_t>()));
    EXPECT_FALSE(master.Diagnostics_ReturnQueryData(1, 0x1234));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(master.TransactionIdentifier(), 1);

    // The radio medium opens no channel: every request fails to send.
    settings.Medium = kmmRadio;
    // Open fails, yet requests may still be made; they end with the same error as on a master that
    // was not opened.
    EXPECT_FALSE(master.Open(settings));
    EXPECT_FALSE(master.WriteSingleRegister(1, 0, 1, &rs));
    EXPECT_EQ(rs.ResponseError, kmeSendRequest_Fatal);
}

TEST(KelModbusEngine, CloseDuringARequestIsDeferredToItsEnd)
{
    auto server = startSilentServer();
    ASSERT_TRUE(server);
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, server->Port());
    settings.MaxAttempts = 5;
    // The timer set for 10 ms falls into the 300 ms pause before the first send, so Close arrives
    // while the request runs but before its frame has gone out. That works because the request
    // handles Qt events while it waits.
    settings.Delay.BetweenCommands = 300;
    settings.Timeout.Response = 40;
    TKelModbus master;
    ASSERT_TRUE(master.Open(settings));
    int sends = 0;
    int events = 0;
    master.m_evtSend = [&](const TKelBuffer &) { ++sends; };
    master.m_evtError = [&](auto, auto, auto, auto &) { ++events; };

    bool closed = false;
    bool openDuring = false;
    bool pendingDuring = false;
    bool reopened = true;
    QTimer::singleShot(10, [&] {
        // Close returns true although the channel stays open: it only marks the close as pending,
        // and the request carries it out at its end.
        closed = master.Close();
        openDuring = master.IsOpen();
        pendingDuring = master.IsClosePending();
        reopened = master.Open(settings); // refused: the running request keeps its channel
    });
    std::uint16_t value = 0;
    TKelModbus_RequestSettings rs;
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(openDuring);
    EXPECT_TRUE(pendingDuring);
    EXPECT_FALSE(reopened);
    EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient);
    EXPECT_EQ(sends, 1); // the attempt under way finishes; no retries
    // The pending close ends the request without asking the handler, although the error is kept in
    // rs.
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(master.IsOpen());
    EXPECT_FALSE(master.IsActive());
    EXPECT_FALSE(master.IsClosePending());
    EXPECT_EQ(master.ActiveRequests(), 0);
    EXPECT_TRUE(master.Open(settings));
}

TEST(KelModbusEngine, AbortFlagEndsTheRequestDuringItsDelays)
{
    auto server = startSilentServer();
    ASSERT_TRUE(server);
    TKelModbus master;
    int sends = 0;
    int events = 0;
    master.m_evtSend = [&](const TKelBuffer &) { ++sends; };
    master.m_evtError = [&](auto, auto, auto, auto &) { ++events; };

    // During the pause before the send: nothing is sent, no error, no data.
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, server->Port());
    settings.Delay.BetweenCommands = 5000;
    ASSERT_TRUE(master.Open(settings));
    // The request reads the flag through rs.Cancel while it waits, so the variable must outlive
    // each request that uses rs.
    volatile bool cancel = false;
    QTimer::singleShot(10, [&] { cancel = true; });
    TKelModbus_RequestSettings rs;
    rs.Cancel = &cancel;
    TKelBuffer data = "stale";
    // An abort before the send returns kmeNone with empty data, so the result code alone does not
    // tell it from success; ReadHoldingRegister reports it as false.
    EXPECT_EQ(master.HandleRequest(1, 3, QByteArray::fromHex("00000001"), 3, data, &rs), kmeNone);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(events, 0);
    std::uint16_t value = 0;
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs)); // flag still set

    // During the pause after a failed attempt: the request ends unasked.
    settings.Delay.BetweenCommands = 0;
    settings.Delay.TransientError = 5000;
    settings.Timeout.Response = 30;
    settings.MaxAttempts = 5;
    ASSERT_TRUE(master.Open(settings));
    cancel = false;
    // The silent server lets the first attempt fail at about 30 ms, after which a pause of 5000 ms
    // begins. The flag set at 60 ms falls into that pause, so only one of the five attempts is
    // made.
    QTimer::singleShot(60, [&] { cancel = true; });
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs));
    EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(events, 0);
}

TEST(KelModbusEngine, UnlimitedAttemptsEndOnlyByTheAbortFlagOrAClose)
{
    auto server = startSilentServer();
    ASSERT_TRUE(server);
    TKelModbus_Settings settings = TestTcpSettings(kmmModbusTcp, server->Port());
    // 0 stands for no limit; a handler is set but must not be asked, since the attempts do not run
    // out.
    settings.MaxAttempts = 0;
    settings.Timeout.Response = 20;
    TKelModbus master;
    int events = 0;
    master.m_evtError = [&](auto, auto, auto, auto &) { ++events; };

    // The abort flag, set while the fourth attempt is under way, ends the
    // request in the pause that follows it.
    ASSERT_TRUE(master.Open(settings));
    int sends = 0;
    volatile bool cancel = false;
    // Sets the flag to the result of ++sends == 4: false for the first three sends, true at the
    // fourth. That attempt still waits out its 20 ms, which is why the error is a missing reply.
    master.m_evtSend = [&](const TKelBuffer &) { cancel = ++sends == 4; };
    TKelModbus_RequestSettings rs;
    rs.Cancel = &cancel;
    std::uint16_t value = 0;
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs));
    EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient);
    EXPECT_FALSE(rs.ErrorWasIgnored);
    EXPECT_EQ(sends, 4);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(master.IsOpen());

    // A close during the third attempt ends the request after it, and closes.
    sends = 0;
    bool closed = false;
    master.m_evtSend = [&](const TKelBuffer &) {
        // Close is called from inside the send, so the third attempt runs to its timeout before
        // the channel closes.
        if (++sends == 3)
            closed = master.Close();
    };
    // cancel is still true and the new send handler does not reset it. Clear detaches the flag
    // from rs; otherwise the request would end before the three sends expected here.
    rs.Clear();
    EXPECT_FALSE(master.ReadHoldingRegister(1, 0, value, &rs));
    EXPECT_TRUE(closed);
    EXPECT_EQ(rs.ResponseError, kmeReceiveResponse_Transient);
    EXPECT_EQ(sends, 3);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(master.IsOpen());
}

TEST(KelModbusEngine, SerialEchoIsDroppedBeforeTheChecks)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    // The far end echoes every request, then answers a read of one register.
    TerminalPeer farEnd(pair.EndB(), [](QByteArray &pending) {
        // A Modbus RTU read request has 8 bytes: unit, function, two for the address, two for the
        // count and two for the CRC. Bytes can arrive in pieces, so the handler returns nothing
        // until a full frame is there.
        if (pending.size() < 8)
            return QByteArray();
        QByteArray reply = QByteArray::fromHex("0103021234");
        KelShared_AppendWord(reply, KelShared_Crc16(reply, 1, int(reply.size())), true);
        const QByteArray out = pending.left(8) + reply;
        pending.remove(0, 8);
        return out;
    });
    ASSERT_TRUE(farEnd.IsOpen());

    TKelModbus_Settings settings = TestSerialSettings(kmmModbusRtu, pair.EndA());
    settings.SerialEcho = true;
    TKelModbus master;
    QList<TKelBuffer> received;
    master.m_evtReceive = [&](const TKelBuffer &reply) { received.append(reply); };
    ASSERT_TRUE(master.Open(settings));
    // The 8 echoed bytes come on top of a 7-byte reply: unit, function, byte count, two data bytes
    // and two CRC bytes. Counting 7 alone would end the reading inside the echo.
    EXPECT_EQ(master.GetExpectedResponseLength(8, 3), 8 + 7);
    std::uint16_t value = 0;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0, value));
    EXPECT_EQ(value, 0x1234);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].left(5).toHex(), "0103021234");
}

TEST(KelModbusEngine, AsciiOnASerialLine)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    // A device that answers every ASCII read of one register with 0ABC hex.
    QList<QByteArray> requests;
    TerminalPeer farEnd(pair.EndB(), [&](QByteArray &pending) {
        const int end = int(pending.indexOf("\r\n"));
        // An ASCII frame ends with CR LF, so a partial one stays in pending.
        if (end < 0)
            return QByteArray();
        requests.append(pending.left(end + 2));
        pending.remove(0, end + 2);
        QByteArray reply = QByteArray::fromHex("0103020abc");
        // The LRC is the two's complement of the byte sum: 01+03+02+0A+BC is CC hex, which gives
        // 34.
        KelShared_AppendByte(reply, KelShared_Lrc(reply, 1, int(reply.size())));
        QByteArray text;
        KelModbus_EncodeAsciiAdu(reply, text);
        return text;
    });
    ASSERT_TRUE(farEnd.IsOpen());
    TKelModbus master;
    ASSERT_TRUE(master.Open(TestSerialSettings(kmmModbusAscii, pair.EndA())));
    std::uint16_t value = 0;
    EXPECT_TRUE(master.ReadHoldingRegister(1, 0x0102, value));
    EXPECT_EQ(value, 0x0ABC);
    master.Close();
    ASSERT_EQ(requests.size(), 1);
    // The address 0102 and count 0001 appear as hex digits. The bytes 01, 03, 01, 02, 00 and 01
    // add up to 8, and its two's complement F8 is the LRC.
    EXPECT_EQ(requests[0], ":010301020001F8\r\n");
}

TEST(KelModbusEngine, DiagnosticsReturnQueryDataOnASerialLine)
{
    qd70test::SocatLink pair;
    ASSERT_TRUE(pair.StartPair()) << pair.Error().toStdString();
    // Sub-function 0 returns the request unchanged; this device garbles one byte on demand.
    std::atomic<bool> garble{false};
    TerminalPeer farEnd(pair.EndB(), [&](QByteArray &pending) {
        if (pending.size() < 8)
            return QByteArray();
        QByteArray reply = pending.left(8);
        pending.remove(0, 8);
        if (garble) {
            // Cuts off the CRC, flips the lowest bit of the second data byte (5A becomes 5B) and
            // appends a matching CRC. The frame then passes the CRC check, and only the comparison
            // with the data sent can reject it.
            reply = reply.left(6);
            reply[5] = char(reply[5] ^ 1);
            KelShared_AppendWord(reply, KelShared_Crc16(reply, 1, 6), true);
        }
        return reply;
    });
    ASSERT_TRUE(farEnd.IsOpen());
    TKelModbus master;
    ASSERT_TRUE(master.Open(TestSerialSettings(kmmModbusRtu, pair.EndA())));
    EXPECT_TRUE(master.Diagnostics_ReturnQueryData(1, 0xA55A));
    garble = true;
    EXPECT_FALSE(master.Diagnostics_ReturnQueryData(1, 0xA55A));
}

} // namespace
