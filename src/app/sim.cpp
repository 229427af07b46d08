#include "app/sim.h"

#include "app/game_app.h"
#include "app/input_script.h"
#include "app/player_sample.h"
#include "app/screenshot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace chonkapp {

namespace {

constexpr const char* kUsage =
    "usage: chonkrun-sim [--level N | --level-file F] [--input SCRIPT] [--seed S] [--save-dir D]\n"
    "                    [--ads grant|decline|none] [--device-memory-mb M] [--max-seconds T]\n"
    "                    [--sample S] [--trace FILE|-] [--screenshot FILE --at T] [--data DIR]\n";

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
    std::vector<InputEvent> events;
    if (!o.input.empty() && !loadInputScript(o.input, events, error)) {
        err << "chonkrun-sim: " << error << "\n";
        return 2;
    }
    if (!std::filesystem::is_directory(o.dataDir)) {
        err << "chonkrun-sim: --data: no data folder at " << o.dataDir << "\n";
        return 2;
    }

    std::ofstream traceFile;
    std::ostream* sink = nullptr;
    if (o.trace == "-") {
        sink = &out;
    } else if (!o.trace.empty()) {
        traceFile.open(o.trace);
        if (!traceFile) {
            err << "chonkrun-sim: --trace: cannot write " << o.trace << "\n";
            return 2;
        }
        sink = &traceFile;
    }

    eng::ServiceOptions so;
    so.ads = o.ads;
    so.seed = o.seed;
    so.traceSink = sink;
    so.recordTrace = false;
    if (!o.saveDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.saveDir, ec);
        if (!std::filesystem::is_directory(o.saveDir)) {
            err << "chonkrun-sim: --save-dir: cannot use " << o.saveDir << "\n";
            return 2;
        }
        so.storeFile = std::filesystem::path(o.saveDir) / "save.db";
    }
    auto services = std::make_unique<eng::ServiceSet>(so);
    services->device.overrideMemoryMB(o.memoryMB);

    GameConfig cfg;
    cfg.dataDir = o.dataDir;
    cfg.level = o.level;
    GameApp app(services->view(), cfg);
    if (!o.levelFile.empty() && !useLevelFile(app, o.levelFile, error)) {
        err << "chonkrun-sim: --level-file: " << error << "\n";
        return 2;
    }
    if (!app.start(error)) {
        err << "chonkrun-sim: " << error << "\n";
        return 2;
    }

    std::unique_ptr<Screenshooter> shooter;
    if (!o.screenshot.empty()) {
        shooter = Screenshooter::create(app, error);
        if (!shooter) {
            err << "chonkrun-sim: --screenshot: " << error << "\n";
            return 2;
        }
    }

    constexpr double kFrame = 1.0 / 60.0;
    size_t next = 0;
    bool tapUp = false;
    float lastX = 540, lastY = 960;
    double nextSample = o.sample > 0 ? 0 : -1;
    bool shotTaken = false;
    eng::Engine& e = app.engine();
    while (e.time().time() < o.maxSeconds - 1e-9) {
        const double now = e.time().time();
        if (tapUp) {
            app.pointerUp(0, lastX, lastY);
            tapUp = false;
        }
        while (next < events.size() && events[next].time <= now + 1e-9) {
            const InputEvent& ev = events[next++];
            lastX = ev.x;
            lastY = ev.y;
            switch (ev.action) {
                case InputEvent::Action::Down:
                    app.pointerDown(0, ev.x, ev.y);
                    break;
                case InputEvent::Action::Move:
                    app.pointerMove(0, ev.x, ev.y);
                    break;
                case InputEvent::Action::Up:
                    app.pointerUp(0, ev.x, ev.y);
                    break;
                case InputEvent::Action::Tap:
                    app.pointerDown(0, ev.x, ev.y);
                    tapUp = true;
                    break;
            }
        }
        app.frame(kFrame);
        const double t = e.time().time();
        if (nextSample >= 0 && t + 1e-9 >= nextSample) {
            samplePlayer(app, *services->view().trace);
            while (nextSample <= t + 1e-9) nextSample += o.sample;
        }
        if (shooter && !shotTaken && t + 1e-9 >= o.screenshotAt) {
            if (!shooter->capture(o.screenshot, error)) {
                err << "chonkrun-sim: --screenshot: " << error << "\n";
                return 2;
            }
            shotTaken = true;
        }
    }
    if (shooter && !shotTaken) {
        err << "chonkrun-sim: --at " << o.screenshotAt << " is after --max-seconds\n";
        return 2;
    }
    if (sink) sink->flush();
    return 0;
}

}  // namespace chonkapp
