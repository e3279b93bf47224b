// Peers for the Modbus master tests: a libmodbus server (TCP on 127.0.0.1 or
// RTU on a terminal) running in its own thread, and a scripted TCP peer whose
// replies a test writes byte by byte (or fetches from another server and cuts
// into segments).
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/socatlink.h"

struct _modbus;
struct _modbus_mapping_t;

class LibmodbusServer
{
public:
    ~LibmodbusServer();
    LibmodbusServer(const LibmodbusServer &) = delete;
    LibmodbusServer &operator=(const LibmodbusServer &) = delete;

    static constexpr int RegisterCount = 200;
    // Every register address (a drive's whole map).
    static constexpr int AllRegisters = 65536;

    // Modbus TCP on 127.0.0.1 at a free port (see Port()).
    static std::unique_ptr<LibmodbusServer> StartTcp();
    // RTU frames over TCP on 127.0.0.1 at a free port, answering the given
    // slave address only: libmodbus's RTU framing on the accepted socket.
    static std::unique_ptr<LibmodbusServer> StartRtuOverTcp(int slave);
    // Modbus RTU on a terminal, answering the given slave address only, with
    // registers 0 to registers - 1.
    static std::unique_ptr<LibmodbusServer> StartRtu(const QString &device, int slave, char parity = 'N',
                                                     int dataBits = 8, int stopBits = 1,
                                                     int registers = RegisterCount);

    std::uint16_t Port() const { return m_port; }

    std::uint16_t Register(int address);
    void SetRegister(int address, std::uint16_t value);

    // Requests received (including unanswered ones) and, for TCP, their
    // transaction identifiers.
    int Requests() const { return m_requests.load(); }
    std::vector<std::uint16_t> TransactionIdentifiers();

    // Receive but never answer.
    void SetSilent(bool silent) { m_silent = silent; }
    // Answer every request with this exception code (0: answer normally).
    void SetException(int code) { m_exception = code; }

    // The reply to the next request is held back until ReleaseHeldReply()
    // (or 5 s), then sent on the connection that request came on: a late
    // reply. Requests that come meanwhile wait behind it.
    void HoldNextReply();
    void ReleaseHeldReply();

    // Stream servers: close the connection of the client (as a drive that is
    // switched off does), and stop or start listening on the same port. Each
    // returns once the server has done it.
    void DropClient();
    void SetListening(bool listening);
    int Connections() const { return m_connections.load(); }

private:
    LibmodbusServer() = default;
    static std::unique_ptr<LibmodbusServer> startStream(_modbus *ctx);
    void runStream();
    void runRtu();
    void serveOne();
    void closeClient();
    // Runs a change on the server thread and waits until it is done.
    void request(std::atomic<int> &flag, int value);

    _modbus *m_ctx = nullptr;
    _modbus_mapping_t *m_mapping = nullptr;
    std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_exception{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_holdNext{false};
    std::mutex m_holdMutex;
    std::condition_variable m_holdReleased;
    bool m_released = false;
    std::atomic<int> m_dropRequest{0};
    std::atomic<int> m_listenRequest{0}; // 1 stop, 2 start
    std::vector<std::uint16_t> m_tids;
    std::uint16_t m_port = 0;
    int m_listen = -1;
    bool m_stream = false; // served on accepted connections
    bool m_mbap = false;   // Modbus TCP framing
};

// A TCP peer on 127.0.0.1 that answers each request with the segments the
// script returns (no segments: no answer), pausing between segments.
class ScriptedTcpPeer
{
public:
    using Script = std::function<QList<QByteArray>(const QByteArray &request)>;
    explicit ScriptedTcpPeer(Script script, int pauseMs = 40);
    ~ScriptedTcpPeer();
    ScriptedTcpPeer(const ScriptedTcpPeer &) = delete;
    ScriptedTcpPeer &operator=(const ScriptedTcpPeer &) = delete;

    std::uint16_t Port() const { return m_port; }
    QList<QByteArray> Requests();
    int Connections() const { return m_connections.load(); }

    // Sends a request to a Modbus TCP server and returns its reply (for a
    // script that relays to an independent server).
    static QByteArray Exchange(std::uint16_t port, const QByteArray &request);

private:
    void run();

    Script m_script;
    int m_pauseMs;
    std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::uint16_t m_port = 0;
    int m_listen = -1;
};

// Stands between the master and an RTU slave on a terminal as a serial line
// does: one request at a time is passed on and its reply passed back. The
// reply to one read request (counted from 1; 0 for none) is held back for a
// while, as by a drive that was busy; the requests that came meanwhile waited
// behind it and are answered right after it, a moment apart, or (with
// SetHoldWhileAnswering) the drive goes on answering them and the held reply
// comes out on its own time, once the line is free. A fault may change any
// reply on its way. The master reaches the relay on a terminal, or over TCP
// as through a transparent gateway (the replies go to the newest connection).
//
// Pseudo-terminals have no baud rate: without a pace every reply is passed
// on at once. With SetLinePace the relay keeps the line's own time: the
// request takes its bytes' time on the wire, the reply begins 3.5 characters
// after it has ended (or once the drive has answered, when that is later),
// and each reply byte follows the one before by a character's time.
class RtuRelay
{
public:
    // Takes the request and the slave's reply; returns what the master gets.
    using Fault = std::function<QByteArray(const QByteArray &request, const QByteArray &reply)>;

    RtuRelay(const QString &slaveLine, int lateRead = 0, int lateMs = 0, Fault fault = {});
    ~RtuRelay();
    RtuRelay(const RtuRelay &) = delete;
    RtuRelay &operator=(const RtuRelay &) = delete;

    // Set before serving: the baud rate and the bits of one character
    // (start, data, parity and stop bits: 10 for 8N1).
    void SetLinePace(int baud, int bitsPerCharacter = 10);
    void SetHoldWhileAnswering(bool on) { m_holdWhileAnswering = on; }
    // The held reply goes out when a request comes that this picks (it is
    // told the request and how long the reply has been held), right ahead of
    // that request's own reply, which follows a moment later: it lands in
    // the master's wait for that reply. The drive goes on answering
    // meanwhile, and lateMs counts for nothing. Set before serving.
    using Release = std::function<bool(const QByteArray &request, std::chrono::milliseconds held)>;
    void SetReleaseOn(Release release) { m_release = std::move(release); }
    // Set before serving: every request comes back on the line as it is
    // sent (at the line's pace), and the reply begins replyAfterEchoMs after
    // the echo has ended.
    void SetLineEcho(int replyAfterEchoMs) { m_replyAfterEchoMs = replyAfterEchoMs; }
    // Set before serving: each reply byte follows the one before by this
    // long instead of a character's time.
    void SetReplyTrickle(int msPerByte) { m_trickleMs = msPerByte; }

    bool ServeTerminal(const QString &device);
    // Listens on 127.0.0.1 at a free port (see Port()).
    bool ServeTcp();
    std::uint16_t Port() const { return m_port; }
    // The held reply went out, and how many replies followed it (with
    // SetReleaseOn: how many went out while it was held).
    bool LateReplySent() const { return m_lateSent.load(); }
    int RepliesBehind() const { return m_behind.load(); }
    // Requests passed to the drive.
    int Requests() const { return m_requests.load(); }

private:
    using Clock = std::chrono::steady_clock;
    // A reply on its way to the master: it goes out no earlier than NotBefore.
    struct Outgoing
    {
        QByteArray Bytes;
        Clock::time_point NotBefore;
        bool Held = false;
        bool Echo = false; // the line's echo of a request, at the line's pace
    };

    void run();
    void emitReplies();
    void acceptNewest(QByteArray &pending);
    void takeFromMaster(QByteArray &pending, int waitMs);
    QByteArray exchange(const QByteArray &request);
    void queue(Outgoing outgoing, bool outOfTurn = false);
    void sendToMaster(const QByteArray &bytes);
    Clock::duration characters(double count) const;

    int m_lateRead;
    int m_lateMs;
    Fault m_fault;
    double m_characterUs = 0; // 0: no pace
    bool m_holdWhileAnswering = false;
    Release m_release;
    int m_replyAfterEchoMs = -1; // no echo
    int m_trickleMs = 0;
    int m_slave = -1;
    int m_master = -1; // the terminal, or the newest connection
    int m_listen = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lateSent{false};
    std::atomic<int> m_behind{0};
    std::atomic<int> m_requests{0};
    std::mutex m_lineMutex; // the master's end, written by the line's thread
    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::deque<Outgoing> m_inTurn;       // replies in the order of their requests
    std::vector<Outgoing> m_outOfTurn;   // held replies that go out on their own time
    std::thread m_thread;
    std::thread m_lineThread;
};

// A scripted device on a terminal: the script takes what it can use from the
// bytes received so far and returns what to write back (nothing: wait for more).
class TerminalPeer
{
public:
    using Script = std::function<QByteArray(QByteArray &pending)>;
    TerminalPeer(const QString &device, Script script);
    ~TerminalPeer();
    TerminalPeer(const TerminalPeer &) = delete;
    TerminalPeer &operator=(const TerminalPeer &) = delete;
    bool IsOpen() const { return m_line >= 0; }

private:
    Script m_script;
    int m_line = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A Modbus device of pymodbus: a script of the tests run by /usr/bin/python3
// with the arguments given, which prints "READY" once it serves and "NOPEER"
// when pymodbus is not installed. The process ends with the object.
class PymodbusProcess
{
public:
    PymodbusProcess(const QString &script, const QStringList &arguments);
    ~PymodbusProcess();
    PymodbusProcess(const PymodbusProcess &) = delete;
    PymodbusProcess &operator=(const PymodbusProcess &) = delete;

    bool IsReady() const { return m_state == QLatin1String("READY"); }
    bool IsMissing() const { return m_state == QLatin1String("NOPEER"); }
    // The first line the script printed (or what stopped it).
    QString State() const { return m_state; }

private:
    QProcess m_process;
    QString m_state;
};

// A pymodbus RTU device on a terminal (Terminal(), joined to it by socat)
// serving the units given, each with the words of the image (register to
// word) and refusing the registers given; it logs the writes it takes into
// WritesLog() ("first count words...", a line each).
class PymodbusRtuDevice
{
public:
    PymodbusRtuDevice(const std::map<std::uint16_t, std::uint16_t> &image, const std::vector<int> &refused = {},
                      const QList<int> &units = {1});
    bool IsReady() const { return m_state == QLatin1String("READY"); }
    bool IsMissing() const { return m_device && m_device->IsMissing(); }
    QString State() const { return m_state; }
    QString Terminal() const { return m_line.EndA(); }
    QString WritesLog() const { return m_dir.filePath(QStringLiteral("writes.log")); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PymodbusProcess> m_device;
    qd70test::SocatLink m_line;
    QString m_state;
};

// A Modbus TCP gateway in front of an RTU line, as the common ones work: it
// takes the requests of every connection into one queue and passes one at a
// time to the line (at its baud rate, 8N1); a device that has not answered
// within the RTU time-out is answered for with exception 0x0B (gateway target
// device failed to respond). Each answer carries its request's transaction
// identifier and goes back on the connection the request came on, if that
// is still open; requests of closed connections still take their turn on
// the line.
class QueueingGateway
{
public:
    QueueingGateway(const QString &line, int rtuTimeoutMs = 1000, int baud = 19200);
    ~QueueingGateway();
    QueueingGateway(const QueueingGateway &) = delete;
    QueueingGateway &operator=(const QueueingGateway &) = delete;

    bool IsServing() const { return m_listen >= 0 && m_line >= 0; }
    std::uint16_t Port() const { return m_port; }
    int Connections() const { return m_connections.load(); }
    // Requests passed to the line, and how many of them the gateway answered with 0x0B.
    int Requests() const { return m_requests.load(); }
    int TimedOut() const { return m_timedOut.load(); }

private:
    struct Queued
    {
        int Connection;
        QByteArray Header; // transaction and protocol identifiers
        QByteArray Adu;    // unit identifier and PDU
    };
    void accept();
    void serveLine();

    int m_line = -1;
    int m_listen = -1;
    std::uint16_t m_port = 0;
    int m_rtuTimeoutMs;
    double m_characterUs;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Queued> m_queue;
    std::map<int, int> m_clients; // connection number to socket, while open
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_timedOut{0};
    std::thread m_acceptThread;
    std::thread m_lineThread;
};

// Master settings for the tests: short delays and time-outs.
#include "comm/kelmodbus.h"
TKelModbus_Settings TestTcpSettings(TKelModbus_Medium medium, std::uint16_t port);
// Serial settings on the terminal path, through a port number of the port table.
TKelModbus_Settings TestSerialSettings(TKelModbus_Medium medium, const QString &device);
