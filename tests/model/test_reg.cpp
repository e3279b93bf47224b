/*
 * Checks how TReg turns stored text into integers, booleans and strings and back, looking at
 * TRegistryStore directly for the other half of the evidence. Tests plant raw text in the store
 * and read it through TReg, or write through TReg and inspect the stored text. The fixture deletes
 * the default settings file before a test and points TReg at a fixed path, so values do not carry
 * over from one test to the next.
 */
#include "model/reg.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString SetupPath = QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS");

class RegTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(TRegistryStore::DefaultFileName());
        reg.SetPath(SetupPath);
    }

    // Puts a raw text into the store, as another program version might have.
    void store(const QString &key, const QString &text)
    {
        // A failed ASSERT leaves only this helper; the calling test runs on without the value.
        ASSERT_TRUE(TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, SetupPath + "\\SETUP", key,
                                                           text));
    }
    QString stored(const QString &key)
    {
        // The marker keeps an absent value apart from a stored empty text.
        return TRegistryStore::Instance()
            .ReadString(TRegistryRoot::CurrentUser, SetupPath + "\\SETUP", key)
            .value_or("<missing>");
    }

    TReg reg;
};

TEST_F(RegTest, IntegerParsingAndClamping)
{
    struct Case
    {
        QString stored; // "<none>": no value
        std::int32_t expected; // read with default 5, range 1..254
        std::int32_t unclamped; // read with default 5, no range
        bool boolean; // ReadBoolean with default true
    };
    // Text that does not parse gives the default, and the clamp comes last: "300" parses as 300
    // and becomes 254. Leading spaces are accepted, a trailing one is not. "4294967296" needs more
    // than 32 bits and gives 5, while "$FFFFFFFF" is taken as the bit pattern of -1. As a boolean,
    // 0 and negative numbers are false.
    const Case cases[] = {
        {"<none>", 5, 5, true},  {"300", 254, 300, true}, {"-5", 1, -5, false}, {"abc", 5, 5, true},
        {"   7", 7, 7, true},    {"7 ", 5, 5, true},       {"$1F", 31, 31, true}, {"0x10", 16, 16, true},
        {"", 5, 5, true},        {"0", 1, 0, false},       {"-1", 1, -1, false},  {"2", 2, 2, true},
        {"+9", 9, 9, true},      {"4294967296", 5, 5, true}, {"$FFFFFFFF", 1, -1, false}, {"1.5", 5, 5, true},
    };
    for (const Case &c : cases) {
        QFile::remove(TRegistryStore::DefaultFileName());
        if (c.stored != "<none>")
            store("ADDRESS", c.stored);
        EXPECT_EQ(reg.ReadInteger("SETUP", "ADDRESS", 5, 1, 254), c.expected) << c.stored.toStdString();
        EXPECT_EQ(reg.ReadInteger("SETUP", "ADDRESS", 5), c.unclamped) << c.stored.toStdString();
        EXPECT_EQ(reg.ReadIntegerAsString("SETUP", "ADDRESS", 5, 1, 254), QString::number(c.expected));
        EXPECT_EQ(reg.ReadBoolean("SETUP", "ADDRESS", true), c.boolean) << c.stored.toStdString();
    }
    // The default goes through the clamp too.
    EXPECT_EQ(reg.ReadInteger("SETUP", "MISSING", 999, 1, 254), 254);
    // The key's default of 0 lies below its minimum of 1, so the clamp turns it into "1".
    const TKeyValueSettings_Integer key{0, 1, 254, "MISSING"};
    EXPECT_EQ(reg.ReadIntegerAsString("SETUP", key), "1");
}

TEST_F(RegTest, WritesStoreTextsAndClampOrRefuse)
{
    struct Case
    {
        QString text; // written through WriteIntegerAsString with range 0..255
        QString stored; // afterwards; "keep" = unchanged
    };
    // The number is stored in plain decimal, not as typed: "$ff" becomes "255" and " 12" loses its
    // space. A leading zero does not mean octal, so "0300" is 300 and clamps to 255.
    const Case cases[] = {{"0300", "255"}, {"12a", "keep"}, {" 12", "12"}, {"", "keep"}, {"-4", "0"}, {"$ff", "255"}};
    for (const Case &c : cases) {
        // Seeding a text that no write can produce tells a refused write from a clamped one.
        store("BAUD", "keep");
        reg.WriteIntegerAsString("SETUP", "BAUD", c.text, 0, 255);
        EXPECT_EQ(stored("BAUD"), c.stored) << c.text.toStdString();
    }

    reg.WriteInteger("SETUP", "ADDRESS", 0, 1, 254);
    EXPECT_EQ(stored("ADDRESS"), "1");
    reg.WriteInteger("SETUP", TKeyValueSettings_Integer{1, 1, 254, "ADDRESS"}, 1000);
    EXPECT_EQ(stored("ADDRESS"), "254");
    reg.WriteInteger("SETUP", "TIMEOUT", -20);
    EXPECT_EQ(stored("TIMEOUT"), "-20");

    reg.WriteBoolean("SETUP", "RTS", true);
    EXPECT_EQ(stored("RTS"), "1");
    EXPECT_TRUE(reg.ReadBoolean("SETUP", "RTS", false));
    reg.WriteBoolean("SETUP", TKeyValueSettings_Boolean{true, "RTS"}, false);
    EXPECT_EQ(stored("RTS"), "0");
    EXPECT_FALSE(reg.ReadBoolean("SETUP", TKeyValueSettings_Boolean{true, "RTS"}));

    const TKeyValueSettings_String host{"127.0.0.1", "IPADDRESS"};
    EXPECT_EQ(reg.ReadString("SETUP", host), "127.0.0.1");
    // Outer spaces, a line break, quotes and characters with a meaning in settings files must
    // survive the store unchanged.
    reg.WriteString("SETUP", host, "  10.0.0.5 ; = [x]\n\"q\" \\ ");
    EXPECT_EQ(reg.ReadString("SETUP", host), "  10.0.0.5 ; = [x]\n\"q\" \\ ");
}

TEST_F(RegTest, KeysIgnoreCaseAndATrailingBackslash)
{
    reg.SetPath(SetupPath + "\\");
    reg.WriteString("Setup", "PortName", "/dev/ttyUSB0");

    // A second object sees the first one's value, so TReg must not keep private copies that go
    // stale.
    TReg other;
    other.SetPath("software\\kova\\qd70\\com\\settings");
    EXPECT_EQ(other.ReadString("SETUP", "PORTNAME", "none"), "/dev/ttyUSB0");
    other.WriteString("setup", "portname", "/dev/ttyS1");
    EXPECT_EQ(reg.ReadString("SETUP", "PortName", "none"), "/dev/ttyS1");
    // One value, spelled as first written.
    EXPECT_EQ(TRegistryStore::Instance().ValueNames(TRegistryRoot::CurrentUser, SetupPath + "\\SETUP"),
              QStringList{"PortName"});

    other.SetSection("SETUP");
    EXPECT_TRUE(other.Open());
    other.Close();
    other.SetSection("NOSUCH");
    EXPECT_FALSE(other.Open());

    // The other root is a store of its own.
    other.SetRoot(rHKEY_LOCAL_MACHINE);
    EXPECT_EQ(other.Root(), rHKEY_LOCAL_MACHINE);
    EXPECT_EQ(other.ReadString("SETUP", "PortName", "none"), "none");
}

TEST_F(RegTest, UnwritableStoreFallsBackToDefaults)
{
    // The settings file's folder is a file: nothing can be written or read.
    QFile blocker(TRegistryStore::DefaultFileName());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Restored at the end so that later tests in this process find their own file again; the
    // checks in between are EXPECTs, which cannot skip that step.
    const QByteArray saved = qgetenv("QD70_SETTINGS_FILE");
    qputenv("QD70_SETTINGS_FILE", TRegistryStore::DefaultFileName().toLocal8Bit() + "/registry.ini");
    EXPECT_FALSE(reg.WriteInteger("SETUP", "ADDRESS", 3));
    EXPECT_EQ(reg.ReadInteger("SETUP", "ADDRESS", 9, 1, 254), 9);
    qputenv("QD70_SETTINGS_FILE", saved);
}

} // namespace
