#include "platform/atomicfile.h"

#include "platform/pathname.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What is written is gathered up to this size before it goes to the disk.
constexpr qsizetype BufferSize = 64 * 1024;

const QString TemporaryTag = QStringLiteral(".qd70link-");
const QString TemporaryEnd = QStringLiteral(".tmp");

// The temporary files this process writes now: never stale, whatever their
// process id says.
QMutex liveMutex;
QSet<QString> &liveTemporaries()
{
    static QSet<QString> live;
    return live;
}

void setLive(const QString &path, bool live)
{
    QMutexLocker lock(&liveMutex);
    if (live)
        liveTemporaries().insert(path);
    else
        liveTemporaries().remove(path);
}

bool isLive(const QString &path)
{
    QMutexLocker lock(&liveMutex);
    return liveTemporaries().contains(path);
}

// A folder entry's name may have 255 bytes; the temporary name adds "."
// before the target's and ".qd70link-<pid>-<random>.tmp" after it, at most
// 32 bytes with a process id of 10 digits.
constexpr qsizetype TargetNameBytes = 255 - 32;

QString temporaryPrefix(const QString &targetName)
{
    // A long name is cut, at the end of a character, to the bytes that
    // leave room for the rest: names are bounded in bytes, not characters.
    QByteArray bytes = QFile::encodeName(targetName);
    if (bytes.size() > TargetNameBytes) {
        qsizetype cut = TargetNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return u'.' + QFile::decodeName(bytes) + TemporaryTag;
}

QString randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return text;
}

// A process that still runs (or that we may not signal: it runs too).
bool processRuns(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The target with symbolic links followed, so that a link stays a link and
// the file it points at is replaced. A link is followed as the system's
// protected-links rule follows it: in a sticky folder that everyone may write
// to (a shared one, like /tmp), only a link of the user's own or of the
// folder's owner; a link that another user put there is refused, else that
// user could make the program replace any file the user may write. Empty
// with the reason in `refusal` when a link is refused.
QString followLinks(const QString &fileName, QString *refusal)
{
    QString name = fileName;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat link{};
        if (::lstat(QFile::encodeName(name).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            break;
        const QFileInfo info(name);
        struct stat folder{};
        if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) == 0
            && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 && link.st_uid != ::geteuid()
            && link.st_uid != folder.st_uid) {
            *refusal = QStringLiteral("the symbolic link \"%1\" in the shared folder \"%2\" belongs to another "
                                      "user and is not followed")
                           .arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                                QDir::toNativeSeparators(info.absolutePath()));
            return QString();
        }
        name = info.symLinkTarget();
    }
    return name;
}

// Removes this program's temporary files of the target that no process
// holds any more: left by a process that ended during a save.
void removeStaleTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QString targetName = info.fileName();
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        qint64 pid = 0;
        if (!AtomicFile_IsTemporaryOf(name, targetName, &pid))
            continue;
        const QString path = info.absolutePath() + u'/' + name;
        if (pid == ::getpid() ? isLive(path) : processRuns(pid))
            continue;
        // Its process has ended; the lock tells whether another holds it.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &[permission, bit] : bits)
        if (p.testFlag(permission))
            mode |= bit;
    // Qt's "user" bits are the owner's for the one who runs the program.
    if (p.testFlag(QFileDevice::ReadUser))
        mode |= S_IRUSR;
    if (p.testFlag(QFileDevice::WriteUser))
        mode |= S_IWUSR;
    if (p.testFlag(QFileDevice::ExeUser))
        mode |= S_IXUSR;
    return mode;
}

} // namespace

bool AtomicFile_IsTemporaryOf(const QString &entryName, const QString &targetName, qint64 *pid)
{
    const QString prefix = temporaryPrefix(targetName);
    if (!entryName.startsWith(prefix) || !entryName.endsWith(TemporaryEnd))
        return false;
    // "<pid>-<random>" between the prefix and the end.
    const QString middle = entryName.mid(prefix.size(), entryName.size() - prefix.size() - TemporaryEnd.size());
    const qsizetype dash = middle.indexOf(u'-');
    if (dash <= 0 || middle.size() - dash - 1 != 6)
        return false;
    bool ok = false;
    const qint64 number = middle.left(dash).toLongLong(&ok);
    if (!ok || number <= 0)
        return false;
    if (pid)
        *pid = number;
    return true;
}

TAtomicFile::TAtomicFile(const QString &fileName) : m_fileName(fileName) {}

TAtomicFile::~TAtomicFile()
{
    Cancel();
}

void TAtomicFile::Fail(const QString &why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
}

void TAtomicFile::failWithErrno(int error)
{
    Fail(System_ErrorText(error));
}

bool TAtomicFile::Open()
{
    Cancel();
    m_failed = false;
    m_error.clear();
    m_buffer.clear();
    if (m_fileName.isEmpty()) {
        Fail(QStringLiteral("no file name"));
        return false;
    }
    if (PathName_HoldsNul(m_fileName)) {
        Fail(PathName_NulRefusal());
        return false;
    }
    QString refusal;
    m_target = followLinks(m_fileName, &refusal);
    if (m_target.isEmpty()) {
        Fail(refusal);
        return false;
    }
    const QFileInfo target(m_target);
    const QByteArray targetPath = QFile::encodeName(m_target);
    struct stat existing{};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    // A name the file system does not take (too long, a file where a folder
    // should be) is refused before anything is written, saying why.
    if (!exists && errno != ENOENT) {
        failWithErrno(errno);
        return false;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        failWithErrno(EISDIR);
        return false;
    }
    // A file its owner made read-only is not replaced.
    if (exists && ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0) {
        failWithErrno(errno);
        return false;
    }
    const QString prefix =
        target.absolutePath() + u'/' + temporaryPrefix(target.fileName()) + QString::number(::getpid()) + u'-';
    // Permissions given before Open are the file's from its creation on;
    // otherwise no one else may read it until the target's are copied.
    const mode_t mode = m_mode ? *m_mode : (exists ? S_IRUSR | S_IWUSR : 0666);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + randomPart() + TemporaryEnd;
        const QByteArray path = QFile::encodeName(name);
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_temporary = name;
            break;
        }
        if (errno != EEXIST) {
            failWithErrno(errno);
            return false;
        }
    }
    if (m_fd < 0) {
        failWithErrno(EEXIST);
        return false;
    }
    setLive(m_temporary, true);
    // Held while this process writes; a file no one holds is a stale one.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    // The exact bits asked for (the umask may have taken some away), or the
    // target's own.
    if ((m_mode || exists) && ::fchmod(m_fd, m_mode ? *m_mode : existing.st_mode & 07777) != 0)
        failWithErrno(errno);
    return !m_failed;
}

bool TAtomicFile::flushBuffer()
{
    const char *data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(errno);
            return false;
        }
        if (written == 0) {
            failWithErrno(EIO);
            return false;
        }
        data += written;
        left -= written;
    }
    m_buffer.clear();
    return true;
}

bool TAtomicFile::Write(const char *data, qint64 size)
{
    if (m_fd < 0) {
        Fail(QStringLiteral("the file is not open"));
        return false;
    }
    if (m_failed)
        return false;
    if (size <= 0)
        return true;
    m_buffer.append(data, qsizetype(size));
    return m_buffer.size() < BufferSize || flushBuffer();
}

bool TAtomicFile::Write(const QByteArray &bytes)
{
    return Write(bytes.constData(), bytes.size());
}

void TAtomicFile::SetPermissions(QFileDevice::Permissions permissions)
{
    m_mode = modeOf(permissions);
    if (m_fd >= 0 && !m_failed && ::fchmod(m_fd, *m_mode) != 0)
        failWithErrno(errno);
}

bool TAtomicFile::Commit()
{
    if (m_fd < 0) {
        Fail(QStringLiteral("the file is not open"));
        return false;
    }
    // Every byte on the disk before the target is replaced: a full disk may
    // show only when the last bytes are written or synced.
    if (!m_failed && flushBuffer() && ::fsync(m_fd) != 0)
        failWithErrno(errno);
    if (m_failed) {
        Cancel();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        failWithErrno(errno);
        ::unlink(QFile::encodeName(m_temporary).constData());
    } else if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData())
               != 0) {
        failWithErrno(errno);
        ::unlink(QFile::encodeName(m_temporary).constData());
    }
    setLive(m_temporary, false);
    m_temporary.clear();
    if (m_failed)
        return false;
    removeStaleTemporaries(m_target);
    return true;
}

void TAtomicFile::Cancel()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_temporary).constData());
    setLive(m_temporary, false);
    m_temporary.clear();
    m_buffer.clear();
}

bool AtomicFile_Write(const QString &fileName, const QByteArray &bytes,
                      std::optional<QFileDevice::Permissions> permissions, QString *errorText)
{
    TAtomicFile file(fileName);
    if (permissions)
        file.SetPermissions(*permissions);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (!ok && errorText)
        *errorText = file.ErrorString();
    return ok;
}
