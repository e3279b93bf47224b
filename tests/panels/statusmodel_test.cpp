// The status step against the drive simulator: the signal groups the drive
// model defines, the indicators of a tripped drive, and the status texts.
#include "panels/statusmodel.h"

#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "panelfixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using qd70test::PanelLinkTest;

TEST_F(PanelLinkTest, StatusReadsOnlyTheSignalGroupsThatExist)
{
    StartDrive();
    // Groups 1 to 6 hold signals; 7 and 8 are empty.
    EXPECT_EQ(Status_SignalGroupMask(), 0x7E);
    bool abort = false;
    EXPECT_TRUE(Status_ReadStatusBlock(1, &abort));
    // Asking for the empty groups as well is what failed every step before.
    EXPECT_FALSE(Transmit_ReadSignalGroups(1, 0x1FE, &abort));
}

TEST_F(PanelLinkTest, IndicatorsOfATrippedDrive)
{
    StartDrive({"--trip", "2"});
    bool abort = false;
    ASSERT_TRUE(Status_ReadStatusBlock(1, &abort));
    const TStatusIndicators s = Status_ReadIndicators(false);
    EXPECT_TRUE(s.Fault);
    EXPECT_FALSE(s.Ready);
    EXPECT_TRUE(s.Stop);
    EXPECT_FALSE(s.Run);
    EXPECT_TRUE(s.Forward);
    EXPECT_FALSE(s.Reverse);
    EXPECT_TRUE(s.FaultLed);
    EXPECT_EQ(s.FaultText, "OC - Over current at stop");
    // The simulator keeps S3 and S5 closed and the relay open while stopped.
    EXPECT_EQ(s.Inputs, (std::array<bool, 5>{false, false, true, false, true}));
    EXPECT_FALSE(s.Relay);
    EXPECT_EQ(s.Values[1], "0.00"); // output frequency
}

TEST_F(PanelLinkTest, IndicatorsOfAHealthyDrive)
{
    StartDrive();
    bool abort = false;
    ASSERT_TRUE(Status_ReadStatusBlock(1, &abort));
    const TStatusIndicators s = Status_ReadIndicators(false);
    EXPECT_TRUE(s.Ready);
    EXPECT_FALSE(s.Fault);
    EXPECT_FALSE(s.FaultLed);
    EXPECT_EQ(s.FaultText, "---");
    EXPECT_EQ(s.Values[0], "60.00"); // the simulator's reference
}

TEST_F(PanelLinkTest, AStatusReadOfASilentDriveFails)
{
    StartDrive({"--silent", "1"});
    setup->Close_Communications();
    setup->Response_Delay_Ip->setText(QStringLiteral("5"));
    setup->open_communications();
    bool abort = false;
    EXPECT_FALSE(Status_ReadStatusBlock(1, &abort));
    EXPECT_TRUE(prompt.Records.isEmpty()); // errors are ignored: no dialog
}

TEST(StatusTexts, StatusBarAndReportLabel)
{
    const struct
    {
        TLiveStatusState State;
        const char *Text;
    } cases[] = {
        {{true, false, false, false}, " STATUS: OFF (Click start button to activate real-time status and diagnostics)"},
        {{false, false, false, false}, " STATUS: OFF"},
        {{true, false, true, false}, " STATUS: ACTIVE"},
        {{false, true, false, false}, " STATUS: DEMO RUNNING"},
        // A loop that a failed read ended says so, online and once offline.
        {{true, false, false, true}, " STATUS: OFF, NO RESPONSE FROM DRIVE (Click start button to retry)"},
        {{false, false, false, true}, " STATUS: OFF, NO RESPONSE FROM DRIVE"},
        {{true, false, true, true}, " STATUS: ACTIVE"},
        {{false, true, false, true}, " STATUS: DEMO RUNNING"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Status_StateText(c.State), QString::fromLatin1(c.Text))
            << c.State.Online << c.State.DemoRunning << c.State.LoopRunning << c.State.ReadFailed;
    EXPECT_EQ(Status_ReportOnlineLabel(false, true), "DEMO MODE");
    EXPECT_EQ(Status_ReportOnlineLabel(true, false), "ONLINE");
    EXPECT_EQ(Status_ReportOnlineLabel(false, false), "OFFLINE");
    EXPECT_EQ(Status_Caption(false), "QD70 Status : OFFLINE");
}
