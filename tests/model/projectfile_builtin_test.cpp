// Project files of the built-in drive tables: the defaults of one model and
// version as text, and every parameter's value through a write and a read.
#include "modelfixture.h"

#include "model/projectfile.h"
#include "model/sharedfile.h"
#include "model/valueaccess.h"
#include "support/scriptedprompt.h"

#include <QTemporaryDir>

#include <random>

namespace {

// Runs the writer and the reader against the built-in tables. A test calls select for a version
// and model, may change working values, then calls write and reads the same file back.
class BuiltInProjectFile : public modeltest::ModelTest
{
protected:
    void SetUp() override
    {
        modeltest::ModelTest::SetUp();
        DriveSize_TableSource() = DriveSize_BuiltInTableSource();
        DriveSize_Initialize();
    }

    // The table build takes neither version nor model as an argument, so the globals must be set
    // before it is called. version indexes SoftwareVersionTable and has to be below FlashCount.
    static void select(int version, std::int32_t modelCode)
    {
        SoftwareVersionIndex = version;
        FlashFileNumber = static_cast<std::uint16_t>(SoftwareVersionTable[static_cast<std::size_t>(version)]->FlashNum);
        DriveModelCode = modelCode;
        DriveSize_BuildDriveTables(1);
    }

    bool write()
    {
        // Writing raises one prompt, answered here in advance. The tests count the recorded
        // prompts afterwards to show that nothing else was reported.
        prompt.Queue({TPromptAnswer::No});
        return FileDrive_WriteParameterFile(ParameterList, fileName);
    }

    // Must stay declared before fileName, whose initialiser uses it. The folder and the written
    // file go when the fixture is destroyed.
    QTemporaryDir dir;
    QString fileName = dir.filePath(QStringLiteral("p.QD70Proj"));
    qd70test::ScriptedPrompt prompt;
};

TEST_F(BuiltInProjectFile, DefaultsOfOneModelAndVersion)
{
    select(2, 1207);
    ASSERT_TRUE(write());
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = KelShared_FromWindows1252(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("[FILE INFO]"), QString(),
                                            QStringLiteral("FILE TYPE  : KOVA QD70 FILE 1.9.0.2")}));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("DATE       : ")));
    // These are elements 4 to 17, so parameter 00-00 is element 15 and 00-nn is element 15 + nn:
    // 00-12 is found at 27 and 00-14 at 29. List parameters end with the text of the selected
    // item, after a title padded to 30 characters.
    EXPECT_EQ(lines.mid(4, 14),
              (QStringList{QString(), QStringLiteral("[DRIVE TYPE]"), QString(), QStringLiteral("QD70-6K7"), QString(),
                           QStringLiteral("[FLASH NO.]"), QString(), QStringLiteral("1020"), QString(),
                           QStringLiteral("[PARAMETERS QD70]"), QString(),
                           QStringLiteral("00-00=0;                         Control Mode                   - 00:V/F"),
                           QStringLiteral("00-01=0;                         Motor's rotation Direction     - 00:Forward "
                                          "direction"),
                           QStringLiteral("00-02=0;                         Main Run Command Selection     - 00:Keypad "
                                          "control")}));
    // A title longer than its field stays whole.
    EXPECT_EQ(lines[18], QStringLiteral("00-03=0;                         Alternative Run Command Selection - 00:Keypad "
                                        "control"));
    // The number of decimals belongs to the parameter: 60.00 here, 10.0 for the acceleration time.
    EXPECT_EQ(lines[27], QStringLiteral("00-12=60.00;              Hz     Upper Frequency Limit"));
    EXPECT_EQ(lines[29], QStringLiteral("00-14=10.0;               sec.   Acceleration Time 1"));
    EXPECT_EQ(lines[37], QStringLiteral("01-01=220.0;              Vac    V/F Max voltage"));
    // The last line also ends in CR LF, which leaves an empty element after the split.
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(prompt.Records.size(), 1) << prompt.Texts().join(u'|').toStdString();

    // Header mode gives the current model back, though 1205 has the same designation.
    ASSERT_TRUE(FileDrive_ReadParameterFile(fileName, ParameterList, 0));
    EXPECT_EQ(FileModelCode, 1207);
    EXPECT_EQ(FileSoftwareVersion, 1020);
}

TEST_F(BuiltInProjectFile, EveryWrittenValueReadsBack)
{
    // The fixed seed repeats the same draws in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    const std::int32_t models[] = {1102, 1205, 1207, 410};
    for (int version = 0; version < FlashCount; ++version) {
        const std::int32_t model = models[static_cast<std::size_t>(version) % std::size(models)];
        SCOPED_TRACE("version " + std::to_string(version) + " model " + std::to_string(model));
        select(version, model);
        // Lists on an offered item; then the pump units follow the pump unit
        // selection, as after an edit; then numbers anywhere in their range
        // at their decimals.
        for (int n = 1; n <= ParameterCount; ++n) {
            PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
            if (rec.EDIT_TYPE != 1 || rec.ValueSTR.TOTAL == 0)
                continue;
            const auto i = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, rec.ValueSTR.TOTAL - 1)(random));
            // A drawn item that is not enabled for the control mode is passed over, and the
            // parameter keeps its default.
            if (rec.ValueSTR.ENABLE_A[i][ControlMode])
                rec.Value_Index[ControlMode] = rec.ValueSTR.TRVALUE[i] * CURRENCY_ONE;
        }
        VarDrive_UpdatePumpUnits();
        for (int n = 1; n <= ParameterCount; ++n) {
            PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
            if (rec.EDIT_TYPE != 0 && (rec.EDIT_TYPE < 31 || rec.EDIT_TYPE > 33))
                continue;
            // The step is the smallest change the parameter can show: with two decimals it is
            // CURRENCY_ONE / 100. A value between two steps would be rounded in the text and could
            // not read back equal.
            Currency step = CURRENCY_ONE;
            for (int d = Prm_GetDecimals(ParameterList, n); d > 0; --d)
                step /= 10;
            const Currency minimum = Prm_GetMinimum(ParameterList, n, ControlMode);
            const Currency maximum = Prm_GetMaximum(ParameterList, n, ControlMode);
            // Rounds the minimum up to a multiple of the step. With a step of 1000, a minimum of
            // 500 gives 1499 / 1000 * 1000 = 1000. A negative minimum needs no addition, since
            // integer division truncates towards zero: -1500 gives -1000.
            const Currency first = (minimum >= 0 ? minimum + step - 1 : minimum) / step * step;
            // No multiple of the step lies within the range, so the value stays as it was.
            if (first > maximum)
                continue;
            // Both ends can be drawn: from 0 to 4000 in steps of 1000 there are 4 steps and 5
            // possible values.
            const auto steps = static_cast<std::uint64_t>((maximum - first) / step);
            rec.Value_Index[ControlMode] =
                first + static_cast<Currency>(std::uniform_int_distribution<std::uint64_t>(0, steps)(random)) * step;
        }
        // Column 7 of a written parameter starts in range but away from its
        // working value; the others hold their working value.
        for (int n = 1; n <= ParameterCount; ++n) {
            PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
            const Currency minimum = Prm_GetMinimum(ParameterList, n, ControlMode);
            const Currency working = rec.Value_Index[ControlMode];
            rec.Value_Index[COL_DRIVE] = working;
            if (!FileDrive_FormatParameterLine(ParameterList, n).isEmpty())
                rec.Value_Index[COL_DRIVE] = working == minimum ? Prm_GetMaximum(ParameterList, n, ControlMode) : minimum;
        }
        prompt.Clear();
        ASSERT_TRUE(write());
        ASSERT_TRUE(FileDrive_ReadParameterFile(fileName, ParameterList, 1));
        EXPECT_EQ(prompt.Records.size(), 1) << prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(FileModelCode, model);
        EXPECT_EQ(FileSoftwareVersion, FlashFileNumber);
        int written = 0;
        for (int n = 1; n <= ParameterCount; ++n) {
            const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
            if (FileDrive_FormatParameterLine(ParameterList, n).isEmpty())
                continue;
            ++written;
            // The read fills COL_DRIVE and leaves the working column as the reference, so equality
            // means the value survived the text form.
            EXPECT_EQ(rec.Value_Index[COL_DRIVE], rec.Value_Index[ControlMode]) << rec.PARAMETER_ID.toStdString();
        }
        // Guards against an empty pass: if hardly any parameter were written, the loop above would
        // compare next to nothing and still succeed.
        EXPECT_GT(written, 100);
    }
}

} // namespace
