// Random byte streams on a serial line through the reply path of a register
// read: the bytes the port delivers, piece by piece, are assembled into one
// reply (whole at the expected length, the echo of the request removed when
// the line echoes, at most one read of the port), checked against the request
// as sent, and the reply data go through the byte-count check that fills the
// words. The first bytes of an input choose the medium (RTU or ASCII), the
// echo, the request and how the rest is cut into pieces; the line's echo, or
// a check field that fits, may be put in front or at the end so that the
// deeper checks are reached too.
#include "replyfuzz.h"

#include <cstddef>
#include <cstdint>

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size < 5)
        return 0;
    TKelModbus_FrameContext context;
    context.Medium = (bytes[0] & 1) ? kmmModbusAscii : kmmModbusRtu;
    context.SerialEcho = bytes[0] & 2;
    if (bytes[0] & 4)
        context.Options.Include(kmoInvertErrorCheck);
    const int count = 1 + bytes[1] % 125;
    const std::uint8_t address = bytes[2];
    const int pieceLength = 1 + bytes[3] % 64;
    const int dataLength = 2 * count + 1; // byte count and words

    TKelBuffer sent = KelModbus_EncodeAdu(context, address, 0x03, fuzz::RegisterReadRequest(count));
    if (context.Medium == kmmModbusAscii) {
        TKelBuffer text;
        require(KelModbus_EncodeAsciiAdu(sent, text));
        sent = text;
    }
    const int expected = KelModbus_GetExpectedResponseLength(context, int(sent.size()), dataLength);

    TKelBuffer stream(reinterpret_cast<const char *>(bytes + 5), int(size - 5));
    // An RTU frame whose CRC fits.
    if ((bytes[4] & 1) && context.Medium == kmmModbusRtu)
        KelShared_AppendWord(stream, KelShared_Crc16(stream, 1, int(stream.size())), !(bytes[0] & 4));
    // An ASCII frame of the bytes, with its LRC.
    if ((bytes[4] & 1) && context.Medium == kmmModbusAscii) {
        TKelBuffer frame = stream;
        KelShared_AppendByte(frame, KelShared_Lrc(frame, 1, int(frame.size())));
        TKelBuffer text;
        if (KelModbus_EncodeAsciiAdu(frame, text))
            stream = text;
    }
    // The echo of the request in front.
    if ((bytes[4] & 2) && context.SerialEcho)
        stream.prepend(sent);

    TKelModbus_SerialReply collected(context, int(sent.size()), expected);
    TKelBuffer arrived;
    for (qsizetype at = 0; at < stream.size() && !collected.IsWhole(); at += pieceLength) {
        const TKelBuffer piece = stream.mid(at, pieceLength);
        arrived += piece;
        require(collected.Add(piece) == collected.IsWhole());
    }
    require(collected.IsWhole() == (arrived.size() >= expected));
    const TKelBuffer kept = arrived.left(TKelModbus_SerialReply::SerialReadLimit);
    const TKelBuffer reply = collected.Reply();
    // The echo is the first bytes, as long as the request; the rest is the reply.
    if (context.SerialEcho)
        require(kept.size() > sent.size() ? reply == kept.mid(sent.size()) : reply.isEmpty());
    else
        require(reply == kept);

    // On a line that echoes, a reply is checked only behind the echo.
    const TKelModbus_CheckResponseError echo = KelModbus_CheckEcho(context, sent, dataLength, collected.Received());
    require(int(echo) < KelModbus_CheckResponseErrorCount);
    if (context.SerialEcho && echo == kmeNone && !reply.isEmpty())
        require(collected.Received().startsWith(sent));

    // A reply that passes holds the whole reply: the expected length at least
    // (bytes after the data and before the check field are no data).
    if (fuzz::CheckRegisterReply(context, sent, count, reply)) {
        require(collected.IsWhole());
        require(reply.size() + (context.SerialEcho ? sent.size() : 0) >= expected);
    }
    return 0;
}
