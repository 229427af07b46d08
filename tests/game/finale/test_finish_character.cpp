// The launched character on the game clock: the flight of the worked values, the ragdoll
// taking over at 90 % of it, the bounce, and the level completed 2 s after the flight.
#include "game/game_run.h"
#include "finale_fixture.h"

#include "platform/motion/animation.h"

#include <algorithm>
#include <cmath>

namespace finaletest {
namespace {

// Tests the launch on three levels: the numbers PlanFlight returns, the same numbers seen in the
// running game, and the hand-over from animated model to ragdoll. One table feeds both the plan
// test and the flight test, so a changed formula shows up in both. The game tests set the runner's
// fat before calling LaunchCharacter, then step frames and watch positions, flags and the recorded
// vibrations. Events are seen only between frames, hence a time tolerance of one frame plus
// rounding.
constexpr double kTol = kFrame + 1e-6;

// Times are seconds from launch, lengths are units. The row for fat 100 goes: distance 100,
// duration 100 / 65 = 1.538, rise a tenth of the distance, ragdoll at 0.9 x 1.538 = 1.385,
// completion at 1.538 + 2 = 3.538, bounce 10 units in 10 / 13 = 0.769 s.
struct Worked {
    int fat;
    float distance, duration, rise, ragdollAt, completedAt, bounce, bounceTime;
};
// The table of worked values (T and the heights follow from the formulas).
const Worked kWorked[] = {
    {0, 30, 1, 3, 0.9f, 3, 0, 0},
    {50, 50, 1, 5, 0.9f, 3, 5, 0.385f},
    {100, 100, 1.538f, 10, 1.385f, 3.538f, 10, 0.769f},
    {200, 200, 3.077f, 20, 2.769f, 5.077f, 20, 1.538f},
};

TEST(FlightPlan, FollowsTheWorkedValues) {
    for (const Worked& w : kWorked) {
        SCOPED_TRACE(w.fat);
        const chonk::FlightPlan p = chonk::PlanFlight(w.fat);
        EXPECT_FLOAT_EQ(p.distance, w.distance);
        EXPECT_NEAR(p.duration, w.duration, 1e-3);
        EXPECT_FLOAT_EQ(p.rise, w.rise);
        EXPECT_NEAR(p.ragdollAt, w.ragdollAt, 1e-3);
        EXPECT_NEAR(p.completedAt, w.completedAt, 1e-3);
        EXPECT_FLOAT_EQ(p.bounceDistance, w.bounce);
        EXPECT_NEAR(p.bounceDuration, w.bounceTime, 1e-3);
    }
    // Up to 65 the flight takes its minimum second; below 30 it still flies 30 units.
    EXPECT_FLOAT_EQ(chonk::PlanFlight(65).duration, 1.0f);
    // 66 / 65 is about 1.015 s, just past the one-second minimum.
    EXPECT_GT(chonk::PlanFlight(66).duration, 1.0f);
    EXPECT_FLOAT_EQ(chonk::PlanFlight(-20).distance, 30.0f);
    // A negative fat does not hop backwards.
    EXPECT_FLOAT_EQ(chonk::PlanFlight(-20).bounceDistance, 0.0f);
    EXPECT_FLOAT_EQ(chonk::PlanFlight(-20).bounceDuration, 0.0f);
}

// Launches the level's character straight away with the runner at `fat`, and watches it.
class Flight : public FinaleGame, public ::testing::WithParamInterface<Worked> {
  protected:
    Flight() : FinaleGame(1) {}
};

TEST_P(Flight, FliesTheWorkedDistanceTurnsRagdollAtNinetyPercentAndCompletesTwoSecondsLater) {
    const Worked w = GetParam();
    h.down(540, 1400);
    h.run(0.1);
    h.up();
    // Set after the short run, so that nothing met on the way can change the fat the launch is
    // measured with.
    pc->SetFat(w.fat);
    eng::Transform& t = fc->transform();
    const Vec3 start = t.position();
    level->LaunchCharacter();
    const double t0 = h.time();
    float peak = start.y;
    double ragdollAt = -1, flightEnd = -1, completedAt = -1;
    float zAtFlightEnd = 0;
    std::vector<double> bounces;
    // The extra half second lets completion be seen a frame late, and the bounce is over well
    // before: at fat 200 it ends at 3.077 + 1.538 = 4.615 s, while the loop runs to 5.577 s.
    while (h.time() - t0 < w.completedAt + 0.5) {
        h.frame();
        peak = std::max(peak, t.position().y);
        if (ragdollAt < 0 && fc->isRagdollEnabled) ragdollAt = h.time() - t0;
        // The end of the flight has no flag to watch, so the vibration that opens the bounce marks
        // it. Other vibrations are told apart by their length.
        if (flightEnd < 0 && !h.services().trace.ofKind("vibration").empty()) {
            for (auto& r : h.services().trace.ofKind("vibration"))
                if (r["ms"] == FinishCharacter::kBounceVibrationMs) {
                    flightEnd = r["t"].get<double>() - t0;
                    // Has to be read in the frame of the vibration: the bounce covers about 13
                    // units a second, so a single frame later z would be off by some 0.2, far over
                    // the tolerance of 0.01.
                    zAtFlightEnd = t.position().z;
                }
        }
        if (completedAt < 0 && gm().Game_State == GameState::Completed) completedAt = h.time() - t0;
    }
    EXPECT_NEAR(flightEnd, w.duration, kTol);
    EXPECT_NEAR(zAtFlightEnd - start.z, w.distance, 1e-2);
    // The height is sampled once a frame and can miss the very top, so the allowance grows with
    // the rise: 0.42 for a rise of 20.
    EXPECT_NEAR(peak - start.y, w.rise, 0.02f * w.rise + 0.02f);
    EXPECT_NEAR(ragdollAt, w.ragdollAt, kTol);
    EXPECT_NEAR(completedAt, w.completedAt, kTol);
    // The bounce has ended by now: it carried the character its distance further, and the
    // height is back where it started.
    EXPECT_NEAR(t.position().z - zAtFlightEnd, w.bounce, 1e-2);
    EXPECT_NEAR(t.position().y, start.y, 1e-3);
    EXPECT_EQ(pc->fat().value() * 5, chonk::GameRun::of(h.engine()).cashManager.CoinsCollected)
        << "LevelCompleted pays fat x 5";
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, Flight, ::testing::ValuesIn(kWorked),
                         [](const ::testing::TestParamInfo<Worked>& i) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so a row with negative fat or a repeated fat would need
                             // another naming.
                             return "Fat" + std::to_string(i.param.fat);
                         });

class Ragdoll : public FinaleGame {
  protected:
    Ragdoll() : FinaleGame(1) {}
    // The ragdoll's nodes that carry a body.
    std::vector<size_t> BodyNodes() {
        std::vector<size_t> out;
        for (size_t k = 0; k < fc->RagdollRig.size(); ++k)
            if (fc->RagdollRig[k]->object().getComponent<eng::Rigidbody>()) out.push_back(k);
        return out;
    }
};

TEST_F(Ragdoll, StoredRigsListBothTreesNodeForNode) {
    // Copies are needed because GetRagdollOfCharacter fills the two lists afresh; the stored ones
    // are then compared with the rebuilt ones.
    std::vector<eng::Ref<eng::Transform>> character = fc->CharacterRig, ragdoll = fc->RagdollRig;
    ASSERT_GE(ragdoll.size(), character.size());
    fc->GetRagdollOfCharacter();
    ASSERT_EQ(fc->CharacterRig.size(), character.size());
    ASSERT_EQ(fc->RagdollRig.size(), ragdoll.size());
    for (size_t k = 0; k < character.size(); ++k) {
        EXPECT_EQ(fc->CharacterRig[k].get(), character[k].get()) << k;
        EXPECT_EQ(fc->RagdollRig[k].get(), ragdoll[k].get()) << k;
        // The two roots are exempt from the name check; below them equal names show that both
        // trees are listed in the same order.
        if (k > 0) {
            EXPECT_EQ(character[k]->object().name(), ragdoll[k]->object().name()) << k;
        }
    }
    EXPECT_GE(BodyNodes().size(), 6u) << "a ragdoll of several joined bodies";
}

TEST_F(Ragdoll, AnimatedUntilItTakesOverFromTheModelsPoseWithAForwardPush) {
    EXPECT_FALSE(fc->isRagdollEnabled);
    EXPECT_TRUE(fc->Character->activeSelf());
    EXPECT_FALSE(fc->Ragdoll->activeSelf());
    EXPECT_FALSE(fc->MainCol->isTrigger);
    EXPECT_TRUE(fc->MainRB->isKinematic);

    pc->SetFat(100);
    level->LaunchCharacter();
    h.frame();
    EXPECT_EQ(fc->Anim->currentStateName(), "FreeFall");
    // At fat 100 the takeover is due at 1.385 s, inside the 2 s limit.
    ASSERT_TRUE(h.runUntil([&] { return fc->isRagdollEnabled; }, 2.0));
    // Same frame as the takeover: no physics step has moved the ragdoll yet.
    EXPECT_FALSE(fc->Anim->enabled());
    EXPECT_TRUE(fc->MainCol->isTrigger);
    EXPECT_FALSE(fc->Character->activeSelf());
    EXPECT_TRUE(fc->Ragdoll->activeSelf());
    for (size_t k : BodyNodes()) {
        const Vec3 a = fc->CharacterRig[k]->position(), b = fc->RagdollRig[k]->position();
        EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-4f) << fc->RagdollRig[k]->object().name();
    }
    eng::Rigidbody& main = *fc->RagdollMainRB;
    EXPECT_FALSE(main.isKinematic);
    EXPECT_NEAR(main.velocity().z, FinishCharacter::kRagdollPush, 1e-4f);
    // A falling speed of zero shows that the push is purely forward and gravity has not acted yet.
    EXPECT_NEAR(main.velocity().y, 0.0f, 1e-4f);
}

TEST_F(Ragdoll, HoldsTogetherAndComesToRestOnTheRunway) {
    pc->SetFat(120);
    level->LaunchCharacter();
    ASSERT_TRUE(h.runUntil([&] { return fc->isRagdollEnabled; }, 3.0));
    h.run(4.0);
    const Vec3 body = fc->RagdollMainRB->position();
    EXPECT_GT(body.y, 0.0f) << "on the runway, not through it";
    EXPECT_LT(body.y, 1.0f) << "lying down";
    EXPECT_NEAR(body.z, fc->transform().position().z, 6.0f) << "where the flight ended";
    EXPECT_LT(glm::length(fc->RagdollMainRB->velocity()), 0.5f) << "at rest";
    const auto joints = fc->Ragdoll->getComponentsInChildren<eng::CharacterJoint>();
    // Bodies joined in a tree need one joint fewer than there are bodies.
    EXPECT_EQ(joints.size(), BodyNodes().size() - 1) << "every body but the main one is joined";
    for (const eng::CharacterJoint* j : joints) {
        EXPECT_TRUE(j->isConnected()) << j->object().name();
        const eng::Rigidbody* a = j->object().getComponent<eng::Rigidbody>();
        const eng::Rigidbody* b = j->connectedBody.get();
        // Anchors are local to their bodies, so each is rotated and shifted into world space. In
        // an unstretched joint both points coincide, and their distance is how far the joint has
        // come apart.
        const Vec3 pa = a->position() + a->rotation() * j->anchor;
        const Vec3 pb = b->position() + b->rotation() * j->connectedAnchor;
        EXPECT_LT(glm::length(pa - pb), 0.1f) << j->object().name();  // thinner than a limb
    }
}

TEST_F(Ragdoll, FreezesWhereItLiesWhenTheRewardPanelOpens) {
    pc->SetFat(120);
    level->LaunchCharacter();
    ASSERT_TRUE(h.runUntil([&] { return gm().Game_State == GameState::Completed; }, 10.0));
    const auto bodies = fc->Ragdoll->getComponentsInChildren<eng::Rigidbody>();
    // Without this check an empty list would let both loops below pass with nothing tested.
    ASSERT_FALSE(bodies.empty());
    std::vector<Vec3> at;
    for (const eng::Rigidbody* b : bodies) {
        EXPECT_TRUE(b->isSleeping()) << b->object().name();
        at.push_back(b->transform().position());
    }
    h.run(3.0);
    for (size_t k = 0; k < bodies.size(); ++k) {
        EXPECT_TRUE(bodies[k]->isSleeping()) << bodies[k]->object().name();
        // Exact equality is intended: a sleeping body is not moved by the physics step, so even a
        // tiny drift means it woke.
        EXPECT_EQ(bodies[k]->transform().position(), at[k]) << bodies[k]->object().name();
    }
}

TEST_F(Ragdoll, NoBounceAtFatZeroButTheVibrationStill) {
    pc->SetFat(0);
    level->LaunchCharacter();
    // Fat 0 flies for the minimum second; two more frames make sure the vibration has been
    // recorded.
    h.run(1.0 + 2 * kFrame);
    const float z = fc->transform().position().z;
    int buzz = 0;
    for (auto& r : h.services().trace.ofKind("vibration"))
        buzz += r["ms"] == FinishCharacter::kBounceVibrationMs;
    EXPECT_EQ(buzz, 1);
    h.run(0.5);
    EXPECT_FLOAT_EQ(fc->transform().position().z, z);
}

}  // namespace
}  // namespace finaletest
