// The simulator's level tools on small fixture levels: --check-levels finds a level that cannot
// be won and names the obstacle and the fats that reach it; --map draws the level played.
#include "app/input_script.h"
#include "tools/level_check.h"
#include "tools/level_layout.h"
#include "tools/level_map.h"
#include "app/sim.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "harness.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A data folder of the game's own data with extra fixture levels beside the shipped ones (a
// copy: the loader refuses a link that leads out of the data folder).
class FixtureData {
  public:
    FixtureData() { fs::copy(CHONK_DATA_DIR, dir_.path(), fs::copy_options::recursive); }
    std::string dir() const { return dir_.path().string(); }

    // A level of `tiles` floor tiles, the given item placements (JSON objects) and the finale.
    void level(const std::string& name, int tiles, const std::vector<std::string>& items) const {
        std::string track, list;
        for (int i = 0; i < tiles + 4; ++i) {
            track += std::string(i ? "," : "") + R"({"name": "Tile_)" + std::to_string(i) +
                     R"(", "prefab": "prefabs/track/floor_tile", "position": [0, 0, )" +
                     std::to_string(i * 7.94) + "]}";
        }
        for (size_t i = 0; i < items.size(); ++i) list += (i ? "," : "") + items[i];
        dir_.write(
            "levels/" + name + ".json", R"({"name": "Fixture", "components": [{"type": "Level",
  "PlayerTypeInLevel": "Chest", "IsLevelWrestling": false, "FinishGame": "Finish/FinishGame",
  "FinishStart": "Finish/FinishStart", "FinishJump": "Finish/FinishJump",
  "FinishJumpDestination": "Finish/FinishJumpDestination",
  "CameraPositions": ["Finish/CamPose0", "Finish/CamPose1"],
  "Character": "Finish/Character:FinishCharacter", "FinishCharacter_Root": "Finish/Character",
  "HitFx": "Finish/HitFx:ParticleSystem", "Offset": [0, 4.5, -8]}],
 "children": [{"name": "Track", "children": [)" +
                                            track + R"(]},
  {"name": "Items", "children": [)" + list + R"(]},
  {"name": "Finish", "prefab": "prefabs/finale/finale_chest", "position": [0, 0, )" +
                                            std::to_string(tiles * 7.94) + "]}]}");
    }

  private:
    testutil::ScratchDir dir_{"chonk-levels"};
};

std::string item(const std::string& name, const std::string& prefab, float x, float z,
                 const std::string& components = "") {
    std::ostringstream s;
    s << R"({"name": ")" << name << R"(", "prefab": "prefabs/)" << prefab << R"(", "position": [)"
      << x << ", 0, " << z << "]"
      << (components.empty() ? "" : ", \"components\": [" + components + "]") << "}";
    return s.str();
}

// A row of one food across the whole corridor: no runner gets past it without eating one.
std::vector<std::string> row(const std::string& food, float z, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(item(food + "_" + std::to_string(n) + "_" + std::to_string(i), "food/" + food,
                           -2.4f + 1.2f * static_cast<float>(i), z));
    return out;
}

std::string wall(int fat) {
    return item("wall", "obstacles/walls/brick_wall", 0, 40,
                R"({"type": "BreakableWallManager", "RequireFat": )" + std::to_string(fat) + "}");
}

struct CheckRun {
    int rc;
    std::string out, err;
};

CheckRun check(const FixtureData& d, const std::string& level) {
    std::ostringstream out, err;
    const int rc = chonkapp::runSim(
        {"--check-levels", "--data", d.dir(), "--level-file", "levels/" + level}, out, err);
    return {rc, out.str(), err.str()};
}

TEST(LevelCheck, FindsLevelsThatCannotBeWonAndNamesTheObstacle) {
    FixtureData d;
    struct Case {
        const char* name;
        std::vector<std::string> items;
        const char* error;  // empty: the level can be won
        const char* report = "";
    };
    std::vector<std::string> glass;
    for (int r = 0; r < 9; ++r)  // 9 rows of cake (+20): every runner reaches the pane at 180
        for (const std::string& s : row("cake", 6 + 3 * static_cast<float>(r), r))
            glass.push_back(s);
    glass.push_back(item("glass", "obstacles/glass/glass_floor", 0, 47.64f));
    std::vector<std::string> thin = row("burger", 20, 0);
    thin.push_back(item("cheese", "obstacles/cheese/cheese_wall_middle", 0, 40,
                        R"({"type": "CheeseWallManager", "MaxFat": 10})"));
    std::vector<std::string> slim = row("burger", 20, 0);
    for (const std::string& s : row("broccoli", 30, 1)) slim.push_back(s);
    slim.push_back(item("cheese", "obstacles/cheese/cheese_wall_middle", 0, 40,
                        R"({"type": "CheeseWallManager", "MaxFat": 10})"));
    const Case cases[] = {
        {"fx_wall_too_fat",
         {item("burger", "food/burger", 0, 20), wall(60)},
         "levels/fx_wall_too_fat: Items/wall: needs fat 60 to break but the runner arrives with at "
         "most 12"},
        // Two burgers side by side: a runner eats one or the other, never both.
        {"fx_wall_side_by_side",
         {item("left", "food/burger", -2, 20), item("right", "food/burger", 2, 20), wall(24)},
         "needs fat 24 to break but the runner arrives with at most 12"},
        // The same burgers 10 m apart: a runner steers from one to the other.
        {"fx_wall_apart",
         {item("left", "food/burger", -2, 15), item("right", "food/burger", 2, 25), wall(24)},
         "",
         "arrives with 0..24"},
        {"fx_glass_too_fat", glass,
         "levels/fx_glass_too_fat: Items/glass: drops the runner through from fat 180 but the "
         "runner is on it with at least 180"},
        {"fx_cheese_too_fat", thin,
         "Items/cheese: lets fat 10 or less through the hole but the runner arrives with at least "
         "12"},
        // Broccoli after the burgers: a runner between two items of a row eats both, so one
        // arrives with 12 or 24 less 8 or 16, and the thinner ones pass; but not a runner that
        // bought every upgrade to its top, who starts 30 fatter.
        {"fx_cheese_slimmed", slim,
         "with every upgrade at its top: Items/cheese: lets fat 10 or less through the hole"},
        {"fx_solid_across",
         {item("solid_left", "obstacles/walls/solid_wall", -1.5f, 30),
          item("solid_mid", "obstacles/walls/solid_wall", 0, 30),
          item("solid_right", "obstacles/walls/solid_wall", 1.5f, 30)},
         "must be steered round but the runner cannot steer round it"},
        // The face-off ends the run before the finish; its verdict wants more than the food.
        {"fx_faceoff_too_thin",
         {item("burger", "food/burger", 0, 20),
          item("faceoff", "finale/indoor_faceoff", 0, 40,
               R"({"type": "FaceOffOutcome", "FatToWin": 30})")},
         "Items/faceoff: needs fat 30 to win the face-off but the runner arrives with at most 12"},
        {"fx_faceoff_fed",
         {item("burger", "food/burger", 0, 20),
          item("faceoff", "finale/indoor_faceoff", 0, 40,
               R"({"type": "FaceOffOutcome", "FatToWin": 10})")},
         "",
         "fat at the finish 12..12"},
    };
    for (const Case& c : cases) {
        d.level(c.name, 10, c.items);
        const CheckRun r = check(d, c.name);
        if (std::string(c.error).empty()) {
            EXPECT_EQ(r.rc, 0) << c.name << "\n" << r.out << r.err;
            EXPECT_NE(r.out.find(c.report), std::string::npos) << c.name << "\n" << r.out;
        } else {
            EXPECT_EQ(r.rc, 2) << c.name << "\n" << r.out;
            EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << "\n" << r.err;
            EXPECT_NE(r.out.find("CANNOT BE WON"), std::string::npos) << c.name << "\n" << r.out;
        }
    }
}

TEST(LevelCheck, ChecksTheWholeListOrOneLevelAndRefusesBadInput) {
    std::ostringstream out, err;
    EXPECT_EQ(chonkapp::runSim({"--check-levels"}, out, err), 0) << out.str() << err.str();
    EXPECT_NE(out.str().find("levels/level_01: winnable"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("every level checked can be won"), std::string::npos);

    std::ostringstream one, oneErr;
    EXPECT_EQ(chonkapp::runSim({"--check-levels", "--level", "2"}, one, oneErr), 0);
    EXPECT_EQ(one.str().find("levels/level_01"), std::string::npos) << one.str();
    EXPECT_NE(one.str().find("levels/level_02: winnable"), std::string::npos) << one.str();

    std::ostringstream past, pastErr;
    EXPECT_EQ(chonkapp::runSim({"--check-levels", "--level", "999"}, past, pastErr), 2);
    EXPECT_NE(pastErr.str().find("--level 999: the level list holds"), std::string::npos)
        << pastErr.str();
    std::ostringstream missing, missingErr;
    EXPECT_EQ(
        chonkapp::runSim({"--check-levels", "--level-file", "levels/nope"}, missing, missingErr),
        2);
    EXPECT_NE(missingErr.str().find("levels/nope"), std::string::npos) << missingErr.str();
}

// The picture, decoded: how many pixels below the header are within a small distance of `c`.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    int count(const eng::Color& c, int fromY) const {
        int n = 0;
        for (int y = fromY; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
                if (std::abs(p[0] - c.r * 255) < 6 && std::abs(p[1] - c.g * 255) < 6 &&
                    std::abs(p[2] - c.b * 255) < 6)
                    ++n;
            }
        return n;
    }
};

Picture load(const fs::path& file) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.w, &p.h, &n, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 3);
    stbi_image_free(data);
    return p;
}

TEST(LevelMap, DrawsTheFoodByKindAndThePathColouredByFat) {
    FixtureData d;
    d.level("fx_map", 6,
            {item("burger", "food/burger", 0, 12), item("carrot", "food/carrot", 2, 30)});
    testutil::ScratchDir out{"chonk-map"};
    d.level("fx_map_long", 12, {item("burger", "food/burger", 0, 12)});
    const eng::Color fattening(0xF3 / 255.0f, 0x9C / 255.0f, 0x12 / 255.0f, 1);
    const eng::Color slimming(0x2E / 255.0f, 0xCC / 255.0f, 0x71 / 255.0f, 1);
    const int below = 160;  // under the header's legend

    // Held straight down the middle: the burger is eaten (fat 12), the carrot beside is not.
    out.write("hold.input", "3.50 down 540 1400\n");
    std::ostringstream o, e;
    ASSERT_EQ(chonkapp::runSim({"--data", d.dir(), "--level-file", "levels/fx_map", "--input",
                                (out / "hold.input").string(), "--max-seconds", "9", "--map",
                                (out / "played.png").string()},
                               o, e),
              0)
        << e.str();
    const Picture played = load(out / "played.png");
    ASSERT_GT(played.w, 0);
    EXPECT_GT(played.count(fattening, below), 40);
    EXPECT_GT(played.count(slimming, below), 40);
    EXPECT_GT(played.count(chonktools::fatColor(0), below), 20) << "the path before the burger";
    EXPECT_GT(played.count(chonktools::fatColor(12), below), 20) << "the path after it";

    // No replay: no path; a longer level makes a taller picture of the same width.
    std::ostringstream o2, e2;
    ASSERT_EQ(chonkapp::runSim({"--data", d.dir(), "--level-file", "levels/fx_map_long",
                                "--max-seconds", "5", "--map", (out / "still.png").string()},
                               o2, e2),
              0)
        << e2.str();
    const Picture still = load(out / "still.png");
    EXPECT_EQ(still.w, played.w);
    EXPECT_GT(still.h, played.h + static_cast<int>(5 * 7.94 * chonktools::kMapPixelsPerMetre));
    EXPECT_EQ(still.count(chonktools::fatColor(12), below), 0);

    std::ostringstream o3, e3;
    EXPECT_EQ(
        chonkapp::runSim(
            {"--level", "1", "--max-seconds", "1", "--map", "/nonexistent-folder/map.png"}, o3, e3),
        2);
    EXPECT_NE(e3.str().find("--map: cannot write /nonexistent-folder/map.png"), std::string::npos)
        << e3.str();
}

// The check against the game itself: every reference script that wins its level meets each
// obstacle with a fat inside the range the check says a runner can arrive with (a check that
// is too strict, or too lenient about what a runner can eat, shows here).
TEST(LevelCheck, WinningReplaysArriveWithFatsTheCheckAllows) {
    const fs::path dir = fs::path(CHONK_SOURCE_DIR) / "tests" / "levels";
    const std::regex name(R"(level_(\d+)\.input)");
    int replays = 0, obstaclesMet = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::smatch m;
        const std::string fn = e.path().filename().string();
        if (!std::regex_match(fn, m, name)) continue;
        chonkapp::InputScriptPlayer input;
        std::string err;
        ASSERT_TRUE(input.load(e.path().string(), err)) << err;
        gametest::Harness h({.ads = eng::AdsMode::Grant, .level = std::stoi(m[1])});
        ASSERT_TRUE(h.started());
        h.frame();
        chonktools::LevelLayout layout;
        ASSERT_TRUE(chonktools::captureLayout(h.engine(), layout, err)) << fn << ": " << err;
        const chonktools::LevelReport report = chonktools::checkLevel(layout);
        EXPECT_TRUE(report.winnable) << fn << ": " << report.failure;
        std::map<std::string, int> met;  // object path -> fat when the runner reached it
        const chonk::PlayerController* first = nullptr;
        while (h.time() < input.lastEventTime()) {
            input.feed(h.time(), h.app());
            h.frame();
            auto* gm = chonk::GameRun::of(h.engine()).gameManager.get();
            const chonk::PlayerController* p = gm ? gm->Player.get() : nullptr;
            if (!first) first = p;
            if (!p || p != first) break;  // the next level
            const eng::Vec3 pos = p->transform().position();
            for (const chonktools::Feature& f : layout.features) {
                const float r = layout.runnerRadius;
                if (met.count(f.path) || pos.z < f.area.z0 - r || pos.z > f.area.z1 + r ||
                    pos.x + r <= f.area.x0 || pos.x - r >= f.area.x1 || std::abs(pos.y - f.top) > 6)
                    continue;
                met[f.path] = p->fat().value();
            }
        }
        for (const chonktools::ObstacleReport& o : report.obstacles) {
            if (!met.count(o.path)) continue;
            const int fat = met[o.path];
            ++obstaclesMet;
            EXPECT_TRUE(o.reached && fat >= o.arriveMin && fat <= o.arriveMax)
                << fn << ": " << o.path << " met at fat " << fat << ", the check allows "
                << o.arriveMin << ".." << o.arriveMax;
        }
        ++replays;
    }
    EXPECT_GE(replays, 9);
    EXPECT_GE(obstaclesMet, 20) << "the replays meet the levels' obstacles";
}

}  // namespace
