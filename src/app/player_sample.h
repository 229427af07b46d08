// The game-aware parts of the headless runner: the runner's "player" trace line and playing a
// level file outside the level list.
#pragma once

#include <string>

namespace eng {
class Trace;
}

namespace chonkapp {

class GameApp;

// Emits kind "player" {"x","y","z","fat","state"} for the live runner, if there is one.
void samplePlayer(GameApp& app, eng::Trace& trace);
// Makes the game scene's level list hold only the level template in `file` (a data path
// such as "levels/level_02" or a JSON file path), so that the run plays it as level 1.
bool useLevelFile(GameApp& app, const std::string& file, std::string& error);

}  // namespace chonkapp
