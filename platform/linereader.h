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
// - TextFile_RefusalMessage refuses, before anything is read, a path that is
//   not a regular file (a folder, a device, a named pipe) and a file far
//   larger than its format can validly be.
// - TextFile_OpenRead opens the file without ever waiting on a pipe and
//   takes nothing but a regular file.
// - TextFile_ReadBounded takes a small file whole, never more than its bound
//   even when the file grows while it is read.
//
// Every reader of an outside file states its bounds beside its format.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QFile;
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

// A message (naming the file and what it is, or its size and the bound, and
// that it was not read and is left as it is) when the path is there but is not
// a regular file (a folder, a device, a named pipe; a symbolic link counts as
// what it points to), or is a file larger than limit bytes; nothing otherwise.
// what names the kind of file, as in "a project file".
std::optional<QString> TextFile_RefusalMessage(const QString &fileName, qint64 limit, const QString &what);
// Whether the path is there and would be refused as above. A writer never
// replaces what its reader refused.
bool TextFile_IsRefused(const QString &fileName, qint64 limit);
// Opens an outside file for reading, never waiting: a path that is not a
// regular file is not opened at all, and the type is checked again on the
// opened file (opened non-blocking, so a named pipe put in its place meanwhile
// neither blocks nor is read); a name holding a NUL is refused, not cut. False when it could not be opened or is not a
// regular file; why (when given) then says why, as in "it is a named pipe,
// not a file" or the system's words.
bool TextFile_OpenRead(QFile &file, const QString &fileName, QString *why = nullptr);
// The whole of a small outside file, refused as TextFile_RefusalMessage
// refuses it, and also when more than limit bytes can be read from it (it grew
// after the look at its size): at most limit + 1 bytes are ever read. On a
// refusal or a failure the message says what was refused or why it could not
// be read, and that it is left as it is.
std::optional<QByteArray> TextFile_ReadBounded(const QString &fileName, qint64 limit, const QString &what,
                                               QString *message);
// "3.0 MB", "12.5 KB", "100 bytes".
QString TextFile_SizeText(qint64 bytes);
