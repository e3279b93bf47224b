// Sending parameters to a pymodbus device with one reply changed or dropped
// on the way back: what the program counts as written is what the device
// took, and what it could not be sure of is told apart from what the device
// refused.
#include "comm/rangetransfer.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/prmrules.h"
#include "modbuspeers.h"
#include "support/qstringprint.h"
#include "support/simmodel.h"
#include "support/socatlink.h"
#include "transmitlink.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// What the relay does to the answers to one request (function 16 from a
// first register, of a count).
enum class Fault {
    None,
    WrongEcho,     // the answer names the register before the first: it passes every frame check
    NoReply,       // the device takes the request, its answer is lost
    WrongFunction, // the answer carries function 3
};

struct ReplyFault
{
    Fault Kind = Fault::None;
    int First = 0;
    int Count = 0;
};

QByteArray applyFault(const ReplyFault &fault, const QByteArray &request, QByteArray reply)
{
    const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(request[i])); };
    if (fault.Kind == Fault::None || request.size() < 12 || byte(7) != 16 || byte(8) * 256 + byte(9) != fault.First
        || byte(10) * 256 + byte(11) != fault.Count || reply.size() < 12)
        return reply;
    switch (fault.Kind) {
    case Fault::None:
        break;
    case Fault::WrongEcho:
        reply[8] = char((fault.First - 1) >> 8);
        reply[9] = char((fault.First - 1) & 0xFF);
        break;
    case Fault::NoReply:
        return {};
    case Fault::WrongFunction:
        reply[7] = 3;
        break;
    }
    return reply;
}

// A pymodbus device behind a relay that changes the answers one fault asks for.
class FaultyDevice
{
public:
    FaultyDevice(const std::vector<int> &refused, const ReplyFault &fault)
        : m_port(qd70test::freeTcpPort())
        , m_device(QStringLiteral("pymodbusdrive.py"), arguments(refused))
        , m_relay([this, fault](const QByteArray &request) {
            const QByteArray reply = applyFault(fault, request, ScriptedTcpPeer::Exchange(m_port, request));
            return reply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{reply};
        })
    {
    }
    bool IsReady() const { return m_device.IsReady(); }
    bool IsMissing() const { return m_device.IsMissing(); }
    QString State() const { return m_device.State(); }
    quint16 Port() const { return m_relay.Port(); }
    // The registers the device has taken writes for (its log is written before each answer).
    std::set<int> Written() const
    {
        std::set<int> written;
        QFile log(m_dir.filePath(QStringLiteral("writes.log")));
        if (!log.open(QIODevice::ReadOnly))
            return written;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() >= 2)
                for (int k = 0; k < fields[1].toInt(); ++k)
                    written.insert(fields[0].toInt() + k);
        }
        return written;
    }
    // The last write request that reached the relay: first register and count.
    std::pair<int, int> LastWrite()
    {
        const QList<QByteArray> requests = m_relay.Requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(it->at(i))); };
            if (it->size() >= 12 && byte(7) == 16)
                return {byte(8) * 256 + byte(9), byte(10) * 256 + byte(11)};
        }
        return {-1, 0};
    }

private:
    QStringList arguments(const std::vector<int> &refused) const
    {
        QStringList list{QString::number(m_port), m_dir.filePath(QStringLiteral("writes.log"))};
        for (int reg : refused)
            list << QString::number(reg);
        return list;
    }

    QTemporaryDir m_dir;
    quint16 m_port;
    PymodbusProcess m_device;
    ScriptedTcpPeer m_relay;
};

class WriteAgainstPymodbus : public qd70test::WholeSetLinkTest
{
protected:
    void SetUp() override
    {
        WholeSetLinkTest::SetUp();
        items = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                         ParameterCount, ControlMode, false, false, false);
    }
    // A block of the whole set that a write-all sends once: none of its
    // parameters goes on its own before it.
    static std::set<int> sentAlone()
    {
        std::set<int> alone;
        for (TDependencyIndex role : {deiCtValue, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                                      deiTemperatureUnits})
            alone.insert(DependencyIndexToItem[role]);
        return alone;
    }
    TTransferBlock blockOf(int count) const
    {
        const std::set<int> sentAlone = this->sentAlone();
        for (const TTransferBlock &b : Transmit_PlanBlocks(ParameterList, items)) {
            bool once = b.Count == count;
            for (int k = 0; once && k < b.Count; ++k)
                once = !sentAlone.count(items[static_cast<std::size_t>(b.First + k)]);
            if (once)
                return b;
        }
        return {};
    }
    int itemAt(int reg) const
    {
        for (std::uint16_t n : items)
            if (ParameterList[n]->PRMADDR == reg)
                return n;
        return 0;
    }
    QString name(int reg) const { return nameOf(itemAt(reg)); }
    static QString nameOf(int n)
    {
        const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
        return rec.PARAMETER_ID + ' ' + rec.Title;
    }
    static std::set<int> registersOf(const std::vector<std::uint16_t> &done)
    {
        std::set<int> regs;
        for (std::uint16_t n : done)
            regs.insert(ParameterList[n]->PRMADDR);
        return regs;
    }

    std::vector<std::uint16_t> items;
};

const QString Mismatch = QStringLiteral("The QD70's answer did not match the request.");
const QString NotWritten = QStringLiteral("; they were not written and keep their previous values in the QD70:");
const QString MayHold = QStringLiteral(
    "; they were sent but no matching answer came back, so each may or may not hold its new value in the QD70:");

// One fault in a block of 13 registers (offsets into it) of a write-all.
struct WriteAllCase
{
    const char *name;
    std::vector<int> refused; // the device refuses these, as a block and alone
    Fault fault;              // on the answers to
    int faultFirst;           //   the request from this offset
    int faultCount;           //   of this count
    bool stops;               // the write-all stops at the fault
    std::vector<std::pair<int, QString>> unconfirmed; // offset, reason
    std::vector<int> unsent;
};

std::vector<std::pair<int, QString>> wholeBlock(const QString &reason)
{
    std::vector<std::pair<int, QString>> block;
    for (int offset = 0; offset < 13; ++offset)
        block.emplace_back(offset, reason);
    return block;
}

void PrintTo(const WriteAllCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteAllAgainstPymodbus : public WriteAgainstPymodbus, public testing::WithParamInterface<WriteAllCase>
{
};

TEST_P(WriteAllAgainstPymodbus, CountsWhatTheDeviceConfirmedAndListsTheRest)
{
    const WriteAllCase &c = GetParam();
    const TTransferBlock block = blockOf(13);
    ASSERT_EQ(block.Count, 13);
    const auto at = [&](int offset) { return block.Register + offset; };
    std::vector<int> refused;
    for (int offset : c.refused)
        refused.push_back(at(offset));
    FaultyDevice device(refused, {c.fault, at(c.faultFirst), c.faultCount});
    if (device.IsMissing())
        GTEST_SKIP() << "pymodbus is not installed";
    ASSERT_TRUE(device.IsReady()) << device.State().toStdString();
    OpenTcp(device.Port(), 200);

    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    // What the program counts as written is what the device took, less the
    // writes whose answer did not come back as sent.
    const std::set<int> taken = device.Written();
    std::set<int> unconfirmed;
    for (const auto &[offset, reason] : c.unconfirmed)
        unconfirmed.insert(at(offset));
    std::set<int> confirmed;
    std::set_difference(taken.begin(), taken.end(), unconfirmed.begin(), unconfirmed.end(),
                        std::inserter(confirmed, confirmed.end()));
    const std::vector<std::uint16_t> done = Transmit_DoneItems();
    EXPECT_EQ(registersOf(done), confirmed);
    for (int reg : unconfirmed)
        EXPECT_TRUE(taken.count(reg)) << "register " << reg << " was taken, its answer lost";
    for (int offset : c.refused)
        EXPECT_FALSE(taken.count(at(offset))) << "offset " << offset;
    for (int offset : c.unsent)
        EXPECT_FALSE(taken.count(at(offset))) << "offset " << offset;

    // One warning: why it stopped and how far it got, or at the end; then the lists.
    const int total = static_cast<int>(items.size());
    QString expected;
    if (c.stops)
        expected = QStringLiteral("The transfer stopped: %1\r\r%2 of %3 parameters were written to the QD70 before the "
                                  "transfer stopped. The QD70 may now hold a mix of old and new values.")
                       .arg(Mismatch)
                       .arg(done.size())
                       .arg(total);
    const auto list = [&](const QString &lead, const QString &meaning, QStringList lines) {
        if (lines.isEmpty())
            return;
        if (!expected.isEmpty())
            expected += QStringLiteral("\r\r");
        expected += lead + meaning + '\r' + lines.join('\r');
    };
    QStringList lines;
    for (int offset : c.refused)
        lines << name(at(offset)) + QStringLiteral(" (Illegal data address.)");
    list(c.stops ? QStringLiteral("Before the transfer stopped, the QD70 refused these parameters (%1)")
                       .arg(lines.size())
                 : QStringLiteral("The QD70 refused %1 of %2 parameters").arg(lines.size()).arg(total),
         NotWritten, lines);
    lines.clear();
    for (const auto &[offset, reason] : c.unconfirmed)
        lines << name(at(offset)) + QStringLiteral(" (") + reason + ')';
    list(c.stops ? QStringLiteral("Before the transfer stopped, the QD70 did not confirm these parameters (%1)")
                       .arg(lines.size())
                 : QStringLiteral("The QD70 did not confirm %1 of %2 parameters").arg(lines.size()).arg(total),
         MayHold, lines);
    lines.clear();
    for (int offset : c.unsent)
        lines << name(at(offset));
    // A stop leaves every parameter after the block not sent (but those sent on their own first).
    if (c.stops)
        for (std::size_t i = static_cast<std::size_t>(block.First + block.Count); i < items.size(); ++i)
            if (!sentAlone().count(items[i]))
                lines << nameOf(items[i]);
    const auto unsent = lines.size();
    if (unsent > 20)
        lines = lines.mid(0, 20) << QStringLiteral("... and %1 more.").arg(unsent - 20);
    list(QStringLiteral("These parameters were not sent before the transfer stopped (%1)").arg(unsent), NotWritten,
         lines);
    EXPECT_EQ(prompt.Texts(), QStringList{expected});
    EXPECT_TRUE(!prompt.Records.isEmpty() && prompt.Records[0].Kind == TPromptKind::Warning);
    EXPECT_TRUE(TransferDone);

    // A stopped write-all sends nothing after the request whose answer stopped it.
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const std::pair<int, int> last = c.stops ? std::pair{at(c.faultFirst), c.faultCount}
                                             : std::pair{int(blocks.back().Register), blocks.back().Count};
    EXPECT_EQ(device.LastWrite(), last);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteAllAgainstPymodbus,
    testing::Values(
        // A refusal sends the block again register by register; the answer
        // to one of those single writes names another register, as a late
        // answer to the write before would.
        WriteAllCase{"RetryStoppedByAnAnswerForAnotherRegister", {2}, Fault::WrongEcho, 4, 1, true,
                     {{4, Mismatch}}, {5, 6, 7, 8, 9, 10, 11, 12}},
        WriteAllCase{"BlockAnsweredForAnotherRegister", {}, Fault::WrongEcho, 0, 13, true, wholeBlock(Mismatch), {}},
        // The device takes one single write of the retry and its answer is
        // lost (both attempts): the write-all goes on.
        WriteAllCase{"SingleWriteOfTheRetryUnanswered", {2}, Fault::NoReply, 6, 1, false,
                     {{6, QStringLiteral("No response received.")}}, {}},
        WriteAllCase{"SingleWriteOfTheRetryAnsweredGarbled", {2}, Fault::WrongFunction, 6, 1, false,
                     {{6, QStringLiteral("Incorrect function code in response.")}}, {}}),
    [](const testing::TestParamInfo<WriteAllCase> &info) { return std::string(info.param.name); });

// The editor's send of one parameter whose answer comes back garbled: the
// parameter may hold its new value, and the send fails saying so.
TEST_F(WriteAgainstPymodbus, SingleParameterWithAGarbledAnswerIsNotConfirmed)
{
    const TTransferBlock block = blockOf(13);
    ASSERT_EQ(block.Count, 13);
    const int n = items[static_cast<std::size_t>(block.First)];
    ASSERT_EQ(Prm_ChainLength(ParameterList, n), 1);
    FaultyDevice device({}, {Fault::WrongFunction, block.Register, 1});
    if (device.IsMissing())
        GTEST_SKIP() << "pymodbus is not installed";
    ASSERT_TRUE(device.IsReady()) << device.State().toStdString();
    OpenTcp(device.Port(), 200);

    EXPECT_FALSE(Transmit_TransmitSingleParameter(ParameterList, n, ControlMode));

    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("The QD70 did not confirm parameter %1.\rReason: Incorrect "
                                                         "function code in response.\rThe parameter may or may not "
                                                         "hold the new value.")
                                              .arg(name(block.Register))});
    EXPECT_TRUE(ParamWriteFailed);
    EXPECT_TRUE(Transmit_DoneItems().empty());
    EXPECT_EQ(device.Written(), std::set<int>{block.Register});
}

// The connection is lost while a block of the write-all waits for its
// answer, which does not come: the stop lists that block's parameters as not
// confirmed, and every parameter after it as not sent.
TEST_F(WriteAgainstPymodbus, ConnectionLostDuringABlockListsItsParameters)
{
    const TTransferBlock block = blockOf(13);
    ASSERT_EQ(block.Count, 13);
    FaultyDevice device({}, {Fault::NoReply, block.Register, block.Count});
    if (device.IsMissing())
        GTEST_SKIP() << "pymodbus is not installed";
    ASSERT_TRUE(device.IsReady()) << device.State().toStdString();
    OpenTcp(device.Port(), 50);
    const TKelModbus_SendEvent track = setup->Modbus().m_evtSend;
    setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
        track(frame);
        if (sent.back() == qd70test::SentRequest{qd70test::Write, block.Register, block.Count})
            setup->Close_Communications();
    };

    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    EXPECT_FALSE(Online);
    const int total = static_cast<int>(items.size());
    const auto done = static_cast<int>(Transmit_DoneItems().size());
    QStringList unconfirmed;
    for (int k = 0; k < block.Count; ++k)
        unconfirmed << name(block.Register + k) + QStringLiteral(" (No response received.)");
    const int unsent = total - done - block.Count;
    ASSERT_GT(unsent, 20);
    QStringList notSent;
    for (std::size_t i = static_cast<std::size_t>(block.First + block.Count); notSent.size() < 20; ++i)
        if (!sentAlone().count(items[i]))
            notSent << nameOf(items[i]);
    EXPECT_EQ(prompt.Texts(),
              QStringList{QStringLiteral("Communication has been lost.\r\r%1 of %2 parameters were written to the QD70 "
                                         "before the transfer stopped. The QD70 may now hold a mix of old and new "
                                         "values.\r\rBefore the transfer stopped, the QD70 did not confirm these "
                                         "parameters (13)")
                              .arg(done)
                              .arg(total)
                          + MayHold + '\r' + unconfirmed.join('\r')
                          + QStringLiteral("\r\rThese parameters were not sent before the transfer stopped (%1)")
                                .arg(unsent)
                          + NotWritten + '\r' + notSent.join('\r')
                          + QStringLiteral("\r... and %1 more.").arg(unsent - 20)});
    EXPECT_EQ(device.LastWrite(), std::make_pair(int(block.Register), block.Count));
}

} // namespace
