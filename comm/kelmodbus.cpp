// Request engine of the Modbus master: channel open and close (deferred while
// requests run), the attempts of one request with their delays, the error
// event, and the function-code operations.
#include "comm/kelmodbus.h"

#include "platform/kelserialport.h"
#include "platform/keltcpclient.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

bool textToInteger(const QString &text, qint64 minimum, qint64 maximum, qint64 &value)
{
    bool ok = false;
    const qint64 parsed = text.trimmed().toLongLong(&ok);
    if (!ok || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

template<typename T>
void setFromText(const QString &text, T &field)
{
    qint64 value = 0;
    if (textToInteger(text, 0, qint64(std::numeric_limits<T>::max()), value))
        field = T(value);
}

// The first of the words found in the text (ignoring case) selects its value.
template<typename T, std::size_t N>
void setFromWords(const QString &text, const std::pair<const char *, T> (&words)[N], T &field)
{
    for (const auto &[word, value] : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) {
            field = value;
            return;
        }
    }
}

} // namespace

// ---- Settings -----------------------------------------------------------------

void TKelModbus_Delay::SetBetweenCommandsText(const QString &text)
{
    setFromText(text, BetweenCommands);
}

void TKelModbus_Timeout::SetResponseText(const QString &text)
{
    setFromText(text, Response);
}

void TKelModbus_Settings::Clear()
{
    *this = TKelModbus_Settings();
}

bool TKelModbus_Settings::GetSerialEcho() const
{
    return SerialEcho && KelModbus_IsSerialMedium(Medium);
}

bool TKelModbus_Settings::GetSerialInterface() const
{
    return SerialInterface == msiRs485;
}

TKelSerialParity TKelModbus_Settings::GetSerialParity() const
{
    switch (SerialParity) {
    case mspEven:
        return TKelSerialParity::Even;
    case mspMark:
        return TKelSerialParity::Mark;
    case mspOdd:
        return TKelSerialParity::Odd;
    case mspSpace:
        return TKelSerialParity::Space;
    case mspNone:
        break;
    }
    return TKelSerialParity::None;
}

TKelSerialStopBits TKelModbus_Settings::GetSerialStopBits() const
{
    switch (SerialStopBits) {
    case msbOneAndOneHalf:
        return TKelSerialStopBits::OneAndOneHalf;
    case msbTwo:
        return TKelSerialStopBits::Two;
    case msbOne:
        break;
    }
    return TKelSerialStopBits::One;
}

QString TKelModbus_Settings::GetTcpHost() const
{
    return TcpHost.trimmed();
}

void TKelModbus_Settings::SetSerialBaudText(const QString &text)
{
    setFromText(text, SerialBaud);
}

void TKelModbus_Settings::SetTcpPortText(const QString &text)
{
    setFromText(text, TcpPort);
}

void TKelModbus_Settings::SetSerialParityText(const QString &text)
{
    static const std::pair<const char *, TKelModbus_SerialParity> words[] = {
        {"even", mspEven}, {"mark", mspMark}, {"no", mspNone}, {"odd", mspOdd}, {"space", mspSpace}};
    setFromWords(text, words, SerialParity);
}

void TKelModbus_Settings::SetSerialStopBitsText(const QString &text)
{
    static const std::pair<const char *, TKelModbus_SerialStopBits> words[] = {
        {"1.5", msbOneAndOneHalf}, {"1", msbOne}, {"2", msbTwo}};
    setFromWords(text, words, SerialStopBits);
}

// ---- Line recovery ------------------------------------------------------------

double KelModbus_CharacterMs(const TKelModbus_Settings &settings)
{
    double stopBits = 1;
    if (settings.SerialStopBits == msbOneAndOneHalf)
        stopBits = 1.5;
    else if (settings.SerialStopBits == msbTwo)
        stopBits = 2;
    // Start bit, data bits, parity bit and stop bits of one character.
    const double bits = 1 + (settings.Medium == kmmModbusAscii ? 7 : 8) + (settings.SerialParity == mspNone ? 0 : 1)
                        + stopBits;
    const double baud = settings.SerialBaud > 0 ? settings.SerialBaud : 9600;
    return bits * 1000 / baud;
}

int KelModbus_QuietIntervalMs(const TKelModbus_Settings &settings)
{
    constexpr double QuietCharacters = 4;
    constexpr int AdapterLatencyMs = 20;
    const int characters = int(std::ceil(QuietCharacters * KelModbus_CharacterMs(settings)));
    return std::min<int>(std::max(characters, AdapterLatencyMs), settings.Timeout.Response);
}

int KelModbus_ReplyBeginMs(const TKelModbus_Settings &settings, int requestLength)
{
    return int(std::ceil(requestLength * KelModbus_CharacterMs(settings))) + settings.Timeout.Response;
}

int KelModbus_ReplyGapMs(const TKelModbus_Settings &settings)
{
    constexpr double GapCharacters = 3;
    return std::max<int>(settings.Timeout.Response, int(std::ceil(GapCharacters * KelModbus_CharacterMs(settings))));
}

namespace {

// What a reply's time may run over: a few characters, and at least the time
// in which USB serial adapters pass received bytes on.
int replyMarginMs(const TKelModbus_Settings &settings)
{
    constexpr double MarginCharacters = 4;
    constexpr int AdapterLatencyMs = 20;
    return std::max(int(std::ceil(MarginCharacters * KelModbus_CharacterMs(settings))), AdapterLatencyMs);
}

} // namespace

int KelModbus_ReplyWholeMs(const TKelModbus_Settings &settings, int replyLength)
{
    return settings.Timeout.Response + int(std::ceil(replyLength * KelModbus_CharacterMs(settings)))
           + replyMarginMs(settings);
}

int KelModbus_ReplyAfterEchoMs(const TKelModbus_Settings &settings)
{
    return settings.Timeout.Response + replyMarginMs(settings);
}

int KelModbus_LateAnswerWindowMs(const TKelModbus_Settings &settings)
{
    // What a converter's queue may hold back: several requests of a
    // transfer, each waiting its turn on a slow line.
    constexpr int WindowMs = 8000;
    constexpr int ResponseTimeouts = 20;
    return std::max(WindowMs, ResponseTimeouts * settings.Timeout.Response);
}

namespace {

// A reply that passed the frame checks: an answer, or the drive's exception.
bool isAnswer(TKelModbus_CheckResponseError result)
{
    switch (result) {
    case kmeNone:
    case kmeIllegalDataAddress_Fatal:
    case kmeIllegalDataValue_Fatal:
    case kmeIllegalFunction_Fatal:
    case kmeSlaveDeviceFailure_Fatal:
    case kmeGatewayPathUnavailable_Transient:
    case kmeGatewayTargetDeviceFailedToRespond_Transient:
    case kmeMemoryParityError_Transient:
    case kmeNegativeAcknowledge_Transient:
    case kmeSlaveDeviceBusy_Transient:
        return true;
    default:
        return false;
    }
}

} // namespace

bool KelModbus_LeavesLineUnsettled(TKelModbus_CheckResponseError result)
{
    switch (result) {
    case kmeReceiveResponse_Transient:
    case kmeAscii_Lrc_Fatal:
    case kmeData_Fatal:
    case kmeDecodeAsciiAdu_Fatal:
    case kmeExceptionCode_Fatal:
    case kmeFunctionCode_Fatal:
    case kmeRtu_Crc_Fatal:
    case kmeRtu_SlaveAddress_Fatal:
    case kmeLineEcho_Fatal: // the answer follows the echo
        return true;
    default:
        return false;
    }
}

bool KelModbus_AnswerFitsRequest(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                 const TKelBuffer &data)
{
    TKelBuffer frame = sent;
    if (context.Medium == kmmModbusAscii && !KelModbus_DecodeAsciiAdu(sent, frame))
        return false;
    // Address and function code in front, the check field behind.
    const int checkField = context.Medium == kmmModbusAscii ? 1 : 2;
    if (frame.size() < 2 + checkField)
        return false;
    const TKelBuffer request = frame.mid(2, frame.size() - 2 - checkField);
    switch (std::uint8_t(frame.at(1))) {
    case 0x03: {
        int position = 3;
        std::uint16_t count = 0;
        return KelShared_ReadWord(request, position, count) && !data.isEmpty()
               && std::uint8_t(data.at(0)) == 2 * count;
    }
    case 0x10:
        return data == request.left(4);
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x16:
        return data == request;
    default:
        return true;
    }
}

bool KelModbus_SettlesLineAfterFailures(TKelModbus_Medium medium)
{
    return KelModbus_IsSerialMedium(medium) || medium == kmmTcpIp;
}

// ---- Master -------------------------------------------------------------------

TKelModbus::TKelModbus()
{
    m_clock.start();
}

TKelModbus::~TKelModbus()
{
    m_intBusy = 0;
    Close();
}

bool TKelModbus::SetSettings(const TKelModbus_Settings &settings)
{
    if (m_blnOpen)
        return false;
    m_kmsSettings = settings;
    return true;
}

bool TKelModbus::Open(const TKelModbus_Settings &settings)
{
    // A request in progress keeps using the channel it started on: replacing
    // it underneath would pull the port away from a running wait.
    if (m_intBusy > 0)
        return false;
    if (!Close())
        return false;
    m_kmsSettings = settings;
    m_blnLineUnsettled = false; // a new channel starts with nothing on the way
    m_unanswered.clear();
    ResetTcpStream();
    m_tcpAnswersLate = false;
    m_serialOpenError = TKelSerialOpenError{};
    QString reason;
    if (KelModbus_IsSerialMedium(settings.Medium)) {
        TKelSerialPortSettings line;
        line.Baud = settings.GetSerialBaud();
        line.InputBufferSize = 128;
        line.OutputBufferSize = 128;
        line.Parity = settings.GetSerialParity();
        line.Rs485 = settings.GetSerialInterface();
        line.StopBits = settings.GetSerialStopBits();
        line.DataBits = settings.Medium == kmmModbusAscii ? 7 : 8;
        auto port = std::make_unique<TKelSerialPort>();
        if (port->Open(settings.GetSerialPort(), line, &reason)) {
            port->PurgeInput();
            port->PurgeOutput();
            m_nrcSerial = std::move(port);
            m_blnOpen = true;
        } else {
            m_serialOpenError = port->OpenError();
        }
    } else if (KelModbus_IsTcpMedium(settings.Medium)) {
        auto client = std::make_unique<TKelTcpClient>();
        client->SetConnectTimeout(settings.Timeout.Connect);
        client->SetHost(settings.GetTcpHost());
        client->SetPort(settings.GetTcpPort());
        if (client->Connect(&reason)) {
            m_itcTcp = std::move(client);
            m_blnOpen = true;
        }
    }
    if (!m_blnOpen && !reason.isEmpty() && settings.Debugging)
        KelShared_DebugText(QStringLiteral("+++ Open: ") + reason);
    return m_blnOpen;
}

bool TKelModbus::Close()
{
    if (!m_blnOpen)
        return true;
    m_blnClosePending = false;
    if (m_intBusy > 0) {
        m_blnClosePending = true;
        return true;
    }
    m_blnOpen = false;
    m_intBusy = 0;
    m_unanswered.clear();
    ResetTcpStream();
    if (m_nrcSerial) {
        m_nrcSerial->PurgeOutput();
        m_nrcSerial->PurgeInput();
        m_nrcSerial->Close();
        m_nrcSerial.reset();
    }
    if (m_itcTcp) {
        m_itcTcp->Disconnect();
        m_itcTcp.reset();
    }
    return true;
}

bool TKelModbus::IsActive() const
{
    // A TCP connection closed after a failed exchange is made anew by the
    // next request; the channel is lost only when that could not be done
    // (an open connection always follows a connect that succeeded).
    return (m_nrcSerial && m_nrcSerial->IsActive()) || (m_itcTcp && !m_itcTcp->ConnectFailed());
}

bool TKelModbus::HasOption(TKelModbus_Option option, PKelModbus_RequestSettings requestSettings) const
{
    return m_kmsSettings.Options.Contains(option) || (requestSettings && requestSettings->Options.Contains(option));
}

int TKelModbus::GetMaxAttempts(PKelModbus_RequestSettings requestSettings) const
{
    if (requestSettings && requestSettings->MaxAttempts > 0)
        return requestSettings->MaxAttempts;
    return m_kmsSettings.MaxAttempts;
}

bool TKelModbus::IsDebugging(PKelModbus_RequestSettings requestSettings) const
{
    return m_kmsSettings.Debugging || (requestSettings && requestSettings->Debugging);
}

bool TKelModbus::IsCancelled(PKelModbus_RequestSettings requestSettings) const
{
    return requestSettings && requestSettings->Cancel && *requestSettings->Cancel;
}

TKelModbus_FrameContext TKelModbus::FrameContext(PKelModbus_RequestSettings requestSettings) const
{
    TKelModbus_FrameContext context;
    context.Medium = m_kmsSettings.Medium;
    context.Options = m_kmsSettings.Options;
    if (requestSettings)
        context.Options = context.Options + requestSettings->Options;
    context.SerialEcho = m_kmsSettings.GetSerialEcho();
    context.TransactionIdentifier = m_wrdTransactionIdentifier;
    return context;
}

TKelBuffer TKelModbus::EncodeAdu(std::uint8_t deviceAddress, std::uint8_t functionCode, const TKelBuffer &request,
                                 PKelModbus_RequestSettings requestSettings) const
{
    return KelModbus_EncodeAdu(FrameContext(requestSettings), deviceAddress, functionCode, request);
}

bool TKelModbus::EncodeAsciiAdu(const TKelBuffer &frame, TKelBuffer &text)
{
    return KelModbus_EncodeAsciiAdu(frame, text);
}

bool TKelModbus::DecodeAsciiAdu(const TKelBuffer &text, TKelBuffer &frame)
{
    return KelModbus_DecodeAsciiAdu(text, frame);
}

int TKelModbus::GetExpectedResponseLength(int requestLength, int dataLength) const
{
    return KelModbus_GetExpectedResponseLength(FrameContext(nullptr), requestLength, dataLength);
}

TKelModbus_CheckResponseError TKelModbus::ReceiveAndCheckResponse(const TKelBuffer &sent, int dataLength,
                                                                  PKelModbus_RequestSettings requestSettings,
                                                                  TKelBuffer &data)
{
    data.clear();
    const TKelModbus_FrameContext context = FrameContext(requestSettings);
    TKelBuffer reply;
    const bool received = ReceiveResponse(
        int(sent.size()), KelModbus_GetExpectedResponseLength(context, int(sent.size()), dataLength), reply);
    m_lastReply = reply;
    // On a line that echoes, the reply is taken only behind the echo.
    if (const TKelModbus_CheckResponseError echo = KelModbus_CheckEcho(context, sent, dataLength, m_serialReceived);
        echo != kmeNone)
        return echo;
    if (!received)
        return kmeReceiveResponse_Transient;
    const TKelModbus_CheckResponseError result = KelModbus_CheckResponse(context, sent, dataLength, reply, data);
    // The front of another transaction's frame (a whole one is dropped as it
    // comes, but one that had come only as far as our answer's length ends
    // the wait), or bytes that are no frame: the rest, and our answer, may
    // still be on their way, so the next attempt starts on a new connection.
    if (result == kmeTcp_TransactionIdentifier_Transient && m_itcTcp)
        m_itcTcp->Disconnect();
    return result;
}

TKelModbus_CheckResponseError TKelModbus::HandleRequest(std::uint8_t deviceAddress, std::uint8_t functionCode,
                                                        const TKelBuffer &request, int dataLength, TKelBuffer &data,
                                                        PKelModbus_RequestSettings requestSettings)
{
    ++m_intBusy;
    data.clear();
    int attempt = 0;
    if (requestSettings)
        requestSettings->AttemptsSent = 0;
    if (requestSettings && requestSettings->FunctionCode >= 1 && requestSettings->FunctionCode <= 127)
        functionCode = requestSettings->FunctionCode;

    // Built once: every attempt sends the same frame (and transaction identifier).
    TKelBuffer frame = EncodeAdu(deviceAddress, functionCode, request, requestSettings);
    TKelModbus_CheckResponseError result = kmeNone;
    bool encoded = true;
    if (m_kmsSettings.Medium == kmmModbusAscii) {
        TKelBuffer text;
        encoded = EncodeAsciiAdu(frame, text);
        frame = text;
    }
    if (!encoded) {
        result = kmeEncodeAsciiAdu_Fatal;
        IsRequestDone(result, attempt, requestSettings);
    } else {
        bool unsettled = false;
        // RTU carries nothing that ties a reply to its request: after an
        // unanswered attempt, a late answer is told apart by asking again.
        const bool guarded = KelModbus_SettlesLineAfterFailures(m_kmsSettings.Medium);
        do {
            bool cancelled = false;
            const bool sent = SendRequest(frame, requestSettings, cancelled);
            if (sent && requestSettings)
                ++requestSettings->AttemptsSent;
            if (!sent) {
                result = cancelled ? kmeNone : kmeSendRequest_Fatal;
            } else if (m_kmsSettings.Medium == kmmRadio) {
                result = kmeMedium_Fatal;
            } else {
                result = ReceiveAndCheckResponse(frame, dataLength, requestSettings, data);
                if (guarded && isAnswer(result))
                    result = ConfirmIfLate(frame, dataLength, requestSettings, data, result);
            }
            // A time-out, or a reply that failed its checks: the answer to
            // this request may still come, and bytes may still be on the way.
            if (guarded && KelModbus_LeavesLineUnsettled(result)) {
                NoteUnanswered(frame, dataLength, m_sentAt);
                unsettled = true;
                m_blnLineUnsettled = true;
            }
        } while (!IsRequestDone(result, attempt, requestSettings));
        // A later attempt may have been answered while the answer to an
        // earlier one is still on its way: the next request waits for quiet too.
        if (unsettled)
            m_blnLineUnsettled = true;
    }
    if (result != kmeNone)
        data.clear();

    if (m_kmsSettings.Medium == kmmModbusTcp)
        ++m_wrdTransactionIdentifier; // once per request; wraps from 65535 to 0

    if (result != kmeNone && IsDebugging(requestSettings)) {
        const bool ignored = requestSettings && requestSettings->ErrorWasIgnored;
        KelShared_DebugText(QString::fromLatin1(ignored ? "+++ Error (Ignored): " : "+++ Error: ")
                            + KelModbus_ErrorText(result));
    }

    --m_intBusy;
    if (m_blnClosePending)
        Close();
    return result;
}

bool TKelModbus::SendRequest(const TKelBuffer &frame, PKelModbus_RequestSettings requestSettings, bool &cancelled)
{
    cancelled = false;
    if (!m_blnOpen)
        return false;
    // The caller's abort flag, set during a wait, ends the request unsent.
    const auto aborted = [&] { return cancelled = IsCancelled(requestSettings); };
    // With no delay between requests the windows still get their messages,
    // though not on every request of a transfer: a pass of the event loop
    // would cost more than the exchange itself on a fast link.
    if (m_kmsSettings.Delay.BetweenCommands > 0)
        KelShared_WaitMs(m_kmsSettings.Delay.BetweenCommands, requestSettings ? requestSettings->Cancel : nullptr);
    else
        KelShared_RunMessagesWhenDue();
    if (aborted())
        return false;
    if (KelModbus_IsSerialMedium(m_kmsSettings.Medium)) {
        if (!m_nrcSerial)
            return false;
        SettleLine(requestSettings);
        if (aborted())
            return false;
        m_nrcSerial->PurgeInput();
        if (!m_nrcSerial->Send(frame))
            return false;
    } else if (m_kmsSettings.Medium == kmmModbusTcp) {
        if (frame.isEmpty() || !m_itcTcp)
            return false;
        // Answers that came late are read and dropped by their transaction
        // identifiers; the connection is made anew only when it ended, or
        // holds bytes that are no answer.
        switch (m_itcTcp->IsConnected() ? AwaitTcpAnswers(requestSettings) : TTcpDrain::Broken) {
        case TTcpDrain::Ready:
            break;
        case TTcpDrain::Answered:
            return true; // the answer to an earlier attempt of this request is here
        case TTcpDrain::Cancelled:
            cancelled = true;
            return false;
        case TTcpDrain::Broken:
            ResetTcpStream();
            if (!m_itcTcp->Connect())
                return false;
            break;
        }
        if (!m_itcTcp->Write(frame)) {
            m_itcTcp->Disconnect(); // the next attempt connects again
            return false;
        }
    } else if (KelModbus_IsTcpMedium(m_kmsSettings.Medium)) {
        if (frame.isEmpty() || !m_itcTcp)
            return false;
        // Every exchange starts on a clean connection: one that was closed
        // after a failed exchange or by the peer, or that holds bytes nobody
        // asked for, is made anew first.
        if (!m_itcTcp->IsIdle() && !m_itcTcp->Connect())
            return false;
        // Behind a gateway the drive's line outlives the connection: a late
        // answer comes on the new one.
        SettleLine(requestSettings);
        if (aborted())
            return false;
        if (!m_itcTcp->Write(frame)) {
            m_itcTcp->Disconnect(); // the next attempt connects again
            return false;
        }
    } else {
        return false;
    }
    m_sentAt = m_clock.elapsed();
    DoSend(frame);
    return true;
}

void TKelModbus::NoteUnanswered(const TKelBuffer &frame, int dataLength, qint64 sentAt)
{
    // A handful is all a line can have on the way; the oldest go first.
    constexpr std::size_t Kept = 16;
    if (m_unanswered.size() >= Kept)
        m_unanswered.erase(m_unanswered.begin());
    m_unanswered.push_back({frame, dataLength, sentAt + KelModbus_LateAnswerWindowMs(m_kmsSettings)});
}

std::vector<std::size_t> TKelModbus::OwedAnswersItCouldBe(const TKelBuffer &frame, const TLateCandidate &answer) const
{
    std::vector<std::size_t> owed;
    const TKelModbus_FrameContext context = FrameContext(nullptr);
    for (std::size_t i = 0; i < m_unanswered.size(); ++i) {
        const TUnanswered &earlier = m_unanswered[i];
        // The late answer to the same request carries its words: it is no
        // other request's.
        if (earlier.Frame == frame)
            continue;
        TKelBuffer data;
        if (KelModbus_CheckResponse(context, earlier.Frame, earlier.DataLength, answer.Reply, data) == answer.Result
            && (answer.Result != kmeNone || KelModbus_AnswerFitsRequest(context, earlier.Frame, data)))
            owed.push_back(i);
    }
    return owed;
}

TKelModbus_CheckResponseError TKelModbus::ConfirmIfLate(const TKelBuffer &frame, int dataLength,
                                                        PKelModbus_RequestSettings requestSettings, TKelBuffer &data,
                                                        TKelModbus_CheckResponseError result)
{
    if (m_unanswered.empty())
        return result;
    const qint64 now = m_clock.elapsed();
    std::erase_if(m_unanswered, [now](const TUnanswered &request) { return request.Until < now; });
    std::vector<TLateCandidate> answers{{result, data, m_lastReply, m_sentAt}};
    if (OwedAnswersItCouldBe(frame, answers.front()).empty())
        return result;

    // Every answer so far came to this request's asking, but each may be the
    // late answer of an earlier request that could have had it. An answer
    // counts once it came more often than the owed answers that could be it
    // (on a drive whose words stay, the request's own answers agree, and the
    // late ones are never more than those owed). An answer that does not fit
    // this request (a write's answer that names another first register or
    // count) is a late one whatever comes.
    const TKelModbus_FrameContext context = FrameContext(nullptr);
    const auto same = [](const TLateCandidate &a, const TLateCandidate &b) {
        return a.Result == b.Result && a.Data == b.Data;
    };
    const auto fits = [&](const TLateCandidate &answer) {
        return answer.Result != kmeNone || KelModbus_AnswerFitsRequest(context, frame, answer.Data);
    };
    // Each owed answer comes once: after twice as many askings as there are
    // answers owed, the request's own answers are more than the late ones,
    // and the newest that fits is its own where a line keeps the order of
    // the answers (the words changed between the askings).
    std::size_t owedOthers = 0;
    for (const TUnanswered &earlier : m_unanswered)
        owedOthers += earlier.Frame != frame ? 1 : 0;
    const std::size_t askings = 2 * owedOthers + 1;
    constexpr std::size_t None = std::size_t(-1);
    std::size_t taken = None;
    for (;;) {
        for (std::size_t i = answers.size(); i-- > 0 && taken == None;) {
            if (!fits(answers[i]))
                continue;
            const auto count = std::count_if(answers.begin(), answers.end(),
                                             [&](const TLateCandidate &other) { return same(answers[i], other); });
            if (std::size_t(count) > OwedAnswersItCouldBe(frame, answers[i]).size())
                taken = i;
        }
        if (taken != None)
            break;
        if (answers.size() >= askings) {
            // Where none fits, the newest goes to the operation, which refuses it.
            taken = answers.size() - 1;
            for (std::size_t i = answers.size(); i-- > 0;) {
                if (fits(answers[i])) {
                    taken = i;
                    break;
                }
            }
            break;
        }
        // When the last answer was a late one, this request's own is still on
        // its way, and perhaps more answers behind it: they come and are
        // dropped before the request goes again.
        const int replyWaitMs = KelModbus_IsSerialMedium(m_kmsSettings.Medium)
                                    ? KelModbus_ReplyBeginMs(m_kmsSettings, int(frame.size()))
                                    : m_kmsSettings.Timeout.Response;
        // Never longer than the late-answer window in all.
        DrainLine(m_sentAt + replyWaitMs, m_kmsSettings.Timeout.Response, KelModbus_LateAnswerWindowMs(m_kmsSettings),
                  requestSettings);
        bool cancelled = false;
        if (!SendRequest(frame, requestSettings, cancelled)) {
            data.clear();
            return cancelled ? kmeNone : kmeSendRequest_Fatal;
        }
        TLateCandidate again{kmeNone, {}, {}, m_sentAt};
        again.Result = ReceiveAndCheckResponse(frame, dataLength, requestSettings, again.Data);
        // No answer this time: the attempt failed as such (and its answer is
        // owed, as after any attempt).
        if (!isAnswer(again.Result)) {
            data.clear();
            return again.Result;
        }
        again.Reply = m_lastReply;
        answers.push_back(std::move(again));
    }

    // The answers that differ from the one taken were late: each came for
    // one owed answer, which is no longer owed, and the asking it came to
    // owes its own answer now.
    for (const TLateCandidate &answer : answers) {
        if (same(answer, answers[taken]))
            continue;
        const std::vector<std::size_t> owed = OwedAnswersItCouldBe(frame, answer);
        if (!owed.empty())
            m_unanswered.erase(m_unanswered.begin() + std::ptrdiff_t(owed.front()));
        NoteUnanswered(frame, dataLength, answer.SentAt);
    }
    data = answers[taken].Data;
    return answers[taken].Result;
}

void TKelModbus::ResetTcpStream()
{
    m_tcpOutstanding.clear();
    m_tcpPending.clear();
}

void TKelModbus::TakeTcpInput()
{
    m_itcTcp->WaitForData(0); // reads what has come, without waiting
    m_tcpPending += m_itcTcp->TakeInput();
    for (std::uint16_t transaction : KelModbus_DropOtherTcpTransactions(m_tcpPending, m_wrdTransactionIdentifier))
        NoteTcpAnswer(transaction, true);
}

void TKelModbus::NoteTcpAnswer(std::uint16_t transaction, bool late)
{
    for (auto it = m_tcpOutstanding.begin(); it != m_tcpOutstanding.end(); ++it) {
        if (it->Transaction != transaction)
            continue;
        if (late)
            m_tcpAnswersLate = true;
        if (--it->Count <= 0)
            m_tcpOutstanding.erase(it);
        return;
    }
}

TKelModbus::TTcpDrain TKelModbus::AwaitTcpAnswers(PKelModbus_RequestSettings requestSettings)
{
    for (;;) {
        TakeTcpInput();
        if (!m_tcpPending.isEmpty()) {
            // What is left begins with this transaction's frame (the answer
            // to an earlier attempt), or with a frame not whole yet.
            if (!KelModbus_StartsTcpFrame(m_tcpPending))
                return TTcpDrain::Broken;
            int position = 1;
            std::uint16_t transaction = 0;
            if (KelShared_ReadWord(m_tcpPending, position, transaction) && transaction == m_wrdTransactionIdentifier)
                return TTcpDrain::Answered;
        }
        if (!m_itcTcp->IsConnected())
            return TTcpDrain::Broken;
        const qint64 now = m_clock.elapsed();
        std::erase_if(m_tcpOutstanding, [now](const TOutstanding &t) { return t.Until <= now; });
        // A peer that answers late (a gateway working through a queue)
        // would only queue this request behind the earlier ones: it goes
        // once they are answered, or their window has ended. Then the peer
        // has caught up, or its answers are lost: a later time-out is no
        // sign of a queue until an answer comes late again.
        if (m_tcpOutstanding.empty())
            m_tcpAnswersLate = false;
        if (m_tcpOutstanding.empty() || !m_tcpAnswersLate)
            return m_tcpPending.isEmpty() ? TTcpDrain::Ready : TTcpDrain::Broken;
        qint64 until = m_tcpOutstanding.front().Until;
        for (const TOutstanding &t : m_tcpOutstanding)
            until = std::min(until, t.Until);
        constexpr qint64 StepMs = 10;
        m_itcTcp->WaitForData(int(std::min(StepMs, until - now)));
        KelShared_RunMessagesWhenDue();
        if (IsCancelled(requestSettings))
            return TTcpDrain::Cancelled;
    }
}

void TKelModbus::DropInput()
{
    if (m_nrcSerial)
        m_nrcSerial->PurgeInput();
    else if (m_itcTcp)
        m_itcTcp->ClearInput();
}

bool TKelModbus::InputArrives(int ms)
{
    if (m_nrcSerial)
        return m_nrcSerial->WaitForBytes(1, ms, KelShared_RunMessagesWhenDue) > 0;
    return m_itcTcp && m_itcTcp->WaitForData(ms);
}

void TKelModbus::DrainLine(qint64 until, int quietMs, int boundMs, PKelModbus_RequestSettings requestSettings)
{
    const qint64 bound = m_clock.elapsed() + boundMs;
    for (;;) {
        DropInput();
        const qint64 now = m_clock.elapsed();
        if (now >= bound || IsCancelled(requestSettings))
            break;
        const bool quiet = now >= until;
        const qint64 wait = std::min<qint64>(quiet ? quietMs : until - now, bound - now);
        if (!InputArrives(int(wait)) && quiet)
            break;
    }
    m_blnLineUnsettled = false;
}

void TKelModbus::SettleLine(PKelModbus_RequestSettings requestSettings)
{
    if (!m_blnLineUnsettled)
        return;
    // Drops what has come, then waits for more until none has come for the
    // quiet interval; never longer than the response time-out in all.
    DrainLine(m_clock.elapsed(), KelModbus_QuietIntervalMs(m_kmsSettings), m_kmsSettings.Timeout.Response,
              requestSettings);
}

TKelSerialReplyEnd TKelModbus::WaitForSerialReply(int requestLength, int expectedLength)
{
    // The reply must begin within the response time-out once the request
    // can have left the line, and then comes at the line's pace: a slow line
    // is given the time its bytes take, but a reply is not waited for
    // without end. Messages run on the clock the waits between requests
    // keep, so the windows answer during a long reply without a pass on
    // every piece.
    TKelSerialReplyWait wait;
    wait.BeginMs = KelModbus_ReplyBeginMs(m_kmsSettings, requestLength);
    wait.GapMs = KelModbus_ReplyGapMs(m_kmsSettings);
    int echoLength = 0;
    if (m_kmsSettings.GetSerialEcho()) {
        // The echo comes as the request leaves the line; the reply's time
        // starts after it, however slow the line.
        echoLength = requestLength;
        wait.Count = echoLength;
        wait.WholeMs = KelModbus_ReplyWholeMs(m_kmsSettings, echoLength);
        const TKelSerialReplyEnd echo = m_nrcSerial->WaitForReply(wait, KelShared_RunMessagesWhenDue);
        if (echo != TKelSerialReplyEnd::Whole)
            return echo;
        wait.From = echoLength;
        wait.BeginMs = KelModbus_ReplyAfterEchoMs(m_kmsSettings);
    }
    wait.Count = expectedLength;
    wait.WholeMs = KelModbus_ReplyWholeMs(m_kmsSettings, expectedLength - echoLength);
    return m_nrcSerial->WaitForReply(wait, KelShared_RunMessagesWhenDue);
}

bool TKelModbus::ReceiveResponse(int requestLength, int expectedLength, TKelBuffer &reply)
{
    reply.clear();
    m_serialReceived.clear();
    if (!m_blnOpen)
        return false;
    if (KelModbus_IsSerialMedium(m_kmsSettings.Medium)) {
        if (!m_nrcSerial)
            return false;
        const TKelSerialReplyEnd end = WaitForSerialReply(requestLength, expectedLength);
        TKelModbus_SerialReply collected(FrameContext(nullptr), requestLength, expectedLength);
        collected.Add(m_nrcSerial->Read(TKelModbus_SerialReply::SerialReadLimit));
        // A reply still coming when its time was up is no answer in time,
        // and neither is an echo with nothing after it.
        if (end == TKelSerialReplyEnd::Overran)
            return false;
        m_serialReceived = collected.Received();
        reply = collected.Reply();
        if (reply.isEmpty())
            return false;
    } else if (m_kmsSettings.Medium == kmmModbusTcp) {
        if (!m_itcTcp)
            return false;
        // Frames of other transactions (late answers) are dropped as they
        // come; this transaction's may come in several segments: collect
        // until it is whole or the response time-out ends.
        const int timeout = m_kmsSettings.Timeout.Response;
        QElapsedTimer timer;
        timer.start();
        TKelModbus_TcpReply collected(FrameContext(nullptr), expectedLength);
        for (;;) {
            TakeTcpInput();
            collected = TKelModbus_TcpReply(FrameContext(nullptr), expectedLength);
            if ((!m_tcpPending.isEmpty() && collected.Add(m_tcpPending)) || !m_itcTcp->IsConnected())
                break;
            const qint64 left = timeout - timer.elapsed();
            if (left <= 0 || !m_itcTcp->WaitForData(int(left)))
                break;
        }
        if (m_tcpPending.isEmpty()) {
            // Nothing of the answer came: the connection stays, and the
            // answer is dropped by its identifier when it comes late.
            if (m_itcTcp->IsConnected()) {
                const qint64 until = m_sentAt + KelModbus_LateAnswerWindowMs(m_kmsSettings);
                auto it = std::find_if(m_tcpOutstanding.begin(), m_tcpOutstanding.end(),
                                       [this](const TOutstanding &t) { return t.Transaction == m_wrdTransactionIdentifier; });
                if (it == m_tcpOutstanding.end())
                    m_tcpOutstanding.push_back({m_wrdTransactionIdentifier, 1, until});
                else
                    *it = {m_wrdTransactionIdentifier, it->Count + 1, until};
            }
            return false;
        }
        NoteTcpAnswer(m_wrdTransactionIdentifier, false);
        // Part of an answer, or bytes beyond it: the stream can no longer be
        // read frame by frame, and the next exchange starts on a new connection.
        if (!collected.IsWhole() || collected.HadSurplus())
            m_itcTcp->Disconnect();
        reply = collected.Reply();
        m_tcpPending.clear();
    } else if (KelModbus_IsTcpMedium(m_kmsSettings.Medium)) {
        if (!m_itcTcp || !m_itcTcp->IsConnected())
            return false;
        // A reply may come in several segments: collect until it is whole or
        // the response time-out ends.
        TKelModbus_TcpReply collected(FrameContext(nullptr), expectedLength);
        const int timeout = m_kmsSettings.Timeout.Response;
        QElapsedTimer timer;
        timer.start();
        while (m_itcTcp->WaitForData(int(std::max<qint64>(0, timeout - timer.elapsed())))) {
            if (collected.Add(m_itcTcp->TakeInput()) || timer.elapsed() >= timeout)
                break;
        }
        // Timed out, or the peer closed the connection: whatever of this
        // reply comes late must never be read as the answer to a later
        // request. After surplus bytes the same holds. The next exchange
        // starts on a new connection.
        if (!collected.IsWhole() || collected.HadSurplus())
            m_itcTcp->Disconnect();
        reply = collected.Reply();
        if (reply.isEmpty())
            return false;
    } else {
        return false;
    }
    DoReceive(reply);
    return true;
}

bool TKelModbus::IsRequestDone(TKelModbus_CheckResponseError result, int &attempt,
                               PKelModbus_RequestSettings requestSettings)
{
    if (requestSettings)
        requestSettings->ResponseError = result;
    if (result == kmeNone || m_blnClosePending)
        return true;
    // A fatal fault the user chose to retry is sent again at least once,
    // even when a single attempt is all the request has.
    bool retried = false;
    const bool retryable = IsRetryableSendFailure(result)
                           || (requestSettings && requestSettings->RetryFailedChecks && KelModbus_IsFailedCheck(result));
    if (KelModbus_IsFatal(result) && !retryable) {
        if (AskErrorAction(result, attempt, requestSettings))
            return true;
        retried = true;
    }

    bool done = false;
    const int maxAttempts = GetMaxAttempts(requestSettings);
    if (maxAttempts > 0) {
        ++attempt;
        if (IsDebugging(requestSettings))
            KelShared_DebugFormat("*** Retry attempt %d of %d for error: %s", attempt, maxAttempts,
                                  KelModbus_CheckResponseErrorText[result]);
        if (attempt >= maxAttempts && !retried)
            done = AskErrorAction(result, attempt, requestSettings);
    }
    // The pause follows the last attempt too; the caller's abort flag or a
    // close that arrived meanwhile ends the request.
    KelShared_WaitMs(m_kmsSettings.Delay.TransientError, requestSettings ? requestSettings->Cancel : nullptr);
    return done || IsCancelled(requestSettings) || m_blnClosePending;
}

bool TKelModbus::IsRetryableSendFailure(TKelModbus_CheckResponseError result) const
{
    // On an open TCP channel a send fails when the connection is lost; the
    // next attempt connects again, so the request keeps its attempts.
    return result == kmeSendRequest_Fatal && m_blnOpen && KelModbus_IsTcpMedium(m_kmsSettings.Medium);
}

bool TKelModbus::AskErrorAction(TKelModbus_CheckResponseError result, int &attempt,
                                PKelModbus_RequestSettings requestSettings)
{
    const TKelModbus_ErrorEventAction action =
        HasOption(kmoAutoIgnoreError, requestSettings) ? meaIgnore : DoError(result, requestSettings);
    switch (action) {
    case meaIgnore:
        if (requestSettings)
            requestSettings->ErrorWasIgnored = true;
        return true;
    case meaRetry:
        attempt = 0;
        return false;
    case meaAbort:
        break;
    }
    return true;
}

TKelModbus_ErrorEventAction TKelModbus::DoError(TKelModbus_CheckResponseError result,
                                                PKelModbus_RequestSettings requestSettings)
{
    TKelModbus_ErrorEventAction action = meaAbort;
    if (m_evtError)
        m_evtError(result, KelModbus_ErrorText(result), HasOption(kmoAllowIgnoreError, requestSettings), action);
    return action;
}

void TKelModbus::DoSend(const TKelBuffer &request)
{
    if (m_evtSend)
        m_evtSend(request);
}

void TKelModbus::DoReceive(const TKelBuffer &response)
{
    if (m_evtReceive)
        m_evtReceive(response);
}

// ---- Function-code operations -------------------------------------------------

bool TKelModbus::ReadHoldingRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                      std::span<std::uint16_t> values, PKelModbus_RequestSettings requestSettings)
{
    const std::size_t count = values.size();
    if (count < 1 || count > 125)
        return false;
    const char fields[4] = {char(firstRegister >> 8), char(firstRegister & 0xFF), char(count >> 8), char(count & 0xFF)};
    const TKelBuffer request(fields, 4);
    TKelBuffer data;
    return HandleRequest(deviceAddress, 0x03, request, int(2 * count + 1), data, requestSettings) == kmeNone
           && KelModbus_DecodeRegisterData(data, values);
}

bool TKelModbus::ReadHoldingRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress,
                                     std::uint16_t &value, PKelModbus_RequestSettings requestSettings)
{
    value = 0;
    std::uint16_t values[1] = {0};
    if (!ReadHoldingRegisters(deviceAddress, registerAddress, values, requestSettings))
        return false;
    value = values[0];
    return true;
}

bool TKelModbus::WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t firstRegister,
                                        std::span<const std::uint16_t> values,
                                        PKelModbus_RequestSettings requestSettings)
{
    const std::size_t count = values.size();
    if (count < 1 || count > 123)
        return false;
    // Put together on the stack and copied once: first, count, byte count, the words.
    std::array<char, 5 + 2 * 123> fields{};
    const auto put = [&fields](std::size_t at, std::uint16_t word) {
        fields[at] = char(word >> 8);
        fields[at + 1] = char(word & 0xFF);
    };
    put(0, firstRegister);
    put(2, std::uint16_t(count));
    fields[4] = char(2 * count);
    for (std::size_t i = 0; i < count; ++i)
        put(5 + 2 * i, values[i]);
    const TKelBuffer request(fields.data(), qsizetype(5 + 2 * count));
    TKelBuffer data;
    if (HandleRequest(deviceAddress, 0x10, request, 4, data, requestSettings) != kmeNone)
        return false;
    int position = 1;
    return KelShared_ExpectWord(data, position, firstRegister) && KelShared_ExpectWord(data, position, std::uint16_t(count));
}

bool TKelModbus::WriteMultipleRegisters(std::uint8_t deviceAddress, std::uint16_t registerAddress,
                                        std::uint16_t value, PKelModbus_RequestSettings requestSettings)
{
    const std::uint16_t values[1] = {value};
    return WriteMultipleRegisters(deviceAddress, registerAddress, std::span<const std::uint16_t>(values),
                                  requestSettings);
}

bool TKelModbus::EchoRequest(std::uint8_t deviceAddress, std::uint8_t functionCode, const TKelBuffer &request,
                             PKelModbus_RequestSettings requestSettings)
{
    TKelBuffer data;
    return HandleRequest(deviceAddress, functionCode, request, int(request.size()), data, requestSettings) == kmeNone
           && data == request;
}

bool TKelModbus::WriteSingleCoil(std::uint8_t deviceAddress, std::uint16_t coilAddress, bool value,
                                 PKelModbus_RequestSettings requestSettings)
{
    TKelBuffer request;
    KelShared_AppendWord(request, coilAddress, false);
    KelShared_AppendWord(request, value ? 0xFF00 : 0x0000, false);
    return EchoRequest(deviceAddress, 0x05, request, requestSettings);
}

bool TKelModbus::WriteSingleRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t value,
                                     PKelModbus_RequestSettings requestSettings)
{
    TKelBuffer request;
    KelShared_AppendWord(request, registerAddress, false);
    KelShared_AppendWord(request, value, false);
    return EchoRequest(deviceAddress, 0x06, request, requestSettings);
}

bool TKelModbus::MaskWriteRegister(std::uint8_t deviceAddress, std::uint16_t registerAddress, std::uint16_t andMask,
                                   std::uint16_t orMask, PKelModbus_RequestSettings requestSettings)
{
    TKelBuffer request;
    KelShared_AppendWord(request, registerAddress, false);
    KelShared_AppendWord(request, andMask, false);
    KelShared_AppendWord(request, orMask, false);
    return EchoRequest(deviceAddress, 0x16, request, requestSettings);
}

bool TKelModbus::Diagnostics_ReturnQueryData(std::uint8_t deviceAddress, std::uint16_t data,
                                             PKelModbus_RequestSettings requestSettings)
{
    if (KelModbus_IsTcpMedium(m_kmsSettings.Medium) || m_kmsSettings.Medium == kmmRadio)
        return false;
    TKelBuffer request;
    KelShared_AppendWord(request, 0x0000, false);
    KelShared_AppendWord(request, data, false);
    return EchoRequest(deviceAddress, 0x08, request, requestSettings);
}
