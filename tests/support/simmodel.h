// The drive model of the drive the simulator runs by default in the program's
// tests (model 1205, software 1070), and a libmodbus client that sees the
// simulator independently of the program's master (header only: only test
// programs that link libmodbus include it).
#pragma once

#include "model/drivemodel.h"
#include "model/drivesize.h"

#include <QStringList>

namespace qd70test {

// Row of the software-version table with this number, -1 when none.
inline int VersionIndexOf(int number)
{
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[static_cast<std::size_t>(i)]
            && SoftwareVersionTable[static_cast<std::size_t>(i)]->FlashNum == number)
            return i;
    return -1;
}

// Builds the drive tables of a 1205 drive on software 1070; false when the version is missing.
inline bool BuildSimulatedDriveModel()
{
    DriveSize_Initialize();
    DriveModelCode = 1205;
    SoftwareVersionIndex = VersionIndexOf(1070);
    if (SoftwareVersionIndex < 0)
        return false;
    DriveSize_BuildDriveTables(1);
    return true;
}

inline void DisposeSimulatedDriveModel()
{
    DriveSize_DisposeDriveTables();
    VarDrive_InitDriveVariables();
}

inline QStringList SimulatedDriveArguments()
{
    return {"--model", "1205", "--version", "1070"};
}

} // namespace qd70test
