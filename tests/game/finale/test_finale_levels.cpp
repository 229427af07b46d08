// The finale in the shipped levels: every normal level ends in one, both runner types are
// played, and level 1 is won by a player who only holds the finger down.
#include "finale_fixture.h"

#include "game/state/cash_manager.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"

#include <set>

namespace finaletest {
namespace {

// Checks the shipped level data first and then one real playthrough. The data test walks the level
// list, skips the wrestling levels, and demands tagged triggers, complete references and a strict
// order along z from each remaining level, gathering the runner types on the way. The playthrough
// presses once, never releases, and waits for the level to end before it compares state, fat and
// coins.
bool IsTrigger(const eng::Transform* t, const char* tag) {
    // The null test comes first, so a level without the reference fails its expectation instead of
    // crashing the test.
    if (!t || !t->object().compareTag(tag)) return false;
    const auto* c = t->object().getComponent<eng::Collider>();
    return c && c->isTrigger;
}

TEST(FinaleLevels, EveryNormalLevelEndsInAFinaleAndBothRunnerTypesArePlayed) {
    gametest::Harness h(OnLevel(1));
    ASSERT_TRUE(h.started());
    h.frame();
    const chonk::LevelsManager* levels =
        chonk::GameRun::of(h.engine()).gameManager->Levels_Manager.get();
    ASSERT_NE(levels, nullptr);
    std::set<chonk::PlayerType> types;
    int n = 0;
    for (const eng::Ref<Level>& ref : levels->AllLevels_) {
        const Level* l = ref.get();
        ASSERT_NE(l, nullptr);
        // The counter goes up before wrestling levels are skipped, so the number in a failure
        // message stays the level's position in the list.
        SCOPED_TRACE("level " + std::to_string(++n));
        if (l->IsLevelWrestling) continue;
        types.insert(l->PlayerTypeInLevel);
        EXPECT_TRUE(IsTrigger(l->FinishGame.get(), "FinishGame"));
        EXPECT_TRUE(IsTrigger(l->FinishJump.get(), "FinishJump"));
        // These are fatal checks because the positions behind the references are read further
        // down.
        ASSERT_TRUE(l->FinishStart && l->FinishJump && l->FinishJumpDestination);
        ASSERT_EQ(l->CameraPositions.size(), 2u);
        EXPECT_TRUE(l->CameraPositions[0] && l->CameraPositions[1]);
        EXPECT_TRUE(l->HitFx);
        const FinishCharacter* fc = l->CharacterAs<FinishCharacter>();
        ASSERT_NE(fc, nullptr);
        EXPECT_TRUE(fc->object().compareTag("FlyingCharacter"));
        EXPECT_EQ(l->FinishCharacter_Root.get(), &fc->transform());
        // In running order: the lane entry, the end of the slow run, the landing, the character.
        const float start = l->FinishStart->position().z, jump = l->FinishJump->position().z,
                    land = l->FinishJumpDestination->position().z;
        EXPECT_LT(l->FinishGame->position().z, start);
        EXPECT_LT(start, jump);
        EXPECT_LT(jump, land);
        EXPECT_LT(land, fc->transform().position().z);
        // Only chest levels need this gap: with the jump at z 100, the landing must lie at 102 or
        // beyond.
        if (l->PlayerTypeInLevel == chonk::PlayerType::Chest) {
            EXPECT_GE(land - jump, 2.0f) << "room for the last 2 units of the chest run";
        }
    }
    EXPECT_TRUE(types.count(chonk::PlayerType::Chest));
    EXPECT_TRUE(types.count(chonk::PlayerType::Bum));
}

TEST(FinaleLevels, LevelOneIsWonByHoldingTheFingerDownOnly) {
    gametest::Harness h(OnLevel(1));
    ASSERT_TRUE(h.started());
    h.services().trace.setRecording(true);
    h.run(0.5);
    h.down(540, 1400);
    auto* gm = chonk::GameRun::of(h.engine()).gameManager.get();
    const bool ended = h.runUntil(
        [&] {
            // Failure ends the wait too, so a lost level is reported by the state check below and
            // not as a 60 s timeout.
            return gm->Game_State == GameState::Completed || gm->Game_State == GameState::Failed;
        },
        60.0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(gm->Game_State.get(), GameState::Completed);
    const PlayerController* pc = gm->Player.get();
    EXPECT_GT(pc->fat().value(), 50) << "the middle line is fast food";
    // A runner who ends at fat 60, for example, must have collected 300 coins.
    EXPECT_EQ(chonk::GameRun::of(h.engine()).cashManager.CoinsCollected, pc->fat().value() * 5);
    EXPECT_EQ(pc->state().CurrentAnimation, State::FinishChestRun);
}

}  // namespace
}  // namespace finaletest
