// The game host both playing programs share, on an offscreen window with the real game data
// and a clock the test turns: pointers reach the game as small ids; a pause lifts every finger,
// lets none go down, stops the game clock and darkens the picture; a full-screen advert takes
// every pointer but its close button's; a resize gives the game its new screen; the frame
// rate the game asks for spaces the frames.
#include "app/game_host.h"
#include "app/local_services.h"
#include "backend/bridge/frame_builder.h"
#include "backend/bridge/sdl_audio_backend.h"
#include "backend/sdl/audio.h"
#include "platform/core/engine.h"
#include "platform/ui/input.h"
#include "scratch_dir.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using chonkapp::FrameBuilder;
using chonkapp::GameHost;

constexpr double kFrame = 1.0 / 60.0;

class GameHostTest : public chonk_test::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        chonkapp::LocalServiceOptions so;
        so.dataDir = scratch.path();
        so.logToStderr = false;
        services = std::make_unique<chonkapp::LocalServices>(so);
        sound = std::make_unique<chonkapp::SdlAudioBackend>(player);  // never opened: silent
        chonkapp::HostConfig cfg;
        cfg.game.level = 1;
        cfg.game.screenWidth = window->drawableWidth();
        cfg.game.screenHeight = window->drawableHeight();
        cfg.clock = [this] { return now; };
        host.emplace(*services, services->view(), *renderer, *sound, cfg);
        std::string error;
        ASSERT_TRUE(host->start(error)) << error;
        step();
    }
    void TearDown() override {
        host.reset();
        sound.reset();
        services.reset();
        WindowTest::TearDown();
    }

    // One frame, `seconds` of the clock after the last.
    void step(double seconds = kFrame) {
        now += seconds;
        host->frame();
    }
    eng::Input& input() { return host->engine().get<eng::Input>(); }
    double gameTime() { return host->engine().time().time(); }
    std::string log() const {
        std::ifstream in(scratch / "chonkrun.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The average brightness of the picture drawn now.
    double brightness() {
        host->draw();
        int w = 0, h = 0;
        const std::vector<uint8_t> px = renderer->readPixels(w, h);
        double sum = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) sum += px[i] + px[i + 1] + px[i + 2];
        return sum / (3.0 * w * h);
    }

    testutil::ScratchDir scratch{"chonk-host"};
    std::unique_ptr<chonkapp::LocalServices> services;
    eng::sdl::SdlAudio player;
    std::unique_ptr<chonkapp::SdlAudioBackend> sound;
    std::optional<GameHost> host;
    double now = 1000.0;
};

TEST_F(GameHostTest, PointersReachTheGameAsSmallIdsUntilAPauseLiftsThem) {
    input().setMultiTouchEnabled(true);
    host->pointerDown(77, 100, 200);  // the program's own ids: a mouse, a touch identifier
    host->pointerDown(-1, 300, 400);
    step();
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_EQ(input().touch(0).fingerId, 0);
    EXPECT_EQ(input().touch(1).fingerId, 1);
    host->pointerMove(-1, 320, 450);
    step();
    EXPECT_EQ(input().touch(1).position, eng::Vec2(320, 450));

    host->pause("the window lost focus");
    host->pause("the window lost focus");  // said once
    EXPECT_TRUE(host->paused());
    host->pointerDown(5, 500, 500);  // no finger goes down while paused
    host->pointerMove(77, 600, 600);
    step();
    host->resume();
    step();
    EXPECT_EQ(input().touchCount(), 0) << "the pause lifts every finger";
    host->pointerUp(77, 100, 200);  // forgotten with the pause: nothing to lift
    step();
    EXPECT_EQ(input().touchCount(), 0);

    host->pointerDown(77, 150, 250);  // the first finger again takes the lowest id
    step();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touch(0).fingerId, 0);
    host->pointerUp(77, 150, 250);
    step();
    EXPECT_EQ(input().touchCount(), 0);

    const std::string text = log();
    const size_t first = text.find("Paused: the window lost focus");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Paused:", first + 1), std::string::npos) << text;
}

TEST_F(GameHostTest, TheTimePausedIsNoGameTimeAndThePictureDarkens) {
    step(0.02);
    const double before = gameTime();
    const double running = brightness();
    host->pause("the page is hidden");
    step(5.0);
    step(5.0);
    EXPECT_EQ(gameTime(), before) << "no frame advances while paused";
    EXPECT_LT(brightness(), running * 0.8) << "the paused layer is drawn over the picture";
    now += 3.0;  // still paused when the program resumes it
    host->resume();
    step(0.02);
    EXPECT_NEAR(gameTime() - before, 0.02, 1e-9);
    EXPECT_NEAR(brightness(), running, running * 0.2);
}

TEST_F(GameHostTest, AFullScreenAdvertTakesEveryPointerButItsClose) {
    const int w = host->width(), h = host->height();
    // A drawable pixel on the advert's close button, and one off it.
    std::optional<glm::vec2> close;
    for (int y = 0; y < h && !close; y += 4)
        for (int x = 0; x < w && !close; x += 4)
            if (FrameBuilder::hitsAdvertClose(
                    FrameBuilder::viewportToCanvas({float(x), float(y)}, w, h)))
                close = glm::vec2(x, y);
    ASSERT_TRUE(close);
    const glm::vec2 middle(w / 2.0f, h / 2.0f);
    ASSERT_FALSE(FrameBuilder::hitsAdvertClose(FrameBuilder::viewportToCanvas(middle, w, h)));

    services->ads.setPacing(eng::AdPacing{});  // no pacing rule holds this advert back
    services->ads.showInterstitial("test");
    ASSERT_TRUE(services->ads.overlayActive());
    host->pointerDown(1, middle.x, middle.y);
    host->pointerMove(1, middle.x + 50, middle.y);
    host->pointerUp(1, middle.x + 50, middle.y);
    step();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_FALSE(input().getMouseButtonUp(0)) << "the game heard nothing of the pointer";
    EXPECT_TRUE(services->ads.overlayActive());

    host->pointerDown(2, close->x, close->y);
    step();
    EXPECT_FALSE(services->ads.overlayActive()) << "the close button ends the advert";
    EXPECT_EQ(input().touchCount(), 0);

    host->pointerDown(3, middle.x, middle.y);  // the game has the screen again
    step();
    EXPECT_EQ(input().touchCount(), 1);
}

TEST_F(GameHostTest, AResizeGivesTheGameItsNewScreen) {
    host->resize(720, 1280);
    EXPECT_EQ(host->width(), 720);
    EXPECT_EQ(input().screenWidth(), 720);
    EXPECT_EQ(input().screenHeight(), 1280);
    host->resize(0, 900);  // a minimised window: kept as it was
    EXPECT_EQ(host->width(), 720);
    EXPECT_EQ(input().screenHeight(), 1280);
}

TEST_F(GameHostTest, FramesComeAtTheRateTheGameAsksFor) {
    host->engine().time().setTargetFrameRate(-1);  // none: every call is a frame
    EXPECT_TRUE(host->frameDue());
    host->engine().time().setTargetFrameRate(30);
    EXPECT_EQ(host->targetFrameRate(), 30);
    now += 0.02;
    EXPECT_FALSE(host->frameDue());
    now += 0.0125;  // 32.5 ms: a millisecond early counts
    EXPECT_TRUE(host->frameDue());
    host->frame();
    EXPECT_FALSE(host->frameDue());
}

}  // namespace
