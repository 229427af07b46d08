/*
 * Sets up the desktop services around one data folder. The folder is chosen first because the log,
 * the analytics and the store all build their file paths from it, and the store is opened last,
 * when the log it reports to is ready.
 */
#include "app/local_services.h"

#include "platform/base/paths.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace chonkapp {

namespace fs = std::filesystem;

namespace {

fs::path chooseDataDir(const LocalServiceOptions& o) {
    if (o.dataDir.empty()) return eng::userDataDir();
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    return o.dataDir;
}

std::string clockStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

FileLog::FileLog(const fs::path& file, bool toStderr) : eng::Log(nullptr, toStderr) {
    std::error_code ec;
    // For a missing file file_size sets `ec`, so the size is compared but the rename is skipped.
    if (fs::file_size(file, ec) > kMaxBytes && !ec) {
        fs::path old = file;
        old += ".1";
        fs::rename(file, old, ec);
    }
    out_.open(file, std::ios::app | std::ios::binary);
}

void FileLog::write(std::string_view line) {
    if (out_.is_open() && out_.good()) {
        out_ << clockStamp() << "  " << line << '\n';
        // Flushing after each line hands it to the system at once, so a later crash of the game
        // does not lose it.
        out_.flush();
    }
    eng::Log::write(line);
}

LocalServices::LocalServices(const LocalServiceOptions& o)
    : dataDir_(chooseDataDir(o)),
      log(dataDir_ / "chonkrun.log", o.logToStderr),
      random(eng::Random::entropySeed()),
      ads(&trace, o.advertSeconds),
      analytics(dataDir_ / "analytics.jsonl", &trace, &log),
      vibration(&trace),
      device(&log) {
    store.open(dataDir_ / "save.db", &log);
}

}  // namespace chonkapp
