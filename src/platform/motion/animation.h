// Skeletal animation: controllers, clips and the Animator component.
//
// An AnimatorController (data/animations/*.json) is a small state machine: parameters
// (triggers, bools, floats), states that each play a clip at a speed, looping or not, an entry
// state and transitions. A transition fires on a trigger, on conditions over bools and floats,
// or when its source state reaches an exit time; it leads from any state or from one named
// state and crossfades over a short blend. An AnimationClip is keyframed bone poses (local
// rotation as Euler degrees, optional local position) with optional events that call an
// operation by name on the components of the animated object.
//
// The Animator poses its object's bones after LateUpdate every frame. Bones are descendant
// transforms found by name (the character's "Hips", "Spine", "Chest", "Head", "UpperArm.L",
// "LowerArm.L", "UpperArm.R", "LowerArm.R", "UpperLeg.L", "LowerLeg.L", "UpperLeg.R",
// "LowerLeg.R"); pose() keeps every sampled bone as well, so a model without bone objects is
// still drawn posed. Switching the component (or its object) off and on returns it to the
// entry state with its parameters at their defaults and no triggers pending.
//
// Controller file:
//   {"parameters": [{"name": "Run", "type": "trigger"}, {"name": "ChestHit", "type": "bool"},
//                   {"name": "Speed", "type": "float", "default": 1}],
//    "entry": "Idle",
//    "states": [{"name": "Idle", "clip": "idle", "speed": 1, "loop": true}, ...],
//    "transitions": [{"trigger": "Run", "to": "Run", "blend": 0.1},
//                    {"from": "Jump", "to": "Fall", "exitTime": 1},
//                    {"from": "Chest", "to": "Hit", "when": {"ChestHit": true,
//                                                             "Speed": {"greater": 0.5}}}],
//    "clips": [{"name": "idle", "length": 2, "loop": true,
//               "bones": {"Chest": [{"time": 0, "rotation": [0, 0, 0]},
//                                   {"time": 1, "rotation": [4, 0, 0], "position": [0, 1, 0]}]},
//               "events": [{"time": 0.5, "method": "Footstep"}]},
//              "animations/clips/wave"]}          (a string: a clip file of its own)
// Transitions are tried in file order, at most one per frame; a trigger stays set until a
// transition uses it or it is reset. The bone track "Root" is root motion: it moves the
// animated object itself when applyRootMotion is on and is ignored otherwise.
// An avatar file ("avatar" field) maps the clips' bone names to this model's bone names:
//   {"bones": {"Hips": "pelvis", "Head": "head_01"}}   (unlisted names stay as they are).
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/module.h"
#include "platform/base/ref.h"
#include "platform/core/scene.h"
#include "platform/render/render.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// ---- clips ---------------------------------------------------------------------------------
struct BoneKey {
    float time = 0;
    Quat rotation{1, 0, 0, 0};  // local
    Vec3 position{0, 0, 0};     // local, when hasPosition
    bool hasPosition = false;
};

struct BoneTrack {
    std::string bone;
    std::vector<BoneKey> keys;  // sorted by time, at least one
};

struct AnimationEvent {
    float time = 0;
    std::string method;
};

struct AnimationClip {
    static constexpr const char* kRootBone = "Root";
    std::string name;
    float length = 0;  // seconds
    bool loop = false;
    std::vector<BoneTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time

    // The pose at clip time `t` (already wrapped or clamped by the caller), keys blended
    // linearly (rotations by the short way).
    void sample(float t, Pose& out) const;
    const BoneTrack* track(std::string_view bone) const;
};
using ClipRef = std::shared_ptr<const AnimationClip>;

// ---- controllers ---------------------------------------------------------------------------
enum class ParameterType { Trigger, Bool, Float };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Trigger;
    bool defaultBool = false;
    float defaultFloat = 0;
};

struct AnimatorState {
    std::string name;
    const AnimationClip* clip = nullptr;  // owned by the controller; nullptr = empty state
    float speed = 1;
    bool loop = false;
};

struct TransitionCondition {
    enum Kind { IsTrue, IsFalse, Greater, Less };
    int parameter = 0;  // index into AnimatorController::parameters
    Kind kind = IsTrue;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1 = any state
    int to = 0;
    int trigger = -1;  // parameter index of the trigger it needs; -1 = none
    std::vector<TransitionCondition> conditions;
    float exitTime = -1;               // normalised time of the source state; < 0 = none
    float blend = 0.1f;                // crossfade seconds
    bool canTransitionToSelf = false;  // for "any state" transitions
};

struct AnimatorController {
    std::string path;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<ClipRef> clips;  // in file order
    int entry = 0;

    int stateIndex(std::string_view name) const;  // -1 if none
    const AnimatorParameter* parameter(std::string_view name) const;
    // The first clip of that name, or nullptr.
    const AnimationClip* clip(std::string_view name) const;
};
using ControllerRef = std::shared_ptr<const AnimatorController>;

// Bone name mapping of a model (clip bone name -> this model's bone name).
struct Avatar {
    std::string path;
    std::map<std::string, std::string, std::less<>> bones;
    const std::string& map(const std::string& bone) const;
};
using AvatarRef = std::shared_ptr<const Avatar>;

// ---- animator ------------------------------------------------------------------------------
// Data fields: "controller" (path of a controller file, e.g. "animations/runner.json"),
// "speed", "applyRootMotion", "avatar" (path of an avatar file, "" for none).
class Animator : public Component, public PoseSource {
    ENG_COMPONENT(Animator)
  public:
    static constexpr int kExecutionOrder = 0;

    float speed = 1;
    bool applyRootMotion = false;

    // ---- parameters (unknown names are logged once and ignored) ----
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    void setBool(std::string_view name, bool value);
    void setFloat(std::string_view name, float value);
    bool getBool(std::string_view name) const;
    float getFloat(std::string_view name) const;
    bool isTriggerSet(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    // ---- states ----
    // Jumps to a state at once (no blend), at a normalised time. Unknown names are logged.
    void play(std::string_view state, float normalizedTime = 0);
    void crossFade(std::string_view state, float seconds);
    const std::string& currentStateName() const;  // "" with no controller
    bool hasState(std::string_view state) const;
    float stateTime() const { return stateTime_; }  // seconds in the state (× speeds)
    // stateTime / clip length: its whole part counts the loops done. 0 for an empty clip.
    float normalizedTime() const;
    bool isInTransition() const { return fade_.active; }

    // ---- controller and avatar ----
    const std::string& controllerPath() const { return controllerPath_; }
    // Swaps the controller (loaded at once; a bad file is logged and leaves the animator
    // idle) and starts it from its entry state.
    void setController(std::string path);
    const AnimatorController* controller();  // nullptr while idle
    const std::string& avatarPath() const { return avatarPath_; }
    void setAvatar(std::string path);

    // ---- clips of the current controller, in order ----
    struct ClipInfo {
        std::string name;
        float length = 0;
    };
    std::vector<ClipInfo> clips();
    float clipLength(std::string_view name);  // the first clip of that name; 0 if none

    // The last sampled pose, by this model's bone names (after the avatar's mapping).
    const Pose& pose() const override { return pose_; }

    // Advances time, fires events, follows transitions and poses the bones (the animation
    // module calls this once per frame, after LateUpdate).
    void tick(float dt);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<Animator>& f);

  private:
    struct Fade {
        bool active = false;
        int fromState = -1;
        float fromTime = 0;
        float elapsed = 0;
        float duration = 0;
    };
    bool ensureController();
    void ensureAvatar();
    void resetToEntry();
    void enterState(int index, float blend);
    void advance(float dt);
    // False when an event took the animator away (destroyed, switched off, other state).
    bool fireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart);
    bool conditionsHold(const AnimatorTransition& t) const;
    int parameterIndex(std::string_view name, ParameterType type, const char* what);
    void moveByRoot(const AnimationClip& clip, float fromTime, float toTime);
    void followTransitions();
    void writePose();
    Transform* bone(const std::string& name);
    void warnOnce(const std::string& what);
    float clipTime(int state, float t) const;

    std::string controllerPath_;
    std::string avatarPath_;
    std::string loadedPath_;    // the path ControllerRef came from
    std::string loadedAvatar_;  // the path avatar_ came from
    bool loadFailed_ = false;
    ControllerRef controller_;
    AvatarRef avatar_;
    std::vector<bool> bools_;
    std::vector<float> floats_;
    std::vector<bool> triggers_;
    int state_ = -1;
    uint64_t stateSerial_ = 0;  // bumped on every state change
    float stateTime_ = 0;
    bool freshState_ = false;  // events at time 0 still due
    Fade fade_;
    Pose pose_;
    struct BoneSlot {
        Ref<Transform> transform;
        BonePose rest;
        bool found = false;
    };
    std::map<std::string, BoneSlot, std::less<>> bones_;
    uint64_t bonesGen_ = 0;                       // bumped whenever an entry of bones_ goes away
    std::set<std::string, std::less<>> written_;  // bones written last frame
    // The pose of a state playing without a crossfade, bound after one full writePose(): each
    // clip track that makes it, in this model's bone-name order, with its entry in pose_ and
    // bones_. While the state, the bones and their objects stay, a frame samples and writes
    // through these alone (the same values, in the same order, as the full path).
    struct BoundTrack {
        const BoneTrack* track = nullptr;
        BonePose* pose = nullptr;
        BoneSlot* slot = nullptr;
    };
    bool writeBoundPose();  // false when the binding no longer holds
    void bindPose();
    std::vector<BoundTrack> bound_;
    bool bound_ok_ = false;
    uint64_t boundSerial_ = 0;  // stateSerial_ of the binding
    uint64_t boundBonesGen_ = 0;
    std::set<std::string, std::less<>> warned_;
};

// ---- library module ------------------------------------------------------------------------
// Loads controllers, clips and avatars from the data folder once and keeps them; drives every
// enabled Animator after LateUpdate. Bad files are reported with the file, the field and what
// was expected; failures are remembered so a missing file is reported once, not every frame.
class AnimationLibrary : public Module {
  public:
    AnimationLibrary(Engine& engine, std::filesystem::path dataDir);
    ~AnimationLibrary() override;

    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Paths are relative to the data folder, ".json" optional; they may not leave it.
    ControllerRef controller(std::string_view path, std::string* error = nullptr);
    ClipRef clip(std::string_view path, std::string* error = nullptr);
    AvatarRef avatar(std::string_view path, std::string* error = nullptr);
    // Makes a controller built in code available under `path` (fixtures, generated sets).
    void addController(std::string path, AnimatorController controller);
    // Loads and checks a controller file without caching it (the data checker).
    bool validate(std::string_view path, std::string& error);
    void clearCache();

    // Parses a controller document; clip file references are loaded through this library.
    bool parseController(const Json& doc, const std::string& file, AnimatorController& out,
                         std::string& error);
    static bool parseClip(const Json& j, const std::string& where, AnimationClip& out,
                          std::string& error);

    void afterLateUpdate(double dt) override;
    void add(Animator& a);
    void remove(Animator& a);
    void componentDestroyed(Component& c) override;

  private:
    bool readFile(std::string_view path, Json& out, std::string& key, std::string& error) const;
    // A controller's "clips": inline clips or clip files loaded through this library.
    bool parseControllerClips(const Json& clips, const std::string& at, AnimatorController& out,
                              std::string& error);
    template <class T>
    struct Entry {
        std::shared_ptr<const T> value;
        std::string error;
    };
    Engine& engine_;
    std::filesystem::path dataDir_;
    std::map<std::string, Entry<AnimatorController>, std::less<>> controllers_;
    std::map<std::string, Entry<AnimationClip>, std::less<>> clips_;
    std::map<std::string, Entry<Avatar>, std::less<>> avatars_;
    std::vector<Animator*> animators_;
    bool ticking_ = false;
};

void registerAnimationTypes(TypeRegistry& registry);

}  // namespace eng
