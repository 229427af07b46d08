/*
 * Runs adverts in two ways behind one interface: ScriptedAds ends them by elapsed time and mode,
 * LocalAds by a countdown that skip() can cut short. Showing a full-screen advert only stores its
 * state and traces it; a later update(dt) ends it and hands out the reward. In both, one
 * full-screen advert holds the screen at a time, while the banner is a separate flag.
 */
#include "platform/services/ads.h"

#include "platform/base/recent.h"
#include "platform/base/trace.h"

namespace eng {

void Ads::traceAdvert(std::string_view type, std::string_view placement, std::string_view result) {
    if (!trace_ || !trace_->enabled()) return;
    trace_->emit("advert", {{"type", std::string(type)},
                            {"placement", std::string(placement)},
                            {"result", std::string(result)}});
}

// ---- ScriptedAds ----

void ScriptedAds::record(std::string_view type, std::string_view placement,
                         std::string_view result) {
    appendRecent(calls, AdCall{std::string(type), std::string(placement), std::string(result)});
    traceAdvert(type, placement, result);
}

void ScriptedAds::showBanner() {
    // Decline still shows the banner; only None withholds it. showing_ is not consulted, so the
    // banner can be up beside a full-screen advert.
    banner_ = mode_ != AdsMode::None;
    record("banner", "", banner_ ? "shown" : "unavailable");
}

void ScriptedAds::hideBanner() {
    banner_ = false;
    record("banner", "", "hidden");
}

void ScriptedAds::showInterstitial(std::string_view placement) {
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

void ScriptedAds::showRewarded(std::string_view placement, std::function<void()> onGranted) {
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

void ScriptedAds::update(double dt) {
    if (!showing_) return;
    elapsed_ += dt;
    // With delay_ 1 and dt 0.4 the sums are 0.4, 0.8 and 1.2, so the third update ends the advert;
    // delay_ 0 ends it on the first.
    if (elapsed_ < delay_) return;
    // Cleared before the callback runs, or an advert started from it would be refused as already
    // showing.
    showing_ = false;
    if (!rewarded_) return;
    // Take the callback out first: it may start the next advert.
    std::function<void()> granted = std::move(onGranted_);
    onGranted_ = nullptr;
    const std::string placement = std::move(placement_);
    // The mode is read at the end, so a setMode call while the advert is up changes its outcome.
    if (mode_ == AdsMode::Grant) {
        record("rewarded", placement, "granted");
        if (granted) granted();
    } else {
        record("rewarded", placement, "declined");
    }
}

// ---- LocalAds ----

void LocalAds::showBanner() {
    banner_ = true;
    traceAdvert("banner", "", "shown");
}

void LocalAds::hideBanner() {
    banner_ = false;
    traceAdvert("banner", "", "hidden");
}

void LocalAds::start(std::string_view type, std::string_view placement) {
    active_ = true;
    left_ = countdown_;
    placement_ = placement;
    traceAdvert(type, placement, "shown");
}

void LocalAds::showInterstitial(std::string_view placement) {
    if (active_) {
        traceAdvert("interstitial", placement, "unavailable");
        return;
    }
    rewarded_ = false;
    onGranted_ = nullptr;
    start("interstitial", placement);
}

void LocalAds::showRewarded(std::string_view placement, std::function<void()> onGranted) {
    if (active_) {
        traceAdvert("rewarded", placement, "unavailable");
        return;
    }
    rewarded_ = true;
    onGranted_ = std::move(onGranted);
    start("rewarded", placement);
}

void LocalAds::update(double dt) {
    if (!active_) return;
    left_ -= dt;
    if (left_ > 0) return;
    left_ = 0;
    active_ = false;
    if (!rewarded_) return;
    // Moved out before the call, since a callback that starts another rewarded advert assigns
    // onGranted_ while this function is still running.
    std::function<void()> granted = std::move(onGranted_);
    onGranted_ = nullptr;
    traceAdvert("rewarded", placement_, "granted");
    if (granted) granted();
}

void LocalAds::skip() {
    if (!active_) return;
    active_ = false;
    left_ = 0;
    // Dropped uncalled, which withholds the reward; a later update finds active_ false and
    // returns.
    onGranted_ = nullptr;
    if (rewarded_) traceAdvert("rewarded", placement_, "declined");
}

}  // namespace eng
