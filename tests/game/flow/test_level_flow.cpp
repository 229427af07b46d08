// The level flow of the running game: the menu of a fresh install, the start of the run, the two
// ends of a level in their order, the saved level numbers, the manager's registration and the state
// of one run.
#include "flow_trace.h"
#include "game/state/cash_manager.h"
#include "game/state/control_manager.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"

#include <limits>
#include <set>

namespace {

using namespace flowtest;
using chonk::GameManager;
using chonk::GameState;

// Runs the game inside a test harness, pushes it along with touches or direct calls to its
// managers, and checks the trace lines, the saved keys and the visible panels that result. A touch
// takes the game from Idle to Playing, and LevelCompleted or LevelFailed then ends the level,
// reports it and, on a win, saves the next level and the pending reward. The tests build their own
// harnesses, so saved keys and run state do not pass between them. Shown treats an empty reference
// as hidden, so a negative check also passes when the reference is not set.
bool Shown(const eng::Ref<eng::Object>& o) { return o && o->activeInHierarchy(); }

TEST(LevelFlow, FreshInstallOpensOnLevel01WithTheMenuAndTheHint) {
    gametest::Harness h;  // the splash scene, no saved keys
    // The splash scene comes first, so the test waits up to 6 seconds of game time for the UI to
    // exist before it reads anything.
    ASSERT_TRUE(h.runUntil([&] { return h.find<chonk::UIManager>() != nullptr; }, 6.0));
    h.run(0.1);
    chonk::UIManager& ui = *h.find<chonk::UIManager>();
    ASSERT_TRUE(ui.LevelsText_);
    EXPECT_EQ(ui.LevelsText_->text, "LEVEL 01");
    EXPECT_TRUE(Shown(ui.MainMenu_Panel_));
    EXPECT_TRUE(Shown(ui.HoldAndDrag_));
    EXPECT_TRUE(Shown(ui.Coins_Wallet_));
    EXPECT_TRUE(Shown(ui.LevelsIndicator_));
    EXPECT_FALSE(Shown(ui.Gameplay));
    EXPECT_FALSE(Shown(ui.LevelCompletePanel_));
    EXPECT_FALSE(Shown(ui.LevelFailPanel_));
    GameManager& gm = Manager(h);
    EXPECT_EQ(gm.Game_State, GameState::Idle);
    ASSERT_TRUE(gm.Levels_Manager && gm.Levels_Manager->CurrentLevel);
    // rfind with position 0 is a prefix test, so the placed level may carry a suffix after
    // "Level_01".
    EXPECT_EQ(gm.Levels_Manager->CurrentLevel->object().name().rfind("Level_01", 0), 0u);
    EXPECT_EQ(h.engine().time().targetFrameRate(), 300);
    EXPECT_TRUE(h.services().ads.bannerVisible());
    EXPECT_TRUE(chonk::GameRun::of(h.engine()).controlManager.Is_Movement_Allowed);
    EXPECT_TRUE(chonk::GameRun::of(h.engine()).controlManager.Is_CameraFollow_Allowed);
    // Every manager reference of the scene is set.
    EXPECT_TRUE(gm.Player && gm.Camera_Manager && gm.UI_Manager && gm.Cash_Manager);
    // Exactly one line: setting up the menu must not enter Idle twice.
    EXPECT_EQ(Count(Lines(h), "state:Idle"), 1);
}

TEST(LevelFlow, FirstTouchStartsTheRunAndReportsTheStartOnce) {
    gametest::Harness h(AtLevel(1));
    h.run(0.5);
    // Taken before the touch, so the lines of the start-up are left out of the comparison below.
    const size_t mark = Mark(h);
    h.down();
    h.run(0.5);
    h.up();
    h.run(0.5);
    h.down();  // a second touch is no second start
    h.run(0.5);
    h.up();
    h.frame();
    GameManager& gm = Manager(h);
    EXPECT_EQ(gm.Game_State, GameState::Playing);
    const auto lines = Lines(h, mark);
    // The list is filtered by prefix but keeps its order, so other kinds of line may fall in
    // between without failing the test.
    EXPECT_EQ(Only(lines, {"state:", "analytics:", "progression:"}),
              (std::vector<std::string>{"state:Playing", "analytics:GameData:Level_1,Start",
                                        "progression:Start:Level_1"}));
    // These totals cover the harness's whole life, not just the lines after the mark, so they also
    // show that nothing was reported before the touch.
    EXPECT_EQ(h.services().analytics.customs.size(), 1u);
    EXPECT_EQ(h.services().analytics.progressions.size(), 1u);
    chonk::UIManager& ui = *gm.UI_Manager;
    EXPECT_FALSE(Shown(ui.MainMenu_Panel_));
    EXPECT_TRUE(Shown(ui.Gameplay));
    EXPECT_TRUE(Shown(ui.FatBar_));
    EXPECT_TRUE(Shown(ui.Coins_Wallet_)) << "the wallet stays during the run";
    EXPECT_TRUE(Shown(ui.LevelsIndicator_));
    ASSERT_TRUE(ui.HoldAndDrag_ && ui.Gameplay);
    EXPECT_EQ(ui.HoldAndDrag_->transform().parent(), &ui.Gameplay->transform())
        << "the hint comes back inside the gameplay group";
}

TEST(LevelFlow, CompletingALevelRunsItsStepsInOrder) {
    gametest::Harness h(AtLevel(1));
    h.tap(540, 1400);
    h.run(0.2);
    GameManager& gm = Manager(h);
    ASSERT_EQ(gm.Game_State, GameState::Playing);
    // The reward is five coins for each point of fat, so 37 gives the 185 expected below.
    gm.Player->SetFat(37);
    const size_t mark = Mark(h);
    const size_t commits = h.services().store.commits();
    gm.LevelCompleted();
    // Read before the next frame runs, so that saves made later, such as the next-unlock count,
    // cannot be mixed into this one commit.
    EXPECT_EQ(h.services().store.commits(), commits + 1)
        << "the level numbers and the reward won are saved as one";
    h.frame();
    // The two level numbers have different bases: the visible one counts from 1 and the core one
    // is an index from 0. Winning level 1 therefore saves 2 and 1.
    EXPECT_EQ(Only(Lines(h, mark),
                   {"state:", "analytics:", "progression:", "log:", "store:", "sound:", "advert:"}),
              (std::vector<std::string>{"state:Completed", "analytics:GameData:Level_1,Completed",
                                        "progression:Complete:Level_1", "log:Level Completed",
                                        "log:UpdatingLevelIndex", "store:VisibleCoreLevelNo=2",
                                        "store:CoreLevelNo=1", "store:PendingRewardCoins=185",
                                        "sound:Complete",
                                        // the next-unlock count, saved as the panel starts
                                        "store:NextUnlockLevels=1"}));
    EXPECT_EQ(chonk::GameRun::of(h.engine()).cashManager.CoinsCollected, 185);
    EXPECT_EQ(h.services().store.getInt("Coins", 0), 0) << "the reward panel pays, not the end";
    EXPECT_EQ(h.services().store.getInt("PendingRewardCoins", 0), 185) << "pending until paid";
    chonk::UIManager& ui = *gm.UI_Manager;
    EXPECT_FALSE(Shown(ui.Gameplay));
    EXPECT_TRUE(Shown(ui.LevelCompletePanel_));
    EXPECT_FALSE(Shown(ui.LevelFailPanel_));
}

TEST(LevelFlow, AThinRunnersWinPaysNothingRatherThanTakingCoins) {
    // Negative fat would give a negative reward at five coins a point (-12 would be -60), so these
    // cases expect it to be held at 0.
    for (int fat : {-12, -20, 0}) {
        gametest::Harness h(AtLevel(2, {{"Coins", 500}}));
        Manager(h).Player->SetFat(fat);
        Manager(h).LevelCompleted();
        EXPECT_EQ(chonk::GameRun::of(h.engine()).cashManager.CoinsCollected, 0) << fat;
        // The default of -1 tells a saved 0 from a key that was not written at all.
        EXPECT_EQ(h.services().store.getInt("PendingRewardCoins", -1), 0) << fat;
        // A win without a reward still moves on from level 2: the visible number becomes 3 and the
        // index 2.
        EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), 3);
        EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 2);
    }
    EXPECT_EQ(GameManager::CoinsForFat(200), 1000);
    // Five times the largest int does not fit, so the result is expected to stop at the largest
    // int instead of wrapping round.
    EXPECT_EQ(GameManager::CoinsForFat(std::numeric_limits<int>::max()),
              std::numeric_limits<int>::max())
        << "no overflow";
}

// The first end of an attempt wins; any later end, of either kind, does nothing.
TEST(LevelFlow, ALevelEndsOnce) {
    enum End { Fail, Win };
    // The first entry decides the outcome. The three-step case checks that a win is still ignored
    // after two failures.
    const std::vector<std::vector<End>> cases = {
        {Fail, Fail}, {Fail, Win}, {Win, Fail}, {Win, Win}, {Fail, Fail, Win}};
    for (const auto& ends : cases) {
        std::string name;
        for (End end : ends) name += end == Fail ? "Fail " : "Win ";
        SCOPED_TRACE(name);
        gametest::Harness h(AtLevel(1));
        h.tap(540, 1400);
        h.run(0.2);
        GameManager& gm = Manager(h);
        gm.Player->SetFat(10);
        const size_t mark = Mark(h);
        for (End end : ends) {
            if (end == Fail)
                gm.LevelFailed("Fell Through Glass");
            else
                gm.LevelCompleted();
            h.frame();
        }
        // The "log:Level" prefix drops the "UpdatingLevelIndex" line, which is why the win list
        // here is shorter than in the completion test. Progression lines are left out as well and
        // are counted at the end instead.
        const auto lines = Only(
            Lines(h, mark), {"state:", "analytics:", "advert:", "sound:", "log:Level", "store:"});
        const std::vector<std::string> failed = {"state:Failed",
                                                 "analytics:GameData:Level_1,Failed",
                                                 "log:Level Failed Due to Fell Through Glass",
                                                 "advert:interstitial:Level_Failed", "sound:Fail"};
        const std::vector<std::string> won = {
            "state:Completed",     "analytics:GameData:Level_1,Completed",
            "log:Level Completed", "store:VisibleCoreLevelNo=2",
            "store:CoreLevelNo=1", "store:PendingRewardCoins=50",
            "sound:Complete",      "store:NextUnlockLevels=1"};
        // Comparing the full list catches a second end that leaves the state alone but still
        // saves, plays a sound or shows an advert.
        EXPECT_EQ(lines, ends[0] == Fail ? failed : won);
        EXPECT_EQ(gm.Game_State, ends[0] == Fail ? GameState::Failed : GameState::Completed);
        EXPECT_EQ(h.services().analytics.progressions.size(), 2u) << "Start and one end";
    }
}

TEST(LevelFlow, FailingALevelRunsItsStepsInOrderAndKeepsTheLevel) {
    gametest::Harness h(AtLevel(2));
    h.tap(540, 1400);
    h.run(0.2);
    GameManager& gm = Manager(h);
    const size_t mark = Mark(h);
    gm.LevelFailed("Stuck In Cheese");
    h.frame();
    // "store:" is among the prefixes though no such line is expected, so any key saved by a
    // failure would break the comparison.
    EXPECT_EQ(Only(Lines(h, mark),
                   {"state:", "analytics:", "progression:", "log:", "store:", "sound:", "advert:"}),
              (std::vector<std::string>{"state:Failed", "analytics:GameData:Level_2,Failed",
                                        "progression:Fail:Level_2",
                                        "log:Level Failed Due to Stuck In Cheese",
                                        "advert:interstitial:Level_Failed", "sound:Fail"}));
    // Level 2 is index 1, and both numbers must stay where they were so that the player retries
    // the same level.
    EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 1);
    EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), 2);
    chonk::UIManager& ui = *gm.UI_Manager;
    EXPECT_FALSE(Shown(ui.Gameplay));
    EXPECT_TRUE(Shown(ui.LevelFailPanel_));
    EXPECT_FALSE(Shown(ui.LevelCompletePanel_));
}

TEST(LevelFlow, AfterTheLastLevelALevelIsDrawnAtRandomNeverTheSameTwice) {
    gametest::Harness h(AtLevel(3));
    chonk::LevelsManager& levels = *Manager(h).Levels_Manager;
    const int n = static_cast<int>(levels.AllLevels_.size());
    // With fewer than three levels there would be at most one other level to draw, and the test
    // could not tell a random pick from a fixed one.
    ASSERT_GE(n, 3);
    std::set<int> seen;
    // Twenty draws per level make it very unlikely that a fair draw misses one. A list of three
    // gives 60 draws between two candidates.
    const int draws = 20 * n;
    for (int i = 0; i < draws; ++i) {
        // The index is put back on the last level before each draw, because from any earlier index
        // the next level would follow in order and nothing would be drawn.
        h.services().store.setInt("CoreLevelNo", n - 1);  // the last level of the list
        levels.UpdateLevelIndex();
        const int next = h.services().store.getInt("CoreLevelNo");
        // The level just played is n - 1, so a valid draw lies in 0..n-2.
        EXPECT_TRUE(next >= 0 && next < n - 1) << next;
        seen.insert(next);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), n - 1) << "every other level comes up";
    // The visible number starts at 3 and goes up by one per update, whatever index was drawn.
    EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), 3 + draws)
        << "the shown number keeps counting";
    // Inside the list the next level simply follows.
    h.services().store.setInt("CoreLevelNo", 0);
    levels.UpdateLevelIndex();
    EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 1);
}

TEST(LevelFlow, ALevelListOfOneLevelStaysOnThatLevel) {
    gametest::Harness h(AtLevel(1));
    chonk::LevelsManager& levels = *Manager(h).Levels_Manager;
    // Shortens the live list after the game has started, so the updates below see a single level.
    levels.AllLevels_.resize(1);
    // 0 is both the first and the last index of a list of one, and 4 lies past its end. Both must
    // end at 0.
    for (int saved : {0, 4}) {
        h.services().store.setInt("CoreLevelNo", saved);
        levels.UpdateLevelIndex();  // must return: there is no other level to draw
        EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 0) << "saved " << saved;
    }
    // It started at 1 and two updates have run, so it shows 3 even though the level itself did not
    // change.
    EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), 3);
    levels.AllLevels_.clear();
    // With an empty list there is nothing to pick or to take a remainder by, and the saved index
    // must still come out as 0.
    levels.UpdateLevelIndex();
    EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 0);
}

TEST(LevelFlow, ASavedIndexOutsideTheListPlaysTheFirstLevelAndRepairsTheKey) {
    // Below the list, and past its end as after a shortened list (the list holds far fewer).
    for (int saved : {-3, -1, 1000, std::numeric_limits<int>::max()}) {
        gametest::HarnessOptions o;
        // The visible number is set to 9, unrelated to the bad index, to show that repairing one
        // key leaves the other as it was.
        o.store = {{"CoreLevelNo", saved}, {"VisibleCoreLevelNo", 9}};
        gametest::Harness h(o);  // through the splash: the saved keys stay as they are
        ASSERT_TRUE(h.runUntil([&] { return h.find<chonk::LevelsManager>() != nullptr; }, 6.0));
        h.run(0.1);
        chonk::LevelsManager& levels = *h.find<chonk::LevelsManager>();
        ASSERT_TRUE(levels.CurrentLevel) << "saved " << saved;
        EXPECT_EQ(levels.CurrentLevel->object().name().rfind("Level_01", 0), 0u);
        // The fallback level goes through normal placement and so hangs under the level holder.
        EXPECT_EQ(levels.CurrentLevel->transform().parent(), levels.LevelHolder_.get());
        // The odd default shows that 0 was really written back, not merely returned for a missing
        // key.
        EXPECT_EQ(h.services().store.getInt("CoreLevelNo", -99), 0) << "saved " << saved;
        EXPECT_EQ(h.find<chonk::UIManager>()->LevelsText_->text, "LEVEL 09");
        // The run goes on from there as usual.
        Manager(h).LevelCompleted();
        // Counting goes on from the repaired 0. Adding one to the old value would overflow for the
        // largest int.
        EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 1);
    }
}

TEST(LevelFlow, SavedNumbersAtTheTopOfTheRangeDoNotOverflow) {
    gametest::Harness h(AtLevel(1));
    chonk::LevelsManager& levels = *Manager(h).Levels_Manager;
    const int top = std::numeric_limits<int>::max();
    h.services().store.setInt("VisibleCoreLevelNo", top);
    h.services().store.setInt("CoreLevelNo", top);
    levels.UpdateLevelIndex();
    // The shown number stays at the top of the range, since adding one there would be signed
    // overflow.
    EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), top);
    const int next = h.services().store.getInt("CoreLevelNo");
    // An index this far past the end is handled like the end of the list, so any valid index will
    // do.
    EXPECT_TRUE(next >= 0 && next < static_cast<int>(levels.AllLevels_.size())) << next;
}

TEST(LevelFlow, ATestSceneUsesTheLevelAlreadyThere) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    GameManager& gm = Manager(h);
    chonk::LevelsManager& levels = *gm.Levels_Manager;
    // The normal start has already placed this level. It stands in for one that was put into a
    // test scene by hand.
    eng::Ref<chonk::Level> present = levels.CurrentLevel;
    ASSERT_TRUE(present);
    const size_t before = h.engine().findObjectsOfType<chonk::Level>().size();
    // Must be set before the two set-up calls, which would otherwise be free to place a new level.
    levels.IsTest = true;
    gm.SetupGame();
    levels.SetupLevels();
    EXPECT_EQ(h.engine().findObjectsOfType<chonk::Level>().size(), before) << "nothing cloned";
    EXPECT_EQ(levels.CurrentLevel.get(), present.get());
}

TEST(LevelFlow, AWrestlingLevelHandsItsBoutManagerToTheGameManager) {
    gametest::Harness h(AtLevel(1));
    h.frame();
    GameManager& gm = Manager(h);
    chonk::LevelsManager& levels = *gm.Levels_Manager;
    ASSERT_FALSE(gm.Wrestling_Manager) << "empty on an ordinary level";
    // Make the first template a wrestling level whose bout manager is a component inside it.
    chonk::Level& tmpl = *levels.AllLevels_[0];
    tmpl.IsLevelWrestling = true;
    // The template refers to itself, which makes the check sharp: cloning has to redirect the
    // reference to the clone, and a plain copy of it would still point at the template.
    tmpl.WrestlingManager = &tmpl;
    levels.PlaceLevel();
    ASSERT_TRUE(levels.CurrentLevel);
    EXPECT_NE(levels.CurrentLevel.get(), &tmpl);
    EXPECT_EQ(gm.Wrestling_Manager.get(), levels.CurrentLevel.get())
        << "the placed clone's own bout manager, not the template's";
}

TEST(LevelFlow, AReloadRegistersTheNewManager) {
    gametest::Harness h(AtLevel(1));
    // This reference turns false once its object is destroyed, which the check after the reload
    // relies on.
    eng::Ref<GameManager> first = chonk::GameRun::of(h.engine()).gameManager;
    ASSERT_TRUE(first);
    h.engine().get<eng::SceneManager>().reloadActiveScene();
    h.frame();
    h.frame();
    EXPECT_FALSE(first) << "the old scene's manager is gone";
    ASSERT_TRUE(chonk::GameRun::of(h.engine()).gameManager);
    // The run must point at the manager found in the new scene. A registration left over from the
    // old scene would be empty here.
    EXPECT_EQ(chonk::GameRun::of(h.engine()).gameManager.get(), h.find<GameManager>());
    EXPECT_EQ(chonk::GameRun::of(h.engine()).gameManager->Game_State, GameState::Idle);
}

TEST(LevelFlow, TwoGamesAtOnceKeepTheirOwnRunState) {
    gametest::Harness a(AtLevel(1));
    gametest::Harness b(AtLevel(2));
    // The run state is looked up by engine, so two games in one process get separate managers,
    // touch fields and coin counts.
    chonk::GameRun& runA = chonk::GameRun::of(a.engine());
    chonk::GameRun& runB = chonk::GameRun::of(b.engine());
    EXPECT_EQ(runA.gameManager.get(), a.find<GameManager>());
    EXPECT_EQ(runB.gameManager.get(), b.find<GameManager>());
    // The finger goes down on the first game alone, but both then run for the same time, so the
    // second had its chance to react.
    a.down();
    a.run(0.3);
    b.run(0.3);
    EXPECT_TRUE(runA.touchField.Pressed);
    EXPECT_FALSE(runB.touchField.Pressed) << "a finger on one game is not on the other";
    EXPECT_EQ(Manager(a).Game_State, GameState::Playing);
    EXPECT_EQ(Manager(b).Game_State, GameState::Idle);
    // Resetting the second game clears its movement flag, while the first, still playing, must
    // keep its own.
    Manager(b).ResetGame();
    EXPECT_FALSE(runB.controlManager.Is_Movement_Allowed);
    EXPECT_TRUE(runA.controlManager.Is_Movement_Allowed);
    Manager(a).Player->SetFat(10);
    Manager(a).LevelCompleted();
    // Ten points of fat at five coins each, credited to the first game alone.
    EXPECT_EQ(runA.cashManager.CoinsCollected, 50);
    EXPECT_EQ(runB.cashManager.CoinsCollected, 0);
}

TEST(LevelFlow, EveryStateChangeIsTraced) {
    gametest::Harness h(AtLevel(1));
    h.tap(540, 1400);
    h.frame();
    GameManager& gm = Manager(h);
    // Assigning the state directly must be traced just as SetGameState is. Entering Endgame again
    // by the second call is traced too, hence the two equal lines expected below.
    gm.Game_State = GameState::Endgame;
    gm.SetGameState(GameState::Endgame);
    // A level can also be failed from Endgame, not just from Playing.
    gm.LevelFailed("Lost");
    gm.ResetGame();
    // No mark is passed, so the list starts with the Idle of the game's own start-up.
    EXPECT_EQ(Only(Lines(h), {"state:"}),
              (std::vector<std::string>{"state:Idle", "state:Playing", "state:Endgame",
                                        "state:Endgame", "state:Failed", "state:Idle"}));
    EXPECT_FALSE(chonk::GameRun::of(h.engine()).controlManager.Is_Movement_Allowed)
        << "ResetGame clears the flags";
    EXPECT_FALSE(chonk::GameRun::of(h.engine()).controlManager.Is_CameraFollow_Allowed);
}

}  // namespace
