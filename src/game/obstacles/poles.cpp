// PLACEHOLDER until this obstacle lands: a pole only logs and the run goes on.
#include "game/player/player_controller.h"
#include "platform/log.h"

namespace chonk {

void PlayerController::PrepareToWalkOnPole(eng::Ref<eng::Transform>, eng::Ref<eng::Transform>) {
    log().write("PrepareToWalkOnPole (not built yet)");
}
void PlayerController::CenterlizeCharacter() {}
void PlayerController::WalkOnPole() {}
void PlayerController::WalkNormally() {}
void PlayerController::FallingOver() { IsWalkingOnPole_ = false; }
float PlayerController::FixAngle(float angle) { return angle > 180.0f ? angle - 360.0f : angle; }
void PlayerController::CheckForMaxFellAngle() {}

}  // namespace chonk
