// The runner's finish run and the level's launch of the finish character.
#include "game/finale/finish_run.h"

#include "game/camera/camera_follower.h"
#include "game/device/vibration_requests.h"
#include "game/finale/finish_character.h"
#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

// Each link of the chain may be empty, and the result is then nullptr, which the callers here
// check for.
Level* finale::CurrentLevel(eng::Engine& e) {
    GameManager* gm = GameRun::of(e).gameManager.get();
    LevelsManager* levels = gm ? gm->Levels_Manager.get() : nullptr;
    return levels ? levels->CurrentLevel.get() : nullptr;
}

namespace {

UIManager* Ui(eng::Engine& e) {
    GameManager* gm = GameRun::of(e).gameManager.get();
    return gm ? gm->UI_Manager.get() : nullptr;
}

CameraFollower* Rig(eng::Engine& e) {
    GameManager* gm = GameRun::of(e).gameManager.get();
    return gm ? gm->Camera_Manager.get() : nullptr;
}

// A point of the current level, or `fallback` when the level has none.
Vec3 LevelPoint(eng::Engine& e, eng::Ref<eng::Transform> Level::*point, const Vec3& fallback) {
    // The member pointer lets one lookup serve FinishStart, FinishJump and FinishJumpDestination.
    // Callers pass the runner's own position as fallback, so a missing point gives a move to where
    // the runner already stands.
    Level* level = finale::CurrentLevel(e);
    eng::Transform* t = level ? (level->*point).get() : nullptr;
    return t ? t->position() : fallback;
}

// Shows the power bar popped to 1.5, then shrinks and hides it after its delay.
void PowerBarExit(eng::Engine& e, eng::Tweens& tw) {
    UIManager* ui = Ui(e);
    eng::Object* bar = ui ? ui->Ending_1_Bar.get() : nullptr;
    if (!bar) return;
    eng::Transform& t = bar->transform();
    // Set before the tween is created, so the bar stays at 1.5 during the 1 s delay and then
    // shrinks from there, ending 1.25 s after the call.
    t.setLocalScale(Vec3(finale::kBarPopScale));
    // The callback holds a reference instead of the raw pointer and checks it again, since the bar
    // may be gone by the time the tween ends.
    eng::Ref<eng::Object> barRef(bar);
    tw.scale(t, 0.0f, finale::kBarExitSeconds)
        .setDelay(finale::kBarExitDelay)
        .setEase(eng::Ease::Linear)
        .onComplete([barRef] {
            if (eng::Object* o = barRef.get()) o->setActive(false);
        });
}

}  // namespace

// ---- the runner's side --------------------------------------------------------------------------

void PlayerController::CentralizePlayer() {
    // Leftover velocity would push the runner off the path that the tweens below set.
    if (RB_) RB_->setVelocity(Vec3(0));
    SwitchAnimation(State::Sprint);
    // Forward motion and steering stop (the runner's input step sees the flag); the camera
    // keeps following until the jump.
    GameRun::of(engine()).controlManager.Is_Movement_Allowed = false;
    GameRun::of(engine()).controlManager.Is_CameraFollow_Allowed = true;
    eng::Transform& t = transform();
    const Vec3 lane = LevelPoint(engine(), &Level::FinishStart, t.position());
    eng::Tweens& tw = tweens();
    tw.rotate(t, Vec3(0), finale::kCentringTurnSeconds);
    tw.moveX(t, lane.x, finale::kCentringSeconds).setEase(eng::Ease::OutQuad);
    // The sideways and forward moves last equally long, but only this one has a callback, so the
    // slow run starts once, with the runner on the lane.
    tw.moveZ(t, lane.z, finale::kCentringSeconds).setEase(eng::Ease::Linear).onComplete([this] {
        RunInSlowMotion();
    });
}

void PlayerController::RunInSlowMotion() {
    if (UIManager* ui = Ui(engine())) {
        ui->DisableFatBar();
        // The power bar's needle starts swinging when the bar becomes active.
        if (eng::Object* bar = ui->Ending_1_Bar.get()) bar->setActive(true);
    }
    SwitchAnimation(State::SlowMoRun);
    eng::Transform& t = transform();
    const float z = LevelPoint(engine(), &Level::FinishJump, t.position()).z;
    // With a speed-based tween the third argument is units per second, so 10 units take 5 s. No
    // callback follows: reaching FinishJump does not start the jump, which waits for RunForJump.
    tweens().moveZ(t, z, finale::kSlowRunSpeed).setSpeedBased().setEase(eng::Ease::Linear);
}

void PlayerController::RunForJump() {
    UpdateBodyFat();  // the power bar's tap may just have multiplied the fat
    eng::Tweens& tw = tweens();
    PowerBarExit(engine(), tw);
    eng::Transform& t = transform();
    tw.kill(t);  // whatever the runner is in: the slow run, a sprint, a jump or a chest run
    SwitchAnimation(State::FastRunning);
    // Only z is taken from the point, so the runner keeps its x and height. The distance is
    // measured from wherever the runner is now, and at 15 units per second 30 units take 2 s.
    const float z = LevelPoint(engine(), &Level::FinishJump, t.position()).z;
    tw.moveZ(t, z, finale::kSprintSpeed)
        .setSpeedBased()
        .setEase(eng::Ease::Linear)
        .onComplete([this] {
            // The level is looked up on arrival, not when the sprint starts. Anything other than a
            // Bum level, including no level at all, takes the chest run.
            Level* level = finale::CurrentLevel(engine());
            if (level && level->PlayerTypeInLevel == PlayerType::Bum)
                MakePlayerJump();
            else
                MakePlayerRun();
        });
}

void PlayerController::MakePlayerJump() {
    if (CameraFollower* rig = Rig(engine())) rig->FinishJumpTransition();
    DisableFixRotations();
    log().write("Jumping");
    SwitchAnimation(State::FinishJumpStart);
    eng::Transform& t = transform();
    eng::Tweens& tw = tweens();
    // This has to come before the turn and the jump are created, or it would remove them too.
    tw.kill(t);
    const Vec3 p = t.position();
    // The landing spot keeps the runner's x and height and takes only z from the level, so the
    // jump runs straight and ends at the height it began.
    const Vec3 destination(p.x, p.y, LevelPoint(engine(), &Level::FinishJumpDestination, p).z);
    // Bottom first: the runner ends up facing back along the track.
    tw.rotate(t, Vec3(0, 180, 0), finale::kJumpTurnSeconds).setEase(eng::Ease::Linear);
    // The launch hangs on the jump and not on the turn, which is over after 0.5 s of the 1.5 s.
    tw.jump(t, destination, finale::kJumpHeight, 1, finale::kJumpSeconds)
        .setEase(eng::Ease::Linear)
        .onComplete([this] {
            SwitchAnimation(State::FinishJumpEnd);
            LaunchCharacter();
        });
}

void PlayerController::MakePlayerRun() {
    if (CameraFollower* rig = Rig(engine())) rig->FinishJumpTransition();
    DisableFixRotations();
    SwitchAnimation(State::FinishChestRun);
    eng::Transform& t = transform();
    const Vec3 p = t.position();
    const Vec3 destination(p.x, p.y, LevelPoint(engine(), &Level::FinishJumpDestination, p).z);
    // The run is split in two along +Z: with the destination at z = 100 the first part ends at 98,
    // and HitInSlowMo covers the rest. The callback copies the full destination because this
    // function has returned long before it runs.
    const Vec3 shortOfIt = destination - Vec3(0, 0, finale::kChestRunShort);
    tweens()
        .move(t, shortOfIt, finale::kChestRunSeconds)
        .setEase(eng::Ease::Linear)
        .onComplete([this, destination] {
            if (eng::Animator* anim = Anim_.get()) anim->setBool("ChestHit", true);
            HitInSlowMo(destination);
        });
}

void PlayerController::HitInSlowMo(Vec3 Destination) {
    if (CameraFollower* rig = Rig(engine())) rig->FinishChestTransition();
    tweens()
        .moveZ(transform(), Destination.z, finale::kChestHitSeconds)
        .setEase(eng::Ease::Linear)
        .onComplete([this] { LaunchCharacter(); });
}

// Both the jump and the chest run end here, so the vibration and the level's launch are the same
// for either.
void PlayerController::LaunchCharacter() {
    Vibration::Vibrate(*this, finale::kHitVibrationMs);
    if (Level* level = finale::CurrentLevel(engine())) level->LaunchCharacter();
}

// ---- the level's side ---------------------------------------------------------------------------

void Level::LaunchCharacter() {
    if (eng::ParticleSystem* fx = HitFx.get()) fx->play();
    // ApplyForce also schedules LevelCompleted, so the end of the level depends on this call. The
    // hit effect and the camera focus do not depend on the character being found.
    if (FinishCharacter* character = CharacterAs<FinishCharacter>())
        character->ApplyForce();
    else
        log().write("Level has no finish character to launch");
    if (CameraFollower* rig = Rig(engine()))
        rig->FocusOnFlyingCharacter(FinishCharacter_Root, Offset);
}

}  // namespace chonk
