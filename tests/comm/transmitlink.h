// Fixture of the drive-value tests: a communication set-up window online with
// a Modbus peer (the drive simulator or a libmodbus server), the requests the
// master puts on the wire, and a scripted error dialog.
#pragma once

#include "comm/commerr.h"
#include "comm/serialsetup.h"
#include "support/scriptedprompt.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace qd70test {

// The two function codes the program sends.
constexpr int Read = 3;
constexpr int Write = 16;

// Function, first register and register count of a request as it went out.
struct SentRequest
{
    int Function = 0;
    int First = 0;
    int Count = 0;
    bool operator==(const SentRequest &) const = default;
};

class DriveLinkTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Online over Modbus TCP to 127.0.0.1:port (Ethernet tab), with the reply
    // time-out in the set-up's steps of 10 ms: generous by default, so that a
    // busy machine does not turn an answer into a time-out; short only where
    // the peer is meant to stay silent. With kmmTcpIp, RTU frames over TCP.
    // No delay before a request unless one is given (in steps of 25 ms).
    void OpenTcp(quint16 port, int responseTimeout = 50, TKelModbus_Medium medium = kmmModbusTcp,
                 int requestDelay = 0);
    // Online over RTU on the serial device (Serial tab, Com1), at 9600 baud
    // and a reply time-out of 300 ms unless given (the set-up's baud rate
    // text, and its response delay in steps of 10 ms).
    void OpenSerial(const QString &device, const QString &baud = QStringLiteral("9600"),
                    const QString &responseDelay = QStringLiteral("30"));
    // What the error dialog answers next (Abort when nothing is queued).
    void AnswerErrors(std::initializer_list<TErrAnswer> answers);

    std::unique_ptr<TSerialSetup> setup;
    QList<SentRequest> sent;
    QList<int> sentUnits; // node address of each request
    QStringList errorMessages;
    ScriptedPrompt prompt;

private:
    void TrackRequests();

    bool m_tcp = true;
    std::deque<TErrAnswer> m_answers;
    TErrFormAnswerer m_savedAnswerer;
};

// A whole-set transfer against a peer: the simulated drive's model is built,
// nothing asks to confirm or checks limits, and the transfer state is fresh.
class WholeSetLinkTest : public DriveLinkTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The words a device holds for a whole-set read: a different one at every
// register, so that a word that reached another register shows; the word
// tells the register it belongs to.
struct DeviceWords
{
    std::uint16_t Salt = 0x5A5A;
    std::uint16_t Unread = 0xBEEF; // put into the drive column before the read
    std::uint16_t Of(std::uint16_t reg) const { return static_cast<std::uint16_t>(reg ^ Salt); }
};
// Puts the unread word into the drive column of the items.
void MarkUnread(const std::vector<std::uint16_t> &items, const DeviceWords &words);
// The items whose drive column holds another register's word, or still the
// unread one, a line each; a register that could not be read may keep the
// working value.
QStringList MisplacedWords(const std::vector<std::uint16_t> &items, const DeviceWords &words);

// Prints a request in test failures.
void PrintTo(const SentRequest &request, std::ostream *os);

} // namespace qd70test
