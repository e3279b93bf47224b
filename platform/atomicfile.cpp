#include "platform/atomicfile.h"

#include <QSaveFile>

TAtomicFile::TAtomicFile(const QString &fileName) : m_fileName(fileName) {}

TAtomicFile::~TAtomicFile()
{
    Cancel();
}

bool TAtomicFile::Open()
{
    Cancel();
    m_failed = false;
    m_error.clear();
    if (m_fileName.isEmpty()) {
        fail(QStringLiteral("no file name"));
        return false;
    }
    auto file = std::make_unique<QSaveFile>(m_fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        fail(file->errorString());
        return false;
    }
    m_file = std::move(file);
    return true;
}

bool TAtomicFile::IsOpen() const
{
    return m_file != nullptr;
}

void TAtomicFile::fail(const QString &why)
{
    if (!m_failed)
        m_error = why;
    m_failed = true;
}

bool TAtomicFile::Write(const char *data, qint64 size)
{
    if (!m_file) {
        fail(QStringLiteral("the file is not open"));
        return false;
    }
    if (m_failed)
        return false;
    // The device buffers: a failed write to the disk can show up in a later
    // call, so the device's error state counts as much as the count written.
    if (m_file->write(data, size) != size || m_file->error() != QFileDevice::NoError) {
        fail(m_file->errorString());
        return false;
    }
    return true;
}

bool TAtomicFile::Write(const QByteArray &bytes)
{
    return Write(bytes.constData(), bytes.size());
}

void TAtomicFile::SetPermissions(QFileDevice::Permissions permissions)
{
    if (m_file && !m_failed && !m_file->setPermissions(permissions))
        fail(m_file->errorString());
}

bool TAtomicFile::Commit()
{
    if (!m_file) {
        fail(QStringLiteral("the file is not open"));
        return false;
    }
    // QSaveFile's own commit does not see a failure of its final flush:
    // flush here and check, so a cut-short file never replaces the target.
    if (!m_failed && (!m_file->flush() || m_file->error() != QFileDevice::NoError))
        fail(m_file->errorString());
    if (m_failed) {
        Cancel();
        return false;
    }
    const bool committed = m_file->commit();
    if (!committed)
        fail(m_file->errorString());
    m_file.reset();
    return committed;
}

void TAtomicFile::Cancel()
{
    if (!m_file)
        return;
    m_file->cancelWriting();
    m_file->commit(); // after cancelWriting: drops the temporary file, leaves the target
    m_file.reset();
}

bool AtomicFile_Write(const QString &fileName, const QByteArray &bytes,
                      std::optional<QFileDevice::Permissions> permissions, QString *errorText)
{
    TAtomicFile file(fileName);
    bool ok = file.Open() && file.Write(bytes);
    if (ok && permissions)
        file.SetPermissions(*permissions);
    ok = ok && file.Commit();
    if (!ok && errorText)
        *errorText = file.ErrorString();
    return ok;
}
