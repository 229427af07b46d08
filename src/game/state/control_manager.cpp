/*
 * Switches both control flags of the current run together, writing them into the run's own state,
 * so no instance of the component is needed.
 */
#include "game/state/control_manager.h"

#include "game/game_run.h"

namespace chonk {

void ControlManager::SetupControlManager(eng::Engine& e) {
    ControlFlags& flags = GameRun::of(e).controlManager;
    flags.Is_Movement_Allowed = true;
    flags.Is_CameraFollow_Allowed = true;
}

void ControlManager::ResetControlManager(eng::Engine& e) {
    ControlFlags& flags = GameRun::of(e).controlManager;
    flags.Is_Movement_Allowed = false;
    flags.Is_CameraFollow_Allowed = false;
}

}  // namespace chonk
