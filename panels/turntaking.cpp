/*
 * Passes one bus token between the polling loops and the keypad by plain assignments to shared
 * flags, without locks. A loop tests the token before it sends, and its synchronisation after the
 * step hands the turn to an open keypad; the keypad's finished exchange sets it back to 1. The
 * keypad window is reached only through hooks, each tested before its call.
 */
#include "panels/turntaking.h"

#include "model/appstate.h"
#include "panels/panelhooks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

TKeypadHooks &Keypad_Hooks()
{
    static TKeypadHooks hooks;
    return hooks;
}

void SynchronizeWithKeypad(bool &PanelTrigger)
{
    if (!KeypadOpen) {
        if (PanelTrigger) {
            // The token is set before the keypad shows, so it opens already holding the turn. If
            // the hook is empty, the keypad stays closed and the next call, finding the request
            // cleared, sets 1 again.
            BusToken = 2;
            PanelTrigger = false;
            if (Keypad_Hooks().ShowModeless)
                Keypad_Hooks().ShowModeless();
        } else {
            BusToken = 1;
        }
        return;
    }
    if (BusToken <= 1)
        BusToken = 2;
}

void DigitalOperator1Click(bool CallerIsActive, bool &PanelTrigger)
{
    if (KeypadOpen) {
        if (Keypad_Hooks().BringToFront)
            Keypad_Hooks().BringToFront();
        return;
    }
    if (!Panels_KeypadWarningAccepted())
        return;
    if (CallerIsActive) {
        PanelTrigger = true;
        return;
    }
    BusToken = 2;
    if (Keypad_Hooks().ShowModeless)
        Keypad_Hooks().ShowModeless();
}

void HideKeypad()
{
    if (Keypad_Hooks().StopTimer)
        Keypad_Hooks().StopTimer();
    if (KeypadOpen && Keypad_Hooks().Close)
        Keypad_Hooks().Close();
}

bool TurnTaking_AnyLoopRunning()
{
    return StatusLoopRunning || MonitorLoopRunning || TrenderActive;
}

void TurnTaking_LoopStarted(bool &RunningFlag)
{
    RunningFlag = true;
    if (KeypadOpen)
        BusToken = 2;
}

bool TurnTaking_LoopMaySend()
{
    return BusToken == 1;
}

void TurnTaking_LoopEnded(bool &RunningFlag, bool &PanelTrigger)
{
    // BusToken keeps its value here: once no loop runs, the keypad may exchange whatever the token
    // says.
    PanelTrigger = false;
    RunningFlag = false;
}

void TurnTaking_PumpMessages(bool idle, int idleMs)
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents();
    if (!idle || idleMs <= 0)
        return;
    // A timer of our own bounds the wait: some event always arrives.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(idleMs);
    // The first pass returns when the queue is empty; this one sleeps until an event comes, at the
    // latest the timer's.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool TurnTaking_KeypadMayExchange()
{
    return !TurnTaking_AnyLoopRunning() || BusToken == 2;
}

void TurnTaking_KeypadExchangeDone()
{
    if (TurnTaking_AnyLoopRunning())
        BusToken = 1;
}

void TurnTaking_WaitForKeypadTurn(const volatile bool *abort)
{
    while (BusToken != 2 && TurnTaking_AnyLoopRunning()) {
        if (abort && *abort)
            return;
        TurnTaking_PumpMessages(true);
    }
}

void TurnTaking_KeypadClosed()
{
    KeypadOpen = false;
    BusToken = 1;
}
