// The keypad's exchange against the drive simulator (commands checked byte
// for byte as the simulator received them), its keys' rules and its
// turn-taking with a polling loop.
#include "panels/keypadcycle.h"

#include "comm/rangetransfer.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "panelfixture.h"
#include "panels/turntaking.h"
#include "support/qstringprint.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using qd70test::DriveSimulator;
using qd70test::PanelLinkTest;

namespace {

// The RTU frame of a request: address, PDU, CRC-16 (reflected 0xA001 from
// 0xFFFF, low byte first), as hex text.
QString rtuFrame(std::initializer_list<int> bytes)
{
    std::uint16_t crc = 0xFFFF;
    QStringList out;
    for (int b : bytes) {
        crc ^= static_cast<std::uint8_t>(b);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        out << QString::asprintf("%02X", b);
    }
    out << QString::asprintf("%02X", crc & 0xFF) << QString::asprintf("%02X", crc >> 8);
    return out.join(' ');
}

// Function 10 hex, one register, one word, to drive 1 unless another is named.
QString writeFrame(int reg, int word, int address = 1)
{
    return rtuFrame({address, 0x10, reg >> 8, reg & 0xFF, 0x00, 0x01, 0x02, word >> 8, word & 0xFF});
}

bool isWrite(const QString &frame)
{
    return frame.mid(3, 3) == QStringLiteral("10 ");
}

TKeypadRequests command(bool TKeypadRequests::*flag)
{
    TKeypadRequests r;
    r.*flag = true;
    return r;
}

class KeypadLinkTest : public PanelLinkTest
{
protected:
    void SetUp() override
    {
        PanelLinkTest::SetUp();
        state = TKeypadState{};
        face = TKeypadFace{};
        Prg_L16 = Prg_L17 = Prg_L18 = Prg_L19 = Prg_L23 = false;
        Prg_L21 = true;
        Prg_L28 = false; // no keypad warning: the bus is the subject here
    }
    void TearDown() override
    {
        Prg_L28 = true;
        KeypadOpen = false;
        StatusLoopRunning = MonitorLoopRunning = false;
        BusToken = 1;
        Keypad_Hooks() = {};
        PanelLinkTest::TearDown();
    }

    // The write frames of one exchange.
    QStringList CycleWrites()
    {
        const qsizetype before = SettledFrameCount();
        Keypad_Cycle(state, face);
        QStringList writes;
        const QStringList frames = Frames();
        for (qsizetype i = before; i < frames.size(); ++i)
            if (isWrite(frames[i]))
                writes << frames[i];
        return writes;
    }

    TKeypadState state;
    TKeypadFace face;
};

TEST_F(KeypadLinkTest, CommandFramesAtTheDrive)
{
    StartDrive();
    state.Requests.Run = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0001)});
    EXPECT_TRUE(state.DriveRunning);
    EXPECT_TRUE(face.RunLed);

    state.Requests.Reverse = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0003)});

    state.Requests.Forward = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0001)});

    state.Requests.Stop = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0000)});
    EXPECT_TRUE(state.StopSent);

    face.ReferenceText = Keypad_ReferenceOfKnob(50.0, 600000); // 30.00 Hz
    state.Requests.Reference = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2502, 3000)});
    EXPECT_EQ(face.ReferenceText, Keypad_ReferenceOfKnob(50.0, 600000));
}

TEST_F(KeypadLinkTest, ARefusedCommandIsNotRepeatedAndTheLedsShowTheDrivesState)
{
    // A drive that lets its command word be read but refuses writes to it.
    StartDrive({"--trip", "2", "--write-exception", "4:0x2501"});
    state.Requests.Reset = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0008)}) << "the reset went out";
    EXPECT_FALSE(state.ResetClearPending) << "nothing to take back of a refused reset";
    EXPECT_TRUE(face.FaultLed) << "still tripped, as the drive says";
    EXPECT_EQ(face.FaultLabel, QStringLiteral("OC"));

    state.Requests.Run = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0001)}) << "the run command went out";
    EXPECT_FALSE(state.Requests.Run);
    EXPECT_FALSE(state.DriveRunning);
    EXPECT_FALSE(face.RunLed) << "the drive does not run";
    EXPECT_FALSE(face.CommLost) << "the drive answers";
    EXPECT_EQ(CycleWrites(), QStringList{}) << "a refused command is not sent again";
    // Each refusal is told, with the drive's reason.
    const QString reason = Transmit_FailureReason(kmeSlaveDeviceFailure_Fatal);
    EXPECT_EQ(prompt.Texts(),
              (QStringList{Keypad_CommandFateText(command(&TKeypadRequests::Reset), TKeypadCommandFate::Refused, reason),
                           Keypad_CommandFateText(command(&TKeypadRequests::Run), TKeypadCommandFate::Refused, reason)}));
}

// A command given while the drive answers that still does not go through is
// told, with the reason: refused by the drive, not confirmed (its answers
// lost: it may or may not have been carried out), or never sent (the read of
// the command word before it failed). It is not sent again.
TEST_F(KeypadLinkTest, ACommandThatDidNotGoThroughIsToldWithItsReason)
{
    struct Case
    {
        const char *name;
        QStringList simulator;
        bool TKeypadRequests::*command;
        TKeypadCommandFate fate;
        QString reason; // empty: any
    };
    const QString failure = Transmit_FailureReason(kmeSlaveDeviceFailure_Fatal);
    const Case cases[] = {
        {"RUN refused", {"--write-exception", "4:0x2501"}, &TKeypadRequests::Run, TKeypadCommandFate::Refused, failure},
        {"RUN not confirmed", {"--lose-write-replies", "2:0x2501"}, &TKeypadRequests::Run,
         TKeypadCommandFate::Unconfirmed, {}},
        {"STOP not sent", {"--exception", "4:0x2501"}, &TKeypadRequests::Stop, TKeypadCommandFate::NotSent, failure},
        {"REFERENCE refused", {"--write-exception", "4:0x2502"}, &TKeypadRequests::Reference,
         TKeypadCommandFate::Refused, failure},
        {"Control ON refused", {"--write-exception", "4:0x0002"}, &TKeypadRequests::SerialOn,
         TKeypadCommandFate::Refused, failure},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.simulator);
        prompt.Clear();
        state = TKeypadState{};
        face = TKeypadFace{};
        face.ReferenceText = Keypad_ReferenceOfKnob(50.0, 600000);
        state.Requests.*c.command = true;
        CycleWrites();
        EXPECT_FALSE(state.Requests.Any());
        EXPECT_FALSE(face.CommLost) << "the drive answers";
        const QString told = Keypad_CommandFateText(command(c.command), c.fate, QStringLiteral("@"));
        ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        const QString text = prompt.Texts()[0];
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(text, Keypad_CommandFateText(command(c.command), c.fate, c.reason));
        } else {
            EXPECT_TRUE(text.startsWith(told.section(u'@', 0, 0)) && text.endsWith(told.section(u'@', 1)))
                << qPrintable(text);
        }
        prompt.Clear();
        EXPECT_EQ(CycleWrites(), QStringList{}) << "not sent again";
        EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
        setup->Close_Communications();
    }
    const TKeypadRequests run = command(&TKeypadRequests::Run);
    EXPECT_EQ(Keypad_CommandFateText(run, TKeypadCommandFate::Refused, "QD70 failure."),
              "The QD70 refused the RUN command.\rReason: QD70 failure.\rThe command was not carried out.");
    EXPECT_EQ(Keypad_CommandFateText(run, TKeypadCommandFate::NotSent, "No response received."),
              "The RUN command was not sent.\rReason: No response received.");
}

TEST_F(KeypadLinkTest, TheResetBitIsClearedInTheNextExchange)
{
    StartDrive({"--trip", "2"});
    state.Requests.Reset = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0008)});
    // The next exchange takes the bit back before anything else is sent.
    state.Requests.Run = true;
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0000)});
    EXPECT_FALSE(state.ResetClearPending);
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0001)});
    // Without a reset there is nothing to take back.
    EXPECT_EQ(CycleWrites(), QStringList{});
}

// A fault reset still to be cleared goes to the drive that got the RESET,
// whichever node the keypad shows, and never stands in the way of a key's
// command: a clear that cannot be sent is given up with a warning that names
// the drive that may still hold the bit.
TEST_F(KeypadLinkTest, AResetStillToBeClearedGoesToItsDriveAndHoldsBackNoCommand)
{
    struct Case
    {
        const char *name;
        QStringList simulator;
        std::uint16_t resetAt;
        std::uint16_t keypadAt;
        QStringList run, stop; // the writes of the exchanges after RUN and after STOP
        bool warned;
    };
    const Case cases[] = {
        {"the drive left answers",
         {"--address", "1,2,5"},
         2,
         5,
         {writeFrame(0x2501, 0x0000, 2), writeFrame(0x2501, 0x0001, 5)},
         {writeFrame(0x2501, 0x0000, 5)},
         false},
        {"the drive left is silent",
         {"--address", "1,2,5", "--silent", "2"},
         2,
         5,
         {writeFrame(0x2501, 0x0001, 5)},
         {writeFrame(0x2501, 0x0000, 5)},
         true},
        {"the drive shown refuses it",
         {"--write-exception", "4:0x2501"},
         1,
         1,
         {writeFrame(0x2501, 0x0000), writeFrame(0x2501, 0x0001)},
         {writeFrame(0x2501, 0x0000)},
         true},
    };
    const QString readCommandWord = QStringLiteral("%1 03 25 01 00 01");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.simulator);
        setup->Close_Communications();
        setup->Response_Delay_Ip->setText(QStringLiteral("5"));
        setup->open_communications();
        prompt.Clear();
        state = TKeypadState{};
        face = TKeypadFace{};
        state.ResetClearPending = true;
        state.ResetClearAddress = c.resetAt;
        DriveAddress = c.keypadAt;
        const qsizetype before = SettledFrameCount();
        state.Requests.Run = true;
        EXPECT_EQ(CycleWrites(), c.run);
        EXPECT_FALSE(state.Requests.Run);
        EXPECT_FALSE(state.ResetClearPending);
        state.Requests.Stop = true;
        EXPECT_EQ(CycleWrites(), c.stop);
        EXPECT_FALSE(state.Requests.Stop);
        EXPECT_FALSE(face.CommLost);
        if (c.warned) {
            QStringList told{Keypad_ResetBitLeftText(c.resetAt)};
            // The drive that refuses the clear refuses the keys' commands too.
            if (c.resetAt == c.keypadAt) {
                const QString reason = Transmit_FailureReason(kmeSlaveDeviceFailure_Fatal);
                told << Keypad_CommandFateText(command(&TKeypadRequests::Run), TKeypadCommandFate::Refused, reason)
                     << Keypad_CommandFateText(command(&TKeypadRequests::Stop), TKeypadCommandFate::Refused, reason);
            }
            ASSERT_EQ(prompt.Texts(), told);
            EXPECT_TRUE(prompt.Texts()[0].contains(QString::asprintf("Node %03d", c.resetAt)));
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        } else {
            EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
        }
        if (c.resetAt != c.keypadAt) {
            // The drive left gets the clear's read of its command word and the clear, nothing else.
            for (const QString &frame : Frames().mid(before)) {
                if (frame.left(2).toInt(nullptr, 16) == c.resetAt) {
                    EXPECT_TRUE(frame.startsWith(readCommandWord.arg(c.resetAt, 2, 10, QLatin1Char('0')))
                                || frame == writeFrame(0x2501, 0x0000, c.resetAt))
                        << qPrintable(frame);
                }
            }
        }
        setup->Close_Communications();
    }
}

// A RESET that went out may have set the reset bit, whether the drive
// confirmed it or not: its reply lost or garbled (both attempts), or the
// keypad closed while it waited for it. Its clear then follows at the drive,
// in the next exchange or at the close. A RESET that never went out (the
// keypad closed before) leaves nothing to clear.
TEST_F(KeypadLinkTest, AResetThatWentOutIsClearedConfirmedOrNot)
{
    struct Case
    {
        const char *name;
        QStringList simulator;
        QString closeAt;    // the keypad closes once this frame went out (empty: it stays open)
        QStringList reset;  // the writes of the RESET's exchange
        // The writes of the next exchange, or of the close. Where answers
        // to the RESET are owed, the master may send the clear again right
        // after it to confirm that the answer it got was the clear's own and
        // not a late one of the RESET (a write's answer names only the
        // register and count): once for each RESET that went out unanswered.
        // Those repeats are the master's, any other the keypad's.
        QStringList clear;
        DriveSimulator::Medium medium = DriveSimulator::Medium::RtuOverTcp;
    };
    const QString resetWrite = writeFrame(0x2501, 0x0008);
    const QString clearWrite = writeFrame(0x2501, 0x0000);
    const QString readCommandWord = rtuFrame({0x01, 0x03, 0x25, 0x01, 0x00, 0x01});
    const Case cases[] = {
        {"confirmed", {}, {}, {resetWrite}, {clearWrite}},
        {"its replies lost", {"--lose-write-replies", "2:0x2501"}, {}, {resetWrite, resetWrite}, {clearWrite}},
        {"its replies garbled", {"--garble-write-replies", "2:0x2501"}, {}, {resetWrite, resetWrite}, {clearWrite}},
        {"closed while it waited for its lost reply", {"--lose-write-replies", "1:0x2501"}, resetWrite,
         {resetWrite}, {clearWrite}},
        {"closed while it waited for its lost reply on a serial line", {"--lose-write-replies", "1:0x2501"},
         resetWrite, {resetWrite}, {clearWrite}, DriveSimulator::Medium::RtuSerial},
        {"closed before it went out", {}, readCommandWord, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive(c.simulator, c.medium);
        prompt.Clear();
        state = TKeypadState{};
        face = TKeypadFace{};
        // The window's close: the keypad's requests are cancelled, and a
        // clear that is or may become due is sent at once or after the
        // request on the line.
        bool closed = false;
        bool clearAfterTheRequest = false;
        setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
            if (!closed && !c.closeAt.isEmpty() && QString::fromLatin1(frame.toHex(' ').toUpper()) == c.closeAt) {
                closed = true;
                state.Abort = true;
                clearAfterTheRequest = Keypad_ClearResetOnClose(state);
            }
        };
        state.Requests.Reset = true;
        EXPECT_EQ(CycleWrites(), c.reset);
        setup->Modbus().m_evtSend = nullptr;
        EXPECT_EQ(state.ResetClearPending, !c.clear.isEmpty());
        EXPECT_FALSE(state.ResetOnTheLine);
        QStringList writes;
        if (c.closeAt.isEmpty()) {
            writes = CycleWrites();
        } else {
            ASSERT_TRUE(closed);
            EXPECT_TRUE(clearAfterTheRequest) << "the RESET was on the line";
            const qsizetype before = SettledFrameCount();
            EXPECT_FALSE(Keypad_ClearResetOnClose(state));
            for (const QString &frame : Frames().mid(before))
                if (isWrite(frame))
                    writes << frame;
        }
        const qsizetype resetAnswersOwed = c.simulator.isEmpty() ? 0 : c.reset.size();
        if (writes.size() > 1 && writes.size() <= 1 + resetAnswersOwed && writes.count(writes.first()) == writes.size())
            writes.resize(1);
        EXPECT_EQ(writes, c.clear);
        EXPECT_FALSE(state.ResetClearPending);
        // A RESET whose answers were lost or garbled is told as not
        // confirmed, with the reason; nothing is told once the keypad closes.
        if (c.closeAt.isEmpty() && c.reset.size() > 1) {
            const QString told = Keypad_CommandFateText(command(&TKeypadRequests::Reset),
                                                        TKeypadCommandFate::Unconfirmed, QStringLiteral("@"));
            ASSERT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
            EXPECT_TRUE(prompt.Texts()[0].startsWith(told.section(u'@', 0, 0))) << qPrintable(prompt.Texts()[0]);
            EXPECT_TRUE(prompt.Texts()[0].endsWith(told.section(u'@', 1))) << qPrintable(prompt.Texts()[0]);
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        } else {
            EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('|'));
        }
        setup->Close_Communications();
    }
}

TEST_F(KeypadLinkTest, ResetKeySendsStopThenReset)
{
    StartDrive();
    face.SerialSequence = true;
    ASSERT_TRUE(Keypad_ResetKey(state, face, false));
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0000)});
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0008)});
    EXPECT_EQ(CycleWrites(), QStringList{writeFrame(0x2501, 0x0000)});
}

TEST_F(KeypadLinkTest, SerialControlOnWritesRunAndFrequencySourceAndLightsTheirLeds)
{
    StartDrive();
    state.Requests.SerialOn = true;
    EXPECT_EQ(CycleWrites(), (QStringList{writeFrame(0x0002, 2), writeFrame(0x0005, 5)}));
    EXPECT_TRUE(face.SerialSequence);
    EXPECT_TRUE(face.SerialReference);
    EXPECT_TRUE(face.ReferenceEnabled);
    EXPECT_FALSE(face.OnEnabled);
    EXPECT_TRUE(face.OffEnabled);

    state.Requests.SerialOff = true;
    EXPECT_EQ(CycleWrites(), (QStringList{writeFrame(0x0002, 0), writeFrame(0x0005, 0)}));
    EXPECT_FALSE(face.SerialSequence);
    EXPECT_TRUE(face.OnEnabled);
}

TEST_F(KeypadLinkTest, ReadsTheReferenceMaximumAndAMonitorLine)
{
    StartDrive();
    state.ReadReference = true;
    state.MonitorCount = 5;
    face.MonitorItems = {DependencyIndexToItem[deiFrequencyReference], 0, 0, 0, 0};
    Keypad_Cycle(state, face);
    EXPECT_FALSE(face.CommLost);
    EXPECT_FALSE(state.ReadReference);
    EXPECT_EQ(face.ReferenceText, Keypad_ReferenceOfKnob(100.0, 600000)); // the simulator's 60.00 Hz
    EXPECT_DOUBLE_EQ(face.KnobPosition, 100.0);
    EXPECT_EQ(state.MaxFrequency, 600000);
    EXPECT_EQ(face.ReferenceUnit, "Hz");
    EXPECT_EQ(state.MonitorSlot, 1);
    EXPECT_EQ(face.MonitorLines[0], Keypad_ReferenceOfKnob(100.0, 600000) + " Hz");
    EXPECT_DOUBLE_EQ(face.DisplayValue, 60.0);
    EXPECT_EQ(face.DisplayPrecision, 2);
    // The next exchange reads line 2, which has no signal.
    face.MonitorLines[1] = "old";
    Keypad_Cycle(state, face);
    EXPECT_EQ(state.MonitorSlot, 2);
    EXPECT_TRUE(face.MonitorLines[1].isEmpty());
}

TEST_F(KeypadLinkTest, FaultDisplayOfATrippedDrive)
{
    StartDrive({"--trip", "2"});
    Keypad_Cycle(state, face);
    EXPECT_TRUE(face.FaultLed);
    EXPECT_FALSE(face.RunLed);
    EXPECT_TRUE(face.FaultDisplayVisible);
    EXPECT_EQ(face.FaultLabel, "OC");
    EXPECT_EQ(face.FaultText, "Over current at stop");
    Keypad_Cycle(state, face);
    EXPECT_FALSE(face.FaultLed); // blinks
}

TEST_F(KeypadLinkTest, FaultCodesFourteenToThirtyFourLeaveTheFaultDisplay)
{
    StartDrive({"--trip", "20"});
    face.FaultLabel = "prev";
    face.FaultText = "previous";
    Keypad_Cycle(state, face);
    EXPECT_TRUE(face.FaultLed);
    EXPECT_FALSE(face.FaultDisplayVisible);
    EXPECT_EQ(face.FaultText, "previous");
}

TEST_F(KeypadLinkTest, ASilentDriveShowsCommunicationLostWithoutADialog)
{
    StartDrive({"--silent", "1"});
    setup->Close_Communications();
    setup->Response_Delay_Ip->setText(QStringLiteral("5"));
    setup->open_communications();
    face.FaultLed = true;
    face.FaultDisplayVisible = true;
    Keypad_Cycle(state, face);
    EXPECT_TRUE(face.CommLost);
    EXPECT_FALSE(face.FaultLed);
    EXPECT_FALSE(face.FaultDisplayVisible);
    EXPECT_EQ(face.FaultText, "-");
    EXPECT_TRUE(prompt.Records.isEmpty());
}

// The link is lost while Control is ON ("Communication Lost" blinks), and
// comes back. A command given while the drive does not answer, or still
// pending when it stops answering, is not kept: the keypad says it was not
// sent, and once the drive answers again nothing goes to its command word
// that the user did not give then. A reset clear still owed stays owed: it
// only takes the reset bit back.
TEST_F(KeypadLinkTest, ACommandGivenWhileTheDriveDoesNotAnswerIsNeverSentLater)
{
    struct Case
    {
        const char *name;
        bool (*key)(TKeypadState &, const TKeypadFace &, bool);
        bool TKeypadRequests::*command;
        bool running;       // the drive runs when the link is lost
        bool pendingAtLoss; // the key was given just before the loss, its command still pending
    };
    const Case cases[] = {
        {"RUN given while Communication Lost shows", Keypad_RunKey, &TKeypadRequests::Run, false, false},
        {"RUN pending when the drive stops answering", Keypad_RunKey, &TKeypadRequests::Run, false, true},
        {"STOP given while Communication Lost shows", Keypad_StopKey, &TKeypadRequests::Stop, true, false},
        {"STOP pending when the drive stops answering", Keypad_StopKey, &TKeypadRequests::Stop, true, true},
    };
    const QString commandWord = QStringLiteral("01 10 25 01 ");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartDrive();
        state = TKeypadState{};
        face = TKeypadFace{};
        prompt.Clear();
        // Control ON, and the drive running or not.
        state.Requests.SerialOn = true;
        Keypad_Cycle(state, face);
        ASSERT_TRUE(face.SerialSequence);
        if (c.running) {
            state.Requests.Run = true;
            Keypad_Cycle(state, face);
            Keypad_Cycle(state, face);
        }
        ASSERT_EQ(state.DriveRunning, c.running);
        // A RESET earlier left its clear owed (the keypad went on to this exchange).
        state.ResetClearPending = true;
        state.ResetClearAddress = 1;
        state.Requests = {};
        prompt.Clear();
        if (c.pendingAtLoss) {
            ASSERT_TRUE(c.key(state, face, false));
        }
        const qsizetype beforeTheLoss = SettledFrameCount();

        ASSERT_TRUE(sim->suspend()) << "the link is lost";
        Keypad_Cycle(state, face);
        EXPECT_TRUE(face.CommLost);
        if (!c.pendingAtLoss) {
            EXPECT_FALSE(c.key(state, face, false)) << "given while Communication Lost shows";
        }
        EXPECT_FALSE(state.Requests.Any()) << "not kept";
        TKeypadRequests given;
        given.*c.command = true;
        ASSERT_EQ(prompt.Texts(), QStringList{Keypad_NotSentText(given, TKeypadNotSent::NoAnswer)});
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        EXPECT_TRUE(prompt.Texts()[0].contains(c.command == &TKeypadRequests::Run ? "the RUN command was not sent"
                                                                                   : "the STOP command was not sent"));
        Keypad_Cycle(state, face);
        EXPECT_TRUE(face.CommLost);
        EXPECT_TRUE(state.ResetClearPending) << "still owed";

        ASSERT_TRUE(sim->resume()) << "the link is back";
        for (int k = 0; k < 100 && face.CommLost; ++k)
            Keypad_Cycle(state, face);
        ASSERT_FALSE(face.CommLost);
        for (int k = 0; k < 3; ++k)
            Keypad_Cycle(state, face);
        EXPECT_EQ(state.DriveRunning, c.running) << "the motor is as it was";
        EXPECT_FALSE(state.ResetClearPending) << "the owed clear went out";
        // Every write that reached the drive's command word since the loss,
        // also those that arrived late: the reset clear, the run bit as it was.
        SettledFrameCount();
        QStringList commandWrites;
        for (const QString &frame : Frames().mid(beforeTheLoss))
            if (frame.startsWith(commandWord))
                commandWrites << frame;
        EXPECT_EQ(commandWrites, QStringList{writeFrame(0x2501, c.running ? 0x0001 : 0x0000)})
            << qPrintable(commandWrites.join('|'));
        EXPECT_EQ(prompt.Records.size(), 1) << qPrintable(prompt.Texts().join('|'));
        setup->Close_Communications();
    }
}

// A loop scales every meter or slot with the base values it read for that
// meter's node when it started; the keypad's node check beside it, answered or
// not, must not put the keypad drive's values (or the model's defaults) there.
TEST_F(KeypadLinkTest, AnExchangeBesideALoopKeepsTheLoopsScaleSets)
{
    struct Case
    {
        const char *name;
        QStringList simulator;
        bool commLost;
    };
    for (const Case &c : {Case{"drive answers", {}, false}, Case{"drive silent", {"--silent", "1"}, true}}) {
        SCOPED_TRACE(c.name);
        StartDrive(c.simulator);
        setup->Close_Communications();
        setup->Response_Delay_Ip->setText(QStringLiteral("5"));
        setup->open_communications();
        KeypadOpen = true;
        state = TKeypadState{};
        face = TKeypadFace{};
        // The loop's scale sets: every set its own voltage and current, set 3 in use.
        for (int set = 1; set <= 6; ++set) {
            ScaleTable.Values[Max_Volt][std::size_t(set)] = (400 + set) * 10000LL;
            ScaleTable.Values[Max_Curr][std::size_t(set)] = (20 + set) * 10000LL;
        }
        ScaleTable.Selector = 3;
        const TScaleTable loopScales = ScaleTable;
        MonitorLoopRunning = true;
        BusToken = 2;
        EXPECT_TRUE(Keypad_TimerTick(state, face));
        EXPECT_EQ(face.CommLost, c.commLost);
        EXPECT_EQ(BusToken, 1);
        EXPECT_EQ(ScaleTable.Selector, loopScales.Selector);
        EXPECT_EQ(ScaleTable.Values, loopScales.Values);
        // Without a loop the keypad's drive fills the sets as before.
        MonitorLoopRunning = false;
        EXPECT_TRUE(Keypad_TimerTick(state, face));
        EXPECT_NE(ScaleTable.Values, loopScales.Values);
        setup->Close_Communications();
    }
}

TEST_F(KeypadLinkTest, ALoopStepAndAKeypadExchangeAlternate)
{
    StartDrive();
    int shown = 0;
    Keypad_Hooks().ShowModeless = [&] {
        ++shown;
        KeypadOpen = true;
    };
    bool keypadRequest = false;
    StatusLoopRunning = true;
    // Asked for during a loop step: the keypad opens only at the step's end.
    DigitalOperator1Click(true, keypadRequest);
    EXPECT_EQ(shown, 0);
    SynchronizeWithKeypad(keypadRequest);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BusToken, 2);
    for (int round = 0; round < 2; ++round) {
        // The keypad holds the turn: one exchange, then the loop's turn again.
        qsizetype before = Frames().size();
        EXPECT_TRUE(Keypad_TimerTick(state, face));
        EXPECT_GT(Frames().size(), before);
        EXPECT_EQ(BusToken, 1);
        // The loop's turn: the keypad's ticks send nothing.
        before = SettledFrameCount();
        EXPECT_TRUE(Keypad_TimerTick(state, face));
        EXPECT_EQ(Frames().size(), before);
        SynchronizeWithKeypad(keypadRequest);
        EXPECT_EQ(BusToken, 2);
    }
}

TEST(KeypadKeys, OfflineAndWithoutSerialControlKeysOnlyAnswer)
{
    qd70test::ScriptedPrompt prompt;
    struct Case
    {
        const char *name;
        bool (*key)(TKeypadState &, const TKeypadFace &, bool);
        bool reverse;
        const char *offline;
        const char *noControl;
    };
    const Case cases[] = {
        {"RUN", Keypad_RunKey, false, "RUN/STOP Command is only available ONLINE!",
         "Turn Control to ON before issuing a RUN command!"},
        {"STOP", Keypad_StopKey, false, "RUN/STOP Command is only available ONLINE!",
         "Turn Control to ON before issuing a STOP command!"},
        {"RESET", Keypad_ResetKey, false, "RESET Command is only available ONLINE!",
         "Turn Control to ON before issuing a RESET command!"},
        {"FWD/REV forward", Keypad_DirectionKey, false, "FWD/REV Command is only available ONLINE!",
         "Turn Control to ON before issuing a REVERSE command!"},
        {"FWD/REV reverse", Keypad_DirectionKey, true, "FWD/REV Command is only available ONLINE!",
         "Turn Control to ON before issuing a FORWARD command!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKeypadState state;
        state.DriveReverse = c.reverse;
        TKeypadFace face;
        prompt.Clear();
        EXPECT_FALSE(c.key(state, face, true));
        EXPECT_FALSE(c.key(state, face, false));
        EXPECT_EQ(prompt.Texts(), (QStringList{c.offline, c.noControl}));
        EXPECT_FALSE(state.Requests.Any());
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
    }
}

TEST(KeypadKeys, ConditionsAndConfirmations)
{
    qd70test::ScriptedPrompt prompt;
    TKeypadFace face;
    face.SerialSequence = true;
    TKeypadState state;
    // RUN only while stopped, STOP only while running.
    state.DriveRunning = true;
    EXPECT_FALSE(Keypad_RunKey(state, face, false));
    EXPECT_TRUE(Keypad_StopKey(state, face, false));
    state = {};
    EXPECT_FALSE(Keypad_StopKey(state, face, false));
    // With the confirmation option on, only Yes sends.
    Prg_L16 = true;
    prompt.Queue({TPromptAnswer::Abort, TPromptAnswer::Yes});
    EXPECT_FALSE(Keypad_RunKey(state, face, false));
    EXPECT_TRUE(Keypad_RunKey(state, face, false));
    EXPECT_EQ(prompt.Texts(), QStringList(2, "This will send a RUN Command to the drive!, Continue?"));
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    EXPECT_EQ(prompt.Records[0].Buttons, TPromptButtons::YesAbort);
    Prg_L16 = false;
    // The direction key asks for the other direction.
    state = {};
    state.DriveReverse = true;
    EXPECT_TRUE(Keypad_DirectionKey(state, face, false));
    EXPECT_TRUE(state.Requests.Forward);
    EXPECT_FALSE(state.Requests.Reverse);
}

// Either decimal mark is kept as typed: the whole entry is read when it is
// left, so that typed "2,5" is never 25.
TEST(KeypadKeys, TypedReferenceKeepsDigitsBackspaceAndTheMarks)
{
    QString kept;
    for (QChar c : QStringLiteral("12a,5\b.-x\u0661"))
        if (Keypad_AcceptsReferenceChar(c))
            kept += c;
    EXPECT_EQ(kept, QStringLiteral("12,5\b.\u0661"));
}

TEST(KeypadKeys, KnobAndReference)
{
    qd70test::ScriptedPrompt prompt;
    EXPECT_EQ(Keypad_KnobOfReference(300000, 600000), 50.0);
    EXPECT_EQ(Keypad_KnobOfReference(123456, 600000), 20.58);
    EXPECT_EQ(Keypad_KnobOfReference(300000, 0), 0.0);
    TKeypadState state;
    TKeypadFace face;
    // Released offline, or without serial reference control, the knob goes back to 0.
    state.KnobDragged = true;
    face.KnobPosition = 40;
    EXPECT_FALSE(Keypad_KnobReleased(state, face, true));
    EXPECT_FALSE(state.KnobDragged);
    EXPECT_EQ(face.KnobPosition, 0.0);
    EXPECT_EQ(face.ReferenceText, Keypad_ReferenceOfKnob(0, 600000));
    state.KnobDragged = true;
    face.KnobPosition = 40;
    EXPECT_FALSE(Keypad_KnobReleased(state, face, false));
    EXPECT_EQ(prompt.Texts(), QStringList{"Turn Control to ON before changing the Frequency reference!"});
    EXPECT_EQ(face.KnobPosition, 0.0);
    face.SerialReference = true;
    state.KnobDragged = true;
    EXPECT_TRUE(Keypad_KnobReleased(state, face, false));
    EXPECT_TRUE(state.Requests.Reference);
    // Typing a reference sets the knob.
    state = {};
    face.ReferenceText = Keypad_ReferenceOfKnob(25, 600000);
    EXPECT_TRUE(Keypad_ReferenceEntered(state, face, true));
    EXPECT_DOUBLE_EQ(face.KnobPosition, 25.0);
    EXPECT_FALSE(Keypad_ReferenceEntered(state, face, false));
}

TEST(KeypadKeys, FaultTextMonitorEntriesAndDisplayPrecision)
{
    QString label, fault;
    Keypad_SplitFaultText("OC - Over current at stop", label, fault);
    EXPECT_EQ(label, "OC");
    EXPECT_EQ(fault, "Over current at stop");
    Keypad_SplitFaultText("OC-S)", label, fault);
    EXPECT_EQ(label, "");
    EXPECT_EQ(fault, "OC-S)");
    EXPECT_EQ(Keypad_StepMonitorEntry(7, 8, true), 1);
    EXPECT_EQ(Keypad_StepMonitorEntry(1, 8, false), 7);
    EXPECT_EQ(Keypad_StepMonitorEntry(0, 8, false), 7);
    EXPECT_EQ(Keypad_StepMonitorEntry(3, 8, true), 4);
    EXPECT_EQ(Keypad_DisplayPrecision(123.4, 2), 1);
    EXPECT_EQ(Keypad_DisplayPrecision(99.99, 2), 2);
}

TEST(KeypadKeys, ExitInLocalModeAsksFirst)
{
    qd70test::ScriptedPrompt prompt;
    Prg_L21 = true;
    TKeypadFace face;
    face.SerialSequence = true;
    TKeypadState state;
    prompt.Queue({TPromptAnswer::Yes, TPromptAnswer::Abort, TPromptAnswer::No});
    EXPECT_EQ(Keypad_Exit(state, face, true), TKeypadExit::StayToGoRemote);
    EXPECT_TRUE(state.Requests.Stop && state.Requests.SerialOff);
    EXPECT_EQ(BusToken, 2);
    state = {};
    EXPECT_EQ(Keypad_Exit(state, face, true), TKeypadExit::Stay);
    EXPECT_FALSE(state.Requests.Any());
    EXPECT_EQ(Keypad_Exit(state, face, true), TKeypadExit::Close);
    EXPECT_TRUE(state.Abort);
    EXPECT_EQ(prompt.Records[0].Buttons, TPromptButtons::YesNoAbort);
    EXPECT_EQ(prompt.Texts()[0], KeypadExitQuestion);
    // Remote again: no question.
    face = {};
    prompt.Clear();
    EXPECT_EQ(Keypad_Exit(state, face, true), TKeypadExit::Close);
    EXPECT_TRUE(prompt.Records.isEmpty());
    BusToken = 1;
}

} // namespace
