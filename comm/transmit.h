// Drive values by role: the single road by which the program reads and writes
// individual drive values. Callers name a role, an item, a signal group or a
// register list; these routines turn that into one read (function 03) or one
// write (function 10 hex) through the register routines of the communication
// set-up window, convert between register words and drive values and leave
// the received values in the drive model (signal items, or the drive column
// of parameters).
//
// Every routine runs on the GUI thread inside the caller's handler and returns
// when its request has ended. All return true on success and false on any
// failure; out values are 0 before the first request. Nothing here shows a
// message: the request options decide whether a failure reaches the error
// dialog.
#pragma once

#include "comm/kelmodbus.h"
#include "model/drivemodel.h"

#include <cstdint>
#include <span>
#include <vector>

// A value chain holds at most this many registers; longer chains fail without a request.
constexpr int TRANSMIT_MAX_CHAIN = 13;

// ---- Single values by role ---------------------------------------------------------
// Roles 1..74 are signals, 75..146 parameters; every other role fails without a request.
bool Transmit_ReadDependencyValue(std::uint8_t address, const TDriveItemList &signalList,
                                  const TDriveItemList &parameterList, const volatile bool *cancel,
                                  TKelModbus_Options options, Currency &value, int role);
bool Transmit_ReadSignalValue(std::uint8_t address, const TDriveItemList &signalList, const volatile bool *cancel,
                              TKelModbus_Options options, Currency &value, int role);
bool Transmit_ReadSignalItem(std::uint8_t address, const TDriveItemList &signalList, int item,
                             const volatile bool *cancel, TKelModbus_Options options, Currency &value);
// Reads into the drive column (7) of the parameter that plays the role.
bool Transmit_ReadParameterValue(std::uint8_t address, const TDriveItemList &parameterList,
                                 const volatile bool *cancel, TKelModbus_Options options, Currency &value, int role);

// The value is stored first (signal item, or the parameter's drive column) and
// the register words are taken from there; a failed write leaves it stored.
bool Transmit_WriteDependencyValue(std::uint8_t address, const TDriveItemList &signalList,
                                   const TDriveItemList &parameterList, const volatile bool *cancel,
                                   TKelModbus_Options options, Currency value, int role);
bool Transmit_WriteSignalValue(std::uint8_t address, const TDriveItemList &signalList, const volatile bool *cancel,
                               TKelModbus_Options options, Currency value, int role);
bool Transmit_WriteParameterValue(std::uint8_t address, const TDriveItemList &parameterList,
                                  const volatile bool *cancel, TKelModbus_Options options, Currency value, int role);

// Read-modify-write of bits of a role's 16-bit value: set (or clear) the
// mask's bits, the others as read. A failed read writes nothing; writeTried,
// when given, tells whether the write was made (whatever its result).
bool Transmit_WriteSignalBits(std::uint8_t address, const TDriveItemList &signalList,
                              const TDriveItemList &parameterList, const volatile bool *cancel,
                              TKelModbus_Options options, bool setBits, std::uint16_t mask, int role,
                              bool *writeTried = nullptr);

// ---- PID -------------------------------------------------------------------------------
// PID feedback, input and output; the out values are set only when all three reads succeed.
bool Transmit_ReadPidSignals(std::uint8_t address, Currency &feedback, Currency &input, Currency &output,
                             const volatile bool *cancel);
// Writes gain, integral time and derivative time whose pending flag is set;
// a flag is cleared when its write succeeded.
bool Transmit_WritePidGains(std::uint8_t address, bool &gainPending, Currency gain, bool &integralPending,
                            Currency integralTime, bool &derivativePending, Currency derivativeTime);

// ---- Base values of the scale sets ---------------------------------------------------------
// The model's default base values into scale set 1..6.
void Transmit_InitBaseValues(int set);
// The defaults into the set that the scale-table selector names.
void Transmit_InitOfflineBaseValues();
// Defaults, then maximum frequency, motor rated current and voltage of the
// drive into the set; with the copy flag the set is also copied into every
// later set. True when all three reads succeeded.
bool Transmit_ReadBaseValues(std::uint8_t address, int set, bool copyToLaterSets, const volatile bool *cancel);
// Base values of set 1 (selected), then every value that the advanced signal
// definitions refer to, each role once.
bool Transmit_CheckNode(std::uint8_t address, const TDriveItemList &signalList, const TDriveItemList &parameterList,
                        const volatile bool *cancel);

// ---- Register lists and signal groups --------------------------------------------------------
// One entry of a register list: where the word of a register goes in the caller's array.
struct TKelArrayToRegister
{
    std::uint16_t ArrayIndex = 0;
    std::uint16_t RegisterIndex = 0;
};
using TKelArrayToRegisterList = std::vector<TKelArrayToRegister>;

// Appends (array index, register) at list[count] when count <= highest list
// index and the array index <= highest array index. Always returns false.
bool Transmit_AddArrayToRegister(TKelArrayToRegisterList &list, int highestListIndex, int &count,
                                 int highestArrayIndex, int arrayIndex, std::uint16_t registerIndex);
// One read from the lowest to the highest listed register, each word put into
// words[ArrayIndex] of its entry.
bool Transmit_ReadRegisterList(std::uint8_t address, const TKelArrayToRegisterList &list, int highestListIndex,
                               const volatile bool *cancel, int highestArrayIndex, std::vector<std::uint16_t> &words);
// The registers of the signal items First..Last in one request.
bool Transmit_ReadSignalRange(std::uint8_t address, const TSignalGroup &group, const volatile bool *cancel);
// Signal group g (1..8) for each bit g of the mask.
bool Transmit_ReadSignalGroups(std::uint8_t address, std::uint16_t groupMask, const volatile bool *cancel);

// ---- Range transfers -------------------------------------------------------------------------
// Writes words 0..highest word index from the first register, with the
// transfer's abort flag and errors allowed to be ignored.
bool Transmit_WriteRegisterBlock(std::uint8_t address, std::uint16_t firstRegister, int highestWordIndex,
                                 std::span<const std::uint16_t> words);
// Where the values of the drive column come from.
enum class TValuesFrom { Drive, File };
// Copies the drive column into the working column of every applicable
// parameter whose drive value was read. Values read from the drive that the
// read told were skipped (see Transmit_ReceivedValueProblem) keep their
// working values; a file's values have passed the file's own checks.
void Transmit_CopyValuesToControlMode(TValuesFrom from = TValuesFrom::Drive);
