// Motion in drawn frames: frames come at the display's rate (here 60 a second) and physics at
// 50 steps a second, so without drawing between steps the running runner and the camera that
// follows it stand still in one frame of six. Drawn through the frame builder (no GL needed),
// on the game clock.
#include "backend/bridge/frame_builder.h"
#include "game/flow/game_manager.h"
#include "game/runner/player_controller.h"
#include "harness.h"
#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace sdl = eng::sdl;

struct DrawnPose {
    glm::vec3 runner{0.0f};
    glm::vec3 camera{0.0f};
    glm::vec3 onScreen{0.0f};  // the runner's drawn feet through the drawn camera: NDC
};

class SmoothMotion : public ::testing::Test {
  protected:
    gametest::Harness game{gametest::HarnessOptions{.level = 1}};
    chonkapp::FrameBuilder builder;

    chonk::PlayerController* runner() { return game.find<chonk::PlayerController>(); }
    bool running() {
        chonk::PlayerController* pc = runner();
        const chonk::GameManager* gm = game.find<chonk::GameManager>();
        return pc && pc->state().IsMoveable && gm && gm->Game_State == chonk::GameState::Playing;
    }

    // The drawn character nearest the runner's own position, and the drawn camera.
    DrawnPose drawn() {
        sdl::DrawList list;
        builder.build(game.engine(), 540, 960, list);
        const eng::Vec3 at = runner()->transform().position();
        DrawnPose p;
        float best = 1e9f;
        for (const sdl::CharacterInstance& ch : list.characters) {
            const glm::vec3 pos(ch.model[3]);
            const float d = glm::length(pos - glm::vec3(at.x, at.y, at.z));
            if (d < best) best = d, p.runner = pos;
        }
        EXPECT_LT(best, 1.0f) << "no drawn character at the runner";
        p.camera = sdl::cameraPosition(list.camera);
        const glm::vec4 clip = list.camera.projection * list.camera.view * glm::vec4(p.runner, 1);
        p.onScreen = glm::vec3(clip) / clip.w;
        return p;
    }
};

// Over 10 s of running at 60 frames a second, every drawn frame moves the runner and the camera
// forward by an even stride, and the runner keeps its place on the screen (both are drawn at the
// same moment).
TEST_F(SmoothMotion, RunnerAndCameraMoveInEveryDrawnFrameWhileRunning) {
    ASSERT_TRUE(game.started());
    game.down(540, 1400);
    ASSERT_TRUE(game.runUntil([&] { return running(); }, 3.0));
    game.run(0.5);  // past the start of the run

    int frames = 0, runnerStill = 0, cameraStill = 0;
    float maxScreenMove = 0, minStep = 1e9f, maxStep = 0;
    DrawnPose last = drawn();
    for (int i = 0; i < 600 && running(); ++i) {
        game.frame();
        if (!running()) break;
        const DrawnPose now = drawn();
        ++frames;
        if (!(now.runner.z > last.runner.z)) ++runnerStill;
        if (!(now.camera.z > last.camera.z)) ++cameraStill;
        minStep = std::min(minStep, now.runner.z - last.runner.z);
        maxStep = std::max(maxStep, now.runner.z - last.runner.z);
        maxScreenMove =
            std::max(maxScreenMove, glm::length(glm::vec2(now.onScreen - last.onScreen)));
        last = now;
    }
    std::printf("[ motion   ] %d frames running: runner still in %d, camera still in %d\n", frames,
                runnerStill, cameraStill);
    EXPECT_GE(frames, 300) << "the run ended early";
    EXPECT_EQ(runnerStill, 0);
    EXPECT_EQ(cameraStill, 0);
    // Evenly: at a steady speed each frame moves about as far as the next (not a repeat made up
    // by a double step later).
    EXPECT_GT(minStep, 0.7f * maxStep) << "frame advances from " << minStep << " to " << maxStep;
    // The camera follows the runner: drawn together, the runner hardly moves on the screen.
    EXPECT_LT(maxScreenMove, 0.01f);
}

}  // namespace
