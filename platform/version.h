// The program's version ("1.9.0.2"): the project's version, given by the
// build. The About page, the registry entry of the installed program and the
// update check all take it from here.
#pragma once

#include <QString>

// Builds of single program files without the project (the fuzzers) have none.
#ifndef QD70_VERSION
#define QD70_VERSION "0"
#endif

inline QString Program_Version()
{
    return QStringLiteral(QD70_VERSION);
}
