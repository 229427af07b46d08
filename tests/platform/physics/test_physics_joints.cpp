// Joints over Bullet, driven through a real Engine on the game clock (one 0.02 s step a frame).
#include "engine_fixture.h"

#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Two of a game's own layers (the engine names none above 7).
constexpr int kRagdoll = 11;
constexpr int kDebris = 12;

// Counts the solid and trigger contacts its object hears, by the other side's object name.
class ContactLog : public Component {
    ENG_COMPONENT(ContactLog)
  public:
    std::vector<std::string> hits, parts, enters;
    void OnCollisionEnter(Collider& c) override { hits.push_back(c.object().name()); }
    void OnCollisionExit(Collider& c) override { parts.push_back(c.object().name()); }
    void OnTriggerEnter(Collider& c) override { enters.push_back(c.object().name()); }
    static int count(const std::vector<std::string>& v, const std::string& name) {
        int n = 0;
        for (const std::string& s : v) n += s == name;
        return n;
    }
};

struct JointTest : enginetest::EngineFixture {
    Physics& physics = engine.install<Physics>();

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02);
    }
    Object& make(const std::string& name, const Vec3& pos, Transform* parent = nullptr) {
        Object& o = engine.createObject(name, parent);
        o.transform().setPosition(pos);
        return o;
    }
    // A dynamic box body.
    Rigidbody& crate(Object& o, const Vec3& size, bool gravity = true) {
        o.addComponent<BoxCollider>().size = size;
        auto& r = o.addComponent<Rigidbody>();
        r.useGravity = gravity;
        r.angularDrag = 0;
        return r;
    }
    template <class J>
    J& join(Object& o, Rigidbody* to, const Vec3& anchor, const Vec3& axis = Vec3(1, 0, 0)) {
        J& j = o.addComponent<J>();
        j.connectedBody = to;
        j.anchor = anchor;
        j.axis = axis;
        return j;
    }
};

// The distance between a joint's anchor on its body and the matching point on the other side.
float gap(const Joint& j) {
    const Vec3 a = j.transform().transformPoint(j.anchor);
    const Rigidbody* b = j.connectedBody.get();
    const Vec3 c = b ? b->transform().transformPoint(j.connectedAnchor) : j.connectedAnchor;
    return glm::length(a - c);
}

float angleDeg(const Vec3& u, const Vec3& v) {
    return std::acos(std::clamp(glm::dot(glm::normalize(u), glm::normalize(v)), -1.0f, 1.0f)) /
           kDeg2Rad;
}

// ---- chains ----------------------------------------------------------------------------------
TEST_F(JointTest, ChainHangingFromAFixedPointStaysConnectedWhileItSwings) {
    // Three 1 m links laid out along +X from a fixed point at (0, 5, 0), each a child of the
    // one before (as a ragdoll's bones are), each hung by its left end; the top one from the
    // world.
    std::vector<Object*> links;
    std::vector<CharacterJoint*> joints;
    Transform* parent = nullptr;
    for (int i = 0; i < 3; ++i) {
        Object& link = make("Link" + std::to_string(i), Vec3(0.5f + i, 5, 0), parent);
        link.setLayer(kRagdoll);
        Rigidbody* up = parent ? parent->object().getComponent<Rigidbody>() : nullptr;
        crate(link, Vec3(0.9f, 0.2f, 0.2f));
        auto& j = join<CharacterJoint>(link, up, Vec3(-0.5f, 0, 0));
        j.swingLimit = i == 0 ? 180 : 60;
        j.twistLimit = i == 0 ? 180 : 20;
        links.push_back(&link);
        joints.push_back(&j);
        parent = &link.transform();
    }
    float worstGap = 0, worstSwing = 0, lowest = 5;
    for (int i = 0; i < 150; ++i) {
        steps(1);
        for (CharacterJoint* j : joints) worstGap = std::max(worstGap, gap(*j));
        for (int k = 1; k < 3; ++k)
            worstSwing = std::max(worstSwing, angleDeg(links[k]->transform().right(),
                                                       links[k - 1]->transform().right()));
        lowest = std::min(lowest, links[2]->transform().position().y);
    }
    EXPECT_EQ(physics.simulatedJointCount(), 3u);
    for (CharacterJoint* j : joints) EXPECT_TRUE(j->isConnected());
    // The anchors stayed together, the links bent and the chain swung down below its pivot.
    EXPECT_LT(worstGap, 0.03f);
    EXPECT_GT(worstSwing, 30.0f);
    EXPECT_LT(worstSwing, 60.0f + 10.0f);  // a small overshoot when a link hits its limit
    EXPECT_LT(lowest, 3.0f);
    // The top joint holds its anchor's starting point in the world.
    EXPECT_LT(glm::length(joints[0]->connectedAnchor - Vec3(0, 5, 0)), 1e-5f);
    EXPECT_LT(glm::length(links[0]->transform().transformPoint(Vec3(-0.5f, 0, 0)) - Vec3(0, 5, 0)),
              0.05f);
    // The automatic connected anchor is the parent link's right end.
    EXPECT_LT(glm::length(joints[1]->connectedAnchor - Vec3(0.5f, 0, 0)), 1e-4f);
}

std::vector<float> chainRun() {
    ServiceSet services;
    Engine engine(services.view());
    engine.install<Physics>();
    std::vector<Rigidbody*> bodies;
    Rigidbody* up = nullptr;
    for (int i = 0; i < 4; ++i) {
        Object& o = engine.createObject("Link");
        o.transform().setPosition(Vec3(0.5f + i, 5, 0.1f * i));
        o.addComponent<CapsuleCollider>().direction = 0;
        Rigidbody& rb = o.addComponent<Rigidbody>();
        Joint* j = i % 2 ? static_cast<Joint*>(&o.addComponent<CharacterJoint>())
                         : static_cast<Joint*>(&o.addComponent<HingeJoint>());
        j->connectedBody = up;
        j->anchor = Vec3(-0.5f, 0, 0);
        j->axis = Vec3(0, 0.3f, 1);
        bodies.push_back(&rb);
        up = &rb;
    }
    for (int i = 0; i < 120; ++i) engine.frame(0.02);
    std::vector<float> out;
    for (Rigidbody* r : bodies) {
        const Vec3 p = r->transform().position();
        const Quat q = r->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(JointDeterminism, TwoRunsOfAJoinedChainAreBitIdentical) {
    const std::vector<float> a = chainRun(), b = chainRun();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_GT(std::abs(a[3 * 7 + 1] - 5.0f), 0.5f);  // the last link swung
}

// ---- limits ----------------------------------------------------------------------------------
TEST_F(JointTest, CharacterJointHoldsSwingAndTwistWithinTheirLimits) {
    // A bar hung from a kinematic post by its left end (no gravity), twisted about its own
    // axis (X, the twist axis) or swung about Z, by a torque that keeps pushing.
    struct Case {
        const char* name;
        Vec3 torque;
        bool twist;  // else swing
    } cases[] = {{"twist", Vec3(0.2f, 0, 0), true}, {"swing", Vec3(0, 0, 3), false}};
    float x = 0;
    for (const Case& k : cases) {
        Object& post = make("Post", Vec3(x, 5, 0));
        post.addComponent<Rigidbody>().isKinematic = true;
        Object& bar = make("Bar", Vec3(x + 0.5f, 5, 0));
        Rigidbody& rb = crate(bar, Vec3(1, 0.2f, 0.2f), false);
        auto& j = join<CharacterJoint>(bar, post.getComponent<Rigidbody>(), Vec3(-0.5f, 0, 0));
        j.swingLimit = 30;
        j.twistLimit = 15;
        x += 5;
        steps(1);
        // The angle the bar turned by: about its axis (the Y axis moves, X stays) or off it.
        auto turned = [&] {
            const Quat q = bar.transform().rotation();
            return k.twist ? angleDeg(q * Vec3(0, 1, 0), Vec3(0, 1, 0))
                           : angleDeg(q * Vec3(1, 0, 0), Vec3(1, 0, 0));
        };
        float peak = 0;
        for (int i = 0; i < 80; ++i) {
            rb.addTorque(k.torque);
            steps(1);
            peak = std::max(peak, turned());
        }
        const float limit = k.twist ? 15.0f : 30.0f;
        EXPECT_NEAR(turned(), limit, 1.5f) << k.name;  // pushed to the limit and held there
        EXPECT_LT(peak, limit + 8) << k.name;          // after a small overshoot at most
        EXPECT_LT(gap(j), 0.05f) << k.name;
        if (k.twist) {
            EXPECT_LT(angleDeg(bar.transform().right(), Vec3(1, 0, 0)), 1.0f);  // no swing
        }
    }
}

TEST_F(JointTest, HingeTurnsOnlyAboutItsAxisAndStopsAtItsLimits) {
    // An arm sticking out along +X from a hinge fixed to the world, axis Z.
    Object& arm = make("Arm", Vec3(1, 5, 0));
    Rigidbody& rb = crate(arm, Vec3(2, 0.2f, 0.2f));
    auto& hinge = join<HingeJoint>(arm, nullptr, Vec3(-1, 0, 0), Vec3(0, 0, 1));
    steps(1);
    // Knocked about every axis, it only swings about Z, around the hinge point.
    rb.addTorque(Vec3(4, 3, 1), ForceMode::Impulse);
    float worstTilt = 0, worstGap = 0, lowest = 5;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        worstTilt = std::max(worstTilt, angleDeg(arm.transform().forward(), Vec3(0, 0, 1)));
        worstGap = std::max(worstGap, gap(hinge));
        lowest = std::min(lowest, arm.transform().position().y);
    }
    EXPECT_LT(worstTilt, 1.0f);
    EXPECT_LT(worstGap, 0.03f);
    EXPECT_LT(lowest, 4.2f);  // it swung down
    // The angle reads as the turn about the axis: the arm points along that turn of +X.
    const Vec3 expected = glm::angleAxis(hinge.angle() * kDeg2Rad, Vec3(0, 0, 1)) * Vec3(1, 0, 0);
    EXPECT_LT(angleDeg(arm.transform().right(), expected), 1.0f) << hinge.angle();

    // With limits [-30, 20], set back level, it falls to -30 and is held there; pushed up it
    // stops at +20.
    hinge.useLimits = true;
    hinge.limits = {-30, 20};
    rb.setVelocity(Vec3(0));
    rb.setAngularVelocity(Vec3(0));
    arm.transform().setPositionAndRotation(Vec3(1, 5, 0), Quat(1, 0, 0, 0));
    steps(100);
    EXPECT_NEAR(hinge.angle(), -30.0f, 3.0f);
    EXPECT_NEAR(angleDeg(arm.transform().right(), Vec3(1, 0, 0)), 30.0f, 3.0f);
    EXPECT_LT(arm.transform().right().y, 0.0f);
    float highest = -180;
    for (int i = 0; i < 100; ++i) {
        rb.addTorque(Vec3(0, 0, 30));
        steps(1);
        highest = std::max(highest, hinge.angle());
    }
    EXPECT_NEAR(highest, 20.0f, 3.0f);
    EXPECT_GT(arm.transform().right().y, 0.0f);
}

// ---- fixed joints ------------------------------------------------------------------------------
TEST_F(JointTest, FixedJointKeepsTwoBodiesRelativePoseThroughKnocksAndLandings) {
    Object& g = make("Ground", Vec3(0, -0.5f, 0));
    g.addComponent<BoxCollider>().size = Vec3(40, 1, 40);
    Object& a = make("A", Vec3(0, 3, 0));
    Rigidbody& ra = crate(a, Vec3(1, 1, 1));
    Object& b = make("B", Vec3(1.2f, 3.4f, 0.3f));
    b.transform().setEulerAngles(Vec3(10, 35, 0));
    Rigidbody& rbB = crate(b, Vec3(0.6f, 0.6f, 0.6f));
    rbB.mass = 0.5f;
    join<FixedJoint>(b, &ra, Vec3(0));
    // A third box, fixed to the world in mid-air, never falls.
    Object& hung = make("Hung", Vec3(8, 4, 0));
    crate(hung, Vec3(1, 1, 1));
    join<FixedJoint>(hung, nullptr, Vec3(0));
    const Vec3 rel0 = a.transform().inverseTransformPoint(b.transform().position());
    const Quat relRot0 = glm::inverse(a.transform().rotation()) * b.transform().rotation();
    steps(1);
    ra.addForce(Vec3(2, 3, 1), ForceMode::Impulse);
    ra.addTorque(Vec3(0.5f, 1, 0.3f), ForceMode::Impulse);
    float worstOffset = 0, worstTurn = 0;
    for (int i = 0; i < 200; ++i) {
        steps(1);
        const Vec3 rel = a.transform().inverseTransformPoint(b.transform().position());
        const Quat relRot = glm::inverse(a.transform().rotation()) * b.transform().rotation();
        worstOffset = std::max(worstOffset, glm::length(rel - rel0));
        worstTurn = std::max(worstTurn, quatAngle(relRot, relRot0));
    }
    EXPECT_LT(worstOffset, 0.03f);
    EXPECT_LT(worstTurn, 2.0f);
    EXPECT_GT(glm::length(a.transform().position() - Vec3(0, 3, 0)), 1.0f);  // it did move
    EXPECT_LT(a.transform().position().y, 1.5f);                             // and landed
    EXPECT_LT(glm::length(hung.transform().position() - Vec3(8, 4, 0)), 0.01f);
}

// ---- ends of joints
// ------------------------------------------------------------------------------ Two bodies without
// gravity joined at their midpoint, spun about it as one piece at 2 rad/s. While joined they keep 1
// m from the centre; once freed, a body flies off along its tangent at 2 m/s, so a second later it
// is sqrt(5) m from the centre.
struct Pair {
    Object* a;  // carries the joint
    Object* b;
    Joint* joint;
    Vec3 centre;
};

enum class Kind { Character, Fixed, Hinge };

Pair spinningPair(JointTest& t, Kind kind, const Vec3& centre) {
    Pair p;
    p.centre = centre;
    p.a = &t.make("A", centre - Vec3(1, 0, 0));
    p.b = &t.make("B", centre + Vec3(1, 0, 0));
    Rigidbody& ra = t.crate(*p.a, Vec3(0.5f, 0.5f, 0.5f), false);
    Rigidbody& rb = t.crate(*p.b, Vec3(0.5f, 0.5f, 0.5f), false);
    switch (kind) {
        case Kind::Character:
            p.joint = &t.join<CharacterJoint>(*p.a, &rb, Vec3(1, 0, 0));
            break;
        case Kind::Fixed:
            p.joint = &t.join<FixedJoint>(*p.a, &rb, Vec3(1, 0, 0));
            break;
        case Kind::Hinge:
            p.joint = &t.join<HingeJoint>(*p.a, &rb, Vec3(1, 0, 0), Vec3(0, 1, 0));
            break;
    }
    ra.setVelocity(Vec3(0, 0, 2));
    rb.setVelocity(Vec3(0, 0, -2));
    ra.setAngularVelocity(Vec3(0, 2, 0));
    rb.setAngularVelocity(Vec3(0, 2, 0));
    return p;
}

float fromCentre(const Pair& p, const Object* o) {
    return glm::length(o->transform().position() - p.centre);
}

TEST_F(JointTest, EndingAJointFromEitherSideIsSafeAndFreesWhatItHeld) {
    struct Case {
        const char* name;
        std::function<void(Engine&, Pair&)> end;
        bool aMoves, bMoves;  // which bodies are still simulated afterwards
        bool held;            // the joint still holds (a rebuilt body keeps its joints)
    } cases[] = {
        {"destroy the joint's object", [](Engine& e, Pair& p) { e.destroy(*p.a); }, false, true,
         false},
        {"destroy the connected object", [](Engine& e, Pair& p) { e.destroy(*p.b); }, true, false,
         false},
        {"destroy the joint's object now", [](Engine& e, Pair& p) { e.destroyImmediate(*p.a); },
         false, true, false},
        {"destroy the connected object now", [](Engine& e, Pair& p) { e.destroyImmediate(*p.b); },
         true, false, false},
        {"destroy the joint", [](Engine& e, Pair& p) { e.destroy(*p.joint); }, true, true, false},
        {"destroy the joint's body",
         [](Engine& e, Pair& p) { e.destroy(*p.a->getComponent<Rigidbody>()); }, false, true,
         false},
        {"destroy the connected body",
         [](Engine& e, Pair& p) { e.destroy(*p.b->getComponent<Rigidbody>()); }, true, false,
         false},
        {"disable the joint", [](Engine&, Pair& p) { p.joint->setEnabled(false); }, true, true,
         false},
        {"deactivate the joint's object", [](Engine&, Pair& p) { p.a->setActive(false); }, false,
         true, false},
        {"deactivate the connected object", [](Engine&, Pair& p) { p.b->setActive(false); }, true,
         false, false},
        {"rebuild a body: layer", [](Engine&, Pair& p) { p.b->setLayer(kDebris); }, true, true,
         true},
        {"rebuild a body: collider",
         [](Engine&, Pair& p) { p.a->addComponent<SphereCollider>().radius = 0.3f; }, true, true,
         true},
    };
    const Kind kinds[] = {Kind::Character, Kind::Fixed, Kind::Hinge};
    std::vector<Pair> pairs;
    float x = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
        for (Kind k : kinds) {
            pairs.push_back(spinningPair(*this, k, Vec3(x, 0, 0)));
            x += 10;
        }
    steps(50);
    ASSERT_EQ(physics.simulatedJointCount(), pairs.size());
    for (const Pair& p : pairs) {
        ASSERT_NEAR(fromCentre(p, p.a), 1.0f, 0.05f);
        ASSERT_NEAR(fromCentre(p, p.b), 1.0f, 0.05f);
    }
    for (size_t i = 0; i < pairs.size(); ++i) cases[i / 3].end(engine, pairs[i]);
    steps(50);
    size_t held = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Case& c = cases[i / 3];
        const Pair& p = pairs[i];
        const std::string name = std::string(c.name) + " #" + std::to_string(i % 3);
        const float expected = c.held ? 1.0f : std::sqrt(5.0f);
        if (c.aMoves) {
            EXPECT_NEAR(fromCentre(p, p.a), expected, 0.1f) << name;
        }
        if (c.bMoves) {
            EXPECT_NEAR(fromCentre(p, p.b), expected, 0.1f) << name;
        }
        if (c.held) {
            EXPECT_TRUE(p.joint->isConnected()) << name;
        }
        held += c.held;
    }
    EXPECT_EQ(physics.simulatedJointCount(), held);
}

TEST_F(JointTest, AJointSwitchedBackOnReconnectsFromThePoseOfThatMoment) {
    Pair p = spinningPair(*this, Kind::Character, Vec3(0));
    steps(10);
    p.joint->setEnabled(false);
    steps(25);  // the two fly apart
    const float apartThen = glm::length(p.b->transform().position() - p.a->transform().position());
    ASSERT_GT(apartThen, 2.5f);
    // Stopped and joined again where they are, the joint holds them at that distance.
    for (Object* o : {p.a, p.b}) {
        o->getComponent<Rigidbody>()->setVelocity(Vec3(0));
        o->getComponent<Rigidbody>()->setAngularVelocity(Vec3(0));
    }
    p.joint->setEnabled(true);
    steps(1);
    ASSERT_TRUE(p.joint->isConnected());
    EXPECT_LT(gap(*p.joint), 1e-3f);
    p.b->getComponent<Rigidbody>()->addForce(Vec3(0, 0, 3), ForceMode::Impulse);
    steps(40);
    EXPECT_LT(gap(*p.joint), 0.05f);
    const float apart = glm::length(p.b->transform().position() - p.a->transform().position());
    EXPECT_NEAR(apart, apartThen, 0.5f);
    EXPECT_GT(glm::length(p.a->getComponent<Rigidbody>()->velocity()), 0.3f);  // A was pulled
}

// ---- collision between joined bodies ------------------------------------------------------------
TEST_F(JointTest, JoinedBodiesDoNotCollideWithEachOtherUnlessEnableCollision) {
    // Two overlapping boxes joined by a fixed joint, A with a trigger child poking into B,
    // dropped onto the ground.
    struct Built {
        Object* a;
        Object* b;
        FixedJoint* joint;
        ContactLog* logA;
        ContactLog* logB;
    };
    Object& g = make("Ground", Vec3(0, -0.5f, 0));
    g.addComponent<BoxCollider>().size = Vec3(60, 1, 60);
    auto build = [&](float x, bool enable) {
        Built r;
        r.a = &make("A", Vec3(x, 2, 0));
        crate(*r.a, Vec3(1, 1, 1));
        r.b = &make("B", Vec3(x + 0.7f, 2, 0));
        crate(*r.b, Vec3(1, 1, 1));
        Object& probe = make("Probe", Vec3(x + 0.6f, 2, 0), &r.a->transform());
        auto& sensor = probe.addComponent<BoxCollider>();
        sensor.size = Vec3(0.2f, 0.2f, 0.2f);
        sensor.isTrigger = true;
        r.joint = &join<FixedJoint>(*r.a, r.b->getComponent<Rigidbody>(), Vec3(0));
        r.joint->enableCollision = enable;
        r.logA = &r.a->addComponent<ContactLog>();
        r.logB = &r.b->addComponent<ContactLog>();
        return r;
    };
    Built apart = build(0, false), touching = build(10, true);
    steps(60);
    using L = ContactLog;
    // Without collision they only met the ground, and rest on it still overlapping.
    EXPECT_EQ(L::count(apart.logA->hits, "B"), 0);
    EXPECT_EQ(L::count(apart.logA->enters, "B"), 0);
    EXPECT_EQ(L::count(apart.logB->enters, "Probe"), 0);
    EXPECT_EQ(L::count(apart.logA->hits, "Ground"), 1);
    EXPECT_EQ(L::count(apart.logB->hits, "Ground"), 1);
    EXPECT_NEAR(apart.a->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(apart.b->transform().position().x - apart.a->transform().position().x, 0.7f, 0.02f);
    // With enableCollision they touch, and the trigger sees the other body.
    EXPECT_EQ(L::count(touching.logA->hits, "B"), 1);
    EXPECT_EQ(L::count(touching.logB->enters, "Probe"), 1);

    // Switched at run time: the first pair starts touching, the second stops.
    apart.joint->enableCollision = true;
    touching.joint->enableCollision = false;
    steps(5);
    EXPECT_EQ(L::count(apart.logA->hits, "B"), 1);
    EXPECT_EQ(L::count(apart.logB->enters, "Probe"), 1);
    EXPECT_EQ(L::count(touching.logA->parts, "B"), 1);
    EXPECT_EQ(L::count(touching.logA->parts, "Ground"), 0);  // the ground stays under them
    // A joint destroyed lets its bodies collide again.
    engine.destroy(*touching.joint);
    steps(3);
    EXPECT_EQ(L::count(touching.logA->hits, "B"), 2);
}

// ---- prefabs and data -------------------------------------------------------------------------
TEST_F(JointTest, AnInstantiatedTemplateJoinsItsOwnCopies) {
    Object& root = engine.createTemplate("Doll");
    Object& hips = engine.createTemplate("Hips", &root.transform());
    hips.transform().setLocalPosition(Vec3(0, 1, 0));
    hips.addComponent<SphereCollider>().radius = 0.2f;
    auto& hipsBody = hips.addComponent<Rigidbody>();
    hipsBody.isKinematic = true;
    Object& leg = engine.createTemplate("Leg", &hips.transform());
    leg.transform().setLocalPosition(Vec3(0.4f, 0, 0));
    auto& shin = leg.addComponent<CapsuleCollider>();
    shin.direction = 0;
    shin.radius = 0.1f;
    shin.height = 0.6f;
    leg.addComponent<Rigidbody>();
    auto& knee = leg.addComponent<HingeJoint>();
    knee.connectedBody = &hipsBody;
    knee.anchor = Vec3(-0.4f, 0, 0);
    knee.axis = Vec3(0, 0, 1);
    steps(2);
    EXPECT_EQ(physics.simulatedJointCount(), 0u);  // templates are inert
    Object& a = engine.instantiate(root, Vec3(0, 4, 0), Quat(1, 0, 0, 0));
    Object& b = engine.instantiate(root, Vec3(5, 4, 0), Quat(1, 0, 0, 0));
    steps(60);
    EXPECT_EQ(physics.simulatedJointCount(), 2u);
    for (Object* doll : {&a, &b}) {
        Transform* l = doll->transform().find("Hips/Leg");
        ASSERT_NE(l, nullptr);
        auto* j = l->object().getComponent<HingeJoint>();
        ASSERT_TRUE(j->connectedBody);
        EXPECT_EQ(&j->connectedBody->object(), &doll->transform().find("Hips")->object());
        EXPECT_LT(gap(*j), 0.03f);
        EXPECT_LT(l->position().y, doll->transform().position().y + 0.8f);  // the leg hangs
    }
}

TEST_F(JointTest, DesignerFieldsReadByName) {
    TypeRegistry registry;
    registerPhysicsTypes(registry);
    for (const char* n : {"CharacterJoint", "FixedJoint", "HingeJoint"})
        EXPECT_NE(registry.find(n), nullptr) << n;
    const auto has = [](const TypeInfo& t, const char* f) {
        for (const TypeInfo* i = &t; i; i = i->base)
            if (i->field(f)) return true;
        return false;
    };
    for (const char* f :
         {"connectedBody", "anchor", "axis", "connectedAnchor", "autoConfigureConnectedAnchor",
          "swingLimit", "twistLimit", "enableCollision"})
        EXPECT_TRUE(has(CharacterJoint::typeInfo(), f)) << f;
    for (const char* f : {"connectedBody", "anchor", "axis", "useLimits", "limits"})
        EXPECT_TRUE(has(HingeJoint::typeInfo(), f)) << f;
    EXPECT_TRUE(has(FixedJoint::typeInfo(), "connectedBody"));

    Object& o = make("Knee", Vec3(0));
    auto& hinge = o.addComponent<HingeJoint>();
    enginetest::NoContext ctx(engine);
    const FieldDesc* f = HingeJoint::typeInfo().field("limits");
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* json;
        bool ok;
        JointLimits expected;
        const char* errorMentions;
    } cases[] = {
        {R"({"min": -30, "max": 45.5})", true, {-30, 45.5f}, ""},
        {R"({"max": 10})", true, {0, 10}, ""},
        {R"({"min": -30, "bounce": 1})", false, {}, "bounce"},
        {R"({"min": "low"})", false, {}, "min"},
        {"[1, 2]", false, {}, ""},
    };
    for (const Case& c : cases) {
        hinge.limits = {};
        std::string err;
        EXPECT_EQ(f->read(hinge, Json::parse(c.json), ctx, err), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(hinge.limits, c.expected) << c.json;
        }
        EXPECT_NE(err.find(c.errorMentions), std::string::npos) << c.json << ": " << err;
    }
}

}  // namespace
