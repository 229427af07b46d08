// Registers this folder's component types with the data loader.
#include "game/flow/buttons_manager.h"
#include "game/flow/finish_line.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/levels_manager.h"
#include "platform/core/fields.h"

namespace chonk {

void registerFlowTypes(eng::TypeRegistry& registry) {
    registry.add<GameManager>();
    registry.add<LevelsManager>();
    registry.add<Level>();
    registry.add<FinishLine>();
    registry.add<ButtonsManager>();
}

}  // namespace chonk
