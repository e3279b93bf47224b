/*
 * Works out which drive reads the four meters need and carries them out. Building a record links
 * it to a leader and adds its signal groups there; the cycle then reads with the leader's mask and
 * skips later meters on the same node. Building and reading therefore both run from meter 1
 * upwards.
 */
#include "panels/monitorrequests.h"

#include "comm/transmit.h"
#include "model/drivemodel.h"
#include "model/oscaccess.h"

namespace {

bool validMeter(int n)
{
    return n >= 1 && n <= 4;
}

} // namespace

void Monitor_BuildMeterRequest(int n, std::uint16_t node, std::int32_t signal)
{
    if (!validMeter(n))
        return;
    TMeterRequest &r = MeterRequests[std::size_t(n)];
    r.Node = node;
    r.Signal = signal;
    r.Enabled = node != 0 && !Osc_IsNumeric(SignalList, signal);
    // The link comes first because the mask bits go to the leader it finds.
    Monitor_LinkSharedNode(n);
    Monitor_BuildGroupMask(n);
}

void Monitor_LinkSharedNode(int n)
{
    if (!validMeter(n))
        return;
    TMeterRequest &r = MeterRequests[std::size_t(n)];
    r.Leader = std::uint8_t(n);
    if (!r.Enabled)
        return;
    // With meters 1 and 3 enabled on node 7, meter 3 stops at i = 1 and gets Leader 1.
    for (int i = 1; i <= n; ++i) {
        const TMeterRequest &other = MeterRequests[std::size_t(i)];
        if (other.Enabled && other.Node == r.Node) {
            r.Leader = std::uint8_t(i);
            return;
        }
    }
}

void Monitor_BuildGroupMask(int n)
{
    if (!validMeter(n))
        return;
    TMeterRequest &r = MeterRequests[std::size_t(n)];
    r.Mask = 0;
    TMeterRequest &leader = MeterRequests[r.Leader];
    for (int g = 1; g <= 8; ++g) {
        const TSignalGroup &group = SignalGroupTable[std::size_t(g)];
        // Group 3 adds bit value 8; bits from earlier meters stay.
        if (group.First <= r.Signal && r.Signal <= group.Last)
            leader.Mask = std::uint16_t(leader.Mask | (1u << g));
    }
}

bool Monitor_ReadMeterSignal(int n, TMonitorNodeSet &nodesRead, const volatile bool *abort)
{
    if (!validMeter(n))
        return false;
    VarDrive_SelectScaleSet(n);
    const TMeterRequest &r = MeterRequests[std::size_t(n)];
    if (!r.Enabled)
        return true;
    if (nodesRead.test(r.Node))
        return true;
    if (!Transmit_ReadSignalGroups(std::uint8_t(r.Node), r.Mask, abort))
        return false;
    // Marked only after success, so a failed read does not count as done.
    nodesRead.set(r.Node);
    return true;
}

bool Monitor_ReadMeterBaseValuesOf(int n, bool multiDrop, const volatile bool *abort)
{
    if (!validMeter(n))
        return false;
    const TMeterRequest &r = MeterRequests[std::size_t(n)];
    if (!r.Enabled)
        return true;
    return Transmit_ReadBaseValues(std::uint8_t(r.Node), n, !multiDrop, abort);
}
