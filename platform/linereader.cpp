/*
 * Reads files from outside the program with bounds on memory. TLineReader works on one block at a
 * time: Next scans from m_pos and calls fill when the block is used up, while the part of a line
 * gathered so far waits in the caller's array. The TextFile functions first look at the path with
 * stat; TextFile_OpenRead then checks the type again on the descriptor it opened.
 * TextFile_ReadBounded joins both steps and caps the read itself, as a size seen earlier may no
 * longer hold.
 */
#include "platform/linereader.h"

#include "platform/pathname.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBlockSize = 256 * 1024;

} // namespace

// A bound below 0 counts as 0, no bound. Only a reference to the device is kept, so it must
// outlive the reader.
TLineReader::TLineReader(QIODevice &device, qsizetype maxLength, TEnds ends)
    : m_device(device), m_max(maxLength > 0 ? maxLength : 0), m_ends(ends)
{
}

// Replaces the whole block, so it may be called only once m_pos has reached its end.
bool TLineReader::fill()
{
    if (m_eof || m_failed)
        return false;
    m_buffer.resize(kBlockSize);
    const qint64 got = m_device.read(m_buffer.data(), kBlockSize);
    if (got < 0) {
        m_failed = true;
        m_buffer.clear();
    } else {
        m_buffer.resize(got);
        if (got == 0)
            m_eof = true;
    }
    if (const auto *file = qobject_cast<const QFileDevice *>(&m_device); file && file->error() != QFileDevice::NoError)
        m_failed = true;
    m_pos = 0;
    return !m_failed && !m_buffer.isEmpty();
}

bool TLineReader::AtEnd()
{
    if (m_pos < m_buffer.size())
        return false;
    // May read the next block to find out; no bytes are lost, because the current one is used up.
    // A failed read is not an end, so it gives false.
    return !fill() && !m_failed;
}

TLineReader::TResult TLineReader::Next(QByteArray &line)
{
    line.clear();
    bool started = false;
    bool tooLong = false;
    // In Lf mode a CR before the LF is dropped, so the line may hold one byte
    // more until its end is seen.
    const qsizetype bound = m_max == 0 ? 0 : m_max + (m_ends == TEnds::Lf ? 1 : 0);
    for (;;) {
        // The end of the file after some bytes still gives a line, marked as not ended: "a", LF,
        // "b" yields a, then b with m_lineEnded false, then End.
        if (m_pos >= m_buffer.size() && !fill()) {
            if (m_failed)
                return TResult::Failed;
            if (!started)
                return TResult::End;
            m_lineEnded = false;
            break;
        }
        const char *data = m_buffer.constData() + m_pos;
        const qsizetype available = m_buffer.size() - m_pos;
        const char *end = static_cast<const char *>(std::memchr(data, '\n', static_cast<std::size_t>(available)));
        if (m_ends == TEnds::Any) {
            // The CR is sought only ahead of the LF found, so the nearer of the two ends the line.
            const qsizetype scan = end ? end - data : available;
            if (const auto *cr = static_cast<const char *>(std::memchr(data, '\r', static_cast<std::size_t>(scan))))
                end = cr;
        }
        const qsizetype take = end ? end - data : available;
        started = true;
        if (!tooLong) {
            // squeeze gives the memory back at once; from here the line is only scanned for its
            // end, block after block, and no longer grows.
            if (bound > 0 && line.size() + take > bound) {
                tooLong = true;
                line.clear();
                line.squeeze();
            } else {
                line.append(data, take);
            }
        }
        m_pos += take;
        if (!end)
            continue;
        ++m_pos; // the line end
        m_lineEnded = true;
        // *end must be tested before fill, which overwrites the block that end points into. The LF
        // of a CR LF pair may be the first byte of the next block; without this look it would show
        // up as an extra empty line.
        if (*end == '\r' && (m_pos < m_buffer.size() || fill()) && m_buffer.at(m_pos) == '\n')
            ++m_pos;
        break;
    }
    if (!tooLong && m_ends == TEnds::Lf && line.endsWith('\r'))
        line.chop(1);
    // With a bound of 10 in Lf mode, 10 bytes and a CR make 11, fit, and are cut to 10; 11 bytes
    // without a CR fit too and are caught here.
    if (!tooLong && m_max > 0 && line.size() > m_max)
        tooLong = true;
    if (tooLong) {
        line.clear();
        return TResult::TooLong;
    }
    return TResult::Line;
}

bool TLineReader::ForEach(const std::function<void(const QByteArray &line)> &onLine,
                          const std::function<void()> &onTooLong)
{
    QByteArray line;
    for (;;) {
        switch (Next(line)) {
        case TResult::Line:
            // The array is reused by the next round, so onLine must copy what it wants to keep.
            onLine(line);
            break;
        case TResult::TooLong:
            if (onTooLong)
                onTooLong();
            break;
        case TResult::End:
            return true;
        case TResult::Failed:
            return false;
        }
    }
}

namespace {

QString kindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

QString notAFileText(const QString &kind)
{
    return QStringLiteral("it is %1, not a file").arg(kind);
}

// stat of the path, symbolic links followed; false when it is not there (a
// name holding a NUL names nothing: the open refuses it).
bool statOf(const QString &fileName, struct stat &st)
{
    // As a C string the name would end at the NUL, and stat would look at another path.
    return !fileName.isEmpty() && !PathName_HoldsNul(fileName)
           && ::stat(QFile::encodeName(fileName).constData(), &st) == 0;
}

// What the path names when it is there but is not a regular file; empty for
// a regular file and for a path that is not there.
QString notAFileKind(const QString &fileName)
{
    struct stat st{};
    if (!statOf(fileName, st) || S_ISREG(st.st_mode))
        return {};
    return kindOfMode(st.st_mode);
}

} // namespace

bool TextFile_IsRefused(const QString &fileName, qint64 limit)
{
    struct stat st{};
    // A missing path is not refused, nor is a file of exactly limit bytes.
    return statOf(fileName, st) && (!S_ISREG(st.st_mode) || st.st_size > limit);
}

std::optional<QString> TextFile_RefusalMessage(const QString &fileName, qint64 limit, const QString &what)
{
    struct stat st{};
    if (!statOf(fileName, st))
        return std::nullopt;
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("\"%1\" is %2, not a file, so it cannot be %3. It was not read and is left as it is.")
            .arg(shown, kindOfMode(st.st_mode), what);
    if (st.st_size <= limit)
        return std::nullopt;
    return QStringLiteral("The file \"%1\" is %2, far larger than %3 can be (at most %4). It was not read and is "
                          "left as it is.")
        .arg(shown, TextFile_SizeText(st.st_size), what, TextFile_SizeText(limit));
}

bool TextFile_OpenRead(QFile &file, const QString &fileName, QString *why)
{
    file.close();
    file.setFileName(fileName);
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (fileName.isEmpty())
        return refuse(QStringLiteral("no file name"));
    if (PathName_HoldsNul(fileName))
        return refuse(PathName_NulRefusal());
    // A folder, a device or a pipe is not opened at all: opening some devices
    // has effects of its own.
    if (const QString kind = notAFileKind(fileName); !kind.isEmpty())
        return refuse(notAFileText(kind));
    // The path may be replaced between that look and the open: the open does
    // not wait (a named pipe without a writer would hold it for ever), and
    // the type that counts is that of what was opened.
    int fd = -1;
    // O_NOCTTY keeps a terminal from becoming the process's controlling one; O_CLOEXEC keeps the
    // descriptor out of programs started later.
    do
        fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refuse(System_ErrorText(errno));
    // The failing branch fills refused before close can change errno. O_NONBLOCK served only the
    // open and is taken off for the reads. On success the file owns fd through AutoCloseHandle, so
    // the close below is for refusals alone.
    struct stat st{};
    QString refused;
    if (::fstat(fd, &st) != 0)
        refused = System_ErrorText(errno);
    else if (!S_ISREG(st.st_mode))
        refused = notAFileText(kindOfMode(st.st_mode));
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refused = System_ErrorText(errno);
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        refused = file.errorString();
    else
        return true;
    ::close(fd);
    return refuse(refused);
}

std::optional<QByteArray> TextFile_ReadBounded(const QString &fileName, qint64 limit, const QString &what,
                                               QString *message)
{
    const auto refuse = [message](const QString &text) -> std::optional<QByteArray> {
        if (message)
            *message = text;
        return std::nullopt;
    };
    if (std::optional<QString> refused = TextFile_RefusalMessage(fileName, limit, what))
        return refuse(*refused);
    const QString shown = QDir::toNativeSeparators(fileName);
    QFile file;
    QString why;
    if (!TextFile_OpenRead(file, fileName, &why))
        return refuse(QStringLiteral("\"%1\" could not be read as %2: %3. It is left as it is.").arg(shown, what, why));
    // One byte beyond the limit tells a full file from a grown one: with a limit of 100, a file of
    // 100 bytes is returned, while a longer one gives 101 and is refused.
    QByteArray bytes = file.read(limit + 1);
    // A failed read can give an empty array, which would pass for an empty file without this test.
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("\"%1\" could not be read as %2: %3. It is left as it is.")
                          .arg(shown, what, file.errorString()));
    if (bytes.size() > limit)
        return refuse(QStringLiteral("The file \"%1\" grew beyond %2 while it was read, far larger than %3 can be. "
                                     "It was not read and is left as it is.")
                          .arg(shown, TextFile_SizeText(limit), what));
    return bytes;
}

QString TextFile_SizeText(qint64 bytes)
{
    // The unit is chosen before rounding: 12800 gives "12.5 KB", 1048575 gives "1024.0 KB" and
    // 1048576 gives "1.0 MB".
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 bytes").arg(bytes);
}
