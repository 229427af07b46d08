// The running game brought to the finale of level 1 (a Chest level), for the power bar, the
// multiplier track and the reward panel tests.
#pragma once

#include "flow_trace.h"
#include "game/finale/power_bar.h"
#include "game/flow/game_manager.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace finaletest {

inline chonk::PlayerController& Runner(gametest::Harness& h) {
    return *flowtest::Manager(h).Player;
}

inline chonk::UIManager& Hud(gametest::Harness& h) { return *flowtest::Manager(h).UI_Manager; }

// The power bar on the needle of the HUD's Ending_1_Bar (also while the bar is hidden).
inline chonk::EndingPowerBar& PowerBar(gametest::Harness& h) {
    chonk::EndingPowerBar* bar =
        Hud(h).Ending_1_Bar->getComponentInChildren<chonk::EndingPowerBar>(true);
    EXPECT_NE(bar, nullptr);
    return *bar;
}

inline bool BarShown(gametest::Harness& h) { return Hud(h).Ending_1_Bar->activeInHierarchy(); }

// Holds the finger down from the start until the slow run shows the power bar, then lifts it.
inline bool ReachPowerBar(gametest::Harness& h) {
    h.run(0.2);
    h.down();
    const bool shown = h.runUntil([&] { return BarShown(h); }, 40.0);
    h.up();
    h.frame();
    return shown;
}

// Taps the centre of an interface element.
inline void TapElement(gametest::Harness& h, const eng::Transform& element) {
    eng::Ui& ui = h.engine().get<eng::Ui>();
    const eng::Vec2 p = ui.canvasToScreen(ui.canvasBounds(element).center());
    h.tap(p.x, p.y);
}

inline int CountLines(gametest::Harness& h, size_t from, const std::string& line) {
    return flowtest::Count(flowtest::Lines(h, from), line);
}

}  // namespace finaletest
