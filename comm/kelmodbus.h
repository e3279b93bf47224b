// The Modbus master: frames of every medium (RTU and ASCII on a serial line,
// Modbus TCP with its MBAP header, RTU frames over TCP, the radio link), the
// reply checks, the request engine with its delays, attempts and error event,
// and the function-code operations the program uses.
#pragma once

#include "model/kelshared.h"
#include "platform/kelserialport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

class TKelTcpClient;

enum TKelModbus_Medium : std::uint8_t {
    kmmModbusAscii, // Modbus ASCII on a serial line
    kmmModbusRtu,   // Modbus RTU on a serial line
    kmmModbusTcp,   // Modbus TCP with MBAP header
    kmmRadio,       // function code and data only; no channel is opened for it
    kmmTcpIp        // RTU frames carried over a TCP connection
};

bool KelModbus_IsSerialMedium(TKelModbus_Medium medium);
bool KelModbus_IsTcpMedium(TKelModbus_Medium medium);

enum TKelModbus_Option : std::uint8_t { kmoAllowIgnoreError, kmoAutoIgnoreError, kmoInvertErrorCheck };

// A set of options, member n in bit n.
class TKelModbus_Options
{
public:
    constexpr TKelModbus_Options() = default;
    constexpr TKelModbus_Options(std::initializer_list<TKelModbus_Option> options)
    {
        for (TKelModbus_Option option : options)
            m_bits = std::uint8_t(m_bits | (1u << option));
    }
    constexpr bool Contains(TKelModbus_Option option) const { return m_bits & (1u << option); }
    constexpr void Include(TKelModbus_Option option) { m_bits = std::uint8_t(m_bits | (1u << option)); }
    constexpr void Exclude(TKelModbus_Option option) { m_bits = std::uint8_t(m_bits & ~(1u << option)); }
    constexpr TKelModbus_Options operator+(TKelModbus_Options other) const
    {
        TKelModbus_Options joined;
        joined.m_bits = std::uint8_t(m_bits | other.m_bits);
        return joined;
    }
    constexpr std::uint8_t Bits() const { return m_bits; }
    constexpr bool operator==(const TKelModbus_Options &) const = default;

private:
    std::uint8_t m_bits = 0;
};

// Result of a request: 0 success, 1 to 17, 25 and 26 fatal faults, 18 to 24 transient faults.
enum TKelModbus_CheckResponseError : std::uint8_t {
    kmeNone,
    kmeAscii_Lrc_Fatal,
    kmeData_Fatal,
    kmeDecodeAsciiAdu_Fatal,
    kmeEncodeAsciiAdu_Fatal,
    kmeExceptionCode_Fatal,
    kmeFunctionCode_Fatal,
    kmeIllegalDataAddress_Fatal,
    kmeIllegalDataValue_Fatal,
    kmeIllegalFunction_Fatal,
    kmeMedium_Fatal,
    kmeRtu_Crc_Fatal,
    kmeRtu_SlaveAddress_Fatal,
    kmeSendRequest_Fatal,
    kmeSlaveDeviceFailure_Fatal,
    kmeTcp_Length_Fatal,
    kmeTcp_ProtocolIdentifier_Fatal,
    kmeTcp_UnitIdentifier_Fatal,
    kmeGatewayPathUnavailable_Transient,
    kmeGatewayTargetDeviceFailedToRespond_Transient,
    kmeMemoryParityError_Transient,
    kmeNegativeAcknowledge_Transient,
    kmeReceiveResponse_Transient,
    kmeSlaveDeviceBusy_Transient,
    kmeTcp_TransactionIdentifier_Transient,
    // The line gave the request back (a two-wire line whose echo is not
    // suppressed): no answer of the drive can be told from it. Fatal.
    kmeLineEcho_Fatal,
    // The echo that the settings expect ahead of every answer is not there,
    // but the drive's answer is: the line does not echo. Fatal.
    kmeLineNoEcho_Fatal,
};
constexpr int KelModbus_CheckResponseErrorCount = 27;

// The fixed English text of each result, indexed by the result.
extern const char *const KelModbus_CheckResponseErrorText[KelModbus_CheckResponseErrorCount];
QString KelModbus_ErrorText(TKelModbus_CheckResponseError error);
bool KelModbus_IsFatal(TKelModbus_CheckResponseError error);
// A reply came and failed its checks (check field, address, function code,
// data, text form): garbled on the way, or not the answer to the request.
bool KelModbus_IsFailedCheck(TKelModbus_CheckResponseError error);
bool KelModbus_IsTransient(TKelModbus_CheckResponseError error);
// The line echoes and the settings do not expect it, or the other way round:
// every request fails the same way until the echo setting is changed.
bool KelModbus_IsEchoSettingWrong(TKelModbus_CheckResponseError error);

enum TKelModbus_SerialInterface : std::uint8_t { msiRs232, msiRs422, msiRs485 };
enum TKelModbus_SerialParity : std::uint8_t { mspNone, mspEven, mspMark, mspOdd, mspSpace };
enum TKelModbus_SerialStopBits : std::uint8_t { msbOne, msbOneAndOneHalf, msbTwo };

struct TKelModbus_Delay
{
    std::uint16_t BetweenCommands = 50; // ms before every send
    std::uint16_t TransientError = 100; // ms after every failed attempt
    void SetBetweenCommandsText(const QString &text);
};

struct TKelModbus_Timeout
{
    std::uint16_t Connect = 5000; // ms, TCP connect
    std::uint16_t Response = 100; // ms, reply of every attempt
    void SetResponseText(const QString &text);
};

struct TKelModbus_Settings
{
    bool Debugging = false;
    TKelModbus_Delay Delay;
    std::uint8_t MaxAttempts = 5; // 0 = unlimited
    TKelModbus_Medium Medium = kmmModbusRtu;
    TKelModbus_Options Options;
    std::uint32_t SerialBaud = 9600;
    bool SerialEcho = false;
    TKelModbus_SerialInterface SerialInterface = msiRs232;
    TKelModbus_SerialParity SerialParity = mspNone;
    std::uint8_t SerialPort = 1;
    TKelModbus_SerialStopBits SerialStopBits = msbOne;
    QString TcpHost = QStringLiteral("127.0.0.1");
    std::uint16_t TcpPort = 502;
    TKelModbus_Timeout Timeout;

    void Clear();
    std::uint32_t GetSerialBaud() const { return SerialBaud; }
    std::uint8_t GetSerialPort() const { return SerialPort; }
    std::uint16_t GetTcpPort() const { return TcpPort; }
    bool GetSerialEcho() const;      // echo on and a serial medium
    bool GetSerialInterface() const; // RS-485 mode
    TKelSerialParity GetSerialParity() const;
    TKelSerialStopBits GetSerialStopBits() const;
    QString GetTcpHost() const;

    void SetSerialBaudText(const QString &text);
    void SetTcpPortText(const QString &text);
    void SetSerialParityText(const QString &text);
    void SetSerialStopBitsText(const QString &text);
};

struct TKelModbus_RequestSettings
{
    bool Debugging = false;
    const volatile bool *Cancel = nullptr; // the caller's abort flag
    bool ErrorWasIgnored = false;          // out
    std::uint8_t FunctionCode = 0;         // 1 to 127 replaces the request's
    std::uint8_t MaxAttempts = 0;          // above 0 replaces the settings'
    TKelModbus_Options Options;            // joined with the settings'
    TKelModbus_CheckResponseError ResponseError = kmeNone; // out: last attempt
    // A reply that fails its checks is tried again within the attempts, as a
    // transient fault is, before the error event is asked.
    bool RetryFailedChecks = false;
    int AttemptsSent = 0; // out: attempts whose frame went out

    void Clear() { *this = TKelModbus_RequestSettings(); }
};
using PKelModbus_RequestSettings = TKelModbus_RequestSettings *;

enum TKelModbus_ErrorEventAction : std::uint8_t { meaAbort, meaIgnore, meaRetry };

using TKelModbus_ErrorEvent = std::function<void(TKelModbus_CheckResponseError error, const QString &description,
                                                 bool allowIgnore, TKelModbus_ErrorEventAction &action)>;
using TKelModbus_ReceiveEvent = std::function<void(const TKelBuffer &response)>;
using TKelModbus_SendEvent = std::function<void(const TKelBuffer &request)>;

// ---- Frame layer --------------------------------------------------------------
// What the frames of one request depend on.
struct TKelModbus_FrameContext
{
    TKelModbus_Medium Medium = kmmModbusRtu;
    TKelModbus_Options Options; // settings' and request's joined
    bool SerialEcho = false;    // echo in force (serial media only)
    std::uint16_t TransactionIdentifier = 0;
};

TKelBuffer KelModbus_EncodeAdu(const TKelModbus_FrameContext &context, std::uint8_t deviceAddress,
                               std::uint8_t functionCode, const TKelBuffer &request);
bool KelModbus_EncodeAsciiAdu(const TKelBuffer &frame, TKelBuffer &text);
bool KelModbus_DecodeAsciiAdu(const TKelBuffer &text, TKelBuffer &frame);
int KelModbus_GetExpectedResponseLength(const TKelModbus_FrameContext &context, int requestLength, int dataLength);
// Whether a TCP reply received so far is whole: the expected length has
// arrived, or the shorter frame of an exception reply (by its MBAP length on
// Modbus TCP, by its function code on RTU over TCP).
bool KelModbus_IsTcpReplyComplete(const TKelModbus_FrameContext &context, const TKelBuffer &reply,
                                  int expectedLength);
// Assembles one reply from the segments a TCP connection delivers. It is
// whole once the expected length has arrived, or the shorter frame of an
// exception reply; bytes beyond the expected length are cut off in front (the
// newest reply is kept), and the connection must then start anew.
class TKelModbus_TcpReply
{
public:
    TKelModbus_TcpReply(const TKelModbus_FrameContext &context, int expectedLength)
        : m_context(context), m_expected(expectedLength)
    {
    }
    // Adds what arrived; true once the reply is whole.
    bool Add(const TKelBuffer &segment);
    bool IsWhole() const { return m_whole; }
    bool HadSurplus() const { return m_received.size() > m_expected; }
    // The reply to check: what arrived, only its last expected bytes when more came.
    TKelBuffer Reply() const { return HadSurplus() ? m_received.right(m_expected) : m_received; }

private:
    TKelModbus_FrameContext m_context;
    int m_expected;
    TKelBuffer m_received;
    bool m_whole = false;
};
// Assembles one reply from the bytes a serial line delivers. It is whole once
// the expected length (with the echo of the request, when the line echoes)
// has arrived; the reply is what arrived, at most SerialReadLimit bytes (one
// read of the port), without the echo: the first requestLength bytes.
class TKelModbus_SerialReply
{
public:
    static constexpr int SerialReadLimit = 1027;

    TKelModbus_SerialReply(const TKelModbus_FrameContext &context, int requestLength, int expectedLength)
        : m_echo(context.SerialEcho && KelModbus_IsSerialMedium(context.Medium)), m_requestLength(requestLength),
          m_expected(expectedLength)
    {
    }
    // Adds what was read (beyond the read limit nothing is kept); true once
    // the reply is whole.
    bool Add(const TKelBuffer &bytes);
    bool IsWhole() const { return m_received.size() >= m_expected; }
    bool IsEmpty() const { return m_received.isEmpty(); }
    TKelBuffer Reply() const;
    // What arrived, the echo included.
    const TKelBuffer &Received() const { return m_received; }

private:
    bool m_echo;
    int m_requestLength;
    int m_expected;
    TKelBuffer m_received;
};
// The register words of a read reply's data: its byte count must be twice the
// number of words and the data exactly that long; the words are set only then.
bool KelModbus_DecodeRegisterData(const TKelBuffer &data, std::span<std::uint16_t> values);
// Whether a reply is the serial line's echo of the request (a two-wire line
// that gives back what is sent): it repeats the frame as sent byte for byte,
// or, when it fails its checks as an answer, it is as long as an answer would
// be and all of it repeats the start of the frame. Not for the functions whose
// answer is the request itself (05, 06, 08, 16 hex).
bool KelModbus_IsLineEcho(const TKelModbus_FrameContext &context, const TKelBuffer &sent, int dataLength,
                          const TKelBuffer &reply, bool passedChecks);
// On a line that the settings say echoes: whether what arrived (the echo
// and the reply, as received) begins with the request as sent. When it does
// not, and all of it passes the checks of the check field, the address and
// the function code as an answer (a normal one or an exception), the line
// does not echo: kmeLineNoEcho_Fatal. When it does not otherwise, the reply
// failed its checks (the medium's check-field result). kmeNone when the
// echo is there or not expected, or nothing beyond a part of it came.
TKelModbus_CheckResponseError KelModbus_CheckEcho(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                                  int dataLength, const TKelBuffer &received);
// The checks of one received reply (after echo removal) against the frame as
// sent; data receives the dataLength reply-data bytes when the result is kmeNone.
// A reply that is the line's echo of the request gives kmeLineEcho_Fatal, or,
// when the echo is expected and was removed, the medium's check-field result.
TKelModbus_CheckResponseError KelModbus_CheckResponse(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                                      int dataLength, const TKelBuffer &reply, TKelBuffer &data);

// ---- Line recovery ------------------------------------------------------------
// RTU frames carry nothing that ties a reply to its request. After an attempt
// that timed out, or whose reply failed its checks, the slave may still be
// sending (the rest of a garbled reply, or a late answer), and whatever comes
// would be taken as the answer to the next request. Before that goes out the
// master waits until the line has been quiet for this long (bounded by the
// response time-out) and drops what came: a few character times at the
// line's speed, and at least the time in which USB serial adapters pass
// received bytes on.
int KelModbus_QuietIntervalMs(const TKelModbus_Settings &settings);
// One character's time on the serial line in ms (start, data, parity and stop bits).
double KelModbus_CharacterMs(const TKelModbus_Settings &settings);
// Serial replies: the wait for a reply to begin is the response time-out,
// counted from when the request (of this many bytes, as sent) can have left
// the line at its baud rate; a reply that has begun is collected at the
// line's pace, and ends early only after a gap between two of its bytes
// longer than the response time-out (at least three character times). The
// whole reply (of this many bytes) has the response time-out and its own
// time on the line, with a margin for the adapter's latency; one still
// coming after that is no answer in time. On a line that echoes, the echo
// is the request leaving the line, and the reply must begin within the
// response time-out (and the margin) after it.
int KelModbus_ReplyBeginMs(const TKelModbus_Settings &settings, int requestLength);
int KelModbus_ReplyGapMs(const TKelModbus_Settings &settings);
int KelModbus_ReplyWholeMs(const TKelModbus_Settings &settings, int replyLength);
int KelModbus_ReplyAfterEchoMs(const TKelModbus_Settings &settings);
// Whether an attempt with this result may leave bytes on the way: a time-out,
// or a reply that failed its checks (not a proper exception reply).
bool KelModbus_LeavesLineUnsettled(TKelModbus_CheckResponseError result);
// Late answers. A reply that comes after its request's attempt timed out
// may still arrive while a later request waits. For this long after an
// unanswered attempt was sent, a reply that would pass as its answer is not
// taken on its own word: on RTU (no transaction number) the request is asked
// again until one answer has come more often than the owed answers that
// could be it; on Modbus TCP the answers of other transactions are dropped,
// and a peer that has been seen to answer late (a gateway that queues its
// requests) is given until then to answer before the next request goes out
// behind them, as long as answers are owed. At least 8 s: what a converter's
// queue may hold back.
int KelModbus_LateAnswerWindowMs(const TKelModbus_Settings &settings);
// Whether the data of an answer that passed the checks fit the request as
// sent (RTU or ASCII frame): a read's answer carries two bytes for each
// register asked, a write's names the first register and the count, the
// answer of 05, 06, 08 and 16 hex repeats the request. Only a request that
// an answer fits can have had it.
bool KelModbus_AnswerFitsRequest(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                 const TKelBuffer &data);
// Modbus TCP: cuts the whole frames of other transactions than the current
// one off the front of what arrived and returns their identifiers. It stops
// at a frame of the current transaction, at a frame not yet whole, and at
// bytes that are no frame (protocol identifier not 0, or a length no frame has).
QList<std::uint16_t> KelModbus_DropOtherTcpTransactions(TKelBuffer &received, std::uint16_t transaction);
// Whether the front of what arrived is the beginning of a Modbus TCP frame
// (a header that could be one, or fewer than its six bytes).
bool KelModbus_StartsTcpFrame(const TKelBuffer &received);

// Whether the medium needs that wait: RTU and ASCII on a serial line, and RTU
// frames over TCP, which is how a transparent gateway carries a serial line.
// Modbus TCP matches each reply to its request by the transaction identifier.
bool KelModbus_SettlesLineAfterFailures(TKelModbus_Medium medium);

// ---- The master ---------------------------------------------------------------
class TKelModbus
{
public:
    TKelModbus();
    ~TKelModbus();
    TKelModbus(const TKelModbus &) = delete;
    TKelModbus &operator=(const TKelModbus &) = delete;

    bool Open(const TKelModbus_Settings &settings);
    bool Close();
    TKelModbus_CheckResponseError HandleRequest(std::uint8_t deviceAddress, std::uint8_t functionCode,
                                                const TKelBuffer &request, int dataLength, TKelBuffer &data,
                                                PKelModbus_RequestSettings requestSettings);

    // Function-code operations: true when the request succeeded and its reply passed.
    bool ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                              std::span<std::uint16_t> values, PKelModbus_RequestSettings requestSettings = nullptr);
    bool ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t &value,
                             PKelModbus_RequestSettings requestSettings = nullptr);
    bool WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                std::span<const std::uint16_t> values,
                                PKelModbus_RequestSettings requestSettings = nullptr);
    bool WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                PKelModbus_RequestSettings requestSettings = nullptr);
    bool WriteSingleCoil(std::uint8_t deviceAddress, std::uint16_t coilAddress, bool value,
                         PKelModbus_RequestSettings requestSettings = nullptr);
    bool WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                             PKelModbus_RequestSettings requestSettings = nullptr);
    bool MaskWriteRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t andMask,
                           std::uint16_t orMask, PKelModbus_RequestSettings requestSettings = nullptr);
    bool Diagnostics_ReturnQueryData(std::uint8_t deviceAddress, std::uint16_t data,
                                     PKelModbus_RequestSettings requestSettings = nullptr);

    // Frame layer on the master's medium, options, echo and transaction identifier.
    TKelBuffer EncodeAdu(std::uint8_t deviceAddress, std::uint8_t functionCode, const TKelBuffer &request,
                         PKelModbus_RequestSettings requestSettings) const;
    static bool EncodeAsciiAdu(const TKelBuffer &frame, TKelBuffer &text);
    static bool DecodeAsciiAdu(const TKelBuffer &text, TKelBuffer &frame);
    int GetExpectedResponseLength(int requestLength, int dataLength) const;
    static std::uint16_t GetTcpLength(int dataLength) { return std::uint16_t(dataLength + 2); }
    TKelModbus_CheckResponseError ReceiveAndCheckResponse(const TKelBuffer &sent, int dataLength,
                                                          PKelModbus_RequestSettings requestSettings,
                                                          TKelBuffer &data);

    bool IsActive() const;
    bool IsOpen() const { return m_blnOpen; }
    // Why the last Open of a serial medium failed (Kind None after a success).
    const TKelSerialOpenError &SerialOpenError() const { return m_serialOpenError; }
    bool IsClosePending() const { return m_blnClosePending; }
    int ActiveRequests() const { return m_intBusy.load(); }
    const TKelModbus_Settings &Settings() const { return m_kmsSettings; }
    // Takes settings for the frame layer alone; refused while a channel is open.
    bool SetSettings(const TKelModbus_Settings &settings);
    std::uint16_t TransactionIdentifier() const { return m_wrdTransactionIdentifier; }
    void SetTransactionIdentifier(std::uint16_t value) { m_wrdTransactionIdentifier = value; }

    TKelModbus_ErrorEvent m_evtError;
    TKelModbus_ReceiveEvent m_evtReceive;
    TKelModbus_SendEvent m_evtSend;

private:
    bool SendRequest(const TKelBuffer &frame, PKelModbus_RequestSettings requestSettings, bool &cancelled);
    // RTU: a request that went unanswered (timed out, or its reply failed
    // its checks); a reply that would pass as its late answer is confirmed
    // before it is taken.
    void NoteUnanswered(const TKelBuffer &frame, int dataLength, qint64 sentAt);
    TKelModbus_CheckResponseError ConfirmIfLate(const TKelBuffer &frame, int dataLength,
                                                PKelModbus_RequestSettings requestSettings, TKelBuffer &data,
                                                TKelModbus_CheckResponseError result);
    // An answer that came while a request waited: its result, reply data,
    // the reply as received, and when the asking it came to was sent.
    struct TLateCandidate
    {
        TKelModbus_CheckResponseError Result = kmeNone;
        TKelBuffer Data;
        TKelBuffer Reply;
        qint64 SentAt = 0;
    };
    // The earlier unanswered requests (other than this one) whose late
    // answer the answer could be, oldest first, by their place in m_unanswered.
    std::vector<std::size_t> OwedAnswersItCouldBe(const TKelBuffer &frame, const TLateCandidate &answer) const;
    // Modbus TCP: before a send, reads the answers that came late and waits
    // for those still due from a peer that answers late. Ready: send;
    // Answered: this request's own answer (to an earlier attempt) has come;
    // Broken: the stream holds bytes that are no answer, or ended.
    enum class TTcpDrain { Ready, Answered, Broken, Cancelled };
    TTcpDrain AwaitTcpAnswers(PKelModbus_RequestSettings requestSettings);
    void TakeTcpInput();
    void NoteTcpAnswer(std::uint16_t transaction, bool late);
    void ResetTcpStream();
    // Waits until the line has been quiet, dropping what comes, when an
    // earlier attempt left it unsettled.
    void SettleLine(PKelModbus_RequestSettings requestSettings);
    // Drops what comes until the moment given (on the master's clock) and
    // then until the line has been quiet for quietMs; never longer than
    // boundMs in all. The line counts as settled after.
    void DrainLine(qint64 until, int quietMs, int boundMs, PKelModbus_RequestSettings requestSettings);
    void DropInput();
    bool InputArrives(int ms);
    // Waits for the echo (on a line that echoes) and the reply on the serial port.
    TKelSerialReplyEnd WaitForSerialReply(int requestLength, int expectedLength);
    bool ReceiveResponse(int requestLength, int expectedLength, TKelBuffer &reply);
    bool IsRequestDone(TKelModbus_CheckResponseError result, int &attempt,
                       PKelModbus_RequestSettings requestSettings);
    bool IsRetryableSendFailure(TKelModbus_CheckResponseError result) const;
    bool AskErrorAction(TKelModbus_CheckResponseError result, int &attempt,
                        PKelModbus_RequestSettings requestSettings);
    TKelModbus_ErrorEventAction DoError(TKelModbus_CheckResponseError result,
                                        PKelModbus_RequestSettings requestSettings);
    void DoSend(const TKelBuffer &request);
    void DoReceive(const TKelBuffer &response);
    bool HasOption(TKelModbus_Option option, PKelModbus_RequestSettings requestSettings) const;
    int GetMaxAttempts(PKelModbus_RequestSettings requestSettings) const;
    bool IsDebugging(PKelModbus_RequestSettings requestSettings) const;
    bool IsCancelled(PKelModbus_RequestSettings requestSettings) const;
    TKelModbus_FrameContext FrameContext(PKelModbus_RequestSettings requestSettings) const;
    // Runs a request whose reply data must equal the request data.
    bool EchoRequest(std::uint8_t deviceAddress, std::uint8_t functionCode, const TKelBuffer &request,
                     PKelModbus_RequestSettings requestSettings);

    bool m_blnClosePending = false;
    bool m_blnOpen = false;
    bool m_blnLineUnsettled = false; // a failed attempt may have left bytes on the way
    // RTU requests whose attempt went unanswered, until their window ends.
    struct TUnanswered
    {
        TKelBuffer Frame;
        int DataLength = 0;
        qint64 Until = 0;
    };
    std::vector<TUnanswered> m_unanswered;
    TKelBuffer m_lastReply; // the last reply as received
    TKelBuffer m_serialReceived; // serial: the bytes of the last reply's wait, echo and all
    // Modbus TCP transactions sent and not answered yet, and whether the
    // peer has been seen answering after a time-out.
    struct TOutstanding
    {
        std::uint16_t Transaction = 0;
        int Count = 0;
        qint64 Until = 0;
    };
    std::vector<TOutstanding> m_tcpOutstanding;
    bool m_tcpAnswersLate = false;
    TKelBuffer m_tcpPending; // received and not used yet
    QElapsedTimer m_clock;
    qint64 m_sentAt = 0;
    TKelModbus_Settings m_kmsSettings;
    std::atomic<int> m_intBusy{0};
    std::unique_ptr<TKelTcpClient> m_itcTcp;
    std::unique_ptr<TKelSerialPort> m_nrcSerial;
    TKelSerialOpenError m_serialOpenError;
    std::uint16_t m_wrdTransactionIdentifier = 0;
};
