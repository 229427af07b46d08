/*
 * Runs the level reward panel: a needle swings over multiplier zones, and the player takes either
 * the plain coins or, through an advert, the multiplied amount. Start lays out the panel and fixes
 * the base amount; Update then turns the needle's angle into `multiplyer` and the price on the
 * button. `advertPending_` holds the needle while an advert is out, and `claimed_` lets only the
 * first payout through. RewardedAdButton requests the advert, and its waiting flag tells the panel
 * when one ended without a reward. Every payout ends by reloading the active scene.
 */
#include "game/ui/reward_panel.h"

#include "game/device/sound_manager.h"
#include "game/device/vibration_requests.h"
#include "game/state/cash_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/ui/scene_fader.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/core/scene_manager.h"

#include <algorithm>
#include <limits>

namespace chonk {

void UI_XRewardPanel::Describe(eng::FieldList<UI_XRewardPanel>& f) {
    f.add("value", &UI_XRewardPanel::value)
        .add("Middle", &UI_XRewardPanel::Middle)
        .add("EarnMoneyText", &UI_XRewardPanel::EarnMoneyText)
        .add("Multiplier", &UI_XRewardPanel::Multiplier)
        .add("ClaimButton", &UI_XRewardPanel::ClaimButton)
        .add("Arrow", &UI_XRewardPanel::Arrow)
        .add("multiplyer", &UI_XRewardPanel::multiplyer)
        .add("RewardClaimText", &UI_XRewardPanel::RewardClaimText)
        .add("MultiplierTexts", &UI_XRewardPanel::MultiplierTexts)
        .add("rewardAmount", &UI_XRewardPanel::rewardAmount)
        .method("ClaimWithAdvert", &UI_XRewardPanel::ClaimWithAdvert)
        .method("OnReward", &UI_XRewardPanel::OnReward)
        .method("SkipReward", &UI_XRewardPanel::SkipReward);
}

// Angles are expected in 0 to 360, so a needle at -30 arrives as 330 and gives label 2 and factor
// 4. The bounds are strict: exactly 0, 45 or 315 matches no zone, returns false and leaves both
// outputs alone.
bool UI_XRewardPanel::ZoneOf(float z, int& labelIndex, int& factor) {
    struct Zone {
        float low, high;
        int label, factor;
    };
    static constexpr Zone kZones[] = {
        {45, 90, 0, 2}, {0, 45, 1, 3}, {315, 360, 2, 4}, {270, 315, 3, 5}};
    for (const Zone& zone : kZones) {
        if (z > zone.low && z < zone.high) {
            labelIndex = zone.label;
            factor = zone.factor;
            return true;
        }
    }
    return false;
}

// Multiplies in 64 bits and then clamps: 1,000,000,000 x 5 becomes 2,147,483,647 and does not wrap
// round to a negative payout.
int UI_XRewardPanel::Multiplied(int amount, int factor) {
    const long long product = static_cast<long long>(amount) * factor;
    return static_cast<int>(std::clamp<long long>(product, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

void UI_XRewardPanel::Start() { SetupPanel(); }

void UI_XRewardPanel::SetupPanel() {
    // No label is highlighted yet, so the first zone found starts its label's tween.
    highlighted_ = -1;
    eng::Tweens& tw = tweens();
    for (eng::Transform* block : {Middle.get(), Multiplier.get(), ClaimButton.get()})
        if (block) block->setLocalScale(eng::Vec3(0));
    if (eng::Transform* middle = Middle.get())
        tw.scale(*middle, 1.0f, 0.25f).setEase(eng::Ease::OutBack);
    if (eng::Transform* meter = Multiplier.get())
        tw.scale(*meter, 1.0f, 0.5f).setDelay(0.5f).setEase(eng::Ease::OutBack);
    if (eng::Transform* button = ClaimButton.get()) {
        tw.scale(*button, 1.0f, 0.5f).setDelay(0.5f).setEase(eng::Ease::OutBack);
        // The pulse waits 1 s because the pop-in above ends then (0.5 s delay plus 0.5 s);
        // starting sooner would leave two tweens driving one scale.
        Scale = tw.scale(*button, 1.1f, 0.5f)
                    .setDelay(1.0f)
                    .setEase(eng::Ease::Linear)
                    .setLoops(-1, eng::LoopType::Yoyo);
    }
    if (eng::Transform* arrow = Arrow.get()) {
        // Starting at one end of the arc makes the back-and-forth loop cover the whole swing.
        arrow->setLocalEulerAngles(eng::Vec3(0, 0, -kSwingAngle));
        ArrowMovement = tw.localRotate(*arrow, eng::Vec3(0, 0, kSwingAngle), kSwingSeconds)
                            .setLoops(-1, eng::LoopType::Yoyo);
    }
    // A negative total is shown and paid as 0.
    rewardAmount = std::max(0, GameRun::of(engine()).cashManager.CoinsCollected);
    if (eng::Text* text = EarnMoneyText.get())
        text->text = "+" + CashManager::Sortrn(static_cast<float>(rewardAmount)) + "$";
}

void UI_XRewardPanel::Update() {
    if (advertPending_ && !claimed_) {
        // The advert ended without its reward: the needle swings on from where it stopped.
        const RewardedAdButton* ad = ClaimAdvert();
        // A reward would have set `claimed_`, so an advert button that no longer waits means there
        // was none. A button that has gone missing releases the needle too.
        if (!ad || !ad->Waiting()) {
            advertPending_ = false;
            ArrowMovement.play();
        }
    }
    // While a claim holds the needle the multiplier stays the one the button showed.
    if (!advertPending_ && !claimed_) PickZone();
    // Uses the same calculation as OnReward, so the amount shown is the amount paid.
    if (eng::Text* text = RewardClaimText.get())
        text->text =
            "$" + CashManager::Sortrn(static_cast<float>(Multiplied(rewardAmount, multiplyer)));
}

void UI_XRewardPanel::PickZone() {
    eng::Transform* arrow = Arrow.get();
    if (!arrow) return;
    const float z = arrow->localEulerAngles().z;
    value = z;
    int label = 0, factor = 0;
    // On a boundary between zones the previous factor and highlight stay.
    if (ZoneOf(z, label, factor)) {
        multiplyer = factor;
        MultiplierTextsAnim(label);
    }
}

// Looked up on the claim button's own object. Null means there is no button or no advert
// component, and ClaimWithAdvert then does nothing.
RewardedAdButton* UI_XRewardPanel::ClaimAdvert() const {
    eng::Transform* button = ClaimButton.get();
    return button ? button->object().getComponent<RewardedAdButton>() : nullptr;
}

void UI_XRewardPanel::MultiplierTextsAnim(int index) {
    // Called every frame while the needle is in a zone. A tween made in Update starts with no
    // progress in that frame, so restarting them every frame would hold the labels still: they
    // are retargeted only when the highlighted zone changes.
    if (index == highlighted_) return;
    highlighted_ = index;
    eng::Tweens& tw = tweens();
    for (const auto& label : MultiplierTexts) {
        if (eng::Transform* t = label.get()) {
            tw.kill(*t);
            tw.scale(*t, 1.0f, 0.2f).setEase(eng::Ease::Linear);
        }
    }
    if (index < 0 || index >= static_cast<int>(MultiplierTexts.size())) return;
    if (eng::Transform* t = MultiplierTexts[static_cast<size_t>(index)].get()) {
        // The loop above has just sent this label towards 1 as well; that tween must go before the
        // one to 1.2 starts.
        tw.kill(*t);
        tw.scale(*t, 1.2f, 0.2f).setEase(eng::Ease::Linear);
    }
}

void UI_XRewardPanel::ClaimWithAdvert() {
    if (claimed_ || advertPending_) return;
    RewardedAdButton* ad = ClaimAdvert();
    if (!ad) return;
    // The amount on the button at the tap is the one the advert pays: the needle stops here
    // (multiplyer is the factor the button was priced with).
    advertPending_ = true;
    // Paused rather than killed, so Update can let it swing on from the same angle.
    ArrowMovement.pause();
    // Comes last, so the factor is already held if the reward arrives during this call. Without an
    // advert service the request ends at once and the next Update frees the needle.
    ad->ShowRewardedAdvert();
}

// Leaves `advertPending_` out of its check, as it is normally still set when the reward comes.
// With 100 coins and factor 3 it pays 300.
void UI_XRewardPanel::OnReward() {
    if (claimed_) return;
    Vibration::Vibrate(*this, kClaimVibrationMs);
    Claim(Multiplied(rewardAmount, multiplyer), kAdvertClaimDelay);
    SoundManager::Shot(engine(), SoundType::Rewarded, 1.0f);
}

void UI_XRewardPanel::SkipReward() {
    // Refused while an advert is out, so the plain amount cannot be taken first and block the
    // advert's payout.
    if (claimed_ || advertPending_) return;
    Vibration::Vibrate(*this, kClaimVibrationMs);
    SoundManager::Shot(engine(), SoundType::BtnClick, 1.0f);
    Claim(rewardAmount, 0);
}

void UI_XRewardPanel::Claim(int amount, float delay) {
    if (claimed_) return;
    // Set before paying, so a second call during the payout returns at the top.
    claimed_ = true;
    ArrowMovement.kill();
    log().write(std::to_string(amount));
    GameManager* gm = GameRun::of(engine()).gameManager.get();
    // Without a game manager or wallet nothing is paid, but the scene still reloads and the player
    // is not stuck here.
    if (CashManager* wallet = gm ? gm->Cash_Manager.get() : nullptr) wallet->PayReward(amount);
    Scale.kill();
    SwitchSceneWithDelay(delay);
}

void UI_XRewardPanel::SwitchSceneWithDelay(float delay) {
    eng::SceneManager* scenes = &this->scenes();
    auto reload = [scenes, e = &engine()] {
        // The fader runs this on its own surviving object, after the panel may be gone.
        SceneFader::FadeThen(*e, [scenes] { scenes->loadScene(scenes->activeBuildIndex()); });
    };
    // Even with no delay the reload waits a frame, so it does not start inside the button's own
    // handler.
    if (delay > 0)
        routines().start(*this).wait(delay).then(reload);
    else
        routines().start(*this).waitFrame().then(reload);
}

// Both tweens loop without end, so they have to be stopped by hand when the panel is hidden or
// destroyed.
void UI_XRewardPanel::StopTweens() {
    ArrowMovement.kill();
    Scale.kill();
}

void UI_XRewardPanel::OnDisable() { StopTweens(); }
void UI_XRewardPanel::OnDestroy() { StopTweens(); }

// ---- RewardedAdButton -------------------------------------------------------------------------

void RewardedAdButton::Describe(eng::FieldList<RewardedAdButton>& f) {
    f.add("Placement", &RewardedAdButton::Placement)
        .add("OnRewarded", &RewardedAdButton::OnRewarded)
        .method("ShowRewardedAdvert", &RewardedAdButton::ShowRewardedAdvert);
}

void RewardedAdButton::ShowRewardedAdvert() {
    eng::Ads* ads = engine().services().ads;
    // Only one request may be out at a time; further taps are dropped until it is settled.
    if (!ads || waiting_) return;
    waiting_ = true;
    // The callback may come after the button is gone, so it holds a reference it can check and not
    // a bare `this`.
    eng::Ref<RewardedAdButton> self(this);
    ads->showRewarded(Placement, [self] {
        if (RewardedAdButton* button = self.get()) {
            // Cleared before the event, so listeners see the request as finished and may start
            // another.
            button->waiting_ = false;
            button->OnRewarded.invoke();
        }
    });
}

void RewardedAdButton::Update() {
    // No advert on screen any more and no reward came: it was declined or never shown.
    const eng::Ads* ads = engine().services().ads;
    // A missing advert service counts as nothing on screen, so the flag cannot stay set for good.
    if (waiting_ && !(ads && ads->isShowing())) waiting_ = false;
}

}  // namespace chonk
