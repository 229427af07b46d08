// Levels 11 and 13 played by their input scripts through the running game: the reference runs
// pass the pole and the trampolines and reach the finale; each failing run loses the level in
// its obstacle's way, with its reason in the log and the level's failure reported.
#include "game/game_run.h"
#include "poles_trampolines_game.h"

namespace poletest {
namespace {

struct ScriptRun {
    const char* script;
    int level;
    const char* failure;  // nullptr: the reference run
};

class PoleTrampolineLevels : public ::testing::TestWithParam<ScriptRun> {};

TEST_P(PoleTrampolineLevels, PlayToTheirEnd) {
    const ScriptRun& r = GetParam();
    LevelGame g(r.level);
    ASSERT_TRUE(g.started());
    auto reachedFinale = [&] {
        const auto state = chonk::GameRun::of(g.engine()).gameManager->Game_State.get();
        return state == chonk::GameState::Endgame || state == chonk::GameState::Completed;
    };
    auto failed = [&] {
        return chonk::GameRun::of(g.engine()).gameManager->Game_State.get() ==
               chonk::GameState::Failed;
    };
    g.replay(
        r.script, [&] { return failed() || reachedFinale(); }, [] {});
    const std::string name = "Level_" + std::to_string(r.level);
    if (r.failure) {
        EXPECT_TRUE(g.logged(std::string("Level Failed Due to ") + r.failure)) << r.script;
        EXPECT_TRUE(g.hasAnalytics(name, "Failed")) << r.script;
        EXPECT_FALSE(reachedFinale());
    } else {
        EXPECT_FALSE(failed()) << r.script;
        EXPECT_TRUE(reachedFinale()) << r.script;
        EXPECT_EQ(g.runner().trampolineJumped, r.level == 11 ? 3 : 4) << "every trampoline bounced";
        EXPECT_GT(g.runner().fat().value(), 50) << "the food on the way counts for the finale";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels11And13, PoleTrampolineLevels,
                         ::testing::Values(ScriptRun{"level_11.input", 11, nullptr},
                                           ScriptRun{"level_11_fail_poles.input", 11,
                                                     "Fall From Pole"},
                                           ScriptRun{"level_13.input", 13, nullptr},
                                           ScriptRun{"level_13_fail_trampolines.input", 13,
                                                     "Failed To Bouce on Trempoline"}),
                         [](const ::testing::TestParamInfo<ScriptRun>& i) {
                             std::string n = i.param.script;
                             n = n.substr(0, n.find('.'));
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace poletest
