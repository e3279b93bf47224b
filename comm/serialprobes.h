// Single questions and orders for the connected drive, made through the
// values by role: is it running, which software version and model does it
// report, write the reset parameter, set its clock; and the "Scan Results"
// hand-off of what was found.
#pragma once

#include <QString>

#include <cstdint>

class TWinV;

// The "Scan Results" window created at start-up (nullptr: made on demand).
inline TWinV *WinV = nullptr;

// Reads the operation state of the current drive (no options: a failure goes
// to the error dialog). True when the read succeeded.
bool Serial_IsDriveRunning(bool &running);
// True when the drive is known to be stopped; a running drive gets the
// warning "Stop the QD70 first.".
bool Serial_CheckDriveStopped();
// Software version number of the current drive, or -1.
int Serial_ReadSoftwareVersion();
bool Serial_ReadSoftwareVersionAt(std::uint8_t address, std::uint16_t &version);
// The canonical code of the model row that holds the drive's code, 0 when no
// row does, -1 when the read failed.
int Serial_ReadDriveModel(std::uint8_t address, const volatile bool *abort);
// Version / 1000 with two decimals in the locale's number format.
void Serial_FormatSoftwareVersion(std::uint16_t version, QString &text);
// Reads version and model, fills "Scan Results" and shows it when the option
// asks for it. Both outputs are -1 when a read failed.
void Serial_ShowScanResults(int &version, int &modelCode);
bool Serial_WriteResetParameter(std::uint16_t value);
// Reports success and sends nothing: the drive's clock is not set over the bus.
bool Serial_WriteDriveClock(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                            std::uint16_t minute, std::uint16_t second);

// The read of the communication test: the software version at the address,
// no request options, the test's cancel flag.
bool Serial_TestRead(std::uint8_t address, const volatile bool *cancel);
