// The runner's rules, as plain functions of its state (runner_state.h): the running stage a fat
// selects, the body part that shows the fat, the coins a fat earns, what each obstacle asks of
// the runner, and the steering and forward motion of one frame and one physics step.
//
// Nothing here reaches the engine: the touch and the world (where the runner is, the fixed
// step) come in as arguments. PlayerController runs these on its own state, and the level
// tools (the winnability check, the level layout) reason with the very same numbers, so the
// check cannot drift from the game.
#pragma once

#include "game/state/player_type.h"
#include "game/runner/runner_state.h"
#include "platform/base/math.h"

#include <cstdint>

namespace chonk {

// What a food is: it selects only the sound of the pickup; the change of fat is the item's Power.
enum class FoodType : int32_t { FastFood = 0, Vegetable = 1 };

}  // namespace chonk

namespace chonk::runner {

// ---- fat -------------------------------------------------------------------------------------

struct RunningStage {
    RunnerState state = RunnerState::Running;
    float speedAddition = 0;
};
// Above 50 FatRunning (+50 speed), 20 to 50 Jogging (+25), below 20 Running (+0).
RunningStage RunningStageFor(BodyFat fat);
// Sets the running stage of `s` from its fat, unless the runner is on a hurdle.
void CheckForFat(Runner& s);
// The blend shape that shows the fat: the bum on a Bum level, the belly otherwise.
int BodyPartFor(PlayerType type);
// The blend-shape weight of a fat: 100 at fat 200.
float BodyShapeWeight(BodyFat fat);
// The coins a won level pays for a fat: fat x 5, nothing (not a debt) when thin, and no more
// than an int holds whatever the fat.
int CoinsFor(long long fat);
inline int CoinsFor(BodyFat fat) { return CoinsFor(static_cast<long long>(fat.value())); }

// ---- what the obstacles ask ------------------------------------------------------------------

// A knock-back (a wall the runner does not pass) costs this much fat.
inline constexpr int kKnockBackFat = 10;
BodyFat KnockedBack(BodyFat fat);
// A jumpable wall is hopped over up to this fat; a fatter runner is thrown back.
inline constexpr int kJumpableWallMaxFat = 100;
bool HopsOverJumpableWall(BodyFat fat);
// A brick or steel wall breaks for a runner of at least its RequireFat.
bool BreaksWall(BodyFat fat, int requireFat);
// A cheese wall's hole lets a runner of at most its MaxFat through.
bool PassesHole(BodyFat fat, float maxFat);
// A glass pane holds up to kGlassHoldsUpTo, cracks above it and drops the runner from
// kGlassBreaksFrom (the heavier the runner, the worse for the glass).
inline constexpr int kGlassHoldsUpTo = 30;
inline constexpr int kGlassBreaksFrom = 180;
enum class GlassVerdict { Holds, Cracks, Drops };
GlassVerdict GlassUnder(BodyFat fat);
// On glass the base speed is a third (integer division, as the designer's speed is whole).
int GlassSpeed(int baseSpeed);
// A face-off is won with at least its FatToWin.
bool WinsFaceOff(BodyFat fat, int fatToWin);

// ---- steering and forward motion -------------------------------------------------------------

// The designer's tuning the motion reads.
struct Tuning {
    int speed = 0;        // base forward speed
    int turnSpeed = 50;   // steering gain
    int turnAngle = 30;   // largest body yaw, degrees
    float rampWidth = 0;  // half-width of the track
    float moveCurve = 1;  // the designer's speed curve at 1
};

// The finger as the touch field publishes it.
struct Touch {
    bool pressed = false;
    float dragX = 0;  // the sideways drag since the last sample, as a fraction of the screen
};

// The yaw target clamped by the room left on the track at world X `x`, and eased back to
// straight while the finger is up or barely moving (`dt`: the frame's length).
float ClampYaw(float yaw, float x, const Tuning& t, Touch touch, float dt);
// One frame of steering at world X `x`: the yaw target, the sideways target and its damped
// approach. `fixedStep` is the physics step's length, used on purpose although this runs once
// a frame.
void SteerFrame(Runner& s, const Tuning& t, Touch touch, float x, float dt, float fixedStep);
// The rotation the body turns to this frame from `current`.
eng::Quat SteeredRotation(const Runner& s, eng::Quat current, float fixedStep);

// The forward speed of the running stage (units per physics step before the step length).
float ForwardSpeed(const Tuning& t, float speedAddition);
// One physics step forward: the velocity along +Z (whatever the body's yaw) and where the body
// moves from `from`, its sideways step clamped to the corridor.
struct ForwardStep {
    eng::Vec3 velocity{0, 0, 0};
    eng::Vec3 position{0, 0, 0};
};
ForwardStep StepForward(Runner& s, const Tuning& t, eng::Vec3 from, float fixedStep);
// Where the body is after a twentieth of the sideways move from `from`, kept inside the
// corridor (the forward step's sideways part; the glide off a platform steers this way too).
eng::Vec3 SideStep(const Runner& s, eng::Vec3 from);

// ---- touch -----------------------------------------------------------------------------------

// What a frame's touch does to the run.
enum class TouchAction { None, Start, Stop };
TouchAction ReadTouch(const Runner& s, bool pressed, bool movementAllowed);

}  // namespace chonk::runner
