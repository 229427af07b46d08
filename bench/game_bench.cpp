// Level 1 with the runner held down from the start until the level is over (won: the launched
// character has landed), simulated headless: how many game seconds the whole game (engine,
// physics, tweens, animation, interface) runs per second of wall time. Printed beside the cost
// of the bare engine frame loop with no scene over as many frames, measured in the same run.
#include "app/game_app.h"
#include "bench_support.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kLimit = 120.0;  // game seconds: the level is over long before
double gLevelSeconds = 30.0;      // how long level 1 lasted, for the baseline

void BM_Level1Held(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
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
        auto over = [&] {
            chonk::GameManager* gm = chonk::GameRun::of(app->engine()).gameManager.get();
            return gm && gm->LevelEnded();
        };
        while (!over() && app->engine().time().time() < kLimit) app->frame(kFrame);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += app->engine().time().time();
        state.PauseTiming();
        const bool ended = over();
        app.reset();
        services.reset();
        state.ResumeTiming();
        if (!ended) {
            state.SkipWithError("level 1 did not end with the finger held");
            return;
        }
    }
    gLevelSeconds = gameSeconds / double(state.iterations());
    state.counters["game_s"] = gLevelSeconds;
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    state.counters["goal"] = 2000;
}
BENCHMARK(BM_Level1Held)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: the frame loop itself with no objects, as many game seconds as level 1 lasted.
void BM_EmptyEngine(benchmark::State& state) {
    double gamePerWall = 0;
    for (auto _ : state) {
        eng::ServiceSet services;
        eng::Engine engine(services.view());
        const auto t0 = std::chrono::steady_clock::now();
        while (engine.time().time() < gLevelSeconds) engine.frame(kFrame);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gamePerWall = engine.time().time() / wall;
    }
    state.counters["game_s_per_wall_s"] = gamePerWall;
}
BENCHMARK(BM_EmptyEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::Arguments args(argc, argv, 1);
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
