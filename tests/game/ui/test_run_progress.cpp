// The HUD's progress bar fills with the way run from the start to the finish.
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/run_progress.h"
#include "game/ui/ui_manager.h"
#include "harness.h"
#include "platform/ui/ui.h"

namespace {

// Plays level 1 from a standing start until the game enters Endgame and compares the bar's fill at
// three moments: empty before the first touch, partly filled three seconds into the run, and full
// once the finale begins.
TEST(RunProgress, FillsWithTheWayRunAndIsFullAtTheFinish) {
    gametest::Harness h({.level = 1});
    h.run(0.3);
    chonk::RunProgress* bar = nullptr;
    for (auto* o : h.engine().liveObjects())
        if (auto* c = o ? o->getComponent<chonk::RunProgress>() : nullptr) bar = c;
    ASSERT_NE(bar, nullptr) << "the HUD has a progress bar";
    EXPECT_EQ(bar->Fill->fillAmount(), 0.0f);
    h.down();
    h.run(3.0);
    const float early = bar->Fill->fillAmount();
    EXPECT_GT(early, 0.05f);
    EXPECT_LT(early, 0.9f);
    chonk::GameManager& gm = *chonk::GameRun::of(h.engine()).gameManager;
    ASSERT_TRUE(h.runUntil([&] { return gm.Game_State == chonk::GameState::Endgame; }, 60));
    // The state can change after the bar was updated in that frame, so one more passes before the
    // fill is read.
    h.frame();
    EXPECT_NEAR(bar->Fill->fillAmount(), 1.0f, 0.02f) << "full at the finish line";
}

}  // namespace
