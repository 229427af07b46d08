// PLACEHOLDER until the finale lands: reaching the finish stops the runner where it is.
#include "game/player/player_controller.h"
#include "platform/log.h"

namespace chonk {

void PlayerController::CentralizePlayer() {
    log().write("CentralizePlayer (not built yet)");
    StopPlayer();
}
void PlayerController::RunInSlowMotion() {}
void PlayerController::RunForJump() { log().write("RunForJump (not built yet)"); }
void PlayerController::MakePlayerJump() {}
void PlayerController::MakePlayerRun() {}
void PlayerController::HitInSlowMo(eng::Vec3) {}
void PlayerController::LaunchCharacter() {}

}  // namespace chonk
