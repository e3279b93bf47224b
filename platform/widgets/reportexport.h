// Writing a report document to a file in one of the eight export formats.
// Every writer replaces its file whole or leaves what was there: a file is
// never left half-written, and every failure comes back with its reason.
#pragma once

#include "platform/widgets/report.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

class QIODevice;

enum class TReportFormat { Pdf, Xls, Rtf, Html, Jpeg, Gif, Bmp, Tiff };
inline constexpr TReportFormat ReportFormats[] = {TReportFormat::Pdf,  TReportFormat::Xls, TReportFormat::Rtf,
                                                  TReportFormat::Html, TReportFormat::Jpeg, TReportFormat::Gif,
                                                  TReportFormat::Bmp,  TReportFormat::Tiff};

struct TReportFormatInfo
{
    QString Caption;   // the export button: "PDF", "XLS", "RTF", "HTM", "JPG", "GIF", "BMP", "TIFF"
    QString Extension; // without the dot
    QString Filter;    // the save dialog's filter, "Name (*.ext)"
};
TReportFormatInfo Report_FormatInfo(TReportFormat format);
// The chosen file name with the format's extension: added unless the name
// ends in one of the extensions of the format's filter (in any letter case),
// so that a name with a dot of its own ("v2.1") gets one file per format.
QString Report_WithExtension(TReportFormat format, const QString &fileName);

// Whether a format writes one picture per page.
bool Report_IsPagePicture(TReportFormat format);
// The files an export to `fileName` writes: the file itself, or for JPEG,
// BMP and GIF with more than one page "name-1.ext", "name-2.ext", ...
QStringList Report_OutputFiles(TReportFormat format, const QString &fileName, int pageCount);

struct TReportExportResult
{
    bool Ok = false;
    QStringList Files; // written (complete) files
    QString Error;     // what failed, how far it got
};
// Called after each page or step with the steps done and their total.
using TReportProgress = std::function<void(int done, int total)>;

TReportExportResult Report_Export(const TReportDocument &document, TReportFormat format, const QString &fileName,
                                  const TReportProgress &progress = {});

// ---- The writers (also used by the benchmarks and tests) -------------------------------------
// PDF: fonts embedded, text selectable. False when the device could not be painted on.
bool Report_WritePdf(const TReportLayout &layout, QIODevice &device, const TReportProgress &progress = {});
// One self-contained HTML file of a fixed width; pictures embedded as PNG.
QByteArray Report_HtmlText(const TReportDocument &document);
// RTF: paragraphs, tables, bold, italic, underline, colours, embedded PNG pictures, page footer.
QByteArray Report_RtfText(const TReportDocument &document);
// A spreadsheet (Office Open XML workbook, .xlsx) of the document's rows, one
// cell per column, the title rows above, written to the file `fileName`.
// False on failure, with the reason in `error` (the system's, such as "No
// space left on device", when the disk refused it).
bool Report_WriteXlsx(const TReportDocument &document, const QString &fileName, QString *error);
// A GIF of a picture with a palette of at most 256 colours.
QByteArray Report_GifData(const QImage &image, QString *error);
// A multi-page TIFF (RGB, Deflate-compressed), one picture per page; `page`
// gives the picture of a page (0-based) and is asked once for each.
QByteArray Report_TiffData(int pageCount, const std::function<QImage(int page)> &page, QString *error,
                           const TReportProgress &progress = {});
