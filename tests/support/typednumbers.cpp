#include "support/typednumbers.h"

#include "support/systemlocale.h"

#include "model/drivemodel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace qd70test {

const std::vector<TypedNumber> &TypedNumbers()
{
    static const std::vector<TypedNumber> cases{
        // The decimal key of either convention enters the locale's mark.
        {true, "0.5", "0D5", 0.5},
        {true, "2,5", "2D5", 2.5},
        // Pasted, a single "." or "," that can group nothing is the decimal mark.
        {false, "0.5", "0.5", 0.5},
        {false, "2,5", "2,5", 2.5},
        {false, "12.50", "12.50", 12.5},
        // The locale's grouping in threes is dropped.
        {false, "1G234D5", "1G234D5", 1234.5},
        // Marks that fit neither reading are refused.
        {false, "1.2,3.4", "1.2,3.4", TypedNumber::Refused},
        {false, "2,5.1", "2,5.1", TypedNumber::Refused},
    };
    return cases;
}

QString LocalNumberText(const char *text)
{
    const QLocale system = QLocale::system();
    return QString::fromLatin1(text).replace(u'D', system.decimalPoint()).replace(u'G', system.groupSeparator());
}

void EnterNumber(QLineEdit *edit, bool typed, const char *text)
{
    edit->setFocus();
    edit->selectAll();
    if (typed) {
        QTest::keyClicks(edit, QString::fromLatin1(text));
    } else {
        QGuiApplication::clipboard()->setText(LocalNumberText(text));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
}

SystemNumberFormat::SystemNumberFormat() : m_saved(KelShared_NumberFormat())
{
    VarDrive_InitFormatSettings();
}

SystemNumberFormat::~SystemNumberFormat()
{
    KelShared_NumberFormat() = m_saved;
}

QString RefusedNumberWarning(const QString &text)
{
    return QStringLiteral("\"%1\" is not a valid number (the decimal mark is \"%2\"); the previous value is kept.")
        .arg(text, QLocale::system().decimalPoint());
}

void ExpectPassesUnderLocales(const QString &filter)
{
    for (const char *locale : {"en_US.UTF-8", "de_DE.UTF-8", "fi_FI.UTF-8"}) {
        const LocaleRun run = RunUnderLocale(QString::fromLatin1(locale), filter);
        EXPECT_TRUE(run.Ok) << locale << "\n" << qPrintable(run.Output);
    }
}

} // namespace qd70test
