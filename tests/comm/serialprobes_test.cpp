// Drive probes, values by role and the communication test against the drive
// simulator, with the program's own drive model of the simulated drive.
#include "comm/serialprobes.h"
#include "comm/transmit.h"
#include "comm/winview.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/kelshared.h"
#include "model/modellookup.h"
#include "model/valueaccess.h"
#include "platform/widgets/ledbar.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/simmodel.h"
#include "transmitlink.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <modbus/modbus.h>

using qd70test::DriveSimulator;
using qd70test::Read;
using qd70test::SentRequest;

namespace {


using SimClient = qd70test::ModbusPeer;
using qd70test::VersionIndexOf;

// The drive model of a 1205 drive on software version 1070, as the simulator runs it.
class SimulatedDrive : public qd70test::DriveLinkTest
{
protected:
    // The drive tables are globals shared by the tests of a suite, so a value one test leaves in
    // them is still there for the next. A test that wants to prove a value was read has to reset
    // it first, as GroupMaskReadsOnlyItsGroups does.
    static void SetUpTestSuite()
    {
        DriveSize_Initialize();
        DriveModelCode = 1205;
        // This takes an index, not the version number itself. The model code and this index are
        // set before the tables are built, because they select the drive the tables are meant to
        // describe.
        SoftwareVersionIndex = VersionIndexOf(1070);
        DriveSize_BuildDriveTables(1);
    }
    static void TearDownTestSuite()
    {
        DriveSize_DisposeDriveTables();
        VarDrive_InitDriveVariables();
    }

    // responseTimeout: steps of 10 ms over TCP, short only for a silent drive.
    void Start(DriveSimulator::Medium medium, QStringList arguments = {}, int responseTimeout = 50)
    {
        // Model and version must match the globals set in SetUpTestSuite; otherwise the program's
        // tables and the simulated drive would describe different drives.
        arguments << "--model" << "1205" << "--version" << "1070";
        sim = std::make_unique<DriveSimulator>(medium, arguments);
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        // The time-out reaches the TCP link only. The default of 50 steps gives a reply 500 ms;
        // the silent-drive tests pass 10, so each unanswered attempt costs about 100 ms.
        if (medium == DriveSimulator::Medium::RtuSerial)
            OpenSerial(sim->serialDevice());
        else
            OpenTcp(sim->port(), responseTimeout);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the simulator at the other end of the link still
        // exists; only then is the simulator destroyed.
        DriveLinkTest::TearDown();
        sim.reset();
        Prg_L12 = false;
        // Tests point WinV at a window on their own stack, which is gone by now, so the global
        // must not keep that address.
        WinV = nullptr;
    }

    std::unique_ptr<DriveSimulator> sim;
};

// The static set-up is inherited, so googletest builds and disposes the drive tables once more for
// this suite.
class ProbesByMedium : public SimulatedDrive, public ::testing::WithParamInterface<DriveSimulator::Medium>
{
};

TEST_P(ProbesByMedium, ModelCodeAndSoftwareVersion)
{
    // A negative index would mean that version 1070 was not found, and the comparisons below would
    // then say nothing about the probes.
    ASSERT_GE(SoftwareVersionIndex, 0);
    Start(GetParam());
    EXPECT_EQ(Serial_ReadSoftwareVersion(), 1070);
    std::uint16_t version = 0;
    EXPECT_TRUE(Serial_ReadSoftwareVersionAt(1, version));
    EXPECT_EQ(version, 1070);
    EXPECT_EQ(Serial_ReadDriveModel(1, nullptr), 1205);
    // Preset to the opposite of the expected result, so a probe that returns true without storing
    // the state is caught.
    bool running = true;
    EXPECT_TRUE(Serial_IsDriveRunning(running));
    EXPECT_FALSE(running);
    EXPECT_TRUE(Serial_CheckDriveStopped());

    // The scan results fill the window; with the option off it is not shown.
    TWinV window;
    WinV = &window;
    Prg_L12 = false;
    int found = 0;
    int model = 0;
    Serial_ShowScanResults(found, model);
    EXPECT_EQ(found, 1070);
    EXPECT_EQ(model, 1205);
    // The version number counts thousandths and is shown with two decimals: 1070 becomes 1.07,
    // with the decimal mark of the locale.
    EXPECT_EQ(window.FVLABEL->text(), QStringLiteral("1") + QString(KelShared_DecimalMark()) + QStringLiteral("07"));
    EXPECT_EQ(window.DTLABEL->text(), "0.5HP / 0.4kW 200V");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(errorMessages.isEmpty());
    EXPECT_TRUE(prompt.Records.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Media, ProbesByMedium,
                         ::testing::Values(DriveSimulator::Medium::Tcp, DriveSimulator::Medium::RtuSerial),
                         [](const auto &info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, and they must differ within the suite.
                             return std::string(info.param == DriveSimulator::Medium::Tcp ? "ModbusTcp" : "RtuSerial");
                         });

TEST_F(SimulatedDrive, ScanResultsShownWhenTheOptionAsks)
{
    Start(DriveSimulator::Medium::Tcp);
    QString modelName;
    Default_GetModelName(1205, modelName);
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "shown" : "not shown");
        TWinV window;
        WinV = &window;
        // Set again in each pass, because CloseBClick overwrites Prg_L12 from the window's check
        // box.
        Prg_L12 = option;
        // The reads run the message loop too: close the window once it is up.
        bool shown = false;
        QTimer closer;
        // The window comes up and is closed again inside Serial_ShowScanResults, so visibility has
        // to be noted here; after the call it is false in both passes. The timer must be running
        // before that call.
        QObject::connect(&closer, &QTimer::timeout, &window, [&] {
            if (window.isVisible()) {
                shown = true;
                window.CloseBClick();
            }
        });
        closer.start(10);
        int found = 0;
        int model = 0;
        Serial_ShowScanResults(found, model);
        EXPECT_EQ(shown, option);
        EXPECT_EQ(found, 1070);
        EXPECT_EQ(model, 1205);
        // The labels are filled either way.
        EXPECT_EQ(window.FVLABEL->text(), QStringLiteral("1") + QString(KelShared_DecimalMark()) + QStringLiteral("07"));
        EXPECT_EQ(window.DTLABEL->text(), modelName);
        EXPECT_FALSE(window.isVisible());
        // The window is destroyed at the end of this pass, so the global is cleared while the
        // address is still valid.
        WinV = nullptr;
    }
}

TEST_F(SimulatedDrive, UnreadableDrive)
{
    Start(DriveSimulator::Medium::Tcp, {"--silent", "1"}, 10);
    EXPECT_EQ(Serial_ReadSoftwareVersion(), -1);
    EXPECT_EQ(Serial_ReadDriveModel(1, nullptr), -1);
    int found = 0;
    int model = 0;
    // Failed reads overwrite both zeros with -1, so a caller can tell an unreadable drive from
    // results that were never filled in.
    Serial_ShowScanResults(found, model);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(model, -1);
    EXPECT_TRUE(errorMessages.isEmpty()) << "read with errors ignored";

    // The running check is made without options: the error dialog decides.
    EXPECT_FALSE(Serial_CheckDriveStopped());
    EXPECT_EQ(errorMessages, QStringList{"No response received."});
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(SimulatedDrive, RunningDriveMustBeStoppedFirst)
{
    Start(DriveSimulator::Medium::Tcp);
    SimClient client(sim->port());
    ASSERT_TRUE(client.ok());
    // The run command goes over a second connection, past the program's own link, so the program
    // can learn of it only by reading the drive.
    ASSERT_TRUE(client.write(0x2501, 0x0001)); // run
    bool running = false;
    // The return value says that the read worked; the argument carries the state.
    EXPECT_TRUE(Serial_IsDriveRunning(running));
    EXPECT_TRUE(running);
    EXPECT_FALSE(Serial_CheckDriveStopped());
    EXPECT_EQ(prompt.Texts(), QStringList{"Stop the QD70 first."});
    ASSERT_TRUE(client.write(0x2501, 0x0000));
}

TEST_F(SimulatedDrive, ParameterRoleReadAndWrittenInTheDrive)
{
    Start(DriveSimulator::Medium::Tcp);
    SimClient client(sim->port());
    ASSERT_TRUE(client.ok());
    // The role is looked up as an item number of the parameter table. The check below stops the
    // test before a number that is not positive is used to fetch a record.
    const int n = DependencyIndexToItem[deiAccelerationTime1];
    ASSERT_GT(n, 0);
    // A reference into the table, not a copy: the later checks see what the transfers store
    // without fetching the record again.
    const PRM_REC &rec = *Prm_Item(ParameterList, n);

    // Currency counts ten-thousandths, so 12.3 is held as 123000.
    const Currency seconds = 123000; // 12.3 s
    ASSERT_TRUE(Transmit_WriteDependencyValue(1, SignalList, ParameterList, nullptr, {}, seconds, deiAccelerationTime1));
    EXPECT_EQ(client.read(rec.PRMADDR), Prm_GetRegisterValue(ParameterList, n, COL_DRIVE));
    EXPECT_EQ(rec.Value_Index[COL_DRIVE], seconds);

    // A value set at the drive comes back into the drive column, the working value stays.
    const Currency working = rec.Value_Index[ControlMode];
    // One register count is the smallest change the drive can hold. What it is worth in seconds
    // depends on the parameter's scaling, hence the check for greater rather than for an exact
    // value.
    ASSERT_TRUE(client.write(rec.PRMADDR, static_cast<std::uint16_t>(client.read(rec.PRMADDR) + 1)));
    Currency value = 0;
    ASSERT_TRUE(Transmit_ReadDependencyValue(1, SignalList, ParameterList, nullptr, {}, value, deiAccelerationTime1));
    EXPECT_GT(value, seconds);
    EXPECT_EQ(rec.Value_Index[COL_DRIVE], value);
    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), client.read(rec.PRMADDR));
    EXPECT_EQ(rec.Value_Index[ControlMode], working);

    // The reset parameter goes to its register.
    EXPECT_TRUE(Serial_WriteResetParameter(0));
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(SimulatedDrive, SignalBitsClearOneBitAndKeepTheOthers)
{
    Start(DriveSimulator::Medium::Tcp);
    SimClient client(sim->port());
    ASSERT_TRUE(client.ok());
    const int reg = Osc_Item(SignalList, DependencyIndexToItem[deiOperationSignal])->PRMADDR;
    ASSERT_TRUE(client.write(reg, 7));
    // With false the mask names the bits to clear: 7 without 0x0004 leaves 3.
    ASSERT_TRUE(Transmit_WriteSignalBits(1, SignalList, ParameterList, nullptr, {}, false, 0x0004, deiOperationSignal));
    EXPECT_EQ(client.read(reg), 3);
    ASSERT_TRUE(client.write(reg, 0x0036));
    // Bits outside the mask must survive, including higher ones: 0x0036 without 0x0004 is 0x0032.
    ASSERT_TRUE(Transmit_WriteSignalBits(1, SignalList, ParameterList, nullptr, {}, false, 0x0004, deiOperationSignal));
    EXPECT_EQ(client.read(reg), 0x0032);
    // With true the mask is set instead: 0x0032 with 0x0040 added gives 0x0072.
    ASSERT_TRUE(Transmit_WriteSignalBits(1, SignalList, ParameterList, nullptr, {}, true, 0x0040, deiOperationSignal));
    EXPECT_EQ(client.read(reg), 0x0072);
    ASSERT_TRUE(client.write(reg, 0x0000));
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(SimulatedDrive, GroupMaskReadsOnlyItsGroups)
{
    Start(DriveSimulator::Medium::Tcp);
    const int modelSignal = DependencyIndexToItem[deiDriveModel];
    // Cleared so that the 1205 expected below can only come from the read in this test.
    Osc_Item(SignalList, modelSignal)->Value_Index[COL_DRIVE] = 0;

    // A mask may select nothing that has to be read; that counts as success and sends no request.
    EXPECT_TRUE(Transmit_ReadSignalGroups(1, 0x0001, nullptr));
    EXPECT_TRUE(sent.isEmpty());
    // 0x0006 selects two groups, bits 1 and 2, and leads to two separate reads.
    EXPECT_TRUE(Transmit_ReadSignalGroups(1, 0x0006, nullptr));
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 0x0D00, 2}, {Read, 0x0D08, 1}}));
    EXPECT_EQ(Osc_Item(SignalList, modelSignal)->Value_Index[COL_DRIVE], 1205 * CURRENCY_ONE);

    // The status group: several signals share a register, one read covers them all.
    sent.clear();
    EXPECT_TRUE(Transmit_ReadSignalGroups(1, 0x0010, nullptr));
    // Three registers from 0x2520 on, that is 0x2520 to 0x2522, are fetched in a single request.
    EXPECT_EQ(sent, (QList<SentRequest>{{Read, 0x2520, 3}}));
    const auto signalValue = [](TDependencyIndex role) {
        return Osc_Item(SignalList, DependencyIndexToItem[role])->Value_Index[COL_DRIVE];
    };
    // A signal that is one bit of a register is stored as one or zero in Currency units, whatever
    // the bit's position.
    EXPECT_EQ(signalValue(deiTerminalS3), CURRENCY_ONE) << "S3 and S5 are closed";
    EXPECT_EQ(signalValue(deiTerminalS5), CURRENCY_ONE);
    EXPECT_EQ(signalValue(deiTerminalS1), 0);
    EXPECT_EQ(signalValue(deiReadyState), CURRENCY_ONE);

    // The node check: base values and the values the signals refer to.
    sent.clear();
    EXPECT_TRUE(Transmit_CheckNode(1, SignalList, ParameterList, nullptr));
    EXPECT_GE(sent.size(), 3);
    EXPECT_TRUE(errorMessages.isEmpty());
}

// ---- The communication test of the set-up window ---------------------------------------------------

TEST_F(SimulatedDrive, CommunicationTestReadsTenTimesAndStaysOnline)
{
    Start(DriveSimulator::Medium::Tcp);
    // Drops anything recorded while the link was opened, so the count below belongs to the test
    // alone.
    sent.clear();
    setup->TestComClick();
    EXPECT_EQ(sent.size(), 10);
    EXPECT_EQ(sent.value(0), (SentRequest{Read, 0x0D01, 1}));
    EXPECT_EQ(setup->Perc->text(), "100 %");
    EXPECT_EQ(setup->PBar1->Position(), 100);
    EXPECT_TRUE(Online);
    EXPECT_TRUE(setup->IsConnected());
    EXPECT_TRUE(setup->TestCom->isEnabled());
    EXPECT_TRUE(errorMessages.isEmpty());
}

TEST_F(SimulatedDrive, CommunicationTestCancelOnTheSerialTabOnly)
{
    for (const auto medium : {DriveSimulator::Medium::RtuSerial, DriveSimulator::Medium::Tcp}) {
        const bool serial = medium == DriveSimulator::Medium::RtuSerial;
        Start(medium);
        // The user presses Cancel while the third read is under way.
        int reads = 0;
        bool cancelEnabled = false;
        // The original read is kept so that the wrapper can pass each call on to it, and so that
        // it can be put back.
        const auto read = setup->TestRead;
        setup->TestRead = [&](std::uint8_t address, const volatile bool *cancel) {
            // Sampled during the read, since the button is enabled again once the test has ended,
            // on either medium.
            cancelEnabled = setup->bibCnclTest->isEnabled();
            if (++reads == 3 && cancelEnabled)
                setup->bibCnclTestClick();
            return read(address, cancel);
        };
        setup->TestComClick();
        EXPECT_EQ(cancelEnabled, serial);
        // Each completed read is worth 10 %. Cancelled during the third, the serial test keeps the
        // two before it: 20 %.
        EXPECT_EQ(setup->Perc->text(), serial ? "20 %" : "100 %");
        EXPECT_TRUE(setup->bibCnclTest->isEnabled());
        // The wrapper refers to locals of this pass, so it must not outlive them or be wrapped
        // again in the next pass.
        setup->TestRead = read;
        setup->Close_Communications();
    }
    EXPECT_TRUE(errorMessages.isEmpty()) << qPrintable(errorMessages.join('\n'));
}

TEST_F(SimulatedDrive, CommunicationTestWithASilentDriveEndsAtTheFirstRead)
{
    Start(DriveSimulator::Medium::Tcp, {"--silent", "1"}, 10);
    sent.clear();
    // Abort ends the test at the first dialog; the two requests counted below are the attempts
    // made before the dialog appeared.
    AnswerErrors({TErrAnswer::Abort});
    setup->TestComClick();
    EXPECT_EQ(sent.size(), 2) << "two attempts";
    EXPECT_EQ(errorMessages, QStringList{"No response received."});
    EXPECT_EQ(setup->Perc->text(), "0 %");
    EXPECT_EQ(setup->PBar1->Position(), 0);
}

TEST_F(SimulatedDrive, CommunicationTestIgnoresEscapeWhileCancelIsDisabled)
{
    Start(DriveSimulator::Medium::Tcp);
    // The user presses Escape while the third read is under way: Cancel is
    // disabled then, so its key must not close the channel under the test.
    int reads = 0;
    const auto read = setup->TestRead;
    setup->TestRead = [&](std::uint8_t address, const volatile bool *cancel) {
        // The key is delivered synchronously, before the third read goes out. Ten reads and 100 %
        // then show that it had no effect.
        if (++reads == 3)
            QTest::keyClick(setup.get(), Qt::Key_Escape);
        return read(address, cancel);
    };
    setup->TestComClick();
    setup->TestRead = read;
    EXPECT_EQ(reads, 10);
    EXPECT_EQ(setup->Perc->text(), "100 %");
    EXPECT_TRUE(Online);
    EXPECT_TRUE(errorMessages.isEmpty()) << qPrintable(errorMessages.join('\n'));

    // Once the test is over Escape is Cancel again: the channel the test
    // opened is closed.
    QTest::keyClick(setup.get(), Qt::Key_Escape);
    EXPECT_FALSE(Online);
}

TEST(DriveClock, ReportsSuccessAndSendsNothing)
{
    // No link is opened in this test, yet the call still returns true.
    EXPECT_TRUE(Serial_WriteDriveClock(2026, 12, 17, 3, 45, 0));
}

TEST(SoftwareVersionText, TwoDecimalsInTheLocaleFormat)
{
    QString text;
    // Trailing zeros are kept: 1300 gives 1.30, and 0 gives 0.00 rather than an empty text.
    Serial_FormatSoftwareVersion(1300, text);
    EXPECT_EQ(text, QStringLiteral("1") + QString(KelShared_DecimalMark()) + QStringLiteral("30"));
    Serial_FormatSoftwareVersion(0, text);
    EXPECT_EQ(text, QStringLiteral("0") + QString(KelShared_DecimalMark()) + QStringLiteral("00"));
}

} // namespace
