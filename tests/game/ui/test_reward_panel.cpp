// The reward panel of a won level in the running game: the needle's zones, the texts, and both
// ways to claim (after a rewarded advert, or plainly) paying the coins and reloading the scene
// into the next level.
#include "finale_game.h"
#include "game/state/cash_manager.h"
#include "game/game_run.h"
#include "game/ui/reward_panel.h"
#include "game/ui/scene_fader.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

namespace {

using namespace finaletest;
using chonk::CashManager;
using chonk::UI_XRewardPanel;

// The search starts from the current scene's level-complete panel, so the reference belongs to
// that scene. Checks made after a reload go through Hud again instead of reusing it.
UI_XRewardPanel& Panel(gametest::Harness& h) {
    auto* p = Hud(h).LevelCompletePanel_->getComponentInChildren<UI_XRewardPanel>(true);
    EXPECT_NE(p, nullptr);
    return *p;
}

// Wins the level at once with `coins` earned and lets the panel set itself up.
UI_XRewardPanel& Win(gametest::Harness& h, int coins) {
    h.run(0.2);
    flowtest::Manager(h).LevelCompleted();
    // The panel reads the coins earned when it starts.
    chonk::GameRun::of(h.engine()).cashManager.CoinsCollected = coins;
    // The panel's start runs within this frame, so the coins have to be written before it. Writing
    // them after LevelCompleted replaces what the level's end counted, but not the pending reward
    // it had already saved; tests that check the pending amount win through WinWithFat instead.
    h.frame();
    return Panel(h);
}

// Wins the level with the runner's own fat (the level's end saves the reward as pending).
UI_XRewardPanel& WinWithFat(gametest::Harness& h, int fat) {
    h.run(0.2);
    // The fat must be set before the level ends, because the reward is worked out from it there at
    // five coins a unit: 100 gives 500, 80 gives 400, and -20 gives 0 rather than -100.
    Runner(h).SetFat(fat);
    flowtest::Manager(h).LevelCompleted();
    h.frame();
    return Panel(h);
}

// The angle reads back between 0 and 360, so a needle set to -90 is seen here as 270.
float NeedleZ(UI_XRewardPanel& p) { return p.Arrow->localEulerAngles().z; }

const eng::Transform& SkipButton(gametest::Harness& h) {
    return *Hud(h).LevelCompletePanel_->transform().find("RewardPanel/SkipButton");
}

// The default of 0 makes a reward that was not saved read the same as one already paid and
// cleared.
int Pending(gametest::Harness& h) { return h.services().store.getInt("PendingRewardCoins", 0); }

// Counts over the whole trace since the harness started, the first load included, so a test takes
// the count before its claim and compares against that. A record without an event falls back to an
// empty string and is passed over.
int ScenesLoaded(gametest::Harness& h) {
    int n = 0;
    for (auto& r : h.services().trace.ofKind("scene"))
        if (r.value("event", "") == "loaded") ++n;
    return n;
}

int SavedCoins(gametest::Harness& h) { return h.services().store.getInt("Coins", 0); }

// The four zones are 45 to 90 for ×2, 0 to 45 for ×3, 315 to 360 for ×4 and 270 to 315 for ×5,
// with the bounds themselves in no zone. So 44.9 gives label 1 and factor 3, while 45 gives no
// hit.
TEST(RewardPanel, ZonesByNeedleAngleWithStrictBounds) {
    struct Case {
        float z;
        int label, factor;  // label -1: no zone
    };
    const Case cases[] = {{60, 0, 2},   {89.9f, 0, 2},  {44.9f, 1, 3}, {0.1f, 1, 3},
                          {330, 2, 4},  {359.9f, 2, 4}, {300, 3, 5},   {270.1f, 3, 5},
                          {45, -1, 0},  {90, -1, 0},    {0, -1, 0},    {270, -1, 0},
                          {315, -1, 0}, {180, -1, 0},   {120, -1, 0},  {360, -1, 0}};
    for (const Case& c : cases) {
        int label = -1, factor = 0;
        const bool hit = UI_XRewardPanel::ZoneOf(c.z, label, factor);
        EXPECT_EQ(hit, c.label >= 0) << c.z;
        // Label and factor are compared on a hit alone; what they hold after a miss is left open.
        if (hit) {
            EXPECT_EQ(label, c.label) << c.z;
            EXPECT_EQ(factor, c.factor) << c.z;
        }
    }
    // 1 << 30 times 5 is 5368709120, more than an int can hold, so the product has to stop at the
    // largest int.
    EXPECT_EQ(UI_XRewardPanel::Multiplied(1 << 30, 5), 2147483647) << "no overflow";
}

TEST(RewardPanel, SetsUpSwingsAndShowsTheAmounts) {
    gametest::Harness h(flowtest::AtLevel(1));
    UI_XRewardPanel& p = Win(h, 3000);
    EXPECT_EQ(p.rewardAmount, 3000);
    EXPECT_EQ(p.EarnMoneyText->text, "+3000$");
    EXPECT_LT(p.Middle->localScale().x, 0.5f) << "the blocks pop in from nothing";
    EXPECT_LT(p.ClaimButton->localScale().x, 0.01f);
    const double start = h.time();
    h.run(0.3);
    EXPECT_FLOAT_EQ(p.Middle->localScale().x, 1);
    // The small tolerance accepts a clock that has summed its frames to a hair under one second,
    // which would otherwise cost an extra frame and shift the scale being measured.
    h.runUntil([&] { return h.time() >= start + 1.0 - 1e-6; }, 1.0);
    EXPECT_FLOAT_EQ(p.Multiplier->localScale().x, 1);
    EXPECT_NEAR(p.ClaimButton->localScale().x, 1, 0.01);
    // The button has just reached full size at 1 s; half a second later the pulse has it near its
    // 1.1 peak.
    h.run(0.5);
    EXPECT_NEAR(p.ClaimButton->localScale().x, 1.1, 0.01) << "the pulse";

    // Every frame: the zone of the needle sets the factor, highlights its label and prices the
    // claim button; a full swing visits all four zones.
    const char* prices[] = {"$6000", "$9000", "$12K", "$15K"};
    // The labels run in order of factor, label 0 being ×2 and label 3 being ×5, so prices can be
    // indexed by label. 3000 coins give $6000 and $9000 in full, while 12000 and 15000 are
    // shortened to $12K and $15K.
    bool visited[4] = {};
    // At 60 frames a second, 250 frames are about 4.2 s, just over the 4 s the needle takes to
    // swing there and back.
    for (int frame = 0; frame < 250; ++frame) {
        const float z = NeedleZ(p);  // the panel reads it before this frame's tweens move it
        h.frame();
        EXPECT_FLOAT_EQ(p.value, z);
        int label = 0, factor = 0;
        // On a bound the panel keeps the factor of an earlier frame, which this loop doesn't
        // track, so such a frame has nothing to compare with.
        if (!UI_XRewardPanel::ZoneOf(z, label, factor)) continue;
        visited[label] = true;
        EXPECT_EQ(p.multiplyer, factor);
        EXPECT_EQ(p.RewardClaimText->text, prices[label]);
    }
    for (bool v : visited) EXPECT_TRUE(v);
    // In a zone its label grows to 1.2 within 0.2 s and the others go back to 1.
    p.ArrowMovement.kill();
    // With the swing stopped, the angle set by hand stays put. Each step moves to a different
    // zone, so one label grows while the one before it shrinks back.
    for (int zone : {1, 3, 0}) {
        const float angles[] = {60, 20, 340, 290};
        p.Arrow->setLocalEulerAngles(eng::Vec3(0, 0, angles[zone]));
        h.run(0.1);
        EXPECT_GT(p.MultiplierTexts[zone]->localScale().x, 1.05f) << "growing";
        // Together with the 0.1 s above this makes 0.25 s, just past the 0.2 s the scaling takes.
        h.run(0.15);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.MultiplierTexts[k]->localScale().x, k == zone ? 1.2 : 1.0, 1e-3);
    }
}

TEST(RewardPanel, TheNeedleSwingsFromMinusToPlusNinetyInTwoSeconds) {
    gametest::Harness h(flowtest::AtLevel(1));
    UI_XRewardPanel& p = Win(h, 100);
    const double start = h.time();
    EXPECT_NEAR(NeedleZ(p), 270, 0.5) << "set to -90 at once";
    h.runUntil([&] { return h.time() >= start + 1.0 - 1e-6; }, 2.0);
    const float mid = NeedleZ(p);
    // Halfway through the swing the needle is near 0, which may read as a little above 0 or a
    // little below 360. A turn the other way round would read near 180 here.
    EXPECT_TRUE(mid < 90 || mid > 270) << "through 0, not through 180: " << mid;
    h.runUntil([&] { return h.time() >= start + 2.0 - 1e-6; }, 2.0);
    EXPECT_NEAR(NeedleZ(p), 90, 0.5);
    h.runUntil([&] { return h.time() >= start + 4.0 - 1e-6; }, 3.0);
    EXPECT_NEAR(NeedleZ(p), 270, 0.5) << "and back";
}

TEST(RewardPanel, OnABoundTheMultiplierOfThePreviousFrameStays) {
    gametest::Harness h(flowtest::AtLevel(1));
    UI_XRewardPanel& p = Win(h, 1000);
    p.ArrowMovement.kill();
    struct Step {
        float z;
        int expected;
    };
    // The bounds 0, 90 and 270 read back exactly (45 and 315 may read a hair off, so the
    // table test checks those).
    const Step steps[] = {{60, 2}, {0, 2},   {30, 3},  {0, 3},  {90, 3}, {320, 4},
                          {0, 4},  {300, 5}, {270, 5}, {90, 5}, {10, 3}};
    for (const Step& s : steps) {
        p.Arrow->setLocalEulerAngles(eng::Vec3(0, 0, s.z));
        h.frame();
        EXPECT_EQ(p.multiplyer, s.expected) << s.z;
        // The price must follow the kept factor too. The highest here is $5000, low enough to be
        // written in full.
        EXPECT_EQ(p.RewardClaimText->text, "$" + std::to_string(1000 * s.expected));
    }
}

TEST(RewardPanel, TheAdvertClaimPaysTheMultipliedCoinsThenReloadsIntoTheNextLevel) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 500}}));
    UI_XRewardPanel& p = Win(h, 3000);
    // The claim button takes 1 s to pop in, so the tap comes after it has reached full size.
    h.run(1.2);
    // In the ×4 zone, clear of its bounds.
    ASSERT_TRUE(h.runUntil([&] { return NeedleZ(p) > 322 && NeedleZ(p) < 340; }, 4.0));
    // Taken after the win, so that the counts below cover just what the tap causes.
    const size_t mark = flowtest::Mark(h);
    const int scenes = ScenesLoaded(h);
    TapElement(h, *p.ClaimButton);
    ASSERT_TRUE(h.runUntil([&] { return p.Claimed(); }, 0.2));
    const double claimed = h.time();
    const auto lines = flowtest::Lines(h, mark);
    EXPECT_EQ(flowtest::Count(lines, "advert:rewarded:Level_Reward_Multiplier"), 2)
        << "shown and granted";
    EXPECT_EQ(flowtest::Count(lines, "log:12000"), 1);
    EXPECT_EQ(flowtest::Count(lines, "vibration:10"), 1);
    EXPECT_EQ(flowtest::Count(lines, "sound:Rewarded"), 1);
    EXPECT_EQ(p.multiplyer, 4);
    const float frozen = NeedleZ(p);
    // The final balance is saved once, at the claim, with the pending reward cleared; the
    // wallet's text counts up to it over 0.5 s.
    EXPECT_EQ(SavedCoins(h), 12500);
    // Comparing the whole list checks the order of the writes as well, and that the claim makes no
    // other store write up to this point.
    EXPECT_EQ(flowtest::Only(lines, {"store:"}),
              (std::vector<std::string>{"store:Coins=12500", "store:PendingRewardCoins=0"}));
    const eng::Text& wallet = *flowtest::Manager(h).Cash_Manager->CashAmountText;
    // Half of the 0.5 s count, so the text must lie strictly between the old and the new balance.
    // substr(1) drops the dollar sign before the number is parsed.
    h.run(0.25);
    const int shown = std::stoi(wallet.text.substr(1));
    EXPECT_GT(shown, 500) << wallet.text;
    EXPECT_LT(shown, 12500) << wallet.text;
    h.run(0.3);
    EXPECT_EQ(wallet.text, "$12500");
    EXPECT_FLOAT_EQ(NeedleZ(p), frozen);
    EXPECT_EQ(p.RewardClaimText->text, "$12K") << "the frozen multiplier's amount stays";
    // 1.5 s after the claim the screen fades to black, then the scene loads again.
    chonk::SceneFader* fader = chonk::GameRun::of(h.engine()).sceneFader.get();
    ASSERT_NE(fader, nullptr);
    h.runUntil([&] { return h.time() >= claimed + 1.45; }, 2.0);
    EXPECT_LT(fader->fadeImage->color.a, 0.05f);
    EXPECT_EQ(ScenesLoaded(h), scenes);
    ASSERT_TRUE(h.runUntil([&] { return ScenesLoaded(h) > scenes; }, 2.0));
    // The wait of 1.5 s after the claim, then a fade of 1 s.
    EXPECT_NEAR(h.time() - claimed, 1.5 + 1.0, 0.1);
    h.frame();
    EXPECT_EQ(Hud(h).LevelsText_->text, "LEVEL 02");
    EXPECT_EQ(chonk::CashManager::Sortrn(static_cast<float>(SavedCoins(h))), "12.5K");
    EXPECT_FALSE(Hud(h).LevelCompletePanel_->activeSelf()) << "a fresh attempt";
}

TEST(RewardPanel, ThePlainClaimPaysTheEarnedCoinsAndReloadsAfterOneFrameAndTheFade) {
    gametest::Harness h(flowtest::AtLevel(1));
    UI_XRewardPanel& p = Win(h, 250);
    h.run(1.2);
    const size_t mark = flowtest::Mark(h);
    const int scenes = ScenesLoaded(h);
    TapElement(h, *Hud(h).LevelCompletePanel_->transform().find("RewardPanel/SkipButton"));
    ASSERT_TRUE(h.runUntil([&] { return p.Claimed(); }, 0.2));
    const double claimed = h.time();
    const auto lines = flowtest::Lines(h, mark);
    EXPECT_EQ(flowtest::Count(lines, "log:250"), 1);
    EXPECT_EQ(flowtest::Count(lines, "sound:BtnClick"), 1);
    EXPECT_EQ(flowtest::Count(lines, "vibration:10"), 1);
    // The reward sound belongs to the advert's claim; this path plays the button click instead.
    EXPECT_EQ(flowtest::Count(lines, "sound:Rewarded"), 0);
    EXPECT_EQ(flowtest::Only(lines, {"advert:"}).size(), 0u);
    ASSERT_TRUE(h.runUntil([&] { return ScenesLoaded(h) > scenes; }, 2.0));
    // The 1.5 s wait of the advert's claim is absent here, so the reload comes about 1.017 s after
    // the tap.
    EXPECT_NEAR(h.time() - claimed, 1.0 + 1.0 / 60, 0.1) << "one frame, then the 1 s fade";
    EXPECT_EQ(SavedCoins(h), 250);
    h.frame();
    EXPECT_EQ(Hud(h).LevelsText_->text, "LEVEL 02");
}

TEST(RewardPanel, ADeclinedAdvertPaysNothingAndThePlainClaimStillWorks) {
    gametest::HarnessOptions o = flowtest::AtLevel(1);
    o.ads = eng::AdsMode::Decline;
    gametest::Harness h(o);
    UI_XRewardPanel& p = Win(h, 400);
    h.run(1.2);
    const size_t mark = flowtest::Mark(h);
    const int scenes = ScenesLoaded(h);
    TapElement(h, *p.ClaimButton);
    // Longer than the 2.5 s from an advert claim to its reload, so an unchanged scene count
    // afterwards shows that no claim was started.
    h.run(3.0);
    EXPECT_FALSE(p.Claimed());
    EXPECT_EQ(SavedCoins(h), 0);
    EXPECT_EQ(ScenesLoaded(h), scenes);
    EXPECT_TRUE(p.ArrowMovement.isActive()) << "the needle swings on";
    // A declined advert leaves two trace lines as well, so this count alone doesn't tell a decline
    // from a grant; the unchanged balance does.
    EXPECT_EQ(CountLines(h, mark, "advert:rewarded:Level_Reward_Multiplier"), 2);
    TapElement(h, *Hud(h).LevelCompletePanel_->transform().find("RewardPanel/SkipButton"));
    ASSERT_TRUE(h.runUntil([&] { return ScenesLoaded(h) > scenes; }, 2.0));
    EXPECT_EQ(SavedCoins(h), 400);
}

TEST(RewardPanel, NothingEarnedStillReloadsAndOnlyTheFirstClaimPays) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 70}}));
    UI_XRewardPanel& p = Win(h, 0);
    EXPECT_EQ(p.EarnMoneyText->text, "+0$");
    h.frame();
    EXPECT_EQ(p.RewardClaimText->text, "$0");
    h.run(1.2);
    const int scenes = ScenesLoaded(h);
    const size_t mark = flowtest::Mark(h);
    p.SkipReward();
    p.OnReward();  // a late advert reward, or a second press
    p.SkipReward();
    // Zero times a multiplier is still 0, so a second claim that got through would log another 0
    // and raise this count. The balance could not show it.
    EXPECT_EQ(CountLines(h, mark, "log:0"), 1);
    ASSERT_TRUE(h.runUntil([&] { return ScenesLoaded(h) > scenes; }, 2.0));
    EXPECT_EQ(ScenesLoaded(h), scenes + 1) << "one reload";
    EXPECT_EQ(SavedCoins(h), 70);
}

TEST(RewardPanel, AThinRunnersWinShowsAndPaysNothing) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 500}}));
    UI_XRewardPanel& p = WinWithFat(h, -20);
    EXPECT_EQ(p.rewardAmount, 0);
    EXPECT_EQ(p.EarnMoneyText->text, "+0$");
    h.frame();
    EXPECT_EQ(p.RewardClaimText->text, "$0");
    h.run(1.2);
    TapElement(h, *p.ClaimButton);
    ASSERT_TRUE(h.runUntil([&] { return p.Claimed(); }, 0.2));
    // Past the 0.5 s the wallet's text takes to count, so a late change to the balance would show
    // up as well.
    h.run(0.6);
    EXPECT_EQ(SavedCoins(h), 500) << "a win never lowers the balance";
}

// Adverts that take time, as in the window: the button's amount at the tap is what is paid.
TEST(RewardPanel, AnAdvertThatTakesTimePaysWhatTheButtonShowedAtTheTap) {
    gametest::HarnessOptions o = flowtest::AtLevel(1, {{"Coins", 70}});
    o.adSeconds = 3;
    gametest::Harness h(o);
    UI_XRewardPanel& p = WinWithFat(h, 100);  // 500 coins
    // 100 fat at five coins each, saved as the level ends and before any claim.
    EXPECT_EQ(Pending(h), 500);
    h.run(1.2);
    ASSERT_TRUE(h.runUntil([&] { return NeedleZ(p) > 322 && NeedleZ(p) < 340; }, 4.0));
    const std::string price = p.RewardClaimText->text;
    EXPECT_EQ(price, "$2000");
    const size_t mark = flowtest::Mark(h);
    TapElement(h, *p.ClaimButton);
    ASSERT_TRUE(h.runUntil([&] { return p.AdvertPending(); }, 0.2));
    const double tapped = h.time();
    const float stopped = NeedleZ(p);
    bool held = true;
    // Frames are counted instead of seconds because the game's clock stands still during the
    // advert.
    for (int frame = 0; frame < 150; ++frame) {  // 2.5 s of the advert, which pauses the game
        h.frame();
        // The &= keeps one bad frame from being hidden by later good ones.
        held &= NeedleZ(p) == stopped && p.multiplyer == 4 && p.RewardClaimText->text == price;
    }
    EXPECT_TRUE(held) << "the needle, the multiplier and the price stay while the advert plays";
    EXPECT_FALSE(p.Claimed());
    EXPECT_EQ(SavedCoins(h), 70);
    EXPECT_EQ(Pending(h), 500) << "a game that ends now is paid the plain reward at its start";
    TapElement(h, SkipButton(h));  // one claim path at a time
    h.frame();
    EXPECT_FALSE(p.Claimed());
    // About half a second of the advert is left, so the claim must come within this limit.
    ASSERT_TRUE(h.runUntil([&] { return p.Claimed(); }, 1.0));
    EXPECT_NEAR(h.time() - tapped, 0.0, 2.0 / 60) << "the advert's 3 s are no game time";
    const auto lines = flowtest::Lines(h, mark);
    EXPECT_EQ(flowtest::Count(lines, "log:2000"), 1);
    // No click sound shows that the tap on the skip button during the advert was ignored, not
    // merely delayed.
    EXPECT_EQ(flowtest::Count(lines, "sound:BtnClick"), 0);
    // 70 plus 500 × 4. The pending 500 is cleared with it, so the next start doesn't pay the plain
    // reward on top.
    EXPECT_EQ(SavedCoins(h), 2070);
    EXPECT_EQ(Pending(h), 0);
}

TEST(RewardPanel, AnAdvertDeclinedAfterAWhileLetsTheNeedleSwingOn) {
    gametest::HarnessOptions o = flowtest::AtLevel(1);
    o.ads = eng::AdsMode::Decline;
    o.adSeconds = 2;
    gametest::Harness h(o);
    UI_XRewardPanel& p = WinWithFat(h, 80);  // 400 coins
    h.run(1.2);
    TapElement(h, *p.ClaimButton);
    ASSERT_TRUE(h.runUntil([&] { return p.AdvertPending(); }, 0.2));
    const float stopped = NeedleZ(p);
    for (int frame = 0; frame < 90; ++frame) h.frame();  // 1.5 s of the 2 s advert
    EXPECT_EQ(NeedleZ(p), stopped) << "held while the advert plays";
    ASSERT_TRUE(h.runUntil([&] { return !p.AdvertPending(); }, 1.0));
    // The needle covers 180 degrees in 2 s, so 0.2 s is enough to move it visibly off the held
    // angle.
    h.run(0.2);
    EXPECT_NE(NeedleZ(p), stopped) << "swinging again";
    EXPECT_FALSE(p.Claimed());
    TapElement(h, SkipButton(h));
    ASSERT_TRUE(h.runUntil([&] { return p.Claimed(); }, 0.2));
    // The plain reward, 80 × 5, with no trace of the multiplier from the declined advert.
    EXPECT_EQ(SavedCoins(h), 400);
    EXPECT_EQ(Pending(h), 0);
}

TEST(RewardPanel, AfterNoThanksTheClaimButtonDoesNothing) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 70}}));
    UI_XRewardPanel& p = WinWithFat(h, 50);  // 250 coins
    h.run(1.2);
    const size_t mark = flowtest::Mark(h);
    const int scenes = ScenesLoaded(h);
    TapElement(h, SkipButton(h));
    ASSERT_TRUE(h.runUntil([&] { return p.Claimed(); }, 0.2));
    h.run(0.3);  // the fade is under way
    TapElement(h, *p.ClaimButton);
    // This brings the time since the claim to 0.6 s, still inside the 1 s fade, so the tap reached
    // the old scene's button and not a reloaded one.
    h.run(0.3);
    EXPECT_EQ(flowtest::Only(flowtest::Lines(h, mark), {"advert:"}).size(), 0u)
        << "no advert is asked for";
    ASSERT_TRUE(h.runUntil([&] { return ScenesLoaded(h) > scenes; }, 2.0));
    EXPECT_EQ(ScenesLoaded(h), scenes + 1);
    // 70 plus the plain 250, paid once.
    EXPECT_EQ(SavedCoins(h), 320);
}

}  // namespace
