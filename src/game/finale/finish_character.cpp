// The finish character's flight and ragdoll, and the ragdoll's skin.
#include "game/finale/finish_character.h"

#include "game/device/vibration_requests.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

#include <algorithm>

namespace chonk {

using eng::Vec3;

// Fat 130 gives distance 130, duration 2 s, rise 13, ragdoll at 1.8 s, completion at 4 s and a
// bounce of 13 units in 1 s. Fat 20 is raised to distance 30, whose 0.46 s is raised to 1 s, but
// its bounce still uses the real fat: 2 units in about 0.15 s.
FlightPlan PlanFlight(int fat) {
    FlightPlan p;
    p.distance = std::max(FinishCharacter::kMinDistance, static_cast<float>(fat));
    p.duration = std::max(FinishCharacter::kMinDuration, p.distance / FinishCharacter::kSpeed);
    p.rise = p.distance / 10.0f;
    p.ragdollAt = p.duration - p.duration / 10.0f;
    p.completedAt = p.duration + FinishCharacter::kCompleteDelay;
    // A negative fat (no power-bar tap after eating vegetables) would hop backwards over a
    // negative time: it does not hop at all.
    p.bounceDistance = std::max(0.0f, static_cast<float>(fat) / 10.0f);
    p.bounceDuration = p.bounceDistance / FinishCharacter::kBounceSpeed;
    return p;
}

namespace {

int RunnerFat(eng::Engine& e) {
    const PlayerController* pc = GameRun::of(e).Runner();
    return pc ? pc->fat().value() : 0;
}

// Adds a node before its children, so two trees of the same shape give lists that match index for
// index. EnableRagdoll pairs nodes by index and relies on this.
void CollectTree(eng::Transform& t, std::vector<eng::Ref<eng::Transform>>& out) {
    out.emplace_back(&t);
    for (eng::Transform* child : t.children()) CollectTree(*child, out);
}

}  // namespace

// ---- the character --------------------------------------------------------------------------

void FinishCharacter::Awake() {
    DisableRagdoll();
    // Kinematic, so that the tweens decide where the body goes and not gravity or collisions.
    if (eng::Rigidbody* rb = MainRB.get()) rb->isKinematic = true;
}

void FinishCharacter::GetRagdollOfCharacter() {
    // Both lists are emptied first, so a repeated call rebuilds them instead of appending a second
    // copy.
    CharacterRig.clear();
    RagdollRig.clear();
    if (eng::Object* c = Character.get()) CollectTree(c->transform(), CharacterRig);
    if (eng::Object* r = Ragdoll.get()) CollectTree(r->transform(), RagdollRig);
}

void FinishCharacter::DisableRagdoll() {
    if (eng::Animator* a = Anim.get()) a->setEnabled(true);
    if (eng::CapsuleCollider* c = MainCol.get()) c->isTrigger = false;
    isRagdollEnabled = false;
    if (eng::Object* c = Character.get()) c->setActive(true);
    if (eng::Object* r = Ragdoll.get()) r->setActive(false);
}

void FinishCharacter::EnableRagdoll() {
    if (eng::Animator* a = Anim.get()) a->setEnabled(false);
    if (eng::CapsuleCollider* c = MainCol.get()) c->isTrigger = true;
    isRagdollEnabled = true;
    if (eng::Object* c = Character.get()) c->setActive(false);
    if (eng::Object* r = Ragdoll.get()) r->setActive(true);
    // The ragdoll starts from the model's pose: bone positions only, in tree order (parents
    // first, so a moved parent does not drag a child already placed).
    const size_t n = std::min(CharacterRig.size(), RagdollRig.size());
    // Stopping at the shorter list keeps the index valid in both, and a pair with a missing node
    // is skipped without shifting the pairs after it.
    for (size_t k = 0; k < n; ++k) {
        eng::Transform* from = CharacterRig[k].get();
        eng::Transform* to = RagdollRig[k].get();
        if (from && to) to->setPosition(from->position());
    }
    // The body is released from kinematic before it gets its velocity, so that physics can carry
    // the push on.
    if (eng::Rigidbody* rb = RagdollMainRB.get()) {
        rb->isKinematic = false;
        rb->setVelocity(Vec3(0, 0, kRagdollPush));
    }
}

void FinishCharacter::FreezeRagdoll() {
    eng::Object* r = Ragdoll.get();
    // Before the takeover there is nothing to put to sleep, so the call does nothing.
    if (!r || !isRagdollEnabled) return;
    for (eng::Rigidbody* rb : r->getComponentsInChildren<eng::Rigidbody>()) rb->sleep();
}

void FinishCharacter::ApplyForce() {
    if (eng::Animator* a = Anim.get()) a->setTrigger("FreeFall");
    const FlightPlan plan = PlanFlight(RunnerFat(engine()));
    eng::Transform& t = transform();
    const Vec3 p = t.position();
    eng::Tweens& tw = tweens();
    // The end of this forward move is what starts the bounce; the vertical tween carries no
    // callback, so the hop is started once.
    tw.moveZ(t, p.z + plan.distance, plan.duration).setEase(curve).onComplete([this] {
        BounceEffect();
    });
    // Two yoyo loops of half the duration add up to the whole flight, so the height is back at its
    // start as the forward move ends. For a 2 s flight that is 1 s up and 1 s down.
    tw.moveY(t, p.y + plan.rise, plan.duration / 2)
        .setEase(eng::Ease::OutQuad)
        .setLoops(2, eng::LoopType::Yoyo);
    DelayedCall(plan.ragdollAt, [this] { EnableRagdoll(); });
    // The bodies are put to sleep before LevelCompleted, so the ragdoll is already at rest when
    // the level's ending begins.
    DelayedCall(plan.completedAt, [this, e = &engine()] {
        FreezeRagdoll();
        if (GameManager* gm = GameRun::of(*e).gameManager.get()) gm->LevelCompleted();
    });
}

void FinishCharacter::BounceEffect() {
    Vibration::Vibrate(*this, kBounceVibrationMs);
    // The plan is computed afresh from the current fat, and only its bounce values are used. Fat
    // 130 hops 13 units forward and 1.3 up, with 0.5 s for each half; fat 0 or less gives zero
    // distance and zero duration.
    const FlightPlan plan = PlanFlight(RunnerFat(engine()));
    eng::Transform& t = transform();
    const Vec3 p = t.position();
    eng::Tweens& tw = tweens();
    tw.moveZ(t, p.z + plan.bounceDistance, plan.bounceDuration).setEase(curve);
    tw.moveY(t, p.y + plan.bounceDistance / 10, plan.bounceDuration / 2)
        .setEase(eng::Ease::OutQuad)
        .setLoops(2, eng::LoopType::Yoyo);
}

eng::RoutineId FinishCharacter::DelayedCall(float delay, std::function<void()> callback) {
    return routines().delayedCall(*this, delay, std::move(callback));
}

void FinishCharacter::Describe(eng::FieldList<FinishCharacter>& f) {
    f.add("Anim", &FinishCharacter::Anim)
        .add("MainCol", &FinishCharacter::MainCol)
        .add("MainRB", &FinishCharacter::MainRB)
        .add("Character", &FinishCharacter::Character)
        .add("Ragdoll", &FinishCharacter::Ragdoll)
        .add("CharacterRig", &FinishCharacter::CharacterRig)
        .add("RagdollRig", &FinishCharacter::RagdollRig)
        .add("RagdollMainRB", &FinishCharacter::RagdollMainRB)
        .add("isRagdollEnabled", &FinishCharacter::isRagdollEnabled)
        .add("curve", &FinishCharacter::curve)
        .method("EnableRagdoll", &FinishCharacter::EnableRagdoll)
        .method("DisableRagdoll", &FinishCharacter::DisableRagdoll)
        .method("GetRagdollOfCharacter", &FinishCharacter::GetRagdollOfCharacter);
}

// ---- skin -----------------------------------------------------------------------------------

void FixedLocalPose::Awake() {
    // Whatever local pose the piece has at this moment is the one LateUpdate restores, so it must
    // not be displaced earlier.
    position_ = transform().localPosition();
    rotation_ = transform().localRotation();
}

void FixedLocalPose::LateUpdate() {
    eng::Transform& t = transform();
    // Writing only on a difference leaves an undisturbed piece alone. The exact comparison
    // suffices because the value written back is the stored one.
    if (t.localPosition() != position_) t.setLocalPosition(position_);
    if (t.localRotation() != rotation_) t.setLocalRotation(rotation_);
}

}  // namespace chonk
