// The prompt the program installs at start: Qt message boxes, centred over
// the active window.
#pragma once

#include "platform/prompt.h"

class TMessageBoxPrompt final : public TPrompt
{
public:
    TPromptAnswer Ask(const TPromptRequest &request) override;
    void Beep() override;
};
