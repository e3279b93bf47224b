// Test stand-ins for the prompt and the fatal path. Each installs itself on
// construction and puts the previous one back on destruction.
#pragma once

#include "platform/fatal.h"
#include "platform/prompt.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace qd70test {

// Records every message and answers from a queue; with the queue empty it
// gives the request's default answer.
class ScriptedPrompt final : public TPrompt
{
public:
    struct Record
    {
        TPromptKind Kind;
        QString Caption;
        QString Text;
        TPromptButtons Buttons;
        QStringList Choices;
    };

    ScriptedPrompt();
    ~ScriptedPrompt() override;
    ScriptedPrompt(const ScriptedPrompt &) = delete;
    ScriptedPrompt &operator=(const ScriptedPrompt &) = delete;

    // Answers for the next questions, in order.
    void Queue(std::initializer_list<TPromptAnswer> answers);
    // Indexes for the next choices, in order (-1: cancel).
    void QueueChoices(std::initializer_list<int> indexes);

    TPromptAnswer Ask(const TPromptRequest &request) override;
    // Recorded with the kind Confirmation, the buttons OkCancel and the choices in Choices.
    int Choose(const TPromptChoiceRequest &request) override;
    void Beep() override { ++Beeps; }

    QStringList Texts() const;
    void Clear();

    QList<Record> Records;
    int Beeps = 0;

private:
    std::deque<TPromptAnswer> m_answers;
    std::deque<int> m_choices;
    TPrompt *m_previous = nullptr;
};

// Catches the fatal path: records the message and throws FatalError, which
// the test expects (EXPECT_THROW(..., FatalError)).
class FatalCatcher
{
public:
    FatalCatcher();
    ~FatalCatcher();
    FatalCatcher(const FatalCatcher &) = delete;
    FatalCatcher &operator=(const FatalCatcher &) = delete;

    QList<TFatalRequest> Requests;

private:
    TFatalHandler m_previous;
};

} // namespace qd70test
