// PLACEHOLDER until this obstacle lands: a trampoline run only logs and the run goes on.
#include "game/player/player_controller.h"
#include "platform/log.h"

namespace chonk {

void PlayerController::JumpForTrampoline(Targets, eng::Ref<eng::Transform>, TrampolineAnimators,
                                         bool) {
    log().write("JumpForTrampoline (not built yet)");
}
void PlayerController::Jump(Targets, eng::Ref<eng::Transform>, TrampolineAnimators, bool) {}
void PlayerController::JumpAnimation(eng::Ref<eng::Transform>, std::function<void()>) {}
void PlayerController::LandingAnimation(eng::Ref<eng::Transform>) {}
void PlayerController::FellDown() {}
void PlayerController::SpawnBounceFx(eng::Ref<eng::Transform>) {}

}  // namespace chonk
