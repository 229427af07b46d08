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

// ---- purchases and failed commits ------------------------------------------------------------

using Values = std::map<std::string, int>;

Values ReadAll(const fs::path& dir, bool* intact = nullptr) {
    eng::RecordingLog log;
    eng::Store store;
    store.open(dir / "save.db", &log);
    if (intact) *intact = store.integrityOk() && log.lines.empty();
    Values v;
    for (const char* key : {"Coins", "CoreLevelNo", "VisibleCoreLevelNo", "PendingRewardCoins",
                            "CurrentCharacter", "Character_0", "Character_1", "Character_2",
                            "UpgradeStartFat", "UpgradeSpeed", "NextUnlockLevels"})
        if (store.hasKey(key)) v[key] = store.getInt(key);
    return v;
}

std::string Show(const Values& v) {
    std::ostringstream o;
    for (const auto& [k, n] : v) o << k << "=" << n << " ";
    return o.str();
}

void Seed(const fs::path& dir, const Values& v) {
    eng::Store store;
    ASSERT_TRUE(store.open(dir / "save.db", nullptr));
    eng::Store::Batch batch(&store);
    for (const auto& [k, n] : v) store.setInt(k, n);
}

void WriteScript(const fs::path& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The moments a purchase run may leave: the states after each whole purchase, in order. A kill
// must leave exactly one of them.
size_t MomentOf(const Values& v, const std::vector<Values>& moments) {
    for (size_t i = 0; i < moments.size(); ++i)
        if (moments[i] == v) return i;
    return moments.size();
}

// Adds `more` to `base` (a later moment is the earlier one with some keys changed).
Values With(Values base, const Values& more) {
    for (const auto& [k, n] : more) base[k] = n;
    return base;
}

struct Scenario {
    const char* name;
    Values seed;
    std::vector<std::string> args;  // the simulator's options besides the save folder
    std::string script;
    // The whole-purchase moments, first to last (the last is the uninterrupted run's end).
    std::vector<Values> moments;
};

// From the menu with 5 000 coins at level 4: a skin for 250 coins, a skin for an advert, the
// start-fat upgrade for 1 000 coins and then for an advert, the speed upgrade for 1 000 coins.
Scenario MenuPurchases() {
    Scenario s{"menu purchases",
               {{"Coins", 5000}, {"VisibleCoreLevelNo", 4}, {"CoreLevelNo", 3}},
               {"--ads", "grant", "--max-seconds", "14"},
               "6.5 tap 160 710\n"     // the shop
               "7.5 tap 461 1202\n"    // skin 1 for coins
               "8.5 tap 969 1202\n"    // skin 2 for an advert
               "9.5 tap 540 1790\n"    // close the shop
               "10.5 tap 190 1818\n"   // start fat for coins
               "11.5 tap 190 1818\n"   // start fat for an advert
               "12.5 tap 540 1818\n",  // speed for coins
               {}};
    // Opening the shop marks skin 0 as the chosen one (a key of its own, before any purchase).
    const Values m0 = s.seed;
    const Values m0b = With(m0, {{"Character_0", 2}});
    const Values m1 = With(
        m0b, {{"Coins", 4750}, {"Character_0", 1}, {"Character_1", 2}, {"CurrentCharacter", 1}});
    const Values m2 = With(m1, {{"Character_1", 1}, {"Character_2", 2}, {"CurrentCharacter", 2}});
    const Values m3 = With(m2, {{"Coins", 3750}, {"UpgradeStartFat", 2}});
    const Values m4 = With(m3, {{"UpgradeStartFat", 3}});
    const Values m5 = With(m4, {{"Coins", 2750}, {"UpgradeSpeed", 2}});
    s.moments = {m0, m0b, m1, m2, m3, m4, m5};
    return s;
}

// Level 1 won with the next-unlock bar one level from full: the level's win, the skin claimed
// on the pop-up, the multiplied reward paid, the next level's start.
Scenario ClaimAndPayOut() {
    std::string script;
    std::FILE* f = std::fopen(kScript.c_str(), "r");
    char line[256];
    while (f && std::fgets(line, sizeof line, f)) {
        const double t = std::atof(line);
        if (line[0] != '#' && t >= 24) break;
        script += line;
    }
    if (f) std::fclose(f);
    // The skin's claim once the pop-up's guard has passed, then the reward's claim with the
    // advert while the needle is on x4.
    script += "24.13 up\n27.2 tap 540 1110\n28.05 tap 540 1290\n";
    Scenario s{"claim and pay-out",
               {{"NextUnlockLevels", 2}},
               {"--level", "1", "--ads", "grant", "--max-seconds", "34"},
               script,
               {}};
    const Values m0 = s.seed;
    const Values m1 = With(m0, {{"CoreLevelNo", 0}, {"VisibleCoreLevelNo", 1}});
    // The reward is read from the uninterrupted run (see Reference below).
    s.moments = {m0, m1};
    return s;
}

class PurchaseKills : public CrashKills {
  protected:
    // Runs the scenario on a fresh seeded folder per entry of `extra`; returns the wait statuses.
    std::vector<int> Play(const Scenario& sc, const std::string& tag,
                          const std::vector<std::vector<std::string>>& extra) {
        const fs::path script = root / (tag + ".input");
        WriteScript(script, sc.script);
        std::vector<std::vector<std::string>> runs;
        for (size_t i = 0; i < extra.size(); ++i) {
            const fs::path dir = root / (tag + "_" + std::to_string(i));
            fs::create_directories(dir);
            Seed(dir, sc.seed);
            std::vector<std::string> args = sc.args;
            args.insert(args.end(), {"--save-dir", dir.string(), "--input", script.string()});
            args.insert(args.end(), extra[i].begin(), extra[i].end());
            runs.push_back(std::move(args));
        }
        return RunAll(runs, 8);
    }
    fs::path Dir(const std::string& tag, size_t i) const {
        return root / (tag + "_" + std::to_string(i));
    }
};

// The claim scenario's later moments, from its uninterrupted run: won with the reward pending,
// the level counted towards the next skin, the skin claimed, the reward paid.
void CompleteClaimMoments(Scenario& sc, const Values& end) {
    const Values won = With(sc.moments.back(), {{"CoreLevelNo", 1},
                                                {"VisibleCoreLevelNo", 2},
                                                {"PendingRewardCoins", end.at("Coins") / 4}});
    // The reward panel counts the level towards the next skin as it opens.
    const Values counted = With(won, {{"NextUnlockLevels", 3}});
    // The claim also keeps the classic skin owned, which a save whose shop never opened had
    // not written yet.
    const Values claimed = With(
        counted,
        {{"Character_0", 1}, {"Character_1", 2}, {"CurrentCharacter", 1}, {"NextUnlockLevels", 0}});
    const Values paid = With(claimed, {{"Coins", end.at("Coins")}, {"PendingRewardCoins", 0}});
    sc.moments.insert(sc.moments.end(), {won, counted, claimed, paid});
}

TEST_F(PurchaseKills, AKillAtAnyWritePointLeavesEveryPurchaseWholeOrNotAtAll) {
    for (Scenario sc : {MenuPurchases(), ClaimAndPayOut()}) {
        SCOPED_TRACE(sc.name);
        const std::string tag = sc.name[0] == 'm' ? "menu" : "claim";
        const std::vector<int> ref = Play(sc, tag + "_ref", {{}});
        ASSERT_TRUE(WIFEXITED(ref[0]) && WEXITSTATUS(ref[0]) == 0);
        const Values end = ReadAll(Dir(tag + "_ref", 0));
        if (tag == "claim") {
            // The advert's claim pays four times the level's reward.
            ASSERT_GT(end.count("Coins"), 0u) << Show(end);
            ASSERT_EQ(end.at("Coins") % 4, 0) << Show(end);
            CompleteClaimMoments(sc, end);
        }
        ASSERT_EQ(end, sc.moments.back()) << Show(end);

        // Every write point in turn, until a run outlives them all.
        int points = 0, reached = 0;
        std::vector<int> seen(sc.moments.size(), 0);
        bool outlived = false;
        for (int first = 1; !outlived && first < 400; first += 16) {
            std::vector<std::vector<std::string>> kills;
            for (int k = first; k < first + 16; ++k)
                kills.push_back({"--kill-at-write", std::to_string(k)});
            const std::string round = tag + "_k" + std::to_string(first);
            const std::vector<int> st = Play(sc, round, kills);
            for (size_t i = 0; i < kills.size(); ++i) {
                SCOPED_TRACE("killed at write point " + std::to_string(first + int(i)));
                if (WIFEXITED(st[i]) && WEXITSTATUS(st[i]) == 0) {
                    outlived = true;
                    continue;
                }
                ASSERT_TRUE(WIFSIGNALED(st[i]) && WTERMSIG(st[i]) == SIGKILL);
                ++points;
                bool intact = false;
                const Values v = ReadAll(Dir(round, i), &intact);
                EXPECT_TRUE(intact);
                const size_t m = MomentOf(v, sc.moments);
                EXPECT_LT(m, sc.moments.size()) << "a mix of moments: " << Show(v);
                if (m < sc.moments.size() && intact) {
                    ++reached;
                    ++seen[m];
                }
            }
        }
        EXPECT_TRUE(outlived) << "the last write point was reached";
        std::printf("%s: %d of %d write points leave a whole moment\n", sc.name, reached, points);
        EXPECT_EQ(reached, points);
        // Every moment is met: the kills reach every purchase.
        for (size_t m = 0; m < seen.size(); ++m) EXPECT_GT(seen[m], 0) << "moment " << m;
    }
}

TEST_F(PurchaseKills, AFailedCommitIsWrittenWithTheNextAndThePlayEndsAsWithoutIt) {
    for (Scenario sc : {MenuPurchases(), ClaimAndPayOut()}) {
        SCOPED_TRACE(sc.name);
        const std::string tag = sc.name[0] == 'm' ? "menu" : "claim";
        const std::vector<int> ref = Play(sc, tag + "_ref", {{}});
        ASSERT_TRUE(WIFEXITED(ref[0]) && WEXITSTATUS(ref[0]) == 0);
        const Values end = ReadAll(Dir(tag + "_ref", 0));

        // Each commit attempt fails once in its own run; then one run where two in a row fail.
        constexpr int kCommits = 24;  // more than either scenario makes
        std::vector<std::vector<std::string>> faults;
        for (int n = 1; n <= kCommits; ++n) faults.push_back({"--fail-commit", std::to_string(n)});
        faults.push_back({"--fail-commit", "3", "--fail-commit", "4"});
        const std::vector<int> st = Play(sc, tag + "_f", faults);
        for (size_t i = 0; i < faults.size(); ++i) {
            SCOPED_TRACE("failed commit " + faults[i][1]);
            EXPECT_TRUE(WIFEXITED(st[i]) && WEXITSTATUS(st[i]) == 0);
            bool intact = false;
            const Values v = ReadAll(Dir(tag + "_f", i), &intact);
            EXPECT_TRUE(intact);
            // No coin made twice or lost, no level advanced unpaid, no purchase split.
            EXPECT_EQ(v, end) << Show(v);
        }

        // A failed commit followed by a kill: the file holds the moment before the failure or
        // a later whole one.
        if (tag == "claim") CompleteClaimMoments(sc, end);
        std::vector<std::vector<std::string>> both;
        for (int n = 1; n <= 12; ++n)
            both.push_back(
                {"--fail-commit", std::to_string(n), "--kill-at-write", std::to_string(2 * n + 3)});
        const std::vector<int> kb = Play(sc, tag + "_fk", both);
        for (size_t i = 0; i < both.size(); ++i) {
            SCOPED_TRACE("failed commit " + both[i][1] + ", killed at " + both[i][3]);
            bool intact = false;
            const Values v = ReadAll(Dir(tag + "_fk", i), &intact);
            EXPECT_TRUE(intact);
            EXPECT_LT(MomentOf(v, sc.moments), sc.moments.size()) << Show(v);
        }
    }
}

}  // namespace
