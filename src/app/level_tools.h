// The simulator's two level tools for designers:
//
//   --map FILE      a top-down PNG of the level played (level_map.h), with the replay's path
//                   when --input is given: the layout is read once the level is placed, the
//                   runner's position and fat every frame until that level ends.
//   --check-levels  the winnability check (level_check.h) over the level list (or the one
//                   level of --level N / --level-file F): one line per level, and for each
//                   obstacle what it needs and the range of fat a runner can arrive with.
//                   A level that cannot be won prints "<level file>: <object path>: <why>" on
//                   the error stream and the run exits with code 2.
#pragma once

#include "app/level_layout.h"
#include "app/level_map.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace chonkapp {

class GameApp;

// Follows one level through a run for its map.
class MapRecorder {
  public:
    // Called after every frame.
    void frame(GameApp& app);
    // Writes the map of the first level placed in the run; false with a reason.
    bool write(const std::string& file, std::string& error) const;

  private:
    bool captured_ = false;
    bool ended_ = false;
    const void* level_ = nullptr;  // the placed level being followed (identity only)
    uint64_t levelId_ = 0;
    LevelLayout layout_;
    std::vector<PathPoint> path_;
};

struct LevelCheckOptions {
    std::filesystem::path dataDir;
    int level = 0;          // 0: every level of the list
    std::string levelFile;  // a level outside the list, checked alone
    bool verbose = true;    // the obstacle lines
};

// Runs the check; returns the simulator's exit code (0 all winnable, 2 otherwise or bad input).
int checkLevels(const LevelCheckOptions& o, std::ostream& out, std::ostream& err);

// The level files of the game scene's level list, in play order ("levels/level_01", ...).
std::vector<std::string> levelListNames(GameApp& app);

}  // namespace chonkapp
