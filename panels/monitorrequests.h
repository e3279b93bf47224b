// What one polling cycle of the monitor panel reads: one request record per
// meter, rebuilt at every "Monitor On". The first enabled meter of a node (its
// leader) carries the signal groups of every meter on that node, so each
// cycle reads each node once, one request per needed group.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

struct TMeterRequest
{
    std::uint16_t Mask = 0;   // bit g (1..8): signal group g is read for this meter's node
    std::uint16_t Node = 0;   // Modbus address of the meter's drive; 0 = none
    bool Enabled = false;     // the meter is polled
    std::int32_t Signal = -1; // signal item number selected for the meter
    std::uint8_t Leader = 0;  // 1..4: the meter whose read serves this meter's node
};

// [1..4]; entry 0 unused.
inline std::array<TMeterRequest, 5> MeterRequests{};

// The nodes read so far in the current cycle, one bit per address.
using TMonitorNodeSet = std::bitset<256>;

// Builds meter n's record from its node and signal (meters are built 1 to 4
// in order, so a leader's mask is in place before later meters add to it).
void Monitor_BuildMeterRequest(int n, std::uint16_t node, std::int32_t signal);
// Leader := n; an enabled meter follows the first enabled meter of its node.
void Monitor_LinkSharedNode(int n);
// Clears meter n's mask, then sets the bits of the signal's groups in its leader's.
void Monitor_BuildGroupMask(int n);

// Reads meter n's node in the cycle unless another meter already did (or the
// meter is not polled): one read per group of its mask, with the abort flag as
// cancel flag. Selects scale set n first, so the signal accessors scale with
// its node's base values. True on success or when no request was needed.
bool Monitor_ReadMeterSignal(int n, TMonitorNodeSet &nodesRead, const volatile bool *abort);
// The base values of meter n's node into scale set n (copied into the later
// sets on a single-drive link). True without a request for a meter not polled.
bool Monitor_ReadMeterBaseValuesOf(int n, bool multiDrop, const volatile bool *abort);
