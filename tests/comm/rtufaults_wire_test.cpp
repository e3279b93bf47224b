// The read path on an RTU line with faults put between the program and the
// drive. The drive is a libmodbus RTU slave on a terminal, or a pymodbus RTU
// device joined to one; between it and the program a relay passes one request
// at a time, as a serial line does, and holds a reply back or changes it. The program reaches the relay over a
// terminal pair (Modbus RTU), or over TCP with RTU frames, as through a
// transparent gateway in front of the drive's line.
#include "comm/rangetransfer.h"
#include "comm/transferstate.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "modbuspeers.h"
#include "support/simmodel.h"
#include "support/socatlink.h"
#include "transmitlink.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The word the drive holds at a register: a different one at every register,
// so a word that reached another register shows.
std::uint16_t driveWord(std::uint16_t reg)
{
    return qd70test::DeviceWords{}.Of(reg);
}

class RtuDriveLine : public qd70test::WholeSetLinkTest
{
protected:
    void TearDown() override
    {
        WholeSetLinkTest::TearDown();
        relay.reset();
        slave.reset();
        device.reset();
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

    // A pymodbus RTU device holding the words of the image (register to
    // word), refusing the registers given, behind the relay; it logs what it
    // is written into writesLog. False when pymodbus is not installed.
    bool startPymodbusDrive(const std::map<std::uint16_t, std::uint16_t> &image, const std::vector<int> &refused,
                            int lateRead, int lateMs, RtuRelay::Fault fault = {})
    {
        QFile lines(deviceDir.filePath(QStringLiteral("image")));
        EXPECT_TRUE(lines.open(QIODevice::WriteOnly));
        for (const auto &[reg, word] : image)
            lines.write(QByteArray::number(reg) + ' ' + QByteArray::number(word) + '\n');
        lines.close();
        const quint16 port = qd70test::freeTcpPort();
        QStringList arguments{QStringLiteral("--rtu"), QStringLiteral("--image"), lines.fileName(),
                              QString::number(port), writesLog()};
        for (int reg : refused)
            arguments << QString::number(reg);
        device = std::make_unique<PymodbusProcess>(QStringLiteral("pymodbusdrive.py"), arguments);
        if (device->IsMissing())
            return false;
        EXPECT_TRUE(device->IsReady()) << qPrintable(device->State());
        EXPECT_TRUE(driveLine.StartTcpClient(port)) << qPrintable(driveLine.Error());
        relay = std::make_unique<RtuRelay>(driveLine.EndA(), lateRead, lateMs, std::move(fault));
        return true;
    }
    QString writesLog() const { return deviceDir.filePath(QStringLiteral("writes.log")); }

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
    QTemporaryDir deviceDir;
    std::unique_ptr<PymodbusProcess> device;
    std::unique_ptr<RtuRelay> relay;
};

// The registers of the whole-set read and the blocks it asks for.
std::vector<std::uint16_t> receiveItems()
{
    return Transmit_SelectReceiveItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                       ParameterCount);
}

// A full block of the read followed by another of the same size, from the
// third on: a reply to the first fits the second in every field.
std::size_t fullBlockBeforeAnother(const std::vector<TTransferBlock> &blocks)
{
    std::size_t late = 2;
    while (late + 1 < blocks.size()
           && (blocks[late].Count != TransferBlockLimit || blocks[late + 1].Count != TransferBlockLimit))
        ++late;
    return late;
}

// ---- A late reply ----------------------------------------------------------------------

class LateReplyReadAll : public RtuDriveLine, public testing::WithParamInterface<TKelModbus_Medium>
{
};

// The drive answers the first attempt of one block 950 ms late, at a reply
// time-out of 300 ms; the retry waits behind it, and its reply follows.
TEST_P(LateReplyReadAll, NoRegisterTakesTheWordsOfAnotherBlock)
{
    const std::vector<std::uint16_t> items = receiveItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const std::size_t late = fullBlockBeforeAnother(blocks);
    ASSERT_LT(late + 1, blocks.size());
    std::vector<std::uint16_t> registers;
    for (std::uint16_t n : items)
        registers.push_back(ParameterList[n]->PRMADDR);
    startDrive(registers, static_cast<int>(late) + 1, 950);
    goOnline(GetParam());
    qd70test::MarkUnread(items, {});

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

    ASSERT_TRUE(relay->LateReplySent());
    // Each register holds its own word or, where it could not be read, the
    // working value: never the word of another register, nor the old one.
    const QStringList wrong = qd70test::MisplacedWords(items, {});
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " registers: " << qPrintable(wrong.mid(0, 16).join(", "));
    for (const QString &text : prompt.Texts())
        EXPECT_FALSE(text.contains("stopped") || text.contains("does not answer")) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(Lines, LateReplyReadAll, testing::Values(kmmModbusRtu, kmmTcpIp),
                         [](const testing::TestParamInfo<TKelModbus_Medium> &info) {
                             return info.param == kmmModbusRtu ? "RtuSerial" : "RtuOverTcp";
                         });

// ---- Read, then write back ---------------------------------------------------------------

// Another setting the item's list offers in the control mode, for the drive
// to hold: a read that kept the program's own would write it over.
std::optional<Currency> otherListEntry(int n)
{
    const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
    if (rec.EDIT_TYPE != 1)
        return std::nullopt;
    for (int k = 0; k < rec.ValueSTR.TOTAL; ++k) {
        const Currency value = Currency(rec.ValueSTR.TRVALUE[static_cast<std::size_t>(k)]) * CURRENCY_ONE;
        if (value != rec.Value_Index[ControlMode] && rec.ValueSTR.ENABLE_A[static_cast<std::size_t>(k)][ControlMode])
            return value;
    }
    return std::nullopt;
}

// A pymodbus drive holds a whole valid set, its list settings other than the
// program's. One block's reply comes 950 ms late at a time-out of 300 ms, and
// the drive refuses one register. Read from the drive, the values taken over
// and written back: no register of the drive changes.
TEST_F(RtuDriveLine, ReadAndWrittenBackThroughALateReplyAndARefusalChangesNoRegister)
{
    const std::vector<std::uint16_t> items = receiveItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const std::size_t late = fullBlockBeforeAnother(blocks);
    ASSERT_LT(late + 1, blocks.size());
    std::map<std::uint16_t, std::uint16_t> image;
    int refused = -1;
    int others = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (int k = 0; k < blocks[b].Count; ++k) {
            const int n = items[static_cast<std::size_t>(blocks[b].First + k)];
            const std::optional<Currency> other = otherListEntry(n);
            Prm_SetValue(ParameterList, n, COL_WIZARD, false,
                         other ? *other : Prm_GetValue(ParameterList, n, ControlMode, false));
            image[ParameterList[std::size_t(n)]->PRMADDR] = Prm_GetRegisterValue(ParameterList, n, COL_WIZARD);
            others += other ? 1 : 0;
            // Refused: a setting of its own in a block after the late one, so
            // that the late read is counted as planned.
            if (other && refused < 0 && b > late + 1 && k > 0)
                refused = ParameterList[std::size_t(n)]->PRMADDR;
        }
    }
    ASSERT_GT(others, 20);
    ASSERT_GE(refused, 0);
    if (!startPymodbusDrive(image, {refused}, static_cast<int>(late) + 1, 950))
        GTEST_SKIP() << "pymodbus is not installed";
    goOnline(kmmModbusRtu);

    ASSERT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));
    ASSERT_TRUE(relay->LateReplySent());
    Transmit_CopyValuesToControlMode();
    // The refused register is told at the end of the write.
    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    // Every word the drive was written is the word it held.
    QFile log(writesLog());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList changed;
    int written = 0;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        const int first = fields[0].toInt();
        for (int k = 0; k + 2 < fields.size(); ++k, ++written) {
            const auto reg = static_cast<std::uint16_t>(first + k);
            const int word = fields[k + 2].toInt();
            if (!image.count(reg) || image[reg] != word)
                changed << QStringLiteral("%1: %2 -> %3").arg(reg).arg(image.count(reg) ? image[reg] : -1).arg(word);
        }
    }
    EXPECT_GT(written, static_cast<int>(items.size()) / 2);
    EXPECT_TRUE(changed.isEmpty()) << changed.size() << " registers changed: " << qPrintable(changed.mid(0, 16).join(", "));
    const QStringList texts = prompt.Texts();
    ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join(" | "));
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The QD70 refused 1 of "))) << qPrintable(texts[0]);
}

// ---- A garbled write reply -----------------------------------------------------------------

// A pymodbus drive takes a whole set; the reply to the first full write
// block comes with its check field spoiled. That block is sent again (or its
// registers one by one), and every other write goes out once: a write's answer names its first
// register and count, so no later write could take the spoiled one's late
// answer, and none is asked again to confirm it.
TEST_F(RtuDriveLine, AGarbledWriteReplyMakesNoOtherWriteGoTwice)
{
    const std::vector<std::uint16_t> items = receiveItems();
    std::map<std::uint16_t, std::uint16_t> image;
    for (std::uint16_t n : items)
        image[ParameterList[n]->PRMADDR] = Prm_GetRegisterValue(ParameterList, n, ControlMode);
    // The first write of a full block: its first answer comes spoiled.
    std::optional<int> spoiled;
    bool answered = false;
    const auto fault = [&spoiled, &answered](const QByteArray &request, const QByteArray &reply) {
        const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(request[i])); };
        if (request.size() < 7 || byte(1) != 16 || byte(4) * 256 + byte(5) != TransferBlockLimit || reply.size() < 2)
            return reply;
        if (!spoiled)
            spoiled = byte(2) * 256 + byte(3);
        if (*spoiled != byte(2) * 256 + byte(3) || std::exchange(answered, true))
            return reply;
        QByteArray garbled = reply;
        garbled[garbled.size() - 1] = static_cast<char>(garbled.back() ^ 0x5A);
        return garbled;
    };
    if (!startPymodbusDrive(image, {}, 0, 0, fault))
        GTEST_SKIP() << "pymodbus is not installed";
    goOnline(kmmModbusRtu);

    EXPECT_TRUE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    ASSERT_TRUE(spoiled);
    const qd70test::SentRequest garbledBlock{qd70test::Write, *spoiled, TransferBlockLimit};
    QStringList twice;
    for (const qd70test::SentRequest &request : std::as_const(sent)) {
        const auto count = std::count(sent.begin(), sent.end(), request);
        if (request.Function == qd70test::Write && count > (request == garbledBlock ? 2 : 1))
            twice << QStringLiteral("%1+%2 x%3").arg(request.First).arg(request.Count).arg(count);
    }
    twice.removeDuplicates();
    EXPECT_TRUE(twice.isEmpty()) << qPrintable(twice.join(", "));
    EXPECT_GE(std::count(sent.begin(), sent.end(), garbledBlock), 1);
    EXPECT_TRUE(errorMessages.isEmpty());
}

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

// ---- A line that spoils, echoes or a gateway that cannot reach the drive -----------------

// The register of the drive whose word the program must not take for its own.
constexpr std::uint16_t WatchedRegister = 260;
constexpr std::uint16_t DriveWordThere = 777;
constexpr std::uint16_t ProgramWordThere = 300;

// A reply to a request as sent, with its check field.
QByteArray rtuFrame(QByteArray frame)
{
    KelShared_AppendWord(frame, KelShared_Crc16(frame, 1, static_cast<int>(frame.size())), true);
    return frame;
}

bool readsWatchedRegister(const QByteArray &request)
{
    if (request.size() != 8 || request[1] != 3)
        return false;
    const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(request[i])); };
    const int first = byte(2) * 256 + byte(3);
    return first <= WatchedRegister && WatchedRegister < first + byte(4) * 256 + byte(5);
}

enum class LineFault {
    Noise,            // every reply that carries the watched register fails its check field
    Echo,             // the line gives every request back ahead of its reply
    GatewayNoPath,    // a gateway answers every request with exception 0x0A
    GatewayNoAnswer,  // ... with exception 0x0B
};

struct LineFaultCase
{
    const char *name;
    LineFault fault;
};

void PrintTo(const LineFaultCase &c, std::ostream *out)
{
    *out << c.name;
}

QByteArray applyLineFault(LineFault fault, const QByteArray &request, const QByteArray &reply)
{
    switch (fault) {
    case LineFault::Noise:
        if (readsWatchedRegister(request) && !reply.isEmpty()) {
            QByteArray spoiled = reply;
            spoiled[spoiled.size() - 1] = static_cast<char>(spoiled.back() ^ 0x5A);
            return spoiled;
        }
        return reply;
    case LineFault::Echo:
        return request + reply;
    case LineFault::GatewayNoPath:
    case LineFault::GatewayNoAnswer: {
        const char exception[3] = {request[0], static_cast<char>(request[1] | 0x80),
                                   fault == LineFault::GatewayNoPath ? char(0x0A) : char(0x0B)};
        return rtuFrame(QByteArray(exception, 3));
    }
    }
    return reply;
}

class ReadThroughAFaultyLine : public RtuDriveLine, public testing::WithParamInterface<LineFaultCase>
{
};

// A pymodbus drive holds a whole valid set, and at the watched register a
// word other than the program's. Read through a line that spoils, echoes, or
// through a gateway that cannot reach the drive: the read either gets the
// drive's word there or fails, and then says what it could not read. It never
// reports success with the program's own word standing for the drive's.
TEST_P(ReadThroughAFaultyLine, NeverShowsTheProgramsValueAsTheDrives)
{
    const LineFault fault = GetParam().fault;
    const std::vector<std::uint16_t> items = receiveItems();
    int watched = 0;
    std::map<std::uint16_t, std::uint16_t> image;
    for (std::uint16_t n : items) {
        const std::uint16_t reg = ParameterList[n]->PRMADDR;
        if (reg == WatchedRegister) {
            watched = n;
            Prm_SetFromRegister(ParameterList, n, ControlMode, ProgramWordThere);
        }
        image[reg] = Prm_GetRegisterValue(ParameterList, n, ControlMode);
    }
    ASSERT_GT(watched, 0);
    ASSERT_EQ(Prm_GetRegisterValue(ParameterList, watched, ControlMode), ProgramWordThere);
    image[WatchedRegister] = DriveWordThere;
    if (!startPymodbusDrive(image, {}, 0, 0, [fault](const QByteArray &request, const QByteArray &reply) {
            return applyLineFault(fault, request, reply);
        }))
        GTEST_SKIP() << "pymodbus is not installed";
    goOnline(kmmModbusRtu);

    const bool read = Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE);

    parameter_info shown;
    Prm_GetDisplayInfo(*ParameterList[static_cast<std::size_t>(watched)], pdsDrive, shown, 0);
    if (read) {
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, watched, COL_DRIVE), DriveWordThere);
        EXPECT_FALSE(ParameterList[static_cast<std::size_t>(watched)]->DriveValueNotRead);
    }
    EXPECT_FALSE(read);
    const QStringList texts = prompt.Texts();
    ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join(" | "));
    const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(watched)];
    const QString name = rec.PARAMETER_ID + ' ' + rec.Title;
    switch (fault) {
    case LineFault::Noise: {
        // Every other register is read; the watched one, tried again on its
        // own, is named and shows as not read.
        EXPECT_TRUE(texts[0].startsWith(
            QStringLiteral("1 of %1 parameters could not be read from the QD70").arg(items.size())))
            << qPrintable(texts[0]);
        EXPECT_TRUE(texts[0].endsWith(QStringLiteral("\r%1 (Invalid checksum in response.)").arg(name)))
            << qPrintable(texts[0]);
        EXPECT_TRUE(rec.DriveValueNotRead);
        EXPECT_EQ(shown.Prm_Value, Prm_NotReadText());
        EXPECT_EQ(std::count(sent.begin(), sent.end(), qd70test::SentRequest{qd70test::Read, WatchedRegister, 1}), 2);
        QStringList wrong;
        for (std::uint16_t n : items)
            if (static_cast<int>(n) != watched
                && Prm_GetRegisterValue(ParameterList, n, COL_DRIVE) != image[ParameterList[n]->PRMADDR])
                wrong << QString::number(ParameterList[n]->PRMADDR);
        EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(", "));
        break;
    }
    case LineFault::Echo:
        // The first block tells: nothing more is asked.
        EXPECT_TRUE(texts[0].contains(QStringLiteral("\"Echo Back Suppression\""))) << qPrintable(texts[0]);
        EXPECT_EQ(sent.size(), 1);
        EXPECT_TRUE(Online);
        break;
    case LineFault::GatewayNoPath:
    case LineFault::GatewayNoAnswer:
        // The drive answers nothing: the read stops at the first block and its first register.
        EXPECT_TRUE(texts[0].startsWith(fault == LineFault::GatewayNoPath
                                            ? QStringLiteral("The QD70 does not answer (Gateway path unavailable.)")
                                            : QStringLiteral("The QD70 does not answer (QD70 failed to respond.)")))
            << qPrintable(texts[0]);
        EXPECT_LE(sent.size(), 4);
        EXPECT_FALSE(Online);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadThroughAFaultyLine,
                         testing::Values(LineFaultCase{"Noise", LineFault::Noise},
                                         LineFaultCase{"Echo", LineFault::Echo},
                                         LineFaultCase{"GatewayNoPath", LineFault::GatewayNoPath},
                                         LineFaultCase{"GatewayNoAnswer", LineFault::GatewayNoAnswer}),
                         [](const testing::TestParamInfo<LineFaultCase> &info) { return std::string(info.param.name); });

} // namespace
