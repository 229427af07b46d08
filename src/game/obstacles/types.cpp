// Registers this folder's component types with the data loader.
#include "platform/fields.h"

// walls & glass begin
#include "game/obstacles/glass.h"
#include "game/obstacles/walls.h"
// walls & glass end

namespace chonk {

void registerObstaclesTypes(eng::TypeRegistry& registry) {
    (void)registry;
    // walls & glass begin
    registry.add<WallBrickManager>();
    registry.add<BreakableWallManager>();
    registry.add<HitableObj>();
    registry.add<GlassGroundManager>();
    // walls & glass end
}

}  // namespace chonk
