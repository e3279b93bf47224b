/*
 * Builds parameter and signal records directly in the program's global model state. The scope's
 * constructor moves that state into Saved and leaves empty lists and zeroed settings; the Add
 * methods then fill the lists, with initRecord setting the fields both kinds share. The destructor
 * puts everything back, so nested scopes must end in reverse order.
 */
#include "support/driveitems.h"

#include "model/appstate.h"

#include <utility>

namespace qd70test {

struct DriveItemsScope::Saved
{
    TDriveItemList Parameters;
    TDriveItemList Signals;
    std::int32_t ParameterCount = 0;
    std::int32_t SignalCount = 0;
    std::array<std::int32_t, DEI_LAST_PARAMETER + 1> Roles{};
    TScaleTable Scale;
    std::int32_t SoftwareVersionIndex = 0;
    std::uint8_t ControlMode = 0;
    bool AdvancedMode = false;
    bool ValuesChanged = false;
};

namespace {
// Gives the record exactly one range. The version bit is taken from SoftwareVersionIndex at the
// moment of the call, so a test that wants another version must set the index before it adds
// records.
void initRecord(PRM_REC &rec, int n, std::uint8_t kind, Currency divisor, Currency minimum, Currency maximum,
                const QString &unit, const QString &title)
{
    rec.Index = n;
    rec.Num = static_cast<std::uint16_t>(n);
    rec.EDIT_TYPE = kind;
    rec.Title = title;
    rec.Range_Step.Divisor = divisor;
    rec.Range_Step.Ranges = {TPrmRange{minimum, maximum, unit}};
    rec.Visible_M1.fill(true);
    rec.FLASHNO_INDEX.set(static_cast<std::size_t>(SoftwareVersionIndex));
    rec.PRM_VISIBLE = true;
    rec.StepSize = CURRENCY_ONE;
    rec.DisabledValue = -CURRENCY_ONE;
    rec.LegacyIndex = -1;
}
} // namespace

DriveItemsScope::DriveItemsScope() : m_saved(std::make_unique<Saved>())
{
    // Swapping exchanges the lists without copying a record, so the program's own records keep
    // their addresses while the scope lives.
    std::swap(m_saved->Parameters, ParameterList);
    std::swap(m_saved->Signals, SignalList);
    m_saved->ParameterCount = std::exchange(ParameterCount, 0);
    m_saved->SignalCount = std::exchange(SignalCount, 0);
    m_saved->Roles = DependencyIndexToItem;
    // Item numbers start at 1, so -1 refers to no item.
    DependencyIndexToItem.fill(-1);
    m_saved->Scale = ScaleTable;
    ScaleTable = TScaleTable{};
    m_saved->SoftwareVersionIndex = std::exchange(SoftwareVersionIndex, 0);
    m_saved->ControlMode = std::exchange(ControlMode, 0);
    m_saved->AdvancedMode = std::exchange(AdvancedMode, false);
    m_saved->ValuesChanged = std::exchange(ValuesChanged, false);
}

DriveItemsScope::~DriveItemsScope()
{
    // The test's records end up in m_saved and are destroyed with it; references returned by the
    // Add methods must not outlive the scope.
    std::swap(m_saved->Parameters, ParameterList);
    std::swap(m_saved->Signals, SignalList);
    ParameterCount = m_saved->ParameterCount;
    SignalCount = m_saved->SignalCount;
    DependencyIndexToItem = m_saved->Roles;
    ScaleTable = m_saved->Scale;
    SoftwareVersionIndex = m_saved->SoftwareVersionIndex;
    ControlMode = m_saved->ControlMode;
    AdvancedMode = m_saved->AdvancedMode;
    ValuesChanged = m_saved->ValuesChanged;
}

PRM_REC &DriveItemsScope::AddParameter(std::uint8_t kind, Currency divisor, Currency minimum, Currency maximum,
                                       const QString &unit, const QString &title)
{
    // Counting up first leaves slot 0 unused: in a fresh scope the first parameter gets number 1
    // and the ID "00-01".
    const int n = ++ParameterCount;
    ParameterList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
    initRecord(rec, n, kind, divisor, minimum, maximum, unit, title);
    rec.PARAMETER_ID = QString::asprintf("00-%.2d", n);
    return rec;
}

PRM_REC &DriveItemsScope::AddGroupParameter(const QString &title, char menu, int group, Currency work,
                                           Currency drive, Currency deflt, const QString &unit)
{
    // The range is fixed at 0 to 100, and the values passed in are not checked against it.
    PRM_REC &rec = AddParameter(0, V(1), 0, V(100), unit, title);
    rec.Menu = QLatin1Char(menu);
    rec.Menu_Sub = QLatin1Char('1');
    rec.intTreeMainIndex = group;
    for (int c = 0; c < CONTROL_MODES; ++c)
        rec.Value_Index[static_cast<std::size_t>(c)] = work;
    rec.Value_Index[COL_DRIVE] = drive;
    rec.Value_Index[COL_DEFAULT] = deflt;
    return rec;
}

// Needs a parameter added before, since it copies the kind, divisor and disabled value from the
// last one. The last one may itself be a continuation, so a chain passes them on.
PRM_REC &DriveItemsScope::AddContinuation()
{
    const PRM_REC &first = *ParameterList[static_cast<std::size_t>(ParameterCount)];
    PRM_REC &rec = AddParameter(first.EDIT_TYPE, first.Range_Step.Divisor, 0, V(65535));
    rec.IsContinuation = true;
    rec.DisabledValue = first.DisabledValue;
    return rec;
}

// Signals are numbered separately from parameters and get no PARAMETER_ID.
PRM_REC &DriveItemsScope::AddSignal(std::uint8_t kind, const QString &title, Currency divisor, Currency minimum,
                                    Currency maximum, const QString &unit)
{
    const int n = ++SignalCount;
    SignalList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    PRM_REC &rec = *SignalList[static_cast<std::size_t>(n)];
    initRecord(rec, n, kind, divisor, minimum, maximum, unit, title);
    rec.Menu = QLatin1Char('U');
    return rec;
}

void DriveItemsScope::AddListItem(PRM_REC &record, const QString &text, std::uint16_t value, bool enabled)
{
    DESC_REC &items = record.ValueSTR;
    // The old total is the free slot, so items count from 0, unlike the records.
    const auto slot = static_cast<std::size_t>(items.TOTAL++);
    items.STRARRAY[slot] = text;
    items.TRVALUE[slot] = value;
    items.ENABLE_A[slot] = {enabled, enabled, enabled, enabled, false};
}

} // namespace qd70test
