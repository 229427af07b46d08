// Culling: what is wholly out of view is not submitted, what is partly in view always is.
#include "window_fixture.h"

#include "backend/sdl/culling.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace chonk_test {
namespace {

// Camera at the origin looking along +Z, 60 degrees high, square, near 0.1, far 100.
Camera testCamera() {
    return makePerspectiveCamera({0, 0, 0}, glm::quat(1, 0, 0, 0), 60.0f, 100, 100, 0.1f, 100.0f);
}

glm::mat4 placed(glm::vec3 pos, glm::vec3 scale, float yawDegrees = 0.0f) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), pos);
    m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

TEST(Frustum, KeepsWhatIsPartlyInViewAndDropsWhatIsWhollyOut) {
    const Camera cam = testCamera();
    const Frustum f(cam.projection * cam.view, {0, 0, 0});
    // At 10 m the view reaches tan(30 deg) * 10 = 5.77 m to each side.
    struct Case {
        const char* what;
        MeshKind kind;
        glm::mat4 model;
        bool visible;
    };
    const Case cases[] = {
        {"ahead", MeshKind::Box, placed({0, 0, 10}, glm::vec3(1)), true},
        {"behind", MeshKind::Box, placed({0, 0, -3}, glm::vec3(1)), false},
        {"just behind the near plane", MeshKind::Sphere, placed({0, 0, -0.45f}, glm::vec3(1)),
         false},
        {"round the camera", MeshKind::Box, placed({0, 0, -1}, glm::vec3(3)), true},
        {"past the far plane", MeshKind::Box, placed({0, 0, 102}, glm::vec3(2)), false},
        {"through the far plane", MeshKind::Box, placed({0, 0, 100.5f}, glm::vec3(2)), true},
        {"off to the right", MeshKind::Box, placed({7.5f, 0, 10}, glm::vec3(1)), false},
        {"edge poking in from the right", MeshKind::Box, placed({6.2f, 0, 10}, glm::vec3(1)), true},
        // Centre far outside, but a long side reaches into view.
        {"long wall mostly outside", MeshKind::Box, placed({30, 0, 10}, {50, 1, 1}), true},
        {"turned wall reaching in", MeshKind::Box, placed({12, 0, 10}, {14, 1, 0.2f}, 30), true},
        {"turned wall pointing away", MeshKind::Box, placed({12, 0, 10}, {14, 1, 0.2f}, -60),
         false},
        {"flat quad above", MeshKind::Quad, placed({0, 6.4f, 10}, glm::vec3(1)), false},
        {"tall capsule reaching down into view", MeshKind::Capsule,
         placed({0, 6.5f, 10}, glm::vec3(1)), true},
        {"disc below, on edge", MeshKind::Disc, placed({0, -6.3f, 10}, glm::vec3(0.9f)), false},
        {"ring round the view", MeshKind::Ring, placed({0, 0, 10}, glm::vec3(40)), true},
    };
    for (const Case& c : cases) EXPECT_EQ(f.meshVisible(c.kind, c.model), c.visible) << c.what;

    EXPECT_TRUE(f.sphereVisible({0, 6.2f, 10}, 0.5f));   // reaches below the top edge
    EXPECT_FALSE(f.sphereVisible({0, 6.5f, 10}, 0.5f));  // wholly above
}

TEST(Frustum, DistanceLimitKeepsWhatReachesBackInside) {
    const Camera cam = testCamera();
    const Frustum f(cam.projection * cam.view, {0, 0, 0}, 30.0f);
    EXPECT_TRUE(f.meshVisible(MeshKind::Box, placed({0, 0, 20}, glm::vec3(1))));
    EXPECT_TRUE(f.meshVisible(MeshKind::Box, placed({0, 0, 30.4f}, glm::vec3(1))));
    EXPECT_FALSE(f.meshVisible(MeshKind::Box, placed({0, 0, 32}, glm::vec3(1))));
    EXPECT_FALSE(f.sphereVisible({0, 0, 32}, 1.0f));
    EXPECT_TRUE(f.sphereVisible({0, 0, 30.5f}, 1.0f));
}

TEST(Frustum, ScaleBoundHoldsForTurnedAndShearedMatrices) {
    EXPECT_NEAR(maxScale(placed({5, 0, 0}, {1, 3, 2}, 40)), 3.0f, 1e-4f);
    glm::mat4 shear(1.0f);
    shear[1][0] = 1.0f;  // y leans into x: stretches (1, 1) to length sqrt(5)
    const glm::vec3 stretched = glm::vec3(shear * glm::vec4(glm::normalize(glm::vec3(1, 1, 0)), 0));
    EXPECT_GE(maxScale(shear), glm::length(stretched));
}

// ---- in the renderer ---------------------------------------------------------------------------

TEST_F(WindowTest, OutOfViewThingsAreNotSubmittedAndPartlyVisibleOnesAre) {
    DrawList dl = scene({0, 1, -5});  // looks along +Z, far plane 500
    const glm::vec4 red(0.9f, 0.2f, 0.2f, 1), green(0.2f, 0.8f, 0.3f, 1);
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, 0}, glm::vec3(1), red));       // in view
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, -10}, glm::vec3(1), red));     // behind
    dl.meshes.push_back(meshAt(MeshKind::Sphere, {0, 1, 520}, glm::vec3(4), red));  // past far
    // A long box whose centre is far off to the left but whose end reaches into view.
    dl.meshes.push_back(meshAt(MeshKind::Box, {-21, 1, 3}, glm::vec3(40, 1, 1), green));
    MeshInstance glass = meshAt(MeshKind::Quad, {0, 1, -7}, glm::vec3(1), red);  // behind too
    glass.transparent = true;
    dl.meshes.push_back(glass);
    CharacterInstance runner, behind;
    runner.model = glm::translate(glm::mat4(1.0f), glm::vec3(1.5f, 0, 2));
    behind.model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -9));
    dl.characters = {runner, behind};
    dl.particles.push_back(Particle{{0, 2, 1}, 0.3f, glm::vec4(1), ParticleShape::Circle, 0});
    dl.particles.push_back(Particle{{0, 2, -8}, 0.3f, glm::vec4(1), ParticleShape::Circle, 0});
    dl.labels.push_back(Label3D{{0, 2.5f, 1}, "x2", 0.5f, glm::vec4(1), true});
    dl.labels.push_back(Label3D{{0, 2.5f, 600}, "x3", 0.5f, glm::vec4(1), true});

    const Frame f = draw(dl, "culling.png");
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.meshesDrawn, 2);
    EXPECT_EQ(s.meshesCulled, 3);
    EXPECT_EQ(s.charactersDrawn, 1);
    EXPECT_EQ(s.charactersCulled, 1);
    EXPECT_EQ(s.particlesDrawn, 1);
    EXPECT_EQ(s.particlesCulled, 1);
    if (renderer->font().loaded()) {
        EXPECT_EQ(s.labelsDrawn, 1);
        EXPECT_EQ(s.labelsCulled, 1);
    }
    // The long green box's end is really drawn.
    const glm::vec2 end = project(dl.camera, {-1.5f, 1, 2.5f});
    ASSERT_GT(end.x, 0);
    const glm::ivec4 p = f.at(int(end.x), int(end.y));
    EXPECT_GT(p.g, p.r + 40) << glm::to_string(p);
}

TEST_F(WindowTest, FogHidesFarThingsOnlyWhereTheSkyIsTheFogColour) {
    const glm::vec4 fogColor(0.17f, 0.11f, 0.08f, 1);
    DrawList dl = scene({0, 1, -5}, fogColor);
    dl.environment.fog = {true, fogColor, 6.0f, 30.0f};
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, 10}, glm::vec3(1), glm::vec4(1)));
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, 40}, glm::vec3(4), glm::vec4(1)));
    draw(dl);
    EXPECT_EQ(renderer->stats().meshesDrawn, 1);  // the far box would be fog on fog

    // Against a brighter sky the fully fogged box still shows as a dark shape: it is drawn.
    dl.environment.sky.top = dl.environment.sky.bottom = glm::vec4(0.6f, 0.8f, 1, 1);
    const Frame f = draw(dl);
    EXPECT_EQ(renderer->stats().meshesDrawn, 2);
    const glm::vec2 c = project(dl.camera, {1.5f, 1, 38});
    EXPECT_LE(colorDistance(f.at(int(c.x), int(c.y)), rgb8(fogColor)), 6);
}

}  // namespace
}  // namespace chonk_test
