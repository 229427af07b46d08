// Walls, bricks and props, and the runner's punches, hops and knock-backs beside them.
#include "game/game_layers.h"
#include "game/game_run.h"
#include "game/obstacles/walls.h"

#include "game/camera/camera_follower.h"
#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/flow/game_manager.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/base/random.h"
#include "platform/render/render.h"
#include "platform/motion/tween.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

namespace {

bool IsRunner(const eng::Collider& other) { return other.object().compareTag("Player"); }

// A float in its shortest decimal form: 4 -> "4", 12.5 -> "12.5", 100 -> "100". (Not by
// std::to_chars: the browser build's standard library has none for floating point.) Digits
// are added until the text reads back as the same float; the whole part is never cut short.
std::string FloatText(float v) {
    // Roomy enough for the longest result, a sign, nine digits, a point and an exponent.
    char buf[48];
    const float mag = std::fabs(v);
    // Start at the width of the whole part, or %g would turn 100 into "1e+02". For 12.5 the log
    // gives 1.09, so the count is 2: two digits read back as 12, three give "12.5" and the loop
    // ends. Values below 1, infinities and NaN start at one digit.
    int digits = mag >= 1.0f && std::isfinite(mag) ? int(std::floor(std::log10(mag))) + 1 : 1;
    for (int p = std::clamp(digits, 1, 9);; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, double(v));
        // Nine significant digits are enough to restore any float. The limit also ends the loop
        // for NaN, which never equals itself.
        if (p >= 9 || std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

// ---- bricks ----------------------------------------------------------------------------------

void WallBrickManager::HitBrick(float minForce, float maxForce) {
    // The flag is never cleared again: a brick still touching the runner can be hit again.
    if (!IsAllowedToBreak) return;
    eng::Rigidbody* rb = Rb_.get();
    // Setup left the body kinematic, and a kinematic body does not react to the impulse below.
    if (rb) rb->isKinematic = false;
    log().write(FloatText(minForce) + " , " + FloatText(maxForce));
    eng::Random& rnd = random();
    const float f = rnd.range(minForce, maxForce);
    const int k = rnd.range(-1, 2);
    if (rb)
        rb->addForce(Vec3(0, 0, 1) * f + Vec3(0, 1, 0) * static_cast<float>(k),
                     eng::ForceMode::Impulse);
    log().write("Applied Force");
    // Called by the name that Describe registers, so renaming the method means changing both
    // strings.
    invoke("UpdateLayer", 2);
    // The brick lies about for a while, then shrinks away.
    eng::Ref<eng::Object> self(&object());
    // The delay is 3.5 to 4 s and the shrinking 0.5 s, so the brick is switched off 4 to 4.5 s
    // after the hit. The callback goes through a Ref because the brick may be gone by then.
    tweens()
        .scale(transform(), 0.0f, 0.5f)
        .setEase(eng::Ease::InBack)
        .setDelay(3.0f + rnd.range(0.5f, 1.0f))
        .onComplete([self] {
            if (eng::Object* o = self.get()) o->setActive(false);
        });
}

// Runs 2 s after the hit, so until then the flying brick keeps the layer it was placed with.
void WallBrickManager::UpdateLayer() { object().setLayer(layers::IgnorePlayer); }

// Finds the body and makes it kinematic, which keeps the wall standing until HitBrick releases it.
// Without a body Rb_ is null, and a hit then only logs and shrinks the brick.
void WallBrickManager::Setup() {
    Rb_ = eng::Ref<eng::Rigidbody>(object().getComponent<eng::Rigidbody>());
    if (eng::Rigidbody* rb = Rb_.get()) rb->isKinematic = true;
}

// Has no effect until the wall has set IsAllowedToBreak, so a runner who is too light passes no
// force to the bricks.
void WallBrickManager::OnTriggerEnter(eng::Collider& other) {
    if (IsRunner(other)) HitBrick(4, 5);
}

void WallBrickManager::Describe(eng::FieldList<WallBrickManager>& f) {
    f.add("_Rb", &WallBrickManager::Rb_)
        .add("IsAllowedToBreak", &WallBrickManager::IsAllowedToBreak)
        .method("UpdateLayer", &WallBrickManager::UpdateLayer)
        .method("Setup", &WallBrickManager::Setup);
}

// ---- brick and steel walls ---------------------------------------------------------------------

bool BreakableWallManager::CheckForFat() {
    // A missing runner counts as not fat enough.
    PlayerController* pc = GameRun::of(engine()).Runner();
    return pc && runner::BreaksWall(pc->fat(), RequireFat);
}

// Either breaks the wall or throws the runner back. The bricks are released before BreakWall
// starts pushing the body, since each one flies off only when the runner reaches its own trigger.
void BreakableWallManager::BrickWall() {
    PlayerController* pc = GameRun::of(engine()).Runner();
    if (!pc) return;
    if (!CheckForFat()) {
        pc->MakePlayerFallBack();
        return;
    }
    EnableAllBricks();
    SoundManager::Shot(engine(), SoundType::Bricks, 0.5f);
    pc->BreakWall();
}

void BreakableWallManager::SteelWall() {
    PlayerController* pc = GameRun::of(engine()).Runner();
    if (!pc) return;
    if (!CheckForFat()) {
        pc->MakePlayerFallBack();
        return;
    }
    // The panels are swapped shortly after the punch starts. BreakWall moves 7.5 units in 0.5 s,
    // so at 0.1 s the runner is about 1.5 units further on.
    invoke("EnableBrokenWall", 0.1);
    SoundManager::Shot(engine(), SoundType::SteelWall, 0.5f);
    pc->BreakWall();
}

void BreakableWallManager::EnableAllBricks() {
    for (auto& brick : Bricks)
        if (WallBrickManager* b = brick.get()) b->IsAllowedToBreak = true;
}

// Swaps the intact panel for the broken one and throws that at once, without waiting for a touch.
// The flag must be set before HitBrick, which otherwise returns straight away. With no broken
// panel assigned, the intact one still disappears.
void BreakableWallManager::EnableBrokenWall() {
    if (eng::Object* intact = NormalSteelWall.get()) intact->setActive(false);
    WallBrickManager* broken = BrokenSteelWall.get();
    if (!broken) return;
    broken->object().setActive(true);
    broken->IsAllowedToBreak = true;
    if (eng::Rigidbody* rb = broken->Rb_.get()) rb->isKinematic = false;
    broken->HitBrick(12, 15);
}

// Rebuilds the list from the child bricks and locks each one again. Clearing first keeps a
// repeated call from listing a brick twice.
void BreakableWallManager::GetAllBricks() {
    Bricks.clear();
    for (WallBrickManager* b : object().getComponentsInChildren<WallBrickManager>(false)) {
        b->IsAllowedToBreak = false;
        Bricks.emplace_back(b);
    }
}

void BreakableWallManager::OnTriggerEnter(eng::Collider& other) {
    if (!IsRunner(other)) return;
    if (IsSingleSteeelWall)
        SteelWall();
    else
        BrickWall();
}

void BreakableWallManager::Describe(eng::FieldList<BreakableWallManager>& f) {
    f.add("RequireFat", &BreakableWallManager::RequireFat)
        .add("IsSingleSteeelWall", &BreakableWallManager::IsSingleSteeelWall)
        .add("NormalSteelWall", &BreakableWallManager::NormalSteelWall)
        .add("BrokenSteelWall", &BreakableWallManager::BrokenSteelWall)
        .add("Bricks", &BreakableWallManager::Bricks)
        .method("EnableBrokenWall", &BreakableWallManager::EnableBrokenWall)
        .method("EnableAllBricks", &BreakableWallManager::EnableAllBricks)
        .method("GetAllBricks", &BreakableWallManager::GetAllBricks);
}

// ---- props -------------------------------------------------------------------------------------

void HitableObj::OnHit(eng::Ref<eng::Transform> item, Vec3 direction) {
    eng::Transform* t = item.get();
    PlayerController* pc = GameRun::of(engine()).Runner();
    if (!t || !pc) return;
    const float fat = static_cast<float>(pc->fat().value());
    // The heavier the runner, the stronger the tilt: a fat of 80 draws factors between 4 and 8, so
    // a direction.x of 0.5 gives an X angle of -2 to -4 degrees.
    randX = random().range(fat / 20.0f, fat / 10.0f);
    randZ = random().range(fat / 20.0f, fat / 10.0f);
    // Y is kept so the item does not turn on the spot. The target is absolute, so repeated hits do
    // not add up.
    RandRotation = Vec3(-direction.x * randX, t->eulerAngles().y, -direction.z * randZ);
    eng::Tween tw = tweens().rotate(*t, RandRotation, 0.25f);
    if (!Behaviour.empty()) tw.setEase(Behaviour);
}

// Turns this object itself, using the RandRotation left by the last item that was hit.
void HitableObj::OnHit() {
    eng::Tween tw = tweens().rotate(transform(), RandRotation, 0.5f);
    if (!Behaviour.empty()) tw.setEase(Behaviour);
}

void HitableObj::OnTriggerEnter(eng::Collider& other) {
    if (!IsRunner(other)) return;
    // Measured from the runner to this object, not to each item, so all the items share one
    // direction.
    hitDirection = transform().position() - other.transform().position();
    const float len = glm::length(hitDirection);
    // With both at the same point there is no direction, and dividing by the length would give
    // NaN; forward is used instead.
    const Vec3 dir = len > 1e-6f ? hitDirection / len : Vec3(0, 0, 1);
    for (auto& item : Items) OnHit(item, dir);
}

void HitableObj::Describe(eng::FieldList<HitableObj>& f) {
    f.add("Behaviour", &HitableObj::Behaviour).add("Items", &HitableObj::Items);
}

// ---- the runner's side
// ---------------------------------------------------------------------------

void PlayerController::BreakWall() {
    // Takes control from the player until done gives it back, on both paths below.
    TakeOver();
    eng::Rigidbody* rb = RB_.get();
    if (rb) rb->setVelocity(Vec3(0));
    // Read before the switch to the punch, so that done can restore the earlier animation.
    const State before = state().CurrentAnimation;
    SwitchAnimation(State::PunchWall);
    invoke("ShakeCamera", 0.15);
    auto done = [this, before] {
        HandBack();
        SwitchAnimation(before);
    };
    // Without a body there is nothing to push, so control returns at once instead of staying off.
    if (!rb) {
        done();
        return;
    }
    // The body is pushed through the wall: its bricks' triggers meet the runner on the way.
    // MoveBodyTo keeps the last push when the run resumes in the same step.
    eng::Ref<eng::Rigidbody> body(rb);
    eng::Ref<PlayerController> self(this);
    const float z0 = rb->position().z;
    tweens()
        .to(
            body, [body] { return body ? body->position().z : 0.0f; },
            [body, self](float z) {
                eng::Rigidbody* b = body.get();
                PlayerController* pc = self.get();
                if (!b || !pc) return;
                // Only Z is replaced; X and Y stay as the body has them at that moment.
                Vec3 p = b->position();
                p.z = z;
                pc->MoveBodyTo(p);
            },
            z0 + 7.5f, 0.5f)
        .setEase(eng::Ease::Linear)
        .onComplete(done);
}

// Shakes a helper transform and copies its local position into the camera's offset, since the
// camera rig places itself from UsedOffset.
void PlayerController::ShakeCamera() {
    Vibration::Vibrate(*this, 20);
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    eng::Ref<CameraFollower> rig = gm ? gm->Camera_Manager : eng::Ref<CameraFollower>();
    eng::Transform* shaker = Shaker.get();
    if (!shaker) return;
    // Taken once, before the shake. Each update adds to this fixed value, not to the last result:
    // from 5, shakes of 0.2 and then -0.1 give 5.2 and 4.9. The offset returns to its start only
    // if the shaker rests at local zero.
    const Vec3 offset = rig ? rig->UsedOffset : Vec3(0);
    eng::Ref<eng::Transform> shakerRef(shaker);
    eng::ShakeOptions o;
    o.vibrato = 10;
    o.randomness = 90;
    o.snapping = false;
    o.fadeOut = true;
    tweens().shakePosition(*shaker, 0.5f, 0.25f, o).onUpdate([rig, shakerRef, offset] {
        CameraFollower* r = rig.get();
        eng::Transform* s = shakerRef.get();
        if (r && s) r->UsedOffset = offset + s->localPosition();
    });
}

// The runner slides back 5 units in 0.5 s and stays stunned for 2 s more, so input returns 2.5 s
// after the hit.
void PlayerController::MakePlayerFallBack() {
    SoundManager::Shot(engine(), SoundType::Hurdle);
    TakeOver();
    if (eng::Rigidbody* rb = RB_.get()) rb->setVelocity(Vec3(0));
    SpawnHitWallFx();
    Vibration::Vibrate(*this, 10);
    // Straight to the stun, without restarting the animator.
    ShowWithoutRestart(State::HitFall);
    if (eng::Animator* anim = Anim_.get()) anim->setTrigger("HitFall");
    tweens()
        .localMoveZ(transform(), transform().localPosition().z - 5.0f, 0.5f)
        .setEase(eng::Ease::Linear)
        .onComplete([this] {
            // Input comes back after the stun; the run resumes at the next hold.
            DelayedCall(2, [this] { AllowInput(true); });
        });
    KnockBack();
}

void PlayerController::SpawnHitWallFx() {
    if (eng::Transform* fx = HitWallFx_.get()) {
        eng::Engine& e = engine();
        // A child of the runner, so the effect travels along with the slide back. It is removed
        // after 1 s.
        eng::Object& clone = e.instantiate(fx->object(), &transform(), false);
        clone.transform().setLocalScale(Vec3(2, 2, 2));
        clone.transform().setLocalPosition(Vec3(0, 1.5f, 0));
        e.destroy(clone, 1.0);
    }
    if (eng::ParticleSystem* stars = StunnedStars.get()) stars->play();
}

// Runs two tweens side by side, one for height and one for depth, and leaves the body to physics
// again once the forward one ends.
void PlayerController::JumpOverWall() {
    TakeOver();
    eng::Rigidbody* rb = RB_.get();
    if (rb) {
        rb->setVelocity(Vec3(0));
        rb->constraints = eng::RigidbodyConstraints::None;
        // This value is the one that holds: rotation is frozen while the position stays free for
        // the jump.
        rb->constraints = eng::RigidbodyConstraints::FreezeRotation;
    }
    const State before = state().CurrentAnimation;
    SwitchAnimation(State::JumpOver);
    eng::Tweens& tw = tweens();
    eng::Transform& t = transform();
    // Up and down: 0.1 s wait, 0.4 s rise, 0.35 s fall.
    tw.localMoveY(t, 1.35f, 0.4f)
        .setRelative()
        .setDelay(0.1f)
        .setEase(eng::Ease::OutQuad)
        .onComplete([this] {
            // Takes off the same 1.35 that the rise added, so the runner lands at its starting
            // height.
            tweens()
                .localMoveY(transform(), transform().localPosition().y - 1.35f, 0.35f)
                .setEase(eng::Ease::Linear);
        });
    // Forward over the wall, landing 0.1 s after it ends.
    tw.localMoveZ(t, 3.5f, 0.65f)
        .setRelative()
        .setDelay(0.1f)
        .setEase(eng::Ease::Linear)
        .onComplete([this, before] {
            // The forward move ends at 0.75 s and the fall at 0.85 s, so control is back for the
            // last 0.1 s of the drop.
            HandBack();
            SwitchAnimation(before);
            if (eng::Rigidbody* b = RB_.get()) {
                b->constraints = eng::RigidbodyConstraints::None;
                b->constraints = eng::RigidbodyConstraints::FreezeRotation;
            }
            transform().setLocalEulerAngles(Vec3(0));
        });
}

}  // namespace chonk
