// The headless runner's contract: options, input scripts, exit codes and trace lines.
#include "app/input_script.h"
#include "app/sim.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using chonkapp::InputEvent;

TEST(InputScript, ParsesActionsAndRejectsBadLinesWithFileAndLine) {
    std::vector<InputEvent> ev;
    std::string err;
    ASSERT_TRUE(
        chonkapp::parseInputScript("# hold and steer\n0.5 down 540 1400\n\n1 move 700 1400\n"
                                   "2.25 up\n3 tap 100 200\n",
                                   "s.input", ev, err))
        << err;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].action, InputEvent::Action::Down);
    EXPECT_DOUBLE_EQ(ev[0].time, 0.5);
    EXPECT_FLOAT_EQ(ev[1].x, 700);
    EXPECT_EQ(ev[2].action, InputEvent::Action::Up);
    EXPECT_EQ(ev[3].action, InputEvent::Action::Tap);
    EXPECT_FLOAT_EQ(ev[3].y, 200);

    struct Bad {
        const char* text;
        const char* mustContain;
    };
    const Bad bad[] = {
        {"1 jump 1 2\n", "s.input:1: unknown action \"jump\""},
        {"0 down 1 2\nx up\n", "s.input:2: expected a time"},
        {"2 down 1 2\n1 up\n", "s.input:2: times must"},
        {"1 down\n", "needs X and Y"},
        {"1 move 5\n", "expected X and Y"},
        {"1 up 1 2 3\n", "unexpected text"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(chonkapp::parseInputScript(b.text, "s.input", ev, err)) << b.text;
        EXPECT_NE(err.find(b.mustContain), std::string::npos) << err;
    }
}

TEST(Sim, BadOptionsExitTwoWithOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--level", "0"},
        {"--level", "two"},
        {"--ads", "maybe"},
        {"--input", "/nonexistent/script.input"},
        {"--screenshot", "x.png"},
        {"--level", "1", "--level-file", "levels/level_01"},
        {"--sample"},
        {"--data", "/nonexistent-data"},
    };
    for (const auto& args : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(chonkapp::runSim(args, out, err), 2) << args[0];
        const std::string e = err.str();
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
        EXPECT_EQ(e.rfind("chonkrun-sim: ", 0), 0u) << e;
    }
}

TEST(Sim, RunsALevelAndWritesOneJsonObjectPerLine) {
    std::ostringstream out, err;
    const int rc = chonkapp::runSim(
        {"--level", "1", "--max-seconds", "2", "--sample", "0.5", "--trace", "-"}, out, err);
    ASSERT_EQ(rc, 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    int players = 0, scenes = 0;
    double lastT = -1;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        ASSERT_TRUE(j.contains("t") && j.contains("kind")) << line;
        EXPECT_GE(j["t"].get<double>(), lastT) << "trace times never go back";
        lastT = j["t"].get<double>();
        if (j["kind"] == "player") {
            ++players;
            EXPECT_TRUE(j.contains("fat") && j.contains("state") && j.contains("z")) << line;
        }
        if (j["kind"] == "scene") ++scenes;
    }
    EXPECT_EQ(scenes, 1);
    EXPECT_GE(players, 4);
}
