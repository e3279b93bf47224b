// A pymodbus drive whose pump pressures follow another unit than the
// project's, or hold words beyond the program's range, as a firmware with
// other tables may: read, taken over as the main window takes values over,
// and written back. The limit check judges each pressure in the unit it was
// read in; a value beyond the program's range is taken as read and written
// back as the drive's own word, or, with the limit check on, told and skipped.
#include "comm/rangetransfer.h"
#include "comm/transferstate.h"
#include "comm/transmit.h"
#include "model/appstate.h"
#include "model/valueaccess.h"
#include "modbuspeers.h"
#include "support/simmodel.h"
#include "support/socatlink.h"
#include "transmitlink.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

class PumpPressuresRead : public qd70test::WholeSetLinkTest
{
protected:
    void SetUp() override
    {
        WholeSetLinkTest::SetUp();
        // A drive with pump pressures: model 1102 on software 1190.
        DriveModelCode = 1102;
        SoftwareVersionIndex = qd70test::VersionIndexOf(1190);
        ASSERT_GE(SoftwareVersionIndex, 0);
    }

    static int item(TDependencyIndex role) { return DependencyIndexToItem[role]; }
    static std::uint16_t reg(TDependencyIndex role) { return ParameterList[std::size_t(item(role))]->PRMADDR; }

    // The words of every parameter read: the project's own, then the changes.
    static std::map<std::uint16_t, std::uint16_t> image(const std::map<TDependencyIndex, std::uint16_t> &changes)
    {
        std::map<std::uint16_t, std::uint16_t> words;
        for (std::uint16_t n : Transmit_SelectReceiveItems(ParameterList, Transmit_AllGroups(),
                                                           Transmit_AllSubGroups(), 1, ParameterCount))
            words[ParameterList[n]->PRMADDR] = Prm_GetRegisterValue(ParameterList, n, ControlMode);
        for (const auto &[role, word] : changes)
            words[reg(role)] = word;
        return words;
    }

    // Every word written to the drive that differs from what it held, as "register: held -> written".
    QStringList changedRegisters(const std::map<std::uint16_t, std::uint16_t> &held) const
    {
        QStringList changed;
        QFile log(dir.filePath(QStringLiteral("writes.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {QStringLiteral("no write")};
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            for (int k = 0; k + 2 < fields.size(); ++k) {
                const auto r = static_cast<std::uint16_t>(fields[0].toInt() + k);
                const int word = fields[k + 2].toInt();
                if (!held.count(r) || held.at(r) != word)
                    changed << QStringLiteral("%1: %2 -> %3").arg(r).arg(held.count(r) ? held.at(r) : -1).arg(word);
            }
        }
        return changed;
    }

    QTemporaryDir dir;
};

TEST_F(PumpPressuresRead, CheckedInTheUnitReadAndWrittenBackAsTheDriveHoldsThem)
{
    const auto endWait = qScopeGuard([was = std::exchange(TransferEndWaitMs, 0)] { TransferEndWaitMs = was; });
    const QString outOfRange = QStringLiteral("Parameter setting out of range for %1\rParameter skipped.")
                                   .arg(ParameterList[std::size_t(item(deiPressure02))]->Title);
    const struct
    {
        const char *Name;
        bool CheckLimits;
        std::map<TDependencyIndex, std::uint16_t> Drive;
        QStringList Warnings;
        std::uint16_t Pressure02; // 14-12 as taken over
        QStringList Changed;      // by the write-back
    } cases[] = {
        // 3.00, 300.00 and 100.00 BAR: beyond the percentages, within BAR.
        {"BAR into a percent project, limits checked",
         true,
         {{deiPumpUnitSelection, 0}, {deiPumpUnits, 2}, {deiPressure01, 300}, {deiPressure02, 30000},
          {deiPressure03, 10000}},
         {},
         30000,
         {}},
        {"5000 % beyond the range", false, {{deiPressure02, 5000}}, {}, 5000, {}},
        // Told and skipped: the project's 50 % stays, and the write says so by the warning.
        {"5000 % beyond the range, limits checked", true, {{deiPressure02, 5000}}, {outOfRange}, 50, {QStringLiteral("%1: 5000 -> 50").arg(reg(deiPressure02))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new project, as New leaves it: its pump pressures in the scale of its selection.
        DriveSize_BuildDriveTables(1);
        VarDrive_UpdatePumpUnits();
        ASSERT_EQ(Prm_GetRegisterValue(ParameterList, item(deiPressure02), ControlMode), 50) << "the project's 50 %";
        const std::map<std::uint16_t, std::uint16_t> held = image(c.Drive);
        QFile lines(dir.filePath(QStringLiteral("image")));
        ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
        for (const auto &[r, word] : held)
            lines.write(QByteArray::number(r) + ' ' + QByteArray::number(word) + '\n');
        lines.close();
        QFile::remove(dir.filePath(QStringLiteral("writes.log")));
        const quint16 port = qd70test::freeTcpPort();
        PymodbusProcess device(QStringLiteral("pymodbusdrive.py"),
                               {QStringLiteral("--image"), lines.fileName(), QString::number(port),
                                dir.filePath(QStringLiteral("writes.log"))});
        if (device.IsMissing())
            GTEST_SKIP() << "pymodbus is not installed";
        ASSERT_TRUE(device.IsReady()) << qPrintable(device.State());
        OpenTcp(port);
        Prg_L27 = c.CheckLimits;
        prompt.Clear();

        // Read and taken over as the main window does it.
        ASSERT_TRUE(Transmit_ReceiveAllParameters(ParameterList, COL_DRIVE));
        EXPECT_EQ(prompt.Texts(), c.Warnings);
        Transmit_CopyValuesToControlMode();
        VarDrive_UpdatePumpUnits();
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, item(deiPressure02), ControlMode), c.Pressure02);
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, item(deiPressure02), COL_DRIVE), held.at(reg(deiPressure02)))
            << "the drive column holds what the drive holds";

        prompt.Clear();
        ASSERT_TRUE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters))
            << qPrintable(prompt.Texts().join(" | "));
        EXPECT_EQ(changedRegisters(held), c.Changed);
        setup->Close_Communications();
        Prg_L27 = false;
    }
}

} // namespace
