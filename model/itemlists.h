// The built-in item lists of parameters and signals: the identities of the
// parameter lists that carry items, the items themselves, and the builders
// that fill one record's item list.
#pragma once

#include "model/drivemodel.h"

#include <cstdint>
#include <span>

// ---- Parameter lists with built-in items ---------------------------------------
constexpr TPrmListId pliVFPAt = static_cast<TPrmListId>(1);
constexpr TPrmListId pliMfitRunMode = static_cast<TPrmListId>(2);
constexpr TPrmListId pliBasicCtrlMode = static_cast<TPrmListId>(3);
constexpr TPrmListId pliPumpUnitSel = static_cast<TPrmListId>(4);
constexpr TPrmListId pliTimeSelect = static_cast<TPrmListId>(5);
constexpr TPrmListId pliDisEna = static_cast<TPrmListId>(6);
constexpr TPrmListId pliMotorRotateDirection = static_cast<TPrmListId>(7);
constexpr TPrmListId pliRunCmdSelection = static_cast<TPrmListId>(8);
constexpr TPrmListId pliFreqSourceSelection = static_cast<TPrmListId>(9);
constexpr TPrmListId pliFreqCmdModes = static_cast<TPrmListId>(10);
constexpr TPrmListId pliMultiFuncTermSetting = static_cast<TPrmListId>(11);
constexpr TPrmListId pliAIInputSignalType = static_cast<TPrmListId>(12);
constexpr TPrmListId pliAccelDecelSelectionMultiSpeed = static_cast<TPrmListId>(13);
constexpr TPrmListId pliAutoOperationModeSelection = static_cast<TPrmListId>(14);
constexpr TPrmListId pliOperationDirectionSelectionSpeedStage = static_cast<TPrmListId>(15);
constexpr TPrmListId pliStopModeSelection = static_cast<TPrmListId>(16);
constexpr TPrmListId pliInvalidValidSelection = static_cast<TPrmListId>(17);
constexpr TPrmListId pliStallPreventionFunc = static_cast<TPrmListId>(18);
constexpr TPrmListId pliMotorOverloadProtectionOL1 = static_cast<TPrmListId>(19);
constexpr TPrmListId pliStartUpModeOverloadProtectionOpOL1 = static_cast<TPrmListId>(20);
constexpr TPrmListId pliBaudRate = static_cast<TPrmListId>(21);
constexpr TPrmListId pliStopBit = static_cast<TPrmListId>(22);
constexpr TPrmListId pliParity = static_cast<TPrmListId>(23);
constexpr TPrmListId pliPIDTargetValue = static_cast<TPrmListId>(24);
constexpr TPrmListId pliPIDControlMode = static_cast<TPrmListId>(25);
constexpr TPrmListId pliRunCommandRetentionSelection = static_cast<TPrmListId>(26);
constexpr TPrmListId pliPIDFeedbackLossDetection = static_cast<TPrmListId>(27);
constexpr TPrmListId pliPIDDirectionLock = static_cast<TPrmListId>(28);
constexpr TPrmListId pliRegenModeSel = static_cast<TPrmListId>(29);
constexpr TPrmListId pliFeedbackDisplayMode = static_cast<TPrmListId>(30);
constexpr TPrmListId pliFeedbackDisplayUnit = static_cast<TPrmListId>(31);
constexpr TPrmListId pliCustomUnitsLineSpeedDisplayMode = static_cast<TPrmListId>(32);
constexpr TPrmListId pliCumulativeOperationTime = static_cast<TPrmListId>(33);
constexpr TPrmListId pliParametersLocked = static_cast<TPrmListId>(34);
constexpr TPrmListId pliRestoreFactorySetting = static_cast<TPrmListId>(35);
constexpr TPrmListId PliSlipCompensationType = static_cast<TPrmListId>(36);
constexpr TPrmListId pliPumpShift = static_cast<TPrmListId>(37);
constexpr TPrmListId pliFuncSelPmp = static_cast<TPrmListId>(38);
constexpr TPrmListId pliSetSinMulPmp = static_cast<TPrmListId>(39);
constexpr TPrmListId pliPmpPres = static_cast<TPrmListId>(40);
constexpr TPrmListId pliDispModeSelPmp = static_cast<TPrmListId>(41);
constexpr TPrmListId pliPrePresLev = static_cast<TPrmListId>(42);
constexpr TPrmListId pliDirWatPre = static_cast<TPrmListId>(43);
constexpr TPrmListId pliSyncSelMul = static_cast<TPrmListId>(44);
constexpr TPrmListId pliMinPowerLoss = static_cast<TPrmListId>(45);
constexpr TPrmListId pliOpModExtTerm = static_cast<TPrmListId>(46);
constexpr TPrmListId pliInitFreqSelKpM = static_cast<TPrmListId>(47);
constexpr TPrmListId pliUDFM = static_cast<TPrmListId>(48);
constexpr TPrmListId pliSwiTypeSel = static_cast<TPrmListId>(49);
constexpr TPrmListId pliOutRela = static_cast<TPrmListId>(50);
constexpr TPrmListId pliRelayOPFCTp = static_cast<TPrmListId>(51);
constexpr TPrmListId pliPosNeg = static_cast<TPrmListId>(52);
constexpr TPrmListId pliAOM = static_cast<TPrmListId>(53);
constexpr TPrmListId pliRestModeSet = static_cast<TPrmListId>(54);
constexpr TPrmListId pliDirRunAft = static_cast<TPrmListId>(55);
constexpr TPrmListId pliOvHtProt = static_cast<TPrmListId>(56);
constexpr TPrmListId pliAVRFunc = static_cast<TPrmListId>(57);
constexpr TPrmListId pliPTC = static_cast<TPrmListId>(58);
constexpr TPrmListId pliRTUCd = static_cast<TPrmListId>(59);
constexpr TPrmListId pliPaDTF = static_cast<TPrmListId>(60);
constexpr TPrmListId pliComTimeOut = static_cast<TPrmListId>(61);
constexpr TPrmListId pliCarrieModeSel = static_cast<TPrmListId>(62);
constexpr int PRM_LISTS_WITH_ITEMS = 62;

// Software versions in which one item of a list is offered.
enum TItemAvailability : std::uint8_t {
    iaAll,     // every version
    iaNot1300, // not while the 1300 definition set is in force
    iaFrom8,   // software-version index 8 on
    iaFrom9    // software-version index 9 on
};

struct TPrmListItem
{
    TPrmListId List;
    std::uint16_t Value;
    TItemAvailability Availability;
    const char *Text; // UTF-8
};

struct TOscListItem
{
    TOscListId List;
    std::uint16_t Value;
    const char *Text; // UTF-8
};

// The item rows, grouped by list in the order they are offered.
std::span<const TPrmListItem> ItemLists_ParameterItems();
std::span<const TOscListItem> ItemLists_SignalItems();
// Lists whose 16 items are the values 0 to 15 written as "(0000b)" to "(1111b)".
std::span<const TPrmListId> ItemLists_BinaryLists();

// True when the item is offered at the given software-version index.
bool ItemLists_ItemAvailable(TItemAvailability availability, std::int32_t softwareVersionIndex);

// Sets TOTAL to 0 and appends the items of the list that the parameter's range
// admits. A list parameter whose list has no built-in items is a fault of the
// tables and ends the program.
void DriveSize_BuildParameterItems(DESC_REC &list, TPrmListId listId, int parameter);
// Sets TOTAL to 0 and appends every item of the signal list. A text signal
// whose list has no built-in items is a fault of the tables and ends the program.
void DriveSize_BuildSignalItems(DESC_REC &list, TOscListId listId, int signal);
