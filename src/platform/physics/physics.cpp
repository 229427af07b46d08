// The physics module: the step, the collision matrix and the scene queries.
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <cmath>

namespace eng {

// Connects engine components to a Bullet world: it registers bodies, colliders, areas and joints,
// advances the simulation and answers ray and sphere queries. Its members work on one shared Impl,
// which holds the world, the layer masks and the state records that components map to. A fixed
// step simulates first, then runs the trigger, collision and area passes, and dispatches last.
// Queries synchronise the Impl before testing, filter candidates through one shared predicate, and
// translate Bullet objects back into colliders.
Physics& Component::physics() const { return engine().get<Physics>(); }

Physics::Physics(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    // Components awoken before the module was installed join now.
    for (Object* o : engine.liveObjects()) {
        // The live list can hold null entries and objects already marked destroyed, so both are
        // skipped before their components are read.
        if (!o || o->destroyed()) continue;
        for (const auto& c : o->components()) {
            if (!c->awoken()) continue;
            if (auto* r = dynamic_cast<Rigidbody*>(c.get()))
                impl_->addBody(*r);
            else if (auto* k = dynamic_cast<Collider*>(c.get()))
                impl_->addCollider(*k);
            else if (auto* a = dynamic_cast<Collider2D*>(c.get()))
                impl_->addArea(*a);
            else if (auto* j = dynamic_cast<Joint*>(c.get()))
                impl_->addJoint(*j);
        }
    }
}

Physics::~Physics() = default;

Vec3 Physics::gravity() const { return fromBt(impl_->world->getGravity()); }

// Bullet integrates each body with its own stored gravity, so the new value is also pushed to the
// bodies in the world. Kinematic bodies and those with useGravity off are left out, otherwise they
// would be handed a pull they opted out of.
void Physics::setGravity(const Vec3& g) {
    Impl& m = *impl_;
    m.world->setGravity(toBt(g));
    for (auto& b : m.bodies)
        if (b->inWorld && b->useGravity && !b->kinematic) b->body->setGravity(toBt(g));
}

void Physics::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= layers::Count || b >= layers::Count) return;
    Impl& m = *impl_;
    const uint32_t before = m.layerMask[a];
    // Both rows are written to keep the matrix symmetric: for a = 3 and b = 5, row 3 changes bit 5
    // and row 5 changes bit 3.
    if (collide) {
        m.layerMask[a] |= layerBit(b);
        m.layerMask[b] |= layerBit(a);
    } else {
        m.layerMask[a] &= ~layerBit(b);
        m.layerMask[b] &= ~layerBit(a);
    }
    // Comparing one row is enough because the two bits change together. Repeating the current
    // setting leaves rebuildAll untouched.
    if (m.layerMask[a] != before) m.rebuildAll = true;
}

bool Physics::layerCollision(int a, int b) const {
    if (a < 0 || b < 0 || a >= layers::Count || b >= layers::Count) return false;
    return impl_->collides(a, b);
}

uint64_t Physics::stepCount() const { return impl_->steps; }

// Returns the start and end poses of bodies that moved in the latest step. Each entry points at
// the body's own Transform rather than a copy, so it must not outlive that component.
std::vector<Physics::StepMotion> Physics::stepMotions() const {
    std::vector<StepMotion> out;
    for (const auto& bp : impl_->bodies) {
        const PhysicsBodyState& b = *bp;
        // A record whose motionStep is not the current step count holds poses from an earlier
        // step.
        if (!b.inWorld || b.motionStep != impl_->steps) continue;
        const Transform& t = b.comp->transform();
        StepMotion m{&t, b.stepFrom, b.stepTo, b.stepFromRotation, b.stepToRotation};
        // A position that no longer equals stepTo was changed after the step, so both ends
        // collapse onto the current one and no path is reported across the jump. With stepFrom at
        // x = 0, stepTo at x = 1 and the transform now at x = 5, from and to both become 5.
        // Rotation is judged separately, so a moved body can still report its turn.
        if (t.position() != b.stepTo) m.from = m.to = t.position();
        if (t.rotation() != b.stepToRotation) m.fromRotation = m.toRotation = t.rotation();
        if (m.from == m.to && m.fromRotation == m.toRotation) continue;
        out.push_back(m);
    }
    return out;
}

// Counts bodies currently in the world; registered bodies outside it are not included.
size_t Physics::simulatedBodyCount() const {
    size_t n = 0;
    for (auto& b : impl_->bodies)
        if (b->inWorld) ++n;
    return n;
}

size_t Physics::simulatedJointCount() const {
    size_t n = 0;
    for (auto& j : impl_->joints)
        if (j->constraint) ++n;
    return n;
}

// Replaces the whole list, then has existing sensors reviewed against the new tags.
void Physics::setSensorTags(std::vector<std::string> tags) {
    impl_->sensorTags = std::move(tags);
    impl_->reviewSensors();
}

const std::vector<std::string>& Physics::sensorTags() const { return impl_->sensorTags; }

void Physics::fixedStep(double dt) {
    Impl& m = *impl_;
    m.step(dt);
    m.detectTriggers();
    m.detectCollisions();
    m.detectAreas();
    m.dispatch();
}

// Detaches a component from the simulation by its kind. A component without a state record was
// never registered or is already detached, and is ignored.
void Physics::componentDestroyed(Component& c) {
    if (auto* r = dynamic_cast<Rigidbody*>(&c)) {
        if (PhysicsBodyState* s = PhysicsAccess::state(*r)) impl_->removeBody(*s);
    } else if (auto* k = dynamic_cast<Collider*>(&c)) {
        if (PhysicsColliderState* s = PhysicsAccess::state(*k)) impl_->removeCollider(*s);
    } else if (auto* a = dynamic_cast<Collider2D*>(&c)) {
        if (PhysicsArea2DState* s = PhysicsAccess::state(*a)) impl_->removeArea(*s);
    } else if (auto* j = dynamic_cast<Joint*>(&c)) {
        if (PhysicsJointState* s = PhysicsAccess::state(*j)) impl_->removeJoint(*s);
    }
}

// ---- queries ---------------------------------------------------------------------------------
namespace {

bool queryAccepts(const Physics::Impl& m, const btCollisionObject& o, uint32_t mask,
                  bool hitTriggers) {
    // The user index is checked before sideOf, so only body and collider objects are resolved to a
    // side.
    if (o.getUserIndex() != kBodyObject && o.getUserIndex() != kColliderObject) return false;
    const PairSide s = m.sideOf(o);
    if (s.emptyBody) return false;
    if (s.trigger && !hitTriggers) return false;
    // Masking the layer with 31 keeps the shift within the 32 bits of the mask. Layer 5 passes
    // when bit 5 (0x20) is set.
    return (mask >> (s.layer & 31)) & 1u;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const Physics::Impl& m, uint32_t mask,
                bool triggers)
        : ClosestRayResultCallback(from, to), impl(m), layerMask(mask), hitTriggers(triggers) {}
    // Replaces Bullet's default group and mask test with the query's own layer and trigger rules.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return queryAccepts(impl, *static_cast<const btCollisionObject*>(proxy->m_clientObject),
                            layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Bullet passes a compound's child index in m_triangleIndex. Storing it with each accepted
        // hit keeps it paired with the closest object; -1 means there was no shape information.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
    const Physics::Impl& impl;
    uint32_t layerMask;
    bool hitTriggers;
    int childIndex = -1;
};

// Collects the colliders touching the query object. One collider may be added several times, once
// per contact point, so the caller removes duplicates.
struct SphereCallback : btCollisionWorld::ContactResultCallback {
    SphereCallback(const Physics::Impl& m, const btCollisionObject* q, uint32_t mask, bool triggers)
        : impl(m), query(q), layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return queryAccepts(impl, *static_cast<const btCollisionObject*>(proxy->m_clientObject),
                            layerMask, hitTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports near misses with a positive distance; only touching or penetrating
        // points count.
        if (cp.getDistance() > 0) return 0;
        // The query object can arrive on either side of the pair, so the other side is the hit.
        const btCollisionObjectWrapper* hit = w0->getCollisionObject() == query ? w1 : w0;
        if (auto* c =
                static_cast<PhysicsColliderState*>(hit->getCollisionShape()->getUserPointer()))
            found.push_back(c);
        return 0;
    }
    const Physics::Impl& impl;
    const btCollisionObject* query;
    uint32_t layerMask;
    bool hitTriggers;
    std::vector<PhysicsColliderState*> found;
};

}  // namespace

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      uint32_t layerMask, RaycastHit& out, bool hitTriggers) {
    Impl& m = *impl_;
    const float len = glm::length(direction);
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(len > 0) || !(maxDistance > 0)) return false;
    m.sync();
    constexpr float kFar = 1e5f;  // "unlimited" rays stop 100 km out
    const float reach = std::min(maxDistance, kFar);
    const Vec3 dir = direction / len;
    const btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
    RayCallback cb(from, to, m, layerMask, hitTriggers);
    m.world->rayTest(from, to, cb);
    // The same callback is reused, so its closest hit so far carries over into the trigger test.
    if (hitTriggers) m.rayTestTriggers(from, to, layerMask, cb);
    if (!cb.hasHit()) return false;
    PhysicsColliderState* c = colliderOf(cb.m_collisionObject, cb.childIndex);
    if (!c) return false;
    out.point = fromBt(cb.m_hitPointWorld);
    const Vec3 n = fromBt(cb.m_hitNormalWorld);
    // Normalising a zero-length normal would divide by zero, so it is passed through unchanged.
    out.normal = glm::length(n) > 0 ? glm::normalize(n) : n;
    // The fraction runs along the clamped ray, not the requested length: a reach of 10 and a
    // fraction of 0.25 give a distance of 2.5.
    out.distance = cb.m_closestHitFraction * reach;
    out.collider = c->comp;
    out.rigidbody = c->body ? c->body->comp : nullptr;
    return true;
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                              bool hitTriggers) {
    Impl& m = *impl_;
    std::vector<Collider*> out;
    if (!(radius > 0)) return out;
    m.sync();
    // The sphere and its object live on the stack and are never added to the world; they serve
    // only as input to the contact tests.
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    query.setUserIndex(kQueryObject);
    SphereCallback cb(m, &query, layerMask, hitTriggers);
    m.world->contactTest(&query, cb);
    if (hitTriggers) m.contactTestTriggers(query, layerMask, cb);
    // Sorting by id makes the result order independent of contact order and places repeats side by
    // side, which std::unique needs. Ids 7, 3, 7 become 3, 7.
    std::sort(
        cb.found.begin(), cb.found.end(),
        [](const PhysicsColliderState* a, const PhysicsColliderState* b) { return a->id < b->id; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    for (PhysicsColliderState* c : cb.found) out.push_back(c->comp);
    return out;
}

}  // namespace eng
