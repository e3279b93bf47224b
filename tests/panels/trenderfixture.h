// The trend recorder window for the window tests: made with the trend state
// at its start values and registered as the program's window; closed (without
// saving a recording) and freed afterwards.
#pragma once

#include "panels/trender.h"
#include "support/scriptedprompt.h"

#include <QLabel>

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

// Fills the window's read-outs with the longest texts they get while it is
// open: the widest values with the widest units, marked stale, on slots 1 to
// 3, a list signal's item on 4 to 6, the scale of the widest value on all
// six, a full recording's row count, a deep folder's long-term base name and
// a long signal name on the Measure Mode page.
inline void ShowLongestReadouts(TTrender &window)
{
    const QString units[] = {QStringLiteral("V DC"), QStringLiteral("kWh"), QStringLiteral("rpm"),
                             QStringLiteral("WWW")};
    for (int n = 1; n <= 3; ++n) {
        window.SetValueLabel(n, QStringLiteral("%1: -32768.00 %2").arg(n).arg(units[n - 1]));
        window.SetValueLabelStale(n, true);
    }
    for (int n = 4; n <= TREND_SLOTS; ++n)
        window.SetValueLabel(n, QStringLiteral("%1: Running in reverse at the second speed").arg(n));
    for (int n = 1; n <= TREND_SLOTS; ++n)
        window.SetScaleLabel(n, QStringLiteral("100% = -32768.00 %1").arg(units[(n - 1) % 4]));
    window.SetRowCounter(TREND_FILE_ROW_LIMIT);
    window.LongTermFileLabel->setText(
        QStringLiteral("/srv/plant/line 4/cabinet 12/drives/trend recordings of the winter run/pump"));
    window.lblMeasMode_Result[0]->setText(QStringLiteral("Output frequency of the second motor of the line:"));
}

} // namespace qd70test
