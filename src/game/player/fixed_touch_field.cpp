/*
 * Turns one finger's drag into class-wide statics that other code can read without a pointer to
 * the element. Pointer events set Pressed and the drag's origin, and FixedUpdate then works out
 * TouchDist from the pointer's position. The statics outlive a single element, so ResetStatics
 * exists to bring them back to zero.
 */
#include "game/player/fixed_touch_field.h"

#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace chonk {

eng::Vec2 FixedTouchField::TouchDist{0, 0};
bool FixedTouchField::Pressed = false;
eng::Vec2 FixedTouchField::ScreenPixels{0, 0};

void FixedTouchField::ResetStatics() {
    TouchDist = eng::Vec2(0, 0);
    Pressed = false;
    ScreenPixels = eng::Vec2(0, 0);
}

// A drag of 54 pixels on a screen 1080 wide gives 0.05. A size still at zero gives 0 instead of a
// division by zero.
eng::Vec2 FixedTouchField::NormTouchDist() {
    const eng::Vec2 s = ScreenPixels;
    return eng::Vec2(s.x > 0 ? TouchDist.x / s.x : 0.0f, s.y > 0 ? TouchDist.y / s.y : 0.0f);
}

void FixedTouchField::Start() {
    temp = eng::Vec2(0, 0);
    ScreenPixels = ui().screenSize();
    // One finger only: the primary pointer is that finger.
    input().setMultiTouchEnabled(false);
}

void FixedTouchField::OnEnable() {
    if (eng::Object* help = Help.get()) help->setActive(true);
}

void FixedTouchField::OnDisable() { Pressed = false; }

void FixedTouchField::onPointerDown(const eng::PointerEvent& e) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
    if (eng::Object* help = Help.get()) help->setActive(false);
}

void FixedTouchField::onPointerUp(const eng::PointerEvent&) {
    Pressed = false;
    if (eng::Object* help = Help.get()) help->setActive(true);
}

void FixedTouchField::FixedUpdate() {
    ScreenPixels = ui().screenSize();
    if (Pressed) {
        const eng::Vec2 now = input().mousePosition();
        TouchDist = now - PointerOld;
        // Moving the origin along makes the next step measure new movement alone.
        if (isChangeInPos) PointerOld = now;
    } else {
        TouchDist = temp;
    }
}

void FixedTouchField::Describe(eng::FieldList<FixedTouchField>& f) {
    f.add("isChangeInPos", &FixedTouchField::isChangeInPos).add("Help", &FixedTouchField::Help);
}

}  // namespace chonk
