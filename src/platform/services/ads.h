// Adverts: the banner, interstitials by placement, rewarded adverts by placement, and the
// pacing that decides whether an asked-for interstitial is shown.
//
// A rewarded advert's callback runs only when the reward is granted, and never inside
// showRewarded itself: it is delivered from update(dt), which the program calls once per frame.
// Every call is traced as kind "advert" {"type": "banner"|"interstitial"|"rewarded",
// "placement", "result": "shown"|"granted"|"declined"|"unavailable"|"hidden"|"skipped"}.
// An advert asked for while another is on screen is "unavailable".
//
// Pacing. The game asks for an interstitial at fixed moments (a finish, a failure, a retry, the
// shop closing); players and advert services expect far fewer than that. With pacing figures
// set (AdPacing, designer data), each interstitial asked for is shown only when no rule holds it
// back; otherwise it is traced with "result": "skipped" and "rule" naming the first rule that
// held it back, in this order:
//   "first_levels"     the level played (setLevelSource) is below firstLevel
//   "one_per_moment"   one of a moment's placements was already shown since the moment opened
//                      (a failure: "Level_Failed", then "Retry_Button" on the same failure)
//   "after_rewarded"   a rewarded advert closed less than secondsAfterRewarded of play ago
//   "interval"         an interstitial was shown less than minSecondsBetween of play ago
// Every decision also carries "play_seconds", the play time (update time while no full-screen
// advert is up) at which it was taken. Without figures every interstitial is shown.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Trace;

// How scripted adverts answer: grant rewards, show but decline them, or have no advert to show.
enum class AdsMode { Grant, Decline, None };

// Interstitial pacing figures (designer data, data/ads/pacing.json).
struct AdPacing {
    // Placements that belong to one moment of play: once `opens` is asked for, one
    // interstitial at most is shown for it and the placements in `then`, until `opens` comes
    // again.
    struct Moment {
        std::string opens;
        std::vector<std::string> then;
    };
    int firstLevel = 1;               // no interstitial on the levels before this one
    double minSecondsBetween = 0;     // of play, from one shown interstitial to the next
    double secondsAfterRewarded = 0;  // of play, from a rewarded advert's end
    std::vector<Moment> moments;
};

// The banner strip's height: 50 dp of a phone, in pixels of a screen 1080 pixels wide.
constexpr float kBannerStripPixelsAt1080 = 140.0f;

class Ads {
  public:
    explicit Ads(Trace* trace = nullptr) : trace_(trace) {}
    virtual ~Ads() = default;

    void showBanner();
    void hideBanner();
    // Shown unless the pacing holds it back (see the top of this file).
    void showInterstitial(std::string_view placement);
    void showRewarded(std::string_view placement, std::function<void()> onGranted);
    // True while a full-screen advert is on screen: the game is paused meanwhile.
    virtual bool isShowing() const = 0;
    // Advances adverts on screen by `dt` seconds of unscaled time; delivers rewards; counts
    // play time while no full-screen advert is up.
    void update(double dt);

    // The game asked for the banner and did not hide it: the bottom strip of the screen is
    // the banner's (whether or not an advert fills it), and the interface lies above it.
    bool bannerStripReserved() const { return bannerAsked_; }
    // Told at once when the strip is taken or given back (the interface lays itself out again
    // before anything else of the frame runs).
    void setBannerListener(std::function<void()> listener) {
        bannerListener_ = std::move(listener);
    }

    // Pacing: figures (none: every interstitial is shown) and where the level played is read.
    void setPacing(const AdPacing& pacing) {
        pacing_ = pacing;
        pacingSet_ = true;
    }
    const AdPacing* pacing() const { return pacingSet_ ? &pacing_ : nullptr; }
    void setLevelSource(std::function<int()> level) { level_ = std::move(level); }
    double playSeconds() const { return playSeconds_; }

    std::string privacyPolicyUrl() const { return privacyUrl_; }
    void setPrivacyPolicyUrl(std::string url) { privacyUrl_ = std::move(url); }
    void setTrace(Trace* trace) { trace_ = trace; }

  protected:
    // What each kind of advert service does once the layer above has decided.
    virtual void presentBanner() = 0;
    virtual void removeBanner() = 0;
    virtual void presentInterstitial(std::string_view placement) = 0;
    virtual void presentRewarded(std::string_view placement, std::function<void()> onGranted) = 0;
    virtual void advance(double dt) = 0;

    void traceAdvert(std::string_view type, std::string_view placement, std::string_view result);

  private:
    // The rule that holds an interstitial back, or "" to show it.
    std::string heldBackBy(std::string_view placement) const;
    void noteMoment(std::string_view placement, bool shown);
    void noteClosed();

    Trace* trace_;
    std::string privacyUrl_ = "https://chonkrun.example/privacy";
    bool bannerAsked_ = false;
    std::function<void()> bannerListener_;
    AdPacing pacing_;
    bool pacingSet_ = false;
    std::function<int()> level_;
    double playSeconds_ = 0;
    double lastInterstitial_ = -1;  // play seconds of the last one shown; -1: none yet
    double lastRewardedEnd_ = -1;   // play seconds when the last rewarded advert closed
    bool rewardedUp_ = false;       // a rewarded advert is on screen
    // Per moment (index into pacing_.moments): an interstitial was shown since it opened.
    std::vector<bool> momentGiven_;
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

    bool isShowing() const override { return showing_; }

    void setMode(AdsMode mode) { mode_ = mode; }
    AdsMode mode() const { return mode_; }
    bool bannerVisible() const { return banner_; }

    std::vector<AdCall> calls;  // the latest traced events, in order (see appendRecent)

  protected:
    void presentBanner() override;
    void removeBanner() override;
    void presentInterstitial(std::string_view placement) override;
    void presentRewarded(std::string_view placement, std::function<void()> onGranted) override;
    void advance(double dt) override;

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

    bool isShowing() const override { return active_; }

    bool overlayActive() const { return active_; }
    bool overlayRewarded() const { return rewarded_; }
    double secondsLeft() const { return active_ ? left_ : 0.0; }
    const std::string& placement() const { return placement_; }
    bool bannerVisible() const { return banner_; }
    void skip();

  protected:
    void presentBanner() override;
    void removeBanner() override;
    void presentInterstitial(std::string_view placement) override;
    void presentRewarded(std::string_view placement, std::function<void()> onGranted) override;
    void advance(double dt) override;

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
