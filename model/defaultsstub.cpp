// Empty built-in tables, in force until the definition tables are linked in:
// no parameter rows, no items, no ratings.
#include "model/defaults.h"

void Default_BuildParameterTable(std::uint8_t) {}

void Default_MarkDependencies(const TDependencySet &roles)
{
    for (int role = DEI_FIRST_PARAMETER; role <= DEI_LAST_PARAMETER; ++role)
        if (roles.test(static_cast<std::size_t>(role)))
            DependencyIndexToItem[static_cast<std::size_t>(role)] = CurrentItemNumber;
}

void Default_ResetItemCounts(std::uint8_t) {}

Currency Default_GetRatedCurrent(int)
{
    return 0;
}

void DriveSize_BuildParameterItems(DESC_REC &list, TPrmListId, int)
{
    list.TOTAL = 0;
}

void DriveSize_BuildSignalItems(DESC_REC &list, TOscListId, int)
{
    list.TOTAL = 0;
}
