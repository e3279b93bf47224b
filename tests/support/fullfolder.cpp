/*
 * Forks a helper that mounts a tmpfs seen only in its own mount namespace and reports one status
 * letter through a pipe. The constructor waits for that letter: on 'y' it keeps the pid and builds
 * the path through /proc, otherwise it sets the error and reaps the helper. The mount lasts as
 * long as the helper, which sleeps until the destructor kills it.
 */
#include "support/fullfolder.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qd70test {

namespace {

// Between fork and exit the helper makes only system calls.
bool writeProcFile(const char *name, const char *text)
{
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    ::close(fd);
    return ok;
}

[[noreturn]] void helper(int report, const char *mountPoint, const char *options, uid_t uid, gid_t gid)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    char status = 'x';
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            status = 'n';
    } else {
        // Root of a user namespace of its own: it may mount there.
        char map[64];
        // The order matters: the kernel refuses gid_map to an unprivileged writer until setgroups
        // is denied. Each map line makes the one outside id root inside, so uid 1000 gives "0 1000
        // 1".
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            status = 'u';
        else if (!writeProcFile("/proc/self/setgroups", "deny"))
            status = 'g';
        else if (std::snprintf(map, sizeof map, "0 %u 1\n", unsigned(uid)), !writeProcFile("/proc/self/uid_map", map))
            status = 'm';
        else if (std::snprintf(map, sizeof map, "0 %u 1\n", unsigned(gid)), !writeProcFile("/proc/self/gid_map", map))
            status = 'm';
    }
    if (status == 'x') {
        // Private propagation comes first, so that the tmpfs mount does not spread back to the
        // test's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            status = 'p';
        else if (::mount("qd70full", mountPoint, "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
            status = 't';
        else
            status = 'y';
    }
    (void)!::write(report, &status, 1);
    ::close(report);
    if (status != 'y')
        ::_exit(1);
    for (;;)
        ::pause(); // until the test ends it
}

} // namespace

FullFolder::FullFolder(qint64 sizeBytes)
{
    if (!m_mountPoint.isValid()) {
        m_error = QStringLiteral("no folder to mount on");
        return;
    }
    const QByteArray mountPoint = QFile::encodeName(m_mountPoint.path());
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0777";
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe");
        return;
    }
    // Read before the fork, because in a new user namespace the ids show as the overflow id until
    // they are mapped.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        helper(pipeEnds[1], mountPoint.constData(), options.constData(), uid, gid);
    }
    ::close(pipeEnds[1]);
    // Stays 0 when the helper dies before reporting: the parent has closed its write end, so the
    // read then sees the end of the pipe instead of blocking.
    char status = 0;
    ssize_t got;
    do
        got = ::read(pipeEnds[0], &status, 1);
    while (got < 0 && errno == EINTR);
    ::close(pipeEnds[0]);
    if (pid < 0 || got != 1 || status != 'y') {
        m_error = QStringLiteral("the small file system could not be mounted (step %1)").arg(QChar::fromLatin1(status));
        if (status == 'p')
            m_error += QStringLiteral(": the root folder is not a mount point (a chroot whose root is no mount?)");
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return;
    }
    m_pid = pid;
    m_path = QStringLiteral("/proc/%1/root").arg(pid) + m_mountPoint.path();
}

FullFolder::~FullFolder()
{
    // Without a helper m_pid is -1, and kill(-1, SIGKILL) would hit every process the user may
    // signal.
    if (m_pid <= 0)
        return;
    // The file system goes with the helper's namespace.
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

} // namespace qd70test
