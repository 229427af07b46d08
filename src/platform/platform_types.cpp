// The engine's component types, gathered from their modules in one place above them all.
#include "platform/platform_types.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/motion/animation.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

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
