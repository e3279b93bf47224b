// Random replies to a register read along the whole reply path of the TCP
// media: the segments a connection delivers are assembled into one reply (cut
// at the expected length, the newest bytes kept), checked against the request
// as sent, and the reply data go through the byte-count check that fills the
// words. The first bytes of an input choose the medium, the request and how
// the rest is cut into segments.
#include "replyfuzz.h"

#include <cstddef>
#include <cstdint>

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size < 6)
        return 0;
    TKelModbus_FrameContext context;
    context.Medium = (bytes[0] & 1) ? kmmModbusTcp : kmmTcpIp;
    if (bytes[0] & 2)
        context.Options.Include(kmoInvertErrorCheck);
    context.TransactionIdentifier = std::uint16_t(bytes[1] << 8 | bytes[2]);
    const int count = 1 + bytes[3] % 125;
    const std::uint8_t address = bytes[4];
    const int segmentLength = 1 + bytes[5] % 32;
    const int dataLength = 2 * count + 1;

    const TKelBuffer sent = KelModbus_EncodeAdu(context, address, 0x03, fuzz::RegisterReadRequest(count));
    const int expected = KelModbus_GetExpectedResponseLength(context, int(sent.size()), dataLength);

    // The rest of the input arrives in segments until the reply is whole.
    TKelBuffer stream(reinterpret_cast<const char *>(bytes + 6), int(size - 6));
    // A check field that fits, so that the deeper checks are reached too.
    if ((bytes[0] & 4) && context.Medium == kmmTcpIp)
        KelShared_AppendWord(stream, KelShared_Crc16(stream, 1, int(stream.size())), !(bytes[0] & 2));
    TKelModbus_TcpReply collected(context, expected);
    TKelBuffer arrived;
    for (qsizetype at = 0; at < stream.size() && !collected.IsWhole(); at += segmentLength) {
        const TKelBuffer segment = stream.mid(at, segmentLength);
        arrived += segment;
        require(collected.Add(segment) == collected.IsWhole());
    }
    const TKelBuffer reply = collected.Reply();
    require(reply.size() <= expected);
    require(arrived.endsWith(reply));
    require(collected.HadSurplus() == (arrived.size() > expected));
    if (!collected.HadSurplus())
        require(reply == arrived);
    if (arrived.size() >= expected)
        require(collected.IsWhole());

    fuzz::CheckRegisterReply(context, sent, count, reply);
    return 0;
}
