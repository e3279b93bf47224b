#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qd70test {

// A socat process started for a test (argument list, no shell) and stopped
// when the object goes. Used for pseudo-terminal pairs and TCP-to-terminal
// bridges; the links it makes live in a private folder.
class SocatLink
{
public:
    SocatLink();
    ~SocatLink();
    SocatLink(const SocatLink &) = delete;
    SocatLink &operator=(const SocatLink &) = delete;

    // Two joined pseudo terminals; their paths are EndA() and EndB().
    bool StartPair();
    // A pseudo terminal (EndB()) joined to a TCP listener on 127.0.0.1:port.
    bool StartTcpBridge(quint16 port);
    // A pseudo terminal (EndA()) joined to a TCP connection to 127.0.0.1:port.
    bool StartTcpClient(quint16 port);
    void Stop();

    QString EndA() const { return m_endA; }
    QString EndB() const { return m_endB; }
    QString Error() const { return m_error; }

private:
    // Ready once every link exists and, for a bridge, its port listens.
    bool start(const QStringList &arguments, const QStringList &links, quint16 listenPort = 0);

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_endA;
    QString m_endB;
    QString m_error;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freeTcpPort();

} // namespace qd70test
