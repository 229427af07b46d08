// The camera rig in the real game on level 1: the menu view, the glide to the running view at
// the first touch, following, the height adjustment, the Y lock, the finale moves and the
// virtual camera's pose transition.
#include "game/camera/camera_follower.h"
#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "harness.h"
#include "platform/core/engine.h"
#include "platform/render/virtual_camera.h"

namespace cameratest {
namespace {

using chonk::CameraFollower;
using eng::Vec3;

gametest::HarnessOptions levelOne() {
    gametest::HarnessOptions o;
    o.level = 1;
    return o;
}

// Each test gets a new fixture, so every case starts from a freshly started level 1 and may
// overwrite the camera's public fields without restoring them.
class Camera : public ::testing::Test {
  protected:
    // The asserts here are fatal, and GoogleTest skips the test body when SetUp fails fatally, so
    // the tests use cam and pc without checking them again.
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.run(0.2);
        cam = h.find<CameraFollower>();
        pc = h.find<chonk::PlayerController>();
        ASSERT_NE(cam, nullptr);
        ASSERT_NE(pc, nullptr);
    }
    Vec3 rig() const { return cam->transform().position(); }
    Vec3 runner() const { return pc->transform().position(); }
    // Compares the world positions axis by axis, so a failure names the axis that drifted. It says
    // nothing about rotation; tests that care about the pitch check it themselves.
    void expectFollowing(const Vec3& offset, float tol = 1e-3f) {
        const Vec3 d = rig() - runner();
        EXPECT_NEAR(d.x, offset.x, tol);
        EXPECT_NEAR(d.y, offset.y, tol);
        EXPECT_NEAR(d.z, offset.z, tol);
    }
    // Starts the game while the fixture is being constructed, before SetUp runs. The two pointers
    // below refer to objects inside its engine and own nothing.
    gametest::Harness h{levelOne()};
    CameraFollower* cam = nullptr;
    chonk::PlayerController* pc = nullptr;
};

TEST_F(Camera, SitsAtTheMenuOffsetUntilTheFirstTouch) {
    EXPECT_EQ(cam->UsedOffset, cam->InitialOffset_);
    EXPECT_EQ(cam->AssignedYOffset_, cam->InitialOffset_.y);
    EXPECT_FALSE(cam->isTransitionDone);
    expectFollowing(cam->InitialOffset_);
    ASSERT_TRUE(cam->VirtualCam);
}

TEST_F(Camera, GlidesToTheRunningOffsetAndPitchesTo20InAThirdOfASecond) {
    h.down();
    h.frame();
    EXPECT_FALSE(cam->isTransitionDone);
    // One frame plus 0.2 s lies inside the glide of a third of a second; the 0.2 s that follow
    // bring the total past 0.4 s, when it must have ended.
    h.run(0.2);
    EXPECT_NE(cam->UsedOffset, cam->Offset) << "still gliding";
    EXPECT_FALSE(cam->IsCameraAdjusted_) << "no height adjustment before the glide ends";
    h.run(0.2);
    EXPECT_TRUE(cam->isTransitionDone);
    EXPECT_NEAR(glm::length(cam->UsedOffset - cam->Offset), 0.0f, 1e-4f);
    EXPECT_NEAR(cam->transform().localEulerAngles().x, 20.0f, 1e-3f);
    h.run(1.0);
    EXPECT_TRUE(cam->IsCameraAdjusted_);
    expectFollowing(cam->UsedOffset);
    EXPECT_GT(runner().z, 5.0f) << "and it follows the run";
}

TEST_F(Camera, StandingLowersToTheMenuHeightAndRunningRaisesItByATenth) {
    h.down();
    h.run(0.5);  // glide done
    // The heights are planted only after the glide, because the glide itself moves UsedOffset.
    // With the reference at 5 and the rig at 8, the running rule has nothing to raise, so the
    // height must stay exactly there.
    cam->AssignedYOffset_ = 5.0f;
    cam->UsedOffset.y = 8.0f;
    h.run(0.1);
    ASSERT_TRUE(cam->IsCameraAdjusted_);
    EXPECT_NEAR(cam->UsedOffset.y, 8.0f, 1e-4f) << "already higher: left where it is";
    h.up();
    // Standing lowers the offset by one unit per second: 8 to 7 in the first second, then the
    // remaining 2 units within the next 2.5 s. The last step may pass 5 slightly, hence the band
    // from 4.95 to 5.
    h.run(1.0);
    EXPECT_NEAR(cam->UsedOffset.y, 7.0f, 0.05f) << "one unit per second";
    h.run(2.5);
    EXPECT_LE(cam->UsedOffset.y, 5.0f);
    EXPECT_GT(cam->UsedOffset.y, 4.95f);
    EXPECT_FALSE(cam->IsCameraAdjusted_);
    expectFollowing(cam->UsedOffset);
    h.down();
    // Running again raises the height from just under 5 to 5 + 0.1. The upper bound of 5.13 allows
    // for the last step, and the cleared HeightRoutine_ shows that nothing goes on raising it.
    h.run(0.5);
    EXPECT_GE(cam->UsedOffset.y, 5.1f);
    EXPECT_LT(cam->UsedOffset.y, 5.13f) << "raised to the reference + 0.1 and stopped";
    EXPECT_EQ(cam->HeightRoutine_, 0u);
}

TEST_F(Camera, WithTheYAxisLockedAJumpLeavesTheHeight) {
    h.down();
    h.run(0.5);
    const float y = rig().y;
    cam->LockYAxis = true;
    // The runner is shifted sideways as well as up, so one frame shows both halves of the rule: x
    // and z still follow while y keeps its old value.
    pc->transform().setPosition(runner() + Vec3(0.5f, 3.0f, 0));
    h.frame();
    EXPECT_NEAR(rig().y, y, 1e-4f);
    EXPECT_NEAR(rig().x - runner().x, cam->UsedOffset.x, 1e-3f);
    EXPECT_NEAR(rig().z - runner().z, cam->UsedOffset.z, 1e-3f);
}

TEST_F(Camera, WithoutFollowPermissionTheRigStays) {
    h.down();
    h.run(0.5);
    chonk::GameRun::of(h.engine()).controlManager.Is_CameraFollow_Allowed = false;
    EXPECT_FALSE(cam->CheckForAccess());
    pc->AllowInput(false);  // keep the runner from asking for the follow again
    const Vec3 at = rig();
    h.run(0.5);
    EXPECT_GT(runner().z - at.z, cam->UsedOffset.z + 2.0f) << "the runner went on";
    EXPECT_NEAR(rig().z, at.z, 1e-4f);
}

TEST_F(Camera, FollowingAFlyingCharacterEasesInOverASecond) {
    eng::Object& flyer = h.engine().createObject("Flyer");
    flyer.transform().setPosition(Vec3(0, 2, 40));
    const Vec3 offset(0, 4, -8);
    // The second, identical call is deliberate: requests are not merged, and each adds its own
    // entry to updateFunctions.
    cam->FocusOnFlyingCharacter(&flyer.transform(), offset);
    cam->FocusOnFlyingCharacter(&flyer.transform(), offset);
    EXPECT_EQ(cam->updateFunctions.size(), 2u) << "called twice, followed twice";
    h.frame();
    const Vec3 target = flyer.transform().position() + offset;
    EXPECT_GT(glm::length(rig() - target), 1.0f) << "eases in";
    h.run(1.1);
    EXPECT_NEAR(glm::length(rig() - target), 0.0f, 1e-3f);
    // Once the easing second is over the rig no longer lags: a jump of the target to z 60 is
    // matched within a single frame.
    flyer.transform().setPosition(Vec3(0, 5, 60));
    h.frame();
    EXPECT_NEAR(glm::length(rig() - (Vec3(0, 5, 60) + offset)), 0.0f, 1e-3f);
    EXPECT_NEAR(cam->transform().eulerAngles().x, 20.0f, 0.01f);
}

TEST_F(Camera, ATransitionMovesTheVirtualCameraAndThenCallsBack) {
    eng::Object& pose = h.engine().createObject("Pose");
    pose.transform().setPosition(Vec3(3, 4, 20));
    pose.transform().setEulerAngles(Vec3(15, -30, 0));
    int called = 0;
    cam->CameraTransition(&pose.transform(), [&] { ++called; });
    EXPECT_FALSE(chonk::GameRun::of(h.engine()).controlManager.Is_CameraFollow_Allowed);
    h.run(0.5);
    EXPECT_EQ(called, 0);
    // Together with the 0.5 s before, this makes 1.05 s, just past the one-second move, so the
    // callback must have run exactly once.
    h.run(0.55);
    EXPECT_EQ(called, 1);
    const eng::Transform& vc = cam->VirtualCam->transform();
    EXPECT_NEAR(glm::length(vc.position() - Vec3(3, 4, 20)), 0.0f, 1e-3f);
    EXPECT_LT(eng::quatAngle(vc.rotation(), pose.transform().rotation()), 0.05f);
    // The count staying at 1 also shows that the first transition's callback is not kept and run
    // again by a later one.
    cam->CameraTransition(&pose.transform());  // no callback: completes silently
    h.run(1.1);
    EXPECT_EQ(called, 1);
}

TEST_F(Camera, TheFinaleMoveGoesToPoseZeroThenToPoseOneAtTwentyPerSecond) {
    auto* level = h.find<chonk::GameManager>()->Levels_Manager->CurrentLevel.get();
    ASSERT_NE(level, nullptr);
    ASSERT_GE(level->CameraPositions.size(), 2u);
    const Vec3 p0 = level->CameraPositions[0]->position();
    const Vec3 p1 = level->CameraPositions[1]->position();
    cam->FinishJumpTransition();
    EXPECT_FALSE(chonk::GameRun::of(h.engine()).controlManager.Is_CameraFollow_Allowed);
    h.run(0.75);  // the move ends on its last frame; the next one starts a frame later
    EXPECT_NEAR(glm::length(rig() - p0), 0.0f, 0.15f);
    EXPECT_LT(eng::quatAngle(cam->transform().rotation(), level->CameraPositions[0]->rotation()),
              0.05f);
    // The second move has a fixed speed, so its duration depends on the level's poses: 30 units
    // apart would take 1.5 s. The extra 0.05 s lets the last frame land.
    const float seconds = glm::length(p1 - p0) / 20.0f;
    h.run(seconds + 0.05);
    EXPECT_NEAR(glm::length(rig() - p1), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace cameratest
