// The environment looks of the running game: the sky ramp and fog colour of each look, the
// look following the level number, the fog and environment model only above 2 GB, the looks
// set by hand, and SizeAdjust.
#include "flow_trace.h"
#include "game/device/multi_env.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace {

using namespace flowtest;
using chonk::MultiEnv;

// Starts the game at a chosen level and memory size, runs a frame so that the environment applies
// its look, then compares the render settings with the gradients in the component's own table.
// Expected colours are evaluated from those gradients, so the tests hold the link between sky and
// fog and not particular colours. Later tests call Set by hand on an environment that has already
// started. They read the trace from a mark onward, which leaves out what start-up logged.
gametest::HarnessOptions Level(int level, int memoryMB = 4096) {
    gametest::HarnessOptions o = AtLevel(level);
    o.deviceMemoryMB = memoryMB;
    return o;
}

MultiEnv& Env(gametest::Harness& h) {
    MultiEnv* env = h.find<MultiEnv>();
    EXPECT_NE(env, nullptr);
    return *env;
}

eng::Color Pixel(const eng::TextureRef& t, int x, int y) { return t->getPixel(x, y); }

// The tolerance is one step of an 8-bit channel, because a colour stored in a texture is rounded
// to such steps.
void ExpectColor(const eng::Color& a, const eng::Color& b, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a[i], b[i], 1.0f / 255 + 1e-4f) << what << " [" << i << "]";
}

TEST(Environment, EachLevelsLookIsItsSkyRampAndTheFogMatchesIt) {
    std::vector<eng::Color> fogs;
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        gametest::Harness h(Level(level));
        h.frame();
        MultiEnv& env = Env(h);
        ASSERT_EQ(env.skys.size(), 5u) << "five looks";
        // The level number is used as it is, without subtracting one: level 1 takes look 1, level
        // 5 wraps to look 0 and level 6 is back at look 1.
        const eng::Gradient& sky = env.skys[static_cast<size_t>(level % 5)];
        const eng::RenderSettings& rs = h.engine().get<eng::RenderWorld>().settings();
        ASSERT_TRUE(rs.skybox);
        ASSERT_EQ(rs.skybox, env.SkyMat) << "the sky material is the scene's sky";
        const eng::TextureRef ramp = env.SkyMat->properties.getTexture("_RampTex");
        ASSERT_TRUE(ramp);
        ASSERT_EQ(ramp->width(), 128);
        ASSERT_EQ(ramp->height(), 2);
        // Column x holds the gradient at x / 128, so column 64 is the exact middle and the last
        // column stands at about 0.992, not 1. Both rows must be equal.
        for (int x : {0, 45, 64, 127})
            for (int y : {0, 1})
                ExpectColor(Pixel(ramp, x, y), sky.evaluate(x / 128.0f),
                            "column " + std::to_string(x));
        // The fog is the gradient at 0.45 itself and is not read back from a ramp column.
        ExpectColor(rs.fog.color, sky.evaluate(0.45f), "fog");
        EXPECT_TRUE(rs.fog.enabled);
        fogs.push_back(rs.fog.color);
    }
    // Five different looks, and the sixth level comes round to the first level's look.
    for (size_t a = 0; a < 5; ++a)
        for (size_t b = a + 1; b < 5; ++b) EXPECT_NE(fogs[a], fogs[b]) << a << " " << b;
    EXPECT_EQ(fogs[5], fogs[0]);
}

TEST(Environment, ThreeLooksAtLevelSevenGiveLookOne) {
    gametest::Harness h(Level(7));
    MultiEnv& env = Env(h);
    // The table has to shrink before the first frame, when the look is chosen. With three looks 7
    // % 3 is 1, whereas the usual five would give 2, so a fixed divisor would fail here.
    env.skys.resize(3);  // before start
    h.frame();
    ExpectColor(h.engine().get<eng::RenderWorld>().settings().fog.color,
                env.skys[1].evaluate(0.45f), "fog of look 1");
}

TEST(Environment, FogAndTheModelComeOnlyAbove2GB) {
    // 2048 MB is exactly 2 GB and does not qualify; 2049 is the smallest whole number of megabytes
    // that does.
    for (const auto& [mb, more] : {std::pair{2048, false}, {2049, true}, {1024, false}}) {
        SCOPED_TRACE(std::to_string(mb) + " MB");
        gametest::Harness h(Level(3, mb));
        h.frame();
        MultiEnv& env = Env(h);
        EXPECT_EQ(h.engine().get<eng::RenderWorld>().settings().fog.enabled, more);
        // The reference converts to false when no model was placed.
        EXPECT_EQ(static_cast<bool>(env.o), more);
        if (more) {
            EXPECT_EQ(env.o->name(), "Env_Japanese") << "level 3: look 3";
            EXPECT_TRUE(env.o->activeInHierarchy());
        }
    }
}

TEST(Environment, ALookSetByHandShowsTheSunOrTheSparkleAndIsLogged) {
    gametest::Harness h(Level(1));
    h.frame();
    MultiEnv& env = Env(h);
    eng::Object& sun = h.engine().createObject("Sun");
    eng::Object& sparkle = h.engine().createObject("Sparkle");
    env.Sun = &sun;
    env.Sparkle = &sparkle;
    env.CanAutoSet = false;
    // Only lines traced after this point count, so the look chosen at start-up stays out of the
    // list.
    const size_t mark = Mark(h);
    env.Set(3);
    EXPECT_TRUE(sun.activeSelf());
    EXPECT_FALSE(sparkle.activeSelf());
    env.Set(0);
    EXPECT_FALSE(sun.activeSelf());
    EXPECT_TRUE(sparkle.activeSelf());
    // The log is compared before the invalid index is tried, so exactly two lines are expected.
    EXPECT_EQ(Only(Lines(h, mark), {"log:Sky Index"}),
              (std::vector<std::string>{"log:Sky Index: 3", "log:Sky Index: 0"}));
    env.Set(9);  // no such look: logged, nothing changes
    EXPECT_TRUE(sparkle.activeSelf());
}

TEST(Environment, TwoSetsPlaceTwoModelsAndDisablingRemovesOnlyTheLast) {
    gametest::Harness h(Level(1));
    h.frame();
    MultiEnv& env = Env(h);
    // An engine reference turns false once its object is destroyed, which is how the checks below
    // tell a removed model from a surviving one.
    const eng::Ref<eng::Object> first = env.o;
    ASSERT_TRUE(first);
    env.Set(2);
    const eng::Ref<eng::Object> second = env.o;
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    // The environment remembers a single model, the one from the latest Set, and disabling it
    // removes just that one.
    env.setEnabled(false);
    h.frame();
    EXPECT_FALSE(second) << "removed at once";
    EXPECT_TRUE(first) << "the earlier model is no longer remembered, so it stays";
    // A look from a caller's gradient hides the model it leaves in place.
    env.setEnabled(true);
    h.frame();
    env.Set(1);
    ASSERT_TRUE(env.o);
    env.Set(env.skys[4], true);
    // The model is still referenced but inactive: this form of Set hides it and does not destroy
    // it.
    EXPECT_FALSE(env.o->activeSelf());
    ExpectColor(h.engine().get<eng::RenderWorld>().settings().fog.color,
                env.skys[4].evaluate(0.45f), "fog of the given gradient");
}

TEST(Environment, SizeAdjustScalesByTheDesignerWidthOverTheScreenWidth) {
    gametest::Harness h(Level(1));
    h.frame();
    eng::Object& o = h.engine().createObject("Banner");
    chonk::SizeAdjust& s = o.addComponent<chonk::SizeAdjust>();
    s.maxWidth = 540;
    const size_t mark = Mark(h);
    s.Setup();
    // The harness screen is 1080 wide, so the scale is 540 / 1080 = 0.5. The log line checked
    // below is that screen width.
    const float expected = 540.0f / h.engine().get<eng::RenderWorld>().screenWidth();
    EXPECT_FLOAT_EQ(o.transform().localScale().x, expected);
    EXPECT_GT(expected, 0.0f) << "a screen wider than maxWidth shrinks the element, never to 0";
    EXPECT_EQ(Only(Lines(h, mark), {"log:"}), std::vector<std::string>{"log:1080"});
}

}  // namespace
