// Registers this folder's component types with the data loader.
#include "platform/core/fields.h"

// ---- finish run, launched character, face-off ----
#include "game/finale/ending_manager.h"
#include "game/finale/face_off_outcome.h"
#include "game/finale/finish_character.h"
// ---- end finish run, launched character, face-off ----

// ---- multiplier track, power bar, coin burst ----
#include "game/finale/coin_burst.h"
#include "game/finale/multiplier_track.h"
#include "game/finale/power_bar.h"
// ---- end multiplier track, power bar, coin burst ----

namespace chonk {

void registerFinaleTypes(eng::TypeRegistry& registry) {
    // ---- finish run, launched character, face-off ----
    registry.add<FinishCharacter>();
    registry.add<FixedLocalPose>();
    registry.add<EndingManager>();
    registry.add<FaceOffOutcome>();
    // ---- end finish run, launched character, face-off ----
    // ---- multiplier track, power bar, coin burst ----
    registry.add<EndingPowerBar>();
    registry.add<SetColor>();
    registry.add<MutiplierPlatform>();
    registry.add<MultiplierManager>();
    registry.add<CoinsSpawner>();
    // ---- end multiplier track, power bar, coin burst ----
}

}  // namespace chonk
