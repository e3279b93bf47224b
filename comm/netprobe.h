// The probe of one node address on a multi-drop network: does a drive
// answer there, and which model and software version does it report.
#pragma once

#include <QString>

#include <cstdint>

// What the last successful probe found.
inline std::uint16_t ProbedSoftwareVersion = 0;
inline QString ProbedModelText;

// Reads the drive model and then the software version of the address, with
// errors ignored automatically and the given cancel flag. Returns the
// address when both reads succeed (and fills the probe results), else -1.
int Serial_ProbeNetworkNode(int address, const volatile bool *cancel);
