// The heads-up interface of the running game: the hold-and-drag hint and its idle timer, the fat
// bar, the level number, the toast.
#include "platform/ui/input.h"
#include "game/flow/game_manager.h"
#include "game/ui/ui_manager.h"
#include "flow_trace.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <cmath>

namespace {

using namespace flowtest;
using chonk::GameState;
using chonk::UIManager;

// Runs real levels and reads the heads-up interface through UIManager's objects. The hint is
// driven by touches: a press hides it, and a release starts a five-second timer that shows it
// again unless the game is in Endgame. The fat bar, the toast and the end panels are driven by
// direct calls instead, and the bar and the toast then need frames to run, because they move over
// game time. The hint counts as shown when it exists and is active together with its parents.
bool HintShown(UIManager& ui) { return ui.HoldAndDrag_ && ui.HoldAndDrag_->activeInHierarchy(); }

// A run started and the finger lifted again; returns the game time of the release frame.
double StartAndRelease(gametest::Harness& h) {
    h.down();
    h.run(0.5);
    h.up();
    // The release is handled in this frame, so the time returned is the one from which the hint's
    // five seconds count.
    h.frame();
    return h.time();
}

TEST(UiManager, TheHintReturnsFiveSecondsAfterTheLastRelease) {
    gametest::Harness h(AtLevel(1));
    h.run(0.2);
    UIManager& ui = *Manager(h).UI_Manager;
    StartAndRelease(h);
    EXPECT_FALSE(HintShown(ui));
    h.run(3.0);
    // A second touch and release within the 5 s restart the timer.
    const double released = StartAndRelease(h);
    // The second release comes about 3.5 s after the first. A first timer left running would show
    // the hint some 1.5 s from here, and the next check would fail.
    ASSERT_TRUE(h.runUntil([&] { return HintShown(ui); }, 6.0));
    EXPECT_NEAR(h.time() - released, 5.0, 2.5 / 60) << "5 s after the second release";
    EXPECT_EQ(ui.HoldAndDrag_->transform().parent(), &ui.Gameplay->transform());
    // Touching hides it again; the next release starts a fresh timer.
    h.down();
    h.run(0.1);
    EXPECT_FALSE(HintShown(ui));
    h.up();
    // 4.8 s and then 0.3 s more enclose the fifth second, so the hint may come neither early nor
    // late.
    h.run(4.8);
    EXPECT_FALSE(HintShown(ui));
    h.run(0.3);
    EXPECT_TRUE(HintShown(ui));
}

TEST(UiManager, TheHandSweepsLeftAndRightAsAYoyo) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    UIManager& ui = *Manager(h).UI_Manager;
    ASSERT_TRUE(ui.HAD_Hand_);
    ui.EnableHoldAndDrag();
    const double t0 = h.time();
    EXPECT_FLOAT_EQ(ui.HAD_Hand_->localPosition().x, -350);
    EXPECT_FLOAT_EQ(ui.HAD_Hand_->localPosition().y, -100);
    h.run(1.0);
    // The hand travels from -350 to 390, so the middle is (-350 + 390) / 2 = 20. The curve is
    // steepest there, and one frame at 60 per second moves the hand about 18 units, hence the wide
    // tolerance.
    EXPECT_NEAR(ui.HAD_Hand_->localPosition().x, 20, 25) << "cubic in-out: halfway at 1 s";
    h.runUntil([&] { return h.time() >= t0 + 2.0; }, 2.0);
    // At the ends of the sweep the curve is nearly flat, so a frame more or less hardly shows and
    // 2 units are enough.
    EXPECT_NEAR(ui.HAD_Hand_->localPosition().x, 390, 2);
    h.runUntil([&] { return h.time() >= t0 + 4.0; }, 2.0);
    EXPECT_NEAR(ui.HAD_Hand_->localPosition().x, -350, 2) << "and back";
    // Showing the hint again restarts one sweep, not a second one on top.
    eng::Tweens& tweens = h.engine().get<eng::Tweens>();
    ui.EnableHoldAndDrag();
    ui.EnableHoldAndDrag();
    // kill() returns how many tweens it stopped. One after repeated calls means that each new
    // sweep replaced the one before it.
    EXPECT_EQ(tweens.kill(*ui.HAD_Hand_), 1);
    ui.EnableHoldAndDrag();
    ui.DisableHoldAndDrag();
    EXPECT_FALSE(tweens.isTweening(*ui.HAD_Hand_));
    EXPECT_FALSE(HintShown(ui));
}

TEST(UiManager, NoHintDuringTheFinaleAlsoFromARunningTimer) {
    gametest::Harness h(AtLevel(1));
    h.run(0.2);
    UIManager& ui = *Manager(h).UI_Manager;
    StartAndRelease(h);
    // The state is changed while the timer from the release is still running, and the 5.5 s below
    // carry it past its end.
    Manager(h).Game_State = GameState::Endgame;
    h.run(5.5);
    EXPECT_FALSE(HintShown(ui));
    ui.EnableHoldAndDrag();
    EXPECT_FALSE(HintShown(ui));
}

TEST(UiManager, ClosingTheMenuASecondTimeDoesNothing) {
    gametest::Harness h(AtLevel(1));
    h.run(0.2);
    UIManager& ui = *Manager(h).UI_Manager;
    ui.DisableMainMenu();
    // Moves the game to a state in which a second start would show, since starting a run would
    // change it.
    Manager(h).Game_State = GameState::Endgame;
    const size_t mark = Mark(h);
    ui.DisableMainMenu();
    EXPECT_EQ(Manager(h).Game_State, GameState::Endgame) << "no second start";
    EXPECT_TRUE(Lines(h, mark).empty());
    // The one custom event is left from the first closing; a second start would have added
    // another.
    EXPECT_EQ(h.services().analytics.customs.size(), 1u);
}

// The fill is the fat divided by 200 and held between 0 and 1: 100 gives 0.5, -20 gives 0 and 250
// gives 1. The flame is lit when the bar is full, so 199, with a fill of 0.995, still leaves it
// off.
struct FatCase {
    float fat;
    float fill;
    bool fireOn;
};

TEST(UiManager, TheFatBarFollowsTheFat) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    UIManager& ui = *Manager(h).UI_Manager;
    ASSERT_TRUE(ui.FatFillBar_ && ui.FatBarPointer_ && ui.FireOn_ && ui.FireOff_);
    // Each case changes the bar, so each one glides.
    const FatCase cases[] = {{100, 0.5f, false},   {-20, 0, false}, {250, 1, true},
                             {199, 0.995f, false}, {200, 1, true},  {0, 0, false}};
    for (const FatCase& c : cases) {
        ui.UpdateFatBar(c.fat);
        // The first reading falls inside the 0.25 s glide and the second, 0.3 s after the call,
        // behind its end.
        h.run(0.1);
        const float mid = ui.FatFillBar_->fillAmount();
        h.run(0.2);
        EXPECT_NEAR(ui.FatFillBar_->fillAmount(), c.fill, 1e-4) << "fat " << c.fat;
        EXPECT_NE(mid, c.fill) << "the bar glides over 0.25 s, fat " << c.fat;
        const float f = ui.FatFillBar_->fillAmount();
        const eng::Vec3 p = ui.FatBarPointer_->localPosition();
        // The pointer moves along a straight line with the fill, from (30, -315) when empty to
        // (50, 318) when full.
        EXPECT_NEAR(p.x, 30 + 20 * f, 1e-3);
        EXPECT_NEAR(p.y, -315 + 633 * f, 1e-3);
        EXPECT_EQ(ui.FireOn_->activeSelf(), c.fireOn) << "fat " << c.fat;
        EXPECT_EQ(ui.FireOff_->activeSelf(), !c.fireOn) << "fat " << c.fat;
    }
    ui.UpdateFatBar(100);
    h.run(0.3);
    // Half full by plain numbers: 30 + 10 = 40 across and -315 + 316.5 = 1.5 up.
    EXPECT_NEAR(ui.FatBarPointer_->localPosition().x, 40, 1e-3);
    EXPECT_NEAR(ui.FatBarPointer_->localPosition().y, 1.5, 1e-3);
}

TEST(UiManager, LevelNumbersHaveAtLeastTwoDigits) {
    // The minus sign does not count as a digit, so -5 is still padded to -05, and 105 keeps all
    // three digits.
    const std::pair<int, const char*> cases[] = {{1, "LEVEL 01"},  {7, "LEVEL 07"},
                                                 {10, "LEVEL 10"}, {105, "LEVEL 105"},
                                                 {0, "LEVEL 00"},  {-5, "LEVEL -05"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(chonk::LevelText(n), text);
    gametest::Harness h(AtLevel(7));
    h.frame();
    EXPECT_EQ(Manager(h).UI_Manager->LevelsText_->text, "LEVEL 07");
}

TEST(UiManager, TheToastBouncesInAndOutFromTheChosenEdge) {
    for (auto pos : {UIManager::ToastPosition::Bottom, UIManager::ToastPosition::Top}) {
        gametest::Harness h(AtLevel(1));
        h.frame();
        UIManager& ui = *Manager(h).UI_Manager;
        // The toast's edges follow the screen's height (the reference area and the banner's
        // strip below it).
        const float height = static_cast<float>(h.engine().get<eng::Input>().screenHeight());
        ASSERT_TRUE(ui.Toast && ui.Toast_Msg);
        // The two edges mirror each other around the centre. With a height of 2000, the bottom
        // toast would start at -1050, 50 beyond the edge, and turn round at -500.
        const float sign = pos == UIManager::ToastPosition::Bottom ? -1.0f : 1.0f;
        ui.ShowToast("Nice!", pos);
        EXPECT_EQ(ui.Toast_Msg->text, "Nice!");
        EXPECT_TRUE(ui.Toast->object().activeInHierarchy());
        EXPECT_FLOAT_EQ(ui.Toast->position().y, sign * (height / 2 + 50));
        // It reaches a quarter of the screen height from the centre at 0.5 s, then goes back.
        float closest = 1e9f;
        double when = 0;
        const double t0 = h.time();
        // Looks at each frame and keeps the nearest approach to the turning point with its time,
        // so both the place and the moment of the turn can be checked.
        while (h.time() < t0 + 0.6) {
            h.frame();
            const float d = std::fabs(ui.Toast->position().y - sign * (height / 4));
            if (d < closest) closest = d, when = h.time() - t0;
        }
        EXPECT_LT(closest, 0.01f);
        EXPECT_NEAR(when, 0.5, 1.5 / 60);
        EXPECT_TRUE(ui.Toast->object().activeInHierarchy());
        // About 1.05 s after the call the way in and the way back are both over, and the toast has
        // been switched off.
        h.run(0.45);
        EXPECT_NEAR(ui.Toast->position().y, sign * (height / 2 + 50), 1);
        EXPECT_FALSE(ui.Toast->object().activeInHierarchy());
    }
}

TEST(UiManager, TheEndPanelsReplaceTheGameplayGroup) {
    gametest::Harness h(AtLevel(1));
    // The tap starts the run, which brings up the gameplay group that LevelFailed() then has to
    // hide.
    h.tap(540, 1400);
    h.run(0.2);
    UIManager& ui = *Manager(h).UI_Manager;
    ASSERT_TRUE(ui.Gameplay->activeSelf());
    ui.LevelFailed();
    EXPECT_FALSE(ui.Gameplay->activeSelf());
    EXPECT_TRUE(ui.LevelFailPanel_->activeSelf());
    ui.ResetUI();
    // The list holds pointers, so the loop reads the manager's own references and not copies of
    // them.
    for (const eng::Ref<eng::Object>* o :
         {&ui.Coins_Wallet_, &ui.LevelsIndicator_, &ui.Gameplay, &ui.FatBar_, &ui.BalanceBar,
          &ui.Ending_1_Bar, &ui.LevelCompletePanel_, &ui.LevelFailPanel_, &ui.Wrestling_Panel_})
        EXPECT_FALSE((*o)->activeSelf()) << (*o)->name();
}

}  // namespace
