// What the bench programs share: repetitions the command line can change, the medians kept for
// a closing summary, and a shipped level played by its reference input script.
#pragma once

#include "app/game_app.h"
#include "app/input_script.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "platform/core/scene_manager.h"
#include "platform/services/services.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

// argv with --benchmark_repetitions=`repetitions` and aggregates-only reporting added unless the
// command line sets them: the programs repeat by default, and --benchmark_repetitions=N still
// rules (a repetition count set per benchmark in code would override the flag).
class Arguments {
  public:
    Arguments(int argc, char** argv, int repetitions) {
        bool reps = false, aggregates = false;
        for (int i = 0; i < argc; ++i) {
            args_.emplace_back(argv[i]);
            reps |= args_.back().rfind("--benchmark_repetitions", 0) == 0;
            aggregates |= args_.back().rfind("--benchmark_report_aggregates_only", 0) == 0 ||
                          args_.back().rfind("--benchmark_display_aggregates_only", 0) == 0;
        }
        if (!reps) args_.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
        if (!aggregates) args_.push_back("--benchmark_report_aggregates_only=true");
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        argc_ = int(args_.size());
    }
    int& argc() { return argc_; }
    char** argv() { return argv_.data(); }

  private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    int argc_ = 0;
};

// Console output plus, per benchmark ("BM_Name/arg"), the median of its repetitions (the run
// itself when it ran once) and its counters.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    struct Figures {
        double cpu = 0, wall = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figures> runs;

    void ReportRuns(const std::vector<Run>& list) override {
        for (const Run& run : list) {
            if (run.error_occurred) continue;
            const bool median = run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration;
            if (!median && !single) continue;
            // Without the "/iterations:N" or "/repeats:N" parts of the full name.
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (single && medians_.count(name)) continue;
            if (median) medians_[name] = true;
            Figures& f = runs[name];
            f.cpu = run.GetAdjustedCPUTime();
            f.wall = run.GetAdjustedRealTime();
            for (const auto& [k, c] : run.counters) f.counters[k] = c.value;
        }
        ConsoleReporter::ReportRuns(list);
    }
    const Figures* find(const std::string& name) const {
        auto it = runs.find(name);
        return it == runs.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::string, bool> medians_;
};

// The shipped levels 1..N, each with its reference script tests/levels/level_NN.input: N is
// the last of an unbroken run of scripts from level 1.
inline int shippedLevels() {
    int n = 0;
    for (char name[32];; ++n) {
        std::snprintf(name, sizeof name, "level_%02d.input", n + 1);
        if (!std::filesystem::exists(std::string(CHONK_SOURCE_DIR) + "/tests/levels/" + name))
            return n;
    }
}

inline std::string scriptOf(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.input", level);
    return std::string(CHONK_SOURCE_DIR) + "/tests/levels/" + name;
}

// One shipped level from its start, fed its reference script on a fixed 1/60 s frame.
struct LevelRun {
    static constexpr double kFrame = 1.0 / 60.0;
    int level = 1;
    int screenWidth = 1080, screenHeight = 1920;
    int deviceMemoryMB = 0;  // 0: the headless device's own
    std::unique_ptr<eng::ServiceSet> services;
    std::unique_ptr<chonkapp::GameApp> app;
    chonkapp::InputScriptPlayer input;
    int scenesLoaded = 0;  // active-scene changes since the start
    std::string error;

    bool start() {
        app.reset();
        eng::ServiceOptions so;
        so.recordTrace = false;
        so.ads = eng::AdsMode::Grant;
        services = std::make_unique<eng::ServiceSet>(so);
        if (deviceMemoryMB > 0) services->device.overrideMemoryMB(deviceMemoryMB);
        chonkapp::GameConfig cfg;
        cfg.level = level;
        cfg.screenWidth = screenWidth;
        cfg.screenHeight = screenHeight;
        app = std::make_unique<chonkapp::GameApp>(services->view(), cfg);
        if (!input.load(scriptOf(level), error) || !app->start(error)) return false;
        scenesLoaded = 0;
        app->engine().get<eng::SceneManager>().addActiveSceneChanged(
            [this](int, int) { ++scenesLoaded; });
        return true;
    }
    void step() {
        input.feed(app->engine().time().time(), *app);
        app->frame(kFrame);
        // The run's records are not read back: dropped as the simulator does.
        services->log.lines.clear();
        services->ads.calls.clear();
        services->analytics.clear();
    }
    double time() { return app->engine().time().time(); }
    chonk::GameState state() {
        chonk::GameManager* gm = chonk::GameRun::of(app->engine()).gameManager.get();
        return gm ? gm->Game_State.get() : chonk::GameState::Idle;
    }
    // The script has played the level to its end: the game scene was loaded again (the next
    // level after a win, the same one after a loss).
    bool over() const { return scenesLoaded > 0; }
    // Far past the script's last event: the script no longer ends the level.
    bool overdue() const { return app->engine().time().time() > input.lastEventTime() + 60.0; }
};

}  // namespace benchsupport
