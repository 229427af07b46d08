// Steering feel in the real game: the replay of tests/levels/steer_edge_to_edge.input on level
// 1. One stroke of a little over a third of the screen takes the runner from the centre to an
// edge of its corridor, and one steady stroke across 60 % of the screen width from that edge to
// the other.
#include "app/input_script.h"
#include "flow_trace.h"
#include "game/runner/player_controller.h"

#include <algorithm>

namespace {

TEST(Steering, OneStrokeOfSixtyPercentOfTheScreenCrossesTheCorridor) {
    chonkapp::InputScriptPlayer input;
    std::string err;
    ASSERT_TRUE(
        input.load(std::string(CHONK_SOURCE_DIR) + "/tests/levels/steer_edge_to_edge.input", err))
        << err;
    gametest::Harness h(flowtest::AtLevel(1));
    chonk::PlayerController& pc = *flowtest::Manager(h).Player;
    const float left = pc.state().RampLeftLimit_, right = pc.state().RampRightLimit_;
    ASSERT_GT(right - left, 4.0f) << "the level's corridor";
    constexpr float kEdge = 0.01f;
    float lowest = 0, highest = 0;
    // The first stroke and its rest end by 2.0 s; the second stroke runs from 2.0 to 3.0 s.
    auto play = [&](double until) {
        while (h.time() < until) {
            input.feed(h.time(), h.app());
            h.frame();
            if (h.time() > 0.6) {
                ASSERT_TRUE(pc.state().IsMoveable) << "running, at " << h.time();
            }
            const float x = pc.transform().position().x;
            lowest = std::min(lowest, x);
            highest = std::max(highest, x);
        }
    };
    play(2.0);
    EXPECT_LE(lowest, left + kEdge) << "the left stroke reaches the left edge";
    const float start = pc.transform().position().x;
    EXPECT_LE(start, left + kEdge) << "and the runner rests there";
    play(4.4);
    EXPECT_GE(highest, right - kEdge) << "the 60 % stroke reaches the right edge from " << start;
    EXPECT_LE(highest, right + 1e-4f) << "and never leaves the corridor";
}

}  // namespace
