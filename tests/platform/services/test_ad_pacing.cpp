// The advertising layer's pacing of interstitials: which asked-for interstitial is shown, and
// the rule named in the trace for each one held back.
#include "platform/base/trace.h"
#include "platform/services/ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

eng::AdPacing Figures() {
    eng::AdPacing p;
    p.firstLevel = 4;
    p.minSecondsBetween = 60;
    p.secondsAfterRewarded = 45;
    p.moments = {{"Level_Failed", {"Retry_Button"}}};
    return p;
}

struct Paced {
    eng::Trace trace;
    eng::ScriptedAds ads{eng::AdsMode::Grant, 0, &trace};
    int level = 5;
    Paced() {
        trace.setRecording(true);
        ads.setPacing(Figures());
        ads.setLevelSource([this] { return level; });
    }
    // Seconds of play, one update a frame (an advert shown ends at the next update).
    void play(double seconds) {
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) ads.update(0.1);
    }
    // "shown", or "skipped:" + the rule, of the latest interstitial asked for.
    std::string ask(const std::string& placement) {
        ads.showInterstitial(placement);
        const auto lines = trace.ofKind("advert");
        const auto& r = lines.back();
        EXPECT_EQ(r["placement"], placement);
        const std::string result = r["result"];
        return result == "skipped" ? "skipped:" + r["rule"].get<std::string>() : result;
    }
};

}  // namespace

TEST(AdPacing, EachRuleHoldsBackAndLetsGo) {
    Paced p;
    p.level = 3;
    EXPECT_EQ(p.ask("Finish_Line"), "skipped:first_levels");
    p.level = 4;
    EXPECT_EQ(p.ask("Finish_Line"), "shown");
    p.play(59.5);
    EXPECT_EQ(p.ask("Shop_Close"), "skipped:interval");  // less than a minute of play
    p.play(1.0);
    EXPECT_EQ(p.ask("Shop_Close"), "shown");
    p.play(61);
    p.ads.showRewarded("Shop_Unlock", [] {});
    p.play(44);
    EXPECT_EQ(p.ask("Shop_Close"), "skipped:after_rewarded");
    p.play(1.5);
    EXPECT_EQ(p.ask("Shop_Close"), "shown");
}

TEST(AdPacing, OneInterstitialPerFailure) {
    Paced p;
    EXPECT_EQ(p.ask("Level_Failed"), "shown");
    p.play(70);  // a long look at the fail panel
    EXPECT_EQ(p.ask("Retry_Button"), "skipped:one_per_moment");
    p.play(70);
    EXPECT_EQ(p.ask("Level_Failed"), "shown");  // the next failure is a moment of its own
    // A failure whose first advert was held back may show one on TRY AGAIN.
    p.play(10);
    EXPECT_EQ(p.ask("Level_Failed"), "skipped:interval");
    p.play(60);
    EXPECT_EQ(p.ask("Retry_Button"), "shown");
}

TEST(AdPacing, AdvertTimeIsNotPlayAndEveryDecisionIsTraced) {
    eng::Trace trace;
    trace.setRecording(true);
    eng::ScriptedAds ads(eng::AdsMode::Grant, 30, &trace);  // adverts of 30 s
    ads.setPacing(Figures());
    ads.showInterstitial("Finish_Line");
    for (int i = 0; i < 300; ++i) ads.update(0.1);  // the advert's 30 s
    EXPECT_FALSE(ads.isShowing());
    EXPECT_NEAR(ads.playSeconds(), 0.0, 1e-9);
    ads.showInterstitial("Shop_Close");
    const auto lines = trace.ofKind("advert");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["result"], "shown");
    EXPECT_EQ(lines[1]["result"], "skipped");
    EXPECT_EQ(lines[1]["rule"], "interval");
    EXPECT_TRUE(lines[1].contains("play_seconds"));

    // Without figures every interstitial is shown, as the game asks.
    eng::ScriptedAds plain(eng::AdsMode::Grant, 0, &trace);
    plain.showInterstitial("Level_Failed");
    plain.update(0.1);
    plain.showInterstitial("Retry_Button");
    EXPECT_EQ(trace.ofKind("advert").back()["result"], "shown");
}
