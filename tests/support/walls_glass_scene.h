// A small hand-built track for the wall and glass tests: the real runner, game manager, walls
// and panes on a real physics world, driven frame by frame on the game clock.
#pragma once

#include "game/game_layers.h"
#include "game/state/control_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/obstacles/glass.h"
#include "game/obstacles/walls.h"
#include "game/runner/fixed_touch_field.h"
#include "game/runner/player_controller.h"
#include "platform/base/curve.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/services.h"
#include "platform/motion/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace obstacletest {

using eng::Vec3;
using State = chonk::PlayerController::State;

// Builds a short track out of plain boxes and runs real game components over it in fixed steps of
// game time. The constructor installs the game run, physics and tweens and adds the game manager.
// A test then lays floors, walls or panes, adds the runner, which wires itself into the manager,
// calls `go()` to press the finger, and advances with `run` or `runUntil`. Results are read from
// the components, or from the log and analytics that the shared service set records.
class TrackScene : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;

    TrackScene() {
        engine.install<chonk::GameRun>();
        engine.install<eng::Physics>();
        engine.install<eng::Tweens>();
        eng::Object& gmObject = engine.createObject("GameManager");
        gm = &gmObject.addComponent<chonk::GameManager>();
    }

    // ---- building ----
    eng::Object& box(const std::string& name, Vec3 pos, Vec3 size, bool trigger,
                     eng::Transform* parent = nullptr) {
        // `pos` is local to the parent when there is one and a world position otherwise, so pieces
        // of a wall or pane are placed relative to its root.
        eng::Object& o = engine.createObject(name, parent);
        if (parent)
            o.transform().setLocalPosition(pos);
        else
            o.transform().setPosition(pos);
        auto& c = o.addComponent<eng::BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    // Ground from z0 to z1, its top at y = 0.
    void floor(float z0, float z1) {
        // The box is 1 m thick and centred at -0.5, which puts its top at 0. `floor(0, 20)` gives
        // a centre at z = 10 and a length of 20. Leaving a range uncovered between two calls makes
        // a gap.
        box("Floor", Vec3(0, -0.5f, (z0 + z1) / 2), Vec3(8, 1, z1 - z0), false);
    }
    chonk::PlayerController& runner(Vec3 pos, int fat, int speed = 300) {
        eng::Object& o = engine.createObject("Runner");
        o.setTag("Player");
        o.setLayer(chonk::layers::Player);
        o.transform().setPosition(pos);
        auto& rb = o.addComponent<eng::Rigidbody>();
        // Without this, contacts with walls and bricks could tip the capsule over.
        rb.constraints = eng::RigidbodyConstraints::FreezeRotation;
        auto& capsule = o.addComponent<eng::CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        // Half the height of 1.8, so the capsule's lowest point is the object's origin: a runner
        // placed at y = 0 stands exactly on the floor.
        capsule.center = Vec3(0, 0.9f, 0);
        auto& pc = o.addComponent<chonk::PlayerController>();
        pc.SetBaseSpeed(speed);
        pc.RampWidth_ = 3;
        pc.UpdateClamps(-3, 3);
        pc.MoveBehavior_ = eng::AnimationCurve::constant(0, 1, 1);
        pc.RB_ = &rb;
        pc.SetFat(fat);
        // The manager and the fixture must point at the same runner. A second call replaces both
        // pointers but leaves the earlier object in the scene.
        gm->Player = &pc;
        player = &pc;
        return pc;
    }
    // A brick wall at z: 4 columns by 4 rows of bricks, its trigger 1 m deep in front.
    chonk::BreakableWallManager& brickWall(float z, int requireFat) {
        eng::Object& root = box("BrickWall", Vec3(0, 0, z), Vec3(4, 2.4f, 1), true);
        // Spans z - 1.2 to z - 0.2, ending where the solid bricks' front faces begin, so a runner
        // coming from lower z enters the wall's trigger before touching a brick.
        root.getComponent<eng::BoxCollider>()->center = Vec3(0, 1.2f, -0.7f);
        auto& wall = root.addComponent<chonk::BreakableWallManager>();
        wall.RequireFat = requireFat;
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                // Columns stand at x = -1.5, -0.5, 0.5 and 1.5, rows at y = 0.25 to 1.75. Each
                // brick is 0.02 smaller than its cell in width and height, so neighbours start
                // without touching.
                eng::Object& b = box("Brick", Vec3(-1.5f + col, 0.25f + row * 0.5f, 0),
                                     Vec3(0.98f, 0.48f, 0.4f), false, &root.transform());
                auto& rb = b.addComponent<eng::Rigidbody>();
                rb.mass = 0.5f;
                // A second collider beside the solid one. It covers local z from -0.6 to 0.2,
                // reaching 0.4 m ahead of the brick's solid face at -0.2, but still behind the
                // front of the wall's own trigger at -1.2.
                auto& hit = b.addComponent<eng::BoxCollider>();
                hit.isTrigger = true;
                hit.size = Vec3(1, 0.5f, 0.8f);
                hit.center = Vec3(0, 0, -0.2f);
                auto& brick = b.addComponent<chonk::WallBrickManager>();
                brick.Setup();
            }
        // Called after the loops, when all sixteen bricks hang under the root and have had their
        // own `Setup`.
        wall.GetAllBricks();
        return wall;
    }
    // A steel wall at z: the intact slab, and its broken copy hidden behind it.
    chonk::BreakableWallManager& steelWall(float z, int requireFat) {
        eng::Object& root = box("SteelWall", Vec3(0, 0, z), Vec3(4, 2.4f, 1), true);
        root.getComponent<eng::BoxCollider>()->center = Vec3(0, 1.2f, -0.7f);
        auto& wall = root.addComponent<chonk::BreakableWallManager>();
        wall.RequireFat = requireFat;
        wall.IsSingleSteeelWall = true;
        // This object gets no collider, so with the broken copy inactive the root's trigger is the
        // only active collider built for the wall.
        eng::Object& intact = engine.createObject("Intact", &root.transform());
        wall.NormalSteelWall = &intact;
        eng::Object& broken =
            box("Broken", Vec3(0, 1.2f, 0), Vec3(4, 2.4f, 0.3f), false, &root.transform());
        auto& rb = broken.addComponent<eng::Rigidbody>();
        rb.mass = 3;
        auto& piece = broken.addComponent<chonk::WallBrickManager>();
        piece.Setup();
        // Switched off only after its body and brick component have been added and set up.
        broken.setActive(false);
        wall.BrokenSteelWall = &piece;
        return wall;
    }
    // A glass pane from z0 to z1 over a gap (no floor under it), with `shards` loose pieces.
    chonk::GlassGroundManager& glass(float z0, float z1, int shards = 4) {
        const float len = z1 - z0;
        // The trigger rests on the pane's surface, from y = 0 up to 1.5, so it holds whoever is on
        // the glass, not what has dropped below it.
        eng::Object& root = box("Glass", Vec3(0, 0, (z0 + z1) / 2), Vec3(6, 1.5f, len), true);
        root.setTag("GlassGround");
        root.getComponent<eng::BoxCollider>()->center = Vec3(0, 0.75f, 0);
        // Centred at -0.1 and 0.2 thick, so the top is level with a floor at y = 0 and the runner
        // meets no step at the edge.
        eng::Object& normal =
            box("Normal", Vec3(0, -0.1f, 0), Vec3(6, 0.2f, len), false, &root.transform());
        eng::Object& broken =
            box("Broken", Vec3(0, -0.1f, 0), Vec3(6, 0.2f, len), false, &root.transform());
        auto& pane = root.addComponent<chonk::GlassGroundManager>();
        pane.NormalGlass = normal.getComponent<eng::BoxCollider>();
        pane.BrokenGlass = broken.getComponent<eng::BoxCollider>();
        for (int i = 0; i < shards; ++i) {
            // Four shards stand at x = -2.25, -0.75, 0.75 and 2.25, filling the 6 m width. The
            // spacing does not adapt to `shards`: a fifth would be centred at 3.75, outside the
            // pane.
            eng::Object& s = box("Shard", Vec3(-2.25f + 1.5f * static_cast<float>(i), -0.05f, 0),
                                 Vec3(1.4f, 0.1f, len * 0.9f), false, &broken.transform());
            s.setLayer(chonk::layers::IgnorePlayer);
            pane.BrokenPieces.emplace_back(&s.addComponent<eng::Rigidbody>());
        }
        pane.Awake();  // the references are set now: the pane's set-up runs over them
        return pane;
    }
    eng::Object& tagged(const std::string& tag, Vec3 pos, Vec3 size) {
        eng::Object& o = box(tag, pos, size, true);
        o.setTag(tag);
        return o;
    }

    // ---- driving ----
    void frame() {
        // The step is fixed and owes nothing to the machine's speed.
        engine.frame(kFrame);
        afterFrame();
    }
    // What a scene runs after each frame besides the engine (adverts advancing, say).
    virtual void afterFrame() {}
    double now() const { return engine.time().time(); }
    void run(double seconds) {
        // The small margin absorbs rounding: if thirty steps of 1/60 sum to a hair under 0.5,
        // `run(0.5)` still stops there and does not add a thirty-first frame.
        const double end = now() + seconds - 1e-9;
        while (now() < end) frame();
    }
    // Tests `done` before each frame, so a condition that already holds costs no frame. The check
    // after the loop catches one that the last frame made true; false means the limit passed
    // without it.
    template <class F>
    bool runUntil(F done, double limit) {
        const double end = now() + limit;
        while (now() < end) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // Writes the touch field directly, with no pointer events. The value stays until the next
    // call, so `hold(false)` is what lifts the finger.
    void hold(bool down) { chonk::GameRun::of(engine).touchField.Pressed = down; }
    // Finger down and the first frame run: every component has started.
    void go() {
        hold(true);
        frame();
    }

    // How many GameData events with exactly these values were reported.
    int gameDataEvents(const std::vector<std::string>& values) const {
        int n = 0;
        // The whole list must be equal, in order and length: an event carrying one value more is
        // not counted.
        for (auto& c : services.analytics.customs)
            if (c.kind == eng::AnalyticsKind::GameData && c.values == values) ++n;
        return n;
    }

    bool logged(const std::string& line) const {
        const auto& lines = services.log.lines;
        // Compares whole lines; part of a line does not match.
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t loggedCount(const std::string& line) const {
        const auto& lines = services.log.lines;
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    chonk::GameState state() const { return gm->Game_State.get(); }

    eng::ServiceSet services;
    // Declared after `services`, whose view it is built from, so it is constructed later and
    // destroyed first.
    eng::Engine engine{services.view()};
    chonk::GameManager* gm = nullptr;
    // Null until `runner()` is called.
    chonk::PlayerController* player = nullptr;
};

}  // namespace obstacletest
