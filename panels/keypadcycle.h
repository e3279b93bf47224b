// The remote keypad without its window: the state of the keypad, one
// exchange with the drive (node check, the first pending command, the reads,
// one monitor line), the rules of its keys, reference entry and knob, and
// the timer's turn-taking with a running polling loop. The window owns the
// face (what it shows) and calls these; tests call them directly.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// Commands the keys leave for the next exchange.
struct TKeypadRequests
{
    bool Stop = false;
    bool Run = false;
    bool Reset = false;
    bool Forward = false;
    bool Reverse = false;
    bool Reference = false;
    bool SerialOn = false;
    bool SerialOff = false;

    void Clear() { *this = {}; }
    bool Any() const { return Stop || Run || Reset || Forward || Reverse || Reference || SerialOn || SerialOff; }
};

struct TKeypadState
{
    TKeypadRequests Requests;
    // A RESET went out to the drive at ResetClearAddress, so that drive may
    // hold the fault-reset bit in its command word (also when the RESET was
    // not confirmed: no answer came, or a garbled one, or the wait for it
    // was cut short), and it is still to be cleared there, or every later
    // command word would carry it and the next RESET would make no new edge.
    // It stays due at that drive whichever node the keypad shows, and while
    // the keypad is closed and opened again (see Keypad_ClearReset).
    bool ResetClearPending = false;
    std::uint16_t ResetClearAddress = 1;
    bool ResetOnTheLine = false; // a RESET's read-modify-write is under way
    bool Abort = false;          // cancel flag of every keypad request
    bool ReadReference = false;  // read the drive's reference in the next exchange
    bool KnobDragged = false;
    Currency MaxFrequency = 600000; // the knob's 100 %
    bool DriveRunning = false;
    bool DriveReverse = false;
    bool StopSent = false;       // a STOP or RESET went out last: RUN blinks while the drive still runs
    int MonitorSlot = 0;         // 1..5, the monitor line read last
    int MonitorCount = 0;        // above 0: the monitor lists are usable
    std::uint8_t ListsControlMode = 9;
    int NodeIndex = 0;
};

// The program's one keypad.
inline TKeypadState KeypadState;

// Keys whose picture is disabled while its command is on the line.
enum class TKeypadKey { Stop, Run, Reset, Direction };

// A monitor line whose signal has not been read yet in this session.
inline const QString KeypadLineNotRead = QStringLiteral("-");

// What the keypad window shows, and the two things the exchange reads from
// it: the reference entry and the signals chosen for the monitor lines.
struct TKeypadFace
{
    bool CommLost = false; // "Communication Lost" blinks
    bool RunLed = false;
    bool FaultLed = false;
    bool FwdLed = false;
    bool RevLed = false;
    bool SerialSequence = false;  // CSEQ: run commands from serial communication
    bool SerialReference = false; // CREF: reference from serial communication
    bool ReferenceEnabled = false; // entry and knob follow CREF
    bool FaultDisplayVisible = false;
    QString FaultLabel;            // FLT0L
    QString FaultText = QStringLiteral("-"); // FLT0F
    QString ReferenceText = QStringLiteral("0.00"); // REF1
    double KnobPosition = 0.0;     // 0..100 % of the maximum frequency
    QString ReferenceUnit = QStringLiteral("Hz");
    std::array<QString, 5> MonitorLines{KeypadLineNotRead, KeypadLineNotRead, KeypadLineNotRead, KeypadLineNotRead,
                                        KeypadLineNotRead};
    std::array<int, 5> MonitorItems{}; // signal item per line, 0 = none
    // The seven-segment display: no value (dashes) until the drive's is read.
    bool DisplayKnown = false;
    double DisplayValue = 0.0;
    int DisplayPrecision = 0;
    bool OnEnabled = true;
    bool OffEnabled = false;
    // Called before (false) and after (true) a key's command goes out.
    std::function<void(TKeypadKey key, bool enabled)> KeyEnabled;
};

inline const QString KeypadCommLostText = QStringLiteral("Communication Lost");

// ---- The exchange ---------------------------------------------------------------------
// One exchange with the drive at DriveAddress (every request with errors
// ignored automatically and the state's Abort as cancel flag).
void Keypad_Cycle(TKeypadState &state, TKeypadFace &face);

// A new keypad session: the last session's commands are dropped (they may
// belong to another drive), but not a reset clear still due (it belongs to
// the drive that got the RESET); the reference is read again against
// 60.00 Hz; and the face shows nothing of the drive (lamps dark, monitor
// lines not read) until it is read again. The face keeps its key callback.
void Keypad_Opened(TKeypadState &state, TKeypadFace &face);
// Another node picked: the keypad shows nothing of the drive it left (lamps
// dark, no reference, display and monitor lines without a value) until the
// new drive has answered, and reads the new drive's reference. Commands still
// pending were given for the drive it left: they are not sent, and the user
// is told so.
void Keypad_NodeChanged(TKeypadState &state, TKeypadFace &face);

// ---- Commands not sent ------------------------------------------------------------------------
// A command is sent only to the drive it was given for while that drive
// answers: one given while "Communication Lost" shows, or still pending when
// the drive stops answering, is dropped (sent once the link is back, it would
// start or stop the motor when nobody expects it), and so is one pending when
// another node is picked.
enum class TKeypadNotSent { NoAnswer, OtherNode };
// What the keypad says of commands it did not send.
QString Keypad_NotSentText(const TKeypadRequests &commands, TKeypadNotSent why);
// A command given while the drive answered that still did not go through
// is told with the reason: the drive refused it, or did not confirm it (its
// answers lost or garbled: it may or may not have been carried out), or it
// never went out (the read of the command word before it failed).
enum class TKeypadCommandFate { NotSent, Refused, Unconfirmed };
QString Keypad_CommandFateText(const TKeypadRequests &command, TKeypadCommandFate fate, const QString &reason);

// ---- The reset clear ------------------------------------------------------------------------
// One try of a reset clear still due: a read-modify-write of the command
// word of the drive that got the RESET, in which only the reset bit changes,
// with this cancel flag. A try cut short by the cancel flag leaves it due;
// a try that fails otherwise gives it up and warns the user which drive may
// still hold the bit. True when it went through.
bool Keypad_ClearReset(TKeypadState &state, const volatile bool *cancel);
// When the keypad closes: a reset clear still due goes out now, unless a
// request is on the line (the close came while one waited for its reply).
// True when it is still due then, or may become due (the request on the
// line is a RESET's): call again once that request has ended.
bool Keypad_ClearResetOnClose(TKeypadState &state);
// The warning that a drive may still hold the reset bit.
QString Keypad_ResetBitLeftText(std::uint16_t address);

// One tick of the keypad's 10 ms timer beside the polling loops; returns
// whether the timer is to run again.
bool Keypad_TimerTick(TKeypadState &state, TKeypadFace &face);

// The knob position of a reference: value / maximum frequency x 100, rounded to two decimals.
double Keypad_KnobOfReference(Currency value, Currency maxFrequency);
// The reference text of a knob position: position / 100 x maximum frequency, two decimals.
QString Keypad_ReferenceOfKnob(double position, Currency maxFrequency);
// Splits a fault text at its first " - ": the short label and the description.
void Keypad_SplitFaultText(const QString &text, QString &label, QString &fault);
// Decimals of the seven-segment display for a value of a signal with these decimals.
int Keypad_DisplayPrecision(double value, int decimals);

// ---- Keys ---------------------------------------------------------------------------------
// A key of the keypad: its messages offline and without serial sequence
// control, its condition on the drive's state and its confirmation; sets
// the pending command. True when a command was set.
bool Keypad_RunKey(TKeypadState &state, const TKeypadFace &face, bool offline);
bool Keypad_StopKey(TKeypadState &state, const TKeypadFace &face, bool offline);
bool Keypad_ResetKey(TKeypadState &state, const TKeypadFace &face, bool offline);
bool Keypad_DirectionKey(TKeypadState &state, const TKeypadFace &face, bool offline);

// Control ON or OFF (serial sequence and reference control); true when the
// command was set.
bool Keypad_ControlKey(TKeypadState &state, const TKeypadFace &face, bool on);

// Typing in the reference entry keeps backspace and what a number is typed
// with (KelShared_IsNumberKey): digits, "." and ",", the locale's marks.
bool Keypad_AcceptsReferenceChar(QChar c);
// Leaving the reference entry; true when the reference command was set. An
// entry that reads only as another number sets nothing (the window refuses it).
bool Keypad_ReferenceEntered(TKeypadState &state, TKeypadFace &face, bool online);
// Releasing the knob; true when the reference command was set.
bool Keypad_KnobReleased(TKeypadState &state, TKeypadFace &face, bool offline);

// The monitor list's next (up) or previous entry, skipping entry 0 (no signal).
int Keypad_StepMonitorEntry(int current, int count, bool up);

// ---- Closing --------------------------------------------------------------------------------
enum class TKeypadExit { Close, StayToGoRemote, Stay };
// Exit: the question about LOCAL mode when it applies, and what follows.
TKeypadExit Keypad_Exit(TKeypadState &state, const TKeypadFace &face, bool online);

// ---- Messages --------------------------------------------------------------------------------
inline const QString KeypadExitQuestion = QStringLiteral(
    "The keypad is currently in LOCAL mode would you like to go back to REMOTE control before closing the "
    "operator?\r\rYes: After the operator switches to REMOTE mode press the EXIT button.\rNo: Operator window "
    "automatically closes with LOCAL mode active.\r\rNOTE: This question can be enabled/disabled in the program "
    "setup (Keypad).");
inline const QString KeypadReferenceQuestion =
    QStringLiteral("This will send a change of REFERENCE command to the drive!, Continue?");
