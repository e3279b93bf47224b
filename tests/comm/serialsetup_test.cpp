/*
 * Drives the communication set-up window and its helper functions through accept, reload, cancel,
 * connection test and failure, checking the registry values, global state, prompts and master
 * settings that result. Window tests go through the CommSetup fixture: they fill controls or store
 * values, call the handlers directly, then read back what was stored and whether the channel
 * opened. Where a live channel is needed, a drive simulator answers over a serial device or a TCP
 * port. Address, online state, registry, port overrides and main-window hooks are shared by the
 * whole process, so the fixture puts them in a known state around each test. Plain TEST cases call
 * the conversion functions without a window.
 */
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/reg.h"
#include "platform/kelserialport.h"
#include "platform/registrystore.h"
#include "platform/widgets/ledbar.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Parent of SetupKey. The tests delete at this level to empty the profile, while the values
// themselves are read and written one level below.
const QString SettingsKey = QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS");
const QString SetupKey = SettingsKey + QStringLiteral("\\SETUP");

QString stored(const QString &name)
{
    return TRegistryStore::Instance().ReadString(TRegistryRoot::CurrentUser, SetupKey, name).value_or("<none>");
}

// Plants a raw string as if an earlier session had saved it. Nothing is checked on the way in, so
// out-of-range values can be planted too; call it before FormShow, which does the loading.
void store(const QString &name, const QString &value)
{
    TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, SetupKey, name, value);
}

// A fresh profile, offline, and a set-up window that is never shown.
class CommSetup : public ::testing::Test
{
protected:
    // The key is deleted and the globals are set before the window is constructed, so it cannot
    // pick up the address or online state that a previous test left behind.
    void SetUp() override
    {
        TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser, SettingsKey);
        Online = false;
        ChannelOpen = false;
        DriveAddress = 1;
        Prg_L22 = false;
        setup = std::make_unique<TSerialSetup>();
    }
    // The window goes first, while the port table and hooks it may use are still in place. Both of
    // those outlive a test, so without the two resets the next one would inherit a redirected Com
    // port or a callback into variables that are gone.
    void TearDown() override
    {
        setup.reset();
        TKelSerialPortTable::Instance().ClearOverrides();
        Serial_MainWindowHooks() = {};
    }

    // Collects the prompts raised during a test, with kind, text and beep count. Successful paths
    // assert that Records is empty, so an unexpected warning fails the test and its text is
    // printed.
    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
};

TEST_F(CommSetup, AcceptOnAnEmptyProfileStoresTheDefaults)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::RtuSerial);
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    // Com1 now leads to the simulator's device. The default PORT index 0 means port number 1, so
    // the untouched defaults connect to it.
    TKelSerialPortTable::Instance().SetOverride(1, sim.serialDevice());

    setup->FormShow();
    setup->OkBtnClick();

    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('\n'));
    EXPECT_TRUE(Online);
    EXPECT_TRUE(setup->IsConnected());
    // List choices are stored as zero-based indexes (BAUDRATE 4 is 19200, PORT 0 is Com1), while
    // DATABITS holds the real number of bits. Both the serial and the Ethernet values are written,
    // whichever medium is active.
    const std::pair<const char *, const char *> expected[] = {
        {"ADDRESS", "1"},
        {"MEDIUM", "0"},
        {"BAUDRATE", "4"},
        {"DATABITS", "8"},
        {"ECHOBACK", "0"},
        {"TYPE", "1"},
        {"PARITY", "0"},
        {"PORT", "0"},
        {"TRANSMISSION_DELAY", "1"},
        {"RESPONSE_DELAY", "10"},
        {"RTS", "0"},
        {"STOPBITS", "0"},
        {"ModbusTcp_Host", CommSettings_DefaultHost},
        {"ModbusTcp_Interface", "4"},
        {"ModbusTcp_Medium", "0"},
        {"ModbusTcp_Port", "502"},
        {"ModbusTcp_RequestDelay", "1"},
        {"ModbusTcp_ResponseTimeout", "20"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(stored(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
    // The table above has 18 names, so an equal count shows that accepting wrote no value beyond
    // those listed.
    EXPECT_EQ(TRegistryStore::Instance().ValueNames(TRegistryRoot::CurrentUser, SetupKey).size(), 18);

    // What the master was opened with.
    const TKelModbus_Settings &m = setup->Modbus().Settings();
    EXPECT_EQ(m.Medium, kmmModbusRtu);
    EXPECT_EQ(m.SerialPort, 1);
    EXPECT_EQ(m.SerialBaud, 19200u);
    EXPECT_EQ(m.SerialStopBits, msbOne);
    EXPECT_EQ(m.SerialParity, mspNone);
    // The delay texts are scaled on the way to the master: a transmission delay of 1 becomes 1 *
    // 25 = 25, a response delay of 10 becomes 10 * 10 = 100, and the transient error pause is
    // twice the response timeout, 200.
    EXPECT_EQ(m.Delay.BetweenCommands, 25);
    EXPECT_EQ(m.Timeout.Response, 100);
    EXPECT_EQ(m.Delay.TransientError, 200);
    EXPECT_EQ(m.MaxAttempts, 5);
    EXPECT_EQ(m.Timeout.Connect, 5000);
}

// Sets the controls away from their defaults, saves, and loads into a second window. A setting
// lost in either direction would come back as its default and break the comparison.
TEST_F(CommSetup, ReloadRoundTripsEveryControl)
{
    setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
    setup->Rs485L->setChecked(true);
    setup->ComPort->setCurrentIndex(6);
    setup->BaudR->setCurrentIndex(1);
    setup->StopBits->setCurrentIndex(1);
    setup->Parity->setCurrentIndex(2);
    setup->DataFormat->setCurrentIndex(1);
    setup->Transmit_Delay->setText("7");
    setup->Response->setText("150");
    setup->EchoB->setChecked(true);
    setup->Usb->setChecked(true);
    setup->optModbTcp_Mult->setChecked(true);
    setup->cboModbTcp_Medm->setCurrentIndex(1);
    setup->IpAddr->setText("127.0.0.9");
    setup->FixedPort502->setText("1502");
    setup->Transmit_Delay_Ip->setText("3");
    setup->Response_Delay_Ip->setText("75");
    // The address goes in through the global, not the edit. It is set back to 1 before the reload,
    // so the 17 found afterwards can only come from the registry.
    DriveAddress = 17;
    const TCommSettings saved = setup->ControlsToSettings();
    setup->Save_Baud();

    DriveAddress = 1;
    TSerialSetup reloaded;
    reloaded.FormShow();
    EXPECT_EQ(reloaded.ControlsToSettings(), saved);
    EXPECT_EQ(DriveAddress, 17);
    EXPECT_EQ(reloaded.Address->text(), "17");
    EXPECT_TRUE(reloaded.IsModbusTcp());
    EXPECT_TRUE(reloaded.Rs485L->isChecked());
    EXPECT_TRUE(reloaded.optModbTcp_Mult->isChecked());
    EXPECT_EQ(reloaded.DataFormat->currentText(), "7 Bits");
    EXPECT_EQ(reloaded.ComPort->currentText(), "Com7");
}

// Numbers outside the range go to the nearest limit: address 300 becomes 254, port index -5
// becomes 0 (Com1), baud index 9 becomes the last entry, 38400. Text that is no number, such as
// "abc", gives the default instead, here 10.
TEST_F(CommSetup, StoredValuesOutOfRangeAreClamped)
{
    store("ADDRESS", "300");
    store("BAUDRATE", "9");
    store("PORT", "-5");
    store("RESPONSE_DELAY", "abc");
    store("ModbusTcp_ResponseTimeout", "99999");
    store("ModbusTcp_Port", "70000");
    store("TRANSMISSION_DELAY", "101");
    store("TYPE", "5"); // no such radio: the radios stay as they are
    // Checked before loading, and not the default choice, so the final check can tell "left alone"
    // from "reset to the default".
    setup->Rs485L->setChecked(true);

    setup->FormShow();
    EXPECT_EQ(DriveAddress, 254);
    EXPECT_EQ(setup->Address->text(), "254");
    EXPECT_EQ(setup->BaudR->currentText(), "38400");
    EXPECT_EQ(setup->ComPort->currentText(), "Com1");
    EXPECT_EQ(setup->Response->text(), "10");
    EXPECT_EQ(setup->Response_Delay_Ip->text(), "4000");
    EXPECT_EQ(setup->FixedPort502->text(), "65535");
    EXPECT_EQ(setup->Transmit_Delay->text(), "100");
    EXPECT_TRUE(setup->Rs485L->isChecked());
}

TEST(CommSettings, MasterSettingsFromTheControls)
{
    TCommSettings serial; // the defaults
    TKelModbus_Settings m = CommSettings_ToModbus(serial);
    EXPECT_EQ(m.Medium, kmmModbusRtu);
    EXPECT_EQ(m.SerialInterface, msiRs232);
    EXPECT_FALSE(m.SerialEcho);

    // Rts selects RS485 in place of RS232. Parity 2 is even, stop bits 1 means two, and the
    // zero-based port index 15 becomes port number 16.
    serial.Rts = true;
    serial.EchoBack = true;
    serial.Parity = 2;
    serial.StopBits = 1;
    serial.Port = 15;
    m = CommSettings_ToModbus(serial);
    EXPECT_EQ(m.SerialInterface, msiRs485);
    EXPECT_TRUE(m.SerialEcho);
    EXPECT_EQ(m.SerialParity, mspEven);
    EXPECT_EQ(m.SerialStopBits, msbTwo);
    EXPECT_EQ(m.SerialPort, 16);

    TCommSettings ethernet;
    // Medium 1 selects Ethernet; TcpMedium then decides between Modbus TCP (0) and RTU frames over
    // TCP (1). The default response timeout of 20 gives 200, and twice that, 400, for the
    // transient error pause.
    ethernet.Medium = 1;
    ethernet.TcpHost = "127.0.0.1";
    m = CommSettings_ToModbus(ethernet);
    EXPECT_EQ(m.Medium, kmmModbusTcp);
    EXPECT_EQ(m.TcpHost, "127.0.0.1");
    EXPECT_EQ(m.TcpPort, 502);
    EXPECT_EQ(m.Delay.BetweenCommands, 25);
    EXPECT_EQ(m.Timeout.Response, 200);
    EXPECT_EQ(m.Delay.TransientError, 400);

    ethernet.TcpMedium = 1; // "Modbus over TCP": RTU frames over the connection
    // 4000 * 10 = 40000 still fits, but the doubled pause would be 80000, so it is capped at
    // 65535.
    ethernet.TcpResponseTimeout = "4000";
    m = CommSettings_ToModbus(ethernet);
    EXPECT_EQ(m.Medium, kmmTcpIp);
    EXPECT_EQ(m.Timeout.Response, 40000);
    EXPECT_EQ(m.Delay.TransientError, 65535); // the longest pause that fits

    // The conversion clamps for itself and does not rely on the edit having been left: 9999 is cut
    // to 200, and 200 * 25 = 5000.
    ethernet.TcpRequestDelay = "9999"; // typed, never left: still within the key's range
    EXPECT_EQ(CommSettings_ToModbus(ethernet).Delay.BetweenCommands, 200 * 25);
}

TEST(CommSettings, EditTextsWhenLeft)
{
    struct Case
    {
        TCommEdit edit;
        const char *text;
        const char *result;
    };
    // A number out of range moves to the nearer limit, while empty or non-numeric text falls back
    // to the field's default: response delay "0" becomes 1, but "x" becomes 10.
    const Case cases[] = {
        {TCommEdit::Address, "0", "1"},
        {TCommEdit::Address, "255", "254"},
        {TCommEdit::Address, "", "1"},
        {TCommEdit::Address, "12", "12"},
        {TCommEdit::ResponseDelay, "0", "1"},
        {TCommEdit::ResponseDelay, "x", "10"},
        {TCommEdit::TransmissionDelay, "500", "100"},
        {TCommEdit::TcpResponseTimeout, "1", "2"},
        {TCommEdit::TcpRequestDelay, "201", "200"},
        {TCommEdit::TcpPort, "99999", "65535"},
        {TCommEdit::TcpPort, "", "502"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommSettings_ClampEditText(c.edit, c.text), c.result) << c.text;

    // Hosts are brought to four numbers: missing or empty parts become 0, parts above 255 become
    // 255, and parts after the fourth are dropped. Empty text gives the default host.
    const std::pair<const char *, const char *> hosts[] = {
        {"10.1", "10.1.0.0"},         {"300.1.2.3", "255.1.2.3"}, {"", CommSettings_DefaultHost},
        {"127.0.0.1", "127.0.0.1"},   {"1..3", "1.0.3.0"},        {"1.2.3.4.5", "1.2.3.4"},
    };
    for (const auto &[text, result] : hosts)
        EXPECT_EQ(CommSettings_NormalizeHost(text), result) << text;
}

TEST_F(CommSetup, ConnectionRadiosAndMultiDrop)
{
    EXPECT_EQ(setup->Rs232L->text(), "Direct Link (RS485 Single QD70)");
    EXPECT_EQ(setup->Rs485L->text(), "Multi-Drop (RS485 Network)");
    EXPECT_EQ(setup->Rs422L->text(), "Multi-Drop (RS422 Network)");
    // isHidden is used because the window itself is not shown: isVisible would be false for the
    // other radios as well and prove nothing.
    EXPECT_TRUE(setup->Rs422L->isHidden());
    EXPECT_EQ(setup->optModbTcp->text(), "Direct IP (Ethernet Single QD70)");
    EXPECT_EQ(setup->optModbTcp_Mult->text(), "Multi-Drop (Ethernet Network)");

    struct Case
    {
        bool ethernet;
        // A pointer to member, so the table names the radio and the loop applies it to the
        // fixture's window.
        QRadioButton *TSerialSetup::*radio;
        bool multiDrop;
        const char *interfaceText;
    };
    const Case cases[] = {
        {false, &TSerialSetup::Rs232L, false, "RS485"},
        {false, &TSerialSetup::Rs485L, true, "RS485"},
        {true, &TSerialSetup::optModbTcp, false, "Ethernet"},
        {true, &TSerialSetup::optModbTcp_Mult, true, "Ethernet"},
    };
    for (const Case &c : cases) {
        (setup.get()->*c.radio)->setChecked(true);
        setup->CommunicationPage->setCurrentWidget(c.ethernet ? setup->ctsModbTcp : setup->ctsModb);
        EXPECT_EQ(setup->IsModbusTcp(), c.ethernet);
        EXPECT_EQ(setup->IsMultiDrop(), c.multiDrop) << c.interfaceText << c.multiDrop;
        EXPECT_TRUE(setup->InterfaceTextContains(QString::fromLatin1(c.interfaceText).toLower()));
    }
    // It follows the active tab: a multi-drop Ethernet radio does not count on the Serial tab.
    setup->Rs232L->setChecked(true);
    setup->CommunicationPage->setCurrentWidget(setup->ctsModb);
    EXPECT_FALSE(setup->IsMultiDrop());
}

// An invalid address does not block the accept: the edit returns to the current DriveAddress, that
// value is stored and the dialog closes as accepted, but it does not go online.
TEST_F(CommSetup, InvalidAddressOnAcceptWarnsStoresAndCloses)
{
    for (const char *typed : {"255", "0", ""}) {
        prompt.Clear();
        // Key, address and result are put back for each text, so the stored "3" and the Accepted
        // result must come from this pass and not the one before.
        TRegistryStore::Instance().DeleteKey(TRegistryRoot::CurrentUser, SettingsKey);
        DriveAddress = 3;
        setup->setResult(QDialog::Rejected);
        // setText does not count as leaving the edit, so the text reaches OkBtnClick without
        // having been clamped to the range first.
        setup->Address->setText(QString::fromLatin1(typed));
        setup->OkBtnClick();
        ASSERT_EQ(prompt.Records.size(), 1) << typed;
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        // The number, not the name of the constant.
        EXPECT_EQ(prompt.Records[0].Text, "Address ranges from 1 - 254");
        EXPECT_EQ(prompt.Beeps, 1);
        EXPECT_EQ(setup->Address->text(), "3") << typed;
        EXPECT_FALSE(Online);
        EXPECT_EQ(stored("ADDRESS"), "3") << typed;
        EXPECT_EQ(setup->result(), QDialog::Accepted) << typed;
    }
}

// Why a serial port did not open: the fixed sentence first, byte for byte,
// then the device and the cause, with what to do about it.
TEST(CommSetupTexts, SerialPortThatDoesNotOpenSaysWhy)
{
    const QString lead = QStringLiteral("Unable to open the selected communication port.");
    const QString ports = QStringLiteral(
        "\"Ports...\" lists the serial devices of this computer and points the port at one of them.");
    struct Case
    {
        TKelSerialOpenFailure kind;
        int port;
        bool groupMayOpen;
        QString expected;
    };
    // The kind picks the sentence. Permission splits further: advice to join the group appears
    // only when the group may open the device. NoDevice names just the Com port, and port number 0
    // leaves out the "(ComN)" part.
    const Case cases[] = {
        {TKelSerialOpenFailure::None, 1, false, lead},
        {TKelSerialOpenFailure::NoDevice, 3, false,
         lead + "\r\rCom3 has no serial device on this computer: the adapter may be unplugged. " + ports},
        {TKelSerialOpenFailure::Missing, 1, false,
         lead + "\r\r/dev/ttyUSB0 (Com1) is not there: the adapter may be unplugged, or the device has another path. "
             + ports},
        {TKelSerialOpenFailure::Permission, 2, true,
         lead + "\r\rYou may not open /dev/ttyUSB0 (Com2): it belongs to the group \"dialout\", and your account (jo) "
                "is not a member of it. Join the group with\r\rsudo adduser jo dialout\r\rthen log out and in again."},
        {TKelSerialOpenFailure::Permission, 2, false,
         lead + "\r\rYou may not open /dev/ttyUSB0 (Com2): its permissions do not let your account (jo) open it."},
        {TKelSerialOpenFailure::Busy, 1, false,
         lead + "\r\r/dev/ttyUSB0 (Com1) is in use by another program. Close that program, or choose another port."},
        {TKelSerialOpenFailure::Other, 0, false, lead + "\r\r/dev/ttyUSB0: Input/output error."},
    };
    for (const Case &c : cases) {
        // All fields are filled for each kind, so the exact comparison also shows that details
        // which do not belong to a kind stay out of its text.
        TKelSerialOpenError error;
        error.Kind = c.kind;
        error.PortNumber = c.port;
        error.Path = QStringLiteral("/dev/ttyUSB0");
        error.Group = QStringLiteral("dialout");
        error.GroupMayOpen = c.groupMayOpen;
        error.User = QStringLiteral("jo");
        error.SystemText = QStringLiteral("Input/output error");
        const QString text = CommSettings_SerialOpenFailureText(error);
        EXPECT_EQ(text, c.expected) << int(c.kind);
        EXPECT_TRUE(text.startsWith(lead));
    }
}

TEST_F(CommSetup, ChannelThatDoesNotOpenKeepsTheWindowAndStoresNothing)
{
    // Com1 leads to a path that does not exist, so the open fails with the Missing cause on
    // whatever computer runs the test.
    TKelSerialPortTable::Instance().SetOverride(1, QStringLiteral("/nonexistent/qd70-port"));
    TOnlineButtonState shown;
    int statusBarUpdates = 0;
    Serial_MainWindowHooks().SetOnlineButton = [&](const TOnlineButtonState &s) { shown = s; };
    Serial_MainWindowHooks().UpdateStatusBar = [&] { ++statusBarUpdates; };

    setup->FormShow();
    // A valid address, so the accept gets as far as opening the channel. When that fails nothing
    // is stored, unlike the invalid address case, and the typed 5 stays in the edit.
    setup->Address->setText("5");
    setup->OkBtnClick();
    EXPECT_FALSE(Online);
    EXPECT_FALSE(ChannelOpen);
    // The cause follows the fixed sentence.
    EXPECT_EQ(prompt.Texts(),
              QStringList{"Unable to open the selected communication port.\r\r/nonexistent/qd70-port (Com1) is not "
                          "there: the adapter may be unplugged, or the device has another path. \"Ports...\" lists "
                          "the serial devices of this computer and points the port at one of them."});
    EXPECT_EQ(stored("ADDRESS"), "<none>");
    EXPECT_EQ(setup->Address->text(), "5");
    EXPECT_EQ(shown.Caption, "OFF&LINE");
    EXPECT_EQ(shown.Hint, "Click here to go Online!");
    EXPECT_EQ(shown.LargeImage, 49);
    EXPECT_GE(statusBarUpdates, 1);

    // The Ethernet tab has its own warning.
    prompt.Clear();
    setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
    setup->IpAddr->setText("127.0.0.1");
    setup->FixedPort502->setText("1"); // nothing listens there
    // Opens straight from the controls, without going through accept or the stored settings.
    setup->open_communications();
    EXPECT_EQ(prompt.Texts(),
              QStringList{"Unable to open communication with the selected IP address on the selected port."});
}

TEST_F(CommSetup, GoingOnlineAndCancelWithTheStoredSettings)
{
    qd70test::DriveSimulator sim;
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    // MEDIUM 1 makes FormShow select the Ethernet settings, so the open below goes to the
    // simulator's TCP port.
    store("MEDIUM", "1");
    store("ModbusTcp_Host", "127.0.0.1");
    store("ModbusTcp_Port", QString::number(sim.port()));
    store("ADDRESS", "1");
    TOnlineButtonState shown;
    Serial_MainWindowHooks().SetOnlineButton = [&](const TOnlineButtonState &s) { shown = s; };

    // The silent way online: the settings load, then the open.
    setup->FormShow();
    setup->open_communications();
    ASSERT_TRUE(Online);
    EXPECT_TRUE(setup->IsConnected());
    EXPECT_EQ(shown.Caption, "ON&LINE");
    EXPECT_EQ(shown.Hint, "Click here to go Offline!");
    EXPECT_EQ(shown.LargeImage, 50);

    // Shown while online, edited, then cancelled: the edits are dropped and
    // the channel is opened again with the stored settings.
    setup->FormShow();
    // Port 1 would not connect. Being online after the cancel, with the simulator's port back in
    // the edit, therefore shows that the stored value was used for the reopening.
    setup->FixedPort502->setText("1");
    setup->CancelClick();
    EXPECT_TRUE(Online);
    EXPECT_EQ(setup->FixedPort502->text(), QString::number(sim.port()));
    EXPECT_EQ(setup->result(), QDialog::Rejected);

    // Set by hand so that the check below can see Close_Communications clear it along with the
    // online state.
    NetworkScanned = true;
    setup->Close_Communications();
    EXPECT_FALSE(Online);
    EXPECT_FALSE(NetworkScanned);
    EXPECT_FALSE(setup->IsConnected());
    EXPECT_EQ(shown.Caption, "OFF&LINE");
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('\n'));
}

TEST_F(CommSetup, BusyWhileShownOnly)
{
    // Compared with the count at the start, not with zero. Calling FormShow directly only loads
    // the controls; the counter goes up when the window is really shown and down again when it is
    // hidden.
    const int before = BusyCounter;
    setup->FormShow();
    EXPECT_EQ(BusyCounter, before);
    setup->show();
    EXPECT_EQ(BusyCounter, before + 1);
    setup->hide();
    EXPECT_EQ(BusyCounter, before);
}

TEST_F(CommSetup, TestReadsTenTimesAndCancelClosesWhatItOpened)
{
    qd70test::DriveSimulator sim;
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    // Being offline at this point decides what cancel does later: it closes the channel the test
    // opened, where a window shown while online reopens with the stored settings.
    setup->FormShow(); // offline when shown
    setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
    setup->IpAddr->setText("127.0.0.1");
    setup->FixedPort502->setText(QString::number(sim.port()));
    setup->Transmit_Delay_Ip->setText("0");
    int reads = 0;
    // Counts the calls but still performs a real register read through the window's own channel,
    // passing the cancel flag on. Ten reads bring the bar to 100, so each is worth 10.
    setup->TestRead = [&](std::uint8_t address, const volatile bool *cancel) {
        ++reads;
        std::uint16_t version = 0;
        return setup->ReadHoldingRegister(address, 0x0D01, version, {}, cancel);
    };

    setup->TestComClick();
    EXPECT_EQ(reads, 10);
    EXPECT_EQ(setup->PBar1->Position(), 100);
    EXPECT_TRUE(Online);
    EXPECT_TRUE(setup->OkBtn->isEnabled());

    setup->CancelClick();
    EXPECT_FALSE(Online);
    EXPECT_FALSE(setup->IsConnected());
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join('\n'));

    // Opened again later, offline: no test was made since, the bar is empty.
    setup->show();
    EXPECT_EQ(setup->PBar1->Position(), 0);
    EXPECT_EQ(setup->Perc->text(), "0 %");
    setup->hide();
}

} // namespace
