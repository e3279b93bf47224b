// The parameter registers a simulated drive holds, from the program's own drive model.
#include "simdrive.h"

#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "model/valueaccess.h"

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

// The pump pressures' scale follows the pump unit selection (percentage or a
// pressure unit), which the table build leaves aside. The drive holds them in
// the scale of its own selection, rescaled as the program rescales them, and
// keeps the divisor of either scale for project values; the limits of their
// words stay the table's, which hold in either scale.
void scalePumpPressures(int versionIndex, ParameterSet &out)
{
    if (!VarDrive_ParameterDependencyAssigned(deiPumpUnitSelection))
        return;
    PRM_REC *selection = Prm_Item(ParameterList, DependencyIndexToItem[deiPumpUnitSelection]);
    if (!selection || !out.registers.contains(selection->PRMADDR))
        return;
    out.pumpUnitSelection = selection->PRMADDR;
    const Currency own = selection->Value_Index[COL_DEFAULT];
    constexpr Currency Pressure = 0, Percentage = CURRENCY_ONE;
    for (const Currency choice : {Pressure, Percentage, own}) {
        selection->Value_Index[static_cast<std::size_t>(ControlMode)] = choice;
        VarDrive_UpdatePumpUnits();
        for (int n = 1; n <= ParameterCount; ++n) {
            const PRM_REC *p = Prm_Item(ParameterList, n);
            if (!p || p->EDIT_TYPE != 31 || !p->FLASHNO_INDEX.test(static_cast<std::size_t>(versionIndex))
                || !out.registers.contains(p->PRMADDR))
                continue;
            Register &r = out.registers[p->PRMADDR];
            const Currency divisor = p->Range_Step.Divisor;
            if (choice == Pressure)
                r.divisor = static_cast<int>(divisor / CURRENCY_ONE);
            else
                r.percentDivisor = static_cast<int>(divisor / CURRENCY_ONE);
            r.value = r.defaultValue
                = static_cast<std::uint16_t>(registerWord(p->Value_Index[COL_DEFAULT], divisor) & 0xFFFF);
        }
    }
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
    scalePumpPressures(versionIndex, out);
    return true;
}

} // namespace drivesim
