// The multiplier track: how many platforms a punch strength builds (single precision), their
// layout, labels and colours, and the platforms lighting only for the flying character.
#include "finale_fixture.h"
#include "finale_game.h"
#include "game/finale/multiplier_track.h"
#include "platform/core/data.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace {

using chonk::MultiplierManager;
using chonk::MutiplierPlatform;
using chonk::SetColor;

// A live copy of the designer's track prefab that does not build by itself.
MultiplierManager& NewTrack(gametest::Harness& h, float strength) {
    std::string err;
    eng::Object* prefab =
        h.engine().get<eng::Assets>().prefab("prefabs/finale/multiplier_track", &err);
    EXPECT_NE(prefab, nullptr) << err;
    MultiplierManager& track =
        h.engine().instantiate(*prefab->getComponent<MultiplierManager>(), nullptr);
    track.BuildAtLoad = false;
    track.MaxPunchStrength_ = strength;
    return track;
}

// The colour the platform's renderer is drawn with on its first material slot.
eng::Color ShownColor(MutiplierPlatform& p) {
    return p.MaterialManager->ren->look(p.MaterialManager->MatIndex).color;
}

bool Lit(MutiplierPlatform& p) {
    eng::MaterialPropertyBlock block;
    p.MaterialManager->ren->getPropertyBlock(block, p.MaterialManager->MatIndex);
    return block.hasColor("_Color");
}

TEST(MultiplierTrack, PlatformCountsFollowTheSinglePrecisionSteps) {
    struct Case {
        float strength;
        int platforms;
    };
    const Case cases[] = {{1, 6},    {2, 10},   {3, 15}, {4, 20}, {5, 26},
                          {0.2f, 1}, {0.6f, 4}, {0, 0},  {-1, 0}};
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    for (const Case& c : cases) {
        SCOPED_TRACE("strength " + std::to_string(c.strength));
        float left = 1;
        EXPECT_EQ(MultiplierManager::PlatformCount(c.strength, &left), c.platforms);
        MultiplierManager& track = NewTrack(h, c.strength);
        track.SetupMultiplier();
        EXPECT_EQ(track.PrefabCount_, c.platforms);
        EXPECT_EQ(static_cast<int>(track.Platforms().size()), c.platforms);
        EXPECT_LE(track.MaxPunchStrength_, 0.0f) << "the remainder is stored back";
        if (c.strength > 0) {
            EXPECT_FLOAT_EQ(track.MaxPunchStrength_, left);
        }
        h.engine().destroyImmediate(track.object());
    }
}

TEST(MultiplierTrack, LayoutLabelsAndGradientColours) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    MultiplierManager& track = NewTrack(h, 5);
    eng::Object& start = h.engine().createObject("Start");
    start.transform().setPosition(eng::Vec3(1, 0, 120));
    track.StartingMultiplier_ = eng::Ref<eng::Transform>(&start.transform());
    track.SetupMultiplier();
    EXPECT_EQ(track.transform().position(), eng::Vec3(1, 0, 120));
    const auto platforms = track.Platforms();
    ASSERT_EQ(platforms.size(), 26u);
    const char* labels[] = {"X  0.2", "X  0.4", "X  0.6", "X  0.8", "X  1.0", "X  1.2"};
    for (size_t j = 0; j < platforms.size(); ++j) {
        MutiplierPlatform& p = *platforms[j];
        SCOPED_TRACE("platform " + std::to_string(j));
        EXPECT_FLOAT_EQ(p.transform().localPosition().z, 7.5f * static_cast<float>(j));
        EXPECT_FLOAT_EQ(p.transform().localPosition().x, 0);
        if (j < 6) {
            EXPECT_EQ(p.Text_->text, labels[j]);
        }
        const eng::Color expected = track.GradientColor_.evaluate(static_cast<float>(j) / 26.0f);
        EXPECT_EQ(p.MaterialManager->color, expected);
        EXPECT_EQ(ShownColor(p), expected) << "the build applies the colour";
    }
    EXPECT_EQ(platforms.back()->Text_->text, "X  5.2");
    // A second build without a new strength builds nothing and keeps the platforms.
    track.SetupMultiplier();
    EXPECT_EQ(track.PrefabCount_, 0);
    EXPECT_EQ(track.Platforms().size(), 26u);
}

TEST(MultiplierTrack, ABuiltAtLoadTrackLightsOnlyForTheFlyingCharacter) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    MultiplierManager& track = NewTrack(h, 2);
    track.BuildAtLoad = true;
    h.frame();  // Start builds it
    const auto platforms = track.Platforms();
    ASSERT_EQ(platforms.size(), 10u);
    for (MutiplierPlatform* p : platforms) EXPECT_FALSE(Lit(*p)) << "stored tracks show no colour";

    eng::Object& runner = h.engine().createObject("Body");
    runner.setTag("Player");
    eng::Collider& body = runner.addComponent<eng::BoxCollider>();
    platforms[3]->OnTriggerEnter(body);
    EXPECT_FALSE(Lit(*platforms[3]));
    runner.setTag(MutiplierPlatform::kFlyingTag);
    platforms[3]->OnTriggerEnter(body);
    EXPECT_TRUE(Lit(*platforms[3]));
    EXPECT_EQ(ShownColor(*platforms[3]), track.GradientColor_.evaluate(3.0f / 10.0f));
    EXPECT_FALSE(Lit(*platforms[4]));
}

TEST(SetColor, PutsColourAndTextureOnOneSlotOnly) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    eng::Object& o = h.engine().createObject("Painted");
    auto& ren = o.addComponent<eng::MeshRenderer>();
    auto grey = std::make_shared<eng::Material>();
    grey->setColor(eng::Color(0.5f, 0.5f, 0.5f, 1));
    ren.setSharedMaterials({grey, grey});
    SetColor& paint = o.addComponent<SetColor>();
    paint.Reset();
    EXPECT_EQ(paint.ren.get(), &ren);
    EXPECT_EQ(paint.color, eng::Color(1, 1, 1, 1));
    paint.GetColor();
    EXPECT_EQ(paint.color, grey->color()) << "read back from the shared material";

    paint.color = eng::Color(1, 0, 0, 1);
    paint.MatIndex = 1;
    paint.changeTexture = true;
    paint.texture = h.engine().get<eng::RenderWorld>().createTexture(2, 2, "stripes");
    paint.Set();
    EXPECT_EQ(ren.look(1).color, eng::Color(1, 0, 0, 1));
    EXPECT_EQ(ren.look(1).texture, paint.texture);
    EXPECT_EQ(ren.look(0).color, grey->color()) << "the other slot keeps its material";
    EXPECT_EQ(grey->color(), eng::Color(0.5f, 0.5f, 0.5f, 1)) << "the material is untouched";
}

}  // namespace

namespace {

TEST(MultiplierTrack, TheFlightLightsTheStretchItPassesInTheLevel) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    MultiplierManager* track = h.find<MultiplierManager>();
    ASSERT_NE(track, nullptr) << "the level's finale brings a track";
    const auto platforms = track->Platforms();
    ASSERT_EQ(platforms.size(), 31u) << "strength 6: up to the furthest flight";
    for (MutiplierPlatform* p : platforms) EXPECT_FALSE(Lit(*p));
    ASSERT_TRUE(finaletest::ReachPowerBar(h));
    // The runner reaches the character without a tap: its fat decides the flight.
    int fat = 0;
    ASSERT_TRUE(h.runUntil(
        [&] {
            fat = finaletest::Runner(h).fat().value();
            return flowtest::Manager(h).Game_State.get() == chonk::GameState::Completed;
        },
        20.0));
    // Platform j covers 0.5 + 7.5 j .. 0.5 + 7.5 (j + 1) past the start. The character flies
    // D = max(30, fat), hops fat / 10 more, and the ragdoll slides a little further.
    const float flight = std::max(30.0f, static_cast<float>(fat));
    const float hop = std::max(0, fat) / 10.0f;
    int lit = 0;
    for (MutiplierPlatform* p : platforms) lit += Lit(*p) ? 1 : 0;
    for (int j = 0; j < lit; ++j) EXPECT_TRUE(Lit(*platforms[j])) << "one stretch from the start";
    EXPECT_GE(0.5f + 7.5f * lit, flight) << "every platform under the flight is lit";
    EXPECT_LE(0.5f + 7.5f * (lit - 1), flight + hop + 12.0f) << "and none far beyond it";
    EXPECT_LT(lit, 31);
}

}  // namespace

namespace {

// The furthest flight there is: the runner at the most fat (200) launches the character 200
// units and its bounce 20 more, and the ragdoll slides on from there. It comes to rest over a
// labelled platform, lit by the pass, on both kinds of finale (level 1 Chest, level 2 Bum).
class FurthestFlight : public finaletest::FinaleGame, public ::testing::WithParamInterface<int> {
  protected:
    FurthestFlight() : FinaleGame(GetParam()) {}
};

TEST_P(FurthestFlight, EndsOverALabelledPlatform) {
    MultiplierManager* track = h.find<MultiplierManager>();
    ASSERT_NE(track, nullptr);
    const auto platforms = track->Platforms();
    ASSERT_FALSE(platforms.empty());
    pc->SetFat(200);
    level->LaunchCharacter();
    ASSERT_TRUE(h.runUntil([&] { return fc->isRagdollEnabled; }, 4.0));
    h.run(6.0);
    eng::Rigidbody& body = *fc->RagdollMainRB;
    ASSERT_LT(glm::length(body.velocity()), 0.5f) << "at rest";
    const float z = body.position().z;
    // Platform j's footprint: 0.5 .. 8 units past its origin along the track.
    MutiplierPlatform* under = nullptr;
    for (MutiplierPlatform* p : platforms) {
        const float from = p->transform().position().z + 0.5f;
        if (z >= from && z < from + MultiplierManager::kSpacing) under = p;
    }
    const float end = platforms.back()->transform().position().z + 0.5f + 7.5f;
    ASSERT_NE(under, nullptr) << "rests at z " << z << ", the track ends at " << end;
    EXPECT_TRUE(Lit(*under)) << "the platform it lies on shows its colour";
    EXPECT_EQ(under->Text_->text.rfind("X  ", 0), 0u) << "and its label";
}

INSTANTIATE_TEST_SUITE_P(ChestAndBum, FurthestFlight, ::testing::Values(1, 2));

}  // namespace
