/*
 * Covers what the render world hands to a renderer: materials and their overrides, textures,
 * particles, and the snapshot that collect() builds from the scene. Most tests set up components
 * on a headless engine, advance it by fixed steps where time matters, and compare the snapshot or
 * the component's state with values worked out by hand. A snapshot is a separate value, so draw
 * items are read from it and not from the scene. The last test goes through prefab and material
 * files instead, from JSON text to a drawn instance.
 */
#include "scratch_dir.h"
#include "platform/motion/animation.h"
#include "platform/core/data.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace eng;

namespace {

class RenderTest : public ::testing::Test {
  protected:
    RenderTest() : engine(services.view()), world(engine.install<RenderWorld>()) {}
    void run(double seconds, double step = 0.05) {
        // The small margin absorbs rounding in the summed steps, so run(0.25) gives 5 frames.
        // Without it, a sum landing just under 0.25 would add a sixth and upset the exact particle
        // counts below.
        for (double t = 0; t < seconds - 1e-9; t += step) engine.frame(step);
    }
    // Returns the first item with that name, or null. The pointer refers into the snapshot, so the
    // snapshot must outlive it; don't pass the result of collect() directly.
    const DrawItem* itemOf(const RenderSnapshot& s, const std::string& name) {
        for (const DrawItem& i : s.items)
            if (i.objectName == name) return &i;
        return nullptr;
    }
    // Order matters: the engine is built from the services and the world lives in the engine, so
    // they are declared in that order and destroyed in reverse.
    ServiceSet services;
    Engine engine;
    RenderWorld& world;
};

TEST_F(RenderTest, BlendShapeWeightsByIndexAndCopiedWithTheObject) {
    Object& body = engine.createObject("Body");
    auto& skin = body.addComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(skin.mesh(), "character");
    // Setting index 2 first makes the list three long. The later writes to 0 and 1 fill it in, and
    // the refused ones must not grow it.
    skin.setBlendShapeWeight(2, 75.5f);
    skin.setBlendShapeWeight(0, 0.0f);
    skin.setBlendShapeWeight(1, -10.0f);  // negative fat shrinks: kept as given
    skin.setBlendShapeWeight(-1, 50.0f);  // out of range: ignored
    // Valid indices run from 0 to kMaxBlendShapes - 1, so the limit itself is already out of
    // range.
    skin.setBlendShapeWeight(SkinnedMeshRenderer::kMaxBlendShapes, 50.0f);
    EXPECT_FLOAT_EQ(skin.blendShapeWeight(2), 75.5f);
    EXPECT_FLOAT_EQ(skin.blendShapeWeight(1), -10.0f);
    EXPECT_FLOAT_EQ(skin.blendShapeWeight(0), 0.0f);
    // An index that was never set reads as zero, without lengthening the list.
    EXPECT_FLOAT_EQ(skin.blendShapeWeight(5), 0.0f);
    EXPECT_FLOAT_EQ(skin.blendShapeWeight(-1), 0.0f);
    EXPECT_EQ(skin.blendShapeWeights().size(), 3u);

    Object& copy = engine.instantiate(body);
    EXPECT_FLOAT_EQ(copy.getComponent<SkinnedMeshRenderer>()->blendShapeWeight(2), 75.5f);

    const RenderSnapshot snap = world.collect();
    // No frame has run: collect() reads the scene as it stands, and the body and its copy both
    // appear.
    ASSERT_EQ(snap.items.size(), 2u);
    EXPECT_EQ(snap.items[0].blendWeights, (std::vector<float>{0.0f, -10.0f, 75.5f}));
}

TEST_F(RenderTest, PropertyBlocksOverrideByNameOnOneRendererOnly) {
    auto shared = std::make_shared<Material>();
    shared->name = "Platform";
    shared->setColor(Color(1, 1, 1, 1));
    Object& a = engine.createObject("A");
    Object& b = engine.createObject("B");
    auto& ra = a.addComponent<MeshRenderer>();
    auto& rb = b.addComponent<MeshRenderer>();
    ra.setSharedMaterial(shared);
    rb.setSharedMaterial(shared);

    MaterialPropertyBlock block;
    const TextureRef tex = world.createTexture(4, 4);
    // The block mixes four kinds of value, so the reads below can check both matching and
    // mismatched kinds.
    block.setColor("_Color", Color(1, 0, 0, 1));
    block.setTexture("_MainTex", tex);
    block.setInt("_StencilComp", 6);
    block.setFloat("_Glow", 0.25f);
    ra.setPropertyBlock(block);

    MaterialPropertyBlock back;
    ra.getPropertyBlock(back);
    EXPECT_EQ(back.getColor("_Color"), Color(1, 0, 0, 1));
    EXPECT_EQ(back.getTexture("_MainTex"), tex);
    EXPECT_EQ(back.getInt("_StencilComp"), 6);
    EXPECT_FLOAT_EQ(back.getFloat("_StencilComp"), 6.0f);  // ints and floats read each other
    // 0.25 read as an integer loses its fraction and becomes 0.
    EXPECT_EQ(back.getInt("_Glow"), 0);
    // A missing name returns the caller's fallback.
    EXPECT_EQ(back.getColor("_Missing", Color(0, 1, 0, 1)), Color(0, 1, 0, 1));
    EXPECT_EQ(back.getTexture("_Color"), nullptr);  // wrong kind: nothing

    // look() is the merged result: the material first, then the property block on top. ra and rb
    // share one material, so the difference between them comes from the block alone.
    const Renderer::Look la = ra.look(), lb = rb.look();
    EXPECT_EQ(la.color, Color(1, 0, 0, 1));
    EXPECT_EQ(la.texture, tex);
    EXPECT_EQ(la.properties.getInt("_StencilComp"), 6);
    EXPECT_EQ(lb.color, Color(1, 1, 1, 1));  // the shared material is untouched
    EXPECT_EQ(shared->color(), Color(1, 1, 1, 1));

    // A block for one slot goes over the block for every slot; the tint multiplies.
    MaterialPropertyBlock slot0;
    slot0.setColor("_Color", Color(0, 0, 1, 1));
    ra.setPropertyBlock(slot0, 0);
    ra.setTint(Color(0.5f, 0.5f, 0.5f, 1));
    // The slot's blue replaces the red of the general block, then the tint halves it: (0, 0, 1)
    // times 0.5 gives (0, 0, 0.5).
    EXPECT_EQ(ra.look(0).color, Color(0, 0, 0.5f, 1));
    // Blocks merge name by name: the slot block sets no texture, so the one from the general block
    // still shows.
    EXPECT_EQ(ra.look(0).texture, tex);

    // material() gives this renderer its own copy.
    ra.material()->setColor(Color(0, 1, 0, 1));
    // The first call to material() swaps in the private copy, so this write can't reach the
    // material that rb still uses.
    EXPECT_EQ(shared->color(), Color(1, 1, 1, 1));
    EXPECT_NE(ra.sharedMaterial(), shared);
    // From then on both accessors return the same copy; asking again must not clone again.
    EXPECT_EQ(ra.material(), ra.sharedMaterial());
}

TEST_F(RenderTest, CreatedTexturesHoldTheirPixelsAndVersion) {
    const TextureRef ramp = world.createTexture(128, 2);
    EXPECT_EQ(ramp->width(), 128);
    EXPECT_EQ(ramp->height(), 2);
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 2; ++y) ramp->setPixel(x, y, Color(x / 128.0f, 0.5f, 1, 1));
    ramp->setPixel(200, 0, Color(1));  // outside: ignored
    // Writing pixels leaves the version alone; apply() raises it, so a whole batch of writes
    // counts as one change.
    EXPECT_EQ(ramp->version(), 0u);
    ramp->apply();
    EXPECT_EQ(ramp->version(), 1u);
    // Colours are stored with 8 bits per channel, so a value may come back up to one step of 1/255
    // off.
    EXPECT_NEAR(ramp->getPixel(127, 1).r, 127 / 128.0f, 1.0f / 255);
    EXPECT_NEAR(ramp->getPixel(64, 0).g, 0.5f, 1.0f / 255);
    EXPECT_EQ(ramp->getPixel(-1, 0), Color(0));
    // Four bytes per pixel: 128 x 2 x 4 = 1024.
    EXPECT_EQ(ramp->pixels().size(), 128u * 2u * 4u);
    EXPECT_NE(world.createTexture(1, 1)->id(), ramp->id());
    // An oversized request is clamped to the limit, not refused.
    EXPECT_EQ(world.createTexture(100000, 0)->width(), Texture2D::kMaxSize);
    // Asking for the same path twice gives the same texture object, not two that look alike.
    EXPECT_EQ(world.texture("skins/blue"), world.texture("skins/blue"));
    EXPECT_TRUE(world.texture("skins/blue")->isAsset());
}

// Builds a whole new engine per call, so no random state carries over between runs. Positions come
// back in the system's own order, and comparing two runs therefore also compares the order of
// emission.
std::vector<Vec3> particlePositions(uint64_t runSeed, int seed) {
    ServiceOptions o;
    o.seed = runSeed;
    ServiceSet services(o);
    Engine engine(services.view());
    engine.install<RenderWorld>();
    Object& fx = engine.createObject("Fx");
    auto& ps = fx.addComponent<ParticleSystem>();
    // Ends any playback already begun when the component was added, so that the seed and rates
    // below are in place before play() starts the run.
    ps.stop(true);
    ps.seed = seed;
    ps.rate = 50;
    ps.burstCount = 5;
    ps.gravity = 1;
    ps.play();
    // At 50 per second a 0.05 s frame is due 2.5 particles. The halves must carry over to reach 25
    // in ten frames; dropping them would give 20.
    for (int i = 0; i < 10; ++i) engine.frame(0.05);
    std::vector<Vec3> out;
    for (const Particle& p : ps.particles()) out.push_back(p.position);
    return out;
}

// A system seed of 0 follows the run's seed, while any other tested value replaces it: seed 7
// gives equal particles under run seeds 1 and 2.
TEST(RenderParticles, TheSameSeedGivesTheSameParticles) {
    const auto a = particlePositions(1, 0), b = particlePositions(1, 0);
    ASSERT_EQ(a.size(), 30u);  // burst of 5 + 0.5 s at 50 per second
    EXPECT_EQ(a, b);
    EXPECT_NE(a, particlePositions(2, 0));                        // another run seed
    EXPECT_EQ(particlePositions(1, 7), particlePositions(2, 7));  // a fixed system seed
    EXPECT_NE(particlePositions(1, 7), a);
}

TEST_F(RenderTest, ParticlesPlayStopAndDieOnTheGameClock) {
    Object& fx = engine.createObject("Fx");
    // Kept inactive while it is set up, so that playing on awake starts with these settings and
    // not the defaults.
    fx.setActive(false);
    auto& ps = fx.addComponent<ParticleSystem>();
    ps.burstCount = 8;
    ps.rate = 0;
    ps.lifetime = 0.5f;
    ps.duration = 0.2f;
    ps.startSpeed = 1;
    ps.startColor = Color(1, 1, 1, 1);
    ps.endColor = Color(1, 1, 1, 0);
    fx.setActive(true);  // play on awake
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 8);
    run(0.25);
    // At 0.25 s the 0.2 s duration is over, but the burst lives for 0.5 s, so emission has ended
    // while the system still counts as playing.
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());  // particles still alive
    // Alpha fades from 1 to 0 over the lifetime, and 0.25 s is half of it.
    EXPECT_NEAR(ps.particles()[0].color.a, 0.5f, 1e-4f);
    // Speed 1 for 0.25 s covers 0.25 units; the tolerance leaves room for start points up to 0.1
    // off the object's position.
    EXPECT_NEAR(glm::length(ps.particles()[0].position - fx.transform().position()), 0.25f,
                0.1f + 1e-4f);
    // Brings the age to 0.55 s, past the lifetime, so the system ends by itself.
    run(0.3);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    // Looping bursts again every cycle until stopped; stopping lets particles finish.
    ps.loop = true;
    ps.play();
    run(0.45);  // cycles start at 0, 0.2, 0.4
    // Three bursts of 8, and the oldest is 0.45 s old, still short of its 0.5 s.
    EXPECT_EQ(ps.particleCount(), 24);
    ps.stop();
    // After an explicit stop() the system no longer counts as playing, even with 24 particles
    // alive, unlike the natural end of the duration above.
    EXPECT_FALSE(ps.isPlaying());
    run(0.2);
    // At 0.65 s the burst from 0 has passed its 0.5 s, while those from 0.2 and 0.4 last until 0.7
    // and 0.9.
    EXPECT_EQ(ps.particleCount(), 16);  // the first burst died, the later two live on
    ps.clear();
    EXPECT_EQ(ps.particleCount(), 0);

    // Switched off: cleared and not simulated.
    ps.play();
    fx.setActive(false);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(RenderTest, CollectListsOnlyLiveActiveEnabledThings) {
    // One object per reason to be left out: a disabled component, an inactive object, a template
    // and a destroyed object. Only the shown mesh and the label should remain.
    Object& shown = engine.createObject("Shown");
    shown.transform().setPosition(Vec3(1, 2, 3));
    shown.addComponent<MeshRenderer>().setMesh("coin");
    Object& off = engine.createObject("Off");
    off.addComponent<MeshRenderer>().setEnabled(false);
    Object& hidden = engine.createObject("Hidden");
    hidden.addComponent<MeshRenderer>();
    hidden.setActive(false);
    Object& tmpl = engine.createTemplate("Template");
    tmpl.addComponent<MeshRenderer>();
    Object& label = engine.createObject("Label");
    auto& text = label.addComponent<TextMesh>();
    text.text = "x1.2";
    text.size = 0.5f;
    Object& doomed = engine.createObject("Doomed");
    doomed.addComponent<MeshRenderer>();
    engine.destroy(doomed);

    world.fog().enabled = true;
    world.fog().color = Color(0.2f, 0.3f, 0.4f, 1);
    world.requestClear();
    engine.frame(0.05);

    RenderSnapshot snap = world.collect();
    ASSERT_EQ(snap.items.size(), 2u);
    const DrawItem* coin = itemOf(snap, "Shown");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->mesh, "coin");
    // Column 3 of the world matrix holds the translation.
    EXPECT_EQ(Vec3(coin->world[3]), Vec3(1, 2, 3));
    ASSERT_EQ(coin->surfaces.size(), 1u);
    EXPECT_EQ(coin->surfaces[0].color, Color(1));
    const DrawItem* t = itemOf(snap, "Label");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, DrawItem::Kind::Text);
    EXPECT_EQ(t->text, "x1.2");
    EXPECT_TRUE(snap.settings.fog.enabled);
    EXPECT_EQ(snap.settings.fog.color, Color(0.2f, 0.3f, 0.4f, 1));
    EXPECT_TRUE(snap.clearRequested);
    // Collecting uses up the clear request, so a second snapshot in the same frame no longer
    // carries it.
    EXPECT_FALSE(world.collect().clearRequested);  // once

    hidden.setActive(true);
    off.getComponent<MeshRenderer>()->setEnabled(true);
    // The shown mesh, the label and the two just switched on; the template and the destroyed
    // object stay out.
    EXPECT_EQ(world.collect().items.size(), 4u);
}

TEST_F(RenderTest, SkinnedItemsCarryTheAnimatorPose) {
    const auto dir = std::filesystem::path(CHONK_SOURCE_DIR) / "data";
    engine.install<AnimationLibrary>(dir);
    Object& runner = engine.createObject("Runner");
    // The animator sits on the same object as the skinned renderer, and the item's bones are taken
    // from its pose.
    auto& anim = runner.addComponent<Animator>();
    anim.setController("animations/runner.json");
    runner.addComponent<SkinnedMeshRenderer>();
    anim.setTrigger("Running");
    run(0.2);  // the run clip at 0.15 s: legs at full swing
    const RenderSnapshot snap = world.collect();
    const DrawItem* item = itemOf(snap, "Runner");
    ASSERT_TRUE(item);
    ASSERT_FALSE(item->bones.empty());
    // Stays false if the bone is missing as well as if it is still at rest, so either fault fails
    // the test.
    bool leg = false;
    for (const BoneSample& b : item->bones)
        if (b.name == "UpperLeg.L") leg = quatAngle(b.rotation, identityQuat()) > 1.0f;
    EXPECT_TRUE(leg);
}

TEST_F(RenderTest, QualityAndResolutionSettings) {
    EXPECT_EQ(world.qualityLevels().size(), 3u);
    world.setQualityLevel(1);
    EXPECT_EQ(world.qualityLevel(), 1);
    // There are three levels, so 9 is clamped to 2 and -3 to 0.
    world.setQualityLevel(9);
    EXPECT_EQ(world.qualityLevel(), 2);
    world.setQualityLevel(-3);
    EXPECT_EQ(world.qualityLevel(), 0);
    EXPECT_FALSE(world.qualityLevels()[0].shadows);

    // Native, screen and rendering sizes are kept apart: shrinking the other two to 70 percent
    // leaves the native width at 1080.
    world.setNativeScreenSize(1080, 1920);
    world.setScreenResolution(756, 1344, true);
    world.setRenderingResolution(756, 1344);
    EXPECT_EQ(world.nativeWidth(), 1080);
    EXPECT_EQ(world.screenWidth(), 756);
    EXPECT_EQ(world.renderHeight(), 1344);
    EXPECT_EQ(world.collect().renderWidth, 756);
}

TEST(RenderData, RenderersLoadTheirLookFromData) {
    const testutil::ScratchDir scratch("chonk-render-data");
    const std::filesystem::path& dir = scratch.path();
    std::filesystem::create_directories(dir / "prefabs");
    std::filesystem::create_directories(dir / "materials");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before anything loads them.
    std::ofstream(dir / "materials/sky.json")
        << R"({"shader": "sky", "color": "#336699", "properties": {"_StencilComp": 3, "_Blend": 0.5}})";
    std::ofstream(dir / "prefabs/pad.json") << R"({"name": "Pad", "components": [
        {"type": "MeshRenderer", "mesh": "tile", "material": ["sky", {"color": [1, 0, 0], "transparent": true}],
         "color": [1, 1, 1, 0.5], "castShadows": false},
        {"type": "ParticleSystem", "shape": "cone", "rate": 4, "playOnAwake": false}]})";
    std::ofstream(dir / "prefabs/bad.json")
        << R"({"name": "Bad", "components": [{"type": "MeshRenderer", "material": "no_such"}]})";
    ServiceSet services;
    Engine engine(services.view());
    // The prefab loader finds component types by name, so they are registered before the first
    // prefab is read.
    registerRenderTypes(TypeRegistry::global());
    RenderWorld& world = engine.install<RenderWorld>();
    Assets& assets = engine.install<Assets>(dir);

    std::string err;
    Object* pad = assets.prefab("prefabs/pad", &err);
    ASSERT_TRUE(pad) << err;
    auto* r = pad->getComponent<MeshRenderer>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mesh(), "tile");
    // The material list has one entry per slot: a name that refers to a material file, then a
    // material written in place.
    ASSERT_EQ(r->slotCount(), 2);
    EXPECT_EQ(r->sharedMaterial(), world.material("sky"));  // one shared entry per name
    EXPECT_EQ(r->look(0).shader, "sky");
    EXPECT_EQ(r->look(0).properties.getInt("_StencilComp"), 3);
    // The blue of #336699 is 0x99 = 153, and 153 / 255 = 0.6.
    EXPECT_NEAR(r->look(0).color.b, 0.6f, 1e-3f);
    EXPECT_FLOAT_EQ(r->look(0).color.a, 0.5f);  // the tint's alpha
    EXPECT_TRUE(r->look(1).transparent);
    EXPECT_FALSE(r->castShadows());
    auto* ps = pad->getComponent<ParticleSystem>();
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->shape, ParticleSystem::Shape::Cone);
    EXPECT_FALSE(ps->playOnAwake);

    Object& live = engine.instantiate(*pad);
    // The instance inherits playOnAwake = false from the prefab, so it comes up silent.
    EXPECT_FALSE(live.getComponent<ParticleSystem>()->isPlaying());
    EXPECT_EQ(world.collect().items.size(), 1u);  // the template is never drawn

    // An unknown material fails the whole prefab, and the message names both the field and the
    // missing value.
    EXPECT_EQ(assets.prefab("prefabs/bad", &err), nullptr);
    EXPECT_NE(err.find("material"), std::string::npos) << err;
    EXPECT_NE(err.find("no_such"), std::string::npos) << err;
}

}  // namespace
