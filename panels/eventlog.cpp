#include "panels/eventlog.h"

#include "model/appstate.h"
#include "model/kelshared.h"
#include "platform/atomicfile.h"
#include "platform/linereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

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

// Checks the bytes of an 8-bit or UTF-8 log line by line, while they are
// read and still in the cache (no text is made of them): whether they are
// valid UTF-8 (the system's encoding, as Qt has it on every Unix; else the
// log is Latin-1), and the first line of more than EventLogMaxLine
// characters, counted as UTF-8 (lead bytes) and as Latin-1 (bytes), since
// which of them counts is known only at the end.
class TEightBitCheck
{
public:
    explicit TEightBitCheck(qsizetype start) : m_done(start) {}

    // Checks the lines of data[.., available) not checked yet; the last,
    // unfinished one only when the data is complete. False as soon as a line
    // is too long in every count.
    bool Feed(const char *data, qsizetype available, bool complete)
    {
        const char *p = data + m_done;
        const char *const end = data + available;
        while (p < end) {
            const void *feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!feed && !complete) {
                // An unfinished line of more than four bytes a character is too long however it is read.
                if (end - p > 4 * qsizetype(EventLogMaxLine))
                    noteLong(true, true);
                break;
            }
            const char *const stop = feed ? static_cast<const char *>(feed) : end;
            const qsizetype length = stop - p - (feed && stop > p && stop[-1] == '\r' ? 1 : 0);
            checkLine(p, length);
            p = feed ? stop + 1 : end;
            ++m_line;
        }
        m_done = p - data;
        return !(m_longUtf8 > 0 || (m_longLatin1 > 0 && !m_utf8));
    }

    bool Utf8() const { return m_utf8; }
    // The number (from 1) of the first line too long in the count of the encoding, 0 when none.
    qsizetype LongLine(bool utf8) const { return utf8 ? m_longUtf8 : m_longLatin1; }

private:
    void checkLine(const char *p, qsizetype length)
    {
        qsizetype i = 0;
        std::uint64_t word = 0;
        while (length - i >= 8 && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ULL) == 0))
            i += 8;
        while (i < length && static_cast<unsigned char>(p[i]) < 0x80)
            ++i;
        if (i < length && m_utf8 && !QByteArrayView(p + i, length - i).isValidUtf8())
            m_utf8 = false;
        if (length <= EventLogMaxLine)
            return;
        qsizetype characters = 0;
        for (qsizetype k = 0; k < length; ++k)
            characters += (static_cast<unsigned char>(p[k]) & 0xC0) != 0x80;
        noteLong(characters > EventLogMaxLine, true);
    }

    void noteLong(bool utf8, bool latin1)
    {
        if (utf8 && m_longUtf8 == 0)
            m_longUtf8 = m_line;
        if (latin1 && m_longLatin1 == 0)
            m_longLatin1 = m_line;
    }

    qsizetype m_done;
    qsizetype m_line = 1;
    qsizetype m_longUtf8 = 0;
    qsizetype m_longLatin1 = 0;
    bool m_utf8 = true;
};

// The encoding a byte-order mark gives; System for none (the 8-bit check decides).
TEventLogEncoding markedEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return TEventLogEncoding::Utf8Bom;
    if (bytes.startsWith(Utf16LEMark))
        return TEventLogEncoding::Utf16LE;
    if (bytes.startsWith(Utf16BEMark))
        return TEventLogEncoding::Utf16BE;
    return TEventLogEncoding::System;
}

bool isUtf16(TEventLogEncoding encoding)
{
    return encoding == TEventLogEncoding::Utf16LE || encoding == TEventLogEncoding::Utf16BE;
}

TEventLogEncoding encodingOf(const QByteArray &bytes)
{
    const TEventLogEncoding marked = markedEncoding(bytes);
    if (marked != TEventLogEncoding::System)
        return marked;
    TEightBitCheck check(0);
    check.Feed(bytes.constData(), bytes.size(), true);
    return check.Utf8() ? TEventLogEncoding::System : TEventLogEncoding::Latin1;
}

// The number (from 1) of the first line of a UTF-16 log of more than
// EventLogMaxLine units, 0 when there is none.
qsizetype firstLongUtf16Line(const QByteArray &bytes, bool little)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    const auto unitAt = [&](qsizetype i) { return little ? p[i] | p[i + 1] << 8 : p[i] << 8 | p[i + 1]; };
    qsizetype line = 1;
    qsizetype length = 0;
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

} // namespace

QStringList TEventLog::HeaderLines(const QDate &date)
{
    return {QStringLiteral("QD70 Event Log"),
            QStringLiteral("File Date: ") + KelShared_FileDateText(date)};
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
        if (const std::optional<QString> refused =
                TextFile_RefusalMessage(readPath, EventLogMaxBytes, QStringLiteral("an event log")))
            return fail(*refused);
        QFile file;
        const auto readError = [&](const QString &why) {
            return fail(QStringLiteral("%1 could not be read: %2.").arg(QDir::toNativeSeparators(readPath), why));
        };
        if (QString why; !TextFile_OpenRead(file, readPath, &why))
            return readError(why);
        // Read a piece at a time, each checked while it is in the cache.
        constexpr qint64 Piece = 1024 * 1024;
        const qint64 size = file.size();
        QByteArray bytes(size, Qt::Uninitialized);
        std::optional<TEightBitCheck> check;
        Encoding = TEventLogEncoding::System;
        qint64 got = 0;
        bool refused = false;
        while (got < size && !refused) {
            const qint64 n = file.read(bytes.data() + got, std::min(Piece, size - got));
            if (n < 0)
                return readError(file.errorString());
            if (n == 0)
                break; // the file became shorter
            got += n;
            if (got == n)
                Encoding = markedEncoding(QByteArrayView(bytes.constData(), got));
            if (isUtf16(Encoding))
                continue;
            if (!check)
                check.emplace(Encoding == TEventLogEncoding::Utf8Bom ? Utf8Mark.size() : 0);
            refused = !check->Feed(bytes.constData(), got, got == size);
        }
        bytes.truncate(got);
        if (check && got < size && !refused)
            check->Feed(bytes.constData(), got, true);
        if (check && Encoding == TEventLogEncoding::System && !check->Utf8())
            Encoding = TEventLogEncoding::Latin1;
        const qsizetype line = check ? check->LongLine(Encoding != TEventLogEncoding::Latin1)
                                     : firstLongUtf16Line(bytes, Encoding == TEventLogEncoding::Utf16LE);
        if (line > 0)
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
