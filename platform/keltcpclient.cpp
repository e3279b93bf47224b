/*
 * Puts a non-blocking TCP socket behind calls that wait: each wait on the socket is a poll against
 * a deadline, so an interrupted one goes on with only the time left. Connect tries the host's
 * addresses in turn; Write then sends, and WaitForData gathers what arrives in m_input until
 * TakeInput or ClearInput empties it. A closed peer or a hard send or receive error only sets
 * m_peerClosed, so input already buffered can still be taken; the descriptor stays open until
 * Disconnect, which Connect also runs first.
 */
#include "platform/keltcpclient.h"

#include "platform/systemerror.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits for the events on the socket until the deadline; the events that
// came, 0 on time-out, -1 on failure.
int waitFor(int socket, short events, const QDeadlineTimer &deadline)
{
    // poll can report POLLERR or POLLHUP unasked, so a positive result means the wait is over, not
    // that the event asked for came. A deadline without end has -1 left, which poll takes as no
    // limit.
    for (;;) {
        pollfd entry{socket, events, 0};
        const qint64 left = deadline.remainingTime();
        const int ready = ::poll(&entry, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30)));
        if (ready > 0)
            return entry.revents;
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// A connected socket to the address, or -1 with the reason.
int connectTo(const addrinfo &address, const QDeadlineTimer &deadline, QString &reason)
{
    const int socket = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address.ai_protocol);
    if (socket < 0) {
        reason = System_ErrorText(errno);
        return -1;
    }
    int error = 0;
    if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // POLLOUT marks the end of the attempt, good or bad; SO_ERROR then overwrites
            // EINPROGRESS with the outcome, 0 for a connection.
            const int events = waitFor(socket, POLLOUT, deadline);
            socklen_t size = sizeof error;
            if (events == 0)
                error = ETIMEDOUT;
            else if (events < 0)
                error = errno;
            else if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
    }
    if (error != 0) {
        reason = System_ErrorText(error);
        ::close(socket);
        return -1;
    }
    return socket;
}

} // namespace

TKelTcpClient::TKelTcpClient() = default;

TKelTcpClient::~TKelTcpClient()
{
    Disconnect();
}

bool TKelTcpClient::Connect(QString *errorText)
{
    Disconnect();
    // Set ahead of the work so that a failed return leaves it true; only a finished connect clears
    // it.
    m_connectFailed = true;
    // One deadline for all addresses together, started before the lookup; a time-out of 0 or less
    // becomes 30 seconds.
    const QDeadlineTimer deadline(m_connectTimeout > 0 ? m_connectTimeout : 30000);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *addresses = nullptr;
    QString reason;
    const int lookup = ::getaddrinfo(m_host.trimmed().toUtf8().constData(), QByteArray::number(m_port).constData(),
                                     &hints, &addresses);
    if (lookup != 0) {
        reason = QString::fromLocal8Bit(::gai_strerror(lookup));
    } else {
        for (const addrinfo *address = addresses; address && m_socket < 0 && !deadline.hasExpired();
             address = address->ai_next)
            m_socket = connectTo(*address, deadline, reason);
        ::freeaddrinfo(addresses);
    }
    if (m_socket < 0) {
        if (errorText)
            *errorText = QStringLiteral("%1:%2: %3").arg(m_host).arg(m_port).arg(reason);
        return false;
    }
    // Set on the connected socket: a frame goes out at once, not held back
    // for a segment to fill.
    const int on = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_connectFailed = false;
    return true;
}

void TKelTcpClient::Disconnect()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_peerClosed = false;
    m_input.clear();
}

bool TKelTcpClient::IsIdle()
{
    if (!IsConnected() || !m_input.isEmpty())
        return false;
    // MSG_PEEK leaves the byte queued for pull; a result of 0 is the peer's orderly close.
    char byte = 0;
    const ssize_t got = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (got <= 0)
        m_peerClosed = true;
    return false;
}

bool TKelTcpClient::Write(const QByteArray &bytes)
{
    if (!IsConnected())
        return false;
    const QDeadlineTimer deadline(m_connectTimeout > 0 ? m_connectTimeout : 30000);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A send may take only part, so done moves on by what went. MSG_NOSIGNAL turns a write to
        // a closed peer into an error instead of a SIGPIPE, which by default ends the process.
        const ssize_t sent = ::send(m_socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent > 0) {
            done += sent;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(m_socket, POLLOUT, deadline) <= 0)
                return false;
        } else if (!(sent < 0 && errno == EINTR)) {
            m_peerClosed = true;
            return false;
        }
    }
    return true;
}

void TKelTcpClient::pull()
{
    // Larger than any reply, so one read takes a whole reply.
    char buffer[4096];
    while (m_socket >= 0 && !m_peerClosed) {
        const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
        // A short read means the queue is drained: with 5000 bytes waiting, the first read takes
        // 4096, the second 904 and returns.
        if (got > 0) {
            m_input.append(buffer, got);
            if (got < qsizetype(sizeof buffer))
                return;
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            m_peerClosed = true;
        } else if (errno != EINTR) {
            return;
        }
    }
}

bool TKelTcpClient::WaitForData(int timeoutMs)
{
    if (m_socket < 0)
        return false;
    // POLLIN also comes for a close, so pull decides whether there is input.
    if (m_input.isEmpty() && !m_peerClosed) {
        const int events = waitFor(m_socket, POLLIN, QDeadlineTimer(timeoutMs < 0 ? 0 : timeoutMs));
        if (events <= 0)
            return false;
    }
    pull();
    return !m_input.isEmpty();
}

QByteArray TKelTcpClient::TakeInput()
{
    QByteArray input;
    input.swap(m_input);
    return input;
}

void TKelTcpClient::ClearInput()
{
    // Pulled first, so bytes still in the socket's queue are dropped as well as those in m_input.
    pull();
    m_input.clear();
}
