// The runner on level 1 of the real game: holding runs along +Z, releasing stops within a
// frame, steering stays inside the corridor and its yaw limits, the state table drives the
// animator, and the trigger dispatch reacts to the tags it knows.
#include "game/game_run.h"
#include "runner_fixture.h"

#include "platform/motion/animation.h"

#include <cmath>

namespace playertest {
namespace {

// Adds nothing to the shared game fixture; it only gives the plain tests a suite name of their
// own, while the parameterised and the advert suites below derive from the same base.
class Runner : public RunnerGame {};

TEST_F(Runner, StandsUntilTheFirstTouchThenRunsAlongZ) {
    EXPECT_EQ(pc->state().CharacterState, State::Idle);
    // The running stage is the gait a touch will show, so it already reads Running while the shown
    // state is still Idle.
    EXPECT_EQ(pc->state().CharacterRunningStage, State::Running);
    EXPECT_FALSE(pc->state().IsMoveable);
    EXPECT_TRUE(pc->state().IsInputAllowed_);
    const Vec3 start = pos();
    h.run(0.5);
    EXPECT_NEAR(pos().z, start.z, 1e-3) << "no finger, no run";

    hold(1.0);
    EXPECT_TRUE(pc->state().IsMoveable);
    EXPECT_EQ(pc->state().CharacterState, State::Running);
    EXPECT_EQ(h.find<chonk::GameManager>()->Game_State, chonk::GameState::Playing);
    // Speed × _MoveBehavior(1) × step: 325 × 1 × 0.02 = 6.5 units per second, straight ahead.
    EXPECT_NEAR(pc->state().tempSpeed, 325.0f, 1e-3);
    EXPECT_NEAR(velocity().z, 6.5f, 0.15f) << "less a little floor friction";
    EXPECT_NEAR(velocity().x, 0.0f, 1e-3);
    const float z0 = pos().z;
    h.run(1.0);
    // At 0.02 s a step the runner covers 0.13 units, so the tolerance of 0.4 allows for about
    // three steps gained or lost to frame timing and friction.
    EXPECT_NEAR(pos().z - z0, 6.5f, 0.4f);
    EXPECT_NEAR(pos().x, 0.0f, 1e-3);
}

TEST_F(Runner, ReleasingStopsWithinAFrame) {
    hold(1.0);
    // Without real speed before the release, the near-zero velocity checked below would prove
    // nothing.
    ASSERT_GT(velocity().z, 6.0f);
    release();
    h.frame();
    EXPECT_FALSE(chonk::GameRun::of(h.engine()).touchField.Pressed);
    EXPECT_FALSE(pc->state().IsMoveable);
    EXPECT_EQ(pc->state().CharacterState, State::Idle);
    EXPECT_NEAR(glm::length(velocity()), 0.0f, 0.05f);
    const float z = pos().z;
    h.run(0.5);
    EXPECT_NEAR(pos().z, z, 0.05f) << "it stays where it stopped";
    hold(0.2);
    EXPECT_TRUE(pc->state().IsMoveable) << "holding again resumes";
}

TEST_F(Runner, SteeringStaysInsideTheCorridorAndTheYawLimits) {
    hold(0.1);
    const float turn = static_cast<float>(pc->TurnAngle);
    const float w = pc->RampWidth_;
    float maxX = 0, minX = 0;
    // Hard right for a second, then hard left.
    for (float dx : {40.0f, -40.0f}) {
        // Sixty drags of one sixtieth of a second make one second per direction, and the limits
        // are checked after every drag, not only at the end.
        for (int i = 0; i < 60; ++i) {
            drag(dx, 1.0 / 60.0);
            const float x = pos().x;
            maxX = std::max(maxX, x);
            minX = std::min(minX, x);
            ASSERT_LE(x, pc->state().RampRightLimit_ + 1e-4f);
            ASSERT_GE(x, pc->state().RampLeftLimit_ - 1e-4f);
            // Room is the distance to that edge over one and a half corridor half-widths, held to
            // 0..1. In the centre it is 1 / 1.5, so 20 of 30 degrees are left; on the edge itself
            // it is 0.
            const float rightRoom = std::clamp((w - x) / (w * 1.5f), 0.0f, 1.0f);
            const float leftRoom = std::clamp((w + x) / (w * 1.5f), 0.0f, 1.0f);
            ASSERT_LE(pc->state().DesireAngle_.y, rightRoom * turn + 1e-3f);
            ASSERT_GE(pc->state().DesireAngle_.y, -leftRoom * turn - 1e-3f);
            // Steering may only yaw the body; a pitch here would tilt the runner.
            ASSERT_EQ(pc->state().DesireAngle_.x, 0.0f);
        }
    }
    EXPECT_NEAR(maxX, pc->state().RampRightLimit_, 1e-3f) << "reached the right edge";
    // Only a crossing of the centre is asked for, because one second to the left has to undo the
    // whole way from the right edge first.
    EXPECT_LT(minX, 0.0f) << "came back left";
    EXPECT_GT(pos().z, 5.0f) << "kept running forward while steering";
}

TEST_F(Runner, AtTheRightEdgeOnlyTurningLeftIsAllowed) {
    hold(0.1);
    drag(60.0f, 1.5);
    ASSERT_NEAR(pos().x, pc->state().RampRightLimit_, 1e-3f);
    EXPECT_LE(pc->state().DesireAngle_.y, 1e-3f) << "no yaw towards the edge";
    // Two short frames are enough: at the right edge the room to the left is 2 / 1.5, held to 1,
    // so the full left turn is open at once.
    drag(-60.0f, 2.0 / 60.0);
    EXPECT_LT(pc->state().DesireAngle_.y, 0.0f) << "turning back in is allowed";
}

// One position and the two yaw limits expected there. At half the width the right room is (1 -
// 0.5) / 1.5, a third of 30 degrees, which gives 10; the left room is 1.5 / 1.5, which gives the
// full -30.
struct RoomCase {
    float xInWidths;              // runner X as a fraction of _RampWidth
    float rightLimit, leftLimit;  // yaw limits for TurnAngle 30
};
class YawRoom : public RunnerGame, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(YawRoom, TheNearerTheEdgeTheLessTheRunnerTurnsTowardsIt) {
    const RoomCase c = GetParam();
    // The limits in the table are degrees worked out for a turn angle of 30, so another tuning has
    // to stop the test here instead of failing in every case.
    ASSERT_EQ(pc->TurnAngle, 30);
    pc->transform().setPosition(Vec3(c.xInWidths * pc->RampWidth_, 0, 0));
    chonk::TouchFieldState& touch = chonk::GameRun::of(h.engine()).touchField;
    touch.Pressed = true;
    touch.TouchDist = eng::Vec2(300, 0);  // a hard drag: no straightening
    // The runner's own clamp of a yaw target, at its place with its tuning and finger.
    auto clamped = [&](float yaw) {
        return chonk::runner::ClampYaw(yaw, pc->transform().position().x, pc->tuning(),
                                       {touch.Pressed, touch.NormTouchDist().x},
                                       pc->time().deltaTime());
    };
    // A request of 100 degrees lies beyond every limit in the table, so what comes back is the
    // limit itself.
    EXPECT_NEAR(clamped(100), c.rightLimit, 1e-4f);
    EXPECT_NEAR(clamped(-100), c.leftLimit, 1e-4f);
}
INSTANTIATE_TEST_SUITE_P(Edges, YawRoom,
                         ::testing::Values(RoomCase{0.0f, 20.0f, -20.0f},
                                           RoomCase{1.0f, 0.0f, -30.0f},
                                           RoomCase{-1.0f, 30.0f, 0.0f},
                                           RoomCase{0.5f, 10.0f, -30.0f}));

TEST_F(Runner, AFingerAtRestStraightensTheBodyAndStopsTheSideStep) {
    hold(0.1);
    drag(20.0f, 0.3);
    // The drag must first leave a yaw and a side step, or there would be nothing for the resting
    // finger to undo.
    ASSERT_GT(pc->state().DesireAngle_.y, 1.0f);
    ASSERT_GT(pc->state().DesireMoveDir_.x, 0.1f);
    // The yaw eases back over many frames and is not reset, hence the two seconds and the
    // tolerances below.
    h.run(2.0);  // finger still down, not moving
    EXPECT_TRUE(pc->state().IsMoveable);
    EXPECT_NEAR(pc->state().DesireAngle_.y, 0.0f, 0.05f);
    EXPECT_NEAR(pc->state().DesireMoveDir_.x, 0.0f, 1e-3f);
    const float x = pos().x;
    h.run(0.5);
    EXPECT_NEAR(pos().x, x, 1e-3f) << "runs straight";
    EXPECT_NEAR(pc->transform().eulerAngles().y, 0.0f, 1.0f);
}

TEST_F(Runner, HoldingWhileMovementIsNotAllowedNeitherStartsNorAnimates) {
    chonk::GameRun::of(h.engine()).controlManager.Is_Movement_Allowed = false;
    hold(0.5);
    EXPECT_FALSE(pc->state().IsMoveable);
    EXPECT_EQ(pc->state().CharacterState, State::Idle);
    // The finger has been down all along. The touch is judged again every frame, so lifting the
    // ban starts the run without a new press.
    chonk::GameRun::of(h.engine()).controlManager.Is_Movement_Allowed = true;
    h.run(0.1);
    EXPECT_TRUE(pc->state().IsMoveable);
    EXPECT_EQ(pc->state().CharacterState, State::Running);
}

TEST_F(Runner, ReleasingInTheEndgameKeepsVelocityAndAnimation) {
    hold(0.5);
    // The game state has to change before the release, because the handling of the release depends
    // on it: in play it would zero the velocity and show Idle.
    h.find<chonk::GameManager>()->Game_State = chonk::GameState::Endgame;
    const float vz = velocity().z;
    release();
    h.frame();
    EXPECT_FALSE(pc->state().IsMoveable);
    EXPECT_EQ(pc->state().CharacterState, State::Running) << "no Idle in the endgame";
    EXPECT_NEAR(velocity().z, vz, 0.2f) << "the velocity is left alone";
}

TEST_F(Runner, WithoutInputAllowedTouchesDoNothing) {
    pc->AllowInput(false);
    hold(0.5);
    EXPECT_FALSE(pc->state().IsMoveable);
    pc->AllowInput(true);
    // The finger from the hold above still counts, so allowing input is enough to start the run.
    h.run(0.1);
    EXPECT_TRUE(pc->state().IsMoveable);
    // Blocking input does not stop a runner already on the move. Code that takes control this way
    // has to stop the runner itself if it needs it to stand.
    pc->AllowInput(false);
    release();
    h.run(0.1);
    EXPECT_TRUE(pc->state().IsMoveable) << "a release is ignored too";
}

// ---- the state table ----

TEST_F(Runner, SwitchAnimationSetsTheTableTriggerOnce) {
    eng::Animator& anim = *pc->Anim_;
    pc->SwitchAnimation(State::Jogging);
    EXPECT_EQ(pc->state().CharacterState, State::Jogging);
    EXPECT_EQ(pc->state().CurrentAnimation, State::Jogging);
    // Checked before any frame runs, while the trigger is still waiting for the animator to act on
    // it.
    EXPECT_TRUE(anim.isTriggerSet("Jogging"));
    h.run(0.5);
    EXPECT_EQ(anim.currentStateName(), "Jogging");
    // The time within the state is the evidence: a restart would set it back towards zero, while
    // an untouched animation only grows older.
    const float t = anim.stateTime();
    pc->SwitchAnimation(State::Jogging);  // already shown: not restarted
    h.frame();
    EXPECT_GT(anim.stateTime(), t);
    EXPECT_EQ(anim.currentStateName(), "Jogging");
}

TEST_F(Runner, AStateWithoutAnEntryRestartsTheAnimatorWithoutATrigger) {
    // Leaves the entry state first; otherwise finding Idle at the end would not show that the
    // animator was restarted.
    pc->SwitchAnimation(State::Sprint);
    h.run(0.3);
    ASSERT_EQ(pc->Anim_->currentStateName(), "Sprint");
    // Removes the row for Flying, so the switch finds no trigger to set. The runner still records
    // Flying as its current animation, although the animator shows Idle.
    std::erase_if(pc->Animations, [](auto& row) { return row.AnimationState == State::Flying; });
    pc->SwitchAnimation(State::Flying);
    EXPECT_EQ(pc->state().CurrentAnimation, State::Flying);
    h.run(0.3);
    EXPECT_EQ(pc->Anim_->currentStateName(), "Idle") << "back at the entry state";
}

TEST(RunnerStates, NamesRoundTrip) {
    for (int i = 0; i < PlayerController::kStateCount; ++i) {
        const auto s = static_cast<State>(i);
        State back = State::Idle;
        ASSERT_TRUE(chonk::StateFromName(chonk::StateName(s), back)) << i;
        EXPECT_EQ(back, s);
    }
    EXPECT_STREQ(chonk::StateName(State::FinishChestRun), "FinishChestRun");
    // A number that stands for no state gives an empty string rather than null, so callers can
    // print or compare the result directly.
    EXPECT_STREQ(chonk::StateName(static_cast<State>(24)), "");
}

TEST_F(Runner, FixRotationsCancelOrTurnAroundTheTargetsYaw) {
    eng::Object& a = h.engine().createObject("KeepsForward");
    eng::Object& b = h.engine().createObject("FacesBack");
    auto& keep = a.addComponent<chonk::FixRotation>();
    auto& back = b.addComponent<chonk::FixRotation>();
    keep.target = &pc->transform();
    back.target = &pc->transform();
    back.flag = true;
    h.frame();  // start-up: both hang under the runner now
    ASSERT_EQ(a.transform().parent(), &pc->transform());
    pc->transform().setLocalEulerAngles(Vec3(0, 30, 0));
    h.frame();
    // Local angles read back in the range 0 to 360. The runner's 30 and this 330 add up to a full
    // turn, which leaves a world yaw of 0.
    EXPECT_NEAR(a.transform().localEulerAngles().y, 330.0f, 1e-3f);  // -30
    EXPECT_NEAR(b.transform().localEulerAngles().y, 210.0f, 1e-3f);  // 30 - 180
    EXPECT_NEAR(a.transform().eulerAngles().y, 0.0f, 1e-3f) << "keeps facing the track";
    // With an empty list both loops below would pass without checking anything.
    ASSERT_FALSE(pc->FixRotations_.empty()) << "the runner's shadow keeps its yaw";
    pc->DisableFixRotations();
    for (auto& fr : pc->FixRotations_) EXPECT_FALSE(fr->enabled());
    pc->EnableFixRotations();
    for (auto& fr : pc->FixRotations_) EXPECT_TRUE(fr->enabled());
}

// ---- trigger dispatch ----

TEST_F(Runner, AGlassFloorSlowsToAThirdAndLeavingItRestoresTheStage) {
    // Ten does not divide by three, which makes the rounding visible: 10 / 3 gives 3 on the glass,
    // and 3 × 3 gives 9 after it.
    pc->SetBaseSpeed(10);
    // Above 50 the stage is FatRunning with a bonus of 50, so the stage restored after the glass
    // differs from the one a new runner starts with.
    pc->SetFat(60);
    eng::Object& glass = tagVolume("GlassGround", 0.0f, 2.0f);  // under the runner
    hold(0.2);
    ASSERT_TRUE(pc->state().IsCharacterOnHurdle);
    EXPECT_EQ(pc->baseSpeed(), 3);
    EXPECT_EQ(pc->state().CharacterRunningStage, State::Sneak);
    EXPECT_EQ(pc->state().CharacterState, State::Sneak) << "the held finger shows the new stage";
    glass.transform().setPosition(Vec3(0, 0, 100));  // the runner is off the glass
    // Leaving is only noticed once physics has stepped with the moved volume, so the test waits
    // for the flag instead of reading it at once.
    ASSERT_TRUE(h.runUntil([&] { return !pc->state().IsCharacterOnHurdle; }, 0.5));
    EXPECT_EQ(pc->baseSpeed(), 9) << "the remainder is lost";
    EXPECT_EQ(pc->state().CharacterRunningStage, State::FatRunning);
    EXPECT_EQ(pc->state().speedAddition, 50.0f);
}

TEST_F(Runner, TrampolineBouncerFlagFollowsTheVolume) {
    tagVolume("TrampolineBouncer", 2.0f, 1.0f);
    hold(0.1);
    // The second wait only means something after the first has seen the flag set, since the flag
    // is also false before the volume is reached.
    ASSERT_TRUE(h.runUntil([&] { return pc->IsHitTrampoline_; }, 1.0));
    ASSERT_TRUE(h.runUntil([&] { return !pc->IsHitTrampoline_; }, 1.0));
}

TEST_F(Runner, FinishGameSetsTheEndgame) {
    tagVolume("FinishGame", 2.0f);
    hold(0.1);
    auto* gm = h.find<chonk::GameManager>();
    ASSERT_TRUE(h.runUntil([&] { return gm->Game_State == chonk::GameState::Endgame; }, 1.0));
}

// The two weights sit on either side of the threshold: 100 is the last that hops over and 101 the
// first that is thrown back.
struct WallCase {
    int fat;
    State shown;
};
class JumpableWall : public RunnerGame, public ::testing::WithParamInterface<WallCase> {};

TEST_P(JumpableWall, HopsUpTo100AndIsThrownBackAbove) {
    pc->SetFat(GetParam().fat);
    tagVolume("JumpableWall", 2.5f, 0.5f);
    hold(0.1);
    // Losing input is the sign that the wall's reaction has begun. The state is read right then,
    // before the reaction can move on to another one.
    ASSERT_TRUE(h.runUntil([&] { return !pc->state().IsInputAllowed_; }, 1.0))
        << "the wall took over";
    EXPECT_EQ(pc->state().CharacterState, GetParam().shown);
}
INSTANTIATE_TEST_SUITE_P(Fat, JumpableWall,
                         ::testing::Values(WallCase{100, State::JumpOver},
                                           WallCase{101, State::HitFall}));

// The advert mode is part of the options the game is built with, so this case needs a fixture of
// its own and cannot switch the mode inside a test.
class DeclinedAdverts : public RunnerGame {
  protected:
    DeclinedAdverts() : RunnerGame(LevelOptions(1, eng::AdsMode::Decline)) {}
};

TEST_F(DeclinedAdverts, AFanWithoutTheRewardLeavesTheRunnerRunning) {
    eng::Object& fan = tagVolume("Fan", 2.0f);
    hold(0.1);
    ASSERT_TRUE(h.runUntil([&] { return pos().z > 3.0f; }, 2.0));
    // Gives a late answer from the advert time to arrive after the fan has been passed.
    h.run(0.5);
    EXPECT_TRUE(pc->state().IsMoveable);
    EXPECT_TRUE(pc->state().IsInputAllowed_);
    EXPECT_TRUE(fan.getComponent<eng::BoxCollider>()->enabled()) << "the bonus is still there";
    // Shows that the fan did ask for its advert. Without this the test would also pass if the
    // runner had never touched the volume.
    bool asked = false;
    for (const auto& c : h.services().ads.calls)
        asked |= c.type == "rewarded" && c.placement == "Bonus_Platform";
    EXPECT_TRUE(asked);
}

// ---- the corridor ----

TEST_F(Runner, ANarrowSectionClampsTheCorridorAndRestoresIt) {
    // A section reaching from z = 9 to z = 15 and 4 units to each side, so the runner cannot pass
    // beside it. It is a trigger, which lets the runner through.
    eng::Object& narrow = h.engine().createObject("Narrow");
    narrow.transform().setPosition(Vec3(0, 0, 12));
    auto& box = narrow.addComponent<eng::BoxCollider>();
    box.isTrigger = true;
    box.size = Vec3(8, 3, 6);
    box.center = Vec3(0, 1.5f, 0);
    auto& clamp = narrow.addComponent<chonk::PlayerConstrainsUpdater>();
    clamp.PlayerLeftClamp = -1.0f;
    clamp.PlayerRightClamp = 1.0f;
    h.frame();  // its start-up finds the runner

    hold(0.1);
    drag(40.0f, 0.6);  // to the right edge of the wide corridor
    // The runner must enter beyond the narrow limit of 1, or the push inwards would not be tested.
    ASSERT_GT(pos().x, 1.5f);
    // An exact comparison is right here, because the limit is taken over from the section and not
    // calculated.
    ASSERT_TRUE(h.runUntil([&] { return pc->state().RampRightLimit_ == 1.0f; }, 2.0));
    EXPECT_EQ(pc->state().RampLeftLimit_, -1.0f);
    h.run(0.1);
    EXPECT_LE(pos().x, 1.0f + 1e-4f) << "pushed inside the narrow corridor";
    drag(40.0f, 0.2);
    EXPECT_LE(pos().x, 1.0f + 1e-4f);
    // Leaving the section puts back the runner's own width on both sides, not a limit remembered
    // by the test.
    ASSERT_TRUE(h.runUntil([&] { return pc->state().RampRightLimit_ == pc->RampWidth_; }, 2.0));
    EXPECT_EQ(pc->state().RampLeftLimit_, -pc->RampWidth_);
    drag(40.0f, 0.5);
    EXPECT_GT(pos().x, 1.5f) << "the wide corridor is back " << pc->state().DesireMoveDir_.x << " "
                             << pc->state().RampRightLimit_ << " " << pos().z << " "
                             << pc->state().IsMoveable;
}

}  // namespace
}  // namespace playertest
