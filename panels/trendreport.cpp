/*
 * Builds the trend report as a document of blocks and gives the report engine the builder function
 * itself, not a finished document, for preview, print, export and mail. The builder reads the host
 * window's present state and adds its blocks in a fixed order: project, signals, chart,
 * information. Project, signal and information texts pass through Report_Escape on their way in.
 * Mailing and exporting share one flag, which the mail command sets and the export command hands
 * on.
 */
#include "panels/trendreport.h"

#include "model/appstate.h"
#include "panels/trendhost.h"
#include "panels/trendstate.h"
#include "panels/userinfo2.h"
#include "platform/ownfolder.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QRegularExpression>

namespace {

// After the first e-mail, exported PDF files are opened.
bool g_openExportedPdf = false;

QImage chartPicture()
{
    const QImage image =
        Oscil_Host().ChartPicture(QSize(TREND_CHART_PICTURE_WIDTH, TREND_CHART_PICTURE_HEIGHT));
    // A null picture goes back as a null image, and the document then leaves its picture block
    // out.
    if (image.isNull())
        return {};
    // The picture also goes to the temporary folder under its fixed name.
    if (!TempFolder.isEmpty() && OwnFolder_Make(TempFolder))
        image.save(QDir(TempFolder).filePath(QLatin1String(TREND_CHART_PICTURE)), "PNG");
    return image;
}

} // namespace

std::function<QString()> &TrendReport_InformationText()
{
    // The default looks at UserInformation2 on each call, so a dialog created later is still
    // found.
    static std::function<QString()> text = [] { return UserInformation2 ? UserInformation2->Text() : QString(); };
    return text;
}

QString TrendReport_StatusText()
{
    // Online outranks the demo: with Online set the text is "ONLINE" even while both demo
    // conditions hold.
    if (!Online && TrendDemoActive && TrenderActive)
        return QStringLiteral("DEMO MODE");
    return Online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
}

TReportDocument TrendReport_Document()
{
    TTrendHost &host = Oscil_Host();
    TReportDocument document;
    document.Title = QStringLiteral("QD70 Trend Recorder");
    document.Stamp = Report_Stamp(QDateTime::currentDateTime());
    document.Footer = Report_ProgramFooter;

    TReportTable project;
    project.Frame = true;
    project.Widths = {20, 80};
    project.Rows = {{TReportCell(QStringLiteral("Project:")), Report_Escape(ProjectName)},
                    {TReportCell(QStringLiteral("User:")), Report_Escape(UserName)},
                    {TReportCell(QStringLiteral("Status:")), Report_Escape(TrendReport_StatusText())}};
    for (TReportRow &row : project.Rows)
        row[0].Bold = true;
    document.Blocks.emplace_back(project);

    // Both flags are read once, so that widths, header and rows agree on their columns. The node
    // column comes before the cursor column in all three; a new column must keep the same place in
    // each.
    const bool multiDrop = host.IsMultiDrop();
    const bool cursor = host.ChartInCursorMode();
    TReportTable signalTable;
    signalTable.Grid = true;
    signalTable.Widths = {12, 48};
    signalTable.Header = {TReportCell(QStringLiteral("Channel")), TReportCell(QStringLiteral("Signal"))};
    if (multiDrop) {
        signalTable.Widths.push_back(16);
        signalTable.Header.push_back(TReportCell(QStringLiteral("Network Node")));
    }
    if (cursor) {
        signalTable.Widths.push_back(28);
        signalTable.Header.push_back(TReportCell(QStringLiteral("Cursor Value")));
    }
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        const TTrendSlotSetup slot = host.SlotSetup(n);
        TReportCell channel(QStringLiteral("Signal %1").arg(n));
        channel.Swatch = host.SignalColor(n);
        TReportRow row{channel, Report_Escape(slot.SignalText)};
        if (multiDrop)
            row.emplace_back(Report_Escape(slot.NodeText));
        if (cursor)
            row.emplace_back(Report_Escape(host.ValueLabel(n)));
        signalTable.Rows.push_back(std::move(row));
    }
    document.Blocks.emplace_back(signalTable);

    const QImage chart = chartPicture();
    if (!chart.isNull()) {
        TReportPicture picture;
        picture.Image = chart;
        document.Blocks.emplace_back(picture);
    }

    TReportText information;
    information.Caption = QStringLiteral("Trend Information");
    information.Frame = true;
    information.MinimumHeightMm = 10;
    // The function can be replaced through the returned reference, even by an empty one, and
    // calling an empty std::function would throw.
    const QString text = TrendReport_InformationText() ? TrendReport_InformationText()() : QString();
    // "\r\n" stands first in the pattern so that it counts as one break, not two: "a\r\nb" becomes
    // "a\rb\r". An empty text still gives one empty line. The breaks are added after escaping and
    // so stay out of it.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        information.Text += Report_Escape(line) + QLatin1Char('\r');
    document.Blocks.emplace_back(information);
    return document;
}

bool TrendReport_Preview(QWidget *parent)
{
    return Report_Preview(TrendReport_Document, parent);
}

bool TrendReport_Print(QWidget *parent)
{
    return Report_Print(TrendReport_Document, parent);
}

bool TrendReport_Export(TReportFormat format, QWidget *parent)
{
    return Report_ExportAndOpenPdf(TrendReport_Document, format, TrendReport_FileBaseName, parent, g_openExportedPdf);
}

bool TrendReport_Mail()
{
    TTrendHost &host = Oscil_Host();
    const bool ok = Report_Mail(TrendReport_Document, TempFolder, TrendReport_FileBaseName,
                                [&host] { host.SetMailStatus(QStringLiteral("Opening e-mail client...")); });
    host.SetMailStatus(QStringLiteral("-"));
    // Set whether or not the mail succeeded.
    g_openExportedPdf = true;
    return ok;
}
