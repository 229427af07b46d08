// Every shipped level played headless by its reference script (tests/levels/level_NN.input) to
// its end, the game scene loaded again, on the fixed 1/60 s frame of the simulator: how many
// game seconds each level runs per second of wall time ("game_s_per_wall_s"; goal 2 000), and
// the mean wall time of one of its frames. Start-up (data check, first scene) is left out.
// BM_FirstFrame/N is level N's first frame alone (its components' Start, the first physics
// step, the first tweens): goal at most 1 ms.
//
//   bench_level [--benchmark_filter=BM_PlayLevel/4] [--benchmark_repetitions=N]
#include "bench_support.h"

#include <chrono>
#include <cstdio>

namespace {

using benchsupport::LevelRun;

// Starts the level the benchmark's argument names; a level that does not start ends the
// benchmark with the reason.
bool startLevel(benchmark::State& state, LevelRun& run) {
    run.level = static_cast<int>(state.range(0));
    if (run.start()) return true;
    state.SkipWithError(run.error.c_str());
    return false;
}

void BM_PlayLevel(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LevelRun run;
        if (!startLevel(state, run)) return;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        while (!run.over() && !run.overdue()) {
            run.step();
            ++frames;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += run.time();
        state.PauseTiming();
        const bool finished = run.over();
        run.app.reset();
        state.ResumeTiming();
        if (!finished) {
            state.SkipWithError("the reference script did not bring the level to its end");
            return;
        }
    }
    state.counters["game_s"] = gameSeconds / double(state.iterations());
    state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["ms_per_frame"] = frames ? wallSeconds * 1000.0 / double(frames) : 0;
}
BENCHMARK(BM_PlayLevel)
    ->DenseRange(1, benchsupport::shippedLevels())
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_FirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LevelRun run;
        if (!startLevel(state, run)) return;
        state.ResumeTiming();
        run.step();
        state.PauseTiming();
        run.app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrame)
    ->DenseRange(1, benchsupport::shippedLevels())
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchsupport::Arguments args(argc, argv, 3);
    benchmark::Initialize(&args.argc(), args.argv());
    if (benchmark::ReportUnrecognizedArguments(args.argc(), args.argv())) return 1;
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("median game seconds per wall second (goal 2000):");
    for (int level = 1; level <= benchsupport::shippedLevels(); ++level)
        if (auto* f = reporter.find("BM_PlayLevel/" + std::to_string(level)))
            std::printf(" L%d %.0f", level, f->counters.at("game_s_per_wall_s"));
    std::printf("\n");
    return 0;
}
