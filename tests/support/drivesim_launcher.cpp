#include "support/drivesim_launcher.h"

#include "model/kelshared.h"

#include <csignal>
#include <cstdint>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace qd70test {

namespace {
constexpr int StartTimeoutMs = 10000;
}

DriveSimulator::DriveSimulator(Medium medium, const QStringList &arguments) : m_medium(medium)
{
    QStringList args;
    switch (medium) {
    case Medium::Tcp:
        args << "--tcp" << "0";
        break;
    case Medium::RtuOverTcp:
        args << "--rtu-tcp" << "0";
        break;
    case Medium::RtuSerial:
        if (!startSerialLine())
            return;
        args << "--rtu" << m_dir->filePath("drive");
        break;
    }
    args << "--exit-with-parent" << arguments;

    m_sim.setProgram(QStringLiteral(QD70_DRIVESIM));
    m_sim.setArguments(args);
    m_sim.start();
    if (!m_sim.waitForStarted(StartTimeoutMs)) {
        m_error = "cannot start " + m_sim.program() + ": " + m_sim.errorString();
        return;
    }
    // The simulator prints "READY <medium> <where>" once it answers.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!m_sim.canReadLine()) {
        if (deadline.hasExpired() || m_sim.state() != QProcess::Running) {
            m_error = "the simulator did not start: " + log();
            endProcess(m_sim);
            return;
        }
        m_sim.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    const QStringList ready = QString::fromLocal8Bit(m_sim.readLine()).trimmed().split(' ');
    if (ready.size() != 3 || ready[0] != "READY") {
        m_error = "unexpected simulator output: " + ready.join(' ');
        return;
    }
    if (medium != Medium::RtuSerial)
        m_port = static_cast<quint16>(ready[2].section(':', -1).toUInt());
    m_ready = true;
}

DriveSimulator::~DriveSimulator()
{
    stop();
}

bool DriveSimulator::startSerialLine()
{
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty()) {
        m_error = "socat is not installed";
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    m_masterDevice = m_dir->filePath("master");
    // Two linked pseudo-terminals; "ignoreeof" keeps the line up while the master end is
    // closed and opened again.
    m_socat.setProgram(socat);
    m_socat.setArguments({"pty,raw,echo=0,ignoreeof,link=" + m_dir->filePath("drive"),
                          "pty,raw,echo=0,ignoreeof,link=" + m_masterDevice});
    m_socat.start();
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!(QFileInfo::exists(m_dir->filePath("drive")) && QFileInfo::exists(m_masterDevice))) {
        if (deadline.hasExpired() || m_socat.state() == QProcess::NotRunning) {
            m_error = "socat did not make the pseudo-terminal pair: "
                + QString::fromLocal8Bit(m_socat.readAllStandardError());
            endProcess(m_socat);
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

QString DriveSimulator::log()
{
    // Take what the simulator has written into the pipe by now, also when no
    // event loop ran since: it logs a request before it answers it, so every
    // request whose answer has arrived is in the log.
    if (m_sim.state() == QProcess::Running) {
        const QProcess::ProcessChannel channel = m_sim.readChannel();
        m_sim.setReadChannel(QProcess::StandardError);
        while (m_sim.waitForReadyRead(0)) {
        }
        m_sim.setReadChannel(channel);
    }
    m_log += QString::fromLocal8Bit(m_sim.readAllStandardError());
    return m_log;
}

namespace {

// Reads the model register (function 3, 0x0D00, one word).
const QByteArray ModelReadPdu = QByteArray::fromHex("030D000001");

QByteArray rtuFrame(int address, const QByteArray &pdu)
{
    const QByteArray frame = char(address) + pdu;
    const std::uint16_t crc = KelShared_Crc16(frame, 1, int(frame.size()));
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

QByteArray tcpFrame(int address, const QByteArray &pdu)
{
    QByteArray frame = QByteArray::fromHex("515900000000");
    frame[5] = char(pdu.size() + 1);
    return frame + char(address) + pdu;
}

} // namespace

QString DriveSimulator::settledLog(int address)
{
    constexpr int WaitMs = 10000;
    if (m_sim.state() != QProcess::Running)
        return log();
    if (m_medium == Medium::RtuSerial) {
        // No second line to the drive: until nothing more came for a while.
        QDeadlineTimer deadline(WaitMs);
        qsizetype size = -1;
        while (!deadline.hasExpired() && log().size() != size) {
            size = log().size();
            QThread::msleep(300);
        }
        return log();
    }
    // The simulator serves its connections in turn, each for what it has
    // received: once its second answer on a new connection is back, every
    // byte the others had received before the first one was served.
    const bool tcp = m_medium == Medium::Tcp;
    const QByteArray request = tcp ? tcpFrame(address, ModelReadPdu) : rtuFrame(address, ModelReadPdu);
    // The answer: the header or address, function 3, 2 bytes, the word (and a CRC).
    const qsizetype answerSize = tcp ? 7 + 4 : 1 + 4 + 2;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    bool ok = socket.waitForConnected(WaitMs);
    for (int round = 0; round < 2 && ok; ++round) {
        socket.write(request);
        ok = socket.waitForBytesWritten(WaitMs);
        QByteArray answer;
        while (ok && answer.size() < answerSize) {
            ok = socket.bytesAvailable() > 0 || socket.waitForReadyRead(WaitMs);
            answer += socket.readAll();
        }
        ok = ok && answer.size() == answerSize && answer.at(tcp ? 7 : 1) == 3;
    }
    if (!ok)
        qWarning("the simulator did not answer on a connection of its own (%s): its log may not be complete",
                 qPrintable(socket.errorString()));
    return log();
}

void DriveSimulator::stop()
{
    if (m_sim.state() != QProcess::NotRunning) {
        resume(); // a stopped process would not end on the request to end
        endProcess(m_sim);
        log();
    }
    endProcess(m_socat);
    m_ready = false;
}

void DriveSimulator::endProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace qd70test

namespace qd70test {

bool DriveSimulator::tripDrives()
{
    return m_sim.state() == QProcess::Running && ::kill(pid_t(m_sim.processId()), SIGUSR1) == 0;
}

bool DriveSimulator::toggleFreeze()
{
    return m_sim.state() == QProcess::Running && ::kill(pid_t(m_sim.processId()), SIGUSR2) == 0;
}

bool DriveSimulator::suspend()
{
    return m_sim.state() == QProcess::Running && ::kill(pid_t(m_sim.processId()), SIGSTOP) == 0;
}

bool DriveSimulator::resume()
{
    return m_sim.state() == QProcess::Running && ::kill(pid_t(m_sim.processId()), SIGCONT) == 0;
}

} // namespace qd70test
