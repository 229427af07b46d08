/*
 * The steering state passes from one function to the next: SteerFrame leaves a yaw target and a
 * damped sideways speed in the Runner, SteeredRotation reads the first and SideStep the second.
 * CheckForFat stores the stage's speed bonus, which StepForward adds to the base speed at its next
 * call. The obstacle questions only compare a fat with a limit and change nothing, so callers
 * apply the outcome themselves.
 */
#include "game/runner/runner_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace chonk {

namespace {

// Indexed by the enum's value, so the order must match RunnerState. A missing name would leave a
// null pointer at the end, which StateFromName would then compare against.
constexpr std::array<const char*, kRunnerStateCount> kStateNames = {
    "Idle",      "Running",          "FastRunning",   "Jogging",        "FatRunning",
    "SlowMoRun", "FinishJumpStart",  "FinishJumpEnd", "Sprint",         "HitFall",
    "RopeWalk",  "RopeFallLeft",     "RopeFallRight", "TrampolineJump", "TrampolineLand",
    "HoleJump",  "HoleStuck",        "Sneak",         "JumpOver",       "PunchWall",
    "FallPit",   "TrampolineBounce", "Flying",        "FinishChestRun",
};

}  // namespace

const char* StateName(RunnerState state) {
    const int i = static_cast<int>(state);
    return i >= 0 && i < kRunnerStateCount ? kStateNames[static_cast<size_t>(i)] : "";
}

// The match is exact, including case; `out` is left untouched when it fails.
bool StateFromName(std::string_view name, RunnerState& out) {
    for (size_t i = 0; i < kStateNames.size(); ++i)
        if (name == kStateNames[i]) {
            out = static_cast<RunnerState>(i);
            return true;
        }
    return false;
}

namespace runner {

// ---- fat -------------------------------------------------------------------------------------

RunningStage RunningStageFor(BodyFat fat) {
    const int f = fat.value();
    if (f > 50) return {RunnerState::FatRunning, 50};
    if (f >= 20) return {RunnerState::Jogging, 25};
    return {RunnerState::Running, 0};
}

void CheckForFat(Runner& s) {
    // A fat changed on a hurdle shows in the stage and speed only at a call made after the flag is
    // cleared.
    if (s.IsCharacterOnHurdle) return;
    const RunningStage stage = RunningStageFor(s.Fat);
    s.CharacterRunningStage = stage.state;
    s.speedAddition = stage.speedAddition;
}

int BodyPartFor(PlayerType type) { return type == PlayerType::Bum ? 1 : 2; }

float BodyShapeWeight(BodyFat fat) { return static_cast<float>(fat.value()) * 0.5f; }

int CoinsFor(long long fat) {
    // Multiplied as long long before the clamp: a fat of 500,000,000 gives 2,500,000,000, which an
    // int could not hold.
    const long long coins = fat * 5;
    return static_cast<int>(std::clamp<long long>(coins, 0, std::numeric_limits<int>::max()));
}

// ---- what the obstacles ask ------------------------------------------------------------------

BodyFat KnockedBack(BodyFat fat) { return fat.eaten(-kKnockBackFat); }

bool HopsOverJumpableWall(BodyFat fat) { return fat.value() <= kJumpableWallMaxFat; }

bool BreaksWall(BodyFat fat, int requireFat) { return fat.value() >= requireFat; }

// Compared as floats, so a fractional limit keeps its meaning: 59.5 lets 59 through and stops 60.
bool PassesHole(BodyFat fat, float maxFat) { return maxFat >= static_cast<float>(fat.value()); }

GlassVerdict GlassUnder(BodyFat fat) {
    // The higher limit is tested first, since 180 also exceeds the lower one. 30 holds, 31 to 179
    // cracks.
    if (fat.value() >= kGlassBreaksFrom) return GlassVerdict::Drops;
    if (fat.value() > kGlassHoldsUpTo) return GlassVerdict::Cracks;
    return GlassVerdict::Holds;
}

// The remainder is dropped: 50 gives 16, and a base speed of 2 or less gives 0.
int GlassSpeed(int baseSpeed) { return baseSpeed / 3; }

bool WinsFaceOff(BodyFat fat, int fatToWin) { return fat.value() >= fatToWin; }

// ---- steering and forward motion -------------------------------------------------------------

float ClampYaw(float yaw, float x, const Tuning& t, Touch touch, float dt) {
    const float w = t.rampWidth;
    float leftRoom = 0, rightRoom = 0;
    if (w > 0) {
        leftRoom = eng::clamp01((w + x) / (w * 1.5f));
        rightRoom = eng::clamp01((w - x) / (w * 1.5f));
    }
    const float turn = static_cast<float>(t.turnAngle);
    yaw = std::clamp(yaw, leftRoom * -turn, rightRoom * turn);
    if (!touch.pressed || std::abs(touch.dragX) <= 0.1f) yaw = eng::lerp(yaw, 0.0f, dt * 4);
    return yaw;
}

void SteerFrame(Runner& s, const Tuning& t, Touch touch, float x, float dt, float fixedStep) {
    const float drag = touch.dragX * static_cast<float>(t.turnSpeed);
    s.DesireAngle_.x = 0;
    // Not scaled by `dt`, because the drag is already the movement since the last sample. A drag
    // of 0.1 at gain 50 adds 5 degrees.
    s.DesireAngle_.y += drag;
    s.DesireAngle_.y = ClampYaw(s.DesireAngle_.y, x, t, touch, dt);
    s._tempX = fixedStep * drag * 70;
    s.DesireMoveDir_.x = eng::smoothDamp(s.DesireMoveDir_.x, s._tempX, s.DesireTempVelocity_, 0.1f,
                                         std::numeric_limits<float>::infinity(), dt);
}

eng::Quat SteeredRotation(const Runner& s, eng::Quat current, float fixedStep) {
    return eng::quatLerp(current, eng::eulerToQuat(s.DesireAngle_), fixedStep * 5);
}

float ForwardSpeed(const Tuning& t, float speedAddition) {
    return t.moveCurve * (speedAddition + static_cast<float>(t.speed));
}

ForwardStep StepForward(Runner& s, const Tuning& t, eng::Vec3 from, float fixedStep) {
    s.tempSpeed = ForwardSpeed(t, s.speedAddition);
    ForwardStep out;
    // A distance for one step, not a speed per second: with curve 1, base speed 200, bonus 25 and
    // a step of 0.02 it is 4.5.
    out.velocity = eng::Vec3(0, 0, 1) * s.tempSpeed * fixedStep;
    out.position = SideStep(s, from);
    return out;
}

eng::Vec3 SideStep(const Runner& s, eng::Vec3 from) {
    eng::Vec3 p = from + s.DesireMoveDir_ / 20.0f;
    // std::clamp needs its low bound no higher than its high one. If the limits cross, say left 2
    // and right 1, the min pins the body at 1.
    p.x = std::clamp(p.x, std::min(s.RampLeftLimit_, s.RampRightLimit_), s.RampRightLimit_);
    return p;
}

// ---- touch -----------------------------------------------------------------------------------

TouchAction ReadTouch(const Runner& s, bool pressed, bool movementAllowed) {
    if (!s.IsInputAllowed_) return TouchAction::None;
    // A press while movement is not allowed falls through to the next line, so it stops a moving
    // runner just as lifting the finger does.
    if (pressed && movementAllowed) return TouchAction::Start;
    return s.IsMoveable ? TouchAction::Stop : TouchAction::None;
}

}  // namespace runner
}  // namespace chonk
