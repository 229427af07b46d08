// Glass panes and pits on a small real track: the fat ranges of a pane (30 holds, 31..179
// cracks, 180 and above drops), the fall through it failing the level 1 s after the decision,
// the sneak on glass, the shards, and the pit fall.
#include "game/game_run.h"
#include "walls_glass_scene.h"

#include "platform/services/analytics.h"

namespace obstacletest {
namespace {

using chonk::GlassGroundManager;

// Checks the two-step life of a glass pane: stepping on it fixes an outcome at once, and the
// visible change and any failure follow a second later. The fixture builds floors, a pane and a
// runner, then reads the pane's `isGlassBroken` and `flag` for the decision, and its two glass
// objects, the game state, the log and the analytics for the effect. Tests built on standOnPane
// leave the runner still at mid-pane, while those about crossing or the pit place it before the
// gap and call go(). Stepping the clock between decision and effect is what tells the two apart,
// so the order of the waits matters.
class Glass : public TrackScene {
  protected:
    // A runner standing on a pane over a gap from z 4 to z 12.
    GlassGroundManager& standOnPane(int fat) {
        // The floors stop exactly at the pane's edges, so at z 8 only the glass can hold the
        // runner up.
        floor(-10, 4);
        floor(12, 40);
        GlassGroundManager& pane = glass(4, 12);
        runner(Vec3(0, 0.05f, 8), fat);
        return pane;
    }
    // Both objects are checked here and in intact(), so a half-finished swap, with both shown or
    // both hidden, counts as neither state.
    bool cracked(const GlassGroundManager& p) const {
        return p.BrokenGlass->object().activeSelf() && !p.NormalGlass->object().activeSelf();
    }
    bool intact(const GlassGroundManager& p) const {
        return !p.BrokenGlass->object().activeSelf() && p.NormalGlass->object().activeSelf();
    }
    // Matches the whole value list, so an event with extra values or for another level does not
    // count.
    bool analyticsFailed() const {
        for (const auto& e : services.analytics.customs)
            if (e.values == std::vector<std::string>{"Level_1", "Failed"}) return true;
        return false;
    }
};

// The outcome shows in two fields: a crack sets `isGlassBroken` and leaves `flag` true, a drop
// clears `flag` and leaves `isGlassBroken` false, and a pane that holds changes neither.
enum class Pane { Holds, Cracks, Drops };
struct GlassCase {
    int fat;
    Pane outcome;
};

class GlassBoundary : public Glass, public ::testing::WithParamInterface<GlassCase> {};

TEST_P(GlassBoundary, PaneDecidesByFatAndActsOneSecondLater) {
    const GlassCase c = GetParam();
    GlassGroundManager& pane = standOnPane(c.fat);
    // For Holds neither field changes, so the wait runs out its 0.2 s and returns false. For the
    // other outcomes it stops at the decision, which starts the one-second count below.
    const bool decides = runUntil([&] { return pane.isGlassBroken || !pane.flag; }, 0.2);
    EXPECT_EQ(decides, c.outcome != Pane::Holds) << "decided on the first step on the pane";
    EXPECT_TRUE(intact(pane));
    EXPECT_EQ(pane.isGlassBroken, c.outcome == Pane::Cracks);
    EXPECT_EQ(pane.flag, c.outcome != Pane::Drops) << "a drop is decided once";
    // Stops about one frame short of the second, and the two frames run next carry the clock past
    // it. Together they bracket the change without depending on the exact frame it lands on.
    run(1.0 - kFrame - 1e-6);
    EXPECT_TRUE(intact(pane)) << "nothing shows before 1 s";
    EXPECT_NE(state(), chonk::GameState::Failed);
    run(2 * kFrame);
    switch (c.outcome) {
        case Pane::Holds:
            EXPECT_TRUE(intact(pane));
            break;
        case Pane::Cracks:
            EXPECT_TRUE(cracked(pane));
            // Cracking and dropping show the same broken glass, so only the enabled state of
            // `BrokenGlass` tells a floor from a hole.
            EXPECT_TRUE(pane.BrokenGlass->enabled()) << "the cracked pane is the floor now";
            break;
        case Pane::Drops:
            EXPECT_TRUE(cracked(pane));
            EXPECT_FALSE(pane.BrokenGlass->enabled()) << "nothing holds the runner up";
            break;
    }
    const bool failed = c.outcome == Pane::Drops;
    EXPECT_EQ(state() == chonk::GameState::Failed, failed);
    EXPECT_EQ(logged("Level Failed Due to Fell from Glass"), failed);
    EXPECT_EQ(analyticsFailed(), failed);
    // Either way the runner ends up on the track or under it, never stuck in between.
    const float y0 = player->transform().position().y;
    // One second is enough to fall more than 2 units and is still inside the 2 s before the
    // falling body is made kinematic.
    run(1.0);
    if (failed)
        EXPECT_LT(player->transform().position().y, y0 - 2.0f) << "fell through the pane";
    else
        EXPECT_NEAR(player->transform().position().y, 0.0f, 0.1f) << "the pane holds it";
}

// Pairs of neighbours pin each limit: 30 and 31 for the first crack, 179 and 180 for the drop. A
// comparison off by one on either limit fails exactly one case.
INSTANTIATE_TEST_SUITE_P(FatRanges, GlassBoundary,
                         ::testing::Values(GlassCase{30, Pane::Holds}, GlassCase{31, Pane::Cracks},
                                           GlassCase{100, Pane::Cracks},
                                           GlassCase{179, Pane::Cracks},
                                           GlassCase{180, Pane::Drops}, GlassCase{181, Pane::Drops},
                                           GlassCase{200, Pane::Drops}),
                         [](const auto& info) { return "Fat" + std::to_string(info.param.fat); });

TEST_F(Glass, FallFailsTheLevelOneSecondAfterTheDecision) {
    GlassGroundManager& pane = standOnPane(190);
    ASSERT_TRUE(runUntil([&] { return !pane.flag; }, 1));
    const double decidedAt = now();
    ASSERT_TRUE(runUntil([&] { return state() == chonk::GameState::Failed; }, 2));
    // The failure is seen on a whole frame, so it may come up to one frame late but never early.
    const double after = now() - decidedAt;
    EXPECT_GE(after, 1.0 - 1e-6);
    EXPECT_LE(after, 1.0 + kFrame + 1e-6);
    EXPECT_EQ(loggedCount("Level Failed Due to Fell from Glass"), 1u);
    chonk::PlayerController& pc = *player;
    EXPECT_FALSE(pc.state().IsMoveable);
    EXPECT_FALSE(pc.state().IsInputAllowed_);
    EXPECT_EQ(pc.state().CharacterState, State::RopeFallLeft);
    EXPECT_FALSE(chonk::GameRun::of(engine).controlManager.Is_CameraFollow_Allowed)
        << "the camera lets it fall";
    EXPECT_EQ(pc.RB_->constraints, eng::RigidbodyConstraints::None) << "tumbles freely";
    for (auto& shard : pane.BrokenPieces) EXPECT_FALSE(shard->isKinematic);
    // Counted from the failure, not the decision. The extra frame lets the 2 s timer fire, and the
    // further second below takes the total just past the shards' 3 s.
    run(2.0 + kFrame);
    EXPECT_TRUE(pc.RB_->isKinematic) << "the fall stops 2 s later";
    run(1.0);
    for (auto& shard : pane.BrokenPieces) EXPECT_TRUE(shard->isKinematic) << "frozen after 3 s";
}

TEST_F(Glass, ShardsFallAndTumble) {
    GlassGroundManager& pane = standOnPane(200);
    std::vector<Vec3> before;
    for (auto& s : pane.BrokenPieces) before.push_back(s->transform().position());
    ASSERT_TRUE(runUntil([&] { return state() == chonk::GameState::Failed; }, 2));
    // Shards are frozen 3 s after the failure, so at 1 s they are still moving.
    run(1.0);
    for (size_t i = 0; i < pane.BrokenPieces.size(); ++i) {
        eng::Transform& t = pane.BrokenPieces[i]->transform();
        EXPECT_LT(t.position().y, before[i].y - 1.0f) << "shard " << i << " fell";
        EXPECT_GT(eng::quatAngle(t.rotation(), eng::identityQuat()), 1.0f)
            << "shard " << i << " turned";
    }
}

TEST_F(Glass, CrackedPaneIsNotCrackedAgainAndHoldsTheRunner) {
    GlassGroundManager& pane = standOnPane(120);
    run(1.2);
    ASSERT_TRUE(cracked(pane));
    pane.BrokenGlass->object().setActive(false);  // would show again if a second crack ran
    pane.NormalGlass->object().setActive(true);
    // Longer than the one-second delay, so a second crack decided right after the reset would have
    // swapped the glass by now.
    run(1.5);
    EXPECT_TRUE(intact(pane)) << "the crack is decided once";
    EXPECT_NE(state(), chonk::GameState::Failed);
}

// The guard against a second crack must not block a drop: `flag` is still true after cracking, so
// fat 185 can still be decided as one.
TEST_F(Glass, CrackedPaneStillDropsForAHeavierRunner) {
    GlassGroundManager& pane = standOnPane(120);
    run(1.2);
    ASSERT_TRUE(cracked(pane));
    // The new fat starts a fresh one-second delay, and the 1.5 s limit below leaves room for it.
    player->SetFat(185);
    ASSERT_TRUE(runUntil([&] { return state() == chonk::GameState::Failed; }, 1.5));
    EXPECT_FALSE(pane.BrokenGlass->enabled());
}

TEST_F(Glass, RunnerLeavingThePaneWithinTheSecondStillFalls) {
    floor(-10, 4);
    floor(5, 40);  // a short pane: the runner is off it well within a second
    GlassGroundManager& pane = glass(4, 5);
    // Starts on the floor at z 2, so the decision falls when it runs onto the pane, not at the
    // start of the test.
    chonk::PlayerController& pc = runner(Vec3(0, 0.05f, 2), 190, 600);
    go();
    ASSERT_TRUE(runUntil([&] { return !pane.flag; }, 2));
    const double decidedAt = now();
    // Past z 6 the runner has solid floor under it again, so the failure that follows comes from
    // the earlier decision and not from where it stands.
    ASSERT_TRUE(runUntil([&] { return pc.transform().position().z > 6.0f; }, 1));
    EXPECT_LT(now() - decidedAt, 1.0);
    ASSERT_TRUE(runUntil([&] { return state() == chonk::GameState::Failed; }, 1.1));
    EXPECT_TRUE(logged("Level Failed Due to Fell from Glass"));
    EXPECT_FALSE(pc.state().IsMoveable);
}

TEST_F(Glass, RunnerSneaksAtAThirdOfItsSpeedAndRecoversItsStage) {
    // Speed 12 comes back whole; 10 loses its remainder (3, then 9).
    for (auto [speed, onGlass, after] : {std::tuple{12, 4, 12}, {10, 3, 9}}) {
        SCOPED_TRACE(speed);
        // The first pass creates the runner and the second reuses it, so the base speed is set
        // again before each sneak.
        chonk::PlayerController& pc = *(player ? player : &runner(Vec3(0, 0, 0), 60, speed));
        pc.SetBaseSpeed(speed);
        pc.WalkOnGlass();
        // Integer division by 3 on the way in and multiplication by 3 on the way out: 12 gives 4
        // and then 12, while 10 gives 3 and then 9.
        EXPECT_EQ(pc.baseSpeed(), onGlass);
        EXPECT_TRUE(pc.state().IsCharacterOnHurdle);
        EXPECT_EQ(pc.state().CharacterRunningStage, State::Sneak);
        pc.FoodCosumed(chonk::FoodType::FastFood, 0);  // a fat change leaves the sneak alone
        EXPECT_EQ(pc.state().CharacterRunningStage, State::Sneak);
        pc.WalkOnSolidGround();
        EXPECT_EQ(pc.baseSpeed(), after);
        EXPECT_FALSE(pc.state().IsCharacterOnHurdle);
        EXPECT_EQ(pc.state().CharacterRunningStage, State::FatRunning) << "Fat 60 runs fat again";
        EXPECT_EQ(pc.state().speedAddition, 50);
    }
}

TEST_F(Glass, RunningAcrossAThinPaneSlowsTheRunnerOnlyOnIt) {
    floor(-10, 4);
    floor(12, 60);
    glass(4, 12);
    // Fat 10 is under the cracking range, so the pane stays whole, and 300 divides by 3 exactly,
    // so the full speed returns.
    chonk::PlayerController& pc = runner(Vec3(0, 0.05f, 0), 10, 300);
    go();
    ASSERT_TRUE(runUntil([&] { return pc.state().IsCharacterOnHurdle; }, 2));
    EXPECT_EQ(pc.baseSpeed(), 100);
    // The hurdle flag changes first; the short run gives the character state time to follow.
    run(0.1);
    EXPECT_EQ(pc.state().CharacterState, State::Sneak);
    ASSERT_TRUE(runUntil([&] { return !pc.state().IsCharacterOnHurdle; }, 8));
    EXPECT_EQ(pc.baseSpeed(), 300);
    run(0.1);
    EXPECT_EQ(pc.state().CharacterState, State::Running);
    EXPECT_GT(pc.transform().position().y, -0.1f) << "a thin runner crosses unharmed";
    EXPECT_NE(state(), chonk::GameState::Failed);
}

TEST_F(Glass, PitDropsTheRunnerAndFailsTheLevel) {
    floor(-10, 6);
    floor(9, 40);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 50);
    // The box spans z 6 to 9, the same stretch as the gap between the floors.
    tagged("Pit", Vec3(0, 0.5f, 7.5f), Vec3(8, 1, 3));
    go();
    ASSERT_TRUE(runUntil([&] { return state() == chonk::GameState::Failed; }, 3));
    const double failedAt = now();
    const float z0 = pc.transform().position().z;
    EXPECT_TRUE(logged("Level Failed Due to Fell from Missing Pole"));
    EXPECT_TRUE(analyticsFailed());
    EXPECT_FALSE(pc.object().getComponent<eng::CapsuleCollider>()->enabled());
    EXPECT_FALSE(chonk::GameRun::of(engine).controlManager.Is_CameraFollow_Allowed);
    EXPECT_EQ(pc.state().CharacterState, State::RopeFallLeft);
    run(0.5 + kFrame);
    EXPECT_NEAR(pc.transform().position().z, z0 + 3.0f, 0.2f) << "carried 3 m on over 0.5 s";
    EXPECT_LT(pc.transform().position().y, -0.5f) << "dropping into the pit";
    EXPECT_FALSE(pc.RB_->isKinematic);
    // Subtracts the time already run since the failure, so the check lands one frame after the 2 s
    // mark whatever the steps above used.
    run(2.0 - (now() - failedAt) + kFrame);
    EXPECT_TRUE(pc.RB_->isKinematic);
}

}  // namespace
}  // namespace obstacletest
