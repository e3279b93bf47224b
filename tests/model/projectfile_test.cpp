/*
 * Checks how project files are saved and read back, using real files and recorded message boxes. A
 * typical test sets working values in index 0 of Value_Index, saves through writeProject, and then
 * looks at the bytes or calls FileDrive_ReadParameterFile, which puts values into COL_DRIVE and
 * header facts into globals such as FileModelCode and ProjectName. Those globals and the parameter
 * list are shared state, so a test presets what it later compares. Answers are queued in prompt
 * before the call that asks for them, and the recorded texts are compared afterwards. The locale
 * tests are started again under named system locales through their suite name.
 */
#include "filefixture.h"

#include "model/kelshared.h"
#include "model/projectfile.h"
#include "model/sharedfile.h"
#include "model/valueaccess.h"
#include "support/permissionbits.h"
#include "support/systemlocale.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>

using namespace filetest;

namespace {

QString blanks(int n)
{
    return QString(n, u' ');
}

// The lines of a file header as the writer puts them.
QStringList header(const QString &model = QStringLiteral("QD70-5K3"), const QString &version = QStringLiteral("1020"))
{
    return {QStringLiteral("[FILE INFO]"),
            QString(),
            QStringLiteral("FILE TYPE  : KOVA QD70 FILE 1.9.0.2"),
            QStringLiteral("DATE       : 1/2/26"),
            QString(),
            QStringLiteral("[DRIVE TYPE]"),
            QString(),
            model,
            QString(),
            QStringLiteral("[FLASH NO.]"),
            QString(),
            version,
            QString(),
            QStringLiteral("[PARAMETERS QD70]"),
            QString()};
}

// Holds eight parameters, four that get a line in the file and four that do not. The expected
// lines and the "of the 4 parameters" messages depend on this set, so one more saved parameter
// here changes the results of several tests.
class ProjectFileTest : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        addFrequencyAndDirection(frequency, direction);
        // A disabled item is not the same as a missing one: saving value 2 gives two warnings,
        // while a value such as 5, which has no item, gives one.
        addItem(*direction, 2, QStringLiteral("Both"), false);
        // A minus sign, two decimals and a unit outside ASCII in one parameter: the degree sign
        // has to become the single byte B0 in the file.
        offset = &addParameter(u'B', 5, 0, 100, -10, 10, -1.25, QStringLiteral("\u00B0C"), QStringLiteral("Offset"));
        // This parameter and the next three are each kept out of the file for a different reason:
        // monitor only, an empty SaveId, another software version, and no edit kind.
        addParameter(u'B', 6, 0, 1, 0, 100, 5, QString(), QStringLiteral("Monitor only")).MONITOR_ONLY = true;
        addParameter(u'C', 1, 0, 1, 0, 100, 5, QString(), QStringLiteral("Not saved")).SaveId.clear();
        PRM_REC &otherVersion = addParameter(u'C', 2, 0, 1, 0, 100, 5, QString(), QStringLiteral("Other version"));
        // The reset clears the bits that addParameter left, so that bit 5 alone remains and the
        // parameter does not belong to the version the tests save with.
        otherVersion.FLASHNO_INDEX.reset();
        otherVersion.FLASHNO_INDEX.set(5);
        addParameter(u'C', 3, 50, 1, 0, 100, 5, QString(), QStringLiteral("No edit kind"));
        poles = &addParameter(u'D', 10, 0, 1, 0, 65535, 1234, QString(), QStringLiteral("Motor poles"));
        poles->SaveId = QStringLiteral("LONGKEY-ABCDEFGHIJKLMNOP"); // 24 characters: the field has 1 left
    }

    // Writes the project without project information.
    bool writeProject(const QString &name)
    {
        // The save first asks whether to change the project information. The answer has to be
        // waiting before the call, and No keeps the editor and the information sections out of it.
        // The question still counts as the first record in prompt.
        prompt.Queue({TPromptAnswer::No});
        return FileDrive_WriteParameterFile(ParameterList, path(name));
    }

    QStringList writtenLines(const QString &name)
    {
        // Splitting at CR LF gives an empty last element when the file ends with a line end, which
        // is why the expected lists close with an empty string. A lone LF would stay inside a line
        // and make the comparison fail.
        return KelShared_FromWindows1252(readBytes(path(name))).split(QStringLiteral("\r\n"));
    }

    // Set in SetUp for the four saved parameters, in the order of their lines in the file.
    PRM_REC *frequency = nullptr;
    PRM_REC *direction = nullptr;
    PRM_REC *offset = nullptr;
    PRM_REC *poles = nullptr;
};

// Compares the whole file, so a change in a column, the line order or the set of saved parameters
// shows here. The unit starts at offset 26 and the title at 33. A key and value that run past
// offset 26, as in the LONGKEY line with its 30 characters, push the title to the right instead of
// being cut.
TEST_F(ProjectFileTest, WritesHeaderAndPaddedParameterLines)
{
    ASSERT_TRUE(writeProject(QStringLiteral("p.QD70Proj")));
    QStringList lines = writtenLines(QStringLiteral("p.QD70Proj"));
    ASSERT_TRUE(lines.size() > 4);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("DATE       : ")));
    // The real date depends on the day and the locale, so only its label is checked before it is
    // replaced by the fixed text of header().
    lines[3] = QStringLiteral("DATE       : 1/2/26");
    QStringList expected = header();
    expected << QStringLiteral("00-01=60.0;") + blanks(15) + QStringLiteral("Hz") + blanks(5)
                    + QStringLiteral("Maximum frequency")
             << QStringLiteral("00-02=1;") + blanks(18) + blanks(7) + QStringLiteral("Run direction") + blanks(17)
                    + QStringLiteral(" - 01:Reverse")
             << QStringLiteral("01-05=-1.25;") + blanks(14) + QStringLiteral("\u00B0C") + blanks(5)
                    + QStringLiteral("Offset")
             << QStringLiteral("LONGKEY-ABCDEFGHIJKLMNOP=1234;") + blanks(7) + QStringLiteral("Motor poles")
             << QString(); // the last line end
    EXPECT_EQ(lines, expected);

    // Windows-1252 bytes, CR LF line ends, the unit starting in column 27.
    const QByteArray bytes = readBytes(path(QStringLiteral("p.QD70Proj")));
    // Checked on the raw bytes because writtenLines has already decoded them: 12 characters of key
    // and value and 14 blanks make 26, then the unit follows.
    EXPECT_TRUE(bytes.contains(QByteArray("01-05=-1.25;") + QByteArray(14, ' ') + "\xB0" "C     Offset\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));
    EXPECT_EQ(expected[15].indexOf(QStringLiteral("Hz")), 26);
    // The one record is the question about project information, so the save itself raised no
    // warning.
    EXPECT_TRUE(prompt.Records.size() == 1 && prompt.Beeps == 0) << prompt.Texts().join(u'|').toStdString();
}

// The values are chosen at the edges of the format: a list value of 0, a negative value with two
// decimals, and the longest key with four digits. For the last one 24 + 1 + 4 characters come
// before the semicolon, which puts it in column 30.
TEST_F(ProjectFileTest, ReadBackRestoresEveryWrittenValue)
{
    frequency->Value_Index[0] = val(123.4);
    direction->Value_Index[0] = val(0);
    offset->Value_Index[0] = val(-9.99);
    poles->Value_Index[0] = val(9999); // its ";" in column 30, the last one the reader accepts
    DriveModelCode = 1205;
    FlashFileNumber = 1190;
    ASSERT_TRUE(writeProject(QStringLiteral("p.QD70Proj")));

    // Overwrites the read column with the range step, so that a match after the read must come
    // from the file and not from an earlier value. The list is counted from 1.
    for (int n = 1; n <= ParameterCount; ++n)
        ParameterList[static_cast<std::size_t>(n)]->Value_Index[COL_DRIVE] =
            PrmRangeStep_Get(ParameterList[static_cast<std::size_t>(n)]->Range_Step, 1);
    // The current model now differs from the one saved, so FileModelCode can become 1205 only
    // through the designation in the file.
    DriveModelCode = 1102;
    ASSERT_TRUE(FileDrive_ReadParameterFile(path(QStringLiteral("p.QD70Proj")), ParameterList, 1))
        << prompt.Texts().join(u'|').toStdString();
    // Still the single question from the save: the read found its four parameters and had nothing
    // to report.
    EXPECT_EQ(prompt.Records.size(), 1) << prompt.Texts().join(u'|').toStdString();
    for (PRM_REC *written : {frequency, direction, offset, poles})
        EXPECT_EQ(written->Value_Index[COL_DRIVE], written->Value_Index[0]) << written->Title.toStdString();
    // Parameters without a line keep their column 7.
    EXPECT_EQ(ParameterList[4]->Value_Index[COL_DRIVE], 0);
    EXPECT_EQ(FileModelCode, 1205);
    EXPECT_EQ(FileSoftwareVersion, 1190);
    // The file has no [CONTROL MODE] section, and 99 is what the reader leaves in that case. A
    // section with "vector control" gives 1.
    EXPECT_EQ(FileVectorControl, 99);
    EXPECT_TRUE(ProjectName.isEmpty());
    EXPECT_EQ(FileInfoLineCount, 0);
}

// In mode 0 the parameter lines are in the file but leave COL_DRIVE alone. The preset 7 differs
// from the saved 60.0, so an applied value would show.
TEST_F(ProjectFileTest, HeaderModeReadsModelAndVersionOnly)
{
    ASSERT_TRUE(writeProject(QStringLiteral("p.QD70Proj")));
    frequency->Value_Index[COL_DRIVE] = val(7);
    ASSERT_TRUE(FileDrive_ReadParameterFile(path(QStringLiteral("p.QD70Proj")), ParameterList, 0));
    EXPECT_EQ(frequency->Value_Index[COL_DRIVE], val(7));
    EXPECT_EQ(FileSoftwareVersion, 1020);
    EXPECT_TRUE(DriveTypeSeen && VersionSeen);
}

// Follows the project information from the editor callback into the file and back into the
// globals, and then checks the two ways to save without it: a cancelled dialog and the answer No.
TEST_F(ProjectFileTest, ProjectInformationGoesThroughTheEditor)
{
    int calls = 0;
    // The callback fills in info on both calls and differs only in what it returns. The missing
    // section after the second call therefore shows that the return value decides, not whether the
    // texts are empty.
    FileDrive_ProjectInfoEditor() = [&](TProjectInformation &info) {
        ++calls;
        info.ProjectName = QStringLiteral("Pump station");
        info.UserName = QStringLiteral("J\u00F6rg");
        info.Lines = QStringList{QStringLiteral("first"), QString(), QStringLiteral("third")};
        return calls == 1; // the second time the dialog is cancelled
    };
    prompt.Queue({TPromptAnswer::Yes});
    ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, path(QStringLiteral("info.QD70Proj"))));
    EXPECT_EQ(prompt.Records.value(0).Text,
              QStringLiteral("Would you like to change or view the project information before saving this file?"));
    EXPECT_EQ(prompt.Records.value(0).Buttons, TPromptButtons::YesNo);
    // Only the tail is compared, since the header and parameter lines have their own test. The
    // empty information line between "first" and "third" has to survive, because the reader counts
    // it as a line.
    const QStringList lines = writtenLines(QStringLiteral("info.QD70Proj"));
    const QStringList expectedTail{QString(),
                                   QStringLiteral("[PROJECT NAME]"),
                                   QStringLiteral("Pump station"),
                                   QStringLiteral("[USER NAME]"),
                                   QStringLiteral("J\u00F6rg"),
                                   QString(),
                                   QStringLiteral("[INFO]"),
                                   QStringLiteral("first"),
                                   QString(),
                                   QStringLiteral("third"),
                                   QString(),  // the memo's closing line end
                                   QString()}; // the last line end
    EXPECT_EQ(lines.mid(lines.size() - expectedTail.size()), expectedTail);

    ASSERT_TRUE(FileDrive_ReadParameterFile(path(QStringLiteral("info.QD70Proj")), ParameterList, 1));
    EXPECT_EQ(ProjectName, QStringLiteral("Pump station"));
    EXPECT_EQ(UserName, QStringLiteral("J\u00F6rg"));
    EXPECT_EQ(FileInfoLineCount, 4); // three lines and the closing line end
    EXPECT_EQ(ProjectInfoLines[2].LINE, QStringLiteral("third"));

    // Yes, then Cancel in the dialog: no information; No: the dialog is not shown.
    prompt.Queue({TPromptAnswer::Yes, TPromptAnswer::No});
    // Each save takes one queued answer: Yes opens the dialog for a.QD70Proj, which is cancelled
    // as the second call, and No saves b.QD70Proj without a third call.
    ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, path(QStringLiteral("a.QD70Proj"))));
    ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, path(QStringLiteral("b.QD70Proj"))));
    EXPECT_EQ(calls, 2);
    for (const char *name : {"a.QD70Proj", "b.QD70Proj"}) {
        EXPECT_FALSE(readBytes(path(QLatin1String(name))).contains("[PROJECT NAME]")) << name;
        ASSERT_TRUE(FileDrive_ReadParameterFile(path(QLatin1String(name)), ParameterList, 1));
        // The earlier read left "Pump station" and its lines in the globals. A file without these
        // sections has to empty them, or the texts of one project would show up in the next.
        EXPECT_TRUE(ProjectName.isEmpty() && UserName.isEmpty() && ProjectInfoLines[0].LINE.isEmpty());
    }
    // The callback refers to the local variable calls, so it must not stay installed once the test
    // has returned.
    FileDrive_ProjectInfoEditor() = nullptr;
}

// The file keeps Windows-1252. Texts in it (Finnish, German) are saved byte for
// byte; a character it has no place for is saved as "?", and the save says
// which text held which characters, and shows the texts as saved from then on.
TEST_F(ProjectFileTest, ProjectTextsOutsideTheFilesCharacterSetAreToldAndShownAsSaved)
{
    const struct
    {
        const char *Name;
        TProjectInformation Typed;
        // A character is named once for a text, however often it occurs: the Greek word has eight
        // letters but seven are listed, because its second letter is doubled. Information lines
        // are counted from 1, and the line "fine" is not named.
        QStringList Warning; // the texts named, each with its characters
        // Replacement goes by character, not by UTF-16 unit: the emoji takes two units but becomes
        // one "?", and the five CJK characters become five.
        TProjectInformation Saved;
    } cases[] = {
        {"Finnish and German",
         {QStringLiteral("Pumppaamo Ä Ö Å"), QStringLiteral("Jörg Größe"), {QStringLiteral("öljy € – „“ ™")}},
         {},
         {QStringLiteral("Pumppaamo Ä Ö Å"), QStringLiteral("Jörg Größe"), {QStringLiteral("öljy € – „“ ™")}}},
        {"Emoji, CJK, Greek, Cyrillic, Hungarian, Polish",
         {QStringLiteral("Emoji 😀 ja CJK 漢字テスト"), QStringLiteral("Łukasz"),
          {QStringLiteral("fine"), QStringLiteral("Ελληνικά Ж ő ł")}},
         {QStringLiteral("Project name: 😀 漢 字 テ ス ト"), QStringLiteral("User name: Ł"),
          QStringLiteral("Information line 2: Ε λ η ν ι κ ά Ж ő ł")},
         {QStringLiteral("Emoji ? ja CJK ?????"), QStringLiteral("?ukasz"),
          {QStringLiteral("fine"), QStringLiteral("???????? ? ? ?")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Besides filling in info, the callback puts the typed texts into the globals. The checks
        // after the save can then tell whether the save replaced them with the texts as saved.
        FileDrive_ProjectInfoEditor() = [&](TProjectInformation &info) {
            info = c.Typed;
            ProjectName = info.ProjectName;
            UserName = info.UserName;
            // value() gives an empty string past the end of the list, so information lines left
            // over from the previous case are cleared as well.
            for (std::size_t i = 0; i < ProjectInfoLines.size(); ++i)
                ProjectInfoLines[i].LINE = info.Lines.value(qsizetype(i));
            return true;
        };
        prompt.Clear();
        prompt.Queue({TPromptAnswer::Yes});
        ASSERT_TRUE(FileDrive_WriteParameterFile(ParameterList, path(QStringLiteral("texts.QD70Proj"))));
        // Skips the question about project information, which is the first text after the Clear.
        const QStringList warnings = prompt.Texts().mid(1);
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join(" | "));
        } else {
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_EQ(prompt.Records.last().Kind, TPromptKind::Warning);
            EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("The project file holds its texts in the Windows-1252")));
            EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("\r\r") + c.Warning.join(u'\r'))) << qPrintable(warnings[0]);
        }
        // The file, byte for byte in Windows-1252, and the texts shown now.
        const QByteArray bytes = readBytes(path(QStringLiteral("texts.QD70Proj")));
        // The line ends on both sides make sure that the text fills its line and is not merely
        // part of a longer one.
        for (const QString &text : QStringList{c.Saved.ProjectName, c.Saved.UserName} + c.Saved.Lines)
            EXPECT_TRUE(bytes.contains("\r\n" + KelShared_ToWindows1252(text) + "\r\n")) << qPrintable(text);
        EXPECT_EQ(ProjectName, c.Saved.ProjectName);
        EXPECT_EQ(UserName, c.Saved.UserName);
        for (qsizetype i = 0; i < c.Saved.Lines.size(); ++i)
            EXPECT_EQ(ProjectInfoLines[std::size_t(i)].LINE, c.Saved.Lines[i]);
        // Read back: what was shown after the save.
        ASSERT_TRUE(FileDrive_ReadParameterFile(path(QStringLiteral("texts.QD70Proj")), ParameterList, 1));
        EXPECT_EQ(ProjectName, c.Saved.ProjectName);
        EXPECT_EQ(UserName, c.Saved.UserName);
        // The first case has one information line, so value(1) is empty here and also checks that
        // the line after it holds no text.
        EXPECT_EQ(ProjectInfoLines[1].LINE, c.Saved.Lines.value(1));
    }
    FileDrive_ProjectInfoEditor() = nullptr;
}

// A list value without a usable item does not stop the save. The number is still written, and the
// place of the item text takes "Unknown setting".
TEST_F(ProjectFileTest, ListValueWithoutEnabledItemWarnsAndWritesUnknownSetting)
{
    struct Case
    {
        double value;
        QStringList warnings;
    };
    // Value 5 has no item and gives one warning. Value 2 finds its item disabled, which is
    // reported first, and is then reported as not found too.
    const Case cases[] = {
        {5, {QStringLiteral("Parameter setting 5 not found for Run direction")}},
        {2,
         {QStringLiteral("Parameter Setting Disabled: 00-02, #2"),
          QStringLiteral("Parameter setting 2 not found for Run direction")}},
    };
    for (const Case &c : cases) {
        prompt.Clear();
        direction->Value_Index[0] = val(c.value);
        ASSERT_TRUE(writeProject(QStringLiteral("list.QD70Proj")));
        EXPECT_EQ(prompt.Texts().mid(1), c.warnings);
        EXPECT_EQ(prompt.Records.last().Kind, TPromptKind::Warning);
        // One beep for each warning; the question about project information does not beep.
        EXPECT_EQ(prompt.Beeps, c.warnings.size());
        const QStringList lines = writtenLines(QStringLiteral("list.QD70Proj"));
        // The header takes indexes 0 to 14 and the frequency 15, so 16 is the line of the run
        // direction.
        EXPECT_TRUE(lines.value(16).endsWith(QStringLiteral(" - Unknown setting"))) << lines.value(16).toStdString();
        EXPECT_TRUE(lines.value(16).startsWith(QStringLiteral("00-02=%1;").arg(c.value)));
    }
}

// Covers the two ways a read can fail. Errors in the header abort it without a choice, while a
// malformed line or a value out of range asks, and Ok goes on with a result of true where Cancel
// ends it with false.
TEST_F(ProjectFileTest, ReaderErrorsShowTheirMessage)
{
    const QString malformed = QStringLiteral("Error in line: 16.");
    const QString outOfRange = QStringLiteral("Parameter \"Maximum frequency\" out of range.\r\rParameter will be skipped.");
    struct Case
    {
        const char *name;
        QStringList lines;
        // Mode 0 reads the header and applies no values, yet it still reports a malformed
        // parameter line. Modes 1 and 2 check the range as well.
        std::uint16_t mode;
        std::initializer_list<TPromptAnswer> answers;
        QStringList messages;
        TPromptKind kind;
        bool result;
    };
    // Each case has its own short file, so its message comes from a single cause. In "parameters
    // before both" two facts are missing and both are reported, the version first.
    const Case cases[] = {
        {"unknown model", header(QStringLiteral("QD70-999")), 1, {},
         {QStringLiteral("QD70 type line error. File read aborted.")}, TPromptKind::Error, false},
        {"version too long", header(QStringLiteral("QD70-5K3"), QStringLiteral("1234567")), 1, {},
         {QStringLiteral("Software version line error. File read aborted.")}, TPromptKind::Error, false},
        {"bad control mode", QStringList{QStringLiteral("[CONTROL MODE]"), QStringLiteral("SCALAR")}, 1, {},
         {QStringLiteral("Control mode line error. File read aborted.")}, TPromptKind::Error, false},
        {"parameters before version",
         {QStringLiteral("[DRIVE TYPE]"), QStringLiteral("QD70-5K3"), QStringLiteral("[PARAMETERS QD70]")}, 1, {},
         {QStringLiteral("Software Version information must be set before parameter section. File read aborted.")},
         TPromptKind::Error, false},
        {"parameters before both", {QStringLiteral("[PARAMETERS QD70]")}, 0, {},
         {QStringLiteral("Software Version information must be set before parameter section. File read aborted."),
          QStringLiteral("QD70 type information must be set before parameter section. File read aborted.")},
         TPromptKind::Error, false},
        {"letters in value, OK", header() << QStringLiteral("00-01=ABC;"), 1, {TPromptAnswer::Ok}, {malformed},
         TPromptKind::Confirmation, true},
        {"letters in value, Cancel", header() << QStringLiteral("00-01=ABC;"), 1, {TPromptAnswer::Cancel},
         {malformed}, TPromptKind::Confirmation, false},
        {"semicolon in column 31", header() << QStringLiteral("00-01=12.") + QString(21, u'0') + u';', 0,
         {TPromptAnswer::Ok}, {malformed}, TPromptKind::Confirmation, true},
        {"empty value", header() << QStringLiteral("00-01=;"), 1, {TPromptAnswer::Ok}, {malformed},
         TPromptKind::Confirmation, true},
        {"no drive type", {QStringLiteral("[FLASH NO.]"), QStringLiteral("1020")}, 1, {},
         {QStringLiteral("QD70 TYPE INFORMATION MISSING!")}, TPromptKind::Error, false},
        {"no version", {QStringLiteral("[DRIVE TYPE]"), QStringLiteral("QD70-5K3")}, 0, {},
         {QStringLiteral(" Software Version MISSING!")}, TPromptKind::Error, false},
        {"out of range, OK", header() << QStringLiteral("00-01=400.1;"), 1, {TPromptAnswer::Ok}, {outOfRange},
         TPromptKind::Warning, true},
        {"out of range, Cancel", header() << QStringLiteral("00-01=400.1;"), 2, {TPromptAnswer::Cancel},
         {outOfRange}, TPromptKind::Warning, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        prompt.Queue(c.answers);
        const QString file = writeFile(QStringLiteral("err.QD70Proj"), c.lines);
        EXPECT_EQ(FileDrive_ReadParameterFile(file, ParameterList, c.mode), c.result);
        // A read that goes on after Ok still holds fewer than four parameters here, so one more
        // message follows the expected one. Mode 0 does not add it, nor does a read that ended
        // with false.
        QStringList messages = c.messages;
        // A file read with its values that names only some of the parameters also says so.
        if (c.result && c.mode != 0)
            messages << QStringLiteral("The file \"err.QD70Proj\" may have been cut short.\r\rIt holds %1 of the 4 "
                                       "parameters of this QD70 model and software version; the other parameters keep "
                                       "their default values.")
                            .arg(FileDrive_LastReadTally().Held);
        EXPECT_EQ(prompt.Texts(), messages);
        EXPECT_EQ(prompt.Records.value(0).Kind, c.kind);
    }
    // Fifteen header lines come before the parameter line, so the faulty line is number 16.
    EXPECT_EQ(ErrorLineText, QStringLiteral("16"));

    // Mode 0 applies nothing and checks no range.
    prompt.Clear();
    // The preset 3 is neither the value in the file nor the working value, so either of them being
    // applied would show.
    frequency->Value_Index[COL_DRIVE] = val(3);
    EXPECT_TRUE(FileDrive_ReadParameterFile(writeFile(QStringLiteral("r.QD70Proj"), header() << "00-01=999;"),
                                            ParameterList, 0));
    EXPECT_TRUE(prompt.Records.isEmpty());
    EXPECT_EQ(frequency->Value_Index[COL_DRIVE], val(3));
    // Mode 1: the value out of range becomes the working value.
    prompt.Queue({TPromptAnswer::Ok});
    EXPECT_TRUE(FileDrive_ReadParameterFile(path(QStringLiteral("r.QD70Proj")), ParameterList, 1));
    // 999 is out of range, so after Ok the column takes 60, the frequency's working value, and not
    // the preset 3 or the number in the file.
    EXPECT_EQ(frequency->Value_Index[COL_DRIVE], val(60));

    prompt.Clear();
    EXPECT_FALSE(FileDrive_ReadParameterFile(path(QStringLiteral("missing.QD70Proj")), ParameterList, 1));
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Unable to open file for read access.")});
    EXPECT_EQ(prompt.Records.value(0).Kind, TPromptKind::Plain);
}

// A shortened file is still read, and the message tells two things apart: whether the last line is
// complete, and how many of the four parameters were found.
TEST_F(ProjectFileTest, FileCutShortIsReadAndSaysHowMuchItHeld)
{
    frequency->Value_Index[0] = val(123.4);
    offset->Value_Index[0] = val(-9.99);
    ASSERT_TRUE(writeProject(QStringLiteral("whole.QD70Proj")));
    const QByteArray whole = readBytes(path(QStringLiteral("whole.QD70Proj")));
    // The offset is the third saved parameter, so a cut at the start of its line leaves two of the
    // four, the frequency and the direction.
    const qsizetype offsetLine = whole.indexOf("01-05=");
    ASSERT_GT(offsetLine, 0);
    const QString ofFour = QStringLiteral("\r\rIt holds %1 of the 4 parameters of this QD70 model and software version");
    const QString others = QStringLiteral("; the other parameters keep their default values.");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString message; // empty: none
    };
    // Adding 9 to the start of the line keeps "01-05=-9.", which has no semicolon and does not
    // count, so two are held. Dropping the last 2 bytes takes away just the final CR LF. The line
    // of the motor poles is still read and four are held, so the message has no part about other
    // parameters.
    const Case cases[] = {
        {"whole file", whole, QString()},
        {"cut inside a parameter line", whole.left(offsetLine + 9),
         QStringLiteral("The file \"p.QD70Proj\" ends in the middle of a line: it may have been cut short.")
             + ofFour.arg(2) + others},
        {"cut after a line end", whole.left(offsetLine),
         QStringLiteral("The file \"p.QD70Proj\" may have been cut short.") + ofFour.arg(2) + others},
        {"last line end missing", whole.left(whole.size() - 2),
         QStringLiteral("The file \"p.QD70Proj\" ends in the middle of a line: it may have been cut short.")
             + ofFour.arg(4) + u'.'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path(QStringLiteral("p.QD70Proj")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing writes out what is still buffered, so the reader below sees the complete bytes
        // of the case.
        file.close();
        frequency->Value_Index[COL_DRIVE] = val(1);
        // Out of range where the file does not name it: it takes the working value without a warning.
        poles->Value_Index[COL_DRIVE] = val(99999);
        prompt.Clear();
        prompt.Queue({TPromptAnswer::Ok}); // a malformed last line: go on

        // The header read says nothing; the values read takes what is there and tells.
        EXPECT_TRUE(FileDrive_ReadParameterFile(file.fileName(), ParameterList, 0));
        EXPECT_TRUE(FileDrive_ReadParameterFile(file.fileName(), ParameterList, 1));
        EXPECT_EQ(frequency->Value_Index[COL_DRIVE], val(123.4));
        // The question about a malformed line is recorded too, in the case cut inside a line, so
        // only the records of kind Information are compared.
        QStringList informations;
        for (const auto &record : prompt.Records)
            if (record.Kind == TPromptKind::Information)
                informations << record.Text;
        EXPECT_EQ(informations, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << qPrintable(informations.join(u'|'));
        EXPECT_FALSE(prompt.Texts().join(u'|').contains(QStringLiteral("out of range")))
            << qPrintable(prompt.Texts().join(u'|'));
        // The preset 99999 must be gone in all cases. It is replaced by the value from the file if
        // the line is there, and otherwise by the working value.
        EXPECT_EQ(poles->Value_Index[COL_DRIVE], c.name == std::string("whole file") ? val(1234) : poles->Value_Index[0]);
    }
}

// Calls the two steps of the reader directly: FileDrive_ClassifyParameterLine splits and judges a
// line, and FileDrive_ApplyParameterValue looks up the key and stores the value.
TEST_F(ProjectFileTest, ParameterLinesByKeyAndSeparator)
{
    PRM_REC &abc = addParameter(u'E', 1, 0, 10, -1000, 1000, 0, QString(), QStringLiteral("abc"));
    abc.SaveId = QStringLiteral("abc");
    const QString zeros22(22, u'0');
    struct Case
    {
        QString line;
        TParameterLineKind kind;
        // 999 lies within the range of the parameter but is not a value in any of the lines, so it
        // marks a column that was left alone.
        double value; // column 7 afterwards (999: untouched)
    };
    // Keys match in any letter case, and "=", ":" and "," all separate. A line with an unknown key
    // is still a valid value line and simply finds no parameter. The semicolon may stand in column
    // 30 at most: "ABC=12." and 22 zeros make 29 characters before it, and one more zero makes the
    // line malformed.
    const Case cases[] = {
        {QStringLiteral("ABC=12.5;"), plkParameterValue, 12.5},
        {QStringLiteral("abc:12.5;"), plkParameterValue, 12.5},
        {QStringLiteral("Abc,-12.5;"), plkParameterValue, -12.5},
        {QStringLiteral("  ABC=7;  trailing text"), plkParameterValue, 7},
        {QStringLiteral("ABC=12.") + zeros22 + u';', plkParameterValue, 12}, // ";" in column 30
        {QStringLiteral("ABC=1.2.3;"), plkMalformedParameter, 999}, // no number
        {QStringLiteral("ABC=-;"), plkMalformedParameter, 999},
        {QStringLiteral("ABC=--5;"), plkMalformedParameter, 999},
        {QStringLiteral("ABC=.;"), plkMalformedParameter, 999},
        {QStringLiteral("ABC=9999999999999999;"), plkMalformedParameter, 999}, // beyond every drive value
        {QStringLiteral("ABC=-.5;"), plkParameterValue, -0.5},
        {QStringLiteral("UNKNOWN=5;"), plkParameterValue, 999},
        {QStringLiteral("AB="), plkIgnored, 999},
        {QStringLiteral("=5;5"), plkIgnored, 999},
        {QStringLiteral("ABC=12.0") + zeros22 + u';', plkMalformedParameter, 999}, // column 31
        {QStringLiteral("ABC=12.5"), plkMalformedParameter, 999},
        {QStringLiteral("ABC=1 2;"), plkMalformedParameter, 999},
        {QStringLiteral("ABC 12.5;"), plkMalformedParameter, 999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        FileShared_ResetReadState();
        // A parameter section is refused until the drive type and version have been read. Setting
        // both flags after the reset stands in for a header.
        DriveTypeSeen = VersionSeen = true;
        abc.Value_Index[COL_DRIVE] = val(999);
        QString key;
        Currency value = 0;
        // The section line switches the reader to parameter lines, so it has to go in before the
        // line of the case. It carries no value itself and is ignored.
        EXPECT_EQ(FileDrive_ClassifyParameterLine(QStringLiteral("[PARAMETERS QD70]"), key, value), plkIgnored);
        const TParameterLineKind kind = FileDrive_ClassifyParameterLine(c.line, key, value);
        EXPECT_EQ(kind, c.kind);
        // Only a value line is applied, as in the reader. Malformed and ignored lines leave the
        // 999 in place.
        if (kind == plkParameterValue)
            FileDrive_ApplyParameterValue(ParameterList, key, value);
        EXPECT_EQ(abc.Value_Index[COL_DRIVE], val(c.value));
    }
}

// Section names and the model are accepted in any letter case, and the version may come before the
// drive type. The file has no parameter section, and the read still succeeds.
TEST_F(ProjectFileTest, HeaderSectionsAndInformationLines)
{
    // The blanks inside " 1 300 " are dropped, which gives 1300. In a parameter value a blank
    // makes the line malformed instead.
    QStringList lines{QStringLiteral("[flash no.]"), QStringLiteral(" 1 300 "), QStringLiteral("[Drive Type]"),
                      QStringLiteral("qd70-5k3"), QStringLiteral("[CONTROL MODE]"), QStringLiteral("vector control"),
                      QStringLiteral("[PROJECT NAME]"), QStringLiteral("First"), QStringLiteral("  Second  "),
                      QString(), QStringLiteral("[USER NAME]"), QStringLiteral("Me"), QStringLiteral("[INFO]")};
    // Twenty-five lines of 103 characters go past both limits, the 20 lines and the 80 characters
    // kept. The leading number tells which lines were kept.
    for (int i = 1; i <= 25; ++i)
        lines << QStringLiteral("%1 ").arg(i, 2, 10, QChar(u'0')) + QString(100, QChar(u'a' + i % 26));
    ASSERT_TRUE(FileDrive_ReadParameterFile(writeFile(QStringLiteral("h.QD70Proj"), lines), ParameterList, 1));
    EXPECT_EQ(FileSoftwareVersion, 1300);
    EXPECT_EQ(FileModelCode, 1102);
    EXPECT_EQ(FileVectorControl, 1);
    // The empty line after "  Second  " does not replace it, and the blanks around the name stay.
    EXPECT_EQ(ProjectName, QStringLiteral("  Second  ")); // the last one, as read
    EXPECT_EQ(UserName, QStringLiteral("Me"));
    EXPECT_EQ(FileInfoLineCount, 20);
    EXPECT_EQ(ProjectInfoLines[19].LINE.size(), 80);
    EXPECT_TRUE(ProjectInfoLines[19].LINE.startsWith(QStringLiteral("20 ")));
}

// The file holds the designation and not the model code, so a shared designation fits more than
// one code.
TEST_F(ProjectFileTest, SharedDesignationKeepsTheCurrentModel)
{
    struct Case
    {
        std::int32_t writtenBy;
        std::int32_t currentAtRead;
        std::int32_t expected;
    };
    // 1205 and 1207 share "QD70-6K7".
    const Case cases[] = {{1207, 1207, 1207}, {1205, 1205, 1205}, {1207, 1102, 1205}, {1102, 1207, 1102}};
    for (const Case &c : cases) {
        DriveModelCode = c.writtenBy;
        ASSERT_TRUE(writeProject(QStringLiteral("m.QD70Proj")));
        DriveModelCode = c.currentAtRead;
        ASSERT_TRUE(FileDrive_ReadParameterFile(path(QStringLiteral("m.QD70Proj")), ParameterList, 0));
        EXPECT_EQ(FileModelCode, c.expected) << c.writtenBy << " read with " << c.currentAtRead;
    }
}

// A refused save says which file and why.
TEST_F(ProjectFileTest, FailedOpenForWriteIsReported)
{
    const QString tooLong = QString(127, QChar(0x00F6)) + QStringLiteral(".QD70Proj"); // 263 bytes of UTF-8
    // A folder that already has the name of the file cannot be opened for writing, which gives
    // EISDIR.
    QDir(dir.path()).mkdir(QStringLiteral("folder.QD70Proj"));
    const struct
    {
        QString Name;
        QString Why;
    } cases[] = {
        {QStringLiteral("folder.QD70Proj"), qd70test::SystemErrorText(EISDIR)},
        {QStringLiteral("nowhere/p.QD70Proj"), qd70test::SystemErrorText(ENOENT)},
        {tooLong, qd70test::SystemErrorText(ENAMETOOLONG)},
    };
    for (const auto &c : cases) {
        prompt.Clear();
        EXPECT_FALSE(writeProject(c.Name));
        // The refusal is the last text because the question about project information comes first.
        // Both arguments go into one arg() call, so a percent sign in the path would not be taken
        // for a placeholder.
        EXPECT_EQ(prompt.Texts().last(),
                  QStringLiteral("Unable to open file for write access.\r\rThe file %1 could not be written: %2.")
                      .arg(path(c.Name), c.Why));
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder.QD70Proj"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
    // Hidden entries are listed too, so a temporary file left behind by a refused save would show.
    // The folder made above has to be the one entry.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("folder.QD70Proj")});

    // A name of 254 bytes in letters of two bytes is the file system's to take, and is saved.
    const QString longest = QString(122, QChar(0x00F6)) + QStringLiteral(".QD70Proj1");
    ASSERT_EQ(longest.toUtf8().size(), 254);
    prompt.Clear();
    // Common file systems allow 255 bytes for a name, which leaves one byte here. A save that went
    // through a neighbouring file with a longer name would fail with ENAMETOOLONG.
    EXPECT_TRUE(writeProject(longest)) << qPrintable(prompt.Texts().join(" | "));
    EXPECT_TRUE(QFileInfo(path(longest)).isFile());
}

TEST_F(ProjectFileTest, WriteIntoLockedFolderKeepsTheOldFile)
{
    // Permission bits do not hold back a process with root rights, so the test goes on only if
    // ok() confirms that they count here.
    qd70test::PermissionBitsEnforced bits;
    ASSERT_TRUE(bits.ok());
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    const QString old = writeFile(QStringLiteral("locked/p.QD70Proj"), {QStringLiteral("old project")});
    // Takes write permission from the folder but not from the file in it. No new file can be
    // created there, and the save has to fail without touching the old one.
    QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(writeProject(QStringLiteral("locked/p.QD70Proj")));
    // Write permission has to come back before the temporary folder is cleaned up. The check above
    // is an EXPECT, which does not leave the test early, so this line is reached even when it
    // fails.
    QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readBytes(old), QByteArray("old project\r\n"));
}

// An overlong line counts as one malformed line, and reading goes on with the next real line. If
// its rest were taken for further lines, the line number or the project name would come out wrong.
TEST_F(ProjectFileTest, LineLongerThanAnyOfTheFileIsAMalformedLine)
{
    // Only the text up to ";" counts in a parameter line, so the long line
    // would set the offset if it were read.
    const QString longLine = offset->SaveId + QStringLiteral("=5;") + QString(70 * 1024, u'x');
    QStringList lines = header();
    lines << frequency->SaveId + QStringLiteral("=12.5;") << longLine << QStringLiteral("[PROJECT NAME]")
          << QStringLiteral("After the long line");
    const QString file = writeFile(QStringLiteral("long.QD70Proj"), lines);
    for (const TPromptAnswer answer : {TPromptAnswer::Ok, TPromptAnswer::Cancel}) {
        prompt.Records.clear();
        prompt.Queue({answer});
        offset->Value_Index[COL_DRIVE] = val(-3);
        EXPECT_EQ(FileDrive_ReadParameterFile(file, ParameterList, 1), answer == TPromptAnswer::Ok);
        // Fifteen header lines and the frequency come first, so the long line is number 17. Only
        // the first text is compared, since after Ok the message about a file cut short may
        // follow.
        EXPECT_EQ(prompt.Texts().value(0), QStringLiteral("Error in line: 17.")) << qPrintable(prompt.Texts().join(u'|'));
        // The frequency stands before the long line and is applied even when the read is then
        // cancelled.
        EXPECT_EQ(frequency->Value_Index[COL_DRIVE], val(12.5));
        EXPECT_EQ(offset->Value_Index[COL_DRIVE], val(-3));
        // After Cancel the name must be empty, although the round before read one. The read
        // therefore clears it at the start and stops before the section.
        EXPECT_EQ(ProjectName, answer == TPromptAnswer::Ok ? QStringLiteral("After the long line") : QString());
    }
}

// The file begins with a valid header and a valid value, so its size is the one reason to refuse
// it.
TEST_F(ProjectFileTest, FileFarLargerThanAnyProjectIsRefusedBeforeReading)
{
    QStringList lines = header();
    lines << frequency->SaveId + QStringLiteral("=12.5;");
    const QString file = writeFile(QStringLiteral("huge.QDB"), lines);
    {
        QFile append(file);
        ASSERT_TRUE(append.open(QIODevice::Append));
        // 9 * 1024 * 1024 line ends of 2 bytes are 18 MB, and the few header bytes do not change
        // the "18.0" in the message. The block around it closes the file, so the bytes are written
        // out before they are read.
        append.write(QByteArray("\r\n").repeated(9 * 1024 * 1024)); // 18 MB of blank lines
    }
    const QByteArray before = readBytes(file);
    frequency->Value_Index[COL_DRIVE] = val(7);
    for (const std::uint16_t mode : {0, 1}) {
        prompt.Records.clear();
        EXPECT_FALSE(FileDrive_ReadParameterFile(file, ParameterList, mode));
        ASSERT_EQ(prompt.Records.size(), 1);
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Error);
        EXPECT_TRUE(prompt.Records[0].Text.contains(QStringLiteral("is 18.0 MB, far larger than a project or backup file can be")))
            << qPrintable(prompt.Records[0].Text);
        // Not even the header may be taken in: the file names a version, and the flag stays false
        // in both modes.
        EXPECT_FALSE(VersionSeen);
        EXPECT_EQ(frequency->Value_Index[COL_DRIVE], val(7));
    }
    // Compared inside EXPECT_TRUE so that a difference does not print 18 MB twice.
    EXPECT_TRUE(readBytes(file) == before);
}

// ---- Under the system locale ----------------------------------------------------------------

// Run by ProjectFileAcrossLocales under a set system locale.
using ProjectFileUnderLocale = ProjectFileTest;

// The suite name comes from the alias, and ProjectFileAcrossLocales selects these tests by that
// name, so the two have to change together. In an ordinary run they also run under the locale that
// is set.
TEST_F(ProjectFileUnderLocale, TheDateIsWrittenInDigitsTheFileHolds)
{
    for (const QString &name : {QStringLiteral("p.QD70Proj"), QStringLiteral("b.QDB")}) {
        SCOPED_TRACE(name.toStdString());
        // Taken before the save and compared along with the date after it, so a save just before
        // midnight does not fail the test.
        const QDate today = QDate::currentDate();
        ASSERT_TRUE(writeProject(name));
        const QByteArray bytes = readBytes(path(name));
        const QStringList lines = writtenLines(name);
        ASSERT_GT(lines.size(), 4);
        // Midnight may pass between the writing and the reading.
        EXPECT_TRUE(lines[3] == QStringLiteral("DATE       : ") + qd70test::FileDateUnderSystemLocale(today)
                    || lines[3] == QStringLiteral("DATE       : ")
                                       + qd70test::FileDateUnderSystemLocale(QDate::currentDate()))
            << qPrintable(lines[3]);
        // A digit that Windows-1252 does not hold would be saved as "?", and nothing else in this
        // file contains that character.
        EXPECT_FALSE(bytes.contains('?')) << bytes.left(80).constData();
        // The date has to begin and end with a digit from 0 to 9, with digits, blanks, dots,
        // slashes and hyphens between, so "1/2/26" passes and a month written in letters does not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^DATE       : [0-9][0-9 ./-]*[0-9]$")).match(lines[3]).hasMatch())
            << qPrintable(lines[3]);
        // And it is read back.
        EXPECT_TRUE(FileDrive_ReadParameterFile(path(name), ParameterList, 1)) << qPrintable(prompt.Texts().join(u'|'));
    }
}

// The date, and the date with the time, of the program's other files (flash
// files, event logs, monitor set-ups): the digits 0 to 9, all of it held by
// Windows-1252.
TEST_F(ProjectFileUnderLocale, FileDatesAndTimesAreInDigitsTheFilesHold)
{
    const QDateTime when(QDate(2024, 3, 1), QTime(14, 5));
    for (const QString &text : {KelShared_FileDateText(when.date()), KelShared_FileDateTimeText(when)}) {
        SCOPED_TRACE(text.toStdString());
        // A character outside Windows-1252 would come back as "?", so an unchanged text shows that
        // the file can hold it.
        EXPECT_EQ(KelShared_FromWindows1252(KelShared_ToWindows1252(text)), text);
        // isDigit() is also true for the digits of other scripts, such as Arabic ones. Those lie
        // above 0x80, so the test finds them without listing the scripts.
        EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() >= 0x80; }));
        EXPECT_TRUE(text.contains(u'1') && text.contains(u'3')) << "the day and the month";
    }
    // The time 14:05 has a minute below ten, so this also checks that its leading zero is written.
    EXPECT_TRUE(KelShared_FileDateTimeText(when).contains(QStringLiteral("05"))) << "the minute";
}

// The date line holds the digits 0 to 9 under locales that write the date in digits of their own.
TEST(ProjectFileAcrossLocales, TheDateIsWrittenInDigitsTheFileHolds)
{
    // Two locales with the usual digits and two that write dates in digits of their own, which the
    // file could not hold.
    for (const char *locale : {"en_US.UTF-8", "de_DE.UTF-8", "ar_EG.UTF-8", "fa_IR.UTF-8"}) {
        // The pattern does not match the suite of this test, so the run it starts does not start
        // further runs.
        const qd70test::LocaleRun run =
            qd70test::RunUnderLocale(QString::fromLatin1(locale), QStringLiteral("ProjectFileUnderLocale.*"));
        EXPECT_TRUE(run.Ok) << locale << "\n" << qPrintable(run.Output);
    }
}

} // namespace
