#include "modbuspeers.h"

#include <modbus/modbus.h>

#include <QDeadlineTimer>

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
    return ::poll(&entry, 1, 50) > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR));
}

// Listens on 127.0.0.1 at the port given, or at a free one when it is 0 (the
// port is then set).
int listenLocal(std::uint16_t &port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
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
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

} // namespace

// ---- libmodbus server -----------------------------------------------------------

std::unique_ptr<LibmodbusServer> LibmodbusServer::startStream(_modbus *ctx)
{
    std::unique_ptr<LibmodbusServer> server(new LibmodbusServer);
    server->m_ctx = ctx;
    server->m_stream = true;
    server->m_listen = listenLocal(server->m_port);
    if (!ctx || server->m_listen < 0)
        return nullptr;
    server->m_mapping = modbus_mapping_new(16, 0, RegisterCount, 0);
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
    m_stop = true;
    ReleaseHeldReply();
    if (m_thread.joinable())
        m_thread.join();
    if (m_ctx) {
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
    request(m_listenRequest, listening ? 2 : 1);
}

void LibmodbusServer::closeClient()
{
    const int client = modbus_get_socket(m_ctx);
    if (client >= 0)
        ::close(client);
    modbus_set_socket(m_ctx, -1);
}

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

std::vector<std::uint16_t> LibmodbusServer::TransactionIdentifiers()
{
    std::lock_guard lock(m_mutex);
    return m_tids;
}

void LibmodbusServer::serveOne()
{
    std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int length = modbus_receive(m_ctx, query);
    if (length <= 0) {
        if (length < 0 && m_stream)
            closeClient(); // the client went away
        return;
    }
    if (m_holdNext.exchange(false)) {
        std::unique_lock hold(m_holdMutex);
        m_holdReleased.wait_for(hold, std::chrono::seconds(5), [this] { return m_released; });
    }
    std::lock_guard lock(m_mutex);
    if (m_mbap)
        m_tids.push_back(std::uint16_t(query[0] << 8 | query[1]));
    ++m_requests;
    if (m_silent)
        return;
    if (m_exception)
        modbus_reply_exception(m_ctx, query, unsigned(m_exception.load()));
    else
        modbus_reply(m_ctx, query, length, m_mapping);
}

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
                m_listen = listenLocal(m_port);
            }
            m_listenRequest = 0;
        }
        const int client = modbus_get_socket(m_ctx);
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

void ScriptedTcpPeer::run()
{
    int client = -1;
    while (!m_stop) {
        if (client < 0) {
            if (readable(m_listen)) {
                client = ::accept(m_listen, nullptr, nullptr);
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
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        const QList<QByteArray> segments = m_script(request);
        for (int i = 0; i < segments.size(); ++i) {
            if (i > 0)
                ::usleep(useconds_t(m_pauseMs) * 1000);
            ::send(client, segments[i].constData(), size_t(segments[i].size()), MSG_NOSIGNAL);
        }
    }
    if (client >= 0)
        ::close(client);
}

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
    m_slave = ::open(slaveLine.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

RtuRelay::~RtuRelay()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_slave, m_master, m_listen})
        if (fd >= 0)
            ::close(fd);
}

bool RtuRelay::ServeTerminal(const QString &device)
{
    m_master = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_slave < 0 || m_master < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

bool RtuRelay::ServeTcp()
{
    m_listen = listenLocal(m_port);
    if (m_slave < 0 || m_listen < 0)
        return false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void RtuRelay::acceptNewest(QByteArray &pending)
{
    while (m_listen >= 0 && readableWithin(m_listen, 0)) {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (m_master >= 0)
            ::close(m_master);
        m_master = client;
        pending.clear();
    }
}

void RtuRelay::takeFromMaster(QByteArray &pending, int waitMs)
{
    while (m_master >= 0 && readableWithin(m_master, waitMs)) {
        char buffer[512];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            if (m_listen >= 0) { // the connection ended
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

QByteArray RtuRelay::exchange(const QByteArray &request)
{
    QByteArray reply;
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

void RtuRelay::sendToMaster(const QByteArray &bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    // A connection the master has dropped must not end the test with SIGPIPE.
    const ssize_t sent = m_listen >= 0 ? ::send(m_master, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL)
                                       : ::write(m_master, bytes.constData(), size_t(bytes.size()));
    (void)sent;
}

void RtuRelay::run()
{
    QByteArray pending;
    int reads = 0;
    while (!m_stop) {
        acceptNewest(pending);
        if (m_master < 0) {
            ::usleep(2000);
            continue;
        }
        takeFromMaster(pending, 20);
        while (const int length = rtuRequestLength(pending)) {
            const QByteArray request = pending.left(length);
            pending.remove(0, length);
            const auto received = std::chrono::steady_clock::now();
            const QByteArray reply = exchange(request);
            if (std::uint8_t(request[1]) != 0x03 || ++reads != m_lateRead) {
                sendToMaster(reply);
                continue;
            }
            // The drive was busy: its reply comes late, and what the master
            // sent meanwhile is answered after it.
            while (!m_stop && std::chrono::steady_clock::now() < received + std::chrono::milliseconds(m_lateMs))
                ::usleep(2000);
            acceptNewest(pending);
            takeFromMaster(pending, 0);
            QList<QByteArray> behind;
            while (const int next = rtuRequestLength(pending)) {
                behind.append(exchange(pending.left(next)));
                pending.remove(0, next);
            }
            sendToMaster(reply);
            m_lateSent = true;
            for (const QByteArray &answer : behind) {
                ::usleep(2000); // the drive's time to answer the next one
                sendToMaster(answer);
            }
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
    QDeadlineTimer deadline(20000);
    while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    m_state = m_process.canReadLine() ? QString::fromLatin1(m_process.readLine()).trimmed()
                                      : QStringLiteral("no answer from ") + script;
}

PymodbusProcess::~PymodbusProcess()
{
    m_process.kill();
    m_process.waitForFinished(3000);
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
    constexpr int portNumber = 240;
    TKelSerialPortTable::Instance().SetOverride(portNumber, device);
    TKelModbus_Settings settings = TestTcpSettings(medium, 0);
    settings.SerialPort = portNumber;
    settings.SerialBaud = 115200;
    return settings;
}
