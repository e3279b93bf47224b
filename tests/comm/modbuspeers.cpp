/*
 * Plays the other end of a Modbus link for communication tests: a libmodbus server, script-driven
 * peers, a relay that delays or alters RTU replies, pymodbus processes, and a gateway that queues
 * TCP requests for one RTU line. The in-process peers run on their own threads, whose socket and
 * terminal loops poll with short timeouts so that a stop flag is noticed. Their destructors set
 * that flag, join, and only then close descriptors. TCP listeners bind to loopback and report the
 * port they got. Relay and gateway gather bytes until a length helper finds a whole frame, so
 * split or merged reads do not matter.
 */
#include "modbuspeers.h"

#include <modbus/modbus.h>

#include "model/kelshared.h"

#include <QDeadlineTimer>
#include <QFile>

#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits up to 50 ms for input on a socket; true when there is some.
bool readable(int socket)
{
    pollfd entry{socket, POLLIN, 0};
    // A hang-up or error counts as input too, so that the caller goes on to read and learns from
    // the result that the other end has gone.
    return ::poll(&entry, 1, 50) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR));
}

// Listens on 127.0.0.1 at the port given, or at a free one when it is 0 (the
// port is then set).
int listenLocal(std::uint16_t &port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Address reuse lets the same port be bound again soon after a listener was closed, which
    // SetListening relies on when it turns listening back on.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(s, 4) != 0) {
        ::close(s);
        return -1;
    }
    // With port 0 the system picks the port at bind, so the number has to be read back before a
    // client can be told where to connect.
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

} // namespace

// ---- libmodbus server -----------------------------------------------------------

std::unique_ptr<LibmodbusServer> LibmodbusServer::startStream(_modbus *ctx)
{
    // Takes over ctx at once: from here the server's destructor frees it, also on the early
    // return. The thread starts last because runStream uses the context, the listener and the
    // register mapping without further checks.
    std::unique_ptr<LibmodbusServer> server(new LibmodbusServer);
    server->m_ctx = ctx;
    server->m_stream = true;
    server->m_listen = listenLocal(server->m_port);
    if (!ctx || server->m_listen < 0)
        return nullptr;
    // The mapping holds 16 coils and RegisterCount holding registers; discrete inputs and input
    // registers have no entries.
    server->m_mapping = modbus_mapping_new(16, 0, RegisterCount, 0);
    // The lambda keeps the raw pointer, which stays valid when the unique_ptr is moved to the
    // caller; the destructor joins the thread before the object goes.
    server->m_thread = std::thread([s = server.get()] { s->runStream(); });
    return server;
}

std::unique_ptr<LibmodbusServer> LibmodbusServer::StartTcp()
{
    auto server = startStream(modbus_new_tcp("127.0.0.1", 0));
    if (server)
        server->m_mbap = true;
    return server;
}

// Serves RTU frames, with slave address and CRC, over a TCP connection. m_mbap is not set here, as
// such frames carry no transaction identifier to record.
std::unique_ptr<LibmodbusServer> LibmodbusServer::StartRtuOverTcp(int slave)
{
    // The device name is never opened: the RTU context works on the socket given.
    modbus_t *ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (ctx)
        modbus_set_slave(ctx, slave);
    return startStream(ctx);
}

std::unique_ptr<LibmodbusServer> LibmodbusServer::StartRtu(const QString &device, int slave, char parity,
                                                           int dataBits, int stopBits, int registers)
{
    std::unique_ptr<LibmodbusServer> server(new LibmodbusServer);
    server->m_ctx = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, parity, dataBits, stopBits);
    if (!server->m_ctx)
        return nullptr;
    modbus_set_slave(server->m_ctx, slave);
    if (modbus_connect(server->m_ctx) != 0) {
        // Freed and cleared here because the destructor runs on return and would otherwise free
        // the context a second time.
        modbus_free(server->m_ctx);
        server->m_ctx = nullptr;
        return nullptr;
    }
    server->m_mapping = modbus_mapping_new(16, 0, registers, 0);
    server->m_thread = std::thread([s = server.get()] { s->runRtu(); });
    return server;
}

LibmodbusServer::~LibmodbusServer()
{
    // Stop first, then release: a thread waiting in serveOne on a held reply would otherwise keep
    // the join waiting for up to five seconds. Context, listener and mapping are freed after the
    // join, since the thread uses them until then.
    m_stop = true;
    ReleaseHeldReply();
    if (m_thread.joinable())
        m_thread.join();
    if (m_ctx) {
        // A stream's client socket came from accept, so closeClient closes it; the RTU device was
        // opened by modbus_connect and is closed by its counterpart.
        if (m_stream)
            closeClient();
        else
            modbus_close(m_ctx);
        modbus_free(m_ctx);
    }
    if (m_listen >= 0)
        ::close(m_listen);
    if (m_mapping)
        modbus_mapping_free(m_mapping);
}

// Arms a hold for one request: serveOne clears m_holdNext as it takes it, then waits until
// ReleaseHeldReply or for five seconds at most. m_released is reset before the hold is armed, so
// that an earlier release does not let the new one through.
void LibmodbusServer::HoldNextReply()
{
    std::lock_guard lock(m_holdMutex);
    m_released = false;
    m_holdNext = true;
}

void LibmodbusServer::ReleaseHeldReply()
{
    std::lock_guard lock(m_holdMutex);
    m_released = true;
    m_holdReleased.notify_all();
}

// Hands a command to the server thread and waits until runStream has carried it out and set the
// flag back to 0. The wait is bounded at 2000 steps of 1 ms, about two seconds, after which it
// returns without telling the caller.
void LibmodbusServer::request(std::atomic<int> &flag, int value)
{
    flag = value;
    for (int i = 0; i < 2000 && flag.load() != 0; ++i)
        ::usleep(1000);
}

void LibmodbusServer::DropClient()
{
    request(m_dropRequest, 1);
}

void LibmodbusServer::SetListening(bool listening)
{
    // 0 means that nothing is asked, so off and on are passed as 1 and 2.
    request(m_listenRequest, listening ? 2 : 1);
}

void LibmodbusServer::closeClient()
{
    const int client = modbus_get_socket(m_ctx);
    if (client >= 0)
        ::close(client);
    // Socket -1 in the context is the mark for no client; runStream goes back to accepting when it
    // sees it.
    modbus_set_socket(m_ctx, -1);
}

// Reads under the mutex that serveOne holds while libmodbus carries out a request, so a write of
// several registers is seen whole or not at all. The address indexes the mapping directly and must
// be below its register count.
std::uint16_t LibmodbusServer::Register(int address)
{
    std::lock_guard lock(m_mutex);
    return m_mapping->tab_registers[address];
}

void LibmodbusServer::SetRegister(int address, std::uint16_t value)
{
    std::lock_guard lock(m_mutex);
    m_mapping->tab_registers[address] = value;
}

// Returns a copy in order of arrival. serveOne adds entries only for a server with m_mbap set, and
// also for requests that it then leaves unanswered.
std::vector<std::uint16_t> LibmodbusServer::TransactionIdentifiers()
{
    std::lock_guard lock(m_mutex);
    return m_tids;
}

void LibmodbusServer::serveOne()
{
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive(m_ctx, query);
    // Zero means that libmodbus ignored the message, such as an RTU request for another slave;
    // only a negative result ends a stream's connection.
    if (length <= 0) {
        if (length < 0 && m_stream)
            closeClient(); // the client went away
        return;
    }
    // The hold comes before m_mutex is taken, so tests can still read and set registers meanwhile.
    // A held request is not yet counted or carried out, and the reply shows the register values at
    // the time of release.
    if (m_holdNext.exchange(false)) {
        std::unique_lock hold(m_holdMutex);
        m_holdReleased.wait_for(hold, std::chrono::seconds(5), [this] { return m_released; });
    }
    std::lock_guard lock(m_mutex);
    // The transaction identifier is the first two header bytes, high byte first: 0x01 0x2C gives
    // 300.
    if (m_mbap)
        m_tids.push_back(std::uint16_t(query[0] << 8 | query[1]));
    ++m_requests;
    // A silent server still counts the request and records its identifier, but neither answers nor
    // applies a write.
    if (m_silent)
        return;
    if (m_exception)
        modbus_reply_exception(m_ctx, query, unsigned(m_exception.load()));
    else
        modbus_reply(m_ctx, query, length, m_mapping);
}

// Serves one client at a time: the listener is polled only while the context has no socket, so
// further connections wait in the backlog. Drop and listening requests are handled here because
// only this thread may change the context's socket and m_listen while it runs.
void LibmodbusServer::runStream()
{
    while (!m_stop) {
        if (m_dropRequest.load()) {
            closeClient();
            m_dropRequest = 0;
        }
        if (const int change = m_listenRequest.load()) {
            if (change == 1 && m_listen >= 0) {
                ::close(m_listen);
                m_listen = -1;
            } else if (change == 2 && m_listen < 0) {
                // m_port still holds the number found at the start, so the listener comes back
                // where clients expect it. An existing client connection is untouched by either
                // change.
                m_listen = listenLocal(m_port);
            }
            m_listenRequest = 0;
        }
        const int client = modbus_get_socket(m_ctx);
        // Without a client the loop waits in poll on the listener, or sleeps 5 ms when there is
        // none, so that it does not spin.
        if (client < 0) {
            if (m_listen >= 0 && readable(m_listen)) {
                modbus_set_socket(m_ctx, ::accept(m_listen, nullptr, nullptr));
                ++m_connections;
            } else if (m_listen < 0) {
                ::usleep(5000);
            }
            continue;
        }
        if (readable(client))
            serveOne();
    }
}

void LibmodbusServer::runRtu()
{
    while (!m_stop) {
        if (readable(modbus_get_socket(m_ctx)))
            serveOne();
    }
}

// ---- Scripted peer ----------------------------------------------------------------

ScriptedTcpPeer::ScriptedTcpPeer(Script script, int pauseMs)
    : m_script(std::move(script))
    , m_pauseMs(pauseMs)
{
    // The port is known before the constructor returns, so a client may connect at once; the
    // backlog keeps it until the thread accepts.
    m_listen = listenLocal(m_port);
    m_thread = std::thread([this] { run(); });
}

ScriptedTcpPeer::~ScriptedTcpPeer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

QList<QByteArray> ScriptedTcpPeer::Requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Treats what one recv returns as one request, with no reassembly, and sends the script's answer
// as separate segments. An empty list from the script leaves the request unanswered. When the
// client goes, the loop returns to accepting the next one.
void ScriptedTcpPeer::run()
{
    int client = -1;
    while (!m_stop) {
        if (client < 0) {
            if (readable(m_listen)) {
                client = ::accept(m_listen, nullptr, nullptr);
                // Without TCP_NODELAY the system could merge small segments, and the splits made
                // by the script would not reach the client as such.
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ++m_connections;
            }
            continue;
        }
        if (!readable(client))
            continue;
        char buffer[1024];
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ::close(client);
            client = -1;
            continue;
        }
        const QByteArray request(buffer, int(got));
        {
            // The lock covers only the list shared with Requests; the script runs outside it and
            // may take its time.
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        const QList<QByteArray> segments = m_script(request);
        for (int i = 0; i < segments.size(); ++i) {
            // The pause falls between segments, not before the first: three segments with 50 ms
            // leave at about 0, 50 and 100 ms.
            if (i > 0)
                ::usleep(useconds_t(m_pauseMs) * 1000);
            ::send(client, segments[i].constData(), size_t(segments[i].size()), MSG_NOSIGNAL);
        }
    }
    if (client >= 0)
        ::close(client);
}

// Acts as a plain client for one request on a connection of its own, blocking the caller. A failed
// connection gives an empty reply; a connection that ends early, or 2 s without input, gives the
// bytes received so far.
QByteArray ScriptedTcpPeer::Exchange(std::uint16_t port, const QByteArray &request)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QByteArray reply;
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        // Modbus TCP: six header bytes, then as many as the length field says.
        char buffer[512];
        // The size is tested first so that bytes 4 and 5 are read only once they exist. A length
        // field of 00 06 makes the loop go on until 12 bytes are there.
        while (reply.size() < 6 || reply.size() < 6 + (std::uint8_t(reply[4]) << 8 | std::uint8_t(reply[5]))) {
            pollfd entry{s, POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0)
                break;
            const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, int(got));
        }
    }
    ::close(s);
    return reply;
}

// ---- RTU relay ----------------------------------------------------------------------

namespace {

// Waits up to ms for input; true when there is some (or the other end went).
bool readableWithin(int fd, int ms)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR));
}

// Bytes of the whole RTU request at the front, 0 while it is incomplete.
int rtuRequestLength(const QByteArray &bytes)
{
    // Seven bytes are needed because byte 6 is the data byte count of a write of several registers
    // (0x10). Around that data stand 9 bytes: address, function, start, quantity, the count itself
    // and the CRC. Two registers make 4 data bytes and a request of 13; the other requests are
    // taken as 8 bytes long.
    if (bytes.size() < 7)
        return 0;
    const int length = std::uint8_t(bytes[1]) == 0x10 ? 9 + std::uint8_t(bytes[6]) : 8;
    return bytes.size() >= length ? length : 0;
}

// Bytes of the whole RTU reply at the front, 0 while it is incomplete.
int rtuReplyLength(const QByteArray &bytes)
{
    if (bytes.size() < 3)
        return 0;
    // The high bit of the function marks an exception, 5 bytes in all. A register read has its
    // byte count in byte 2: two registers give 4, so 5 + 4 = 9 bytes. Other replies are taken as 8
    // bytes, the size of a write's confirmation.
    const std::uint8_t function = std::uint8_t(bytes[1]);
    const int length = (function & 0x80) ? 5 : (function == 0x03 || function == 0x04) ? 5 + std::uint8_t(bytes[2]) : 8;
    return bytes.size() >= length ? length : 0;
}

} // namespace

RtuRelay::RtuRelay(const QString &slaveLine, int lateRead, int lateMs, Fault fault)
    : m_lateRead(lateRead)
    , m_lateMs(lateMs)
    , m_fault(std::move(fault))
{
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. A failed open
    // shows only later, when ServeTerminal or ServeTcp returns false.
    m_slave = ::open(slaveLine.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

RtuRelay::~RtuRelay()
{
    m_stop = true;
    m_queued.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_lineThread.joinable())
        m_lineThread.join();
    // Both threads have ended by now, so no descriptor is closed while it is being read or
    // written.
    for (int fd : {m_slave, m_master, m_listen})
        if (fd >= 0)
            ::close(fd);
}

void RtuRelay::SetLinePace(int baud, int bitsPerCharacter)
{
    // Microseconds per character: 9600 baud with 11 bits gives about 1146. A baud rate of 0 turns
    // pacing off, and replies then go out in one piece.
    m_characterUs = baud > 0 ? 1e6 * bitsPerCharacter / baud : 0;
}

RtuRelay::Clock::duration RtuRelay::characters(double count) const
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::micro>(count * m_characterUs));
}

// Relays between two terminals. m_listen is not opened here, and that is how the other methods
// tell a terminal from a TCP master: they neither accept connections nor close m_master at an
// empty read.
bool RtuRelay::ServeTerminal(const QString &device)
{
    m_master = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_slave < 0 || m_master < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    m_lineThread = std::thread([this] { emitReplies(); });
    return true;
}

// Relays for a TCP master instead. m_master is filled in by acceptNewest once somebody connects,
// and run idles until then.
bool RtuRelay::ServeTcp()
{
    m_listen = listenLocal(m_port);
    if (m_slave < 0 || m_listen < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    m_lineThread = std::thread([this] { emitReplies(); });
    return true;
}

// A new connection replaces the current one; if several are waiting, the last one wins. The bytes
// pending belong to the old connection and are dropped, so that they do not get joined to the new
// master's first request.
void RtuRelay::acceptNewest(QByteArray &pending)
{
    while (m_listen >= 0 && readableWithin(m_listen, 0)) {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // sendToMaster uses m_master under the same mutex on the other thread; without it a reply
        // could go to a descriptor just closed or already given to something else.
        std::lock_guard line(m_lineMutex);
        if (m_master >= 0)
            ::close(m_master);
        m_master = client;
        pending.clear();
    }
}

// Waits up to waitMs for the first bytes only; after that the wait is 0, so it takes what has
// already arrived and returns.
void RtuRelay::takeFromMaster(QByteArray &pending, int waitMs)
{
    while (m_master >= 0 && readableWithin(m_master, waitMs)) {
        char buffer[512];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            if (m_listen >= 0) { // the connection ended
                std::lock_guard line(m_lineMutex);
                ::close(m_master);
                m_master = -1;
                pending.clear();
            }
            return;
        }
        pending.append(buffer, int(got));
        waitMs = 0;
    }
}

// Passes one request to the slave and gathers its reply for at most 2 s. On a time-out the
// incomplete or empty reply is still given to m_fault, which decides what the master gets; a
// failed write returns empty without asking it.
QByteArray RtuRelay::exchange(const QByteArray &request)
{
    QByteArray reply;
    ++m_requests;
    if (::write(m_slave, request.constData(), size_t(request.size())) != request.size())
        return reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!rtuReplyLength(reply) && !m_stop && std::chrono::steady_clock::now() < deadline) {
        if (!readableWithin(m_slave, 20))
            continue;
        char buffer[512];
        const ssize_t got = ::read(m_slave, buffer, sizeof buffer);
        if (got > 0)
            reply.append(buffer, int(got));
    }
    return m_fault ? m_fault(request, reply) : reply;
}

void RtuRelay::queue(Outgoing outgoing, bool outOfTurn)
{
    // An empty reply stands for silence: nothing is queued, and the master runs into its own
    // time-out.
    if (outgoing.Bytes.isEmpty())
        return;
    {
        std::lock_guard lock(m_queueMutex);
        if (outOfTurn)
            m_outOfTurn.push_back(std::move(outgoing));
        else
            m_inTurn.push_back(std::move(outgoing));
    }
    m_queued.notify_all();
}

void RtuRelay::sendToMaster(const QByteArray &bytes)
{
    std::lock_guard line(m_lineMutex);
    if (m_master < 0 || bytes.isEmpty())
        return;
    // A connection the master has dropped must not end the test with SIGPIPE.
    const ssize_t sent = m_listen >= 0 ? ::send(m_master, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL)
                                       : ::write(m_master, bytes.constData(), size_t(bytes.size()));
    (void)sent;
}

void RtuRelay::emitReplies()
{
    // The line's thread: one reply at a time, each when its time has come.
    std::unique_lock lock(m_queueMutex);
    while (!m_stop) {
        const auto now = Clock::now();
        // Finds the out-of-turn reply due first. The in-turn queue is judged by its front alone,
        // so a later entry never overtakes an earlier one, even with an earlier time. After this,
        // due is the next moment at which something can be sent, or max when both queues are
        // empty.
        auto due = Clock::time_point::max();
        auto held = m_outOfTurn.end();
        for (auto it = m_outOfTurn.begin(); it != m_outOfTurn.end(); ++it)
            if (it->NotBefore < due)
                due = (held = it)->NotBefore;
        const bool heldFirst = held != m_outOfTurn.end() && held->NotBefore <= now;
        if (!heldFirst && !m_inTurn.empty() && m_inTurn.front().NotBefore < due)
            due = m_inTurn.front().NotBefore;
        // Nothing may go out yet: sleep until the due time or a new entry, then choose again,
        // since the new entry may be due sooner.
        if (!heldFirst && (m_inTurn.empty() || m_inTurn.front().NotBefore > now)) {
            if (due == Clock::time_point::max())
                m_queued.wait(lock);
            else
                m_queued.wait_until(lock, due);
            continue;
        }
        Outgoing outgoing;
        if (heldFirst) {
            outgoing = std::move(*held);
            m_outOfTurn.erase(held);
        } else {
            outgoing = std::move(m_inTurn.front());
            m_inTurn.pop_front();
        }
        // Sending can take many character times, and run must be able to queue further replies
        // meanwhile.
        lock.unlock();
        // A trickle time replaces the line's pace for replies but not for echoes, which keep the
        // character time.
        const Clock::duration pace = !outgoing.Echo && m_trickleMs > 0
                                         ? Clock::duration(std::chrono::milliseconds(m_trickleMs))
                                         : characters(1);
        if (pace <= Clock::duration::zero()) {
            sendToMaster(outgoing.Bytes);
        } else {
            const auto start = Clock::now();
            for (int k = 0; k < outgoing.Bytes.size() && !m_stop; ++k) {
                // Times are counted from the start rather than from the last byte, so that delays
                // do not add up. With a pace of 1 ms, three bytes leave at 1, 2 and 3 ms, each
                // after its own time on the line.
                std::this_thread::sleep_until(start + (k + 1) * pace);
                sendToMaster(outgoing.Bytes.mid(k, 1));
            }
        }
        // Set only when the last byte is out, so a test that waits for it knows that the late
        // reply has been sent whole.
        if (outgoing.Held)
            m_lateSent = true;
        lock.lock();
    }
}

// Takes requests from the master, gets each reply from the slave at once and queues it with the
// time it is due; emitReplies does the sending. One read, the one numbered m_lateRead, is answered
// late in one of three ways: when m_release says so, beside the other replies, or with the whole
// drive held up.
void RtuRelay::run()
{
    QByteArray pending;
    int reads = 0;
    QByteArray held; // waiting for the request that releases it
    Clock::time_point heldAt;
    while (!m_stop) {
        acceptNewest(pending);
        if (m_master < 0) {
            ::usleep(2000);
            continue;
        }
        takeFromMaster(pending, 20);
        // Due times count from here, so the time spent in exchange is part of the turn-around. If
        // the slave took longer than that, the reply is due at once.
        const auto received = Clock::now();
        while (const int length = rtuRequestLength(pending)) {
            const QByteArray request = pending.left(length);
            pending.remove(0, length);
            // The request's own time on the wire (it came at once through the
            // terminal), then the turn-around before the drive's reply; on a
            // line that echoes, the request comes back meanwhile.
            auto answerAt = received + characters(length + 3.5);
            // On an echoing line the request goes back first, and the reply follows
            // m_replyAfterEchoMs after its last character. Without echo, an 8-byte request at 9600
            // baud and 11 bits is answered after 11.5 characters, about 13.2 ms.
            if (m_replyAfterEchoMs >= 0) {
                queue({request, received, false, true});
                answerAt = received + characters(length) + std::chrono::milliseconds(m_replyAfterEchoMs);
            }
            const QByteArray reply = exchange(request);
            // The request that releases the held reply has already been exchanged, so the master
            // sees the old reply first and the new one behind it. It is not counted in reads,
            // because the loop continues before the counter.
            if (!held.isEmpty()
                && m_release(request, std::chrono::duration_cast<std::chrono::milliseconds>(received - heldAt))) {
                queue({held, answerAt, true});
                // The drive's turn-around after the held reply has left the line.
                queue({reply, answerAt + characters(held.size() + 3.5) + std::chrono::milliseconds(30)});
                held.clear();
                continue;
            }
            if (!held.isEmpty())
                ++m_behind;
            // Only reads of holding registers (0x03) are counted, and the count goes on rising, so
            // just one read is late. With m_lateRead at 0 none is, as the first read counts as 1.
            if (std::uint8_t(request[1]) != 0x03 || ++reads != m_lateRead) {
                queue({reply, answerAt});
                continue;
            }
            if (m_release) {
                held = reply;
                heldAt = received;
                continue;
            }
            const auto lateAt = received + std::chrono::milliseconds(m_lateMs);
            // In the ordinary queue the late reply would block those behind it; out of turn, later
            // requests are answered while it waits.
            if (m_holdWhileAnswering) {
                queue({reply, lateAt, true}, true);
                continue;
            }
            // The drive was busy: its reply comes late, and what the master
            // sent meanwhile is answered after it.
            while (!m_stop && Clock::now() < lateAt)
                ::usleep(2000);
            // Requests sent during the delay are fetched only now, as by a drive that was not
            // listening. A new TCP connection taken here discards what the old one had pending.
            acceptNewest(pending);
            takeFromMaster(pending, 0);
            QList<QByteArray> behind;
            while (const int next = rtuRequestLength(pending)) {
                behind.append(exchange(pending.left(next)));
                pending.remove(0, next);
            }
            queue({reply, lateAt, true});
            // The late reply is queued first and so leaves first. Three requests behind it are
            // answered 2, 4 and 6 ms from now.
            auto at = Clock::now();
            for (const QByteArray &answer : behind)
                queue({answer, at += std::chrono::milliseconds(2)}); // the drive's time to answer the next one
            m_behind = int(behind.size());
        }
    }
}

// ---- Terminal peer ----------------------------------------------------------------

TerminalPeer::TerminalPeer(const QString &device, Script script)
    : m_script(std::move(script))
{
    m_line = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_line < 0)
        return;
    m_thread = std::thread([this] {
        // Bytes gather over several reads, and the script is given the whole buffer each time; the
        // loop itself removes nothing from it. An empty result means that the script has nothing
        // to send yet, while a short write ends the thread.
        QByteArray pending;
        while (!m_stop) {
            if (!readable(m_line))
                continue;
            char buffer[256];
            const ssize_t got = ::read(m_line, buffer, sizeof buffer);
            if (got <= 0)
                continue;
            pending.append(buffer, int(got));
            const QByteArray out = m_script(pending);
            if (!out.isEmpty() && ::write(m_line, out.constData(), size_t(out.size())) != out.size())
                return;
        }
    });
}

TerminalPeer::~TerminalPeer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_line >= 0)
        ::close(m_line);
}

// ---- pymodbus device ---------------------------------------------------------------

PymodbusProcess::PymodbusProcess(const QString &script, const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments(QStringList{QStringLiteral(QD70_SOURCE_DIR "/tests/comm/") + script} + arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    // The 20 s cover the whole wait for the first line, not each read, so output arriving in
    // pieces does not extend it. The wait also ends when the process exits.
    QDeadlineTimer deadline(20000);
    while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    // The script's first output line becomes the state; without one, the state names the script
    // that gave no answer.
    m_state = m_process.canReadLine() ? QString::fromLatin1(m_process.readLine()).trimmed()
                                      : QStringLiteral("no answer from ") + script;
}

PymodbusProcess::~PymodbusProcess()
{
    m_process.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    m_process.waitForFinished(3000);
}

// ---- pymodbus RTU device on a terminal ------------------------------------------------

PymodbusRtuDevice::PymodbusRtuDevice(const std::map<std::uint16_t, std::uint16_t> &image,
                                     const std::vector<int> &refused, const QList<int> &units)
{
    QFile lines(m_dir.filePath(QStringLiteral("image")));
    if (!lines.open(QIODevice::WriteOnly)) {
        m_state = QStringLiteral("the image could not be written");
        return;
    }
    // One register per line, number and value in decimal: register 100 holding 7 is written as
    // "100 7".
    for (const auto &[reg, word] : image)
        lines.write(QByteArray::number(reg) + ' ' + QByteArray::number(word) + '\n');
    // Closing flushes the file, which must be complete before the process started below reads it.
    lines.close();
    QStringList unitList;
    for (int unit : units)
        unitList << QString::number(unit);
    const quint16 port = qd70test::freeTcpPort();
    QStringList arguments{QStringLiteral("--rtu"), QStringLiteral("--units"), unitList.join(','),
                          QStringLiteral("--image"), lines.fileName(), QString::number(port), WritesLog()};
    for (int reg : refused)
        arguments << QString::number(reg);
    m_device = std::make_unique<PymodbusProcess>(QStringLiteral("pymodbusdrive.py"), arguments);
    m_state = m_device->State();
    // The line connects to the port that the script was given, so it is started only when the
    // device is ready. A failure here replaces the device's state with the line's error.
    if (m_device->IsReady() && !m_line.StartTcpClient(port))
        m_state = m_line.Error();
}

// ---- Queueing gateway ------------------------------------------------------------------

QueueingGateway::QueueingGateway(const QString &line, int rtuTimeoutMs, int baud)
    : m_rtuTimeoutMs(rtuTimeoutMs)
    , m_characterUs(1e7 / baud)
{
    m_line = ::open(line.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    m_listen = listenLocal(m_port);
    if (!IsServing())
        return;
    m_acceptThread = std::thread([this] { accept(); });
    m_lineThread = std::thread([this] { serveLine(); });
}

QueueingGateway::~QueueingGateway()
{
    m_stop = true;
    m_queued.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_lineThread.joinable())
        m_lineThread.join();
    // Both threads have been joined, so the client map is read without the mutex.
    for (const auto &[connection, socket] : m_clients)
        ::close(socket);
    for (int fd : {m_line, m_listen})
        if (fd >= 0)
            ::close(fd);
}

// Collects requests from all connections into one queue, in the order they are read, and leaves
// answering to serveLine. Connections go by a running number because the system reuses
// descriptors: an answer to a closed connection could otherwise reach a newer client.
void QueueingGateway::accept()
{
    std::map<int, QByteArray> pending; // by connection
    int connections = 0;
    while (!m_stop) {
        std::vector<pollfd> entries{{m_listen, POLLIN, 0}};
        // The 0 stands for the listener, so that numbers[i] belongs to entries[i]. Both are built
        // anew each round, and a client accepted in this round is polled in the next.
        std::vector<int> numbers{0};
        {
            std::lock_guard lock(m_mutex);
            for (const auto &[connection, socket] : m_clients) {
                entries.push_back({socket, POLLIN, 0});
                numbers.push_back(connection);
            }
        }
        if (::poll(entries.data(), entries.size(), 20) <= 0)
            continue;
        if (entries[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0) {
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                std::lock_guard lock(m_mutex);
                m_clients[++connections] = client;
                ++m_connections;
            }
        }
        for (std::size_t i = 1; i < entries.size(); ++i) {
            if (!(entries[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[512];
            const ssize_t got = ::recv(entries[i].fd, buffer, sizeof buffer, 0);
            QByteArray &bytes = pending[numbers[i]];
            if (got <= 0) { // the master closed the connection; its requests stay queued
                // Closing and erasing happen under one lock, so serveLine cannot find a socket in
                // the map that is already closed.
                std::lock_guard lock(m_mutex);
                ::close(entries[i].fd);
                m_clients.erase(numbers[i]);
                pending.erase(numbers[i]);
                continue;
            }
            bytes.append(buffer, int(got));
            // Whole Modbus TCP requests: six header bytes, then the length field's bytes.
            while (bytes.size() >= 6) {
                // A length field of 6 makes a request of 12 bytes. Its first four, the transaction
                // and protocol identifiers, are kept for the reply; the six after the length are
                // the unit and the PDU, which go to the RTU line. Several requests in one read are
                // queued one by one.
                const int length = std::uint8_t(bytes[4]) << 8 | std::uint8_t(bytes[5]);
                if (bytes.size() < 6 + length)
                    break;
                {
                    std::lock_guard lock(m_mutex);
                    m_queue.push_back({numbers[i], bytes.left(4), bytes.mid(6, length)});
                }
                m_queued.notify_all();
                bytes.remove(0, 6 + length);
            }
        }
    }
}

// Works through the queue one request at a time, as a serial line allows. The mutex is held only
// around the queue and the client map, so that new requests can be queued during an exchange.
void QueueingGateway::serveLine()
{
    const auto lineTime = [this](qsizetype bytes) {
        return std::chrono::microseconds(static_cast<long long>(double(bytes) * m_characterUs));
    };
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_queue.empty()) {
            m_queued.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        const Queued request = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        ++m_requests;
        // The request on the line, then the device's answer or the time-out.
        QByteArray frame = request.Adu;
        KelShared_AppendWord(frame, KelShared_Crc16(frame, 1, int(frame.size())), true);
        char drop[512];
        // Discards what is left on the line, such as an answer that came after its time-out, which
        // would otherwise be taken as the answer to this request.
        while (readableWithin(m_line, 0) && ::read(m_line, drop, sizeof drop) > 0) {
        }
        const auto sent = std::chrono::steady_clock::now();
        QByteArray answer;
        if (::write(m_line, frame.constData(), size_t(frame.size())) == frame.size()) {
            std::this_thread::sleep_until(sent + lineTime(frame.size()));
            // The time-out starts once the request has left the line: 8 bytes at 9600 baud take
            // about 8.3 ms, so with 100 ms the wait ends some 108 ms after sending.
            const auto deadline = sent + lineTime(frame.size()) + std::chrono::milliseconds(m_rtuTimeoutMs);
            while (!m_stop && !rtuReplyLength(answer) && std::chrono::steady_clock::now() < deadline) {
                if (!readableWithin(m_line, 5))
                    continue;
                char buffer[512];
                const ssize_t got = ::read(m_line, buffer, sizeof buffer);
                if (got > 0)
                    answer.append(buffer, int(got));
            }
        }
        QByteArray pdu;
        if (const int length = rtuReplyLength(answer); length > 0 && std::uint8_t(answer[0]) == std::uint8_t(frame[0])) {
            std::this_thread::sleep_for(lineTime(length)); // the answer's own time on the line
            // The two CRC bytes belong to RTU only and are cut off: a 9-byte answer leaves 7 for
            // the TCP reply.
            pdu = answer.left(length - 2);
        } else {
            // No whole answer from the unit asked: the master gets Modbus exception 0x0B, gateway
            // target failed to respond. For function 0x03 the body is the unit, 0x83 and 0x0B, so
            // the length field is 3.
            ++m_timedOut;
            pdu = request.Adu.left(1);
            pdu.append(char(std::uint8_t(request.Adu[1]) | 0x80));
            pdu.append(char(0x0B));
        }
        QByteArray reply = request.Header;
        KelShared_AppendWord(reply, std::uint16_t(pdu.size()), false);
        reply += pdu;
        lock.lock();
        // The connection may have closed while its request waited or was on the line. The request
        // has then still reached the device, and only its reply is dropped.
        const auto client = m_clients.find(request.Connection);
        if (client != m_clients.end())
            ::send(client->second, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
    }
}

// ---- Settings ---------------------------------------------------------------------

#include "platform/kelserialport.h"

TKelModbus_Settings TestTcpSettings(TKelModbus_Medium medium, std::uint16_t port)
{
    TKelModbus_Settings settings;
    settings.Medium = medium;
    settings.TcpPort = port;
    settings.Delay.BetweenCommands = 2;
    settings.Delay.TransientError = 20;
    settings.Timeout.Connect = 2000;
    settings.Timeout.Response = 1000;
    settings.MaxAttempts = 2;
    return settings;
}

TKelModbus_Settings TestSerialSettings(TKelModbus_Medium medium, const QString &device)
{
    // The settings hold a port number, not a device name, so the device is entered in the shared
    // port table under this number. Each call uses the same number. Delays, time-outs and attempts
    // come from TestTcpSettings, whose TCP port stays 0 here.
    constexpr int portNumber = 240;
    TKelSerialPortTable::Instance().SetOverride(portNumber, device);
    TKelModbus_Settings settings = TestTcpSettings(medium, 0);
    settings.SerialPort = portNumber;
    settings.SerialBaud = 115200;
    return settings;
}
