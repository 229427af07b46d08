// The enemy wrestler: the opponent in the ring, or a gate keeper at an animation gate. It plays
// the bout moves it is given; in the ring, after each of its moves it either returns to idle
// or, when the bout manager finds it dead, hides the health display and completes the level.
// A gate keeper gets one receiving move and no routine.
#pragma once

#include "game/wrestling/combos.h"
#include "platform/core/fields.h"
#include "platform/core/timing.h"

#include <string>

namespace eng {
class Animator;
}

namespace chonk {

class WrestlingEnemy : public eng::Component {
    ENG_COMPONENT(WrestlingEnemy)
  public:
    Combos EnemyState = Combos::Idle;
    eng::Ref<eng::Animator> Anim_;  // designer: "_Anim"
    std::string AnimAvatar;         // designer: bone mapping of its bout animations

    void SwitchAnimation(Combos state);
    // After the current move's clip: the death test, then idle.
    void ResetToIdle();
    eng::RoutineId SwitchAnimationWithDelay(float Delay, Combos state);
    float GetAnimationTime(const std::string& ClipName) const;
    void SetupEnemy() { EnemyState = Combos::Idle; }
    void ResetEnemy() {}

    static void Describe(eng::FieldList<WrestlingEnemy>& f);
};

}  // namespace chonk
