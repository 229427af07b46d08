// The tutorial's focus panel on level 2, drawn offscreen through the frame builder the way the
// window and `chonkrun-sim --screenshot` draw it: the screen is darkened but for a hole round
// the marked track object, wherever the object is on the screen. Pictures are kept in
// $CHONK_ARTIFACT_DIR (default <build dir>/artifacts/screens).
#include "backend/bridge/frame_builder.h"
#include "backend/sdl/png.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"
#include "game/ui/tutorial_focus.h"
#include "harness.h"
#include "window_fixture.h"
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace sdl = eng::sdl;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Screenshots of the game's screens go beside the window tests' own.
std::string artifactDir() { return chonk_test::artifactDir("screens"); }

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // bottom-up rows
    float light(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return 0.3f * px[i] + 0.59f * px[i + 1] + 0.11f * px[i + 2];
    }
};

TEST(FocusScreens, TheDarkenedScreenHasAHoleRoundTheMarkedObject) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl::WindowOptions o;
    o.offscreen = true;
    o.width = kWidth;
    o.height = kHeight;
    o.resizable = false;
    o.vsync = false;
    o.msaaSamples = 0;
    std::string reason;
    auto window = sdl::GlWindow::create(o, &reason);
    if (!window) GTEST_SKIP() << "no GL context can be made here: " << reason;
    auto renderer = std::make_unique<sdl::GlRenderer>();
    if (!renderer->init()) GTEST_SKIP() << "the GL context cannot run the renderer";
    {
        chonkapp::FrameBuilder builder(renderer.get());
        gametest::Harness game({.level = 2});
        ASSERT_TRUE(game.started());
        game.app().setScreenSize(kWidth, kHeight);
        game.down(kWidth * 0.5f, kHeight * 0.72f);
        auto shoot = [&](const std::string& png) {
            sdl::DrawList list;
            builder.build(game.engine(), kWidth, kHeight, list);
            renderer->render(list);
            Shot s;
            s.px = renderer->readPixels(s.w, s.h);
            for (size_t i = 3; i < s.px.size(); i += 4) s.px[i] = 255;
            if (!png.empty()) sdl::writePng(artifactDir() + "/" + png, s.w, s.h, s.px);
            return s;
        };
        auto showing = [&]() -> chonk::FocusOnObject* {
            for (auto* f : game.engine().findObjectsOfType<chonk::FocusOnObject>())
                if (f->isActive) return f;
            return nullptr;
        };
        int shots = 0;
        for (int focus = 0; focus < 3; ++focus) {
            ASSERT_TRUE(game.runUntil([&] { return showing() != nullptr; }, 10.0));
            chonk::FocusOnObject* f = showing();
            game.run(0.6);  // faded in
            ASSERT_TRUE(f->isActive) << f->Title;
            SCOPED_TRACE(f->Title);
            const float cx = f->screenPos.x, cy = f->screenPos.y;
            ASSERT_TRUE(cx > 60 && cx < kWidth - 60 && cy > 60 && cy < kHeight - 200);
            const Shot lit = shoot("focus_" + std::to_string(++shots) + ".png");
            eng::Object* panel = f->FocusGameObject.get();
            ASSERT_NE(panel, nullptr);
            panel->setActive(false);
            const Shot clear = shoot("");
            panel->setActive(true);
            // Inside the hole (190 canvas units, 95 pixels across here) the scene shows as it
            // is; well outside it, it is dimmed.
            for (auto [dx, dy] : {std::pair{0, 0}, {40, 20}, {-40, 30}, {20, -50}})
                EXPECT_NEAR(lit.light(int(cx) + dx, int(cy) + dy),
                            clear.light(int(cx) + dx, int(cy) + dy), 6.0f)
                    << "in the hole at " << dx << ", " << dy;
            for (auto [dx, dy] : {std::pair{0, 160}, {-150, 60}, {150, 60}}) {
                const float was = clear.light(int(cx) + dx, int(cy) + dy);
                EXPECT_LT(lit.light(int(cx) + dx, int(cy) + dy), 0.5f * was + 2.0f)
                    << "outside the hole at " << dx << ", " << dy;
            }
            ASSERT_TRUE(game.runUntil([&] { return !f->isActive; }, 10.0));
        }
    }
    renderer.reset();
    window.reset();
}

}  // namespace
