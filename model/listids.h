// Identities of the built-in item lists of signals and parameters.
#pragma once

enum TOscListId : int {
    oliNone,
    oliAbnormalState,
    oliWarningState,
    oliZeroSpeedState,
    oli440VState,
    oliFreqAgreeState,
    oliSetFreqAgreeState,
    oliFreqDet1State,
    oliFreqDet2State,
    oliUVState,
    oliPulseHoldState,
    oliFrefCommState,
    oliSeqCommState,
    oliOverTorqueState,
    oliDirectionState,
    oliFaultDescription,
    oliFaultLog,
    oliOperationState,
    oliReadyState,
    oliResetParameter,
    oliReverseCommand,
    oliTerminal
};

// Parameter item lists (0..212); the members with built-in items are named
// with the definition tables.
enum TPrmListId : int {
    pliNone = 0,
    pliLast = 212
};
