// The designer numbers that drive the game's loops, counts and sizes are refused out of their
// ranges when the data is loaded, before any of it runs (a huge punch strength would otherwise
// build platforms for ever).
#include "engine_fixture.h"
#include "scratch_dir.h"

#include "game/register.h"
#include "platform/core/data.h"
#include "platform/platform_types.h"

#include <string>

namespace {

// Writes a one-component prefab into a scratch directory, loads it through the engine's asset
// store and hands back the error text, which is empty when the load succeeds. Both tests walk a
// table of cases through that one path: the first gives a numeric field a value outside its range
// and then one inside it, the second gives table fields malformed records. What is checked is the
// wording of the message, so changing how the loader phrases an error breaks these tests even if
// it still refuses the data.
struct GameDataRanges : enginetest::EngineFixture {
    testutil::ScratchDir dir{"chonk-ranges"};
    // Members are initialised in declaration order, so dir has to stay above this line: its path
    // is the root the assets are read from.
    eng::Assets& assets = engine.install<eng::Assets>(dir.path());
    // Numbers the prefabs of one test (r0, r1, ...), so no case reads a file written for an
    // earlier one.
    int files = 0;
    // The component names in the JSON are looked up among registered types, so both sets must be
    // in before the first load. The registry is global while the fixture is built anew for each
    // test, so registering twice in one process has to be harmless.
    GameDataRanges() {
        eng::registerPlatformTypes(eng::TypeRegistry::global());
        chonk::registerGameTypes(eng::TypeRegistry::global());
    }
    // The value is pasted in as raw JSON, so a caller supplies its own quotes and brackets. For
    // example ("SphereCollider", "radius", "0") gives a component reading {"type":
    // "SphereCollider", "radius": 0}.
    std::string load(const std::string& type, const std::string& field, const std::string& value) {
        const std::string name = "prefabs/r" + std::to_string(files++);
        dir.write(name + ".json", R"({"name": "Thing", "components": [{"type": ")" + type +
                                      R"(", ")" + field + R"(": )" + value + "}]}");
        std::string err;
        // Success is reported as an empty string. A refusal that left no message would look the
        // same, but the searches for expected text below would then fail.
        return assets.prefab(name, &err) ? std::string() : err;
    }
};

}  // namespace

TEST_F(GameDataRanges, LoopCountAndSizeFieldsRefuseValuesOutsideTheirRange) {
    // The range is the text the message must print. A square bracket includes its bound and a
    // round one excludes it, which is why 0 is a bad radius under (0, 1000000] yet a good particle
    // rate under [0, 10000].
    struct Case {
        const char* type;
        const char* field;
        const char* bad;
        const char* good;
        const char* range;
    };
    const Case cases[] = {
        {"MultiplierManager", "_MaxPunchStrength", "1e9", "5", "[0, 100]"},
        {"CoinsSpawner", "quantity", "1000000", "15", "[0, 1000]"},
        {"CoinsSpawner", "AutoSpawnDelay", "-1", "0.4", "[0, 3600]"},
        {"PlayerController", "Speed", "-325", "325", "[0, 10000]"},
        {"SceneFader", "fadeTime", "-1", "1", "[0, 60]"},
        {"BoxCollider", "size", "[1, 0, 1]", "[0.2, 240, 1]", "(0, 1000000]"},
        {"SphereCollider", "radius", "0", "0.075", "(0, 1000000]"},
        {"CapsuleCollider", "direction", "3", "1", "[0, 2]"},
        {"Rigidbody", "mass", "0", "15", "(0, 1000000]"},
        {"ParticleSystem", "rate", "1e30", "0", "[0, 10000]"},
        {"Text", "fontSize", "0", "36", "(0, 10000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const std::string err = load(c.type, c.field, c.bad);
        // The message has to open the trail with the prefab's own name and then the field, as in
        // "Thing: Rigidbody.mass".
        EXPECT_NE(err.find(std::string("Thing: ") + c.type + "." + c.field), std::string::npos)
            << err;
        EXPECT_NE(err.find(std::string("is outside the range ") + c.range), std::string::npos)
            << err;
        EXPECT_EQ(load(c.type, c.field, c.good), "") << "the designer's own values load";
    }
}

// Every record of the game's tables (cards, sounds, upgrade rows, ...) is read through its one
// declaration: a key it does not know, or one given twice, is refused with the file, the
// component's field and the key.
TEST_F(GameDataRanges, EveryRecordRefusesUnknownAndRepeatedKeysWithItsField) {
    // Here the value is the whole JSON of the field, usually an array of records, and says is a
    // fragment the error must contain.
    struct Case {
        const char* type;
        const char* field;
        const char* value;
        const char* says;
    };
    const Case cases[] = {
        {"WrestlingLevelManager", "AllCards", R"([{"CardCombo": "Combo_1_Attack", "Rank": 1}])",
         "unknown key \"Rank\""},
        {"WrestlingLevelManager", "AllCards",
         R"([{"ComboImage": {"sprite": "ui/hand", "colour": "#FFFFFF"}}])",
         "unknown key \"colour\""},
        {"WrestlingLevelManager", "AllCards",
         R"([{"CardCombo": "Combo_1_Attack", "CardCombo": "Combo_2_Attack"}])",
         "the key \"CardCombo\" is given twice at components[0].AllCards[0]"},
        {"WrestlingLevelManager", "AllCards", R"([{"CardCombo": "Combo_1_Receive"}])",
         "(\"CardCombo\": expected a move name or 0..29 (a card plays an attacking move"},
        {"SoundManager", "soundData", R"([{"Type": "BG", "clip": ["a"], "volume": 1}])",
         "unknown key \"volume\""},
        {"SoundManager", "soundData", R"([{"Type": "BG"}])",
         "\"clip\": a sound row needs at least one clip"},
        {"SoundManager", "soundData", R"([{"Type": 99, "clip": ["a"]}])", "no sound slot 99"},
        {"EnableWithDelay", "ObjectsToShow", R"([{"obj": null, "delay": 1}])",
         "unknown key \"delay\""},
        {"Upgrading", "UpgradeButtons", R"([{"Name": "Fat", "Price": 5}])",
         "unknown key \"Price\""},
        {"SettingsPanel", "Music", R"({"OnState": "on", "Off": "off"})", "unknown key \"Off\""},
        {"NextUnlock", "Data", R"([{"Bar_Type": "Gun_1", "icon": "x"}])", "unknown key \"icon\""},
        {"NextUnlock", "Next_Unlock", R"([{"Bar_Type": 1, "MinMax": [0, 1], "Max": 2}])",
         "unknown key \"Max\""},
        {"MultiEnv", "Environments", R"([{"env": null, "rotation": [0, 0, 0]}])",
         "unknown key \"rotation\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field + " = " + c.value);
        const std::string err = load(c.type, c.field, c.value);
        EXPECT_NE(err.find("prefabs/r"), std::string::npos) << "names the file: " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // A repeated key is located by its JSON path (components[0].AllCards[0]) instead of by
        // component and field, so that case skips this check.
        if (std::string(c.says).find("given twice") == std::string::npos) {
            EXPECT_NE(err.find(std::string("Thing: ") + c.type + "." + c.field), std::string::npos)
                << err;
        }
    }
}
