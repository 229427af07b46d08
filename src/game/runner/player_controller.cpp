// The runner's own behaviour: set-up, the per-frame input and steering, the per-step forward
// motion, the animation switch and the trigger dispatch.
#include "game/game_run.h"
#include "game/runner/player_controller.h"

#include "game/camera/camera_follower.h"
#include "game/state/control_manager.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/runner/fixed_touch_field.h"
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

// Names are listed in the order of the enum's values, so a name's index is the number of its
// state. DescribeRunner hands this list to the enum field.
std::vector<std::string> stateNameList() {
    std::vector<std::string> names;
    for (int i = 0; i < kRunnerStateCount; ++i) names.emplace_back(StateName(State(i)));
    return names;
}

}  // namespace

// ---- set-up ----------------------------------------------------------------------------------

void PlayerController::Start() {
    GM = GameRun::of(engine()).gameManager;
    SetupPlayer();
}

void PlayerController::SetupPlayer() {
    IsWalkingOnPole_ = false;
    SetUpRun();
}

// Returns the runner to its state before the first touch. The body type comes from the current
// level; if the manager, the levels or the level is absent, CurrentType keeps the value it had.
void RunnerCore::SetUpRun() {
    IsCharacterOnHurdle = false;
    IsInputAllowed_ = true;
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        if (LevelsManager* levels = gm->Levels_Manager.get())
            if (Level* level = levels->CurrentLevel.get()) CurrentType = level->PlayerTypeInLevel;
    SetupSkin();
    SetupAnimation();
}

void RunnerCore::SetupAnimation() {
    // The stage is stored but not shown: the runner stands in Idle until GetInput sees the
    // starting touch and switches to this stage.
    CharacterRunningStage = State::Running;
    SwitchAnimation(State::Idle);
}

void RunnerCore::SetupSkin() {
    if (!Body_ || AllSkins_.empty()) return;
    // A saved skin outside the list (an older save, a shortened list) keeps the first skin.
    int skin = GameData::CurrentCharacter(engine());
    if (skin < 0 || skin >= static_cast<int>(AllSkins_.size())) skin = 0;
    Body_->setSharedMaterial(AllSkins_[static_cast<size_t>(skin)]);
}

// ---- per frame and per physics step ------------------------------------------------------------

void RunnerCore::Update() {
    // Input is read before steering, so a touch that starts the run also steers in the same frame.
    GetInput();
    GameManager* gm = GM.get();
    // The endgame takes away steering but not forward motion, which FixedUpdate continues for as
    // long as IsMoveable is set.
    const bool endgame = gm && gm->Game_State == GameState::Endgame;
    if (!endgame && IsMoveable) MoveHorizontaly();
}

void PlayerController::Update() {
    RunnerCore::Update();
    if (IsWalkingOnPole_) FallingOver();
}

void RunnerCore::FixedUpdate() {
    if (IsMoveable) MoveForward();
    // The physics step that follows applies whatever move is pending.
    HasPendingBodyMove_ = false;
}

// ReadTouch reduces the finger, the movement permission and the runner's own flags to one action.
// None changes nothing, Start opens the gameplay interface and sets the runner moving, and what
// remains is a stop.
void RunnerCore::GetInput() {
    GameRun& run = GameRun::of(engine());
    const runner::TouchAction action =
        runner::ReadTouch(*this, run.touchField.Pressed, run.controlManager.Is_Movement_Allowed);
    if (action == runner::TouchAction::None) return;
    GameManager* gm = GM.get();
    UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    if (action == runner::TouchAction::Start) {
        if (ui) {
            if (ui->Gameplay) ui->Gameplay->setActive(true);
            ui->DisableMainMenu();
            ui->DisableHoldAndDrag();
        }
        IsMoveable = true;
        // The camera may follow from the first start on; the stop branch below does not take this
        // back.
        run.controlManager.Is_CameraFollow_Allowed = true;
        SwitchAnimation(CharacterRunningStage);
        return;
    }
    IsMoveable = false;
    // In the finale the run keeps its own velocity and animation.
    if (gm && gm->Game_State == GameState::Endgame) return;
    if (RB_) RB_->setVelocity(Vec3(0));
    SwitchAnimation(State::Idle);
    if (ui) ui->ResetIdleTimer();
}

// Bundles the designer's values for the functions in the runner namespace, which therefore need no
// access to this component. The movement curve is sampled at 1 alone, so the rest of its shape has
// no effect here.
runner::Tuning RunnerCore::tuning() const {
    return {Speed, TurnSpeed_, TurnAngle, RampWidth_, MoveBehavior_.evaluate(1)};
}

// The horizontal drag is passed as a fraction of the screen width, so the same gesture steers
// alike at different resolutions.
runner::Touch RunnerCore::touch() const {
    const TouchFieldState& t = GameRun::of(engine()).touchField;
    return {t.Pressed, t.NormTouchDist().x};
}

// Steering sets the rotation here and leaves the position to MoveForward in the physics step.
// SteerFrame must come first, because SteeredRotation is worked out from the runner it has just
// updated.
void RunnerCore::MoveHorizontaly() {
    const float fixedStep = time().fixedDeltaTime();
    runner::SteerFrame(*this, tuning(), touch(), transform().position().x, time().deltaTime(),
                       fixedStep);
    transform().setLocalRotation(
        runner::SteeredRotation(*this, transform().localRotation(), fixedStep));
}

void RunnerCore::ClampAngle() {
    DesireAngle_.y = runner::ClampYaw(DesireAngle_.y, transform().position().x, tuning(), touch(),
                                      time().deltaTime());
}

void RunnerCore::MoveForward() {
    if (!RB_) return;
    eng::Rigidbody& rb = *RB_;
    // After movePosition the body still reports its old position until the physics step runs.
    // Starting from the pending target keeps both moves: with the body at 10, a pending move to 12
    // and a step of 0.2, the result is 12.2, whereas starting from the body would give 10.2 and
    // lose the first move.
    const Vec3 from = HasPendingBodyMove_ ? PendingBodyMove_ : rb.position();
    const runner::ForwardStep step =
        runner::StepForward(*this, tuning(), from, time().fixedDeltaTime());
    rb.setVelocity(step.velocity);
    rb.movePosition(step.position);
}

// Moves the body and remembers the target, so that a MoveForward later in the same step builds on
// it. FixedUpdate drops the note afterwards; kept longer, it would pull the runner back to an old
// place.
void RunnerCore::MoveBodyTo(Vec3 p) {
    if (!RB_) return;
    RB_->movePosition(p);
    PendingBodyMove_ = p;
    HasPendingBodyMove_ = true;
}

// A full stop: the body turns kinematic, the animator is switched off and tweens on the transform
// end. HandBack does not reverse this, as it restores just the two movement flags.
void RunnerCore::StopPlayer() {
    IsMoveable = false;
    IsInputAllowed_ = false;
    if (RB_) {
        RB_->isKinematic = true;
        RB_->setVelocity(Vec3(0));
    }
    if (Anim_) Anim_->setEnabled(false);
    tweens().kill(transform());
}

void RunnerCore::UpdateClamps(float leftClamp, float rightClamp) {
    RampLeftLimit_ = leftClamp;
    RampRightLimit_ = rightClamp;
}

// Limits lie evenly about the track's centre line at x = 0: a RampWidth_ of 4 allows -4 to 4, so
// the value is half the full width.
void RunnerCore::ResetClamps() {
    RampLeftLimit_ = -RampWidth_;
    RampRightLimit_ = RampWidth_;
}

void RunnerCore::CheckForFat() { runner::CheckForFat(*this); }

// ---- the interface -----------------------------------------------------------------------------

void RunnerCore::TakeOver() {
    // Unlike StopPlayer, this leaves the body's velocity, the animation and running tweens alone,
    // so whoever takes over can carry on from the current motion.
    IsMoveable = false;
    IsInputAllowed_ = false;
}

void RunnerCore::HandBack() {
    IsMoveable = true;
    IsInputAllowed_ = true;
}

void RunnerCore::AllowInput(bool allowed) { IsInputAllowed_ = allowed; }

void RunnerCore::SetBaseSpeed(int speed) { Speed = speed; }

void RunnerCore::SetOnHurdle(bool onHurdle) { IsCharacterOnHurdle = onHurdle; }

void RunnerCore::SetRunningStage(State stage) { CharacterRunningStage = stage; }

// Records a state as already shown without touching the animator. A later SwitchAnimation to the
// same state then returns early and does not restart the clip.
void RunnerCore::ShowWithoutRestart(State state) {
    CharacterState = state;
    CurrentAnimation = state;
}

// To be called once the animator is back in its entry state, so that the next SwitchAnimation to a
// state other than Idle is not mistaken for a repeat and skipped.
void RunnerCore::AnimatorRestarted() { CurrentAnimation = State::Idle; }

Vec3 RunnerCore::SteppedSideways(Vec3 from) const { return runner::SideStep(*this, from); }

// ---- animation -------------------------------------------------------------------------------

void RunnerCore::SwitchAnimation(State state) {
    // Set ahead of the early return, so CharacterState is right even when the animation is already
    // showing.
    CharacterState = state;
    if (state == CurrentAnimation) return;  // a state already shown is not restarted
    CurrentAnimation = state;
    eng::Animator* anim = Anim_.get();
    if (!anim) return;
    // Off and on returns the controller to its entry state.
    anim->setEnabled(false);
    anim->setEnabled(true);
    // The first row for the state wins. A state without a row fires no trigger, and the animator
    // stays in its entry state.
    for (const CharacterAnimations& row : Animations)
        if (row.AnimationState == state) {
            anim->setTrigger(row.AnimationName);
            break;
        }
}

void RunnerCore::EnableFixRotations() {
    for (auto& fr : FixRotations_)
        if (fr) fr->setEnabled(true);
}

void RunnerCore::DisableFixRotations() {
    for (auto& fr : FixRotations_)
        if (fr) fr->setEnabled(false);
}

eng::RoutineId RunnerCore::DelayedCall(float delay, std::function<void()> callback) {
    return routines().delayedCall(*this, delay, std::move(callback));
}

// Freezes the runner for the bout; ResetAnimController is the counterpart that gives movement,
// input and the normal controller back. The bout manager is held as a plain component, so its
// method is called by name, and that name must stay registered there.
void RunnerCore::SwitchAnimController() {
    IsMoveable = false;
    IsInputAllowed_ = false;
    if (RB_) RB_->setVelocity(Vec3(0));
    // The bout manager swaps the runner's animator controller for the bout.
    if (GameManager* gm = GM.get())
        if (eng::Component* bout = gm->Wrestling_Manager.get())
            bout->callMethod("SetupAnimController");
}

void RunnerCore::ResetAnimController() {
    IsMoveable = true;
    IsInputAllowed_ = true;
    if (RB_) RB_->setVelocity(Vec3(0));
    if (Anim_) {
        Anim_->setAvatar("");
        Anim_->setController(AnimController);
        // MoveForward drives the body, so the clips must not move it as well.
        Anim_->applyRootMotion = false;
    }
    EnableFixRotations();
}

// ---- trigger dispatch --------------------------------------------------------------------------

void PlayerController::OnTriggerEnter(eng::Collider& other) {
    // The tests form one chain, so an object gets the first reaction whose tag matches, and an
    // object with none of these tags is ignored.
    const eng::Object& o = other.object();
    if (o.compareTag("GlassGround")) {
        WalkOnGlass();
    } else if (o.compareTag("Fan")) {
        // The callback may run long after this contact, when the scene has changed. Both ends are
        // held as Refs and looked up again, here for the runner and in TakeFanBonus for the fan.
        eng::Ref<PlayerController> self(this);
        eng::Ref<eng::Collider> fan(&other);
        engine().services().ads->showRewarded("Bonus_Platform", [self, fan] {
            if (PlayerController* pc = self.get()) pc->TakeFanBonus(fan);
        });
    } else if (o.compareTag("JumpableWall")) {
        if (runner::HopsOverJumpableWall(fat()))
            JumpOverWall();
        else
            MakePlayerFallBack();
    } else if (o.compareTag("SolidWall")) {
        MakePlayerFallBack();
    } else if (o.compareTag("WrestlingFinsh")) {
        SwitchAnimController();
    } else if (o.compareTag("FinishGame")) {
        // Set before centring: from now on Update no longer steers, and lifting the finger no
        // longer clears the velocity or switches to Idle.
        if (GameManager* gm = GM.get()) gm->Game_State = GameState::Endgame;
        CentralizePlayer();
    } else if (o.compareTag("Pit")) {
        MakePlayerFallForward();
    } else if (o.compareTag("FinishJump")) {
        RunForJump();
    } else if (o.compareTag("TrampolineBouncer")) {
        // Only a flag is raised here; it stays up for as long as the runner is in contact, and
        // OnTriggerExit lowers it.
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
    // Switched off before the jump, so the same fan cannot be triggered a second time.
    c->setEnabled(false);
    eng::Object& fanObject = c->object();
    JumpUp(eng::Ref<eng::Transform>(&fanObject.transform()));
    // The fan's spring pad hides its advert icon.
    for (auto& comp : fanObject.components())
        if (comp->type().method("SpringPopAnimation")) comp->callMethod("SpringPopAnimation");
}

// ---- data ------------------------------------------------------------------------------------

void RunnerCore::DescribeRunner(eng::FieldList<PlayerController>& f) {
    // The strings below are the keys used in the data, and some differ from the member names, such
    // as "_RB" for RB_. Renaming a member must leave its string as it is, or existing data no
    // longer matches.
    const std::vector<std::string> states = stateNameList();
    f.addEnum("CurrentType", own(&RunnerCore::CurrentType), {"Chest", "Bum"})
        .add("IsMoveable", own(&runner::Runner::IsMoveable))
        .add("_IsInputAllowed", own(&runner::Runner::IsInputAllowed_))
        .add("Speed", own(&RunnerCore::Speed))
        .range(0, 10000)
        .add("_TurnSpeed", own(&RunnerCore::TurnSpeed_))
        .range(0, 10000)
        .add("TurnAngle", own(&RunnerCore::TurnAngle))
        .add("_MoveBehavior", own(&RunnerCore::MoveBehavior_))
        .add("_RampWidth", own(&RunnerCore::RampWidth_))
        .range(0, 1000)
        .add("_RampLeftLimit", own(&runner::Runner::RampLeftLimit_))
        .add("_RampRightLimit", own(&runner::Runner::RampRightLimit_))
        .add("_RB", own(&RunnerCore::RB_))
        .addEnum("CharacterRunningStage", own(&runner::Runner::CharacterRunningStage), states)
        .add("_Anim", own(&RunnerCore::Anim_))
        .add("Animations", own(&RunnerCore::Animations))
        .add("_FixRotations", own(&RunnerCore::FixRotations_))
        .add("_AllSkins", own(&RunnerCore::AllSkins_))
        .add("_HitWallFx", own(&RunnerCore::HitWallFx_))
        .add("StunnedStars", own(&RunnerCore::StunnedStars))
        .add("MaxTiltAngle", own(&RunnerCore::MaxTiltAngle))
        .add("_BounceFX", own(&RunnerCore::BounceFX_))
        .add("Shaker", own(&RunnerCore::Shaker))
        .add("_Wings", own(&RunnerCore::Wings_))
        .add("Fat", own(&runner::Runner::Fat))
        .range(BodyFat::kMin, BodyFat::kMax)
        .add("_Body", own(&RunnerCore::Body_))
        .add("_SizeBehaviour", own(&RunnerCore::SizeBehaviour_))
        .add("_BodyPart", own(&RunnerCore::BodyPart_))
        .add("AnimController", own(&RunnerCore::AnimController));
}

void PlayerController::Describe(eng::FieldList<PlayerController>& f) {
    DescribeRunner(f);
    // Delayed calls by name of the obstacle reactions.
    f.method("ShakeCamera", &PlayerController::ShakeCamera)
        .method("StuckInCheese", &PlayerController::StuckInCheese);
}

// ---- companions ------------------------------------------------------------------------------

void PlayerConstrainsUpdater::Start() {
    // The runner is looked up once. Without a manager or a player at this point the reference
    // stays empty, and the zone has no effect.
    if (GameManager* gm = GameRun::of(engine()).gameManager.get()) Controller_ = gm->Player;
}

// While the runner is inside this zone, its sideways limits are the zone's own pair, which need
// not be even about the centre, for example -1 to 3.
void PlayerConstrainsUpdater::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (PlayerController* pc = Controller_.get())
        pc->UpdateClamps(PlayerLeftClamp, PlayerRightClamp);
}

// Leaving restores the limits given by the ramp's width, not those in force before the zone was
// entered.
void PlayerConstrainsUpdater::OnTriggerExit(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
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

// Cancels the turn that the attachment would inherit from its target. At a target yaw of 30 the
// local yaw becomes -30, which adds up to 0; with the flag set it becomes -150. Pitch and roll are
// set to 0 each frame.
void FixRotation::Update() {
    eng::Transform* t = target.get();
    if (!t) return;
    const float yaw = t->localEulerAngles().y;
    transform().setLocalEulerAngles(Vec3(0, flag ? yaw - 180.0f : -yaw, 0));
}

void FixRotation::Describe(eng::FieldList<FixRotation>& f) {
    f.add("target", &FixRotation::target).add("flag", &FixRotation::flag);
}

void RunnerCore::CharacterAnimations::Describe(eng::RecordFields<CharacterAnimations>& f) {
    f.add<State>("AnimationState", &CharacterAnimations::AnimationState,
                 "a runner state name or 0..23",
                 [](State& v, const eng::Json& j, eng::LoadContext&, std::string& err) {
                     if (j.is_number_integer()) {
                         const int i = j.get<int>();
                         // The cast would accept any integer, so the range is checked first: 0
                         // passes, while -1 and kStateCount itself are refused with a message that
                         // names the number.
                         if (i >= 0 && i < kStateCount) {
                             v = static_cast<State>(i);
                             return true;
                         }
                         err = std::to_string(i) + " is not a runner state";
                         return false;
                     }
                     // Anything but an integer must be a string with a known state name; the type
                     // test comes first, so get is not called on another kind of value.
                     return j.is_string() && StateFromName(j.get<std::string>(), v);
                 })
        .required()
        .add("AnimationName", &CharacterAnimations::AnimationName)
        .required()
        .describedAs(
            "{\"AnimationState\": a runner state name or number, \"AnimationName\": "
            "a trigger}");
}

}  // namespace chonk
