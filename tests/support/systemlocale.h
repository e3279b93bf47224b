// Test cases under a system locale, as a user's machine has it: the case runs
// in a new process of the same test program whose environment sets LC_ALL,
// so that both the toolkit's system locale and the C library's (number
// printing, system error texts) are that locale.
//
// The locales are compiled from Debian's locale sources ("locales") with
// localedef into a private folder of the build (given to the process as
// LOCPATH), once, and shared by every test program: nothing needs to be
// installed by hand or as root.
//
// Cases that only make sense under a set locale go into suites whose name
// ends in "UnderLocale"; they run only when started through RunUnderLocale.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>

namespace qd70test {

struct LocaleRun
{
    bool Ok = false; // every selected case ran and passed, and at least one was selected
    QString Output;  // what the run printed (and why it failed)
};

// Runs the cases of this test program chosen by the GoogleTest filter under
// the locale ("C", "en_US.UTF-8", "de_DE.UTF-8", "fi_FI.UTF-8", ...).
// `environment` hands further variables to the run (read there with
// HandedOver).
LocaleRun RunUnderLocale(const QString &locale, const QString &filter, const QMap<QString, QString> &environment = {});

// In a run started by RunUnderLocale: a variable handed over.
QString HandedOver(const QString &name);

// The C library's own text of an error number, in the locale of the run (a
// system error the program passes on reads so).
QString SystemErrorText(int error);

// The system locale's short date as a file of the program holds it: each
// digit of the locale's script as 0 to 9, the marks of writing direction left
// out.
QString FileDateUnderSystemLocale(const QDate &date);

// Called by the test main once the application object exists: outside a run
// under a locale, leaves out the "UnderLocale" suites; inside one, makes sure
// the locale really is the system locale (ends the process otherwise).
void SetUpLocaleRuns();

} // namespace qd70test
