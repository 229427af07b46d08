/*
 * Checks the camera against hand-computed screen positions on a 1080 by 1920 screen, then checks
 * that the inverse calls and the matrices agree with those positions. The fixture supplies an
 * engine with input, the camera system and one camera; a test moves or turns that camera and reads
 * the result back. The projection tests run no frame, while the virtual camera test needs one
 * after each change, because the frame is what moves the winning pose and lens onto the main
 * camera.
 */
#include "engine_fixture.h"

#include "platform/render/camera.h"
#include "platform/ui/input.h"
#include "platform/render/render.h"
#include "platform/render/virtual_camera.h"

#include <cmath>

using namespace eng;
using enginetest::EngineFixture;

namespace {

struct CameraTest : EngineFixture {
    // Members initialise in declaration order, so both systems are installed before the camera
    // component is added.
    Input& input = engine.install<Input>();
    Cameras& cameras = engine.install<Cameras>();
    Camera& cam = engine.createObject("Main Camera").addComponent<Camera>();
};

void expectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(CameraTest, WorldPointsLandWhereTheProjectionPutsThem) {
    const float t = std::tan(30 * kDeg2Rad);  // half of the default 60 degree view
    const float aspect = 1080.0f / 1920.0f;
    struct Case {
        Vec3 world, screen;
    };
    // Screen x and y are pixels and z is the depth along the view direction, not the distance. The
    // last case sits at half the view's half width: -0.5 of 540 pixels left of 540 gives 270.
    const Case cases[] = {
        {{0, 0, 10}, {540, 960, 10}},                     // straight ahead: screen centre
        {{0, 10 * t, 10}, {540, 0, 10}},                  // top edge (y grows down)
        {{0, -5 * t, 5}, {540, 1920, 5}},                 // bottom edge
        {{10 * t * aspect, 0, 10}, {1080, 960, 10}},      // right edge
        {{-5 * t * aspect * 0.5f, 0, 5}, {270, 960, 5}},  // halfway to the left edge
    };
    for (const Case& c : cases)
        expectNear(cam.worldToScreenPoint(c.world), c.screen, 0.01f, "at the origin");

    // Moved and turned to look along +X: the same holds in its own frame.
    cam.transform().setPosition({1, 2, 3});
    cam.transform().setEulerAngles({0, 90, 0});
    expectNear(cam.worldToScreenPoint({11, 2, 3}), {540, 960, 10}, 0.01f, "turned");
    // The camera stands at x = 1 and looks along +X, so x = -4 has depth -5.
    const Vec3 behind = cam.worldToScreenPoint({-4, 2, 3});
    EXPECT_LT(behind.z, 0) << "a point behind the camera is flagged by a negative depth";

    // Another screen: the centre follows it.
    input.setScreenSize(540, 960);
    expectNear(cam.worldToScreenPoint({11, 2, 3}), {270, 480, 10}, 0.01f, "smaller screen");
}

TEST_F(CameraTest, ScreenPointsGoBackToTheWorldAndMatchTheMatrices) {
    cam.transform().setPosition({0, 5, -10});
    cam.transform().setEulerAngles({20, 10, 0});
    cam.fieldOfView = 50;
    const Vec3 p(1.5f, 2.0f, 8.0f);
    const Vec3 s = cam.worldToScreenPoint(p);
    ASSERT_GT(s.z, 0);
    // The depth in s.z is what makes the way back unique; x and y alone only give a ray.
    expectNear(cam.screenToWorldPoint(s), p, 1e-3f, "round trip");

    const Ray ray = cam.screenPointToRay(Vec2(s));
    const Vec3 toP = glm::normalize(p - cam.transform().position());
    expectNear(ray.direction, toP, 1e-4f, "ray through the point");
    // The ray starts on the near plane, so off the view axis its origin is slightly farther away
    // than nearClipPlane, hence the loose tolerance.
    EXPECT_NEAR(glm::length(ray.origin - cam.transform().position()), cam.nearClipPlane, 0.05f);

    const Vec4 clip = cam.projectionMatrix() * cam.viewMatrix() * Vec4(p, 1);
    const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, s.x, 0.05f);
    // Clip space has y up and the screen has y down, so y is flipped here but x is not.
    EXPECT_NEAR((1 - ndc.y) * 0.5f * 1920, s.y, 0.05f);
    EXPECT_GT(clip.w, 0);
}

TEST_F(CameraTest, MainCameraFollowsTheLiveVirtualCamera) {
    RenderWorld& render = engine.install<RenderWorld>();
    Object& rig = engine.createObject("Rig");
    rig.transform().setPosition({0, 4, -6});
    VirtualCamera& low = rig.addComponent<VirtualCamera>();
    low.priority = 5;
    low.farClipPlane = 300;
    Object& other = engine.createObject("Finale");
    other.transform().setPosition({0, 10, 50});
    other.transform().setEulerAngles({30, 0, 0});
    VirtualCamera& high = other.addComponent<VirtualCamera>();
    high.priority = 20;
    high.fieldOfView = 40;

    engine.frame(0.02);
    EXPECT_TRUE(high.isLive());
    expectNear(cam.transform().position(), {0, 10, 50}, 1e-4f, "takes the higher priority");
    EXPECT_FLOAT_EQ(cam.fieldOfView, 40);
    EXPECT_NEAR(quatAngle(cam.transform().rotation(), eulerToQuat({30, 0, 0})), 0, 0.1f);

    // The live camera goes: the next one takes over, with its own lens.
    other.setActive(false);
    // The move comes after the last frame, so the main camera must read the rig's current
    // position, not one kept from before.
    rig.transform().setPosition({1, 4, -6});  // moved this frame (as the rig does in LateUpdate)
    engine.frame(0.02);
    expectNear(cam.transform().position(), {1, 4, -6}, 1e-4f, "falls back");
    EXPECT_FLOAT_EQ(cam.farClipPlane, 300);
    EXPECT_FLOAT_EQ(render.camera().farClip, 300) << "the view is handed to the renderer";
    expectNear(render.camera().position, {1, 4, -6}, 1e-4f, "renderer view position");

    // Equal priorities: the one enabled last wins.
    high.priority = 5;
    // low stayed enabled throughout, so switching the other object back on makes high the later of
    // the two at priority 5.
    other.setActive(true);
    engine.frame(0.02);
    EXPECT_TRUE(high.isLive());
    EXPECT_FALSE(low.isLive());
}

TEST_F(CameraTest, MainCameraIsTheFirstLiveCandidate) {
    EXPECT_EQ(Camera::main(engine), &cam);
    // The flag was on by default. With it off, the tag alone is enough to qualify again.
    cam.isMain = false;
    EXPECT_EQ(Camera::main(engine), nullptr);
    cam.object().setTag("MainCamera");
    EXPECT_EQ(Camera::main(engine), &cam);
    Camera& second = engine.createObject("Second").addComponent<Camera>();
    // Being disabled outweighs the tag, so the search moves on to the second camera, which
    // qualifies by its default flag.
    cam.setEnabled(false);
    EXPECT_EQ(Camera::main(engine), &second);
}

}  // namespace
