// A whole-set read from a pymodbus RTU device over a line that keeps its own
// time: a relay between the program and the device passes the request at the
// line's baud rate, waits the turn-around, and hands the reply on byte by
// byte at the pace the line would. On a slow line a device that answers at
// once is read in blocks; a reply held back long past the time-out, while the
// device goes on answering, never puts its words into another block. A line
// that echoes the requests is read with the echo suppressed, also when the
// reply comes long after the echo; the suppression on a line that does not
// echo is named at once; a reply that trickles is not waited for without end.
#include "comm/commerr.h"
#include "comm/rangetransfer.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/valueaccess.h"
#include "modbuspeers.h"
#include "support/simmodel.h"
#include "support/socatlink.h"
#include "transmitlink.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The device's words: a salt of their own, so that these tests hold other
// words than the others.
const qd70test::DeviceWords Words{0x3C3C};

class PacedLine : public qd70test::WholeSetLinkTest
{
protected:
    void SetUp() override
    {
        WholeSetLinkTest::SetUp();
        items = Transmit_SelectReceiveItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                            ParameterCount);
    }
    void TearDown() override
    {
        WholeSetLinkTest::TearDown();
        relay.reset();
        device.reset();
    }

    // The device holds its word at every register of the read; the relay
    // paces the line at the baud rate and holds the reply to one read (from
    // 1; 0 for none) lateMs, while the device goes on answering; the line
    // may be set up further before it serves. False when pymodbus is not
    // installed.
    bool startDevice(int baud, int lateRead = 0, int lateMs = 0, RtuRelay::Release release = {},
                     bool overTcp = false, const std::function<void(RtuRelay &)> &line = {})
    {
        std::map<std::uint16_t, std::uint16_t> image;
        for (std::uint16_t n : items)
            image[ParameterList[n]->PRMADDR] = Words.Of(ParameterList[n]->PRMADDR);
        device = std::make_unique<PymodbusRtuDevice>(image);
        if (device->IsMissing())
            return false;
        EXPECT_TRUE(device->IsReady()) << qPrintable(device->State());
        relay = std::make_unique<RtuRelay>(device->Terminal(), lateRead, lateMs);
        relay->SetLinePace(baud);
        relay->SetHoldWhileAnswering(true);
        if (release)
            relay->SetReleaseOn(std::move(release));
        if (line)
            line(*relay);
        if (overTcp) {
            EXPECT_TRUE(relay->ServeTcp());
            return true;
        }
        EXPECT_TRUE(programLine.StartPair()) << qPrintable(programLine.Error());
        EXPECT_TRUE(relay->ServeTerminal(programLine.EndB()));
        return true;
    }

    // The read of a block, as the request names it: its first register and count.
    static bool isRead(const QByteArray &request, int first, int count)
    {
        const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(request[i])); };
        return request.size() == 8 && byte(1) == 3 && byte(2) * 256 + byte(3) == first
               && byte(4) * 256 + byte(5) == count;
    }

    std::vector<std::uint16_t> items;
    qd70test::SocatLink programLine;
    std::unique_ptr<PymodbusRtuDevice> device;
    std::unique_ptr<RtuRelay> relay;
};

// ---- A slow line ----------------------------------------------------------------------

class SlowLine : public PacedLine, public testing::WithParamInterface<int>
{
};

// The response delay at its default (100 ms): a 13-register reply alone
// takes 258 ms on the wire at 1200 baud, 129 ms at 2400. The device answers
// at once, so the whole set comes in its blocks, each asked for once.
TEST_P(SlowLine, DeviceThatAnswersAtOnceIsReadInBlocks)
{
    const int baud = GetParam();
    if (!startDevice(baud))
        GTEST_SKIP() << "pymodbus is not installed";
    OpenSerial(programLine.EndA(), QString::number(baud), QStringLiteral("10"));
    qd70test::MarkUnread(items, Words);

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

    // The blocks, in order, not register by register. (A machine busy
    // enough to hold the device past the time-out may make a block go again,
    // or, twice held, be read register by register, each register perhaps
    // asked twice: at most one block.)
    QList<qd70test::SentRequest> planned;
    for (const TTransferBlock &block : Transmit_PlanBlocks(ParameterList, items))
        planned.append({qd70test::Read, block.Register, block.Count});
    QList<qd70test::SentRequest> blocks;
    int others = 0;
    for (const qd70test::SentRequest &request : std::as_const(sent)) {
        if (!planned.contains(request))
            ++others;
        else if (blocks.isEmpty() || !(blocks.last() == request))
            blocks.append(request);
    }
    EXPECT_EQ(blocks, planned);
    EXPECT_LE(others, 2 * TransferBlockLimit) << "requests outside the blocks";
    const QStringList wrong = qd70test::MisplacedWords(items, Words);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.mid(0, 16).join(", "));
    // The words are no settings of their items' lists, and say so; nothing else is told.
    for (const QString &text : prompt.Texts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("Unknown parameter setting"))) << qPrintable(text);
    EXPECT_TRUE(errorMessages.isEmpty());
    EXPECT_TRUE(Online);
}

INSTANTIATE_TEST_SUITE_P(Bauds, SlowLine, testing::Values(1200, 2400),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param); });

// ---- A reply held long past the time-out ------------------------------------------------

class HeldReply : public PacedLine, public testing::WithParamInterface<int>
{
};

// At 9600 baud and a time-out of 300 ms the reply to a full block is held
// back; its retry is answered at once and the read goes on. The held reply
// comes while a later block of the same size waits for its answer, or in
// the middle of another exchange.
TEST_P(HeldReply, NoRegisterTakesTheWordsOfAnotherBlock)
{
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    // The first full block followed by another full block.
    std::size_t late = 0;
    while (late + 1 < blocks.size()
           && (blocks[late].Count != TransferBlockLimit || blocks[late + 1].Count != TransferBlockLimit))
        ++late;
    ASSERT_LT(late + 1, blocks.size());
    if (!startDevice(9600, static_cast<int>(late) + 1, GetParam()))
        GTEST_SKIP() << "pymodbus is not installed";
    OpenSerial(programLine.EndA());
    qd70test::MarkUnread(items, Words);

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

    EXPECT_TRUE(relay->LateReplySent());
    const QStringList wrong = qd70test::MisplacedWords(items, Words);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " registers: " << qPrintable(wrong.mid(0, 16).join(", "));
    for (const QString &text : prompt.Texts())
        EXPECT_FALSE(text.contains("stopped") || text.contains("does not answer")) << qPrintable(text);
}

INSTANTIATE_TEST_SUITE_P(HeldFor, HeldReply, testing::Values(970, 1070, 1500),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "ms"; });

// ---- A held reply released into a wait ----------------------------------------------------

// Where the held reply to the block at register 0 lands: in the wait of a
// read of a block of the same size (so that it passes every check there),
// at the moment that read comes to the relay.
enum class Landing {
    ConfirmingReask, // the second request for the block at 256, which asks again to confirm its answer
    Reask,           // the first read after the hold that repeats the request before it
    FirstAsk,        // the first read after the hold that does not
};

struct ReleaseCase
{
    const char *name;
    Landing landing;
    int heldMs;                // not before the reply has been held this long
    const char *responseDelay; // the set-up's reply time-out, in steps of 10 ms
    bool overTcp;              // RTU frames over TCP through a transparent converter
};

void PrintTo(const ReleaseCase &c, std::ostream *out)
{
    *out << c.name;
}

class HeldReplyReleased : public PacedLine, public testing::WithParamInterface<ReleaseCase>
{
};

// At 9600 baud the drive answers every request at once but the first read
// of the block at register 0, whose reply the relay holds and puts into the
// wait of a later read of a block of the same size, ahead of that read's
// own answer. The whole set is read again until the held reply has gone
// out: no register ever holds another's word.
TEST_P(HeldReplyReleased, NoRegisterTakesTheWordsOfTheHeldBlock)
{
    const ReleaseCase param = GetParam();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks.front().Register, 0);
    ASSERT_EQ(blocks.front().Count, TransferBlockLimit);
    const auto at256 = std::find_if(blocks.begin(), blocks.end(), [](const TTransferBlock &b) { return b.Register == 256; });
    ASSERT_NE(at256, blocks.end());
    ASSERT_EQ(at256->Count, TransferBlockLimit);

    QByteArray previous;
    int asks256 = 0;
    RtuRelay::Release release = [&, param](const QByteArray &request, std::chrono::milliseconds held) {
        const bool repeated = request == previous;
        previous = request;
        if (isRead(request, 256, TransferBlockLimit) && ++asks256 == 2 && param.landing == Landing::ConfirmingReask)
            return true;
        if (param.landing == Landing::ConfirmingReask || held.count() < param.heldMs
            || request.size() != 8 || request[1] != 3 || request[5] != TransferBlockLimit)
            return false;
        return repeated == (param.landing == Landing::Reask);
    };
    if (!startDevice(9600, 1, 0, std::move(release), param.overTcp))
        GTEST_SKIP() << "pymodbus is not installed";
    if (param.overTcp)
        OpenTcp(relay->Port(), QString::fromLatin1(param.responseDelay).toInt(), kmmTcpIp);
    else
        OpenSerial(programLine.EndA(), QStringLiteral("9600"), QString::fromLatin1(param.responseDelay));

    // A reply held for seconds goes out in a later read of the set, as a
    // user reads again.
    for (int round = 0; round < 4 && !relay->LateReplySent(); ++round) {
        SCOPED_TRACE(round);
        qd70test::MarkUnread(items, Words);
        prompt.Records.clear();

        EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

        const QStringList wrong = qd70test::MisplacedWords(items, Words);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " registers: " << qPrintable(wrong.mid(0, 16).join(", "));
        for (const QString &text : prompt.Texts())
            EXPECT_TRUE(text.startsWith(QStringLiteral("Unknown parameter setting"))) << qPrintable(text);
    }
    EXPECT_TRUE(relay->LateReplySent());
    EXPECT_GE(relay->RepliesBehind(), 1);
    EXPECT_TRUE(errorMessages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Landings, HeldReplyReleased,
    testing::Values(ReleaseCase{"ConfirmingReask", Landing::ConfirmingReask, 0, "30", false},
                    ReleaseCase{"ConfirmingReaskAtTheDefaultTimeout", Landing::ConfirmingReask, 0, "10", false},
                    ReleaseCase{"ConfirmingReaskOverTcp", Landing::ConfirmingReask, 0, "30", true},
                    ReleaseCase{"ReaskAfter2500ms", Landing::Reask, 2500, "30", false},
                    ReleaseCase{"ReaskAfter3350ms", Landing::Reask, 3350, "30", false},
                    ReleaseCase{"ReaskAfter3750ms", Landing::Reask, 3750, "30", false},
                    ReleaseCase{"ReaskAfter6000ms", Landing::Reask, 6000, "30", false},
                    ReleaseCase{"FirstAskAfter2500ms", Landing::FirstAsk, 2500, "30", false},
                    ReleaseCase{"FirstAskAfter3350ms", Landing::FirstAsk, 3350, "30", false},
                    ReleaseCase{"FirstAskAfter3750ms", Landing::FirstAsk, 3750, "30", false},
                    ReleaseCase{"FirstAskAfter6000ms", Landing::FirstAsk, 6000, "30", false}),
    [](const testing::TestParamInfo<ReleaseCase> &info) { return std::string(info.param.name); });

// ---- The line's echo and the echo setting ---------------------------------------------------

struct EchoCase
{
    const char *name;
    int baud;
    int replyAfterEchoMs;
};

void PrintTo(const EchoCase &c, std::ostream *out)
{
    *out << c.name;
}

class EchoingLine : public PacedLine, public testing::WithParamInterface<EchoCase>
{
};

// A two-wire line gives every request back as it goes out, and the device's
// reply begins a while after the echo has ended (at 1200 baud about the
// response time-out of 100 ms later). With "Echo Back Suppression" on, the
// whole set is read in its blocks.
TEST_P(EchoingLine, EchoAndASlowReplyAreRead)
{
    const EchoCase c = GetParam();
    if (!startDevice(c.baud, 0, 0, {}, false, [&c](RtuRelay &line) { line.SetLineEcho(c.replyAfterEchoMs); }))
        GTEST_SKIP() << "pymodbus is not installed";
    setup->EchoB->setChecked(true);
    OpenSerial(programLine.EndA(), QString::number(c.baud), QStringLiteral("10"));
    ASSERT_TRUE(setup->Modbus().Settings().SerialEcho);
    qd70test::MarkUnread(items, Words);

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

    // Each block asked for once (a machine busy enough to hold a reply past
    // the time-out may make some go again, or a block be read register by
    // register).
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    EXPECT_LE(sent.size(), static_cast<qsizetype>(blocks.size()) + 2 * TransferBlockLimit);
    const QStringList wrong = qd70test::MisplacedWords(items, Words);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.mid(0, 16).join(", "));
    for (const QString &text : prompt.Texts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("Unknown parameter setting"))) << qPrintable(text);
    EXPECT_TRUE(errorMessages.isEmpty()) << qPrintable(errorMessages.join(" | "));
    EXPECT_TRUE(Online);
}

INSTANTIATE_TEST_SUITE_P(Lines, EchoingLine,
                         testing::Values(EchoCase{"At1200ReplyAfter100ms", 1200, 100},
                                         EchoCase{"At9600ReplyAfter60ms", 9600, 60}),
                         [](const testing::TestParamInfo<EchoCase> &info) { return std::string(info.param.name); });

class SuppressionWithoutEcho : public PacedLine, public testing::WithParamInterface<const char *>
{
};

// "Echo Back Suppression" on, and the line gives nothing back: the device's
// answer comes where the echo was expected. The read stops at its first
// block, names the setting, and takes nothing.
TEST_P(SuppressionWithoutEcho, ReadStopsAtOnceAndNamesTheSetting)
{
    if (!startDevice(9600))
        GTEST_SKIP() << "pymodbus is not installed";
    setup->EchoB->setChecked(true);
    OpenSerial(programLine.EndA(), QStringLiteral("9600"), QString::fromLatin1(GetParam()));
    qd70test::MarkUnread(items, Words);
    const auto driveColumn = [this] {
        std::vector<std::uint16_t> words;
        for (std::uint16_t n : items)
            words.push_back(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE));
        return words;
    };
    const std::vector<std::uint16_t> before = driveColumn();

    EXPECT_FALSE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));

    EXPECT_EQ(setup->LastError(), kmeLineNoEcho_Fatal);
    EXPECT_EQ(sent.size(), 1);
    const QStringList texts = prompt.Texts();
    ASSERT_EQ(texts.size(), 1) << qPrintable(texts.join(" | "));
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral(
        "The line does not give the requests back. Switch off \"Echo Back Suppression\" in the Communication Setup.")))
        << qPrintable(texts[0]);
    EXPECT_EQ(driveColumn(), before);
    EXPECT_TRUE(Online);

    // A request of its own shows the same in the error dialog.
    std::array<std::uint16_t, 2> words{};
    EXPECT_FALSE(setup->ReadHoldingRegisters(1, ParameterList[items.front()]->PRMADDR, words, {}, nullptr));
    EXPECT_EQ(errorMessages,
              QStringList{QStringLiteral("The line does not give the requests back. Switch off \"Echo Back "
                                         "Suppression\" in the Communication Setup.")});
}

// The default response delay (100 ms) and 300 ms.
INSTANTIATE_TEST_SUITE_P(ResponseDelays, SuppressionWithoutEcho, testing::Values("10", "30"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param) + "0ms";
                         });

// ---- A reply that trickles ---------------------------------------------------------------

// The device hands out its reply to a block a byte every 400 ms, each gap
// within the time-out of 500 ms: the whole reply would take 12 s. A reply is
// given the time-out and its own time on the line; past that the attempt
// ends as one that got no answer in time, and so does the read.
TEST_F(PacedLine, ReplyThatTricklesEndsTheReadAsATimeOut)
{
    if (!startDevice(9600, 0, 0, {}, false, [](RtuRelay &line) { line.SetReplyTrickle(400); }))
        GTEST_SKIP() << "pymodbus is not installed";
    OpenSerial(programLine.EndA(), QStringLiteral("9600"), QStringLiteral("50"));
    const std::uint16_t first = ParameterList[items.front()]->PRMADDR;
    std::array<std::uint16_t, TransferBlockLimit> words{};
    words.fill(Words.Unread);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(setup->ReadHoldingRegisters(1, first, words, {kmoAutoIgnoreError}, nullptr));
    const qint64 took = clock.elapsed();

    EXPECT_EQ(setup->LastError(), kmeReceiveResponse_Transient);
    for (std::uint16_t word : words)
        EXPECT_EQ(word, Words.Unread);
    // Two attempts with their pauses; one whole trickled reply alone takes 12 s.
    EXPECT_LT(took, 9000);
    EXPECT_EQ(sent.size(), 2);
}

} // namespace
