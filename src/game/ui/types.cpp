// Registers this folder's component types with the data loader.
#include "game/statics_registry.h"
#include "game/ui/scene_fader.h"
#include "game/ui/splash_manager.h"
#include "game/ui/ui_manager.h"
#include "platform/fields.h"

namespace chonk {

void registerUiTypes(eng::TypeRegistry& registry) {
    registry.add<UIManager>();
    registry.add<SplashManager>();
    registry.add<SplashStartup>();
    registry.add<SceneFader>();
    AddStaticReset(&SceneFader::ResetStatics);
}

}  // namespace chonk
