/*
 * Carries an attempt from setup to its one end. Start prepares the scene's parts in a fixed order,
 * and the two ending methods share a pattern: leave if the attempt is already over, set the state,
 * report to analytics and the log, then tell the interface and play a sound. Only a win also works
 * out coins and saves progress. Ads, analytics, tracing and the designer references are each
 * tested before use, so a scene lacking some of them still runs.
 */
#include "game/flow/game_manager.h"

#include "game/camera/camera_follower.h"
#include "game/device/performance_handler.h"
#include "game/device/sound_manager.h"
#include "game/state/control_manager.h"
#include "game/state/game_data.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "game/ui/upgrades.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

#include <algorithm>
#include <limits>

namespace chonk {

// The run module stands below the game manager: the runner it names is the manager's.
PlayerController* GameRun::Runner() const {
    // Looked up anew on each call, and null when there is no manager or it has no runner, so
    // callers must check the result.
    GameManager* gm = gameManager.get();
    return gm ? gm->Player.get() : nullptr;
}

const char* GameStateName(GameState state) {
    switch (state) {
        case GameState::Idle:
            return "Idle";
        case GameState::Playing:
            return "Playing";
        case GameState::Endgame:
            return "Endgame";
        case GameState::Failed:
            return "Failed";
        case GameState::Completed:
            return "Completed";
    }
    // Reached only by a value outside the enum, such as one cast from a bad integer.
    return "";
}

GameStateField& GameStateField::operator=(GameState s) {
    // Forwards to the owner instead of storing here, so a plain assignment to the field is traced
    // as well.
    owner_.SetGameState(s);
    return *this;
}

void GameManager::Describe(eng::FieldList<GameManager>& f) {
    f.add("Player", &GameManager::Player)
        .add("Camera_Manager", &GameManager::Camera_Manager)
        .add("UI_Manager", &GameManager::UI_Manager)
        .add("Levels_Manager", &GameManager::Levels_Manager)
        .add("Cash_Manager", &GameManager::Cash_Manager)
        .add("Wrestling_Manager", &GameManager::Wrestling_Manager);
}

void GameManager::SetGameState(GameState state) {
    // Writes value_ directly, because assigning to Game_State would call this method again without
    // end.
    Game_State.value_ = state;
    if (eng::Trace* trace = engine().services().trace; trace && trace->enabled())
        trace->emit("state", {{"state", GameStateName(state)}});
}

void GameManager::Awake() {
    // The manager of an unloaded scene reads as empty here, so a reload registers anew.
    eng::Ref<GameManager>& registered = GameRun::of(engine()).gameManager;
    // The first manager to wake stays registered; a second one in the same scene does not replace
    // it.
    if (!registered) registered = this;
}

void GameManager::Start() {
    time().setTargetFrameRate(300);
    if (eng::Ads* ads = engine().services().ads) ads->showBanner();
    if (CameraFollower* rig = Camera_Manager.get())
        PerformanceHandler::SetupCameraDistance(rig->VirtualCam.get());
    SetupGame();
}

void GameManager::SetupGame() {
    SetGameState(GameState::Idle);
    ControlManager::SetupControlManager(engine());
    // Placing the level comes first because on a wrestling level it fills in Wrestling_Manager,
    // which is read at the end of this method. With IsTest set, no level is placed.
    if (LevelsManager* levels = Levels_Manager.get(); levels && !levels->IsTest)
        levels->PlaceLevel();
    if (PlayerController* player = Player.get()) player->SetupPlayer();
    if (UIManager* ui = UI_Manager.get()) ui->SetupUI();
    // Called by its registered name, so this code does not depend on the bout manager's type.
    if (eng::Component* bout = Wrestling_Manager.get()) bout->callMethod("Setup");
}

void GameManager::ResetGame() {
    SetGameState(GameState::Idle);
    // Unlike SetupGame, this leaves movement and camera following switched off, and it places no
    // level.
    ControlManager::ResetControlManager(engine());
    if (PlayerController* player = Player.get()) player->ResetPlayer();
    if (UIManager* ui = UI_Manager.get()) ui->ResetUI();
    if (eng::Component* bout = Wrestling_Manager.get()) bout->callMethod("ResetManager");
}

std::string GameManager::LevelName() const {
    return "Level_" + std::to_string(GameData::VisibleCoreLevelNo(engine()));
}

bool GameManager::LevelEnded() const {
    return Game_State == GameState::Completed || Game_State == GameState::Failed;
}

int GameManager::CoinsForFat(int fat) { return runner::CoinsFor(fat); }

void GameManager::LevelCompleted() {
    if (LevelEnded()) return;  // the first end of an attempt wins
    // Set before the other work, so a further end call made by anything below returns at the check
    // above.
    SetGameState(GameState::Completed);
    const std::string level = LevelName();  // the level just won, before the numbers advance
    const eng::Services& s = engine().services();
    if (s.analytics) {
        s.analytics->custom(eng::AnalyticsKind::GameData, {level, "Completed"});
        s.analytics->progression(eng::Progression::Complete, level);
    }
    log().write("Level Completed");
    // With no runner the payout is 0. Otherwise a fat of 40 gives 200 coins, which then pass
    // through the upgrade payout.
    const int coins =
        Player ? UpgradeEffects::Payout(engine(), CoinsForFat(Player->fat().value())) : 0;
    GameRun::of(engine()).cashManager.CoinsCollected = coins;
    {
        // The level numbers and the reward won are saved as one: a game that ends before the
        // claim finds the reward pending at its next start, never a level advanced without it.
        GameData::Batch levelEnd(engine());
        if (LevelsManager* levels = Levels_Manager.get()) levels->UpdateLevelIndex();
        GameData::SetPendingRewardCoins(engine(), coins);
    }
    // Called after the batch's scope has closed, so the panel opens with the new level numbers and
    // pending reward already written.
    if (UIManager* ui = UI_Manager.get()) ui->LevelCompleted();
    SoundManager::Shot(engine(), SoundType::Complete, 1.0f);
}

void GameManager::LevelFailed(const std::string& reason) {
    if (LevelEnded()) return;  // the first end of an attempt wins
    SetGameState(GameState::Failed);
    const std::string level = LevelName();
    const eng::Services& s = engine().services();
    if (s.analytics) {
        s.analytics->custom(eng::AnalyticsKind::GameData, {level, "Failed"});
        s.analytics->progression(eng::Progression::Fail, level);
    }
    log().write("Level Failed Due to " + reason);
    // Stored before the interface is told, since the fail panel explains this reason to the
    // player.
    FailReason = reason;
    if (UIManager* ui = UI_Manager.get()) ui->LevelFailed();
    if (s.ads) s.ads->showInterstitial("Level_Failed");
    SoundManager::Shot(engine(), SoundType::Fail, 1.0f);
}

}  // namespace chonk
