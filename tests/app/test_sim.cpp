// The headless runner's contract: options, input scripts, exit codes and trace lines.
#include "app/input_script.h"
#include "app/sim.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

using chonkapp::InputEvent;

// Six script lines give four events: the "#" line and the blank line yield nothing but still count
// as lines. The accepted script comes first, then a table of refusals, where the message must hold
// the given fragment.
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
    // Lines are counted from one, so "0 down 1 2\nx up\n" fails at s.input:2. In the third row
    // time 1 follows time 2, and a script may not go back. No coordinates at all ("1 down") and
    // only one ("1 move 5") get different messages, so keep both rows.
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
    // The rows cover unknown options, values out of range (battery 101), words where a number
    // belongs, files and folders that do not exist, options that exclude each other, and
    // "--sample" as the last argument with no value after it.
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
        {"--refresh-rate", "0"},
        {"--battery-percent", "101"},
        {"--battery-charging", "maybe"},
    };
    for (const auto& args : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(chonkapp::runSim(args, out, err), 2) << args[0];
        const std::string e = err.str();
        // Exactly one newline means the whole complaint is one finished line. The rfind with
        // position 0 below can match only at the very start, so it is a test for the prefix.
        EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
        EXPECT_EQ(e.rfind("chonkrun-sim: ", 0), 0u) << e;
    }
}

TEST(Sim, RunsALevelAndWritesOneJsonObjectPerLine) {
    std::ostringstream out, err;
    // "--trace -" sends the trace to the out stream, so the lines can be read back here without a
    // file.
    const int rc = chonkapp::runSim(
        {"--level", "1", "--max-seconds", "2", "--sample", "0.5", "--trace", "-"}, out, err);
    ASSERT_EQ(rc, 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    int players = 0, scenes = 0;
    double lastT = -1;
    while (std::getline(lines, line)) {
        // With exceptions turned off, bad JSON comes back as a discarded value, so the test fails
        // with the offending line instead of throwing.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        ASSERT_TRUE(j.contains("t") && j.contains("kind")) << line;
        // Equal times pass, because several lines may belong to one instant. Starting lastT at -1
        // lets a first line at time 0 through.
        EXPECT_GE(j["t"].get<double>(), lastT) << "trace times never go back";
        lastT = j["t"].get<double>();
        if (j["kind"] == "player") {
            ++players;
            EXPECT_TRUE(j.contains("fat") && j.contains("state") && j.contains("z")) << line;
        }
        if (j["kind"] == "scene") ++scenes;
    }
    EXPECT_EQ(scenes, 1);
    // Two seconds sampled each 0.5 s give 2 / 0.5 = 4 player lines. The lower bound leaves room
    // for one more, when both the start and the end are sampled.
    EXPECT_GE(players, 4);
}

TEST(Sim, ButtonsAtListsWhatAFingerCanPressThen) {
    // Level 3's menu: the shop and settings buttons, the upgrades' advert buttons (no coins);
    // a tap on the shop at 0.5 s covers the menu, so at 1 s the shop's own buttons are listed.
    const std::string script =
        (std::filesystem::temp_directory_path() / "chonk_sim_buttons.input").string();
    // The unnamed stream closes at the end of this statement, so the script is on disk before the
    // run opens it.
    std::ofstream(script) << "0.5 tap 160 710\n";  // the SKINS button
    std::ostringstream out, err;
    // The listing times lie on either side of the tap at 0.5 s: 0.3 sees the menu, 1 sees the
    // shop. No trace is asked for, so the output must hold button lines alone.
    ASSERT_EQ(chonkapp::runSim({"--level", "3", "--input", script, "--buttons-at", "1",
                                "--buttons-at", "0.3", "--max-seconds", "1.2"},
                               out, err),
              0)
        << err.str();
    // Keyed by time rounded to a tenth, because a listing falls on a frame near the time asked
    // for. A listing at 0.3167 becomes round(3.167) / 10 = 0.3, so its buttons share one key.
    std::map<double, std::vector<std::string>> paths;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line);
        ASSERT_EQ(j["kind"], "button");
        ASSERT_EQ(j["rect"].size(), 4u);
        EXPECT_GT(j["rect"][2].get<double>(), 0);
        // Entries 0 and 2 are added as left edge and width, so no button may reach past the right
        // side of a screen 1080 wide.
        EXPECT_LE(j["rect"][0].get<double>() + j["rect"][2].get<double>(), 1080.0);
        paths[std::round(j["t"].get<double>() * 10) / 10].push_back(j["path"]);
    }
    ASSERT_EQ(paths.size(), 2u) << "both times, in order whatever the option order";
    // The map sorts by time, so its first entry is the menu's listing and its last the shop's.
    const auto& menu = paths.begin()->second;
    const auto& shop = paths.rbegin()->second;
    auto has = [](const std::vector<std::string>& v, const std::string& p) {
        return std::find(v.begin(), v.end(), p) != v.end();
    };
    EXPECT_TRUE(has(menu, "Canvas/MainMenu/ShopButton"));
    EXPECT_TRUE(has(menu, "Canvas/MainMenu/UpgradesRow/Income/VideoBtn"));
    EXPECT_FALSE(has(menu, "Canvas/MainMenu/UpgradesRow/Income/CoinsBtn")) << "hidden";
    EXPECT_TRUE(has(shop, "Canvas/ShopPanel/Sheet/CloseButton"));
    EXPECT_TRUE(has(shop, "Canvas/ShopPanel/Sheet/Card_1/Locked/BuyBtn"));
    EXPECT_FALSE(has(shop, "Canvas/ShopPanel/Sheet/Card_0")) << "the selected card";
    EXPECT_FALSE(has(shop, "Canvas/MainMenu/UpgradesRow/Income/VideoBtn")) << "under the sheet";

    std::ostringstream out2, err2;
    // A time that is no number is refused like other bad options, and the message must name the
    // option.
    EXPECT_EQ(chonkapp::runSim({"--buttons-at", "soon"}, out2, err2), 2);
    EXPECT_NE(err2.str().find("--buttons-at"), std::string::npos) << err2.str();
    std::filesystem::remove(script);
}
