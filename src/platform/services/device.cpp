/*
 * Answers questions about the machine (memory, model, battery, refresh rate), passes low-memory
 * notices to listeners and starts the desktop's opener for web addresses. A fact comes from its
 * override if one is set; otherwise memory, model and battery are read from files under root_, and
 * memory and model are kept after the first good answer. The pressure watch has two steps:
 * watchMemoryPressure opens the descriptor, then pollLowMemory, called regularly, turns a signal
 * on it into notifyLowMemory. Opener processes started by openUrl are remembered in children_
 * until reapChildren collects them.
 */
#include "platform/services/device.h"

#include "platform/base/log.h"
#include "platform/base/recent.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Handed to posix_spawnp below, so the opener inherits this program's environment.
extern char** environ;

namespace eng {
namespace fs = std::filesystem;

namespace {

// Files under /sys end their value with a newline, so without this "Battery\n" would not equal
// "Battery" in the checks below.
std::string trim(std::string s) {
    const auto notSpace = [](unsigned char c) {
        return c != ' ' && c != '\n' && c != '\t' && c != '\r';
    };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Standard base64 without line breaks; padding optional. Empty on a bad character.
std::string decodeBase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    // Each character adds 6 bits, and a byte leaves as soon as 8 are waiting. For "c2" the values
    // 28 and 54 make the 12 bits 011100110110: the top 8 give 0x73 ('s') and 4 stay for the next
    // character. Fewer than 8 bits left at the end are dropped.
    for (const char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=')
            break;
        else
            return {};
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

}  // namespace

Device::Device(Log* log) : log_(log) {}

// Does not wait: an opener still running is left to run, and only finished ones are collected.
Device::~Device() {
    reapChildren(false);
    if (pressureFd_ >= 0) ::close(pressureFd_);
}

// `rel` must not start with a slash: joining an absolute path would replace root_ and read the
// real system.
fs::path Device::sys(std::string_view rel) const { return root_ / rel; }

// Reads to the end of the stream rather than by file size, because files under /proc report a size
// of zero. A file that cannot be opened gives the same empty string as an empty one.
std::string Device::readFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Device::systemMemoryMB() const {
    if (memoryMB_) return *memoryMB_;
    if (readMemoryMB_) return *readMemoryMB_;
    std::istringstream in(readFile(sys("proc/meminfo")));
    std::string name;
    long long kb = 0;
    while (in >> name) {
        if (name == "MemTotal:" && in >> kb) {
            // The file counts in kB, so 16384000 becomes 16000 MB. Only a successful read is kept.
            readMemoryMB_ = static_cast<int>(kb / 1024);
            return *readMemoryMB_;
        }
        // Skips the number and unit of a line that is not wanted, so that the next word read is
        // again a name at the start of a line.
        in.ignore(1 << 16, '\n');
    }
    return 0;  // not known (yet): asked again next time
}

std::string Device::model() const {
    if (model_) return *model_;
    if (readModel_) return *readModel_;
    std::string m = trim(readFile(sys("sys/devices/virtual/dmi/id/product_name")));
    if (m.empty()) return "Unknown";  // asked again next time
    readModel_ = m;
    return m;
}

// The first battery with a readable number wins: a capacity of "85" gives 0.85, and anything above
// 100 is held at 1. If the directory cannot be opened, the error code makes the loop empty and the
// answer is -1, the same as for no battery.
float Device::batteryLevel() const {
    if (battery_) return *battery_;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sys("sys/class/power_supply"), ec)) {
        if (trim(readFile(e.path() / "type")) != "Battery") continue;
        const std::string cap = trim(readFile(e.path() / "capacity"));
        if (cap.empty()) continue;
        char* end = nullptr;
        const long v = std::strtol(cap.c_str(), &end, 10);
        // strtol consumed nothing, so the text is not a number; without this check it would count
        // as an empty battery.
        if (end == cap.c_str()) continue;
        return std::clamp(static_cast<float>(v) / 100.0f, 0.0f, 1.0f);
    }
    return -1.0f;
}

bool Device::isCharging() const {
    if (charging_) return *charging_;
    std::error_code ec;
    // With several batteries, one that is charging is enough.
    for (const auto& e : fs::directory_iterator(sys("sys/class/power_supply"), ec)) {
        if (trim(readFile(e.path() / "type")) != "Battery") continue;
        const std::string status = trim(readFile(e.path() / "status"));
        // A full battery is not charging: only charging holds off the low-battery rule.
        if (status == "Charging") return true;
    }
    return false;
}

int Device::refreshRate() const { return refreshRate_.value_or(60); }

int Device::addLowMemoryListener(std::function<void()> fn) {
    // Ids count up from 1 and are not reused, so an old id cannot remove a later listener.
    lowMemory_.emplace_back(nextListener_, std::move(fn));
    return nextListener_++;
}

void Device::removeLowMemoryListener(int id) {
    std::erase_if(lowMemory_, [id](const auto& l) { return l.first == id; });
}

void Device::notifyLowMemory() {
    // A copy: a listener may add or remove listeners.
    const auto listeners = lowMemory_;
    // Because the copy is walked, a listener removed during this round still runs in it, and one
    // added waits for the next notice.
    for (const auto& [id, fn] : listeners)
        if (fn) fn();
}

bool Device::watchMemoryPressure() {
    // A second call keeps the open watch and does not read the environment again.
    if (pressureFd_ >= 0) return true;
    const char* watch = std::getenv("MEMORY_PRESSURE_WATCH");
    const char* write = std::getenv("MEMORY_PRESSURE_WRITE");
    std::string path = watch && *watch ? watch : "/proc/pressure/memory";
    if (path == "/dev/null") return false;
    std::string trigger = kDefaultPressureTrigger;
    // The default trigger belongs to the default path. A path from the environment brings its own,
    // and without one the file is opened but nothing is written to it.
    if (watch && *watch) trigger = write && *write ? decodeBase64(write) : std::string();
    struct stat st {};
    const bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    // A FIFO is opened for writing too, so that it never reads as hung up between writers.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (log_) log_->write("Device: no memory-pressure watch on " + path);
        return false;
    }
    if (!fifo && !trigger.empty()) {
        // The kernel takes the trigger with its terminating zero.
        const ssize_t n = ::write(fd, trigger.c_str(), trigger.size() + 1);
        if (n < 0) {
            if (log_)
                log_->write("Device: the kernel refused the memory-pressure trigger on " + path);
            ::close(fd);
            return false;
        }
    }
    // The members are set only after every step has worked, so a failed attempt leaves no watch
    // behind and the call can be repeated.
    pressureFd_ = fd;
    pressureIsFifo_ = fifo;
    pressurePath_ = path;
    if (log_) log_->write("Device: watching memory pressure on " + path);
    return true;
}

bool Device::pollLowMemory() {
    if (pressureFd_ < 0) return false;
    // The kernel's pressure file signals with POLLPRI, a FIFO with ordinary readable data. The
    // zero timeout below makes the check return at once.
    pollfd p{pressureFd_, static_cast<short>(pressureIsFifo_ ? POLLIN : POLLPRI), 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) {
        // The pressure file went away (its cgroup was removed): no more notices.
        ::close(pressureFd_);
        pressureFd_ = -1;
        return false;
    }
    if (pressureIsFifo_) {
        // Emptying the FIFO merges the waiting writes into one notice; bytes left in it would
        // signal again on the next call. The descriptor is non-blocking, so the read ends the loop
        // when nothing is left.
        char buf[256];
        while (::read(pressureFd_, buf, sizeof buf) > 0) {
        }
    }
    if (!(p.revents & (POLLPRI | POLLIN))) return false;
    notifyLowMemory();
    return true;
}

void Device::unloadUnusedAssets() {
    // Counted even when no handler is installed.
    ++unloadCount_;
    if (unload_) unload_();
}

void Device::collectGarbage() {
    ++collectCount_;
    if (collect_) collect_();
}

bool Device::isSafeUrl(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.size() > 2048) return false;
    if (url.substr(0, scheme.size()) != scheme) return false;
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) return false;  // controls, space, DEL, non-ASCII
    }
    const char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#';  // a host must follow the scheme
}

bool Device::openUrl(std::string_view url) {
    if (!isSafeUrl(url)) {
        if (log_) log_->write("Device: refused to open a web address that is not plain https");
        return false;
    }
    // Finished openers are collected on each new request, so they do not pile up as zombie
    // processes in a long run.
    reapChildren(false);
    const std::vector<std::string> argv = {"xdg-open", std::string(url)};
    bool started = false;
    if (spawner_) {
        started = spawner_(argv);
    } else {
        std::vector<char*> args;
        // posix_spawnp wants non-const pointers, terminated by a null one. They point into argv's
        // strings, so argv must outlive the call.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
#if defined(__EMSCRIPTEN__)
        // A browser starts no programs: the page gives the device a spawner of its own.
        started = false;
#else
        pid_t pid = 0;
        // The error comes back as the return value. Zero means that the process was created, not
        // that the page was opened.
        const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
        started = rc == 0;
        if (started) children_.push_back(pid);
#endif
    }
    if (started)
        appendRecent(opened_, std::string(url));
    else if (log_)
        log_->write("Device: could not start xdg-open for " + std::string(url));
    return started;
}

void Device::reapChildren(bool wait) {
    std::erase_if(children_, [wait](pid_t pid) {
        int status = 0;
        pid_t r;
        // With WNOHANG a child still running gives 0 and stays in the list; a finished one gives
        // its pid, and one that cannot be waited for gives -1, and both are dropped. A wait
        // interrupted by a signal is repeated, or the -1 would lose a live child.
        do r = waitpid(pid, &status, wait ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        return r != 0;  // done, or no longer ours to wait for
    });
}

}  // namespace eng
