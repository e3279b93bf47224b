// The trend report: the project, the six signals with their colours (and
// nodes on a multi-drop network, and the cursor read-outs while the chart is
// in cursor mode), the chart as a picture and the report information, on the
// report engine with print, preview, the eight exports and e-mail.
#pragma once

#include "platform/widgets/reportcommands.h"

#include <QString>

#include <functional>

class QWidget;

// The default file name of the exports and of the mailed PDF.
inline const QString TrendReport_FileBaseName = QStringLiteral("QD70PROJECT Trend");
// The chart's picture in the temporary folder and its size.
inline constexpr const char *TREND_CHART_PICTURE = "TRDCHART.PNG";
inline constexpr int TREND_CHART_PICTURE_WIDTH = 750;
inline constexpr int TREND_CHART_PICTURE_HEIGHT = 275;

// The report information text ("Trend Information"): by default the memo of
// the report-information dialog, empty while there is none.
std::function<QString()> &TrendReport_InformationText();

// The status shown in the report: "DEMO MODE", "ONLINE" or "OFFLINE".
QString TrendReport_StatusText();
// The report document as the window shows the trend now.
TReportDocument TrendReport_Document();

// The window's commands. Failures are reported with their reason.
bool TrendReport_Preview(QWidget *parent);
bool TrendReport_Print(QWidget *parent);
bool TrendReport_Export(TReportFormat format, QWidget *parent);
// "Create &E-Mail": the status line shows "Opening e-mail client..." during
// the hand-off and "-" afterwards; from then on exported PDF files are opened.
bool TrendReport_Mail();
