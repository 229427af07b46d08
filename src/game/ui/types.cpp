// Registers this folder's component types with the data loader.
#include "game/ui/scene_fader.h"
#include "game/ui/splash_manager.h"
#include "game/ui/ui_manager.h"
#include "platform/core/fields.h"

// ---- reward panel ----
#include "game/ui/reward_panel.h"
// ---- end reward panel ----
// ---- motion helpers ----
#include "game/ui/animation_handler.h"
#include "game/ui/level_id_text.h"
#include "game/ui/show_in_turn.h"
#include "game/ui/ui_update.h"
#include "game/ui/wave_motion.h"
// ---- end motion helpers ----
#include "game/ui/fail_reason.h"
#include "game/ui/lesson_hint.h"
#include "game/ui/run_progress.h"
#include "game/ui/next_unlock.h"
#include "game/ui/settings_panel.h"
#include "game/ui/shop.h"
#include "game/ui/upgrades.h"
#include "game/ui/tutorial_focus.h"

namespace chonk {

// A new component needs two edits: its header included above, because add needs the complete type,
// and an add line in this function.
void registerUiTypes(eng::TypeRegistry& registry) {
    registry.add<UIManager>();
    registry.add<SplashManager>();
    registry.add<SplashStartup>();
    registry.add<SceneFader>();
    // ---- reward panel ----
    registry.add<UI_XRewardPanel>();
    registry.add<RewardedAdButton>();
    // ---- end reward panel ----
    registry.add<ShopManager>();
    registry.add<ShopItem>();
    registry.add<SkinBtnManager>();
    registry.add<Upgrading>();
    registry.add<UpgradeBuyButton>();
    registry.add<UpgradeEffects>();
    registry.add<NextUnlock>();
    registry.add<FailReasonText>();
    registry.add<RunProgress>();
    registry.add<LessonHint>();
    registry.add<NextSkinUnlock>();
    registry.add<SettingsPanel>();
    // ---- motion helpers ----
    registry.add<AnimationHandler>();
    // ObjectsToShow has no line of its own because it is not a component, just the record type of
    // this component's list.
    registry.add<EnableWithDelay>();
    registry.add<EnableLater>();
    registry.add<UIUpdate>();
    registry.add<LevelId_Text>();
    registry.add<WaveMotion>();
    // ---- end motion helpers ----
    registry.add<FocusOnObject>();
    // FocusOnObject reaches this type by casting UIManager::Focus_Panel, a plain component
    // reference, and gets null if the slot holds some other type.
    registry.add<FocusPanel>();
    // Registered separately although it adds no data fields: its Describe inherits those of
    // eng::Image, and only the material used for rendering differs.
    registry.add<CutOutImage>();
}

}  // namespace chonk
