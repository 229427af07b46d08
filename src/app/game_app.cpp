#include "app/game_app.h"

#include "app/ad_pacing_data.h"

#include <algorithm>

#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/register.h"
#include "platform/motion/animation.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/core/data.h"
#include "platform/ui/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/core/scene_manager.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

namespace chonkapp {

void registerAllTypes() { chonk::registerAllTypes(); }

GameApp::GameApp(const eng::Services& services, const GameConfig& config)
    : config_(config), services_(services) {
    registerAllTypes();
    engine_ = std::make_unique<eng::Engine>(services_);
    eng::Engine& e = *engine_;
    if (services_.trace) services_.trace->setClock([&e] { return e.time().time(); });
    if (services_.store && services_.trace) {
        eng::Trace* trace = services_.trace;
        services_.store->setOnWrite([trace](std::string_view key, int value) {
            trace->emit("store", {{"key", std::string(key)}, {"value", value}});
        });
    }
    // The game state of this run, shared by the game's components (a fresh engine, a fresh run).
    e.install<chonk::GameRun>();
    // Install order is the order modules run within each phase of the frame.
    auto& assets = e.install<eng::Assets>(config_.dataDir);
    e.install<eng::SceneManager>(assets, std::vector<std::string>{kSplashScene, kGameScene});
    e.install<eng::Input>();
    // Every trigger handler of the game listens for the runner or the launched finish
    // character: only their colliders are tested against the level's trigger volumes.
    e.install<eng::Physics>().setSensorTags({"Player", "FlyingCharacter"});
    e.install<eng::Tweens>();
    e.install<eng::AnimationLibrary>(config_.dataDir);
    e.install<eng::Ui>();
    e.install<eng::Cameras>();
    e.install<eng::Audio>();
    e.install<eng::RenderWorld>();
    setScreenSize(config_.screenWidth, config_.screenHeight);
}

GameApp::~GameApp() {
    if (services_.store) services_.store->setOnWrite(nullptr);
    if (services_.trace) services_.trace->setClock(nullptr);
    engine_.reset();
}

namespace {

std::string objectPath(const eng::Object& o) {
    std::string path = o.name();
    for (const eng::Transform* t = o.transform().parent(); t; t = t->parent())
        path = t->object().name() + "/" + path;
    return path;
}

// The level list of the game scene's templates: present, not empty, no empty entry.
bool checkLevelList(const std::vector<eng::Object*>& roots, std::string& error) {
    const std::string file = std::string("data/") + kGameScene + ".json";
    for (eng::Object* r : roots) {
        for (chonk::LevelsManager* lm : r->getComponentsInChildren<chonk::LevelsManager>(true)) {
            const std::string where =
                file + ": " + objectPath(lm->object()) + ": LevelsManager._AllLevels: ";
            if (lm->AllLevels_.empty()) {
                error = where + "the level list is empty";
                return false;
            }
            for (size_t i = 0; i < lm->AllLevels_.size(); ++i) {
                if (lm->AllLevels_[i]) continue;
                error = where + "entry " + std::to_string(i) + " names no level";
                return false;
            }
            return true;
        }
    }
    error = file + ": no object has a LevelsManager (the level list)";
    return false;
}

}  // namespace

bool GameApp::checkData(std::string& error) {
    auto& assets = engine_->get<eng::Assets>();
    auto& scenes = engine_->get<eng::SceneManager>();
    const std::vector<eng::Object*>* game = nullptr;
    for (int i = 0; i < scenes.sceneCount(); ++i) {
        const std::vector<eng::Object*>* roots = assets.sceneTemplate(scenes.scenePath(i), &error);
        if (!roots) return false;
        if (scenes.scenePath(i) == kGameScene) game = roots;
    }
    return game && checkLevelList(*game, error);
}

// The animation controllers (data/animations/*.json) are read now rather than by the first
// animator that asks, which would be in a level's first frame. A file that does not read is
// bad data, as any other file is: the start stops with its message.
bool GameApp::preloadAnimations(std::string& error) {
    auto& library = engine_->get<eng::AnimationLibrary>();
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(config_.dataDir / "animations", ec))
        if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        if (!library.controller("animations/" + n, &error)) return false;
    return true;
}

bool GameApp::start(std::string& error) {
    if (!checkData(error)) return false;
    if (services_.ads) {
        eng::AdPacing pacing;
        if (!loadAdPacing(config_.dataDir, pacing, error)) return false;
        services_.ads->setPacing(pacing);
        // The level played is the one the player sees numbered.
        eng::Store* store = services_.store;
        services_.ads->setLevelSource(
            [store] { return store ? store->getInt("VisibleCoreLevelNo", 1) : 1; });
    }
    if (!preloadAnimations(error)) return false;
    eng::Engine& e = *engine_;
    auto& scenes = e.get<eng::SceneManager>();
    int index = 0;
    if (config_.level > 0) {
        // Straight into a level: the saved numbers say which level comes next, written as one
        // commit so a kill between them cannot leave one level's number with another's layout.
        eng::Store::Batch batch(services_.store);
        services_.store->setInt("CoreLevelNo", config_.level - 1);
        services_.store->setInt("VisibleCoreLevelNo", config_.level);
        index = 1;
    }
    if (!scenes.loadSceneNow(index)) {
        error = "cannot load " + scenes.scenePath(index);
        return false;
    }
    return true;
}

void GameApp::frame(double dt) {
    // Pointer events gathered since the last frame reach the interface before this frame runs;
    // while a full-screen advert pauses the game they wait for it to end.
    if (!(services_.ads && services_.ads->isShowing())) engine_->get<eng::Input>().beginFrame();
    engine_->frame(dt);  // which advances the adverts too
}

void GameApp::pointerDown(int id, float x, float y) {
    engine_->get<eng::Input>().pointerDown(id, x, y);
}
void GameApp::pointerMove(int id, float x, float y) {
    engine_->get<eng::Input>().pointerMove(id, x, y);
}
void GameApp::pointerUp(int id, float x, float y) {
    engine_->get<eng::Input>().pointerUp(id, x, y);
}

void GameApp::setScreenSize(int width, int height) {
    engine_->get<eng::Input>().setScreenSize(width, height);
    // The device's screen: what the game's resolution changes are shares of.
    engine_->get<eng::RenderWorld>().setNativeScreenSize(width, height);
}

}  // namespace chonkapp
