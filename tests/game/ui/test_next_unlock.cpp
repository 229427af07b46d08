// The next-unlock widget on the level-complete panel: its fill from one fraction to the next
// over 2 s with the percentage, the pop-up at full, the step picked from the levels won, and
// the claim that unlocks the next skin.
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/next_unlock.h"
#include "game/ui/ui_manager.h"
#include "menu_fixture.h"
#include "platform/ui/ui.h"

namespace {

using chonk::NextSkinUnlock;
using chonk::NextUnlock;
using menutest::Press;
using menutest::Pressable;
using menutest::Saved;

const std::string kWidget = "Canvas/LevelCompletePanel/NextUnlock";
const std::string kPopUp = "Canvas/UnlockPopUp";

NextSkinUnlock& Chooser(gametest::Harness& h) {
    auto* c = flowtest::Manager(h)
                  .UI_Manager->LevelCompletePanel_->getComponentInChildren<NextSkinUnlock>(true);
    EXPECT_NE(c, nullptr);
    return *c;
}

NextUnlock& Widget(gametest::Harness& h) { return *Chooser(h).Widget; }

// Wins the running level at once and lets the level-complete panel start.
void Win(gametest::Harness& h) {
    h.run(0.2);
    flowtest::Manager(h).LevelCompleted();
    h.frame();
}

TEST(NextUnlock, StepsFollowTheLevelsWon) {
    struct Case {
        int saved, per;
        float from, to;
    };
    for (const Case c : {Case{0, 3, 0, 1 / 3.f}, Case{1, 3, 1 / 3.f, 2 / 3.f},
                         Case{2, 3, 2 / 3.f, 1}, Case{3, 3, 1, 1}, Case{9, 3, 1, 1},
                         Case{-4, 3, 0, 1 / 3.f}, Case{0, 1, 0, 1}, Case{0, 0, 0, 1}}) {
        const eng::Vec2 s = NextSkinUnlock::Step(c.saved, c.per);
        EXPECT_FLOAT_EQ(s.x, c.from) << c.saved << "/" << c.per;
        EXPECT_FLOAT_EQ(s.y, c.to) << c.saved << "/" << c.per;
    }
}

TEST(NextUnlock, FillsToItsStepOverTwoSecondsWithoutAPopUpBelowFull) {
    gametest::Harness h(flowtest::AtLevel(1));
    Win(h);
    NextUnlock& w = Widget(h);
    ASSERT_TRUE(w.object().activeInHierarchy());
    w.Anim({chonk::fillBarType::Gun_2, {0.25f, 0.6f}});
    h.run(1.0);
    const float half = w.Main_Icon->fillAmount();
    EXPECT_GT(half, 0.25f);
    EXPECT_LT(half, 0.6f);
    h.run(1.2);
    EXPECT_FLOAT_EQ(w.Main_Icon->fillAmount(), 0.6f);
    EXPECT_EQ(w.Percent->text, "60%");
    EXPECT_FALSE(w.PopUp->activeSelf());
    EXPECT_EQ(w.Item, chonk::fillBarType::Gun_2);
    EXPECT_TRUE(w.AllItems[2]->activeSelf());
    EXPECT_FALSE(w.AllItems[1]->activeSelf());
    h.run(1.5);
    EXPECT_TRUE(w.Percent->object().activeSelf()) << "below full the percentage stays";
}

TEST(NextUnlock, AFullFillOpensThePopUpAndHidesThePercentALittleLater) {
    gametest::Harness h(flowtest::AtLevel(1));
    Win(h);
    NextUnlock& w = Widget(h);
    w.Anim({chonk::fillBarType::Gun_1, {0.8f, 1.0f}});
    ASSERT_TRUE(h.runUntil([&] { return w.PopUp->activeSelf(); }, 2.5));
    EXPECT_GE(h.time(), 2.0 + 0.2 - 0.05) << "not before the 2 s fill";
    EXPECT_FLOAT_EQ(w.Main_Icon->fillAmount(), 1.0f);
    EXPECT_EQ(w.Percent->text, "100%");
    EXPECT_LT(w.NoThanksButton->localScale().x, 0.2f);
    h.run(0.3);
    EXPECT_FLOAT_EQ(w.NoThanksButton->localScale().x, 1.0f);
    EXPECT_GT(w.ClaimButton->localScale().x, 1.15f) << "the claim pulses";
    EXPECT_TRUE(w.Percent->object().activeSelf());
    h.run(0.8);
    EXPECT_FALSE(w.Percent->object().activeSelf());
    EXPECT_FALSE(Pressable(h, "Canvas/LevelCompletePanel/RewardPanel/SkipButton"))
        << "the pop-up asks first";
}

TEST(NextUnlock, AKindWithoutPicturesKeepsThePrevious) {
    gametest::Harness h(flowtest::AtLevel(1));
    Win(h);
    NextUnlock& w = Widget(h);
    w.getCurrentData(chonk::fillBarType::Gun_3);
    w.Main_Icon->sprite = "";
    w.Anim({chonk::fillBarType::Scanner_4, {0, 0.5f}});
    EXPECT_EQ(w.currentData.Bar_Type, chonk::fillBarType::Gun_3);
    EXPECT_EQ(w.Main_Icon->sprite, w.currentData.Icon);
}

TEST(NextUnlock, EachWonLevelFillsTheWayToTheNextSkinAndTheClaimUnlocksIt) {
    // Two won levels: a third of the way each, counted in the saved progress.
    for (const int saved : {0, 1}) {
        gametest::Harness h(flowtest::AtLevel(4, {{"NextUnlockLevels", saved}}));
        Win(h);
        h.run(2.2);
        NextUnlock& w = Widget(h);
        EXPECT_NEAR(w.Main_Icon->fillAmount(), (saved + 1) / 3.0f, 1e-4) << saved;
        EXPECT_FALSE(w.PopUp->activeSelf());
        EXPECT_EQ(Chooser(h).target(), 1);
        EXPECT_TRUE(w.AllItems[1]->activeSelf());
        // The claim of the reward reloads the scene: the count is saved as the panel goes.
        Press(h, "Canvas/LevelCompletePanel/RewardPanel/SkipButton");
        h.run(2.0);
        EXPECT_EQ(Saved(h, "NextUnlockLevels"), saved + 1);
        EXPECT_EQ(flowtest::Manager(h).Game_State, chonk::GameState::Idle) << "the next level";
    }
    // The third: full, and the claim unlocks and selects skin 1 on the runner.
    gametest::Harness h(flowtest::AtLevel(4, {{"NextUnlockLevels", 2}}));
    Win(h);
    NextUnlock& w = Widget(h);
    ASSERT_TRUE(h.runUntil([&] { return w.PopUp->activeSelf(); }, 3.0));
    const size_t mark = menutest::Mark(h);
    // A finger that came down for the panel under it as the pop-up opened takes nothing.
    Press(h, kPopUp + "/Window/ClaimButton");
    EXPECT_TRUE(w.PopUp->activeSelf()) << "a tap as the pop-up opens claimed the skin";
    EXPECT_EQ(Saved(h, "Character_1"), -999);
    h.run(1.0);
    Press(h, kPopUp + "/Window/ClaimButton");
    EXPECT_FALSE(w.PopUp->activeSelf());
    EXPECT_EQ(Saved(h, "Character_1"), 2);
    EXPECT_EQ(Saved(h, "CurrentCharacter"), 1);
    EXPECT_EQ(menutest::Count(h, mark, "analytics:GameData:Skin Unlocked,2"), 1);
    EXPECT_EQ(chonk::GameRun::of(h.engine()).Runner()->Body_->sharedMaterial()->name, "skin_1");
    EXPECT_EQ(Saved(h, "NextUnlockLevels"), 0) << "the count starts again";
    EXPECT_TRUE(Pressable(h, "Canvas/LevelCompletePanel/RewardPanel/SkipButton"));
}

// On a save where the shop was never opened no skin key is written yet: the claim keeps the
// classic skin owned. And the level's count is saved as the level ends, so a game killed on the
// reward panel keeps it.
TEST(NextUnlock, AClaimNeverLocksAnOwnedSkinAndTheCountIsSavedWithTheLevelsEnd) {
    {
        gametest::Harness h(flowtest::AtLevel(4, {{"NextUnlockLevels", 1}}));
        Win(h);
        h.frame();
        EXPECT_EQ(Saved(h, "NextUnlockLevels"), 2) << "saved before any button or reload";
    }
    gametest::Harness h(flowtest::AtLevel(4, {{"NextUnlockLevels", 2}}));
    ASSERT_FALSE(h.services().store.hasKey("Character_0"));
    Win(h);
    ASSERT_TRUE(h.runUntil([&] { return Widget(h).PopUp->activeSelf(); }, 3.0));
    h.run(1.0);  // past the pop-up's guard against a tap meant for the panel under it
    Press(h, kPopUp + "/Window/ClaimButton");
    EXPECT_EQ(Saved(h, "Character_1"), 2);
    EXPECT_EQ(Saved(h, "Character_0", 0), 1) << "the classic skin is owned, not locked";
}

TEST(NextUnlock, DecliningClosesAndEverySkinUnlockedHidesTheWidget) {
    {
        // A full count never answered (the scene went on) asks again, and is declined.
        gametest::Harness h(flowtest::AtLevel(6, {{"NextUnlockLevels", 3}}));
        Win(h);
        h.run(3.2);  // the pop-up open, past its guard
        ASSERT_TRUE(Widget(h).PopUp->activeSelf());
        Press(h, kPopUp + "/Window/NoThanksButton");
        EXPECT_FALSE(Widget(h).PopUp->activeSelf());
        EXPECT_EQ(Saved(h, "Character_1", 0), 0);
        EXPECT_EQ(Saved(h, "NextUnlockLevels"), 0);
    }
    std::map<std::string, int> all;
    for (int i = 0; i < 6; ++i) all["Character_" + std::to_string(i)] = i == 0 ? 2 : 1;
    gametest::Harness h(flowtest::AtLevel(3, all));
    Win(h);
    EXPECT_FALSE(Widget(h).object().activeSelf()) << "nothing left to unlock";
    EXPECT_EQ(Chooser(h).target(), -1);
}

}  // namespace
