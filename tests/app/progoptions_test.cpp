/*
 * Checks how the program options travel between the stored text, a TProgOptionValues snapshot and
 * the global program variables. ProgOptions_Read and ProgOptions_Write move between store and
 * snapshot, and the load functions go on to set the globals. The store tests run on the
 * AppOptionsTest fixture and plant or inspect single stored texts with writePrg and readPrg. The
 * last test works on the node count's text alone and needs no fixture.
 */
#include "app/progoptions.h"

#include "appfixture.h"

using qd70test::AppOptionsTest;

namespace {

struct Expected
{
    const char *Key;
    bool Default;
    bool *Variable; // nullptr: no program variable
};

// The defaults of a fresh installation, written out independently of the table.
const Expected kDefaults[] = {
    {"L1A", false, &Prg_L1A}, {"L2", false, &Prg_L2},   {"L3", false, &Prg_L3},        {"L4", true, &Prg_L4},
    {"L5", false, &Prg_L5},   {"L6", false, &Prg_L6},   {"L7", true, &Prg_L7},         {"L8", true, &Prg_L8},
    {"L9", false, nullptr},   {"L12", true, &Prg_L12},  {"L13", true, &Prg_L13},       {"L14", true, nullptr},
    {"L15", false, &AdvancedMode}, {"L16", false, &Prg_L16}, {"L17", false, &Prg_L17}, {"L18", false, &Prg_L18},
    {"L19", false, &Prg_L19}, {"L20", false, &Prg_L20}, {"L21", true, &Prg_L21},       {"L22", false, &Prg_L22},
    {"L23", false, &Prg_L23}, {"L24", false, &Prg_L24}, {"L26", true, &Prg_L26},       {"L27", false, &Prg_L27},
    {"L28", true, &Prg_L28},
};

// A test that hands its own TReg to the read, write or load functions calls this first, so that
// they work below the options path.
void usePath(TReg &reg)
{
    reg.SetPath(QString::fromLatin1(ProgOptions_Path));
}

TEST_F(AppOptionsTest, EmptyProfileLoadsTheDefaultsOverTheStartValues)
{
    // Ties this list to the program's own table: an option added there but not here fails at once
    // instead of being skipped by the loops.
    ASSERT_EQ(std::size(kDefaults), ProgOptionCount);
    for (const Expected &e : kDefaults) {
        // Each variable starts at the opposite of its default, so one that the load forgets to set
        // fails the comparison below.
        if (e.Variable)
            *e.Variable = !e.Default;
    }
    Prg_NSC = 99;

    ProgOptions_LoadFromStore();

    for (const Expected &e : kDefaults) {
        SCOPED_TRACE(e.Key);
        ASSERT_GE(ProgOptions_IndexOf(QString::fromLatin1(e.Key)), 0);
        if (e.Variable) {
            EXPECT_EQ(*e.Variable, e.Default);
        }
    }
    EXPECT_EQ(Prg_NSC, 16);
    // Reading leaves the store as it was.
    EXPECT_FALSE(readPrg("L28").has_value());
}

TEST_F(AppOptionsTest, EveryFlagRoundTripsThroughTheStore)
{
    TReg reg;
    usePath(reg);
    for (bool first : {true, false}) {
        TProgOptionValues values;
        // Flags alternate: in the first pass indexes 0, 2, 4 are on and 1, 3, 5 off, and the
        // second pass inverts them. Each flag is thus stored once as on and once as off, and
        // swapped neighbours show up.
        for (std::size_t i = 0; i < ProgOptionCount; ++i)
            values.Flags[i] = ((i % 2) == 0) == first;
        values.NodeCount = first ? QStringLiteral("42") : QStringLiteral("7");
        ASSERT_TRUE(ProgOptions_Write(reg, values));

        const TProgOptionValues back = ProgOptions_Read(reg);
        EXPECT_EQ(back.Flags, values.Flags);
        EXPECT_EQ(back.NodeCount, values.NodeCount);
        // Holds while L1A sits at an even index of the table, because even flags are on in the
        // first pass.
        EXPECT_EQ(readPrg("L1A"), first ? QStringLiteral("1") : QStringLiteral("0"));

        ProgOptions_Load(reg);
        for (const Expected &e : kDefaults) {
            if (e.Variable) {
                EXPECT_EQ(*e.Variable, values.Flag(QString::fromLatin1(e.Key))) << e.Key;
            }
        }
        EXPECT_EQ(Prg_NSC, values.NodeCount.toInt());
    }
}

TEST_F(AppOptionsTest, StoredFlagsReadAsOnForAnyPositiveNumber)
{
    const struct { const char *Stored; bool On; } cases[] = {
        {"1", true}, {"5", true}, {"0", false}, {"-1", false}, {"yes", true /* default of L28 */}, {"", true},
    };
    TReg reg;
    usePath(reg);
    for (const auto &c : cases) {
        writePrg("L28", QString::fromLatin1(c.Stored));
        EXPECT_EQ(ProgOptions_Read(reg).Flag("L28"), c.On) << c.Stored;
    }
}

TEST_F(AppOptionsTest, NodeCountIsClampedOnReadAndWrite)
{
    TReg reg;
    usePath(reg);
    const struct { const char *Stored; int Loaded; } reads[] = {
        {"0", 1}, {"-7", 1}, {"300", 254}, {"254", 254}, {"1", 1}, {"77", 77}, {"abc", 16}, {"", 16},
    };
    // Numbers are clamped to 1..254, so -7 loads as 1 and 300 as 254, while text that is no number
    // falls back to 16.
    for (const auto &r : reads) {
        writePrg("NSC", QString::fromLatin1(r.Stored));
        ProgOptions_Load(reg);
        EXPECT_EQ(Prg_NSC, r.Loaded) << r.Stored;
        EXPECT_EQ(ProgOptions_Read(reg).NodeCount, QString::number(r.Loaded)) << r.Stored;
    }

    const struct { const char *Typed; const char *Stored; } writes[] = {
        {"12", "12"}, {"1.5", "12"}, {"-", "12"}, {"", "12"}, {"999", "254"}, {"0", "1"},
    };
    // The rows share one store and depend on their order: 12 is stored first, and "1.5", "-" and
    // the empty text then leave it in place.
    for (const auto &w : writes) {
        TProgOptionValues values = ProgOptions_Read(reg);
        values.NodeCount = QString::fromLatin1(w.Typed);
        ProgOptions_Write(reg, values);
        EXPECT_EQ(readPrg("NSC"), QString::fromLatin1(w.Stored)) << w.Typed;
    }
}

TEST(ProgOptionsNodeCountEdit, LeavingTheEditNormalisesTheText)
{
    const struct { const char *Typed; const char *Shown; } cases[] = {
        {"", "1"}, {"0", "1"}, {"-3", "1"}, {"300", "254"}, {"255", "254"}, {"254", "254"},
        {"12", "12"}, {"1.5", "1.5"}, {"-", "-"}, {"..", ".."},
    };
    // Unlike a write, leaving the edit turns empty text into 1 and lets "1.5" or "-" stand as
    // typed.
    for (const auto &c : cases)
        EXPECT_EQ(ProgOptions_NormalizeNodeCount(QString::fromLatin1(c.Typed)), QString::fromLatin1(c.Shown)) << c.Typed;

    for (QChar ch : QStringLiteral("0123456789-."))
        EXPECT_TRUE(ProgOptions_NodeCountCharAllowed(ch)) << ch.toLatin1();
    for (QChar ch : QStringLiteral("a+ $x,"))
        EXPECT_FALSE(ProgOptions_NodeCountCharAllowed(ch)) << ch.toLatin1();
}

} // namespace
