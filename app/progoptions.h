// The program options: flags and the node count of the network scan, kept in
// the settings store under "SOFTWARE\KOVA\QD70\SETUP", section "PRG", and
// mirrored in the program-wide variables of model/appstate.h. These are the
// reading and writing rules without any window; the program properties
// window shows them.
#pragma once

#include "model/reg.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr const char *ProgOptions_Path = "SOFTWARE\\KOVA\\QD70\\SETUP";
inline constexpr const char *ProgOptions_Section = "PRG";

// One flag of the section: its key, the check box that shows it with caption
// and hint, the default of a missing or damaged value, whether the window
// offers the check box, and the program variable (nullptr: kept only).
struct TProgOption
{
    const char *Key;
    const char *Control;
    const char *Caption;
    const char *Hint;
    bool Default;
    bool Shown;
    bool *Variable;
};

inline constexpr std::size_t ProgOptionCount = 25;
using TProgOptionTable = std::array<TProgOption, ProgOptionCount>;
const TProgOptionTable &ProgOptions_Table();
// Index of a key in the table, -1 when it is none of the flags.
int ProgOptions_IndexOf(const QString &key);

// The node count: at most 3 characters, 1 to 254, 16 when missing.
inline constexpr std::int32_t ProgOptions_NodeCountMin = 1;
inline constexpr std::int32_t ProgOptions_NodeCountMax = 254;
inline constexpr std::int32_t ProgOptions_NodeCountDefault = 16;
inline constexpr int ProgOptions_NodeCountLength = 3;
TKeyValueSettings_Integer ProgOptions_NodeCountKey();

// What the window shows and writes: every flag in table order and the node
// count as the text of its edit.
struct TProgOptionValues
{
    std::array<bool, ProgOptionCount> Flags{};
    QString NodeCount;

    bool Flag(const QString &key) const;
    void SetFlag(const QString &key, bool on);
};

// The stored values with the defaults of the table; the node count clamped.
TProgOptionValues ProgOptions_Read(TReg &reg);
// Writes every flag as "1" or "0"; the node count only when its text is an
// integer (clamped to 1..254). Returns false when a value did not reach the store.
bool ProgOptions_Write(TReg &reg, const TProgOptionValues &values);
// Reads every option into its program variable (start-up and after Accept).
void ProgOptions_Load(TReg &reg);
// The same through a settings store of its own on the options' path.
void ProgOptions_LoadFromStore();

// Characters the node-count edit lets through: digits, "-", "." (and
// Backspace, which an edit always allows).
bool ProgOptions_NodeCountCharAllowed(QChar c);
// The node-count text on leaving its edit: empty or 0 or less gives "1",
// above 254 gives "254"; text that is no number stays as it is.
QString ProgOptions_NormalizeNodeCount(const QString &text);
