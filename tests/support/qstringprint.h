// Readable test failures for texts: gtest prints a QString (and the items of a
// QStringList) as its characters.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
