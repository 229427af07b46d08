// The runner's rules as a plain model, without the engine: the fat type and its range, the
// running stage, what each obstacle asks, the coins, and one frame of steering and one physics
// step forward on a hand-made state.
#include "game/runner/runner_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using chonk::BodyFat;
using chonk::RunnerState;
namespace runner = chonk::runner;

// The cases clamp at both ends, for example 190 + 40 = 230 becomes 200 and -10 - 40 = -50 becomes
// -20. The two with INT_MAX and INT_MIN need a sum wider than int, or it would wrap before the
// clamp.
TEST(RunnerFat, EveryChangeStaysWithinMinus20To200) {
    struct Case {
        long long start;
        int power;
        int expected;
    };
    for (const Case& c : {Case{0, 40, 40}, Case{190, 40, 200}, Case{-10, -40, -20},
                          Case{200, INT_MAX, 200}, Case{-20, INT_MIN, -20}, Case{0, 0, 0}}) {
        EXPECT_EQ(BodyFat::of(c.start).eaten(c.power).value(), c.expected)
            << c.start << " + " << c.power;
    }
    EXPECT_EQ(BodyFat::of(1000).value(), 200);
    EXPECT_EQ(BodyFat::of(-1000).value(), -20);
    // A body made without a value starts at 0, not at the lower end of the range.
    EXPECT_EQ(BodyFat().value(), 0);
}

TEST(RunnerFat, KnockBackCostsTenAndThePowerBarNeverGoesBelowZero) {
    EXPECT_EQ(runner::KnockedBack(BodyFat::of(40)).value(), 30);
    // A loss of ten would give -25, which the lower bound holds at -20.
    EXPECT_EQ(runner::KnockedBack(BodyFat::of(-15)).value(), -20);
    EXPECT_EQ(BodyFat::of(60).multiplied(3).value(), 180);
    EXPECT_EQ(BodyFat::of(60).multiplied(4).value(), 200);
    // Multiplying has a floor of 0, unlike eating, which can go down to -20. A plain product would
    // be -100 and end at -20.
    EXPECT_EQ(BodyFat::of(-20).multiplied(5).value(), 0) << "a thin runner is not made thinner";
    EXPECT_EQ(BodyFat::of(200).multiplied(INT_MAX).value(), 200) << "no overflow";
}

TEST(RunnerFat, StageBodyAndCoins) {
    struct Case {
        int fat;
        RunnerState stage;
        float bonus;
    };
    // The values sit on both sides of each border: up to 19 there is no bonus, 20 to 50 gives 25,
    // and 51 upwards gives 50.
    for (const Case& c :
         {Case{-20, RunnerState::Running, 0}, Case{19, RunnerState::Running, 0},
          Case{20, RunnerState::Jogging, 25}, Case{50, RunnerState::Jogging, 25},
          Case{51, RunnerState::FatRunning, 50}, Case{200, RunnerState::FatRunning, 50}}) {
        const runner::RunningStage s = runner::RunningStageFor(BodyFat::of(c.fat));
        EXPECT_EQ(s.state, c.stage) << c.fat;
        EXPECT_EQ(s.speedAddition, c.bonus) << c.fat;
    }
    runner::Runner r;
    r.Fat = BodyFat::of(60);
    // While the runner is on a hurdle its stage belongs to the hurdle, so the check leaves it
    // alone. The check has to be called again after the flag is cleared for the fat to count.
    r.IsCharacterOnHurdle = true;
    r.CharacterRunningStage = RunnerState::Sneak;
    runner::CheckForFat(r);
    EXPECT_EQ(r.CharacterRunningStage, RunnerState::Sneak) << "a hurdle keeps its stage";
    r.IsCharacterOnHurdle = false;
    runner::CheckForFat(r);
    EXPECT_EQ(r.CharacterRunningStage, RunnerState::FatRunning);
    EXPECT_EQ(r.speedAddition, 50.0f);

    EXPECT_EQ(runner::BodyPartFor(chonk::PlayerType::Bum), 1);
    EXPECT_EQ(runner::BodyPartFor(chonk::PlayerType::Chest), 2);
    EXPECT_EQ(runner::BodyShapeWeight(BodyFat::of(200)), 100.0f);
    EXPECT_EQ(runner::CoinsFor(BodyFat::of(200)), 1000);
    EXPECT_EQ(runner::CoinsFor(BodyFat::of(-20)), 0) << "no debt";
    // Takes a raw number far above the fat range, where the payout would no longer fit an int and
    // is held at the largest one.
    EXPECT_EQ(runner::CoinsFor(static_cast<long long>(INT_MAX)), INT_MAX) << "no overflow";
}

// Equality favours the runner: a wall of 40 breaks at 40, a face-off of 80 is won at 80 and a hole
// of 30 lets 30 through. The glass holds up to 30, cracks from 31 to 179 and drops from 180.
TEST(RunnerObstacles, EachThresholdSitsWhereTheObstacleSaysIt) {
    EXPECT_TRUE(runner::HopsOverJumpableWall(BodyFat::of(100)));
    EXPECT_FALSE(runner::HopsOverJumpableWall(BodyFat::of(101)));
    EXPECT_TRUE(runner::BreaksWall(BodyFat::of(40), 40));
    EXPECT_FALSE(runner::BreaksWall(BodyFat::of(39), 40));
    EXPECT_TRUE(runner::PassesHole(BodyFat::of(30), 30.0f));
    // The hole's size is compared with its fraction; rounding 30.5 up to 31 would let this runner
    // through.
    EXPECT_FALSE(runner::PassesHole(BodyFat::of(31), 30.5f));
    EXPECT_TRUE(runner::WinsFaceOff(BodyFat::of(80), 80));
    EXPECT_FALSE(runner::WinsFaceOff(BodyFat::of(79), 80));
    using V = runner::GlassVerdict;
    EXPECT_EQ(runner::GlassUnder(BodyFat::of(30)), V::Holds);
    EXPECT_EQ(runner::GlassUnder(BodyFat::of(31)), V::Cracks);
    EXPECT_EQ(runner::GlassUnder(BodyFat::of(179)), V::Cracks);
    EXPECT_EQ(runner::GlassUnder(BodyFat::of(180)), V::Drops);
    // 325 / 3 is 108.33, and the fraction is dropped.
    EXPECT_EQ(runner::GlassSpeed(325), 108);
}

// With a curve value of 1 the speed is not scaled, so the expected numbers below follow from the
// speed and the stage bonus alone.
runner::Tuning LevelTuning() {
    runner::Tuning t;
    t.speed = 325;
    t.turnSpeed = 50;
    t.turnAngle = 30;
    t.rampWidth = 2.5f;
    t.moveCurve = 1;
    return t;
}

TEST(RunnerStep, ASteadyDragSteersTheYawWithinItsRoomAndMovesSideways) {
    const runner::Tuning t = LevelTuning();
    runner::Runner r;
    // No start-up fills the corridor limits in this model, so the test sets them to match the ramp
    // width.
    r.RampLeftLimit_ = -2.5f;
    r.RampRightLimit_ = 2.5f;
    const float dt = 1.0f / 60.0f, step = 0.02f;
    // A drag of a fifth of the screen a step (a slight one, a tenth or less, lets the yaw
    // ease back to straight).
    for (int i = 0; i < 120; ++i) runner::SteerFrame(r, t, {true, 0.2f}, 0.0f, dt, step);
    EXPECT_FLOAT_EQ(r.DesireAngle_.y, 30.0f * (2.5f / 3.75f)) << "the room left on the track";
    // The target is 0.02 × 0.2 × 50 × 70 = 14. The side step approaches it gradually, which is why
    // 120 frames run first.
    EXPECT_NEAR(r.DesireMoveDir_.x, step * 0.2f * 50 * 70, 1e-3f) << "settled on the target";
    // At the right edge no yaw to the right is left; with the finger up it eases back.
    runner::SteerFrame(r, t, {true, 0.2f}, 2.5f, dt, step);
    EXPECT_FLOAT_EQ(r.DesireAngle_.y, 0.0f);
    r.DesireAngle_.y = -20;
    runner::SteerFrame(r, t, {false, 0.0f}, 0.0f, dt, step);
    // One frame takes off four times its length as a share of the yaw: 20 × 4 / 60 is about 1.33,
    // leaving about -18.67.
    EXPECT_FLOAT_EQ(r.DesireAngle_.y, -20.0f + 20.0f * dt * 4);

    // A physics step forward: along +Z at the stage's speed, sideways a twentieth of the
    // move, kept inside the corridor.
    r.speedAddition = 25;
    // A twentieth of 80 is 4, which lies beyond the edge at 2.5 and so forces the clamp.
    r.DesireMoveDir_.x = 80;
    const runner::ForwardStep s = runner::StepForward(r, t, eng::Vec3(0, 0, 10), step);
    EXPECT_FLOAT_EQ(r.tempSpeed, 350.0f);
    EXPECT_FLOAT_EQ(s.velocity.z, 350.0f * step);
    // Sideways motion goes into the position and forward motion into the velocity, so here x
    // velocity stays 0 and z position stays 10. Using both for one axis would move the runner
    // twice.
    EXPECT_FLOAT_EQ(s.velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(s.position.x, 2.5f) << "clamped to the corridor";
    EXPECT_FLOAT_EQ(s.position.z, 10.0f);
}

TEST(RunnerStep, ATouchStartsOrStopsTheRunOnlyWhileInputIsAllowed) {
    using A = runner::TouchAction;
    runner::Runner r;
    EXPECT_EQ(runner::ReadTouch(r, true, true), A::None) << "input not allowed";
    r.IsInputAllowed_ = true;
    EXPECT_EQ(runner::ReadTouch(r, true, false), A::None) << "movement not allowed, not moving";
    EXPECT_EQ(runner::ReadTouch(r, true, true), A::Start);
    // The test plays the caller here and sets the flag by hand between the calls.
    r.IsMoveable = true;
    // Start comes back on every frame of a hold, so whoever acts on it has to bear the repetition.
    EXPECT_EQ(runner::ReadTouch(r, true, true), A::Start) << "held: the run goes on";
    EXPECT_EQ(runner::ReadTouch(r, false, true), A::Stop);
    r.IsMoveable = false;
    EXPECT_EQ(runner::ReadTouch(r, false, true), A::None);
}

TEST(RunnerState, NamesReadBackAsTheirStates) {
    for (int i = 0; i < chonk::kRunnerStateCount; ++i) {
        RunnerState s{};
        ASSERT_TRUE(chonk::StateFromName(chonk::StateName(RunnerState(i)), s)) << i;
        EXPECT_EQ(static_cast<int>(s), i);
    }
    RunnerState s{};
    // An unknown name is reported through the return value, so callers must check it before they
    // use the state.
    EXPECT_FALSE(chonk::StateFromName("Swimming", s));
    EXPECT_STREQ(chonk::StateName(RunnerState(99)), "");
}

}  // namespace
