// Fixture of the live-window tests: the drive model of the simulated drive,
// a communication set-up window online with the drive simulator over RTU
// frames on TCP (so the simulator's log shows every request byte for byte,
// CRC included), and a scripted prompt.
#pragma once

#include "comm/serialsetup.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <memory>

namespace qd70test {

class PanelLinkTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator with the simulated drive's model and these further
    // arguments (--verbose is always given) and goes online with it: RTU
    // frames over TCP, or RTU on a serial line (serial port 1).
    void StartDrive(const QStringList &arguments = {},
                    DriveSimulator::Medium medium = DriveSimulator::Medium::RtuOverTcp);
    // The request frames the simulator received so far, as "01 10 25 01 ..." texts.
    QStringList Frames();
    // How many frames the simulator had received before this call, every
    // one of them (see DriveSimulator::settledLog): the baseline of a count.
    qsizetype SettledFrameCount();

    std::unique_ptr<DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
    ScriptedPrompt prompt;
};

} // namespace qd70test
