// The runner's own behaviour: set-up, the per-frame input and steering, the per-step forward
// motion, the animation switch and the trigger dispatch.
#include "game/game_run.h"
#include "game/player/player_controller.h"

#include "game/camera/camera_follower.h"
#include "game/flow/control_manager.h"
#include "game/flow/game_data.h"
#include "game/flow/game_manager.h"
#include "game/player/fixed_touch_field.h"
#include "game/ui/ui_manager.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

#include <algorithm>
#include <array>
#include <limits>

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

namespace {

// Indexed by the numeric value of State, so the order must match the enum. A missing entry would
// leave a null pointer at the end of the array, which the lookups below and stateNameList() would
// then read.
constexpr std::array<const char*, PlayerController::kStateCount> kStateNames = {
    "Idle",      "Running",          "FastRunning",   "Jogging",        "FatRunning",
    "SlowMoRun", "FinishJumpStart",  "FinishJumpEnd", "Sprint",         "HitFall",
    "RopeWalk",  "RopeFallLeft",     "RopeFallRight", "TrampolineJump", "TrampolineLand",
    "HoleJump",  "HoleStuck",        "Sneak",         "JumpOver",       "PunchWall",
    "FallPit",   "TrampolineBounce", "Flying",        "FinishChestRun",
};

std::vector<std::string> stateNameList() { return {kStateNames.begin(), kStateNames.end()}; }

}  // namespace

// Values outside 0..kStateCount-1 give an empty string instead of reading past the table.
const char* StateName(State state) {
    const int i = static_cast<int>(state);
    return i >= 0 && i < PlayerController::kStateCount ? kStateNames[static_cast<size_t>(i)] : "";
}

// Exact, case-sensitive match. On failure `out` keeps its previous value.
bool StateFromName(std::string_view name, State& out) {
    for (size_t i = 0; i < kStateNames.size(); ++i)
        if (name == kStateNames[i]) {
            out = static_cast<State>(i);
            return true;
        }
    return false;
}

// ---- set-up ----------------------------------------------------------------------------------

void PlayerController::Start() {
    GM = GameRun::of(engine()).gameManager;
    SetupPlayer();
}

void PlayerController::SetupPlayer() {
    IsWalkingOnPole_ = false;
    IsCharacterOnHurdle = false;
    IsInputAllowed_ = true;
    // If the manager, its level manager or the current level is absent, CurrentType keeps the
    // value it already had.
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        if (LevelsManager* levels = gm->Levels_Manager.get())
            if (Level* level = levels->CurrentLevel.get()) CurrentType = level->PlayerTypeInLevel;
    SetupSkin();
    SetupAnimation();
}

void PlayerController::SetupAnimation() {
    // The stage is only remembered here; the runner stands in Idle until GetInput sees a press and
    // switches to this stage.
    CharacterRunningStage = State::Running;
    SwitchAnimation(State::Idle);
}

void PlayerController::SetupSkin() {
    if (!Body_ || AllSkins_.empty()) return;
    // A saved skin outside the list (an older save, a shortened list) keeps the first skin.
    int skin = GameData::CurrentCharacter(engine());
    if (skin < 0 || skin >= static_cast<int>(AllSkins_.size())) skin = 0;
    Body_->setSharedMaterial(AllSkins_[static_cast<size_t>(skin)]);
}

// ---- per frame and per physics step ------------------------------------------------------------

void PlayerController::Update() {
    // Input comes first, so the steering below already uses this frame's IsMoveable.
    GetInput();
    GameManager* gm = GM.get();
    const bool endgame = gm && gm->Game_State == GameState::Endgame;
    // The endgame stops steering only; FixedUpdate still drives the runner forward while
    // IsMoveable is set. Balancing on the pole does not depend on IsMoveable at all.
    if (!endgame && IsMoveable) MoveHorizontaly();
    if (IsWalkingOnPole_) FallingOver();
}

void PlayerController::FixedUpdate() {
    // MoveForward must run before the flag is cleared, because it builds on a position left
    // pending by MoveBodyTo.
    if (IsMoveable) MoveForward();
    // The physics step that follows applies whatever move is pending.
    HasPendingBodyMove_ = false;
}

void PlayerController::GetInput() {
    // With input blocked, IsMoveable is left as it is, so whoever blocks input also decides
    // whether the runner keeps moving.
    if (!IsInputAllowed_) return;
    GameManager* gm = GM.get();
    UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    GameRun& run = GameRun::of(engine());
    if (run.touchField.Pressed && run.controlManager.Is_Movement_Allowed) {
        if (ui) {
            if (ui->Gameplay) ui->Gameplay->setActive(true);
            ui->DisableMainMenu();
            ui->DisableHoldAndDrag();
        }
        IsMoveable = true;
        run.controlManager.Is_CameraFollow_Allowed = true;
        // Runs on each frame of a press. SwitchAnimation ignores a state already shown, so this
        // costs little, and a stage changed by CheckForFat during the run shows up on the next
        // frame.
        SwitchAnimation(CharacterRunningStage);
        return;
    }
    // From here on the finger is up or movement is not allowed. Since IsMoveable is cleared just
    // below, the stop is handled once and not on every idle frame.
    if (!IsMoveable) return;
    IsMoveable = false;
    // In the finale the run keeps its own velocity and animation.
    if (gm && gm->Game_State == GameState::Endgame) return;
    if (RB_) RB_->setVelocity(Vec3(0));
    SwitchAnimation(State::Idle);
    if (ui) ui->ResetIdleTimer();
}

void PlayerController::MoveHorizontaly() {
    const float fixedStep = time().fixedDeltaTime();
    const TouchFieldState& touch = GameRun::of(engine()).touchField;
    // The drag feeds both the yaw and the sideways speed. With TurnSpeed_ 100, a drag of 0.01 of
    // the screen width gives 1: the yaw target turns by 1 degree, and with a 0.02 s step _tempX
    // becomes 0.02 * 1 * 70 = 1.4.
    const float drag = touch.NormTouchDist().x * static_cast<float>(TurnSpeed_);
    DesireAngle_.x = 0;
    DesireAngle_.y += drag;
    ClampAngle();
    // The fixed step length is used on purpose although this runs per frame.
    transform().setLocalRotation(
        eng::quatLerp(transform().localRotation(), eng::eulerToQuat(DesireAngle_), fixedStep * 5));
    _tempX = fixedStep * drag * 70;
    // Eases towards _tempX instead of jumping, so the sideways drift also fades out gradually when
    // the drag returns to 0. MoveForward applies a twentieth of the result per physics step: 1.4
    // becomes 0.07 units.
    DesireMoveDir_.x = eng::smoothDamp(DesireMoveDir_.x, _tempX, DesireTempVelocity_, 0.1f,
                                       std::numeric_limits<float>::infinity(), time().deltaTime());
}

// Narrows the allowed yaw towards the side whose edge is near. For RampWidth_ 3 and TurnAngle 45,
// at x = 0 both rooms are 3 / 4.5 = 0.67, allowing -30..30 degrees; at x = -3 the left room is 0
// and the right is capped at 1, allowing 0..45.
void PlayerController::ClampAngle() {
    const float x = transform().position().x;
    const float w = RampWidth_;
    float leftRoom = 0, rightRoom = 0;
    // A width of 0 would divide by zero; both rooms then stay 0 and the runner faces straight
    // ahead.
    if (w > 0) {
        leftRoom = eng::clamp01((w + x) / (w * 1.5f));
        rightRoom = eng::clamp01((w - x) / (w * 1.5f));
    }
    const float turn = static_cast<float>(TurnAngle);
    // TurnAngle must not be negative: the lower bound could then exceed the upper one, which
    // std::clamp does not permit.
    DesireAngle_.y = std::clamp(DesireAngle_.y, leftRoom * -turn, rightRoom * turn);
    const TouchFieldState& touch = GameRun::of(engine()).touchField;
    // Unless the drag exceeds a tenth of the screen width, the yaw target drifts back to straight
    // ahead. At 60 frames per second each frame removes about 1/15 of it, so 30 degrees becomes
    // 28.
    if (!touch.Pressed || std::abs(touch.NormTouchDist().x) <= 0.1f)
        DesireAngle_.y = eng::lerp(DesireAngle_.y, 0.0f, time().deltaTime() * 4);
}

void PlayerController::MoveForward() {
    if (!RB_) return;
    eng::Rigidbody& rb = *RB_;
    const float step = time().fixedDeltaTime();
    // Speed is scaled by the step length below, so it is not in units per second: with Speed 400,
    // an addition of 50, a curve value of 1 and a 0.02 s step, the velocity is 450 * 0.02 = 9.
    tempSpeed = MoveBehavior_.evaluate(1) * (speedAddition + static_cast<float>(Speed));
    // Always along +Z whatever the body's yaw.
    rb.setVelocity(Vec3(0, 0, 1) * tempSpeed * step);
    // A second movePosition in the same step would replace the one from MoveBodyTo, so the
    // sideways shift is added to that pending target and both take effect.
    const Vec3 from = HasPendingBodyMove_ ? PendingBodyMove_ : rb.position();
    Vec3 p = from + DesireMoveDir_ / 20.0f;
    // std::min keeps the bounds in order, as std::clamp requires. If the left limit is 2 and the
    // right one -2, both bounds become -2 and x is pinned there.
    p.x = std::clamp(p.x, std::min(RampLeftLimit_, RampRightLimit_), RampRightLimit_);
    rb.movePosition(p);
}

// Moves the body and records the target, so that a MoveForward in the same step continues from it.
// Code that calls movePosition directly would have its move overwritten.
void PlayerController::MoveBodyTo(Vec3 p) {
    if (!RB_) return;
    RB_->movePosition(p);
    PendingBodyMove_ = p;
    HasPendingBodyMove_ = true;
}

void PlayerController::StopPlayer() {
    IsMoveable = false;
    // Both flags are needed: with input still allowed, the next press would make GetInput set
    // IsMoveable again.
    IsInputAllowed_ = false;
    if (RB_) {
        RB_->isKinematic = true;
        RB_->setVelocity(Vec3(0));
    }
    if (Anim_) Anim_->setEnabled(false);
    tweens().kill(transform());
}

// Limits only the position in MoveForward. ClampAngle still works from RampWidth_, so the
// permitted yaw does not follow a narrower lane.
void PlayerController::UpdateClamps(float leftClamp, float rightClamp) {
    RampLeftLimit_ = leftClamp;
    RampRightLimit_ = rightClamp;
}

void PlayerController::ResetClamps() {
    RampLeftLimit_ = -RampWidth_;
    RampRightLimit_ = RampWidth_;
}

// Picks animation stage and extra speed together: Fat 19 runs with +0, 20 to 50 jogs with +25, and
// 51 upwards uses FatRunning with +50. On a hurdle both keep their last values, so eating there
// does not change them.
void PlayerController::CheckForFat() {
    if (IsCharacterOnHurdle) return;
    if (Fat > 50) {
        CharacterRunningStage = State::FatRunning;
        speedAddition = 50;
    } else if (Fat >= 20) {
        CharacterRunningStage = State::Jogging;
        speedAddition = 25;
    } else {
        CharacterRunningStage = State::Running;
        speedAddition = 0;
    }
}

// ---- animation -------------------------------------------------------------------------------

void PlayerController::SwitchAnimation(State state) {
    // Recorded even when the animation below is not restarted.
    CharacterState = state;
    if (state == CurrentAnimation) return;  // a state already shown is not restarted
    CurrentAnimation = state;
    eng::Animator* anim = Anim_.get();
    if (!anim) return;
    // Off and on returns the controller to its entry state.
    anim->setEnabled(false);
    anim->setEnabled(true);
    // The first row for the state wins. Without one, no trigger is set and the animator stays in
    // its entry state.
    for (const CharacterAnimations& row : Animations)
        if (row.AnimationState == state) {
            anim->setTrigger(row.AnimationName);
            break;
        }
}

void PlayerController::EnableFixRotations() {
    for (auto& fr : FixRotations_)
        if (fr) fr->setEnabled(true);
}

void PlayerController::DisableFixRotations() {
    for (auto& fr : FixRotations_)
        if (fr) fr->setEnabled(false);
}

eng::RoutineId PlayerController::DelayedCall(float delay, std::function<void()> callback) {
    return routines().delayedCall(*this, delay, std::move(callback));
}

void PlayerController::SwitchAnimController() {
    IsMoveable = false;
    IsInputAllowed_ = false;
    if (RB_) RB_->setVelocity(Vec3(0));
    // The bout manager swaps the runner's animator controller for the bout.
    if (GameManager* gm = GM.get())
        if (eng::Component* bout = gm->Wrestling_Manager.get())
            bout->callMethod("SetupAnimController");
}

// Undoes SwitchAnimController: movement and input are allowed again and the runner gets its own
// controller back, with root motion off so that the animation does not drive the body.
void PlayerController::ResetAnimController() {
    IsMoveable = true;
    IsInputAllowed_ = true;
    if (RB_) RB_->setVelocity(Vec3(0));
    if (Anim_) {
        Anim_->setAvatar("");
        Anim_->setController(AnimController);
        Anim_->applyRootMotion = false;
    }
    EnableFixRotations();
}

// ---- trigger dispatch --------------------------------------------------------------------------

void PlayerController::OnTriggerEnter(eng::Collider& other) {
    const eng::Object& o = other.object();
    if (o.compareTag("GlassGround")) {
        WalkOnGlass();
    } else if (o.compareTag("Fan")) {
        // The callback may run long after this contact, when the runner or fan may be gone, hence
        // Refs instead of raw pointers.
        eng::Ref<PlayerController> self(this);
        eng::Ref<eng::Collider> fan(&other);
        engine().services().ads->showRewarded("Bonus_Platform", [self, fan] {
            if (PlayerController* pc = self.get()) pc->TakeFanBonus(fan);
        });
    } else if (o.compareTag("JumpableWall")) {
        if (Fat > 100)
            MakePlayerFallBack();
        else
            JumpOverWall();
    } else if (o.compareTag("SolidWall")) {
        MakePlayerFallBack();
    } else if (o.compareTag("WrestlingFinsh")) {
        SwitchAnimController();
    } else if (o.compareTag("FinishGame")) {
        // Set before centring; from now on Update stops steering, and GetInput no longer zeroes
        // the velocity or returns to Idle on release.
        if (GameManager* gm = GM.get()) gm->Game_State = GameState::Endgame;
        CentralizePlayer();
    } else if (o.compareTag("Pit")) {
        MakePlayerFallForward();
    } else if (o.compareTag("FinishJump")) {
        RunForJump();
    } else if (o.compareTag("TrampolineBouncer")) {
        // Holds only while the runner overlaps the bouncer; OnTriggerExit clears it.
        IsHitTrampoline_ = true;
    }
}

void PlayerController::OnTriggerExit(eng::Collider& other) {
    const eng::Object& o = other.object();
    if (o.compareTag("GlassGround")) WalkOnSolidGround();
    if (o.compareTag("TrampolineBouncer")) IsHitTrampoline_ = false;
}

void PlayerController::TakeFanBonus(eng::Ref<eng::Collider> fan) {
    eng::Collider* c = fan.get();
    if (!c) return;  // the fan is gone (scene reloaded while the advert was up)
    // Disabling the collider keeps the same fan from offering its bonus again.
    c->setEnabled(false);
    eng::Object& fanObject = c->object();
    JumpUp(eng::Ref<eng::Transform>(&fanObject.transform()));
    // The fan's spring pad hides its advert icon.
    for (auto& comp : fanObject.components())
        if (comp->type().method("SpringPopAnimation")) comp->callMethod("SpringPopAnimation");
}

// ---- data ------------------------------------------------------------------------------------

void PlayerController::Describe(eng::FieldList<PlayerController>& f) {
    // The list gives each state's name at its enum position, the same table the animation rows are
    // read with. The quoted keys are separate from the member names (\"_RB\" for RB_), so renaming
    // a member should leave its key alone.
    const std::vector<std::string> states = stateNameList();
    f.addEnum("CurrentType", &PlayerController::CurrentType, {"Chest", "Bum"})
        .add("IsMoveable", &PlayerController::IsMoveable)
        .add("_IsInputAllowed", &PlayerController::IsInputAllowed_)
        .add("Speed", &PlayerController::Speed)
        .range(0, 10000)
        .add("_TurnSpeed", &PlayerController::TurnSpeed_)
        .range(0, 10000)
        .add("TurnAngle", &PlayerController::TurnAngle)
        .add("_MoveBehavior", &PlayerController::MoveBehavior_)
        .add("_RampWidth", &PlayerController::RampWidth_)
        .range(0, 1000)
        .add("_RampLeftLimit", &PlayerController::RampLeftLimit_)
        .add("_RampRightLimit", &PlayerController::RampRightLimit_)
        .add("_RB", &PlayerController::RB_)
        .addEnum("CharacterRunningStage", &PlayerController::CharacterRunningStage, states)
        .add("_Anim", &PlayerController::Anim_)
        .add("Animations", &PlayerController::Animations)
        .add("_FixRotations", &PlayerController::FixRotations_)
        .add("_AllSkins", &PlayerController::AllSkins_)
        .add("_HitWallFx", &PlayerController::HitWallFx_)
        .add("StunnedStars", &PlayerController::StunnedStars)
        .add("MaxTiltAngle", &PlayerController::MaxTiltAngle)
        .add("_BounceFX", &PlayerController::BounceFX_)
        .add("Shaker", &PlayerController::Shaker)
        .add("_Wings", &PlayerController::Wings_)
        .add("Fat", &PlayerController::Fat)
        .add("_Body", &PlayerController::Body_)
        .add("_SizeBehaviour", &PlayerController::SizeBehaviour_)
        .add("_BodyPart", &PlayerController::BodyPart_)
        .add("AnimController", &PlayerController::AnimController)
        // Delayed calls by name of the obstacle reactions.
        .method("ShakeCamera", &PlayerController::ShakeCamera)
        .method("StuckInCheese", &PlayerController::StuckInCheese);
}

// ---- companions ------------------------------------------------------------------------------

void PlayerConstrainsUpdater::Start() {
    // Looked up once. Without a game manager Controller_ stays empty and both trigger handlers do
    // nothing.
    if (GameManager* gm = GameRun::of(engine()).gameManager.get()) Controller_ = gm->Player;
}

void PlayerConstrainsUpdater::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (PlayerController* pc = Controller_.get())
        pc->UpdateClamps(PlayerLeftClamp, PlayerRightClamp);
}

void PlayerConstrainsUpdater::OnTriggerExit(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    // Restores the full ±RampWidth_, not the limits that held before entry.
    if (PlayerController* pc = Controller_.get()) pc->ResetClamps();
}

void PlayerConstrainsUpdater::Describe(eng::FieldList<PlayerConstrainsUpdater>& f) {
    f.add("PlayerLeftClamp", &PlayerConstrainsUpdater::PlayerLeftClamp)
        .add("PlayerRightClamp", &PlayerConstrainsUpdater::PlayerRightClamp);
}

void FixRotation::Start() {
    eng::Transform* t = target.get();
    // A target inside this attachment's own tree would make a parent cycle: leave it in place.
    if (!t || t == &transform() || t->isChildOf(transform())) return;
    transform().setParent(t, true);
}

void FixRotation::Update() {
    eng::Transform* t = target.get();
    if (!t) return;
    const float yaw = t->localEulerAngles().y;
    // With flag off, the attachment cancels the yaw of the target it hangs from: 30 degrees on the
    // target gives -30 here, which adds up to 0. With flag on, the same 30 gives -150. Local pitch
    // and roll are reset to 0 every frame.
    transform().setLocalEulerAngles(Vec3(0, flag ? yaw - 180.0f : -yaw, 0));
}

void FixRotation::Describe(eng::FieldList<FixRotation>& f) {
    f.add("target", &FixRotation::target).add("flag", &FixRotation::flag);
}

}  // namespace chonk

namespace eng {

// Reads one animation row, whose state may be a number or a name: 9 and \"HitFall\" mean the same.
// Use `v` only when this returns true, since the state is stored before the name has been checked.
bool FieldTraits<chonk::PlayerController::CharacterAnimations>::read(
    chonk::PlayerController::CharacterAnimations& v, const Json& j, LoadContext&,
    std::string& err) {
    if (!j.is_object()) return false;
    auto st = j.find("AnimationState");
    auto nm = j.find("AnimationName");
    if (st == j.end() || nm == j.end()) {
        err = "needs \"AnimationState\" and \"AnimationName\"";
        return false;
    }
    if (st->is_number_integer()) {
        const int i = st->get<int>();
        // Checked before the cast, so no value outside the enum's names gets into the table.
        if (i < 0 || i >= chonk::PlayerController::kStateCount) {
            err = "AnimationState " + std::to_string(i) + " is not a runner state (0..23)";
            return false;
        }
        v.AnimationState = static_cast<chonk::PlayerController::State>(i);
    } else if (!st->is_string() ||
               !chonk::StateFromName(st->get<std::string>(), v.AnimationState)) {
        err = "AnimationState: expected a runner state name or 0..23";
        return false;
    }
    if (!nm->is_string()) {
        err = "AnimationName: expected a string";
        return false;
    }
    v.AnimationName = nm->get<std::string>();
    return true;
}

}  // namespace eng
