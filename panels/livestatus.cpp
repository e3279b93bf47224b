/*
 * Builds the caption and status texts of a polling window from its state flags alone.
 */
#include "panels/livestatus.h"

QString LiveStatus_ConnectionText(bool online)
{
    return online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
}

QString LiveStatus_Caption(const QString &windowName, bool online)
{
    return windowName + QStringLiteral(" : ") + LiveStatus_ConnectionText(online);
}

QString LiveStatus_StateText(const TLiveStatusState &state, const QString &startHint)
{
    // The first match wins: a demo hides the other states, and ReadFailed counts once no loop runs
    // online, so a restarted loop shows ACTIVE at once.
    if (state.DemoRunning)
        return QStringLiteral(" STATUS: DEMO RUNNING");
    if (state.Online && state.LoopRunning)
        return QStringLiteral(" STATUS: ACTIVE");
    if (state.ReadFailed)
        return state.Online ? QStringLiteral(" STATUS: OFF, NO RESPONSE FROM DRIVE (Click start button to retry)")
                            : QStringLiteral(" STATUS: OFF, NO RESPONSE FROM DRIVE");
    if (state.Online)
        return QStringLiteral(" STATUS: OFF ") + startHint;
    return QStringLiteral(" STATUS: OFF");
}
