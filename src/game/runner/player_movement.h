// PlayerMovement: a second, self-contained way to move a character along a track, with the
// runner's touch steering but no physics body. It moves its own transform, follows the ground
// height found by a downward ray, and can slow down for a while (SlowTimer) and speed up again.
//
// Nothing in the game calls it: it starts paused and moves only after OnStartMove or
// ResetAgain, which a designer wires to an interface event or another component. Steering runs
// once per physics step (the runner's formulas: the yaw towards the drag, clamped by the room
// left on the track, and the critically damped sideways speed); the forward move, the ground
// ray and the speed changes run once per frame.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/curve.h"
#include "platform/physics/physics.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace eng {
class Animator;
}

namespace chonk {

class PlayerMovement : public eng::Component {
    ENG_COMPONENT(PlayerMovement)
  public:
    float ForwordSpeed = 0;            // designer: units per second; the slow-down lowers it
    eng::AnimationCurve MoveBehavior;  // designer: evaluated at 1, scales the forward speed
    int32_t TurnSpeed = 50;            // designer: steering gain
    int32_t TurnAngle = 30;            // designer: largest yaw, degrees
    eng::Ref<eng::Animator> anim;      // designer, optional
    float RampWidth = 3;               // designer: half-width of the track
    float minWidth = 0, maxWidth = 0;  // the local-X corridor, from RampWidth at start-up
    bool TempStop = true;              // movement paused
    bool CanMoveForword = true;        // forward motion enabled
    eng::Vec3 DesireMoveDir{0, 0, 0};  // velocity applied each frame: x sideways, z forward
    bool fliped = false;               // designer: the steering does not turn the object
    int32_t ToHitGround = static_cast<int32_t>(eng::kDefaultRaycastLayers);  // designer
    float tempSpeed = 0;    // the normal forward speed
    float desireHight = 0;  // the ground height followed
    float SlowTimer = 0;    // seconds of slow-down still to run; 0 = none
    // Working values of the steering and the ground ray.
    float tempX = 0;
    eng::Vec3 DesireAngle{0, 0, 0};
    float DesireTempVelocity = 0;
    float MinValue = 0, MaxValue = 0;
    eng::RaycastHit hit;

    // At start-up: the corridor from RampWidth, paused, forward on, the normal speed kept.
    void Reset();
    void OnStartMove();  // unpause
    void ResetAgain();   // unpause, and the animation back to speed 1
    void StopPlayer();   // pause
    void HandleSpeed();  // the slow-down and its end (per frame)
    // Blends ForwordSpeed from `before` to `after` over 1 / speed seconds, one step a frame.
    void SpeedLerp(float before, float after, float speed);
    void Y_Adjust();  // follows the ground under the object
    void Movemnt();   // the steering of one physics step
    void ClampAngle();
    // The length of the polyline points[from..to]; 0 when from >= to.
    static float findDistance(const std::vector<eng::Vec3>& points, int from, int to);
    // Runs `action` (if any) after `Time` seconds of game time.
    void Delay(std::function<void()> action, float Time);

    void Start() override { Reset(); }
    void FixedUpdate() override;
    void Update() override;
    static void Describe(eng::FieldList<PlayerMovement>& f);
};

}  // namespace chonk
