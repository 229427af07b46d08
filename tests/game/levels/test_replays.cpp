// Replays every reference input script under tests/levels/ through the real game, headless.
//
//   level_NN.input              wins level NN: "Level Completed", ["Level_NN","Completed"], the
//                               coins paid, the saved level numbers advanced and the game scene
//                               reloaded into the next level.
//   level_NN_fail_<what>.input  loses level NN: "Level Failed Due to " + reason and
//                               ["Level_NN","Failed"], with the saved level numbers unchanged.
//   level_NN_<what>.input       another way to win level NN (as level_NN.input).
// Each script states its exact outcome in a comment line:
//   # expect: coins N           (a winning script) the coin balance after the pay-out, from a
//                               fresh save, is exactly N;
//   # expect: reason TEXT       (a failing script) the log line is exactly
//                               "Level Failed Due to " + TEXT;
//   # expect: knockbacks N      instead of either: the run neither wins nor fails; the runner is
//                               thrown back by walls at least N times (walls never fail a level
//                               by themselves).
//   # expect: focus TITLE       the tutorial's focus on the object with hint TITLE starts
//                               ("Focus On: " + TITLE) and later ends ("Focus Off: " + TITLE),
//                               once each; the focus lines of several come in their order.
// and may say how the adverts answer (granted when it does not):
//   # ads: decline              every rewarded advert is shown and declined.
#include "app/input_script.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

struct Replay {
    std::string file;
    int level = 0;
    bool fail = false;
    int knockbacks = -1;                     // >= 0: an "expect: knockbacks" run
    std::string reason;                      // an "expect: reason" run: the failure's exact reason
    int coins = -1;                          // >= 0: the balance an "expect: coins" win ends with
    std::vector<std::string> focus;          // "expect: focus" titles, in order
    eng::AdsMode ads = eng::AdsMode::Grant;  // "# ads: decline"
};

// Reads the script's "# expect:" lines into `r`.
void readExpectations(Replay& r) {
    std::ifstream in(r.file);
    std::string line;
    const std::regex knockbacks(R"(#\s*expect:\s*knockbacks\s+(\d+)\s*)");
    const std::regex reason(R"(#\s*expect:\s*reason\s+(.*\S)\s*)");
    const std::regex coins(R"(#\s*expect:\s*coins\s+(\d+)\s*)");
    const std::regex focus(R"(#\s*expect:\s*focus\s+(.*\S)\s*)");
    const std::regex declined(R"(#\s*ads:\s*decline\s*)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, knockbacks)) r.knockbacks = std::stoi(m[1]);
        if (std::regex_match(line, m, reason)) r.reason = m[1];
        if (std::regex_match(line, m, coins)) r.coins = std::stoi(m[1]);
        if (std::regex_match(line, m, focus)) r.focus.push_back(m[1]);
        if (std::regex_match(line, declined)) r.ads = eng::AdsMode::Decline;
    }
}

std::vector<Replay> findReplays() {
    std::vector<Replay> out;
    const std::filesystem::path dir = std::filesystem::path(CHONK_SOURCE_DIR) / "tests" / "levels";
    if (!std::filesystem::is_directory(dir)) return out;
    const std::regex name(R"(level_(\d+)(_fail_[a-z_]+|_[a-z_]+)?\.input)");
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::smatch m;
        const std::string fn = e.path().filename().string();
        if (!std::regex_match(fn, m, name)) continue;
        const bool fail = m[2].matched && m[2].str().rfind("_fail_", 0) == 0;
        Replay r{e.path().string(), std::stoi(m[1]), fail};
        readExpectations(r);
        out.push_back(r);
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.file < b.file; });
    return out;
}

class LevelReplay : public ::testing::TestWithParam<Replay> {};

bool hasAnalytics(gametest::Harness& h, const std::string& a, const std::string& b) {
    for (auto& r : h.services().trace.ofKind("analytics"))
        if (r["values"].size() == 2 && r["values"][0] == a && r["values"][1] == b) return true;
    return false;
}

bool logged(gametest::Harness& h, const std::string& prefix) {
    for (auto& line : h.services().log.lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST_P(LevelReplay, PlaysToItsEnd) {
    const Replay& r = GetParam();
    chonkapp::InputScriptPlayer input;
    std::string err;
    ASSERT_TRUE(input.load(r.file, err)) << err;
    gametest::Harness h({.ads = r.ads, .level = r.level});
    ASSERT_TRUE(h.started());
    const std::string name = "Level_" + std::to_string(r.level);
    const double lastEvent = input.lastEventTime();
    int scenesAtStart = static_cast<int>(h.services().trace.ofKind("scene").size());
    int knockbacks = 0;
    auto previous = chonk::PlayerController::State::Idle;
    auto finished = [&] {
        if (r.knockbacks >= 0) return false;
        if (r.fail) return logged(h, "Level Failed Due to ");
        return static_cast<int>(h.services().trace.ofKind("scene").size()) > scenesAtStart;
    };
    const double limit = lastEvent + (r.knockbacks >= 0 ? 5.0 : 60.0);
    while (h.time() < limit && !finished()) {
        input.feed(h.time(), h.app());
        h.frame();
        if (auto* gm = chonk::GameRun::of(h.engine()).gameManager.get())
            if (auto* p = gm->Player.get()) {
                using S = chonk::PlayerController::State;
                if (p->state().CharacterState == S::HitFall && previous != S::HitFall) ++knockbacks;
                previous = p->state().CharacterState;
            }
    }
    if (r.knockbacks >= 0) {
        EXPECT_GE(knockbacks, r.knockbacks) << r.file;
        EXPECT_FALSE(logged(h, "Level Failed Due to ")) << r.file;
        EXPECT_FALSE(logged(h, "Level Completed")) << r.file;
    } else if (r.fail) {
        EXPECT_TRUE(logged(h, "Level Failed Due to ")) << r.file;
        EXPECT_FALSE(r.reason.empty()) << r.file << ": a failing script names its reason";
        const std::string want = "Level Failed Due to " + r.reason;
        const auto& lines = h.services().log.lines;
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), want) != lines.end())
            << r.file << ": no log line \"" << want << "\"";
        EXPECT_TRUE(hasAnalytics(h, name, "Failed")) << r.file;
        EXPECT_FALSE(hasAnalytics(h, name, "Completed")) << r.file;
        EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo", 1), r.level);
        EXPECT_EQ(h.services().store.getInt("CoreLevelNo", 0), r.level - 1);
    } else {
        EXPECT_TRUE(logged(h, "Level Completed")) << r.file;
        EXPECT_TRUE(hasAnalytics(h, name, "Completed")) << r.file;
        EXPECT_FALSE(logged(h, "Level Failed Due to ")) << r.file;
        EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo", 1), r.level + 1);
        EXPECT_GT(static_cast<int>(h.services().trace.ofKind("scene").size()), scenesAtStart)
            << "the game scene reloads into the next level";
        EXPECT_GE(r.coins, 0) << r.file << ": a winning script names the coins it ends with";
        EXPECT_EQ(h.services().store.getInt("Coins", 0), r.coins) << r.file;
    }
    if (!r.focus.empty()) {
        std::vector<std::string> want, got;
        for (const std::string& title : r.focus) {
            want.push_back("Focus On: " + title);
            want.push_back("Focus Off: " + title);
        }
        for (const auto& rec : h.services().trace.ofKind("log")) {
            const std::string text = rec.value("text", "");
            if (text.rfind("Focus O", 0) == 0) got.push_back(text);
        }
        EXPECT_EQ(got, want) << r.file << ": each focus starts and ends, one after another";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelReplay, ::testing::ValuesIn(findReplays()),
                         [](const ::testing::TestParamInfo<Replay>& i) {
                             std::string n = std::filesystem::path(i.param.file).stem().string();
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplay);
