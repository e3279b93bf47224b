/*
 * Asks one node address for its drive model and then its software version, and stores both in the
 * shared probe results only once both reads have succeeded.
 */
#include "comm/netprobe.h"

#include "comm/serialprobes.h"
#include "comm/transmit.h"
#include "model/drivemodel.h"
#include "model/modellookup.h"

#include <algorithm>

int Serial_ProbeNetworkNode(int address, const volatile bool *cancel)
{
    if (address < 1 || address > MAX_INVERTER_NETWORK)
        return -1;
    const auto node = static_cast<std::uint8_t>(address);
    const int model = Serial_ReadDriveModel(node, cancel);
    if (model < 0)
        return -1;
    // Clamping the whole part below keeps a negative or oversized version from wrapping in the
    // 16-bit cast.
    Currency version = 0;
    if (!Transmit_ReadDependencyValue(node, SignalList, ParameterList, cancel,
            { kmoAutoIgnoreError }, version, deiSoftwareVersion))
        return -1;
    // The integer part of the reported version.
    ProbedSoftwareVersion
        = static_cast<std::uint16_t>(std::clamp<Currency>(version / CURRENCY_ONE, 0, 0xFFFF));
    Default_GetModelName(model, ProbedModelText);
    return address;
}
