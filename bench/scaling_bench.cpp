// How a frame's cost grows with the length of a level: level 4 with its track (floor tiles,
// food and obstacles before the finale) repeated 1, 2, 4 and 8 times, the finale moved to the
// end of the last copy. Every copy holds the same things, so a frame should cost about the
// same whatever the level's length: only what is near the runner needs work.
//
//   Running  the finger held in the middle lane from 0.5 s: the runner eats, smashes the brick
//            wall and runs on through the first copy; frames from 0.5 s to 12.5 s are timed.
//   Idle     no finger: the runner waits at the start; 10 s of frames are timed.
//
// The repeated levels are written to a scratch data folder that links to the real one. Each
// run prints the cost per frame and, for the longer levels, the ratio against the plain level
// measured in the same run (medians under --benchmark_repetitions). scripts/frame_cost.py
// --scaling counts the instructions of the timed frames instead (deterministic).
#include "bench_support.h"

#include "app/game_app.h"
#include "app/player_sample.h"
#include "platform/core/data.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kCopies[] = {1, 2, 4, 8};

double zOf(const json& node) {
    return node.contains("position") ? node["position"][2].get<double>() : 0.0;
}
void shiftZ(json& node, double dz) {
    if (!node.contains("position")) node["position"] = json::array({0, 0, 0});
    node["position"][2] = node["position"][2].get<double>() + dz;
}

// Level 4 with the part before the finale repeated `copies` times.
json repeatedLevel(const json& level, int copies) {
    json out = level;
    double length = 0;  // where the finale starts: the end of one copy
    for (const json& c : level["children"])
        if (c["name"] == "Finish") length = zOf(c);
    for (json& group : out["children"]) {
        if (group["name"] == "Finish") {
            shiftZ(group, length * (copies - 1));
            continue;
        }
        if (!group.contains("children")) continue;
        json repeated = json::array();
        for (int k = 0; k < copies; ++k)
            for (json child : group["children"]) {
                // Tiles under the finale are laid once, after the last copy.
                const bool underFinale = zOf(child) >= length - 1e-6;
                if (underFinale && k != copies - 1) continue;
                shiftZ(child, underFinale ? length * (copies - 1) : length * k);
                child["name"] = child["name"].get<std::string>() + "_x" + std::to_string(k);
                repeated.push_back(child);
            }
        group["children"] = repeated;
    }
    return out;
}

// A scratch data folder: the real folder's entries linked in, plus scaled/level_04_xN.json.
class ScaledData {
  public:
    ScaledData() {
        dir_ = fs::temp_directory_path() / ("chonk_scaling_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "scaled");
        for (const auto& e : fs::directory_iterator(CHONK_DATA_DIR))
            fs::create_symlink(e.path(), dir_ / e.path().filename());
        std::ifstream in(fs::path(CHONK_DATA_DIR) / "levels" / "level_04.json");
        const json level = json::parse(in);
        for (int n : kCopies) {
            std::ofstream out(dir_ / "scaled" / ("level_04_x" + std::to_string(n) + ".json"));
            out << repeatedLevel(level, n).dump(1);
        }
    }
    ~ScaledData() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
};

const ScaledData& scaledData() {
    static ScaledData data;
    return data;
}

struct Game {
    std::unique_ptr<eng::ServiceSet> services;
    std::unique_ptr<chonkapp::GameApp> app;
};

bool startGame(Game& g, int copies, std::string& error) {
    eng::ServiceOptions so;
    so.recordTrace = false;
    g.services = std::make_unique<eng::ServiceSet>(so);
    chonkapp::GameConfig cfg;
    cfg.dataDir = scaledData().dir();
    cfg.level = 1;
    g.app = std::make_unique<chonkapp::GameApp>(g.services->view(), cfg);
    if (!chonkapp::useLevelFile(*g.app, "scaled/level_04_x" + std::to_string(copies), error))
        return false;
    return g.app->start(error);
}

void runUntil(Game& g, double t) {
    while (g.app->engine().time().time() < t) g.app->frame(kFrame);
}

// The timed frames, in a function of their own so that an instruction count can be limited to
// them: valgrind --tool=callgrind --toggle-collect='*timedFrames*' bench_scaling_bench ...
[[gnu::noinline]] void timedFrames(Game& g, double t) { runUntil(g, t); }

// Times the frames from `from` to `to` seconds of game time, the finger down at 0.5 s if
// `running`; reports seconds per frame as the iteration time.
void perFrame(benchmark::State& state, bool running, double from, double to) {
    const int copies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Game g;
        std::string error;
        if (!startGame(g, copies, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        runUntil(g, 0.5);
        if (running) g.app->pointerDown(0, 540, 1400);
        runUntil(g, from);
        const uint64_t frames0 = g.app->engine().time().frameCount();
        const auto t0 = std::chrono::steady_clock::now();
        timedFrames(g, to);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double frames = static_cast<double>(g.app->engine().time().frameCount() - frames0);
        state.SetIterationTime(wall / frames);
        state.counters["live_objects"] = static_cast<double>(g.app->engine().liveObjectCount());
    }
}

void BM_Level4Running(benchmark::State& state) { perFrame(state, true, 0.5, 12.5); }
void BM_Level4Idle(benchmark::State& state) { perFrame(state, false, 0.5, 10.5); }

void copiesArgs(benchmark::internal::Benchmark* b) {
    for (int n : kCopies) b->Arg(n);
    b->ArgName("copies")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
}
BENCHMARK(BM_Level4Running)->Apply(copiesArgs);
BENCHMARK(BM_Level4Idle)->Apply(copiesArgs);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Each longer level's cost per frame against the plain one, from the medians.
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper-frame cost against the plain level (goal: at most 1.3 at 8 copies)\n");
    for (const char* name : {"BM_Level4Idle", "BM_Level4Running"}) {
        const auto* plain = reporter.find(std::string(name) + "/copies:1");
        if (!plain || plain->wall <= 0) continue;
        for (int n : kCopies) {
            const auto* f = reporter.find(std::string(name) + "/copies:" + std::to_string(n));
            if (!f) continue;
            std::printf("  %-18s x%d  %8.1f us  ratio %.2f\n", name, n, f->wall,
                        f->wall / plain->wall);
        }
    }
    benchmark::Shutdown();
    return 0;
}
