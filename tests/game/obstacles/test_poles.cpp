// Poles on the running game (level 11: a two-tile pole after the first food line): the centring,
// the walk at 3 units per second, the drift and the drag that corrects it, the falls to either
// side at the tilt limit, the step-off, and the balance bar's needle. All on the game clock.
#include "game/state/control_manager.h"
#include "game/game_run.h"
#include "game/runner/fixed_touch_field.h"
#include "poles_trampolines_game.h"

#include <cmath>

namespace poletest {
namespace {

using chonk::BalanceBarManager;
using chonk::FixedTouchField;

// Runs until the runner is on the pole's balance (the walk has begun).
bool RunToTheWalk(LevelGame& g) {
    return g.runUntil([&] { return g.runner().IsWalkingOnPole_; }, 15);
}

// The HUD's own balance bar manager (nullptr when the scene's bar has none).
BalanceBarManager* BalanceBar(LevelGame& g) {
    return g.hud().BalanceBar->getComponent<BalanceBarManager>();
}

float NeedleAngle(BalanceBarManager& bar) {
    const float z = bar.Arrow_->localEulerAngles().z;
    return z > 180 ? z - 360 : z;
}

TEST(PoleLevel, WithoutTouchTheRunnerLeansLeftEveryFrameAndFallsAtTheFirstFrameAbove70) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    g.run(0.5);
    g.down();  // held, never dragged
    auto& pc = g.runner();
    ASSERT_TRUE(g.runUntil([&] { return !pc.state().IsInputAllowed_; }, 15))
        << "never reached the pole";
    const double entered = g.time();
    EXPECT_TRUE(pc.state().IsCharacterOnHurdle);
    EXPECT_FALSE(pc.state().IsMoveable);
    EXPECT_TRUE(g.hud().BalanceBar->activeSelf()) << "the balance bar shows from the entry";
    const float startZ = g.levelObject("Items/pole_2_01/Start")->position().z;
    ASSERT_TRUE(RunToTheWalk(g));
    EXPECT_NEAR(g.time() - entered, 0.5, 2.5 * LevelGame::kFrame) << "centring takes 0.5 s";
    EXPECT_NEAR(pc.transform().position().x, 0, 1e-3);
    EXPECT_NEAR(pc.transform().position().z, startZ, 0.05);
    EXPECT_EQ(pc.state().CurrentAnimation, State::RopeWalk);

    // Every frame drifts the lean by 0.2 to 0.5 degrees to the left, until the first frame
    // above 70 falls.
    float previous = g.lean();
    int frames = 0;
    while (!g.logged("Fall to the Left") && frames < 60 * 10) {
        EXPECT_LE(previous, 70.0f) << "a lean of at most 70 does not fall";
        g.frame();
        ++frames;
        const float now = g.lean();
        if (!g.logged("Fall to the Left")) {
            EXPECT_GE(now - previous, 0.2f - 1e-3f) << "frame " << frames;
            EXPECT_LE(now - previous, 0.5f + 1e-3f) << "frame " << frames;
        }
        previous = now;
    }
    ASSERT_TRUE(g.logged("Fall to the Left"));
    EXPECT_GT(previous, 70.0f);
    EXPECT_FALSE(g.logged("Fall to the Right"));
    EXPECT_TRUE(g.logged("Level Failed Due to Fall From Pole"));
    EXPECT_TRUE(g.hasAnalytics("Level_11", "Failed"));
    EXPECT_EQ(pc.state().CurrentAnimation, State::RopeFallLeft);
    EXPECT_FALSE(pc.IsWalkingOnPole_);
    EXPECT_FALSE(chonk::GameRun::of(g.engine()).controlManager.Is_CameraFollow_Allowed)
        << "the camera lets go";

    // The walk is over: no step-off, no input; the runner drops at 9 units a second from 0.25 s.
    const double fell = g.time();
    const float z = pc.transform().position().z;
    g.run(1.25);
    const float y1 = pc.transform().position().y;
    g.run(1.0);
    const float y2 = pc.transform().position().y;
    EXPECT_NEAR(y1 - y2, 9.0f, 0.3f);
    EXPECT_NEAR(pc.transform().position().z, z, 1e-3) << "the walk stopped at the fall";
    EXPECT_FALSE(pc.state().IsInputAllowed_);
    EXPECT_TRUE(g.hud().BalanceBar->activeSelf()) << "after a fall the bar stays shown";
    EXPECT_GT(g.time() - fell, 2.0);
}

TEST(PoleLevel, TheReferenceDragHoldsTheRunnerUpAndTheStepOffHandsControlBack) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    auto& pc = g.runner();
    float maxLean = 0, minLean = 0;
    double walkStart = -1, walkEnd = -1;
    float zAtOneSecond = 0, zAtStart = 0;
    g.replay(
        "level_11.input", [&] { return walkEnd >= 0 && g.time() > walkEnd + 0.6; },
        [&] {
            if (pc.IsWalkingOnPole_) {
                if (walkStart < 0) {
                    walkStart = g.time();
                    zAtStart = pc.transform().position().z;
                }
                if (zAtOneSecond == 0 && g.time() >= walkStart + 1.0 - 1e-9)
                    zAtOneSecond = pc.transform().position().z;
                maxLean = std::max(maxLean, g.lean());
                minLean = std::min(minLean, g.lean());
            } else if (walkStart >= 0 && walkEnd < 0) {
                walkEnd = g.time();
            }
        });
    ASSERT_GE(walkEnd, 0) << "the runner never left the pole";
    EXPECT_FALSE(g.logged("Level Failed Due to Fall From Pole"));
    EXPECT_LT(maxLean, 50.0f) << "the reference keeps a wide margin to the limit";
    EXPECT_GT(minLean, -10.0f) << "and never over-corrects into a lean to the right";
    EXPECT_NEAR(zAtOneSecond - zAtStart, 3.0f, 0.1f) << "3 units a second on the pole";
    const float endZ = g.levelObject("Items/pole_2_01/End")->position().z;
    EXPECT_NEAR((walkEnd - walkStart) * 3.0, endZ - zAtStart, 0.15);

    // 0.6 s after the walk: upright again, input back, the bar hidden, running on.
    EXPECT_NEAR(g.lean(), 0.0f, 0.01f);
    EXPECT_TRUE(pc.state().IsInputAllowed_);
    EXPECT_TRUE(pc.state().IsMoveable);
    EXPECT_FALSE(pc.state().IsCharacterOnHurdle);
    EXPECT_FALSE(g.hud().BalanceBar->activeSelf());
    EXPECT_GT(pc.transform().position().z, endZ + 1.0f);
}

TEST(PoleLevel, ReachingTheEndWithoutAFingerStopsTheRunner) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    g.run(0.5);
    g.down();
    auto& pc = g.runner();
    ASSERT_TRUE(RunToTheWalk(g));
    pc.MaxTiltAngle = 180;  // never falls: the walk always reaches the end
    g.up();
    ASSERT_TRUE(g.runUntil([&] { return pc.state().IsInputAllowed_; }, 10));
    g.frame();
    EXPECT_FALSE(pc.state().IsMoveable);
    EXPECT_EQ(pc.state().CurrentAnimation, State::Idle);
    const float z = pc.transform().position().z;
    g.run(0.6);
    EXPECT_NEAR(pc.transform().position().z, z, 0.02f);
    EXPECT_NEAR(g.lean(), 0.0f, 0.01f) << "turned upright over 0.5 s";
}

// One frame of the balance model from a given lean and drag (pixels at the last step).
struct BalanceCase {
    const char* what;
    float lean;
    float drag;
    float expectedBeforeDrift;
    int drift;  // +1 the drift adds, -1 it subtracts, 0 none
};

TEST(PoleBalance, OneFrameOfDragAndDrift) {
    const BalanceCase cases[] = {
        {"a drag of 100 to the right at 30 left", 30, 100, 20, +1},
        {"upright: the drag divides by +10 and the drift leans left", 0, 100, 10, +1},
        {"a lean to the right drifts further right", -30, 0, -30, -1},
        {"a drag to the left brings a right lean back", -30, -100, -20, -1},
        {"lying past 90 degrees has no drift", 120, 0, 120, 0},
    };
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    auto& pc = g.runner();
    pc.MaxTiltAngle = 180;  // only the model of one frame is tested here
    for (const BalanceCase& c : cases) {
        pc.FallingOverValue_ = c.lean;
        pc.transform().setEulerAngles(Vec3(0, 0, c.lean));
        chonk::GameRun::of(g.engine()).touchField.Pressed = true;
        chonk::GameRun::of(g.engine()).touchField.TouchDist = eng::Vec2(c.drag, 0);
        pc.FallingOver();
        EXPECT_GE(pc.rand, 0.2f) << c.what;
        EXPECT_LE(pc.rand, 0.5f) << c.what;
        EXPECT_NEAR(pc.FallingOverValue_, c.expectedBeforeDrift + c.drift * pc.rand, 1e-4f)
            << c.what;
        EXPECT_NEAR(g.lean(), pc.FallingOverValue_, 1e-3f) << c.what;
    }
}

TEST(PoleBalance, TheLimitItselfHoldsAndAnyLeanBeyondFallsThatWay) {
    struct Case {
        float lean;
        const char* log;  // nullptr: no fall
        State anim;
    } cases[] = {{70, nullptr, State::Idle},
                 {-70, nullptr, State::Idle},
                 {70.05f, "Fall to the Left", State::RopeFallLeft},
                 {-70.05f, "Fall to the Right", State::RopeFallRight}};
    for (const Case& c : cases) {
        LevelGame g(11);
        ASSERT_TRUE(g.started());
        auto& pc = g.runner();
        pc.transform().setEulerAngles(Vec3(0, 0, c.lean));
        pc.CheckForMaxFellAngle();
        g.frame();
        if (!c.log) {
            EXPECT_FALSE(g.logged("Level Failed Due to Fall From Pole")) << c.lean;
            continue;
        }
        EXPECT_TRUE(g.logged(c.log)) << c.lean;
        EXPECT_FALSE(g.logged(c.lean > 0 ? "Fall to the Right" : "Fall to the Left")) << c.lean;
        EXPECT_TRUE(g.logged("Level Failed Due to Fall From Pole")) << c.lean;
        EXPECT_EQ(pc.state().CurrentAnimation, c.anim) << c.lean;
    }
}

TEST(PoleBalance, ARightLeanKeepsDriftingRightUntilItFallsRight) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    auto& pc = g.runner();
    pc.FallingOverValue_ = -60;
    pc.transform().setEulerAngles(Vec3(0, 0, -60));
    pc.IsWalkingOnPole_ = true;  // the per-frame update runs the balance
    ASSERT_TRUE(g.runUntil([&] { return g.logged("Fall to the Right"); }, 1.0));
    EXPECT_LT(g.lean(), -70.0f);
    EXPECT_FALSE(g.logged("Fall to the Left"));
    EXPECT_EQ(pc.state().CurrentAnimation, State::RopeFallRight);
    EXPECT_TRUE(g.logged("Level Failed Due to Fall From Pole"));
}

TEST(PoleBalanceBar, TheNeedleFollowsTheLeanAndDoesNotFollowTheTiltLimit) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    g.run(0.5);
    g.down();
    auto& pc = g.runner();
    pc.MaxTiltAngle = 35;
    BalanceBarManager* shown = BalanceBar(g);
    ASSERT_NE(shown, nullptr) << "the HUD's balance bar turns its needle by itself";
    BalanceBarManager& bar = *shown;
    ASSERT_TRUE(bar.Arrow_);
    EXPECT_EQ(bar.Arrow_->parent(), &g.hud().BalanceBar->transform())
        << "the needle is the bar's own marker";
    ASSERT_TRUE(RunToTheWalk(g));
    // The bar updates after the runner: every frame it shows that frame's lean.
    while (g.time() < 30) {
        g.frame();
        if (g.logged("Fall to the Left")) break;  // the fail panel takes the HUD away
        const float r = g.lean() / 70.0f;
        ASSERT_NEAR(bar.playerRotation, r, 1e-4f);
        ASSERT_EQ(bar.rotation, bar.playerRotation);
        ASSERT_NEAR(NeedleAngle(bar), r * 38.0f, 1e-2f);
    }
    // The runner fell at a lean just above 35: the needle last showed about 19 degrees.
    ASSERT_TRUE(g.logged("Fall to the Left"));
    EXPECT_GT(g.lean(), 35.0f);
    EXPECT_NEAR(NeedleAngle(bar), 19.0f, 0.3f);
    EXPECT_FLOAT_EQ(bar.FixAngle(350), -10);
    EXPECT_FLOAT_EQ(bar.FixAngle(180), 180);
}

}  // namespace
}  // namespace poletest
