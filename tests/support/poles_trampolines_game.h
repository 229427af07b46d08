// The real game, headless, on the pole and trampoline levels (6 and 7), for their tests.
//
// gametest::Harness straight into the level, one frame in, with what these tests look at: the
// runner, the HUD, the placed level's objects, the log and the trace, and script replays.
#pragma once

#include "harness.h"

#include "app/game_app.h"
#include "app/input_script.h"
#include "game/flow/game_manager.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/obstacles/poles.h"
#include "game/obstacles/trampolines.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace poletest {

using eng::Vec3;
using State = chonk::PlayerController::State;

class LevelGame : public gametest::Harness {
  public:
    explicit LevelGame(int level, eng::AdsMode ads = eng::AdsMode::Grant, uint64_t seed = 1)
        : Harness(options(level, ads, seed)) {
        if (started()) frame();
    }

    using Harness::move;
    void move(float x) { move(x, 1400); }  // along the finger's usual row

    chonk::PlayerController& runner() { return *chonk::GameRun::of(engine()).gameManager->Player; }
    chonk::UIManager& hud() { return *chonk::GameRun::of(engine()).gameManager->UI_Manager; }
    float lean() {
        const float z = runner().transform().eulerAngles().z;
        return z > 180 ? z - 360 : z;
    }
    // The placed level's object at `path` below its root ("Items/pole_2_01/End").
    eng::Transform* levelObject(const std::string& path) {
        chonk::Level* l =
            chonk::GameRun::of(engine()).gameManager->Levels_Manager->CurrentLevel.get();
        return l ? l->transform().find(path) : nullptr;
    }

    bool logged(const std::string& line) {
        const auto& lines = services().log.lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t countKind(const std::string& kind, const std::string& key, const std::string& value) {
        size_t n = 0;
        for (auto& r : services().trace.ofKind(kind))
            if (r.contains(key) && r[key] == value) ++n;
        return n;
    }
    bool hasAnalytics(const std::string& a, const std::string& b) {
        for (auto& r : services().trace.ofKind("analytics"))
            if (r["values"].size() == 2 && r["values"][0] == a && r["values"][1] == b) return true;
        return false;
    }

    // Plays an input script of tests/levels/ from the current time until `stop` holds or the
    // script's last event is `tail` seconds past; `onFrame` runs after every frame.
    template <class Stop, class OnFrame>
    void replay(const std::string& name, Stop stop, OnFrame onFrame, double tail = 20) {
        chonkapp::InputScriptPlayer input;
        std::string err;
        const auto file = std::filesystem::path(CHONK_SOURCE_DIR) / "tests" / "levels" / name;
        ASSERT_TRUE(input.load(file.string(), err)) << err;
        while (time() < input.lastEventTime() + tail && !stop()) {
            input.feed(time(), app());
            frame();
            onFrame();
        }
    }

  private:
    static gametest::HarnessOptions options(int level, eng::AdsMode ads, uint64_t seed) {
        gametest::HarnessOptions o;
        o.level = level;
        o.ads = ads;
        o.seed = seed;
        return o;
    }
};

}  // namespace poletest
