/*
 * Puts test objects in the place of the program's prompt and fatal handler, keeping what was
 * installed before for the destructor to put back. Calls from the program are recorded first and
 * then answered from the front of a queue, or with the request's default. Objects that overlap
 * must be destroyed in reverse order.
 */
#include "support/scriptedprompt.h"

namespace qd70test {

// m_previous is declared last, so the records and queues exist before the program can reach this
// object.
ScriptedPrompt::ScriptedPrompt() : m_previous(Prompt_Install(this)) {}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt_Install(m_previous);
}

void ScriptedPrompt::Queue(std::initializer_list<TPromptAnswer> answers)
{
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void ScriptedPrompt::QueueChoices(std::initializer_list<int> indexes)
{
    m_choices.insert(m_choices.end(), indexes.begin(), indexes.end());
}

int ScriptedPrompt::Choose(const TPromptChoiceRequest &request)
{
    Records.append({TPromptKind::Confirmation, request.Caption, request.Text, TPromptButtons::OkCancel, request.Choices});
    if (m_choices.empty())
        return request.DefaultIndex;
    const int index = m_choices.front();
    m_choices.pop_front();
    return index;
}

TPromptAnswer ScriptedPrompt::Ask(const TPromptRequest &request)
{
    Records.append({request.Kind, request.Caption, request.Text, request.Buttons, {}});
    if (m_answers.empty())
        return request.DefaultAnswer;
    const TPromptAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList ScriptedPrompt::Texts() const
{
    QStringList texts;
    for (const Record &r : Records)
        texts << r.Text;
    return texts;
}

void ScriptedPrompt::Clear()
{
    Records.clear();
    Beeps = 0;
    m_answers.clear();
    m_choices.clear();
}

FatalCatcher::FatalCatcher()
{
    // Throwing keeps control from returning to the code that failed. The handler captures this, so
    // it must not outlive the object.
    m_previous = Fatal_InstallHandler([this](const TFatalRequest &request) {
        Requests.append(request);
        throw FatalError(request);
    });
}

FatalCatcher::~FatalCatcher()
{
    Fatal_InstallHandler(m_previous);
}

} // namespace qd70test
