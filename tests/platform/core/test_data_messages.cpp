// What a designer reads when a data file is wrong: text that is no JSON with its line and
// column, nesting too deep and keys given twice with the path to them, and plain records
// (declared once with RecordFields) refused key by key with the file, object and field.
#include "engine_fixture.h"
#include "scratch_dir.h"

#include "platform/core/data.h"

#include <string>
#include <vector>

using namespace eng;
using enginetest::EngineFixture;

namespace {

enum class Speed { Slow, Fast };

// A record as the game's tables hold them: a reference, a number in a range, a choice, a
// field that must be given and a rule between two fields.
struct Step {
    Ref<Object> target;
    float time = 0;
    Speed speed = Speed::Slow;
    std::string name = "unnamed";
    int from = 0, to = 0;
    int seen = 0;  // no data: copied with the record only
    static void Describe(RecordFields<Step>& f) {
        f.add("target", &Step::target)
            .add("time", &Step::time)
            .range(0, 60)
            .addEnum("speed", &Step::speed, {"Slow", "Fast"})
            .add("name", &Step::name)
            .required()
            .add("from", &Step::from)
            .add("to", &Step::to)
            .copies(&Step::seen)
            .check([](const Step& s, std::string& err) {
                if (s.from <= s.to) return true;
                err = "\"from\" comes after \"to\"";
                return false;
            });
    }
};

class Route : public Component {
    ENG_COMPONENT(Route)
  public:
    std::vector<Step> steps;
    Step first;
    static void Describe(FieldList<Route>& f) {
        f.add("steps", &Route::steps).add("first", &Route::first);
    }
};

struct DataMessages : EngineFixture {
    testutil::ScratchDir dir{"chonk-messages"};
    Assets& assets = engine.install<Assets>(dir.path());
    int files = 0;
    std::string lastName;
    DataMessages() { TypeRegistry::global().add<Route>(); }

    // Writes `text` as a fresh prefab file and loads it; returns the error ("" when loaded).
    std::string load(const std::string& text) {
        lastName = "prefabs/m" + std::to_string(files++);
        dir.write(lastName + ".json", text);
        std::string err;
        return assets.prefab(lastName, &err) ? std::string() : err;
    }
    std::string route(const std::string& fields) {
        return load(R"({"name": "Way", "children": [{"name": "Stop"}], "components": [)"
                    R"({"type": "Route", )" +
                    fields + "}]}");
    }
};

}  // namespace

TEST_F(DataMessages, TextThatIsNoJsonOrNestsTooDeepOrRepeatsAKeyIsRefusedWithWhereItIs) {
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    struct Case {
        std::string text;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {"{\"name\": \"R\",\n  \"position\": [1, 2,, 3]}",
         {"not valid JSON at line 2, column 21", "syntax error"}},
        {"{\"name\": \"R\"\n\n   \"tag\": \"x\"}", {"not valid JSON at line 3, column 8"}},
        {"{\"name\": ", {"not valid JSON at line 1, column 10"}},
        {"", {"not valid JSON at line 1, column 1"}},
        {"{\"name\": \"R\", \"name\": \"S\"}", {"the key \"name\" is given twice at the top"}},
        {R"({"name": "R", "children": [{"name": "A"}, {"name": "B", "tag": "x", "tag": "y"}]})",
         {"the key \"tag\" is given twice at children[1]"}},
        {R"({"name": "R", "components": [{"type": "Route", "first": {"name": "a", "time": 1,)"
         R"( "time": 2}}]})",
         {"the key \"time\" is given twice at components[0].first"}},
        {R"({"name": "R", "components": [{"type": "Route", "steps": )" + deep + "}]}",
         {"nested deeper than 256 levels at components[0].steps[0][0]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const std::string err = load(c.text);
        EXPECT_NE(err.find(lastName + ".json: "), std::string::npos) << "names the file: " << err;
        for (const std::string& s : c.says) EXPECT_NE(err.find(s), std::string::npos) << err;
    }
    EXPECT_EQ(engine.liveObjectCount(), 0u);
}

TEST_F(DataMessages, RecordsRefuseEachBadKeyWithTheirObjectAndField) {
    struct Case {
        const char* fields;
        const char* says;
    };
    const Case cases[] = {
        {R"("steps": [{"name": "a", "colour": 1}])",
         "Way: Route.steps: expected an array of an object of \"target\", \"time\", \"speed\", "
         "\"name\", \"from\", \"to\" (unknown key \"colour\")"},
        {R"("first": {"name": "a", "time": 61})", "Route.first: expected an object of"},
        {R"("first": {"name": "a", "time": 61})", "(\"time\": 61 is outside the range [0, 60])"},
        {R"("first": {"name": "a", "time": "soon"})", "(\"time\": expected a number in [0, 60])"},
        {R"("first": {"name": "a", "speed": "Quick"})",
         "(\"speed\": expected one of \"Slow\" \"Fast\" or an integer)"},
        {R"("first": {"time": 1})", "(missing \"name\")"},
        {R"("first": {"name": "a", "from": 3, "to": 1})", "(\"from\" comes after \"to\")"},
        {R"("first": {"name": "a", "target": "Nowhere"})", "Route.first"},
        {R"("first": [1])", "Route.first: expected an object of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::string err = route(c.fields);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find(lastName), std::string::npos) << "names the file: " << err;
    }
}

TEST_F(DataMessages, ARecordReadsItsFieldsAndCopiesThemWithItsObject) {
    ASSERT_EQ(route(R"("steps": [{"name": "a", "target": "./Stop", "time": 2.5, "speed": "Fast",)"
                    R"( "from": 1, "to": 4}, {"name": "b", "speed": 0}],)"
                    R"( "first": {"name": "c"})"),
              "");
    Object* tpl = assets.prefab(lastName);
    ASSERT_NE(tpl, nullptr);
    Route* r = tpl->getComponent<Route>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->steps.size(), 2u);
    EXPECT_EQ(r->steps[0].name, "a");
    EXPECT_FLOAT_EQ(r->steps[0].time, 2.5f);
    EXPECT_EQ(r->steps[0].speed, Speed::Fast);
    EXPECT_EQ(r->steps[0].to, 4);
    EXPECT_EQ(r->steps[0].target.get(), &tpl->transform().child(0)->object());
    EXPECT_EQ(r->steps[1].speed, Speed::Slow);
    EXPECT_EQ(r->first.name, "c");
    EXPECT_FLOAT_EQ(r->first.time, 0) << "keys left out keep the record's values";

    r->steps[0].seen = 7;
    Object& copy = engine.instantiate(*tpl);
    Route* c = copy.getComponent<Route>();
    ASSERT_EQ(c->steps.size(), 2u);
    EXPECT_EQ(c->steps[0].name, "a");
    EXPECT_EQ(c->steps[0].speed, Speed::Fast);
    EXPECT_EQ(c->steps[0].from, 1);
    EXPECT_EQ(c->steps[0].seen, 7);
    EXPECT_EQ(c->steps[0].target.get(), &copy.transform().child(0)->object())
        << "references point into the copy";
}
