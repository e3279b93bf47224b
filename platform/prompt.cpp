/*
 * Carries messages and questions from the free functions to whichever prompt is installed, and
 * supplies the stderr prompt that serves until another is put in. The message and question
 * functions fill a request through one shared helper and return its answer or drop it; choices and
 * the beep go to the current prompt directly. The only changing state is a process-wide pointer to
 * that prompt, which is set before its first use and stays non-null.
 */
#include "platform/prompt.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Without a window system: the message goes to stderr and a question takes
// its default answer.
class TStderrPrompt final : public TPrompt
{
public:
    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        QString line = Prompt_KindName(request.Kind);
        if (!request.Caption.isEmpty())
            line += QStringLiteral(" [") + request.Caption + QLatin1Char(']');
        line += QStringLiteral(": ") + request.Text;
        // The text is an argument, not the format, so a percent sign in it prints as it is. The
        // temporary byte array lives until the call returns.
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return request.DefaultAnswer;
    }
};

TStderrPrompt &stderrPrompt()
{
    // Built on first use, so a prompt shown during the start-up of another unit already finds it.
    static TStderrPrompt prompt;
    return prompt;
}

std::atomic<TPrompt *> &current()
{
    // The atomic covers only the pointer: a prompt runs on the thread that calls it, with no lock
    // taken here.
    static std::atomic<TPrompt *> prompt{&stderrPrompt()};
    return prompt;
}

TPromptAnswer show(TPromptKind kind, const QString &text, TPromptButtons buttons, TPromptAnswer defaultAnswer,
                   const QString &caption)
{
    TPromptRequest request;
    request.Kind = kind;
    request.Caption = caption;
    request.Text = text;
    request.Buttons = buttons;
    request.DefaultAnswer = defaultAnswer;
    return Prompt_Current().Ask(request);
}

} // namespace

// This default serves the stderr prompt and any other prompt that does not override it.
int TPrompt::Choose(const TPromptChoiceRequest &request)
{
    QString line = QStringLiteral("Choice");
    if (!request.Caption.isEmpty())
        line += QStringLiteral(" [") + request.Caption + QLatin1Char(']');
    line += QStringLiteral(": ") + request.Text + QStringLiteral(" (") + request.Choices.join(QStringLiteral(" | "))
            + QStringLiteral(")");
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // The empty list is handled first because clamping needs an upper bound not below 0. With
    // three choices a default of 5 gives 2, and -1 gives 0.
    return request.Choices.isEmpty() ? -1 : std::clamp(request.DefaultIndex, 0, int(request.Choices.size()) - 1);
}

int Prompt_Choose(const QString &text, const QStringList &choices, int defaultIndex, const QString &caption)
{
    TPromptChoiceRequest request;
    request.Caption = caption;
    request.Text = text;
    request.Choices = choices;
    request.DefaultIndex = defaultIndex;
    const int chosen = Prompt_Current().Choose(request);
    // An index outside the list counts as cancelled, so callers can use any result but -1 as an
    // index into their choices.
    return chosen >= 0 && chosen < choices.size() ? chosen : -1;
}

TPrompt *Prompt_Install(TPrompt *prompt)
{
    // Swapping in one step returns exactly the prompt that was replaced. The first call returns
    // the stderr prompt, and passing the returned pointer back restores the earlier state.
    return current().exchange(prompt ? prompt : &stderrPrompt());
}

TPrompt &Prompt_Current()
{
    return *current().load();
}

TPromptAnswer Prompt_FirstButton(TPromptButtons buttons)
{
    switch (buttons) {
    case TPromptButtons::YesNo:
    case TPromptButtons::YesNoCancel:
    case TPromptButtons::YesCancel:
    case TPromptButtons::YesAbort:
    case TPromptButtons::YesNoAbort:
        return TPromptAnswer::Yes;
    case TPromptButtons::Ok:
    case TPromptButtons::OkCancel:
    case TPromptButtons::OkAbort:
        break;
    }
    // Reached by the sets that start with OK, and by a value outside the enumerators.
    return TPromptAnswer::Ok;
}

QString Prompt_KindName(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Plain:
        return QStringLiteral("Message");
    case TPromptKind::Information:
        return QStringLiteral("Information");
    case TPromptKind::Warning:
        return QStringLiteral("Warning");
    case TPromptKind::Error:
        return QStringLiteral("Error");
    case TPromptKind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return QString();
}

void Prompt_Message(const QString &text)
{
    show(TPromptKind::Plain, text, TPromptButtons::Ok, TPromptAnswer::Ok, QString());
}

void Prompt_Information(const QString &text, const QString &caption)
{
    show(TPromptKind::Information, text, TPromptButtons::Ok, TPromptAnswer::Ok, caption);
}

void Prompt_Warning(const QString &text, const QString &caption)
{
    show(TPromptKind::Warning, text, TPromptButtons::Ok, TPromptAnswer::Ok, caption);
}

void Prompt_Error(const QString &text, const QString &caption)
{
    show(TPromptKind::Error, text, TPromptButtons::Ok, TPromptAnswer::Ok, caption);
}

TPromptAnswer Prompt_Ask(TPromptKind kind, const QString &text, TPromptButtons buttons, const QString &caption)
{
    // The first button is the default, so with the stderr prompt a YesNo question is answered Yes.
    return show(kind, text, buttons, Prompt_FirstButton(buttons), caption);
}

// The caption has no default value here, so a call that names its own default answer must pass
// one, even if empty.
TPromptAnswer Prompt_Ask(TPromptKind kind, const QString &text, TPromptButtons buttons, TPromptAnswer defaultAnswer,
                         const QString &caption)
{
    return show(kind, text, buttons, defaultAnswer, caption);
}

void Prompt_Beep()
{
    Prompt_Current().Beep();
}

bool Prompt_AskReplace(const QString &fileName)
{
    // A free name returns true without a question. For a taken one the default is Yes, so under
    // the stderr prompt the file counts as replaceable with nobody asked.
    return !QFileInfo::exists(fileName)
           || Prompt_Ask(TPromptKind::Warning, fileName + QStringLiteral(" already exists!\rDo you want to replace it?"),
                         TPromptButtons::YesNo)
                  == TPromptAnswer::Yes;
}
