/*
 * Serves simulated Modbus drives from one thread: a poll loop watches the listening socket and the
 * open connections, or the single serial line. Modbus TCP requests are received through libmodbus,
 * while RTU bytes collect in the connection's pending buffer until length and CRC make them a
 * frame. Both paths meet in answer(), which finds the drive by address, lets it handle the
 * request, then applies the configured faults to the reply. Timed switches and those set by signal
 * handlers are applied between polls. start() has to succeed before run(), since it opens the
 * descriptors that run() polls.
 */
#include "server.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace drivesim {

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// The Modbus RTU checksum: start value 0xFFFF, reflected polynomial 0xA001. The bytes 01 03 00 00
// 00 01 give 0x0A84, which goes on the wire low byte first, as 84 0A.
std::uint16_t crc16(const std::uint8_t *data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Length of a complete RTU request frame once enough of it is there; 0 = not yet known,
// -1 = unknown function (the frame ends with a pause on the line).
int rtuRequestLength(const Bytes &b)
{
    // The function code is the second byte, after the drive address, so nothing can be said before
    // two bytes are there.
    if (b.size() < 2)
        return 0;
    switch (b[1]) {
    // Address, function, two 16-bit fields and the CRC: 1 + 1 + 4 + 2 = 8 bytes.
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x08:
        return 8;
    case 0x0F: case 0x10:
        // Byte 6 counts the data bytes that follow it. Seven bytes before the data and two of CRC
        // make 9, so a write of two registers (b[6] = 4) is 13 bytes long.
        return b.size() < 7 ? 0 : 9 + b[6];
    default:
        return -1;
    }
}

struct Connection
{
    // Owned by this server for the TCP media; on a serial line it belongs to the libmodbus
    // context.
    int fd = -1;
    Bytes pending;              // RTU bytes not yet framed
    SteadyClock::time_point lastByte;
    // Replies sent on this connection, compared with dropAfter; a new connection starts again at
    // 0.
    int replies = 0;
};

class Server
{
public:
    // Options and drives are kept by reference and must outlive the server. The write reply faults
    // are copied because their counts run down while the options stay const.
    Server(const ServerOptions &options, std::map<int, Drive> &drives)
        : m_options(options)
        , m_drives(drives)
        , m_writeReplyFaults(options.faults.writeReplyFaults)
    {
    }

    ~Server()
    {
        // The serial descriptor came from the libmodbus context, and modbus_close() below closes
        // it; closing it here too would close it twice.
        for (auto &c : m_connections)
            if (c.fd >= 0 && m_options.medium != Medium::RtuSerial)
                ::close(c.fd);
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        // Also reached after a failed start(), when the context exists but nothing was opened.
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }

    bool start()
    {
        if (m_options.medium == Medium::RtuSerial) {
            m_ctx = modbus_new_rtu(m_options.device.c_str(), m_options.baud, m_options.parity,
                                   m_options.dataBits, m_options.stopBits);
            if (!m_ctx || modbus_connect(m_ctx) == -1) {
                std::fprintf(stderr, "qd70drivesim: cannot open %s: %s\n",
                             m_options.device.c_str(), modbus_strerror(errno));
                return false;
            }
            // The serial line is the one connection for the whole run. No listener is opened, so
            // m_listenFd stays -1 and run() skips accepting.
            m_connections.push_back({modbus_get_socket(m_ctx), {}, {}, 0});
            std::printf("READY rtu %s\n", m_options.device.c_str());
        } else {
            // Both TCP media listen the same way; they differ only in how service() frames the
            // bytes.
            m_ctx = modbus_new_tcp("127.0.0.1", m_options.port);
            m_listenFd = m_ctx ? modbus_tcp_listen(m_ctx, 16) : -1;
            if (m_listenFd < 0) {
                std::fprintf(stderr, "qd70drivesim: cannot listen on 127.0.0.1:%d: %s\n",
                             m_options.port, modbus_strerror(errno));
                return false;
            }
            // With port 0 the system picks the port, so the real one is read back from the socket
            // for the READY line.
            sockaddr_in addr{};
            socklen_t len = sizeof addr;
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
            std::printf("READY %s 127.0.0.1:%d\n",
                        m_options.medium == Medium::Tcp ? "tcp" : "rtu-tcp", ntohs(addr.sin_port));
        }
        // Standard output is buffered when it goes to a pipe; without the flush a program waiting
        // for READY would not see it.
        std::fflush(stdout);
        return true;
    }

    // Applies the runtime switches that are due.
    void applySwitches()
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - m_started).count();
        const RuntimeSwitches &sw = m_options.switches;
        // The timed trip fires once. A trip asked for by signal works each time, but it also sets
        // m_tripDone, so one that comes before the timed trip is due replaces it.
        if ((sw.tripAfterMs >= 0 && !m_tripDone && elapsed >= sw.tripAfterMs) || g_tripRequested) {
            g_tripRequested = 0;
            m_tripDone = true;
            for (auto &[address, drive] : m_drives)
                drive.trip(sw.tripCode);
            if (m_options.verbose)
                std::fprintf(stderr, "qd70drivesim: drives tripped with fault %d\n", sw.tripCode);
        }
        bool toggle = false;
        if (sw.freezeAfterMs >= 0 && !m_freezeDone && elapsed >= sw.freezeAfterMs) {
            m_freezeDone = true;
            // The timed switch can only start a freeze: if a signal has already frozen the drives,
            // it leaves them as they are.
            toggle = !m_frozen;
        }
        if (g_freezeToggles) {
            g_freezeToggles = 0;
            toggle = true;
        }
        if (toggle) {
            m_frozen = !m_frozen;
            for (auto &[address, drive] : m_drives) {
                if (m_frozen)
                    drive.freeze(sw.freezeRegister);
                else
                    drive.unfreeze();
            }
            if (m_options.verbose)
                std::fprintf(stderr, "qd70drivesim: signals %s\n", m_frozen ? "frozen" : "moving again");
        }
    }

    void run(const volatile std::sig_atomic_t &stop)
    {
        // Set again here so that the switch delays count from the start of serving, not from
        // construction.
        m_started = std::chrono::steady_clock::now();
        while (!stop) {
            applySwitches();
            // Rebuilt each round because connections come and go. The listener, if there is one,
            // takes slot 0 and the connections follow.
            std::vector<pollfd> fds;
            if (m_listenFd >= 0)
                fds.push_back({m_listenFd, POLLIN, 0});
            for (const auto &c : m_connections)
                fds.push_back({c.fd, POLLIN, 0});
            // The 20 ms timeout keeps the loop turning on a quiet line, so that the stop flag, the
            // timed switches and stale RTU bytes are still looked at.
            const int rc = ::poll(fds.data(), fds.size(), 20);
            // A signal interrupts poll() with EINTR. That round goes on with revents still 0, so
            // no connection is serviced, and the next one picks up the signal's request.
            if (rc < 0 && errno != EINTR)
                break;
            std::size_t i = 0;
            if (m_listenFd >= 0) {
                // The new connection is not in fds yet; it is first polled in the next round.
                if (fds[0].revents & POLLIN)
                    accept();
                i = 1;
            }
            // Dropping waits until the round is over, because service() works on references into
            // m_connections and erasing would move the entries.
            std::vector<int> closed;
            for (; i < fds.size(); ++i) {
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    if (!service(connection(fds[i].fd), fds[i].revents))
                        closed.push_back(fds[i].fd);
                }
            }
            flushStaleRtuBytes();
            for (int fd : closed)
                drop(fd);
        }
    }

private:
    // The reference holds only until m_connections next grows or shrinks.
    Connection &connection(int fd)
    {
        for (auto &c : m_connections)
            if (c.fd == fd)
                return c;
        return m_connections.front(); // not reached: every polled fd is a connection
    }

    void accept()
    {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            return;
        // Without this the system may hold back small segments to merge them, which would blur the
        // pause between the two parts of a split reply.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_connections.push_back({fd, {}, SteadyClock::now(), 0});
        if (m_options.verbose)
            std::fprintf(stderr, "qd70drivesim: connection %d opened\n", fd);
    }

    void drop(int fd)
    {
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (it->fd == fd) {
                if (m_options.medium != Medium::RtuSerial)
                    ::close(fd);
                m_connections.erase(it);
                if (m_options.verbose)
                    std::fprintf(stderr, "qd70drivesim: connection %d closed\n", fd);
                return;
            }
        }
    }

    // Reads what arrived on one connection and answers complete requests. False = close it.
    bool service(Connection &c, short revents)
    {
        if (m_options.medium == Medium::Tcp) {
            std::uint8_t adu[MODBUS_TCP_MAX_ADU_LENGTH];
            // One context serves all the connections, so it has to be pointed at this one before
            // each receive.
            modbus_set_socket(m_ctx, c.fd);
            const int n = modbus_receive(m_ctx, adu);
            // The shortest usable request is the 7-byte header, whose last byte is the unit
            // address, plus a function code.
            if (n < 8)
                return n == 0; // 0: nothing for us; -1: closed or garbled
            // The first six header bytes travel along so that the reply can carry the same
            // transaction number.
            return answer(c, adu[6], adu + 7, static_cast<std::size_t>(n - 7),
                          Bytes(adu, adu + 6), Bytes(adu, adu + n));
        }
        std::uint8_t buf[512];
        const ssize_t n = ::read(c.fd, buf, sizeof buf);
        // On a TCP medium, 0 means that the peer has closed, so the connection goes; an
        // interrupted or empty read keeps it. A serial line is kept in either case, and the sleep
        // stops poll() from spinning on a lasting hang-up.
        if (n <= 0) {
            if (m_options.medium == Medium::RtuSerial) {
                // The other end of the line is closed for now: wait for it to come back.
                if (revents & (POLLHUP | POLLERR))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return true;
            }
            return n < 0 && (errno == EAGAIN || errno == EINTR);
        }
        c.pending.insert(c.pending.end(), buf, buf + n);
        c.lastByte = SteadyClock::now();
        // One read may bring part of a request or several at once. Complete frames are taken off
        // the front; a rest that is too short or has an unknown function stays pending for more
        // bytes or for the pause.
        for (;;) {
            const int length = rtuRequestLength(c.pending);
            if (length <= 0 || c.pending.size() < static_cast<std::size_t>(length))
                return true;
            Bytes frame(c.pending.begin(), c.pending.begin() + length);
            c.pending.erase(c.pending.begin(), c.pending.begin() + length);
            if (!rtuFrame(c, frame))
                return false;
        }
    }

    // A pause on the line ends a frame of unknown length, or throws away a broken one.
    void flushStaleRtuBytes()
    {
        // Modbus TCP requests carry their length in the header and never use the pending buffer.
        if (m_options.medium == Medium::Tcp)
            return;
        const auto now = SteadyClock::now();
        for (auto &c : m_connections) {
            // After 50 ms without a byte the buffer is emptied. A frame of known length that is
            // still incomplete is thrown away; one with an unknown function is taken as whole, so
            // that the drive can answer with an exception.
            if (!c.pending.empty() && now - c.lastByte > std::chrono::milliseconds(50)) {
                Bytes frame;
                frame.swap(c.pending);
                if (rtuRequestLength(frame) == -1)
                    rtuFrame(c, frame);
            }
        }
    }

    bool rtuFrame(Connection &c, const Bytes &frame)
    {
        // Address, function and CRC take four bytes; anything shorter cannot be a frame.
        if (frame.size() < 4)
            return true;
        const std::uint16_t crc = crc16(frame.data(), frame.size() - 2);
        if ((frame[frame.size() - 2] | frame[frame.size() - 1] << 8) != crc) {
            if (m_options.verbose)
                std::fprintf(stderr, "qd70drivesim: request with a bad CRC ignored\n");
            return true; // a slave stays silent on a damaged frame
        }
        // The PDU is the frame without its address byte and two CRC bytes: 5 bytes out of an
        // 8-byte read request.
        return answer(c, frame[0], frame.data() + 1, frame.size() - 3, {}, frame);
    }

    // Hands one request to its drive and sends the reply. False = close the connection.
    bool answer(Connection &c, int address, const std::uint8_t *pdu, std::size_t length,
                const Bytes &mbapHeader, const Bytes &request)
    {
        if (m_options.verbose) {
            // Register requests also name their registers, so that a test can check the requests
            // a master made: "registers FIRST+COUNT" (FIRST in hex, COUNT in decimal).
            const int function = length ? pdu[0] : 0;
            const bool registers = length >= 5 && (function == 0x03 || function == 0x04 || function == 0x10);
            std::fprintf(stderr, "qd70drivesim: request to %d, function %d, %zu bytes", address, function, length);
            if (registers)
                std::fprintf(stderr, ", registers 0x%04X+%u", pdu[1] << 8 | pdu[2], unsigned(pdu[3] << 8 | pdu[4]));
            // The PDU as it came, so a test can check a request byte by byte.
            std::fputs(", pdu", stderr);
            for (std::size_t k = 0; k < length; ++k)
                std::fprintf(stderr, " %02X", pdu[k]);
            // And the request as it arrived, byte for byte: "frame 01 10 25 01 ..." (RTU with its CRC;
            // Modbus TCP with its header).
            std::fputs(", frame", stderr);
            for (std::uint8_t b : request)
                std::fprintf(stderr, " %02X", b);
            std::fputc('\n', stderr);
        }
        if (address == 0) { // broadcast: every drive acts, none answers
            for (auto &[a, drive] : m_drives)
                drive.handle(pdu, length);
            return true;
        }
        const auto it = m_drives.find(address);
        // The drive is not even asked here, so a write to a silent address changes nothing, unlike
        // one whose reply is lost below.
        if (it == m_drives.end() || m_options.faults.silentAddresses.count(address) || m_mute)
            return true;
        const Bytes reply = it->second.handle(pdu, length);
        // Looked up after the drive has acted, since only an accepted write may use up a fault.
        const WriteReplyFault *spoiled = replyFaultOfWrite(pdu, length, reply);
        if (spoiled && spoiled->lost) {
            if (m_options.verbose)
                std::fprintf(stderr, "qd70drivesim: reply lost\n");
            return true;
        }

        Bytes adu;
        if (m_options.medium == Medium::Tcp) {
            adu = mbapHeader;
            // The header's length field counts the unit address and the PDU: a 5-byte write reply
            // gives 6.
            const auto len = static_cast<std::uint16_t>(reply.size() + 1);
            adu[4] = static_cast<std::uint8_t>(len >> 8);
            adu[5] = static_cast<std::uint8_t>(len & 0xFF);
            adu.push_back(static_cast<std::uint8_t>(address));
            adu.insert(adu.end(), reply.begin(), reply.end());
            // Byte 7 is the function code behind the 7-byte header: 0x06 turns into 0x07, 0x10
            // into 0x11.
            if (spoiled)
                adu[7] ^= 0x01; // another function code: no answer to this request
        } else {
            adu.push_back(static_cast<std::uint8_t>(address));
            adu.insert(adu.end(), reply.begin(), reply.end());
            std::uint16_t crc = crc16(adu.data(), adu.size());
            ++m_replyCount;
            // The count runs over all connections: with badCrcEvery = 3, the 3rd, 6th and 9th RTU
            // replies are spoiled. Flipping all the bits makes sure that the CRC is wrong.
            if ((m_options.faults.badCrcEvery > 0 && m_replyCount % m_options.faults.badCrcEvery == 0) || spoiled)
                crc ^= 0xFFFF;
            adu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
            adu.push_back(static_cast<std::uint8_t>(crc >> 8));
        }
        // This sleeps in the serving thread, so the other connections wait as well.
        if (m_options.faults.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.faults.delayMs));
        if (m_options.faults.splitGapMs >= 0) {
            // An odd length leaves the longer part for last: 7 bytes go out as 3 and 4.
            const std::size_t half = adu.size() / 2;
            send(c, adu.data(), half);
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.faults.splitGapMs));
            send(c, adu.data() + half, adu.size() - half);
        } else {
            send(c, adu.data(), adu.size());
        }
        ++c.replies;
        // The reply that reaches the limit has already been sent. A serial line cannot be hung up,
        // so the server goes mute there instead.
        if (m_options.faults.dropAfter > 0 && c.replies >= m_options.faults.dropAfter) {
            if (m_options.medium == Medium::RtuSerial) {
                m_mute = true;
                return true;
            }
            return false;
        }
        return true;
    }

    // The fault that spoils the reply to a register write the drive carried
    // out, when one is left for its registers (it is used up then).
    const WriteReplyFault *replyFaultOfWrite(const std::uint8_t *pdu, std::size_t length, const Bytes &reply)
    {
        // An exception reply has bit 0x80 set in its function code: the write was refused, and no
        // fault is used up on it.
        if (length < 5 || (pdu[0] != 0x06 && pdu[0] != 0x10) || reply.empty() || (reply[0] & 0x80))
            return nullptr;
        const int first = pdu[1] << 8 | pdu[2];
        // Both ends are inclusive, so a write of 2 registers at 0x0010 ends at 0x0011.
        const int last = pdu[0] == 0x06 ? first : first + (pdu[3] << 8 | pdu[4]) - 1;
        for (WriteReplyFault &fault : m_writeReplyFaults) {
            // Any overlap is enough: a fault on 0x0010 to 0x0012 also hits a write of 0x0012 to
            // 0x0014. The first entry with a count left wins.
            if (fault.count > 0 && first <= fault.last && last >= fault.first) {
                --fault.count;
                return &fault;
            }
        }
        return nullptr;
    }

    void send(const Connection &c, const std::uint8_t *data, std::size_t length)
    {
        while (length > 0) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
            // would end the process.
            const ssize_t n = m_options.medium == Medium::RtuSerial
                ? ::write(c.fd, data, length)
                : ::send(c.fd, data, length, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // The rest of the reply is given up; a dead connection shows up at a later poll.
            if (n <= 0)
                return;
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        // Waits until the bytes have left the port, so that a split gap starts after the first
        // part is really out.
        if (m_options.medium == Medium::RtuSerial)
            ::tcdrain(c.fd);
    }

    const ServerOptions &m_options;
    std::map<int, Drive> &m_drives;
    modbus_t *m_ctx = nullptr;
    int m_listenFd = -1;
    std::vector<Connection> m_connections;
    std::vector<WriteReplyFault> m_writeReplyFaults; // with the counts left
    long m_replyCount = 0;
    // Once set it stays set: addressed requests get no more answers until the server ends.
    bool m_mute = false;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    bool m_tripDone = false;
    bool m_freezeDone = false;
    bool m_frozen = false;
};

} // namespace

// Returns 2 when the port or device could not be opened, otherwise 0 once the loop has ended. The
// server's destructor closes the descriptors on both ways out.
int serve(const ServerOptions &options, std::map<int, Drive> &drives,
          const volatile std::sig_atomic_t &stop)
{
    Server server(options, drives);
    if (!server.start())
        return 2;
    server.run(stop);
    return 0;
}

} // namespace drivesim
