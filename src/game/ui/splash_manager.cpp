/*
 * Runs two things side by side: the background load of the game scene and a timed loading bar.
 * Start begins the load with activation held, ShowLoading runs the bar as a routine, and the
 * routine's last step calls LoadGame to release the hold. The bar follows elapsed time, not load
 * progress, so a full bar does not mean the scene is ready.
 */
#include "game/ui/splash_manager.h"

#include "game/device/sound_manager.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"

namespace chonk {

namespace {
constexpr int kGameSceneIndex = 1;
}

void SplashManager::Describe(eng::FieldList<SplashManager>& f) {
    f.add("Loading", &SplashManager::Loading)
        .add("LoadingBar", &SplashManager::LoadingBar)
        .add("LoadingDuration", &SplashManager::LoadingDuration)
        .range(0, 60)
        .method("ShowLoading", &SplashManager::ShowLoading)
        .method("LoadGame", &SplashManager::LoadGame);
}

void SplashManager::Start() {
    if (eng::Object* loading = Loading.get()) loading->setActive(false);
    SoundManager::Music(engine(), SoundType::BG, 0.5f);
    AsyncOp_ = scenes().loadSceneAsync(kGameSceneIndex);
    if (AsyncOp_) AsyncOp_->allowSceneActivation = false;
}

void SplashManager::ShowLoading() {
    // The bar must be empty before the routine polls it: one already at 1 would end the wait on
    // the first check.
    if (eng::Image* bar = LoadingBar.get()) bar->setFillAmount(0);
    LoadingBarAnimation();
}

void SplashManager::LoadingBarAnimation() {
    routines()
        .start(*this)
        .wait(1.0)
        .then([this] {
            if (eng::Object* loading = Loading.get()) loading->setActive(true);
        })
        .waitUntil([this] {
            eng::Image* bar = LoadingBar.get();
            // Without a bar the wait ends at once, so the game scene is still released.
            if (!bar) return true;
            // Tested before adding, so the step that fills the bar still returns false and
            // LoadGame follows on a later check. With a 2 s duration, a 0.02 s frame adds 0.01.
            if (bar->fillAmount() >= 1.0f) return true;
            // A zero duration fills the bar at once.
            const float add = LoadingDuration > 0 ? time().deltaTime() / LoadingDuration : 1.0f;
            bar->setFillAmount(bar->fillAmount() + add);
            return false;
        })
        .then([this] { LoadGame(); });
}

void SplashManager::LoadGame() {
    if (AsyncOp_) AsyncOp_->allowSceneActivation = true;
}

void SplashStartup::Start() {
    if (SplashManager* splash = Splash.get()) splash->ShowLoading();
}

}  // namespace chonk
