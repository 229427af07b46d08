// Screenshots of the real game: level 1 played headless with a held finger and drawn offscreen
// through the frame builder, the way the window and `chonkrun-sim --screenshot` draw it.
//
// The checks are the ones a broken glue layer would fail: the runner drawn where the game's
// camera projects it (in its outfit colour), the track under it, the HUD's level label inked
// in its own box near the top of the screen, a picture that is neither blank nor one colour,
// and a fat runner whose waist is visibly wider than a thin one's. Every picture is kept as a
// PNG in $CHONK_ARTIFACT_DIR (default <build dir>/artifacts/screens).
#include "backend/bridge/frame_builder.h"
#include "harness.h"
#include "window_fixture.h"
#include "game/runner/player_controller.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "backend/sdl/png.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>

namespace {

namespace sdl = eng::sdl;
using chonkapp::FrameBuilder;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Screenshots of the game's screens go beside the window tests' own.
std::string artifactDir() { return chonk_test::artifactDir("screens"); }

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // bottom-up rows, as read back
    glm::ivec3 at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
};

int distance(glm::ivec3 a, glm::ivec3 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Colour without its brightness, so lit and shaded faces of one material compare equal.
glm::vec3 chroma(glm::vec3 c) { return c / std::max(c.r + c.g + c.b, 1.0f); }

sdl::DrawList withoutText(sdl::DrawList list) {
    std::erase_if(list.ui.items, [](const sdl::UiItem& i) { return i.kind == sdl::UiKind::Text; });
    return list;
}

class GameScreens : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::cout << "[ screens  ] pictures in " << artifactDir() << std::endl;
    }

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        sdl::WindowOptions o;
        o.offscreen = true;
        o.width = kWidth;
        o.height = kHeight;
        o.resizable = false;
        o.vsync = false;
        o.msaaSamples = 0;  // exact pixels for the comparisons
        std::string reason;
        window_ = sdl::GlWindow::create(o, &reason);
        if (!window_) GTEST_SKIP() << "no GL context can be made here: " << reason;
        renderer_ = std::make_unique<sdl::GlRenderer>();
        if (!renderer_->init()) GTEST_SKIP() << "the GL context cannot run the renderer";
        ASSERT_EQ(window_->drawableWidth(), kWidth);
        ASSERT_EQ(window_->drawableHeight(), kHeight);
        builder_ = std::make_unique<FrameBuilder>(renderer_.get());
        game_ = std::make_unique<gametest::Harness>(gametest::HarnessOptions{.level = 1});
        ASSERT_TRUE(game_->started());
        // The game sees the picture's own size, so its camera projects onto these pixels.
        game_->app().setScreenSize(kWidth, kHeight);
    }
    void TearDown() override {
        game_.reset();
        builder_.reset();
        renderer_.reset();
        window_.reset();
    }

    sdl::DrawList frame() {
        sdl::DrawList list;
        builder_->build(game_->engine(), kWidth, kHeight, list);
        return list;
    }
    Shot draw(const sdl::DrawList& list, const std::string& png = "") {
        renderer_->render(list);
        Shot s;
        s.px = renderer_->readPixels(s.w, s.h);
        for (size_t i = 3; i < s.px.size(); i += 4) s.px[i] = 255;
        if (!png.empty()) sdl::writePng(artifactDir() + "/" + png, s.w, s.h, s.px);
        return s;
    }

    // Holds the finger on the lower middle of the screen (the run starts on the press).
    void hold() { game_->down(kWidth * 0.5f, kHeight * 0.72f); }

    chonk::PlayerController* runner() { return game_->find<chonk::PlayerController>(); }
    // Where the game's main camera puts a point at `offset` from the runner's feet.
    glm::vec3 onScreen(glm::vec3 offset) {
        const eng::Camera* cam = eng::Camera::main(game_->engine());
        if (!cam || !runner()) return glm::vec3(0, 0, -1);
        return cam->worldToScreenPoint(runner()->transform().position() + offset);
    }
    glm::vec4 outfit() {
        for (const eng::DrawItem& d : game_->engine().get<eng::RenderWorld>().collect().items)
            if (d.mesh == "character" && !d.surfaces.empty()) return d.surfaces[0].color;
        ADD_FAILURE() << "no character in the render model";
        return glm::vec4(1);
    }

    // Width of the silhouette (pixels that change when the characters are left out) along
    // row `y`: the run of changed pixels through column `x`.
    static int spanAt(const Shot& with, const Shot& without, int x, int y) {
        const auto changed = [&](int cx) {
            return distance(with.at(cx, y), without.at(cx, y)) > 30;
        };
        if (!changed(x)) return 0;
        int left = x, right = x;
        while (left > 0 && changed(left - 1)) --left;
        while (right < with.w - 1 && changed(right + 1)) ++right;
        return right - left + 1;
    }

    std::unique_ptr<sdl::GlWindow> window_;
    std::unique_ptr<sdl::GlRenderer> renderer_;
    std::unique_ptr<FrameBuilder> builder_;
    std::unique_ptr<gametest::Harness> game_;
};

TEST_F(GameScreens, RunnerTrackAndHudAreWhereTheGameSaysOnLevelOne) {
    ASSERT_NE(runner(), nullptr);
    const glm::vec4 shirt = outfit();
    hold();
    for (double t : {1.5, 4.0, 7.0}) {
        game_->run(t - game_->time());
        SCOPED_TRACE("game time " + std::to_string(t));
        const sdl::DrawList list = frame();
        char name[64];
        std::snprintf(name, sizeof name, "level01_t%04.1f.png", t);
        const Shot shot = draw(list, name);
        ASSERT_EQ(shot.w, kWidth);

        // Not blank, not one colour, and bright overall.
        std::set<int> colours;
        double sum = 0, sum2 = 0;
        for (int y = 0; y < shot.h; y += 4)
            for (int x = 0; x < shot.w; x += 4) {
                const glm::ivec3 c = shot.at(x, y);
                colours.insert((c.r / 16) << 8 | (c.g / 16) << 4 | (c.b / 16));
                const double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
                sum += l;
                sum2 += l * l;
            }
        const double n = double((shot.w / 4) * (shot.h / 4));
        const double mean = sum / n, spread = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
        EXPECT_GT(colours.size(), 40u);
        EXPECT_GT(spread, 12.0);
        EXPECT_GT(mean, 90.0) << "a friendly game is bright";

        // The runner: its chest where the camera projects it, in its outfit colour, and gone
        // when the characters are left out.
        const glm::vec3 chest = onScreen({0, 1.15f, 0});
        ASSERT_GT(chest.z, 0.0f);
        ASSERT_TRUE(chest.x > 2 && chest.x < kWidth - 3 && chest.y > 2 && chest.y < kHeight - 3);
        sdl::DrawList noCharacters = list;
        noCharacters.characters.clear();
        const Shot bare = draw(noCharacters);
        int differing = 0, shirtLike = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = int(chest.x) + dx, y = int(chest.y) + dy;
                differing += distance(shot.at(x, y), bare.at(x, y)) > 40;
                shirtLike += glm::length(chroma(glm::vec3(shot.at(x, y))) -
                                         chroma(glm::vec3(shirt) * 255.0f)) < 0.06f;
            }
        EXPECT_GE(differing, 20) << "the runner is not drawn at its projected position";
        EXPECT_GE(shirtLike, 15) << "the runner's chest is not in its outfit colour";

        // The track under it: just behind its feet the ground is drawn, not the sky.
        const glm::vec3 ground = onScreen({0, 0, -0.9f});
        ASSERT_GT(ground.z, 0.0f);
        sdl::DrawList skyOnly = list;
        skyOnly.meshes.clear();
        skyOnly.characters.clear();
        const Shot sky = draw(skyOnly);
        EXPECT_GT(
            distance(shot.at(int(ground.x), int(ground.y)), sky.at(int(ground.x), int(ground.y))),
            40)
            << "no track under the runner";

        // The HUD: the level label's box is near the top and has ink in it.
        eng::Object* label = game_->engine().find("LevelText");
        ASSERT_NE(label, nullptr);
        const eng::Ui& ui = game_->engine().get<eng::Ui>();
        const eng::Rect box = ui.canvasBounds(label->transform());
        const glm::vec2 a = ui.canvasToScreen(box.min), b = ui.canvasToScreen(box.max);
        const int x0 = int(std::min(a.x, b.x)), x1 = int(std::max(a.x, b.x));
        const int y0 = int(std::min(a.y, b.y)), y1 = int(std::max(a.y, b.y));
        EXPECT_LT(y1, kHeight / 5) << "the level label is not in the top bar";
        const Shot plain = draw(withoutText(list));
        int ink = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ink += distance(shot.at(x, y), plain.at(x, y)) > 60;
        EXPECT_GT(ink, (x1 - x0 + 1) * (y1 - y0 + 1) / 30) << "no level text in its label";
    }
}

TEST_F(GameScreens, AFatRunnerIsWiderAtTheWaistThanAThinOne) {
    ASSERT_NE(runner(), nullptr);
    // Before the run starts the runner stands still, so both pictures show the same pose.
    game_->run(1.0);
    const auto waistRatio = [&](const std::string& png) {
        const sdl::DrawList list = frame();
        const Shot shot = draw(list, png);
        sdl::DrawList noCharacters = list;
        noCharacters.characters.clear();
        const Shot bare = draw(noCharacters);
        const glm::vec3 waist = onScreen({0, 1.0f, 0});
        const glm::vec3 feet = onScreen({0, 0, 0}), head = onScreen({0, 1.8f, 0});
        const float height = std::abs(feet.y - head.y);
        EXPECT_GT(height, 40.0f) << "the runner is too small on screen to measure";
        int widest = 0;  // the widest row of the belly band
        for (int dy = -3; dy <= 3; ++dy)
            widest = std::max(widest, spanAt(shot, bare, int(waist.x), int(waist.y) + dy));
        EXPECT_GT(widest, 0) << "no runner at its waist";
        return float(widest) / std::max(height, 1.0f);
    };
    const float thin = waistRatio("runner_fat000.png");
    runner()->FoodCosumed(chonk::FoodType::FastFood, 200);
    game_->run(1.0);  // the body's tween settles
    ASSERT_EQ(runner()->fat().value(), 200);
    const float fat = waistRatio("runner_fat200.png");
    EXPECT_GT(fat, thin * 1.3f) << "thin " << thin << ", fat " << fat;
}

TEST_F(GameScreens, AViewportOfAnotherShapeSeesTheSameViewWithItsOwnAspect) {
    ASSERT_NE(runner(), nullptr);
    hold();
    game_->run(2.0);
    // The render model's view, given the game's own screen, projects like the main camera.
    const eng::CameraView view = game_->engine().get<eng::RenderWorld>().camera();
    const sdl::Camera same = chonkapp::backendCamera(view, kWidth, kHeight);
    const glm::vec3 chest = runner()->transform().position() + glm::vec3(0, 1.15f, 0);
    const glm::vec3 expected = onScreen({0, 1.15f, 0});
    const glm::vec4 clip = same.projection * same.view * glm::vec4(chest, 1.0f);
    const glm::vec2 px((clip.x / clip.w * 0.5f + 0.5f) * kWidth,
                       (0.5f - clip.y / clip.w * 0.5f) * kHeight);
    EXPECT_NEAR(px.x, expected.x, 1.0f);
    EXPECT_NEAR(px.y, expected.y, 1.0f);
    // A landscape viewport keeps the vertical field of view, so nothing is stretched.
    sdl::DrawList wide;
    builder_->build(game_->engine(), 1280, 720, wide);
    EXPECT_EQ(wide.camera.viewportWidth, 1280);
    EXPECT_NEAR(wide.camera.projection[1][1] / wide.camera.projection[0][0], 1280.0f / 720.0f,
                1e-3f);
}

TEST_F(GameScreens, TheAdvertOverlayCoversTheGameWithACountdownAndACloseButton) {
    eng::LocalAds ads(nullptr, 3.0);
    ads.showRewarded("DoubleCoins", [] {});
    ads.update(0.6);  // 2.4 s left: the clock shows 3
    sdl::DrawList list = frame();
    const Shot game = draw(list, "advert_none.png");
    FrameBuilder::addAdvertLayer(ads, list.ui);
    const Shot shot = draw(list, "advert_overlay.png");

    // The close button sits at the top right, where the hit test looks for it (this point is
    // on the white disc, just below its cross).
    const glm::vec2 close(0.885f * kWidth, 0.145f * kHeight);
    EXPECT_TRUE(
        FrameBuilder::hitsAdvertClose(FrameBuilder::viewportToCanvas(close, kWidth, kHeight)));
    EXPECT_FALSE(FrameBuilder::hitsAdvertClose({540, 960}));
    EXPECT_GT(shot.at(int(close.x), int(close.y)).r, 200) << "no white close button there";
    // Everything else is dimmed: a corner of the game is much darker than before.
    const glm::ivec3 before = game.at(5, kHeight - 5), after = shot.at(5, kHeight - 5);
    EXPECT_LT(after.r + after.g + after.b, (before.r + before.g + before.b) / 2);
    // The countdown digit is inked in the clock face.
    float scale = 1, ox = 0, oy = 0;
    sdl::GlRenderer::canvasFit(kWidth, kHeight, scale, ox, oy);
    const Shot plain = draw(withoutText(list));
    const glm::vec2 clock(ox + 540 * scale, oy + 1140 * scale);
    int ink = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx)
            ink += distance(shot.at(int(clock.x) + dx, int(clock.y) + dy),
                            plain.at(int(clock.x) + dx, int(clock.y) + dy)) > 60;
    EXPECT_GT(ink, 80);
}

}  // namespace
