// The free-run mover on a small scene of its own: a ground of two heights, the touch drag set
// by hand, and the game clock (1/50 s frames, one physics step each).
#include "engine_fixture.h"
#include "game/game_run.h"
#include "game/runner/player_movement.h"
#include "platform/physics/physics.h"

namespace {

using chonk::PlayerMovement;
using eng::Vec3;

class FreeRun : public enginetest::EngineFixture {
  protected:
    static constexpr double kStep = 0.02;

    void SetUp() override {
        engine.install<chonk::GameRun>();
        engine.install<eng::Physics>();
        // Ground at height 0 up to z = 10, a step up to 0.9 from there to z = 20, then 0. (The
        // ray starts 1 unit above the object: from a step of exactly 1 it would start on the
        // step's top face, where a ray sees nothing.)
        ground("Low", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
        ground("High", Vec3(0, 0.45f, 15), Vec3(20, 0.9f, 10));
        ground("Far", Vec3(0, -0.5f, 35), Vec3(20, 1, 30));
        eng::Object& o = engine.createObject("Mover");
        mover = &o.addComponent<PlayerMovement>();
        mover->ForwordSpeed = 5;
        mover->MoveBehavior = eng::AnimationCurve::constant(0, 1, 1);
        mover->RampWidth = 3;
        frame();  // start-up
    }
    void ground(const char* name, Vec3 center, Vec3 size) {
        eng::Object& g = engine.createObject(name);
        g.transform().setPosition(center);
        g.addComponent<eng::BoxCollider>().size = size;
    }
    void frame() { engine.frame(kStep); }
    void frames(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i) frame();
    }
    void drag(float pixels) {
        chonk::TouchFieldState& t = chonk::GameRun::of(engine).touchField;
        t.Pressed = true;
        t.TouchDist = eng::Vec2(pixels, 0);
        t.ScreenPixels = eng::Vec2(1080, 1920);
    }
    Vec3 at() const { return mover->transform().position(); }

    PlayerMovement* mover = nullptr;
};

TEST_F(FreeRun, StaysWhereItIsUntilStartedAndStopsAgain) {
    EXPECT_TRUE(mover->TempStop);
    EXPECT_EQ(mover->tempSpeed, 5.0f);
    EXPECT_EQ(mover->minWidth, -3.0f);
    EXPECT_EQ(mover->maxWidth, 3.0f);
    drag(30);
    frames(1);
    EXPECT_EQ(at(), Vec3(0, 0, 0)) << "paused: neither steering nor running";
    mover->OnStartMove();
    frames(1);
    EXPECT_NEAR(at().z, 5.0f, 0.11f);
    EXPECT_GT(at().x, 0.5f) << "the drag to the right steers right";
    mover->StopPlayer();
    const Vec3 stopped = at();
    frames(0.5);
    EXPECT_EQ(at(), stopped);
    mover->ResetAgain();
    frames(0.2);
    EXPECT_GT(at().z, stopped.z);
}

TEST_F(FreeRun, WithoutForwardMotionItOnlySteersAndTheCorridorHoldsIt) {
    mover->CanMoveForword = false;
    mover->OnStartMove();
    drag(60);
    frames(4);
    EXPECT_EQ(at().z, 0.0f);
    EXPECT_FLOAT_EQ(at().x, 3.0f) << "clamped at RampWidth";
    EXPECT_NEAR(mover->DesireAngle.y, 0.0f, 0.5f) << "no room left to the right: no yaw";
}

TEST_F(FreeRun, SlowsToHalfSpeedWithinAFifthOfASecondAndRecoversAfterTheTimer) {
    mover->OnStartMove();
    mover->SlowTimer = 2;
    frames(0.1);
    EXPECT_GT(mover->ForwordSpeed, 2.5f);
    EXPECT_LT(mover->ForwordSpeed, 5.0f);
    frames(0.12);
    EXPECT_FLOAT_EQ(mover->ForwordSpeed, 2.5f);
    frames(1.7);  // 1.92 s in
    EXPECT_FLOAT_EQ(mover->ForwordSpeed, 2.5f);
    frames(0.1);  // the timer runs out at 2 s
    EXPECT_EQ(mover->SlowTimer, 0.0f);
    frames(0.14);
    EXPECT_FLOAT_EQ(mover->ForwordSpeed, 5.0f);
}

TEST_F(FreeRun, ClimbsAStepQuicklyAndFollowsADropSlowly) {
    mover->OnStartMove();
    while (at().z < 10.0f) frame();
    frames(0.16);  // eight frames on the step
    EXPECT_GT(at().y, 0.85f);
    while (at().z < 19.8f) frame();
    EXPECT_NEAR(at().y, 0.9f, 1e-3f);
    while (at().z < 20.0f) frame();
    frames(0.16);
    EXPECT_GT(at().y, 0.35f) << "sinking is slower than climbing";
    frames(2);
    EXPECT_LT(at().y, 0.01f);
}

TEST(FreeRunPath, FindDistanceSumsTheLegsBetweenTwoIndices) {
    const std::vector<Vec3> points = {{0, 0, 0}, {3, 4, 0}, {3, 4, 2}, {3, 4, 7}};
    EXPECT_FLOAT_EQ(PlayerMovement::findDistance(points, 0, 3), 12.0f);
    EXPECT_FLOAT_EQ(PlayerMovement::findDistance(points, 1, 2), 2.0f);
    EXPECT_EQ(PlayerMovement::findDistance(points, 2, 2), 0.0f);
    EXPECT_EQ(PlayerMovement::findDistance(points, 3, 1), 0.0f);
    EXPECT_FLOAT_EQ(PlayerMovement::findDistance(points, 0, 9), 12.0f) << "past the end";
}

}  // namespace
