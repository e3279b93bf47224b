// State of the parameter transfers between the drive model and the connected
// drive: the selection of the transfer in progress and the abort and done
// flags that the progress window, the whole-set transfers and the parameter
// group editor share.
#pragma once

#include "model/drivemodel.h"

#include <array>
#include <cstdint>

// Item numbers selected for the transfer in progress, from index 1 in
// ascending item order; TransferCount entries are in use. One transfer uses
// it at a time.
inline std::array<std::uint16_t, MAX_PARAMETERS + 1> TransferList{};
inline std::int32_t TransferCount = 0;

// The abort flag: the cancel flag of every request of a range transfer, so
// setting it ends the request in progress before it is sent and every later
// one. Cleared at the start of each whole-set transfer.
inline volatile bool TransferCancel = false;

// True while no whole-set transfer runs.
inline bool TransferDone = true;
