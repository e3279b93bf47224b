/*
 * Runs chosen test cases in a child process of the same program under another system locale.
 * RunUnderLocale has the locale compiled into a folder shared between test programs, starts the
 * child with an environment naming that locale, and judges it by exit code and printed GoogleTest
 * output together. In the child, SetUpLocaleRuns finds the marker variable and ends the process
 * unless both the C library and Qt took the locale; without the marker it filters the UnderLocale
 * suites out. Values for the child travel as prefixed environment variables, which HandedOver
 * reads back.
 */
#include "support/systemlocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qd70test {

namespace {

constexpr const char *LocaleVariable = "QD70_UNDER_LOCALE";
constexpr const char *HandOverPrefix = "QD70_HANDED_";

bool isBuiltInLocale(const QString &locale)
{
    return locale == u"C" || locale == u"POSIX" || locale == u"C.UTF-8" || locale == u"C.utf8";
}

QString compiledLocaleFolder()
{
    return QStringLiteral(QD70_TEST_LOCALES);
}

bool isCompiledLocale(const QString &folder)
{
    for (const char *category : {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES"})
        if (!QFileInfo::exists(folder + u'/' + QLatin1String(category)))
            return false;
    return true;
}

// Compiles "ll_CC.CHARSET" into the private folder unless it is there already.
// Several test programs may ask at once: one compiles, the others wait.
bool compileLocale(const QString &locale, QString &why)
{
    if (isBuiltInLocale(locale))
        return true;
    // "de_DE.UTF-8" splits into the source "de_DE" and the charmap "UTF-8"; a name without a dot
    // leaves the charmap empty and is refused.
    const QString source = locale.section(u'.', 0, 0);
    const QString charmap = locale.section(u'.', 1);
    if (source.isEmpty() || charmap.isEmpty()) {
        why = QStringLiteral("a locale is named as language_COUNTRY.CHARSET, not \"%1\"").arg(locale);
        return false;
    }
    const QString base = compiledLocaleFolder();
    const QString target = base + u'/' + locale;
    if (isCompiledLocale(target))
        return true;
    if (!QDir().mkpath(base)) {
        why = QStringLiteral("the folder %1 could not be made").arg(base);
        return false;
    }
    QLockFile lock(target + QStringLiteral(".lock"));
    // A compile may outlast QLockFile's default stale time of 30 seconds, after which a waiting
    // program could take the lock over.
    lock.setStaleLockTime(10 * 60 * 1000);
    if (!lock.lock()) {
        why = QStringLiteral("the lock of %1 could not be taken").arg(target);
        return false;
    }
    // Another program may have finished the compile while this one waited for the lock.
    if (isCompiledLocale(target))
        return true;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"),
                                                             {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin"),
                                                              QStringLiteral("/bin"), QStringLiteral("/sbin")});
    if (localedef.isEmpty()) {
        why = QStringLiteral("localedef was not found");
        return false;
    }
    // The check before the lock can come at any moment, so the target must appear only when whole:
    // localedef writes beside it and a rename puts it in place. A folder left by a run that broke
    // off is cleared first.
    const QString part = target + QStringLiteral(".part");
    QDir(part).removeRecursively();
    QProcess compile;
    compile.setProcessChannelMode(QProcess::MergedChannels);
    compile.start(localedef, {QStringLiteral("-i"), source, QStringLiteral("-f"), charmap, part});
    compile.waitForFinished(-1);
    const QString said = QString::fromLocal8Bit(compile.readAll());
    // localedef ends with 1 after mere warnings; what counts is what it made.
    if (!isCompiledLocale(part) || !QDir().rename(part, target)) {
        QDir(part).removeRecursively();
        why = QStringLiteral("the locale %1 could not be compiled (Debian's package \"locales\" brings the sources, "
                             "see scripts/deps.sh): %2")
                  .arg(locale, said.isEmpty() ? compile.errorString() : said);
        return false;
    }
    return true;
}

} // namespace

LocaleRun RunUnderLocale(const QString &locale, const QString &filter, const QMap<QString, QString> &environment)
{
    LocaleRun run;
    QString why;
    if (!compileLocale(locale, why)) {
        run.Output = why;
        return run;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() gives a list of its own, so removing names does not disturb the loop. LANGUAGE would
    // otherwise take precedence over LC_ALL for message texts, and an inherited GTEST_OUTPUT could
    // have the child write over its parent's report.
    for (const QString &name : env.keys())
        if (name.startsWith(QStringLiteral("LC_")) || name == u"LANG" || name == u"LANGUAGE"
            || name.startsWith(QLatin1String(HandOverPrefix)) || name == u"GTEST_OUTPUT")
            env.remove(name);
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LOCPATH"), compiledLocaleFolder());
    env.insert(QLatin1String(LocaleVariable), locale);
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(QLatin1String(HandOverPrefix) + it.key(), it.value());

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter, QStringLiteral("--gtest_color=no")});
    // Bounded only so that a run that hangs is reported with its output
    // before the test's own time limit ends everything.
    if (!child.waitForFinished(280 * 1000)) {
        child.kill();
        child.waitForFinished(-1);
        run.Output = QStringLiteral("the run under %1 did not end: ").arg(locale);
    }
    run.Output += QString::fromLocal8Bit(child.readAll());
    // Skipped cases still give exit code 0, so the output is searched too.
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                        && run.Output.contains(QStringLiteral("[  PASSED  ]"))
                        && !run.Output.contains(QStringLiteral("[  SKIPPED ]"));
    // A filter that matches nothing also ends with 0 and a PASSED line for 0 tests; only an OK
    // line shows that a case ran.
    const bool ranAny = run.Output.contains(QStringLiteral("[       OK ]"));
    run.Ok = passed && ranAny;
    if (passed && !ranAny)
        run.Output += QStringLiteral("\nno case matched the filter %1").arg(filter);
    return run;
}

QString HandedOver(const QString &name)
{
    return qEnvironmentVariable((QLatin1String(HandOverPrefix) + name).toLocal8Bit().constData());
}

QString FileDateUnderSystemLocale(const QDate &date)
{
    QString text;
    // U+0661 has the digit value 1 and becomes "1"; a mark such as U+200F is in the category
    // Other_Format and is dropped.
    for (const QChar c : QLocale::system().toString(date, QLocale::ShortFormat)) {
        if (c.category() == QChar::Other_Format)
            continue;
        text += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
    }
    return text;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void SetUpLocaleRuns()
{
    const QString wanted = qEnvironmentVariable(LocaleVariable);
    if (wanted.isEmpty()) {
        // Has to come after InitGoogleTest, which would otherwise put the command line's filter
        // over this one. A single "-" starts the excluded patterns: "*" becomes
        // "*-*UnderLocale.*", while "*-Slow.*" becomes "*-Slow.*:*UnderLocale.*".
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-" : ":";
        filter += "*UnderLocale.*";
        GTEST_FLAG_SET(filter, filter);
        return;
    }
    // The application object has set the C library's locale from the
    // environment; a locale that could not be loaded leaves "C" in silence.
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    const char *messages = std::setlocale(LC_MESSAGES, nullptr);
    const QString system = QLocale::system().name();
    const QString language = wanted.section(u'.', 0, 0);
    const bool builtIn = isBuiltInLocale(wanted);
    const bool cTook = builtIn || (numeric && messages && wanted == QLatin1String(numeric) && wanted == QLatin1String(messages));
    // Qt's name carries no charset, so "de_DE.UTF-8" must show up as "de_DE"; the built-in names
    // must show up as "C".
    const bool qtTook = builtIn ? system == u"C" : system == language;
    if (!cTook || !qtTook) {
        std::fprintf(stderr, "The locale %s is not the system locale of this run (C library: %s, toolkit: %s)\n",
                     qPrintable(wanted), numeric ? numeric : "none", qPrintable(system));
        // The nonzero code makes RunUnderLocale report a failure before a case can pass under the
        // wrong locale.
        std::exit(3);
    }
}

} // namespace qd70test
