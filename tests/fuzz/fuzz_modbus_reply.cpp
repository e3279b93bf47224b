// Random replies through the reply checks of every medium. The first bytes of
// an input choose the medium, options, request and how the reply is wrapped;
// the rest is the reply. Every reply must end as one of the 25 results, and a
// success must carry exactly the expected reply data.
#include "comm/kelmodbus.h"
#include "fuzzrequire.h"

#include <cstddef>
#include <cstdint>

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size < 5)
        return 0;
    TKelModbus_FrameContext context;
    context.Medium = TKelModbus_Medium(bytes[0] % 5);
    const std::uint8_t flags = bytes[1];
    if (flags & 1)
        context.Options.Include(kmoInvertErrorCheck);
    context.TransactionIdentifier = std::uint16_t(bytes[2] << 8 | bytes[3]);
    const int count = 1 + bytes[4] % 125;
    const int dataLength = 2 * count + 1;

    TKelBuffer request;
    KelShared_AppendWord(request, 0x0010, false);
    KelShared_AppendWord(request, std::uint16_t(count), false);
    TKelBuffer sent = KelModbus_EncodeAdu(context, 1, 3, request);
    if (context.Medium == kmmModbusAscii) {
        TKelBuffer text;
        require(KelModbus_EncodeAsciiAdu(sent, text));
        sent = text;
    }

    TKelBuffer reply(reinterpret_cast<const char *>(bytes + 5), int(size - 5));
    // Wrap the reply so that the deeper checks are reached too.
    if (flags & 2) {
        if (context.Medium == kmmModbusRtu || context.Medium == kmmTcpIp)
            KelShared_AppendWord(reply, KelShared_Crc16(reply, 1, int(reply.size())), !(flags & 1));
        else if (context.Medium == kmmModbusAscii)
            KelShared_AppendByte(reply, KelShared_Lrc(reply, 1, int(reply.size())));
    }
    if ((flags & 4) && context.Medium == kmmModbusAscii) {
        TKelBuffer text;
        KelModbus_EncodeAsciiAdu(reply, text);
        reply = text;
    }

    TKelBuffer data = "stale";
    const TKelModbus_CheckResponseError result = KelModbus_CheckResponse(context, sent, dataLength, reply, data);
    require(int(result) < KelModbus_CheckResponseErrorCount);
    if (result == kmeNone)
        require(data.size() == dataLength);
    else
        require(data.isEmpty());

    const int expected = KelModbus_GetExpectedResponseLength(context, int(sent.size()), dataLength);
    require(expected > 0);
    KelModbus_IsTcpReplyComplete(context, reply, expected);
    TKelBuffer decoded;
    KelModbus_DecodeAsciiAdu(reply, decoded);
    return 0;
}
