// Rigid bodies, colliders, trigger volumes, joints, ray casts and 2D trigger areas (over Bullet).
//
// Install once: engine.install<Physics>() (components awoken earlier join at install).
// Components reach it with Component::physics(). Gravity is (0, -9.81, 0); the engine calls
// fixedStep every 0.02 s.
//
// One physics step (Physics::fixedStep, after every FixedUpdate):
//   1. sync: colliders and bodies follow their components and objects: enabled flags, active
//      objects, trigger flags, layers, shape sizes, the transform's lossy scale. A transform
//      written by hand since the last step (Transform::writeStamp) teleports its body or
//      collider. Kinematic bodies follow their transforms; movePosition/moveRotation move a
//      kinematic body smoothly over the step (it pushes what it meets) and place a dynamic
//      body at the next step keeping its velocity.
//   2. simulate one step of dt.
//   3. dynamic bodies write their pose back to their transforms (parents before children).
//   4. contacts are detected on the poses at the end of the step, then delivered (below).
//
// Bodies and colliders:
//   - A Collider without a Rigidbody on its object or a parent is static; moving its
//     transform moves it (a teleport). Colliders on the body's object and on its children
//     (down to the next Rigidbody) form the body's compound shape; scale comes from each
//     collider's lossyScale. The body's centre of mass is its object's origin.
//   - A body is simulated while its object is active in the hierarchy (its own enabled flag
//     is not used). A teleport of a kinematic body by transform gives it no velocity: use
//     movePosition for motion that should push dynamic bodies. Its designer fields
//     (isKinematic, useGravity, mass, drag, angularDrag, constraints) may be changed at any
//     time: they apply at the next step or at the next call on the body, whichever is first,
//     so "isKinematic = false; addForce(impulse)" works as written.
//   - Constraints freeze world axes: frozen coordinates stay exactly (bit for bit) as they
//     are, whatever pushes the body. Setting the velocity drops frozen components.
//   - Forces on a kinematic body are ignored.
//   - Sleep: a body slower than 0.8 units/s and 1 rad/s for two seconds falls asleep (its
//     transform is no longer written and it costs nothing). It wakes when an awake body
//     touches it, when the game gives it a force, velocity, move or new transform, or when
//     the static collider or body it rests on is moved, switched off or destroyed. A kinematic
//     body sleeps the same way when the game stops moving it, so what rests on it can sleep.
//     Triggers keep testing sleeping bodies.
//
// Layers (scene.h layers::) and the collision matrix: a new world starts from the program's
// matrix (layers::keepApart; every other pair collides); a pair kept apart neither touch nor
// trigger each other. The solid
// colliders merged into a body use the body object's layer; a trigger uses its own object's.
//
// Trigger contacts (3D): a pair of colliders is a trigger contact when at least one is a
// trigger, at least one belongs to a Rigidbody (kinematic or dynamic, on its object or a
// parent; two colliders of the same body never pair), their layers collide and one side is a
// sensor (every collider on a body, unless Physics::setSensorTags narrows them down). The
// shapes are tested exactly on the poses at the end of each step (trigger volumes are not in
// Bullet's world: they are found along the track in an index of their own):
//   OnTriggerEnter on the first step they overlap, OnTriggerStay on every later step while they
//   still do, OnTriggerExit on the first step they no longer do.
// Each call goes to every component (enabled or not) of the collider's object, and of its
// body's object when that is another object, while that object is active; the argument is the
// other side's collider. Per step: exits owed by destroyed colliders, then trigger exits,
// enters, stays, then solid exits, enters, then the 2D exits, enters, stays.
// Ending a contact by disabling a collider or deactivating its object gives OnTriggerExit to
// the other side at the next step (the side switched off gets none). Destroying a collider does
// the same: the other side's OnTriggerExit, at the next step, receives a stand-in collider, an
// inert template copy of the destroyed one (same name, tag, layer, last pose), that lives until
// that delivery ends (an exit already due when its collider is destroyed during the delivery
// gets one at once). Events are collected first and then delivered; a callback may destroy,
// disable or deactivate anything: calls to objects destroyed or deactivated meanwhile, and
// enters and stays from colliders destroyed or switched off meanwhile, are dropped.
// Solid contacts: OnCollisionEnter/OnCollisionExit when two non-trigger colliders, at least one
// on a dynamic body, begin/stop touching (same recipients and rules as triggers).
//
// 2D trigger areas (interface elements): BoxCollider2D rectangles lie in their object's local
// XY plane; each step the areas are mapped through the objects' world transforms and tested
// in the world XY plane (rotated and scaled boxes by separating axes). A pair where at least
// one area is a trigger and at least one belongs to a Rigidbody2D (on its object or a parent)
// gets OnTriggerEnter2D / OnTriggerStay2D / OnTriggerExit2D with the same timing and rules.
//
// Joints (a ragdoll is several bodies joined): a joint component ties the Rigidbody on its own
// object (body A) to its `connectedBody` (body B), or to a fixed point of the world when
// `connectedBody` is empty. `anchor` is a point in A's local space; `connectedAnchor` the
// matching point in B's local space (world space when joined to the world). With
// `autoConfigureConnectedAnchor` (the default) the module computes `connectedAnchor` when the
// joint connects, from the pose at that moment, and writes it to the field; set it false to
// have the designer's `connectedAnchor` pulled onto the anchor instead. The relative pose at
// connection is the rest pose the angle limits are measured from.
//   - A joint connects at the first sync where it is enabled, its object is active and both
//     bodies are simulated (at least one of them dynamic); it disconnects when the joint is
//     disabled, either object is deactivated, or either side is destroyed, and what it held
//     moves freely again. A connectedBody that was set and then destroyed frees body A; it
//     never turns the joint into a world joint. Switched back on, a joint reconnects from the
//     pose of that moment.
//   - A body rebuilt by the module (a changed collider, mass, kinematic flag or layer) keeps
//     its joints and their rest pose. Changing a joint's own fields reconnects it from the
//     current pose.
//   - With `enableCollision` false (the default) the two bodies neither touch nor trigger each
//     other (child colliders included); they still meet everything else.
//   - Angle limits hold at rest; a fast hit may overshoot by a few degrees for a step or two.
// CharacterJoint: ball and socket; `axis` (A's, the twist axis) stays within swingLimit degrees
//   of its rest direction relative to B, and A's turn about it within +-twistLimit (both 180:
//   a free ball).
// FixedJoint: keeps the two bodies' relative pose.
// HingeJoint: turns only about `axis` through the anchor; with useLimits the angle (A's turn
//   relative to B, positive as angleAxis(angle, axis), 0 at the rest pose) stays within
//   [limits.min, limits.max] degrees.
//
// Runs are deterministic: the same scene and inputs give the same poses, bit for bit.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/module.h"
#include "platform/core/scene.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Rigidbody;
class Collider;
class Collider2D;
struct PhysicsBodyState;
struct PhysicsColliderState;
struct PhysicsArea2DState;
struct PhysicsJointState;
struct PhysicsAccess;

// ---- forces and constraints ------------------------------------------------------------------
enum class ForceMode {
    Force,           // newtons, spread over the next step (mass matters)
    Acceleration,    // metres per second squared over the next step (mass ignored)
    Impulse,         // newton seconds, at once (mass matters)
    VelocityChange,  // metres per second, at once (mass ignored)
};

// World axes a body may not move along or turn about; combine with |.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) & 126u);
}
// True when every flag of `flags` is set in `c`.
constexpr bool hasAll(RigidbodyConstraints c, RigidbodyConstraints flags) {
    return (c & flags) == flags;
}

// Designer data: an integer mask, one name, or an array of names
// (["FreezePositionY", "FreezeRotation"]); names as in the enumeration.
template <>
struct FieldTraits<RigidbodyConstraints> {
    static const char* expected() {
        return "constraint names (\"FreezePositionX\".. \"FreezeRotation\", \"FreezeAll\", "
               "\"None\"), an array of them, or an integer mask";
    }
    static bool read(RigidbodyConstraints& v, const Json& j, LoadContext&, std::string& err);
    static void copy(const RigidbodyConstraints& s, RigidbodyConstraints& d, const CloneMap&) {
        d = s;
    }
};

// ---- bodies ----------------------------------------------------------------------------------
class Rigidbody : public Component {
    ENG_COMPONENT(Rigidbody)
  public:
    bool isKinematic = false;  // moved by the game only; pushes dynamic bodies, never pushed
    bool useGravity = true;
    float mass = 1;  // kilograms, > 0
    float drag = 0;  // linear damping per second: v *= 1 / (1 + dt * drag) each step
    float angularDrag = 0.05f;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    // World-space state, as simulated (a teleport by transform shows after the next sync).
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const Vec3& w);
    Vec3 position() const;
    Quat rotation() const;
    // Teleports the body and its transform now.
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    // Moves to the pose at the next step (see the top of this file).
    void movePosition(const Vec3& p);
    void moveRotation(const Quat& q);

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    // A push away from `position` falling off linearly to zero at `radius` (0: no fall-off);
    // `upwardsModifier` lowers the centre of the push by that many metres, lifting the body.
    void addExplosionForce(float force, const Vec3& position, float radius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

    void sleep();
    void wakeUp();
    bool isSleeping() const;

    static void Describe(FieldList<Rigidbody>& f);
    void Awake() override;

  private:
    friend struct PhysicsAccess;
    PhysicsBodyState* state() const;
    mutable PhysicsBodyState* state_ = nullptr;
};

// ---- colliders -------------------------------------------------------------------------------
// A collider's shape in its object's local units, before the lossy scale is applied.
struct ColliderShape {
    enum Kind { None, Box, Sphere, Capsule };
    Kind kind = None;
    Vec3 size{0, 0, 0};  // box: full edge lengths
    float radius = 0;    // sphere, capsule
    float height = 0;    // capsule: total height, caps included
    int direction = 1;   // capsule axis: 0 X, 1 Y, 2 Z
    bool operator==(const ColliderShape&) const = default;
};

// Base of the 3D colliders. "enabled" is the component's enabled flag.
class Collider : public Component {
    ENG_COMPONENT(Collider)
  public:
    bool isTrigger = false;
    Vec3 center{0, 0, 0};  // offset in the object's local space

    virtual ColliderShape shape() const { return {}; }
    // The body this collider is part of at the last sync, or nullptr when static.
    Rigidbody* attachedRigidbody() const;

    static void Describe(FieldList<Collider>& f);
    void Awake() override;

  private:
    friend struct PhysicsAccess;
    PhysicsColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
    ENG_COMPONENT(BoxCollider)
  public:
    Vec3 size{1, 1, 1};
    ColliderShape shape() const override;
    static void Describe(FieldList<BoxCollider>& f);
};

class SphereCollider : public Collider {
    ENG_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;
    ColliderShape shape() const override;
    static void Describe(FieldList<SphereCollider>& f);
};

class CapsuleCollider : public Collider {
    ENG_COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f;
    float height = 2;   // total height along `direction`, caps included
    int direction = 1;  // 0 X, 1 Y, 2 Z
    ColliderShape shape() const override;
    static void Describe(FieldList<CapsuleCollider>& f);
};

// ---- 2D trigger areas --------------------------------------------------------------------------
class Rigidbody2D : public Component {
    ENG_COMPONENT(Rigidbody2D)
  public:
    bool isKinematic = false;  // areas never simulate; the flag is kept with the designer's data
    static void Describe(FieldList<Rigidbody2D>& f);
};

class Collider2D : public Component {
    ENG_COMPONENT(Collider2D)
  public:
    bool isTrigger = false;
    Vec2 offset{0, 0};  // centre in the object's local XY plane

    // The area's rectangle size in local units (zero: no area).
    virtual Vec2 areaSize() const { return {0, 0}; }

    static void Describe(FieldList<Collider2D>& f);
    void Awake() override;

  private:
    friend struct PhysicsAccess;
    PhysicsArea2DState* state_ = nullptr;
};

class BoxCollider2D : public Collider2D {
    ENG_COMPONENT(BoxCollider2D)
  public:
    Vec2 size{1, 1};
    Vec2 areaSize() const override { return size; }
    static void Describe(FieldList<BoxCollider2D>& f);
};

// ---- joints ----------------------------------------------------------------------------------
// Base of the joints (see the top of this file); it joins nothing by itself. A joint needs a
// Rigidbody on its own object.
class Joint : public Component {
    ENG_COMPONENT(Joint)
  public:
    Ref<Rigidbody> connectedBody;   // empty: the world
    Vec3 anchor{0, 0, 0};           // in this object's local space
    Vec3 axis{1, 0, 0};             // in this object's local space: hinge axis, twist axis
    Vec3 connectedAnchor{0, 0, 0};  // in connectedBody's local space (world: world space)
    bool autoConfigureConnectedAnchor = true;
    bool enableCollision = false;  // the two bodies collide with each other

    // True while the joint holds its bodies in the simulation (as of the last sync).
    bool isConnected() const;

    static void Describe(FieldList<Joint>& f);
    void Awake() override;

  private:
    friend struct PhysicsAccess;
    PhysicsJointState* state_ = nullptr;
};

class CharacterJoint : public Joint {
    ENG_COMPONENT(CharacterJoint)
  public:
    float swingLimit = 45;  // degrees, 0..180: the cone `axis` may swing in
    float twistLimit = 20;  // degrees, 0..180: +- turn about `axis`
    static void Describe(FieldList<CharacterJoint>& f);
};

class FixedJoint : public Joint {
    ENG_COMPONENT(FixedJoint)
  public:
    static void Describe(FieldList<FixedJoint>& f);
};

// Hinge angle range in degrees, written in data as {"min": -30, "max": 45}.
struct JointLimits {
    float min = 0;
    float max = 0;
    bool operator==(const JointLimits&) const = default;
};
template <>
struct FieldTraits<JointLimits> {
    static const char* expected() { return "an object {\"min\": degrees, \"max\": degrees}"; }
    static bool read(JointLimits& v, const Json& j, LoadContext&, std::string& err);
    static void copy(const JointLimits& s, JointLimits& d, const CloneMap&) { d = s; }
};

class HingeJoint : public Joint {
    ENG_COMPONENT(HingeJoint)
  public:
    bool useLimits = false;
    JointLimits limits;  // degrees, -180..180; applied only with useLimits

    // The hinge angle in degrees now (0 while not connected).
    float angle() const;

    static void Describe(FieldList<HingeJoint>& f);
};

// ---- queries ---------------------------------------------------------------------------------
constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << layers::IgnoreRaycast);
constexpr uint32_t layerBit(int layer) { return 1u << layer; }

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;    // valid until the collider is destroyed
    Rigidbody* rigidbody = nullptr;  // its body, if any
};

// ---- the module --------------------------------------------------------------------------------
class Physics : public Module {
  public:
    explicit Physics(Engine& engine);
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    Vec3 gravity() const;
    void setGravity(const Vec3& g);

    // The collision matrix (symmetric). Changing it re-pairs every collider at the next step.
    void setLayerCollision(int a, int b, bool collide);
    bool layerCollision(int a, int b) const;

    // Trigger sensors: the colliders on bodies that trigger volumes are tested against. With no
    // tags (the default) every collider on a body is one; with tags, only those whose object
    // carries one of them (as its tag was when the collider joined the simulation), so that
    // the many volumes of a level are not tested against each other when no handler cares.
    void setSensorTags(std::vector<std::string> tags);
    const std::vector<std::string>& sensorTags() const;

    // Closest hit along `direction` within `maxDistance` (infinity allowed) against the layers
    // in `layerMask`; triggers are hit only when `hitTriggers`. Sees the scene as of now.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit& out, bool hitTriggers = true);
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& out,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 uint32_t layerMask = kDefaultRaycastLayers) {
        return raycast(origin, direction, maxDistance, layerMask, out);
    }
    // Colliders touching the sphere, in a stable order.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                         uint32_t layerMask = kAllLayers, bool hitTriggers = true);

    // A body's move in the last step, for drawing between steps: its world pose before and
    // after. A pose the game has changed since the step (a tween, a teleport, a turn in Update)
    // is where the body is drawn: its from and to are both that pose.
    struct StepMotion {
        const Transform* transform = nullptr;
        Vec3 from, to;
        Quat fromRotation, toRotation;
    };
    // The bodies the last step moved (game state is untouched: nothing here feeds a step).
    std::vector<StepMotion> stepMotions() const;

    // Counters for tests and tools.
    uint64_t stepCount() const;
    size_t simulatedBodyCount() const;   // bodies in the simulation now
    size_t simulatedJointCount() const;  // joints holding bodies now

    void fixedStep(double dt) override;
    void componentDestroyed(Component& c) override;

    struct Impl;

  private:
    friend struct PhysicsAccess;
    std::unique_ptr<Impl> impl_;
};

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, Rigidbody2D, BoxCollider2D,
// CharacterJoint, FixedJoint and HingeJoint.
void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace eng
