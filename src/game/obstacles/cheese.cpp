// Cheese walls, and the runner's dive through their hole beside them.
#include "game/game_run.h"
#include "game/obstacles/cheese.h"

#include "game/flow/game_manager.h"
#include "game/runner/player_controller.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

namespace chonk {

using eng::Vec3;
using State = PlayerController::State;

// ---- the wall ----------------------------------------------------------------------------------

void CheeseWallManager::JumpThroughLeft() {
    log().write("GoingThroughLeft");
    if (PlayerController* pc = GameRun::of(engine()).Runner())
        pc->JumpThroughHole(MaxFat, eng::Ref<eng::Transform>(&transform()));
}

void CheeseWallManager::JumpThroughRight() {
    log().write("GoingThroughRight");
    if (PlayerController* pc = GameRun::of(engine()).Runner())
        pc->JumpThroughHole(MaxFat, eng::Ref<eng::Transform>(&transform()));
}

void CheeseWallManager::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (IsLeft)
        JumpThroughLeft();
    else
        JumpThroughRight();
}

void CheeseWallManager::Describe(eng::FieldList<CheeseWallManager>& f) {
    f.add("IsLeft", &CheeseWallManager::IsLeft)
        .add("MaxFat", &CheeseWallManager::MaxFat)
        .method("JumpThroughLeft", &CheeseWallManager::JumpThroughLeft)
        .method("JumpThroughRight", &CheeseWallManager::JumpThroughRight);
}

// ---- the runner's side -------------------------------------------------------------------------

void PlayerController::JumpThroughHole(float maxFat, eng::Ref<eng::Transform> hole) {
    SetOnHurdle(true);
    TakeOver();
    if (eng::Rigidbody* rb = RB_.get()) rb->setVelocity(Vec3(0));
    // Decided here, once: eating on the way through changes nothing.
    isStuck = !CheckIfPassable(maxFat);
    AlignPlayer(hole);
}

bool PlayerController::CheckIfPassable(float maxFat) { return runner::PassesHole(fat(), maxFat); }

void PlayerController::AlignPlayer(eng::Ref<eng::Transform> point) {
    eng::Transform* hole = point.get();
    if (!hole) {
        // No hole to dive through (its wall is gone): hand the run back rather than freeze.
        HandBack();
        SetOnHurdle(false);
        return;
    }
    eng::Tweens& tw = tweens();
    tw.moveX(transform(), hole->position().x, 0.5f).setEase(eng::Ease::Linear);
    tw.moveZ(transform(), transform().position().z + 2.0f, 0.5f)
        .setEase(eng::Ease::Linear)
        .onComplete([this, point] { JumpThroughCheeseHole(point); });
}

void PlayerController::JumpThroughCheeseHole(eng::Ref<eng::Transform> point) {
    SwitchAnimation(State::HoleJump);
    eng::Transform* hole = point.get();
    // Without its wall the dive still ends where it started from, and the outcome holds.
    const float holeZ = hole ? hole->position().z : transform().position().z;
    if (isStuck) {
        log().write("Is Stuck");
        tweens()
            .moveZ(transform(), holeZ + 1.5f, 0.5f)
            .setEase(eng::Ease::Linear)
            .onComplete([this] {
                SwitchAnimation(State::HoleStuck);
                // The runner stays in the hole: nothing hands the run back.
                invoke("StuckInCheese", 1.5);
            });
        return;
    }
    log().write("Is Not Stuck");
    tweens().moveZ(transform(), holeZ + 6.0f, 1.0f).setEase(eng::Ease::Linear).onComplete([this] {
        HandBack();
        SetOnHurdle(false);
    });
}

void PlayerController::StuckInCheese() {
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        gm->LevelFailed("Stuck In Cheese");
}

}  // namespace chonk
