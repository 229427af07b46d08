// Registers this folder's component types with the data loader.
#include "game/state/cash_manager.h"
#include "game/state/control_manager.h"
#include "game/state/game_data.h"
#include "platform/core/fields.h"

namespace chonk {

void registerStateTypes(eng::TypeRegistry& registry) {
    registry.add<ControlManager>();
    registry.add<GameData>();
    registry.add<CashManager>();
}

}  // namespace chonk
