// The in-memory model of one drive: the one record type of every parameter
// and monitor signal, its item list, ranges and value columns, the roles by
// which other code names a drive value, and the drive-wide tables (software
// versions, drive models, network scan, signal read blocks, scaling).
//
// The drive tables are program-wide: they are allocated by the first build at
// start-up, refilled in place by every rebuild and freed when the main window
// closes (see drivesize.h).
#pragma once

#include "model/kelshared.h"
#include "model/listids.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

// ---- Limits -----------------------------------------------------------------
constexpr int MAX_PARAMETERS = 650;   // parameter records at most
constexpr int MAX_SIGNALS = 650;      // signal records at most
constexpr int DESC_SLOTS = 81;        // slots of one item list
constexpr int CONTROL_MODES = 5;      // control-mode columns 0..4
constexpr int VALUE_COLUMNS = 10;
constexpr int MAX_FLASH_ROWS = 18;
constexpr int MAX_DRIVE_MODELS = 19;
constexpr int MAX_INVERTER_NETWORK = 254;
constexpr int PROJECT_INFO_LINES = 20;

// Value columns of PRM_REC::Value_Index.
constexpr int COL_WORKING_FIRST = 0; // 0..3 working value per control mode, 4 a fifth mode
constexpr int COL_DRIVE = 7;         // parameters: last read from the drive or a file; signals: live value
constexpr int COL_DEFAULT = 8;       // default of the control mode in use
constexpr int COL_WIZARD = 9;        // value being edited in the start-up wizard

constexpr Currency CURRENCY_ONE = 10000; // 1.0 as a drive value

// A set of byte (software-version indexes, application numbers).
using FLASHSET = std::bitset<256>;

// ---- Roles ------------------------------------------------------------------
// 1..74 signal roles, 75..146 parameter roles, 147..155 scaling maxima.
enum TDependencyIndex : int {
    deiNone = 0,
    deiAbnormalState = 1,
    deiWarningState = 2,
    deiZeroSpeedState = 3,
    dei440VState = 4,
    deiFreqAgreeState = 5,
    deiSetFreqAgreeState = 6,
    deiFreqDet1State = 7,
    deiFreqDet2State = 8,
    deiUVState = 9,
    deiPulseHoldState = 10,
    deiFrefCommState = 11,
    deiSeqCommState = 12,
    deiOverTorqueState = 13,
    deiAnalogAi2 = 14,
    deiAnalogAi2_Amps = 15,
    deiAnalogAi2_Percent = 16,
    deiAnalogAi2_Volts = 17,
    deiAnalogAVI = 18,
    deiAnalogAVI_Percent = 19,
    deiAnalogAVI_Volts = 20,
    deiAnalogACI = 21,
    deiAnalogACI_Amps = 22,
    deiAnalogACI_Percent = 23,
    deiAnalogACI_Volts = 24,
    deiAnalogAO = 25,
    deiAnalogAO_Percent = 26,
    deiAnalogAO_Volts = 27,
    deiDcBusVoltage = 28,
    deiOutputPower = 29,
    deiMotorSpeed = 30,
    deiPulseInputFreq = 31,
    deiDemoMode1 = 32,
    deiDemoMode2 = 33,
    deiDemoMode3 = 34,
    deiDemoMode4 = 35,
    deiDirectionState = 36,
    deiDriveModel = 37,
    deiElapsedHours = 38,
    deiElapsedHr10000 = 39,
    deiFaultDescription = 40,
    deiFaultLog1 = 41,
    deiFaultLog2 = 42,
    deiFaultLog3 = 43,
    deiFaultLog4 = 44,
    deiWarning = 45,
    deiFrequencyCommand = 46,
    deiFrequencyReference = 47,
    deiKeypadFrequency = 48,
    deiOperationSignal = 49,
    deiOperationState = 50,
    deiOutputCurrent = 51,
    deiOutputTorque = 52,
    deiOutputVoltage = 53,
    deiPulseFrequency = 54,
    deiReadyState = 55,
    deiRelay1 = 56,
    deiRelay2 = 57,
    deiDO1 = 58,
    deiDO2 = 59,
    deiResetParameter = 60,
    deiReverseCommand = 61,
    deiSoftwareVersion = 62,
    deiTerminalAin = 63,
    deiTerminalS1 = 64,
    deiTerminalS2 = 65,
    deiTerminalS3 = 66,
    deiTerminalS4 = 67,
    deiTerminalS5 = 68,
    deiTerminalS6 = 69,
    deiTerminalS7 = 70,
    deiTerminalS8 = 71,
    PidFb_Addr = 72,
    PidIn_Addr = 73,
    PidOut_Addr = 74,
    deiAccelerationTime1 = 75,
    deiAutoTuning = 76,
    deiControlMode = 77,
    deiCtValue = 78,
    deiDecelerationTime1 = 79,
    deiFrameRating = 80,
    deiFrequencyCommand1 = 81,
    deiFrequencyCommand2 = 82,
    deiFrequencyCommand3 = 83,
    deiFrequencyCommand4 = 84,
    deiFrequencyCommand5 = 85,
    deiFrequencyCommand6 = 86,
    deiFrequencyCommand7 = 87,
    deiFrequencyCommand8 = 88,
    deiFrequencyCommand9 = 89,
    deiFrequencyCommand10 = 90,
    deiFrequencyCommand11 = 91,
    deiFrequencyCommand12 = 92,
    deiFrequencyCommand13 = 93,
    deiFrequencyCommand14 = 94,
    deiFrequencyCommand15 = 95,
    deiFrequencyCommand16 = 96,
    deiAlternationTimeSelection = 97,
    deiPumpUnitSelection = 98,
    deiPumpUnits = 99,
    deiPressure01 = 100,
    deiPressure02 = 101,
    deiPressure03 = 102,
    deiPressure04 = 103,
    deiPressure05 = 104,
    deiPressure06 = 105,
    deiPressure07 = 106,
    deiPressure08 = 107,
    deiPressure09 = 108,
    deiFrequencyLowerLimit = 109,
    deiFrequencySource = 110,
    deiFrequencyUpperLimit = 111,
    deiJogFrequency = 112,
    deiMaximumFrequency = 113,
    deiMaximumVoltage = 114,
    deiMiddleFrequency2 = 115,
    deiMiddleVoltage2 = 116,
    deiMiddleFrequency1 = 117,
    deiMiddleVoltage1 = 118,
    deiMinimumFrequency = 119,
    deiMinimumVoltage = 120,
    deiMotorFla = 121,
    deiMotorFla2 = 122,
    deiMotorNoLoadAmperage = 123,
    deiDriveDutySelection = 124,
    deiMotorRatedFrequency = 125,
    deiMotorRatedSlip = 126,
    deiMotorRatedVoltage = 127,
    deiNumberOfTurnsThroughCt = 128,
    deiPidDerivativeTime = 129,
    deiPidGain = 130,
    deiPidIntegralTime = 131,
    deiPidModeSelection = 132,
    deiRunSource = 133,
    deiS1TerminalSelection = 134,
    deiS2TerminalSelection = 135,
    deiS3TerminalSelection = 136,
    deiS4TerminalSelection = 137,
    deiS5TerminalSelection = 138,
    deiS6TerminalSelection = 139,
    deiS7TerminalSelection = 140,
    deiS8TerminalSelection = 141,
    deiServiceFactor = 142,
    deiTemperatureUnits = 143,
    deiTorqueBoost = 144,
    deiVfSelection = 145,
    deiPMMotorFrequency = 146,
    Max_AIn1 = 147,
    Max_AIn2 = 148,
    Max_Ct = 149,
    Max_Curr = 150,
    Max_Freq = 151,
    Max_Powr = 152,
    Max_Temp = 153,
    Max_Volt = 154,
    Scaling_Hz = 155,
};
constexpr int DEI_FIRST_SIGNAL = 1;
constexpr int DEI_LAST_SIGNAL = 74;
constexpr int DEI_FIRST_PARAMETER = 75;
constexpr int DEI_LAST_PARAMETER = 146;
constexpr int DEI_FIRST_SCALING = 147;
constexpr int DEI_LAST_SCALING = 155;
constexpr int DEI_COUNT = 156;

enum TDependencyTypeIndex : int { dtiDisabler = 0, dtiUnits = 1 };
using TDependencies = std::array<TDependencyIndex, 2>;

// ---- Display and decoding options of signals --------------------------------
enum TTimeFormat : int {
    tifNone,
    tifAutomatic,
    tifAutomatic_AlwaysShowHours,
    tifAutomatic_AlwaysShowMinutes,
    tifHoursAndMinutes,
    tifMinutesAndSeconds
};
enum TPowerFormat : int { pofNone, pofWatts, pofKilowatts };

enum TAdvancedOscIndexType : int { aitDivisor, aitMaximum, aitMinimum, aitValue };
enum TAdvancedOscOrder : int {
    aooDivideThenMultiply,
    aooMaskThenShift,
    aooMultiplyThenDivide,
    aooShiftThenMask
};

struct TAdvancedOscIndex
{
    TDependencyIndex Index = deiNone;
    TAdvancedOscIndexType IndexType = aitDivisor;
};

// A constant (Index = deiNone) or a value taken from the item or scale entry of a role.
struct TAdvancedOscValue
{
    TAdvancedOscIndex Index;
    Currency Value = 0;
};

struct TAdvancedOscOperations
{
    TAdvancedOscOrder Order = aooDivideThenMultiply;
    TAdvancedOscValue Value1;
    TAdvancedOscValue Value2;
};

struct TAdvancedOscRange
{
    TAdvancedOscValue Maximum;
    TAdvancedOscValue Minimum;
};

struct TAdvancedOscUnits
{
    TAdvancedOscIndex Index;
    QString Text;
};

// ---- Item list of one item ---------------------------------------------------
struct DESC_REC
{
    std::int32_t TOTAL = 0;
    std::array<QString, DESC_SLOTS> STRARRAY;                          // display texts
    std::array<std::array<bool, CONTROL_MODES>, DESC_SLOTS> ENABLE_A{}; // offered per control mode
    std::array<std::uint16_t, DESC_SLOTS> TRVALUE{};                    // register values
    std::array<QString, DESC_SLOTS> Ext;                               // long descriptions
    std::array<std::int32_t, DESC_SLOTS> Units{};

    // Empties slot i (text, flags, value, long text, number).
    void clearSlot(int i);
    // Empties every slot and sets TOTAL to 0.
    void clear();
};

// ---- Divisor and ranges ------------------------------------------------------
struct TPrmRange
{
    Currency Minimum = 0;
    Currency Maximum = 0;
    QString Ext; // unit text
};
using TPrmRanges = std::vector<TPrmRange>;

struct TPrmRangeStep
{
    Currency Divisor = 0; // register word = value x divisor
    TPrmRanges Ranges;    // Ranges[0]: the item's range and unit
};

// ---- The drive item record -----------------------------------------------------
struct PRM_REC
{
    std::int32_t Index = 0;
    std::uint8_t SHT = 0;
    std::uint16_t Num = 0;
    QChar Menu;
    QChar Menu_Sub;
    std::uint16_t PRMNUM = 0;
    std::uint16_t PRMADDR = 0;
    DESC_REC ValueSTR;
    QString PARAMETER_ID;
    QString Title;
    std::array<Currency, VALUE_COLUMNS> Value_Index{};
    TPrmRangeStep Range_Step;
    std::array<bool, CONTROL_MODES> Visible_M1{};
    std::uint8_t EDIT_TYPE = 0;
    std::uint8_t HELP_TYPE = 0;
    FLASHSET FLASHNO_INDEX;
    bool RUNNING = false;
    bool KVA_TOTAL = false;
    bool KVA_VOLTAGE = false;
    bool MONITOR_ONLY = false;
    bool PRM_VISIBLE = false;
    std::int32_t ADVANCED = 0;
    FLASHSET APPLICATION_ID;
    std::int32_t ENGINEERING = 0;
    Currency StepSize = 0;
    Currency DisabledValue = 0;
    QString DisabledText;
    bool IsContinuation = false;
    std::uint16_t Mask = 0;
    std::uint8_t Shift = 0;
    QString SaveId;
    TOscListId OscListId = oliNone;
    TPrmListId PrmListId = pliNone;
    Currency DemoModeBase = 0;
    std::uint8_t DemoModeRange = 0;
    TDependencies Dependencies{deiNone, deiNone};
    std::int32_t LegacyIndex = 0;
    TTimeFormat TimeFormat = tifNone;
    TKelTimeUnits AutomaticTimeUnits = ktuUsec;
    TPowerFormat PowerFormat = pofNone;
    TAdvancedOscOperations AdvancedOscOperations;
    TAdvancedOscValue AdvancedOscPrecision;
    TAdvancedOscRange AdvancedOscRange;
    TAdvancedOscUnits AdvancedOscUnits;
    std::int32_t intTreeMainIndex = 0;
    bool Refresh_Prm = false;
    // Parameters: the last read from the drive got no valid answer for this
    // register, so the drive column holds no value of the drive (it keeps the
    // working value); it shows as not read. Any value stored into the drive
    // column clears it.
    bool DriveValueNotRead = false;
};

// An item list of the drive: slot n (1-based) holds record n.
using TDriveItemList = std::array<std::unique_ptr<PRM_REC>, MAX_PARAMETERS + 1>;

// ---- Drive tables ----------------------------------------------------------------
struct FLASH_REC
{
    std::uint8_t Num = 0;      // row index 0..17
    std::int32_t FlashNum = 0; // version number as the drive reports it (1020 = 1.02)
    QString FlashStr;          // text of the selection list
    QString FlashVersionDisplay;
};

struct TInvNum
{
    std::int32_t Maximum = 0;
    std::int32_t Minimum = 0;
};

struct INVERTER_REC
{
    std::uint8_t Num = 0; // 1..19
    TInvNum InvNum;       // model codes the row stands for
    QString InvStr;
};

struct STAT_REC
{
    bool NODE_ID = false;  // the node answered
    std::int32_t SREV = 0; // its software version number
    QString STR1;          // its model text
};

struct INFO_REC
{
    QString LINE;
};

struct TExternalDocument
{
    QString Title;
    QString FileName;
};

struct TLegacyIndexToNum
{
    std::int32_t LegacyIndex = 0;
    std::int32_t Num = 0;
};
using TLegacyIndexToNumArray = std::vector<TLegacyIndexToNum>;

struct TSignalGroup
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
};

// Scaling maxima: six sets of the nine scaling roles; the selector names the set in use.
struct TScaleTable
{
    std::uint8_t Selector = 1;
    std::array<std::array<Currency, 7>, DEI_LAST_SCALING + 1> Values{}; // [role][set 1..6]
};

// ---- Program-wide drive state ------------------------------------------------------
inline TDriveItemList ParameterList;
inline TDriveItemList SignalList;
inline std::int32_t ParameterCount = 0;
inline std::int32_t SignalCount = 0;

// Role table: entries 1..74 are numbers in SignalList, 75..146 in ParameterList, -1 = unassigned.
inline std::array<std::int32_t, DEI_LAST_PARAMETER + 1> DependencyIndexToItem = [] {
    std::array<std::int32_t, DEI_LAST_PARAMETER + 1> table;
    table.fill(-1);
    return table;
}();
// The parameter-role view of the role table, indexed by role - 75 (0..71).
inline std::int32_t &ParameterDependencyToNum(int i)
{
    return DependencyIndexToItem[static_cast<std::size_t>(i + DEI_FIRST_PARAMETER)];
}

inline TScaleTable ScaleTable;
inline std::array<TSignalGroup, 9> SignalGroupTable{}; // [1..8]

inline std::array<std::unique_ptr<FLASH_REC>, MAX_FLASH_ROWS> SoftwareVersionTable;
inline std::int32_t FlashCount = 0;
inline std::int32_t LastFlashIndex = 0;
inline std::array<std::unique_ptr<INVERTER_REC>, MAX_DRIVE_MODELS> DriveModelTable; // row n at n - 1
inline std::int32_t DriveModelCount = 0;

inline std::array<STAT_REC, MAX_INVERTER_NETWORK + 1> NetworkScanTable; // [1..254]

inline std::uint16_t FlashFileNumber = 0;
inline std::uint8_t ControlMode = 0;
inline std::int32_t SoftwareVersionIndex = 0;
inline std::int32_t DriveModelCode = 1102;
inline std::int32_t DriveModelIndex = 0;

// Build state of the table builders.
inline std::uint16_t CurrentItemNumber = 0;
inline std::int32_t LastParameterNumber = 0;
inline std::int32_t SignalSequenceCount = 0;
inline std::int32_t NextSignalRegister = 0;
inline std::int32_t TreeGroupCount = 0;
inline QString GroupCode;
inline QString PrevGroupCode;

// ---- Predicates and accessors ------------------------------------------------------
// Inline: every value access of a transfer looks its item up several times.
inline bool DriveModel_IsValidIn(const TDriveItemList &list, int n, int count)
{
    return n >= 1 && n <= count && n < static_cast<int>(list.size()) && list[n] != nullptr;
}
inline bool Prm_IsValidIndex(const TDriveItemList &list, int n)
{
    return DriveModel_IsValidIn(list, n, ParameterCount);
}
inline bool Osc_IsValidIndex(const TDriveItemList &list, int n)
{
    return DriveModel_IsValidIn(list, n, SignalCount);
}
// The record of item n of a list, or nullptr for an invalid number.
inline PRM_REC *Prm_Item(const TDriveItemList &list, int n)
{
    return Prm_IsValidIndex(list, n) ? list[n].get() : nullptr;
}
inline PRM_REC *Osc_Item(const TDriveItemList &list, int n)
{
    return Osc_IsValidIndex(list, n) ? list[n].get() : nullptr;
}

bool VarDrive_IsSignalDependency(int role);
bool VarDrive_IsParameterDependency(int role);
bool VarDrive_IsScalingDependency(int role);
bool VarDrive_SignalDependencyAssigned(int role);
bool VarDrive_ParameterDependencyAssigned(int role);

int Prm_ResolveColumn(int column);
bool VarDrive_IsValidColumn(int column);

// which: 1 minimum, 2 maximum, 3 divisor.
Currency PrmRangeStep_Get(const TPrmRangeStep &rangeStep, int which);
void PrmRangeStep_Set(TPrmRangeStep &rangeStep, int which, Currency value);
QString PrmRangeStep_GetUnitText(const TPrmRangeStep &rangeStep);
void PrmRangeStep_SetUnitText(TPrmRangeStep &rangeStep, const QString &text);

void VarDrive_SelectScaleSet(int n);
Currency VarDrive_GetScaleValue(int role);
void VarDrive_SetScaleValue(int role, Currency value);

bool VarDrive_ModelCodeInRange(const TInvNum &range, std::int32_t code);

// Sets every program-wide variable to its start value.
void VarDrive_InitDriveVariables();
// Copies the locale's separators into the program's number format; equal
// separators become "." and ",".
void VarDrive_InitFormatSettings();
// Takes the given separators as the program's number format; equal ones become "." and ",".
void VarDrive_SetNumberSeparators(QChar decimal, QChar thousand);
