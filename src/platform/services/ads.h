// Adverts: the banner, interstitials by placement, rewarded adverts by placement.
//
// A rewarded advert's callback runs only when the reward is granted, and never inside
// showRewarded itself: it is delivered from update(dt), which the engine calls once per frame.
// Every call is traced as kind "advert" {"type": "banner"|"interstitial"|"rewarded",
// "placement", "result": "shown"|"granted"|"declined"|"unavailable"|"hidden"}.
// An advert asked for while another is on screen is "unavailable".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Trace;

// How scripted adverts answer: grant rewards, show but decline them, or have no advert to show.
enum class AdsMode { Grant, Decline, None };

class Ads {
  public:
    explicit Ads(Trace* trace = nullptr) : trace_(trace) {}
    virtual ~Ads() = default;

    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void showInterstitial(std::string_view placement) = 0;
    virtual void showRewarded(std::string_view placement, std::function<void()> onGranted) = 0;
    // True while a full-screen advert is on screen.
    virtual bool isShowing() const = 0;
    // Advances adverts on screen by `dt` seconds of unscaled time; delivers rewards.
    virtual void update(double dt) = 0;

    std::string privacyPolicyUrl() const { return privacyUrl_; }
    void setPrivacyPolicyUrl(std::string url) { privacyUrl_ = std::move(url); }
    void setTrace(Trace* trace) { trace_ = trace; }

  protected:
    void traceAdvert(std::string_view type, std::string_view placement, std::string_view result);

  private:
    Trace* trace_;
    std::string privacyUrl_ = "https://chonkrun.example/privacy";
};

// One traced advert event.
struct AdCall {
    std::string type;
    std::string placement;
    std::string result;
    bool operator==(const AdCall&) const = default;
};

// Adverts for tests and the headless runner: each full-screen advert stays up for
// `delaySeconds` of update time (at least until the next update), then ends as the mode says.
class ScriptedAds : public Ads {
  public:
    explicit ScriptedAds(AdsMode mode, double delaySeconds = 0, Trace* trace = nullptr)
        : Ads(trace), mode_(mode), delay_(delaySeconds) {}

    void showBanner() override;
    void hideBanner() override;
    void showInterstitial(std::string_view placement) override;
    void showRewarded(std::string_view placement, std::function<void()> onGranted) override;
    bool isShowing() const override { return showing_; }
    void update(double dt) override;

    void setMode(AdsMode mode) { mode_ = mode; }
    AdsMode mode() const { return mode_; }
    bool bannerVisible() const { return banner_; }

    std::vector<AdCall> calls;  // the latest traced events, in order (see appendRecent)

  private:
    void record(std::string_view type, std::string_view placement, std::string_view result);

    AdsMode mode_;
    double delay_;
    bool banner_ = false;
    bool showing_ = false;
    bool rewarded_ = false;
    double elapsed_ = 0;
    std::string placement_;
    std::function<void()> onGranted_;
};

// Adverts of the windowed game: a full-screen overlay with a countdown (3 s by default). A
// rewarded advert grants its reward only when watched to the end; skip() (the overlay's close
// button) ends it declined. An interstitial closes itself at the end or on skip().
// The window backend draws the overlay and the banner from the state below.
class LocalAds : public Ads {
  public:
    explicit LocalAds(Trace* trace = nullptr, double countdownSeconds = 3.0)
        : Ads(trace), countdown_(countdownSeconds) {}

    void showBanner() override;
    void hideBanner() override;
    void showInterstitial(std::string_view placement) override;
    void showRewarded(std::string_view placement, std::function<void()> onGranted) override;
    bool isShowing() const override { return active_; }
    void update(double dt) override;

    bool overlayActive() const { return active_; }
    bool overlayRewarded() const { return rewarded_; }
    double secondsLeft() const { return active_ ? left_ : 0.0; }
    const std::string& placement() const { return placement_; }
    bool bannerVisible() const { return banner_; }
    void skip();

  private:
    void start(std::string_view type, std::string_view placement);

    double countdown_;
    bool banner_ = false;
    bool active_ = false;
    bool rewarded_ = false;
    double left_ = 0;
    std::string placement_;
    std::function<void()> onGranted_;
};

}  // namespace eng
