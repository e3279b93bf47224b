// Services of the main window that the live windows use; the main window
// fills them at start-up. An empty hook does nothing.
#pragma once

#include <QString>

#include <functional>

struct TPanelMainWindowHooks
{
    // The main window's network scan (it sets NetworkScanned when it found the network).
    std::function<void()> ScanNetwork;
    // Help on a topic.
    std::function<void(const QString &topic)> GetHelp;
    // Shows the keypad warning modally; true when the user accepted it.
    std::function<bool()> ShowKeypadWarning;
};
TPanelMainWindowHooks &Panels_MainWindowHooks();

void Panels_ScanNetwork();
void Panels_GetHelp(const QString &topic);
// Before the remote keypad opens to control a drive, from whichever window:
// the keypad warning, while online and the option "Show warning when
// activating the Keypad" is on. True when the keypad may open; without a
// warning to show it may not.
bool Panels_KeypadWarningAccepted();
