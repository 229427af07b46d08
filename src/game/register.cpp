/*
 * Fills a type registry with the component types, one group of the game at a time.
 * registerAllTypes puts the platform's types and then the game's into the global registry, while
 * registerGameTypes fills whichever registry it is given and does its work again on each call.
 */
#include "game/register.h"

#include "game/game_layers.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/platform_types.h"

namespace chonk {

void registerStateTypes(eng::TypeRegistry& registry);
void registerFlowTypes(eng::TypeRegistry& registry);
void registerPlayerTypes(eng::TypeRegistry& registry);
void registerObstaclesTypes(eng::TypeRegistry& registry);
void registerTrackTypes(eng::TypeRegistry& registry);
void registerFinaleTypes(eng::TypeRegistry& registry);
void registerWrestlingTypes(eng::TypeRegistry& registry);
void registerCameraTypes(eng::TypeRegistry& registry);
void registerUiTypes(eng::TypeRegistry& registry);
void registerDeviceTypes(eng::TypeRegistry& registry);

void registerGameTypes(eng::TypeRegistry& registry) {
    layers::define();
    registerStateTypes(registry);
    registerFlowTypes(registry);
    registerPlayerTypes(registry);
    registerObstaclesTypes(registry);
    registerTrackTypes(registry);
    registerFinaleTypes(registry);
    registerWrestlingTypes(registry);
    registerCameraTypes(registry);
    registerUiTypes(registry);
    registerDeviceTypes(registry);
}

void registerAllTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registration starts, so a call made from inside it would return here instead
    // of registering the types twice.
    done = true;
    eng::registerPlatformTypes(eng::TypeRegistry::global());
    registerGameTypes(eng::TypeRegistry::global());
}

}  // namespace chonk
