#include "panels/eventlog.h"

#include "model/appstate.h"
#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray Utf16LEMark("\xFF\xFE");
const QByteArray Utf16BEMark("\xFE\xFF");

QStringList splitLines(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normalized.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the ending of the last line
    return lines;
}

} // namespace

QStringList TEventLog::HeaderLines(const QDate &date)
{
    return {QStringLiteral("QD70 Event Log"),
            QStringLiteral("File Date: ") + QLocale::system().toString(date, QLocale::ShortFormat)};
}

QStringList TEventLog::Decode(const QByteArray &bytes, TEventLogEncoding &encoding)
{
    if (bytes.startsWith(Utf8Mark)) {
        encoding = TEventLogEncoding::Utf8Bom;
        return splitLines(QString::fromUtf8(bytes.mid(Utf8Mark.size())));
    }
    if (bytes.startsWith(Utf16LEMark) || bytes.startsWith(Utf16BEMark)) {
        const bool little = bytes.startsWith(Utf16LEMark);
        encoding = little ? TEventLogEncoding::Utf16LE : TEventLogEncoding::Utf16BE;
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return splitLines(decoder.decode(bytes.mid(2)));
    }
    // 8-bit text: the system's encoding when the bytes are valid in it,
    // otherwise Latin-1, which gives every byte back unchanged on saving.
    QStringDecoder system(QStringConverter::System);
    const QString text = system.decode(bytes);
    if (!system.hasError()) {
        encoding = TEventLogEncoding::System;
        return splitLines(text);
    }
    encoding = TEventLogEncoding::Latin1;
    return splitLines(QString::fromLatin1(bytes));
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

bool TEventLog::Load(const QString &readPath, const QString &writePath, const QDate &today)
{
    Lines.clear();
    m_loadFailed = false;
    if (QFileInfo::exists(readPath)) {
        QFile file(readPath);
        if (!file.open(QIODevice::ReadOnly)) {
            m_loadFailed = true;
            return false;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_loadFailed = true;
            return false;
        }
        Lines = Decode(bytes, Encoding);
        return true;
    }
    Encoding = TEventLogEncoding::System;
    Lines = HeaderLines(today);
    return Save(writePath);
}

bool TEventLog::Save(const QString &path, QString *errorText) const
{
    if (m_loadFailed)
        return false;
    return AtomicFile_Write(path, Encode(Lines, Encoding), std::nullopt, errorText);
}

QString EventLog_ReadPath()
{
    return VarDrive_ProgramFileForRead(EventLogFileName);
}

QString EventLog_WritePath()
{
    return VarDrive_ProgramFileForWrite(EventLogFileName);
}
