/*
 * Ends the current attempt from a button and reloads the active scene, after giving feedback and,
 * for a skip, moving the level list on.
 */
#include "game/flow/buttons_manager.h"

#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/core/scene_manager.h"

namespace chonk {

void ButtonsManager::BUTTON_Reset(bool IsRetryBtn) {
    if (IsRetryBtn) {
        Vibration::Vibrate(*this, 20);
        SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
        if (eng::Ads* ads = engine().services().ads) ads->showInterstitial("Retry_Button");
    }
    scenes().reloadActiveScene();
}

void ButtonsManager::BUTTON_Skip() {
    SoundManager::Shot(engine(), SoundType::Rewarded, 1.0f);
    Vibration::Vibrate(*this, 10);
    // Sent before the level list is told of the completion, so the event names the level being
    // skipped.
    if (eng::Analytics* analytics = engine().services().analytics)
        analytics->custom(
            eng::AnalyticsKind::GameData,
            {"Level_" + std::to_string(GameData::VisibleCoreLevelNo(engine())), "Skipped"});
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        if (LevelsManager* levels = gm->Levels_Manager.get()) levels->LevelCompleted();
    // Outside the null checks, so the scene reloads even when no manager is registered.
    scenes().reloadActiveScene();
}

}  // namespace chonk
