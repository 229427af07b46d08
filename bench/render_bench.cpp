// Renderer cost on the CPU: a full sample level (~1500 instances, characters, particles,
// labels and the interface) against an empty frame (clear + swap), both offscreen at
// 1080 x 1920 in the same run. Prints the median CPU time of each and their ratio.
//
// Each frame ends with glFinish so frames don't pile up in the driver: "CPU" is then the
// submitting thread's own work (a software rasteriser's worker threads are not counted), and
// "Time" is the whole frame. Repetitions: 7 unless --benchmark_repetitions says otherwise.
#include "backend/sdl/renderer.h"
#include "backend/sdl/sample_scene.h"
#include "backend/sdl/window.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace eng::sdl;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

struct Rig {
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    DrawList scene;
    std::string reason;
};

Rig& rig() {
    static Rig r = [] {
        Rig x;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL would turn SIGINT and SIGTERM into quit events nobody reads here: let them stop
        // the bench (Ctrl-C, timeout) as they stop any program.
        setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
        WindowOptions o;
        o.offscreen = true;
        o.width = kWidth;
        o.height = kHeight;
        o.vsync = false;
        o.msaaSamples = 0;
        x.window = GlWindow::create(o, &x.reason);
        if (!x.window) return x;
        x.renderer = std::make_unique<GlRenderer>();
        if (!x.renderer->init()) {
            x.reason = "renderer did not start";
            x.window.reset();
            return x;
        }
        x.scene = buildSampleScene(x.window->drawableWidth(), x.window->drawableHeight(), 1500);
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
        r.renderer->clear(r.scene.camera.viewportWidth, r.scene.camera.viewportHeight,
                          r.scene.environment.sky.bottom);
        r.window->present();
        glFinish();
    }
}

void BM_SampleLevelFrame(benchmark::State& state) {
    Rig& r = rig();
    if (!r.window) {
        state.SkipWithError(r.reason.c_str());
        return;
    }
    for (auto _ : state) {
        r.renderer->render(r.scene);
        r.window->present();
        glFinish();
    }
    state.counters["draw_calls"] = double(r.renderer->drawCalls());
    state.counters["instances"] = double(r.scene.meshes.size());
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleLevelFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::Arguments args(argc, argv, 7);
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv())) return 1;
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto* empty = reporter.find("BM_EmptyFrame");
    const auto* level = reporter.find("BM_SampleLevelFrame");
    if (empty && level && empty->cpu > 0) {
        std::printf("median CPU per frame: empty %.3f ms, sample level %.3f ms, ratio %.1fx\n",
                    empty->cpu, level->cpu, level->cpu / empty->cpu);
        std::printf(
            "median wall time per frame: empty %.3f ms, sample level %.3f ms, ratio %.1fx\n",
            empty->wall, level->wall, level->wall / std::max(empty->wall, 1e-9));
    } else if (!rig().window) {
        std::printf("render bench skipped: %s\n", rig().reason.c_str());
    }
    return 0;
}
