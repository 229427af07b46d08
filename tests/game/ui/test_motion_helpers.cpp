// The interface's motion helpers loaded from data and run on the game clock: the pop-in and the
// other tweens of AnimationHandler, children shown in turn, the level number label, the
// animated coin counter and the swaying row.
#include "engine_fixture.h"
#include "scratch_dir.h"

#include "game/state/game_data.h"
#include "game/game_run.h"
#include "game/register.h"
#include "game/ui/animation_handler.h"
#include "game/ui/level_id_text.h"
#include "game/ui/show_in_turn.h"
#include "game/ui/ui_update.h"
#include "game/ui/wave_motion.h"
#include "platform/core/data.h"
#include "platform/platform_types.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace {

using chonk::AnimationHandler;
using chonk::GameData;

// Helpers are built as the game builds them: spawn() passes a JSON entry to load(), which writes
// it to the scratch directory and reads it back as a prefab, and the engine then instantiates it.
// The member order matters: assets is initialised from dir.path(), so dir has to be declared
// before it.
struct MotionHelpers : enginetest::EngineFixture {
    testutil::ScratchDir dir{"chonk-motion"};
    eng::Assets& assets = engine.install<eng::Assets>(dir.path());
    int files = 0;
    MotionHelpers() {
        engine.install<chonk::GameRun>();
        engine.install<eng::Tweens>();
        // Entries name their components by type, so the types are registered before the first
        // load. This runs again for each test against the same global registry, so registering has
        // to stand being repeated.
        eng::registerPlatformTypes(eng::TypeRegistry::global());
        chonk::registerGameTypes(eng::TypeRegistry::global());
    }
    // Loads a prefab of the given object entry; returns the load error or "".
    std::string load(const std::string& entry, const eng::Object** out = nullptr) {
        // A fresh name for each load (prefabs/m0, prefabs/m1) keeps a later entry from being
        // answered by a prefab loaded earlier in the same test.
        const std::string name = "prefabs/m" + std::to_string(files++);
        dir.write(name + ".json", entry);
        std::string err;
        const eng::Object* t = assets.prefab(name, &err);
        if (out) *out = t;
        return t ? std::string() : err;
    }
    // Loads and instantiates a prefab, failing the test on a load error.
    eng::Object& spawn(const std::string& entry) {
        const eng::Object* t = nullptr;
        const std::string err = load(entry, &t);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty object is returned to keep the reference valid.
        EXPECT_EQ(err, "");
        return t ? engine.instantiate(*t) : engine.createObject("not loaded");
    }
    eng::Object& child(eng::Object& root, const char* path) {
        eng::Transform* t = root.transform().find(path);
        EXPECT_NE(t, nullptr) << path;
        return t->object();
    }
    // The helpers are judged by the X scale alone, which stands for the whole size.
    float scaleOf(eng::Object& o) { return o.transform().localScale().x; }
};

// The fields are pasted in before the component's closing brace, so they must be non-empty and
// carry no trailing comma. "Done" starts inactive and "Art" carries the image and canvas group
// that some animation types drive.
std::string PopIn(const std::string& fields) {
    return R"({"name": "Panel", "components": [{"type": "AnimationHandler", )" + fields +
           R"(}], "children": [{"name": "Done", "active": false, "components": []},
              {"name": "Art", "components": [{"type": "Image"}, {"type": "CanvasGroup"}]}]})";
}

const std::string kEaseOut = R"("curve": {"keys": [[0, 0, 2, 2], [1, 1, 0, 0]]})";
const std::string kLinear = R"("curve": {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]})";
// The callback switches on the inactive "Done" child, so that child's active flag tells whether
// the callback has run.
const std::string kDoneCall =
    R"("callBack": [{"target": "Done", "method": "SetActive", "value": true}])";

}  // namespace

TEST_F(MotionHelpers, AnEnterElementPopsFromZeroToOneEveryTimeItIsShown) {
    eng::Object& panel =
        spawn(PopIn(R"("animationType": "Enter", "time": 0.3, "PlayOnAwake": true, )" + kEaseOut +
                    ", " + kDoneCall));
    eng::Object& done = child(panel, "Done");
    for (int showing = 0; showing < 3; ++showing) {
        SCOPED_TRACE(showing);
        EXPECT_EQ(scaleOf(panel), 0.0f) << "it starts from nothing";
        // Half of the 0.3 s, so the scale must be strictly between its ends.
        run(0.15);
        EXPECT_GT(scaleOf(panel), 0.3f);
        EXPECT_LT(scaleOf(panel), 1.0f);
        EXPECT_FALSE(done.activeSelf()) << "the callback waits for the end";
        // The total is now 0.35 s, which leaves 0.05 s past the end for frame rounding.
        run(0.2);
        EXPECT_FLOAT_EQ(scaleOf(panel), 1.0f);
        EXPECT_TRUE(done.activeSelf());
        // "Done" is switched off again by hand; otherwise the next pass would see it active before
        // its own callback.
        done.setActive(false);
        panel.setActive(false);
        EXPECT_EQ(scaleOf(panel), 0.0f) << "hiding resets it";
        // Longer than the whole animation, so a tween left running by the hiding would have moved
        // the scale by now.
        run(0.5);
        EXPECT_EQ(scaleOf(panel), 0.0f) << "hidden, it stays at rest";
        // Showing the panel again is what the next pass starts from: it expects scale 0 before any
        // frame has run.
        panel.setActive(true);
    }
}

TEST_F(MotionHelpers, HidingAnElementHalfWayStopsItsPopIn) {
    eng::Object& panel =
        spawn(PopIn(R"("animationType": "Enter", "time": 1, "PlayOnAwake": true)"));
    run(0.5);
    ASSERT_GT(scaleOf(panel), 0.1f);
    panel.setActive(false);
    run(1.0);
    EXPECT_EQ(scaleOf(panel), 0.0f);
    panel.setActive(true);
    // Half a second into a fresh 1 s animation. One that had resumed from half-way would be at
    // full size here, which the limit of 0.9 rules out.
    run(0.5);
    EXPECT_LT(scaleOf(panel), 0.9f) << "the second showing starts again from 0";
    run(0.6);
    EXPECT_FLOAT_EQ(scaleOf(panel), 1.0f);
}

TEST_F(MotionHelpers, EachTypeAnimatesWhatItNames) {
    struct Case {
        const char* fields;
        double at;  // seconds after enabling
        // What the element, its "Art" child and "Done" show then.
        float scale, artX, alpha, fill;
        // Whether the callback has switched "Done" on, and below it whether the element itself is
        // still active.
        bool done;
        bool shown;
    };
    // The times are chosen to fall clear of a change. With time 0.2, fadenOut rises until 0.2 s,
    // holds until 0.7 s and is clear at 0.9 s, so 0.25 s catches it opaque and 1.0 s catches it
    // hidden. Fill is read at 0.55 s, just after its fixed 0.5 s and long before the 5 s in its
    // data.
    const Case cases[] = {
        // Fade: from the reset opacity 0 to val.
        {R"("animationType": "Fade", "time": 0.4, "val": 0.6, "PlayOnAwake": true,
            "canvasGroup": "Art:CanvasGroup")",
         0.5, 1, 0, 0.6f, 1, true, true},
        // Fill: to 1 in 0.5 s whatever its time.
        {R"("animationType": "Fill", "time": 5, "PlayOnAwake": true, "image": "Art:Image")", 0.55,
         1, 0, 1, 1, true, true},
        // Close is only ever asked for.
        {R"("animationType": "Close", "time": 0.2, "PlayOnAwake": true)", 0.5, 1, 0, 1, 1, false,
         true},
        // fadenOut: up to opaque, 0.5 s, back to clear, then the element hides; no callback.
        {R"("animationType": "fadenOut", "time": 0.2, "PlayOnAwake": true, "_img": "Art:Image")",
         0.25, 1, 0, 1, 1, false, true},
        {R"("animationType": "fadenOut", "time": 0.2, "PlayOnAwake": true, "_img": "Art:Image")",
         1.0, 1, 0, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        eng::Object& panel = spawn(PopIn(std::string(c.fields) + ", " + kDoneCall));
        eng::Object& art = child(panel, "Art");
        const std::string fields = c.fields;
        // The type is found by searching the field text. The search is case-sensitive, so "Fade"
        // does not match "fadenOut" and the three flags exclude each other.
        const bool flashing = fields.find("fadenOut") != std::string::npos;
        const bool filling = fields.find("Fill") != std::string::npos;
        const bool fading = fields.find("Fade") != std::string::npos;
        // Before the first frame, when the tweens read their start values.
        auto* image = art.getComponent<eng::Image>();
        // The flash starts clear so that its rise can be seen; the others start opaque, so an
        // image nobody touches still reads 1.
        image->color.a = flashing ? 0.0f : 1.0f;
        // Starting the fill at 0.2 makes reaching 1 the work of the animation.
        image->setFillAmount(filling ? 0.2f : 1.0f);
        run(c.at);
        EXPECT_NEAR(scaleOf(panel), c.scale, 0.02);
        // Fade drives the canvas group and leaves the image's own colour alone, so the opacity is
        // read from a different component in that case.
        const float alpha = fading ? art.getComponent<eng::CanvasGroup>()->alpha() : image->color.a;
        EXPECT_NEAR(alpha, c.alpha, 0.01);
        EXPECT_NEAR(image->fillAmount(), c.fill, 0.01);
        EXPECT_EQ(child(panel, "Done").activeSelf(), c.done);
        EXPECT_EQ(panel.activeSelf(), c.shown);
        engine.destroyImmediate(panel);
    }
}

TEST_F(MotionHelpers, ALoopRestartsForeverAndNeverCallsBack) {
    eng::Object& panel = spawn(
        PopIn(R"("animationType": "Enter", "time": 0.2, "Loop": true, "PlayOnAwake": true, )" +
              kDoneCall));
    int restarts = 0;
    float last = scaleOf(panel);
    for (int i = 0; i < 60; ++i) {
        engine.frame(1.0 / 60);
        // The scale only grows within one Enter, so a drop between two frames marks a restart.
        // Sixty frames are 1 s, room for about five rounds of 0.2 s; asking for four allows for
        // frame rounding.
        if (scaleOf(panel) < last) ++restarts;
        last = scaleOf(panel);
    }
    EXPECT_GE(restarts, 4);
    EXPECT_FALSE(child(panel, "Done").activeSelf());
}

TEST_F(MotionHelpers, ButtonsPlayTheOperationsByNameAndCloseShrinksToNothing) {
    eng::Object& panel = spawn(PopIn(R"("animationType": "Close", "time": 0.2, )" + kDoneCall));
    auto* h = panel.getComponent<AnimationHandler>();
    ASSERT_NE(h, nullptr);
    // Nothing plays until it is called, as PlayOnAwake is not set. The operations are looked up by
    // their name as a string, and true means that the name was found.
    EXPECT_TRUE(h->callMethod("CloseOnly"));
    run(0.25);
    EXPECT_EQ(scaleOf(panel), 0.0f);
    EXPECT_TRUE(child(panel, "Done").activeSelf());
    EXPECT_TRUE(h->callMethod("EnterOnly"));
    run(0.25);
    EXPECT_FLOAT_EQ(scaleOf(panel), 1.0f);
}

TEST_F(MotionHelpers, PatrolAndArrowRepeatFromWhereTheyStarted) {
    eng::Object& patrol =
        spawn(PopIn(R"("animationType": "Patrol", "time": 1, "PlayOnAwake": true, )" + kLinear +
                    ", " + kDoneCall));
    // The start position is taken when the element is enabled, so it is hidden, moved and shown
    // again to make 10 its new start.
    patrol.setActive(false);
    patrol.transform().setPosition(eng::Vec3(10, 0, 0));
    patrol.setActive(true);  // patrols from its new place
    // The patrol covers 2 units in 1 s on a straight curve: 11 after 0.5 s, about 11.9 after 0.95
    // s, and back near 10.1 after 1.05 s.
    run(0.5);
    EXPECT_NEAR(patrol.transform().position().x, 11, 0.3);
    run(0.45);
    EXPECT_GT(patrol.transform().position().x, 11.5f);
    run(0.1);
    EXPECT_LT(patrol.transform().position().x, 10.5f) << "it restarts, forever";
    run(5.0);
    EXPECT_FALSE(child(patrol, "Done").activeSelf());
    // Hidden mid-way, it goes back to its start, so showing it again does not creep along.
    run(0.3);
    patrol.setActive(false);
    EXPECT_FLOAT_EQ(patrol.transform().position().x, 10);
    patrol.setActive(true);
    // From a start of 10 this gives about 11.9. Had the start been taken where it was hidden, some
    // 0.35 s into a round at about 10.7, it would read 12.6 and break the upper limit below.
    run(0.95);
    EXPECT_GT(patrol.transform().position().x, 11.5f);
    EXPECT_LT(patrol.transform().position().x, 12.0f);

    // The arrow's anchored Y starts at its world Y and rises by 4, a curve past 1 stretching it.
    eng::Object& canvas = spawn(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Arrow", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, 300]},
            {"type": "AnimationHandler", "animationType": "UpgradingArrow", "time": 1, "Loop": true,
             "PlayOnAwake": true, "rect": "Arrow:RectTransform",
             "curve": {"keys": [[0, 0], [0.5, 5], [1, 0]]}}]}]})");
    auto* rect = child(canvas, "Arrow").getComponent<eng::RectTransform>();
    // Read before any frame runs. The checks are made against this world Y and not against the
    // anchored 300 in the data.
    const float y0 = rect->transform().position().y;
    run(0.5);
    // The curve peaks at 5 half-way, so the rise of 4 becomes 4 * 5 = 20; at 1 s the curve is back
    // at 0 and so is the arrow.
    EXPECT_NEAR(rect->anchoredPosition().y, y0 + 20, 1.0);
    run(0.5);
    EXPECT_NEAR(rect->anchoredPosition().y, y0, 1.0);
    run(0.5);
    EXPECT_NEAR(rect->anchoredPosition().y, y0 + 20, 1.0) << "the bob repeats";
}

TEST_F(MotionHelpers, AnElementWithoutACurveStillReachesItsEnd) {
    eng::Object& panel =
        spawn(PopIn(R"("animationType": "Enter", "time": 0.3, "PlayOnAwake": true)"));
    run(0.35);
    EXPECT_FLOAT_EQ(scaleOf(panel), 1.0f);
}

// Each time counts from the previous object's showing, not from the start: 0.5, then 0.5 + 0.5 =
// 1.0, then 1.0 + 1.0 = 2.0 s.
TEST_F(MotionHelpers, EnableWithDelayShowsItsObjectsAfterTheSumOfTheirTimes) {
    eng::Object& panel = spawn(R"({"name": "Panel", "components": [{"type": "EnableWithDelay",
        "ObjectsToShow": [{"obj": "A", "time": 0.5}, {"obj": "B", "time": 0.5},
                          {"obj": "C", "time": 1.0}]}],
        "children": [{"name": "A", "components": []}, {"name": "B", "components": []},
                     {"name": "C", "components": []}]})");
    std::vector<eng::Object*> kids = {&child(panel, "A"), &child(panel, "B"), &child(panel, "C")};
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        const double start = engine.time().time();
        // -1 marks an object not yet seen, so only its first active frame is recorded.
        std::vector<double> shownAt(3, -1);
        for (eng::Object* k : kids) EXPECT_FALSE(k->activeSelf()) << "hidden when enabled";
        while (engine.time().time() - start < 2.5) {
            engine.frame(1.0 / 60);
            for (size_t i = 0; i < kids.size(); ++i)
                if (shownAt[i] < 0 && kids[i]->activeSelf())
                    shownAt[i] = engine.time().time() - start;
        }
        EXPECT_NEAR(shownAt[0], 0.5, 0.05);
        EXPECT_NEAR(shownAt[1], 1.0, 0.05);
        EXPECT_NEAR(shownAt[2], 2.0, 0.07);
        // Hiding and showing must put all three objects away and start the waits anew, since the
        // next pass expects the same times. After the last pass it sets up the half-way check
        // below.
        panel.setActive(false);
        panel.setActive(true);
    }
    // Hidden half-way, the panel shows nothing more until it is shown again.
    run(0.7);
    // At 0.7 s A (0.5 s) is out and B (1.0 s) is still waiting, so hiding the panel now interrupts
    // a wait.
    ASSERT_TRUE(kids[0]->activeSelf());
    panel.setActive(false);
    // B and C would have been due within the next 1.3 s, so a wait that outlived the hiding would
    // show here.
    run(2.0);
    EXPECT_FALSE(kids[1]->activeSelf());
    EXPECT_FALSE(kids[2]->activeSelf());
}

TEST_F(MotionHelpers, EnableLaterHidesItsObjectForItsTime) {
    eng::Object& panel = spawn(R"({"name": "Panel", "components": [{"type": "EnableLater",
        "obj": "Hint", "time": 0.8}], "children": [{"name": "Hint", "components": []}]})");
    eng::Object& hint = child(panel, "Hint");
    EXPECT_FALSE(hint.activeSelf());
    run(0.75);
    EXPECT_FALSE(hint.activeSelf());
    run(0.1);
    EXPECT_TRUE(hint.activeSelf());
}

TEST_F(MotionHelpers, LevelIdTextShowsTheShownLevelPlusOffsetAndOneWithTwoDigits) {
    struct Case {
        int level, offset;
        const char* pre;
        const char* text;
    };
    // The number shown is level + offset + 1: 9 - 1 + 1 = 9 reads "09", and 1 - 5 + 1 = -3 reads
    // "-03", the sign standing before the padded digit.
    const Case cases[] = {{9, -1, "", "09"},
                          {10, -1, "", "10"},
                          {9, 0, "", "10"},
                          {7, -1, "LEVEL ", "LEVEL 07"},
                          {105, -1, "LEVEL ", "LEVEL 105"},
                          {3, -2, "", "02"},
                          {1, -5, "", "-03"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The level is saved before the label exists, because the text is checked straight after
        // spawning with no frame in between.
        GameData::SetVisibleCoreLevelNo(engine, c.level);
        eng::Object& label = spawn(R"({"name": "Label", "components": [{"type": "Text"},
            {"type": "LevelId_Text", "offset": )" +
                                   std::to_string(c.offset) + R"(, "PreString": ")" + c.pre +
                                   R"(", "txt": ".:Text"}]})");
        EXPECT_EQ(label.getComponent<eng::Text>()->text, c.text);
        engine.destroyImmediate(label);
    }
}

TEST(LevelIdText, ComposePadsOnlySingleDigits) {
    EXPECT_EQ(chonk::LevelId_Text::Compose("", 0), "00");
    // One more than the largest 32-bit int, so the number must be carried in a wider type to come
    // out positive.
    EXPECT_EQ(chonk::LevelId_Text::Compose("L", 2147483648LL), "L2147483648");
}

namespace {
// Builds one coin counter and records what it shows frame by frame. make() has to run first, since
// watch() reads the counter and text it sets.
struct Counter : MotionHelpers {
    eng::Text* text = nullptr;
    chonk::UIUpdate* counter = nullptr;
    // A counter settled on `start` coins.
    void make(int start, const char* fields = R"("threshold": 50, "Speed": 1, "Delay": 0)") {
        // The balance and the last settled value are made equal before the counter is spawned, so
        // it has nothing to count until a test changes the balance.
        GameData::SetCoins(engine, start);
        chonk::UIUpdate::oldvalue(engine) = start;
        eng::Object& o = spawn(R"({"name": "Coins", "components": [{"type": "Text"},
            {"type": "UIUpdate", "Text": ".:Text", )" +
                               std::string(fields) + "}]}");
        text = o.getComponent<eng::Text>();
        counter = o.getComponent<chonk::UIUpdate>();
    }
    struct Step {
        double t;
        std::string text;
        int shown;
    };
    // Every rewrite of the text over `seconds` (a new value shown), with the time since the
    // call.
    std::vector<Step> watch(double seconds) {
        std::vector<Step> steps;
        const double start = engine.time().time();
        int last = counter->lastVisible;
        while (engine.time().time() - start < seconds) {
            engine.frame(1.0 / 60);
            // A step is a change of the shown number, not of the text, so two numbers that both
            // read "1.1K" still count as two steps. Times are exact to one frame.
            if (counter->lastVisible != last)
                steps.push_back({engine.time().time() - start, text->text, counter->lastVisible});
            last = counter->lastVisible;
        }
        return steps;
    }
};
}  // namespace

TEST_F(Counter, ARisingBalanceCountsUpInStepsAboveTheThresholdOverOneSecond) {
    make(1000);
    EXPECT_EQ(text->text, "1K");
    GameData::SetCoins(engine, 1400);
    const std::vector<Step> steps = watch(1.5);
    // The checks on the front and back of the list below need it to be non-empty.
    ASSERT_GE(steps.size(), 3u) << "intermediate values show";
    // Steps during the count are above the threshold; the last one is the balance itself.
    int previous = 1000;
    // The last step is left out, as it is the final balance and may be closer than 50 to the one
    // before. Writing i + 1 < size also keeps an empty list from wrapping round.
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_GT(steps[i].shown - previous, 50) << steps[i].text << " at " << steps[i].t;
        EXPECT_LT(steps[i].t, 1.0);
        previous = steps[i].shown;
    }
    EXPECT_EQ(steps.back().text, "1.4K");
    EXPECT_EQ(steps.back().shown, 1400);
    EXPECT_NEAR(steps.back().t, 1.0, 0.03);
    EXPECT_EQ(steps.front().text, "1.1K") << "the first step above 1050";
    EXPECT_EQ(chonk::UIUpdate::oldvalue(engine), 1400) << "settled";
    EXPECT_TRUE(watch(1.0).empty()) << "nothing more to count";
}

TEST_F(Counter, AFallingBalanceShowsOnlyItsFinalValueAfterOneSecond) {
    make(1000);
    GameData::SetCoins(engine, 600);
    const std::vector<Step> steps = watch(1.5);
    // One step in all: no value between 1000 and 600 is shown on the way down.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "600");
    EXPECT_NEAR(steps[0].t, 1.0, 0.03);
}

TEST_F(Counter, TheDelayWaitsBeforeEveryCountAndSpeedShortensIt) {
    make(1000, R"("threshold": 50, "Speed": 2, "Delay": 0.5)");
    GameData::SetCoins(engine, 2000);
    std::vector<Step> steps = watch(2.0);
    ASSERT_FALSE(steps.empty());
    // A rise of 1000 at Speed 2 passes the threshold of 50 within a few frames, so the first step
    // comes shortly after the 0.5 s delay.
    EXPECT_NEAR(steps.front().t, 0.5 + 0.06, 0.05) << "the delay, then the first step";
    // With Speed 2 the value is reached half-way through the count, which still ends at 1 s.
    EXPECT_EQ(steps.back().text, "2K");
    // The 0.5 s delay plus half of the 1 s count, so the full balance shows at about 1.0 s.
    EXPECT_NEAR(steps.back().t, 0.5 + 0.5, 0.05);
    GameData::SetCoins(engine, 2500);
    steps = watch(2.0);
    ASSERT_FALSE(steps.empty());
    EXPECT_GT(steps.front().t, 0.5) << "the delay is there again for the next count";
}

TEST_F(MotionHelpers, WaveMotionSwaysNeighboursAgainstEachOther) {
    eng::Object& row = spawn(R"({"name": "Row", "components": [{"type": "WaveMotion",
        "Items": ["A", "B", "C"], "XLeftLimit": -100, "XRIghtLimit": 100}],
        "children": [{"name": "A", "components": []}, {"name": "B", "components": []},
                     {"name": "C", "components": []}]})");
    auto x = [&](const char* n) { return child(row, n).transform().position().x; };
    engine.frame(1.0 / 60);  // Start
    // A swings to its left limit in 0.5 s, so 0.25 s brings it to -50.
    run(0.25);
    EXPECT_NEAR(x("A"), -50, 4) << "half-way to the left limit";
    EXPECT_NEAR(x("B"), 0, 1) << "its wave starts 0.25 s later";
    // At 0.75 s A has turned at -100 and spent 0.25 s of its 5 s sweep of 200 units, which puts it
    // at -90. B, started at 0.25 s, has just reached 100, and C, started at 0.5 s, is where A was
    // after its first 0.25 s.
    run(0.5);
    EXPECT_NEAR(x("A"), -100 + 200 * 0.25 / 5, 2) << "swaying right now";
    EXPECT_NEAR(x("B"), 100, 2) << "the odd one goes right first";
    EXPECT_NEAR(x("C"), -50, 4);
    // At 5.75 s A has reached 100 (at 5.5 s) and is 0.25 s into the way back, at 90.
    run(5.0);
    EXPECT_NEAR(x("A"), 100 - 200 * 0.25 / 5, 2) << "back again: a yoyo";
}

TEST_F(MotionHelpers, BadHelperDataIsRefusedWithTheFieldAndWhatWasExpected) {
    struct Case {
        const char* component;
        // Text the load error must contain: the component and field, or the offending key, value
        // or name.
        const char* needle;
    };
    const Case cases[] = {
        {R"({"type": "AnimationHandler", "animationType": "Bounce"})",
         "AnimationHandler.animationType"},
        {R"({"type": "AnimationHandler", "time": -1})", "AnimationHandler.time"},
        {R"({"type": "EnableWithDelay", "ObjectsToShow": [{"obj": "", "time": -0.5}]})",
         "\"time\": -0.5 is outside the range [0, 3600]"},
        {R"({"type": "EnableWithDelay", "ObjectsToShow": [{"object": ""}]})",
         "unknown key \"object\""},
        {R"({"type": "UIUpdate", "Speed": 0})", "UIUpdate.Speed"},
        {R"({"type": "WaveMotion", "Items": ["Nowhere"]})", "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // load() is used and not spawn(), which would fail the test on the very error wanted here.
        // An entry that was accepted gives an empty error, in which the needle is not found, so it
        // fails too.
        const std::string err =
            load(std::string(R"({"name": "Thing", "components": [)") + c.component + "]}");
        EXPECT_NE(err.find(c.needle), std::string::npos) << err;
    }
}
