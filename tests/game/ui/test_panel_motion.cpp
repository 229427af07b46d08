// The motion of the shipped panels in the running game: the end panels' lines shown in turn
// and popping in, the level numbers, the level-complete total counting up to the paid coins,
// and the main menu's swaying title.
#include "finale_game.h"
#include "game/state/game_data.h"
#include "game/game_run.h"
#include "game/ui/animation_handler.h"
#include "game/ui/ui_update.h"
#include "platform/ui/ui.h"

#include <string>

namespace {

using namespace finaletest;

eng::Object& Part(const eng::Ref<eng::Object>& panel, const char* path) {
    eng::Transform* t = panel->transform().find(path);
    EXPECT_NE(t, nullptr) << path;
    return t->object();
}

float Scale(eng::Object& o) { return o.transform().localScale().x; }

const std::string& TextOf(eng::Object& o) { return o.getComponent<eng::Text>()->text; }

}  // namespace

TEST(PanelMotion, TheFailPanelShowsItsLinesInTurnWithTheLevelNumberAndPopsItsButtons) {
    gametest::HarnessOptions o = flowtest::AtLevel(7);
    o.ads = eng::AdsMode::None;  // the panel's own motion, without the failure's advert
    gametest::Harness h(o);
    h.tap(540, 1400);
    h.run(0.3);
    const eng::Ref<eng::Object> panel = Hud(h).LevelFailPanel_;
    eng::Object& number = Part(panel, "LevelNumber");
    eng::Object& header = Part(panel, "Header");
    eng::Object& sub = Part(panel, "SubText");
    eng::Object& retry = Part(panel, "RetryButton");
    flowtest::Manager(h).LevelFailed("Fell from Glass");
    h.frame();
    EXPECT_FALSE(header.activeSelf());
    EXPECT_FALSE(sub.activeSelf());
    EXPECT_LT(Scale(retry), 0.5f) << "the buttons pop in";
    double headerAt = -1, subAt = -1;
    const double start = h.time();
    while (h.time() - start < 0.6) {
        h.frame();
        if (headerAt < 0 && header.activeSelf()) headerAt = h.time() - start;
        if (subAt < 0 && sub.activeSelf()) subAt = h.time() - start;
    }
    EXPECT_NEAR(headerAt, 0.1, 0.05);
    EXPECT_NEAR(subAt, 0.3, 0.07) << "one after another";
    EXPECT_EQ(TextOf(number), "LEVEL 07");
    EXPECT_FLOAT_EQ(Scale(retry), 1.0f) << "ready to press within 0.3 s";
    h.run(0.3);
    EXPECT_FLOAT_EQ(Scale(header), 1.0f);
    EXPECT_FLOAT_EQ(Scale(sub), 1.0f);
    EXPECT_FLOAT_EQ(Scale(number), 1.0f);
}

TEST(PanelMotion, TheTopBarLevelNumberIsWrittenByItsLabelWhenShown) {
    gametest::Harness h(flowtest::AtLevel(9));
    h.frame();
    eng::Text& label = *Hud(h).LevelsText_;
    EXPECT_EQ(label.text, "LEVEL 09");
    label.text.clear();
    label.object().setActive(false);
    label.object().setActive(true);
    EXPECT_EQ(label.text, "LEVEL 09");
}

TEST(PanelMotion, TheCompletePanelFlashesItsBannerAndCountsTheTotalUpToThePaidCoins) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 1000}}));
    h.run(0.2);
    const eng::Ref<eng::Object> panel = Hud(h).LevelCompletePanel_;
    eng::Object& banner = Part(panel, "Banner");
    eng::Object& total = Part(panel, "Total");
    eng::Object& value = Part(panel, "Total/Value");
    eng::Image& ring = *Part(panel, "Total/Ring").getComponent<eng::Image>();
    flowtest::Manager(h).LevelCompleted();
    // The reward panel reads the coins earned when it starts, in the next frame.
    chonk::GameRun::of(h.engine()).cashManager.CoinsCollected = 400;
    h.frame();
    EXPECT_FALSE(total.activeSelf()) << "shown after the header";
    h.run(0.2);
    EXPECT_GT(banner.getComponent<eng::Image>()->color.a, 0.9f) << "the banner flashes";
    h.run(0.4);
    ASSERT_TRUE(total.activeSelf());
    EXPECT_EQ(TextOf(value), "1K");
    h.run(0.6);
    EXPECT_FALSE(banner.activeSelf()) << "gone once it has faded";
    EXPECT_FLOAT_EQ(ring.fillAmount(), 1.0f);
    // The advert's claim pays 400 times the needle's multiplier: the total steps up and ends
    // on the new balance before the scene fades out.
    h.run(0.5);
    TapElement(h, *panel->transform().find("RewardPanel/ClaimButton"));
    const eng::Ref<eng::Object> label(&value);
    std::vector<std::string> shown;
    ASSERT_TRUE(h.runUntil([&] { return h.services().store.getInt("Coins", 0) > 1000; }, 0.3))
        << "the advert grants its reward";
    const double claimed = h.time();
    const int paid = h.services().store.getInt("Coins", 0);
    ASSERT_GE(paid, 1800);
    while (label && h.time() - claimed < 1.4 && chonk::UIUpdate::oldvalue(h.engine()) != paid) {
        h.frame();
        if (shown.empty() || shown.back() != TextOf(value)) shown.push_back(TextOf(value));
    }
    ASSERT_TRUE(label) << "still on the panel";
    EXPECT_EQ(chonk::UIUpdate::oldvalue(h.engine()), paid);
    EXPECT_EQ(TextOf(value), chonk::GameData::Sortrn(static_cast<float>(paid)));
    EXPECT_GE(shown.size(), 4u) << "steps on the way";
    EXPECT_NEAR(h.time() - claimed, 1.0, 0.1) << "a second of counting";
}

// Coins spent since the counters last settled (3K, then 1K spent in the shop): the total counts
// from the balance as it is now, up to the paid coins, never from the old 3K.
TEST(PanelMotion, TheTotalCountsFromTheBalanceAsItIsNow) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 2000}}));
    chonk::UIUpdate::oldvalue(h.engine()) = 3000;
    h.run(0.2);
    const eng::Ref<eng::Object> panel = Hud(h).LevelCompletePanel_;
    eng::Object& value = Part(panel, "Total/Value");
    flowtest::Manager(h).LevelCompleted();
    chonk::GameRun::of(h.engine()).cashManager.CoinsCollected = 400;
    // The claim as soon as its button has popped in.
    h.run(1.1);
    EXPECT_EQ(TextOf(value), "2K");
    TapElement(h, *panel->transform().find("RewardPanel/ClaimButton"));
    ASSERT_TRUE(h.runUntil([&] { return h.services().store.getInt("Coins", 0) > 2000; }, 0.3));
    const int paid = h.services().store.getInt("Coins", 0);
    const eng::Ref<eng::Object> label(&value);
    std::vector<std::string> shown{TextOf(value)};
    const double claimed = h.time();
    while (label && h.time() - claimed < 1.2) {
        h.frame();
        if (shown.back() != TextOf(value)) shown.push_back(TextOf(value));
    }
    ASSERT_TRUE(label);
    EXPECT_EQ(shown.front(), "2K");
    EXPECT_GE(shown.size(), 4u) << "a rising count shows its steps";
    EXPECT_EQ(shown.back(), chonk::GameData::Sortrn(static_cast<float>(paid)));
}

TEST(PanelMotion, TheMenuTitleAndTaglineSwayAgainstEachOther) {
    gametest::Harness h(flowtest::AtLevel(1));
    eng::Transform* title = Hud(h).MainMenu_Panel_->transform().find("Title");
    eng::Transform* tagline = Hud(h).MainMenu_Panel_->transform().find("Tagline");
    ASSERT_TRUE(title && tagline);
    h.run(0.9);
    EXPECT_LT(title->position().x, -10.0f);
    EXPECT_GT(tagline->position().x, 10.0f);
    h.run(5.0);
    EXPECT_GT(title->position().x, 10.0f);
    EXPECT_LT(tagline->position().x, -10.0f);
}
