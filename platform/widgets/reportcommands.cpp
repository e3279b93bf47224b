/*
 * Runs the print, preview, export and e-mail commands of a report window. Each command gives run()
 * a lambda; run() builds the document, calls the lambda on it and turns its three-way result into
 * a bool and, on failure, an error box. The print, preview and save dialogs are reached through
 * the shared table of Report_Dialogs(), and the export folder is a second shared value that moves
 * with each chosen export file. Print and preview both paint through Report_PaintOnPrinter, while
 * mailing first makes a PDF with the export engine and hands the file over only when that worked.
 */
#include "platform/widgets/reportcommands.h"

#include "platform/outlookmail.h"
#include "platform/ownfolder.h"
#include "platform/prompt.h"
#include "platform/widgets/desktopopen.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <exception>
#include <memory>
#include <optional>

namespace {

QString defaultSaveFile(QWidget *parent, const TReportSaveRequest &request)
{
    // The chosen name may still get its extension: the question whether to
    // replace a file is asked afterwards, about the file really written.
    return QFileDialog::getSaveFileName(parent, request.Title, request.FileName, request.Filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

bool defaultPrintSetup(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    // Lets the user pick pages; the choice comes back as the printer's print range, which
    // Report_PaintOnPrinter reads.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

void defaultPreview(QPrinter &printer, QWidget *parent, const std::function<void(QPrinter *)> &paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    dialog.resize(960, 1000);
    // The dialog emits paintRequested whenever it needs the pages and passes the printer to paint
    // on. The connection dies with the dialog, so paint is not called after this function returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    dialog.exec();
}

QString exceptionText(const std::exception &e)
{
    // what() is a byte string in the local encoding. An empty one would reach run() as a message
    // without a reason, hence the stock text.
    const QString what = QString::fromLocal8Bit(e.what());
    return what.isEmpty() ? QStringLiteral("unexpected failure") : what;
}

void reportFailure(const QString &text, const QString &detail)
{
    Prompt_Error(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
}

// An export's outcome as a command's work result.
QString exportFailure(const TReportExportResult &result)
{
    if (result.Ok)
        return {};
    // An empty text means "done" to run(), so a failed result without a reason must get one here
    // or it would count as a success.
    return result.Error.isEmpty() ? QStringLiteral("The export did not complete.") : result.Error;
}

// What a command's work came to: nothing (cancelled), an empty text (done)
// or what failed.
using TWorkResult = std::optional<QString>;

// Builds the document and runs the command's work on it; a failure, an
// exception among them, is reported under `text`. True when the work was done.
bool run(const TReportBuilder &builder, const QString &text,
         const std::function<TWorkResult(const TReportDocument &document)> &work)
{
    try {
        // The builder runs inside the try too, so an exception thrown while the document is being
        // filled is reported like one from the work itself.
        const TWorkResult result = work(builder());
        if (!result)
            return false;
        if (result->isEmpty())
            return true;
        reportFailure(text, *result);
    } catch (const std::exception &e) {
        reportFailure(text, exceptionText(e));
    }
    return false;
}

} // namespace

TReportDialogs &Report_Dialogs()
{
    // Handed out by reference: assigning to a member replaces that dialog for the commands that
    // follow.
    static TReportDialogs dialogs{defaultSaveFile, defaultPrintSetup, defaultPreview};
    return dialogs;
}

QString &Report_ExportFolder()
{
    // The lambda runs on the first call only. Later calls return the same string, with whatever
    // folder the last export put there.
    static QString folder = [] {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return documents.isEmpty() ? QDir::homePath() : documents;
    }();
    return folder;
}

// ---- Printer -------------------------------------------------------------------------------

void Report_SetUpPrinter(QPrinter &printer, const QString &documentName)
{
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Full page and zero margins put the origin at the paper's corner, which the scaling by
    // paperRect() in Report_PaintOnPrinter relies on.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setDocName(documentName);
    printer.setCreator(QStringLiteral("QD70 Link"));
}

QString Report_PaintOnPrinter(const TReportLayout &layout, QPrinter &printer)
{
    // Pages count from 1 here, as in the print dialog, and from 0 in the layout. A range of 4 to 9
    // on a report of 5 pages becomes first = 4, last = 5, so two pages are painted.
    int first = 1;
    int last = layout.PageCount();
    // A fromPage() of 0 means that no range was set, and the whole report is painted. A toPage()
    // of 0 leaves the end open.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    // A range of 7 to 9 on 5 pages gives first = 7, last = 5 and ends here, before a print job is
    // opened. A layout without pages ends here as well, as 1 > 0.
    if (first > last)
        return QStringLiteral("The report has no page in the chosen range (it has %1).").arg(layout.PageCount());
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer \"%1\" could not be opened.").arg(printer.printerName());
    // The Letter page fitted onto the printer's paper, without distortion.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The smaller ratio makes the page fit both ways. On A4 (210 x 297 mm) a Letter page (215.9 x
    // 279.4 mm) has the ratios 0.97 and 1.06, so it is shrunk to 97 %.
    const double scale = std::min(paper.width() / REPORT_PAPER_WIDTH_MM, paper.height() / REPORT_PAPER_HEIGHT_MM);
    const QSizeF size(REPORT_PAPER_WIDTH_MM * scale, REPORT_PAPER_HEIGHT_MM * scale);
    for (int p = first; p <= last; ++p) {
        // begin() has already opened the first page, so newPage() is due from the second one on.
        // If page 4 of the range 2 to 6 cannot start, the text says that 2 of 5 pages were sent.
        if (p > first && !printer.newPage())
            return QStringLiteral("Page %1 could not be started; %2 of %3 pages were sent.")
                .arg(p)
                .arg(p - first)
                .arg(last - first + 1);
        layout.PaintPage(painter, p - 1, size);
    }
    // The job is completed by end(), so its result and the printer's state are asked for after the
    // last page.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("The printer \"%1\" reported an error.").arg(printer.printerName());
    return {};
}

// ---- Commands ------------------------------------------------------------------------------

bool Report_Print(const TReportBuilder &builder, QWidget *parent)
{
    return run(builder, Report_PrintErrorText, [parent](const TReportDocument &document) -> TWorkResult {
        const TReportLayout layout(document);
        QPrinter printer(QPrinter::HighResolution);
        Report_SetUpPrinter(printer, Report_PlainText(document.Title));
        // Fills the dialog's page fields with the whole report, which is why the layout is made
        // before the dialog. The numbers take effect only when the print range is also set to
        // PageRange.
        printer.setFromTo(1, layout.PageCount());
        // A missing dialog function counts as a cancel: nothing is printed and nothing reported.
        if (!Report_Dialogs().PrintSetup || !Report_Dialogs().PrintSetup(printer, parent))
            return std::nullopt;
        return Report_PaintOnPrinter(layout, printer);
    });
}

bool Report_Preview(const TReportBuilder &builder, QWidget *parent)
{
    return run(builder, Report_PreviewErrorText, [parent](const TReportDocument &document) -> TWorkResult {
        const TReportLayout layout(document);
        QPrinter printer(QPrinter::HighResolution);
        Report_SetUpPrinter(printer, Report_PlainText(document.Title));
        QString error;
        // The layout and the error text are captured by reference, so a Preview function must not
        // call this after it has returned.
        auto paint = [&layout, &error](QPrinter *target) {
            // The preview asks again on every zoom or page set-up change.
            target->setPrintRange(QPrinter::AllPages);
            const QString failed = Report_PaintOnPrinter(layout, *target);
            // Painting may happen many times while the window is open. The first failure is kept
            // and reported once the window is closed.
            if (error.isEmpty())
                error = failed;
        };
        if (Report_Dialogs().Preview)
            Report_Dialogs().Preview(printer, parent, paint);
        return error;
    });
}

bool Report_ExportWithDialog(const TReportBuilder &builder, TReportFormat format, const QString &baseName,
                             QWidget *parent, QStringList *written)
{
    // Cleared before the first early return, so a cancelled export leaves no old file names with
    // the caller.
    if (written)
        written->clear();
    const TReportFormatInfo info = Report_FormatInfo(format);
    TReportSaveRequest request;
    request.Title = QStringLiteral("Export to ") + info.Caption;
    request.Filter = info.Filter;
    request.FileName = QDir(Report_ExportFolder()).filePath(baseName + u'.' + info.Extension);
    QString fileName = Report_Dialogs().SaveFile ? Report_Dialogs().SaveFile(parent, request) : QString();
    if (fileName.isEmpty())
        return false;
    fileName = Report_WithExtension(format, fileName);
    // Remembered before the replace question, so the next dialog starts in this folder even when
    // the user then declines.
    Report_ExportFolder() = QFileInfo(fileName).absolutePath();
    if (!Prompt_AskReplace(fileName))
        return false;

    return run(builder, Report_ExportErrorText, [&](const TReportDocument &document) -> TWorkResult {
        std::unique_ptr<QProgressDialog> progress;
        auto step = [&](int done, int total) {
            // The dialog is made at the first progress call, when the total is known. Formats that
            // report no progress (HTML, RTF, spreadsheet) show none.
            if (!progress) {
                progress = std::make_unique<QProgressDialog>(QStringLiteral("Exporting the report..."), QString(),
                                                             0, total, parent);
                progress->setWindowModality(Qt::WindowModal);
                // The dialog stays hidden for exports that are expected to end within half a
                // second. It has no cancel button because step() returns nothing that could stop
                // the exporter.
                progress->setMinimumDuration(500);
                progress->setCancelButton(nullptr);
            }
            progress->setMaximum(total);
            progress->setValue(done);
        };
        const TReportExportResult result = Report_Export(document, format, fileName, step);
        // Passed on after a failure too: page pictures written before the failed page are in the
        // list.
        if (written)
            *written = result.Files;
        return exportFailure(result);
    });
}

bool Report_ExportAndOpenPdf(const TReportBuilder &build, TReportFormat format, const QString &baseName,
                             QWidget *parent, bool openPdf)
{
    QStringList written;
    const bool ok = Report_ExportWithDialog(build, format, baseName, parent, &written);
    if (ok && format == TReportFormat::Pdf && openPdf)
        for (const QString &file : written)
            Desktop_Open(QUrl::fromLocalFile(file));
    return ok;
}

QString Report_MailFileName(const QString &folder, const QString &baseName)
{
    // Report_Mail builds its path here as well, so a caller that asks for the name gets the very
    // file that is attached.
    return QDir(folder).filePath(baseName + QStringLiteral(".pdf"));
}

bool Report_Mail(const TReportBuilder &builder, const QString &folder, const QString &baseName,
                 const std::function<void()> &beforeHandOff, const TReportMailFields &fields)
{
    const QString fileName = Report_MailFileName(folder, baseName);
    const bool exported = run(builder, Report_ExportErrorText, [&](const TReportDocument &document) -> TWorkResult {
        // These checks are part of the work, so their texts go through run() and are shown like a
        // failed export.
        if (folder.isEmpty())
            return QStringLiteral("No folder for the mailed report is set.");
        if (!OwnFolder_Make(folder))
            return QStringLiteral("The folder \"%1\" could not be created.").arg(QDir::toNativeSeparators(folder));
        return exportFailure(Report_Export(document, TReportFormat::Pdf, fileName));
    });
    if (!exported)
        return false;
    if (beforeHandOff)
        beforeHandOff();
    const int code = OutlookMail_SendMail(fields.Subject, fields.Body, fileName, {}, {}, {}, fields.RecipientAddress);
    // Results above 3 and a missing mail program were shown by the hand-off;
    // the ones it leaves silent are failures here too.
    QString reason;
    // Each reason starts inside the bracket that the message below opens, giving for example "...
    // while sending mail [LOGON FAILURE]".
    switch (code) {
    case omrSuccess:
        return true;
    case omrToolMissing:
        reason = QStringLiteral("MAIL PROGRAM NOT FOUND]\n\nThe program \"%1\" (package xdg-utils) is not installed.")
                     .arg(QString::fromLatin1(OutlookMail_Program));
        break;
    case omrFailure:
        reason = QStringLiteral("GENERAL FAILURE]\n\nThe mail program did not take the message.");
        break;
    case omrLogonFailure:
        reason = QStringLiteral("LOGON FAILURE]\n\nThe mail program could not log on.");
        break;
    default:
        return false;
    }
    Prompt_Error(QStringLiteral("Error detected while sending mail [") + reason
                 + QStringLiteral("\nThe report was saved as \"%1\".").arg(QDir::toNativeSeparators(fileName)));
    return false;
}

// ---- Widgets -------------------------------------------------------------------------------

std::vector<QPushButton *> Report_AddExportButtons(QBoxLayout *layout, QWidget *parent,
                                                   const std::function<void(TReportFormat)> &onExport)
{
    std::vector<QPushButton *> buttons;
    for (const TReportFormat format : ReportFormats) {
        const QString caption = Report_FormatInfo(format).Caption;
        auto *button = new QPushButton(caption, parent);
        button->setObjectName(caption);
        button->setToolTip(QStringLiteral("Export the report as ") + Report_FormatInfo(format).Filter);
        // onExport and format are copied into the lambda, so neither the caller's function nor the
        // loop variable has to live on. With parent as the context, the connection ends when
        // parent is destroyed.
        QObject::connect(button, &QPushButton::clicked, parent, [onExport, format] { onExport(format); });
        layout->addWidget(button);
        buttons.push_back(button);
    }
    return buttons;
}
