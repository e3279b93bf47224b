// The simulation window: its controls feed the model and its timers show it.
#include "panels/sim.h"

#include "platform/widgets/gauges.h"
#include "support/simmodel.h"
#include "support/waituntil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Builds the drive model first and runs the form in an inner scope, so the form is destroyed
// before the model is disposed. Widget values go in, the running timers carry them through, and
// the test polls the output display until it rises above 1.
TEST(SimWindow, PowerKeypadRunAndTheDisplaysFollow)
{
    ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
    {
        TSimForm sim;
        sim.show();
        EXPECT_TRUE(sim.ControlLoopTimer->isActive());
        // Called directly, so the check needs no wait for the timer.
        sim.OperatorLedTimerTimer();
        EXPECT_TRUE(sim.DisplayOff->isVisible());
        sim.MainPower->SetActive(true);
        sim.KPPOT->SetPosition(5);
        sim.RunKey->click();
        EXPECT_TRUE(qd70test::WaitUntil([&] { return sim.FOUTDisplay->Value() > 1.0; }));
        EXPECT_FALSE(sim.DisplayOff->isVisible());
        EXPECT_GT(sim.RPM->Value(), 0.0);
        EXPECT_TRUE(sim.FWDLED->Active());
        sim.close();
        EXPECT_FALSE(sim.ControlLoopTimer->isActive());
        EXPECT_FALSE(sim.OperatorLedTimer->isActive());
    }
    qd70test::DisposeSimulatedDriveModel();
}
