// Joints: the joint components, and their Bullet constraints (a cone-twist or point-to-point
// constraint for the character joint, a fixed constraint, a hinge), connected at each sync
// while both sides are simulated and taken off before either body leaves the world.
#include "platform/physics/physics_internal.h"

#include <algorithm>
#include <iterator>

namespace eng {

namespace {

constexpr float kDeg = 0.017453292519943295f;
constexpr int kJointIterations = 20;
constexpr float kJointErp = 0.8f;  // share of a joint's position error corrected per step

// Narrows a body to one a constraint may attach to. It accepts null, so callers can pass a failed
// lookup or a component without state and just test the result.
PhysicsBodyState* simulated(PhysicsBodyState* b) {
    return b && b->live && b->inWorld ? b : nullptr;
}

// Snapshot of the designer values, compared with the stored one at each sync to decide whether to
// reconnect. Values that have no effect are left at their defaults, so editing them does not
// reconnect the joint: limits count only with `useLimits`, and `connectedAnchor` only without
// auto-configuration. A joint class not listed here keeps kind None and is never connected.
JointSetup setupOf(const Joint& j) {
    JointSetup s;
    if (auto* c = dynamic_cast<const CharacterJoint*>(&j)) {
        s.kind = JointSetup::Character;
        s.swing = std::clamp(c->swingLimit, 0.0f, 180.0f);
        s.twist = std::clamp(c->twistLimit, 0.0f, 180.0f);
    } else if (dynamic_cast<const FixedJoint*>(&j)) {
        s.kind = JointSetup::Fixed;
    } else if (auto* h = dynamic_cast<const HingeJoint*>(&j)) {
        s.kind = JointSetup::Hinge;
        s.useLimits = h->useLimits;
        if (s.useLimits) {
            // Limits entered in the wrong order are swapped before clamping: min 30 and max -200
            // become -180 to 30.
            s.min = std::clamp(std::min(h->limits.min, h->limits.max), -180.0f, 180.0f);
            s.max = std::clamp(std::max(h->limits.min, h->limits.max), -180.0f, 180.0f);
        }
    }
    // The raw pointer outlives the body it named. That lets syncJoints tell a joint whose body was
    // destroyed (still non-null here) from one that never had a body.
    s.connected = j.connectedBody.rawPointer();
    s.anchor = j.anchor;
    s.axis = j.axis;
    s.autoConfigure = j.autoConfigureConnectedAnchor;
    if (!s.autoConfigure) s.connectedAnchor = j.connectedAnchor;
    s.enableCollision = j.enableCollision;
    return s;
}

// A frame whose column `axisColumn` is `axis` (a right-handed orthonormal basis).
btMatrix3x3 frameBasis(const Vec3& axis, int axisColumn) {
    const float len = glm::length(axis);
    // A zero or nearly zero axis falls back to X, which avoids dividing by its length.
    btVector3 n = len > 1e-6f ? toBt(axis / len) : btVector3(1, 0, 0);
    btVector3 p, q;
    btPlaneSpace1(n, p, q);  // n x p = q
    btVector3 c[3];
    if (axisColumn == 0) {
        c[0] = n, c[1] = p, c[2] = q;
    } else {
        // Moving `n` to the end is a cyclic shift, so the basis stays right-handed (p x q = n).
        // For axis (0, 0, 2) the columns are (0, -1, 0), (1, 0, 0) and (0, 0, 1).
        c[0] = p, c[1] = q, c[2] = n;
    }
    // btMatrix3x3 takes its elements row by row, so the columns are spread across the three rows.
    return btMatrix3x3(c[0].x(), c[1].x(), c[2].x(), c[0].y(), c[1].y(), c[2].y(), c[0].z(),
                       c[1].z(), c[2].z());
}

void wake(PhysicsBodyState* b) {
    if (b && b->inWorld && !b->kinematic) b->body->activate(true);
}

// Drops the broadphase pairs between bodies that were just joined without collision.
struct PrunePairs : btOverlapCallback {
    PrunePairs(const Physics::Impl& m, const std::vector<PairKey>& joined)
        : impl(m), added(joined) {}
    // Returning true makes the pair cache remove the pair. Pairs with a bodiless side, or with the
    // same body on both sides, are kept. `added` has to be sorted for the search.
    bool processOverlap(btBroadphasePair& pair) override {
        const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const PairSide sa = impl.sideOf(*a), sb = impl.sideOf(*b);
        if (!sa.body || !sb.body || sa.body == sb.body) return false;
        return std::binary_search(added.begin(), added.end(), makePair(sa.body->id, sb.body->id));
    }
    const Physics::Impl& impl;
    const std::vector<PairKey>& added;
};

}  // namespace

// ---- components ------------------------------------------------------------------------------
void Joint::Describe(FieldList<Joint>& f) {
    f.add("connectedBody", &Joint::connectedBody)
        .add("anchor", &Joint::anchor)
        .add("axis", &Joint::axis)
        .add("connectedAnchor", &Joint::connectedAnchor)
        .add("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
        .add("enableCollision", &Joint::enableCollision);
}

void Joint::Awake() {
    // A joint that already has state is not registered again, and joints on templates or on dying
    // objects get none.
    if (state_ || object().isTemplate() || object().destroyed() || !life()->alive) return;
    if (Physics::Impl* m = PhysicsAccess::impl(engine())) m->addJoint(*this);
}

// False as well while the joint is registered but has no constraint, for example when all the
// bodies it joins are kinematic.
bool Joint::isConnected() const { return state_ && state_->constraint; }

void CharacterJoint::Describe(FieldList<CharacterJoint>& f) {
    f.inherit<Joint>()
        .add("swingLimit", &CharacterJoint::swingLimit)
        .add("twistLimit", &CharacterJoint::twistLimit);
}

void FixedJoint::Describe(FieldList<FixedJoint>& f) { f.inherit<Joint>(); }

void HingeJoint::Describe(FieldList<HingeJoint>& f) {
    f.inherit<Joint>().add("useLimits", &HingeJoint::useLimits).add("limits", &HingeJoint::limits);
}

float HingeJoint::angle() const {
    PhysicsJointState* s = PhysicsAccess::state(*this);
    // The kind check uses the captured setup, the one connectJoint built the constraint from, and
    // that is what makes the cast below valid.
    if (!s || !s->constraint || s->setup.kind != JointSetup::Hinge) return 0;
    return static_cast<btHingeConstraint*>(s->constraint.get())->getHingeAngle() / kDeg;
}

bool FieldTraits<JointLimits>::read(JointLimits& v, const Json& j, LoadContext&, std::string& err) {
    if (!j.is_object()) return false;
    // Values are read into a copy, so `v` is unchanged if any key fails. A key that is absent
    // keeps its current value.
    JointLimits out = v;
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* target = it.key() == "min" ? &out.min : it.key() == "max" ? &out.max : nullptr;
        if (!target) {
            err = "unknown key \"" + it.key() + "\" (expected \"min\" and \"max\")";
            return false;
        }
        if (!readFloat(it.value(), *target)) {
            err = "\"" + it.key() + "\": expected a number of degrees";
            return false;
        }
    }
    v = out;
    return true;
}

// ---- registration ------------------------------------------------------------------------------
void Physics::Impl::addJoint(Joint& j) {
    auto s = std::make_unique<PhysicsJointState>();
    s->comp = &j;
    s->id = nextId++;
    PhysicsAccess::state(j) = s.get();
    joints.push_back(std::move(s));
}

void Physics::Impl::removeJoint(PhysicsJointState& s) {
    disconnectJoint(s);
    PhysicsAccess::state(*s.comp) = nullptr;
    // This destroys `s`, so it has to come after the disconnect and after the component's pointer
    // is cleared.
    joints.erase(
        std::find_if(joints.begin(), joints.end(), [&](const auto& p) { return p.get() == &s; }));
    // Its bodies may collide again: the next sync relinks.
}

void Physics::Impl::detachJoints(PhysicsBodyState& b, bool forget) {
    for (auto& sp : joints) {
        PhysicsJointState& s = *sp;
        if (s.a != &b && s.b != &b) continue;
        if (forget) {
            // Disconnecting comes before the pointers are cleared because it wakes both bodies
            // through them.
            disconnectJoint(s);
            s.captured = false;
            s.a = s.b = nullptr;
        } else if (s.constraint) {
            // Re-created with the same frames once the body is back in the world.
            world->removeConstraint(s.constraint.get());
            s.constraint.reset();
        }
    }
}

// ---- connection --------------------------------------------------------------------------------
void Physics::Impl::syncJoints() {
    // With no joints left, one more pass is still needed while links remain, so that relink can
    // empty them.
    if (joints.empty() && linkedBodies.empty()) return;
    std::vector<PairKey> links;
    for (auto& sp : joints) {
        PhysicsJointState& s = *sp;
        Joint& j = *s.comp;
        const JointSetup setup = setupOf(j);
        PhysicsBodyState* a = nullptr;
        PhysicsBodyState* b = nullptr;
        bool wanted = false;
        if (setup.kind != JointSetup::None && j.enabled() && j.object().activeInHierarchy()) {
            auto it = bodyOfObject.find(&j.object());
            a = it == bodyOfObject.end() ? nullptr : simulated(it->second);
            if (Rigidbody* other = j.connectedBody.get()) {
                b = simulated(PhysicsAccess::state(*other));
                wanted = a && b && b != a;
            } else {
                // Never set (or cleared): the world. Set and since destroyed: nothing.
                wanted = a && !setup.connected;
            }
        }
        // The disconnect runs while `s` still names the old bodies, so those are the ones woken.
        // Clearing `captured` makes the frames be taken anew from the current poses if the joint
        // is still wanted. A body that was rebuilt but is back in the world by now passes this
        // test and keeps its frames.
        if (s.captured && (!wanted || a != s.a || b != s.b || !(setup == s.setup))) {
            disconnectJoint(s);
            s.captured = false;
        }
        if (!wanted) continue;
        // Added before the early exits below, so bodies stay linked whether or not a constraint is
        // made this time, even when both are kinematic.
        if (!setup.enableCollision && b) links.push_back(makePair(a->id, b->id));
        if (s.constraint) continue;
        if (a->kinematic && (!b || b->kinematic)) continue;  // nothing for it to move
        if (!s.captured) captureJoint(s, a, b);
        connectJoint(s);
    }
    // Two joints between the same bodies give the same key twice; relink compares and subtracts
    // sorted lists without repeats.
    sortUnique(links);
    relink(links);
}

// Takes the joint's frames from the bodies' current poses, so both bodies must already be placed.
// With A at x = 2, B at x = 5, no rotation and the anchor at world x = 3, the frame origins are 1
// in A and -2 in B.
void Physics::Impl::captureJoint(PhysicsJointState& s, PhysicsBodyState* a, PhysicsBodyState* b) {
    Joint& j = *s.comp;
    const JointSetup setup = setupOf(j);
    const btTransform poseA = a->body->getWorldTransform();
    const btTransform poseB = b ? b->body->getWorldTransform() : btTransform::getIdentity();
    const Vec3 anchorWorld = j.transform().transformPoint(j.anchor);
    btMatrix3x3 basis = btMatrix3x3::getIdentity();
    if (setup.kind == JointSetup::Character) basis = frameBasis(j.axis, 0);  // twist about X
    if (setup.kind == JointSetup::Hinge) basis = frameBasis(j.axis, 2);      // hinge about Z
    s.frameA = btTransform(basis, poseA.invXform(toBt(anchorWorld)));
    // B's frame matches A's in the world now: the rest pose of the limits.
    s.frameB = poseB.inverse() * (poseA * s.frameA);
    if (setup.autoConfigure) {
        // Writes the computed anchor back to the component. setupOf ignores this field while
        // auto-configuration is on, so the write does not look like a change at the next sync.
        j.connectedAnchor =
            b ? b->comp->transform().inverseTransformPoint(anchorWorld) : anchorWorld;
    } else {
        const Vec3 target =
            b ? b->comp->transform().transformPoint(j.connectedAnchor) : j.connectedAnchor;
        // Only the origin is replaced; the rotation still matches A's. If the target is not where
        // the anchor is now, the constraint starts with a position error and pulls the two points
        // together.
        s.frameB.setOrigin(poseB.invXform(toBt(target)));
    }
    s.setup = setup;
    s.a = a;
    s.b = b;
    s.captured = true;
}

void Physics::Impl::connectJoint(PhysicsJointState& s) {
    btRigidBody& ra = *s.a->body;
    // For a joint to the world, captureJoint used the identity as B's pose, so `frameB` is in
    // world coordinates.
    btRigidBody& rb = s.b ? *s.b->body : *worldAnchor;
    const JointSetup& j = s.setup;
    btTypedConstraint* c = nullptr;
    switch (j.kind) {
        case JointSetup::Character:
            // With both limits fully open no rotation needs restricting, so a point constraint is
            // enough and only the frames' origins matter. Lowering either one, say twist to 90,
            // selects the cone-twist.
            if (j.swing >= 180 && j.twist >= 180) {
                c = new btPoint2PointConstraint(ra, rb, s.frameA.getOrigin(), s.frameB.getOrigin());
            } else {
                auto* cone = new btConeTwistConstraint(ra, rb, s.frameA, s.frameB);
                cone->setLimit(j.swing * kDeg, j.swing * kDeg, j.twist * kDeg);
                c = cone;
            }
            break;
        case JointSetup::Fixed:
            c = new btFixedConstraint(ra, rb, s.frameA, s.frameB);
            break;
        case JointSetup::Hinge: {
            auto* hinge = new btHingeConstraint(ra, rb, s.frameA, s.frameB, false);
            // Bullet takes radians, so a limit of 90 becomes about 1.571. Without this call the
            // hinge turns freely.
            if (j.useLimits) hinge->setLimit(j.min * kDeg, j.max * kDeg);
            c = hinge;
            break;
        }
        case JointSetup::None:
            return;
    }
    // Joint rows get more solver passes than contacts and correct their drift faster, so
    // chains of bodies stay tight when they whip about.
    c->setOverrideNumSolverIterations(kJointIterations);
    // Each constraint class accepts the parameter under different axis numbers: -1 for the point
    // and hinge constraints, 0 to 2 for the cone-twist's linear part, and 0 to 5 for the fixed
    // constraint, whose locked axes are corrected as stops.
    switch (j.kind) {
        case JointSetup::Character:
            if (dynamic_cast<btPoint2PointConstraint*>(c)) {
                c->setParam(BT_CONSTRAINT_ERP, kJointErp, -1);
            } else {
                for (int axis = 0; axis < 3; ++axis)
                    c->setParam(BT_CONSTRAINT_ERP, kJointErp, axis);
            }
            break;
        case JointSetup::Fixed:
            for (int axis = 0; axis < 6; ++axis)
                c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, axis);
            break;
        case JointSetup::Hinge:
            c->setParam(BT_CONSTRAINT_ERP, kJointErp, -1);
            break;
        case JointSetup::None:
            break;
    }
    // The state owns the constraint and the world only points to it, so it must be taken out of
    // the world before it is reset.
    s.constraint.reset(c);
    world->addConstraint(c, false);  // collision between the bodies is the pair filter's
    wake(s.a);
    wake(s.b);
}

void Physics::Impl::disconnectJoint(PhysicsJointState& s) {
    // Lets callers disconnect without checking first, and leaves the bodies asleep when nothing
    // was holding them.
    if (!s.constraint) return;
    world->removeConstraint(s.constraint.get());
    s.constraint.reset();
    // What the joint held moves freely from now on.
    wake(s.a);
    wake(s.b);
}

// ---- collision between joined bodies
// -------------------------------------------------------------
bool Physics::Impl::linked(const PhysicsBodyState& a, const PhysicsBodyState& b) const {
    if (linkedBodies.empty()) return false;
    // makePair puts the smaller id first, so the order of the arguments does not matter: 7 and 3
    // give the same key as 3 and 7.
    return std::binary_search(linkedBodies.begin(), linkedBodies.end(), makePair(a.id, b.id));
}

// Makes `next` the list of linked bodies and adjusts the broadphase to the difference only. Going
// from {P, Q} to {Q, R}, R is added and its overlaps are dropped, P is removed and its bodies get
// new proxies, and Q is untouched. `next` must be sorted without repeats, and holds the old list
// afterwards.
void Physics::Impl::relink(std::vector<PairKey>& next) {
    if (next == linkedBodies) return;
    std::vector<PairKey> added, removed;
    std::set_difference(next.begin(), next.end(), linkedBodies.begin(), linkedBodies.end(),
                        std::back_inserter(added));
    std::set_difference(linkedBodies.begin(), linkedBodies.end(), next.begin(), next.end(),
                        std::back_inserter(removed));
    // Swapped in before any proxy is remade below, so pairs found again are judged by the new
    // links.
    linkedBodies.swap(next);
    ++triggerEpoch;  // which bodies' colliders may pair changed
    // The broadphase filters a pair when it is added, so overlaps already in the cache have to be
    // taken out explicitly.
    if (!added.empty()) {
        PrunePairs prune(*this, added);
        broadphase->getOverlappingPairCache()->processAllOverlappingPairs(&prune, dispatcher.get());
    }
    if (removed.empty()) return;
    // Pairs the filter refused come back when the bodies' proxies are made again.
    std::vector<uint32_t> ids;
    for (const PairKey p : removed) ids.insert(ids.end(), {firstOf(p), secondOf(p)});
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (auto& bp : bodies) {
        PhysicsBodyState& b = *bp;
        // Bodies outside the world have no proxy to remake; their pairs are found when they are
        // added.
        if (!b.inWorld || !std::binary_search(ids.begin(), ids.end(), b.id)) continue;
        world->refreshBroadphaseProxy(b.body.get());
        for (PhysicsColliderState* c : b.colliders)
            if (c->object) world->refreshBroadphaseProxy(c->object.get());
    }
}

}  // namespace eng
