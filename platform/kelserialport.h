// Serial port transport of the Modbus master: a small layer over QSerialPort
// with the operations the master needs (open with line settings and RS-485
// mode, purge, send, wait for a number of bytes while the event loop keeps
// running, read what is there), and the table that maps the port numbers of
// the communication settings to device paths.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>

class QSerialPort;

enum class TKelSerialParity : std::uint8_t { None, Even, Mark, Odd, Space };
enum class TKelSerialStopBits : std::uint8_t { One, OneAndOneHalf, Two };

struct TKelSerialPortSettings
{
    std::uint32_t Baud = 9600;
    TKelSerialParity Parity = TKelSerialParity::None;
    int DataBits = 8;
    TKelSerialStopBits StopBits = TKelSerialStopBits::One;
    bool Rs485 = false;
    // Queue sizes asked of the driver. The layer keeps its own read buffer
    // unbounded so that a long reply is never held back in the kernel.
    int InputBufferSize = 128;
    int OutputBufferSize = 128;
};

// Port number -> device path. The default table numbers the ports that the
// system reports, in a stable order (ttyS*, ttyUSB*, ttyACM*, others, each by
// its number), from 1. The user (or a test) can point any number at any path.
class TKelSerialPortTable
{
public:
    struct Entry
    {
        int Number;
        QString Path;
        bool Overridden;
    };

    // The program's table; the user's overrides are loaded from
    // DefaultFilePath() on first use.
    static TKelSerialPortTable &Instance();

    // The device path of a port number; empty when the number is unknown.
    QString DevicePath(int number) const;
    // The whole table as the user sees it: defaults with the overrides applied.
    QList<Entry> Entries() const;

    void SetOverride(int number, const QString &path);
    void ClearOverride(int number);
    void ClearOverrides();
    const QMap<int, QString> &Overrides() const { return m_overrides; }

    // The overrides as a small per-user text file, one "number=path" a line.
    // Load replaces the overrides (lines that do not parse, or are longer than
    // any valid line, are skipped) and is false when the file cannot be read;
    // a path that is not a regular file, or a file far larger than any port
    // map, is refused with a message and never written over. Save writes the
    // file whole or leaves the old one.
    static QString DefaultFilePath();
    bool Load(const QString &fileName);
    bool Save(const QString &fileName) const;

    // The default table, from the ports the system reports now.
    static QMap<int, QString> DefaultTable();
    // Orders device paths as the default table numbers them.
    static QStringList SortPaths(QStringList paths);

private:
    QMap<int, QString> m_overrides;
};

// Why a serial device could not be opened, in the terms the user can act on.
enum class TKelSerialOpenFailure : std::uint8_t {
    None,
    NoDevice,   // the port number has no device on this computer
    Missing,    // the device path does not exist (unplugged, or another path)
    Permission, // the user may not open the device
    Busy,       // another program holds the device
    Other       // any other reason (SystemText says which)
};

struct TKelSerialOpenError
{
    TKelSerialOpenFailure Kind = TKelSerialOpenFailure::None;
    int PortNumber = 0;
    QString Path;
    QString Group;      // the group that owns the device (Permission)
    bool GroupMayOpen = false; // the group's members may read and write it
    QString User;       // the account that tried to open it (Permission)
    QString SystemText; // the system's words for the failure
};

// A wait for a reply as the line delivers it.
struct TKelSerialReplyWait
{
    qint64 From = 0;  // bytes buffered ahead of the reply (the line's echo of the request)
    qint64 Count = 0; // bytes buffered once the reply is whole (those ahead of it included)
    int BeginMs = 0;  // at most this long for its first byte
    int GapMs = 0;    // at most this long between two of its bytes
    int WholeMs = -1; // at most this long from its first byte on; below 0, no bound
};

// How a wait for a reply ended.
enum class TKelSerialReplyEnd {
    Whole,    // the bytes asked for are buffered
    NotBegun, // no byte of the reply came in time
    Gap,      // it began, and then no byte came for longer than the gap allowed
    Overran,  // it began, and was not whole within the time a reply has
    Closed,   // the port is closed, or its device gone
};

class TKelSerialPort
{
public:
    TKelSerialPort();
    ~TKelSerialPort();
    TKelSerialPort(const TKelSerialPort &) = delete;
    TKelSerialPort &operator=(const TKelSerialPort &) = delete;

    // Opens the device of the port number (through the port table) with the
    // settings. On failure the port stays closed, errorText says why and
    // OpenError() tells the cause.
    bool Open(int portNumber, const TKelSerialPortSettings &settings, QString *errorText = nullptr);
    bool OpenPath(const QString &path, const TKelSerialPortSettings &settings, QString *errorText = nullptr);
    const TKelSerialOpenError &OpenError() const { return m_openError; }
    // The cause of a failed open of the path, from the device as it is now
    // (missing, not permitted to this account, or held by another program
    // when the system refused it though the account may open it).
    static TKelSerialOpenError DiagnoseOpenFailure(const QString &path, bool refused, const QString &systemText);
    void Close();
    // Open, and the device is still there: once the driver reports it gone
    // (an adapter unplugged, the far end of a terminal pair closed) the port
    // stays inactive until it is opened again.
    bool IsActive() const;
    QString Path() const { return m_path; }

    void PurgeInput();
    void PurgeOutput();
    // Sends the bytes and waits until they have left the driver's queue.
    bool Send(const QByteArray &bytes);
    // Waits until at least count bytes are buffered or timeoutMs have passed.
    // Meanwhile letMessagesRun is called after each step of a few
    // milliseconds or less (it decides whether messages are due); without it
    // the event loop runs every 10 ms; messages that close the port end the
    // wait. Returns the bytes buffered.
    qint64 WaitForBytes(qint64 count, int timeoutMs, void (*letMessagesRun)() = nullptr);
    // Waits for a reply as the line delivers it, until the bytes asked for are
    // buffered or one of the wait's limits has passed (bytes that came by then,
    // while the messages ran, still count). Messages run as with WaitForBytes.
    TKelSerialReplyEnd WaitForReply(const TKelSerialReplyWait &wait, void (*letMessagesRun)() = nullptr);
    qint64 BytesAvailable() const;
    // Reads what is buffered, at most maxBytes.
    QByteArray Read(qint64 maxBytes);

private:
    // One step of a wait: up to stepMs for bytes, then the messages.
    void waitStep(qint64 stepMs, void (*letMessagesRun)(), const QElapsedTimer &timer, qint64 &nextMessages);

    std::unique_ptr<QSerialPort> m_port;
    TKelSerialOpenError m_openError;
    bool m_deviceGone = false;
    QString m_path;
    std::uint32_t m_baud = 9600;
};
