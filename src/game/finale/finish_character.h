// The finish character: the figure the runner hits at the end of a normal level, its flight
// down the multiplier track, and the ragdoll that takes over shortly before it lands.
//
// ApplyForce (called once by Level::LaunchCharacter) reads the runner's Fat and flies the
// character's own transform forward by tweens:
//   D = max(30, Fat)        units forward along +Z, eased by `curve`, over
//   T = max(1, D / 65)      seconds, while the height rises D / 10 and comes back (T / 2 up,
//                           T / 2 down, quadratic ease-out);
//   at 0.9 T                EnableRagdoll: the animated model is swapped for the ragdoll;
//   at T                    BounceEffect: a second hop of Fat / 10 units over (Fat / 10) / 13 s;
//   at T + 2 s              the ragdoll freezes (its bodies sleep) and GameManager::LevelCompleted
//                           opens the reward panel.
// The two delayed actions run on this component's own routines and do not wait for the bounce.
//
// The ragdoll is a copy of the model's tree (bones with skin pieces) with a body on each bone,
// held together by the physics' CharacterJoints (ball joints with swing and twist limits).
// CharacterRig and RagdollRig list the two trees node for node (the object first, then its
// descendants depth first), so entry k of both is the same node. Taking over copies each node's
// world position (not its rotation) and pushes RagdollMainRB forward at 10 units per second. The
// tweens keep moving the character's own transform, which carries the ragdoll along until they end.
#pragma once

#include "platform/motion/animation.h"
#include "platform/base/curve.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/scene.h"
#include "platform/core/timing.h"

#include <functional>
#include <vector>

namespace eng {
class CapsuleCollider;
class Rigidbody;
}  // namespace eng

namespace chonk {

// The flight's numbers for a runner's fat (the formulas above).
struct FlightPlan {
    float distance = 0;        // D
    float duration = 0;        // T
    float rise = 0;            // D / 10
    float ragdollAt = 0;       // T - T / 10
    float completedAt = 0;     // T + 2
    float bounceDistance = 0;  // Fat / 10, never below 0
    float bounceDuration = 0;  // bounceDistance / 13
};
FlightPlan PlanFlight(int fat);

class FinishCharacter : public eng::Component {
    ENG_COMPONENT(FinishCharacter)
  public:
    static constexpr float kMinDistance = 30.0f;
    static constexpr float kSpeed = 65.0f;  // units per second; shorter flights take 1 s
    static constexpr float kMinDuration = 1.0f;
    static constexpr float kCompleteDelay = 2.0f;  // after T
    static constexpr float kRagdollPush = 10.0f;   // units per second along +Z
    static constexpr float kBounceSpeed = 13.0f;   // units per second
    static constexpr int kBounceVibrationMs = 10;

    // ---- data, in design order ----
    eng::Ref<eng::Animator> Anim;  // designer: the model's animator, with trigger "FreeFall"
    eng::Ref<eng::CapsuleCollider> MainCol;  // designer: solid while animated, then a trigger
    eng::Ref<eng::Rigidbody> MainRB;         // designer: kinematic, moved by the tweens
    eng::Ref<eng::Object> Character;         // designer: the animated model
    eng::Ref<eng::Object> Ragdoll;           // designer: the ragdoll, hidden until it takes over
    std::vector<eng::Ref<eng::Transform>> CharacterRig;  // designer: the model's nodes
    std::vector<eng::Ref<eng::Transform>> RagdollRig;    // designer: the ragdoll's, same order
    eng::Ref<eng::Rigidbody> RagdollMainRB;  // designer: the ragdoll body that gets the push
    bool isRagdollEnabled = false;
    eng::AnimationCurve curve;  // designer: ease of the forward moves (time 0..1 -> 0..1)

    // Fills CharacterRig and RagdollRig from the two trees (a design-time tool: the arrays are
    // stored with the level, nothing calls this during play).
    void GetRagdollOfCharacter();
    void DisableRagdoll();  // the animated model shown, the ragdoll hidden
    void EnableRagdoll();   // the ragdoll takes over from the model's pose
    // The ragdoll's bodies stop where they are: it lies behind the reward panel from then on,
    // and a resting ragdoll jitters on its joints above the bodies' sleep thresholds.
    void FreezeRagdoll();
    void ApplyForce();    // the launch
    void BounceEffect();  // the small second hop, when the flight's forward move ends
    // Runs `callback` once after `delay` seconds of game time (dies with the character).
    eng::RoutineId DelayedCall(float delay, std::function<void()> callback);

    void Awake() override;

    static void Describe(eng::FieldList<FinishCharacter>& f);
};

// Holds a skin piece of the ragdoll at the local pose it was created with. Taking over copies
// every node's position from the model, skin pieces included; the pieces then settle back onto
// their bones (in the same frame, before it is drawn) while the bones keep the copied places.
class FixedLocalPose : public eng::Component {
    ENG_COMPONENT(FixedLocalPose)
  public:
    void Awake() override;
    void LateUpdate() override;

  private:
    eng::Vec3 position_{0, 0, 0};
    eng::Quat rotation_{1, 0, 0, 0};
};

}  // namespace chonk
