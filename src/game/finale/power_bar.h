// The finale's power bar: a needle swinging over a dial of seven zones, "1x" to "7x". One tap
// anywhere on the screen stops the needle, multiplies the runner's fat by the zone's factor
// (kept within 0..200) and starts the sprint (PlayerController::RunForJump).
//
// EndingPowerBar sits on the needle, an element of the interface object UIManager::Ending_1_Bar,
// together with a Rigidbody2D and a BoxCollider2D (the needle's tip). The zones are trigger
// BoxCollider2D areas tagged "1x" .. "7x" on the dial; the needle entering one sets Multiplier.
// The finale shows the bar at the start of the slow run, which starts the swing and opens the
// bar for exactly one tap; the finale hides it again after the sprint has started.
//
//   swing:  local Z -46 -> +46 degrees in 0.75 s, linear, yoyo forever (1.5 s back and forth)
//   tap:    Fat = clamp(Fat * Multiplier, 0, 200); RunForJump; "BtnClick"; 10 ms vibration
#pragma once

#include "platform/core/fields.h"

#include <string_view>

namespace eng {
class Text;
class Collider2D;
}  // namespace eng

namespace chonk {

class EndingPowerBar : public eng::Component {
    ENG_COMPONENT(EndingPowerBar)
  public:
    static constexpr float kSwingAngle = 46.0f;    // degrees either side of upright
    static constexpr float kSwingSeconds = 0.75f;  // one way
    static constexpr int kTapVibrationMs = 10;

    // ---- data, in design order ----
    int Multiplier = 1;             // factor of the zone last entered; designer sets the first
    eng::Ref<eng::Text> ValueText;  // designer: shows the factor (or the punch power)
    bool IsEnding_1 = true;         // designer: text "3X"; otherwise PunchPower × Multiplier
    int PunchPower = 0;             // designer: used only for the text when IsEnding_1 is false
    bool AllowedInput = false;      // a tap is accepted only while set

    // The factor of a zone tag ("1x" -> 1 ... "7x" -> 7), or 0 for any other tag.
    static int ZoneFactor(std::string_view tag);
    // Fat × factor kept within 0..200 (no overflow for any designer factor).
    static int MultipliedFat(int fat, int factor);

    // Sets Multiplier from a zone tag (other tags leave it), then refreshes the text.
    void GetMultiplier(std::string_view tag);
    void UpdateText();

    void OnEnable() override;   // needle to -46 degrees, swing, open for a tap
    void OnDisable() override;  // the swing stops
    void Update() override;     // the tap test
    void OnTriggerEnter2D(eng::Collider2D& other) override;

    static void Describe(eng::FieldList<EndingPowerBar>& f);
};

}  // namespace chonk
