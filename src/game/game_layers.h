// The game's own physics layers, by the names the designer data uses ("layer": "Player").
// The runner is on Player; bricks knocked loose, finish triggers and the like are on
// IgnorePlayer, which the runner never touches nor triggers; the ragdoll's limbs, the
// floors and the debris have their own.
#pragma once

namespace chonk::layers {

constexpr int IgnorePlayer = 8;
constexpr int Player = 9;
constexpr int Ground = 10;
constexpr int Ragdoll = 11;
constexpr int Debris = 12;

// Names them for the data loader and keeps IgnorePlayer and Player apart in every new physics
// world. Idempotent; the game's run module and its type registration both call it.
void define();

}  // namespace chonk::layers
