/*
 * Runs socat as a child process to give tests pseudo-terminals, joined in a pair or to a local TCP
 * port. The Start methods choose the link names and arguments and pass them to start(), which
 * returns only when the links exist and, for the bridge, the port listens. A caller can therefore
 * open an end at once. Stop() ends the process, and the destructor calls it while the process and
 * folder members still exist.
 */
#include "support/socatlink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <atomic>

namespace qd70test {

namespace {
// Unique link names: the serial layer locks ports by their file name.
QString uniqueName(const QString &role)
{
    // The process id separates test programs running side by side, the counter separates links
    // within one program.
    static std::atomic<int> counter{0};
    return QStringLiteral("qd70pty-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(++counter).arg(role);
}

// Whether something listens on 127.0.0.1:port, from the kernel's socket
// table: a probing connection would take the one connection socat serves.
bool isListening(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The table prints address and port in hexadecimal, the address with its bytes reversed: port
    // 502 is 1F6, padded to "0100007F:01F6". The fourth field is the socket state, where 0A means
    // listening.
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}
} // namespace

SocatLink::SocatLink()
    : m_dir(QDir::tempPath() + QStringLiteral("/qd70socat-XXXXXX"))
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SocatLink::~SocatLink()
{
    Stop();
}

bool SocatLink::start(const QStringList &arguments, const QStringList &links, quint16 listenPort)
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_error = QStringLiteral("socat is not installed");
        return false;
    }
    m_process.start(socat, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Polls every 10 ms for up to 10 seconds. A listenPort of 0 means that there is no port to
    // wait for.
    const QDeadlineTimer deadline(10000);
    for (;;) {
        bool all = true;
        for (const QString &link : links)
            all = all && QFileInfo::exists(link);
        // socat makes the terminal first and listens only after it.
        if (all && listenPort != 0)
            all = isListening(listenPort);
        if (all)
            return true;
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("socat made no terminal");
            // Ends socat before reporting failure, so that no process is left holding the
            // terminals or the port.
            Stop();
            return false;
        }
        QThread::msleep(10);
    }
}

bool SocatLink::StartPair()
{
    m_endA = m_dir.filePath(uniqueName(QStringLiteral("a")));
    m_endB = m_dir.filePath(uniqueName(QStringLiteral("b")));
    return start({QStringLiteral("PTY,raw,echo=0,link=") + m_endA, QStringLiteral("PTY,raw,echo=0,link=") + m_endB},
                 {m_endA, m_endB});
}

bool SocatLink::StartTcpBridge(quint16 port)
{
    // Only one end is a terminal here; the other is the TCP port, so its name stays empty.
    m_endA.clear();
    m_endB = m_dir.filePath(uniqueName(QStringLiteral("b")));
    return start({QStringLiteral("PTY,raw,echo=0,link=") + m_endB,
                  QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port)},
                 {m_endB}, port);
}

bool SocatLink::StartTcpClient(quint16 port)
{
    m_endA = m_dir.filePath(uniqueName(QStringLiteral("a")));
    m_endB.clear();
    // What is written before the connection stands waits in the terminal.
    return start({QStringLiteral("PTY,raw,echo=0,link=") + m_endA, QStringLiteral("TCP:127.0.0.1:%1").arg(port)},
                 {m_endA});
}

void SocatLink::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks socat to end first, which lets it clean up its links, and kills it only after 3 seconds
    // without an exit.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

quint16 freeTcpPort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server closes on return, so the number is not
    // reserved for the caller; 0 means that none was found.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

} // namespace qd70test
