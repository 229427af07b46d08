// Device facts and services: memory, model, battery, refresh rate, the low-memory notice,
// asset unloading and collection hooks, and opening a web address.
//
// On Linux the facts come from /proc/meminfo, /sys/class/power_supply/*/{type,capacity,status}
// and /sys/devices/virtual/dmi/id/product_name (under a settable root, for tests). Every fact
// can be overridden (the window program puts SDL's answers there).
//
// The operating system's low-memory notice reaches the listeners two ways: notifyLowMemory()
// (the window program calls it on SDL's low-memory event, where the platform sends one), and
// the memory-pressure watch, which on Linux is the kernel's own pressure notice (see
// watchMemoryPressure). Web addresses open with the desktop's opener ("xdg-open") started directly
// with posix_spawnp, never through a shell, and only for plain https addresses.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Log;

// Starts a program from an argument list (argv[0] is looked up in PATH); true when started.
using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

// The screen's edges that system bars or a notch cover, in screen pixels.
struct SafeAreaInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

class Device {
  public:
    explicit Device(Log* log = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- facts ----
    // Total memory (0 when unknown) and the model ("Unknown" when unknown): read from the
    // system until it answers, then kept, as they do not change while the program runs (the
    // game asks for the memory on every vibration and at every level's start).
    int systemMemoryMB() const;
    std::string model() const;
    float batteryLevel() const;  // 0..1, -1 when there is no battery
    bool isCharging() const;     // charging now ("Full" is not charging)
    int refreshRate() const;     // Hz, 60 unless known or overridden

    void overrideMemoryMB(int mb) { memoryMB_ = mb; }
    void overrideModel(std::string model) { model_ = std::move(model); }
    void overrideBatteryLevel(float level) { battery_ = level; }
    void overrideCharging(bool charging) { charging_ = charging; }
    void overrideRefreshRate(int hz) { refreshRate_ = hz; }
    // The part of the screen the game may lay its interface out in: the browser reads the
    // page's safe-area insets and sets them here (in the game's screen pixels); elsewhere none.
    SafeAreaInsets safeAreaInsets() const { return safeArea_; }
    void setSafeAreaInsets(const SafeAreaInsets& insets) { safeArea_ = insets; }
    // Reads the Linux files under `root` instead of "/".
    void setSystemRoot(std::filesystem::path root) {
        root_ = std::move(root);
        readMemoryMB_.reset();
        readModel_.reset();
    }

    // ---- low memory ----
    // Listeners run on notifyLowMemory(), in the order added. The id removes one.
    int addLowMemoryListener(std::function<void()> fn);
    void removeLowMemoryListener(int id);
    void notifyLowMemory();

    // Opens the memory-pressure watch; true when one is open. Where it listens:
    // - $MEMORY_PRESSURE_WATCH when set (systemd's memory-pressure protocol): a kernel pressure
    //   file, to which the trigger in $MEMORY_PRESSURE_WRITE (base64) is written, or a FIFO,
    //   every write to which is one notice; "/dev/null" turns the watch off;
    // - otherwise /proc/pressure/memory with the trigger kDefaultPressureTrigger.
    // The kernel then signals (POLLPRI) at most once per window while tasks stall on memory.
    static constexpr const char* kDefaultPressureTrigger = "some 200000 2000000";
    bool watchMemoryPressure();
    // The watched path, empty when none.
    const std::string& memoryPressureSource() const { return pressurePath_; }
    // Without blocking: when a notice has come in since the last call, runs the low-memory
    // listeners (once, however many came) and returns true. Call it once a frame.
    bool pollLowMemory();

    // ---- resources ----
    // Both run the installed handler (the engine's asset cache), and count the calls.
    void unloadUnusedAssets();
    void collectGarbage();
    void setUnloadHandler(std::function<void()> fn) { unload_ = std::move(fn); }
    void setCollectHandler(std::function<void()> fn) { collect_ = std::move(fn); }
    int unloadCount() const { return unloadCount_; }
    int collectCount() const { return collectCount_; }

    // ---- web addresses ----
    // Opens `url` in the browser. Refused (false, one log line) unless isSafeUrl(url).
    bool openUrl(std::string_view url);
    // "https://" followed by a host and printable ASCII only: no spaces, no control or
    // non-ASCII characters, at most 2048 characters.
    static bool isSafeUrl(std::string_view url);
    // Replaces the program starter (tests install one that starts nothing).
    void setSpawner(Spawner spawner) { spawner_ = std::move(spawner); }
    // Every address handed to the opener, in order.
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Collects finished opener processes; with `wait`, waits for all of them.
    void reapChildren(bool wait = false);

  private:
    std::string readFile(const std::filesystem::path& rel) const;
    std::filesystem::path sys(std::string_view rel) const;

    Log* log_;
    std::filesystem::path root_ = "/";
    std::optional<int> memoryMB_;
    std::optional<std::string> model_;
    mutable std::optional<int> readMemoryMB_;  // what the system said, once asked
    mutable std::optional<std::string> readModel_;
    std::optional<float> battery_;
    std::optional<bool> charging_;
    std::optional<int> refreshRate_;
    SafeAreaInsets safeArea_;

    std::vector<std::pair<int, std::function<void()>>> lowMemory_;
    int pressureFd_ = -1;
    bool pressureIsFifo_ = false;
    std::string pressurePath_;
    int nextListener_ = 1;
    std::function<void()> unload_, collect_;
    int unloadCount_ = 0, collectCount_ = 0;

    Spawner spawner_;
    std::vector<std::string> opened_;
    std::vector<pid_t> children_;
};

}  // namespace eng
