/*
 * Maps port numbers to device paths and runs serial connections over them. The port table keeps
 * the assignments read from a text file and falls back to a numbering computed from the devices
 * the system reports, so a number resolves even with no file. Opening by number asks that shared
 * table for a path and opens it; a failure is sorted into a kind the caller can explain to the
 * user. Once open, sending blocks until the bytes have left the port's buffer or a time budget
 * ends, and the waits let received bytes gather while messages keep running. Those messages may
 * close the port, so the waiting loops test that it is still active on each pass before touching
 * it.
 */
#include "platform/kelserialport.h"

#include "platform/atomicfile.h"
#include "platform/linereader.h"
#include "platform/ownfolder.h"
#include "platform/pathname.h"
#include "platform/prompt.h"
#include "platform/systemerror.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

// ---- Port table -------------------------------------------------------------

TKelSerialPortTable &TKelSerialPortTable::Instance()
{
    // Built on the first call, which therefore reads the map file and may show its warnings. The
    // result of Load is not needed: after a failure the table has no overrides and DevicePath uses
    // the computed numbering.
    static TKelSerialPortTable table = [] {
        TKelSerialPortTable loaded;
        loaded.Load(DefaultFilePath());
        return loaded;
    }();
    return table;
}

QString TKelSerialPortTable::DefaultFilePath()
{
    // The folder depends on the application and organization names, so these must be set before
    // the first use of Instance.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/serialports.txt");
}

namespace {

// Bounds of the serial-port map: a line is a port number (1 to 255), "=" and
// a device path (at most 4096 bytes on this system), so 8 KB holds any; 255
// such lines take about 1 MB, and a file of 4 MB is far beyond any the
// program writes.
constexpr qsizetype kLongestPortLine = 8 * 1024;
constexpr qint64 kLargestPortMap = 4 * 1024 * 1024;

} // namespace

// Fills a local map and assigns it at the end, so a false return leaves the overrides in force as
// they were.
bool TKelSerialPortTable::Load(const QString &fileName)
{
    if (const std::optional<QString> refused =
            TextFile_RefusalMessage(fileName, kLargestPortMap, QStringLiteral("a serial-port map"))) {
        Prompt_Warning(*refused + QStringLiteral(" The port numbers follow the system's numbering of its serial "
                                                 "devices, and new assignments are not saved into it."));
        return false;
    }
    QFile file;
    if (!TextFile_OpenRead(file, fileName))
        return false;
    TLineReader reader(file, kLongestPortLine, TLineReader::TEnds::Lf);
    QMap<int, QString> overrides;
    QStringList refused;
    // A line that does not parse, or is longer than any valid one, is skipped.
    const bool read = reader.ForEach([&](const QByteArray &bytes) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            return;
        // The first "=" splits the line, so a path may contain others: "5=/dev/ttyUSB0" gives port
        // 5 and "/dev/ttyUSB0". With no "=" the index is -1 and the test below rejects the line,
        // as it does an empty number.
        const int equals = int(line.indexOf(QLatin1Char('=')));
        bool ok = false;
        const int number = line.left(equals).trimmed().toInt(&ok);
        const QString path = line.mid(equals + 1).trimmed();
        if (!(equals > 0 && ok && number > 0 && number <= 255 && !path.isEmpty()))
            return;
        // The device named up to the NUL would be opened: another one.
        if (PathName_HoldsNul(path)) {
            refused.append(QStringLiteral("Com%1 = %2").arg(QString::number(number), PathName_Shown(path)));
            return;
        }
        // When a number occurs twice, the later line replaces the earlier one.
        overrides.insert(number, path);
    });
    if (!refused.isEmpty())
        Prompt_Warning(QStringLiteral("The serial-port map \"%1\" names a device path holding a NUL character, which "
                                      "no device path holds:\r\r%2\r\rSuch a line is not taken: its port follows the "
                                      "system's numbering of its serial devices, and the line is not kept when the "
                                      "assignments are next saved.")
                           .arg(QDir::toNativeSeparators(fileName), refused.join(QStringLiteral("\r"))));
    // A read that broke off is dropped whole, so half a map does not replace the present
    // overrides.
    if (!read)
        return false;
    m_overrides = overrides;
    return true;
}

// Writes the overrides alone. The computed numbering is left out, so ports without an assignment
// go on following the devices present.
bool TKelSerialPortTable::Save(const QString &fileName) const
{
    // What was refused as a port map was not read: it is not replaced either.
    if (TextFile_IsRefused(fileName, kLargestPortMap))
        return false;
    OwnFolder_Make(QFileInfo(fileName).absolutePath());
    // Load skips this heading because of its "#". The map iterates by key, so the lines come out
    // in ascending port order.
    QByteArray text = "# Serial port number=device path\n";
    for (auto it = m_overrides.constBegin(); it != m_overrides.constEnd(); ++it)
        text += QByteArray::number(it.key()) + '=' + it.value().toUtf8() + '\n';
    return AtomicFile_Write(fileName, text);
}

// Orders paths by device family, then by stem, then by trailing number as a number: ttyS2 comes
// before ttyS10, which a plain text sort would reverse. DefaultTable derives port numbers from
// this order, so a change here renumbers ports.
QStringList TKelSerialPortTable::SortPaths(QStringList paths)
{
    static const QStringList families = {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")};
    // The stem is matched lazily so that the digits are captured whole: "ttyUSB12" gives "ttyUSB"
    // and 12. A greedy stem would take "ttyUSB1" and leave 2.
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
    struct Key
    {
        int family;
        QString stem;
        qint64 number;
        QString path;
    };
    QList<Key> keys;
    for (const QString &path : std::as_const(paths)) {
        const QString name = path.section(QLatin1Char('/'), -1);
        // Starts as an unknown family, ranked after the three listed ones, with -1 so that a name
        // without digits sorts before numbered ones of the same stem.
        Key key{int(families.size()), name, -1, path};
        const auto match = tail.match(name);
        if (match.hasMatch()) {
            key.stem = match.captured(1);
            key.number = match.captured(2).toLongLong();
        }
        const auto family = std::find(families.begin(), families.end(), key.stem);
        if (family != families.end())
            key.family = int(family - families.begin());
        keys.append(key);
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.family != b.family)
            return a.family < b.family;
        if (a.stem != b.stem)
            return a.stem < b.stem;
        if (a.number != b.number)
            return a.number < b.number;
        // The full path decides between equal names in different folders, which keeps the order
        // the same from call to call.
        return a.path < b.path;
    });
    QStringList sorted;
    for (const Key &key : std::as_const(keys))
        sorted.append(key.path);
    return sorted;
}

// Numbers the present devices from 1 without gaps, afresh on each call. Numbers can therefore
// shift: with ttyS0 and ttyUSB0 the latter is port 2, and once ttyS1 appears it is port 3. An
// override pins a number to a path.
QMap<int, QString> TKelSerialPortTable::DefaultTable()
{
    QStringList paths;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        paths.append(info.systemLocation());
    QMap<int, QString> table;
    int number = 1;
    for (const QString &path : SortPaths(paths))
        table.insert(number++, path);
    return table;
}

// An override wins even when its device is absent. A number found in neither map gives an empty
// string, which Open reports as no device.
QString TKelSerialPortTable::DevicePath(int number) const
{
    const auto found = m_overrides.constFind(number);
    if (found != m_overrides.constEnd())
        return found.value();
    return DefaultTable().value(number);
}

QList<TKelSerialPortTable::Entry> TKelSerialPortTable::Entries() const
{
    QMap<int, Entry> all;
    const QMap<int, QString> defaults = DefaultTable();
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        all.insert(it.key(), Entry{it.key(), it.value(), false});
    // Inserted after the defaults so that an override replaces the computed entry of the same
    // number; the flag tells the two apart.
    for (auto it = m_overrides.constBegin(); it != m_overrides.constEnd(); ++it)
        all.insert(it.key(), Entry{it.key(), it.value(), true});
    return all.values();
}

// Changes the table in memory; Save makes it last. Load accepts numbers 1 to 255 and non-empty
// paths without NUL, so other values would not come back from a saved file.
void TKelSerialPortTable::SetOverride(int number, const QString &path)
{
    m_overrides.insert(number, path);
}

// The port returns to the computed numbering; a number without an override is left as it is.
void TKelSerialPortTable::ClearOverride(int number)
{
    m_overrides.remove(number);
}

void TKelSerialPortTable::ClearOverrides()
{
    m_overrides.clear();
}

// ---- Serial port ------------------------------------------------------------

namespace {

QSerialPort::Parity toQt(TKelSerialParity parity)
{
    switch (parity) {
    case TKelSerialParity::Even:
        return QSerialPort::EvenParity;
    case TKelSerialParity::Mark:
        return QSerialPort::MarkParity;
    case TKelSerialParity::Odd:
        return QSerialPort::OddParity;
    case TKelSerialParity::Space:
        return QSerialPort::SpaceParity;
    case TKelSerialParity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(TKelSerialStopBits stopBits)
{
    switch (stopBits) {
    case TKelSerialStopBits::OneAndOneHalf:
        return QSerialPort::OneAndHalfStop;
    case TKelSerialStopBits::Two:
        return QSerialPort::TwoStop;
    case TKelSerialStopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

// Switches the driver's RS-485 mode (RTS driven while sending). A device that
// does not know the mode keeps working as it is; only a debug line says so.
void setRs485(QSerialPort &port, bool on)
{
#ifdef Q_OS_LINUX
    serial_rs485 rs485{};
    const int handle = int(port.handle());
    // The present settings are read first so that the write below changes the flags and keeps the
    // rest, such as the RTS delays.
    const bool known = ::ioctl(handle, TIOCGRS485, &rs485) == 0;
    // Switching off a mode that is unknown or already off writes nothing, so an ordinary port is
    // left alone.
    if (!on && (!known || !(rs485.flags & SER_RS485_ENABLED)))
        return;
    if (on) {
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        // RTS must drop after sending, or the transmitter would keep holding the shared line and
        // block the answer.
        rs485.flags &= ~std::uint32_t(SER_RS485_RTS_AFTER_SEND);
    } else {
        rs485.flags &= ~std::uint32_t(SER_RS485_ENABLED);
    }
    if (::ioctl(handle, TIOCSRS485, &rs485) != 0)
        qDebug().noquote() << QStringLiteral("Serial port %1: RS-485 mode not available, the port works without it")
                                  .arg(port.portName());
#else
    if (on)
        qDebug().noquote() << QStringLiteral("Serial port %1: RS-485 mode not available on this system")
                                  .arg(port.portName());
#endif
}

} // namespace

TKelSerialPort::TKelSerialPort() = default;

TKelSerialPort::~TKelSerialPort()
{
    Close();
}

// Resolves the number through the shared table, then leaves the work to OpenPath. Whatever was
// open before is closed in both branches, even when the new port fails.
bool TKelSerialPort::Open(int portNumber, const TKelSerialPortSettings &settings, QString *errorText)
{
    const QString path = TKelSerialPortTable::Instance().DevicePath(portNumber);
    if (path.isEmpty()) {
        Close();
        m_openError = TKelSerialOpenError{};
        m_openError.Kind = TKelSerialOpenFailure::NoDevice;
        if (errorText)
            *errorText = QStringLiteral("No device for serial port %1").arg(portNumber);
    } else if (OpenPath(path, settings, errorText)) {
        return true;
    }
    // Set last, because both branches reset the error record.
    m_openError.PortNumber = portNumber;
    return false;
}

// Finds the reason by elimination: first whether the path exists, then whether this account may
// read and write it, and last whether the system refused all the same. `refused` says that the
// port reported a permission error, which covers both missing rights and a device in use.
TKelSerialOpenError TKelSerialPort::DiagnoseOpenFailure(const QString &path, bool refused, const QString &systemText)
{
    TKelSerialOpenError error;
    error.Path = path;
    error.SystemText = systemText;
    const QByteArray name = QFile::encodeName(path);
    struct stat status{};
    if (::stat(name.constData(), &status) != 0) {
        // Copied at once, since later calls may overwrite errno.
        const int failure = errno;
        error.Kind = failure == ENOENT || failure == ENOTDIR ? TKelSerialOpenFailure::Missing
                                                             : TKelSerialOpenFailure::Other;
        if (error.Kind == TKelSerialOpenFailure::Other)
            error.SystemText = System_ErrorText(failure);
        return error;
    }
    // AT_EACCESS tests the effective ids, which opening a device uses; the plain check would test
    // the real ones.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        error.Kind = TKelSerialOpenFailure::Permission;
        if (const group *owner = ::getgrgid(status.st_gid))
            error.Group = QString::fromLocal8Bit(owner->gr_name);
        else
            error.Group = QString::number(status.st_gid);
        // True when the group has both rights, so that joining it would help: mode 0660 qualifies,
        // 0640 does not.
        error.GroupMayOpen = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
        if (const passwd *account = ::getpwuid(::geteuid()))
            error.User = QString::fromLocal8Bit(account->pw_name);
        else
            error.User = qEnvironmentVariable("USER", QString::number(::geteuid()));
        return error;
    }
    // The account may open it, yet the system refused: the device is locked
    // or held exclusively by another program.
    error.Kind = refused ? TKelSerialOpenFailure::Busy : TKelSerialOpenFailure::Other;
    return error;
}

bool TKelSerialPort::OpenPath(const QString &path, const TKelSerialPortSettings &settings, QString *errorText)
{
    Close();
    m_openError = TKelSerialOpenError{};
    if (PathName_HoldsNul(path)) {
        // The serial port would open the device named up to the NUL.
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(PathName_Shown(path), PathName_NulRefusal());
        m_openError.Kind = TKelSerialOpenFailure::Other;
        m_openError.Path = PathName_Shown(path);
        m_openError.SystemText = PathName_NulRefusal();
        return false;
    }
    // Held locally until everything succeeded, so a failed attempt destroys it and m_port stays
    // empty.
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    const bool configured = port->setBaudRate(qint32(settings.Baud)) && port->setParity(toQt(settings.Parity))
                            && port->setDataBits(QSerialPort::DataBits(settings.DataBits))
                            && port->setStopBits(toQt(settings.StopBits))
                            && port->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured || !port->open(QIODevice::ReadWrite)) {
        if (errorText)
            *errorText = QStringLiteral("%1: %2").arg(path, port->errorString());
        m_openError = DiagnoseOpenFailure(path, port->error() == QSerialPort::PermissionError, port->errorString());
        return false;
    }
    // Needs the driver handle, which exists once the port is open.
    setRs485(*port, settings.Rs485);
    // A resource error is the device going away; the port itself stays
    // "open" on its side, so it is noted here.
    QObject::connect(port.get(), &QSerialPort::errorOccurred, port.get(), [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError)
            m_deviceGone = true;
    });
    m_deviceGone = false;
    m_port = std::move(port);
    m_path = path;
    // Send divides by this value, so zero must not be stored.
    m_baud = settings.Baud ? settings.Baud : 9600;
    return true;
}

// May be called with nothing open. The last open error is kept, so the reason for a failure can
// still be read.
void TKelSerialPort::Close()
{
    if (m_port) {
        m_port->close();
        m_port.reset();
    }
    m_deviceGone = false;
    m_path.clear();
}

bool TKelSerialPort::IsActive() const
{
    return m_port && m_port->isOpen() && !m_deviceGone;
}

void TKelSerialPort::PurgeInput()
{
    if (IsActive())
        m_port->clear(QSerialPort::Input);
}

void TKelSerialPort::PurgeOutput()
{
    if (IsActive())
        m_port->clear(QSerialPort::Output);
}

// Blocks until the port's write buffer is empty or the budget is spent. False can also follow a
// partial transmission, so it does not mean that nothing was sent.
bool TKelSerialPort::Send(const QByteArray &bytes)
{
    if (!IsActive())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // Time on the line (11 bit times per byte) plus a generous margin.
    const qint64 budget = 1000 + qint64(bytes.size()) * 11 * 1000 / m_baud;
    QElapsedTimer timer;
    timer.start();
    while (m_port->bytesToWrite() > 0) {
        // A spent budget must end here, because a negative timeout would make waitForBytesWritten
        // wait without limit.
        const qint64 left = budget - timer.elapsed();
        if (left <= 0 || !m_port->waitForBytesWritten(int(left)))
            return m_port->bytesToWrite() == 0;
    }
    return true;
}

namespace {
// The windows' messages run at least this often during a wait without a hook.
constexpr qint64 MessageIntervalMs = 10;
} // namespace

// One short wait shared by WaitForBytes and WaitForReply. The caller must have found the port
// active just before, and must check again afterwards, because the messages run here may close it.
void TKelSerialPort::waitStep(qint64 stepMs, void (*letMessagesRun)(), const QElapsedTimer &timer,
                              qint64 &nextMessages)
{
    // The port reads the bytes as they come while it waits. The windows'
    // messages run through the caller's hook after each step, which lets them
    // run when they are due; with no hook, every 10 ms of a longer wait.
    const qint64 before = timer.elapsed();
    if (!m_port->waitForReadyRead(int(std::min<qint64>(5, stepMs))) && timer.elapsed() == before)
        QThread::msleep(1); // a port in error returns at once: do not spin
    if (letMessagesRun) {
        letMessagesRun();
    } else if (timer.elapsed() >= nextMessages && QCoreApplication::instance()) {
        QCoreApplication::processEvents();
        nextMessages = timer.elapsed() + MessageIntervalMs;
    }
}

// Returns what is available at the end, which may be less than `count` after a timeout and is 0
// once the port is closed. The bytes stay buffered for Read.
qint64 TKelSerialPort::WaitForBytes(qint64 count, int timeoutMs, void (*letMessagesRun)())
{
    QElapsedTimer timer;
    timer.start();
    qint64 nextMessages = MessageIntervalMs;
    while (IsActive() && m_port->bytesAvailable() < count) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            break;
        waitStep(left, letMessagesRun, timer, nextMessages);
    }
    return BytesAvailable();
}

// Waits under three limits. With BeginMs 500, GapMs 50 and WholeMs 300, silence until 500 ms gives
// NotBegun. If the reply begins at 120 ms, the next byte is due by 170 and each arrival moves that
// on by 50, but at 420 the wait ends as Overran even if bytes still come.
TKelSerialReplyEnd TKelSerialPort::WaitForReply(const TKelSerialReplyWait &wait, void (*letMessagesRun)())
{
    QElapsedTimer timer;
    timer.start();
    qint64 nextMessages = MessageIntervalMs;
    qint64 have = 0;
    bool begun = false;
    qint64 deadline = wait.BeginMs; // for the first byte, then for the next
    qint64 end = std::numeric_limits<qint64>::max(); // for the whole reply, once begun
    bool lookedAgain = false;
    for (;;) {
        // The messages may have closed the port.
        if (!IsActive())
            return TKelSerialReplyEnd::Closed;
        const qint64 now = BytesAvailable();
        if (now > have) {
            have = now;
            // Up to `From` bytes do not count as the start of the reply, so BeginMs goes on
            // running while they arrive.
            if (!begun && have > wait.From) {
                begun = true;
                // A negative WholeMs leaves the whole reply without a limit of its own; the gap
                // limit still applies.
                if (wait.WholeMs >= 0)
                    end = timer.elapsed() + wait.WholeMs;
            }
            if (begun)
                deadline = timer.elapsed() + wait.GapMs;
        }
        // Tested before the time limits, so a complete reply counts as whole even when it is
        // noticed late.
        if (have >= wait.Count)
            return TKelSerialReplyEnd::Whole;
        const qint64 left = std::min(deadline, end) - timer.elapsed();
        if (left <= 0) {
            // Bytes that came while the messages ran long are no gap: one
            // more look at the line before the wait ends.
            if (!lookedAgain) {
                lookedAgain = true;
                m_port->waitForReadyRead(0);
                continue;
            }
            if (!begun)
                return TKelSerialReplyEnd::NotBegun;
            return timer.elapsed() >= end ? TKelSerialReplyEnd::Overran : TKelSerialReplyEnd::Gap;
        }
        // Time is left again, so a later expiry gets its own second look.
        lookedAgain = false;
        waitStep(left, letMessagesRun, timer, nextMessages);
    }
}

qint64 TKelSerialPort::BytesAvailable() const
{
    return IsActive() ? m_port->bytesAvailable() : 0;
}

// Takes what has already arrived, up to maxBytes, without waiting. An empty result can mean an
// inactive port as well as no data; IsActive tells them apart.
QByteArray TKelSerialPort::Read(qint64 maxBytes)
{
    if (!IsActive())
        return {};
    return m_port->read(maxBytes);
}
