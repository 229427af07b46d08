/*
 * Keeps a food model hovering from Start until an object tagged "Player" touches its trigger. The
 * contact passes Type and Power to the run's runner, then removes the item, even when there is no
 * runner to feed.
 */
#include "game/track/food.h"

#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

namespace chonk {

void FoodManager::Start() { HoveringAnimation(); }

void FoodManager::HoveringAnimation() {
    eng::Transform* item = Item.get();
    if (!item) return;
    eng::Tweens& tw = tweens();
    tw.localRotateBy(*item, eng::Vec3(0, 360, 0), 4)
        .setEase(eng::Ease::Linear)
        .setLoops(-1, eng::LoopType::Restart);
    // The bob starts from the model's current height and the pulse from its current scale, so
    // starting them again in mid-swing would shift both.
    tw.localMoveY(*item, item->localPosition().y + 0.5f, 2)
        .setEase(eng::Ease::InOutSine)
        .setLoops(-1, eng::LoopType::Yoyo);
    tw.scale(*item, item->localScale() + eng::Vec3(0.1f), 2)
        .setEase(eng::Ease::Linear)
        .setLoops(-1, eng::LoopType::Yoyo);
}

void FoodManager::OnTriggerEnter(eng::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    if (PlayerController* pc = GameRun::of(engine()).Runner()) pc->FoodCosumed(Type, Power);
    RemoveItem();
}

void FoodManager::RemoveItem() {
    eng::Engine& e = engine();
    if (eng::Object* fx = Particle.get()) {
        eng::Object& clone =
            e.instantiate(*fx, transform().position() + eng::Vec3(0, 0.5f, 0), eng::identityQuat());
        // The clone is an object of its own, so it outlives the food and needs its own removal
        // after half a second.
        e.destroy(clone, 0.5);
    }
    ResetItem();
    e.destroy(object());
}

void FoodManager::ResetItem() {
    tweens().kill(transform());
    // The hover tweens run on the model's transform and loop without end, so killing those of the
    // food's own transform would not stop them.
    if (eng::Transform* item = Item.get()) tweens().kill(*item);
}

void FoodManager::Describe(eng::FieldList<FoodManager>& f) {
    f.addEnum("Type", &FoodManager::Type, {"FastFood", "Vegetable"})
        .add("Power", &FoodManager::Power)
        .add("Particle", &FoodManager::Particle)
        .add("Item", &FoodManager::Item);
}

}  // namespace chonk
