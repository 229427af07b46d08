// What the data loader refuses beyond the shape of an entry: numbers that do not fit their field
// or its declared range, files nested too deep, and the messages that name them.
#include "engine_fixture.h"
#include "scratch_dir.h"

#include "platform/base/paths.h"
#include "platform/core/data.h"

#include <cstdint>
#include <string>

using namespace eng;
using enginetest::EngineFixture;

namespace {

// Has one field for each kind of number the loader checks, with and without a declared range, plus
// an object reference. It does nothing at run time; the tests only load it and read it back.
class Gauge : public Component {
    ENG_COMPONENT(Gauge)
  public:
    int count = 0;
    int16_t small = 0;
    uint8_t tiny = 0;
    float level = 0;
    double precise = 0;
    Vec3 size{1, 1, 1};
    std::vector<int> steps;
    int free = 0;  // no range: only the type's own limits
    Ref<Object> target;
    // A range belongs to the field added just before it, so moving a line moves its limit to
    // another field. range() includes both ends, while rangeAbove() leaves out the lower one: a
    // size of 0 is refused and 10 is accepted. On vectors and lists the limit holds for each
    // element.
    static void Describe(FieldList<Gauge>& f) {
        f.add("count", &Gauge::count)
            .range(0, 1000)
            .add("small", &Gauge::small)
            .add("tiny", &Gauge::tiny)
            .add("level", &Gauge::level)
            .add("precise", &Gauge::precise)
            .add("size", &Gauge::size)
            .rangeAbove(0, 10)
            .add("steps", &Gauge::steps)
            .range(-5, 5)
            .add("free", &Gauge::free)
            .add("target", &Gauge::target);
    }
};

struct DataLimits : EngineFixture {
    // Must stay above `assets`, which is built from its path.
    testutil::ScratchDir dir{"chonk-limits"};
    Assets& assets = engine.install<Assets>(dir.path());
    int files = 0;
    // Registered here, before any test body loads a file, because an entry of type "Gauge" can
    // only be read once the type is known.
    DataLimits() { TypeRegistry::global().add<Gauge>(); }

    // Writes `text` as a fresh prefab file and loads it; returns the error ("" when loaded).
    std::string load(const std::string& text, std::string* nameOut = nullptr) {
        // The counter gives every call a file name of its own, so no case can be answered by an
        // earlier one, and nested prefabs can refer to each other by the name handed back.
        const std::string name = "prefabs/f" + std::to_string(files++);
        dir.write(name + ".json", text);
        if (nameOut) *nameOut = name;
        std::string err;
        // The error is returned only when no prefab came back, so an empty string means that the
        // file was accepted.
        return assets.prefab(name, &err) ? std::string() : err;
    }
    // Puts the component on a child and not on the root, so the messages have to name the object
    // inside the tree, "Needle", as well as the field.
    std::string gauge(const std::string& fields) {
        return load(
            R"({"name": "Dial", "children": [{"name": "Needle", "components": [{"type": "Gauge", )" +
            fields + "}]}]}");
    }
};

}  // namespace

TEST_F(DataLimits, NumbersMustFitTheirFieldAndItsRange) {
    struct Case {
        const char* fields;
        const char* mustContain;  // nullptr: accepted
    };
    // Limits are tried on both sides: 2147483647 fits and 2147483648 doesn't. An integer field
    // also takes a number written with a point if it is whole, so -2147483648.0 passes and 2.5
    // fails. A value too big for the type is reported as such even where a range is declared, as
    // 1e300 for "count" shows.
    const Case cases[] = {
        // The type's own limits.
        {R"("free": 1e300)",
         "Needle: Gauge.free: expected an integer (1e+300 does not fit a 32-bit integer)"},
        {R"("free": 2147483648)", "2147483648 does not fit a 32-bit integer"},
        {R"("free": -2147483649)", "does not fit a 32-bit integer"},
        {R"("free": 18446744073709551615)", "does not fit a 32-bit integer"},
        {R"("free": 2147483647)", nullptr},
        {R"("free": -2147483648.0)", nullptr},
        {R"("free": 2.5)", "Gauge.free: expected an integer"},
        {R"("small": 40000)", "40000 does not fit a 16-bit integer"},
        {R"("tiny": -1)", "-1 does not fit a 8-bit unsigned integer"},
        {R"("tiny": 255)", nullptr},
        {R"("level": 1e39)", "Gauge.level: expected a number (1e+39 does not fit a float)"},
        {R"("level": -3.4e38)", nullptr},
        {R"("precise": 1e300)", nullptr},
        // Declared ranges name themselves.
        {R"("count": 1001)", "Needle: Gauge.count: 1001 is outside the range [0, 1000]"},
        {R"("count": -1)", "-1 is outside the range [0, 1000]"},
        {R"("count": 0)", nullptr},
        {R"("count": 1000)", nullptr},
        {R"("count": 1e300)", "expected an integer in [0, 1000] (1e+300 does not fit"},
        {R"("size": [1, 0, 1])", "Gauge.size: 0 is outside the range (0, 10]"},
        {R"("size": {"x": 1, "y": 1, "z": 11})", "11 is outside the range (0, 10]"},
        {R"("size": [10, 0.001, 1])", nullptr},
        {R"("size": [1, 1e39, 1])", "Gauge.size: expected an array of 3 numbers"},
        {R"("steps": [0, 5, -6])", "Gauge.steps: -6 is outside the range [-5, 5]"},
        {R"("steps": [-5, 5])", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::string err = gauge(c.fields);
        // Accepted cases compare with the empty string, so a failure prints the unexpected
        // message.
        if (!c.mustContain) {
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_NE(err.find(c.mustContain), std::string::npos) << err;
        EXPECT_NE(err.find("prefabs/f"), std::string::npos) << "names the file: " << err;
    }
}

TEST_F(DataLimits, TransformNumbersMustFitAndScalesCannotBeZero) {
    struct Case {
        const char* entry;
        const char* mustContain;
    };
    // The scale of 2e6 is refused with the same message as 0, so that check has an upper bound
    // too. The layer 4294967305 is 2^32 + 9: cut down to 32 bits it would pass as layer 9, so the
    // range has to be checked before narrowing.
    const Case cases[] = {
        {R"("position": [0, 1e39, 0])", "R: \"position\": expected an array of 3 numbers"},
        {R"("rotation": [0, 0, -1e39])", "R: \"rotation\": expected Euler degrees"},
        {R"("scale": 0)", "R: \"scale\": expected numbers other than 0"},
        {R"("scale": [1, 0, 1])", "\"scale\": expected numbers other than 0"},
        {R"("scale": 1e39)", "\"scale\": expected a number or an array of 3 numbers"},
        {R"("scale": [1, 1, 2e6])", "\"scale\": expected numbers other than 0"},
        {R"("layer": 4294967305)", "\"layer\": expected a layer name or a number 0..31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // These keys belong to the object's own entry and not to a component, so they are placed
        // beside its name.
        const std::string err = load(std::string(R"({"name": "R", )") + c.entry + "}");
        EXPECT_NE(err.find(c.mustContain), std::string::npos) << err;
    }
    EXPECT_EQ(load(R"({"name": "R", "scale": [-1, 0.01, 3], "layer": 9})"), "")
        << "mirrored and small scales are fine";
}

// A chain of `levels` objects, each the only child of the one before; `leaf` goes into the
// last one's entry.
static std::string chain(int levels, const std::string& leaf = "") {
    // Opens from the outside in and closes from the inside out. The innermost object has no child
    // list and closes with a brace alone; the others close their list first. chain(2) gives
    // {"name": "L0", "children": [{"name": "L1"}]}.
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += R"({"name": "L)" + std::to_string(i) + "\"" +
             (i + 1 < levels ? R"(, "children": [)" : "");
    // Follows the name of the last object directly, so a leaf must bring its own leading comma.
    s += leaf;
    for (int i = 0; i < levels; ++i) s += i == 0 ? "}" : "]}";
    return s;
}

TEST_F(DataLimits, NestingIsBoundedInTheFileAndAcrossPrefabs) {
    // Deep enough to overflow the stack of a recursive walk: refused before any walk.
    std::string err = load(chain(100000));
    EXPECT_NE(err.find("nested deeper than 256 levels"), std::string::npos) << err;
    // The same limit for plain values: here the brackets nest inside one field, while the object
    // tree is a single level deep.
    std::string deepValue = R"({"name": "R", "components": [{"type": "Gauge", "steps": )" +
                            std::string(300000, '[') + std::string(300000, ']') + "}]}";
    err = load(deepValue);
    EXPECT_NE(err.find("nested deeper than 256 levels"), std::string::npos) << err;

    // Each file within the limit; prefabs copied into each other nest the tree further.
    std::string p100, p200;
    // Every object but the last adds a brace and a bracket, so 100 objects are 199 levels of text.
    // That is under 256, so the limit on the text plays no part in what follows.
    ASSERT_EQ(load(chain(100), &p100), "");
    // The entry with "prefab" becomes the root of the copied tree and adds no level of its own:
    // 100 + 100 = 200 objects deep.
    ASSERT_EQ(load(chain(100, R"(, "children": [{"prefab": ")" + p100 + "\"}]"), &p200), "");
    EXPECT_EQ(load(chain(56, R"(, "children": [{"prefab": ")" + p200 + "\"}]")), "")
        << "56 + 200 objects deep is the limit";
    // 57 + 200 = 257, one too many. The message points at the entry that pulls in the prefab: L56
    // is the last of the 57, and the entry has no name, so it shows as "Object".
    err = load(chain(57, R"(, "children": [{"prefab": ")" + p200 + "\"}]"));
    EXPECT_NE(err.find("L56/Object: \"prefab\": the objects nest deeper than 256 levels"),
              std::string::npos)
        << err;
    // Templates and refused files alike must leave nothing behind that counts as a live object in
    // the engine.
    EXPECT_EQ(engine.liveObjectCount(), 0u);
}

TEST_F(DataLimits, ReferencesResolveAmongRootsOfOneNameAndFailWithTheirField) {
    // Two roots share a name: a path is looked up under each in file order.
    dir.write("scenes/ok.json", R"({"objects": [
        {"name": "Twin"}, {"name": "Twin", "children": [{"name": "Kid"}]},
        {"name": "Holder", "components": [{"type": "Gauge", "target": "Twin/Kid"}]}]})");
    std::string err;
    const std::vector<Object*>* roots = assets.sceneTemplate("scenes/ok", &err);
    ASSERT_NE(roots, nullptr) << err;
    // Guards the indexing below; the roots come in the order of the file.
    ASSERT_EQ(roots->size(), 3u);
    // "Kid" exists only under the second "Twin", so a lookup that gave up at the first root of
    // that name would fail. Comparing addresses shows that the reference leads to the object of
    // this very template.
    EXPECT_EQ((*roots)[2]->getComponent<Gauge>()->target.get(),
              &(*roots)[1]->transform().find("Kid")->object());

    dir.write("scenes/bad.json", R"({"objects": [{"name": "Twin"},
        {"name": "Holder", "children": [{"name": "Inner",
         "components": [{"type": "Gauge", "count": 3, "target": "Twin/Nope"}]}]}]})");
    EXPECT_EQ(assets.sceneTemplate("scenes/bad", &err), nullptr);
    // Compared as a whole, so the form is fixed: file, path of the object, component and field,
    // then the reason. One bad reference refuses the entire scene, although "count" in the same
    // entry is valid.
    EXPECT_EQ(
        err,
        "data/scenes/bad.json: Holder/Inner: Gauge.target: no object \"Twin/Nope\" in this file");
}

// ---- paths from data -------------------------------------------------------------------------
TEST(DataPaths, OnlyRelativePathsWithoutStepsUpAreInsideTheDataFolder) {
    // Dots inside a longer name are no step up, so "a..b" and "..." pass; only a part that is
    // exactly ".." counts.
    for (const char* in : {"prefabs/runner", "levels/level_01.json", "./a", "a..b/...", "x"})
        EXPECT_TRUE(isInsideDataFolder(in)) << in;
    // An empty path is refused, and so is "a/..", which never leaves the folder. Backslashes are
    // treated as separators on every platform, so the last two fail as well.
    for (const char* out :
         {"", "../x", "prefabs/../../x", "a/..", "/etc/passwd", "\\x", "a\\..\\..\\x"})
        EXPECT_FALSE(isInsideDataFolder(out)) << out;
    // The length is given because a view made from the plain literal would end at the zero byte
    // and see only "a".
    EXPECT_FALSE(isInsideDataFolder(std::string_view("a\0/../x", 7)));
}

TEST_F(DataLimits, EveryLoaderRefusesFilesOutsideTheDataFolder) {
    // A real, valid file just outside the folder: reading it would succeed if allowed.
    testutil::ScratchDir root{"chonk-paths"};
    root.write("outside/x.json", R"({"name": "X", "components": [{"type": "Gauge"}]})");
    root.write("outside/s.json", R"({"objects": [{"name": "S"}]})");
    root.write("data/prefabs/ok.json", R"({"name": "Ok"})");
    // Rooted one level below the scratch folder, so that "../outside" names files that really
    // exist. The loads in this test go through this instance and not through the fixture's.
    Assets& inner = engine.install<Assets>(root.path() / "data");
    auto write = [&](const std::string& name, const std::string& text) {
        root.write("data/" + name + ".json", text);
    };
    write("prefabs/a", R"({"name": "A", "children": [{"name": "B", "prefab": "../outside/x"}]})");
    write("prefabs/b",
          R"({"name": "A", "components": [{"type": "Gauge", "target": "@../outside/x"}]})");
    // The same reference with a component name after the colon; the path in front of it has to be
    // checked all the same.
    write(
        "prefabs/c",
        R"({"name": "A", "components": [{"type": "Gauge", "target": "@../../outside/x:Gauge"}]})");
    // An absolute path, built at run time because the scratch folder's place isn't known before.
    write("prefabs/d", std::string(R"({"name": "A", "prefab": ")") +
                           (root.path() / "outside/x").string() + "\"}");
    // The counterpart that must load: a leading "./" stays inside the folder, so a check that
    // refused every dot would fail here.
    write("prefabs/e", R"({"name": "A", "prefab": "./prefabs/ok"})");
    struct Case {
        const char* file;
        const char* mustContain;
    };
    const Case cases[] = {
        {"prefabs/a",
         "data/prefabs/a.json: A/B: \"prefab\": \"../outside/x\": expected a path "
         "inside the data folder"},
        {"prefabs/b",
         "data/prefabs/b.json: A: Gauge.target: cannot load prefab \"../outside/x\": "
         "\"../outside/x\": expected a path inside the data folder"},
        {"prefabs/c", "A: Gauge.target: cannot load prefab \"../../outside/x:Gauge\""},
        {"prefabs/d", "A: \"prefab\": \"/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string err;
        EXPECT_EQ(inner.prefab(c.file, &err), nullptr);
        EXPECT_NE(err.find(c.mustContain), std::string::npos) << err;
        // The reason must reach the outer message even when the refusal happens while a reference
        // inside a component is being resolved.
        EXPECT_NE(err.find("inside the data folder"), std::string::npos) << err;
    }
    std::string err;
    EXPECT_NE(inner.prefab("prefabs/e", &err), nullptr) << err;
    // From here on the path is passed in by the caller and not read from a file; each entry point
    // has to check it for itself.
    EXPECT_EQ(inner.sceneTemplate("../outside/s", &err), nullptr);
    EXPECT_NE(err.find("\"../outside/s\": expected a path inside the data folder"),
              std::string::npos)
        << err;
    Json doc;
    // Reading and validating are separate ways in, and the file is well formed, so a false here
    // comes from its place and not from its content.
    EXPECT_FALSE(inner.readJson("../outside/x", doc, err));
    EXPECT_FALSE(inner.validate("../outside/x", err));
}
