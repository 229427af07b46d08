// Bullet-side state of the physics module, shared by the physics sources only. Game code never
// includes this file (it pulls in Bullet).
//
// Every Rigidbody has a PhysicsBodyState holding one btRigidBody whose shape is its solid
// colliders (one shape used directly when it sits at the body's origin, else a compound).
// Every Collider has a PhysicsColliderState holding its own btCollisionShape; static colliders
// and triggers also own a btCollisionObject (triggers follow their body after each step). Only
// static solids are added to Bullet's world: triggers live in the module's own trigger index.
// Bullet objects carry a kind in their user index and their state in their user pointer;
// every collider shape carries its PhysicsColliderState, so contacts and ray hits on compound
// children map back to the collider.
#pragma once

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat fromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2, kQueryObject = 3 };

// A contact between two colliders (or areas): their ids, the smaller one in the high half.
using PairKey = uint64_t;
inline PairKey makePair(uint32_t x, uint32_t y) {
    return x < y ? (static_cast<uint64_t>(x) << 32) | y : (static_cast<uint64_t>(y) << 32) | x;
}
inline uint32_t firstOf(PairKey k) { return static_cast<uint32_t>(k >> 32); }
inline uint32_t secondOf(PairKey k) { return static_cast<uint32_t>(k); }

// The bounds Bullet last worked out for a collision object, with everything they follow from:
// its shape, the module's shape revision, its collision flags and its two poses.
struct AabbCache {
    const btCollisionShape* shape = nullptr;  // nullptr: nothing kept
    uint64_t revision = 0;
    int flags = 0;
    btTransform pose = btTransform::getIdentity();
    btTransform interpolated = btTransform::getIdentity();
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
};

// Bullet's dynamics world, with one change to its bounds update (run at the start of each step
// and again after it): an object whose shape, flags and poses are as when its bounds were last
// worked out hands the broad phase those same bounds again instead of working them out anew.
// When those bounds still sit inside the object's leaf of the moving-objects tree, the hand-over
// is done here with exactly the effect the broad phase's own update has for such bounds (the
// proxy moves to the head of the current stage's list); anything else goes through the broad
// phase. Either way the broad phase ends up exactly as after Bullet's own update.
class PhysicsDynamicsWorld : public btDiscreteDynamicsWorld {
  public:
    PhysicsDynamicsWorld(btDispatcher* dispatcher, btDbvtBroadphase& broadphase,
                         btConstraintSolver* solver, btCollisionConfiguration* config,
                         const uint64_t& shapeRevision)
        : btDiscreteDynamicsWorld(dispatcher, &broadphase, solver, config),
          broadphase_(broadphase),
          shapeRevision_(shapeRevision) {}
    void updateAabbs() override;

  private:
    // The broad phase's update for bounds its tree already holds; false when it is not that case.
    bool restage(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi);

    btDbvtBroadphase& broadphase_;
    const uint64_t& shapeRevision_;
};

// Bullet's dispatcher, walking the broad phase's pairs itself: trigger pairs, which Bullet's
// contacts skip (their exact test follows the step), cost a flag check instead of two calls.
// Solid pairs are worked out by Bullet's own near phase, in the cache's order.
class PhysicsDispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
};

struct PhysicsColliderState {
    // Where the shape's fields are read from: one of the module's own collider types (read
    // directly, the common and cheap case) or any other subclass (through Collider::shape).
    enum class ShapeSource : uint8_t { Virtual, Box, Sphere, Capsule };
    Collider* comp = nullptr;
    uint32_t id = 0;
    ShapeSource source = ShapeSource::Virtual;
    bool live = false;   // enabled and active at the last sync
    bool built = false;  // has a Bullet representation; the fields below describe it
    bool trigger = false;
    int layer = 0;
    PhysicsBodyState* body = nullptr;  // attached body, or nullptr when static
    ColliderShape desc;
    Vec3 scale{1, 1, 1};
    Vec3 center{0, 0, 0};
    uint64_t stamp = 0;  // transform write stamp last synced
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;       // static colliders and triggers
    btTransform local = btTransform::getIdentity();  // pose in the body's frame
    AabbCache aabb;                                  // of `object` (a static solid)
    // Trigger volumes stay out of Bullet's world: they sit in the module's trigger index, sorted
    // along the track (z) by the low end of their bounds, which are kept here.
    bool sensor = false;       // tested each step against the trigger volumes (on a body)
    bool boundsDirty = false;  // a trigger whose bounds are worked out again before the next test
    bool longTrigger = false;  // longer along z than the index's reach: kept in a list of its own
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // a trigger's bounds, margins included
    // A solid sensor's pairs as last tested, kept while neither its pose nor the index changed.
    std::vector<PairKey> sensorFound;
    btTransform sensorPose = btTransform::getIdentity();
    uint64_t sensorEpoch = 0;  // the index's epoch sensorFound was found at (0: never)
};

struct PhysicsBodyState {
    Rigidbody* comp = nullptr;
    uint32_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<PhysicsColliderState*> colliders;  // attached, solid and trigger
    int solidCount = 0;
    int depth = 0;  // transform depth: parents write back before children
    bool live = false;
    bool inWorld = false;
    bool dirty = true;     // shape, mass, kinematic flag or layer changed: rebuild and re-add
    bool moved = false;    // placed by movePosition/moveRotation this step
    bool stepped = false;  // simulated at least once (earlier teleports are placement)
    // Applied designer values.
    bool kinematic = false;
    bool useGravity = true;
    int layer = 0;
    float mass = 1;
    float drag = -1;
    float angularDrag = -1;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    uint64_t stamp = 0;
    // The transform's write stamp just after the module last wrote the body back (0: unknown),
    // and Bullet's pose it wrote: while neither changed, the transform holds exactly that write
    // and reads as stepTo, stepToRotation.
    uint64_t writtenStamp = 0;
    btTransform writtenPose = btTransform::getIdentity();
    // The pose before and after the last step that wrote this body back (drawing between steps).
    uint64_t motionStep = 0;  // that step's count; only the latest step's motion is drawn
    Vec3 stepFrom{0, 0, 0}, stepTo{0, 0, 0};
    Quat stepFromRotation{1, 0, 0, 0}, stepToRotation{1, 0, 0, 0};
    bool hasMovePos = false;
    bool hasMoveRot = false;
    btVector3 movePos{0, 0, 0};
    btQuaternion moveRot = btQuaternion::getIdentity();
    AabbCache aabb;  // of `body`
};

struct PhysicsArea2DState {
    Collider2D* comp = nullptr;
    uint32_t id = 0;
    bool live = false;
    // Filled for the current step.
    bool trigger = false;
    bool valid = false;
    int layer = 0;
    Object* bodyObject = nullptr;  // the Rigidbody2D's object, if any
    Vec2 corners[4];
};

// The designer values a joint connected with; any change reconnects it from the current pose.
struct JointSetup {
    enum Kind { None, Character, Fixed, Hinge };
    Kind kind = None;
    const Rigidbody* connected = nullptr;  // identity only: may be dead
    Vec3 anchor{0, 0, 0};
    Vec3 axis{1, 0, 0};
    Vec3 connectedAnchor{0, 0, 0};  // zero when configured automatically
    bool autoConfigure = true;
    bool enableCollision = false;
    float swing = 0, twist = 0;  // character
    bool useLimits = false;      // hinge
    float min = 0, max = 0;
    bool operator==(const JointSetup&) const = default;
};

// Every Joint has a PhysicsJointState. Its frames (in the bodies' frames) are taken when it
// connects and kept while it stays wanted, so rebuilding a body re-creates the same constraint.
struct PhysicsJointState {
    Joint* comp = nullptr;
    uint32_t id = 0;
    std::unique_ptr<btTypedConstraint> constraint;  // in the world while set
    bool captured = false;  // the fields below describe the current connection
    PhysicsBodyState* a = nullptr;
    PhysicsBodyState* b = nullptr;  // nullptr: the world
    JointSetup setup;
    btTransform frameA = btTransform::getIdentity();
    btTransform frameB = btTransform::getIdentity();
};

enum class EventKind : uint8_t {
    TriggerEnter,
    TriggerStay,
    TriggerExit,
    CollisionEnter,
    CollisionExit,
    Enter2D,
    Stay2D,
    Exit2D,
};

struct PhysicsEvent {
    EventKind kind;
    Ref<Object> receiver;
    Ref<Component> other;
};

// Which side of a pair a Bullet object is.
struct PairSide {
    PhysicsBodyState* body = nullptr;
    bool trigger = false;
    bool emptyBody = false;  // a body without solid colliders: pairs with nothing
    int layer = 0;
};

class PhysicsPairFilter : public btOverlapFilterCallback {
  public:
    explicit PhysicsPairFilter(Physics::Impl& impl) : impl_(impl) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

  private:
    Physics::Impl& impl_;
};

struct Physics::Impl {
    explicit Impl(Engine& e);
    ~Impl();

    Engine& engine;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<PhysicsDynamicsWorld> world;
    PhysicsPairFilter filter{*this};
    btEmptyShape emptyShape;
    std::unique_ptr<btRigidBody> worldAnchor;  // static, never in the world: B of world joints
    uint32_t layerMask[layers::Count];         // bit j of layerMask[i]: layer i collides with j

    std::vector<std::unique_ptr<PhysicsBodyState>> bodies;  // registration order
    std::vector<PhysicsBodyState*> writeOrder;              // parents first
    std::vector<std::unique_ptr<PhysicsColliderState>> colliders;
    std::vector<std::unique_ptr<PhysicsArea2DState>> areas;
    std::vector<std::unique_ptr<PhysicsJointState>> joints;  // registration order
    std::vector<PairKey> linkedBodies;  // body ids joined without collision, sorted
    std::unordered_map<uint32_t, PhysicsColliderState*> colliderById;
    std::unordered_map<uint32_t, PhysicsArea2DState*> areaById;
    std::unordered_map<const Object*, PhysicsBodyState*> bodyOfObject;
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;  // freed once bodies are rebuilt
    uint32_t nextId = 1;
    uint64_t steps = 0;
    bool inSync = false;
    bool attachmentsDirty = true;  // bodies came or went: colliders look for theirs again
    bool rebuildAll = false;       // the collision matrix changed
    bool writeOrderDirty = false;

    // Trigger detection (physics_triggers.cpp): the trigger volumes sorted by the low z of their
    // bounds, those longer than the index's reach, those whose bounds are out of date, and the
    // sensors: colliders on bodies (only those tagged with one of `sensorTags` when any is set).
    std::vector<PhysicsColliderState*> triggerIndex, longTriggers, movedTriggers, sensors;
    std::vector<std::string> sensorTags;
    bool indexUnsorted = false;
    uint64_t triggerEpoch = 1;       // bumped by anything that may change what a sensor meets
    int triggerSensors = 0;          // sensors that are triggers themselves (they meet solids too)
    std::vector<PairKey> stayPairs;  // of triggerPairs, those a component hears stays of
    uint64_t listenersSeq = 0;       // the engine's component count stayPairs was made at
    uint64_t shapeRevision = 1;      // bumped by every change of a shape or of a compound's parts

    // Contacts as of the last step, sorted by key.
    std::vector<PairKey> triggerPairs, collisionPairs, areaPairs;
    std::vector<PairKey> scratchPairs;
    std::vector<PhysicsBodyState*> writtenBodies;     // scratch of writeBack
    std::vector<PhysicsEvent> events;                 // this step's, in delivery order
    std::vector<PhysicsEvent> pendingEvents;          // exits owed to the next step
    std::vector<PhysicsEvent>* delivering = nullptr;  // the batch being delivered now
    std::vector<Object*> pendingStandIns, deliveredStandIns;

    // ---- registration (physics_world.cpp) ----
    void addBody(Rigidbody& r);
    void addCollider(Collider& c);
    void addArea(Collider2D& c);
    void removeBody(PhysicsBodyState& b);
    void removeCollider(PhysicsColliderState& c);
    void removeArea(PhysicsArea2DState& a);

    // ---- sync and step (physics_world.cpp) ----
    void sync();                            // components and transforms -> Bullet
    void refreshBody(PhysicsBodyState& b);  // one body, for calls on it between steps
    void syncBodyFields(PhysicsBodyState& b);
    // The full sync of one collider; sync() calls it only for colliders not found unchanged.
    void syncCollider(PhysicsColliderState& c);
    bool colliderUnchanged(const PhysicsColliderState& c) const;
    void buildCollider(PhysicsColliderState& c, PhysicsBodyState* body, const ColliderShape& desc,
                       const Vec3& scale, int layer);
    void unbuildCollider(PhysicsColliderState& c, bool flush);
    // Wakes the sleeping bodies touching `o` (before it moves away or leaves the world).
    void wakeNeighbours(const btCollisionObject& o);
    void updateColliderPose(PhysicsColliderState& c);
    void rebuildBody(PhysicsBodyState& b);
    void flushDirtyBodies();
    void teleport(PhysicsBodyState& b);
    void placeAttached(PhysicsBodyState& b);
    void applyConstraints(PhysicsBodyState& b);
    PhysicsBodyState* findBody(const Object& o) const;
    void step(double dt);
    void applyMoves();
    void writeBack();

    // ---- joints (physics_joints.cpp) ----
    void addJoint(Joint& j);
    void removeJoint(PhysicsJointState& s);
    void syncJoints();  // after the bodies are in the world and placed
    void captureJoint(PhysicsJointState& s, PhysicsBodyState* a, PhysicsBodyState* b);
    void connectJoint(PhysicsJointState& s);
    void disconnectJoint(PhysicsJointState& s);
    // Takes the constraints off a body leaving the world; `forget` when its state goes away.
    void detachJoints(PhysicsBodyState& b, bool forget);
    void relink(std::vector<PairKey>& next);
    bool linked(const PhysicsBodyState& a, const PhysicsBodyState& b) const;

    // ---- contacts (physics_events.cpp) ----
    PairSide sideOf(const btCollisionObject& o) const;
    bool pairAllowed(const btCollisionObject& a, const btCollisionObject& b) const;
    bool collides(int a, int b) const { return (layerMask[a & 31] >> (b & 31)) & 1u; }
    void detectTriggers();
    // ---- trigger index (physics_triggers.cpp) ----
    bool isSensor(const PhysicsColliderState& c) const;
    void joinTriggerIndex(PhysicsColliderState& c);   // once built
    void reviewSensors();                             // the sensor tags changed
    void leaveTriggerIndex(PhysicsColliderState& c);  // before it is unbuilt
    void triggerMoved(PhysicsColliderState& c);       // a trigger's pose changed
    void refreshTriggerIndex();                       // bounds of moved triggers, order
    // Calls fn(trigger) for every trigger volume whose bounds meet lo..hi, in index order.
    template <class Fn>
    void forEachTriggerNear(const btVector3& lo, const btVector3& hi, Fn&& fn);
    // The collider pairs, with a trigger among them, that touch now (sorted, no repeats).
    void findTriggerPairs(std::vector<PairKey>& out);
    bool mayPair(const PhysicsColliderState& x, const PhysicsColliderState& y) const;
    // The queries' part for trigger volumes (layers in `mask`), into Bullet's callbacks.
    void rayTestTriggers(const btVector3& from, const btVector3& to, uint32_t mask,
                         btCollisionWorld::RayResultCallback& cb);
    void contactTestTriggers(btCollisionObject& query, uint32_t mask,
                             btCollisionWorld::ContactResultCallback& cb);
    bool hearsStay(PairKey p) const;
    void detectCollisions();
    void detectAreas();
    void diff(std::vector<PairKey>& prev, std::vector<PairKey>& cur, EventKind enter,
              EventKind stay, EventKind exit, bool areas2D, bool withStay);
    void endContactsOf(uint32_t id, Component& comp, bool area2D);
    Object* makeStandIn(const Component& c, Component*& copy);
    void dispatch();
};

// Reaches the private parts of the components and the module.
struct PhysicsAccess {
    static PhysicsBodyState*& state(const Rigidbody& r) { return r.state_; }
    static PhysicsColliderState*& state(Collider& c) { return c.state_; }
    static PhysicsArea2DState*& state(Collider2D& c) { return c.state_; }
    static PhysicsJointState*& state(const Joint& j) { return const_cast<Joint&>(j).state_; }
    static Physics::Impl* impl(const Engine& e) {
        Physics* p = e.find<Physics>();
        return p ? p->impl_.get() : nullptr;
    }
    static Physics::Impl& impl(Physics& p) { return *p.impl_; }
};

PhysicsColliderState* colliderOf(const btCollisionObject* o, int childIndex);
void sortUnique(std::vector<PairKey>& v);
btTransform poseOf(const Transform& t);
btCollisionShape* makeShape(const ColliderShape& desc, const Vec3& scale);

}  // namespace eng
