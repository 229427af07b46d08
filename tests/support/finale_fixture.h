// The real game on a level, with the runner put just short of the finale zone and the finger
// held down, and a recorder of the runner's animation states on the game clock.
#pragma once

#include "game/finale/finish_character.h"
#include "game/finale/finish_run.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "harness.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

#include <string>
#include <vector>

namespace finaletest {

using chonk::FinishCharacter;
using chonk::GameState;
using chonk::Level;
using chonk::PlayerController;
using eng::Vec3;
using State = PlayerController::State;

constexpr double kFrame = gametest::Harness::kFrame;

inline gametest::HarnessOptions OnLevel(int level) {
    gametest::HarnessOptions o;
    o.level = level;
    return o;
}

class FinaleGame : public ::testing::Test {
  protected:
    explicit FinaleGame(int levelNumber) : h(OnLevel(levelNumber)) {}

    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.run(0.2);
        pc = h.find<PlayerController>();
        ASSERT_NE(pc, nullptr);
        level = chonk::finale::CurrentLevel(h.engine());
        ASSERT_NE(level, nullptr);
        fc = level->CharacterAs<FinishCharacter>();
        ASSERT_NE(fc, nullptr) << "the level's Character is its finale's finish character";
        h.services().trace.setRecording(true);
    }

    chonk::GameManager& gm() { return *chonk::GameRun::of(h.engine()).gameManager.get(); }
    eng::Object& bar() { return *gm().UI_Manager->Ending_1_Bar.get(); }
    float pointZ(eng::Ref<eng::Transform> Level::*p) { return (level->*p)->position().z; }
    Vec3 pos() const { return pc->transform().position(); }

    // Starts the run, puts the runner `before` units short of the "FinishGame" trigger with the
    // finger down and plays on until the finale starts. Returns the time it started.
    double RunIntoFinale(int fat = 0, float before = 1.5f) {
        h.down(540, 1400);
        h.run(0.1);
        pc->SetFat(fat);
        pc->transform().setPosition(Vec3(0.4f, 0, pointZ(&Level::FinishGame) - before));
        EXPECT_TRUE(h.runUntil([&] { return gm().Game_State == GameState::Endgame; }, 3.0));
        Record();
        return h.time();
    }

    // One animation state change of the runner, on the game clock.
    struct Change {
        State state;
        double t;
    };
    std::vector<Change> changes;

    void Record() {
        if (changes.empty() || changes.back().state != pc->state().CurrentAnimation)
            changes.push_back({pc->state().CurrentAnimation, h.time()});
    }
    void Play(double seconds) {
        const double end = h.time() + seconds - 1e-9;
        while (h.time() < end) {
            h.frame();
            Record();
        }
    }
    // Plays until `done` holds (up to `limit` s); false when it never did.
    template <class F>
    bool PlayUntil(F done, double limit) {
        const double end = h.time() + limit;
        while (h.time() < end) {
            if (done()) return true;
            h.frame();
            Record();
        }
        return done();
    }
    bool PlayUntilState(State s, double limit) {
        return PlayUntil([&] { return pc->state().CurrentAnimation == s; }, limit);
    }
    // The time the runner's animation last became `s`, or -1.
    double StartOf(State s) const {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->state == s) return it->t;
        return -1;
    }
    int CountOf(State s) const {
        int n = 0;
        for (const Change& c : changes) n += c.state == s;
        return n;
    }
    // Game times of the vibrations of `ms` milliseconds.
    std::vector<double> Vibrations(int ms) {
        std::vector<double> out;
        for (auto& r : h.services().trace.ofKind("vibration"))
            if (r["ms"] == ms) out.push_back(r["t"].get<double>());
        return out;
    }
    bool Logged(const std::string& line) {
        for (auto& l : h.services().log.lines)
            if (l == line) return true;
        return false;
    }
    // The launch: the finish character starts moving. Returns false if it never did.
    bool PlayUntilLaunch(double limit) {
        const Vec3 start = fc->transform().position();
        return PlayUntil([&] { return fc->transform().position() != start; }, limit);
    }

    gametest::Harness h;
    PlayerController* pc = nullptr;
    Level* level = nullptr;
    FinishCharacter* fc = nullptr;
};

}  // namespace finaletest
