// The tutorial's pointers at track objects, shown on the second level only.
//
// A FocusOnObject sits on a highlighted point of the track. When the runner comes within range
// (squared distance at most DistanceToActive, and at least 15) it shows the interface's focus
// panel (UIManager::Focus_Panel) with its hint title and keeps the panel on the marked point's
// screen position after every other per-frame step; when the runner gets close (squared
// distance below DistanceToDeactive) the panel fades out and that object's focus is over for
// the rest of the scene. On any other level the component switches itself off at start.
//
// The FocusPanel fades in over 0.5 s whenever it is shown and, on DisablePanel, out over
// 0.25 s before it hides. Its darkened screen is a CutOutImage under a Mask: the image is drawn
// everywhere except inside the mask's shape, which leaves a hole around the marked point.
//
// Each focus writes "Focus On: " + Title to the log when it starts and "Focus Off: " + Title
// when it ends.
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/ui/ui.h"

#include <string>

namespace chonk {

class FocusPanel : public eng::Component {
    ENG_COMPONENT(FocusPanel)
  public:
    static constexpr float kFadeInSeconds = 0.5f;
    static constexpr float kFadeOutSeconds = 0.25f;

    eng::Ref<eng::CanvasGroup> CG;  // designer: the opacity of the whole panel
    eng::Ref<eng::Text> Title;      // designer: the hint

    void OnEnable() override;
    // Fades the panel out, then hides its object.
    void DisablePanel();
    void SetText(const std::string& t);
    // Slides the title sideways, from where the designer put it, just enough to keep it whole
    // on the screen (with a small margin) when the panel marks a point near a side.
    void KeepTitleOnScreen();

    static void Describe(eng::FieldList<FocusPanel>& f);

  private:
    void FadeFrom(float from, float to, float seconds, bool hideAtEnd);
    static constexpr float kTitleMargin = 24;  // canvas units
    bool titleHome_ = false;
    eng::Vec2 titleAt_{0, 0};  // the title's designed anchored position
};

class FocusOnObject : public eng::Component {
    ENG_COMPONENT(FocusOnObject)
  public:
    // After the camera rig, so the panel marks the point where this frame shows it.
    static constexpr int kExecutionOrder = 200;
    // Nearer than this (squared) the focus never starts.
    static constexpr float kNearestStart = 15.0f;
    // The only level that shows the tutorial.
    static constexpr int kTutorialLevel = 2;

    float DistanceToActive = 0;                 // designer, squared units
    float DistanceToDeactive = 0;               // designer, squared units
    eng::Vec3 Offset{0, 0, 0};                  // designer: from this object to the marked point
    std::string Title;                          // designer: the hint
    eng::Ref<eng::Object> FocusGameObject;      // set at start: the focus panel's object
    eng::Ref<eng::Transform> DistanceReciever;  // set at start: the runner
    bool canFocus = false;                      // the panel follows this object
    float distance = 0;                         // the last squared distance
    bool isActive = false;                      // this object's focus is showing
    eng::Vec3 screenPos{0, 0, 0};

    void Start() override;
    void LateUpdate() override;

    void Focus_On();
    void FocusOff() { canFocus = false; }
    void FocusOff_Close() { canFocus = false; }
    void CalculateDistance();
    void OnFocus();

    static void Describe(eng::FieldList<FocusOnObject>& f);

  private:
    FocusPanel* Panel() const;
};

// An image drawn everywhere except inside the masks it sits under: its material for rendering
// is a copy of the default one with "_StencilComp" 6 (not equal). The copy is kept per image
// and made again only when the default material changes.
class CutOutImage : public eng::Image {
    ENG_COMPONENT(CutOutImage)
  public:
    static constexpr int kStencilNotEqual = 6;

    eng::MaterialRef materialForRendering(const eng::MaterialRef& defaultMaterial) const override;

    static void Describe(eng::FieldList<CutOutImage>& f) { f.inherit<eng::Image>(); }

  private:
    mutable eng::MaterialRef base_;
    mutable eng::MaterialRef copy_;
};

}  // namespace chonk
