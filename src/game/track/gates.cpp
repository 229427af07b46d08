/*
 * Reacts when an object tagged "Player" leaves the gate's trigger, not when it enters, so the gate
 * stays up during the passage.
 */
#include "game/track/gates.h"

#include "platform/physics/physics.h"
#include "platform/motion/tween.h"

namespace chonk {

void GatesManager::OnTriggerExit(eng::Collider& other) {
    if (other.object().compareTag("Player")) HideGatesAnimation();
}

void GatesManager::HideGatesAnimation() {
    for (eng::MeshRenderer* pane : {GreenGlass_.get(), RedGlass_.get()}) {
        // Either pane may be unset, and front() needs a non-empty list.
        if (!pane || pane->sharedMaterials().empty()) continue;
        pane->setSharedMaterials({pane->sharedMaterials().front()});
    }
    // The callback runs a second later, so it checks through this reference that the gate still
    // exists.
    eng::Ref<eng::Object> self(&object());
    tweens().moveY(transform(), -15.0f, 1.0f).setEase(eng::Ease::Linear).onComplete([self] {
        if (eng::Object* o = self.get()) o->setActive(false);
    });
}

void GatesManager::Describe(eng::FieldList<GatesManager>& f) {
    f.add("_GreenGlass", &GatesManager::GreenGlass_).add("_RedGlass", &GatesManager::RedGlass_);
}

}  // namespace chonk
