/*
 * Checks the drive state that the whole program shares: the start values, the table that links
 * roles to items, the scale sets, the range steps and the item lookup. The tests write the globals
 * directly, so those that rely on start values call VarDrive_InitDriveVariables first. What a test
 * leaves behind is seen by the next one in the same process, which is why some tests end by taking
 * their entries out again.
 */
#include "model/appstate.h"
#include "model/drivemodel.h"

#include <gtest/gtest.h>

TEST(DriveModelState, StartValues)
{
    // Disturb a few values, then check that the init restores the documented start values.
    DriveModelCode = 9999;
    DriveAddress = 77;
    BusToken = 2;
    Online = true;
    Prg_L2 = false;
    Prg_NSC = 200;
    NetworkScanTable[5].NODE_ID = true;
    ProjectInfoLines[3].LINE = "x";
    VarDrive_InitDriveVariables();

    EXPECT_FALSE(ApplicationReady);
    EXPECT_EQ(DriveModelCode, 1102);
    EXPECT_EQ(DriveModelIndex, 0);
    EXPECT_EQ(SoftwareVersionIndex, 0);
    EXPECT_EQ(DriveAddress, 1);
    EXPECT_EQ(BusToken, 1);
    EXPECT_FALSE(Online);
    EXPECT_EQ(TrendSampleRate, 10);
    EXPECT_EQ(BusyCounter.load(), 0);
    EXPECT_TRUE(Prg_L2 && Prg_L4 && Prg_L20 && Prg_L21 && Prg_L26 && Prg_L28);
    EXPECT_FALSE(Prg_L1A || Prg_L5 || Prg_L6 || Prg_L7 || Prg_L8 || Prg_L13 || Prg_L16 || Prg_L17
                 || Prg_L18 || Prg_L19 || Prg_L22 || Prg_L23 || Prg_L24 || Prg_L27 || AdvancedMode);
    EXPECT_EQ(Prg_NSC, 16);
    EXPECT_FALSE(NetworkScanTable[5].NODE_ID);
    EXPECT_TRUE(ProjectInfoLines[3].LINE.isEmpty());
    EXPECT_FALSE(TempFolder.isEmpty());
    // The folders are kept without a closing slash; VarDrive_GetTempPath adds one when it hands
    // the path out.
    EXPECT_FALSE(TempFolder.endsWith('/'));
    EXPECT_FALSE(ProgramFolder.endsWith('/'));
}

TEST(DriveModelState, RolesStartUnassigned)
{
    VarDrive_InitDriveVariables();
    for (int role = 1; role <= DEI_LAST_PARAMETER; ++role) {
        EXPECT_FALSE(VarDrive_SignalDependencyAssigned(role));
        EXPECT_FALSE(VarDrive_ParameterDependencyAssigned(role));
    }
    // One table holds the links of both kinds of role. An item number stored under a parameter
    // role must answer only the parameter query, never the signal query for the same index.
    DependencyIndexToItem[deiMotorFla] = 12;
    EXPECT_TRUE(VarDrive_ParameterDependencyAssigned(deiMotorFla));
    EXPECT_FALSE(VarDrive_SignalDependencyAssigned(deiMotorFla));
    // ParameterDependencyToNum counts from the first parameter role, so the offset has to be taken
    // off the role before the call.
    EXPECT_EQ(ParameterDependencyToNum(deiMotorFla - DEI_FIRST_PARAMETER), 12);
    EXPECT_TRUE(VarDrive_IsScalingDependency(Max_Curr));
    EXPECT_FALSE(VarDrive_IsScalingDependency(deiPMMotorFrequency));
    // Takes item 12 away again, as the table outlives this test.
    DependencyIndexToItem[deiMotorFla] = -1;
}

TEST(DriveModelState, ScaleSelectorIsNormalised)
{
    VarDrive_InitDriveVariables();
    struct Case
    {
        int selector;
        int used;
    } cases[] = {{0, 1}, {1, 1}, {4, 4}, {6, 6}, {7, 6}, {200, 6}};
    // The value is stored through the set that should be used and read back through the raw
    // selector. For selector 7 it is 1006, written to set 6; a selector that landed in another set
    // would not find it.
    for (auto c : cases) {
        VarDrive_SelectScaleSet(c.used);
        VarDrive_SetScaleValue(Max_Freq, 1000 + c.used);
        VarDrive_SelectScaleSet(c.selector);
        EXPECT_EQ(VarDrive_GetScaleValue(Max_Freq), 1000 + c.used) << c.selector;
    }
    VarDrive_SelectScaleSet(1);
    VarDrive_SetScaleValue(Max_Volt, 42);
    ScaleTable.Selector = 0; // a raw 0 in the table reads as set 1
    EXPECT_EQ(VarDrive_GetScaleValue(Max_Volt), 42);
    EXPECT_EQ(VarDrive_GetScaleValue(deiMotorFla), 0); // not a scaling role
}

TEST(DriveModelState, RangeStepWithoutRanges)
{
    TPrmRangeStep rs;
    rs.Divisor = 100 * CURRENCY_ONE;
    EXPECT_EQ(PrmRangeStep_Get(rs, 1), 0);
    EXPECT_EQ(PrmRangeStep_Get(rs, 2), 0);
    EXPECT_EQ(PrmRangeStep_Get(rs, 3), 100 * CURRENCY_ONE);
    EXPECT_TRUE(PrmRangeStep_GetUnitText(rs).isEmpty());
    // Writing to an empty step creates its first range. The unit text set later goes into that
    // same range, so the size stays 1.
    PrmRangeStep_Set(rs, 2, 5 * CURRENCY_ONE);
    ASSERT_EQ(rs.Ranges.size(), 1u);
    EXPECT_EQ(PrmRangeStep_Get(rs, 2), 5 * CURRENCY_ONE);
    EXPECT_EQ(PrmRangeStep_Get(rs, 1), 0);
    PrmRangeStep_SetUnitText(rs, "Hz");
    EXPECT_EQ(PrmRangeStep_GetUnitText(rs), "Hz");
    EXPECT_EQ(rs.Ranges.size(), 1u);
}

TEST(DriveModelState, ItemValidityAndColumns)
{
    VarDrive_InitDriveVariables();
    ParameterList[1] = std::make_unique<PRM_REC>();
    ParameterCount = 1;
    EXPECT_TRUE(Prm_IsValidIndex(ParameterList, 1));
    EXPECT_FALSE(Prm_IsValidIndex(ParameterList, 0));
    EXPECT_FALSE(Prm_IsValidIndex(ParameterList, 2));
    EXPECT_EQ(Prm_Item(ParameterList, 2), nullptr);
    ParameterCount = 2; // counted but no record in the slot
    EXPECT_FALSE(Prm_IsValidIndex(ParameterList, 2));
    // Drops the record and the count together, so that no later test finds a counted item.
    ParameterList[1].reset();
    ParameterCount = 0;

    EXPECT_EQ(Prm_ResolveColumn(3), 3);
    EXPECT_EQ(Prm_ResolveColumn(4), 4);
    // Columns 3 and 4 stand for themselves, while these four follow the control mode in force.
    for (int c : {5, 7, 8, 9})
        EXPECT_EQ(Prm_ResolveColumn(c), ControlMode);
    // The larger code comes first on purpose: both ends still count as inside, and 1211 is already
    // outside.
    TInvNum range{1210, 1205};
    EXPECT_TRUE(VarDrive_ModelCodeInRange(range, 1205));
    EXPECT_TRUE(VarDrive_ModelCodeInRange(range, 1210));
    EXPECT_FALSE(VarDrive_ModelCodeInRange(range, 1211));
}
