/*
 * Asks the connected drive a few short questions (is it running, which software version, which
 * model) and writes its reset parameter. The reads go through one helper that names the parameter
 * by its role, and the values come back as fixed-point Currency, which the callers scale or round
 * to whole numbers. The probes without an address argument use the global DriveAddress. The scan
 * display builds on the version and model reads.
 */
#include "comm/serialprobes.h"

#include "comm/transmit.h"
#include "comm/winview.h"
#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/modellookup.h"
#include "platform/prompt.h"

#include <QLabel>

#include <cmath>
#include <memory>

namespace {

// A drive value rounded to a whole number (nearest, ties to even).
std::int64_t wholeNumber(Currency value)
{
    return static_cast<std::int64_t>(std::nearbyint(static_cast<long double>(value) / CURRENCY_ONE));
}

bool readRole(std::uint8_t address, const volatile bool *cancel, TKelModbus_Options options, Currency &value,
              int role)
{
    return Transmit_ReadDependencyValue(address, SignalList, ParameterList, cancel, options, value, role);
}

std::uint8_t currentAddress()
{
    return static_cast<std::uint8_t>(DriveAddress);
}

} // namespace

bool Serial_IsDriveRunning(bool &running)
{
    running = false;
    Currency state = 0;
    if (!readRole(currentAddress(), nullptr, {}, state, deiOperationState))
        return false;
    // Only a value of exactly 1 counts as running. A failed read has already returned false above,
    // so callers must test the result before trusting the flag.
    running = state == CURRENCY_ONE;
    return true;
}

bool Serial_CheckDriveStopped()
{
    bool running = false;
    // False here means the state could not be read, so this function adds no warning of its own; a
    // caller sees the same false as for a running drive.
    if (!Serial_IsDriveRunning(running))
        return false;
    if (running) {
        Prompt_Warning(QStringLiteral("Stop the QD70 first."));
        return false;
    }
    return true;
}

int Serial_ReadSoftwareVersion()
{
    Currency version = 0;
    if (!readRole(currentAddress(), nullptr, {kmoAutoIgnoreError}, version, deiSoftwareVersion))
        return -1;
    return static_cast<int>(wholeNumber(version));
}

bool Serial_ReadSoftwareVersionAt(std::uint8_t address, std::uint16_t &version)
{
    version = 0;
    Currency value = 0;
    if (!readRole(address, nullptr, {kmoAutoIgnoreError}, value, deiSoftwareVersion))
        return false;
    version = static_cast<std::uint16_t>(wholeNumber(value));
    return true;
}

int Serial_ReadDriveModel(std::uint8_t address, const volatile bool *abort)
{
    Currency value = 0;
    if (!readRole(address, abort, {kmoAutoIgnoreError}, value, deiDriveModel))
        return -1;
    const auto code = static_cast<std::int32_t>(wholeNumber(value));
    const int row = Default_GetModelIndex(code, 0);
    // The row is 1-based, so row 1 is table entry 0. The bounds are tested before the entry is
    // touched, and an empty entry also gives 0, which keeps an unknown model apart from the -1 of
    // a failed read.
    if (row < 1 || row > static_cast<int>(DriveModelTable.size()) || !DriveModelTable[static_cast<std::size_t>(row - 1)])
        return 0;
    return DriveModelTable[static_cast<std::size_t>(row - 1)]->InvNum.Maximum;
}

void Serial_FormatSoftwareVersion(std::uint16_t version, QString &text)
{
    text = KelShared_FormatFloat(0, 2, false, version / 1000.0);
}

void Serial_ShowScanResults(int &version, int &modelCode)
{
    // Both results stay -1 unless both reads succeed, even when the version label has already been
    // set.
    version = -1;
    modelCode = -1;
    const int found = Serial_ReadSoftwareVersion();
    if (found < 0)
        return;
    // Owns a window made just for this call; an existing WinV is only borrowed and must not be
    // deleted here.
    std::unique_ptr<TWinV> onDemand;
    TWinV *window = WinV;
    if (!window) {
        onDemand = std::make_unique<TWinV>();
        window = onDemand.get();
    }
    QString text;
    Serial_FormatSoftwareVersion(static_cast<std::uint16_t>(found), text);
    window->FVLABEL->setText(text);
    const int model = Serial_ReadDriveModel(currentAddress(), nullptr);
    if (model < 0)
        return;
    version = found;
    modelCode = model;
    Default_GetModelName(model, text);
    window->DTLABEL->setText(text);
    if (Prg_L12)
        window->exec();
}

bool Serial_WriteResetParameter(std::uint16_t value)
{
    // Currency is scaled by CURRENCY_ONE, so a value of 3 is passed as 3 * CURRENCY_ONE.
    return Transmit_WriteDependencyValue(currentAddress(), SignalList, ParameterList, nullptr, {kmoAutoIgnoreError},
                                         static_cast<Currency>(value) * CURRENCY_ONE, deiResetParameter);
}

bool Serial_WriteDriveClock(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t)
{
    return true;
}

bool Serial_TestRead(std::uint8_t address, const volatile bool *cancel)
{
    Currency version = 0;
    return readRole(address, cancel, {}, version, deiSoftwareVersion);
}
