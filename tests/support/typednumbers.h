// The numbers a user types or pastes into a number entry, and what every
// number entry of the program makes of them under the system locale: the
// number meant, whichever decimal mark was used, or a refusal with a message;
// never another number.
//
// An entry's cases run in a suite whose name ends in "UnderLocale" (see
// systemlocale.h), started for each locale by ExpectPassesUnderLocales.
#pragma once

#include "model/kelshared.h"

#include <QString>

#include <optional>
#include <vector>

class QLineEdit;

namespace qd70test {

struct TypedNumber
{
    static constexpr double Refused = -1e9;
    bool Typed;       // key by key, else pasted
    const char *Text; // UTF-8, as typed or pasted ("D": the locale's decimal mark, "G": its grouping)
    double Meant;     // the number meant; for a refused text: Refused
    // For a text whose one "." or "," may mark the decimals (Meant) as well as
    // group the digits in threes: the number where the locale groups with it.
    // Where the locale's decimal mark is neither "." nor ",", the text is
    // refused.
    double Grouped = Refused;
    bool MayGroup = false;

    // The entry's text before it is left: the text as typed or pasted.
    QString InEdit() const;
    // The number the system locale makes of the text, or Refused.
    double Value() const;
    bool IsRefused() const { return Value() == Refused; }
};

// The cases, the same for every entry.
const std::vector<TypedNumber> &TypedNumbers();

// The UTF-8 text with "D" and "G" replaced by the system locale's decimal mark and grouping.
QString LocalNumberText(const char *text);

// Gives the edit the focus, selects its text and types (key by key) or
// pastes the text (taken as LocalNumberText) over it.
void EnterNumber(QLineEdit *edit, bool typed, const char *text);
inline void EnterNumber(QLineEdit *edit, const TypedNumber &number)
{
    EnterNumber(edit, number.Typed, number.Text);
}

// The warning of a refused text, under the system locale.
QString RefusedNumberWarning(const QString &text);

// While it lives, the program's number format is taken from the system
// locale, as at start; the format before is put back after.
class SystemNumberFormat
{
public:
    SystemNumberFormat();
    ~SystemNumberFormat();
    SystemNumberFormat(const SystemNumberFormat &) = delete;
    SystemNumberFormat &operator=(const SystemNumberFormat &) = delete;

private:
    KelNumberFormat m_saved;
};

// A fixture whose cases run with the program's number format taken from the
// system locale, from after the base fixture's own set-up to before its tear-down.
template <class Base> class UnderSystemNumberFormat : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        m_format.emplace();
    }
    void TearDown() override
    {
        m_format.reset();
        Base::TearDown();
    }

private:
    std::optional<SystemNumberFormat> m_format;
};

// Runs the cases chosen by the filter under locales whose decimal mark is
// ".", "," and neither (U+066B of ar_EG and fa_IR, with their own digits),
// grouping with ",", ".", no-break spaces and U+066C.
void ExpectPassesUnderLocales(const QString &filter);

} // namespace qd70test
