/*
 * Writes small drive-definition texts to disk, loads them with FileDrive_LoadFlashFile and
 * compares the parameter and signal rows, FileSoftwareVersion and the recorded prompts with what
 * each text must give. The fixture adds the rows a text can redefine and keeps pointers to them,
 * so a test sees whether a load changed a row in place. The loader's third argument decides the
 * effect: 1 applies the definitions, while 0 and 2 go through the same text and leave the rows
 * alone. Failures are told apart by their exact message, which often carries a line number, so the
 * position of a line within a text matters.
 */
#include "filefixture.h"

#include "model/flashfile.h"
#include "model/sharedfile.h"

#include <QFileInfo>

using namespace filetest;

namespace {

// A definition line of 18 fields.
QString definitionLine(const QString &id, int kind, const QString &defaults, const QString &minimum,
                       const QString &maximum, const QString &divisor = QStringLiteral("1"))
{
    // The count of 18 treats defaults as four fields: it must hold four values joined by commas,
    // as in "60,60,60,60", or the line fails on its field count. The first arg call fills %1 to %5
    // in one pass, which leaves %6 as the lowest marker for the kind.
    return QStringLiteral("%1,Title,Unit,600,%2,%3,%4,%5,V,V,V,V,%6,R,1;")
        .arg(id, defaults, minimum, maximum, divisor)
        .arg(kind);
}

const QStringList kHead{QStringLiteral("[FLASH NO.]"), QStringLiteral("2000"), QStringLiteral("[FLASH NAME]"),
                        QStringLiteral("Test definition"), QStringLiteral("[FLASH PARAMETERS]")};

// The rows cover what the loader treats differently: a number (A1-01), a drop-down list (A1-02), a
// number of group P and two signals. The pointers stay usable after a load because a definition
// line rewrites the existing record instead of putting a new one in its place.
class FlashFileTest : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        addFrequencyAndDirection(frequency, direction);
        pump = &addParameter(u'P', 1, 0, 1, 0, 10, 5, QStringLiteral("PSI"), QStringLiteral("Pressure"));
        // The order of these two calls counts: this signal becomes SignalList[1], and the DC bus
        // added after it is the one a U1-02 line redefines.
        addSignal(QStringLiteral("Output frequency"), QStringLiteral("Hz"), 400);
        busVoltage = &addSignal(QStringLiteral("DC bus"), QStringLiteral("V"), 1000);
    }

    PRM_REC *frequency = nullptr;
    PRM_REC *direction = nullptr;
    PRM_REC *pump = nullptr;
    PRM_REC *busVoltage = nullptr;
};

// Exercises the tolerances of the format: blanks inside the version, lower-case identifiers and
// flags, list items split by '-' or ':', and a monitor line without its closing ';'. Counted from
// 0, the fields of a definition line are identifier (0), title, unit, register (3), four defaults
// (4 to 7), minimum, maximum, divisor (10), four flags (11 to 14), kind (15), running flag (16)
// and help type (17). A parameter line of kind 1 must be followed at once by its list block.
const QStringList kValidFile{
    QStringLiteral("[FLASH FILE INFORMATION]"),
    QStringLiteral("FILE TYPE  : QD70 FILE 1.9.0.2"),
    QStringLiteral("[FLASH NO.]"),
    QStringLiteral(" 2 000 "),
    QStringLiteral("[FLASH NAME]"),
    QStringLiteral("Test definition"),
    QStringLiteral("[CASE TITLE]"),
    QStringLiteral("Case one"),
    QStringLiteral("[SERIAL ADDRESS]"),
    QStringLiteral("AUTO INIT MODE"),
    QStringLiteral("[DEFAULT PARAMETERS]"),
    QStringLiteral("a1-01,50,51,52,53;"),
    QStringLiteral("P1-01,99,99,99,99;"), // group P skips the range check
    QStringLiteral("[FLASH PARAMETERS]"),
    QStringLiteral("A1-01, Top speed ,Hz,512,60.5,60.5,MININPV,50,MININPV,599.9,10,V,v,x,V,0,r,1;"),
    QStringLiteral("a1-02,Direction,,513,1,1,0,0,0,3,1,V,V,V,V,1,,2;"),
    QStringLiteral("[LIST START]"),
    QStringLiteral("00-Forward,V,V,V,V;"),
    QStringLiteral("01:Reverse,V,v,,V;"),
    QStringLiteral("03-Jog,,,,;"),
    QStringLiteral("[LIST END]"),
    QStringLiteral("[FLASH MONITOR]"),
    QStringLiteral("U1-02,Bus voltage,VDC,32,0,0,0,0,0,800,1,V,V,V,V,0,,1"),
    QStringLiteral("u1-01,Skipped list,,33,0,0,0,0,0,1,1,V,V,V,V,1,,1;"),
};

TEST_F(FlashFileTest, LoadsDefaultsParametersListsAndSignals)
{
    const QString file = writeFile(QStringLiteral("2000.A53F"), kValidFile);
    ASSERT_TRUE(FileDrive_LoadFlashFile(file, ParameterList, 1)) << prompt.Texts().join(u'|').toStdString();
    EXPECT_TRUE(prompt.Records.isEmpty());
    // The version line reads " 2 000 ", so blanks are dropped inside the number as well as around
    // it.
    EXPECT_EQ(FileSoftwareVersion, 2000);

    // The parameter line replaced the row; its place and keys stay.
    EXPECT_EQ(frequency->Index, 1);
    // SaveId is not the identifier the line was matched by (A1-01) and does not occur in the text.
    // A load that built the row afresh from the line would lose it.
    EXPECT_EQ(frequency->SaveId, QStringLiteral("00-01"));
    EXPECT_EQ(frequency->Title, QStringLiteral("Top speed"));
    EXPECT_EQ(frequency->PRMADDR, 512);
    EXPECT_EQ(frequency->Range_Step.Divisor, val(10));
    ASSERT_EQ(frequency->Range_Step.Ranges.size(), 1u);
    // MININPV stands where a number is expected and loads as -1000000. It is also the third
    // default, which therefore lies exactly on the minimum and still passes the range check.
    EXPECT_EQ(frequency->Range_Step.Ranges[0].Minimum, val(-1000000));
    EXPECT_EQ(frequency->Range_Step.Ranges[0].Maximum, val(599.9));
    EXPECT_EQ(frequency->Range_Step.Ranges[0].Ext, QStringLiteral("Hz"));
    // The earlier default line had put 50, 51, 52 and 53 in these columns, so the values show that
    // the later parameter line wins. The extra parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ((std::array<Currency, 4>{frequency->Value_Index[0], frequency->Value_Index[1], frequency->Value_Index[2],
                                       frequency->Value_Index[3]}),
              (std::array<Currency, 4>{val(60.5), val(60.5), val(-1000000), val(50)}));
    // V and v switch a flag on and x leaves it off. The line has four flags for five elements, and
    // the last one is expected to be off.
    EXPECT_EQ(frequency->Visible_M1, (std::array<bool, 5>{true, true, false, true, false}));
    EXPECT_TRUE(frequency->RUNNING);
    EXPECT_FALSE(frequency->FLASHNO_INDEX.test(7));
    EXPECT_TRUE(frequency->FLASHNO_INDEX.test(8) && frequency->FLASHNO_INDEX.test(255));

    EXPECT_EQ(direction->HELP_TYPE, 2);
    ASSERT_EQ(direction->ValueSTR.TOTAL, 3);
    EXPECT_EQ(direction->ValueSTR.STRARRAY[1], QStringLiteral("01:Reverse"));
    // TRVALUE holds the number written before the separator, not the position in the list: the
    // third item is 03, so index 2 gives 3.
    EXPECT_EQ(direction->ValueSTR.TRVALUE[2], 3);
    EXPECT_EQ(direction->ValueSTR.ENABLE_A[1], (std::array<bool, 5>{true, true, false, true, false}));
    // An item with empty flags, here "03-Jog,,,,;", is still added to the list but is enabled in
    // none of the five columns.
    EXPECT_EQ(direction->ValueSTR.ENABLE_A[2], (std::array<bool, 5>{}));

    // Default lines set columns 0 to 3 before the parameter line replaced them; group P unchecked.
    EXPECT_EQ(pump->Value_Index[2], val(99));
    // A default line carries four values, for columns 0 to 3. Column 7 lies outside them and must
    // keep its 0.
    EXPECT_EQ(pump->Value_Index[7], 0);

    EXPECT_EQ(busVoltage->Title, QStringLiteral("Bus voltage"));
    EXPECT_EQ(busVoltage->EDIT_TYPE, 0);
    EXPECT_EQ(busVoltage->Range_Step.Ranges[0].Ext, QStringLiteral("VDC"));
    EXPECT_TRUE(busVoltage->FLASHNO_INDEX.test(5) && !busVoltage->FLASHNO_INDEX.test(4));
    EXPECT_EQ(SignalList[1]->Title, QStringLiteral("Output frequency")); // kind 1 monitor lines are skipped
}

TEST_F(FlashFileTest, CheckModeChangesNothing)
{
    // This is the text that mode 1 applies in full, so each value checked below would differ if a
    // checking mode wrote to the rows: 60 would become 60.5, the list would grow from 2 to 3 items
    // and the pump value would go from 5 to 99.
    const QString file = writeFile(QStringLiteral("2000.A53F"), kValidFile);
    ASSERT_TRUE(FileDrive_LoadFlashFile(file, ParameterList, 0));
    ASSERT_TRUE(FileDrive_LoadFlashFile(file, ParameterList, 2));
    EXPECT_EQ(frequency->Title, QStringLiteral("Maximum frequency"));
    EXPECT_EQ(frequency->Value_Index[0], val(60));
    EXPECT_EQ(direction->ValueSTR.TOTAL, 2);
    EXPECT_EQ(pump->Value_Index[0], val(5));
    EXPECT_EQ(busVoltage->Title, QStringLiteral("DC bus"));
}

TEST_F(FlashFileTest, DefaultLineAppliesToEveryRowWithTheIdentifier)
{
    const QString file = writeFile(QStringLiteral("d.A53F"), {QStringLiteral("[FLASH NO.]"), QStringLiteral("2000"),
                                                              QStringLiteral("[FLASH NAME]"), QStringLiteral("n"),
                                                              QStringLiteral("[DEFAULT PARAMETERS]"),
                                                              QStringLiteral("A1-01,7,8xyz,9,10;"),
                                                              QStringLiteral("A1-02,1;")}); // 8 characters: ignored
    ASSERT_TRUE(FileDrive_LoadFlashFile(file, ParameterList, 1));
    // The field is "8xyz": the leading number counts and the text after it is dropped, without an
    // error.
    EXPECT_EQ(frequency->Value_Index[1], val(8));
    EXPECT_EQ(frequency->Value_Index[3], val(10));
    // The four values of a default line do not reach this column, so the row still has its
    // original 60 to fall back on.
    EXPECT_EQ(frequency->Value_Index[COL_DEFAULT], val(60));
    EXPECT_EQ(direction->Value_Index[0], val(1));
}

TEST_F(FlashFileTest, SpecialFileLoadsWithoutChanges)
{
    // Four digits are a minimum width: shorter numbers get leading zeros and 12345 is not cut.
    EXPECT_EQ(FileDrive_FlashFileName(123), QStringLiteral("0123.A53F"));
    EXPECT_EQ(FileDrive_FlashFileName(7), QStringLiteral("0007.A53F"));
    EXPECT_EQ(FileDrive_FlashFileName(12345), QStringLiteral("12345.A53F"));
    // The program folder is read-only: the file goes to the user's data folder.
    const QString written = VarDrive_ProgramFileForWrite(QStringLiteral("0123.A53F"));
    // The data folder outlives the test, so a file left by an earlier run could make the checks
    // pass without anything being created.
    QFile::remove(written);
    ASSERT_TRUE(CtrlSel_CreateSpecialFlashFile(123));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("0123.A53F"))));
    EXPECT_EQ(VarDrive_ProgramFileForRead(QStringLiteral("0123.A53F")), written);
    const QStringList lines = KelShared_FromWindows1252(readBytes(written)).split(QStringLiteral("\r\n"));
    // Eight lines each end in CR LF, so the split yields a ninth, empty element.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{QStringLiteral("[FLASH FILE INFORMATION]"),
                                            QStringLiteral("FILE TYPE  : QD70 FILE 1.9.0.2")}));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("DATE       : ")));
    // An empty line stands between the [FLASH NAME] header and the name. The load below succeeds,
    // so the loader must not take that blank for the name.
    EXPECT_EQ(lines.mid(3), (QStringList{QStringLiteral("[FLASH NO.]"), QStringLiteral("0123"),
                                         QStringLiteral("[FLASH NAME]"), QString(),
                                         QStringLiteral("Special software file"), QString()}));
    // The text sets a version and a name, both of which the loader demands by the end of a file,
    // and has no section that defines rows. Applying it therefore changes the version and no
    // parameter.
    EXPECT_TRUE(FileDrive_LoadFlashFile(written, ParameterList, 1));
    EXPECT_EQ(FileSoftwareVersion, 123);
    EXPECT_EQ(frequency->Title, QStringLiteral("Maximum frequency"));
    EXPECT_TRUE(prompt.Records.isEmpty());

    // A target that cannot be written (here a folder in its place) fails.
    QFile::remove(written);
    ASSERT_TRUE(QDir().mkpath(written));
    EXPECT_FALSE(CtrlSel_CreateSpecialFlashFile(123));
    // QFile::remove does not delete folders, so one left here would block the creation of the file
    // in the next run.
    QDir(written).removeRecursively();
}

TEST_F(FlashFileTest, NumberFieldsThatHoldNoNumberOfTheirFieldFailTheLoad)
{
    // Each text in each numeric field of a parameter line (register, a
    // default, minimum, maximum, divisor, kind, help type): the line's
    // range-check message, the load fails and the row keeps its definition.
    const QStringList notWhole{QStringLiteral("1e308"), QStringLiteral("-1e308"), QStringLiteral("NaN"),
                               QStringLiteral("INF"), QStringLiteral("922337203685477.5807"),
                               QStringLiteral("0.00001"), QStringLiteral("1.5"), QStringLiteral("12abc"),
                               QStringLiteral("")};
    // These fields take fractions, and a default may carry trailing text, so "1.5" and "12abc" are
    // missing from this list. 9223372036854775807 is the largest signed 64-bit integer: it fits as
    // a plain integer but overflows once it is scaled by CURRENCY_ONE.
    const QStringList noDriveValue{QStringLiteral("9223372036854775807"), QStringLiteral("99999999999999999999999"),
                                   QStringLiteral("1e308"), QStringLiteral("-1e308"), QStringLiteral("NaN"),
                                   QStringLiteral("INF"), QStringLiteral("abc"), QStringLiteral("")};
    // texts refers to one of the two lists above instead of copying it, so those lists must live
    // as long as the table.
    struct Field
    {
        const char *name;
        int index; // 0-based field of the line
        const QStringList &texts;
    };
    // Index 5 is the second of the four defaults, which shows that the check does not stop at the
    // first. Three fields with 9 texts and four with 8, less the one skipped below, make 58 loads.
    const Field fields[] = {{"register", 3, notWhole},      {"default", 5, noDriveValue}, {"minimum", 8, noDriveValue},
                            {"maximum", 9, noDriveValue},   {"divisor", 10, noDriveValue}, {"kind", 15, notWhole},
                            {"help type", 17, notWhole}};
    const QString valid = QStringLiteral("A1-01,T,U,600,60,60,60,60,0,400,1,V,V,V,V,0,R,1");
    for (const Field &field : fields) {
        for (const QString &text : field.texts) {
            if (field.index == 17 && text.isEmpty())
                continue; // an empty last field is a line of too few fields
            SCOPED_TRACE(std::string(field.name) + " \"" + text.toStdString() + "\"");
            QStringList parts = valid.split(u',');
            // Only this field departs from a line that loads, so the failure can come from nothing
            // else.
            parts[field.index] = text;
            const QString file =
                writeFile(QStringLiteral("number.A53F"), kHead + QStringList{parts.join(u',') + u';'});
            prompt.Records.clear();
            // The line carries register 600, and the last step of the test shows the row taking
            // it. An unchanged register after a failed load therefore means that the row was not
            // partly overwritten before the bad field was found.
            const std::uint16_t registerBefore = frequency->PRMADDR;
            EXPECT_FALSE(FileDrive_LoadFlashFile(file, ParameterList, 1));
            EXPECT_EQ(prompt.Texts(),
                      QStringList{file + QStringLiteral(" Range check Error in line : 6, flash file not loaded!")});
            EXPECT_EQ(frequency->PRMADDR, registerBefore);
        }
    }
    // The same line with numbers of its fields loads.
    const QString file = writeFile(QStringLiteral("number.A53F"), kHead + QStringList{valid + u';'});
    prompt.Records.clear();
    EXPECT_TRUE(FileDrive_LoadFlashFile(file, ParameterList, 1)) << qPrintable(prompt.Texts().join(" | "));
    EXPECT_EQ(frequency->PRMADDR, 600);
}

TEST_F(FlashFileTest, EveryErrorEndsTheLoadWithItsMessage)
{
    // The range of 0 to 255 takes in each two-digit hexadecimal item, so the list cases built on
    // this line fail for their own reason and not for the range. The case that tests the range
    // uses a maximum of 2 instead.
    const QString listLine = definitionLine(QStringLiteral("A1-02"), 1, QStringLiteral("1,1,0,0"), QStringLiteral("0"),
                                            QStringLiteral("255"));
    auto list = [&](const QStringList &items, bool end = true) {
        QStringList lines = kHead;
        lines << listLine << QStringLiteral("[LIST START]") << items;
        if (end)
            lines << QStringLiteral("[LIST END]");
        return lines;
    };
    QStringList manyItems;
    // Items run from 00 to 51 in hexadecimal, 0 to 81 in decimal. They ascend and stay within the
    // range, so their number, 82, is the one thing wrong with them.
    for (int v = 0; v <= 81; ++v)
        manyItems << QStringLiteral("%1-Item,V,V,V,V;").arg(v, 2, 16, QChar(u'0')).toUpper();
    // These values lie within 0 to 400. The two divisor cases below use them, so it is the divisor
    // that fails there, although the message speaks of the default value.
    const QString defaults = QStringLiteral("60,60,60,60");

    struct Case
    {
        const char *name;
        QStringList lines;
        // Follows the file path in the prompt and is compared whole. The leading space, "Flash" or
        // "flash" and a missing "!" at the end are all part of the expectation.
        QString message;
    };
    // Several numbers are chosen because they would look valid after narrowing: 65536 becomes 0
    // and 70000 becomes 4464 in 16 bits, -1 becomes 65535, and kind 257 becomes 1 in a byte, the
    // list kind that A1-02 really has. The range has to be checked before the conversion. In
    // "A1-01,1,2,3;4;" the first ';' ends the line, so three values are left and the count is too
    // low. In "60,60,60,401" only the fourth default is above 400, so all four must be checked.
    const Case cases[] = {
        {"version too long", {QStringLiteral("[FLASH NO.]"), QStringLiteral("12 345 67")},
         QStringLiteral(" FLASH NO. line Error, flash file not loaded!")},
        {"parameters before version",
         {QStringLiteral("[FLASH NAME]"), QStringLiteral("n"), QStringLiteral("[FLASH PARAMETERS]")},
         QStringLiteral(" Software Version Information must be set before parameter section!, flash file not loaded!")},
        {"parameters before name", {QStringLiteral("[FLASH NO.]"), QStringLiteral("1"), QStringLiteral("[FLASH PARAMETERS]")},
         QStringLiteral(" FLASH NAME Information must be set before parameter section!, flash file not loaded!")},
        {"19 fields", kHead + QStringList{QStringLiteral("A1-01,T,U,1,0,0,0,0,0,1,1,V,V,V,V,0,R,1,X;")},
         QStringLiteral(" To many variables in Parameter line 6 Error, flash file not loaded!")},
        {"17 fields with ;", kHead + QStringList{QStringLiteral("A1-01,T,U,1,0,0,0,0,0,1,1,V,V,V,V,0,R;")},
         QStringLiteral(" To few variables in Parameter line 6 Error, flash file not loaded!")},
        {"17 fields without ;", kHead + QStringList{QStringLiteral("A1-01,T,U,1,0,0,0,0,0,1,1,V,V,V,V,0,R")},
         QStringLiteral(" To few variables in Parameter line 6 Error, flash file not loaded!")},
        {"empty help type", kHead + QStringList{QStringLiteral("A1-01,T,U,1,0,0,0,0,0,1,1,V,V,V,V,0,R,;")},
         QStringLiteral(" To few variables in Parameter line 6 Error, flash file not loaded!")},
        {"minimum above maximum", kHead + QStringList{definitionLine(QStringLiteral("A1-01"), 0, defaults, QStringLiteral("10"), QStringLiteral("5"))},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"register above 65535", kHead + QStringList{QStringLiteral("A1-01,T,U,70000,60,60,60,60,0,400,1,V,V,V,V,0,R,1;")},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"register 65536", kHead + QStringList{QStringLiteral("A1-01,T,U,65536,60,60,60,60,0,400,1,V,V,V,V,0,R,1;")},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"negative register", kHead + QStringList{QStringLiteral("A1-01,T,U,-1,60,60,60,60,0,400,1,V,V,V,V,0,R,1;")},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"register of 25 digits", kHead + QStringList{QStringLiteral("A1-01,T,U,1234567890123456789012345,60,60,60,60,0,400,1,V,V,V,V,0,R,1;")},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"kind 257", kHead + QStringList{QStringLiteral("A1-02,T,U,513,1,1,0,0,0,3,1,V,V,V,V,257,,2;")},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"help type 256", kHead + QStringList{QStringLiteral("A1-01,T,U,512,60,60,60,60,0,400,1,V,V,V,V,0,R,256;")},
         QStringLiteral(" Range check Error in line : 6, flash file not loaded!")},
        {"signal register above 65535", {QStringLiteral("[FLASH MONITOR]"), QStringLiteral("U1-02,Bus voltage,VDC,70000,0,0,0,0,0,800,1,V,V,V,V,0,,1")},
         QStringLiteral(" Range check Error in line : 2, flash file not loaded!")},
        {"divisor 20", kHead + QStringList{definitionLine(QStringLiteral("A1-01"), 0, defaults, QStringLiteral("0"), QStringLiteral("400"), QStringLiteral("20"))},
         QStringLiteral(" Default value not in range in Line : 6, flash file not loaded!")},
        {"placeholder divisor", kHead + QStringList{definitionLine(QStringLiteral("A1-01"), 0, defaults, QStringLiteral("0"), QStringLiteral("400"), QStringLiteral("INVRSTEP"))},
         QStringLiteral(" Default value not in range in Line : 6, flash file not loaded!")},
        {"default above maximum", kHead + QStringList{definitionLine(QStringLiteral("A1-01"), 0, QStringLiteral("60,60,60,401"), QStringLiteral("0"), QStringLiteral("400"))},
         QStringLiteral(" Default value not in range in Line : 6, flash file not loaded!")},
        {"default line out of range",
         {QStringLiteral("[FLASH NO.]"), QStringLiteral("1"), QStringLiteral("[DEFAULT PARAMETERS]"), QStringLiteral("A1-01,1,2,3,401;")},
         QStringLiteral(" Default value not in range in Line : 4, flash file not loaded!")},
        {"default line beyond every drive value",
         {QStringLiteral("[DEFAULT PARAMETERS]"), QStringLiteral("A1-01,1,2,3,977777777777777777777;")},
         QStringLiteral(" Default value not in range in Line : 2, flash file not loaded!")},
        {"default line too many", {QStringLiteral("[DEFAULT PARAMETERS]"), QStringLiteral("A1-01,1,2,3,4,5;")},
         QStringLiteral(" To many variables in Parameter line 2 Error, flash file not loaded!")},
        {"default line too few", {QStringLiteral("[DEFAULT PARAMETERS]"), QStringLiteral("A1-01,1,2,3;4;")},
         QStringLiteral(" To few variables in Parameter line 2 Error, flash file not loaded!")},
        {"default line unknown", {QStringLiteral("[DEFAULT PARAMETERS]"), QStringLiteral("Q1-01,1,2,3,4;")},
         QStringLiteral(" Unknown Parameter line : 2, flash file not loaded!")},
        {"number becomes list", kHead + QStringList{definitionLine(QStringLiteral("A1-01"), 1, defaults, QStringLiteral("0"), QStringLiteral("400"))},
         QStringLiteral(" Parameter is not a Drop Down List in line : 6, flash file not loaded!")},
        {"list becomes number", kHead + QStringList{definitionLine(QStringLiteral("A1-02"), 0, QStringLiteral("1,1,1,1"), QStringLiteral("0"), QStringLiteral("2"))},
         QStringLiteral(" Parameter is a Drop Down List in line : 6, flash file not loaded!")},
        {"line without identifier", kHead + QStringList{QStringLiteral("Not a parameter line")},
         QStringLiteral(" Unknown Parameter line : 6, flash file not loaded!")},
        {"short monitor line", {QStringLiteral("[FLASH MONITOR]"), QStringLiteral("U1")},
         QStringLiteral(" Unknown Parameter line : 2, flash file not loaded!")},
        {"unknown kind", kHead + QStringList{definitionLine(QStringLiteral("P1-01"), 5, QStringLiteral("1,1,1,1"), QStringLiteral("0"), QStringLiteral("9"))},
         QStringLiteral(" Unknown Type specified in Line : 6, flash file not loaded!")},
        {"unknown monitor kind", {QStringLiteral("[FLASH MONITOR]"), definitionLine(QStringLiteral("U1-01"), 50, QStringLiteral("1,1,1,1"), QStringLiteral("0"), QStringLiteral("9"))},
         QStringLiteral(" Unknown Type specified in Line : 2, flash file not loaded!")},
        {"unknown parameter", kHead + QStringList{definitionLine(QStringLiteral("A1-09"), 0, defaults, QStringLiteral("0"), QStringLiteral("400"))},
         QStringLiteral(" UNKNOWN PARAMETER : LIST A1-09! file not loaded!")},
        {"unknown signal", {QStringLiteral("[FLASH MONITOR]"), definitionLine(QStringLiteral("U1-40"), 0, QStringLiteral("1,1,1,1"), QStringLiteral("0"), QStringLiteral("9"))},
         QStringLiteral(" UNKNOWN MONITOR PARAMETER : LIST U1-40! flash file not loaded!")},
        {"end where the list starts", kHead + QStringList{listLine},
         QStringLiteral(" Unexpected end of flash file! flash file not loaded")},
        {"list header missing", kHead + QStringList{listLine, QStringLiteral("00-Forward,V,V,V,V;")},
         QStringLiteral(" LIST HEADER DOES NOT MATCH : LIST A1-02 flash file not loaded!")},
        {"short item", list({QStringLiteral("01")}), QStringLiteral(" LIST ITEM ERROR : LIST A1-02! Flash file not loaded!")},
        {"item of four fields", list({QStringLiteral("01-One,V,V,V;")}), QStringLiteral(" LIST ITEM ERROR : LIST A1-02!")},
        {"item without ;", list({QStringLiteral("01-One,V,V,V,V")}), QStringLiteral(" LIST ITEM ERROR : LIST A1-02!")},
        {"item without hex value", list({QStringLiteral("0G-One,V,V,V,V;")}),
         QStringLiteral(" LIST ITEM IDENTIFICATION ERROR : LIST A1-02! flash file not loaded!")},
        {"item without separator", list({QStringLiteral("01 One,V,V,V,V;")}),
         QStringLiteral(" LIST ITEM IDENTIFICATION ERROR : LIST A1-02! flash file not loaded!")},
        {"items not ascending", list({QStringLiteral("01-A,V,V,V,V;"), QStringLiteral("03-B,V,V,V,V;"), QStringLiteral("02-C,V,V,V,V;")}),
         QStringLiteral(" LIST ERROR, NOT IN ASCENDING ORDER! : LIST A1-02! Flash file not loaded!")},
        {"item above maximum", kHead + QStringList{definitionLine(QStringLiteral("A1-02"), 1, QStringLiteral("1,1,1,1"), QStringLiteral("0"), QStringLiteral("2")), QStringLiteral("[LIST START]"), QStringLiteral("01-A,V,V,V,V;"), QStringLiteral("03-B,V,V,V,V;")},
         QStringLiteral(" LIST ERROR, LIST ITEM NOT IN SPECIFIED RANGE! : LIST A1-02! Flash file not loaded!")},
        {"82 items", list(manyItems), QStringLiteral(" MAX. NUMBER OF ITEMS EXCEEDED : LIST A1-02! flash file not loaded!")},
        {"end inside the list", list({QStringLiteral("01-A,V,V,V,V;")}, false),
         QStringLiteral(" Unexpected end of flash file! flash file not loaded!")},
        {"empty list", list({}), QStringLiteral(" LIST CONTAINS NO ITEMS : LIST A1-02 flash file not loaded!")},
        {"default not in list", list({QStringLiteral("01-A,,,,;"), QStringLiteral("02-B,V,V,V,V;")}),
         QStringLiteral(" DEFAULT VALUE NOT IN LIST : LIST A1-02!")},
        {"no name at the end", {QStringLiteral("[FLASH NO.]"), QStringLiteral("1")},
         QStringLiteral(" FLASH NAME INFORMATION MISSING! flash file not loaded!")},
        {"no version at the end", {QStringLiteral("[FLASH NAME]"), QStringLiteral("n")},
         QStringLiteral(" Software Version MISSING! flash file not loaded!")},
    };
    for (const Case &c : cases) {
        for (const std::uint16_t mode : {1, 0}) { // applying and checking give the same messages
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            // Without this the prompts of earlier cases would add up, and the comparison with a
            // single message would fail.
            prompt.Clear();
            const QString file = writeFile(QStringLiteral("err.A53F"), c.lines);
            EXPECT_FALSE(FileDrive_LoadFlashFile(file, ParameterList, mode));
            EXPECT_EQ(prompt.Texts(), QStringList{file + c.message});
            // value(0) gives a default record when nothing was recorded, so a missing message
            // shows up as a failed check and not as an access outside the list.
            EXPECT_EQ(prompt.Records.value(0).Kind, TPromptKind::Error);
        }
    }
    // Nothing was replaced on the way.
    EXPECT_EQ(frequency->Title, QStringLiteral("Maximum frequency"));
    EXPECT_EQ(direction->ValueSTR.TOTAL, 2);

    prompt.Clear();
    // Version and name are both missing here. The two messages are both given before the load
    // ends, unlike the cases above, which end with one.
    const QString file = writeFile(QStringLiteral("both.A53F"), {QStringLiteral("[FLASH PARAMETERS]")});
    EXPECT_FALSE(FileDrive_LoadFlashFile(file, ParameterList, 0));
    EXPECT_EQ(prompt.Texts().size(), 2);

    prompt.Clear();
    // A file that cannot be opened gives a message without its path, so the expected text has no
    // file name in front.
    EXPECT_FALSE(FileDrive_LoadFlashFile(path(QStringLiteral("none.A53F")), ParameterList, 1));
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("Unable to open file for read access.")});
}

TEST_F(FlashFileTest, LineLongerThanAnyOfTheFileIsNotRecognised)
{
    const QString file = writeFile(QStringLiteral("long.A53F"),
                                   {QStringLiteral("[FLASH NO.]"), QStringLiteral("2000"), QStringLiteral("[FLASH NAME]"),
                                    QStringLiteral("Test definition"), QStringLiteral("[CASE TITLE]"),
                                    QString(70 * 1024, u'x'), QStringLiteral("Case two")});
    EXPECT_FALSE(FileDrive_LoadFlashFile(file, ParameterList, 1));
    EXPECT_EQ(prompt.Texts(), QStringList{file + QStringLiteral(" Unknown Parameter line : 6, flash file not loaded!")});
}

TEST_F(FlashFileTest, FileFarLargerThanAnyDefinitionIsRefusedBeforeReading)
{
    // Taken alone this text would load and set register 600, so only the size can cause the
    // refusal.
    const QString file = writeFile(QStringLiteral("huge.A53F"), kHead + QStringList{
        QStringLiteral("A1-01,T,U,600,60,60,60,60,0,400,1,V,V,V,V,0,R,1;")});
    {
        // The inner block closes the file, which flushes the appended bytes before the loader
        // looks at its size.
        QFile append(file);
        ASSERT_TRUE(append.open(QIODevice::Append));
        // 9,437,184 pairs of two bytes are 18,874,368 bytes, or 18.0 when divided by 1024 twice.
        // The few bytes of text in front do not change the rounded figure in the message.
        append.write(QByteArray("\r\n").repeated(9 * 1024 * 1024)); // 18 MB of blank lines
    }
    const std::uint16_t registerBefore = frequency->PRMADDR;
    EXPECT_FALSE(FileDrive_LoadFlashFile(file, ParameterList, 1));
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Error);
    EXPECT_TRUE(prompt.Records[0].Text.contains(QStringLiteral("is 18.0 MB, far larger than a drive-definition file can be")))
        << qPrintable(prompt.Records[0].Text);
    // A register of 600 here would mean that the definition was applied before the refusal.
    EXPECT_EQ(frequency->PRMADDR, registerBefore);
}

} // namespace
