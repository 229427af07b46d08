// The finish run of a normal level: the runner's side of the finale.
//
// The steps are operations of PlayerController (declared in player_controller.h, defined in
// finish_run.cpp), each started by the completion of a tween of the previous one:
//
//   "FinishGame" trigger -> CentralizePlayer  1 s onto the finish lane (FinishStart's X and Z)
//                        -> RunInSlowMotion   power bar shown, slow run to FinishJump at 2 u/s
//   tap or "FinishJump"  -> RunForJump        fat refreshed, sprint to FinishJump at 15 u/s
//   Bum                  -> MakePlayerJump    turn to face back, 7.5 high jump, 1.5 s
//   Chest                -> MakePlayerRun     1.5 s run to 2 units short of the destination,
//                        -> HitInSlowMo       then the last 2 units in 0.5 s
//                        -> LaunchCharacter   20 ms vibration, Level::LaunchCharacter
//
// Level::LaunchCharacter (also in finish_run.cpp) plays the level's HitFx, launches the level's
// FinishCharacter (finish_character.h) and points the camera at it.
//
// RunForJump may run more than once (the power bar's tap and the "FinishJump" trigger): every
// call kills the runner's tweens without completing them and sprints again from where the
// runner is, so the jump or chest run that launches the character is the one started after the
// last call. The power bar exit of an earlier call is not stopped.
//
// All points are the current level's (the run's GameManager -> Levels_Manager -> CurrentLevel).
// A level without a point keeps the runner where it is for that step instead of stalling.
#pragma once

namespace eng {
class Engine;
}

namespace chonk {

class Level;

namespace finale {

// The timeline, in seconds and world units per second.
constexpr float kCentringSeconds = 1.0f;      // X and Z onto FinishStart
constexpr float kCentringTurnSeconds = 0.5f;  // body straightened (default easing)
constexpr float kSlowRunSpeed = 2.0f;         // towards FinishJump, with the power bar shown
constexpr float kSprintSpeed = 15.0f;         // towards FinishJump after RunForJump
constexpr float kJumpHeight = 7.5f;           // Bum: one jump to FinishJumpDestination
constexpr float kJumpSeconds = 1.5f;
constexpr float kJumpTurnSeconds = 0.5f;  // Bum: turn to yaw 180 while taking off
constexpr float kChestRunSeconds = 1.5f;  // Chest: to 2 units short of FinishJumpDestination
constexpr float kChestRunShort = 2.0f;
constexpr float kChestHitSeconds = 0.5f;  // Chest: the last 2 units
constexpr int kHitVibrationMs = 20;

// The power bar's exit after each RunForJump: scale 1.5 at once, after 1 s to 0 over 0.25 s,
// then hidden.
constexpr float kBarPopScale = 1.5f;
constexpr float kBarExitDelay = 1.0f;
constexpr float kBarExitSeconds = 0.25f;

// The level being played in the run of `e`, or nullptr.
Level* CurrentLevel(eng::Engine& e);

}  // namespace finale
}  // namespace chonk
