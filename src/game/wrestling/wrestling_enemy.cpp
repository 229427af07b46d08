/*
 * Plays the enemy's moves and, once a move's clip time has passed, either returns it to idle or
 * ends the bout as the player's win. SwitchAnimation records the move in EnemyState and
 * ResetToIdle takes its delay from that, so the move must be switched first. The enemy's health
 * lives in the bout manager, which is asked only when the delay is over.
 */
#include "game/wrestling/wrestling_enemy.h"

#include "game/flow/game_manager.h"
#include "game/ui/ui_manager.h"
#include "game/wrestling/health_manager.h"
#include "game/wrestling/wrestling_level_manager.h"
#include "platform/motion/animation.h"

namespace chonk {

void WrestlingEnemy::Describe(eng::FieldList<WrestlingEnemy>& f) {
    f.add("_Anim", &WrestlingEnemy::Anim_).add("AnimAvatar", &WrestlingEnemy::AnimAvatar);
}

void WrestlingEnemy::SwitchAnimation(Combos state) {
    EnemyState = state;
    eng::Animator* anim = Anim_.get();
    // The state is kept even without an animator; GetAnimationTime then gives 0.
    if (!anim) return;
    anim->setAvatar(AnimAvatar);
    anim->applyRootMotion = true;
    anim->setTrigger(ComboName(state));
}

float WrestlingEnemy::GetAnimationTime(const std::string& ClipName) const {
    eng::Animator* anim = Anim_.get();
    return anim ? anim->clipLength(ClipName) : 0.0f;
}

void WrestlingEnemy::ResetToIdle() {
    SwitchAnimationWithDelay(GetAnimationTime(ComboName(EnemyState)), Combos::Idle);
}

eng::RoutineId WrestlingEnemy::SwitchAnimationWithDelay(float Delay, Combos state) {
    return routines().delayedCall(*this, Delay, [this, state] {
        WrestlingLevelManager* bout = CurrentBout(engine());
        GameManager* gm = RunGameManager(engine());
        if (bout && bout->CheckForDeath(WrestlingLevelManager::ComboTurn::Enemy)) {
            UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
            if (auto* h = ui ? dynamic_cast<HealthManager*>(ui->Health_Manager.get()) : nullptr)
                h->DisableHealths();
            bout->BoutEnded(WrestlingLevelManager::ComboTurn::Player);
            if (gm) gm->LevelCompleted();
            // A dead enemy gets no idle trigger and keeps its last pose.
            return;
        }
        SwitchAnimation(state);
        if (eng::Animator* anim = Anim_.get()) anim->transform().setLocalPosition(eng::Vec3(0));
    });
}

}  // namespace chonk
