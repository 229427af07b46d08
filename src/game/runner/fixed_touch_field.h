// The one-finger touch field: an invisible interface element over the play area.
//
// It publishes to the run (GameRun::touchField, read by the runner and the pole balance) whether
// a finger is down (Pressed) and how far it moved since the previous physics step (TouchDist, in
// screen pixels; NormTouchDist divides by the screen size, ScreenPixels). The drag is sampled
// once per physics step.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace chonk {

class FixedTouchField : public eng::Component,
                        public eng::PointerDownHandler,
                        public eng::PointerUpHandler {
    ENG_COMPONENT(FixedTouchField)
  public:
    eng::Vec2 PointerOld{0, 0};  // pointer position at the previous sample
    int PointerId = 0;           // pointer that went down (recorded only)
    // true: TouchDist is the movement since the previous step; false: the offset from the
    // point where the finger went down.
    bool isChangeInPos = true;
    eng::Ref<eng::Object> Help;  // hint shown while no finger is down (optional)
    eng::Vec2 temp{0, 0};        // what TouchDist reads while no finger is down

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    // Pointer events of the interface element (screen pixels, y down).
    void onPointerDown(const eng::PointerEvent& e) override;
    void onPointerUp(const eng::PointerEvent& e) override;

    static void Describe(eng::FieldList<FixedTouchField>& f);
};

}  // namespace chonk
