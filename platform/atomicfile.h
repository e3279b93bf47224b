// Writing a whole file or nothing. The bytes go into a temporary file beside
// the target, which replaces the target only when every write and the final
// flush succeeded; on any failure (a full disk, a file-size limit, a folder
// that cannot be written) the temporary file is dropped and the previous
// file stays exactly as it was. Every writer of the program goes through it.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

class TAtomicFile
{
public:
    explicit TAtomicFile(const QString &fileName);
    // A file that was not committed is dropped; the target is not touched.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    QString FileName() const { return m_fileName; }

    // Creates the temporary file. False when it cannot be created.
    bool Open();
    bool IsOpen() const;
    // Appends bytes. False when the file is not open or this or an earlier
    // write failed; a failure is kept and makes Commit fail.
    bool Write(const QByteArray &bytes);
    bool Write(const char *data, qint64 size);
    bool Failed() const { return m_failed; }
    // Permissions the file gets when it replaces the target.
    void SetPermissions(QFileDevice::Permissions permissions);
    // Flushes, checks and replaces the target. False when anything failed
    // since Open (the target is then left as it was).
    bool Commit();
    // Drops what was written; the target is not touched.
    void Cancel();
    // Why the last Open, Write or Commit failed.
    QString ErrorString() const { return m_error; }

private:
    void fail(const QString &why);

    QString m_fileName;
    std::unique_ptr<QSaveFile> m_file;
    bool m_failed = false;
    QString m_error;
};

// The whole file in one call: true when it was written and replaced the
// old one; false (the old one kept) otherwise. errorText says why.
bool AtomicFile_Write(const QString &fileName, const QByteArray &bytes,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                      QString *errorText = nullptr);
