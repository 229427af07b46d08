// The fail panel says why the attempt was lost, in the player's words, one line under its
// header; the log line and the analytics of the failure stay what they were.
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "harness.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace {

struct Failed {
    gametest::Harness h;
    explicit Failed(int level) : h({.level = level}) { h.frame(); }
    chonk::GameManager& gm() { return *chonk::GameRun::of(h.engine()).gameManager; }
    // The line under the fail panel's header.
    std::string line() {
        eng::Transform* t = gm().UI_Manager->LevelFailPanel_->transform().find("SubText");
        eng::Text* text = t ? t->object().getComponent<eng::Text>() : nullptr;
        return text ? text->text : "(no line)";
    }
    bool logged(const std::string& l) {
        const auto& lines = h.services().log.lines;
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    }
};

TEST(FailReason, EachReasonReadsInThePlayersWordsAndTheLogKeepsItsText) {
    const struct {
        const char* reason;
        const char* words;
    } cases[] = {
        {"Fell from Glass", "Too heavy: the glass broke!"},
        {"Fell from Missing Pole", "You ran into a gap!"},
        {"Fall From Pole", "You lost your balance!"},
        {"Failed To Bouce on Trempoline", "You missed the trampoline!"},
        {"Stuck In Cheese", "Too big for the cheese hole!"},
        {"Lost", "The wrestler beat you!"},
        {"Outweighed", "Your rival outweighed you!"},
        {"Something New", "So close! Give it another go."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Failed f(1);
        f.gm().LevelFailed(c.reason);
        f.h.run(1.0);
        EXPECT_TRUE(f.gm().UI_Manager->LevelFailPanel_->activeInHierarchy());
        EXPECT_EQ(f.line(), c.words);
        EXPECT_TRUE(f.logged(std::string("Level Failed Due to ") + c.reason));
    }
}

// A real fall: the runner holds on without steering onto level 11's pole and falls off it.
TEST(FailReason, AFallFromThePoleSaysTheBalanceWasLost) {
    Failed f(11);
    f.h.run(0.5);
    f.h.down();
    ASSERT_TRUE(f.h.runUntil([&] { return f.logged("Level Failed Due to Fall From Pole"); }, 40));
    f.h.run(1.0);
    EXPECT_EQ(f.line(), "You lost your balance!");
    const auto& events = f.h.services().analytics.customs;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.values == std::vector<std::string>{"Level_11", "Failed"};
    }));
}

}  // namespace
