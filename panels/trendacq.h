// The trend recorder's live side without its window: the table of polled
// channels (one read per node per cycle, the lowest slot of a node reading
// the register blocks of all its slots), the trigger gate, the long-term time
// window, the plotting of each value and its percentage, the export ring and
// the hand-off to the recording file, and the polling loop that runs inside
// the "Trender On" click and shares the bus with the keypad.
#pragma once

#include "panels/trendstate.h"

#include <QString>

#include <bitset>
#include <functional>

// ---- Slots ---------------------------------------------------------------------------------
// The node of a selector text: characters 6 to 8 as a number ("Node 017" gives
// 17), 0 when they hold none.
std::uint16_t Oscil_NodeOfSelectorText(const QString &text);
// TTrender.GetSignalNode: DriveAddress on a single drive, else the slot's node selector.
std::uint16_t Oscil_GetSignalNode(int slot);
bool Oscil_IsSignalSelected(int slot);
int Oscil_GetSignalParameter(int slot);

// ---- Channel table ---------------------------------------------------------------------------
// Node, signal and enabled flag of every slot, then the leaders, then the masks.
void Oscil_BuildChannelTable();
void Oscil_AssignNodeGroup(int slot);
void Oscil_ComputeBlockMask(int slot);

// A set of node addresses read in the current cycle (0..255).
using TTrendNodeSet = std::bitset<256>;
// Reads the slot's node when the cycle has not read it yet; false on a
// communication failure.
bool Oscil_ReadSignalBlocks(int slot, TTrendNodeSet &nodes);
// The slot's captured value, stored into its signal record and read back
// (0 without a valid signal).
Currency Oscil_ReadChannelValue(int slot);

// ---- Plotting ---------------------------------------------------------------------------------
// The percentage of a value (percent x 10000): value / (maximum - minimum)
// when the range is not symmetric, a whole percent of the maximum when it is,
// 0 without a range.
Currency Oscil_PercentOf(Currency value, Currency maximum, Currency minimum);
// Plot_Array: the value on the slot's actual-value channel and its
// percentage on the percentage channel at TrendTimeIndex; mode 1 live or
// demo (labels and TrendCurrentValues follow), 0 a loaded file.
void Oscil_PlotValue(int mode, int slot, Currency value, Currency maximum, Currency minimum);
// The slot's value and scale labels.
void Oscil_UpdateSignalLabels(int slot, Currency value, Currency maximum, bool live);
// The unit shown for a slot: its special-scaling unit when active, else the
// loaded file's unit in file mode, else its signal's unit.
QString Oscil_SlotUnit(int slot, int signal);
// The range of a slot's signal for a run (TrendChannelMin/Max; 0 without a
// signal) and the chart side through the window.
void Oscil_SetupSignalChannel(int slot, bool checkTheBox);

// ---- The run ------------------------------------------------------------------------------------
// "Trender On" (StartBClick): checks, sets the run up and runs the loop until
// it is stopped. Does nothing while a run is active (the loop never re-enters).
void Oscil_StartTrend();
// The core of "Trender Off" (StopBClick): the loop asked to end, recording
// switched off, the keypad closed.
void Oscil_StopTrend();
// The control "&Keypad" during a run.
void Oscil_KeypadRequest();
// Restores the window after a failed start or a lost connection.
void Oscil_StopAfterCommFailure();

// Counters of the loop, for tests and diagnostics.
struct TTrendLoopStatistics
{
    long long Steps = 0;
    long long Cycles = 0;        // full cycles of six steps
    long long Synchronizations = 0;
};
inline TTrendLoopStatistics TrendLoopStatistics;
// Called after every step of the loop (tests end a run from here).
std::function<void()> &Oscil_LoopStepHook();
