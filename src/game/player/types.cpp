// Registers this folder's component types with the data loader.
#include "game/player/fixed_touch_field.h"
#include "game/player/food.h"
#include "game/player/gates.h"
#include "game/player/player_controller.h"
#include "game/player/player_movement.h"
#include "game/player/wings.h"
#include "platform/core/fields.h"

namespace chonk {

// Runs as one step of registerGameTypes. Includes and registrations do not pair up one to one:
// player_controller.h also declares PlayerConstrainsUpdater and FixRotation, and each of its three
// components needs its own line here.
void registerPlayerTypes(eng::TypeRegistry& registry) {
    registry.add<FixedTouchField>();
    registry.add<PlayerController>();
    registry.add<PlayerConstrainsUpdater>();
    registry.add<FixRotation>();
    registry.add<FoodManager>();
    registry.add<GatesManager>();
    registry.add<WingsManager>();
    registry.add<PlayerMovement>();
}

}  // namespace chonk
