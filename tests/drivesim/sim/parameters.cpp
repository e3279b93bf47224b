// The parameter registers a simulated drive holds, from the program's own drive model.
#include "simdrive.h"

#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modellookup.h"

#include <cmath>

namespace drivesim {

namespace {

void startModel()
{
    static const bool started = [] {
        DriveSize_Initialize();
        return true;
    }();
    (void)started;
}

// Register word of a drive value (value and divisor both x 10000).
std::int32_t registerWord(Currency value, Currency divisor)
{
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(value) * static_cast<double>(divisor) / 1e8));
}

} // namespace

int versionIndexOf(int versionNumber)
{
    startModel();
    for (int i = 0; i < FlashCount; ++i)
        if (SoftwareVersionTable[i] && SoftwareVersionTable[i]->FlashNum == versionNumber)
            return i;
    return -1;
}

int modelIndexOf(int modelCode)
{
    startModel();
    return Default_GetModelIndex(modelCode, 0);
}

int modelCodeOfShortName(const std::string &shortName)
{
    startModel();
    return std::max(Default_FindModelCode(QString::fromStdString(shortName)), 0);
}

bool buildParameters(int modelCode, int versionNumber, ParameterSet &out, std::string &error)
{
    const int versionIndex = versionIndexOf(versionNumber);
    if (modelIndexOf(modelCode) == 0) {
        error = "unknown model code " + std::to_string(modelCode);
        return false;
    }
    if (versionIndex < 0) {
        error = "unknown software version " + std::to_string(versionNumber);
        return false;
    }
    DriveModelCode = modelCode;
    SoftwareVersionIndex = versionIndex;
    DriveSize_BuildDriveTables(1);

    out = {};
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
        r.value = r.defaultValue
            = static_cast<std::uint16_t>(registerWord(p->Value_Index[COL_DEFAULT], divisor) & 0xFFFF);
        r.writable = !p->MONITOR_ONLY;
        out.registers[p->PRMADDR] = r;
        out.registerById[p->PARAMETER_ID.toStdString()] = p->PRMADDR;
    }
    return true;
}

} // namespace drivesim
