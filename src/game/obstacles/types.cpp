// Registers this folder's component types with the data loader.
#include "platform/core/fields.h"

// walls & glass begin
#include "game/obstacles/fat_need_label.h"
#include "game/obstacles/glass.h"
#include "game/obstacles/walls.h"
// walls & glass end
// poles & trampolines begin
#include "game/obstacles/poles.h"
#include "game/obstacles/trampolines.h"
// poles & trampolines end
// cheese & platforms begin
#include "game/obstacles/cheese.h"
#include "game/obstacles/platforms.h"
// cheese & platforms end

namespace chonk {

void registerObstaclesTypes(eng::TypeRegistry& registry) {
    (void)registry;
    // walls & glass begin
    registry.add<WallBrickManager>();
    registry.add<BreakableWallManager>();
    registry.add<HitableObj>();
    registry.add<GlassGroundManager>();
    registry.add<FatNeedLabel>();
    // walls & glass end
    // poles & trampolines begin
    registry.add<PoleWalkingManager>();
    registry.add<BalanceBarManager>();
    registry.add<TrampolineManager>();
    registry.add<SpringJump>();
    // poles & trampolines end
    // cheese & platforms begin
    registry.add<CheeseWallManager>();
    registry.add<DropdownManager>();
    // cheese & platforms end
}

}  // namespace chonk
