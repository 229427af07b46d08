// A sample level built straight as a draw list: a track with tiles, walls, food, glass gates,
// coins, decor, three characters, particles, labels and a full interface. It serves the look
// screenshots, the renderer benchmark, and as a worked example of filling a DrawList.
#pragma once

#include "backend/sdl/draw_list.h"

namespace eng::sdl {

// About `objects` mesh instances (at least a few hundred) seen by the runner's follow camera.
DrawList buildSampleScene(int viewportWidth, int viewportHeight, int objects = 1500);

}  // namespace eng::sdl
