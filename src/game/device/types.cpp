// Registers this folder's component types with the data loader.
#include "game/device/multi_env.h"
#include "game/device/performance_handler.h"
#include "game/device/sound_manager.h"
#include "platform/core/fields.h"

namespace chonk {

void registerDeviceTypes(eng::TypeRegistry& registry) {
    registry.add<SoundManager>();
    registry.add<PerformanceHandler>();
    registry.add<MultiEnv>();
    registry.add<SizeAdjust>();
}

}  // namespace chonk
