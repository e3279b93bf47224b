/*
 * Moves the program options between a settings store and the program-wide variables, driven by one
 * static table. Reading, writing and loading walk that table in order, so position i in the table
 * and position i in TProgOptionValues::Flags are the same option. Writing does not touch the
 * program variables, so a load has to follow before changed options take effect. The node count
 * travels beside the flags as text and becomes a number only when it is loaded.
 */
#include "app/progoptions.h"

#include "model/appstate.h"

namespace {

const QString section()
{
    return QString::fromLatin1(ProgOptions_Section);
}

} // namespace

// The key numbers have gaps, so an option's position cannot be worked out from its key: "L12"
// stands at index 9. The first entry is the one whose key and control name differ. Entries may be
// reordered, but ProgOptionCount must match their number.
const TProgOptionTable &ProgOptions_Table()
{
    static const TProgOptionTable table{{
        {"L1A", "L1", "Standard software", "Software works independent from firmware revision", false, true, &Prg_L1A},
        {"L2", "L2", "Parameter change confirmation (QD70)", "Confirmation before parameters are changed in memory.",
         false, true, &Prg_L2},
        {"L3", "L3", "Automatically scan for QD70 type after going online", "Automatically scan type after going online",
         false, true, &Prg_L3},
        {"L4", "L4", "Show welcome screen at program startup", "", true, false, &Prg_L4},
        {"L5", "L5", "Startup questions (e.g. QD70 connected, etc.)", "", false, false, &Prg_L5},
        {"L6", "L6", "Open Visual setup screen first after startup", "", false, false, &Prg_L6},
        {"L7", "L7", "Open parameter overview window after reading parameters from the QD70", "", true, true, &Prg_L7},
        {"L8", "L8", "Open user information screen after a file has been loaded", "", true, true, &Prg_L8},
        {"L9", "L9", "Transparent Software ++", "", false, false, nullptr},
        {"L12", "L12", "Show information dialog window after automatic QD70 scan", "", true, true, &Prg_L12},
        {"L13", "L13", "Open parameter overview after a file has been loaded", "", true, true, &Prg_L13},
        {"L14", "L14", "Serial heartbeat", "", true, false, nullptr},
        {"L15", "L15", "Factory mode", "Allow editing of advanced parameters", false, false, &AdvancedMode},
        {"L16", "L16", "RUN command confirmation", "", false, true, &Prg_L16},
        {"L17", "L17", "STOP command confirmation", "", false, true, &Prg_L17},
        {"L18", "L18", "RESET command confirmation", "", false, true, &Prg_L18},
        {"L19", "L19", "Reference change confirmation", "", false, true, &Prg_L19},
        {"L20", "L20", "Parameter change confirmation (Program)",
         "Confirmation before parameters are changed in program memory.", false, true, &Prg_L20},
        {"L21", "L21", "Show confirmation for closing the digital operator when serial control is active", "", true,
         true, &Prg_L21},
        {"L22", "L22", "Ignore parameter communication errors", "", false, true, &Prg_L22},
        {"L23", "L23", "Direction (FWD/REV) command confirmation", "", false, true, &Prg_L23},
        {"L24", "L24", "220V/440V (50Hz Motor)", "", false, false, &Prg_L24},
        {"L26", "L26", "Program shows backup option after going online", "", true, false, &Prg_L26},
        {"L27", "L27", "Check parameter limits during read operation", "", false, true, &Prg_L27},
        {"L28", "L28", "Show warning when activating the Keypad", "", true, true, &Prg_L28},
    }};
    return table;
}

// The comparison minds letter case: "L4" gives 3, "l4" gives -1.
int ProgOptions_IndexOf(const QString &key)
{
    const TProgOptionTable &table = ProgOptions_Table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (key == QLatin1String(table[i].Key))
            return static_cast<int>(i);
    return -1;
}

TKeyValueSettings_Integer ProgOptions_NodeCountKey()
{
    return {ProgOptions_NodeCountDefault, ProgOptions_NodeCountMin, ProgOptions_NodeCountMax, QStringLiteral("NSC")};
}

// An unknown key reads as false, the same as a flag that is off.
bool TProgOptionValues::Flag(const QString &key) const
{
    const int index = ProgOptions_IndexOf(key);
    return index >= 0 && Flags[static_cast<std::size_t>(index)];
}

// An unknown key is ignored without notice, so a mistyped one changes nothing.
void TProgOptionValues::SetFlag(const QString &key, bool on)
{
    const int index = ProgOptions_IndexOf(key);
    if (index >= 0)
        Flags[static_cast<std::size_t>(index)] = on;
}

TProgOptionValues ProgOptions_Read(TReg &reg)
{
    TProgOptionValues values;
    const TProgOptionTable &table = ProgOptions_Table();
    for (std::size_t i = 0; i < table.size(); ++i)
        values.Flags[i] = reg.ReadBoolean(section(), QString::fromLatin1(table[i].Key), table[i].Default);
    values.NodeCount = reg.ReadIntegerAsString(section(), ProgOptions_NodeCountKey());
    return values;
}

bool ProgOptions_Write(TReg &reg, const TProgOptionValues &values)
{
    bool ok = true;
    const TProgOptionTable &table = ProgOptions_Table();
    // The write stands before "&& ok" so that it is carried out even after an earlier one failed.
    // With the operands swapped, the first failure would keep all later flags from being written.
    for (std::size_t i = 0; i < table.size(); ++i)
        ok = reg.WriteBoolean(section(), QString::fromLatin1(table[i].Key), values.Flags[i]) && ok;
    // The number serves only as the test; the text itself is passed on. Text that is no integer
    // leaves the stored count alone and does not make the result false.
    std::int32_t number = 0;
    if (TReg::ParseInteger(values.NodeCount, number))
        ok = reg.WriteIntegerAsString(section(), ProgOptions_NodeCountKey(), values.NodeCount) && ok;
    return ok;
}

void ProgOptions_Load(TReg &reg)
{
    const TProgOptionValues values = ProgOptions_Read(reg);
    const TProgOptionTable &table = ProgOptions_Table();
    // "L9" and "L14" have no variable: they are read and written like the rest but skipped here.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].Variable)
            *table[i].Variable = values.Flags[i];
    // Read again as a number, because values.NodeCount holds the text for the edit.
    Prg_NSC = reg.ReadInteger(section(), ProgOptions_NodeCountKey());
}

void ProgOptions_LoadFromStore()
{
    TReg reg;
    reg.SetPath(QString::fromLatin1(ProgOptions_Path));
    ProgOptions_Load(reg);
}

// An ASCII digit is accepted at once, otherwise "-" or "." decides. The limit 0x80 is needed
// because QChar::isDigit also accepts the digits of other scripts.
bool ProgOptions_NodeCountCharAllowed(QChar c)
{
    return c.isDigit() && c.unicode() < 0x80 ? true : c == QLatin1Char('-') || c == QLatin1Char('.');
}

// An empty text or "-5" gives "1", "300" gives "254", and "16" comes back as typed, not rebuilt
// from the number.
QString ProgOptions_NormalizeNodeCount(const QString &text)
{
    if (text.isEmpty())
        return QString::number(ProgOptions_NodeCountMin);
    std::int32_t number = 0;
    if (!TReg::ParseInteger(text, number))
        return text;
    if (number <= 0)
        return QString::number(ProgOptions_NodeCountMin);
    if (number > ProgOptions_NodeCountMax)
        return QString::number(ProgOptions_NodeCountMax);
    return text;
}
