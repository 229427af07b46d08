// Trigger volumes, outside Bullet's world: the index they are kept in, sorted along the track,
// and the exact tests of the sensors against them after each step.
//
// A level holds hundreds of trigger volumes (food, walls, gates, every brick of a wall) and a
// handful of colliders whose meeting one matters (the runner, the finish character). Those few
// sensors are tested each step against the volumes the index finds near them, with closed-form
// tests of the shapes' cores (a point, a segment or a box, rounded by the shape's margin as
// Bullet rounds them); the many volumes never meet each other, and Bullet only ever sees the
// solid bodies.
#include "platform/physics/physics_internal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cstring>

namespace eng {

namespace {

// Volumes up to this long along z are found by a binary search of the index; longer ones (a
// whole-track trigger) are few and kept in a list tested whole.
constexpr btScalar kReach = btScalar(3);
// Bounds are widened by this much before the exact test decides: rounding never hides a touch.
constexpr btScalar kSlack = btScalar(1e-3);

bool boundsMeet(const btVector3& loA, const btVector3& hiA, const btVector3& loB,
                const btVector3& hiB) {
    for (int i = 0; i < 3; ++i)
        if (loA[i] > hiB[i] + kSlack || loB[i] > hiA[i] + kSlack) return false;
    return true;
}

bool indexOrder(const PhysicsColliderState* a, const PhysicsColliderState* b) {
    if (a->lo.z() != b->lo.z()) return a->lo.z() < b->lo.z();
    return a->id < b->id;
}

// ---- exact tests -------------------------------------------------------------------------------
// A convex shape as Bullet tests it: a core (a point, a segment or a box) grown by a margin.
struct Core {
    enum Kind { Point, Segment, Box, Other } kind = Other;
    btVector3 p{0, 0, 0}, q{0, 0, 0};  // point: p; segment: p..q
    btTransform pose;                  // box: its pose and half extents without the margin
    btVector3 half{0, 0, 0};
    btScalar margin = 0;
    const btConvexShape* shape = nullptr;  // for the general test
};

Core coreOf(const btCollisionShape& s, const btTransform& t) {
    Core c;
    c.pose = t;
    if (s.isConvex()) {
        c.shape = static_cast<const btConvexShape*>(&s);
        c.margin = c.shape->getMargin();
    }
    switch (s.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            c.kind = Core::Point;
            c.p = t.getOrigin();
            c.margin = static_cast<const btSphereShape&>(s).getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(s);
            btVector3 axis(0, 0, 0);
            axis[cap.getUpAxis()] = cap.getHalfHeight();
            c.kind = Core::Segment;
            c.p = t(-axis);
            c.q = t(axis);
            c.margin = cap.getRadius();
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            c.kind = Core::Box;
            c.half = static_cast<const btBoxShape&>(s).getHalfExtentsWithoutMargin();
            break;
        default:
            break;
    }
    return c;
}

btScalar clamp01(btScalar v) { return v < 0 ? btScalar(0) : (v > 1 ? btScalar(1) : v); }

btScalar pointSegment2(const btVector3& x, const btVector3& p, const btVector3& q) {
    const btVector3 d = q - p;
    const btScalar dd = d.dot(d);
    const btScalar t = dd > 0 ? clamp01((x - p).dot(d) / dd) : btScalar(0);
    return (p + d * t - x).length2();
}

// Squared distance between segments p1..q1 and p2..q2 (closest points by clamped parameters).
btScalar segmentSegment2(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                         const btVector3& q2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
    if (a <= SIMD_EPSILON) {
        t = clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = clamp01(-c / a);
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            s = denom > 0 ? clamp01((b * f - c * e) / denom) : btScalar(0);
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = clamp01(-c / a);
            } else if (t > 1) {
                t = 1;
                s = clamp01((b - c) / a);
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

// Squared distance from a point (in the box's frame) to the box.
btScalar pointBox2(const btVector3& x, const btVector3& half) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar out = btFabs(x[i]) - half[i];
        if (out > 0) d2 += out * out;
    }
    return d2;
}

// Whether a segment (in the box's frame) passes through the box (slabs).
bool segmentHitsBox(const btVector3& p, const btVector3& q, const btVector3& half) {
    btScalar t0 = 0, t1 = 1;
    const btVector3 d = q - p;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) <= SIMD_EPSILON) {
            if (btFabs(p[i]) > half[i]) return false;
            continue;
        }
        btScalar a = (-half[i] - p[i]) / d[i], b = (half[i] - p[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// Squared distance from a segment (in the box's frame) to the box: zero when it passes
// through; otherwise the nearest of its ends to the box and of the box's twelve edges to it.
btScalar segmentBox2(const btVector3& p, const btVector3& q, const btVector3& half) {
    if (segmentHitsBox(p, q, half)) return 0;
    btScalar best = std::min(pointBox2(p, half), pointBox2(q, half));
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            btVector3 a(0, 0, 0);
            a[u] = (corner & 1) ? half[u] : -half[u];
            a[v] = (corner & 2) ? half[v] : -half[v];
            btVector3 b = a;
            a[axis] = -half[axis];
            b[axis] = half[axis];
            best = std::min(best, segmentSegment2(p, q, a, b));
        }
    }
    return best;
}

// The general test: GJK on the cores, then the margins (what Bullet's contact tests do).
bool gjkOverlap(const Core& a, const Core& b) {
    if (!a.shape || !b.shape) return false;
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = b.pose.getOrigin() - a.pose.getOrigin();
    if (!btGjkEpaSolver2::Distance(a.shape, a.pose, b.shape, b.pose, guess, r))
        return r.status == btGjkEpaSolver2::sResults::Penetrating;
    return r.distance <= a.shape->getMargin() + b.shape->getMargin();
}

// Whether two shapes touch or overlap.
bool touch(const Core& a, const Core& b) {
    if (a.kind > b.kind) return touch(b, a);
    const btScalar reach = a.margin + b.margin;
    const btScalar reach2 = reach * reach;
    switch (a.kind) {
        case Core::Point:
            switch (b.kind) {
                case Core::Point:
                    return (a.p - b.p).length2() <= reach2;
                case Core::Segment:
                    return pointSegment2(a.p, b.p, b.q) <= reach2;
                case Core::Box:
                    return pointBox2(b.pose.invXform(a.p), b.half) <= reach2;
                default:
                    break;
            }
            break;
        case Core::Segment:
            switch (b.kind) {
                case Core::Segment:
                    return segmentSegment2(a.p, a.q, b.p, b.q) <= reach2;
                case Core::Box:
                    return segmentBox2(b.pose.invXform(a.p), b.pose.invXform(a.q), b.half) <=
                           reach2;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return gjkOverlap(a, b);
}

// A collider's shape and world pose as the step left it.
btTransform worldPoseOf(const PhysicsColliderState& c) {
    if (c.object) return c.object->getWorldTransform();
    return c.body->body->getWorldTransform() * c.local;
}

int pairLayer(const PhysicsColliderState& c) {
    // The solid colliders merged into a body meet others with the body object's layer.
    return c.body && !c.trigger ? c.body->layer : c.layer;
}

// Collects the objects of Bullet's broad phase whose bounds meet a box.
struct BoundsCollector : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

}  // namespace

// ---- membership --------------------------------------------------------------------------------
bool Physics::Impl::isSensor(const PhysicsColliderState& c) const {
    if (!c.body) return false;  // a pair needs a body on one side: the volume's, then
    if (sensorTags.empty()) return true;
    const std::string& tag = c.comp->object().tag();
    return std::find(sensorTags.begin(), sensorTags.end(), tag) != sensorTags.end();
}

void Physics::Impl::joinTriggerIndex(PhysicsColliderState& c) {
    c.sensor = isSensor(c);
    if (c.sensor) {
        sensors.insert(std::upper_bound(sensors.begin(), sensors.end(), &c,
                                        [](const auto* a, const auto* b) { return a->id < b->id; }),
                       &c);
        if (c.trigger) ++triggerSensors;
    }
    if (!c.trigger) return;
    ++triggerEpoch;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), c.lo, c.hi);
    c.longTrigger = c.hi.z() - c.lo.z() > kReach;
    c.boundsDirty = false;
    auto& list = c.longTrigger ? longTriggers : triggerIndex;
    list.insert(std::upper_bound(list.begin(), list.end(), &c, indexOrder), &c);
}

void Physics::Impl::reviewSensors() {
    sensors.clear();
    triggerSensors = 0;
    for (auto& cp : colliders) {
        PhysicsColliderState& c = *cp;
        c.sensor = c.built && isSensor(c);
        if (!c.sensor) continue;
        sensors.push_back(&c);
        if (c.trigger) ++triggerSensors;
    }
    std::sort(sensors.begin(), sensors.end(),
              [](const auto* a, const auto* b) { return a->id < b->id; });
}

void Physics::Impl::leaveTriggerIndex(PhysicsColliderState& c) {
    auto drop = [&c](std::vector<PhysicsColliderState*>& list) {
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    };
    if (c.sensor) {
        drop(sensors);
        if (c.trigger) --triggerSensors;
        c.sensor = false;
    }
    if (!c.trigger) return;
    ++triggerEpoch;
    drop(c.longTrigger ? longTriggers : triggerIndex);
    if (c.boundsDirty) drop(movedTriggers);
    c.boundsDirty = false;
}

void Physics::Impl::triggerMoved(PhysicsColliderState& c) {
    if (!c.trigger || c.boundsDirty || !c.built) return;
    c.boundsDirty = true;
    movedTriggers.push_back(&c);
}

void Physics::Impl::refreshTriggerIndex() {
    if (!movedTriggers.empty()) ++triggerEpoch;
    for (PhysicsColliderState* c : movedTriggers) {
        c->boundsDirty = false;
        c->object->getCollisionShape()->getAabb(c->object->getWorldTransform(), c->lo, c->hi);
        const bool isLong = c->hi.z() - c->lo.z() > kReach;
        if (isLong != c->longTrigger) {
            auto& from = c->longTrigger ? longTriggers : triggerIndex;
            from.erase(std::remove(from.begin(), from.end(), c), from.end());
            c->longTrigger = isLong;
            auto& to = isLong ? longTriggers : triggerIndex;
            to.insert(std::upper_bound(to.begin(), to.end(), c, indexOrder), c);
        }
        indexUnsorted = true;
    }
    movedTriggers.clear();
    if (!indexUnsorted) return;
    indexUnsorted = false;
    // Few entries move between steps, and not far: an insertion sort is nearly a single pass.
    for (size_t i = 1; i < triggerIndex.size(); ++i) {
        PhysicsColliderState* c = triggerIndex[i];
        size_t j = i;
        while (j > 0 && indexOrder(c, triggerIndex[j - 1])) {
            triggerIndex[j] = triggerIndex[j - 1];
            --j;
        }
        triggerIndex[j] = c;
    }
    std::sort(longTriggers.begin(), longTriggers.end(), indexOrder);
}

template <class Fn>
void Physics::Impl::forEachTriggerNear(const btVector3& lo, const btVector3& hi, Fn&& fn) {
    refreshTriggerIndex();
    const btScalar from = lo.z() - kReach - kSlack;
    auto it =
        std::lower_bound(triggerIndex.begin(), triggerIndex.end(), from,
                         [](const PhysicsColliderState* c, btScalar z) { return c->lo.z() < z; });
    for (; it != triggerIndex.end() && (*it)->lo.z() <= hi.z() + kSlack; ++it)
        if (boundsMeet(lo, hi, (*it)->lo, (*it)->hi)) fn(**it);
    for (PhysicsColliderState* c : longTriggers)
        if (boundsMeet(lo, hi, c->lo, c->hi)) fn(*c);
}

// ---- pairs -------------------------------------------------------------------------------------
bool Physics::Impl::mayPair(const PhysicsColliderState& x, const PhysicsColliderState& y) const {
    if (&x == &y) return false;
    if (!x.body && !y.body) return false;
    if (x.body == y.body) return false;  // two colliders of one body never pair
    if (!collides(pairLayer(x), pairLayer(y))) return false;
    if (x.body && y.body && linked(*x.body, *y.body)) return false;
    return x.trigger || y.trigger;
}

void Physics::Impl::findTriggerPairs(std::vector<PairKey>& out) {
    out.clear();
    if (sensors.empty() || (triggerIndex.empty() && longTriggers.empty() && triggerSensors == 0))
        return;
    // A sensor that is a trigger also meets solid colliders, found in Bullet's broad phase:
    // its bounds are brought to the poses the step ended with first.
    if (triggerSensors > 0) world->updateAabbs();
    refreshTriggerIndex();
    BoundsCollector solids;
    for (PhysicsColliderState* sp : sensors) {
        PhysicsColliderState& s = *sp;
        const btTransform pose = worldPoseOf(s);
        // A solid sensor that has not moved, among volumes that have not changed, meets what it
        // met (a trigger sensor also meets solids, which move without telling the index).
        if (!s.trigger && s.sensorEpoch == triggerEpoch &&
            std::memcmp(&pose, &s.sensorPose, sizeof pose) == 0) {
            out.insert(out.end(), s.sensorFound.begin(), s.sensorFound.end());
            continue;
        }
        const size_t first = out.size();
        btVector3 lo, hi;
        s.shape->getAabb(pose, lo, hi);
        const Core core = coreOf(*s.shape, pose);
        forEachTriggerNear(lo, hi, [&](PhysicsColliderState& t) {
            // A pair of two sensors is found from both sides; the first one tests it.
            if (t.sensor && t.id < s.id) return;
            if (!mayPair(s, t)) return;
            if (touch(core, coreOf(*t.shape, t.object->getWorldTransform())))
                out.push_back(makePair(s.id, t.id));
        });
        if (!s.trigger) {
            s.sensorFound.assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
            s.sensorPose = pose;
            s.sensorEpoch = triggerEpoch;
            continue;
        }
        solids.found.clear();
        broadphase->aabbTest(lo - btVector3(kSlack, kSlack, kSlack),
                             hi + btVector3(kSlack, kSlack, kSlack), solids);
        for (const btCollisionObject* o : solids.found) {
            auto test = [&](PhysicsColliderState& x, const btTransform& xPose) {
                if (x.trigger || !mayPair(s, x)) return;
                btVector3 xlo, xhi;
                x.shape->getAabb(xPose, xlo, xhi);
                if (!boundsMeet(lo, hi, xlo, xhi)) return;
                if (touch(core, coreOf(*x.shape, xPose))) out.push_back(makePair(s.id, x.id));
            };
            if (o->getUserIndex() == kColliderObject) {
                auto* x = static_cast<PhysicsColliderState*>(o->getUserPointer());
                test(*x, o->getWorldTransform());
            } else if (o->getUserIndex() == kBodyObject) {
                auto* b = static_cast<PhysicsBodyState*>(o->getUserPointer());
                for (PhysicsColliderState* x : b->colliders)
                    if (!x->trigger) test(*x, o->getWorldTransform() * x->local);
            }
        }
    }
    sortUnique(out);
}

// ---- queries -----------------------------------------------------------------------------------
void Physics::Impl::rayTestTriggers(const btVector3& from, const btVector3& to, uint32_t mask,
                                    btCollisionWorld::RayResultCallback& cb) {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
    forEachTriggerNear(lo, hi, [&](PhysicsColliderState& t) {
        if (!((mask >> (t.layer & 31)) & 1u)) return;
        btCollisionWorld::rayTestSingle(a, b, t.object.get(), t.shape.get(),
                                        t.object->getWorldTransform(), cb);
    });
}

void Physics::Impl::contactTestTriggers(btCollisionObject& query, uint32_t mask,
                                        btCollisionWorld::ContactResultCallback& cb) {
    btVector3 lo, hi;
    query.getCollisionShape()->getAabb(query.getWorldTransform(), lo, hi);
    forEachTriggerNear(lo, hi, [&](PhysicsColliderState& t) {
        if (!((mask >> (t.layer & 31)) & 1u)) return;
        world->contactPairTest(&query, t.object.get(), cb);
    });
}

}  // namespace eng
