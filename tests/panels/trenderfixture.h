// The trend recorder window for the window tests: made with the trend state
// at its start values and registered as the program's window; closed (without
// saving a recording) and freed afterwards.
#pragma once

#include "panels/trender.h"
#include "support/scriptedprompt.h"

#include <memory>

namespace qd70test {

inline std::unique_ptr<TTrender> MakeTrender()
{
    Oscil_InitTrendState();
    TrendSettingsLoaded = false;
    TrendSignalListVersion = 9999;
    TrenderActive = false;
    auto window = std::make_unique<TTrender>();
    Trender = window.get();
    return window;
}

inline void FreeTrender(std::unique_ptr<TTrender> &window, ScriptedPrompt &prompt)
{
    if (window && window->isVisible()) {
        prompt.Queue({TPromptAnswer::No});
        window->CloseBClick();
    }
    Trender = nullptr;
    window.reset();
    Oscil_InitTrendState();
    Trender_Hooks().PickColor = nullptr;
    Trender_Hooks().ChoosePlaybackSource = nullptr;
}

} // namespace qd70test
