// One frame of the windowed game on the CPU: level 1 running with the finger held, drawn
// offscreen at 1080 x 1920. Measures the median CPU time per frame of the game update
// (GameApp::frame) and of the render submission (frame builder + renderer), printed beside
// the cost of an empty frame (clear and swap) measured in the same run, and the frame
// builder's own share of the submission.
//
// Each drawn frame ends with glFinish so frames don't pile up in the driver: "CPU" is the
// submitting thread's own work (a software rasteriser's worker threads are not counted).
// The level is started again before it reaches its finale, so every frame is a running one.
// BM_RenderAtQuality/Q is the submission at the renderer's quality level Q (0 low, 1 medium,
// 2 high) at full resolution, on a 4 GB device (fog and the environment model drawn).
#include "backend/bridge/frame_builder.h"
#include "app/game_app.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/window.h"
#include "platform/render/render.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

namespace sdl = eng::sdl;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kRunSeconds = 11.0;  // level 1 reaches its finale a little later

// The game, restarted at the start of the run with the finger down.
struct Game {
    std::unique_ptr<eng::ServiceSet> services;
    std::unique_ptr<chonkapp::GameApp> app;
    std::string error;
    int quality = -1;  // the renderer's quality level after each start; -1: the device's own

    bool restart() {
        app.reset();
        eng::ServiceOptions so;
        so.recordTrace = false;
        services = std::make_unique<eng::ServiceSet>(so);
        if (quality >= 0) services->device.overrideMemoryMB(4096);
        chonkapp::GameConfig cfg;
        cfg.level = 1;
        cfg.screenWidth = kWidth;
        cfg.screenHeight = kHeight;
        app = std::make_unique<chonkapp::GameApp>(services->view(), cfg);
        if (!app->start(error)) return false;
        app->frame(kFrame);
        app->pointerDown(0, 540, 1400);
        for (int i = 0; i < 60; ++i) app->frame(kFrame);  // running by now
        if (quality >= 0) {
            eng::RenderWorld& world = app->engine().get<eng::RenderWorld>();
            world.setQualityLevel(quality);
            world.setRenderingResolution(world.nativeWidth(), world.nativeHeight());
        }
        return true;
    }
    // One frame; the level starts over before its finale.
    bool step() {
        if (app->engine().time().time() > kRunSeconds && !restart()) return false;
        app->frame(kFrame);
        return true;
    }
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

void BM_EmptyFrame(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    for (auto _ : state) {
        r.renderer->clear(kWidth, kHeight, glm::vec4(0.45f, 0.7f, 0.95f, 1));
        r.window->swap();
        glFinish();
    }
}

void BM_GameUpdate(benchmark::State& state) {
    Game game;
    if (!game.restart()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (game.app->engine().time().time() > kRunSeconds) {
            state.PauseTiming();
            const bool ok = game.restart();
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError(game.error.c_str());
                return;
            }
        }
        game.app->frame(kFrame);
    }
}

// Times `draw` on each running frame of level 1 (the game's own step is left out).
template <class Draw>
void timeDrawnFrames(benchmark::State& state, Draw draw, int quality = -1) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    Game game;
    game.quality = quality;
    if (!game.restart()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool ok = game.step();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(game.error.c_str());
            return;
        }
        draw(r, game.app->engine());
    }
}

void BM_RenderSubmission(benchmark::State& state) {
    timeDrawnFrames(state, [](Rig& r, eng::Engine& engine) {
        r.builder->build(engine, kWidth, kHeight, r.list);
        r.renderer->render(r.list);
        r.window->swap();
        glFinish();
    });
    Rig& r = rig();
    if (!r.window) return;
    state.counters["draw_calls"] = double(r.renderer->drawCalls());
    state.counters["meshes"] = double(r.list.meshes.size());
    state.counters["meshes_drawn"] = double(r.renderer->stats().meshesDrawn);
}

void BM_RenderAtQuality(benchmark::State& state) {
    timeDrawnFrames(
        state,
        [](Rig& r, eng::Engine& engine) {
            r.builder->build(engine, kWidth, kHeight, r.list);
            r.renderer->render(r.list);
            r.window->swap();
            glFinish();
        },
        static_cast<int>(state.range(0)));
    Rig& r = rig();
    if (!r.window) return;
    state.counters["samples"] = double(r.renderer->drawnSamples());
    state.counters["meshes_drawn"] = double(r.renderer->stats().meshesDrawn);
}

// The frame builder's share of the submission: the draw list alone, nothing drawn.
void BM_FrameBuild(benchmark::State& state) {
    timeDrawnFrames(state, [](Rig& r, eng::Engine& engine) {
        r.builder->build(engine, kWidth, kHeight, r.list);
        benchmark::DoNotOptimize(r.list.meshes.data());
    });
}

BENCHMARK(BM_EmptyFrame)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameUpdate)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBuild)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSubmission)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtQuality)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Console output plus the medians, kept for the closing summary.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median" && !run.error_occurred)
                cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& cpu = reporter.cpu;
    const char *kEmpty = "BM_EmptyFrame", *kUpdate = "BM_GameUpdate", *kBuild = "BM_FrameBuild",
               *kRender = "BM_RenderSubmission";
    if (cpu.count(kEmpty) && cpu[kEmpty] > 0) {
        std::printf("median CPU per frame at %d x %d: empty frame %.3f ms", kWidth, kHeight,
                    cpu[kEmpty]);
        if (cpu.count(kUpdate))
            std::printf(", game update %.3f ms (%.1fx)", cpu[kUpdate], cpu[kUpdate] / cpu[kEmpty]);
        if (cpu.count(kRender))
            std::printf(", render submission %.3f ms (%.1fx)", cpu[kRender],
                        cpu[kRender] / cpu[kEmpty]);
        if (cpu.count(kBuild)) std::printf(" of which the frame builder %.3f ms", cpu[kBuild]);
        std::printf("\n");
    } else if (!rig().window) {
        std::printf("frame bench skipped: %s\n", rig().reason.c_str());
    }
    return 0;
}
