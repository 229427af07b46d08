#include "app/sim.h"

#include "app/button_list.h"
#include "app/game_app.h"
#include "app/input_script.h"
#include "app/layout_list.h"
#include "app/message_text.h"
#include "app/player_sample.h"
#include "app/random_player.h"
#include "app/save_lock.h"
#include "app/screenshot.h"
#include "platform/audio/audio.h"
#include "tools/level_tools.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
    "                    [--ads grant|decline|none] [--ad-seconds S] [--device-memory-mb M]\n"
    "                    [--max-seconds T] [--sample S] [--trace FILE|-]\n"
    "                    [--screenshot FILE --at T] [--data DIR]\n"
    "                    [--refresh-rate HZ] [--battery-percent P] [--battery-charging yes|no]\n"
    "                    [--buttons-at T]...   (the pressable buttons at game time T, as trace\n"
    "                                           lines of kind \"button\")\n"
    "                    [--layout-at T]...    (every drawn text, image and button at game time\n"
    "                                           T with its rectangle, as trace lines of kind\n"
    "                                           \"layout\")\n"
    "                    [--screen W H]  (a screen of W x H pixels; script pixels stay 1080\n"
    "                                     wide: 1080 x 1080 H / W. Default 1080 x 2060, the\n"
    "                                     1080 x 1920 interface above the banner's strip)\n"
    "                    [--kill-at T]   (ends with SIGKILL at game time T, as a crash would)\n"
    "                    [--kill-at-write N] (ends with SIGKILL at the store's Nth write point:\n"
    "                                     every set, and after every commit)\n"
    "                    [--fail-commit N]... (the store's Nth commit attempt fails, as a disk\n"
    "                                     error would)\n"
    "                    [--map FILE]    (a top-down PNG of the level played, with the path of\n"
    "                                     the replay and the fat along it)\n"
    "                    [--random-player N] (N seeds from --seed played by random fingers,\n"
    "                                     --max-seconds each, with checks; exit 1 on a fault)\n"
    "                    [--check-levels] (can every level of the list be won? with --level N\n"
    "                                     or --level-file F that level only; exit 2 if not)\n"
    "  --ad-seconds S  a full-screen advert stays up S game seconds before it ends as --ads\n"
    "                  says (default 0: it ends at the next frame)\n";

// A fresh game with no services of its own for the winnability check to place a level in.
class CheckedLevelGame : public chonktools::LevelGame {
  public:
    static std::unique_ptr<chonktools::LevelGame> make(const std::filesystem::path& dataDir,
                                                       int level) {
        GameConfig cfg;
        cfg.dataDir = dataDir;
        cfg.level = level;
        return std::make_unique<CheckedLevelGame>(cfg);
    }
    explicit CheckedLevelGame(const GameConfig& cfg) : app_(services_.view(), cfg) {}
    eng::Engine& engine() override { return app_.engine(); }
    std::string gameScene() const override { return kGameScene; }
    bool useLevelFile(const std::string& file, std::string& error) override {
        return chonkapp::useLevelFile(app_, file, error);
    }
    bool start(std::string& error) override { return app_.start(error); }
    void frame(double seconds) override { app_.frame(seconds); }

  private:
    eng::ServiceSet services_;
    GameApp app_;
};

constexpr int kMaxLevel = 100000;
constexpr int kMaxMemoryMB = 1 << 24;  // 16 TB: more than any device, less than an int holds

struct SimOptions {
    int level = 0;
    std::string levelFile;
    std::string input;
    uint64_t seed = 1;
    std::string saveDir;
    eng::AdsMode ads = eng::AdsMode::Grant;
    double adSeconds = 0;
    int memoryMB = 4096;
    int refreshRate = 60;     // the screen's refresh rate
    float batteryLevel = -1;  // 0..1; -1: no battery
    bool batteryCharging = false;
    double maxSeconds = 120;
    double sample = 0;
    std::string trace;
    std::string screenshot;
    double screenshotAt = -1;
    std::string dataDir = CHONK_DATA_DIR;
    std::vector<double> buttonsAt;  // game times to list the pressable buttons at
    std::vector<double> layoutAt;   // game times to list what is drawn at
    int screenWidth = 0;            // 0: the game's default screen
    int screenHeight = 0;
    double killAt = -1;               // game seconds; -1: never
    double killAtWrite = 0;           // the store's write point to die at; 0: never
    std::vector<double> failCommits;  // commit attempts (from 1) that fail
    std::string map;                  // --map: the PNG of the level played
    bool checkLevels = false;         // --check-levels: the winnability check, no run
    int randomPlayer = 0;             // --random-player N: seeds to play at random
    bool maxSecondsGiven = false;
};

// The whole text as a finite number: no trailing text, no "inf" or "nan", nothing that
// overflows a double.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// A whole number in [min, max]: digits, or a number form that is whole ("1e3"). Checked before
// any conversion to an integer type, so no out-of-range value is ever converted.
bool parseWhole(const std::string& s, double min, double max, double& out) {
    return parseNumber(s, out) && out >= min && out <= max && out == std::floor(out);
}

bool parseSeed(const std::string& s, uint64_t& out) {
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const auto [p, ec] = std::from_chars(first, last, out);
    if (ec == std::errc() && p == last) return true;
    double d = 0;
    // 2^64 exactly is the first double past the range.
    if (!parseWhole(s, 0, 18446744073709551616.0, d) || d >= 18446744073709551616.0) return false;
    out = static_cast<uint64_t>(d);
    return true;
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
        auto refuse = [&](const std::string& s, const std::string& what) {
            error = a + ": expected " + what + ", got " + quotedClip(s);
            return false;
        };
        auto number = [&](double& v, double min, const char* what) {
            std::string s;
            if (!value(s)) return false;
            if (!parseNumber(s, v) || v < min) return refuse(s, what);
            return true;
        };
        auto whole = [&](double& v, double min, double max, const std::string& what) {
            std::string s;
            if (!value(s)) return false;
            if (!parseWhole(s, min, max, v)) return refuse(s, what);
            return true;
        };
        double d = 0;
        std::string s;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--level") {
            if (!whole(d, 1, kMaxLevel,
                       "a whole level number from 1 to " + std::to_string(kMaxLevel)))
                return false;
            o.level = static_cast<int>(d);
        } else if (a == "--level-file") {
            if (!value(o.levelFile)) return false;
        } else if (a == "--input") {
            if (!value(o.input)) return false;
        } else if (a == "--seed") {
            if (!value(s)) return false;
            if (!parseSeed(s, o.seed))
                return refuse(s, "a whole seed from 0 to 18446744073709551615");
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
                return refuse(s, "grant, decline or none");
            }
        } else if (a == "--ad-seconds") {
            if (!number(d, 0, "game seconds from 0")) return false;
            o.adSeconds = d;
        } else if (a == "--device-memory-mb") {
            if (!whole(d, 0, kMaxMemoryMB,
                       "whole megabytes from 0 to " + std::to_string(kMaxMemoryMB)))
                return false;
            o.memoryMB = static_cast<int>(d);
        } else if (a == "--refresh-rate") {
            if (!whole(d, 1, 1000, "a refresh rate in whole Hz from 1 to 1000")) return false;
            o.refreshRate = static_cast<int>(d);
        } else if (a == "--battery-percent") {
            if (!whole(d, 0, 100, "a battery level in whole percent from 0 to 100")) return false;
            o.batteryLevel = static_cast<float>(d / 100.0);
        } else if (a == "--battery-charging") {
            if (!value(s)) return false;
            if (s != "yes" && s != "no") {
                error = "--battery-charging: expected yes or no, got \"" + s + "\"";
                return false;
            }
            o.batteryCharging = s == "yes";
        } else if (a == "--max-seconds") {
            if (!number(d, 0, "game seconds")) return false;
            o.maxSeconds = d;
            o.maxSecondsGiven = true;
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
        } else if (a == "--buttons-at") {
            if (!number(d, 0, "game seconds")) return false;
            o.buttonsAt.push_back(d);
        } else if (a == "--layout-at") {
            if (!number(d, 0, "game seconds")) return false;
            o.layoutAt.push_back(d);
        } else if (a == "--screen") {
            double h = 0;
            if (!whole(d, 64, 8192, "a screen width in whole pixels from 64 to 8192") ||
                !whole(h, 64, 8192, "a screen height in whole pixels from 64 to 8192"))
                return false;
            o.screenWidth = static_cast<int>(d);
            o.screenHeight = static_cast<int>(h);
        } else if (a == "--data") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--map") {
            if (!value(o.map)) return false;
        } else if (a == "--check-levels") {
            o.checkLevels = true;
        } else if (a == "--random-player") {
            if (!whole(d, 1, 1e6, "a whole number of seeds from 1")) return false;
            o.randomPlayer = static_cast<int>(d);
        } else if (a == "--kill-at-write") {
            if (!whole(o.killAtWrite, 1, 1e12, "a whole write point from 1")) return false;
        } else if (a == "--fail-commit") {
            if (!whole(d, 1, 1e12, "a whole commit attempt from 1")) return false;
            o.failCommits.push_back(d);
        } else if (a == "--kill-at") {
            if (!number(o.killAt, 0, "game seconds")) return false;
        } else {
            error = "unknown option " + quotedClip(a);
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
        out_ = &out;
        return loadInput(error) && checkDataFolder(error) && openTrace(out, error) &&
               makeServices(error) && startGame(error) && makeCamera(error);
    }

    // Plays on a fixed 1/60 s frame up to --max-seconds.
    bool play(std::string& error) {
        eng::Engine& e = app_->engine();
        ScriptPixels finger(*app_);
        while (e.time().time() < o_.maxSeconds - 1e-9) {
            input_.feed(e.time().time(), finger);
            app_->frame(kFrame);
            const double t = e.time().time();
            sample(t);
            buttons_.frameDone(e, *services_->view().trace, *out_);
            layout_.frameDone(e, *services_->view().trace, *out_);
            if (!o_.map.empty()) map_.frame(app_->engine());
            dropRecords();
            if (!shoot(t, error) || !traceWritten(error)) return false;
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
        if (!o_.map.empty() && !map_.write(o_.map, error)) {
            error = "--map: " + error;
            return false;
        }
        return traceWritten(error);
    }

  private:
    static constexpr double kFrame = 1.0 / 60.0;

    // Script pixels (1080 across) to the screen's pixels.
    class ScriptPixels : public PointerTarget {
      public:
        explicit ScriptPixels(GameApp& app)
            : app_(app), scale_(float(app.config().screenWidth) / 1080.0f) {}
        void pointerDown(int id, float x, float y) override {
            app_.pointerDown(id, x * scale_, y * scale_);
        }
        void pointerMove(int id, float x, float y) override {
            app_.pointerMove(id, x * scale_, y * scale_);
        }
        void pointerUp(int id, float x, float y) override {
            app_.pointerUp(id, x * scale_, y * scale_);
        }

      private:
        GameApp& app_;
        float scale_;
    };

    bool loadInput(std::string& error) { return o_.input.empty() || input_.load(o_.input, error); }

    bool checkDataFolder(std::string& error) {
        std::error_code ec;  // a name too long for the system is a message, not an exception
        if (std::filesystem::is_directory(o_.dataDir, ec)) return true;
        error = "--data: no data folder at " + clipText(o_.dataDir, 200);
        return false;
    }

    // A trace that cannot be written (a full disk, a closed pipe) ends the run: a run whose
    // trace is lost must not look like a success.
    bool traceWritten(std::string& error) const {
        if (!sink_ || sink_->good()) return true;
        error = "--trace: cannot write " +
                (o_.trace == "-" ? std::string("standard output") : o_.trace);
        return false;
    }

    // The headless services record what they are asked to do, for tests. A run of the
    // simulator reads none of it back (the trace lines are its record), so each frame's records
    // are dropped and a long run's memory stays flat.
    void dropRecords() {
        services_->log.lines.clear();
        services_->ads.calls.clear();
        services_->analytics.clear();
        app_->engine().get<eng::Audio>().clearHistory();  // the sounds played, for tests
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
        so.adSeconds = o_.adSeconds;
        so.seed = o_.seed;
        so.traceSink = sink_;
        so.recordTrace = false;
        if (!o_.saveDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(o_.saveDir, ec);
            if (!std::filesystem::is_directory(o_.saveDir, ec)) {
                error = "--save-dir: cannot use " + clipText(o_.saveDir, 200);
                return false;
            }
            // Before the store opens: a second copy must not touch the first one's save.
            if (!lock_.acquire(o_.saveDir, error)) {
                error = "--save-dir: " + error;
                faultOfRun_ = lock_.inUse();  // not bad input: another run holds the folder
                return false;
            }
            so.storeFile = std::filesystem::path(o_.saveDir) / "save.db";
        }
        services_ = std::make_unique<eng::ServiceSet>(so);
        injectStoreFaults(services_->store);
        services_->device.overrideMemoryMB(o_.memoryMB);
        services_->device.overrideRefreshRate(o_.refreshRate);
        services_->device.overrideBatteryLevel(o_.batteryLevel);
        services_->device.overrideCharging(o_.batteryCharging);
        return true;
    }

    bool startGame(std::string& error) {
        GameConfig cfg;
        cfg.dataDir = o_.dataDir;
        cfg.level = o_.level;
        if (o_.screenWidth > 0) {
            cfg.screenWidth = o_.screenWidth;
            cfg.screenHeight = o_.screenHeight;
        }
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

    // --kill-at-write and --fail-commit: the crash and fault tests' seams into the store.
    void injectStoreFaults(eng::Store& store) const {
        if (o_.killAtWrite > 0) {
            auto seen = std::make_shared<double>(0);
            const double at = o_.killAtWrite;
            store.setWritePointHook([seen, at] {
                if (++*seen >= at) raise(SIGKILL);
            });
        }
        if (!o_.failCommits.empty())
            store.setCommitFault([fails = o_.failCommits](size_t attempt) {
                return std::find(fails.begin(), fails.end(), static_cast<double>(attempt)) !=
                       fails.end();
            });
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
    std::ostream* out_ = nullptr;
    ButtonListing buttons_{o_.buttonsAt};
    LayoutListing layout_{o_.layoutAt};
    chonktools::MapRecorder map_;
    InputScriptPlayer input_;
    std::ofstream traceFile_;
    std::ostream* sink_ = nullptr;
    SaveFolderLock lock_;  // held until the services below have closed the store
    // Destroyed in reverse: the camera, then the game, before the services it uses.
    std::unique_ptr<eng::ServiceSet> services_;
    std::unique_ptr<GameApp> app_;
    std::unique_ptr<Screenshooter> shooter_;
    double nextSample_ = o_.sample > 0 ? 0 : -1;
    bool faultOfRun_ = false;

  public:
    // The failure is the run's (exit code 1), not bad input or data (2).
    bool faultOfRun() const { return faultOfRun_; }

  private:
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
    if (o.randomPlayer > 0) {
        RandomPlayerOptions r;
        r.firstSeed = o.seed;
        r.seeds = o.randomPlayer;
        if (o.maxSecondsGiven) r.gameSeconds = o.maxSeconds;
        r.saveRoot = o.saveDir;
        r.dataDir = o.dataDir;
        return runRandomPlayer(r, out, err);
    }
    if (o.checkLevels) {
        chonktools::LevelCheckOptions c;
        c.dataDir = o.dataDir;
        c.level = o.level;
        c.levelFile = o.levelFile;
        return chonktools::checkLevels(c, CheckedLevelGame::make, out, err);
    }
    SimRun run(o);
    if (!run.setUp(out, error) || !run.play(error)) {
        err << "chonkrun-sim: " << error << "\n";
        return run.faultOfRun() ? 1 : 2;
    }
    return 0;
}

}  // namespace chonkapp
