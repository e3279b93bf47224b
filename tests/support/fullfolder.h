// A folder on a small file system of its own, for tests of writes that fail
// for want of space: the disk is full for root as for anyone, which folder
// permissions are not. A helper process mounts a small tmpfs in a private
// mount namespace (a user namespace of its own too when the tests do not run
// as root); the test reaches it through the helper's /proc/<pid>/root.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace qd70test {

class FullFolder
{
public:
    // A file system of `sizeBytes` (rounded up to whole pages).
    explicit FullFolder(qint64 sizeBytes = 64 * 1024);
    ~FullFolder();
    FullFolder(const FullFolder &) = delete;
    FullFolder &operator=(const FullFolder &) = delete;

    // False (with the reason in error()) when the file system could not be made.
    bool ok() const { return m_pid > 0; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }

private:
    QTemporaryDir m_mountPoint;
    pid_t m_pid = -1;
    QString m_path;
    QString m_error;
};

} // namespace qd70test
