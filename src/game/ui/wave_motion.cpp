/*
 * Starts an endless sideways sway on each listed element, staggered by its place in the list and
 * alternating in direction.
 */
#include "game/ui/wave_motion.h"

#include "platform/core/scene.h"
#include "platform/motion/tween.h"

namespace chonk {

void WaveMotion::Describe(eng::FieldList<WaveMotion>& f) {
    f.add("Items", &WaveMotion::Items)
        .add("XLeftLimit", &WaveMotion::XLeftLimit)
        .add("XRIghtLimit", &WaveMotion::XRIghtLimit)
        .add("flag", &WaveMotion::flag);
}

void WaveMotion::Start() {
    flag = true;
    for (size_t i = 0; i < Items.size(); ++i) {
        eng::Transform* item = Items[i].get();
        const float delay = static_cast<float>(i) * 0.25f;
        const bool forwards = flag;
        // Flipped before the empty check, so an empty slot still uses up its turn and delay: item
        // 3 starts at 0.75 s towards the right limit even if item 2 is missing.
        flag = !flag;
        if (!item) continue;
        if (forwards)
            Wave(*item, delay, XLeftLimit, XRIghtLimit);
        else
            Wave(*item, delay, XRIghtLimit, XLeftLimit);
    }
}

void WaveMotion::Wave(eng::Transform& item, float delay, float first, float second) {
    eng::Ref<eng::Transform> ref(&item);
    eng::Tweens& tw = tweens();
    tw.moveX(item, first, 0.5f)
        .setEase(eng::Ease::Linear)
        .setDelay(delay)
        .onComplete([ref, second, &tw] {
            // The loop starts only once the item rests on the first limit, since a yoyo returns to
            // where it began.
            if (eng::Transform* t = ref.get())
                tw.moveX(*t, second, 5.0f)
                    .setEase(eng::Ease::Linear)
                    .setLoops(-1, eng::LoopType::Yoyo);
        });
}

}  // namespace chonk
