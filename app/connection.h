// The user's control of the connection from the main window: the online
// switch, the communication set-up command, the scan and the backup offered
// after going online, the heartbeat that watches the connection, and the
// questions asked once after start-up.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The modal windows these commands show; each can be replaced (tests script
// the answers). Left empty, the program's own window is shown.
struct TConnectionDialogs
{
    // The communication set-up window, modally (it opens or closes the channel).
    std::function<void()> ShowSerialSetup;
    // The "Connected?" window with the texts already set; returns ConnectedAnswer.
    std::function<int()> AskConnected;
    // The model and software selection window, modally.
    std::function<void()> ShowSelection;
    // The backup question; true when answered Yes.
    std::function<bool()> AskBackup;
    // The file name of the backup, empty when the user cancelled.
    std::function<QString()> AskBackupFileName;
};
TConnectionDialogs &Connection_Dialogs();

// Registers the online switch, the communication set-up command, the
// heartbeat and the start-up questions with the main window.
void Connection_Install();

// The communication set-up window, modally, then the network bar shown for
// a multi-drop network and hidden otherwise.
void Connection_ShowSerialSetup();

// The commands.
void Menu2_OLNClick();
void Menu2_SerialSetup1Click();
// Asks whether the drive is connected; returns ConnectedAnswer.
int Menu2_ShowConnectedMessage();
// The network scan offered while the network has not been scanned.
void Menu2_OfferNetworkScan();
// Asks the backup question and makes the backup when answered Yes.
void Menu2_OfferBackup();
void Menu2_SaveBackupAfterScan();
// The backup file name as it is written: ".QDB" appended unless it already ends so.
QString Menu2_BackupFileName(const QString &chosen);

// One heartbeat tick, and the poll of one address.
void Menu2_Heartbeat();
void Menu2_PollNodeHeartbeat(std::uint8_t address);

// The start-up questions (the one-shot timer after the first showing).
void Menu2_StartupQuestions();

// Set by the backup question window.
inline std::int32_t BackupMode = 0;
inline bool BackupChosen = false;
