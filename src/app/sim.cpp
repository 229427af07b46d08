#include "app/sim.h"

#include "app/game_app.h"
#include "app/input_script.h"
#include "app/player_sample.h"
#include "app/screenshot.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace chonkapp {

namespace {

constexpr const char* kUsage =
    "usage: chonkrun-sim [--level N | --level-file F] [--input SCRIPT] [--seed S] [--save-dir D]\n"
    "                    [--ads grant|decline|none] [--device-memory-mb M] [--max-seconds T]\n"
    "                    [--sample S] [--trace FILE|-] [--screenshot FILE --at T] [--data DIR]\n"
    "                    [--kill-at T]\n";

struct SimOptions {
    int level = 0;
    std::string levelFile;
    std::string input;
    uint64_t seed = 1;
    std::string saveDir;
    eng::AdsMode ads = eng::AdsMode::Grant;
    int memoryMB = 4096;
    double maxSeconds = 120;
    double sample = 0;
    std::string trace;
    std::string screenshot;
    double screenshotAt = -1;
    std::string dataDir = CHONK_DATA_DIR;
    double killAt = -1;  // game seconds; -1: never
};

bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0';
}

bool parseArgs(const std::vector<std::string>& args, SimOptions& o, std::string& error,
               bool& help) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        auto number = [&](double& v, double min, const char* what) {
            std::string s;
            if (!value(s)) return false;
            if (!parseNumber(s, v) || v < min) {
                error = a + ": expected " + what + ", got \"" + s + "\"";
                return false;
            }
            return true;
        };
        double d = 0;
        std::string s;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--level") {
            if (!number(d, 1, "a level number from 1")) return false;
            if (d != static_cast<int>(d)) {
                error = "--level: expected a whole level number";
                return false;
            }
            o.level = static_cast<int>(d);
        } else if (a == "--level-file") {
            if (!value(o.levelFile)) return false;
        } else if (a == "--input") {
            if (!value(o.input)) return false;
        } else if (a == "--seed") {
            if (!number(d, 0, "a non-negative integer seed")) return false;
            o.seed = static_cast<uint64_t>(d);
        } else if (a == "--save-dir") {
            if (!value(o.saveDir)) return false;
        } else if (a == "--ads") {
            if (!value(s)) return false;
            if (s == "grant") {
                o.ads = eng::AdsMode::Grant;
            } else if (s == "decline") {
                o.ads = eng::AdsMode::Decline;
            } else if (s == "none") {
                o.ads = eng::AdsMode::None;
            } else {
                error = "--ads: expected grant, decline or none, got \"" + s + "\"";
                return false;
            }
        } else if (a == "--device-memory-mb") {
            if (!number(d, 0, "megabytes")) return false;
            o.memoryMB = static_cast<int>(d);
        } else if (a == "--max-seconds") {
            if (!number(d, 0, "game seconds")) return false;
            o.maxSeconds = d;
        } else if (a == "--sample") {
            if (!number(d, 0.001, "a sampling period in seconds")) return false;
            o.sample = d;
        } else if (a == "--trace") {
            if (!value(o.trace)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--at") {
            if (!number(d, 0, "game seconds")) return false;
            o.screenshotAt = d;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--kill-at") {
            if (!number(o.killAt, 0, "game seconds")) return false;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    if (!o.screenshot.empty() && o.screenshotAt < 0) {
        error = "--screenshot needs --at T";
        return false;
    }
    if (o.level > 0 && !o.levelFile.empty()) {
        error = "--level and --level-file exclude each other";
        return false;
    }
    return true;
}

// One run of the simulator, set up step by step from its options; a step that fails leaves
// "what is wrong" in `error` for the one line the runner prints.
class SimRun {
  public:
    explicit SimRun(const SimOptions& o) : o_(o) {}

    bool setUp(std::ostream& out, std::string& error) {
        return loadInput(error) && checkData(error) && openTrace(out, error) &&
               makeServices(error) && startGame(error) && makeCamera(error);
    }

    // Plays on a fixed 1/60 s frame up to --max-seconds.
    bool play(std::string& error) {
        eng::Engine& e = app_->engine();
        while (e.time().time() < o_.maxSeconds - 1e-9) {
            input_.feed(e.time().time(), *app_);
            app_->frame(kFrame);
            const double t = e.time().time();
            sample(t);
            if (!shoot(t, error)) return false;
            // A crash at a known moment of the game, for the crash tests: nothing is flushed
            // or closed, as when the system kills the game.
            if (o_.killAt >= 0 && t + 1e-9 >= o_.killAt) raise(SIGKILL);
        }
        if (shooter_ && !shotTaken_) {
            std::ostringstream at;
            at << "--at " << o_.screenshotAt << " is after --max-seconds";
            error = at.str();
            return false;
        }
        if (sink_) sink_->flush();
        return true;
    }

  private:
    static constexpr double kFrame = 1.0 / 60.0;

    bool loadInput(std::string& error) { return o_.input.empty() || input_.load(o_.input, error); }

    bool checkData(std::string& error) {
        if (std::filesystem::is_directory(o_.dataDir)) return true;
        error = "--data: no data folder at " + o_.dataDir;
        return false;
    }

    // The trace goes to stdout (-), to a file, or nowhere.
    bool openTrace(std::ostream& out, std::string& error) {
        if (o_.trace == "-") {
            sink_ = &out;
        } else if (!o_.trace.empty()) {
            traceFile_.open(o_.trace);
            if (!traceFile_) {
                error = "--trace: cannot write " + o_.trace;
                return false;
            }
            sink_ = &traceFile_;
        }
        return true;
    }

    bool makeServices(std::string& error) {
        eng::ServiceOptions so;
        so.ads = o_.ads;
        so.seed = o_.seed;
        so.traceSink = sink_;
        so.recordTrace = false;
        if (!o_.saveDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(o_.saveDir, ec);
            if (!std::filesystem::is_directory(o_.saveDir)) {
                error = "--save-dir: cannot use " + o_.saveDir;
                return false;
            }
            so.storeFile = std::filesystem::path(o_.saveDir) / "save.db";
        }
        services_ = std::make_unique<eng::ServiceSet>(so);
        services_->device.overrideMemoryMB(o_.memoryMB);
        return true;
    }

    bool startGame(std::string& error) {
        GameConfig cfg;
        cfg.dataDir = o_.dataDir;
        cfg.level = o_.level;
        app_ = std::make_unique<GameApp>(services_->view(), cfg);
        if (!o_.levelFile.empty() && !useLevelFile(*app_, o_.levelFile, error)) {
            error = "--level-file: " + error;
            return false;
        }
        return app_->start(error);
    }

    bool makeCamera(std::string& error) {
        if (o_.screenshot.empty()) return true;
        shooter_ = Screenshooter::create(*app_, error);
        if (shooter_) return true;
        error = "--screenshot: " + error;
        return false;
    }

    // A player sample every --sample seconds of game time, from time 0.
    void sample(double t) {
        if (nextSample_ < 0 || t + 1e-9 < nextSample_) return;
        samplePlayer(*app_, *services_->view().trace);
        while (nextSample_ <= t + 1e-9) nextSample_ += o_.sample;
    }

    // The screenshot on the first frame at or after --at.
    bool shoot(double t, std::string& error) {
        if (!shooter_ || shotTaken_ || t + 1e-9 < o_.screenshotAt) return true;
        if (!shooter_->capture(o_.screenshot, error)) {
            error = "--screenshot: " + error;
            return false;
        }
        shotTaken_ = true;
        return true;
    }

    const SimOptions& o_;
    InputScriptPlayer input_;
    std::ofstream traceFile_;
    std::ostream* sink_ = nullptr;
    // Destroyed in reverse: the camera, then the game, before the services it uses.
    std::unique_ptr<eng::ServiceSet> services_;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<Screenshooter> shooter_;
    double nextSample_ = o_.sample > 0 ? 0 : -1;
    bool shotTaken_ = false;
};

}  // namespace

int runSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SimOptions o;
    std::string error;
    bool help = false;
    if (!parseArgs(args, o, error, help)) {
        err << "chonkrun-sim: " << error << " (see --help)\n";
        return 2;
    }
    if (help) {
        out << kUsage;
        return 0;
    }
    SimRun run(o);
    if (!run.setUp(out, error) || !run.play(error)) {
        err << "chonkrun-sim: " << error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace chonkapp
