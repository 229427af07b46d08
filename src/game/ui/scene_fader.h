// The full-screen black overlay that lives from the splash scene through every scene load: it
// fades in from black whenever the active scene changes, and on request fades out to black and
// then runs an action (the reload of the game scene after a level). The first fader registers
// with the run (GameRun::sceneFader, the fader's Instance); later copies destroy themselves.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/timing.h"

#include <functional>

namespace eng {
class Engine;
class Image;
}  // namespace eng

namespace chonk {

class SceneFader : public eng::Component {
    ENG_COMPONENT(SceneFader)
  public:
    eng::Ref<eng::Image> fadeImage;  // designer: full-screen image, black with the fade's opacity
    float fadeTime = 1.0f;           // designer: seconds of one fade

    // Fades out to black, then runs `callback` one frame after the screen is fully black.
    void FadeBeforeAction(std::function<void()> callback);

    // Runs `callback` after a fade-out on the run's registered fader, or at once without one.
    static void FadeThen(eng::Engine& e, std::function<void()> callback);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Describe(eng::FieldList<SceneFader>& f);

  private:
    void FadeIn();
    void FadeOut(std::function<void()> callback);
    void SetOpacity(float a);
    float inT_ = 0;
    float outT_ = 0;
    int listener_ = 0;
    bool duplicate_ = false;
};

}  // namespace chonk
