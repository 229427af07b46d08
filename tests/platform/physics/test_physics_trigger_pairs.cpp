// The trigger pairs: the sensors are tested against the trigger volumes the index finds near
// them, with closed-form tests of the shapes. Every step's pairs are checked here against
// Bullet's general test of every pair of colliders, on a scene where everything that can move a
// trigger does: bricks with triggers of their own knocked into flight, a kinematic mover,
// transform writes, a collider switched off and on, a body rebuilt, a collider destroyed.
#include "engine_fixture.h"

#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace eng;

namespace {

class StayCounter : public Component {
    ENG_COMPONENT(StayCounter)
  public:
    int stays = 0;
    void OnTriggerStay(Collider&) override { ++stays; }
};

class EnterCounter : public Component {
    ENG_COMPONENT(EnterCounter)
  public:
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};

struct TriggerPairsTest : enginetest::EngineFixture {
    Physics& physics = engine.install<Physics>();
    Physics::Impl& impl = PhysicsAccess::impl(physics);

    Object& make(const std::string& name, const Vec3& pos) {
        Object& o = engine.createObject(name);
        o.transform().setPosition(pos);
        return o;
    }
    BoxCollider& box(Object& o, const Vec3& size, bool trigger, const Vec3& center = Vec3(0)) {
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        b.center = center;
        return b;
    }

    // A collider's world pose as the step left it.
    static btTransform poseOf(const PhysicsColliderState& c) {
        return c.object ? c.object->getWorldTransform()
                        : c.body->body->getWorldTransform() * c.local;
    }
    // Bullet's general test (GJK on the cores, then the margins), for every pair of colliders.
    static bool gjkTouch(const PhysicsColliderState& x, const PhysicsColliderState& y) {
        const auto* a = static_cast<const btConvexShape*>(x.shape.get());
        const auto* b = static_cast<const btConvexShape*>(y.shape.get());
        const btTransform ta = poseOf(x), tb = poseOf(y);
        btGjkEpaSolver2::sResults r;
        if (!btGjkEpaSolver2::Distance(a, ta, b, tb, tb.getOrigin() - ta.getOrigin(), r))
            return r.status == btGjkEpaSolver2::sResults::Penetrating;
        return r.distance <= a->getMargin() + b->getMargin();
    }

    // The pairs found through the index and the closed-form tests are exactly those a test of
    // every pair of colliders finds.
    void expectPairsAsEveryPairTested(int step) {
        std::vector<PairKey> all;
        for (auto& x : impl.colliders)
            for (auto& y : impl.colliders) {
                if (x->id >= y->id || !x->built || !y->built) continue;
                if (!(x->sensor || y->sensor) || !impl.mayPair(*x, *y)) continue;
                if (gjkTouch(*x, *y)) all.push_back(makePair(x->id, y->id));
            }
        sortUnique(all);
        EXPECT_EQ(all, impl.triggerPairs) << "step " << step;
    }
};

TEST_F(TriggerPairsTest, PairsAreThoseOfEveryPairTestedWhateverMovesTheTriggers) {
    Object& ground = make("Ground", Vec3(0, -0.5f, 0));
    box(ground, Vec3(20, 1, 40), false);
    // A wall of bricks, each a kinematic body with a solid box and a wider trigger of its own
    // that overlaps its neighbours'.
    std::vector<Rigidbody*> bricks;
    for (int i = 0; i < 12; ++i) {
        Object& b = make("Brick", Vec3(-1.5f + 0.75f * (i % 4), 0.25f + 0.5f * (i / 4), 5));
        b.transform().setLocalScale(Vec3(0.73f, 0.48f, 0.4f));
        auto& rb = b.addComponent<Rigidbody>();
        rb.isKinematic = true;
        box(b, Vec3(1), false);
        box(b, Vec3(1.04f, 1.04f, 2.5f), true, Vec3(0, 0, -0.6f));
        b.addComponent<EnterCounter>();
        bricks.push_back(&rb);
    }
    // Static food triggers on the way and a kinematic runner driving through them.
    std::vector<Object*> food;
    for (int i = 0; i < 4; ++i) {
        Object& f = make("Food", Vec3(0, 0.5f, 1.0f + i));
        box(f, Vec3(0.8f), true);
        food.push_back(&f);
    }
    Object& runner = make("Runner", Vec3(0, 1, 0));
    runner.setTag("Player");
    auto& capsule = runner.addComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2;
    auto& runnerBody = runner.addComponent<Rigidbody>();
    runnerBody.isKinematic = true;
    runner.addComponent<StayCounter>();

    size_t pairsSeen = 0;
    for (int step = 1; step <= 160; ++step) {
        if (step <= 100) runnerBody.movePosition(Vec3(0, 1, 0.08f * static_cast<float>(step)));
        if (step == 45)
            for (size_t i = 0; i < bricks.size(); ++i) {
                bricks[i]->isKinematic = false;
                bricks[i]->addForce(Vec3(0.3f * (static_cast<float>(i % 3) - 1), 2, 4),
                                    ForceMode::Impulse);
            }
        if (step == 20) food[1]->transform().setPosition(Vec3(0, 0.5f, 3.5f));  // static move
        if (step == 30) food[2]->getComponent<BoxCollider>()->setEnabled(false);
        if (step == 34) food[2]->getComponent<BoxCollider>()->setEnabled(true);
        if (step == 60) engine.destroy(*food[3]);
        if (step == 70) runnerBody.isKinematic = false;  // rebuilt as a dynamic body
        if (step == 72) runnerBody.isKinematic = true;
        if (step == 120) runner.transform().setPosition(Vec3(0, 1, 5));  // teleport into bricks
        engine.frame(0.02);
        expectPairsAsEveryPairTested(step);
        pairsSeen += impl.triggerPairs.size();
        if (HasFailure()) return;
    }
    int knocked = 0;
    for (Rigidbody* b : bricks) knocked += b->position().z > 5.2f;
    EXPECT_GT(knocked, 6);  // the scene did move the bricks' triggers
    EXPECT_GT(pairsSeen, 300u);
}

TEST_F(TriggerPairsTest, StaysReachAComponentThatStartsListeningWhileInside) {
    Object& zone = make("Zone", Vec3(0, 0, 0));
    box(zone, Vec3(4, 4, 4), true);
    Object& sleeper = make("Sleeper", Vec3(0, 0, 0));
    sleeper.addComponent<SphereCollider>().radius = 0.3f;
    auto& rb = sleeper.addComponent<Rigidbody>();
    rb.useGravity = false;
    auto& enters = sleeper.addComponent<EnterCounter>();
    for (int i = 0; i < 10; ++i) engine.frame(0.02);
    EXPECT_EQ(enters.enters, 1);
    // Nobody heard the stays so far; a listener added now hears one every step from the next.
    auto& stays = zone.addComponent<StayCounter>();
    for (int i = 0; i < 5; ++i) engine.frame(0.02);
    EXPECT_EQ(stays.stays, 5);
    // And it stops hearing them once the pair ends.
    sleeper.setActive(false);
    for (int i = 0; i < 3; ++i) engine.frame(0.02);
    EXPECT_EQ(stays.stays, 5);
}

TEST_F(TriggerPairsTest, WithSensorTagsOnlyTheTaggedMeetTheVolumes) {
    physics.setSensorTags({"Player"});
    // A brick in the runner's way and three side by side off it, each a body with a trigger
    // wider than itself: untagged, they would meet each other's triggers; with tagged sensors
    // only, they meet nothing but the runner.
    std::vector<EnterCounter*> bricks;
    for (int i = 0; i < 4; ++i) {
        const float x = i == 0 ? 0.0f : 1.5f + 0.5f * static_cast<float>(i);
        Object& b = make("Brick", Vec3(x, 0.25f, 5));
        b.addComponent<Rigidbody>().isKinematic = true;
        box(b, Vec3(0.5f), false);
        box(b, Vec3(0.7f, 0.7f, 0.7f), true);
        bricks.push_back(&b.addComponent<EnterCounter>());
    }
    Object& food = make("Food", Vec3(0, 0.5f, 2));
    box(food, Vec3(0.8f), true);
    auto& foodEnters = food.addComponent<EnterCounter>();
    Object& runner = make("Runner", Vec3(0, 0.5f, 0));
    runner.setTag("Player");
    runner.addComponent<SphereCollider>().radius = 0.4f;
    auto& body = runner.addComponent<Rigidbody>();
    body.isKinematic = true;
    for (int step = 1; step <= 60; ++step) {
        body.movePosition(Vec3(0, 0.5f, 0.1f * static_cast<float>(step)));
        engine.frame(0.02);
        for (const PairKey p : impl.triggerPairs) {
            const PhysicsColliderState* a = impl.colliderById.at(firstOf(p));
            const PhysicsColliderState* b = impl.colliderById.at(secondOf(p));
            EXPECT_TRUE(a->comp->object().compareTag("Player") ||
                        b->comp->object().compareTag("Player"))
                << "step " << step;
        }
    }
    EXPECT_EQ(foodEnters.enters, 1);
    EXPECT_EQ(bricks[0]->enters, 1);  // the runner ran into the first brick
    for (size_t i = 1; i < bricks.size(); ++i) EXPECT_EQ(bricks[i]->enters, 0) << i;
    // Without tags every collider on a body is a sensor again: the bricks meet their neighbours.
    physics.setSensorTags({});
    engine.frame(0.02);
    EXPECT_GT(bricks[2]->enters, 0);
}

}  // namespace
