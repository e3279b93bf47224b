// Reading the text files that come from outside the program (projects,
// backups, drive definitions, settings, the recent-documents list, the
// serial-port map, monitor set-ups, trend recordings, the event log) with
// bounds, so that a damaged or hostile file costs time in proportion to its
// size and never more memory than its format needs:
//
// - TLineReader hands out one line at a time from large blocks of the file.
//   A line longer than the reader's bound is not kept: it is reported as too
//   long and the rest of it is skipped, so the next call goes on with the
//   line after it.
// - TextFile_OversizeMessage refuses, before anything is read, a file far
//   larger than its format can validly be.
//
// Every reader of an outside file states its bounds beside its format.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

class TLineReader
{
public:
    enum class TEnds {
        Any, // CR LF, LF or a lone CR end a line
        Lf,  // LF ends a line; a CR just before it is not part of the line
    };
    enum class TResult {
        Line,    // a line (without its line end)
        TooLong, // a line beyond the bound: not kept, skipped to its end
        End,     // no more lines
        Failed,  // the device could not be read
    };

    // maxLength: the longest line taken, in bytes without the line end; 0 for
    // no bound. The device must be open for reading.
    TLineReader(QIODevice &device, qsizetype maxLength, TEnds ends = TEnds::Any);

    TResult Next(QByteArray &line);
    // Reads to the end: onLine for each line, onTooLong (when given) for each
    // line beyond the bound. False when the device could not be read (the
    // lines before the failure were handed out).
    bool ForEach(const std::function<void(const QByteArray &line)> &onLine,
                 const std::function<void()> &onTooLong = {});
    // Whether nothing is left to read.
    bool AtEnd();
    // Whether the last line handed out (or skipped) ended with a line end; a
    // file cut short ends in the middle of its last line. True before the first.
    bool LastLineEnded() const { return m_lineEnded; }
    qsizetype MaxLength() const { return m_max; }

private:
    bool fill();

    QIODevice &m_device;
    qsizetype m_max;
    TEnds m_ends;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_lineEnded = true;
};

// A message (naming the file, its size and the bound, and that it was not read
// and is left as it is) when the file exists and is larger than limit bytes;
// nothing otherwise. what names the kind of file, as in "a project file".
std::optional<QString> TextFile_OversizeMessage(const QString &fileName, qint64 limit, const QString &what);
// Whether the file exists and is larger than limit bytes.
bool TextFile_IsOversize(const QString &fileName, qint64 limit);
// "3.0 MB", "12.5 KB", "100 bytes".
QString TextFile_SizeText(qint64 bytes);
