// Independent readers of the report files, for tests: the poppler tools for
// PDF, unrtf for RTF, unzip with an XML reader for the spreadsheet, Python's
// HTML parser for HTML, and a stand-in mail program that records what it was
// handed.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qd70test {

// Standard output of a program (empty when it could not run); `exitCode` -1 then.
QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

// The text of a PDF (pdftotext, reading order).
QString pdfText(const QString &file);
// Page count of a PDF (pdfinfo), -1 when unreadable.
int pdfPages(const QString &file);
// The fonts of a PDF (pdffonts): name and whether it is embedded.
QMap<QString, bool> pdfFonts(const QString &file);
// The text of an RTF file (unrtf --text, without its header comments).
QString rtfText(const QString &file);
// Cells of the first worksheet of a workbook (.xlsx), by reference ("B7"),
// shared strings resolved. Empty when unreadable.
QMap<QString, QString> xlsxCells(const QString &file);
// A workbook as a spreadsheet program reads it (openpyxl): per sheet its
// cells, column widths, page margins, paper, fitting and footer, one to a
// line. Not Ok when the reader refuses the file; Text then says why.
struct SpreadsheetContent
{
    bool Ok = false;
    QString Text;
};
SpreadsheetContent xlsxAsSpreadsheet(const QString &file);
// An HTML file read by Python's html.parser: its text and the sources of its pictures.
struct HtmlContent
{
    bool Ok = false;
    QString Text;
    QStringList ImageSources;
};
HtmlContent htmlContent(const QString &file);

// Puts a stand-in "xdg-email" first on PATH for the life of the object: it
// records its arguments and exits with ExitCode. With `installed` false the
// PATH holds no xdg-email at all.
class MailStub
{
public:
    explicit MailStub(bool installed = true, int exitCode = 0);
    ~MailStub();
    MailStub(const MailStub &) = delete;
    MailStub &operator=(const MailStub &) = delete;

    bool Ran() const;
    QStringList Arguments() const;

private:
    QTemporaryDir m_dir;
    QString m_record;
    QByteArray m_oldPath;
};

} // namespace qd70test
