/*
 * Pins down the shared helpers for byte frames, text, numbers, time and files, mostly with tables
 * of input and expected result. Positions in buffers count from 1, and a reader moves the caller's
 * position only when it succeeds. The number helpers take their decimal and thousand separators
 * from one program-wide setting, so tests that depend on it hold a SeparatorScope for the length
 * of a block. Currency values are integers in ten-thousandths, so 15000 means 1.5. The file tests
 * work in temporary folders that vanish with the test.
 */
#include "model/kelshared.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Takes ints so that values such as 0x84, which do not fit a signed char, can be listed without a
// cast at each place.
TKelBuffer bytes(std::initializer_list<int> list)
{
    TKelBuffer b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// Sets the program's separators for one test and puts the previous ones back.
class SeparatorScope
{
public:
    // The copy is taken in the initialiser list, before the body overwrites the setting. It is
    // held by value, so scopes that follow each other or nest each restore what they found.
    SeparatorScope(QChar decimal, QChar thousand) : m_saved(KelShared_NumberFormat())
    {
        KelShared_NumberFormat().DecimalSeparator = decimal;
        KelShared_NumberFormat().ThousandSeparator = thousand;
    }
    ~SeparatorScope() { KelShared_NumberFormat() = m_saved; }

private:
    KelNumberFormat m_saved;
};

TEST(KelSharedChecksum, Crc16AndLrcOfModbusFrames)
{
    struct Case
    {
        TKelBuffer frame;
        int first, last;
        // The CRC as a number. In the frame it goes low byte first, so 0x0A84 appears as 84 0A.
        std::uint16_t crc;
        // The two's complement of the byte sum: 01 + 03 + 01 is 05, which gives 0xFB. With the CRC
        // bytes 84 and 0A included the sum is 0x93, which gives 0x6D.
        std::uint8_t lrc;
    };
    const TKelBuffer read1 = bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
    // The same request with its CRC appended (84 0A) and an ASCII-style tail.
    const TKelBuffer framed = read1 + bytes({0x84, 0x0A});
    const Case cases[] = {
        {read1, 1, 0, 0x0A84, 0xFB},
        {read1, 0, 0, 0x0A84, 0xFB},        // first 0 means position 1
        {framed, 1, -2, 0x0A84, 0xFB},      // last -2 over 8 bytes ends at 6
        {framed, 1, 0, 0x0000, 0x6D},       // CRC over a frame with its own CRC is 0
        {bytes({0x11, 0x06, 0x00, 0x01, 0x00, 0x03}), 1, 6, 0x9B9A, 0xE5},
        {TKelBuffer(), 1, 0, 0xFFFF, 0x00}, // empty buffer
        {read1, 1, -6, 0xFFFF, 0x00},       // range that ends before it begins
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KelShared_Crc16(c.frame, c.first, c.last), c.crc) << c.frame.toHex().constData();
        EXPECT_EQ(KelShared_Lrc(c.frame, c.first, c.last), c.lrc) << c.frame.toHex().constData();
    }
}

TEST(KelSharedChecksum, RangeConvention)
{
    struct Case
    {
        int length, first, last;
        bool nonEmpty;
        int outFirst, outLast;
    };
    // A last of 0 or less counts back from the end, so -2 of 8 gives 6, and a first of 0 or less
    // counts on from position 1, so -1 gives 2. A last past the end is cut to the length. A first
    // behind the last is pulled back to it, so 7 to 5 becomes 5 to 5 and is not empty. The empty
    // rows are those whose last comes out below 1.
    const Case cases[] = {
        {8, 1, -2, true, 1, 6}, {8, 0, 0, true, 1, 8}, {8, -1, 0, true, 2, 8}, {8, 3, 20, true, 3, 8},
        {8, 1, -9, false, 1, 0}, {0, 1, 0, false, 1, 0}, {8, 7, 5, true, 5, 5},
        {8, INT_MIN, 0, true, 8, 8}, {8, 1, INT_MIN, false, 1, 0}, {8, INT_MAX, INT_MAX, true, 8, 8},
    };
    for (const Case &c : cases) {
        int first = c.first, last = c.last;
        EXPECT_EQ(KelShared_NormalizeRange(c.length, first, last), c.nonEmpty) << c.first << "," << c.last;
        // The positions are compared only for a range that holds something; after a false result
        // this test expects nothing of them.
        if (c.nonEmpty) {
            EXPECT_EQ(first, c.outFirst);
            EXPECT_EQ(last, c.outLast);
        }
    }
}

TEST(KelSharedBuffer, ReadersLeaveThePositionOnFailure)
{
    TKelBuffer b;
    // The flag picks the byte order: false puts the high byte first (12 34), true the low byte
    // first (34 12). The hex byte takes two characters, so the buffer ends up six bytes long.
    KelShared_AppendWord(b, 0x1234, false);
    KelShared_AppendWord(b, 0x1234, true);
    KelShared_AppendHexByte(b, 0xA5);
    ASSERT_EQ(b, bytes({0x12, 0x34, 0x34, 0x12, 'A', '5'}));

    int pos = 1;
    std::uint16_t w = 0;
    EXPECT_TRUE(KelShared_ReadWord(b, pos, w));
    EXPECT_EQ(w, 0x1234);
    // The word at position 3 reads as 0x3412, high byte first. The mismatch leaves the position at
    // 3, so the next call can try the same bytes with the right value.
    EXPECT_FALSE(KelShared_ExpectWord(b, pos, 0x1234));
    EXPECT_EQ(pos, 3);
    EXPECT_TRUE(KelShared_ExpectWord(b, pos, 0x3412));
    std::uint8_t v = 0;
    EXPECT_TRUE(KelShared_ReadHexByte(b, pos, v));
    EXPECT_EQ(v, 0xA5);

    pos = b.size(); // the last position: a word does not fit
    EXPECT_FALSE(KelShared_ReadWord(b, pos, w));
    EXPECT_EQ(pos, b.size());
    // Position 0 lies before the first byte, as counting starts at 1.
    pos = 0;
    EXPECT_FALSE(KelShared_ReadByte(b, pos, v));
    EXPECT_EQ(pos, 0);

    // One bad digit is enough to refuse the pair, even though the second character is a valid one.
    const TKelBuffer notHex = bytes({'G', '1'});
    pos = 1;
    EXPECT_FALSE(KelShared_ReadHexByte(notHex, pos, v));
    EXPECT_EQ(pos, 1);

    // Each buffer has its own position. The first bytes are equal and move both to 2; then 0x34
    // meets 0x35 and both stay there.
    int a = 1, c = 1;
    const TKelBuffer other = bytes({0x12, 0x35});
    EXPECT_TRUE(KelShared_MatchByte(b, other, a, c));
    EXPECT_FALSE(KelShared_MatchByte(b, other, a, c));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(c, 2);
}

TEST(KelSharedText, SplitTextFlags)
{
    struct Case
    {
        QString text;
        int flags;
        bool result;
        QStringList elements;
    };
    // The flags add up: 1 keeps the text after the last separator as an element, 2 drops empty
    // elements, 4 trims each one. So 5 on the address gives all four parts, while 0 loses the
    // final "1". With 1 the closing separator of "a..b." leaves an empty last element.
    const Case cases[] = {
        {"192.168.0.1", 5, true, {"192", "168", "0", "1"}},
        {"192.168.0.1", 0, true, {"192", "168", "0"}},
        {"a..b.", 1, true, {"a", "", "b", ""}},
        {"a..b.", 3, true, {"a", "b"}},
        {" a . b ", 5, true, {"a", "b"}},
        {"no separator", 0, false, {"untouched"}},
        {"only rest", 1, true, {"only rest"}},
        {"", 3, false, {"untouched"}},
    };
    for (const Case &c : cases) {
        // Filled beforehand, so that a call returning false can be seen to leave the array alone.
        TKelStringArray elements{"untouched"};
        EXPECT_EQ(KelShared_SplitText(".", c.text, elements, c.flags), c.result) << c.text.toStdString();
        EXPECT_EQ(elements, c.elements) << c.text.toStdString() << " flags " << c.flags;
    }
}

TEST(KelSharedText, SplitFirstKeepsSeparatorsAtTheEdgesOfTheRest)
{
    QString text = "key =  value ";
    QString head;
    // The last argument asks for trimming, which takes the blanks off both the head and the rest.
    // The source text itself is cut down to the rest.
    ASSERT_TRUE(KelShared_SplitFirst("=", text, head, true));
    EXPECT_EQ(head, "key");
    EXPECT_EQ(text, "value");
    // Just one separator is used up, so the second one stays at the front of the rest.
    text = "a;;b";
    ASSERT_TRUE(KelShared_SplitFirst(";", text, head, false));
    EXPECT_EQ(text, ";b");
}

TEST(KelSharedNumbers, IntegerAndHexParsing)
{
    struct Case
    {
        QString text;
        bool notation;
        std::int64_t expected;
    };
    // With notation on, a 0x or $ in front or an h behind marks hex. Bare digits are decimal, so
    // "10" is 10, but "1F" can only be hex and gives 31. With notation off, "10" is 16. Sixteen F
    // digits fill all 64 bits and come back as -1, one digit more no longer fits and gives the
    // default. An empty text gives the default too, yet a lone "h" gives 0.
    const Case hex[] = {
        {"ffh", true, 255}, {"0X10", true, 16}, {"12", true, 12}, {"", true, -7},   {"1Fh", true, 31},
        {"0x1F", true, 31}, {"$1F", true, 31},  {"1F", true, 31}, {"10", true, 10}, {"h", true, 0},
        {"1G", true, -7},   {"10", false, 16},  {"$10", false, 16}, {" 7f ", false, 127}, {"-1", true, -7},
        {"FFFFFFFFFFFFFFFF", false, -1},        {"1FFFFFFFFFFFFFFFF", false, -7},
    };
    for (const Case &c : hex)
        EXPECT_EQ(KelShared_HexTextToInt64(c.text, c.notation, -7), c.expected) << c.text.toStdString();

    struct IntCase
    {
        QString text;
        bool plain;
        std::int64_t expected;
    };
    // Makes the point the thousand separator, which the grouped rows below and the "1.000" at the
    // end of the test rely on.
    SeparatorScope scope(',', '.');
    // Plain reading knows no grouping, so "1.234" is refused there and gives 1234 otherwise. It
    // allows blanks in front but not behind. The last two rows sit at the 64-bit limits: one above
    // the maximum gives the default, while the minimum itself still fits.
    const IntCase ints[] = {
        {"  42", true, 42},   {"42 ", true, -1},         {"-$10", true, -16},  {"0x1f", true, 31},
        {"1.234", true, -1},  {"1.234", false, 1234},    {"", false, -1},      {"+5", false, 5},
        {"12,5", false, -1},  {"9223372036854775808", true, -1}, {"-9223372036854775808", true, INT64_MIN},
    };
    for (const IntCase &c : ints)
        EXPECT_EQ(KelShared_TextToInt(c.text, -1, c.plain), c.expected) << c.text.toStdString();

    EXPECT_EQ(KelShared_TextToIntClamped("300", 5, 1, true, 254), 254);
    // The default is limited like a parsed value: "x" yields 500, which is cut to 254.
    EXPECT_EQ(KelShared_TextToIntClamped("x", 500, 1, true, 254), 254);
    EXPECT_EQ(KelShared_TextToIntClamped("300", 5, 10, true, 1), 300); // maximum below minimum: no limit

    QString out;
    // The text reads as 1500, is cut to the maximum of 1000 and is written back with grouping.
    // Text that is no number returns false but still fills the output, here with the default 3.
    EXPECT_TRUE(KelShared_NormalizeIntegerText(" 1.500 ", 0, 1000, out, 0, 3));
    EXPECT_EQ(out, "1.000");
    EXPECT_FALSE(KelShared_NormalizeIntegerText("abc", 0, 1000, out, 1, 3));
    EXPECT_EQ(out, "3");
}

TEST(KelSharedNumbers, DecimalParsingHonoursTheSeparators)
{
    struct Case
    {
        QChar decimal, thousand;
        QString text;
        bool plain;
        Currency expected; // x 10000
    };
    const Currency dflt = -99;
    // Plain takes the point as the decimal mark whatever the setting, so "1,5" is refused there.
    // Digits beyond the fourth decimal are rounded with ties to even: 0.00005 is half a unit and
    // gives 0, 0.00015 is 1.5 units and gives 2, 2.5e-4 is 2.5 units and gives 2 as well. A number
    // too large for the type gives the default.
    const Case cases[] = {
        {',', '.', "1.234,5", false, 12345000},
        {',', '.', "1,5", false, 15000},
        {',', '.', "1.5", true, 15000},
        {',', '.', "1,5", true, dflt},
        {'.', ',', "1,234.5", false, 12345000},
        {'.', '.', "1,234.5", false, 12345000}, // equal separators: "." and ","
        {'.', ',', "0.00005", false, 0},        // tie to even
        {'.', ',', "0.00015", false, 2},
        {'.', ',', "-0.00015", false, -2},
        {'.', ',', "2.5e-4", false, 2},
        {'.', ',', "1e3", false, 10000000},
        {'.', ',', " 12.3456 ", false, 123456},
        {'.', ',', "12.", false, 120000},
        {'.', ',', ".", false, dflt},
        {'.', ',', "1e", false, dflt},
        {'.', ',', "abc", false, dflt},
        {'.', ',', "99999999999999999999", false, dflt},
    };
    for (const Case &c : cases) {
        SeparatorScope scope(c.decimal, c.thousand);
        EXPECT_EQ(KelShared_TextToCurrency(c.text, c.plain, dflt), c.expected) << c.text.toStdString();
    }
    SeparatorScope scope(',', '.');
    EXPECT_DOUBLE_EQ(static_cast<double>(KelShared_TextToFloat("1.234,25", false, -1)), 1234.25);
    // The C library's own parsers accept "inf" as a number; here it has to give the default.
    EXPECT_DOUBLE_EQ(static_cast<double>(KelShared_TextToFloat("inf", true, -1)), -1);
    // The fraction is cut off, not rounded, so 12,9 gives 12. A negative number does not fit the
    // unsigned result and gives the default.
    EXPECT_EQ(KelShared_TextToCardinal("12,9", 7, false), 12u);
    EXPECT_EQ(KelShared_TextToCardinal("-3", 7, false), 7u);
    EXPECT_EQ(KelShared_NormalizeDecimalText("1.234,5"), "1234.5");
}

// What a user types or pastes is read as the number meant: the other
// convention's decimal mark is a decimal mark unless it can be a grouping in
// threes, and what fits neither reading is refused, never read as another number.
TEST(KelSharedNumbers, TypedNumbersAreReadAsMeantOrRefused)
{
    // This space is a grouping mark in some locales and obeys the rule of three: 1 234,5 is read,
    // but 1 23,5 is refused because its group has two digits.
    const QChar nbsp(0x00A0);
    struct Case
    {
        QChar decimal, thousand;
        QString text;
        Currency expected; // x 10000; refused: -99
    };
    const Currency refused = -99;
    // With a decimal comma, "1.234" can be a grouping and is read as 1234. "1.2345" has four
    // digits after the point and "0.500" starts with a zero, so neither can be one, and the point
    // becomes the decimal mark. In "1.2.3" neither reading works. Where the locale's mark is
    // neither of the two, "3.600" could be 3.6 or 3600 and is refused.
    const Case cases[] = {
        // A decimal comma grouping with points (de_DE, da_DK).
        {',', '.', "0.5", 5000},
        {',', '.', "2.5", 25000},
        {',', '.', "-0.5", -5000},
        {',', '.', "12.50", 125000},
        {',', '.', "1.2345", 12345},
        {',', '.', "0.500", 5000},
        {',', '.', "1.234", 12340000},
        {',', '.', "1.234,5", 12345000},
        {',', '.', "12.345.678", 123456780000},
        {',', '.', "2,5", 25000},
        {',', '.', "1.2.3", refused},
        {',', '.', "2.5,1", refused},
        // The other convention whole: the locale reads it as no number.
        {',', '.', "1,234.5", 12345000},
        // A decimal comma grouping with no-break spaces (fi_FI).
        {',', nbsp, "0.5", 5000},
        {',', nbsp, QString("1") + nbsp + "234,5", 12345000},
        {',', nbsp, QString("1") + nbsp + "23,5", refused},
        {',', nbsp, "1.5,2", refused},
        // A decimal point grouping with commas (C, en_US).
        {'.', ',', "0,5", 5000},
        {'.', ',', "2,5", 25000},
        {'.', ',', "1,234", 12340000},
        {'.', ',', "1,234.5", 12345000},
        {'.', ',', "1,2,3", refused},
        {'.', ',', "1,234,5", refused},
        {'.', ',', "1.234,5", 12345000},
        {'.', ',', "1.234.5", refused},
        {'.', ',', " 2.5 ", 25000},
        {'.', ',', "abc", refused},
        // A mark that is neither "." nor "," (ar_EG, fa_IR): either convention
        // where only one reads the text, a refusal where the two read two numbers.
        {u'\u066B', u'\u066C', "0.5", 5000},
        {u'\u066B', u'\u066C', "2.5", 25000},
        {u'\u066B', u'\u066C', "0,5", 5000},
        {u'\u066B', u'\u066C', "12.50", 125000},
        {u'\u066B', u'\u066C', "1,234.5", 12345000},
        {u'\u066B', u'\u066C', "1.234,5", 12345000},
        {u'\u066B', u'\u066C', "3.600", refused},
        {u'\u066B', u'\u066C', "1,234", refused},
        {u'\u066B', u'\u066C', "1.2.3", refused},
        {u'\u066B', u'\u066C', QStringLiteral("2\u066B5"), 25000},
        {u'\u066B', u'\u066C', QStringLiteral("1\u066C234\u066B5"), 12345000},
        // The locale's own digits, and those of the other script.
        {u'\u066B', u'\u066C', QStringLiteral("\u0661\u066B\u0665"), 15000},
        {u'\u066B', u'\u066C', QStringLiteral("\u06F2\u066B\u06F5"), 25000},
        {u'\u066B', u'\u066C', QStringLiteral("\u0661\u0662.\u0665"), 125000},
        {',', '.', QStringLiteral("\u0661,\u0665"), 15000},
        // A mark of a locale not in force.
        {',', '.', QStringLiteral("1\u066B5"), refused},
    };
    for (const Case &c : cases) {
        SeparatorScope scope(c.decimal, c.thousand);
        // Set beforehand because the return value is not looked at: a refused text must leave this
        // variable untouched to pass.
        Currency value = refused;
        KelShared_TryTypedTextToCurrency(c.text, value);
        EXPECT_EQ(value, c.expected) << c.text.toStdString() << " with " << QString(c.decimal).toStdString();
    }
    // The keys a number is typed with: digits of any script, "." and ",", the locale's marks.
    for (const QChar decimal : {QChar(u','), QChar(u'.'), QChar(u'\u066B')}) {
        SeparatorScope scope(decimal, decimal == u',' ? QChar(u'.') : decimal == u'.' ? QChar(u',') : QChar(u'\u066C'));
        QString kept;
        // The minus sign, the letters and the blank are not number keys, though a whole text such
        // as "-0.5" is read. The two Arabic marks count as keys just in the scope that uses them,
        // while digits of other scripts are taken in all three.
        for (const QChar key : QStringLiteral("7.,a-e \u0665\u06F5\u066B\u066C"))
            if (KelShared_IsNumberKey(key))
                kept += key;
        EXPECT_EQ(kept, decimal == u'\u066B' ? QStringLiteral("7.,\u0665\u06F5\u066B\u066C")
                                            : QStringLiteral("7.,\u0665\u06F5"));
    }
    // An entry whose empty text has a value of its own; what is refused says why.
    {
        SeparatorScope scope(u',', u'.');
        Currency value = refused;
        // A text of blanks counts as empty and takes the value handed in, here 1.0.
        EXPECT_TRUE(KelShared_ReadTypedNumber(QStringLiteral(" "), 10000, value));
        EXPECT_EQ(value, 10000);
        EXPECT_TRUE(KelShared_ReadTypedNumber(QStringLiteral("0.5"), 10000, value));
        EXPECT_EQ(value, 5000);
        EXPECT_FALSE(KelShared_ReadTypedNumber(QStringLiteral("2,5.1"), 10000, value));
        EXPECT_FALSE(KelShared_ReadTypedNumber(QStringLiteral("--"), 10000, value));
        // The message names the decimal mark where the marks may be what went wrong, and leaves it
        // out for "--", where they play no part.
        EXPECT_EQ(KelShared_RefusedNumberText(QStringLiteral("2,5.1")),
                  QStringLiteral("\"2,5.1\" is not a valid number (the decimal mark is \",\"); the previous value is kept."));
        EXPECT_EQ(KelShared_RefusedNumberText(QStringLiteral("--")),
                  QStringLiteral("\"--\" is not a valid number; the previous value is kept."));
    }
}

TEST(KelSharedNumbers, Formatting)
{
    {
        SeparatorScope scope(',', '.');
        EXPECT_EQ(KelShared_FormatCurrency(0, 2, false, 12345678), "1.234,57");
        EXPECT_EQ(KelShared_FormatCurrency(0, 2, true, 12345678), "1234.57");
        // The value is -0.0005. It rounds to zero and must not keep its minus sign; the blanks
        // fill the width of 8.
        EXPECT_EQ(KelShared_FormatCurrency(8, 1, true, -5), "     0.0");
        EXPECT_EQ(KelShared_FormatCurrency(0, 0, true, -25000), "-3"); // halves away from zero
        EXPECT_EQ(KelShared_FormatCurrency(0, 6, true, 1), "0.000100");
        EXPECT_EQ(KelShared_FormatFloat(0, 0, true, 2.5), "3");
        EXPECT_EQ(KelShared_FormatFloat(0, 0, true, -0.5), "-1");
        EXPECT_EQ(KelShared_FormatFloat(0, 2, true, 12.345), "12.35");
        EXPECT_EQ(KelShared_FormatFloat(0, 3, false, 1234567.0), "1.234.567,000");
        EXPECT_EQ(KelShared_FormatExtended(10, 2, false, -1234.5L), " -1.234,50");
        EXPECT_EQ(KelShared_FormatExtended(0, 1, true, 0.00001L), "0.0");
        EXPECT_EQ(KelShared_FormatExtended(0, 1, true, 99.96L), "100.0");
        EXPECT_EQ(KelShared_FormatInteger(-1234567, 0, false), "-1.234.567");
        // The minimum has no positive counterpart in 64 bits, so a formatter that simply negates
        // the number would overflow here.
        EXPECT_EQ(KelShared_FormatInteger(INT64_MIN, 0, true), "-9223372036854775808");
        EXPECT_EQ(KelShared_FormatInteger(42, 5, true), "   42");
    }
    {
        SeparatorScope scope('.', '.'); // equal separators
        // With equal separators the output would be ambiguous, so the point and the comma are used
        // instead, as when reading.
        EXPECT_EQ(KelShared_FormatCurrency(0, 2, false, 12345678), "1,234.57");
    }
    // Conversion to currency rounds ties to even, unlike the formatting above: 0.5 units give 0,
    // 1.5 give 2 and -2.5 give -2.
    EXPECT_EQ(KelShared_FloatToCurrency(0.00005L), 0);
    EXPECT_EQ(KelShared_FloatToCurrency(1.5L / 10000), 2);
    EXPECT_EQ(KelShared_FloatToCurrency(-2.5L / 10000), -2);
}

TEST(KelSharedNumbers, SmallHelpers)
{
    std::int64_t value = 7300, count = 5;
    // The last argument makes the count start afresh: 7300 holds seven units of 1000, so the count
    // becomes 7 and not 12, and 300 remains.
    KelShared_DivCount(value, count, 1000, true);
    EXPECT_EQ(value, 300);
    EXPECT_EQ(count, 7);
    KelShared_DivCount(value, count, 0, false); // a zero unit must not hang
    EXPECT_EQ(value, 300);
    std::uint16_t low, middle, high;
    // Splits off two decimal digits at a time from the right: 54321 gives 21, 43 and 5.
    KelShared_SplitDecimalDigits(54321, low, middle, high);
    EXPECT_EQ(low, 21);
    EXPECT_EQ(middle, 43);
    EXPECT_EQ(high, 5);
    // The expected value is the low two bytes, 0x5678, with the bits of 0x0F cleared.
    EXPECT_EQ(KelShared_ByteMask(0x12345678, 0x0F, 2), 0x5670u);
}

TEST(KelSharedTime, FormatDuration)
{
    // Builds a time as a fraction of a day, which has 86400000 milliseconds.
    const auto t = [](int h, int n, int s, int z) { return (((h * 60 + n) * 60 + s) * 1000 + z) / 86400000.0; };
    struct Case
    {
        int flags;
        TDateTime time;
        QString expected;
    };
    // Without flags the leading parts that are zero are dropped, so nine seconds are just "9".
    // Flag 1 keeps hours and minutes, flag 2 keeps minutes. Flag 4 writes units and skips zero
    // parts even in the middle, as in "1 h 2 s"; together with 2 it still shows minutes and
    // seconds at zero. Milliseconds take three digits, so 5 ms after 9 s is "9.005".
    const Case cases[] = {
        {0, t(1, 5, 9, 0), "1:05:09"},
        {0, t(0, 0, 9, 0), "9"},
        {0, t(0, 5, 0, 0), "5:00"},
        {0, t(0, 0, 0, 0), "0"},
        {1, t(0, 0, 9, 0), "0:00:09"},
        {2, t(0, 0, 9, 0), "0:09"},
        {0, t(0, 0, 9, 5), "9.005"},
        {4, t(1, 0, 2, 0), "1 h 2 s"},
        {4, t(0, 3, 0, 250), "3 min 250 ms"},
        {6, t(0, 0, 0, 0), "0 min 0 s"},
    };
    for (const Case &c : cases) {
        QString text;
        KelShared_FormatDuration(c.flags, text, c.time);
        EXPECT_EQ(text, c.expected) << "flags " << c.flags;
    }
    // A full day wraps to 0, as just the time of day is kept.
    EXPECT_EQ(KelShared_MillisecondsToDateTime(24 * 3600000u), 0.0);
    EXPECT_DOUBLE_EQ(KelShared_MillisecondsToDateTime(43200000u), 0.5);
    // Whole milliseconds count: of 1999 microseconds, 999 are dropped.
    EXPECT_DOUBLE_EQ(KelShared_MicrosecondsToDateTime(1999), 1.0 / 86400000.0);
}

TEST(KelSharedTime, WaitEndsEarlyWhenAborted)
{
    // Already set: one step and back.
    volatile bool abort = true;
    QElapsedTimer clock;
    clock.start();
    KelShared_WaitMs(60000, &abort);
    // Half the requested wait is a wide margin, so a slow machine does not fail the test while a
    // wait that ignores the flag does.
    EXPECT_LT(clock.elapsed(), 30000);

    // Set by a timer that only the wait's own message processing can run.
    abort = false;
    QTimer::singleShot(20, [&abort] { abort = true; });
    clock.restart();
    KelShared_WaitMs(60000, &abort);
    EXPECT_TRUE(abort);
    EXPECT_LT(clock.elapsed(), 30000);

    // Without a flag the wait runs its time and still pumps messages.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    KelShared_WaitMs(60, nullptr);
    EXPECT_TRUE(fired);

    // A wait of no time still lets pending messages run.
    fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    KelShared_WaitMs(0, nullptr);
    EXPECT_TRUE(fired);
}

TEST(KelSharedFiles, Windows1252RoundTripWithCrLf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("text.txt");
    // The euro sign is the telling character: Windows-1252 stores it as 0x80, which a plain
    // Latin-1 conversion would not produce.
    const QString line = QStringLiteral("Temp 25 \u00B0C \u00B1 0.5 \u20AC");

    TKelTextFile file;
    ASSERT_TRUE(KelShared_OpenTextWrite(name, file));
    EXPECT_TRUE(file.WriteLine(line));
    EXPECT_TRUE(file.WriteLine(QStringLiteral("PREFIX=  value  ")));
    EXPECT_TRUE(file.WriteLine(QStringLiteral("\u4E2D"))); // not in the code page
    EXPECT_FALSE(QFile::exists(name)) << "the target appears only when the write is complete";
    ASSERT_TRUE(KelShared_CloseTextFile(file));

    QFile raw(name);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The literal is split after \xB0 because the C that follows is a hex digit and would
    // otherwise be taken into the escape. The character outside the code page is written as a
    // question mark.
    EXPECT_EQ(raw.readAll(), QByteArray("Temp 25 \xB0""C \xB1 0.5 \x80\r\nPREFIX=  value  \r\n?\r\n"));
    raw.close();

    ASSERT_TRUE(KelShared_OpenTextRead(name, file));
    QString read;
    ASSERT_TRUE(KelShared_ReadTextLine(file, read, QString(), 0));
    EXPECT_EQ(read, line);
    // The prefix is taken off the line, and 3 trims the blanks at both ends of what is left.
    ASSERT_TRUE(KelShared_ReadTextLine(file, read, "PREFIX=", 3));
    EXPECT_EQ(read, "value");
    EXPECT_FALSE(KelShared_ReadTextLine(file, read, "PREFIX=", 1)); // consumed, no prefix
    EXPECT_FALSE(KelShared_ReadTextLine(file, read, QString(), 0)); // end of file
    EXPECT_TRUE(KelShared_CloseTextFile(file));

    // These two bytes have no character in Windows-1252 and are mapped to the control codes of the
    // same number, so they are not lost on reading.
    EXPECT_EQ(KelShared_FromWindows1252(QByteArray("\x81\x9D", 2)), QStringLiteral("\u0081\u009D"));
    EXPECT_FALSE(KelShared_OpenTextRead(dir.filePath("missing.txt"), file));
}

TEST(KelSharedFiles, AbandonedOrFailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("keep.txt");
    {
        // The inner block closes the file, so the old content is on disk before the next write
        // starts.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    {
        TKelTextFile file;
        ASSERT_TRUE(KelShared_OpenTextWrite(name, file));
        file.WriteLine("half");
        // destroyed without Close: abandoned
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old\r\n"));

    TKelTextFile file;
    EXPECT_FALSE(KelShared_OpenTextWrite(dir.filePath("no/such/folder/x.txt"), file));
    // After a failed open the object has no file behind it, and writing reports failure.
    EXPECT_FALSE(file.WriteLine("x"));

    // Lines ended by LF alone or CR alone read too.
    {
        QFile mixed(dir.filePath("mixed.txt"));
        ASSERT_TRUE(mixed.open(QIODevice::WriteOnly));
        mixed.write("a\nb\rc\r\n");
    }
    ASSERT_TRUE(KelShared_OpenTextRead(dir.filePath("mixed.txt"), file));
    QStringList lines;
    QString line;
    while (KelShared_ReadTextLine(file, line, QString(), 0))
        lines << line;
    // CR followed by LF counts as one line end; taken as two, it would add an empty line after
    // "c".
    EXPECT_EQ(lines, QStringList({"a", "b", "c"}));
}

TEST(KelSharedFiles, CopyFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
    }
    EXPECT_TRUE(KelShared_CopyFile(a, b, true));
    // The flag true refuses an existing target. The first copy passed because b was not there yet,
    // and false then allows the overwrite.
    EXPECT_FALSE(KelShared_CopyFile(a, b, true));
    EXPECT_TRUE(KelShared_CopyFile(a, b, false));
    EXPECT_FALSE(KelShared_CopyFile(dir.filePath("none"), b, false));
    // Read after the copy from a missing source, so this also shows that the failed call left the
    // target whole.
    QFile f(b);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("content"));
}

} // namespace
