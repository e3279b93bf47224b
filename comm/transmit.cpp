/*
 * Moves single drive values, signal groups and register blocks between the program and the
 * registers of a drive. A role leads to an item number, the item to a chain of registers, and the
 * chain to one request. A read by role puts the received words into the list and then takes the
 * value from there; a write stores the value first and sends the words the list then holds. The
 * scale-set routines put defaults in place before they ask the drive for its base values.
 */
#include "comm/transmit.h"

#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/defaults.h"
#include "model/modelinfo.h"
#include "model/modellookup.h"
#include "model/oscaccess.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"

#include <algorithm>
#include <bitset>

namespace {

// The register routines of the set-up window; without it nothing reaches a drive.
bool readRegisters(std::uint8_t address, std::uint16_t first, std::span<std::uint16_t> words,
                   TKelModbus_Options options, const volatile bool *cancel)
{
    return SerialSetup && SerialSetup->ReadHoldingRegisters(address, first, words, options, cancel);
}

bool writeRegisters(std::uint8_t address, std::uint16_t first, std::span<const std::uint16_t> words,
                    TKelModbus_Options options, const volatile bool *cancel)
{
    return SerialSetup && SerialSetup->WriteMultipleRegisters(address, first, words, options, cancel);
}

enum class TChainKind { Signal, Parameter };

PRM_REC *chainItem(const TDriveItemList &list, int n, TChainKind kind)
{
    return kind == TChainKind::Signal ? Osc_Item(list, n) : Prm_Item(list, n);
}

// Registers of the value chain that starts at item n: 0 when n is no item or
// the chain is longer than one request may carry.
int chainRegisters(const TDriveItemList &list, int n, TChainKind kind)
{
    if (!chainItem(list, n, kind))
        return 0;
    // The starting item counts as the first register. Example: item 5 followed by continuations 6
    // and 7 and a plain item 8 gives 1, then 2, then 3, and item 8 ends the loop with 3.
    int length = 1;
    for (const PRM_REC *next = chainItem(list, n + 1, kind); next && next->IsContinuation;
         next = chainItem(list, n + length, kind)) {
        // Thirteen registers still pass; the fourteenth makes length 14 and the result 0, so an
        // overlong chain is refused as a whole instead of being cut in the middle of its value.
        if (++length > TRANSMIT_MAX_CHAIN)
            return 0;
    }
    return length;
}

// Item that plays a role in its list, or 0.
int roleItem(const TDriveItemList &list, int role)
{
    // The assigned test comes before the table lookup because the role is used there as an
    // unchecked index.
    if (VarDrive_SignalDependencyAssigned(role)) {
        const int n = DependencyIndexToItem[static_cast<std::size_t>(role)];
        return Osc_IsValidIndex(list, n) ? n : 0;
    }
    if (VarDrive_ParameterDependencyAssigned(role)) {
        const int n = DependencyIndexToItem[static_cast<std::size_t>(role)];
        return Prm_IsValidIndex(list, n) ? n : 0;
    }
    return 0;
}

// The register word of item k of a chain as the model holds it now.
std::uint16_t currentWord(const TDriveItemList &list, int k, TChainKind kind)
{
    return kind == TChainKind::Signal ? Osc_GetRegisterValue(list, k) : Prm_GetRegisterValue(list, k, COL_DRIVE);
}

// The register words of the chain of item n (length registers) as the model holds them now.
std::vector<std::uint16_t> currentWords(const TDriveItemList &list, int n, int length, TChainKind kind)
{
    std::vector<std::uint16_t> words(static_cast<std::size_t>(length), 0);
    for (int k = 0; k < length; ++k)
        words[static_cast<std::size_t>(k)] = currentWord(list, n + k, kind);
    return words;
}

// Reads the chain of item n and stores its words; nothing is stored unless the whole read succeeded.
bool readChain(std::uint8_t address, const TDriveItemList &list, int n, TChainKind kind,
               const volatile bool *cancel, TKelModbus_Options options)
{
    const int length = chainRegisters(list, n, kind);
    if (length == 0)
        return false;
    // With errors allowed to be ignored, a register that still cannot be read
    // after the register-by-register retry keeps its word: the item keeps its
    // value instead of taking 0.
    std::vector<std::uint16_t> words = currentWords(list, n, length, kind);
    // Only the first item's address is used: the chain has to lie in consecutive registers, item n
    // + k at PRMADDR + k.
    if (!readRegisters(address, chainItem(list, n, kind)->PRMADDR, words, options, cancel))
        return false;
    for (int k = 0; k < length; ++k) {
        if (kind == TChainKind::Signal)
            Osc_SetFromRegister(list, n + k, words[static_cast<std::size_t>(k)]);
        else
            Prm_SetFromRegister(list, n + k, COL_DRIVE, words[static_cast<std::size_t>(k)]);
    }
    return true;
}

// Writes the words of the chain of item n (its value is already stored).
bool writeChain(std::uint8_t address, const TDriveItemList &list, int n, TChainKind kind,
                const volatile bool *cancel, TKelModbus_Options options)
{
    const int length = chainRegisters(list, n, kind);
    if (length == 0)
        return false;
    // The words come from the list, so a caller has to store the new value before this call;
    // otherwise the old value is sent again.
    std::vector<std::uint16_t> words = currentWords(list, n, length, kind);
    return writeRegisters(address, chainItem(list, n, kind)->PRMADDR, words, options, cancel);
}

bool validScaleSet(int set)
{
    return set >= 1 && set <= 6;
}

// Neither index is checked, so the set must be known to lie in 1 to 6 before this is called.
Currency &scaleEntry(int role, int set)
{
    return ScaleTable.Values[static_cast<std::size_t>(role)][static_cast<std::size_t>(set)];
}

// Scales a plain number to Currency units. Adding 0.5 before the cast, which cuts off the
// fraction, rounds to the nearest unit; this holds for values that are not negative, such as the
// 50.0 to 528.0 used below.
constexpr Currency driveValue(double v)
{
    return static_cast<Currency>(v * CURRENCY_ONE + 0.5);
}

} // namespace

// ---- Single values by role ---------------------------------------------------------------

bool Transmit_ReadDependencyValue(std::uint8_t address, const TDriveItemList &signalList,
                                  const TDriveItemList &parameterList, const volatile bool *cancel,
                                  TKelModbus_Options options, Currency &value, int role)
{
    value = 0;
    if (VarDrive_IsSignalDependency(role))
        return Transmit_ReadSignalValue(address, signalList, cancel, options, value, role);
    if (VarDrive_IsParameterDependency(role))
        return Transmit_ReadParameterValue(address, parameterList, cancel, options, value, role);
    return false;
}

bool Transmit_ReadSignalValue(std::uint8_t address, const TDriveItemList &signalList, const volatile bool *cancel,
                              TKelModbus_Options options, Currency &value, int role)
{
    value = 0;
    if (!VarDrive_IsSignalDependency(role))
        return false;
    const int n = roleItem(signalList, role);
    if (n == 0)
        return false;
    return Transmit_ReadSignalItem(address, signalList, n, cancel, options, value);
}

// The chain is counted from the item upward, so a value of several registers needs its first item
// here.
bool Transmit_ReadSignalItem(std::uint8_t address, const TDriveItemList &signalList, int item,
                             const volatile bool *cancel, TKelModbus_Options options, Currency &value)
{
    value = 0;
    if (!Osc_IsValidIndex(signalList, item))
        return false;
    if (!readChain(address, signalList, item, TChainKind::Signal, cancel, options))
        return false;
    // Taken from the list only now, when all words of the chain are stored; a value spanning
    // several registers would otherwise mix new and old words.
    value = Osc_GetValue(signalList, item, false);
    return true;
}

bool Transmit_ReadParameterValue(std::uint8_t address, const TDriveItemList &parameterList,
                                 const volatile bool *cancel, TKelModbus_Options options, Currency &value, int role)
{
    value = 0;
    if (!VarDrive_IsParameterDependency(role))
        return false;
    const int n = roleItem(parameterList, role);
    if (n == 0)
        return false;
    if (!readChain(address, parameterList, n, TChainKind::Parameter, cancel, options))
        return false;
    value = Prm_GetValue(parameterList, n, COL_DRIVE, false);
    return true;
}

bool Transmit_WriteDependencyValue(std::uint8_t address, const TDriveItemList &signalList,
                                   const TDriveItemList &parameterList, const volatile bool *cancel,
                                   TKelModbus_Options options, Currency value, int role)
{
    if (VarDrive_IsSignalDependency(role))
        return Transmit_WriteSignalValue(address, signalList, cancel, options, value, role);
    if (VarDrive_IsParameterDependency(role))
        return Transmit_WriteParameterValue(address, parameterList, cancel, options, value, role);
    return false;
}

bool Transmit_WriteSignalValue(std::uint8_t address, const TDriveItemList &signalList, const volatile bool *cancel,
                               TKelModbus_Options options, Currency value, int role)
{
    if (!VarDrive_IsSignalDependency(role))
        return false;
    const int n = roleItem(signalList, role);
    if (n == 0)
        return false;
    Osc_SetValue(signalList, n, value);
    return writeChain(address, signalList, n, TChainKind::Signal, cancel, options);
}

bool Transmit_WriteParameterValue(std::uint8_t address, const TDriveItemList &parameterList,
                                  const volatile bool *cancel, TKelModbus_Options options, Currency value, int role)
{
    if (!VarDrive_IsParameterDependency(role))
        return false;
    const int n = roleItem(parameterList, role);
    if (n == 0)
        return false;
    // Stores into the drive column because writeChain takes parameter words from there.
    Prm_SetValue(parameterList, n, COL_DRIVE, false, value);
    return writeChain(address, parameterList, n, TChainKind::Parameter, cancel, options);
}

bool Transmit_WriteSignalBits(std::uint8_t address, const TDriveItemList &signalList,
                              const TDriveItemList &parameterList, const volatile bool *cancel,
                              TKelModbus_Options options, bool setBits, std::uint16_t mask, int role,
                              bool *writeTried)
{
    // Cleared before the read, so that a caller sees false when the read is what failed.
    if (writeTried)
        *writeTried = false;
    Currency current = 0;
    if (!Transmit_ReadDependencyValue(address, signalList, parameterList, cancel, options, current, role))
        return false;
    // Division removes the Currency scale and drops any fraction, leaving the integer whose bits
    // are changed. Example: a value of 5 with mask 2 becomes 7 when setting; with mask 4 it
    // becomes 1 when clearing.
    auto word = static_cast<std::uint16_t>(current / CURRENCY_ONE);
    word = setBits ? static_cast<std::uint16_t>(word | mask) : static_cast<std::uint16_t>(word & ~mask);
    if (writeTried)
        *writeTried = true;
    return Transmit_WriteDependencyValue(address, signalList, parameterList, cancel, options,
                                         static_cast<Currency>(word) * CURRENCY_ONE, role);
}

// ---- PID -------------------------------------------------------------------------------------

bool Transmit_ReadPidSignals(std::uint8_t address, Currency &feedback, Currency &input, Currency &output,
                             const volatile bool *cancel)
{
    feedback = 0;
    input = 0;
    output = 0;
    const TKelModbus_Options options{kmoAutoIgnoreError};
    // Collected here first, so a failure on the second or third read leaves all three out values
    // at 0. The lists are less strict: items already read keep their new words.
    Currency values[3] = {0, 0, 0};
    const int roles[3] = {PidFb_Addr, PidIn_Addr, PidOut_Addr};
    for (int k = 0; k < 3; ++k)
        if (!Transmit_ReadDependencyValue(address, SignalList, ParameterList, cancel, options, values[k], roles[k]))
            return false;
    feedback = values[0];
    input = values[1];
    output = values[2];
    return true;
}

// The three writes are independent: one that fails does not stop the next. Example: gain fails and
// integral time succeeds; gainPending stays true, integralPending becomes false and the result is
// false, so a second call sends only what is left. With nothing pending the result is true without
// a request.
bool Transmit_WritePidGains(std::uint8_t address, bool &gainPending, Currency gain, bool &integralPending,
                            Currency integralTime, bool &derivativePending, Currency derivativeTime)
{
    struct Pending
    {
        // A reference to the caller's own flag, so clearing it in the loop reaches the caller.
        bool &flag;
        Currency value;
        int role;
    };
    Pending settings[] = {{gainPending, gain, deiPidGain},
                          {integralPending, integralTime, deiPidIntegralTime},
                          {derivativePending, derivativeTime, deiPidDerivativeTime}};
    bool allWritten = true;
    for (Pending &p : settings) {
        if (!p.flag)
            continue;
        if (Transmit_WriteDependencyValue(address, SignalList, ParameterList, nullptr, {kmoAutoIgnoreError},
                                          p.value, p.role))
            p.flag = false;
        else
            allWritten = false;
    }
    return allWritten;
}

// ---- Base values of the scale sets -------------------------------------------------------------

void Transmit_InitBaseValues(int set)
{
    if (!validScaleSet(set))
        return;
    scaleEntry(Max_AIn1, set) = 0;
    scaleEntry(Max_AIn2, set) = 0;
    scaleEntry(Max_Ct, set) = 0;
    scaleEntry(Max_Temp, set) = 0;
    scaleEntry(Scaling_Hz, set) = driveValue(100.0);
    // Max_Powr keeps its value.
    scaleEntry(Max_Curr, set) = Default_GetRatedCurrent(Default_GetModelIndex(DriveModelCode, 1));
    // A class other than 1 and 2 gets voltage 0 rather than the value left from a former model.
    switch (VarDrive_GetModelVoltageClass(DriveModelCode)) {
    case 1:
        scaleEntry(Max_Volt, set) = driveValue(264.0);
        break;
    case 2:
        scaleEntry(Max_Volt, set) = driveValue(528.0);
        break;
    default:
        scaleEntry(Max_Volt, set) = 0;
        break;
    }
    scaleEntry(Max_Freq, set) =
        VarDrive_GetModelVoltageClass(DriveModelCode) == 0 ? 0 : (Prg_L24 ? driveValue(50.0) : driveValue(60.0));
}

void Transmit_InitOfflineBaseValues()
{
    // Clamped because Transmit_InitBaseValues ignores a set outside 1 to 6: selector 0 fills set 1
    // and selector 9 fills set 6.
    const int selector = ScaleTable.Selector;
    Transmit_InitBaseValues(selector < 1 ? 1 : selector > 6 ? 6 : selector);
}

bool Transmit_ReadBaseValues(std::uint8_t address, int set, bool copyToLaterSets, const volatile bool *cancel)
{
    // Comes before the requests, so a failed read leaves the model's default frequency, current
    // and voltage in the set and not those of an earlier drive.
    Transmit_InitBaseValues(set);
    const TKelModbus_Options options{kmoAutoIgnoreError};
    Currency frequency = 0;
    Currency current = 0;
    Currency voltage = 0;
    const bool read =
        Transmit_ReadDependencyValue(address, SignalList, ParameterList, cancel, options, frequency, deiMaximumFrequency)
        && Transmit_ReadDependencyValue(address, SignalList, ParameterList, cancel, options, current, deiMotorFla)
        && Transmit_ReadDependencyValue(address, SignalList, ParameterList, cancel, options, voltage,
                                        deiMotorRatedVoltage);
    if (!validScaleSet(set))
        return read;
    // All three values or none are taken over, so drive values and defaults are not mixed among
    // them.
    if (read) {
        scaleEntry(Max_Freq, set) = frequency;
        scaleEntry(Max_Curr, set) = current;
        scaleEntry(Max_Volt, set) = voltage;
    }
    // Done after a failed read as well; the later sets then receive the defaults. With set 1 the
    // sets 2 to 6 are filled, with set 6 none. The copy covers the whole span of scaling roles,
    // not only the three read.
    if (copyToLaterSets)
        for (int later = set + 1; later <= 6; ++later)
            for (int role = DEI_FIRST_SCALING; role <= DEI_LAST_SCALING; ++role)
                scaleEntry(role, later) = scaleEntry(role, set);
    return read;
}

bool Transmit_CheckNode(std::uint8_t address, const TDriveItemList &signalList, const TDriveItemList &parameterList,
                        const volatile bool *cancel)
{
    if (!Transmit_ReadBaseValues(address, 1, true, cancel))
        return false;
    // Follows the base read, so the selected set already holds this drive's values when the loop
    // below runs.
    VarDrive_SelectScaleSet(1);

    // A bit per role already read, so a role that several signals refer to costs one request.
    // Roles from 160 up do not fit and are skipped.
    std::bitset<160> rolesRead;
    for (int n = 1; n <= SignalCount; ++n) {
        const PRM_REC *rec = Osc_Item(signalList, n);
        if (!rec)
            continue;
        const TAdvancedOscIndex references[6] = {
            rec->AdvancedOscOperations.Value1.Index, rec->AdvancedOscOperations.Value2.Index,
            rec->AdvancedOscRange.Maximum.Index,     rec->AdvancedOscRange.Minimum.Index,
            rec->AdvancedOscUnits.Index,             rec->AdvancedOscPrecision.Index,
        };
        bool failed = false;
        for (const TAdvancedOscIndex &ref : references) {
            const int role = ref.Index;
            // The range tests have to come before rolesRead.test, which throws for a position
            // outside the set. Scaling roles name entries of the scale table and are not read
            // here. After a failure the remaining references are passed over without a request.
            if (failed || ref.IndexType != aitValue || role == deiNone || VarDrive_IsScalingDependency(role)
                || role < 0 || role >= static_cast<int>(rolesRead.size()) || rolesRead.test(static_cast<std::size_t>(role)))
                continue;
            rolesRead.set(static_cast<std::size_t>(role));
            // The value itself is not needed; the read is made for the words it stores in the
            // list. A role that has no item also counts as a failure.
            Currency ignored = 0;
            if (!Transmit_ReadDependencyValue(address, signalList, parameterList, cancel, {kmoAutoIgnoreError}, ignored,
                                              role))
                failed = true;
        }
        if (failed)
            return false;
    }
    return true;
}

// ---- Register lists and signal groups ----------------------------------------------------------

bool Transmit_AddArrayToRegister(TKelArrayToRegisterList &list, int highestListIndex, int &count,
                                 int highestArrayIndex, int arrayIndex, std::uint16_t registerIndex)
{
    // An entry that does not fit is dropped and count stays as it was, so count growing by one is
    // the sign that it went in. The vector has to be sized beforehand, as entries are assigned to
    // existing places.
    if (count >= 0 && count <= highestListIndex && count < static_cast<int>(list.size()) && arrayIndex >= 0
        && arrayIndex <= highestArrayIndex) {
        list[static_cast<std::size_t>(count)] = {static_cast<std::uint16_t>(arrayIndex), registerIndex};
        ++count;
    }
    return false;
}

bool Transmit_ReadRegisterList(std::uint8_t address, const TKelArrayToRegisterList &list, int highestListIndex,
                               const volatile bool *cancel, int highestArrayIndex, std::vector<std::uint16_t> &words)
{
    const int entries = std::min(highestListIndex + 1, static_cast<int>(list.size()));
    const int arraySize = std::min(highestArrayIndex + 1, static_cast<int>(words.size()));
    if (entries <= 0 || arraySize <= 0)
        return false;
    // Every entry before this point must be filled: one left at its default register 0 would pull
    // the start of the read down to 0.
    const auto used = list.begin() + entries;
    const auto [lowest, highest] = std::minmax_element(
        list.begin(), used, [](const TKelArrayToRegister &a, const TKelArrayToRegister &b) {
            return a.RegisterIndex < b.RegisterIndex;
        });
    const int first = lowest->RegisterIndex;
    // Registers may be listed in any order and with gaps. Example: 103, 100 and 101 give first 100
    // and span 4; register 102 is read along and its word is not used.
    const int span = highest->RegisterIndex - first + 1;
    std::vector<std::uint16_t> block(static_cast<std::size_t>(span), 0);
    if (!readRegisters(address, static_cast<std::uint16_t>(first), block, {kmoAutoIgnoreError}, cancel))
        return false;
    for (auto entry = list.begin(); entry != used; ++entry) {
        const int offset = entry->RegisterIndex - first;
        // Words copied before a failing entry stay in the caller's array.
        if (offset < 0 || offset >= span || entry->ArrayIndex >= arraySize)
            return false;
        words[entry->ArrayIndex] = block[static_cast<std::size_t>(offset)];
    }
    return true;
}

bool Transmit_ReadSignalRange(std::uint8_t address, const TSignalGroup &group, const volatile bool *cancel)
{
    // Both ends count: First 10 and Last 14 give 5. A group with Last below First fails without a
    // request.
    const int count = group.Last - group.First + 1;
    if (count < 1)
        return false;
    TKelArrayToRegisterList list(static_cast<std::size_t>(count));
    int used = 0;
    for (int n = group.First; n <= group.Last; ++n) {
        const PRM_REC *rec = Osc_Item(SignalList, n);
        if (!rec || rec->EDIT_TYPE == 0) // the "NOT USED" placeholder has no register
            return false;
        // The array index is the distance from First, so the words come back in item order even if
        // the registers are not in that order.
        Transmit_AddArrayToRegister(list, count - 1, used, count - 1, n - group.First, rec->PRMADDR);
    }
    std::vector<std::uint16_t> words(static_cast<std::size_t>(count), 0);
    if (!Transmit_ReadRegisterList(address, list, count - 1, cancel, count - 1, words))
        return false;
    // Runs only after the whole read succeeded, so a failure leaves the group's items unchanged.
    // Each item takes its own word, which covers continuations without counting chains.
    for (int k = 0; k < count; ++k)
        Osc_SetFromRegister(SignalList, group.First + k, words[static_cast<std::size_t>(k)]);
    return true;
}

bool Transmit_ReadSignalGroups(std::uint8_t address, std::uint16_t groupMask, const volatile bool *cancel)
{
    // Bit 0 and the bits above 8 are ignored. Example: mask 6 has bits 1 and 2 set and reads
    // groups 1 and 2. Groups read before a failure keep their new words, and a mask without a
    // usable bit gives true without a request.
    for (int g = 1; g <= 8; ++g) {
        if ((groupMask & (1u << g)) == 0)
            continue;
        if (!Transmit_ReadSignalRange(address, SignalGroupTable[static_cast<std::size_t>(g)], cancel))
            return false;
    }
    return true;
}

// ---- Range transfers -----------------------------------------------------------------------------

bool Transmit_WriteRegisterBlock(std::uint8_t address, std::uint16_t firstRegister, int highestWordIndex,
                                 std::span<const std::uint16_t> words)
{
    // A negative count is raised to 0 before the cast, because as size_t it would become huge.
    // Example: highest index 4 with 8 words sends 5, with 3 words sends 3; index -1 sends nothing
    // and fails.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(highestWordIndex + 1, 0)), words.size());
    if (count == 0 || !SerialSetup)
        return false;
    // With errors allowed to be ignored, a block of several registers that
    // fails is written again register by register; the result is that of the
    // whole, so a block whose single writes were cancelled is not reported as
    // written. The registers the drive did not take are listed by the set-up
    // window (LastBlockNotTaken).
    return SerialSetup->WriteMultipleRegisters(address, firstRegister, words.first(count), {kmoAllowIgnoreError},
                                               &TransferCancel);
}

void Transmit_CopyValuesToControlMode(TValuesFrom from)
{
    for (int n = 1; n <= ParameterCount; ++n) {
        if (!Prm_IsApplicable(ParameterList, n, ControlMode, 2))
            continue;
        // A parameter the read could not get, or whose value the read told
        // was skipped, keeps the program's own value.
        if (ParameterList[static_cast<std::size_t>(n)]->DriveValueNotRead
            || (from == TValuesFrom::Drive && !Transmit_ReceivedValueProblem(ParameterList, n, COL_DRIVE).isEmpty()))
            continue;
        // Reached only by values that passed the tests above. For a file the problem test is
        // skipped, while DriveValueNotRead still holds a parameter back.
        Prm_CopyValueColumn(ParameterList, n, COL_DRIVE, true, ControlMode);
    }
    VarDrive_UpdatePumpUnitsAfterRead();
}
