// Trampolines on the running game (level 11: a run of three, straight on, left, right) and the
// bonus spring pad: the hop timing, the steering over the bouncers, the fall beside one, the
// bounce effects, the one-time animation switch, the rewarded hop that cannot fail, and the
// pad's advert icon. All on the game clock.
#include "game/camera/camera_follower.h"
#include "game/game_run.h"
#include "game/runner/fixed_touch_field.h"
#include "platform/motion/animation.h"
#include "platform/core/data.h"
#include "platform/motion/tween.h"
#include "poles_trampolines_game.h"

#include <cmath>

namespace poletest {
namespace {

using chonk::TrampolineManager;

constexpr double kFrame = LevelGame::kFrame;
// Path of the run in level 11. Its `Start` object carries the run's manager and the `Trampoline_0`
// to `Trampoline_2` objects are its bouncing stations; the helpers below build their lookups on
// this prefix.
constexpr const char* kRun = "Items/trampoline_run_3_01";

TrampolineManager& RunStart(LevelGame& g) {
    return *g.levelObject(std::string(kRun) + "/Start")->object().getComponent<TrampolineManager>();
}
eng::Transform& Trampoline(LevelGame& g, int i) {
    return *g.levelObject(std::string(kRun) + "/Trampoline_" + std::to_string(i));
}
// Counts direct children by name. The result is 0 for a trampoline that has not been bounced on
// and has to stay at 1 afterwards, so a second effect spawned on the same trampoline would show up
// here.
int BounceFxCount(eng::Transform& trampoline) {
    int n = 0;
    for (eng::Transform* c : trampoline.children())
        if (c->object().name() == "BounceFx") ++n;
    return n;
}
bool RigLocksHeight(LevelGame& g) {
    return chonk::GameRun::of(g.engine()).gameManager->Camera_Manager->LockYAxis;
}

// Places the runner on the track after the pole, 15 m before the run's start, finger down.
void StartBeforeTheRun(LevelGame& g) {
    auto& pc = g.runner();
    const float startZ = RunStart(g).transform().position().z;
    pc.RB_->setPosition(Vec3(0, 0, startZ - 15));
    g.frame();
    g.down();
}

// A player who steers over the bouncer of the next trampoline while the hops go on; lifts and
// puts the finger down again near the screen's edges (the hops ignore it).
void SteerOverTheNextBouncer(LevelGame& g) {
    // A proportional steering step, meant to be called once before each frame. The sideways error
    // in world units times 15 gives the finger's move in pixels, limited to 22 either way: an
    // error of 1 moves the finger by 15, an error of 2 would give 30 and is cut to 22.
    auto& pc = g.runner();
    const auto& targets = RunStart(g).Trampoline;
    // With input allowed there is no hop to steer. During the landing hop `trampolineJumped`
    // equals the number of targets, so this check also keeps the index below in range.
    if (pc.state().IsInputAllowed_ || pc.trampolineJumped >= static_cast<int>(targets.size()))
        return;
    // `trampolineJumped` counts finished hops, which makes it the index of the trampoline being
    // flown to. A positive error means that trampoline lies at a larger x than the runner.
    const float error = targets[static_cast<size_t>(pc.trampolineJumped)]->position().x -
                        pc.transform().position().x;
    if (g.fingerX() < 150 || g.fingerX() > 930) {
        g.up();
        // A frame has to run between lifting and pressing, so that the game gets to see the
        // release as well as the new touch. This also moves the game clock on by one frame.
        g.frame();
        g.down();
    }
    g.move(g.fingerX() + std::clamp(error * 15.0f, -22.0f, 22.0f));
}

// All times are measured from the first frame on which the input is gone. The expected course is
// bounces at about 1, 2 and 3 s, the landing at 4 s and the input back at 5 s. The loop plays and
// samples one frame at a time, because the bounce and landing states are passed through and can't
// be read afterwards.
TEST(TrampolineRun, CleanHopsOfThreeGiveTheInputBackFiveSecondsAfterTheStart) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    StartBeforeTheRun(g);
    auto& pc = g.runner();
    ASSERT_TRUE(g.runUntil([&] { return !pc.state().IsInputAllowed_; }, 5))
        << "never reached the run";
    const double start = g.time();
    EXPECT_EQ(pc.state().CurrentAnimation, State::TrampolineJump);
    EXPECT_TRUE(pc.state().IsCharacterOnHurdle);
    EXPECT_TRUE(pc.state().IsMoveable) << "the hops leave the steering on";
    EXPECT_TRUE(RigLocksHeight(g));
    // The trace may already hold sounds and vibrations from before the run, so the checks further
    // down use differences from these two counts.
    const size_t bounces0 = g.countKind("sound", "clip", "Bounce");
    const size_t vibrations0 = g.services().trace.ofKind("vibration").size();

    std::vector<double> bounced;
    bool sawBounceAnimation = false, unlockedOnLanding = false;
    size_t vibrationsAtLanding = 0;
    double inputBack = -1;
    // The 8 s limit lies well past the expected 5 s. A run that never returns the input leaves
    // `inputBack` at -1 and fails the timing check instead of looping forever.
    while (g.time() < start + 8 && inputBack < 0) {
        SteerOverTheNextBouncer(g);
        const int before = pc.trampolineJumped;
        g.frame();
        // A change of the counter marks the frame on which a hop ended. The old value is the index
        // of the trampoline just hit: going from 0 to 1 means `Trampoline_0`.
        if (pc.trampolineJumped != before) {
            bounced.push_back(g.time() - start);
            // Each hop ends 0.5 above its trampoline's origin, over its bouncer.
            EXPECT_NEAR(pc.transform().position().y, Trampoline(g, before).position().y + 0.5f,
                        0.05f);
            EXPECT_TRUE(pc.IsHitTrampoline_);
        }
        // Latched over all frames, since the landing animation later replaces the bounce
        // animation.
        sawBounceAnimation |= pc.state().CurrentAnimation == State::TrampolineBounce;
        // Taken on the first frame of the landing animation only. That animation starts when the
        // landing hop ends, at 4 s, not when the runner leaves the last trampoline at 3 s.
        if (pc.state().CurrentAnimation == State::TrampolineLand && !unlockedOnLanding) {
            unlockedOnLanding = true;
            vibrationsAtLanding = g.services().trace.ofKind("vibration").size();
            EXPECT_FALSE(RigLocksHeight(g)) << "the camera follows the height again";
            EXPECT_NEAR(g.time() - start, 4.0, 6 * kFrame) << "the landing hop takes 1 s";
            EXPECT_FALSE(pc.state().IsInputAllowed_) << "1 s of standing still first";
        }
        if (pc.state().IsInputAllowed_) inputBack = g.time() - start;
    }
    // Checked before the counts, so that a missed bouncer is reported as a failed level and not as
    // a wrong number of hops.
    ASSERT_FALSE(g.logged("Level Failed Due to Failed To Bouce on Trempoline"));
    ASSERT_EQ(bounced.size(), 3u);
    // One hop a second; each 1 s tween may end one frame late on the frame clock.
    for (size_t i = 0; i < bounced.size(); ++i)
        EXPECT_NEAR(bounced[i], static_cast<double>(i + 1), (i + 2) * kFrame) << "hop " << i;
    // The allowance continues the rule used for the hops: i + 2 frames gives 2, 3 and 4 for the
    // three hops, and 6 for the fifth one-second stage.
    EXPECT_NEAR(inputBack, 5.0, 6 * kFrame) << "3 hops, a 1 s landing and a 1 s wait";
    EXPECT_TRUE(sawBounceAnimation) << "the trampolines switch to the bounce animation";
    EXPECT_TRUE(unlockedOnLanding);
    EXPECT_FALSE(pc.state().IsCharacterOnHurdle);
    EXPECT_TRUE(pc.state().IsMoveable);
    EXPECT_EQ(pc.trampolineJumped, 3);
    EXPECT_EQ(g.countKind("sound", "clip", "Bounce") - bounces0, 3u);
    // Counts between the two snapshots, leaving out vibrations from before the run and from after
    // the landing. Had no landing been seen, the upper bound would still be 0 and the count would
    // fail.
    size_t tenMs = 0;
    const auto vib = g.services().trace.ofKind("vibration");
    for (size_t i = vibrations0; i < vibrationsAtLanding; ++i)
        if (vib[i]["ms"] == 10) ++tenMs;
    EXPECT_EQ(tenMs, 3u) << "one 10 ms vibration per bounce";

    // Each trampoline bounced its own bed and keeps its one effect for the rest of the level.
    g.run(3);
    for (int i = 0; i < 3; ++i) {
        eng::Transform& t = Trampoline(g, i);
        EXPECT_EQ(BounceFxCount(t), 1) << i;
        eng::Transform* fx = t.find("BounceFx");
        ASSERT_TRUE(fx);
        EXPECT_NEAR(fx->localPosition().y, 1.6f, 1e-4f);
        EXPECT_NEAR(fx->localScale().x, 1.0f, 1e-4f);
        // `animators` runs parallel to the run's trampolines, so index i here belongs to
        // `Trampoline_i`.
        EXPECT_TRUE(RunStart(g).animators[static_cast<size_t>(i)]) << i;
    }
}

TEST(TrampolineRun, ComingDownBesideTheSecondBouncerFailsAtTheSecondHop) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    StartBeforeTheRun(g);  // and never steers: the second trampoline is off to the left
    auto& pc = g.runner();
    ASSERT_TRUE(g.runUntil([&] { return !pc.state().IsInputAllowed_; }, 5));
    const double start = g.time();
    const size_t bounces0 = g.countKind("sound", "clip", "Bounce");
    const std::string failed = "Level Failed Due to Failed To Bouce on Trempoline";
    ASSERT_TRUE(g.runUntil([&] { return g.logged(failed); }, 4));
    // A miss is decided when a hop completes, not in the air. The first trampoline is straight
    // ahead and bounces at 1 s without steering; the second hop ends at 2 s beside its bouncer.
    EXPECT_NEAR(g.time() - start, 2.0, 3 * kFrame) << "at the second hop's completion";
    EXPECT_TRUE(g.hasAnalytics("Level_11", "Failed"));
    // The missed hop does not count, so the counter stays at the one good bounce.
    EXPECT_EQ(pc.trampolineJumped, 1);
    EXPECT_EQ(g.countKind("sound", "clip", "Bounce") - bounces0, 1u) << "the first bounced";
    EXPECT_EQ(BounceFxCount(Trampoline(g, 0)), 1);
    EXPECT_EQ(BounceFxCount(Trampoline(g, 1)), 0);
    EXPECT_TRUE(pc.RB_->isKinematic);
    EXPECT_EQ(pc.state().CurrentAnimation, State::RopeFallLeft);
    // It drops 10 units over 2 s, into the gap.
    const float y0 = pc.transform().position().y;
    // The body is kinematic, so the fall runs at a set pace instead of speeding up: 10 units in 2
    // s puts it 5 down after 1 s. The further 1.5 s reach 2.5 s, past the end of the drop, where
    // it must rest at 10.
    g.run(1.0);
    EXPECT_NEAR(pc.transform().position().y, y0 - 5.0f, 0.2f);
    g.run(1.5);
    EXPECT_NEAR(pc.transform().position().y, y0 - 10.0f, 0.05f);
    EXPECT_FALSE(g.logged("Level Completed"));
}

TEST(TrampolineRun, ABouncerManagerSwitchesTheAnimationOnlyTheFirstTime) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    auto& pc = g.runner();
    auto* flag = Trampoline(g, 1).find("Bouncer")->object().getComponent<TrampolineManager>();
    ASSERT_TRUE(flag && flag->Flag);
    flag->ChangeAnimation();
    EXPECT_TRUE(flag->isChanged);
    EXPECT_EQ(pc.state().CurrentAnimation, State::TrampolineBounce);
    // Another animation is set in between, so that a second switch to the bounce would be visible.
    // With `isChanged` already set, the next call must leave `Running` in place.
    pc.SwitchAnimation(State::Running);
    flag->ChangeAnimation();
    EXPECT_EQ(pc.state().CurrentAnimation, State::Running);
}

TEST(TrampolineRun, TheRewardedHopWithoutAnimatorsCannotFailAndCountsNothing) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    auto& pc = g.runner();
    eng::Object& target = g.engine().createObject("Target");
    target.transform().setPosition(pc.transform().position() + Vec3(0, 2, 4));
    const size_t bounces0 = g.countKind("sound", "clip", "Bounce");
    // The single target is also the landing point, the animator list is empty and the last
    // argument marks the hop as rewarded. The checks below rely on this combination: no bounce
    // sound, no counted hop, no possible failure and no separate landing hop.
    pc.JumpForTrampoline({&target.transform()}, &target.transform(), {}, true);
    EXPECT_FALSE(RigLocksHeight(g)) << "the bonus jump's camera follows the height";
    EXPECT_FALSE(pc.state().IsInputAllowed_);
    g.run(0.5);
    EXPECT_NEAR(pc.transform().position().y, target.transform().position().y + 4.5f, 0.05f);
    // Brings the total to 1.2 s, past the end of the 1 s hop, so whatever its completion does has
    // happened before the checks.
    g.run(0.7);
    EXPECT_FALSE(pc.IsHitTrampoline_);
    EXPECT_FALSE(g.logged("Level Failed Due to Failed To Bouce on Trempoline"));
    EXPECT_EQ(pc.trampolineJumped, 0);
    EXPECT_EQ(g.countKind("sound", "clip", "Bounce"), bounces0);
    EXPECT_NE(pc.state().CurrentAnimation, State::TrampolineLand) << "no landing hop";
    EXPECT_NEAR(pc.transform().position().z, target.transform().position().z, 0.01f);
}

TEST(TrampolineRun, ASecondRunFindsItsHopsUsedUpAndOnlyLands) {
    LevelGame g(11);
    ASSERT_TRUE(g.started());
    auto& pc = g.runner();
    // Standing just past the start trigger, at the edge of the gap, after the level's run.
    pc.RB_->setPosition(Vec3(0, 0, RunStart(g).transform().position().z + 1));
    g.frame();
    // Equals the number of trampolines in the run, as if all of them had been used. The counter is
    // not reset when a run starts, so `MakePlayerJump` finds no hop left and goes straight to the
    // landing.
    pc.trampolineJumped = 3;
    RunStart(g).MakePlayerJump();
    const double start = g.time();
    ASSERT_TRUE(g.runUntil([&] { return pc.state().IsInputAllowed_; }, 4));
    EXPECT_NEAR(g.time() - start, 2.0, 4 * kFrame) << "a 1 s landing and the 1 s wait";
    EXPECT_EQ(pc.trampolineJumped, 3);
    EXPECT_EQ(BounceFxCount(Trampoline(g, 0)), 0);
    EXPECT_NEAR(pc.transform().position().z, RunStart(g).LandingPoint->position().z, 0.1f);
}

// The spring pad on the track 5 m ahead of the runner, before the first food.
chonk::SpringJump& PlaceFan(LevelGame& g) {
    std::string err;
    eng::Object* tpl =
        g.engine().get<eng::Assets>().prefab("prefabs/obstacles/trampolines/fan", &err);
    EXPECT_TRUE(tpl) << err;
    eng::Object& fan = g.engine().instantiate(*tpl);
    fan.transform().setPosition(Vec3(0, 0, 5));
    return *fan.getComponent<chonk::SpringJump>();
}

TEST(SpringPad, ADeclinedAdvertChangesNothing) {
    LevelGame g(11, eng::AdsMode::Decline);
    ASSERT_TRUE(g.started());
    chonk::SpringJump& fan = PlaceFan(g);
    auto& pc = g.runner();
    g.run(0.5);
    g.down();
    // The pad stands at z = 5, so at z > 7 the runner has gone past it and the offer has been made
    // and answered.
    ASSERT_TRUE(g.runUntil([&] { return pc.transform().position().z > 7; }, 5));
    size_t offers = 0, declined = 0;
    for (auto& r : g.services().trace.ofKind("advert"))
        if (r["type"] == "rewarded" && r["placement"] == "Bonus_Platform") {
            // One offer leaves two records, first `shown` and then its outcome. The pad stays
            // enabled after a refusal and may offer more than once, so the test asks for at least
            // one offer and an equal number of refusals, not for exactly one.
            offers += r["result"] == "shown";
            declined += r["result"] == "declined";
        }
    EXPECT_GE(offers, 1u);
    EXPECT_EQ(declined, offers);
    EXPECT_TRUE(fan.AdIcon->activeSelf()) << "the icon stays until a bonus is granted";
    EXPECT_TRUE(fan.object().getComponent<eng::BoxCollider>()->enabled()) << "offered again";
    EXPECT_FALSE(g.hasAnalytics("Level_11", "Bonus_Jump"));
    EXPECT_TRUE(pc.state().IsInputAllowed_);
    EXPECT_TRUE(pc.state().IsMoveable);
    EXPECT_LT(pc.transform().position().y, 0.1f) << "the runner ran on along the track";
    EXPECT_EQ(pc.state().CurrentAnimation, pc.state().CharacterRunningStage);
}

TEST(SpringPad, AGrantedBonusHidesTheAdvertIconAndSwitchesThePadOff) {
    LevelGame g(11, eng::AdsMode::Grant);
    ASSERT_TRUE(g.started());
    chonk::SpringJump& fan = PlaceFan(g);
    auto& pc = g.runner();
    g.run(0.5);
    g.down();
    // The icon disappears when the reward is granted, which makes it the signal to wait for before
    // checking the pad and the runner.
    ASSERT_TRUE(g.runUntil([&] { return !fan.AdIcon->activeSelf(); }, 5));
    EXPECT_FALSE(fan.object().getComponent<eng::BoxCollider>()->enabled());
    EXPECT_FALSE(pc.state().IsInputAllowed_) << "the bonus jump has the runner";
    fan.SpringPopAnimation();  // twice changes nothing
    EXPECT_FALSE(fan.AdIcon->activeSelf());
}

}  // namespace
}  // namespace poletest
