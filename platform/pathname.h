// File names as the system takes them. The system ends a name at its first
// NUL character, so a name that holds one would open, look at or replace
// another file (the name cut there): every routine that hands a name to the
// system refuses such a name instead.
#pragma once

#include <QString>

inline bool PathName_HoldsNul(const QString &name)
{
    return name.contains(QChar(u'\0'));
}

// Why such a name is refused, in a message's words.
inline QString PathName_NulRefusal()
{
    return QStringLiteral("the name holds a NUL character, at which the system would cut it short");
}

// The name for a message, its NUL characters shown as "\0".
inline QString PathName_Shown(const QString &name)
{
    QString shown = name;
    return shown.replace(QChar(u'\0'), QStringLiteral("\\0"));
}
