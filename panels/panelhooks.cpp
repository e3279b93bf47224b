/*
 * Forwards panel calls to callbacks that the main window supplies, kept in one static record
 * created on first use; an unset callback does nothing or, for the keypad warning, refuses.
 */
#include "panels/panelhooks.h"

#include "model/appstate.h"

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

bool Panels_KeypadWarningAccepted()
{
    if (!Online || !Prg_L28)
        return true;
    const std::function<bool()> &show = Panels_MainWindowHooks().ShowKeypadWarning;
    return show && show();
}
