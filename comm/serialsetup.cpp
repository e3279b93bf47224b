/*
 * Holds the connection settings and the dialog that edits them, and opens or closes the line to
 * the drive. Stored values are loaded into a plain settings struct, spread over the controls, and
 * collected from the controls again whenever the line is opened or the settings are saved; a
 * conversion step turns list indices and texts into what the Modbus master takes. The drive
 * address runs beside this path: DriveAddress is the address in force, the Address edit is just an
 * entry, and ReopenWithAddress carries the entry over once it is in range. Opening and closing
 * keep ChannelOpen, Online and the main window's button in step.
 */
#include "comm/serialsetup.h"

#include "comm/portmap.h"
#include "comm/serialprobes.h"
#include "model/appstate.h"
#include "model/reg.h"
#include "platform/kelserialport.h"
#include "platform/prompt.h"
#include "platform/widgets/ledbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// ---- Communication settings --------------------------------------------------------

namespace {

const TKeyValueSettings_Boolean keyEchoBack{false, "ECHOBACK"};
const TKeyValueSettings_Boolean keyRts{false, "RTS"};
// The numbers of an integer key are its default, minimum and maximum. List settings are stored as
// zero-based indices, so the default baud rate 4 stands for the fifth entry of baudItems, "19200",
// and port 0 for Com1.
const TKeyValueSettings_Integer keyAddress{1, 1, MAX_INVERTER_NETWORK, "ADDRESS"};
const TKeyValueSettings_Integer keyMedium{0, 0, 1, "MEDIUM"};
const TKeyValueSettings_Integer keyBaudRate{4, 0, 5, "BAUDRATE"};
const TKeyValueSettings_Integer keyDataBits{8, 7, 8, "DATABITS"};
// Holds the tag of the chosen radio button, not a list index; the same goes for
// ModbusTcp_Interface below. A tag above 10 means a network connection.
const TKeyValueSettings_Integer keyType{1, 1, 13, "TYPE"};
const TKeyValueSettings_Integer keyParity{0, 0, 2, "PARITY"};
const TKeyValueSettings_Integer keyPort{0, 0, 15, "PORT"};
const TKeyValueSettings_Integer keyTransmissionDelay{1, 0, 100, "TRANSMISSION_DELAY"};
// The delays are stored in steps, not in milliseconds: CommSettings_ToModbus multiplies response
// values by 10 and transmission values by 25, so the default 10 is a time-out of 100 ms.
const TKeyValueSettings_Integer keyResponseDelay{10, 1, 2000, "RESPONSE_DELAY"};
const TKeyValueSettings_Integer keyStopBits{0, 0, 1, "STOPBITS"};
const TKeyValueSettings_Integer keyTcpInterface{4, 4, 14, "ModbusTcp_Interface"};
const TKeyValueSettings_Integer keyTcpMedium{0, 0, 1, "ModbusTcp_Medium"};
const TKeyValueSettings_Integer keyTcpPort{502, 0, 65535, "ModbusTcp_Port"};
const TKeyValueSettings_Integer keyTcpRequestDelay{1, 0, 200, "ModbusTcp_RequestDelay"};
const TKeyValueSettings_Integer keyTcpResponseTimeout{20, 2, 4000, "ModbusTcp_ResponseTimeout"};
const TKeyValueSettings_String keyTcpHost{QString::fromLatin1(CommSettings_DefaultHost), "ModbusTcp_Host"};

// Ties an edit to the key that holds its default and range, so that leaving the field and opening
// the line apply the same limits.
const TKeyValueSettings_Integer &editKey(TCommEdit edit)
{
    switch (edit) {
    case TCommEdit::Address: return keyAddress;
    case TCommEdit::ResponseDelay: return keyResponseDelay;
    case TCommEdit::TransmissionDelay: return keyTransmissionDelay;
    case TCommEdit::TcpResponseTimeout: return keyTcpResponseTimeout;
    case TCommEdit::TcpRequestDelay: return keyTcpRequestDelay;
    case TCommEdit::TcpPort: return keyTcpPort;
    }
    // Reached only for a value that none of the cases names; the address key then stands in.
    return keyAddress;
}

QString section()
{
    return QString::fromLatin1(CommSettings_Section);
}

// An edit's value clamped to its key's range; the text setters of the master
// keep their own default for a text that is not a number.
int clampedEditValue(const TKeyValueSettings_Integer &key, const QString &text, bool &isNumber)
{
    // Parsed as 64 bits so that a number too large for an int is still a number and gets clamped:
    // "5000000000" becomes the key's maximum instead of falling back to the default. An empty text
    // is not a number.
    const qint64 value = text.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return key.DefaultValue;
    return int(std::clamp<qint64>(value, key.MinValue, key.MaxValue));
}

// Holds a product at the 16-bit limits instead of letting it wrap: 80000 becomes 65535, where a
// plain cast would give 14464.
std::uint16_t saturated16(long value)
{
    return std::uint16_t(std::clamp<long>(value, 0, 65535));
}

} // namespace

// Reads everything within one Open and Close of the store. Values shown in edits come as text,
// values behind lists and radio buttons as integers, so SettingsToControls can hand them on
// without converting.
TCommSettings CommSettings_Load(TReg &reg)
{
    const QString s = section();
    reg.Open();
    TCommSettings c;
    c.Address = reg.ReadInteger(s, keyAddress);
    c.BaudRate = reg.ReadInteger(s, keyBaudRate);
    c.TcpMedium = reg.ReadInteger(s, keyTcpMedium);
    c.Medium = reg.ReadInteger(s, keyMedium);
    c.Port = reg.ReadInteger(s, keyPort);
    c.DataBits = reg.ReadInteger(s, keyDataBits);
    c.EchoBack = reg.ReadBoolean(s, keyEchoBack);
    c.TcpPort = reg.ReadIntegerAsString(s, keyTcpPort);
    c.TcpHost = reg.ReadString(s, keyTcpHost);
    c.TcpInterface = reg.ReadInteger(s, keyTcpInterface);
    c.Parity = reg.ReadInteger(s, keyParity);
    c.ResponseDelay = reg.ReadIntegerAsString(s, keyResponseDelay);
    c.TcpResponseTimeout = reg.ReadIntegerAsString(s, keyTcpResponseTimeout);
    c.Type = reg.ReadInteger(s, keyType);
    c.StopBits = reg.ReadInteger(s, keyStopBits);
    c.TransmissionDelay = reg.ReadIntegerAsString(s, keyTransmissionDelay);
    c.TcpRequestDelay = reg.ReadIntegerAsString(s, keyTcpRequestDelay);
    c.Rts = reg.ReadBoolean(s, keyRts);
    reg.Close();
    return c;
}

// Writes the same keys that CommSettings_Load reads; a setting added to one has to be added to the
// other, or it is lost between two visits. The values are passed on as given, without a range
// check here.
void CommSettings_Save(TReg &reg, const TCommSettings &c)
{
    const QString s = section();
    reg.Open();
    reg.WriteInteger(s, keyAddress, c.Address);
    reg.WriteInteger(s, keyMedium, c.Medium);
    reg.WriteInteger(s, keyBaudRate, c.BaudRate);
    reg.WriteInteger(s, keyDataBits, c.DataBits);
    reg.WriteBoolean(s, keyEchoBack, c.EchoBack);
    reg.WriteInteger(s, keyType, c.Type);
    reg.WriteInteger(s, keyParity, c.Parity);
    reg.WriteInteger(s, keyPort, c.Port);
    reg.WriteIntegerAsString(s, keyTransmissionDelay, c.TransmissionDelay);
    reg.WriteIntegerAsString(s, keyResponseDelay, c.ResponseDelay);
    reg.WriteBoolean(s, keyRts, c.Rts);
    reg.WriteInteger(s, keyStopBits, c.StopBits);
    reg.WriteString(s, keyTcpHost, c.TcpHost);
    reg.WriteInteger(s, keyTcpInterface, c.TcpInterface);
    reg.WriteInteger(s, keyTcpMedium, c.TcpMedium);
    reg.WriteIntegerAsString(s, keyTcpPort, c.TcpPort);
    reg.WriteIntegerAsString(s, keyTcpRequestDelay, c.TcpRequestDelay);
    reg.WriteIntegerAsString(s, keyTcpResponseTimeout, c.TcpResponseTimeout);
    reg.Close();
}

namespace {
// The order of these lists is part of the stored format: the index is saved, and the text at that
// index goes to the master's setters. Inserting or moving an entry would change the meaning of
// settings saved earlier.
const QStringList baudItems{"1200", "2400", "4800", "9600", "19200", "38400"};
const QStringList stopBitItems{"1 Stop Bit", "2 Stop Bits"};
const QStringList parityItems{"No Parity", "Odd Parity", "Even Parity"};
// The exception among the lists: the number of bits is stored, not the index, and
// ControlsToSettings and SettingsToControls translate index 1 to 7 and back.
const QStringList dataFormatItems{"8 Bits", "7 Bits"};
const QStringList tcpMediumItems{"Modbus TCP", "Modbus over TCP"};

// A combo box without a selection has index -1, which gives an empty text here instead of an
// access outside the list.
QString itemText(const QStringList &items, int index)
{
    return index >= 0 && index < items.size() ? items[index] : QString();
}
} // namespace

// Fills only the fields of the chosen medium; those of the other one stay as Clear left them. The
// drive address is not carried over, since the request routines take it with every call.
TKelModbus_Settings CommSettings_ToModbus(const TCommSettings &c)
{
    TKelModbus_Settings m;
    m.Clear();
    m.Debugging = false;
    m.Options = {};
    // The edits' texts go through the master's text setters (a text that is
    // not a number keeps the setter's value); in range they are the user's.
    const auto clampedText = [](TCommEdit edit, const QString &text) {
        bool isNumber = false;
        const int value = clampedEditValue(editKey(edit), text, isNumber);
        return isNumber ? QString::number(value) : text;
    };
    if (c.Medium == 1) {
        m.Delay.SetBetweenCommandsText(clampedText(TCommEdit::TcpRequestDelay, c.TcpRequestDelay));
        m.TcpHost = c.TcpHost;
        m.SetTcpPortText(clampedText(TCommEdit::TcpPort, c.TcpPort));
        m.Timeout.SetResponseText(clampedText(TCommEdit::TcpResponseTimeout, c.TcpResponseTimeout));
        // Index 1 of tcpMediumItems is "Modbus over TCP", the other entry plain "Modbus TCP"; an
        // index outside the list counts as Modbus TCP.
        m.Medium = c.TcpMedium == 1 ? kmmTcpIp : kmmModbusTcp;
    } else {
        m.Delay.SetBetweenCommandsText(clampedText(TCommEdit::TransmissionDelay, c.TransmissionDelay));
        m.Medium = kmmModbusRtu;
        m.SetSerialBaudText(itemText(baudItems, c.BaudRate));
        m.SerialEcho = c.EchoBack;
        m.SetSerialParityText(itemText(parityItems, c.Parity));
        m.SetSerialStopBitsText(itemText(stopBitItems, c.StopBits));
        // The list counts from 0, the master's port number from 1, so Com1 is index 0. Clamping to
        // 254 before adding keeps the sum within a byte; 255 + 1 would wrap to 0.
        m.SerialPort = std::uint8_t(std::clamp(c.Port, 0, 254) + 1);
        m.Timeout.SetResponseText(clampedText(TCommEdit::ResponseDelay, c.ResponseDelay));
        m.SerialInterface = c.Rts ? msiRs485 : msiRs232;
    }
    // Steps of 25 ms before each request and of 10 ms for the reply; the
    // pause after a failed attempt is twice the reply time-out, held at the
    // longest pause that fits.
    m.Delay.BetweenCommands = saturated16(long(m.Delay.BetweenCommands) * 25);
    m.Timeout.Response = saturated16(long(m.Timeout.Response) * 10);
    // Needs the reply time-out already converted to milliseconds, so it has to stay below the line
    // above. A setting of 20 gives 200 ms and a pause of 400 ms; the largest, 4000, gives 40000
    // ms, whose double of 80000 is held at 65535.
    m.Delay.TransientError = saturated16(long(m.Timeout.Response) * 2);
    return m;
}

// Unlike the conversion for the master, a text that is not a number is replaced by the key's
// default, so the field shows a usable value: an emptied port field becomes "502", and "0" as the
// address becomes "1".
QString CommSettings_ClampEditText(TCommEdit edit, const QString &text)
{
    bool isNumber = false;
    return QString::number(clampedEditValue(editKey(edit), text, isNumber));
}

QString CommSettings_NormalizeHost(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString::fromLatin1(CommSettings_DefaultHost);
    const QStringList parts = trimmed.split('.');
    QStringList numbers;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const qint64 value = i < parts.size() ? parts[i].toLongLong(&ok) : 0;
        numbers << QString::number(ok ? std::clamp<qint64>(value, 0, 255) : 0);
    }
    return numbers.join('.');
}

// Splits an identifier into interface and connection: 14 is Ethernet in a network, 4 the same
// interface with an empty connection type. An identifier without an interface, such as the 0 of
// "nothing chosen", gives an empty interface text, which callers use as the sign that there is
// none.
void GetInterfaceDescription(int identifier, QString &interfaceText, QString &connectionType)
{
    connectionType.clear();
    if (identifier > 10) {
        connectionType = QStringLiteral("Network");
        identifier -= 10;
    }
    switch (identifier) {
    case 1:
    case 3: interfaceText = QStringLiteral("RS485"); break;
    case 2: interfaceText = QStringLiteral("RS422"); break;
    case 4: interfaceText = QStringLiteral("Ethernet"); break;
    default: interfaceText.clear(); break;
    }
}

QString CommSettings_SerialOpenFailureText(const TKelSerialOpenError &error)
{
    QString text = QStringLiteral("Unable to open the selected communication port.");
    const QString port = QStringLiteral("Com%1").arg(error.PortNumber);
    // A port number of 0 means that the path was not reached through a Com number, so the path is
    // named alone.
    const QString device = error.PortNumber > 0 ? QStringLiteral("%1 (%2)").arg(error.Path, port) : error.Path;
    const QString ports = QStringLiteral("\"Ports...\" lists the serial devices of this computer and points the port "
                                         "at one of them.");
    switch (error.Kind) {
    case TKelSerialOpenFailure::None:
        break;
    // There is no device path to name in this case, so the text uses the Com number alone.
    case TKelSerialOpenFailure::NoDevice:
        text += QStringLiteral("\r\r%1 has no serial device on this computer: the adapter may be unplugged. %2")
                    .arg(port, ports);
        break;
    case TKelSerialOpenFailure::Missing:
        text += QStringLiteral("\r\r%1 is not there: the adapter may be unplugged, or the device has another path. %2")
                    .arg(device, ports);
        break;
    // When joining a group would help, the text gives the command for it; otherwise it only states
    // the refusal. The arguments go into one arg call, which fills the places in a single pass, so
    // a percent sign in a path or name is not taken for another place.
    case TKelSerialOpenFailure::Permission:
        if (error.GroupMayOpen)
            text += QStringLiteral("\r\rYou may not open %1: it belongs to the group \"%2\", and your account (%3) is "
                                   "not a member of it. Join the group with\r\rsudo adduser %3 %2\r\rthen log out and "
                                   "in again.")
                        .arg(device, error.Group, error.User);
        else
            text += QStringLiteral("\r\rYou may not open %1: its permissions do not let your account (%2) open it.")
                        .arg(device, error.User);
        break;
    case TKelSerialOpenFailure::Busy:
        text += QStringLiteral("\r\r%1 is in use by another program. Close that program, or choose another port.")
                    .arg(device);
        break;
    case TKelSerialOpenFailure::Other:
        text += QStringLiteral("\r\r%1: %2.").arg(device, error.SystemText);
        break;
    }
    return text;
}

// Builds the caption from the identifier alone: 1 gives "Direct Link (RS485 Single QD70)", 4 with
// ethernet set "Direct IP (Ethernet Single QD70)", and 14 "Multi-Drop (Ethernet Network)". An
// identifier without an interface gives an empty caption, on which FormCreate hides the button.
QString CommSettings_RadioCaption(int identifier, bool ethernet)
{
    QString interfaceText, connectionType;
    GetInterfaceDescription(identifier, interfaceText, connectionType);
    if (interfaceText.isEmpty())
        return {};
    const bool network = connectionType == QLatin1String("Network");
    QString caption = network ? QStringLiteral("Multi-Drop") : ethernet ? QStringLiteral("Direct IP")
                                                                        : QStringLiteral("Direct Link");
    caption += QStringLiteral(" (") + interfaceText;
    caption += network ? ' ' + connectionType : QStringLiteral(" Single QD70");
    return caption + ')';
}

// ---- Online display -------------------------------------------------------------------

TOnlineButtonState Serial_OnlineButtonState(bool online)
{
    // The caption names the present state, the hint what a click would change.
    if (online)
        return {QStringLiteral("ON&LINE"), QStringLiteral("Click here to go Offline!"), 50};
    return {QStringLiteral("OFF&LINE"), QStringLiteral("Click here to go Online!"), 49};
}

// The hooks are created empty on the first call, whichever side makes it, so the dialog does not
// depend on the main window being there. Code that calls a hook has to test it first.
TSerialMainWindowHooks &Serial_MainWindowHooks()
{
    static TSerialMainWindowHooks hooks;
    return hooks;
}

namespace {
void showOnlineButton(bool online)
{
    const TSerialMainWindowHooks &hooks = Serial_MainWindowHooks();
    if (hooks.SetOnlineButton)
        hooks.SetOnlineButton(Serial_OnlineButtonState(online));
    if (hooks.UpdateStatusBar)
        hooks.UpdateStatusBar();
}
} // namespace

// Changes the display and leaves the Online flag alone; open_communications sets the flag before
// calling this.
void Serial_ShowOnlineState()
{
    showOnlineButton(true);
}

void Serial_ShowOfflineState()
{
    showOnlineButton(false);
}

// ---- The window ----------------------------------------------------------------------

TSerialSetup::TSerialSetup(QWidget *parent) : QDialog(parent), m_regist(std::make_unique<TReg>())
{
    // The order matters: FormCreate reads the tags of radio buttons that BuildLayout creates.
    BuildLayout();
    FormCreate();
    // The test goes through this replaceable function; TestComClick skips its reads when it is
    // empty.
    TestRead = Serial_TestRead;
    // The first window becomes the global one and later ones leave it in place; the destructor
    // clears the pointer only if it is its own.
    if (!SerialSetup)
        SerialSetup = this;
}

TSerialSetup::~TSerialSetup()
{
    // The handler captures this window. It is removed before closing, so an error raised while
    // closing cannot bring up a question from a window that is being destroyed.
    m_kemModbus.m_evtError = nullptr;
    m_kemModbus.Close();
    if (SerialSetup == this)
        SerialSetup = nullptr;
}

void TSerialSetup::FormCreate()
{
    m_regist->SetPath(QString::fromLatin1(CommSettings_Path));
    // Routes the master's failures to ModbusError, whose action decides whether the request is
    // repeated, ignored or given up. The lambda holds this window's pointer, hence the reset in
    // the destructor.
    m_kemModbus.m_evtError = [this](TKelModbus_CheckResponseError error, const QString &description,
                                    bool allowIgnore, TKelModbus_ErrorEventAction &action) {
        ModbusError(error, description, allowIgnore, action);
    };
    // Takes the caption from the tag, so text and stored identifier cannot drift apart; a tag
    // without an interface hides its button.
    const auto caption = [](QRadioButton *radio, bool ethernet) {
        const QString text = CommSettings_RadioCaption(radio->property("tag").toInt(), ethernet);
        radio->setText(text);
        if (text.isEmpty())
            radio->hide();
    };
    caption(Rs232L, false);
    caption(Rs485L, false);
    caption(Rs422L, false);
    caption(optModbTcp, true);
    caption(optModbTcp_Mult, true);
}

// Creates and connects the controls without loading any settings; those arrive with the first
// show. Qt deletes the widgets with the dialog that parents them. The radio buttons stay without
// text until FormCreate.
void TSerialSetup::BuildLayout()
{
    setWindowTitle(QStringLiteral("Communication Setup"));
    setModal(true);

    // The validator admits digits only, so no sign can be typed, and also an empty field. The
    // range is not enforced while typing but when the field is left.
    const auto numericEdit = [this](int digits, const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(digits);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setMaximumWidth(70);
        return edit;
    };
    const auto fixedList = [this](const QStringList &items, const char *name) {
        auto *list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        list->addItems(items);
        return list;
    };
    // The tag is the identifier that is stored in the settings and that GetInterfaceIdentifier
    // returns.
    const auto radio = [this](int tag, const char *name) {
        auto *button = new QRadioButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("tag", tag);
        return button;
    };
    const auto withUnit = [this](QLineEdit *edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(QStringLiteral("ms."), this));
        row->addStretch();
        return row;
    };

    // Serial tab.
    ctsModb = new QWidget(this);
    // Go by the tag, not by the name: Rs232L carries the direct RS485 identifier.
    Rs232L = radio(ciDirectRs485, "Rs232L");
    Rs485L = radio(ciNetworkRs485, "Rs485L");
    Rs422L = radio(ciNetworkRs422, "Rs422L");
    Rs232L->setChecked(true);
    // Hidden but still among the choices, so a stored type with its tag can select it and is
    // written back unchanged.
    Rs422L->setVisible(false);
    QStringList ports;
    // Sixteen entries match the stored range 0 to 15; the index plus one is the Com number.
    for (int i = 1; i <= 16; ++i)
        ports << QStringLiteral("Com%1").arg(i);
    ComPort = fixedList(ports, "ComPort");
    // Its entries grow by their device paths once the window shows (see
    // ShowPortDevices): the list and its popup follow, so a path shows whole.
    ComPort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    BaudR = fixedList(baudItems, "BaudR");
    StopBits = fixedList(stopBitItems, "StopBits");
    Parity = fixedList(parityItems, "Parity");
    DataFormat = fixedList(dataFormatItems, "DataFormat");
    // Hidden, yet still in use: it carries the stored number of data bits through the window, so
    // that saving writes back what was loaded.
    DataFormat->setVisible(false);
    Transmit_Delay = numericEdit(4, "Transmit_Delay");
    Response = numericEdit(4, "Response");
    Address = numericEdit(3, "Address");
    EchoB = new QCheckBox(QStringLiteral("Echo Back Suppression"), this);
    Usb = new QCheckBox(QStringLiteral("RTS Control"), this);

    auto *serialLinks = new QGroupBox(this);
    auto *serialLinksLayout = new QVBoxLayout(serialLinks);
    // Adding the buttons to the box's layout makes the box their parent, and Qt's radio buttons
    // exclude each other per parent. It has to happen before the Ethernet buttons are created and
    // checked; otherwise both sets would share the dialog as parent, and checking optModbTcp would
    // clear Rs232L.
    serialLinksLayout->addWidget(Rs232L);
    serialLinksLayout->addWidget(Rs485L);
    serialLinksLayout->addWidget(Rs422L);
    auto *serialForm = new QFormLayout;
    PortsButton = new QPushButton(QStringLiteral("P&orts..."), this);
    PortsButton->setObjectName(QStringLiteral("PortsButton"));
    PortsButton->setToolTip(QStringLiteral("Choose the device each port number opens"));
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(ComPort, 1);
    portRow->addWidget(PortsButton);
    serialForm->addRow(QStringLiteral("Port"), portRow);
    serialForm->addRow(QStringLiteral("Baud Rate"), BaudR);
    serialForm->addRow(QStringLiteral("Stop Bits"), StopBits);
    serialForm->addRow(QStringLiteral("Parity"), Parity);
    serialForm->addRow(QStringLiteral("Transmission Delay"), withUnit(Transmit_Delay));
    serialForm->addRow(QStringLiteral("Response Delay"), withUnit(Response));
    serialForm->addRow(QStringLiteral("Modbus Address (09-00)"), Address);
    auto *serialLayout = new QVBoxLayout(ctsModb);
    serialLayout->addWidget(serialLinks);
    serialLayout->addLayout(serialForm);
    serialLayout->addWidget(EchoB);
    serialLayout->addWidget(Usb);
    serialLayout->addStretch();

    // Ethernet tab.
    ctsModbTcp = new QWidget(this);
    optModbTcp = radio(ciEthernet, "optModbTcp");
    optModbTcp_Mult = radio(ciNetworkEthernet, "optModbTcp_Mult");
    optModbTcp->setChecked(true);
    cboModbTcp_Medm = fixedList(tcpMediumItems, "cboModbTcp_Medm");
    IpAddr = new QLineEdit(this);
    IpAddr->setObjectName(QStringLiteral("IpAddr"));
    IpAddr->setMaxLength(20);
    // Limits the characters, not the shape: "1..2" can be typed and is put in order by
    // CommSettings_NormalizeHost when the field is left.
    IpAddr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), IpAddr));
    FixedPort502 = numericEdit(5, "FixedPort502");
    Transmit_Delay_Ip = numericEdit(4, "Transmit_Delay_Ip");
    Response_Delay_Ip = numericEdit(4, "Response_Delay_Ip");

    auto *tcpLinks = new QGroupBox(this);
    auto *tcpLinksLayout = new QVBoxLayout(tcpLinks);
    tcpLinksLayout->addWidget(optModbTcp);
    tcpLinksLayout->addWidget(optModbTcp_Mult);
    auto *tcpForm = new QFormLayout;
    tcpForm->addRow(QStringLiteral("Protocol"), cboModbTcp_Medm);
    tcpForm->addRow(QStringLiteral("IP Address"), IpAddr);
    tcpForm->addRow(QStringLiteral("Port"), FixedPort502);
    tcpForm->addRow(QStringLiteral("Transmission Delay"), withUnit(Transmit_Delay_Ip));
    tcpForm->addRow(QStringLiteral("Response Delay"), withUnit(Response_Delay_Ip));
    auto *note = new QLabel(
        QStringLiteral("The QD70's communication settings have to match the settings of the Ethernet gateway's "
                       "port. The Ethernet option uses the communication settings and the address selection "
                       "of the Serial tab."),
        this);
    note->setWordWrap(true);
    auto *tcpLayout = new QVBoxLayout(ctsModbTcp);
    tcpLayout->addWidget(tcpLinks);
    tcpLayout->addLayout(tcpForm);
    tcpLayout->addWidget(note);
    tcpLayout->addStretch();

    CommunicationPage = new QTabWidget(this);
    CommunicationPage->addTab(ctsModb, QStringLiteral("Serial"));
    CommunicationPage->addTab(ctsModbTcp, QStringLiteral("Ethernet"));

    // Test progress and buttons.
    PBar1 = new TiLedBar(this);
    // With this range a percentage can be used directly as the bar's position.
    PBar1->Model().SetRange(0, 100);
    Perc = new QLabel(QStringLiteral("0 %"), this);
    Perc->setVisible(false);
    auto *progress = new QHBoxLayout;
    progress->addWidget(new QLabel(QStringLiteral("0%"), this));
    progress->addWidget(PBar1, 1);
    progress->addWidget(new QLabel(QStringLiteral("100%"), this));
    progress->addWidget(Perc);

    TestCom = new QPushButton(QStringLiteral("&Test"), this);
    bibCnclTest = new QPushButton(QStringLiteral("Ca&ncel"), this);
    Help = new QPushButton(QStringLiteral("&Help"), this);
    OkBtn = new QPushButton(QStringLiteral("&Accept - Open Comm."), this);
    Cancel = new QPushButton(QStringLiteral("&Cancel - Close Comm."), this);
    // Push buttons in a QDialog are auto-default, so Enter in an edit would press one of them.
    // With this off, Enter just finishes the edit, which clamps its value.
    for (QPushButton *b : {TestCom, bibCnclTest, Help, OkBtn, Cancel, PortsButton})
        b->setAutoDefault(false);
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(TestCom);
    testRow->addWidget(bibCnclTest);
    testRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Help);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CommunicationPage);
    layout->addLayout(progress);
    layout->addLayout(testRow);
    layout->addLayout(buttons);

    // Handlers.
    connect(OkBtn, &QPushButton::clicked, this, &TSerialSetup::OkBtnClick);
    connect(Cancel, &QPushButton::clicked, this, &TSerialSetup::CancelClick);
    connect(TestCom, &QPushButton::clicked, this, &TSerialSetup::TestComClick);
    connect(bibCnclTest, &QPushButton::clicked, this, &TSerialSetup::bibCnclTestClick);
    connect(Help, &QPushButton::clicked, this, &TSerialSetup::HelpClick);
    connect(PortsButton, &QPushButton::clicked, this, &TSerialSetup::PortsClick);
    // editingFinished comes on Enter and on loss of focus, and the setText inside does not raise
    // it again. An emptied field counts as finished too, because the validators accept an empty
    // text, so it receives its default.
    const auto clampOnExit = [this](QLineEdit *edit, TCommEdit kind) {
        connect(edit, &QLineEdit::editingFinished, this,
                [edit, kind] { edit->setText(CommSettings_ClampEditText(kind, edit->text())); });
    };
    clampOnExit(Address, TCommEdit::Address);
    clampOnExit(Response, TCommEdit::ResponseDelay);
    clampOnExit(Transmit_Delay, TCommEdit::TransmissionDelay);
    clampOnExit(Response_Delay_Ip, TCommEdit::TcpResponseTimeout);
    clampOnExit(Transmit_Delay_Ip, TCommEdit::TcpRequestDelay);
    clampOnExit(FixedPort502, TCommEdit::TcpPort);
    connect(IpAddr, &QLineEdit::editingFinished, this,
            [this] { IpAddr->setText(CommSettings_NormalizeHost(IpAddr->text())); });
}

QWidget *TSerialSetup::ActivePage() const
{
    return CommunicationPage->currentWidget();
}

// Asks the master itself instead of relying on ChannelOpen or Online.
bool TSerialSetup::IsConnected() const
{
    return m_kemModbus.IsActive();
}

// The tab in front is the choice of medium; there is no separate control. Whichever tab is in
// front when the window is accepted or tested is the medium that is opened.
bool TSerialSetup::IsModbusTcp() const
{
    return ActivePage() == ctsModbTcp;
}

// Returns 0 when no button is checked or the checked one has no tag, which GetInterfaceDescription
// turns into empty texts.
int TSerialSetup::GetInterfaceIdentifier(std::initializer_list<const QRadioButton *> radios)
{
    for (const QRadioButton *radio : radios) {
        const int tag = radio->property("tag").toInt();
        if (radio->isChecked() && tag != 0)
            return tag;
    }
    return 0;
}

// Describes the choice on the front tab; the buttons of the other tab keep their state but do not
// count.
void TSerialSetup::GetInterfaceDescription(QString &interfaceText, QString &connectionType) const
{
    const int identifier = IsModbusTcp() ? GetInterfaceIdentifier({optModbTcp, optModbTcp_Mult})
                                         : GetInterfaceIdentifier({Rs232L, Rs485L, Rs422L});
    ::GetInterfaceDescription(identifier, interfaceText, connectionType);
}

bool TSerialSetup::IsMultiDrop() const
{
    QString interfaceText, connectionType;
    GetInterfaceDescription(interfaceText, connectionType);
    return connectionType == QLatin1String("Network");
}

bool TSerialSetup::InterfaceTextContains(const QString &text) const
{
    QString interfaceText, connectionType;
    GetInterfaceDescription(interfaceText, connectionType);
    return interfaceText.contains(text, Qt::CaseInsensitive);
}

// Collects both tabs whichever is in front, so saving with one medium keeps the entries of the
// other.
TCommSettings TSerialSetup::ControlsToSettings() const
{
    TCommSettings c;
    c.EchoBack = EchoB->isChecked();
    c.Rts = Usb->isChecked();
    // Comes from the address in force, not from the edit. An entry counts only after
    // ReopenWithAddress has accepted it, so that has to run before saving.
    c.Address = DriveAddress;
    c.Medium = IsModbusTcp() ? 1 : 0;
    c.BaudRate = BaudR->currentIndex();
    c.DataBits = DataFormat->currentIndex() == 1 ? 7 : 8;
    c.Type = GetInterfaceIdentifier({Rs232L, Rs485L, Rs422L});
    c.Parity = Parity->currentIndex();
    c.Port = ComPort->currentIndex();
    c.TransmissionDelay = Transmit_Delay->text();
    c.ResponseDelay = Response->text();
    c.StopBits = StopBits->currentIndex();
    c.TcpHost = IpAddr->text();
    c.TcpInterface = GetInterfaceIdentifier({optModbTcp, optModbTcp_Mult});
    c.TcpMedium = cboModbTcp_Medm->currentIndex();
    c.TcpPort = FixedPort502->text();
    c.TcpRequestDelay = Transmit_Delay_Ip->text();
    c.TcpResponseTimeout = Response_Delay_Ip->text();
    return c;
}

void TSerialSetup::SettingsToControls(const TCommSettings &c)
{
    // A tag that matches no button leaves the present choice standing.
    const auto checkByTag = [](std::initializer_list<QRadioButton *> radios, int tag) {
        for (QRadioButton *radio : radios)
            if (radio->property("tag").toInt() == tag)
                radio->setChecked(true);
    };
    // Clamped so that a bad stored address cannot become the address in force. The edit is not
    // updated here; ShowAddress does that.
    DriveAddress = std::uint16_t(std::clamp(c.Address, 1, MAX_INVERTER_NETWORK));
    BaudR->setCurrentIndex(c.BaudRate);
    cboModbTcp_Medm->setCurrentIndex(c.TcpMedium);
    // Choosing the page also sets the medium that IsModbusTcp reports from here on.
    CommunicationPage->setCurrentWidget(c.Medium == 1 ? ctsModbTcp : ctsModb);
    ComPort->setCurrentIndex(c.Port);
    DataFormat->setCurrentIndex(c.DataBits == 7 ? 1 : 0);
    EchoB->setChecked(c.EchoBack);
    FixedPort502->setText(c.TcpPort);
    IpAddr->setText(c.TcpHost);
    checkByTag({optModbTcp, optModbTcp_Mult}, c.TcpInterface);
    Parity->setCurrentIndex(c.Parity);
    Response->setText(c.ResponseDelay);
    Response_Delay_Ip->setText(c.TcpResponseTimeout);
    checkByTag({Rs232L, Rs485L, Rs422L}, c.Type);
    StopBits->setCurrentIndex(c.StopBits);
    Transmit_Delay->setText(c.TransmissionDelay);
    Transmit_Delay_Ip->setText(c.TcpRequestDelay);
    Usb->setChecked(c.Rts);
}

// Overwrites the entries in the controls and DriveAddress with the stored values, but not the text
// of the Address edit; callers follow up with ShowAddress.
bool TSerialSetup::Load_Baud()
{
    SettingsToControls(CommSettings_Load(*m_regist));
    return true;
}

bool TSerialSetup::Save_Baud()
{
    CommSettings_Save(*m_regist, ControlsToSettings());
    return true;
}

void TSerialSetup::ShowAddress()
{
    Address->setText(QString::number(DriveAddress));
}

void TSerialSetup::FormShow()
{
    m_regist->SetPath(QString::fromLatin1(CommSettings_Path));
    Load_Baud();
    ShowAddress();
    // Remembered for CancelClick, which has to restore the state from before the visit even if a
    // test has opened or closed the line since.
    m_wasOnlineAtShow = Online;
}

void TSerialSetup::FormActivate()
{
    ShowAddress();
}

void TSerialSetup::showEvent(QShowEvent *event)
{
    // Show events also come when a minimised window is restored. The flag limits the loading to
    // the start of a visit, so a restore neither overwrites the user's entries nor raises
    // BusyCounter a second time.
    if (!m_busyRaised) {
        ++BusyCounter;
        m_busyRaised = true;
        FormShow();
        FormActivate();
        ShowPortDevices();
        // The bar shows a test made while the window is open, none from before.
        ShowTestProgress(0);
    }
    QDialog::showEvent(event);
}

// Changes the texts of the existing entries only, so the selected index, which is what gets saved,
// stays the same.
void TSerialSetup::ShowPortDevices()
{
    const QStringList captions = PortMap_PortCaptions(TKelSerialPortTable::Instance(), PortMap_SerialDevices());
    for (int i = 0; i < ComPort->count() && i < captions.size(); ++i)
        ComPort->setItemText(i, captions[i]);
    // Never narrower than its longest entry: the window grows with it.
    ComPort->setMinimumWidth(ComPort->sizeHint().width());
}

void TSerialSetup::PortsClick()
{
    TPortMap map(TKelSerialPortTable::Instance(), TKelSerialPortTable::DefaultFilePath(), this);
    // The list counts from 0, the port table's window from 1.
    map.SelectPort(ComPort->currentIndex() + 1);
    // A runner, if one is set, handles the window in place of the modal exec.
    if (PortMap_Runner())
        PortMap_Runner()(map);
    else
        map.exec();
    // Repeated however the window was closed, since the table behind the captions may have
    // changed.
    ShowPortDevices();
}

std::function<void(TPortMap &)> &PortMap_Runner()
{
    static std::function<void(TPortMap &)> runner;
    return runner;
}

void TSerialSetup::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, as when minimising, and does not end the
    // visit. The flag pairs each decrement of BusyCounter with the increment made in showEvent.
    if (m_busyRaised && !event->spontaneous()) {
        --BusyCounter;
        m_busyRaised = false;
    }
    QDialog::hideEvent(event);
}

// QDialog would answer Esc with a direct reject, which closes the window without restoring
// settings or connection.
void TSerialSetup::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button, with its reload and reopen; like the button
    // it does nothing while disabled (during a communication test).
    if (event->key() == Qt::Key_Escape) {
        if (Cancel->isEnabled())
            CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Opens with what the controls hold, saved or not; this is what lets a test try new entries. It
// returns nothing, so callers look at ChannelOpen for the outcome.
void TSerialSetup::open_communications()
{
    ChannelOpen = false;
    const TCommSettings settings = ControlsToSettings();
    ChannelOpen = m_kemModbus.Open(CommSettings_ToModbus(settings));
    if (ChannelOpen) {
        Online = true;
        Serial_ShowOnlineState();
        return;
    }
    Online = false;
    Serial_ShowOfflineState();
    // Flags and button already show the offline state when the warning appears. The medium is
    // taken from the settings used for the attempt, so the text fits what was tried.
    Prompt_Warning(settings.Medium == 1
                       ? QStringLiteral("Unable to open communication with the selected IP address on the selected port.")
                       : CommSettings_SerialOpenFailureText(m_kemModbus.SerialOpenError()));
}

// Also forgets that the network was scanned, so a scan has to be made again after each closing. It
// resets the flags even when no line was open.
void TSerialSetup::Close_Communications()
{
    NetworkScanned = false;
    m_kemModbus.Close();
    ChannelOpen = false;
    Online = false;
    Serial_ShowOfflineState();
}

// Takes over the address entry and opens the line anew. An invalid entry returns before anything
// is closed: the existing connection stays, and the edit goes back to the address in force. After
// a failed open the line is closed, but DriveAddress keeps the new value.
TSerialSetup::TReopen TSerialSetup::ReopenWithAddress()
{
    bool isNumber = false;
    const qint64 address = Address->text().trimmed().toLongLong(&isNumber);
    if (!isNumber || address < 1 || address > MAX_INVERTER_NETWORK) {
        Prompt_Beep();
        Prompt_Warning(QStringLiteral("Address ranges from 1 - %1").arg(MAX_INVERTER_NETWORK));
        ShowAddress();
        return TReopen::InvalidAddress;
    }
    DriveAddress = std::uint16_t(address);
    Close_Communications();
    KelShared_WaitMs(250);
    open_communications();
    return ChannelOpen ? TReopen::Opened : TReopen::Failed;
}

void TSerialSetup::OkBtnClick()
{
    if (ReopenWithAddress() == TReopen::Failed)
        return; // the window stays open with the user's entries
    // Saved after the reopening, because ControlsToSettings takes DriveAddress, which
    // ReopenWithAddress has just set. Settings that failed to open are therefore not stored.
    Save_Baud();
    accept();
}

void TSerialSetup::CancelClick()
{
    // Has to come first: the reopening below works from the controls and the Address edit, so both
    // must hold the stored values again, or the discarded entries would be opened.
    Load_Baud();
    ShowAddress();
    if (m_wasOnlineAtShow) {
        // The line is reopened even if it still seems open, since a test may have opened it with
        // other settings. If that fails the window stays, so the user can correct the settings.
        if (ReopenWithAddress() == TReopen::Failed)
            return;
    } else if (ChannelOpen) {
        Close_Communications(); // opened by a test during this visit
    }
    reject();
}

// Disabling Cancel also stops Esc, as keyPressEvent checks that button; the window can then not be
// left through either during a test.
void TSerialSetup::SetTestControlsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(Cancel), static_cast<QWidget *>(Help),
                       static_cast<QWidget *>(OkBtn), static_cast<QWidget *>(TestCom)})
        w->setEnabled(enabled);
    ActivePage()->setEnabled(enabled);
    // Locking the tabs keeps the front page the same until the test ends. Otherwise the closing
    // call would enable another page and leave the tested one disabled.
    CommunicationPage->tabBar()->setEnabled(enabled);
    if (IsModbusTcp())
        bibCnclTest->setEnabled(enabled);
}

// Tries the present entries without saving them. The line is left open afterwards if it could be
// opened; CancelClick closes it or restores the former connection.
void TSerialSetup::TestComClick()
{
    m_blnCancelTest = false;
    ShowTestProgress(0);
    SetTestControlsEnabled(false);
    // Lets the disabled buttons and the empty bar be painted before the waiting and the reads
    // below hold up the event loop.
    QCoreApplication::processEvents();

    Close_Communications();
    KelShared_WaitMs(250);
    open_communications();
    if (ChannelOpen && TestRead) {
        bool isNumber = false;
        // Uses the entry directly and leaves DriveAddress alone, so trying another address does
        // not change the one in force.
        int address = Address->text().trimmed().toInt(&isNumber);
        if (!isNumber)
            address = 1;
        for (int i = 1; i <= 10; ++i) {
            // The first read that fails or is cancelled ends the test, and the bar stays where it
            // was: if the fourth read fails it shows 30 %, and 100 % means that ten reads in a row
            // succeeded.
            if (!TestRead(std::uint8_t(address), &m_blnCancelTest))
                break;
            ShowTestProgress(10 * i);
        }
    }
    SetTestControlsEnabled(true);
}

void TSerialSetup::ShowTestProgress(int percent)
{
    Perc->setText(QStringLiteral("%1 %").arg(percent));
    PBar1->SetPosition(percent);
}

// Raises the flag whose address every TestRead call receives. The test loop does not look at the
// flag itself; it ends when a read returns false.
void TSerialSetup::bibCnclTestClick()
{
    m_blnCancelTest = true;
}

void TSerialSetup::HelpClick()
{
    // Without a help hook the button does nothing.
    if (Serial_MainWindowHooks().GetHelp)
        Serial_MainWindowHooks().GetHelp(QStringLiteral("Establish_Communication"));
}
