/*
 * Shows and flips two saved on/off settings, and opens and closes the window they sit in. Each
 * toggle handler saves the new value first and then calls UpdateBtns, which reads both settings
 * back, so pictures, audio sources and vibration follow what is stored. Start runs the same
 * refresh without changing anything.
 */
#include "game/ui/settings_panel.h"

#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/state/game_data.h"
#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace chonk {

void SettingsPanel::Describe(eng::FieldList<SettingsPanel>& f) {
    // The strings are the names that scene data and button bindings use, so they stay fixed even
    // where the member is spelled differently, as here.
    f.add("_Vibration", &SettingsPanel::Vibration_)
        .add("Music", &SettingsPanel::Music)
        .method("showSettings", &SettingsPanel::showSettings)
        .method("VibBtn", &SettingsPanel::VibBtn)
        .method("SoundBtn", &SettingsPanel::SoundBtn)
        .method("close", &SettingsPanel::close)
        .method("PrivacyPolicyLink", &SettingsPanel::PrivacyPolicyLink);
}

void SettingsPanel::Start() { UpdateBtns(); }

void SettingsPanel::OnEnable() { SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f); }

// No click is played here, because activating the object leads to OnEnable, which plays it.
void SettingsPanel::showSettings() { object().setActive(true); }

void SettingsPanel::UpdateBtns() {
    eng::Engine& e = engine();
    auto show = [](const BttonsOnOff& toggle, bool on) {
        if (eng::Image* image = toggle.btn.get())
            image->sprite = on ? toggle.OnState : toggle.OffState;
    };
    show(Vibration_, GameData::Vibration(e) == 1);
    show(Music, GameData::SoundVolume(e) == 1);
    if (SoundManager* sounds = GameRun::of(e).soundManager.get()) sounds->ApplySoundSetting();
    // Ends a pulse still running from an earlier tap before the new one is asked for. This runs
    // after either toggle and also from Start.
    Vibration::Cancel(e);
    Vibration::Vibrate(e, kToggleVibrationMs);  // felt only while vibration is on
}

void SettingsPanel::VibBtn() {
    eng::Engine& e = engine();
    GameData::SetVibration(e, Toggled(GameData::Vibration(e)));
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
    UpdateBtns();
}

void SettingsPanel::SoundBtn() {
    eng::Engine& e = engine();
    GameData::SetSoundVolume(e, Toggled(GameData::SoundVolume(e)));
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
    UpdateBtns();
}

void SettingsPanel::close() {
    object().setActive(false);
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
}

void SettingsPanel::PrivacyPolicyLink() {
    const eng::Services& s = engine().services();
    // Without a device or an advertising service no page opens, but the click still plays.
    if (s.device && s.ads) s.device->openUrl(s.ads->privacyPolicyUrl());
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
}

void BttonsOnOff::Describe(eng::RecordFields<BttonsOnOff>& f) {
    f.add("btn", &BttonsOnOff::btn)
        .add("OnState", &BttonsOnOff::OnState)
        .add("OffState", &BttonsOnOff::OffState)
        .describedAs("{\"btn\": image path, \"OnState\", \"OffState\"}");
}

}  // namespace chonk
