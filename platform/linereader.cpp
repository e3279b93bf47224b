#include "platform/linereader.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>

#include <cstring>

namespace {

constexpr qint64 kBlockSize = 256 * 1024;

} // namespace

TLineReader::TLineReader(QIODevice &device, qsizetype maxLength, TEnds ends)
    : m_device(device), m_max(maxLength > 0 ? maxLength : 0), m_ends(ends)
{
}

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
            const qsizetype scan = end ? end - data : available;
            if (const auto *cr = static_cast<const char *>(std::memchr(data, '\r', static_cast<std::size_t>(scan))))
                end = cr;
        }
        const qsizetype take = end ? end - data : available;
        started = true;
        if (!tooLong) {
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
        if (*end == '\r' && (m_pos < m_buffer.size() || fill()) && m_buffer.at(m_pos) == '\n')
            ++m_pos;
        break;
    }
    if (!tooLong && m_ends == TEnds::Lf && line.endsWith('\r'))
        line.chop(1);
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

bool TextFile_IsOversize(const QString &fileName, qint64 limit)
{
    const QFileInfo info(fileName);
    return info.isFile() && info.size() > limit;
}

std::optional<QString> TextFile_OversizeMessage(const QString &fileName, qint64 limit, const QString &what)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() <= limit)
        return std::nullopt;
    return QStringLiteral("The file \"%1\" is %2, far larger than %3 can be (at most %4). It was not read and is "
                          "left as it is.")
        .arg(QDir::toNativeSeparators(fileName), TextFile_SizeText(info.size()), what, TextFile_SizeText(limit));
}

QString TextFile_SizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 bytes").arg(bytes);
}
