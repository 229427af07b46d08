/*
 * Paces adverts against a clock of play time and presents them through one of two back ends. The
 * base class applies the pacing rules, then hands over to the present, remove and advance steps,
 * which one service runs from a script and the other from a countdown. Whether an advert went up
 * is read from isShowing() before and after the hand-over. update() must run each frame: it moves
 * the clock, lets the current advert run down and notes when a rewarded one has closed.
 */
#include "platform/services/ads.h"

#include "platform/base/recent.h"
#include "platform/base/trace.h"

#include <algorithm>

namespace eng {

void Ads::traceAdvert(std::string_view type, std::string_view placement, std::string_view result) {
    if (!trace_ || !trace_->enabled()) return;
    trace_->emit("advert", {{"type", std::string(type)},
                            {"placement", std::string(placement)},
                            {"result", std::string(result)}});
}

// ---- the layer every advert service shares ----

void Ads::showBanner() {
    // Records the wish for a banner, which stays set even when the service has none to present.
    bannerAsked_ = true;
    presentBanner();
    if (bannerListener_) bannerListener_();
}

void Ads::hideBanner() {
    bannerAsked_ = false;
    removeBanner();
    if (bannerListener_) bannerListener_();
}

namespace {

bool names(const std::vector<std::string>& list, std::string_view placement) {
    return std::find(list.begin(), list.end(), placement) != list.end();
}

// Less than `seconds` of play lie between `since` (-1: never) and `now`.
bool within(double since, double now, double seconds) {
    // The small tolerance lets a wait that rounding left a hair short count as over. With since 10
    // and seconds 30, 39 is still within and 40 is not.
    return since >= 0 && now - since < seconds - 1e-9;
}

}  // namespace

// Returns the name of the first rule that holds the placement back, or an empty string when it may
// show. The order of the checks therefore decides which rule the trace reports.
std::string Ads::heldBackBy(std::string_view placement) const {
    if (!pacingSet_) return "";
    const AdPacing& p = pacing_;
    if (level_ && level_() < p.firstLevel) return "first_levels";
    for (size_t i = 0; i < p.moments.size(); ++i)
        if (names(p.moments[i].then, placement) && i < momentGiven_.size() && momentGiven_[i])
            return "one_per_moment";
    if (within(lastRewardedEnd_, playSeconds_, p.secondsAfterRewarded)) return "after_rewarded";
    if (within(lastInterstitial_, playSeconds_, p.minSecondsBetween)) return "interval";
    return "";
}

// An opening placement starts its moment afresh, already used up if its own advert showed; a
// follower uses it up only by showing. Say "a" opens and "b" follows: if "a" shows, "b" is held
// back; if "a" is skipped, "b" may show once, until "a" comes round again.
void Ads::noteMoment(std::string_view placement, bool shown) {
    momentGiven_.resize(pacing_.moments.size(), false);
    for (size_t i = 0; i < pacing_.moments.size(); ++i) {
        const AdPacing::Moment& m = pacing_.moments[i];
        if (m.opens == placement)
            momentGiven_[i] = shown;
        else if (shown && names(m.then, placement))
            momentGiven_[i] = true;
    }
}

// With an advert already up the rules are passed over, so the service itself turns the request
// down.
void Ads::showInterstitial(std::string_view placement) {
    const std::string rule = isShowing() ? "" : heldBackBy(placement);
    if (!rule.empty()) {
        // A held-back placement still opens its moment, leaving it free for a follower.
        noteMoment(placement, false);
        if (trace_ && trace_->enabled())
            trace_->emit("advert", {{"type", "interstitial"},
                                    {"placement", std::string(placement)},
                                    {"result", "skipped"},
                                    {"rule", rule},
                                    {"play_seconds", playSeconds_}});
        return;
    }
    const bool wasShowing = isShowing();
    presentInterstitial(placement);
    const bool shown = !wasShowing && isShowing();
    if (shown) lastInterstitial_ = playSeconds_;
    if (pacingSet_) noteMoment(placement, shown);
}

// Pacing never holds a rewarded advert back; its end only delays later interstitials.
void Ads::showRewarded(std::string_view placement, std::function<void()> onGranted) {
    const bool wasShowing = isShowing();
    presentRewarded(placement, std::move(onGranted));
    if (!wasShowing && isShowing()) rewardedUp_ = true;
}

void Ads::noteClosed() {
    if (rewardedUp_ && !isShowing()) {
        rewardedUp_ = false;
        lastRewardedEnd_ = playSeconds_;
    }
}

void Ads::update(double dt) {
    noteClosed();  // closed since the last update (the overlay's close button)
    // Play time stands still while an advert is up, and a negative dt cannot turn it back.
    if (!isShowing()) playSeconds_ += std::max(dt, 0.0);
    advance(dt);
    noteClosed();
}

// ---- ScriptedAds ----

void ScriptedAds::record(std::string_view type, std::string_view placement,
                         std::string_view result) {
    // The call list gets its entry even when tracing is off.
    appendRecent(calls, AdCall{std::string(type), std::string(placement), std::string(result)});
    traceAdvert(type, placement, result);
}

void ScriptedAds::presentBanner() {
    banner_ = mode_ != AdsMode::None;
    record("banner", "", banner_ ? "shown" : "unavailable");
}

void ScriptedAds::removeBanner() {
    banner_ = false;
    record("banner", "", "hidden");
}

void ScriptedAds::presentInterstitial(std::string_view placement) {
    if (mode_ == AdsMode::None || showing_) {
        record("interstitial", placement, "unavailable");
        return;
    }
    showing_ = true;
    rewarded_ = false;
    elapsed_ = 0;
    placement_ = placement;
    record("interstitial", placement, "shown");
}

void ScriptedAds::presentRewarded(std::string_view placement, std::function<void()> onGranted) {
    if (mode_ == AdsMode::None || showing_) {
        record("rewarded", placement, "unavailable");
        return;
    }
    showing_ = true;
    rewarded_ = true;
    elapsed_ = 0;
    placement_ = placement;
    onGranted_ = std::move(onGranted);
    record("rewarded", placement, "shown");
}

void ScriptedAds::advance(double dt) {
    if (!showing_) return;
    elapsed_ += dt;
    if (elapsed_ < delay_) return;
    // Cleared before the callback runs, so that the callback can present another advert.
    showing_ = false;
    if (!rewarded_) return;
    // Take the callback out first: it may start the next advert.
    std::function<void()> granted = std::move(onGranted_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    onGranted_ = nullptr;
    const std::string placement = std::move(placement_);
    if (mode_ == AdsMode::Grant) {
        record("rewarded", placement, "granted");
        if (granted) granted();
    } else {
        record("rewarded", placement, "declined");
    }
}

// ---- LocalAds ----

void LocalAds::presentBanner() {
    banner_ = true;
    traceAdvert("banner", "", "shown");
}

void LocalAds::removeBanner() {
    banner_ = false;
    traceAdvert("banner", "", "hidden");
}

void LocalAds::start(std::string_view type, std::string_view placement) {
    active_ = true;
    left_ = countdown_;
    placement_ = placement;
    traceAdvert(type, placement, "shown");
}

void LocalAds::presentInterstitial(std::string_view placement) {
    if (active_) {
        traceAdvert("interstitial", placement, "unavailable");
        return;
    }
    rewarded_ = false;
    onGranted_ = nullptr;
    start("interstitial", placement);
}

void LocalAds::presentRewarded(std::string_view placement, std::function<void()> onGranted) {
    if (active_) {
        traceAdvert("rewarded", placement, "unavailable");
        return;
    }
    rewarded_ = true;
    onGranted_ = std::move(onGranted);
    start("rewarded", placement);
}

void LocalAds::advance(double dt) {
    if (!active_) return;
    // With a countdown of 5 and steps of 2, left_ goes 3, 1, -1, and the third step closes the
    // advert.
    left_ -= dt;
    if (left_ > 0) return;
    left_ = 0;
    active_ = false;
    if (!rewarded_) return;
    std::function<void()> granted = std::move(onGranted_);
    onGranted_ = nullptr;
    // Traced before the callback, which may start an advert that overwrites placement_.
    traceAdvert("rewarded", placement_, "granted");
    if (granted) granted();
}

// Closes the advert early and drops the callback, so no reward is given; the next update() notes
// the close.
void LocalAds::skip() {
    if (!active_) return;
    active_ = false;
    left_ = 0;
    onGranted_ = nullptr;
    if (rewarded_) traceAdvert("rewarded", placement_, "declined");
}

}  // namespace eng
