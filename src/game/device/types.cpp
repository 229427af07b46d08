// Registers this folder's component types with the data loader.
#include "game/device/sound_manager.h"
#include "platform/core/fields.h"

namespace chonk {

void registerDeviceTypes(eng::TypeRegistry& registry) { registry.add<SoundManager>(); }

}  // namespace chonk
