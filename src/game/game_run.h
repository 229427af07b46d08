// The state of one run of the game that several components share: what the touch field
// publishes, the control manager's two flags, the coin caches, and the managers that register
// themselves for everyone else (the game manager of the loaded scene, the scene fader and the
// sound manager that survive scene loads).
//
// It is an engine module, installed once by whoever sets up an engine for the game (the game
// program, a test fixture), so it outlives scene loads and dies with its engine: a fresh engine
// is a fresh run. Components reach it through their engine: GameRun::of(engine()).
#pragma once

#include "game/performance_data.h"
#include "platform/base/math.h"
#include "platform/base/ref.h"
#include "platform/core/module.h"

namespace eng {
class Engine;
}

namespace chonk {

class GameManager;
class PlayerController;
class SceneFader;
class SoundManager;

// Published by the FixedTouchField, read by the runner and the pole balance.
struct TouchFieldState {
    // Finger movement in pixels at the last physics step while down; (0, 0) while up.
    eng::Vec2 TouchDist{0, 0};
    // A finger is down on the field.
    bool Pressed = false;
    // The screen size in pixels, as the field last read it.
    eng::Vec2 ScreenPixels{0, 0};
    // TouchDist divided by the screen width and height in pixels (0 on an unknown size).
    eng::Vec2 NormTouchDist() const;
};

// The ControlManager's flags: whether a touch may start or resume the run (read by the runner)
// and whether the camera rig follows the runner. Both true when a run starts.
struct ControlFlags {
    bool Is_Movement_Allowed = true;
    bool Is_CameraFollow_Allowed = true;
};

// The CashManager's share: coins earned by the level just won (Fat x 5) and the wallet's cached
// balance (-1 = not loaded).
struct CashState {
    int CoinsCollected = 0;
    int TempCoins = -1;
};

// GameData's share: its own cached coin balance (-1 = not loaded) and the two run flags.
struct GameDataState {
    int TempCoins = -1;
    bool IsRiwinding = false;
    bool IsPlayerDead = false;
};

// The animated coin counters' share (UIUpdate): the value the counters last settled on, 0 when
// the program starts, and a second value no counter uses.
struct UIUpdateState {
    int oldvalue = 0;
    int newValue = 0;
};

class GameRun final : public eng::Module {
  public:
    // A game engine's run names the game's layers first (game_layers.h), before its physics.
    explicit GameRun(eng::Engine&);
    // The run of `e`; an engine without one is a programming error of its set-up.
    static GameRun& of(eng::Engine& e);

    TouchFieldState touchField;
    ControlFlags controlManager;
    CashState cashManager;
    GameDataState gameData;
    UIUpdateState uiUpdate;
    PerformanceState performance;  // the performance handler's device profile

    // The registered managers. A new load of the game scene registers its own GameManager even
    // though the previous, destroyed one was registered; the fader and the sound manager keep
    // the first one registered and destroy later copies.
    eng::Ref<GameManager> gameManager;
    eng::Ref<SceneFader> sceneFader;
    eng::Ref<SoundManager> soundManager;

    // The registered game manager's runner, or null when there is none (between scenes, in
    // tests without one).
    PlayerController* Runner() const;
};

}  // namespace chonk
