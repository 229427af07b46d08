/*
 * Connects the headless runner to the game's own objects, in two independent ways. samplePlayer()
 * reads the live runner and writes its state to the trace, while useLevelFile() loads a level
 * template and puts it in the game scene's template as its whole level list.
 */
#include "app/player_sample.h"

#include "app/game_app.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "platform/core/data.h"
#include "platform/base/trace.h"

#include <filesystem>

namespace chonkapp {

void samplePlayer(GameApp& app, eng::Trace& trace) {
    // The manager or the runner may not exist at the moment; then no line is written, and that is
    // not an error.
    chonk::GameManager* gm = chonk::GameRun::of(app.engine()).gameManager.get();
    if (!gm) return;
    chonk::PlayerController* p = gm->Player.get();
    if (!p) return;
    const eng::Vec3 pos = p->transform().position();
    trace.emit("player", {{"x", pos.x},
                          {"y", pos.y},
                          {"z", pos.z},
                          {"fat", p->fat().value()},
                          {"state", chonk::StateName(p->state().CharacterState)}});
}

bool useLevelFile(GameApp& app, const std::string& file, std::string& error) {
    auto& assets = app.engine().get<eng::Assets>();
    // Accept a data path ("levels/level_02") or a file inside the data folder.
    std::string path = file;
    std::error_code ec;
    const auto abs = std::filesystem::weakly_canonical(file, ec);
    const auto data = std::filesystem::weakly_canonical(assets.dataDir(), ec);
    // A name that exists on disk is turned into a path relative to the data folder; another is
    // passed on as a data path. With the data in /d, /d/levels/a.json becomes levels/a.json, and
    // /e/a.json becomes ../e/a.json and is refused.
    if (std::filesystem::exists(abs)) {
        auto rel = std::filesystem::relative(abs, data, ec);
        if (ec || rel.empty() || rel.native().rfind("..", 0) == 0) {
            error = file + " is not inside the data folder " + assets.dataDir().string();
            return false;
        }
        path = rel.string();
    }
    eng::Object* tpl = assets.prefab(path, &error);
    if (!tpl) return false;
    chonk::Level* level = tpl->getComponent<chonk::Level>();
    if (!level) {
        error = file + ": the root object has no Level component";
        return false;
    }
    const std::vector<eng::Object*>* roots = assets.sceneTemplate(kGameScene, &error);
    if (!roots) return false;
    for (eng::Object* r : *roots) {
        for (chonk::LevelsManager* lm : r->getComponentsInChildren<chonk::LevelsManager>(true)) {
            // This changes the scene's template, not a running scene. The first LevelsManager
            // found takes the level, and the search ends there.
            lm->AllLevels_.clear();
            lm->AllLevels_.push_back(eng::Ref<chonk::Level>(level));
            return true;
        }
    }
    error = "the game scene has no LevelsManager";
    return false;
}

}  // namespace chonkapp
