// Poles and the balance bar, with the runner's walk, balance and fall beside them.
#include "game/game_run.h"
#include "game/obstacles/poles.h"

#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/runner/fixed_touch_field.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/base/random.h"
#include "platform/motion/tween.h"

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

namespace {

constexpr float kCentringSeconds = 0.5f;
constexpr float kWalkSpeed = 3;          // units per second along the pole
constexpr float kStepOffSeconds = 0.5f;  // turning upright again at the end
constexpr float kFallDelay = 0.25f;
constexpr float kFallDepth = 50;
constexpr float kFallSpeed = 9;

// (-180, 180]: an Euler angle read back in [0, 360) as a signed lean.
float Signed(float angle) { return angle > 180.0f ? angle - 360.0f : angle; }

void ShowBalanceBar(eng::Engine& e, bool shown) {
    GameManager* gm = GameRun::of(e).gameManager.get();
    UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    if (ui && ui->BalanceBar) ui->BalanceBar->setActive(shown);
}

}  // namespace

// ---- the pole
// ------------------------------------------------------------------------------------

void PoleWalkingManager::MakePlayerWalkOnPole() {
    if (PlayerController* pc = GameRun::of(engine()).Runner())
        pc->PrepareToWalkOnPole(PoleStartingPoint, PoleEndingPoint);
}

void PoleWalkingManager::OnTriggerEnter(eng::Collider& other) {
    if (other.object().compareTag("Player")) MakePlayerWalkOnPole();
}

void PoleWalkingManager::Describe(eng::FieldList<PoleWalkingManager>& f) {
    f.add("PoleStartingPoint", &PoleWalkingManager::PoleStartingPoint)
        .add("PoleEndingPoint", &PoleWalkingManager::PoleEndingPoint)
        .method("MakePlayerWalkOnPole", &PoleWalkingManager::MakePlayerWalkOnPole);
}

// ---- the balance bar
// -----------------------------------------------------------------------------

float BalanceBarManager::FixAngle(float angle) const { return Signed(angle); }

void BalanceBarManager::UpdateArrowRot() {
    PlayerController* pc = GameRun::of(engine()).Runner();
    if (!pc) return;
    const float r = FixAngle(pc->transform().eulerAngles().z) / kLeanScale;
    playerRotation = r;
    rotation = r;
    if (eng::Transform* arrow = Arrow_.get())
        arrow->setLocalEulerAngles(Vec3(0, 0, r * kNeedleDegrees));
}

void BalanceBarManager::Update() { UpdateArrowRot(); }

void BalanceBarManager::Describe(eng::FieldList<BalanceBarManager>& f) {
    f.add("_Arrow", &BalanceBarManager::Arrow_)
        .add("playerRotation", &BalanceBarManager::playerRotation)
        .add("rotation", &BalanceBarManager::rotation);
}

// ---- the runner's side
// ---------------------------------------------------------------------------

void PlayerController::PrepareToWalkOnPole(eng::Ref<eng::Transform> poleStartPoint,
                                           eng::Ref<eng::Transform> poleEndPoint) {
    PoleStartPoint_ = poleStartPoint;
    PoleEndPoint_ = poleEndPoint;
    SetOnHurdle(true);
    ShowBalanceBar(engine(), true);
    CenterlizeCharacter();
}

void PlayerController::CenterlizeCharacter() {
    // The player's own input stays off for the whole pole.
    TakeOver();
    if (eng::Rigidbody* rb = RB_.get()) rb->setVelocity(Vec3(0));
    eng::Transform* start = PoleStartPoint_.get();
    if (!start) {  // a pole without a start point: walk from where the runner stands
        WalkOnPole();
        return;
    }
    eng::Tweens& tw = tweens();
    eng::Transform& t = transform();
    tw.sequence(t)
        .append(tw.moveX(t, start->position().x, kCentringSeconds).setEase(eng::Ease::Linear))
        .join(tw.moveZ(t, start->position().z, kCentringSeconds).setEase(eng::Ease::Linear))
        .onComplete([this] { WalkOnPole(); });
}

void PlayerController::WalkOnPole() {
    SwitchAnimation(State::RopeWalk);
    eng::Transform& t = transform();
    // A pole without an end point ends where the walk begins.
    const float endZ = PoleEndPoint_ ? PoleEndPoint_->position().z : t.position().z;
    tweens()
        .moveZ(t, endZ, kWalkSpeed)
        .setSpeedBased()
        .setEase(eng::Ease::Linear)
        .onComplete([this] { WalkNormally(); });
    IsWalkingOnPole_ = true;
    FallingOverValue_ = 0;
    rand = 0;
}

void PlayerController::WalkNormally() {
    IsWalkingOnPole_ = false;
    eng::Tweens& tw = tweens();
    eng::Transform& t = transform();
    tw.rotate(t, Vec3(0), kStepOffSeconds).setEase(eng::Ease::Linear);
    eng::Tween step = tw.moveZ(t, t.position().z + 1, static_cast<float>(baseSpeed()))
                          .setEase(eng::Ease::Linear)
                          .onComplete([this] {
                              SetOnHurdle(false);
                              HandBack();
                              ShowBalanceBar(engine(), false);
                          });
    // A runner without a speed would never finish the step: it takes no time instead.
    if (baseSpeed() > 0) step.setSpeedBased();
}

void PlayerController::FallingOver() {
    eng::Transform& t = transform();
    float z = t.eulerAngles().z;
    const TouchFieldState& touch = GameRun::of(engine()).touchField;
    if (touch.Pressed) {
        // Away from the exact upright pose a drag to the right leans the runner right.
        const float d = z > 0 ? -10.0f : 10.0f;
        FallingOverValue_ += touch.TouchDist.x / d;
    }
    if (eng::Rigidbody* rb = RB_.get()) rb->setVelocity(Vec3(0));
    t.setEulerAngles(Vec3(0, 0, z));  // no pitch or yaw on the pole
    rand = random().range(0.2f, 0.5f);
    z = t.eulerAngles().z;
    // The drift pushes further the way the runner leans; upright it starts leaning left.
    if (z >= 0 && z < 90)
        FallingOverValue_ += rand;
    else if (z > 270 && z < 360)
        FallingOverValue_ -= rand;
    t.setEulerAngles(Vec3(0, 0, FallingOverValue_));
    CheckForMaxFellAngle();
}

float PlayerController::FixAngle(float angle) { return Signed(angle); }

void PlayerController::FallOffPole(State fall) {
    eng::Tweens& tw = tweens();
    tw.kill(transform());  // stops the walk: it never reaches the step-off
    SwitchAnimation(fall);
    IsWalkingOnPole_ = false;
    GameRun& run = GameRun::of(engine());
    run.controlManager.Is_CameraFollow_Allowed = false;
    DelayedCall(kFallDelay, [this] {
        tweens()
            .moveY(transform(), -kFallDepth, kFallSpeed)
            .setRelative()
            .setSpeedBased()
            .setEase(eng::Ease::Linear);
    });
    if (GameManager* gm = run.gameManager.get()) gm->LevelFailed("Fall From Pole");
}

void PlayerController::CheckForMaxFellAngle() {
    const float limit = static_cast<float>(MaxTiltAngle);
    if (FixAngle(transform().eulerAngles().z) > limit) {
        log().write("Fall to the Left");
        FallOffPole(State::RopeFallLeft);
    }
    if (FixAngle(transform().eulerAngles().z) < -limit) {
        log().write("Fall to the Right");
        FallOffPole(State::RopeFallRight);
    }
}

}  // namespace chonk
