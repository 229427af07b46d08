/*
 * Gives the data loader the names of a level's designer fields, and passes the bout manager of a
 * wrestling level on to the game manager.
 */
#include "game/flow/level.h"

#include "game/flow/game_manager.h"
#include "game/game_run.h"

namespace chonk {

void Level::Describe(eng::FieldList<Level>& f) {
    f.addEnum("PlayerTypeInLevel", &Level::PlayerTypeInLevel, {"Chest", "Bum"})
        .add("IsLevelWrestling", &Level::IsLevelWrestling)
        .add("WrestlingManager", &Level::WrestlingManager)
        .add("FinishGame", &Level::FinishGame)
        .add("FinishStart", &Level::FinishStart)
        .add("FinishJump", &Level::FinishJump)
        .add("FinishJumpDestination", &Level::FinishJumpDestination)
        .add("CameraPositions", &Level::CameraPositions)
        .add("Character", &Level::Character)
        .add("FinishCharacter_Root", &Level::FinishCharacter_Root)
        .add("HitFx", &Level::HitFx)
        .add("Offset", &Level::Offset);
}

void Level::SetupLevel() {
    // On other levels the game manager's reference is left untouched, not cleared.
    if (!IsLevelWrestling) return;
    // The handover needs GameManager::Awake to have registered the manager with the run; before
    // that it is skipped.
    if (GameManager* gm = GameRun::of(engine()).gameManager.get())
        gm->Wrestling_Manager = WrestlingManager;
}

}  // namespace chonk
