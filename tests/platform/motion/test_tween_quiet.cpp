// Endless idle loops of things far from the main camera go quiet (their target is not written)
// and show exactly the state they would have had once the camera comes near again. Two
// engines play the same loops side by side, one with the camera always near.
#include "platform/core/engine.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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
    Tween spin;                   // the food's turning loop
    // `beforeLoops` runs once the objects are made, before their loops are.
    explicit Scene(const Vec3& camAt, const std::function<void(Scene&)>& beforeLoops = {}) {
        Object& c = engine.createObject("Camera");
        c.addComponent<Camera>().isMain = true;
        cam = &c.transform();
        cam->setPosition(camAt);
        food = &item("Food", Vec3(0, 0, 300));
        solid = &item("Solid", Vec3(0, 0, 300));
        solid->object().addComponent<BoxCollider>();
        finite = &item("Finite", Vec3(0, 0, 300));
        if (beforeLoops) beforeLoops(*this);
        // The food's idle loops, and the same on the other two.
        for (Transform* t : {food, solid, finite}) {
            const bool endless = t != finite;
            Tween turn = tw.localRotateBy(*t, Vec3(0, 360, 0), 4)
                             .setEase(Ease::Linear)
                             .setLoops(endless ? -1 : 40, LoopType::Restart);
            if (t == food) spin = turn;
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

// The camera comes near `far`'s food; from then on it must show what `near`'s does.
void expectSameOnceNear(Scene& far, Scene& near) {
    far.cam->setPosition(Vec3(0, 0, 290));
    near.cam->setPosition(Vec3(0, 0, 290));
    for (int i = 0; i < 120; ++i) {
        far.frames(1);
        near.frames(1);
        ASSERT_TRUE(sameBits(*far.food, *near.food)) << "frame " << i;
    }
}

TEST(TweenQuiet, HandlesAndControlsSeeASleepingLoopAsIfItHadPlayed) {
    Scene far(Vec3(0, 0, 0));
    Scene near(Vec3(0, 0, 290));
    far.frames(200);
    near.frames(200);
    // Reading its clock through the handle: the very same as the loop that played.
    EXPECT_EQ(far.spin.elapsed(), near.spin.elapsed());
    EXPECT_EQ(far.spin.completedLoops(), near.spin.completedLoops());
    EXPECT_EQ(far.tw.activeCount(), near.tw.activeCount());
    EXPECT_TRUE(far.tw.isTweening(*far.food));
    far.frames(100);
    near.frames(100);
    // Paused while asleep for a while, then played on.
    far.tw.pause(*far.food);
    near.tw.pause(*near.food);
    far.frames(77);
    near.frames(77);
    EXPECT_EQ(far.spin.elapsed(), near.spin.elapsed());
    far.tw.play(*far.food);
    near.tw.play(*near.food);
    far.frames(150);
    near.frames(150);
    expectSameOnceNear(far, near);
    EXPECT_EQ(far.spin.elapsed(), near.spin.elapsed());
}

TEST(TweenQuiet, UnevenFrameStepsAreReplayedExactly) {
    Scene far(Vec3(0, 0, 0));
    Scene near(Vec3(0, 0, 290));
    for (int i = 0; i < 1500; ++i) {  // a different step nearly every frame
        const double dt = kDt + 0.0013 * (i % 7) + 1e-7 * (i % 101);
        far.engine.frame(dt);
        near.engine.frame(dt);
    }
    EXPECT_EQ(far.spin.elapsed(), near.spin.elapsed());
    EXPECT_EQ(far.spin.completedLoops(), near.spin.completedLoops());
    expectSameOnceNear(far, near);
}

TEST(TweenQuiet, KilledWhileAsleepStaysDead) {
    Scene far(Vec3(0, 0, 0));
    far.frames(100);
    const size_t before = far.tw.activeCount();
    EXPECT_EQ(far.tw.kill(*far.food), 3);
    EXPECT_FALSE(far.tw.isTweening(*far.food));
    EXPECT_FALSE(far.spin.isActive());
    EXPECT_EQ(far.tw.activeCount(), before - 3);
    const uint64_t stamp = far.food->writeStamp();
    far.cam->setPosition(Vec3(0, 0, 290));
    far.frames(60);
    EXPECT_EQ(far.food->writeStamp(), stamp);
    EXPECT_EQ(far.tw.kill(*far.food), 0);
}

// A callback of another tween pauses the sleeping food in the middle of a phase: the food must
// have had that phase's step if it was made before the caller, and not if made after it.
TEST(TweenQuiet, PausedFromACallbackKeepsItsPlaceInTheFrame) {
    for (const bool callerFirst : {true, false}) {
        SCOPED_TRACE(callerFirst ? "caller made first" : "caller made last");
        auto caller = [callerFirst](Scene& s) {
            s.tw.fromTo(*s.cam, 0.0f, 1.0f, 3.0f, [](float) {}).onComplete([&s] {
                s.tw.pause(*s.food);
            });
        };
        auto first = [&](Scene& s) {
            if (callerFirst) caller(s);
        };
        Scene far(Vec3(0, 0, 0), first);
        Scene near(Vec3(0, 0, 290), first);
        if (!callerFirst) {
            caller(far);
            caller(near);
        }
        far.frames(240);
        near.frames(240);
        EXPECT_EQ(far.spin.elapsed(), near.spin.elapsed());
        far.tw.play(*far.food);
        near.tw.play(*near.food);
        expectSameOnceNear(far, near);
    }
}

// Something carrying the food towards the camera (a moving parent): it is written again from
// the first frame it is within the quiet distance.
TEST(TweenQuiet, AThingMovingNearIsWrittenOnTime) {
    Scene far(Vec3(0, 0, 0));
    Scene follow(Vec3(0, 0, 300));  // its camera rides along: never asleep
    Transform* farRoot = far.food->parent();
    Transform* followRoot = follow.food->parent();
    int compared = 0;
    for (int i = 0; i < 900; ++i) {
        const Vec3 at(0, 0, 300.0f - 0.3f * static_cast<float>(i));  // 18 m/s
        farRoot->setPosition(at);
        followRoot->setPosition(at);
        follow.cam->setPosition(at);
        far.frames(1);
        follow.frames(1);
        if (at.z < 79.9f) {
            ASSERT_TRUE(sameBits(*far.food, *follow.food)) << "frame " << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

}  // namespace
