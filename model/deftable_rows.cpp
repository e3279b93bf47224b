// The built-in parameter rows, one row per line in the order of definition,
// with their software-version variants and the per-model rating tables.
//
// Columns of a row: group letter, number, register, definition routine,
// software versions, flags, item list, divisor, maximum, minimum, default,
// unit, title, role, has variants. Rows marked "chosen" carry divisor, range,
// default or unit values picked for a drive of this class where the drive's
// documentation gives none; they are kept here so they can be reviewed together.
#include "model/deftable.h"

#include <cstdint>

namespace {

// Writes one entry of the per-model rating tables as a bare Currency, where V and R build a whole
// value column. An entry is chosen by position, model index 1 first, so every table needs all 19
// values in model order: inserting one in the middle shifts the ratings of all later models, and a
// list that is too short still compiles, with the remaining models reading 0.
constexpr Currency C(double value)
{
    // Shares its conversion with V, which keeps ratings and constant columns on the same scale of
    // 10000 per unit: 6.1 becomes 61000 and 0.5 becomes 5000. The conversion rounds to the nearest
    // step before the cast cuts off the fraction, so a decimal that binary floating point holds
    // slightly too low does not lose a step. Digits beyond the fourth decimal are lost. As it is
    // constexpr, the tables are computed at compile time and do not depend on the start-up order
    // of other objects.
    return DefCurrency(value);
}

// Main set: standard software (index 0) and versions 1020 to 1190 (indexes 2 to 17).
// The values are those of index 0; VARIANTS holds the rows of the other indexes.
constexpr TDefRow MAIN_ROWS[] = {
    {'A', 0, 0x0000, dkList, dvAll, 0x00, pliBasicCtrlMode, 1, V(1), V(0), V(0), "", "Control Mode", deiControlMode, false},
    {'A', 1, 0x0001, dkList, dvAll, 0x00, pliMotorRotateDirection, 1, V(1), V(0), V(0), "", "Motor's rotation Direction", deiNone, false},
    {'A', 2, 0x0002, dkList, dvAll, 0x00, pliRunCmdSelection, 1, V(2), V(0), V(0), "", "Main Run Command Selection", deiRunSource, true},
    {'A', 3, 0x0003, dkList, dvAll, 0x00, pliRunCmdSelection, 1, V(2), V(0), V(0), "", "Alternative Run Command Selection", deiNone, false},
    {'A', 4, 0x0004, dkList, dvAll, 0x00, pliOpModExtTerm, 1, V(2), V(0), V(0), "", "Operation modes for external terminals", deiNone, true},
    {'A', 5, 0x0005, dkList, dvAll, 0x00, pliFreqSourceSelection, 1, V(6), V(0), V(0), "", "Main Frequency Command Source Selection", deiFrequencySource, true},
    {'A', 6, 0x0006, dkList, dvAll, 0x00, pliFreqSourceSelection, 1, V(6), V(0), V(4), "", "Alternative Frequency Source Selection", deiNone, true},
    {'A', 7, 0x0007, dkList, dvAll, 0x00, pliFreqCmdModes, 1, V(1), V(0), V(0), "", "Main and Alternative Freq. Command modes", deiNone, false},
    {'A', 8, 0x0008, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Communication Freq. Command", deiNone, false},  // chosen
    {'A', 9, 0x0009, dkList, dvAll, 0x00, pliMfitRunMode, 1, V(1), V(0), V(0), "", "Frequency command memory mode", deiNone, false},
    {'A', 10, 0x000A, dkList, dvAll, 0x00, pliInitFreqSelKpM, 1, V(2), V(0), V(0), "", "Initial Frequency Selection (Keypad Mode)", deiNone, false},
    {'A', 11, 0x000B, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(50), "Hz", "Initial Frequency Keypad mode", deiNone, false},  // chosen
    {'A', 12, 0x000C, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0.01), V(60), "Hz", "Upper Frequency Limit", deiFrequencyUpperLimit, false},
    {'A', 13, 0x000D, dkNumber, dvAll, 0x00, pliNone, 100, V(598.99), V(0), V(0), "Hz", "Lower Frequency Limit", deiFrequencyLowerLimit, false},
    {'A', 14, 0x000E, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration Time 1", deiAccelerationTime1, false},
    {'A', 15, 0x000F, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration Time 1", deiDecelerationTime1, false},
    {'A', 16, 0x0010, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration Time 2", deiNone, false},  // chosen
    {'A', 17, 0x0011, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration Time 2", deiNone, false},  // chosen
    {'A', 18, 0x0012, dkNumber, dvAll, 0x00, pliNone, 100, V(25), V(1), V(2), "Hz", "Jog Frequency", deiJogFrequency, true},
    {'A', 19, 0x0013, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Jog Acceleration Time", deiNone, false},  // chosen
    {'A', 20, 0x0014, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Jog Deceleration Time", deiNone, false},  // chosen
    {'B', 0, 0x0100, dkList, dvAll, 0x00, pliVFPAt, 1, V(7), V(1), V(4), "", "V/F Patterns", deiVfSelection, false},
    {'B', 1, 0x0101, dkNumber, dvAll, 0x00, pliNone, 10, R(rtMotorVoltageMaximum), R(rtMotorVoltageMinimum), R(rtMotorVoltageDefault), "Vac", "V/F Max voltage", deiMotorRatedVoltage, false},
    {'B', 2, 0x0102, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(1.4), V(60), "Hz", "Maximum Frequency", deiMaximumFrequency, false},
    {'B', 3, 0x0103, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(100), "%", "Maximum Frequency Voltage Ratio", deiMaximumVoltage, false},
    {'B', 4, 0x0104, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(1.3), V(3), "Hz", "Middle Frequency 2", deiMiddleFrequency2, false},
    {'B', 5, 0x0105, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(7.5), "%", "Middle Frequency Voltage Ratio 2", deiMiddleVoltage2, false},
    {'B', 6, 0x0106, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(1.3), V(3), "Hz", "Middle Frequency 1", deiMiddleFrequency1, false},
    {'B', 7, 0x0107, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(7.5), "%", "Middle Frequency Voltage Ratio 1", deiMiddleVoltage1, false},
    {'B', 8, 0x0108, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(1.3), V(1.5), "Hz", "Minimum output Frequency of Motor 1", deiMinimumFrequency, false},
    {'B', 9, 0x0109, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(4.5), "%", "Minimum Frequency Voltage Ratio", deiMinimumVoltage, false},
    {'B', 10, 0x010A, dkNumber, dvAll, 0x10, pliNone, 10, V(10), V(0), V(0), "", "Torque compensation gain", deiNone, false},  // chosen
    {'B', 11, 0x010B, dkNumber, dvAll, 0x10, pliNone, 10, V(10), V(0), V(0), "Hz", "V/F start Frequency", deiNone, false},  // chosen
    {'B', 12, 0x010C, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "No-load oscillation suppression gain", deiNone, false},  // chosen
    {'B', 13, 0x010D, dkNumber, dvAll, 0x00, pliNone, 1, V(8192), V(1), V(800), "", "Motor Hunting Prevention Coefficient", deiNone, false},  // chosen
    {'B', 14, 0x010E, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), R(rtHuntingGain), "", "Motor Hunting Prevention Gain", deiNone, true},
    {'B', 15, 0x010F, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(5), "%", "Motor Hunting Prevention Limit", deiNone, false},  // chosen
    {'B', 16, 0x0110, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(10), "", "Auto-Torque Compensation Filter Coefficient", deiNone, false},  // chosen
    {'B', 17, 0x0111, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "Auto-torque Compensation Gain", deiNone, false},  // chosen
    {'B', 18, 0x0112, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0), V(2), "Hz", "Auto-torque Compensation Frequency", deiNone, false},  // chosen
    {'C', 0, 0x0200, dkNumber, dvAll, 0x08, pliNone, 10, V(600), V(0.01), R(rtNoLoadCurrent), "A", "Motor No Load Current", deiNone, false},
    {'C', 1, 0x0201, dkNumber, dvAll, 0x08, pliNone, 10, R(rtRatedCurrent, 2), V(0.1), R(rtRatedCurrent), "A", "Motor Rated Current (OL1)", deiMotorFla, false},
    {'C', 2, 0x0202, dkNumber, dvAll, 0x10, pliNone, 10, V(100), V(0), V(0), "%", "Motor Rated Slip Compensation", deiNone, false},  // chosen
    {'C', 3, 0x0203, dkNumber, dvAll, 0x00, pliNone, 1, V(60000), V(0), R(rtRatedSpeed), "rpm", "Motor Rated Speed", deiNone, false},
    {'C', 4, 0x0204, dkNumber, dvAll, 0x08, pliNone, 10, R(rtRatedVoltageMaximum), R(rtRatedVoltageMinimum), R(rtRatedVoltageDefault), "V", "Motor Rated Voltage", deiNone, false},
    {'C', 5, 0x0205, dkNumber, dvAll, 0x08, pliNone, 10, V(22), V(0), R(rtRatedPower), "kW", "Motor Rated Power", deiNone, false},
    {'C', 6, 0x0206, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(60), "Hz", "Motor Rated Frequency", deiNone, false},  // chosen
    {'C', 8, 0x0208, dkNumber, dvAll, 0x08, pliNone, 1, V(600), V(0), R(rtStatorGain), "", "Stator Resistance Gain", deiNone, false},
    {'C', 9, 0x0209, dkNumber, dvAll, 0x08, pliNone, 1, V(600), V(0), R(rtRotorGain), "", "Rotor Resistance Gain", deiNone, false},
    {'C', 13, 0x020D, dkNumber, dvAll, 0x08, pliNone, 1, V(150), V(0), R(rtSlipGain), "", "SLV Slip Compensation Gain", deiNone, true},
    {'C', 14, 0x020E, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(100), "", "SLV Torque Compensation Gain", deiNone, true},  // chosen
    {'C', 15, 0x020F, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(50), "%", "Low Frequency Torque Gain", deiNone, false},  // chosen
    {'C', 16, 0x0210, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), R(rtNoLoadSlipGain), "", "SLV Without Load Slip Compensation Gain", deiNone, false},
    {'C', 17, 0x0211, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "", "SLV With Load Slip Compensation Gain", deiNone, false},  // chosen
    {'C', 18, 0x0212, dkNumber, dvAll, 0x04, pliNone, 1, V(65535), V(0), V(0), "", "Reserved", deiNone, true},
    {'C', 19, 0x0213, dkNumber, dvAll, 0x04, pliNone, 1, V(65535), V(0), V(0), "", "Reserved", deiNone, true},
    {'D', 0, 0x0300, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(20), V(0), V(0), "", "Multi-function terminal Function setting S1", deiS1TerminalSelection, false},
    {'D', 1, 0x0301, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(20), V(0), V(1), "", "Multi-function terminal Function setting S2", deiS2TerminalSelection, false},
    {'D', 2, 0x0302, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(20), V(0), V(2), "", "Multi-function terminal Function setting S3", deiS3TerminalSelection, false},
    {'D', 3, 0x0303, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(20), V(0), V(3), "", "Multi-function terminal Function setting S4", deiS4TerminalSelection, false},
    {'D', 4, 0x0304, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(20), V(0), V(17), "", "Multi-function terminal Function setting S5", deiS5TerminalSelection, false},
    {'D', 6, 0x0306, dkNumber, dvAll, 0x00, pliNone, 100, V(5), V(0), V(0), "Hz", "Up/Down frequency band", deiNone, false},  // chosen
    {'D', 7, 0x0307, dkList, dvAll, 0x00, pliUDFM, 1, V(2), V(0), V(0), "", "Up/Down Frequency modes", deiNone, false},
    {'D', 8, 0x0308, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(1), V(10), "", "S1~S5 scan confirmation", deiNone, false},  // chosen
    {'D', 9, 0x0309, dkList, dvAll, 0x00, pliSwiTypeSel, 1, V(15), V(0), V(0), "", "S1~S5 switch type select", deiNone, false},
    {'D', 11, 0x030B, dkList, dvAll, 0x00, pliOutRela, 1, V(15), V(0), V(0), "", "Output Relay (RY1)", deiNone, true},
    {'D', 13, 0x030D, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency Detection Level", deiNone, false},  // chosen
    {'D', 14, 0x030E, dkNumber, dvAll, 0x00, pliNone, 100, V(30), V(0), V(2), "Hz", "Frequency Detection Width", deiNone, false},  // chosen
    {'D', 15, 0x030F, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "%", "Output Current Detection Level", deiNone, false},  // chosen
    {'D', 16, 0x0310, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(0.1), "s", "Output Current Detection Period", deiNone, false},  // chosen
    {'D', 17, 0x0311, dkNumber, dvAll, 0x00, pliNone, 100, V(20), V(0), V(0), "Hz", "External Brake Release level", deiNone, false},  // chosen
    {'D', 18, 0x0312, dkNumber, dvAll, 0x00, pliNone, 100, V(20), V(0), V(0), "Hz", "External Brake Engage Level", deiNone, false},  // chosen
    {'D', 19, 0x0313, dkList, dvAll, 0x00, pliRelayOPFCTp, 1, V(1), V(0), V(0), "", "Relay Output Function Type", deiNone, false},
    {'D', 20, 0x0314, dkNumber, dvAll, 0x00, pliNone, 10, R(rtBrakeLevelMaximum), V(0), R(rtBrakeOnDefault), "VDC", "Braking Transistor On level", deiNone, false},
    {'D', 21, 0x0315, dkNumber, dvAll, 0x00, pliNone, 10, R(rtBrakeLevelMaximum), V(0), R(rtBrakeOffDefault), "VDC", "Braking Transistor Off Level", deiNone, true},
    {'E', 0, 0x0400, dkList, dvAll, 0x00, pliAIInputSignalType, 1, V(3), V(0), V(0), "", "AVI/ACI Input Signal Type", deiNone, false},
    {'E', 1, 0x0401, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(1), V(50), "ms", "AVI Signal Scan Rate", deiNone, false},  // chosen
    {'E', 2, 0x0402, dkNumber, dvAll, 0x10, pliNone, 1, V(1000), V(0), V(100), "%", "AVI Gain Value", deiNone, false},  // chosen
    {'E', 3, 0x0403, dkNumber, dvAll, 0x10, pliNone, 1, V(100), V(0), V(0), "%", "AVI Bias Value", deiNone, false},  // chosen
    {'E', 4, 0x0404, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AVI Bias Selection", deiNone, false},
    {'E', 5, 0x0405, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AVI Slope", deiNone, false},
    {'E', 6, 0x0406, dkNumber, dvAll, 0x10, pliNone, 1, V(200), V(1), V(50), "ms", "AVI Signal Verification Scan Rate", deiNone, false},  // chosen
    {'E', 7, 0x0407, dkNumber, dvAll, 0x10, pliNone, 1, V(1000), V(0), V(100), "%", "ACI Gain Value", deiNone, false},  // chosen
    {'E', 8, 0x0408, dkNumber, dvAll, 0x10, pliNone, 1, V(100), V(0), V(0), "%", "ACI Bias Value", deiNone, false},  // chosen
    {'E', 9, 0x0409, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "ACI Bias Selection", deiNone, false},
    {'E', 10, 0x040A, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "ACI Slope", deiNone, false},
    {'E', 11, 0x040B, dkList, dvAll, 0x00, pliAOM, 1, V(4), V(0), V(0), "", "Analog Output mode(AO)", deiNone, false},
    {'E', 12, 0x040C, dkNumber, dvAll, 0x10, pliNone, 1, V(1000), V(0), V(100), "%", "AO Gain Value", deiNone, false},  // chosen
    {'E', 13, 0x040D, dkNumber, dvAll, 0x10, pliNone, 1, V(100), V(0), V(0), "%", "AO Bias Value", deiNone, false},  // chosen
    {'E', 14, 0x040E, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AO Bias Selection", deiNone, false},
    {'E', 15, 0x040F, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AO Slope", deiNone, false},
    {'F', 0, 0x0500, dkList, dvAll, 0x00, pliAccelDecelSelectionMultiSpeed, 1, V(1), V(0), V(0), "", "Accel/Decel selection of multi-speed", deiNone, false},
    {'F', 1, 0x0501, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(5), "Hz", "Preset Speed 0 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 2, 0x0502, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(5), "Hz", "Preset Speed 1 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 3, 0x0503, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(10), "Hz", "Preset Speed 2 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 4, 0x0504, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(20), "Hz", "Preset Speed 3 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 5, 0x0505, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(30), "Hz", "Preset Speed 4 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 6, 0x0506, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(40), "Hz", "Preset Speed 5 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 7, 0x0507, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(50), "Hz", "Preset Speed 6 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 8, 0x0508, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(60), "Hz", "Preset Speed 7 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 17, 0x0511, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 0", deiNone, false},  // chosen
    {'F', 18, 0x0512, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 0", deiNone, false},  // chosen
    {'F', 19, 0x0513, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 1", deiNone, false},  // chosen
    {'F', 20, 0x0514, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 1", deiNone, false},  // chosen
    {'F', 21, 0x0515, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 2", deiNone, false},  // chosen
    {'F', 22, 0x0516, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 2", deiNone, false},  // chosen
    {'F', 23, 0x0517, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 3", deiNone, false},  // chosen
    {'F', 24, 0x0518, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 3", deiNone, false},  // chosen
    {'F', 25, 0x0519, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 4", deiNone, false},  // chosen
    {'F', 26, 0x051A, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 4", deiNone, false},  // chosen
    {'F', 27, 0x051B, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 5", deiNone, false},  // chosen
    {'F', 28, 0x051C, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 5", deiNone, false},  // chosen
    {'F', 29, 0x051D, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 6", deiNone, false},  // chosen
    {'F', 30, 0x051E, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 6", deiNone, false},  // chosen
    {'F', 31, 0x051F, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 7", deiNone, false},  // chosen
    {'F', 32, 0x0520, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 7", deiNone, false},  // chosen
    {'G', 0, 0x0600, dkList, dvAll, 0x00, pliAutoOperationModeSelection, 1, V(6), V(0), V(0), "", "Automatic operation mode selection", deiNone, false},
    {'G', 1, 0x0601, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 1", deiFrequencyCommand1, false},
    {'G', 2, 0x0602, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 2", deiFrequencyCommand2, false},
    {'G', 3, 0x0603, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 3", deiFrequencyCommand3, false},
    {'G', 4, 0x0604, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 4", deiFrequencyCommand4, false},
    {'G', 5, 0x0605, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 5", deiFrequencyCommand5, false},
    {'G', 6, 0x0606, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 6", deiFrequencyCommand6, false},
    {'G', 7, 0x0607, dkNumber, dvAll, 0x10, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency setting of speed-stage 7", deiFrequencyCommand7, false},
    {'G', 16, 0x0610, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 0", deiNone, false},  // chosen
    {'G', 17, 0x0611, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 1", deiNone, false},  // chosen
    {'G', 18, 0x0612, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 2", deiNone, false},  // chosen
    {'G', 19, 0x0613, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 3", deiNone, false},  // chosen
    {'G', 20, 0x0614, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 4", deiNone, false},  // chosen
    {'G', 21, 0x0615, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 5", deiNone, false},  // chosen
    {'G', 22, 0x0616, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 6", deiNone, false},  // chosen
    {'G', 23, 0x0617, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 7", deiNone, false},  // chosen
    {'G', 32, 0x0620, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 0", deiNone, false},
    {'G', 33, 0x0621, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 1", deiNone, false},
    {'G', 34, 0x0622, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 2", deiNone, false},
    {'G', 35, 0x0623, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 3", deiNone, false},
    {'G', 36, 0x0624, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 4", deiNone, false},
    {'G', 37, 0x0625, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 5", deiNone, false},
    {'G', 38, 0x0626, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 6", deiNone, false},
    {'G', 39, 0x0627, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 7", deiNone, false},
    {'H', 0, 0x0700, dkList, dvAll, 0x00, pliMinPowerLoss, 1, V(1), V(0), V(0), "", "Momentary stop and restart selection", deiNone, false},
    {'H', 1, 0x0701, dkNumber, dvAll, 0x00, pliNone, 10, V(800), V(0), V(0), "sec.", "Restart time of automatic reset", deiNone, false},  // chosen
    {'H', 2, 0x0702, dkNumber, dvAll, 0x00, pliNone, 1, V(10), V(0), V(0), "", "Times of automatic reset", deiNone, false},  // chosen
    {'H', 3, 0x0703, dkList, dvAll, 0x00, pliRestModeSet, 1, V(1), V(0), V(0), "", "Reset Mode Setting", deiNone, false},
    {'H', 4, 0x0704, dkList, dvAll, 0x00, pliDirRunAft, 1, V(1), V(0), V(1), "", "Direct Running After Power Up", deiNone, false},
    {'H', 5, 0x0705, dkNumber, dvAll, 0x00, pliNone, 10, V(300), V(1), V(1), "sec.", "Delay-ON Timer", deiNone, false},  // chosen
    {'H', 6, 0x0706, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(1.5), "Hz", "DC Injection Braking Starting Frequency", deiNone, false},  // chosen
    {'H', 7, 0x0707, dkNumber, dvAll, 0x00, pliNone, 10, V(20), V(0), V(5), "%", "DC Injection Braking Current", deiNone, false},  // chosen
    {'H', 8, 0x0708, dkNumber, dvAll, 0x00, pliNone, 10, V(25.5), V(0), V(0.5), "sec.", "DC Injection Braking Time at Stop", deiNone, false},  // chosen
    {'H', 9, 0x0709, dkList, dvAll, 0x00, pliStopModeSelection, 1, V(1), V(0), V(0), "", "Stopping Method", deiNone, false},
    {'H', 10, 0x070A, dkNumber, dvAll, 0x04, pliNone, 1, V(65535), V(0), V(0), "", "Reserved", deiNone, true},
    {'H', 11, 0x070B, dkNumber, dvAll, 0x04, pliNone, 1, V(65535), V(0), V(0), "", "Reserved", deiNone, true},
    {'H', 12, 0x070C, dkList, dvAll, 0x04, pliPIDFeedbackLossDetection, 1, V(1), V(0), V(1), "", "Reserved", deiNone, true},
    {'I', 0, 0x0800, dkList, dvAll, 0x00, pliStallPreventionFunc, 1, V(15), V(0), V(0), "", "Trip prevention function", deiNone, false},
    {'I', 1, 0x0801, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(200), "%", "Trip prevention level in acceleration", deiNone, true},  // chosen
    {'I', 2, 0x0802, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(200), "%", "Trip prevention level in deceleration", deiNone, true},  // chosen
    {'I', 3, 0x0803, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(200), "%", "Trip prevention level in operation", deiNone, true},  // chosen
    {'I', 4, 0x0804, dkNumber, dvAll, 0x00, pliNone, 10, R(rtOvervoltageMaximum), R(rtOvervoltageMinimum), R(rtOvervoltageDefault), "VDC", "Over voltage Prevention Level in Run Mode", deiNone, false},
    {'I', 5, 0x0805, dkList, dvAll, 0x00, pliMotorOverloadProtectionOL1, 1, V(7), V(0), V(1), "", "Selection for motor overload protection", deiNone, false},
    {'I', 6, 0x0806, dkList, dvAll, 0x00, pliStartUpModeOverloadProtectionOpOL1, 1, V(1), V(0), V(0), "", "Start-up mode of overload protection operation", deiNone, false},
    {'I', 7, 0x0807, dkList, dvAll, 0x00, pliOvHtProt, 1, V(3), V(0), V(1), "", "Over heat Protection (cooling fan control)", deiNone, false},
    {'I', 8, 0x0808, dkList, dvAll, 0x00, pliAVRFunc, 1, V(5), V(0), V(4), "", "AVR Function (Auto Voltage Regulation)", deiNone, false},
    {'I', 9, 0x0809, dkList, dvAll, 0x00, pliInvalidValidSelection, 1, V(1), V(0), V(0), "", "Input phase lost protection", deiNone, false},
    {'I', 10, 0x080A, dkList, dvAll, 0x00, pliPTC, 1, V(3), V(0), V(0), "", "PTC Overheat Function", deiNone, false},
    {'I', 11, 0x080B, dkNumber, dvAll, 0x00, pliNone, 100, V(10), V(0), V(0.2), "sec.", "PTC Signal Smoothing Time", deiNone, false},  // chosen
    {'I', 12, 0x080C, dkNumber, dvAll, 0x00, pliNone, 1, V(300), V(1), V(60), "sec.", "PTC Detection Time Delay", deiNone, false},  // chosen
    {'I', 13, 0x080D, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(0.7), "V", "PTC Protection Level", deiNone, false},  // chosen
    {'I', 14, 0x080E, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(0.3), "V", "PTC Detection Level Reset", deiNone, false},  // chosen
    {'I', 15, 0x080F, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(0.5), "V", "PTC Warning Level", deiNone, false},  // chosen
    {'I', 16, 0x0810, dkNumber, dvAll, 0x00, pliNone, 10, V(50), V(10), V(50), "°C", "Fan Control Temperature Level", deiNone, false},  // chosen
    {'J', 0, 0x0900, dkNumber, dvAll, 0x04, pliNone, 1, V(254), V(1), V(1), "", "Assigned Communication Station Number", deiNone, false},  // chosen
    {'J', 1, 0x0901, dkList, dvAll, 0x00, pliRTUCd, 1, V(2), V(0), V(0), "", "Communication Mode", deiNone, false},
    {'J', 2, 0x0902, dkList, dvAll, 0x04, pliBaudRate, 1, V(3), V(0), V(2), "", "Baud Rate Setting", deiNone, true},
    {'J', 3, 0x0903, dkList, dvAll, 0x04, pliStopBit, 1, V(1), V(0), V(0), "", "Stop Bit Selection", deiNone, false},
    {'J', 4, 0x0904, dkList, dvAll, 0x04, pliParity, 1, V(2), V(0), V(0), "", "Parity Selection", deiNone, false},
    {'J', 5, 0x0905, dkList, dvAll, 0x04, pliPaDTF, 1, V(1), V(0), V(0), "", "Data Format Selection", deiNone, false},
    {'J', 6, 0x0906, dkNumber, dvAll, 0x00, pliNone, 10, V(25.5), V(0), V(0), "sec.", "Communication time-out detection time", deiNone, false},  // chosen
    {'J', 7, 0x0907, dkList, dvAll, 0x00, pliComTimeOut, 1, V(3), V(0), V(0), "", "Communication time-out operation selection", deiNone, false},
    {'J', 8, 0x0908, dkNumber, dvAll, 0x00, pliNone, 1, V(20), V(1), V(3), "", "Error 6 verification time.", deiNone, false},  // chosen
    {'J', 9, 0x0909, dkNumber, dvAll, 0x00, pliNone, 1, V(65), V(5), V(5), "ms", "Drive Transmit delay Time(ms)", deiNone, false},  // chosen
    {'J', 10, 0x090A, dkNumber, dvAll, 0x00, pliNone, 1, V(254), V(1), V(1), "", "BACNet Stations", deiNone, false},  // chosen
    {'K', 0, 0x0A00, dkList, dvAll, 0x00, pliPIDTargetValue, 1, V(4), V(0), V(1), "", "PID target value source setting", deiNone, false},
    {'K', 1, 0x0A01, dkList, dvAll, 0x00, pliPIDTargetValue, 1, V(3), V(0), V(2), "", "PID feedback value source setting", deiNone, false},
    {'K', 2, 0x0A02, dkNumber, dvAll, 0x00, pliNone, 10, V(100), V(0), V(0), "%", "PID Target Value", deiNone, false},  // chosen
    {'K', 3, 0x0A03, dkList, dvAll, 0x00, pliPIDControlMode, 1, V(8), V(0), V(0), "", "PID control mode", deiNone, false},
    {'K', 4, 0x0A04, dkNumber, dvAll, 0x10, pliNone, 100, V(10), V(0), V(1), "", "PID Feedback Gain", deiNone, false},  // chosen
    {'K', 5, 0x0A05, dkNumber, dvAll, 0x10, pliNone, 10, V(10), V(0), V(1), "", "Proportional Gain", deiNone, true},  // chosen
    {'K', 6, 0x0A06, dkNumber, dvAll, 0x10, pliNone, 10, V(100), V(0), V(10), "sec.", "Integration Time", deiNone, true},  // chosen
    {'K', 7, 0x0A07, dkNumber, dvAll, 0x10, pliNone, 100, V(10), V(0), V(0), "sec.", "Differentiation Time", deiNone, false},  // chosen
    {'K', 8, 0x0A08, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "PID Offset", deiNone, false},
    {'K', 9, 0x0A09, dkNumber, dvAll, 0x10, pliNone, 1, V(109), V(0), V(0), "%", "PID Offset Adjust", deiNone, false},  // chosen
    {'K', 10, 0x0A0A, dkNumber, dvAll, 0x10, pliNone, 10, V(2.5), V(0), V(0), "sec.", "PID Output Lag Filter Time", deiNone, false},  // chosen
    {'K', 11, 0x0A0B, dkList, dvAll, 0x00, pliPIDFeedbackLossDetection, 1, V(2), V(0), V(0), "", "PID Feedback Loss Detection", deiNone, false},
    {'K', 12, 0x0A0C, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "PID Feedback Loss Level", deiNone, false},  // chosen
    {'K', 13, 0x0A0D, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0), V(1), "sec.", "PID Feedback Loss Time", deiNone, false},  // chosen
    {'K', 14, 0x0A0E, dkNumber, dvAll, 0x10, pliNone, 1, V(109), V(0), V(100), "%", "PID integral limit", deiNone, false},  // chosen
    {'K', 15, 0x0A0F, dkNumber, dvAll, 0x00, pliNone, 1, V(9999), V(0), V(0), "sec.", "Integral Value Reset", deiNone, false},  // chosen
    {'K', 16, 0x0A10, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "Allowable Integration Error Margin", deiNone, false},  // chosen
    {'K', 17, 0x0A11, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Start frequency of PID sleep", deiNone, false},  // chosen
    {'K', 18, 0x0A12, dkNumber, dvAll, 0x00, pliNone, 10, V(255.5), V(0), V(0), "sec.", "Delay time of PID sleep", deiNone, false},  // chosen
    {'K', 19, 0x0A13, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Frequency of PID waking up", deiNone, false},  // chosen
    {'K', 20, 0x0A14, dkNumber, dvAll, 0x00, pliNone, 10, V(255.5), V(0), V(0), "sec.", "Delay time of PID waking up", deiNone, false},  // chosen
    {'K', 21, 0x0A15, dkNumber, dvAll, 0x00, pliNone, 1, V(999), V(0), V(100), "", "Max PID Feedback Setting", deiNone, false},  // chosen
    {'K', 22, 0x0A16, dkNumber, dvAll, 0x00, pliNone, 1, V(999), V(0), V(0), "", "Min PID Feedback Setting", deiNone, false},  // chosen
    {'L', 0, 0x0B00, dkList, dvAll, 0x00, pliPIDDirectionLock, 1, V(1), V(0), V(0), "", "Direction Lock Selection", deiNone, false},
    {'L', 1, 0x0B01, dkNumber, dvAll, 0x00, pliNone, 1, V(16), V(1), V(5), "kHz", "Carrier Frequency", deiNone, false},  // chosen
    {'L', 2, 0x0B02, dkList, dvAll, 0x00, pliCarrieModeSel, 1, V(2), V(0), V(1), "", "Carrier mode Selection", deiNone, false},
    {'L', 3, 0x0B03, dkList, dvAll, 0x00, pliInvalidValidSelection, 1, V(1), V(0), V(0), "", "Carrier Frequency Reduction by temperature rise", deiNone, false},
    {'L', 4, 0x0B04, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 1", deiNone, false},  // chosen
    {'L', 5, 0x0B05, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 2", deiNone, false},  // chosen
    {'L', 6, 0x0B06, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 3", deiNone, false},  // chosen
    {'L', 7, 0x0B07, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 4", deiNone, false},  // chosen
    {'L', 8, 0x0B08, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Skip frequency 1", deiNone, false},  // chosen
    {'L', 9, 0x0B09, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Skip frequency 2", deiNone, false},  // chosen
    {'L', 10, 0x0B0A, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Skip frequency 3", deiNone, false},  // chosen
    {'L', 11, 0x0B0B, dkNumber, dvAll, 0x00, pliNone, 100, V(30), V(0), V(0), "Hz", "Skip frequency width", deiNone, false},  // chosen
    {'L', 13, 0x0B0D, dkList, dvAll, 0x00, pliRegenModeSel, 1, V(2), V(0), V(0), "", "Regeneration Prevention Function", deiNone, false},
    {'L', 14, 0x0B0E, dkNumber, dvAll, 0x00, pliNone, 10, R(rtRegenMaximum), R(rtRegenMinimum), R(rtRegenDefault), "VDC", "Regeneration Prevention Voltage Level", deiNone, false},
    {'L', 15, 0x0B0F, dkNumber, dvAll, 0x00, pliNone, 100, V(10), V(0), V(3), "Hz", "Regeneration Prevention Frequency Limit", deiNone, false},  // chosen
    {'L', 16, 0x0B10, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "%", "Regeneration Prevention Voltage Gain", deiNone, false},  // chosen
    {'L', 17, 0x0B11, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "%", "Regeneration Prevention Frequency Gain", deiNone, false},  // chosen
    {'L', 18, 0x0B12, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(20), "", "Speed Loop Proportional Gain", deiNone, false},  // chosen
    {'L', 19, 0x0B13, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(10), "", "Speed Loop Integral Gain", deiNone, false},  // chosen
    {'L', 20, 0x0B14, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "", "Speed Loop Differential Gain", deiNone, false},  // chosen
    {'M', 0, 0x0C00, dkBitField, dvAll, 0x00, pliNone, 1, V(65535), V(0), V(0), "", "Extended Display Mode", deiNone, true},
    {'M', 1, 0x0C01, dkList, dvAll, 0x00, pliFeedbackDisplayMode, 1, V(2), V(0), V(0), "", "PID Feedback Display Mode", deiNone, false},
    {'M', 2, 0x0C02, dkList, dvAll, 0x00, pliFeedbackDisplayUnit, 1, V(2), V(0), V(0), "", "PID Feedback Display Unit Setting", deiNone, false},
    {'M', 3, 0x0C03, dkNumber, dvAll, 0x10, pliNone, 1, V(65535), V(0), V(1800), "", "Custom Units (Line Speed) Display Mode", deiNone, false},  // chosen
    {'M', 4, 0x0C04, dkList, dvAll, 0x00, pliCustomUnitsLineSpeedDisplayMode, 1, V(4), V(0), V(0), "", "Custom Units Display Mode", deiNone, false},
    {'M', 5, 0x0C05, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Status display of digital I/O terminals", deiNone, false},
    {'N', 0, 0x0D00, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Drive Horsepower Code", deiNone, false},
    {'N', 1, 0x0D01, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Software Version", deiNone, false},
    {'N', 2, 0x0D02, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Fault Log", deiNone, false},
    {'N', 3, 0x0D03, dkNumber, dvAll, 0x04, pliNone, 1, V(23), V(0), V(0), "hr", "Cumulative operation hours 1", deiNone, false},  // chosen
    {'N', 4, 0x0D04, dkNumber, dvAll, 0x04, pliNone, 1, V(65535), V(0), V(0), "day", "Cumulative operation hours 2", deiNone, false},  // chosen
    {'N', 5, 0x0D05, dkList, dvAll, 0x10, pliCumulativeOperationTime, 1, V(1), V(0), V(0), "", "Selection of cumulative operation time", deiNone, false},
    {'N', 6, 0x0D06, dkList, dvAll, 0x10, pliParametersLocked, 1, V(3), V(0), V(0), "", "Parameters locked", deiNone, true},
    {'N', 7, 0x0D07, dkNumber, dvAll, 0x00, pliNone, 1, V(9999), V(0), V(0), "", "Parameter password function", deiNone, false},  // chosen
    {'N', 8, 0x0D08, dkList, dvAll, 0x04, pliRestoreFactorySetting, 1, V(1350), V(0), V(0), "", "Restore factory setting", deiNone, false},
    {'O', 0, 0x0E00, dkList, dvFrom8, 0x00, pliFuncSelPmp, 1, V(1), V(0), V(0), "", "Function Selection", deiNone, false},
    {'O', 1, 0x0E01, dkList, dvFrom8, 0x00, pliSetSinMulPmp, 1, V(4), V(0), V(0), "", "Pump Mode", deiNone, false},
    {'O', 2, 0x0E02, dkType33, dvFrom8, 0x00, pliNone, 100, V(650), V(0.1), V(4), "PSI", "Operation Pressure Setting", deiPressure08, false},
    {'O', 3, 0x0E03, dkType33, dvFrom8, 0x00, pliNone, 100, V(650), V(0.1), V(10), "PSI", "Maximum Pressure Setting", deiPressure09, false},
    {'O', 4, 0x0E04, dkList, dvFrom8, 0x00, pliPmpPres, 1, V(1), V(0), V(0), "", "Pump Pressure Command Source", deiNone, false},
    {'O', 5, 0x0E05, dkList, dvFrom8, 0x00, pliDispModeSelPmp, 1, V(2), V(0), V(0), "", "Display Mode Selection", deiNone, false},
    {'O', 6, 0x0E06, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(3), "", "Proportion Gain (P)", deiNone, false},  // chosen
    {'O', 7, 0x0E07, dkNumber, dvFrom8, 0x00, pliNone, 10, V(100), V(0), V(0.5), "sec.", "Integral Time (I)", deiNone, false},  // chosen
    {'O', 8, 0x0E08, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(0), "sec.", "Differential Time (D)", deiNone, false},  // chosen
    {'O', 9, 0x0E09, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(1), V(5), "PSI", "Tolerance Range of Constant Pressure", deiPressure01, false},
    {'O', 10, 0x0E0A, dkNumber, dvFrom8, 0x00, pliNone, 100, V(599), V(0), V(30), "Hz", "Sleep Frequency of Constant Pressure", deiNone, false},  // chosen
    {'O', 11, 0x0E0B, dkNumber, dvFrom8, 0x00, pliNone, 1, V(255), V(0), V(0), "sec.", "Sleep Time of Constant Pressure", deiNone, false},  // chosen
    {'O', 12, 0x0E0C, dkType31, dvFrom8, 0x00, pliNone, 100, V(650), V(0), V(50), "PSI", "Maximum Pressure Limit", deiPressure02, false},
    {'O', 13, 0x0E0D, dkNumber, dvFrom8, 0x00, pliNone, 10, V(255), V(0), V(0), "sec.", "Warning Time of High Pressure", deiNone, false},  // chosen
    {'O', 14, 0x0E0E, dkNumber, dvFrom8, 0x00, pliNone, 10, V(600), V(0), V(0), "sec.", "Stop Time of High Pressure", deiNone, false},  // chosen
    {'O', 15, 0x0E0F, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(0), V(5), "PSI", "Minimum Pressure Limit", deiPressure03, false},
    {'O', 16, 0x0E10, dkNumber, dvFrom8, 0x00, pliNone, 10, V(600), V(0), V(0), "sec.", "Warning Time of Low Pressure", deiNone, false},  // chosen
    {'O', 17, 0x0E11, dkNumber, dvFrom8, 0x00, pliNone, 10, V(600), V(0), V(0), "sec.", "Fault Stop Time of Low Pressure", deiNone, false},  // chosen
    {'O', 18, 0x0E12, dkNumber, dvFrom8, 0x00, pliNone, 1, V(600), V(0), V(0), "sec.", "Detection Time of Loss Pressure", deiNone, false},  // chosen
    {'O', 19, 0x0E13, dkNumber, dvFrom8, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "Detection Proportion of Loss Pressure", deiNone, false},  // chosen
    {'O', 20, 0x0E14, dkList, dvFrom8, 0x00, pliPrePresLev, 1, V(1), V(0), V(1), "", "Percentage of Pressure Level", deiPumpUnitSelection, false},
    {'O', 22, 0x0E16, dkNumber, dvFrom8, 0x00, pliNone, 100, V(599), V(0), V(48), "Hz", "Slave Trip Frequency", deiNone, false},  // chosen
    {'O', 23, 0x0E17, dkList, dvFrom8, 0x00, pliDirWatPre, 1, V(1), V(0), V(1), "", "Direction of Water Pressure Detection", deiNone, false},
    {'O', 24, 0x0E18, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(0), V(1), "PSI", "Range of Water Presure Detection", deiPressure04, false},
    {'O', 25, 0x0E19, dkNumber, dvFrom8, 0x00, pliNone, 1, V(7200), V(0), V(0), "sec.", "Period of Water Presure Detection", deiNone, false},  // chosen
    {'O', 26, 0x0E1A, dkNumber, dvFrom8, 0x00, pliNone, 10, V(3600), V(0.1), V(5), "sec.", "Acceleration Time of Water Pressure Detection", deiNone, false},  // chosen
    {'O', 27, 0x0E1B, dkNumber, dvFrom8, 0x00, pliNone, 10, V(3600), V(0.1), V(5), "sec.", "Deceleration Time of Water Pressure Detection", deiNone, false},  // chosen
    {'O', 28, 0x0E1C, dkNumber, dvFrom8, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Foreced Run Command", deiNone, false},  // chosen
    {'O', 29, 0x0E1D, dkType32, dvFrom8, 0x00, pliNone, 1, V(240), V(0), V(3), "Hr", "Switching Time of Multiple Pumps in Parallel", deiNone, false},
    {'O', 30, 0x0E1E, dkNumber, dvFrom8, 0x00, pliNone, 1, V(255), V(0), V(2), "sec.", "Det. Time of Multiple Pumps in Parallel at Start", deiNone, false},  // chosen
    {'O', 31, 0x0E1F, dkList, dvFrom8, 0x00, pliSyncSelMul, 1, V(3), V(0), V(1), "", "Synchronous Selection Multi-pump", deiNone, false},
    {'O', 34, 0x0E22, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(0), V(5), "PSI", "Tolerance Range of Constant Pressure 2", deiPressure05, false},
    {'O', 35, 0x0E23, dkList, dvFrom9, 0x00, pliPumpShift, 1, V(4), V(0), V(1), "", "Selection of Multiple Pumps Shift Operation ", deiNone, false},
    {'O', 36, 0x0E24, dkList, dvFrom8, 0x00, pliPumpUnitSel, 1, V(3), V(0), V(0), "", "PUMP Unit Display", deiPumpUnits, false},
    {'O', 37, 0x0E25, dkNumber, dvFrom8, 0x00, pliNone, 10, V(100), V(0), V(0), "sec.", "Leakage Detection Time", deiNone, false},  // chosen
    {'O', 38, 0x0E26, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(1), V(1), "PSI", "Pressure Variation of Leakage Detection Restart", deiPressure06, false},
    {'O', 39, 0x0E27, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(1), V(1), "PSI", "Pressure Tolerance Range of Leakage Detection Restart", deiPressure07, false},
    {'O', 71, 0x0E47, dkNumber, dvFrom8, 0x00, pliNone, 100, V(650), V(0.1), V(10), "PSI", "Maximum Pressure Setting ", deiNone, false},  // chosen
    {'O', 72, 0x0E48, dkList, dvFrom8, 0x00, pliTimeSelect, 1, V(1), V(0), V(0), "", "Switching Time of Alternation in Parallel", deiAlternationTimeSelection, false},
    {'O', 73, 0x0E49, dkList, dvFrom8, 0x00, pliDisEna, 1, V(1), V(0), V(0), "", "Slave Wake-up Selection", deiNone, false},
    {'O', 74, 0x0E4A, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(3), "", "Proportion Gain 2 (P)", deiNone, false},  // chosen
    {'O', 75, 0x0E4B, dkNumber, dvFrom8, 0x00, pliNone, 10, V(100), V(0), V(0.5), "sec.", "Integral Time 2 (I)", deiNone, false},  // chosen
    {'O', 76, 0x0E4C, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(0), "sec.", "Differential Time 2 (D)", deiNone, false},  // chosen
    {'O', 77, 0x0E4D, dkNumber, dvFrom8, 0x00, pliNone, 1, V(100), V(0), V(10), "%", "Water Pressure Detection Level", deiNone, false},  // chosen
    {'O', 78, 0x0E4E, dkNumber, dvFrom11, 0x00, pliNone, 1, V(200), V(0), V(150), "%", "Maximum Current Limit", deiNone, false},  // chosen
    {'O', 79, 0x0E4F, dkNumber, dvFrom11, 0x00, pliNone, 1, V(200), V(0), V(0), "%", "Minimum Current Limit", deiNone, false},  // chosen
    {'O', 80, 0x0E50, dkNumber, dvFrom11, 0x00, pliNone, 1, V(600), V(0), V(0), "sec.", "Current Limit cumulative time", deiNone, false},  // chosen
};
// Stops the build when a row is added or lost without MAIN_SET_ROWS being changed too. The number
// is the size of the table, not the parameter count of one software version: 239 rows exist in
// every version and the 47 of group O only from index 8, 9 or 11 on, so index 0 has 239 rows,
// index 8 has 282, indexes 9 and 10 have 283, and index 11 onwards has all 286. Only the count is
// checked; the order of the rows and the agreement of their columns must be kept by hand.
static_assert(std::size(MAIN_ROWS) == MAIN_SET_ROWS);

// Rows of the main set that change with the software version: for indexes
// FirstIndex..LastIndex and model codes FirstCode..LastCode the row is replaced
// by the one given; the first entry that matches wins, and a row without a
// matching entry keeps its main-set columns.
constexpr TDefVariant VARIANTS[] = {
    {4, 4, INT32_MIN, INT32_MAX, {'A', 2, 0x0002, dkList, dvAll, 0x00, pliRunCmdSelection, 1, V(2), V(0), V(1), "", "Main Run Command Selection", deiRunSource, true}},
    {11, 255, INT32_MIN, INT32_MAX, {'A', 4, 0x0004, dkList, dvAll, 0x00, pliOpModExtTerm, 1, V(3), V(0), V(0), "", "Operation modes for external terminals", deiNone, true}},
    {4, 4, INT32_MIN, INT32_MAX, {'A', 5, 0x0005, dkList, dvAll, 0x00, pliFreqSourceSelection, 1, V(6), V(0), V(2), "", "Main Frequency Command Source Selection", deiFrequencySource, true}},
    {4, 4, INT32_MIN, INT32_MAX, {'A', 6, 0x0006, dkList, dvAll, 0x00, pliFreqSourceSelection, 1, V(6), V(0), V(0), "", "Alternative Frequency Source Selection", deiNone, true}},
    {14, 255, INT32_MIN, INT32_MAX, {'A', 18, 0x0012, dkNumber, dvAll, 0x00, pliNone, 100, V(599), V(1), V(2), "Hz", "Jog Frequency", deiJogFrequency, true}},
    {8, 255, INT32_MIN, INT32_MAX, {'B', 14, 0x010E, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "", "Motor Hunting Prevention Gain", deiNone, true}},
    {3, 255, INT32_MIN, INT32_MAX, {'C', 13, 0x020D, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(0), R(rtSlipGain), "", "SLV Slip Compensation Gain", deiNone, true}},
    {3, 255, INT32_MIN, INT32_MAX, {'C', 14, 0x020E, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "", "SLV Torque Compensation Gain", deiNone, true}},  // chosen
    {3, 255, INT32_MIN, INT32_MAX, {'C', 18, 0x0212, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "", "SLV With Load Torque Compensation Gain", deiNone, true}},
    {3, 255, INT32_MIN, INT32_MAX, {'C', 19, 0x0213, dkList, dvAll, 0x00, PliSlipCompensationType, 1, V(1), V(0), V(0), "", "SLV Slip Compensation Select", deiNone, true}},
    {4, 4, INT32_MIN, INT32_MAX, {'D', 11, 0x030B, dkList, dvAll, 0x00, pliOutRela, 1, V(15), V(0), V(1), "", "Output Relay (RY1)", deiNone, true}},
    {8, 8, INT32_MIN, INT32_MAX, {'D', 11, 0x030B, dkList, dvAll, 0x00, pliOutRela, 1, V(18), V(0), V(1), "", "Output Relay (RY1)", deiNone, true}},
    {9, 9, INT32_MIN, INT32_MAX, {'D', 11, 0x030B, dkList, dvAll, 0x00, pliOutRela, 1, V(23), V(0), V(1), "", "Output Relay (RY1)", deiNone, true}},
    {10, 255, INT32_MIN, INT32_MAX, {'D', 11, 0x030B, dkList, dvAll, 0x00, pliOutRela, 1, V(23), V(0), V(0), "", "Output Relay (RY1)", deiNone, true}},
    {3, 255, INT32_MIN, INT32_MAX, {'D', 21, 0x0315, dkNumber, dvAll, 0x00, pliNone, 10, R(rtBrakeLevelMaximum), V(0), R(rtBrakeOffDefaultLater), "VDC", "Braking Transistor Off Level", deiNone, true}},
    {8, 255, 205, 999, {'H', 10, 0x070A, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(50), "%", "DC Injection Braking level", deiNone, true}},
    {8, 255, INT32_MIN, INT32_MAX, {'H', 10, 0x070A, dkNumber, dvAll, 0x00, pliNone, 1, V(20), V(0), V(0), "%", "DC Injection Braking level", deiNone, true}},
    {8, 255, INT32_MIN, INT32_MAX, {'H', 11, 0x070B, dkNumber, dvAll, 0x00, pliNone, 10, V(25.5), V(0), V(0), "sec.", "DC Injection Braking Time at Start", deiNone, true}},
    {8, 255, INT32_MIN, INT32_MAX, {'H', 12, 0x070C, dkList, dvAll, 0x00, pliRunCommandRetentionSelection, 1, V(1), V(0), V(1), "", "Run Command Retention", deiNone, true}},
    {3, 5, INT32_MIN, INT32_MAX, {'I', 1, 0x0801, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(160), "%", "Trip prevention level in acceleration", deiNone, true}},  // chosen
    {3, 5, INT32_MIN, INT32_MAX, {'I', 2, 0x0802, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(160), "%", "Trip prevention level in deceleration", deiNone, true}},  // chosen
    {3, 5, INT32_MIN, INT32_MAX, {'I', 3, 0x0803, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(160), "%", "Trip prevention level in operation", deiNone, true}},  // chosen
    {11, 255, INT32_MIN, INT32_MAX, {'J', 2, 0x0902, dkList, dvAll, 0x04, pliBaudRate, 1, V(4), V(0), V(2), "", "Baud Rate Setting", deiNone, true}},
    {8, 255, INT32_MIN, INT32_MAX, {'K', 5, 0x0A05, dkNumber, dvAll, 0x10, pliNone, 100, V(10), V(0), V(3), "", "Proportional Gain", deiNone, true}},  // chosen
    {8, 255, INT32_MIN, INT32_MAX, {'K', 6, 0x0A06, dkNumber, dvAll, 0x10, pliNone, 10, V(100), V(0), V(0.5), "sec.", "Integration Time", deiNone, true}},  // chosen
    {4, 4, INT32_MIN, INT32_MAX, {'M', 0, 0x0C00, dkBitField, dvAll, 0x00, pliNone, 1, V(65535), V(0), V(321), "", "Extended Display Mode", deiNone, true}},
    {11, 255, INT32_MIN, INT32_MAX, {'N', 6, 0x0D06, dkList, dvAll, 0x10, pliParametersLocked, 1, V(4), V(0), V(0), "", "Parameters locked", deiNone, true}},
};

// Set for software version 1300 (index 1).
constexpr TDefRow ROWS_1300[] = {
    {'A', 0, 0x0000, dkList, dvAll, 0x20, pliBasicCtrlMode, 1, V(1), V(0), V(0), "", "Control Mode", deiControlMode, false},
    {'A', 1, 0x0001, dkList, dvAll, 0x00, pliMotorRotateDirection, 1, V(1), V(0), V(0), "", "Motor's rotation Direction", deiNone, false},
    {'A', 2, 0x0002, dkList, dvAll, 0x00, pliRunCmdSelection, 1, V(2), V(0), V(0), "", "Main Run Command Selection", deiRunSource, false},
    {'A', 3, 0x0003, dkList, dvAll, 0x00, pliRunCmdSelection, 1, V(2), V(0), V(0), "", "Alternative Run Command Selection", deiNone, false},
    {'A', 4, 0x0004, dkList, dvAll, 0x00, pliOpModExtTerm, 1, V(2), V(0), V(0), "", "Operation modes for external terminals", deiNone, false},
    {'A', 5, 0x0005, dkList, dvAll, 0x00, pliFreqSourceSelection, 1, V(6), V(0), V(0), "", "Main Frequency Command Source Selection", deiFrequencySource, false},
    {'A', 6, 0x0006, dkList, dvAll, 0x00, pliFreqSourceSelection, 1, V(6), V(0), V(4), "", "Alternative Frequency Source Selection", deiNone, false},
    {'A', 7, 0x0007, dkList, dvAll, 0x00, pliFreqCmdModes, 1, V(1), V(0), V(0), "", "Main and Alternative Freq. Command modes", deiNone, false},
    {'A', 8, 0x0008, dkNumber, dvAll, 0x00, pliNone, 100, V(400), V(0), V(0), "Hz", "Communication Freq. Command", deiNone, false},  // chosen
    {'A', 9, 0x0009, dkList, dvAll, 0x00, pliMfitRunMode, 1, V(1), V(0), V(0), "", "Frequency command memory mode", deiNone, false},
    {'A', 10, 0x000A, dkList, dvAll, 0x00, pliInitFreqSelKpM, 1, V(2), V(0), V(0), "", "Initial Frequency Selection (Keypad Mode)", deiNone, false},
    {'A', 11, 0x000B, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(50), "Hz", "Initial Frequency Keypad mode", deiNone, false},  // chosen
    {'A', 12, 0x000C, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(60), "Hz", "Upper Frequency Limit", deiFrequencyUpperLimit, false},
    {'A', 13, 0x000D, dkNumber, dvAll, 0x00, pliNone, 10, V(649.99), V(0), V(0), "Hz", "Lower Frequency Limit", deiFrequencyLowerLimit, false},
    {'A', 14, 0x000E, dkNumber, dvAll, 0x10, pliNone, 10, V(6000), V(0.1), V(10), "sec.", "Acceleration Time 1", deiAccelerationTime1, false},
    {'A', 15, 0x000F, dkNumber, dvAll, 0x10, pliNone, 10, V(6000), V(0.1), V(10), "sec.", "Deceleration Time 1", deiDecelerationTime1, false},
    {'A', 16, 0x0010, dkNumber, dvAll, 0x10, pliNone, 10, V(6000), V(0.1), V(10), "sec.", "Acceleration Time 2", deiNone, false},  // chosen
    {'A', 17, 0x0011, dkNumber, dvAll, 0x10, pliNone, 10, V(6000), V(0.1), V(10), "sec.", "Deceleration Time 2", deiNone, false},  // chosen
    {'A', 18, 0x0012, dkNumber, dvAll, 0x00, pliNone, 100, V(400), V(0), V(2), "Hz", "Jog Frequency", deiJogFrequency, false},
    {'A', 19, 0x0013, dkNumber, dvAll, 0x10, pliNone, 10, V(600), V(0.1), V(10), "sec.", "Jog Acceleration Time", deiNone, false},  // chosen
    {'A', 20, 0x0014, dkNumber, dvAll, 0x10, pliNone, 10, V(600), V(0.1), V(10), "sec.", "Jog Deceleration Time", deiNone, false},  // chosen
    {'B', 0, 0x0100, dkList, dvAll, 0x00, pliVFPAt, 1, V(7), V(1), V(4), "", "V/F Patterns", deiVfSelection, false},
    {'B', 1, 0x0101, dkNumber, dvAll, 0x00, pliNone, 10, R(rtMotorVoltageMaximum), R(rtMotorVoltageMinimum), R(rtMotorVoltageDefault), "Vac", "V/F Max voltage", deiMotorRatedVoltage, false},
    {'B', 2, 0x0102, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0.2), V(60), "Hz", "Maximum Frequency", deiMaximumFrequency, false},
    {'B', 3, 0x0103, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(100), "%", "Maximum Frequency Voltage Ratio", deiMaximumVoltage, false},
    {'B', 4, 0x0104, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0.1), V(30), "Hz", "Middle Frequency 2", deiMiddleFrequency2, false},
    {'B', 5, 0x0105, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(50), "%", "Middle Frequency Voltage Ratio 2", deiMiddleVoltage2, false},
    {'B', 6, 0x0106, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0.1), V(12), "Hz", "Middle Frequency 1", deiMiddleFrequency1, false},
    {'B', 7, 0x0107, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0), V(20), "%", "Middle Frequency Voltage Ratio 1", deiMiddleVoltage1, false},
    {'B', 8, 0x0108, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0.6), "Hz", "Minimum output Frequency of Motor 1", deiMinimumFrequency, false},
    {'B', 9, 0x0109, dkNumber, dvAll, 0x08, pliNone, 10, V(100), V(0.1), V(1), "%", "Minimum Frequency Voltage Ratio", deiMinimumVoltage, false},
    {'B', 10, 0x010A, dkNumber, dvAll, 0x10, pliNone, 10, V(2), V(0), V(0), "", "Torque compensation gain", deiNone, false},  // chosen
    {'B', 11, 0x010B, dkNumber, dvAll, 0x10, pliNone, 10, V(10), V(0), V(0), "Hz", "V/F start Frequency", deiNone, false},  // chosen
    {'B', 12, 0x010C, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(0), "%", "No-load oscillation suppression gain", deiNone, false},  // chosen
    {'B', 13, 0x010D, dkNumber, dvAll, 0x20, pliNone, 1, V(8192), V(1), V(800), "", "Motor Hunting Prevention Coefficient", deiNone, false},  // chosen
    {'B', 14, 0x010E, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), R(rtHuntingGain), "", "Motor Hunting Prevention Gain", deiNone, false},
    {'B', 15, 0x010F, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(5), "%", "Motor Hunting Prevention Limit", deiNone, false},  // chosen
    {'B', 16, 0x0110, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(10), "", "Auto-Torque Compensation Filter Coefficient", deiNone, false},  // chosen
    {'B', 17, 0x0111, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(0), "%", "Auto-torque Compensation Gain", deiNone, false},  // chosen
    {'B', 18, 0x0112, dkNumber, dvAll, 0x20, pliNone, 10, V(10), V(0), V(2), "Hz", "Auto-torque Compensation Frequency", deiNone, false},  // chosen
    {'C', 0, 0x0200, dkNumber, dvAll, 0x08, pliNone, 10, V(600), V(0.01), R(rtNoLoadCurrent1300), "A", "Motor No Load Current", deiNone, false},
    {'C', 1, 0x0201, dkNumber, dvAll, 0x08, pliNone, 10, R(rtRatedCurrent, 2), V(0.1), R(rtRatedCurrent), "A", "Motor Rated Current (OL1)", deiMotorFla, false},
    {'C', 2, 0x0202, dkNumber, dvAll, 0x10, pliNone, 10, V(100), V(0), V(0), "%", "Motor Rated Slip Compensation", deiNone, false},  // chosen
    {'C', 3, 0x0203, dkNumber, dvAll, 0x00, pliNone, 1, V(60000), V(0), R(rtRatedSpeed1300), "rpm", "Motor Rated Speed", deiNone, false},
    {'C', 4, 0x0204, dkNumber, dvAll, 0x08, pliNone, 10, R(rtRatedVoltageMaximum), R(rtRatedVoltageMinimum), R(rtRatedVoltageDefault), "V", "Motor Rated Voltage", deiNone, false},
    {'D', 0, 0x0300, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(53), V(0), V(0), "", "Multi-function terminal Function setting S1", deiS1TerminalSelection, false},
    {'D', 1, 0x0301, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(53), V(0), V(1), "", "Multi-function terminal Function setting S2", deiS2TerminalSelection, false},
    {'D', 2, 0x0302, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(53), V(0), V(8), "", "Multi-function terminal Function setting S3", deiS3TerminalSelection, false},
    {'D', 3, 0x0303, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(53), V(0), V(9), "", "Multi-function terminal Function setting S4", deiS4TerminalSelection, false},
    {'D', 4, 0x0304, dkList, dvAll, 0x00, pliMultiFuncTermSetting, 1, V(53), V(0), V(17), "", "Multi-function terminal Function setting S5", deiS5TerminalSelection, false},
    {'D', 6, 0x0306, dkNumber, dvAll, 0x00, pliNone, 100, V(5), V(0), V(0), "Hz", "Up/Down frequency band", deiNone, false},  // chosen
    {'D', 7, 0x0307, dkList, dvAll, 0x00, pliUDFM, 1, V(2), V(0), V(0), "", "Up/Down Frequency modes", deiNone, false},
    {'D', 8, 0x0308, dkNumber, dvAll, 0x00, pliNone, 1, V(400), V(1), V(20), "ms", "S1~S5 scan confirmation", deiNone, false},  // chosen
    {'D', 9, 0x0309, dkList, dvAll, 0x00, pliSwiTypeSel, 1, V(15), V(0), V(0), "", "S1~S5 switch type select", deiNone, false},
    {'D', 11, 0x030B, dkList, dvAll, 0x00, pliOutRela, 1, V(14), V(0), V(0), "", "Output Relay (RY1)", deiNone, false},
    {'D', 13, 0x030D, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency Detection Level", deiNone, false},  // chosen
    {'D', 14, 0x030E, dkNumber, dvAll, 0x00, pliNone, 100, V(30), V(0), V(2), "Hz", "Frequency Detection Width", deiNone, false},  // chosen
    {'D', 15, 0x030F, dkNumber, dvAll, 0x00, pliNone, 1, V(200), V(0), V(100), "%", "Output Current Detection Level", deiNone, false},  // chosen
    {'D', 16, 0x0310, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(0.1), "sec.", "Output Current Detection Period", deiNone, false},  // chosen
    {'D', 17, 0x0311, dkNumber, dvAll, 0x00, pliNone, 100, V(20), V(0), V(0), "Hz", "External Brake Release level", deiNone, false},  // chosen
    {'D', 18, 0x0312, dkNumber, dvAll, 0x00, pliNone, 100, V(20), V(0), V(0), "Hz", "External Brake Engage Level", deiNone, false},  // chosen
    {'D', 19, 0x0313, dkList, dvAll, 0x00, pliRelayOPFCTp, 1, V(1), V(0), V(0), "", "Relay Output Function Type", deiNone, false},
    {'D', 20, 0x0314, dkNumber, dvAll, 0x20, pliNone, 10, V(800), V(0), R(rtBrakeOnDefault), "VDC", "Braking Transistor On level", deiNone, false},
    {'D', 21, 0x0315, dkNumber, dvAll, 0x20, pliNone, 10, V(800), V(0), R(rtBrakeOffDefault), "VDC", "Braking Transistor Off Level", deiNone, false},
    {'E', 0, 0x0400, dkList, dvAll, 0x00, pliAIInputSignalType, 1, V(3), V(0), V(0), "", "AVI/ACI Input Signal Type", deiNone, false},
    {'E', 1, 0x0401, dkNumber, dvAll, 0x00, pliNone, 1, V(400), V(1), V(100), "ms.", "AVI Signal Scan Rate", deiNone, false},  // chosen
    {'E', 2, 0x0402, dkNumber, dvAll, 0x10, pliNone, 1, V(1000), V(0), V(100), "%", "AVI Gain Value", deiNone, false},  // chosen
    {'E', 3, 0x0403, dkNumber, dvAll, 0x10, pliNone, 1, V(100), V(0), V(0), "%", "AVI Bias Value", deiNone, false},  // chosen
    {'E', 4, 0x0404, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AVI Bias Selection", deiNone, false},
    {'E', 5, 0x0405, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AVI Slope", deiNone, false},
    {'E', 6, 0x0406, dkNumber, dvAll, 0x10, pliNone, 1, V(400), V(1), V(100), "ms", "AVI Signal Verification Scan Rate", deiNone, false},  // chosen
    {'E', 7, 0x0407, dkNumber, dvAll, 0x10, pliNone, 1, V(1000), V(0), V(100), "%", "ACI Gain Value", deiNone, false},  // chosen
    {'E', 8, 0x0408, dkNumber, dvAll, 0x10, pliNone, 1, V(100), V(0), V(0), "%", "ACI Bias Value", deiNone, false},  // chosen
    {'E', 9, 0x0409, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "ACI Bias Selection", deiNone, false},
    {'E', 10, 0x040A, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "ACI Slope", deiNone, false},
    {'E', 11, 0x040B, dkList, dvAll, 0x00, pliAOM, 1, V(4), V(0), V(0), "", "Analog Output mode(AO)", deiNone, false},
    {'E', 12, 0x040C, dkNumber, dvAll, 0x10, pliNone, 1, V(1000), V(0), V(100), "%", "AO Gain Value", deiNone, false},  // chosen
    {'E', 13, 0x040D, dkNumber, dvAll, 0x10, pliNone, 1, V(100), V(0), V(0), "%", "AO Bias Value", deiNone, false},  // chosen
    {'E', 14, 0x040E, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AO Bias Selection", deiNone, false},
    {'E', 15, 0x040F, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "AO Slope", deiNone, false},
    {'F', 0, 0x0500, dkList, dvAll, 0x00, pliAccelDecelSelectionMultiSpeed, 1, V(1), V(0), V(0), "", "Accel/Decel selection of multi-speed", deiNone, false},
    {'F', 1, 0x0501, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(5), "Hz", "Preset Speed 0 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 2, 0x0502, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(5), "Hz", "Preset Speed 1 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 3, 0x0503, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(10), "Hz", "Preset Speed 2 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 4, 0x0504, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(20), "Hz", "Preset Speed 3 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 5, 0x0505, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(30), "Hz", "Preset Speed 4 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 6, 0x0506, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(40), "Hz", "Preset Speed 5 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 7, 0x0507, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(50), "Hz", "Preset Speed 6 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 8, 0x0508, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(60), "Hz", "Preset Speed 7 (Keypad Freq)", deiNone, false},  // chosen
    {'F', 17, 0x0511, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 0", deiNone, false},  // chosen
    {'F', 18, 0x0512, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 0", deiNone, false},  // chosen
    {'F', 19, 0x0513, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 1", deiNone, false},  // chosen
    {'F', 20, 0x0514, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 1", deiNone, false},  // chosen
    {'F', 21, 0x0515, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 2", deiNone, false},  // chosen
    {'F', 22, 0x0516, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 2", deiNone, false},  // chosen
    {'F', 23, 0x0517, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 3", deiNone, false},  // chosen
    {'F', 24, 0x0518, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 3", deiNone, false},  // chosen
    {'F', 25, 0x0519, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 4", deiNone, false},  // chosen
    {'F', 26, 0x051A, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 4", deiNone, false},  // chosen
    {'F', 27, 0x051B, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 5", deiNone, false},  // chosen
    {'F', 28, 0x051C, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 5", deiNone, false},  // chosen
    {'F', 29, 0x051D, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 6", deiNone, false},  // chosen
    {'F', 30, 0x051E, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 6", deiNone, false},  // chosen
    {'F', 31, 0x051F, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Acceleration time setting of multi speed 7", deiNone, false},  // chosen
    {'F', 32, 0x0520, dkNumber, dvAll, 0x00, pliNone, 10, V(3600), V(0.1), V(10), "sec.", "Deceleration time setting of multi speed 7", deiNone, false},  // chosen
    {'G', 0, 0x0600, dkList, dvAll, 0x00, pliAutoOperationModeSelection, 1, V(6), V(0), V(0), "", "Automatic operation mode selection", deiNone, false},
    {'G', 1, 0x0601, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 1", deiFrequencyCommand1, false},
    {'G', 2, 0x0602, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 2", deiFrequencyCommand2, false},
    {'G', 3, 0x0603, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 3", deiFrequencyCommand3, false},
    {'G', 4, 0x0604, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 4", deiFrequencyCommand4, false},
    {'G', 5, 0x0605, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 5", deiFrequencyCommand5, false},
    {'G', 6, 0x0606, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 6", deiFrequencyCommand6, false},
    {'G', 7, 0x0607, dkNumber, dvAll, 0x10, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency setting of speed-stage 7", deiFrequencyCommand7, false},
    {'G', 16, 0x0610, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 0", deiNone, false},  // chosen
    {'G', 17, 0x0611, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 1", deiNone, false},  // chosen
    {'G', 18, 0x0612, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 2", deiNone, false},  // chosen
    {'G', 19, 0x0613, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 3", deiNone, false},  // chosen
    {'G', 20, 0x0614, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 4", deiNone, false},  // chosen
    {'G', 21, 0x0615, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 5", deiNone, false},  // chosen
    {'G', 22, 0x0616, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 6", deiNone, false},  // chosen
    {'G', 23, 0x0617, dkNumber, dvAll, 0x10, pliNone, 10, V(3600), V(0), V(0), "sec.", "Operation time setting of speed-stage 7", deiNone, false},  // chosen
    {'G', 32, 0x0620, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 0", deiNone, false},
    {'G', 33, 0x0621, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 1", deiNone, false},
    {'G', 34, 0x0622, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 2", deiNone, false},
    {'G', 35, 0x0623, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 3", deiNone, false},
    {'G', 36, 0x0624, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 4", deiNone, false},
    {'G', 37, 0x0625, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 5", deiNone, false},
    {'G', 38, 0x0626, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 6", deiNone, false},
    {'G', 39, 0x0627, dkList, dvAll, 0x00, pliOperationDirectionSelectionSpeedStage, 1, V(2), V(0), V(0), "", "Operation direction selection of speed-stage 7", deiNone, false},
    {'H', 0, 0x0700, dkList, dvAll, 0x00, pliMinPowerLoss, 1, V(1), V(0), V(0), "", "Momentary stop and restart selection", deiNone, false},
    {'H', 1, 0x0701, dkNumber, dvAll, 0x00, pliNone, 10, V(800), V(0), V(0), "sec.", "Restart time of automatic reset", deiNone, false},  // chosen
    {'H', 2, 0x0702, dkNumber, dvAll, 0x00, pliNone, 1, V(10), V(0), V(0), "", "Times of automatic reset", deiNone, false},  // chosen
    {'H', 3, 0x0703, dkList, dvAll, 0x00, pliRestModeSet, 1, V(1), V(0), V(0), "", "Reset Mode Setting", deiNone, false},
    {'H', 4, 0x0704, dkList, dvAll, 0x00, pliDirRunAft, 1, V(1), V(0), V(1), "", "Direct Running After Power Up", deiNone, false},
    {'H', 5, 0x0705, dkNumber, dvAll, 0x00, pliNone, 10, V(300), V(1), V(1), "sec.", "Delay-ON Timer", deiNone, false},  // chosen
    {'H', 6, 0x0706, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0.1), V(1.5), "Hz", "DC Injection Braking Starting Frequency", deiNone, false},  // chosen
    {'H', 7, 0x0707, dkNumber, dvAll, 0x00, pliNone, 10, V(20), V(0), V(5), "%", "DC Injection Braking Current", deiNone, false},  // chosen
    {'H', 8, 0x0708, dkNumber, dvAll, 0x00, pliNone, 10, V(25.5), V(0), V(0.5), "sec.", "DC Injection Braking Time at Stop", deiNone, false},  // chosen
    {'H', 9, 0x0709, dkList, dvAll, 0x00, pliStopModeSelection, 1, V(1), V(0), V(0), "", "Stopping Method", deiNone, false},
    {'I', 0, 0x0800, dkList, dvAll, 0x00, pliStallPreventionFunc, 1, V(15), V(0), V(0), "", "Trip prevention function", deiNone, false},
    {'I', 1, 0x0801, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(200), "%", "Trip prevention level in acceleration", deiNone, false},  // chosen
    {'I', 2, 0x0802, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(200), "%", "Trip prevention level in deceleration", deiNone, false},  // chosen
    {'I', 3, 0x0803, dkNumber, dvAll, 0x08, pliNone, 1, V(200), V(50), V(200), "%", "Trip prevention level in operation", deiNone, false},  // chosen
    {'I', 4, 0x0804, dkNumber, dvAll, 0x00, pliNone, 10, R(rtOvervoltageMaximum), R(rtOvervoltageMinimum), R(rtOvervoltageDefault), "VDC", "Over voltage Prevention Level in Run Mode", deiNone, false},
    {'I', 5, 0x0805, dkList, dvAll, 0x00, pliMotorOverloadProtectionOL1, 1, V(7), V(0), V(1), "", "Selection for motor overload protection", deiNone, false},
    {'I', 6, 0x0806, dkList, dvAll, 0x00, pliStartUpModeOverloadProtectionOpOL1, 1, V(1), V(0), V(0), "", "Start-up mode of overload protection operation", deiNone, false},
    {'I', 7, 0x0807, dkList, dvAll, 0x00, pliOvHtProt, 1, V(3), V(0), V(1), "", "Over heat Protection (cooling fan control)", deiNone, false},
    {'I', 8, 0x0808, dkList, dvAll, 0x00, pliAVRFunc, 1, V(5), V(0), V(4), "", "AVR Function (Auto Voltage Regulation)", deiNone, false},
    {'I', 9, 0x0809, dkList, dvAll, 0x00, pliInvalidValidSelection, 1, V(1), V(0), V(0), "", "Input phase lost protection", deiNone, false},
    {'I', 10, 0x080A, dkList, dvAll, 0x20, pliPTC, 1, V(3), V(0), V(0), "", "PTC Overheat Function", deiNone, false},
    {'I', 11, 0x080B, dkNumber, dvAll, 0x20, pliNone, 100, V(10), V(0), V(0.2), "sec.", "PTC Signal Smoothing Time", deiNone, false},
    {'I', 12, 0x080C, dkNumber, dvAll, 0x20, pliNone, 1, V(300), V(0), V(60), "sec.", "PTC Detection Time Delay", deiNone, false},
    {'I', 13, 0x080D, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(0.7), "V", "PTC Protection Level", deiNone, false},
    {'I', 14, 0x080E, dkNumber, dvAll, 0x20, pliNone, 10, V(10), V(0), V(0.3), "V", "PTC Detection Level Reset", deiNone, false},
    {'I', 15, 0x080F, dkNumber, dvAll, 0x20, pliNone, 10, V(10), V(0), V(0.5), "V", "PTC Warning Level", deiNone, false},
    {'I', 16, 0x0810, dkNumber, dvAll, 0x20, pliNone, 10, V(50), V(10), V(50), "°C", "Fan Control Temperature Level", deiNone, false},
    {'J', 0, 0x0900, dkNumber, dvAll, 0x04, pliNone, 1, V(254), V(1), V(1), "", "Assigned Communication Station Number", deiNone, false},  // chosen
    {'J', 1, 0x0901, dkList, dvAll, 0x00, pliRTUCd, 1, V(1), V(0), V(0), "", "RTU code /ASCII code select", deiNone, false},
    {'J', 2, 0x0902, dkList, dvAll, 0x04, pliBaudRate, 1, V(3), V(0), V(2), "", "Baud Rate Setting", deiNone, false},
    {'J', 3, 0x0903, dkList, dvAll, 0x04, pliStopBit, 1, V(1), V(0), V(0), "", "Stop Bit Selection", deiNone, false},
    {'J', 4, 0x0904, dkList, dvAll, 0x04, pliParity, 1, V(2), V(0), V(0), "", "Parity Selection", deiNone, false},
    {'J', 5, 0x0905, dkList, dvAll, 0x04, pliPaDTF, 1, V(1), V(0), V(0), "", "Data Format Selection", deiNone, false},
    {'J', 6, 0x0906, dkNumber, dvAll, 0x00, pliNone, 10, V(25.5), V(0), V(0), "sec.", "Communication time-out detection time", deiNone, false},  // chosen
    {'J', 7, 0x0907, dkList, dvAll, 0x00, pliComTimeOut, 1, V(3), V(0), V(0), "", "Communication time-out operation selection", deiNone, false},
    {'J', 8, 0x0908, dkNumber, dvAll, 0x00, pliNone, 1, V(20), V(1), V(3), "", "Error 6 verification time.", deiNone, false},  // chosen
    {'J', 9, 0x0909, dkNumber, dvAll, 0x00, pliNone, 1, V(65), V(5), V(5), "ms", "Drive Transmit delay Time(ms)", deiNone, false},  // chosen
    {'J', 10, 0x090A, dkNumber, dvAll, 0x20, pliNone, 1, V(254), V(1), V(1), "", "BACNet Stations", deiNone, false},  // chosen
    {'K', 0, 0x0A00, dkList, dvAll, 0x00, pliPIDTargetValue, 1, V(4), V(0), V(1), "", "PID target value source setting", deiNone, false},
    {'K', 1, 0x0A01, dkList, dvAll, 0x00, pliPIDTargetValue, 1, V(3), V(0), V(2), "", "PID feedback value source setting", deiNone, false},
    {'K', 2, 0x0A02, dkNumber, dvAll, 0x00, pliNone, 10, V(100), V(0), V(0), "%", "PID Target Value", deiNone, false},  // chosen
    {'K', 3, 0x0A03, dkList, dvAll, 0x00, pliPIDControlMode, 1, V(4), V(0), V(0), "", "PID control mode", deiNone, false},
    {'K', 4, 0x0A04, dkNumber, dvAll, 0x10, pliNone, 100, V(10), V(0), V(1), "", "PID Feedback Gain", deiNone, false},  // chosen
    {'K', 5, 0x0A05, dkNumber, dvAll, 0x10, pliNone, 10, V(10), V(0), V(1), "", "Proportional Gain", deiNone, false},  // chosen
    {'K', 6, 0x0A06, dkNumber, dvAll, 0x10, pliNone, 100, V(100), V(0), V(1), "sec.", "Integration Time", deiNone, false},  // chosen
    {'K', 7, 0x0A07, dkNumber, dvAll, 0x10, pliNone, 100, V(10), V(0), V(0), "sec.", "Differentiation Time", deiNone, false},  // chosen
    {'K', 8, 0x0A08, dkList, dvAll, 0x00, pliPosNeg, 1, V(1), V(0), V(0), "", "PID Offset", deiNone, false},
    {'K', 9, 0x0A09, dkNumber, dvAll, 0x10, pliNone, 1, V(109), V(0), V(0), "%", "PID Offset Adjust", deiNone, false},  // chosen
    {'K', 10, 0x0A0A, dkNumber, dvAll, 0x10, pliNone, 10, V(2.5), V(0), V(0), "sec.", "PID Output Lag Filter Time", deiNone, false},  // chosen
    {'K', 11, 0x0A0B, dkList, dvAll, 0x00, pliPIDFeedbackLossDetection, 1, V(2), V(0), V(0), "", "PID Feedback Loss Detection", deiNone, false},
    {'K', 12, 0x0A0C, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "PID Feedback Loss Level", deiNone, false},  // chosen
    {'K', 13, 0x0A0D, dkNumber, dvAll, 0x00, pliNone, 10, V(10), V(0), V(1), "sec.", "PID Feedback Loss Time", deiNone, false},  // chosen
    {'K', 14, 0x0A0E, dkNumber, dvAll, 0x10, pliNone, 1, V(109), V(0), V(100), "%", "PID integral limit", deiNone, false},  // chosen
    {'K', 15, 0x0A0F, dkNumber, dvAll, 0x00, pliNone, 1, V(9999), V(0), V(0), "sec.", "Integral Value Reset", deiNone, false},  // chosen
    {'K', 16, 0x0A10, dkNumber, dvAll, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "Allowable Integration Error Margin", deiNone, false},  // chosen
    {'K', 17, 0x0A11, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0), "Hz", "Start frequency of PID sleep", deiNone, false},  // chosen
    {'K', 18, 0x0A12, dkNumber, dvAll, 0x00, pliNone, 10, V(255.5), V(0), V(0), "sec.", "Delay time of PID sleep", deiNone, false},  // chosen
    {'K', 19, 0x0A13, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0), "Hz", "Frequency of PID waking up", deiNone, false},  // chosen
    {'K', 20, 0x0A14, dkNumber, dvAll, 0x00, pliNone, 10, V(255.5), V(0), V(0), "sec.", "Delay time of PID waking up", deiNone, false},  // chosen
    {'K', 21, 0x0A15, dkNumber, dvAll, 0x00, pliNone, 1, V(999), V(0), V(100), "", "Max PID Feedback Setting", deiNone, false},  // chosen
    {'K', 22, 0x0A16, dkNumber, dvAll, 0x00, pliNone, 1, V(999), V(0), V(0), "", "Min PID Feedback Setting", deiNone, false},  // chosen
    {'L', 0, 0x0B00, dkList, dvAll, 0x00, pliPIDDirectionLock, 1, V(1), V(0), V(0), "", "Direction Lock Selection", deiNone, false},
    {'L', 1, 0x0B01, dkNumber, dvAll, 0x00, pliNone, 1, V(16), V(1), V(5), "kHz", "Carrier Frequency", deiNone, false},  // chosen
    {'L', 2, 0x0B02, dkList, dvAll, 0x00, pliCarrieModeSel, 1, V(2), V(0), V(0), "", "Carrier mode Selection", deiNone, false},
    {'L', 3, 0x0B03, dkList, dvAll, 0x00, pliInvalidValidSelection, 1, V(1), V(0), V(0), "", "Carrier Frequency Reduction by temperature rise", deiNone, false},
    {'L', 4, 0x0B04, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 1", deiNone, false},  // chosen
    {'L', 5, 0x0B05, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 2", deiNone, false},  // chosen
    {'L', 6, 0x0B06, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 3", deiNone, false},  // chosen
    {'L', 7, 0x0B07, dkNumber, dvAll, 0x00, pliNone, 100, V(4), V(0), V(0.2), "sec.", "S-Curve Acc 4", deiNone, false},  // chosen
    {'L', 8, 0x0B08, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0), "Hz", "Skip frequency 1", deiNone, false},  // chosen
    {'L', 9, 0x0B09, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0), "Hz", "Skip frequency 2", deiNone, false},  // chosen
    {'L', 10, 0x0B0A, dkNumber, dvAll, 0x00, pliNone, 100, V(650), V(0), V(0), "Hz", "Skip frequency 3", deiNone, false},  // chosen
    {'L', 11, 0x0B0B, dkNumber, dvAll, 0x00, pliNone, 100, V(30), V(0), V(0), "Hz", "Skip frequency width", deiNone, false},  // chosen
    {'L', 13, 0x0B0D, dkList, dvAll, 0x20, pliRegenModeSel, 1, V(2), V(0), V(0), "", "Regeneration Prevention Function", deiNone, false},
    {'L', 14, 0x0B0E, dkNumber, dvAll, 0x20, pliNone, 1, R(rtRegenMaximum), R(rtRegenMinimum), R(rtRegenDefault), "VDC", "Regeneration Prevention Voltage Level", deiNone, false},
    {'L', 15, 0x0B0F, dkNumber, dvAll, 0x20, pliNone, 100, V(10), V(0), V(3), "Hz", "Regeneration Prevention Frequency Limit", deiNone, false},  // chosen
    {'L', 16, 0x0B10, dkNumber, dvAll, 0x20, pliNone, 1, V(200), V(0), V(100), "%", "Regeneration Prevention Voltage Gain", deiNone, false},  // chosen
    {'L', 17, 0x0B11, dkNumber, dvAll, 0x20, pliNone, 1, V(200), V(0), V(100), "%", "Regeneration Prevention Frequency Gain", deiNone, false},  // chosen
    {'L', 18, 0x0B12, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(20), "", "Speed Loop Proportional gain", deiNone, false},  // chosen
    {'L', 19, 0x0B13, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(10), "", "Speed Loop Integral gain", deiNone, false},  // chosen
    {'L', 20, 0x0B14, dkNumber, dvAll, 0x20, pliNone, 1, V(100), V(0), V(0), "", "Speed Loop Differential gain", deiNone, false},  // chosen
    {'M', 0, 0x0C00, dkBitField, dvAll, 0x00, pliNone, 1, V(65535), V(0), V(0), "", "Extended Display Mode", deiNone, false},
    {'M', 1, 0x0C01, dkList, dvAll, 0x00, pliFeedbackDisplayMode, 1, V(2), V(0), V(0), "", "PID Feedback Display Mode", deiNone, false},
    {'M', 2, 0x0C02, dkList, dvAll, 0x00, pliFeedbackDisplayUnit, 1, V(4), V(0), V(0), "", "PID Feedback Display Unit Setting", deiNone, false},
    {'M', 3, 0x0C03, dkNumber, dvAll, 0x10, pliNone, 1, V(65535), V(0), V(1800), "", "Custom Units (Line Speed) Display Mode", deiNone, false},  // chosen
    {'M', 4, 0x0C04, dkList, dvAll, 0x00, pliCustomUnitsLineSpeedDisplayMode, 1, V(4), V(0), V(0), "", "Custom Units Display Mode", deiNone, false},
    {'M', 5, 0x0C05, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Status display of digital I/O terminals", deiNone, false},
    {'N', 0, 0x0D00, dkNumber, dvAll, 0x04, pliNone, 1, V(9999), V(0), V(0), "", "Drive Horsepower Code", deiNone, false},
    {'N', 1, 0x0D01, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Software Version", deiNone, false},
    {'N', 2, 0x0D02, dkNumber, dvAll, 0x04, pliNone, 1, V(0), V(0), V(0), "", "Fault Log", deiNone, false},
    {'N', 3, 0x0D03, dkNumber, dvAll, 0x04, pliNone, 1, V(23), V(0), V(0), "hr", "Cumulative operation hours 1", deiNone, false},  // chosen
    {'N', 4, 0x0D04, dkNumber, dvAll, 0x04, pliNone, 1, V(65535), V(0), V(0), "day", "Cumulative operation hours 2", deiNone, false},  // chosen
    {'N', 5, 0x0D05, dkList, dvAll, 0x10, pliCumulativeOperationTime, 1, V(1), V(0), V(0), "", "Selection of cumulative operation time", deiNone, false},
    {'N', 6, 0x0D06, dkList, dvAll, 0x10, pliParametersLocked, 1, V(3), V(0), V(0), "", "Parameters locked", deiNone, false},
    {'N', 7, 0x0D07, dkNumber, dvAll, 0x00, pliNone, 1, V(9999), V(0), V(0), "", "Parameter password function", deiNone, false},  // chosen
    {'N', 8, 0x0D08, dkList, dvAll, 0x04, pliRestoreFactorySetting, 1, V(1350), V(0), V(0), "", "Restore factory setting", deiNone, false},
    {'O', 0, 0x0E00, dkList, dvFrom8, 0x00, pliFuncSelPmp, 1, V(1), V(0), V(0), "", "Function Selection", deiNone, false},
    {'O', 1, 0x0E01, dkList, dvFrom8, 0x00, pliSetSinMulPmp, 1, V(4), V(0), V(0), "", "Pump Mode", deiNone, false},
    {'O', 2, 0x0E02, dkType33, dvFrom8, 0x00, pliNone, 100, V(650), V(0.1), V(4), "PSI", "Operation Pressure Setting", deiPressure08, false},
    {'O', 3, 0x0E03, dkType33, dvFrom8, 0x00, pliNone, 100, V(650), V(0.1), V(10), "PSI", "Maximum Pressure Setting", deiPressure09, false},
    {'O', 4, 0x0E04, dkList, dvFrom8, 0x00, pliPmpPres, 1, V(1), V(0), V(0), "", "Pump Pressure Command Source", deiNone, false},
    {'O', 5, 0x0E05, dkList, dvFrom8, 0x00, pliDispModeSelPmp, 1, V(2), V(0), V(0), "", "Display Mode Selection", deiNone, false},
    {'O', 6, 0x0E06, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(3), "", "Proportion Gain (P)", deiNone, false},  // chosen
    {'O', 7, 0x0E07, dkNumber, dvFrom8, 0x00, pliNone, 10, V(100), V(0), V(0.5), "sec.", "Integral Time (I)", deiNone, false},  // chosen
    {'O', 8, 0x0E08, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(0), "sec.", "Differential Time (D)", deiNone, false},  // chosen
    {'O', 9, 0x0E09, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(1), V(5), "PSI", "Tolerance Range of Constant Pressure", deiPressure01, false},
    {'O', 10, 0x0E0A, dkNumber, dvFrom8, 0x00, pliNone, 100, V(599), V(0), V(30), "Hz", "Sleep Frequency of Constant Pressure", deiNone, false},  // chosen
    {'O', 11, 0x0E0B, dkNumber, dvFrom8, 0x00, pliNone, 1, V(255), V(0), V(0), "sec.", "Sleep Time of Constant Pressure", deiNone, false},  // chosen
    {'O', 12, 0x0E0C, dkType31, dvFrom8, 0x00, pliNone, 100, V(650), V(0), V(50), "PSI", "Maximum Pressure Limit", deiPressure02, false},
    {'O', 13, 0x0E0D, dkNumber, dvFrom8, 0x00, pliNone, 10, V(255), V(0), V(0), "sec.", "Warning Time of High Pressure", deiNone, false},  // chosen
    {'O', 14, 0x0E0E, dkNumber, dvFrom8, 0x00, pliNone, 10, V(600), V(0), V(0), "sec.", "Stop Time of High Pressure", deiNone, false},  // chosen
    {'O', 15, 0x0E0F, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(0), V(5), "PSI", "Minimum Pressure Limit", deiPressure03, false},
    {'O', 16, 0x0E10, dkNumber, dvFrom8, 0x00, pliNone, 10, V(600), V(0), V(0), "sec.", "Warning Time of Low Pressure", deiNone, false},  // chosen
    {'O', 17, 0x0E11, dkNumber, dvFrom8, 0x00, pliNone, 10, V(600), V(0), V(0), "sec.", "Fault Stop Time of Low Pressure", deiNone, false},  // chosen
    {'O', 18, 0x0E12, dkNumber, dvFrom8, 0x00, pliNone, 1, V(600), V(0), V(0), "sec.", "Detection Time of Loss Pressure", deiNone, false},  // chosen
    {'O', 19, 0x0E13, dkNumber, dvFrom8, 0x00, pliNone, 1, V(100), V(0), V(0), "%", "Detection Proportion of Loss Pressure", deiNone, false},  // chosen
    {'O', 20, 0x0E14, dkList, dvFrom8, 0x00, pliPrePresLev, 1, V(1), V(0), V(1), "", "Percentage of Pressure Level", deiPumpUnitSelection, false},
    {'O', 22, 0x0E16, dkNumber, dvFrom8, 0x00, pliNone, 100, V(599), V(0), V(48), "Hz", "Slave Trip Frequency", deiNone, false},  // chosen
    {'O', 23, 0x0E17, dkList, dvFrom8, 0x00, pliDirWatPre, 1, V(1), V(0), V(1), "", "Direction of Water Pressure Detection", deiNone, false},
    {'O', 24, 0x0E18, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(0), V(1), "PSI", "Range of Water Presure Detection", deiPressure04, false},
    {'O', 25, 0x0E19, dkNumber, dvFrom8, 0x00, pliNone, 1, V(7200), V(0), V(0), "sec.", "Period of Water Presure Detection", deiNone, false},  // chosen
    {'O', 26, 0x0E1A, dkNumber, dvFrom8, 0x00, pliNone, 10, V(3600), V(0.1), V(5), "sec.", "Acceleration Time of Water Pressure Detection", deiNone, false},  // chosen
    {'O', 27, 0x0E1B, dkNumber, dvFrom8, 0x00, pliNone, 10, V(3600), V(0.1), V(5), "sec.", "Deceleration Time of Water Pressure Detection", deiNone, false},  // chosen
    {'O', 28, 0x0E1C, dkNumber, dvFrom8, 0x00, pliNone, 100, V(599), V(0), V(0), "Hz", "Foreced Run Command", deiNone, false},  // chosen
    {'O', 29, 0x0E1D, dkType32, dvFrom8, 0x00, pliNone, 1, V(240), V(0), V(3), "Hr", "Switching Time of Multiple Pumps in Parallel", deiNone, false},
    {'O', 30, 0x0E1E, dkNumber, dvFrom8, 0x00, pliNone, 1, V(255), V(0), V(2), "sec.", "Detection Time of Multiple Pumps in Parallel Running Start", deiNone, false},  // chosen
    {'O', 31, 0x0E1F, dkList, dvFrom8, 0x00, pliSyncSelMul, 1, V(3), V(0), V(1), "", "Synchronous Selection Multi-pump", deiNone, false},
    {'O', 34, 0x0E22, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(0), V(5), "PSI", "Tolerance Range of Constant Pressure 2", deiPressure05, false},
    {'O', 36, 0x0E24, dkList, dvFrom8, 0x00, pliPumpUnitSel, 1, V(3), V(0), V(0), "", "PUMP Unit Display", deiPumpUnits, false},
    {'O', 37, 0x0E25, dkNumber, dvFrom8, 0x00, pliNone, 10, V(100), V(0), V(0), "sec.", "Leakage Detection Time", deiNone, false},  // chosen
    {'O', 38, 0x0E26, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(1), V(1), "PSI", "Pressure Variation of Leakage Detection Restart", deiPressure06, false},
    {'O', 39, 0x0E27, dkType31, dvFrom8, 0x00, pliNone, 1, V(65000), V(1), V(1), "PSI", "Pressure Tolerance Range of Leakage Detection Restart", deiPressure07, false},
    {'O', 71, 0x0E47, dkNumber, dvFrom8, 0x00, pliNone, 100, V(650), V(0.1), V(10), "PSI", "Maximum Pressure Setting ", deiNone, false},  // chosen
    {'O', 72, 0x0E48, dkList, dvFrom8, 0x00, pliTimeSelect, 1, V(1), V(0), V(0), "", "Switching Time of Alternation in Parallel", deiAlternationTimeSelection, false},
    {'O', 73, 0x0E49, dkList, dvFrom8, 0x00, pliDisEna, 1, V(1), V(0), V(0), "", "Slave Wake-up Selection", deiNone, false},
    {'O', 74, 0x0E4A, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(3), "", "Proportion Gain 2 (P)", deiNone, false},  // chosen
    {'O', 75, 0x0E4B, dkNumber, dvFrom8, 0x00, pliNone, 10, V(100), V(0), V(0.5), "sec.", "Integral Time 2 (I)", deiNone, false},  // chosen
    {'O', 76, 0x0E4C, dkNumber, dvFrom8, 0x00, pliNone, 100, V(10), V(0), V(0), "sec.", "Differential Time 2 (D)", deiNone, false},  // chosen
    {'O', 77, 0x0E4D, dkNumber, dvFrom8, 0x00, pliNone, 1, V(100), V(0), V(10), "%", "Water Pressure Detection Level", deiNone, false},  // chosen
};
// The set is 18 rows shorter than the main set: registers 0x0205 to 0x0213, 0x070A to 0x070C,
// 0x0E23 and 0x0E4E to 0x0E50 have no row here. Other rows that this version does not show are
// kept and marked hidden with flag 0x20 instead, for example the PTC rows 0x080A to 0x080F. No row
// has the variant mark, so a change for version 1300 is made in this table and never in VARIANTS.
static_assert(std::size(ROWS_1300) == SET_1300_ROWS);

} // namespace

// Values per model index 1 to 19 (1 to 3: 100 V, 4 to 12: 200 V, 13 to 19: 400 V).
const std::array<TDriveRatingTable, rtCount - 1> DriveRatingTables = {
    TDriveRatingTable{rtMotorVoltageDefault, {C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(440), C(440), C(440), C(440), C(440), C(440), C(440)}},
    TDriveRatingTable{rtMotorVoltageMinimum, {C(198), C(198), C(198), C(198), C(198), C(198), C(198), C(198), C(198), C(198), C(198), C(198), C(323), C(323), C(323), C(323), C(323), C(323), C(323)}},
    TDriveRatingTable{rtMotorVoltageMaximum, {C(256), C(256), C(256), C(256), C(256), C(256), C(256), C(256), C(256), C(256), C(256), C(256), C(528), C(528), C(528), C(528), C(528), C(528), C(528)}},
    TDriveRatingTable{rtHuntingGain, {C(7), C(7), C(7), C(7), C(7), C(7), C(7), C(7), C(7), C(7), C(7), C(7), C(0), C(0), C(0), C(0), C(0), C(0), C(0)}},
    TDriveRatingTable{rtNoLoadCurrent, {C(0.5), C(0.9), C(1.7), C(0.5), C(0.9), C(1.7), C(1.7), C(3.1), C(4.4), C(6.8), C(10), C(13), C(0.8), C(1.5), C(2.2), C(3.4), C(5), C(6.3), C(9.2)}},
    TDriveRatingTable{rtNoLoadCurrent1300, {C(0.5), C(0.9), C(1.7), C(0.5), C(0.9), C(1.7), C(1.7), C(2.8), C(4), C(6.8), C(10), C(13), C(1.7), C(2.8), C(4), C(3.4), C(5), C(6.3), C(9.2)}},
    TDriveRatingTable{rtRatedCurrent, {C(1), C(1.9), C(3.4), C(1), C(1.9), C(3.4), C(3.4), C(6.1), C(8.7), C(13.5), C(20.1), C(25.1), C(1.7), C(3.1), C(4.2), C(10.1), C(10.1), C(12.6), C(18.6)}},
    TDriveRatingTable{rtRatedSpeed, {C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1710), C(1715), C(1735), C(1745), C(1750), C(1750), C(1710), C(1715), C(1735), C(1745), C(1750), C(1750), C(1760)}},
    TDriveRatingTable{rtRatedSpeed1300, {C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680), C(1680)}},
    TDriveRatingTable{rtRatedVoltageDefault, {C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(220), C(440), C(440), C(440), C(440), C(440), C(440), C(440)}},
    TDriveRatingTable{rtRatedVoltageMinimum, {C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(100), C(100), C(100), C(100), C(100), C(100), C(100)}},
    TDriveRatingTable{rtRatedVoltageMaximum, {C(240), C(240), C(240), C(240), C(240), C(240), C(240), C(240), C(240), C(240), C(240), C(240), C(480), C(480), C(480), C(480), C(480), C(480), C(480)}},
    TDriveRatingTable{rtRatedPower, {C(0.2), C(0.4), C(0.8), C(0.2), C(0.4), C(0.5), C(0.8), C(1.5), C(2.2), C(3.7), C(5.5), C(7.5), C(0.8), C(1.5), C(2.2), C(3.7), C(5.5), C(7.5), C(11)}},
    TDriveRatingTable{rtStatorGain, {C(400), C(400), C(380), C(400), C(400), C(380), C(380), C(300), C(484), C(260), C(240), C(220), C(386), C(425), C(400), C(300), C(240), C(220), C(200)}},
    TDriveRatingTable{rtRotorGain, {C(300), C(300), C(300), C(300), C(350), C(300), C(300), C(280), C(240), C(200), C(160), C(150), C(350), C(300), C(280), C(300), C(160), C(150), C(140)}},
    TDriveRatingTable{rtSlipGain, {C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(50), C(75), C(50), C(80), C(50), C(50), C(50), C(30), C(70), C(100), C(70)}},
    TDriveRatingTable{rtNoLoadSlipGain, {C(100), C(100), C(100), C(100), C(100), C(100), C(100), C(100), C(100), C(80), C(50), C(90), C(100), C(100), C(100), C(50), C(90), C(90), C(90)}},
    TDriveRatingTable{rtBrakeOnDefault, {C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(780), C(780), C(780), C(780), C(780), C(780), C(780)}},
    TDriveRatingTable{rtBrakeLevelMaximum, {C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(800), C(800), C(800), C(800), C(800), C(800), C(800)}},
    TDriveRatingTable{rtBrakeOffDefault, {C(340), C(340), C(340), C(340), C(340), C(340), C(340), C(340), C(340), C(340), C(340), C(340), C(760), C(760), C(760), C(760), C(760), C(760), C(760)}},
    TDriveRatingTable{rtBrakeOffDefaultLater, {C(360), C(360), C(360), C(360), C(360), C(360), C(360), C(360), C(360), C(360), C(360), C(360), C(760), C(760), C(760), C(760), C(760), C(760), C(760)}},
    TDriveRatingTable{rtOvervoltageDefault, {C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(760), C(760), C(760), C(760), C(760), C(760), C(760)}},
    TDriveRatingTable{rtOvervoltageMinimum, {C(350), C(350), C(350), C(350), C(350), C(350), C(350), C(350), C(350), C(350), C(350), C(350), C(700), C(700), C(700), C(700), C(700), C(700), C(700)}},
    TDriveRatingTable{rtOvervoltageMaximum, {C(390), C(390), C(390), C(390), C(390), C(390), C(390), C(390), C(390), C(390), C(390), C(390), C(780), C(780), C(780), C(780), C(780), C(780), C(780)}},
    TDriveRatingTable{rtRegenDefault, {C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(380), C(760), C(760), C(760), C(760), C(760), C(760), C(760)}},
    TDriveRatingTable{rtRegenMinimum, {C(300), C(300), C(300), C(300), C(300), C(300), C(300), C(300), C(300), C(300), C(300), C(300), C(600), C(600), C(600), C(600), C(600), C(600), C(600)}},
    TDriveRatingTable{rtRegenMaximum, {C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(400), C(800), C(800), C(800), C(800), C(800), C(800), C(800)}},
};

// The rows come in ascending register order, and the table build walks them front to back, so a
// row's place here decides its place among the parameters. In each row the register must agree
// with group and number: group O is the fifteenth letter, counted from 0 as 14, so number 2 gives
// 14 x 256 + 2 = 0x0E02. The columns are those of index 0; a caller that works for another
// software version has to pass each row through Default_ResolveRow before using it.
std::span<const TDefRow> Default_MainSetRows()
{
    // The array converts to a span that carries its own length, so callers need no separate count.
    // Nothing is copied: the span and references to its rows point into constant data that lives
    // as long as the program, which is why the build can keep working with a row by reference.
    return MAIN_ROWS;
}

// A complete table of its own rather than a list of differences, because many rows share a
// register with the main set but not its scale or range. Register 0x0A06 has divisor 10 and
// default 10 in the main set but divisor 100 and default 1 here; register 0x0302 allows 0 to 20
// with default 2 there and 0 to 53 with default 8 here. A correction to one set therefore does not
// reach the other, and a row copied across needs every column compared.
std::span<const TDefRow> Default_Set1300Rows()
{
    // These rows are ready for use as they stand: unlike main-set rows they are not to be resolved
    // by software version. Columns taken from the rating tables still depend on the model index,
    // for example the no-load current of 0x0200, which has its own table for this set: model index
    // 8 gives 2.8 A here and 3.1 A in the main set.
    return ROWS_1300;
}

// The order of the entries matters, since the search ends at the first match. Register 0x070A has
// two entries from index 8 on: with model code 205 to 999 the first gives a maximum of 100 and a
// default of 50, with any other code the second gives 20 and 0. Swapped, the general entry would
// hide the special one. For register 0x030B, index 4 gives maximum 15 and default 1, index 8 gives
// 18 and 1, index 9 gives 23 and 1, index 10 onwards gives 23 and 0, and indexes 5 to 7 keep the
// main-set 15 and 0.
std::span<const TDefVariant> Default_Variants()
{
    // An entry replaces the whole row, not single columns, so it has to repeat the unchanged ones
    // as well, including group, number, register, role and the variant mark. That also lets it
    // change the nature of a row: 0x0213 is a read-only number up to index 2 and a writable list
    // from index 3. Ranges are table indexes, not version numbers, and none starts below 3, so
    // index 2 builds the same columns as index 0. A new entry also needs the variant mark on its
    // main-set row; at present exactly the rows listed here have it.
    return VARIANTS;
}
