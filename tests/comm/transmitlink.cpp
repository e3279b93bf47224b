/*
 * Puts the program's communication set-up online against a test peer and records what its Modbus
 * master sends. SetUp replaces the error dialog by a queue of scripted answers and builds the
 * set-up window; OpenTcp or OpenSerial then fills in its controls, opens the link and hooks the
 * send event, so that requests and node addresses land in two lists. The dialog is shared by the
 * whole program, so TearDown closes the link and puts the saved one back. Two helpers mark items
 * before a whole-set read and afterwards find words that landed in the wrong place.
 */
#include "transmitlink.h"

#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/valueaccess.h"
#include "support/simmodel.h"
#include "platform/kelserialport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <ostream>

namespace qd70test {

void DriveLinkTest::SetUp()
{
    Online = false;
    ChannelOpen = false;
    DriveAddress = 1;
    Prg_L22 = false;
    m_savedAnswerer = ErrForm_Answerer();
    ErrForm_Answerer() = [this](const QString &message, bool) {
        errorMessages << message;
        // An error no test expected gets Abort, while its message is kept for the test to check.
        if (m_answers.empty())
            return TErrAnswer::Abort;
        const TErrAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    };
    setup = std::make_unique<TSerialSetup>();
}

void DriveLinkTest::TearDown()
{
    if (setup)
        setup->Close_Communications();
    setup.reset();
    TKelSerialPortTable::Instance().ClearOverrides();
    ErrForm_Answerer() = m_savedAnswerer;
    Online = false;
}

void DriveLinkTest::OpenTcp(quint16 port, int responseTimeout, TKelModbus_Medium medium, int requestDelay)
{
    // Fixed before TrackRequests runs: kmmTcpIp uses a TCP socket but RTU frames, so it must be
    // decoded without the Modbus TCP header.
    m_tcp = medium == kmmModbusTcp;
    setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
    setup->cboModbTcp_Medm->setCurrentIndex(medium == kmmTcpIp ? 1 : 0);
    setup->IpAddr->setText(QStringLiteral("127.0.0.1"));
    setup->FixedPort502->setText(QString::number(port));
    setup->Transmit_Delay_Ip->setText(QString::number(requestDelay));
    setup->Response_Delay_Ip->setText(QString::number(responseTimeout));
    setup->open_communications();
    ASSERT_TRUE(Online);
    TrackRequests();
}

void DriveLinkTest::OpenSerial(const QString &device, const QString &baud, const QString &responseDelay)
{
    m_tcp = false;
    TKelSerialPortTable::Instance().SetOverride(1, device);
    setup->CommunicationPage->setCurrentWidget(setup->ctsModb);
    setup->ComPort->setCurrentIndex(0);
    setup->BaudR->setCurrentIndex(setup->BaudR->findText(baud));
    setup->Transmit_Delay->setText(QStringLiteral("0"));
    setup->Response->setText(responseDelay);
    setup->open_communications();
    ASSERT_TRUE(Online);
    TrackRequests();
}

void DriveLinkTest::AnswerErrors(std::initializer_list<TErrAnswer> answers)
{
    m_answers.assign(answers.begin(), answers.end());
}

void DriveLinkTest::TrackRequests()
{
    setup->Modbus().m_evtSend = [this](const TKelBuffer &frame) {
        // Modbus TCP: 7 bytes of header before the function; RTU: the address.
        const int at = m_tcp ? 7 : 1;
        SentRequest request;
        // Function, first register and count take five bytes, high byte first: 03 00 14 00 0D
        // becomes {3, 20, 13}. A shorter frame is recorded as zeros.
        if (frame.size() >= at + 5) {
            const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(frame[at + i])); };
            request = {byte(0), byte(1) * 256 + byte(2), byte(3) * 256 + byte(4)};
        }
        sent << request;
        if (frame.size() > at - 1)
            sentUnits << static_cast<int>(static_cast<std::uint8_t>(frame[at - 1]));
    };
}

void WholeSetLinkTest::SetUp()
{
    DriveLinkTest::SetUp();
    ASSERT_TRUE(BuildSimulatedDriveModel());
    Prg_L2 = false;
    Prg_L27 = false;
    TransferCancel = false;
    TransferDone = true;
    ParamWriteFailed = false;
}

void WholeSetLinkTest::TearDown()
{
    // The link closes before the model it transfers goes away.
    DriveLinkTest::TearDown();
    DisposeSimulatedDriveModel();
    Prg_L2 = true;
    TransferCancel = false;
    TransferDone = true;
}

void MarkUnread(const std::vector<std::uint16_t> &items, const DeviceWords &words)
{
    for (std::uint16_t n : items)
        Prm_SetFromRegister(ParameterList, n, COL_DRIVE, words.Unread);
}

QStringList MisplacedWords(const std::vector<std::uint16_t> &items, const DeviceWords &words)
{
    QStringList wrong;
    for (std::uint16_t n : items) {
        const std::uint16_t reg = ParameterList[n]->PRMADDR;
        // The device's word as the item keeps it.
        Prm_SetFromRegister(ParameterList, n, COL_WIZARD, words.Of(reg));
        const std::uint16_t own = Prm_GetRegisterValue(ParameterList, n, COL_WIZARD);
        const std::uint16_t held = Prm_GetRegisterValue(ParameterList, n, COL_DRIVE);
        // Of is its own inverse through the XOR: register 0x0100 holds 0x5B5A, and 0x5B5A ^ 0x5A5A
        // gives 0x0100 again, which names the register a stray word came from.
        if (held != own && held != Prm_GetRegisterValue(ParameterList, n, ControlMode))
            wrong << (held == words.Unread ? QStringLiteral("%1 kept the old word").arg(reg, 0, 16)
                                           : QStringLiteral("%1 took the word of %2")
                                                 .arg(reg, 0, 16)
                                                 .arg(words.Of(held), 0, 16));
    }
    return wrong;
}

void PrintTo(const SentRequest &request, std::ostream *os)
{
    *os << "{function " << request.Function << ", first " << request.First << ", count " << request.Count << "}";
}

} // namespace qd70test
