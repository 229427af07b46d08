// The level generator: a compact description expanded into a level file over the shipped
// prefabs, and bad descriptions refused naming their file and field.
#include "tools/level_builder.h"

#include "app/game_app.h"
#include "platform/core/data.h"
#include "platform/services/services.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using chonktools::OrderedJson;

// Expands short JSON descriptions into full levels and checks the resulting tree, then checks that
// faulty descriptions are refused with a message that points at the field. Most tests call
// `buildLevel` in memory through the fixture's `build`, using an engine that reads prefabs from
// the shipped data folder. The last test goes through `generateLevel` instead, which works on a
// data folder on disk and writes the level there.
struct LevelBuilder : ::testing::Test {
    LevelBuilder() {
        chonkapp::registerAllTypes();
        engine.install<eng::Assets>(std::filesystem::path(CHONK_DATA_DIR));
    }
    bool build(const std::string& text, OrderedJson& out, std::string& err) {
        // The description is parsed from memory; "small.json" is the file name the error messages
        // are expected to carry.
        return chonktools::buildLevel(engine, OrderedJson::parse(text), "small.json", out, err);
    }
    eng::ServiceSet services;
    eng::Engine engine{services.view()};
};

TEST_F(LevelBuilder, LaysTilesAroundTheGapsAndPlacesEveryItem) {
    OrderedJson out;
    std::string err;
    ASSERT_TRUE(build(R"({"name": "Level_77", "player": "Bum", "tiles": 4, "gaps": [1],
        "finish": 15.88, "items": [
          ["food/burger", "left", 10],
          ["food/burger", 0.4, 12.5, {"y": 90}],
          ["obstacles/walls/brick_wall", "right", 20,
           {"name": "Wall", "components": [{"type": "BreakableWallManager", "RequireFat": 60}]}],
          {"prefab": "prefabs/food/apple", "position": [1, 2, 3], "rotation": [0, 90, 0]},
          {"name": "Focus", "prefab": "prefabs/food/carrot", "position": [0, 0, 5],
           "components": [{"type": "FoodManager", "Power": 3}]}]})",
                      out, err))
        << err;
    EXPECT_EQ(out["name"], "Level_77");
    EXPECT_EQ(out["components"][0]["PlayerTypeInLevel"], "Bum");
    EXPECT_EQ(out["components"][0]["IsLevelWrestling"], false);
    // The root's children come in a fixed order: the track, the items, then the finish.
    const auto& tiles = out["children"][0]["children"];
    ASSERT_EQ(tiles.size(), 3u) << "tile 1 is left out";
    EXPECT_EQ(tiles[0]["name"], "Tile_00");
    EXPECT_EQ(tiles[1]["name"], "Tile_02");
    // A tile's place follows from its own number, so a gap does not pull later tiles forward: 2 *
    // 7.94 = 15.88 and 3 * 7.94 = 23.82.
    EXPECT_EQ(tiles[1]["position"], OrderedJson::parse("[0, 0, 15.88]"));
    EXPECT_EQ(tiles[2]["position"], OrderedJson::parse("[0, 0, 23.82]"));
    const auto& items = out["children"][1]["children"];
    ASSERT_EQ(items.size(), 5u);
    // "left" becomes x = -1.5 and "right" 1.5. Comparing the whole object also shows that a plain
    // entry gains no further fields.
    EXPECT_EQ(items[0], OrderedJson::parse(
                            R"({"name": "burger_01", "prefab": "prefabs/food/burger",
                                "position": [-1.5, 0, 10]})"));
    // The number counts earlier items of the same prefab: this is the second burger, while the
    // apple further down starts again at 01.
    EXPECT_EQ(items[1]["name"], "burger_02");
    // A short entry gives x, then z. The height comes from the optional "y" and lands in the
    // middle: 0.4, 12.5 and y 90 become [0.4, 90, 12.5].
    EXPECT_EQ(items[1]["position"], OrderedJson::parse("[0.4, 90, 12.5]"));
    EXPECT_EQ(items[2]["name"], "Wall");
    EXPECT_EQ(items[2]["position"], OrderedJson::parse("[1.5, 0, 20]"));
    EXPECT_EQ(items[2]["components"][0]["RequireFat"], 60);
    EXPECT_EQ(items[3]["name"], "apple_01") << "an unnamed entry is named and carried whole";
    EXPECT_EQ(items[3]["rotation"], OrderedJson::parse("[0, 90, 0]"));
    EXPECT_EQ(items[4]["name"], "Focus");
    EXPECT_EQ(items[4]["components"][0]["Power"], 3);
    const auto& finish = out["children"][2];
    // The finale prefab follows the "player" type, and its position follows "finish" alone: here
    // it stands at 15.88 although the last tile is at 23.82.
    EXPECT_EQ(finish["prefab"], "prefabs/finale/finale_bum");
    EXPECT_EQ(finish["position"], OrderedJson::parse("[0, 0, 15.88]"));
}

TEST_F(LevelBuilder, AWrestlingLevelEndsInTheRing) {
    OrderedJson out;
    std::string err;
    ASSERT_TRUE(build(R"({"name": "W", "player": "Chest", "finale": "wrestling", "tiles": 0,
                          "finish": 71.4})",
                      out, err))
        << err;
    // The part before the colon is the name of the finish object, so it has to agree with the
    // child checked below.
    EXPECT_EQ(out["components"][0]["WrestlingManager"], "Ring:WrestlingLevelManager");
    EXPECT_EQ(out["children"][0]["children"].size(), 0u);
    // Still the third child although the description has no "items" and no tiles: the empty groups
    // keep their places.
    EXPECT_EQ(out["children"][2]["name"], "Ring");
    EXPECT_EQ(out["children"][2]["position"], OrderedJson::parse("[0, 0, 71.4]"));
}

struct BadCase {
    const char* items;  // the "items" and any other fields spliced into a sound description
    const char* field;  // what the message must name after "small.json: "
};

// `LevelBuilder` already derives from `::testing::Test`, so only the parameter interface is added;
// `TestWithParam` would bring in a second `Test` base.
class RefusesBadDescription : public LevelBuilder, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RefusesBadDescription, NamingFileAndField) {
    // The fragment goes in last, after fields that are sound. The "player" case therefore repeats
    // a key, and relies on the later value replacing "Chest".
    const std::string text = std::string(R"({"name": "L", "player": "Chest", "tiles": 3,
        "finish": 10, )") + GetParam().items +
                             "}";
    OrderedJson out;
    std::string err;
    EXPECT_FALSE(build(text, out, err));
    // `rfind` with position 0 matches only at the start of the message. The closing colon pins the
    // exact field: "items[0]:" does not accept a message about "items[0][1]:".
    EXPECT_EQ(err.rfind(std::string("small.json: ") + GetParam().field + ":", 0), 0u) << err;
}

// Indexes count from 0. Within a short entry, [1] is x, [2] is z and [3] the options; an unknown
// prefab or a missing z is reported against the entry as a whole. With three tiles the valid gaps
// are 0 to 2, so 3 is the first one out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusesBadDescription,
    ::testing::Values(BadCase{R"("items": [["food/nothing", 0, 1]])", "items[0]"},
                      BadCase{R"("items": [["food/burger", "up", 1]])", "items[0][1]"},
                      BadCase{R"("items": [["food/burger", 0, "left"]])", "items[0][2]"},
                      BadCase{R"("items": [["food/burger", 0]])", "items[0]"},
                      BadCase{R"("items": [["food/burger", 0, 1, {"z": 2}]])", "items[0][3].z"},
                      BadCase{R"("items": [{"prefab": "prefabs/food/burger"}])",
                              "items[0].position"},
                      BadCase{R"("gaps": [3])", "gaps[0]"},
                      BadCase{R"("player": "Belly")", "player"},
                      BadCase{R"("finale": "dance")", "finale"}));

TEST(LevelGenerator, AComponentPatchTheLoaderRefusesFailsTheDescription) {
    testutil::ScratchDir dir("chonk-levelgen");
    std::error_code ec;
    // A copy: the loader refuses a link that leads out of the data folder.
    std::filesystem::copy(std::filesystem::path(CHONK_DATA_DIR) / "prefabs", dir / "prefabs",
                          std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // The sound description goes first as a control: once it succeeds, the copied folder is known
    // to work and the second failure can be put down to the patch.
    dir.write("good.json", R"({"name": "G", "player": "Chest", "tiles": 2, "finish": 7.94,
        "items": [["food/burger", 0, 3]]})");
    // The same level apart from its name and the patch, which gives "Power" as a string where the
    // first test passes the number 3.
    dir.write("bad.json", R"({"name": "B", "player": "Chest", "tiles": 2, "finish": 7.94,
        "items": [["food/burger", 0, 3, {"components": [{"type": "FoodManager",
                                                          "Power": "lots"}]}]]})");
    std::string err;
    ASSERT_TRUE(chonktools::generateLevel(dir.path(), dir / "good.json", err)) << err;
    // The output is named after the description file, not its "name" of "G". Only the prefabs were
    // copied, so the "levels" folder is made along the way.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "levels/good.json"));
    EXPECT_FALSE(chonktools::generateLevel(dir.path(), dir / "bad.json", err));
    // Looks for the file and the field anywhere in the message, so its exact wording is left open.
    EXPECT_NE(err.find("bad.json"), std::string::npos) << err;
    EXPECT_NE(err.find("Power"), std::string::npos) << err;
}

}  // namespace
