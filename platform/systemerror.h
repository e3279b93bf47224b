// The system's words for an error number ("No space left on device").
#pragma once

#include <QString>

#include <system_error>

inline QString System_ErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}
