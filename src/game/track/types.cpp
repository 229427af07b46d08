// Registers this folder's component types with the data loader.
#include "game/track/place_items.h"
#include "game/track/platform_creator.h"
#include "platform/core/fields.h"

namespace chonk {

void registerTrackTypes(eng::TypeRegistry& registry) {
    registry.add<PlatformCreator>();
    registry.add<PlaceItems>();
}

}  // namespace chonk
