// The trigger pairs kept between steps: only pairs whose objects moved or changed are tested
// again, so every kept result is checked here against a fresh exact test of the same pair, and
// the kept pairs against the broad phase's own list, on a scene where everything that can move
// a trigger does: bricks with triggers of their own knocked into flight, a kinematic mover,
// transform writes, a collider switched off and on, a body rebuilt, a collider destroyed.
#include "engine_fixture.h"

#include "platform/physics/physics.h"
#include "platform/physics/physics_internal.h"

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

    // Every kept pair holds what a fresh test finds now, the kept pairs are exactly the
    // broad phase's pairs with a trigger side, and the contacts are the union of their finds.
    void expectKeptPairsCurrent(int step) {
        std::set<std::pair<const void*, const void*>> cached, kept;
        btBroadphasePairArray& pairs =
            impl.broadphase->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            if ((a->getCollisionFlags() | b->getCollisionFlags()) &
                btCollisionObject::CF_NO_CONTACT_RESPONSE)
                cached.insert({a, b});
        }
        std::vector<PairKey> all;
        for (auto& [objects, record] : impl.triggerRecords) {
            kept.insert({record->a, record->b});
            TriggerRecord fresh;
            fresh.a = record->a;
            fresh.b = record->b;
            std::vector<PairKey> added, removed;
            impl.testRecord(fresh, added, removed);
            EXPECT_EQ(fresh.found, record->found) << "step " << step;
            all.insert(all.end(), record->found.begin(), record->found.end());
        }
        EXPECT_EQ(kept, cached) << "step " << step;
        sortUnique(all);
        EXPECT_EQ(all, impl.triggerPairs) << "step " << step;
    }
};

TEST_F(TriggerPairsTest, KeptResultsMatchAFreshTestWhateverMovesTheTriggers) {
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
        expectKeptPairsCurrent(step);
        if (HasFailure()) return;
    }
    int knocked = 0;
    for (Rigidbody* b : bricks) knocked += b->position().z > 5.2f;
    EXPECT_GT(knocked, 6);  // the scene did move the bricks' triggers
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

}  // namespace
