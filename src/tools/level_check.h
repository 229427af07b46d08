// Can a level be won? A search over what a runner can do on the level's layout: it runs along
// the track from its start, steers at most kSteerSpeed sideways inside its corridor (narrowed
// where the track narrows), eats every food item it runs through, and meets every obstacle in
// its way. For each set of lanes across the track it keeps the whole set of fats (-20..200)
// a runner can have there, so it knows, for every obstacle, the range of fat a runner can
// arrive with and whether any of it passes:
//
//   brick and steel walls  fat >= RequireFat (a thinner runner is thrown back and meets it again)
//   jumpable walls         fat <= 100
//   solid walls, pits      never: the runner must steer round them
//   glass floors           fat below 180 all the way across
//   cheese walls           fat <= MaxFat; the runner comes out at the hole
//   poles                  no fat test; the runner is centred and cannot steer until the end
//   trampolines            each hop must come down over the next bouncer
//   bonus fan              optional (a rewarded advert): up to the raised platform, down at the
//                          drop's landing point
//   the bout's ring        fat above 50 (the enemy hits once for 50 before it falls)
//
// A level is winnable when some runner reaches the finish (or wins the bout). The level tools
// check every level twice, with no upgrade bought and with every menu upgrade at its top (more
// fat at the start, a faster run), so that no purchase can make a level unwinnable. Knock-backs
// (-10 fat) are not used as a way to slim, so a level the check passes never needs them.
#pragma once

#include "game/wrestling/wrestling_level_manager.h"
#include "tools/level_layout.h"

#include <string>
#include <vector>

namespace chonktools {

// The sideways speed of a steady drag a player can hold (m/s); the reference scripts steer at
// about 3.5.
inline constexpr float kSteerSpeed = 6.0f;
// The fat a runner needs at the ring to win the bout: more than one enemy hit takes.
inline constexpr int kBoutFat = chonk::WrestlingLevelManager::kEnemyHitDamage + 1;

struct ObstacleReport {
    std::string path;  // object path inside the level
    FeatureKind kind = FeatureKind::Floor;
    std::string need;                  // what it asks, e.g. "fat 60 or more"
    bool reached = false;              // some runner meets it (false: every runner steers round it)
    int arriveMin = 0, arriveMax = 0;  // fat of the runners that meet it
    bool passable = true;              // some runner that meets it gets past it
};

struct LevelReport {
    bool winnable = false;
    std::string failure;  // why not: "<object path>: <what it needs> but <what arrives>"
    int finishMin = 0, finishMax = 0;  // fat at the finish or the ring, when winnable
    std::vector<ObstacleReport> obstacles;
};

LevelReport checkLevel(const LevelLayout& layout);

}  // namespace chonktools
