// Contacts: which Bullet pairs may exist, the exact trigger tests after each step, solid
// contacts from Bullet's manifolds, the 2D areas, and the delivery of enter/stay/exit calls.
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <iterator>

namespace eng {

// Finds the collider behind a Bullet object. A collider object carries its state in its own user
// pointer, but a body object's user pointer holds the body's state (see sideOf), so there the
// collider is read from the shape, or from the compound's child that was hit. Objects of another
// kind give nullptr.
PhysicsColliderState* colliderOf(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject)
        return static_cast<PhysicsColliderState*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject) return nullptr;
    const btCollisionShape* s = o->getCollisionShape();
    if (s->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(s);
        // The child index is needed once the body has a compound shape; -1 or a stale index yields
        // nullptr instead of reading outside the child list.
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        s = compound->getChildShape(childIndex);
    }
    return static_cast<PhysicsColliderState*>(s->getUserPointer());
}

// ---- which pairs exist -------------------------------------------------------------------------
PairSide Physics::Impl::sideOf(const btCollisionObject& o) const {
    // What pairAllowed needs to know about one object. A body answers with its own layer, a
    // collider object with the collider's; body stays null for a static collider.
    PairSide s;
    if (o.getUserIndex() == kBodyObject) {
        auto* b = static_cast<PhysicsBodyState*>(o.getUserPointer());
        s.body = b;
        s.layer = b->layer;
        s.emptyBody = b->solidCount == 0;
    } else if (o.getUserIndex() == kColliderObject) {
        auto* c = static_cast<PhysicsColliderState*>(o.getUserPointer());
        s.body = c->body;
        s.trigger = c->trigger;
        s.layer = c->layer;
    }
    return s;
}

// Runs from the cheapest refusals to the final rule on motion. A kinematic door against a static
// wall is refused, the same door against a trigger is let through, and a dynamic crate against the
// wall is let through because one side is dynamic.
bool Physics::Impl::pairAllowed(const btCollisionObject& a, const btCollisionObject& b) const {
    const PairSide sa = sideOf(a), sb = sideOf(b);
    if (sa.emptyBody || sb.emptyBody) return false;
    if (!sa.body && !sb.body) return false;
    // Two static sides are already gone here, so equal pointers mean two parts of one body.
    if (sa.body == sb.body) return false;
    if (!collides(sa.layer, sb.layer)) return false;
    if (sa.body && sb.body && linked(*sa.body, *sb.body)) return false;
    if (sa.trigger || sb.trigger) return true;
    // Solid contacts need something that moves under the simulation.
    return (sa.body && !sa.body->kinematic) || (sb.body && !sb.body->kinematic);
}

// Bullet asks this when it is about to add an overlapping pair, not again while that pair lasts. A
// change to anything pairAllowed reads therefore needs the objects paired afresh before it takes
// effect.
bool PhysicsPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                btBroadphaseProxy* p1) const {
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    return impl_.pairAllowed(*a, *b);
}

// Puts a pair list into the form that diff and the set algorithms below rely on: ascending, each
// key once. A box resting on four contact points adds the same key four times and keeps one.
void sortUnique(std::vector<PairKey>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// ---- events ------------------------------------------------------------------------------------
namespace {

// One side of a contact: the collider, whether it is still switched on, and who hears of it.
struct Party {
    // Null when the id is no longer registered; callers handling exits test this before using the
    // rest.
    Component* comp = nullptr;
    bool live = false;
    Object* first = nullptr;
    Object* second = nullptr;  // the body's object when it is another object
};

// Looks a side up by id instead of keeping pointers in the pair lists, so a key whose collider has
// gone yields an empty Party.
Party partyOf(const Physics::Impl& m, uint32_t id, bool area2D) {
    Party p;
    if (area2D) {
        auto it = m.areaById.find(id);
        if (it == m.areaById.end()) return p;
        const PhysicsArea2DState& a = *it->second;
        p.comp = a.comp;
        p.live = a.live;
        p.first = &a.comp->object();
        // bodyObject is read only for a valid area: detectAreas skips refreshing it for the
        // others, so theirs is a pointer from an earlier step.
        if (a.valid && a.bodyObject != p.first) p.second = a.bodyObject;
    } else {
        auto it = m.colliderById.find(id);
        if (it == m.colliderById.end()) return p;
        const PhysicsColliderState& c = *it->second;
        p.comp = c.comp;
        p.live = c.live;
        p.first = &c.comp->object();
        // Left null when the body sits on the collider's own object, which would otherwise be told
        // twice.
        if (c.body && &c.body->comp->object() != p.first) p.second = &c.body->comp->object();
    }
    return p;
}

bool isExit(EventKind k) {
    return k == EventKind::TriggerExit || k == EventKind::CollisionExit || k == EventKind::Exit2D;
}

// Queues one event per receiving object. Both ends are held as Ref, so dispatch can notice that
// either was destroyed between detection and delivery.
void tell(std::vector<PhysicsEvent>& out, EventKind kind, const Party& to, Component* other) {
    out.push_back({kind, Ref<Object>(to.first), Ref<Component>(other)});
    if (to.second) out.push_back({kind, Ref<Object>(to.second), Ref<Component>(other)});
}

}  // namespace

// ---- detection -------------------------------------------------------------------------------
bool Physics::Impl::hearsStay(PairKey p) const {
    // Answers for the pair as a whole: one listening component on either collider's object or its
    // body's object is enough, and both sides then get stay events. It goes by the component's
    // type, so a disabled component counts as well.
    for (const uint32_t id : {firstOf(p), secondOf(p)}) {
        auto it = colliderById.find(id);
        if (it == colliderById.end()) continue;
        const PhysicsColliderState& c = *it->second;
        for (const Object* o : {&c.comp->object(), c.body ? &c.body->comp->object() : nullptr}) {
            if (!o) continue;
            for (const auto& k : o->components())
                if (k->type().hearsTriggerStay) return true;
        }
    }
    return false;
}

// Keeps two sorted lists from step to step: triggerPairs, the pairs in contact, and stayPairs,
// those of them that some component hears. With {A, B} before and {B, C} now, A gets exits, C gets
// enters, and B gets stays if it is heard.
void Physics::Impl::detectTriggers() {
    // The pairs touching now against those of the last step.
    std::vector<PairKey>& now = scratchPairs;
    findTriggerPairs(now);
    std::vector<PairKey> entered, left;
    // set_difference walks both lists in ascending order, so findTriggerPairs has to deliver
    // sorted keys and triggerPairs has to stay sorted below.
    std::set_difference(now.begin(), now.end(), triggerPairs.begin(), triggerPairs.end(),
                        std::back_inserter(entered));
    std::set_difference(triggerPairs.begin(), triggerPairs.end(), now.begin(), now.end(),
                        std::back_inserter(left));

    const uint64_t seq = engine.componentsCreated();
    const bool relisten = seq != listenersSeq;
    listenersSeq = seq;
    if (!entered.empty() || !left.empty()) {
        std::vector<PairKey> next;
        next.reserve(triggerPairs.size() + entered.size());
        std::set_difference(triggerPairs.begin(), triggerPairs.end(), left.begin(), left.end(),
                            std::back_inserter(next));
        // Marks the seam between two sorted runs, the surviving pairs and the new ones. Merging at
        // that point restores the order without sorting the whole list again.
        const size_t kept = next.size();
        next.insert(next.end(), entered.begin(), entered.end());
        std::inplace_merge(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(kept),
                           next.end());
        triggerPairs.swap(next);
        // When listeners are looked up afresh, stayPairs is rebuilt from triggerPairs further
        // down, so trimming it here would be wasted.
        if (!relisten) {
            std::vector<PairKey> heard;
            std::set_difference(stayPairs.begin(), stayPairs.end(), left.begin(), left.end(),
                                std::back_inserter(heard));
            stayPairs.swap(heard);
        }
    }
    // Same order as a full comparison of the old and new sets: exits, enters, stays.
    for (const PairKey p : left) {
        // Only a side still switched on hears that the contact ended.
        const Party a = partyOf(*this, firstOf(p), false), b = partyOf(*this, secondOf(p), false);
        // Pairs of a destroyed collider are taken out by endContactsOf, which queues the exit
        // itself; a side that cannot be found here has nobody to tell and nothing to pass on.
        if (!a.comp || !b.comp) continue;
        if (a.live) tell(events, EventKind::TriggerExit, a, b.comp);
        if (b.live) tell(events, EventKind::TriggerExit, b, a.comp);
    }
    for (const PairKey p : entered) {
        const Party a = partyOf(*this, firstOf(p), false), b = partyOf(*this, secondOf(p), false);
        tell(events, EventKind::TriggerEnter, a, b.comp);
        tell(events, EventKind::TriggerEnter, b, a.comp);
    }
    // Stays go only to pairs where some component hears them (the rest would call nothing);
    // who hears is looked up again whenever components were created.
    if (relisten) {
        // triggerPairs already includes this step's entries, so the rebuilt list does too, in the
        // same sorted order.
        stayPairs.clear();
        for (const PairKey p : triggerPairs)
            if (hearsStay(p)) stayPairs.push_back(p);
    } else if (!entered.empty()) {
        const size_t kept = stayPairs.size();
        for (const PairKey p : entered)
            if (hearsStay(p)) stayPairs.push_back(p);
        std::inplace_merge(stayPairs.begin(), stayPairs.begin() + static_cast<std::ptrdiff_t>(kept),
                           stayPairs.end());
    }
    for (const PairKey p : stayPairs) {
        // A pair that entered in this step is already in stayPairs; skipping it makes its first
        // stay come one step after its enter.
        if (std::binary_search(entered.begin(), entered.end(), p)) continue;
        const Party a = partyOf(*this, firstOf(p), false), b = partyOf(*this, secondOf(p), false);
        tell(events, EventKind::TriggerStay, a, b.comp);
        tell(events, EventKind::TriggerStay, b, a.comp);
    }
}

// Rebuilds the set of touching solid pairs from Bullet's manifolds, then lets diff compare it with
// the previous step's set.
void Physics::Impl::detectCollisions() {
    scratchPairs.clear();
    const int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps a manifold while two bounding boxes overlap, even if the shapes have no
        // contact point.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!o0->getCollisionShape()->isCompound() && !o1->getCollisionShape()->isCompound()) {
            // One pair of colliders per manifold; only compounds need the points' child ids.
            PhysicsColliderState* a = colliderOf(o0, -1);
            PhysicsColliderState* b = colliderOf(o1, -1);
            if (a && b && !a->trigger && !b->trigger)
                scratchPairs.push_back(makePair(a->id, b->id));
            continue;
        }
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            // m_index0 belongs to getBody0 and m_index1 to getBody1. One manifold of a compound
            // body can involve several child colliders, so each point is resolved by itself;
            // colliderOf ignores the index on a side that is not compound.
            PhysicsColliderState* a = colliderOf(o0, p.m_index0);
            PhysicsColliderState* b = colliderOf(o1, p.m_index1);
            if (!a || !b || a->trigger || b->trigger) continue;
            scratchPairs.push_back(makePair(a->id, b->id));
        }
    }
    sortUnique(scratchPairs);
    // The stay kind is a mere placeholder: withStay is false, so diff never uses it.
    diff(collisionPairs, scratchPairs, EventKind::CollisionEnter, EventKind::CollisionEnter,
         EventKind::CollisionExit, false, false);
}

namespace {

// Separating-axis test of two parallelograms given by their corners in order.
bool quadsOverlap(const Vec2 (&a)[4], const Vec2 (&b)[4]) {
    const Vec2* quads[2] = {a, b};
    for (const Vec2* q : quads) {
        // Opposite edges of a parallelogram are parallel, so two edges per shape, four axes in
        // total, settle the test.
        for (int e = 0; e < 2; ++e) {
            const Vec2 edge = q[e + 1] - q[e];
            // The axis is not normalised: its length scales both projections alike and leaves
            // their comparison unchanged.
            const Vec2 axis(-edge.y, edge.x);
            float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
            for (int i = 0; i < 4; ++i) {
                const float pa = glm::dot(a[i], axis), pb = glm::dot(b[i], axis);
                minA = std::min(minA, pa);
                maxA = std::max(maxA, pa);
                minB = std::min(minB, pb);
                maxB = std::max(maxB, pb);
            }
            // Strict comparison, so shapes that merely share an edge overlap: ranges 0..1 and 1..2
            // are not separated.
            if (maxA < minB || maxB < minA) return false;
        }
    }
    return true;
}

// Size of the cross product of two adjacent edges, which also holds for rotated or skewed corners;
// edges (2, 0) and (0, 3) give 6.
float quadArea(const Vec2 (&q)[4]) {
    const Vec2 u = q[1] - q[0], v = q[3] - q[0];
    return std::abs(u.x * v.y - u.y * v.x);
}

}  // namespace

// Refreshes each area's state from its component, tests the usable areas pairwise, and hands the
// result to diff. partyOf reads the refreshed state, so the loop over the areas has to run before
// any event is made.
void Physics::Impl::detectAreas() {
    if (areas.empty() && areaPairs.empty()) return;
    std::vector<PhysicsArea2DState*> live;
    for (auto& ap : areas) {
        PhysicsArea2DState& a = *ap;
        Collider2D& k = *a.comp;
        const Object& o = k.object();
        // live means switched on, valid means it also has a rectangle to test. An area shrunk to
        // nothing stays live but drops out of the pairs, so it still hears its exits.
        a.live = k.enabled() && o.activeInHierarchy();
        a.valid = false;
        if (!a.live) continue;
        const Vec2 size = k.areaSize();
        const Mat4 m = k.transform().localToWorld();
        // A negative size describes the same rectangle as the positive one.
        const Vec2 h = glm::abs(size) * 0.5f;
        const Vec2 local[4] = {k.offset + Vec2(-h.x, -h.y), k.offset + Vec2(h.x, -h.y),
                               k.offset + Vec2(h.x, h.y), k.offset + Vec2(-h.x, h.y)};
        // The w of 1 applies the translation; dropping z projects the corner onto the world XY
        // plane.
        for (int i = 0; i < 4; ++i) a.corners[i] = Vec2(m * Vec4(local[i], 0, 1));
        // Written as a negation so that a NaN area is turned away along with zero.
        if (!(quadArea(a.corners) > 0)) continue;
        a.trigger = k.isTrigger;
        a.layer = o.layer();
        a.bodyObject = nullptr;
        // The search begins at the area's own object, so the nearest Rigidbody2D up the hierarchy
        // wins.
        for (const Transform* t = &o.transform(); t; t = t->parent())
            if (t->object().getComponent<Rigidbody2D>()) {
                a.bodyObject = &t->object();
                break;
            }
        a.valid = true;
        live.push_back(&a);
    }
    scratchPairs.clear();
    for (size_t i = 0; i < live.size(); ++i) {
        for (size_t j = i + 1; j < live.size(); ++j) {
            const PhysicsArea2DState& a = *live[i];
            const PhysicsArea2DState& b = *live[j];
            if (!a.trigger && !b.trigger) continue;
            if (!a.bodyObject && !b.bodyObject) continue;
            if (a.bodyObject && a.bodyObject == b.bodyObject) continue;
            if (!collides(a.layer, b.layer)) continue;
            if (quadsOverlap(a.corners, b.corners)) scratchPairs.push_back(makePair(a.id, b.id));
        }
    }
    sortUnique(scratchPairs);
    diff(areaPairs, scratchPairs, EventKind::Enter2D, EventKind::Stay2D, EventKind::Exit2D, true,
         true);
}

// Walks two sorted, duplicate-free lists in step. With prev {1, 3} and cur {3, 5}, 1 has left, 3
// stayed and 5 entered. On return prev holds the new set and cur the old one, so the caller must
// not read cur as the current contacts.
void Physics::Impl::diff(std::vector<PairKey>& prev, std::vector<PairKey>& cur, EventKind enter,
                         EventKind stay, EventKind exit, bool area2D, bool withStay) {
    std::vector<PairKey> entered, stayed, left;
    size_t i = 0, j = 0;
    while (i < prev.size() || j < cur.size()) {
        if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) {
            left.push_back(prev[i++]);
        } else if (i == prev.size() || cur[j] < prev[i]) {
            entered.push_back(cur[j++]);
        } else {
            stayed.push_back(cur[j]);
            ++i;
            ++j;
        }
    }
    for (const PairKey p : left) {
        // Only a side still switched on hears that the contact ended.
        const Party a = partyOf(*this, firstOf(p), area2D), b = partyOf(*this, secondOf(p), area2D);
        if (!a.comp || !b.comp) continue;
        if (a.live) tell(events, exit, a, b.comp);
        if (b.live) tell(events, exit, b, a.comp);
    }
    for (const PairKey p : entered) {
        const Party a = partyOf(*this, firstOf(p), area2D), b = partyOf(*this, secondOf(p), area2D);
        tell(events, enter, a, b.comp);
        tell(events, enter, b, a.comp);
    }
    if (withStay)
        for (const PairKey p : stayed) {
            const Party a = partyOf(*this, firstOf(p), area2D),
                        b = partyOf(*this, secondOf(p), area2D);
            tell(events, stay, a, b.comp);
            tell(events, stay, b, a.comp);
        }
    prev.swap(cur);
}

// Builds a copy that can be passed to callbacks after the original is gone. It has the same
// component type, which the casts in dispatch depend on. The source must still be intact when this
// runs.
Object* Physics::Impl::makeStandIn(const Component& c, Component*& copy) {
    const Object& src = c.object();
    Object& o = engine.createTemplate(src.name());
    o.setTag(src.tag());
    o.setLayer(src.layer());
    // World position, rotation and lossy scale are stored as local values, which match as long as
    // the copy has no parent.
    o.transform().setLocalPosition(src.transform().position());
    o.transform().setLocalRotation(src.transform().rotation());
    o.transform().setLocalScale(src.transform().lossyScale());
    copy = &o.addComponentOfType(c.type());
    const CloneMap none;
    std::vector<const TypeInfo*> chain;
    // The chain is gathered from the derived type upwards and then walked backwards, so a
    // BoxCollider's inherited Collider fields are copied before its own.
    for (const TypeInfo* t = &c.type(); t; t = t->base) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldDesc& f : (*it)->fields) f.copy(c, *copy, none);
    // Queued for removal by dispatch. A copy made during a delivery lands in the list for the next
    // one, because dispatch has already swapped the lists.
    pendingStandIns.push_back(&o);
    return &o;
}

void Physics::Impl::endContactsOf(uint32_t id, Component& comp, bool area2D) {
    Component* standIn = nullptr;
    auto end = [&](std::vector<PairKey>& pairs, EventKind exit) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            const uint32_t a = firstOf(*it), b = secondOf(*it);
            if (a != id && b != id) {
                ++it;
                continue;
            }
            const Party other = partyOf(*this, a == id ? b : a, area2D);
            if (other.comp && other.live) {
                if (!standIn) makeStandIn(comp, standIn);
                tell(pendingEvents, exit, other, standIn);
            }
            // Removing the key keeps the next comparison from reporting the same pair as left
            // again.
            it = pairs.erase(it);
        }
    };
    if (area2D) {
        end(areaPairs, EventKind::Exit2D);
    } else {
        end(triggerPairs, EventKind::TriggerExit);
        end(collisionPairs, EventKind::CollisionExit);
    }
    // Exits from it still waiting in the batch being delivered get the stand-in too.
    if (delivering)
        for (PhysicsEvent& e : *delivering)
            if (isExit(e.kind) && e.other.get() == &comp) {
                // Without the swap the event's reference would be empty after the destruction and
                // stillOn would drop the exit. Waiting enters and stays are left as they are, so
                // they do get dropped.
                if (!standIn) makeStandIn(comp, standIn);
                e.other = Ref<Component>(standIn);
            }
}

void Physics::Impl::dispatch() {
    // Exits owed from colliders destroyed since the last step come first.
    if (!pendingEvents.empty()) {
        events.insert(events.begin(), std::make_move_iterator(pendingEvents.begin()),
                      std::make_move_iterator(pendingEvents.end()));
        pendingEvents.clear();
    }
    // Sets apart the copies this batch may use. Those created by callbacks from here on collect in
    // pendingStandIns and outlive this delivery, since pendingEvents may refer to them.
    deliveredStandIns.swap(pendingStandIns);
    std::vector<PhysicsEvent> batch;
    batch.swap(events);
    // A collider switched off during the delivery no longer enters or stays; its exits
    // still arrive (that is how the other side learns it was switched off).
    auto stillOn = [](const PhysicsEvent& e) {
        Component* other = e.other.get();
        if (!other) return false;
        return isExit(e.kind) || (other->enabled() && other->object().activeInHierarchy());
    };
    delivering = &batch;
    for (PhysicsEvent& e : batch) {
        Object* o = e.receiver.get();
        if (!o || !o->activeInHierarchy() || !stillOn(e)) continue;
        // Indexed, with the size read again each round, because a callback may add components and
        // so invalidate an iterator.
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (!c->life()->alive) continue;
            Component& other = *e.other;
            // The kind decides the cast: 2D kinds are queued only for areas, the others only for
            // 3D colliders, so a new kind has to keep that split.
            switch (e.kind) {
                case EventKind::TriggerEnter:
                    c->OnTriggerEnter(static_cast<Collider&>(other));
                    break;
                case EventKind::TriggerStay:
                    c->OnTriggerStay(static_cast<Collider&>(other));
                    break;
                case EventKind::TriggerExit:
                    c->OnTriggerExit(static_cast<Collider&>(other));
                    break;
                case EventKind::CollisionEnter:
                    c->OnCollisionEnter(static_cast<Collider&>(other));
                    break;
                case EventKind::CollisionExit:
                    c->OnCollisionExit(static_cast<Collider&>(other));
                    break;
                case EventKind::Enter2D:
                    c->OnTriggerEnter2D(static_cast<Collider2D&>(other));
                    break;
                case EventKind::Stay2D:
                    c->OnTriggerStay2D(static_cast<Collider2D&>(other));
                    break;
                case EventKind::Exit2D:
                    c->OnTriggerExit2D(static_cast<Collider2D&>(other));
                    break;
            }
            // Repeated after each callback, which may have destroyed or deactivated either side.
            // The receiver reference is tested before o, since o is a plain pointer that may no
            // longer be valid.
            if (!e.receiver || !o->activeInHierarchy() || !stillOn(e)) break;
        }
    }
    delivering = nullptr;
    batch.clear();
    // Keeps the larger buffer for the next step. The swap would discard anything queued in events
    // during the delivery, which is why endContactsOf writes to pendingEvents.
    if (events.capacity() < batch.capacity()) events.swap(batch);
    // Has to follow the loop, as callbacks receive references into these objects.
    for (Object* s : deliveredStandIns) engine.destroyTemplate(*s);
    deliveredStandIns.clear();
}

}  // namespace eng
