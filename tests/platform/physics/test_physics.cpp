// Physics over Bullet, driven through a real Engine on the game clock (one 0.02 s step a frame).
#include "engine_fixture.h"

#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Layers as a game names them (this one's runner is on Player; what it must never touch is on
// IgnorePlayer), and the pair it keeps apart in every new world.
constexpr int kIgnorePlayer = 8;
constexpr int kPlayer = 9;
constexpr int kGround = 10;
constexpr int kDebris = 12;
bool nameGameLayers() {
    layers::define(kIgnorePlayer, "IgnorePlayer");
    layers::define(kPlayer, "Player");
    layers::keepApart(kIgnorePlayer, kPlayer);
    return true;
}

struct Heard {
    std::string kind;
    std::string other;  // the other collider's object name
    std::string tag;    // and its tag
    uint64_t step;
};

// Records every contact call its object receives, with the physics step it came in.
class Recorder : public Component {
    ENG_COMPONENT(Recorder)
  public:
    std::vector<Heard> heard;
    void OnTriggerEnter(Collider& c) override { note("enter", c); }
    void OnTriggerStay(Collider& c) override { note("stay", c); }
    void OnTriggerExit(Collider& c) override { note("exit", c); }
    void OnCollisionEnter(Collider& c) override { note("hit", c); }
    void OnCollisionExit(Collider& c) override { note("part", c); }
    void OnTriggerEnter2D(Collider2D& c) override { note("enter2d", c); }
    void OnTriggerStay2D(Collider2D& c) override { note("stay2d", c); }
    void OnTriggerExit2D(Collider2D& c) override { note("exit2d", c); }
    int count(const std::string& kind) const {
        int n = 0;
        for (const Heard& h : heard) n += h.kind == kind;
        return n;
    }
    std::vector<uint64_t> steps(const std::string& kind) const {
        std::vector<uint64_t> out;
        for (const Heard& h : heard)
            if (h.kind == kind) out.push_back(h.step);
        return out;
    }

  private:
    void note(const char* kind, Component& c) {
        heard.push_back({kind, c.object().name(), c.object().tag(), physics().stepCount()});
    }
};

// Moves its object 0.1 m along +Z every physics step, in one of the ways the game moves things.
enum class Drive { MovePosition, TransformWrite, Velocity };
class Mover : public Component {
    ENG_COMPONENT(Mover)
  public:
    Drive drive = Drive::MovePosition;
    Vec3 start{0, 0, 0};
    int stepsDone = 0;
    void FixedUpdate() override {
        ++stepsDone;
        const Vec3 target = start + Vec3(0, 0, 0.1f * static_cast<float>(stepsDone));
        auto* rb = object().getComponent<Rigidbody>();
        switch (drive) {
            case Drive::MovePosition:
                rb->movePosition(target);
                break;
            case Drive::TransformWrite:
                transform().setPosition(target);
                break;
            case Drive::Velocity:
                rb->setVelocity(Vec3(0, 0, 5));
                break;
        }
    }
};

struct PhysicsTest : enginetest::EngineFixture {
    bool named = nameGameLayers();  // before the world is made
    Physics& physics = engine.install<Physics>();

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02);
    }
    Object& make(const std::string& name, const Vec3& pos, Transform* parent = nullptr) {
        Object& o = engine.createObject(name, parent);
        o.transform().setPosition(pos);
        return o;
    }
    BoxCollider& box(Object& o, const Vec3& size, bool trigger = false) {
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    Rigidbody& body(Object& o, bool kinematic = false, bool gravity = true) {
        auto& r = o.addComponent<Rigidbody>();
        r.isKinematic = kinematic;
        r.useGravity = gravity;
        return r;
    }
    Object& ground(float topY = 0.5f, int layer = layers::Default) {
        Object& g = make("Ground", Vec3(0, topY - 0.5f, 0));
        g.setLayer(layer);
        box(g, Vec3(20, 1, 20));
        return g;
    }
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- bodies ----------------------------------------------------------------------------------
TEST_F(PhysicsTest, FallingBoxComesToRestOnTheGroundAndItsTransformFollows) {
    ground();
    Object& crate = make("Crate", Vec3(0, 3, 0));
    box(crate, Vec3(1, 1, 1));
    Rigidbody& rb = body(crate);
    steps(10);
    EXPECT_LT(crate.transform().position().y, 3.0f);  // falling, written back every step
    steps(140);
    EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.03f);
    EXPECT_NEAR(rb.position().y, crate.transform().position().y, 1e-6f);
    EXPECT_LT(glm::length(rb.velocity()), 0.05f);
}

// Resting bodies fall asleep after two still seconds, even ones the game once pushed, and
// wake for the game's moves and for ground that moves away or is switched off under them.
TEST_F(PhysicsTest, RestingBodiesSleepAndWakeWhenPushedOrWhenTheirGroundGoes) {
    Object& floor = ground();
    Object& plank = make("Plank", Vec3(5, 1, 0));  // a shelf above the floor, moved away later
    box(plank, Vec3(2, 0.5f, 2));
    Object& a = make("A", Vec3(0, 1, 0));
    Object& b = make("B", Vec3(5, 2, 0));
    box(a, Vec3(1, 1, 1));
    box(b, Vec3(1, 1, 1));
    Rigidbody& ra = body(a);
    Rigidbody& rb = body(b);
    ra.setVelocity(Vec3(0.5f, 0, 0));  // the game moved it: it may still sleep once still
    steps(50);
    EXPECT_FALSE(ra.isSleeping());
    steps(150);  // 4 s in all: still for well over two
    ASSERT_TRUE(ra.isSleeping());
    ASSERT_TRUE(rb.isSleeping());
    EXPECT_NEAR(b.transform().position().y, 1.75f, 0.05f);  // on the shelf, top at 1.25

    // Asleep, it stays put and its transform is not written.
    const Vec3 restA = a.transform().position();
    steps(20);
    EXPECT_EQ(a.transform().position(), restA);

    // A velocity wakes it.
    ra.setVelocity(Vec3(0, 3, 0));
    steps(5);
    EXPECT_FALSE(ra.isSleeping());
    EXPECT_GT(a.transform().position().y, restA.y);

    // Moving the plank away from under B wakes it, and it drops to the floor below.
    plank.transform().setPosition(Vec3(5, 1, 10));
    steps(60);
    EXPECT_NEAR(b.transform().position().y, 1.0f, 0.05f);  // on the floor, top at 0.5

    // Changing a sleeping body's gravity or constraints wakes it.
    steps(150);
    ASSERT_TRUE(ra.isSleeping());
    ra.useGravity = false;
    steps(1);
    EXPECT_FALSE(ra.isSleeping());
    ra.useGravity = true;
    steps(150);
    ASSERT_TRUE(ra.isSleeping());
    ra.constraints = RigidbodyConstraints::FreezeRotation;
    steps(1);
    EXPECT_FALSE(ra.isSleeping());

    // A kinematic shelf losing its collider drops what sleeps on it.
    Object& lift = make("Lift", Vec3(-5, 1, 0));
    box(lift, Vec3(2, 0.5f, 2));
    body(lift, true);
    Object& c = make("C", Vec3(-5, 2, 0));
    box(c, Vec3(1, 1, 1));
    Rigidbody& rc = body(c);
    steps(300);  // the unmoved shelf sleeps after two seconds, the crate two after that
    ASSERT_TRUE(rc.isSleeping());
    lift.getComponent<BoxCollider>()->setEnabled(false);
    steps(60);
    EXPECT_NEAR(c.transform().position().y, 1.0f, 0.05f);

    // Switching the floor off wakes everything resting on it: both fall.
    steps(200);
    ASSERT_TRUE(rb.isSleeping());
    floor.getComponent<BoxCollider>()->setEnabled(false);
    steps(30);
    EXPECT_LT(b.transform().position().y, 0.0f);
    EXPECT_LT(a.transform().position().y, 0.0f);
}

TEST_F(PhysicsTest, ChildCollidersAndScaleShapeTheBody) {
    ground();
    // A body whose only colliders sit on two children one metre either side.
    Object& frame = make("Frame", Vec3(0, 2, 0));
    Object& left = make("Left", Vec3(-1, 2, 0), &frame.transform());
    Object& right = make("Right", Vec3(1, 2, 0), &frame.transform());
    box(left, Vec3(0.5f, 0.5f, 0.5f));
    box(right, Vec3(0.5f, 0.5f, 0.5f));
    body(frame);
    // A static box scaled 2x is 2 m tall.
    Object& block = make("Block", Vec3(5, 1.5f, 0));
    block.transform().setLocalScale(Vec3(2, 2, 2));
    box(block, Vec3(1, 1, 1));
    Object& crate = make("Crate", Vec3(5, 4, 0));
    box(crate, Vec3(1, 1, 1));
    body(crate);
    steps(150);
    EXPECT_NEAR(frame.transform().position().y, 0.75f, 0.03f);
    EXPECT_NEAR(left.transform().position().x, -1.0f, 0.03f);
    EXPECT_NEAR(crate.transform().position().y, 3.0f, 0.03f);
    EXPECT_EQ(left.getComponent<Collider>()->attachedRigidbody(), frame.getComponent<Rigidbody>());
}

TEST_F(PhysicsTest, ImpulseMovesADynamicBodyAndNotAKinematicOne) {
    Object& a = make("Dynamic", Vec3(0, 0, 0));
    box(a, Vec3(1, 1, 1));
    Rigidbody& ra = body(a, false, false);
    ra.mass = 2;
    Object& k = make("Kinematic", Vec3(5, 0, 0));
    box(k, Vec3(1, 1, 1));
    Rigidbody& rk = body(k, true, false);
    steps(1);
    ra.addForce(Vec3(0, 0, 2), ForceMode::Impulse);
    rk.addForce(Vec3(0, 0, 2), ForceMode::Impulse);
    EXPECT_NEAR(ra.velocity().z, 1.0f, 1e-5f);  // 2 N s on 2 kg
    steps(50);
    EXPECT_NEAR(a.transform().position().z, 1.0f, 1e-3f);
    EXPECT_EQ(k.transform().position(), Vec3(5, 0, 0));
    // Made dynamic and pushed in one go, as the game breaks a brick.
    rk.isKinematic = false;
    rk.addForce(Vec3(0, 3, 0), ForceMode::Impulse);
    EXPECT_NEAR(rk.velocity().y, 3.0f, 1e-5f);
}

TEST_F(PhysicsTest, ForceModesScaleByMassAndStepAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedVz;  // after one 10 N (or 10 m/s) push on a 4 kg body and one step
    } cases[] = {
        {ForceMode::Force, 10.0f / 4 * 0.02f},
        {ForceMode::Acceleration, 10.0f * 0.02f},
        {ForceMode::Impulse, 10.0f / 4},
        {ForceMode::VelocityChange, 10.0f},
    };
    float x = 0;
    for (const Case& c : cases) {
        Object& o = make("Body", Vec3(x, 0, 0));
        x += 3;
        box(o, Vec3(1, 1, 1));
        Rigidbody& rb = body(o, false, false);
        rb.mass = 4;
        rb.angularDrag = 0;
        steps(1);
        rb.addForce(Vec3(0, 0, 10), c.mode);
        steps(1);
        EXPECT_NEAR(rb.velocity().z, c.expectedVz, 1e-4f) << static_cast<int>(c.mode);
    }
}

TEST_F(PhysicsTest, ConstraintsHoldFrozenAxesExactly) {
    // It lands on a slope tilted about Z (the contact pushes along X), slides off its end
    // along Z and falls.
    Object& slope = make("Slope", Vec3(0, 0, 0));
    slope.transform().setEulerAngles(Vec3(0, 0, 20));
    box(slope, Vec3(10, 1, 4));
    Object& o = make("Runner", Vec3(0.3f, 2, 0));
    box(o, Vec3(1, 1, 1));
    Rigidbody& rb = body(o);
    rb.constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    const Quat startRot = eulerToQuat(Vec3(0, 30, 0));
    o.transform().setRotation(startRot);
    steps(1);
    const Vec3 p0 = o.transform().position();
    const Quat q0 = o.transform().rotation();
    rb.addForce(Vec3(5, 0, 5), ForceMode::Impulse);
    rb.addTorque(Vec3(3, 2, 1), ForceMode::Impulse);
    rb.setVelocity(rb.velocity() + Vec3(4, 0, 0));  // a frozen component is dropped
    steps(60);
    const Vec3 p = o.transform().position();
    const Quat q = o.transform().rotation();
    EXPECT_TRUE(sameBits(p.x, p0.x)) << p.x << " vs " << p0.x;
    EXPECT_LT(p.y, p0.y - 2);  // fell off the slope
    EXPECT_GT(p.z, p0.z + 1);  // and slides along z
    EXPECT_TRUE(sameBits(q.x, q0.x) && sameBits(q.y, q0.y) && sameBits(q.z, q0.z) &&
                sameBits(q.w, q0.w));
    // Freed again, the body turns.
    rb.constraints = RigidbodyConstraints::None;
    rb.addTorque(Vec3(0, 2, 0), ForceMode::Impulse);
    steps(5);
    EXPECT_GT(quatAngle(o.transform().rotation(), q0), 1.0f);
}

TEST_F(PhysicsTest, WritingATransformTeleportsItsBody) {
    ground();
    Object& crate = make("Crate", Vec3(0, 1, 0));
    box(crate, Vec3(1, 1, 1));
    Rigidbody& rb = body(crate);
    steps(20);
    crate.transform().setPosition(Vec3(4, 6, 2));
    steps(1);
    EXPECT_NEAR(rb.position().x, 4, 1e-5f);
    EXPECT_NEAR(rb.position().y, 6, 0.01f);  // one step of falling
    steps(150);
    EXPECT_NEAR(crate.transform().position().y, 1.0f, 0.03f);  // lands again
    EXPECT_NEAR(crate.transform().position().x, 4.0f, 0.03f);
}

// ---- layers ----------------------------------------------------------------------------------
TEST_F(PhysicsTest, IgnorePlayerNeverTouchesPlayer) {
    struct Case {
        int floorLayer, crateLayer;
        bool rests;
    } cases[] = {
        {kPlayer, kIgnorePlayer, false},
        {kIgnorePlayer, kPlayer, false},
        {kPlayer, layers::Default, true},
        {layers::Default, kIgnorePlayer, true},
    };
    float x = 0;
    std::vector<Object*> crates;
    for (const Case& c : cases) {
        Object& f = make("Floor", Vec3(x, 0, 0));
        f.setLayer(c.floorLayer);
        box(f, Vec3(2, 1, 2));
        Object& crate = make("Crate", Vec3(x, 2, 0));
        crate.setLayer(c.crateLayer);
        box(crate, Vec3(1, 1, 1));
        body(crate);
        crates.push_back(&crate);
        x += 5;
    }
    // A trigger on IgnorePlayer does not see a Player body either.
    Object& zone = make("Zone", Vec3(20, 0, 0));
    zone.setLayer(kIgnorePlayer);
    box(zone, Vec3(2, 2, 2), true);
    auto& zoneEars = zone.addComponent<Recorder>();
    Object& runner = make("Runner", Vec3(20, 0, 0));
    runner.setLayer(kPlayer);
    box(runner, Vec3(1, 1, 1));
    body(runner, true);
    steps(60);
    for (size_t i = 0; i < crates.size(); ++i) {
        const float y = crates[i]->transform().position().y;
        if (cases[i].rests) {
            EXPECT_NEAR(y, 1.0f, 0.05f) << i;
        } else {
            EXPECT_LT(y, -1.0f) << i;
        }
    }
    EXPECT_TRUE(zoneEars.heard.empty());
    // A brick moved to IgnorePlayer while resting on a Player floor drops through it.
    Object& pf = make("PlayerFloor", Vec3(40, 0, 0));
    pf.setLayer(kPlayer);
    box(pf, Vec3(2, 1, 2));
    Object& brick = make("Brick", Vec3(40, 1, 0));
    box(brick, Vec3(1, 1, 1));
    body(brick);
    // Changing the matrix mid-run drops a resting Debris crate through its Default floor.
    Object& f = make("Floor", Vec3(30, 0, 0));
    box(f, Vec3(2, 1, 2));
    Object& debris = make("Debris", Vec3(30, 1, 0));
    debris.setLayer(kDebris);
    box(debris, Vec3(1, 1, 1));
    body(debris);
    steps(20);
    EXPECT_NEAR(debris.transform().position().y, 1.0f, 0.03f);
    EXPECT_NEAR(brick.transform().position().y, 1.0f, 0.03f);
    brick.setLayer(kIgnorePlayer);
    physics.setLayerCollision(kDebris, layers::Default, false);
    EXPECT_FALSE(physics.layerCollision(layers::Default, kDebris));
    EXPECT_TRUE(physics.layerCollision(kDebris, kGround));
    steps(30);
    EXPECT_LT(debris.transform().position().y, 0.0f);
    EXPECT_LT(brick.transform().position().y, 0.0f);
}

// ---- triggers --------------------------------------------------------------------------------
struct TimingCase {
    const char* name;
    Drive drive;
    bool ballIsTrigger;  // else the zone is
};
class TriggerTiming : public PhysicsTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TriggerTiming, EnterStayExitOncePerContactOnBothSidesOnTheRightSteps) {
    // A 1 m cube at z = 5; a 0.25 m ball starts at z = 2.07 and moves 0.1 m a step, so its
    // end-of-step pose first overlaps after step 22 (z 4.27 > 4.25; the pose it started that
    // step from was 0.08 m short, beyond Bullet's broadphase margin) and no longer overlaps
    // after step 37 (z 5.77 > 5.75).
    const TimingCase& c = GetParam();
    Object& zone = make("Zone", Vec3(0, 0, 5));
    zone.setTag("GlassGround");
    box(zone, Vec3(1, 1, 1), !c.ballIsTrigger);
    auto& zoneEars = zone.addComponent<Recorder>();
    Object& runner = make("Runner", Vec3(0, 0, 2.07f));
    runner.setTag("Player");
    auto& ball = runner.addComponent<SphereCollider>();
    ball.radius = 0.25f;
    ball.isTrigger = c.ballIsTrigger;
    body(runner, c.drive != Drive::Velocity, false);
    auto& mover = runner.addComponent<Mover>();
    mover.drive = c.drive;
    mover.start = Vec3(0, 0, 2.07f);
    auto& runnerEars = runner.addComponent<Recorder>();
    steps(50);
    for (Recorder* r : {&zoneEars, &runnerEars}) {
        EXPECT_EQ(r->steps("enter"), std::vector<uint64_t>{22});
        EXPECT_EQ(r->steps("exit"), std::vector<uint64_t>{37});
        EXPECT_EQ(r->count("stay"), 37 - 22 - 1);
        ASSERT_FALSE(r->steps("stay").empty());
        EXPECT_EQ(r->steps("stay").front(), 23u);
        EXPECT_EQ(r->steps("stay").back(), 36u);
    }
    EXPECT_EQ(zoneEars.heard.front().other, "Runner");
    EXPECT_EQ(zoneEars.heard.front().tag, "Player");
    EXPECT_EQ(runnerEars.heard.front().other, "Zone");
    EXPECT_EQ(runnerEars.heard.front().tag, "GlassGround");
}

INSTANTIATE_TEST_SUITE_P(
    Drives, TriggerTiming,
    ::testing::Values(TimingCase{"KinematicMovePosition", Drive::MovePosition, false},
                      TimingCase{"KinematicTransformWrites", Drive::TransformWrite, false},
                      TimingCase{"DynamicVelocity", Drive::Velocity, false},
                      TimingCase{"TriggerOnDynamicBody", Drive::Velocity, true},
                      TimingCase{"TriggerOnKinematicBody", Drive::MovePosition, true}),
    [](const ::testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, TriggersNeedABodyOnOneSide) {
    // Two static colliders overlapping: no body, no contact. A dynamic body falling into a
    // static trigger: contact. A trigger on a body over a static solid: contact too.
    Object& a = make("StaticTrigger", Vec3(0, 0, 0));
    box(a, Vec3(2, 2, 2), true);
    auto& ears = a.addComponent<Recorder>();
    Object& b = make("StaticSolid", Vec3(0.5f, 0, 0));
    box(b, Vec3(1, 1, 1));
    Object& c = make("Falling", Vec3(0, 3, 0));
    c.addComponent<SphereCollider>().radius = 0.3f;
    body(c);
    // The sensor trigger sits on a child of its kinematic body: both objects hear.
    Object& d = make("Probe", Vec3(0.5f, 0, 3));
    body(d, true);
    auto& bodyEars = d.addComponent<Recorder>();
    Object& sensor = make("Sensor", Vec3(0.5f, 0, 3), &d.transform());
    box(sensor, Vec3(0.5f, 0.5f, 0.5f), true);
    auto& sensorEars = sensor.addComponent<Recorder>();
    Object& e = make("Wall", Vec3(0.5f, 0, 3));
    box(e, Vec3(1, 1, 1));
    steps(40);
    ASSERT_EQ(ears.count("enter"), 1);
    EXPECT_EQ(ears.heard.front().other, "Falling");
    ASSERT_EQ(sensorEars.count("enter"), 1);
    EXPECT_EQ(sensorEars.heard.front().other, "Wall");
    ASSERT_EQ(bodyEars.count("enter"), 1);
    EXPECT_EQ(bodyEars.heard.front().other, "Wall");
}

TEST_F(PhysicsTest, SwitchingOffOrDestroyingAColliderEndsItsContactsOnce) {
    struct Case {
        const char* name;
        void (*end)(Engine&, Object& zone);
        int delay;  // steps until it takes effect: a deferred destroy waits for the frame's end
    } cases[] = {
        {"disable", [](Engine&, Object& z) { z.getComponent<Collider>()->setEnabled(false); }, 0},
        {"deactivate", [](Engine&, Object& z) { z.setActive(false); }, 0},
        {"destroy", [](Engine& e, Object& z) { e.destroy(z); }, 1},
        {"destroy now", [](Engine& e, Object& z) { e.destroyImmediate(z); }, 0},
        {"destroy collider", [](Engine& e, Object& z) { e.destroy(*z.getComponent<Collider>()); },
         1},
    };
    float x = 0;
    for (const Case& c : cases) {
        Object& zone = make("Zone", Vec3(x, 0, 0));
        zone.setTag("Pit");
        box(zone, Vec3(2, 2, 2), true);
        Object& runner = make("Runner", Vec3(x, 0, 0));
        runner.addComponent<SphereCollider>().radius = 0.3f;
        body(runner, true);
        auto& ears = runner.addComponent<Recorder>();
        x += 10;
        steps(3);
        ASSERT_EQ(ears.count("enter"), 1) << c.name;
        const uint64_t endedAt = physics.stepCount() + c.delay;
        c.end(engine, zone);
        steps(5);
        EXPECT_EQ(ears.steps("exit"), std::vector<uint64_t>{endedAt + 1}) << c.name;
        EXPECT_EQ(ears.heard.back().kind, "exit") << c.name;  // no stay after it
        EXPECT_EQ(ears.heard.back().tag, "Pit") << c.name;
    }
}

TEST_F(PhysicsTest, SwitchedOffSideHearsNothingAndSwitchingBackEntersAgain) {
    Object& zone = make("Zone", Vec3(0, 0, 0));
    box(zone, Vec3(2, 2, 2), true);
    auto& zoneEars = zone.addComponent<Recorder>();
    Object& runner = make("Runner", Vec3(0, 0, 0));
    auto& col = runner.addComponent<SphereCollider>();
    body(runner, true);
    steps(2);
    col.setEnabled(false);
    steps(2);
    col.setEnabled(true);
    steps(2);
    EXPECT_EQ(zoneEars.steps("enter"), (std::vector<uint64_t>{1, 5}));
    EXPECT_EQ(zoneEars.steps("exit"), std::vector<uint64_t>{3});
    // The body's own object kept hearing nothing while its collider was off.
    zoneEars.heard.clear();
    auto& runnerEars = runner.addComponent<Recorder>();
    col.setEnabled(false);
    steps(2);
    EXPECT_EQ(zoneEars.count("exit"), 1);
    EXPECT_TRUE(runnerEars.heard.empty());
}

// Destroys the other side and switches things off from inside the callbacks.
class Vandal : public Component {
    ENG_COMPONENT(Vandal)
  public:
    Ref<Object> victim;
    int enters = 0;
    void OnTriggerEnter(Collider& other) override {
        ++enters;
        engine().destroyImmediate(other.object());
        if (victim) victim->setActive(false);
        object().addComponent<Recorder>();  // the component list grows mid-delivery
    }
};

TEST_F(PhysicsTest, CallbacksMayDestroyAndDeactivateDuringDelivery) {
    Object& zone = make("Zone", Vec3(0, 0, 0));
    box(zone, Vec3(4, 2, 2), true);
    auto& vandal = zone.addComponent<Vandal>();
    std::vector<Object*> runners;
    for (int i = 0; i < 3; ++i) {
        Object& r = make("Runner" + std::to_string(i), Vec3(-1.0f + i, 0, 0));
        r.addComponent<SphereCollider>().radius = 0.3f;
        body(r, true);
        r.addComponent<Recorder>();
        runners.push_back(&r);
    }
    Object& bystander = make("Bystander", Vec3(0, 0, 0));
    bystander.addComponent<SphereCollider>().radius = 0.3f;
    body(bystander, true);
    auto& bystanderEars = bystander.addComponent<Recorder>();
    vandal.victim = &bystander;
    steps(3);
    // The first enter destroyed its runner and hid the bystander; later deliveries to or from
    // them were dropped; the other runners were entered and destroyed in turn.
    EXPECT_EQ(vandal.enters, 3);
    EXPECT_TRUE(bystanderEars.heard.empty());
    EXPECT_EQ(engine.find("Runner0"), nullptr);
    EXPECT_EQ(engine.find("Runner2"), nullptr);
    EXPECT_EQ(physics.simulatedBodyCount(), 0u);
}

class ExitProbe : public Component {
    ENG_COMPONENT(ExitProbe)
  public:
    std::string tag;
    Vec3 where{0};
    bool standIn = false;
    void OnTriggerExit(Collider& c) override {
        tag = c.object().tag();
        where = c.transform().position();
        standIn = c.object().isTemplate();
    }
};

TEST_F(PhysicsTest, DestroyedColliderExitCarriesAStandInWithItsTagAndPose) {
    Object& zone = make("Gate", Vec3(0, 0, 3));
    zone.setTag("TrampolineBouncer");
    box(zone, Vec3(2, 2, 2), true);
    Object& runner = make("Runner", Vec3(0, 0, 3));
    runner.addComponent<SphereCollider>().radius = 0.3f;
    body(runner, true);
    auto& ears = runner.addComponent<ExitProbe>();
    steps(2);
    engine.destroy(zone);
    steps(2);
    EXPECT_EQ(ears.tag, "TrampolineBouncer");
    EXPECT_EQ(ears.where, Vec3(0, 0, 3));
    EXPECT_TRUE(ears.standIn);
}

// Leaving two zones in one step, the first exit destroys the second zone.
class ExitVandal : public Component {
    ENG_COMPONENT(ExitVandal)
  public:
    std::vector<std::string> exits;
    void OnTriggerExit(Collider& c) override {
        exits.push_back(c.object().name());
        if (Object* z = engine().find("ZoneB")) engine().destroyImmediate(*z);
    }
};

TEST_F(PhysicsTest, AnExitDueWhenItsColliderIsDestroyedStillArrives) {
    Object& a = make("ZoneA", Vec3(0, 0, 0));
    box(a, Vec3(2, 2, 2), true);
    Object& b = make("ZoneB", Vec3(0.5f, 0, 0));
    box(b, Vec3(2, 2, 2), true);
    Object& runner = make("Runner", Vec3(0, 0, 0));
    runner.addComponent<SphereCollider>().radius = 0.3f;
    body(runner, true);
    auto& ears = runner.addComponent<ExitVandal>();
    steps(2);
    runner.transform().setPosition(Vec3(0, 0, 10));
    steps(2);
    EXPECT_EQ(ears.exits, (std::vector<std::string>{"ZoneA", "ZoneB"}));
}

TEST_F(PhysicsTest, SolidContactsEnterAndExitOnce) {
    Object& g = ground();
    auto& groundEars = g.addComponent<Recorder>();
    Object& crate = make("Crate", Vec3(0, 2, 0));
    box(crate, Vec3(1, 1, 1));
    body(crate);
    auto& crateEars = crate.addComponent<Recorder>();
    steps(100);
    EXPECT_EQ(crateEars.count("hit"), 1);
    EXPECT_EQ(groundEars.count("hit"), 1);
    EXPECT_EQ(crateEars.heard.front().other, "Ground");
    crate.transform().setPosition(Vec3(0, 5, 0));
    steps(3);
    EXPECT_EQ(crateEars.count("part"), 1);
    EXPECT_EQ(groundEars.count("part"), 1);
    // Turned into a trigger (as the launched character's collider is) it stops being solid:
    // it falls into the ground and triggers on it instead.
    steps(100);
    ASSERT_EQ(crateEars.count("hit"), 2);
    crate.getComponent<Collider>()->isTrigger = true;
    steps(20);
    EXPECT_EQ(crateEars.count("part"), 2);
    EXPECT_EQ(crateEars.count("enter"), 1);
    EXPECT_EQ(groundEars.count("enter"), 1);
    EXPECT_LT(crate.transform().position().y, 0.5f);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
    Object& crate = make("Crate", Vec3(0, 5, 0));
    box(crate, Vec3(1, 1, 1));
    Rigidbody& rb = body(crate);
    steps(10);
    engine.destroy(rb);
    steps(1);  // still falls in this frame's step; gone at its end
    const float y = crate.transform().position().y;
    EXPECT_LT(y, 5.0f);
    steps(10);
    EXPECT_EQ(crate.transform().position().y, y);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
    EXPECT_EQ(hit.collider, crate.getComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesDynamicBodies) {
    ground();
    Object& crate = make("Crate", Vec3(0, 1, 2));
    box(crate, Vec3(1, 1, 1));
    body(crate);
    Object& pusher = make("Pusher", Vec3(0, 1, 0));
    box(pusher, Vec3(2, 1, 0.5f));
    body(pusher, true);
    auto& mover = pusher.addComponent<Mover>();
    mover.start = Vec3(0, 1, 0);
    steps(40);  // the pusher travels 4 m; it meets the crate after about 12 steps
    EXPECT_GT(crate.transform().position().z, 4.2f);
    EXPECT_NEAR(pusher.transform().position().z, 4.0f, 1e-4f);
}

// ---- queries ---------------------------------------------------------------------------------
TEST_F(PhysicsTest, RaycastFindsTheGroundHeightThroughTheLayerMask) {
    Object& g = ground(1.25f, kGround);
    Object& zone = make("Food", Vec3(0, 3, 0));
    box(zone, Vec3(1, 1, 1), true);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0),
                                std::numeric_limits<float>::infinity(), layerBit(kGround), hit));
    EXPECT_NEAR(hit.point.y, 1.25f, 1e-4f);
    EXPECT_NEAR(hit.distance, 8.75f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.collider, g.getComponent<Collider>());
    // Triggers are hit unless asked otherwise.
    ASSERT_TRUE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100, kAllLayers, hit));
    EXPECT_EQ(&hit.collider->object(), &zone);
    ASSERT_TRUE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100, kAllLayers, hit, false));
    EXPECT_EQ(&hit.collider->object(), &g);
    EXPECT_FALSE(
        physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 100, layerBit(layers::Water), hit));
    EXPECT_FALSE(physics.raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 5, kAllLayers, hit, false));
}

TEST_F(PhysicsTest, RaycastAndOverlapSphereReportCompoundChildren) {
    Object& cart = make("Cart", Vec3(0, 0, 0));
    Object& wheel = make("Wheel", Vec3(2, 0, 0), &cart.transform());
    wheel.addComponent<SphereCollider>().radius = 0.5f;
    box(cart, Vec3(1, 1, 1));
    Rigidbody& rb = body(cart, true);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(Vec3(2, 5, 0), Vec3(0, -1, 0), 10, kAllLayers, hit));
    EXPECT_EQ(&hit.collider->object(), &wheel);
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    const auto near = physics.overlapSphere(Vec3(2, 0.8f, 0), 0.5f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(&near[0]->object(), &wheel);
    EXPECT_EQ(physics.overlapSphere(Vec3(1, 0, 0), 1.2f).size(), 2u);
}

// A collider left alone for a while and then changed in any field reaches the simulation at
// the next sync: the shape, where it sits, whether it is a trigger, switched on, its layer.
TEST_F(PhysicsTest, ASettledColliderChangedInAnyFieldIsSyncedAgain) {
    struct Case {
        const char* name;
        std::function<Collider&(Object&)> build;
        std::function<void(Collider&)> change;
    };
    auto boxOf = [](Object& o) -> Collider& { return o.addComponent<BoxCollider>(); };
    auto capsuleOf = [](int direction, float height) {
        return [=](Object& o) -> Collider& {
            auto& c = o.addComponent<CapsuleCollider>();
            c.radius = 0.25f;
            c.height = height;
            c.direction = direction;
            return c;
        };
    };
    const Case cases[] = {
        {"box size", boxOf, [](Collider& c) { static_cast<BoxCollider&>(c).size = Vec3(4, 1, 1); }},
        {"sphere radius", [](Object& o) -> Collider& { return o.addComponent<SphereCollider>(); },
         [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2; }},
        {"capsule height", capsuleOf(0, 1),
         [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 4; }},
        {"capsule direction", capsuleOf(1, 4),
         [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; }},
        {"center", boxOf, [](Collider& c) { c.center = Vec3(1.5f, 0, 0); }},
    };
    const Vec3 probe(1.5f, 0, 0);  // outside every collider before its change, inside after
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Object& o = make(k.name, Vec3(0, 5, 0));
        Collider& c = k.build(o);
        steps(5);
        const Vec3 at = probe + Vec3(0, 5, 0);
        EXPECT_TRUE(physics.overlapSphere(at, 0.05f).empty());
        k.change(c);
        steps(1);
        const auto found = physics.overlapSphere(at, 0.05f);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], &c);
        engine.destroy(o);
        steps(1);
    }

    // The flags: a box on its own, changed one flag at a time after resting.
    Object& o = make("Flags", Vec3(0, 0, 0));
    BoxCollider& b = box(o, Vec3(1, 1, 1));
    steps(5);
    auto seen = [&](uint32_t mask, bool hitTriggers) {
        return physics.overlapSphere(Vec3(0, 0, 0), 0.1f, mask, hitTriggers).size() == 1;
    };
    EXPECT_TRUE(seen(kAllLayers, false));
    b.isTrigger = true;
    steps(1);
    EXPECT_FALSE(seen(kAllLayers, false));
    EXPECT_TRUE(seen(kAllLayers, true));
    o.setLayer(layers::Water);
    steps(1);
    EXPECT_FALSE(seen(layerBit(layers::Default), true));
    EXPECT_TRUE(seen(layerBit(layers::Water), true));
    b.setEnabled(false);
    steps(1);
    EXPECT_FALSE(seen(kAllLayers, true));
    b.setEnabled(true);
    steps(1);
    EXPECT_TRUE(seen(kAllLayers, true));
}

// The motion a step gives a body runs from where its transform stood before the step to where
// the step left it: a falling body's motions chain, and a parent moved by the game between
// steps moves the start of its child's next motion too.
TEST_F(PhysicsTest, StepMotionsStartWhereTheBodyStoodBeforeTheStep) {
    Object& holder = make("Holder", Vec3(0, 10, 0));
    Object& ball = make("Ball", Vec3(0, 10, 0), &holder.transform());
    ball.addComponent<SphereCollider>();
    body(ball);
    Object& still = make("Still", Vec3(5, 0, 0));
    box(still, Vec3(1, 1, 1));
    body(still, true);
    auto motionOf = [&](const Object& o) -> std::optional<Physics::StepMotion> {
        for (const Physics::StepMotion& m : physics.stepMotions())
            if (m.transform == &o.transform()) return m;
        return std::nullopt;
    };
    steps(2);
    Vec3 lastTo = ball.transform().position();
    for (int i = 0; i < 3; ++i) {
        steps(1);
        const auto m = motionOf(ball);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->from, lastTo);
        EXPECT_EQ(m->to, ball.transform().position());
        EXPECT_LT(m->to.y, m->from.y);
        lastTo = m->to;
    }
    EXPECT_FALSE(motionOf(still).has_value());  // nothing moved it

    holder.transform().setPosition(Vec3(3, 10, 0));
    const Vec3 moved = ball.transform().position();
    EXPECT_NE(moved, lastTo);
    steps(1);
    const auto m = motionOf(ball);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->from, moved);
    EXPECT_EQ(m->to, ball.transform().position());
}

// ---- determinism -----------------------------------------------------------------------------
std::vector<float> runPile() {
    ServiceSet services;
    Engine engine(services.view());
    engine.install<Physics>();
    Object& g = engine.createObject("Ground");
    g.addComponent<BoxCollider>().size = Vec3(20, 1, 20);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
        Object& o = engine.createObject("Box");
        o.transform().setPosition(Vec3(0.1f * (i % 3), 1 + 1.05f * i, 0.05f * i));
        o.transform().setEulerAngles(Vec3(0, 7.0f * i, 0));
        o.addComponent<BoxCollider>();
        bodies.push_back(&o.addComponent<Rigidbody>());
    }
    Object& ball = engine.createObject("Ball");
    ball.transform().setPosition(Vec3(-6, 3, 0));
    ball.addComponent<SphereCollider>();
    Rigidbody& b = ball.addComponent<Rigidbody>();
    bodies.push_back(&b);
    engine.frame(0.02);
    b.addForce(Vec3(9, 2, 0), ForceMode::VelocityChange);
    for (int i = 0; i < 150; ++i) engine.frame(0.02);
    std::vector<float> out;
    for (Rigidbody* r : bodies) {
        const Vec3 p = r->transform().position();
        const Quat q = r->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsDeterminism, TwoRunsAreBitIdentical) {
    const std::vector<float> a = runPile(), b = runPile();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // And the ball really rolled on into the pile.
    EXPECT_GT(a[12 * 7], -5.0f);
}

TEST(PhysicsInstall, ComponentsCreatedBeforeTheModuleJoinIt) {
    ServiceSet services;
    Engine engine(services.view());
    Object& crate = engine.createObject("Crate");
    crate.transform().setPosition(Vec3(0, 5, 0));
    crate.addComponent<BoxCollider>();
    crate.addComponent<Rigidbody>();
    Physics& physics = engine.install<Physics>();
    for (int i = 0; i < 10; ++i) engine.frame(0.02);
    EXPECT_EQ(physics.simulatedBodyCount(), 1u);
    EXPECT_LT(crate.transform().position().y, 5.0f);
}

// ---- 2D areas --------------------------------------------------------------------------------
class Swing : public Component {
    ENG_COMPONENT(Swing)
  public:
    float angle = -46;
    void FixedUpdate() override {
        angle += 1;
        transform().setLocalEulerAngles(Vec3(0, 0, angle));
    }
};

TEST_F(PhysicsTest, SwingingNeedleEntersEachZoneOnceInOrder) {
    // Seven zones on an arc of radius 2, 13 degrees apart; a thin needle sweeps from -46 to +46
    // degrees about Z, a degree a step.
    std::vector<Recorder*> zoneEars;
    for (int i = 0; i < 7; ++i) {
        const float a = (-39.0f + 13.0f * i) * kDeg2Rad;
        Object& z = make("Zone" + std::to_string(i), Vec3(-std::sin(a) * 2, std::cos(a) * 2, 0));
        z.transform().setEulerAngles(Vec3(0, 0, -39.0f + 13.0f * i));
        z.setTag(std::to_string(i + 1) + "x");
        auto& area = z.addComponent<BoxCollider2D>();
        area.size = Vec2(0.3f, 0.5f);
        area.isTrigger = true;
        zoneEars.push_back(&z.addComponent<Recorder>());
    }
    Object& needle = make("Needle", Vec3(0, 0, 0));
    needle.transform().setLocalEulerAngles(Vec3(0, 0, -46));
    needle.addComponent<Rigidbody2D>();
    auto& tip = needle.addComponent<BoxCollider2D>();
    tip.size = Vec2(0.05f, 1);
    tip.offset = Vec2(0, 2);
    needle.addComponent<Swing>();
    auto& ears = needle.addComponent<Recorder>();
    steps(92);
    std::vector<std::string> entered;
    for (const Heard& h : ears.heard)
        if (h.kind == "enter2d") entered.push_back(h.tag);
    EXPECT_EQ(entered, (std::vector<std::string>{"1x", "2x", "3x", "4x", "5x", "6x", "7x"}));
    EXPECT_EQ(ears.count("exit2d"), 7);
    for (Recorder* z : zoneEars) {
        EXPECT_EQ(z->count("enter2d"), 1);
        EXPECT_EQ(z->count("exit2d"), 1);
        EXPECT_GE(z->count("stay2d"), 1);
        EXPECT_EQ(z->heard.front().other, "Needle");
    }
}

TEST_F(PhysicsTest, AreasWithoutABodyOrWithoutATriggerDoNotPair) {
    Object& a = make("A", Vec3(0, 0, 0));
    a.addComponent<BoxCollider2D>().isTrigger = true;
    auto& ears = a.addComponent<Recorder>();
    Object& b = make("B", Vec3(0.2f, 0, 0));
    b.addComponent<BoxCollider2D>();  // no body on either side
    Object& c = make("C", Vec3(0.4f, 0, 0));
    c.addComponent<BoxCollider2D>();
    c.addComponent<Rigidbody2D>();  // a body, but neither C nor B is a trigger
    steps(3);
    ASSERT_EQ(ears.count("enter2d"), 1);
    EXPECT_EQ(ears.heard.front().other, "C");
}

// ---- data --------------------------------------------------------------------------------------
TEST_F(PhysicsTest, DesignerFieldsReadByName) {
    TypeRegistry registry;
    registerPhysicsTypes(registry);
    for (const char* n : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider",
                          "BoxCollider2D", "Rigidbody2D"})
        EXPECT_NE(registry.find(n), nullptr) << n;
    const TypeInfo& box = *registry.find("BoxCollider");
    for (const char* f : {"isTrigger", "center", "size"}) EXPECT_NE(box.field(f), nullptr) << f;
    const TypeInfo& capsule = *registry.find("CapsuleCollider");
    for (const char* f : {"radius", "height", "direction"})
        EXPECT_NE(capsule.field(f), nullptr) << f;

    Object& o = make("Body", Vec3(0));
    Rigidbody& rb = body(o);
    enginetest::NoContext ctx(engine);
    const FieldDesc* f = Rigidbody::typeInfo().field("constraints");
    ASSERT_NE(f, nullptr);
    struct Case {
        Json value;
        bool ok;
        RigidbodyConstraints expected;
    } cases[] = {
        {Json::parse(R"(["FreezePositionY", "FreezeRotation"])"), true,
         RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation},
        {Json("FreezeAll"), true, RigidbodyConstraints::FreezeAll},
        {Json(112), true, RigidbodyConstraints::FreezeRotation},
        {Json::parse("[]"), true, RigidbodyConstraints::None},
        {Json::parse(R"(["FreezeSideways"])"), false, RigidbodyConstraints::None},
        {Json(3), false, RigidbodyConstraints::None},
        {Json(true), false, RigidbodyConstraints::None},
    };
    for (const Case& c : cases) {
        std::string err;
        rb.constraints = RigidbodyConstraints::None;
        EXPECT_EQ(f->read(rb, c.value, ctx, err), c.ok) << c.value.dump();
        if (c.ok) {
            EXPECT_EQ(rb.constraints, c.expected) << c.value.dump();
        }
    }
    std::string err;
    f->read(rb, Json::parse(R"(["FreezeSideways"])"), ctx, err);
    EXPECT_NE(err.find("FreezeSideways"), std::string::npos);
}

}  // namespace
