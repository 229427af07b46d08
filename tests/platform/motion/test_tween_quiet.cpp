// Endless idle loops of things far from the main camera go quiet (their target is not written)
// and show exactly the state they would have had once the camera comes near again. Two
// engines play the same loops side by side, one with the camera always near.
#include "platform/core/engine.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace eng;

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Scene {
    ServiceSet services;
    Engine engine{services.view()};
    Tweens& tw = engine.install<Tweens>();
    Transform* cam = nullptr;
    Transform* food = nullptr;    // looks only: may go quiet
    Transform* solid = nullptr;   // carries a collider: always written
    Transform* finite = nullptr;  // a loop that ends: always written
    explicit Scene(const Vec3& camAt) {
        Object& c = engine.createObject("Camera");
        c.addComponent<Camera>().isMain = true;
        cam = &c.transform();
        cam->setPosition(camAt);
        food = &item("Food", Vec3(0, 0, 300));
        solid = &item("Solid", Vec3(0, 0, 300));
        solid->object().addComponent<BoxCollider>();
        finite = &item("Finite", Vec3(0, 0, 300));
        // The food's idle loops, and the same on the other two.
        for (Transform* t : {food, solid, finite}) {
            const bool endless = t != finite;
            tw.localRotateBy(*t, Vec3(0, 360, 0), 4)
                .setEase(Ease::Linear)
                .setLoops(endless ? -1 : 40, LoopType::Restart);
            tw.localMoveY(*t, 0.5f, 2).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
            tw.scale(*t, Vec3(1.1f), 2).setEase(Ease::Linear).setLoops(-1, LoopType::Yoyo);
        }
    }
    Transform& item(const char* name, const Vec3& at) {
        Object& root = engine.createObject(name);
        root.transform().setPosition(at);
        Object& mesh = engine.createObject("Mesh", &root.transform());
        return mesh.transform();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
};

bool sameBits(const Transform& a, const Transform& b) {
    const Vec3 pa = a.localPosition(), pb = b.localPosition();
    const Vec3 sa = a.localScale(), sb = b.localScale();
    const Quat ra = a.localRotation(), rb = b.localRotation();
    return std::memcmp(&pa, &pb, sizeof pa) == 0 && std::memcmp(&sa, &sb, sizeof sa) == 0 &&
           std::memcmp(&ra, &rb, sizeof ra) == 0;
}

TEST(TweenQuiet, FarLoopsAreNotWrittenAndComeBackInTheStateTheyWouldHaveHad) {
    Scene far(Vec3(0, 0, 0));  // 300 m away
    Scene near(Vec3(0, 0, 290));
    far.frames(30);
    near.frames(30);
    const uint64_t foodStamp = far.food->writeStamp();
    const uint64_t solidStamp = far.solid->writeStamp();
    const uint64_t finiteStamp = far.finite->writeStamp();
    far.frames(200);
    near.frames(200);
    EXPECT_EQ(far.food->writeStamp(), foodStamp);      // quiet
    EXPECT_NE(far.solid->writeStamp(), solidStamp);    // something may read it
    EXPECT_NE(far.finite->writeStamp(), finiteStamp);  // its end must come on time
    EXPECT_FALSE(sameBits(*far.food, *near.food));     // stale while nobody looks
    EXPECT_TRUE(sameBits(*far.solid, *near.solid));
    // The camera comes near: within a few frames the food shows what it would have shown.
    far.cam->setPosition(Vec3(0, 0, 290));
    for (int i = 0; i < 8; ++i) {
        far.frames(1);
        near.frames(1);
    }
    for (int i = 0; i < 300; ++i) {
        far.frames(1);
        near.frames(1);
        ASSERT_TRUE(sameBits(*far.food, *near.food)) << "frame " << i;
    }
    EXPECT_TRUE(sameBits(*far.finite, *near.finite));
}

}  // namespace
