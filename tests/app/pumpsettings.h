// The pump pressure parameters (14-09 to 14-39) of a drive that has them
// (software 1190), whose scale follows the pump unit selection (14-20) and the
// pump unit (14-36): settings in each unit, put into a drive or a project and
// looked for in the working column.
#pragma once

#include "model/drivemodel.h"
#include "model/valueaccess.h"
#include "support/modbuspeer.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace qd70test {

// Identifiers of the pump pressure parameters, in register order.
inline const QStringList PumpPressureIds = {"14-09", "14-12", "14-15", "14-24", "14-34", "14-38", "14-39"};
inline constexpr std::uint16_t PumpUnitSelectionRegister = 0x0E14, PumpUnitRegister = 0x0E24;

// Register of a parameter of group 14 by its identifier.
inline std::uint16_t PumpRegisterOf(const QString &id)
{
    return std::uint16_t(0x0E00 + id.mid(3).toInt());
}

// Item number of the parameter with the identifier, 0 when the model has none.
inline int ItemOfId(const QString &id)
{
    for (int n = 1; n <= ParameterCount; ++n)
        if (ParameterList[std::size_t(n)] && ParameterList[std::size_t(n)]->PARAMETER_ID == id)
            return n;
    return 0;
}

struct PumpSetting
{
    int Selection; // 14-20: 1 percentage, 0 a pressure unit
    int Unit;      // 14-36: 0 PSI, 1 inW, 2 BAR, 3 Pa
    const char *Ext; // the unit the pressures show
    std::array<std::uint16_t, 7> Words; // of the pressures, in register order
};

// The pressures' defaults in register order (x 10000): in percent, and in a pressure unit.
inline constexpr std::array<Currency, 7> PercentDefaults = {50000, 500000, 50000, 10000, 500000, 10000, 500000};
inline constexpr std::array<Currency, 7> PressureDefaults = {2000, 50000, 5000, 400, 2000, 100, 2000};

// In-range settings: the pressures in percent, and in a pressure unit.
inline constexpr std::array<std::uint16_t, 7> PercentWords = {8, 30, 4, 2, 7, 2, 3};
inline constexpr std::array<std::uint16_t, 7> PressureWords = {20, 300, 100, 10, 50, 5, 30};

// The drive takes the setting, as another program would write it.
inline void WritePumpSetting(ModbusPeer &peer, const PumpSetting &s)
{
    ASSERT_TRUE(peer.write(PumpUnitSelectionRegister, std::uint16_t(s.Selection)));
    ASSERT_TRUE(peer.write(PumpUnitRegister, std::uint16_t(s.Unit)));
    for (int i = 0; i < PumpPressureIds.size(); ++i)
        ASSERT_TRUE(peer.write(PumpRegisterOf(PumpPressureIds[i]), s.Words[std::size_t(i)]));
}

// The user chooses the unit, then sets the pressures in it.
inline void SetPumpSetting(const PumpSetting &s)
{
    ASSERT_GT(ItemOfId(QStringLiteral("14-20")), 0);
    Prm_SetValue(ParameterList, ItemOfId(QStringLiteral("14-20")), ControlMode, true, s.Selection * CURRENCY_ONE);
    Prm_SetValue(ParameterList, ItemOfId(QStringLiteral("14-36")), ControlMode, true, s.Unit * CURRENCY_ONE);
    VarDrive_UpdatePumpUnits();
    for (int i = 0; i < PumpPressureIds.size(); ++i)
        Prm_SetFromRegister(ParameterList, ItemOfId(PumpPressureIds[i]), ControlMode, s.Words[std::size_t(i)]);
}

// The working column holds the setting: its unit, and the pressures' words in
// it; their defaults are those of the unit.
inline void ExpectPumpSetting(const PumpSetting &s)
{
    EXPECT_EQ(Prm_GetValue(ParameterList, ItemOfId(QStringLiteral("14-20")), ControlMode, false),
              s.Selection * CURRENCY_ONE);
    EXPECT_EQ(Prm_GetValue(ParameterList, ItemOfId(QStringLiteral("14-36")), ControlMode, false),
              s.Unit * CURRENCY_ONE);
    for (int i = 0; i < PumpPressureIds.size(); ++i) {
        const int n = ItemOfId(PumpPressureIds[i]);
        QString unit;
        Prm_GetUnitText(ParameterList, n, ControlMode, unit);
        EXPECT_EQ(unit, s.Ext) << qPrintable(PumpPressureIds[i]);
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, ControlMode), s.Words[std::size_t(i)])
            << qPrintable(PumpPressureIds[i]);
        EXPECT_EQ(Prm_GetValue(ParameterList, n, COL_DEFAULT, false),
                  (s.Selection ? PercentDefaults : PressureDefaults)[std::size_t(i)])
            << qPrintable(PumpPressureIds[i]) << " default";
    }
}

} // namespace qd70test
