// The hub of the game scene: it finds the runner, the camera rig, the interface, the level
// list, the coin wallet and (on wrestling levels) the bout manager for everyone else, keeps the
// game state, and performs the two ends of a level, LevelCompleted and LevelFailed.
//
// One load of the game scene is one attempt at one level: Idle (main menu) -> Playing (first
// touch) -> Endgame (finale zone) -> Completed or Failed, and the panel shown then reloads the
// scene. Every change of Game_State goes through SetGameState, which traces it as kind "state".
// An attempt ends once: after LevelCompleted or LevelFailed, later calls of either do nothing
// until ResetGame or the next load starts a new attempt.
//
// A won level pays Fat x 5 coins, never less than 0. Its end is saved in one commit of the
// store: the advanced level numbers and the reward, recorded as pending
// (GameData::kPendingRewardCoins) until the reward panel pays it.
//
// Awake registers the manager with the run (GameRun::gameManager, the manager's Instance):
// the rest of the game finds the manager, and its runner (GameRun::Runner), there.
#pragma once

#include "game/state/cash_manager.h"
#include "game/flow/levels_manager.h"
#include "platform/core/fields.h"

#include <cstdint>
#include <string>

namespace chonk {

class PlayerController;
class CameraFollower;
class UIManager;
class GameManager;

enum class GameState : int32_t { Idle = 0, Playing = 1, Endgame = 2, Failed = 3, Completed = 4 };
const char* GameStateName(GameState state);  // "Idle", "Playing", ...

// Game_State reads like a plain field; assigning to it calls GameManager::SetGameState.
class GameStateField {
  public:
    explicit GameStateField(GameManager& owner) : owner_(owner) {}
    GameStateField(const GameStateField&) = delete;
    GameStateField& operator=(const GameStateField&) = delete;
    operator GameState() const { return value_; }
    GameStateField& operator=(GameState s);
    GameState get() const { return value_; }

  private:
    friend class GameManager;
    GameManager& owner_;
    GameState value_ = GameState::Idle;
};

class GameManager : public eng::Component {
    ENG_COMPONENT(GameManager)
  public:
    static constexpr int kExecutionOrder = -100;  // starts before the runner

    eng::Ref<PlayerController> Player;        // designer
    eng::Ref<CameraFollower> Camera_Manager;  // designer
    eng::Ref<UIManager> UI_Manager;           // designer
    eng::Ref<LevelsManager> Levels_Manager;   // designer
    eng::Ref<CashManager> Cash_Manager;       // designer
    // The bout manager (a WrestlingLevelManager): set by Level::SetupLevel on wrestling levels.
    // It is driven through its registered operations "Setup" and "ResetManager".
    eng::Ref<eng::Component> Wrestling_Manager;
    GameStateField Game_State{*this};
    // The reason the attempt failed with ("Fell from Glass", ...); empty until it fails. The
    // fail panel tells the player what it means.
    std::string FailReason;

    // The one setter of Game_State: stores it and traces {"state": name}.
    void SetGameState(GameState state);

    void SetupGame();
    void ResetGame();
    void LevelCompleted();
    void LevelFailed(const std::string& reason);
    // True once this attempt has completed or failed.
    bool LevelEnded() const;
    // The coins a win with `fat` pays: fat x 5, at least 0.
    static int CoinsForFat(int fat);

    void Awake() override;
    void Start() override;

    static void Describe(eng::FieldList<GameManager>& f);

  private:
    // "Level_" + VisibleCoreLevelNo.
    std::string LevelName() const;
};

}  // namespace chonk
