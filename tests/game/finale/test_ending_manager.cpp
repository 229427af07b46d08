// The indoor face-off in the running game: the prefab placed across level 1's track ahead of
// the runner.
#include "finale_fixture.h"

#include "game/camera/camera_follower.h"
#include "game/finale/ending_manager.h"
#include "game/finale/face_off_outcome.h"
#include "platform/motion/animation.h"
#include "platform/core/data.h"
#include "platform/render/render.h"
#include "platform/render/virtual_camera.h"

#include <algorithm>

namespace finaletest {
namespace {

using chonk::EndingManager;

class FaceOff : public FinaleGame {
  protected:
    FaceOff() : FinaleGame(1) {}

    // The face-off `ahead` units in front of the runner.
    EndingManager& Place(float ahead) {
        std::string err;
        eng::Object* prefab =
            h.engine().get<eng::Assets>().prefab("prefabs/finale/indoor_faceoff", &err);
        EXPECT_NE(prefab, nullptr) << err;
        eng::Object& o = h.engine().instantiate(*prefab, nullptr);
        o.transform().setPosition(Vec3(0, 0, pos().z + ahead));
        return *o.getComponent<EndingManager>();
    }
};

TEST_F(FaceOff, StopsTheRunnerAndGoesIndoorsAfterPointEightFiveSeconds) {
    EndingManager& em = Place(6.0f);
    EXPECT_EQ(em.pc.get(), pc);
    EXPECT_FALSE(em.Indoor->activeSelf());
    EXPECT_TRUE(em.Outdoor->activeSelf());
    pc->SetFat(100);
    h.down(540, 1400);
    ASSERT_TRUE(h.runUntil([&] { return !pc->state().IsInputAllowed_; }, 3.0))
        << "the runner arrives";
    const double t0 = h.time();
    // The runner is frozen: no input, no movement, a kinematic body, the pose held.
    EXPECT_FALSE(pc->state().IsMoveable);
    EXPECT_TRUE(pc->RB_->isKinematic);
    EXPECT_FALSE(pc->Anim_->enabled());
    const float z = pos().z;
    // The face-off is the level's finale.
    EXPECT_EQ(gm().Game_State.get(), GameState::Endgame);
    // The figures are shaped by their own fat and spaced by the runner's, at once, and each
    // reads its fat over its head.
    EXPECT_FLOAT_EQ(em.Player_Mesh->blendShapeWeight(1), 50.0f);
    EXPECT_FLOAT_EQ(em.Enemy_Mesh->blendShapeWeight(1), 30.0f) << "the opponent's fat is 60";
    ASSERT_TRUE(em.Player_FatText && em.Enemy_FatText);
    EXPECT_EQ(em.Player_FatText->text, "FAT 100");
    EXPECT_EQ(em.Enemy_FatText->text, "FAT 60");
    EXPECT_NEAR(em.Player->localPosition().x, -0.76f, 1e-5f);
    EXPECT_NEAR(em.Enemy->localPosition().x, 0.76f, 1e-5f);

    ASSERT_TRUE(h.runUntil([&] { return em.Indoor->activeSelf(); }, 2.0));
    EXPECT_NEAR(h.time() - t0, EndingManager::kIndoorDelay, kFrame + 1e-6);
    EXPECT_FALSE(em.Outdoor->activeSelf());
    const eng::FogSettings& fog = h.engine().get<eng::RenderWorld>().fog();
    EXPECT_EQ(fog.color, em.FogColor);
    EXPECT_FLOAT_EQ(fog.start, em.FogArea.x);
    EXPECT_FLOAT_EQ(fog.end, em.FogArea.y);

    // The virtual camera reaches the face-off pose 1 s after the stop; the runner never moved.
    h.run(1.0 - EndingManager::kIndoorDelay + 2 * kFrame);
    const eng::Transform& cam = gm().Camera_Manager->VirtualCam->transform();
    EXPECT_NEAR(glm::length(cam.position() - em.CamPoint_->position()), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pos().z, z);
    EXPECT_NE(gm().Game_State.get(), GameState::Completed) << "the face-off ends nothing";
}

TEST_F(FaceOff, FiguresSpreadWithFatAndStopAtTheEnds) {
    EndingManager& em = Place(50.0f);
    struct Case {
        int fat;
        float x, shape;
    };
    for (const Case& c : {Case{-20, 0.35f, -10.0f}, Case{0, 0.35f, 0.0f}, Case{100, 0.76f, 50.0f},
                          Case{200, 1.17f, 100.0f}}) {
        pc->SetFat(c.fat);
        em.SetupCharacters();
        EXPECT_NEAR(em.Enemy->localPosition().x, c.x, 1e-5f) << c.fat;
        EXPECT_NEAR(em.Player->localPosition().x, -c.x, 1e-5f) << c.fat;
        EXPECT_FLOAT_EQ(em.Player_Mesh->blendShapeWeight(1), c.shape) << c.fat;
        EXPECT_FLOAT_EQ(em.Enemy_Mesh->blendShapeWeight(1), 30.0f) << "its own fat, 60";
    }
}

TEST_F(FaceOff, OnlyTheRunnerSetsItOff) {
    EndingManager& em = Place(50.0f);
    // A body that is not the runner passes through the trigger.
    eng::Object& ball = h.engine().createObject("Ball");
    ball.transform().setPosition(em.transform().position() + Vec3(0, 1, -1));
    auto& rb = ball.addComponent<eng::Rigidbody>();
    rb.useGravity = false;
    ball.addComponent<eng::SphereCollider>().radius = 0.3f;
    h.frame();
    rb.setVelocity(Vec3(0, 0, 5));
    h.run(1.5);
    EXPECT_TRUE(pc->state().IsInputAllowed_);
    EXPECT_FALSE(pc->RB_->isKinematic);
    EXPECT_FALSE(em.Indoor->activeSelf());
}

// The verdict comes Delay seconds after the stop: fat at or above FatToWin wins the level, a
// thinner runner loses it, outweighed (a reason of its own, not the bout's "Lost"); a level
// that ended before gets no second end.
struct Verdict {
    int fat;
    GameState end;
};
class FaceOffVerdict : public FaceOff, public ::testing::WithParamInterface<Verdict> {};

TEST_P(FaceOffVerdict, ComesAfterItsDelayByTheRunnersFat) {
    const Verdict c = GetParam();
    EndingManager& em = Place(6.0f);
    auto& outcome = *em.object().getComponent<chonk::FaceOffOutcome>();
    ASSERT_EQ(outcome.FatToWin, 60);
    pc->SetFat(c.fat);
    h.down(540, 1400);
    ASSERT_TRUE(h.runUntil([&] { return !pc->state().IsInputAllowed_; }, 3.0));
    const double t0 = h.time();
    ASSERT_TRUE(h.runUntil([&] { return gm().LevelEnded(); }, 5.0));
    EXPECT_NEAR(h.time() - t0, outcome.Delay, 2 * kFrame);
    EXPECT_EQ(gm().Game_State.get(), c.end);
    const auto& lines = h.services().log.lines;
    const bool lost =
        std::find(lines.begin(), lines.end(), "Level Failed Due to Outweighed") != lines.end();
    EXPECT_EQ(lost, c.end == GameState::Failed);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Level Failed Due to Lost"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Fats, FaceOffVerdict,
                         ::testing::Values(Verdict{100, GameState::Completed},
                                           Verdict{60, GameState::Completed},
                                           Verdict{59, GameState::Failed},
                                           Verdict{-20, GameState::Failed}));

TEST_F(FaceOff, AVerdictAfterTheLevelEndedChangesNothing) {
    EndingManager& em = Place(6.0f);
    pc->SetFat(10);
    gm().LevelCompleted();
    em.object().getComponent<chonk::FaceOffOutcome>()->Decide();
    EXPECT_EQ(gm().Game_State.get(), GameState::Completed);
}

}  // namespace
}  // namespace finaletest
