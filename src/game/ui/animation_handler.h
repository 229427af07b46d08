// One designer-chosen tween on an interface element: pop in, fade in, close, bob, patrol, fill
// or flash. The designer picks the type ("animationType" in data, as a component entry's own
// "type" key names the component) and its duration and easing curve; the element
// plays it when it is enabled (PlayOnAwake), or a button or event bound in data calls one of the
// operations by name.
//
//   Enter           scale to (1, 1, 1); the element is scaled to 0 at creation and whenever it
//                   is disabled, so it pops in every time it is shown
//   Fade            canvasGroup opacity to val; the opacity is reset to 0 likewise
//   Close           scale to (0, 0, 0); never played on its own, only when called
//   UpgradingArrow  rect's anchored Y set to rect's world Y, then tweened to that Y + 4
//   Patrol          world X to the current world X + 2, repeating forever
//   Fill            image's fill amount to 1 over 0.5 s with the game's default easing
//   fadenOut        _img's opacity to 1, then after 0.5 s back to 0, then the element hides
//
// Every tween but Fill lasts `time` seconds and is eased by `curve` (a curve without keys eases
// by the game's default easing instead, so an unset curve never leaves an element stuck at its
// start). With Loop the tween restarts forever; otherwise callBack runs when it completes
// (fadenOut runs none: it ends by hiding the element). The distances of UpgradingArrow and
// Patrol are fixed; a curve whose values go past 1 stretches them.
//
// Disabling the element stops the tweens this component started, so a hidden element never
// moves and the next showing starts from the reset pose; a patrol or a bob cut short puts its
// element back where it started, so repeated showings do not drift.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/curve.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <cstdint>

namespace chonk {

class AnimationHandler : public eng::Component {
    ENG_COMPONENT(AnimationHandler)
  public:
    enum class AnimationType : int32_t {
        Enter = 0,
        Fade = 1,
        Close = 2,
        UpgradingArrow = 3,
        Patrol = 4,
        Fill = 5,
        fadenOut = 6,
    };

    // ---- designer data, in declared order ----
    AnimationType type = AnimationType::Enter;  // "animationType" in data
    float time = 0;                             // seconds of the tween (not of Fill)
    bool Loop = false;
    bool PlayOnAwake = false;
    eng::AnimationCurve curve;
    eng::Ref<eng::CanvasGroup> canvasGroup;  // faded by Fade
    float val = 1.0f;                        // the opacity Fade goes to
    eng::Ref<eng::Image> img_;               // flashed by fadenOut ("_img" in data)
    eng::Ref<eng::RectTransform> rect;       // moved by UpgradingArrow
    eng::Ref<eng::Image> image;              // filled by Fill
    eng::UiEvent callBack;                   // run when a tween completes

    // ---- the animations, also bound to buttons and events by name ----
    void EnterOnly();
    void FadeOnly();
    void CloseOnly();
    void Arrow();
    void Patrol();
    void Fill();
    void FadenOut();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(eng::FieldList<AnimationHandler>& f);

  private:
    void ResetPose();
    void StopTweens();
    // Eases by `curve`, loops when asked, and runs callBack at the end.
    eng::Tween Finish(eng::Tween t, bool loop);
    eng::Tween tween_;
    eng::Tween second_;  // fadenOut's way back to transparent
    // Where a running Patrol (world X) or Arrow (rect's anchored Y) started.
    float patrolFrom_ = 0;
    float arrowFrom_ = 0;
    AnimationType playing_ = AnimationType::Enter;  // what tween_ animates
};

}  // namespace chonk
