// The path "error box, then the program ends" taken by faults in the
// built-in definitions and by unexpected exceptions. One replaceable handler:
// the default shows the message through the prompt and ends the process at
// once; tests install a handler that records the message. Fatal_Stop never
// returns: when a handler returns, a FatalError is thrown, so the caller never
// carries on with the state that caused the fault.
#pragma once

#include "platform/prompt.h"

#include <QString>

#include <functional>
#include <stdexcept>

struct TFatalRequest
{
    TPromptKind Kind = TPromptKind::Error;
    QString Caption;
    QString Text;
};

class FatalError : public std::runtime_error
{
public:
    explicit FatalError(const TFatalRequest &request);
    const TFatalRequest &Request() const noexcept { return m_request; }

private:
    TFatalRequest m_request;
};

using TFatalHandler = std::function<void(const TFatalRequest &)>;

// Installs a handler and returns the previous one; an empty handler puts back
// the default (message through the prompt, then the process ends).
TFatalHandler Fatal_InstallHandler(TFatalHandler handler);

// The ending of the message for an unexpected exception. Every window puts
// its own handler in force when it is created, so the ending of the window
// created last applies: " Program Aborted !" for the status, keypad and
// monitor windows, " Program Aborted!" for all others.
enum class TExceptionEnding { Plain, Spaced };
void Fatal_InstallExceptionEnding(TExceptionEnding ending);
QString Fatal_ExceptionEnding();

[[noreturn]] void Fatal_Stop(const QString &text, TPromptKind kind = TPromptKind::Error,
                             const QString &caption = QString());
