// The commands every report window offers over the report engine: print
// with the print dialog, preview, export in one of the eight formats with a
// save dialog, and e-mail (a PDF in a private folder handed to the mail
// program). Each command builds its document anew and reports every failure
// to the user; none fails in silence.
#pragma once

#include "platform/widgets/reportexport.h"

#include <functional>
#include <vector>

class QBoxLayout;
class QPrinter;
class QPushButton;
class QWidget;

// Builds the report document (fill the table, texts and pictures).
using TReportBuilder = std::function<TReportDocument()>;

// ---- Dialogs (replaceable for tests) -------------------------------------------------------
struct TReportSaveRequest
{
    QString Title;    // "Export to PDF"
    QString Filter;   // "PDF document (*.pdf)"
    QString FileName; // proposed: folder + default name + extension
};
struct TReportDialogs
{
    // The save dialog: the chosen file name, empty when cancelled.
    std::function<QString(QWidget *parent, const TReportSaveRequest &request)> SaveFile;
    // The print dialog on the printer: true to print.
    std::function<bool(QPrinter &printer, QWidget *parent)> PrintSetup;
    // Shows the preview; `paint` paints all pages on the printer it is given.
    std::function<void(QPrinter &printer, QWidget *parent, const std::function<void(QPrinter *printer)> &paint)>
        Preview;
};
// Defaults: QFileDialog, QPrintDialog and QPrintPreviewDialog.
TReportDialogs &Report_Dialogs();

// The folder the save dialogs start in: the last one exported to, at first
// the user's documents folder.
QString &Report_ExportFolder();

// ---- Messages ------------------------------------------------------------------------------
inline const QString Report_ExportErrorText = QStringLiteral("An error occurred during export of the report !");
inline const QString Report_PrintErrorText = QStringLiteral("An error occurred during printing of the report !");
inline const QString Report_PreviewErrorText = QStringLiteral("An error occurred during preview of the report !");

// ---- Painting on a printer -----------------------------------------------------------------
// Sets up a printer for the report: Letter, the whole paper, the document name.
void Report_SetUpPrinter(QPrinter &printer, const QString &documentName);
// Paints the pages the printer's page range selects (all without a range),
// the Letter page fitted onto the printer's paper. Empty on success, else what failed.
QString Report_PaintOnPrinter(const TReportLayout &layout, QPrinter &printer);

// ---- Commands ------------------------------------------------------------------------------
// Print dialog, then printing. True when printed; false when cancelled or failed (reported).
bool Report_Print(const TReportBuilder &build, QWidget *parent);
// The preview window. False when it failed (reported).
bool Report_Preview(const TReportBuilder &build, QWidget *parent);
// Save dialog proposing baseName + the format's extension, then export with
// progress. True when written; false when cancelled or failed (reported).
// `written` receives the files written (page pictures: one per page).
bool Report_ExportWithDialog(const TReportBuilder &build, TReportFormat format, const QString &baseName,
                             QWidget *parent, QStringList *written = nullptr);
// The same for a window that opens its PDF exports once it has mailed its
// report (openPdf): the files a PDF export wrote are then opened.
bool Report_ExportAndOpenPdf(const TReportBuilder &build, TReportFormat format, const QString &baseName,
                             QWidget *parent, bool openPdf);
// What the mail program's new message is given besides the attachment; empty fields are left out.
struct TReportMailFields
{
    QString Subject;
    QString Body;
    QString RecipientAddress;
};
// E-mail: the report as PDF into folder/baseName.pdf (replacing an earlier
// one), `beforeHandOff` (the window's status text), then the PDF handed to
// the mail program, where the user completes the message. True when handed
// over; a failed export or hand-off is reported with its reason.
bool Report_Mail(const TReportBuilder &build, const QString &folder, const QString &baseName,
                 const std::function<void()> &beforeHandOff = {}, const TReportMailFields &fields = {});
// The file an e-mail of the report writes.
QString Report_MailFileName(const QString &folder, const QString &baseName);

// ---- Widgets -------------------------------------------------------------------------------
// The eight export buttons "PDF", "XLS", "RTF", "HTM", "JPG", "GIF", "BMP",
// "TIFF" (object names as the captions) added to a layout; a click calls onExport.
std::vector<QPushButton *> Report_AddExportButtons(QBoxLayout *layout, QWidget *parent,
                                                   const std::function<void(TReportFormat format)> &onExport);
