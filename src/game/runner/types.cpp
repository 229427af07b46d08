// Registers this folder's component types with the data loader.
#include "game/runner/fixed_touch_field.h"
#include "game/runner/player_controller.h"
#include "game/runner/player_movement.h"
#include "game/runner/wings.h"
#include "platform/core/fields.h"

namespace chonk {

void registerPlayerTypes(eng::TypeRegistry& registry) {
    registry.add<FixedTouchField>();
    registry.add<PlayerController>();
    registry.add<PlayerConstrainsUpdater>();
    registry.add<FixRotation>();
    registry.add<WingsManager>();
    registry.add<PlayerMovement>();
}

}  // namespace chonk
