/*
 * Checks what the program derives from a drive's model code, and the small lookups around it:
 * group titles, manuals, search words, frequency class, file error warning and temporary path. The
 * voltage class is the basis for compatibility, which compares the classes of the project's drive
 * and the connected one. Several functions read globals instead of taking arguments, so the tests
 * save these, set them and put them back.
 */
#include "model/appstate.h"
#include "model/modelinfo.h"
#include "support/scriptedprompt.h"

#include <gtest/gtest.h>

namespace {

struct VoltageCase
{
    std::int32_t code;
    int voltageClass;
};

class ModelVoltageClass : public ::testing::TestWithParam<VoltageCase>
{};

TEST_P(ModelVoltageClass, ByModelCode)
{
    EXPECT_EQ(VarDrive_GetModelVoltageClass(GetParam().code), GetParam().voltageClass);
}

// The classes belong to exact codes or narrow spans, so the table sets neighbours side by side:
// 203 is class 1 but 204 has none, 403 is class 2 but 404 has none.
INSTANTIATE_TEST_SUITE_P(Codes, ModelVoltageClass,
                         ::testing::Values(VoltageCase{1102, 1}, VoltageCase{1105, 1}, VoltageCase{1202, 1},
                                           VoltageCase{1205, 1}, VoltageCase{101, 1}, VoltageCase{150, 1},
                                           VoltageCase{203, 1}, VoltageCase{401, 2}, VoltageCase{403, 2},
                                           // codes of no known class, as the drive tables name them
                                           VoltageCase{100, 0}, VoltageCase{204, 0}, VoltageCase{205, 0},
                                           VoltageCase{210, 0}, VoltageCase{400, 0}, VoltageCase{404, 0},
                                           VoltageCase{405, 0}, VoltageCase{1103, 0}, VoltageCase{1207, 0},
                                           VoltageCase{0, 0}, VoltageCase{-1, 0}));

struct CompatibleCase
{
    std::int32_t project;
    std::int32_t connected;
    bool compatible;
};

class ModelsCompatible : public ::testing::TestWithParam<CompatibleCase>
{};

TEST_P(ModelsCompatible, SameKnownClassOnly)
{
    // Both codes are globals that the check reads. The EXPECT below does not leave the function
    // when it fails, so the restore at the end still runs.
    const std::int32_t savedProject = DriveModelCode;
    const std::int32_t savedConnected = ConnectedModelCode;
    DriveModelCode = GetParam().project;
    ConnectedModelCode = GetParam().connected;
    EXPECT_EQ(VarDrive_ModelsCompatible(), GetParam().compatible);
    DriveModelCode = savedProject;
    ConnectedModelCode = savedConnected;
}

// The codes themselves may differ: 1102 and 203 share class 1 and go together, while 1102 and 401
// are class 1 and 2 and do not.
INSTANTIATE_TEST_SUITE_P(Pairs, ModelsCompatible,
                         ::testing::Values(CompatibleCase{1102, 1102, true}, CompatibleCase{1102, 203, true},
                                           CompatibleCase{401, 403, true}, CompatibleCase{1102, 401, false},
                                           CompatibleCase{402, 150, false},
                                           // class 0 is never compatible, not even with itself
                                           CompatibleCase{205, 205, false}, CompatibleCase{210, 210, false},
                                           CompatibleCase{405, 405, false}, CompatibleCase{1207, 1207, false},
                                           CompatibleCase{1102, 205, false}, CompatibleCase{205, 1102, false}));

TEST(GroupTitle, KeysIgnoreCaseAndUnknownKeysGiveMarker)
{
    const struct
    {
        const char *key;
        const char *title;
    } cases[] = {
        {"A1", "00:Basic"},
        {"a1", "00:Basic"},
        {"d1", "03:External Digital Input and Output"},
        {"L1", "11:Auxiliary"},
        {"w1", "22:IPM Motor"},
        {"X1", "<->"},
        {"A2", "<->"},
        {"A", "<->"},
        {"", "<->"},
    };
    for (const auto &c : cases) {
        // Filled beforehand to show that an unknown key overwrites the text with the marker and
        // does not leave the old title standing.
        QString text = QStringLiteral("old");
        VarDrive_GetGroupTitle(QString::fromLatin1(c.key), text);
        EXPECT_EQ(text, QString::fromLatin1(c.title)) << c.key;
    }
}

TEST(ModelTables, ManualsAndSearchWordsInOrder)
{
    // Entries are picked by position, so a changed order would open the wrong manual under a
    // title.
    EXPECT_EQ(ExternalDocuments[0].Title, "Brochure (PDF)");
    EXPECT_EQ(ExternalDocuments[1].FileName, "QD70SI.PDF");
    EXPECT_EQ(ExternalDocuments[2].Title, "Instruction Manual (PDF)");
    EXPECT_EQ(ExternalDocuments[2].FileName, "QD70IM.PDF");
    EXPECT_EQ(SearchWords.front(), "%");
    EXPECT_EQ(SearchWords[2], "Pulsehold");
    EXPECT_EQ(SearchWords.back(), "V/f");
}

TEST(FrequencyClass, FollowsFiftyHertzOption)
{
    const bool saved = Prg_L24;
    // The index runs against the option: off gives 1, on gives 0.
    Prg_L24 = false;
    EXPECT_EQ(VarDrive_FrequencyClassIndex(), 1);
    Prg_L24 = true;
    EXPECT_EQ(VarDrive_FrequencyClassIndex(), 0);
    Prg_L24 = saved;
}

TEST(FileError, WarnsOnlyWhenSet)
{
    // Has to exist before the calls, since it records the message that the function raises.
    qd70test::ScriptedPrompt prompt;
    EXPECT_FALSE(VarDrive_CheckFileError(false));
    EXPECT_TRUE(prompt.Records.isEmpty());
    EXPECT_TRUE(VarDrive_CheckFileError(true));
    // An ASSERT, because the lines after it read the first record and must not run on an empty
    // list.
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Text, "FILE ERROR!");
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
}

TEST(TempPath, EndsWithSeparatorAndStaysShort)
{
    QString path;
    VarDrive_GetTempPath(path);
    EXPECT_TRUE(path.endsWith('/'));
    // The length is checked with the closing slash included.
    EXPECT_LE(path.size(), 255);

    // Not the folder every user may write to, but the program's own.
    const QString saved = TempFolder;
    // Given without a closing slash, the form the init leaves it in; the slash in the result
    // therefore comes from the function.
    TempFolder = QStringLiteral("/home/someone/.cache/qd70link/tmp");
    VarDrive_GetTempPath(path);
    EXPECT_EQ(path, "/home/someone/.cache/qd70link/tmp/");
    TempFolder = saved;
}

} // namespace
