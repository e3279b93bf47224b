// The drive tables of one model and software version, built as the program
// builds them after a model selection, for the benchmarks that read files.
#pragma once

#include "model/appstate.h"
#include "model/drivesize.h"

#include <cstdint>

namespace benchmodel {

inline void Build(std::int32_t modelCode, std::int32_t version)
{
    DriveSize_Initialize();
    DriveModelCode = modelCode;
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[static_cast<std::size_t>(i)]->FlashNum == version)
            SoftwareVersionIndex = i;
    DriveSize_BuildDriveTables(1);
    FlashFileNumber = version;
}

} // namespace benchmodel
