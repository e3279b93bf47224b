// Ending a link between the program and the drive simulator, shared by the
// tests and benchmarks that go online with it.
#pragma once

#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "support/drivesim_launcher.h"

#include <memory>

namespace qd70test {

// The set-up closes its connection and goes, then the simulator ends; the
// program is offline afterwards.
inline void CloseSimulatorLink(std::unique_ptr<TSerialSetup> &setup, std::unique_ptr<DriveSimulator> &sim)
{
    if (setup)
        setup->Close_Communications();
    SerialSetup = nullptr;
    setup.reset();
    sim.reset();
    Online = false;
}

} // namespace qd70test
