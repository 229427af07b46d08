// The splash scene: starts the music, loads the game scene in the background with its
// activation held back, and lets it replace the splash only once the loading bar is full.
#pragma once

#include "platform/core/fields.h"

#include <memory>

namespace eng {
class Image;
struct AsyncLoad;
}  // namespace eng

namespace chonk {

class SplashManager : public eng::Component {
    ENG_COMPONENT(SplashManager)
  public:
    eng::Ref<eng::Object> Loading;    // designer: the loading bar block, hidden until it starts
    eng::Ref<eng::Image> LoadingBar;  // designer: the bar (fill amount 0..1)
    float LoadingDuration = 2.0f;     // designer: seconds to fill the bar
    std::shared_ptr<eng::AsyncLoad> AsyncOp_;  // the background load of the game scene

    // Starts the visible loading: 1 s later the bar shows and fills over LoadingDuration.
    void ShowLoading();
    // Lets the held game scene activate (at once if it has finished loading).
    void LoadGame();

    void Start() override;

    static void Describe(eng::FieldList<SplashManager>& f);

  private:
    void LoadingBarAnimation();
};

// Designer wiring of the splash screen's start-up flow: calls SplashManager::ShowLoading when
// the splash starts.
class SplashStartup : public eng::Component {
    ENG_COMPONENT(SplashStartup)
  public:
    eng::Ref<SplashManager> Splash;
    void Start() override;
    static void Describe(eng::FieldList<SplashStartup>& f) {
        f.add("Splash", &SplashStartup::Splash);
    }
};

}  // namespace chonk
