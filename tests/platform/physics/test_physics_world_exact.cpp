// Our dynamics world and dispatcher take shortcuts through Bullet's bounds update and pair walk
// (bounds handed over as they were, trigger pairs skipped by a flag check). They must leave
// Bullet exactly as its own code would: same poses to the bit, same pairs in the same order,
// same broad-phase stages. Two worlds are built alike here, one ours and one Bullet's own, and
// stepped side by side through falls, stacking, sleep, a kinematic mover, a trigger carried
// across the scene and a teleport.
#include "platform/physics/physics_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Bullet's own near phase, skipping trigger pairs as ours does.
void referenceNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if ((a->getCollisionFlags() | b->getCollisionFlags()) &
        btCollisionObject::CF_NO_CONTACT_RESPONSE)
        return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct Scene {
    bool ours = false;
    uint64_t revision = 1;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape floorShape{btVector3(20, 0.5f, 20)};
    btBoxShape brickShape{btVector3(0.5f, 0.25f, 0.25f)};
    btSphereShape ballShape{0.3f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;  // in the order they were added
    // The module's states: they carry the kept bounds our world hands over.
    std::vector<std::unique_ptr<PhysicsBodyState>> bodyStates;
    std::vector<std::unique_ptr<PhysicsColliderState>> colliderStates;
    btCollisionObject* mover = nullptr;    // kinematic body moved every step
    btCollisionObject* carried = nullptr;  // trigger carried along x every step
    btRigidBody* thrown = nullptr;         // teleported once

    explicit Scene(bool ourWorld) : ours(ourWorld) {
        if (ours) {
            dispatcher = std::make_unique<PhysicsDispatcher>(&config);
            world = std::make_unique<PhysicsDynamicsWorld>(dispatcher.get(), broadphase, &solver,
                                                           &config, revision);
        } else {
            dispatcher = std::make_unique<btCollisionDispatcher>(&config);
            world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase,
                                                              &solver, &config);
        }
        dispatcher->setNearCallback(&referenceNearCallback);
        world->setGravity(btVector3(0, btScalar(-9.81), 0));
        world->setForceUpdateAllAabbs(false);

        addCollider(&floorShape, btVector3(0, -0.5f, 0), btCollisionObject::CF_STATIC_OBJECT,
                    ISLAND_SLEEPING);
        // A wall of bricks that settles and falls asleep, and a ball dropped onto it.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                addBody(&brickShape, 1, btVector3(col * 1.02f - 1, 0.26f + row * 0.51f, 0));
        thrown = addBody(&ballShape, 2, btVector3(0.2f, 4, 0.1f));
        // Static triggers over the wall, and one carried through it.
        for (int i = 0; i < 3; ++i)
            addCollider(
                &brickShape, btVector3(i * 2.0f - 2, 1, 0),
                btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
                ISLAND_SLEEPING);
        carried = addCollider(
            &ballShape, btVector3(-6, 0.5f, 0),
            btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
            DISABLE_DEACTIVATION);
        auto* kinematic = addBody(&brickShape, 0, btVector3(-5, 0.26f, 2));
        kinematic->setCollisionFlags(kinematic->getCollisionFlags() |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
        kinematic->setActivationState(DISABLE_DEACTIVATION);
        mover = kinematic;
    }

    btRigidBody* addBody(btCollisionShape* shape, float mass, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        auto body = std::make_unique<btRigidBody>(info);
        auto state = std::make_unique<PhysicsBodyState>();
        body->setUserIndex(kBodyObject);
        body->setUserPointer(state.get());
        btRigidBody* raw = body.get();
        world->addRigidBody(raw, 1, -1);
        objects.push_back(std::move(body));
        bodyStates.push_back(std::move(state));
        return raw;
    }

    btCollisionObject* addCollider(btCollisionShape* shape, const btVector3& at, int flags,
                                   int activation) {
        auto obj = std::make_unique<btCollisionObject>();
        auto state = std::make_unique<PhysicsColliderState>();
        obj->setCollisionShape(shape);
        obj->setCollisionFlags(flags);
        obj->getWorldTransform().setOrigin(at);
        obj->setInterpolationWorldTransform(obj->getWorldTransform());
        obj->setUserIndex(kColliderObject);
        obj->setUserPointer(state.get());
        btCollisionObject* raw = obj.get();
        world->addCollisionObject(raw, 1, -1);
        raw->forceActivationState(activation);
        objects.push_back(std::move(obj));
        colliderStates.push_back(std::move(state));
        return raw;
    }

    void step(int i) {
        btTransform t = mover->getWorldTransform();
        t.setOrigin(t.getOrigin() + btVector3(0.05f, 0, 0));
        mover->setWorldTransform(t);
        btTransform c = carried->getWorldTransform();
        c.setOrigin(c.getOrigin() + btVector3(0.04f, 0, 0));
        carried->setWorldTransform(c);
        if (i == 200) {  // thrown back up: leaves its resting place at once
            btTransform up = thrown->getWorldTransform();
            up.setOrigin(btVector3(0.5f, 5, 0));
            thrown->setWorldTransform(up);
            thrown->setInterpolationWorldTransform(up);
            thrown->activate(true);
        }
        world->stepSimulation(btScalar(1.0 / 60), 0);
        // The after-step bounds update and pair pass the module runs for triggers.
        world->updateAabbs();
        broadphase.calculateOverlappingPairs(dispatcher.get());
    }
};

// Everything the next steps depend on, as text: each object's pose bits and activation, the
// pairs in the cache's order, and each broad-phase stage's list in order.
std::string stateOf(Scene& s) {
    std::string out;
    auto bits = [&out](const void* p, size_t n) {
        static const char* hex = "0123456789abcdef";
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            out += hex[b[i] >> 4];
            out += hex[b[i] & 15];
        }
    };
    for (auto& o : s.objects) {
        bits(&o->getWorldTransform(), sizeof(btTransform));
        out += " " + std::to_string(o->getActivationState()) + "\n";
    }
    btBroadphasePairArray& pairs =
        s.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i)
        out += std::to_string(pairs[i].m_pProxy0->m_uniqueId) + "-" +
               std::to_string(pairs[i].m_pProxy1->m_uniqueId) + " ";
    for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
        out += "\nstage " + std::to_string(stage) + ":";
        for (btDbvtProxy* p = s.broadphase.m_stageRoots[stage]; p; p = p->links[1])
            out += " " + std::to_string(p->m_uniqueId);
    }
    out += "\nupdates " + std::to_string(s.broadphase.m_updates_call) + " " +
           std::to_string(s.broadphase.m_updates_done);
    return out;
}

TEST(PhysicsWorldExact, StepsExactlyAsBulletsOwnWorld) {
    Scene ours(true), reference(false);
    int sleeping = 0;
    for (int i = 0; i < 400; ++i) {
        ours.step(i);
        reference.step(i);
        ASSERT_EQ(stateOf(ours), stateOf(reference)) << "after step " << i;
        if (i == 199)  // just before the throw
            for (auto& o : ours.objects)
                sleeping +=
                    o->getUserIndex() == kBodyObject && o->getActivationState() == ISLAND_SLEEPING;
    }
    // The scene went through what the shortcuts are for: resting objects whose bounds were
    // handed over, sleepers, and live trigger pairs.
    EXPECT_GT(sleeping, 4);
    int triggerPairs = 0;
    btBroadphasePairArray& pairs =
        ours.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        triggerPairs += ((a->getCollisionFlags() | b->getCollisionFlags()) &
                         btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    }
    EXPECT_GT(triggerPairs, 0);
    int kept = 0;
    for (auto& b : ours.bodyStates) kept += b->aabb.shape != nullptr;
    EXPECT_EQ(kept, static_cast<int>(ours.bodyStates.size()));
}

}  // namespace
