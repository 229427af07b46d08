// The game scene's heads-up interface: coin wallet and level number, the main menu with its
// animated hold-and-drag hint, the gameplay group with the fat bar, the slots of the pole
// balance bar, the finale power bar and the bout panel, the level-complete and level-fail
// panels, and a sliding toast. Reached through GameManager::UI_Manager.
//
// The main menu closing at the first touch is the start of the run: DisableMainMenu sets
// Playing and reports the level start. After each release of the finger the hint returns once
// the idle timer has counted 5 s (never during the finale).
#pragma once

#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/core/timing.h"
#include "platform/motion/tween.h"

#include <cstdint>
#include <string>

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace chonk {

class UIManager : public eng::Component {
    ENG_COMPONENT(UIManager)
  public:
    enum class ToastPosition : int32_t { Top = 0, Bottom = 1 };

    // ---- designer references ----
    eng::Ref<eng::Object> Coins_Wallet_;
    eng::Ref<eng::Text> Coins_Text_;
    eng::Ref<eng::Object> LevelsIndicator_;
    eng::Ref<eng::Text> LevelsText_;
    eng::Ref<eng::Object> MainMenu_Panel_;
    eng::Ref<eng::Object> HoldAndDrag_;
    eng::Ref<eng::Transform> HAD_Hand_;
    float time_ = 0;                 // seconds counted by the idle timer ("time" in data)
    eng::RoutineId idleRoutine = 0;  // the running idle timer, 0 when none
    eng::Ref<eng::Object> Gameplay;
    eng::Ref<eng::Object> FatBar_;
    eng::Ref<eng::Image> FatFillBar_;
    eng::Ref<eng::Transform> FatBarPointer_;
    eng::Ref<eng::Object> FireOn_;
    eng::Ref<eng::Object> FireOff_;
    eng::Ref<eng::Object> BalanceBar;
    eng::Ref<eng::Object> Ending_1_Bar;
    eng::Ref<eng::Component> Focus_Panel;  // the tutorial FocusPanel, when the scene has one
    eng::Ref<eng::Object> Wrestling_Panel_;
    eng::Ref<eng::Transform> Wrestling_Cards_Holder_;
    eng::Ref<eng::Component> Health_Manager;  // the bout HealthManager, when the scene has one
    eng::Ref<eng::Object> LevelCompletePanel_;
    eng::Ref<eng::Object> LevelFailPanel_;
    eng::Ref<eng::Transform> Toast;
    eng::Ref<eng::Text> Toast_Msg;

    // ---- set-up and level ends ----
    void SetupUI();
    void ResetUI();
    void LevelCompleted();
    void LevelFailed();

    // ---- groups ----
    void EnableCoinsWallet();
    void DisableCoinsWallet();
    void UpdateCoins();  // the wallet text: CashManager::Sortrn of the saved coins
    void EnableLevels();
    void DisableLevels();
    void UpdateLevels();  // "LEVEL 07", "LEVEL 105"
    void EnableMainMenu();
    // Acts only while the main menu is shown: that once is the start of the run.
    void DisableMainMenu();
    void EnableHoldAndDrag();  // not during Endgame
    void DisableHoldAndDrag();
    // Restarts the idle timer that shows the hint again after 5 s.
    void ResetIdleTimer();
    void EnableFatBar();
    void DisableFatBar();
    // Fills the bar to clamp(fat / 200, 0, 1) over 0.25 s, moving the pointer with it.
    void UpdateFatBar(float fat);
    void UpdatePointerPos();
    void EnableWrestlingPanel();
    void EnableLevelCompletePanel();
    void DisableLevelCompletePanel();
    void EnableLevelFailPanel();
    void DisableLevelFailPanel();
    // Slides the toast in from the top or bottom edge and back out (0.5 s each way).
    void ShowToast(const std::string& msg, ToastPosition Pos);

    static void Describe(eng::FieldList<UIManager>& f);

  private:
    static void Show(const eng::Ref<eng::Object>& o, bool on);
    static void ShowComponentObject(const eng::Ref<eng::Component>& c, bool on);
};

// "LEVEL " + the number with at least two digits.
std::string LevelText(int visibleLevel);

}  // namespace chonk
