/*
 * Turns a looping needle rotation into a single choice of factor. Enabling the object starts the
 * rotation and opens input, trigger entries along the way overwrite the stored factor, and the
 * first press closes input, stops the needle and hands the factor last stored to the runner.
 */
#include "game/finale/power_bar.h"

#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/ui/input.h"
#include "platform/physics/physics.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <array>
#include <string>

namespace chonk {

void EndingPowerBar::Describe(eng::FieldList<EndingPowerBar>& f) {
    f.add("Multiplier", &EndingPowerBar::Multiplier)
        .add("ValueText", &EndingPowerBar::ValueText)
        .add("IsEnding_1", &EndingPowerBar::IsEnding_1)
        .add("PunchPower", &EndingPowerBar::PunchPower)
        .add("AllowedInput", &EndingPowerBar::AllowedInput);
}

int EndingPowerBar::ZoneFactor(std::string_view tag) {
    static constexpr std::array<std::string_view, 7> kZones = {"1x", "2x", "3x", "4x",
                                                               "5x", "6x", "7x"};
    // The position in the list gives the factor, so the order matters: "3x" is at index 2 and
    // returns 3.
    for (size_t i = 0; i < kZones.size(); ++i)
        if (kZones[i] == tag) return static_cast<int>(i) + 1;
    return 0;
}

int EndingPowerBar::MultipliedFat(int fat, int factor) {
    return BodyFat::of(fat).multiplied(factor).value();
}

void EndingPowerBar::GetMultiplier(std::string_view tag) {
    // Zero means the tag is no zone, so touching another collider keeps the previous factor.
    if (const int factor = ZoneFactor(tag)) Multiplier = factor;
    UpdateText();
}

void EndingPowerBar::UpdateText() {
    eng::Text* text = ValueText.get();
    if (!text) return;
    // The product is widened to 64 bits before multiplying, so large designer values cannot
    // overflow an int.
    if (IsEnding_1)
        text->text = std::to_string(Multiplier) + "X";
    else
        text->text = std::to_string(static_cast<long long>(PunchPower) * Multiplier);
}

void EndingPowerBar::OnEnable() {
    eng::Transform& needle = transform();
    // The tween is given only its end angle, so the start angle has to be set first for the needle
    // to sweep the full 92 degrees.
    needle.setLocalEulerAngles(eng::Vec3(0, 0, -kSwingAngle));
    tweens()
        .localRotate(needle, eng::Vec3(0, 0, kSwingAngle), kSwingSeconds)
        .setEase(eng::Ease::Linear)
        .setLoops(-1, eng::LoopType::Yoyo);
    AllowedInput = true;
}

void EndingPowerBar::OnDisable() { tweens().kill(transform()); }

void EndingPowerBar::Update() {
    if (!AllowedInput || !input().getMouseButtonDown(0)) return;
    // Cleared before anything else, so later presses are ignored until OnEnable sets it again.
    AllowedInput = false;
    tweens().kill(transform());  // the needle stops where it is
    if (PlayerController* runner = GameRun::of(engine()).Runner()) {
        runner->MultiplyFat(Multiplier);
        runner->RunForJump();
    }
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
    Vibration::Vibrate(*this, kTapVibrationMs);
}

void EndingPowerBar::OnTriggerEnter2D(eng::Collider2D& other) {
    GetMultiplier(other.object().tag());
}

}  // namespace chonk
