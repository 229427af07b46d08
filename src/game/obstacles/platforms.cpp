// PLACEHOLDER until this obstacle lands: the bonus jump and the drop only log.
#include "game/player/player_controller.h"
#include "platform/log.h"

namespace chonk {

void PlayerController::JumpUp(eng::Ref<eng::Transform>) { log().write("JumpUp (not built yet)"); }
void PlayerController::LandingOnPlatform() {
    IsMoveable = true;
    IsInputAllowed_ = true;
}
void PlayerController::DropingDown(eng::Ref<eng::Transform>) {
    log().write("DropingDown (not built yet)");
}

}  // namespace chonk
