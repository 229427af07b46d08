// The real game on a level, with short names for the runner and the finger.
#pragma once

#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/runner/fixed_touch_field.h"
#include "game/runner/player_controller.h"
#include "harness.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

#include <string>

namespace playertest {

using chonk::PlayerController;
using eng::Vec3;
using State = PlayerController::State;

inline gametest::HarnessOptions LevelOptions(int level, eng::AdsMode ads = eng::AdsMode::Grant) {
    gametest::HarnessOptions o;
    o.level = level;
    o.ads = ads;
    return o;
}

class RunnerGame : public ::testing::Test {
  protected:
    explicit RunnerGame(gametest::HarnessOptions o = LevelOptions(1)) : h(std::move(o)) {}
    void SetUp() override {
        ASSERT_TRUE(h.started());
        h.run(0.2);  // the scene settles: the runner stands on the first tile
        pc = h.find<PlayerController>();
        ASSERT_NE(pc, nullptr);
    }

    Vec3 pos() const { return pc->transform().position(); }
    Vec3 velocity() const { return pc->RB_->velocity(); }
    // Finger down in the middle of the screen, then `seconds` of holding still.
    void hold(double seconds) {
        h.down(fx_, fy_);
        h.run(seconds);
    }
    // Moves the held finger by `dx` pixels every frame for `seconds`.
    void drag(float dx, double seconds) {
        const double end = h.time() + seconds - 1e-9;
        while (h.time() < end) {
            fx_ += dx;
            h.move(fx_, fy_);
            h.frame();
        }
    }
    void release() { h.up(); }
    // A trigger volume tagged `tag` across the track at `z` (a small, fresh level object).
    eng::Object& tagVolume(const std::string& tag, float z, float depth = 1.0f) {
        eng::Object& o = h.engine().createObject("Volume_" + tag);
        o.setTag(tag);
        o.transform().setPosition(Vec3(0, 0, z));
        auto& box = o.addComponent<eng::BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(8, 3, depth);
        box.center = Vec3(0, 1.5f, 0);
        return o;
    }

    gametest::Harness h;
    PlayerController* pc = nullptr;
    float fx_ = 540, fy_ = 1400;
};

}  // namespace playertest
