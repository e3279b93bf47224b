#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {

void defaultHandler(const TFatalRequest &request)
{
    Prompt_Ask(request.Kind, request.Text, TPromptButtons::Ok, request.Caption);
    // End at once: nothing else runs on the faulty state. Files being written
    // are left uncommitted, so the previous versions stay on disk.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

TFatalHandler &handler()
{
    static TFatalHandler current = defaultHandler;
    return current;
}

TExceptionEnding &exceptionEnding()
{
    static TExceptionEnding current = TExceptionEnding::Plain;
    return current;
}

} // namespace

void Fatal_InstallExceptionEnding(TExceptionEnding ending)
{
    exceptionEnding() = ending;
}

QString Fatal_ExceptionEnding()
{
    return exceptionEnding() == TExceptionEnding::Spaced ? QStringLiteral(" Program Aborted !")
                                                          : QStringLiteral(" Program Aborted!");
}

FatalError::FatalError(const TFatalRequest &request)
    : std::runtime_error(request.Text.toStdString()), m_request(request)
{
}

TFatalHandler Fatal_InstallHandler(TFatalHandler newHandler)
{
    TFatalHandler previous = handler();
    handler() = newHandler ? std::move(newHandler) : TFatalHandler(defaultHandler);
    return previous;
}

void Fatal_Stop(const QString &text, TPromptKind kind, const QString &caption)
{
    TFatalRequest request;
    request.Kind = kind;
    request.Caption = caption;
    request.Text = text;
    const TFatalHandler current = handler(); // a copy: the handler may replace itself
    current(request);
    throw FatalError(request);
}
