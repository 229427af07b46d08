// The finish run on the game clock, through the running game: level 1 ends in the Chest run,
// level 2 in the Bum jump.
#include "finale_fixture.h"

#include "game/state/control_manager.h"
#include "game/game_run.h"
#include "platform/motion/animation.h"

#include <cmath>

namespace finaletest {
namespace {

constexpr double kTol = kFrame + 1e-6;  // a step ends in the first frame at or after its time

class ChestFinale : public FinaleGame {
  protected:
    ChestFinale() : FinaleGame(1) {}
};
class BumFinale : public FinaleGame {
  protected:
    BumFinale() : FinaleGame(2) {}
};

TEST_F(ChestFinale, CentresSlowRunsThenSprintsAndRunsChestFirstIntoTheCharacter) {
    ASSERT_EQ(level->PlayerTypeInLevel, chonk::PlayerType::Chest);
    const double t0 = RunIntoFinale(40);
    EXPECT_EQ(pc->state().CurrentAnimation, State::Sprint);
    EXPECT_FALSE(chonk::GameRun::of(h.engine()).controlManager.Is_Movement_Allowed);
    EXPECT_TRUE(chonk::GameRun::of(h.engine()).controlManager.Is_CameraFollow_Allowed);

    // 1 s of centring onto FinishStart's lane, then the slow run with the power bar shown.
    ASSERT_TRUE(PlayUntilState(State::SlowMoRun, 2.0));
    EXPECT_NEAR(StartOf(State::SlowMoRun) - t0, 1.0, kTol);
    const Vec3 lane = level->FinishStart->position();
    EXPECT_NEAR(pos().x, lane.x, 1e-4);
    EXPECT_NEAR(pos().z, lane.z, 0.2);
    EXPECT_TRUE(bar().activeSelf());
    EXPECT_FALSE(gm().UI_Manager->FatBar_->activeSelf());

    // Only Z changes during the slow run, at 2 units per second.
    Play(0.25);
    const Vec3 a = pos();
    const double ta = h.time();
    Play(1.0);
    EXPECT_NEAR((pos().z - a.z) / (h.time() - ta), chonk::finale::kSlowRunSpeed, 1e-3);
    EXPECT_NEAR(pos().x, a.x, 1e-4);
    EXPECT_NEAR(pos().y, a.y, 0.01);

    // No tap: the "FinishJump" trigger starts the sprint with the fat unchanged.
    ASSERT_TRUE(PlayUntilState(State::FastRunning, 6.0));
    EXPECT_EQ(pc->fat().value(), 40);
    EXPECT_LT(pos().z, pointZ(&Level::FinishJump));
    EXPECT_NEAR(bar().transform().localScale().x, chonk::finale::kBarPopScale, 1e-5);

    // Chest: 1.5 s to 2 units short of the destination, "ChestHit", 0.5 s, the launch.
    ASSERT_TRUE(PlayUntilState(State::FinishChestRun, 1.0));
    const double tc = StartOf(State::FinishChestRun);
    EXPECT_NEAR(pos().z, pointZ(&Level::FinishJump), 0.3);
    eng::Animator* anim = pc->Anim_.get();
    ASSERT_TRUE(PlayUntil([&] { return anim->getBool("ChestHit"); }, 2.0));
    EXPECT_NEAR(h.time() - tc, chonk::finale::kChestRunSeconds, kTol);
    EXPECT_NEAR(pos().z, pointZ(&Level::FinishJumpDestination) - 2.0f, 1e-3);
    ASSERT_TRUE(
        PlayUntil([&] { return !Vibrations(chonk::finale::kHitVibrationMs).empty(); }, 1.0));
    EXPECT_NEAR(Vibrations(20).front() - tc, 2.0, 2 * kTol);
    EXPECT_FLOAT_EQ(pos().z, pointZ(&Level::FinishJumpDestination));
    EXPECT_FALSE(Logged("Jumping"));
    EXPECT_EQ(CountOf(State::FinishJumpStart), 0);

    // The character flies; the runner's X and Y stayed where the centring left them.
    Play(0.2);
    EXPECT_GT(fc->transform().position().z, level->FinishJumpDestination->position().z + 2);
    EXPECT_NEAR(pos().x, lane.x, 1e-4);
    EXPECT_NEAR(pos().y, a.y, 0.01);
}

TEST_F(ChestFinale, TapSprintsAtFifteenAndRefreshesTheBodyToTheNewFat) {
    RunIntoFinale(30);
    ASSERT_TRUE(PlayUntilState(State::SlowMoRun, 2.0));
    Play(0.5);
    // What the power bar's tap does: multiply the fat, then RunForJump.
    pc->SetFat(150);
    pc->RunForJump();
    Play(kFrame);
    const float z0 = pos().z;
    const double t0 = h.time();
    Play(0.3);
    EXPECT_NEAR((pos().z - z0) / (h.time() - t0), chonk::finale::kSprintSpeed, 1e-2);
    EXPECT_EQ(pc->state().CurrentAnimation, State::FastRunning);
    Play(0.3);
    EXPECT_NEAR(pc->Body_->blendShapeWeight(pc->bodyPart()), 75.0f, 1e-3) << "fat 150 shows";
}

TEST_F(ChestFinale, PowerBarPopsAndHidesOnePointTwoFiveSecondsAfterTheFirstCall) {
    RunIntoFinale(30);
    ASSERT_TRUE(PlayUntilState(State::SlowMoRun, 2.0));
    Play(0.3);
    pc->RunForJump();
    const double first = h.time();
    EXPECT_FLOAT_EQ(bar().transform().localScale().x, 1.5f);
    Play(0.95);
    EXPECT_FLOAT_EQ(bar().transform().localScale().x, 1.5f) << "held for 1 s";
    Play(0.1);
    const float shrinking = bar().transform().localScale().x;
    EXPECT_LT(shrinking, 1.5f);
    EXPECT_GT(shrinking, 0.0f);
    // A second call while it shrinks pops it back to 1.5, but the first exit goes on and
    // hides the bar on time.
    pc->RunForJump();
    EXPECT_FLOAT_EQ(bar().transform().localScale().x, 1.5f);
    ASSERT_TRUE(PlayUntil([&] { return !bar().activeSelf(); }, 1.0));
    EXPECT_NEAR(h.time() - first, 1.25, 2 * kTol);
}

TEST_F(ChestFinale, SecondCallDuringTheChestRunSprintsBackAndTheLastRunLaunches) {
    RunIntoFinale(60);
    ASSERT_TRUE(PlayUntilState(State::FinishChestRun, 8.0));
    Play(0.6);  // part of the way into the chest run
    ASSERT_TRUE(Vibrations(20).empty());
    const float zBefore = pos().z;
    ASSERT_GT(zBefore, pointZ(&Level::FinishJump) + 0.5f);

    // A late call (a tap while the bar still takes one): the chest run dies uncompleted, the
    // runner sprints back towards FinishJump's Z from where it is.
    pc->RunForJump();
    const double t2 = h.time();
    Play(kFrame);
    EXPECT_EQ(pc->state().CurrentAnimation, State::FastRunning);
    EXPECT_LT(pos().z, zBefore);
    ASSERT_TRUE(PlayUntilState(State::FinishChestRun, 1.0));
    const double back = (zBefore - pointZ(&Level::FinishJump)) / chonk::finale::kSprintSpeed;
    EXPECT_NEAR(StartOf(State::FinishChestRun) - t2, back, 3 * kTol);

    // One launch only, 2 s after the restarted chest run began.
    ASSERT_TRUE(PlayUntil([&] { return !Vibrations(20).empty(); }, 3.0));
    EXPECT_NEAR(Vibrations(20).front() - StartOf(State::FinishChestRun), 2.0, 2 * kTol);
    Play(1.0);
    EXPECT_EQ(Vibrations(20).size(), 1u);
    EXPECT_EQ(CountOf(State::FinishChestRun), 2);
}

TEST_F(BumFinale, SprintsThenJumpsBackFirstOnePointFiveSeconds) {
    ASSERT_EQ(level->PlayerTypeInLevel, chonk::PlayerType::Bum);
    const double t0 = RunIntoFinale(50);
    ASSERT_TRUE(PlayUntilState(State::SlowMoRun, 2.0));
    EXPECT_NEAR(StartOf(State::SlowMoRun) - t0, 1.0, kTol);
    ASSERT_TRUE(PlayUntilState(State::FinishJumpStart, 8.0));
    const double tj = StartOf(State::FinishJumpStart);
    EXPECT_TRUE(Logged("Jumping"));
    const float y0 = pos().y;
    float peak = y0;
    ASSERT_TRUE(PlayUntil(
        [&] {
            peak = std::max(peak, pos().y);
            return pc->state().CurrentAnimation == State::FinishJumpEnd;
        },
        2.0));
    EXPECT_NEAR(StartOf(State::FinishJumpEnd) - tj, chonk::finale::kJumpSeconds, kTol);
    EXPECT_NEAR(peak - y0, chonk::finale::kJumpHeight, 0.1f);
    EXPECT_NEAR(pos().z, pointZ(&Level::FinishJumpDestination), 1e-3);
    // Facing back along the track.
    EXPECT_NEAR(pc->transform().eulerAngles().y, 180.0f, 0.5f);
    ASSERT_EQ(Vibrations(20).size(), 1u);
    EXPECT_NEAR(Vibrations(20).front(), StartOf(State::FinishJumpEnd), 1e-6);
    EXPECT_EQ(CountOf(State::FinishChestRun), 0);
}

TEST_F(BumFinale, SecondCallDuringTheJumpRestartsTheSprintAndJumpsAgain) {
    RunIntoFinale(50);
    ASSERT_TRUE(PlayUntilState(State::FinishJumpStart, 8.0));
    Play(0.5);  // in the air
    ASSERT_GT(pos().y, 2.0f);
    pc->RunForJump();
    Play(kFrame);
    EXPECT_EQ(pc->state().CurrentAnimation, State::FastRunning);
    ASSERT_TRUE(PlayUntilState(State::FinishJumpStart, 2.0));
    ASSERT_TRUE(PlayUntil([&] { return !Vibrations(20).empty(); }, 3.0));
    EXPECT_NEAR(Vibrations(20).front() - StartOf(State::FinishJumpStart), 1.5, kTol);
    Play(0.5);
    EXPECT_EQ(Vibrations(20).size(), 1u) << "the first jump never lands";
    EXPECT_EQ(CountOf(State::FinishJumpStart), 2);
}

}  // namespace
}  // namespace finaletest
