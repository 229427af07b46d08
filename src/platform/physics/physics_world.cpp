// The Bullet world: registration of bodies and colliders, the sync from components and
// transforms into Bullet before each step, the step itself and the write-back after it.
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace eng {

namespace {

constexpr float kFriction = 0.6f;
// A body slower than these (units/s, rad/s; Bullet's own defaults, loose enough for a resting
// ragdoll's jitter) for two seconds falls asleep: it costs nothing until something awake
// touches it, the game moves or pushes it, or the static ground under it moves or goes.
constexpr float kSleepLinear = 0.8f;
constexpr float kSleepAngular = 1.0f;

// Wakes every sleeping body whose bounds meet the given box.
struct SleeperWaker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kBodyObject && o->getActivationState() == ISLAND_SLEEPING)
            o->activate(true);
        return true;
    }
};

bool isTriggerPair(const btBroadphasePair& pair) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    return (a->getCollisionFlags() | b->getCollisionFlags()) &
           btCollisionObject::CF_NO_CONTACT_RESPONSE;
}

void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    // Trigger pairs are tested exactly after the step instead (physics_events.cpp).
    if (isTriggerPair(pair)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool isIdentity(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    return o.x() == 0 && o.y() == 0 && o.z() == 0 && q.x() == 0 && q.y() == 0 && q.z() == 0 &&
           q.w() == 1;
}

bool sameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}

// Bit-for-bit equality, cheaper than comparing floats. Values equal as floats but different in
// bits (0 and -0) only count as changed, which sends them down the path that compares as floats.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

// Bullet damps by (1 - d)^dt per step; the designer's drag means v / (1 + dt * drag).
btScalar dampingFor(float drag) {
    if (drag <= 0) return 0;
    const double dt = Time::kFixedStep;
    const double keep = std::pow(1.0 / (1.0 + dt * drag), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

// A collider's world pose: its object's pose moved by the scaled centre.
btTransform colliderPose(const Collider& c) {
    const Transform& t = c.transform();
    return btTransform(toBt(t.rotation()), toBt(t.transformPoint(c.center)));
}

}  // namespace

btTransform poseOf(const Transform& t) {
    return btTransform(toBt(t.rotation()), toBt(t.position()));
}

btCollisionShape* makeShape(const ColliderShape& d, const Vec3& scale) {
    const Vec3 s = glm::abs(scale);
    constexpr float kMin = 1e-4f;
    switch (d.kind) {
        case ColliderShape::Box: {
            const Vec3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(kMin));
            auto* box = new btBoxShape(toBt(half));
            const float smallest = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(0.04f, smallest * 0.5f));
            return box;
        }
        case ColliderShape::Sphere:
            return new btSphereShape(std::max(d.radius * std::max({s.x, s.y, s.z}), kMin));
        case ColliderShape::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(d.radius * across, kMin);
            const float cylinder = d.height * s[axis] - 2 * r;
            if (cylinder <= 0) return new btSphereShape(r);
            if (axis == 0) return new btCapsuleShapeX(r, cylinder);
            if (axis == 2) return new btCapsuleShapeZ(r, cylinder);
            return new btCapsuleShape(r, cylinder);
        }
        case ColliderShape::None:
            break;
    }
    return nullptr;
}

// ---- bounds ------------------------------------------------------------------------------------
namespace {
AabbCache* aabbCacheOf(const btCollisionObject& o) {
    if (o.getUserIndex() == kBodyObject)
        return &static_cast<PhysicsBodyState*>(o.getUserPointer())->aabb;
    if (o.getUserIndex() == kColliderObject)
        return &static_cast<PhysicsColliderState*>(o.getUserPointer())->aabb;
    return nullptr;
}
}  // namespace

bool PhysicsDynamicsWorld::restage(btBroadphaseProxy* handle, const btVector3& lo,
                                   const btVector3& hi) {
    auto* proxy = static_cast<btDbvtProxy*>(handle);
    btDbvtBroadphase& bp = broadphase_;
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT) return false;  // in the resting tree
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    if (!proxy->leaf->volume.Contain(box)) return false;
    // Bounds still inside the tree's leaf: the tree and the pairs stay as they are, and the
    // proxy only moves to the head of the current stage's list, counted as an update call.
    ++bp.m_updates_call;
    btDbvtProxy*& from = bp.m_stageRoots[proxy->stage];
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        from = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
    proxy->stage = bp.m_stageCurrent;
    btDbvtProxy*& to = bp.m_stageRoots[bp.m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
    return true;
}

void PhysicsDynamicsWorld::updateAabbs() {
    // The loop of btCollisionWorld::updateAabbs, object by object in the world's order.
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
        AabbCache* cache = aabbCacheOf(*o);
        // Bullet's bounds take in the pose the step started from only for dynamic bodies.
        if (cache && cache->shape == o->getCollisionShape() && cache->revision == shapeRevision_ &&
            cache->flags == o->getCollisionFlags() &&
            sameBits(cache->pose, o->getWorldTransform()) &&
            (o->getInternalType() != btCollisionObject::CO_RIGID_BODY ||
             o->isStaticOrKinematicObject() ||
             sameBits(cache->interpolated, o->getInterpolationWorldTransform()))) {
            if (!restage(o->getBroadphaseHandle(), cache->lo, cache->hi))
                m_broadphasePairCache->setAabb(o->getBroadphaseHandle(), cache->lo, cache->hi,
                                               m_dispatcher1);
            continue;
        }
        updateSingleAabb(o);
        if (!cache) continue;
        const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
        // An object Bullet found too large to simulate was switched off, not given bounds.
        if (!proxy || o->getActivationState() == DISABLE_SIMULATION) {
            cache->shape = nullptr;
            continue;
        }
        cache->shape = o->getCollisionShape();
        cache->revision = shapeRevision_;
        cache->flags = o->getCollisionFlags();
        cache->pose = o->getWorldTransform();
        cache->interpolated = o->getInterpolationWorldTransform();
        cache->lo = proxy->m_aabbMin;
        cache->hi = proxy->m_aabbMax;
    }
}

void PhysicsDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs,
                                                  const btDispatcherInfo& info,
                                                  btDispatcher* dispatcher) {
    if (info.m_deterministicOverlappingPairs) {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        return;
    }
    // The cache's own walk, in its order; the near phase neither adds nor removes pairs.
    btBroadphasePairArray& all = pairs->getOverlappingPairArray();
    for (int i = 0; i < all.size(); ++i)
        if (!isTriggerPair(all[i])) defaultNearCallback(all[i], *this, info);
}

// ---- construction ----------------------------------------------------------------------------
Physics::Impl::Impl(Engine& e) : engine(e) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<PhysicsDispatcher>(config.get());
    dispatcher->setNearCallback(&nearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<PhysicsDynamicsWorld>(dispatcher.get(), *broadphase, solver.get(),
                                                   config.get(), shapeRevision);
    world->setGravity(btVector3(0, btScalar(-9.81), 0));
    world->setForceUpdateAllAabbs(false);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    for (int i = 0; i < layers::Count; ++i) layerMask[i] = layers::startingMask(i);
    btRigidBody::btRigidBodyConstructionInfo anchorInfo(0, nullptr, &emptyShape);
    worldAnchor = std::make_unique<btRigidBody>(anchorInfo);
}

Physics::Impl::~Impl() {
    // Components normally unregister as they are destroyed; whatever is left is only taken out
    // of the world here (its components may already be gone).
    for (auto& j : joints)
        if (j->constraint) world->removeConstraint(j->constraint.get());
    for (auto& c : colliders)
        if (c->object && !c->trigger) world->removeCollisionObject(c->object.get());
    for (auto& b : bodies)
        if (b->inWorld) world->removeRigidBody(b->body.get());
}

// ---- registration ----------------------------------------------------------------------------
void Physics::Impl::addBody(Rigidbody& r) {
    auto b = std::make_unique<PhysicsBodyState>();
    b->comp = &r;
    b->id = nextId++;
    const btTransform pose = poseOf(r.transform());
    btRigidBody::btRigidBodyConstructionInfo info(r.mass, nullptr, &emptyShape);
    info.m_startWorldTransform = pose;
    info.m_friction = kFriction;
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b.get());
    b->body->setUserIndex(kBodyObject);
    b->stamp = r.transform().writeStamp();
    b->depth = depthOf(r.transform());
    PhysicsAccess::state(r) = b.get();
    bodyOfObject.emplace(&r.object(), b.get());
    writeOrder.push_back(b.get());
    bodies.push_back(std::move(b));
    attachmentsDirty = true;
    writeOrderDirty = true;
}

void Physics::Impl::addCollider(Collider& c) {
    auto s = std::make_unique<PhysicsColliderState>();
    s->comp = &c;
    s->id = nextId++;
    using Source = PhysicsColliderState::ShapeSource;
    const std::type_info& type = typeid(c);
    s->source = type == typeid(BoxCollider)       ? Source::Box
                : type == typeid(SphereCollider)  ? Source::Sphere
                : type == typeid(CapsuleCollider) ? Source::Capsule
                                                  : Source::Virtual;
    PhysicsAccess::state(c) = s.get();
    colliderById.emplace(s->id, s.get());
    colliders.push_back(std::move(s));
}

void Physics::Impl::addArea(Collider2D& c) {
    auto s = std::make_unique<PhysicsArea2DState>();
    s->comp = &c;
    s->id = nextId++;
    PhysicsAccess::state(c) = s.get();
    areaById.emplace(s->id, s.get());
    areas.push_back(std::move(s));
}

void Physics::Impl::removeBody(PhysicsBodyState& b) {
    detachJoints(b, true);
    // Its colliders become static (or join a body above) at the next sync.
    for (PhysicsColliderState* c : std::vector<PhysicsColliderState*>(b.colliders))
        unbuildCollider(*c, false);
    if (b.inWorld) {
        wakeNeighbours(*b.body);
        world->removeRigidBody(b.body.get());
    }
    b.inWorld = false;
    graveyard.clear();
    auto it = bodyOfObject.find(&b.comp->object());
    if (it != bodyOfObject.end() && it->second == &b) bodyOfObject.erase(it);
    PhysicsAccess::state(*b.comp) = nullptr;
    writeOrder.erase(std::remove(writeOrder.begin(), writeOrder.end(), &b), writeOrder.end());
    attachmentsDirty = true;
    bodies.erase(
        std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == &b; }));
}

void Physics::Impl::removeCollider(PhysicsColliderState& c) {
    endContactsOf(c.id, *c.comp, false);
    unbuildCollider(c, true);
    PhysicsAccess::state(*c.comp) = nullptr;
    colliderById.erase(c.id);
    colliders.erase(std::find_if(colliders.begin(), colliders.end(),
                                 [&](const auto& p) { return p.get() == &c; }));
}

void Physics::Impl::removeArea(PhysicsArea2DState& a) {
    endContactsOf(a.id, *a.comp, true);
    PhysicsAccess::state(*a.comp) = nullptr;
    areaById.erase(a.id);
    areas.erase(
        std::find_if(areas.begin(), areas.end(), [&](const auto& p) { return p.get() == &a; }));
}

// ---- sync --------------------------------------------------------------------------------------
PhysicsBodyState* Physics::Impl::findBody(const Object& o) const {
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        auto it = bodyOfObject.find(&t->object());
        if (it != bodyOfObject.end() && it->second->live) return it->second;
    }
    return nullptr;
}

void Physics::Impl::sync() {
    inSync = true;
    if (rebuildAll) {
        for (auto& c : colliders) unbuildCollider(*c, false);
        for (auto& b : bodies) b->dirty = true;
        rebuildAll = false;
    }
    for (auto& b : bodies) syncBodyFields(*b);
    for (auto& c : colliders)
        if (!colliderUnchanged(*c)) syncCollider(*c);
    attachmentsDirty = false;
    flushDirtyBodies();
    for (auto& b : bodies) {
        if (!b->inWorld) continue;
        const uint64_t stamp = b->comp->transform().writeStamp();
        if (stamp != b->stamp) {
            teleport(*b);
            b->stamp = stamp;
        }
    }
    syncJoints();
    if (writeOrderDirty) {
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const PhysicsBodyState* a, const PhysicsBodyState* b) {
                             return a->depth < b->depth;
                         });
        writeOrderDirty = false;
    }
    inSync = false;
}

void Physics::Impl::refreshBody(PhysicsBodyState& b) {
    syncBodyFields(b);
    if (b.dirty) rebuildBody(b);
    graveyard.clear();
    if (!b.inWorld) return;
    const uint64_t stamp = b.comp->transform().writeStamp();
    if (stamp != b.stamp) {
        teleport(b);
        b.stamp = stamp;
    }
}

void Physics::Impl::syncBodyFields(PhysicsBodyState& b) {
    Rigidbody& r = *b.comp;
    const bool live = r.object().activeInHierarchy();
    if (live != b.live) {
        b.live = live;
        b.dirty = true;
        attachmentsDirty = true;
    }
    if (!live) return;
    btRigidBody& rb = *b.body;
    const int layer = r.object().layer();
    const float mass = std::max(r.mass, 1e-6f);
    if (r.isKinematic != b.kinematic) {
        // Switching either way starts from rest.
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        b.dirty = true;
    }
    if (layer != b.layer || mass != b.mass) b.dirty = true;
    if (r.useGravity != b.useGravity) {
        b.useGravity = r.useGravity;
        rb.activate(true);  // a sleeping body given gravity falls
        if (r.useGravity) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(world->getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
    }
    if (r.drag != b.drag || r.angularDrag != b.angularDrag) {
        b.drag = r.drag;
        b.angularDrag = r.angularDrag;
        rb.setDamping(dampingFor(r.drag), dampingFor(r.angularDrag));
    }
    if (r.constraints != b.constraints) {
        b.constraints = r.constraints;
        rb.activate(true);  // freed axes take effect at once
        applyConstraints(b);
    }
}

void Physics::Impl::applyConstraints(PhysicsBodyState& b) {
    btRigidBody& rb = *b.body;
    const uint32_t c = static_cast<uint32_t>(b.constraints);
    const btVector3 lin((c & 2) ? 0 : 1, (c & 4) ? 0 : 1, (c & 8) ? 0 : 1);
    const btVector3 ang((c & 16) ? 0 : 1, (c & 32) ? 0 : 1, (c & 64) ? 0 : 1);
    rb.setLinearFactor(lin);
    rb.setAngularFactor(ang);
    rb.setLinearVelocity(rb.getLinearVelocity() * lin);
    rb.setAngularVelocity(rb.getAngularVelocity() * ang);
}

// True when nothing syncCollider looks at has changed since the collider was built or last
// moved: most colliders, most steps. Reads the fields of the module's own collider types
// directly rather than through the virtual Collider::shape.
bool Physics::Impl::colliderUnchanged(const PhysicsColliderState& c) const {
    if (!c.built || attachmentsDirty) return false;
    const Collider& k = *c.comp;
    const Object& o = k.object();
    if (!k.enabled() || !o.activeInHierarchy()) return false;
    if (k.isTrigger != c.trigger || o.layer() != c.layer || !sameBits(k.center, c.center))
        return false;
    using Source = PhysicsColliderState::ShapeSource;
    switch (c.source) {
        case Source::Box:
            if (!sameBits(static_cast<const BoxCollider&>(k).size, c.desc.size)) return false;
            break;
        case Source::Sphere:
            if (!sameBits(static_cast<const SphereCollider&>(k).radius, c.desc.radius))
                return false;
            break;
        case Source::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(k);
            if (!sameBits(capsule.radius, c.desc.radius) ||
                !sameBits(capsule.height, c.desc.height) || capsule.direction != c.desc.direction)
                return false;
            break;
        }
        case Source::Virtual:
            if (!(k.shape() == c.desc)) return false;
            break;
    }
    return k.transform().writeStamp() == c.stamp;
}

void Physics::Impl::syncCollider(PhysicsColliderState& c) {
    Collider& k = *c.comp;
    const Object& o = k.object();
    const bool live = k.enabled() && o.activeInHierarchy();
    c.live = live;
    if (!live) {
        unbuildCollider(c, false);
        return;
    }
    const ColliderShape desc = k.shape();
    if (desc.kind == ColliderShape::None) {
        unbuildCollider(c, false);
        return;
    }
    const Transform& tr = k.transform();
    const uint64_t stamp = tr.writeStamp();
    const bool moved = stamp != c.stamp || !c.built;
    PhysicsBodyState* body = c.built ? c.body : nullptr;
    if (moved || attachmentsDirty) body = findBody(o);
    const Vec3 scale = moved ? tr.lossyScale() : c.scale;
    const int layer = o.layer();
    const bool rebuild = !c.built || body != c.body || k.isTrigger != c.trigger ||
                         layer != c.layer || !(desc == c.desc) || scale != c.scale ||
                         k.center != c.center;
    if (rebuild) {
        unbuildCollider(c, false);
        buildCollider(c, body, desc, scale, layer);
    } else if (moved) {
        updateColliderPose(c);
    }
    c.stamp = stamp;
}

namespace {
// The collider's pose in its body's frame; exact for colliders on the body's own object.
btTransform localPose(const Collider& k, const PhysicsBodyState& body) {
    if (&k.object() == &body.comp->object()) {
        return btTransform(btQuaternion::getIdentity(),
                           toBt(k.center * k.transform().lossyScale()));
    }
    return poseOf(body.comp->transform()).inverseTimes(colliderPose(k));
}
}  // namespace

void Physics::Impl::buildCollider(PhysicsColliderState& c, PhysicsBodyState* body,
                                  const ColliderShape& desc, const Vec3& scale, int layer) {
    Collider& k = *c.comp;
    c.desc = desc;
    c.scale = scale;
    c.center = k.center;
    c.trigger = k.isTrigger;
    c.layer = layer;
    c.body = body;
    c.shape.reset(makeShape(desc, scale));
    ++shapeRevision;
    c.shape->setUserPointer(&c);
    if (body) {
        c.local = localPose(k, *body);
        body->colliders.push_back(&c);
        if (!c.trigger) body->dirty = true;
    }
    if (c.trigger || !body) {
        c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& obj = *c.object;
        obj.setCollisionShape(c.shape.get());
        obj.setUserPointer(&c);
        obj.setUserIndex(kColliderObject);
        obj.setFriction(kFriction);
        int flags =
            body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj.setCollisionFlags(flags);
        obj.setWorldTransform(body ? body->body->getWorldTransform() * c.local : colliderPose(k));
        obj.setInterpolationWorldTransform(obj.getWorldTransform());
        if (!c.trigger) {
            world->addCollisionObject(&obj, 1, -1);
            // Static objects are refreshed by hand when moved.
            obj.forceActivationState(ISLAND_SLEEPING);
        }
    }
    c.built = true;
    joinTriggerIndex(c);
}

void Physics::Impl::wakeNeighbours(const btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 reach(0.05f, 0.05f, 0.05f);  // resting contacts sit just outside the bounds
    SleeperWaker waker;
    world->getBroadphase()->aabbTest(lo - reach, hi + reach, waker);
}

void Physics::Impl::unbuildCollider(PhysicsColliderState& c, bool flush) {
    if (!c.built) return;
    ++shapeRevision;
    leaveTriggerIndex(c);
    if (c.object) {
        if (!c.trigger) {
            if (!c.body) wakeNeighbours(*c.object);
            world->removeCollisionObject(c.object.get());
        }
        c.object.reset();
    }
    if (c.body) {
        auto& list = c.body->colliders;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        if (!c.trigger) {
            c.body->dirty = true;
            // A part of the body goes: what rested on it falls.
            if (c.body->inWorld) wakeNeighbours(*c.body->body);
        }
        c.body = nullptr;
    }
    // A body may still point at the shape until it is rebuilt.
    if (c.shape) graveyard.push_back(std::move(c.shape));
    c.built = false;
    if (flush && !inSync) flushDirtyBodies();
}

void Physics::Impl::updateColliderPose(PhysicsColliderState& c) {
    const Collider& k = *c.comp;
    if (!c.body) {
        if (c.trigger) {
            c.object->setWorldTransform(colliderPose(k));
            triggerMoved(c);
            return;
        }
        wakeNeighbours(*c.object);  // what rested on it where it was
        c.object->setWorldTransform(colliderPose(k));
        c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
        world->updateSingleAabb(c.object.get());
        wakeNeighbours(*c.object);  // what it now meets
        return;
    }
    PhysicsBodyState& body = *c.body;
    const btTransform local = localPose(k, body);
    if (sameTransform(local, c.local)) return;
    c.local = local;
    if (c.object) {
        c.object->setWorldTransform(body.body->getWorldTransform() * c.local);
        triggerMoved(c);
        return;
    }
    // A solid part: move it inside the compound, or switch to a compound.
    btCompoundShape* compound =
        body.body->getCollisionShape() == body.compound.get() ? body.compound.get() : nullptr;
    if (!compound) {
        body.dirty = true;
        return;
    }
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (compound->getChildShape(i) == c.shape.get()) compound->updateChildTransform(i, c.local);
    ++shapeRevision;
}

void Physics::Impl::flushDirtyBodies() {
    for (auto& b : bodies)
        if (b->dirty) rebuildBody(*b);
    graveyard.clear();
}

void Physics::Impl::rebuildBody(PhysicsBodyState& b) {
    btRigidBody& rb = *b.body;
    ++triggerEpoch;  // its layer, and so what its sensors may meet, may change
    if (b.inWorld) {
        detachJoints(b, false);
        if (!b.live) wakeNeighbours(rb);  // gone for good: what rested on it falls
        world->removeRigidBody(&rb);
        b.inWorld = false;
    }
    b.dirty = false;
    ++shapeRevision;
    if (!b.live) return;
    Rigidbody& r = *b.comp;

    std::vector<PhysicsColliderState*> solids;
    for (PhysicsColliderState* c : b.colliders)
        if (!c->trigger) solids.push_back(c);
    b.solidCount = static_cast<int>(solids.size());
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    btCollisionShape* shape = &emptyShape;
    if (solids.size() == 1 && isIdentity(solids[0]->local)) {
        shape = solids[0]->shape.get();
    } else if (!solids.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        for (PhysicsColliderState* c : solids) b.compound->addChildShape(c->local, c->shape.get());
        shape = b.compound.get();
    }
    rb.setCollisionShape(shape);
    old.reset();

    b.kinematic = r.isKinematic;
    b.mass = std::max(r.mass, 1e-6f);
    b.layer = r.object().layer();
    b.depth = depthOf(r.transform());
    writeOrderDirty = true;
    if (b.kinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        // Awake while the game moves it; an unmoved one sleeps like a dynamic body, so the
        // bodies resting on it can sleep too.
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
        rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.solidCount > 0) {
            shape->calculateLocalInertia(b.mass, inertia);
        } else {
            const btScalar i = b.mass * btScalar(0.1);  // a solid ball of radius 0.5
            inertia.setValue(i, i, i);
        }
        rb.setMassProps(b.mass, inertia);
        rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
        rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
    }
    rb.updateInertiaTensor();
    b.useGravity = r.useGravity;
    if (b.useGravity)
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world->addRigidBody(&rb, 1, -1);
    rb.setGravity(b.useGravity && !b.kinematic ? world->getGravity() : btVector3(0, 0, 0));
    b.drag = r.drag;
    b.angularDrag = r.angularDrag;
    rb.setDamping(dampingFor(r.drag), dampingFor(r.angularDrag));
    b.constraints = r.constraints;
    applyConstraints(b);
    b.inWorld = true;
    placeAttached(b);
}

void Physics::Impl::placeAttached(PhysicsBodyState& b) {
    const btTransform& pose = b.body->getWorldTransform();
    for (PhysicsColliderState* c : b.colliders)
        if (c->object) {
            c->object->setWorldTransform(pose * c->local);
            c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
            triggerMoved(*c);
        }
}

void Physics::Impl::teleport(PhysicsBodyState& b) {
    btRigidBody& rb = *b.body;
    const btTransform pose = poseOf(b.comp->transform());
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    if (b.stepped) rb.activate(true);
    placeAttached(b);
}

// ---- the step ----------------------------------------------------------------------------------
void Physics::Impl::applyMoves() {
    for (auto& bp : bodies) {
        PhysicsBodyState& b = *bp;
        if (!b.inWorld) continue;
        b.stepped = true;
        btRigidBody& rb = *b.body;
        if (b.hasMovePos || b.hasMoveRot) {
            btTransform t = rb.getWorldTransform();
            if (b.hasMovePos) t.setOrigin(b.movePos);
            if (b.hasMoveRot) t.setRotation(b.moveRot);
            rb.setWorldTransform(t);
            // A kinematic body keeps its previous pose as the start of the motion, so the
            // step gives it the velocity of the move.
            if (!b.kinematic) rb.setInterpolationWorldTransform(t);
            b.hasMovePos = b.hasMoveRot = false;
            b.moved = true;
        }
    }
}

void Physics::Impl::step(double dt) {
    sync();
    applyMoves();
    world->stepSimulation(static_cast<btScalar>(dt), 0);
    writeBack();
    ++steps;
}

void Physics::Impl::writeBack() {
    std::vector<PhysicsBodyState*>& written = writtenBodies;
    written.clear();
    for (PhysicsBodyState* bp : writeOrder) {
        PhysicsBodyState& b = *bp;
        if (!b.inWorld) continue;
        btRigidBody& rb = *b.body;
        const bool write = b.kinematic ? b.moved : rb.isActive();
        b.moved = false;
        if (!write) continue;
        Transform& tr = b.comp->transform();
        // Untouched since the module's last write: the transform still reads as that write left
        // it, so the pose before this step is the one written then, and writing the same pose
        // again would change nothing (nor would the motion it records, which is none).
        const bool untouched = b.writtenStamp != 0 && tr.writeStamp() == b.writtenStamp;
        const btTransform& t = rb.getWorldTransform();
        if (untouched && sameBits(t, b.writtenPose)) continue;
        if (untouched) {
            b.stepFrom = b.stepTo;
            b.stepFromRotation = b.stepToRotation;
        } else {
            b.stepFrom = tr.position();
            b.stepFromRotation = tr.rotation();
        }
        tr.setPositionAndRotation(fromBt(t.getOrigin()), fromBt(t.getRotation()));
        b.writtenPose = t;
        b.stepTo = tr.position();
        b.stepToRotation = tr.rotation();
        b.writtenStamp = tr.writeStamp();
        b.motionStep = steps + 1;  // this step, counted once it has run
        written.push_back(&b);
    }
    // Stamps after every write: a parent's write moves its children's transforms too.
    for (PhysicsBodyState* b : written) {
        b->stamp = b->comp->transform().writeStamp();
        // A later write above it (a parent out of order) leaves it not as written.
        if (b->stamp != b->writtenStamp) b->writtenStamp = 0;
        for (PhysicsColliderState* c : b->colliders) c->stamp = c->comp->transform().writeStamp();
        placeAttached(*b);
    }
}

}  // namespace eng
