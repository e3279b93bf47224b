/*
 * Hands out a file line by line from a byte buffer that is refilled in chunks of 256 KB. Open
 * clears the state of the last file, then Next is called for as long as it returns lrLine; m_pos
 * and m_scan keep its place between calls. LineReader_Text turns a line's bytes into text, and
 * TReadPump lets a long reading loop handle events.
 */
#include "panels/linereader.h"

#include "model/kelshared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr qint64 ChunkSize = 256 * 1024;

} // namespace

TLineReader::TLineReader(qsizetype maximumLine) : m_maximumLine(maximumLine) {}

bool TLineReader::Open(const QString &fileName)
{
    m_file.close();
    m_file.setFileName(fileName);
    m_buffer.clear();
    m_pos = m_scan = 0;
    m_eof = m_stopped = false;
    return !fileName.isEmpty() && QFileInfo(fileName).isFile() && m_file.open(QIODevice::ReadOnly);
}

qint64 TLineReader::Size() const
{
    return m_file.size();
}

TLineReader::TResult TLineReader::Next(QByteArray &line)
{
    if (m_stopped || !m_file.isOpen())
        return lrError;
    for (;;) {
        const char *data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype i = m_scan;
        while (i < size && data[i] != '\n' && data[i] != '\r')
            ++i;
        // A CR last in the buffer: its LF may come with the next chunk.
        const bool ending = i < size && !(data[i] == '\r' && i + 1 == size && !m_eof);
        // Checked ahead of the line's end, so a line that is complete but too long is refused too:
        // with a limit of 4, "abcde" gives i - m_pos = 5.
        if (i - m_pos > m_maximumLine) {
            m_stopped = true;
            return lrTooLong;
        }
        if (ending) {
            line = QByteArray(data + m_pos, i - m_pos);
            m_pos = i + 1;
            if (data[i] == '\r' && m_pos < size && data[m_pos] == '\n')
                ++m_pos;
            m_scan = m_pos;
            return lrLine;
        }
        m_scan = i;
        if (m_eof) {
            if (m_pos >= size)
                return lrEnd;
            line = QByteArray(data + m_pos, size - m_pos);
            m_pos = m_scan = size;
            return lrLine;
        }
        // Dropping the used bytes keeps the buffer to one unfinished line plus a chunk. m_scan
        // moves along, so bytes already searched are not searched again.
        m_buffer.remove(0, m_pos);
        m_scan -= m_pos;
        m_pos = 0;
        const QByteArray chunk = m_file.read(ChunkSize);
        if (m_file.error() != QFileDevice::NoError) {
            m_stopped = true;
            return lrError;
        }
        // After the end the loop goes round once more, to hand out a last line without an ending.
        if (chunk.isEmpty())
            m_eof = true;
        else
            m_buffer.append(chunk);
    }
}

void TLineReader::Close()
{
    m_file.close();
    m_buffer.clear();
}

QString LineReader_Text(const QByteArray &bytes)
{
    // Plain ASCII reads the same in both encodings, so the conversion is skipped for it.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return KelShared_FromWindows1252(bytes);
    return QString::fromLatin1(bytes);
}

QString LineReader_TooLargeText(const QString &fileName, qint64 size, qint64 limit, const QString &kind)
{
    if (size <= limit)
        return {};
    const auto megabytes = [](qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); };
    return QStringLiteral("%1 is %2 MB, far larger than %3 can be (%4 MB at most). The file was not read.")
        .arg(QDir::toNativeSeparators(fileName), megabytes(size), kind, megabytes(limit));
}

TReadPump::TReadPump()
{
    m_timer.start();
}

void TReadPump::Maybe()
{
    if (m_timer.elapsed() >= 15) {
        QCoreApplication::processEvents();
        m_timer.restart();
    }
}
