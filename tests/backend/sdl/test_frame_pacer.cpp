// The window's frame pacing, on a made-up clock: which rate holds, how long each frame waits,
// and that a stall is not followed by a burst of frames catching up.
#include "backend/sdl/frame_pacer.h"

#include <gtest/gtest.h>

namespace chonk_test {
namespace {

using eng::sdl::FramePacer;

TEST(FramePacer, TheGamesTargetRulesElseTheDisplaysRateElseSixty) {
    struct Case {
        int display, target, rate;
    } cases[] = {
        {0, 0, 60},     // nothing known: 60 Hz, so the splash is paced too
        {0, -1, 60},    // the engine's "no target"
        {144, 0, 144},  // the display's refresh
        {144, 30, 30},  // the game's own target
        {60, 300, 300},
    };
    for (const Case& c : cases) {
        FramePacer p;
        p.setDisplayRate(c.display);
        p.setTarget(c.target);
        EXPECT_EQ(p.rate(), c.rate) << c.display << " Hz display, target " << c.target;
    }
}

TEST(FramePacer, EachFrameWaitsForItsSlotWithoutDrifting) {
    FramePacer p;
    p.setTarget(50);                             // 20 ms a frame
    EXPECT_DOUBLE_EQ(p.frameDone(10.000), 0.0);  // the first frame starts the schedule
    // Frames that take 5 ms wait the rest of their 20 ms; the slots stay on the 20 ms grid.
    EXPECT_NEAR(p.frameDone(10.005), 0.015, 1e-9);
    EXPECT_NEAR(p.frameDone(10.025), 0.015, 1e-9);
    // A frame that overran its slot a little does not wait, and the next one catches up.
    EXPECT_DOUBLE_EQ(p.frameDone(10.065), 0.0);
    EXPECT_NEAR(p.frameDone(10.070), 0.010, 1e-9);
}

TEST(FramePacer, AStallStartsTheScheduleAfreshInsteadOfABurst) {
    FramePacer p;
    p.setTarget(100);  // 10 ms a frame
    p.frameDone(1.000);
    p.frameDone(1.010);
    EXPECT_DOUBLE_EQ(p.frameDone(1.500), 0.0);  // a half-second stall (a scene load)
    // The frames after it are paced from the stall's end: one wait of a whole slot, not a
    // run of frames with no wait to make up the lost half second.
    EXPECT_NEAR(p.frameDone(1.501), 0.009, 1e-9);
    EXPECT_NEAR(p.frameDone(1.511), 0.009, 1e-9);
}

TEST(FramePacer, ANewRateStartsANewSchedule) {
    FramePacer p;
    p.setTarget(10);  // 100 ms
    p.frameDone(0.0);
    p.setTarget(100);  // 10 ms: the old 100 ms slot is forgotten
    EXPECT_DOUBLE_EQ(p.frameDone(0.001), 0.0);
    EXPECT_NEAR(p.frameDone(0.002), 0.009, 1e-9);
}

}  // namespace
}  // namespace chonk_test
