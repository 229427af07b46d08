// The windowed game's services: each one really does something on the desktop.
//
//   log        lines appended to "chonkrun.log" in the data folder (and to stderr)
//   store      the saved progress, "save.db" in the data folder (SQLite)
//   random     seeded from the system's entropy: no two runs alike
//   ads        LocalAds: a full-screen overlay with a countdown, drawn by the frame builder
//   analytics  LocalAnalytics: one JSON line per event in "analytics.jsonl"
//   vibration  no motor on a desktop: requests go to the (silent) trace
//   device     the machine's own facts; web addresses open in the desktop's browser
//
// The data folder is eng::userDataDir() unless the options name another one.
#pragma once

#include "platform/services/services.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace chonkapp {

// A log that appends each line, stamped with the wall-clock time, to a file. A file over
// kMaxBytes at start-up is moved aside to "<file>.1" first, so the log never grows unbounded.
// A file that cannot be written leaves the log on stderr only.
class FileLog : public eng::Log {
  public:
    static constexpr std::uintmax_t kMaxBytes = 1 << 20;
    FileLog(const std::filesystem::path& file, bool toStderr);
    void write(std::string_view line) override;
    bool writesFile() const { return out_.is_open() && out_.good(); }

  private:
    std::ofstream out_;
};

struct LocalServiceOptions {
    std::filesystem::path dataDir;  // empty: eng::userDataDir()
    bool logToStderr = true;
    double advertSeconds = 3.0;  // the advert overlay's countdown
};

class LocalServices {
  public:
    explicit LocalServices(const LocalServiceOptions& options = {});
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    eng::Services view() {
        return {&trace, &log, &store, &random, &ads, &analytics, &vibration, &device};
    }
    const std::filesystem::path& dataDir() const { return dataDir_; }

  private:
    std::filesystem::path dataDir_;  // declared first: the services below keep files in it

  public:
    eng::Trace trace;  // no sink: the windowed game writes no trace
    FileLog log;
    eng::Store store;
    eng::Random random;
    eng::LocalAds ads;
    eng::LocalAnalytics analytics;
    eng::Vibration vibration;
    eng::Device device;
};

}  // namespace chonkapp
