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
    constexpr double refused = TypedNumber::Refused;
    static const std::vector<TypedNumber> cases{
        // Typed or pasted, a single "." or "," that can group nothing is the decimal mark.
        {true, "0.5", 0.5},
        {true, "2.5", 2.5},
        {true, "2,5", 2.5},
        {false, "0.5", 0.5},
        {false, "2,5", 2.5},
        {false, "12.50", 12.5},
        {true, "D5", 0.5},
        // The locale's grouping in threes is dropped.
        {false, "1G234D5", 1234.5},
        {true, "1G234D5", 1234.5},
        // The convention of the decimal point whole, where the locale reads no number in it.
        {true, "1,234.5", 1234.5},
        // The decimals, or a grouping in threes: the locale's reading, the same typed or pasted.
        {true, "3.600", 3.6, 3600, true},
        {false, "3.600", 3.6, 3600, true},
        {true, "1,500", 1.5, 1500, true},
        // The locale's digits (Arabic-Indic, Persian), typed or pasted.
        {true, "\u0661D\u0665", 1.5},
        {false, "\u06F2\u06F5D\u06F5", 25.5},
        // Marks that fit neither reading are refused.
        {false, "1.2,3.4", refused},
        {false, "2,5.1", refused},
        {true, "2,5.1", refused},
    };
    return cases;
}

QString TypedNumber::InEdit() const
{
    return LocalNumberText(Text);
}

double TypedNumber::Value() const
{
    if (!MayGroup)
        return Meant;
    const QString text = QString::fromUtf8(Text);
    const QChar mark = text.contains(u'.') ? QChar(u'.') : QChar(u',');
    const QLocale system = QLocale::system();
    if (system.decimalPoint() == mark)
        return Meant;
    if (system.groupSeparator() == mark)
        return Grouped;
    // The other convention's decimal mark where the locale's is "." or ",".
    if (system.decimalPoint() == u"." || system.decimalPoint() == u",")
        return Meant;
    return Refused;
}

QString LocalNumberText(const char *text)
{
    const QLocale system = QLocale::system();
    return QString::fromUtf8(text).replace(u'D', system.decimalPoint()).replace(u'G', system.groupSeparator());
}

void EnterNumber(QLineEdit *edit, bool typed, const char *text)
{
    edit->setFocus();
    edit->selectAll();
    if (typed) {
        // Key by key, each key with its character: the locale's own digits too.
        for (const QChar c : LocalNumberText(text))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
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
    for (const char *locale : {"en_US.UTF-8", "de_DE.UTF-8", "fi_FI.UTF-8", "ar_EG.UTF-8", "fa_IR.UTF-8"}) {
        const LocaleRun run = RunUnderLocale(QString::fromLatin1(locale), filter);
        EXPECT_TRUE(run.Ok) << locale << "\n" << qPrintable(run.Output);
    }
}

} // namespace qd70test
