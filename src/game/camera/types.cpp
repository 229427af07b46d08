// Registers this folder's component types with the data loader.
#include "game/camera/camera_follower.h"
#include "platform/core/fields.h"

namespace chonk {

void registerCameraTypes(eng::TypeRegistry& registry) { registry.add<CameraFollower>(); }

}  // namespace chonk
