// The status bar and caption of a polling window (monitor, status and fault
// diagnosis): the connection, what the window does now, and why its loop
// ended. The windows refresh them on their status timer, so they follow the
// program's online state while the window is open.
#pragma once

#include <QString>

// "ONLINE" or "OFFLINE".
QString LiveStatus_ConnectionText(bool online);
// The window's caption: its name, " : " and the connection text.
QString LiveStatus_Caption(const QString &windowName, bool online);

struct TLiveStatusState
{
    bool Online = false;
    bool DemoRunning = false;
    bool LoopRunning = false;
    // The last loop ended because a read of the drive failed.
    bool ReadFailed = false;
};

// " STATUS: DEMO RUNNING", " STATUS: ACTIVE", and when idle " STATUS: OFF":
// online followed by the start hint, or after a failed read by the reason
// (", NO RESPONSE FROM DRIVE", online with "(Click start button to retry)").
QString LiveStatus_StateText(const TLiveStatusState &state, const QString &startHint);
