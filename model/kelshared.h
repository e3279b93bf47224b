// Small self-contained routines shared by the whole program: frame buffers,
// CRC-16 and LRC, text splitting, number parsing and formatting that honours
// the program's own copy of the locale separators, durations, the cancellable
// wait, Windows-1252 text files and debug output.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <memory>

// A raw byte sequence (one frame). Positions are 1-based.
using TKelBuffer = QByteArray;
using TKelStringArray = QStringList;
using Currency = std::int64_t; // drive value: real value x 10000
using TDateTime = double;      // days; the fraction is the time of day
using TKelCharSet = std::bitset<256>;

enum TKelTimeUnits { ktuUsec, ktuMsec, ktuSec, ktuMin, ktuHour };

struct TKelPrefixSuffix
{
    QByteArray BufferText;
    QString Text;
    bool IsPrefix;
};

// The hexadecimal notations, tried in this order: "h" suffix, "0x" and "$" prefixes.
extern const TKelPrefixSuffix KelShared_HexNotations[3];

// ---- Frame buffers --------------------------------------------------------
void KelShared_AppendByte(TKelBuffer &buffer, std::uint8_t value);
void KelShared_AppendBytes(TKelBuffer &buffer, const QByteArray &bytes);
void KelShared_AppendWord(TKelBuffer &buffer, std::uint16_t value, bool swap);
void KelShared_AppendHexByte(TKelBuffer &buffer, std::uint8_t value);
bool KelShared_ReadByte(const TKelBuffer &buffer, int &position, std::uint8_t &value);
bool KelShared_ReadWord(const TKelBuffer &buffer, int &position, std::uint16_t &value);
bool KelShared_ReadHexByte(const TKelBuffer &buffer, int &position, std::uint8_t &value);
bool KelShared_ExpectByte(const TKelBuffer &buffer, int &position, std::uint8_t expected);
bool KelShared_ExpectWord(const TKelBuffer &buffer, int &position, std::uint16_t expected);
bool KelShared_MatchByte(const TKelBuffer &a, const TKelBuffer &b, int &positionA, int &positionB);
bool KelShared_MatchWord(const TKelBuffer &a, const TKelBuffer &b, int &positionA, int &positionB);
std::uint16_t KelShared_MakeWord(std::uint8_t high, std::uint8_t low);
std::uint16_t KelShared_SwapBytes(std::uint16_t value);
std::uint32_t KelShared_ByteMask(std::uint32_t value, std::uint32_t bits, int byteCount);
// Applies the first/last range convention; returns false for an empty range.
bool KelShared_NormalizeRange(int length, int &first, int &last);
std::uint16_t KelShared_Crc16(const TKelBuffer &buffer, int first, int last);
std::uint8_t KelShared_Lrc(const TKelBuffer &buffer, int first, int last);
bool KelShared_CharInSet(QChar c, const TKelCharSet &set);

// ---- Text -----------------------------------------------------------------
// Trimming as the run-time library does it: every character up to and
// including the blank counts (control characters too), nothing above it.
QString KelShared_Trim(const QString &text);
QString KelShared_TrimLeft(const QString &text);
QString KelShared_TrimRight(const QString &text);
void KelShared_AppendWithSeparator(QString &text, const QString &piece, const QString &separator);
void KelShared_CutHead(QString &text, int count, QString &head);
bool KelShared_SplitFirst(const QString &separator, QString &text, QString &head, bool trim);
bool KelShared_SplitText(const QString &separator, const QString &text, TKelStringArray &elements, int flags);
QString KelShared_RemoveChars(const QString &text, const TKelCharSet &set);
bool KelShared_RemovePrefix(QString &text, const QString &affix);
bool KelShared_RemoveSuffix(QString &text, const QString &affix);
std::unique_ptr<char[]> KelShared_StrToPAnsiChar(const QString &text);

// ---- Numbers --------------------------------------------------------------
// The program's own copy of the locale separators (set by VarDrive_InitFormatSettings;
// tests may set them directly).
struct KelNumberFormat
{
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
};
KelNumberFormat &KelShared_NumberFormat();

// The run-time library's integer reading: leading blanks skipped, optional sign,
// decimal or hexadecimal with a "$", "x" or "0x" prefix, nothing may follow.
// False (value untouched) when the text does not convert or overflows.
bool KelShared_TryTextToInt64(const QString &text, std::int64_t &value);
// The same for a 32-bit integer (hexadecimal up to 8 digits, $FFFFFFFF is -1).
bool KelShared_TryTextToInt32(const QString &text, std::int32_t &value);
std::int64_t KelShared_TextToInt(const QString &text, std::int64_t defaultValue, bool plain);
std::int64_t KelShared_TextToIntClamped(const QString &text, std::int64_t defaultValue, std::int64_t minimum,
                                        bool plain, std::int64_t maximum);
long double KelShared_TextToFloat(const QString &text, bool plain, long double defaultValue);
Currency KelShared_TextToCurrency(const QString &text, bool plain, Currency defaultValue);
// The same, false (value untouched) when the text is no number or the number
// lies beyond every drive value.
bool KelShared_TryTextToCurrency(const QString &text, bool plain, Currency &value);
std::uint32_t KelShared_TextToCardinal(const QString &text, std::uint32_t defaultValue, bool plain);
std::int64_t KelShared_HexTextToInt64(const QString &text, bool notation, std::int64_t defaultValue);
QString KelShared_NormalizeDecimalText(const QString &text);
QString KelShared_RemoveThousandSeparators(const QString &text);
// The locale's decimal mark in force (see KelShared_NumberFormat).
QChar KelShared_DecimalMark();
// Whether a key typed into a number box is part of a number as typed: a
// decimal digit of any script, "." or ",", or the locale's decimal mark or
// grouping. The keys are kept as typed; the whole text is read when the box
// is left (KelShared_ResolveTypedSeparators), the same as a pasted one.
bool KelShared_IsNumberKey(QChar key);
// The text with every decimal digit of another script (Arabic-Indic, Persian, ...)
// as the digit 0 to 9.
QString KelShared_LatinDigits(const QString &text);
// A number as a user typed or pasted it, made ready for the locale number
// readers (the locale's decimal mark, no grouping, digits 0 to 9). The
// locale's own reading holds where it has one: its grouping in threes is
// dropped ("1.234,5", and "3.600" is 3600 under a decimal comma grouped by
// "."). Else the text is read by the convention of the decimal point or the
// decimal comma that the locale's mark is not ("0.5", "2,5", "1,234.5" under
// a decimal comma); where the locale's mark is neither (U+066B), by both,
// and text they read as two different numbers ("3.600") is refused. False
// when no reading fits, or only another number would: the text is refused.
bool KelShared_ResolveTypedSeparators(const QString &text, QString &out);
// KelShared_TryTextToCurrency of a typed text so resolved.
bool KelShared_TryTypedTextToCurrency(const QString &text, Currency &value);
// A number typed or pasted into an entry whose empty text has a value of its
// own: that value for an empty (or blank) text, else KelShared_TryTypedTextToCurrency.
// False when the text reads as no number, or only as another number: the
// entry then refuses it with KelShared_RefusedNumberText and keeps its value.
bool KelShared_ReadTypedNumber(const QString &text, Currency emptyValue, Currency &value);
// The warning for a typed or pasted text that is refused: "X" is not a valid
// number (the decimal mark is ","); the previous value is kept. The decimal
// mark is named when the text holds a "." or "," or grouping that is not it.
QString KelShared_RefusedNumberText(const QString &text);
QString KelShared_FormatCurrency(int width, int decimals, bool plain, Currency value);
QString KelShared_FormatExtended(int width, int decimals, bool plain, long double value);
QString KelShared_FormatFloat(int width, int decimals, bool plain, double value);
QString KelShared_FormatInteger(std::int64_t value, int width, bool plain);
// Result: true when the text converted (before limiting to the range).
bool KelShared_NormalizeIntegerText(const QString &text, std::int64_t minimum, std::int64_t maximum, QString &out,
                                    int flags, std::int64_t defaultValue);
void KelShared_DivCount(std::int64_t &value, std::int64_t &count, std::int64_t unit, bool reset);
void KelShared_SplitDecimalDigits(std::uint16_t value, std::uint16_t &low, std::uint16_t &middle,
                                  std::uint16_t &high);
// Nearest stored unit of a real value, ties to even.
Currency KelShared_FloatToCurrency(long double value);

// ---- Time -----------------------------------------------------------------
TDateTime KelShared_MillisecondsToDateTime(std::uint32_t milliseconds);
TDateTime KelShared_MicrosecondsToDateTime(std::int64_t microseconds);
void KelShared_FormatDuration(int flags, QString &text, TDateTime time);
// Waits while the event loop keeps running (pending messages run every
// KelShared_MessageIntervalMs and at the end); ends early when *abort is set.
void KelShared_WaitMs(std::uint16_t milliseconds, const volatile bool *abort = nullptr);
// Lets the pending messages run when no wait has done so for
// KelShared_MessageIntervalMs: for loops of many short steps with no wait
// between them, which keep the windows responsive without paying for a pass
// of the event loop on every step.
void KelShared_RunMessagesWhenDue();
constexpr int KelShared_MessageIntervalMs = 10;

// ---- Files and debugging ---------------------------------------------------
// A text file of the program: Windows-1252, lines ending in CR LF.
// Reading goes line by line (CR LF, LF or a lone CR end a line). Writing goes
// into a temporary file that replaces the target only when Close succeeds, so
// a failed or abandoned write leaves the previous file as it was.
class TKelTextFile
{
public:
    TKelTextFile();
    ~TKelTextFile(); // an unclosed write is abandoned, never committed
    TKelTextFile(const TKelTextFile &) = delete;
    TKelTextFile &operator=(const TKelTextFile &) = delete;

    // maxLineLength: the longest line the file's format holds, in bytes; a
    // longer line is not read (see LineTooLong). 0 for no bound.
    bool OpenRead(const QString &fileName, qsizetype maxLineLength = 0);
    bool OpenWrite(const QString &fileName);
    bool IsOpen() const;
    bool IsReading() const;
    bool IsWriting() const;
    QString FileName() const;

    // Reading: false at the end of the file, on a read error, or at a line
    // longer than the bound given to OpenRead (LineTooLong tells; the line is
    // then skipped and the next read goes on after it).
    bool Eof();
    bool ReadLine(QString &line);
    bool LineTooLong() const;
    // Whether the last line read ended with a line end (a file cut short
    // ends in the middle of its last line); true before the first line.
    bool LastLineEnded() const;

    // Writing: false when the file is not open for writing or a write failed;
    // a failure is kept and makes Close fail too.
    bool Write(const QString &text);
    bool WriteLine(const QString &text = QString());
    bool HasError() const;
    // Why the last write failed, in the system's words ("No space left on
    // device"); kept after Close.
    QString WriteErrorString() const;

    // Ends the read, or commits the write. False when the write could not be
    // completed (the previous file is then kept).
    bool Close();
    // Abandons a write without touching the target; ends a read.
    void Discard();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
bool KelShared_OpenTextRead(const QString &fileName, TKelTextFile &file, qsizetype maxLineLength = 0);
bool KelShared_OpenTextWrite(const QString &fileName, TKelTextFile &file);
bool KelShared_ReadTextLine(TKelTextFile &file, QString &line, const QString &prefix, int flags);
bool KelShared_CloseTextFile(TKelTextFile &file);
bool KelShared_CopyFile(const QString &source, const QString &target, bool failIfExists);
void KelShared_DebugText(const QString &text);
void KelShared_DebugHexDump(const QByteArray &bytes, int count, const QString &title);
template<typename... Args>
void KelShared_DebugFormat(const char *format, Args... args)
{
    KelShared_DebugText(QString::asprintf(format, args...));
}

// Windows-1252 conversion (through iconv). A character Windows-1252 has no
// place for becomes "?".
QByteArray KelShared_ToWindows1252(const QString &text);
QString KelShared_FromWindows1252(const QByteArray &bytes);
// A date (and time) for the date line of the program's own files: the
// locale's short format, written with the digits 0 to 9 and without marks
// of writing direction; the form yyyy-MM-dd (hh:mm) where the locale's
// format holds a character Windows-1252 has no place for.
QString KelShared_FileDateText(const QDate &date);
QString KelShared_FileDateTimeText(const QDateTime &when);
// The characters of the text that Windows-1252 has no place for, each once,
// in the order they first appear.
QStringList KelShared_CharsOutsideWindows1252(const QString &text);
