// Levels 4 and 5 played through the real game with their shipped input scripts: the reference
// runs pass every wall and glass floor, the failing runs lose the way each family loses.
#include "app/game_app.h"
#include "app/input_script.h"
#include "app/player_sample.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/obstacles/glass.h"
#include "game/obstacles/walls.h"
#include "game/runner/player_controller.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using chonk::BreakableWallManager;
using chonk::GameState;
using chonk::GlassGroundManager;
using chonk::PlayerController;
using State = PlayerController::State;

// One level file played as level 1, straight from the game scene, fed a script on the game
// clock exactly as the headless runner feeds it.
class LevelRun {
  public:
    // Picks the level file before start, so the scene comes up with that level. The checks are
    // EXPECT because the fatal ASSERT macros return from the function, which a constructor does
    // not allow; a failed load is therefore reported and the run still goes on.
    LevelRun(const std::string& levelFile, const std::string& script) {
        app_ =
            std::make_unique<chonkapp::GameApp>(services.view(), chonkapp::GameConfig{.level = 1});
        std::string err;
        EXPECT_TRUE(chonkapp::useLevelFile(*app_, levelFile, err)) << err;
        EXPECT_TRUE(app_->start(err)) << err;
        EXPECT_TRUE(input_.load(std::string(CHONK_SOURCE_DIR) + "/tests/levels/" + script, err))
            << err;
    }

    eng::Engine& engine() { return app_->engine(); }
    double now() { return engine().time().time(); }
    PlayerController* runner() { return engine().findObjectOfType<PlayerController>(); }
    // Reports Idle while there is no game manager, so it can be asked at any frame.
    GameState state() {
        chonk::GameManager* gm = chonk::GameRun::of(engine()).gameManager.get();
        return gm ? gm->Game_State.get() : GameState::Idle;
    }
    // Compares whole lines, so the text has to match exactly; a part of a line is not found.
    bool logged(const std::string& line) const {
        const auto& l = services.log.lines;
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    // Plays until `seconds` of game time, calling `watch` after every frame.
    void play(double seconds, const std::function<void()>& watch = {}) {
        // The limit is a point on the game clock, not a duration: play(0.1) followed by play(22)
        // ends at 22 s. The small margin keeps rounding in the summed frame times from adding one
        // more frame.
        while (now() < seconds - 1e-9) {
            // Fed before the frame, so the input due at this time already counts in it.
            input_.feed(now(), *app_);
            app_->frame(1.0 / 60.0);
            if (watch) watch();
        }
    }

    template <class T>
    std::vector<T*> all() {
        std::vector<T*> v = engine().findObjectsOfType<T>();
        // Sorted by position along the track, so index 0 is the first obstacle the runner meets,
        // whatever order the engine returns.
        std::sort(v.begin(), v.end(), [](T* a, T* b) {
            return a->transform().position().z < b->transform().position().z;
        });
        return v;
    }

    // Declared before app_, which is built on a view of it: members are destroyed in reverse
    // order, so the app goes first while its services still exist.
    eng::ServiceSet services;

  private:
    std::unique_ptr<chonkapp::GameApp> app_;
    chonkapp::InputScriptPlayer input_;
};

// Needs both halves of the swap, the broken pane shown and the normal one hidden; a pane lacking
// either part counts as not cracked.
bool Cracked(const GlassGroundManager& g) {
    return g.BrokenGlass && g.BrokenGlass->object().activeSelf() && g.NormalGlass &&
           !g.NormalGlass->object().activeSelf();
}

int LooseBricks(const BreakableWallManager& w) {
    int n = 0;
    for (auto& b : w.Bricks)
        if (b && b->Rb_ && !b->Rb_->isKinematic) ++n;
    return n;
}

// Called once per frame, it counts how often the runner enters a state, not how many frames it
// stays there.
struct Watch {
    int knockBacks = 0;
    int punches = 0;
    int hops = 0;
    State last = State::Idle;
    // Far below any position on the track, so the first frame with a runner replaces it.
    float maxZ = -1e9f;
    void operator()(PlayerController* pc) {
        // The runner may not be found in some frame; such a frame is skipped and leaves the counts
        // alone.
        if (!pc) return;
        // Only a change of state counts, so a knock-back lasting 2.5 s adds one. The next is
        // counted only after another state has been seen in between.
        if (pc->state().CharacterState != last) {
            if (pc->state().CharacterState == State::HitFall) ++knockBacks;
            if (pc->state().CharacterState == State::PunchWall) ++punches;
            if (pc->state().CharacterState == State::JumpOver) ++hops;
            last = pc->state().CharacterState;
        }
        maxZ = std::max(maxZ, pc->transform().position().z);
    }
};

TEST(WallsGlassLevels, Level4ReferenceRunPassesEveryWallAndTheGlass) {
    LevelRun run("levels/level_04", "level_06.input");
    Watch w;
    run.play(18, [&] { w(run.runner()); });
    EXPECT_EQ(run.state(), GameState::Endgame) << "reached the finale";
    EXPECT_EQ(w.knockBacks, 0);
    EXPECT_EQ(w.punches, 2) << "the brick wall and the steel half-wall";
    auto walls = run.all<BreakableWallManager>();
    // Must be fatal, as the lines below index both walls.
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_FALSE(walls[0]->IsSingleSteeelWall);
    EXPECT_GE(LooseBricks(*walls[0]), 4) << "a runner-sized hole in the brick wall";
    EXPECT_TRUE(walls[1]->IsSingleSteeelWall);
    EXPECT_FALSE(walls[1]->NormalSteelWall->activeSelf()) << "the steel slab was swapped";
    auto panes = run.all<GlassGroundManager>();
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_TRUE(Cracked(*panes[0])) << "fat 74 cracks the pane";
    EXPECT_TRUE(panes[0]->flag) << "but it carries the runner";
    EXPECT_GT(run.runner()->fat().value(), 100);
    auto props = run.all<chonk::HitableObj>();
    EXPECT_TRUE(std::any_of(props.begin(), props.end(), [](chonk::HitableObj* p) {
        // randX stays 0 until a group is hit, so a positive value marks one the runner ran into;
        // one such group is enough.
        return p->randX > 0;
    })) << "the crates on the right lane were barged through";
}

TEST(WallsGlassLevels, Level4FailingRunIsThrownBackByTheBrickWallAgainAndAgain) {
    LevelRun run("levels/level_04", "level_06_fail_walls.input");
    Watch w;
    run.play(20, [&] { w(run.runner()); });
    EXPECT_GE(w.knockBacks, 3);
    EXPECT_EQ(w.punches, 0);
    // The furthest point of the whole run, so a brief passage past the wall would show even if the
    // runner ended up behind it.
    EXPECT_LT(w.maxZ, 30.0f) << "never gets past the wall";
    EXPECT_EQ(run.runner()->fat().value(), -20) << "each knock-back cost 10 fat, down to the limit";
    EXPECT_EQ(LooseBricks(*run.all<BreakableWallManager>()[0]), 0);
    // Walls only knock back: nothing of the wall family fails the level.
    EXPECT_NE(run.state(), GameState::Failed);
    // Looks for the words anywhere in a line, so a failure of whatever cause is caught, not just
    // one exact message.
    for (const auto& l : run.services.log.lines)
        EXPECT_EQ(l.find("Level Failed"), std::string::npos);
}

TEST(WallsGlassLevels, Level5ReferenceRunCrossesBothPanesAndThePit) {
    LevelRun run("levels/level_05", "level_08.input");
    Watch w;
    run.play(21, [&] { w(run.runner()); });
    EXPECT_EQ(run.state(), GameState::Endgame);
    EXPECT_EQ(w.knockBacks, 0);
    EXPECT_EQ(w.punches, 2) << "the brick wall and the steel wall";
    auto panes = run.all<GlassGroundManager>();
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_FALSE(Cracked(*panes[0])) << "a thin runner leaves the first pane whole";
    EXPECT_FALSE(panes[0]->isGlassBroken);
    EXPECT_TRUE(Cracked(*panes[1])) << "fat 152 cracks the last pane";
    EXPECT_TRUE(panes[1]->flag) << "and it holds";
    EXPECT_EQ(run.runner()->fat().value(), 152);
}

TEST(WallsGlassLevels, Level5FailingRunFallsThroughTheLastPane) {
    LevelRun run("levels/level_05", "level_08_fail_glass.input");
    // The panes can only be collected once the level is in place, and the next call to play
    // continues from here.
    run.play(0.1);  // the level is placed at the scene's start-up
    auto panes = run.all<GlassGroundManager>();
    ASSERT_EQ(panes.size(), 2u);
    GlassGroundManager* last = panes[1];
    double decidedAt = -1, failedAt = -1;
    run.play(22, [&] {
        // flag is true while the pane carries the runner and turns false when it gives way. The
        // test on decidedAt keeps the first such moment; later frames would otherwise overwrite
        // it.
        if (decidedAt < 0 && !last->flag) decidedAt = run.now();
        if (failedAt < 0 && run.state() == GameState::Failed) failedAt = run.now();
    });
    ASSERT_GT(decidedAt, 0) << "the last pane gave way";
    ASSERT_GT(failedAt, 0);
    // Both times are read after a frame, so the gap may be off by one frame of 1/60 s.
    EXPECT_NEAR(failedAt - decidedAt, 1.0, 1.0 / 60 + 1e-6) << "1 s after the decision";
    EXPECT_TRUE(run.logged("Level Failed Due to Fell from Glass"));
    const auto& customs = run.services.analytics.customs;
    EXPECT_TRUE(std::any_of(customs.begin(), customs.end(), [](const auto& c) {
        // The file is level_05, but it is played as level 1, and that is the number reported.
        return c.values == std::vector<std::string>{"Level_1", "Failed"};
    }));
    EXPECT_GE(run.runner()->fat().value(), 180);
    EXPECT_LT(run.runner()->transform().position().y, -5.0f) << "fell through";
    EXPECT_FALSE(panes[0]->isGlassBroken) << "the first pane was crossed thin";
}

}  // namespace
