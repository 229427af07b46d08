/*
 * Switches the groups of the game scene's interface on and off and keeps their texts, bar and
 * animations current. SetupUI puts the interface in its waiting state with the menu open; closing
 * the menu through DisableMainMenu starts play, and LevelCompleted or LevelFailed then swaps the
 * gameplay group for a result panel. References are looked up at each use and an empty one skips
 * the step that needs it, so a scene may leave slots unfilled. Tweens and the idle timer go on
 * after the call that starts them.
 */
#include "game/ui/ui_manager.h"

#include "game/camera/camera_follower.h"
#include "game/state/cash_manager.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cstdio>

namespace chonk {

std::string LevelText(int visibleLevel) {
    // At least two digits; a sign goes before the padded digits ("-05"), as the designer's
    // "00" pattern prints it.
    const long long v = visibleLevel;
    char buf[40];
    // The value was widened to long long because negating the smallest int as an int would
    // overflow. The longest result, "LEVEL -2147483648", takes 18 characters with its terminator
    // and fits the buffer.
    std::snprintf(buf, sizeof buf, "LEVEL %s%02lld", v < 0 ? "-" : "", v < 0 ? -v : v);
    return buf;
}

void UIManager::Describe(eng::FieldList<UIManager>& f) {
    // The keys are the names used in data and need not match the members: "_HAD_Hand" fills
    // HAD_Hand_. Changing a key cuts the link to existing data, while a member can be renamed
    // freely. idleRoutine is not listed because it is run-time state.
    f.add("_Coins_Wallet", &UIManager::Coins_Wallet_)
        .add("_Coins_Text", &UIManager::Coins_Text_)
        .add("_LevelsIndicator", &UIManager::LevelsIndicator_)
        .add("_LevelsText", &UIManager::LevelsText_)
        .add("_MainMenu_Panel", &UIManager::MainMenu_Panel_)
        .add("_HoldAndDrag", &UIManager::HoldAndDrag_)
        .add("_HAD_Hand", &UIManager::HAD_Hand_)
        .add("time", &UIManager::time_)
        .add("Gameplay", &UIManager::Gameplay)
        .add("_FatBar", &UIManager::FatBar_)
        .add("_FatFillBar", &UIManager::FatFillBar_)
        .add("_FatBarPointer", &UIManager::FatBarPointer_)
        .add("_FireOn", &UIManager::FireOn_)
        .add("_FireOff", &UIManager::FireOff_)
        .add("BalanceBar", &UIManager::BalanceBar)
        .add("Ending_1_Bar", &UIManager::Ending_1_Bar)
        .add("Focus_Panel", &UIManager::Focus_Panel)
        .add("_Wrestling_Panel", &UIManager::Wrestling_Panel_)
        .add("_Wrestling_Cards_Holder", &UIManager::Wrestling_Cards_Holder_)
        .add("Health_Manager", &UIManager::Health_Manager)
        .add("_LevelCompletePanel", &UIManager::LevelCompletePanel_)
        .add("_LevelFailPanel", &UIManager::LevelFailPanel_)
        .add("Toast", &UIManager::Toast)
        .add("Toast_Msg", &UIManager::Toast_Msg);
}

void UIManager::Show(const eng::Ref<eng::Object>& o, bool on) {
    if (eng::Object* obj = o.get()) obj->setActive(on);
}

void UIManager::ShowComponentObject(const eng::Ref<eng::Component>& c, bool on) {
    if (eng::Component* comp = c.get()) comp->object().setActive(on);
}

// ---- set-up and level ends ----------------------------------------------------------------
void UIManager::SetupUI() {
    EnableMainMenu();
    EnableCoinsWallet();
    EnableLevels();
    UpdateLevels();
    Show(Gameplay, false);
    DisableFatBar();
    Show(BalanceBar, false);
    Show(Ending_1_Bar, false);
    const PlayerController* player = GameRun::of(engine()).Runner();
    // The fill is set while the bar is hidden; DisableMainMenu shows it later. With no runner the
    // fat counts as 0.
    UpdateFatBar(player ? static_cast<float>(player->fat().value()) : 0.0f);
    DisableLevelCompletePanel();
    DisableLevelFailPanel();
    Show(Wrestling_Panel_, false);
    ShowComponentObject(Health_Manager, false);
}

void UIManager::ResetUI() {
    // With the menu still open this call also starts the run and shows the fat bar, so
    // DisableFatBar has to come after it.
    DisableMainMenu();
    DisableCoinsWallet();
    DisableLevels();
    Show(Gameplay, false);
    DisableFatBar();
    Show(BalanceBar, false);
    Show(Ending_1_Bar, false);
    DisableLevelCompletePanel();
    DisableLevelFailPanel();
    Show(Wrestling_Panel_, false);
    ShowComponentObject(Health_Manager, false);
}

void UIManager::LevelCompleted() {
    Show(Gameplay, false);
    EnableLevelCompletePanel();
}

void UIManager::LevelFailed() {
    Show(Gameplay, false);
    EnableLevelFailPanel();
}

// ---- groups -------------------------------------------------------------------------------
void UIManager::EnableCoinsWallet() { Show(Coins_Wallet_, true); }
void UIManager::DisableCoinsWallet() { Show(Coins_Wallet_, false); }

void UIManager::UpdateCoins() {
    const int coins = GameData::Read(engine(), GameData::kCoins, 0);
    if (eng::Text* t = Coins_Text_.get()) t->text = CashManager::Sortrn(static_cast<float>(coins));
}

void UIManager::EnableLevels() { Show(LevelsIndicator_, true); }
void UIManager::DisableLevels() { Show(LevelsIndicator_, false); }

void UIManager::UpdateLevels() {
    if (eng::Text* t = LevelsText_.get())
        t->text = LevelText(GameData::VisibleCoreLevelNo(engine()));
}

void UIManager::EnableMainMenu() {
    Show(MainMenu_Panel_, true);
    EnableHoldAndDrag();
}

void UIManager::DisableMainMenu() {
    eng::Object* menu = MainMenu_Panel_.get();
    // The menu is hidden further down, so a second call returns here, and neither the camera move
    // nor the analytics events repeat until EnableMainMenu has shown it again.
    if (!menu || !menu->activeSelf()) return;
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    if (gm)
        if (CameraFollower* cam = gm->Camera_Manager.get())
            cam->TransitionToOffset(cam->Offset, 20.0f);
    if (gm) gm->SetGameState(GameState::Playing);
    menu->setActive(false);
    DisableHoldAndDrag();
    // The hint, when it comes back during the run, shows inside the gameplay group.
    if (eng::Object* hint = HoldAndDrag_.get(); hint && Gameplay)
        hint->transform().setParent(&Gameplay->transform());
    EnableFatBar();
    // Not padded like the on-screen text: level 7 is reported as "Level_7".
    const std::string level = "Level_" + std::to_string(GameData::VisibleCoreLevelNo(engine()));
    if (eng::Analytics* analytics = engine().services().analytics) {
        analytics->custom(eng::AnalyticsKind::GameData, {level, "Start"});
        analytics->progression(eng::Progression::Start, level);
    }
}

void UIManager::EnableHoldAndDrag() {
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    // Without a game manager the hint is allowed.
    if (gm && gm->Game_State == GameState::Endgame) return;
    Show(HoldAndDrag_, true);
    if (eng::Transform* hand = HAD_Hand_.get()) {
        tweens().kill(*hand);  // one sweep at a time, however often the hint is shown
        // Killing a sweep leaves the hand wherever it was, so each new one starts from the left
        // end. The hand takes 2 s to reach x 390 and 2 s to come back, and repeats until
        // DisableHoldAndDrag kills the tween.
        hand->setLocalPosition(eng::Vec3(-350, -100, 0));
        tweens()
            .localMoveX(*hand, 390, 2.0f)
            .setEase(eng::Ease::InOutCubic)
            .setLoops(-1, eng::LoopType::Yoyo);
    }
}

void UIManager::DisableHoldAndDrag() {
    if (eng::Transform* hand = HAD_Hand_.get()) tweens().kill(*hand);
    Show(HoldAndDrag_, false);
}

void UIManager::ResetIdleTimer() {
    if (idleRoutine != 0) routines().stop(idleRoutine);
    // The timer counts frame time from this frame on and shows the hint once it reaches 5 s.
    auto tick = [this] {
        // The test comes before the addition, so the tick that reaches 5 s still returns false and
        // the hint shows on the next one. With frames of 1 s, the fifth tick brings time_ to 5 and
        // the sixth ends the wait.
        if (time_ >= 5.0f) return true;
        time_ += time().deltaTime();
        return false;
    };
    time_ = 0;
    // This frame is counted here; the waitFrame below keeps the routine from counting it twice.
    tick();
    idleRoutine = routines()
                      .start(*this)
                      .waitFrame()
                      .waitUntil(tick)
                      .then([this] {
                          // Cleared so that the next ResetIdleTimer does not try to stop a routine
                          // that has already finished.
                          idleRoutine = 0;
                          EnableHoldAndDrag();
                      })
                      .id();
}

void UIManager::EnableFatBar() { Show(FatBar_, true); }
void UIManager::DisableFatBar() { Show(FatBar_, false); }

void UIManager::UpdateFatBar(float fat) {
    eng::Image* fill = FatFillBar_.get();
    if (!fill) return;
    // A fat of 50 fills a quarter of the bar, 200 or more fills it, and negative values leave it
    // empty.
    const float target = std::clamp(fat / 200.0f, 0.0f, 1.0f);
    // The tween's callbacks run on later frames, so they test references instead of relying on raw
    // pointers.
    eng::Ref<eng::Image> ref(fill);
    tweens()
        .to(
            *fill, [ref] { return ref ? ref->fillAmount() : 0.0f; },
            [ref](float v) {
                if (ref) ref->setFillAmount(v);
            },
            target, 0.25f)
        .setEase(eng::Ease::Linear)
        .onUpdate([self = eng::Ref<UIManager>(this)] {
            // Called on each tween step, so the pointer and the fire objects follow the fill as
            // displayed, not its target.
            if (self) self->UpdatePointerPos();
        });
}

void UIManager::UpdatePointerPos() {
    const eng::Image* fill = FatFillBar_.get();
    if (!fill) return;
    const float f = fill->fillAmount();
    // The pointer moves in a straight line from (30, -315) when empty to (50, 318) when full; half
    // full puts it at (40, 1.5).
    if (eng::Transform* pointer = FatBarPointer_.get())
        pointer->setLocalPosition(eng::Vec3(30 + (50 - 30) * f, -315 + (318 - (-315)) * f, 0));
    // FireOn_ needs a completely full bar; at 0.99 FireOff_ still shows.
    const bool full = f >= 1.0f;
    Show(FireOn_, full);
    Show(FireOff_, !full);
}

void UIManager::EnableWrestlingPanel() { Show(Wrestling_Panel_, true); }
void UIManager::EnableLevelCompletePanel() { Show(LevelCompletePanel_, true); }
void UIManager::DisableLevelCompletePanel() { Show(LevelCompletePanel_, false); }
void UIManager::EnableLevelFailPanel() { Show(LevelFailPanel_, true); }
void UIManager::DisableLevelFailPanel() { Show(LevelFailPanel_, false); }

void UIManager::ShowToast(const std::string& msg, ToastPosition Pos) {
    eng::Transform* toast = Toast.get();
    if (!toast) return;
    if (eng::Text* t = Toast_Msg.get()) t->text = msg;
    toast->object().setActive(true);
    const int h = static_cast<int>(ui().screenSize().y);
    const float sign = Pos == ToastPosition::Bottom ? -1.0f : 1.0f;
    // For a screen 1920 high the toast starts at y 1010, half the height plus 50, and slides to
    // 480; Bottom negates both. The divisions are on integers, so odd heights round down.
    const float away = sign * static_cast<float>(h / 2 + 50);
    const float shown = sign * static_cast<float>(h / 4);
    toast->setPosition(eng::Vec3(0, away, 0));
    eng::Ref<eng::Transform> ref(toast);
    tweens()
        .moveY(*toast, shown, 0.5f)
        .setEase(eng::Ease::OutBounce)
        .onComplete([self = eng::Ref<UIManager>(this), ref, away] {
            // The toast or this manager may be gone when the slide in ends. The slide out is
            // created only at this point, so the two never compete for the position, and it begins
            // without a pause. The object is hidden once it is back at its starting height.
            if (!ref || !self) return;
            self->tweens().moveY(*ref, away, 0.5f).setEase(eng::Ease::InBounce).onComplete([ref] {
                if (ref) ref->object().setActive(false);
            });
        });
}

}  // namespace chonk
