/*
 * Switches movement and camera following together, through static flags that need no instance.
 */
#include "game/flow/control_manager.h"

namespace chonk {

void ControlManager::SetupControlManager() {
    Is_Movement_Allowed = true;
    Is_CameraFollow_Allowed = true;
}

void ControlManager::ResetControlManager() {
    Is_Movement_Allowed = false;
    Is_CameraFollow_Allowed = false;
}

}  // namespace chonk
