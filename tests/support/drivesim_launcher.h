// Starts the drive simulator for one test and stops it at the end (RAII), so every test
// that talks to a "drive" is self-contained.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qd70test {

class DriveSimulator
{
public:
    enum class Medium { Tcp, RtuOverTcp, RtuSerial };

    // Starts the simulator on a free 127.0.0.1 port (TCP media) or on a fresh pseudo-terminal
    // pair (serial) and waits until it answers. `arguments` are further simulator options,
    // for example {"--address", "1,2", "--busy", "2"}.
    explicit DriveSimulator(Medium medium = Medium::Tcp, const QStringList &arguments = {});
    ~DriveSimulator();
    DriveSimulator(const DriveSimulator &) = delete;
    DriveSimulator &operator=(const DriveSimulator &) = delete;

    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }
    // The TCP port it listens on (TCP media).
    quint16 port() const { return m_port; }
    // The serial device the master opens (serial medium).
    QString serialDevice() const { return m_masterDevice; }
    // What the simulator wrote on standard error so far (the pipe is read
    // here, no event loop needed).
    QString log();
    // The log once every request sent to the simulator before this call is
    // in it, also those it never answered (to an address it does not serve,
    // or that the master gave up waiting for) and that it reads late under
    // load: on TCP media two requests of its own on a connection of its own
    // (a read of the model register of `address`) go through after them; on a serial
    // line the log must stay unchanged for a while. Take it before counting
    // what a step sends.
    QString settledLog(int address = 1);

    void stop();

    // Runtime switches: trip every drive (fault code of --trip-after, default
    // 2), and freeze or thaw the measured signals. False when not running.
    bool tripDrives();
    bool toggleFreeze();
    // The drive hangs: the simulator process stops (its connections stay up,
    // nothing is answered) until resumed. False when not running.
    bool suspend();
    bool resume();

private:
    bool startSerialLine();
    static void endProcess(QProcess &process);

    Medium m_medium = Medium::Tcp;
    QProcess m_sim;
    QProcess m_socat;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_masterDevice;
    QString m_error;
    QString m_log;
    quint16 m_port = 0;
    bool m_ready = false;
};

} // namespace qd70test
