// One minute of game time of level 1 with the runner held down, simulated headless: how many
// game seconds the whole game (engine, physics, tweens, animation, interface) runs per second
// of wall time. Printed beside the cost of the bare engine frame loop with no scene, measured
// in the same run.
#include "app/game_app.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kGameSeconds = 60.0;

void BM_Level1HeldOneMinute(benchmark::State& state) {
    double gamePerWall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        eng::ServiceOptions so;
        so.recordTrace = false;
        auto services = std::make_unique<eng::ServiceSet>(so);
        chonkapp::GameConfig cfg;
        cfg.level = 1;
        auto app = std::make_unique<chonkapp::GameApp>(services->view(), cfg);
        std::string err;
        if (!app->start(err)) {
            state.SkipWithError(err.c_str());
            return;
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        app->pointerDown(0, 540, 1400);
        while (app->engine().time().time() < kGameSeconds) app->frame(kFrame);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gamePerWall = kGameSeconds / wall;
        state.PauseTiming();
        app.reset();
        services.reset();
        state.ResumeTiming();
    }
    state.counters["game_s_per_wall_s"] = gamePerWall;
    state.counters["goal"] = 2000;
}
BENCHMARK(BM_Level1HeldOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: the frame loop itself with no objects, same number of frames.
void BM_EmptyEngineOneMinute(benchmark::State& state) {
    double gamePerWall = 0;
    for (auto _ : state) {
        eng::ServiceSet services;
        eng::Engine engine(services.view());
        const auto t0 = std::chrono::steady_clock::now();
        while (engine.time().time() < kGameSeconds) engine.frame(kFrame);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gamePerWall = kGameSeconds / wall;
    }
    state.counters["game_s_per_wall_s"] = gamePerWall;
}
BENCHMARK(BM_EmptyEngineOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
