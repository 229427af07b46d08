/*
 * Judges a level from a running game: a game supplied by the caller is stepped until a level is
 * placed, its layout is captured, and the winnability check works on that layout. checkLevels
 * picks the levels, checkOne judges one level in two fresh games, and checkOnce does the stepping
 * and the printing. MapRecorder captures the same kind of layout from a game stepped elsewhere,
 * gathers the runner's path frame by frame and hands both to the map writer. Inside, 1 means a
 * level that cannot be won and 2 bad data; checkLevels folds both into exit code 2.
 */
#include "tools/level_tools.h"

#include "tools/level_check.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/state/game_data.h"
#include "game/ui/upgrades.h"
#include "platform/core/data.h"
#include "platform/core/engine.h"

#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace chonktools {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFramesToPlace = 600;  // a level is placed in the first frame or two; 10 s at most

// Null while a link of the chain (game manager, levels manager, current level) is not there, which
// the callers read as no level placed. The pointer is borrowed from the game.
chonk::Level* placedLevel(eng::Engine& engine) {
    chonk::GameManager* gm = chonk::GameRun::of(engine).gameManager.get();
    chonk::LevelsManager* lm = gm ? gm->Levels_Manager.get() : nullptr;
    return lm ? lm->CurrentLevel.get() : nullptr;
}

// Finds the array named `key` anywhere in the JSON tree.
const eng::Json* findArray(const eng::Json& j, const std::string& key) {
    // Depth first, and the first match wins. A key of the right name whose value is not an array
    // is searched inside like the others. The result points into the caller's tree and is valid
    // only as long as that tree.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == key && it.value().is_array()) return &it.value();
            if (const eng::Json* f = findArray(it.value(), key)) return f;
        }
    } else if (j.is_array()) {
        for (const eng::Json& e : j)
            if (const eng::Json* f = findArray(e, key)) return f;
    }
    return nullptr;
}

// Reads the scene's template, so the game need not be started. Zero stands for a failure and for
// an empty list alike; checkLevels tells them apart by whether `error` holds text.
size_t levelCount(eng::Engine& engine, const std::string& gameScene, std::string& error) {
    auto& assets = engine.get<eng::Assets>();
    const std::vector<eng::Object*>* roots = assets.sceneTemplate(gameScene, &error);
    if (!roots) return 0;
    for (eng::Object* r : *roots)
        for (chonk::LevelsManager* lm : r->getComponentsInChildren<chonk::LevelsManager>(true))
            return lm->AllLevels_.size();
    error = "the game scene has no LevelsManager";
    return 0;
}

// Text that fills the column or overruns it still gets one space, so that columns cannot run
// together: with n = 14, 13 letters become 14 characters and 14 letters become 15.
std::string padded(const std::string& s, size_t n) {
    return s.size() >= n ? s + " " : s + std::string(n - s.size(), ' ');
}

// The top level of every menu upgrade of the game scene: (name, top).
std::vector<std::pair<std::string, int>> upgradeTops(eng::Engine& engine,
                                                     const std::string& gameScene) {
    std::vector<std::pair<std::string, int>> tops;
    std::string error;
    const std::vector<eng::Object*>* roots =
        engine.get<eng::Assets>().sceneTemplate(gameScene, &error);
    if (!roots) return tops;
    for (eng::Object* r : *roots)
        for (chonk::Upgrading* row : r->getComponentsInChildren<chonk::Upgrading>(true))
            for (const chonk::UpgradeThing& entry : row->UpgradeButtons)
                tops.emplace_back(entry.Name, entry.MaxLvl);
    return tops;
}

// One level: placed by a fresh game, read, checked and reported. 0 winnable, 1 not, 2 bad data.
// It is checked twice: with no upgrade bought, and with every upgrade at its top (the most
// fat at the start and the fastest run a player can buy).
int checkOnce(const LevelCheckOptions& o, const LevelGameMaker& makeGame, int level,
              const std::string& file, const std::string& name, bool atTops, std::ostream& out,
              std::ostream& err) {
    std::unique_ptr<LevelGame> game = makeGame(o.dataDir, level);
    LevelGame& app = *game;
    std::string error;
    // The tops go into the store before start, so that they are in place when the game starts.
    if (atTops)
        if (eng::Store* store = app.engine().services().store)
            for (const auto& [upgrade, top] : upgradeTops(app.engine(), app.gameScene()))
                store->setInt(chonk::GameData::UpgradeKey(upgrade), top);
    if (!file.empty() && !app.useLevelFile(file, error)) {
        err << "chonkrun-sim: --level-file: " << error << "\n";
        return 2;
    }
    if (!app.start(error)) {
        err << "chonkrun-sim: " << error << "\n";
        return 2;
    }
    LevelLayout layout;
    bool captured = false;
    // A frame runs before the first look, and captureLayout is tried only once a level is there.
    // The loop stops at the first capture.
    for (int i = 0; i < kFramesToPlace && !captured; ++i) {
        app.frame(kFrame);
        captured = placedLevel(app.engine()) && captureLayout(app.engine(), layout, error);
    }
    if (!captured) {
        err << "chonkrun-sim: " << name << ": " << error << "\n";
        return 2;
    }
    const LevelReport r = checkLevel(layout);
    const char* tops = atTops ? " with every upgrade at its top" : "";
    // The pass with the tops is silent on success, which leaves one verdict line for a level that
    // passes both. A failure in either pass puts the verdict on `out` and its reason on `err`.
    if (r.winnable) {
        if (!atTops)
            out << name << ": winnable, fat at the " << (layout.wrestling ? "ring " : "finish ")
                << r.finishMin << ".." << r.finishMax << "\n";
    } else {
        out << name << ": CANNOT BE WON" << tops << "\n";
        err << name << tops << ": " << r.failure << "\n";
    }
    // Only the plain pass lists obstacles; otherwise each would appear twice, with two different
    // ranges and nothing to tell them apart.
    if (o.verbose && !atTops) {
        for (const ObstacleReport& ob : r.obstacles) {
            std::ostringstream line;
            line << "  " << padded(ob.path, 28) << padded(FeatureKindName(ob.kind), 14)
                 << padded(ob.need, 44);
            if (!ob.reached)
                line << "avoided by every runner";
            else
                line << "arrives with " << ob.arriveMin << ".." << ob.arriveMax
                     << (ob.passable ? "" : "  no runner gets past");
            out << line.str() << "\n";
        }
    }
    return r.winnable ? 0 : 1;
}

// Both passes must succeed: a level won without upgrades but lost with them gives 0 and 1, so the
// result is 1. The second pass runs even when the first finds the level unwinnable; only bad data
// stops early.
int checkOne(const LevelCheckOptions& o, const LevelGameMaker& makeGame, int level,
             const std::string& file, const std::string& name, std::ostream& out,
             std::ostream& err) {
    const int plain = checkOnce(o, makeGame, level, file, name, false, out, err);
    if (plain == 2) return 2;
    const int topped = checkOnce(o, makeGame, level, file, name, true, out, err);
    if (topped == 2) return 2;
    return plain == 0 && topped == 0 ? 0 : 1;
}

}  // namespace

void MapRecorder::frame(eng::Engine& engine) {
    if (ended_) return;
    chonk::Level* level = placedLevel(engine);
    // Tried again on each frame until a layout is read. The frame that captures goes on to record
    // the path's first point.
    if (!captured_) {
        std::string error;
        if (!level || !captureLayout(engine, layout_, error)) return;
        captured_ = true;
        levelId_ = level->object().id();
    } else if (!level || level->object().id() != levelId_) {
        ended_ = true;  // the next level, a retry or the menu: the followed run is over
        return;
    }
    chonk::GameManager* gm = chonk::GameRun::of(engine).gameManager.get();
    // A frame without a player adds no point, so the path may hold fewer points than the frames
    // followed.
    if (chonk::PlayerController* p = gm ? gm->Player.get() : nullptr) {
        const eng::Vec3 pos = p->transform().position();
        path_.push_back({pos.x, pos.y, pos.z, p->fat().value()});
    }
}

bool MapRecorder::write(const std::string& file, std::string& error) const {
    if (!captured_) {
        error = "no level was placed during the run";
        return false;
    }
    // The check runs here, on the layout kept from the moment of capture, so the verdict does not
    // depend on how the run went.
    return writeLevelMap(layout_, checkLevel(layout_), path_, file, error);
}

std::vector<std::string> levelListNames(eng::Engine& engine, const std::string& gameScene) {
    std::vector<std::string> names;
    eng::Json scene;
    std::string error;
    if (!engine.get<eng::Assets>().readJson(gameScene, scene, error)) return names;
    if (const eng::Json* list = findArray(scene, "_AllLevels")) {
        for (const eng::Json& e : *list) {
            // An entry that is not a string becomes an empty name instead of being skipped, which
            // keeps each name at its level's position. The next steps cut a leading '@' and all
            // from the first colon: "@levels/level_01:x" becomes "levels/level_01".
            std::string s = e.is_string() ? e.get<std::string>() : std::string();
            if (!s.empty() && s[0] == '@') s.erase(0, 1);
            if (const size_t colon = s.find(':'); colon != std::string::npos) s.erase(colon);
            names.push_back(s);
        }
    }
    return names;
}

int checkLevels(const LevelCheckOptions& o, const LevelGameMaker& makeGame, std::ostream& out,
                std::ostream& err) {
    if (!o.levelFile.empty()) {
        const int r = checkOne(o, makeGame, 1, o.levelFile, o.levelFile, out, err);
        return r == 0 ? 0 : 2;
    }
    std::vector<std::string> names;
    size_t count = 0;
    {
        // This game only serves to read the list and is never started. The block destroys it
        // before the first checking game is made.
        std::unique_ptr<LevelGame> lister = makeGame(o.dataDir, 0);
        std::string error;
        count = levelCount(lister->engine(), lister->gameScene(), error);
        if (count == 0) {
            err << "chonkrun-sim: --check-levels: "
                << (error.empty() ? "the level list is empty" : error) << "\n";
            return 2;
        }
        names = levelListNames(lister->engine(), lister->gameScene());
    }
    // The test for a positive level comes before the cast, since a negative number would turn into
    // a huge size_t. Zero or less selects the whole list.
    if (o.level > 0 && static_cast<size_t>(o.level) > count) {
        err << "chonkrun-sim: --level " << o.level << ": the level list holds " << count
            << " levels\n";
        return 2;
    }
    int failed = 0;
    for (size_t i = 1; i <= count; ++i) {
        if (o.level > 0 && static_cast<size_t>(o.level) != i) continue;
        // Names are used only when there are as many as levels; otherwise a name could land on the
        // wrong level, and "level 3" is printed instead.
        const std::string name =
            names.size() == count ? names[i - 1] : "level " + std::to_string(i);
        const int r = checkOne(o, makeGame, static_cast<int>(i), "", name, out, err);
        if (r == 2) return 2;
        // r is 0 or 1 here, so the sum counts the levels that cannot be won.
        failed += r;
    }
    out << (failed == 0 ? "every level checked can be won\n"
                        : std::to_string(failed) + " level(s) cannot be won\n");
    return failed == 0 ? 0 : 2;
}

}  // namespace chonktools
