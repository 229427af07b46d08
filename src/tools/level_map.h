// A top-down picture of a level for designers: the track from its start (bottom) to the finale
// (top), every food item (orange fattens, green slims, with its power), the gates in their pane
// colours, each obstacle by family with the fat it asks for, the finale or the ring, and, when
// a replay was played, the runner's path coloured by its fat along the way (scale in the
// header). The winnability check's verdict heads the picture and each obstacle's label says
// the range of fat a runner can arrive with.
#pragma once

#include "tools/level_check.h"
#include "tools/level_layout.h"

#include <string>
#include <vector>

namespace chonktools {

struct PathPoint {
    float x = 0, y = 0, z = 0;
    int fat = 0;
};

inline constexpr float kMapPixelsPerMetre = 16;

// Draws the map and writes it as a PNG; false with a reason when the file cannot be written.
bool writeLevelMap(const LevelLayout& layout, const LevelReport& report,
                   const std::vector<PathPoint>& path, const std::string& file, std::string& error);

// The colour of a fat on the path's scale: blue (thin) through green and yellow to red (200).
eng::Color fatColor(int fat);

}  // namespace chonktools
