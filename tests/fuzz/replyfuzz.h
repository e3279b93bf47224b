// The end of a register read's reply path, shared by the reply-path fuzzers:
// the checks of the reply against the request as sent, then the byte-count
// check that fills the words.
#pragma once

#include "comm/kelmodbus.h"
#include "fuzzrequire.h"

#include <cstdint>
#include <vector>

namespace fuzz {

// The request of a read of count registers from register 0100 hex.
inline TKelBuffer RegisterReadRequest(int count)
{
    TKelBuffer request;
    KelShared_AppendWord(request, 0x0100, false);
    KelShared_AppendWord(request, std::uint16_t(count), false);
    return request;
}

// Checks the reply of a read of count registers; true when it passed, and
// then its data filled the words exactly when their byte count was right.
inline bool CheckRegisterReply(const TKelModbus_FrameContext &context, const TKelBuffer &sent, int count,
                               const TKelBuffer &reply)
{
    const int dataLength = 2 * count + 1;
    TKelBuffer data = "stale";
    const TKelModbus_CheckResponseError result = KelModbus_CheckResponse(context, sent, dataLength, reply, data);
    require(int(result) < KelModbus_CheckResponseErrorCount);
    if (result != kmeNone) {
        require(data.isEmpty());
        return false;
    }
    require(data.size() == dataLength);

    std::vector<std::uint16_t> values(std::size_t(count), 0xA5A5);
    const bool decoded = KelModbus_DecodeRegisterData(data, values);
    require(decoded == (std::uint8_t(data.at(0)) == 2 * count));
    for (int i = 0; i < count; ++i) {
        const std::uint16_t word = std::uint16_t(std::uint8_t(data.at(1 + 2 * i)) << 8 | std::uint8_t(data.at(2 + 2 * i)));
        require(values[std::size_t(i)] == (decoded ? word : 0xA5A5));
    }
    return true;
}

} // namespace fuzz
