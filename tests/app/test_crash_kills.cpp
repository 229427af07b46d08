// The game killed at any moment of a won level keeps what the player won: the real simulator
// plays level 1 from its reference script, each run with a save folder of its own, and ends
// itself with SIGKILL at a moment of game time spread over the run, its reward panel and its
// pay-out (--kill-at). Every store left behind must open, pass the integrity check and hold one
// of three states: the level not yet won; won with its reward pending; won and paid. Starting
// the game again on each store pays a pending reward once and changes nothing else.
#include "platform/base/log.h"
#include "platform/services/store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kSim = fs::path(CHONK_BINARY_DIR) / "chonkrun-sim";
const fs::path kScript = fs::path(CHONK_SOURCE_DIR) / "tests" / "levels" / "level_01.input";

// Runs of the simulator side by side, at most `parallel` at once; returns each run's wait status.
std::vector<int> RunAll(const std::vector<std::vector<std::string>>& runs, size_t parallel) {
    std::vector<int> status(runs.size(), -1);
    std::map<pid_t, size_t> running;
    size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && running.size() < parallel) {
            std::vector<std::string> args = runs[next];
            args.insert(args.begin(), kSim.string());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = 0;
            const int rc = posix_spawn(&pid, kSim.c_str(), &quiet, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&quiet);
            if (rc != 0) {
                ADD_FAILURE() << "cannot start " << kSim;
                return status;
            }
            running[pid] = next++;
        }
        int st = 0;
        const pid_t done = waitpid(-1, &st, 0);
        if (done < 0) break;
        if (auto it = running.find(done); it != running.end()) {
            status[it->second] = st;
            running.erase(it);
        }
    }
    return status;
}

// What a store says about the level and its reward.
struct Saved {
    bool opened = false;
    bool intact = false;
    std::vector<std::string> log;
    int visible = 0, core = 0, coins = 0, pending = 0;
};

Saved Read(const fs::path& dir) {
    Saved s;
    eng::RecordingLog log;
    eng::Store store;
    // A damaged file would be moved aside (and a fresh store made) with a log line: both count.
    s.opened = store.open(dir / "save.db", &log);
    s.intact = store.integrityOk();
    s.log = log.lines;
    s.visible = store.getInt("VisibleCoreLevelNo", 1);
    s.core = store.getInt("CoreLevelNo", 0);
    s.coins = store.getInt("Coins", 0);
    s.pending = store.getInt("PendingRewardCoins", 0);
    return s;
}

std::string Describe(const Saved& s) {
    std::ostringstream o;
    o << "VisibleCoreLevelNo " << s.visible << ", CoreLevelNo " << s.core << ", Coins " << s.coins
      << ", PendingRewardCoins " << s.pending;
    return o.str();
}

enum class State { NotWon, Pending, Paid, Broken };

State Classify(const Saved& s, int base, int paid) {
    if (s.visible == 1 && s.core == 0 && s.coins == 0 && s.pending == 0) return State::NotWon;
    if (s.visible == 2 && s.core == 1 && s.coins == 0 && s.pending == base) return State::Pending;
    if (s.visible == 2 && s.core == 1 && s.coins == paid && s.pending == 0) return State::Paid;
    return State::Broken;
}

class CrashKills : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kSim)) << kSim << " is built with the tests";
        std::string tmpl = (fs::path(::testing::TempDir()) / "chonk-crash-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

std::vector<std::string> PlayLevel1(const fs::path& dir, const char* ads) {
    return {"--level",    "1",     "--input", kScript.string(), "--save-dir",
            dir.string(), "--ads", ads,       "--max-seconds",  "31"};
}

TEST_F(CrashKills, AKillAnywhereInAWonLevelKeepsTheRewardWithTheLevel) {
    constexpr size_t kParallel = 8;
    // The uninterrupted runs give the two pay-outs: the advert claim (granted) and the plain
    // claim (the advert declined, then "No thanks").
    const std::vector<int> ref =
        RunAll({PlayLevel1(root / "granted", "grant"), PlayLevel1(root / "declined", "decline")},
               kParallel);
    ASSERT_TRUE(WIFEXITED(ref[0]) && WEXITSTATUS(ref[0]) == 0);
    ASSERT_TRUE(WIFEXITED(ref[1]) && WEXITSTATUS(ref[1]) == 0);
    const Saved granted = Read(root / "granted"), declined = Read(root / "declined");
    const int base = declined.coins;
    const int multiplied = granted.coins;
    ASSERT_GT(base, 0) << Describe(declined);
    ASSERT_GE(multiplied, 2 * base) << Describe(granted);
    ASSERT_EQ(Classify(granted, base, multiplied), State::Paid);
    ASSERT_EQ(Classify(declined, base, base), State::Paid);

    // 100 moments: half over the run to the win (about 23.6 s), half over the reward panel,
    // the claim at 25.6 s (the plain one at 27.1 s), the count, the fade, the reload and the
    // next level's menu. Runs alternate between granted and declined adverts.
    constexpr int kKills = 100;
    std::vector<double> at;
    for (int k = 0; k < kKills / 2; ++k) at.push_back(0.2 + k * (23.4 / (kKills / 2)));
    for (int k = 0; k < kKills / 2; ++k) at.push_back(23.6 + k * (6.4 / (kKills / 2 - 1)));
    std::vector<std::vector<std::string>> runs;
    for (int k = 0; k < kKills; ++k) {
        std::vector<std::string> args =
            PlayLevel1(root / ("kill_" + std::to_string(k)), k % 2 ? "decline" : "grant");
        args.push_back("--kill-at");
        args.push_back(std::to_string(at[static_cast<size_t>(k)]));
        runs.push_back(std::move(args));
    }
    const std::vector<int> killed = RunAll(runs, kParallel);

    // Each store, then the next start on it (from the splash, as the player would open the game).
    int sound = 0, notWon = 0, pending = 0, paid = 0;
    std::vector<std::vector<std::string>> restarts;
    std::vector<State> before(kKills, State::Broken);
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("killed at " + std::to_string(at[static_cast<size_t>(k)]) + " s");
        const int st = killed[static_cast<size_t>(k)];
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the run was killed";
        const fs::path dir = root / ("kill_" + std::to_string(k));
        const Saved s = Read(dir);
        EXPECT_TRUE(s.opened && s.intact && s.log.empty()) << (s.log.empty() ? "" : s.log.front());
        const State state = Classify(s, base, k % 2 ? base : multiplied);
        EXPECT_NE(state, State::Broken) << Describe(s);
        before[static_cast<size_t>(k)] = state;
        if (s.opened && s.intact && s.log.empty() && state != State::Broken) ++sound;
        notWon += state == State::NotWon;
        pending += state == State::Pending;
        paid += state == State::Paid;
        restarts.push_back({"--save-dir", dir.string(), "--max-seconds", "8"});
    }
    const std::vector<int> restarted = RunAll(restarts, kParallel);
    int pendingPaid = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("killed at " + std::to_string(at[static_cast<size_t>(k)]) + " s, restarted");
        const int st = restarted[static_cast<size_t>(k)];
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        const Saved s = Read(root / ("kill_" + std::to_string(k)));
        const State was = before[static_cast<size_t>(k)];
        // A pending reward is the plain one, paid once; the other states stay as they were.
        const int expectPaid = was == State::Pending ? base : k % 2 ? base : multiplied;
        const State now = Classify(s, base, expectPaid);
        EXPECT_EQ(now, was == State::Pending ? State::Paid : was) << Describe(s);
        if (was == State::Pending && now == State::Paid && s.coins == base) ++pendingPaid;
    }
    std::ostringstream figures;
    figures << sound << " of " << kKills << " stores sound; " << notWon << " not won, " << pending
            << " pending (" << pendingPaid << " paid at the next start), " << paid << " paid";
    std::printf("crash kills: %s\n", figures.str().c_str());
    RecordProperty("figures", figures.str());
    EXPECT_EQ(sound, kKills);
    // The moments reach every stage: before the win, on the reward panel, after the pay-out.
    EXPECT_GE(notWon, 10);
    EXPECT_GE(pending, 5);
    EXPECT_EQ(pendingPaid, pending);
    EXPECT_GE(paid, 10);
}

}  // namespace
