/*
 * Drives the platform services with scripted time, fake folders and recorded calls, then checks
 * what they traced, logged or returned. Most services take a trace or log pointer, so a test
 * builds that recorder first, acts through the service, and compares the recorder's contents with
 * an exact list. Adverts move only through update calls, which lets the tests place a grant or an
 * early close on a chosen frame. Device tests redirect a system root, environment variables or the
 * process spawner instead of touching the machine's own state. The last tests build the whole
 * headless set and reach the same objects both through its view and directly.
 */
#include "platform/base/recent.h"
#include "platform/services/services.h"
#include "platform/base/paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// mkdtemp overwrites the six X characters in place, hence the mutable string and not a temporary.
// An empty path means the folder could not be made. The caller removes the folder at the end of
// its test.
fs::path makeTempDir(const char* name) {
    std::string tmpl = (fs::path(::testing::TempDir()) / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the variable changes. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that was absent is removed again, not set to an empty string. Guards on the same
    // variable may be stacked in one scope: they are destroyed in reverse order, so the first
    // value comes back last.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    // Held as a pointer, not a copy, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    // Empty means the variable did not exist, which differs from existing with an empty value.
    std::optional<std::string> old_;
};

// Reduces the advert records to their result words, in the order they were emitted, so a whole
// advert sequence can be compared with one list.
std::vector<std::string> results(const eng::Trace& trace) {
    std::vector<std::string> out;
    for (const auto& r : trace.ofKind("advert")) out.push_back(r["result"]);
    return out;
}

// ---- trace and log ----

TEST(Trace, LinesHaveTimeKindThenFieldsInOrder) {
    eng::Trace trace;
    std::ostringstream sink;
    double now = 1.5;
    // The clock reads the local by reference, so assigning to it later changes the time stamped on
    // the next lines.
    trace.setClock([&] { return now; });
    trace.setSink(&sink);
    trace.emit("store", {{"key", "Coins"}, {"value", 5}});
    now = 2.25;
    // These fields clash with the two the trace writes itself. The expected line keeps the real
    // time 2.25 and kind state, drops both clashing fields and retains the name.
    trace.emit("state", {{"kind", "sneaky"}, {"t", 99}, {"name", "Playing"}});
    trace.emit("log", {{"text", std::string("bad \xff utf8")}});  // must not throw
    // A payload that is not an object has no field names, so it is expected under the name value.
    trace.emit("scene", json(3));
    // Compared as exact text, so field order and number format count too. The lone byte 0xFF is
    // not valid UTF-8 and comes out as the three bytes of the replacement character U+FFFD.
    const std::string expected =
        "{\"t\":1.5,\"kind\":\"store\",\"key\":\"Coins\",\"value\":5}\n"
        "{\"t\":2.25,\"kind\":\"state\",\"name\":\"Playing\"}\n"
        "{\"t\":2.25,\"kind\":\"log\",\"text\":\"bad \xEF\xBF\xBD utf8\"}\n"
        "{\"t\":2.25,\"kind\":\"scene\",\"value\":3}\n";
    EXPECT_EQ(sink.str(), expected);
    EXPECT_TRUE(trace.records().empty());  // recording is off
}

TEST(Trace, RecordsAndFiltersByKind) {
    eng::Trace trace;
    trace.emit("log", {{"text", "dropped"}});  // nowhere to go
    trace.setRecording(true);
    eng::Log log(&trace);
    log.write("Level Completed");
    trace.emit("state", {{"name", "Idle"}});
    // Two, not three: the line emitted before recording was switched on is not kept for later.
    ASSERT_EQ(trace.records().size(), 2u);
    const auto logs = trace.ofKind("log");
    ASSERT_EQ(logs.size(), 1u);
    // No clock was set on this trace, so its time is 0.0; the other exact comparisons in these
    // tests rely on that as well.
    EXPECT_EQ(logs[0].dump(), R"({"t":0.0,"kind":"log","text":"Level Completed"})");
    trace.clear();
    EXPECT_TRUE(trace.records().empty());
}

// ---- adverts ----

struct RewardCase {
    eng::AdsMode mode;
    double delay;
    std::vector<std::string> trace;  // advert results, in order
    // How many times the reward callback must have run once the advert is over.
    int grants;
};

class RewardedTest : public ::testing::TestWithParam<RewardCase> {};

// Runs once for each advert mode and delay in the list below, and checks the callback count, the
// trace and the list of calls against each other.
TEST_P(RewardedTest, CallbackOnlyOnGrantAndNeverInsideTheCall) {
    const RewardCase& c = GetParam();
    eng::Trace trace;
    trace.setRecording(true);
    eng::ScriptedAds ads(c.mode, c.delay, &trace);
    int grants = 0;
    ads.showRewarded("Bonus_Platform", [&] { ++grants; });
    // Holds for a delay of zero too: the grant waits for an update, so game code is not re-entered
    // while it is still inside its own request.
    EXPECT_EQ(grants, 0);
    EXPECT_EQ(ads.isShowing(), c.mode != eng::AdsMode::None);
    // Ten frames of 0.25 make 2.5 seconds. The longest delay, 2.0, is reached on the eighth frame,
    // and the two frames left over would reveal a second grant.
    for (int frame = 0; frame < 10; ++frame) ads.update(0.25);
    EXPECT_EQ(grants, c.grants);
    EXPECT_FALSE(ads.isShowing());
    EXPECT_EQ(results(trace), c.trace);
    for (const auto& r : trace.ofKind("advert")) {
        EXPECT_EQ(r["type"], "rewarded");
        EXPECT_EQ(r["placement"], "Bonus_Platform");
    }
    EXPECT_EQ(ads.calls.size(), c.trace.size());
}

INSTANTIATE_TEST_SUITE_P(
    Ads, RewardedTest,
    ::testing::Values(RewardCase{eng::AdsMode::Grant, 0, {"shown", "granted"}, 1},
                      RewardCase{eng::AdsMode::Grant, 2.0, {"shown", "granted"}, 1},
                      RewardCase{eng::AdsMode::Decline, 0, {"shown", "declined"}, 0},
                      RewardCase{eng::AdsMode::None, 0, {"unavailable"}, 0}));

TEST(Ads, ScriptedDelayAndOverlap) {
    eng::Trace trace;
    trace.setRecording(true);
    eng::ScriptedAds ads(eng::AdsMode::Grant, 1.0, &trace);
    int grants = 0;
    ads.showRewarded("Shop_Unlock", [&] {
        ++grants;
        ads.showInterstitial("Shop_Close");  // the callback may start the next advert
    });
    // The rewarded advert is still up, so this request is turned down at once and not queued: it
    // is traced as unavailable and does not appear later.
    ads.showInterstitial("Retry_Button");  // one at a time
    ads.update(0.5);
    EXPECT_EQ(grants, 0);
    ads.update(0.5);
    EXPECT_EQ(grants, 1);
    // The advert showing now is the one the callback started. The finished advert must therefore
    // be cleared before its callback runs, or this request would be turned down like the one for
    // Retry_Button.
    EXPECT_TRUE(ads.isShowing());
    ads.update(1.0);
    EXPECT_FALSE(ads.isShowing());
    ads.showBanner();
    EXPECT_TRUE(ads.bannerVisible());
    // The granted entry comes before Shop_Close, so a grant is recorded before its callback is
    // called.
    const std::vector<eng::AdCall> expected = {{"rewarded", "Shop_Unlock", "shown"},
                                               {"interstitial", "Retry_Button", "unavailable"},
                                               {"rewarded", "Shop_Unlock", "granted"},
                                               {"interstitial", "Shop_Close", "shown"},
                                               {"banner", "", "shown"}};
    EXPECT_EQ(ads.calls, expected);
    EXPECT_EQ(trace.ofKind("advert").size(), expected.size());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(ads.privacyPolicyUrl().rfind("https://", 0), 0u);
}

TEST(Ads, LocalOverlayGrantsOnlyWhenWatchedToTheEnd) {
    eng::Trace trace;
    trace.setRecording(true);
    eng::LocalAds ads(&trace);
    int grants = 0;
    ads.showRewarded("Reward_Panel", [&] { ++grants; });
    EXPECT_TRUE(ads.overlayActive());
    EXPECT_TRUE(ads.overlayRewarded());
    EXPECT_EQ(ads.placement(), "Reward_Panel");
    EXPECT_DOUBLE_EQ(ads.secondsLeft(), 3.0);
    ads.update(1.0);
    ads.update(1.5);
    // 3.0 less 1.0 and 1.5 leaves 0.5. These values are exact in binary, so the end falls
    // precisely on the next update of 0.5.
    EXPECT_DOUBLE_EQ(ads.secondsLeft(), 0.5);
    EXPECT_EQ(grants, 0);
    ads.update(0.5);
    EXPECT_EQ(grants, 1);
    EXPECT_FALSE(ads.overlayActive());

    // Closed early: declined, and later frames never grant it.
    ads.showRewarded("Shop_Unlock", [&] { ++grants; });
    // Stops 0.1 seconds short of the end, so the skip is what decides the outcome.
    ads.update(2.9);
    ads.skip();
    for (int i = 0; i < 5; ++i) ads.update(1.0);
    EXPECT_EQ(grants, 1);

    // An interstitial ends by itself.
    ads.showInterstitial("Finish_Line");
    ads.update(3.0);
    EXPECT_FALSE(ads.isShowing());
    // The interstitial adds a single shown entry; its end leaves no line in the trace.
    EXPECT_EQ(results(trace),
              (std::vector<std::string>{"shown", "granted", "shown", "declined", "shown"}));
}

// ---- analytics and vibration ----

TEST(Analytics, TracesAndRecordsEvents) {
    eng::Trace trace;
    trace.setRecording(true);
    eng::RecordingAnalytics a(&trace);
    a.custom(eng::AnalyticsKind::GameData, {"Level_3", "Completed"});
    a.progression(eng::Progression::Fail, "Level_3");
    EXPECT_EQ(trace.records()[0].dump(),
              R"({"t":0.0,"kind":"analytics","type":"GameData","values":["Level_3","Completed"]})");
    EXPECT_EQ(trace.records()[1].dump(),
              R"({"t":0.0,"kind":"progression","status":"Fail","name":"Level_3"})");
    ASSERT_EQ(a.customs.size(), 1u);
    EXPECT_EQ(a.customs[0], (eng::RecordingAnalytics::Custom{eng::AnalyticsKind::GameData,
                                                             {"Level_3", "Completed"}}));
    EXPECT_EQ(a.progressions[0],
              (eng::RecordingAnalytics::Step{eng::Progression::Fail, "Level_3"}));
}

TEST(Analytics, LocalAppendsJsonLines) {
    const fs::path dir = makeTempDir("chonk-analytics");
    const fs::path file = dir / "analytics.jsonl";
    {
        eng::LocalAnalytics a(file);
        a.custom(eng::AnalyticsKind::Extras, {"Upgrade", "Speed", "Coins"});
    }
    // The first writer is destroyed before this one opens the file, so both lines surviving shows
    // that opening does not truncate.
    eng::LocalAnalytics again(file);  // a later run appends
    again.progression(eng::Progression::Start, "Level_1");
    std::ifstream in(file);
    std::vector<json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(json::parse(l));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "analytics");
    EXPECT_EQ(lines[0]["type"], "Extras");
    EXPECT_EQ(lines[0]["values"], json({"Upgrade", "Speed", "Coins"}));
    EXPECT_EQ(lines[1]["status"], "Start");
    EXPECT_EQ(lines[1]["name"], "Level_1");
    // The time comes from the real run, so only its type can be checked.
    EXPECT_TRUE(lines[1]["time"].is_string());

    eng::RecordingLog log;
    // The parent folder does not exist, so the file cannot be opened. Two events follow, to show
    // that the complaint is not repeated.
    eng::LocalAnalytics broken(dir / "missing" / "x.jsonl", nullptr, &log);
    broken.custom(eng::AnalyticsKind::Extras, {"a"});
    broken.custom(eng::AnalyticsKind::Extras, {"b"});
    EXPECT_EQ(log.lines.size(), 1u);  // said once, never thrown
    fs::remove_all(dir);
}

TEST(Vibration, TracesEachRequest) {
    eng::Trace trace;
    trace.setRecording(true);
    eng::Vibration v(&trace);
    v.vibrate(20);
    v.vibratePattern({50, 0, 30}, 1);
    EXPECT_TRUE(v.repeating());
    v.cancel();
    EXPECT_FALSE(v.repeating());
    // The pattern has two entries, so index 7 lies outside it and is traced as -1. The negative
    // duration is traced as 0.
    v.vibratePattern({10, -5}, 7);  // out-of-range repeat plays once
    EXPECT_FALSE(v.repeating());
    std::vector<std::string> lines;
    for (const auto& r : trace.ofKind("vibration")) lines.push_back(r.dump());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"t":0.0,"kind":"vibration","ms":20})",
                         R"({"t":0.0,"kind":"vibration","pattern":[50,0,30],"repeat":1})",
                         R"({"t":0.0,"kind":"vibration","cancel":true})",
                         R"({"t":0.0,"kind":"vibration","pattern":[10,0],"repeat":-1})"}));
}

// ---- device ----

TEST(Device, ReadsLinuxFactsAndOverrides) {
    const fs::path root = makeTempDir("chonk-sysroot");
    // Writes a file under the fake root, replacing earlier contents. The stream is a temporary
    // that closes at the end of the statement, so the text is on disk before the device reads it.
    // The path must be relative, since joining an absolute one would discard the root.
    auto put = [&](const char* rel, const char* text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    };
    eng::Device d;
    d.setSystemRoot(root);
    // With an empty root each fact falls back to a fixed answer: 0 MB, Unknown, -1 for the
    // battery, not charging and 60 Hz.
    EXPECT_EQ(d.systemMemoryMB(), 0);
    EXPECT_EQ(d.model(), "Unknown");
    EXPECT_EQ(d.batteryLevel(), -1.0f);
    EXPECT_FALSE(d.isCharging());
    EXPECT_EQ(d.refreshRate(), 60);

    put("proc/meminfo", "MemFree:  1000 kB\nMemTotal:       3985716 kB\n");
    put("sys/devices/virtual/dmi/id/product_name", "ThinkPad X1\n");
    put("sys/class/power_supply/AC/type", "Mains\n");
    put("sys/class/power_supply/AC/status", "Charging\n");  // only batteries count
    put("sys/class/power_supply/BAT0/type", "Battery\n");
    put("sys/class/power_supply/BAT0/capacity", "42\n");
    put("sys/class/power_supply/BAT0/status", "Discharging\n");
    // 3985716 kB divided by 1024 is 3892.3, cut to 3892. The MemFree line placed first shows that
    // the entry is found by its label, not its position.
    EXPECT_EQ(d.systemMemoryMB(), 3892);
    EXPECT_EQ(d.model(), "ThinkPad X1");
    EXPECT_FLOAT_EQ(d.batteryLevel(), 0.42f);
    EXPECT_FALSE(d.isCharging());
    // The same device object sees the new status, so the battery state must be read again on each
    // call.
    put("sys/class/power_supply/BAT0/status", "Charging\n");
    EXPECT_TRUE(d.isCharging());
    put("sys/class/power_supply/BAT0/status", "Full\n");
    EXPECT_FALSE(d.isCharging()) << "a full battery is not charging";

    d.overrideMemoryMB(2048);
    d.overrideModel("Test Phone");
    d.overrideBatteryLevel(0.5f);
    d.overrideCharging(false);
    d.overrideRefreshRate(120);
    // The files under the root still hold the earlier values, so an override wins over what the
    // system reports.
    EXPECT_EQ(d.systemMemoryMB(), 2048);
    EXPECT_EQ(d.model(), "Test Phone");
    EXPECT_EQ(d.batteryLevel(), 0.5f);
    EXPECT_FALSE(d.isCharging());
    EXPECT_EQ(d.refreshRate(), 120);
    fs::remove_all(root);
}

TEST(Device, LowMemoryListenersAndResourceHooks) {
    eng::Device d;
    std::vector<int> order;
    d.addLowMemoryListener([&] { order.push_back(1); });
    // The returned number is the handle for removing this listener later, without disturbing the
    // order of the others.
    const int second = d.addLowMemoryListener([&] { order.push_back(2); });
    d.addLowMemoryListener([&] { order.push_back(3); });
    d.notifyLowMemory();
    d.removeLowMemoryListener(second);
    d.notifyLowMemory();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));

    int unloaded = 0;
    d.setUnloadHandler([&] { ++unloaded; });
    d.unloadUnusedAssets();
    d.collectGarbage();
    // Collecting garbage has its own counter and does not call the unload handler, so one unload
    // and one collection leave this at 1.
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(d.unloadCount(), 1);
    EXPECT_EQ(d.collectCount(), 1);
}

// The memory-pressure watch as the service manager's protocol sets it up: a FIFO where every
// write is one notice, a pressure file that gets the decoded trigger, and /dev/null for none.
TEST(Device, MemoryPressureWatchDeliversEachNoticeOnceToTheListeners) {
    const fs::path dir = makeTempDir("pressure");
    const fs::path fifo = dir / "memory.pressure";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ScopedEnv watch("MEMORY_PRESSURE_WATCH", fifo.c_str());
    // Clears any trigger inherited from the environment, so the first device is set up with a
    // watch path alone.
    ScopedEnv write("MEMORY_PRESSURE_WRITE", nullptr);
    eng::Device d;
    int notices = 0;
    d.addLowMemoryListener([&] { ++notices; });
    EXPECT_FALSE(d.pollLowMemory()) << "nothing to poll before the watch is open";
    // The watch must be open before anything is written: opening a FIFO for writing blocks until
    // it has a reader, so the streams below would hang.
    ASSERT_TRUE(d.watchMemoryPressure());
    EXPECT_EQ(d.memoryPressureSource(), fifo.string());
    EXPECT_FALSE(d.pollLowMemory());
    {
        std::ofstream(fifo) << "low\nlower\n";  // two lines in one go: one notice
    }
    EXPECT_TRUE(d.pollLowMemory());
    EXPECT_FALSE(d.pollLowMemory());
    // The earlier writer has closed its end by now; the watch must outlast that and still report a
    // new one.
    std::ofstream(fifo) << "again\n";
    EXPECT_TRUE(d.pollLowMemory());
    EXPECT_EQ(notices, 2);

    // A pressure file gets the trigger of MEMORY_PRESSURE_WRITE, decoded, with its final zero.
    const fs::path file = dir / "pressure";
    std::ofstream(file).close();
    ScopedEnv watchFile("MEMORY_PRESSURE_WATCH", file.c_str());
    ScopedEnv trigger("MEMORY_PRESSURE_WRITE", "c29tZSAxMDAwMDAgMjAwMDAwMA==");
    eng::Device e;
    ASSERT_TRUE(e.watchMemoryPressure());
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    // The explicit length 20 counts the 19 visible characters and the zero that ends the literal;
    // without it the comparison would leave that zero out.
    EXPECT_EQ(written, std::string("some 100000 2000000", 20));
    EXPECT_FALSE(e.pollLowMemory()) << "a plain file never signals pressure";

    ScopedEnv off("MEMORY_PRESSURE_WATCH", "/dev/null");
    eng::Device none;
    EXPECT_FALSE(none.watchMemoryPressure());
    EXPECT_TRUE(none.memoryPressureSource().empty());
    fs::remove_all(dir);
}

TEST(Device, OpenUrlRefusesAnythingButPlainHttps) {
    eng::RecordingLog log;
    eng::Device d(&log);
    std::vector<std::vector<std::string>> spawned;
    // Takes the place of starting a process: it keeps the argument list and reports success, so no
    // browser opens.
    d.setSpawner([&](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return true;
    });
    // Covers other schemes, a missing host, leading or inner spaces, control characters, non-ASCII
    // bytes and excessive length. The entry with an embedded zero gives its length, 27, because a
    // plain literal would be cut at the zero: 25 characters of address, the zero and the x.
    const std::string refused[] = {
        "http://chonkrun.example/privacy",
        "https://",
        "https:///etc/passwd",
        "ftp://chonkrun.example",
        "javascript:alert(1)",
        "file:///etc/passwd",
        " https://chonkrun.example",
        "https://chonkrun.example/a b",
        "https://chonkrun.example/; rm -rf ~",
        "https://chonkrun.example/\nrm",
        "https://chonkrun.example/\t",
        "https://chonkrun.example/\x7f",
        std::string("https://chonkrun.example/\0x", 27),
        "https://chonkrun.example/caf\xc3\xa9",
        "https://chonkrun.example/" + std::string(3000, 'a'),
    };
    for (const std::string& url : refused) EXPECT_FALSE(d.openUrl(url)) << url;
    EXPECT_TRUE(spawned.empty());
    // One log line for each refused address, so a refusal is not silent.
    EXPECT_EQ(log.lines.size(), std::size(refused));

    // Shell characters are harmless without a shell: the address is one argument, unchanged.
    const std::string url = "https://chonkrun.example/p;q=$(id)&r=`id`|x";
    EXPECT_TRUE(d.openUrl(url));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", url}));
    EXPECT_EQ(d.openedUrls(), (std::vector<std::string>{url}));
}

TEST(Device, OpenUrlStartsTheOpenerWithoutAShell) {
    // A stand-in opener earlier in PATH writes the arguments it got, one per line.
    const fs::path dir = makeTempDir("chonk-opener");
    const fs::path got = dir / "args.txt";
    const fs::path pwned = dir / "pwned";
    {
        std::ofstream script(dir / "xdg-open");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << got.string()
               << "'; done\n";
    }
    // The opener is found and run as a program, so it needs the execute permission that a newly
    // written file lacks.
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const std::string path = dir.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ScopedEnv env("PATH", path.c_str());

    eng::Device d;
    // The address would create the marker file if a shell ever interpreted it. It uses ${IFS} in
    // place of spaces because an address with a space is refused before anything starts.
    const std::string url = "https://chonkrun.example/x;touch${IFS}" + pwned.string() + "&$(touch" +
                            "${IFS}" + pwned.string() + ")";
    ASSERT_TRUE(d.openUrl(url));
    // The opener runs as a separate process, so it has to finish before its output file is read.
    d.reapChildren(true);
    std::ifstream in(got);
    std::vector<std::string> args;
    for (std::string l; std::getline(in, l);) args.push_back(l);
    // The script writes one line per argument, so an address split into pieces would show up as
    // extra lines.
    EXPECT_EQ(args, (std::vector<std::string>{url}));
    EXPECT_FALSE(fs::exists(pwned));
    fs::remove_all(dir);
}

// ---- data folder and the headless set ----

TEST(Paths, UserDataDirFollowsXdg) {
    const fs::path root = makeTempDir("chonk-xdg");
    {
        ScopedEnv xdg("XDG_DATA_HOME", (root / "data").c_str());
        EXPECT_EQ(eng::userDataDir(), root / "data" / "chonkrun");
        EXPECT_TRUE(fs::is_directory(root / "data" / "chonkrun"));
    }
    // Unset, empty and relative values must all fall back to the folder under HOME. The cast gives
    // the list a single element type, which a bare nullptr beside string literals would not allow.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv home("HOME", root.c_str());
        ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
        EXPECT_EQ(eng::userDataDir(), root / ".local" / "share" / "chonkrun");
    }
    EXPECT_TRUE(fs::is_directory(root / ".local" / "share" / "chonkrun"));
    fs::remove_all(root);
}

TEST(ServiceSet, HeadlessSetIsCompleteAndSeeded) {
    eng::ServiceOptions o;
    o.ads = eng::AdsMode::Decline;
    o.seed = 77;
    eng::ServiceSet set(o);
    const eng::Services s = set.view();
    EXPECT_TRUE(s.trace && s.log && s.store && s.random && s.ads && s.analytics && s.vibration &&
                s.device);
    // A second generator with the same seed must give the same first number, which shows that the
    // option reaches the set's own generator.
    eng::Random same(77);
    EXPECT_EQ(s.random->range(0, 1000000), same.range(0, 1000000));
    EXPECT_TRUE(s.store->persistent());
    s.store->setInt("Coins", 5);
    EXPECT_EQ(s.store->getInt("Coins"), 5);
    EXPECT_TRUE(s.device->openUrl("https://chonkrun.example/privacy"));  // recorded, not opened
    EXPECT_EQ(set.device.openedUrls().size(), 1u);
    s.log->write("hello");
    s.analytics->custom(eng::AnalyticsKind::GameData, {"Level_1", "Start"});
    s.ads->showBanner();
    // The log line, the analytics event and the banner leave one record each; the store write and
    // the opened address add none.
    EXPECT_EQ(set.trace.records().size(), 3u);
    EXPECT_EQ(set.log.lines, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(set.ads.mode(), eng::AdsMode::Decline);
}

// The headless set runs for hours in soaks: what its recorders keep stays bounded, newest last.
TEST(ServiceSet, RecordersKeepTheLatestEntriesOnly) {
    eng::ServiceOptions o;
    o.recordTrace = false;  // as the headless runner does
    eng::ServiceSet set(o);
    const eng::Services s = set.view();
    // Goes well past the limit, to force several trims, and the extra 3 keeps the run from ending
    // on an exact multiple of it.
    const int n = static_cast<int>(eng::kRecentLimit) * 5 + 3;
    for (int i = 0; i < n; ++i) {
        const std::string tag = std::to_string(i);
        s.log->write(tag);
        s.analytics->custom(eng::AnalyticsKind::GameData, {tag});
        s.analytics->progression(eng::Progression::Start, tag);
        s.ads->showBanner();
        s.device->openUrl("https://chonkrun.example/" + tag);
    }
    const std::string last = std::to_string(n - 1);
    // Between one and two limits is accepted, so a recorder may let entries pile up and drop them
    // in blocks instead of at each addition.
    auto bounded = [](size_t size) {
        return size >= eng::kRecentLimit && size <= 2 * eng::kRecentLimit;
    };
    EXPECT_TRUE(bounded(set.log.lines.size())) << set.log.lines.size();
    EXPECT_EQ(set.log.lines.back(), last);
    EXPECT_EQ(set.log.lines[set.log.lines.size() - 2], std::to_string(n - 2)) << "in order";
    EXPECT_TRUE(bounded(set.analytics.customs.size())) << set.analytics.customs.size();
    EXPECT_EQ(set.analytics.customs.back().values, std::vector<std::string>{last});
    EXPECT_TRUE(bounded(set.analytics.progressions.size()));
    EXPECT_EQ(set.analytics.progressions.back().name, last);
    EXPECT_TRUE(bounded(set.ads.calls.size())) << set.ads.calls.size();
    EXPECT_TRUE(bounded(set.device.openedUrls().size()));
    EXPECT_EQ(set.device.openedUrls().back(), "https://chonkrun.example/" + last);
}

}  // namespace
