/*
 * Reads a drive-definition text file line by line and checks it against the parameter and signal
 * tables, or writes a minimal file of the same format. A section header sets one shared section
 * flag, and that flag decides how the following lines are parsed. A definition line is split into
 * fields, turned into a separate record and checked, and only then copied into the table rows with
 * the same identifier. A failed check throws LoadError, which FileDrive_LoadFlashFile turns into
 * prompts and a false result. The section flags, the version and name flags and SharedTextFile are
 * shared state outside the loader, so they are reset before a load, and loading and writing must
 * not overlap.
 */
#include "model/flashfile.h"

#include "model/appstate.h"
#include "model/sharedfile.h"
#include "model/valueaccess.h"
#include "platform/linereader.h"
#include "platform/prompt.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

// The identifier plus seventeen further fields; buildDefinition reads indexes up to 17, so this
// count and those indexes must change together.
constexpr int kLineFields = 18;
// The identifier and one default for each of the four modes.
constexpr int kDefaultFields = 5;
// The item text and one visibility flag for each of the four modes.
constexpr int kListItemFields = 5;
// Fits the shortest complete line with a closing ";": "A1-02,1,2,3,4;" has 14 characters. Without
// the ";" it has 13 and is skipped without an error.
constexpr int kMinimumDefaultLine = 14;   // shorter default lines are ignored
constexpr int kMinimumParameterLine = 12; // shorter parameter lines are ignored

// Bounds of definition files. A parameter or monitor line (18 short fields)
// or a list item takes a few hundred characters at most; a line of 64 KB is
// far beyond any. A definition of every parameter and signal, each list with
// its 81 items, stays below 4 MB, so a file of 16 MB is far beyond any.
constexpr qsizetype kLongestLine = 64 * 1024;
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

// An error ends the load; it carries the texts that follow the file name,
// one message each.
struct LoadError
{
    explicit LoadError(const QString &text) : Texts{text} {}
    explicit LoadError(const QStringList &texts) : Texts(texts) {}
    QStringList Texts;
};

// The identifier GS-NN of a parameter or U1-NN of a monitor signal.
struct Identifier
{
    // Stored in upper case by both identifier parsers; Names relies on that, as it raises only the
    // row's letter.
    QChar Group;
    QChar SubGroup;
    std::uint16_t Number = 0;

    // The number is padded to two digits, so group A, subgroup 1, number 5 gives "A1-05".
    QString Text() const { return QString(Group) + SubGroup + u'-' + QStringLiteral("%1").arg(Number, 2, 10, QChar(u'0')); }
    bool Names(const PRM_REC &item) const
    {
        return item.Menu.toUpper() == Group && item.Menu_Sub == SubGroup && item.PRMNUM == Number;
    }
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

// Looks at the first five characters only: "b1-03,Title" gives group B, subgroup '1' and number 3.
// What follows them is left to splitFields, and the first field is not compared with the
// identifier again.
std::optional<Identifier> parameterIdentifier(const QString &line)
{
    static const QString groups = QStringLiteral("ABCDEFHLOP");
    // The tests below index up to line[4], so shorter lines must leave here.
    if (line.size() < 5)
        return std::nullopt;
    const QChar group = line[0].toUpper();
    if (!groups.contains(group) || !isDigit(line[1]) || line[2] != u'-' || !isDigit(line[3]) || !isDigit(line[4]))
        return std::nullopt;
    return Identifier{group, line[1], static_cast<std::uint16_t>((line[3].unicode() - u'0') * 10 + line[4].unicode() - u'0')};
}

// Same layout as a parameter identifier, but the group must be U1 and the number 1 to 44; "U1-00"
// and "U1-45" are refused.
std::optional<Identifier> monitorIdentifier(const QString &line)
{
    if (line.size() < 5 || line[0].toUpper() != u'U' || line[1] != u'1' || line[2] != u'-' || !isDigit(line[3])
        || !isDigit(line[4]))
        return std::nullopt;
    const int number = (line[3].unicode() - u'0') * 10 + line[4].unicode() - u'0';
    if (number < 1 || number > 44)
        return std::nullopt;
    return Identifier{u'U', u'1', static_cast<std::uint16_t>(number)};
}

// The fields of a line: separated by ",", ended by ";" or the end of the line.
// hasEnd tells whether a ";" ended them.
QStringList splitFields(const QString &line, bool *hasEnd = nullptr)
{
    // Text behind the first ";" is dropped, so a remark may follow it. "A1-02, 1,2,3,4; note"
    // gives the five fields "A1-02", "1", "2", "3" and "4".
    const qsizetype end = line.indexOf(u';');
    if (hasEnd)
        *hasEnd = end >= 0;
    QStringList fields = line.left(end >= 0 ? end : line.size()).split(u',');
    for (QString &field : fields)
        field = KelShared_Trim(field);
    return fields;
}

// Checks the number of fields of a line of the given length.
void checkFieldCount(const QStringList &fields, int wanted, int lineNumber)
{
    // A comma behind the last field already counts as one field more, so a line must end without
    // one.
    if (fields.size() > wanted)
        throw LoadError{QStringLiteral(" To many variables in Parameter line ") + QString::number(lineNumber)
                        + QStringLiteral(" Error, flash file not loaded!")};
    // Only the last wanted field is tested for being empty. An empty field further left passes
    // here and is left to the code that converts it. Once this returns, indexes 0 to wanted - 1
    // exist.
    if (fields.size() < wanted || fields[wanted - 1].isEmpty())
        throw LoadError{QStringLiteral(" To few variables in Parameter line ") + QString::number(lineNumber)
                        + QStringLiteral(" Error, flash file not loaded!")};
}

// The leading integer part of a text (optional sign, digits); 0 without digits.
std::int64_t leadingInteger(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Beyond the largest whole drive value the number stays at that value.
    constexpr std::int64_t largest = std::numeric_limits<Currency>::max() / CURRENCY_ONE;
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i].unicode() - u'0';
        // The test comes before the multiplication, so value * 10 + digit cannot pass the limit.
        // With a limit of 95 and digit 7 the bound is (95 - 7) / 10 = 8: 8 becomes 87, while 9
        // would give 97 and is set to 95. Further digits then keep the value at the limit.
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    return negative ? -value : value;
}

// The caller keeps the number within the whole drive values, since the multiplication does not
// check for overflow; leadingInteger limits its result for this reason.
Currency wholeValue(std::int64_t number)
{
    return static_cast<Currency>(number) * CURRENCY_ONE;
}

// Whole part of a drive value.
std::int64_t wholeNumber(Currency value)
{
    // Integer division drops the fraction towards zero: 2.5 gives 2 and -2.5 gives -2.
    return value / CURRENCY_ONE;
}

// A word that may stand in a numeric field, with the whole number it is read as. The number goes
// through the same range checks as a typed one, so its size relative to the other tables matters:
// a default of MININPV equals a minimum of MININPV and therefore lies in range.
struct Token
{
    const char16_t *Text;
    std::int64_t Value;
};

constexpr std::array kDefaultTokens{
    Token{u"MININPV", -1000000},  Token{u"MAXINPV", -1000001},  Token{u"DCBUSLVN", 1000001},
    Token{u"MINDCBUS", -1000002}, Token{u"MAXDCBUS", 1000002},  Token{u"MAXINPV08", 1000000},
    Token{u"INVRC01", -999999},   Token{u"INVRC02", -999998},   Token{u"INVRC03", -999997},
    Token{u"INVRC04", -999996},   Token{u"INVRCI4+5", -999995}, Token{u"INVRC06", -999994},
    Token{u"INVRC07", -999993},   Token{u"INVRC08", -999992},   Token{u"INVRC09", -999991},
    Token{u"INVRC10", -999990},
};
// Each field has its own table because one word can have different numbers: INVRC10 is -999990 as
// a minimum and 999999 as a maximum.
constexpr std::array kMinimumTokens{
    Token{u"MININPV", -1000000}, Token{u"MINDCBUS", -1000001}, Token{u"INVRC01", -999999},
    Token{u"INVRC02", -999998},  Token{u"INVRC03", -999997},   Token{u"INVRC04", -999996},
    Token{u"INVRC05", -999995},  Token{u"INVRC06", -999994},   Token{u"INVRC07", -999993},
    Token{u"INVRC08", -999992},  Token{u"INVRC09", -999991},   Token{u"INVRC10", -999990},
};
constexpr std::array kMaximumTokens{
    Token{u"MAXINPV", 1000000}, Token{u"MAXDCBUS", 1000001}, Token{u"INVRC10", 999999}, Token{u"INVRC11", 999998},
    Token{u"INVRC12", 999997},  Token{u"INVRC13", 999996},   Token{u"INVRC14", 999995}, Token{u"INVRC15", 999994},
    Token{u"INVRC16", 999993},  Token{u"INVRC17", 999992},   Token{u"INVRC18", 999991}, Token{u"INVRC19", 999990},
    Token{u"INVRC20", 999989},
};
constexpr std::array kDivisorTokens{Token{u"INVRSTEP", 999100}};

// A number with "." as decimal point, or one of the placeholder tokens of the
// field; nothing for a text that is neither or a number beyond every drive value.
template<std::size_t N>
std::optional<Currency> fieldValue(const QString &text, const std::array<Token, N> &tokens)
{
    // Tokens are tried before the number conversion and must match exactly, including case.
    // Parameter and monitor lines keep their case, so "mininpv" is not taken as a token.
    for (const Token &token : tokens)
        if (text == QStringView(token.Text))
            return wholeValue(token.Value);
    Currency value = 0;
    if (!KelShared_TryTextToCurrency(text, true, value))
        return std::nullopt;
    return value;
}

bool beginsWith(const QString &field, QChar letter)
{
    // Only the first character counts, in either case: "V", "v" and "Visible" all match 'V'. An
    // empty field does not match. The letter passed in must be upper case.
    return !field.isEmpty() && field[0].toUpper() == letter;
}

bool isAcceptedDivisor(Currency divisor)
{
    // Exactly 1, 10, 100, 1000 or 10000 as a drive value; zero, negative and fractional divisors
    // are refused.
    return divisor == CURRENCY_ONE || divisor == 10 * CURRENCY_ONE || divisor == 100 * CURRENCY_ONE
           || divisor == 1000 * CURRENCY_ONE || divisor == 10000 * CURRENCY_ONE;
}

// A definition line turned into a record, before it replaces any row.
struct Definition
{
    Identifier Id;
    PRM_REC Record;
};

// A whole number of a field that holds minimum..maximum; nothing for any
// other text (a fraction, a number out of the range, a text that is no number).
std::optional<std::int64_t> fieldWholeNumber(const QString &text, std::int64_t minimum, std::int64_t maximum)
{
    std::int64_t value = 0;
    if (!KelShared_TryTextToInt64(text, value) || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// Throws LoadError for a numeric field that does not hold a number of its
// field: a register, kind or help type that is no whole number in its range,
// or a default, minimum, maximum or divisor that is neither a placeholder
// token nor a drive value.
Definition buildDefinition(const Identifier &id, const QStringList &fields, bool monitor, int lineNumber)
{
    // Builds the error without throwing it, so that both converters below report a bad field with
    // the same text and line number.
    const auto rangeError = [lineNumber] {
        return LoadError{QStringLiteral(" Range check Error in line : ") + QString::number(lineNumber)
                         + QStringLiteral(", flash file not loaded!")};
    };
    // The upper limit is that of the target type, so the casts to 16 and 8 bits below lose
    // nothing. A register of 65536, for example, is an error and does not become 0.
    const auto whole = [&](const QString &text, std::int64_t maximum) {
        const std::optional<std::int64_t> value = fieldWholeNumber(text, 0, maximum);
        if (!value)
            throw rangeError();
        return *value;
    };
    const auto number = [&](const QString &text, const auto &tokens) {
        const std::optional<Currency> value = fieldValue(text, tokens);
        if (!value)
            throw rangeError();
        return *value;
    };
    // Field order: 0 identifier, 1 title, 2 range text, 3 register, 4 to 7 defaults by mode, 8
    // minimum, 9 maximum, 10 divisor, 11 to 14 visibility by mode, 15 kind, 16 running flag, 17
    // help type.
    Definition definition;
    definition.Id = id;
    PRM_REC &r = definition.Record;
    r.Menu = id.Group;
    r.Menu_Sub = id.SubGroup;
    r.PRMNUM = id.Number;
    r.Title = fields[1];
    r.PRMADDR = static_cast<std::uint16_t>(whole(fields[3], std::numeric_limits<std::uint16_t>::max()));
    for (int mode = 0; mode < 4; ++mode)
        r.Value_Index[static_cast<std::size_t>(mode)] = number(fields[4 + mode], kDefaultTokens);
    TPrmRange range;
    range.Minimum = number(fields[8], kMinimumTokens);
    range.Maximum = number(fields[9], kMaximumTokens);
    range.Ext = fields[2];
    // A definition line has one minimum and maximum, so the record gets a single range that serves
    // all four modes.
    r.Range_Step.Ranges = {range};
    r.Range_Step.Divisor = number(fields[10], kDivisorTokens);
    for (int mode = 0; mode < 4; ++mode)
        r.Visible_M1[static_cast<std::size_t>(mode)] = beginsWith(fields[11 + mode], u'V');
    r.EDIT_TYPE = static_cast<std::uint8_t>(whole(fields[15], std::numeric_limits<std::uint8_t>::max()));
    r.RUNNING = beginsWith(fields[16], u'R');
    r.HELP_TYPE = static_cast<std::uint8_t>(whole(fields[17], std::numeric_limits<std::uint8_t>::max()));
    // Sets the entries from 5 upwards for a signal and from 8 upwards for a parameter; the lower
    // ones keep the state of a new record.
    for (std::size_t v = monitor ? 5 : 8; v < r.FLASHNO_INDEX.size(); ++v)
        r.FLASHNO_INDEX.set(v);
    return definition;
}

// One load of the file open in SharedTextFile. With mode 1 the accepted lines are written to the
// tables as they are read, so rows changed before a later error stay changed. With another mode
// the same checks run and the tables are left alone. The list is held by reference and must
// outlive the loader.
class FlashFileLoader
{
public:
    FlashFileLoader(const TDriveItemList &list, std::uint16_t mode) : m_list(list), m_apply(mode == 1) {}

    // Throws LoadError.
    void Run()
    {
        QString raw;
        while (nextLine(raw)) {
            const QString trimmed = KelShared_Trim(raw);
            // The section in force before this line decides about its case. Titles and item texts
            // are stored as written, so these sections keep their case, and a header that ends one
            // of them must be in upper case; "[flash no.]" is recognised elsewhere but not there.
            const bool keepCase = InFlashNameSection || InFlashParametersSection || InFlashMonitorSection;
            handleLine(keepCase ? trimmed : FileShared_UpperAscii(trimmed));
        }
        // Checked at the end because the default and monitor sections can be read without a
        // version or name; only the parameter section demands them in advance. An empty file stops
        // here as well.
        if (!FlashNameSeen)
            throw LoadError{QStringLiteral(" FLASH NAME INFORMATION MISSING! flash file not loaded!")};
        if (!VersionSeen)
            throw LoadError{QStringLiteral(" ") + QStringLiteral("Software Version")
                            + QStringLiteral(" MISSING! flash file not loaded!")};
    }

private:
    // Returns false only at the end of the file; a read that fails earlier throws. Run and
    // readListBlock both read through here, so the line number also counts blank lines and list
    // items and fits the position in the file.
    bool nextLine(QString &line)
    {
        if (SharedTextFile.Eof())
            return false;
        const bool read = SharedTextFile.ReadLine(line);
        // Counted before the failure tests, so that an overlong line is reported under its own
        // number.
        ++m_lineNumber;
        // A line longer than any the file holds is not recognised.
        if (!read && SharedTextFile.LineTooLong())
            failAtLine(" Unknown Parameter line : ", ", flash file not loaded!");
        if (!read)
            throw LoadError{QStringLiteral(" Unexpected end of flash file! flash file not loaded!")};
        return true;
    }

    static void enter(bool &section)
    {
        // Clears first and sets second, since the flag passed in is one of those being cleared. At
        // most one section is therefore active.
        FileShared_ClearSections();
        section = true;
    }

    // Returns true when the line was a header and is used up. An unknown text in brackets returns
    // false and is then handled as content of the current section.
    bool handleHeader(const QString &line)
    {
        if (line == u"[FLASH FILE INFORMATION]")
            enter(InFlashFileInfoSection);
        else if (line == u"[FLASH NO.]")
            enter(InFlashNoSection);
        else if (line == u"[FLASH NAME]")
            enter(InFlashNameSection);
        else if (line == u"[CASE TITLE]")
            enter(InCaseTitleSection);
        else if (line == u"[SERIAL ADDRESS]")
            enter(InSerialAddressSection);
        else if (line == u"[DEFAULT PARAMETERS]")
            enter(InDefaultParametersSection);
        else if (line == u"[FLASH MONITOR]")
            enter(InFlashMonitorSection);
        else if (line == u"[FLASH PARAMETERS]") {
            // Both facts must have come from content lines further up, not just from their
            // headers. If both are missing, the error carries two messages, so the user sees them
            // together.
            if (!VersionSeen || !FlashNameSeen) {
                QStringList missing;
                if (!VersionSeen)
                    missing << QStringLiteral(" ") + QStringLiteral("Software Version")
                                   + QStringLiteral(" Information must be set before parameter section!, flash file "
                                                    "not loaded!");
                if (!FlashNameSeen)
                    missing << QStringLiteral(
                        " FLASH NAME Information must be set before parameter section!, flash file not loaded!");
                throw LoadError{missing};
            }
            enter(InFlashParametersSection);
        } else
            return false;
        return true;
    }

    void handleLine(const QString &line)
    {
        // Headers are tested before any section content, so a header ends whichever section is
        // active.
        if (handleHeader(line) || line.isEmpty())
            return;
        if (InFlashNoSection) {
            // Inner spaces do not count towards the six characters: "01 10" becomes "0110". Only
            // the length is checked here, and a second line in the section replaces the version of
            // the first.
            QString digits = line;
            digits.remove(u' ');
            if (digits.size() > 6)
                throw LoadError{QStringLiteral(" FLASH NO. line Error, flash file not loaded!")};
            FileSoftwareVersion = FileShared_VersionNumber(digits);
            VersionSeen = true;
        } else if (InFlashNameSection) {
            FlashNameSeen = true;
        } else if (InDefaultParametersSection) {
            if (line.size() >= kMinimumDefaultLine)
                handleDefaultLine(line);
        } else if (InFlashParametersSection) {
            // Shorter lines are skipped without an error. The lines of a list do not come through
            // here, as readListBlock has already consumed them.
            if (line.size() >= kMinimumParameterLine)
                handleParameterLine(line);
        } else if (InFlashMonitorSection) {
            // No minimum length applies here: a line that is not empty must be a full monitor
            // definition or the load ends.
            handleMonitorLine(line);
        }
        // [FLASH FILE INFORMATION], [CASE TITLE], [SERIAL ADDRESS] and lines
        // before the first header have no effect on the model.
    }

    [[noreturn]] void failAtLine(const char *before, const char *after) const
    {
        throw LoadError{QLatin1String(before) + QString::number(m_lineNumber) + QLatin1String(after)};
    }

    // Changes only the four mode values of existing rows. An identifier that no row has changes
    // nothing and raises no error, unlike in replaceRows.
    void handleDefaultLine(const QString &line)
    {
        const std::optional<Identifier> id = parameterIdentifier(line);
        if (!id)
            failAtLine(" Unknown Parameter line : ", ", flash file not loaded!");
        const QStringList fields = splitFields(line);
        checkFieldCount(fields, kDefaultFields, m_lineNumber);
        std::array<Currency, 4> defaults{};
        // The first field is the identifier, hence the 1 + mode. Only the leading integer counts:
        // "50.7" is read as 50, and a text without digits as 0.
        for (int mode = 0; mode < 4; ++mode)
            defaults[static_cast<std::size_t>(mode)] = wholeValue(leadingInteger(fields[1 + mode]));
        // Several rows may share an identifier, so the search does not stop at the first. All of
        // them are checked, each mode against its own limits, before the second loop writes any; a
        // refused line thus leaves every row as it was. Rows of group P are not compared with
        // limits.
        for (int n = 1; n <= ParameterCount; ++n) {
            const PRM_REC *item = Prm_Item(m_list, n);
            if (!item || !id->Names(*item) || id->Group == u'P')
                continue;
            for (int mode = 0; mode < 4; ++mode) {
                const Currency value = defaults[static_cast<std::size_t>(mode)];
                if (value < Prm_GetMinimum(m_list, n, mode) || value > Prm_GetMaximum(m_list, n, mode))
                    failAtLine(" Default value not in range in Line : ", ", flash file not loaded!");
            }
        }
        if (!m_apply)
            return;
        for (int n = 1; n <= ParameterCount; ++n) {
            const PRM_REC *item = Prm_Item(m_list, n);
            if (item && id->Names(*item))
                for (int mode = 0; mode < 4; ++mode)
                    Prm_SetColumnValue(m_list, n, mode, false, defaults[static_cast<std::size_t>(mode)]);
        }
    }

    // The checks shared by parameter and monitor lines.
    void checkDefinition(const PRM_REC &r) const
    {
        const Currency minimum = PrmRangeStep_Get(r.Range_Step, 1);
        const Currency maximum = PrmRangeStep_Get(r.Range_Step, 2);
        if (minimum > maximum)
            failAtLine(" Range check Error in line : ", ", flash file not loaded!");
        if (!isAcceptedDivisor(r.Range_Step.Divisor))
            failAtLine(" Default value not in range in Line : ", ", flash file not loaded!");
        for (int mode = 0; mode < 4; ++mode) {
            const Currency value = r.Value_Index[static_cast<std::size_t>(mode)];
            if (value < minimum || value > maximum)
                failAtLine(" Default value not in range in Line : ", ", flash file not loaded!");
        }
    }

    // The steps run from parsing through the checks to the list block, and the table is touched
    // last. An error anywhere, even in the last list item, leaves the rows of this parameter
    // unchanged.
    void handleParameterLine(const QString &line)
    {
        const std::optional<Identifier> id = parameterIdentifier(line);
        if (!id)
            failAtLine(" Unknown Parameter line : ", ", flash file not loaded!");
        const QStringList fields = splitFields(line);
        checkFieldCount(fields, kLineFields, m_lineNumber);
        Definition definition = buildDefinition(*id, fields, false, m_lineNumber);
        const PRM_REC &r = definition.Record;
        // Outside group P a definition may not change the kind of an existing row. The message
        // follows the row's present kind: if it is a list (1) and the line says 0, the first one
        // appears, otherwise the second.
        if (id->Group != u'P') {
            for (int n = 1; n <= ParameterCount; ++n) {
                const PRM_REC *item = Prm_Item(m_list, n);
                if (!item || !id->Names(*item) || item->EDIT_TYPE == r.EDIT_TYPE)
                    continue;
                if (item->EDIT_TYPE == 1)
                    failAtLine(" Parameter is a Drop Down List in line : ", ", flash file not loaded!");
                failAtLine(" Parameter is not a Drop Down List in line : ", ", flash file not loaded!");
            }
        }
        // Must come before the list is read: reading the list moves the line number on, and an
        // error here would then name a list line and not the definition.
        checkDefinition(r);
        // A list definition continues on the following lines, which are consumed even when nothing
        // is applied, so that the main loop goes on behind "[LIST END]".
        if (r.EDIT_TYPE == 1)
            readListBlock(definition);
        else if (r.EDIT_TYPE != 0)
            failAtLine(" Unknown Type specified in Line : ", ", flash file not loaded!");
        replaceRows(m_list, ParameterCount, definition, false);
    }

    void handleMonitorLine(const QString &line)
    {
        const std::optional<Identifier> id = monitorIdentifier(line);
        if (!id)
            failAtLine(" Unknown Parameter line : ", ", flash file not loaded!");
        const QStringList fields = splitFields(line);
        checkFieldCount(fields, kLineFields, m_lineNumber);
        const Definition definition = buildDefinition(*id, fields, true, m_lineNumber);
        checkDefinition(definition.Record);
        const int kind = definition.Record.EDIT_TYPE;
        // A signal of kind 1 is checked like the others, but no row is replaced.
        if (kind == 1)
            return;
        if (kind != 0 && kind != 12)
            failAtLine(" Unknown Type specified in Line : ", ", flash file not loaded!");
        // Signals live in SignalList, not in the list given to the loader, so applying a file
        // changes that table too.
        replaceRows(SignalList, SignalCount, definition, true);
    }

    // List errors name the parameter by its identifier and carry no line number.
    [[noreturn]] void failList(const Identifier &id, const char *before, const char *after) const
    {
        throw LoadError{QLatin1String(before) + id.Text() + QLatin1String(after)};
    }

    // Fills ValueSTR of the new record from the lines between "[LIST START]" and "[LIST END]".
    // These lines are compared as they were read, without the trimming done in Run. The record's
    // range must already be checked, since the item values are tested against it.
    void readListBlock(Definition &definition)
    {
        const Identifier &id = definition.Id;
        DESC_REC &items = definition.Record.ValueSTR;
        QString line;
        if (!nextLine(line))
            throw LoadError{QStringLiteral(" Unexpected end of flash file! flash file not loaded")};
        if (line != u"[LIST START]")
            failList(id, " LIST HEADER DOES NOT MATCH : LIST ", " flash file not loaded!");
        const std::int64_t minimum = wholeNumber(PrmRangeStep_Get(definition.Record.Range_Step, 1));
        const std::int64_t maximum = wholeNumber(PrmRangeStep_Get(definition.Record.Range_Step, 2));
        // Starts below zero so that an item 00 is accepted as the first.
        int previous = -1;
        for (;;) {
            if (!nextLine(line))
                throw LoadError{QStringLiteral(" Unexpected end of flash file! flash file not loaded!")};
            if (line == u"[LIST END]")
                break;
            // The next tests index the first three characters, so shorter lines, blank ones
            // included, are refused first.
            if (line.size() <= 2)
                failList(id, " LIST ITEM ERROR : LIST ", "! Flash file not loaded!");
            const int high = hexDigit(line[0]);
            const int low = hexDigit(line[1]);
            if (high < 0 || low < 0 || (line[2] != u'-' && line[2] != u':'))
                failList(id, " LIST ITEM IDENTIFICATION ERROR : LIST ", "! flash file not loaded!");
            // The two hex digits give 0 to 255: "1F:Text" is 1 * 16 + 15 = 31.
            const int value = high * 16 + low;
            // Strictly ascending, so a value that appears twice is refused as well.
            if (value <= previous)
                failList(id, " LIST ERROR, NOT IN ASCENDING ORDER! : LIST ", "! Flash file not loaded!");
            if (value < minimum || value > maximum)
                failList(id, " LIST ERROR, LIST ITEM NOT IN SPECIFIED RANGE! : LIST ", "! Flash file not loaded!");
            // Tested before the item is stored, because TOTAL is the index of the next slot.
            if (items.TOTAL >= DESC_SLOTS)
                failList(id, " MAX. NUMBER OF ITEMS EXCEEDED : LIST ", "! flash file not loaded!");
            const qsizetype end = line.indexOf(u';');
            const bool ended = end >= 0;
            // Stricter than splitFields: the ";" is required. The fields are not trimmed either,
            // so the item text keeps its spaces and its "1F:" prefix.
            const QStringList fields = line.left(ended ? end : line.size()).split(u',');
            if (!ended || fields.size() != kListItemFields)
                failList(id, " LIST ITEM ERROR : LIST ", "!");
            const auto slot = static_cast<std::size_t>(items.TOTAL);
            items.STRARRAY[slot] = fields[0];
            for (int mode = 0; mode < 4; ++mode)
                items.ENABLE_A[slot][static_cast<std::size_t>(mode)] =
                    beginsWith(KelShared_Trim(fields[1 + mode]), u'V');
            // A line carries flags for four modes only; the fifth entry is switched off, as
            // applyDefinition does for Visible_M1.
            items.ENABLE_A[slot][4] = false;
            items.TRVALUE[slot] = static_cast<std::uint16_t>(value);
            ++items.TOTAL;
            previous = value;
        }
        if (items.TOTAL == 0)
            failList(id, " LIST CONTAINS NO ITEMS : LIST ", " flash file not loaded!");
        for (int mode = 0; mode < 4; ++mode) {
            const std::int64_t wanted = wholeNumber(definition.Record.Value_Index[static_cast<std::size_t>(mode)]);
            for (int i = 0; i < items.TOTAL; ++i)
                if (items.ENABLE_A[static_cast<std::size_t>(i)][static_cast<std::size_t>(mode)]
                    && items.TRVALUE[static_cast<std::size_t>(i)] == wanted)
                    return;
        }
        failList(id, " DEFAULT VALUE NOT IN LIST : LIST ", "!");
    }

    // Puts the definition in place of every row with its identifier. The row
    // keeps its place, identifier text, save key, list identity, roles and the
    // fields a definition line does not carry.
    void replaceRows(const TDriveItemList &list, int count, const Definition &definition, bool monitor) const
    {
        // Set whether or not the definition is applied, so an unknown identifier is an error in a
        // mere check too.
        bool found = false;
        for (int n = 1; n <= count; ++n) {
            PRM_REC *item = monitor ? Osc_Item(list, n) : Prm_Item(list, n);
            if (!item || !definition.Id.Names(*item))
                continue;
            found = true;
            if (m_apply)
                applyDefinition(*item, definition.Record);
        }
        if (found)
            return;
        if (monitor)
            throw LoadError{QStringLiteral(" UNKNOWN MONITOR PARAMETER : LIST ") + definition.Id.Text()
                            + QStringLiteral("! flash file not loaded!")};
        throw LoadError{QStringLiteral(" UNKNOWN PARAMETER : LIST ") + definition.Id.Text()
                        + QStringLiteral("! file not loaded!")};
    }

    static void applyDefinition(PRM_REC &item, const PRM_REC &r)
    {
        // The comparison in Names ignores the case of the row's letter; after this the row holds
        // it in upper case.
        item.Menu = r.Menu;
        item.Menu_Sub = r.Menu_Sub;
        item.PRMNUM = r.PRMNUM;
        item.PRMADDR = r.PRMADDR;
        item.Title = r.Title;
        item.Range_Step = r.Range_Step;
        for (std::size_t mode = 0; mode < 4; ++mode) {
            item.Value_Index[mode] = r.Value_Index[mode];
            item.Visible_M1[mode] = r.Visible_M1[mode];
        }
        item.Visible_M1[4] = false;
        // The default column takes the value of the active control mode. The clamp keeps the index
        // within the four values: a ControlMode of 4 uses entry 3.
        item.Value_Index[COL_DEFAULT] = r.Value_Index[static_cast<std::size_t>(std::clamp<int>(ControlMode, 0, 3))];
        item.EDIT_TYPE = r.EDIT_TYPE;
        item.RUNNING = r.RUNNING;
        item.HELP_TYPE = r.HELP_TYPE;
        item.FLASHNO_INDEX = r.FLASHNO_INDEX;
        // Replaces the whole list. For a line of kind 0 this is the list of a new record, so items
        // the row had before do not remain.
        item.ValueSTR = r.ValueSTR;
        item.Refresh_Prm = true;
    }

    const TDriveItemList &m_list;
    bool m_apply;
    int m_lineNumber = 0;
};

} // namespace

// Four digits are the minimum width: 110 gives "0110.A53F" and 12345 gives "12345.A53F".
QString FileDrive_FlashFileName(std::uint16_t number)
{
    return QStringLiteral("%1.A53F").arg(number, 4, 10, QChar(u'0'));
}

// Returns true when the whole file was accepted. Mode 1 also writes the definitions to the tables;
// other modes only check them.
bool FileDrive_LoadFlashFile(const QString &fileName, const TDriveItemList &list, std::uint16_t mode)
{
    // Run depends on the version and name flags describing this file alone, so the reset comes
    // before anything is read.
    FileShared_ResetReadState();
    // Asked before the file is opened, so a refusal leaves nothing to close.
    if (const std::optional<QString> refused =
            TextFile_RefusalMessage(fileName, kLargestFile, QStringLiteral("a drive-definition file"))) {
        Prompt_Error(*refused);
        return false;
    }
    if (!KelShared_OpenTextRead(fileName, SharedTextFile, kLongestLine)) {
        Prompt_Message(QStringLiteral("Unable to open file for read access."));
        return false;
    }
    FlashFileLoader loader(list, mode);
    bool ok = true;
    try {
        loader.Run();
    } catch (const LoadError &error) {
        // One prompt for each text; a parameter section reached without version and name produces
        // two.
        for (const QString &text : error.Texts)
            Prompt_Error(fileName + text);
        ok = false;
    }
    // Reached after success and after a LoadError alike, because the error is caught above;
    // SharedTextFile must be free for its next user.
    SharedTextFile.Close();
    return ok;
}

// Writes a file with a version and a name but no definitions. It holds just what Run demands at
// its end, so loading it sets the version and changes no row.
bool CtrlSel_CreateSpecialFlashFile(std::uint16_t number)
{
    const QString name = FileDrive_FlashFileName(number);
    if (!KelShared_OpenTextWrite(VarDrive_ProgramFileForWrite(name), SharedTextFile))
        return false;
    SharedTextFile.WriteLine(QStringLiteral("[FLASH FILE INFORMATION]"));
    SharedTextFile.WriteLine(QStringLiteral("FILE TYPE  : QD70 FILE 1.9.0.2"));
    SharedTextFile.WriteLine(QStringLiteral("DATE       : ")
                             + KelShared_FileDateTimeText(QDateTime::currentDateTime()));
    SharedTextFile.WriteLine(QStringLiteral("[FLASH NO.]"));
    // The name without its extension, such as "0110". A 16-bit number has at most five digits,
    // which stays within the six characters the loader accepts.
    SharedTextFile.WriteLine(name.left(name.indexOf(u'.')));
    SharedTextFile.WriteLine(QStringLiteral("[FLASH NAME]"));
    // The loader skips the blank line; the text after it is what counts as the flash name.
    SharedTextFile.WriteLine();
    SharedTextFile.WriteLine(QStringLiteral("Special software file"));
    return SharedTextFile.Close();
}
