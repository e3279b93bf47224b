// Frame layer of the Modbus master: encoding, the ASCII text form, expected
// reply lengths and the reply checks. No state of its own; no transport.
#include "comm/kelmodbus.h"

#include <algorithm>

const char *const KelModbus_CheckResponseErrorText[KelModbus_CheckResponseErrorCount] = {
    "",
    "Invalid checksum in response.",
    "Not enough data in response.",
    "Improperly formatted response.",
    "Unable to format request.",
    "Unknown error in response.",
    "Incorrect function code in response.",
    "Illegal data address.",
    "Illegal data value.",
    "Illegal function.",
    "Invalid medium selected.",
    "Invalid checksum in response.",
    "Incorrect device address in response.",
    "Unable to send request.",
    "Device failure.",
    "Incorrect length in response.",
    "Incorrect protocol identifier in response.",
    "Incorrect unit identifier in response.",
    "Gateway path unavailable.",
    "Gateway target device failed to respond.",
    "Memory parity error.",
    "Negative acknowledge.",
    "No response received.",
    "Device busy.",
    "Incorrect transaction identifier in response.",
    "Request echoed by the line.",
    "Request not echoed by the line.",
};

QString KelModbus_ErrorText(TKelModbus_CheckResponseError error)
{
    if (int(error) >= KelModbus_CheckResponseErrorCount)
        return {};
    return QString::fromLatin1(KelModbus_CheckResponseErrorText[error]);
}

bool KelModbus_IsFatal(TKelModbus_CheckResponseError error)
{
    return (error >= kmeAscii_Lrc_Fatal && error <= kmeTcp_UnitIdentifier_Fatal) || KelModbus_IsEchoSettingWrong(error);
}

bool KelModbus_IsEchoSettingWrong(TKelModbus_CheckResponseError error)
{
    return error == kmeLineEcho_Fatal || error == kmeLineNoEcho_Fatal;
}

bool KelModbus_IsFailedCheck(TKelModbus_CheckResponseError error)
{
    switch (error) {
    case kmeAscii_Lrc_Fatal:
    case kmeData_Fatal:
    case kmeDecodeAsciiAdu_Fatal:
    case kmeFunctionCode_Fatal:
    case kmeRtu_Crc_Fatal:
    case kmeRtu_SlaveAddress_Fatal:
    case kmeTcp_Length_Fatal:
    case kmeTcp_ProtocolIdentifier_Fatal:
    case kmeTcp_UnitIdentifier_Fatal:
        return true;
    default:
        return false;
    }
}

bool KelModbus_IsTransient(TKelModbus_CheckResponseError error)
{
    return error >= kmeGatewayPathUnavailable_Transient && error <= kmeTcp_TransactionIdentifier_Transient;
}

bool KelModbus_IsSerialMedium(TKelModbus_Medium medium)
{
    return medium == kmmModbusAscii || medium == kmmModbusRtu;
}

bool KelModbus_IsTcpMedium(TKelModbus_Medium medium)
{
    return medium == kmmModbusTcp || medium == kmmTcpIp;
}

namespace {

// Check fields over the first count bytes of a buffer (an empty range gives
// the start values FFFF hex and 0).
std::uint16_t crcOf(const TKelBuffer &buffer, int count)
{
    return count > 0 ? KelShared_Crc16(buffer, 1, count) : std::uint16_t(0xFFFF);
}

std::uint8_t lrcOf(const TKelBuffer &buffer, int count)
{
    return count > 0 ? KelShared_Lrc(buffer, 1, count) : std::uint8_t(0);
}

// Replies to the reads (functions 01 to 04) begin their data with a byte count.
bool startsWithByteCount(std::uint8_t functionCode)
{
    return functionCode >= 0x01 && functionCode <= 0x04;
}

// The dataLength bytes after position as reply data. A reply to a read must
// count as many data bytes as were asked for: one that passed its check field
// with another count (a reply meant for another request) is no answer.
TKelModbus_CheckResponseError takeData(const TKelBuffer &reply, int position, int dataLength, TKelBuffer &data,
                                       bool byteCounted = false)
{
    const int following = int(reply.size()) - (position - 1);
    if (following < dataLength)
        return kmeData_Fatal;
    if (byteCounted && (dataLength < 1 || std::uint8_t(reply.at(position - 1)) != dataLength - 1))
        return kmeData_Fatal;
    data = QByteArray(reply.constData() + position - 1, dataLength); // a copy of its own, never a view
    return kmeNone;
}

TKelModbus_CheckResponseError exceptionResult(std::uint8_t code)
{
    switch (code) {
    case 1:
        return kmeIllegalFunction_Fatal;
    case 2:
        return kmeIllegalDataAddress_Fatal;
    case 3:
        return kmeIllegalDataValue_Fatal;
    case 4:
        return kmeSlaveDeviceFailure_Fatal;
    case 6:
        return kmeSlaveDeviceBusy_Transient;
    case 7:
        return kmeNegativeAcknowledge_Transient;
    case 8:
        return kmeMemoryParityError_Transient;
    case 10:
        return kmeGatewayPathUnavailable_Transient;
    case 11:
        return kmeGatewayTargetDeviceFailedToRespond_Transient;
    default:
        return kmeExceptionCode_Fatal;
    }
}

// Address or MBAP header of the reply against the request.
TKelModbus_CheckResponseError checkHeader(const TKelModbus_FrameContext &context, const TKelBuffer &request,
                                          int &requestPosition, const TKelBuffer &reply, int &replyPosition,
                                          int dataLength)
{
    switch (context.Medium) {
    case kmmModbusAscii:
    case kmmModbusRtu:
    case kmmTcpIp:
        return KelShared_MatchByte(request, reply, requestPosition, replyPosition) ? kmeNone : kmeRtu_SlaveAddress_Fatal;
    case kmmModbusTcp: {
        if (!KelShared_MatchWord(request, reply, requestPosition, replyPosition))
            return kmeTcp_TransactionIdentifier_Transient;
        if (!KelShared_MatchWord(request, reply, requestPosition, replyPosition))
            return kmeTcp_ProtocolIdentifier_Fatal;
        std::uint16_t length = 0;
        if (!KelShared_ReadWord(reply, replyPosition, length)
            || (length != TKelModbus::GetTcpLength(dataLength) && length != 3))
            return kmeTcp_Length_Fatal;
        requestPosition += 2;
        return KelShared_MatchByte(request, reply, requestPosition, replyPosition) ? kmeNone : kmeTcp_UnitIdentifier_Fatal;
    }
    case kmmRadio:
        break;
    }
    return kmeNone;
}

// Function code, exception code and reply data.
TKelModbus_CheckResponseError checkPdu(const TKelBuffer &request, int requestPosition, const TKelBuffer &reply,
                                       int replyPosition, int dataLength, TKelBuffer &data)
{
    std::uint8_t requestCode = 0;
    std::uint8_t replyCode = 0;
    KelShared_ReadByte(request, requestPosition, requestCode);
    if (!KelShared_ReadByte(reply, replyPosition, replyCode))
        return kmeData_Fatal;
    if (replyCode == requestCode)
        return takeData(reply, replyPosition, dataLength, data, startsWithByteCount(requestCode));
    if (replyCode != (requestCode | 0x80))
        return kmeFunctionCode_Fatal;
    std::uint8_t exceptionCode = 0;
    if (!KelShared_ReadByte(reply, replyPosition, exceptionCode))
        return kmeExceptionCode_Fatal;
    if (exceptionCode == 5)
        return takeData(reply, replyPosition, dataLength, data);
    return exceptionResult(exceptionCode);
}

} // namespace

TKelBuffer KelModbus_EncodeAdu(const TKelModbus_FrameContext &context, std::uint8_t deviceAddress,
                               std::uint8_t functionCode, const TKelBuffer &request)
{
    // Header bytes are put together first and appended at once: a frame is
    // built for every request.
    const auto byte = [](unsigned value) { return static_cast<char>(value & 0xFF); };
    TKelBuffer frame;
    frame.reserve(request.size() + 9); // the longest header and check field
    switch (context.Medium) {
    case kmmModbusRtu:
    case kmmTcpIp: {
        const char head[2] = {byte(deviceAddress), byte(functionCode)};
        frame.append(head, 2).append(request);
        // Low byte first, unless the inverted order is asked for.
        const std::uint16_t crc = crcOf(frame, int(frame.size()));
        const bool lowFirst = !context.Options.Contains(kmoInvertErrorCheck);
        const char check[2] = {byte(lowFirst ? crc : crc >> 8), byte(lowFirst ? crc >> 8 : crc)};
        frame.append(check, 2);
        break;
    }
    case kmmModbusAscii: {
        const char head[2] = {byte(deviceAddress), byte(functionCode)};
        frame.append(head, 2).append(request);
        KelShared_AppendByte(frame, lrcOf(frame, int(frame.size())));
        break;
    }
    case kmmModbusTcp: {
        const unsigned id = context.TransactionIdentifier;
        const unsigned length = unsigned(request.size() + 2);
        const char head[8] = {byte(id >> 8), byte(id), 0, 0, byte(length >> 8), byte(length), byte(deviceAddress),
                              byte(functionCode)};
        frame.append(head, 8).append(request);
        break;
    }
    case kmmRadio:
        KelShared_AppendByte(frame, functionCode);
        KelShared_AppendBytes(frame, request);
        break;
    }
    return frame;
}

bool KelModbus_EncodeAsciiAdu(const TKelBuffer &frame, TKelBuffer &text)
{
    text = ":";
    for (char c : frame)
        KelShared_AppendHexByte(text, std::uint8_t(c));
    text.append("\r\n");
    return true;
}

bool KelModbus_DecodeAsciiAdu(const TKelBuffer &text, TKelBuffer &frame)
{
    frame.clear();
    if (text.size() < 3 || text.front() != ':' || !text.endsWith("\r\n"))
        return false;
    const TKelBuffer digits = text.mid(1, text.size() - 3);
    if (digits.size() % 2 != 0)
        return false;
    TKelBuffer bytes;
    int position = 1;
    while (position <= digits.size()) {
        std::uint8_t value = 0;
        if (!KelShared_ReadHexByte(digits, position, value))
            return false;
        KelShared_AppendByte(bytes, value);
    }
    frame = bytes;
    return true;
}

int KelModbus_GetExpectedResponseLength(const TKelModbus_FrameContext &context, int requestLength, int dataLength)
{
    const int n = dataLength + 1;
    int expected = n;
    switch (context.Medium) {
    case kmmModbusAscii:
        expected = 2 * n + 7;
        break;
    case kmmModbusRtu:
    case kmmTcpIp:
        expected = n + 3;
        break;
    case kmmModbusTcp:
        expected = n + 7;
        break;
    case kmmRadio:
        break;
    }
    if (context.SerialEcho && KelModbus_IsSerialMedium(context.Medium))
        expected += requestLength;
    return expected;
}

bool KelModbus_IsTcpReplyComplete(const TKelModbus_FrameContext &context, const TKelBuffer &reply,
                                  int expectedLength)
{
    const int size = int(reply.size());
    if (size >= expectedLength)
        return true;
    if (context.Medium == kmmModbusTcp && size >= 6) {
        int position = 5;
        std::uint16_t length = 0;
        KelShared_ReadWord(reply, position, length);
        return size >= 6 + int(length);
    }
    if (context.Medium == kmmTcpIp && size >= 5)
        return (std::uint8_t(reply.at(1)) & 0x80) != 0; // exception: address, code, exception code, CRC
    return false;
}

bool TKelModbus_TcpReply::Add(const TKelBuffer &segment)
{
    m_received += segment;
    m_whole = KelModbus_IsTcpReplyComplete(m_context, m_received, m_expected);
    return m_whole;
}

bool TKelModbus_SerialReply::Add(const TKelBuffer &bytes)
{
    m_received += bytes.left(std::max<qsizetype>(0, SerialReadLimit - m_received.size()));
    return IsWhole();
}

TKelBuffer TKelModbus_SerialReply::Reply() const
{
    if (!m_echo)
        return m_received;
    return m_received.size() > m_requestLength ? m_received.mid(m_requestLength) : TKelBuffer();
}

bool KelModbus_DecodeRegisterData(const TKelBuffer &data, std::span<std::uint16_t> values)
{
    int position = 1;
    std::uint8_t byteCount = 0;
    if (!KelShared_ReadByte(data, position, byteCount) || byteCount != 2 * values.size()
        || data.size() != byteCount + 1)
        return false;
    for (std::uint16_t &value : values)
        KelShared_ReadWord(data, position, value);
    return true;
}

bool KelModbus_IsLineEcho(const TKelModbus_FrameContext &context, const TKelBuffer &sent, int dataLength,
                          const TKelBuffer &reply, bool passedChecks)
{
    if (!KelModbus_IsSerialMedium(context.Medium) || sent.size() < 2 || reply.isEmpty())
        return false;
    // The function code is the second byte of the frame, or of its text form's bytes.
    TKelBuffer frame = sent;
    if (context.Medium == kmmModbusAscii && !KelModbus_DecodeAsciiAdu(sent, frame))
        return false;
    if (frame.size() < 2)
        return false;
    switch (std::uint8_t(frame.at(1))) {
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x16:
        return false; // a sound answer repeats the request
    default:
        break;
    }
    if (reply.startsWith(sent))
        return true;
    if (passedChecks || !sent.startsWith(reply))
        return false;
    TKelModbus_FrameContext answer = context;
    answer.SerialEcho = false;
    return reply.size() >= std::min<qsizetype>(sent.size(), KelModbus_GetExpectedResponseLength(answer, 0, dataLength));
}

namespace {

// The result of a reply whose check field fails, on a serial medium.
TKelModbus_CheckResponseError checkFieldFailure(TKelModbus_Medium medium)
{
    return medium == kmmModbusAscii ? kmeAscii_Lrc_Fatal : kmeRtu_Crc_Fatal;
}

// The checks of a reply as an answer to the request.
TKelModbus_CheckResponseError checkReply(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                         int dataLength, const TKelBuffer &reply, TKelBuffer &data)
{
    data.clear();
    if (dataLength < 0)
        dataLength = 0;

    // Checked in place: the check field is left out by the size of a view.
    TKelBuffer received = QByteArray::fromRawData(reply.constData(), reply.size());
    if (context.Medium == kmmModbusAscii && !KelModbus_DecodeAsciiAdu(reply, received))
        return kmeDecodeAsciiAdu_Fatal;

    // The check field is tested and then cut off: it is never reply data.
    switch (context.Medium) {
    case kmmModbusAscii: {
        const int size = int(received.size());
        if (size < 1 || lrcOf(received, size - 1) != std::uint8_t(received.at(size - 1)))
            return kmeAscii_Lrc_Fatal;
        received.chop(1);
        break;
    }
    case kmmModbusRtu:
    case kmmTcpIp: {
        const int size = int(received.size());
        if (size < 2)
            return kmeRtu_Crc_Fatal;
        const std::uint8_t first = std::uint8_t(received.at(size - 2));
        const std::uint8_t second = std::uint8_t(received.at(size - 1));
        const std::uint16_t carried = context.Options.Contains(kmoInvertErrorCheck)
                                          ? KelShared_MakeWord(first, second)
                                          : KelShared_MakeWord(second, first);
        if (crcOf(received, size - 2) != carried)
            return kmeRtu_Crc_Fatal;
        received = QByteArray::fromRawData(reply.constData(), size - 2);
        break;
    }
    case kmmModbusTcp:
    case kmmRadio:
        break;
    }

    TKelBuffer request = sent;
    if (context.Medium == kmmModbusAscii && !KelModbus_DecodeAsciiAdu(sent, request))
        return kmeDecodeAsciiAdu_Fatal;

    int requestPosition = 1;
    int replyPosition = 1;
    const TKelModbus_CheckResponseError header =
        checkHeader(context, request, requestPosition, received, replyPosition, dataLength);
    if (header != kmeNone)
        return header;
    return checkPdu(request, requestPosition, received, replyPosition, dataLength, data);
}

} // namespace

TKelModbus_CheckResponseError KelModbus_CheckResponse(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                                      int dataLength, const TKelBuffer &reply, TKelBuffer &data)
{
    const TKelModbus_CheckResponseError result = checkReply(context, sent, dataLength, reply, data);
    if (!KelModbus_IsLineEcho(context, sent, dataLength, reply, result == kmeNone))
        return result;
    data.clear();
    // With the echo removed, the request once more is no answer; it says
    // nothing of the echo setting (bytes ahead of the echo moved it on).
    if (context.SerialEcho)
        return checkFieldFailure(context.Medium);
    return kmeLineEcho_Fatal;
}

TKelModbus_CheckResponseError KelModbus_CheckEcho(const TKelModbus_FrameContext &context, const TKelBuffer &sent,
                                                  int dataLength, const TKelBuffer &received)
{
    // (An answer that repeats the request begins with it, as the echo would.)
    if (!context.SerialEcho || !KelModbus_IsSerialMedium(context.Medium) || received.startsWith(sent)
        || sent.startsWith(received))
        return kmeNone;
    TKelModbus_FrameContext answer = context;
    answer.SerialEcho = false;
    TKelBuffer data;
    if (!KelModbus_IsFailedCheck(checkReply(answer, sent, dataLength, received, data)))
        return kmeLineNoEcho_Fatal;
    // Bytes ahead of the echo (the rest of an earlier reply), or an echo
    // garbled on the way: the reply cannot be told.
    return checkFieldFailure(context.Medium);
}

namespace {

// The length field of a Modbus TCP frame at the front: the unit identifier
// and the PDU, 2 to 254 bytes; 0 when the header is no frame's. The header
// must have arrived.
int tcpFrameLength(const TKelBuffer &received)
{
    int position = 3;
    std::uint16_t protocol = 0;
    std::uint16_t length = 0;
    KelShared_ReadWord(received, position, protocol);
    KelShared_ReadWord(received, position, length);
    return protocol == 0 && length >= 2 && length <= 254 ? int(length) : 0;
}

} // namespace

bool KelModbus_StartsTcpFrame(const TKelBuffer &received)
{
    return received.size() < 6 || tcpFrameLength(received) > 0;
}

QList<std::uint16_t> KelModbus_DropOtherTcpTransactions(TKelBuffer &received, std::uint16_t transaction)
{
    QList<std::uint16_t> dropped;
    while (received.size() >= 6) {
        const int length = tcpFrameLength(received);
        int position = 1;
        std::uint16_t identifier = 0;
        KelShared_ReadWord(received, position, identifier);
        if (length == 0 || identifier == transaction || received.size() < 6 + length)
            break;
        received.remove(0, 6 + length);
        dropped.append(identifier);
    }
    return dropped;
}
