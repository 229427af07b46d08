// The pay-out panel of a won level, on the level-complete panel. It shows the coins the level
// earned, swings a needle over a four-zone meter (×2 to ×5) and offers two ways out: claim the
// multiplied amount after a rewarded advert (OnReward), or take the plain amount (SkipReward).
// Either way the coins are paid with the wallet's animated count (CashManager::UpdateCash), and
// after a wait the game scene fades to black and loads again, which starts the next level.
//
// Set-up when the panel first shows: the blocks pop in, the claim button pulses, the needle
// swings from -90 to +90 degrees about Z over 2 s as a yoyo (default easing), and the earned
// coins read "+" + CashManager::Sortrn(coins) + "$". Each frame the needle's angle z (0..360)
// picks the zone, strict bounds, tested in this order:
//   45 < z < 90 -> ×2   0 < z < 45 -> ×3   315 < z < 360 -> ×4   270 < z < 315 -> ×5
// (on a bound nothing changes); the zone's label grows to 1.2 over 0.2 s, the others go back to
// 1, and the claim button reads "$" + Sortrn(coins × multiplier). The angle is read in Update,
// before the frame's tweens move the needle.
//
//   ClaimWithAdvert  the claim button: the needle stops and the shown multiplier is held, then
//                    the rewarded advert is asked for; an advert that ends without its reward
//                    (declined, closed, unavailable) lets the needle swing on
//   OnReward    10 ms vibration, Claim(coins × the multiplier shown at the tap, 1.5 s), "Rewarded"
//   SkipReward  10 ms vibration, "BtnClick", Claim(coins, 0)
//   Claim       needle frozen, amount logged, paid, pulse stopped, then the reload: the wait
//               (one frame for 0), SceneFader fade-out, the game scene loaded again.
// One claim path at a time: while the advert of a claim is on screen "No thanks" does nothing,
// and once a claim has paid neither button does anything (no advert is asked for).
// The coins earned are never negative: a thin runner's win shows and pays 0.
//
// The pay-out is one commit (CashManager::PayReward): the new balance and the cleared pending
// reward. Until then the reward saved at the win stays pending, so a game that ends on the
// panel (before or during the advert) is paid the plain reward at its next start.
//
// The claim button's onClick is bound to "ClaimWithAdvert"; the RewardedAdButton on the same
// object asks for the advert of its placement (a designer value), and its OnRewarded is bound to
// "OnReward"; the plain button's onClick to "SkipReward".
#pragma once

#include "platform/core/fields.h"
#include "platform/core/timing.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace chonk {

class UI_XRewardPanel : public eng::Component {
    ENG_COMPONENT(UI_XRewardPanel)
  public:
    static constexpr float kSwingAngle = 90.0f;
    static constexpr float kSwingSeconds = 2.0f;  // one way
    static constexpr float kAdvertClaimDelay = 1.5f;
    static constexpr int kClaimVibrationMs = 10;

    // ---- data, in design order ----
    float value = 0;                       // needle angle of the last frame (0..360), a readout
    eng::Ref<eng::Transform> Middle;       // designer: the earned-coins block
    eng::Ref<eng::Text> EarnMoneyText;     // designer
    eng::Ref<eng::Transform> Multiplier;   // designer: the meter block
    eng::Ref<eng::Transform> ClaimButton;  // designer
    eng::Ref<eng::Transform> Arrow;        // designer: the needle, turning about local Z
    int multiplyer = 2;                    // designer sets the first: the zone's factor 2..5
    eng::Ref<eng::Text> RewardClaimText;   // designer: the multiplied amount on the button
    std::vector<eng::Ref<eng::Transform>> MultiplierTexts;  // designer: ×2, ×3, ×4, ×5 labels
    eng::Tween ArrowMovement;                               // the needle swing
    eng::Tween Scale;                                       // the claim button's pulse
    int rewardAmount = 0;  // CashManager::CoinsCollected, read at set-up

    // The zone of a needle angle: its label index 0..3 and factor 2..5; false on a bound or
    // outside the meter.
    static bool ZoneOf(float z, int& labelIndex, int& factor);
    // amount × factor kept within the saved 32-bit range.
    static int Multiplied(int amount, int factor);

    void ClaimWithAdvert();  // the claim button was tapped
    void OnReward();         // the advert was watched to the end
    void SkipReward();       // the plain claim
    void SetupPanel();
    void MultiplierTextsAnim(int index);
    void Claim(int amount, float delay);
    void SwitchSceneWithDelay(float delay);

    bool Claimed() const { return claimed_; }
    // An advert asked for by the claim button is on screen; the needle and multiplier are held.
    bool AdvertPending() const { return advertPending_; }

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(eng::FieldList<UI_XRewardPanel>& f);

  private:
    void StopTweens();
    void PickZone();
    class RewardedAdButton* ClaimAdvert() const;
    bool claimed_ = false;
    bool advertPending_ = false;
    int highlighted_ = -1;  // the label MultiplierTextsAnim last grew
};

// A button's rewarded advert: "ShowRewardedAdvert" asks for the advert of `Placement`;
// OnRewarded runs only when the advert grants its reward. Waiting() holds from the ask until the
// advert has ended, granted or not (an advert that could not be shown ends at once).
class RewardedAdButton : public eng::Component {
    ENG_COMPONENT(RewardedAdButton)
  public:
    std::string Placement;    // designer: the rewarded advert placement
    eng::UiEvent OnRewarded;  // designer: what the reward runs

    void ShowRewardedAdvert();
    bool Waiting() const { return waiting_; }

    void Update() override;

    static void Describe(eng::FieldList<RewardedAdButton>& f);

  private:
    bool waiting_ = false;
};

}  // namespace chonk
