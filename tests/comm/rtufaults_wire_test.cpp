// The read path on an RTU line with faults put between the program and the
// drive. The drive is a libmodbus RTU slave on a terminal; between it and the
// program a relay passes one request at a time, as a serial line does, and
// holds a reply back or changes it. The program reaches the relay over a
// terminal pair (Modbus RTU), or over TCP with RTU frames, as through a
// transparent gateway in front of the drive's line.
#include "comm/rangetransfer.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/valueaccess.h"
#include "modbuspeers.h"
#include "support/simmodel.h"
#include "support/socatlink.h"
#include "transmitlink.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int MarkerWord = 0xBEEF;

// The word the drive holds at a register: a different one at every register,
// so a word that reached another register shows. The mapping is its own
// inverse: the word tells the register it belongs to.
std::uint16_t driveWord(std::uint16_t reg)
{
    return static_cast<std::uint16_t>(reg ^ 0x5A5A);
}

class RtuDriveLine : public qd70test::WholeSetLinkTest
{
protected:
    void TearDown() override
    {
        WholeSetLinkTest::TearDown();
        relay.reset();
        slave.reset();
    }

    // The drive, holding its word at each of the registers, behind the relay.
    void startDrive(const std::vector<std::uint16_t> &registers, int lateRead, int lateMs, RtuRelay::Fault fault = {})
    {
        ASSERT_TRUE(driveLine.StartPair()) << qPrintable(driveLine.Error());
        slave = LibmodbusServer::StartRtu(driveLine.EndB(), 1, 'N', 8, 1, LibmodbusServer::AllRegisters);
        ASSERT_TRUE(slave);
        for (std::uint16_t reg : registers)
            slave->SetRegister(reg, driveWord(reg));
        relay = std::make_unique<RtuRelay>(driveLine.EndA(), lateRead, lateMs, std::move(fault));
    }

    // Online through the set-up window with a reply time-out of 300 ms and no
    // pause before a request.
    void goOnline(TKelModbus_Medium medium)
    {
        if (medium == kmmModbusRtu) {
            ASSERT_TRUE(programLine.StartPair()) << qPrintable(programLine.Error());
            ASSERT_TRUE(relay->ServeTerminal(programLine.EndB()));
            OpenSerial(programLine.EndA());
        } else {
            ASSERT_TRUE(relay->ServeTcp());
            OpenTcp(relay->Port(), 30, medium);
        }
        ASSERT_EQ(setup->Modbus().Settings().Medium, medium);
        ASSERT_EQ(setup->Modbus().Settings().Timeout.Response, 300);
    }

    qd70test::SocatLink driveLine;
    qd70test::SocatLink programLine;
    std::unique_ptr<LibmodbusServer> slave;
    std::unique_ptr<RtuRelay> relay;
};

// ---- A late reply ----------------------------------------------------------------------

class LateReplyReadAll : public RtuDriveLine, public testing::WithParamInterface<TKelModbus_Medium>
{
};

// The drive answers the first attempt of one block 950 ms late, at a reply
// time-out of 300 ms; the retry waits behind it, and its reply follows.
TEST_P(LateReplyReadAll, NoRegisterTakesTheWordsOfAnotherBlock)
{
    const std::vector<std::uint16_t> items = Transmit_SelectReceiveItems(
        ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, ParameterCount);
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    // A full block followed by another of the same size: a reply to the
    // first fits the second in every field.
    std::size_t late = 2;
    while (late + 1 < blocks.size()
           && (blocks[late].Count != TransferBlockLimit || blocks[late + 1].Count != TransferBlockLimit))
        ++late;
    ASSERT_LT(late + 1, blocks.size());
    std::vector<std::uint16_t> registers;
    for (std::uint16_t n : items)
        registers.push_back(ParameterList[n]->PRMADDR);
    startDrive(registers, static_cast<int>(late) + 1, 950);
    goOnline(GetParam());
    for (std::uint16_t n : items)
        Prm_SetFromRegister(ParameterList, n, COL_DRIVE, MarkerWord);

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

    ASSERT_TRUE(relay->LateReplySent());
    // Each register holds its own word or, where it could not be read, the
    // working value: never the word of another register, nor the old one.
    QStringList wrong;
    for (std::uint16_t n : items) {
        const std::uint16_t reg = ParameterList[n]->PRMADDR;
        // The drive's word as the item keeps it.
        Prm_SetFromRegister(ParameterList, n, COL_WIZARD, driveWord(reg));
        const std::uint16_t own = Prm_GetRegisterValue(ParameterList, n, COL_WIZARD);
        const std::uint16_t held = Prm_GetRegisterValue(ParameterList, n, COL_DRIVE);
        if (held != own && held != Prm_GetRegisterValue(ParameterList, n, ControlMode))
            wrong << (held == MarkerWord
                          ? QStringLiteral("%1 kept the old word").arg(reg, 0, 16)
                          : QStringLiteral("%1 took the word of %2").arg(reg, 0, 16).arg(driveWord(held), 0, 16));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " registers: " << qPrintable(wrong.mid(0, 16).join(", "));
    for (const QString &text : prompt.Texts())
        EXPECT_FALSE(text.contains("stopped") || text.contains("does not answer")) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(Lines, LateReplyReadAll, testing::Values(kmmModbusRtu, kmmTcpIp),
                         [](const testing::TestParamInfo<TKelModbus_Medium> &info) {
                             return info.param == kmmModbusRtu ? "RtuSerial" : "RtuOverTcp";
                         });

// ---- A reply that fails its checks ------------------------------------------------------

struct BadReplyCase
{
    const char *name;
    TKelModbus_CheckResponseError error;
    // Spoils a sound reply to a read of several registers.
    QByteArray (*spoil)(const QByteArray &reply);
};

void PrintTo(const BadReplyCase &c, std::ostream *out)
{
    *out << c.name;
}

class BadBlockReply : public RtuDriveLine, public testing::WithParamInterface<BadReplyCase>
{
};

// Every reply to a block read comes spoiled; single reads are answered
// soundly. The block fails without a retry, silently, and its registers are
// read one by one.
TEST_P(BadBlockReply, FailsItsChecksAndTheBlockIsReadRegisterByRegister)
{
    constexpr std::uint16_t First = 0x0300;
    constexpr int Count = 13;
    std::vector<std::uint16_t> registers;
    for (int k = 0; k < Count; ++k)
        registers.push_back(static_cast<std::uint16_t>(First + k));
    startDrive(registers, 0, 0, [spoil = GetParam().spoil](const QByteArray &request, const QByteArray &reply) {
        const bool block = request.size() == 8 && request[1] == 3 && (request[4] != 0 || request[5] != 1);
        return block && reply.size() > 5 && reply[1] == 3 ? spoil(reply) : reply;
    });
    goOnline(kmmModbusRtu);
    // What the master told its error handler, which goes on deciding.
    QList<TKelModbus_CheckResponseError> errors;
    const TKelModbus_ErrorEvent handler = setup->Modbus().m_evtError;
    setup->Modbus().m_evtError = [&](TKelModbus_CheckResponseError error, const QString &description, bool allowIgnore,
                                     TKelModbus_ErrorEventAction &action) {
        errors << error;
        handler(error, description, allowIgnore, action);
    };
    std::vector<std::uint16_t> values(Count, 0);
    bool ignored = false;

    EXPECT_TRUE(setup->ReadHoldingRegisters(1, First, values, {kmoAllowIgnoreError}, nullptr, ignored));

    EXPECT_TRUE(ignored);
    for (int k = 0; k < Count; ++k)
        EXPECT_EQ(values[static_cast<std::size_t>(k)], driveWord(registers[static_cast<std::size_t>(k)])) << k;
    EXPECT_EQ(errors, QList<TKelModbus_CheckResponseError>{GetParam().error});
    QList<qd70test::SentRequest> expected{{qd70test::Read, First, Count}};
    for (int k = 0; k < Count; ++k)
        expected.append({qd70test::Read, First + k, 1});
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(errorMessages.isEmpty());
    EXPECT_TRUE(prompt.Records.isEmpty());
}

// The reply with its check field sealed again over the changed bytes.
QByteArray resealed(QByteArray frame)
{
    frame.chop(2);
    KelShared_AppendWord(frame, KelShared_Crc16(frame, 1, static_cast<int>(frame.size())), true);
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Spoiled, BadBlockReply,
    testing::Values(BadReplyCase{"CheckFieldWrong", kmeRtu_Crc_Fatal,
                                 [](const QByteArray &reply) {
                                     QByteArray spoiled = reply;
                                     spoiled[spoiled.size() - 1] = static_cast<char>(spoiled.back() ^ 0x5A);
                                     return spoiled;
                                 }},
                    // Sound in every other field: as the reply to a read of
                    // one register fewer, with the words of this one.
                    BadReplyCase{"ByteCountWrong", kmeData_Fatal,
                                 [](const QByteArray &reply) {
                                     QByteArray spoiled = reply;
                                     spoiled[2] = static_cast<char>(spoiled[2] - 2);
                                     return resealed(spoiled);
                                 }}),
    [](const testing::TestParamInfo<BadReplyCase> &info) { return std::string(info.param.name); });

} // namespace
