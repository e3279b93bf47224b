// The platform layer under the system locales of users' machines: the
// spreadsheet export reads as under "C", and the file errors passed on are
// the system's own texts, translated as the system translates them.
#include "platform/widgets/reportexport.h"
#include "support/reportreaders.h"
#include "support/qstringprint.h"
#include "support/systemlocale.h"

#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace qd70test;

namespace {

// Run by ReportAcrossLocales under a set system locale.
TEST(ReportUnderLocale, WritesTheWorkbookAndLeavesTheLocalesNumbers)
{
    TReportDocument d;
    d.Title = QStringLiteral("Monitor Report");
    d.Stamp = QStringLiteral("01.05.2024 10:00:00");
    d.Footer = QStringLiteral("QD70 Link footer");
    TReportTable table;
    table.Widths = {13.5, 41.25, 17, 28.125}; // shares of the width that are no whole characters
    table.Header = {"No.", "Signal", "Value", "Unit"};
    table.Rows = {{"1", "Output Frequency", "49,98", "Hz"}, {"2", "Motor Current", "3.25", "A"}};
    d.Blocks.emplace_back(table);
    TReportPicture picture;
    picture.Image = QImage(333, 77, QImage::Format_RGB32);
    picture.Image.fill(Qt::darkGreen);
    picture.WidthMm = 61.7;
    d.Blocks.emplace_back(picture);
    const TReportExportResult result = Report_Export(d, TReportFormat::Xls, HandedOver(QStringLiteral("FILE")));
    ASSERT_TRUE(result.Ok) << qPrintable(result.Error);

    // The program and the C library still write numbers as the locale does.
    const QString decimal = HandedOver(QStringLiteral("DECIMAL"));
    EXPECT_EQ(QLocale::system().toString(2.5, 'f', 1), QStringLiteral("2") + decimal + QStringLiteral("5"));
    EXPECT_EQ(QString::fromLocal8Bit(std::localeconv()->decimal_point), decimal);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 2.5);
    EXPECT_EQ(QString::fromLocal8Bit(printed), QStringLiteral("2") + decimal + QStringLiteral("5"));
}

// A spreadsheet program opens a workbook written under any locale, and finds
// in it what a workbook written under "C" holds.
TEST(ReportAcrossLocales, AWorkbookWrittenUnderAnyLocaleReadsAsUnderC)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *locale;
        const char *decimal;
    } cases[] = {{"C", "."}, {"en_US.UTF-8", "."}, {"de_DE.UTF-8", ","}, {"fi_FI.UTF-8", ","}};
    QString underC;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const QString file = dir.filePath(QStringLiteral("%1.xlsx").arg(c.locale));
        const LocaleRun run = RunUnderLocale(c.locale, QStringLiteral("ReportUnderLocale.*"),
                                             {{QStringLiteral("FILE"), file}, {QStringLiteral("DECIMAL"), c.decimal}});
        ASSERT_TRUE(run.Ok) << qPrintable(run.Output);
        const SpreadsheetContent read = xlsxAsSpreadsheet(file);
        ASSERT_TRUE(read.Ok) << qPrintable(read.Text);
        if (underC.isEmpty()) {
            underC = read.Text;
            for (const char *expected : {"cell C4 '49,98'", "width B 43.28515625", "margins (0.3937007874015748, "})
                EXPECT_TRUE(underC.contains(QLatin1String(expected))) << expected << "\n" << qPrintable(underC);
        }
        EXPECT_EQ(read.Text, underC);
    }
}

// The file errors of the platform layer are the system's own texts under any
// locale (translated where the system translates them).
TEST(PlatformAcrossLocales, FileErrorsAreTheSystemsOwnTexts)
{
    for (const char *locale : {"de_DE.UTF-8", "fi_FI.UTF-8"}) {
        const LocaleRun run = RunUnderLocale(locale, QStringLiteral("AtomicFile.*:ReportFiles.*"));
        EXPECT_TRUE(run.Ok) << locale << "\n" << qPrintable(run.Output);
    }
}

} // namespace
