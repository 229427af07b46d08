// Designer curves (cubic Hermite keys, wrap modes) and gradients, and reading them from data.
#include "platform/base/curve.h"
#include "platform/core/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace eng;

namespace {

struct NoContext : LoadContext {
    void defer(std::function<bool(std::string&)>) override {}
    bool resolveObject(std::string_view, Object*& out, std::string&) override {
        out = nullptr;
        return true;
    }
    Engine& engine() override { std::abort(); }
};

}  // namespace

TEST(Curve, HermiteValuesOnKnownKeys) {
    // Flat ends: the smoothstep 3s^2 - 2s^3.
    const AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(flat.evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(flat.evaluate(0.25f), 0.15625f);
    // Tangents only (both values 0): s - 2s^2 + s^3 with out 1, s^2 - s^3 with in -1.
    const AnimationCurve bump({{0, 0, 0, 1}, {1, 0, -1, 0}});
    EXPECT_FLOAT_EQ(bump.evaluate(0.5f), 0.125f + 0.125f);
    // A segment two seconds long scales its tangents by its length.
    const AnimationCurve longer({{0, 0, 0, 1}, {2, 0, 0, 0}});
    EXPECT_FLOAT_EQ(longer.evaluate(1.0f), 2.0f * 0.125f);
    // Straight lines stay straight; keys are hit exactly.
    const AnimationCurve line = AnimationCurve::linear(1, 2, 3, 6);
    EXPECT_FLOAT_EQ(line.evaluate(2.5f), 5.0f);
    const AnimationCurve three({{0, 1, 0, 0}, {1, 5, 0, 0}, {2, -1, 0, 0}});
    EXPECT_FLOAT_EQ(three.evaluate(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(three.evaluate(1.5f), 2.0f);
}

TEST(Curve, WrapModesStepsAndDegenerateCurves) {
    AnimationCurve c = AnimationCurve::linear(0, 0, 2, 4);
    EXPECT_FLOAT_EQ(c.evaluate(-1), 0.0f);  // clamped by default
    EXPECT_FLOAT_EQ(c.evaluate(5), 4.0f);
    c.postWrap = WrapMode::Loop;
    EXPECT_FLOAT_EQ(c.evaluate(2.5f), 1.0f);
    c.postWrap = WrapMode::PingPong;
    EXPECT_FLOAT_EQ(c.evaluate(2.5f), 3.0f);
    EXPECT_FLOAT_EQ(c.evaluate(4.5f), 1.0f);
    c.preWrap = WrapMode::Loop;
    EXPECT_FLOAT_EQ(c.evaluate(-0.5f), 3.0f);

    const float inf = std::numeric_limits<float>::infinity();
    const AnimationCurve step({{0, 1, 0, inf}, {1, 3, 0, 0}});
    EXPECT_FLOAT_EQ(step.evaluate(0.99f), 1.0f);
    EXPECT_FLOAT_EQ(step.evaluate(1.0f), 3.0f);

    EXPECT_FLOAT_EQ(AnimationCurve().evaluate(0.3f), 0.0f);
    EXPECT_FLOAT_EQ(AnimationCurve({{0.5f, 7, 0, 0}}).evaluate(3), 7.0f);
    AnimationCurve unsorted({{1, 1, 0, 0}, {0, 0, 0, 0}});
    EXPECT_FLOAT_EQ(unsorted.evaluate(0.5f), 0.5f);
    EXPECT_EQ(unsorted.addKey({0.5f, 9, 0, 0}), 1);
    EXPECT_FLOAT_EQ(unsorted.evaluate(0.5f), 9.0f);
}

TEST(Curve, ReadsDesignerData) {
    NoContext ctx;
    std::string err;
    AnimationCurve c;
    ASSERT_TRUE(FieldTraits<AnimationCurve>::read(
        c, Json::parse(R"({"keys": [[0, 0, 0, 2], [1, 1, 0, 0], [2, 1]], "postWrap": "loop"})"),
        ctx, err))
        << err;
    EXPECT_EQ(c.length(), 3);
    EXPECT_EQ(c.postWrap, WrapMode::Loop);
    EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 2.0f);
    ASSERT_TRUE(
        readAnimationCurve(Json::parse(R"({"keys": [[0, 0, 0, "inf"], [1, 1, 0, 0]]})"), c, err));
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 0.0f);

    const char* bad[][2] = {
        {R"([[0, 0]])", "curve object"},
        {R"({"keys": [[0, 0, 0]]})", "element 0"},
        {R"({"keys": [[0, 0], [1, "x", 0, 0]]})", "element 1"},
        {R"({"keys": [], "preWrap": "bounce"})", "preWrap"},
        {R"({"keys": [], "wrap": "loop"})", "\"wrap\""},
    };
    for (auto& b : bad) {
        const Json j = Json::parse(b[0]);
        err.clear();
        AnimationCurve keep = AnimationCurve::linear(0, 0, 1, 1);
        EXPECT_FALSE(readAnimationCurve(j, keep, err)) << b[0];
        EXPECT_NE(err.find(b[1]), std::string::npos) << err;
        EXPECT_EQ(keep.length(), 2) << "a refused curve leaves the field alone";
    }
}

TEST(Gradient, BlendsColourAndAlphaKeysSeparately) {
    Gradient g({{0.0f, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {0, 0, 1}}},
               {{0.0f, 1.0f}, {1.0f, 0.0f}});
    const Color q = g.evaluate(0.25f);
    EXPECT_FLOAT_EQ(q.r, 0.5f);
    EXPECT_FLOAT_EQ(q.g, 0.5f);
    EXPECT_FLOAT_EQ(q.b, 0.0f);
    EXPECT_FLOAT_EQ(q.a, 0.75f);
    EXPECT_EQ(g.evaluate(-1.0f), Color(1, 0, 0, 1));
    EXPECT_EQ(g.evaluate(2.0f), Color(0, 0, 1, 0));
    // Keys inside the range hold their colour outside them.
    Gradient inner({{0.25f, {0, 0, 0}}, {0.75f, {1, 1, 1}}}, {});
    EXPECT_EQ(inner.evaluate(0.1f), Color(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(inner.evaluate(0.5f).r, 0.5f);
    inner.mode = GradientMode::Fixed;
    EXPECT_FLOAT_EQ(inner.evaluate(0.5f).r, 1.0f);
    EXPECT_EQ(Gradient().evaluate(0.3f), Color(1, 1, 1, 1));
}

TEST(Gradient, ReadsDesignerData) {
    NoContext ctx;
    std::string err;
    Gradient g;
    ASSERT_TRUE(FieldTraits<Gradient>::read(
        g,
        Json::parse(R"({"colors": [[0, 1, 0, 0], [1, "#0000FF"]], "alphas": [[0, 1], [1, 0.5]]})"),
        ctx, err))
        << err;
    const Color mid = g.evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.75f);

    const char* bad[][2] = {
        {R"({"colors": [[2, 1, 0, 0]]})", "colors\" element 0"},
        {R"({"colors": [[0, 1, 0]]})", "colors\" element 0"},
        {R"({"alphas": [[0, 1], [0.5]]})", "alphas\" element 1"},
        {R"({"mode": "smooth"})", "mode"},
        {R"({"colours": []})", "\"colours\""},
    };
    for (auto& b : bad) {
        err.clear();
        EXPECT_FALSE(readGradient(Json::parse(b[0]), g, err)) << b[0];
        EXPECT_NE(err.find(b[1]), std::string::npos) << err;
    }
}
