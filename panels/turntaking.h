// Bus turn-taking between the polling windows (monitor, status, trend
// recorder) and the remote keypad. Everything runs on the GUI thread; the two
// sides interleave only through message pumping, and the program-wide
// BusToken (model/appstate.h) says who may put the next request on the line:
// 1 = the polling loop, 2 = the keypad.
//
// A polling loop:
//   start:  TurnTaking_LoopStarted(flag)   (status and monitor: takes the token
//           to the keypad when it is open; the trend recorder calls HideKeypad)
//   step:   send only while TurnTaking_LoopMaySend(), otherwise repeat the step;
//           afterwards SynchronizeWithKeypad(its keypad request)
//   end:    TurnTaking_LoopEnded(flag, its keypad request); HideKeypad on close
// The keypad window fills Keypad_Hooks() and asks TurnTaking_KeypadMayExchange()
// on each timer tick, TurnTaking_KeypadExchangeDone() after an exchange.
#pragma once

#include <functional>

// Keeps a polling window's loop-active flag set for the life of its loop.
struct TLoopFlagScope
{
    explicit TLoopFlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TLoopFlagScope() { m_flag = false; }
    TLoopFlagScope(const TLoopFlagScope &) = delete;
    TLoopFlagScope &operator=(const TLoopFlagScope &) = delete;
    bool &m_flag;
};

// What the turn-taking needs of the keypad window. The keypad fills these
// once it exists; an empty hook does nothing.
struct TKeypadHooks
{
    // Shows the keypad beside the running window without making it modal
    // (the keypad's show sets KeypadOpen).
    std::function<void()> ShowModeless;
    // Raises the open keypad above the other windows.
    std::function<void()> BringToFront;
    // Stops the keypad's exchange timer.
    std::function<void()> StopTimer;
    // Closes the keypad window (its close query clears KeypadOpen and gives
    // the token back to the loops).
    std::function<void()> Close;
};
TKeypadHooks &Keypad_Hooks();

// Called by a polling loop after each step: with the keypad open, passes the
// turn to it; with the keypad closed, keeps the turn for the loop, unless the
// user asked for the keypad during the loop (PanelTrigger), in which case the
// keypad opens now with the turn.
void SynchronizeWithKeypad(bool &PanelTrigger);

// The "&Keypad" command of a polling window, with the window's own running
// flag and keypad request: brings an open keypad to the front; else, once
// the keypad warning allows it (Panels_KeypadWarningAccepted): while the
// caller's loop runs, only asks for it (the loop opens it at its next
// synchronisation, after its request in flight has ended); else opens it now.
void DigitalOperator1Click(bool CallerIsActive, bool &PanelTrigger);

// Stops the keypad's timer and closes it when it is open. Polling windows call
// it when they close.
void HideKeypad();

// True while any polling loop runs (status, monitor or trend recorder).
bool TurnTaking_AnyLoopRunning();

// A loop starts: sets its running flag; the status and monitor loops let an
// open keypad send first (token 2).
void TurnTaking_LoopStarted(bool &RunningFlag);
// A loop may send its next request only while it holds the turn.
bool TurnTaking_LoopMaySend();
// A loop ends: its keypad request and its running flag are cleared.
void TurnTaking_LoopEnded(bool &RunningFlag, bool &PanelTrigger);

// One pump of a polling loop's messages. When the loop made no request in its
// step (it waits for the keypad, or has nothing to read), it waits up to
// idleMs for an event instead of spinning, so a loop that only waits does not
// hold a core busy; a posted event or timer wakes it at once.
void TurnTaking_PumpMessages(bool idle, int idleMs = 10);

// Keypad side, for its timer tick: whether it may run one exchange now. With
// no polling loop running it always may; while one runs only when it holds
// the turn.
bool TurnTaking_KeypadMayExchange();
// Keypad side, after its exchange: a running loop gets the turn back.
void TurnTaking_KeypadExchangeDone();
// Keypad side, when it is shown while a loop runs without having handed over
// the turn: pumps messages until the loop gives the turn (token 2) or no
// loop runs any more. *abort, when given and set, ends the wait early.
void TurnTaking_WaitForKeypadTurn(const volatile bool *abort = nullptr);
// Keypad side, from its close query: the keypad is no longer open and the
// loops have the bus to themselves.
void TurnTaking_KeypadClosed();
