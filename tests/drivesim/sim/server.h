// The wire side of the simulator: Modbus TCP, RTU frames over TCP or RTU on a serial
// device, several drives on one bus, and the faults that happen on the wire.
#pragma once

#include "simdrive.h"

#include <csignal>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace drivesim {

enum class Medium { Tcp, RtuOverTcp, RtuSerial };

// The replies to the first `count` writes that touch registers first..last:
// the drive carries the writes out, but their replies are lost or garbled.
struct WriteReplyFault
{
    bool lost = true; // else garbled
    int count = 0;    // left
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};

struct WireFaults
{
    std::set<int> silentAddresses;
    int delayMs = 0;       // before every reply
    int badCrcEvery = 0;   // corrupt the CRC of every Nth reply (RTU framing only)
    int splitGapMs = -1;   // >= 0: send every reply in two parts with this pause between
    int dropAfter = 0;     // close a connection after this many replies (serial: fall silent)
    std::vector<WriteReplyFault> writeReplyFaults;
};

struct ServerOptions
{
    Medium medium = Medium::Tcp;
    int port = 0;            // TCP media; 0 = any free port
    std::string device;      // serial medium
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    WireFaults faults;
    RuntimeSwitches switches;
    bool verbose = false;
};

// Set by the signal handlers: trip the drives, toggle the freeze.
inline volatile std::sig_atomic_t g_tripRequested = 0;
inline volatile std::sig_atomic_t g_freezeToggles = 0;

// Serves the drives (by address) until `stop` is set. Prints "READY <medium> <where>" on
// standard output once it answers. Returns the process exit code.
int serve(const ServerOptions &options, std::map<int, Drive> &drives,
          const volatile std::sig_atomic_t &stop);

} // namespace drivesim
