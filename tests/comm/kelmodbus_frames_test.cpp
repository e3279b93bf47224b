// Frames of every medium, expected reply lengths and the reply checks, with
// replies crafted byte by byte.
#include "comm/kelmodbus.h"

#include <gtest/gtest.h>

namespace {

// QByteArray::fromHex skips characters that are not hexadecimal digits instead of failing, so a
// typing slip in a literal gives other bytes or a shorter frame, not an error. An empty text gives
// an empty array.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

TKelModbus_FrameContext context(TKelModbus_Medium medium, TKelModbus_Options options = {},
                                std::uint16_t transactionIdentifier = 0, bool echo = false)
{
    // The defaults describe a line without echo and transaction 0. The tests that look at Modbus
    // TCP headers pass their own identifier, because the first two bytes of such a frame must
    // carry it.
    TKelModbus_FrameContext c;
    c.Medium = medium;
    c.Options = options;
    c.TransactionIdentifier = transactionIdentifier;
    c.SerialEcho = echo;
    return c;
}

// Appends the check field of the medium to a frame body (and the text form for ASCII).
QByteArray seal(TKelModbus_Medium medium, QByteArray body, bool invert = false)
{
    // RTU frames and RTU frames over TCP share the CRC. Positions count from 1, so 1 and size()
    // take in the whole body. The body is passed by value, so the literal of the caller stays as
    // it was.
    if (medium == kmmModbusRtu || medium == kmmTcpIp) {
        const std::uint16_t crc = KelShared_Crc16(body, 1, int(body.size()));
        // The last argument true puts the low byte first, the normal order on the line. For the
        // body 010300000001 the CRC is 0x0A84: it goes out as 84 0a, and as 0a 84 when invert is
        // set.
        KelShared_AppendWord(body, crc, !invert);
    } else if (medium == kmmModbusAscii) {
        // The LRC is the two's complement of the byte sum and has to be in place before the text
        // form is made, since it is sent as two digits too. Example: 01+03+00+00+00+01 is 05, so
        // the LRC is fb. The invert flag has no effect here, as a single byte has no order.
        KelShared_AppendByte(body, KelShared_Lrc(body, 1, int(body.size())));
        QByteArray text;
        KelModbus_EncodeAsciiAdu(body, text);
        return text;
    }
    // Modbus TCP and radio frames reach this point with nothing added, as they carry no check
    // field.
    return body;
}

TEST(KelModbusFrames, ResultTextsAndClasses)
{
    EXPECT_EQ(KelModbus_ErrorText(kmeNone), QString());
    EXPECT_EQ(KelModbus_ErrorText(kmeAscii_Lrc_Fatal), "Invalid checksum in response.");
    EXPECT_EQ(KelModbus_ErrorText(kmeRtu_Crc_Fatal), "Invalid checksum in response.");
    EXPECT_EQ(KelModbus_ErrorText(kmeTcp_UnitIdentifier_Fatal), "Incorrect unit identifier in response.");
    EXPECT_EQ(KelModbus_ErrorText(kmeReceiveResponse_Transient), "No response received.");
    EXPECT_EQ(KelModbus_ErrorText(kmeTcp_TransactionIdentifier_Transient),
              "Incorrect transaction identifier in response.");
    EXPECT_EQ(KelModbus_ErrorText(kmeLineEcho_Fatal), "Request echoed by the line.");
    EXPECT_EQ(KelModbus_ErrorText(kmeLineNoEcho_Fatal), "Request not echoed by the line.");
    // Walks the whole enumeration by number, so the order of its values is part of what is tested.
    // Values 1 to 17 are fatal and 18 to 24 transient; the two echo results are fatal as well and
    // are named apart because they need not lie in the first range. A value put in the middle
    // moves these limits, and they must then be changed here too.
    for (int i = 0; i < KelModbus_CheckResponseErrorCount; ++i) {
        const auto e = TKelModbus_CheckResponseError(i);
        const bool echoSetting = e == kmeLineEcho_Fatal || e == kmeLineNoEcho_Fatal;
        EXPECT_EQ(KelModbus_IsEchoSettingWrong(e), echoSetting) << i;
        EXPECT_EQ(KelModbus_IsFatal(e), (i >= 1 && i <= 17) || echoSetting) << i;
        EXPECT_EQ(KelModbus_IsTransient(e), i >= 18 && i <= 24) << i;
        // Every result but kmeNone needs a text: a new one without it fails here, and the number
        // streamed behind the check tells which.
        EXPECT_EQ(KelModbus_ErrorText(e).isEmpty(), i == 0) << i;
    }
}

TEST(KelModbusFrames, EncodesEveryMedium)
{
    // Request data of a read: start address 0000, then a count of 0001. The encoder puts the
    // device address 1 and function 3 ahead of it.
    const QByteArray read = hex("00000001");
    // What differs is the wrapping around the same function and data. Modbus TCP adds a header
    // whose length field is 6: one unit byte, one function byte and four data bytes. Radio leaves
    // out the device address as well as the check field. ASCII comes back as bytes with the LRC,
    // not yet as text, so a caller has to run KelModbus_EncodeAsciiAdu on it before it is what the
    // line carries.
    struct Case
    {
        TKelModbus_FrameContext context;
        QByteArray expected;
    } cases[] = {
        {context(kmmModbusRtu), hex("010300000001840a")},
        {context(kmmTcpIp), hex("010300000001840a")},
        {context(kmmModbusRtu, {kmoInvertErrorCheck}), hex("0103000000010a84")},
        {context(kmmModbusAscii), hex("010300000001fb")},
        {context(kmmModbusTcp, {}, 5), hex("000500000006010300000001")},
        {context(kmmModbusTcp, {}, 0xFFFF), hex("ffff00000006010300000001")},
        {context(kmmRadio), hex("0300000001")},
    };
    // Both sides are compared as hexadecimal text so that a failure prints readable bytes.
    for (const Case &c : cases)
        EXPECT_EQ(KelModbus_EncodeAdu(c.context, 1, 3, read).toHex(), c.expected.toHex()) << int(c.context.Medium);
}

TEST(KelModbusFrames, AsciiTextForm)
{
    QByteArray text;
    // Seven bytes become 17 characters: the colon, 14 upper case digits, and CR LF.
    ASSERT_TRUE(KelModbus_EncodeAsciiAdu(hex("010300000001fb"), text));
    EXPECT_EQ(text, ":010300000001FB\r\n");

    struct Case
    {
        const char *text;
        bool ok;
        QByteArray frame;
    } cases[] = {
        {":010300000001FB\r\n", true, hex("010300000001fb")},
        {":0103ab\r\n", true, hex("0103ab")},
        {":\r\n", true, {}},
        {"010300000001FB\r\n", false, {}},  // no start mark
        {":010300000001FB\n", false, {}},   // no CR
        {":010300000001FB", false, {}},     // no end mark
        {":0103000000010\r\n", false, {}},  // odd digit count
        {":01030000000G01\r\n", false, {}}, // not hexadecimal
        {"", false, {}},
    };
    for (const Case &c : cases) {
        // The frame starts with other content so that a decoder that appends, or leaves its output
        // alone, is caught. The bare start and end marks are the telling case: they decode with
        // success and must leave the frame empty.
        QByteArray frame = "junk";
        EXPECT_EQ(KelModbus_DecodeAsciiAdu(c.text, frame), c.ok) << c.text;
        // After a failed decode the content of the frame is left open, so callers must go by the
        // return value.
        if (c.ok) {
            EXPECT_EQ(frame.toHex(), c.frame.toHex()) << c.text;
        }
    }
}

TEST(KelModbusFrames, ExpectedReplyLengths)
{
    // The data length includes the byte count of a read: 7 is one count byte and three registers.
    // RTU then needs 1 address + 1 function + 7 + 2 CRC = 11. Modbus TCP needs 6 header bytes + 1
    // + 1 + 7 = 15. ASCII has 1 + 1 + 7 + 1 LRC = 10 bytes, doubled to 20 digits, plus 3 marks =
    // 23. Radio has 1 + 7 = 8. With echo, RTU gives 11 + 8 = 19 and ASCII 23 + 17 = 40.
    struct Case
    {
        TKelModbus_FrameContext context;
        // Counted as the request is sent, which for ASCII means characters: 17 for the 7 bytes of
        // a read.
        int requestLength;
        int dataLength;
        int expected;
    } cases[] = {
        {context(kmmModbusRtu), 8, 7, 11},
        {context(kmmTcpIp), 8, 7, 11},
        {context(kmmModbusTcp), 12, 7, 15},
        {context(kmmModbusAscii), 17, 7, 23},
        {context(kmmRadio), 5, 7, 8},
        // Echo lengthens serial replies by the request only.
        {context(kmmModbusRtu, {}, 0, true), 8, 7, 19},
        {context(kmmModbusAscii, {}, 0, true), 17, 7, 40},
        {context(kmmModbusTcp, {}, 0, true), 12, 7, 15},
        {context(kmmTcpIp, {}, 0, true), 8, 7, 11},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KelModbus_GetExpectedResponseLength(c.context, c.requestLength, c.dataLength), c.expected)
            << int(c.context.Medium) << " echo " << c.context.SerialEcho;
}

// One reply against one request: read of 2 registers at 0010 hex from device 1
// (DataLength 5), on every medium.
struct CheckCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores, or GoogleTest refuses it.
    const char *name;
    TKelModbus_Medium medium;
    TKelModbus_Options options;
    QByteArray reply;
    TKelModbus_CheckResponseError expected;
    // Compared only when kmeNone is expected. For an error the test demands empty data whatever
    // stands here, so those cases leave it out.
    QByteArray data = {};
};

// GoogleTest finds this overload through the type of its argument and prints the name of the case;
// without it a failure would show the raw bytes of the structure.
void PrintTo(const CheckCase &c, std::ostream *out)
{
    *out << c.name;
}

class KelModbusChecks : public testing::TestWithParam<CheckCase>
{
};

TEST_P(KelModbusChecks, GivesItsResult)
{
    const CheckCase &c = GetParam();
    // Every medium gets transaction 5, but it matters only to Modbus TCP, whose good replies must
    // begin with 0005.
    const TKelModbus_FrameContext ctx = context(c.medium, c.options, 5);
    QByteArray sent = KelModbus_EncodeAdu(ctx, 1, 3, hex("00100002"));
    // The reply is compared with the request as it went over the line, which for ASCII is the
    // text. With the byte form instead, the AsciiEcho case could not match its request.
    if (c.medium == kmmModbusAscii) {
        QByteArray text;
        KelModbus_EncodeAsciiAdu(sent, text);
        sent = text;
    }
    // Old content shows whether the check really sets its output: good data must replace it, and
    // an error must clear it.
    QByteArray data = "stale";
    // The length 5 is one count byte and two registers of two bytes. The second call, which gives
    // the text for the message, is evaluated only when the comparison fails.
    EXPECT_EQ(KelModbus_CheckResponse(ctx, sent, 5, c.reply, data), c.expected)
        << KelModbus_ErrorText(KelModbus_CheckResponse(ctx, sent, 5, c.reply, data)).toStdString();
    if (c.expected == kmeNone) {
        EXPECT_EQ(data.toHex(), c.data.toHex());
    } else {
        // A caller never gets part of the data of a rejected reply, not even when only the end of
        // it was wrong.
        EXPECT_TRUE(data.isEmpty());
    }
}

// Byte count 4, then the registers 000a and 000b: the five bytes that the checks are asked for.
// The count byte belongs to the data handed back.
const QByteArray goodData = hex("04000a000b");
const TKelModbus_Options invert{kmoInvertErrorCheck};

// The bodies are sealed with a sound CRC, so a case that has something else wrong gets past the
// CRC and reaches the check it is meant for.
QByteArray rtu(const char *body)
{
    return seal(kmmModbusRtu, hex(body));
}

// RTU exception reply with the given code.
CheckCase rtuException(const char *name, const char *code, TKelModbus_CheckResponseError expected,
                       const QByteArray &data = {})
{
    // An exception reply carries the function code with its top bit set, so 03 becomes 83. The
    // text in code may hold more than the code byte: "05" followed by data digits makes a reply
    // that carries data behind its exception code, all of it under one CRC.
    return {name, kmmModbusRtu, {}, rtu(QByteArray("0183").append(code)), expected, data};
}

// The expected results also fix the order of the checks: check field, then device address, then
// function and data. A reply of ffff alone shows it: the CRC of no bytes is its start value ffff,
// so the check field is right and the missing device address is what gets reported. A good CRC
// with only an address behind it fails later, as missing data.
std::vector<CheckCase> checkCases()
{
    // Exception code 5 is the one that can end well: followed by the full five data bytes it
    // counts as a good answer, and with fewer it is a data error. The request coming back is a
    // line echo on RTU and ASCII, but plain bad data on RTU over TCP, where no line can echo. In
    // Modbus TCP the length field counts from the unit byte on, so 1 + 1 + 5 = 7 is right and 8 is
    // refused.
    std::vector<CheckCase> cases = {
        // RTU
        {"RtuGood", kmmModbusRtu, {}, rtu("010304000a000b"), kmeNone, goodData},
        {"RtuShortByTwo", kmmModbusRtu, {}, rtu("010304000a"), kmeData_Fatal},
        {"RtuShortByOne", kmmModbusRtu, {}, rtu("010304000a00"), kmeData_Fatal},
        {"RtuBadCrc", kmmModbusRtu, {}, hex("010304000a000b0000"), kmeRtu_Crc_Fatal},
        {"RtuOneByte", kmmModbusRtu, {}, hex("01"), kmeRtu_Crc_Fatal},
        {"RtuTrailingByte", kmmModbusRtu, {}, rtu("010304000a000b") + hex("55"), kmeRtu_Crc_Fatal},
        {"RtuOtherDevice", kmmModbusRtu, {}, rtu("020304000a000b"), kmeRtu_SlaveAddress_Fatal},
        {"RtuAddressOnly", kmmModbusRtu, {}, rtu("01"), kmeData_Fatal},
        {"RtuCheckFieldOnly", kmmModbusRtu, {}, hex("ffff"), kmeRtu_SlaveAddress_Fatal},
        {"RtuOtherFunction", kmmModbusRtu, {}, rtu("010404000a000b"), kmeFunctionCode_Fatal},
        // A sound frame whose byte count is not what was asked for (the reply
        // to another read) fails like a bad check field.
        {"RtuByteCountLow", kmmModbusRtu, {}, rtu("010302000a000b"), kmeData_Fatal},
        {"RtuByteCountHigh", kmmModbusRtu, {}, rtu("010306000a000b"), kmeData_Fatal},
        {"RtuReplyToALongerRead", kmmModbusRtu, {}, rtu("010306000a000b000c"), kmeData_Fatal},
        {"RtuExceptionWithoutCode", kmmModbusRtu, {}, rtu("0183"), kmeExceptionCode_Fatal},
        rtuException("RtuException1", "01", kmeIllegalFunction_Fatal),
        rtuException("RtuException2", "02", kmeIllegalDataAddress_Fatal),
        rtuException("RtuException3", "03", kmeIllegalDataValue_Fatal),
        rtuException("RtuException4", "04", kmeSlaveDeviceFailure_Fatal),
        rtuException("RtuException6", "06", kmeSlaveDeviceBusy_Transient),
        rtuException("RtuException7", "07", kmeNegativeAcknowledge_Transient),
        rtuException("RtuException8", "08", kmeMemoryParityError_Transient),
        rtuException("RtuException10", "0a", kmeGatewayPathUnavailable_Transient),
        rtuException("RtuException11", "0b", kmeGatewayTargetDeviceFailedToRespond_Transient),
        rtuException("RtuException0", "00", kmeExceptionCode_Fatal),
        rtuException("RtuException9", "09", kmeExceptionCode_Fatal),
        rtuException("RtuException12", "0c", kmeExceptionCode_Fatal),
        rtuException("RtuException255", "ff", kmeExceptionCode_Fatal),
        rtuException("RtuException5WithData", "05" "04000a000b", kmeNone, goodData),
        rtuException("RtuException5Short", "05" "0400", kmeData_Fatal),
        {"RtuInvertedGood", kmmModbusRtu, invert, seal(kmmModbusRtu, hex("010304000a000b"), true), kmeNone, goodData},
        {"RtuInvertedExpectsHighFirst", kmmModbusRtu, invert, rtu("010304000a000b"), kmeRtu_Crc_Fatal},
        // A line that gives the request back: ahead of the answer, or alone.
        {"RtuEcho", kmmModbusRtu, {}, rtu("010300100002"), kmeLineEcho_Fatal},
        {"RtuEchoAheadOfTheAnswer", kmmModbusRtu, {}, rtu("010300100002") + rtu("010304000a000b"), kmeLineEcho_Fatal},
        {"RtuPartOfTheRequestIsGarbled", kmmModbusRtu, {}, hex("010300100002"), kmeRtu_Crc_Fatal},
        {"AsciiEcho", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("010300100002")), kmeLineEcho_Fatal},
        // RTU frames over TCP: the same checks.
        {"TcpIpGood", kmmTcpIp, {}, rtu("010304000a000b"), kmeNone, goodData},
        {"TcpIpShortByTwo", kmmTcpIp, {}, rtu("010304000a"), kmeData_Fatal},
        {"TcpIpOtherDevice", kmmTcpIp, {}, rtu("070304000a000b"), kmeRtu_SlaveAddress_Fatal},
        {"TcpIpException", kmmTcpIp, {}, rtu("018302"), kmeIllegalDataAddress_Fatal},
        {"TcpIpReplyToALongerRead", kmmTcpIp, {}, rtu("010306000a000b000c"), kmeData_Fatal},
        {"TcpIpRequestBack", kmmTcpIp, {}, rtu("010300100002"), kmeData_Fatal},
        // ASCII
        {"AsciiGood", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("010304000a000b")), kmeNone, goodData},
        {"AsciiLowerCase", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("010304000a000b")).toLower(), kmeNone,
         goodData},
        {"AsciiShortByOne", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("010304000a00")), kmeData_Fatal},
        {"AsciiBadLrc", kmmModbusAscii, {}, ":010304000A000B00\r\n", kmeAscii_Lrc_Fatal},
        {"AsciiEmpty", kmmModbusAscii, {}, ":\r\n", kmeAscii_Lrc_Fatal},
        {"AsciiNoStart", kmmModbusAscii, {}, "010304000A000BE2\r\n", kmeDecodeAsciiAdu_Fatal},
        {"AsciiNoEnd", kmmModbusAscii, {}, ":010304000A000BE2", kmeDecodeAsciiAdu_Fatal},
        {"AsciiNotHex", kmmModbusAscii, {}, ":0103040Z0A000BE2\r\n", kmeDecodeAsciiAdu_Fatal},
        {"AsciiOtherDevice", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("020304000a000b")),
         kmeRtu_SlaveAddress_Fatal},
        {"AsciiException", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("018303")), kmeIllegalDataValue_Fatal},
        {"AsciiReplyToALongerRead", kmmModbusAscii, {}, seal(kmmModbusAscii, hex("010306000a000b000c")),
         kmeData_Fatal},
        // Modbus TCP (transaction identifier 5)
        {"TcpGood", kmmModbusTcp, {}, hex("0005000000070103") + goodData, kmeNone, goodData},
        {"TcpOtherTransaction", kmmModbusTcp, {}, hex("0006000000070103") + goodData,
         kmeTcp_TransactionIdentifier_Transient},
        {"TcpOneByte", kmmModbusTcp, {}, hex("00"), kmeTcp_TransactionIdentifier_Transient},
        {"TcpOtherProtocol", kmmModbusTcp, {}, hex("0005000100070103") + goodData, kmeTcp_ProtocolIdentifier_Fatal},
        {"TcpWrongLength", kmmModbusTcp, {}, hex("0005000000080103") + goodData, kmeTcp_Length_Fatal},
        {"TcpNoLength", kmmModbusTcp, {}, hex("00050000"), kmeTcp_Length_Fatal},
        {"TcpOtherUnit", kmmModbusTcp, {}, hex("0005000000070203") + goodData, kmeTcp_UnitIdentifier_Fatal},
        {"TcpShortData", kmmModbusTcp, {}, hex("00050000000701030400"), kmeData_Fatal},
        {"TcpByteCountHigh", kmmModbusTcp, {}, hex("000500000007010306000a000b"), kmeData_Fatal},
        {"TcpException", kmmModbusTcp, {}, hex("000500000003018302"), kmeIllegalDataAddress_Fatal},
        {"TcpExceptionBusy", kmmModbusTcp, {}, hex("000500000003018306"), kmeSlaveDeviceBusy_Transient},
        {"TcpOtherFunction", kmmModbusTcp, {}, hex("0005000000070110") + goodData, kmeFunctionCode_Fatal},
        // Radio: function code and data only
        {"RadioGood", kmmRadio, {}, hex("03") + goodData, kmeNone, goodData},
        {"RadioShort", kmmRadio, {}, hex("0304000a00"), kmeData_Fatal},
        {"RadioException", kmmRadio, {}, hex("8306"), kmeSlaveDeviceBusy_Transient},
        {"RadioOtherFunction", kmmRadio, {}, hex("04") + goodData, kmeFunctionCode_Fatal},
        {"RadioEmpty", kmmRadio, {}, {}, kmeData_Fatal},
    };
    return cases;
}

// Each row becomes a test of its own with its name as the suffix, so one medium or one case can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(AllMedia, KelModbusChecks, testing::ValuesIn(checkCases()),
                         [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

// The request of a read of one register given back by the line passes every
// check as an answer (the register's own address as its word); as long as an
// answer, a part of it is the echo too. Functions whose answer is the request
// itself are never taken for an echo.
TEST(KelModbusFrames, LineEchoOfOneRegister)
{
    const TKelModbus_FrameContext rtuLine = context(kmmModbusRtu);
    // The address 0202 is chosen for its high byte: where an answer has its byte count, the
    // request has 02, just what a read of one register should return. With an address such as 0010
    // that count would already be wrong and the case would prove nothing about the echo.
    const QByteArray read = KelModbus_EncodeAdu(rtuLine, 1, 3, hex("02020001"));
    // Writes the one register 0202 with 00ff. The request takes 11 bytes and its answer only 8
    // (address, function, four data bytes, CRC), so the first 8 bytes of an echo have the length
    // of an answer.
    const QByteArray write = KelModbus_EncodeAdu(rtuLine, 1, 0x10, hex("020200010200ff"));
    // Function 06 is answered with the same 8 bytes that were sent, so nothing in the bytes tells
    // an echo from an answer, and the reply has to be accepted.
    const QByteArray single = KelModbus_EncodeAdu(rtuLine, 1, 6, hex("020200ff"));
    const struct
    {
        const char *name;
        QByteArray sent;
        // For the read, 3 is the byte count and one register, which makes an answer of 7 bytes.
        // For both writes, 4 is the address and one more word, which makes 8. These totals decide
        // where a cut request still counts as an echo: 7 bytes of the read do, 5 do not and fail
        // on the CRC.
        int dataLength;
        QByteArray reply;
        TKelModbus_CheckResponseError expected;
    } cases[] = {
        {"whole read", read, 3, read, kmeLineEcho_Fatal},
        {"read cut to an answer's length", read, 3, read.left(7), kmeLineEcho_Fatal},
        {"read cut shorter", read, 3, read.left(5), kmeRtu_Crc_Fatal},
        {"the read's answer", read, 3, seal(kmmModbusRtu, hex("0103020202")), kmeNone},
        {"write cut to an answer's length", write, 4, write.left(8), kmeLineEcho_Fatal},
        {"function 06: its answer", single, 4, single, kmeNone},
    };
    // The data is new for each case and is not looked at; only the result matters here.
    for (const auto &c : cases) {
        QByteArray data;
        EXPECT_EQ(KelModbus_CheckResponse(rtuLine, c.sent, c.dataLength, c.reply, data), c.expected) << c.name;
    }
}

// With "Echo Back Suppression" on, what arrived must begin with the request
// as sent. An answer in its place says the line does not echo; anything else
// there is a reply that failed its checks. Behind the echo, the request once
// more is no answer, and no sign that the line echoes unsuppressed.
TEST(KelModbusFrames, EchoExpectedAheadOfTheAnswer)
{
    const TKelModbus_FrameContext rtuEcho = context(kmmModbusRtu, {}, 0, true);
    const TKelModbus_FrameContext asciiEcho = context(kmmModbusAscii, {}, 0, true);
    const QByteArray read = KelModbus_EncodeAdu(rtuEcho, 1, 3, hex("02020001"));
    // The answer has 7 bytes and the request 8, and they already differ in the fourth, so an
    // answer cannot be taken for the start of the echo.
    const QByteArray answer = seal(kmmModbusRtu, hex("0103020202"));
    const QByteArray write = KelModbus_EncodeAdu(rtuEcho, 1, 0x10, hex("020200010200ff"));
    // The answer to the write repeats only the address and the count, not the value, so it differs
    // from the request from the seventh byte on.
    const QByteArray written = seal(kmmModbusRtu, hex("011002020001"));
    const QByteArray single = KelModbus_EncodeAdu(rtuEcho, 1, 6, hex("020200ff"));
    QByteArray asciiRead;
    // The echo of an ASCII line is compared as text, so the request has to be in the form that was
    // sent.
    KelModbus_EncodeAsciiAdu(KelModbus_EncodeAdu(asciiEcho, 1, 3, hex("02020001")), asciiRead);
    // kmeNone here means that nothing speaks against the echo, not that an answer is there:
    // nothing received, or only the first 5 bytes of the request, gives it too, and the caller may
    // go on reading. The garbled echo lacks its third byte. Function 06 answered without an echo
    // cannot be noticed, as its answer is the request. Contexts that expect no echo, and RTU over
    // TCP even with the echo flag set, pass unchecked.
    const struct
    {
        const char *name;
        TKelModbus_FrameContext context;
        QByteArray sent;
        int dataLength;
        QByteArray received;
        TKelModbus_CheckResponseError expected;
    } cases[] = {
        {"echo and answer", rtuEcho, read, 3, read + answer, kmeNone},
        {"echo alone", rtuEcho, read, 3, read, kmeNone},
        {"part of the echo", rtuEcho, read, 3, read.left(5), kmeNone},
        {"nothing", rtuEcho, read, 3, {}, kmeNone},
        {"answer without the echo", rtuEcho, read, 3, answer, kmeLineNoEcho_Fatal},
        {"exception without the echo", rtuEcho, read, 3, seal(kmmModbusRtu, hex("018302")), kmeLineNoEcho_Fatal},
        {"write answered without the echo", rtuEcho, write, 4, written, kmeLineNoEcho_Fatal},
        {"function 06 answered without the echo", rtuEcho, single, 4, single, kmeNone},
        {"ASCII answer without the echo", asciiEcho, asciiRead, 3, seal(kmmModbusAscii, hex("0103020202")),
         kmeLineNoEcho_Fatal},
        {"bytes ahead of the echo", rtuEcho, read, 3, hex("aa") + read + answer, kmeRtu_Crc_Fatal},
        {"echo garbled", rtuEcho, read, 3, hex("0103") + read.mid(3) + answer, kmeRtu_Crc_Fatal},
        {"garbled answer without the echo", rtuEcho, read, 3, answer.left(6) + hex("00"), kmeRtu_Crc_Fatal},
        {"ASCII bytes ahead of the echo", asciiEcho, asciiRead, 3, "x" + asciiRead, kmeAscii_Lrc_Fatal},
        {"no echo expected", context(kmmModbusRtu), read, 3, answer, kmeNone},
        {"RTU over TCP", context(kmmTcpIp, {}, 0, true), read, 3, answer, kmeNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KelModbus_CheckEcho(c.context, c.sent, c.dataLength, c.received), c.expected) << c.name;

    // Behind the removed echo: the request once more.
    QByteArray data;
    // KelModbus_CheckResponse takes what is left once the echo has been cut off; it does not cut
    // it off itself. With the echo flag off the same bytes give kmeLineEcho_Fatal, but here that
    // would wrongly tell the user to change a setting that is right, so the result is that of a
    // bad check field.
    EXPECT_EQ(KelModbus_CheckResponse(rtuEcho, read, 3, read, data), kmeRtu_Crc_Fatal);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(KelModbus_CheckResponse(asciiEcho, asciiRead, 3, asciiRead, data), kmeAscii_Lrc_Fatal);
    // An answer alone passes although the context expects an echo: looking for the echo is left to
    // KelModbus_CheckEcho, which has to run first.
    EXPECT_EQ(KelModbus_CheckResponse(rtuEcho, read, 3, answer, data), kmeNone);
}

TEST(KelModbusFrames, TcpReplyCompleteness)
{
    const auto tcp = context(kmmModbusTcp);
    const auto tcpIp = context(kmmTcpIp);
    // An exception reply is shorter than the answer asked for, so waiting for the full length
    // would end in a time-out. It has to be seen as whole by its own form: 9 bytes over Modbus
    // TCP, 5 as an RTU frame.
    struct Case
    {
        TKelModbus_FrameContext context;
        QByteArray reply;
        bool complete;
    } cases[] = {
        {tcp, hex("00050000000701"), false},                    // header of a normal reply
        {tcp, hex("0005000000070103") + goodData, true},        // expected length
        {tcp, hex("0005000000030183"), false},                  // exception reply, code missing
        {tcp, hex("000500000003018302"), true},                 // whole exception reply
        {tcpIp, rtu("010304000a"), false},                      // short of the expected length
        {tcpIp, rtu("018302"), true},                           // exception reply
        {tcpIp, rtu("010304000a000b"), true},
    };
    // For RTU over TCP the length passed is 15 - 6 = 9: address, function, five data bytes and
    // CRC. The good Modbus TCP reply has 13 bytes, the 6 ahead of the unit byte plus the 7 its
    // length field gives, and counts as complete though 15 is passed.
    for (const Case &c : cases)
        EXPECT_EQ(KelModbus_IsTcpReplyComplete(c.context, c.reply, 15 - (c.context.Medium == kmmTcpIp ? 6 : 0)),
                  c.complete)
            << c.reply.toHex().constData();
}

// Late Modbus TCP answers are cut off the front by their transaction
// identifiers; the current transaction's frame, a frame not whole yet and
// bytes that are no frame stay.
TEST(KelModbusFrames, OtherTransactionsAreDroppedFromTheFront)
{
    // The length field 5 covers unit, function, count and one register, so the whole frame is 6 +
    // 5 = 11 bytes. Cut to 8 it is not whole and has to stay, or its remaining bytes would later
    // be read as the start of a frame.
    const QByteArray late3 = hex("000300000005010302abcd");   // read answer of transaction 3
    const QByteArray gateway4 = hex("000400000003018b0b");    // gateway's 0x0B for transaction 4
    const QByteArray own5 = hex("000500000005010302beef");
    struct Case
    {
        const char *name;
        QByteArray received;
        // The identifiers of the dropped frames in the order they arrived; frames that stay are
        // not listed.
        QList<std::uint16_t> dropped;
        QByteArray left;
        // True also for a beginning that can still grow into a frame, such as the first 4 bytes of
        // the answer. Bytes 0102 0304 cannot, since the protocol identifier must be 0. A length of
        // 0 is refused as well, and the good frame behind it is not searched for.
        bool startsFrame; // what is left
    } cases[] = {
        {"two late, then the answer", late3 + gateway4 + own5, {3, 4}, own5, true},
        {"the answer alone", own5, {}, own5, true},
        {"late, then the answer's first bytes", late3 + own5.left(4), {3}, own5.left(4), true},
        {"a late frame not whole yet", late3.left(8), {}, late3.left(8), true},
        {"late, then bytes that are no frame", late3 + hex("0102030405060708"), {3}, hex("0102030405060708"), false},
        {"a length no frame has", hex("000300000000") + own5, {}, hex("000300000000") + own5, false},
    };
    for (const Case &c : cases) {
        // The frames are cut out of the buffer itself, so each case works on a copy.
        QByteArray received = c.received;
        EXPECT_EQ(KelModbus_DropOtherTcpTransactions(received, 5), c.dropped) << c.name;
        EXPECT_EQ(received, c.left) << c.name;
        EXPECT_EQ(KelModbus_StartsTcpFrame(received), c.startsFrame) << c.name;
    }
}

// How long the line must stay quiet after a failed attempt: four character
// times at the line's speed, no less than an adapter's latency, and never
// longer than the reply time-out.
TEST(KelModbusSettings, QuietIntervalAfterAFailure)
{
    struct Case
    {
        TKelModbus_Medium medium;
        std::uint32_t baud;
        TKelModbus_SerialParity parity;
        TKelModbus_SerialStopBits stopBits;
        std::uint16_t response;
        int quietMs;
    };
    // The character length follows the settings: start bit, 8 data bits (7 for ASCII), parity if
    // any, stop bits. ASCII at 300 baud gives 4 x 9 = 36 bits, 120 ms. RTU at 300 baud gives 40
    // bits, about 133 ms, cut to the time-out of 100. The limit comes after the minimum of 20 ms:
    // with a time-out of 10 the result is 10.
    const Case cases[] = {
        {kmmModbusRtu, 9600, mspNone, msbOne, 300, 20},     // 4.2 ms: the adapter's latency
        {kmmModbusRtu, 115200, mspEven, msbTwo, 300, 20},
        {kmmModbusRtu, 1200, mspEven, msbTwo, 300, 40},     // 4 x 12 bits
        {kmmModbusRtu, 1200, mspNone, msbOneAndOneHalf, 300, 35}, // 4 x 10.5 bits
        {kmmModbusAscii, 300, mspNone, msbOne, 1000, 120},  // 4 x 9 bits
        {kmmModbusRtu, 300, mspNone, msbOne, 100, 100},     // held at the reply time-out
        {kmmTcpIp, 9600, mspNone, msbOne, 10, 10},
    };
    for (const Case &c : cases) {
        TKelModbus_Settings settings;
        settings.Medium = c.medium;
        settings.SerialBaud = c.baud;
        settings.SerialParity = c.parity;
        settings.SerialStopBits = c.stopBits;
        settings.Timeout.Response = c.response;
        EXPECT_EQ(KelModbus_QuietIntervalMs(settings), c.quietMs) << c.baud << " baud, reply time-out " << c.response;
    }
}

TEST(KelModbusSettings, DefaultsAndTextSetters)
{
    TKelModbus_Settings s;
    // Moved off its default first, so that the check after Clear() proves a reset and not just a
    // fresh object.
    s.Medium = kmmModbusTcp;
    s.Clear();
    EXPECT_EQ(s.Medium, kmmModbusRtu);
    EXPECT_EQ(s.Delay.BetweenCommands, 50);
    EXPECT_EQ(s.Delay.TransientError, 100);
    EXPECT_EQ(s.MaxAttempts, 5);
    EXPECT_EQ(s.SerialBaud, 9600u);
    EXPECT_EQ(s.SerialPort, 1);
    EXPECT_EQ(s.TcpHost, "127.0.0.1");
    EXPECT_EQ(s.TcpPort, 502);
    EXPECT_EQ(s.Timeout.Connect, 5000);
    EXPECT_EQ(s.Timeout.Response, 100);

    // Blanks around a number are accepted. A text that is no number leaves the value as it was, so
    // the 19200 set first must survive the second call.
    s.SetSerialBaudText(" 19200 ");
    s.SetSerialBaudText("fast");
    EXPECT_EQ(s.SerialBaud, 19200u);
    s.SetTcpPortText("1502");
    // Too large for a 16-bit port. It has to be ignored: cut to 16 bits it would become 4464, a
    // valid port that nobody entered.
    s.SetTcpPortText("70000");
    EXPECT_EQ(s.TcpPort, 1502);
    s.Delay.SetBetweenCommandsText("20");
    // The value kept here is the default of 100 from Clear(), as nothing else has set it.
    s.Timeout.SetResponseText("x");
    EXPECT_EQ(s.Delay.BetweenCommands, 20);
    EXPECT_EQ(s.Timeout.Response, 100);

    // The order of the rows counts: the same settings object is used throughout, so "garbage" must
    // leave the mspSpace of the row before it. The mixed spellings show that case does not matter.
    struct ParityCase
    {
        const char *text;
        TKelModbus_SerialParity parity;
    } parities[] = {{"Even", mspEven}, {"MARK", mspMark}, {"None", mspNone}, {"Odd", mspOdd},
                    {"space", mspSpace}, {"garbage", mspSpace}};
    for (const ParityCase &c : parities) {
        s.SetSerialParityText(c.text);
        EXPECT_EQ(s.SerialParity, c.parity) << c.text;
    }
    // Depends on its order in the same way: "x" keeps the msbTwo set just before.
    struct StopCase
    {
        const char *text;
        TKelModbus_SerialStopBits stopBits;
    } stops[] = {{"1.5", msbOneAndOneHalf}, {"1", msbOne}, {"2", msbTwo}, {"x", msbTwo}};
    for (const StopCase &c : stops) {
        s.SetSerialStopBitsText(c.text);
        EXPECT_EQ(s.SerialStopBits, c.stopBits) << c.text;
    }

    s.TcpHost = "  plc.local \t";
    // The blanks and the tab are removed on reading, so code that needs the host name should use
    // the getter and not the field.
    EXPECT_EQ(s.GetTcpHost(), "plc.local");
    s.SerialEcho = true;
    s.Medium = kmmModbusTcp;
    // The flag stays set while a TCP medium is chosen and is merely not reported, so going back to
    // a serial medium brings the user's choice back without a new entry.
    EXPECT_FALSE(s.GetSerialEcho());
    s.Medium = kmmModbusAscii;
    EXPECT_TRUE(s.GetSerialEcho());

    TKelModbus_RequestSettings r;
    // The request settings hold only a pointer to the flag of the caller, who has to keep it alive
    // while it is in use. Clear() drops the pointer.
    bool cancel = true;
    r.Cancel = &cancel;
    r.MaxAttempts = 3;
    r.Options.Include(kmoAutoIgnoreError);
    r.ResponseError = kmeData_Fatal;
    r.Clear();
    EXPECT_EQ(r.Cancel, nullptr);
    // Unlike the connection settings, where Clear() gives 5 attempts, a cleared request holds 0.
    EXPECT_EQ(r.MaxAttempts, 0);
    EXPECT_EQ(r.Options, TKelModbus_Options());
    EXPECT_EQ(r.ResponseError, kmeNone);
}

} // namespace
