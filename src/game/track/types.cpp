// Registers this folder's component types with the data loader.
#include "game/track/food.h"
#include "game/track/gates.h"
#include "game/track/place_items.h"
#include "game/track/platform_creator.h"
#include "platform/core/fields.h"

namespace chonk {

void registerTrackTypes(eng::TypeRegistry& registry) {
    registry.add<PlatformCreator>();
    registry.add<PlaceItems>();
    registry.add<FoodManager>();
    registry.add<GatesManager>();
}

}  // namespace chonk
