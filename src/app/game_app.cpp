#include "app/game_app.h"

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

void registerAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::registerPlatformTypes(eng::TypeRegistry::global());
    chonk::registerGameTypes(eng::TypeRegistry::global());
}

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
    e.install<eng::Physics>();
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

bool GameApp::start(std::string& error) {
    eng::Engine& e = *engine_;
    auto& scenes = e.get<eng::SceneManager>();
    int index = 0;
    if (config_.level > 0) {
        // Straight into a level: the saved numbers say which level comes next.
        services_.store->setInt("CoreLevelNo", config_.level - 1);
        services_.store->setInt("VisibleCoreLevelNo", config_.level);
        index = 1;
    }
    std::string err;
    if (!e.get<eng::Assets>().sceneTemplate(scenes.scenePath(index), &err)) {
        error = err;
        return false;
    }
    if (!scenes.loadSceneNow(index)) {
        error = "cannot load " + scenes.scenePath(index);
        return false;
    }
    return true;
}

void GameApp::frame(double dt) {
    // Pointer events gathered since the last frame reach the interface before this frame runs.
    engine_->get<eng::Input>().beginFrame();
    engine_->frame(dt);
    services_.ads->update(dt);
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
}

}  // namespace chonkapp
