// The physics components: what the game calls on bodies and colliders, and their data fields.
#include "platform/physics/physics_internal.h"

#include <algorithm>

namespace eng {

namespace {

// Registers a component with the engine's physics (if installed) the first time it is needed.
template <class C>
void attach(C& c) {
    // A component that already has its state is left alone, so attach can be called repeatedly:
    // Awake calls it once and Rigidbody::state() on every access. Templates and destroyed objects
    // get no state here.
    if (PhysicsAccess::state(c) || c.object().isTemplate() || c.object().destroyed()) return;
    if (!c.life()->alive) return;
    Physics::Impl* m = PhysicsAccess::impl(c.engine());
    if (!m) return;
    // C is the static type at the call. Collider::Awake passes *this as a Collider, so a
    // BoxCollider or a SphereCollider takes the Collider branch too; attach called from a derived
    // class would deduce that class and miss it.
    if constexpr (std::is_same_v<C, Rigidbody>)
        m->addBody(c);
    else if constexpr (std::is_same_v<C, Collider>)
        m->addCollider(c);
    else
        m->addArea(c);
}

// Dereferences the engine's Impl without a check, so call it only for a component that has a
// state: attach gives one only after it has found an Impl.
Physics::Impl& implOf(const Component& c) { return *PhysicsAccess::impl(c.engine()); }

struct ConstraintName {
    const char* name;
    RigidbodyConstraints value;
};
constexpr ConstraintName kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// Compares whole names, case included; on a miss, out keeps what it held.
bool constraintByName(const std::string& name, RigidbodyConstraints& out) {
    for (const ConstraintName& n : kConstraintNames)
        if (name == n.name) {
            out = n.value;
            return true;
        }
    return false;
}

}  // namespace

// Takes an integer mask, one constraint name or an array of names. v is written only once the
// whole value is accepted, so a bad entry halfway through an array leaves the old constraints in
// place.
bool FieldTraits<RigidbodyConstraints>::read(RigidbodyConstraints& v, const Json& j, LoadContext&,
                                             std::string& err) {
    if (j.is_number_integer()) {
        const long long bits = j.get<long long>();
        // 126 is 2+4+8+16+32+64, so only those six bits may be set: 12 (4+8) passes, while 1, 128
        // and negative numbers are refused.
        if (bits < 0 || (bits & ~126LL) != 0) {
            err = "mask " + std::to_string(bits) + " has bits outside 2..64";
            return false;
        }
        v = static_cast<RigidbodyConstraints>(static_cast<uint32_t>(bits));
        return true;
    }
    auto one = [&](const Json& e, RigidbodyConstraints& acc) {
        if (!e.is_string()) return false;
        RigidbodyConstraints c;
        if (!constraintByName(e.get<std::string>(), c)) {
            err = "unknown constraint \"" + e.get<std::string>() + "\"";
            return false;
        }
        // Names are or-ed together, so order and repeats in an array do not matter, and an empty
        // array yields None.
        acc = acc | c;
        return true;
    };
    RigidbodyConstraints acc = RigidbodyConstraints::None;
    if (j.is_string()) {
        if (!one(j, acc)) return false;
    } else if (j.is_array()) {
        for (const Json& e : j)
            if (!one(e, acc)) return false;
    } else {
        return false;
    }
    v = acc;
    return true;
}

// ---- Rigidbody -------------------------------------------------------------------------------
void Rigidbody::Describe(FieldList<Rigidbody>& f) {
    f.add("isKinematic", &Rigidbody::isKinematic)
        .add("useGravity", &Rigidbody::useGravity)
        .add("mass", &Rigidbody::mass)
        .rangeAbove(0, 1e6)
        .add("drag", &Rigidbody::drag)
        .range(0, 1e6)
        .add("angularDrag", &Rigidbody::angularDrag)
        .range(0, 1e6)
        .add("constraints", &Rigidbody::constraints);
}

void Rigidbody::Awake() { attach(*this); }

// Const getters come through here too, hence the const_cast: the first access may have to create
// the state. refreshBody runs on every access, before the caller sees the body. The result is null
// when attach declined, so callers must check it.
PhysicsBodyState* Rigidbody::state() const {
    auto& self = const_cast<Rigidbody&>(*this);
    attach(self);
    if (state_) implOf(*this).refreshBody(*state_);
    return state_;
}

Vec3 Rigidbody::velocity() const {
    PhysicsBodyState* s = state();
    return s ? fromBt(s->body->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::setVelocity(const Vec3& v) {
    PhysicsBodyState* s = state();
    if (!s || s->kinematic) return;
    btRigidBody& rb = *s->body;
    // Bullet's setLinearVelocity does not apply the linear factor itself. With a factor of
    // (0,1,1), a request for (3,2,0) becomes (0,2,0), so a blocked axis stays still.
    rb.setLinearVelocity(toBt(v) * rb.getLinearFactor());
    if (s->inWorld) rb.activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    PhysicsBodyState* s = state();
    return s ? fromBt(s->body->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    PhysicsBodyState* s = state();
    if (!s || s->kinematic) return;
    btRigidBody& rb = *s->body;
    rb.setAngularVelocity(toBt(w) * rb.getAngularFactor());
    if (s->inWorld) rb.activate(true);
}

Vec3 Rigidbody::position() const {
    PhysicsBodyState* s = state();
    return s ? fromBt(s->body->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
    PhysicsBodyState* s = state();
    return s ? fromBt(s->body->getWorldTransform().getRotation()) : transform().rotation();
}

// A jump, not a move: the transform is written first, then a target left by an earlier
// movePosition is dropped, or the body would still be sent to it afterwards.
void Rigidbody::setPosition(const Vec3& p) {
    transform().setPosition(p);
    if (PhysicsBodyState* s = state()) s->hasMovePos = false;
}

void Rigidbody::setRotation(const Quat& q) {
    transform().setRotation(q);
    if (PhysicsBodyState* s = state()) s->hasMoveRot = false;
}

// Only records a target and wakes the body; a second call before the target is used replaces the
// first. Without a physics state there is nothing to carry out the move, so the transform is set
// at once.
void Rigidbody::movePosition(const Vec3& p) {
    PhysicsBodyState* s = state();
    if (!s) {
        transform().setPosition(p);
        return;
    }
    s->hasMovePos = true;
    s->movePos = toBt(p);
    if (s->inWorld) s->body->activate(true);
}

void Rigidbody::moveRotation(const Quat& q) {
    PhysicsBodyState* s = state();
    if (!s) {
        transform().setRotation(q);
        return;
    }
    s->hasMoveRot = true;
    // Normalized because a quaternion that is not of unit length does not describe a pure
    // rotation.
    s->moveRot = toBt(glm::normalize(q));
    if (s->inWorld) s->body->activate(true);
}

// For a vector of length 10 and a mass of 2, Force accelerates the body by 5, Acceleration by 10,
// Impulse adds 5 to the velocity at once and VelocityChange adds 10. Kinematic bodies and bodies
// outside the world ignore the call.
void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    PhysicsBodyState* s = state();
    if (!s || s->kinematic || !s->inWorld) return;
    btRigidBody& rb = *s->body;
    rb.activate(true);
    const btVector3 f = toBt(force);
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by the mass; multiplying by it first cancels that out.
            rb.applyCentralForce(f * s->mass);
            break;
        case ForceMode::Impulse:
            rb.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // The factor is applied by hand because the velocity is set directly; Bullet's
            // applyCentralForce and applyCentralImpulse apply it themselves.
            rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor());
            break;
    }
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    PhysicsBodyState* s = state();
    if (!s || s->kinematic || !s->inWorld) return;
    btRigidBody& rb = *s->body;
    rb.activate(true);
    const btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(t);
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(t);
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-independent: the change of angular velocity itself.
            const btVector3 dw = t * rb.getAngularFactor();
            // Acceleration is turned into a velocity change straight away, worth one fixed step,
            // so it must be called every step to act continuously. Neither mode goes through the
            // inertia tensor.
            if (mode == ForceMode::VelocityChange)
                rb.setAngularVelocity(rb.getAngularVelocity() + dw);
            else
                rb.setAngularVelocity(rb.getAngularVelocity() + dw * btScalar(Time::kFixedStep));
            break;
        }
    }
}

// Splits the push into a central part, left to addForce, and a torque of rel x force about the
// body's origin. A force of (0,0,10) applied 2 units along x gives a torque of (0,-20,0).
void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    PhysicsBodyState* s = state();
    if (!s || s->kinematic || !s->inWorld) return;
    btRigidBody& rb = *s->body;
    const btVector3 rel = toBt(worldPoint) - rb.getWorldTransform().getOrigin();
    const btVector3 f = toBt(force);
    addForce(force, mode);
    const Vec3 torque = fromBt(rel.cross(f));
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(toBt(torque));
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(toBt(torque));
            break;
        case ForceMode::Acceleration:
            rb.applyTorque(toBt(torque) * s->mass);
            // The force behind an Acceleration is mass * f, so its torque scales with the mass as
            // well. Unlike addTorque in this mode, the inertia tensor still decides how fast the
            // body turns.
            break;
        case ForceMode::VelocityChange:
            rb.applyTorqueImpulse(toBt(torque) * s->mass);
            break;
    }
}

void Rigidbody::addExplosionForce(float force, const Vec3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
    PhysicsBodyState* s = state();
    if (!s || s->kinematic || !s->inWorld) return;
    // Lowering the centre makes the push point further upwards. Distance and falloff are measured
    // from this lowered point too.
    const Vec3 centre = position - Vec3(0, upwardsModifier, 0);
    Vec3 d = this->position() - centre;
    const float dist = glm::length(d);
    if (radius > 0 && dist >= radius) return;
    // Falls off linearly: at distance 4 with radius 10 the force is scaled by 0.6. A radius of 0
    // or less means full force at any distance.
    const float scale = radius > 0 ? 1 - dist / radius : 1;
    d = dist > 0 ? d / dist : Vec3(0, 1, 0);
    addForce(d * (force * scale), mode);
}

void Rigidbody::sleep() {
    PhysicsBodyState* s = state();
    if (!s || !s->inWorld || s->kinematic) return;
    s->body->setLinearVelocity(btVector3(0, 0, 0));
    s->body->setAngularVelocity(btVector3(0, 0, 0));
    // Forced because Bullet's setActivationState ignores the request while deactivation is
    // disabled on the body. The velocities are cleared first so that no old motion returns on
    // waking.
    s->body->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    PhysicsBodyState* s = state();
    if (!s || !s->inWorld) return;
    s->body->activate(true);
}

bool Rigidbody::isSleeping() const {
    PhysicsBodyState* s = state();
    return s && s->inWorld && s->body->getActivationState() == ISLAND_SLEEPING;
}

// ---- colliders -------------------------------------------------------------------------------
void Collider::Describe(FieldList<Collider>& f) {
    f.add("isTrigger", &Collider::isTrigger).add("center", &Collider::center);
}

void Collider::Awake() { attach(*this); }

// Reads state_ directly and does not attach, so the result is null until the collider has been
// registered.
Rigidbody* Collider::attachedRigidbody() const {
    return state_ && state_->body ? state_->body->comp : nullptr;
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Box;
    s.size = size;
    return s;
}

void BoxCollider::Describe(FieldList<BoxCollider>& f) {
    f.inherit<Collider>().add("size", &BoxCollider::size).rangeAbove(0, 1e6);
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Sphere;
    s.radius = radius;
    return s;
}

void SphereCollider::Describe(FieldList<SphereCollider>& f) {
    f.inherit<Collider>().add("radius", &SphereCollider::radius).rangeAbove(0, 1e6);
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Capsule;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

void CapsuleCollider::Describe(FieldList<CapsuleCollider>& f) {
    f.inherit<Collider>()
        .add("radius", &CapsuleCollider::radius)
        .rangeAbove(0, 1e6)
        .add("height", &CapsuleCollider::height)
        .range(0, 1e6)
        .add("direction", &CapsuleCollider::direction)
        .range(0, 2);
}

// ---- 2D --------------------------------------------------------------------------------------
void Rigidbody2D::Describe(FieldList<Rigidbody2D>& f) {
    // This body does not go through attach; detectAreas finds it with getComponent while walking
    // up from each area.
    f.add("isKinematic", &Rigidbody2D::isKinematic);
}

void Collider2D::Describe(FieldList<Collider2D>& f) {
    f.add("isTrigger", &Collider2D::isTrigger).add("offset", &Collider2D::offset);
}

void Collider2D::Awake() { attach(*this); }

void BoxCollider2D::Describe(FieldList<BoxCollider2D>& f) {
    f.inherit<Collider2D>().add("size", &BoxCollider2D::size).rangeAbove(0, 1e6);
}

// The shared bases Collider and Collider2D are not registered themselves; their fields reach the
// concrete types through inherit in each Describe.
void registerPhysicsTypes(TypeRegistry& registry) {
    registry.add<Rigidbody>();
    registry.add<BoxCollider>();
    registry.add<SphereCollider>();
    registry.add<CapsuleCollider>();
    registry.add<Rigidbody2D>();
    registry.add<BoxCollider2D>();
    registry.add<CharacterJoint>();
    registry.add<FixedJoint>();
    registry.add<HingeJoint>();
}

}  // namespace eng
