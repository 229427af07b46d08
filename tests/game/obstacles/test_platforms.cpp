// Raised platforms on a small real track: the rewarded bonus jump from a fan up to height 90
// (control back 3.5 s after the reward, whatever the fan's height), a declined or unavailable
// advert that changes nothing, and the glide down from a drop that steers inside the corridor.
#include "walls_glass_scene.h"

#include "game/game_run.h"
#include "game/obstacles/platforms.h"
#include "game/obstacles/trampolines.h"

#include <cmath>

namespace obstacletest {
namespace {

using chonk::DropdownManager;
using chonk::SpringJump;

constexpr double kTick = 1.0 / 60.0;

class Platforms : public TrackScene {
  protected:
    // Frames as the game runs them: adverts advance (and grant their rewards) after each one.
    void afterFrame() override { services.ads.update(kFrame); }

    ~Platforms() override {
        chonk::GameRun::of(engine).touchField.TouchDist = eng::Vec2(0, 0);
        chonk::GameRun::of(engine).touchField.ScreenPixels = eng::Vec2(0, 0);
    }

    // A fan at `pos` (its trigger reaches down to the runner on the floor) with its icon.
    SpringJump& fan(Vec3 pos) {
        eng::Object& o = box("Fan", pos, Vec3(1.6f, 1.6f + pos.y, 1), true);
        o.setTag("Fan");
        o.getComponent<eng::BoxCollider>()->center = Vec3(0, 0.8f - pos.y / 2, 0);
        eng::Object& icon = engine.createObject("AdIcon", &o.transform());
        auto& spring = o.addComponent<SpringJump>();
        spring.AdIcon = &icon;
        return spring;
    }
    // A deck with its top at y from z0 to z1.
    void deck(float y, float z0, float z1) {
        box("Deck", Vec3(0, y - 0.5f, (z0 + z1) / 2), Vec3(6, 1, z1 - z0), false);
    }
    // A drop across the deck at (y, z) gliding down to `landing`.
    DropdownManager& drop(float y, float z, Vec3 landing) {
        eng::Object& o = box("Drop", Vec3(0, y, z), Vec3(6.4f, 3, 0.5f), true);
        o.getComponent<eng::BoxCollider>()->center = Vec3(0, 1.5f, 0);
        eng::Object& lp = engine.createObject("LandingPoint");
        lp.transform().setPosition(landing);
        auto& d = o.addComponent<DropdownManager>();
        d.LandingPoint = &lp.transform();
        return d;
    }
    eng::Object& wings() {
        eng::Object& w = engine.createObject("Wings", &player->transform());
        w.setActive(false);
        player->Wings_ = &w;
        return w;
    }
    // A steady drag of `pixels` per physics step to the right (negative: left).
    void drag(float pixels) {
        chonk::GameRun::of(engine).touchField.ScreenPixels = eng::Vec2(1080, 1920);
        chonk::GameRun::of(engine).touchField.TouchDist = eng::Vec2(pixels, 0);
    }
    double runUntilInputLost() {
        EXPECT_TRUE(runUntil([&] { return !player->state().IsInputAllowed_; }, 4));
        return now();
    }
};

// ---- the bonus jump
// ------------------------------------------------------------------------------

class BonusJump : public Platforms, public ::testing::WithParamInterface<float> {};

TEST_P(BonusJump, EndsAtHeightNinetyWithControlBackAfterThreeAndAHalfSeconds) {
    const float fanY = GetParam();
    services.store.setInt("VisibleCoreLevelNo", 8);
    floor(-10, 30);
    deck(90, 16, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 0, 0), 20);
    SpringJump& spring = fan(Vec3(1, fanY, 10));
    go();
    const double t0 = runUntilInputLost();
    const float callZ = pc.transform().position().z;
    EXPECT_EQ(gameDataEvents({"Level_8", "Bonus_Jump"}), 1);
    EXPECT_FALSE(spring.object().getComponent<eng::BoxCollider>()->enabled()) << "taken once";
    EXPECT_FALSE(spring.AdIcon->activeSelf());
    EXPECT_FALSE(pc.state().IsMoveable);
    EXPECT_EQ(pc.state().CharacterState, State::TrampolineJump);
    eng::Object* target = engine.find("BonusJumpTarget");
    ASSERT_NE(target, nullptr);
    EXPECT_FLOAT_EQ(target->transform().position().y, fanY - 2.25f);

    // The hop onto the fan: at its end the runner is over the fan.
    run(1.0 - kTick / 2);
    EXPECT_NEAR(pc.transform().position().x, 1.0f, 0.02f);
    EXPECT_NEAR(pc.transform().position().z, 10.0f, 0.1f);
    // Blown up: at the top after 3 s, the body following the transform.
    run(2.0);
    EXPECT_NEAR(pc.transform().position().y, 95.0f, 0.01f);
    EXPECT_TRUE(pc.RB_->isKinematic);
    EXPECT_FALSE(pc.state().IsInputAllowed_);

    ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 1));
    EXPECT_NEAR(now() - t0, 3.5, kTick + 1e-6);
    EXPECT_GE(now() - t0, 3.5 - 1e-6);
    EXPECT_NEAR(pc.transform().position().y, 90.0f, 1e-3f) << "whatever the fan's height";
    EXPECT_NEAR(pc.transform().position().z, callZ + 9, 1e-3f);
    EXPECT_TRUE(pc.state().IsMoveable);
    EXPECT_FALSE(pc.RB_->isKinematic);
    EXPECT_TRUE(pc.state().IsCharacterOnHurdle) << "the next obstacle clears it";

    // The run goes on along the deck.
    run(1);
    EXPECT_NEAR(pc.transform().position().y, 90.0f, 0.05f);
    EXPECT_GT(pc.transform().position().z, callZ + 14);
    EXPECT_EQ(gameDataEvents({"Level_8", "Bonus_Jump"}), 1);
}

INSTANTIATE_TEST_SUITE_P(FanHeights, BonusJump, ::testing::Values(0.0f, 3.0f));

class DeclinedBonus : public Platforms, public ::testing::WithParamInterface<eng::AdsMode> {};

TEST_P(DeclinedBonus, LeavesTheRunnerRunningPastTheFan) {
    services.ads.setMode(GetParam());
    floor(-10, 40);
    chonk::PlayerController& pc = runner(Vec3(1, 0, 0), 20);
    SpringJump& spring = fan(Vec3(1, 0, 10));
    go();
    // Before, at and past the fan the runner runs on with its input, straight at one speed.
    std::vector<float> zs;
    for (int i = 0; i < 5; ++i) {
        run(0.5);
        zs.push_back(pc.transform().position().z);
        EXPECT_TRUE(pc.state().IsMoveable);
        EXPECT_TRUE(pc.state().IsInputAllowed_);
        EXPECT_FALSE(pc.state().IsCharacterOnHurdle);
        EXPECT_NEAR(pc.transform().position().y, 0.0f, 0.02f);
        EXPECT_NEAR(pc.transform().position().x, 1.0f, 1e-4f);
    }
    ASSERT_GT(zs.back(), 12) << "the runner went through the fan";
    for (size_t i = 2; i < zs.size(); ++i)
        EXPECT_NEAR(zs[i] - zs[i - 1], zs[1] - zs[0], 0.05f) << "the speed is unchanged";
    const auto& calls = services.ads.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().placement, "Bonus_Platform");
    EXPECT_EQ(calls.back().result,
              GetParam() == eng::AdsMode::Decline ? "declined" : "unavailable");
    EXPECT_TRUE(spring.object().getComponent<eng::BoxCollider>()->enabled());
    EXPECT_TRUE(spring.AdIcon->activeSelf()) << "the bonus is still on offer";
    EXPECT_EQ(gameDataEvents({"Level_1", "Bonus_Jump"}), 0);
    EXPECT_EQ(engine.find("BonusJumpTarget"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(NoReward, DeclinedBonus,
                         ::testing::Values(eng::AdsMode::Decline, eng::AdsMode::None));

// ---- the glide down
// ------------------------------------------------------------------------------

TEST_F(Platforms, GlideSteersInsideTheCorridorAndLandsAfterTwoSeconds) {
    deck(90, -5, 20);
    floor(20, 60);
    chonk::PlayerController& pc = runner(Vec3(0, 90, 10), 10);
    eng::Object& w = wings();
    drop(90, 15, Vec3(0, 0, 30));
    go();
    const double t0 = runUntilInputLost();
    EXPECT_EQ(pc.state().CharacterState, State::Flying);
    EXPECT_TRUE(pc.state().IsMoveable) << "steering goes on";
    EXPECT_TRUE(pc.state().IsCharacterOnHurdle);
    EXPECT_TRUE(w.activeSelf());

    // A hard steady drag to the right all the way down.
    drag(60);
    float lastY = pc.transform().position().y;
    float maxX = pc.transform().position().x;
    bool spread = false;
    while (!pc.state().IsInputAllowed_ && now() - t0 < 2.5) {
        frame();
        const Vec3 p = pc.transform().position();
        EXPECT_LE(p.x, pc.state().RampRightLimit_ + 1e-4f) << "at " << now() - t0;
        EXPECT_LE(p.y, lastY + 1e-4f) << "only down";
        lastY = p.y;
        maxX = std::max(maxX, p.x);
        if (!spread && now() - t0 > 0.5 + kTick * 1.5) {
            spread = true;  // the wings have opened in 0.5 s
            const Vec3 s = w.transform().localScale();
            EXPECT_FLOAT_EQ(s.x, 1.0f);
            EXPECT_FLOAT_EQ(s.y, 0.5f);
            EXPECT_FLOAT_EQ(s.z, 0.5f);
        }
    }
    EXPECT_NEAR(now() - t0, 2.0, kTick + 1e-6) << "lands after 2 s";
    EXPECT_FLOAT_EQ(maxX, pc.state().RampRightLimit_) << "the drag reached the corridor's edge";
    const Vec3 p = pc.transform().position();
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 30.0f, 1e-3f);
    EXPECT_TRUE(pc.state().IsMoveable);
    EXPECT_FALSE(pc.state().IsCharacterOnHurdle);
    EXPECT_EQ(pc.RB_->constraints, eng::RigidbodyConstraints::FreezeRotation);

    // The wings fold away over the next 0.5 s.
    drag(0);
    run(0.45);
    EXPECT_TRUE(w.activeSelf());
    EXPECT_LT(w.transform().localScale().x, 0.6f);
    run(0.1);
    EXPECT_FALSE(w.activeSelf());
    // Running on: the next pickup changes the running stage again.
    pc.FoodCosumed(chonk::FoodType::FastFood, 50);
    EXPECT_EQ(pc.state().CharacterRunningStage, State::FatRunning);
    EXPECT_GT(pc.transform().position().z, 32);
}

TEST_F(Platforms, GlideWithoutDragKeepsItsLane) {
    deck(90, -5, 20);
    box("LowFloor", Vec3(0, -4.5f, 40), Vec3(8, 1, 40), false);
    chonk::PlayerController& pc = runner(Vec3(-1.2f, 90, 10), 10);
    wings();
    drop(90, 15, Vec3(2, -4, 28));  // the landing point's X does not matter
    go();
    runUntilInputLost();
    ASSERT_TRUE(runUntil([&] { return pc.state().IsInputAllowed_; }, 3));
    EXPECT_NEAR(pc.transform().position().x, -1.2f, 1e-4f);
    EXPECT_NEAR(pc.transform().position().y, -4.0f, 1e-3f);
    EXPECT_NEAR(pc.transform().position().z, 28.0f, 1e-3f);
}

}  // namespace
}  // namespace obstacletest
