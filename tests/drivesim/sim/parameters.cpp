// The parameter registers a simulated drive holds: built from the program's own drive
// model when it is there, otherwise from a small stand-in table.
#include "simdrive.h"

#include <array>
#include <cmath>
#include <cstdio>

#if __has_include("model/drivesize.h")
#include "model/drivemodel.h"
#include "model/drivesize.h"
#define DRIVESIM_WITH_MODEL 1
#endif

namespace drivesim {

namespace {

struct ModelRow
{
    int code;
    const char *shortName;
};

// The drive-model table, row 1 first.
constexpr std::array<ModelRow, 19> Models{{
    {1102, "QD70-5K3"}, {1105, "QD70-5K7"}, {101, "QD70-512"}, {1202, "QD70-6K3"},
    {1205, "QD70-6K7"}, {1207, "QD70-6K7"}, {201, "QD70-613"}, {202, "QD70-614"},
    {203, "QD70-615"},  {205, "QD70-616"},  {208, "QD70-618"}, {210, "QD70-620"},
    {401, "QD70-813"},  {402, "QD70-814"},  {403, "QD70-815"}, {405, "QD70-816"},
    {408, "QD70-818"},  {410, "QD70-820"},  {415, "QD70-825"},
}};

// Version numbers by row of the software-version table.
constexpr std::array<int, 18> Versions{0,    1300, 1020, 1040, 1060, 1070, 1080, 1090, 1100,
                                       1110, 1120, 1130, 1140, 1150, 1160, 1170, 1180, 1190};

// Motor rated current by model row (also the current scale of the current signals).
constexpr std::array<double, 19> RatedCurrent{1.0, 1.9, 3.4,  1.0,  1.9,  3.4,  3.4,
                                              6.1, 8.7, 13.5, 20.1, 25.1, 1.7,  3.1,
                                              4.2, 10.1, 10.1, 12.6, 18.6};
constexpr std::array<double, 19> NoLoadCurrent{0.5, 0.9, 1.7,  0.5,  0.9, 1.7, 1.7,
                                               3.1, 4.4, 6.8,  10.0, 13.0, 0.8, 1.5,
                                               2.2, 3.4, 5.0,  6.3,  9.2};

void add(ParameterSet &set, int group, int number, int divisor, double minimum, double maximum,
         double defaultValue, bool writable = true)
{
    char id[8];
    std::snprintf(id, sizeof id, "%02d-%02d", group, number);
    const auto reg = static_cast<std::uint16_t>(group * 256 + number);
    Register r;
    r.divisor = divisor;
    r.minimum = static_cast<std::int32_t>(std::nearbyint(minimum * divisor));
    r.maximum = static_cast<std::int32_t>(std::nearbyint(maximum * divisor));
    r.value = r.defaultValue
        = static_cast<std::uint16_t>(static_cast<std::int32_t>(std::nearbyint(defaultValue * divisor)));
    r.writable = writable;
    set.registers[reg] = r;
    set.registerById[id] = reg;
}

// A few parameters with the defaults of the built-in tables, enough for the signals to move.
void addStandIns(ParameterSet &set, int modelRow, int versionIndex)
{
    const bool highVoltage = modelRow >= 13;
    const double rated = RatedCurrent[modelRow - 1];
    add(set, 0, 0, 1, 0, 1, 0);
    add(set, 0, 1, 1, 0, 1, 0);
    add(set, 0, 2, 1, 0, 2, versionIndex == 4 ? 1 : 0);
    add(set, 0, 5, 1, 0, 6, versionIndex == 4 ? 2 : 0);
    add(set, 0, 12, 100, 0.01, 599, 60);
    add(set, 0, 13, 100, 0, 598.99, 0);
    add(set, 0, 14, 10, 0.1, 3600, 10);
    add(set, 0, 15, 10, 0.1, 3600, 10);
    add(set, 0, 18, 100, 1, versionIndex >= 14 ? 599 : 25, 2);
    add(set, 1, 0, 1, 1, 7, 4);
    add(set, 1, 1, 10, highVoltage ? 323 : 198, highVoltage ? 528 : 256, highVoltage ? 440 : 220);
    add(set, 1, 2, 100, 1.4, 599, 60);
    add(set, 2, 0, 10, 0.01, 600, NoLoadCurrent[modelRow - 1]);
    add(set, 2, 1, 10, 0.1, 2 * rated, rated);
    for (int n = 2; n <= 4; ++n)
        add(set, 13, n, 1, 0, 0, 0, false);
    add(set, 13, 5, 1, 0, 1, 0);
    add(set, 13, 6, 1, 0, versionIndex >= 11 ? 4 : 3, 0);
    add(set, 13, 7, 1, 0, 9999, 0);
}

#ifdef DRIVESIM_WITH_MODEL
// Register word of a drive value (value and divisor both x 10000).
std::int32_t registerWord(Currency value, Currency divisor)
{
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(value) * static_cast<double>(divisor) / 1e8));
}

// The parameters of the program's own drive model for the model and version; false while
// the model has no parameter rows.
bool fillFromModel(int modelCode, int versionIndex, ParameterSet &set)
{
    static const bool started = [] {
        DriveSize_Initialize();
        return true;
    }();
    (void)started;
    DriveModelCode = modelCode;
    SoftwareVersionIndex = versionIndex;
    DriveSize_BuildDriveTables(1);
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC *p = Prm_Item(ParameterList, n);
        if (!p || !p->FLASHNO_INDEX.test(static_cast<std::size_t>(versionIndex)))
            continue;
        // Model code, software version and reset parameter are registers of their own.
        if (p->PRMADDR == RegModelCode || p->PRMADDR == RegSoftwareVersion
            || p->PRMADDR == RegResetParameter)
            continue;
        const Currency divisor = p->Range_Step.Divisor;
        const TPrmRange range = p->Range_Step.Ranges.empty() ? TPrmRange{} : p->Range_Step.Ranges[0];
        Register r;
        r.divisor = static_cast<int>(divisor / 10000);
        r.minimum = registerWord(range.Minimum, divisor);
        r.maximum = registerWord(range.Maximum, divisor);
        r.value = r.defaultValue = static_cast<std::uint16_t>(
            registerWord(p->Value_Index[COL_DEFAULT], divisor) & 0xFFFF);
        r.writable = !p->MONITOR_ONLY;
        set.registers[p->PRMADDR] = r;
        set.registerById[p->PARAMETER_ID.toStdString()] = p->PRMADDR;
    }
    return !set.registers.empty();
}
#endif

} // namespace

int versionIndexOf(int versionNumber)
{
    for (std::size_t i = 0; i < Versions.size(); ++i)
        if (Versions[i] == versionNumber)
            return static_cast<int>(i);
    return -1;
}

int modelIndexOf(int modelCode)
{
    for (std::size_t i = 0; i < Models.size(); ++i)
        if (Models[i].code == modelCode)
            return static_cast<int>(i) + 1;
    return 0;
}

int modelCodeOfShortName(const std::string &shortName)
{
    for (const auto &m : Models)
        if (shortName == m.shortName)
            return m.code;
    return 0;
}

bool buildParameters(int modelCode, int versionNumber, ParameterSet &out, std::string &error)
{
    const int modelRow = modelIndexOf(modelCode);
    const int versionIndex = versionIndexOf(versionNumber);
    if (modelRow == 0) {
        error = "unknown model code " + std::to_string(modelCode);
        return false;
    }
    if (versionIndex < 0) {
        error = "unknown software version " + std::to_string(versionNumber);
        return false;
    }
    out = {};
#ifdef DRIVESIM_WITH_MODEL
    if (fillFromModel(modelCode, versionIndex, out))
        return true;
#endif
    addStandIns(out, modelRow, versionIndex);
    return true;
}

} // namespace drivesim
