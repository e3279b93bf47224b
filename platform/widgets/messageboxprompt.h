// The prompt the program installs at start: Qt message boxes, centred over
// the active window, titled with the program's name unless a message names
// its own caption.
#pragma once

#include "platform/prompt.h"

#include <QString>

class TMessageBoxPrompt final : public TPrompt
{
public:
    explicit TMessageBoxPrompt(const QString &programName = QString()) : m_programName(programName) {}
    // The title of a message without a caption of its own.
    QString Caption(const TPromptRequest &request) const;
    TPromptAnswer Ask(const TPromptRequest &request) override;
    int Choose(const TPromptChoiceRequest &request) override;
    void Beep() override;

private:
    QString m_programName;
};
