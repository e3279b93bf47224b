// The event log "QD70LOG.TXT": a plain text file of lines that the status
// window loads when it is shown (creating it with its two header lines when
// it is missing) and writes back when it closes, in the encoding it was read
// in. The program folder is read-only, so the file is written to the
// per-user data folder; a copy beside the program is read when the user has
// none yet.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

inline const QString EventLogFileName = QStringLiteral("QD70LOG.TXT");

enum class TEventLogEncoding {
    System,   // 8-bit text in the system's encoding (a new file)
    Latin1,   // 8-bit text that is not valid in the system's encoding: kept byte for byte
    Utf8Bom,  // UTF-8 with its byte-order mark
    Utf16LE,  // with byte-order mark
    Utf16BE,  // with byte-order mark
};

class TEventLog
{
public:
    QStringList Lines;
    TEventLogEncoding Encoding = TEventLogEncoding::System;

    // The two lines of a new log.
    static QStringList HeaderLines(const QDate &date);

    // Empties the log, then loads readPath when it exists; otherwise starts
    // the log with the header lines and saves it to writePath at once.
    // Returns false when something failed (the log is then empty, or holds
    // the new header lines that could not be saved).
    bool Load(const QString &readPath, const QString &writePath, const QDate &today = QDate::currentDate());
    // Writes the lines, each ended by CR LF, in the loaded encoding; the file
    // is replaced whole or not at all. Nothing is written when the last load
    // found a file it could not read (that file keeps its content).
    bool Save(const QString &path, QString *errorText = nullptr) const;

    bool LoadFailed() const { return m_loadFailed; }

    // Decoding and encoding of the file's bytes (exposed for tests).
    static QStringList Decode(const QByteArray &bytes, TEventLogEncoding &encoding);
    static QByteArray Encode(const QStringList &lines, TEventLogEncoding encoding);

private:
    bool m_loadFailed = false;
};

// Where the log is read from (the user's copy, else the program folder's) and written to.
QString EventLog_ReadPath();
QString EventLog_WritePath();
