/*
 * Gives each layer number the name used in the data and turns off contact between IgnorePlayer and
 * Player.
 */
#include "game/game_layers.h"

#include "platform/core/scene.h"

namespace chonk::layers {

void define() {
    eng::layers::define(IgnorePlayer, "IgnorePlayer");
    eng::layers::define(Player, "Player");
    eng::layers::define(Ground, "Ground");
    eng::layers::define(Ragdoll, "Ragdoll");
    eng::layers::define(Debris, "Debris");
    eng::layers::keepApart(IgnorePlayer, Player);
}

}  // namespace chonk::layers
