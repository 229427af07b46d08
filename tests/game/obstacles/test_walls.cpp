// Walls on a small real track: punching through at the wall's fat, the knock-back below it
// (its 2.5 s without input and the fat it costs), the hop over a jumpable wall, bricks that
// only move once their wall is broken, the steel wall's broken copy and the tipping props.
#include "walls_glass_scene.h"

#include "platform/base/log.h"

#include <cmath>

namespace obstacletest {
namespace {

using chonk::BreakableWallManager;
using chonk::WallBrickManager;

// Counts the bricks whose body has gone from kinematic to dynamic, which is how a released brick
// shows. Empty entries and bricks without a body are skipped, so a gap in Bricks lowers the count
// instead of crashing the test.
int BricksLoose(const BreakableWallManager& wall) {
    int n = 0;
    for (auto& b : wall.Bricks)
        if (b && b->Rb_ && !b->Rb_->isKinematic) ++n;
    return n;
}

// Adds nothing to TrackScene; it names the suite and is the common base of the parameterised
// fixtures below.
class Walls : public TrackScene {};

// The runner reaches a wall whose RequireFat is 40 with Fat 40 (punches through) or 39 (is
// thrown back), for both kinds of breakable wall.
struct WallCase {
    bool steel;
    int fat;
    bool breaks;
};

class WallThreshold : public Walls, public ::testing::WithParamInterface<WallCase> {};

// Both outcomes switch input off at contact, so one wait serves the punch and the knock-back, and
// CharacterState then tells which of them happened.
TEST_P(WallThreshold, RequireFatBreaksAndOneLessThrowsBack) {
    const WallCase c = GetParam();
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), c.fat);
    BreakableWallManager& wall = c.steel ? steelWall(8, 40) : brickWall(8, 40);
    go();
    ASSERT_TRUE(runUntil([&] { return !pc.state().IsInputAllowed_; }, 3))
        << "the runner reaches the wall";
    // Taken in the frame where the wait ends, so both branches measure the distance from the
    // contact and not from the start of the run.
    const float zHit = pc.transform().position().z;
    if (c.breaks) {
        EXPECT_EQ(pc.state().CharacterState, State::PunchWall);
        EXPECT_EQ(pc.fat().value(), c.fat) << "a punch costs no fat";
        run(0.55);
        // Only a lower bound, since the runner is free to run on once the push is over.
        EXPECT_GT(pc.transform().position().z, zHit + 7.0f) << "pushed 7.5 m through the wall";
        EXPECT_TRUE(pc.state().IsMoveable);
        EXPECT_TRUE(pc.state().IsInputAllowed_);
        if (c.steel) {
            EXPECT_FALSE(wall.NormalSteelWall->activeSelf());
            WallBrickManager& broken = *wall.BrokenSteelWall;
            EXPECT_TRUE(broken.object().activeInHierarchy());
            EXPECT_FALSE(broken.Rb_->isKinematic);
            EXPECT_GT(broken.transform().position().z, 8.5f) << "blasted away forwards";
            // The logged pair depends on the kind of wall: 12 and 15 for steel, 4 and 5 for
            // bricks, the latter being the values the direct HitBrick calls below pass.
            EXPECT_TRUE(logged("12 , 15"));
        } else {
            EXPECT_GE(BricksLoose(wall), 4) << "the bricks in the runner's way fly off";
            EXPECT_TRUE(logged("4 , 5"));
            EXPECT_TRUE(logged("Applied Force"));
        }
    } else {
        EXPECT_EQ(pc.state().CharacterState, State::HitFall);
        EXPECT_EQ(pc.state().CurrentAnimation, State::HitFall);
        // With a fat of 39 this leaves 29.
        EXPECT_EQ(pc.fat().value(), c.fat - 10);
        // Well inside the 2.5 s without input, so the distance checked next is the throw alone,
        // with no resumed run mixed in.
        run(0.55);
        EXPECT_NEAR(pc.transform().position().z, zHit - 5.0f, 0.35f) << "thrown 5 m back";
        EXPECT_EQ(BricksLoose(wall), 0);
        if (c.steel) {
            EXPECT_TRUE(wall.NormalSteelWall->activeSelf()) << "the wall stays intact";
            EXPECT_FALSE(wall.BrokenSteelWall->object().activeSelf());
        }
    }
}

// A fat of 40 against a RequireFat of 40 must break the wall, so the limit itself counts as
// enough; 39 is the nearest value that fails.
INSTANTIATE_TEST_SUITE_P(BrickAndSteel, WallThreshold,
                         ::testing::Values(WallCase{false, 40, true}, WallCase{false, 39, false},
                                           WallCase{true, 40, true}, WallCase{true, 39, false}));

// The punch carries the runner exactly 7.5 m, also when the run resumes in a frame whose
// physics step also takes the runner's own forward step (a speed of 0 isolates the push). The
// punch starts at each phase of the 60 Hz frames against the 50 Hz physics steps.
class PunchPhase : public Walls, public ::testing::WithParamInterface<int> {};

TEST_P(PunchPhase, PunchMovesTheRunnerTheFullSevenAndAHalfMetres) {
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 50, 0);
    go();
    // The extra frames shift the start of the punch relative to the physics steps, one frame more
    // for each parameter.
    run(0.5 + GetParam() * kFrame);
    ASSERT_TRUE(pc.state().IsMoveable);
    // Read from the rigid body, as is the end position, so the millimetre tolerance compares like
    // with like.
    const float z0 = pc.RB_->position().z;
    // Called directly, with no wall in the scene, so nothing but the punch can move the runner.
    pc.BreakWall();
    ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 1)) << "the punch hands back";
    // Ten physics steps at 50 Hz after the hand-back, enough for a surplus or missing piece of the
    // push to show up in the final position.
    run(0.2);
    EXPECT_TRUE(pc.state().IsMoveable) << "running again with the finger down";
    EXPECT_NEAR(pc.RB_->position().z - z0, 7.5f, 1e-3f);
}

// Six frames at 60 Hz last 0.1 s, as long as five physics steps at 50 Hz, so the phases repeat
// after the values 0 to 5.
INSTANTIATE_TEST_SUITE_P(EveryFramePhase, PunchPhase, ::testing::Range(0, 6));

TEST_F(Walls, KnockBackKeepsInputOffForTwoAndAHalfSecondsOfGameTime) {
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 10);
    brickWall(8, 40);
    go();
    ASSERT_TRUE(runUntil([&] { return !pc.state().IsInputAllowed_; }, 3));
    const double hitAt = now();
    // The finger stays down the whole time: it must not restart the run.
    ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 4));
    const double back = now() - hitAt;
    EXPECT_GE(back, 2.5 - 1e-6);
    // The state is polled once per frame, so the measured time may run over by up to two frames,
    // but it may never fall short of 2.5 s.
    EXPECT_LE(back, 2.5 + 2 * kFrame + 1e-6);
    EXPECT_EQ(pc.state().CharacterState, State::HitFall) << "still stunned until input returns";
    EXPECT_FALSE(pc.state().IsMoveable) << "the knock-back never restarts the run by itself";
    // Input comes back in one frame and the held finger is acted on in the next, so the checks
    // before and after this call must not be swapped.
    frame();
    EXPECT_TRUE(pc.state().IsMoveable) << "the held finger resumes the run at once";
    EXPECT_EQ(pc.state().CharacterState, pc.state().CharacterRunningStage);
}

TEST_F(Walls, KnockBackCostsTenFatWithinTheLowerLimit) {
    floor(-10, 20);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 0);
    // Each pair is the fat before and after: 5 - 10 gives -5, while -15 - 10 would give -25 and
    // stops at -20. No frames run between the calls, so each one must cost its fat at once.
    for (auto [before, after] : {std::pair{5, -5}, {-15, -20}, {-20, -20}, {200, 190}}) {
        pc.SetFat(before);
        pc.MakePlayerFallBack();
        EXPECT_EQ(pc.fat().value(), after) << "from " << before;
    }
}

TEST_F(Walls, ThrownBackRunnerMeetsTheIntactWallAgain) {
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 45);
    BreakableWallManager& wall = brickWall(8, 40);
    // Raised above the runner's fat after the wall is built: 45 would break a wall of 40 but not
    // one of 60.
    wall.RequireFat = 60;
    go();
    ASSERT_TRUE(runUntil([&] { return pc.state().CharacterState == State::HitFall; }, 3));
    EXPECT_EQ(pc.fat().value(), 35);
    // Waiting for the run to resume separates the two hits. Without it the next wait would end at
    // once, because input is still off from the first one.
    ASSERT_TRUE(runUntil([&] { return pc.state().IsMoveable; }, 4));
    ASSERT_TRUE(runUntil([&] { return !pc.state().IsInputAllowed_; }, 4)) << "runs into it again";
    EXPECT_EQ(pc.state().CharacterState, State::HitFall);
    // Two knock-backs of 10 each: 45, 35, 25.
    EXPECT_EQ(pc.fat().value(), 25);
    EXPECT_EQ(BricksLoose(wall), 0);
}

TEST_F(Walls, BrickOfAnUnbrokenWallDoesNotMove) {
    floor(-10, 20);
    BreakableWallManager& wall = brickWall(8, 40);
    for (auto& b : wall.Bricks) EXPECT_FALSE(b->IsAllowedToBreak);
    WallBrickManager& brick = *wall.Bricks.front();
    const Vec3 at = brick.transform().position();
    // The hit is made by hand while IsAllowedToBreak is false, so it must leave the body
    // kinematic, the position exactly equal and the log without a force line.
    brick.HitBrick(4, 5);
    run(0.5);
    EXPECT_TRUE(brick.Rb_->isKinematic);
    EXPECT_EQ(brick.transform().position(), at);
    EXPECT_FALSE(logged("Applied Force"));
}

TEST_F(Walls, HitBrickFliesOffThenLeavesTheRunnerAndShrinksAway) {
    floor(-10, 40);
    BreakableWallManager& wall = brickWall(8, 40);
    // Stands in for the breaking of the wall; without it HitBrick would have no effect, as in the
    // test above.
    wall.EnableAllBricks();
    WallBrickManager& brick = *wall.Bricks.front();
    brick.HitBrick(4, 5);
    const double hitAt = now();
    run(0.3);
    EXPECT_FALSE(brick.Rb_->isKinematic);
    EXPECT_GT(brick.transform().position().z, 8.5f);
    EXPECT_NE(brick.object().layer(), chonk::layers::IgnorePlayer);
    // The remaining time is worked out from hitAt, so whole-frame rounding in the earlier runs
    // does not add up. After 0.3 s this runs about 1.7 s more, to one frame past the 2 s mark.
    run(2.0 - (now() - hitAt) + kFrame);
    EXPECT_EQ(brick.object().layer(), chonk::layers::IgnorePlayer) << "2 s after the hit";
    run(3.4 - (now() - hitAt));
    EXPECT_TRUE(brick.object().activeSelf()) << "still lying about before 3.5 s";
    run(4.55 - (now() - hitAt));
    EXPECT_FALSE(brick.object().activeSelf()) << "shrunk away by 4.5 s";
}

TEST_F(Walls, JumpableWallIsHoppedAtFatHundred) {
    floor(-10, 60);
    // 100 is the highest fat that still hops; the test with 101 below covers the other side of the
    // limit.
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 100);
    tagged("JumpableWall", Vec3(0, 0.5f, 6), Vec3(6, 1, 0.5f));
    go();
    ASSERT_TRUE(runUntil([&] { return pc.state().CharacterState == State::JumpOver; }, 3));
    const Vec3 start = pc.transform().position();
    EXPECT_EQ(pc.fat().value(), 100);
    float top = start.y;
    runUntil(
        [&] {
            // Sampled at each poll, because the peak lies inside the hop and cannot be read from
            // the final position.
            top = std::max(top, pc.transform().position().y);
            return pc.state().IsInputAllowed_;
        },
        2);
    EXPECT_GT(top, start.y + 1.0f) << "rises over the wall";
    EXPECT_NEAR(pc.transform().position().z, start.z + 3.5f, 0.3f);
    EXPECT_TRUE(pc.state().IsMoveable);
    EXPECT_NE(pc.state().CharacterState, State::JumpOver) << "back to the remembered animation";
    // Equality also rules out a position axis left frozen after the hop.
    EXPECT_EQ(pc.RB_->constraints, eng::RigidbodyConstraints::FreezeRotation);
}

TEST_F(Walls, JumpableWallThrowsBackAFatterRunner) {
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 101);
    tagged("JumpableWall", Vec3(0, 0.5f, 6), Vec3(6, 1, 0.5f));
    go();
    ASSERT_TRUE(runUntil([&] { return !pc.state().IsInputAllowed_; }, 3));
    EXPECT_EQ(pc.state().CharacterState, State::HitFall);
    EXPECT_EQ(pc.fat().value(), 91);
}

TEST_F(Walls, SolidWallAlwaysThrowsBack) {
    floor(-10, 60);
    // Even the maximum fat of 200 does not get through, and the throw costs the usual 10.
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 200);
    tagged("SolidWall", Vec3(0, 1, 6), Vec3(6, 2, 0.5f));
    go();
    ASSERT_TRUE(runUntil([&] { return !pc.state().IsInputAllowed_; }, 3));
    EXPECT_EQ(pc.state().CharacterState, State::HitFall);
    EXPECT_EQ(pc.fat().value(), 190);
}

TEST_F(Walls, EachPunchRestoresTheAnimationCurrentWhenItStarted) {
    floor(-10, 80);
    // A fat of 60 is enough for both walls, 40 and 50, because a punch costs none of it.
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 60);
    brickWall(8, 40);
    brickWall(20, 50);
    go();
    pc.CheckForFat();  // the stage of its fat, as after a meal
    run(0.2);
    const State running = pc.state().CurrentAnimation;
    EXPECT_EQ(running, State::FatRunning);
    // The second wall checks that the first punch did not leave its own animation behind as the
    // one to restore.
    for (int wall = 0; wall < 2; ++wall) {
        ASSERT_TRUE(runUntil([&] { return pc.state().CharacterState == State::PunchWall; }, 4));
        ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 1));
        EXPECT_EQ(pc.state().CurrentAnimation, running) << "wall " << wall;
    }
}

TEST_F(Walls, PropsTipAwayFromTheRunnerByItsFat) {
    floor(-10, 40);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 100);
    eng::Object& group = box("Props", Vec3(0, 0.5f, 6), Vec3(4, 1, 1), true);
    auto& props = group.addComponent<chonk::HitableObj>();
    // A straight line from 0 to 1, so the curve itself adds no overshoot to the tilt.
    props.Behaviour = eng::AnimationCurve::linear(0, 0, 1, 1);
    eng::Object& cone = engine.createObject("Cone", &group.transform());
    props.Items.emplace_back(&cone.transform());
    go();
    // A direction of non-zero length is the sign that the group has been hit.
    ASSERT_TRUE(runUntil([&] { return glm::length(props.hitDirection) > 0; }, 3));
    EXPECT_GT(props.hitDirection.z, 0) << "from the runner to the group";
    EXPECT_GE(props.randX, 5.0f);
    EXPECT_LE(props.randX, 10.0f);
    EXPECT_GE(props.randZ, 5.0f);
    EXPECT_LE(props.randZ, 10.0f);
    run(0.3);
    const Vec3 e = cone.transform().eulerAngles();
    // Euler angles may be reported as 0 to 360, so a tilt of -10 can read as 350; this maps it
    // back to a signed angle before the comparison.
    const float roll = e.z > 180 ? e.z - 360 : e.z;
    EXPECT_LT(roll, -4.0f) << "tipped over, away from the runner";
    EXPECT_GT(pc.transform().position().z, 6.0f) << "the props never stop the runner";
}

}  // namespace
}  // namespace obstacletest
