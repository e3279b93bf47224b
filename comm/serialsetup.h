// The window "Communication Setup": the communication settings of the
// program, the one Modbus master and the register routines through which
// every drive request of the program passes. It is the only place where the
// program goes online or offline.
#pragma once

#include "comm/kelmodbus.h"
#include "model/drivemodel.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TiLedBar;
class TReg;

// ---- Communication settings --------------------------------------------------------
inline constexpr const char *CommSettings_Path = "SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS";
inline constexpr const char *CommSettings_Section = "SETUP";
// Default host of the Ethernet gateway, the address such gateways answer on out of the box.
inline constexpr const char *CommSettings_DefaultHost = "192.168.1.100";

// Interface identifiers (the tags of the connection radios).
enum : int {
    ciDirectRs485 = 1,
    ciEthernet = 4,
    ciNetworkRs422 = 12,
    ciNetworkRs485 = 13,
    ciNetworkEthernet = 14,
};

// The values of the window's controls as they are stored. The edits keep
// their text: a text that is not a number leaves the stored value as it was.
struct TCommSettings
{
    bool EchoBack = false;
    bool Rts = false;
    int Address = 1;
    int Medium = 0; // 0 Serial, 1 Ethernet
    int BaudRate = 4; // item of "1200" .. "38400"
    int DataBits = 8; // of the hidden data format list: 8 or 7
    int Type = ciDirectRs485;
    int Parity = 0;
    int Port = 0; // Com1 = 0
    QString TransmissionDelay = QStringLiteral("1");
    QString ResponseDelay = QStringLiteral("10");
    int StopBits = 0;
    QString TcpHost = QString::fromLatin1(CommSettings_DefaultHost);
    int TcpInterface = ciEthernet;
    int TcpMedium = 0; // 0 Modbus TCP, 1 Modbus over TCP
    QString TcpPort = QStringLiteral("502");
    QString TcpRequestDelay = QStringLiteral("1");
    QString TcpResponseTimeout = QStringLiteral("20");

    bool operator==(const TCommSettings &) const = default;
};

// Reads every key (defaults and ranges on a missing or bad entry).
TCommSettings CommSettings_Load(TReg &reg);
// Writes every key in the fixed order.
void CommSettings_Save(TReg &reg, const TCommSettings &settings);
// The master's settings for the given communication settings.
TKelModbus_Settings CommSettings_ToModbus(const TCommSettings &settings);

// Texts of the numeric edits when the user leaves them: the number clamped to
// the key's range, the key's default when the text is not a number.
enum class TCommEdit { Address, ResponseDelay, TransmissionDelay, TcpResponseTimeout, TcpRequestDelay, TcpPort };
QString CommSettings_ClampEditText(TCommEdit edit, const QString &text);
// Text of the IP address field when the user leaves it.
QString CommSettings_NormalizeHost(const QString &text);

// The warning when the serial port did not open: the fixed sentence first,
// then the device and the cause in plain words, with what to do about it.
QString CommSettings_SerialOpenFailureText(const TKelSerialOpenError &error);

// Interface and connection-type texts of an identifier ("Network" above 10).
void GetInterfaceDescription(int identifier, QString &interfaceText, QString &connectionType);
// Caption of a connection radio, empty when it is not offered.
QString CommSettings_RadioCaption(int identifier, bool ethernet);

// ---- Online display on the main window ----------------------------------------------
struct TOnlineButtonState
{
    QString Caption;
    QString Hint;
    int LargeImage = 0;
};
TOnlineButtonState Serial_OnlineButtonState(bool online);

// Set by the main window: shows the online button's state and refreshes the status bar.
struct TSerialMainWindowHooks
{
    std::function<void(const TOnlineButtonState &)> SetOnlineButton;
    std::function<void()> UpdateStatusBar;
    std::function<void(const QString &topic)> GetHelp;
};
TSerialMainWindowHooks &Serial_MainWindowHooks();

void Serial_ShowOnlineState();
void Serial_ShowOfflineState();

// ---- The window ----------------------------------------------------------------------
class TSerialSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TSerialSetup(QWidget *parent = nullptr);
    ~TSerialSetup() override;

    // Opening and closing the channel; only these change Online.
    void open_communications();
    void Close_Communications();

    bool Load_Baud();
    bool Save_Baud();
    // The settings load: also what every silent "go online" calls before
    // open_communications, without showing the window.
    void FormShow();

    bool IsConnected() const;
    bool IsModbusTcp() const;
    bool IsMultiDrop() const;
    void GetInterfaceDescription(QString &interfaceText, QString &connectionType) const;
    static int GetInterfaceIdentifier(std::initializer_list<const QRadioButton *> radios);
    bool InterfaceTextContains(const QString &text) const;

    // The values of the controls, and the controls set from values.
    TCommSettings ControlsToSettings() const;
    void SettingsToControls(const TCommSettings &settings);

    // Accept and Cancel; Test and its cancel.
    void OkBtnClick();
    void CancelClick();
    void TestComClick();
    void bibCnclTestClick();
    void HelpClick();
    // "Ports...": the window in which the port numbers are pointed at devices.
    void PortsClick();
    // The port list shows the device each number opens.
    void ShowPortDevices();

    // Reads the drive's software version for the communication test; set by
    // the transfer engine. Returns false when the read failed.
    std::function<bool(std::uint8_t address, const volatile bool *cancel)> TestRead;

    // ---- Register routines: the only way to the drive ------------------------------
    bool ReadHoldingRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress, std::uint16_t &Value,
                             TKelModbus_Options Options, const volatile bool *Abort, bool &ErrorWasIgnored);
    bool ReadHoldingRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress, std::uint16_t &Value,
                             TKelModbus_Options Options = {}, const volatile bool *Abort = nullptr);
    bool ReadHoldingRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                              std::span<std::uint16_t> Values, TKelModbus_Options Options,
                              const volatile bool *Abort, bool &ErrorWasIgnored);
    bool ReadHoldingRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                              std::span<std::uint16_t> Values, TKelModbus_Options Options = {},
                              const volatile bool *Abort = nullptr);
    bool WriteMultipleRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                                std::span<const std::uint16_t> Values, TKelModbus_Options Options,
                                const volatile bool *Abort, bool &ErrorWasIgnored);
    bool WriteMultipleRegisters(std::uint8_t DeviceAddress, std::uint16_t FirstRegister,
                                std::span<const std::uint16_t> Values, TKelModbus_Options Options = {},
                                const volatile bool *Abort = nullptr);
    bool WriteSingleRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress, std::uint16_t Value,
                             TKelModbus_Options Options, const volatile bool *Abort, bool &ErrorWasIgnored);
    bool WriteSingleRegister(std::uint8_t DeviceAddress, std::uint16_t RegisterAddress, std::uint16_t Value,
                             TKelModbus_Options Options = {}, const volatile bool *Abort = nullptr);
    TKelModbus_CheckResponseError HandleRequest(std::uint8_t DeviceAddress, std::uint8_t FunctionCode,
                                                const TKelBuffer &Request, int DataLength, TKelBuffer &Data,
                                                TKelModbus_Options Options, const volatile bool *Abort,
                                                bool &ErrorWasIgnored);

    // After a block read or write: whether its requests went out and the
    // drive answered none of them (the register-by-register fallback stops
    // at its first unanswered request then). A drive that answers nothing
    // is taken as lost.
    bool LastBlockUnanswered() const { return m_blockUnanswered; }
    // What a failed request left a register as.
    enum class TRegisterFate {
        Refused,     // the drive answered with an exception, or the request could not be sent: not written
        Unconfirmed, // no answer, or one that was garbled or did not match the request: a write may have been taken
        Unsent,      // not sent: cancelled, or the register-by-register retry of a refused block stopped before it
    };
    // After a block read or write: the registers whose request failed and
    // whose failure was ignored (a refusal of the drive, for example), each
    // with its result, in register order. A block of one register is not
    // sent a second time on its own: its refusal is listed here. After a
    // block write cut short, also the registers of the failed request and
    // those after it. The result of an answer that did not match the
    // request is kmeNone.
    struct TRegisterFailure
    {
        std::uint16_t Register = 0;
        TKelModbus_CheckResponseError Error = kmeNone;
        TRegisterFate Fate = TRegisterFate::Refused;
        bool operator==(const TRegisterFailure &) const = default;
    };
    const std::vector<TRegisterFailure> &LastBlockNotTaken() const { return m_blockNotTaken; }
    // After a block write: whether it stopped before every register had an
    // answer it could go by (a request cancelled, answered with something
    // that did not match it, or failed and not ignored).
    bool LastBlockCutShort() const { return m_blockCutShort; }
    // The result of the last register request (block or single).
    TKelModbus_CheckResponseError LastError() const { return m_lastError; }
    // Whether the last register request put at least one of its attempts on the line.
    bool LastRequestWentOut() const { return m_lastWentOut; }

    // The master's error event: asks the user, or ignores silently.
    void ModbusError(TKelModbus_CheckResponseError Error, const QString &Description, bool AllowIgnore,
                     TKelModbus_ErrorEventAction &Action);
    // The message the error dialog shows for a result.
    static QString ModbusErrorMessage(TKelModbus_CheckResponseError Error, const QString &Description);

    TKelModbus &Modbus() { return m_kemModbus; }
    bool WasOnlineAtShow() const { return m_wasOnlineAtShow; }

    // Controls (the layout's names).
    QTabWidget *CommunicationPage = nullptr;
    QWidget *ctsModb = nullptr;
    QWidget *ctsModbTcp = nullptr;
    QRadioButton *Rs232L = nullptr;
    QRadioButton *Rs485L = nullptr;
    QRadioButton *Rs422L = nullptr;
    QComboBox *ComPort = nullptr;
    QComboBox *BaudR = nullptr;
    QComboBox *StopBits = nullptr;
    QComboBox *Parity = nullptr;
    QComboBox *DataFormat = nullptr;
    QLineEdit *Transmit_Delay = nullptr;
    QLineEdit *Response = nullptr;
    QLineEdit *Address = nullptr;
    QCheckBox *EchoB = nullptr;
    QCheckBox *Usb = nullptr;
    QRadioButton *optModbTcp = nullptr;
    QRadioButton *optModbTcp_Mult = nullptr;
    QComboBox *cboModbTcp_Medm = nullptr;
    QLineEdit *IpAddr = nullptr;
    QLineEdit *FixedPort502 = nullptr;
    QLineEdit *Transmit_Delay_Ip = nullptr;
    QLineEdit *Response_Delay_Ip = nullptr;
    TiLedBar *PBar1 = nullptr;
    QLabel *Perc = nullptr;
    QPushButton *TestCom = nullptr;
    QPushButton *bibCnclTest = nullptr;
    QPushButton *Help = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *PortsButton = nullptr;
    QPushButton *Cancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void BuildLayout();
    void ShowAddress();
    // Accept's first two steps; false when the channel did not open.
    enum class TReopen { InvalidAddress, Opened, Failed };
    TReopen ReopenWithAddress();
    void SetTestControlsEnabled(bool enabled);
    // The test's LED bar and percentage text.
    void ShowTestProgress(int percent);
    QWidget *ActivePage() const;

    class TBlockWatch;

    TKelModbus m_kemModbus;
    std::unique_ptr<TReg> m_regist;
    void NoteResult(const TKelModbus_RequestSettings &request, bool ok, const volatile bool *abort);
    bool m_blockUnanswered = false;
    std::vector<TRegisterFailure> m_blockNotTaken;
    bool m_blockCutShort = false;
    TRegisterFate m_lastFate = TRegisterFate::Refused;
    bool m_watching = false;
    int m_answered = 0;
    int m_unanswered = 0;
    TKelModbus_CheckResponseError m_lastError = kmeNone;
    bool m_lastWentOut = false;
    volatile bool m_blnCancelTest = false;
    bool m_wasOnlineAtShow = false;
    bool m_busyRaised = false;
};

class TPortMap;
// Runs the port window modally; tests replace it to work it without a user.
std::function<void(TPortMap &)> &PortMap_Runner();

// The one set-up window of the program (the first one created).
inline TSerialSetup *SerialSetup = nullptr;

// Whether the program talks to a network of drives (multi-drop link); false
// before the set-up window exists.
inline bool SerialSetup_IsMultiDrop()
{
    return SerialSetup != nullptr && SerialSetup->IsMultiDrop();
}
