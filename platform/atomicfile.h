// Writing a whole file or nothing. The bytes go into a temporary file beside
// the target, which replaces the target only when every write and the final
// flush succeeded; on any failure (a full disk, a file-size limit, a folder
// that cannot be written) the temporary file is dropped and the previous
// file stays exactly as it was, and ErrorString says why in the system's
// words ("No space left on device"). Every writer of the program goes
// through it.
//
// The temporary file is named after its target and this process:
// ".<name>.qd70link-<pid>-<random>.tmp", and this process holds a lock on
// it while it writes. A temporary file left behind by a process that ended
// during a save (killed, power lost) is removed at the next successful save
// of the same target, when no process holds it any more.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

class TAtomicFile
{
public:
    explicit TAtomicFile(const QString &fileName);
    // A file that was not committed is dropped; the target is not touched.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    QString FileName() const { return m_fileName; }

    // Creates the temporary file. False when it cannot be created, or when
    // the name is a symbolic link that another user put in a shared sticky
    // folder (ErrorString names the link): a link is followed only where the
    // system's protected-links rule would follow it.
    bool Open();
    bool IsOpen() const { return m_fd >= 0; }
    // The temporary file while open. A library that only writes files by
    // name may write the whole content to it; Commit then takes it as it is.
    QString TemporaryFileName() const { return m_temporary; }
    // Appends bytes. False when the file is not open or this or an earlier
    // write failed; a failure is kept and makes Commit fail.
    bool Write(const QByteArray &bytes);
    bool Write(const char *data, qint64 size);
    bool Failed() const { return m_failed; }
    // Permissions the file gets when it replaces the target (by default an
    // existing target's own). Given before Open, the temporary file is
    // created with them, so that it is never more open than they say.
    void SetPermissions(QFileDevice::Permissions permissions);
    // Flushes, checks and replaces the target. False when anything failed
    // since Open (the target is then left as it was).
    bool Commit();
    // Drops what was written; the target is not touched.
    void Cancel();
    // Why the last Open, Write or Commit failed.
    QString ErrorString() const { return m_error; }
    // Records a failure found by someone else (a library writing to the
    // temporary file); Commit then fails with it.
    void Fail(const QString &why);

private:
    bool flushBuffer();
    void failWithErrno(int error);

    QString m_fileName;
    QString m_target; // m_fileName with symbolic links followed
    std::optional<unsigned> m_mode; // permission bits asked for with SetPermissions
    QString m_temporary;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_failed = false;
    QString m_error;
};

// The whole file in one call: true when it was written and replaced the
// old one; false (the old one kept) otherwise. errorText says why.
bool AtomicFile_Write(const QString &fileName, const QByteArray &bytes,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                      QString *errorText = nullptr);

// Whether `entryName` (a name in the target's folder) is a temporary file of
// this program for the target named `targetName`; `pid` gets its writer's
// process id.
bool AtomicFile_IsTemporaryOf(const QString &entryName, const QString &targetName, qint64 *pid = nullptr);
