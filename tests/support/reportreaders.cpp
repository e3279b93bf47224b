#include "support/reportreaders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace qd70test {

QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that does not start, or runs for more than 60 seconds, counts as not run: it is
    // killed and its partial output is dropped. The call blocks the test until then.
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        if (exitCode)
            *exitCode = -1;
        process.kill();
        return {};
    }
    // A crash also gives -1, but unlike a timeout it keeps the output written so far. A plain
    // non-zero exit code keeps the output too.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QString pdfText(const QString &file)
{
    // The last argument "-" sends the text to standard output instead of a file beside the PDF.
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                                                  QStringLiteral("-")}));
}

int pdfPages(const QString &file)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {file}));
    // Multiline mode lets ^ match at the start of the inner line: "Pages:   12" gives 12. Empty
    // output has no match and ends as -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"),
                                                         QRegularExpression::MultilineOption)
                                          .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QMap<QString, bool> pdfFonts(const QString &file)
{
    // name type encoding emb sub uni object ID; the header takes two lines.
    QMap<QString, bool> fonts;
    const QStringList lines = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {file})).split(u'\n');
    for (int i = 2; i < lines.size(); ++i) {
        // Counted from the right because the type may hold spaces. "Foo CID TrueType Identity-H
        // yes yes no 12 0" has 9 fields, so emb is field 9 - 5 = 4, the first "yes". The blank
        // last line has too few fields and is skipped.
        const QStringList fields = lines[i].simplified().split(u' ');
        if (fields.size() < 7)
            continue;
        // From the right: object ID (2 fields), uni, sub, emb.
        const QString emb = fields[fields.size() - 5];
        // A font name listed more than once keeps the value of its last row.
        fonts.insert(fields[0], emb == QLatin1String("yes"));
    }
    return fonts;
}

QString rtfText(const QString &file)
{
    // --nopict: unrtf would otherwise write each embedded picture (pict001.png ...)
    // into the current folder.
    QString text = QString::fromUtf8(
        runTool(QStringLiteral("unrtf"), {QStringLiteral("--nopict"), QStringLiteral("--text"), file}));
    // unrtf starts with a block of "###" comment lines.
    QStringList kept;
    for (const QString &line : text.split(u'\n'))
        if (!line.startsWith(QLatin1String("###")))
            kept << line;
    return kept.join(u'\n');
}

namespace {

QByteArray zipMember(const QString &file, const QString &member)
{
    // With -p unzip writes the member's bare bytes to standard output; a member that is not there
    // gives an empty array.
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
}

// The text of every <si> (or <is>) element, joining its <t> texts.
QString elementText(QXmlStreamReader &xml, const QString &element)
{
    // The reader must stand on the element's start tag and is left on its end tag. Text split into
    // formatted runs is joined: runs "Ab" and "cd" give "Abcd".
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == element)
            break;
    }
    return text;
}

} // namespace

QMap<QString, QString> xlsxCells(const QString &file)
{
    // Cells refer to shared strings by position, so each <si> adds one entry, even an empty one;
    // skipping it would shift the later indexes.
    QStringList shared;
    {
        QXmlStreamReader xml(zipMember(file, QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared << elementText(xml, QStringLiteral("si"));
        }
    }
    QMap<QString, QString> cells;
    QXmlStreamReader xml(zipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Set at each <c> and used by the <v> or <is> inside it. A cell with neither gets no entry in
    // the map.
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.name() == QLatin1String("v")) {
            const QString value = xml.readElementText();
            // For <c r="B7" t="s"><v>3</v></c> the 3 is an index, and B7 gets shared[3]. An index
            // outside the list gives an empty string. Other types keep the raw text of <v>.
            if (type == QLatin1String("s")) {
                const int index = value.toInt();
                cells.insert(ref, index >= 0 && index < shared.size() ? shared[index] : QString());
            } else {
                cells.insert(ref, value);
            }
        } else if (xml.name() == QLatin1String("is")) {
            cells.insert(ref, elementText(xml, QStringLiteral("is")));
        }
    }
    // An empty document is an XML error too, so a failed unzip ends here, and a sheet broken
    // halfway does not pass as a shorter one.
    if (xml.hasError())
        return {};
    return cells;
}

SpreadsheetContent xlsxAsSpreadsheet(const QString &file)
{
    // A refused workbook is reported on standard output with exit code 1, so the reason reaches
    // Text while Ok stays false.
    static const char *script = R"PY(
import sys, openpyxl
try:
    book = openpyxl.load_workbook(sys.argv[1])
except Exception as e:
    print('refused: %s: %s' % (type(e).__name__, e))
    sys.exit(1)
for sheet in book.worksheets:
    print('sheet', sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print('cell', cell.coordinate, repr(cell.value))
    for key, column in sorted(sheet.column_dimensions.items()):
        print('width', key, repr(column.width))
    m = sheet.page_margins
    print('margins', repr((m.left, m.right, m.top, m.bottom, m.header, m.footer)))
    setup = sheet.page_setup
    print('paper', setup.paperSize, 'fit', setup.fitToWidth, setup.fitToHeight)
    print('footer', repr(sheet.oddFooter.left.text), repr(sheet.oddFooter.right.text))
)PY";
    int code = 0;
    // Python is named by its full path, so a changed PATH does not affect it. With -c, the file
    // becomes sys.argv[1].
    const QByteArray out = runTool(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QString::fromUtf8(script), file}, &code);
    return {code == 0 && !out.isEmpty(), code == -1 && out.isEmpty() ? QStringLiteral("openpyxl did not run")
                                                                       : QString::fromUtf8(out)};
}

HtmlContent htmlContent(const QString &file)
{
    // Line-breaking tags add a newline and table cells a tab before their text: a row with cells A
    // and B reads "\n\tA\tB". The skip counter keeps the contents of style, script and title out.
    // Closing the reader flushes text it still holds back.
    static const char *script = R"PY(
import sys, json, html.parser
class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.text = []
        self.images = []
        self.skip = 0
    def handle_starttag(self, tag, attrs):
        if tag in ('style', 'script', 'title'):
            self.skip += 1
        if tag == 'img':
            self.images.append(dict(attrs).get('src', ''))
        if tag in ('br', 'tr', 'div', 'h1'):
            self.text.append('\n')
        if tag in ('td', 'th'):
            self.text.append('\t')
    def handle_endtag(self, tag):
        if tag in ('style', 'script', 'title'):
            self.skip -= 1
    def handle_data(self, data):
        if not self.skip:
            self.text.append(data)
reader = Reader()
with open(sys.argv[1], encoding='utf-8') as f:
    reader.feed(f.read())
reader.close()
json.dump({'text': ''.join(reader.text), 'images': reader.images}, sys.stdout)
)PY";
    int code = 0;
    const QByteArray out = runTool(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QString::fromUtf8(script), file}, &code);
    HtmlContent content;
    // json.dump escapes non-ASCII characters by default, so the text survives whatever output
    // encoding Python picks. A good run has two keys, so an empty object means the output did not
    // parse.
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    if (code != 0 || json.isEmpty())
        return content;
    content.Ok = true;
    content.Text = json.value(QLatin1String("text")).toString();
    for (const QJsonValue &v : json.value(QLatin1String("images")).toArray())
        content.ImageSources << v.toString();
    return content;
}

// ---- Mail stand-in -------------------------------------------------------------------------

MailStub::MailStub(bool installed, int exitCode)
{
    m_record = m_dir.filePath(QStringLiteral("arguments"));
    if (installed) {
        QFile script(m_dir.filePath(QStringLiteral("xdg-email")));
        if (script.open(QIODevice::WriteOnly)) {
            // Each argument is followed by a NUL, the one character an argument cannot contain, so
            // spaces and line breaks inside it survive.
            script.write(QStringLiteral("#!/bin/sh\n"
                                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '%1'\n"
                                        "exit %2\n")
                             .arg(m_record)
                             .arg(exitCode)
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    m_oldPath = qgetenv("PATH");
    // The stand-in's folder only, plus what a shell script needs.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + (installed ? QByteArray(":/usr/bin:/bin") : QByteArray()));
}

MailStub::~MailStub()
{
    qputenv("PATH", m_oldPath);
}

bool MailStub::Ran() const
{
    // The script's redirection creates the file even when there are no arguments, so an empty call
    // still counts as a run.
    return QFile::exists(m_record);
}

QStringList MailStub::Arguments() const
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &a : file.readAll().split('\0'))
        arguments << QString::fromUtf8(a);
    // The final NUL leaves an empty piece after it: "a\0b\0" splits into a, b and "". Dropping
    // just that one keeps arguments that were really empty.
    arguments.removeLast();
    return arguments;
}

} // namespace qd70test
