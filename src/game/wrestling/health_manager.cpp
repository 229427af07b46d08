/*
 * Keeps two percentages and shows them as texts and filled bars. The bout writes PlayerHealth or
 * EnemyHealth first and then calls UpdateHealths, which pushes both to the screen; a value of 45
 * gives the text "45" and a fill of 0.45. Enabling grows the object from nothing, and
 * DisableHealths shrinks it before deactivating it.
 */
#include "game/wrestling/health_manager.h"

#include "platform/motion/tween.h"
#include "platform/motion/tween_ui.h"
#include "platform/ui/ui.h"

#include <string>

namespace chonk {

void HealthManager::Describe(eng::FieldList<HealthManager>& f) {
    f.add("PlayerHealthText", &HealthManager::PlayerHealthText)
        .add("EnemyHealthText", &HealthManager::EnemyHealthText)
        .add("PlayerHealthImage", &HealthManager::PlayerHealthImage)
        .add("EnemyHealthImage", &HealthManager::EnemyHealthImage);
}

void HealthManager::OnEnable() {
    transform().setLocalScale(eng::Vec3(0));
    tweens().scale(transform(), eng::Vec3(1), 0.5f).setEase(eng::Ease::Linear);
}

void HealthManager::Start() {
    PlayerHealth = 100;
    EnemyHealth = 100;
}

void HealthManager::UpdateHealths() {
    // Each widget is tested separately, so a display with a bar but no text still works.
    if (eng::Text* t = PlayerHealthText.get()) t->text = std::to_string(PlayerHealth);
    if (eng::Text* t = EnemyHealthText.get()) t->text = std::to_string(EnemyHealth);
    if (eng::Image* bar = PlayerHealthImage.get())
        eng::fillTo(tweens(), *bar, static_cast<float>(PlayerHealth) / 100.0f, 0.25f)
            .setEase(eng::Ease::Linear);
    if (eng::Image* bar = EnemyHealthImage.get())
        eng::fillTo(tweens(), *bar, static_cast<float>(EnemyHealth) / 100.0f, 0.25f)
            .setEase(eng::Ease::Linear);
}

void HealthManager::DisableHealths() {
    // The callback holds a reference instead of `this`, and does nothing if the object is gone
    // when the shrinking ends.
    eng::Ref<eng::Object> self(&object());
    tweens().scale(transform(), eng::Vec3(0), 0.5f).setEase(eng::Ease::Linear).onComplete([self] {
        if (eng::Object* o = self.get()) o->setActive(false);
    });
}

}  // namespace chonk
