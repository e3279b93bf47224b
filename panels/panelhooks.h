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
};
TPanelMainWindowHooks &Panels_MainWindowHooks();

void Panels_ScanNetwork();
void Panels_GetHelp(const QString &topic);
