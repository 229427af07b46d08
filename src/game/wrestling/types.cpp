// Registers this folder's component types with the data loader.
#include "game/wrestling/card_fx.h"
#include "game/wrestling/card_gate.h"
#include "game/wrestling/health_manager.h"
#include "game/wrestling/wrestling_enemy.h"
#include "game/wrestling/wrestling_level_manager.h"
#include "platform/core/fields.h"

namespace chonk {

void registerWrestlingTypes(eng::TypeRegistry& registry) {
    registry.add<WrestlingLevelManager>();
    registry.add<WrestlingEnemy>();
    registry.add<HealthManager>();
    registry.add<CardData>();
    registry.add<WrestlingGate>();
    registry.add<CardBurst>();
}

}  // namespace chonk
