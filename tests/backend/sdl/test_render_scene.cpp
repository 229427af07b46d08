// 3D drawing: meshes, sky, fog, sorting of glass, batching, characters.
#include "window_fixture.h"

#include "backend/sdl/character.h"
#include "backend/sdl/sample_scene.h"

#include <glm/gtc/quaternion.hpp>

namespace chonk_test {
namespace {

const glm::vec4 kRed(0.9f, 0.2f, 0.2f, 1.0f);
const glm::vec4 kBlue(0.2f, 0.3f, 0.9f, 1.0f);

bool looksRed(glm::ivec4 p) { return p.r > 120 && p.r > 2 * p.g && p.r > 2 * p.b; }

TEST_F(WindowTest, BoxCentreShowsTheBoxAndTheCornersShowTheSky) {
    DrawList dl = scene();
    dl.environment.sky.top = glm::vec4(0.30f, 0.55f, 0.95f, 1);
    dl.environment.sky.bottom = glm::vec4(0.95f, 0.90f, 0.80f, 1);
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, 0}, glm::vec3(1), kRed));
    const Frame f = draw(dl, "box.png");
    ASSERT_EQ(f.w, dl.camera.viewportWidth);

    const glm::vec2 c = project(dl.camera, {0, 1, -0.5f});  // centre of the front face
    EXPECT_TRUE(looksRed(f.at(int(c.x), int(c.y)))) << glm::to_string(f.at(int(c.x), int(c.y)));
    // Top corners carry the top of the ramp, bottom corners its bottom.
    EXPECT_LE(colorDistance(f.at(0, 0), rgb8(dl.environment.sky.top)), 6);
    EXPECT_LE(colorDistance(f.at(f.w - 1, 0), rgb8(dl.environment.sky.top)), 6);
    EXPECT_LE(colorDistance(f.at(0, f.h - 1), rgb8(dl.environment.sky.bottom)), 6);
    // Just outside the box's projected outline there is sky again.
    const glm::vec2 edge = project(dl.camera, {0.5f, 1, -0.5f});
    EXPECT_FALSE(looksRed(f.at(int(edge.x) + 4, int(c.y))));
    EXPECT_TRUE(looksRed(f.at(int(edge.x) - 4, int(c.y))));
    EXPECT_EQ(renderer->drawCalls(), 2);  // sky + one batch
}

TEST_F(WindowTest, FacesOfABoxAreShadedApart) {
    // Flat shading: the top, front and side faces of a turned box differ in brightness.
    DrawList dl = scene({0, 3, -4});
    dl.camera =
        makePerspectiveCamera({0, 3, -4}, glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)),
                              60, dl.camera.viewportWidth, dl.camera.viewportHeight, 0.1f, 100);
    MeshInstance box =
        meshAt(MeshKind::Box, {0, 1, 0}, glm::vec3(1.5f), glm::vec4(0.9f, 0.9f, 0.9f, 1));
    box.model = glm::rotate(box.model, glm::radians(35.0f), glm::vec3(0, 1, 0));
    dl.meshes.push_back(box);
    const Frame f = draw(dl, "box_faces.png");
    const glm::vec2 top = project(dl.camera, {0, 1.75f, 0});
    const glm::vec2 left = project(dl.camera, glm::vec3(box.model * glm::vec4(-0.2f, 0, -0.5f, 1)));
    const glm::vec2 right = project(dl.camera, glm::vec3(box.model * glm::vec4(0.5f, 0, -0.2f, 1)));
    const int t = f.at(int(top.x), int(top.y)).g, l = f.at(int(left.x), int(left.y)).g,
              r = f.at(int(right.x), int(right.y)).g;
    EXPECT_GT(std::abs(t - l), 8);
    EXPECT_GT(std::abs(t - r), 8);
    EXPECT_GT(std::abs(l - r), 8);
}

TEST_F(WindowTest, FogPullsFarObjectsTowardTheFogColour) {
    const glm::vec4 fogColor(0.95f, 0.6f, 0.9f, 1);
    DrawList dl = scene();
    dl.meshes.push_back(meshAt(MeshKind::Box, {-0.8f, 1, 0}, glm::vec3(1), kBlue));  // 4.6 m away
    dl.meshes.push_back(meshAt(MeshKind::Box, {10, 1, 55}, glm::vec3(4), kBlue));    // ~58 m away
    dl.environment.fog = {false, fogColor, 10.0f, 70.0f};
    const glm::vec2 nearPx = project(dl.camera, {-0.8f, 1, -0.5f});
    const glm::vec2 farPx = project(dl.camera, {10, 1, 53});
    const Frame clear = draw(dl);
    dl.environment.fog.enabled = true;
    const Frame foggy = draw(dl, "fog.png");

    const glm::ivec3 fog8 = rgb8(fogColor);
    const glm::ivec4 farClear = clear.at(int(farPx.x), int(farPx.y));
    const glm::ivec4 farFoggy = foggy.at(int(farPx.x), int(farPx.y));
    EXPECT_LT(colorDistance(farFoggy, fog8), colorDistance(farClear, fog8) / 2)
        << glm::to_string(farClear) << " -> " << glm::to_string(farFoggy);
    // Closer than the fog start: untouched (and really the box, not the sky).
    const glm::ivec4 nearClear = clear.at(int(nearPx.x), int(nearPx.y));
    EXPECT_GT(nearClear.b, 2 * nearClear.r);
    EXPECT_EQ(nearClear, foggy.at(int(nearPx.x), int(nearPx.y)));
}

TEST_F(WindowTest, GlassIsSortedBackToFrontWhateverTheSubmissionOrder) {
    // A red pane in front of a blue one: the red must end on top whichever comes first.
    auto pane = [](float z, glm::vec4 c) {
        MeshInstance m =
            meshAt(MeshKind::Quad, {0, 1, z}, glm::vec3(2), glm::vec4(glm::vec3(c), 0.6f));
        m.transparent = true;
        m.unlit = true;
        return m;
    };
    DrawList dl = scene();
    const glm::vec2 c = project(dl.camera, {0, 1, 0});
    dl.meshes = {pane(0, kRed), pane(2, kBlue)};
    const Frame nearFirst = draw(dl, "glass.png");
    dl.meshes = {pane(2, kBlue), pane(0, kRed)};
    const Frame farFirst = draw(dl);
    const glm::ivec4 a = nearFirst.at(int(c.x), int(c.y)), b = farFirst.at(int(c.x), int(c.y));
    EXPECT_LE(colorDistance(a, glm::ivec3(b)), 3)
        << glm::to_string(a) << " vs " << glm::to_string(b);
    EXPECT_GT(a.r, a.b);  // the near (red) pane dominates
    EXPECT_GT(a.b, 60);   // and the blue one shows through
}

TEST_F(WindowTest, ThousandsOfObjectsTakeFewDrawCalls) {
    DrawList dl = scene({0, 6, -10});
    for (int i = 0; i < 1000; ++i)
        dl.meshes.push_back(meshAt(MeshKind::Box, {float(i % 20) - 10, 0, float(i / 20)},
                                   glm::vec3(0.5f), glm::vec4(0.9f, 0.7f, 0.2f, 1)));
    renderer->render(dl);
    EXPECT_EQ(renderer->drawCalls(), 2);  // sky + all boxes in one instanced call

    // A mixed level: every kind, textured and glass objects interleaved, characters, particles.
    const uint8_t white[4] = {255, 255, 255, 255};
    const int tex = renderer->createTexture(1, 1, white);
    for (int i = 0; i < 500; ++i) {
        MeshInstance m = meshAt(MeshKind(i % kMeshKindCount), {float(i % 7), 1, float(i)},
                                glm::vec3(1), glm::vec4(0.5f, 0.8f, 0.4f, 1));
        m.texture = i % 3 == 0 ? tex : 0;
        m.transparent = i % 25 == 0;
        dl.meshes.push_back(m);
    }
    dl.characters.resize(3);
    dl.particles.resize(200);
    dl.labels.push_back(Label3D{{0, 2, 3}, "x2", 0.5f, glm::vec4(1), true});
    dl.ui.items.push_back(uiRect({540, 100}, {900, 120}, glm::vec4(1), 30));
    dl.ui.items.push_back(uiText("LEVEL 7", {540, 100}, 80, glm::vec4(0, 0, 0, 1)));
    renderer->render(dl);
    EXPECT_LT(renderer->drawCalls(), 60);
    EXPECT_GT(renderer->drawCalls(), 2 + kMeshKindCount);
}

TEST_F(WindowTest, TexturesKeepTheirTopRowOnTop) {
    // 2 x 2: red, green on the top row; blue, white below.
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const int tex = renderer->createTexture(2, 2, px);
    ASSERT_GT(tex, 0);
    DrawList dl = scene();
    MeshInstance quad = meshAt(MeshKind::Quad, {0, 1, 0}, glm::vec3(2), glm::vec4(1));
    quad.texture = tex;
    quad.unlit = true;
    dl.meshes.push_back(quad);
    const Frame f = draw(dl);
    const glm::vec2 tl = project(dl.camera, {-0.7f, 1.7f, 0}),
                    br = project(dl.camera, {0.7f, 0.3f, 0});
    EXPECT_LE(colorDistance(f.at(int(tl.x), int(tl.y)), {255, 0, 0}), 40);
    EXPECT_LE(colorDistance(f.at(int(br.x), int(br.y)), {255, 255, 255}), 40);

    renderer->destroyTexture(tex);
    const Frame gone = draw(dl);  // an unknown id draws untextured, never crashes
    EXPECT_LE(colorDistance(gone.at(int(tl.x), int(tl.y)), {255, 255, 255}), 6);
}

TEST_F(WindowTest, SkyRampTextureRunsFromBottomToTop) {
    std::vector<uint8_t> ramp(128 * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = &ramp[size_t((y * 128 + x) * 4)];
            p[0] = uint8_t(x * 2);
            p[1] = 40;
            p[2] = uint8_t(255 - x * 2);
            p[3] = 255;
        }
    DrawList dl = scene();
    dl.environment.sky.rampTexture = renderer->createTexture(128, 2, ramp.data());
    const Frame f = draw(dl);
    EXPECT_GT(f.at(10, 2).r, 230);       // top: the end of the ramp
    EXPECT_LT(f.at(10, f.h - 3).r, 20);  // bottom: its start
    EXPECT_GT(f.at(10, f.h - 3).b, 230);
}

// ---- characters --------------------------------------------------------------------------------

class CharacterRender : public WindowTest {
  protected:
    // Camera in front of the character (which faces +Z), looking back at it.
    DrawList characterScene(float belly, float bottom) {
        DrawList dl = scene();
        dl.camera = makePerspectiveCamera(
            {0, 1.05f, 4.2f}, glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)), 40,
            dl.camera.viewportWidth, dl.camera.viewportHeight, 0.1f, 50);
        CharacterInstance ch;
        ch.blendWeights = {belly, bottom};
        ch.shadow = false;
        dl.characters.push_back(ch);
        return dl;
    }
    // Width in pixels of the unbroken non-sky run through the centre column at world height y.
    int widthAt(const Frame& f, const DrawList& dl, float y) {
        const glm::vec2 p = project(dl.camera, {0, y, 0});
        const glm::ivec3 sky = rgb8(dl.environment.sky.top);
        const int row = int(p.y), cx = int(p.x);
        auto body = [&](int x) { return colorDistance(f.at(x, row), sky) > 30; };
        if (!body(cx)) return 0;
        int l = cx, r = cx;
        while (l > 0 && body(l - 1)) --l;
        while (r < f.w - 1 && body(r + 1)) ++r;
        return r - l + 1;
    }
};

TEST_F(CharacterRender, BlendShapesWidenTheOutline) {
    struct Case {
        const char* name;
        float belly, bottom, height, minRatio, maxRatio;
    };
    const Case cases[] = {
        {"belly_at_waist", 100, 0, 1.08f, 2.0f, 2.7f},
        {"bottom_at_hips", 0, 100, 0.90f, 1.7f, 2.4f},
        {"belly_leaves_the_head", 100, 0, 1.70f, 0.95f, 1.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList thin = characterScene(0, 0);
        const int w0 = widthAt(draw(thin, "character_0.png"), thin, c.height);
        DrawList fat = characterScene(c.belly, c.bottom);
        const int w1 =
            widthAt(draw(fat, std::string("character_") + c.name + ".png"), fat, c.height);
        ASSERT_GT(w0, 10);
        const float ratio = float(w1) / float(w0);
        EXPECT_GE(ratio, c.minRatio) << w0 << " -> " << w1;
        EXPECT_LE(ratio, c.maxRatio) << w0 << " -> " << w1;
    }
}

TEST_F(CharacterRender, BoneRotationMovesTheLimbAndShadowLiesBelow) {
    DrawList dl = characterScene(0, 0);
    dl.characters[0].shadow = true;
    const Frame rest = draw(dl);
    // The left hand (screen right, seen from the front) in the bind pose.
    const glm::vec3 hand = jointWorldPosition(dl.characters[0], Bone::LowerArmL) +
                           glm::normalize(glm::vec3(-1, -1, 0)) * 0.27f;
    const glm::vec2 hp = project(dl.camera, hand);
    const glm::ivec3 sky = rgb8(dl.environment.sky.top);
    EXPECT_GT(colorDistance(rest.at(int(hp.x), int(hp.y)), sky), 30);

    // Raise the left arm: the hand leaves that spot.
    dl.characters[0].boneRotations[size_t(Bone::UpperArmL)] =
        glm::angleAxis(glm::radians(-120.0f), glm::vec3(0, 0, 1));
    const Frame raised = draw(dl, "character_arm_up.png");
    EXPECT_LE(colorDistance(raised.at(int(hp.x), int(hp.y)), sky), 6);

    // Shadow: the ground just beside the feet is darker than the sky colour it replaces.
    const glm::vec2 g = project(dl.camera, {0.3f, 0.0f, 0.1f});
    const glm::ivec4 ground = raised.at(int(g.x), int(g.y));
    EXPECT_LT(ground.r + ground.g + ground.b, sky.r + sky.g + sky.b - 30);
}

// ---- OpenGL ES ---------------------------------------------------------------------------------

class GlesRender : public WindowTest {
  protected:
    WindowOptions options() const override {
        WindowOptions o = WindowTest::options();
        o.gles = true;
        return o;
    }
};

TEST_F(GlesRender, SameShadersRunOnAnEsContext) {
    if (!window->isGles()) GTEST_SKIP() << "no OpenGL ES 3.0 context here";
    DrawList dl = scene();
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, 0}, glm::vec3(1), kRed));
    dl.characters.emplace_back();
    dl.characters.back().model = glm::translate(glm::mat4(1.0f), glm::vec3(1.2f, 0, 1));
    dl.particles.push_back(
        Particle{{-1, 2, 0}, 0.5f, glm::vec4(1, 1, 0, 1), ParticleShape::Star, 0});
    dl.ui.items.push_back(uiText("ES", {540, 300}, 120, glm::vec4(1)));
    dl.ui.items.push_back(uiIcon(IconShape::Heart, {540, 1600}, {200, 200}, kRed));
    const Frame f = draw(dl, "gles.png");
    const glm::vec2 c = project(dl.camera, {0, 1, -0.5f});
    EXPECT_TRUE(looksRed(f.at(int(c.x), int(c.y))));
    EXPECT_GE(renderer->drawCalls(), 5);
}

}  // namespace
}  // namespace chonk_test

namespace chonk_test {
namespace {

TEST_F(WindowTest, SampleLevelStaysWithinTheDrawCallBudget) {
    const DrawList dl = buildSampleScene(window->drawableWidth(), window->drawableHeight(), 1500);
    ASSERT_GE(dl.meshes.size(), 1500u);
    const Frame f = draw(dl, "sample_level.png");
    EXPECT_LT(renderer->drawCalls(), 200);
    EXPECT_LE(colorDistance(f.at(f.w / 2, 0), rgb8(dl.environment.sky.top)), 8);
    // The runner stands at the bottom centre, in front of the camera: not sky, not track.
    const glm::vec2 runner = project(dl.camera, {0, 1.1f, 2});
    const glm::ivec4 p = f.at(int(runner.x), int(runner.y));
    EXPECT_GT(colorDistance(p, rgb8(dl.environment.sky.middle)), 40);
}

}  // namespace
}  // namespace chonk_test

namespace chonk_test {
namespace {

// The start-up warm-up draws unseen: the frames after it come out exactly as they would without
// it, at either quality path, and the textures of the caller keep working.
TEST_F(WindowTest, WarmUpLeavesTheFramesAfterItUnchanged) {
    const uint8_t red[4] = {230, 40, 40, 255};
    const int texture = renderer->createTexture(1, 1, red);
    ASSERT_NE(texture, 0);
    for (const int samples : {0, 4}) {
        DrawList dl = scene();
        dl.quality.msaaSamples = samples;
        MeshInstance box = meshAt(MeshKind::Box, {0, 1, 0}, glm::vec3(1), glm::vec4(1));
        box.texture = texture;
        dl.meshes.push_back(box);
        dl.ui.items.push_back(uiText("GO", {540, 300}, 90, glm::vec4(1)));
        const Frame before = draw(dl);
        const int calls = renderer->drawCalls();

        DrawList first = dl;
        first.ui.faderAlpha = 1.0f;  // a different frame, drawn unseen
        renderer->warmUp(first);
        EXPECT_EQ(renderer->drawCalls(), 0);
        const Frame after = draw(dl);
        EXPECT_EQ(renderer->drawCalls(), calls);
        ASSERT_EQ(after.px.size(), before.px.size());
        EXPECT_TRUE(after.px == before.px) << "samples " << samples;
        const glm::vec2 c = project(dl.camera, {0, 1, -0.5f});
        EXPECT_TRUE(looksRed(after.at(int(c.x), int(c.y)))) << "the caller's texture is gone";
    }
}

}  // namespace
}  // namespace chonk_test
