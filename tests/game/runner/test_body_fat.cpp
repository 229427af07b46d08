// Body fat in the real game: eating clamps it to -20..200, picks the running stage, fills the
// fat bar and tweens the body's blend shape; food, gates and wings around it.
#include "runner_fixture.h"

#include "game/track/food.h"
#include "game/track/gates.h"
#include "game/runner/wings.h"
#include "game/ui/ui_manager.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

namespace playertest {
namespace {

using chonk::FoodType;

class BodyFat : public RunnerGame {
  protected:
    float weight(int shape) const { return pc->Body_->blendShapeWeight(shape); }
    // Lists the clips in the order they were traced. A record without a clip gives an empty
    // string, so it still shows up in a comparison.
    std::vector<std::string> soundsPlayed() {
        std::vector<std::string> out;
        for (const auto& r : h.services().trace.ofKind("sound"))
            out.push_back(r.value("clip", std::string()));
        return out;
    }
};

struct ClampCase {
    int fat, power, expected;
};
class FatClamp : public BodyFat, public ::testing::WithParamInterface<ClampCase> {};

// Sets the starting fat directly and lets one bite cross the limit: 190 + 30 would be 220 and
// stops at 200, and -15 - 10 would be -25 and stops at -20.
TEST_P(FatClamp, StaysWithinMinus20To200) {
    pc->SetFat(GetParam().fat);
    pc->FoodCosumed(FoodType::FastFood, GetParam().power);
    EXPECT_EQ(pc->fat().value(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, FatClamp,
                         ::testing::Values(ClampCase{190, 30, 200}, ClampCase{-15, -10, -20},
                                           ClampCase{0, 12, 12}, ClampCase{200, 5, 200},
                                           ClampCase{-20, -1, -20}, ClampCase{40, -50, -10}));

struct StageCase {
    int fat;
    State stage;
    float bonus;
};
class RunningStage : public BodyFat, public ::testing::WithParamInterface<StageCase> {};

// Starts one below the wanted fat and eats a bite of 1, so the stage is picked by eating at
// exactly the threshold value.
TEST_P(RunningStage, FollowsTheFatThresholds) {
    pc->SetFat(GetParam().fat - 1);
    pc->FoodCosumed(FoodType::FastFood, 1);
    EXPECT_EQ(pc->state().CharacterRunningStage, GetParam().stage);
    EXPECT_EQ(pc->state().speedAddition, GetParam().bonus);
    hold(0.2);
    EXPECT_EQ(pc->state().CharacterState, GetParam().stage) << "shown while the finger is down";
    // The stage's bonus is added to a base of 325: 350 when jogging, 375 when fat.
    EXPECT_NEAR(pc->state().tempSpeed, 325.0f + GetParam().bonus, 1e-3f);
}
// The pairs 19 and 20, 50 and 51 pin the limits: jogging covers 20 to 50 with both ends included.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, RunningStage,
    ::testing::Values(StageCase{-20, State::Running, 0}, StageCase{19, State::Running, 0},
                      StageCase{20, State::Jogging, 25}, StageCase{50, State::Jogging, 25},
                      StageCase{51, State::FatRunning, 50}, StageCase{200, State::FatRunning, 50}));

TEST_F(BodyFat, OnAHurdleEatingLeavesTheStageAlone) {
    pc->SetOnHurdle(true);
    pc->SetRunningStage(State::Sneak);
    ASSERT_EQ(pc->state().speedAddition, 0.0f) << "a thin runner's stage has no bonus";
    // Off a hurdle a fat of 80 would mean FatRunning and a bonus of 50; here neither may change.
    pc->FoodCosumed(FoodType::FastFood, 80);
    EXPECT_EQ(pc->fat().value(), 80);
    EXPECT_EQ(pc->state().CharacterRunningStage, State::Sneak);
    EXPECT_EQ(pc->state().speedAddition, 0.0f);
    h.run(0.4);
    // Half of 80 for the body, while the bar below shows 80 / 200 = 0.4.
    EXPECT_NEAR(weight(pc->bodyPart()), 40.0f, 1e-3f) << "the body still shows it";
    EXPECT_NEAR(h.find<chonk::UIManager>()->FatFillBar_->fillAmount(), 0.4f, 1e-3f);
}

// The weight moves in two steps. It first climbs for 0.15 s to the target times the curve's value,
// then settles on the target itself by 0.3 s.
TEST_F(BodyFat, GrowingOvershootsThroughTheCurveAndSettlesInPointThreeSeconds) {
    ASSERT_EQ(pc->CurrentType, chonk::PlayerType::Chest);
    pc->SetFat(40);
    const float target = 50.0f;  // fat 100 x 0.5
    // The curve is read at the target as a fraction of 100, here 0.5. The check that follows makes
    // sure it exceeds 1, or there would be no overshoot to measure.
    const float a = pc->SizeBehaviour_.evaluate(target / 100.0f);
    ASSERT_GT(a, 1.0f) << "the designer's curve overshoots";
    pc->FoodCosumed(FoodType::FastFood, 60);
    EXPECT_EQ(pc->bodyPart(), 2) << "the chest grows on a Chest runner";
    float peak = 0;
    const double start = h.time();
    // The margin ends the loop at 0.15 s instead of running one more frame into the second step.
    while (h.time() - start < 0.15 - 1e-6) {
        h.frame();
        peak = std::max(peak, weight(2));
    }
    EXPECT_NEAR(peak, target * a, 0.5f) << "first step: up to target x curve";
    // Together with the loop this makes 0.32 s, just past the end of the settling step.
    h.run(0.17);
    EXPECT_NEAR(weight(2), target, 1e-3f) << "then settled on fat x 0.5";
    EXPECT_EQ(weight(0), 0.0f);
}

TEST_F(BodyFat, SlimmingFallsInAQuarterSecondWithoutOvershoot) {
    pc->SetFat(100);
    // Brings the body to the new fat without a meal, so that the slimming starts from a settled
    // weight of 50.
    pc->UpdateBodyFat();
    h.run(0.4);
    ASSERT_NEAR(weight(2), 50.0f, 1e-3f);
    pc->FoodCosumed(FoodType::Vegetable, -60);
    float lowest = 100;
    const double start = h.time();
    while (h.time() - start < 0.25 + 1e-6) {
        h.frame();
        // Tracked in each frame, because a dip below the target of 20 (fat 40 x 0.5) would be gone
        // again by the end.
        lowest = std::min(lowest, weight(2));
    }
    EXPECT_NEAR(weight(2), 20.0f, 1e-3f);
    EXPECT_GE(lowest, 20.0f - 1e-3f);
}

TEST_F(BodyFat, NegativeFatGivesANegativeWeight) {
    pc->FoodCosumed(FoodType::Vegetable, -20);
    h.run(0.3);
    EXPECT_NEAR(weight(2), -10.0f, 1e-3f);
    // The bar stops at empty, although the body's weight does go below zero.
    EXPECT_EQ(h.find<chonk::UIManager>()->FatFillBar_->fillAmount(), 0.0f);
}

TEST_F(BodyFat, ABumRunnerGrowsItsBottom) {
    // Set before the meal so that the bite acts on shape 1; a fat of 40 then gives a weight of 20.
    pc->CurrentType = chonk::PlayerType::Bum;
    pc->FoodCosumed(FoodType::FastFood, 40);
    h.run(0.4);
    EXPECT_EQ(pc->bodyPart(), 1);
    EXPECT_NEAR(weight(1), 20.0f, 1e-3f);
}

TEST_F(BodyFat, TheSoundFollowsTheFoodTypeNotThePower) {
    // Drops the sounds and vibrations recorded so far, as the checks below compare the complete
    // lists.
    h.services().trace.clear();
    pc->FoodCosumed(FoodType::Vegetable, 10);
    pc->FoodCosumed(FoodType::FastFood, -5);
    h.frame();
    EXPECT_EQ(pc->fat().value(), 5) << "a vegetable with positive power fattens";
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"BadItem", "GoodItem"}));
    EXPECT_EQ(h.services().trace.ofKind("vibration").size(), 2u) << "10 ms per bite";
}

TEST_F(BodyFat, TheFatBarFillsToFatOver200) {
    pc->FoodCosumed(FoodType::FastFood, 100);
    h.run(0.3);
    auto* ui = h.find<chonk::UIManager>();
    EXPECT_NEAR(ui->FatFillBar_->fillAmount(), 0.5f, 1e-3f);
}

// ---- food on the track ----

TEST_F(BodyFat, HoldingDownTheMiddleOfLevelOneEatsAGoodAmount) {
    hold(0.1);
    auto* gm = h.find<chonk::GameManager>();
    // The finger stays down and no steering is given, so the fat comes only from what lies on the
    // middle line.
    ASSERT_TRUE(h.runUntil([&] { return gm->Game_State == chonk::GameState::Endgame; }, 30.0))
        << "reached the finish";
    EXPECT_GE(pc->fat().value(), 80) << "the middle line feeds the runner";
    EXPECT_EQ(pc->state().CharacterRunningStage, State::FatRunning);
}

TEST_F(BodyFat, AnEatenItemLeavesOnlyItsShortEffect) {
    chonk::FoodManager* food = h.find<chonk::FoodManager>();
    ASSERT_NE(food, nullptr);
    food->Power = 7;
    food->Type = FoodType::Vegetable;
    const Vec3 at = food->transform().position();
    // This reference turns empty once the object is destroyed, which a plain pointer could not
    // show. The food pointer must not be used after that.
    eng::Ref<eng::Object> item(&food->object());
    auto effects = [&] {
        int n = 0;
        for (eng::Object* o : h.engine().liveObjects())
            if (o && o->name().rfind("EatFx", 0) == 0) ++n;
        return n;
    };
    // Placed just short of the item on the same x, so contact comes almost at once and no other
    // food should alter the fat of 7.
    pc->transform().setPosition(Vec3(at.x, 0.05f, at.z - 0.2f));
    ASSERT_TRUE(h.runUntil([&] { return !item; }, 0.5)) << "eaten on contact";
    EXPECT_EQ(pc->fat().value(), 7);
    EXPECT_EQ(effects(), 1) << "its effect plays";
    h.run(0.55);
    EXPECT_EQ(effects(), 0) << "for 0.5 s";
}

TEST_F(BodyFat, FoodHoversForeverUntilEaten) {
    chonk::FoodManager* food = h.find<chonk::FoodManager>();
    ASSERT_NE(food, nullptr);
    eng::Transform& item = *food->Item;
    const float rest = 0.8f;  // the model's place in the food prefabs
    // Start values beyond the expected range, so the first frame replaces them.
    float low = 10, high = -10, biggest = 0;
    float yaw = item.localEulerAngles().y;
    bool turned = false;
    // 480 frames, which is 8 s at 60 Hz, or 4 s for each trip up and back down.
    for (int i = 0; i < 2 * 4 * 60; ++i) {  // two full bobs
        h.frame();
        low = std::min(low, item.localPosition().y);
        high = std::max(high, item.localPosition().y);
        biggest = std::max(biggest, item.localScale().x);
        // deltaAngle takes the shorter way round, so passing from 359 to 1 degree counts as 2 and
        // not as 358. One frame with a turn of more than half a degree is enough.
        turned |= std::abs(eng::deltaAngle(yaw, item.localEulerAngles().y)) > 0.5f;
        yaw = item.localEulerAngles().y;
    }
    EXPECT_NEAR(high, rest + 0.5f, 0.01f) << "bobs half a unit up";
    EXPECT_NEAR(low, rest, 0.01f) << "and back down: a yoyo";
    EXPECT_NEAR(biggest, 1.1f, 0.01f) << "pulses by a tenth";
    EXPECT_TRUE(turned) << "spins";
}

// ---- gates ----

TEST_F(BodyFat, AGatePairSinksAfterTheRunnerPassesAndTrimsItsPanes) {
    chonk::GatesManager* gate = h.find<chonk::GatesManager>();
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(gate->GreenGlass_ && gate->RedGlass_);
    EXPECT_EQ(gate->GreenGlass_->sharedMaterials().size(), 2u);
    gate->RedGlass_->object().setActive(false);
    eng::Object* red = &gate->RedGlass_->object();
    // Removed at once and before the runner arrives, so the gate has to do its passing work with
    // only the green pane left.
    h.engine().destroyImmediate(*red);  // a gate whose red pane is absent
    const Vec3 at = gate->transform().position();
    pc->transform().setPosition(Vec3(-1.5f, 0.05f, at.z - 2.0f));
    hold(0.1);
    ASSERT_TRUE(h.runUntil([&] { return pos().z > at.z + 1.0f; }, 2.0));
    h.run(0.1);
    EXPECT_EQ(gate->GreenGlass_->sharedMaterials().size(), 1u) << "only its first material";
    EXPECT_LT(gate->transform().position().y, 0.0f) << "sinking";
    // Held as a reference so that the checks below can tell a hidden gate from a destroyed one; it
    // must still exist.
    eng::Ref<eng::Object> gateObject(&gate->object());
    h.run(1.0);
    ASSERT_TRUE(gateObject);
    EXPECT_FALSE(gateObject->activeSelf()) << "hidden once sunk";
    EXPECT_NEAR(gateObject->transform().position().y, -15.0f, 1e-3f);
}

// ---- wings ----

TEST_F(BodyFat, WingsSpreadAndMoveBackWithFat) {
    ASSERT_TRUE(pc->Wings_);
    pc->Wings_->setActive(true);
    auto* wings = pc->Wings_->getComponent<chonk::WingsManager>();
    ASSERT_NE(wings, nullptr);
    // Each pair is a fat and the expected share of the full offset, fat / 200 and no less than 0.
    // For 100 the share is 0.5, so the wings sit at z -0.0925 and the left wing at x -0.0725; -10
    // leaves them at rest.
    const std::pair<int, float> cases[] = {{100, 0.5f}, {-10, 0.0f}, {200, 1.0f}};
    for (auto [fat, t] : cases) {
        pc->SetFat(fat);
        // A single frame has to bring the wings to their exact place, so they follow the fat
        // directly and do not ease towards it.
        h.frame();
        EXPECT_NEAR(wings->transform().localPosition().z, -0.185f * t, 1e-5f) << fat;
        EXPECT_NEAR(wings->LeftWing_->localPosition().x, -0.145f * t, 1e-5f) << fat;
        EXPECT_NEAR(wings->RightWing_->localPosition().x, 0.145f * t, 1e-5f) << fat;
    }
}

}  // namespace
}  // namespace playertest
