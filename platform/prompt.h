// The one way the program puts a message in front of the user: information,
// warnings, errors and questions. The process-wide implementation is
// replaceable: the program installs message boxes at start, tests install a
// scripted one, and without either the messages go to stderr and every
// question gets its default answer.
#pragma once

#include <QString>
#include <QStringList>

enum class TPromptKind { Plain, Information, Warning, Error, Confirmation };
enum class TPromptButtons { Ok, OkCancel, YesNo, YesNoCancel, YesCancel, YesAbort, OkAbort, YesNoAbort };
enum class TPromptAnswer { Ok, Cancel, Yes, No, Abort };

struct TPromptRequest
{
    TPromptKind Kind = TPromptKind::Plain;
    QString Caption; // empty: the program's name
    QString Text;
    TPromptButtons Buttons = TPromptButtons::Ok;
    TPromptAnswer DefaultAnswer = TPromptAnswer::Ok;
};

// A choice of one among several texts, with OK and Cancel.
struct TPromptChoiceRequest
{
    QString Caption; // empty: the program's name
    QString Text;
    QStringList Choices;
    int DefaultIndex = 0;
};

class TPrompt
{
public:
    virtual ~TPrompt() = default;
    // Shows the message and returns the button chosen.
    virtual TPromptAnswer Ask(const TPromptRequest &request) = 0;
    // Shows the choice; returns the index chosen, -1 when cancelled. Without
    // a window system the default is taken.
    virtual int Choose(const TPromptChoiceRequest &request);
    // The short warning sound that precedes some messages.
    virtual void Beep() {}
};

// Installs a prompt (not owned; it must outlive its installation) and returns
// the previous one. nullptr puts back the stderr prompt.
TPrompt *Prompt_Install(TPrompt *prompt);
TPrompt &Prompt_Current();

// The first button of a button set (the answer of a prompt nobody answers).
TPromptAnswer Prompt_FirstButton(TPromptButtons buttons);
QString Prompt_KindName(TPromptKind kind);

void Prompt_Message(const QString &text);
void Prompt_Information(const QString &text, const QString &caption = QString());
void Prompt_Warning(const QString &text, const QString &caption = QString());
void Prompt_Error(const QString &text, const QString &caption = QString());
// A question; the default answer is the first button of the set.
TPromptAnswer Prompt_Ask(TPromptKind kind, const QString &text, TPromptButtons buttons,
                         const QString &caption = QString());
TPromptAnswer Prompt_Ask(TPromptKind kind, const QString &text, TPromptButtons buttons,
                         TPromptAnswer defaultAnswer, const QString &caption);
void Prompt_Beep();
// Before a file is written under a name the user chose (its extension
// already fixed): when a file of that name exists, asks whether to replace
// it. True when it may be written.
bool Prompt_AskReplace(const QString &fileName);
// One of the choices (index), or -1 when the user cancelled.
int Prompt_Choose(const QString &text, const QStringList &choices, int defaultIndex = 0,
                  const QString &caption = QString());
