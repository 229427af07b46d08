// The real game, headless, on the pole and trampoline levels (6 and 7), for their tests.
//
// Like gametest::Harness, but the level list of the game scene is made to hold our level at
// its place before the game starts, so the tests run whether or not the shipped list already
// names it. Everything else is the real data: the runner, the HUD, the level template.
#pragma once

#include "app/common/game_app.h"
#include "app/common/input_script.h"
#include "game/flow/game_manager.h"
#include "game/flow/levels_manager.h"
#include "game/obstacles/poles.h"
#include "game/obstacles/trampolines.h"
#include "game/player/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/data.h"
#include "platform/physics.h"
#include "platform/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace poletest {

using eng::Vec3;
using State = chonk::PlayerController::State;

class LevelGame {
  public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit LevelGame(int level, eng::AdsMode ads = eng::AdsMode::Grant, uint64_t seed = 1)
        : level_(level) {
        eng::ServiceOptions so;
        so.ads = ads;
        so.seed = seed;
        services_ = std::make_unique<eng::ServiceSet>(so);
        chonkapp::GameConfig cfg;
        cfg.level = level;
        app_ = std::make_unique<chonkapp::GameApp>(services_->view(), cfg);
        std::string err;
        EXPECT_TRUE(placeLevel(err)) << err;
        started_ = app_->start(err);
        EXPECT_TRUE(started_) << err;
        frame();
    }

    bool started() const { return started_; }
    eng::Engine& engine() { return app_->engine(); }
    eng::ServiceSet& services() { return *services_; }
    double time() { return engine().time().time(); }

    void frame() { app_->frame(kFrame); }
    void run(double seconds) {
        const double end = time() + seconds - 1e-9;
        while (time() < end) frame();
    }
    template <class F>
    bool runUntil(F done, double limit) {
        const double end = time() + limit;
        while (time() < end) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // The finger, in pixels of a 1080 x 1920 screen (y down).
    void down(float x = 540, float y = 1400) {
        x_ = x;
        y_ = y;
        app_->pointerDown(0, x, y);
    }
    void move(float x, float y = 1400) {
        x_ = x;
        y_ = y;
        app_->pointerMove(0, x, y);
    }
    void up() { app_->pointerUp(0, x_, y_); }
    float fingerX() const { return x_; }

    chonk::PlayerController& runner() { return *chonk::GameManager::Instance->Player; }
    chonk::UIManager& hud() { return *chonk::GameManager::Instance->UI_Manager; }
    float lean() {
        const float z = runner().transform().eulerAngles().z;
        return z > 180 ? z - 360 : z;
    }
    template <class T>
    T* find() {
        return engine().findObjectOfType<T>();
    }
    // The placed level's object at `path` below its root ("Items/pole_2_01/End").
    eng::Transform* levelObject(const std::string& path) {
        chonk::Level* l = chonk::GameManager::Instance->Levels_Manager->CurrentLevel.get();
        return l ? l->transform().find(path) : nullptr;
    }

    bool logged(const std::string& line) const {
        const auto& lines = services_->log.lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t countKind(const std::string& kind, const std::string& key, const std::string& value) {
        size_t n = 0;
        for (auto& r : services_->trace.ofKind(kind))
            if (r.contains(key) && r[key] == value) ++n;
        return n;
    }
    bool hasAnalytics(const std::string& a, const std::string& b) {
        for (auto& r : services_->trace.ofKind("analytics"))
            if (r["values"].size() == 2 && r["values"][0] == a && r["values"][1] == b) return true;
        return false;
    }

    // Plays an input script of tests/levels/ from the current time until `stop` holds or the
    // script's last event is `tail` seconds past; `onFrame` runs after every frame.
    template <class Stop, class OnFrame>
    void replay(const std::string& name, Stop stop, OnFrame onFrame, double tail = 20) {
        std::vector<chonkapp::InputEvent> events;
        std::string err;
        const auto file = std::filesystem::path(CHONK_SOURCE_DIR) / "tests" / "levels" / name;
        ASSERT_TRUE(chonkapp::loadInputScript(file.string(), events, err)) << err;
        const double last = events.empty() ? 0 : events.back().time;
        size_t next = 0;
        bool pendingUp = false;
        while (time() < last + tail && !stop()) {
            if (pendingUp) {
                up();
                pendingUp = false;
            }
            while (next < events.size() && events[next].time <= time() + 1e-9) {
                const auto& e = events[next++];
                using A = chonkapp::InputEvent::Action;
                if (e.action == A::Down) down(e.x, e.y);
                if (e.action == A::Move) move(e.x, e.y);
                if (e.action == A::Up) up();
                if (e.action == A::Tap) {
                    down(e.x, e.y);
                    pendingUp = true;
                }
            }
            frame();
            onFrame();
        }
    }

  private:
    // Our level at index level-1 of the game scene's level list (the list grows with copies of
    // its own entries when shorter), before the scene is instantiated.
    bool placeLevel(std::string& err) {
        auto& assets = engine().get<eng::Assets>();
        const std::string path = "levels/level_0" + std::to_string(level_);
        eng::Object* tpl = assets.prefab(path, &err);
        if (!tpl) return false;
        chonk::Level* level = tpl->getComponent<chonk::Level>();
        const std::vector<eng::Object*>* roots = assets.sceneTemplate(chonkapp::kGameScene, &err);
        if (!level || !roots) return false;
        for (eng::Object* r : *roots)
            for (chonk::LevelsManager* lm :
                 r->getComponentsInChildren<chonk::LevelsManager>(true)) {
                auto& list = lm->AllLevels_;
                if (list.empty()) return false;
                while (static_cast<int>(list.size()) < level_) list.push_back(list.front());
                list[static_cast<size_t>(level_ - 1)] = eng::Ref<chonk::Level>(level);
                return true;
            }
        err = "the game scene has no LevelsManager";
        return false;
    }

    int level_;
    std::unique_ptr<eng::ServiceSet> services_;
    std::unique_ptr<chonkapp::GameApp> app_;
    bool started_ = false;
    float x_ = 540, y_ = 1400;
};

}  // namespace poletest
