// What the status and fault-diagnosis window reads and shows, without the
// window: one status step (node check and the drive's signal groups), the
// indicators taken from the drive model, and the window's status texts.
#pragma once

#include "panels/livestatus.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The indicators of the status page as the drive model holds them.
struct TStatusIndicators
{
    bool Ready = false;
    bool Fault = false;
    bool Stop = false;
    bool Run = false;
    bool Forward = false;
    bool Reverse = false;
    std::array<QString, 5> Values; // U01..U05: reference, output frequency, current, voltage, DC bus
    std::array<bool, 5> Inputs{};  // S1..S5
    bool FaultLed = false;
    QString FaultText;
    QString Ai1Percent;
    QString Ai1Volts;
    QString Ai2Percent;
    QString Ai2Milliamps;
    bool Relay = false;

    bool operator==(const TStatusIndicators &) const = default;
};

// Captions and units of the five running values, in the order of Values.
inline const std::array<const char *, 5> StatusValueCaptions{"Frequency Reference", "Output Frequency",
                                                             "Output Current", "Output Voltage", "DC Bus Voltage"};
inline const std::array<const char *, 5> StatusValueUnits{"Hz", "Hz", "A", "V", "Vdc"};

// The indicators from the drive model; with the demo flag the signals take
// new demo values first.
TStatusIndicators Status_ReadIndicators(bool demo);

// What a reading shows when the drive could not be read.
inline const QString StatusNotAvailableText = QStringLiteral("-");
// The indicators once the drive no longer answers: every lamp dark and every
// reading not available, so nothing of its last state passes for its state now.
TStatusIndicators Status_NotAvailable();

// The signal groups that the drive model defines (bit g for group g, 1..8).
// The status step reads exactly these: a group without signals has no
// registers to read.
std::uint16_t Status_SignalGroupMask();

// One status read: node check, then the signal groups, both with errors
// ignored automatically and the abort flag as cancel flag. False when either failed.
// nodeChecked, when given, is called between the two (the window's progress bar).
bool Status_ReadStatusBlock(std::uint8_t address, const volatile bool *abort,
                            const std::function<void()> &nodeChecked = {});

// Texts of the status bar (its connection text is LiveStatus_ConnectionText),
// of the report's online label and of the caption.
QString Status_StateText(const TLiveStatusState &state);
QString Status_ReportOnlineLabel(bool online, bool demoRunning);
QString Status_Caption(bool online);

inline const QString StatusOfflineMessage = QStringLiteral(
    "You are currently OFFLINE, in order to view status real-time you must first establish communication with the "
    "unit.\rSelect the \"Go Online\" option from the main window to establish communication.");
inline const QString StatusFailedMessage = QStringLiteral("Communication failed no Status Report Available");
inline const QString StatusLostMessage = QStringLiteral("Communication has been lost.");
