// Cost of one physics step through our layer (an Engine frame with physics: sync, Bullet's
// step, write-back, trigger and contact detection, delivery) beside the same world built
// directly with Bullet and stepped with stepSimulation, in the same run.
//
// The scene is level 4's brick wall: a static ground, a row of static food triggers and a wall
// of 40 kinematic bricks, each with a solid box and a trigger box of its own (their triggers
// overlap their neighbours'), and a kinematic runner capsule moving 0.08 m a step. A brick
// whose trigger the runner enters turns dynamic and is knocked forward and up, so from then
// on most of the wall's triggers ride on moving bodies. Both worlds report trigger overlaps
// every step: ours through its own contact events, the raw one the way a plain Bullet program
// does, from the contact manifolds of its trigger pairs. Each iteration builds a fresh scene
// (untimed) and runs 250 steps (timed).
#include "bench_support.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr int kSteps = 250;
constexpr int kColumns = 8, kRows = 5;  // 40 bricks, as in level 4's wall
constexpr int kFood = 10;
constexpr float kWallZ = 6;
constexpr float kRunnerSpeed = 0.08f;  // metres per step (4 m/s)
const Vec3 kBrickScale(0.73f, 0.48f, 0.4f);
const Vec3 kBrickTriggerSize(1.04f, 1.04f, 2.5f);
const Vec3 kBrickTriggerCenter(0, 0, -0.6f);
const Vec3 kFoodSize(1, 1, 1);
const Vec3 kRunnerStart(0, 1, 0);

Vec3 brickPosition(int i) {
    const int col = i % kColumns, row = i / kColumns;
    return Vec3(-2.625f + 0.75f * static_cast<float>(col), 0.25f + 0.5f * static_cast<float>(row),
                kWallZ);
}
// The knock a brick gets: forward and up, a little different for each brick.
Vec3 knockOf(int i) {
    return Vec3(0, 1 + static_cast<float>(i % 3), 4 + 0.25f * static_cast<float>(i % 5));
}
Vec3 foodPosition(int i) { return Vec3(i % 2 ? 1.8f : -1.8f, 0.5f, 1.0f + 0.5f * i); }

// ---- our layer ---------------------------------------------------------------------------------
class Counter : public Component {
    ENG_COMPONENT(Counter)
  public:
    int calls = 0;
    void OnTriggerEnter(Collider&) override { ++calls; }
    void OnTriggerStay(Collider&) override { ++calls; }
    void OnTriggerExit(Collider&) override { ++calls; }
};

class Brick : public Component {
    ENG_COMPONENT(Brick)
  public:
    int index = 0;
    int calls = 0;
    void OnTriggerEnter(Collider& other) override {
        ++calls;
        if (!other.object().compareTag("Player")) return;
        Rigidbody* rb = object().getComponent<Rigidbody>();
        if (!rb->isKinematic) return;
        rb->isKinematic = false;
        rb->addForce(knockOf(index), ForceMode::Impulse);
    }
    void OnTriggerStay(Collider&) override { ++calls; }
    void OnTriggerExit(Collider&) override { ++calls; }
};

class RunnerDrive : public Component {
    ENG_COMPONENT(RunnerDrive)
  public:
    int steps = 0;
    void FixedUpdate() override {
        ++steps;
        object().getComponent<Rigidbody>()->movePosition(
            kRunnerStart + Vec3(0, 0, kRunnerSpeed * static_cast<float>(steps)));
    }
};

struct LayerScene {
    ServiceSet services;
    Engine engine{services.view()};
    LayerScene() {
        engine.install<Physics>();
        Object& ground = engine.createObject("Ground");
        ground.transform().setPosition(Vec3(0, -0.5f, 50));
        ground.addComponent<BoxCollider>().size = Vec3(8, 1, 120);
        for (int i = 0; i < kFood; ++i) {
            Object& t = engine.createObject("Food");
            t.transform().setPosition(foodPosition(i));
            auto& c = t.addComponent<BoxCollider>();
            c.size = kFoodSize;
            c.isTrigger = true;
            t.addComponent<Counter>();
        }
        for (int i = 0; i < kColumns * kRows; ++i) {
            Object& b = engine.createObject("Brick");
            b.transform().setPosition(brickPosition(i));
            b.transform().setLocalScale(kBrickScale);
            auto& rb = b.addComponent<Rigidbody>();
            rb.isKinematic = true;
            rb.mass = 0.5f;
            rb.angularDrag = 0.5f;
            b.addComponent<BoxCollider>().size = Vec3(1);
            auto& trigger = b.addComponent<BoxCollider>();
            trigger.isTrigger = true;
            trigger.size = kBrickTriggerSize;
            trigger.center = kBrickTriggerCenter;
            b.addComponent<Brick>().index = i;
        }
        Object& runner = engine.createObject("Runner");
        runner.setTag("Player");
        runner.transform().setPosition(kRunnerStart);
        auto& capsule = runner.addComponent<CapsuleCollider>();
        capsule.radius = 0.5f;
        capsule.height = 2;
        runner.addComponent<Rigidbody>().isKinematic = true;
        runner.addComponent<RunnerDrive>();
        runner.addComponent<Counter>();
    }
    void step() { engine.frame(Time::kFixedStep); }
    int bricksKnocked() const {
        int n = 0;
        for (Rigidbody* b : engine.findObjectsOfType<Rigidbody>())
            n += !b->isKinematic && std::abs(b->position().z - kWallZ) > 0.2f;
        return n;
    }
    int triggerCalls() const {
        int n = 0;
        for (Counter* c : engine.findObjectsOfType<Counter>()) n += c->calls;
        for (Brick* c : engine.findObjectsOfType<Brick>()) n += c->calls;
        return n;
    }
};

// ---- the same world, straight Bullet -----------------------------------------------------------
// Collision groups standing in for our layer's pair rules, so both worlds hold the same pairs:
// solids meet what moves under the simulation, a trigger meets whatever belongs to a body, a
// trigger on a body also meets the static ground, and a brick's trigger never meets its own
// brick. Two static things never pair.
constexpr int kGroupDynamic = 1, kGroupStatic = 2, kGroupKinematic = 4, kGroupStaticTrigger = 8,
              kGroupMovingTrigger = 16;
constexpr int kMaskDynamic =
    kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupStaticTrigger | kGroupMovingTrigger;
constexpr int kMaskStatic = kGroupDynamic | kGroupMovingTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupMovingTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupMovingTrigger;
constexpr int kMaskMovingTrigger = kMaskDynamic;

struct RawScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    struct RawBrick {
        btRigidBody* body = nullptr;
        btCollisionObject* trigger = nullptr;
        bool knocked = false;
    };
    std::vector<RawBrick> bricks;
    btRigidBody* runner = nullptr;
    btTransform triggerLocal;
    std::vector<std::pair<const void*, const void*>> overlaps, previous;
    int steps = 0;
    int calls = 0;

    static btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
    btCollisionShape* keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }
    btCollisionObject* trigger(btCollisionShape* shape, const btTransform& at, int flags) {
        auto* t = new btCollisionObject();
        t->setCollisionShape(shape);
        t->setWorldTransform(at);
        t->setCollisionFlags(flags | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        objects.emplace_back(t);
        const bool moving = flags & btCollisionObject::CF_KINEMATIC_OBJECT;
        world.addCollisionObject(t, moving ? kGroupMovingTrigger : kGroupStaticTrigger,
                                 moving ? kMaskMovingTrigger : kMaskStaticTrigger);
        return t;
    }
    RawScene() {
        world.setGravity(btVector3(0, btScalar(-9.81), 0));
        world.setForceUpdateAllAabbs(false);
        auto* ground = new btCollisionObject();
        ground->setCollisionShape(keep(new btBoxShape(btVector3(4, 0.5f, 60))));
        ground->getWorldTransform().setOrigin(btVector3(0, -0.5f, 50));
        ground->setFriction(0.6f);
        objects.emplace_back(ground);
        world.addCollisionObject(ground, kGroupStatic, kMaskStatic);
        ground->forceActivationState(ISLAND_SLEEPING);
        btCollisionShape* food = keep(new btBoxShape(bt(kFoodSize) * 0.5f));
        for (int i = 0; i < kFood; ++i) {
            btTransform at = btTransform::getIdentity();
            at.setOrigin(bt(foodPosition(i)));
            trigger(food, at, btCollisionObject::CF_STATIC_OBJECT)
                ->forceActivationState(ISLAND_SLEEPING);
        }
        // The damping our layer derives from angularDrag 0.5.
        const btScalar angularDamping = btScalar(1 - std::pow(1 / (1 + 0.02 * 0.5), 1 / 0.02));
        btCollisionShape* brick = keep(new btBoxShape(bt(kBrickScale) * 0.5f));
        btCollisionShape* brickTrigger =
            keep(new btBoxShape(bt(kBrickTriggerSize * kBrickScale) * 0.5f));
        brick->setMargin(std::min(0.04f, 0.5f * 0.5f * kBrickScale.z));
        triggerLocal = btTransform::getIdentity();
        triggerLocal.setOrigin(bt(kBrickTriggerCenter * kBrickScale));
        for (int i = 0; i < kColumns * kRows; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, brick);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(bt(brickPosition(i)));
            info.m_friction = 0.6f;
            auto* b = new btRigidBody(info);
            objects.emplace_back(b);
            b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b->setDamping(0, angularDamping);
            world.addRigidBody(b, kGroupKinematic, kMaskKinematic);
            btCollisionObject* t = trigger(brickTrigger, b->getWorldTransform() * triggerLocal,
                                           btCollisionObject::CF_KINEMATIC_OBJECT);
            t->forceActivationState(DISABLE_DEACTIVATION);
            t->setIgnoreCollisionCheck(b, true);
            b->setIgnoreCollisionCheck(t, true);
            bricks.push_back({b, t});
        }
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr,
                                                      keep(new btCapsuleShape(0.5f, 1)));
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(bt(kRunnerStart));
        runner = new btRigidBody(info);
        objects.emplace_back(runner);
        runner->setCollisionFlags(runner->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        runner->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(runner, kGroupKinematic, kMaskKinematic);
    }
    ~RawScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void knock(RawBrick& b, int i) {
        // Kinematic to dynamic: out of the world, new mass and flags, back in.
        world.removeRigidBody(b.body);
        btVector3 inertia(0, 0, 0);
        b.body->getCollisionShape()->calculateLocalInertia(0.5f, inertia);
        b.body->setMassProps(0.5f, inertia);
        b.body->setCollisionFlags(b.body->getCollisionFlags() &
                                  ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->updateInertiaTensor();
        world.addRigidBody(b.body, kGroupDynamic, kMaskDynamic);
        b.body->activate(true);
        b.body->applyCentralImpulse(bt(knockOf(i)));
        b.knocked = true;
    }
    void step() {
        ++steps;
        btTransform t = runner->getWorldTransform();
        t.setOrigin(bt(kRunnerStart + Vec3(0, 0, kRunnerSpeed * static_cast<float>(steps))));
        runner->setWorldTransform(t);
        world.stepSimulation(btScalar(Time::kFixedStep), 0);
        // Triggers ride on their bricks.
        for (RawBrick& b : bricks)
            if (b.knocked && b.body->isActive())
                b.trigger->setWorldTransform(b.body->getWorldTransform() * triggerLocal);
        // Trigger overlaps: the manifolds of trigger pairs that hold a point.
        overlaps.clear();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (!((a->getCollisionFlags() | b->getCollisionFlags()) &
                  btCollisionObject::CF_NO_CONTACT_RESPONSE))
                continue;
            bool touching = false;
            for (int j = 0; j < m->getNumContacts() && !touching; ++j)
                touching = m->getContactPoint(j).getDistance() <= 0;
            if (touching)
                overlaps.emplace_back(std::min<const void*>(a, b), std::max<const void*>(a, b));
        }
        std::sort(overlaps.begin(), overlaps.end());
        // Enter, stay and exit, as a game would hear them; the runner knocks the bricks it
        // enters, in the bricks' order (the pairs are sorted by address, which varies by run).
        calls += 2 * static_cast<int>(overlaps.size());
        for (size_t i = 0; i < bricks.size(); ++i) {
            if (bricks[i].knocked) continue;
            const auto key = std::make_pair(std::min<const void*>(bricks[i].trigger, runner),
                                            std::max<const void*>(bricks[i].trigger, runner));
            if (std::binary_search(overlaps.begin(), overlaps.end(), key) &&
                !std::binary_search(previous.begin(), previous.end(), key))
                knock(bricks[i], static_cast<int>(i));
        }
        for (const auto& p : previous)
            if (!std::binary_search(overlaps.begin(), overlaps.end(), p)) calls += 2;
        previous.swap(overlaps);
    }
    int bricksKnocked() const {
        int n = 0;
        for (const RawBrick& b : bricks)
            n += b.knocked && std::abs(b.body->getWorldTransform().getOrigin().z() - kWallZ) > 0.2f;
        return n;
    }
    int triggerCalls() const { return calls; }
};

template <class Scene>
void runSteps(benchmark::State& state) {
    std::unique_ptr<Scene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) scene->step();
        state.PauseTiming();
        state.counters["bricks_knocked"] = scene->bricksKnocked();
        state.counters["trigger_calls"] = scene->triggerCalls();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] = benchmark::Counter(
        kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BulletStepSimulation(benchmark::State& state) { runSteps<RawScene>(state); }
void BM_LayerFrameWithPhysics(benchmark::State& state) { runSteps<LayerScene>(state); }

BENCHMARK(BM_BulletStepSimulation)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_LayerFrameWithPhysics)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The layer's cost against Bullet's alone, from the median of the repetitions.
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto perStep = [&reporter](const char* name) {
        const auto* f = reporter.find(name);
        if (!f) return 0.0;
        const auto it = f->counters.find("per_step");
        return it == f->counters.end() ? 0.0 : it->second;
    };
    const double raw = perStep("BM_BulletStepSimulation");
    const double layer = perStep("BM_LayerFrameWithPhysics");
    if (raw > 0 && layer > 0) {
        std::printf(
            "\nper physics step: Bullet alone %.1f us, our layer %.1f us, ratio %.3f "
            "(goal: at most 1.25)\n",
            raw * 1e6, layer * 1e6, layer / raw);
    }
    benchmark::Shutdown();
    return 0;
}
