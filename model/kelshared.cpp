/*
 * Packs and unpacks frame bytes, converts numbers and durations to and from text, waits while the
 * windows stay alive, and reads and writes Windows-1252 text files. Buffer positions count from 1,
 * and the readers move a position on only after a successful read. Number text is read through
 * separators(), parseDecimal() and then the float or currency conversion, while formatting runs
 * through roundDigits() and assembleNumber(). The number format and the clock of the last message
 * run are shared by all callers; the iconv converters exist once per thread. A written text file
 * replaces its target only when Close() commits it, and destroying the object without Close()
 * drops what was written.
 */
#include "model/kelshared.h"

#include "platform/atomicfile.h"
#include "platform/linereader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iconv.h>
#include <limits>
#include <optional>
#include <utility>

// KelShared_HexTextToInt64 tries these in this order and goes on after a match, so "0x1Fh" loses
// first its "h" and then its "0x".
const TKelPrefixSuffix KelShared_HexNotations[3] = {
    {QByteArrayLiteral("h"), QStringLiteral("h"), false},
    {QByteArrayLiteral("0x"), QStringLiteral("0x"), true},
    {QByteArrayLiteral("$"), QStringLiteral("$"), true},
};

// ===========================================================================
// Frame buffers
// ===========================================================================

void KelShared_AppendByte(TKelBuffer &buffer, std::uint8_t value)
{
    buffer.append(static_cast<char>(value));
}

void KelShared_AppendBytes(TKelBuffer &buffer, const QByteArray &bytes)
{
    buffer.append(bytes);
}

// The high byte goes first: 0x1234 is appended as 12 34, and with swap as 34 12.
void KelShared_AppendWord(TKelBuffer &buffer, std::uint16_t value, bool swap)
{
    if (swap)
        value = KelShared_SwapBytes(value);
    KelShared_AppendByte(buffer, static_cast<std::uint8_t>(value >> 8));
    KelShared_AppendByte(buffer, static_cast<std::uint8_t>(value & 0xFF));
}

// Two upper-case digits for any value, zero-padded: 0x0A becomes the characters "0A".
// KelShared_ReadHexByte is the counterpart.
void KelShared_AppendHexByte(TKelBuffer &buffer, std::uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    buffer.append(digits[value >> 4]);
    buffer.append(digits[value & 0x0F]);
}

// The position counts from 1. Outside the buffer the value becomes 0 and the position stays, so
// the caller can try another reading at the same place.
bool KelShared_ReadByte(const TKelBuffer &buffer, int &position, std::uint8_t &value)
{
    if (position < 1 || position > buffer.size()) {
        value = 0;
        return false;
    }
    value = static_cast<std::uint8_t>(buffer.at(position - 1));
    ++position;
    return true;
}

bool KelShared_ReadWord(const TKelBuffer &buffer, int &position, std::uint16_t &value)
{
    // Both bytes must be there: in a buffer of 4 bytes a word can start at position 3 but not at
    // 4. Half a word is not consumed.
    if (position < 1 || position + 1 > buffer.size()) {
        value = 0;
        return false;
    }
    value = KelShared_MakeWord(static_cast<std::uint8_t>(buffer.at(position - 1)),
                               static_cast<std::uint8_t>(buffer.at(position)));
    position += 2;
    return true;
}

namespace {
int hexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // -1 marks a character that is no hexadecimal digit; callers test for a negative result before
    // they calculate with it.
    return -1;
}
} // namespace

// Reads two characters as one byte: "3F" gives 3 x 16 + 15 = 63. Unlike the byte and word readers
// it clears the value first, so a bad digit also leaves 0.
bool KelShared_ReadHexByte(const TKelBuffer &buffer, int &position, std::uint8_t &value)
{
    value = 0;
    if (position < 1 || position + 1 > buffer.size())
        return false;
    // Through unsigned char, so that bytes from 0x80 up do not arrive as negative numbers.
    const int high = hexDigitValue(static_cast<unsigned char>(buffer.at(position - 1)));
    const int low = hexDigitValue(static_cast<unsigned char>(buffer.at(position)));
    if (high < 0 || low < 0)
        return false; // not hexadecimal: nothing consumed
    value = static_cast<std::uint8_t>(high * 16 + low);
    position += 2;
    return true;
}

namespace {
// Reads a value and compares it; a mismatch or a missing value restores the position.
template<typename T, bool (*Read)(const TKelBuffer &, int &, T &)>
bool expectValue(const TKelBuffer &buffer, int &position, T expected)
{
    // Needed for the mismatch case: there the read itself succeeded and has already moved the
    // position.
    const int saved = position;
    T value;
    if (Read(buffer, position, value) && value == expected)
        return true;
    position = saved;
    return false;
}

// Reads a value from a and expects the same next in b; on failure position a is restored.
template<typename T, bool (*Read)(const TKelBuffer &, int &, T &)>
bool matchValue(const TKelBuffer &a, const TKelBuffer &b, int &positionA, int &positionB)
{
    const int saved = positionA;
    T value;
    // expectValue puts position b back by itself, so only position a is left to restore here.
    // Either both positions advance or neither does.
    if (Read(a, positionA, value) && expectValue<T, Read>(b, positionB, value))
        return true;
    positionA = saved;
    return false;
}
} // namespace

bool KelShared_ExpectByte(const TKelBuffer &buffer, int &position, std::uint8_t expected)
{
    return expectValue<std::uint8_t, KelShared_ReadByte>(buffer, position, expected);
}

bool KelShared_ExpectWord(const TKelBuffer &buffer, int &position, std::uint16_t expected)
{
    return expectValue<std::uint16_t, KelShared_ReadWord>(buffer, position, expected);
}

bool KelShared_MatchByte(const TKelBuffer &a, const TKelBuffer &b, int &positionA, int &positionB)
{
    return matchValue<std::uint8_t, KelShared_ReadByte>(a, b, positionA, positionB);
}

bool KelShared_MatchWord(const TKelBuffer &a, const TKelBuffer &b, int &positionA, int &positionB)
{
    return matchValue<std::uint16_t, KelShared_ReadWord>(a, b, positionA, positionB);
}

std::uint16_t KelShared_MakeWord(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint16_t>(high * 256 + low);
}

std::uint16_t KelShared_SwapBytes(std::uint16_t value)
{
    // The shift is done in int, and the cast drops what lies above 16 bits: 0x1234 becomes
    // 0x123412 and then 0x3412.
    return static_cast<std::uint16_t>((value << 8) | (value >> 8));
}

// Keeps the lowest byteCount bytes of the value and clears the positions set in bits. 0x12345678
// with bits 0x0F and 2 bytes gives 0x5678 and then 0x5670.
std::uint32_t KelShared_ByteMask(std::uint32_t value, std::uint32_t bits, int byteCount)
{
    const int n = std::clamp(byteCount, 0, 4);
    // Calculated in 64 bits because 4 bytes need a shift by 32, which a 32-bit type does not
    // allow.
    const std::uint64_t mask = (std::uint64_t{1} << (8 * n)) - 1;
    return static_cast<std::uint32_t>(value & mask & ~bits);
}

// Turns a caller's range into one that counts from 1 and includes both ends. A last of 0 means the
// end, and a negative one leaves out that many elements there; a first of 0 or below skips that
// many at the start. For length 10, first -2 and last -3 become 3 and 7. False means that nothing
// is left.
bool KelShared_NormalizeRange(int length, int &first, int &last)
{
    const int L = std::max(length, 0);
    if (last == 0)
        last = L;
    else if (last < 0)
        last = std::max(L + last, 0);
    // The end must be settled before the start, because first is limited to it below. A start
    // behind the end is pulled back: 9 to 4 becomes 4 to 4, one element.
    last = std::min(last, L);

    if (first <= 0) // 1 - first, limited to L before it can overflow
        first = static_cast<int>(std::min<long long>(1LL - first, L));
    first = std::min(first, last);
    first = std::min(first, L);
    // Raised to 1 last of all. An empty range therefore ends up as first 1 and last 0, which the
    // comparison below reports as false.
    first = std::max(first, 1);
    return last >= first;
}

namespace {

// The CRC of each byte value: the eight shift steps of one byte at once.
constexpr std::array<std::uint16_t, 256> crc16Table()
{
    // Bits leave at the low end, and a 1 that drops out mixes in 0xA001. Value 1 becomes 0xA001
    // after the first step and 0xC0C1 after all eight.
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        std::uint16_t crc = static_cast<std::uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        table[value] = crc;
    }
    return table;
}

// Calculated at compile time, so it is ready before any code runs and needs no start-up call.
constexpr std::array<std::uint16_t, 256> Crc16Table = crc16Table();

} // namespace

// Range as in KelShared_NormalizeRange; 0 and 0 cover the whole buffer. An empty range returns the
// start value 0xFFFF, so callers cannot tell it from the result by an error.
std::uint16_t KelShared_Crc16(const TKelBuffer &buffer, int first, int last)
{
    std::uint16_t crc = 0xFFFF;
    if (!KelShared_NormalizeRange(buffer.size(), first, last))
        return crc;
    const char *bytes = buffer.constData();
    // The low byte of the running CRC, mixed with the data byte, picks the table entry, and the
    // high byte moves down. A single byte 0x00 gives 0x00FF ^ 0x4040 = 0x40BF. The range counts
    // from 1, hence i - 1.
    for (int i = first; i <= last; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ Crc16Table[(crc ^ static_cast<std::uint8_t>(bytes[i - 1])) & 0xFF]);
    return crc;
}

// Sums the bytes modulo 256 and negates the sum, so that data and check byte together add up to 0.
// The bytes 01 and 03 give 0xFC. An empty range gives 0.
std::uint8_t KelShared_Lrc(const TKelBuffer &buffer, int first, int last)
{
    if (!KelShared_NormalizeRange(buffer.size(), first, last))
        return 0;
    std::uint8_t sum = 0;
    for (int i = first; i <= last; ++i)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(buffer.at(i - 1)));
    return static_cast<std::uint8_t>(-sum);
}

bool KelShared_CharInSet(QChar c, const TKelCharSet &set)
{
    // The limit is tested first so that a character above 255 is not looked up; it counts as
    // outside the set.
    return c.unicode() <= 255 && set.test(c.unicode());
}

// ===========================================================================
// Text
// ===========================================================================

namespace {
bool isBlank(QChar c)
{
    // Covers the space and the control characters below it, tab and line ends included. A no-break
    // space (U+00A0) is not blank here, which is where the trims below differ from
    // QString::trimmed.
    return c.unicode() <= 0x20;
}
} // namespace

QString KelShared_TrimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return text.mid(i);
}

QString KelShared_TrimRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && isBlank(text.at(n - 1)))
        --n;
    return text.left(n);
}

// Text made of blanks alone becomes empty.
QString KelShared_Trim(const QString &text)
{
    return KelShared_TrimLeft(KelShared_TrimRight(text));
}

// The separator depends on the text so far and not on the piece: an empty piece added to "a" still
// brings its separator.
void KelShared_AppendWithSeparator(QString &text, const QString &piece, const QString &separator)
{
    if (!text.isEmpty())
        text += separator;
    text += piece;
}

// Moves the first characters of the text into head. A count above the length takes the whole text
// and leaves it empty; a count of 0 or less clears head and leaves the text alone.
void KelShared_CutHead(QString &text, int count, QString &head)
{
    if (text.isEmpty() || count <= 0) {
        head.clear();
        return;
    }
    head = text.left(count);
    text = text.mid(count);
}

// Cuts the text at the first separator: head gets what stands before it, text what follows. When
// no separator is found, both keep their values, which KelShared_SplitText needs to pick up the
// last element.
bool KelShared_SplitFirst(const QString &separator, QString &text, QString &head, bool trim)
{
    // An empty separator would be found at position 0 without shortening the text, and the loop in
    // KelShared_SplitText would not end.
    if (separator.isEmpty())
        return false;
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return false;
    head = text.left(at);
    if (trim)
        head = KelShared_Trim(head);
    // The rest loses its outer blanks even without trim, except where the separator itself stands
    // at that end. With a tab as separator, "a", tab, tab, "b" leaves tab, "b", so the empty
    // element between the tabs survives.
    QString rest = text.mid(at + separator.size());
    if (!rest.startsWith(separator))
        rest = KelShared_TrimLeft(rest);
    if (!rest.endsWith(separator))
        rest = KelShared_TrimRight(rest);
    text = rest;
    return true;
}

// Flag 1 also takes the text after the last separator, 2 leaves out empty elements, 4 trims them.
// "a;;b" split at ";" gives "a" and "" with flags 0, and "a" and "b" with flags 3.
bool KelShared_SplitText(const QString &separator, const QString &text, TKelStringArray &elements, int flags)
{
    const bool keepRest = flags & 1;
    const bool skipEmpty = flags & 2;
    const bool trim = flags & 4;
    TKelStringArray result;
    QString rest = text;
    QString head;
    // Ends because each successful cut removes at least the separator from rest.
    while (KelShared_SplitFirst(separator, rest, head, trim)) {
        if (!(skipEmpty && head.isEmpty()))
            result.append(head);
    }
    if (keepRest) {
        if (trim)
            rest = KelShared_Trim(rest);
        if (!(skipEmpty && rest.isEmpty()))
            result.append(rest);
    }
    // The caller's elements are replaced only when there is something to hand over; otherwise they
    // keep their old content.
    if (result.isEmpty())
        return false;
    elements = result;
    return true;
}

QString KelShared_RemoveChars(const QString &text, const TKelCharSet &set)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!KelShared_CharInSet(c, set))
            result.append(c);
    return result;
}

// An empty affix counts as present and changes nothing. The comparison is case-sensitive, and a
// text without the affix stays as it is.
bool KelShared_RemovePrefix(QString &text, const QString &affix)
{
    if (affix.isEmpty())
        return true;
    if (!text.startsWith(affix))
        return false;
    text.remove(0, affix.size());
    return true;
}

bool KelShared_RemoveSuffix(QString &text, const QString &affix)
{
    if (affix.isEmpty())
        return true;
    if (!text.endsWith(affix))
        return false;
    text.chop(affix.size());
    return true;
}

// The caller owns the array. It holds one Windows-1252 byte per character, with "?" for those the
// code page lacks, and a closing zero.
std::unique_ptr<char[]> KelShared_StrToPAnsiChar(const QString &text)
{
    const QByteArray bytes = KelShared_ToWindows1252(text);
    auto result = std::make_unique<char[]>(static_cast<std::size_t>(bytes.size()) + 1);
    std::memcpy(result.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    result[static_cast<std::size_t>(bytes.size())] = '\0';
    return result;
}

// ===========================================================================
// Numbers
// ===========================================================================

KelNumberFormat &KelShared_NumberFormat()
{
    // One format for the whole program, handed out by reference: a change made by one caller
    // applies to every later conversion that is not plain.
    static KelNumberFormat format;
    return format;
}

namespace {

// The separators in force: equal separators fall back to "." and ",".
struct Separators
{
    QChar decimal;
    QChar thousand;
};

Separators separators(bool plain)
{
    // Plain means a decimal point and no grouping, whatever the locale. A null thousand separator
    // stands for no grouping throughout this code.
    if (plain)
        return {QLatin1Char('.'), QChar()};
    const KelNumberFormat &f = KelShared_NumberFormat();
    // With one mark for both purposes, removing the grouping would also remove the decimal mark.
    // Two unset separators are equal as well and end up here.
    if (f.DecimalSeparator == f.ThousandSeparator)
        return {QLatin1Char('.'), QLatin1Char(',')};
    return {f.DecimalSeparator.isNull() ? QLatin1Char('.') : f.DecimalSeparator, f.ThousandSeparator};
}

QString removeChar(const QString &text, QChar c)
{
    // A null character means there is no such separator, so there is nothing to remove.
    if (c.isNull())
        return text;
    QString result = text;
    result.remove(c);
    return result;
}

// A decimal number as digits and a power of ten: value = digits x 10^exponent.
struct DecimalText
{
    bool negative = false;
    QByteArray digits;
    long long exponent = 0;
    QByteArray ascii; // the number in C form, for the floating-point reader
};

// Reads [blanks] [sign] digits [decimal digits] [e [sign] digits] [blanks]
// with the given decimal point; at least one digit, nothing else.
bool parseDecimal(const QString &input, QChar decimal, DecimalText &out)
{
    // Collects the digits without their point and counts the decimals, which are taken off the
    // exponent at the end. "-12.50e3" gives the digits 1250 and the exponent 3 - 2 = 1, that is
    // -1250 x 10. The result is handed over only on success.
    const QString text = KelShared_Trim(input);
    qsizetype i = 0;
    const qsizetype n = text.size();
    DecimalText result;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        result.negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    // Stops at the first character that cannot belong to the number. A second decimal mark stops
    // it too and then fails the end test below.
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            result.digits.append(static_cast<char>(c.unicode()));
            anyDigit = true;
            if (point)
                ++fractionDigits;
        } else if (c == decimal && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Refuses a lone sign or a lone decimal mark.
    if (!anyDigit)
        return false;
    long long exponent = 0;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        bool expDigit = false;
        for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
            expDigit = true;
            // Further digits are skipped once the exponent has reached 100000. It stays below
            // 1000000, so a long row of digits cannot overflow it.
            if (exponent < 100000)
                exponent = exponent * 10 + (text.at(i).unicode() - '0');
        }
        if (!expDigit)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return false;
    result.exponent = exponent - fractionDigits;
    // The point has moved into the exponent, so the floating-point reader sees digits, "e" and a
    // number such as "-1250e1", whichever decimal mark the user has.
    result.ascii = (result.negative ? QByteArray("-") : QByteArray()) + result.digits + 'e'
                   + QByteArray::number(result.exponent);
    out = result;
    return true;
}

bool decimalToFloat(const DecimalText &d, long double &value)
{
    long double v = 0;
    const char *begin = d.ascii.constData();
    const char *end = begin + d.ascii.size();
    // from_chars ignores the C locale. The scientific form requires an exponent, which
    // parseDecimal always writes. A number too large or too small for the type is reported as an
    // error, and the value stays untouched.
    const auto [ptr, ec] = std::from_chars(begin, end, v, std::chars_format::scientific);
    if (ec != std::errc() || ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Nearest multiple of 10^-4, ties to even, exactly from the decimal digits.
bool decimalToCurrency(const DecimalText &d, Currency &value)
{
    // Currency counts ten-thousandths in 64 bits. "12.34565" has the digits 1234565 and the
    // exponent -5, so the shift is -1: one digit is cut, 123456 remains, and the exact half stays
    // at that even number. "12.34575" rounds up from the odd 123457 to 123458.
    const long long shift = d.exponent + 4; // value x 10000 = digits x 10^shift
    QByteArray digits = d.digits;
    // Leading zeros would otherwise count in the length test and in the position of the cut.
    while (digits.size() > 1 && digits.at(0) == '0')
        digits.remove(0, 1);
    __int128 whole = 0;
    // 2^63, one more than the largest positive value, because -2^63 is allowed. The test after
    // each digit also keeps the 128-bit number from overflowing; the final check refuses a
    // positive 2^63.
    const __int128 limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) + 1;
    auto push = [&](int digit) {
        whole = whole * 10 + digit;
        return whole <= limit;
    };
    if (shift >= 0) {
        // More than 20 digits cannot fit into 64 bits, so this avoids appending a long row of
        // zeros. Zero is exempt because it stays 0 with any exponent.
        if (digits != "0" && static_cast<long long>(digits.size()) + shift > 20)
            return false;
        for (char c : digits)
            if (!push(c - '0'))
                return false;
        for (long long k = 0; k < shift; ++k)
            if (!push(0))
                return false;
    } else {
        // Can be 0 or negative for very small numbers: 0.00006 has the single digit 6 and keeps 0
        // digits, so the 6 is the first one dropped and rounds up to 0.0001.
        const long long keep = static_cast<long long>(digits.size()) + shift; // digits before the cut
        for (long long k = 0; k < keep; ++k)
            if (!push(digits.at(k) - '0'))
                return false;
        // Rounding on the dropped digits: above half up, exactly half to even.
        const long long firstDropped = std::max(keep, 0LL);
        int leading = 0; // the first dropped digit (0 when the cut lies before the digits)
        bool restNonZero = false;
        // With a negative count the cut lies before a zero that is not in the digits, so the value
        // is below half and rounds to 0.
        if (keep >= 0) {
            leading = firstDropped < digits.size() ? digits.at(firstDropped) - '0' : 0;
            for (long long k = firstDropped + 1; k < digits.size(); ++k)
                restNonZero = restNonZero || digits.at(k) != '0';
        } else {
            leading = 0;
            for (char c : digits)
                restNonZero = restNonZero || c != '0';
        }
        const bool up = leading > 5 || (leading == 5 && (restNonZero || (whole & 1)));
        if (up)
            whole += 1;
    }
    // The sign comes after the rounding, so positive and negative numbers round alike.
    if (d.negative)
        whole = -whole;
    if (whole > std::numeric_limits<std::int64_t>::max() || whole < std::numeric_limits<std::int64_t>::min())
        return false;
    value = static_cast<Currency>(whole);
    return true;
}

// Text of a number in locale form: sign, grouped integer digits, decimals.
QString assembleNumber(bool negative, QByteArray intDigits, const QByteArray &fraction, int width, bool plain)
{
    const Separators sep = separators(plain);
    while (intDigits.size() > 1 && intDigits.at(0) == '0')
        intDigits.remove(0, 1);
    if (intDigits.isEmpty())
        intDigits = "0";
    // A number whose shown digits are all zero gets no minus sign: -0.004 with two decimals is
    // written "0.00".
    const bool zero = intDigits == "0" && fraction.count('0') == fraction.size();
    QString text;
    if (negative && !zero)
        text += QLatin1Char('-');
    const QString integerPart = QString::fromLatin1(intDigits);
    if (plain || sep.thousand.isNull()) {
        text += integerPart;
    } else {
        // A separator goes where the number of digits still to come is a multiple of three: for
        // 1234567 that is before the 2 and before the 5.
        for (qsizetype k = 0; k < integerPart.size(); ++k) {
            if (k > 0 && (integerPart.size() - k) % 3 == 0)
                text += sep.thousand;
            text += integerPart.at(k);
        }
    }
    if (!fraction.isEmpty()) {
        text += sep.decimal;
        text += QString::fromLatin1(fraction);
    }
    // The width is a minimum, filled with spaces on the left. Longer text is not cut.
    if (width > text.size())
        text = QString(width - text.size(), QLatin1Char(' ')) + text;
    return text;
}

// Rounds integer digits + fraction digits to `decimals` places, halves away from zero.
void roundDigits(QByteArray &intDigits, QByteArray &fraction, int decimals)
{
    // Too few digits are filled up with zeros, so the fraction leaves with exactly the requested
    // length.
    if (fraction.size() <= decimals) {
        fraction.append(QByteArray(decimals - fraction.size(), '0'));
        return;
    }
    const bool up = fraction.at(decimals) >= '5';
    fraction.truncate(decimals);
    if (!up)
        return;
    // Integer and fraction are joined so that a carry can run through both. 9.96 to one decimal:
    // "99" turns into "00", a 1 goes in front, and "100" is divided again into "10" and "0".
    QByteArray all = intDigits + fraction;
    int k = all.size() - 1;
    while (k >= 0 && all.at(k) == '9') {
        all[k] = '0';
        --k;
    }
    if (k < 0)
        all.prepend('1');
    else
        all[k] = static_cast<char>(all.at(k) + 1);
    // Divided from the right, because a carry may have made the number one digit longer.
    intDigits = all.left(all.size() - decimals);
    fraction = all.right(decimals);
}

QString assembleSpecial(int width, const QString &text)
{
    return width > text.size() ? QString(width - text.size(), QLatin1Char(' ')) + text : text;
}

QString formatReal(int width, int decimals, bool plain, long double value, int significantDigits)
{
    // Limits the length of the fraction that is padded or rounded further down.
    decimals = std::clamp(decimals, 0, 18);
    if (std::isnan(value))
        return assembleSpecial(width, QStringLiteral("NAN"));
    if (std::isinf(value))
        return assembleSpecial(width, value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    const bool negative = std::signbit(value);
    char buffer[64];
    // Rounds to the significant digits first and to the decimals later. That removes the binary
    // tail of a double: 0.145 is stored slightly below that value, is 0.145000000000000 with 15
    // digits and so gives 0.15 with two decimals.
    std::snprintf(buffer, sizeof buffer, "%.*Le", significantDigits - 1, std::fabs(value));
    // buffer: d.ddddde[+-]xx
    QByteArray mantissa;
    const char *p = buffer;
    // Takes digits only, so the decimal mark that the C library writes does not matter.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa.append(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    QByteArray intDigits;
    QByteArray fraction;
    if (exponent >= 0) {
        // The exponent says how many digits stand before the point: 1234.5 has exponent 3, so the
        // first four mantissa digits form the integer part. A mantissa that is too short is filled
        // with zeros.
        if (mantissa.size() <= exponent + 1) {
            intDigits = mantissa + QByteArray(exponent + 1 - mantissa.size(), '0');
        } else {
            intDigits = mantissa.left(exponent + 1);
            fraction = mantissa.mid(exponent + 1);
        }
    } else {
        intDigits = "0";
        // For 0.00123 the exponent is -3, so two zeros go in front of the mantissa.
        fraction = QByteArray(-exponent - 1, '0') + mantissa;
    }
    roundDigits(intDigits, fraction, decimals);
    return assembleNumber(negative, intDigits, fraction, width, plain);
}

} // namespace

namespace {
// The run-time library's integer reading for a signed integer of `bits` bits.
bool readRtlInteger(const QString &text, int bits, std::int64_t &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks are skipped at the front only. One behind the number is no digit and makes the
    // reading fail.
    while (i < n && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    } else if (i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    }
    // A sign or hexadecimal prefix without a digit after it is no number, and neither is empty
    // text.
    if (i >= n)
        return false;
    // Hexadecimal fills the bits as they are ($FFFFFFFF is -1 in 32 bits);
    // decimal must fit the signed range.
    const std::uint64_t hexLimit = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    // The negative side reaches one further: with 32 bits, 2147483647 is the largest positive
    // magnitude and 2147483648 the largest negative one.
    const std::uint64_t decLimit = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        const int digit = c < 128 ? hexDigitValue(c) : -1;
        if (digit < 0 || (!hex && digit > 9))
            return false;
        const std::uint64_t base = hex ? 16 : 10;
        const std::uint64_t limit = hex ? hexLimit : decLimit;
        // Tested before the multiplication, because an overflow could not be recognised
        // afterwards.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / base)
            return false;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }
    // Negated as an unsigned number, which is also defined for the smallest value, whose magnitude
    // has no positive signed counterpart.
    std::uint64_t bitsValue = negative ? 0 - magnitude : magnitude;
    if (bits < 64) {
        bitsValue &= hexLimit;
        if (bitsValue >> (bits - 1)) // sign-extend
            bitsValue |= ~hexLimit;
    }
    value = static_cast<std::int64_t>(bitsValue);
    return true;
}
} // namespace

bool KelShared_TryTextToInt64(const QString &text, std::int64_t &value)
{
    return readRtlInteger(text, 64, value);
}

// Text beyond 32 bits fails instead of being cut: "2147483648" is refused, while "$80000000" is
// read as the smallest negative number. On failure the value keeps its old content.
bool KelShared_TryTextToInt32(const QString &text, std::int32_t &value)
{
    std::int64_t wide = 0;
    if (!readRtlInteger(text, 32, wide))
        return false;
    value = static_cast<std::int32_t>(wide);
    return true;
}

// Unless plain, the thousand separators are removed first, wherever they stand. Text that is no
// integer or does not fit into 64 bits gives the default.
std::int64_t KelShared_TextToInt(const QString &text, std::int64_t defaultValue, bool plain)
{
    const QString source = plain ? text : KelShared_RemoveThousandSeparators(text);
    std::int64_t value = 0;
    return KelShared_TryTextToInt64(source, value) ? value : defaultValue;
}

// The default is limited as well, so it need not come back unchanged.
std::int64_t KelShared_TextToIntClamped(const QString &text, std::int64_t defaultValue, std::int64_t minimum,
                                        bool plain, std::int64_t maximum)
{
    const std::int64_t value = KelShared_TextToInt(text, defaultValue, plain);
    // A maximum below the minimum switches the limits off; std::clamp must not be called with such
    // a pair.
    if (maximum < minimum)
        return value;
    return std::clamp(value, minimum, maximum);
}

long double KelShared_TextToFloat(const QString &text, bool plain, long double defaultValue)
{
    const Separators sep = separators(plain);
    DecimalText d;
    long double value = 0;
    // The grouping goes out before parsing, because parseDecimal accepts no other mark than the
    // decimal one.
    if (!parseDecimal(removeChar(text, sep.thousand), sep.decimal, d) || !decimalToFloat(d, value))
        return defaultValue;
    return value;
}

// On failure the value keeps its old content, which KelShared_TextToCurrency and the readers of
// typed numbers build on.
bool KelShared_TryTextToCurrency(const QString &text, bool plain, Currency &value)
{
    const Separators sep = separators(plain);
    DecimalText d;
    return parseDecimal(removeChar(text, sep.thousand), sep.decimal, d) && decimalToCurrency(d, value);
}

Currency KelShared_TextToCurrency(const QString &text, bool plain, Currency defaultValue)
{
    Currency value = 0;
    return KelShared_TryTextToCurrency(text, plain, value) ? value : defaultValue;
}

std::uint32_t KelShared_TextToCardinal(const QString &text, std::uint32_t defaultValue, bool plain)
{
    // Decimals are cut off and not rounded: "3.9" gives 3, and "-0.5" gives 0.
    const long double value = std::trunc(KelShared_TextToFloat(text, plain, defaultValue));
    if (!(value >= 0) || value > std::numeric_limits<std::uint32_t>::max())
        return defaultValue;
    return static_cast<std::uint32_t>(value);
}

// Without notation the text is hexadecimal in any case: "10" gives 16. With it, a mark or a digit
// from A to F decides: "10" gives 10, "10h" gives 16 and "1F" gives 31. Signs are refused and give
// the default.
std::int64_t KelShared_HexTextToInt64(const QString &text, bool notation, std::int64_t defaultValue)
{
    QString rest = KelShared_Trim(text);
    if (rest.isEmpty())
        return defaultValue;
    bool isHex = true;
    if (notation) {
        isHex = false;
        for (const TKelPrefixSuffix &form : KelShared_HexNotations) {
            if (form.IsPrefix && rest.startsWith(form.Text, Qt::CaseInsensitive)) {
                rest.remove(0, form.Text.size());
                isHex = true;
            } else if (!form.IsPrefix && rest.endsWith(form.Text, Qt::CaseInsensitive)) {
                rest.chop(form.Text.size());
                isHex = true;
            }
        }
        // With notation, a mark on its own, such as "$", reads as 0. Without notation it gives the
        // default.
        if (rest.isEmpty())
            rest = QStringLiteral("0");
    } else if (rest.startsWith(QLatin1Char('$'))) {
        rest.remove(0, 1);
    }
    if (rest.isEmpty())
        return defaultValue;
    for (QChar c : rest) {
        const int digit = c.unicode() < 128 ? hexDigitValue(c.unicode()) : -1;
        if (digit < 0)
            return defaultValue;
        if (digit > 9)
            isHex = true;
    }
    std::int64_t value = 0;
    // The "$" makes the integer reader take the digits as hexadecimal, where sixteen digits may
    // fill all 64 bits.
    const QString form = isHex ? QStringLiteral("$") + rest : rest;
    return KelShared_TryTextToInt64(form, value) ? value : defaultValue;
}

QString KelShared_RemoveThousandSeparators(const QString &text)
{
    return removeChar(text, separators(false).thousand);
}

QChar KelShared_DecimalMark()
{
    return separators(false).decimal;
}

namespace {
// Whether every `separator` of the text groups the digits of its whole part
// in threes: "1.234.567,5", not "0.5", "2.5", "12.50" or "1.2345".
bool groupsInThrees(const QString &text, QChar separator, QChar decimal)
{
    const qsizetype point = text.indexOf(decimal);
    // Grouping marks behind the decimal mark are refused: they belong to the whole part.
    if (point >= 0 && text.indexOf(separator, point) >= 0)
        return false;
    QString whole = KelShared_Trim(point >= 0 ? text.left(point) : text);
    if (whole.startsWith(QLatin1Char('-')) || whole.startsWith(QLatin1Char('+')))
        whole.remove(0, 1);
    const QStringList groups = whole.split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &group = groups.at(i);
        // The first group has one to three digits and no leading zero, which keeps "0.500" from
        // being read as 500. The others have exactly three.
        const bool sized = i == 0 ? group.size() >= 1 && group.size() <= 3 && group.at(0) != QLatin1Char('0')
                                  : group.size() == 3;
        if (!sized)
            return false;
        for (const QChar c : group)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    // Without a single separator there is one group, and nothing has been grouped.
    return groups.size() > 1;
}

// The marks a number may hold: "." and "," of either convention and the
// locale's own two.
bool isNumberMark(QChar c, const Separators &sep)
{
    // The test for null keeps a format without grouping from accepting a null character as its
    // separator.
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == sep.decimal || (!sep.thousand.isNull() && c == sep.thousand);
}

// The text read with `decimal` as its decimal mark and `grouping` (or none)
// grouping its whole part in threes, written in the locale's form (its
// decimal mark, no grouping); false when another mark stands in the text or
// the marks stand where these cannot.
bool readWithMarks(const QString &text, QChar decimal, QChar grouping, const Separators &sep, QString &out)
{
    for (const QChar c : text)
        if (isNumberMark(c, sep) && c != decimal && (grouping.isNull() || c != grouping))
            return false;
    if (text.count(decimal) > 1)
        return false;
    QString resolved = text;
    if (!grouping.isNull() && resolved.contains(grouping)) {
        if (!groupsInThrees(resolved, grouping, decimal))
            return false;
        // The grouping must go before the decimal mark is replaced, since the locale's mark may be
        // the same character. "1.234,5" under a decimal point becomes "1234,5" and then "1234.5";
        // the other order would lose the point.
        resolved.remove(grouping);
    }
    resolved.replace(decimal, sep.decimal);
    out = resolved;
    return true;
}
} // namespace

// Accepts decimal digits of other scripts too, since KelShared_LatinDigits turns them into 0 to 9
// later. Signs are not included, so a caller that wants them has to allow them itself.
bool KelShared_IsNumberKey(QChar key)
{
    const int digit = key.digitValue();
    return (key.isDigit() && digit >= 0 && digit <= 9) || isNumberMark(key, separators(false));
}

QString KelShared_LatinDigits(const QString &text)
{
    QString latin = text;
    for (QChar &c : latin) {
        const int digit = c.digitValue();
        // Works on single UTF-16 units, so digits beyond U+FFFF stay as they are, and ASCII
        // characters are passed over.
        if (c.unicode() >= 0x80 && c.isDigit() && digit >= 0 && digit <= 9)
            c = QChar(QLatin1Char(static_cast<char>('0' + digit)));
    }
    return latin;
}

// Under a decimal comma grouped by ".", "2.5" fails the locale's own reading because one digit is
// no group of three. The decimal point is tried next, and the result is "2,5". On success the text
// is in the locale's form without grouping and suits the conversions that are not plain; on
// failure out is unchanged.
bool KelShared_ResolveTypedSeparators(const QString &text, QString &out)
{
    const Separators sep = separators(false);
    const QString latin = KelShared_LatinDigits(text);
    // The locale's own reading comes first: "3.600" under a decimal comma
    // grouped by "." is 3600.
    if (readWithMarks(latin, sep.decimal, sep.thousand, sep, out))
        return true;
    // Else the conventions of the decimal point and the decimal comma: where
    // the locale's mark is one of them, the other (the locale's mark then
    // grouping); where it is neither, both, and text they read as two
    // different numbers ("3.600", "1,234") is refused.
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    std::optional<Currency> found;
    QString reading;
    for (const auto &[decimal, grouping] : {std::pair{point, comma}, std::pair{comma, point}}) {
        // The locale's own decimal mark has had its turn above. If the locale uses "." or ",", the
        // pair must have that mark as its grouping.
        if (decimal == sep.decimal || (grouping != sep.decimal && (sep.decimal == point || sep.decimal == comma)))
            continue;
        QString resolved;
        Currency value = 0;
        if (!readWithMarks(latin, decimal, grouping, sep, resolved) || !KelShared_TryTextToCurrency(resolved, false, value))
            continue;
        // Two readings with different values leave no way to tell which was meant, so the text is
        // refused and not guessed.
        if (found && *found != value)
            return false;
        found = value;
        reading = resolved;
    }
    if (!found)
        return false;
    out = reading;
    return true;
}

bool KelShared_TryTypedTextToCurrency(const QString &text, Currency &value)
{
    QString resolved;
    return KelShared_ResolveTypedSeparators(text, resolved) && KelShared_TryTextToCurrency(resolved, false, value);
}

// Blank text is an answer of its own and gives emptyValue with true. Text that cannot be read
// returns false and leaves the value alone.
bool KelShared_ReadTypedNumber(const QString &text, Currency emptyValue, Currency &value)
{
    if (KelShared_Trim(text).isEmpty()) {
        value = emptyValue;
        return true;
    }
    return KelShared_TryTypedTextToCurrency(text, value);
}

// The message says that the previous value is kept, so it suits callers that do leave their value
// unchanged. The hint about the decimal mark appears for "1.2.3" under a decimal comma, but not
// for "abc".
QString KelShared_RefusedNumberText(const QString &text)
{
    // A mark that is not the decimal mark: say which one is.
    const Separators sep = separators(false);
    const bool otherMark = std::any_of(text.begin(), text.end(), [&sep](QChar c) {
        return c != sep.decimal && (c == QLatin1Char('.') || c == QLatin1Char(',') || c == sep.thousand);
    });
    return QStringLiteral("\"") + text + QStringLiteral("\" is not a valid number")
           + (otherMark ? QStringLiteral(" (the decimal mark is \"%1\")").arg(sep.decimal) : QString())
           + QStringLiteral("; the previous value is kept.");
}

QString KelShared_NormalizeDecimalText(const QString &text)
{
    const Separators sep = separators(false);
    // Grouping goes first; a "." that groups would otherwise look like the decimal point put in
    // below. Whether the text is a number is not checked.
    QString result = removeChar(text, sep.thousand);
    result.replace(sep.decimal, QLatin1Char('.'));
    return result;
}

QString KelShared_FormatCurrency(int width, int decimals, bool plain, Currency value)
{
    decimals = std::clamp(decimals, 0, 18);
    const bool negative = value < 0;
    // Negated as an unsigned number so that the smallest 64-bit value also has a magnitude.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    QByteArray intDigits = QByteArray::number(static_cast<qulonglong>(magnitude / 10000));
    // Four digits are needed to keep the place of leading zeros: 120005 is 12 and "0005", not 12
    // and "5". More than four decimals are filled with zeros by roundDigits.
    QByteArray fraction = QByteArray::number(static_cast<qulonglong>(magnitude % 10000)).rightJustified(4, '0');
    roundDigits(intDigits, fraction, decimals);
    return assembleNumber(negative, intDigits, fraction, width, plain);
}

QString KelShared_FormatExtended(int width, int decimals, bool plain, long double value)
{
    return formatReal(width, decimals, plain, value, 18);
}

QString KelShared_FormatFloat(int width, int decimals, bool plain, double value)
{
    // 15 significant digits, the number a double holds reliably, where the extended form uses 18.
    return formatReal(width, decimals, plain, value, 15);
}

QString KelShared_FormatInteger(std::int64_t value, int width, bool plain)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return assembleNumber(negative, QByteArray::number(static_cast<qulonglong>(magnitude)), QByteArray(), width, plain);
}

// out is written in either case. The result tells whether the text was a number, not whether it
// was within the limits: "500" with a maximum of 100 gives "100" and true.
bool KelShared_NormalizeIntegerText(const QString &text, std::int64_t minimum, std::int64_t maximum, QString &out,
                                    int flags, std::int64_t defaultValue)
{
    const bool plain = flags & 1;
    const QString trimmed = KelShared_Trim(text);
    std::int64_t probe = 0;
    const bool converted = KelShared_TryTextToInt64(plain ? trimmed : KelShared_RemoveThousandSeparators(trimmed), probe);
    const std::int64_t value = KelShared_TextToIntClamped(trimmed, defaultValue, minimum, plain, maximum);
    out = KelShared_FormatInteger(value, 0, plain);
    return converted;
}

// Moves whole units from value to count: 125 with unit 60 leaves 5 and adds 2. Without reset the
// count goes on from its old value, so calls can be chained. A value below the unit, negative ones
// included, stays as it is.
void KelShared_DivCount(std::int64_t &value, std::int64_t &count, std::int64_t unit, bool reset)
{
    if (reset)
        count = 0;
    if (unit <= 0)
        return; // would never end
    if (value >= unit) {
        const std::int64_t times = value / unit;
        value -= times * unit;
        count += times;
    }
}

// Divides by decimal places, two digits each from the right: 54321 gives low 21, middle 43 and
// high 5.
void KelShared_SplitDecimalDigits(std::uint16_t value, std::uint16_t &low, std::uint16_t &middle,
                                  std::uint16_t &high)
{
    low = static_cast<std::uint16_t>((value % 10000) % 100);
    middle = static_cast<std::uint16_t>((value % 10000) / 100);
    high = static_cast<std::uint16_t>(value / 10000);
}

Currency KelShared_FloatToCurrency(long double value)
{
    // Rounds by the current floating-point mode, which by default takes exact halves to the even
    // neighbour.
    const long double scaled = std::nearbyint(value * 10000.0L);
    if (std::isnan(scaled))
        return 0;
    constexpr long double top = 9223372036854775807.0L;
    // Limited before the cast, because converting a floating-point number outside the integer's
    // range is undefined.
    if (scaled >= top)
        return std::numeric_limits<Currency>::max();
    if (scaled <= -top)
        return std::numeric_limits<Currency>::min();
    return static_cast<Currency>(scaled);
}

// ===========================================================================
// Time
// ===========================================================================

namespace {
// A TDateTime counts in days, so half a day, 43200000 ms, is 0.5.
constexpr double MSecsPerDay = 86400000.0;
}

TDateTime KelShared_MillisecondsToDateTime(std::uint32_t milliseconds)
{
    const std::uint32_t hours = milliseconds / 3600000;
    // The result is a time of day: from 24 hours on it is 0, not the remainder.
    if (hours > 23)
        return 0;
    return milliseconds / MSecsPerDay;
}

TDateTime KelShared_MicrosecondsToDateTime(std::int64_t microseconds)
{
    std::int64_t ms = microseconds / 1000;
    // Division cuts toward zero, so negative values with a remainder need one less: -1 microsecond
    // becomes -1 ms, not 0.
    if (microseconds % 1000 != 0 && microseconds < 0)
        --ms; // rounded down
    return static_cast<double>(ms) / MSecsPerDay;
}

namespace {

// Formats a time of day with the date-time pattern letters used for durations:
// h/hh, n/nn, s/ss, z/zzz and quoted literals.
QString formatTimePattern(const QString &pattern, int h, int n, int s, int z)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            // A quote that is not closed runs to the end of the pattern.
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        if (lower == QLatin1Char('h') || lower == QLatin1Char('n') || lower == QLatin1Char('s')
            || lower == QLatin1Char('z')) {
            qsizetype run = 1;
            // Counts the repeated letter, but at most two are used up below, or three for z. "hhh"
            // is therefore written as a two-digit hour followed by a plain one.
            while (i + run < pattern.size() && pattern.at(i + run).toLower() == lower)
                ++run;
            if (lower == QLatin1Char('z')) {
                out += run >= 3 ? QString::number(z).rightJustified(3, QLatin1Char('0')) : QString::number(z);
                i += std::min<qsizetype>(run, 3);
                continue;
            }
            const int v = lower == QLatin1Char('h') ? h : (lower == QLatin1Char('n') ? n : s);
            out += run >= 2 ? QString::number(v).rightJustified(2, QLatin1Char('0')) : QString::number(v);
            i += std::min<qsizetype>(run, 2);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

// Flag 1 shows hours, minutes and seconds even when they are 0, flag 2 does so for minutes and
// seconds, and flag 4 selects the form with units. Whole days are dropped: 1.5 days is shown as 12
// hours.
void KelShared_FormatDuration(int flags, QString &text, TDateTime time)
{
    const bool alwaysHours = flags & 1;
    const bool alwaysMinutes = flags & 2;
    const bool longForm = flags & 4;

    // Time of day to whole milliseconds, rounded to nearest.
    double dayPart = time - std::floor(time);
    long long ms = std::llround(dayPart * MSecsPerDay);
    // Rounding can reach a full day just before midnight; that wraps to 0 and is not shown as hour
    // 24.
    if (ms >= static_cast<long long>(MSecsPerDay))
        ms = 0;
    const int h = static_cast<int>(ms / 3600000);
    const int n = static_cast<int>(ms / 60000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    const int z = static_cast<int>(ms % 1000);

    QString pattern;
    const QString joint = longForm ? QStringLiteral(" ") : QString();
    // In the short form the pieces overlap: "h:n", "n:s" and "s" join without a gap to "h:nn:ss".
    // The leading part is thus unpadded and the later ones have two digits, as in "1:00:05". That
    // is why a started short pattern must go on down to the seconds.
    if (h != 0 || alwaysHours)
        KelShared_AppendWithSeparator(pattern, longForm ? QStringLiteral("h 'h'") : QStringLiteral("h:n"), joint);
    if (n != 0 || alwaysHours || alwaysMinutes || (!longForm && !pattern.isEmpty()))
        KelShared_AppendWithSeparator(pattern, longForm ? QStringLiteral("n 'min'") : QStringLiteral("n:s"), joint);
    if (s != 0 || alwaysHours || alwaysMinutes || (!longForm && !pattern.isEmpty()))
        KelShared_AppendWithSeparator(pattern, longForm ? QStringLiteral("s 's'") : QStringLiteral("s"), joint);
    // Milliseconds alone are written as a bare count, so 250 ms is "250" in the short form; behind
    // seconds they become a fraction, such as "1.250".
    if (z != 0) {
        if (longForm)
            KelShared_AppendWithSeparator(pattern, QStringLiteral("z 'ms'"), joint);
        else if (pattern.isEmpty())
            pattern = QStringLiteral("z");
        else
            pattern += QStringLiteral(".zzz"); // a decimal fraction of the seconds needs its three digits
    }
    text = pattern.isEmpty() ? QStringLiteral("0") : formatTimePattern(pattern, h, n, s, z);
}

namespace {

// When a wait last let the pending messages run.
QElapsedTimer &lastMessageRun()
{
    // Shared by KelShared_WaitMs and KelShared_RunMessagesWhenDue, so a run started by one also
    // counts for the other.
    static QElapsedTimer clock;
    return clock;
}

void runMessages()
{
    // Without an application object there are no messages to run, but the clock is still
    // restarted.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // Restarted after the messages, so that the time their handlers took does not count toward the
    // next interval.
    lastMessageRun().start();
}

// Sleeps until the monotonic clock reads the given nanoseconds (timespec
// form), without the drift of summed relative sleeps.
void sleepUntil(const timespec &until)
{
    // A signal can end the sleep early. Since the target is an absolute time, starting again does
    // not lengthen the wait.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

timespec monotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

qint64 toNs(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec fromNs(qint64 ns)
{
    return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
}

} // namespace

void KelShared_WaitMs(std::uint16_t milliseconds, const volatile bool *abort)
{
    const TDateTime duration = KelShared_MillisecondsToDateTime(milliseconds);
    // Rounded back to whole milliseconds, because the day fraction may not hold the number
    // exactly. A 16-bit count stays far below the 24 hours at which the conversion returns 0.
    const qint64 durationMs = std::llround(duration * MSecsPerDay);
    if (durationMs <= 0) {
        // No time to wait (a delay set to 0): no sleep, only the pending messages run.
        runMessages();
        return;
    }
    // Steps of at most 1 ms up to the end of the wait, no further: the last
    // step sleeps only what remains. Messages run every few milliseconds so
    // that the windows (and an Abort button) answer during long waits.
    const qint64 start = toNs(monotonicNow());
    // Fixed once at the start, so slow message handlers use up waiting time and do not add to it.
    // A handler that runs past the end does delay the return.
    const qint64 end = start + durationMs * 1000000;
    qint64 nextMessages = start + KelShared_MessageIntervalMs * 1000000;
    for (;;) {
        const qint64 now = toNs(monotonicNow());
        if (now >= end)
            break;
        sleepUntil(fromNs(std::min(end, now + 1000000)));
        if (toNs(monotonicNow()) >= nextMessages) {
            runMessages();
            // Counted from the end of the message run, so that a slow handler is followed by a
            // full interval of waiting.
            nextMessages = toNs(monotonicNow()) + KelShared_MessageIntervalMs * 1000000;
        }
        // Looked at after the messages, so an Abort button pressed during them ends the wait in
        // the same step. A null pointer means the wait cannot be aborted.
        if (abort && *abort)
            break;
    }
    runMessages();
}

// For long work without waits: cheap enough to call often, since messages run only when the
// interval has passed. The first call finds the clock not yet started and runs them at once.
void KelShared_RunMessagesWhenDue()
{
    if (!lastMessageRun().isValid() || lastMessageRun().elapsed() >= KelShared_MessageIntervalMs)
        runMessages();
}

// ===========================================================================
// Windows-1252
// ===========================================================================

namespace {

// Owns one iconv descriptor and closes it at the end. It cannot be copied, as two owners would
// close the same descriptor twice.
class Iconv
{
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Returns the converter to its initial state. It is needed before a new text and after a
    // failed sequence, so that nothing carries over.
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }
    // Converts as much as possible; returns false on an unconvertible input
    // sequence (input left pointing at it).
    bool convert(const char *&in, std::size_t &inLeft, QByteArray &out)
    {
        char buffer[4096];
        while (inLeft > 0) {
            char *inPtr = const_cast<char *>(in);
            char *outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            // Added before the result is examined: after an error the buffer still holds the
            // characters converted up to that point.
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
            in = inPtr;
            if (rc == static_cast<std::size_t>(-1)) {
                // A full buffer is no failure; the next round goes on from where the input
                // stopped.
                if (errno == E2BIG)
                    continue;
                return false;
            }
        }
        return true;
    }

private:
    iconv_t m_cd;
};

Iconv &toCp1252()
{
    // Opened once per thread, because a descriptor keeps conversion state and must not be used by
    // two threads at the same time.
    thread_local Iconv cd("WINDOWS-1252", "UTF-8");
    return cd;
}

Iconv &fromCp1252()
{
    thread_local Iconv cd("UTF-8", "WINDOWS-1252");
    return cd;
}

int utf8SequenceLength(unsigned char lead)
{
    // Length of a UTF-8 character by its first byte. A byte that starts none counts as 1, so the
    // caller still moves on.
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

} // namespace

QByteArray KelShared_ToWindows1252(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    Iconv &cd = toCp1252();
    QByteArray out;
    out.reserve(utf8.size());
    // Without a converter the Latin-1 conversion stands in; it differs from Windows-1252 in the
    // range 80 to 9F.
    if (!cd.valid())
        return text.toLatin1();
    cd.reset();
    const char *in = utf8.constData();
    std::size_t left = static_cast<std::size_t>(utf8.size());
    // Each refused character is skipped as a whole, and the conversion goes on behind it. An arrow
    // between "a" and "b" takes three UTF-8 bytes but leaves a single "?": "a?b".
    while (!cd.convert(in, left, out)) {
        // A character Windows-1252 cannot hold becomes "?".
        const std::size_t skip = std::min<std::size_t>(left, utf8SequenceLength(static_cast<unsigned char>(*in)));
        in += skip;
        left -= skip;
        out.append('?');
        cd.reset();
    }
    return out;
}

// Tests each character by a round trip: one that became "?" does not come back as itself, while a
// real "?" does. The result lists each such character once, in order of appearance, for example to
// name them in a message.
QStringList KelShared_CharsOutsideWindows1252(const QString &text)
{
    QStringList outside;
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (KelShared_FromWindows1252(KelShared_ToWindows1252(character)) != character && !outside.contains(character))
            outside << character;
    }
    return outside;
}

QString KelShared_FromWindows1252(const QByteArray &bytes)
{
    // Plain ASCII (most lines of most files) is the same in every code page.
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return QString::fromLatin1(bytes);
    Iconv &cd = fromCp1252();
    if (!cd.valid())
        return QString::fromLatin1(bytes);
    cd.reset();
    QByteArray out;
    // Some room to spare, since characters from 0x80 up take two or three bytes in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 8);
    const char *in = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (!cd.convert(in, left, out)) {
        // The five unassigned bytes (81, 8D, 8F, 90, 9D) map to the control
        // characters of the same number, as Windows does.
        out.append(QString(QChar(static_cast<unsigned char>(*in))).toUtf8());
        // Exactly one byte is stepped over, as each Windows-1252 character is one byte long.
        ++in;
        --left;
        cd.reset();
    }
    return QString::fromUtf8(out);
}

// ===========================================================================
// Text files
// ===========================================================================

struct TKelTextFile::Impl
{
    QString fileName;
    std::unique_ptr<QFile> reader;
    // Works on the file held by reader and must go first. Close() and Discard() reset it first,
    // and the order of declaration does the same on destruction.
    std::unique_ptr<TLineReader> lines;
    std::unique_ptr<TAtomicFile> writer;
    // Kept when the file is closed, so the reason for a failed commit can still be asked for.
    QString writeError;
    // Stays set until the next successful open. While writing, it also blocks further output and
    // turns the commit in Close() into a cancel.
    bool error = false;
    // Concerns the latest ReadLine alone and is cleared when the next one starts.
    bool tooLong = false;
};

TKelTextFile::TKelTextFile() : d(std::make_unique<Impl>()) {}

TKelTextFile::~TKelTextFile()
{
    // Discards and does not commit: a function left early by a return must not replace a good file
    // with half a new one.
    Discard();
}

bool TKelTextFile::OpenRead(const QString &fileName, qsizetype maxLineLength)
{
    // Ends the use of an earlier file first, which also commits one that was being written.
    Close();
    auto file = std::make_unique<QFile>();
    if (!TextFile_OpenRead(*file, fileName))
        return false;
    d->fileName = fileName;
    // Taken over only after the file was opened; a failed open leaves the object closed and the
    // old file name in place.
    d->reader = std::move(file);
    d->lines = std::make_unique<TLineReader>(*d->reader, maxLineLength);
    d->error = false;
    d->tooLong = false;
    return true;
}

bool TKelTextFile::OpenWrite(const QString &fileName)
{
    Close();
    auto file = std::make_unique<TAtomicFile>(fileName);
    d->writeError.clear();
    if (!file->Open()) {
        // The writer is a local object that ends here, so its error text is copied for
        // WriteErrorString().
        d->writeError = file->ErrorString();
        return false;
    }
    d->fileName = fileName;
    d->writer = std::move(file);
    d->error = false;
    return true;
}

bool TKelTextFile::IsOpen() const
{
    return d->reader || d->writer;
}

bool TKelTextFile::IsReading() const
{
    return d->reader != nullptr;
}

bool TKelTextFile::IsWriting() const
{
    return d->writer != nullptr;
}

QString TKelTextFile::FileName() const
{
    // Still returns the name after Close(), which lets messages name the file afterwards.
    return d->fileName;
}

bool TKelTextFile::Eof()
{
    // Also true when no file is open for reading, so a loop over the lines does not start.
    return !d->lines || d->lines->AtEnd();
}

// False has several reasons: LineTooLong() and HasError() tell two of them, and otherwise the end
// is reached or no file is open for reading. The line changes only on success.
bool TKelTextFile::ReadLine(QString &line)
{
    d->tooLong = false;
    if (!d->lines)
        return false;
    QByteArray bytes;
    switch (d->lines->Next(bytes)) {
    case TLineReader::TResult::Line:
        line = KelShared_FromWindows1252(bytes);
        return true;
    case TLineReader::TResult::TooLong:
        d->tooLong = true;
        return false;
    case TLineReader::TResult::Failed:
        d->error = true;
        return false;
    case TLineReader::TResult::End:
        break;
    }
    return false;
}

bool TKelTextFile::LineTooLong() const
{
    return d->tooLong;
}

bool TKelTextFile::LastLineEnded() const
{
    return !d->lines || d->lines->LastLineEnded();
}

bool TKelTextFile::Write(const QString &text)
{
    // After one failed write the rest is refused, so no text can follow a gap.
    if (!d->writer || d->error)
        return false;
    if (!d->writer->Write(KelShared_ToWindows1252(text))) {
        d->error = true;
        d->writeError = d->writer->ErrorString();
        return false;
    }
    return true;
}

bool TKelTextFile::WriteLine(const QString &text)
{
    // Lines end with CR and LF on every platform.
    return Write(text + QStringLiteral("\r\n"));
}

bool TKelTextFile::HasError() const
{
    return d->error;
}

QString TKelTextFile::WriteErrorString() const
{
    return d->writeError;
}

// Finishes the file. For a writer the result tells whether the target was replaced; after a write
// error the new content is dropped and the old target stays. With nothing open it returns true, so
// a failure has to be noticed at the first call.
bool TKelTextFile::Close()
{
    bool ok = true;
    d->lines.reset();
    if (d->reader) {
        d->reader->close();
        d->reader.reset();
    }
    if (d->writer) {
        if (d->error) {
            d->writer->Cancel();
            ok = false;
        } else {
            ok = d->writer->Commit();
            if (!ok)
                d->writeError = d->writer->ErrorString();
        }
        d->error = d->error || !ok;
        d->writer.reset();
    }
    return ok;
}

// Gives up what was written without touching the target. It can be called with nothing open.
void TKelTextFile::Discard()
{
    if (d->writer) {
        d->writer->Cancel();
        d->writer.reset();
    }
    d->lines.reset();
    if (d->reader) {
        d->reader->close();
        d->reader.reset();
    }
}

bool KelShared_OpenTextRead(const QString &fileName, TKelTextFile &file, qsizetype maxLineLength)
{
    return file.OpenRead(fileName, maxLineLength);
}

bool KelShared_OpenTextWrite(const QString &fileName, TKelTextFile &file)
{
    return file.OpenWrite(fileName);
}

// Flag 1 demands the prefix, flag 2 trims. A line without a demanded prefix returns false although
// it has been read, so the next call goes on with the following line.
bool KelShared_ReadTextLine(TKelTextFile &file, QString &line, const QString &prefix, int flags)
{
    const bool prefixRequired = flags & 1;
    const bool trim = flags & 2;
    QString text;
    if (!file.ReadLine(text))
        return false;
    // Trimmed before the prefix test, so that an indented prefix is found, and again after its
    // removal for the blanks behind it.
    if (trim)
        text = KelShared_Trim(text);
    const bool hadPrefix = !prefix.isEmpty() && text.startsWith(prefix);
    if (hadPrefix)
        text.remove(0, prefix.size());
    else if (prefixRequired && !prefix.isEmpty())
        return false;
    if (trim)
        text = KelShared_Trim(text);
    line = text;
    return true;
}

bool KelShared_CloseTextFile(TKelTextFile &file)
{
    return file.Close();
}

// False for an empty name, an existing target if that is forbidden, or any failed step. The file
// is copied byte for byte, without the code page conversion of the text files.
bool KelShared_CopyFile(const QString &source, const QString &target, bool failIfExists)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    if (failIfExists && QFileInfo::exists(target))
        return false;
    QFile in;
    if (!TextFile_OpenRead(in, source))
        return false;
    // Into a temporary file beside the target, renamed over it at the end, so a
    // failed copy never leaves a damaged target behind.
    TAtomicFile out(target);
    if (!out.Open())
        return false;
    char buffer[64 * 1024];
    for (;;) {
        // 0 means the end and a negative count an error. Only the first may go on to the commit.
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            return false; // dropped with out
        if (got == 0)
            break;
        if (!out.Write(buffer, got))
            return false;
    }
    // Set before the commit, so the target has the permissions of the source from the moment it
    // appears.
    out.SetPermissions(in.permissions());
    return out.Commit();
}

// ===========================================================================
// Debugging
// ===========================================================================

void KelShared_DebugText(const QString &text)
{
    if (!text.isEmpty())
        qDebug().noquote() << text;
}

void KelShared_DebugHexDump(const QByteArray &bytes, int count, const QString &title)
{
    QString line = title;
    // A count beyond the data, or a negative one, is limited to what is there.
    const int n = std::clamp(count, 0, static_cast<int>(bytes.size()));
    for (int i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        const QChar shown = (byte >= 32 && byte <= 126) ? QChar(byte) : QLatin1Char('.');
        // Byte 0x41 is written as "0x41 (A)" and 0x0A as "0x0a (.)", with a space between the
        // entries.
        line += QString::asprintf("0x%.2x (", byte) + shown + QStringLiteral(") ");
    }
    KelShared_DebugText(line);
}

namespace {
// The date or time rendered by `render` with the locale's pattern, in the
// digits 0 to 9; `fallback` where the pattern holds what Windows-1252 cannot.
template <class Render>
QString fileDateText(const QString &pattern, const Render &render, const QString &isoPattern)
{
    QString text = render(pattern);
    // Invisible format characters, such as the direction marks in some locales' patterns, would
    // otherwise force the ISO form.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    // An empty result, or a character that the file could only store as "?", switches to the ISO
    // form.
    if (text.trimmed().isEmpty() || !KelShared_CharsOutsideWindows1252(text).isEmpty())
        text = render(isoPattern);
    return text;
}
} // namespace

QString KelShared_FileDateText(const QDate &date)
{
    // The order and the marks come from the system's locale, but the C locale does the rendering,
    // which keeps the digits 0 to 9.
    return fileDateText(
        QLocale::system().dateFormat(QLocale::ShortFormat),
        [&date](const QString &pattern) { return QLocale::c().toString(date, pattern); }, QStringLiteral("yyyy-MM-dd"));
}

QString KelShared_FileDateTimeText(const QDateTime &when)
{
    return fileDateText(
        QLocale::system().dateTimeFormat(QLocale::ShortFormat),
        [&when](const QString &pattern) { return QLocale::c().toString(when, pattern); },
        QStringLiteral("yyyy-MM-dd hh:mm"));
}
