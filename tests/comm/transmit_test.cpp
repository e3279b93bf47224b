// Drive values by role on small hand-made drive models, against a libmodbus
// server as the drive: chains, unassigned roles, bit writes, register lists,
// signal groups, base values, the node check, PID values and block writes.
#include "comm/rangetransfer.h"
#include "comm/serialprobes.h"
#include "comm/transferstate.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/defaults.h"
#include "model/drivesize.h"
#include "model/valueaccess.h"
#include "modbuspeers.h"
#include "support/driveitems.h"
#include "transmitlink.h"

#include <gtest/gtest.h>

using qd70test::Read;
using qd70test::SentRequest;
using qd70test::Write;
using qd70test::V;

namespace {


// A parameter playing a role at a register.
PRM_REC &roleParameter(qd70test::DriveItemsScope &items, int role, std::uint16_t reg, Currency divisor = V(1))
{
    PRM_REC &rec = items.AddParameter(0, divisor, 0, V(6000));
    rec.PRMADDR = reg;
    // Item numbers start at 1, so the count right after adding is the number of the new item.
    // Adding another item before this line would give the role to the wrong one.
    DependencyIndexToItem[static_cast<std::size_t>(role)] = ParameterCount;
    return rec;
}

// A plain signal (whole numbers) at a register, optionally playing a role.
PRM_REC &signalAt(qd70test::DriveItemsScope &items, std::uint16_t reg, int role = deiNone)
{
    PRM_REC &rec = items.AddSignal(6, QStringLiteral("Signal"), V(1), 0, V(65535));
    rec.PRMADDR = reg;
    // Signal and parameter roles share one table; for a signal role the entry counts in the signal
    // list. A signal without a role leaves the table as it is.
    if (role != deiNone)
        DependencyIndexToItem[static_cast<std::size_t>(role)] = SignalCount;
    return rec;
}

class RoleTransfer : public qd70test::DriveLinkTest
{
protected:
    // GoogleTest calls this once before the suite's first test, so the tables are shared by the
    // suite's tests and freed after the last one.
    static void SetUpTestSuite()
    {
        // The drive-model table (model rows and codes) stays from the start-up build.
        DriveSize_Initialize();
    }
    static void TearDownTestSuite() { DriveSize_DisposeDriveTables(); }

    void SetUp() override
    {
        DriveLinkTest::SetUp();
        items = std::make_unique<qd70test::DriveItemsScope>();
        // The server has to listen before the master connects, since its port is known only once
        // it has started.
        server = LibmodbusServer::StartTcp();
        ASSERT_TRUE(server);
        OpenTcp(server->Port());
        // The tests set these globals freely; TearDown puts them back so that one test's model
        // does not reach the next.
        savedModel = DriveModelCode;
        savedL24 = Prg_L24;
        TransferCancel = false;
    }
    void TearDown() override
    {
        // The base class closes the link first, while the server still listens and the items still
        // exist; only then are both released.
        DriveLinkTest::TearDown();
        server.reset();
        items.reset();
        DriveModelCode = savedModel;
        Prg_L24 = savedL24;
        TransferCancel = false;
    }

    std::unique_ptr<qd70test::DriveItemsScope> items;
    std::unique_ptr<LibmodbusServer> server;
    std::int32_t savedModel = 0;
    bool savedL24 = false;
};

TEST_F(RoleTransfer, RolesWithoutAnItemFailWithoutARequest)
{
    // Two roles are given items so that the lookup has a filled table to miss in; the roles asked
    // for are others.
    roleParameter(*items, deiMotorFla, 10);
    signalAt(*items, 11, deiOutputCurrent);
    // Unassigned parameter and signal roles, no role, and the scaling maxima.
    for (int role : {int(deiAutoTuning), int(deiOutputVoltage), int(deiNone), int(Max_AIn1), int(Scaling_Hz), 156}) {
        // Starts away from zero to show that a failed read clears the result instead of leaving
        // it.
        Currency value = 12345;
        EXPECT_FALSE(Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {}, value, role)) << role;
        EXPECT_EQ(value, 0) << role;
        EXPECT_FALSE(Transmit_WriteDependencyValue(1, SignalList, ParameterList, nullptr, {}, V(1), role)) << role;
    }
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(server->Requests(), 0);
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(RoleTransfer, ParameterAndSignalRolesLandWhereTheyBelong)
{
    PRM_REC &fla = roleParameter(*items, deiMotorFla, 10, V(10)); // 0.1 A per step
    signalAt(*items, 11, deiOutputCurrent);
    // Through the divisor of 10, register value 125 reads as 12.5, and the 7.3 written further
    // down goes out as 73; the signal's divisor of 1 leaves 42 as it is.
    server->SetRegister(10, 125);
    server->SetRegister(11, 42);

    Currency value = 0;
    ASSERT_TRUE(Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {}, value, deiMotorFla));
    EXPECT_EQ(value, V(12.5));
    EXPECT_EQ(fla.Value_Index[COL_DRIVE], V(12.5));
    EXPECT_EQ(fla.Value_Index[ControlMode], 0) << "the working value stays";
    ASSERT_TRUE(Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {}, value, deiOutputCurrent));
    EXPECT_EQ(value, V(42));

    ASSERT_TRUE(Transmit_WriteDependencyValue(1, SignalList, ParameterList, nullptr, {}, V(7.3), deiMotorFla));
    EXPECT_EQ(server->Register(10), 73);
    EXPECT_EQ(fla.Value_Index[COL_DRIVE], V(7.3));
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 10, 1}, {Read, 11, 1}, {Write, 10, 1}}));
}

TEST_F(RoleTransfer, ChainOfThirteenIsOneRequestFourteenFailsWithoutOne)
{
    PRM_REC &first = roleParameter(*items, deiMotorFla, 20);
    first.EDIT_TYPE = 25;
    // Twelve continuations at registers 21 to 32 join the head at 20, which makes thirteen
    // adjacent registers in one request. Register 20 + k holds 100 + k, so each word tells its
    // place.
    for (int k = 1; k < 13; ++k) {
        items->AddContinuation().PRMADDR = static_cast<std::uint16_t>(20 + k);
        server->SetRegister(20 + k, static_cast<std::uint16_t>(100 + k));
    }
    // The value spans the first two words: 0x0002 * 0x10000 + 0x5678 = 0x25678. Register 21
    // therefore loses the 101 it got in the loop.
    server->SetRegister(20, 0x5678);
    server->SetRegister(21, 0x0002);

    Currency value = 0;
    ASSERT_TRUE(Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {}, value, deiMotorFla));
    EXPECT_EQ(value, V(0x25678)) << "word 0 low, word 1 high";
    EXPECT_EQ(Prm_Item(ParameterList, 13)->Value_Index[COL_DRIVE], V(112));
    ASSERT_TRUE(Transmit_WriteDependencyValue(1, SignalList, ParameterList, nullptr, {}, V(0x30001), deiMotorFla));
    EXPECT_EQ(server->Register(20), 1);
    EXPECT_EQ(server->Register(21), 3);
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 20, 13}, {Write, 20, 13}}));

    // Register 33 follows on directly, so it is the length of fourteen alone that makes both calls
    // fail.
    items->AddContinuation().PRMADDR = 33;
    sent.clear();
    EXPECT_FALSE(Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {}, value, deiMotorFla));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(Transmit_WriteDependencyValue(1, SignalList, ParameterList, nullptr, {}, V(1), deiMotorFla));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(RoleTransfer, FailedReadLeavesTheChainAsItWas)
{
    PRM_REC &rec = roleParameter(*items, deiMotorFla, 250); // the server has no register 250
    // Marks that tell the two results apart: the failed read clears value but must not touch the 9
    // in the drive column.
    rec.Value_Index[COL_DRIVE] = V(9);
    Currency value = 1;
    EXPECT_FALSE(
        Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {kmoAutoIgnoreError}, value, deiMotorFla));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(rec.Value_Index[COL_DRIVE], V(9));
    // Errors allowed to be ignored: a chain of one register is not sent again
    // on its own; the read fails and the drive column keeps what it held.
    value = 1;
    EXPECT_FALSE(
        Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {kmoAllowIgnoreError}, value, deiMotorFla));
    EXPECT_EQ(rec.Value_Index[COL_DRIVE], V(9));
    EXPECT_EQ(value, 0);
    // A failed write keeps the new value in the drive column.
    EXPECT_FALSE(Transmit_WriteDependencyValue(1, SignalList, ParameterList, nullptr, {kmoAutoIgnoreError}, V(4),
                                               deiMotorFla));
    EXPECT_EQ(rec.Value_Index[COL_DRIVE], V(4));
    EXPECT_TRUE(errorMessages.isEmpty());
}

// The call reads the register, changes the masked bits and writes the whole word back, so bits
// outside the mask survive only through the read that comes first.
TEST_F(RoleTransfer, WriteSignalBitsChangesOnlyTheMaskedBits)
{
    signalAt(*items, 50, deiOperationSignal);
    struct Case
    {
        std::uint16_t before;
        bool set;
        std::uint16_t mask;
        std::uint16_t after;
    };
    // Clearing works as before & ~mask, setting as before | mask: 7 & ~0x0004 = 3, 3 | 0x0100 =
    // 0x0103, 0xFFFF & ~0x8001 = 0x7FFE.
    for (const Case &c : {Case{7, false, 0x0004, 3}, Case{3, true, 0x0100, 0x0103}, Case{0xFFFF, false, 0x8001, 0x7FFE}}) {
        server->SetRegister(50, c.before);
        sent.clear();
        bool writeTried = false;
        EXPECT_TRUE(Transmit_WriteSignalBits(1, SignalList, ParameterList, nullptr, {}, c.set, c.mask,
                                             deiOperationSignal, &writeTried));
        EXPECT_EQ(server->Register(50), c.after) << c.before;
        EXPECT_TRUE(writeTried);
        EXPECT_EQ(sent, (QList<SentRequest>{{Read, 50, 1}, {Write, 50, 1}}));
    }

    // A read that fails writes nothing.
    signalAt(*items, 250, deiReverseCommand);
    sent.clear();
    // Starts as true so that the check below proves the call itself clears the flag.
    bool writeTried = true;
    EXPECT_FALSE(Transmit_WriteSignalBits(1, SignalList, ParameterList, nullptr, {kmoAutoIgnoreError}, true, 1,
                                          deiReverseCommand, &writeTried));
    EXPECT_FALSE(writeTried);
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 250, 1}}));
}

TEST_F(RoleTransfer, RegisterListIsOneReadFromTheLowestToTheHighest)
{
    server->SetRegister(100, 11);
    server->SetRegister(101, 22);
    server->SetRegister(102, 33);
    TKelArrayToRegisterList list(4);
    int count = 0;
    // Each entry pairs an array index with a register, in no register order: index 0 with 100, 1
    // with 102, 2 with 101. The 2 before them is the array's last index, so index 3 is left out
    // and count stays at 3.
    Transmit_AddArrayToRegister(list, 3, count, 2, 0, 100);
    Transmit_AddArrayToRegister(list, 3, count, 2, 1, 102);
    Transmit_AddArrayToRegister(list, 3, count, 2, 2, 101);
    Transmit_AddArrayToRegister(list, 3, count, 2, 3, 103); // beyond the array: not added
    ASSERT_EQ(count, 3);

    std::vector<std::uint16_t> words(3, 0);
    // Both limits are last indexes, not sizes: count - 1 = 2 for the list and 2 for the three
    // words. The single read covers 100 to 102 and is spread by index, so words[1] gets register
    // 102 with 33.
    ASSERT_TRUE(Transmit_ReadRegisterList(1, list, count - 1, nullptr, 2, words));
    EXPECT_EQ(words, (std::vector<std::uint16_t>{11, 33, 22}));
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 100, 3}}));
    EXPECT_EQ(server->Requests(), 1);

    // An entry outside the array fails after the earlier entries were written.
    list[1].ArrayIndex = 7;
    words.assign(3, 0);
    EXPECT_FALSE(Transmit_ReadRegisterList(1, list, 2, nullptr, 2, words));
    // Entry 0 was stored before entry 1 failed, and entry 2 was never reached, so after a false
    // the words may be partly filled.
    EXPECT_EQ(words, (std::vector<std::uint16_t>{11, 0, 0}));
    // An empty list or array: no request.
    sent.clear();
    EXPECT_FALSE(Transmit_ReadRegisterList(1, list, -1, nullptr, 2, words));
    EXPECT_FALSE(Transmit_ReadRegisterList(1, list, 2, nullptr, -1, words));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(RoleTransfer, GroupMaskReadsOnlyItsGroups)
{
    // The placeholder takes item 1, so the six signals are items 2 to 7, at registers 10, 11, 20,
    // 30, 31 and 32 in that order.
    items->AddSignal(0, QStringLiteral("NOT USED"));
    for (std::uint16_t reg : {10, 11, 20, 30, 31, 32}) {
        signalAt(*items, reg);
        server->SetRegister(reg, static_cast<std::uint16_t>(reg + 1000));
    }
    // The group table is global and is put back on the last line. The checks between are EXPECT
    // ones, which go on after a failure; an ASSERT would return and leave the test's groups
    // behind.
    const auto saved = SignalGroupTable;
    SignalGroupTable = {};
    SignalGroupTable[1] = {2, 3};
    SignalGroupTable[2] = {4, 4};
    SignalGroupTable[3] = {5, 7};
    SignalGroupTable[4] = {1, 2}; // holds the placeholder

    EXPECT_TRUE(Transmit_ReadSignalGroups(1, 0x0001, nullptr));
    EXPECT_TRUE(sent.isEmpty());
    // Bit n asks for group n: 0x0006 is groups 1 and 2, which are items 2 to 3 and item 4. Each
    // group becomes one request.
    EXPECT_TRUE(Transmit_ReadSignalGroups(1, 0x0006, nullptr));
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 10, 2}, {Read, 20, 1}}));
    EXPECT_EQ(Osc_Item(SignalList, 3)->Value_Index[COL_DRIVE], V(1011));
    EXPECT_EQ(Osc_Item(SignalList, 5)->Value_Index[COL_DRIVE], 0) << "group 3 was not asked for";

    sent.clear();
    EXPECT_FALSE(Transmit_ReadSignalGroups(1, 0x0010, nullptr));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(Transmit_ReadSignalRange(1, TSignalGroup{5, 4}, nullptr));
    SignalGroupTable = saved;
}

TEST_F(RoleTransfer, DefaultBaseValuesByModel)
{
    struct Case
    {
        std::int32_t code;
        bool l24;
        double current, voltage, frequency;
    };
    const Case cases[] = {
        {1205, false, 1.9, 264.0, 60.0},
        {402, true, 3.1, 528.0, 50.0},
        {405, false, 10.1, 0, 0}, // no voltage class
        {9999, false, 1.0, 0, 0}, // no model row: the first row's current
    };
    for (const Case &c : cases) {
        DriveModelCode = c.code;
        Prg_L24 = c.l24;
        // Max_Powr and Max_Ct are filled beforehand to show the difference: the call resets Max_Ct
        // to 0 but leaves Max_Powr alone.
        ScaleTable.Values[Max_Powr][3] = V(2.2);
        ScaleTable.Values[Max_Ct][3] = V(5);
        Transmit_InitBaseValues(3);
        EXPECT_EQ(ScaleTable.Values[Max_Curr][3], V(c.current)) << c.code;
        EXPECT_EQ(ScaleTable.Values[Max_Volt][3], V(c.voltage)) << c.code;
        EXPECT_EQ(ScaleTable.Values[Max_Freq][3], V(c.frequency)) << c.code;
        EXPECT_EQ(ScaleTable.Values[Scaling_Hz][3], V(100)) << c.code;
        EXPECT_EQ(ScaleTable.Values[Max_Ct][3], 0) << c.code;
        EXPECT_EQ(ScaleTable.Values[Max_Powr][3], V(2.2)) << c.code;
    }
    // The rated currents of the nineteen models.
    const double rated[] = {1.0, 1.9, 3.4, 1.0, 1.9, 3.4, 3.4, 6.1, 8.7, 13.5,
                            20.1, 25.1, 1.7, 3.1, 4.2, 10.1, 10.1, 12.6, 18.6};
    // Rows count from 1 while the array counts from 0, hence row - 1.
    for (int row = 1; row <= 19; ++row)
        EXPECT_EQ(Default_GetRatedCurrent(row), V(rated[row - 1])) << row;
}

TEST_F(RoleTransfer, BaseValuesFromTheDrive)
{
    DriveModelCode = 1205;
    Prg_L24 = false;
    roleParameter(*items, deiMaximumFrequency, 20, V(100));
    roleParameter(*items, deiMotorFla, 21, V(10));
    roleParameter(*items, deiMotorRatedVoltage, 22);
    // With the divisors of 100, 10 and 1 these registers read as 50, 2.3 and 220.
    server->SetRegister(20, 5000);
    server->SetRegister(21, 23);
    server->SetRegister(22, 220);
    ScaleTable.Values[Max_Freq][1] = V(77);

    // The call starts at set 2; what it reads for that set also lands in sets 3 to 6.
    ASSERT_TRUE(Transmit_ReadBaseValues(1, 2, true, nullptr));
    for (int set = 2; set <= 6; ++set) {
        EXPECT_EQ(ScaleTable.Values[Max_Freq][static_cast<std::size_t>(set)], V(50)) << set;
        EXPECT_EQ(ScaleTable.Values[Max_Curr][static_cast<std::size_t>(set)], V(2.3)) << set;
        EXPECT_EQ(ScaleTable.Values[Max_Volt][static_cast<std::size_t>(set)], V(220)) << set;
    }
    EXPECT_EQ(ScaleTable.Values[Max_Freq][1], V(77)) << "earlier sets are left alone";

    // The second read fails: the set keeps every default, also the frequency
    // already read, the later sets receive the defaults.
    DependencyIndexToItem[deiMotorFla] = -1;
    // The role moves to a new parameter at a register the server lacks, so the read of the
    // frequency succeeds and that of the current fails. The voltage at register 22 is then not
    // asked for.
    roleParameter(*items, deiMotorFla, 250);
    sent.clear();
    EXPECT_FALSE(Transmit_ReadBaseValues(1, 2, true, nullptr));
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 20, 1}, {Read, 250, 1}}));
    for (int set = 2; set <= 6; ++set) {
        // 60, 1.9 and 264 are the defaults for model 1205, so the 50 read just before has been
        // dropped rather than mixed with them.
        EXPECT_EQ(ScaleTable.Values[Max_Freq][static_cast<std::size_t>(set)], V(60)) << set;
        EXPECT_EQ(ScaleTable.Values[Max_Curr][static_cast<std::size_t>(set)], V(1.9)) << set;
        EXPECT_EQ(ScaleTable.Values[Max_Volt][static_cast<std::size_t>(set)], V(264)) << set;
    }
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(RoleTransfer, CheckNodeReadsEveryReferredRoleOnce)
{
    DriveModelCode = 1205;
    roleParameter(*items, deiMaximumFrequency, 20, V(100));
    roleParameter(*items, deiMotorFla, 21, V(10));
    roleParameter(*items, deiMotorRatedVoltage, 22);
    PRM_REC &slip = roleParameter(*items, deiMotorRatedSlip, 30);
    server->SetRegister(30, 3);
    // Set away from 1 to show that the check moves the selector back to set 1.
    ScaleTable.Selector = 4;

    const auto refer = [](TDependencyIndex role, TAdvancedOscIndexType type) { return TAdvancedOscIndex{role, type}; };
    PRM_REC &a = signalAt(*items, 40);
    a.AdvancedOscOperations.Value1.Index = refer(deiMotorRatedSlip, aitValue);
    PRM_REC &b = signalAt(*items, 41);
    b.AdvancedOscRange.Maximum.Index = refer(deiMotorRatedSlip, aitValue);
    b.AdvancedOscUnits.Index = refer(deiMotorFla, aitMaximum); // not a value: not read
    b.AdvancedOscPrecision.Index = refer(Max_Freq, aitValue);  // a scaling maximum: not read

    ASSERT_TRUE(Transmit_CheckNode(1, SignalList, ParameterList, nullptr));
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 20, 1}, {Read, 21, 1}, {Read, 22, 1}, {Read, 30, 1}}));
    EXPECT_EQ(slip.Value_Index[COL_DRIVE], V(3));
    EXPECT_EQ(ScaleTable.Selector, 1);
    EXPECT_EQ(ScaleTable.Values[Max_Freq][6], ScaleTable.Values[Max_Freq][1]);

    // A referred value that cannot be read fails the check.
    slip.PRMADDR = 250;
    EXPECT_FALSE(Transmit_CheckNode(1, SignalList, ParameterList, nullptr));
}

TEST_F(RoleTransfer, PidValues)
{
    roleParameter(*items, deiPidIntegralTime, 41, V(10));
    roleParameter(*items, deiPidDerivativeTime, 42);
    // The flags work both ways: true asks for a write, and a successful write clears it. A missing
    // role keeps gain set but does not stop the integral from being written.
    bool gain = true; // no parameter plays the gain: its write fails
    bool integral = true;
    bool derivative = false;
    EXPECT_FALSE(Transmit_WritePidGains(1, gain, V(1), integral, V(2.5), derivative, V(3)));
    EXPECT_TRUE(gain);
    EXPECT_FALSE(integral);
    // Was not asked for, so register 42 gets no request although its role exists.
    EXPECT_FALSE(derivative);
    EXPECT_EQ(sent, (QList<SentRequest>{{Write, 41, 1}}));
    EXPECT_EQ(server->Register(41), 25);

    signalAt(*items, 60, PidFb_Addr);
    signalAt(*items, 61, PidIn_Addr);
    server->SetRegister(60, 5);
    Currency fb = 1, in = 1, out = 1;
    sent.clear();
    // The two assigned signals are read before the missing one fails the call; the 5 from register
    // 60 is then not handed out, and fb becomes 0.
    EXPECT_FALSE(Transmit_ReadPidSignals(1, fb, in, out, nullptr)) << "the output has no signal";
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(fb, 0);
    signalAt(*items, 62, PidOut_Addr);
    server->SetRegister(62, 9);
    ASSERT_TRUE(Transmit_ReadPidSignals(1, fb, in, out, nullptr));
    EXPECT_EQ(fb, V(5));
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, V(9));
}

TEST_F(RoleTransfer, RegisterBlockWrite)
{
    const std::uint16_t words[] = {1, 2, 3, 4};
    // The third argument is the last index: 2 sends words 0 to 2 to registers 10 to 12, and
    // register 13 stays 0.
    ASSERT_TRUE(Transmit_WriteRegisterBlock(1, 10, 2, words));
    EXPECT_EQ(sent, (QList<SentRequest>{{Write, 10, 3}}));
    EXPECT_EQ(server->Register(12), 3);
    EXPECT_EQ(server->Register(13), 0);

    // Registers the drive refuses: ignored, the others are written one by one.
    sent.clear();
    // Registers 198 to 201 are asked for, of which 198 and 199 take their words. The five requests
    // are the refused block and four single writes.
    EXPECT_TRUE(Transmit_WriteRegisterBlock(1, 198, 3, words));
    EXPECT_EQ(server->Register(198), 1);
    EXPECT_EQ(server->Register(199), 2);
    EXPECT_EQ(sent.size(), 5);
    EXPECT_TRUE(errorMessages.isEmpty());

    // The transfer's abort flag stops the block before it is sent.
    sent.clear();
    TransferCancel = true;
    EXPECT_FALSE(Transmit_WriteRegisterBlock(1, 10, 0, words));
    EXPECT_TRUE(sent.isEmpty());

    // Aborted while the refused block goes register by register: the
    // registers not yet written are not reported as written.
    TransferCancel = false;
    server->SetRegister(198, 0);
    // The fixture's recorder is kept and called first, so sent already counts the current frame
    // when its size is compared.
    const auto track = setup->Modbus().m_evtSend;
    setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
        track(frame);
        if (sent.size() == 2) // the block, then the first single write
            TransferCancel = true;
    };
    sent.clear();
    EXPECT_FALSE(Transmit_WriteRegisterBlock(1, 198, 3, words));
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(server->Register(198), 1);
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(RoleTransfer, SingleParameterSendsEachSelectedRegisterToItsOwnAddress)
{
    // A value over three registers whose middle one is read-only: the two
    // others go to their own registers, not side by side from the first.
    signalAt(*items, 60, deiOperationState); // the drive is stopped
    PRM_REC &first = items->AddParameter(0);
    first.PRMADDR = 20;
    PRM_REC &middle = items->AddContinuation();
    middle.PRMADDR = 21;
    middle.MONITOR_ONLY = true;
    PRM_REC &last = items->AddContinuation();
    last.PRMADDR = 22;
    // The values come from the working column: 5, 6 and 7 for registers 20, 21 and 22. A
    // side-by-side write would put the 7 into register 21.
    first.Value_Index[ControlMode] = V(5);
    middle.Value_Index[ControlMode] = V(6);
    last.Value_Index[ControlMode] = V(7);
    const bool savedL2 = Prg_L2;
    Prg_L2 = false;
    DriveAddress = 1;

    EXPECT_TRUE(Transmit_TransmitSingleParameter(ParameterList, 1, ControlMode));
    Prg_L2 = savedL2;

    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 60, 1}, {Write, 20, 1}, {Write, 22, 1}}));
    EXPECT_EQ(server->Register(20), 5);
    EXPECT_EQ(server->Register(21), 0);
    EXPECT_EQ(server->Register(22), 7);
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(RoleTransfer, DriveModelProbeAnswersTheRowCode)
{
    signalAt(*items, 5, deiDriveModel);
    // A reported code comes back when a model row has it; 777 has none and gives 0, which is kept
    // apart from the -1 of a failed read.
    for (const auto &[reported, expected] : {std::pair{1205, 1205}, std::pair{777, 0}, std::pair{403, 403}}) {
        server->SetRegister(5, static_cast<std::uint16_t>(reported));
        EXPECT_EQ(Serial_ReadDriveModel(1, nullptr), expected) << reported;
    }
    Osc_Item(SignalList, 1)->PRMADDR = 250;
    EXPECT_EQ(Serial_ReadDriveModel(1, nullptr), -1);
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(RoleTransfer, CopyValuesToControlModeTakesApplicableParameters)
{
    PRM_REC &shown = items->AddParameter(0);
    PRM_REC &otherVersion = items->AddParameter(0);
    // With its FLASHNO_INDEX emptied, the parameter does not count as applicable, and its 6 stays
    // in the drive column only.
    otherVersion.FLASHNO_INDEX.reset();
    PRM_REC &same = items->AddParameter(0);
    shown.Value_Index[COL_DRIVE] = V(5);
    otherVersion.Value_Index[COL_DRIVE] = V(6);
    same.Value_Index[COL_DRIVE] = V(1);
    same.Value_Index[ControlMode] = V(1);

    Transmit_CopyValuesToControlMode();
    EXPECT_EQ(shown.Value_Index[ControlMode], V(5));
    EXPECT_TRUE(shown.Refresh_Prm);
    EXPECT_EQ(otherVersion.Value_Index[ControlMode], 0);
    EXPECT_FALSE(same.Refresh_Prm);
    EXPECT_TRUE(ValuesChanged);
}

} // namespace
