#include "panels/eventlog.h"

#include "model/appstate.h"
#include "panels/linereader.h"
#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>
#include <cstring>

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray Utf16LEMark("\xFF\xFE");
const QByteArray Utf16BEMark("\xFE\xFF");

// Lines end with LF (a CR before it belongs to the ending); the ending of the
// last line gives no line of its own.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? size : end + 1;
        if (end < 0)
            end = size;
        else if (end > start && text.at(end - 1) == u'\r')
            --end;
        lines.append(text.mid(start, end - start));
        start = next;
    }
    return lines;
}

// The 8-bit encoding of a file without byte-order mark: the system's (UTF-8,
// as Qt has it on every Unix) when the bytes are valid in it, else Latin-1.
// The check makes no text of the file: runs of plain ASCII are skipped eight
// bytes at a time; from a byte beyond ASCII to the next line feed the bytes
// must be valid UTF-8.
TEventLogEncoding eightBitEncoding(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    while (p < end) {
        std::uint64_t word = 0;
        while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ULL) == 0))
            p += 8;
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        if (p == end)
            break;
        const void *feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char *const stop = feed ? static_cast<const char *>(feed) : end;
        if (!QByteArrayView(p, stop - p).isValidUtf8())
            return TEventLogEncoding::Latin1;
        p = stop;
    }
    return TEventLogEncoding::System;
}

TEventLogEncoding encodingOf(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return TEventLogEncoding::Utf8Bom;
    if (bytes.startsWith(Utf16LEMark))
        return TEventLogEncoding::Utf16LE;
    if (bytes.startsWith(Utf16BEMark))
        return TEventLogEncoding::Utf16BE;
    return eightBitEncoding(bytes);
}

// The number (from 1) of the first line of more than EventLogMaxLine
// characters, 0 when there is none. Characters are counted in the encoding:
// UTF-16 units, UTF-8 lead bytes, Latin-1 bytes.
qsizetype firstLongLine(const QByteArray &bytes, TEventLogEncoding encoding)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype line = 1;
    qsizetype length = 0;
    if (encoding == TEventLogEncoding::Utf16LE || encoding == TEventLogEncoding::Utf16BE) {
        const bool little = encoding == TEventLogEncoding::Utf16LE;
        const auto unitAt = [&](qsizetype i) { return little ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1]; };
        for (qsizetype i = 2; i + 1 < size; i += 2) {
            const unsigned unit = unitAt(i);
            if (unit == '\n') {
                ++line;
                length = 0;
            } else if (unit == '\r' && i + 3 < size && unitAt(i + 2) == '\n') {
                continue; // part of the line's ending
            } else if (++length > EventLogMaxLine) {
                return line;
            }
        }
        return 0;
    }
    // A line of no more bytes than characters allowed is short enough; only
    // longer ones have their characters counted.
    const bool utf8 = encoding != TEventLogEncoding::Latin1;
    for (qsizetype start = 0; start < size; ++line) {
        const void *feed = std::memchr(p + start, '\n', static_cast<std::size_t>(size - start));
        const qsizetype stop = feed ? static_cast<const unsigned char *>(feed) - p : size;
        if (stop - start > EventLogMaxLine) {
            for (qsizetype i = start; i < stop; ++i) {
                if (p[i] == '\r' && i + 1 == stop && feed)
                    break; // the line's ending
                if ((!utf8 || (p[i] & 0xC0) != 0x80) && ++length > EventLogMaxLine)
                    return line;
            }
            length = 0;
        }
        start = stop + 1;
    }
    return 0;
}

} // namespace

QStringList TEventLog::HeaderLines(const QDate &date)
{
    return {QStringLiteral("QD70 Event Log"),
            QStringLiteral("File Date: ") + QLocale::system().toString(date, QLocale::ShortFormat)};
}

QStringList TEventLog::Decode(const QByteArray &bytes, TEventLogEncoding &encoding)
{
    encoding = encodingOf(bytes);
    switch (encoding) {
    case TEventLogEncoding::Utf8Bom:
        return splitLines(QString::fromUtf8(QByteArrayView(bytes).sliced(Utf8Mark.size())));
    case TEventLogEncoding::Utf16LE:
    case TEventLogEncoding::Utf16BE: {
        QStringDecoder decoder(encoding == TEventLogEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                      : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        return splitLines(decoder.decode(QByteArrayView(bytes).sliced(2)));
    }
    case TEventLogEncoding::Latin1:
        return splitLines(QString::fromLatin1(bytes));
    case TEventLogEncoding::System:
        break;
    }
    QStringDecoder system(QStringConverter::System, QStringConverter::Flag::Stateless);
    return splitLines(system.decode(bytes));
}

QByteArray TEventLog::Encode(const QStringList &lines, TEventLogEncoding encoding)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    switch (encoding) {
    case TEventLogEncoding::Utf8Bom:
        return Utf8Mark + text.toUtf8();
    case TEventLogEncoding::Utf16LE: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return Utf16LEMark + QByteArray(encoder.encode(text));
    }
    case TEventLogEncoding::Utf16BE: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return Utf16BEMark + QByteArray(encoder.encode(text));
    }
    case TEventLogEncoding::Latin1:
        return text.toLatin1();
    case TEventLogEncoding::System:
        break;
    }
    QStringEncoder system(QStringConverter::System);
    return system.encode(text);
}

QStringList TEventLog::Lines() const
{
    TEventLogEncoding encoding = Encoding;
    return Decode(m_bytes, encoding);
}

bool TEventLog::Load(const QString &readPath, const QString &writePath, const QDate &today)
{
    m_bytes.clear();
    m_loadFailed = false;
    m_loadError.clear();
    const auto fail = [this](const QString &why) {
        m_bytes.clear();
        m_loadFailed = true;
        m_loadError = why;
        return false;
    };
    if (QFileInfo::exists(readPath)) {
        QFile file(readPath);
        const auto readError = [&] {
            return fail(QStringLiteral("%1 could not be read: %2.").arg(QDir::toNativeSeparators(readPath), file.errorString()));
        };
        if (!file.open(QIODevice::ReadOnly))
            return readError();
        const QString tooLarge = LineReader_TooLargeText(readPath, file.size(), EventLogMaxBytes,
                                                         QStringLiteral("an event log"));
        if (!tooLarge.isEmpty())
            return fail(tooLarge);
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return readError();
        Encoding = encodingOf(bytes);
        if (const qsizetype line = firstLongLine(bytes, Encoding); line > 0)
            return fail(QStringLiteral("Line %1 of %2 is longer than any line of an event log (%3 characters at most).")
                            .arg(line)
                            .arg(QDir::toNativeSeparators(readPath))
                            .arg(EventLogMaxLine));
        m_bytes = std::move(bytes);
        return true;
    }
    Encoding = TEventLogEncoding::System;
    m_bytes = Encode(HeaderLines(today), Encoding);
    return Save(writePath, &m_loadError);
}

bool TEventLog::Save(const QString &path, QString *errorText) const
{
    if (m_loadFailed)
        return false;
    return AtomicFile_Write(path, m_bytes, std::nullopt, errorText);
}

QString EventLog_ReadPath()
{
    return VarDrive_ProgramFileForRead(EventLogFileName);
}

QString EventLog_WritePath()
{
    return VarDrive_ProgramFileForWrite(EventLogFileName);
}
