// The runner's state as plain values: its body fat, its running stage, its lane (the steering's
// working values and the corridor it is kept in) and its flags. PlayerController holds one as
// a private base, so only the runner's own room writes it; the model's functions
// (runner_rules.h) take it by reference, so they are tested without the engine.
#pragma once

#include "platform/base/math.h"

#include <cstdint>
#include <string_view>

namespace chonk {

// What the runner is doing, and the animation shown for it.
enum class RunnerState : int32_t {
    Idle = 0,
    Running = 1,
    FastRunning = 2,
    Jogging = 3,
    FatRunning = 4,
    SlowMoRun = 5,
    FinishJumpStart = 6,
    FinishJumpEnd = 7,
    Sprint = 8,
    HitFall = 9,
    RopeWalk = 10,
    RopeFallLeft = 11,
    RopeFallRight = 12,
    TrampolineJump = 13,
    TrampolineLand = 14,
    HoleJump = 15,
    HoleStuck = 16,
    Sneak = 17,
    JumpOver = 18,
    PunchWall = 19,
    FallPit = 20,
    TrampolineBounce = 21,
    Flying = 22,
    FinishChestRun = 23,
};
inline constexpr int kRunnerStateCount = 24;

// The state's name as written in traces and in the designer's table ("Jogging").
const char* StateName(RunnerState state);
// The state of a name, or false when the name is unknown.
bool StateFromName(std::string_view name, RunnerState& out);

// Body fat: an integer that never leaves -20..200. Every change goes through here, so the
// range is kept in one place whatever adds to it (food, a knock-back, the power bar, an
// upgrade's starting fat, the designer's data).
class BodyFat {
  public:
    static constexpr int kMin = -20;
    static constexpr int kMax = 200;

    constexpr BodyFat() = default;
    // Any amount, kept within the range (taken in 64 bits: no sum or product overflows).
    static constexpr BodyFat of(long long fat) {
        BodyFat f;
        f.value_ = static_cast<int>(fat < kMin ? kMin : fat > kMax ? kMax : fat);
        return f;
    }
    constexpr int value() const { return value_; }

    // After eating food of this power (negative: a vegetable).
    constexpr BodyFat eaten(int power) const { return of(static_cast<long long>(value_) + power); }
    // Multiplied by the finale's power bar; the bar never takes a runner below 0.
    constexpr BodyFat multiplied(int factor) const {
        const long long product = static_cast<long long>(value_) * factor;
        return of(product < 0 ? 0 : product);
    }

    friend constexpr bool operator==(BodyFat a, BodyFat b) { return a.value_ == b.value_; }

  private:
    int value_ = 0;
};

namespace runner {

// The state one runner carries through a run (PlayerController holds it as a private base). The
// names are the runner's data names (the loader reads IsMoveable, _IsInputAllowed,
// CharacterRunningStage, Fat, _RampLeftLimit and _RampRightLimit into it).
struct Runner {
    BodyFat Fat;
    // The running stage: the state a run (re)starts in, and its bonus to the forward speed.
    RunnerState CharacterRunningStage = RunnerState::Idle;
    float speedAddition = 0;  // 0, 25 or 50
    // Flags: the runner advances and steers; a touch may start or stop the run; fat changes
    // leave the running stage alone. A reaction that takes the runner over clears the first
    // two and sets them again when it hands back.
    bool IsMoveable = false;
    bool IsInputAllowed_ = false;
    bool IsCharacterOnHurdle = false;
    // The lane: the steering's working values of the last frame and the corridor in world X.
    eng::Vec3 DesireMoveDir_{0, 0, 0};  // 20 x the sideways step per physics step (X only)
    eng::Vec3 DesireAngle_{0, 0, 0};    // Euler target of the body (yaw only)
    float _tempX = 0;                   // sideways target of this frame
    float DesireTempVelocity_ = 0;      // state of the damped approach to _tempX
    float tempSpeed = 0;                // forward speed of the last physics step
    float RampLeftLimit_ = 0;
    float RampRightLimit_ = 0;
    // The animation state: last requested, and whose animation was last started.
    RunnerState CharacterState = RunnerState::Idle;
    RunnerState CurrentAnimation = RunnerState::Idle;
};

}  // namespace runner
}  // namespace chonk
