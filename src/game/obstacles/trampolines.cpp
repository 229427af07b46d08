// Trampoline runs and the bonus spring pad, with the runner's hops, landing and fall beside them.
#include "game/game_run.h"
#include "game/obstacles/trampolines.h"

#include "game/camera/camera_follower.h"
#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/flow/game_manager.h"
#include "game/runner/player_controller.h"
#include "platform/motion/animation.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

namespace {

constexpr float kHopRise = 4.5f;  // above the target, reached in the first half second
constexpr float kHopDrop = 4;     // back down in the second half: ends 0.5 above the target
constexpr float kHalfHop = 0.5f;
constexpr float kHop = 1;
constexpr float kLandingRise = 2.5f;  // above the landing point, up and back down
constexpr float kLandingWait = 1;     // standing still before the input comes back
constexpr float kFailDrop = 10;
constexpr float kFailSeconds = 2;
const Vec3 kBounceFxOffset(0, 1.6f, 0);

void LockCameraHeight(eng::Engine& e, bool locked) {
    GameManager* gm = GameRun::of(e).gameManager.get();
    if (CameraFollower* rig = gm ? gm->Camera_Manager.get() : nullptr) rig->LockYAxis = locked;
}

// A tween of one world axis (1 = Y, 2 = Z) of a physics body, keyed by the body. The body is
// placed at once (not at the next step), so the runner's own per-step sideways move starts
// from the hop's height and depth.
eng::Tween BodyAxis(eng::Tweens& tw, eng::Ref<eng::Rigidbody> body, int axis, float end,
                    float duration) {
    return tw.to(
        body, [body, axis] { return body ? body->position()[axis] : 0.0f; },
        [body, axis](float v) {
            if (eng::Rigidbody* b = body.get()) {
                Vec3 p = b->position();
                p[axis] = v;
                b->setPosition(p);
            }
        },
        end, duration);
}

}  // namespace

// ---- the run's trigger volumes
// -------------------------------------------------------------------

void TrampolineManager::MakePlayerJump() {
    PlayerController* pc = GameRun::of(engine()).Runner();
    if (!pc) return;
    PlayerController::TrampolineAnimators anims = animators;
    if (anims.size() < Trampoline.size()) anims.resize(Trampoline.size());
    pc->JumpForTrampoline(Trampoline, LandingPoint, anims, false);
}

void TrampolineManager::ChangeAnimation() {
    if (isChanged) return;
    isChanged = true;
    if (PlayerController* pc = GameRun::of(engine()).Runner())
        pc->SwitchAnimation(State::TrampolineBounce);
}

void TrampolineManager::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (Flag)
        ChangeAnimation();
    else
        MakePlayerJump();
}

void TrampolineManager::Describe(eng::FieldList<TrampolineManager>& f) {
    f.add("Trampoline", &TrampolineManager::Trampoline)
        .add("LandingPoint", &TrampolineManager::LandingPoint)
        .add("animators", &TrampolineManager::animators)
        .add("Flag", &TrampolineManager::Flag)
        .add("isChanged", &TrampolineManager::isChanged)
        .method("MakePlayerJump", &TrampolineManager::MakePlayerJump)
        .method("ChangeAnimation", &TrampolineManager::ChangeAnimation);
}

// ---- the spring pad
// ------------------------------------------------------------------------------

void SpringJump::SpringPopAnimation() {
    if (eng::Object* icon = AdIcon.get()) icon->setActive(false);
}

void SpringJump::Describe(eng::FieldList<SpringJump>& f) {
    f.add("AdIcon", &SpringJump::AdIcon)
        .method("SpringPopAnimation", &SpringJump::SpringPopAnimation);
}

// ---- the runner's side
// ---------------------------------------------------------------------------

void PlayerController::JumpForTrampoline(Targets trampolines, eng::Ref<eng::Transform> landingPoint,
                                         TrampolineAnimators anims, bool IsRewarded) {
    // The touch no longer starts or stops the run; steering goes on while IsMoveable holds.
    AllowInput(false);
    SetOnHurdle(true);
    LockCameraHeight(engine(), !IsRewarded);
    if (eng::Rigidbody* rb = RB_.get()) {
        rb->setVelocity(Vec3(0));
        rb->constraints = eng::RigidbodyConstraints::None;
        rb->constraints = eng::RigidbodyConstraints::FreezeRotation;
    }
    DisableFixRotations();
    SwitchAnimation(State::TrampolineJump);
    Jump(std::move(trampolines), landingPoint, std::move(anims), IsRewarded);
}

void PlayerController::Jump(Targets trampolines, eng::Ref<eng::Transform> landingPoint,
                            TrampolineAnimators anims, bool IsRewarded) {
    const size_t index = static_cast<size_t>(std::max(trampolineJumped, 0));
    if (index >= trampolines.size()) {
        // Every hop of this list is used up (a second run in one level): only the landing is
        // left, when there is one to make.
        if (!anims.empty()) LandingAnimation(landingPoint);
        return;
    }
    eng::Ref<eng::Transform> target = trampolines[index];
    JumpAnimation(target, [this, trampolines, landingPoint, anims, IsRewarded, target] {
        if (!IsRewarded && !IsHitTrampoline_) {
            FellDown();
            return;
        }
        // The bonus high jump brings no animators: its hop ends here and its own motion goes on.
        if (anims.empty()) return;
        const size_t i = static_cast<size_t>(trampolineJumped);
        if (i < anims.size())
            if (eng::Animator* a = anims[i].get()) a->setTrigger("Play");
        SpawnBounceFx(target);
        Vibration::Vibrate(*this, 10);
        trampolineJumped += 1;
        if (static_cast<size_t>(trampolineJumped) < trampolines.size())
            Jump(trampolines, landingPoint, anims, IsRewarded);
        else
            LandingAnimation(landingPoint);
    });
}

void PlayerController::JumpAnimation(eng::Ref<eng::Transform> destination,
                                     std::function<void()> OnComplete) {
    eng::Ref<eng::Rigidbody> body = RB_;
    eng::Transform* dest = destination.get();
    if (!body || !dest) {  // nothing to move: the hop still takes its second
        DelayedCall(kHop, [OnComplete] {
            if (OnComplete) OnComplete();
        });
        return;
    }
    eng::Tweens& tw = tweens();
    const Vec3 d = dest->position();
    eng::Sequence hop = tw.sequence(body);
    hop.onUpdate([body] {
           if (eng::Rigidbody* b = body.get()) b->setVelocity(Vec3(0));
       })
        .append(BodyAxis(tw, body, 1, d.y + kHopRise, kHalfHop).setEase(eng::Ease::OutQuad))
        .join(BodyAxis(tw, body, 2, d.z, kHop).setEase(eng::Ease::Linear))
        // The way down is part of the hop, so the hop ends where the drop does.
        .insert(
            kHalfHop,
            BodyAxis(tw, body, 1, d.y + kHopRise - kHopDrop, kHalfHop).setEase(eng::Ease::InQuad))
        .onComplete([OnComplete] {
            if (OnComplete) OnComplete();
        });
}

void PlayerController::LandingAnimation(eng::Ref<eng::Transform> landingPoint) {
    eng::Ref<eng::Rigidbody> body = RB_;
    auto landed = [this] {
        EnableFixRotations();
        SwitchAnimation(State::TrampolineLand);
        if (eng::Rigidbody* rb = RB_.get()) {
            rb->constraints = eng::RigidbodyConstraints::FreezePositionY;
            rb->constraints = eng::RigidbodyConstraints::FreezeRotation;
        }
        LockCameraHeight(engine(), false);
        DelayedCall(kLandingWait, [this] {
            HandBack();
            SetOnHurdle(false);
        });
    };
    eng::Transform* lp = landingPoint.get();
    if (!body || !lp) {  // nowhere to land: the runner comes down where it is
        DelayedCall(kHop, landed);
        return;
    }
    eng::Tweens& tw = tweens();
    const Vec3 p = lp->position();
    BodyAxis(tw, body, 1, p.y + kLandingRise, kHalfHop)
        .setEase(eng::Ease::OutQuad)
        .setLoops(2, eng::LoopType::Yoyo);
    BodyAxis(tw, body, 2, p.z, kHop).setEase(eng::Ease::Linear).onComplete(landed);
}

void PlayerController::FellDown() {
    eng::Tweens& tw = tweens();
    tw.kill(transform());  // the runner's own tweens; those of its body play on
    if (eng::Rigidbody* rb = RB_.get()) rb->isKinematic = true;
    SwitchAnimation(State::RopeFallLeft);
    tw.moveY(transform(), transform().position().y - kFailDrop, kFailSeconds)
        .setEase(eng::Ease::Linear);
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        gm->LevelFailed("Failed To Bouce on Trempoline");
}

void PlayerController::SpawnBounceFx(eng::Ref<eng::Transform> spawnPoint) {
    SoundManager::Shot(engine(), SoundType::Bounce);
    eng::Transform* fx = BounceFX_.get();
    eng::Transform* at = spawnPoint.get();
    if (!fx || !at) return;
    // The effect stays on the trampoline for the rest of the level.
    eng::Object& clone = engine().instantiate(fx->object(), at, false);
    clone.transform().setLocalPosition(kBounceFxOffset);
    clone.transform().setLocalScale(Vec3(1));
}

}  // namespace chonk
