/*
 * Writes the finger's state into the run's touchField record, so readers need the run and not this
 * element. Pointer events change Pressed and the drag's origin, but the distance is worked out in
 * FixedUpdate, so a press and release between two physics steps leaves no movement.
 */
#include "game/runner/fixed_touch_field.h"

#include "game/game_run.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

namespace chonk {

void FixedTouchField::Start() {
    temp = eng::Vec2(0, 0);
    GameRun::of(engine()).touchField.ScreenPixels = ui().screenSize();
    // One finger only: the primary pointer is that finger.
    input().setMultiTouchEnabled(false);
}

void FixedTouchField::OnEnable() {
    if (eng::Object* help = Help.get()) help->setActive(true);
}

void FixedTouchField::OnDisable() { GameRun::of(engine()).touchField.Pressed = false; }

void FixedTouchField::onPointerDown(const eng::PointerEvent& e) {
    GameRun::of(engine()).touchField.Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
    if (eng::Object* help = Help.get()) help->setActive(false);
}

void FixedTouchField::onPointerUp(const eng::PointerEvent&) {
    GameRun::of(engine()).touchField.Pressed = false;
    if (eng::Object* help = Help.get()) help->setActive(true);
}

void FixedTouchField::FixedUpdate() {
    TouchFieldState& touch = GameRun::of(engine()).touchField;
    touch.ScreenPixels = ui().screenSize();
    if (touch.Pressed) {
        const eng::Vec2 now = input().mousePosition();
        touch.TouchDist = now - PointerOld;
        // For a finger down at x 100 and sampled at 130 and 150, TouchDist.x reads 30 then 20 with
        // the flag on, and 30 then 50 with it off.
        if (isChangeInPos) PointerOld = now;
    } else {
        touch.TouchDist = temp;
    }
}

void FixedTouchField::Describe(eng::FieldList<FixedTouchField>& f) {
    f.add("isChangeInPos", &FixedTouchField::isChangeInPos).add("Help", &FixedTouchField::Help);
}

}  // namespace chonk
