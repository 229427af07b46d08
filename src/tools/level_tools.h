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

#include "tools/level_layout.h"
#include "tools/level_map.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace chonktools {

// Follows one level through a run for its map.
class MapRecorder {
  public:
    // Called after every frame.
    void frame(eng::Engine& engine);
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

// A fresh headless game that places one level, made by the program that runs the check (the
// tools know the game, not the programs that host it).
class LevelGame {
  public:
    virtual ~LevelGame() = default;
    virtual eng::Engine& engine() = 0;
    // The data path of the game scene, whose level list is checked.
    virtual std::string gameScene() const = 0;
    // Makes the level list hold only the level template in `file` (before start).
    virtual bool useLevelFile(const std::string& file, std::string& error) = 0;
    virtual bool start(std::string& error) = 0;
    virtual void frame(double seconds) = 0;
};
// A game on `dataDir` that starts on level `level` of the list.
using LevelGameMaker =
    std::function<std::unique_ptr<LevelGame>(const std::filesystem::path& dataDir, int level)>;

// Runs the check; returns the simulator's exit code (0 all winnable, 2 otherwise or bad input).
int checkLevels(const LevelCheckOptions& o, const LevelGameMaker& makeGame, std::ostream& out,
                std::ostream& err);

// The level files of the level list of the scene `gameScene`, in play order
// ("levels/level_01", ...).
std::vector<std::string> levelListNames(eng::Engine& engine, const std::string& gameScene);

}  // namespace chonktools
