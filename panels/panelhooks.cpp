#include "panels/panelhooks.h"

TPanelMainWindowHooks &Panels_MainWindowHooks()
{
    static TPanelMainWindowHooks hooks;
    return hooks;
}

void Panels_ScanNetwork()
{
    if (Panels_MainWindowHooks().ScanNetwork)
        Panels_MainWindowHooks().ScanNetwork();
}

void Panels_GetHelp(const QString &topic)
{
    if (Panels_MainWindowHooks().GetHelp)
        Panels_MainWindowHooks().GetHelp(topic);
}
