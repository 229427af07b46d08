/*
 * Each frame turns the runner's body fat into a fraction of its maximum and places the wings by
 * it. The runner is looked up once, in Start; if there is no game manager then, pc stays as it was
 * and an empty one leaves the wings untouched.
 */
#include "game/runner/wings.h"

#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"

namespace chonk {

void WingsManager::Start() {
    if (GameManager* gm = GameRun::of(engine()).gameManager.get()) pc = gm->Player;
}

void WingsManager::Update() { RearrangeWings(); }

void WingsManager::RearrangeWings() {
    PlayerController* runner = pc.get();
    if (!runner) return;
    fatOffset = static_cast<float>(runner->fat().value()) / static_cast<float>(BodyFat::kMax);
    // Fat below 0 counts as 0, so -20 gives -0.1 and then t = 0; fat 100 gives t = 0.5 and wings
    // at x = -0.0725 and 0.0725.
    const float t = eng::clamp01(fatOffset);
    transform().setLocalPosition(eng::Vec3(0, 0, -0.185f * t));
    if (eng::Transform* left = LeftWing_.get()) {
        leftOffset = left->localPosition();
        leftOffset.x = -0.145f * t;
        left->setLocalPosition(leftOffset);
    }
    if (eng::Transform* right = RightWing_.get()) {
        rightOffset = right->localPosition();
        rightOffset.x = 0.145f * t;
        right->setLocalPosition(rightOffset);
    }
}

void WingsManager::Describe(eng::FieldList<WingsManager>& f) {
    f.add("_LeftWing", &WingsManager::LeftWing_).add("_RightWing", &WingsManager::RightWing_);
}

}  // namespace chonk
