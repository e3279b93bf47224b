/*
 * Builds the monitor report from texts the caller has already collected. MonitorReport_Status and
 * MonitorReport_ValueText make the status and value strings. Once these are in TMonitorReportData,
 * MonitorReport_Document lays them out as a project table, an information text and a meter table,
 * in that order. It escapes the data's strings on the way, so they must arrive as plain text.
 */
#include "panels/monitorreport.h"

#include "model/kelshared.h"
#include "panels/statusmodel.h"

QString MonitorReport_Status(bool online, bool demoRunning)
{
    return Status_ReportOnlineLabel(online, demoRunning);
}

QString MonitorReport_ValueText(double value, int decimals, const QString &unitsText)
{
    return KelShared_FormatFloat(0, decimals, false, value) + QLatin1Char(' ') + unitsText;
}

TReportDocument MonitorReport_Document(const TMonitorReportData &data, const QDateTime &when)
{
    TReportDocument document;
    document.Title = QStringLiteral("Monitor Report");
    document.Stamp = Report_Stamp(when);
    document.Footer = Report_ProgramFooter;

    TReportTable project;
    project.Widths = {20, 60, 20};
    // The tags stay outside Report_Escape; escaping the joined string would turn them into visible
    // text.
    TReportCell status(QStringLiteral("<b>") + Report_Escape(data.Status) + QStringLiteral("</b>"));
    status.AlignRight = true;
    project.Rows = {{QStringLiteral("Project:"), Report_Escape(data.ProjectName), status},
                    {QStringLiteral("User:"), Report_Escape(data.UserName), QString()}};
    document.Blocks.emplace_back(project);

    // The information block: every line of the project information, each
    // ended by a carriage return.
    TReportText information;
    information.Caption = QStringLiteral("Information");
    information.Frame = true;
    information.MinimumHeightMm = 10;
    for (const QString &line : data.Information)
        information.Text += Report_Escape(line) + u'\r';
    document.Blocks.emplace_back(information);

    TReportTable meters;
    meters.Frame = true;
    meters.Grid = true;
    meters.Widths = {14, 44, 22};
    meters.Header = {QString(), QStringLiteral("Monitor Signal"), QStringLiteral("Signal Value")};
    // The width, the heading and the cell added to each row hang on the same flag, so the column
    // counts stay equal. The widths then sum to 100 instead of 80.
    if (data.NetworkNodes) {
        meters.Widths.push_back(20);
        meters.Header.push_back(QStringLiteral("Network Node"));
    }
    for (int n = 1; n <= 4; ++n) {
        const std::size_t k = std::size_t(n);
        TReportRow row{TReportCell(QStringLiteral("Signal %1:").arg(n)), Report_Escape(data.Signal[k]),
                       Report_Escape(data.Value[k])};
        row.front().Bold = true;
        if (data.NetworkNodes)
            row.push_back(Report_Escape(data.Node[k]));
        meters.Rows.push_back(row);
    }
    document.Blocks.emplace_back(meters);
    return document;
}
