/*
 * Checks the seeded random generator both exactly and statistically. Fixed seeds make every run
 * draw the same numbers, so the statistical bounds can't fail from one run to the next. The raw
 * output is pinned to the standard sequence, and the range and shape helpers built on it are
 * tested for their limits, their coverage and an even spread.
 */
#include "platform/base/random.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <climits>
#include <map>
#include <set>

namespace {

TEST(Random, UsesTheStandardMersenneTwister) {
    // The standard fixes this output for the default seed: the sequence is the same everywhere.
    eng::Random r(5489u);
    // Skips 9999 outputs so that the next one is the 10000th, the position for which the standard
    // gives a value.
    for (int i = 0; i < 9999; ++i) r.next();
    EXPECT_EQ(r.next(), 9981545732273789042ull);
}

TEST(Random, SameSeedSameSequence) {
    // Mixes every kind of draw, so a helper that kept state outside the generator would break the
    // comparison.
    auto draw = [](eng::Random& r) {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(static_cast<float>(r.range(-10, 10)));
            out.push_back(r.range(-2.5f, 7.0f));
            out.push_back(r.insideUnitSphere().x);
            out.push_back(r.onUnitSphere().z);
            out.push_back(r.insideUnitCircle().y);
        }
        return out;
    };
    eng::Random a(1234), b(1234), c(1235);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.seed(1234);  // reseeding starts the sequence over
    EXPECT_EQ(first, draw(a));
}

TEST(Random, IntegerRangeExcludesMaxAndCoversTheRest) {
    eng::Random r(7);
    std::map<int, int> counts;
    // Six values share 60000 draws, 10000 each on average with a standard deviation of about 91,
    // so 600 is a wide margin.
    for (int i = 0; i < 60000; ++i) ++counts[r.range(-3, 3)];
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts.begin()->first, -3);
    EXPECT_EQ(counts.rbegin()->first, 2);
    for (const auto& [v, n] : counts) EXPECT_NEAR(n, 10000, 600) << "value " << v;
}

TEST(Random, IntegerRangeEdges) {
    eng::Random r(9);
    EXPECT_EQ(r.range(5, 5), 5);
    // A range with no room, equal or reversed, returns its first bound.
    EXPECT_EQ(r.range(5, 2), 5);
    EXPECT_EQ(r.range(4, 5), 4);
    std::set<int> signs;
    for (int i = 0; i < 200; ++i) {
        // The span is 2^32 - 1, too large for an int. Both signs must turn up, so the result isn't
        // squeezed into one half.
        const int v = r.range(INT_MIN, INT_MAX);  // the widest span must not overflow
        EXPECT_LT(v, INT_MAX);
        signs.insert(v < 0 ? -1 : 1);
    }
    EXPECT_EQ(signs.size(), 2u);
}

TEST(Random, FloatRangesIncludeBothBounds) {
    EXPECT_EQ(eng::Random::toUnit(0), 0.0f);
    EXPECT_EQ(eng::Random::toUnit(~0ull), 1.0f);
    // 2^40 out of 2^64 is 2^-24, the gap between 1 and the float just below it, so this input must
    // not round up to 1.
    EXPECT_LT(eng::Random::toUnit(~0ull - (1ull << 40)), 1.0f);

    eng::Random r(11);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
    // Start at the opposite ends, so that the draws themselves have to pull them apart.
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = r.value();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        const float f = r.range(-1.0f, 3.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 3.0f);
        const float back = r.range(3.0f, -1.0f);  // reversed bounds stay between them
        ASSERT_GE(back, -1.0f);
        ASSERT_LE(back, 3.0f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
}

TEST(Random, UnitShapes) {
    eng::Random r(3);
    glm::vec3 sphereSum(0);
    std::set<int> octants;
    int nearShell = 0;
    for (int i = 0; i < 5000; ++i) {
        const glm::vec3 p = r.insideUnitSphere();
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        sphereSum += p;
        // One bit per axis sign gives a number from 0 to 7; all eight must occur.
        octants.insert((p.x > 0) | (p.y > 0) << 1 | (p.z > 0) << 2);
        // The share outside radius 0.9 is 1 - 0.9^3 = 0.271. Points bunched towards the centre
        // would give less.
        if (glm::length(p) > 0.9f) ++nearShell;

        const glm::vec2 c = r.insideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);

        const glm::vec3 s = r.onUnitSphere();
        ASSERT_NEAR(glm::length(s), 1.0f, 1e-5f);
    }
    EXPECT_EQ(octants.size(), 8u);
    EXPECT_LT(glm::length(sphereSum / 5000.0f), 0.05f);
    // Uniform in volume: about 27% of the points lie in the outer tenth of the radius.
    EXPECT_NEAR(nearShell / 5000.0, 0.271, 0.03);
}

}  // namespace
