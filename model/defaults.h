// The built-in definition tables as the table builder sees them: the
// parameter rows, the role marks, the item lists of parameters and signals
// and the drive-model lookup.
#pragma once

#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modellookup.h"

#include <cstdint>

// Defines every parameter row of the set chosen by SoftwareVersionIndex through
// DriveSize_AddParameterFromDef, in ascending number order.
void Default_BuildParameterTable(std::uint8_t mode);
// Writes CurrentItemNumber into the role table for each parameter role (75..146) of the set.
void Default_MarkDependencies(const TDependencySet &roles);
// Mode 0: every parameter's item count back to 0; mode 1: nothing.
void Default_ResetItemCounts(std::uint8_t mode);
// Rated current of a model row (1..19); also the current scale of the current signals.
Currency Default_GetRatedCurrent(int modelIndex);

// Fill the item list of one parameter or signal (TOTAL to 0, then its items).
void DriveSize_BuildParameterItems(DESC_REC &list, TPrmListId listId, int parameter);
void DriveSize_BuildSignalItems(DESC_REC &list, TOscListId listId, int signal);
