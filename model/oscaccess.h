// Access to the monitor signals of SignalList, whose live value is column 7:
// decoding of received register words (bit fields, masks, scaling by
// constants or by other items' values) and encoding back into a word; limits,
// units, decimals and display texts by kind; demo values for the offline
// demonstrations; the table of signal numbers of older monitor files and the
// signals offered by the selection lists of the live windows.
//
// Every routine takes the list (normally SignalList) first and does nothing
// for an invalid item number: it returns 0, an empty text or false.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <cstdint>
#include <random>
#include <vector>

// ---- Kinds -------------------------------------------------------------------------
bool Osc_IsNumeric(const TDriveItemList &list, int n);      // kind 0
// Kind 20, or kind 50 with an item list: the value is shown as the text of its item.
bool Osc_IsTextSignal(const TDriveItemList &list, int n);
bool Osc_IsTextSignalRecord(const PRM_REC &rec);           // kind 20, or kind 50 with an item list
bool Osc_IsMultiRegister(const TDriveItemList &list, int n); // kinds 22, 34, 35
bool Osc_IsAdvanced(const TDriveItemList &list, int n);     // kind 50

// ---- Values ----------------------------------------------------------------------------
Currency Osc_GetColumnValue(const TDriveItemList &list, int n);
Currency Osc_GetChainValue(const TDriveItemList &list, int n);
// With the demo flag a new demo value is stored first.
Currency Osc_GetValue(const TDriveItemList &list, int n, bool demo);
void Osc_SetColumnValue(const TDriveItemList &list, int n, Currency value);
void Osc_SetValue(const TDriveItemList &list, int n, Currency value);
// Decodes a received register word and stores the value.
void Osc_SetFromRegister(const TDriveItemList &list, int n, std::uint16_t word);
// The register word of the current value.
std::uint16_t Osc_GetRegisterValue(const TDriveItemList &list, int n);

// An advanced value: the scale-table entry of a scaling role, the divisor,
// maximum, minimum or value of the item that plays a role, else the constant.
Currency VarDrive_EvaluateAdvancedOscValue(const TAdvancedOscValue &value, bool demo);
std::int64_t VarDrive_EvaluateAdvancedOscInt(const TAdvancedOscValue &value, bool demo);

// ---- Limits, units, decimals --------------------------------------------------------------
Currency Osc_GetDivisor(const TDriveItemList &list, int n);
Currency Osc_GetMaximum(const TDriveItemList &list, int n);
Currency Osc_GetMinimum(const TDriveItemList &list, int n);
int Osc_GetDecimals(const TDriveItemList &list, int n);
Currency Osc_ClampValue(const TDriveItemList &list, int n, Currency value);
void Osc_GetUnitText(const TDriveItemList &list, int n, bool demo, QString &text);

// ---- Texts ---------------------------------------------------------------------------------
void Osc_GetValueText(const TDriveItemList &list, int n, const QString &defaultText, QString &text, Currency value);
void Osc_GetValueLongText(const TDriveItemList &list, int n, const QString &defaultText, QString &text, bool demo);
void Osc_GetItemText(const TDriveItemList &list, int n, bool demo, QString &text);
void Osc_GetNumberText(const TDriveItemList &list, int n, bool demo, QString &text);
void Osc_GetValueDisplayText(const TDriveItemList &list, int n, bool demo, QString &text);

// ---- Visibility and selection lists ------------------------------------------------------------
bool Osc_IsVisible(const TDriveItemList &list, int n);
// One entry per signal of SignalList: older monitor-file numbers to signal numbers.
void VarDrive_BuildLegacyIndexMap(TLegacyIndexToNumArray &table);
// Signal numbers that the selection lists offer, in list order.
std::vector<int> VarDrive_SignalSelection(bool includeText);

// ---- Demo values ------------------------------------------------------------------------------
// The random source of the demo values; tests seed it for repeatable values.
std::mt19937 &Osc_DemoRandom();
void Osc_SeedDemoRandom(std::uint32_t seed);

// Connects the signal accessors to the role access of the value routines
// (VarDrive_GetDependencyValue / VarDrive_GetDependencyText). Done when the
// program loads; calling it again does no harm.
void Osc_ConnectValueAccess();
