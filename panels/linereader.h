// Reading the panels' outside text files (monitor set-up and trend files)
// line by line with bounds: in time linear in the file's size, a line longer
// than any line of its format refused as soon as it is seen, and a file far
// larger than any file of its kind refused before it is read.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

class TLineReader
{
public:
    enum TResult {
        lrLine,    // a line was read
        lrEnd,     // the end of the file
        lrTooLong, // the next line is longer than the limit (nothing more is read)
        lrError,   // the file could not be read
    };

    // maximumLine: the most bytes a line of the format may hold.
    explicit TLineReader(qsizetype maximumLine);

    bool Open(const QString &fileName);
    // The size of the open file in bytes.
    qint64 Size() const;
    // The next line, without its ending (CR LF, LF or a lone CR), as bytes in
    // the file's code page.
    TResult Next(QByteArray &line);
    void Close();

private:
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_maximumLine;
    qsizetype m_pos = 0;  // start of the next line in the buffer
    qsizetype m_scan = 0; // where the search for its ending goes on
    bool m_eof = false;
    bool m_stopped = false;
};

// The text of a line's bytes (Windows code page).
QString LineReader_Text(const QByteArray &bytes);

// The message for a file larger than any file of its kind (`kind` names the
// kind, e.g. "a monitor set-up file"); empty when the size is within the limit.
QString LineReader_TooLargeText(const QString &fileName, qint64 size, qint64 limit, const QString &kind);

// Keeps the window responsive during long reads without paying for a message
// pump at every line.
class TReadPump
{
public:
    TReadPump();
    void Maybe();

private:
    QElapsedTimer m_timer;
};
