// Cost of one physics step through our layer (an Engine frame with physics: sync, Bullet's
// step, write-back, trigger and contact detection, delivery) beside Bullet's own stepSimulation
// on the same world built directly with Bullet, in the same run.
//
// The scene: a static ground, a wall of 300 dynamic bricks, 50 static trigger volumes along the
// track and a kinematic runner capsule that moves 0.2 m a step through the volumes and then
// through the wall. Each iteration builds a fresh scene (untimed) and runs 250 steps (timed).
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace eng;

namespace {

constexpr int kSteps = 250;
constexpr int kColumns = 20, kRows = 15;  // 300 bricks
constexpr int kTriggers = 50;
constexpr float kBrick = 0.5f;
constexpr float kWallZ = 30;
constexpr float kRunnerSpeed = 0.2f;  // metres per step

Vec3 brickPosition(int i) {
    const int col = i % kColumns, row = i / kColumns;
    return Vec3((col - kColumns / 2 + 0.5f) * kBrick + (row % 2 ? 0.1f : 0.0f),
                0.5f + kBrick * 0.5f + row * kBrick, kWallZ);
}
Vec3 triggerPosition(int i) { return Vec3(0, 1, 2.0f + static_cast<float>(i)); }
const Vec3 kTriggerSize(3, 2, 0.5f);
const Vec3 kRunnerStart(0, 1.5f, 0);

// ---- our layer ---------------------------------------------------------------------------------
class Counter : public Component {
    ENG_COMPONENT(Counter)
  public:
    int calls = 0;
    void OnTriggerEnter(Collider&) override { ++calls; }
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
        ground.transform().setPosition(Vec3(0, 0, 50));
        ground.addComponent<BoxCollider>().size = Vec3(60, 1, 200);
        for (int i = 0; i < kColumns * kRows; ++i) {
            Object& b = engine.createObject("Brick");
            b.transform().setPosition(brickPosition(i));
            b.addComponent<BoxCollider>().size = Vec3(kBrick);
            b.addComponent<Rigidbody>();
        }
        for (int i = 0; i < kTriggers; ++i) {
            Object& t = engine.createObject("Food");
            t.transform().setPosition(triggerPosition(i));
            auto& c = t.addComponent<BoxCollider>();
            c.size = kTriggerSize;
            c.isTrigger = true;
            t.addComponent<Counter>();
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
            n += !b->isKinematic && std::abs(b->position().z - kWallZ) > kBrick;
        return n;
    }
    int triggerCalls() const {
        int n = 0;
        for (Counter* c : engine.findObjectsOfType<Counter>()) n += c->calls;
        return n;
    }
};

// ---- the same world, straight Bullet -----------------------------------------------------------
struct RawScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btRigidBody* runner = nullptr;
    int steps = 0;

    static btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
    btCollisionShape* keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }
    btRigidBody* body(btCollisionShape* shape, float mass, const Vec3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setIdentity();
        info.m_startWorldTransform.setOrigin(bt(at));
        info.m_friction = 0.6f;
        auto* b = new btRigidBody(info);
        objects.emplace_back(b);
        return b;
    }
    RawScene() {
        world.setGravity(btVector3(0, btScalar(-9.81), 0));
        world.setForceUpdateAllAabbs(false);
        auto* ground = new btCollisionObject();
        ground->setCollisionShape(keep(new btBoxShape(btVector3(30, 0.5f, 100))));
        ground->getWorldTransform().setOrigin(btVector3(0, 0, 50));
        ground->setFriction(0.6f);
        objects.emplace_back(ground);
        world.addCollisionObject(ground);
        ground->forceActivationState(ISLAND_SLEEPING);
        // Bricks: the angular damping our layer derives from the default angularDrag 0.05.
        const btScalar angularDamping = btScalar(1 - std::pow(1 / (1 + 0.02 * 0.05), 1 / 0.02));
        btCollisionShape* brick = keep(new btBoxShape(btVector3(kBrick, kBrick, kBrick) * 0.5f));
        for (int i = 0; i < kColumns * kRows; ++i) {
            btRigidBody* b = body(brick, 1, brickPosition(i));
            b->setDamping(0, angularDamping);
            world.addRigidBody(b);
        }
        btCollisionShape* volume = keep(new btBoxShape(bt(kTriggerSize) * 0.5f));
        for (int i = 0; i < kTriggers; ++i) {
            auto* t = new btCollisionObject();
            t->setCollisionShape(volume);
            t->getWorldTransform().setOrigin(bt(triggerPosition(i)));
            t->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            objects.emplace_back(t);
            world.addCollisionObject(t);
            t->forceActivationState(ISLAND_SLEEPING);
        }
        runner = body(keep(new btCapsuleShape(0.5f, 1)), 0, kRunnerStart);
        runner->setCollisionFlags(
            (runner->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
            btCollisionObject::CF_KINEMATIC_OBJECT);
        runner->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(runner);
    }
    ~RawScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void step() {
        ++steps;
        btTransform t = runner->getWorldTransform();
        t.setOrigin(bt(kRunnerStart + Vec3(0, 0, kRunnerSpeed * static_cast<float>(steps))));
        runner->setWorldTransform(t);
        world.stepSimulation(btScalar(Time::kFixedStep), 0);
    }
    int bricksKnocked() const {
        int n = 0;
        for (const auto& o : objects)
            if (auto* b = btRigidBody::upcast(o.get()); b && b != runner && b->getInvMass() > 0)
                n += std::abs(b->getWorldTransform().getOrigin().z() - kWallZ) > kBrick;
        return n;
    }
    int triggerCalls() const { return -1; }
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

// Prints the runs as usual, then the layer's cost against Bullet's alone.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (auto it = r.counters.find("per_step"); it != r.counters.end())
                perStep[r.run_name.function_name] = it->second.value;
    }
    std::map<std::string, double> perStep;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto raw = reporter.perStep.find("BM_BulletStepSimulation");
    const auto layer = reporter.perStep.find("BM_LayerFrameWithPhysics");
    if (raw != reporter.perStep.end() && layer != reporter.perStep.end() && raw->second > 0) {
        std::printf(
            "\nper physics step: Bullet alone %.1f us, our layer %.1f us, ratio %.3f "
            "(goal: at most 1.25)\n",
            raw->second * 1e6, layer->second * 1e6, layer->second / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
