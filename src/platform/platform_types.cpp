// The platform's own component types, registered with the data loader in one place.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace eng {

void registerPlatformTypes(TypeRegistry& registry) {
    registerPhysicsTypes(registry);
    registerAnimationTypes(registry);
    registerRenderTypes(registry);
    registerAudioTypes(registry);
    registerUiTypes(registry);
    registerCameraTypes(registry);
}

}  // namespace eng
