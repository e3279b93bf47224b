// A small drive for the project and definition file tests: a handful of
// parameter and signal records made directly, three drive models (two of
// them sharing one designation), and a private folder for the files.
#pragma once

#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/kelshared.h"
#include "model/modelfixture.h"
#include "support/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace filetest {

using modeltest::val;

// Appends a parameter of group letter and number; its identifier is the
// group as two digits and the number ("00-01" for A, 1), which is also its
// save key. It exists in every software version and is shown in modes 0 to 3.
inline PRM_REC &addParameter(QChar group, int number, std::uint8_t kind, double divisor, double minimum,
                             double maximum, double working, const QString &unit, const QString &title)
{
    const int n = ++ParameterCount;
    ParameterList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
    rec.Index = n;
    rec.Num = static_cast<std::uint16_t>(n);
    rec.Menu = group;
    rec.Menu_Sub = u'1';
    rec.PRMNUM = static_cast<std::uint16_t>(number);
    rec.PRMADDR = static_cast<std::uint16_t>(0x100 + n);
    rec.PARAMETER_ID = QStringLiteral("%1-%2")
                           .arg(group.unicode() - u'A', 2, 10, QChar(u'0'))
                           .arg(number, 2, 10, QChar(u'0'));
    rec.SaveId = rec.PARAMETER_ID;
    rec.Title = title;
    rec.EDIT_TYPE = kind;
    rec.HELP_TYPE = 1;
    rec.Range_Step.Divisor = val(divisor);
    rec.Range_Step.Ranges = {TPrmRange{val(minimum), val(maximum), unit}};
    rec.DisabledValue = -CURRENCY_ONE;
    rec.DisabledText = QStringLiteral("Off");
    rec.StepSize = CURRENCY_ONE;
    rec.PRM_VISIBLE = true;
    rec.Visible_M1 = {true, true, true, true, false};
    rec.FLASHNO_INDEX.set();
    for (int c = 0; c < 4; ++c)
        rec.Value_Index[static_cast<std::size_t>(c)] = val(working);
    rec.Value_Index[COL_DEFAULT] = val(working);
    return rec;
}

// Adds an item to a record's list, enabled in modes 0 to 3 unless told otherwise.
inline void addItem(PRM_REC &rec, std::uint16_t value, const QString &text, bool enabled = true)
{
    const auto i = static_cast<std::size_t>(rec.ValueSTR.TOTAL++);
    rec.ValueSTR.TRVALUE[i] = value;
    rec.ValueSTR.STRARRAY[i] = QStringLiteral("%1:%2").arg(value, 2, 10, QChar(u'0')).arg(text);
    rec.ValueSTR.ENABLE_A[i] = {enabled, enabled, enabled, enabled, false};
}

// Appends a monitor signal U1-NN (NN = its item number).
inline PRM_REC &addSignal(const QString &title, const QString &unit, double maximum)
{
    const int n = ++SignalCount;
    SignalList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    PRM_REC &rec = *SignalList[static_cast<std::size_t>(n)];
    rec.Index = n;
    rec.Num = static_cast<std::uint16_t>(n);
    rec.Menu = u'U';
    rec.Menu_Sub = u'1';
    rec.PRMNUM = static_cast<std::uint16_t>(n);
    rec.Title = title;
    rec.EDIT_TYPE = 50;
    rec.Range_Step.Divisor = CURRENCY_ONE;
    rec.Range_Step.Ranges = {TPrmRange{0, val(maximum), unit}};
    rec.FLASHNO_INDEX.set();
    return rec;
}

// The two parameters both file tests start from: "Maximum frequency" A1-01
// (0.0 to 400.0 Hz, one decimal, 60.0) and the list "Run direction" A1-02
// (00:Forward, 01:Reverse; 1).
inline void addFrequencyAndDirection(PRM_REC *&frequency, PRM_REC *&direction)
{
    frequency = &addParameter(u'A', 1, 0, 10, 0, 400, 60, QStringLiteral("Hz"), QStringLiteral("Maximum frequency"));
    direction = &addParameter(u'A', 2, 1, 1, 0, 2, 1, QString(), QStringLiteral("Run direction"));
    addItem(*direction, 0, QStringLiteral("Forward"));
    addItem(*direction, 1, QStringLiteral("Reverse"));
}

inline void addDriveModel(int row, std::int32_t code, const QString &text)
{
    auto rec = std::make_unique<INVERTER_REC>();
    rec->Num = static_cast<std::uint8_t>(row);
    rec->InvNum = TInvNum{code, code};
    rec->InvStr = text;
    DriveModelTable[static_cast<std::size_t>(row - 1)] = std::move(rec);
    DriveModelCount = std::max(DriveModelCount, row);
}

inline void clearDrive()
{
    for (auto &rec : ParameterList)
        rec.reset();
    for (auto &rec : SignalList)
        rec.reset();
    for (auto &rec : DriveModelTable)
        rec.reset();
    VarDrive_InitDriveVariables();
    KelShared_NumberFormat() = KelNumberFormat{};
    DependencyIndexToItem.fill(-1);
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearDrive();
        addDriveModel(1, 1102, QStringLiteral("QD70-5K3: 0.25HP / 0.2kW 100V"));
        addDriveModel(2, 1205, QStringLiteral("QD70-6K7: 0.5HP / 0.4kW 200V"));
        addDriveModel(3, 1207, QStringLiteral("QD70-6K7: 0.5HP / 0.7kW 200V"));
        DriveModelCode = 1102;
        FlashFileNumber = 1020;
        SoftwareVersionIndex = 2;
        ProgramFolder = dir.path();
    }
    void TearDown() override { clearDrive(); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes the text (Windows-1252, lines joined with CR LF) and returns its path.
    QString writeFile(const QString &name, const QStringList &lines) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(KelShared_ToWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return file.fileName();
    }

    static QByteArray readBytes(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    qd70test::ScriptedPrompt prompt;
};

} // namespace filetest
