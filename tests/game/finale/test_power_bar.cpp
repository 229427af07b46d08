// The finale's power bar in the running game: the needle's swing over the seven zones, the one
// tap that multiplies the runner's fat (capped) and starts the sprint.
#include "finale_game.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <cmath>

namespace {

using namespace finaletest;
using chonk::EndingPowerBar;
using State = chonk::PlayerController::State;

// The needle's signed angle about Z in degrees (-180..180).
float NeedleAngle(EndingPowerBar& bar) {
    float z = bar.transform().localEulerAngles().z;
    return z > 180 ? z - 360 : z;
}

struct TapCase {
    int zone;
    int fat;
    int expected;
};

TEST(PowerBar, ATapInAZoneMultipliesTheFatUpToTheCap) {
    const TapCase cases[] = {{5, 30, 150}, {5, 60, 200}, {3, -20, 0}, {7, 28, 196}, {1, 45, 45}};
    for (const TapCase& c : cases) {
        SCOPED_TRACE("zone " + std::to_string(c.zone) + "x, fat " + std::to_string(c.fat));
        gametest::Harness h(flowtest::AtLevel(1));
        ASSERT_TRUE(ReachPowerBar(h));
        EndingPowerBar& bar = PowerBar(h);
        // Entered by the needle (not the designer's starting factor).
        ASSERT_TRUE(h.runUntil([&] { return bar.Multiplier != c.zone; }, 1.6));
        ASSERT_TRUE(h.runUntil([&] { return bar.Multiplier == c.zone; }, 1.6));
        Runner(h).SetFat(c.fat);
        const size_t mark = flowtest::Mark(h);
        h.tap(540, 700);
        h.frame();
        EXPECT_EQ(Runner(h).fat().value(), c.expected);
        EXPECT_FALSE(bar.AllowedInput);
        EXPECT_EQ(Runner(h).state().CharacterState, State::FastRunning) << "the sprint started";
        EXPECT_EQ(CountLines(h, mark, "sound:BtnClick"), 1);
        EXPECT_EQ(CountLines(h, mark, "vibration:10"), 1);
        ASSERT_TRUE(bar.ValueText);
        EXPECT_EQ(bar.ValueText->text, std::to_string(c.zone) + "X");
    }
}

TEST(PowerBar, TheNeedleSwingsBothWaysAndTheTapStopsItForGood) {
    gametest::Harness h(flowtest::AtLevel(1));
    ASSERT_TRUE(ReachPowerBar(h));
    EndingPowerBar& bar = PowerBar(h);
    // From one end to the other in 0.75 s and back in another 0.75 s: time it from a turn.
    ASSERT_TRUE(h.runUntil([&] { return NeedleAngle(bar) > 45.5f; }, 1.6));
    const double turn = h.time();
    float lowest = 0;
    h.runUntil(
        [&] {
            lowest = std::min(lowest, NeedleAngle(bar));
            return h.time() >= turn + 0.75 - 1e-6;
        },
        1.0);
    EXPECT_NEAR(NeedleAngle(bar), -46, 1.0);
    EXPECT_GE(lowest, -46.01f);
    h.runUntil([&] { return h.time() >= turn + 1.5 - 1e-6; }, 1.0);
    EXPECT_NEAR(NeedleAngle(bar), 46, 1.0);

    // The tap freezes the needle; a second tap changes nothing.
    h.run(0.3);
    h.tap(300, 500);
    h.frame();
    const float stopped = NeedleAngle(bar);
    const int fat = Runner(h).fat().value();
    h.run(0.4);
    EXPECT_FLOAT_EQ(NeedleAngle(bar), stopped);
    const size_t mark = flowtest::Mark(h);
    h.tap(300, 500);
    h.run(0.2);
    EXPECT_EQ(Runner(h).fat().value(), fat);
    EXPECT_EQ(CountLines(h, mark, "sound:BtnClick"), 0);
    // The finale hides the bar 1.25 s after the sprint began; hiding stops any swing.
    EXPECT_TRUE(h.runUntil([&] { return !BarShown(h); }, 1.5));
    EXPECT_FALSE(h.engine().get<eng::Tweens>().isTweening(bar.transform()));
}

TEST(PowerBar, EachZoneOnceAcrossTheDialAndLeavingAZoneKeepsItsFactor) {
    gametest::Harness h(flowtest::AtLevel(1));
    ASSERT_TRUE(ReachPowerBar(h));
    EndingPowerBar& bar = PowerBar(h);
    ASSERT_TRUE(h.runUntil([&] { return NeedleAngle(bar) < -45.9f; }, 1.6));
    // One sweep from right to left: every change of Multiplier is the next zone of the dial.
    std::vector<int> seen;
    h.runUntil(
        [&] {
            if (seen.empty() || seen.back() != bar.Multiplier) seen.push_back(bar.Multiplier);
            return NeedleAngle(bar) > 45.9f;
        },
        1.0);
    if (!seen.empty() && seen.front() != 2) seen.erase(seen.begin());  // the previous sweep's
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 6, 7, 5, 3, 1}));
}

TEST(PowerBar, ATapBeforeAnyZoneUsesTheDesignersStartingFactor) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    EndingPowerBar& bar = PowerBar(h);
    // Without its zones the dial never sets a factor: the designer's value is used.
    for (eng::Transform* zone : bar.transform().parent()->children())
        if (zone->object().tag().size() == 2) zone->object().setActive(false);
    bar.Multiplier = 3;
    ASSERT_TRUE(ReachPowerBar(h));
    h.run(0.5);
    Runner(h).SetFat(40);
    h.tap(540, 700);
    h.frame();
    EXPECT_EQ(Runner(h).fat().value(), 120);
}

TEST(PowerBar, ZoneTagsSetTheFactorAndTheText) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    EndingPowerBar& bar = PowerBar(h);
    ASSERT_TRUE(bar.ValueText);
    for (int k = 1; k <= 7; ++k) {
        bar.GetMultiplier(std::to_string(k) + "x");
        EXPECT_EQ(bar.Multiplier, k);
        EXPECT_EQ(bar.ValueText->text, std::to_string(k) + "X");
    }
    // Any other tag leaves the factor but still refreshes the text.
    for (const char* other : {"", "8x", "0x", "3X", "Untagged"}) {
        bar.ValueText->text = "?";
        bar.GetMultiplier(other);
        EXPECT_EQ(bar.Multiplier, 7) << other;
        EXPECT_EQ(bar.ValueText->text, "7X");
    }
    bar.IsEnding_1 = false;
    bar.PunchPower = 10;
    bar.GetMultiplier("4x");
    EXPECT_EQ(bar.ValueText->text, "40");
    EXPECT_EQ(EndingPowerBar::MultipliedFat(200, 2147483647), 200) << "no overflow";
}

}  // namespace
