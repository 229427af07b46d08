// Cheese walls on a small real track: the runner is lined up with the hole and dives through
// it when its Fat is at most MaxFat (control back 1.5 s after the contact), or sticks in it and
// fails the level 2.5 s after the contact; the outcome is fixed at the contact.
#include "walls_glass_scene.h"

#include "game/obstacles/cheese.h"

#include <cmath>

namespace obstacletest {
namespace {

using chonk::CheeseWallManager;

constexpr double kTick = 1.0 / 60.0;

class Cheese : public TrackScene {
  protected:
    // A wall whose hole is at (holeX, z); its trigger spans the track 1.5 to 1 m in front of
    // the hole, its solid blocks stand from 0.8 to 2.8 past it on both sides of a 1.3 m hole.
    CheeseWallManager& wall(float z, float holeX, float maxFat, bool isLeft) {
        eng::Object& root = box("CheeseWall", Vec3(holeX, 0, z), Vec3(6.4f, 2.5f, 0.5f), true);
        root.getComponent<eng::BoxCollider>()->center = Vec3(-holeX, 1.25f, -1.25f);
        box("Left", Vec3(-2.0f, 1.6f, 1.8f), Vec3(2.7f, 3.2f, 2), false, &root.transform());
        box("Right", Vec3(2.0f, 1.6f, 1.8f), Vec3(2.7f, 3.2f, 2), false, &root.transform());
        auto& w = root.addComponent<CheeseWallManager>();
        w.MaxFat = maxFat;
        w.IsLeft = isLeft;
        return w;
    }

    // Runs until the runner loses its input at the wall; returns the time of that frame.
    double reachWall() {
        EXPECT_TRUE(runUntil([&] { return !player->state().IsInputAllowed_; }, 4))
            << "reaches the wall";
        return now();
    }
};

struct HoleCase {
    int fat;
    float maxFat;
    bool isLeft;
    bool passes;
};

class CheeseOutcome : public Cheese, public ::testing::WithParamInterface<HoleCase> {};

TEST_P(CheeseOutcome, PassesUpToMaxFatOtherwiseSticks) {
    const HoleCase c = GetParam();
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(1.0f, 0, 0), c.fat);
    wall(12, -1.5f, c.maxFat, c.isLeft);
    go();
    const double t0 = reachWall();
    EXPECT_TRUE(logged(c.isLeft ? "GoingThroughLeft" : "GoingThroughRight"));
    EXPECT_FALSE(logged(c.isLeft ? "GoingThroughRight" : "GoingThroughLeft"));
    EXPECT_FALSE(pc.state().IsMoveable);
    EXPECT_TRUE(pc.state().IsCharacterOnHurdle);
    EXPECT_EQ(pc.isStuck, !c.passes);
    EXPECT_LT(pc.transform().position().z, 12 - 1.5f) << "touched the trigger in front";

    // Lined up with the hole over 0.5 s, 2 m further on; then the dive starts.
    run(0.5);
    EXPECT_FLOAT_EQ(pc.transform().position().x, -1.5f);
    EXPECT_EQ(pc.state().CharacterState, State::HoleJump);
    EXPECT_TRUE(logged(c.passes ? "Is Not Stuck" : "Is Stuck"));

    if (c.passes) {
        ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 2));
        EXPECT_NEAR(now() - t0, 1.5, kTick + 1e-6) << "1.5 s from contact to control";
        EXPECT_GE(now() - t0, 1.5 - 1e-6);
        EXPECT_TRUE(pc.state().IsMoveable);
        EXPECT_FALSE(pc.state().IsCharacterOnHurdle);
        EXPECT_NEAR(pc.transform().position().z, 12 + 6.0f, 1e-3f) << "6 m past the hole";
        EXPECT_FLOAT_EQ(pc.transform().position().x, -1.5f);
        // The finger is still down: the run goes on.
        const float z = pc.transform().position().z;
        run(0.5);
        EXPECT_GT(pc.transform().position().z, z + 2);
        EXPECT_EQ(state(), chonk::GameState::Idle);
        EXPECT_FALSE(logged("Level Failed Due to Stuck In Cheese"));
    } else {
        run(0.5);
        EXPECT_EQ(pc.state().CharacterState, State::HoleStuck);
        EXPECT_NEAR(pc.transform().position().z, 12 + 1.5f, 1e-3f) << "1.5 m into the hole";
        ASSERT_TRUE(runUntil([&] { return logged("Level Failed Due to Stuck In Cheese"); }, 3));
        EXPECT_NEAR(now() - t0, 2.5, kTick + 1e-6) << "fails 2.5 s after the contact";
        EXPECT_GE(now() - t0, 2.5 - 1e-6);
        EXPECT_EQ(state(), chonk::GameState::Failed);
        EXPECT_EQ(gameDataEvents({"Level_1", "Failed"}), 1);
        // Nothing hands the run back: the runner stays in the hole.
        run(1);
        EXPECT_FALSE(pc.state().IsMoveable);
        EXPECT_FALSE(pc.state().IsInputAllowed_);
        EXPECT_NEAR(pc.transform().position().z, 12 + 1.5f, 1e-3f);
        EXPECT_EQ(loggedCount("Level Failed Due to Stuck In Cheese"), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(FatAgainstMaxFat, CheeseOutcome,
                         ::testing::Values(HoleCase{40, 40, true, true},      // equal passes
                                           HoleCase{41, 40, false, false},    // one more sticks
                                           HoleCase{40, 40.5f, false, true},  // as floats
                                           HoleCase{41, 40.5f, true, false},
                                           HoleCase{-20, -20, false, true},      // the thinnest
                                           HoleCase{200, 199.5f, true, false}),  // the fattest
                         [](const ::testing::TestParamInfo<HoleCase>& i) {
                             std::string n =
                                 "Fat" + std::to_string(i.param.fat) + "_Max" +
                                 std::to_string(static_cast<int>(i.param.maxFat)) +
                                 (i.param.maxFat != std::floor(i.param.maxFat) ? "p5" : "");
                             for (char& ch : n)
                                 if (ch == '-') ch = 'm';
                             return n + (i.param.isLeft ? "_Left" : "_Right");
                         });

TEST_F(Cheese, OutcomeIsFixedWhenTheRunnerTouchesTheWall) {
    floor(-10, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 30);
    wall(12, 1.5f, 30, false);
    go();
    reachWall();
    pc.SetFat(200);  // eating on the way in changes nothing
    ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 2));
    EXPECT_TRUE(logged("Is Not Stuck"));
    EXPECT_NEAR(pc.transform().position().z, 18, 1e-3f);
    EXPECT_FLOAT_EQ(pc.transform().position().x, 1.5f);
}

TEST_F(Cheese, OnlyTheRunnerTriggersTheWall) {
    floor(-10, 60);
    runner(Vec3(0, 0, -8), 0);
    wall(12, 0, 40, true);
    // A loose crate falling through the wall's trigger volume.
    eng::Object& crate = box("Crate", Vec3(0, 3, 10.75f), Vec3(0.5f, 0.5f, 0.5f), false);
    crate.addComponent<eng::Rigidbody>();
    run(1.5);
    EXPECT_LT(crate.transform().position().y, 1) << "the crate fell through the trigger";
    EXPECT_FALSE(logged("GoingThroughLeft"));
    EXPECT_TRUE(player->state().IsInputAllowed_);
}

}  // namespace
}  // namespace obstacletest
