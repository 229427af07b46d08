// The runner's body fat: eating, the running stage it selects, the fat bar and the body shape.
#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/motion/tween.h"

#include <algorithm>

namespace chonk {

// Fat and BodyPart_ must both be up to date before UpdateBodyFat, which reads the first for the
// bar and the target weight and the second as the index of the blend shape to change.
void RunnerCore::FoodCosumed(FoodType type, int foodPower) {
    Vibration::Vibrate(*this, 10);
    SoundManager::Shot(engine(),
                       type == FoodType::FastFood ? SoundType::GoodItem : SoundType::BadItem);
    Fat = Fat.eaten(foodPower);
    BodyPart_ = runner::BodyPartFor(CurrentType);
    UpdateBodyFat();
}

void RunnerCore::UpdateBodyFat() {
    const int f = Fat.value();
    CheckForFat();  // leaves the stage alone on a hurdle
    // GM is filled in Start; until then the run's own manager stands in, so the bar can already be
    // updated.
    GameManager* gm = GM ? GM.get() : GameRun::of(engine()).gameManager.get();
    if (gm)
        if (UIManager* ui = gm->UI_Manager.get()) ui->UpdateFatBar(static_cast<float>(f));
    eng::SkinnedMeshRenderer* body = Body_.get();
    if (!body) return;
    body->setBlendShapeWeight(0, 0);
    const float w = body->blendShapeWeight(BodyPart_);
    const float target = runner::BodyShapeWeight(Fat);
    // The tween runs on after this method returns, so it holds a Ref and looks the runner up at
    // each value.
    eng::Ref<RunnerCore> self(this);
    auto feed = [self](float v) {
        if (RunnerCore* pc = self.get()) pc->SetBlendShapeWeigth(v);
    };
    eng::Tweens& tw = tweens();
    if (w < target) {
        // Growth overshoots (or steps) through the designer's curve, then settles on target.
        const float a = SizeBehaviour_.evaluate(target / 100.0f);
        // With a target of 60 and a curve value of 1.2 at 0.6, the weight goes from w to 72 in
        // 0.15 s, then back to 60 in another 0.15 s.
        eng::Sequence seq = tw.sequence(*this);
        seq.append(tw.fromTo(*this, w, target * a, 0.15f, feed))
            .append(tw.fromTo(*this, target * a, target, 0.15f, feed))
            .setEase(eng::Ease::Linear);
    } else {
        tw.fromTo(*this, w, target, 0.25f, feed);
    }
}

void RunnerCore::KnockBack() {
    Fat = runner::KnockedBack(Fat);
    UpdateBodyFat();
}

// Changes the number alone: stage, bar and body shape follow at the next UpdateBodyFat.
// SetStartFat refreshes them at once.
void RunnerCore::SetFat(int fat) { Fat = BodyFat::of(fat); }

void RunnerCore::SetStartFat(int fat) {
    Fat = BodyFat::of(fat);
    BodyPart_ = runner::BodyPartFor(CurrentType);
    UpdateBodyFat();
}

void RunnerCore::MultiplyFat(int factor) { Fat = Fat.multiplied(factor); }

void RunnerCore::SetBlendShapeWeigth(float val) {
    if (eng::SkinnedMeshRenderer* body = Body_.get()) body->setBlendShapeWeight(BodyPart_, val);
}

}  // namespace chonk
