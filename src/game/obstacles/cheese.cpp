// PLACEHOLDER until this obstacle lands: a cheese wall only logs and the run goes on.
#include "game/player/player_controller.h"
#include "platform/log.h"

namespace chonk {

void PlayerController::JumpThroughHole(float, eng::Ref<eng::Transform>) {
    log().write("JumpThroughHole (not built yet)");
}
bool PlayerController::CheckIfPassable(float maxFat) { return maxFat >= static_cast<float>(Fat); }
void PlayerController::AlignPlayer(eng::Ref<eng::Transform>) {}
void PlayerController::StuckInCheese() {}
void PlayerController::JumpThroughCheeseHole(eng::Ref<eng::Transform>) {}

}  // namespace chonk
