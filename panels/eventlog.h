// The event log "QD70LOG.TXT": a plain text file of lines that the status
// window loads when it is shown (creating it with its two header lines when
// it is missing) and writes back when it closes, byte for byte as it was
// read. The program folder is read-only, so the file is written to the
// per-user data folder; a copy beside the program is read when the user has
// none yet.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

inline const QString EventLogFileName = QStringLiteral("QD70LOG.TXT");

// A log larger than this, or with a line of more characters, is no log the
// program can use: it is refused before it is decoded, and left as it is.
inline constexpr qint64 EventLogMaxBytes = 256LL * 1024 * 1024;
inline constexpr int EventLogMaxLine = 64 * 1024;

enum class TEventLogEncoding {
    System,   // 8-bit text in the system's encoding (a new file)
    Latin1,   // 8-bit text that is not valid in the system's encoding
    Utf8Bom,  // UTF-8 with its byte-order mark
    Utf16LE,  // with byte-order mark
    Utf16BE,  // with byte-order mark
};

class TEventLog
{
public:
    TEventLogEncoding Encoding = TEventLogEncoding::System;

    // The two lines of a new log.
    static QStringList HeaderLines(const QDate &date);

    // Empties the log, then loads readPath when it exists; otherwise starts
    // the log with the header lines and saves it to writePath at once.
    // Returns false when something failed (the log is then empty, or holds
    // the new header lines that could not be saved); LoadError says what.
    // Time and memory go with the file's size: the file's bytes are kept as
    // they are and only checked (encoding, line lengths).
    bool Load(const QString &readPath, const QString &writePath, const QDate &today = QDate::currentDate());
    // Writes the log back: the bytes as loaded, so what could not be decoded
    // and how the lines ended stay as they were. The file is replaced whole or
    // not at all. Nothing is written when the last load found a file it could
    // not read or use (that file keeps its content).
    bool Save(const QString &path, QString *errorText = nullptr) const;

    bool LoadFailed() const { return m_loadFailed; }
    QString LoadError() const { return m_loadError; }

    // The lines of the log, decoded in its encoding (what cannot be decoded
    // shows as replacement characters).
    QStringList Lines() const;

    // Decoding and encoding of the file's bytes (exposed for tests).
    static QStringList Decode(const QByteArray &bytes, TEventLogEncoding &encoding);
    static QByteArray Encode(const QStringList &lines, TEventLogEncoding encoding);

private:
    QByteArray m_bytes;
    bool m_loadFailed = false;
    QString m_loadError;
};

// Where the log is read from (the user's copy, else the program folder's) and written to.
QString EventLog_ReadPath();
QString EventLog_WritePath();
