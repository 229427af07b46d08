/*
 * Plays a one-shot burst on the object's children each time it is enabled, with flight, spin and
 * fade running side by side.
 */
#include "game/wrestling/card_fx.h"

#include "platform/motion/tween.h"
#include "platform/motion/tween_ui.h"
#include "platform/ui/ui.h"

namespace chonk {

void CardBurst::OnEnable() {
    eng::Tweens& tw = tweens();
    for (eng::Transform* piece : transform().children()) {
        // Read before the piece is moved to the centre, as this is where it must land.
        const eng::Vec3 end = piece->localPosition();
        piece->setLocalPosition(eng::Vec3(0));
        tw.localMove(*piece, end, Duration).setEase(eng::Ease::OutQuad);
        tw.localRotateBy(*piece, eng::Vec3(0, 0, Spin), Duration).setEase(eng::Ease::Linear);
        if (eng::Graphic* g = piece->object().getComponent<eng::Graphic>())
            eng::fade(tw, *g, 0.0f, Duration).setEase(eng::Ease::InQuad);
    }
}

}  // namespace chonk
