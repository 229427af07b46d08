// The settings window of the main menu: vibration and sound toggles, the privacy-policy link
// and a close button. A setting counts as on only when its saved value is exactly 1; a toggle
// turns 1 into 0 and anything else into 1. The toggles show an on or off picture; the sound
// setting goes to every audio source of the sound manager at once (SoundManager::
// ApplySoundSetting, which also applies the saved setting when the game starts, before this
// panel is ever opened). Opening the panel, closing it, each toggle and the link click.
//
// The privacy link opens the advertising layer's privacy-policy address in the browser through
// the device (https only, never through a shell).
#pragma once

#include "platform/core/fields.h"

#include <string>

namespace eng {
class Image;
}

namespace chonk {

// One toggle: its picture and the two pictures it shows.
struct BttonsOnOff {
    eng::Ref<eng::Image> btn;
    std::string OnState;
    std::string OffState;

    // Data: {"btn": image path, "OnState": picture, "OffState": picture}.
    static void Describe(eng::RecordFields<BttonsOnOff>& f);
};

class SettingsPanel : public eng::Component {
    ENG_COMPONENT(SettingsPanel)
  public:
    static constexpr int kToggleVibrationMs = 50;

    BttonsOnOff Vibration_;  // "_Vibration"
    BttonsOnOff Music;

    void showSettings();
    void VibBtn();
    void SoundBtn();
    void close();
    void PrivacyPolicyLink();
    void UpdateBtns();

    // A toggle of a saved on/off value: 1 -> 0, anything else -> 1.
    static int Toggled(int value) { return value == 1 ? 0 : 1; }

    void Start() override;
    void OnEnable() override;

    static void Describe(eng::FieldList<SettingsPanel>& f);
};

}  // namespace chonk
