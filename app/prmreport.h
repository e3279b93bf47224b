// The parameter report of the main window: the report table filled from the
// drive model for the overview's view, the report document made from it,
// and the commands that print, preview, export and mail it, with the report
// panel below the grid (pages "Overview", "Export" and "E-Mail").
//
// The table and the document are made by functions that need no window;
// the panel only offers the commands.
#pragma once

#include "platform/widgets/report.h"
#include "platform/widgets/reportexport.h"

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TMainForm;

// ---- The report table ------------------------------------------------------------------
// Columns 1 to 6 of ReportTable, as the report's variables name them.
enum TReportTableColumn : int { rtcPrm = 1, rtcTitle, rtcValue, rtcValue2, rtcInfo, rtcInfo2 };
constexpr int REPORT_TABLE_COLUMNS = 6;
constexpr int REPORT_TABLE_ROWS = 650;
// Six columns of 650 text cells, addressed [column][row] with both 1-based
// (index 0 unused). Cells carry the report's light markup.
inline std::array<std::array<QString, REPORT_TABLE_ROWS + 1>, REPORT_TABLE_COLUMNS + 1> ReportTable;
// Rows in use.
inline int ReportRowCount = 0;
// Set by the last fill when rows did not fit into the table: how many parameters were left out.
inline int ReportRowsLeftOut = 0;

// The default file name of the exports and of the mailed PDF.
inline const QString PrmReport_FileBaseName = QStringLiteral("QD70PROJECT Parameters");

// Fills ReportTable for the current ViewMode (the argument is not used).
void Initialize_Print_Overview(int Active_Parameter_Record);
// The report variable "prm", "title", "value", "value2", "info" or "info2"
// (any letter case) of a record (0-based); empty for other names.
QString PrmReportGetValue(const QString &name, int record);
// The report title of a view.
QString PrmReport_Title(int viewMode);
// The search text the search report filters with: the overview's search field.
QString PrmReport_SearchText();
// Fills the table and makes the report document of the current view.
TReportDocument PrmReport_Document();

// ---- The report panel ----------------------------------------------------------------------
class TParameterReport : public QWidget
{
    Q_OBJECT

public:
    enum Page { OverviewPage = 0, ExportPage = 1, MailPage = 2 };

    explicit TParameterReport(QWidget *parent = nullptr);

    // Shows a page of the panel (tabs are hidden); the panel grows on the e-mail page.
    void SetPage(int page);
    int CurrentPage() const;

    // Commands.
    void print_reportClick();
    void Preview_reportClick();
    void ExportClick(TReportFormat format);
    void PDFClick() { ExportClick(TReportFormat::Pdf); }
    void XLSClick() { ExportClick(TReportFormat::Xls); }
    void RTFClick() { ExportClick(TReportFormat::Rtf); }
    void HTMLClick() { ExportClick(TReportFormat::Html); }
    void JPGClick() { ExportClick(TReportFormat::Jpeg); }
    void GIFClick() { ExportClick(TReportFormat::Gif); }
    void BMPClick() { ExportClick(TReportFormat::Bmp); }
    void TIFFClick() { ExportClick(TReportFormat::Tiff); }
    void CreateMailClick();
    // "Close" on the panel: hides it.
    void cxButton1Click();

    QStackedWidget *ReportSelection = nullptr;
    QLineEdit *EmailTo = nullptr;
    QLineEdit *EmailSubject = nullptr;
    QPlainTextEdit *EmailBody = nullptr;
    QLabel *MAILSTAT = nullptr;
    QPushButton *CreateMail = nullptr;

private:
    QWidget *m_owner = nullptr;
};

inline TParameterReport *ParameterReport = nullptr;

// Builds the panel below the overview's grid, the "&Print", "&Preview" and
// "&Export" buttons of the parameter page, and connects the commands of the
// ribbon ("E-ma&il") and the backstage view ("Print").
TParameterReport *MainForm_InstallParameterReport(TMainForm *form);
