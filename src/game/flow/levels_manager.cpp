#include "game/flow/levels_manager.h"

#include "game/state/game_data.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"

#include <limits>
#include <string>

namespace chonk {

void LevelsManager::Describe(eng::FieldList<LevelsManager>& f) {
    f.add("_AllLevels", &LevelsManager::AllLevels_)
        .add("_LevelHolder", &LevelsManager::LevelHolder_)
        .add("IsTest", &LevelsManager::IsTest)
        .add("CurrentLevel", &LevelsManager::CurrentLevel);
}

void LevelsManager::SetupLevels() {
    if (!IsTest) PlaceLevel();
}

void LevelsManager::PlaceLevel() {
    eng::Engine& e = engine();
    const int n = static_cast<int>(AllLevels_.size());
    int index = GameData::CoreLevelNo(e);
    if (index < 0 || index >= n) {
        // A saved index the list does not have (the list was shortened, or the value was
        // damaged): play the first level and repair the key so the next levels follow on.
        log().write("Saved level index " + std::to_string(index) + " is not in the level list of " +
                    std::to_string(n) + "; playing level index 0");
        index = 0;
        if (n > 0) GameData::SetCoreLevelNo(e, 0);
    }
    if (const int visible = GameData::VisibleCoreLevelNo(e); visible < 1) {
        // A shown level number below 1 is damage too: show the number of the level placed.
        log().write("Saved level number " + std::to_string(visible) + " is below 1; showing " +
                    std::to_string(index + 1));
        GameData::SetVisibleCoreLevelNo(e, index + 1);
    }
    if (n == 0 || !AllLevels_[static_cast<size_t>(index)]) {
        log().write("No level template to place at index " + std::to_string(index));
        return;
    }
    const Level& level = *AllLevels_[static_cast<size_t>(index)];
    Level& clone = e.instantiate(level, LevelHolder_.get());
    clone.transform().setLocalPosition(eng::Vec3(0, 0, 0));
    clone.transform().setLocalScale(eng::Vec3(1, 1, 1));
    CurrentLevel = &clone;
    clone.SetupLevel();
}

void LevelsManager::UpdateLevelIndex() {
    eng::Engine& e = engine();
    log().write("UpdatingLevelIndex");
    // The two numbers change together: one commit, so a crash never shows one level's number
    // with another level's layout.
    GameData::Batch both(e);
    // The shown number counts up without bound; a damaged save at the top of the range stays
    // there instead of overflowing.
    const int visible = GameData::VisibleCoreLevelNo(e);
    GameData::SetVisibleCoreLevelNo(
        e, visible < std::numeric_limits<int>::max() ? visible + 1 : visible);
    const int n = static_cast<int>(AllLevels_.size());
    const int current = GameData::CoreLevelNo(e);
    int next = 0;
    if (current >= -1 && current < n - 1) {
        next = current + 1;
    } else if (n <= 1) {
        // One level (or none): there is no other level to pick, so stay on the first.
        next = 0;
    } else {
        // After the last level: a random level, never the same one twice in a row.
        do {
            next = random().range(0, n);
        } while (next == current);
    }
    GameData::SetCoreLevelNo(e, next);
}

}  // namespace chonk
