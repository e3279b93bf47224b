// The serial port list of the set-up window and the window that points a
// port number at a device, through to a drive on a pseudo-terminal.
#include "comm/portmap.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "platform/kelserialport.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

TEST(PortList, EachNumberShowsItsDevice)
{
    const QList<TSerialDevice> devices{{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "FT232R USB UART (FTDI)"}};
    const struct
    {
        int number;
        const char *path;
        const char *caption;
    } cases[] = {
        {1, "/dev/ttyS0", "Com1 - /dev/ttyS0"},
        {2, "/dev/ttyUSB0", "Com2 - /dev/ttyUSB0 (FT232R USB UART (FTDI))"},
        {3, "/tmp/qd70-master", "Com3 - /tmp/qd70-master"},
        {16, "", "Com16 - no device"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortMap_PortCaption(c.number, QString::fromLatin1(c.path), devices), QString::fromLatin1(c.caption));

    TKelSerialPortTable table;
    table.SetOverride(5, "/tmp/qd70-master");
    const QStringList captions = PortMap_PortCaptions(table, devices);
    ASSERT_EQ(captions.size(), PortMap_PortCount);
    EXPECT_EQ(captions[4], "Com5 - /tmp/qd70-master");
}

TEST(PortList, TheWindowAssignsAndReleasesANumberAndSavesAtOnce)
{
    qd70test::ScriptedPrompt prompt;
    QTemporaryDir dir;
    const QString file = dir.filePath("serialports.txt");
    TKelSerialPortTable table;
    TPortMap map(table, file);
    ASSERT_EQ(map.Ports->topLevelItemCount(), PortMap_PortCount);

    map.SelectPort(3);
    map.Device->setEditText("/tmp/qd70-master");
    EXPECT_TRUE(map.AssignClick());
    EXPECT_EQ(table.DevicePath(3), "/tmp/qd70-master");
    EXPECT_EQ(map.Ports->topLevelItem(2)->text(1), "/tmp/qd70-master");
    EXPECT_EQ(map.Ports->topLevelItem(2)->text(3), "yes");
    EXPECT_TRUE(readFile(file).contains("3=/tmp/qd70-master"));
    TKelSerialPortTable loaded;
    ASSERT_TRUE(loaded.Load(file));
    EXPECT_EQ(loaded.DevicePath(3), "/tmp/qd70-master");

    // No device given: nothing changes and the user is told what is missing.
    map.SelectPort(4);
    map.Device->setEditText("  ");
    EXPECT_FALSE(map.AssignClick());
    EXPECT_EQ(prompt.Texts(), QStringList{"Select a port and the device it should open."});
    EXPECT_FALSE(table.Overrides().contains(4));

    map.SelectPort(3);
    map.AutomaticClick();
    EXPECT_FALSE(table.Overrides().contains(3));
    EXPECT_FALSE(readFile(file).contains("3="));
}

// The pseudo-terminal recipe of the README done in the program's own window:
// the drive on one end, Com3 pointed at the other end with "Ports...", and
// the set-up window opens it and talks to the drive.
TEST(PortList, APseudoTerminalAssignedInTheWindowReachesTheDrive)
{
    qd70test::DriveSimulator sim(qd70test::DriveSimulator::Medium::RtuSerial);
    ASSERT_TRUE(sim.isReady()) << qPrintable(sim.errorString());
    Online = false;
    ChannelOpen = false;
    DriveAddress = 1;
    TSerialSetup setup;
    setup.CommunicationPage->setCurrentWidget(setup.ctsModb);
    setup.ComPort->setCurrentIndex(2); // Com3
    PortMap_Runner() = [&](TPortMap &map) {
        EXPECT_EQ(map.SelectedPort(), 3);
        map.Device->setEditText(sim.serialDevice());
        map.AssignClick();
    };
    setup.PortsClick();
    PortMap_Runner() = nullptr;
    EXPECT_EQ(setup.ComPort->itemText(2), "Com3 - " + sim.serialDevice());
    EXPECT_EQ(setup.ControlsToSettings().Port, 2); // the setting stays the port number

    setup.BaudR->setCurrentIndex(setup.BaudR->findText("9600"));
    setup.Response->setText("30");
    setup.open_communications();
    ASSERT_TRUE(Online);
    std::uint16_t word = 0;
    EXPECT_TRUE(setup.ReadHoldingRegister(1, 0x0000, word));
    setup.Close_Communications();
    TKelSerialPortTable::Instance().ClearOverrides();
    TKelSerialPortTable::Instance().Save(TKelSerialPortTable::DefaultFilePath());
}

} // namespace
