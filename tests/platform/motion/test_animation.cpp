/*
 * Checks animation controllers from JSON text to posed bones. AnimationLibrary reads and validates
 * controller files under a data folder, an Animator on an object runs the state machine they
 * describe, and each engine frame advances its time, takes transitions, fires clip events and
 * writes bone poses to child objects found by name. One fixture runs on the project's own data
 * folder, the other on small files written to a scratch folder. Both share one base, which owns
 * the services, the engine and helpers for stepping time and counting log lines. Many expected
 * values depend on a state being entered at time 0 in the frame that takes its trigger.
 */
#include "platform/motion/animation.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <fstream>

using namespace eng;

namespace {

// Takes the walk clip's "Footstep" event.
class StepCounter : public Component {
    ENG_COMPONENT(StepCounter)
  public:
    std::vector<double> times;
    // Keeps the game time of each call, so a test can check when an event fired as well as how
    // often.
    void Footstep() { times.push_back(engine().time().time()); }
    static void Describe(FieldList<StepCounter>& f) {
        // The clip event finds the method by this string, so it must match the "method" value in
        // the walk clip. The jump clip names "Nobody", which no component registers, to test the
        // opposite case.
        f.method("Footstep", &StepCounter::Footstep);
    }
};

// The Walk and Jump transitions have no "from" and are taken from whatever state the tests are in.
// Jump leaves for Land at exitTime 1, which is normalised: one full clip length, or 0.5 s. Walk to
// Run needs both of its conditions. Times and lengths here are tied to the numbers in the tests
// below, so change them together.
const char* kTestController = R"({
  "parameters": [{"name": "Speed", "type": "float", "default": 0}],
  "entry": "Idle",
  "states": [{"name": "Idle", "clip": "idle"}, {"name": "Walk", "clip": "walk"},
             {"name": "Jump", "clip": "jump"}, {"name": "Land", "clip": "land"},
             {"name": "Run", "clip": "run"}],
  "transitions": [
    {"trigger": "Walk", "to": "Walk", "blend": 0.2},
    {"trigger": "Jump", "to": "Jump", "blend": 0},
    {"from": "Jump", "to": "Land", "exitTime": 1, "blend": 0},
    {"from": "Walk", "to": "Run", "when": {"Fast": true, "Speed": {"greater": 2}}, "blend": 0}],
  "clips": [
    {"name": "idle", "length": 1, "loop": true, "bones": {"Head": [{"time": 0, "rotation": [10, 0, 0]}]}},
    {"name": "walk", "length": 1, "loop": true,
     "bones": {"UpperLeg.L": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 0.5, "rotation": [40, 0, 0]},
                              {"time": 1, "rotation": [0, 0, 0]}]},
     "events": [{"time": 0.5, "method": "Footstep"}]},
    {"name": "jump", "length": 0.5, "events": [{"time": 0.1, "method": "Nobody"}],
     "bones": {"Hips": [{"time": 0, "position": [0, 1, 0]}, {"time": 0.5, "position": [0, 2, 0]}]}},
    {"name": "land", "length": 0.25},
    {"name": "run", "length": 0.5, "loop": true,
     "bones": {"Root": [{"time": 0, "position": [0, 0, 0]}, {"time": 0.5, "position": [0, 0, 2]}]}}]
})";

// An engine with an animation library over `dataDir`.
class AnimationBase : public ::testing::Test {
  protected:
    explicit AnimationBase(const std::filesystem::path& dataDir) : engine(services.view()) {
        // The engine owns the library and lib merely points to it, so it is valid as long as the
        // engine member is.
        lib = &engine.install<AnimationLibrary>(dataDir);
    }
    void run(double seconds, double step = 0.05) {
        // The small tolerance keeps the number of frames right. Ten steps of 0.05 can add up to
        // slightly less than 0.5, which would otherwise let an eleventh frame through.
        for (double t = 0; t < seconds - 1e-9; t += step) engine.frame(step);
    }
    Animator& animated(Object& o, const std::string& controller = "animations/test.json") {
        auto& a = o.addComponent<Animator>();
        a.setController(controller);
        return a;
    }
    int logLinesWith(const std::string& s) const {
        int n = 0;
        // Adds one for each line that contains the text, however often the text occurs in it.
        for (const std::string& l : services.log.lines) n += l.find(s) != std::string::npos;
        return n;
    }
    static float pitch(const Transform& t) { return deltaAngle(0, t.localEulerAngles().x); }

    // Must stay above engine: the engine is built from a view of these services and has to be
    // destroyed before them.
    ServiceSet services;
    Engine engine;
    AnimationLibrary* lib = nullptr;
};

// The game's own animation files.
class RunnerAnimationTest : public AnimationBase {
  protected:
    // These tests read the real files of the source tree, so an edit to a controller there can
    // make them fail without any change in code.
    RunnerAnimationTest() : AnimationBase(std::filesystem::path(CHONK_SOURCE_DIR) / "data") {}
};

// Fixture files in a data folder of its own. The folder is a base so that it exists before
// the animation library that reads it is installed.
struct AnimationData {
    testutil::ScratchDir data{"chonk-animation"};
};

class AnimationTest : private AnimationData, public AnimationBase {
  protected:
    // The files are written after the base has installed the library over the folder. That works
    // because controllers and avatars are read when they are asked for, not when the library is
    // installed.
    AnimationTest() : AnimationBase(data.path()) {
        write("animations/test.json", kTestController);
        write("animations/avatars/test.json", R"({"bones": {"UpperLeg.L": "thigh_l"}})");
    }
    void write(const std::string& rel, const std::string& text) { data.write(rel, text); }
};

TEST_F(RunnerAnimationTest, TriggerMovesToItsStateAndOffAndOnReturnsToEntry) {
    Object& runner = engine.createObject("Runner");
    Animator& a = animated(runner, "animations/runner.json");
    EXPECT_EQ(a.currentStateName(), "Idle");

    a.setTrigger("Running");
    engine.frame(0.05);
    EXPECT_EQ(a.currentStateName(), "Running");
    // Taking the transition uses the trigger up. Were it to stay set, it could start the same
    // transition again in a later frame.
    EXPECT_FALSE(a.isTriggerSet("Running"));
    EXPECT_TRUE(a.isInTransition());
    run(0.1);
    EXPECT_FALSE(a.isInTransition());

    // The runner's animation switch: off and on (back to entry), then the state's trigger.
    a.setTrigger("Jogging");
    // No frame runs between the trigger and the switch, so "Jogging" is still pending here.
    // Switching off and on must drop it, or the animator would leave the entry state again in the
    // next frame.
    a.setEnabled(false);
    a.setEnabled(true);
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_FALSE(a.isTriggerSet("Jogging"));
    a.setTrigger("HitFall");
    engine.frame(0.05);
    EXPECT_EQ(a.currentStateName(), "HitFall");

    // The same through the object.
    runner.setActive(false);
    runner.setActive(true);
    EXPECT_EQ(a.currentStateName(), "Idle");

    // Switched off, the animator holds still.
    a.setTrigger("Sprint");
    engine.frame(0.05);
    a.setEnabled(false);
    // Compared for exact equality further down, since a disabled animator should add no time at
    // all. The state name is kept too: the return to the entry state comes with switching on, not
    // with switching off.
    const float held = a.stateTime();
    run(0.5);
    EXPECT_EQ(a.stateTime(), held);
    EXPECT_EQ(a.currentStateName(), "Sprint");

    // Every runner state is a state with a trigger of its name.
    const char* states[] = {
        "Idle",      "Running",          "FastRunning",   "Jogging",        "FatRunning",
        "SlowMoRun", "FinishJumpStart",  "FinishJumpEnd", "Sprint",         "HitFall",
        "RopeWalk",  "RopeFallLeft",     "RopeFallRight", "TrampolineJump", "TrampolineLand",
        "HoleJump",  "HoleStuck",        "Sneak",         "JumpOver",       "PunchWall",
        "FallPit",   "TrampolineBounce", "Flying",        "FinishChestRun"};
    // Each name has to exist both as a state and as a parameter, since callers set a trigger with
    // the name of the state they want.
    for (const char* s : states) {
        EXPECT_TRUE(a.hasState(s)) << s;
        EXPECT_TRUE(a.hasParameter(s)) << s;
    }
    // An unknown state, trigger or controller is reported in the log, so no such line means that
    // all names used above were found.
    EXPECT_EQ(logLinesWith("Animator"), 0);
}

TEST_F(RunnerAnimationTest, ChestHitLeadsFromTheChestRunToTheBump) {
    Object& runner = engine.createObject("Runner");
    Animator& a = animated(runner, "animations/runner.json");
    a.setTrigger("FinishChestRun");
    run(0.2);
    EXPECT_EQ(a.currentStateName(), "FinishChestRun");
    // A bool this time, not a trigger: the chest run is left for the bump when the flag is set,
    // with no trigger named after the new state.
    a.setBool("ChestHit", true);
    engine.frame(0.05);
    EXPECT_EQ(a.currentStateName(), "ChestBump");

    Object& target = engine.createObject("FinishCharacter");
    Animator& f = animated(target, "animations/finish_character.json");
    f.setTrigger("FreeFall");
    engine.frame(0.05);
    EXPECT_EQ(f.currentStateName(), "FreeFall");
}

TEST_F(RunnerAnimationTest, ShippedControllersLoadAndBoutMovesEndInOrder) {
    const auto folder = std::filesystem::path(CHONK_SOURCE_DIR) / "data/animations";
    int files = 0;
    // Visits this folder alone and doesn't go into subfolders, so files kept deeper down are not
    // taken for controllers.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() != ".json") continue;
        std::string err;
        EXPECT_TRUE(lib->validate("animations/" + e.path().filename().string(), err)) << err;
        ++files;
    }
    // Guards the loop above: with an empty folder it would check nothing and still pass.
    EXPECT_GE(files, 3);

    // A bout move's receiving clip may not end before its attacking clip.
    Object& o = engine.createObject("Wrestler");
    Animator& a = animated(o, "animations/wrestling.json");
    EXPECT_GT(a.clipLength("FrontFlip"), 0.0f);
    for (int k = 1; k <= 14; ++k) {
        const std::string attack = "Combo_" + std::to_string(k) + "_Attack";
        const std::string receive = "Combo_" + std::to_string(k) + "_Receive";
        EXPECT_TRUE(a.hasParameter(attack) && a.hasParameter(receive)) << k;
        // Needed before the comparison that follows. clipLength gives 0 for an unknown clip, so
        // two missing clips would pass as 0 >= 0.
        EXPECT_GT(a.clipLength(attack), 0.0f) << k;
        EXPECT_GE(a.clipLength(receive), a.clipLength(attack)) << k;
    }
    a.setTrigger("Combo_3_Receive");
    engine.frame(0.05);
    EXPECT_EQ(a.currentStateName(), "Combo_3_Receive");
}

TEST_F(AnimationTest, ClipsAreListedInOrderWithTheirLengths) {
    Object& o = engine.createObject("Wrestler");
    Animator& a = animated(o);
    // The list keeps the order of the controller's "clips" array, which is why index 0 is idle and
    // index 3 is land.
    const auto clips = a.clips();
    // An ASSERT, because the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(clips.size(), 5u);
    EXPECT_EQ(clips[0].name, "idle");
    EXPECT_EQ(clips[3].name, "land");
    EXPECT_FLOAT_EQ(clips[3].length, 0.25f);
    EXPECT_FLOAT_EQ(a.clipLength("jump"), 0.5f);
    EXPECT_FLOAT_EQ(a.clipLength("nope"), 0.0f);

    // Swapping the controller at run time swaps the clips and starts from its entry.
    write("animations/other.json", R"({"states": [{"name": "Wave", "clip": "wave"}],
        "clips": [{"name": "wave", "bones": {"Head": [{"time": 0}, {"time": 1.5}]}}]})");
    // Puts the animator in Walk first, so the swap has to leave a state that the new controller
    // doesn't have.
    a.setTrigger("Walk");
    engine.frame(0.05);
    a.setController("animations/other");
    // The new file has no "entry", so its first state serves as one. The path was given without
    // ".json", and controllerPath returns it just as it was given.
    EXPECT_EQ(a.currentStateName(), "Wave");
    EXPECT_FLOAT_EQ(a.clipLength("wave"), 1.5f);  // no length given: its last key
    EXPECT_FLOAT_EQ(a.clipLength("jump"), 0.0f);
    EXPECT_EQ(a.controllerPath(), "animations/other");
}

TEST_F(AnimationTest, AnimationEventsCallOperationsOfTheObject) {
    Object& o = engine.createObject("Walker");
    auto& steps = o.addComponent<StepCounter>();
    Animator& a = animated(o);
    // Steps of 0.125 are exact in binary floating point, so the clock gathers no rounding error
    // and the event times can be compared as exact values.
    engine.frame(0.125);
    a.setTrigger("Walk");
    engine.frame(0.125);  // Walk starts at t = 0.25
    run(2.5, 0.125);
    // Walk starts at 0.25 and its event lies at 0.5 s of a 1 s loop, giving 0.75, 1.75 and 2.75.
    // The run ends exactly at 2.75, so an event that falls on the last frame's time must still
    // fire.
    ASSERT_EQ(steps.times.size(), 3u);  // at 0.5 s of every 1 s cycle
    EXPECT_DOUBLE_EQ(steps.times[0], 0.75);
    EXPECT_DOUBLE_EQ(steps.times[2], 2.75);

    // An event no component takes is told once in the log.
    a.setTrigger("Jump");
    run(0.5);
    // Plays the jump a second time, so its event has another chance to be reported. The log must
    // still hold a single line about it.
    a.setTrigger("Jump");
    run(0.5);
    EXPECT_EQ(logLinesWith("\"Nobody\""), 1);
    EXPECT_EQ(steps.times.size(), 3u);
}

TEST_F(AnimationTest, BonesArePosedAndCrossfadedAndUnanimatedOnesRest) {
    Object& o = engine.createObject("Body");
    Object& hips = engine.createObject("Hips", &o.transform());
    Object& leg = engine.createObject("UpperLeg.L", &hips.transform());
    // Set before the animator's first frame, so 0.9 is the hips' rest height. The end of the test
    // expects it back after the jump has moved them.
    hips.transform().setLocalPosition(Vec3(0, 0.9f, 0));
    Animator& a = animated(o);
    engine.frame(0.05);
    // Idle animates the head, which this model lacks: the pose keeps it for the renderer.
    ASSERT_TRUE(a.pose().count("Head"));
    EXPECT_NEAR(quatToEuler(a.pose().at("Head").rotation).x, 10.0f, 1e-3f);

    a.setTrigger("Walk");
    engine.frame(0.05);  // Walk entered, blend 0.2 s
    engine.frame(0.05);
    engine.frame(0.05);  // 0.1 s into the walk: half way through the fade
    // The walk turns the leg 40 degrees in 0.5 s, so 0.1 s in it gives 8. Idle doesn't touch the
    // leg, so half way through the fade it should be near 4. The bounds of 1 and 7 rule out both
    // pure rest and pure walk.
    const float walkAngle = 40.0f * 0.1f / 0.5f;
    EXPECT_GT(pitch(leg.transform()), 1.0f);
    EXPECT_LT(pitch(leg.transform()), walkAngle - 1.0f);
    run(0.4);  // 0.5 s into the walk, fade over
    EXPECT_NEAR(pitch(leg.transform()), 40.0f, 0.01f);

    // Jump moves the hips; back at the entry state the leg and hips return to rest.
    a.setTrigger("Jump");
    engine.frame(0.05);
    engine.frame(0.05);
    // Jump has no blend and is entered at time 0 in the first of the two frames. The second brings
    // it to 0.05 s, a tenth of the clip, so the height is 1 + 0.1.
    EXPECT_NEAR(hips.transform().localPosition().y, 1.1f, 1e-4f);
    a.setEnabled(false);
    a.setEnabled(true);
    // The entry clip has a track for the head alone. Leg and hips must therefore be put back to
    // rest on purpose; leaving them untouched would freeze them in the jump's last pose.
    engine.frame(0.05);
    EXPECT_NEAR(pitch(leg.transform()), 0.0f, 1e-3f);
    EXPECT_NEAR(hips.transform().localPosition().y, 0.9f, 1e-5f);
}

// Frame after frame in one state, the bones carry just what the clip gives at the state's
// time, also when a bone's object is replaced by another of the same name.
TEST_F(AnimationTest, ASteadyStatePosesEveryFrameAndFindsReplacedBones) {
    Object& o = engine.createObject("Body");
    Object* leg = &engine.createObject("UpperLeg.L", &o.transform());
    Animator& a = animated(o);
    a.play("Walk");
    const AnimationClip* walk = a.controller()->clip("walk");
    ASSERT_NE(walk, nullptr);
    // Samples the clip directly at the animator's own time and compares the result with the bone.
    // It captures leg by reference, so after the replacement below it looks at the new object.
    auto expectClipPose = [&](const char* when) {
        Pose expected;
        // The 13 frames of this test reach 0.65 s of a 1 s clip, so the loop never wraps and the
        // state time can be used as the clip time directly.
        walk->sample(std::clamp(a.stateTime(), 0.0f, walk->length), expected);
        const Quat want = expected.at("UpperLeg.L").rotation;
        const Quat written = glm::normalize(want);  // as a transform keeps it
        const Quat got = leg->transform().localRotation();
        // Compares the bits, not values within a tolerance, so even a tiny drift from posing a
        // steady state in another way would show. The transform is held against the normalised
        // rotation, the pose against the raw sample.
        EXPECT_EQ(std::memcmp(&written, &got, sizeof got), 0) << when << " at " << a.stateTime();
        const Quat posed = a.pose().at("UpperLeg.L").rotation;
        EXPECT_EQ(std::memcmp(&want, &posed, sizeof want), 0) << when;
    };
    for (int i = 0; i < 6; ++i) {
        engine.frame(0.05);
        expectClipPose("first leg");
    }
    engine.destroy(*leg);
    engine.frame(0.05);  // the leg is gone: nothing to write, nothing breaks
    // The pose belongs to the animator and not to the bone's object, so the entry stays while
    // there is no object to write it to.
    EXPECT_TRUE(a.pose().count("UpperLeg.L"));
    // Same name, new object. The animator has to look the bone up again, as holding on to the
    // destroyed one would leave this leg unposed.
    leg = &engine.createObject("UpperLeg.L", &o.transform());
    for (int i = 0; i < 6; ++i) {
        engine.frame(0.05);
        expectClipPose("second leg");
    }
}

TEST_F(AnimationTest, ExitTimesConditionsRootMotionAndPlay) {
    Object& o = engine.createObject("Mover");
    o.transform().setEulerAngles(Vec3(0, 90, 0));  // forward is +X
    Animator& a = animated(o);
    a.setTrigger("Jump");
    engine.frame(0.125);
    EXPECT_EQ(a.currentStateName(), "Jump");
    // The frame before entered Jump at time 0, so this brings it to 0.375 of 0.5 s, or 0.75
    // normalised: still short of the exit time. One more step of 0.125 gives exactly 1.
    run(0.375, 0.125);
    EXPECT_EQ(a.currentStateName(), "Jump");
    engine.frame(0.125);  // normalised time reaches 1
    EXPECT_EQ(a.currentStateName(), "Land");

    a.play("Walk");
    a.setBool("Fast", true);
    // Not greater than 2, so Walk must hold although "Fast" is already true. Raising it to 3 makes
    // both conditions true.
    a.setFloat("Speed", 1);
    run(0.25, 0.125);
    EXPECT_EQ(a.currentStateName(), "Walk");
    a.setFloat("Speed", 3);
    engine.frame(0.125);
    EXPECT_EQ(a.currentStateName(), "Run");

    // Root motion off: the clip's root track moves nothing.
    run(0.5, 0.125);
    EXPECT_NEAR(glm::length(o.transform().position()), 0.0f, 1e-5f);
    a.applyRootMotion = true;
    // The root track runs from 0 to 2 and jumps back to 0 at each loop. That jump must not count
    // as moving backwards, or the distance after 1.5 cycles would not be 3.
    run(0.75, 0.125);  // 1.5 cycles of 2 units per cycle, along the object's forward
    EXPECT_NEAR(o.transform().position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(o.transform().position().z, 0.0f, 1e-3f);

    // The second argument is a normalised start time, so 0.5 means half of Land's clip, or 0.125
    // s. The state changes at once, without a frame.
    a.play("Land", 0.5f);
    EXPECT_EQ(a.currentStateName(), "Land");
    EXPECT_FLOAT_EQ(a.normalizedTime(), 0.5f);
    a.play("Nowhere");
    EXPECT_EQ(a.currentStateName(), "Land");
    a.setTrigger("NoSuchTrigger");
    // Repeated on purpose: a name the controller doesn't know is logged the first time and then
    // ignored without another line.
    a.setTrigger("NoSuchTrigger");
    EXPECT_EQ(logLinesWith("\"Nowhere\""), 1);
    EXPECT_EQ(logLinesWith("\"NoSuchTrigger\""), 1);
}

TEST_F(AnimationTest, AvatarMapsClipBonesToTheModelsNames) {
    Object& o = engine.createObject("Enemy");
    Object& thigh = engine.createObject("thigh_l", &o.transform());
    Animator& a = animated(o);
    a.setAvatar("animations/avatars/test");
    // Starts at 0.5 s of the 1 s walk, on the key with 40 degrees. The 0.01 s frame takes it
    // slightly past, to about 39.2, hence the wide tolerance.
    a.play("Walk", 0.5f);
    engine.frame(0.01);
    EXPECT_NEAR(pitch(thigh.transform()), 40.0f, 1.0f);
    EXPECT_TRUE(a.pose().count("thigh_l"));
    // With an avatar, the pose is stored under the model's bone names and no longer under the
    // clip's, so whoever reads it must use the model's names.
    EXPECT_FALSE(a.pose().count("UpperLeg.L"));
    a.setAvatar("");
    engine.frame(0.01);
    EXPECT_TRUE(a.pose().count("UpperLeg.L"));
}

TEST_F(AnimationTest, BadFilesAreReportedWithFileAndField) {
    struct Case {
        const char* text;
        const char* field;
    };
    // The second text is the path of the faulty field, with array positions counted from 0. In the
    // duplicate case the second "A" is blamed, at states[1], and not the first.
    const Case cases[] = {
        {R"({"states": []})", "states: expected a non-empty array"},
        {R"({"states": [{"name": "A", "clip": "x"}]})",
         "states[0].clip: expected the name of a clip"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A"}]})",
         "transitions[0]: expected a \"trigger\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"trigger": "T", "to": "B"}]})",
         "transitions[0].to"},
        {R"({"states": [{"name": "A"}], "entry": "Z"})", "entry: expected the name of a state"},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": [{"name": "c", "bones": {"Hips": [{"time": -1}]}}]})",
         "clips[0] (c).bones.Hips[0].time"},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": [{"name": "c", "bones": {"Hips": [{"time": 0, "rotation": [1, 2]}]}}]})",
         "rotation: expected Euler degrees"},
        {R"({"states": [{"name": "A"}], "parameters": [{"name": "P", "type": "int"}]})",
         "parameters[0].type"},
        {R"({"states": [{"name": "A"}], "clips": ["animations/missing_clip"]})",
         "clips[0]: data/animations/missing_clip.json: cannot open"},
        {R"({"states": [{"name": "A"}], "stats": 1})", "stats: expected one of"},
        {R"({"states": [)", "not valid JSON"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A file of its own for each case, so no case can be answered with what was read for
        // another.
        const std::string name = "animations/bad_" + std::to_string(i++) + ".json";
        write(name, c.text);
        std::string err;
        EXPECT_FALSE(lib->validate(name, err)) << c.text;
        // Messages give the path as "data/..." whatever the real folder is; here it is a scratch
        // folder.
        EXPECT_NE(err.find("data/" + name), std::string::npos) << err;
        EXPECT_NE(err.find(c.field), std::string::npos) << err;
    }
    std::string err;
    // A path that climbs out of the data folder and an absolute one are both refused. The missing
    // file further down lies inside the folder and gets a different message, "cannot open".
    EXPECT_FALSE(lib->validate("../outside.json", err));
    EXPECT_NE(err.find("inside the data folder"), std::string::npos) << err;
    EXPECT_FALSE(lib->controller("/etc/passwd", &err));
    EXPECT_FALSE(lib->validate("animations/missing.json", err));
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;

    // An animator with a missing controller logs once and stays idle.
    Object& o = engine.createObject("Broken");
    Animator& a = animated(o, "animations/missing.json");
    // Without a controller these calls have nothing to act on. They must neither fail nor log,
    // which the counts at the end confirm.
    a.setTrigger("Walk");
    a.play("Walk");
    run(0.5);
    EXPECT_EQ(a.currentStateName(), "");
    EXPECT_TRUE(a.clips().empty());
    EXPECT_FLOAT_EQ(a.clipLength("walk"), 0.0f);
    EXPECT_EQ(logLinesWith("Animator on \"Broken\""), 1);
    // One line in total, although the same path also went through validate above and ten frames
    // have run since. validate reports through err and not through the log.
    EXPECT_EQ(logLinesWith("missing.json"), 1);
}

}  // namespace
