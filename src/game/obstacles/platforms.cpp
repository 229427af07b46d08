// Raised bonus platforms and drops, and the runner's high jump and glide beside them.
#include "game/game_run.h"
#include "game/obstacles/platforms.h"

#include "game/device/sound_manager.h"
#include "game/state/game_data.h"
#include "game/runner/player_controller.h"
#include "platform/services/analytics.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

#include <algorithm>
#include <string>

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

namespace {

// Where the bonus jump ends, whatever the fan's own height: the top of the platform's deck.
constexpr float kPeakHeight = 95.0f;
constexpr float kPlatformHeight = 90.0f;

}  // namespace

// ---- the drop ----------------------------------------------------------------------------------

void DropdownManager::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (PlayerController* pc = GameRun::of(engine()).Runner()) pc->DropingDown(LandingPoint);
}

void DropdownManager::Describe(eng::FieldList<DropdownManager>& f) {
    f.add("LandingPoint", &DropdownManager::LandingPoint);
}

// ---- the runner's high jump --------------------------------------------------------------------

void PlayerController::JumpUp(eng::Ref<eng::Transform> Trampoline) {
    eng::Transform* fan = Trampoline.get();
    if (!fan) return;  // the fan is gone: nothing to jump from, the run goes on
    SoundManager::Shot(engine(), SoundType::Rewarded);
    const eng::Services& s = engine().services();
    if (s.analytics)
        s.analytics->custom(
            eng::AnalyticsKind::GameData,
            {"Level_" + std::to_string(GameData::VisibleCoreLevelNo(engine())), "Bonus_Jump"});

    TakeOver();
    eng::Rigidbody* rb = RB_.get();
    if (rb) rb->setVelocity(Vec3(0));
    DisableFixRotations();
    SwitchAnimation(State::TrampolineJump);

    // The hop's target: 2.25 below the fan (kept for the rest of the level).
    const Vec3 fanPos = fan->position();
    eng::Object& target = engine().createObject("BonusJumpTarget");
    target.transform().setPosition(fanPos - Vec3(0, 2.25f, 0));

    const float startZ = transform().position().z;
    eng::Tweens& tw = tweens();

    // Steer the body onto the fan's X during the hop. Made before the hop so that each frame
    // it moves first and the hop's own moves of the body start from its new X.
    if (rb) {
        eng::Ref<eng::Rigidbody> body(rb);
        tw.to(
              body, [body] { return body ? body->position().x : 0.0f; },
              [body](float x) {
                  if (eng::Rigidbody* b = body.get()) {
                      Vec3 p = b->position();
                      p.x = x;
                      b->setPosition(p);
                  }
              },
              fanPos.x, 1.0f)
            .setEase(eng::Ease::Linear);
    } else {
        tw.moveX(transform(), fanPos.x, 1.0f).setEase(eng::Ease::Linear);
    }

    JumpForTrampoline({eng::Ref<eng::Transform>(&target.transform())}, Trampoline, {}, true);

    // Blown up: the rest of the hop is dropped and the body follows the transform from here.
    tw.moveY(transform(), kPeakHeight, 2.0f)
        .setEase(eng::Ease::InOutSine)
        .setDelay(1.0f)
        .onStart([this] {
            if (eng::Rigidbody* b = RB_.get()) {
                tweens().kill(*b);
                b->isKinematic = true;
            }
        })
        .onComplete([this] {
            tweens().moveZ(transform(), 3.0f, 0.5f).setRelative().setEase(eng::Ease::Linear);
            tweens()
                .moveY(transform(), kPlatformHeight, 0.5f)
                .setEase(eng::Ease::InCubic)
                .onComplete([this] { LandingOnPlatform(); });
        });
    tw.moveZ(transform(), startZ + 6.0f, 1.5f).setEase(eng::Ease::OutCubic).setDelay(1.0f);
}

void PlayerController::LandingOnPlatform() {
    HandBack();
    if (eng::Rigidbody* rb = RB_.get()) rb->isKinematic = false;
    EnableFixRotations();
    // IsCharacterOnHurdle stays as the hop left it: the next obstacle clears it.
}

// ---- the runner's glide ------------------------------------------------------------------------

void PlayerController::DropingDown(eng::Ref<eng::Transform> landingPoint) {
    eng::Transform* landing = landingPoint.get();
    if (!landing) {
        log().write("DropingDown: the drop has no landing point");
        return;
    }
    SetOnHurdle(true);
    AllowInput(false);
    if (eng::Rigidbody* rb = RB_.get()) {
        rb->constraints = eng::RigidbodyConstraints::None;
        rb->constraints = eng::RigidbodyConstraints::FreezeRotation;
    }

    eng::Tweens& tw = tweens();
    if (eng::Object* wings = Wings_.get()) {
        // A fold of an earlier glide must not hide the wings during this one.
        tw.kill(wings->transform());
        wings->setActive(true);
        wings->transform().setLocalScale(Vec3(0));
        tw.scale(wings->transform(), Vec3(1, 0.5f, 0.5f), 0.5f).setEase(eng::Ease::OutBack);
    }
    SwitchAnimation(State::Flying);

    const Vec3 end = landing->position();
    tw.moveY(transform(), end.y, 2.0f).setEase(eng::Ease::InSine);
    tw.moveZ(transform(), end.z, 2.0f)
        .setEase(eng::Ease::Linear)
        .onUpdate([this] {
            // The player steers on the way down, inside the corridor.
            if (eng::Rigidbody* rb = RB_.get()) rb->setVelocity(Vec3(0));
            transform().setPosition(SteppedSideways(transform().position()));
        })
        .onComplete([this] {
            if (eng::Rigidbody* rb = RB_.get()) {
                rb->constraints = eng::RigidbodyConstraints::FreezePositionY;
                rb->constraints = eng::RigidbodyConstraints::FreezeRotation;
            }
            HandBack();
            SetOnHurdle(false);
            eng::Object* wings = Wings_.get();
            if (!wings) return;
            eng::Ref<eng::Object> folded(wings);
            tweens()
                .scale(wings->transform(), Vec3(0), 0.5f)
                .setEase(eng::Ease::InBack)
                .onComplete([folded] {
                    if (eng::Object* w = folded.get()) w->setActive(false);
                });
        });
}

}  // namespace chonk
