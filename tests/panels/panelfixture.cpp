/*
 * Links a simulated drive to the serial setup dialog, so that panel tests can talk to it as to a
 * real one. SetUp clears the global link state and builds the model and the dialog; StartDrive
 * then starts the simulator, enters its address in the dialog and opens the link. Frames and
 * SettledFrameCount read the simulator's log and need StartDrive first.
 */
#include "panelfixture.h"

#include "model/appstate.h"
#include "platform/kelserialport.h"
#include "support/simlink.h"
#include "support/simmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

namespace qd70test {

void PanelLinkTest::SetUp()
{
    Online = false;
    ChannelOpen = false;
    DriveAddress = 1;
    Prg_L22 = false;
    BusToken = 1;
    KeypadOpen = StatusLoopRunning = MonitorLoopRunning = TrenderActive = false;
    ASSERT_TRUE(BuildSimulatedDriveModel());
    setup = std::make_unique<TSerialSetup>();
    // The global only points to the dialog; setup owns it.
    SerialSetup = setup.get();
}

void PanelLinkTest::TearDown()
{
    // The link is closed while the model still exists.
    CloseSimulatorLink(setup, sim);
    TKelSerialPortTable::Instance().ClearOverride(1);
    DisposeSimulatedDriveModel();
}

void PanelLinkTest::StartDrive(const QStringList &arguments, DriveSimulator::Medium medium)
{
    sim = std::make_unique<DriveSimulator>(medium, SimulatedDriveArguments() + arguments + QStringList{"--verbose"});
    ASSERT_TRUE(sim->isReady()) << sim->errorString().toStdString();
    if (medium == DriveSimulator::Medium::RtuSerial) {
        // Redirects port 1 to the simulator's device and must precede opening the link; TearDown
        // removes it again.
        TKelSerialPortTable::Instance().SetOverride(1, sim->serialDevice());
        setup->CommunicationPage->setCurrentWidget(setup->ctsModb);
        setup->ComPort->setCurrentIndex(0);
        setup->BaudR->setCurrentIndex(setup->BaudR->findText(QStringLiteral("9600")));
        setup->Transmit_Delay->setText(QStringLiteral("0"));
        setup->Response->setText(QStringLiteral("50"));
    } else {
        setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
        setup->cboModbTcp_Medm->setCurrentIndex(1); // RTU frames over TCP
        setup->IpAddr->setText(QStringLiteral("127.0.0.1"));
        setup->FixedPort502->setText(QString::number(sim->port()));
        setup->Transmit_Delay_Ip->setText(QStringLiteral("0"));
        setup->Response_Delay_Ip->setText(QStringLiteral("50"));
    }
    setup->open_communications();
    ASSERT_TRUE(Online);
}

namespace {

QStringList framesOf(const QString &log)
{
    // Takes the hex bytes after ", frame " up to the line end. The multiline option lets $ match
    // at each line of the log instead of only at its end.
    static const QRegularExpression frame(QStringLiteral(", frame ([0-9A-F ]+)$"),
                                          QRegularExpression::MultilineOption);
    QStringList frames;
    auto it = frame.globalMatch(log);
    while (it.hasNext())
        frames << it.next().captured(1).trimmed();
    return frames;
}

} // namespace

QStringList PanelLinkTest::Frames()
{
    return framesOf(sim->log());
}

qsizetype PanelLinkTest::SettledFrameCount()
{
    return framesOf(sim->settledLog()).size();
}

} // namespace qd70test
