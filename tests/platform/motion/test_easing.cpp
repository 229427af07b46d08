// Easings against values worked out by hand from the textbook (Penner) formulas, plus the
// symmetries that tie each family's in, out and in-out forms together.
#include "platform/motion/easing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace eng;

namespace {

// Checks the easing functions in three ways: against a table of single values, at both ends of
// their range, and through the relations between the in, out and in-out forms of a family. The
// family table drives the symmetry test, so a mistake in one form shows up against its siblings
// even at times the value table doesn't sample. The end-point and name tests instead walk the enum
// by number, from zero up to its count.
struct Family {
    Ease in, out, inOut;
};
// Linear is left out because it has no separate in, out and in-out forms. A new family has to be
// added here to get the symmetry checks.
const Family kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

}  // namespace

TEST(Easing, TextbookValues) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // In-out forms squeeze each half into half the time and half the height: InOutQuad at 0.25 is
    // half of InQuad at 0.5, or 0.125. The back and elastic rows leave the 0 to 1 range; InBack at
    // 0.5 is about -0.088. The OutBounce rows at 0.2, 0.5 and 0.95 fall on different arcs of its
    // piecewise formula.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.25f, 0.5f * (1.0f - std::sqrt(0.5f))},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InOutQuint, 0.75f, 0.984375f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f)},
        {Ease::OutBack, 0.5f, 1.0f + 0.25f * (-2.70158f * 0.5f + 1.70158f)},
        {Ease::InOutBack, 0.25f, 0.125f * (3.5949095f * 0.5f - 2.5949095f)},
        {Ease::InElastic, 0.5f, -0.015625f},  // -2^-5 sin(-23/6 pi)
        {Ease::OutElastic, 0.5f, 1.015625f},  // 2^-5 sin(17/6 pi) + 1
        {Ease::InOutElastic, 0.25f, -0.015625f * std::sin(-0.6125f * 2.0f * 3.14159265f / 0.45f)},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
        {Ease::OutBounce, 0.95f, 7.5625f * std::pow(0.95f - 2.625f / 2.75f, 2.0f) + 0.984375f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(evaluateEase(c.ease, c.t), c.expected, 2e-6f)
            << easeName(c.ease) << " at " << c.t;
}

TEST(Easing, EveryEaseRunsFromZeroToOne) {
    // The cast relies on the enumerators running from 0 to kEaseCount - 1 without gaps.
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(evaluateEase(e, 0.0f), 0.0f, 1e-6f) << easeName(e);
        EXPECT_NEAR(evaluateEase(e, 1.0f), 1.0f, 1e-6f) << easeName(e);
    }
}

TEST(Easing, OutMirrorsInAndInOutJoinsThemHalfway) {
    for (const Family& f : kFamilies) {
        // Samples run from 0.05 to about 0.95; the exact ends are covered by the test above.
        for (float t = 0.05f; t < 1.0f; t += 0.1f) {
            const float in = evaluateEase(f.in, t);
            // Turning the in curve by half a turn gives the out curve. For quad at t = 0.25, in is
            // 0.0625 and out at 0.75 is 0.9375.
            EXPECT_NEAR(evaluateEase(f.out, 1.0f - t), 1.0f - in, 1e-5f) << easeName(f.out);
            // In-out plays the in form over the first half and the out form over the second;
            // back and elastic stretch their shape for in-out, so only their ends are tied.
            if (f.in == Ease::InBack || f.in == Ease::InElastic) continue;
            // Halving t maps the family's full in curve onto the first half of in-out. For quad at
            // t = 0.5, h is 0.25 and both sides are 0.125; the mirrored point 0.75 gives 0.875.
            const float h = t / 2.0f;
            EXPECT_NEAR(evaluateEase(f.inOut, h), 0.5f * evaluateEase(f.in, t), 1e-5f)
                << easeName(f.inOut) << " at " << h;
            EXPECT_NEAR(evaluateEase(f.inOut, 1.0f - h), 1.0f - 0.5f * evaluateEase(f.in, t), 1e-5f)
                << easeName(f.inOut) << " at " << 1.0f - h;
        }
    }
}

TEST(Easing, NamesRoundTripAndDefaultIsOutQuad) {
    for (int i = 0; i < kEaseCount; ++i) {
        Ease back = Ease::Linear;
        ASSERT_TRUE(easeFromName(easeName(static_cast<Ease>(i)), back));
        EXPECT_EQ(static_cast<int>(back), i);
    }
    // An unknown name must report failure and leave the output as it was. This one begins with a
    // real ease's name, so matching on a prefix would wrongly accept it.
    Ease untouched = Ease::InBounce;
    EXPECT_FALSE(easeFromName("OutQuadratic", untouched));
    EXPECT_EQ(untouched, Ease::InBounce);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}
