// One frame of the windowed game on the CPU, drawn offscreen at 1080 x 1920, on several shipped
// levels played by their reference scripts: the median CPU time per frame of the game update
// (GameApp::frame) and of the render submission (frame builder + renderer), printed beside the
// cost of an empty frame (clear and swap) measured in the same run, and the frame builder's own
// share of the submission.
//
// Each drawn frame ends with glFinish so frames don't pile up in the driver: "CPU" is the
// submitting thread's own work (a software rasteriser's worker threads are not counted). A
// level starts over once its run is over (finale, win or loss), so the frames measured are
// those of the level's track. BM_RenderAtQuality/Q is level 1's submission at the renderer's
// quality level Q (0 low, 1 medium, 2 high) at full resolution, on a 4 GB device (fog and the
// environment model drawn). Repetitions: 7 unless --benchmark_repetitions says otherwise.
#include "backend/bridge/frame_builder.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"
#include "bench_support.h"
#include "platform/render/render.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace sdl = eng::sdl;
using benchsupport::LevelRun;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
// The levels measured: the first, a brick-wall level and a wrestling level, then the rest.
const std::vector<int> kLevels = [] {
    std::vector<int> l = {1, 4, 8};
    for (int n = 2; n <= benchsupport::shippedLevels(); ++n)
        if (n != 4 && n != 8) l.push_back(n);
    return l;
}();

// A level played by its script, started again (timing paused) whenever its run is over.
struct Game {
    LevelRun run;
    int quality = -1;  // the renderer's quality level after each start; -1: the device's own

    explicit Game(int level, int q = -1) : quality(q) {
        run.level = level;
        run.screenWidth = kWidth;
        run.screenHeight = kHeight;
        if (quality >= 0) run.deviceMemoryMB = 4096;
    }
    bool restart() {
        if (!run.start()) return false;
        // On to the running part: the script's first touch has started the run.
        while (run.state() == chonk::GameState::Idle && run.time() < 10) run.step();
        if (quality >= 0) {
            eng::RenderWorld& world = run.app->engine().get<eng::RenderWorld>();
            world.setQualityLevel(quality);
            world.setRenderingResolution(world.nativeWidth(), world.nativeHeight());
        }
        return true;
    }
    bool running() { return run.state() == chonk::GameState::Playing && !run.over(); }
};

struct Rig {
    std::unique_ptr<sdl::GlWindow> window;
    std::unique_ptr<sdl::GlRenderer> renderer;
    std::unique_ptr<chonkapp::FrameBuilder> builder;
    sdl::DrawList list;
    std::string reason;
};

Rig& rig() {
    static Rig r = [] {
        Rig x;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL would turn SIGINT and SIGTERM into quit events nobody reads here: let them stop
        // the bench (Ctrl-C, timeout) as they stop any program.
        setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
        sdl::WindowOptions o;
        o.offscreen = true;
        o.width = kWidth;
        o.height = kHeight;
        o.vsync = false;
        o.msaaSamples = 0;
        x.window = sdl::GlWindow::create(o, &x.reason);
        if (!x.window) return x;
        x.renderer = std::make_unique<sdl::GlRenderer>();
        if (!x.renderer->init()) {
            x.reason = "renderer did not start";
            x.window.reset();
            return x;
        }
        x.builder = std::make_unique<chonkapp::FrameBuilder>(x.renderer.get());
        return x;
    }();
    return r;
}

// Shows the frame without the window's pacing: the bench measures as fast as it can.
void present(Rig& r) {
    r.window->present();
    glFinish();
}

void BM_EmptyFrame(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    for (auto _ : state) {
        r.renderer->clear(kWidth, kHeight, glm::vec4(0.45f, 0.7f, 0.95f, 1));
        present(r);
    }
}

// Runs `body` once per running frame of the level (the game step outside the timing unless
// `timeStep`), starting the level again when its run is over.
template <class Body>
void eachRunningFrame(benchmark::State& state, Game& game, bool timeStep, Body body) {
    if (!game.restart()) {
        state.SkipWithError(game.run.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!game.running()) {
            state.PauseTiming();
            const bool ok = game.restart();
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError(game.run.error.c_str());
                return;
            }
        }
        if (timeStep) {
            game.run.step();
        } else {
            state.PauseTiming();
            game.run.step();
            state.ResumeTiming();
        }
        body(game.run.app->engine());
    }
}

void BM_GameUpdate(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    eachRunningFrame(state, game, true, [](eng::Engine&) {});
}

void BM_RenderSubmission(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    Game game(static_cast<int>(state.range(0)));
    eachRunningFrame(state, game, false, [&r](eng::Engine& engine) {
        r.builder->build(engine, kWidth, kHeight, r.list);
        r.renderer->render(r.list);
        present(r);
    });
    state.counters["draw_calls"] = double(r.renderer->drawCalls());
    state.counters["meshes"] = double(r.list.meshes.size());
    state.counters["meshes_drawn"] = double(r.renderer->stats().meshesDrawn);
}

void BM_RenderAtQuality(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    Game game(1, static_cast<int>(state.range(0)));
    eachRunningFrame(state, game, false, [&r](eng::Engine& engine) {
        r.builder->build(engine, kWidth, kHeight, r.list);
        r.renderer->render(r.list);
        present(r);
    });
    state.counters["samples"] = double(r.renderer->drawnSamples());
    state.counters["meshes_drawn"] = double(r.renderer->stats().meshesDrawn);
}

// The frame builder's share of the submission: the draw list alone, nothing drawn.
void BM_FrameBuild(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    Game game(static_cast<int>(state.range(0)));
    eachRunningFrame(state, game, false, [&r](eng::Engine& engine) {
        r.builder->build(engine, kWidth, kHeight, r.list);
        benchmark::DoNotOptimize(r.list.meshes.data());
    });
}

void levels(benchmark::internal::Benchmark* b) {
    for (int level : kLevels) b->Arg(level);
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameUpdate)->Apply(levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBuild)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSubmission)->Apply(levels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtQuality)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::Arguments args(argc, argv, 7);
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv())) return 1;
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto* empty = reporter.find("BM_EmptyFrame");
    if (!rig().window) {
        std::printf("frame bench skipped: %s\n", rig().reason.c_str());
        return 0;
    }
    std::printf("median CPU per frame at %d x %d", kWidth, kHeight);
    if (empty) std::printf(", empty frame %.3f ms", empty->cpu);
    std::printf(" (goal: render submission at most 1.5 ms)\n");
    for (int level : kLevels) {
        const std::string arg = "/" + std::to_string(level);
        const auto* update = reporter.find("BM_GameUpdate" + arg);
        const auto* render = reporter.find("BM_RenderSubmission" + arg);
        const auto* build = reporter.find("BM_FrameBuild" + arg);
        if (!update && !render) continue;
        std::printf("  level %2d:", level);
        if (update) std::printf(" game update %.3f ms", update->cpu);
        if (render) std::printf(", render submission %.3f ms", render->cpu);
        if (build) std::printf(" of which the frame builder %.3f ms", build->cpu);
        std::printf("\n");
    }
    return 0;
}
