#include "comm/commerr.h"
#include "comm/serialsetup.h"
#include "comm/winview.h"
#include "model/appstate.h"
#include "platform/registrystore.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"
#include "modbuspeers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Answers the error dialog from a script and records what it was asked.
class ScriptedErrorDialog
{
public:
    explicit ScriptedErrorDialog(std::deque<TErrAnswer> answers) : m_answers(std::move(answers))
    {
        m_saved = ErrForm_Answerer();
        ErrForm_Answerer() = [this](const QString &message, bool ignoreEnabled) {
            Messages << message;
            IgnoreEnabled << ignoreEnabled;
            FramesWhenAsked << (FrameCounter ? *FrameCounter : -1);
            if (m_answers.empty())
                return TErrAnswer::Abort;
            const TErrAnswer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        };
    }
    ~ScriptedErrorDialog() { ErrForm_Answerer() = m_saved; }

    QStringList Messages;
    QList<bool> IgnoreEnabled;
    QList<int> FramesWhenAsked;
    const int *FrameCounter = nullptr;

private:
    std::deque<TErrAnswer> m_answers;
    TErrFormAnswerer m_saved;
};

// A set-up window online with a simulated drive over Modbus TCP; every frame
// the master sends is counted. The reply time-out is in steps of 10 ms: short
// where the drive stays silent, generous where it answers, so that a slow
// machine does not turn an answer into a time-out.
class DriveRequests : public ::testing::Test
{
protected:
    void start(const QStringList &simArguments, const char *responseSteps = "50")
    {
        sim = std::make_unique<qd70test::DriveSimulator>(qd70test::DriveSimulator::Medium::Tcp, simArguments);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        Prg_L22 = false;
        setup = std::make_unique<TSerialSetup>();
        setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
        setup->IpAddr->setText("127.0.0.1");
        setup->FixedPort502->setText(QString::number(sim->port()));
        setup->Transmit_Delay_Ip->setText("0");
        setup->Response_Delay_Ip->setText(responseSteps);
        setup->open_communications();
        ASSERT_TRUE(Online);
        setup->Modbus().m_evtSend = [this](const TKelBuffer &) { ++frames; };
    }
    void TearDown() override
    {
        if (setup)
            setup->Close_Communications();
        Prg_L22 = false;
    }

    std::unique_ptr<qd70test::DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
    qd70test::ScriptedPrompt prompt;
    int frames = 0;
};

TEST_F(DriveRequests, SilentDriveAsksAfterTwoAttemptsAndRetrySendsTwoMore)
{
    start({"--silent", "1"}, "5");
    ScriptedErrorDialog dialog({TErrAnswer::Retry, TErrAnswer::Abort});
    dialog.FrameCounter = &frames;
    std::array<std::uint16_t, 13> values{};
    bool ignored = true;
    EXPECT_FALSE(setup->ReadHoldingRegisters(1, 0x0100, values, {}, nullptr, ignored));
    EXPECT_FALSE(ignored);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(dialog.Messages, (QStringList{"No response received.", "No response received."}));
    EXPECT_EQ(dialog.FramesWhenAsked, (QList<int>{2, 4}));
    EXPECT_EQ(dialog.IgnoreEnabled, (QList<bool>{false, false}));
}

TEST_F(DriveRequests, ExceptionReplyAsksAtOnce)
{
    start({"--exception", "2:0x0100"});
    ScriptedErrorDialog dialog({TErrAnswer::Abort});
    dialog.FrameCounter = &frames;
    std::uint16_t value = 0x1234;
    EXPECT_FALSE(setup->ReadHoldingRegister(1, 0x0100, value));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(dialog.Messages, QStringList{"Illegal data address."});
    EXPECT_EQ(dialog.FramesWhenAsked, QList<int>{1});
}

TEST_F(DriveRequests, BusyDriveNamesTheDrive)
{
    start({"--busy", "all"}, "20"); // each busy answer costs a pause of twice the time-out
    ScriptedErrorDialog dialog({});
    std::uint16_t value = 0;
    EXPECT_FALSE(setup->WriteSingleRegister(1, 0x0100, 1));
    EXPECT_FALSE(setup->ReadHoldingRegister(1, 0x0100, value));
    EXPECT_EQ(dialog.Messages, (QStringList{"QD70 busy.", "QD70 busy."}));
}

TEST_F(DriveRequests, IgnoringCommunicationErrorsShowsNoDialog)
{
    start({"--silent", "1"}, "5");
    ScriptedErrorDialog dialog({});
    Prg_L22 = true;
    std::uint16_t value = 0;
    bool ignored = false;
    EXPECT_FALSE(setup->ReadHoldingRegister(1, 0x0100, value, {}, nullptr, ignored));
    EXPECT_TRUE(ignored);
    EXPECT_EQ(frames, 2);
    EXPECT_TRUE(dialog.Messages.isEmpty());
}

TEST_F(DriveRequests, IgnoredBlockFailureFallsBackRegisterByRegister)
{
    // Register 5 of the block answers with exception 2, and so does every
    // register the drive does not have.
    start({"--exception", "2:0x0005"});
    ScriptedErrorDialog dialog({});
    std::array<std::uint16_t, 13> driveValues{};
    std::array<bool, 13> readable{};
    for (std::size_t i = 0; i < driveValues.size(); ++i) {
        bool ignored = false;
        readable[i] = setup->ReadHoldingRegister(1, std::uint16_t(i), driveValues[i], {kmoAutoIgnoreError}, nullptr,
                                                 ignored);
    }
    ASSERT_FALSE(readable[5]);
    ASSERT_TRUE(readable[0]);
    frames = 0;

    std::array<std::uint16_t, 13> values;
    values.fill(0xBEEF);
    bool ignored = false;
    EXPECT_TRUE(setup->ReadHoldingRegisters(1, 0x0000, values, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_TRUE(ignored);
    EXPECT_TRUE(dialog.Messages.isEmpty());
    EXPECT_EQ(frames, 1 + 13); // an exception reply is not retried
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], readable[i] ? driveValues[i] : 0xBEEF) << "register " << i;

    // Writing falls back the same way: the block fails, then every register alone.
    frames = 0;
    const std::array<std::uint16_t, 13> written = driveValues;
    EXPECT_TRUE(setup->WriteMultipleRegisters(1, 0x0000, written, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_TRUE(ignored);
    EXPECT_EQ(frames, 1 + 13);
    EXPECT_TRUE(dialog.Messages.isEmpty());

    // Without the option the block failure goes to the dialog, and nothing is read.
    frames = 0;
    values.fill(0xBEEF);
    EXPECT_FALSE(setup->ReadHoldingRegisters(1, 0x0000, values));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(dialog.Messages, QStringList{"Illegal data address."});
    EXPECT_EQ(values[0], 0xBEEF);
}

// A refused block of one register is not sent again as "one register at a
// time"; what the drive refused is listed with its reason, in either direction.
TEST_F(DriveRequests, RefusedRegistersOfABlockAreListed)
{
    start({"--exception", "2:0x0005"});
    ScriptedErrorDialog dialog({});
    using Failure = TSerialSetup::TRegisterFailure;
    const std::vector<Failure> refused{{0x0005, kmeIllegalDataAddress_Fatal}};

    frames = 0;
    bool ignored = false;
    const std::array<std::uint16_t, 1> one{7};
    EXPECT_FALSE(setup->WriteMultipleRegisters(1, 0x0005, one, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_TRUE(ignored);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(setup->LastBlockNotTaken(), refused);
    EXPECT_FALSE(setup->LastBlockUnanswered());

    frames = 0;
    std::array<std::uint16_t, 1> read{0xBEEF};
    EXPECT_FALSE(setup->ReadHoldingRegisters(1, 0x0005, read, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_TRUE(ignored);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(read[0], 0xBEEF);
    EXPECT_EQ(setup->LastBlockNotTaken(), refused);

    // A longer block goes on register by register and lists the one refused.
    std::array<std::uint16_t, 3> three{};
    EXPECT_TRUE(setup->ReadHoldingRegisters(1, 0x0004, three, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_EQ(setup->LastBlockNotTaken(), refused);
    EXPECT_TRUE(setup->WriteMultipleRegisters(1, 0x0004, three, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_EQ(setup->LastBlockNotTaken(), refused);

    // A block the drive takes lists nothing.
    ASSERT_TRUE(setup->ReadHoldingRegisters(1, 0x0000, three, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_TRUE(setup->WriteMultipleRegisters(1, 0x0000, three, {kmoAllowIgnoreError}, nullptr, ignored));
    EXPECT_TRUE(setup->LastBlockNotTaken().empty());
    EXPECT_TRUE(dialog.Messages.isEmpty());
}

using TFate = TSerialSetup::TRegisterFate;

// What an answer to a request for one register of a block leaves that
// register as, read and written: only the drive's own refusals (illegal
// function, address, value) leave it untouched; a failure or busy answer of
// the drive, or a gateway's, leaves a write unconfirmed and a read not read.
TEST(RegisterFates, ByTheAnswerToTheRegistersRequest)
{
    const struct
    {
        int code;
        TKelModbus_CheckResponseError error;
        TFate fate;
    } cases[] = {
        {1, kmeIllegalFunction_Fatal, TFate::Refused},
        {2, kmeIllegalDataAddress_Fatal, TFate::Refused},
        {3, kmeIllegalDataValue_Fatal, TFate::Refused},
        {4, kmeSlaveDeviceFailure_Fatal, TFate::Unconfirmed},
        {6, kmeSlaveDeviceBusy_Transient, TFate::Unconfirmed},
        {10, kmeGatewayPathUnavailable_Transient, TFate::Unconfirmed},
        {11, kmeGatewayTargetDeviceFailedToRespond_Transient, TFate::Unconfirmed},
    };
    Prg_L22 = false;
    ScriptedErrorDialog dialog({});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::Tcp,
                                     {"--exception", QStringLiteral("%1:0x0005").arg(c.code)});
        ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
        TSerialSetup setup;
        setup.CommunicationPage->setCurrentWidget(setup.ctsModbTcp);
        setup.IpAddr->setText("127.0.0.1");
        setup.FixedPort502->setText(QString::number(sim.port()));
        setup.Transmit_Delay_Ip->setText("0");
        setup.Response_Delay_Ip->setText("20");
        setup.open_communications();
        ASSERT_TRUE(Online);
        const std::vector<TSerialSetup::TRegisterFailure> left{{0x0005, c.error, c.fate}};
        std::array<std::uint16_t, 3> three{};
        bool ignored = false;
        EXPECT_TRUE(setup.ReadHoldingRegisters(1, 0x0004, three, {kmoAllowIgnoreError}, nullptr, ignored));
        EXPECT_EQ(setup.LastBlockNotTaken(), left);
        EXPECT_TRUE(setup.WriteMultipleRegisters(1, 0x0004, three, {kmoAllowIgnoreError}, nullptr, ignored));
        EXPECT_EQ(setup.LastBlockNotTaken(), left);
        setup.Close_Communications();
    }
    EXPECT_TRUE(dialog.Messages.isEmpty());
}

// A block write whose first attempt went out and got no answer: whatever
// becomes of its later attempts, the drive may hold the new values.
class UnconfirmedBlockWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prg_L22 = false;
        setup = std::make_unique<TSerialSetup>();
    }
    void TearDown() override
    {
        setup->Close_Communications();
        setup.reset();
    }
    void goOnline(std::uint16_t port, TKelModbus_Medium medium)
    {
        setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
        setup->cboModbTcp_Medm->setCurrentIndex(medium == kmmTcpIp ? 1 : 0);
        setup->IpAddr->setText("127.0.0.1");
        setup->FixedPort502->setText(QString::number(port));
        setup->Transmit_Delay_Ip->setText("0");
        setup->Response_Delay_Ip->setText("10");
        setup->open_communications();
        ASSERT_TRUE(Online);
        setup->Modbus().m_evtSend = [this](const TKelBuffer &) {
            if (++frames == 1 && firstSent)
                firstSent();
        };
    }
    std::vector<TSerialSetup::TRegisterFailure> allUnconfirmed(TKelModbus_CheckResponseError error) const
    {
        std::vector<TSerialSetup::TRegisterFailure> all;
        for (std::uint16_t reg = 0; reg < values.size(); ++reg)
            all.push_back({reg, error, TFate::Unconfirmed});
        return all;
    }

    std::unique_ptr<TSerialSetup> setup;
    std::function<void()> firstSent;
    int frames = 0;
    const std::array<std::uint16_t, 3> values{1, 2, 3};
    ScriptedErrorDialog dialog{{}};
};

// The drive is switched off as the block goes out: its connection ends, and
// its retry, and every register's own request, cannot be sent (the connection
// cannot be made again).
TEST_F(UnconfirmedBlockWrite, RetryThatCannotBeSent)
{
    auto server = LibmodbusServer::StartTcp();
    ASSERT_TRUE(server);
    server->SetSilent(true);
    goOnline(server->Port(), kmmModbusTcp);
    firstSent = [&] {
        server->SetListening(false);
        server->DropClient();
    };
    bool ignored = false;

    EXPECT_FALSE(setup->WriteMultipleRegisters(1, 0x0000, values, {kmoAllowIgnoreError}, nullptr, ignored));

    EXPECT_TRUE(setup->LastBlockUnanswered());
    EXPECT_EQ(setup->LastBlockNotTaken(), allUnconfirmed(kmeSendRequest_Fatal));
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(dialog.Messages.isEmpty());
}

// The transfer is aborted while the retry waits to go out (RTU frames over
// TCP, where it also waits for the line to be quiet).
TEST_F(UnconfirmedBlockWrite, AbortBeforeTheRetryGoesOut)
{
    auto server = LibmodbusServer::StartRtuOverTcp(1);
    ASSERT_TRUE(server);
    server->SetSilent(true);
    goOnline(server->Port(), kmmTcpIp);
    // No pause after the failed attempt; a long one before each request, in
    // which the abort comes, well after the first attempt timed out.
    TKelModbus_Settings settings = setup->Modbus().Settings();
    settings.Timeout.Response = 100;
    settings.Delay.TransientError = 0;
    settings.Delay.BetweenCommands = 2000;
    ASSERT_TRUE(setup->Modbus().Open(settings));
    volatile bool abort = false;
    firstSent = [&] { QTimer::singleShot(1000, [&] { abort = true; }); };
    bool ignored = false;

    EXPECT_FALSE(setup->WriteMultipleRegisters(1, 0x0000, values, {kmoAllowIgnoreError}, &abort, ignored));

    EXPECT_TRUE(abort);
    EXPECT_FALSE(ignored);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(setup->LastBlockNotTaken(), allUnconfirmed(kmeNone));
    EXPECT_TRUE(dialog.Messages.isEmpty());
}

TEST_F(DriveRequests, AbortFlagEndsTheRequest)
{
    start({});
    ScriptedErrorDialog dialog({});
    const volatile bool abort = true;
    std::uint16_t value = 0;
    EXPECT_FALSE(setup->ReadHoldingRegister(1, 0x0100, value, {}, &abort));
    EXPECT_EQ(frames, 0);
    EXPECT_TRUE(dialog.Messages.isEmpty());
}

TEST(ModbusErrorMessages, FourTextsNameTheDrive)
{
    const std::pair<TKelModbus_CheckResponseError, const char *> cases[] = {
        {kmeRtu_SlaveAddress_Fatal, "Incorrect QD70 address in response."},
        {kmeSlaveDeviceFailure_Fatal, "QD70 failure."},
        {kmeGatewayTargetDeviceFailedToRespond_Transient, "QD70 failed to respond."},
        {kmeSlaveDeviceBusy_Transient, "QD70 busy."},
        {kmeIllegalDataAddress_Fatal, "Illegal data address."},
        {kmeReceiveResponse_Transient, "No response received."},
        {kmeLineEcho_Fatal,
         "The line gives every request back. Switch on \"Echo Back Suppression\" in the Communication Setup."},
        {kmeLineNoEcho_Fatal,
         "The line does not give the requests back. Switch off \"Echo Back Suppression\" in the Communication "
         "Setup."},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(TSerialSetup::ModbusErrorMessage(error, KelModbus_ErrorText(error)), text) << text;
}

TEST(ErrorDialog, ButtonsSetTheFlags)
{
    TErrForm form;
    form.Prepare(QStringLiteral("No response received."), false);
    EXPECT_EQ(form.windowTitle(), "Error Detected");
    EXPECT_EQ(form.ErrMes2->text(), "No response received.");
    EXPECT_FALSE(form.Ignore->isEnabled());
    EXPECT_EQ(form.RetryB->toolTip(), "Send command again");

    ErrRetry = ErrIgnore = false;
    form.RetryB->click();
    EXPECT_TRUE(ErrRetry);
    form.AbortB->click();
    EXPECT_FALSE(ErrRetry);

    // Esc closes it as Abort.
    ErrRetry = ErrIgnore = false;
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(ErrRetry);
    EXPECT_FALSE(ErrIgnore);
}

TEST(ScanResults, CloseStoresTheShowOption)
{
    const QString key = QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG");
    TWinV window;
    EXPECT_EQ(window.windowTitle(), "Scan Results");
    window.ShowDialog->setChecked(true);
    window.CloseB->click();
    EXPECT_EQ(TRegistryStore::Instance().ReadString(TRegistryRoot::CurrentUser, key, "L12").value_or(""), "0");
    EXPECT_FALSE(Prg_L12);
    window.ShowDialog->setChecked(false);
    window.CloseBClick();
    EXPECT_EQ(TRegistryStore::Instance().ReadString(TRegistryRoot::CurrentUser, key, "L12").value_or(""), "1");
    EXPECT_TRUE(Prg_L12);
}

} // namespace
