// The monitor report: one page with the project, the information block and
// the four meters' signals, values and nodes, on the program's report engine.
#pragma once

#include "platform/widgets/report.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

// The name the exports propose and the e-mail attachment has.
inline constexpr const char *MonitorReport_FileName = "QD70PROJECT Monitor";

// What the report shows (index 1..4; entry 0 unused).
struct TMonitorReportData
{
    QString ProjectName;
    QString UserName;
    QStringList Information;          // the lines of the project information
    QString Status;                   // "ONLINE", "OFFLINE" or "DEMO MODE"
    bool NetworkNodes = false;        // the node column (multi-drop links only)
    std::array<QString, 5> Signal;    // the text of each signal selector
    std::array<QString, 5> Value;     // each read-out's value, a blank and its units text
    std::array<QString, 5> Node;      // each node selector's text
};

// The status line of the report: the status window's report label.
QString MonitorReport_Status(bool online, bool demoRunning);
// A read-out's value as the report shows it: the value with the read-out's
// decimals, a blank, then its units text (which begins with a blank itself).
QString MonitorReport_ValueText(double value, int decimals, const QString &unitsText);
TReportDocument MonitorReport_Document(const TMonitorReportData &data, const QDateTime &when);
