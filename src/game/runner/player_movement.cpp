/*
 * Physics steps work out a velocity and frames spend it: Movemnt turns the drag into a yaw and
 * DesireMoveDir, then Update moves the transform by it, looks for the ground and writes the
 * clamped local position. TempStop halts both halves, but HandleSpeed runs before that test, so a
 * slow-down keeps counting while paused. Speed blends are routines that write ForwordSpeed, which
 * reaches the velocity at the next unpaused physics step.
 */
#include "game/runner/player_movement.h"

#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/core/timing.h"
#include "platform/motion/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chonk {

// Call this only while ForwordSpeed holds its normal value: tempSpeed is copied from it, so a call
// during a slow-down would make the reduced speed the normal one.
void PlayerMovement::Reset() {
    minWidth = -RampWidth;
    maxWidth = RampWidth;
    TempStop = true;
    CanMoveForword = true;
    tempSpeed = ForwordSpeed;
}

void PlayerMovement::OnStartMove() { TempStop = false; }

void PlayerMovement::ResetAgain() {
    TempStop = false;
    if (eng::Animator* a = anim.get()) a->speed = 1;
}

void PlayerMovement::StopPlayer() { TempStop = true; }

void PlayerMovement::FixedUpdate() {
    if (!TempStop) Movemnt();
}

void PlayerMovement::Movemnt() {
    const float step = time().fixedDeltaTime();
    const float drag = GameRun::of(engine()).touchField.NormTouchDist().x;
    DesireAngle.x = 0;
    DesireAngle.y += drag * static_cast<float>(TurnSpeed);
    ClampAngle();
    if (!fliped)
        transform().setLocalRotation(
            eng::quatLerp(transform().localRotation(), eng::eulerToQuat(DesireAngle), step * 5));
    DesireMoveDir.z = CanMoveForword ? ForwordSpeed * MoveBehavior.evaluate(1) : 0.0f;
    // With a step of 0.02 s, a drag of 0.1 and TurnSpeed 50 the target is 7 units per second.
    tempX = step * drag * static_cast<float>(TurnSpeed) * 70;
    DesireMoveDir.x = eng::smoothDamp(DesireMoveDir.x, tempX, DesireTempVelocity, 0.1f,
                                      std::numeric_limits<float>::infinity(), step);
}

void PlayerMovement::ClampAngle() {
    const float x = transform().position().x;
    const float w = RampWidth;
    MinValue = MaxValue = 0;
    // Without a width both limits stay 0, which holds the yaw straight and avoids a division by
    // zero. With RampWidth 3 and TurnAngle 30, x = 0 allows 20 degrees either way (3 / 4.5 of 30),
    // and x = 3 allows 30 left, none right.
    if (w > 0) {
        MinValue = eng::clamp01((w + x) / (w * 1.5f));
        MaxValue = eng::clamp01((w - x) / (w * 1.5f));
    }
    const float turn = static_cast<float>(TurnAngle);
    DesireAngle.y = std::clamp(DesireAngle.y, -MinValue * turn, MaxValue * turn);
    const TouchFieldState& touch = GameRun::of(engine()).touchField;
    if (!touch.Pressed || std::abs(touch.NormTouchDist().x) <= 0.1f)
        DesireAngle.y = eng::lerp(DesireAngle.y, 0.0f, time().deltaTime() * 4);
}

void PlayerMovement::Update() {
    HandleSpeed();
    if (TempStop) return;
    eng::Transform& t = transform();
    t.setPosition(t.position() + DesireMoveDir * time().deltaTime());
    // Must follow the move, so that the ray starts from the new place, and precede the write of
    // desireHight below.
    Y_Adjust();
    const eng::Vec3 local = t.localPosition();
    t.setLocalPosition(eng::Vec3(std::clamp(local.x, minWidth, maxWidth), desireHight, local.z));
}

void PlayerMovement::Y_Adjust() {
    eng::Physics* physics = engine().find<eng::Physics>();
    if (!physics) return;
    const eng::Transform& t = transform();
    const eng::Vec3 down = -(t.rotation() * eng::Vec3(0, 1, 0));
    // The origin is one unit up, so ground slightly above the object is still found; on a miss
    // desireHight keeps its last value.
    if (!physics->raycast(t.position() + eng::Vec3(0, 1, 0), down,
                          std::numeric_limits<float>::infinity(),
                          static_cast<uint32_t>(ToHitGround), hit))
        return;
    // Climbs fast, sinks slowly.
    const float y = hit.point.y;
    const float rate = y > desireHight ? 30.0f : 4.0f;
    desireHight = eng::lerp(desireHight, y, time().deltaTime() * rate);
}

void PlayerMovement::HandleSpeed() {
    if (SlowTimer <= 0) return;
    SlowTimer -= time().deltaTime();
    // The equality fails once the blend has lowered ForwordSpeed, which keeps later frames from
    // starting it again. A normal speed of 10 heads for 5.
    if (ForwordSpeed == tempSpeed) SpeedLerp(ForwordSpeed, tempSpeed * 0.5f, 5);
    if (SlowTimer <= 0) {
        SpeedLerp(ForwordSpeed, tempSpeed, 8);
        SlowTimer = 0;
    }
}

void PlayerMovement::SpeedLerp(float before, float after, float speed) {
    eng::Ref<PlayerMovement> self(this);
    // Shared, so that copies of the callable below advance the same progress from frame to frame.
    auto t = std::make_shared<float>(0.0f);
    routines().start(*this).waitUntil([self, t, before, after, speed] {
        PlayerMovement* m = self.get();
        if (!m) return true;
        *t += m->time().deltaTime() * speed;
        m->ForwordSpeed = eng::lerp(before, after, *t);
        return *t > 1.0f;
    });
}

float PlayerMovement::findDistance(const std::vector<eng::Vec3>& points, int from, int to) {
    float sum = 0;
    // The signed cast turns an empty list into -1, which skips the loop. With 4 points, 1 to 9
    // becomes 1 to 3: two segments.
    const int last = std::min(to, static_cast<int>(points.size()) - 1);
    for (int i = std::max(from, 0); i < last; ++i)
        sum += glm::distance(points[static_cast<size_t>(i + 1)], points[static_cast<size_t>(i)]);
    return sum;
}

void PlayerMovement::Delay(std::function<void()> action, float Time) {
    routines().delayedCall(*this, Time, [action = std::move(action)] {
        if (action) action();
    });
}

void PlayerMovement::Describe(eng::FieldList<PlayerMovement>& f) {
    f.add("ForwordSpeed", &PlayerMovement::ForwordSpeed)
        .add("MoveBehavior", &PlayerMovement::MoveBehavior)
        .add("TurnSpeed", &PlayerMovement::TurnSpeed)
        .add("TurnAngle", &PlayerMovement::TurnAngle)
        .add("anim", &PlayerMovement::anim)
        .add("RampWidth", &PlayerMovement::RampWidth)
        .add("fliped", &PlayerMovement::fliped)
        .add("ToHitGround", &PlayerMovement::ToHitGround)
        .add("SlowTimer", &PlayerMovement::SlowTimer)
        .add("desireHight", &PlayerMovement::desireHight)
        .method("OnStartMove", &PlayerMovement::OnStartMove)
        .method("ResetAgain", &PlayerMovement::ResetAgain)
        .method("StopPlayer", &PlayerMovement::StopPlayer);
}

}  // namespace chonk
