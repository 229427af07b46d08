/*
 * Drives a headless engine by hand, one frame at a time, and checks what it does to objects,
 * components, routines, scenes and transforms. Test components write "label.Event" strings through
 * the global gCalls into a list the fixture owns, so a test can compare the exact order of
 * callbacks with an expected list. The fixture registers the component types before the test body
 * runs, which lets JSON prefabs and scenes name them by type and field. The file-based tests write
 * such JSON to a scratch folder, install Assets (and SceneManager) over it, and look at the
 * objects that come out.
 */
#include "scratch_dir.h"
#include "engine_fixture.h"

#include "platform/core/data.h"
#include "platform/core/scene_manager.h"

#include <filesystem>
#include <fstream>

using namespace eng;
using enginetest::EngineFixture;

namespace {

// Points at the list of the running test's Calls and owns nothing. It is null outside a fixture's
// life, and note() then drops the entry, so a callback that comes late has no dead list to write
// to.
std::vector<std::string>* gCalls = nullptr;
void note(const std::string& s) {
    if (gCalls) gCalls->push_back(s);
}

class Probe : public Component {
    ENG_COMPONENT(Probe)
  public:
    // Tests usually set the label after addComponent returns. A callback that runs inside
    // addComponent is therefore noted under the default "p", and only later ones carry the new
    // name.
    std::string label = "p";
    int updates = 0;
    int fixedUpdates = 0;
    Ref<Object> other;
    Ref<Probe> otherProbe;
    void Awake() override { note(label + ".Awake"); }
    void OnEnable() override { note(label + ".OnEnable"); }
    void Start() override { note(label + ".Start"); }
    void Update() override {
        // Counted before the test below, so just the first Update is noted. LateUpdate looks at
        // the same counter and notes itself while it is still 1. Long runs thus add nothing more
        // to the list, and a cleared list stays free of per-frame entries.
        ++updates;
        if (updates == 1) note(label + ".Update");
    }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override {
        if (updates == 1) note(label + ".LateUpdate");
    }
    void OnDisable() override { note(label + ".OnDisable"); }
    void OnDestroy() override { note(label + ".OnDestroy"); }
    void Ping() { note(label + ".Ping"); }
    // The strings given here are the keys a JSON component may use, and the fields that
    // instantiate copies and remaps in the tests below. A field left out here could not be set
    // from a file by name.
    static void Describe(FieldList<Probe>& f) {
        f.add("label", &Probe::label)
            .add("other", &Probe::other)
            .add("otherProbe", &Probe::otherProbe);
        // Makes the method callable by its name, which p.invoke("Ping", ...) relies on.
        f.method("Ping", &Probe::Ping);
    }
};

// Runs before Probe in every phase.
class EarlyProbe : public Probe {
    ENG_COMPONENT(EarlyProbe)
  public:
    // A lower number runs earlier. Probe declares none, and with -100 this type goes ahead of it
    // even when its object was created later.
    static constexpr int kExecutionOrder = -100;
    static void Describe(FieldList<EarlyProbe>& f) { f.inherit<Probe>(); }
};

// Its Start makes an object with a Probe "s1" and an EarlyProbe "s2", then switches `wake` on.
class StartSpawner : public Component {
    ENG_COMPONENT(StartSpawner)
  public:
    Ref<Object> wake;
    // Both new components and the woken ones join while the engine is already running Starts. The
    // new ones are made first and the waiting ones switched on last, so the queue order differs
    // from both creation order and execution order.
    void Start() override {
        Object& o = engine().createObject("Spawned");
        o.addComponent<Probe>().label = "s1";
        o.addComponent<EarlyProbe>().label = "s2";
        if (Object* w = wake.get()) w->setActive(true);
    }
};

// Ties gCalls to the life of the list. Keep one at a time: a second would take over the pointer,
// and the first to be destroyed would clear it for both.
struct Calls {
    std::vector<std::string> list;
    Calls() { gCalls = &list; }
    ~Calls() { gCalls = nullptr; }
};

struct EngineTest : EngineFixture {
    // A member of the derived fixture, so it is destroyed before the engine in the base. Callbacks
    // made while the engine is torn down find gCalls null instead of a destroyed list.
    Calls calls;
    // GoogleTest builds a new fixture for each test, so these types are added to the one global
    // registry again and again within a process. Adding a known type must stay harmless.
    EngineTest() {
        TypeRegistry::global().add<Probe>();
        TypeRegistry::global().add<EarlyProbe>();
        TypeRegistry::global().add<StartSpawner>();
    }
    // The calls of one kind ("Start", "Update") since the list was last cleared.
    std::vector<std::string> callsOf(const std::string& kind) const {
        std::vector<std::string> out;
        // Matches the end of the entry, so pass the kind with its dot: ".Update" finds "p.Update"
        // but not "p.LateUpdate", while plain "Update" would match both. The size check comes
        // first because the subtraction would wrap for an entry shorter than the kind.
        for (const std::string& c : calls.list)
            if (c.size() > kind.size() && c.compare(c.size() - kind.size(), kind.size(), kind) == 0)
                out.push_back(c);
        return out;
    }
};

}  // namespace

TEST_F(EngineTest, LifecycleOrderStartBeforeFirstUpdateAndExecutionOrder) {
    // Holding the load open keeps Awake back until both labels are set, so the Awake entries carry
    // "late" and "early" and not the default.
    engine.beginLoad();
    Object& a = engine.createObject("A");
    a.addComponent<Probe>().label = "late";
    Object& b = engine.createObject("B");
    b.addComponent<EarlyProbe>().label = "early";
    EXPECT_TRUE(calls.list.empty()) << "nothing wakes before the load ends";
    engine.endLoad();
    engine.frame(1.0 / 60.0);
    // Awake and OnEnable come as a pair for each component, while Start, Update and LateUpdate
    // each finish for both components before the next phase begins. "late" was created first yet
    // comes second throughout, because of EarlyProbe's -100.
    const std::vector<std::string> expected = {
        "early.Awake", "early.OnEnable", "late.Awake",  "late.OnEnable",    "early.Start",
        "late.Start",  "early.Update",   "late.Update", "early.LateUpdate", "late.LateUpdate"};
    EXPECT_EQ(calls.list, expected);
}

// Components that waited for their object to be switched on rejoin the queue behind the ones
// a Start has just made: whatever the queue's order, Starts and first Updates run by execution
// order, then by creation.
TEST_F(EngineTest, StartsRunInExecutionOrderThenCreationWhateverTheQueueOrder) {
    Object& waiting = engine.createObject("Waiting");
    waiting.setActive(false);
    waiting.addComponent<Probe>().label = "w";
    waiting.addComponent<EarlyProbe>().label = "we";
    // The spawner's object is active, so its Start runs in the frame below, creates s1 and s2, and
    // then switches on "Waiting" with w and we. All four must still get their Start and first
    // Update within that same frame.
    engine.createObject("S").addComponent<StartSpawner>().wake = Ref<Object>(&waiting);
    engine.frame(1.0 / 60.0);
    // The two EarlyProbes come first: we was created before s2. Then come the two plain Probes, w
    // before s1 for the same reason. The queue itself would have given s1, s2, w, we.
    const std::vector<std::string> starts = {"we.Start", "s2.Start", "w.Start", "s1.Start"};
    const std::vector<std::string> updates = {"we.Update", "s2.Update", "w.Update", "s1.Update"};
    EXPECT_EQ(callsOf(".Start"), starts);
    EXPECT_EQ(callsOf(".Update"), updates);
}

TEST_F(EngineTest, DeactivationAndDeferredDestroy) {
    Object& o = engine.createObject("O");
    Probe& p = o.addComponent<Probe>();
    engine.frame(0.02);
    // Drops Awake, OnEnable, Start and the first Update and LateUpdate. In the next frame the
    // update counter is already 2, so what follows holds only the entries from switching and
    // destroying.
    calls.list.clear();
    o.setActive(false);
    o.setActive(true);
    engine.destroy(o);
    // Taken after destroy() and still valid, since the object lives on until the frame ends. The
    // Ref then turns false by itself, where the plain reference p would dangle.
    Ref<Probe> ref(&p);
    EXPECT_TRUE(ref) << "Destroy waits for the end of the frame";
    engine.frame(0.02);
    EXPECT_FALSE(ref);
    // The first pair comes from switching off and on, with no second Awake or Start. Destruction
    // then adds its own OnDisable before OnDestroy, because the component was enabled at that
    // point.
    const std::vector<std::string> expected = {"p.OnDisable", "p.OnEnable", "p.OnDisable",
                                               "p.OnDestroy"};
    EXPECT_EQ(calls.list, expected);
}

TEST_F(EngineTest, InactiveObjectWakesOnFirstActivation) {
    Object& o = engine.createObject("O");
    o.setActive(false);
    // Added to an inactive object, the component gets no callback at all, not even Awake, however
    // many frames pass. The first activation then brings the whole sequence from Awake on.
    o.addComponent<Probe>();
    engine.frame(0.02);
    EXPECT_TRUE(calls.list.empty());
    o.setActive(true);
    engine.frame(0.02);
    const std::vector<std::string> expected = {"p.Awake", "p.OnEnable", "p.Start", "p.Update",
                                               "p.LateUpdate"};
    EXPECT_EQ(calls.list, expected);
}

TEST_F(EngineTest, DestroyAfterDelayUsesGameTime) {
    Object& o = engine.createObject("O");
    Ref<Object> ref(&o);
    engine.destroy(o, 0.5);
    // 27 frames of 1/60 s bring the clock to 0.45, short of the 0.5 s delay. The next run ends
    // near 0.55, past it.
    run(0.45);
    EXPECT_TRUE(ref);
    run(0.1);
    EXPECT_FALSE(ref);
}

TEST_F(EngineTest, InstantiateRemapsInternalReferences) {
    Object& root = engine.createTemplate("Root");
    Object& child = engine.createTemplate("Child", &root.transform());
    Object& outside = engine.createObject("Outside");
    Probe& rp = root.addComponent<Probe>();
    Probe& cp = child.addComponent<Probe>();
    // Three kinds of reference are set up: to an object inside the copied tree, to a component
    // inside it, and to an object outside. The first two must lead to the clone's own parts, the
    // last must stay as it is.
    rp.other = Ref<Object>(&child);
    rp.otherProbe = Ref<Probe>(&cp);
    cp.other = Ref<Object>(&outside);
    cp.label = "child";
    root.transform().setPosition({1, 2, 3});
    Object& clone = engine.instantiate(root);
    Probe* c = clone.getComponent<Probe>();
    ASSERT_NE(c, nullptr);
    Transform* cloneChild = clone.transform().find("Child");
    ASSERT_NE(cloneChild, nullptr);
    EXPECT_EQ(c->other.get(), &cloneChild->object()) << "internal object ref remapped";
    EXPECT_EQ(c->otherProbe.get(), cloneChild->object().getComponent<Probe>())
        << "component ref remapped";
    EXPECT_EQ(cloneChild->object().getComponent<Probe>()->other.get(), &outside)
        << "outside ref kept";
    EXPECT_EQ(cloneChild->object().getComponent<Probe>()->label, "child");
    EXPECT_EQ(clone.transform().position(), Vec3(1, 2, 3));
    EXPECT_FALSE(clone.isTemplate());
    // The template itself never wakes.
    EXPECT_EQ(std::count(calls.list.begin(), calls.list.end(), "p.Awake"), 1);
}

TEST_F(EngineTest, FixedStepsFollowElapsedTimeAndFrameClamp) {
    Object& o = engine.createObject("O");
    Probe& p = o.addComponent<Probe>();
    engine.frame(0.05);  // 2 steps, 0.01 carried
    EXPECT_EQ(p.fixedUpdates, 2);
    engine.frame(0.05);  // 0.06 available: 3 steps
    EXPECT_EQ(p.fixedUpdates, 5);
    // Game time moves on by just 1/3 s, which limits the fixed steps one long frame can cause,
    // while unscaledDeltaTime still reports the full 5 s.
    engine.frame(5.0);  // clamped to 1/3 s
    EXPECT_NEAR(engine.time().time(), 0.1 + 1.0 / 3.0, 1e-9);
    EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime(), 5.0f);
    // The first two frames used up 0.1 s in 5 steps. The clamped 0.3333 s holds 16 more steps of
    // 0.02 s, with about 0.0133 s left over, so 5 + 16 = 21.
    EXPECT_EQ(p.fixedUpdates, 21);  // floor(0.4333 / 0.02)
}

TEST_F(EngineTest, RoutinesWaitGameTimeStopAndDieWithOwner) {
    Object& o = engine.createObject("O");
    Probe& p = o.addComponent<Probe>();
    // Moves the clock to 0.02 before anything is scheduled, so the one-second call below is due at
    // 1.02.
    engine.frame(0.02);
    double firedAt = -1;
    int steps = 0;
    engine.routines().delayedCall(p, 1.0, [&] { firedAt = engine.time().time(); });
    RoutineId stopped =
        engine.routines().delayedCall(p, 0.5, [&] { ADD_FAILURE() << "stopped routine ran"; });
    // The links run one after the other: the 0.25 s wait starts only when the first step has run.
    // After 0.1 s just the first step is done, and the second follows within the next 0.3 s.
    engine.routines().start(p).waitFrame().then([&] { ++steps; }).wait(0.25).then([&] { ++steps; });
    engine.routines().stop(stopped);
    run(0.1);
    EXPECT_EQ(steps, 1);
    run(0.3);
    EXPECT_EQ(steps, 2);
    run(0.7);
    // A routine fires in a frame, not between frames, so it may be late by up to one frame of 1/60
    // s. The check after this one rules out firing early.
    EXPECT_NEAR(firedAt, 1.02, 1.0 / 60.0 + 1e-6);
    EXPECT_GE(firedAt, 1.02 - 1e-9);
    engine.routines().delayedCall(p, 0.1, [&] { ADD_FAILURE() << "routine outlived its owner"; });
    // The owner goes long before the 0.1 s call is due. A count of zero afterwards shows that its
    // routine was removed from the list, not merely skipped.
    engine.destroy(o);
    run(0.5);
    EXPECT_EQ(engine.routines().count(), 0u);
}

TEST_F(EngineTest, InvokeByNameAndCancel) {
    Object& o = engine.createObject("O");
    Probe& p = o.addComponent<Probe>();
    engine.frame(0.02);
    calls.list.clear();
    // Due 0.15 s from now: the first run of 0.1 s stays short of it and the second passes it. One
    // entry afterwards shows that the call is made once and not repeated.
    p.invoke("Ping", 0.15);
    EXPECT_TRUE(p.isInvoking("Ping"));
    run(0.1);
    EXPECT_TRUE(calls.list.empty());
    run(0.1);
    EXPECT_EQ(calls.list, std::vector<std::string>{"p.Ping"});
    p.invoke("Ping", 0.1);
    p.cancelInvoke("Ping");
    run(0.3);
    EXPECT_EQ(calls.list.size(), 1u);
    p.invoke("NoSuchOperation", 0.1);  // logged, ignored
    EXPECT_FALSE(services.log.lines.empty());
}

// ---- data files --------------------------------------------------------------------------
namespace {
struct DataDir {
    testutil::ScratchDir scratch{"chonk-data"};
    // Refers into scratch, so scratch must stay declared above it: members are initialised in the
    // order of declaration.
    const std::filesystem::path& dir = scratch.path();
    DataDir() {
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "prefabs");
    }
    void write(const std::string& rel, const std::string& text) { scratch.write(rel, text); }
};
}  // namespace

TEST_F(EngineTest, SceneFileLoadsPrefabsAndResolvesPaths) {
    DataDir d;
    // "./Inner" is looked up from the object that holds the component, so each instance of the
    // prefab finds its own Inner child.
    d.write("prefabs/thing.json",
            R"({"name": "Thing", "components": [{"type": "Probe", "label": "thing",
        "other": "./Inner"}], "children": [{"name": "Inner"}]})");
    // "@" refers to a prefab file and "Placed:Probe" to a component on a named scene object.
    // Holder names Placed before that entry appears, so references can be resolved only once the
    // objects of the scene exist.
    d.write("scenes/a.json", R"({"objects": [
        {"name": "Holder", "components": [{"type": "Probe", "label": "holder", "other": "@prefabs/thing",
                                           "otherProbe": "Placed:Probe"}]},
        {"name": "Placed", "prefab": "prefabs/thing", "position": [0, 1, 0],
         "components": [{"type": "Probe", "label": "placed"}]}]})");
    d.write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
    Assets& assets = engine.install<Assets>(d.dir);
    // The position in this list is the build index: 0 is scenes/a and 1 is scenes/b.
    SceneManager& sm =
        engine.install<SceneManager>(assets, std::vector<std::string>{"scenes/a", "scenes/b"});
    ASSERT_TRUE(sm.loadSceneNow(0));
    Object* holder = engine.find("Holder");
    Object* placed = engine.find("Placed");
    ASSERT_TRUE(holder && placed);
    Probe* hp = holder->getComponent<Probe>();
    EXPECT_TRUE(hp->other->isTemplate()) << "a prefab reference points at the template";
    EXPECT_EQ(hp->otherProbe.get(), placed->getComponent<Probe>());
    EXPECT_EQ(placed->getComponents<Probe>().size(), 1u)
        << "the entry patches the prefab's component";
    EXPECT_EQ(placed->getComponent<Probe>()->label, "placed");
    // The scene entry changed just the label. The prefab's "./Inner" must survive that patch and
    // point at the child of this instance, not at the template's.
    EXPECT_EQ(placed->getComponent<Probe>()->other.get(),
              &placed->transform().find("Inner")->object());
    EXPECT_EQ(placed->transform().position(), Vec3(0, 1, 0));

    // A survivor keeps running across a load; the rest of the scene goes.
    Object& keeper = engine.createObject("Keeper");
    keeper.addComponent<Probe>().label = "keeper";
    engine.dontDestroyOnLoad(keeper);
    int changes = 0;
    sm.addActiveSceneChanged([&](int from, int to) {
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 1);
        ++changes;
    });
    // The load destroys Holder, so the raw pointer is no use afterwards. The Ref can still be
    // asked and must then read false.
    Ref<Object> oldHolder(holder);
    // Only asks for the load, which takes place in the frame that follows. loadSceneNow, used
    // above, has its objects ready on return.
    sm.loadScene(1);
    engine.frame(0.02);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(oldHolder);
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_NE(engine.find("B"), nullptr);
    EXPECT_EQ(sm.activeBuildIndex(), 1);
}

TEST_F(EngineTest, BadFilesAreRefusedWithFileObjectAndField) {
    DataDir d;
    Assets& assets = engine.install<Assets>(d.dir);
    struct Case {
        const char* json;
        const char* mustContain;
    };
    // Each case pairs a faulty prefab with text its error must contain. The first expects the
    // whole path "R/Kid", so the message has to name the nested object and not just the root. No
    // file called prefabs/bad is written, so that case is a prefab that cannot be found.
    const Case cases[] = {
        {R"({"name": "R", "children": [{"name": "Kid", "components": [{"type": "Probe", "label": 5}]}]})",
         "R/Kid: Probe.label: expected a string"},
        {R"({"name": "R", "components": [{"type": "Probe", "lable": "x"}]})",
         "unknown field \"lable\""},
        {R"({"name": "R", "components": [{"type": "Nope"}]})", "unknown component type \"Nope\""},
        {R"({"name": "R", "components": [{"type": "Probe", "other": "./Missing"}]})",
         "Probe.other"},
        {R"({"name": "R", "position": [1, 2]})", "\"position\": expected an array of 3 numbers"},
        {R"({"name": "R", "prefab": "prefabs/bad"})", "prefabs/bad"},
        {R"({"name": )", "not valid JSON"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "prefabs/case" + std::to_string(i++);
        d.write(name + ".json", c.json);
        std::string err;
        EXPECT_EQ(assets.prefab(name, &err), nullptr) << c.json;
        EXPECT_NE(err.find(c.mustContain), std::string::npos) << err;
        EXPECT_NE(err.find(name), std::string::npos) << "names the file: " << err;
    }
    EXPECT_TRUE(calls.list.empty()) << "nothing of a refused file runs";
    // In several cases the root itself is well formed and the fault lies in a child or a
    // component. Nothing built up to that point may stay behind.
    EXPECT_EQ(engine.liveObjectCount(), 0u);
}

TEST_F(EngineTest, ReplacedScenesAreFreedOnceEmpty) {
    DataDir d;
    d.write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
    d.write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
    Assets& assets = engine.install<Assets>(d.dir);
    SceneManager& sm =
        engine.install<SceneManager>(assets, std::vector<std::string>{"scenes/a", "scenes/b"});
    Object& keeper = engine.createObject("Keeper");
    engine.dontDestroyOnLoad(keeper);
    for (int i = 0; i < 200; ++i) {
        sm.loadScene(i % 2);
        engine.frame(0.02);
    }
    // The loads alternate between 0 and 1. The last one has i = 199, which is odd, so scene 1 with
    // "B" should be the current one.
    EXPECT_NE(engine.find(sm.activeBuildIndex() == 0 ? "A" : "B"), nullptr);
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_LE(engine.sceneCount(), 2u) << "one scene kept per load would make 201";
}

// World poses are cached: every way a parent chain can change must show at once in what a
// descendant reports, including when only the descendant was read before (its parent's cache
// never filled), after a re-parent, and in a clone placed by hand.
TEST_F(EngineTest, WorldPoseFollowsEveryChangeAlongTheParentChain) {
    Object& a = engine.createObject("A");
    Object& b = engine.createObject("B", &a.transform());
    Object& c = engine.createObject("C", &b.transform());
    c.transform().setLocalPosition({0, 0, 1});
    const auto near = [](Vec3 x, Vec3 y) { return glm::length(x - y) < 1e-5f; };

    // Also fills C's cached pose, so the writes to A and B below must make a value already handed
    // out stale.
    EXPECT_TRUE(near(c.transform().position(), {0, 0, 1}));
    a.transform().setPosition({10, 0, 0});
    EXPECT_TRUE(near(c.transform().position(), {10, 0, 1})) << "grandparent moved";
    b.transform().setLocalScale({2, 2, 2});
    EXPECT_TRUE(near(c.transform().position(), {10, 0, 2})) << "parent scaled";
    const uint64_t stamp = c.transform().writeStamp();
    // A's scale is 1 already. The stamp must rise all the same: it tells of a write, not of a
    // changed value.
    a.transform().setLocalScale({1, 1, 1});
    EXPECT_GT(c.transform().writeStamp(), stamp) << "a write above shows in the chain's stamp";
    EXPECT_EQ(c.transform().writeStamp(), a.transform().writeStamp());

    // Only the rotation of C read: A's rotation is then cached too, so A's turn reaches C.
    (void)c.transform().rotation();
    a.transform().setEulerAngles({0, 90, 0});
    EXPECT_TRUE(near(c.transform().forward(), {1, 0, 0})) << "grandparent turned";
    // C sits 2 units along Z from A, its local 1 times B's scale of 2. A's turn of 90 degrees
    // takes that to +X, and A's own position adds 10, giving 12.
    EXPECT_TRUE(near(c.transform().position(), {12, 0, 0}));

    Object& d = engine.createObject("D");
    d.transform().setPosition({0, 5, 0});
    // With false the local position (0, 0, 1) is kept and the world position changes. B's scale of
    // 2 no longer applies, so C lands 1 unit from D, not 2.
    c.transform().setParent(&d.transform(), false);
    EXPECT_TRUE(near(c.transform().position(), {0, 5, 1})) << "re-parented, local pose kept";
    d.transform().setPosition({0, 6, 0});
    EXPECT_TRUE(near(c.transform().position(), {0, 6, 1})) << "new parent moved";

    // The quaternion takes w first, so this is no rotation. The clone drops the turn B got from A
    // but keeps B's local scale of 2, which puts a child at local x = 1 at world x = 2.
    Object& copy = engine.instantiate(b, Vec3(0, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_TRUE(near(copy.transform().position(), {0, 0, 0}));
    Object& e = engine.createObject("E", &copy.transform());
    e.transform().setLocalPosition({1, 0, 0});
    EXPECT_TRUE(near(e.transform().position(), {2, 0, 0})) << "clone keeps the copied scale";
}

// The clone map grows past what was reserved, keeps every entry through the growth, answers
// a later add for the same original with the newer clone, and leaves unknown pointers alone.
TEST_F(EngineTest, CloneMapKeepsEveryEntryThroughGrowthAndOverwrites) {
    std::vector<Object*> originals, clones;
    for (int i = 0; i < 300; ++i) {
        // The originals all share one name, and so do the clones, so the map can tell them apart
        // only by pointer.
        originals.push_back(&engine.createObject("o"));
        clones.push_back(&engine.createObject("c"));
    }
    CloneMap map;
    map.reserve(4);
    for (int i = 0; i < 300; ++i) map.add(originals[i], clones[i]);
    // Original 7 now has two entries made for it, and the later one must win. The loop below
    // expects clones[8] for both 7 and 8.
    map.add(originals[7], clones[8]);
    int wrong = 0;
    for (int i = 0; i < 300; ++i)
        if (map.remap(originals[i]) != (i == 7 ? clones[8] : clones[i])) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(map.remap(clones[3]), clones[3]) << "not an original: unchanged";
    // The cast gives the null pointer an object type, which a bare nullptr lacks. Null comes back
    // as null, like any other pointer the map doesn't know.
    EXPECT_EQ(map.remap(static_cast<Object*>(nullptr)), nullptr);
    EXPECT_EQ(CloneMap{}.remap(originals[0]), originals[0]) << "empty map";
}
