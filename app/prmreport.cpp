/*
 * Builds the parameter report in two stages and offers it through a small panel.
 * Initialize_Print_Overview fills the global ReportTable from the drive model according to
 * ViewMode and the search text, and PrmReport_Document refills that table and turns its rows into
 * a document. Printing, previewing, exporting and mailing are handed PrmReport_Document as a
 * function rather than a finished document, so the table is shared state that is rebuilt whenever
 * the function runs. MainForm_InstallParameterReport creates the panel, registers its commands by
 * name and takes them out again when the panel is destroyed.
 */
#include "app/prmreport.h"

#include "app/mainform.h"
#include "app/prmoverview.h"
#include "model/appstate.h"
#include "model/projectfile.h"
#include "model/modelinfo.h"
#include "model/modellookup.h"
#include "model/prmrules.h"
#include "platform/widgets/reportcommands.h"
#include "platform/widgets/ribbon.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// These tags are joined with text that has already been through Report_Escape. Escape the parts
// before joining them, not the finished cell.
const QString RedMark = QStringLiteral("<FONT COLOR=\"#FF0000\"><b>%1</b></FONT>");
const QString HeadingFormat = QStringLiteral("<b><u>%1</u></b>");
// Characters kept of a modified parameter's title in the views that mark changes, where the red
// [M] follows it.
constexpr int TitleCut = 32;
// Pixel heights that SetPage gives the panel; the mail page needs the taller one for its three
// fields and the status line.
constexpr int PanelHeight = 80;
constexpr int MailPanelHeight = 224;

// Empties every cell and both counters, so that a fill starts again at row 1 and a shorter report
// leaves no text of a longer one behind its last row.
void clearTable()
{
    for (auto &column : ReportTable)
        for (QString &cell : column)
            cell.clear();
    ReportRowCount = 0;
    ReportRowsLeftOut = 0;
}

// Appends a row; false when the table is full.
bool addRow(const std::array<QString, REPORT_TABLE_COLUMNS> &cells)
{
    // Refuses the row before anything is changed, so the count stays at 650 at most.
    if (ReportRowCount >= REPORT_TABLE_ROWS)
        return false;
    // Raised before the cells are written because rows are 1-based: the first row lands at index 1
    // and the last at 650, for which the array has its extra element.
    ++ReportRowCount;
    // cells[0] goes to rtcPrm and cells[5] to rtcInfo2, so callers must list the cells in the
    // order of TReportTableColumn.
    for (int c = 0; c < REPORT_TABLE_COLUMNS; ++c)
        ReportTable[std::size_t(c + 1)][std::size_t(ReportRowCount)] = cells[std::size_t(c)];
    return true;
}

// Value and unit are joined as they stand, with no separator added here, and then escaped as one
// text.
QString reportValueText(const parameter_info &info)
{
    return Report_Escape(info.Prm_Value + info.Prm_Unit_wSp);
}

// A heading carries no flag; it is recognised by having nothing in columns 2 to 6. A parameter row
// therefore needs text in at least one of them to be laid out as a parameter.
bool isHeadingRow(int row)
{
    for (int c = rtcTitle; c <= rtcInfo2; ++c)
        if (!ReportTable[std::size_t(c)][std::size_t(row)].isEmpty())
            return false;
    return true;
}

// The lookup gives a 1-based row and the table is 0-based, hence row - 1. A row outside the table
// and an empty slot both give empty text.
QString selectedModelText()
{
    const int row = Default_GetModelIndex(DriveModelCode, 0);
    if (row < 1 || row > static_cast<int>(DriveModelTable.size()))
        return {};
    const INVERTER_REC *model = DriveModelTable[std::size_t(row - 1)].get();
    return model ? model->InvStr : QString();
}

// This index is 0-based and used directly, unlike the model row above. An index out of range or an
// empty slot gives empty text.
QString selectedVersionText()
{
    if (SoftwareVersionIndex < 0 || SoftwareVersionIndex >= MAX_FLASH_ROWS)
        return {};
    const auto &row = SoftwareVersionTable[std::size_t(SoftwareVersionIndex)];
    return row ? row->FlashVersionDisplay : QString();
}


// Makes a cell that stretches over several columns, for the header captions and for group headings
// that cross the whole grid.
TReportCell spanning(const QString &text, int span)
{
    TReportCell cell(text);
    cell.Span = span;
    return cell;
}

} // namespace

// ---- The report table ------------------------------------------------------------------

void Initialize_Print_Overview(int Active_Parameter_Record)
{
    Q_UNUSED(Active_Parameter_Record);
    clearTable();
    const int view = ViewMode;
    // Both sides of the search are upper-cased, which makes it ignore letter case.
    const QString search = PrmReport_SearchText().toUpper();
    bool first = true;
    // The start value is only a filler: the flag "first" forces the first heading, so no group
    // index has to be reserved for "none yet".
    int previousGroup = INT_MIN;
    for (int i = 1; i <= ParameterCount; ++i) {
        const PRM_REC *rec = Prm_Item(ParameterList, i);
        // Entries dropped here are not part of the report at all, so they are not counted in
        // ReportRowsLeftOut either.
        if (!rec || !Prm_IsApplicable(ParameterList, i, ControlMode, 2) || rec->MONITOR_ONLY)
            continue;
        parameter_info work, deflt;
        Prm_GetDisplayInfo(*rec, pdsWorking, work, 0);
        Prm_GetDisplayInfo(*rec, pdsDefault, deflt, 0);
        // Compares the displayed texts, not numbers: a parameter is modified when its shown value
        // differs from its shown default.
        const bool modified = work.Prm_Value != deflt.Prm_Value;
        bool listed = true;
        // Only the search and modified views filter; the others list every parameter that got this
        // far. An empty search lists them all too. The search text of the default is tried as
        // well, so a parameter can be found by either.
        if (view == OVERVIEW_SEARCH)
            listed = search.isEmpty() || work.Prm_Search_Str.toUpper().contains(search)
                     || deflt.Prm_Search_Str.toUpper().contains(search);
        else if (view == OVERVIEW_MODIFIED)
            listed = modified;
        if (!listed)
            continue;

        // Compares with the group of the last heading written, not with the previous list entry. A
        // group whose parameters are all filtered out thus gets no heading.
        const bool heading = first || rec->intTreeMainIndex != previousGroup;
        // A heading goes in only together with its first parameter.
        if (ReportRowCount + (heading ? 2 : 1) > REPORT_TABLE_ROWS) {
            // With 649 rows in use, one more parameter of the same group still fits as row 650,
            // while one that opens a group needs two rows and is counted here. The loop goes on
            // instead of stopping, so that the count covers all the parameters left out.
            ++ReportRowsLeftOut;
            continue;
        }
        if (heading) {
            QString title;
            VarDrive_GetGroupTitle(QString(rec->Menu) + QString(rec->Menu_Sub), title);
            const QString text = HeadingFormat.arg(Report_Escape(title));
            addRow({view == OVERVIEW_MODIFIED ? text : u' ' + text, {}, {}, {}, {}, {}});
            // Updated only once the heading is in the table. A parameter skipped for lack of room
            // leaves both variables alone, so the next one of its group still asks for the
            // heading.
            first = false;
            previousGroup = rec->intTreeMainIndex;
        }
        QString number, title;
        if (view == OVERVIEW_MODIFIED) {
            number = Report_Escape(work.Prm_Number);
            title = Report_Escape(work.Prm_Title);
        } else if (modified) {
            // Outside the modified view a change is marked twice, by the red star before the
            // number and the red [M] after the title. The title is cut before it is escaped, so
            // the limit counts title characters and cannot split an escape.
            number = RedMark.arg(QStringLiteral("*")) + Report_Escape(work.Prm_Number);
            title = Report_Escape(work.Prm_Title.left(TitleCut)) + QStringLiteral("...")
                    + RedMark.arg(QStringLiteral(" [M]"));
        } else {
            // The space stands where a modified parameter has its star; headings get the same
            // space in these views. The modified view uses neither, since every row there would be
            // marked.
            number = u' ' + Report_Escape(work.Prm_Number);
            title = Report_Escape(work.Prm_Title);
        }
        addRow({number, title, reportValueText(work), reportValueText(deflt), Report_Escape(work.Prm_Info), {}});
    }
}

// Reads the table as the last fill left it and does not refill it, so Initialize_Print_Overview
// has to run first for the wanted view.
QString PrmReportGetValue(const QString &name, int record)
{
    // Parallel to TReportTableColumn: names[c] belongs to column c + 1, so the two lists must be
    // changed together.
    static const char *const names[] = {"prm", "title", "value", "value2", "info", "info2"};
    // With 10 rows in use, records 0 to 9 map to rows 1 to 10; record -1 gives row 0 and record 10
    // gives row 11, and both return empty text.
    const int row = record + 1;
    if (row < 1 || row > ReportRowCount)
        return {};
    for (int c = 0; c < REPORT_TABLE_COLUMNS; ++c)
        if (name.compare(QLatin1String(names[c]), Qt::CaseInsensitive) == 0)
            return ReportTable[std::size_t(c + 1)][std::size_t(row)];
    return {};
}

// OVERVIEW_PROGRAM has no case of its own: it takes the default title, as does a value that is no
// known view.
QString PrmReport_Title(int viewMode)
{
    switch (viewMode) {
    case OVERVIEW_DRIVE:
        return QStringLiteral("Parameters Settings (Drive)");
    case OVERVIEW_COMPARE:
        return QStringLiteral("Parameters Comparison");
    case OVERVIEW_MODIFIED:
        return QStringLiteral("Modified Parameters");
    case OVERVIEW_SEARCH:
        return QStringLiteral("Parameter Settings - Search (Program)");
    default:
        return QStringLiteral("Parameter Settings Report (Program)");
    }
}

// Without an overview the text is empty, which makes the search view list every applicable
// parameter.
QString PrmReport_SearchText()
{
    return ParameterOverview ? ParameterOverview->SearchEdit->text() : QString();
}

TReportDocument PrmReport_Document()
{
    // Has to come first: the row loop and the closing note below read the rows and the counters
    // that this fill leaves.
    Initialize_Print_Overview(0);
    const int view = ViewMode;
    const bool compare = view == OVERVIEW_COMPARE;
    TReportDocument document;
    document.Title = PrmReport_Title(view);
    document.Stamp = Report_Stamp(QDateTime::currentDateTime());
    document.Footer = Report_ProgramFooter;

    // The drive of the project, and in the comparison the drive compared to.
    TReportTable drive;
    drive.Frame = true;
    const QString model = compare ? QString() : Report_Escape(selectedModelText());
    const QString version = compare ? QString() : Report_Escape(selectedVersionText());
    if (compare) {
        drive.Widths = {28, 36, 36};
        drive.Header = {spanning(QStringLiteral("Program (QD70 Selected / Connected):"), 2),
                        QStringLiteral("Compare to:")};
        drive.Rows = {{QStringLiteral("Series:"), model, QString()},
                      {QStringLiteral("Firmware Version:"), version, QString()}};
    } else {
        drive.Widths = {28, 72};
        drive.Header = {spanning(QStringLiteral("Program (QD70 Selected / Connected):"), 2)};
        drive.Rows = {{QStringLiteral("Series:"), model}, {QStringLiteral("Firmware Version:"), version}};
    }
    document.Blocks.emplace_back(drive);

    TReportTable project;
    project.Widths = {28, 72};
    // Both names are free text from the project information dialog, so they are escaped before
    // they enter the markup.
    project.Rows = {{QStringLiteral("Project:"), Report_Escape(ProjectName)},
                    {QStringLiteral("User:"), Report_Escape(UserName)}};
    document.Blocks.emplace_back(project);

    TReportText info;
    info.Caption = QStringLiteral("Information");
    info.Frame = true;
    info.Text = Report_EscapedLines(FileDrive_WrittenProjectInfoLines());
    info.MinimumHeightMm = 10;
    document.Blocks.emplace_back(info);

    // The parameters: the default column in the program and comparison
    // reports, the drive information column in the comparison.
    const bool value2 = view == OVERVIEW_PROGRAM || compare;
    const bool info2 = compare;
    TReportTable table;
    table.Breakable = true;
    table.Grid = true;
    table.Widths = {9, 40, 14};
    // One header cell fewer than there are widths, because "Parameter" spans the number and title
    // columns.
    table.Header = {spanning(QStringLiteral("Parameter"), 2), QStringLiteral("Value")};
    if (value2) {
        table.Widths.push_back(14);
        table.Header.push_back(QStringLiteral("Default Setting"));
    }
    // The information column gives up room to the extra column of the comparison, so both layouts
    // fill the same width: 9 + 40 + 14 + 14 + 23 = 100 and 9 + 40 + 14 + 14 + 13 + 10 = 100.
    table.Widths.push_back(info2 ? 13 : 23);
    table.Header.push_back(QStringLiteral("Information"));
    if (info2) {
        table.Widths.push_back(10);
        table.Header.push_back(QStringLiteral("QD70\rSetting Info"));
    }
    // Taken after the optional columns are in, so that a heading spans them all: 4 columns in the
    // plain layout, 5 with the default setting, 6 in the comparison.
    const int columns = static_cast<int>(table.Widths.size());
    for (int r = 1; r <= ReportRowCount; ++r) {
        auto cell = [r](int column) { return ReportTable[std::size_t(column)][std::size_t(r)]; };
        if (isHeadingRow(r)) {
            table.Rows.push_back({spanning(cell(rtcPrm), columns)});
            continue;
        }
        // The cells must be pushed under the same conditions and in the same order as the widths
        // and headers above, or values end up under the wrong caption.
        TReportRow row{cell(rtcPrm), cell(rtcTitle), cell(rtcValue)};
        if (value2)
            row.push_back(cell(rtcValue2));
        row.push_back(cell(rtcInfo));
        if (info2)
            row.push_back(cell(rtcInfo2));
        table.Rows.push_back(std::move(row));
    }
    document.Blocks.emplace_back(table);
    // The counter holds parameters, not rows. At zero the report is complete and gets no note.
    if (ReportRowsLeftOut > 0) {
        TReportText note;
        note.Text = QStringLiteral("%1 further parameters do not fit into the report's %2 rows and are not listed.")
                        .arg(ReportRowsLeftOut)
                        .arg(REPORT_TABLE_ROWS);
        document.Blocks.emplace_back(note);
    }
    return document;
}

// ---- The report panel ----------------------------------------------------------------------

TParameterReport::TParameterReport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    ReportSelection = new QStackedWidget(this);
    ReportSelection->setObjectName(QStringLiteral("ReportSelection"));
    layout->addWidget(ReportSelection);

    // The export and mail pages each get a button from here with the same object name, so a lookup
    // by that name must start from the page to tell them apart.
    auto closeButton = [this](QWidget *page) {
        auto *button = new QPushButton(QStringLiteral("Close"), page);
        button->setObjectName(QStringLiteral("cxButton1"));
        connect(button, &QPushButton::clicked, this, &TParameterReport::cxButton1Click);
        return button;
    };

    // Page 0: "Overview".
    auto *overview = new QWidget(ReportSelection);
    overview->setObjectName(QStringLiteral("Overview"));
    auto *overviewLayout = new QHBoxLayout(overview);
    overviewLayout->addWidget(new QLabel(QStringLiteral("Click Preview to review parameter print-out."), overview));
    overviewLayout->addStretch(1);
    // Pages are chosen by index, so the order of the addWidget calls must match the Page enum: 0,
    // 1, 2.
    ReportSelection->addWidget(overview);

    // Page 1: "Export".
    auto *exportPage = new QWidget(ReportSelection);
    exportPage->setObjectName(QStringLiteral("Export"));
    auto *exportLayout = new QHBoxLayout(exportPage);
    exportLayout->addWidget(new QLabel(QStringLiteral("Select export format to export parameter overview."), exportPage));
    Report_AddExportButtons(exportLayout, exportPage, [this](TReportFormat format) { ExportClick(format); });
    exportLayout->addStretch(1);
    exportLayout->addWidget(closeButton(exportPage));
    ReportSelection->addWidget(exportPage);

    // Page 2: "E-Mail".
    auto *mailPage = new QWidget(ReportSelection);
    mailPage->setObjectName(QStringLiteral("E-Mail"));
    auto *mailLayout = new QHBoxLayout(mailPage);
    auto *fields = new QFormLayout;
    EmailTo = new QLineEdit(mailPage);
    EmailTo->setObjectName(QStringLiteral("EmailTo"));
    EmailSubject = new QLineEdit(mailPage);
    EmailSubject->setObjectName(QStringLiteral("EmailSubject"));
    EmailBody = new QPlainTextEdit(mailPage);
    EmailBody->setObjectName(QStringLiteral("EmailBody"));
    fields->addRow(QStringLiteral("To:"), EmailTo);
    fields->addRow(QStringLiteral("Subject:"), EmailSubject);
    fields->addRow(QStringLiteral("Message:"), EmailBody);
    // The dash is the idle text, which CreateMailClick puts back at its end.
    MAILSTAT = new QLabel(QStringLiteral("-"), mailPage);
    MAILSTAT->setObjectName(QStringLiteral("MAILSTAT"));
    fields->addRow(QStringLiteral("Status:"), MAILSTAT);
    mailLayout->addLayout(fields, 1);
    auto *mailButtons = new QVBoxLayout;
    CreateMail = new QPushButton(QStringLiteral("Create &E-Mail"), mailPage);
    CreateMail->setObjectName(QStringLiteral("CreateMail"));
    connect(CreateMail, &QPushButton::clicked, this, &TParameterReport::CreateMailClick);
    mailButtons->addWidget(CreateMail);
    mailButtons->addWidget(closeButton(mailPage));
    mailButtons->addStretch(1);
    mailLayout->addLayout(mailButtons);
    ReportSelection->addWidget(mailPage);

    // Can only run after the pages are added. It also sets the first height; the panel then stays
    // hidden until the export or mail command shows it.
    SetPage(OverviewPage);
    hide();
}

// Page and height change together here. Setting the index on ReportSelection directly would leave
// the height of the page before.
void TParameterReport::SetPage(int page)
{
    ReportSelection->setCurrentIndex(page);
    setFixedHeight(page == MailPage ? MailPanelHeight : PanelHeight);
}

int TParameterReport::CurrentPage() const
{
    return ReportSelection->currentIndex();
}

// Passes the top-level window rather than the panel, because the command can also be run while the
// panel is hidden.
void TParameterReport::print_reportClick()
{
    Report_Print(PrmReport_Document, window());
}

void TParameterReport::Preview_reportClick()
{
    Report_Preview(PrmReport_Document, window());
}

// The export buttons and the per-format methods of the class all end here and differ only in the
// format they pass.
void TParameterReport::ExportClick(TReportFormat format)
{
    Report_ExportWithDialog(PrmReport_Document, format, PrmReport_FileBaseName, window());
}

void TParameterReport::CreateMailClick()
{
    // Off until Report_Mail returns, so that a second click cannot start another mail meanwhile.
    CreateMail->setEnabled(false);
    TReportMailFields fields;
    // Only the address is trimmed; subject and message go out as typed.
    fields.RecipientAddress = EmailTo->text().trimmed();
    fields.Subject = EmailSubject->text();
    fields.Body = EmailBody->toPlainText();
    Report_Mail(PrmReport_Document, TempFolder, PrmReport_FileBaseName, [this] {
        MAILSTAT->setText(QStringLiteral("Opening e-mail client..."));
        // repaint() draws at once. A plain setText() waits for the event loop, which does not get
        // its turn while this method is busy, so the status might not be seen.
        MAILSTAT->repaint();
        MAILSTAT->setText(QStringLiteral("Opening email program..."));
        MAILSTAT->repaint();
    }, fields);
    MAILSTAT->setText(QStringLiteral("-"));
    CreateMail->setEnabled(true);
}

// Only hides the panel: the selected page and the typed mail fields are kept for the next showing.
void TParameterReport::cxButton1Click()
{
    hide();
}

// ---- Installing on the main window -------------------------------------------------------------

TParameterReport *MainForm_InstallParameterReport(TMainForm *form)
{
    // The parameter page is the parent and so deletes the panel; the destroyed handler below then
    // clears what still refers to it.
    auto *panel = new TParameterReport(form->ParameterPage);
    form->ParameterPage->layout()->addWidget(panel);
    ParameterReport = panel;

    // "&Print", "&Preview" and "&Export" beside "&Edit" on the parameter page.
    if (TParameterOverview *overview = ParameterOverview; overview && overview->CommandBar) {
        // With the edit button at position 2 the new buttons go to 3, 4 and 5. indexOf gives -1
        // for a widget that is not in the bar, which becomes 0 and puts them at the front.
        int at = overview->CommandBar->indexOf(overview->EditButton) + 1;
        auto add = [&](const QString &caption, const QString &name, auto handler) {
            auto *button = new QPushButton(caption, overview);
            button->setObjectName(name);
            // The panel is the context object, so the connection ends with it and a click cannot
            // reach a deleted panel.
            QObject::connect(button, &QPushButton::clicked, panel, handler);
            overview->CommandBar->insertWidget(at++, button);
        };
        add(QStringLiteral("&Print"), QStringLiteral("print_report"), [panel] { panel->print_reportClick(); });
        add(QStringLiteral("&Preview"), QStringLiteral("Preview_report"), [panel] { panel->Preview_reportClick(); });
        // Goes through the named command instead of calling the panel, so that the button also
        // brings up the parameter page and the export page. The command is entered further down.
        add(QStringLiteral("&Export"), QStringLiteral("btnExport"), [form] { form->RunCommand(QStringLiteral("ExportClick")); });
    }

    // These lambdas hold the bare panel pointer and must not outlive it. A command added here also
    // belongs in the list of names that the destroyed handler removes.
    MainForm_Commands().insert(QStringLiteral("PrintClick"), [panel] { panel->print_reportClick(); });
    MainForm_Commands().insert(QStringLiteral("PreviewClick"), [panel] { panel->Preview_reportClick(); });
    // "&Export": the parameter page with the panel's export page.
    MainForm_Commands().insert(QStringLiteral("ExportClick"), [form, panel] {
        form->ShowParameterScreen();
        panel->SetPage(TParameterReport::ExportPage);
        panel->show();
    });
    // "E-ma&il": the panel's e-mail page, where the status shows, and the mail.
    MainForm_Commands().insert(QStringLiteral("CreateMailClick"), [form, panel] {
        form->ShowParameterScreen();
        panel->SetPage(TParameterReport::MailPage);
        panel->show();
        panel->CreateMailClick();
    });
    // Changes the page only; whether the panel is visible stays as it is.
    MainForm_Commands().insert(QStringLiteral("ResetReportPage"), [panel] { panel->SetPage(TParameterReport::OverviewPage); });
    Overview_Hooks().HideReportPanel = [panel] { panel->hide(); };

    // The signal comes from the QObject destructor, when the TParameterReport part is already
    // gone. The handler therefore uses the pointer only as an address to compare and calls nothing
    // on it.
    QObject::connect(panel, &QObject::destroyed, [panel] {
        if (ParameterReport == panel)
            ParameterReport = nullptr;
        for (const char *name : {"PrintClick", "PreviewClick", "ExportClick", "CreateMailClick", "ResetReportPage"})
            MainForm_Commands().remove(QString::fromLatin1(name));
        Overview_Hooks().HideReportPanel = nullptr;
    });
    return panel;
}
