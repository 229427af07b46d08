// Glass panes that crack or drop under the runner, pits, and the runner's sneak and falls.
#include "game/game_run.h"
#include "game/obstacles/glass.h"

#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/base/random.h"
#include "platform/motion/tween.h"

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

namespace {

// Switches the whole object that holds the collider, not just the collider; an empty reference is
// skipped.
void SetObjectActive(const eng::Ref<eng::BoxCollider>& c, bool active) {
    if (eng::BoxCollider* box = c.get()) box->object().setActive(active);
}

}  // namespace

// ---- the pane ----------------------------------------------------------------------------------

void GlassGroundManager::Awake() {
    flag = true;
    SetObjectActive(BrokenGlass, false);
    SetObjectActive(NormalGlass, true);
    // Kinematic shards ignore gravity and forces, so they stay in place until DropGlass lets them
    // go.
    for (auto& piece : BrokenPieces)
        if (eng::Rigidbody* rb = piece.get()) rb->isKinematic = true;
}

// Runs on entry and again on each stay, so it must bear being repeated: flag ends all testing once
// a drop is decided, while isGlassBroken only stops a second crack. A runner at 100 starts the
// crack; if it reaches 180 while still on the pane, the next test starts the drop as well.
void GlassGroundManager::CheckForFat() {
    PlayerController* pc = GameRun::of(engine()).Runner();
    if (!pc || !flag) return;
    const runner::GlassVerdict verdict = runner::GlassUnder(pc->fat());
    if (verdict == runner::GlassVerdict::Drops) {
        // Decided once: 1 s later the pane goes, whether or not the runner is still on it.
        flag = false;
        // The runner may be destroyed during the delay, so the reference is looked up again when
        // the call fires; the pane drops either way.
        eng::Ref<PlayerController> runner(pc);
        DelayedCall(1, [this, runner] {
            DropGlass();
            if (PlayerController* p = runner.get()) p->MakePlayerFall();
        });
    } else if (verdict == runner::GlassVerdict::Cracks) {
        if (isGlassBroken) return;
        isGlassBroken = true;
        DelayedCall(1, [this] { BreakGlass(); });
    }
}

void GlassGroundManager::BreakGlass() {
    SetObjectActive(BrokenGlass, true);
    SetObjectActive(NormalGlass, false);
}

void GlassGroundManager::DropGlass() {
    SoundManager::Shot(engine(), SoundType::GlassBroken, 0.5f);
    // Nothing holds the runner up any more.
    if (eng::BoxCollider* floor = BrokenGlass.get()) floor->setEnabled(false);
    // After a crack this object is already active; otherwise it appears now, with its collider
    // already off so that it cannot carry the runner.
    SetObjectActive(BrokenGlass, true);
    SetObjectActive(NormalGlass, false);
    eng::Random& rnd = random();
    for (auto& piece : BrokenPieces) {
        eng::Rigidbody* rb = piece.get();
        if (!rb) continue;
        rb->isKinematic = false;
        // Each push is a random vector at most 1 long, given as an impulse, so heavier shards move
        // off more slowly. The body must already be non-kinematic, or the push would have no
        // effect.
        rb->addForce(rnd.insideUnitSphere(), eng::ForceMode::Impulse);
        rb->addTorque(rnd.insideUnitSphere(), eng::ForceMode::Impulse);
    }
    // The shards freeze where they lie.
    DelayedCall(3, [this] {
        for (auto& piece : BrokenPieces)
            if (eng::Rigidbody* rb = piece.get()) rb->isKinematic = true;
    });
}

eng::RoutineId GlassGroundManager::DelayedCall(float delay, std::function<void()> callback) {
    return routines().delayedCall(*this, delay, std::move(callback));
}

void GlassGroundManager::OnTriggerEnter(eng::Collider& other) {
    // The step the runner steps on counts as a step on the pane.
    if (other.object().compareTag("Player")) CheckForFat();
}

void GlassGroundManager::OnTriggerStay(eng::Collider& other) {
    if (other.object().compareTag("Player")) CheckForFat();
}

void GlassGroundManager::Describe(eng::FieldList<GlassGroundManager>& f) {
    f.add("NormalGlass", &GlassGroundManager::NormalGlass)
        .add("BrokenGlass", &GlassGroundManager::BrokenGlass)
        .add("BrokenPieces", &GlassGroundManager::BrokenPieces)
        .add("flag", &GlassGroundManager::flag)
        .add("isGlassBroken", &GlassGroundManager::isGlassBroken)
        .method("BreakGlass", &GlassGroundManager::BreakGlass)
        .method("DropGlass", &GlassGroundManager::DropGlass);
}

// ---- the runner's side
// ---------------------------------------------------------------------------

void PlayerController::WalkOnGlass() {
    // Needs a matching WalkOnSolidGround: the base speed itself is overwritten, so a second entry
    // without an exit would cut it again.
    SetOnHurdle(true);
    SetBaseSpeed(runner::GlassSpeed(baseSpeed()));
    SetRunningStage(State::Sneak);
}

void PlayerController::WalkOnSolidGround() {
    SetOnHurdle(false);
    // A speed that is not a multiple of 3 loses its remainder over one glass floor.
    SetBaseSpeed(baseSpeed() * 3);
    CheckForFat();
}

// Called by the pane right after DropGlass, once the floor is gone. For a drop decided at 0 s, the
// runner falls at 1 s, its body is frozen at 3 s and the shards at 4 s.
void PlayerController::MakePlayerFall() {
    eng::Rigidbody* rb = RB_.get();
    if (rb) rb->constraints = eng::RigidbodyConstraints::None;  // it tumbles as it falls
    TakeOver();
    GameRun::of(engine()).controlManager.Is_CameraFollow_Allowed = false;
    if (rb) rb->setVelocity(Vec3(0));
    SwitchAnimation(State::RopeFallLeft);
    Vibration::BrakeGlassPattern(*this);
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        gm->LevelFailed("Fell from Glass");
    DelayedCall(2, [this] {
        if (eng::Rigidbody* b = RB_.get()) b->isKinematic = true;
    });
}

void PlayerController::MakePlayerFallForward() {
    Vibration::Vibrate(*this, 100);
    eng::Rigidbody* rb = RB_.get();
    if (rb) rb->constraints = eng::RigidbodyConstraints::None;
    TakeOver();
    if (rb) rb->setVelocity(Vec3(0));
    // The runner drops through the ground into the pit.
    eng::CapsuleCollider* capsule = object().getComponent<eng::CapsuleCollider>();
    // The capsule may sit on the body's object instead of on this one.
    if (!capsule && rb) capsule = rb->object().getComponent<eng::CapsuleCollider>();
    if (capsule) capsule->setEnabled(false);
    GameRun::of(engine()).controlManager.Is_CameraFollow_Allowed = false;
    SwitchAnimation(State::RopeFallLeft);
    // Only Z is tweened, so the height is left to the falling body while the runner moves 3
    // further on.
    tweens().moveZ(transform(), transform().position().z + 3.0f, 0.5f).setEase(eng::Ease::Linear);
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        gm->LevelFailed("Fell from Missing Pole");
    // Making the body kinematic ends the fall, which has no floor to stop it.
    DelayedCall(2, [this] {
        if (eng::Rigidbody* b = RB_.get()) b->isKinematic = true;
    });
}

}  // namespace chonk
